// Base of the per-model device wrappers: holds what the device factory made
// for one converter and the model's configuration block, brings the device
// up, polls its 64-byte status image every second and answers the identity
// questions of the device-slot manager.
#ifndef PORTVANE_DEVICEWRAPPER_H
#define PORTVANE_DEVICEWRAPPER_H

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include "changekind.h"
#include "configdevicestate.h"
#include "lumo/lumotimestamp.h"
#include "paramchange.h"
#include "tovikconfig/paramtypes.h"

class AssemblyRecords;
class CCmdEngine;
class CConfigBlockIF;
class CModuleType;
class QTimer;

class DeviceWrapper : public QObject {
    Q_OBJECT
public:
    static constexpr int kStatusImageSize = 64;
    static constexpr int kStatusPeriodMs = 1000;
    // Type code published for module types without a model number of their own.
    static constexpr quint32 kOtherTypeCode = 23;

    DeviceWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                  QObject* parent = nullptr);
    ~DeviceWrapper() override;

    virtual void StartDevice();
    virtual void ReadDeviceConfig();
    virtual void PollStatus();
    virtual void ReadStatusBlock();
    virtual void StopDevice();
    virtual bool UpdateFirmware();
    virtual QString GetSerialNumber();
    virtual quint32 GetTypeCode();
    virtual QString GetModuleName();
    virtual QString GetFirmwareVersion();
    virtual QString GetReleaseVersion();
    virtual void InitDeviceDescriptors(int configId) = 0;

    // (status image[index] & mask) >> shift; 0 past the image or for a
    // shift of 8 or more.
    UByte GetStatusBits(UByte index, UByte mask, UByte shift) const;

    // The model number published for a module type.
    static quint32 TypeCodeForModuleType(int moduleType);

    // True once the wrapper reported the loss of its converter, also when
    // that happened before anyone was connected to CommError().
    bool HasCommError() const { return _commErrorRaised; }
    // True once a status cycle completed in which the model decoded the
    // status image and the converter was not lost: the converter ran.
    bool HasRun() const { return _ran; }
    bool IsLinkUp() const { return _connected; }
    bool IsConfigReadFailed() const { return _configReadFailed; }
    // Moves each time everything handed to the wrapper so far has reached
    // the converter: the converter took the configuration write that
    // carries it (or it needed none). An answer that did not take it, a
    // refused or unanswered write, does not move it. The store connection
    // counts the sets handed over since it last moved as not reached. The
    // base moves it after each run that did not lose the converter: a
    // model that applies changes through SetParam has taken them to the
    // converter by then, or let it go.
    virtual quint64 ChangesReached() const;
    // Whether the converter was let go because it kept refusing its
    // configuration writes.
    bool LossWritesRefused() const { return _lossWritesRefused; }
    // The engine's result that ended the link once the loss is reported;
    // 0 when none was given.
    int LossResult() const { return _lossResult; }
    // Whether the converter's line had hung up when the loss was reported.
    bool LossHungUp() const { return _lossHungUp; }

signals:
    void DeviceStateUpdated(ConfigDeviceState_t newState);
    void CommError();
    void ModuleNameChange();
    // Whether the wrapper takes clients' changes may have changed: the store
    // connection asks it again (TakesChanges).
    void TakesChangesChanged();

public slots:
    virtual void SetParam(quint32 id, const QVariant& value, const LumoTimeStamp& ts) = 0;
    virtual void InitDevice() = 0;
    virtual void UpdateDevice() = 0;
    virtual void UpdateDeviceStatus() = 0;
    virtual void DisconnectDevice() = 0;
    virtual void StatusTimer();
    void StartStatusTimer();

public:
    // The kind of the model's ids' writes (changekind.h), by the rows that
    // bind them; an id left out folds. None here.
    virtual QHash<quint32, ChangeKind> ChangeKinds() const;
    // A run of clients' changes (EventBacklog::TakeRun), in the store's
    // order, handed over by the store connection while the wrapper takes
    // changes: a wrapper may apply them as one. Here each goes to SetParam
    // in turn, and they count as reached unless the converter was lost.
    virtual void ApplyRun(const ParamChanges& run);
    // Whether the wrapper takes clients' changes now; while it does not,
    // they wait in the store connection's backlog, which asks again when
    // the wrapper says so (TakesChangesChanged). Always here.
    virtual bool TakesChanges() const;
    // Changes wait for the wrapper to take them again: when the first
    // comes, and whenever it says again that it takes none. Nothing here.
    virtual void ChangesWait();
    // Hands the state to the store (DeviceStateUpdated). The handler asks
    // once more when it is wired: the wrapper publishes first while it
    // starts, before anyone listens.
    virtual void PublishState();
    // The daemon stops: a wrapper that takes no changes now tries once more
    // to take them, so that what waits for it can still reach the
    // converter. Nothing to do here.
    virtual void FinishBeforeStop();

protected:
    // True while the model waits for something before it decodes the
    // status image (its cycles then show nothing of the converter yet);
    // never here.
    virtual bool WaitsToDecodeStatus() const;
    bool EngineConnected() const;
    // The flags and follow-up of a configuration read that gave result.
    void ApplyConfigReadResult(int result);
    // Keeps the result that ended the link and whether its line hung up.
    void NoteLoss(int result);
    // Everything handed over so far reached the converter (ChangesReached).
    void NoteChangesReached() { ++_changesReached; }
    // The converter refused its configuration write once more: it is let
    // go as one whose commands fail (as a lost one when its line hung up).
    void LetGoForRefusedWrites();

    CConfigBlockIF* _configBlock;
    AssemblyRecords* _assemblyRecords;
    CCmdEngine* _engine;
    CModuleType* _moduleRecord;
    ConfigDeviceState_t _state;
    bool _busy;
    bool _connected;
    QTimer* _statusTimer;
    UByte _statusImage[kStatusImageSize];
    QString _serialCache;
    bool _configReadFailed;
    // Whether the last ReadStatusBlock filled the whole image.
    bool _statusReadOk;
    bool _commErrorRaised;
    bool _ran;
    int _lossResult = 0;
    bool _lossHungUp = false;
    bool _lossWritesRefused = false;
    quint64 _changesReached = 0;
};

#endif
