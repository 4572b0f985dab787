#include "wire/capabilities.h"

#include <cstddef>
#include <iterator>

namespace paramlink {
namespace wire {

namespace {

// The frame types the oldest version still spoken lacks, each with the
// version that brought it; a row's index is its bit.
const struct {
    MsgType type;
    std::uint16_t since;
} kLater[] = {
    {MsgType::Table, kFirstTableVersion},
};
static_assert(std::size(kLater) <= 32, "a bit per row");

} // namespace

Capabilities::Capabilities(std::uint16_t version)
{
    for (std::size_t i = 0; i < std::size(kLater); ++i)
        if (version >= kLater[i].since)
            _later |= std::uint32_t(1) << i;
}

bool Capabilities::Takes(MsgType type) const
{
    for (std::size_t i = 0; i < std::size(kLater); ++i)
        if (kLater[i].type == type)
            return (_later >> i) & 1;
    return true;
}

} // namespace wire
} // namespace paramlink
