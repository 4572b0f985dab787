/*
 * Opens or closes clients' sets of a slot's config: an empty reason lets them through, and
 * Refusal's text refuses them.
 */
#include "configbacking.h"

#include "paramlink/configlink.h"

namespace ConfigBacking {

std::string Refusal(int configId)
{
    return "no converter in slot " + std::to_string(configId);
}

void Back(int configId, bool backed)
{
    RefuseClientSets(eConfigID_t(configId), backed ? std::string() : Refusal(configId));
}

}
