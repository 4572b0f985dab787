#include "oneshot.h"

#include <cstdint>
#include <cstdio>

#include "integertext.h"
#include "knobctl.h"
#include "tovikconfig/paramdescriptor.h"

namespace {

// "false" on standard output; on standard error what failed and, on a
// line of its own, why.
int Failed(Knobctl& knobctl, const char* what, const std::string& why, int status)
{
    std::fprintf(knobctl.Err(), "%s\n%s\n", what, why.c_str());
    std::fprintf(knobctl.Out(), "false\n");
    return status;
}

std::string NoParameter(Knobctl& knobctl, const std::string& idName)
{
    return "no parameter " + idName + " in config " + std::to_string(knobctl.GetConfig()->GetConfigID());
}

} // namespace

int OneShotGet(Knobctl& knobctl, std::string idName)
{
    Config* config = knobctl.GetConfig();
    ParamDescriptor* descriptor = config->GetParamDescriptor(idName);
    if (!descriptor)
        return Failed(knobctl, "Get failed", NoParameter(knobctl, idName), kOneShotNoSuchParam);
    const eParam_t id = descriptor->GetParamID();
    if (descriptor->GetParamType() == eCParam_StringValue) {
        std::string value;
        config->GetStringValue(id, value);
        std::fprintf(knobctl.Out(), "%s\n", value.c_str());
    } else {
        std::fprintf(knobctl.Out(), "%s\n", knobctl.FormatInteger(config->GetIntegerValue(id)).c_str());
    }
    return kOneShotDone;
}

int OneShotSet(Knobctl& knobctl, std::string idName, std::string value)
{
    Config* config = knobctl.GetConfig();
    ParamDescriptor* descriptor = config->GetParamDescriptor(idName);
    if (!descriptor)
        return Failed(knobctl, "Set failed", NoParameter(knobctl, idName), kOneShotNoSuchParam);
    const eParam_t id = descriptor->GetParamID();
    const bool isString = descriptor->GetParamType() == eCParam_StringValue;
    bool accepted = false;
    if (isString) {
        accepted = config->SetStringValue(id, value);
    } else {
        const IntegerText number = ReadIntegerText(value, knobctl.InputFormat(), descriptor);
        if (!number.taken) {
            std::fprintf(knobctl.Err(), "Invalid value %s: %s\n", value.c_str(), number.why.c_str());
            std::fprintf(knobctl.Out(), "false\n");
            return kOneShotIntegerRefused;
        }
        accepted = config->SetIntegerValue(id, number.value);
    }
    if (accepted) {
        std::fprintf(knobctl.Out(), "true\n");
        return kOneShotDone;
    }
    std::fprintf(knobctl.Err(), "Set failed\n");
    knobctl.SayRefusal(config);
    std::fprintf(knobctl.Out(), "false\n");
    return isString ? kOneShotStringRefused : kOneShotIntegerRefused;
}
