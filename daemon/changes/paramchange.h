// A client's change of a parameter as the delivery (ChangeDelivery) hands it
// to the device wrapper, and a run of them in the store's order
// (EventBacklog::TakeRun, DeviceWrapper::ApplyRun).
#ifndef PORTVANE_PARAMCHANGE_H
#define PORTVANE_PARAMCHANGE_H

#include <QVariant>
#include <QVector>

#include "lumo/lumotimestamp.h"

struct ParamChange {
    quint32 id;
    QVariant value;
    LumoTimeStamp when;
    // A client's set of the value its config showed, which changed nothing
    // there: it changes nothing where the wrapper still shows that value,
    // and is applied where it no longer does (a selection a moment before
    // moved it).
    bool repeats = false;
};

typedef QVector<ParamChange> ParamChanges;

#endif
