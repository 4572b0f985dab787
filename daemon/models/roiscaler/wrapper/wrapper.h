// The device wrapper of the four ROI scaler models, one implementation over
// a model row (model/models.h). Its decisions are pure functions over the
// block, the status image and the published values (bindings.h,
// readback.h, statuspass.h, geometry.h, settings.h, run.h); the wrapper
// holds their scene, runs them and takes the effects they return: it sends
// the block, runs the configuration timer that rewrites and rereads the
// converter 2000 ms after the last change (on the converter's strand, as
// all its work), rereads, and publishes. The
// model classes (HestraWrapper, ...) add only their named slots.
//
// Clients' changes come a run at a time from the delivery's
// (ChangeDelivery's) backlog, the one place where they wait, one call a
// run (ApplyRun): a run of settings is applied in turn in memory and the
// converter gets the block once (run.h); an action comes on its own. While the configuration
// cannot be read, the wrapper takes no changes (TakesChanges): they wait
// in the backlog, and the reread is due 2000 ms after the first of them or
// after the last failed read, whatever changes come meanwhile.
//
// A configuration write the converter does not take (an error status,
// garbage, a wrong reply, no answer) is not the converter's: its changes
// stay unreached (ChangesReached does not move), the block keeps them
// through rereads, and the refusal check writes them once more 2000 ms
// after the first refused write, whatever comes meanwhile (the
// configuration timer's rewrites too). When that write is not taken
// either, the refusal lasts: what the converter refused is given up and
// dropped, and the converter is reread, so that the config shows what it
// holds: every value, the regions and the selection included, as its
// configuration memory holds them, and the live registers, which took the
// streams the memory refused, get that block again; so for every write it
// refuses from then on, until it takes one.
// The converter is kept, read and polled meanwhile.
#ifndef PORTVANE_ROISCALER_WRAPPER_WRAPPER_H
#define PORTVANE_ROISCALER_WRAPPER_WRAPPER_H

#include <memory>
#include <optional>
#include <utility>

#include <QRect>
#include <QString>

#include "catalog/cmoduletype.h"
#include "devicewrapper.h"
#include "roiscaler/block/scalerblock.h"
#include "roiscaler/decisions/run.h"
#include "roiscaler/decisions/scene.h"

class QTimer;
class ScreenProxy;

class RoiScalerWrapper : public DeviceWrapper {
    Q_OBJECT
public:
    static constexpr int kConfigTimerMs = 2000;

    // Takes over the engine, the records, the module record and the block,
    // whose model row is the wrapper's. The model class calls StartDevice()
    // once it is built.
    RoiScalerWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord, CRoiScalerBlock* block,
                     QObject* parent);
    ~RoiScalerWrapper() override;

    const roiscaler::RoiModel& Model() const { return _model; }

    void InitDeviceDescriptors(int configId) override;
    QHash<quint32, ChangeKind> ChangeKinds() const override;
    // While the configuration can be read.
    bool TakesChanges() const override;
    // The run as it comes: one write of the block for its settings, or the
    // one action. Only while the configuration can be read: the delivery
    // (ChangeDelivery) keeps them meanwhile.
    void ApplyRun(const ParamChanges& run) override;
    // Changes wait for a reread that succeeds: it is due in 2000 ms unless
    // it is due already.
    void ChangesWait() override;
    // The base's read; whether changes can be taken follows its result
    // (TakesChangesChanged).
    void ReadDeviceConfig() override;
    void InitDevice() override;
    void UpdateDevice() override;
    void UpdateDeviceStatus() override;
    void DisconnectDevice() override;
    // The daemon stops: a configuration that could not be read is read once
    // more, so that the changes waiting for it can still be taken (if it
    // still cannot, the delivery gives them up with a line); else
    // the configuration timer's write and reread, if due, come now.
    void FinishBeforeStop() override;

