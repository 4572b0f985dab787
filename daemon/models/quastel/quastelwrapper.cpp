/*
 * Builds a Quastel wrapper whose block is a new CQuastel at FPGA 0, block 0, and starts the device
 * as soon as it is constructed; Make hands it back as a DeviceWrapper.
 */
#include "quastel/quastelwrapper.h"

QuastelWrapper::QuastelWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                               QObject* parent)
    : RoiSlotWrapper(engine, records, moduleRecord, new CQuastel(engine, 0, 0), parent)
{
    StartDevice();
}

DeviceWrapper* QuastelWrapper::Make(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                                    QObject* parent)
{
    return new QuastelWrapper(engine, records, moduleRecord, parent);
}
