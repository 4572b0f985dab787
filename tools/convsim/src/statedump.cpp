/*
 * Turns converter state into text lines. StateDump::Changes reports only what differs from the
 * previous call: the config memory of each FPGA block, each LUT flash sector when flash is
 * present, and the status register image. The first call reports everything.
 */
#include "convsim/statedump.h"

#include <cstdio>

namespace convsim {

namespace {


std::string HexBytes(const Bytes& bytes)
{
    std::string text;
    char x[4];
    for (uint8_t b : bytes) {
        // Three characters and a NUL fit exactly in x[4].
        std::snprintf(x, sizeof x, " %02X", b);
        text += x;
    }
    return text;
}

} // namespace

std::string FormatBlockLine(uint8_t fpga, uint8_t block, const Bytes& memory)
{
    char head[32];
    std::snprintf(head, sizeof head, "config %u/%u:", unsigned(fpga), unsigned(block));
    return head + HexBytes(memory);
}

std::string FormatStatusLine(const Bytes& status)
{
    char head[32];
    // Example: a 16-byte image gives "status 0-15:", while an empty one gives "status 0-0:".
    std::snprintf(head, sizeof head, "status 0-%zu:", status.empty() ? size_t(0) : status.size() - 1);
    return head + HexBytes(status);
}

std::vector<std::string> StateDump::Changes(const Simulator& sim)
{
    std::vector<std::string> lines;
    const Personality state = sim.State();
    for (const FpgaLayout& fpga : state.fpgas) {
        for (const BlockLayout& block : fpga.blocks) {
            // operator[] adds an empty entry for a block not seen before, so a new block with any
            // memory is reported.
            Bytes& seen = _blocks[{fpga.id, block.id}];
            if (_first || seen != block.memory)
                lines.push_back(FormatBlockLine(fpga.id, block.id, block.memory));
            seen = block.memory;
        }
    }
    if (state.lutFlash.present) {
        for (size_t n = 0; n < LutFlash::kSectors; ++n) {
            const std::string line = FormatLutLine(n, state.lutFlash.sectors[n]);
            // Sectors are compared by their formatted lines, not their bytes.
            if (_first || line != _lut[n])
                lines.push_back(line);
            _lut[n] = line;
        }
    }
    const Bytes status = sim.ReadRegisters(kStatusInterface, kStatusDevice, 0, kStatusImageBytes);
    if (_first || status != _status)
        lines.push_back(FormatStatusLine(status));
    _status = status;
    _first = false;
    return lines;
}

} // namespace convsim
