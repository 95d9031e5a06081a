// Starts our loopback network servers and serves until standard input closes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "RakNetKit/Servers/LoopbackMasterServer.h"
#include "RakNetKit/Servers/LoopbackNatServers.h"
#include "RakNetKit/Servers/LoopbackProxyServer.h"
#include "StampSender.h"

int main(int argc, char** argv)
{
    // Tested before the port is read, because atoi would turn the word "stamp" into 0.
    if (argc > 1 && std::strcmp(argv[1], "stamp") == 0)
        return RunStampSender(argc > 2 ? argv[2] : nullptr);
    // Without an argument the master server is started with port 0.
    const unsigned short masterPort = argc > 1 ? static_cast<unsigned short>(std::atoi(argv[1])) : 0;
    TestServers::LoopbackMasterServer master;
    TestServers::LoopbackNatFacilitator facilitator;
    TestServers::LoopbackNatTypeTester tester;
    TestServers::LoopbackProxyServer proxy;
    // The servers start from left to right, and the first failure keeps the later ones from
    // starting.
    if (!master.Start(masterPort) || !facilitator.Start() || !tester.Start() || !proxy.Start())
    {
        std::fprintf(stderr, "ostra-net-servers: a server could not start\n");
        return 1;
    }
    std::printf("master %u\nfacilitator %u\ntester %u\nproxy %u\n", unsigned(master.Port()),
                unsigned(facilitator.Port()), unsigned(tester.Port()), unsigned(proxy.Port()));
    // Output to a pipe is buffered, so without this flush a parent process would wait for the
    // ports while this one blocks below.
    std::fflush(stdout);
    while (std::getchar() != EOF)
    {
    }
    return 0;
}
