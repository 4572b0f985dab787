#include "configstore/statekeeper.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "configstore/statefile.h"
#include "configstore/statelines.h"
#include "paramlink/configlink.h"
#include "paramlink/keptsets.h"
#include "paramlink/descriptortable.h"

namespace configstate {

using stateline::Count;
using stateline::Fill;

namespace {

// "eParamID_A (line 2), eParamID_B": the line where the file gave one.
std::string Names(const std::vector<NamedLine>& values)
{
    std::string out;
    for (const NamedLine& v : values)
        out += (out.empty() ? "" : ", ") + v.idName + (v.line ? " (line " + std::to_string(v.line) + ")" : "");
    return out;
}

// What a client whose set of a persisting value is refused is told while
// the file cannot be written (why: the write's reason). A client's reason
// is short (a store cuts it at 255 bytes): the system's error, without the
// paths the log gives.
std::string ClientRefusal(const std::string& why)
{
    const size_t cause = why.rfind(": ");
    return "not kept: the box's store cannot write its state file (" +
           (cause == std::string::npos ? why : why.substr(cause + 2)) +
           "); sets of the persisting settings are refused until it can";
}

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
                                      _log(failed, failed ? line : Fill(stateline::kWrittenAgain, {_dir.FilePath()}));
                                  },
                                  pace));
    _listening = true;
    _config->AddEventListener(this);
    // A client's set of a persisting value waits until the file holds it.
    StateWriter* writer = _writer.get();
    KeepClientSetsOf(_config->GetConfigID(), _persisted->Ids(), [writer] { writer->SetsWait(); });
    if (!written)
        _writer->Changed();
    return true;
}

void StateKeeper::Stop()
{
    if (!_writer)
        return;
    // The last save may listen again, and settles the sets that wait; no
    // callback comes once this removal has returned.
    _writer->Stop();
    _config->RemoveEventListener(this);
    const eConfigID_t id = _config->GetConfigID();
    KeepClientSetsOf(id, {}, nullptr);
    // Those that came after the last save are in no file.
    if (!TakeSetsToKeep(id).empty())
        SettleSetsToKeep(id, "not kept: the box's store is stopping");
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
        _log(false, Fill(stateline::kNoFile, {path}));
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
        _log(false, Fill(stateline::kTook, {Count(restored.taken.size(), "saved value"), path}));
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
        _log(true, p.line ? Fill(stateline::kLineProblem, {path, std::to_string(p.line), p.what})
                          : Fill(stateline::kFileProblem, {path, p.what}));
    if (state.problemsLeftOut)
        _log(true, Fill(stateline::kMoreProblems, {path, std::to_string(state.problemsLeftOut)}));
    std::string error;
    const StateDir::KeptAside kept = _dir.KeepAside(std::time(nullptr), &error);
    const std::string what = restored.taken.empty() ? std::string(stateline::kAllDefaults)
                                                    : Fill(stateline::kTookSome, {Count(restored.taken.size(), "value"),
                                                                                  Names(restored.taken)});
    if (kept.path.empty())
        _log(true, Fill(stateline::kNotKeptAside, {path, error, what}));
    else
        _log(true, Fill(stateline::kKeptAside, {path, kept.path, what}));
    if (!restored.taken.empty() && !restored.left.empty())
        _log(true, Fill(stateline::kAtDefaults, {path, Names(restored.left)}));
    sayRemoved(kept);
}

void StateKeeper::sayRemoved(const StateDir::KeptAside& kept)
{
    if (!kept.removed.empty())
        _log(false, Fill(stateline::kRemovedKeptAside,
                         {_dir.Path(), kept.removed.size() == 1 ? "file" : Count(kept.removed.size(), "file"),
                          std::to_string(kKeptAside), Files(kept.removed)}));
    for (const std::string& why : kept.notRemoved)
        _log(true, Fill(stateline::kCannotRemove, {_dir.Path(), why}));
}

bool StateKeeper::save(std::string* error, bool last)
{
    // Listening before the values are taken: a change after this is heard,
    // one before it is in them.
    if (!_listening.exchange(true))
        _config->AddEventListener(this);
    watch(SaveStep::Listening);
    // The clients' sets that wait go into this write, and into the store
    // only once the file holds them.
    const eConfigID_t id = _config->GetConfigID();
    const std::vector<SetToKeep> sets = TakeSetsToKeep(id);
    const bool written = write(error, sets);
    if (written) {
        SettleSetsToKeep(id, std::string());
        refuseUnlessWritten(true, std::string());
        return true;
    }
    // Refused from now on, before those that waited are told.
    if (!last)
        refuseUnlessWritten(false, *error);
    SettleSetsToKeep(id, ClientRefusal(*error));
    if (!last) {
        *error = Fill(stateline::kWriteFailed, {_dir.FilePath(), *error});
        return false;
    }
    // The last write: what it could not write is lost, said now and at the
    // next start.
    size_t count = 0;
    const std::string lost = unsaved(&count);
    std::string what = lost.empty() ? stateline::kNothingLost : lost;
    if (count > 0) {
        what = Fill(stateline::kLost, {Count(count, "acknowledged value") + (count == 1 ? " is" : " are"), lost});
        std::string why;
        if (!_dir.IsOpen() || !_dir.MarkUnsaved(&why))
            what += Fill(stateline::kCannotSaySo, {why.empty() ? "no state folder held" : why});
    }
    *error = Fill(stateline::kNotWrittenAtStop, {_dir.FilePath(), *error, what});
    return false;
}

void StateKeeper::refuseUnlessWritten(bool written, const std::string& why)
{
    if (written && !_refusing)
        return;
    _refusing = !written;
    const std::vector<eParam_t> ids = written ? std::vector<eParam_t>() : _persisted->Ids();
    RefuseClientSetsOf(_config->GetConfigID(), ids, written ? std::string() : ClientRefusal(why));
}

std::string StateKeeper::unsaved(size_t* count)
{
    *count = 0;
    std::vector<PersistedValues::UnsavedValue> values;
    if (!_persisted->Unsaved(_config, ParseState(_inFile).values, values))
        return stateline::kNotListed;
    std::string out;
    for (const PersistedValues::UnsavedValue& v : values) {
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
    _log(true, Fill(stateline::kStopLost, {_dir.FilePath(), stamp}));
    _dir.ClearUnsaved();
}

bool StateKeeper::write(std::string* error, const std::vector<SetToKeep>& sets)
{
    std::vector<SavedValue> values;
    if (!_persisted->Snapshot(_config, values, sets)) {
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
        _log(true, Fill(stateline::kFolderMoved, {path, _dir.HeldPath()}));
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
        _log(true, Fill(stateline::kFoundNotKeptAside, {_dir.FilePath(), why}));
    else
        _log(true, Fill(stateline::kFoundKeptAside, {_dir.FilePath(), kept.path}));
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
