// The option parser over tables of command-line words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QStringList>

#include "lumo/lumogetopts.h"

namespace {

// One getopt call's outcome: the result, the option letter (0: not
// checked), the argument ("<null>" for a null one) and the error text.
struct Step {
    bool result;
    char option;
    char const* argument;
    char const* error;
};

// options follows getopt form, where a letter followed by ':' takes an argument. nonOptions is the
// list expected once all steps have run, and errorAfter is the expected _error flag at that point.
struct Case {
    char const* name;
    char const* options;
    std::vector<char const*> words;
    std::vector<Step> steps;
    std::vector<char const*> nonOptions;
    bool errorAfter;
};

QString text(char const* s)
{
    return s && std::string(s) == "<null>" ? QString() : QString::fromLatin1(s);
}

const char* const kNull = "<null>";

// Words that are not options are collected in order and skipped. An argument may be attached
// ("-bvalue") or taken from the next word ("-b y"), even one starting with a dash. Only the first
// letter of a group counts. Once the words run out, getopt returns false and leaves the last
// option and argument as they were. The error text also persists across later successful calls, as
// the "lone dash" and "invalid letter" rows show.
const std::vector<Case> kCases = {
    {"mixed words", "ab:", {"x", "-a", "-bvalue", "-b", "y", "z"},
     {{true, 'a', kNull, ""}, {true, 'b', "value", ""}, {true, 'b', "y", ""}, {false, 'b', "y", ""}},
     {"x", "z"}, false},
    {"only the first letter of a group", "ab", {"-ab"}, {{true, 'a', kNull, ""}, {false, 'a', kNull, ""}}, {}, false},
    {"double dash is the letter '-'", "ab", {"--"}, {{false, '-', kNull, "--: invalid option"}}, {}, true},
    {"double dash allowed", "-a", {"--", "-a"}, {{true, '-', kNull, ""}, {true, 'a', kNull, ""}}, {}, false},
    {"lone dash", "a", {"-", "-a"}, {{false, 0, kNull, "Missing option"}, {true, 'a', kNull, "Missing option"}}, {},
     true},
    {"invalid letter", "ab", {"-q", "-b"},
     {{false, 'q', kNull, "-q: invalid option"}, {true, 'b', kNull, "-q: invalid option"}}, {}, true},
    {"missing argument", "f:", {"-f"}, {{false, 'f', kNull, "-f: missing argument"}}, {}, true},
    {"argument may start with a dash", "f:", {"-f", "-x"}, {{true, 'f', "-x", ""}, {false, 'f', "-x", ""}}, {}, false},
    {"empty word is a non-option", "a", {"", "-a", ""}, {{true, 'a', kNull, ""}, {false, 'a', kNull, ""}}, {"", ""},
     false},
    {"colon is compared like a letter", "a:", {"-:"}, {{true, ':', kNull, ""}}, {}, false},
    {"no words", "a", {}, {{false, 0, kNull, ""}}, {}, false},
    {"letter outside Latin-1 matches nothing", "a", {"-\xe2\x82\xac"},
     {{false, 0, kNull, "-\xe2\x82\xac: invalid option"}}, {}, true},
    {"argument after the previous option's argument is cleared", "ab:", {"-bv", "-a"},
     {{true, 'b', "v", ""}, {true, 'a', kNull, ""}}, {}, false},
};

TEST(LumoGetOpts, WordTables)
{
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        QStringList words;
        for (char const* w : c.words)
            words << QString::fromUtf8(w);
        LumoGetOpts opts;
        opts.set(words);
        // Each step is one getopt call. The option letter is checked only when the step gives one.
        for (size_t i = 0; i < c.steps.size(); ++i) {
            Step const& s = c.steps[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(opts.getopt(c.options), s.result);
            if (s.option) {
                // The letter is widened through quint8, so letters above 0x7f compare as positive
                // ints, matching how _option stores them.
                EXPECT_EQ(opts._option, int(quint8(s.option)));
            }
            EXPECT_EQ(opts._argument, text(s.argument));
            EXPECT_EQ(opts._argument.isNull(), std::string(s.argument) == kNull);
            EXPECT_EQ(opts._errorString, QString::fromUtf8(s.error));
        }
        QStringList nonOptions;
        for (char const* w : c.nonOptions)
            nonOptions << QString::fromLatin1(w);
        EXPECT_EQ(opts._nonOptions, nonOptions);
        // _error stays set once any call has failed, even if later calls succeeded.
        EXPECT_EQ(opts._error, c.errorAfter);
    }
}

TEST(LumoGetOpts, SetStartsAfresh)
{
    LumoGetOpts opts;
    EXPECT_FALSE(opts._error);
    EXPECT_EQ(opts._option, 0);
    EXPECT_TRUE(opts._errorString.isNull());
    opts.set(QStringList{QStringLiteral("-z"), QStringLiteral("w"), QStringLiteral("-f")});
    // The first call fails on -z, which "f:" does not list, and sets _error. The second call
    // stores "w" as a non-option, then fails on -f because no word is left for its argument. The
    // error text now names -f, replacing the earlier one.
    EXPECT_FALSE(opts.getopt("f:"));
    EXPECT_TRUE(opts._error);
    EXPECT_FALSE(opts.getopt("f:"));
    EXPECT_EQ(opts._errorString, QStringLiteral("-f: missing argument"));
    EXPECT_EQ(opts._nonOptions, QStringList{QStringLiteral("w")});

    opts.set(QStringList{QStringLiteral("-f"), QStringLiteral("name")});
    EXPECT_FALSE(opts._error);
    EXPECT_EQ(opts._option, 0);
    EXPECT_TRUE(opts._errorString.isNull());
    EXPECT_TRUE(opts._argument.isNull());
    EXPECT_TRUE(opts._nonOptions.isEmpty());
    // A null option string changes nothing and uses up no word.
    EXPECT_FALSE(opts.getopt(nullptr));
    // _args holds the words not yet consumed. The option and its argument word are both taken out
    // by the next call.
    EXPECT_EQ(opts._args.size(), 2);
    EXPECT_TRUE(opts.getopt("f:"));
    EXPECT_EQ(opts._argument, QStringLiteral("name"));
    EXPECT_TRUE(opts._args.isEmpty());
}

} // namespace
