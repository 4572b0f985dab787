// The daemon's stop (StopSequence) over converters and a box's store that
// behave as a table row says, on a clock that moves only as they take
// time (each converter's work beside the others', as their strands run):
// the steps taken, the lines written, what config 0 shows once its store
// goes on, and the time, which never passes the stop's bound, and in which
// each step keeps to its own deadline.
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

#include "base/quoteddebug.h"
#include "configbacking.h"
#include "lossledger.h"
#include "lossline.h"
#include "messagelog.h"
#include "slotlines.h"
#include "serial/readdeadline.h"
#include "stopsequence.h"
#include "support/losslines.h"

namespace {

using std::chrono::milliseconds;

// What a converter's command costs when the converter answers, and when it
// does not (the engine's time-out).
const qint64 kTimeOutMs = 500;
// The configuration timer's write and reread at the wire's speed.
const qint64 kTimerWriteMs = 600;
// The box's store's own reply time, without a deadline.
const qint64 kReplyTimeoutMs = 3000;

struct Clock {
    qint64 now = 0;
    // What the slots and config 0 were asked, in order, a step a name.
    QStringList asked;
    // When the converters' work posted so far ends.
    qint64 workEnds = 0;
    DaemonClock Daemon()
    {
        return DaemonClock([this] { return now; });
    }
    // The stop waits for the converters' work until it ends or the time
    // comes, whichever is first.
    StopSequence::Settle Settle()
    {
        return [this](const std::function<bool()>&, qint64 untilMs) {
            now = std::max(now, std::min(workEnds, untilMs));
        };
    }
};

// A converter as the stop meets it.
struct Converter {
    // Runs that wait for it, the sets each stands for, and one run's time on
    // the wire.
    int runs = 0;
    int setsPerRun = 1;
    qint64 runMs = 100;
    // Its commands go unanswered: the first times out and it is let go.
    bool silent = false;
    // Its configuration reads are refused: it takes no change, also after
    // the one more read the stop gives it.
    bool unreadable = false;
    // The configuration timer's write and reread are due.
    bool timerDue = false;
    // Other writers' changes its config's listener never hears.
    int unheard = 0;
    // Its runs are transfers at the wire's speed that outlast the stop:
    // only the end of the commands' wait set at the signal ends one (it
    // times out, and the converter is taken as silent).
    bool outlasts = false;
};

// One slot: the stop's calls on a converter, costing the converter's time,
// its losses counted in a ledger of its own as the daemon's are.
class FakeSlot : public StopSlot {
public:
    // Made at the signal.
    FakeSlot(int slot, const Converter& converter, Clock& clock)
        : _slot(slot), _c(converter), _clock(clock), _signalled(clock.now), _ledger(slot + 1)
    {
    }

    int Slot() const override { return _slot; }
    // The converter's work from now on, on its own time beside the
    // others': the clock moves only for what it waits for.
    void Post(std::function<void()> work) override
    {
        const qint64 start = _clock.now;
        work();
        _ends = std::max(_ends, _clock.now);
        _clock.workEnds = std::max(_clock.workEnds, _ends);
        _clock.now = start;
    }
    bool Busy() const override { return _ends > _clock.now; }
    void Hear(milliseconds within) override
    {
        _clock.asked << "Hear";
        // Clients' sets were refused before the listener is heard.
        refused = ConfigBacking::Closed();
        heardWithin = within;
        // A listener that never hears keeps the step to its deadline.
        if (_c.unheard > 0)
            _clock.now += within.count();
    }
    bool HandOverRun() override
    {
        _clock.asked << "HandOver";
        if (_lost || _c.unreadable || _c.runs == 0)
            return false;
        --_c.runs;
        _ledger.HandedOver(_c.setsPerRun, _reached);
        if (_c.outlasts) {
            _clock.now = std::max(_clock.now, _signalled + StopSequence::kCommandsMs);
            Lose();
            return true;
        }
        Write(_c.runMs);
        return true;
    }
    void Finish() override
    {
        _clock.asked << "Finish";
        ++finishes;
        if (_lost)
            return;
        if (_c.unreadable) {
            _clock.now += _c.runMs;
            return;
        }
        if (_c.timerDue) {
            _c.timerDue = false;
            Write(kTimerWriteMs);
        }
    }
    void LetGo() override
    {
        // Its work runs to its end first.
        _clock.now = std::max(_clock.now, _ends);
        _clock.asked << "LetGo";
        const bool unread = _c.unreadable && _c.runs > 0;
        _ledger.Closing(unread ? LossCause::StopUnreadable : LossCause::Stopped, _reached, _c.unheard);
        _ledger.Close(_c.runs * _c.setsPerRun);
        letGo = true;
    }

