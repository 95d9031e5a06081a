#include "Runtime/Networking/ONET/ONETHost.h"

#include <sys/random.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Networking/ONET/ONETLog.h"
#include "Runtime/Networking/Sockets/Sockets.h"

namespace ONET
{
uint16_t GetRand16(bool nonZero)
{
    for (;;)
    {
        uint16_t value = 0;
        if (getrandom(&value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value)))
        {
            // Without the system source the ids only need to differ between resets.
            static uint32_t fallback = 0x9E3779B9u;
            fallback = fallback * 1664525u + 1013904223u;
            value = static_cast<uint16_t>(fallback >> 16);
        }
        if (!nonZero || value != 0)
            return value;
    }
}

uint32_t AdjustSendInterval(uint32_t interval, uint8_t peerOverflow, uint8_t peerLoss, const ONETConnectionProfile& c)
{
    if (peerOverflow > c.OverflowDropThreshold || peerLoss > c.NetworkDropThreshold)
    {
        const uint32_t grown = static_cast<uint32_t>(interval * 1.125);
        return grown == interval ? interval * 2 : grown;
    }
    return std::max(static_cast<uint32_t>(interval * 0.875), c.MinUpdateTimeout);
}

uint32_t RetransmissionTimeout(const ONETConnectionProfile& c, uint32_t rtt, uint32_t sendInterval)
{
    const double rto = c.AckDelay * 1.5 + rtt * 1.14 + 2.0 * sendInterval;
    return std::min(c.ResendTimeout, static_cast<uint32_t>(rto));
}

namespace
{
bool Before(uint32_t a, uint32_t b) { return IsLater32(b, a); }

bool SameEndPoint(const sockaddr* a, socklen_t length, const sockaddr* b)
{
    if (!a || a->sa_family != b->sa_family)
        return false;
    if (a->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in)))
    {
        const sockaddr_in& x = *reinterpret_cast<const sockaddr_in*>(a);
        const sockaddr_in& y = *reinterpret_cast<const sockaddr_in*>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6)))
    {
        const sockaddr_in6& x = *reinterpret_cast<const sockaddr_in6*>(a);
        const sockaddr_in6& y = *reinterpret_cast<const sockaddr_in6*>(b);
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof(x.sin6_addr)) == 0;
    }
    return false;
}
} // namespace

void Timer::Reset(uint32_t width, uint32_t longest, uint32_t now)
{
    m_Width = std::max<uint32_t>(1, width);
    m_Longest = longest;
    // Bounded, so huge timeouts cost no memory: longer delays go round the wheel more than once.
    const uint32_t count = std::min<uint32_t>(longest / m_Width + 1, 65536);
    m_Slots.assign(std::max<uint32_t>(count, 2), Slot());
    m_Index = 0;
    m_NextTick = now;
    for (Link*& head : m_Detached)
        head = nullptr;
}

void Timer::Insert(Link& link, List list, uint32_t slot)
{
    Link*& head = slot == kDetached ? m_Detached[list] : m_Slots[slot].head[list];
    link.list = static_cast<int8_t>(list);
    link.slot = slot;
    link.prev = nullptr;
    link.next = head;
    if (head)
        head->prev = &link;
    head = &link;
}

void Timer::Unlink(Link& link)
{
    Link*& head = link.slot == kDetached ? m_Detached[link.list] : m_Slots[link.slot].head[link.list];
    if (link.prev)
        link.prev->next = link.next;
    else
        head = link.next;
    if (link.next)
        link.next->prev = link.prev;
    link.prev = link.next = nullptr;
    link.list = -1;
}

bool Timer::Arm(Link& link, List list, uint32_t delay, uint32_t now)
{
    if (Armed(link) || m_Slots.empty())
        return false;
    const uint32_t count = static_cast<uint32_t>(m_Slots.size());
    const uint32_t steps = std::min<uint32_t>(std::max<uint32_t>(delay / m_Width, 1), count - 1);
    link.due = now + delay;
    Insert(link, list, (m_Index + steps) % count);
    return true;
}

void Timer::Disarm(Link& link)
{
    if (Armed(link))
        Unlink(link);
}

void Timer::Work(uint32_t index, uint32_t now, void (*fire)(void*, int, void*), void* context)
{
    // The slot's lists are taken out first, so what the callbacks arm goes into slots of its own.
    for (int list = 0; list < kListCount; ++list)
    {
        m_Detached[list] = m_Slots[index].head[list];
        m_Slots[index].head[list] = nullptr;
        for (Link* l = m_Detached[list]; l; l = l->next)
            l->slot = kDetached;
    }
    for (int list = 0; list < kListCount; ++list)
        while (Link* link = m_Detached[list])
        {
            Unlink(*link);
            // Not due yet (its delay was longer than the wheel): round again for the rest. A due time
            // further ahead than any delay means the clock went back: it counts as due.
            if (IsLater32(link->due, now) && link->due - now <= m_Longest)
            {
                Arm(*link, static_cast<List>(list), link->due - now, now);
                continue;
            }
            fire(context, list, link->owner);
        }
}

void BandwidthRegulator::Set(uint32_t now, int32_t bytesPerSecond, float bucketFactor)
{
    *this = BandwidthRegulator();
    if (bytesPerSecond <= 0)
        return; // unlimited
    // A factor below 1 (or not a number) would make a bucket smaller than one second's worth.
    const double factor = bucketFactor >= 1.0f ? static_cast<double>(bucketFactor) : 1.0;
    const double bucket = std::min(double(bytesPerSecond) * factor, double(0xFFFFFFFFu));
    m_Rate = static_cast<uint32_t>(bytesPerSecond);
    m_Bucket = static_cast<uint32_t>(bucket);
    m_Tokens = m_Bucket;
    m_Refill = now;
}

bool BandwidthRegulator::CanSend(uint32_t now, size_t length)
{
    if (m_Bucket == 0)
        return true;
    // A clock that went back refills nothing.
    const uint32_t elapsed = IsLater32(now, m_Refill) ? now - m_Refill : 0;
    m_Tokens = std::min(double(m_Bucket), m_Tokens + double(elapsed) * m_Rate / 1000.0);
    m_Refill = now;
    if (double(length) <= m_Tokens)
    {
        m_Tokens -= double(length);
        return true;
    }
    if (m_Tokens >= double(m_Bucket))
    {
        m_Tokens = 0;
        return true;
    }
    return false;
}

void BandwidthRegulator::AddPacketOverhead(size_t length)
{
    if (m_Bucket != 0)
        m_Tokens = std::max(0.0, m_Tokens - double(length));
}

VirtualUserHost::VirtualUserHost(const ONETHostTopology& topology, uint16_t maxPacketSize)
    : m_Topology(topology), m_MaxPacketSize(maxPacketSize),
      m_ReceivedEvents("ReceivedEventBus", m_Topology.Profile().ReceivedPoolSize)
{
}

VirtualUserHost::~VirtualUserHost() = default;

bool VirtualUserHost::Init(const char* address, unsigned short port, uint32_t now)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const uint16_t count = m_Topology.TotalConnections();
    if (count == 0)
    {
        LogError("Internal error: Max connections == 0");
        return false;
    }
    const size_t capacity = m_Topology.Profile().ReceivedPoolSize;
    m_Timer.Reset(m_Topology.MinUpdateTimeout(), m_Topology.MaxTimeout(), now);
    for (uint16_t n = 0; n < count; ++n)
    {
        const ConnectionConfig& config = m_Topology.ConfigOfConnection(n);
        m_Connections.emplace_back(new NetConnection(n, config, m_Topology.MaxPacketSize(), capacity));
        const size_t channels = config.ChannelCount();
        m_StateSlots.emplace_back(new std::atomic<Event*>[channels]);
        for (size_t i = 0; i < channels; ++i)
            m_StateSlots.back()[i].store(nullptr, std::memory_order_relaxed);
        ResetConnection(*m_Connections.back(), now);
    }
    m_ReceiveBuffer.resize(std::max(m_MaxPacketSize, m_Topology.MaxPacketSize()));
    const bool any = address == nullptr || address[0] == '\0';
    const int descriptor = CreateUdpSocket(any ? nullptr : address, port, &m_Family);
    if (descriptor >= 0)
        m_Socket.reset(new UdpSocket(descriptor));
    if (!m_Socket || !m_Socket->IsOpen())
    {
        LogError("Cannot open socket on ip {%s} and port {%d}; check please your network, most probably port has been "
                 "already occupied",
                 any ? "*" : address, port);
        m_Socket.reset();
        return false;
    }
    return true;
}

