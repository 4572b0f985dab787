// What a peer of the store protocol takes, by the version it greeted
// with: every frame type of the oldest version still spoken, and each
// later one from the version that brought it. A frame type a later
// version brings is a row in capabilities.cpp; the server asks Takes
// before it sends one.
#ifndef PARAMLINK_CAPABILITIES_H
#define PARAMLINK_CAPABILITIES_H

#include <cstdint>

#include "wire/wireformat.h"

namespace paramlink {
namespace wire {

class Capabilities {
public:
    // A version the server speaks (kOldestVersion to kVersion).
    explicit Capabilities(std::uint16_t version);

    // Whether the peer takes frames of the type.
    bool Takes(MsgType type) const;
    // Peers that take the same frames can be sent the same stream.
    bool operator==(const Capabilities& other) const { return _later == other._later; }
    bool operator!=(const Capabilities& other) const { return !(*this == other); }

private:
    // A bit per later frame type the peer takes, by its row.
    std::uint32_t _later = 0;
};

} // namespace wire
} // namespace paramlink

#endif
