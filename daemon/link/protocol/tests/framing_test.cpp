// Response reader, names and trace lines.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

#include <QDateTime>
#include <QRegularExpression>

#include "messagelog.h"
#include "scriptedlink.h"
#include "serial/linserialif.h"
#include "serial/readdeadline.h"

namespace {

using tovik::test::Bytes;
using tovik::test::Concat;
using tovik::test::MessageLog;
using tovik::test::Response;
using tovik::test::ResponseWithLength;
using tovik::test::ScriptedLink;
using tovik::test::ScriptedSerial;

// Each named range is checked at its ends and just past them: commands 0x80 to 0xA2, answers 0xC0
// to 0xE2, and 0xFF. Codes outside these, including ones too large for a byte, give "Unknown
// Command".
TEST(Names, CommandNames)
{
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0x80, "kReadProtocolVersionCmd"},
        {0x8F, "kWriteConfigSubblockCmd"},
        {0x9E, "kReadDeviceDataImmediateCmd"},
        {0xA2, "kReadLUTFirmwareVersionCmd"},
        {0xA3, "Unknown Command"},
        {0xC0, "kReadProtocolVersionResponse"},
        {0xC1, "kReadModuleInfoResponse"},
        {0xD0, "kReadConfigSubblockResponse"},
        {0xE2, "kReadLUTFirmwareVersionResponse"},
        {0xE3, "Unknown Command"},
        {0xFF, "kUnknownCommandResponse"},
        {0x7F, "Unknown Command"},
        {0xBF, "Unknown Command"},
        {0x00, "Unknown Command"},
        {-1, "Unknown Command"},
        {0x1C0, "Unknown Command"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString(c.name), CCommProtocol::CommandName(c.code)) << std::hex << c.code;
}

// Statuses from 0 down to -23 have names. -24, positive values and far-off values do not.
TEST(Names, StatusNames)
{
    const struct {
        int status;
        const char* name;
    } cases[] = {
        {0, "kOK"},
        {-1, "kUnknownError"},
        {-4, "kTimedOut"},
        {-12, "kIllegalArgument"},
        {-16, "kBadInterface"},
        {-23, "kNotDoneYet"},
        {-24, "Unknown Status"},
        {1, "Unknown Status"},
        {-1000, "Unknown Status"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString(c.name), CCommProtocol::StatusName(c.status)) << c.status;
}

TEST(ReceiveResponse, SplitHeaderIsATimeOutReportedOnWarningAndStderr)
{
    ScriptedLink h;
    // The header arrives in two pieces, and the first holds only 2 of its 4 bytes.
    h._port.Preload({0xC0, 0x00});
    h._port.Preload({0x05, 0x00, 0x01});
    std::string err;
    QStringList warnings;
    {
        MessageLog log;
        testing::internal::CaptureStderr();
        UByte header[4];
        // A short header is a time-out, with no waiting for the rest. The second piece is flushed,
        // which gives the one F event and leaves nothing pending.
        EXPECT_EQ(kTimedOut, h._protocol.ReceiveResponse(header, 0xC0));
        err = testing::internal::GetCapturedStderr();
        warnings = log.Lines(QtWarningMsg);
    }
    // stderr names the shortfall.
    EXPECT_NE(std::string::npos, err.find("Wanted 4 bytes, got 2.\n"));
    ASSERT_EQ(1, h._text.size());
    EXPECT_TRUE(h._text[0].contains("\tkTimedOut\n"));
    // The trace line in quotes as it is, real tabs inside, closed before its
    // line end: no line of the journal holds a quote alone.
    ASSERT_EQ(1, warnings.size());
    // The warning is the trace line without its newline, in double quotes.
    EXPECT_EQ('"' + h._text[0].chopped(1) + '"', warnings[0]);
    EXPECT_EQ(0u, h._port.Pending());
    EXPECT_EQ("F", h._port._events);
}

TEST(ReceiveResponse, ShortHeaderTraceBytesOnStandardError)
{
    ScriptedLink h;
    h._port.Preload({0xC0});
    // Removing the handler puts Qt's default one back, and that handler writes to stderr. The old
    // handler is restored after the capture.
    QtMessageHandler previous = qInstallMessageHandler(nullptr);
    testing::internal::CaptureStderr();
    UByte header[4];
    EXPECT_EQ(kTimedOut, h._protocol.ReceiveResponse(header, 0xC0));
    const std::string err = testing::internal::GetCapturedStderr();
    qInstallMessageHandler(previous);
    ASSERT_EQ(1, h._text.size());
    const std::string line = h._text[0].chopped(1).toStdString();
    // stderr holds exactly the quoted trace line, then the shortfall. Tabs and newlines are
    // written as themselves, not escaped.
    EXPECT_EQ('"' + line + "\"\nWanted 4 bytes, got 1.\n", err);
    EXPECT_EQ(std::string::npos, err.find("\\t"));
    EXPECT_EQ(std::string::npos, err.find("\\n"));
}

TEST(ReceiveResponse, NothingReceivedNeverShowsStaleHeaderBytes)
{
    ScriptedLink h;
    // The buffer starts with leftover bytes. With nothing received, the trace shows a zero header,
    // not these.
    UByte header[4] = {0xAB, 0xCD, 0xEF, 0x12};
    testing::internal::CaptureStderr();
    EXPECT_EQ(kTimedOut, h._protocol.ReceiveResponse(header, 0xC0));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("Wanted 4 bytes, got 0.\n"));
    ASSERT_EQ(1, h._text.size());
    EXPECT_FALSE(h._text[0].contains("0xab"));
    EXPECT_TRUE(h._text[0].contains("\t0x0 "));
}

