/*
 * Runs two loopback services for NAT tests, each with its own RakNet peer and thread. The
 * facilitator introduces two connected clients to each other and passes on how the punch went. The
 * type tester tells a client which address it is seen from, probes it from two extra UDP sockets
 * and tries connections back to it. Start creates the peer, so it must come before Port. The maps
 * are touched only by the thread that Start launches and therefore need no lock.
 */
#include "RakNetKit/Servers/LoopbackNatServers.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/RakNet/PeerFrames.h"

namespace TestServers
{
namespace
{
// The port is left at zero, so the system assigns a free one that PortOf can read back. A failed
// bind closes the socket here, so a caller has only to test for a negative result.
int BindUdp(const char* host)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, host, &a.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
    {
        close(s);
        return -1;
    }
    return s;
}

unsigned short PortOf(int s)
{
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

const unsigned char kTesterPublicRequest = 253;
const unsigned char kTesterPortBlocked = 254;

// Packs the address above the 16 port bits, so different endpoints cannot share a key: word
// 0x0100007F with port 60000 gives 0x0100007FEA60. The cast comes before the shift because a
// 32-bit shift would lose the upper half of the address.
uint64_t AddressKey(const SystemAddress& a)
{
    return (uint64_t(a.binaryAddress) << 16) | a.port;
}

void SendPortBlocked(RakPeerInterface* peer, const SystemAddress& to)
{
    peer->Send(reinterpret_cast<const char*>(&kTesterPortBlocked), 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
}

// The peer is returned even when Startup fails. Callers must check IsActive, and they own the peer
// in both cases.
RakPeerInterface* StartPeer()
{
    RakPeerInterface* peer = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor sd(0, "127.0.0.1");
    if (peer->Startup(16, 1, &sd, 1))
        peer->SetMaximumIncomingConnections(16);
    return peer;
}
} // namespace

LoopbackNatFacilitator::LoopbackNatFacilitator() : m_Peer(nullptr) {}

LoopbackNatFacilitator::~LoopbackNatFacilitator()
{
    // The thread must end before the peer it polls is destroyed. m_Peer is still null when Start
    // was not called.
    m_Running = false;
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_Peer)
    {
        m_Peer->Shutdown(0);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    }
}

bool LoopbackNatFacilitator::Start()
{
    m_Peer = StartPeer();
    if (!m_Peer->IsActive())
        return false;
    m_Running = true;
    m_Thread = std::thread([this] { Run(); });
    return true;
}

void LoopbackNatFacilitator::Run()
{
    while (m_Running)
    {
        while (Packet* p = m_Peer->Receive())
        {
            Handle(p);
            m_Peer->DeallocatePacket(p);
        }
        RakSleep(1);
    }
}

void LoopbackNatFacilitator::Handle(Packet* p)
{
    if (p->length == 0)
        return;
    // The stream reads the packet's bytes in place, without a copy, so it is valid only until Run
    // frees the packet.
    RakNet::BitStream in(p->data, p->length, false);
    in.IgnoreBits(8);
    if (p->data[0] == ID_NAT_PUNCHTHROUGH_REQUEST)
    {
        uint64_t target = 0;
        if (!in.Read(target))
            return;
        SystemAddress targetAddress = m_Peer->GetSystemAddressFromGuid(RakNetGUID(target));
        RakNet::BitStream out;
        if (targetAddress == UNASSIGNED_SYSTEM_ADDRESS)
        {
            out.Write<unsigned char>(ID_NAT_TARGET_NOT_CONNECTED);
            out.Write<uint64_t>(target);
            m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, p->systemAddress, false);
            return;
        }
        // Remembered so that the initiator can be told if the target leaves before a result
        // arrives. The key is the target, so a second request for the same target replaces the
        // first initiator.
        m_Pending[target] = p->guid.g;
        out.Write<unsigned char>(ID_NAT_CONNECT_AT);
        out.Write<unsigned char>(1);
        out.Write<uint64_t>(target);
        out.Write<uint32_t>(targetAddress.binaryAddress);
        out.Write<uint16_t>(targetAddress.port);
        // The mirror image of the asker's message. If A on port 5000 asks for B on port 6000, A
        // gets 1, B's GUID and 6000, while B gets 0, A's GUID and 5000.
        RakNet::BitStream toTarget;
        toTarget.Write<unsigned char>(ID_NAT_CONNECT_AT);
        toTarget.Write<unsigned char>(0);
        toTarget.Write<uint64_t>(p->guid.g);
        toTarget.Write<uint32_t>(p->systemAddress.binaryAddress);
        toTarget.Write<uint16_t>(p->systemAddress.port);
        m_Peer->Send(&toTarget, HIGH_PRIORITY, RELIABLE_ORDERED, 0, targetAddress, false);
        m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, p->systemAddress, false);
    }
    else if (p->data[0] == ID_NAT_PUNCH_RESULT)
    {
        unsigned char succeeded = 0;
        uint64_t target = 0;
        if (!in.Read(succeeded) || !in.Read(target))
            return;
        // The result ends the wait, so if the target disconnects after this the initiator is not
        // notified.
        m_Pending.erase(target);
        SystemAddress targetAddress = m_Peer->GetSystemAddressFromGuid(RakNetGUID(target));
        RakNet::BitStream out;
        out.Write<unsigned char>(ID_NAT_PUNCH_RESULT);
        out.Write<unsigned char>(succeeded);
        // The message came in naming the target and goes out naming the sender, because the
        // receiver needs to know which peer the result is about.
        out.Write<uint64_t>(p->guid.g);
        m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, targetAddress, false);
    }
    else if (p->data[0] == ID_DISCONNECTION_NOTIFICATION || p->data[0] == ID_CONNECTION_LOST)
    {
        // The client that left is looked up as a target; if no one was waiting for it, nothing is
        // sent.
        auto it = m_Pending.find(p->guid.g);
        if (it == m_Pending.end())
            return;
        RakNet::BitStream out;
        out.Write<unsigned char>(ID_NAT_CONNECTION_TO_TARGET_LOST);
        out.Write<uint64_t>(p->guid.g);
        m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_Peer->GetSystemAddressFromGuid(RakNetGUID(it->second)),
                     false);
        m_Pending.erase(it);
    }
}