    bool refused = false;
    milliseconds heardWithin{-1};
    int finishes = 0;
    bool letGo = false;

private:
    // A write that carries everything handed over so far.
    void Write(qint64 ms)
    {
        if (!_c.silent) {
            _clock.now += ms;
            ++_reached;
            return;
        }
        _clock.now += kTimeOutMs;
        Lose();
    }

    void Lose()
    {
        _lost = true;
        // As the handler hears of the loss.
        _ledger.Closing(LossCause::ConverterSilent, _reached);
    }

    const int _slot;
    Converter _c;
    Clock& _clock;
    const qint64 _signalled;
    LossLedger _ledger;
    quint64 _reached = 0;
    bool _lost = false;
    qint64 _ends = 0;
};

enum class Store { Well, Hangs, TakesNoWrites, Gone };

// Config 0: what it shows once its store goes on (a slot freed or not),
// and when and with what time it was asked.
class FakeBoard : public StopBoard {
public:
    FakeBoard(Store store, Clock& clock) : _store(store), _clock(clock) {}

    Together FreeSlots(const QVector<int>& freeing, milliseconds within) override
    {
        _clock.asked << "FreeSlots";
        askedAt = _clock.now;
        given = within;
        asked = freeing;
        switch (_store) {
        case Store::Well:
            _clock.now += 5;
            Free(freeing);
            return Together::Taken;
        case Store::Hangs:
            // The writes went out as one; the store takes them once it goes
            // on.
            _clock.now += std::min<qint64>(within.count(), kReplyTimeoutMs);
            Free(freeing);
            return Together::NoAnswer;
        case Store::TakesNoWrites:
        case Store::Gone:
            break;
        }
        return Together::NotSent;
    }
    bool Reachable() override { return _store != Store::Gone; }

    QVector<int> shown{0, 1, 2, 3};
    qint64 askedAt = -1;
    milliseconds given{-1};
    QVector<int> asked;

private:
    void Free(const QVector<int>& freeing)
    {
        for (int slot : freeing)
            shown.removeAll(slot);
    }

