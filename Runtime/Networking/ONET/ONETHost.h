#pragma once
// One open transport host: its UDP socket, its connections and the protocol that runs them (connect
// handshake, pings with RTT and loss, the adaptive send interval, packing, acknowledgements and
// resends, time-outs), and the user side scripts talk to (connect, disconnect, send, PopData and the
// statistics). The network side runs on the transport thread (UpdateReceive, UpdateSend), the user
// side on the main thread. They meet through each connection's shared state word, the statistics the
// network side publishes, the state slots and the event buses; nothing takes a lock.
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Networking/ONET/ONETConfig.h"
#include "Runtime/Networking/ONET/ONETQueue.h"
#include "Runtime/Networking/ONET/ONETWire.h"

class UdpSocket;

namespace ONET
{
enum ConnectionState : int32_t
{
    kStateClaimed = 0,
    kStateFree = 1,
    kStateDisconnectAsked = 2,
    kStateClosed = 3,
    kStateConnectAsked = 4,
    kStateConnectedUnreported = 8,
    kStateConnected = 12,
    kStateIncoming = 20
};

enum EventKind
{
    kDataEvent = 0,
    kConnectEvent = 1,
    kDisconnectEvent = 2,
    kNothingEvent = 3,
    kBroadcastEvent = 4
};

enum ErrorCode : uint8_t
{
    kOk = 0,
    kWrongHost = 1,
    kWrongConnection = 2,
    kWrongChannel = 3,
    kNoResources = 4,
    kBadMessage = 5,
    kTimeout = 6,
    kMessageToLong = 7,
    kWrongOperation = 8,
    kVersionMismatch = 9,
    kCRCMismatch = 10
};

// A 16-bit value from the system's random source, never 0 when asked so.
uint16_t GetRand16(bool nonZero);

// The next send interval after a ping reported the peer's drop percentages.
uint32_t AdjustSendInterval(uint32_t interval, uint8_t peerOverflow, uint8_t peerLoss, const ONETConnectionProfile& c);
// min(ResendTimeout, AckDelay x 1.5 + RTT x 1.14 + 2 x send interval).
uint32_t RetransmissionTimeout(const ONETConnectionProfile& c, uint32_t rtt, uint32_t sendInterval);

struct ConnectionStats
{
    uint32_t rtt = 0;
    uint32_t smallestRtt = 0xFFFFFFFFu; // all ones until the first sample
    uint32_t peerClock = 0;
    uint32_t peerClockArrival = 0;
    int32_t clockOffset = 0;
    uint32_t nextPing = 0;
    uint8_t overflowDrop = 0;
    uint8_t networkLoss = 0;
    uint8_t peerOverflowDrop = 0;
    uint8_t peerNetworkLoss = 0;
    uint32_t bytesReceived = 0;
    uint32_t bytesDropped = 0;
    uint32_t packetsSentSincePing = 0;
    uint32_t packetsSentLastInterval = 0;
    uint32_t receivedOrLost = 0;
    uint32_t lost = 0;
    uint32_t totalLost = 0;
    uint32_t receivedSincePing = 0;
    uint32_t receivedLastInterval = 0;
    uint32_t nextSend = 0;
    uint32_t sendInterval = 10;
    uint8_t reducedPingsLeft = 32;
};

// A token bucket limiting what one connection packs: a rate in bytes per second and a bucket of
// rate x factor bytes (factor at least 1). A bucket of 0 means unlimited.
class BandwidthRegulator
{
public:
    void Set(uint32_t now, int32_t bytesPerSecond, float bucketFactor);
    // Takes the length from the tokens when they allow it. A full bucket lets a message larger than
    // the bucket pass (it could never pass otherwise), leaving the bucket empty.
    bool CanSend(uint32_t now, size_t length);
    // Bytes sent without asking (packet headers): taken from the tokens, not below 0.
    void AddPacketOverhead(size_t length);
    bool Unlimited() const { return m_Bucket == 0; }
    uint32_t Rate() const { return m_Rate; }
    uint32_t Bucket() const { return m_Bucket; }
    double Tokens() const { return m_Tokens; }

private:
    uint32_t m_Rate = 0;
    uint32_t m_Bucket = 0;
    double m_Tokens = 0; // fractions kept, so a slow rate refilled often still grows
    uint32_t m_Refill = 0;
};

// A connection's path through a relay server (states 1 idle, 4 asking the relay, 12 routed by it).
struct RelayUser
{
    uint32_t state = 1;
    uint8_t attemptsLeft = 0;
    uint64_t networkId = 0;
    uint64_t sourceId = 0;
    uint16_t nodeId = 0;
    uint16_t ownNode = 0;  // given by the relay's answer
    uint16_t peerNode = 0; // the node datagrams go to
};

// A timing wheel: slots of `width` ms, one per step up to the longest timeout; each slot holds three
// intrusive lists (connections waiting to resend a connect request, connections waiting for their next
// ping, messages waiting for a resend). An element armed for t ms goes into the slot t / width (at least
// 1) past the one the next tick works. Elements keep their due time: one whose slot comes round early
// (a delay past the wheel's span) is armed again for the rest. An element is in at most one list.
class Timer
{
public:
    enum List
    {
        kConnect = 0,
        kPing = 1,
        kResend = 2,
        kListCount = 3
    };
    struct Link
    {
        Link() = default;
        // A copy is in no list: only the original is linked.
        Link(const Link& other) : owner(other.owner) {}
        Link& operator=(const Link&) { return *this; }
        void* owner = nullptr;
        Link* prev = nullptr;
        Link* next = nullptr;
        uint32_t due = 0;
        uint32_t slot = 0;
        int8_t list = -1; // -1: in no list
    };