bool VirtualUserHost::IsOpen() const { return m_Socket && m_Socket->IsOpen(); }

unsigned short VirtualUserHost::GetPort() const { return m_Socket ? GetSocketPort(m_Socket->GetDescriptor()) : 0; }

int VirtualUserHost::GetDescriptor() const { return m_Socket ? m_Socket->GetDescriptor() : -1; }

uint32_t VirtualUserHost::TakeIncomingCount()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const uint32_t n = m_IncomingCount;
    m_IncomingCount = 0;
    return n;
}

void VirtualUserHost::ResetConnection(NetConnection& c, uint32_t now)
{
    const ONETConnectionProfile& p = c.config->Profile();
    c.attemptsLeft = p.MaxConnectionAttempt;
    m_Timer.Disarm(c.timer);
    c.timer.owner = &c;
    c.stats = ConnectionStats();
    c.stats.sendInterval = p.MinUpdateTimeout;
    c.stats.nextSend = now;
    c.stats.nextPing = now;
    c.lastArrival = now - 1500;
    c.address = sockaddr_storage();
    c.addressLength = 0;
    c.remoteNumber = 0;
    c.remoteSession = 0;
    c.receiver.Reset();
    c.packetId = GetRand16(false);
    c.reliableId = 0;
    c.ownSession = GetRand16(true);
    c.lastSend = now;
    c.ackOnlyCounter = 0;
    c.acks = AckWindow(p.AckMode == 2 ? 64 : 32);
    DropInFlight(c);
    c.queue.clear();
    c.sequence.assign(c.config->ChannelCount(), 0);
    c.fragmentMessage.assign(c.config->ChannelCount(), 0);
    c.reassembly.assign(c.config->ChannelCount(), NetConnection::Reassembly());
    c.relay = RelayUser();
    c.relay.attemptsLeft = p.MaxConnectionAttempt;
    c.regulator = BandwidthRegulator();
}

void VirtualUserHost::PushEvent(Event event)
{
    if (event.channel != 255 && event.kind == kDataEvent)
        ++m_IncomingCount;
    Event* e = m_ReceivedEvents.ProducerForceAcquire();
    *e = std::move(event);
    m_ReceivedEvents.ProducerPushBack(e);
}

void VirtualUserHost::PushState(Event event)
{
    ++m_IncomingCount;
    Event* e = m_ReceivedEvents.ProducerForceAcquire();
    const uint16_t number = event.connection;
    const uint8_t channel = event.channel;
    *e = std::move(event);
    Event* previous = m_StateSlots[number][channel].exchange(e, std::memory_order_acq_rel);
    if (previous != nullptr)
    {
        // The user has not taken the older state yet: its notice still waits and now finds this one.
        m_ReceivedEvents.ProducerRelease(previous);
        return;
    }
    Event* notice = m_ReceivedEvents.ProducerForceAcquire();
    notice->kind = kDataEvent;
    notice->stateNotice = true;
    notice->connection = number;
    notice->channel = channel;
    m_ReceivedEvents.ProducerPushBack(notice);
}

void VirtualUserHost::ClearStateSlots(uint16_t connection)
{
    const size_t channels = m_Connections[connection]->config->ChannelCount();
    for (size_t i = 0; i < channels; ++i)
        if (Event* e = m_StateSlots[connection][i].exchange(nullptr, std::memory_order_acq_rel))
            m_ReceivedEvents.ConsumerRelease(e);
}

void VirtualUserHost::CloseConnection(NetConnection& c, uint8_t error, uint32_t now)
{
    ResetConnection(c, now);
    c.error = error;
    c.state = kStateClosed;
    Event event;
    event.kind = kDisconnectEvent;
    event.connection = c.number;
    event.channel = 255;
    PushEvent(std::move(event));
}

void VirtualUserHost::Confirm(NetConnection& c, uint16_t packetId)
{
    c.receiver.Replay().Start(packetId);
    c.state = kStateConnectedUnreported;
    Event event;
    event.kind = kConnectEvent;
    event.connection = c.number;
    event.channel = 255;
    PushEvent(std::move(event));
}

uint16_t VirtualUserHost::FindFreeSlot(uint16_t special)
{
    const uint16_t specials = m_Topology.SpecialConfigCount();
    if (special != 0)
    {
        if (special > specials)
        {
            LogError("connection Id {%d} greater then registered amount of connection exceptions", special);
            return 0;
        }
        if (m_Connections[special]->state != kStateFree)
        {
            LogError(" Connection {%d} has been already in use", special);
            return 0;
        }
        m_Connections[special]->state = kStateClaimed;
        return special;
    }
    for (size_t n = specials + 1u; n < m_Connections.size(); ++n)
        if (m_Connections[n]->state == kStateFree)
        {
            m_Connections[n]->state = kStateClaimed;
            return static_cast<uint16_t>(n);
        }
    return 0;
}

void VirtualUserHost::SendTo(NetConnection& c, const uint8_t* data, size_t length)
{
    if (!m_Socket || c.addressLength == 0 || length < 7)
        return;
    if (m_Socket->Send(data, length, reinterpret_cast<const sockaddr*>(&c.address), c.addressLength) < 0)
        LogError("Error: sent failed\n");
}

void VirtualUserHost::WritePrefix(const NetConnection& c, uint8_t* out) const
{
    out[0] = static_cast<uint8_t>(c.relay.ownNode >> 8);
    out[1] = static_cast<uint8_t>(c.relay.ownNode);
    out[2] = static_cast<uint8_t>(c.relay.peerNode >> 8);
    out[3] = static_cast<uint8_t>(c.relay.peerNode);
}

void VirtualUserHost::SendSystem(NetConnection& c, const uint8_t* data, size_t length)
{
    const size_t prefix = c.PrefixLength();
    if (prefix == 0)
    {
        SendTo(c, data, length);
        return;
    }
    uint8_t bytes[4 + kRelayConnectRequestSize];
    if (length > sizeof(bytes) - prefix || length < 7)
        return;
    WritePrefix(c, bytes);
    memcpy(bytes + prefix, data, length);
    SendTo(c, bytes, prefix + length);
}

void VirtualUserHost::SendPing(NetConnection& c, uint32_t now)
{
    ConnectionStats& s = c.stats;
    s.overflowDrop = s.bytesReceived != 0 ? static_cast<uint8_t>(std::min<uint64_t>(100, uint64_t(s.bytesDropped) * 100 / s.bytesReceived)) : 0;
    s.bytesReceived = 0;
    s.bytesDropped = 0;
    if (s.receivedOrLost > 100)
    {
        s.networkLoss = static_cast<uint8_t>(std::min<uint64_t>(100, uint64_t(s.lost) * 100 / s.receivedOrLost));
        s.receivedOrLost = 0;
        s.lost = 0;
    }
    s.packetsSentLastInterval = s.packetsSentSincePing;
    s.packetsSentSincePing = 0;
    s.receivedLastInterval = s.receivedSincePing;
    s.receivedSincePing = 0;

    Ping ping;
    ping.header.type = kPing;
    ping.header.packetId = ++c.packetId;
    ping.header.sessionId = c.ownSession;
    ping.header.senderConnection = c.number;
    ping.header.receiverConnection = c.remoteNumber;
    ping.sendTime = now;
    ping.echoedTime = s.peerClock;
    ping.echoDelay = s.peerClock != 0 ? now - s.peerClockArrival : 0;
    ping.overflowDrop = s.overflowDrop;
    ping.networkLoss = s.networkLoss;
    ping.receiverSession = c.remoteSession;
    uint8_t bytes[kPingSize];
    SendSystem(c, bytes, WritePing(bytes, ping));
}

void VirtualUserHost::SendConnectRequest(NetConnection& c, uint32_t now)
{
    if (--c.attemptsLeft == 0)
    {
        LogError("Log: cannot connect after %d attempt address {%s}\n", c.config->Profile().MaxConnectionAttempt,
                 ConvertAddressToString(reinterpret_cast<const sockaddr*>(&c.address), c.addressLength).c_str());
        CloseConnection(c, kTimeout, now);
        return;
    }
    ConnectRequest request;
    request.header.type = c.relay.state == 12 ? kRelayConnectRequest : kConnectRequest;
    request.header.packetId = ++c.packetId;
    request.header.sessionId = c.ownSession;
    request.header.senderConnection = c.number;
    request.header.receiverConnection = c.remoteNumber;
    request.configCRC = c.config->CRC();
    request.ownRelayNode = c.relay.ownNode;
    request.peerRelayNode = c.relay.peerNode;
    request.networkId = c.relay.networkId;
    uint8_t bytes[kRelayConnectRequestSize];
    SendSystem(c, bytes, WriteConnectRequest(bytes, request));
    ArmConnect(c, c.config->Profile().ConnectTimeout, now);
}

