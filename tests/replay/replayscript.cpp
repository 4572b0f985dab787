/*
 * Turns replay script text into a list of checked steps, and matches id names against wildcard
 * patterns. ParseScript reads the text a line at a time and splits each line with Words. It checks
 * each verb's arguments with Number, Code and PlainName, then checks their order: converters come
 * before the single start, commands that need the daemon come after it, and wait-reads and heard
 * come after a watch. The first bad line stops parsing, and its number goes into the message.
 * NameMatches stands apart from parsing and only compares two strings.
 */
#include "replayscript.h"

#include <cstdlib>
#include <set>
#include <sstream>

namespace replay {

namespace {

// Upper bound for a wait step; the same constant is quoted in wait's error message, so the limit
// and the text stay in step.
const int kMaxWaitMs = 60000;
// Highest config number that set, wait-value, watch and dump accept; their error messages spell
// out 0 to 4, so the messages must change with it.
const int kMaxConfig = 4;

// Words of a line: blanks separate, double quotes group (a backslash in
// them takes the next character as it is), '#' outside quotes starts a
// comment. False for an unclosed quote.
bool Words(const std::string& line, std::vector<std::string>& out)
{
    out.clear();
    std::string word;
    bool inWord = false, quoted = false, escaped = false;
    for (char c : line) {
        if (escaped) {
            word += c;
            escaped = false;
        } else if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\')
                escaped = true;
            else
                word += c;
        } else if (c == '"') {
            // An opening quote starts a word even with nothing inside, so "" yields an empty word.
            // Text touching the quotes joins the same word, so a"b c"d gives ab cd.
            quoted = inWord = true;
        } else if (c == '#' && !inWord) {
            // A '#' starts a comment only between words; inside a word, as in a#b, it is kept as a
            // character.
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // Also reached when a backslash escaped what would have been the closing quote, leaving the
    // quote still open at the end of the line.
    if (quoted)
        return false;
    if (inWord)
        out.push_back(word);
    return true;
}

// Only plain decimal digits pass, so -5 and +5 are refused here. The nine-digit limit keeps atoi
// within int range. out is written before the max test, so it holds the over-limit value when
// false comes back for that reason.
bool Number(const std::string& text, int max, int& out)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::atoi(text.c_str());
    return out <= max;
}

// Decimal or 0x-prefixed hexadecimal, at most max.
bool Code(const std::string& text, unsigned long max)
{
    // strtoul would accept a leading minus and negate the value, so signs are refused first; base
    // 0 also reads a leading 0 as octal.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    // end must reach the terminator, so trailing text such as 12x fails; an overflowing number
    // comes back as ULONG_MAX and fails the max test.
    return *end == '\0' && v <= max;
}

bool PlainName(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")
                                == std::string::npos;
}

} // namespace

bool ParseScript(const std::string& text, Script& out, std::string* error)
{
    // Steps from an earlier call are dropped; on failure out keeps the steps parsed before the bad
    // line.
    out.steps.clear();
    // Names declared by converter lines; plug, unplug, status, wait-reads and memory must name one
    // of them.
    std::set<std::string> converters;
    bool started = false;
    bool watching = false;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // error may be null. number is the line being read, or the last line's number when the final
    // no-start check fails.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> w;
        if (!Words(line, w))
            return fail("unclosed quote");
        // Blank and comment-only lines produce no step but still count toward the line numbers in
        // steps and errors.
        if (w.empty())
            continue;
        Step step;
        step.line = number;
        const std::string& verb = w[0];
        const size_t n = w.size();
        if (verb == "converter" || verb == "plug") {
            if (n < 2 || !PlainName(w[1]))
                return fail(verb + " needs a name of letters, digits and '_'");
            step.kind = verb == "converter" ? Step::Kind::Converter : Step::Kind::Plug;
            step.name = w[1];
            // Everything after the name, possibly nothing, is kept unparsed as simulator options.
            step.args.assign(w.begin() + 2, w.end());
            if (verb == "converter") {
                if (started)
                    return fail("converters are declared before start");
                if (!converters.insert(step.name).second)
                    return fail("converter " + step.name + " declared twice");
            } else if (!converters.count(step.name)) {
                return fail("no converter " + step.name);
            }
        } else if (verb == "unplug") {
            if (n != 2 || !converters.count(w[1]))
                return fail("unplug needs the name of a declared converter");
            step.kind = Step::Kind::Unplug;
            step.name = w[1];
        } else if (verb == "status") {
            // At least one byte must follow the register; the register is 0 to 63 and each byte at
            // most 0xFF.
            bool ok = n >= 4 && converters.count(w[1]) && Code(w[2], 63);
            for (size_t i = 3; ok && i < n; ++i)
                ok = Code(w[i], 0xFF);
            // The bytes go into a 64-byte image starting at the register. Register 43 with 2 bytes
            // leaves 21 free and passes; register 63 with 2 bytes leaves 1 and fails. The
            // subtraction runs only when ok holds, so the register is at most 63 and the result
            // cannot wrap.
            if (!ok || n - 3 > size_t(64) - std::strtoul(w[2].c_str(), nullptr, 0))
                return fail("status needs a declared converter, a register 0 to 63 and bytes within the image");
            step.kind = Step::Kind::Status;
            step.name = w[1];
            step.args.assign(w.begin() + 2, w.end());
        } else if (verb == "start") {
            if (n != 1 || started)
                return fail(started ? "start given twice" : "start takes nothing");
            step.kind = Step::Kind::Start;
            started = true;
        } else if (verb == "wait") {
            if (n != 2 || !Number(w[1], kMaxWaitMs, step.ms))
                return fail("wait needs milliseconds, at most " + std::to_string(kMaxWaitMs));
            step.kind = Step::Kind::Wait;
        } else if (verb == "wait-log") {
            if (n != 2 || w[1].empty())
                return fail("wait-log needs one text (quote it when it has blanks)");
            step.kind = Step::Kind::WaitLog;
            step.value = w[1];
        } else if (verb == "set" || verb == "wait-value") {
            // The id must begin with eParamID_; the value is any single word, and it is empty when
            // given as "".
            if (n != 4 || !Number(w[1], kMaxConfig, step.config) || w[2].compare(0, 9, "eParamID_") != 0)
                return fail(verb + " needs a config (0 to 4), an id name and a value");
            step.kind = verb == "set" ? Step::Kind::Set : Step::Kind::WaitValue;
            step.name = w[2];
            step.value = w[3];
        } else if (verb == "watch") {
            if (n < 3 || !Number(w[1], kMaxConfig, step.config))
                return fail("watch needs a config (0 to 4) and id name patterns");
            step.kind = Step::Kind::Watch;
            step.args.assign(w.begin() + 2, w.end());
            // Any earlier watch, of any config, lets later wait-reads and heard lines through.
            watching = true;
        } else if (verb == "wait-reads") {
            // Number accepts 0, so a count of 0 is refused here; the range is 1 to 100.
            if (n != 3 || !converters.count(w[1]) || !Number(w[2], 100, step.count) || step.count == 0)
                return fail("wait-reads needs a declared converter and a count, 1 to 100");
            step.kind = Step::Kind::WaitReads;
            step.name = w[1];
        } else if (verb == "memory") {
            if (n != 2 || !converters.count(w[1]))
                return fail("memory needs the name of a declared converter");
            step.kind = Step::Kind::Memory;
            step.name = w[1];
        } else if (verb == "heard") {
            if (n != 1)
                return fail("heard takes nothing");
            step.kind = Step::Kind::Heard;
        } else if (verb == "dump") {
            if (n < 2 || !Number(w[1], kMaxConfig, step.config))
                return fail("dump needs a config (0 to 4)");
            step.kind = Step::Kind::Dump;
            step.args.assign(w.begin() + 2, w.end());
        } else {
            return fail("unknown command \"" + verb + "\"");
        }
        // These checks run after the argument checks, so a well-formed command in the wrong place
        // reports its order error. Kinds left out of this list, such as unplug and wait, may come
        // before start.
        const bool needsDaemon = step.kind == Step::Kind::Set || step.kind == Step::Kind::WaitLog
                                 || step.kind == Step::Kind::Status || step.kind == Step::Kind::WaitValue
                                 || step.kind == Step::Kind::Dump || step.kind == Step::Kind::Watch
                                 || step.kind == Step::Kind::Memory;
        if (needsDaemon && !started)
            return fail(verb + " comes after start");
        if ((step.kind == Step::Kind::WaitReads || step.kind == Step::Kind::Heard) && !watching)
            return fail(verb + " comes after watch");
        out.steps.push_back(step);
    }
    // A script without start fails even when every line was valid; the message carries the last
    // line's number.
    if (!started)
        return fail("no start");
    return true;
}

// Scans the name left to right, remembering the latest '*' and the name position it was first
// tried at. On a mismatch after a star, the star takes one more character and matching resumes
// just after it; only the latest star is retried. Example: a*b against axb matches a and records
// the star at position 1. It then fails b against x, lets the star cover x, and matches b.
bool NameMatches(const std::string& pattern, const std::string& name)
{
    size_t p = 0, s = 0, star = std::string::npos, mark = 0;
    while (s < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[s])) {
            ++p;
            ++s;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = s;
        } else if (star != std::string::npos) {
            p = star + 1;
            s = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so * matches the empty name and ab* matches ab.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    // Pattern characters left over mean the name ran out first.
    return p == pattern.size();
}

} // namespace replay
