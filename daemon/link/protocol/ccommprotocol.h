// The request/response protocol spoken with one converter over its serial
// port: framing, response reader, command trace and one operation per
// converter command.
#ifndef PORTVANE_CCOMMPROTOCOL_H
#define PORTVANE_CCOMMPROTOCOL_H

#include <cstdint>
#include <istream>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "protocol/commcodes.h"
#include "base/bytetypes.h"
#include "base/daemonclock.h"

class CSerialIF;
class CProgressIF;

class CCommProtocol : public QObject {
    Q_OBJECT
public:
    // Widths of the converter's fixed text fields.
    static const int kModuleNameWidth = 8;
    static const int kLongModuleNameWidth = 16;
    static const int kBoardAssemblyIDWidth = 9;
    static const int kSerialIDWidth = 8;
    // Largest chunk whose length still fits the 16-bit length field of an
    // upload packet (5 header bytes).
    static const ULWord kMaxUploadChunk = 65530;
    // Largest chunk a download request can ask for.
    static const ULWord kMaxDownloadChunk = 65535;
    // Consecutive zero-byte download answers tolerated before giving up.
    static const int kMaxEmptyDownloadAnswers = 3;
    // How long busy answers are waited out, from the first of a run that no
    // other answer ended (the busy answers a converter goes on sending
    // after a command that ended so meet the next one, and a busy answer to
    // an earlier command is one of them): the wait costs the other
    // converters nothing (their work goes on beside it), so this decides
    // only whether the converter is served or let go; a converter that
    // takes a write after 2 s of busy answers is served. Past it each
    // command that meets them ends as unanswered (kTimedOut).
    static const int kBusyBoundMs = 5000;
    // A converter starts its answer (the first byte of its header) within
    // this long of the command or of its last busy answer; once it
    // answers, its bytes come less than the port's idle read
    // (LinSerialIF::kReadIdleMs) apart. The wait costs the others nothing:
    // a converter slow to begin is served, one silent this long is not.
    static const int kAnswerStartMs = 1000;
    // What the wait for the first byte allows on top: the line's time for
    // the command and for an answer of a usual size (a converter, or a USB
    // adapter, may pass the answer on whole), and the host's, so that a
    // converter answering within kAnswerStartMs is served.
    static const int kAnswerSlackMs = 100;
    // An answer is whole within this long after it was due (the command
    // written, or the last busy answer), its wire time twice over aside;
    // one whose bytes trickle in slower ends there, as unanswered
    // (kTimedOut): its converter cannot be served usefully.
    static const int kAnswerBoundMs = 3000;
    // The same for the firmware updates and the stream upload of device
    // data, whose converter may erase and write its flash meanwhile.
    static const int kLongBusyBoundMs = 60000;

    CCommProtocol(CSerialIF* port, CProgressIF* progress, QObject* parent = nullptr);
    ~CCommProtocol() override;

    // Reads and judges the response header of the command just sent.
    eCommStatus ReceiveResponse(UByte* header, UByte expectedCode);

    // The clock that bounds the answers and the busy waits, and that the
    // port's reads end by (CSerialIF::ReadBy); the monotonic clock unless
    // one is given (tests, with a port on the same clock).
    void SetClock(const DaemonClock& clock) { _clock = clock; }

    // Configuration writes (WriteConfigData) the converter took whole so
    // far: the opening command, every chunk and the closing command
    // answered without error. A write it refused, cut short or left
    // unanswered does not count.
    quint64 ConfigWritesTaken() const { return _configWritesTaken; }
    // How the last configuration write the converter did not take ended:
    // its status and the answer's header as read (zeros where none came),
    // and how late its answer began when it came past its bound (0: not).
    struct WriteRefusal {
        int status = kOK;
        UByte answer[4] = {0, 0, 0, 0};
        qint64 lateMs = 0;
    };
    const WriteRefusal& LastWriteRefusal() const { return _lastWriteRefusal; }

    // How the converter failed to answer since it last answered a command:
    // nothing came (Silent), busy answers past the bound (Busy), an answer
    // not whole within its bound (Trickle), an answer that did not begin
    // within kAnswerStartMs but came by the answer's bound (Late: read and
    // dropped, so that the next command does not take it for its own),
    // which a later silence does not hide; or the process's end of reads
    // cut the wait (Cut). None once an answer comes.
    enum class Unanswered { None, Silent, Busy, Trickle, Late, Cut };
    Unanswered LastUnanswered() const { return _unanswered; }
    // How long after it was due the last late answer began, in ms.
    qint64 LastLateMs() const { return _lateMs; }
    // The last command failed as this converter's commands failed before
    // (busy, trickling or late answers), and its line was said already: its
    // lines repeat what is known, at debug level.
    bool RepeatsSaidFault() const { return _repeats; }
    // The line of a kind was said already for this converter's fault (by
    // an earlier probe of its port): not again by this protocol. None:
    // every line may be said.
    void AlreadySaid(Unanswered kind);

