// Which of config 0's parameters the state file keeps (those whose
// descriptor says the value persists; ephemeral and piggy-backed ones
// never), and the moves between the config and the file's values.
#ifndef CONFIGSTORE_PERSISTEDVALUES_H
#define CONFIGSTORE_PERSISTEDVALUES_H

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "configstore/settinggroups.h"
#include "configstore/statefile.h"
#include "paramlink/descriptortable.h"
#include "paramlink/heldparams.h"
#include "paramlink/keptsets.h"

class Config;

namespace configstate {

// A parameter and its line in a file (0: none).
struct NamedLine {
    std::string idName;
    size_t line = 0;
    bool operator==(const NamedLine& o) const { return idName == o.idName && line == o.line; }
};

class PersistedValues {
public:
    // The persisting parameters of the table as it is now (filled), and
    // the groups of them a file gives whole or not at all.
    explicit PersistedValues(const DescriptorTable& table,
                             const std::vector<SettingGroup>& groups = BoxSettingGroups());

    bool Persists(eParam_t id) const { return _ids.count(std::uint32_t(id)) != 0; }
    std::vector<eParam_t> Ids() const;
    size_t Count() const { return _ids.size(); }

    // The persisting values the config holds other than their factory
    // defaults, in the table's order, each set of pending in its place (the
    // last one of a parameter); false when the config cannot be listed.
    bool Snapshot(Config* config, std::vector<SavedValue>& out,
                  const std::vector<SetToKeep>& pending = std::vector<SetToKeep>()) const;

    // A persisting value the config holds that a file does not.
    struct UnsavedValue {
        SavedValue held;
        // The file's value, or the default where it has none.
        SavedValue saved;
    };
    // The persisting values the config holds other than a file's values,
    // in the table's order; false when the config cannot be listed.
    bool Unsaved(Config* config, const std::vector<SavedValue>& file, std::vector<UnsavedValue>& out) const;

    struct Restored {
        // The values taken, in the file's order.
        std::vector<NamedLine> taken;
        // The persisting parameters left at their defaults, in the table's
        // order, with the line the file gave them, if any.
        std::vector<NamedLine> left;
    };
    // Sets the values of a file of this version through the config; a
    // value it cannot take (no such parameter, one that does not persist,
    // another kind, a value the store refuses, a name given again: the
    // last is taken) adds a problem to state, and so does each value of a
    // group that cannot be taken whole (none of that group is taken).
    Restored Restore(Config* config, ParsedState& state) const;

private:
    // Calls take with each persisting parameter the config holds, with its
    // table entry; false when the config cannot be listed.
    bool eachHeld(Config* config,
                  const std::function<void(HeldParam& held, const DescriptorKindInfo& info)>& take) const;
    // A value the table takes, and where it goes.
    struct Accepted {
        const SavedValue* value;
        eParam_t id;
        ValueKind kind;
        // Its group's index, or -1.
        int group;
    };
    // The file's values the table takes (the last of each name); each
    // other one a problem, and given what the file gives each parameter.
    std::vector<Accepted> accept(eConfigID_t config, ParsedState& state, std::map<std::string, Given>& given) const;
    // Sets a group's values unless why says it cannot be taken; adds what
    // is set to taken, each value not set to the problems.
    void setGroup(Config* config, const SettingGroup& group, const std::vector<const Accepted*>& members,
                  std::string why, ParsedState& state, std::map<std::string, size_t>& taken) const;
    // Why the table refuses v for config (empty: it may be taken); its id
    // and kind when it does not.
    std::string refusal(const SavedValue& v, eConfigID_t config, eParam_t* id, ValueKind* kind) const;

    const DescriptorTable& _table;
    const std::vector<SettingGroup> _groups;
    std::unordered_set<std::uint32_t> _ids;
};

} // namespace configstate

#endif
