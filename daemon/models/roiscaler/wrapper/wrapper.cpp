#include "roiscaler/wrapper/wrapper.h"

#include <QDebug>
#include <QTimer>

#include "catalog/assemblyrecords.h"
#include "catalog/cversion.h"
#include "engine/ccmdengine.h"
#include "paramlink/descriptortable.h"
#include "roiscaler/decisions/bindings.h"
#include "roiscaler/decisions/blockvalues.h"
#include "roiscaler/decisions/geometry.h"
#include "roiscaler/decisions/next.h"
#include "roiscaler/decisions/readback.h"
#include "roiscaler/decisions/run.h"
#include "roiscaler/decisions/settings.h"
#include "roiscaler/decisions/statuspass.h"
#include "roiscaler/values/screenproxy.h"
#include "tovikconfig/tovikconfig.h"

using namespace roiscaler;

namespace {

// Releases up to 1.1 do not watch the input format.
const unsigned kLastUnwatchedRelease = 0x0101;

// The EDID's monitor name: 13 bytes at register 74 of the scaler.
const UByte kRegisterInterface = 1;
const UByte kRegisterDevice = 0;
const ULWord kEdidNameAddress = 74;
const int kEdidNameBytes = 13;

} // namespace

RoiScalerWrapper::RoiScalerWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                                   CRoiScalerBlock* block, QObject* parent)
    : DeviceWrapper(engine, records, moduleRecord, parent), _model(block->Model()), _block(block),
      _converterMemory(*block)
{
    _configBlock = block;
}

RoiScalerWrapper::~RoiScalerWrapper()
{
    delete _configTimer;
}

RoiContext RoiScalerWrapper::Context() const
{
    return RoiContext{_model, _statusImage, Connected()};
}

RoiScene RoiScalerWrapper::Scene() const
{
    return RoiScene{BlockImage(*_block), _state, _inProxy->Geometry(), _outProxy->Geometry(), _memory};
}

RoiScene RoiScalerWrapper::SceneToApply()
{
    return RoiScene{BlockImage(*_block), std::move(_state), _inProxy->Geometry(), _outProxy->Geometry(), _memory};
}

bool RoiScalerWrapper::Apply(RoiOutcome outcome)
{
    outcome.scene.block.ApplyTo(*_block);
    _state = std::move(outcome.scene.values);
    _inProxy->Geometry() = outcome.scene.in;
    _outProxy->Geometry() = outcome.scene.out;
    _memory = outcome.scene.memory;
    for (const RoiEffect& effect : outcome.effects)
        if (!Take(effect))
            return false;
    return !outcome.next || Run(Continue, *outcome.next);
}

bool RoiScalerWrapper::Take(const RoiEffect& effect)
{
    // False only for a failed reread: the pass ends.
    return std::visit(
        Overloaded{
            [&](const effect::StreamOut& e) { Send(e.block, true); return true; },
            [&](const effect::Write& e) { Send(e.block, false); return true; },
            [&](const effect::RestartTimer&) { StartConfigTimer(); return true; },
            [&](const effect::StartTimerIfIdle&) {
                if (!_configTimer->isActive())
                    StartConfigTimer();
                return true;
            },
            [&](const effect::Debug& e) { qDebug().noquote() << e.line; return true; },
            [&](const effect::DebugNamed& e) {
                // The name as the debug stream quotes a text.
                qDebug() << e.text.toLatin1().constData() << e.name;
                return true;
            },
            [&](const effect::ReadConfig&) { ReadDeviceConfig(); return true; },
            // No read: the block the wrapper holds.
            [&](const effect::Readback&) {
                Run(Readback, LinkState{_connected, _busy}, ReadbackOf::BlockHeld, Shows::Changes);
                return true;
            },
            [&](const effect::Reread& e) { return RereadOrDisconnect(e.disconnectLine); },
            [&](const effect::RecordModes&) { RecordModes(_model, BlockImage(*_block), _memory); return true; },
            [&](const effect::PublishIdentity& e) { return PublishIdentity(e.of); },
            [&](const effect::Publish&) { PublishState(); return true; },
            [&](const effect::WriteModuleName& e) { WriteModuleName(e.name); return true; },
            [&](const effect::DelayAvailability&) { TryHVDelayEnable(); return true; },
            [&](const effect::InputTexts&) { PutInputTexts(Context(), _state); return true; },
            [&](const effect::ReadEdidName&) { PutS(_state, Id(Param::EDIDNameStr), GetEdidName()); return true; },
        },
        effect);
}

bool RoiScalerWrapper::PublishIdentity(ReadbackOf of)
{
    RoiIdentity identity;
    if (Connected()) {
        identity = Identity(_engine->GetModuleType());
        identity.fpgaVersion = GetFirmwareVersion();
        identity.releaseVersion = GetReleaseVersion();
        identity.serialNumber = GetSerialNumber();
    }
    RoiOutcome outcome(SceneToApply());
    PutIdentity(Context(), identity, outcome, of);
    return Apply(std::move(outcome));
}

