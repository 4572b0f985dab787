// Framing, response reader, names and trace of the converter protocol.
#include "protocol/ccommprotocol.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <QDateTime>
#include <QDebug>

#include "protocol/cprogressif.h"
#include "protocol/protocollines.h"
#include "protocol/wirebytes.h"
#include "base/quoteddebug.h"
#include "journalstream.h"
#include "serial/cserialif.h"
#include "serial/readdeadline.h"

namespace {

// Command names, indexed by code - 0x80; the long name read (0xA3) has none.
const char* const kCommandNames[] = {
    "kReadProtocolVersionCmd",      "kReadModuleInfoCmd",
    "kWriteModuleInfoCmd",          "kReadModuleTypeIDCmd",
    "kReadFPGAFirmwareVersionCmd",  "kSafeBootFirmwareUpdateCmd",
    "kCNCAppFirmwareUpdateCmd",     "kFPGAFirmwareUpdateCmd",
    "kSendDataCmd",                 "kRequestDataCmd",
    "kTransferCompleteCmd",         "kWriteConfigDataCmd",
    "kReadConfigDataCmd",           "kWriteConfigParameterCmd",
    "kReadConfigParameterCmd",      "kWriteConfigSubblockCmd",
    "kReadConfigSubblockCmd",       "kAbortCmd",
    "kRefreshConfigCmd",            "kWriteDeviceDataCmd",
    "kReadDeviceDataCmd",           "kReadReleaseVersionCmd",
    "kWriteReleaseVersionCmd",      "kReadModuleNameCmd",
    "kWriteModuleNameCmd",          "kReadBoardAssemblyIDCmd",
    "kWriteBoardAssemblyIDCmd",     "kReadSerialIDCmd",
    "kWriteSerialIDCmd",            "kWriteDeviceDataImmediateCmd",
    "kReadDeviceDataImmediateCmd",  "kWriteModuleTypeIDCmd",
    "kResetCmd",                    "kLUTFirmwareUpdateCmd",
    "kReadLUTFirmwareVersionCmd",
};
// The number of named commands, 35, so CommandName names command codes 0x80 through 0xA2 directly
// and their response codes through kResponseCodeOffset.
const int kNamedCommands = int(sizeof(kCommandNames) / sizeof(kCommandNames[0]));

// Status names, indexed by -status.
const char* const kStatusNames[] = {
    "kOK",
    "kUnknownError",
    "kUnknownCommand",
    "kUnimplementedCommand",
    "kTimedOut",
    "kBadCmdByteCount",
    "kWrongResponse",
    "kPacketSizeOfZero",
    "kParameterLengthMismatch",
    "kCannotAllocateMemory",
    "kCannotReadFromStream",
    "kBadByteCountFromStream",
    "kIllegalArgument",
    "kBufNotBigEnough",
    "kByteCountMismatch",
    "kOpAborted",
    "kBadInterface",
    "kBadConfigBlockID",
    "kInvalidConfigData",
    "kBadFPGAID",
    "kJtagTdoMismatch",
    "kJtagUnknownInstruction",
    "kBadDevice",
    "kNotDoneYet",
};
// The number of named statuses, 24, so StatusName names statuses 0 down to -23.
const int kNamedStatuses = int(sizeof(kStatusNames) / sizeof(kStatusNames[0]));

// The status byte (header[3]) that ReceiveResponse and AwaitLateAnswer read as a busy answer; 0 is
// the only status taken as success.
const int kBusyStatus = 2;

// Stands in when the protocol is built without a port: every command fails
// as on a closed line instead of touching a null pointer.
class NoPort : public CSerialIF {
public:
    void EnumeratePorts() override {}
    bool Open(int) override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    int GetPortCount() override { return 0; }
    // Reads report an error and writes fail, so any command sent through this port ends at once as
    // failed.
    int Read(unsigned char*, std::uint32_t) override { return -1; }
    bool Write(const unsigned char*, std::int32_t) override { return false; }
    int Flush() override { return 0; }
};

// Every protocol built without a port shares this one static NoPort; it holds no fields, so
// sharing it carries no state between protocols.
CSerialIF* PortOrNone(CSerialIF* port)
{
    static NoPort none;
    return port ? port : &none;
}

} // namespace

