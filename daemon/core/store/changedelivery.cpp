#include "changedelivery.h"

#include <QPointer>
#include <QTimer>

#include <utility>

#include "devicewrapper.h"
#include "laglines.h"

ChangeDelivery::ChangeDelivery(int configId, DeviceWrapper* wrapper, QObject* parent, const DaemonClock& clock)
    : QObject(parent), _configId(configId), _kinds(wrapper->ChangeKinds()), _wrapper(wrapper), _ledger(configId),
      _clock(clock), _lagTimer(new QTimer(this))
{
    _lagTimer->setInterval(kLagCheckMs);
    connect(_lagTimer, &QTimer::timeout, this, &ChangeDelivery::CheckLag);
    connect(wrapper, &DeviceWrapper::TakesChangesChanged, this, &ChangeDelivery::TakesChangesChanged);
    connect(wrapper, &DeviceWrapper::ChangesRefused, this, &ChangeDelivery::GiveUpUnreached);
    connect(wrapper, &DeviceWrapper::ModuleNameRefused, this, &ChangeDelivery::GiveUpModuleName);
    connect(this, &ChangeDelivery::RunDue, this, &ChangeDelivery::DeliverNext, Qt::QueuedConnection);
    connect(this, &ChangeDelivery::DropsDue, this, &ChangeDelivery::SayDropped, Qt::QueuedConnection);
}

ChangeDelivery::~ChangeDelivery()
{
    // Actions dropped that no line has counted yet, then what waits.
    SayDropped();
    _ledger.Close(_backlog.SetsWaiting());
}

void ChangeDelivery::Add(quint32 id, const QVariant& value, const LumoTimeStamp& when, ChangeKind kind,
                         bool repeats)
{
    if (_sealed)
        return;
    ParamChange change{id, value, when};
    change.repeats = repeats;
    bool dropped = false;
    const bool wake = _backlog.Add(std::move(change), kind, &dropped, _clock.NowMs());
    if (wake)
        emit RunDue();
    // One call on its way counts every drop made until it runs.
    if (dropped && !_dropSayDue.exchange(true))
        emit DropsDue();
}

void ChangeDelivery::SayDropped()
{
    _dropSayDue = false;
    const int dropped = _backlog.TakeDropped();
    if (dropped > 0)
        _ledger.Dropped(dropped);
}

bool ChangeDelivery::MayDeliver()
{
    // Once the daemon stops, the stop hands over what waits, in its time;
    // once the converter has gone, nothing reaches it.
    if (_stop.Stopping() || _ended)
        return false;
    // The wake-up stays due: no other comes until the wrapper takes
    // changes again and the rest is handed over.
    if (!Takes()) {
        if (_wrapper)
            _wrapper->ChangesWait();
        return false;
    }
    return true;
}

void ChangeDelivery::DeliverNext()
{
    // The run goes as the converter's work, after what is there: one
    // at a time, and one a turn of the event loop, so that what comes
    // meanwhile keeps folding and the daemon's other work goes on between
    // them.
    WatchLag();
    if (_runDue || !MayDeliver())
        return;
    _runDue = true;
    QPointer<ChangeDelivery> self(this);
    _wrapper->Work().Post([self] {
        if (!self)
            return;
        self->_runDue = false;
        if (self->MayDeliver() && self->DeliverRun())
            emit self->RunDue();
    });
}

bool ChangeDelivery::WrapperTakes() const
{
    return _wrapper && _wrapper->TakesChanges();
}

bool ChangeDelivery::Takes()
{
    if (_ended)
        return false;
    if (WrapperTakes())
        return true;
    if (_backlog.Size() > 0)
        _stalled = true;
    return false;
}

bool ChangeDelivery::DeliverRun()
{
    ParamChanges run;
    bool more = false;
    int sets = 0;
    QVector<int> changeSets;
    qint64 since = -1;
    if (!_backlog.TakeRun(run, more, sets, &changeSets, &since))
        return false;
    _runSets.clear();
    for (int i = 0; i < run.size(); ++i)
        _runSets[run.at(i).id] += changeSets.at(i);
    SayDropped();
    _reachedAtHandOver = _wrapper->ChangesReached();
    _ledger.HandedOver(sets, _reachedAtHandOver);
    _lag.HandedOver(since);
    WatchLag();
    // Asked just before: the wrapper takes changes.
    ++_runsHandedOver;
    _wrapper->ApplyRun(run);
    return more;
}

bool ChangeDelivery::HandOverRun()
{
    if (_backlog.Size() == 0 || !Takes())
        return false;
    DeliverRun();
    return true;
}

void ChangeDelivery::Closing(LossCause cause, int alsoGivenUp)
{
    _ended = true;
    // What is left is said with the converter's end.
    _lagTimer->stop();
    _ledger.Closing(cause, _wrapper ? _wrapper->ChangesReached() : 0, alsoGivenUp);
}

void ChangeDelivery::GiveUpUnreached()
{
    if (!_wrapper)
        return;
    _ledger.GiveUpUnreached(LossCause::WritesRefused, _wrapper->ChangesReached());
    // Given up, they wait no more.
    _lag.Settled();
}

void ChangeDelivery::WatchLag()
{
    if (!_ended && !_lagTimer->isActive())
        _lagTimer->start();
}

void ChangeDelivery::CheckLag()
{
    if (_ended || !_wrapper) {
        _lagTimer->stop();
        return;
    }
    // The changes reached the converter since the last hand-over: that
    // run and every one before it did.
    if (_wrapper->ChangesReached() != _reachedAtHandOver)
        _lag.Settled();
    switch (_lag.Check(_clock.NowMs(), _backlog.OldestSince())) {
    case LagWatch::Say::Nothing:
        break;
    case LagWatch::Say::Behind:
        qWarning("%s", qUtf8Printable(QString(lagline::kBehind)
                                          .arg(_configId)
                                          .arg(_wrapper->PortName())
                                          .arg(_lag.BehindMs() / 1000)));
        break;
    case LagWatch::Say::CaughtUp:
        qWarning("%s", qUtf8Printable(QString(lagline::kCaughtUp)
                                          .arg(_configId)
                                          .arg(_wrapper->PortName())
                                          .arg(_lag.MostBehindMs() / 1000)));
        break;
    }
    if (!_lag.Waiting())
        _lagTimer->stop();
}

void ChangeDelivery::GiveUpModuleName(quint32 id)
{
    // A change the wrapper applied on its own (SetParam) is one set.
    _ledger.GiveUpSets(LossCause::ModuleNameRefused, _runSets.value(id, 1));
}

void ChangeDelivery::TakesChangesChanged()
{
    if (!Takes()) {
        if (_wrapper && _backlog.Size() > 0)
            _wrapper->ChangesWait();
        return;
    }
    if (!_stalled)
        return;
    _stalled = false;
    if (_backlog.Size() > 0)
        emit RunDue();
}
