// Whether a converter backs a converter's config (configs 1 to 4, one per
// slot). Only a wrapper carries a client's set to its converter: while none
// does, the store refuses clients' sets of the config with a reason, so
// none is acknowledged that nobody carries out. Reads go on showing the
// last values, and the daemon's own writes are taken as ever.
#ifndef PORTVANE_CONFIGBACKING_H
#define PORTVANE_CONFIGBACKING_H

#include <string>

namespace ConfigBacking {

// Why clients' sets of the config are refused while nothing backs it.
std::string Refusal(int configId);
// Takes clients' sets of the config while backed, else refuses them.
void Back(int configId, bool backed);

}

#endif
