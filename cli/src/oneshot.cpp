/*
 * Runs the command line's one-shot get and set against the interpreter's config. Each looks the
 * parameter up by its id name and treats a string-typed parameter apart from every other type.
 * Standard output holds only the value or the true/false verdict, and every reason goes to the
 * error stream. The returned status separates no such parameter (1), a refused integer (2) and a
 * refused string (3) from success (0).
 */
#include "oneshot.h"

#include <cstdint>
#include <cstdio>

#include "integertext.h"
#include "knobctl.h"
#include "tovikconfig/paramdescriptor.h"

namespace {

// No parameter has the name: nothing on standard output, which a script
// would read as a value; on standard error what failed and, on a line of
// its own, why.
int NoParameter(Knobctl& knobctl, const char* what, const std::string& idName)
{
    std::fprintf(knobctl.Err(), "%s\nno parameter %s in config %d\n", what, idName.c_str(),
                 int(knobctl.GetConfig()->GetConfigID()));
    return kOneShotNoSuchParam;
}

} // namespace

int OneShotGet(Knobctl& knobctl, std::string idName)
{
    Config* config = knobctl.GetConfig();
    ParamDescriptor* descriptor = config->GetParamDescriptor(idName);
    if (!descriptor)
        return NoParameter(knobctl, "Get failed", idName);
    const eParam_t id = descriptor->GetParamID();
    // Any type other than string is read through GetIntegerValue and printed in the interpreter's
    // integer format.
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
        return NoParameter(knobctl, "Set failed", idName);
    const eParam_t id = descriptor->GetParamID();
    const bool isString = descriptor->GetParamType() == eCParam_StringValue;
    bool accepted = false;
    if (isString) {
        accepted = config->SetStringValue(id, value);
    } else {
        const IntegerText number = ReadIntegerText(value, knobctl.InputFormat(), descriptor);
        if (!number.taken) {
            std::fprintf(knobctl.Err(), "Invalid value %s: %s\n", value.c_str(), number.why.c_str());
            // A value that cannot be read is never sent, yet Out still shows false, as it does for
            // a refusal.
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
    // An unreadable integer and a refused one share status 2.
    return isString ? kOneShotStringRefused : kOneShotIntegerRefused;
}
