// Chunked transfers and the commands that open them: configuration data,
// device data and firmware updates.
#include "protocol/ccommprotocol.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "protocol/wirebytes.h"
#include "serial/cserialif.h"

using wire::PutHeader;
using wire::PutLong;
using wire::PutWord;

namespace {

// Units of a firmware update before the converter has named its chunk size.
const ULWord kFirmwarePrepUnits = 200;
// Bytes in front of each upload chunk's payload: the command code, then a 16-bit length of the
// whole packet, then a 16-bit payload length, as Upload fills them.
const int kChunkHeaderSize = 5;

// Rounds up: total 10 with chunk 4 gives 2 + 1 = 3 chunks, and total 0 gives 0. chunk is a
// divisor, so it must not be 0.
ULWord ChunkCount(ULWord total, ULWord chunk)
{
    return total / chunk + (total % chunk != 0 ? 1 : 0);
}

// Seven bytes: the 3-byte header from PutHeader, the FPGA and block ids, then the 16-bit data
// length. Reads and writes differ only in the code.
void BuildConfigDataPacket(UByte* packet, UByte code, UByte fpgaId, UByte blockId, UWord length)
{
    PutHeader(packet, code, 7);
    packet[3] = fpgaId;
    packet[4] = blockId;
    PutWord(packet + 5, length);
}

} // namespace

// Where the bytes of an upload come from.
class CCommProtocol::Source {
public:
    virtual ~Source() {}
    // Fills out with the n bytes that follow offset; a status.
    virtual int Fill(UByte* out, ULWord n, ULWord offset) = 0;
};

// Serves an upload from memory. Each Fill copies from its own offset, and the buffer must hold
// every byte the upload asks for.
class CCommProtocol::BufferSource : public CCommProtocol::Source {
public:
    explicit BufferSource(const UByte* data) : _data(data) {}
    int Fill(UByte* out, ULWord n, ULWord offset) override
    {
        std::memcpy(out, _data + offset, n);
        return kOK;
    }

private:
    const UByte* _data;
};

// Serves an upload from a stream, reading on from where the stream stands. The offset is ignored,
// so chunks must be asked for in order, as Upload does.
class CCommProtocol::StreamSource : public CCommProtocol::Source {
public:
    explicit StreamSource(std::istream& stream) : _stream(stream) {}
    int Fill(UByte* out, ULWord n, ULWord) override
    {
        _stream.read(reinterpret_cast<char*>(out), std::streamsize(n));
        // Either failure status ends the upload before the chunk is sent.
        if (_stream.bad() || _stream.fail())
            return kCannotReadFromStream;
        if (_stream.gcount() != std::streamsize(n))
            return kBadByteCountFromStream;
        return kOK;
    }

private:
    std::istream& _stream;
};

int CCommProtocol::SendData(std::istream& source, ULWord total, ULWord chunk)
{
    StreamSource from(source);
    return Upload(from, total, chunk);
}

int CCommProtocol::SendData(const UByte* data, ULWord total, ULWord chunk)
{
    // A null buffer passes only when there is nothing to send.
    if (total > 0 && !data)
        return kIllegalArgument;
    BufferSource from(data);
    return Upload(from, total, chunk);
}

int CCommProtocol::Upload(Source& source, ULWord total, ULWord chunk)
{
    // Pending input is flushed before the arguments are checked, so a refused call still drops
    // unread bytes.
    _port->Flush();
    if (chunk == 0)
        return kPacketSizeOfZero;
    // The chunk's length field is 16 bits wide and counts the header too.
    if (chunk > kMaxUploadChunk)
        return kIllegalArgument;
    const ULWord chunks = ChunkCount(total, chunk);
    // Nothing to send: the transfer is closed at once with no data packet.
    if (chunks == 0)
        return TransferComplete();

    // One buffer is reused for every chunk. Only the two length fields and the payload change, and
    // a short last chunk uses just the front of it.
    std::vector<UByte> packet(chunk + kChunkHeaderSize);
    packet[0] = kSendDataCmd;
    ULWord remaining = total;
    // i counts chunks from 1, and _abort is read before each chunk is built. Example: total 10,
    // chunk 4 gives payloads of 4, 4 and 2 bytes from offsets 0, 4 and 8, with packet lengths 9, 9
    // and 7.
    for (ULWord i = 1; !_abort; ++i) {
        const ULWord n = std::min(remaining, chunk);
        PutWord(&packet[1], UWord(n + kChunkHeaderSize));
        PutWord(&packet[3], UWord(n));
        // total - remaining is the offset where this chunk starts in the data.
        const int filled = source.Fill(&packet[kChunkHeaderSize], n, total - remaining);
        if (filled != kOK)
            return filled;
        const int sent = SendPacket(packet.data(), int(n + kChunkHeaderSize));
        if (sent != kOK)
            return sent;
        UByte header[kResponseHeaderSize];
        // Each chunk must be answered before the next is sent. A bad answer flushes whatever else
        // came in.
        const int status = ReceiveResponse(header, kSendDataResponse);
        if (status != kOK) {
            _port->Flush();
            return status;
        }
        remaining -= n;
        // Counted and reported only after the converter has acknowledged the chunk.
        ++_chunksSent;
        ReportProgress();
        // After the last acknowledged chunk the transfer is closed, and the close's status is what
        // the call returns.
        if (i == chunks)
            return TransferComplete();
    }
    // Reached only when _abort stopped the loop. The converter is told to abort, but that
    // command's status is not returned. The flag is cleared so the next transfer does not stop at
    // once.
    Abort();
    _abort = false;
    return kOpAborted;
}

