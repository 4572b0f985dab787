// What the store connection does when the daemon stops.
#include "configwrapper.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <vector>

#include "paramlink/heldparams.h"

bool ConfigWrapper::DeliverTakenChanges(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    bool heardAll = !_config || IsRemote();
    while (!heardAll) {
        quint64 heardBefore = 0;
        QHash<uint, EventOrigin> heard;
        {
            QMutexLocker lock(&_cacheMutex);
            heardBefore = _heardCount;
            heard = _heard;
        }
        // Set to the value it holds, each parameter gives way while its
        // last change has not reached the listener: the set changes
        // nothing either way.
        std::vector<HeldParam> held;
        ListHeldParams(_config, held);
        heardAll = true;
        for (const HeldParam& p : held) {
            if (SetValueUnlessChangedSince(_config, p.id, p.kind, p.intValue, p.bytes, heard.value(uint(p.id)))
                == ConditionalSet::GaveWay)
                heardAll = false;
        }
        if (heardAll)
            break;
        QMutexLocker lock(&_cacheMutex);
        while (_heardCount == heardBefore)
            if (!_heardMore.wait(&_cacheMutex, deadline))
                break;
        if (_heardCount == heardBefore)
            break;
    }
    while (_backlog.Size() > 0)
        DeliverNext();
    return heardAll;
}
