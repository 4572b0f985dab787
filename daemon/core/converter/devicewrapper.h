// Base of the per-model device wrappers: holds what the device factory made
// for one converter and the model's configuration block, brings the device
// up, polls its 64-byte status image every second and answers the identity
// questions of the device-slot manager. A configuration write the
// converter does not take is checked once more 2000 ms later (the refusal
// check, which clients' changes do not put off); refused again, the
// converter refuses its writes: it is kept, one line says so, and what it
// does not take is given up (ChangesRefused) until it takes a write again.
// Main thread only. What talks to the converter runs as its work
// (converterwork.h, its engine's): the timers post their work there, and
// so does whoever else starts converter work from the event loop; whoever
// acts on the wrapper from outside while work may run drains it first.
#ifndef PORTVANE_DEVICEWRAPPER_H
#define PORTVANE_DEVICEWRAPPER_H

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

#include "changekind.h"
#include "configdevicestate.h"
#include "converterwork.h"
#include "lumo/lumotimestamp.h"
#include "paramchange.h"
#include "protocol/ccommprotocol.h"
#include "refusalcheck.h"
#include "stopview.h"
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

    // The converter's work, in turn: its engine's.
    ConverterWork& Work() { return _work; }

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
    // Moves each time everything handed to the wrapper so far has reached
    // the converter: the converter took the configuration write that
    // carries it (or it needed none). An answer that did not take it, a
    // refused or unanswered write, does not move it. The delivery
    // (ChangeDelivery) counts the sets handed over since it last moved as
    // not reached. The base moves it after each run that did not lose the
    // converter, unless a refused write waits for its rewrite: a model that
    // applies changes one by one (ApplyChange) has taken them to the
    // converter by then, or says that it did not (ConfigWriteRefused).
    virtual quint64 ChangesReached() const;
    // A refused configuration write waits for the refusal check's rewrite.
    bool RefusalPending() const { return _refusal.Pending(); }
    // The converter refuses its configuration writes: the refusal check's
    // rewrite was refused too, and no write was taken since.
    bool RefusesWrites() const { return _refusal.Lasting(); }
    // The refusal check's single-shot timer.
    QTimer* RefusalTimer() const { return _refusal.Timer(); }
    // The engine's result that ended the link once the loss is reported;
    // 0 when none was given.
    int LossResult() const { return _lossResult; }
    // Whether the converter's line had hung up when the loss was reported.
    bool LossHungUp() const { return _lossHungUp; }
    // How the converter's last unanswered command ended when the loss was
    // reported (busy answers, an answer that trickled, nothing).
    CCommProtocol::Unanswered LossUnanswered() const { return _lossUnanswered; }
    // How late its last late answer began then (LossUnanswered Late), in ms.
    qint64 LossLateMs() const { return _lossLateMs; }
    // What names the converter in a line: its port.
    QString PortName() const;

signals:
    void DeviceStateUpdated(ConfigDeviceState_t newState);
    void CommError();
    void ModuleNameChange();
    // Whether the wrapper takes clients' changes may have changed: the
    // delivery (ChangeDelivery) asks it again (TakesChanges).
    void TakesChangesChanged();
    // The converter refuses its configuration writes: the sets handed over
    // since the changes last reached it are given up (WritesRefused).
    void ChangesRefused();
    // The converter refused a new module name, the change of id: the sets
    // it stands for are given up.
    void ModuleNameRefused(quint32 id);

public slots:
    virtual void InitDevice() = 0;
    virtual void UpdateDevice() = 0;
    virtual void UpdateDeviceStatus() = 0;
    virtual void DisconnectDevice() = 0;
    virtual void StatusTimer();
    void StartStatusTimer();
    // The refusal check: what waits is written once more (RewriteRefused).
    // Taken, the refusal passed; refused, it lasts from now on: one line
    // says so, what waited is given up and the wrapper rereads
    // (RefusalLasts).
    void CheckRefusal();

public:
    // The kind of the model's ids' writes (changekind.h), by the rows that
    // bind them; an id left out folds. None here.
    virtual QHash<quint32, ChangeKind> ChangeKinds() const;
    // A run of clients' changes (EventBacklog::TakeRun), in the store's
    // order, handed over by the delivery (ChangeDelivery) while the
    // wrapper takes changes: a wrapper may apply them as one. Here each
    // goes to ApplyChange in turn, and they count as reached unless the
    // converter was lost.
    virtual void ApplyRun(const ParamChanges& run);
    // Whether the wrapper takes clients' changes now; while it does not,
    // they wait in the delivery's (ChangeDelivery's) backlog, which asks
    // again when the wrapper says so (TakesChangesChanged). Always here.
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
    // One change of a run, as the base's ApplyRun applies them in turn;
    // nothing here.
    virtual void ApplyChange(const ParamChange& change);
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
    // The converter took a configuration write: everything handed over so
    // far reached it; when it refused its writes, one line says it takes
    // them again.
    void ConfigWriteTaken();
    // The converter did not take a configuration write (the engine's
    // protocol keeps what it answered). The first of a refusal starts the
    // refusal check; while the refusal lasts, the sets it carried are
    // given up at once (ChangesRefused) and the result is true: the
    // wrapper drops what it refused and rereads the converter.
    bool ConfigWriteRefused();
    // The refusal check's write of what waits; nothing here.
    virtual void RewriteRefused();
    // The refusal lasts: the wrapper drops what the converter refused and
    // rereads it. Nothing here.
    virtual void RefusalLasts();
    // A timer's work, posted as the converter's unless one waits already
    // (due says so until it starts); nothing once the converter is lost.
    template <typename Work>
    void PostOnce(bool& due, Work work)
    {
        if (due || _commErrorRaised)
            return;
        due = true;
        _work.Post([self = QPointer<DeviceWrapper>(this), &due, work] {
            if (!self)
                return;
            due = false;
            if (!self->_commErrorRaised)
                work();
        });
    }

    CConfigBlockIF* _configBlock;
    AssemblyRecords* _assemblyRecords;
    CCmdEngine* _engine;
    ConfigDeviceState_t _state;
    bool _busy;
    bool _connected;
    QTimer* _statusTimer;
    UByte _statusImage[kStatusImageSize];
    // The last configuration read failed (a model may take no changes
    // meanwhile: TakesChanges).
    bool _configReadFailed;

private:
    CModuleType* _moduleRecord;
    QString _serialCache;
    // Whether the last ReadStatusBlock filled the whole image.
    bool _statusReadOk;
    bool _commErrorRaised;
    bool _ran;
    int _lossResult = 0;
    bool _lossHungUp = false;
    CCommProtocol::Unanswered _lossUnanswered = CCommProtocol::Unanswered::None;
    qint64 _lossLateMs = 0;
    quint64 _changesReached = 0;
    ConverterWork _work;
    // Once the daemon stops, the status is polled no more.
    StopView _stop;
    // A status poll or a refusal check waits to run.
    bool _pollDue = false;
    bool _checkDue = false;
    RefusalCheck _refusal;
};

#endif