    Timer() = default;
    // longest: the longest delay anything is armed with; now: the time of the first tick.
    void Reset(uint32_t width, uint32_t longest, uint32_t now);
    static bool Armed(const Link& link) { return link.list >= 0; }
    // False, with the list's error, for an element already in a list.
    bool Arm(Link& link, List list, uint32_t delay, uint32_t now);
    void Disarm(Link& link);
    // Works every slot whose time has passed; fire(list, owner) for each element that is due. The
    // callback may arm and disarm any element.
    template<class Fire>
    void Tick(uint32_t now, Fire fire);
    uint32_t SlotCount() const { return static_cast<uint32_t>(m_Slots.size()); }
    uint32_t Width() const { return m_Width; }

private:
    struct Slot
    {
        Link* head[kListCount] = {nullptr, nullptr, nullptr};
    };
    static const uint32_t kDetached = 0xFFFFFFFFu;
    void Insert(Link& link, List list, uint32_t slot);
    void Unlink(Link& link);
    void Work(uint32_t index, uint32_t now, void (*fire)(void*, int, void*), void* context);

    uint32_t m_Width = 1;
    uint32_t m_Longest = 0;
    uint32_t m_Index = 0;
    uint32_t m_NextTick = 0;
    std::vector<Slot> m_Slots;
    Link* m_Detached[kListCount] = {nullptr, nullptr, nullptr}; // the slot being worked
};

template<class Fire>
void Timer::Tick(uint32_t now, Fire fire)
{
    if (m_Slots.empty())
        return;
    if (!IsLater32(now, m_NextTick))
    {
        // A clock that went back (or leapt past half its range) restarts the wheel's time.
        if (m_NextTick - now > m_Width)
            m_NextTick = now;
        return;
    }
    const uint32_t due = (now - m_NextTick - 1) / m_Width + 1;
    const uint32_t count = static_cast<uint32_t>(m_Slots.size());
    const uint32_t ticks = due < count ? due : count;
    auto call = [](void* context, int list, void* owner) { (*static_cast<Fire*>(context))(list, owner); };
    for (uint32_t i = 0; i < ticks; ++i)
    {
        const uint32_t index = m_Index;
        m_Index = (m_Index + 1) % count;
        Work(index, now, call, &fire);
    }
    // After a stall longer than the whole wheel every slot was worked once; time goes on from now.
    m_NextTick = due < count ? m_NextTick + due * m_Width : now + m_Width;
}

class VirtualUserHost;
struct UsrConnection;

// A pooled byte buffer: a received datagram, a message body or an assembled packet. Reuse keeps its
// storage and its bytes (each use sets what it needs), so a datagram's buffer is not filled again.
struct PacketBuffer : BusElement
{
    std::vector<uint8_t> bytes;
    size_t length = 0; // a datagram's: the bytes read into it
};
inline void ResetBusElement(PacketBuffer& buffer) { buffer.length = 0; }

// The library's packet buses, shared by its hosts: the datagrams the transport thread reads, kept by
// the messages in them until the user read those ("ReceivedMessagesBus", limit
// ReactorMaximumReceivedMessages); message bodies made on the user's thread and given up by the
// transport thread once packed ("SentMessagesBus"), and the packets the transport thread assembles
// ("SentPacketBus"), both limited to ReactorMaximumSentMessages.
struct CommunicationBuses
{
    explicit CommunicationBuses(const ONETGlobalProfile& profile)
        : receivedMessages("ReceivedMessagesBus", profile.ReactorMaximumReceivedMessages),
          sentMessages("SentMessagesBus", profile.ReactorMaximumSentMessages),
          sentPackets("SentPacketBus", profile.ReactorMaximumSentMessages)
    {
    }
    InterThreadCommunicationBus<PacketBuffer> receivedMessages;
    InterThreadCommunicationBus<PacketBuffer> sentMessages;
    InterThreadCommunicationBus<PacketBuffer> sentPackets;
};

// An outgoing message (or a notice that a state waits in its channel's outgoing slot), from the user
// side to the network side on the host's sent-event bus.
struct SentEvent : BusElement
{
    uint16_t connection = 0;
    uint32_t generation = 0; // the user side's generation of the connection when it was sent
    uint8_t channel = 0;
    bool stateNotice = false;
    PacketBuffer* body = nullptr; // from the library's "SentMessagesBus"; none for a notice
    uint8_t fragmentedMessage = 0;
    uint8_t fragmentIndex = 0;
    uint8_t fragmentCount = 0;
};

struct Reassembly
{
    uint8_t message = 0; // 0: none
    uint8_t count = 0;
    uint8_t received = 0;
    std::vector<std::vector<uint8_t>> pieces;
    std::vector<bool> have;
};

// The network side of one connection: touched by the transport thread only.
struct NetConnection
{
    struct Outgoing
    {
        uint8_t channel = 0;
        PacketBuffer* body = nullptr; // the message as the user sent it
        std::vector<uint8_t> payload; // a combined message's own bytes
        const std::vector<uint8_t>& Bytes() const { return body != nullptr ? body->bytes : payload; }
        uint8_t fragmentedMessage = 0;
        uint8_t fragmentIndex = 0;
        uint8_t fragmentCount = 0;
        bool combined = false; // the payload is a run of length-prefixed messages
        bool stateNotice = false; // the payload is taken from the channel's outgoing slot when packed
        bool hasState = false;
    };
    struct InFlight
    {
        uint16_t id = 0;
        bool allCost = false;
        bool resendDue = false; // its resend timer fired; it goes with the connection's next packet
        Timer::Link timer;
        std::vector<uint8_t> bytes; // the message as first packed, header included
    };

