// The one-shot get and set of the command line.
#ifndef KNOBCTL_ONESHOT_H
#define KNOBCTL_ONESHOT_H

#include <string>

class Knobctl;

// Statuses of the one-shot operations.
constexpr int kOneShotDone = 0;
constexpr int kOneShotNoSuchParam = 1;
constexpr int kOneShotIntegerRefused = 2;
constexpr int kOneShotStringRefused = 3;

// The value of the parameter with exactly this id name, printed alone.
// Without one, nothing on Out: "Get failed" and the reason on Err.
int OneShotGet(Knobctl& knobctl, std::string idName);
// Sets the parameter with exactly this id name; an integer is read as the
// shell's set reads it (ReadIntegerText), and one that is not is not sent.
// Prints "true" or "false" (the reason on Err); for no such parameter,
// nothing on Out, "Set failed" and the reason on Err.
int OneShotSet(Knobctl& knobctl, std::string idName, std::string value);

#endif
