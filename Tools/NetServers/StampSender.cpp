// "ostra-net-servers stamp <port>": a peer in a process of its own (so on a clock of its own) connects
// to 127.0.0.1:<port> and, once accepted, sends four time-stamped messages: ID_TIMESTAMP, its time, the
// user id 130 and the same time again (which no receiver rewrites); first plain, then framed as a relay
// proxy's traffic: behind 133, behind 134 and an address, behind 135 and an address. It then serves
// until its standard input closes.
#include "StampSender.h"

#include <cstdio>
#include <cstdlib>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/RakPeerInterface.h"

namespace
{
const unsigned char kStampedMessage = ID_USER_PACKET_ENUM + 3;
const int kWaitRounds = 30000; // a millisecond each
} // namespace

int RunStampSender(const char* portText)
{
    const int port = portText ? std::atoi(portText) : 0;
    if (port <= 0 || port > 65535)
    {
        std::fprintf(stderr, "ostra-net-servers: stamp needs a port\n");
        return 2;
    }
    RakPeerInterface* peer = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor sd(0, "127.0.0.1");
    int result = 1;
    if (peer->Startup(1, 1, &sd, 1) && peer->Connect("127.0.0.1", (unsigned short)port, nullptr, 0, 0, 12, 500))
    {
        for (int round = 0; round < kWaitRounds && result != 0; ++round)
        {
            while (Packet* packet = peer->Receive())
            {
                if (packet->length > 0 && packet->data[0] == ID_CONNECTION_REQUEST_ACCEPTED)
                {
                    result = 0;
                    for (unsigned char frame : {0, 133, 134, 135})
                    {
                        const RakNetTime now = RakNet::GetTime();
                        RakNet::BitStream s;
                        if (frame != 0)
                            s.Write<unsigned char>(frame);
                        if (frame == 134 || frame == 135)
                        {
                            s.Write<uint32_t>(~packet->systemAddress.binaryAddress);
                            s.Write<uint16_t>(packet->systemAddress.port);
                        }
                        s.Write<unsigned char>(ID_TIMESTAMP);
                        s.Write<uint64_t>(now);
                        s.Write<unsigned char>(kStampedMessage);
                        s.Write<uint64_t>(now);
                        if (!peer->Send(&s, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->systemAddress, false))
                            result = 1;
                    }
                }
                peer->DeallocatePacket(packet);
            }
            RakSleep(1);
        }
    }
    if (result != 0)
        std::fprintf(stderr, "ostra-net-servers: stamp could not connect\n");
    std::printf("%s\n", result == 0 ? "sent" : "failed");
    std::fflush(stdout);
    while (result == 0 && std::getchar() != EOF)
    {
    }
    peer->Shutdown(100);
    RakNetworkFactory::DestroyRakPeerInterface(peer);
    return result;
}
