#include <gtest/gtest.h>

#include "scanstep.h"

namespace {

using ScanStep::Action;
using ScanStep::Answer;
using ScanStep::Facts;
using ScanStep::Note;
using ScanStep::Opened;

// A port the search meets: due after its pause, or in a hot-plug scan
// before its pause ends.
Facts Due()
{
    Facts f;
    f.due = true;
    return f;
}

Facts Early()
{
    Facts f;
    f.hotPlug = true;
    return f;
}

Facts With(Facts f, Opened opened, Answer answer = Answer::NotYet)
{
    f.opened = opened;
    f.answer = answer;
    return f;
}

// An answer of a model with a wrapper, taken by the verdict unless said.
Facts Usable(Facts f, bool take = true)
{
    f = With(f, Opened::Yes, Answer::Usable);
    f.hasWrapper = true;
    f.take = take;
    return f;
}

Facts NoWrapper(Facts f)
{
    f.hasWrapper = false;
    return f;
}

Facts BoxFault(Facts f)
{
    f.boxFault = true;
    return f;
}

Facts Bound(Facts f)
{
    f.bound = true;
    return f;
}

Facts Tried(Facts f)
{
    f.tried = true;
    return f;
}

TEST(ScanStepTest, EachPortsTurnFromWhatIsKnown)
{
    const struct {
        const char* name;
        Facts facts;
        Action action;
        Note note;
        bool closeLink;
    } cases[] = {
        {"held by a wrapper", Bound(Due()), Action::Pass, Note::None, false},
        {"held by a wrapper, hot-plug", Bound(Early()), Action::Pass, Note::None, false},
        {"tried in this scan", Tried(Due()), Action::Pass, Note::None, false},
        {"tried in this hot-plug scan", Tried(Early()), Action::Pass, Note::None, false},
        {"pause runs", Facts(), Action::Pass, Note::None, false},
        {"due", Due(), Action::Open, Note::None, false},
        {"pause runs, hot-plug", Early(), Action::Open, Note::None, false},
        {"due, does not open", With(Due(), Opened::No), Action::Pass, Note::NotOpened, false},
        {"hot-plug, does not open: its pause stays", With(Early(), Opened::No), Action::Pass, Note::None, false},
        {"opened", With(Due(), Opened::Yes), Action::Identify, Note::None, false},
        {"opened by a hot-plug scan", With(Early(), Opened::Yes), Action::Identify, Note::None, false},
        // A port without a usable answer, or whose converter's module type
        // could not be read, is closed and passed over; the search goes on.
        {"due, fatal", With(Due(), Opened::Yes, Answer::Fatal), Action::Pass, Note::NoAnswer, true},
        {"hot-plug, fatal", With(Early(), Opened::Yes, Answer::Fatal), Action::Pass, Note::TriedEarly, true},
        {"due, module type unread", With(Due(), Opened::Yes, Answer::NoModuleType), Action::Pass,
         Note::NoModuleType, true},
        {"hot-plug, module type unread", With(Early(), Opened::Yes, Answer::NoModuleType), Action::Pass,
         Note::TriedEarly, true},
        {"model without a wrapper", NoWrapper(Usable(Due())), Action::Pass, Note::Identified, true},
        {"model without a wrapper, hot-plug", NoWrapper(Usable(Early())), Action::Pass, Note::Identified, true},
        {"taken", Usable(Due()), Action::Take, Note::None, false},
        {"taken by a hot-plug scan", Usable(Early()), Action::Take, Note::None, false},
        {"left out by the verdict", Usable(Early(), false), Action::Pass, Note::TriedEarly, true},
        // What is missing on the box holds a converter back before its
        // answer or its history does.
        {"description missing", BoxFault(Usable(Due())), Action::Pass, Note::WaitsForBox, true},
        {"description missing, hot-plug", BoxFault(Usable(Early())), Action::Pass, Note::WaitsForBox, true},
        {"description missing, left out by the verdict", BoxFault(Usable(Early(), false)), Action::Pass,
         Note::WaitsForBox, true},
        {"type not installed (fatal)", BoxFault(With(Due(), Opened::Yes, Answer::Fatal)), Action::Pass,
         Note::WaitsForBox, true},
        {"type not installed, hot-plug", BoxFault(With(Early(), Opened::Yes, Answer::Fatal)), Action::Pass,
         Note::WaitsForBox, true},
        {"description missing, model without a wrapper", BoxFault(NoWrapper(Usable(Due()))), Action::Pass,
         Note::Identified, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScanStep::Step step = ScanStep::Next(c.facts);
        EXPECT_EQ(step.action, c.action);
        EXPECT_EQ(step.note, c.note);
        EXPECT_EQ(step.closeLink, c.closeLink);
    }
}

// Whatever a port answers, its turn ends in a pass or a take after at most
// three steps (open, identify, decide), and only an opened port is closed.
// A take needs a usable answer with a module type read.
TEST(ScanStepTest, EveryTurnEndsAfterOpenAndIdentify)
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
                EXPECT_EQ(step.closeLink, f.opened == Opened::Yes && step.action == Action::Pass);
                if (step.action == Action::Take) {
                    EXPECT_TRUE(f.answer == Answer::Usable && f.hasWrapper && f.take && !f.boxFault);
                }
                break;
            }
        }
    }
}

}
