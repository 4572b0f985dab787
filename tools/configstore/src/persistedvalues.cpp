/*
 * Moves the persisting parameters' values between a Config and the state file's SavedValue lines.
 * The constructor takes from the table the ids whose descriptor persists. Snapshot and Unsaved
 * read the config's held params through eachHeld, limited to those ids: Snapshot gives the values
 * to write, with pending client sets laid over them, and Unsaved lists where the store differs
 * from the file. Restore runs at load: accept picks the last line of each name that refusal lets
 * through, values outside any group are set one by one, and each SettingGroup goes through
 * setGroup, all or none. Every refused line becomes a Problem in the ParsedState, and Restored
 * tells which lines were taken and which persisting names were left.
 */
#include "configstore/persistedvalues.h"

#include <map>
#include <string>

#include "paramlink/config.h"
#include "paramlink/configlink.h"
#include "paramlink/heldparams.h"
#include "tovikconfig/paramdescriptor.h"

namespace configstate {

namespace {

// Sets one value through the setter of its kind; false when the config refuses it, or for a kind
// that is none of the three.
bool Set(Config* config, eParam_t id, ValueKind kind, const SavedValue& v)
{
    switch (kind) {
    case ValueKind::Integer:
        return config->SetIntegerValue(id, v.intValue);
    case ValueKind::String:
        return config->SetStringValue(id, v.bytes);
    case ValueKind::Data:
        return config->SetDataValue(id, v.bytes);
    }
    return false;
}

// Fills v->intValue or v->bytes, by kind; the other field stays as it was.
bool Get(Config* config, eParam_t id, ValueKind kind, SavedValue* v)
{
    switch (kind) {
    case ValueKind::Integer:
        return config->GetIntegerValue(id, v->intValue);
    case ValueKind::String:
        return config->GetStringValue(id, v->bytes);
    case ValueKind::Data:
        return config->GetDataValue(id, v->bytes);
    }
    return false;
}

} // namespace

// Only descriptors that persist enter _ids; an id whose descriptor is null is passed over.
PersistedValues::PersistedValues(const DescriptorTable& table, const std::vector<SettingGroup>& groups)
    : _table(table), _groups(groups)
{
    for (eParam_t id : table.GetParamIDs()) {
        ParamDescriptor* d = table.GetDescriptor(id);
        if (d && d->GetPersistenceType() == ePersist_Persists)
            _ids.insert(std::uint32_t(id));
    }
}

std::vector<eParam_t> PersistedValues::Ids() const
{
    std::vector<eParam_t> ids;
    for (std::uint32_t id : _ids)
        ids.push_back(eParam_t(id));
    return ids;
}

// Lists every param the config holds and hands to take only those that persist, have a name and
// whose kind the table knows. On false the list could not be had and take was never called.
bool PersistedValues::eachHeld(Config* config,
                               const std::function<void(HeldParam&, const DescriptorKindInfo&)>& take) const
{
    std::vector<HeldParam> held;
    if (!ListHeldParams(config, held))
        return false;
    for (HeldParam& p : held) {
        DescriptorKindInfo info;
        if (Persists(p.id) && !p.idName.empty() && _table.LookupKind(p.id, info))
            take(p, info);
    }
    return true;
}

// out is cleared first, so on false it stays empty.
bool PersistedValues::Snapshot(Config* config, std::vector<SavedValue>& out,
                               const std::vector<SetToKeep>& pending) const
{
    out.clear();
    return eachHeld(config, [&out, &pending](HeldParam& p, const DescriptorKindInfo& info) {
        for (const SetToKeep& s : pending)
            if (s.id == p.id && s.kind == p.kind) {
                // Each matching pending set overwrites the held value, so with two sets of one id
                // and kind, the later one in pending wins.
                p.intValue = s.intValue;
                p.bytes = s.bytes;
            }
        SavedValue v;
        v.idName = std::move(p.idName);
        v.integer = p.kind == ValueKind::Integer;
        // A value equal to its default makes no line, so the file holds only what differs. Both
        // text and data are compared with stringDefault. Example: an integer held as 5 with
        // default 5 and a pending set of 7 goes out as 7; with a pending set of 5 it is left out.
        if (v.integer ? p.intValue == info.integerDefault : p.bytes == info.stringDefault)
            return;
        v.intValue = p.intValue;
        v.bytes = std::move(p.bytes);
        out.push_back(std::move(v));
    });
}

// Returns why a line cannot be taken, or an empty string when it can. *id and *kind are set as
// soon as the table knows the name, even when a later check refuses the line.
std::string PersistedValues::refusal(const SavedValue& v, eConfigID_t config, eParam_t* id, ValueKind* kind) const
{
    ParamDescriptor* d = _table.GetDescriptor(v.idName);
    DescriptorKindInfo info;
    if (!d || !_table.LookupKind(d->GetParamID(), info))
        return "config " + std::to_string(config) + " has no parameter " + v.idName;
    *id = d->GetParamID();
    *kind = info.kind;
    if (!Persists(*id))
        return v.idName + " does not persist";
    // The line's integer flag must match the kind: a text line for an integer parameter, or an
    // integer line for a text or data one, is refused.
    if (v.integer != (info.kind == ValueKind::Integer))
        return v.idName + (v.integer ? " holds a text, not an integer" : " holds an integer, not a text");
    return std::string();
}

// For each held persisting value, the saved side is the file's line with the same name and integer
// flag (the last one when several match), else the descriptor's default. Only values that differ
// from it go into out. Example: with no line and default 8, a held 8 is left out, while a held 9
// is listed against a saved 8.
bool PersistedValues::Unsaved(Config* config, const std::vector<SavedValue>& file,
                              std::vector<PersistedValues::UnsavedValue>& out) const
{
    out.clear();
    return eachHeld(config, [&out, &file](HeldParam& p, const DescriptorKindInfo& info) {
        UnsavedValue u;
        u.held.idName = p.idName;
        u.held.integer = p.kind == ValueKind::Integer;
        u.held.intValue = p.intValue;
        u.held.bytes = std::move(p.bytes);
        u.saved.idName = p.idName;
        u.saved.integer = u.held.integer;
        u.saved.intValue = info.integerDefault;
        u.saved.bytes = info.stringDefault;
        for (const SavedValue& v : file)
            if (v.idName == p.idName && v.integer == u.saved.integer)
                u.saved = v;
        if (u.held.integer ? u.held.intValue != u.saved.intValue : u.held.bytes != u.saved.bytes)
            out.push_back(std::move(u));
    });
}

// Unreadable lines are marked refused first, and the first such line of a name is kept.
// GroupRefusal then keeps a group out even when a later line of that name is accepted.
PersistedValues::Restored PersistedValues::Restore(Config* config, ParsedState& state) const
{
    std::map<std::string, Given> given;
    // The lines that name a parameter but could not be read.
    for (const Problem& p : state.problems)
        if (!p.idName.empty() && !given[p.idName].refused)
            given[p.idName].refused = p.line;
    // accept adds to given the line of each name it accepts or refuses; GroupRefusal reads both.
    const std::vector<Accepted> accepted = accept(config->GetConfigID(), state, given);

    std::map<std::string, size_t> taken;
    for (const Accepted& a : accepted) {
        // Grouped values wait for their group's turn below, after every value outside a group has
        // been set.
        if (a.group >= 0)
            continue;
        if (Set(config, a.id, a.kind, *a.value))
            taken[a.value->idName] = a.value->line;
        else
            AddProblem(state, a.value->line, a.value->idName + ": " + LastWriteRefusal(config), a.value->idName);
    }
    for (size_t g = 0; g < _groups.size(); ++g) {
        std::vector<const Accepted*> members;
        for (const Accepted& a : accepted)
            if (a.group == int(g))
                members.push_back(&a);
        // A group whose GroupRefusal reason is not empty has nothing set: setGroup only reports
        // each of its accepted members as not taken.
        setGroup(config, _groups[g], members, GroupRefusal(_groups[g], given, state.namelessLoss), state, taken);
    }

    Restored restored;
    // A line counts as taken only when it is the very line recorded in taken, so earlier lines of
    // a repeated name are not listed.
    for (const SavedValue& v : state.values) {
        const auto t = taken.find(v.idName);
        if (t != taken.end() && t->second == v.line)
            restored.taken.push_back(NamedLine{v.idName, v.line});
    }
    // Every persisting parameter not taken is left, with the line that named it. A refused line is
    // preferred over an accepted one, and the line is 0 when the file never named the parameter.
    for (eParam_t id : _table.GetParamIDs()) {
        const std::string name = _table.GetParamIDName(id);
        if (!Persists(id) || taken.count(name))
            continue;
        const auto g = given.find(name);
        restored.left.push_back(
            NamedLine{name, g == given.end() ? 0 : g->second.refused ? g->second.refused : g->second.value});
    }
    return restored;
}

// Of several lines with one name the last is chosen. The chosen line is either refused through
// refusal or accepted with its group index, which is -1 outside every group.
std::vector<PersistedValues::Accepted> PersistedValues::accept(eConfigID_t config, ParsedState& state,
                                                               std::map<std::string, Given>& given) const
{
    std::vector<Accepted> accepted;
    // With an unknown file version nothing is accepted, so every persisting name ends up left.
    if (!state.versionKnown)
        return accepted;
    // The last line of each name is the one taken.
    std::map<std::string, const SavedValue*> last;
    for (const SavedValue& v : state.values) {
        auto it = last.find(v.idName);
        if (it != last.end())
            AddProblem(state, it->second->line,
                       v.idName + ": given again on line " + std::to_string(v.line) + ", which is taken", v.idName);
        last[v.idName] = &v;
    }
    // groupOf maps each member name to its group's index; a name listed in two groups ends in the
    // later one.
    std::map<std::string, int> groupOf;
    for (size_t g = 0; g < _groups.size(); ++g)
        for (const std::string& member : _groups[g].members)
            groupOf[member] = int(g);
    for (const SavedValue& v : state.values) {
        if (last[v.idName] != &v)
            continue;
        Accepted a{&v, eParam_t(0), ValueKind::Integer, -1};
        const std::string why = refusal(v, config, &a.id, &a.kind);
        if (!why.empty()) {
            AddProblem(state, v.line, why, v.idName);
            given[v.idName].refused = v.line;
            continue;
        }
        // An unreadable line of the same name keeps its group out.
        given[v.idName].value = v.line;
        const auto g = groupOf.find(v.idName);
        a.group = g == groupOf.end() ? -1 : g->second;
        accepted.push_back(a);
    }
    return accepted;
}

// Members are set in order. When the store refuses one, those set before it are set back to the
// values Get read, the refused member gets the store's reason, and every other member gets a
// problem naming the refused one. With why already given, nothing is set.
void PersistedValues::setGroup(Config* config, const SettingGroup& group, const std::vector<const Accepted*>& members,
                               std::string why, ParsedState& state, std::map<std::string, size_t>& taken) const
{
    // Should the store refuse one of the values, those set before it are
    // set back.
    const Accepted* refused = nullptr;
    std::vector<SavedValue> before;
    for (const Accepted* m : members) {
        if (!why.empty())
            break;
        SavedValue old;
        // The old value is read before the set so that it can be put back.
        Get(config, m->id, m->kind, &old);
        if (Set(config, m->id, m->kind, *m->value)) {
            before.push_back(old);
            continue;
        }
        refused = m;
        AddProblem(state, m->value->line, m->value->idName + ": " + LastWriteRefusal(config), m->value->idName);
        why = m->value->idName + " (line " + std::to_string(m->value->line) + ") cannot be taken";
        // before and members share indexes up to the refused member, since only successful sets
        // are pushed and the next pass of the loop stops at once.
        for (size_t i = 0; i < before.size(); ++i)
            Set(config, members[i]->id, members[i]->kind, before[i]);
    }
    // Members are taken only when all of them were set. The refused member already has its
    // problem, so it gets no second one.
    for (const Accepted* m : members) {
        if (why.empty())
            taken[m->value->idName] = m->value->line;
        else if (m != refused)
            AddProblem(state, m->value->line,
                       m->value->idName + ": not taken: " + group.what + " are taken together, and " + why,
                       m->value->idName);
    }
}

} // namespace configstate
