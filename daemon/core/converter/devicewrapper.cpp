/*
 * Implements the life of a converter shared by every model. StartDevice brings the converter up
 * with one status read and one configuration read. A one-second timer then posts PollStatus as
 * converter work. Configuration writes report taken or refused to the RefusalCheck. Any fatal
 * engine result goes through NoteLoss and then DisconnectDevice or StopDevice, which sets the
 * comm-error flag that silences later polls and posted timer work. The identity getters read the
 * engine's module type, falling back to a made-up serial or Unknown.
 */
#include "devicewrapper.h"

#include <QPointer>
#include <QTimer>

#include <cstring>

#include "blocks/cconfigblockif.h"
#include "catalog/assemblyrecords.h"
#include "catalog/cmoduletype.h"
#include "connectresult.h"
#include "engine/ccmdengine.h"
#include "serial/cserialif.h"
#include "writerefusal.h"

namespace {

// Made-up serial numbers are numbered across the process from 1.
int sSerialCounter = 1;

const UByte kStatusInterface = 1;
const UByte kStatusDevice = 0;
// Each status read fetches the 64-byte image as two 32-byte halves.
const int kStatusHalf = DeviceWrapper::kStatusImageSize / 2;
const ULWord kFirmwareVersionAddress = 1;

}

DeviceWrapper::DeviceWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                             QObject* parent)
    : QObject(parent),
      _configBlock(nullptr),
      _assemblyRecords(records),
      _engine(engine),
      _busy(false),
      _connected(false),
      _statusTimer(new QTimer(this)),
      _configReadFailed(false),
      _moduleRecord(moduleRecord),
      _statusReadOk(false),
      _commErrorRaised(false),
      _ran(false),
      _work(engine),
      _refusal(this)
{
    // The image starts zeroed, so GetStatusBits gives 0 before the first successful read.
    std::memset(_statusImage, 0, sizeof _statusImage);
    // A tick does not talk to the converter itself: PostOnce queues one StatusTimer task on the
    // converter's work and drops ticks while that task still waits.
    connect(_statusTimer, &QTimer::timeout, this, [this] { PostOnce(_pollDue, [this] { StatusTimer(); }); });
    connect(_refusal.Timer(), &QTimer::timeout, this, [this] { PostOnce(_checkDue, [this] { CheckRefusal(); }); });
}

DeviceWrapper::~DeviceWrapper()
{
    // Whoever lets the wrapper go drains its work first (work it posted
    // that did not start sees the wrapper gone).
    _work.CheckLetGo();
    delete _engine;
    delete _configBlock;
    delete _assemblyRecords;
    delete _moduleRecord;
    delete _statusTimer;
}

bool DeviceWrapper::EngineConnected() const
{
    return _engine && _engine->IsConnected();
}

void DeviceWrapper::StartDevice()
{
    // InitDevice runs before the checks below, so anything it sets, such as _configBlock, is seen
    // by them.
    InitDevice();
    if (EngineConnected()) {
        if (_configBlock)
            _engine->AttachConfigBlock(_configBlock);
        _engine->LoadAssemblies(_engine->GetModuleType()._moduleTypeID, _assemblyRecords);
        ReadStatusBlock();
        // A converter lost on the way up is not talked to or polled again.
        if (_commErrorRaised)
            return;
        // The configuration is read only after the status image was read without a loss.
        ReadDeviceConfig();
        if (!_commErrorRaised)
            _statusTimer->start(kStatusPeriodMs);
    } else {
        DisconnectDevice();
    }
}

void DeviceWrapper::ReadDeviceConfig()
{
    // With no engine link the wrapper marks itself down and lets the model update; PollStatus then
    // returns at once because _connected is false.
    if (!EngineConnected()) {
        _connected = false;
        UpdateDevice();
        PollStatus();
        return;
    }
    ApplyConfigReadResult(_engine->ReadConfiguration());
}