void VirtualUserHost::SendDisconnect(NetConnection& c, uint8_t reason)
{
    SystemHeader header;
    header.sessionId = c.ownSession;
    header.senderConnection = c.number;
    header.receiverConnection = c.remoteNumber;
    uint8_t bytes[kDisconnectSize];
    SendSystem(c, bytes, WriteDisconnect(bytes, header, reason));
}

void VirtualUserHost::DoConnect(NetConnection& c, uint32_t now)
{
    if (c.relay.state == 4)
        SendConnectToRelay(c, now);
    else
        SendConnectRequest(c, now);
}

void VirtualUserHost::SendConnectToRelay(NetConnection& c, uint32_t now)
{
    const ONETConnectionProfile& p = c.config->Profile();
    if (c.relay.attemptsLeft > 0)
        --c.relay.attemptsLeft;
    if (c.relay.attemptsLeft == 0)
    {
        LogError("Log: cannot connect to relay server after %d attempt to address {%s}\n", p.MaxConnectionAttempt,
                 ConvertAddressToString(reinterpret_cast<const sockaddr*>(&c.address), c.addressLength).c_str());
        CloseConnection(c, kTimeout, now);
        return;
    }
    RelayConnect connect;
    connect.networkId = c.relay.networkId;
    connect.sourceId = c.relay.sourceId;
    connect.nodeId = c.relay.nodeId;
    connect.connection = c.number;
    uint8_t bytes[kRelayConnectSize];
    SendTo(c, bytes, WriteRelayConnect(bytes, connect));
    ArmConnect(c, p.RelayConnectRetryInterval, now);
}

// ---- receive pass

void VirtualUserHost::UpdateReceive(uint32_t now, uint16_t& budget)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Socket)
        return;
    while (budget > 0)
    {
        sockaddr_storage from;
        socklen_t fromLength = sizeof(from);
        const int n = m_Socket->Recv(m_ReceiveBuffer.data(), m_ReceiveBuffer.size(), reinterpret_cast<sockaddr*>(&from),
                                     &fromLength);
        if (n < 1)
            break;
        --budget;
        HandleDatagram(m_ReceiveBuffer.data(), static_cast<size_t>(n), reinterpret_cast<const sockaddr*>(&from),
                       fromLength, now);
    }
}

void VirtualUserHost::HandleIncomingPacket(const uint8_t* data, size_t length, const sockaddr* from,
                                           socklen_t fromLength, uint32_t now)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    HandleDatagram(data, length, from, fromLength, now);
}

void VirtualUserHost::HandleDatagram(const uint8_t* data, size_t length, const sockaddr* from, socklen_t fromLength,
                                     uint32_t now)
{
    const uint16_t count = static_cast<uint16_t>(m_Connections.size());
    uint16_t number = 0;
    const DatagramKind kind = ClassifyDatagram(data, length, count, number);
    if (kind == DatagramKind::kConnection)
    {
        HandleUserPacket(*m_Connections[number], data, length, now);
        return;
    }
    if (kind != DatagramKind::kSystem)
        return;
    SystemPacket packet;
    if (!ReadSystemPacket(data, length, count, packet))
        return;
    if (packet.type == kConnectRequest || packet.type == kRelayConnectRequest)
    {
        HandleConnectRequest(packet, from, fromLength, now);
        return;
    }
    if (packet.type == kBroadcastDiscovery)
    {
        const Broadcast& b = packet.broadcast;
        if (b.key != m_BroadcastKey || b.version != m_BroadcastVersion || b.subversion != m_BroadcastSubversion)
        {
            LogWarning("incoming broadcast packet has wrong credentials");
            return;
        }
        Event event;
        event.kind = kBroadcastEvent;
        event.connection = 0;
        event.payload.assign(b.message, b.message + b.messageLength);
        char host[128] = {};
        int port = 0;
        ExtractAddress(from, fromLength, host, sizeof(host), &port);
        event.sender = host;
        event.announcedPort = b.port;
        if (Event* e = m_ReceivedEvents.ProducerAcquire())
        {
            *e = std::move(event);
            m_ReceivedEvents.ProducerPushBack(e);
        }
        return;
    }
    if (packet.type == kRelayConnect || packet.type == kRelayDisconnect)
    {
        HandleRelayPacket(packet, from, fromLength, now);
        return;
    }
    if (packet.type != kDisconnect && packet.type != kPing)
        return;
    if (packet.header.receiverConnection == 0)
        return;
    NetConnection& c = *m_Connections[packet.header.receiverConnection];
    if (c.state == kStateFree || c.state == kStateClaimed || c.state == kStateDisconnectAsked || c.state == kStateClosed)
        return;
    if (c.remoteSession != 0 && c.remoteSession != packet.header.sessionId)
    {
        LogWarning("Warning: received system packet belongs to wrong session\n");
        return;
    }
    if (packet.type == kPing)
    {
        HandlePing(c, packet.ping, now);
        return;
    }
    uint8_t error = kOk;
    switch (packet.reason)
    {
    case kReasonOk:
        break;
    case kReasonNoResources:
        LogError("Log: Connected peer has not got free resources\n");
        error = kNoResources;
        break;
    case kReasonVersionMismatch:
        LogError("Log: Library version mismatch\n");
        error = kVersionMismatch;
        break;
    case kReasonConfigMismatch:
        LogError("Log: Channel configuration mismatch\n");
        error = kCRCMismatch;
        break;
    default:
        LogError("Error: Hack attack in disconnect packet\n");
        error = kBadMessage;
        break;
    }
    CloseConnection(c, error, now);
}

void VirtualUserHost::HandleConnectRequest(const SystemPacket& packet, const sockaddr* from, socklen_t fromLength,
                                           uint32_t now)
{
    const SystemHeader& h = packet.connect.header;
    const bool relayed = packet.type == kRelayConnectRequest;
    // A repeated request whose answer was lost is answered again, not given a second slot. Through a
    // relay every peer has the relay's address: its node tells them apart.
    for (auto& existing : m_Connections)
        if (existing->state == kStateIncoming && existing->remoteNumber == h.senderConnection &&
            existing->remoteSession == h.sessionId && existing->addressLength == fromLength &&
            memcmp(&existing->address, from, fromLength) == 0 &&
            (existing->relay.state == 12) == relayed &&
            (!relayed || existing->relay.peerNode == packet.connect.ownRelayNode))
        {
            SendPing(*existing, now);
            return;
        }
    const uint16_t slot = FindFreeSlot(0);
    if (slot == 0)
    {
        LogWarning("Warning: no free slot for incoming connection\n");
        return;
    }
    NetConnection& c = *m_Connections[slot];
    uint8_t reason = 255;
    if (!packet.connect.versionMatches)
        reason = kReasonVersionMismatch;
    else if (!CRCMatches(packet.connect.configCRC, m_Topology.DefaultConfig().CRC()))
        reason = kReasonConfigMismatch;
    if (reason != 255)
    {
        c.state = kStateFree;
        SystemHeader header;
        header.receiverConnection = h.senderConnection;
        // Through a relay the refusal goes back along the route the request came.
        uint8_t bytes[4 + kDisconnectSize];
        const size_t prefix = relayed ? 4 : 0;
        if (relayed)
        {
            bytes[0] = static_cast<uint8_t>(packet.connect.peerRelayNode >> 8);
            bytes[1] = static_cast<uint8_t>(packet.connect.peerRelayNode);
            bytes[2] = static_cast<uint8_t>(packet.connect.ownRelayNode >> 8);
            bytes[3] = static_cast<uint8_t>(packet.connect.ownRelayNode);
        }
        WriteDisconnect(bytes + prefix, header, reason);
        if (m_Socket)
            m_Socket->Send(bytes, prefix + kDisconnectSize, from, fromLength);
        return;
    }
    ResetConnection(c, now);
    c.lastArrival = now;
    memcpy(&c.address, from, std::min<size_t>(fromLength, sizeof(c.address)));
    c.addressLength = fromLength;
    c.remoteNumber = h.senderConnection;
    c.remoteSession = h.sessionId;
    if (relayed)
    {
        c.relay.ownNode = packet.connect.peerRelayNode;
        c.relay.peerNode = packet.connect.ownRelayNode;
        c.relay.networkId = packet.connect.networkId;
        c.relay.state = 12;
    }
    c.state = kStateIncoming;
    SendPing(c, now);
    if (!Timer::Armed(c.timer))
        ArmPing(c, c.config->Profile().MinUpdateTimeout, now);
}

