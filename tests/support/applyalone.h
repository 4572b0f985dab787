// A client's change applied alone, as the delivery would hand it to a wrapper:
// a run of one (DeviceWrapper::ApplyRun). For tests that drive a wrapper
// without a store.
#ifndef TOVIK_TEST_APPLYALONE_H
#define TOVIK_TEST_APPLYALONE_H

#include <QVariant>

#include "devicewrapper.h"
#include "lumo/lumotimestamp.h"
#include "paramchange.h"

inline void ApplyAlone(DeviceWrapper& wrapper, quint32 id, const QVariant& value, const LumoTimeStamp& ts)
{
    wrapper.ApplyRun(ParamChanges{ParamChange{id, value, ts}});
}

#endif
