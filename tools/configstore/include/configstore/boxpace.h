// How the box's store writes its state file: at most four writes a second
// while values change, and, while a write fails, again every 5 s
// (tovik-configstore(8) gives the retry).
#ifndef CONFIGSTORE_BOXPACE_H
#define CONFIGSTORE_BOXPACE_H

#include <chrono>

#include "configstore/statewriter.h"

namespace configstate {

constexpr WritePace kBoxPace{std::chrono::milliseconds(250), std::chrono::seconds(5)};

} // namespace configstate

#endif
