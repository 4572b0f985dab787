/*
 * Turns fault texts of the form kind,key=value,... into Fault records and uses them to distort the
 * simulator's answers. ParseFault reads the kind from the first field and hands each later field
 * to SetKey. FaultPlan::Match walks every entry against a command code and register address,
 * updating per-entry seen and fired counters, and returns the faults that fire. Shape then
 * rewrites the answer and splits it into timed WirePlan steps, or marks an unplug. Apply chains
 * the two from the command code.
 */
#include "convsim/fault.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "convsim/textparse.h"

namespace convsim {

namespace {

// The name of each fault kind as written in fault text; ParseFault compares the first field
// against these names exactly.
const struct {
    const char* name;
    Fault::Kind kind;
} kKinds[] = {
    {"busy", Fault::Kind::Busy},
    {"delay", Fault::Kind::Delay},
    {"silence", Fault::Kind::Silence},
    {"split", Fault::Kind::Split},
    {"wrongcode", Fault::Kind::WrongCode},
    {"unknown", Fault::Kind::UnknownCommand},
    {"error", Fault::Kind::ErrorStatus},
    {"garbage", Fault::Kind::Garbage},
    {"unplug", Fault::Kind::Unplug},
};

// Bytes sent for a garbage fault whose text gives no bytes key.
const Bytes kDefaultGarbage = {0x5A, 0xA5, 0x00, 0xFF, 0x13, 0x37};

bool ParseHex(const std::string& s, Bytes& out)
{
    // Needs an even number of hex digits and at most kMaxFrame bytes. isxdigit checks each pair
    // before ParseNumber sees it with a "0x" prefix, so "0a" gives 0x0A while signs, spaces or an
    // "x" in the text are refused.
    if (s.size() % 2 != 0 || s.size() > 2 * kMaxFrame)
        return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        unsigned long v = 0;
        if (!std::isxdigit(static_cast<unsigned char>(s[i])) ||
            !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
            !ParseNumber("0x" + s.substr(i, 2), 0xFF, v))
            return false;
        out.push_back(uint8_t(v));
    }
    return true;
}

bool SetKey(Fault& f, const std::string& key, const std::string& value, std::string* error)
{
    unsigned long v = 0;
    // Parses value as a number up to max into v; on failure it records an error naming the key
    // through Fail.
    auto number = [&](unsigned long max) {
        return ParseNumber(value, max, v) || Fail(error, "bad value for " + key + ": " + value);
    };
    if (key == "code") {
        std::stringstream ss(value);
        std::string part;
        std::vector<int> codes;
        // A colon-separated list: the first code goes to code and the rest to moreCodes, so
        // "0x8c:0x8d" matches either code.
        while (std::getline(ss, part, ':')) {
            if (!ParseNumber(part, 0xFF, v))
                return Fail(error, "bad value for code: " + value);
            codes.push_back(int(v));
        }
        // getline drops a final empty field, so a trailing colon is checked here. An empty value
        // yields no codes and fails before value.back() is read.
        if (codes.empty() || value.back() == ':')
            return Fail(error, "bad value for code: " + value);
        f.code = codes.front();
        f.moreCodes.assign(codes.begin() + 1, codes.end());
    } else if (key == "every") {
        if (!number(0xFFFFFFFFul))
            return false;
        f.every = unsigned(v);
    } else if (key == "nth") {
        if (!number(0xFFFFFFFFul))
            return false;
        f.nth = unsigned(v);
    } else if (key == "times") {
        if (!number(0xFFFFFFFFul))
            return false;
        f.times = unsigned(v);
    } else if (key == "addr") {
        if (!number(0xFFFFFFFFul))
            return false;
        // Kept as int64_t so that a negative address means no address filter in Match.
        f.address = int64_t(v);
    } else if (key == "count") {
        if (!number(100000))
            return false;
        f.count = unsigned(v);
    } else if (key == "payload") {
        // Busy filler can be at most one frame minus its header.
        if (!number(kMaxFrame - kHeaderBytes))
            return false;
        f.busyPayload = unsigned(v);
    } else if (key == "ms") {
        if (!number(3600000))
            return false;
        f.delayMs = unsigned(v);
    } else if (key == "gap") {
        if (!number(3600000))
            return false;
        f.gapMs = unsigned(v);
    } else if (key == "value") {
        if (!number(0xFF))
            return false;
        f.value = int(v);
    } else if (key == "answer") {
        if (!number(1))
            return false;
        f.thenAnswer = v != 0;
    } else if (key == "bytes") {
        if (!ParseHex(value, f.bytes))
            return Fail(error, "bad hex bytes: " + value);
    } else if (key == "at") {
        // Each at key replaces the earlier list. An empty value leaves the list empty, and Shape
        // then cuts after every byte.
        f.splitAt.clear();
        std::stringstream ss(value);
        std::string part;
        while (std::getline(ss, part, ':')) {
            if (!ParseNumber(part, kMaxFrame, v))
                return Fail(error, "bad split offset: " + part);
            f.splitAt.push_back(size_t(v));
        }
    } else {
        return Fail(error, "unknown fault key: " + key);
    }
    return true;
}

} // namespace

