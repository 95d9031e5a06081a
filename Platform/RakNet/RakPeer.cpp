// The peer over ENet. ENet gives the socket, reliable ordered and unreliable sequenced channels,
// connection set-up, round trips and timeouts; this layer adds the first handshake (identity,
// password, the addresses each side sees, the incoming limit), the life-cycle messages, clock offsets
// for time stamps, RPCs and the unconnected ping on the same socket.
#include <enet/enet.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/RakNet/PeerFrames.h"
#include "Platform/RakNet/PeerSecurity.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Platform/RakNet/SimulatedLink.h"
#include "Platform/RakNet/StringCompressor.h"

namespace
{
// ENet channel 0 carries the control frames; each ordering channel has a reliable ENet channel of its own
// and an unreliable one, so that a message held for a lost one waits only for those of its channel.
const unsigned kOrderingChannels = 32;
enum Channel : enet_uint8
{
    kControlChannel = 0,
    kReliableChannel = 1,
    kUnreliableChannel = 1 + kOrderingChannels,
    kChannelCount = 1 + 2 * kOrderingChannels
};
static_assert(kChannelCount == PeerSecurity::kChannels, "every channel seals with a counter of its own");

// The 32-bit word of ENet's disconnect: a notified close, or our rejection after the handshake reply.
enum : enet_uint32 { kReasonClosed = 0x4F430001u, kReasonRejected = 0x4F430002u };

const unsigned kMaxPasswordLength = PeerFrames::kMaxPasswordLength;
// The proxy id of the proxied RPC send to a client (with its address; 133, to the proxy's server, has none).
const unsigned char kProxyToClient = 134;
const int kRpcNameChars = 256;
const RakNetTime kOccasionalPingMs = 1000;
// How long a send that woke the network thread waits for the sender's next ones to join it.
const unsigned kCoalesceUs = 30;
// While a user thread has serviced the host in Receive this recently, it is taking the datagrams
// itself: the network thread then leaves the socket to it and keeps only its timers (a wake-up per
// datagram would cost two thread switches each on one core).
const int64_t kInlineWindowUs = 4000;

// Two empty services of Receive this close together: the caller is polling in a loop.
const int64_t kSpinUs = 100;

int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::mutex g_SettingsMutex;
std::string g_DefaultBindAddress;

void EnsureENet()
{
    static std::once_flag once;
    std::call_once(once, [] { enet_initialize(); });
}

SystemAddress FromENet(const ENetAddress& a)
{
    return SystemAddress(a.host, a.port);
}

struct Remote
{
    enum State { Connecting, AwaitingRequest, Connected, Rejected, Closing } state;
    bool incoming = false;
    RakNetGUID guid;
    SystemAddress address;
    SystemAddress external;
    std::string password;
    int64_t clockOffset = 0; // the remote clock minus ours
    int offsetRtt = -1;      // the round trip of the ping the offset came from
    unsigned pingsSinceOffset = 0;
    int lastPing = -1;
    RakNetTime lastPingSent = 0;
    RakNetTime handshakeDeadline = 0; // a connect or an incoming request unanswered by then is dropped
    RakNetStatistics stats;
    std::unique_ptr<PeerSecurity::KeyPair> keys; // while a secure handshake is under way
    bool secure = false;
    bool reportedModified = false;
    PeerSecurity::Session session;
    // Messages that came before the first pong gave the clock offset: handed out, in order, once it has.
    std::vector<Packet*> held;

    ~Remote()
    {
        for (Packet* p : held)
        {
            delete[] p->data;
            delete p;
        }
    }
};

Packet* MakePacket(const unsigned char* data, size_t length, const SystemAddress& from, const RakNetGUID& guid)
{
    Packet* p = new Packet;
    p->data = new unsigned char[length ? length : 1];
    if (length)
        std::memcpy(p->data, data, length);
    p->length = unsigned(length);
    p->bitSize = BitSize_t(length * 8);
    p->systemAddress = from;
    p->guid = guid;
    return p;
}

class RakPeer;
thread_local RakPeer* t_Servicing = nullptr;

class RakPeer final : public RakPeerInterface
{
public:
    // The wake-up descriptor lives as long as the peer, so that a send racing a shutdown never
    // writes to a closed (or reused) descriptor.
    RakPeer() : m_WakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~RakPeer() override
    {
        Shutdown(0);
        if (m_WakeFd >= 0)
            close(m_WakeFd);
    }