void VirtualUserHost::HandlePing(NetConnection& c, const Ping& ping, uint32_t now)
{
    if (ping.receiverSession != c.ownSession)
        return;
    const ONETConnectionProfile& p = c.config->Profile();
    if (c.state == kStateConnectAsked || c.state == kStateIncoming)
    {
        if (c.remoteNumber == 0)
        {
            c.remoteNumber = ping.header.senderConnection;
            c.remoteSession = ping.header.sessionId;
        }
        c.lastArrival = now;
        m_Timer.Disarm(c.timer);
        SendPing(c, now);
        ArmPing(c, p.ReducedPingTimeout, now);
        Confirm(c, ping.header.packetId);
    }
    else
    {
        int32_t lost = 0;
        if (!c.receiver.Replay().Accept(ping.header.packetId, lost))
        {
            LogWarning("Warning: Packet has been already received, connection {%d}\n", c.number);
            return;
        }
    }
    ConnectionStats& s = c.stats;
    s.peerClock = ping.sendTime;
    s.peerClockArrival = now;
    c.lastArrival = now;
    if (ping.echoedTime != 0)
    {
        const uint32_t elapsed = now - ping.echoedTime;
        const uint32_t sample = elapsed > ping.echoDelay ? elapsed - ping.echoDelay : 0;
        if (sample <= s.smallestRtt)
        {
            s.smallestRtt = sample;
            s.clockOffset = static_cast<int32_t>(now - (s.peerClock + sample / 2));
        }
        s.rtt = static_cast<uint32_t>(0.125 * sample + 0.875 * s.rtt);
    }
    s.peerOverflowDrop = ping.overflowDrop;
    s.peerNetworkLoss = ping.networkLoss;
    s.sendInterval = AdjustSendInterval(s.sendInterval, s.peerOverflowDrop, s.peerNetworkLoss, p);
    if (s.sendInterval > p.DisconnectTimeout)
        CloseConnection(c, kTimeout, now);
}

void VirtualUserHost::HandleUserPacket(NetConnection& c, const uint8_t* data, size_t length, uint32_t now)
{
    if (c.state != kStateConnectedUnreported && c.state != kStateConnected && c.state != kStateIncoming)
        return;
    const uint16_t packetId = static_cast<uint16_t>((data[2] << 8) | data[3]);
    const uint16_t session = static_cast<uint16_t>(data[4] | (data[5] << 8));
    if (session != c.remoteSession)
    {
        LogWarning("Warning: received user packet belongs to wrong session\n");
        return;
    }
    // The packet that confirms a connection starts its replay window; it is itself the newest, not a
    // repeat, and its messages count.
    const bool confirming = c.state == kStateIncoming;
    if (confirming)
        Confirm(c, packetId);
    int32_t lost = 0;
    if (!confirming && !c.receiver.Replay().Accept(packetId, lost))
    {
        LogWarning("Warning: Packet has been already received, connection {%d}\n", c.number);
        return;
    }
    c.stats.receivedOrLost += 1 + static_cast<uint32_t>(lost);
    c.stats.lost += static_cast<uint32_t>(lost);
    c.stats.totalLost += static_cast<uint32_t>(lost);
    c.stats.receivedSincePing++;
    c.lastArrival = now;

    const size_t capacity = m_Topology.Profile().ReceivedPoolSize;
    const size_t waiting = m_ReceivedEvents.InFlight();
    c.receiver.SetReceiveCapacity(waiting < capacity ? capacity - waiting : 0);
    const uint32_t overflowBefore = c.receiver.OverflowBytes();
    const int result = c.receiver.Receive(data, length);
    c.stats.bytesDropped += c.receiver.OverflowBytes() - overflowBefore;
    c.stats.bytesReceived += static_cast<uint32_t>(length);
    if (result != PacketReceiver::kErrorOk)
    {
        CloseConnection(c, kBadMessage, now);
        return;
    }
    if (c.config->Profile().AckMode != 0)
    {
        std::vector<uint16_t> acknowledged;
        c.acks.Apply(c.receiver.LastAckId(), c.receiver.LastAckMask(), c.number, acknowledged);
        for (uint16_t id : acknowledged)
            for (auto f = c.inFlight.begin(); f != c.inFlight.end();)
            {
                if (f->id != id)
                {
                    ++f;
                    continue;
                }
                m_Timer.Disarm(f->timer);
                f = c.inFlight.erase(f);
            }
    }
    if (c.receiver.AckRequested())
    {
        c.ackOnlyCounter = 3;
        c.receiver.ClearAckRequest();
    }
    for (ReceivedMessage& m : c.receiver.Received())
    {
        const bool state = (convert_qos(c.config->Channel(m.channel)).flags & kQosStateUpdate) != 0;
        Event event;
        event.kind = kDataEvent;
        event.connection = c.number;
        event.channel = m.channel;
        event.payload = std::move(m.payload);
        event.fragmentedMessage = m.fragmentedMessage;
        event.fragmentIndex = m.fragmentIndex;
        event.fragmentCount = m.fragmentCount;
        if (state)
            PushState(std::move(event)); // only the newest state of a channel waits for the user
        else
            PushEvent(std::move(event));
    }
    c.receiver.Received().clear();
}

// ---- send pass

void VirtualUserHost::UpdateSend(uint32_t now)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Socket || m_Connections.empty())
        return;
    HandleTimers(now);
    RelayHostUpdate(now);
    const size_t count = m_Connections.size();
    for (size_t i = 1; i <= count; ++i)
    {
        NetConnection& c = *m_Connections[(m_LastServed + i) % count];
        UpdateConnection(c, now);
    }
    m_LastServed = (m_LastServed + 1) % count;
}

void VirtualUserHost::UpdateConnection(NetConnection& c, uint32_t now)
{
    const ONETConnectionProfile& p = c.config->Profile();
    switch (c.state)
    {
    case kStateConnectAsked:
        // Once asked, the wheel's connect list sends the next requests.
        if (!Timer::Armed(c.timer))
        {
            // The user side asked without a clock: the connection's times start now.
            c.queue.clear();
            c.stats.nextSend = now;
            c.stats.nextPing = now;
            c.lastArrival = now;
            c.lastSend = now;
            DoConnect(c, now);
        }
        return;
    case kStateDisconnectAsked:
        SendDisconnect(c, kReasonOk);
        CloseConnection(c, kOk, now);
        return;
    case kStateIncoming:
    case kStateConnectedUnreported:
    case kStateConnected:
        break;
    default:
        return;
    }
    if (c.state != kStateConnected || Before(now, c.stats.nextSend))
        return;
    c.stats.nextSend += c.stats.sendInterval;
    if (Before(c.stats.nextSend, now))
        c.stats.nextSend = now + c.stats.sendInterval; // no burst after a stall

    std::vector<uint8_t> packet;
    packet.reserve(p.PacketSize);
    packet.resize(c.PrefixLength() + PacketHeaderSize(p.AckMode));
    const size_t headerLength = packet.size();
    // Resends that are due go first.
    const uint32_t rto = RetransmissionTimeout(p, c.stats.rtt, c.stats.sendInterval);
    for (NetConnection::InFlight& f : c.inFlight)
    {
        if (!f.resendDue)
            continue;
        f.resendDue = false;
        if (packet.size() + f.bytes.size() > p.PacketSize)
        {
            ArmResend(f, p.MinUpdateTimeout, now);
            continue;
        }
        packet.insert(packet.end(), f.bytes.begin(), f.bytes.end());
        ArmResend(f, f.allCost ? p.AllCostTimeout : rto, now);
    }
    while (!c.queue.empty())
    {
        // Small messages queued together on a plain reliable channel travel as one combined message.
        const size_t combined = CombineQueued(c, p.PacketSize - packet.size());
        if (combined >= 2)
        {
            NetConnection::Outgoing joined;
            joined.channel = c.queue.front().channel;
            joined.combined = true;
            const bool wide = p.MaxCombinedReliableMessageSize > 255;
            for (size_t i = 0; i < combined; ++i)
            {
                const std::vector<uint8_t>& part = c.queue[i].payload;
                if (wide)
                    joined.payload.push_back(static_cast<uint8_t>(part.size() >> 8));
                joined.payload.push_back(static_cast<uint8_t>(part.size()));
                joined.payload.insert(joined.payload.end(), part.begin(), part.end());
            }
            if (!PackMessage(c, packet, joined, now))
                break;
            for (size_t i = 0; i < combined; ++i)
                c.queue.pop_front();
            continue;
        }
        if (!PackMessage(c, packet, c.queue.front(), now))
            break;
        c.queue.pop_front();
    }
    const bool ackDue = c.ackOnlyCounter != 0 && IsLater32(now, c.lastSend + p.AckDelay);
    if (packet.size() > headerLength || ackDue)
    {
        if (packet.size() == headerLength)
            --c.ackOnlyCounter;
        c.lastSend = now;
        SendRegularPacket(c, packet, now);
    }
}