// From here on _port is never null, so no method checks it.
CCommProtocol::CCommProtocol(CSerialIF* port, CProgressIF* progress, QObject* parent)
    : QObject(parent), _port(PortOrNone(port)), _progress(progress)
{
}

// Saves the current busy bound and raises it; the destructor puts the saved value back, so nested
// scopes restore in reverse order.
CCommProtocol::LongOperation::LongOperation(CCommProtocol& protocol)
    : _protocol(protocol), _before(protocol._busyBoundMs)
{
    _protocol._busyBoundMs = kLongBusyBoundMs;
}

CCommProtocol::LongOperation::~LongOperation()
{
    _protocol._busyBoundMs = _before;
}

CCommProtocol::~CCommProtocol() = default;

// The order of checks matters: 0xFF is named first, then command codes, then response codes. For
// example, 0x81 gives "kReadModuleInfoCmd", and 0x81 + kResponseCodeOffset gives
// "kReadModuleInfoResponse" once "Cmd" is cut off.
QString CCommProtocol::CommandName(int code)
{
    if (code == kUnknownCommandResponse)
        return QStringLiteral("kUnknownCommandResponse");
    if (code >= 0x80 && code < 0x80 + kNamedCommands)
        return QString::fromLatin1(kCommandNames[code - 0x80]);
    const int command = code - kResponseCodeOffset;
    if (command >= 0x80 && command < 0x80 + kNamedCommands) {
        QString name = QString::fromLatin1(kCommandNames[command - 0x80]);
        name.chop(3); // "Cmd"
        return name + QStringLiteral("Response");
    }
    return QStringLiteral("Unknown Command");
}

// Statuses are zero or negative: 0 gives "kOK" and -4 gives "kTimedOut"; positive values and
// values of -24 or below give "Unknown Status".
QString CCommProtocol::StatusName(int status)
{
    if (status <= 0 && status > -kNamedStatuses)
        return QString::fromLatin1(kStatusNames[-status]);
    return QStringLiteral("Unknown Status");
}

// Wall-clock time is used only for trace timestamps; deadlines and busy runs use _clock instead.
qint64 CCommProtocol::Now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The 16-bit answer length sits in header bytes 1 and 2 and is read with the same wire::GetWord
// used for count fields.
UWord CCommProtocol::ResponseLength(const UByte* header)
{
    return wire::GetWord(header + 1);
}

// The timestamp is passed in from SendPacket, which takes it before the write. Negative field
// widths below left-align the tab-separated text columns.
void CCommProtocol::TraceCommand(UByte code, qint64 time)
{
    if (!_traced)
        return;
    const QString ts = QStringLiteral("%1ms").arg(time - _traceStart);
    const QString hex = QStringLiteral("0x%1").arg(uint(code), 0, 16);
    const QString name = CommandName(code);
    const QString html = QStringLiteral("<span class=\"cmd\"><span class=\"ts\">%1</span>"
                                        "<span class=\"cmdCode\">%2</span>"
                                        "<span class=\"cmdStr\">%3</span></span><br/>")
                             .arg(ts, hex, name);
    const QString text = QStringLiteral("%1\t%2\t%3\n")
                             .arg(ts, -10)
                             .arg(hex, -10)
                             .arg(name, -40);
    emit CommandProtocol(html, text);
}

