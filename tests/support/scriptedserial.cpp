/*
 * Implements ScriptedSerial's port. Write records each packet and moves the next queued reply, or
 * the responder's answer, into _input, and Read and ReadBy drain that queue in order. Once any
 * timed reply is queued, ReadBy also advances _nowMs as the port's clock, so a burst whose atMs
 * lies beyond the current wait stays for a later read. The free functions build answer frames of
 * code, a big-endian two-byte length, status and payload.
 */
#include "scriptedserial.h"

#include <algorithm>
#include <cstring>

#include "serial/linserialif.h"

namespace tovik {
namespace test {

int ScriptedSerial::Read(unsigned char* buffer, std::uint32_t length)
{
    // Empty bursts without an error are dropped first, so Read returns 0 only when no input is
    // left.
    while (!_input.empty() && !_input.front().error && _input.front().bytes.empty())
        _input.pop_front();
    if (_input.empty())
        return 0;
    Burst& burst = _input.front();
    if (burst.error) {
        _input.pop_front();
        return -1;
    }
    const size_t n = std::min<size_t>(length, burst.bytes.size());
    if (n > 0)
        std::memcpy(buffer, burst.bytes.data(), n);
    // A partly read burst keeps its remainder at the front for the next Read.
    burst.bytes.erase(burst.bytes.begin(), burst.bytes.begin() + long(n));
    if (burst.bytes.empty())
        _input.pop_front();
    return int(n);
}

int ScriptedSerial::ReadBy(unsigned char* buffer, std::uint32_t length, long long byMs, int firstByteMs)
{
    // Without timed replies the clock never moves and ReadBy is a plain Read.
    if (!_timed)
        return Read(buffer, length);
    std::uint32_t received = 0;
    while (received < length) {
        while (!_input.empty() && !_input.front().error && _input.front().bytes.empty())
            _input.pop_front();
        const int waitMs = received == 0 && firstByteMs >= 0 ? firstByteMs : LinSerialIF::kReadIdleMs;
        long long until = _nowMs + waitMs;
        // byMs cuts the wait short but never moves the clock back: at 100 with a 50 ms wait, byMs
        // 120 gives 120 and byMs 80 gives 100.
        if (byMs >= 0)
            until = std::max(_nowMs, std::min(until, byMs));
        // Untimed bursts have atMs -1 and so always count as already arrived.
        if (_input.empty() || _input.front().atMs > until) {
            _nowMs = until;
            break;
        }
        _nowMs = std::max(_nowMs, _input.front().atMs);
        const int n = Read(buffer + received, length - received);
        // An error burst ends the call with -1 even when bytes were received earlier in it.
        if (n < 0)
            return n;
        received += std::uint32_t(n);
    }
    return int(received);
}

void ScriptedSerial::QueueTimedReply(const TimedReply& bursts)
{
    _timed = true;
    Reply reply;
    for (const auto& burst : bursts)
        reply.push_back(Burst{burst.second, false, burst.first});
    _replies.push_back(reply);
}

bool ScriptedSerial::Write(const unsigned char* buffer, std::int32_t length)
{
    // A refused write leaves no trace in _events or _writes and takes no reply.
    if (_failWrites)
        return false;
    _events += 'W';
    const Bytes packet(buffer, buffer + length);
    _writes.push_back(packet);
    if (!_replies.empty()) {
        for (Burst burst : _replies.front()) {
            // Timed after this write.
            if (burst.atMs >= 0)
                burst.atMs += _nowMs;
            _input.push_back(burst);
        }
        _replies.pop_front();
    } else if (_responder) {
        // The responder runs only when no reply is queued.
        _input.push_back(Burst{_responder(packet), false});
    }
    return true;
}

int ScriptedSerial::Flush()
{
    _events += 'F';
    // Only arrived bursts are dropped; queued replies still come on the next write.
    _input.clear();
    return 0;
}

size_t ScriptedSerial::Pending() const
{
    size_t n = 0;
    for (const Burst& burst : _input)
        n += burst.bytes.size();
    return n;
}

Bytes ResponseWithLength(std::uint8_t code, unsigned length, std::uint8_t status, const Bytes& payload)
{
    // Length goes high byte first: 260 gives 0x01, 0x04.
    Bytes out{code, std::uint8_t(length >> 8), std::uint8_t(length), status};
    return Concat(out, payload);
}

Bytes Response(std::uint8_t code, std::uint8_t status, const Bytes& payload)
{
    // The length counts the four header bytes: a 3-byte payload gives 7.
    return ResponseWithLength(code, unsigned(payload.size() + 4), status, payload);
}

Bytes Answer(std::uint8_t command, const Bytes& payload, std::uint8_t status)
{
    // Command 0x12 is answered with code 0x52.
    return Response(std::uint8_t(command + 0x40), status, payload);
}

} // namespace test
} // namespace tovik
