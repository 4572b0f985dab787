// Set to event through the library: one socket config's acknowledged set
// until another socket config of this process, with a listener, has it;
// the median and 99th percentile, and what each event cost this process
// (CPU, context switches, system calls).
#ifndef PARAMLINK_SETTOEVENT_H
#define PARAMLINK_SETTOEVENT_H

#include <benchmark/benchmark.h>

namespace bench {

void MeasureSetToEvent(benchmark::State& state);

} // namespace bench

#endif