    Store _store;
    Clock& _clock;
};

QString Loss(int config, LossCause cause, int count)
{
    return LossLineText(config, cause, count, 0);
}

struct StopCase {
    const char* name;
    std::vector<Converter> converters;
    Store store;
    // Slots left already, for the stop to free.
    QVector<int> leftBefore;
    QStringList lines;
    // The slots config 0 shows occupied once its store goes on.
    QVector<int> shownAfter;
    // When the board was asked, ms after the signal (-1: any time).
    qint64 boardAtMs;
    // When the stop ended, ms after the signal.
    qint64 endMs;
};

Converter Drag()
{
    Converter c;
    c.runs = 1;
    c.setsPerRun = 12;
    c.timerDue = true;
    return c;
}

Converter Silent()
{
    Converter c = Drag();
    c.silent = true;
    return c;
}

Converter Flood()
{
    Converter c;
    c.runs = 64;
    c.runMs = 140;
    return c;
}

// Runs that take long (a large block at the wire's speed): three begin
// before the converters' time is over, the last at 4900 ms.
Converter Overrun()
{
    Converter c;
    c.runs = 5;
    c.runMs = 2450;
    return c;
}

Converter Unreadable()
{
    Converter c;
    c.runs = 20;
    c.unreadable = true;
    return c;
}

Converter Unheard()
{
    Converter c = Drag();
    c.unheard = 3;
    return c;
}

// A transfer of 30 s begun as the stop begins.
Converter Outlasting()
{
    Converter c;
    c.runs = 1;
    c.setsPerRun = 3;
    c.outlasts = true;
    return c;
}

QString Unanswered(const QString& list)
{
    return Quoted(QString(slotline::kFreedUnanswered).arg(list));
}

QString NotFreed(const QString& list, const char* why)
{
    return Quoted(QString(slotline::kNotFreed).arg(list, why));
}

// A flood of 64 actions of 140 ms each on four converters: each takes its
// runs beside the others until the converters' time is over, 5 s after
// the signal; the run begun then ends at 5040 ms, 36 runs each.
const StopCase kCases[] = {
    {"all well", {Drag(), Drag()}, Store::Well, {}, {}, {2, 3}, -1, 100 + kTimerWriteMs + 5},
    {"a listener that never hears",
     {Unheard(), Drag()},
     Store::Well,
     {},
     {Loss(1, LossCause::Stopped, 3)},
     {2, 3},
     -1,
     StopSequence::kHearMs + 100 + kTimerWriteMs + 5},
    // Each listener gets what is left of the time to hear, not a time of
    // its own.
    {"two listeners that never hear",
     {Unheard(), Unheard()},
     Store::Well,
     {},
     {Loss(1, LossCause::Stopped, 3), Loss(2, LossCause::Stopped, 3)},
     {2, 3},
     -1,
     StopSequence::kHearMs + 100 + kTimerWriteMs + 5},
    // The commands' wait set at the signal ends it: config 0 is freed in
    // time all the same.
    {"a transfer that outlasts the stop",
     {Outlasting()},
     Store::Well,
     {},
     {Loss(1, LossCause::ConverterSilent, 3)},
     {1, 2, 3},
     6000,
     6005},
    {"a configuration that cannot be read",
     {Unreadable(), Drag()},
     Store::Well,
     {},
     {Loss(1, LossCause::StopUnreadable, 20)},
     {2, 3},
     -1,
     100 + kTimerWriteMs + 5},
    {"a store that hangs",
     {Drag(), Drag()},
     Store::Hangs,
     {},
     {Unanswered("1, 2")},
     {2, 3},
     100 + kTimerWriteMs,
     100 + kTimerWriteMs + StopSequence::kBoxWaitMs},
    {"converters silent",
     {Silent(), Silent(), Silent(), Silent()},
     Store::Well,
     {},
     {Loss(1, LossCause::ConverterSilent, 12), Loss(2, LossCause::ConverterSilent, 12),
      Loss(3, LossCause::ConverterSilent, 12), Loss(4, LossCause::ConverterSilent, 12)},
     {},
     -1,
     kTimeOutMs + 5},
    {"converters silent and a store that hangs",
     {Silent(), Silent(), Silent(), Silent()},
     Store::Hangs,
     {},
     {Loss(1, LossCause::ConverterSilent, 12), Loss(2, LossCause::ConverterSilent, 12),
      Loss(3, LossCause::ConverterSilent, 12), Loss(4, LossCause::ConverterSilent, 12), Unanswered("1, 2, 3, 4")},
     {},
     kTimeOutMs,
     kTimeOutMs + StopSequence::kBoxWaitMs},
    {"a flood of actions",
     {Flood(), Flood(), Flood(), Flood()},
     Store::Well,
     {},
     {Loss(1, LossCause::Stopped, 28), Loss(2, LossCause::Stopped, 28), Loss(3, LossCause::Stopped, 28),
      Loss(4, LossCause::Stopped, 28)},
     {},
     5040,
     5045},
    {"a flood of actions and a store that hangs",
     {Flood(), Flood(), Flood(), Flood()},
     Store::Hangs,
     {},
     {Loss(1, LossCause::Stopped, 28), Loss(2, LossCause::Stopped, 28), Loss(3, LossCause::Stopped, 28),
      Loss(4, LossCause::Stopped, 28), Unanswered("1, 2, 3, 4")},
     {},
     5040,
     5040 + StopSequence::kBoxWaitMs},
    // A run begun just before the converters' time is over ends long past
    // it: config 0 gets what is left of its own, not the store's reply time
    // nor its usual wait.
    {"a converter that overruns its time and a store that hangs",
     {Overrun()},
     Store::Hangs,
     {},
     {Loss(1, LossCause::Stopped, 2), Unanswered("1")},
     {1, 2, 3},
     3 * 2450,
     StopSequence::kBoxMs},
    {"a store that takes no writes",
     {Drag()},
     Store::TakesNoWrites,
     {},
     {NotFreed("1", slotline::kNotFreedNoWrites)},
     {0, 1, 2, 3},
     -1,
     100 + kTimerWriteMs},
    {"a store that is gone",
     {Drag()},
     Store::Gone,
     {},
     {NotFreed("1", slotline::kNotFreedUnreachable)},
     {0, 1, 2, 3},
     -1,
     100 + kTimerWriteMs},
    {"a slot left after the signal is freed with the others",
     {Drag()},
     Store::Well,
     {2},
     {},
     {1, 3},
     -1,
     100 + kTimerWriteMs + 5},
};

class StopSequenceTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSequenceTest, StepsLinesConfigZeroAndTime)
{
    const StopCase& c = GetParam();
    Clock clock;
    // No earlier case's line holds one of this case by its second.
    ForgetLossLines();
    clock.now = 1000000;
    LossLine::UseClock(clock.Daemon());
    const qint64 signalled = clock.now;
    std::vector<std::unique_ptr<FakeSlot>> fakes;
    QVector<StopSlot*> occupied;
    for (size_t i = 0; i < c.converters.size(); ++i) {
        fakes.emplace_back(new FakeSlot(int(i), c.converters[i], clock));
        occupied << fakes.back().get();
    }
    FakeBoard board(c.store, clock);
    tovik::test::MessageLog log;