size_t VirtualUserHost::CombineQueued(const NetConnection& c, size_t freeSpace) const
{
    const ONETConnectionProfile& p = c.config->Profile();
    const uint8_t channel = c.queue.front().channel;
    if (c.config->Channel(channel) != kONETReliable || c.queue.size() < 2)
        return 0;
    const size_t width = p.MaxCombinedReliableMessageSize > 255 ? 2 : 1;
    size_t used = convert_qos(kONETReliable).headerSize;
    size_t count = 0;
    for (const NetConnection::Outgoing& queued : c.queue)
    {
        if (queued.channel != channel || queued.payload.size() > p.MaxCombinedReliableMessageSize ||
            count >= p.MaxCombinedReliableMessageCount || used + width + queued.payload.size() > freeSpace)
            break;
        used += width + queued.payload.size();
        ++count;
    }
    return count;
}

bool VirtualUserHost::PackMessage(NetConnection& c, std::vector<uint8_t>& packet, NetConnection::Outgoing& message,
                                  uint32_t now)
{
    const ONETConnectionProfile& p = c.config->Profile();
    const uint8_t qos = c.config->Channel(message.channel);
    const QosInfo info = convert_qos(qos);
    const bool reliable = (info.flags & kQosReliable) != 0;
    if (reliable && c.inFlight.size() >= (p.AckMode == 2 ? 64u : 32u))
        return false;
    const size_t length = info.headerSize + message.payload.size();
    if (packet.size() + length > p.PacketSize)
        return false;
    // Asked only for what fits, so a refused fit costs no tokens.
    if (!c.regulator.CanSend(now, length))
        return false;
    MessageHeader header;
    header.channel = message.channel;
    header.length = static_cast<uint16_t>(length);
    header.combined = message.combined;
    if (reliable)
        header.reliableId = ++c.reliableId;
    if (info.flags & kQosFragmented)
    {
        header.fragmentedMessage = message.fragmentedMessage;
        header.fragmentIndex = message.fragmentIndex;
        header.fragmentCount = message.fragmentCount;
    }
    else if (info.flags & (kQosSequenced | kQosStateUpdate))
        header.sequence = ++c.sequence[message.channel];
    uint8_t bytes[8];
    const size_t headerSize = WriteMessageHeader(bytes, qos, header);
    const size_t start = packet.size();
    packet.insert(packet.end(), bytes, bytes + headerSize);
    packet.insert(packet.end(), message.payload.begin(), message.payload.end());
    if (reliable)
    {
        c.acks.Push(header.reliableId);
        c.inFlight.emplace_back();
        NetConnection::InFlight& f = c.inFlight.back();
        f.id = header.reliableId;
        f.allCost = (info.flags & kQosAllCost) != 0;
        f.bytes.assign(packet.begin() + static_cast<std::ptrdiff_t>(start), packet.end());
        f.timer.owner = &f;
        ArmResend(f, f.allCost ? p.AllCostTimeout : RetransmissionTimeout(p, c.stats.rtt, c.stats.sendInterval), now);
        c.lastSend = now;
    }
    return true;
}

void VirtualUserHost::SendRegularPacket(NetConnection& c, std::vector<uint8_t>& packet, uint32_t)
{
    PacketHeader header;
    header.connection = c.remoteNumber;
    header.packetId = ++c.packetId;
    header.sessionId = c.ownSession;
    header.ackId = c.receiver.NewestReliableReceived();
    header.ackMask = c.receiver.ReliableMask();
    const size_t prefix = c.PrefixLength();
    if (prefix != 0)
        WritePrefix(c, packet.data());
    const size_t headerLength = WritePacketHeader(packet.data() + prefix, c.config->Profile().AckMode, header);
    c.regulator.AddPacketOverhead(prefix + headerLength);
    c.stats.packetsSentSincePing++;
    SendTo(c, packet.data(), packet.size());
}

// ---- timers

void VirtualUserHost::ArmPing(NetConnection& c, uint32_t delay, uint32_t now)
{
    if (!m_Timer.Arm(c.timer, Timer::kPing, delay, now))
    {
        LogError("AddPing: Connection {%d} has already in the list", c.number);
        return;
    }
    c.stats.nextPing = now + delay;
}

void VirtualUserHost::ArmConnect(NetConnection& c, uint32_t delay, uint32_t now)
{
    if (!m_Timer.Arm(c.timer, Timer::kConnect, delay, now))
    {
        LogError("AddConnection: Connection {%d} has already in the list", c.number);
        return;
    }
    c.stats.nextPing = now + delay;
}

void VirtualUserHost::ArmResend(NetConnection::InFlight& f, uint32_t delay, uint32_t now)
{
    if (!m_Timer.Arm(f.timer, Timer::kResend, delay, now))
        LogError("Event has already in the list");
}

void VirtualUserHost::DropInFlight(NetConnection& c)
{
    for (NetConnection::InFlight& f : c.inFlight)
        m_Timer.Disarm(f.timer);
    c.inFlight.clear();
}

void VirtualUserHost::HandleTimers(uint32_t now)
{
    m_Timer.Tick(now, [this, now](int list, void* owner) {
        if (list == Timer::kResend)
        {
            static_cast<NetConnection::InFlight*>(owner)->resendDue = true;
            return;
        }
        NetConnection& c = *static_cast<NetConnection*>(owner);
        if (list == Timer::kConnect)
        {
            if (c.state == kStateConnectAsked)
                DoConnect(c, now);
            return;
        }
        PingTick(c, now);
    });
}

void VirtualUserHost::PingTick(NetConnection& c, uint32_t now)
{
    if (c.state != kStateConnectAsked && c.state != kStateIncoming && c.state != kStateConnectedUnreported &&
        c.state != kStateConnected)
        return;
    const ONETConnectionProfile& p = c.config->Profile();
    // The ping tick also notices silence.
    if (IsLater32(now, c.lastArrival + p.DisconnectTimeout) || c.stats.rtt > p.DisconnectTimeout)
    {
        LogError("Log: connection {%d} has been disconnected by timeout; address {%s}\n", c.number,
                 ConvertAddressToString(reinterpret_cast<const sockaddr*>(&c.address), c.addressLength).c_str());
        CloseConnection(c, kTimeout, now);
        return;
    }
    SendPing(c, now);
    uint32_t next = p.PingTimeout;
    if (c.state == kStateIncoming)
        next = p.ReducedPingTimeout;
    else if (c.stats.reducedPingsLeft > 0)
    {
        --c.stats.reducedPingsLeft;
        next = p.ReducedPingTimeout;
    }
    ArmPing(c, next, now);
}

// ---- user side

bool VirtualUserHost::ValidConnection(uint16_t connection, uint8_t& error, bool connectedOnly)
{
    error = kOk;
    if (connection == 0 || connection >= m_Connections.size() ||
        (connectedOnly && m_Connections[connection]->state != kStateConnected))
    {
        error = kWrongConnection;
        return false;
    }
    return true;
}

uint16_t VirtualUserHost::Connect(const char* address, unsigned short port, uint16_t special, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    error = kOk;
    if (address == nullptr || address[0] == '\0')
    {
        LogError("Wrong ip address {} or port {%d}", port);
        error = kWrongOperation;
        return 0;
    }
    const uint16_t slot = FindFreeSlot(special);
    if (slot == 0)
    {
        error = kNoResources;
        return 0;
    }
    NetConnection& c = *m_Connections[slot];
    const int length = PrepareUDPAddress(address, port, reinterpret_cast<sockaddr*>(&c.address), sizeof(c.address),
                                         m_Family);
    if (length <= 0)
    {
        c.state = kStateFree;
        LogError("Wrong ip address {%s} or port {%d}", address, port);
        error = kWrongOperation;
        return 0;
    }
    const sockaddr_storage resolved = c.address;
    ResetConnection(c, 0);
    c.address = resolved;
    c.addressLength = static_cast<socklen_t>(length);
    c.state = kStateConnectAsked;
    return slot;
}

