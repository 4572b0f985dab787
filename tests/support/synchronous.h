// While one lives, a converter's work posted from outside it runs to its
// end before the post returns, each of its waits blocking the thread
// (fiber::BlockWaits), as converter work ran before it had a strand; what a
// task posts meanwhile runs after it. For tests that call a wrapper
// directly between its timers' work, and read what a search found right
// after it. Main thread only.
#ifndef TOVIK_TEST_SYNCHRONOUS_H
#define TOVIK_TEST_SYNCHRONOUS_H

#include "fiber/wait.h"

namespace tovik {
namespace test {

class Synchronous {
public:
    Synchronous() : _before(fiber::BlockWaits(true)) {}
    ~Synchronous() { fiber::BlockWaits(_before); }
    Synchronous(const Synchronous&) = delete;
    Synchronous& operator=(const Synchronous&) = delete;

private:
    bool _before;
};

} // namespace test
} // namespace tovik

#endif