    ConfigBacking::Open();
    StopSequence(clock.Daemon(), signalled, clock.Settle()).Run(occupied, c.leftBefore, &board);
    ConfigBacking::Open();
    LossLine::UseClock(DaemonClock());

    // Each step asks every slot before the next begins; a converter
    // finishes (and takes what waited for that) once it took what waited,
    // while its time lasts.
    QStringList steps;
    for (QString step : clock.asked) {
        if (step == "Finish")
            step = "HandOver";
        if (steps.isEmpty() || steps.back() != step)
            steps << step;
    }
    EXPECT_EQ(steps, (QStringList{"Hear", "HandOver", "LetGo", "FreeSlots"}))
        << qPrintable(clock.asked.join(' '));
    if (clock.asked.contains("Finish")) {
        EXPECT_LT(clock.asked.indexOf("HandOver"), clock.asked.indexOf("Finish")) << qPrintable(clock.asked.join(' '));
    }
    for (const auto& fake : fakes) {
        EXPECT_TRUE(fake->refused);
        EXPECT_TRUE(fake->letGo);
    }
    EXPECT_EQ(log.Lines(QtWarningMsg), c.lines);
    EXPECT_EQ(board.shown, c.shownAfter);
    QVector<int> freeing = c.leftBefore;
    for (size_t i = 0; i < c.converters.size(); ++i)
        freeing << int(i);
    std::sort(freeing.begin(), freeing.end());
    EXPECT_EQ(board.asked, freeing);

    // Each step keeps to its deadline: the listeners are given what is left
    // of their time, config 0 what is left of its own.
    EXPECT_EQ(fakes.front()->heardWithin, milliseconds(StopSequence::kHearMs));
    const qint64 boardAt = board.askedAt - signalled;
    if (c.boardAtMs >= 0) {
        EXPECT_EQ(boardAt, c.boardAtMs);
    }
    EXPECT_EQ(board.given, milliseconds(std::min(StopSequence::kBoxMs - boardAt, StopSequence::kBoxWaitMs)));
    EXPECT_EQ(clock.now - signalled, c.endMs);
    EXPECT_LE(clock.now - signalled, StopSequence::kBoundMs);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopSequenceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// Each converter takes what waits for it beside the others: one with much
// to take, or a slow one, holds none of the others back, and each finishes
// while the time lasts.
TEST(StopSequenceOrderTest, ConvertersTakeWhatWaitsBesideEachOtherAndFinishWhileTheTimeLasts)
{
    Clock clock;
    Converter many = Flood();
    many.runs = 3;
    Converter slow = Overrun();
    slow.runs = 1;
    Converter one = Drag();
    FakeSlot first(0, many, clock);
    FakeSlot second(1, slow, clock);
    FakeSlot third(2, one, clock);
    FakeBoard board(Store::Well, clock);
    StopSequence(clock.Daemon(), 0, clock.Settle()).Run({&first, &second, &third}, {}, &board);
    // The slow one's run is the longest: the others' runs and timer went
    // meanwhile.
    EXPECT_EQ(board.askedAt, 2450);
    EXPECT_EQ(first.finishes, 1);
    EXPECT_EQ(second.finishes, 1);
    EXPECT_EQ(third.finishes, 1);

    // Past the converters' time nothing more is handed over or finished.
    Clock late;
    late.now = StopSequence::kConvertersMs;
    FakeSlot waiting(0, Drag(), late);
    FakeBoard box(Store::Well, late);
    StopSequence(late.Daemon(), 0, late.Settle()).Run({&waiting}, {}, &box);
    EXPECT_EQ(waiting.finishes, 0);
    EXPECT_EQ(box.askedAt, StopSequence::kConvertersMs);
    ConfigBacking::Open();
}

// At the signal itself, whatever the main thread does: clients' sets are
// refused, and a converter's read waits no longer than the commands' time
// after the signal.
TEST(StopSequenceAtSignalTest, RefusesSetsAndEndsTheCommandsWait)
{
    ConfigBacking::Open();
    const qint64 now = DaemonClock::MonotonicMs();
    StopSequence::AtSignal(now);
    EXPECT_TRUE(ConfigBacking::Closed());
    const int wait = serial::ReadWaitMs(1 << 30);
    EXPECT_LE(wait, StopSequence::kCommandsMs);
    EXPECT_GT(wait, 0);
    // Once the commands' time after the signal is over, a read takes what
    // is there.
    StopSequence::AtSignal(now - StopSequence::kCommandsMs);
    EXPECT_EQ(serial::ReadWaitMs(500), 0);
    serial::EndReadsBy(-1);
    ConfigBacking::Open();
}

} // namespace