// Each case sends one 4-byte header (code, 16-bit length, status) and one payload byte, with 0xC0
// as the expected code. Only status 2 under an answer code counts as busy.
TEST(ReceiveResponse, HeaderJudgement)
{
    const struct {
        const char* name;
        Bytes header;
        int status;
        const char* traceName;
    } cases[] = {
        {"done", {0xC0, 0x00, 0x05, 0x00}, kOK, "kOK"},
        {"unknown command even with status 0", {0xFF, 0x00, 0x04, 0x00}, kUnknownCommand,
         "kUnknownCommand"},
        {"other response", {0xC1, 0x00, 0x05, 0x00}, kWrongResponse, "kWrongResponse"},
        {"command code echoed", {0x80, 0x00, 0x05, 0x00}, kWrongResponse, "kWrongResponse"},
        {"status 1", {0xC0, 0x00, 0x04, 0x01}, kUnknownError, "kUnknownError"},
        {"status 3", {0xC0, 0x00, 0x04, 0x03}, kUnknownError, "kUnknownError"},
        {"status 0xFF", {0xC0, 0x00, 0x04, 0xFF}, kUnknownError, "kUnknownError"},
        // Busy only from a converter's answer code: no sign of life else.
        {"busy status under a command's code", {0x80, 0x00, 0x04, 0x02}, kWrongResponse, "kWrongResponse"},
        {"busy status under no code", {0x12, 0x00, 0x04, 0x02}, kWrongResponse, "kWrongResponse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink h;
        h._port.Preload(Concat(c.header, {0x01}));
        UByte header[4];
        EXPECT_EQ(c.status, h._protocol.ReceiveResponse(header, 0xC0));
        ASSERT_EQ(1, h._text.size());
        // Five tab-separated columns: the fourth is the padded status number, and the fifth is its
        // name.
        const QStringList columns = h._text[0].split('\t');
        ASSERT_EQ(5, columns.size());
        EXPECT_EQ(QString(c.traceName) + "\n", columns[4]);
        EXPECT_EQ(QString::number(c.status), columns[3].trimmed());
        // Only a good header leaves the payload for the caller.
        EXPECT_EQ(c.status == kOK ? 1u : 0u, h._port.Pending());
    }
}

TEST(ReceiveResponse, BusyAnswersAreCountedAndReported)
{
    ScriptedLink h;
    // Three busy answers (status 2), one of them carrying two extra payload bytes, then the real
    // answer.
    h._port.Preload(Response(0xC0, 2));
    h._port.Preload(Response(0xC0, 2, {0xEE, 0xEE}));
    h._port.Preload(Response(0xC0, 2));
    h._port.Preload(Response(0xC0, 0, {0x01}));
    UByte header[4];
    EXPECT_EQ(kOK, h._protocol.ReceiveResponse(header, 0xC0));
    // Only the final answer's header is left in header.
    EXPECT_EQ(Bytes({0xC0, 0x00, 0x05, 0x00}), Bytes(header, header + 4));
    // Two units per busy answer: 3 answers give 6, and each is reported as progress once.
    EXPECT_EQ(6u, h._protocol.GetBusyUnits());
    EXPECT_EQ(3u, h._progress._values.size());
    EXPECT_EQ(1u, h._port.Pending()); // the final answer's payload
    ASSERT_EQ(4, h._text.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(h._text[i].endsWith("\t-23       \tkNotDoneYet\n")) << h._text[i].toStdString();
}

TEST(ReceiveResponse, BusyAnswerWithABadLengthDropsNothing)
{
    ScriptedLink h;
    // A busy answer whose length of 2 is below the header size. No bytes past its header are
    // dropped, so the next answer is read whole.
    h._port.Preload(ResponseWithLength(0xC0, 2, 2)); // below the header size
    h._port.Preload(Response(0xC0, 0, {0x01}));
    UByte header[4];
    EXPECT_EQ(kOK, h._protocol.ReceiveResponse(header, 0xC0));
    EXPECT_EQ(1u, h._port.Pending());
}

TEST(ReceiveResponse, BusyProgressDuringAFirmwareUpdate)
{
    // Busy units grow by two per busy answer against 200 prepared units.
    ScriptedLink h;
    // An empty image: only the opening command's busy answers matter, and its final status 1 gives
    // kUnknownError.
    std::istringstream image("");
    ScriptedSerial::Reply reply;
    for (int i = 0; i < 3; ++i)
        reply.push_back({Response(0xC5, 2)});
    reply.push_back({Response(0xC5, 1)});
    h._port.QueueReply(reply);
    EXPECT_EQ(kUnknownError, h._protocol.SafeBootFirmwareUpdate(image, 0));
    // 0 at the start of preparation, then busy / (200 + busy) after each busy answer.
    EXPECT_EQ((std::vector<float>{0.0f, 2.0f / 202.0f, 4.0f / 204.0f, 6.0f / 206.0f}),
              h._progress._values);
}

// Busy answers are waited out for a bound of their own, counted from the
// first on the protocol's clock, which here moves on by stepMs with every
// busy answer: past the bound (or once the reads' stop deadline has come)
// the command ends as unanswered, its input flushed.
TEST(ReceiveResponse, BusyAnswersEndAtTheirBound)
{
    // A status read, as the status poll sends it; a firmware update; an
    // upload of device data from a stream.
    const auto statusRead = [](ScriptedLink& h) {
        UByte buffer[1];
        // The status read is a one-byte immediate device read.
        return h._protocol.ReadDeviceDataImmediate(1, 0, 0, buffer, 1);
    };
    const auto update = [](ScriptedLink& h) {
        std::istringstream image("");
        return h._protocol.SafeBootFirmwareUpdate(image, 0);
    };
    const auto upload = [](ScriptedLink& h) {
        std::istringstream data("");
        return h._protocol.WriteDeviceData(1, 0, 0, data, 0);
    };
    const Bytes statusAnswer = Response(0xDE, 0, {0x01, 0x2A});
    const Bytes updateAnswer = Response(0xC5, 1);
    const std::string statusLine = "The converter on an unnamed port answered kReadDeviceDataImmediateCmd busy for "
                                   "more than " + std::to_string(CCommProtocol::kBusyBoundMs) +
                                   " ms; taken as not answering";
    const std::string updateLine = "The converter on an unnamed port answered kSafeBootFirmwareUpdateCmd busy for "
                                   "more than 60000 ms; taken as not answering";
    const char* kStatusLine = statusLine.c_str();
    const char* kUpdateLine = updateLine.c_str();
    // Three busy answers this far apart take the bound, a fourth passes it.
    const qint64 half = CCommProtocol::kBusyBoundMs / 2;
    // Counted from the first busy answer, elapsed times with step half are 0, half, 2 × half (the
    // bound, still taken), then 3 × half, past it.
    const struct {
        const char* name;
        std::function<int(ScriptedLink&)> call;
        UByte busyCode;
        Bytes answer;
        // For the update's 60000 ms bound, 7 answers 10000 ms apart reach exactly 60000 and 8
        // reach 70000. 31 answers 1000 ms apart span 30 s, within the bound for both the update
        // and the stream upload.
        int busyAnswers;
        qint64 stepMs;
        // Sets the reads' stop deadline to 0 before the call. The first busy answer then ends the
        // command as unanswered, with no warning line.
        bool stopping;
        int status;
        const char* line; // the warning, or none
    } cases[] = {
        {"status read busy up to the bound", statusRead, 0xDE, statusAnswer, 3, half, false, kOK, nullptr},
        {"status read busy past the bound", statusRead, 0xDE, statusAnswer, 4, half, false, kTimedOut, kStatusLine},
        {"status read busy long past the bound", statusRead, 0xDE, statusAnswer, 300, half / 10, false, kTimedOut,
         kStatusLine},
        // Still busy with an earlier command: its busy answers are signs of
        // life too.
        {"status read meeting an earlier command's busy answers up to the bound", statusRead, 0xC0,
         Concat(Response(0xC0, 0, {0x01}), statusAnswer), 3, half, false, kOK, nullptr},
        {"status read meeting an earlier command's busy answers past the bound", statusRead, 0xC0,
         Concat(Response(0xC0, 0, {0x01}), statusAnswer), 4, half, false, kTimedOut, kStatusLine},
        {"status read busy once while stopping", statusRead, 0xDE, statusAnswer, 1, 0, true, kTimedOut, nullptr},
        {"firmware update busy for 30 s", update, 0xC5, updateAnswer, 31, 1000, false, kUnknownError, nullptr},
        {"firmware update busy up to its bound", update, 0xC5, updateAnswer, 7, 10000, false, kUnknownError,
         nullptr},
        {"firmware update busy past its bound", update, 0xC5, updateAnswer, 8, 10000, false, kTimedOut,
         kUpdateLine},
        {"stream upload of device data busy for 30 s", upload, 0xD3, Response(0xD3, 1), 31, 1000, false,
         kUnknownError, nullptr},
        {"firmware update busy once while stopping", update, 0xC5, updateAnswer, 1, 0, true, kTimedOut, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink h;
        // The protocol's clock starts at 5000 and moves only in the progress callback.
        qint64 now = 5000;
        h._protocol.SetClock(DaemonClock([&now] { return now; }));
        int busySeen = 0;
        h._progress._onProgress = [&] {
            // The firmware update reports its start before any answer.
            if (h._protocol.GetBusyUnits() > 0) {
                // Counts the busy answers the protocol reported, moving the clock by this case's
                // step for each.
                ++busySeen;
                now += c.stepMs;
            }
        };
        ScriptedSerial::Reply reply;
        // The busy answers and then the answer go out as one reply to the command.
        for (int i = 0; i < c.busyAnswers; ++i)
            reply.push_back({Response(c.busyCode, 2)});
        reply.push_back({c.answer});
        h._port.QueueReply(reply);
        if (c.stopping)
            serial::EndReadsBy(0);
        MessageLog log;
        const int status = c.call(h);
        // The stop deadline is set back with -1 right after the call, so later cases read without
        // it.
        serial::EndReadsBy(-1);
        EXPECT_EQ(c.status, status);
        // Timed-out cases leave the count of busy answers seen unchecked. All other cases must
        // have seen every one.
        EXPECT_EQ(c.status == kTimedOut ? busySeen : c.busyAnswers, busySeen);
        // Every byte sent is read or flushed, even after a time-out.
        EXPECT_EQ(0u, h._port.Pending());
        EXPECT_EQ(c.line ? QStringList{c.line} : QStringList(), log.Lines(QtWarningMsg));
    }
}

// A converter goes on answering busy after a command that ended so: the
// run of busy answers goes on into the next commands, until an answer that
// is not busy ends it. Status reads, the clock 600 ms on with every busy
// answer of the read's own code.
TEST(ReceiveResponse, ARunOfBusyAnswersGoesOnIntoTheNextCommands)
{
    struct Read {
        UByte busyCode; // of the busy answers queued before the read's answer
        int busyAnswers;
        int status;
        int busySeen; // of its own code
    };
    // First case: the first read passes the bound at its third busy answer, and the second read,
    // still in that run, ends at its first. The run gives one warning.
    const struct {
        const char* name;
        std::vector<Read> reads;
        int lines;
    } cases[] = {
        {"past the bound: the next read ends at its first busy answer",
         {{0xDE, 5, kTimedOut, 3}, {0xDE, 5, kTimedOut, 1}},
         1},
        {"an answer ends the run", {{0xDE, 1, kOK, 1}, {0xDE, 2, kOK, 2}}, 0},
        {"a busy answer to another command goes on with it",
         {{0xDE, 5, kTimedOut, 3}, {0xC0, 1, kTimedOut, 1}, {0xDE, 5, kTimedOut, 1}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink h;
        qint64 now = 0;
        h._protocol.SetClock(DaemonClock([&now] { return now; }));
        int busySeen = 0;
        h._progress._onProgress = [&] {
            ++busySeen;
            // Each reported busy answer moves the clock 3/5 of the bound. A run's answers fall at
            // 0, 0.6 and 1.2 bounds from its first, so the third passes the bound.
            now += CCommProtocol::kBusyBoundMs * 3 / 5;
        };
        MessageLog log;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            SCOPED_TRACE(i);
            const Read& read = c.reads[i];
            ScriptedSerial::Reply reply;
            for (int b = 0; b < read.busyAnswers; ++b)
                reply.push_back({Response(read.busyCode, 2)});
            reply.push_back({Response(0xDE, 0, {0x01, 0x2A})});
            h._port.QueueReply(reply);
            // Counted afresh for each read.
            busySeen = 0;
            UByte buffer[1];
            EXPECT_EQ(read.status, h._protocol.ReadDeviceDataImmediate(1, 0, 0, buffer, 1));
            EXPECT_EQ(read.busySeen, busySeen);
        }
        // One warning per run of busy answers, however many reads it ends.
        EXPECT_EQ(c.lines, log.Lines(QtWarningMsg).size());
    }
}

// The firmware update's larger bound ends with it: a status read after it
// is bound as ever.
TEST(ReceiveResponse, TheLongBoundEndsWithItsOperation)
{
    ScriptedLink h;
    qint64 now = 0;
    h._protocol.SetClock(DaemonClock([&now] { return now; }));
    h._progress._onProgress = [&] { now += CCommProtocol::kBusyBoundMs * 3 / 5; };
    // Two busy answers 0.6 bound apart stay within the update's 60 s bound. The final status 1 is
    // not busy and ends the run.
    h._port.QueueReply(ScriptedSerial::Reply{{Response(0xC5, 2)}, {Response(0xC5, 2)}, {Response(0xC5, 1)}});
    std::istringstream image("");
    ASSERT_EQ(kUnknownError, h._protocol.SafeBootFirmwareUpdate(image, 0));
    h._port.QueueReply(ScriptedSerial::Reply{
        {Response(0xDE, 2)}, {Response(0xDE, 2)}, {Response(0xDE, 2)}, {Response(0xDE, 0, {0x01, 0x2A})}});
    UByte buffer[1];
    // The status read's three busy answers reach 1.2 ordinary bounds from its own first, which is
    // past the bound.
    EXPECT_EQ(kTimedOut, h._protocol.ReadDeviceDataImmediate(1, 0, 0, buffer, 1));
}

// An answer as the converter gives it on the line's own clock (the port's,
// which the protocol shares): each byte at its time, and where it must
// come by. A late answer is taken up to the start bound, one whose bytes
// come apart up to the port's idle limit and the answer's bound with its
// wire time twice over; past them it is unanswered, and one that trickles
// says so. Busy answers end at theirs.
TEST(ReceiveResponse, AnAnswerEndsAtItsBoundOnTheLinesClock)
{
    using Unanswered = CCommProtocol::Unanswered;
    // A status read's answer: its count, then the bytes.
    const auto answer = [](int count) {
        // Status 0, a count byte, then count bytes of 0x5A.
        return Response(0xDE, 0, Concat({UByte(count)}, Bytes(size_t(count), 0x5A)));
    };
    // The bytes from atMs on, gapMs apart (0: all at once).
    const auto timed = [](const Bytes& bytes, long long atMs, long long gapMs) {
        ScriptedSerial::TimedReply reply;
        if (gapMs == 0)
            return ScriptedSerial::TimedReply{{atMs, bytes}};
        for (size_t i = 0; i < bytes.size(); ++i)
            reply.push_back({atMs + static_cast<long long>(i) * gapMs, Bytes{bytes[i]}});
        return reply;
    };
    // The header at 10 ms, the rest in pieces 400 ms apart, whole at
    // wholeMs.
    const auto whole = [&](int count, long long wholeMs) {
        const Bytes bytes = answer(count);
        ScriptedSerial::TimedReply reply{{10, Bytes(bytes.begin(), bytes.begin() + 4)}};
        // Pieces 400 ms apart, rounded up. wholeMs 1150 gives (1140 + 399) / 400 = 3 pieces, at
        // 410, 810 and 1150 ms.
        const long long pieces = (wholeMs - 10 + 399) / 400;
        const long long rest = static_cast<long long>(bytes.size()) - 4;
        for (long long i = 1; i <= pieces; ++i) {
            // Piece i takes the bytes from (i - 1) × rest / pieces up to i × rest / pieces, so the
            // pieces cover the rest once, in order.
            const auto from = bytes.begin() + 4 + (i - 1) * rest / pieces;
            const auto to = bytes.begin() + 4 + i * rest / pieces;
            reply.push_back({i == pieces ? wholeMs : 10 + i * 400, Bytes(from, to)});
        }
        return reply;
    };
    const auto busy = [](long long forMs) {
        ScriptedSerial::TimedReply reply;
        // Busy answers every 50 ms, from 10 ms up to forMs.
        for (long long at = 10; at <= forMs; at += 50)
            reply.push_back({at, Response(0xDE, 2)});
        return reply;
    };
    const auto then = [](ScriptedSerial::TimedReply first, const ScriptedSerial::TimedReply& next) {
        // next plays after first on the same timeline.
        first.insert(first.end(), next.begin(), next.end());
        return first;
    };
    const int start = CCommProtocol::kAnswerStartMs;
    const int slack = CCommProtocol::kAnswerSlackMs;
    const int bound = CCommProtocol::kAnswerBoundMs;
    // The port's idle limit between bytes. The case names read it as 500 ms.
    const int idle = LinSerialIF::kReadIdleMs;
    const struct {
        const char* name;
        int count;
        ScriptedSerial::TimedReply reply;
        int status;
        Unanswered unanswered;
        // When the read ended on the line's clock, and whether its line is
        // said.
        long long endedMs;
        // Whether exactly one "taken as not answering" warning is expected.
        bool line;
    } cases[] = {
        {"900 ms late", 32, timed(answer(32), 900, 0), kOK, Unanswered::None, 900, false},
        {"990 ms late", 32, timed(answer(32), 990, 0), kOK, Unanswered::None, 990, false},
        {"as late as the start bound and its slack", 32, timed(answer(32), start + slack, 0), kOK, Unanswered::None,
         start + slack, false},
        {"later than the start bound and its slack", 32, timed(answer(32), start + slack + 1, 0), kTimedOut,
         Unanswered::Late, start + slack + 1, true},
        {"1150 ms late", 32, timed(answer(32), 1150, 0), kTimedOut, Unanswered::Late, 1150, true},
        {"bytes 450 ms apart", 32, timed(answer(32), 10, idle - 50), kTimedOut, Unanswered::Trickle, -1, true},
        {"bytes 550 ms apart", 32, timed(answer(32), 10, idle + 50), kTimedOut, Unanswered::Silent, 10 + idle,
         false},
        // 260 bytes: twice their wire time at 38400 baud, 11 bits a byte,
        // is 149 ms.
        {"whole 140 ms past the bound", 255, whole(255, bound + 140), kOK, Unanswered::None, bound + 140, false},
        {"whole 160 ms past the bound", 255, whole(255, bound + 160), kTimedOut, Unanswered::Trickle, -1, true},
        {"busy up to its bound", 32, then(busy(CCommProtocol::kBusyBoundMs - 100), timed(answer(32), 4950, 0)),
         kOK, Unanswered::None, 4950, false},
        {"busy past its bound", 32, busy(2 * CCommProtocol::kBusyBoundMs), kTimedOut, Unanswered::Busy, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink h;
        // Every bound is then measured on the times given in the timed reply.
        h._protocol.SetClock(h._port.Clock());
        h._port.QueueTimedReply(c.reply);
        MessageLog log;
        std::vector<UByte> image(size_t(c.count));
        // count goes out as a UByte, so 255 is the largest count these cases use.
        EXPECT_EQ(c.status, h._protocol.ReadDeviceDataImmediate(1, 0, 0, image.data(), UByte(c.count)));
        EXPECT_EQ(c.unanswered, h._protocol.LastUnanswered());
        // An endedMs of -1 marks cases whose end time is not checked.
        if (c.endedMs >= 0)
            EXPECT_EQ(c.endedMs, h._port.NowMs());
        // The warning is found by its common ending, whichever of its three forms it took.
        EXPECT_EQ(c.line ? 1 : 0, log.Count(QStringLiteral("; taken as not answering")))
            << log.Lines(QtWarningMsg).join('\n').toStdString();
    }
}

TEST(Trace, CommandAndResponseLines)
{
    ScriptedLink h;
    // A read of 0 bytes, answered with count 0. It gives one command line and one answer line,
    // each in text and in HTML.
    h._port.QueueReply(Response(0xDE, 0, {0}));
    UByte buffer[1];
    ASSERT_EQ(kOK, h._protocol.ReadDeviceDataImmediate(1, 0, 0, buffer, 0));
    ASSERT_EQ(2, h._text.size());
    ASSERT_EQ(2, h._html.size());

    const QRegularExpression cmdHtml(
        "^<span class=\"cmd\"><span class=\"ts\">\\d+ms</span><span class=\"cmdCode\">0x9e</span>"
        "<span class=\"cmdStr\">kReadDeviceDataImmediateCmd</span></span><br/>$");
    EXPECT_TRUE(cmdHtml.match(h._html[0]).hasMatch()) << h._html[0].toStdString();
    const QStringList cmd = h._text[0].split('\t');
    ASSERT_EQ(3, cmd.size());
    // Command text line: the time stamp padded to at least 10, the hex code left-justified to 10,
    // and the name left-justified to 40 before the newline.
    EXPECT_TRUE(QRegularExpression("^\\d+ms *$").match(cmd[0]).hasMatch());
    EXPECT_GE(cmd[0].size(), 10);
    EXPECT_EQ(QString("0x9e").leftJustified(10), cmd[1]);
    EXPECT_EQ(QString("kReadDeviceDataImmediateCmd").leftJustified(40) + "\n", cmd[2]);

    const QRegularExpression resHtml(
        "^<span class=\"response\"><span class=\"ts\">\\d+ms</span><span class=\"cmdCode\">0xde"
        "</span><span class=\"cmdStr\">kReadDeviceDataImmediateResponse</span><span "
        "class=\"resCode\">0</span><span class=\"resStr\">kOK</span></span><br/>$");
    EXPECT_TRUE(resHtml.match(h._html[1]).hasMatch()) << h._html[1].toStdString();
    // The answer line adds the status number, padded to 10, and its name, which ends the line
    // unpadded.
    const QStringList res = h._text[1].split('\t');
    ASSERT_EQ(5, res.size());
    EXPECT_EQ(QString("0xde").leftJustified(10), res[1]);
    EXPECT_EQ(QString("kReadDeviceDataImmediateResponse").leftJustified(40), res[2]);
    EXPECT_EQ(QString("0").leftJustified(10), res[3]);
    EXPECT_EQ(QString("kOK\n"), res[4]);
}

TEST(Trace, LongModuleNameReadHasNoName)
{
    ScriptedLink h;
    // 0xA3 and 0xE3 have no names, so both trace lines read Unknown Command.
    h._port.QueueReply(Response(0xE3, 0, Bytes(16, 'A')));
    QString name;
    ASSERT_EQ(kOK, h._protocol.ReadLongModuleName(name));
    ASSERT_EQ(2, h._text.size());
    EXPECT_TRUE(h._text[0].contains("\t0xa3      \tUnknown Command"));
    EXPECT_TRUE(h._text[1].contains("\t0xe3      \tUnknown Command"));
}

TEST(Trace, TimeStampIsMillisecondsSinceTheEpoch)
{
    ScriptedLink h;
    // No clock is set, so the stamp comes from the wall clock and must fall between these two
    // readings.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    h._port.QueueReply(Response(0xE0, 0));
    ASSERT_EQ(kOK, h._protocol.Reset());
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const qint64 stamp = h._text[0].section("ms", 0, 0).toLongLong();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

} // namespace
