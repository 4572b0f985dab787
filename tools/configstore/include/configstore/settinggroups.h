// The box's settings that only make sense together: a state file gives all
// the values it holds of such a group or none of them, since a static
// address mode with an address nobody chose, or authentication on with a
// password nobody chose, is worse than the box's defaults. Groups are
// rows of a table; the decision is a pure function over what a file gives.
#ifndef CONFIGSTORE_SETTINGGROUPS_H
#define CONFIGSTORE_SETTINGGROUPS_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace configstate {

struct SettingGroup {
    // As a line names it: "the network settings".
    std::string what;
    // Id names.
    std::vector<std::string> members;
};

// The box's groups.
const std::vector<SettingGroup>& BoxSettingGroups();

// What a file gives one parameter: the line of a value that may be taken,
// and a line of it that cannot be (0: none).
struct Given {
    size_t value = 0;
    size_t refused = 0;
};

// Why group cannot be taken from a file that gives given (by id name),
// empty when it can: a member whose line cannot be taken, or, when the
// file may have lost values without their names (namelessLoss), a member
// it does not give beside one it does. Names the members and their lines.
std::string GroupRefusal(const SettingGroup& group, const std::map<std::string, Given>& given, bool namelessLoss);

} // namespace configstate

#endif
