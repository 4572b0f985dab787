// The store's state file as bytes: config 0's persisting values in plain
// text, one line each, between a version line and an end line.
//
//   tovik-configstore state 1
//   eParamID_IPConfig 2
//   eParamID_SystemName "studio box"
//   end
//
// An integer is written in decimal; a string or data value in double
// quotes, where printable ASCII stands as it is but for '"' and '\', which
// are escaped as \" and \\, and every other byte is \xHH. Lines are written
// ending in a line feed; a file whose lines end in CR LF or CR alone reads
// the same. Pure functions: the reading and writing of files is
// statedir.h's.
#ifndef CONFIGSTORE_STATEFILE_H
#define CONFIGSTORE_STATEFILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace configstate {

constexpr char kVersionLine[] = "tovik-configstore state 1";
constexpr char kEndLine[] = "end";
// A file larger than this is not read: config 0's persisting values, each
// at the store's longest and every byte escaped, take well under 1 MiB.
constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;
// Problems past this many are counted, not kept.
constexpr size_t kMaxProblems = 20;

struct SavedValue {
    // Its line in the file it was read from (0: not read from a file).
    size_t line = 0;
    std::string idName;
    bool integer = false;
    std::int32_t intValue = 0;
    // The value of a string or data parameter.
    std::string bytes;
};

struct Problem {
    // 1 for the first line; 0 for the file as a whole.
    size_t line = 0;
    std::string what;
    // The parameter the line names, when it names one.
    std::string idName;
};

struct ParsedState {
    // The values of every well-formed line, in file order.
    std::vector<SavedValue> values;
    // What was wrong, the first kMaxProblems of them; none for a good file.
    std::vector<Problem> problems;
    size_t problemsLeftOut = 0;
    // Whether the file is this version's: otherwise no value is taken.
    bool versionKnown = false;
    // Whether values may be lost without their names being known: a
    // problem that names no parameter (the file cut short, a line without
    // a name, text after the end line) or one left out.
    bool namelessLoss = false;
};

// The file holding values, in their order.
std::string FormatState(const std::vector<SavedValue>& values);
// One value's line of it, without the line end: "eParamID_SystemName \"studio box\"".
std::string FormatValue(const SavedValue& value);

// Whatever the bytes, the values of the well-formed lines of a file of this
// version and what was wrong: another version or no version line, lines
// that do not parse, a last line cut short, no end line, text after it.
ParsedState ParseState(const std::string& bytes);

// Adds a problem about the line naming idName (empty: none known),
// counting it past kMaxProblems.
void AddProblem(ParsedState& state, size_t line, std::string what, std::string idName = std::string());

} // namespace configstate

#endif