// Builds the line even when tracing is off if textOut is given, because ReceiveResponse logs that
// text when a header comes short.
void CCommProtocol::TraceResponse(const UByte* header, int result, QString* textOut)
{
    if (!_traced && !textOut)
        return;
    const QString ts = QStringLiteral("%1ms").arg(Now() - _traceStart);
    const QString hex = QStringLiteral("0x%1").arg(uint(header[0]), 0, 16);
    const QString name = CommandName(header[0]);
    const QString resCode = QString::number(result);
    const QString resName = StatusName(result);
    const QString html = QStringLiteral("<span class=\"response\"><span class=\"ts\">%1</span>"
                                        "<span class=\"cmdCode\">%2</span>"
                                        "<span class=\"cmdStr\">%3</span>"
                                        "<span class=\"resCode\">%4</span>"
                                        "<span class=\"resStr\">%5</span></span><br/>")
                             .arg(ts, hex, name, resCode, resName);
    const QString text = QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                             .arg(ts, -10)
                             .arg(hex, -10)
                             .arg(name, -40)
                             .arg(resCode, -10)
                             .arg(resName);
    if (textOut)
        *textOut = text;
    if (_traced)
        emit CommandProtocol(html, text);
}

// Loops only on a busy answer or on the late answer of an earlier busy command. Every other case
// returns, and every error return other than kTimedOut first flushes the input.
eCommStatus CCommProtocol::ReceiveResponse(UByte* header, UByte expectedCode)
{
    for (;;) {
        // A short read must not show stale or uninitialised bytes in the trace.
        std::memset(header, 0, kResponseHeaderSize);
        // Reads one header, ending at _answerBy. The last argument bounds the wait for the first
        // byte to kAnswerStartMs + kAnswerSlackMs = 1100 ms.
        const int got = _port->ReadBy(header, kResponseHeaderSize, _answerBy, kAnswerStartMs + kAnswerSlackMs);
        // Keeps the header even after a short read, so ReadField can name the command when a later
        // field read fails.
        std::memcpy(_lastAnswer, header, sizeof _lastAnswer);
        // A busy answer to another command comes from a converter still
        // busy with an earlier one: a sign of life as a busy answer of its
        // own is.
        const bool busy = got == kResponseHeaderSize && header[3] == kBusyStatus && IsResponseCode(header[0]);
        // Any answer but a busy one ends a run of busy answers.
        if (!busy) {
            // A non-busy answer ends the run, so the next busy answer starts the busy clock again.
            _busySince = -1;
        }
        // A short or empty header always ends as kTimedOut. How it is logged and whether a late
        // answer is waited for depend on what ShortAnswer found.
        if (got != kResponseHeaderSize) {
            // Nothing came from a converter known to answer late: the
            // answer is most likely late again.
            const bool lateAgain = got == 0 && Said(Unanswered::Late);
            const Unanswered ended = ShortAnswer(expectedCode);
            // Nothing came yet: what may still come is read whole below.
            const bool mayComeLate = got == 0 && ended == Unanswered::Silent;
            // Flushing here would discard a late answer that is still coming in. In that case
            // AwaitLateAnswer reads it first, and the flush comes after.
            if (!mayComeLate)
                _port->Flush();
            QString text;
            TraceResponse(header, kTimedOut, &text);
            // The line drops to debug level when this fault was already reported for the
            // converter, or when the converter is known to answer late and may be late again.
            if (_repeats || (lateAgain && mayComeLate)) {
                DebugQuoted(text);
                journal::Printf(stderr, journal::kDebug, "Wanted %d bytes, got %d.\n", kResponseHeaderSize, got);
            } else {
                WarnQuoted(text);
                journal::Printf(stderr, journal::kWarning, "Wanted %d bytes, got %d.\n", kResponseHeaderSize, got);
            }
            // Even when the late answer arrives and is dropped, this command still returns
            // kTimedOut.
            if (mayComeLate) {
                AwaitLateAnswer(expectedCode);
                _port->Flush();
            }
            return kTimedOut;
        }
        // The whole answer of the header's length is due with it.
        const UWord length = ResponseLength(header);
        // The deadline grows by the wire allowance for the announced length, so a long answer is
        // not cut off by the plain bound.
        _answerBy += AllowanceMs(length);
        // The converter did not know the command. Its answer is flushed rather than read, and the
        // result is kUnknownCommand.
        if (header[0] == kUnknownCommandResponse) {
            _port->Flush();
            TraceResponse(header, kUnknownCommand);
            return kUnknownCommand;
        }
        if (header[0] != expectedCode && !busy) {
            // The answer of the earlier command the converter was busy
            // with: ours comes after it.
            if (_busyCode != 0 && header[3] == 0 && header[0] == _busyCode) {
                // The earlier command's payload is read and dropped, and the loop reads again for
                // this command's own answer. _answerBy has already been extended for it.
                TraceResponse(header, kNotDoneYet);
                DropPayload(length);
                _busyCode = 0;
                continue;
            }
            _port->Flush();
            TraceResponse(header, kWrongResponse);
            return kWrongResponse;
        }
        // Success clears the busy code and the unanswered state but not _said, so lines already
        // said stay quiet for this converter.
        if (header[3] == 0) {
            _busyCode = 0;
            _unanswered = Unanswered::None;
            TraceResponse(header, kOK);
            return kOK;
        }
        // A nonzero status byte that is not busy maps to kUnknownError; the byte's own value is
        // not returned.
        if (!busy) {
            _port->Flush();
            TraceResponse(header, kUnknownError);
            return kUnknownError;
        }
        // Each busy answer restarts the deadline from now, since the real answer is due only after
        // it.
        TraceResponse(header, kNotDoneYet);
        DropPayload(length);
        _busyCode = header[0];
        _dueAt = _clock.NowMs();
        _answerBy = _dueAt + kAnswerBoundMs;
        // A busy answer adds 2 to both done and whole in ReportProgress. For example, with 5 of 10
        // chunks sent, one busy answer shows 7/12.
        _busyUnits += 2;
        ReportProgress();
        const qint64 now = _clock.NowMs();
        if (_busySince < 0)
            _busySince = now;
        // Ends a busy run that has lasted past _busyBoundMs, or that the end of reads has stopped;
        // the result is reported as kTimedOut.
        if (BusyTooLong(expectedCode, now - _busySince)) {
            Unanswer(serial::ReadsEnded() ? Unanswered::Cut : Unanswered::Busy);
            _port->Flush();
            return kTimedOut;
        }
    }
}

