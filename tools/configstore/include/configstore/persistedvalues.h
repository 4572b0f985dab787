// Which of config 0's parameters the state file keeps (those whose
// descriptor says the value persists; ephemeral and piggy-backed ones
// never), and the moves between the config and the file's values.
#ifndef CONFIGSTORE_PERSISTEDVALUES_H
#define CONFIGSTORE_PERSISTEDVALUES_H

#include <cstddef>
#include <unordered_set>
#include <vector>

#include "configstore/statefile.h"
#include "paramlink/descriptortable.h"

class Config;

namespace configstate {

class PersistedValues {
public:
    // The persisting parameters of the table as it is now (filled).
    explicit PersistedValues(const DescriptorTable& table);

    bool Persists(eParam_t id) const { return _ids.count(std::uint32_t(id)) != 0; }
    size_t Count() const { return _ids.size(); }

    // The persisting values the config holds other than their factory
    // defaults, in the table's order; false when the config cannot be
    // listed.
    bool Snapshot(Config* config, std::vector<SavedValue>& out) const;

    // Sets each value of a file of this version through the config; a
    // value it cannot take (no such parameter, one that does not persist,
    // another kind, a value the store refuses, a name given again: the
    // last is taken) adds a problem to state. Returns the count taken.
    size_t Restore(Config* config, ParsedState& state) const;

private:
    const DescriptorTable& _table;
    std::unordered_set<std::uint32_t> _ids;
};

} // namespace configstate

#endif
