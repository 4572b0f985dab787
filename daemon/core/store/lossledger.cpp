#include "lossledger.h"

void LossLedger::HandedOver(int sets, quint64 reached)
{
    // The changes reached the converter since the last run: that run and
    // every one before it did.
    if (reached != _reachedAtHandOver) {
        _reachedAtHandOver = reached;
        _unreached = 0;
    }
    _unreached += sets;
}

void LossLedger::Dropped(int count)
{
    LossLine::For(_configId, LossCause::ActionsOverBound).GaveUp(count);
}

void LossLedger::Closing(LossCause cause, quint64 reached, int alsoGivenUp)
{
    // A converter ends once: what it left is counted then, with the cause
    // of its end, and never again.
    if (_closing)
        return;
    _cause = cause;
    _closing = true;
    _givenUp += alsoGivenUp;
    if (reached == _reachedAtHandOver)
        _givenUp += _unreached;
    _unreached = 0;
}

void LossLedger::GiveUpUnreached(LossCause cause, quint64 reached)
{
    if (_closing || reached != _reachedAtHandOver || _unreached == 0)
        return;
    const int givenUp = _unreached;
    _unreached = 0;
    LossLine::For(_configId, cause).GaveUp(givenUp);
}

void LossLedger::GiveUpSets(LossCause cause, int sets)
{
    if (_closing || sets <= 0)
        return;
    _unreached -= qMin(sets, _unreached);
    LossLine::For(_configId, cause).GaveUp(sets);
}

void LossLedger::Close(int waitingSets)
{
    if (_closed)
        return;
    _closed = true;
    const int givenUp = waitingSets + _givenUp;
    _givenUp = 0;
    if (givenUp > 0)
        LossLine::For(_configId, _cause).GaveUp(givenUp);
}
