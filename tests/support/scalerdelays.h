// A ROI scaler's genlock delays in its configuration memory, as the
// simulator's dump lines show it ("config 0/0: ", byte i is register 3 + i):
// the horizontal delay's bits 7..0 in byte 18 and 11..8 in bits 6..3 of
// byte 32; the vertical delay's bits 7..0 in byte 19, bit 8 in bit 7 of
// byte 32, bit 9 in bit 7 of byte 17, bits 11..10 in bits 7..6 of byte 38.
#ifndef TOVIK_TEST_SCALERDELAYS_H
#define TOVIK_TEST_SCALERDELAYS_H

#include <vector>

namespace tovik {
namespace test {

struct ScalerDelays {
    int h = -1;
    int v = -1;
};

// -1 for both when the image is too short.
inline ScalerDelays DelaysOf(const std::vector<int>& b)
{
    ScalerDelays d;
    if (b.size() < 39)
        return d;
    d.h = b[18] | ((b[32] >> 3) & 0x0F) << 8;
    d.v = b[19] | ((b[32] >> 7) & 1) << 8 | ((b[17] >> 7) & 1) << 9 | ((b[38] >> 6) & 3) << 10;
    return d;
}

} // namespace test
} // namespace tovik

#endif
