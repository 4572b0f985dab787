// Writes the seed corpus of paramlink_frame_fuzzer: frames of every message
// type and value kind, made by the store's own encoders, each behind the
// target's mode byte (piece size and first buffer size).
//
//   paramlink_seed_writer <corpus folder>
#include <sys/time.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "wire/wireformat.h"

using namespace paramlink;
using namespace paramlink::wire;

namespace {

// Writes mode and the frames append makes to folder/name.
template <typename Append>
bool Write(const std::string& folder, const char* name, std::uint8_t mode, Append append)
{
    // The first byte is the fuzzer's mode. 0x80 picks a 16-byte first buffer instead of 4096, 0x40
    // sets the greeting body limit, and (mode % 61) + 1 is the piece size. For 0x85 (133) that
    // means a 16-byte buffer and pieces of 12 bytes.
    std::string frames(1, char(mode));
    append(frames);
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out << frames;
    // Checking the stream after the write catches a failed open as well as a failed write.
    if (!out)
        std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name);
    // A false result stops the && chain in main, so no later seeds are written and the program
    // exits with 1.
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    // Exits with 2 on a usage error, and with 1 if a seed cannot be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::string text = "eParamID_SystemName";
    // The explicit length of 4 keeps the embedded zero bytes that a plain C string would cut off.
    const std::string data("\x00\x01\xFF\x00", 4);
    // 999999 is the last microsecond of the second; event_whole_second uses 1000000 instead.
    const timeval when{1700000000, 999999};
    Origin origin;
    origin.writer = 0x0102030405060708ull;
    origin.sequence = 77;
    // Three entries, one per value kind, the last with no name.
    const std::vector<ListedParam> listing = {
        {0x0A000001, ValueKind::Integer, "eParamID_DeviceCount"},
        {0x0A000002, ValueKind::String, "eParamID_SystemName"},
        {0x0A000003, ValueKind::Data, ""},
    };
    using S = std::string;
    // Modes vary both buffer sizes and piece sizes across seeds. For example, 0x41 (65) sets the
    // greeting limit with pieces of 65 % 61 + 1 = 5 bytes, ahead of a Set that carries a 19-byte
    // string.
    const bool ok =
        Write(dir, "hello", 0, [](S& o) { AppendHello(o, 3); })
        && Write(dir, "welcome", 0x85, [](S& o) { AppendWelcome(o, 42); })
        && Write(dir, "welcome_refused", 7, [](S& o) { AppendRefusal(o, kConfigNotServed, "config 12 is not served"); })
        && Write(dir, "welcome_wrong_version", 0x09,
                 [](S& o) { AppendRefusal(o, kWrongVersion, "the server speaks version 3"); })
        && Write(dir, "hello_short_frames_only", 0x40, [](S& o) { AppendHello(o, 3); })
        && Write(dir, "hello_oldest_version", 0x40, [](S& o) { AppendHello(o, 3, kOldestVersion); })
        && Write(dir, "too_long_before_greeting", 0x41,
                 [&](S& o) { AppendSet(o, 7, 0x0A000002, ValueKind::String, 0, text.data(), text.size()); })
        && Write(dir, "set_integer", 1, [](S& o) { AppendSet(o, 7, 0x0A000001, ValueKind::Integer, -5, nullptr, 0); })
        && Write(dir, "set_string", 60,
                 [&](S& o) { AppendSet(o, 8, 0x0A000002, ValueKind::String, 0, text.data(), text.size()); })
        && Write(dir, "set_data", 0x83,
                 [&](S& o) { AppendSet(o, 9, 0x0A000003, ValueKind::Data, 0, data.data(), data.size()); })
        && Write(dir, "get", 2, [](S& o) { AppendGet(o, 10, 0x0A000002, ValueKind::String); })
        && Write(dir, "reply_status", 3, [](S& o) { AppendReply(o, 10, kUnknownId); })
        && Write(dir, "reply_refused_reason", 0x13,
                 [](S& o) { AppendRefusedReply(o, 14, "a value of 30 bytes is too long (at most 20)"); })
        // Reasons of the longest length read, cut so by the encoders.
        && Write(dir, "reply_refused_longest_reason", 0x21,
                 [&](S& o) { AppendRefusedReply(o, 15, std::string(kMaxReasonBytes + 40, 'r')); })
        && Write(dir, "welcome_refused_longest_reason", 0x8B,
                 [&](S& o) { AppendRefusal(o, kServerFull, std::string(kMaxReasonBytes + 40, 'f')); })
        && Write(dir, "reply_value", 0x90,
                 [&](S& o) { AppendReplyValue(o, 11, ValueKind::String, 0, text.data(), text.size()); })
        && Write(dir, "event_integer", 4,
                 [&](S& o) { AppendEvent(o, 0x0A000001, ValueKind::Integer, when, origin, 42, nullptr, 0); })
        // Microseconds one past the last of the second.
        && Write(dir, "event_whole_second", 0x0E,
                 [&](S& o) {
                     // The fuzzer decodes this frame and re-encodes it, so its out-of-range
                     // microseconds test whether that round trip holds.
                     AppendEvent(o, 0x0A000001, ValueKind::Integer, timeval{1700000000, 1000000}, origin, 42, nullptr,
                                 0);
                 })
        && Write(dir, "event_data", 0xA0,
                 [&](S& o) { AppendEvent(o, 0x0A000003, ValueKind::Data, when, origin, 0, data.data(), data.size()); })
        && Write(dir, "list", 5, [](S& o) { AppendList(o, 12); })
        && Write(dir, "listing", 0x81, [&](S& o) { AppendListing(o, 12, listing); })
        && Write(dir, "listing_empty", 6, [](S& o) { AppendListing(o, 13, {}); })
        && Write(dir, "table", 0x8C, [](S& o) { AppendTable(o); })
        // A client's session as the server reads it, and the server's answers.
        && Write(dir, "client_session", 16,
                 [&](S& o) {
                     // Four frames in one file, which the fuzzer splits into pieces of 16 % 61 + 1
                     // = 17 bytes and decodes in turn.
                     AppendHello(o, 1);
                     AppendList(o, 1);
                     AppendGet(o, 2, 0x0A000001, ValueKind::Integer);
                     AppendSet(o, 3, 0x0A000002, ValueKind::String, 0, text.data(), text.size());
                 })
        && Write(dir, "server_session", 0xBD, [&](S& o) {
               // Mode 0xBD (189) sets 0x80 but not 0x40, so the buffer starts at 16 bytes and
               // takes pieces of 189 % 61 + 1 = 7 bytes with no greeting limit.
               AppendWelcome(o, 9);
               AppendListing(o, 1, listing);
               AppendReplyValue(o, 2, ValueKind::Integer, 4, nullptr, 0);
               AppendEvent(o, 0x0A000002, ValueKind::String, when, origin, 0, text.data(), text.size());
               AppendTable(o);
               AppendReply(o, 3, kOk);
           });
    return ok ? 0 : 1;
}