    NetConnection(uint16_t n, const ConnectionConfig& c, uint16_t hostMaxPacketSize, size_t capacity, UsrConnection& u)
        : number(n), config(&c), user(&u), receiver(c, n, hostMaxPacketSize, capacity),
          acks(c.Profile().AckMode == 2 ? 64 : 32)
    {
    }

    uint16_t number;
    const ConnectionConfig* config;
    UsrConnection* user; // the shared state word and what the network side publishes
    bool started = false; // a connect the user side asked for has been taken up
    uint32_t generation = 0; // the user side's generation this connection belongs to
    uint16_t remoteNumber = 0;
    uint16_t remoteSession = 0;
    uint16_t ownSession = 1;
    uint16_t packetId = 0;
    sockaddr_storage address = {};
    socklen_t addressLength = 0;
    uint32_t lastArrival = 0;
    ConnectionStats stats;
    uint8_t attemptsLeft = 10;
    Timer::Link timer; // in the connect or the ping list
    PacketReceiver receiver;
    AckWindow acks;
    uint16_t reliableId = 0;
    std::list<InFlight> inFlight; // stable: the timer links into it
    std::deque<Outgoing> queue;
    std::vector<uint8_t> sequence; // per channel, when sending
    uint8_t ackOnlyCounter = 0;
    uint32_t lastSend = 0;
    RelayUser relay;
    BandwidthRegulator regulator;
    // Bytes in front of every datagram to the peer: its relay node ids while a relay routes them.
    size_t PrefixLength() const { return relay.state == 12 ? 4 : 0; }
};

// The user side of one connection. The state word is shared: the user claims a free connection
// (1 to 0, compare-and-exchange), asks for a connect (4) or a disconnect (12 to 2), takes a reported
// connect (8 to 12) and a reported close (3 to 1); the network side does the rest. What a connect
// order carries is written before the state becomes 4; what GetConnectionInfo reads is written by the
// network side before the state becomes 8, and neither changes until the connection is free again.
struct UsrConnection
{
    UsrConnection(uint16_t n, const ConnectionConfig& c);

