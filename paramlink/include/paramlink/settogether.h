// Several values of one config set as one: for a writer whose values only
// make sense together (a device slot's name, serial number, type and
// status, and the count of slots), so that a store that hangs, or a
// deadline that passes, never leaves some of them set and the others not.
#ifndef PARAMLINK_SETTOGETHER_H
#define PARAMLINK_SETTOGETHER_H

#include <cstdint>
#include <string>
#include <vector>

#include "paramlink/paramlinkexport.h"
#include "paramlink/valuekind.h"
#include "tovikconfig/paramtypes.h"

class Config;

struct ValueToSet {
    eParam_t id = eParamID_None;
    ValueKind kind = ValueKind::Integer;
    // For ValueKind::Integer; bytes for the others.
    std::int32_t intValue = 0;
    std::string bytes;
};

enum class Together {
    // The store took every value.
    Taken,
    // The store refused one or more of them (LastWriteRefusal of the
    // calling thread says why it refused the first) and took the others.
    Refused,
    // None was sent: the link was away, a ReplyDeadline had passed, or the
    // socket could not take them all at once (a store that has hung for
    // long); the store holds none of them.
    NotSent,
    // All were sent and not every answer came (a ReplyDeadline or the
    // reply timeout passed, or the link dropped): the store may take them,
    // all of them in order, once it goes on.
    NoAnswer,
};

// For a socket config, the values go out in one write of its socket or not
// at all, and the call waits for the store's answers; the store takes them
// one after the other as it reads them, so a reader may see it between two
// of them, never after it stopped with some taken (unless it refuses one,
// or dies). A config of this process's store sets them in turn. sequences,
// when given, receives the number of each set made (LastWriteSequence's,
// for EventOrigin::sequence), in order; afterwards the calling thread's
// last set is the last value's. Nothing to set is Taken.
PARAMLINK_EXPORT Together SetValuesTogether(Config* config, const std::vector<ValueToSet>& values,
                                            std::vector<std::uint32_t>* sequences = nullptr);

#endif
