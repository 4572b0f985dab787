/*
 * Turns a failed read into a log line naming the config, the reason and the parameter, ending ";
 * param unknown". Ok gives an empty string.
 */
#include "values/readresult.h"

namespace paramlink {

std::string UnreadLine(eConfigID_t configID, const std::string& param, ReadResult result)
{
    const char* why = "";
    switch (result) {
    case ReadResult::Ok:
        return std::string();
    case ReadResult::NotConnected:
        why = "is not connected";
        break;
    case ReadResult::NoAnswer:
        why = "did not answer";
        break;
    case ReadResult::NoSuchParameter:
        why = "has no such parameter";
        break;
    case ReadResult::OtherKind:
        why = "holds another kind of value there";
        break;
    // This case blames the client's own table rather than the config and appends the fill hint,
    // before the same "; param unknown" ending.
    case ReadResult::NotInClientTable:
        return "this client's table for config " + std::to_string(configID) + " has no such parameter " +
               FillClientTableHint(configID) + "; " + param + " unknown";
    }
    return "config " + std::to_string(configID) + " " + why + "; " + param + " unknown";
}

std::string FillClientTableHint(eConfigID_t configID)
{
    // Only the config id varies; the rest of the hint is fixed text.
    return "(fill DescriptorRegistry::GetDescriptorTable(" + std::to_string(configID) +
           ") before opening the config, e.g. with TovikConfig::AddParamDescriptors and its model number)";
}

} // namespace paramlink
