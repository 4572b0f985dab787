#include <gtest/gtest.h>

#include "scanstep.h"

namespace {

using ScanStep::Action;
using ScanStep::Answer;
using ScanStep::Facts;
using ScanStep::Note;
using ScanStep::Opened;

// How a port's turn ends, by what became known of it: the rule in words,
// apart from the table's rows and their order.
struct Outcome {
    Action action;
    Note note;
};

Outcome Expected(const Facts& f)
{
    // Held by a wrapper, tried in this scan, or still in its pause outside
    // a hot-plug scan: passed over untouched.
    if (f.bound || f.tried || (!f.due && !f.hotPlug))
        return {Action::Pass, Note::None};
    // A port that does not open: a failure when due; a hot-plug scan's try
    // leaves its pause as it was.
    if (f.opened == Opened::No)
        return {Action::Pass, f.due ? Note::NotOpened : Note::None};
    switch (f.answer) {
    case Answer::NotYet:
        break;
    case Answer::Fatal:
        // A type not installed on the box holds it back before its answer.
        if (f.boxFault)
            return {Action::Pass, Note::WaitsForBox};
        return {Action::Pass, f.due ? Note::NoAnswer : Note::TriedEarly};
    case Answer::NoModuleType:
        return {Action::Pass, f.due ? Note::NoModuleType : Note::TriedEarly};
    case Answer::Usable:
        if (!f.hasWrapper)
            return {Action::Pass, Note::Identified};
        // A missing description holds a model that would run back before
        // its history does.
        if (f.boxFault)
            return {Action::Pass, Note::WaitsForBox};
        return f.take ? Outcome{Action::Take, Note::None} : Outcome{Action::Pass, Note::TriedEarly};
    }
    ADD_FAILURE() << "a turn decided before the converter answered";
    return {Action::Pass, Note::None};
}

// Whatever a port answers, its turn ends in a pass or a take after at most
// three steps (open, identify, decide), as the rule says and with the note
// it says, and only an opened port is closed: every combination of what
// can be known of a port.
TEST(ScanStepTest, EveryTurnEndsAfterOpenAndIdentifyAsTheRuleSays)
{
    const Answer answers[] = {Answer::Fatal, Answer::NoModuleType, Answer::Usable};
    for (int bits = 0; bits < 3 << 8; ++bits) {
        Facts f;
        f.bound = bits & 1;
        f.tried = bits & 2;
        f.hotPlug = bits & 4;
        f.due = bits & 8;
        const bool opens = bits & 16;
        f.boxFault = bits & 32;
        f.hasWrapper = bits & 64;
        f.take = bits & 128;
        const Answer answer = answers[bits >> 8];
        SCOPED_TRACE(bits);
        int steps = 0;
        for (;;) {
            const ScanStep::Step step = ScanStep::Next(f);
            ASSERT_LT(++steps, 4);
            if (step.action == Action::Open) {
                ASSERT_EQ(f.opened, Opened::NotYet);
                f.opened = opens ? Opened::Yes : Opened::No;
            } else if (step.action == Action::Identify) {
                ASSERT_EQ(f.opened, Opened::Yes);
                ASSERT_EQ(f.answer, Answer::NotYet);
                f.answer = answer;
            } else {
                const Outcome expected = Expected(f);
                EXPECT_EQ(step.action, expected.action);
                EXPECT_EQ(step.note, expected.note);
                EXPECT_EQ(step.closeLink, f.opened == Opened::Yes && step.action == Action::Pass);
                break;
            }
        }
    }
}

}
