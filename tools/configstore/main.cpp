// The box's config-0 store: fills config 0's descriptor table with the box's
// parameters and serves it on TCP until SIGTERM or SIGINT, keeping its
// persisting values in a state folder when given one. Under the journal its
// lines carry their level.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "configstore/boxpace.h"
#include "configstore/statekeeper.h"
#include "configstore/statelines.h"
#include "journalstream.h"
#include "paramlink/configfactory.h"
#include "paramlink/configlink.h"
#include "paramlink/descriptortable.h"
#include "paramlink/socketserver.h"
#include "blockstopsignals.h"
#include "toolcli.h"
#include "tovikconfig/tovikconfig.h"

namespace {

const char kProgram[] = "tovik-configstore";
const int kDefaultPort = 43110;
const eConfigID_t kBoxConfig = 0;

std::string Usage()
{
    return std::string("Serves the box's parameters (config 0) to store clients over TCP.\n"
                       "\n"
                       "Usage: ") +
           kProgram +
           " [OPTION]...\n"
           "\n"
           "  -p, --port=N            TCP port to listen on (default " +
           std::to_string(kDefaultPort) +
           ";\n"
           "                          0 lets the system pick one)\n"
           "  -l, --listen=ADDRESS    listen on this numeric IPv4 or IPv6 address only\n"
           "                          (default: every address)\n"
           "  -s, --state-dir=DIR     keep the values of the persisting parameters in\n"
           "                          DIR/config0.state across restarts (default: in\n"
           "                          memory only)\n"
           "  -h, --help              print this text and exit\n"
           "      --version           print the version and exit\n"
           "\n"
           "Runs until SIGTERM or SIGINT. Clients need no authentication: serve on a\n"
           "trusted network only. Exit status: 0 stopped by a signal, 1 the port\n"
           "or the state folder cannot be used, 2 bad arguments.\n";
}

// What the command line asks for.
struct Options {
    int port = kDefaultPort;
    std::string address;
    std::string stateDir;
};

// Reads the command line into options: -1 to go on, else the exit status
// (help, version, bad arguments).
int ReadOptions(int argc, char** argv, Options& options)
{
    using velora::stackline::config::access::SocketServer;
    const toolcli::Reading reading = toolcli::ReadCommandLine(
        argc, argv,
        {{"port", required_argument, nullptr, 'p'},
         {"listen", required_argument, nullptr, 'l'},
         {"state-dir", required_argument, nullptr, 's'}},
        [&options](int key, const char* value, std::string* refusal) {
            if (key == 's') {
                options.stateDir = value;
                if (!options.stateDir.empty())
                    return true;
                *refusal = "no state folder named";
                return false;
            }
            if (key == 'l') {
                options.address = value;
                if (SocketServer::IsListenAddress(options.address))
                    return true;
                *refusal = std::string("bad listen address '") + value + "' (a numeric IPv4 or IPv6 address)";
                return false;
            }
            if (toolcli::ParsePort(value, &options.port))
                return true;
            *refusal = std::string("bad port '") + value + "' (0 to 65535)";
            return false;
        },
        nullptr);
    return toolcli::Conclude(kProgram, reading, Usage());
}

// Config 0's table: the box's parameters, an integer it does not hold
// refused, from a client and from the state file alike.
void Say(bool error, const std::string& line)
{
    journal::Printf(error ? stderr : stdout, error ? journal::kError : journal::kInfo, "%s%s\n", stateline::kPrefix,
                    line.c_str());
}

void FillBoxTable()
{
    DescriptorTable* table = DescriptorRegistry::GetDescriptorTable(kBoxConfig);
    table->clear();
    if (!tovikconfig::TovikConfig::AddParamDescriptors(table, 1))
        journal::Printf(stderr, journal::kWarning, "%s%s\n", stateline::kPrefix,
                        stateline::Fill(stateline::kTableIncomplete, {std::to_string(table->size())}).c_str());
    HoldIntegersToTable(kBoxConfig, IntegerHold::EverySet);
}

// The saved values into the store, before any client can read it; false
// when the folder cannot be used, said.
bool StartKeeper(configstate::StateKeeper& keeper, const std::string& stateDir)
{
    Config* box = ConfigFactoryImpl::GetInstance()->CreateConfig("local://configid=0", "");
    std::string error = "config 0 cannot be opened";
    if (box && keeper.Start(stateDir, box, configstate::kBoxPace, &error))
        return true;
    Say(true, stateline::Fill(stateline::kCannotKeep, {stateDir, error}));
    return false;
}

// Serves config 0 until a stop signal; false when the port cannot be
// served, said.
bool Serve(const Options& options, const sigset_t& stopSignals)
{
    velora::stackline::config::access::SocketServer server(options.port);
    if (!options.address.empty())
        server.SetListenAddress(options.address);
    if (!server.Initialize() || !server.Start()) {
        Say(true, stateline::Fill(stateline::kCannotServe, {std::to_string(options.port)}));
        return false;
    }
    Say(false, stateline::Fill(stateline::kServing, {std::to_string(server.GetPort())}));
    int signal = 0;
    sigwait(&stopSignals, &signal);
    Say(false, stateline::Fill(stateline::kStopping, {std::to_string(signal)}));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int concluded = ReadOptions(argc, argv, options);
    if (concluded >= 0)
        return concluded;
    // Every thread the store starts inherits this mask; main waits for the
    // signals instead.
    const sigset_t stopSignals = toolcli::BlockStopSignals();
    FillBoxTable();
    configstate::StateKeeper keeper(&Say);
    if (!options.stateDir.empty() && !StartKeeper(keeper, options.stateDir))
        return 1;
    if (!Serve(options, stopSignals))
        return 1;
    // No client sets anything now: what changed last goes into the file.
    keeper.Stop();
    return 0;
}
