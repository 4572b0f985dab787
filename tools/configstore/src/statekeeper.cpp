#include "configstore/statekeeper.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "configstore/statefile.h"
#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"

namespace configstate {

namespace {

std::string Values(size_t count, const char* kind = "")
{
    return std::to_string(count) + " " + kind + (count == 1 ? "value" : "values");
}

// "eParamID_A (line 2), eParamID_B": the line where the file gave one.
std::string Names(const std::vector<NamedLine>& values)
{
    std::string out;
    for (const NamedLine& v : values)
        out += (out.empty() ? "" : ", ") + v.idName + (v.line ? " (line " + std::to_string(v.line) + ")" : "");
    return out;
}

// Said after a failed write's reason, and after the first one that
// succeeds again.
const char kRefused[] = "; sets of the persisting parameters are refused until it can be written";
const char kTakenAgain[] = "; sets of the persisting parameters are taken again";

// A value whose text no line shows.
const char kSecret[] = "eParamID_SystemPassword";

// The file's value and the one held: "eParamID_SystemName \"before\"
// instead of \"after\"".
std::string Described(const PersistedValues::UnsavedValue& v)
{
    if (v.held.idName == kSecret)
        return v.held.idName + " (its values not shown)";
    const std::string held = FormatValue(v.held);
    return FormatValue(v.saved) + " instead of " + held.substr(v.held.idName.size() + 1);
}

std::string Files(const std::vector<std::string>& paths)
{
    std::string out;
    for (const std::string& p : paths)
        out += (out.empty() ? "" : ", ") + p;
    return out;
}

} // namespace

StateKeeper::StateKeeper(Log log, Watch watch, FileCalls& calls)
    : _log(std::move(log)), _watch(std::move(watch)), _dir(calls)
{
}

StateKeeper::~StateKeeper()
{
    Stop();
}

bool StateKeeper::Start(const std::string& dir, Config* config, WritePace pace, std::string* error)
{
    if (!_dir.Open(dir, error))
        return false;
    _config = config;
    _persisted.reset(new PersistedValues(*DescriptorRegistry::GetDescriptorTable(config->GetConfigID())));
    // A file kept aside is replaced before any client is served; should
    // that fail, the writer says why and tries again.
    std::string why;
    const bool written = !load() || write(&why);
    sayUnsavedMark();
    if (!written)
        refuseUnlessWritten(false, why);
    // A line that is not a failure is the first write after failed ones.
    _writer.reset(new StateWriter([this](std::string* why, bool last) { return save(why, last); },
                                  [this](bool failed, const std::string& line) {
                                      _log(failed,
                                           "state file " + _dir.FilePath() + ": " + line + (failed ? "" : kTakenAgain));
                                  },
                                  pace));
    _listening = true;
    _config->AddEventListener(this);
    if (!written)
        _writer->Changed();
    return true;
}

void StateKeeper::Stop()
{
    if (!_writer)
        return;
    // The last save may listen again; no callback comes once this removal
    // has returned.
    _writer->Stop();
    _config->RemoveEventListener(this);
    _writer.reset();
}

bool StateKeeper::load()
{
    const std::string path = _dir.FilePath();
    std::string bytes;
    std::string error;
    ParsedState state;
    switch (_dir.ReadFile(&bytes, &error)) {
    case StateDir::Read::Missing:
        _log(false, "no state file " + path + " yet: every value starts from its default");
        return false;
    case StateDir::Read::Failed:
        AddProblem(state, 0, error);
        break;
    case StateDir::Read::Read:
        state = ParseState(bytes);
        break;
    }
    const PersistedValues::Restored restored = _persisted->Restore(_config, state);
    if (state.problems.empty()) {
        _inFile = bytes;
        _log(false, "took " + Values(restored.taken.size(), "saved ") + " from " + path);
        return false;
    }
    sayNotWhole(state, restored);
    return true;
}

void StateKeeper::sayNotWhole(ParsedState& state, const PersistedValues::Restored& restored)
{
    const std::string path = _dir.FilePath();
    // By line, what concerns the whole file last.
    const auto key = [](const Problem& p) { return p.line ? p.line : SIZE_MAX; };
    std::stable_sort(state.problems.begin(), state.problems.end(),
                     [&key](const Problem& a, const Problem& b) { return key(a) < key(b); });
    for (const Problem& p : state.problems)
        _log(true, "state file " + path + ": " + (p.line ? "line " + std::to_string(p.line) + ": " : "") + p.what);
    if (state.problemsLeftOut)
        _log(true, "state file " + path + ": " + std::to_string(state.problemsLeftOut) + " more problems");
    std::string error;
    const StateDir::KeptAside kept = _dir.KeepAside(std::time(nullptr), &error);
    const std::string what = restored.taken.empty()
                                 ? "every value starts from its default"
                                 : "took " + Values(restored.taken.size()) + " from it: " + Names(restored.taken) +
                                       "; the others start from their defaults";
    if (kept.path.empty())
        _log(true, "state file " + path + " cannot be kept aside (" + error + "); " + what + "; it is written over");
    else
        _log(true, "state file " + path + " kept as " + kept.path + "; " + what);
    if (!restored.taken.empty() && !restored.left.empty())
        _log(true, "state file " + path + ": at their defaults: " + Names(restored.left));
    sayRemoved(kept);
}

void StateKeeper::sayRemoved(const StateDir::KeptAside& kept)
{
    if (!kept.removed.empty())
        _log(false, "state folder " + _dir.Path() + ": removed the older " +
                        (kept.removed.size() == 1 ? "file" : std::to_string(kept.removed.size()) + " files") +
                        " kept aside, as only the newest " + std::to_string(kKeptAside) +
                        " are kept: " + Files(kept.removed));
    for (const std::string& why : kept.notRemoved)
        _log(true, "state folder " + _dir.Path() + ": cannot remove an older file kept aside: " + why);
}

bool StateKeeper::save(std::string* error, bool last)
{
    // Listening before the values are taken: a change after this is heard,
    // one before it is in them.
    if (!_listening.exchange(true))
        _config->AddEventListener(this);
    watch(SaveStep::Listening);
    const bool written = write(error);
    size_t count = 0;
    if (written) {
        refuseUnlessWritten(true, std::string());
    } else if (!last) {
        refuseUnlessWritten(false, *error);
        // What was acknowledged since the last write goes back to the
        // file's values, which the next start takes, where the folder is
        // the one it reads.
        if (_dir.IsOpen()) {
            const std::string given = unsaved(true, &count);
            if (count > 0)
                _log(true, "state file " + _dir.FilePath() + ": " + Values(count, "acknowledged ") +
                               " given up, as the file cannot be written (" + *error +
                               "): the store holds the file's again: " + given);
        }
        *error += kRefused;
    } else {
        // The last write: what it could not write is lost, said now and
        // at the next start.
        const std::string lost = unsaved(false, &count);
        std::string line = "not written at the stop (" + *error + ")";
        std::string why;
        if (count > 0) {
            line += ": " + Values(count, "acknowledged ") + (count == 1 ? " is" : " are") +
                    " lost: the next start takes " + lost;
            if (!_dir.IsOpen() || !_dir.MarkUnsaved(&why))
                line += "; the next start cannot say so (" + (why.empty() ? "no state folder held" : why) + ")";
        } else if (lost.empty()) {
            line += ": nothing acknowledged is lost";
        } else {
            line += ": " + lost;
        }
        *error = line;
    }
    return written;
}

void StateKeeper::refuseUnlessWritten(bool written, const std::string& why)
{
    if (written && !_refusing)
        return;
    _refusing = !written;
    const std::vector<eParam_t> ids = written ? std::vector<eParam_t>() : _persisted->Ids();
    // A client's reason is short (a store cuts it at 255 bytes): the
    // system's error, without the paths the log gives.
    const size_t cause = why.rfind(": ");
    RefuseClientSetsOf(_config->GetConfigID(), ids,
                       written ? std::string()
                               : "not kept: the box's store cannot write its state file (" +
                                     (cause == std::string::npos ? why : why.substr(cause + 2)) +
                                     "); sets of the persisting settings are refused until it can");
}

std::string StateKeeper::unsaved(bool revert, size_t* count)
{
    *count = 0;
    std::vector<PersistedValues::UnsavedValue> values;
    if (!_persisted->Unsaved(_config, ParseState(_inFile).values, values))
        return "the store's values cannot be listed";
    std::string out;
    for (const PersistedValues::UnsavedValue& v : values) {
        if (revert && !_persisted->Revert(_config, v))
            continue;
        ++*count;
        out += (out.empty() ? "" : ", ") + Described(v);
    }
    return out;
}

void StateKeeper::sayUnsavedMark()
{
    std::time_t when = 0;
    if (!_dir.Unsaved(&when))
        return;
    struct tm utc;
    gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    _log(true, "state file " + _dir.FilePath() + ": the store's stop at " + stamp +
                   " UTC could not write values it had acknowledged, which its last line named: they start from this "
                   "file's values; set them again");
    _dir.ClearUnsaved();
}

bool StateKeeper::write(std::string* error)
{
    std::vector<SavedValue> values;
    if (!_persisted->Snapshot(_config, values)) {
        *error = "the store's values cannot be listed";
        return false;
    }
    watch(SaveStep::SnapshotTaken);
    std::string bytes = FormatState(values);
    // A folder moved while it was written is written again where the
    // path leads now. While writes fail, only one made tells that they
    // can be made again.
    bool force = _refusing;
    for (int round = 0; round < 2; ++round) {
        if (!follow(error))
            return false;
        if (bytes == _inFile && !force)
            return true;
        force = false;
        if (!_dir.Replace(bytes, error))
            return false;
        _inFile = bytes;
        ++_fileWrites;
    }
    return true;
}

bool StateKeeper::follow(std::string* error)
{
    if (_dir.IsOpen() && _dir.StillNamed())
        return true;
    const std::string path = _dir.Path();
    if (_dir.IsOpen()) {
        _log(true, "state folder " + path + " is no longer the folder this store holds, which is now at " +
                       _dir.HeldPath() + "; the next start reads " + path + ", so values are written there");
        _dir.Close();
        _inFile.clear();
    }
    if (!_dir.Open(path, error)) {
        *error = "cannot use the state folder: " + *error;
        return false;
    }
    // A file found there is not written over unseen.
    std::string bytes;
    std::string why;
    if (_dir.ReadFile(&bytes, &why) == StateDir::Read::Missing)
        return true;
    const StateDir::KeptAside kept = _dir.KeepAside(std::time(nullptr), &why);
    if (kept.path.empty())
        _log(true, "state file " + _dir.FilePath() + " found there cannot be kept aside (" + why +
                       "); it is written over");
    else
        _log(true, "state file " + _dir.FilePath() + " found there is kept as " + kept.path +
                       "; the store's values are written in its place");
    sayRemoved(kept);
    return true;
}

int StateKeeper::IntegerChanged(eParam_t id, int, timeval)
{
    changed(id);
    return 0;
}

int StateKeeper::StringChanged(eParam_t id, std::string&, timeval)
{
    changed(id);
    return 0;
}

int StateKeeper::DataChanged(eParam_t id, std::string&, timeval)
{
    changed(id);
    return 0;
}

void StateKeeper::changed(eParam_t id)
{
    if (!_persisted->Persists(id))
        return;
    // Deaf until the writer takes the store's values, which hold this
    // change and any that follow until then.
    _config->RemoveEventListener(this);
    _listening = false;
    _writer->Changed();
}

} // namespace configstate
