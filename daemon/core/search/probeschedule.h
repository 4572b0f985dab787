// When to look at a converter port again. A port whose probe found no
// converter to take (it did not open, gave no usable answer, or its
// converter's module type could not be read) or whose converter was lost
// is probed again after a pause. The pause doubles from
// the first to the longest only while the port fails in the same way again
// (the same kind of failure, in a row); a failure of another kind, or a
// converter lost after it ran, waits the first pause; so does each probe
// of a converter that answers busy past the bound, too slowly or too late:
// it shows it is there, and a probe of it costs the others nothing. A port whose
// converter was identified is left alone by the searches that follow the
// pauses, held or without a model wrapper, until its node is made anew
// (hot-plug of that port). A port whose converter cannot run for want of a
// hardware description on the box waits, with no pause, until the
// description files change. Ports never seen are due at once, and so is a
// port whose converter went with its node (unplugged, or plugged in again
// on a new node): nothing of its history stays. Each port
// also keeps what the verdict on its next answer needs. Times are
// milliseconds of a monotonic clock handed in by the caller.
#ifndef PORTVANE_PROBESCHEDULE_H
#define PORTVANE_PROBESCHEDULE_H

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/portnode.h"
#include "probeverdict.h"

class ProbeSchedule {
public:
    static constexpr qint64 kFirstPauseMs = 2000;
    static constexpr qint64 kLongestPauseMs = 30000;

    // The pause after the given number of failures of one kind in a row
    // (1 or more).
    static qint64 PauseAfter(int failures);

    // Ways a probe or a taken converter fails.
    enum class Failure {
        NotOpened,     // the port did not open (said nowhere)
        NoAnswer,      // no usable answer: a fatal identification result
        NoModuleInfo,  // an answer that left the module type unread
        LostBeforeRun, // taken, and lost before it ran
        LostAfterRun,  // taken, ran, and was lost
        Busy,          // answered busy past the bound, at a probe or taken
        Slow,          // its answers trickled in too slowly, the same
        Late,          // its answers began past their bound, the same
    };
    // A failure of a converter that answered, but not in time: its pause
    // does not grow.
    static bool Answering(Failure failure)
    {
        return failure == Failure::Busy || failure == Failure::Slow || failure == Failure::Late;
    }

    // What a failure or a loss did to the port.
    struct Step {
        qint64 pause = 0;
        // The port had a converter taken, or was new: it goes out now. A
        // port that did not open never goes out.
        bool wentOut = false;
    };

    // The port's node as a search finds it. A node other than the one
    // seen before (gone and back, or replaced) makes the port new: its
    // history and pause are forgotten.
    void Meet(const QString& port, const PortNode& node);
    // The port opened on the node: whatever set it up (its mode and group,
    // just after a plug-in) is done by then, and this node is the port's,
    // its history kept.
    void OpenedOn(const QString& port, const PortNode& node);
    // Whether the port's node is another than the one met or opened on
    // (gone, or made anew); false for a port not known.
    bool Moved(const QString& port, const PortNode& node) const;
    // The converter taken on the port went with its node, which is now
    // node (all zero: none): the port is new, due at once, and the next
    // search is due at once too.
    void Unplugged(const QString& port, const PortNode& node);
    bool IsDue(const QString& port, qint64 now) const;
    // A probe at the end of the port's pause that took no converter.
    Step Failed(const QString& port, Failure failure, qint64 now);
    // A hot-plug scan probed the port before its pause ended and took no
    // converter: only counted, the pause and the history stay.
    void TriedEarly(const QString& port);
    // The converter was taken with the result: the port is held and not
    // due. Its failures stay until it is lost after it ran.
    void Taken(const QString& port, int result);
    // The converter taken on the port was lost, after it ran or before;
    // one let go for busy or slow answers fails as such (how).
    Step Lost(const QString& port, bool ran, qint64 now, Failure how = Failure::NotOpened);
    // The converter was taken with the result and lost while its wrapper
    // was brought up: a failed probe (kind how, or LostBeforeRun), the
    // port out as it was or from now on, its history that of a converter
    // lost before it ran.
    Step LostWhileTaken(const QString& port, int result, qint64 now, Failure how = Failure::NotOpened);
    // The kind of the port's last failure while it fails; NotOpened for a
    // port that does not.
    Failure LastFailure(const QString& port) const;
    // A converter without a model wrapper was identified: not due until
    // the port is new again. True when the port was not identified so
    // already.
    bool Identified(const QString& port);
    // The converter cannot run for want of a hardware description on the
    // box, as the description files stood at boxState: not due until they
    // change (BoxChanged) or the port is new again. True when the port did
    // not wait for that state already.
    bool WaitsForBox(const QString& port, quint64 boxState);
    // The description files now stand at boxState: the ports that wait for
    // another state are due at once.
    void BoxChanged(quint64 boxState);
    bool AnyWaitsForBox() const;
    // Identified without a model wrapper, or waiting for the description
    // files: left alone, whether a slot is free or not.
    bool LeftAlone(const QString& port) const;
    // The ports unplugged since a search last met them.
    QStringList UnpluggedPorts() const;
    // Failures of one kind in a row that the next pause grows from; 0 for
    // a port not known or identified without a wrapper.
    int Failures(const QString& port) const;
    // What the port showed so far; a fresh history for a port not known.
    ProbeVerdict::PortHistory HistoryOf(const QString& port) const;

    // Forgets the ports that are not in the list: those gone from the
    // machine.
    void KeepOnly(const QStringList& kept);
    int Size() const { return _ports.size(); }

    // Milliseconds until the first failed port is due, 0 when one is due
    // now or a port was unplugged since the last search met it; -1 when
    // no failed port waits. Ports being probed now (busy) are left out.
    qint64 NextDueIn(qint64 now, const QSet<QString>& busy = QSet<QString>()) const;

private:
    struct Entry {
        PortNode node;
        // Of the last failure's kind, in a row.
        int failures = 0;
        Failure lastFailure = Failure::NotOpened;
        qint64 dueAt = 0;
        // Held by a wrapper, or identified without one: not due.
        bool settled = false;
        // Identified without a wrapper.
        bool withoutWrapper = false;
        // The result the held converter was taken with.
        int takenWith = 0;
        // Waits for the description files to leave this state.
        bool waitsForBox = false;
        quint64 boxState = 0;
        ProbeVerdict::PortHistory history;
        // Unplugged since a search last met it: the next search is due.
        bool anew = false;
    };
    static Step Fail(Entry& entry, Failure failure, qint64 now);
    QHash<QString, Entry> _ports;
};

#endif