    uint16_t number;
    const ConnectionConfig* config;
    std::atomic<int32_t> state{kStateFree};
    std::atomic<uint8_t> error{kOk}; // of the last close, written before the state becomes 3
    // Raised each time the connection is freed: messages sent before are not the next peer's.
    std::atomic<uint32_t> generation{0};
    std::atomic<uint32_t> queued{0}; // messages on their way to or waiting in the network side's queue

    // The connect order.
    sockaddr_storage orderAddress = {};
    socklen_t orderAddressLength = 0;
    bool orderRelayed = false;
    RelayUser orderRelay;
    int32_t orderBytesPerSecond = 0;
    float orderBucketFactor = 0;

    // The peer, for GetConnectionInfo.
    sockaddr_storage address = {};
    socklen_t addressLength = 0;
    uint64_t networkId = 0;
    uint16_t peerNode = 0;

    // Statistics the network side publishes.
    std::atomic<uint32_t> rtt{0};
    std::atomic<uint32_t> totalLost{0};
    std::atomic<uint32_t> sentLastInterval{0};
    std::atomic<uint32_t> receivedLastInterval{0};
    std::atomic<uint32_t> sendInterval{10};
    std::atomic<uint32_t> relayState{1};
    std::atomic<int32_t> clockOffset{0};
    std::atomic<bool> hasRtt{false};

    // The user side's own.
    std::vector<uint8_t> fragmentMessage; // per channel, when sending
    std::vector<Reassembly> reassembly;   // per channel, when receiving
    // State-update channels: the newest state to send, exchanged atomically.
    std::unique_ptr<std::atomic<SentEvent*>[]> outgoingStates;
};

// A host: Host() opens it, the transport thread drives UpdateReceive/UpdateSend, scripts call the rest.
class VirtualUserHost
{
public:
    // Without the library's buses the host has buses of its own (with the default limits).
    VirtualUserHost(const ONETHostTopology& topology, uint16_t maxPacketSize, CommunicationBuses* buses = nullptr);
    ~VirtualUserHost();
    VirtualUserHost(const VirtualUserHost&) = delete;
    VirtualUserHost& operator=(const VirtualUserHost&) = delete;

