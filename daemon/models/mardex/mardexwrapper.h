// The Mardex ROI scaler (module type 14, DisplayPort input): the shared
// ROI scaler wrapper with Mardex's own slots, EDID flow-through and the
// monitor name among them.
#ifndef PORTVANE_MODELS_MARDEXWRAPPER_H
#define PORTVANE_MODELS_MARDEXWRAPPER_H

#include "roiscaler/wrapper/slotwrapper.h"
#include "tovikconfig/models/mardexparamids.h"

// Adds no state of its own: each slot and method below hands its call to the RoiSlotWrapper or
// RoiScalerWrapper implementation, some of them under Mardex names.
class MardexWrapper : public RoiSlotWrapper {
    Q_OBJECT
public:
    MardexWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord, QObject* parent = nullptr);
    // Takes the constructor's arguments and returns the new wrapper as its DeviceWrapper base;
    // parent has no default here, unlike in the constructor.
    static DeviceWrapper* Make(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                               QObject* parent);

public slots:
    void MardexUpdateConfig() { UpdateConfig(); }
    void StartConfigTimerMardex() { StartConfigTimer(); }
    // Starts the same timer as StartConfigTimerMardex: both call StartConfigTimer() with no
    // argument.
    void StartConfigTimerMinTimeMardex() { StartConfigTimer(); }
    // The overload with a geometry passes x, y, w and h on; the one without passes none.
    void UpdateInMardexProxy(int x, int y, int w, int h) { UpdateInProxy(x, y, w, h); }
    void UpdateInMardexProxy() { UpdateInProxy(); }
    void UpdateOutMardexProxy(int x, int y, int w, int h) { UpdateOutProxy(x, y, w, h); }
    void UpdateOutMardexProxy() { UpdateOutProxy(); }
    void UpdateFitFromPreferences(int& x, int& y, int& w, int& h, int screenW, int screenH)
    {
        RoiScalerWrapper::UpdateFitFromPreferences(x, y, w, h, screenW, screenH);
    }
    void UpdateInfoTab(const CModuleType& moduleRecord) { RoiScalerWrapper::UpdateInfoTab(moduleRecord); }
    // The block pointer is only tested for null and never reaches the base call, so a null block
    // skips the update whatever force says; the audio and background slots below follow the same
    // rule.
    void UpdateGenlockTab(CMardex* block, bool force)
    {
        if (block)
            RoiScalerWrapper::UpdateGenlockTab(force);
    }
    void UpdateAudioTab(CMardex* block, bool force)
    {
        if (block)
            RoiScalerWrapper::UpdateAudioTab(force);
    }
    void UpdateBackgroundColor(CMardex* block, bool force)
    {
        if (block)
            RoiScalerWrapper::UpdateBackgroundColor(force);
    }
    // Forwards the value unchanged to SelectAudioConversion.
    void SelectDpConversion(int value) { SelectAudioConversion(value); }
    void SelectEDID(int value) { RoiScalerWrapper::SelectEDID(value); }
    QString GetEdidName() { return RoiScalerWrapper::GetEdidName(); }
    void GetFpgaInRoiGeometry(int& x, int& y, int& w, int& h)
    {
        RoiScalerWrapper::GetFpgaInRoiGeometry(x, y, w, h);
    }
    QString GetScreenProxy(tovikconfig::mardex::RoiType_t roitype) { return RoiScalerWrapper::GetScreenProxy(roitype); }
};

#endif