public slots:
    // The slots all four models name alike.
    void InitLists();
    void SetDefaults();
    void UpdateInfoandUpdateTabs();
    void ValidateHDelay(int& delay);
    void ValidateVDelay(int& delay);
    bool ClipRoi(int& x, int& y, int& w, int& h, int maxW, int maxH);
    bool ParseScreenProxy(QString text, UByte& mode, UWord& x, UWord& y, UWord& w, UWord& h, UWord& screenw,
                          UWord& screenh);
    bool ParseScreenProxy(QString text, QString key, int& value);

public:
    // Frame. (Re)starts the single-shot configuration timer with 2000 ms;
    // both timer starters a model names call it.
    void StartConfigTimer();
    // The timer's expiry: write the block once more (while an input is
    // measured, or while a write the converter refused waits), then reread
    // the converter.
    void UpdateConfig();
    void SetInputControlsEnable(bool enable);
    void SetOutputControlsEnable(bool enable);

    // Settings.
    void SelectSmpteRange(int value);
    void SelectOutEdgeFiltering(bool on);
    void SelectOutFlickerFiltering(bool on);
    void SelectBackgroundColor(const QString& colorText);
    void SelectOutRotation(int value);
    void SelectOutFrameDelay(int value);
    void SelectOutHorizFlip(int value);
    void SelectOutVertFlip(int value);
    void SelectEDID(int value);
    void SelectGenlockSource(int value);
    void SelectHorizontalDelay(int value);
    void SelectVerticalDelay(int value);
    void SelectAudio(int value);
    void SelectAnalogMap(int value);
    void SelectAudioConversion(int value);
    void SelectModuleName(const QString& name);
    int GetAudioSelectIndex();
    void GetHVDelayMax(int& hMax, int& vMax);
    void TryHVDelayEnable();
    QString GetEdidName();

    // Readback of the configuration, in parts.
    void UpdateInfoTab(const CModuleType& moduleRecord);
    void UpdateGenlockTab(bool force);
    void UpdateAudioTab(bool force);
    void UpdateBackgroundColor(bool force);

    // Geometry.
    void AdjustRoiForPixelAspectRatio(int& w, int& h);
    void UpdateFitFromPreferences(int& x, int& y, int& w, int& h, int screenW, int screenH);
    void CalcOutputMapping(int fit, int x, int y, int w, int h, int outW, int outH, QRect& out);
    void UpdateInProxy(int x, int y, int w, int h);
    void UpdateInProxy();
    void UpdateOutProxy(int x, int y, int w, int h);
    void UpdateOutProxy();
    void SelectRoiFit(int fit, bool usePrefs);
    void SelectInXOffset(int x);
    void SelectInYOffset(int y);
    void SelectInWidth(int w);
    void SelectInHeight(int h);
    void SelectOutXOffset(int x);
    void SelectOutYOffset(int y);
    void SelectOutWidth(int w);
    void SelectOutHeight(int h);
    void CenterRoiButtonChanged();
    void CenterOutputButtonChanged();
    void SelectAllRoiButtonChanged();
    void SelectSdiOutFormat(int index);
    void SelectInScreenProxy(const QString& text);
    void SelectOutScreenProxy(const QString& text);

    // Constraints of the input region: by selection, fixed-aspect index and
    // fixed-size index, or (one-index models) by one index into the merged
    // list.
    void SelectRoiConstraints(int selection, int aspectIndex, int sizeIndex, bool apply);
    void SelectRoiConstraint(int selection);
    void SelectRoiFixedAspect(int index);
    void SelectRoiFixedSize(int index);
    void SelectRoiConstraintIndex(int index, bool apply);

    // Region text: roitype 0 the input region, any other the output window.
    QString GetScreenProxy(int roitype);

    // Status image and block getters.
    void GetHwInSize(int& w, int& h, int& hz);
    void GetFpgaInSize(int& w, int& h, int& hz);
    void GetHwOutSize(int& w, int& h);
    void GetFpgaOutSize(int& w, int& h);
    void GetHwInRoiGeometry(int& x, int& y, int& w, int& h);
    void GetHwOutRoiGeometry(int& x, int& y, int& w, int& h);
    void GetFpgaInRoiGeometry(int& x, int& y, int& w, int& h);
    void GetFpgaOutRoiGeometry(int& x, int& y, int& w, int& h);
    QString GetInputProtocolString();
    QString GetRefInFormat(bool& isValid);
    bool IsHwOut709();
    bool GetRoiInConnected();
    bool GetRoiFormatMatches();
    bool GetRoiInConnectedAndFormatMatches();

    // Its parts as they stand, read only.
    const ConfigDeviceState_t& State() const { return _state; }
    CRoiScalerBlock* Block() const { return _block; }
    CCmdEngine* Engine() const { return _engine; }
    ScreenProxy* InProxy() const { return _inProxy.get(); }
    ScreenProxy* OutProxy() const { return _outProxy.get(); }
    QTimer* ConfigTimer() const { return _configTimer; }
    QTimer* StatusPollTimer() const { return _statusTimer; }

