/*
 * Tests the wire format's two layers. FrameBuffer cuts a byte stream into length-prefixed frames,
 * ParseMessage decodes each frame body into a Message, and the Append encoders build the frames
 * that are fed back through both. The helper feed pushes a stream into one FrameBuffer in pieces
 * of a chosen size and collects the bodies, so the same stream can be checked under every split.
 * parse decodes one body and fails the test if it is refused. Further tests probe the limits on
 * frame length, reason length, event microseconds and listing entries, and how the buffer's
 * capacity grows and shrinks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>

#include "wire/capabilities.h"
#include "wire/wireformat.h"

using namespace paramlink::wire;

namespace {

// A string of the given byte values.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    // Each value is narrowed to char, so values up to 0xff become single bytes.
    for (int b : values)
        s.push_back(char(b));
    return s;
}

// Feeds bytes to a buffer in pieces of the given size and collects what
// comes out.
struct Feed {
    // Copies of the frame bodies. Next hands out pointers into the buffer, and the buffer's
    // storage grows and shrinks as later bytes arrive.
    std::vector<std::string> bodies;
    // Set at the first Error status, which also ends feeding; reason then holds the text Next
    // gave.
    bool error = false;
    std::string reason;
};

Feed feed(const std::string& bytes, size_t piece)
{
    Feed out;
    FrameBuffer buffer;
    size_t pos = 0;
    while (pos < bytes.size() && !out.error) {
        // n is the smallest of the piece size, what is left of the stream, and the buffer's free
        // room, so a piece larger than the buffer is split further. For example, a piece of 65536
        // is cut to WriteSpace while the buffer is small.
        size_t n = std::min({piece, bytes.size() - pos, buffer.WriteSpace()});
        std::memcpy(buffer.WritePtr(), bytes.data() + pos, n);
        buffer.Commit(n);
        pos += n;
        // All complete frames are drained after every write. One piece can finish several frames,
        // and draining frees room for the next piece.
        for (;;) {
            const std::uint8_t* body = nullptr;
            size_t length = 0;
            auto status = buffer.Next(body, length, out.reason);
            if (status == FrameBuffer::Status::Error) {
                out.error = true;
                break;
            }
            // NeedMore ends the drain; the outer loop supplies the next piece.
            if (status == FrameBuffer::Status::NeedMore)
                break;
            out.bodies.emplace_back(reinterpret_cast<const char*>(body), length);
        }
    }
    return out;
}

// EXPECT rather than ASSERT because the function returns a value; on refusal the test is marked
// failed with the parser's reason, and whatever msg holds is returned.
Message parse(const std::string& body)
{
    Message msg;
    const char* reason = nullptr;
    EXPECT_TRUE(ParseMessage(reinterpret_cast<const std::uint8_t*>(body.data()), body.size(), msg, reason))
        << (reason ? reason : "");
    return msg;
}

// A peer takes the frames of the version it greeted with: one of the
// oldest version still spoken no TABLE, one of a later version every
// frame; peers that take the same frames share a stream, others do not.
TEST(WireFormatTest, APeerTakesTheFramesOfItsVersion)
{
    // Three versions: the oldest spoken, the first that takes TABLE, and the current one.
    const struct {
        std::uint16_t version;
        bool table;
    } cases[] = {
        {kOldestVersion, false},
        {kFirstTableVersion, true},
        {kVersion, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const Capabilities peer(c.version);
        EXPECT_EQ(peer.Takes(MsgType::Table), c.table);
        for (const MsgType oldest : {MsgType::Welcome, MsgType::Reply, MsgType::Event, MsgType::Listing})
            EXPECT_TRUE(peer.Takes(oldest)) << int(oldest);
        // Capabilities compare by the frames they take, so a peer at kFirstTableVersion equals one
        // at kVersion, while a peer at kOldestVersion equals neither.
        EXPECT_EQ(peer == Capabilities(kVersion), c.table);
        EXPECT_EQ(peer != Capabilities(kOldestVersion), c.table);
    }
}

TEST(WireFormatTest, MessagesSurviveAnySplitOfTheStream)
{
    // Embedded NUL bytes check that values are carried by length, not ended at the first zero; the
    // length 6 is given explicitly so the string keeps them.
    const std::string data("x\0y\0\0z", 6);
    // 999999 is the largest microsecond count an EVENT may carry.
    const timeval when{1700000000, 999999};
    paramlink::Origin origin;
    // Values that fill their fields' full width catch any field that is cut short or
    // sign-extended.
    origin.writer = 0xfedcba9876543210ull;
    origin.sequence = 0xfffffffe;
    std::string stream;
    AppendHello(stream, 3);
    AppendWelcome(stream, 0x1122334455667788ull);
    AppendRefusal(stream, kConfigNotServed, "no config 99 here");
    AppendList(stream, 16);
    AppendListing(stream, 17, {{0x01000100, ValueKind::Integer, "eParamID_A"}, {2, ValueKind::Data, ""}});
    AppendSet(stream, 7, 0x01020304, ValueKind::Integer, -5, nullptr, 0);
    AppendSet(stream, 8, 9, ValueKind::Data, 0, data.data(), data.size());
    AppendSet(stream, 9, 9, ValueKind::String, 0, "", 0);
    AppendGet(stream, 10, 11, ValueKind::String);
    AppendReply(stream, 12, kRefused);
    AppendReplyValue(stream, 13, ValueKind::String, 0, "hi", 2);
    AppendEvent(stream, 14, ValueKind::Data, when, origin, 0, data.data(), data.size());
    AppendEvent(stream, 15, ValueKind::Integer, when, paramlink::Origin(), 42, nullptr, 0);
    AppendRefusedReply(stream, 16, "too long");
    AppendTable(stream);

    // Piece sizes of 1, 2 and 3 split every header and field across writes; the whole stream in
    // one piece delivers several frames per write.
    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), stream.size()}) {
        Feed f = feed(stream, piece);
        ASSERT_FALSE(f.error) << f.reason;
        // 15 frames were appended above, the two Listing entries counting as one frame.
        ASSERT_EQ(f.bodies.size(), 15u) << "piece " << piece;

        Message m = parse(f.bodies[0]);
        EXPECT_EQ(m.type, MsgType::Hello);
        EXPECT_EQ(m.magic, kMagic);
        EXPECT_EQ(m.configID, 3);
        m = parse(f.bodies[1]);
        EXPECT_EQ(m.type, MsgType::Welcome);
        EXPECT_EQ(m.status, 1);
        EXPECT_EQ(m.length, 0u) << "no reason when welcomed";
        EXPECT_EQ(m.origin.writer, 0x1122334455667788ull) << "the connection id";
        m = parse(f.bodies[2]);
        EXPECT_EQ(m.status, kConfigNotServed);
        EXPECT_EQ(std::string(m.bytes, m.length), "no config 99 here");
        m = parse(f.bodies[3]);
        EXPECT_EQ(m.type, MsgType::List);
        EXPECT_EQ(m.tag, 16u);
        m = parse(f.bodies[4]);
        EXPECT_EQ(m.type, MsgType::Listing);
        EXPECT_EQ(m.tag, 17u);
        EXPECT_EQ(m.status, kOk);
        std::vector<ListedParam> listed;
        ASSERT_TRUE(ParseListing(m.bytes, m.length, listed));
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0].id, 0x01000100u);
        EXPECT_EQ(listed[0].kind, ValueKind::Integer);
        EXPECT_EQ(listed[0].idName, "eParamID_A");
        EXPECT_EQ(listed[1].kind, ValueKind::Data);
        EXPECT_EQ(listed[1].idName, "");
        // The Refusal, List and Listing bodies are dropped here, so from now on index 2 is the
        // first SET.
        f.bodies.erase(f.bodies.begin() + 2, f.bodies.begin() + 5);
        m = parse(f.bodies[2]);
        EXPECT_EQ(m.type, MsgType::Set);
        EXPECT_EQ(m.tag, 7u);
        EXPECT_EQ(m.paramID, 0x01020304u);
        EXPECT_EQ(m.intValue, -5);
        m = parse(f.bodies[3]);
        EXPECT_EQ(m.kind, ValueKind::Data);
        EXPECT_EQ(std::string(m.bytes, m.length), data);
        m = parse(f.bodies[4]);
        EXPECT_EQ(m.kind, ValueKind::String);
        EXPECT_EQ(m.length, 0u);
        m = parse(f.bodies[5]);
        EXPECT_EQ(m.type, MsgType::Get);
        EXPECT_EQ(m.kind, ValueKind::String);
        m = parse(f.bodies[6]);
        EXPECT_EQ(m.type, MsgType::Reply);
        EXPECT_EQ(m.status, kRefused);
        EXPECT_FALSE(m.hasValue);
        m = parse(f.bodies[7]);
        EXPECT_TRUE(m.hasValue);
        EXPECT_EQ(std::string(m.bytes, m.length), "hi");
        m = parse(f.bodies[8]);
        EXPECT_EQ(m.type, MsgType::Event);
        EXPECT_EQ(m.when.tv_sec, when.tv_sec);
        EXPECT_EQ(m.when.tv_usec, when.tv_usec);
        EXPECT_EQ(std::string(m.bytes, m.length), data);
        EXPECT_EQ(m.origin.writer, origin.writer);
        EXPECT_EQ(m.origin.sequence, origin.sequence);
        m = parse(f.bodies[9]);
        EXPECT_EQ(m.intValue, 42);
        // A default Origin is sent with writer 0.
        EXPECT_EQ(m.origin.writer, 0u);
        m = parse(f.bodies[10]);
        EXPECT_EQ(m.type, MsgType::Reply);
        EXPECT_EQ(m.status, kRefused);
        EXPECT_FALSE(m.hasValue);
        EXPECT_EQ(std::string(m.bytes, m.length), "too long");
        m = parse(f.bodies[11]);
        EXPECT_EQ(m.type, MsgType::Table);
        // One byte: the body of a TABLE is its type alone.
        EXPECT_EQ(f.bodies[11].size(), 1u) << "a TABLE carries nothing";
    }
}

// Each header announces a length that must be refused before any body arrives.
TEST(WireFormatTest, BadFrameLengthsFailBeforeAnyRoomIsMade)
{
    const struct {
        const char* name;
        std::string header;
    } cases[] = {
        {"zero", std::string("\0\0\0\0", 4)},
        {"4 GiB", std::string("\xff\xff\xff\xff", 4)},
        {"just over the limit", [] {
             // The length is written most significant byte first, as the shifts show.
             std::uint32_t n = std::uint32_t(kMaxBody + 1);
             return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
         }()},
    };
    for (const auto& c : cases) {
        // Pieces of 4 deliver the header alone first, so the error must come from the header
        // without waiting for the body; the trailing "garbage" must never appear as a frame.
        Feed f = feed(c.header + "garbage", 4);
        EXPECT_TRUE(f.error) << c.name;
        EXPECT_TRUE(f.bodies.empty()) << c.name;
    }
    // A frame of exactly the largest size is taken.
    std::string big;
    std::string value(kMaxValueBytes, '\0');
    AppendSet(big, 1, 1, ValueKind::Data, 0, value.data(), value.size());
    // Pieces of 64 KiB make the large frame arrive over several writes.
    Feed f = feed(big, 65536);
    ASSERT_FALSE(f.error) << f.reason;
    ASSERT_EQ(f.bodies.size(), 1u);
    EXPECT_EQ(parse(f.bodies[0]).length, kMaxValueBytes);
}

TEST(WireFormatTest, MalformedBodiesAreRefused)
{
    // Each body starts with its type byte, and the case names tell which type each byte stands
    // for. The rows cover bodies that are too short, too long, or carry a bad field: for a HELLO,
    // 3 bytes and 12 bytes are both refused.
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"unknown type", Bytes({0x7f})},
        {"type zero", Bytes({0})},
        {"short hello", Bytes({1, 0x54, 0x56})},
        {"long hello", Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"welcome without status", Bytes({2})},
        {"set without value", Bytes({3, 0, 0, 0, 1, 0, 0, 0, 1})},
        {"set with bad kind", Bytes({3, 0, 0, 0, 1, 0, 0, 0, 1, 9, 0, 0, 0, 0})},
        {"set integer of 3 bytes", Bytes({3, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0})},
        {"set integer of 5 bytes", Bytes({3, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0})},
        {"get without kind", Bytes({4, 0, 0, 0, 1, 0, 0, 0, 1})},
        {"get with bad kind", Bytes({4, 0, 0, 0, 1, 0, 0, 0, 1, 0})},
        {"short reply", Bytes({5, 0, 0, 0, 1})},
        {"value in an unknown-id answer", Bytes({5, 0, 0, 0, 1, 2, 1, 0, 0, 0, 0})},
        {"short event", Bytes({6, 0, 0, 0, 1, 1})},
        {"event without its writer", Bytes({6, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7})},
        {"event with bad microseconds",
         Bytes({6, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x7f, 0, 0, 0}) + std::string(12, '\0') +
             Bytes({0, 0, 0, 0})},
        {"event with bad kind", Bytes({6, 0, 0, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + std::string(12, '\0')},
        {"welcome without its connection id", Bytes({2, 1})},
        {"welcome with a short connection id", Bytes({2, 1, 0, 0, 0, 0, 0, 0, 0})},
        {"short list", Bytes({7, 0, 0, 1})},
        {"long list", Bytes({7, 0, 0, 0, 1, 0})},
        {"short listing", Bytes({8, 0, 0, 0, 1})},
        {"entries in a refused listing", Bytes({8, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0})},
        {"table with a payload", Bytes({9, 0})},
    };
    for (const auto& c : cases) {
        Message msg;
        const char* reason = nullptr;
        EXPECT_FALSE(ParseMessage(reinterpret_cast<const std::uint8_t*>(c.body.data()), c.body.size(), msg, reason))
            << c.name;
        // Every refusal must also set reason.
        EXPECT_NE(reason, nullptr) << c.name;
    }
}

// An EVENT's microseconds lie in 0..999999: a whole second is malformed,
// as is a negative count.
TEST(WireFormatTest, EventMicrosecondsStayWithinTheSecond)
{
    const struct {
        std::int32_t usec;
        bool ok;
    } cases[] = {
        {0, true}, {999999, true}, {1000000, false}, {-1, false}, {INT32_MIN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usec);
        std::string frame;
        // The frame is built by the encoder, so only the microseconds differ between cases. The
        // encoder writes even an out-of-range value, which is what lets the parser be tested on
        // it.
        AppendEvent(frame, 1, ValueKind::Integer, timeval{1700000000, suseconds_t(c.usec)}, paramlink::Origin(), 5,
                    nullptr, 0);
        Message msg;
        const char* reason = nullptr;
        // The frame's kLengthBytes prefix is skipped because ParseMessage takes the body alone.
        EXPECT_EQ(ParseMessage(reinterpret_cast<const std::uint8_t*>(frame.data()) + kLengthBytes,
                               frame.size() - kLengthBytes, msg, reason),
                  c.ok)
            << (reason ? reason : "");
        if (c.ok) {
            EXPECT_EQ(msg.when.tv_usec, c.usec);
        } else {
            // The exact reason text is checked, so a refusal for any other cause fails the case.
            EXPECT_STREQ(reason, "bad EVENT time");
        }
    }
}

// A refusal's reason, in a WELCOME or a REPLY, is read up to the longest
// the encoders write (kMaxReasonBytes); one byte more is malformed. The
// encoders cut a longer reason to that length, and what they write reads
// back as the reason's start.
TEST(WireFormatTest, RefusalReasonsUpToTheLongestWrittenAreRead)
{
    // Fails to compile if the limit moves, because the 255 and 256 rows below would no longer sit
    // on the edge.
    static_assert(kMaxReasonBytes == 255, "the cases below name the edge");
    // A WELCOME head is its type and a zero status byte; a REPLY head is its type, the 4-byte tag
    // 1 and a zero status byte. The checks below expect that zero status to read as kRefused.
    const std::string welcomeHead("\x02\x00", 2);
    const std::string replyHead("\x05\x00\x00\x00\x01\x00", 6);
    const struct {
        const char* name;
        std::string head;
        size_t length;
        bool ok;
    } read[] = {
        {"welcome, one byte", welcomeHead, 1, true},
        {"welcome, 254", welcomeHead, 254, true},
        {"welcome, 255", welcomeHead, 255, true},
        {"welcome, 256", welcomeHead, 256, false},
        {"reply, one byte", replyHead, 1, true},
        {"reply, 254", replyHead, 254, true},
        {"reply, 255", replyHead, 255, true},
        {"reply, 256", replyHead, 256, false},
    };
    for (const auto& c : read) {
        SCOPED_TRACE(c.name);
        const std::string body = c.head + std::string(c.length, 'r');
        Message msg;
        const char* reason = nullptr;
        EXPECT_EQ(ParseMessage(reinterpret_cast<const std::uint8_t*>(body.data()), body.size(), msg, reason), c.ok)
            << (reason ? reason : "");
        if (c.ok) {
            EXPECT_EQ(msg.status, kRefused);
            EXPECT_EQ(std::string(msg.bytes, msg.length), std::string(c.length, 'r'));
        } else {
            EXPECT_NE(reason, nullptr);
        }
    }

    // Counting numbers joined by spaces make at least 1000 bytes in which every cut point differs,
    // so a wrong cut shows in the comparison.
    std::string given;
    for (int i = 0; given.size() < 1000; ++i)
        given += std::to_string(i) + " ";
    for (const size_t length : {size_t(0), size_t(254), size_t(255), size_t(256), size_t(1000)}) {
        SCOPED_TRACE(length);
        const std::string reason = given.substr(0, length);
        // At length 0, 254 or 255 this is the whole reason. At 256 or 1000 it is the first 255
        // bytes.
        const std::string kept = reason.substr(0, kMaxReasonBytes);
        std::string frames;
        AppendRefusal(frames, kServerFull, reason);
        AppendRefusedReply(frames, 9, reason);
        // The whole stream is fed in one piece; splitting is covered elsewhere.
        Feed f = feed(frames, frames.size());
        ASSERT_FALSE(f.error) << f.reason;
        ASSERT_EQ(f.bodies.size(), 2u);
        Message welcome = parse(f.bodies[0]);
        EXPECT_EQ(welcome.type, MsgType::Welcome);
        EXPECT_EQ(welcome.status, kServerFull);
        EXPECT_EQ(std::string(welcome.bytes, welcome.length), kept);
        Message reply = parse(f.bodies[1]);
        EXPECT_EQ(reply.type, MsgType::Reply);
        EXPECT_EQ(reply.tag, 9u);
        EXPECT_EQ(reply.status, kRefused);
        EXPECT_EQ(std::string(reply.bytes, reply.length), kept);
    }
}

TEST(WireFormatTest, ListingEntriesAreCheckedAgainstTheirLengths)
{
    // An entry is a 4-byte id, a kind byte, a 2-byte name length and the name, as the rows show.
    // For example, {0,0,0,1, 1, 0,2, 'a','b'} is id 1, kind 1 and name "ab".
    const struct {
        const char* name;
        std::string entries;
        bool ok;
        size_t count;
    } cases[] = {
        {"none", "", true, 0},
        {"one, name of 2", Bytes({0, 0, 0, 1, 1, 0, 2, 'a', 'b'}), true, 1},
        {"two, empty names", Bytes({0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 2, 3, 0, 0}), true, 2},
        {"entry cut short", Bytes({0, 0, 0, 1, 1, 0}), false, 0},
        {"name longer than the rest", Bytes({0, 0, 0, 1, 1, 0, 3, 'a', 'b'}), false, 0},
        {"name claiming 64 KiB", Bytes({0, 0, 0, 1, 1, 0xff, 0xff, 'a'}), false, 0},
        {"bad kind", Bytes({0, 0, 0, 1, 9, 0, 0}), false, 0},
        {"trailing byte", Bytes({0, 0, 0, 1, 1, 0, 0, 0}), false, 0},
    };
    for (const auto& c : cases) {
        std::vector<ListedParam> out;
        EXPECT_EQ(ParseListing(c.entries.data(), c.entries.size(), out), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(out.size(), c.count) << c.name;
        }
    }
}

TEST(WireFormatTest, ListingTooLargeForOneFrameIsRefusedWhole)
{
    std::vector<ListedParam> entries(1, ListedParam{1, ValueKind::String, std::string(60000, 'n')});
    // The count is kMaxBody / 60000 + 2 entries of about 60000 bytes each, which together exceed
    // kMaxBody.
    entries.resize(kMaxBody / 60000 + 2, entries[0]);
    std::string frame;
    AppendListing(frame, 5, entries);
    Message m = parse(frame.substr(kLengthBytes));
    EXPECT_EQ(m.type, MsgType::Listing);
    // The oversized listing is sent as a refused LISTING with no entries, in one frame that fits
    // the limit; it is neither cut to fit nor split.
    EXPECT_EQ(m.status, kRefused);
    EXPECT_EQ(m.length, 0u);
}

// A length merely announced reserves nothing: the buffer grows with the
// bytes that come, and a buffer limited to greetings refuses more at once.
TEST(WireFormatTest, AnnouncedLengthsReserveNothing)
{
    // 1 << 20 is 1048576, the number the error text below repeats.
    std::uint32_t n = 1u << 20;
    const std::string header{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    // The buffer starts with room for 64 bytes.
    FrameBuffer buffer(64);
    std::memcpy(buffer.WritePtr(), header.data(), header.size());
    buffer.Commit(header.size());
    const std::uint8_t* body = nullptr;
    size_t length = 0;
    std::string why;
    EXPECT_EQ(buffer.Next(body, length, why), FrameBuffer::Status::NeedMore);
    EXPECT_EQ(buffer.Capacity(), 64u) << "nothing reserved for the announced MiB";
    // Filling what there is doubles it, no more.
    const std::string some(buffer.WriteSpace(), 'x');
    std::memcpy(buffer.WritePtr(), some.data(), some.size());
    buffer.Commit(some.size());
    EXPECT_EQ(buffer.Next(body, length, why), FrameBuffer::Status::NeedMore);
    EXPECT_EQ(buffer.Capacity(), 128u);

    FrameBuffer greeting(64);
    // Frames are now limited to kHelloBody bytes, which the error text shows to be 11.
    greeting.SetMaxBody(kHelloBody);
    std::string frames;
    AppendHello(frames, 1);
    AppendGet(frames, 1, 2, ValueKind::Integer);
    frames += header;
    std::memcpy(greeting.WritePtr(), frames.data(), frames.size());
    greeting.Commit(frames.size());
    // A HELLO body and a GET body are both within 11 bytes, so both pass under the greeting limit.
    EXPECT_EQ(greeting.Next(body, length, why), FrameBuffer::Status::Frame) << "a greeting fits";
    EXPECT_EQ(greeting.Next(body, length, why), FrameBuffer::Status::Frame) << "so does a short request";
    // The announced 1 MiB is refused from its header alone, before any body byte arrives.
    EXPECT_EQ(greeting.Next(body, length, why), FrameBuffer::Status::Error);
    EXPECT_EQ(why, "frame length 1048576 outside 1..11");
}

// A buffer that starts small grows for a large frame and shrinks back, so
// idle peers cost little and large values still arrive.
TEST(WireFormatTest, SmallBufferGrowsForALargeFrameAndShrinksBack)
{
    // Starts with room for 64 bytes, while a 200000-byte value arrives in a single frame.
    FrameBuffer buffer(64);
    std::string stream;
    const std::string big(200000, 'b');
    AppendSet(stream, 1, 2, ValueKind::Data, 0, big.data(), big.size());
    AppendGet(stream, 3, 4, ValueKind::Integer);
    size_t pos = 0;
    std::vector<std::string> bodies;
    size_t largest = 0;
    while (pos < stream.size()) {
        const size_t n = std::min(buffer.WriteSpace(), stream.size() - pos);
        ASSERT_GT(n, 0u);
        // largest records the peak capacity, which must reach the size of the big frame.
        largest = std::max(largest, buffer.Capacity());
        // Capacity stays within max(64, 2 × bytes received so far), so room grows by doubling with
        // what has arrived, never with what a header announces.
        ASSERT_LE(buffer.Capacity(), std::max<size_t>(64, 2 * pos)) << "room follows the bytes received";
        std::memcpy(buffer.WritePtr(), stream.data() + pos, n);
        buffer.Commit(n);
        pos += n;
        const std::uint8_t* body = nullptr;
        size_t length = 0;
        std::string why;
        FrameBuffer::Status status;
        // Each write drains every complete frame, so the GET that follows the big SET comes out as
        // soon as its bytes are in.
        while ((status = buffer.Next(body, length, why)) == FrameBuffer::Status::Frame)
            bodies.emplace_back(reinterpret_cast<const char*>(body), length);
        ASSERT_NE(status, FrameBuffer::Status::Error) << why;
    }
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(parse(bodies[0]).length, big.size());
    EXPECT_EQ(parse(bodies[1]).type, MsgType::Get);
    EXPECT_GE(largest, big.size()) << "grew for the large frame";
    // Once both frames are consumed the buffer has shrunk again, back to at most its starting 64
    // bytes.
    EXPECT_LE(buffer.WriteSpace(), 64u) << "back to its first size";
}

} // namespace
