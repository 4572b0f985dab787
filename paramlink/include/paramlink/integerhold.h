// Whose integer sets one of this process's configs holds to its table
// (HoldIntegersToTable, configlink.h).
#ifndef PARAMLINK_INTEGERHOLD_H
#define PARAMLINK_INTEGERHOLD_H

enum class IntegerHold {
    // None: any integer is taken and the config's wrapper decides what to
    // make of it, as every config starts.
    None,
    // The sets of the socket server's clients only; the process's own sets
    // through its configs (what a device reports, say) are taken as they
    // come.
    ClientSets,
    // Every set, the process's own and its clients' alike.
    EverySet,
};

#endif