    // Opens the socket on the address (any when null or empty) and port; false when it cannot.
    bool Init(const char* address, unsigned short port, uint32_t now);
    bool IsOpen() const;
    unsigned short GetPort() const;
    int GetDescriptor() const;
    int GetId() const { return m_Id; }
    void SetId(int id) { m_Id = id; }
    // The manager's order state (0 not ordered, 1 ordered in, 2 ordered out, 3 active): written by the
    // user's thread before an order goes to the transport thread, read there after it arrived.
    int OrderState() const { return m_OrderState; }
    void SetOrderState(int state) { m_OrderState = state; }
    const HostTopology& Topology() const { return m_Topology; }

    // Network side.
    void UpdateReceive(uint32_t now, uint16_t& budget);
    void UpdateSend(uint32_t now);
    // One received datagram, as the receive pass hands it on (the fuzz target feeds it directly).
    void HandleIncomingPacket(const uint8_t* data, size_t length, const sockaddr* from, socklen_t fromLength,
                              uint32_t now);
    // Messages handed to the user side since the last call.
    uint32_t TakeIncomingCount();

    // User side; each writes error first.
    uint16_t Connect(const char* address, unsigned short port, uint16_t special, uint8_t& error);
    // An IPv4 or IPv6 address the caller resolved itself, copied unchanged.
    uint16_t ConnectSockAddr(const sockaddr* address, socklen_t length, uint16_t special, uint8_t& error);
    void Disconnect(uint16_t connection, uint8_t& error);
    void Send(uint16_t connection, uint8_t channel, const uint8_t* data, uint16_t length, uint8_t& error);
    int PopData(uint16_t& connection, uint8_t& channel, uint8_t* buffer, uint16_t size, uint16_t& received,
                uint8_t& error);
    // One message prepared once and queued on several ordinary connections; Finish ends it.
    bool StartSendMulticast(uint8_t channel, const uint8_t* data, uint16_t length, uint8_t& error);
    bool SendMulticast(uint16_t connection, uint8_t& error);
    bool FinishSendMulticast(uint8_t& error);
    // Discovery broadcasts are taken only with these credentials (all 0 until set).
    void SetBroadcastCredentials(uint32_t key, uint32_t version, uint32_t subversion, uint8_t& error);
    // The broadcast PopData answered last (kind 4): its sender's address and announced port, its message.
    std::string GetBroadcastConnectionInfo(int& port, uint8_t& error);
    void GetBroadcastConnectionMessage(uint8_t* buffer, uint16_t size, uint16_t& length, uint8_t& error);
    uint32_t GetCurrentRtt(uint16_t connection, uint8_t& error);
    uint32_t GetNetworkLostPacketNum(uint16_t connection, uint8_t& error);
    uint32_t GetPacketSentRate(uint16_t connection, uint8_t& error);
    uint32_t GetPacketReceivedRate(uint16_t connection, uint8_t& error);
    // The peer's address and port (the relay server's for a relayed connection), the relay network id
    // and the peer's relay node id.
    std::string GetConnectionInfo(uint16_t connection, int& port, uint64_t& networkId, uint16_t& node,
                                  uint8_t& error);
    // How long ago, on this side's clock, the peer's clock read the given time (0 when not positive);
    // error 8 before the first RTT sample.
    uint32_t GetRemoteDelayTimeMS(uint16_t connection, uint32_t peerTimestamp, uint32_t now, uint8_t& error);

