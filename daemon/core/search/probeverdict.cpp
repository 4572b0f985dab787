/*
 * Never takes a fatal result; takes any other when due, and early unless it repeats a before-run
 * loss's result.
 */
#include "probeverdict.h"

#include "connectresult.h"

namespace ProbeVerdict {

Verdict For(const PortHistory& history, int result, bool due)
{
    Verdict verdict;
    if (ConnectResult::IsFatal(result))
        return verdict;
    const bool failsAsBefore = history.loss == Loss::BeforeRun && result == history.lostResult;
    verdict.take = due || !failsAsBefore;
    verdict.takenAgain = verdict.take && history.out;
    return verdict;
}

}
