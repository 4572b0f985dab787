/*
 * Builds the Hestra wrapper over a new CHestra with fpga and block id 0, starts it in the
 * constructor, and offers Make as a factory.
 */
#include "hestra/hestrawrapper.h"

HestraWrapper::HestraWrapper(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                             QObject* parent)
    : RoiScalerWrapper(engine, records, moduleRecord, new CHestra(engine, 0, 0), parent)
{
    // Called last, once RoiScalerWrapper holds the new CHestra.
    StartDevice();
}

DeviceWrapper* HestraWrapper::Make(CCmdEngine* engine, AssemblyRecords* records, CModuleType* moduleRecord,
                                   QObject* parent)
{
    // Same arguments as the constructor, returned as the base type.
    return new HestraWrapper(engine, records, moduleRecord, parent);
}
