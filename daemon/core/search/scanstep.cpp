#include "scanstep.h"

namespace ScanStep {

namespace {

// A condition on a fact: don't care, no, yes; or a stage's value.
enum Is : signed char { _ = -1, N = 0, Y = 1 };
constexpr signed char kAny = -1;
constexpr signed char O(Opened o) { return static_cast<signed char>(o); }
constexpr signed char A(Answer a) { return static_cast<signed char>(a); }

struct Row {
    Is bound, tried, hotPlug, due;
    signed char opened, answer;
    Is boxFault, hasWrapper, take;
    Step step;
};

constexpr Step kPass{Action::Pass, Note::None, false};
constexpr Step PassClosed(Note note) { return Step{Action::Pass, note, true}; }

// The first row that matches decides.
const Row kRows[] = {
    // bound tried hot due  opened              answer              box wrapper take
    {Y, _, _, _, kAny, kAny, _, _, _, kPass},                        // a wrapper holds it
    {_, Y, _, _, kAny, kAny, _, _, _, kPass},                        // once per scan
    {_, _, N, N, kAny, kAny, _, _, _, kPass},                        // waits for its pause
    {_, _, _, _, O(Opened::NotYet), kAny, _, _, _, {Action::Open, Note::None, false}},
    {_, _, _, Y, O(Opened::No), kAny, _, _, _, {Action::Pass, Note::NotOpened, false}},
    {_, _, _, N, O(Opened::No), kAny, _, _, _, kPass},               // its pause stays
    {_, _, _, _, O(Opened::Yes), A(Answer::NotYet), _, _, _, {Action::Identify, Note::None, false}},
    // Held back by the box: the type is not installed, or the description
    // of a model that would run does not load.
    {_, _, _, _, kAny, A(Answer::Fatal), Y, _, _, PassClosed(Note::WaitsForBox)},
    {_, _, _, _, kAny, A(Answer::Usable), Y, Y, _, PassClosed(Note::WaitsForBox)},
    // Failures of the converter: its own pause, the search goes on.
    {_, _, _, Y, kAny, A(Answer::Fatal), _, _, _, PassClosed(Note::NoAnswer)},
    {_, _, _, Y, kAny, A(Answer::NoModuleType), _, _, _, PassClosed(Note::NoModuleType)},
    {_, _, _, N, kAny, A(Answer::Fatal), _, _, _, PassClosed(Note::TriedEarly)},
    {_, _, _, N, kAny, A(Answer::NoModuleType), _, _, _, PassClosed(Note::TriedEarly)},
    {_, _, _, _, kAny, kAny, _, N, _, PassClosed(Note::Identified)},
    {_, _, _, _, kAny, kAny, _, Y, N, PassClosed(Note::TriedEarly)}, // left out until its pause ends
    {_, _, _, _, kAny, kAny, _, Y, Y, {Action::Take, Note::None, false}},
};

bool Matches(Is is, bool fact)
{
    return is == _ || (is == Y) == fact;
}

bool Matches(signed char is, signed char fact)
{
    return is == kAny || is == fact;
}

}

Step Next(const Facts& f)
{
    for (const Row& r : kRows) {
        if (Matches(r.bound, f.bound) && Matches(r.tried, f.tried) && Matches(r.hotPlug, f.hotPlug) &&
            Matches(r.due, f.due) && Matches(r.opened, O(f.opened)) && Matches(r.answer, A(f.answer)) &&
            Matches(r.boxFault, f.boxFault) && Matches(r.hasWrapper, f.hasWrapper) && Matches(r.take, f.take))
            return r.step;
    }
    return kPass;
}

}
