// Serves the test table as config 1 on the port given (0 picks one) and
// prints "ready PORT clients N" (N the clients it may hold); stops on
// SIGTERM. SIGUSR1 empties config 1's table and fills it again with the
// other one of two tables, as a converter of another model taking a slot
// does, and prints "table plain" or "table test".
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "paramlink/descriptortable.h"
#include "paramlink/socketserver.h"
#include "testtable.h"

int main(int argc, char** argv)
{
    int port = argc > 1 ? std::atoi(argv[1]) : 0;
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    storetest::FillTestTable(DescriptorRegistry::GetDescriptorTable(1));
    {
        velora::stackline::config::access::SocketServer server(port);
        if (!server.Initialize() || !server.Start()) {
            std::printf("failed\n");
            std::fflush(stdout);
            return 1;
        }
        std::printf("ready %d clients %d\n", server.GetPort(), server.GetMaxClients());
        std::fflush(stdout);
        bool plain = false;
        int sig = 0;
        while (sigwait(&stop, &sig) == 0 && sig == SIGUSR1) {
            plain = !plain;
            if (plain)
                testparams::Fill(1);
            else
                storetest::FillTestTable(DescriptorRegistry::GetDescriptorTable(1));
            std::printf("table %s\n", plain ? "plain" : "test");
            std::fflush(stdout);
        }
    }
    return 0;
}
