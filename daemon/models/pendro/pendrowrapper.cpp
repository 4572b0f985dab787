/*
 * Builds a Pendro wrapper whose block is a new CPendro at FPGA 0, block 0, and starts the device
 * as soon as it is constructed; Make hands it back as a DeviceWrapper.
 */
#include "pendro/pendrowrapper.h"

PendroWrapper::PendroWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                             QObject* parent)
    : RoiSlotWrapper(engine, records, moduleRecord, new CPendro(engine, 0, 0), parent)
{
    StartDevice();
}

DeviceWrapper* PendroWrapper::Make(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                                   QObject* parent)
{
    return new PendroWrapper(engine, records, moduleRecord, parent);
}