    static QString CommandName(int code);
    static QString StatusName(int status);

    // Module identification. The module information reply goes to the
    // caller as raw payload bytes, for the module record to parse; the
    // module description sent is the bytes the module record wrote.
    static const int kModuleInfoSize = 5;
    int ReadProtocolVersion(UByte& version);
    int ReadModuleInfo(UByte (&payload)[kModuleInfoSize]);
    int WriteModuleInfo(const QByteArray& description);

    // Single-shot commands.
    int ReadModuleTypeID(ULWord& typeId);
    int WriteModuleTypeID(UByte typeId);
    int ReadFPGAFirmwareVersion(UByte interfaceId, UByte deviceId, UWord address,
                                UByte& major, UByte& minor);
    int ReadLUTFirmwareVersion(UByte interfaceId, UByte deviceId, UByte lutId, ULWord address,
                               UByte& major, UByte& minor);
    int WriteConfigParameter(UByte fpgaId, UByte blockId, UWord start, const UByte* data,
                             UWord length);
    int ReadConfigParameter(UByte fpgaId, UByte blockId, UWord start, UByte* buffer,
                            UWord length);
    int WriteReleaseVersion(UByte major, UByte minor);
    int ReadReleaseVersion(UByte& major, UByte& minor);
    int WriteModuleName(const QString& name);
    int WriteLongModuleName(const QString& name);
    int ReadModuleName(QString& name);
    int ReadLongModuleName(QString& name);
    int WriteBoardAssemblyID(const QString& id);
    int ReadBoardAssemblyID(QString& id);
    int WriteSerialID(const QString& serial);
    int ReadSerialID(QString& serial);
    int WriteDeviceDataImmediate(UByte interfaceId, UByte deviceId, ULWord address,
                                 const UByte* data, UByte count);
    int ReadDeviceDataImmediate(UByte interfaceId, UByte deviceId, ULWord address,
                                UByte* buffer, UByte count);
    int RefreshConfig(UByte fpgaId, UByte blockId);
    int Reset();

    // Chunked transfers.
    int SendData(std::istream& source, ULWord total, ULWord chunk);
    int SendData(const UByte* data, ULWord total, ULWord chunk);
    int RequestData(UByte* buffer, ULWord total, ULWord chunk);
    int TransferComplete();
    int Abort();

    // Transfer-opening commands.
    int ReadConfigData(UByte fpgaId, UByte blockId, UByte* buffer, UWord length);
    int WriteConfigData(UByte fpgaId, UByte blockId, const UByte* data, UWord length);
    int ReadDeviceData(UByte interfaceId, UByte deviceId, ULWord address, UByte* buffer,
                       ULWord count);
    int WriteDeviceData(UByte interfaceId, UByte deviceId, ULWord address, const UByte* data,
                        ULWord count);
    int WriteDeviceData(UByte interfaceId, UByte deviceId, ULWord address, std::istream& source,
                        ULWord count);
    int SafeBootFirmwareUpdate(std::istream& source, UWord size);
    int CNCAppFirmwareUpdate(std::istream& source, UWord size);
    int FPGAFirmwareUpdate(UByte interfaceId, UByte deviceId, ULWord start, std::istream& source,
                           ULWord size, UWord chunkOverride);
    int LUTFirmwareUpdate(UByte interfaceId, UByte deviceId, UByte lutDeviceId,
                          ULWord lutRegisterStart, ULWord lutStart, std::istream& source,
                          ULWord size);

    // A user's cancel request: the running (or next) upload sends Abort
    // before its next chunk.
    void SetAbortFlag(bool abort) { _abort = abort; }
    bool GetAbortFlag() const { return _abort; }

    ULWord GetBusyUnits() const { return _busyUnits; }
    ULWord GetChunksSent() const { return _chunksSent; }
    ULWord GetExpectedUnits() const { return _expectedUnits; }

    // Whether each command and response is traced (CommandProtocol); on
    // until told otherwise. Off, no line is made.
    void SetTraced(bool on) { _traced = on; }

signals:
    void CommandProtocol(const QString& html, const QString& text);

private:
    class Source;
    class BufferSource;
    class StreamSource;

