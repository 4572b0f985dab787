#include "configstore/statefile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace configstate {

namespace {

// A first line that begins with this but is not kVersionLine is named as another version's,
// showing at most 32 bytes of the rest; any other first line is "not a state file".
const char kVersionStart[] = "tovik-configstore state ";
// Longer names are no parameter's: the line is refused before a lookup.
const size_t kMaxNameLength = 256;

// Only ASCII letters, digits and underscore, whatever the locale, so a name such as e-x is
// refused.
bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Writes exactly the form ParseQuoted accepts: the bytes a"b followed by a line feed come out as
// "a\"b\x0A".
void AppendQuoted(std::string& out, const std::string& bytes)
{
    out += '"';
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char escape[5];
            // Five bytes hold the backslash, the x, two upper-case hex digits and the terminator.
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    out += '"';
}

// The bytes of a quoted value that makes up the whole of text; false with
// the reason in *why.
bool ParseQuoted(const std::string& text, std::string* bytes, std::string* why)
{
    // Starts past text[0], which the caller has checked is the opening quote.
    size_t i = 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // The closing quote must be the last byte: "ab" x is refused.
            if (i + 1 != text.size()) {
                *why = "text after the closing quote";
                return false;
            }
            return true;
        }
        if (c != '\\') {
            // A raw control or non-ASCII byte is refused, so a line carrying a literal tab does
            // not read.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
                *why = "a byte that must be written \\xHH";
                return false;
            }
            *bytes += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
            *bytes += text[i + 1];
            i += 2;
            continue;
        }
        // Needs both hex digits inside text; lower case is read too, so \x0a gives byte 10.
        if (i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            *bytes += char(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 4;
            continue;
        }
        *why = "a backslash that is not \\\\, \\\" or \\xHH";
        return false;
    }
    *why = "no closing quote";
    // Also reached for a value that is a lone quote.
    return false;
}

// An optional minus, then one to ten digits, with no plus sign and no spaces: "" and "-" fail,
// "2147483648" fails the range check, "-2147483648" passes. Ten digits fit the long long.
bool ParseInteger(const std::string& text, std::int32_t* value)
{
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    // Eleven digits or more pass any 32-bit value.
    if (i == text.size() || text.size() - i > 10)
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = std::int32_t(v);
    return true;
}

// One value line; false with the reason in *why.
bool ParseValueLine(const std::string& line, SavedValue* value, std::string* why)
{
    // The name ends at the first space; later spaces belong to the value.
    const size_t space = line.find(' ');
    if (space == std::string::npos) {
        *why = "not a name and a value";
        return false;
    }
    const std::string name = line.substr(0, space);
    if (name.empty() || name.size() > kMaxNameLength) {
        *why = "no parameter name";
        return false;
    }
    for (char c : name)
        if (!IsNameChar(c)) {
            *why = "not a parameter name";
            return false;
        }
    const std::string text = line.substr(space + 1);
    // Set before the value is read, so a failed value still names its parameter in the problem; a
    // failed name leaves idName empty.
    value->idName = name;
    // Any value that does not start with a quote, the empty one included, is read as an integer.
    if (!text.empty() && text[0] == '"') {
        value->integer = false;
        std::string reason;
        if (!ParseQuoted(text, &value->bytes, &reason)) {
            *why = name + ": " + reason;
            return false;
        }
        return true;
    }
    value->integer = true;
    if (!ParseInteger(text, &value->intValue)) {
        *why = name + ": neither a 32-bit integer nor a quoted text";
        return false;
    }
    return true;
}

// At most max bytes of text for a log line, other than printable ASCII as '?'.
std::string Printable(const std::string& text, size_t max)
{
    std::string out = text.substr(0, max);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            c = '?';
    return out;
}

} // namespace

// A problem with no name, or one past the cap, sets namelessLoss, because the parameter it
// concerns cannot be told.
void AddProblem(ParsedState& state, size_t line, std::string what, std::string idName)
{
    if (idName.empty() || state.problems.size() >= kMaxProblems)
        state.namelessLoss = true;
    if (state.problems.size() < kMaxProblems)
        state.problems.push_back(Problem{line, std::move(what), std::move(idName)});
    else
        ++state.problemsLeftOut;
}

std::string FormatValue(const SavedValue& value)
{
    std::string out = value.idName + ' ';
    if (value.integer)
        out += std::to_string(value.intValue);
    else
        AppendQuoted(out, value.bytes);
    return out;
}

std::string FormatState(const std::vector<SavedValue>& values)
{
    std::string out = kVersionLine;
    out += '\n';
    for (const SavedValue& v : values) {
        out += FormatValue(v);
        out += '\n';
    }
    out += kEndLine;
    out += '\n';
    return out;
}

ParsedState ParseState(const std::string& bytes)
{
    ParsedState state;
    if (bytes.empty()) {
        AddProblem(state, 0, "the file is empty");
        return state;
    }
    if (bytes.size() > kMaxFileBytes) {
        AddProblem(state, 0, "larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return state;
    }
    bool ended = false;
    size_t number = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        // A line ends in LF, CR LF or CR alone.
        size_t stop = bytes.find_first_of("\r\n", start);
        const bool whole = stop != std::string::npos;
        if (!whole)
            stop = bytes.size();
        const std::string line = bytes.substr(start, stop - start);
        // On the last, unterminated line stop is bytes.size(), the compare fails and start lands
        // past the end, which ends the loop.
        start = stop + (bytes.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
        ++number;
        // A first line that is not kVersionLine stops the read with one problem and no values.
        if (number == 1) {
            if (line == kVersionLine) {
                state.versionKnown = true;
                continue;
            }
            if (line.compare(0, sizeof kVersionStart - 1, kVersionStart) == 0)
                AddProblem(state, 1,
                           "written by another version of the format (" +
                               Printable(line.substr(sizeof kVersionStart - 1), 32) + "); this store reads \"" + kVersionLine +
                               "\"");
            else
                AddProblem(state, 1, std::string("not a state file: the first line is not \"") + kVersionLine + "\"");
            return state;
        }
        // Even an empty line after the end line is refused: "end\n\n" gives one problem.
        if (ended) {
            AddProblem(state, number, "text after the end line");
            return state;
        }
        // The end line stands whole even when its line feed was cut.
        if (line == kEndLine) {
            ended = true;
            continue;
        }
        // A last line with no line break is not parsed, even if it would read.
        if (!whole) {
            AddProblem(state, number, "cut short");
            break;
        }
        SavedValue value;
        value.line = number;
        std::string why;
        if (ParseValueLine(line, &value, &why))
            state.values.push_back(std::move(value));
        else
            AddProblem(state, number, why, value.idName);
    }
    // Added besides any "cut short" problem when the loop broke early.
    if (!ended)
        AddProblem(state, 0, "no end line: the file is cut short");
    return state;
}

} // namespace configstate