void RoiScalerWrapper::Send(const BlockImage& image, bool stream)
{
    if (!_engine)
        return;
    // The block as the decision sent it, then as it stands.
    const BlockImage current(*_block);
    image.ApplyTo(*_block);
    if (stream) {
        _engine->StreamOutConfigBlock(_block->FPGAID(), _block->BlockID());
    } else {
        Written(image, _engine->WriteConfigBlockTaken(_block->FPGAID(), _block->BlockID()));
    }
    current.ApplyTo(*_block);
}

void RoiScalerWrapper::Written(const BlockImage& image, bool taken)
{
    if (taken) {
        _converterMemory = image;
        _unreached.reset();
        ConfigWriteTaken();
        return;
    }
    _unreached = image;
    // Refused for good: not kept in the block (the send restores the block
    // after this), the converter is reread once the pass is over, and the
    // next read shows what it holds.
    if (ConfigWriteRefused()) {
        _unreached.reset();
        _rereadDue = true;
        _showHeld = true;
    }
}

void RoiScalerWrapper::RewriteRefused()
{
    if (_unreached)
        WriteBlock();
}

void RoiScalerWrapper::RefusalLasts()
{
    _unreached.reset();
    _rereadDue = true;
    _showHeld = true;
    RereadIfRefused();
}

void RoiScalerWrapper::RereadIfRefused()
{
    if (!_rereadDue || _rereading)
        return;
    _rereadDue = false;
    if (HasCommError() || !Connected())
        return;
    _rereading = true;
    ReadDeviceConfig();
    _rereading = false;
}

void RoiScalerWrapper::ReadFromConverter()
{
    _converterMemory = BlockImage(*_block);
    if (_unreached)
        ReadBlock(_model, _converterMemory, *_unreached).ApplyTo(*_block);
}

HeldConverter RoiScalerWrapper::Held() const
{
    // A reread gives the block the changes of a refused write back.
    return HeldConverter{_unreached ? *_unreached : _converterMemory, ReleaseWatchesInput()};
}

void RoiScalerWrapper::WriteBlock()
{
    Send(BlockImage(*_block), false);
}

// ---- frame

void RoiScalerWrapper::InitDeviceDescriptors(int configId)
{
    if (_model.logsDescriptors)
        qDebug() << QString("InitDeviceDescriptors - configID %1").arg(configId);
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(configId);
    if (!table)
        return;
    table->clear();
    tovikconfig::TovikConfig::AddParamDescriptors(table, _model.modelNumber);
}

QHash<quint32, ChangeKind> RoiScalerWrapper::ChangeKinds() const
{
    return roiscaler::ChangeKinds(_model);
}

bool RoiScalerWrapper::TakesChanges() const
{
    return !_configReadFailed;
}

void RoiScalerWrapper::InitDevice()
{
    const RoiMemory first = FirstMemory(_model);
    _memory.syncCountdown = first.syncCountdown;
    _memory.constraintsFirstPass = first.constraintsFirstPass;
    delete _configTimer;
    _configTimer = new QTimer(this);
    _configTimer->setSingleShot(true);
    // A coarse timer may fire up to 5% early; the rewrite is due 2000 ms
    // after the last change, not before.
    _configTimer->setTimerType(Qt::PreciseTimer);
    connect(_configTimer, &QTimer::timeout, this, [this] { PostOnce(_configDue, [this] { UpdateConfig(); }); });
    InitLists();
    SetDefaults();
    _memory.inputSynced = false;
}

void RoiScalerWrapper::InitLists()
{
    const ProxyGeometry in = FirstInProxy();
    const ProxyGeometry out = FirstOutProxy();
    _inProxy.reset(new ScreenProxy(in.ScreenRect()));
    _inProxy->Geometry() = in;
    _outProxy.reset(new ScreenProxy(out.ScreenRect()));
    _outProxy->Geometry() = out;
}

void RoiScalerWrapper::SetDefaults()
{
    PutDefaults(_model, _state);
}

void RoiScalerWrapper::StartConfigTimer()
{
    _configTimer->start(kConfigTimerMs);
}

void RoiScalerWrapper::UpdateConfig()
{
    if (_unreached || InputMeasured(BlockImage(*_block)))
        WriteBlock();
    // Its reread is this one.
    _rereadDue = false;
    ReadDeviceConfig();
}

void RoiScalerWrapper::DisconnectDevice()
{
    StopDevice();
}

