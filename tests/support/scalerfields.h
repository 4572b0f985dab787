// A ROI scaler's block fields in its configuration memory (block 0 of
// FPGA 0, as the simulator holds it), read with the block's own codec.
// Header only: its users link portvane_roiscaler_block.
#ifndef TOVIK_TEST_SCALERFIELDS_H
#define TOVIK_TEST_SCALERFIELDS_H

#include <cstdint>
#include <vector>

#include "roiscaler/block/scalerblock.h"

namespace tovik {
namespace test {

// -1 when the image is too short.
inline int ScalerField(const roiscaler::RoiModel& model, const std::vector<uint8_t>& memory, int field)
{
    if (memory.size() < size_t(CRoiScalerBlock::kImageBytes))
        return -1;
    CRoiScalerBlock block(nullptr, 0, 0, model);
    block.Unpack(memory.data());
    return block.Field(field);
}

// The audio input a client chose (0 the input's own, 1 analog, 2 both, 3
// none) as the audio control bits hold it; -1 when the image is too short.
inline int ScalerAudioInput(const roiscaler::RoiModel& model, const std::vector<uint8_t>& memory)
{
    const int control = ScalerField(model, memory, RoiField::_audioControl);
    if (control < 0)
        return -1;
    if (control & 0x80)
        return 3;
    if ((control & 0x40) && (control & 0x04))
        return 1;
    return control & 0x04 ? 2 : 0;
}

} // namespace test
} // namespace tovik

#endif
