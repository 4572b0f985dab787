#include "probeverdict.h"

#include "connectresult.h"

namespace ProbeVerdict {

Verdict For(const PortHistory& history, int result)
{
    Verdict verdict;
    verdict.logResult = result != 0 && (!history.answered || history.lastResult != result);
    if (ConnectResult::IsFatal(result))
        return verdict;
    verdict.take = result == 0 || !history.lostDegraded;
    verdict.logLeftOut = !verdict.take && !history.leftOut;
    return verdict;
}

}