int CCommProtocol::RequestData(UByte* buffer, ULWord total, ULWord chunk)
{
    _port->Flush();
    if (chunk == 0)
        return kPacketSizeOfZero;
    // A download chunk has its own upper bound. The buffer may be null only for a download of 0
    // bytes.
    if (chunk > kMaxDownloadChunk || (total > 0 && !buffer))
        return kIllegalArgument;
    // Chunks land here first, growing as they come: a download that fails
    // leaves the caller's buffer as it was.
    std::vector<UByte> received;
    // The header and the 16-bit count wanted. The count is rewritten each round as the smaller of
    // what remains and the chunk size.
    UByte request[5];
    PutHeader(request, kRequestDataCmd, sizeof(request));
    ULWord remaining = total;
    ULWord position = 0;
    int emptyAnswers = 0;
    while (remaining > 0) {
        PutWord(request + 3, UWord(std::min(remaining, chunk)));
        const int sent = SendPacket(request, sizeof(request));
        if (sent != kOK)
            return sent;
        UByte header[kResponseHeaderSize];
        int status = ReceiveResponse(header, kRequestDataResponse);
        if (status != kOK) {
            _port->Flush();
            return status;
        }
        ULWord m = 0;
        // The answer's 2-byte count may run from 0 up to what remains; more gives
        // kByteCountMismatch, so position never passes total.
        status = ReadCount(2, 0, remaining, kByteCountMismatch, m);
        if (status != kOK)
            return status;
        // A converter that keeps sending nothing would hold the caller forever.
        if (m == 0) {
            // Only empty answers in a row are counted. Any answer with data resets the count.
            if (++emptyAnswers >= kMaxEmptyDownloadAnswers) {
                _port->Flush();
                return kPacketSizeOfZero;
            }
            continue;
        }
        emptyAnswers = 0;
        // received grows by exactly the announced bytes before they are read into it.
        received.resize(position + m);
        status = ReadField(received.data() + position, m);
        if (status != kOK)
            return status;
        position += m;
        remaining -= m;
    }
    // Closed once all bytes have come. With total 0 no request is sent, and this is the only
    // command.
    const int status = TransferComplete();
    // The caller's buffer is written only when the close succeeded.
    if (status == kOK && total > 0)
        std::memcpy(buffer, received.data(), total);
    return status;
}

int CCommProtocol::TransferComplete()
{
    // Three bytes: the code and a 16-bit length of 3, which is the whole packet.
    static const UByte packet[] = {kTransferCompleteCmd, 0x00, 0x03};
    return SimpleCommand(packet, sizeof(packet), false);
}

int CCommProtocol::Abort()
{
    // Built like TransferComplete's packet. The two calls differ in the code and in the last
    // argument to SimpleCommand.
    static const UByte packet[] = {kAbortCmd, 0x00, 0x03};
    return SimpleCommand(packet, sizeof(packet), true);
}