    bool Startup(unsigned short maxConnections, int threadSleepTimer, SocketDescriptor* descriptors,
                 unsigned descriptorCount) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Host || maxConnections == 0)
            return false;
        EnsureENet();
        std::string host = descriptors && descriptorCount ? descriptors[0].hostAddress : "";
        if (host.empty())
        {
            std::lock_guard<std::mutex> settings(g_SettingsMutex);
            host = g_DefaultBindAddress;
        }
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = descriptors && descriptorCount ? descriptors[0].port : 0;
        if (!host.empty() && enet_address_set_host_ip(&address, host.c_str()) != 0)
            return false;
        // A few spare slots let a full peer still answer "no free incoming connections".
        m_Host = enet_host_create(&address, size_t(maxConnections) + 4, kChannelCount, 0, 0);
        if (!m_Host)
            return false;
        m_Host->intercept = &RakPeer::Intercept;
        m_MaxConnections = maxConnections;
        m_SleepMs = threadSleepTimer < 0 ? 0 : unsigned(threadSleepTimer);
        std::random_device random;
        do
            m_Guid.g = (uint64_t(random()) << 32) ^ random();
        while (m_Guid.g == 0 || m_Guid.g == UNASSIGNED_RAKNET_GUID.g);
        m_Running = true;
        m_Thread = std::thread([this] { Run(); });
        return true;
    }

    void Shutdown(unsigned int blockDuration, unsigned char = 0, PacketPriority = LOW_PRIORITY) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Host)
                return;
            for (size_t i = 0; i < m_Host->peerCount; ++i)
            {
                ENetPeer* peer = &m_Host->peers[i];
                Remote* r = static_cast<Remote*>(peer->data);
                if (r && (r->state == Remote::Connected || r->state == Remote::Connecting))
                {
                    r->state = Remote::Closing;
                    enet_peer_disconnect(peer, kReasonClosed);
                }
            }
            enet_host_flush(m_Host);
        }
        // The notices are acknowledged (or the time is up) before the socket closes.
        RakNetTime end = RakNet::GetTime() + blockDuration;
        while (blockDuration > 0 && RakNet::GetTime() < end && AnyPeerOpen())
            RakSleep(1);
        m_Running = false;
        WakeNetworkThread();
        if (m_Thread.joinable())
            m_Thread.join();
        std::lock_guard<std::mutex> lock(m_Mutex);
        ReleaseDelayed(true);
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            delete static_cast<Remote*>(m_Host->peers[i].data);
            m_Host->peers[i].data = nullptr;
        }
        enet_host_destroy(m_Host);
        m_Host = nullptr;
        for (Packet* p : m_Arrived)
            Free(p);
        m_Arrived.clear();
        std::lock_guard<std::mutex> queueLock(m_QueueMutex);
        for (Packet* p : m_Queue)
            Free(p);
        m_Queue.clear();
        m_QueueCount = 0;
    }

    bool IsActive() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Host != nullptr;
    }

    bool Connect(const char* host, unsigned short remotePort, const char* password, int passwordLength, unsigned,
                 unsigned attempts, unsigned attemptSpacing, RakNetTime) override
    {
        if (!host || passwordLength < 0 || unsigned(passwordLength) > kMaxPasswordLength || remotePort == 0)
            return false;
        SystemAddress target(host, remotePort);
        if (target.binaryAddress == 0)
            return false;
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Host || CountRemotes(false) >= m_MaxConnections)
            return false;
        ENetAddress address;
        address.host = target.binaryAddress;
        address.port = remotePort;
        std::unique_ptr<PeerSecurity::KeyPair> keys;
        if (m_Secure && m_KeysBroken)
            return false;
        if (m_Secure)
        {
            keys.reset(new PeerSecurity::KeyPair);
            if (!keys->Valid())
                return false;
        }
        ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
        if (!peer)
            return false;
        Remote* r = new Remote;
        r->state = Remote::Connecting;
        r->address = target;
        r->keys = std::move(keys);
        r->password.assign(password ? password : "", password ? size_t(passwordLength) : 0);
        peer->data = r;
        // Every attempt unanswered: the connect ends as failed.
        enet_uint32 total = enet_uint32(std::max(1u, attempts) * std::max(1u, attemptSpacing));
        enet_peer_timeout(peer, 0, total, total);
        r->handshakeDeadline = RakNet::GetTime() + total;
        lock.unlock();
        WakeNetworkThread();
        return true;
    }

    void CloseConnection(const SystemAddress target, bool notify, unsigned char, PacketPriority) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Host)
            return;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            ENetPeer* peer = &m_Host->peers[i];
            Remote* r = static_cast<Remote*>(peer->data);
            if (!r || r->address != target || r->state == Remote::Closing)
                continue;
            if (notify)
            {
                r->state = Remote::Closing;
                enet_peer_disconnect(peer, kReasonClosed);
            }
            else
            {
                delete r;
                peer->data = nullptr;
                enet_peer_reset(peer);
            }
        }
        lock.unlock();
        WakeNetworkThread();
    }

    bool IsConnected(const SystemAddress target, bool includeInProgress, bool includeDisconnecting) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Remote* r = FindRemote(target, true);
        if (!r)
            return false;
        if (r->state == Remote::Connected)
            return true;
        if (r->state == Remote::Connecting || r->state == Remote::AwaitingRequest)
            return includeInProgress;
        return includeDisconnecting && r->state == Remote::Closing;
    }

    unsigned short NumberOfConnections() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return static_cast<unsigned short>(CountConnected(false));
    }
    unsigned short GetMaximumNumberOfPeers() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_MaxConnections;
    }
    void SetMaximumIncomingConnections(unsigned short allowed) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_MaxIncoming = allowed;
    }
    unsigned short GetMaximumIncomingConnections() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_MaxIncoming;
    }
    void SetIncomingPassword(const char* data, int length) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!data || length <= 0)
            m_Password.clear();
        else
            m_Password.assign(data, std::min<size_t>(size_t(length), kMaxPasswordLength));
    }
    void GetIncomingPassword(char* data, int* length) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!length)
            return;
        int n = std::min<int>(*length, int(m_Password.size()));
        if (data && n > 0)
            std::memcpy(data, m_Password.data(), size_t(n));
        *length = n < 0 ? 0 : n;
    }
    void AddToBanList(const char* ip) override
    {
        SystemAddress a(ip, 0);
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (a.binaryAddress)
            m_Banned.insert(a.binaryAddress);
    }
    void RemoveFromBanList(const char* ip) override
    {
        SystemAddress a(ip, 0);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Banned.erase(a.binaryAddress);
    }
    void ClearBanList() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Banned.clear();
    }
    bool IsBanned(const char* ip) override
    {
        SystemAddress a(ip, 0);
        std::lock_guard<std::mutex> lock(m_Mutex);
        return a.binaryAddress && m_Banned.count(a.binaryAddress) > 0;
    }

    void SetTimeoutTime(RakNetTime timeMS, const SystemAddress target) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        enet_uint32 t = enet_uint32(std::max<RakNetTime>(timeMS, 1));
        if (target == UNASSIGNED_SYSTEM_ADDRESS)
            m_TimeoutMs = t;
        if (!m_Host)
            return;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            Remote* r = static_cast<Remote*>(m_Host->peers[i].data);
            if (r && r->state == Remote::Connected && (target == UNASSIGNED_SYSTEM_ADDRESS || r->address == target))
                enet_peer_timeout(&m_Host->peers[i], 0, t, t);
        }
    }

    void InitializeSecurity(const char* publicKeyE, const char*, const char* privKeyP, const char*) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Secure = true;
        m_KeysBroken = false;
        m_AcceptKeys.reset();
        m_Pinned = false;
        unsigned char key[PeerSecurity::kPublicKeyLength];
        if (privKeyP)
        {
            if (PeerSecurity::ParseKey(privKeyP, key))
                m_AcceptKeys = std::make_shared<PeerSecurity::KeyPair>(key);
            m_KeysBroken = !m_AcceptKeys || !m_AcceptKeys->Valid();
            OPENSSL_cleanse(key, sizeof(key));
        }
        if (publicKeyE)
        {
            m_Pinned = PeerSecurity::ParseKey(publicKeyE, m_PinnedKey);
            m_KeysBroken = m_KeysBroken || !m_Pinned;
        }
    }
    void DisableSecurity() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Secure = false;
        m_KeysBroken = false;
        m_AcceptKeys.reset();
        m_Pinned = false;
    }

    void SetOccasionalPing(bool doPing) override { m_OccasionalPing = doPing; }

    void ApplyNetworkSimulator(double maxSendBPS, unsigned short minExtraPing, unsigned short extraPingVariance) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Link.Configure(maxSendBPS, minExtraPing, extraPingVariance);
        m_SimulatorActive = m_Link.Simulating();
    }
    bool IsNetworkSimulatorActive() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_SimulatorActive;
    }

    int GetLastPing(const SystemAddress target) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Remote* r = FindRemote(target, false);
        return r ? r->lastPing : -1;
    }
    int GetAveragePing(const SystemAddress target) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The last ping, as the callers expect of it.
        Remote* r = FindRemote(target, false);
        return r ? r->lastPing : -1;
    }

    void Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections, unsigned) override
    {
        SystemAddress target(host, remotePort);
        if (target.binaryAddress == 0 || remotePort == 0)
            return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Host)
            SendOffline(target, onlyReplyOnAcceptingConnections ? ID_PING_OPEN_CONNECTIONS : ID_INTERNAL_PING,
                        RakNet::GetTime());
    }

    Packet* AllocatePacket(unsigned dataSize) override
    {
        Packet* p = new Packet;
        p->data = new unsigned char[dataSize ? dataSize : 1]();
        p->length = dataSize;
        p->bitSize = BitSize_t(dataSize * 8);
        return p;
    }

    void PushBackPacket(Packet* packet, bool pushAtHead) override
    {
        if (!packet)
            return;
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (pushAtHead)
            m_Queue.push_front(packet);
        else
            m_Queue.push_back(packet);
        m_QueueCount = m_Queue.size();
    }

    bool Send(const RakNet::BitStream* stream, PacketPriority priority, PacketReliability reliability, char channel,
              SystemAddress target, bool broadcast) override
    {
        if (!stream)
            return false;
        return Send(reinterpret_cast<const char*>(stream->GetData()), int(stream->GetNumberOfBytesUsed()), priority,
                    reliability, channel, target, broadcast);
    }

    bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability, char orderingChannel,
              SystemAddress target, bool broadcast) override
    {
        const unsigned ordering = static_cast<unsigned char>(orderingChannel);
        if (!data || length <= 0 || ordering >= kOrderingChannels)
            return false;
        // A free host is flushed by the sender itself; one the network thread (or another caller)
        // holds gets the send queued and the thread woken, as before.
        std::unique_lock<std::mutex> lock(m_Mutex, std::try_to_lock);
        const bool own = lock.owns_lock();
        if (!own)
            lock.lock();
        if (!m_Host)
            return false;
        bool reliable = reliability == RELIABLE || reliability == RELIABLE_ORDERED || reliability == RELIABLE_SEQUENCED;
        enet_uint32 flags = reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
        if (reliability == UNRELIABLE)
            flags |= ENET_PACKET_FLAG_UNSEQUENCED;
        const enet_uint8 channel = enet_uint8((reliable ? kReliableChannel : kUnreliableChannel) + ordering);
        bool sent = false;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            ENetPeer* peer = &m_Host->peers[i];
            Remote* r = static_cast<Remote*>(peer->data);
            if (!r || r->state != Remote::Connected)
                continue;
            if (broadcast ? r->address == target : r->address != target)
                continue;
            ENetPacket* packet = nullptr;
            if (r->secure)
            {
                std::vector<unsigned char> sealed;
                if (PeerSecurity::Seal(r->session, channel, reinterpret_cast<const unsigned char*>(data), size_t(length),
                                       sealed))
                    packet = enet_packet_create(sealed.data(), sealed.size(), flags);
            }
            else
                packet = enet_packet_create(data, size_t(length), flags);
            if (!packet || PeerSend(peer, channel, packet, priority) != 0)
            {
                if (packet)
                    enet_packet_destroy(packet);
                continue;
            }
            ++r->stats.messagesSent;
            r->stats.bytesSent += unsigned(length);
            sent = true;
            if (!broadcast)
                break;
        }
        // With a thread-sleep the sends wait for the next pass or Receive (as long as they always did at
        // most), so a burst leaves together; without one, they leave at once: from here when the host
        // was free (no thread switch), else the thread is woken for them. The simulator's link
        // releases its sends on the thread's timer.
        bool wake = sent && m_SleepMs == 0;
        if (wake && own && !m_Link.Simulating() && m_Link.Empty())
        {
            enet_host_flush(m_Host);
            wake = false;
        }
        lock.unlock();
        if (wake)
            WakeNetworkThread();
        return sent || broadcast;
    }

    Packet* Receive() override { return ReceiveImpl(true); }
    Packet* ReceiveIgnoreRPC() override { return ReceiveImpl(false); }

    void DeallocatePacket(Packet* packet) override { Free(packet); }

    void RegisterAsRemoteProcedureCall(const char* name, RPCFunction fn) override
    {
        if (!name || !fn)
            return;
        std::lock_guard<std::mutex> lock(m_RpcMutex);
        m_Rpcs[name] = fn;
    }
    void UnregisterAsRemoteProcedureCall(const char* name) override
    {
        if (!name)
            return;
        std::lock_guard<std::mutex> lock(m_RpcMutex);
        m_Rpcs.erase(name);
    }

    bool RPC(const char* name, const RakNet::BitStream* stream, PacketPriority priority, PacketReliability reliability,
             char channel, SystemAddress target, bool broadcast, RakNetTime* timestamp) override
    {
        RakNet::BitStream frame;
        if (!WriteRpcFrame(frame, name, stream, timestamp))
            return false;
        return Send(&frame, priority, reliability, channel, target, broadcast);
    }

    bool RPC(const char* name, const RakNet::BitStream* stream, PacketPriority priority, PacketReliability reliability,
             char channel, SystemAddress proxy, RakNetTime* timestamp, unsigned char proxyType,
             SystemAddress proxyTarget) override
    {
        RakNet::BitStream frame;
        frame.Write<unsigned char>(proxyType);
        if (proxyType == kProxyToClient)
        {
            frame.Write<uint32_t>(~proxyTarget.binaryAddress);
            frame.Write<uint16_t>(proxyTarget.port);
        }
        if (!WriteRpcFrame(frame, name, stream, timestamp))
            return false;
        return Send(&frame, priority, reliability, channel, proxy, false);
    }

    static bool WriteRpcFrame(RakNet::BitStream& frame, const char* name, const RakNet::BitStream* stream,
                              RakNetTime* timestamp)
    {
        if (!name || !*name || std::strlen(name) >= size_t(kRpcNameChars))
            return false;
        if (timestamp)
        {
            frame.Write<unsigned char>(ID_TIMESTAMP);
            frame.Write<uint64_t>(*timestamp);
        }
        frame.Write<unsigned char>(ID_RPC);
        StringCompressor::Instance()->EncodeString(name, kRpcNameChars, &frame);
        BitSize_t bits = stream ? stream->GetNumberOfBitsUsed() : 0;
        frame.Write<uint32_t>(bits);
        if (bits)
            frame.WriteBits(stream->GetData(), bits, false);
        return true;
    }

    const char* HandleRPCPacket(const unsigned char* data, int length, SystemAddress sender) override
    {
        if (!data || length <= 0)
            return "The RPC frame is empty";
        RakNet::BitStream in(const_cast<unsigned char*>(data), unsigned(length), false);
        unsigned char id = 0;
        RakNetTime stamp = 0;
        in.Read(id);
        if (id == ID_TIMESTAMP)
        {
            if (!in.Read(stamp) || !in.Read(id))
                return "The RPC frame's time stamp is cut short";
        }
        if (id != ID_RPC)
            return "The frame is not an RPC";
        char name[kRpcNameChars];
        if (!StringCompressor::Instance()->DecodeString(name, kRpcNameChars, &in))
            return "The RPC frame's function name is damaged";
        uint32_t bits = 0;
        if (!in.Read(bits) || bits > in.GetNumberOfUnreadBits())
            return "The RPC frame's data is cut short";
        RPCFunction fn = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_RpcMutex);
            auto it = m_Rpcs.find(name);
            if (it != m_Rpcs.end())
                fn = it->second;
        }
        if (!fn)
            return "The RPC names no registered function";
        // Most calls' data fit on the stack; only larger ones take the heap.
        const size_t bytes = (bits + 7) / 8 + 1;
        unsigned char small[256];
        std::vector<unsigned char> large;
        unsigned char* input = small;
        if (bytes > sizeof(small))
        {
            large.resize(bytes);
            input = large.data();
        }
        std::memset(input, 0, bytes);
        in.ReadBits(input, bits, false);
        RPCParameters parameters;
        parameters.input = bits ? input : nullptr;
        parameters.numberOfBitsOfData = bits;
        parameters.sender = sender;
        parameters.recipient = this;
        parameters.remoteTimestamp = stamp;
        parameters.functionName = name;
        fn(&parameters);
        return nullptr;
    }

    SystemAddress GetInternalID(const SystemAddress) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Host)
            return UNASSIGNED_SYSTEM_ADDRESS;
        ENetAddress bound;
        if (enet_socket_get_address(m_Host->socket, &bound) != 0)
            return UNASSIGNED_SYSTEM_ADDRESS;
        return FromENet(bound);
    }

    SystemAddress GetExternalID(const SystemAddress target) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Remote* r = FindRemote(target, false);
        return r ? r->external : UNASSIGNED_SYSTEM_ADDRESS;
    }

    RakNetGUID GetGuidFromSystemAddress(const SystemAddress input) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (input == UNASSIGNED_SYSTEM_ADDRESS)
            return m_Guid;
        Remote* r = FindRemote(input, false);
        return r ? r->guid : UNASSIGNED_RAKNET_GUID;
    }

    SystemAddress GetSystemAddressFromGuid(const RakNetGUID input) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Host)
            return UNASSIGNED_SYSTEM_ADDRESS;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            Remote* r = static_cast<Remote*>(m_Host->peers[i].data);
            if (r && r->state == Remote::Connected && r->guid == input)
                return r->address;
        }
        return UNASSIGNED_SYSTEM_ADDRESS;
    }

    RakNetStatistics* GetStatistics(const SystemAddress target) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StatsOut = RakNetStatistics();
        m_StatsOut.packetsDropped = m_Dropped;
        if (!m_Host)
            return &m_StatsOut;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            ENetPeer* peer = &m_Host->peers[i];
            Remote* r = static_cast<Remote*>(peer->data);
            if (!r || r->state != Remote::Connected)
                continue;
            if (target != UNASSIGNED_SYSTEM_ADDRESS && r->address != target)
                continue;
            m_StatsOut.messagesSent += r->stats.messagesSent;
            m_StatsOut.messagesReceived += r->stats.messagesReceived;
            m_StatsOut.bytesSent += r->stats.bytesSent;
            m_StatsOut.bytesReceived += r->stats.bytesReceived;
            m_StatsOut.roundTripMs = peer->roundTripTime;
            m_StatsOut.packetLossPercent = enet_uint32(uint64_t(peer->packetLoss) * 100 / ENET_PEER_PACKET_LOSS_SCALE);
            m_StatsOut.connectionStartTime = r->stats.connectionStartTime;
        }
        return &m_StatsOut;
    }

    void AttachPlugin(PluginInterface* plugin) override
    {
        if (!plugin)
            return;
        {
            std::lock_guard<std::mutex> lock(m_PluginMutex);
            if (std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
                return;
            m_Plugins.push_back(plugin);
            m_PluginCount = m_Plugins.size();
        }
        plugin->OnAttach(this);
    }
    void DetachPlugin(PluginInterface* plugin) override
    {
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(m_PluginMutex);
            auto it = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
            if (it != m_Plugins.end())
            {
                m_Plugins.erase(it);
                m_PluginCount = m_Plugins.size();
                found = true;
            }
        }
        if (found)
            plugin->OnDetach(this);
    }

    // The received datagrams that are not ENet's: the unconnected ping and pong.
    static int Intercept(ENetHost* host, ENetEvent*)
    {
        RakPeer* self = t_Servicing;
        unsigned char id = 0;
        uint64_t time = 0;
        if (!self || !PeerFrames::ReadOffline(host->receivedData, host->receivedDataLength, id, time))
            return 0;
        SystemAddress from = FromENet(host->receivedAddress);
        if (id == ID_INTERNAL_PING)
            self->SendOffline(from, ID_PONG, time);
        else if (id == ID_PING_OPEN_CONNECTIONS)
        {
            if (self->CountConnected(true) < self->m_MaxIncoming && self->CountConnected(false) < self->m_MaxConnections)
                self->SendOffline(from, ID_PONG, time);
        }
        else
        {
            unsigned char message[9];
            message[0] = ID_PONG;
            for (int i = 0; i < 8; ++i)
                message[1 + i] = static_cast<unsigned char>(time >> (56 - 8 * i));
            self->Enqueue(MakePacket(message, sizeof(message), from, UNASSIGNED_RAKNET_GUID));
        }
        return 1;
    }

