// Whether a config's listeners have heard every change of its store: for a
// process that stops, which refuses clients' changes first and then wants
// those already taken, without writing anything to find out.
#ifndef PARAMLINK_LISTENERSHEARD_H
#define PARAMLINK_LISTENERSHEARD_H

#include <chrono>

#include "paramlink/paramlinkexport.h"

class Config;

// Waits at most within until the config's listeners have heard every
// change the library had for them when the call began (for a config of
// this process's store, every change made before the call; for a socket
// config, those its link had read); a change dropped because they fell
// behind counts as heard. True when they have. unheard, when given, then
// counts the changes made by other writers (not through this config) that
// still wait for them; a change being handed to them at that moment is
// not counted. False, with unheard 0, for a config of another library.
PARAMLINK_EXPORT bool WaitListenersHeard(Config* config, std::chrono::milliseconds within, int* unheard = nullptr);

#endif
