/*
 * Builds stop views; the default view asks StopSignals whether a stop signal came.
 */
#include "stopview.h"

#include "stopsignals.h"

StopView::StopView() : StopView(&StopSignals::Came) {}

// One begun flag per view made here, shared by all its copies.
StopView::StopView(std::function<bool()> signalled)
    : _signalled(std::move(signalled)), _begun(std::make_shared<std::atomic<bool>>(false))
{
}
