/*
 * Relays messages between game clients and game servers that are all connected to one RakNet peer
 * on loopback. A server registers with a hello, and a client's hello then names the registered
 * server it wants. After that the client's messages reach the server wrapped with the client's
 * address, and the server's messages name the client they are for. m_Servers and m_ClientServer
 * hold these links and are used only on the thread that Start launches, so there is no lock.
 */
#include "RakNetKit/Servers/LoopbackProxyServer.h"

#include <cstring>
#include <vector>

#include "Platform/RakNet/MessageIdentifiers.h"

namespace TestServers
{
namespace
{
const unsigned char kClientHello = 132;
const unsigned char kToServer = 133;
const unsigned char kToClient = 134;
const unsigned char kFromClient = 135;
const unsigned char kServerHello = 136;
const unsigned char kSetupRequest = 131;

// The disconnect code in Handle takes this key apart again to get the address and port, so the two
// must change together.
uint64_t Key(const SystemAddress& a)
{
    return (uint64_t(a.binaryAddress) << 16) | a.port;
}

// Reads six bytes, the inverted address word and then the port, as WriteAddress lays them out. The
// output is left unchanged if either is missing.
bool ReadAddress(RakNet::BitStream& in, SystemAddress& address)
{
    uint32_t word = 0;
    uint16_t port = 0;
    if (!in.Read(word) || !in.Read(port))
        return false;
    address = SystemAddress(~word, port);
    return true;
}

void WriteAddress(RakNet::BitStream& out, const SystemAddress& address)
{
    out.Write(uint32_t(~address.binaryAddress));
    out.Write(address.port);
}
} // namespace

LoopbackProxyServer::LoopbackProxyServer() : m_Peer(nullptr) {}

LoopbackProxyServer::~LoopbackProxyServer()
{
    // The thread must have stopped before the peer it reads from is shut down.
    m_Running = false;
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_Peer)
    {
        m_Peer->Shutdown(0);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    }
}

bool LoopbackProxyServer::Start(const char* password, bool relayPorts)
{
    m_RelayPorts = relayPorts;
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor sd(0, "127.0.0.1");
    if (!m_Peer->Startup(32, 1, &sd, 1))
        return false;
    m_Peer->SetMaximumIncomingConnections(32);
    // A null or empty password sets none on the peer.
    if (password != nullptr && password[0] != '\0')
        m_Peer->SetIncomingPassword(password, int(std::strlen(password)));
    m_Running = true;
    m_Thread = std::thread([this] { Run(); });
    return true;
}

void LoopbackProxyServer::Run()
{
    while (m_Running)
    {
        // RPC frames are relayed, never run here.
        while (Packet* p = m_Peer->ReceiveIgnoreRPC())
        {
            Handle(p);
            m_Peer->DeallocatePacket(p);
        }
        RakSleep(1);
    }
}

// Puts seven bytes in front of the message, the kFromClient id and the client's address, so 10
// bytes of data become 17. The server uses the address to tell its clients apart.
void LoopbackProxyServer::ToServer(const SystemAddress& server, const SystemAddress& client,
                                   const unsigned char* data, unsigned length, PacketReliability reliability)
{
    RakNet::BitStream out;
    out.Write(kFromClient);
    WriteAddress(out, client);
    if (length > 0)
        out.Write(reinterpret_cast<const char*>(data), length);
    m_Peer->Send(&out, HIGH_PRIORITY, reliability, 0, server, false);
}

