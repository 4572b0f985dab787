// Whether a converter backs a converter's config (configs 1 to 4, one per
// slot). Only a wrapper carries a client's set to its converter: while none
// does, the store refuses clients' sets of the config with a reason, so
// none is acknowledged that nobody carries out. Reads go on showing the
// last values, and the daemon's own writes are taken as ever. From a stop
// signal on (Close), every config refuses them, whatever backs it, with a
// reason that says so: the converters are still there.
// Thread-safe.
#ifndef PORTVANE_CONFIGBACKING_H
#define PORTVANE_CONFIGBACKING_H

#include <string>

namespace ConfigBacking {

// Why clients' sets of the config are refused while nothing backs it.
std::string Refusal(int configId);
// Why clients' sets are refused once the daemon stops.
std::string StopRefusal();
// Takes clients' sets of the config while backed, else refuses them;
// refuses them once closed.
void Back(int configId, bool backed);
// The daemon stops: every converter's config refuses clients' sets from
// now on (also on a thread of its own, while the main thread is busy).
void Close();
// The manager starts: configs may be backed again.
void Open();
// Whether Close was called since the last Open.
bool Closed();

}

#endif