uint16_t VirtualUserHost::ConnectSockAddr(const sockaddr* address, socklen_t length, uint16_t special, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    error = kOk;
    const bool valid = address != nullptr && length > 0 && length <= static_cast<socklen_t>(sizeof(sockaddr_storage)) &&
                       ((address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) ||
                        (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))));
    if (!valid)
    {
        LogError("Invalid sockaddr object");
        error = kWrongOperation;
        return 0;
    }
    const uint16_t slot = FindFreeSlot(special);
    if (slot == 0)
    {
        error = kNoResources;
        return 0;
    }
    NetConnection& c = *m_Connections[slot];
    ResetConnection(c, 0);
    memcpy(&c.address, address, static_cast<size_t>(length));
    c.addressLength = length;
    c.state = kStateConnectAsked;
    return slot;
}

void VirtualUserHost::Disconnect(uint16_t connection, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!ValidConnection(connection, error, false))
        return;
    if (m_Connections[connection]->state != kStateConnected)
    {
        LogWarning("Call disconnect on not connected connection");
        error = kWrongConnection;
        return;
    }
    m_Connections[connection]->state = kStateDisconnectAsked;
}

void VirtualUserHost::Send(uint16_t connection, uint8_t channel, const uint8_t* data, uint16_t length, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    error = kOk;
    if (data == nullptr)
    {
        LogError("Data buffer is not initialized");
        error = kWrongOperation;
        return;
    }
    if (connection == 0 || connection >= m_Connections.size())
    {
        error = kWrongChannel;
        return;
    }
    NetConnection& c = *m_Connections[connection];
    if (m_MulticastPrepared)
    {
        LogError("Broadcast or group sending have not finished yet");
        error = kWrongOperation;
        return;
    }
    if (channel >= c.config->ChannelCount())
    {
        LogError("Wrong channelId {%d} for connectionId {%d}", channel, connection);
        error = kWrongChannel;
        return;
    }
    if (c.state != kStateConnected)
    {
        error = kWrongConnection;
        return;
    }
    const ONETConnectionProfile& p = c.config->Profile();
    const size_t room = p.MaxSentMessageQueueSize > c.queue.size() ? p.MaxSentMessageQueueSize - c.queue.size() : 0;
    if (room < 1)
    {
        error = kNoResources;
        return;
    }
    const QosInfo info = convert_qos(c.config->Channel(channel));
    if (!(info.flags & kQosFragmented))
    {
        const size_t largest = p.PacketSize - HostConstants::MaxHeaderSize;
        if (length > largest || length >= 32768)
        {
            LogError("Channel {%d} for connection {%d} does not support fragmented messages; MTU: {%d}, message "
                     "length: {%d}, max length {%d} ",
                     channel, connection, p.PacketSize, length, static_cast<int>(largest));
            error = kMessageToLong;
            return;
        }
        if (info.flags & kQosStateUpdate)
        {
            // Only the newest state is worth sending.
            for (NetConnection::Outgoing& queued : c.queue)
                if (queued.channel == channel)
                {
                    queued.payload.assign(data, data + length);
                    return;
                }
        }
        NetConnection::Outgoing out;
        out.channel = channel;
        out.payload.assign(data, data + length);
        c.queue.push_back(std::move(out));
        return;
    }
    const size_t pieceSize = std::max<size_t>(1, std::min<size_t>(p.FragmentSize, p.PacketSize - HostConstants::MaxHeaderSize));
    const size_t pieces = std::max<size_t>(1, (length + pieceSize - 1) / pieceSize);
    if (pieces > PacketReceiver::kMaxFragments || pieces > room)
    {
        error = kNoResources;
        return;
    }
    uint8_t& number = c.fragmentMessage[channel];
    number = number == 255 ? 1 : static_cast<uint8_t>(number + 1);
    for (size_t i = 0; i < pieces; ++i)
    {
        NetConnection::Outgoing out;
        out.channel = channel;
        const size_t begin = i * pieceSize;
        const size_t end = std::min<size_t>(length, begin + pieceSize);
        out.payload.assign(data + begin, data + end);
        out.fragmentedMessage = number;
        out.fragmentIndex = static_cast<uint8_t>(i);
        out.fragmentCount = static_cast<uint8_t>(pieces);
        c.queue.push_back(std::move(out));
    }
}

bool VirtualUserHost::TakeReassembled(Event& event)
{
    NetConnection& c = *m_Connections[event.connection];
    NetConnection::Reassembly& r = c.reassembly[event.channel];
    if (r.message != event.fragmentedMessage || r.count != event.fragmentCount)
    {
        // A new message: whatever of an older one is missing will not come (or was unreliable).
        r.message = event.fragmentedMessage;
        r.count = event.fragmentCount;
        r.received = 0;
        r.pieces.assign(r.count, std::vector<uint8_t>());
        r.have.assign(r.count, false);
    }
    if (event.fragmentIndex >= r.count || r.have[event.fragmentIndex])
        return false;
    r.have[event.fragmentIndex] = true;
    r.pieces[event.fragmentIndex] = std::move(event.payload);
    if (++r.received < r.count)
        return false;
    event.payload.clear();
    for (const std::vector<uint8_t>& piece : r.pieces)
        event.payload.insert(event.payload.end(), piece.begin(), piece.end());
    r = NetConnection::Reassembly();
    return true;
}

int VirtualUserHost::PopData(uint16_t& connection, uint8_t& channel, uint8_t* buffer, uint16_t size,
                             uint16_t& received, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (error != kOk)
        LogWarning("Before call Receive function, error should be set to OK");
    error = kOk;
    received = 0;
    if (m_MulticastPrepared)
    {
        LogError("Previous multicast sending has not finished yet");
        error = kWrongOperation;
        return kNothingEvent;
    }
    m_Broadcast.reset(); // the discovery calls read a broadcast until the next PopData
    for (;;)
    {
        Event event;
        if (m_Current)
        {
            event = std::move(*m_Current);
            m_Current.reset();
        }
        else
        {
            Event* e = nullptr;
            if (!m_ReceivedEvents.ConsumerPop(e))
                return kNothingEvent;
            event = std::move(*e);
            m_ReceivedEvents.ConsumerRelease(e);
            if (event.stateNotice && event.connection < m_Connections.size() &&
                event.channel < m_Connections[event.connection]->config->ChannelCount())
            {
                Event* state = m_StateSlots[event.connection][event.channel].exchange(nullptr, std::memory_order_acq_rel);
                if (state == nullptr)
                    continue;
                event = std::move(*state);
                m_ReceivedEvents.ConsumerRelease(state);
            }
            if (event.kind == kBroadcastEvent)
            {
                connection = 0;
                channel = 0;
                received = static_cast<uint16_t>(event.payload.size());
                m_Broadcast.reset(new Event(std::move(event)));
                return kBroadcastEvent;
            }
            if (event.connection >= m_Connections.size())
                continue;
            NetConnection& c = *m_Connections[event.connection];
            if (event.channel == 255)
            {
                connection = event.connection;
                channel = 0;
                if (c.state == kStateConnectedUnreported)
                {
                    c.state = kStateConnected;
                    return kConnectEvent;
                }
                if (c.state == kStateClosed)
                {
                    ClearStateSlots(event.connection);
                    error = c.error;
                    c.error = kOk;
                    c.state = kStateFree;
                    return kDisconnectEvent;
                }
                continue;
            }
            if (c.state != kStateConnected && c.state != kStateConnectedUnreported)
                continue;
            if ((convert_qos(c.config->Channel(event.channel)).flags & kQosFragmented) && !TakeReassembled(event))
                continue;
        }
        connection = event.connection;
        channel = event.channel;
        received = static_cast<uint16_t>(event.payload.size());
        if (event.payload.size() > size || (buffer == nullptr && !event.payload.empty()))
        {
            // Kept, so a larger buffer can take it at the next call.
            error = kMessageToLong;
            m_Current.reset(new Event(std::move(event)));
            return kDataEvent;
        }
        if (!event.payload.empty())
            memcpy(buffer, event.payload.data(), event.payload.size());
        return kDataEvent;
    }
}