    // Flushes when asked, writes the packet, traces it and reads the
    // response header; any failure after the write leaves the input flushed.
    int Transact(const UByte* packet, int length, bool flushFirst, UByte* header);
    // Writes one packet and emits its trace line; -24 when the write fails.
    int SendPacket(const UByte* packet, int length);
    // A fixed response length; otherwise flush and kBadCmdByteCount.
    int ExpectLength(const UByte* header, UWord length);
    // One read of exactly count bytes; otherwise flush and kTimedOut.
    int ReadField(UByte* buffer, ULWord count);
    // Reads a count field of width 1 or 2 bytes (most significant first)
    // into count; a count outside least..most is flushed and answered with
    // refusal.
    int ReadCount(int width, ULWord least, ULWord most, int refusal, ULWord& count);
    int SimpleCommand(const UByte* packet, int length, bool flushFirst);
    // Transact, then a response of exactly fieldLength payload bytes read
    // into field (none for a plain acknowledgement).
    int FixedReply(const UByte* packet, int length, bool flushFirst, UByte* field,
                   ULWord fieldLength);
    // Flushes, then checks the interface and that data is there for count.
    int CheckDeviceAccess(UByte interfaceId, const UByte* data, ULWord count);
    int WriteTextField(UByte code, const QString& text, int width);
    int ReadTextField(UByte code, QString& text, int width);
    int ReadVersionReply(const UByte* packet, int length, UByte& major, UByte& minor);

    // Opening command: sends, checks the response length and reads the
    // converter's chunk size (replaced by chunkOverride when not 0); a chunk
    // size of 0 is refused.
    enum LengthRule { kLengthAboveFive, kLengthSix };
    int OpenTransfer(const UByte* packet, int length, bool flushFirst, LengthRule rule,
                     bool flushOnBadLength, UWord& chunk, UWord chunkOverride = 0);
    int Upload(Source& source, ULWord total, ULWord chunk);
    // Prepares progress and opens a firmware update that names only its size.
    int OpenFirmwareUpdate(UByte code, UWord size, UWord& chunk);

    // Raises the busy bound to kLongBusyBoundMs while it lives.
    class LongOperation {
    public:
        explicit LongOperation(CCommProtocol& protocol);
        ~LongOperation();
        LongOperation(const LongOperation&) = delete;
        LongOperation& operator=(const LongOperation&) = delete;

    private:
        CCommProtocol& _protocol;
        int _before;
    };
    // True once the run of busy answers has lasted past the bound (said in
    // one warning line a fault) or the reads' stop deadline has come.
    bool BusyTooLong(UByte expectedCode, qint64 busyMs);
    // One read of the answer, ending by its bound.
    int ReadAnswer(UByte* buffer, ULWord count);
    // Reads and drops the rest of an answer of the length.
    void DropPayload(UWord length);
    static bool IsResponseCode(UByte code);
    // What an answer of the length may take on the wire beyond the bound.
    static qint64 AllowanceMs(UWord length);
    // A read of the answer came short: silent, or its bound ended it (said
    // in one warning line a fault). How this command ended.
    Unanswered ShortAnswer(UByte code);
    // The answer of the command that did not begin in time may still come:
    // it is read and dropped by the answer's bound (Late, said in one
    // warning line a fault); nothing by then leaves the command silent.
    void AwaitLateAnswer(UByte code);
    // The converter failed to answer so (above).
    void Unanswer(Unanswered how);
    // One of the lines of an answer that could not be used (protocollines.h),
    // with how late it came where the form has it.
    void SayUnusable(const char* form, UByte code, int boundMs, qint64 lateMs = 0) const;
    // Whether the line of a kind is to be said now (once a fault); when
    // not, the command repeats a fault said (RepeatsSaidFault).
    bool FirstSaying(Unanswered kind);
    bool Said(Unanswered kind) const { return (_said & (1u << unsigned(kind))) != 0; }

    void PrepareProgress(ULWord expected);
    void RescaleProgress(ULWord expected);
    void ReportProgress();

    static UWord ResponseLength(const UByte* header);
    void TraceCommand(UByte code, qint64 time);
    // Emits the response line; hands the text line back when asked.
    void TraceResponse(const UByte* header, int result, QString* textOut = nullptr);
    qint64 Now() const;

    CSerialIF* _port;
    CProgressIF* _progress;
    bool _abort = false;
    ULWord _busyUnits = 0;
    ULWord _chunksSent = 0;
    ULWord _expectedUnits = 0;
    qint64 _traceStart = 0;
    bool _traced = true;
    quint64 _configWritesTaken = 0;
    DaemonClock _clock;
    int _busyBoundMs = kBusyBoundMs;
    // When the run of busy answers began (-1: none runs), and whether its
    // line was said; like every member, touched only by the thread that
    // sends the commands.
    qint64 _busySince = -1;
    // The code of the busy answers of the run: an earlier command's, whose
    // own answer then ends the run.
    UByte _busyCode = 0;
    // When the answer is whole at the latest and when it was due (the
    // command written, or the last busy answer; monotonic ms), how the last
    // unanswered command ended, how late a late answer began, the kinds
    // said in this fault and whether the last command repeated one.
    qint64 _answerBy = -1;
    qint64 _dueAt = -1;
    Unanswered _unanswered = Unanswered::None;
    qint64 _lateMs = 0;
    unsigned _said = 0;
    bool _repeats = false;
    // The header the last response read brought, and the last refusal.
    UByte _lastAnswer[4] = {0, 0, 0, 0};
    WriteRefusal _lastWriteRefusal;
};

#endif
