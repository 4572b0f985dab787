/*
 * Turns knobctl's argument vector into one CommandLine. The action is chosen from the first
 * argument alone, through a fixed order of checks, and the first check that matches returns. Only
 * the --config case falls through: it sets configID and leaves the action Interactive, so --config
 * is never combined with a one-shot command.
 */
#include "commandline.h"

#include <cstdint>

#include "argumentscanner.h"

namespace {

bool Holds(const std::string& arg, const char* option) { return arg.find(option) != std::string::npos; }

const char kUsage[] =
    "Usage: knobctl [OPTION] [ARGUMENT]\n"
    "\n"
    "Operation:\n"
    "  -get      <param_id_name>         Display one param value\n"
    "  -set      <param_id_name>         Change one param value\n"
    "  -dump     <param_id_name> or <*>  Display meta-data and current value about one\n"
    "                                    or all params\n"
    "  -describe <param_id_name> or <*>  Display meta-data about one or all params\n"
    "\n"
    "Configuration:\n"
    "  --mapped                          Use mapping config (only available on Culmen)\n"
    "  --config  <config_id>             Connect to subconfig of attached Podunit";

} // namespace

const char* UsageText() { return kUsage; }

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    using Action = CommandLine::Action;
    CommandLine result;
    const size_t argc = args.size();
    // Empty when there is no first argument, so every substring test below fails and the shell is
    // chosen.
    const std::string first = argc > 1 ? args[1] : std::string();

    if (argc == 2 && first == "--version") {
        result.action = Action::Version;
        return result;
    }
    if (argc == 2 && (Holds(first, "-?") || Holds(first, "-h"))) {
        result.action = Action::Usage;
        return result;
    }
    if (argc == 3 && Holds(first, "--config")) {
        // Text that is no number reads as 0, like strtol; any number outside
        // 0..4 is refused, however wide a long is.
        std::int64_t id = 0;
        size_t used = 0;
        // This is true only when ReadNumber consumed digits and still failed, which means a 64-bit
        // overflow. With no digits, id stays 0, so "--config abc" picks config 0. "--config 3x"
        // takes 3 and ignores the rest.
        const bool overflow = !ReadNumber(args[2].c_str(), 10, id, &used) && used > 0;
        // For example, "-1" and "5" are both refused here.
        if (overflow || id < 0 || id > kMaxDeviceConfigID) {
            result.action = Action::BadConfigID;
            return result;
        }
        result.configID = int(id);
    }
    if (argc == 2 && Holds(first, "--mapped")) {
        result.action = Action::Mapped;
        return result;
    }
    // These are substring matches taken in order, so a first argument that holds both "-get" and
    // "-set" is treated as a get.
    if (argc > 1) {
        if (Holds(first, "-get")) {
            result.action = argc == 3 ? Action::Get : Action::WrongArgCount;
            if (argc == 3)
                result.name = args[2];
            return result;
        }
        if (Holds(first, "-set")) {
            result.action = argc == 4 ? Action::Set : Action::WrongArgCount;
            if (argc == 4) {
                result.name = args[2];
                result.value = args[3];
            }
            return result;
        }
        const bool dump = Holds(first, "-dump");
        if (dump || Holds(first, "-describe")) {
            result.action = dump ? Action::Dump : Action::Describe;
            // Any argument count other than three, including more arguments, falls back to "*",
            // every parameter.
            result.name = argc == 3 ? args[2] : "*";
            return result;
        }
    }
    result.action = Action::Interactive;
    return result;
}

CommandLine ParseCommandLine(int argc, char** argv)
{
    std::vector<std::string> args;
    // A null entry becomes an empty string, so the vector overload never builds a string from
    // null.
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i] ? argv[i] : "");
    return ParseCommandLine(args);
}
