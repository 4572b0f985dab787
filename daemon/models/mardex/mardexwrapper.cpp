/*
 * Builds the Mardex wrapper on the ROI slot base, giving it a new CMardex block with FPGA id and
 * block id 0, and starts the device.
 */
#include "mardex/mardexwrapper.h"

MardexWrapper::MardexWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                             QObject* parent)
    : RoiSlotWrapper(engine, records, moduleRecord, new CMardex(engine, 0, 0), parent)
{
    StartDevice();
}

// The factory entry: returns a new MardexWrapper built as above.
DeviceWrapper* MardexWrapper::Make(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                                   QObject* parent)
{
    return new MardexWrapper(engine, records, moduleRecord, parent);
}