// Any code from 0x80 + kResponseCodeOffset upward counts as a response code, except 0xFF.
bool CCommProtocol::IsResponseCode(UByte code)
{
    // Commands are 0x80 to 0xBE; 0xFF answers a command the converter does
    // not know.
    return code >= 0x80 + kResponseCodeOffset && code != kUnknownCommandResponse;
}

// This rounds up. For example, 100 bytes take (100·22000 + 38399) / 38400 = 58 ms.
qint64 CCommProtocol::AllowanceMs(UWord length)
{
    // Twice the wire time at 38400 baud, 11 bits a byte.
    return (qint64(length) * 2 * 11 * 1000 + 38399) / 38400;
}

// The length counts the header bytes, so only the rest is read.
void CCommProtocol::DropPayload(UWord length)
{
    // A length below the header size carries none.
    if (length > kResponseHeaderSize) {
        std::vector<UByte> drop(length - kResponseHeaderSize);
        // The number of bytes read is not checked. A short payload ends at the deadline, and the
        // bytes that did come are dropped.
        ReadAnswer(drop.data(), ULWord(drop.size()));
    }
}

// A single read bounded only by _answerBy, with no separate bound on the first byte.
int CCommProtocol::ReadAnswer(UByte* buffer, ULWord count)
{
    return _port->ReadBy(buffer, count, _answerBy);
}