private:
    void Run()
    {
        t_Servicing = this;
        while (m_Running)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                ENetEvent event;
                while (m_Host && enet_host_service(m_Host, &event, 0) > 0)
                    Handle(event);
                DropStalledHandshakes();
                PingConnections();
                ReleaseDelayed(false);
                enet_host_flush(m_Host);
                PublishArrived();
            }
            WaitForWork();
        }
        t_Servicing = nullptr;
    }

    // Receive on an empty queue: what has arrived is taken in on the caller's thread, if the host
    // is free at once (a network thread's pass under way will hand its packets over itself). The
    // connection timers, pings and the simulator's link stay with the network thread.
    void ServiceFromCaller()
    {
        std::unique_lock<std::mutex> lock(m_Mutex, std::try_to_lock);
        if (!lock.owns_lock() || !m_Host)
            return;
        m_InlineReceiveUs.store(NowUs(), std::memory_order_relaxed);
        RakPeer* const outer = t_Servicing;
        t_Servicing = this;
        ENetEvent event;
        while (enet_host_service(m_Host, &event, 0) > 0)
            Handle(event);
        t_Servicing = outer;
        // Nothing again right after an empty look: the caller is waiting in a loop for what another
        // thread (on one core: our network thread, or the other side's) has to produce, so that one
        // gets the core now rather than at the end of the caller's time slice.
        const int64_t now = NowUs();
        const bool spinning = m_Arrived.empty() && now - m_EmptyServiceUs < kSpinUs;
        m_EmptyServiceUs = m_Arrived.empty() ? now : -kSpinUs;
        PublishArrived();
        lock.unlock();
        if (spinning)
            sched_yield();
    }

    // Between services the thread sleeps until a datagram arrives, another thread has queued
    // something for ENet (WakeNetworkThread: a connect, a close, the shutdown, and sends of a peer
    // without a thread-sleep) or the thread-sleep time is up (ENet's resends and timeouts, our pings
    // and the simulator's link run on it; at least every millisecond).
    void WaitForWork()
    {
        if (m_WakeFd < 0)
        {
            RakSleep(m_SleepMs);
            return;
        }
        pollfd fds[2];
        fds[0].fd = m_Host->socket;
        fds[0].events = POLLIN;
        fds[1].fd = m_WakeFd;
        fds[1].events = POLLIN;
        int timeoutMs = int(std::min(std::max(1u, m_SleepMs), 0x7FFFFFFFu));
        // A user thread polling Receive takes the datagrams: only the wake-ups and the timers wait
        // here, and no longer than the poller's window lasts.
        const int64_t inlineLeftUs = m_InlineReceiveUs.load(std::memory_order_relaxed) + kInlineWindowUs - NowUs();
        const bool leaveSocket = inlineLeftUs > 0;
        if (leaveSocket)
        {
            fds[0].fd = -1;
            timeoutMs = std::min<int>(timeoutMs, int((inlineLeftUs + 999) / 1000));
        }
        fds[0].revents = 0;
        const int ready = poll(fds, 2, timeoutMs);
        if (ready > 0 && (fds[1].revents & POLLIN))
        {
            eventfd_t count = 0;
            (void)eventfd_read(m_WakeFd, &count);
            // Woken by a send alone: the sender's following sends get a moment to join it, so that a
            // burst leaves in few datagrams and few passes instead of one pass (and two thread
            // switches) each; a datagram arriving meanwhile ends the pause.
            if (!(fds[0].revents & POLLIN) && !leaveSocket)
            {
                const timespec wait = {0, long(kCoalesceUs) * 1000};
                ppoll(fds, 1, &wait, nullptr);
            }
        }
        // Cleared after the read: a wake-up asked for from here on writes again, so none is lost.
        m_WakePending = false;
    }

    // One write however many sends come before the thread wakes.
    void WakeNetworkThread()
    {
        if (m_WakeFd >= 0 && !m_WakePending.exchange(true))
            (void)eventfd_write(m_WakeFd, 1);
    }

    bool AnyPeerOpen()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (size_t i = 0; i < m_Host->peerCount; ++i)
            if (m_Host->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
                return true;
        return false;
    }

    void Handle(ENetEvent& event)
    {
        ENetPeer* peer = event.peer;
        Remote* r = static_cast<Remote*>(peer->data);
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            if (r && r->state == Remote::Connecting)
                SendRequest(peer, r);
            else if (!r)
            {
                r = new Remote;
                r->state = Remote::AwaitingRequest;
                r->incoming = true;
                r->address = FromENet(peer->address);
                r->handshakeDeadline = RakNet::GetTime() + m_TimeoutMs;
                peer->data = r;
                enet_peer_timeout(peer, 0, m_TimeoutMs, m_TimeoutMs);
            }
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (r)
            {
                if (r->state == Remote::Connecting)
                    Queue(ID_CONNECTION_ATTEMPT_FAILED, r->address, r->guid);
                else if (r->state == Remote::Connected)
                {
                    ReleaseHeld(r); // what came before the close is handed out before it
                    Queue(event.data == kReasonClosed || event.data == kReasonRejected ? ID_DISCONNECTION_NOTIFICATION
                                                                                        : ID_CONNECTION_LOST,
                          r->address, r->guid);
                }
                delete r;
                peer->data = nullptr;
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (!r)
                ++m_Dropped;
            else if (event.channelID == kControlChannel)
                HandleControl(peer, r, event.packet->data, event.packet->dataLength);
            else if (r->state == Remote::Connected && r->secure)
            {
                std::vector<unsigned char> opened;
                if (PeerSecurity::Open(r->session, event.channelID, event.packet->data, event.packet->dataLength, opened))
                    Deliver(r, opened.data(), opened.size());
                else
                {
                    // Damaged, replayed or foreign: dropped, and said once per connection.
                    ++m_Dropped;
                    if (!r->reportedModified)
                    {
                        r->reportedModified = true;
                        Queue(ID_MODIFIED_PACKET, r->address, r->guid);
                    }
                }
            }
            else if (r->state == Remote::Connected)
                Deliver(r, event.packet->data, event.packet->dataLength);
            else
                ++m_Dropped;
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }

    // Straight to ENet, or through the simulator's link (SimulatedLink.h), which also takes the sends
    // made while what it still holds drains after the simulation is turned off: none overtakes those.
    int PeerSend(ENetPeer* peer, enet_uint8 channel, ENetPacket* packet, PacketPriority priority = SYSTEM_PRIORITY)
    {
        if (!m_Link.Simulating() && m_Link.Empty())
            return enet_peer_send(peer, channel, packet);
        RakNet::SimulatedLink::Item item;
        item.connection = peer;
        item.tag = peer->connectID;
        item.channel = channel;
        item.bytes = packet->dataLength;
        item.payload = packet;
        m_Link.Push(item, priority, RakNet::GetTime());
        return 0;
    }

    void ReleaseDelayed(bool all)
    {
        const RakNetTime now = RakNet::GetTime();
        RakNet::SimulatedLink::Item d;
        while (all ? m_Link.PopAny(d) : m_Link.Pop(now, d))
        {
            ENetPeer* peer = static_cast<ENetPeer*>(const_cast<void*>(d.connection));
            ENetPacket* packet = static_cast<ENetPacket*>(d.payload);
            // The connection may have gone (or its slot been taken) meanwhile.
            bool live = !all && peer->state == ENET_PEER_STATE_CONNECTED && peer->connectID == d.tag;
            if (!live || enet_peer_send(peer, enet_uint8(d.channel), packet) != 0)
                enet_packet_destroy(packet);
        }
    }

    void SendControl(ENetPeer* peer, const RakNet::BitStream& frame)
    {
        ENetPacket* packet = enet_packet_create(frame.GetData(), frame.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
        if (packet && PeerSend(peer, kControlChannel, packet) != 0)
            enet_packet_destroy(packet);
    }

    void SendRequest(ENetPeer* peer, Remote* r)
    {
        PeerFrames::Request request;
        request.guid = m_Guid.g;
        request.password = r->password;
        request.seen = FromENet(peer->address);
        if (r->keys)
        {
            request.secure = true;
            std::memcpy(request.publicKey, r->keys->PublicKey(), PeerSecurity::kPublicKeyLength);
        }
        RakNet::BitStream frame;
        PeerFrames::WriteRequest(frame, request);
        SendControl(peer, frame);
    }

    void HandleControl(ENetPeer* peer, Remote* r, const unsigned char* data, size_t length)
    {
        const unsigned char kind = PeerFrames::KindOf(data, length);
        if (kind == PeerFrames::kRequest && r->state == Remote::AwaitingRequest)
        {
            PeerFrames::Request request;
            if (!PeerFrames::ReadRequest(data, length, request))
            {
                ++m_Dropped;
                return;
            }
            r->guid.g = request.guid;
            PeerFrames::Reply reply;
            reply.answer = ID_CONNECTION_REQUEST_ACCEPTED;
            std::unique_ptr<PeerSecurity::KeyPair> fresh;
            unsigned char secret[32];
            if (m_Secure && !m_AcceptKeys)
                fresh.reset(new PeerSecurity::KeyPair);
            const PeerSecurity::KeyPair* keys = m_Secure ? (m_AcceptKeys ? m_AcceptKeys.get() : fresh.get()) : nullptr;
            if (m_Banned.count(r->address.binaryAddress))
                reply.answer = ID_CONNECTION_BANNED;
            else if (request.secure != m_Secure || (m_Secure && m_KeysBroken))
                reply.answer = ID_RSA_PUBLIC_KEY_MISMATCH;
            else if (keys && !keys->Derive(request.publicKey, secret))
                reply.answer = ID_RSA_PUBLIC_KEY_MISMATCH;
            else if (request.password != m_Password)
                reply.answer = ID_INVALID_PASSWORD;
            else if (request.guid == m_Guid.g || FindConnectedGuid(request.guid))
                reply.answer = ID_ALREADY_CONNECTED;
            else if (CountConnected(true) >= m_MaxIncoming || CountConnected(false) >= m_MaxConnections)
                reply.answer = ID_NO_FREE_INCOMING_CONNECTIONS;
            reply.guid = m_Guid.g;
            reply.seen = r->address;
            if (keys && reply.answer == ID_CONNECTION_REQUEST_ACCEPTED)
            {
                reply.secure = true;
                std::memcpy(reply.publicKey, keys->PublicKey(), PeerSecurity::kPublicKeyLength);
                PeerSecurity::MakeSession(secret, false, r->session);
                r->secure = true;
            }
            RakNet::BitStream frame;
            PeerFrames::WriteReply(frame, reply);
            SendControl(peer, frame);
            if (reply.answer != ID_CONNECTION_REQUEST_ACCEPTED)
            {
                r->state = Remote::Rejected;
                enet_peer_disconnect_later(peer, kReasonRejected);
                return;
            }
            r->state = Remote::Connected;
            r->external = request.seen;
            r->stats.connectionStartTime = RakNet::GetTime();
            Queue(ID_NEW_INCOMING_CONNECTION, r->address, r->guid);
            SendPing(peer, r);
        }
        else if (kind == PeerFrames::kReply && r->state == Remote::Connecting)
        {
            PeerFrames::Reply reply;
            if (!PeerFrames::ReadReply(data, length, reply))
            {
                ++m_Dropped;
                return;
            }
            r->guid.g = reply.guid;
            bool mismatch = false;
            if (reply.answer == ID_CONNECTION_REQUEST_ACCEPTED)
            {
                unsigned char secret[32];
                if (reply.secure != (r->keys != nullptr))
                    mismatch = true;
                // Not the side we were told to expect: whoever answered cannot read what we seal.
                else if (r->keys && m_Pinned &&
                         std::memcmp(reply.publicKey, m_PinnedKey, PeerSecurity::kPublicKeyLength) != 0)
                    mismatch = true;
                else if (r->keys && !r->keys->Derive(reply.publicKey, secret))
                    mismatch = true;
                else if (r->keys)
                {
                    PeerSecurity::MakeSession(secret, true, r->session);
                    r->secure = true;
                }
                r->keys.reset();
            }
            if (mismatch)
            {
                // We refuse what the other side accepted: it learns so from the close.
                r->state = Remote::Rejected;
                Queue(ID_RSA_PUBLIC_KEY_MISMATCH, r->address, r->guid);
                enet_peer_disconnect(peer, kReasonRejected);
            }
            else if (reply.answer == ID_CONNECTION_REQUEST_ACCEPTED)
            {
                r->state = Remote::Connected;
                r->external = reply.seen;
                r->stats.connectionStartTime = RakNet::GetTime();
                enet_peer_timeout(peer, 0, m_TimeoutMs, m_TimeoutMs);
                Queue(ID_CONNECTION_REQUEST_ACCEPTED, r->address, r->guid);
                SendPing(peer, r);
            }
            else if (reply.answer == ID_INVALID_PASSWORD || reply.answer == ID_ALREADY_CONNECTED ||
                     reply.answer == ID_RSA_PUBLIC_KEY_MISMATCH ||
                     reply.answer == ID_NO_FREE_INCOMING_CONNECTIONS || reply.answer == ID_CONNECTION_BANNED)
            {
                r->state = Remote::Rejected;
                Queue(reply.answer, r->address, r->guid);
            }
            else
                ++m_Dropped;
        }
        else if (kind == PeerFrames::kPing && r->state == Remote::Connected)
        {
            uint64_t sent = 0;
            if (!PeerFrames::ReadPing(data, length, sent))
            {
                ++m_Dropped;
                return;
            }
            RakNet::BitStream pong;
            PeerFrames::WritePong(pong, sent, RakNet::GetTime());
            SendControl(peer, pong);
        }
        else if (kind == PeerFrames::kPong && r->state == Remote::Connected)
        {
            uint64_t sent = 0, remoteNow = 0;
            RakNetTime now = RakNet::GetTime();
            if (!PeerFrames::ReadPong(data, length, sent, remoteNow) || sent > now)
            {
                ++m_Dropped;
                return;
            }
            int rtt = int(std::min<uint64_t>(now - sent, 0x7FFFFFFF));
            r->lastPing = rtt;
            // The shortest round trip gives the truest offset (its error is at most half of it); every
            // tenth ping is taken anyway, so that the offset follows a drifting clock.
            if (r->offsetRtt < 0 || rtt <= r->offsetRtt || ++r->pingsSinceOffset >= 10)
            {
                r->clockOffset = int64_t(remoteNow + uint64_t(rtt / 2)) - int64_t(now);
                r->offsetRtt = rtt;
                r->pingsSinceOffset = 0;
                ReleaseHeld(r);
            }
        }
        else
            ++m_Dropped;
    }

    void SendPing(ENetPeer* peer, Remote* r)
    {
        r->lastPingSent = RakNet::GetTime();
        RakNet::BitStream ping;
        PeerFrames::WritePing(ping, r->lastPingSent);
        SendControl(peer, ping);
    }

    // A side that set up the ENet connection but never finished our handshake (a foreign host, a
    // silent connector) gives up its slot; our own connect then ends as failed.
    void DropStalledHandshakes()
    {
        RakNetTime now = RakNet::GetTime();
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            ENetPeer* peer = &m_Host->peers[i];
            Remote* r = static_cast<Remote*>(peer->data);
            if (!r || (r->state != Remote::Connecting && r->state != Remote::AwaitingRequest) || now < r->handshakeDeadline)
                continue;
            if (r->state == Remote::Connecting)
                Queue(ID_CONNECTION_ATTEMPT_FAILED, r->address, r->guid);
            delete r;
            peer->data = nullptr;
            // The other side is told at once (one unreliable notice) rather than left to time out.
            enet_peer_disconnect_now(peer, kReasonRejected);
        }
    }

    void PingConnections()
    {
        if (!m_OccasionalPing)
            return;
        RakNetTime now = RakNet::GetTime();
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            Remote* r = static_cast<Remote*>(m_Host->peers[i].data);
            if (r && r->state == Remote::Connected && now - r->lastPingSent >= kOccasionalPingMs)
                SendPing(&m_Host->peers[i], r);
        }
    }

    // The ids this peer and its plug-ins report of themselves: a remote's message that starts with
    // one (or has it after a time stamp) would pass for our own report of a connection or a punch.
    static bool IsOwnReport(const unsigned char* data, size_t length)
    {
        const unsigned char id = data[0] == ID_TIMESTAMP && length > 9 ? data[9] : data[0];
        return (id >= ID_CONNECTION_REQUEST_ACCEPTED && id <= ID_INVALID_PASSWORD) || id == ID_MODIFIED_PACKET ||
               id == ID_PONG || id == ID_NAT_PUNCHTHROUGH_FAILED || id == ID_NAT_PUNCHTHROUGH_SUCCEEDED;
    }

    void Deliver(Remote* r, const unsigned char* data, size_t length)
    {
        if (length == 0 || IsOwnReport(data, length))
        {
            ++m_Dropped;
            return;
        }
        ++r->stats.messagesReceived;
        r->stats.bytesReceived += length;
        Packet* p = MakePacket(data, length, r->address, r->guid);
        // A stamp without an id after it is no message.
        if (p->data[0] == ID_TIMESTAMP && length < 10)
        {
            Free(p);
            ++m_Dropped;
            return;
        }
        if (r->offsetRtt < 0)
        {
            r->held.push_back(p);
            return;
        }
        Stamp(r, p);
    }

    // The messages held for the clock offset, in their order (on a close, with what offset there is).
    void ReleaseHeld(Remote* r)
    {
        std::vector<Packet*> held;
        held.swap(r->held);
        for (Packet* p : held)
            Stamp(r, p);
    }

    // The sender's time put on our clock, then the packet queued. A relayed stamp is put on our clock
    // too, so that each hop of a relay converts it once.
    void Stamp(Remote* r, Packet* p)
    {
        const long at = PeerFrames::StampOffset(p->data, p->length);
        if (at >= 0)
        {
            unsigned char* stamped = p->data + at;
            PeerFrames::RewriteTimestamp(stamped, p->length - unsigned(at), r->clockOffset);
            // No message was sent after it arrived: the offset's error never puts a stamp in our future.
            const RakNetTime now = RakNet::GetTime();
            uint64_t stamp = 0;
            for (int i = 0; i < 8; ++i)
                stamp = (stamp << 8) | stamped[1 + i];
            if (stamp > now)
                for (int i = 0; i < 8; ++i)
                    stamped[1 + i] = static_cast<unsigned char>(now >> (56 - 8 * i));
        }
        Enqueue(p);
    }

    void SendOffline(const SystemAddress& to, unsigned char kind, uint64_t time)
    {
        unsigned char datagram[PeerFrames::kOfflineLength];
        PeerFrames::WriteOffline(datagram, kind, time);
        ENetAddress address;
        address.host = to.binaryAddress;
        address.port = to.port;
        ENetBuffer buffer;
        buffer.data = datagram;
        buffer.dataLength = sizeof(datagram);
        enet_socket_send(m_Host->socket, &address, &buffer, 1);
    }

    // What a service pass produced (only the network thread adds, under m_Mutex) goes to the
    // receive queue at the pass's end, in one step.
    void Enqueue(Packet* p) { m_Arrived.push_back(p); }

    // The queue has a lock of its own, so that Receive never waits for the network thread's service.
    void PublishArrived()
    {
        if (m_Arrived.empty())
            return;
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Queue.insert(m_Queue.end(), m_Arrived.begin(), m_Arrived.end());
        m_QueueCount = m_Queue.size();
        m_Arrived.clear();
    }

    void Queue(unsigned char id, const SystemAddress& from, const RakNetGUID& guid)
    {
        Enqueue(MakePacket(&id, 1, from, guid));
    }

    Packet* ReceiveImpl(bool runRpcs)
    {
        std::vector<PluginInterface*> plugins;
        if (m_PluginCount.load(std::memory_order_acquire) != 0)
        {
            std::lock_guard<std::mutex> lock(m_PluginMutex);
            plugins = m_Plugins;
        }
        for (PluginInterface* plugin : plugins)
            plugin->Update(this);
        bool serviced = false;
        for (;;)
        {
            // An empty queue: the host is serviced from here once (without waiting for its lock).
            if (m_QueueCount.load(std::memory_order_acquire) == 0)
            {
                if (serviced)
                    return nullptr;
                serviced = true;
                ServiceFromCaller();
                continue;
            }
            Packet* p = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_QueueMutex);
                if (m_Queue.empty())
                    return nullptr;
                p = m_Queue.front();
                m_Queue.pop_front();
                m_QueueCount = m_Queue.size();
            }
            bool consumed = false;
            for (PluginInterface* plugin : plugins)
            {
                PluginReceiveResult result = plugin->OnReceive(this, p);
                if (result == RR_STOP_PROCESSING_AND_DEALLOCATE)
                    Free(p);
                if (result != RR_CONTINUE_PROCESSING)
                {
                    consumed = true;
                    break;
                }
            }
            if (consumed)
                continue;
            if (runRpcs && IsRpc(p))
            {
                if (HandleRPCPacket(p->data, int(p->length), p->systemAddress))
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    ++m_Dropped;
                }
                Free(p);
                continue;
            }
            return p;
        }
    }

    static bool IsRpc(const Packet* p)
    {
        return (p->length > 0 && p->data[0] == ID_RPC) || (p->length > 9 && p->data[0] == ID_TIMESTAMP && p->data[9] == ID_RPC);
    }

    static void Free(Packet* p)
    {
        if (!p)
            return;
        delete[] p->data;
        delete p;
    }

    Remote* FindRemote(const SystemAddress& target, bool any) const
    {
        if (!m_Host)
            return nullptr;
        Remote* fallback = nullptr;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            Remote* r = static_cast<Remote*>(m_Host->peers[i].data);
            if (!r || (!any && r->state != Remote::Connected))
                continue;
            if (target == UNASSIGNED_SYSTEM_ADDRESS && !fallback && r->state == Remote::Connected)
                fallback = r;
            if (r->address == target)
            {
                if (r->state == Remote::Connected)
                    return r;
                fallback = fallback ? fallback : r;
            }
        }
        return fallback;
    }

    bool FindConnectedGuid(uint64_t guid) const
    {
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            Remote* r = static_cast<Remote*>(m_Host->peers[i].data);
            if (r && r->state == Remote::Connected && r->guid.g == guid)
                return true;
        }
        return false;
    }

    size_t CountConnected(bool incomingOnly) const
    {
        size_t n = 0;
        if (!m_Host)
            return 0;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            Remote* r = static_cast<Remote*>(m_Host->peers[i].data);
            if (r && r->state == Remote::Connected && (!incomingOnly || r->incoming))
                ++n;
        }
        return n;
    }

    // Connections and connects under way, for the slot limit.
    size_t CountRemotes(bool) const
    {
        size_t n = 0;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            Remote* r = static_cast<Remote*>(m_Host->peers[i].data);
            if (r && (r->state == Remote::Connected || r->state == Remote::Connecting))
                ++n;
        }
        return n;
    }

    mutable std::mutex m_Mutex;
    ENetHost* m_Host = nullptr;
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
    const int m_WakeFd;                      // wakes the network thread from its wait
    std::atomic<bool> m_WakePending{false};  // a wake-up written and not yet taken
    std::atomic<int64_t> m_InlineReceiveUs{-kInlineWindowUs}; // when Receive last serviced the host
    int64_t m_EmptyServiceUs = -kSpinUs;                      // when it last found nothing (m_Mutex)
    std::atomic<bool> m_OccasionalPing{true};
    bool m_Secure = false;
    bool m_KeysBroken = false;                              // a key text given that is no key
    std::shared_ptr<PeerSecurity::KeyPair> m_AcceptKeys;    // this side's given key pair, if any
    bool m_Pinned = false;                                  // the side connected to must show m_PinnedKey
    unsigned char m_PinnedKey[PeerSecurity::kPublicKeyLength] = {};
    unsigned m_SleepMs = 1;
    unsigned short m_MaxConnections = 0;
    unsigned short m_MaxIncoming = 0;
    enet_uint32 m_TimeoutMs = 10000;
    std::string m_Password;
    std::set<uint32_t> m_Banned;
    RakNetGUID m_Guid;
    std::mutex m_QueueMutex; // taken after m_Mutex when both are held
    std::deque<Packet*> m_Queue;
    std::atomic<size_t> m_QueueCount{0};  // m_Queue's size, read without the lock
    std::vector<Packet*> m_Arrived;       // this service pass's packets, under m_Mutex
    uint64_t m_Dropped = 0;
    RakNetStatistics m_StatsOut;

    bool m_SimulatorActive = false;
    RakNet::SimulatedLink m_Link;

    std::mutex m_RpcMutex;
    std::map<std::string, RPCFunction> m_Rpcs;
    std::mutex m_PluginMutex;
    std::vector<PluginInterface*> m_Plugins;
    std::atomic<size_t> m_PluginCount{0};
};
} // namespace

RakPeerInterface* RakNetworkFactory::GetRakPeerInterface()
{
    return new RakPeer;
}

void RakNetworkFactory::DestroyRakPeerInterface(RakPeerInterface* peer)
{
    delete peer;
}

namespace RakNet
{
void SetDefaultBindAddress(const char* host)
{
    std::lock_guard<std::mutex> lock(g_SettingsMutex);
    g_DefaultBindAddress = host ? host : "";
}
} // namespace RakNet