int CCommProtocol::OpenTransfer(const UByte* packet, int length, bool flushFirst,
                                LengthRule rule, bool flushOnBadLength, UWord& chunk,
                                UWord chunkOverride)
{
    UByte header[kResponseHeaderSize];
    // Transact sends the opening command and reads the answer's header into header.
    const int status = Transact(packet, length, flushFirst, header);
    if (status != kOK)
        return status;
    const UWord answered = ResponseLength(header);
    // kLengthSix wants exactly 6, the 4-byte header plus the 2-byte chunk size. kLengthAboveFive
    // takes any length of 6 or more.
    const bool fits = rule == kLengthSix ? answered == 6 : answered > 5;
    if (!fits) {
        if (flushOnBadLength)
            _port->Flush();
        return kBadCmdByteCount;
    }
    // The converter's chunk size is read even when the caller overrides it;
    // the size used may not be 0.
    ULWord size = 0;
    // The minimum is 0 with an override and 1 without. So a 0 from the converter fails with
    // kPacketSizeOfZero only when its size would be used.
    const int read = ReadCount(2, chunkOverride != 0 ? 0 : 1, 0xFFFF, kPacketSizeOfZero, size);
    if (read != kOK)
        return read;
    chunk = chunkOverride != 0 ? chunkOverride : UWord(size);
    return kOK;
}

int CCommProtocol::ReadConfigData(UByte fpgaId, UByte blockId, UByte* buffer, UWord length)
{
    // Refused before the converter opens a transfer nobody would finish.
    if (length > 0 && !buffer)
        return kIllegalArgument;
    UByte packet[7];
    BuildConfigDataPacket(packet, kReadConfigDataCmd, fpgaId, blockId, length);
    UWord chunk = 0;
    // A read opens without flushing first, and flushes if the answer's length is wrong.
    const int status = OpenTransfer(packet, sizeof(packet), false, kLengthAboveFive, true, chunk);
    if (status != kOK)
        return status;
    // The converter's chunk size bounds each download request.
    return RequestData(buffer, length, chunk);
}

int CCommProtocol::WriteConfigData(UByte fpgaId, UByte blockId, const UByte* data, UWord length)
{
    if (length > 0 && !data)
        return kIllegalArgument;
    UByte packet[7];
    BuildConfigDataPacket(packet, kWriteConfigDataCmd, fpgaId, blockId, length);
    UWord chunk = 0;
    // A write flushes before the command and wants an answer of exactly six bytes. A wrong length
    // is not flushed.
    int status = OpenTransfer(packet, sizeof(packet), true, kLengthSix, false, chunk);
    if (status == kOK)
        status = SendData(data, length, chunk);
    if (status == kOK) {
        // Counts only writes whose data the converter took in full.
        ++_configWritesTaken;
    } else {
        // Any failure, whether in opening or in the upload, is kept with a copy of the last
        // answer. lateMs is set only for a time-out whose answer came late, and is 0 otherwise.
        _lastWriteRefusal.status = status;
        std::memcpy(_lastWriteRefusal.answer, _lastAnswer, sizeof _lastAnswer);
        _lastWriteRefusal.lateMs = status == kTimedOut && _unanswered == Unanswered::Late ? _lateMs : 0;
    }
    return status;
}

namespace {

// Thirteen bytes: the header, the interface and device ids, the 32-bit address and the 32-bit byte
// count.
void BuildDeviceDataPacket(UByte* packet, UByte code, UByte interfaceId, UByte deviceId,
                           ULWord address, ULWord count)
{
    PutHeader(packet, code, 13);
    packet[3] = interfaceId;
    packet[4] = deviceId;
    PutLong(packet + 5, address);
    PutLong(packet + 9, count);
}

} // namespace

int CCommProtocol::ReadDeviceData(UByte interfaceId, UByte deviceId, ULWord address,
                                  UByte* buffer, ULWord count)
{
    // Checked before any byte goes to the converter. The write from a stream makes no such check.
    const int checked = CheckDeviceAccess(interfaceId, buffer, count);
    if (checked != kOK)
        return checked;
    UByte packet[13];
    BuildDeviceDataPacket(packet, kReadDeviceDataCmd, interfaceId, deviceId, address, count);
    UWord chunk = 0;
    // A device read flushes on a wrong answer length. The write from memory below does not.
    const int status = OpenTransfer(packet, sizeof(packet), false, kLengthSix, true, chunk);
    if (status != kOK)
        return status;
    return RequestData(buffer, count, chunk);
}

int CCommProtocol::WriteDeviceData(UByte interfaceId, UByte deviceId, ULWord address,
                                   const UByte* data, ULWord count)
{
    const int checked = CheckDeviceAccess(interfaceId, data, count);
    if (checked != kOK)
        return checked;
    UByte packet[13];
    BuildDeviceDataPacket(packet, kWriteDeviceDataCmd, interfaceId, deviceId, address, count);
    UWord chunk = 0;
    const int status = OpenTransfer(packet, sizeof(packet), false, kLengthSix, false, chunk);
    if (status != kOK)
        return status;
    return SendData(data, count, chunk);
}