void DeviceWrapper::ApplyConfigReadResult(int result)
{
    // Non-fatal results keep the link: 0 is a clean read, while -4 (no module type) still connects
    // but sets _configReadFailed.
    if (!ConnectResult::IsFatal(result)) {
        _connected = true;
        _configReadFailed = result != 0;
        UpdateDevice();
        PollStatus();
    } else {
        _connected = false;
        // A fatal result such as -7 is recorded before StopDevice reports the loss.
        NoteLoss(result);
        StopDevice();
    }
}

void DeviceWrapper::NoteLoss(int result)
{
    _lossResult = result;
    CSerialIF* port = _engine ? _engine->GetSerialIF() : nullptr;
    // Only a port that exists and reports HungUp counts as hung up.
    _lossHungUp = port && port->HungUp();
}

void DeviceWrapper::PollStatus()
{
    if (!_connected || _busy)
        return;
    if (!EngineConnected()) {
        DisconnectDevice();
        return;
    }
    ReadStatusBlock();
    // A failed read has already reported the loss; its image is stale.
    if (!_statusReadOk)
        return;
    // Decided before UpdateDeviceStatus, from the model's state at the start of the cycle; _ran
    // becomes true only if the cycle also kept the converter.
    const bool decodes = !_ran && !WaitsToDecodeStatus();
    UpdateDeviceStatus();
    PublishState();
    if (decodes && !_commErrorRaised)
        _ran = true;
}

void DeviceWrapper::PublishState()
{
    emit DeviceStateUpdated(_state);
}

void DeviceWrapper::ReadStatusBlock()
{
    // Cleared first, so every early return leaves the image marked stale.
    _statusReadOk = false;
    if (!_engine) {
        DisconnectDevice();
        return;
    }
    // Reads bytes 0 to 31; the second half at offset 32 is read only if this read was not fatal,
    // and a fatal result from either read ends the link.
    int result = _engine->ReadDeviceDataImmediate(kStatusInterface, kStatusDevice, 0, _statusImage,
                                                  UByte(kStatusHalf));
    if (!ConnectResult::IsFatal(result))
        result = _engine->ReadDeviceDataImmediate(kStatusInterface, kStatusDevice, ULWord(kStatusHalf),
                                                  _statusImage + kStatusHalf, UByte(kStatusHalf));
    if (ConnectResult::IsFatal(result)) {
        NoteLoss(result);
        DisconnectDevice();
        return;
    }
    _statusReadOk = true;
}

void DeviceWrapper::StopDevice()
{
    _statusTimer->stop();
    _refusal.Stop();
    // What the converter last gave, whichever road reported the loss.
    if (!_commErrorRaised && _engine) {
        _lossUnanswered = _engine->GetCommProtocol().LastUnanswered();
        _lossLateMs = _engine->GetCommProtocol().LastLateMs();
        _lossHungUp = _lossHungUp || (_engine->GetSerialIF() && _engine->GetSerialIF()->HungUp());
    }
    _commErrorRaised = true;
    emit CommError();
}

void DeviceWrapper::FinishBeforeStop() {}

quint64 DeviceWrapper::ChangesReached() const
{
    return _changesReached;
}

QString DeviceWrapper::PortName() const
{
    CSerialIF* port = _engine ? _engine->GetSerialIF() : nullptr;
    const QString name = port ? port->OpenPortName() : QString();
    // The fallback keeps the journal lines readable: "The converter on its port ...".
    return name.isEmpty() ? QStringLiteral("its port") : name;
}

void DeviceWrapper::ConfigWriteTaken()
{
    _refusal.Taken(PortName());
    NoteChangesReached();
}

bool DeviceWrapper::ConfigWriteRefused()
{
    // Without an engine the answer is a null string, which leaves the refusal check's last answer
    // as it was.
    const QString answer = _engine ? WriteRefusalText(_engine->GetCommProtocol().LastWriteRefusal()) : QString();
    // False for the first refusal, which starts the 2000 ms check, and while the check is pending;
    // only a lasting refusal gives the sets up at once.
    if (!_refusal.Refused(answer))
        return false;
    emit ChangesRefused();
    return true;
}

