#include "configstore/statekeeper.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "configstore/statefile.h"
#include "paramlink/descriptortable.h"

namespace configstate {

namespace {

std::string Values(size_t count, const char* kind = "")
{
    return std::to_string(count) + " " + kind + (count == 1 ? "value" : "values");
}

} // namespace

StateKeeper::StateKeeper(Log log) : _log(std::move(log)) {}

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
    _writer.reset(new StateWriter([this](std::string* why) { return save(why); },
                                  [this](bool failed, const std::string& line) {
                                      _log(failed, "state file " + _dir.FilePath() + ": " + line);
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
    const size_t taken = _persisted->Restore(_config, state);
    if (state.problems.empty()) {
        _inFile = bytes;
        _log(false, "took " + Values(taken, "saved ") + " from " + path);
        return false;
    }
    // By line, what concerns the whole file last.
    const auto key = [](const Problem& p) { return p.line ? p.line : SIZE_MAX; };
    std::stable_sort(state.problems.begin(), state.problems.end(),
                     [&key](const Problem& a, const Problem& b) { return key(a) < key(b); });
    for (const Problem& p : state.problems)
        _log(true, "state file " + path + ": " + (p.line ? "line " + std::to_string(p.line) + ": " : "") + p.what);
    if (state.problemsLeftOut)
        _log(true, "state file " + path + ": " + std::to_string(state.problemsLeftOut) + " more problems");
    const std::string aside = _dir.KeepAside(std::time(nullptr), &error).path;
    const std::string what = taken ? "took " + Values(taken) + " from it, the others start from their defaults"
                                   : "every value starts from its default";
    if (aside.empty())
        _log(true, "state file " + path + " cannot be kept aside (" + error + "); " + what +
                       "; it is written over");
    else
        _log(true, "state file " + path + " kept as " + aside + "; " + what);
    return true;
}

bool StateKeeper::save(std::string* error)
{
    // Listening before the values are taken: a change after this is heard,
    // one before it is in them.
    if (!_listening.exchange(true))
        _config->AddEventListener(this);
    return write(error);
}

bool StateKeeper::write(std::string* error)
{
    std::vector<SavedValue> values;
    if (!_persisted->Snapshot(_config, values)) {
        *error = "the store's values cannot be listed";
        return false;
    }
    std::string bytes = FormatState(values);
    if (bytes == _inFile)
        return true;
    if (!_dir.Replace(bytes, error))
        return false;
    _inFile.swap(bytes);
    ++_fileWrites;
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
