// A model wrapper for tests: counts what the base calls and shows its state.
#ifndef PORTVANE_CORE_TEST_PROBEWRAPPER_H
#define PORTVANE_CORE_TEST_PROBEWRAPPER_H

#include <QList>
#include <QTimer>

#include <functional>

#include "blocks/cconfigblockif.h"
#include "catalog/assemblyrecords.h"
#include "catalog/cmoduletype.h"
#include "devicewrapper.h"
#include "engine/ccmdengine.h"

// Configuration block 0 of FPGA 0 whose read succeeds or fails.
class ProbeBlock : public CConfigBlockIF {
public:
    explicit ProbeBlock(bool readFails) : CConfigBlockIF(0, 0), _readFails(readFails) {}
    void Reset() override {}
    bool SaveSettings(QSettings&) override { return true; }
    bool LoadSettings(QSettings&) override { return true; }
    int ReadFromDevice(CCommProtocol&) override
    {
        ++reads;
        return _readFails ? 0 : 41;
    }
    int WriteToDevice(CCommProtocol&) override { return 0; }
    int reads = 0;

private:
    bool _readFails;
};

class ProbeWrapper : public DeviceWrapper {
public:
    static constexpr quint32 kLastByteParam = 0x7F01;

    explicit ProbeWrapper(CCmdEngine* engine, CConfigBlockIF* block = nullptr, bool startNow = false)
        : DeviceWrapper(engine, new AssemblyRecords, new CModuleType, nullptr)
    {
        _configBlock = block;
        if (startNow)
            StartDevice();
    }

    void InitDeviceDescriptors(int configId) override { descriptorsFor.append(configId); }
    QHash<quint32, ChangeKind> ChangeKinds() const override { return kinds; }
    quint64 ChangesReached() const override { return reached; }
    void ApplyChange(const ParamChange& change) override
    {
        params.append(qMakePair(change.id, change.value));
        times.append(change.when);
    }
    // The base's, change by change, once counted.
    void ApplyRun(const ParamChanges& run) override
    {
        runs.append(run.size());
        DeviceWrapper::ApplyRun(run);
    }
    bool TakesChanges() const override { return takes; }
    void ChangesWait() override { ++changesWait; }
    void InitDevice() override { ++initDevice; }
    void UpdateDevice() override { ++updateDevice; }
    void UpdateDeviceStatus() override
    {
        ++updateStatus;
        if (dropInStatus) {
            DisconnectDevice();
            return;
        }
        _state.insert(kLastByteParam, QVariant(uint(GetStatusBits(63, 0xFF, 0))));
    }
    bool WaitsToDecodeStatus() const override { return waits; }
    void DisconnectDevice() override
    {
        ++disconnects;
        StopDevice();
    }
    void PublishState() override
    {
        if (onPublish)
            onPublish();
        DeviceWrapper::PublishState();
    }
    void FinishBeforeStop() override
    {
        ++finishedBeforeStop;
        if (onFinishBeforeStop)
            onFinishBeforeStop();
    }

    using DeviceWrapper::ApplyConfigReadResult;
    // The flag a model reads for whether it takes changes (a ROI scaler's
    // TakesChanges).
    bool ConfigReadFailed() const { return _configReadFailed; }
    QTimer* Timer() const { return _statusTimer; }
    void SetBusy(bool busy) { _busy = busy; }
    void SetImageByte(int index, UByte value) { _statusImage[index] = value; }
    void EmitModuleNameChange() { emit ModuleNameChange(); }
    // Takes changes from now on or not, and says so.
    void SetTakes(bool takesNow)
    {
        takes = takesNow;
        emit TakesChangesChanged();
    }
    void EmitState(const ConfigDeviceState_t& state) { emit DeviceStateUpdated(state); }
    void PutState(quint32 id, const QVariant& value) { _state.insert(id, value); }
    void Lose() { StopDevice(); }
    // Lost with the engine's result that ended the link.
    void LoseWith(int result)
    {
        NoteLoss(result);
        StopDevice();
    }
    // The converter refuses its configuration writes, or a new module
    // name, and is kept.
    void RefuseWrites() { emit ChangesRefused(); }
    void RefuseModuleName(quint32 id) { emit ModuleNameRefused(id); }
    void SetModuleNameForTest(const QString& name) { _engine->GetModuleType()._moduleName = name; }

    int initDevice = 0;
    int updateDevice = 0;
    int updateStatus = 0;
    int disconnects = 0;
    int finishedBeforeStop = 0;
    // Called as the state is published, and as the daemon stops.
    std::function<void()> onPublish;
    std::function<void()> onFinishBeforeStop;
    // The model waits before it decodes the status, or lets the converter
    // go in its status pass.
    bool waits = false;
    bool dropInStatus = false;
    QList<int> descriptorsFor;
    QHash<quint32, ChangeKind> kinds;
    // Whether it takes changes, and how often the changes reached the
    // converter so far.
    bool takes = true;
    quint64 reached = 0;
    QList<QPair<quint32, QVariant>> params;
    QList<LumoTimeStamp> times;
    // The length of each run handed over.
    QList<int> runs;
    int changesWait = 0;
};

#endif