    // The host's own registration with a relay server (relay states 1 idle, 4 connecting, 8 connected
    // not yet reported, 12 connected, 2 disconnect asked, 3 disconnected not yet reported). The send
    // passes send its relay connects and keep-alives; answers count only from the relay server's address.
    bool ConnectAsNetworkHost(const char* address, unsigned short port, uint64_t networkId, uint64_t sourceId,
                              uint16_t nodeId, uint32_t now, uint8_t& error);
    void DisconnectNetworkHost(uint8_t& error);
    // 1 once the relay accepted the host, 2 once it is gone from the relay, else 3.
    int PopRelayHostData(uint8_t& error);
    uint32_t GetRelayHostState();
    // A connection to a peer through a relay server: the relay is asked for a route first (relay
    // connects every RelayConnectRetryInterval), then a connect request of type 2 goes through it, and
    // every datagram to the peer carries the two relay node ids in front. The connection's packing is
    // limited to bytesPerSecond (0: unlimited) with a bucket of bytesPerSecond x bucketFactor.
    uint16_t ConnectToNetworkPeer(const char* address, unsigned short port, uint16_t special, uint16_t peerNode,
                                  uint64_t networkId, uint64_t sourceId, uint16_t nodeId, int32_t bytesPerSecond,
                                  float bucketFactor, uint32_t now, uint8_t& error);
    uint32_t GetConnectionRelayState(uint16_t connection);

    // For tests: a connection's state and send interval.
    int32_t GetConnectionState(uint16_t connection);
    uint32_t GetSendInterval(uint16_t connection);

private:
    struct Event : BusElement
    {
        int kind = kDataEvent;
        bool stateNotice = false; // a state-update channel's newest state waits in its slot
        uint16_t connection = 0;
        uint8_t channel = 0;
        std::vector<uint8_t> payload;
        // A message still in the datagram it came in (one reference on it), else its own payload.
        PacketBuffer* datagram = nullptr;
        uint32_t offset = 0;
        uint16_t length = 0;
        const uint8_t* Data() const { return datagram != nullptr ? datagram->bytes.data() + offset : payload.data(); }
        size_t Size() const { return datagram != nullptr ? length : payload.size(); }
        uint8_t fragmentedMessage = 0;
        uint8_t fragmentIndex = 0;
        uint8_t fragmentCount = 0;
        std::string sender;       // broadcasts: the sender's address
        uint16_t announcedPort = 0;
    };

    void ResetConnection(NetConnection& c, uint32_t now);
    void CloseConnection(NetConnection& c, uint8_t error, uint32_t now);
    void Confirm(NetConnection& c, uint16_t packetId);
    uint16_t FindFreeSlot(uint16_t special);
    void SendTo(NetConnection& c, const uint8_t* data, size_t length);
    // A system packet to the peer, behind the relay prefix when a relay routes the connection.
    void SendSystem(NetConnection& c, const uint8_t* data, size_t length);
    void WritePrefix(const NetConnection& c, uint8_t* out) const;
    void DoConnect(NetConnection& c, uint32_t now);
    void SendConnectToRelay(NetConnection& c, uint32_t now);
    void SendPing(NetConnection& c, uint32_t now);
    void SendConnectRequest(NetConnection& c, uint32_t now);
    void SendDisconnect(NetConnection& c, uint8_t reason);
    void HandleDatagram(const uint8_t* data, size_t length, const sockaddr* from, socklen_t fromLength, uint32_t now);
    void HandleConnectRequest(const SystemPacket& packet, const sockaddr* from, socklen_t fromLength, uint32_t now);
    void HandlePing(NetConnection& c, const Ping& ping, uint32_t now);
    void HandleUserPacket(NetConnection& c, const uint8_t* data, size_t length, uint32_t now);
    void UpdateConnection(NetConnection& c, uint32_t now);
    void SendRegularPacket(NetConnection& c, std::vector<uint8_t>& packet, uint32_t now);
    bool PackMessage(NetConnection& c, std::vector<uint8_t>& packet, NetConnection::Outgoing& message, uint32_t now);
    // How many queued messages from the front go together as one combined message (0 or 1: none).
    size_t CombineQueued(const NetConnection& c, size_t freeSpace) const;
    void PushEvent(Event event);
    int32_t State(const NetConnection& c) const;
    void SetState(NetConnection& c, int32_t state);
    void Publish(NetConnection& c);
    void StartConnection(NetConnection& c, uint32_t now);
    void TakeSentEvents();
    void ClearQueue(NetConnection& c);
    void PopOutgoing(NetConnection& c, size_t count);
    void ReleaseBody(PacketBuffer* body); // on the transport thread
    void FreeConnection(UsrConnection& u);
    // A sent event stamped for the connection, or none when the sent-event bus is exhausted.
    SentEvent* AcquireSent(UsrConnection& u, uint8_t channel);
    void PushSent(UsrConnection& u, SentEvent* e);
    // The newest state for a state-update channel; a notice is queued when the slot was empty.
    void PutState(UsrConnection& u, SentEvent* e);
    void PushState(Event event);
    void ClearStateSlots(uint16_t connection);
    // Gives up an event's datagram, on the user's thread.
    void DropDatagram(Event& event);
    bool TakeReassembled(Event& event);
    bool ValidConnection(uint16_t connection, uint8_t& error, bool connectedOnly);
    void RelayHostUpdate(uint32_t now);
    void HandleTimers(uint32_t now);
    void PingTick(NetConnection& c, uint32_t now);
    void ArmPing(NetConnection& c, uint32_t delay, uint32_t now);
    void ArmConnect(NetConnection& c, uint32_t delay, uint32_t now);
    void ArmResend(NetConnection::InFlight& f, uint32_t delay, uint32_t now);
    void DropInFlight(NetConnection& c);
    void HandleRelayPacket(const SystemPacket& packet, const sockaddr* from, socklen_t fromLength, uint32_t now);
    void HandleConnectionRelayAnswer(const RelayAnswer& answer, const sockaddr* from, socklen_t fromLength,
                                     uint32_t now);
    void SendToRelay(const uint8_t* data, size_t length);