private:
    // Until the input is measured or the first rereads are done.
    bool WaitsToDecodeStatus() const override;
    bool Connected() const { return EngineConnected(); }
    quint32 Id(roiscaler::Param p) const { return _model.Id(p); }
    roiscaler::RoiContext Context() const;
    // What the decisions start from: the wrapper as it stands. A scene to
    // be applied takes the values along rather than copying them; they come
    // back with the outcome.
    roiscaler::RoiScene Scene() const;
    roiscaler::RoiScene SceneToApply();
    // Takes the scene a decision left, its effects in order, then runs the
    // next decision it names; false when a reread failed (the device is
    // then disconnected and the pass ends).
    bool Apply(roiscaler::RoiOutcome outcome);
    bool Take(const roiscaler::RoiEffect& effect);
    // A decision on the wrapper as it stands, taken.
    template <typename Decision, typename... Args>
    bool Run(Decision decision, Args&&... args)
    {
        const roiscaler::RoiContext context = Context();
        return Apply(decision(context, SceneToApply(), std::forward<Args>(args)...));
    }

    // The block as the decision had it, streamed or written.
    void Send(const roiscaler::BlockImage& image, bool stream);
    // The block as it stands, written.
    void WriteBlock();
    // The configuration write of image was taken by the converter, or not.
    void Written(const roiscaler::BlockImage& image, bool taken);
    // The block was just read from the converter: what it holds. Changes
    // of a write it refused stay in the block.
    void ReadFromConverter();
    // The converter as the decisions take it: holding what it was sent.
    roiscaler::HeldConverter Held() const;
    // The refusal check writes the block that waits.
    void RewriteRefused() override;
    // What the converter refused is dropped, and the converter reread.
    void RefusalLasts() override;
    // A write refused for good during a pass: the converter is reread once
    // the pass is over (never while a reread of it runs).
    void RereadIfRefused();
    // The identity as the engine knows it, published, for a read of the
    // converter or the block held.
    bool PublishIdentity(roiscaler::ReadbackOf of = roiscaler::ReadbackOf::ConverterRead);
    void WriteModuleName(const QString& name);
    roiscaler::RoiIdentity Identity(const CModuleType& moduleRecord);
    // Rereads the configuration; false (after the numbered line and the
    // disconnect) when the read failed.
    bool RereadOrDisconnect(int line);
    bool ReleaseWatchesInput() const;

    const roiscaler::RoiModel& _model;
    CRoiScalerBlock* _block;

    std::unique_ptr<ScreenProxy> _inProxy;
    std::unique_ptr<ScreenProxy> _outProxy;
    QTimer* _configTimer = nullptr;
    // The timer's write and reread wait on the converter's strand.
    bool _configDue = false;
    roiscaler::RoiMemory _memory;
    // What the converter's configuration memory holds, as the last read
    // and the last write it took left it.
    roiscaler::BlockImage _converterMemory;
    // The image of the last configuration write the converter refused,
    // while no write was taken after it: what it is to hold.
    std::optional<roiscaler::BlockImage> _unreached;
    // A refused write was given up: the converter is reread at the pass's end.
    bool _rereadDue = false;
    bool _rereading = false;
    // A write was refused for good: the next read of the converter shows
    // every value it holds (Shows::Held), and streams it into the live
    // registers.
    bool _showHeld = false;
};

#endif
