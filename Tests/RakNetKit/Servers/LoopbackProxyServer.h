#pragma once
// Our relay proxy on 127.0.0.1. A server announces itself with 136 (version) and gets 136 back
// with the version and its relay port (this proxy's port, or 0 when told to have none). A client's
// hello (132) names its server: a server not announced here closes the client's connection; else
// the client's packets go on to the server behind 135 and the client's address: the hello as 131
// (proxy version, protocol version, then the password bit, length and bytes the hello carried), an
// RPC sent behind 133 without that id, anything else whole, and the client's leaving as 19. A
// server's 134 packets go to the client they name. A server that leaves takes its clients along.
#include <atomic>
#include <map>
#include <thread>

#include "Platform/RakNet/RakPeerInterface.h"

namespace TestServers
{
class LoopbackProxyServer
{
public:
    LoopbackProxyServer();
    ~LoopbackProxyServer();
    // The password clients and servers must give to connect (none when empty); without relay ports
    // every server is told 0.
    bool Start(const char* password = "", bool relayPorts = true);
    unsigned short Port() const { return m_Peer->GetInternalID().port; }

private:
    void Run();
    void Handle(Packet* packet);
    void ToServer(const SystemAddress& server, const SystemAddress& client, const unsigned char* data, unsigned length,
                  PacketReliability reliability);

    RakPeerInterface* m_Peer;
    bool m_RelayPorts = true;
    std::map<uint64_t, SystemAddress> m_Servers;      // announced servers, by address
    std::map<uint64_t, SystemAddress> m_ClientServer; // each client's server, by the client's address
    std::atomic<bool> m_Running{false};
    std::thread m_Thread;
};
} // namespace TestServers