void LoopbackProxyServer::Handle(Packet* p)
{
    if (p->length == 0)
        return;
    const unsigned char id = p->data[0];
    RakNet::BitStream in(p->data, p->length, false);
    in.IgnoreBits(8);
    // The sender's role comes from these lookups: a registered server, a client with a server, or
    // neither when both are end().
    const auto server = m_Servers.find(Key(p->systemAddress));
    const auto client = m_ClientServer.find(Key(p->systemAddress));
    if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
    {
        if (server != m_Servers.end())
        {
            for (auto it = m_ClientServer.begin(); it != m_ClientServer.end();)
                if (it->second == p->systemAddress)
                {
                    // The map's value is the server, so the client's address is rebuilt from the
                    // key: 0x0100007FEA60 splits into word 0x0100007F and port 60000.
                    m_Peer->CloseConnection(SystemAddress(uint32_t(it->first >> 16), uint16_t(it->first & 0xFFFF)),
                                            true, 0, LOW_PRIORITY);
                    it = m_ClientServer.erase(it);
                }
                else
                    ++it;
            m_Servers.erase(server);
        }
        else if (client != m_ClientServer.end())
        {
            // The server has no direct link to the client, so it is sent a wrapped notice, the
            // same one whether the client left or was lost.
            const unsigned char leaving = ID_DISCONNECTION_NOTIFICATION;
            ToServer(client->second, p->systemAddress, &leaving, 1, RELIABLE_ORDERED);
            m_ClientServer.erase(client);
        }
        return;
    }
    if (id == kServerHello)
    {
        // Read only to make sure the field is present; the value is not used.
        int32_t version = 0;
        if (!in.Read(version))
            return;
        m_Servers[Key(p->systemAddress)] = p->systemAddress;
        RakNet::BitStream out;
        out.Write(kServerHello);
        out.Write(int32_t(1));
        // Port 0 is sent when port relaying is off.
        out.Write(uint16_t(m_RelayPorts ? Port() : 0));
        m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, p->systemAddress, false);
        return;
    }
    if (id == kClientHello)
    {
        int32_t proxyVersion = 0, protocolVersion = 0;
        SystemAddress target;
        bool hasPassword = false, nat = false;
        uint32_t length = 0;
        std::vector<char> password;
        if (!in.Read(proxyVersion) || !ReadAddress(in, target) || !in.Read(hasPassword))
            return;
        if (hasPassword)
        {
            // Compares in bits and in 64 bits before allocating. In 32 bits a length of 0x20000000
            // times 8 would wrap to 0 and pass.
            if (!in.Read(length) || uint64_t(length) * 8u > in.GetNumberOfUnreadBits())
                return;
            password.resize(length);
            if (length > 0)
                in.Read(password.data(), length);
        }
        if (!in.Read(nat) || !in.Read(protocolVersion))
            return;
        // The server must have said hello first, under exactly this address and port; otherwise
        // the client is disconnected and no link is stored.
        if (m_Servers.count(Key(target)) == 0)
        {
            m_Peer->CloseConnection(p->systemAddress, true, 0, LOW_PRIORITY);
            return;
        }
        m_ClientServer[Key(p->systemAddress)] = target;
        RakNet::BitStream out;
        // Uses the same wrapping as relayed traffic, so the server learns which client is asking.
        // The password is passed on unchecked here, and nat is read but not forwarded. A bool
        // takes one bit in the stream, so the fields after it are not byte-aligned and must be
        // read in this same order.
        out.Write(kFromClient);
        WriteAddress(out, p->systemAddress);
        out.Write(kSetupRequest);
        out.Write(proxyVersion);
        out.Write(protocolVersion);
        out.Write(hasPassword);
        if (hasPassword)
        {
            out.Write(length);
            if (length > 0)
                out.Write(password.data(), length);
        }
        m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false);
        return;
    }
    if (id == kToClient && server != m_Servers.end())
    {
        SystemAddress to;
        if (!ReadAddress(in, to) || p->length < 7)
            return;
        // The payload starts after the id (1 byte), the address (4) and the port (2), so a 20-byte
        // message delivers 13 bytes to the client.
        m_Peer->Send(reinterpret_cast<const char*>(p->data + 7), int(p->length - 7), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                     to, false);
        return;
    }
    // Only clients linked to a server get past this point, and ids below ID_TIMESTAMP other than
    // ID_RPC are dropped.
    if (client == m_ClientServer.end() || (id != ID_RPC && id < ID_TIMESTAMP))
        return;
    // Here the id is only an envelope and is stripped; for other messages it is part of the
    // content and is kept.
    if (id == kToServer)
        ToServer(client->second, p->systemAddress, p->data + 1, p->length - 1, RELIABLE_ORDERED);
    else
        ToServer(client->second, p->systemAddress, p->data, p->length, RELIABLE_ORDERED);
}
} // namespace TestServers