bool VirtualUserHost::StartSendMulticast(uint8_t channel, const uint8_t* data, uint16_t length, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    error = kOk;
    if (m_MulticastPrepared)
    {
        LogError("Previous multicast sending has not finished yet");
        error = kWrongOperation;
        return false;
    }
    const ConnectionConfig& config = m_Topology.DefaultConfig();
    if (channel >= config.ChannelCount())
    {
        LogError("Channel not exist");
        error = kWrongChannel;
        return false;
    }
    if (data == nullptr)
    {
        LogError("Data buffer is not initialized");
        error = kWrongOperation;
        return false;
    }
    const ONETConnectionProfile& p = config.Profile();
    const size_t largest = p.PacketSize - HostConstants::MaxHeaderSize;
    // On every channel: a message that is not cut into fragments must fit one packet.
    if (length > largest || length >= 32768)
    {
        LogError("Multicast message is too long, maximum message length should be less then {%d}",
                 static_cast<int>(largest));
        error = kMessageToLong;
        return false;
    }
    m_MulticastPieces.clear();
    if (convert_qos(config.Channel(channel)).flags & kQosFragmented)
    {
        const size_t pieceSize = std::max<size_t>(1, std::min<size_t>(p.FragmentSize, largest));
        for (size_t begin = 0; begin < length || begin == 0; begin += pieceSize)
        {
            const size_t end = std::min<size_t>(length, begin + pieceSize);
            m_MulticastPieces.emplace_back(data + begin, data + end);
            if (end >= length)
                break;
        }
    }
    else
        m_MulticastPieces.emplace_back(data, data + length);
    m_MulticastChannel = channel;
    m_MulticastPrepared = true;
    return true;
}

bool VirtualUserHost::SendMulticast(uint16_t connection, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    error = kOk;
    if (connection <= m_Topology.SpecialConfigCount())
    {
        LogError("Only default connection can be used for multicast or broadcast sending");
        error = kWrongConnection;
        return false;
    }
    if (connection >= m_Connections.size())
    {
        LogError("Connection Id is too large");
        error = kWrongConnection;
        return false;
    }
    if (!m_MulticastPrepared)
    {
        LogError("No multicast/brodacst messages were initialized");
        error = kWrongOperation;
        return false;
    }
    NetConnection& c = *m_Connections[connection];
    if (c.state != kStateConnected)
    {
        error = kWrongConnection;
        return false;
    }
    const ONETConnectionProfile& p = c.config->Profile();
    const size_t room = p.MaxSentMessageQueueSize > c.queue.size() ? p.MaxSentMessageQueueSize - c.queue.size() : 0;
    const QosInfo info = convert_qos(c.config->Channel(m_MulticastChannel));
    if (m_MulticastPieces.size() > PacketReceiver::kMaxFragments || m_MulticastPieces.size() > room)
    {
        error = kNoResources;
        return false;
    }
    uint8_t number = 0;
    if (info.flags & kQosFragmented)
    {
        uint8_t& counter = c.fragmentMessage[m_MulticastChannel];
        counter = counter == 255 ? 1 : static_cast<uint8_t>(counter + 1);
        number = counter;
    }
    for (size_t i = 0; i < m_MulticastPieces.size(); ++i)
    {
        if ((info.flags & kQosStateUpdate) && !c.queue.empty())
        {
            bool replaced = false;
            for (NetConnection::Outgoing& queued : c.queue)
                if (queued.channel == m_MulticastChannel)
                {
                    queued.payload = m_MulticastPieces[i];
                    replaced = true;
                }
            if (replaced)
                continue;
        }
        NetConnection::Outgoing out;
        out.channel = m_MulticastChannel;
        out.payload = m_MulticastPieces[i];
        if (info.flags & kQosFragmented)
        {
            out.fragmentedMessage = number;
            out.fragmentIndex = static_cast<uint8_t>(i);
            out.fragmentCount = static_cast<uint8_t>(m_MulticastPieces.size());
        }
        c.queue.push_back(std::move(out));
    }
    return true;
}

bool VirtualUserHost::FinishSendMulticast(uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    error = kOk;
    if (!m_MulticastPrepared)
    {
        LogError("No Multicast operation was invoked");
        error = kWrongOperation;
        return false;
    }
    m_MulticastPieces.clear();
    m_MulticastPrepared = false;
    return true;
}

void VirtualUserHost::SetBroadcastCredentials(uint32_t key, uint32_t version, uint32_t subversion, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    error = kOk;
    m_BroadcastKey = key;
    m_BroadcastVersion = version;
    m_BroadcastSubversion = subversion;
}

std::string VirtualUserHost::GetBroadcastConnectionInfo(int& port, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    error = kOk;
    port = 0;
    if (!m_Broadcast)
    {
        LogError("No diecovery message received");
        error = kWrongOperation;
        return std::string();
    }
    port = m_Broadcast->announcedPort;
    return m_Broadcast->sender;
}

void VirtualUserHost::GetBroadcastConnectionMessage(uint8_t* buffer, uint16_t size, uint16_t& length, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    error = kOk;
    length = 0;
    if (!m_Broadcast)
    {
        LogError("No diecovery message received");
        error = kWrongOperation;
        return;
    }
    length = static_cast<uint16_t>(m_Broadcast->payload.size());
    if (length > size || (buffer == nullptr && length > 0))
    {
        error = kMessageToLong;
        return;
    }
    if (length > 0)
        memcpy(buffer, m_Broadcast->payload.data(), length);
}

uint32_t VirtualUserHost::GetCurrentRtt(uint16_t connection, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return ValidConnection(connection, error, true) ? m_Connections[connection]->stats.rtt : 0;
}

uint32_t VirtualUserHost::GetNetworkLostPacketNum(uint16_t connection, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return ValidConnection(connection, error, true) ? m_Connections[connection]->stats.totalLost : 0;
}

uint32_t VirtualUserHost::GetPacketSentRate(uint16_t connection, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!ValidConnection(connection, error, true))
        return 0;
    const NetConnection& c = *m_Connections[connection];
    return c.stats.packetsSentLastInterval * 1000 / std::max<uint32_t>(1, c.config->Profile().PingTimeout);
}

uint32_t VirtualUserHost::GetPacketReceivedRate(uint16_t connection, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!ValidConnection(connection, error, true))
        return 0;
    const NetConnection& c = *m_Connections[connection];
    return c.stats.receivedLastInterval * 1000 / std::max<uint32_t>(1, c.config->Profile().PingTimeout);
}

std::string VirtualUserHost::GetConnectionInfo(uint16_t connection, int& port, uint64_t& networkId, uint16_t& node,
                                               uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    port = 0;
    networkId = 0;
    node = 0;
    if (!ValidConnection(connection, error, true))
        return std::string();
    const NetConnection& c = *m_Connections[connection];
    networkId = c.relay.networkId;
    node = c.relay.peerNode;
    char host[128] = {};
    ExtractAddress(reinterpret_cast<const sockaddr*>(&c.address), c.addressLength, host, sizeof(host), &port);
    return host;
}

uint32_t VirtualUserHost::GetRemoteDelayTimeMS(uint16_t connection, uint32_t peerTimestamp, uint32_t now,
                                               uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!ValidConnection(connection, error, true))
        return 0;
    const ConnectionStats& s = m_Connections[connection]->stats;
    if (s.smallestRtt == 0xFFFFFFFFu)
    {
        error = kWrongOperation;
        return 0;
    }
    // The peer's time on this side's clock is the time plus the offset.
    const int64_t delay = int64_t(int32_t(now - peerTimestamp)) - s.clockOffset;
    return delay > 0 ? static_cast<uint32_t>(delay) : 0;
}

int32_t VirtualUserHost::GetConnectionState(uint16_t connection)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return connection < m_Connections.size() ? m_Connections[connection]->state : -1;
}

