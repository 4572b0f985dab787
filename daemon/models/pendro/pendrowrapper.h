// The Pendro ROI scaler (module type 18, DVI or HDMI input; its parameter
// ids have a base of their own): the shared ROI scaler wrapper with
// Pendro's own slots, the three input queries among them.
#ifndef PORTVANE_MODELS_PENDROWRAPPER_H
#define PORTVANE_MODELS_PENDROWRAPPER_H

#include "roiscaler/wrapper/slotwrapper.h"
#include "tovikconfig/models/pendroparamids.h"

// Every slot here forwards to a member of the shared ROI scaler wrapper, so Pendro-named signals
// can be connected by name without changing that shared logic.
class PendroWrapper : public RoiSlotWrapper {
    Q_OBJECT
public:
    PendroWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord, QObject* parent = nullptr);
    static DeviceWrapper* Make(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                               QObject* parent);

public slots:
    void PendroUpdateConfig() { UpdateConfig(); }
    void StartConfigTimerPendro() { StartConfigTimer(); }
    // Starts the same config timer as StartConfigTimerPendro; the two names behave identically
    // here.
    void StartConfigTimerMinTimePendro() { StartConfigTimer(); }
    void UpdateInPendroProxy(int x, int y, int w, int h) { UpdateInProxy(x, y, w, h); }
    void UpdateInPendroProxy() { UpdateInProxy(); }
    void UpdateOutPendroProxy(int x, int y, int w, int h) { UpdateOutProxy(x, y, w, h); }
    void UpdateOutPendroProxy() { UpdateOutProxy(); }
    // The four coordinates are in-out references handed straight through, so any change the base
    // makes for the given screen size reaches the caller.
    void UpdateRoiFitFromPreferences(int& x, int& y, int& w, int& h, int screenW, int screenH)
    {
        UpdateFitFromPreferences(x, y, w, h, screenW, screenH);
    }
    void UpdateRoiInfoTab(const CModuleType& moduleRecord) { UpdateInfoTab(moduleRecord); }
    // The block pointer is only tested for null. The genlock update itself takes just force, so a
    // null block turns the call into a no-op.
    void UpdateRoiGenlockTab(CPendro* block, bool force)
    {
        if (block)
            UpdateGenlockTab(force);
    }
    // This name hides the base's one-argument UpdateAudioTab, so the call has to be qualified to
    // reach it.
    void UpdateAudioTab(CPendro* block, bool force)
    {
        if (block)
            RoiScalerWrapper::UpdateAudioTab(force);
    }
    void UpdateBackgroundColor(CPendro* block, bool force)
    {
        if (block)
            RoiScalerWrapper::UpdateBackgroundColor(force);
    }
    // An HDMI conversion choice is applied as the base's audio conversion selection.
    void SelectHdmiConversion(int value) { SelectAudioConversion(value); }
    void GetFpgaInRoiGeometry(int& x, int& y, int& w, int& h)
    {
        RoiScalerWrapper::GetFpgaInRoiGeometry(x, y, w, h);
    }
    bool GetRoiInConnected() { return RoiScalerWrapper::GetRoiInConnected(); }
    bool GetRoiFormatMatches() { return RoiScalerWrapper::GetRoiFormatMatches(); }
    bool GetRoiInConnectedAndFormatMatches() { return RoiScalerWrapper::GetRoiInConnectedAndFormatMatches(); }
    QString GetScreenProxy(tovikconfig::pendro::RoiType_t roitype) { return RoiScalerWrapper::GetScreenProxy(roitype); }
};

#endif
