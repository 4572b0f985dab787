/*
 * Reads the command line with no options of its own and passes the result, the program's name and
 * the usage text to toolcli's Conclude, whose status decides whether the process ends before the
 * daemon starts.
 */
#include "commandline.h"

#include <string>
#include <vector>

#include "toolcli.h"

namespace {

const char kProgram[] = "Portvane";

const char kUsage[] =
    "Bridges USB video converters to the parameter store (Portvane(8)).\n"
    "It serves their configs on TCP port 43111 and publishes their slots in the\n"
    "box's config 0.\n"
    "\n"
    "Usage: Portvane [OPTION]\n"
    "\n"
    "  -h, --help     print this text and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "Without an option it runs until SIGTERM or SIGINT. Exit status: 0 stopped by\n"
    "a signal, 1 port 43111 cannot be served, 2 bad arguments.\n";

} // namespace

int ConcludeCommandLine(int argc, char** argv)
{
    // The empty option list and the two null arguments give the daemon no options beyond --help
    // and --version.
    return toolcli::Conclude(kProgram, toolcli::ReadCommandLine(argc, argv, {}, nullptr, nullptr), kUsage);
}