// Checks in order: end of reads gives Cut; a deadline not yet passed (or not set, before any
// command) gives Silent; a passed deadline gives Trickle, which is said once per fault.
CCommProtocol::Unanswered CCommProtocol::ShortAnswer(UByte code)
{
    if (serial::ReadsEnded()) {
        Unanswer(Unanswered::Cut);
        return Unanswered::Cut;
    }
    if (_answerBy < 0 || _clock.NowMs() < _answerBy) {
        Unanswer(Unanswered::Silent);
        return Unanswered::Silent;
    }
    Unanswer(Unanswered::Trickle);
    if (FirstSaying(Unanswered::Trickle))
        SayUnusable(protocolline::kTrickles, code, kAnswerBoundMs);
    return Unanswered::Trickle;
}

// Reads headers until a non-busy answer arrives. It gives up without marking Late if nothing
// arrives or a header is not a response. The lateness is measured from _dueAt to the first header
// that arrives.
void CCommProtocol::AwaitLateAnswer(UByte code)
{
    UByte header[kResponseHeaderSize];
    qint64 lateMs = -1;
    for (;;) {
        const int got = _port->ReadBy(header, kResponseHeaderSize, _answerBy, kAnswerBoundMs);
        if (got == 0)
            return;
        if (got != kResponseHeaderSize || (header[0] != kUnknownCommandResponse && !IsResponseCode(header[0]))) {
            _port->Flush();
            return;
        }
        if (lateMs < 0)
            lateMs = _clock.NowMs() - _dueAt;
        const UWord length = ResponseLength(header);
        _answerBy += AllowanceMs(length);
        // The payload is dropped so that the next command does not read it as its own answer.
        DropPayload(length);
        // Still busy with the command: its answer follows.
        if (header[3] != kBusyStatus || !IsResponseCode(header[0]))
            break;
    }
    // Late overrides the Silent that ShortAnswer set for this command.
    Unanswer(Unanswered::Late);
    _lateMs = lateMs;
    if (FirstSaying(Unanswered::Late))
        SayUnusable(protocolline::kLate, code, kAnswerStartMs, lateMs);
}

// The form is filled with %1 as the port, %2 as the command name (the response code minus the
// offset), %3 as the bound, and %4 as the lateness when the form has it.
void CCommProtocol::SayUnusable(const char* form, UByte code, int boundMs, qint64 lateMs) const
{
    const QString port = _port->OpenPortName();
    QString line = QString(form)
                       .arg(port.isEmpty() ? QStringLiteral("an unnamed port") : port,
                            CommandName(code - kResponseCodeOffset))
                       .arg(boundMs);
    // After the first two arg() calls have filled %1 to %3, a remaining %4 shows that the form
    // reports lateness.
    if (line.contains(QLatin1String("%4")))
        line = line.arg(lateMs);
    qWarning("%s", qUtf8Printable(line));
}

// Busy, Trickle and Late always replace the state, while Silent and Cut only replace None. So
// Silent followed by Late gives Late, and Late followed by Silent or Cut stays Late.
void CCommProtocol::Unanswer(Unanswered how)
{
    // What the converter gave shows through what follows from it.
    if (_unanswered == Unanswered::None || how == Unanswered::Busy || how == Unanswered::Trickle ||
        how == Unanswered::Late)
        _unanswered = how;
}

// One bit per kind in _said; for example, Busy (2) uses bit 4. A kind already said marks the
// command as a repeat.
bool CCommProtocol::FirstSaying(Unanswered kind)
{
    const unsigned bit = 1u << unsigned(kind);
    if (_said & bit) {
        _repeats = true;
        return false;
    }
    _said |= bit;
    return true;
}

// None clears every bit; any other kind sets its bit, so this protocol never says that line
// itself.
void CCommProtocol::AlreadySaid(Unanswered kind)
{
    if (kind == Unanswered::None)
        _said = 0;
    else
        _said |= 1u << unsigned(kind);
}

