// What of a config's clients' sets its converter did not take, and the
// lines that say so (LossLine), by cause:
// - actions the backlog dropped at its bound, said as soon as they are
//   counted here;
// - the sets of the runs handed to the wrapper since the changes last
//   reached the converter (DeviceWrapper::ChangesReached: it took the
//   write that carries them): given up when the converter is lost or let
//   go before they did;
// - the same sets, given up at once while the converter is kept, when it
//   refuses its configuration writes;
// - the sets of a change the converter refused on its own (a new module
//   name), said at once;
// - what still waits when the connection goes, with why it goes.
// Invariant: _unreached counts the sets handed over since the changes last
// reached the converter (_reachedAtHandOver, ChangesReached as it stood at
// the last hand-over); each set goes into a line once at most. Main thread
// only.
#ifndef PORTVANE_LOSSLEDGER_H
#define PORTVANE_LOSSLEDGER_H

#include <QtGlobal>

#include "lossline.h"

class LossLedger {
public:
    explicit LossLedger(int configId) : _configId(configId) {}

    // A run standing for sets was handed over; reached: ChangesReached
    // just before.
    void HandedOver(int sets, quint64 reached);
    // Actions dropped at the backlog's bound: said now.
    void Dropped(int count);
    // The converter goes (lost, or let go by the stop): why what is left is
    // given up, and, when the changes have not reached it since the last
    // hand-over (reached: ChangesReached now), the runs handed over since
    // they last did are given up with it. alsoGivenUp: further sets given up for that
    // cause (what never reached the wrapper's queue). Only the first call
    // counts.
    void Closing(LossCause cause, quint64 reached, int alsoGivenUp = 0);
    // The converter is kept but does not take the changes: the runs handed
    // over since they last reached it (reached: ChangesReached now) are
    // given up for cause and said now.
    void GiveUpUnreached(LossCause cause, quint64 reached);
    // Sets of the runs handed over were refused on their own: given up for
    // cause, said now, and no longer among the unreached.
    void GiveUpSets(LossCause cause, int sets);
    // The connection goes: the sets that still wait and those Closing gave
    // up are said, with its cause (Stopped when none was given).
    void Close(int waitingSets);

    LossCause Cause() const { return _cause; }
    // The sets handed over since the changes last reached the converter.
    int Unreached() const { return _unreached; }

private:
    const int _configId;
    LossCause _cause = LossCause::Stopped;
    quint64 _reachedAtHandOver = 0;
    int _unreached = 0;
    // Given up at Closing, said at Close.
    int _givenUp = 0;
    bool _closing = false;
    bool _closed = false;
};

#endif
