/*
 * Fatal results are refused. One lost before running and answering alike waits for the longest
 * pause.
 */
#include "probeverdict.h"

#include "connectresult.h"

namespace ProbeVerdict {

Verdict For(const PortHistory& history, int result)
{
    Verdict verdict;
    if (ConnectResult::IsFatal(result))
        return verdict;
    verdict.take = !(history.loss == Loss::BeforeRun && result == history.lostResult) || history.longestPause;
    verdict.takenAgain = verdict.take && history.out;
    return verdict;
}

}
