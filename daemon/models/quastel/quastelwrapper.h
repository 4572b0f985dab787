// The Quastel ROI scaler (module type 19, HDMI input): the shared ROI
// scaler wrapper with Quastel's own slots.
#ifndef PORTVANE_MODELS_QUASTELWRAPPER_H
#define PORTVANE_MODELS_QUASTELWRAPPER_H

#include "roiscaler/wrapper/slotwrapper.h"
#include "tovikconfig/models/quastelparamids.h"

// Follows the same forwarding pattern as the Pendro wrapper, but several slots reuse the base's
// own names and hide them, which is why those bodies call the base by its qualified name.
class QuastelWrapper : public RoiSlotWrapper {
    Q_OBJECT
public:
    QuastelWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord, QObject* parent = nullptr);
    static DeviceWrapper* Make(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                               QObject* parent);

public slots:
    void QuastelUpdateConfig() { UpdateConfig(); }
    void StartConfigTimerQuastel() { StartConfigTimer(); }
    // Identical to StartConfigTimerQuastel: both start the same config timer.
    void StartConfigTimerMinTimeQuastel() { StartConfigTimer(); }
    void UpdateInQuastelProxy(int x, int y, int w, int h) { UpdateInProxy(x, y, w, h); }
    void UpdateInQuastelProxy() { UpdateInProxy(); }
    void UpdateOutQuastelProxy(int x, int y, int w, int h) { UpdateOutProxy(x, y, w, h); }
    void UpdateOutQuastelProxy() { UpdateOutProxy(); }
    // This has the same name and parameters as the base member, so an unqualified call here would
    // call itself forever; the qualified call reaches RoiScalerWrapper's version.
    void UpdateFitFromPreferences(int& x, int& y, int& w, int& h, int screenW, int screenH)
    {
        RoiScalerWrapper::UpdateFitFromPreferences(x, y, w, h, screenW, screenH);
    }
    void UpdateInfoTab(const CModuleType& moduleRecord) { RoiScalerWrapper::UpdateInfoTab(moduleRecord); }
    // Only the null test uses block; a null block makes the genlock update a no-op.
    void UpdateGenlockTab(CQuastel* block, bool force)
    {
        if (block)
            RoiScalerWrapper::UpdateGenlockTab(force);
    }
    void UpdateAudioTab(CQuastel* block, bool force)
    {
        if (block)
            RoiScalerWrapper::UpdateAudioTab(force);
    }
    void UpdateBackgroundColor(CQuastel* block, bool force)
    {
        if (block)
            RoiScalerWrapper::UpdateBackgroundColor(force);
    }
    void SelectHdmiConversion(int value) { SelectAudioConversion(value); }
    // Hides the base's GetScreenProxy; the qualified call forwards the Quastel ROI type to it
    // rather than recursing.
    QString GetScreenProxy(tovikconfig::quastel::RoiType_t roitype)
    {
        return RoiScalerWrapper::GetScreenProxy(roitype);
    }
};

#endif