LoopbackNatTypeTester::LoopbackNatTypeTester() : m_Peer(nullptr) {}

LoopbackNatTypeTester::~LoopbackNatTypeTester()
{
    m_Running = false;
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_Peer)
    {
        m_Peer->Shutdown(0);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    }
    // Closed only after the join, since Run polls and sends on these sockets. A value of -1 means
    // the socket was not opened.
    if (m_OtherAddress >= 0)
        close(m_OtherAddress);
    if (m_OtherPort >= 0)
        close(m_OtherPort);
}

bool LoopbackNatTypeTester::Start(const NatTesterPretence& pretence)
{
    // Stored before the thread starts, so Run can read it without a lock.
    m_Pretence = pretence;
    m_OtherAddress = BindUdp("127.0.0.2");
    m_OtherPort = BindUdp("127.0.0.1");
    m_Peer = StartPeer();
    // Whatever was opened before a failure stays in the members, and the destructor releases it.
    if (m_OtherAddress < 0 || m_OtherPort < 0 || !m_Peer->IsActive())
        return false;
    m_Running = true;
    m_Thread = std::thread([this] { Run(); });
    return true;
}

// Sends through a plain UDP socket instead of the peer, so the pong arrives from an endpoint the
// client has not contacted through its connection. The address word is already in network order
// and is copied as it is; only the port needs htons.
void LoopbackNatTypeTester::SendProbe(int socket, const SystemAddress& to)
{
    unsigned char datagram[PeerFrames::kOfflineLength];
    PeerFrames::WriteOffline(datagram, ID_PONG, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = to.binaryAddress;
    a.sin_port = htons(to.port);
    sendto(socket, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
}

void LoopbackNatTypeTester::Run()
{
    while (m_Running)
    {
        while (Packet* p = m_Peer->Receive())
        {
            if (p->length > 0 && p->data[0] == ID_NAT_TYPE_DETECTION_REQUEST)
            {
                // A copy, so the pretence changes only what is reported: a client on port 5000
                // reads 5001, while the reply and the probes still go to 5000.
                SystemAddress seen = p->systemAddress;
                if (m_Pretence.mapped)
                    seen.port = static_cast<uint16_t>(seen.port + 1);
                RakNet::BitStream out;
                out.Write<unsigned char>(ID_NAT_TYPE_SEEN_ADDRESS);
                out.Write<uint32_t>(seen.binaryAddress);
                out.Write<uint16_t>(seen.port);
                out.Write<uint16_t>(PortOf(m_OtherPort));
                m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, p->systemAddress, false);
                if (!m_Pretence.withholdOtherAddress)
                    SendProbe(m_OtherAddress, p->systemAddress);
                if (!m_Pretence.withholdOtherPort)
                    SendProbe(m_OtherPort, p->systemAddress);
                // Keyed by address without the port, because the ping may come from another port
                // than the connection does. A new request from the same address replaces the
                // entry.
                m_Waiting[p->systemAddress.binaryAddress] = p->systemAddress;
            }
            else if (p->length > 0 && p->data[0] == kTesterPublicRequest)
            {
                RakNet::BitStream in(p->data, p->length, false);
                in.IgnoreBits(8);
                int32_t port = 0;
                // The connection goes to the packet's own address with the port from the message,
                // which must be 1 to 65535 to survive the cast. Connect returning true means only
                // that the attempt has begun; its outcome comes as a later packet from the
                // endpoint tried. So if the asker on port 5000 names 7000, the entry is keyed by
                // port 7000 and holds 5000.
                const SystemAddress asker = p->systemAddress;
                // Few, quick attempts: on loopback an answer comes at once or never.
                if (in.Read(port) && port > 0 && port <= 65535 &&
                    m_Peer->Connect(asker.ToString(false).c_str(), static_cast<uint16_t>(port), nullptr, 0, 0, 4, 100))
                    m_ConnectingBack[AddressKey(SystemAddress(asker.binaryAddress, static_cast<uint16_t>(port)))] = asker;
                else
                    SendPortBlocked(m_Peer, asker);
            }
            else if (p->length > 0 && m_ConnectingBack.count(AddressKey(p->systemAddress)) != 0)
            {
                const auto it = m_ConnectingBack.find(AddressKey(p->systemAddress));
                const unsigned char id = p->data[0];
                if (id == ID_CONNECTION_REQUEST_ACCEPTED)
                {
                    // Connecting was itself the test, so the link is dropped at once and the asker
                    // is sent nothing.
                    m_Peer->CloseConnection(p->systemAddress, true);
                    m_ConnectingBack.erase(it);
                }
                else if (id == ID_CONNECTION_ATTEMPT_FAILED || id == ID_CONNECTION_BANNED ||
                         id == ID_NO_FREE_INCOMING_CONNECTIONS || id == ID_INVALID_PASSWORD)
                {
                    // The notice goes to the asker's original connection, not to the endpoint that
                    // failed, and must be sent before the erase invalidates the iterator.
                    SendPortBlocked(m_Peer, it->second);
                    m_ConnectingBack.erase(it);
                }
            }
            m_Peer->DeallocatePacket(p);
        }
        // Waits up to 1 ms, which also keeps the loop from spinning when there is no traffic.
        pollfd fd{m_OtherPort, POLLIN, 0};
        if (poll(&fd, 1, 1) > 0)
        {
            unsigned char buffer[64];
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            ssize_t n = recvfrom(m_OtherPort, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
            unsigned char id = 0;
            uint64_t time = 0;
            // The socket's address word has the same byte order as binaryAddress, so it matches
            // the key stored with the request.
            auto waiting = m_Waiting.find(from.sin_addr.s_addr);
            // n is tested first because recvfrom returns -1 on error, which would become a huge
            // length when cast to size_t.
            if (n > 0 && PeerFrames::ReadOffline(buffer, size_t(n), id, time) && waiting != m_Waiting.end())
            {
                SystemAddress mapping(from.sin_addr.s_addr, ntohs(from.sin_port));
                // For a ping from port 5000, a mapped client reads 5001, the same shift as in the
                // first answer, or 5002 with differentMapping. Without mapped, differentMapping
                // has no effect.
                if (m_Pretence.mapped)
                    mapping.port = static_cast<uint16_t>(mapping.port + (m_Pretence.differentMapping ? 2 : 1));
                RakNet::BitStream out;
                out.Write<unsigned char>(ID_NAT_TYPE_MAPPING);
                out.Write<uint32_t>(mapping.binaryAddress);
                out.Write<uint16_t>(mapping.port);
                m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, waiting->second, false);
                // One request earns one mapping answer; further pings are ignored until the client
                // asks again.
                m_Waiting.erase(waiting);
            }
        }
    }
}
} // namespace TestServers