bool ParseFault(const std::string& text, Fault& out, std::string* error)
{
    std::stringstream ss(text);
    std::string part;
    // An empty text yields no first field and fails here.
    if (!std::getline(ss, part, ','))
        return Fail(error, "empty fault");
    Fault f;
    bool found = false;
    for (const auto& k : kKinds)
        if (part == k.name) {
            f.kind = k.kind;
            found = true;
        }
    if (!found)
        return Fail(error, "unknown fault kind: " + part);
    while (std::getline(ss, part, ',')) {
        // Split at the first '=', so a value may itself hold '='. A later key overrides an earlier
        // one.
        const size_t eq = part.find('=');
        if (eq == std::string::npos)
            return Fail(error, "expected key=value: " + part);
        if (!SetKey(f, part.substr(0, eq), part.substr(eq + 1), error))
            return false;
    }
    // out changes only when the whole text has parsed.
    out = f;
    return true;
}

unsigned FaultPlan::Fired(size_t index) const
{
    // An index past the plan reports zero firings.
    return index < _entries.size() ? _entries[index].fired : 0;
}

int64_t RegisterAddress(const Bytes& frame)
{
    // code, length (2), interface, device, address (4)
    const bool registerCommand = !frame.empty() &&
                                 (frame[0] == kWriteDeviceDataImmediateCmd || frame[0] == kReadDeviceDataImmediateCmd);
    // Only immediate register reads and writes carry an address. Anything else, or a frame too
    // short for the address, gives -1, which never equals an address filter.
    if (!registerCommand || frame.size() < kCommandHeader + 6)
        return -1;
    // The address follows the header and the interface and device bytes.
    return int64_t(Get32(frame.data() + kCommandHeader + 2));
}

FaultPlan::Firing FaultPlan::Match(uint8_t code, int64_t address)
{
    Firing firing;
    for (Entry& e : _entries) {
        const std::vector<int>& more = e.fault.moreCodes;
        // A negative code matches every command; otherwise the frame's code must equal code or
        // appear in moreCodes.
        if (e.fault.code >= 0 && e.fault.code != code && std::find(more.begin(), more.end(), code) == more.end())
            continue;
        if (e.fault.address >= 0 && e.fault.address != address)
            continue;
        // seen counts only frames that pass the code and address filters.
        ++e.seen;
        // nth fires once, on exactly that matching frame. every fires on multiples, so every=3
        // fires on the 3rd, 6th and 9th, while 0 and 1 do not thin. times caps the firings, with 0
        // meaning no cap. Several entries can fire on one frame.
        if (e.fault.nth != 0 && e.seen != e.fault.nth)
            continue;
        if (e.fault.every >= 2 && e.seen % e.fault.every != 0)
            continue;
        if (e.fault.times != 0 && e.fired >= e.fault.times)
            continue;
        ++e.fired;
        firing.push_back(e.fault);
    }
    return firing;
}

bool FaultPlan::Refuses(const Firing& firing)
{
    // Unknown-command faults, and error faults whose value is anything other than kStatusDone,
    // refuse the command.
    for (const Fault& f : firing) {
        if (f.kind == Fault::Kind::UnknownCommand)
            return true;
        if (f.kind == Fault::Kind::ErrorStatus && f.value != kStatusDone)
            return true;
    }
    return false;
}

