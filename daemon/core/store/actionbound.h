// The most clients' actions that wait for a config's converter
// (EventBacklog::kMaxActions): the next drops the oldest, and the loss line
// of the dropped ones names the bound (LossCause::ActionsOverBound).
#ifndef PORTVANE_ACTIONBOUND_H
#define PORTVANE_ACTIONBOUND_H

constexpr int kMaxWaitingActions = 64;

#endif