    struct RelayHost
    {
        uint8_t attemptsLeft = 0;
        uint64_t networkId = 0;
        uint64_t sourceId = 0;
        uint16_t nodeId = 0;
        uint16_t ownNode = 0;
        bool hasOwnNode = false;
        uint32_t lastPacket = 0;
        sockaddr_storage address{};
        socklen_t addressLength = 0;
    };

    std::unique_ptr<CommunicationBuses> m_OwnBuses;
    CommunicationBuses* m_Buses;
    HostTopology m_Topology;
    uint16_t m_MaxPacketSize;
    std::unique_ptr<UdpSocket> m_Socket;
    int m_Family = 0;
    int m_Id = -1;
    int m_OrderState = 0;
    std::vector<std::unique_ptr<UsrConnection>> m_Users;
    std::vector<std::unique_ptr<NetConnection>> m_Connections;
    // Outgoing messages from the user's thread to the transport thread (limit SentMessagePoolSize).
    InterThreadCommunicationBus<SentEvent> m_SentEvents;
    // Events from the transport thread to the user's; a state-update channel's newest state waits in its
    // connection's slot, exchanged atomically, and only a notice of it travels on the bus.
    InterThreadCommunicationBus<Event> m_ReceivedEvents;
    std::vector<std::unique_ptr<std::atomic<Event*>[]>> m_StateSlots;
    std::unique_ptr<Event> m_Current; // a data event whose receive buffer was too small
    std::unique_ptr<Event> m_Broadcast; // the broadcast PopData answered last
    std::atomic<uint32_t> m_BroadcastKey{0}, m_BroadcastVersion{0}, m_BroadcastSubversion{0};
    bool m_MulticastPrepared = false;
    uint8_t m_MulticastChannel = 0;
    std::vector<PacketBuffer*> m_MulticastPieces; // one reference each until FinishSendMulticast
    size_t m_LastServed = 0;
    std::atomic<uint32_t> m_IncomingCount{0};
    std::vector<uint8_t> m_ReceiveBuffer; // where a datagram goes when no buffer is free, to be dropped
    PacketBuffer* m_Datagram = nullptr;   // the one being handled
    // The host's relay registration: the user side writes it while idle (1), the transport thread
    // works it in the states between; the state word hands it over.
    RelayHost m_Relay;
    std::atomic<uint32_t> m_RelayState{1};
    Timer m_Timer;
};
} // namespace ONET
