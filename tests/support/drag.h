// A drag on a control as a hand makes it: about 30 sets a second, each
// once the one before was answered and a frame's time (33 ms) after it.
#ifndef TOVIK_TEST_DRAG_H
#define TOVIK_TEST_DRAG_H

#include <unistd.h>

#include <functional>

namespace tovik {
namespace test {

constexpr int kDragPauseMs = 33;

// set(i) makes the i-th set of the drag (i from 0) and says whether the
// drag goes on; at most `sets` of them. The number of sets made, the one
// that ended the drag included.
inline int Drag(int sets, const std::function<bool(int i)>& set)
{
    for (int i = 0; i < sets; ++i) {
        if (!set(i))
            return i + 1;
        ::usleep(kDragPauseMs * 1000);
    }
    return sets;
}

} // namespace test
} // namespace tovik

#endif
