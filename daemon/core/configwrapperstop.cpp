// What the store connection does when the daemon stops.
#include "configwrapper.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <vector>

#include "devicewrapper.h"
#include "paramlink/heldparams.h"

bool ConfigWrapper::WaitToHearMore(const QDeadlineTimer& deadline)
{
    return _heardMore.wait(&_cacheMutex, deadline);
}

bool ConfigWrapper::FinishBeforeStop(int waitMs)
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
            if (!WaitToHearMore(deadline))
                break;
        if (_heardCount == heardBefore)
            break;
    }
    HandOverWaiting();
    if (_wrapper) {
        // A wrapper that takes no changes now tries once more; what waited
        // for it is then handed over, and what it keeps pending reaches
        // the converter.
        _wrapper->FinishBeforeStop();
        if (_backlog.Size() > 0 && HandOverWaiting())
            _wrapper->FinishBeforeStop();
        if (_backlog.Size() > 0 && !_wrapper->TakingChanges())
            _lossCause = LossCause::StopUnreadable;
    }
    return heardAll;
}
