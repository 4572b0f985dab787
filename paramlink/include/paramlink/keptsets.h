// For a serving process that must keep some values elsewhere (a file on a
// disk) before it may acknowledge them: a client's set of such a parameter
// waits, unanswered and not yet in the config, until the process says
// whether it kept the value. Taken, it goes into the config, its change
// naming the client, and only then is the client answered; not kept, the
// client is refused with the process's reason and the config is as it was.
// Nothing the client was told is done is ever given back.
//
// One keeper per config: it takes the sets that wait, keeps them (one
// write for all of them), and settles them; sets that come meanwhile wait
// for its next turn.
#ifndef PARAMLINK_KEPTSETS_H
#define PARAMLINK_KEPTSETS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "paramlink/paramlinkexport.h"
#include "paramlink/valuekind.h"
#include "tovikconfig/paramtypes.h"

// A client's set that waits to be kept.
struct SetToKeep {
    eParam_t id = eParamID_None;
    ValueKind kind = ValueKind::Integer;
    std::int32_t intValue = 0;
    // The value of a string or data parameter.
    std::string bytes;
};

// At most this many sets wait for one config; a client's set past them is
// refused at once ("... sets wait to be kept ...").
constexpr std::size_t kMaxSetsToKeep = 1024;

// From now on a client's set of one of ids, once every check of the config
// would take it (a refusal of clients' sets, RefuseClientSetsOf, comes
// first), waits: waiting is then called, on the server's thread under the
// store's lock, so it may only wake the keeper. The ids replace those of
// an earlier call; empty ids: no set waits from now on (those waiting
// still wait to be settled). The process's own sets are never held. False
// for a config id the process keeps no store for.
PARAMLINK_EXPORT bool KeepClientSetsOf(eConfigID_t configID, const std::vector<eParam_t>& ids,
                                       std::function<void()> waiting);

// The sets that wait, in the order they came; they wait on, unanswered,
// until SettleSetsToKeep. Empty when none waits.
PARAMLINK_EXPORT std::vector<SetToKeep> TakeSetsToKeep(eConfigID_t configID);

// Settles the sets the last TakeSetsToKeep gave: with an empty refusal each
// goes into the config in its order, as its client's set, and only then is
// its client answered that it was taken; otherwise each client is answered
// refusal and the config does not change. A client gone meanwhile is
// answered nothing.
PARAMLINK_EXPORT bool SettleSetsToKeep(eConfigID_t configID, const std::string& refusal);

#endif
