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
};

typedef QVector<ParamChange> ParamChanges;

#endif