// When reads have ended it returns true without a line. A run of exactly _busyBoundMs is still
// waited out, since only a longer run counts.
bool CCommProtocol::BusyTooLong(UByte expectedCode, qint64 busyMs)
{
    // A stopping process waits for no converter: the stop accounts for it.
    if (serial::ReadsEnded())
        return true;
    if (busyMs <= _busyBoundMs)
        return false;
    if (!FirstSaying(Unanswered::Busy))
        return true;
    SayUnusable(protocolline::kBusyTooLong, expectedCode, _busyBoundMs);
    return true;
}

// Busy units count in both done and whole, so the bar keeps moving while the total grows.
void CCommProtocol::ReportProgress()
{
    const ULWord done = _busyUnits + _chunksSent;
    const ULWord whole = _busyUnits + _expectedUnits;
    // Nothing to report while no amount of work is known.
    if (whole == 0 || !_progress)
        return;
    _progress->SetProgress(float(done) / float(whole));
}

// The progress is reset to 0 while _expectedUnits is still 0, and only then takes the new expected
// amount.
void CCommProtocol::PrepareProgress(ULWord expected)
{
    _busyUnits = 0;
    _chunksSent = 0;
    _expectedUnits = 0;
    if (_progress)
        _progress->SetProgress(0.0f);
    _expectedUnits = expected;
}

// For example, 20 busy units out of 100 expected become 2 out of 10, so 20/120 and 2/12 show the
// same fraction. The division truncates.
void CCommProtocol::RescaleProgress(ULWord expected)
{
    // Keeps the fraction already shown while the unit changes to chunks.
    if (_expectedUnits != 0)
        _busyUnits = ULWord(float(expected) * float(_busyUnits) / float(_expectedUnits));
    else
        _busyUnits = 0;
    _expectedUnits = expected;
}

// Clears the repeat flag for each command. The answer deadline starts only after the write
// succeeds, and a failed write leaves _dueAt and _answerBy untouched.
int CCommProtocol::SendPacket(const UByte* packet, int length)
{
    const qint64 time = Now();
    _repeats = false;
    if (!_port->Write(packet, length))
        return kCommWriteFailed;
    _dueAt = _clock.NowMs();
    _answerBy = _dueAt + kAnswerBoundMs;
    TraceCommand(packet[0], time);
    return kOK;
}

int CCommProtocol::Transact(const UByte* packet, int length, bool flushFirst, UByte* header)
{
    if (flushFirst)
        _port->Flush();
    const int sent = SendPacket(packet, length);
    if (sent != kOK)
        return sent;
    // The expected response code is the command code plus kResponseCodeOffset, truncated to a
    // byte.
    const int status = ReceiveResponse(header, UByte(packet[0] + kResponseCodeOffset));
    if (status != kOK) {
        _port->Flush();
        return status;
    }
    return kOK;
}

// Any other length flushes the rest of the answer before kBadCmdByteCount is returned.
int CCommProtocol::ExpectLength(const UByte* header, UWord length)
{
    if (ResponseLength(header) != length) {
        _port->Flush();
        return kBadCmdByteCount;
    }
    return kOK;
}

// A count of 0 reads nothing. A short read records how the answer ended, using the code of the
// last header read, and then flushes the input.
int CCommProtocol::ReadField(UByte* buffer, ULWord count)
{
    if (count == 0)
        return kOK;
    const int got = ReadAnswer(buffer, count);
    if (got < 0 || ULWord(got) != count) {
        ShortAnswer(_lastAnswer[0]);
        _port->Flush();
        return kTimedOut;
    }
    return kOK;
}

// A 2-byte field is read most significant byte first, so {0x01, 0x00} gives 256. A value outside
// least..most flushes the input and returns refusal, leaving count unchanged.
int CCommProtocol::ReadCount(int width, ULWord least, ULWord most, int refusal, ULWord& count)
{
    UByte field[2] = {0, 0};
    const int status = ReadField(field, ULWord(width));
    if (status != kOK)
        return status;
    const ULWord value = width == 2 ? wire::GetWord(field) : field[0];
    if (value < least || value > most) {
        _port->Flush();
        return refusal;
    }
    count = value;
    return kOK;
}