void RoiScalerWrapper::ApplyRun(const ParamChanges& run)
{
    if (run.isEmpty())
        return;
    // The delivery (ChangeDelivery) asks first: it hands none over while
    // the configuration cannot be read.
    Q_ASSERT_X(TakesChanges(), "RoiScalerWrapper::ApplyRun", "a run handed over while no changes are taken");
    // Without a link no change reaches the converter, nor is it reread.
    if (!Connected()) {
        for (const ParamChange& change : run)
            Run(Dispatch, change.id, change.value);
        return;
    }
    Run(DecideRun, Held(), run);
    // A run that wrote nothing left nothing on its way, unless a refused
    // write still waits.
    if (!_unreached && !HasCommError())
        NoteChangesReached();
    RereadIfRefused();
}

void RoiScalerWrapper::ChangesWait()
{
    if (!TakesChanges() && _configTimer && !_configTimer->isActive())
        StartConfigTimer();
}

void RoiScalerWrapper::ReadDeviceConfig()
{
    if (!Connected()) {
        DeviceWrapper::ReadDeviceConfig();
        return;
    }
    const int result = _engine->ReadConfiguration();
    if (result == 0)
        ReadFromConverter();
    ApplyConfigReadResult(result);
    if (!HasCommError())
        emit TakesChangesChanged();
}

void RoiScalerWrapper::FinishBeforeStop()
{
    if (HasCommError() || !Connected())
        return;
    // Changes that wait for a read that succeeds get one more.
    if (_configReadFailed) {
        ReadDeviceConfig();
        return;
    }
    // What the configuration timer would still write and reread.
    if (_configTimer && _configTimer->isActive()) {
        _configTimer->stop();
        UpdateConfig();
    }
}

void RoiScalerWrapper::UpdateDevice()
{
    // A read that succeeded shows what a refused write left held, and the
    // live registers, which took what the configuration memory refused,
    // run it again.
    const bool held = _showHeld && !_configReadFailed && _connected && !_busy && Connected();
    if (!held) {
        Run(Readback, LinkState{_connected, _busy}, ReadbackOf::ConverterRead, Shows::Changes);
        return;
    }
    _showHeld = false;
    if (Run(Readback, LinkState{_connected, _busy}, ReadbackOf::ConverterRead, Shows::Held) && Connected())
        Send(BlockImage(*_block), true);
}

void RoiScalerWrapper::UpdateDeviceStatus()
{
    if (!_connected || _busy || !Connected() || StatusWaits(Context(), Scene()))
        return;
    const StatusSample sample = SampleStatus(Context(), Scene());
    if (!Run(WatchInput, sample, ReleaseWatchesInput()))
        return;
    const bool inputProxyEnabled = _inProxy->IsEnabled();
    if (Run(UpdateInput, sample))
        Run(PublishPass, sample, inputProxyEnabled);
    RereadIfRefused();
}

bool RoiScalerWrapper::WaitsToDecodeStatus() const
{
    return StatusWaits(Context(), Scene());
}

bool RoiScalerWrapper::ReleaseWatchesInput() const
{
    const CVersion release =
        _assemblyRecords ? _assemblyRecords->FindRelease(_engine->GetModuleType()) : CVersion();
    return release.Value() > kLastUnwatchedRelease;
}

bool RoiScalerWrapper::RereadOrDisconnect(int line)
{
    const int result = _engine->ReadConfiguration();
    if (result == 0) {
        ReadFromConverter();
        return true;
    }
    // Lines 1 to 3 carry the result.
    if (line <= 3)
        qDebug() << _model.disconnectLines[line - 1] << result;
    else
        qDebug() << _model.disconnectLines[line - 1];
    DisconnectDevice();
    return false;
}

RoiIdentity RoiScalerWrapper::Identity(const CModuleType& moduleRecord)
{
    RoiIdentity identity;
    identity.moduleName = moduleRecord._moduleName;
    const int type = moduleRecord._moduleTypeID;
    if (type >= 0 && type < CModuleType::kModuleTypeCount)
        identity.moduleTypeName = CModuleType::_moduleTypeIDNames[size_t(type)].name;
    identity.boardAssembly = moduleRecord._boardAssemblyID;
    return identity;
}

void RoiScalerWrapper::WriteModuleName(const QString& name)
{
    const int result = _engine->WriteModuleName(name);
    if (result == 0) {
        PutS(_state, Id(Param::ModuleName), name);
        WriteBlock();
        emit ModuleNameChange();
    } else {
        if (_model.logsModuleNameFailure)
            qDebug() << "SetModuleName failed-result:" << result;
        emit ModuleNameRefused(Id(Param::ModuleName));
    }
    StartConfigTimer();
}

QString RoiScalerWrapper::GetEdidName()
{
    if (!Connected())
        return DefaultEdidName();
    UByte bytes[kEdidNameBytes] = {};
    if (_engine->ReadDeviceDataImmediate(kRegisterInterface, kRegisterDevice, kEdidNameAddress, bytes, kEdidNameBytes)
        != 0)
        return DefaultEdidName();
    return EdidName(bytes, kEdidNameBytes);
}