int CCommProtocol::WriteDeviceData(UByte interfaceId, UByte deviceId, ULWord address,
                                   std::istream& source, ULWord count)
{
    // Held for the whole call. The tests show busy answers waited out for longer inside such a
    // call, with 30 s of them still answered.
    const LongOperation bound(*this);
    // Progress starts with no preparation units. Unlike the firmware updates, it is never rescaled
    // to the chunk count.
    PrepareProgress(0);
    UByte packet[13];
    BuildDeviceDataPacket(packet, kWriteDeviceDataCmd, interfaceId, deviceId, address, count);
    UWord chunk = 0;
    // Unlike the write from memory, this one flushes first and also flushes on a wrong answer
    // length.
    const int status = OpenTransfer(packet, sizeof(packet), true, kLengthSix, true, chunk);
    if (status != kOK)
        return status;
    return SendData(source, count, chunk);
}

int CCommProtocol::OpenFirmwareUpdate(UByte code, UWord size, UWord& chunk)
{
    // 200 units stand for the converter's preparation before the chunk size is known. In the
    // tests, busy answers advance progress against them, giving 2/202 after the first.
    PrepareProgress(kFirmwarePrepUnits);
    UByte packet[5];
    PutHeader(packet, code, sizeof(packet));
    // The size field is 16 bits, so these images hold at most 65535 bytes.
    PutWord(packet + 3, size);
    return OpenTransfer(packet, sizeof(packet), false, kLengthAboveFive, true, chunk);
}

int CCommProtocol::SafeBootFirmwareUpdate(std::istream& source, UWord size)
{
    const LongOperation bound(*this);
    UWord chunk = 0;
    const int status = OpenFirmwareUpdate(kSafeBootFirmwareUpdateCmd, size, chunk);
    if (status != kOK)
        return status;
    // Rescaled once the chunk size is known: one unit per chunk.
    RescaleProgress(ChunkCount(size, chunk));
    return SendData(source, size, chunk);
}

int CCommProtocol::CNCAppFirmwareUpdate(std::istream& source, UWord size)
{
    const LongOperation bound(*this);
    UWord chunk = 0;
    const int status = OpenFirmwareUpdate(kCNCAppFirmwareUpdateCmd, size, chunk);
    if (status != kOK)
        return status;
    // A 5 % reserve for the converter's work after the last chunk.
    const ULWord chunks = ChunkCount(size, chunk);
    // Example: 100 chunks give 105 units, leaving 5 for after the last chunk.
    RescaleProgress(chunks + chunks / 20);
    return SendData(source, size, chunk);
}

int CCommProtocol::FPGAFirmwareUpdate(UByte interfaceId, UByte deviceId, ULWord start,
                                      std::istream& source, ULWord size, UWord chunkOverride)
{
    const LongOperation bound(*this);
    PrepareProgress(kFirmwarePrepUnits);
    UByte packet[13];
    PutHeader(packet, kFPGAFirmwareUpdateCmd, sizeof(packet));
    packet[3] = interfaceId;
    packet[4] = deviceId;
    PutLong(packet + 5, start);
    PutLong(packet + 9, size);
    UWord chunk = 0;
    const int status =
        OpenTransfer(packet, sizeof(packet), true, kLengthAboveFive, true, chunk, chunkOverride);
    if (status != kOK)
        return status;
    if (chunk == 0) {
        _port->Flush();
        return kPacketSizeOfZero;
    }
    RescaleProgress(ChunkCount(size, chunk));
    return SendData(source, size, chunk);
}

int CCommProtocol::LUTFirmwareUpdate(UByte interfaceId, UByte deviceId, UByte lutDeviceId,
                                     ULWord lutRegisterStart, ULWord lutStart,
                                     std::istream& source, ULWord size)
{
    const LongOperation bound(*this);
    PrepareProgress(kFirmwarePrepUnits);
    // Eighteen bytes: the header, three ids, then three 32-bit fields.
    UByte packet[18];
    PutHeader(packet, kLUTFirmwareUpdateCmd, sizeof(packet));
    packet[3] = interfaceId;
    packet[4] = deviceId;
    packet[5] = lutDeviceId;
    // On the wire the order is lutStart, size, then lutRegisterStart, which is not the parameter
    // order.
    PutLong(packet + 6, lutStart);
    PutLong(packet + 10, size);
    PutLong(packet + 14, lutRegisterStart);
    UWord chunk = 0;
    const int status = OpenTransfer(packet, sizeof(packet), true, kLengthAboveFive, true, chunk);
    if (status != kOK)
        return status;
    RescaleProgress(ChunkCount(size, chunk));
    return SendData(source, size, chunk);
}
