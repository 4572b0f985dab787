/*
 * Names the box's parameters that are restored only together, and decides from the file's lines
 * whether a group may be set. GroupRefusal returns an empty string when no member has an accepted
 * line, so a group the file never named is not reported.
 */
#include "configstore/settinggroups.h"

namespace configstate {

// Built once, on the first call.
const std::vector<SettingGroup>& BoxSettingGroups()
{
    static const std::vector<SettingGroup> groups = {
        {"the network settings",
         {"eParamID_IPConfig", "eParamID_IPAddress", "eParamID_SubnetMask", "eParamID_DefaultGateway"}},
        {"the authentication settings", {"eParamID_Authentication", "eParamID_SystemPassword"}},
    };
    return groups;
}

std::string GroupRefusal(const SettingGroup& group, const std::map<std::string, Given>& given, bool namelessLoss)
{
    std::string refused;
    std::string missing;
    bool any = false;
    for (const std::string& member : group.members) {
        const auto it = given.find(member);
        if (it == given.end()) {
            missing += (missing.empty() ? "" : ", ") + member;
            continue;
        }
        if (it->second.refused)
            refused += (refused.empty() ? "" : ", ") + member + " (line " + std::to_string(it->second.refused) + ")";
        any = any || it->second.value;
    }
    if (!any)
        return std::string();
    if (!refused.empty())
        return refused + " cannot be taken";
    if (namelessLoss && !missing.empty())
        return "the damaged file may have lost " + missing;
    return std::string();
}

} // namespace configstate
