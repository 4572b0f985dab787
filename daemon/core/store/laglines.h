// The lines of a converter that falls behind its clients' sets and catches
// up (LagWatch), one form each (%1 the config, %2 the port, %3 how far
// behind now, or the most it was, in whole seconds); the operator's page
// quotes them and its docs test reads them here.
#ifndef PORTVANE_LAGLINES_H
#define PORTVANE_LAGLINES_H

namespace lagline {

constexpr char kBehind[] = "Config %1: the converter on %2 is %3 s behind its clients' sets: the config shows "
                           "values it does not hold yet";
constexpr char kCaughtUp[] = "Config %1: the converter on %2 is no longer behind its clients' sets (it was up "
                             "to %3 s behind)";

} // namespace lagline

#endif