WirePlan FaultPlan::Apply(uint8_t code, Bytes answer)
{
    return Shape(code, std::move(answer), Match(code));
}

WirePlan FaultPlan::Shape(uint8_t code, Bytes answer, const Firing& firingFaults)
{
    std::vector<const Fault*> firing;
    for (const Fault& f : firingFaults)
        firing.push_back(&f);
    // has returns the first firing fault of a kind, so when two faults of one kind fire, only the
    // first shapes the timing.
    auto has = [&firing](Fault::Kind k) -> const Fault* {
        for (const Fault* f : firing)
            if (f->kind == k)
                return f;
        return nullptr;
    };

    WirePlan plan;
    // Unplug outranks everything and sends nothing; silence gives a plan with no steps.
    if (has(Fault::Kind::Unplug)) {
        plan.unplug = true;
        return plan;
    }
    if (has(Fault::Kind::Silence))
        return plan;

    const uint8_t answerCode = uint8_t(code + kResponseOffset);
    // Rewrites apply in firing order, each to the result of the one before, so a later unknown or
    // error fault replaces an earlier wrong code. WrongCode without a value uses the answer code
    // plus one.
    for (const Fault* f : firing) {
        if (f->kind == Fault::Kind::UnknownCommand)
            answer = MakeResponse(kUnknownCommandResponse, kStatusDone);
        else if (f->kind == Fault::Kind::ErrorStatus)
            answer = MakeResponse(answerCode, uint8_t(f->value < 0 ? kStatusFailed : f->value));
        else if (f->kind == Fault::Kind::WrongCode && !answer.empty())
            answer[0] = uint8_t(f->value < 0 ? answerCode + 1 : f->value);
    }
    // Garbage bytes go in front. With answer=1 the real answer follows them; otherwise the garbage
    // replaces it.
    if (const Fault* g = has(Fault::Kind::Garbage)) {
        Bytes out = g->bytes.empty() ? kDefaultGarbage : g->bytes;
        if (g->thenAnswer)
            out.insert(out.end(), answer.begin(), answer.end());
        answer = std::move(out);
    }

    // count busy answers precede the real one, the first at once and the rest gapMs apart. Each
    // carries busyPayload filler bytes, capped to one frame.
    if (const Fault* b = has(Fault::Kind::Busy)) {
        const Bytes filler(std::min<size_t>(b->busyPayload, kMaxFrame - kHeaderBytes), 0xEE);
        for (unsigned i = 0; i < b->count; ++i)
            plan.steps.push_back({i == 0 ? 0 : b->gapMs, MakeResponse(answerCode, kStatusBusy, filler)});
    }
    // After busy answers, the real answer also waits the busy gap.
    const unsigned firstGap = plan.steps.empty() ? 0 : has(Fault::Kind::Busy)->gapMs;
    // Cuts are sorted and deduplicated, and out-of-range ones are skipped. With a 5-byte answer
    // and at=2, the steps are bytes 0..1 then 2..4. Without at, each byte goes alone.
    if (const Fault* s = has(Fault::Kind::Split)) {
        std::vector<size_t> cuts = s->splitAt;
        if (cuts.empty())
            for (size_t i = 1; i < answer.size(); ++i)
                cuts.push_back(i);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        size_t from = 0;
        for (size_t cut : cuts) {
            if (cut <= from || cut >= answer.size())
                continue;
            plan.steps.push_back({plan.steps.empty() ? firstGap : s->gapMs,
                                  Bytes(answer.begin() + long(from), answer.begin() + long(cut))});
            from = cut;
        }
        plan.steps.push_back({from == 0 ? firstGap : s->gapMs, Bytes(answer.begin() + long(from), answer.end())});
    } else {
        plan.steps.push_back({firstGap, std::move(answer)});
    }
    // The delay is added to the first step, busy or not; at least one step always exists here.
    if (const Fault* d = has(Fault::Kind::Delay))
        plan.steps.front().delayMs += d->delayMs;
    return plan;
}

} // namespace convsim
