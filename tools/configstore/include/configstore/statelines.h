// The lines the box's store writes, as forms: %1, %2, ... stand for what a
// line fills in (Fill), a count with its noun among them ("2 saved
// values"). Every line starts with kPrefix. tovik-configstore(8)'s
// DIAGNOSTICS quotes each form, which a docs test holds to this list.
#ifndef CONFIGSTORE_STATELINES_H
#define CONFIGSTORE_STATELINES_H

#include <cstddef>
#include <initializer_list>
#include <string>

namespace stateline {

constexpr char kPrefix[] = "configstore: ";

// The program's start and stop.
constexpr char kServing[] = "serving config 0 on port %1";
constexpr char kStopping[] = "stopping on signal %1";
constexpr char kCannotServe[] = "cannot serve on port %1";
constexpr char kCannotKeep[] = "cannot keep state in %1: %2";
constexpr char kTableIncomplete[] = "the box table is incomplete (%1 parameters)";

// The state file taken at start.
constexpr char kNoFile[] = "no state file %1 yet: every value starts from its default";
constexpr char kTook[] = "took %1 from %2";
// A file not taken whole: each problem, then where the file went and what
// it gave (kAllDefaults or kTookSome), then what it left at its defaults.
constexpr char kLineProblem[] = "state file %1: line %2: %3";
constexpr char kFileProblem[] = "state file %1: %2";
constexpr char kMoreProblems[] = "state file %1: %2 more problems";
constexpr char kKeptAside[] = "state file %1 kept as %2; %3";
constexpr char kNotKeptAside[] = "state file %1 cannot be kept aside (%2); %3; it is written over";
constexpr char kAllDefaults[] = "every value starts from its default";
constexpr char kTookSome[] = "took %1 from it: %2; the others start from their defaults";
constexpr char kAtDefaults[] = "state file %1: at their defaults: %2";
constexpr char kRemovedKeptAside[] = "state folder %1: removed the older %2 kept aside, as only the newest %3 are kept: %4";
constexpr char kCannotRemove[] = "state folder %1: cannot remove an older file kept aside: %2";
// A stop that could not write what it had acknowledged, said at the next
// start.
constexpr char kStopLost[] = "state file %1: the store's stop at %2 UTC could not write values it had acknowledged, "
                             "which its last line named: they start from this file's values; set them again";

// Writes.
constexpr char kWriteFailed[] = "state file %1: %2; sets of the persisting parameters are refused until it can be "
                                "written";
constexpr char kWrittenAgain[] = "state file %1: written again; sets of the persisting parameters are taken again";
// The stop's write failed; what it lost is one of the three.
constexpr char kNotWrittenAtStop[] = "state file %1: not written at the stop (%2): %3";
constexpr char kNothingLost[] = "nothing acknowledged is lost";
constexpr char kLost[] = "%1 lost: the next start takes %2";
constexpr char kNotListed[] = "the store's values cannot be listed";
// After kLost when the next start cannot be told.
constexpr char kCannotSaySo[] = "; the next start cannot say so (%1)";

// The folder's path leads elsewhere.
constexpr char kFolderMoved[] = "state folder %1 is no longer the folder this store holds, which is now at %2; the "
                                "next start reads %1, so values are written there";
constexpr char kFoundKeptAside[] = "state file %1 found there is kept as %2; the store's values are written in its "
                                   "place";
constexpr char kFoundNotKeptAside[] = "state file %1 found there cannot be kept aside (%2); it is written over";

// Every form above that stands for a whole line, in this order.
constexpr const char* kLines[] = {kServing,         kStopping,      kCannotServe,  kCannotKeep,    kTableIncomplete,
                                  kNoFile,          kTook,          kLineProblem,  kFileProblem,   kMoreProblems,
                                  kKeptAside,       kNotKeptAside,  kAtDefaults,   kRemovedKeptAside,
                                  kCannotRemove,    kStopLost,      kWriteFailed,  kWrittenAgain,  kNotWrittenAtStop,
                                  kFolderMoved,     kFoundKeptAside, kFoundNotKeptAside};

// The form with %1, %2, ... replaced by args in turn (a %N past them stays).
std::string Fill(const char* form, std::initializer_list<std::string> args);

// "1 saved value", "2 saved values": a count and its noun, for a form.
std::string Count(size_t count, const char* what);

} // namespace stateline

#endif