uint32_t VirtualUserHost::GetSendInterval(uint16_t connection)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return connection < m_Connections.size() ? m_Connections[connection]->stats.sendInterval : 0;
}
bool VirtualUserHost::ConnectAsNetworkHost(const char* address, unsigned short port, uint64_t networkId,
                                           uint64_t sourceId, uint16_t nodeId, uint32_t now, uint8_t& error)
{
    error = kOk;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Relay.state != 1)
    {
        LogError("Network host has been already existed state={%d}", int(m_Relay.state));
        error = kNoResources;
        return false;
    }
    RelayHost relay;
    relay.attemptsLeft = m_Topology.DefaultConfig().Profile().MaxConnectionAttempt;
    const int length = address ? PrepareUDPAddress(address, port, reinterpret_cast<sockaddr*>(&relay.address),
                                                   sizeof(relay.address), m_Family ? m_Family : AF_INET)
                               : -1;
    if (length <= 0)
    {
        error = kWrongOperation;
        return false;
    }
    relay.addressLength = static_cast<socklen_t>(length);
    relay.networkId = networkId;
    relay.sourceId = sourceId;
    relay.nodeId = nodeId;
    // The first relay connect goes out with the next send pass.
    relay.lastPacket = now - m_Topology.DefaultConfig().Profile().RelayConnectRetryInterval - 1;
    relay.state = 4;
    m_Relay = relay;
    return true;
}

void VirtualUserHost::DisconnectNetworkHost(uint8_t& error)
{
    error = kOk;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Relay.state != 12)
    {
        LogError("Host in the wrong state {%d}", int(m_Relay.state));
        error = kWrongOperation;
    }
    // A host with no registration has nothing to leave (and no disconnect to report).
    if (m_Relay.state != 1)
        m_Relay.state = 2;
}

int VirtualUserHost::PopRelayHostData(uint8_t& error)
{
    error = kOk;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Relay.state == 8)
    {
        m_Relay.state = 12;
        return kConnectEvent;
    }
    if (m_Relay.state == 3)
    {
        m_Relay = RelayHost();
        m_Relay.attemptsLeft = m_Topology.DefaultConfig().Profile().MaxConnectionAttempt;
        return kDisconnectEvent;
    }
    return kNothingEvent;
}

uint32_t VirtualUserHost::GetRelayHostState()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Relay.state;
}

void VirtualUserHost::SendToRelay(const uint8_t* data, size_t length)
{
    if (m_Socket->Send(data, length, reinterpret_cast<const sockaddr*>(&m_Relay.address), m_Relay.addressLength) < 0)
        LogError("Error: sent failed\n");
}

void VirtualUserHost::RelayHostUpdate(uint32_t now)
{
    const ONETConnectionProfile& p = m_Topology.DefaultConfig().Profile();
    uint8_t bytes[kRelayConnectSize];
    switch (m_Relay.state)
    {
    case 4:
        if (now - m_Relay.lastPacket <= p.RelayConnectRetryInterval)
            return;
        if (m_Relay.attemptsLeft > 0)
            --m_Relay.attemptsLeft;
        if (m_Relay.attemptsLeft == 0)
        {
            LogWarning("Cannot connect to relay server after {%d} attempt", int(p.MaxConnectionAttempt));
            m_Relay.state = 3;
            return;
        }
        {
            RelayConnect connect;
            connect.networkId = m_Relay.networkId;
            connect.sourceId = m_Relay.sourceId;
            connect.nodeId = m_Relay.nodeId;
            connect.connection = 0;
            SendToRelay(bytes, WriteRelayConnect(bytes, connect));
        }
        m_Relay.lastPacket = now;
        return;
    case 8:
    case 12:
        if (now - m_Relay.lastPacket <= p.RelayKeepAliveInterval)
            return;
        SendToRelay(bytes, WriteRelayKeepAlive(bytes, m_Relay.ownNode));
        m_Relay.lastPacket = now;
        return;
    case 2:
        if (m_Relay.hasOwnNode)
            SendToRelay(bytes, WriteRelayDisconnect(bytes, m_Relay.ownNode));
        m_Relay.state = 3;
        return;
    default:
        return;
    }
}


void VirtualUserHost::HandleRelayPacket(const SystemPacket& packet, const sockaddr* from, socklen_t fromLength,
                                        uint32_t now)
{
    if (packet.type == kRelayConnect && packet.relay.connection != 0)
    {
        HandleConnectionRelayAnswer(packet.relay, from, fromLength, now);
        return;
    }
    // Only the relay server the host registered with may change its registration.
    if (m_Relay.state == 1 || !SameEndPoint(from, fromLength, reinterpret_cast<const sockaddr*>(&m_Relay.address)))
        return;
    if (packet.type == kRelayDisconnect)
    {
        if (m_Relay.state != 8 && m_Relay.state != 12)
            LogError("Log: host has been already disconnected\n");
        else if (packet.networkId != m_Relay.networkId)
            LogError("Log: disconnection packet for network {%llX} doesn't match host network {%llX}\n",
                     static_cast<unsigned long long>(packet.networkId),
                     static_cast<unsigned long long>(m_Relay.networkId));
        else
            m_Relay.state = 3;
        return;
    }
    if (m_Relay.state != 4)
        return;
    if (packet.relay.error != 0)
    {
        LogError("Error: host connection request failed with error code {%d}\n", int(packet.relay.error));
        m_Relay.state = 3;
    }
    else if (packet.relay.first != packet.relay.second)
    {
        LogError("Error: host connection request failed host nodeid assignment\n");
        m_Relay.state = 3;
    }
    else
    {
        m_Relay.ownNode = packet.relay.first;
        m_Relay.hasOwnNode = true;
        m_Relay.state = 8;
    }
}

void VirtualUserHost::HandleConnectionRelayAnswer(const RelayAnswer& answer, const sockaddr* from,
                                                  socklen_t fromLength, uint32_t now)
{
    if (answer.connection >= m_Connections.size())
    {
        LogError("Log: malformed connection packet from relay come in, connection id is not in the allowed range\n");
        return;
    }
    NetConnection& c = *m_Connections[answer.connection];
    const bool routed = c.state == kStateConnectAsked || c.state == kStateIncoming ||
                        c.state == kStateConnectedUnreported || c.state == kStateConnected;
    if (!routed || (c.relay.state != 4 && c.relay.state != 12))
    {
        LogError("Error: receive relay packet for connection {%d} which in the wrong state {%d}\n", c.number,
                 int(c.relay.state));
        return;
    }
    // Only the relay server the connection goes through speaks for its route.
    if (!SameEndPoint(from, fromLength, reinterpret_cast<const sockaddr*>(&c.address)))
        return;
    if (answer.error != 0)
    {
        LogError("Error: relay connection request for connection {%d} failed with error code {%d}\n", c.number,
                 int(answer.error));
        CloseConnection(c, kTimeout, now);
        return;
    }
    if (c.relay.state == 12)
        return;
    c.relay.ownNode = answer.second;
    if (c.relay.peerNode == 0)
        c.relay.peerNode = answer.first;
    c.relay.state = 12;
    // The route is what the connect request waited for: it goes with the next tick rather than a whole
    // retry interval later.
    m_Timer.Disarm(c.timer);
    ArmConnect(c, 0, now);
}

uint16_t VirtualUserHost::ConnectToNetworkPeer(const char* address, unsigned short port, uint16_t special,
                                               uint16_t peerNode, uint64_t networkId, uint64_t sourceId,
                                               uint16_t nodeId, int32_t bytesPerSecond, float bucketFactor,
                                               uint32_t now, uint8_t& error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    error = kOk;
    const uint16_t slot = FindFreeSlot(special);
    if (slot == 0)
    {
        LogWarning("No free connection");
        error = kNoResources;
        return 0;
    }
    NetConnection& c = *m_Connections[slot];
    sockaddr_storage resolved{};
    const int length = address != nullptr && address[0] != '\0'
                           ? PrepareUDPAddress(address, port, reinterpret_cast<sockaddr*>(&resolved), sizeof(resolved),
                                               m_Family)
                           : -1;
    if (length <= 0)
    {
        c.state = kStateFree;
        LogError("Wrong ip address {%s} or port {%d}", address ? address : "", port);
        error = kWrongOperation;
        return 0;
    }
    ResetConnection(c, now);
    c.address = resolved;
    c.addressLength = static_cast<socklen_t>(length);
    c.regulator.Set(now, bytesPerSecond, bucketFactor);
    c.relay.networkId = networkId;
    c.relay.sourceId = sourceId;
    c.relay.nodeId = nodeId;
    c.relay.peerNode = peerNode;
    c.relay.state = 4;
    c.state = kStateConnectAsked;
    return slot;
}

uint32_t VirtualUserHost::GetConnectionRelayState(uint16_t connection)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return connection < m_Connections.size() ? m_Connections[connection]->relay.state : 0;
}
} // namespace ONET