void DeviceWrapper::CheckRefusal()
{
    // Does nothing if a write was taken meanwhile, or if the converter is lost or unlinked.
    if (!_refusal.Pending() || _commErrorRaised || !EngineConnected())
        return;
    // The model rewrites first; Lasts then sees whether that rewrite was refused too, since only a
    // taken write clears Pending.
    RewriteRefused();
    if (!_refusal.Lasts(PortName()))
        return;
    emit ChangesRefused();
    RefusalLasts();
}

void DeviceWrapper::RewriteRefused() {}

void DeviceWrapper::RefusalLasts() {}

bool DeviceWrapper::WaitsToDecodeStatus() const
{
    return false;
}

QHash<quint32, ChangeKind> DeviceWrapper::ChangeKinds() const
{
    return QHash<quint32, ChangeKind>();
}

void DeviceWrapper::ApplyRun(const ParamChanges& run)
{
    for (const ParamChange& change : run)
        ApplyChange(change);
    // The run counts as reached unless the converter was lost during it or a refused write awaits
    // its rewrite.
    if (!_commErrorRaised && !RefusalPending())
        NoteChangesReached();
}

void DeviceWrapper::ApplyChange(const ParamChange&) {}

bool DeviceWrapper::TakesChanges() const
{
    return true;
}

void DeviceWrapper::ChangesWait() {}

bool DeviceWrapper::UpdateFirmware()
{
    qDebug("Firmware update stub");
    return false;
}

QString DeviceWrapper::GetSerialNumber()
{
    const QString serial = _engine ? _engine->GetModuleType()._serialID : QString();
    if (!serial.isEmpty()) {
        QString rest = serial;
        // Removes every occurrence of the first character, so a serial made of one repeated
        // character, such as AAAA, leaves nothing and is not used.
        rest.remove(serial.at(0), Qt::CaseSensitive);
        if (!rest.isEmpty())
            return serial;
    }
    if (_serialCache.isEmpty())
        _serialCache = QString("Sn%1").arg(sSerialCounter++);
    return _serialCache;
}

quint32 DeviceWrapper::TypeCodeForModuleType(int moduleType)
{
    // Module types 1 to 21 map to codes 2 to 22 (5 gives 6); 0, negatives and anything above 21
    // give kOtherTypeCode.
    if (moduleType >= 1 && moduleType <= 21)
        return quint32(moduleType + 1);
    return kOtherTypeCode;
}

quint32 DeviceWrapper::GetTypeCode()
{
    return TypeCodeForModuleType(_engine ? _engine->GetModuleType()._moduleTypeID : 0);
}

QString DeviceWrapper::GetModuleName()
{
    if (!EngineConnected())
        return tr("Unknown");
    return _engine->GetModuleType()._moduleName;
}

QString DeviceWrapper::GetFirmwareVersion()
{
    if (!EngineConnected())
        return tr("Unknown");
    UByte version[2] = {0, 0};
    // Reads two bytes at address 1 directly, and any nonzero result, not only a fatal one, gives
    // Unknown. Bytes 3 and 7 give "3.7".
    if (_engine->ReadDeviceDataImmediate(kStatusInterface, kStatusDevice, kFirmwareVersionAddress, version, 2) != 0)
        return tr("Unknown");
    return QString("%1.%2").arg(unsigned(version[0])).arg(unsigned(version[1]));
}

QString DeviceWrapper::GetReleaseVersion()
{
    if (!EngineConnected() || !_assemblyRecords)
        return tr("Unknown");
    const CVersion release = _assemblyRecords->FindRelease(_engine->GetModuleType());
    if (release.IsNone())
        return tr("Unknown");
    return release.ToText();
}

UByte DeviceWrapper::GetStatusBits(UByte index, UByte mask, UByte shift) const
{
    // Byte 0xB4 with mask 0x30 and shift 4 gives 3.
    if (index >= kStatusImageSize || shift >= 8)
        return 0;
    return UByte((_statusImage[index] & mask) >> shift);
}

void DeviceWrapper::StatusTimer()
{
    // Once the daemon stops, a converter's status matters no more.
    if (EngineConnected() && !_stop.Stopping())
        PollStatus();
}

void DeviceWrapper::StartStatusTimer()
{
    _statusTimer->start(kStatusPeriodMs);
}
