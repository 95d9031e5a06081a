/*
 * Runs one UDP host with many numbered connections, split between a user side and a transport
 * thread. User calls claim a connection, queue messages on m_SentEvents and collect results
 * through PopData; UpdateReceive and UpdateSend read datagrams, keep sessions, acknowledgements,
 * pings and resends, and push events on m_ReceivedEvents. A connection's atomic state tells which
 * side may touch its plain fields, so it is stored after the data it publishes. Message bodies and
 * datagrams are reference counted and released through the bus call of the side that lets go. Both
 * passes return at once until Init has opened the socket, and a closed connection is free again
 * only after PopData has reported the close.
 */
#include "Runtime/Networking/ONET/ONETHost.h"

#include <sys/random.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Networking/ONET/ONETLog.h"
#include "Runtime/Networking/Sockets/Sockets.h"

namespace ONET
{
// With nonZero set, a zero draw is thrown away and another made, so callers may use 0 to mean
// "none". A failed or short read falls back to a linear congruential step, whose upper 16 bits are
// taken because the lower ones repeat with short periods.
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

// Widens the gap between packets when the peer reports more drops than the profile allows,
// otherwise narrows it down to MinUpdateTimeout. For example 100 becomes 112 under loss and 87
// without it; 11 without loss becomes 9 and is lifted back to 10 when that is the minimum.
// HandlePing applies it once per accepted ping.
uint32_t AdjustSendInterval(uint32_t interval, uint8_t peerOverflow, uint8_t peerLoss, const ONETConnectionProfile& c)
{
    if (peerOverflow > c.OverflowDropThreshold || peerLoss > c.NetworkDropThreshold)
    {
        const uint32_t grown = static_cast<uint32_t>(interval * 1.125);
        // Below 8 the growth is lost in the truncation (7 * 1.125 = 7.875, cut to 7), so the
        // interval would stay put under loss; it is doubled instead.
        return grown == interval ? interval * 2 : grown;
    }
    return std::max(static_cast<uint32_t>(interval * 0.875), c.MinUpdateTimeout);
}

// Sums one and a half acknowledgement delays, a little over one round trip and two send intervals,
// capped by ResendTimeout. With AckDelay 33, rtt 100 and interval 10 that is 49.5 + 114 + 20, cut
// to 183 ms. A shorter wait would resend messages whose acknowledgement is still on its way.
uint32_t RetransmissionTimeout(const ONETConnectionProfile& c, uint32_t rtt, uint32_t sendInterval)
{
    const double rto = c.AckDelay * 1.5 + rtt * 1.14 + 2.0 * sendInterval;
    return std::min(c.ResendTimeout, static_cast<uint32_t>(rto));
}

namespace
{
bool Before(uint32_t a, uint32_t b) { return IsLater32(b, a); }

// Compares only family, port and address, since a byte compare of the whole structures would also
// see padding, flow labels and scope. A null first address, another family or a length too short
// for its family gives false. The length describes the first address only; the second must be a
// valid pointer to storage big enough for its family.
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

// Sizes the wheel so the longest delay fits one turn where possible: width 10 and longest 2000
// give 201 slots. Zero width becomes 1 and there are at least two slots, so that a step forward
// differs from the current slot. Links are not visited, so it must run while nothing is armed;
// Init calls it before it creates connections.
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

// Pushes the link at the head of its list and records list and slot in it. Unlink needs both to
// find the head again when the link is the first one, so they must change together with the move.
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

// Works for links in a slot and for those Work has detached, because link.slot tells which head to
// repair. That lets a callback disarm a link that is waiting in the very batch being fired.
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

// Refuses a link that is already armed, and any link before Reset has built the wheel. The caller
// must disarm first to change a delay, as a second insert would break the list the link is in.
bool Timer::Arm(Link& link, List list, uint32_t delay, uint32_t now)
{
    if (Armed(link) || m_Slots.empty())
        return false;
    const uint32_t count = static_cast<uint32_t>(m_Slots.size());
    // At least one step, so the link does not land in the current slot, and at most count - 1, so
    // it does not wrap onto it. With width 10 and 201 slots a delay of 33 goes 3 steps on and one
    // of 5000 goes 200 steps; the exact due time kept in the link settles the remainder in Work.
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

// Fires what is due in one slot. The head is read afresh for each link, because a callback may
// disarm others of the same batch: closing a connection drops the resend timers of all its
// messages.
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
            // Unlinked before the callback, so that the callback can arm the same link again, as
            // the ping tick does, or destroy the object that holds it.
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

// Starts with a full bucket, so a new connection may burst at once: 10000 bytes per second with
// factor 1.5 allow 15000 bytes. A rate of zero or less leaves the bucket at 0, which CanSend reads
// as no limit. The size is computed as a double and capped, since rate times factor can exceed 32
// bits.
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

// Refills by elapsed time, then takes the length from the tokens or refuses without taking any. At
// 10000 bytes per second, 20 ms add 200 tokens, up to the bucket size. Time is credited on refusal
// too, so asking again later does not lose it.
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
    // A message larger than the whole bucket could otherwise never go. It is let through when the
    // bucket is full and empties it, so it waits for one complete refill and no more.
    if (m_Tokens >= double(m_Bucket))
    {
        m_Tokens = 0;
        return true;
    }
    return false;
}

// Charges bytes that are sent whatever the balance, the packet header and relay prefix, which
// CanSend was not asked about. The balance stops at zero instead of going into debt.
void BandwidthRegulator::AddPacketOverhead(size_t length)
{
    if (m_Bucket != 0)
        m_Tokens = std::max(0.0, m_Tokens - double(length));
}

// A null buses pointer makes the host create its own; otherwise the shared ones are used and must
// outlive it. The initializers read earlier members (m_Buses reads m_OwnBuses, the event buses
// read m_Topology), and C++ runs them in declaration order, so the declarations must keep that
// order.
VirtualUserHost::VirtualUserHost(const ONETHostTopology& topology, uint16_t maxPacketSize, CommunicationBuses* buses)
    : m_OwnBuses(buses != nullptr ? nullptr : new CommunicationBuses(ONETGlobalProfile())),
      m_Buses(buses != nullptr ? buses : m_OwnBuses.get()), m_Topology(topology), m_MaxPacketSize(maxPacketSize),
      m_SentEvents("SentEventBus", m_Topology.Profile().SentMessagePoolSize),
      m_ReceivedEvents("ReceivedEventBus", m_Topology.Profile().ReceivedPoolSize)
{
}

// Keeps a pointer to the configuration inside the host's topology, which must therefore stay in
// place as long as the connection does. Every per-channel array is sized from it, so a channel
// number checked against ChannelCount is a valid index for all of them.
UsrConnection::UsrConnection(uint16_t n, const ConnectionConfig& c)
    : number(n), config(&c), fragmentMessage(c.ChannelCount(), 0), reassembly(c.ChannelCount()),
      outgoingStates(new std::atomic<SentEvent*>[c.ChannelCount()])
{
    sendInterval.store(c.Profile().MinUpdateTimeout, std::memory_order_relaxed);
    // A new array of atomics is not guaranteed to start at null before C++20, and the slots are
    // read through exchange, which would take a leftover value for a waiting state.
    for (size_t i = 0; i < c.ChannelCount(); ++i)
        outgoingStates[i].store(nullptr, std::memory_order_relaxed);
}

// Message bodies can be held in four places: a connection's queue, the sent event bus, the state
// slots and the prepared multicast. Each is emptied, because the buses may be shared and a body
// not given back would stay counted there. The events themselves need no release, as their buses
// belong to this host.
VirtualUserHost::~VirtualUserHost()
{
    // The transport thread is done with this host: every body still held goes back to the library's
    // bus from this thread, its producer's.
    InterThreadCommunicationBus<PacketBuffer>& bodies = m_Buses->sentMessages;
    for (auto& c : m_Connections)
        for (NetConnection::Outgoing& out : c->queue)
            if (out.body != nullptr)
                bodies.ProducerReleaseHeld(out.body);
    SentEvent* e = nullptr;
    while (m_SentEvents.ConsumerPop(e))
        if (e->body != nullptr)
            bodies.ProducerReleaseHeld(e->body);
    for (auto& u : m_Users)
        for (size_t i = 0; i < u->config->ChannelCount(); ++i)
            if (SentEvent* state = u->outgoingStates[i].exchange(nullptr))
                bodies.ProducerReleaseHeld(state->body);
    for (PacketBuffer* piece : m_MulticastPieces)
        bodies.ProducerReleaseHeld(piece);
    // And every datagram a message not read yet still keeps, from the user's side.
    Event* event = nullptr;
    while (m_ReceivedEvents.ConsumerPop(event))
        DropDatagram(*event);
    for (size_t n = 0; n < m_StateSlots.size(); ++n)
        for (size_t i = 0; i < m_Users[n]->config->ChannelCount(); ++i)
            if (Event* state = m_StateSlots[n][i].exchange(nullptr))
                DropDatagram(*state);
    if (m_Current)
        DropDatagram(*m_Current);
}

// User side release of a datagram. Clearing the pointer makes a second call do nothing, which
// PopData relies on: its guard calls this again after TakeReassembled has already given the
// datagram back.
void VirtualUserHost::DropDatagram(Event& event)
{
    if (event.datagram != nullptr)
        m_Buses->receivedMessages.ConsumerReleaseHeld(event.datagram);
    event.datagram = nullptr;
}

// Transport side release, through the consumer call of the bus; user calls and the destructor use
// the producer one. State notices carry no body of their own, so null is accepted.
void VirtualUserHost::ReleaseBody(PacketBuffer* body)
{
    if (body != nullptr)
        m_Buses->sentMessages.ConsumerReleaseHeld(body);
}

// Removes messages from the front, sent or discarded, and takes them off the queued counter that
// Send tests against MaxSentMessageQueueSize. Popping from the queue without this counter would
// shrink the user's room for good. The count must not exceed the queue's length.
void VirtualUserHost::PopOutgoing(NetConnection& c, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        ReleaseBody(c.queue.front().body);
        c.queue.pop_front();
    }
    c.user->queued.fetch_sub(static_cast<uint32_t>(count), std::memory_order_acq_rel);
}

// Builds the two halves of every connection, then opens the socket. The wheel is reset first
// because ResetConnection uses it, and each UsrConnection is made before the NetConnection that
// keeps a reference to it. A false return leaves no socket, so both passes stay idle.
bool VirtualUserHost::Init(const char* address, unsigned short port, uint32_t now)
{
    // The total includes number 0, which no peer gets: calls use 0 for "no connection" and the
    // searches start at 1 or later.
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
        m_Users.emplace_back(new UsrConnection(n, config));
        m_Connections.emplace_back(new NetConnection(n, config, m_Topology.MaxPacketSize(), capacity, *m_Users.back()));
        // In borrowing mode the receiver gives messages as offsets into the datagram instead of
        // copies, which HandleUserPacket turns into references to the buffer.
        m_Connections.back()->receiver.SetBorrowing(true);
        const size_t channels = config.ChannelCount();
        m_StateSlots.emplace_back(new std::atomic<Event*>[channels]);
        for (size_t i = 0; i < channels; ++i)
            m_StateSlots.back()[i].store(nullptr, std::memory_order_relaxed);
        ResetConnection(*m_Connections.back(), now);
    }
    // Large enough for both the global limit and the biggest configured packet, so that a datagram
    // either of them permits is not cut short by the read.
    m_ReceiveBuffer.resize(std::max(m_MaxPacketSize, m_Topology.MaxPacketSize()));
    const bool any = address == nullptr || address[0] == '\0';
    // The family the socket got is kept in m_Family, and the connect calls resolve their addresses
    // for it, since a socket of one family cannot send to an address of the other in general.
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

// Reads and clears in one step, so a message counted by the transport thread between the two is
// not lost. Data messages and states count on arrival, a state even when a newer one replaces it
// before it is read; connect, disconnect and broadcast events do not.
uint32_t VirtualUserHost::TakeIncomingCount()
{
    return m_IncomingCount.exchange(0, std::memory_order_acq_rel);
}

// The state as the receive side should see it. Until StartConnection has run, the NetConnection
// still holds what its last reset left, so packets and timers must treat it as merely claimed.
// UpdateConnection reads the raw state instead, since it has to notice the new order.
int32_t VirtualUserHost::State(const NetConnection& c) const
{
    const int32_t state = c.user->state.load();
    // A connect asked for but not taken up yet is the user side's.
    return state == kStateConnectAsked && !c.started ? kStateClaimed : state;
}

void VirtualUserHost::SetState(NetConnection& c, int32_t state) { c.user->state.store(state); }

// Copies the transport thread's figures into atomics for the getters, which run on the user side
// and must not read c.stats. The stores are relaxed, so a reader may see some new and some old
// values; each stands alone. An untouched smallestRtt means that no round trip has been measured
// yet.
void VirtualUserHost::Publish(NetConnection& c)
{
    UsrConnection& u = *c.user;
    const ConnectionStats& s = c.stats;
    u.rtt.store(s.rtt, std::memory_order_relaxed);
    u.totalLost.store(s.totalLost, std::memory_order_relaxed);
    u.sentLastInterval.store(s.packetsSentLastInterval, std::memory_order_relaxed);
    u.receivedLastInterval.store(s.receivedLastInterval, std::memory_order_relaxed);
    u.sendInterval.store(s.sendInterval, std::memory_order_relaxed);
    u.relayState.store(c.relay.state, std::memory_order_relaxed);
    u.clockOffset.store(s.clockOffset, std::memory_order_relaxed);
    u.hasRtt.store(s.smallestRtt != 0xFFFFFFFFu, std::memory_order_relaxed);
}

void VirtualUserHost::ClearQueue(NetConnection& c) { PopOutgoing(c, c.queue.size()); }

// Turns the user's order into a running connection. The reset comes first because it clears
// address, relay and started, all set afterwards. The order fields may be read here because the
// user side writes them before it stores the asked state and leaves them alone after it.
void VirtualUserHost::StartConnection(NetConnection& c, uint32_t now)
{
    UsrConnection& u = *c.user;
    ResetConnection(c, now);
    // The reset puts the last arrival 1500 ms into the past; a fresh connect starts its silence
    // from now instead.
    c.lastArrival = now;
    c.started = true;
    // Messages are stamped with the generation current when they were sent, and TakeSentEvents
    // drops those with another stamp.
    c.generation = u.generation.load(std::memory_order_acquire);
    c.address = u.orderAddress;
    c.addressLength = u.orderAddressLength;
    if (u.orderRelayed)
    {
        c.relay = u.orderRelay;
        c.relay.attemptsLeft = c.config->Profile().MaxConnectionAttempt;
        // State 4 means the route must be asked of the relay first; the relay's answer moves it to
        // 12, and only then do connect requests go to the peer.
        c.relay.state = 4;
        c.regulator.Set(now, u.orderBytesPerSecond, u.orderBucketFactor);
    }
    Publish(c);
    DoConnect(c, now);
}

// Moves everything the user side has sent into the queues of the connections. A message stamped
// generation 3 is dropped once the number has been freed and taken up again as generation 4, so it
// cannot reach the new peer.
void VirtualUserHost::TakeSentEvents()
{
    SentEvent* e = nullptr;
    while (m_SentEvents.ConsumerPop(e))
    {
        if (e->connection < m_Connections.size())
        {
            NetConnection& c = *m_Connections[e->connection];
            // A message sent before the connection closed is not for whoever has it now.
            if (e->generation == c.generation && State(c) == kStateConnected)
            {
                NetConnection::Outgoing out;
                out.channel = e->channel;
                out.body = e->body;
                out.fragmentedMessage = e->fragmentedMessage;
                out.fragmentIndex = e->fragmentIndex;
                out.fragmentCount = e->fragmentCount;
                out.stateNotice = e->stateNotice;
                c.queue.push_back(std::move(out));
            }
            else
            {
                ReleaseBody(e->body);
                // PushSent counted this message, and it will not pass through PopOutgoing, so it
                // leaves the counter here.
                c.user->queued.fetch_sub(1, std::memory_order_acq_rel);
            }
        }
        else
            ReleaseBody(e->body);
        m_SentEvents.ConsumerRelease(e);
    }
}

// Returns the network half to its starting values, for a new connection as well as a closed one,
// and leaves the user's state to the caller. Timers are disarmed before the objects that hold them
// are dropped, and queued bodies go back to the bus with their count.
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
    c.started = false;
    c.address = sockaddr_storage();
    c.addressLength = 0;
    c.remoteNumber = 0;
    c.remoteSession = 0;
    c.receiver.Reset();
    c.packetId = GetRand16(false);
    c.reliableId = 0;
    // Non-zero, because a remote session of 0 means on the other side that none is known yet. A
    // new number for each use also makes HandlePing ignore pings meant for an earlier connection
    // on this slot.
    c.ownSession = GetRand16(true);
    c.lastSend = now;
    c.ackOnlyCounter = 0;
    // The window matches the acknowledgement mask of the mode, 64 messages for mode 2 and 32
    // otherwise. PackMessage limits the messages in flight by the same numbers, so the two must
    // change together.
    c.acks = AckWindow(p.AckMode == 2 ? 64 : 32);
    DropInFlight(c);
    ClearQueue(c);
    c.sequence.assign(c.config->ChannelCount(), 0);
    c.relay = RelayUser();
    c.relay.attemptsLeft = p.MaxConnectionAttempt;
    c.regulator = BandwidthRegulator();
    Publish(c);
}

// Channel 255 marks connect and disconnect events, which is why a configuration has at most
// channels 0 to 254. The forced acquire is used because such an event must reach the user, whereas
// a broadcast uses the plain one and is dropped when that gives nothing.
void VirtualUserHost::PushEvent(Event event)
{
    if (event.channel != 255 && event.kind == kDataEvent)
        m_IncomingCount.fetch_add(1, std::memory_order_relaxed);
    Event* e = m_ReceivedEvents.ProducerForceAcquire();
    *e = std::move(event);
    m_ReceivedEvents.ProducerPushBack(e);
}

// Keeps one waiting state per connection and channel, and one notice in the event queue while the
// slot is filled. If states A, B and C arrive before the user reads, A queues the notice, B
// replaces A, C replaces B, and the single notice yields C.
void VirtualUserHost::PushState(Event event)
{
    m_IncomingCount.fetch_add(1, std::memory_order_relaxed);
    Event* e = m_ReceivedEvents.ProducerForceAcquire();
    const uint16_t number = event.connection;
    const uint8_t channel = event.channel;
    *e = std::move(event);
    // The exchange decides who owns the older state: either this thread gets it back here and
    // releases it, or PopData has taken it already and a new notice is needed.
    Event* previous = m_StateSlots[number][channel].exchange(e, std::memory_order_acq_rel);
    if (previous != nullptr)
    {
        // The user has not taken the older state yet: its notice still waits and now finds this one.
        if (previous->datagram != nullptr)
            m_Buses->receivedMessages.ProducerReleaseHeld(previous->datagram);
        previous->datagram = nullptr;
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

// Empties the slots from the user side when a connection is freed. A notice left in the queue then
// finds null and PopData skips it.
void VirtualUserHost::ClearStateSlots(uint16_t connection)
{
    const size_t channels = m_Connections[connection]->config->ChannelCount();
    for (size_t i = 0; i < channels; ++i)
        if (Event* e = m_StateSlots[connection][i].exchange(nullptr, std::memory_order_acq_rel))
        {
            DropDatagram(*e);
            m_ReceivedEvents.ConsumerRelease(e);
        }
}

// Ends a connection without telling the peer; whoever wants that sends a disconnect first. The
// error is stored before the state because PopData reads it as soon as it sees the closed state.
// The slot stays closed, and so cannot be claimed, until the user has taken the event.
void VirtualUserHost::CloseConnection(NetConnection& c, uint8_t error, uint32_t now)
{
    ResetConnection(c, now);
    c.user->error.store(error);
    SetState(c, kStateClosed);
    Event event;
    event.kind = kDisconnectEvent;
    event.connection = c.number;
    event.channel = 255;
    PushEvent(std::move(event));
}

// Completes the handshake on either side. The replay window starts at the packet that proved the
// peer, and address, network and node are copied before the state store, since the user side reads
// them once it sees the connection as connected. PopData later turns the unreported state into the
// connected one, and until then Send refuses.
void VirtualUserHost::Confirm(NetConnection& c, uint16_t packetId)
{
    c.receiver.Replay().Start(packetId);
    UsrConnection& u = *c.user;
    u.address = c.address;
    u.addressLength = c.addressLength;
    u.networkId = c.relay.networkId;
    u.peerNode = c.relay.peerNode;
    Publish(c);
    SetState(c, kStateConnectedUnreported);
    Event event;
    event.kind = kConnectEvent;
    event.connection = c.number;
    event.channel = 255;
    PushEvent(std::move(event));
}

// Claims by compare-and-exchange because the user's connects and the transport thread's incoming
// requests compete for the same slots. A non-zero special asks for exactly that connection.
// Otherwise only the default ones are searched: with 2 special configurations the search starts at
// connection 3. Returns 0 when nothing could be claimed.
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
        int32_t free = kStateFree;
        if (!m_Users[special]->state.compare_exchange_strong(free, kStateClaimed))
        {
            LogError(" Connection {%d} has been already in use", special);
            return 0;
        }
        return special;
    }
    for (size_t n = specials + 1u; n < m_Users.size(); ++n)
    {
        int32_t free = kStateFree;
        if (m_Users[n]->state.compare_exchange_strong(free, kStateClaimed))
            return static_cast<uint16_t>(n);
    }
    return 0;
}

// Last step of every send that belongs to a connection. With no address yet, or no socket, the
// packet is silently dropped. A failed send is only logged, as lost datagrams are covered by
// resends and timeouts.
void VirtualUserHost::SendTo(NetConnection& c, const uint8_t* data, size_t length)
{
    if (!m_Socket || c.addressLength == 0 || length < 7)
        return;
    if (m_Socket->Send(data, length, reinterpret_cast<const sockaddr*>(&c.address), c.addressLength) < 0)
        LogError("Error: sent failed\n");
}

// Four bytes for the relay, own node and then peer node, high byte first: nodes 0x0102 and 0x0304
// give 01 02 03 04. The buffer must have that room in front of the packet.
void VirtualUserHost::WritePrefix(const NetConnection& c, uint8_t* out) const
{
    out[0] = static_cast<uint8_t>(c.relay.ownNode >> 8);
    out[1] = static_cast<uint8_t>(c.relay.ownNode);
    out[2] = static_cast<uint8_t>(c.relay.peerNode >> 8);
    out[3] = static_cast<uint8_t>(c.relay.peerNode);
}

// Direct connections send the bytes as they are. Through a relay they are copied behind the node
// prefix, since both must be in one datagram; the local buffer fits the largest system packet sent
// this way, and a longer one is dropped.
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

// Closes the measuring period and reports it to the peer, which sets its send interval by the two
// percentages. The byte counters restart with each ping, as do the packet counters behind the rate
// getters.
void VirtualUserHost::SendPing(NetConnection& c, uint32_t now)
{
    ConnectionStats& s = c.stats;
    // The product is taken in 64 bits so that a large byte count does not overflow: 50 of 1000
    // bytes dropped give 5. With nothing received the result is 0, not a division by zero.
    s.overflowDrop = s.bytesReceived != 0 ? static_cast<uint8_t>(std::min<uint64_t>(100, uint64_t(s.bytesDropped) * 100 / s.bytesReceived)) : 0;
    s.bytesReceived = 0;
    s.bytesDropped = 0;
    // Loss is judged only over more than 100 packets, so that one lost packet in a short period
    // does not look severe. Until then the last percentage is repeated and the counters go on: 13
    // lost of 130 give 10.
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
    Publish(c);

    Ping ping;
    ping.header.type = kPing;
    ping.header.packetId = ++c.packetId;
    ping.header.sessionId = c.ownSession;
    ping.header.senderConnection = c.number;
    ping.header.receiverConnection = c.remoteNumber;
    ping.sendTime = now;
    ping.echoedTime = s.peerClock;
    // Time this side held the peer's timestamp before echoing it, which the peer subtracts from
    // its round trip. A clock of 0 means that no ping has arrived yet, and then no delay is given.
    ping.echoDelay = s.peerClock != 0 ? now - s.peerClockArrival : 0;
    ping.overflowDrop = s.overflowDrop;
    ping.networkLoss = s.networkLoss;
    ping.receiverSession = c.remoteSession;
    uint8_t bytes[kPingSize];
    SendSystem(c, bytes, WritePing(bytes, ping));
}

// Counts before sending, so a limit of 10 means nine requests, and the tenth call gives up and
// closes with a timeout. Each request arms the timer for the next one; an answer stops them
// because HandlePing disarms it.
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

// Sent once and not acknowledged. If it is lost, the peer finds out through its own silence
// timeout.
void VirtualUserHost::SendDisconnect(NetConnection& c, uint8_t reason)
{
    SystemHeader header;
    header.sessionId = c.ownSession;
    header.senderConnection = c.number;
    header.receiverConnection = c.remoteNumber;
    uint8_t bytes[kDisconnectSize];
    SendSystem(c, bytes, WriteDisconnect(bytes, header, reason));
}

// Connecting through a relay has two stages: in relay state 4 the relay is asked for a route, and
// once that is 12 the peer itself is asked. The timer calls this for both, so the same retry
// serves either stage.
void VirtualUserHost::DoConnect(NetConnection& c, uint32_t now)
{
    if (c.relay.state == 4)
        SendConnectToRelay(c, now);
    else
        SendConnectRequest(c, now);
}

// Sent without the node prefix, since the node is what the relay is being asked for. The
// connection number goes along so the answer can be matched; the host's own registration uses 0.
// These attempts are counted apart from the connect requests that follow.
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
    // Reads until nothing is waiting or the budget is used up. The budget is the caller's and goes
    // down for discarded datagrams as well, so a flood cannot keep the pass from ending.
    if (!m_Socket)
        return;
    InterThreadCommunicationBus<PacketBuffer>& datagrams = m_Buses->receivedMessages;
    while (budget > 0)
    {
        sockaddr_storage from;
        socklen_t fromLength = sizeof(from);
        PacketBuffer* datagram = datagrams.ProducerAcquireHeld();
        uint8_t* into = m_ReceiveBuffer.data();
        if (datagram == nullptr)
            LogError("Error: insufficient buffers number for received messages\n");
        else
        {
            // Buffers are only grown here and the datagram's real size goes into length, so a
            // reused buffer needs no new allocation.
            if (datagram->bytes.size() < m_ReceiveBuffer.size())
                datagram->bytes.resize(m_ReceiveBuffer.size());
            into = datagram->bytes.data();
        }
        const int n = m_Socket->Recv(into, m_ReceiveBuffer.size(), reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 1 || datagram == nullptr)
        {
            // Without a buffer the datagram is read only to be dropped.
            if (datagram != nullptr)
                datagrams.ProducerReleaseHeld(datagram);
            if (n < 1)
                break;
            --budget;
            continue;
        }
        --budget;
        datagram->length = static_cast<size_t>(n);
        // Tells HandleUserPacket that the bytes live in a counted buffer. It is cleared straight
        // afterwards, so packets handed in by HandleIncomingPacket are copied and do not refer to
        // an old buffer.
        m_Datagram = datagram;
        HandleDatagram(into, static_cast<size_t>(n), reinterpret_cast<const sockaddr*>(&from), fromLength, now);
        m_Datagram = nullptr;
        datagrams.ProducerReleaseHeld(datagram); // the messages in it took references of their own
    }
}

// For a packet whose bytes the caller owns. No datagram buffer is set, so the messages are copied
// and the data may be reused after the call.
void VirtualUserHost::HandleIncomingPacket(const uint8_t* data, size_t length, const sockaddr* from,
                                           socklen_t fromLength, uint32_t now)
{
    HandleDatagram(data, length, from, fromLength, now);
}

// Sorts a datagram by kind and finds its connection. Connect requests, broadcasts and relay
// packets are taken before the checks on a receiving connection, as they need none; disconnects
// and pings must name one that is under way.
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
        // All three values must match, otherwise the announcement belongs to another game or
        // version and is only logged.
        if (b.key != m_BroadcastKey.load(std::memory_order_relaxed) ||
            b.version != m_BroadcastVersion.load(std::memory_order_relaxed) ||
            b.subversion != m_BroadcastSubversion.load(std::memory_order_relaxed))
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
        // A plain acquire: when no event is available the announcement is dropped, which costs
        // little, since it changes no connection.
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
    const int32_t state = State(c);
    // Leaves a connect that has been started, an incoming one and the two connected states. In the
    // others there is no peer, or the user side owns the slot.
    if (state == kStateFree || state == kStateClaimed || state == kStateDisconnectAsked || state == kStateClosed)
        return;
    // The remote session is still 0 while a connect waits for its first answer, so any session
    // passes here; HandlePing then checks that the ping echoes this side's own session.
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
    // The peer's reason becomes the error the user gets with the disconnect event. Whatever the
    // reason, known or not, the connection is closed below.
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

// Answers a request with a ping in which the peer finds its own session echoed. The connection
// stays incoming until something comes back from that peer, a ping or a user packet, and only then
// is the user told.
void VirtualUserHost::HandleConnectRequest(const SystemPacket& packet, const sockaddr* from, socklen_t fromLength,
                                           uint32_t now)
{
    const SystemHeader& h = packet.connect.header;
    const bool relayed = packet.type == kRelayConnectRequest;
    // A repeated request whose answer was lost is answered again, not given a second slot. Through a
    // relay every peer has the relay's address: its node tells them apart.
    for (auto& existing : m_Connections)
        if (State(*existing) == kStateIncoming && existing->remoteNumber == h.senderConnection &&
            existing->remoteSession == h.sessionId && existing->addressLength == fromLength &&
            memcmp(&existing->address, from, fromLength) == 0 &&
            (existing->relay.state == 12) == relayed &&
            (!relayed || existing->relay.peerNode == packet.connect.ownRelayNode))
        {
            SendPing(*existing, now);
            return;
        }
    // The slot is claimed before the request is checked, so a refusal has to free it again. With
    // no slot there is no reply, and the peer keeps asking until its attempts run out.
    const uint16_t slot = FindFreeSlot(0);
    if (slot == 0)
    {
        LogWarning("Warning: no free slot for incoming connection\n");
        return;
    }
    NetConnection& c = *m_Connections[slot];
    // 255 stands for "no objection". The version is checked first, because checksums of different
    // versions need not be comparable.
    uint8_t reason = 255;
    if (!packet.connect.versionMatches)
        reason = kReasonVersionMismatch;
    else if (!CRCMatches(packet.connect.configCRC, m_Topology.DefaultConfig().CRC()))
        reason = kReasonConfigMismatch;
    if (reason != 255)
    {
        SetState(c, kStateFree);
        SystemHeader header;
        // Addressed by the peer's connection number and sent straight to where the request came
        // from; the claimed connection is left as it was. The nodes are swapped in the prefix,
        // since the sender of the request is now the receiver.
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
        // The request names nodes from its sender's view, so its peer node is this side's own and
        // its own node is this side's peer.
        c.relay.ownNode = packet.connect.peerRelayNode;
        c.relay.peerNode = packet.connect.ownRelayNode;
        c.relay.networkId = packet.connect.networkId;
        c.relay.state = 12;
    }
    c.generation = c.user->generation.load(std::memory_order_acquire);
    Publish(c);
    // Stored only after number, session, address and generation are in place, and before the first
    // ping goes out.
    SetState(c, kStateIncoming);
    SendPing(c, now);
    if (!Timer::Armed(c.timer))
        ArmPing(c, c.config->Profile().MinUpdateTimeout, now);
}

// Drives the handshake as well as the measuring. The asking side gets the ping that answers its
// request, replies with one and is confirmed; that reply confirms the incoming side in turn. A
// ping that does not echo this side's current session is ignored, so late ones from an earlier use
// of the slot do nothing.
void VirtualUserHost::HandlePing(NetConnection& c, const Ping& ping, uint32_t now)
{
    if (ping.receiverSession != c.ownSession)
        return;
    const ONETConnectionProfile& p = c.config->Profile();
    const int32_t state = State(c);
    if (state == kStateConnectAsked || state == kStateIncoming)
    {
        // Only the asking side lacks the peer's number and session, as the incoming one has them
        // from the request.
        if (c.remoteNumber == 0)
        {
            c.remoteNumber = ping.header.senderConnection;
            c.remoteSession = ping.header.sessionId;
        }
        c.lastArrival = now;
        // The connection has a single timer link, still armed for a connect retry or an early
        // ping, and ArmPing would refuse it.
        m_Timer.Disarm(c.timer);
        SendPing(c, now);
        ArmPing(c, p.ReducedPingTimeout, now);
        Confirm(c, ping.header.packetId);
    }
    else
    {
        // Only for established connections: Confirm has just started the window at the confirming
        // ping, so testing that ping would make it a repeat. The loss found here is not counted,
        // only that found on user packets.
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
        // Round trip without the time the peer held the echo. Sent at 1000, held for 30 and back
        // at 1110 gives 80. A hold time above the elapsed time gives 0 instead of wrapping around.
        const uint32_t elapsed = now - ping.echoedTime;
        const uint32_t sample = elapsed > ping.echoDelay ? elapsed - ping.echoDelay : 0;
        // The fastest trip has the least queueing, so half of it is the best guess of the one-way
        // time. With now 1110, a peer clock of 5000 and a sample of 80, the offset is 1110 - 5040
        // = -3930, which added to a peer time gives this side's time. Equal samples also update
        // it, to follow clock drift.
        if (sample <= s.smallestRtt)
        {
            s.smallestRtt = sample;
            s.clockOffset = static_cast<int32_t>(now - (s.peerClock + sample / 2));
        }
        // Smoothed, so that one late ping moves the value by an eighth only: an rtt of 100 and a
        // sample of 180 give 110.
        s.rtt = static_cast<uint32_t>(0.125 * sample + 0.875 * s.rtt);
    }
    s.peerOverflowDrop = ping.overflowDrop;
    s.peerNetworkLoss = ping.networkLoss;
    s.sendInterval = AdjustSendInterval(s.sendInterval, s.peerOverflowDrop, s.peerNetworkLoss, p);
    Publish(c);
    // An interval that has grown past the silence limit would itself look like a dead connection,
    // so it is given up as a timeout.
    if (s.sendInterval > p.DisconnectTimeout)
        CloseConnection(c, kTimeout, now);
}

// Checks state, session and repetition before the packet may change anything, then passes it to
// the receiver and spreads the result over statistics, acknowledgements and events. An incoming
// connection is confirmed by its first user packet too, in case the peer's ping was lost.
void VirtualUserHost::HandleUserPacket(NetConnection& c, const uint8_t* data, size_t length, uint32_t now)
{
    const int32_t state = State(c);
    if (state != kStateConnectedUnreported && state != kStateConnected && state != kStateIncoming)
        return;
    // The packet id is stored high byte first but the session low byte first: bytes 01 02 read as
    // 0x0102 for the one and 0x0201 for the other.
    const uint16_t packetId = static_cast<uint16_t>((data[2] << 8) | data[3]);
    const uint16_t session = static_cast<uint16_t>(data[4] | (data[5] << 8));
    if (session != c.remoteSession)
    {
        LogWarning("Warning: received user packet belongs to wrong session\n");
        return;
    }
    // The packet that confirms a connection starts its replay window; it is itself the newest, not a
    // repeat, and its messages count.
    const bool confirming = state == kStateIncoming;
    if (confirming)
        Confirm(c, packetId);
    int32_t lost = 0;
    if (!confirming && !c.receiver.Replay().Accept(packetId, lost))
    {
        LogWarning("Warning: Packet has been already received, connection {%d}\n", c.number);
        return;
    }
    // Accept reports how many ids were skipped before this one. With two missing, three packets
    // are added to the total and two to the losses.
    c.stats.receivedOrLost += 1 + static_cast<uint32_t>(lost);
    c.stats.lost += static_cast<uint32_t>(lost);
    c.stats.totalLost += static_cast<uint32_t>(lost);
    c.stats.receivedSincePing++;
    c.lastArrival = now;
    c.user->totalLost.store(c.stats.totalLost, std::memory_order_relaxed);

    // The receiver may deliver only as many messages as the user's queue still has room for: 1024
    // less 1000 waiting leaves 24. What it drops goes into bytesDropped, is reported with the next
    // ping and makes the peer send more slowly.
    const size_t capacity = m_Topology.Profile().ReceivedPoolSize;
    const size_t waiting = m_ReceivedEvents.InFlight();
    c.receiver.SetReceiveCapacity(waiting < capacity ? capacity - waiting : 0);
    const uint32_t overflowBefore = c.receiver.OverflowBytes();
    const int result = c.receiver.Receive(data, length);
    c.stats.bytesDropped += c.receiver.OverflowBytes() - overflowBefore;
    c.stats.bytesReceived += static_cast<uint32_t>(length);
    // After a malformed packet the stream position is unknown, so the connection is closed and
    // none of its messages are delivered.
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
                // The link lies inside the entry, so it must leave the wheel before the entry is
                // erased. The wheel and the owner pointers also need a container whose elements
                // keep their addresses.
                m_Timer.Disarm(f->timer);
                f = c.inFlight.erase(f);
            }
    }
    if (c.receiver.AckRequested())
    {
        // Allows up to three packets that carry nothing but acknowledgements, in case there is no
        // data to take them along and one gets lost.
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
        // A message is borrowed only when it lies wholly inside the counted buffer; its offset is
        // then counted from the buffer's start, not from this packet's. Otherwise it is copied,
        // and a negative offset means that the receiver made a payload of its own, which is moved.
        const uint8_t* start = m_Datagram != nullptr ? m_Datagram->bytes.data() : nullptr;
        if (m.offset >= 0 && start != nullptr && data >= start &&
            data + m.offset + m.length <= start + m_Datagram->length)
        {
            // The message stays in the datagram, which it keeps until the user read it.
            InterThreadCommunicationBus<PacketBuffer>::AddReference(m_Datagram);
            event.datagram = m_Datagram;
            event.offset = static_cast<uint32_t>(data - start) + static_cast<uint32_t>(m.offset);
            event.length = m.length;
        }
        else if (m.offset >= 0)
            event.payload.assign(data + m.offset, data + m.offset + m.length);
        else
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
    // The order of the pass matters: fresh user messages are queued first and timers are run next,
    // so that both new messages and resends marked due can go out in the packets built below.
    if (!m_Socket || m_Connections.empty())
        return;
    TakeSentEvents();
    HandleTimers(now);
    RelayHostUpdate(now);
    const size_t count = m_Connections.size();
    // Starts one connection later in each pass, so that the same one is not always first. With
    // four connections the order is 1, 2, 3, 0 and then 2, 3, 0, 1.
    for (size_t i = 1; i <= count; ++i)
    {
        NetConnection& c = *m_Connections[(m_LastServed + i) % count];
        UpdateConnection(c, now);
    }
    m_LastServed = (m_LastServed + 1) % count;
}

// Acts on the orders the user side left in the state, then builds at most one packet for a
// connected peer whose send time has come.
void VirtualUserHost::UpdateConnection(NetConnection& c, uint32_t now)
{
    const ONETConnectionProfile& p = c.config->Profile();
    const int32_t state = c.user->state.load();
    switch (state)
    {
    case kStateConnectAsked:
        // The user side asked without a clock: the connection's times start now. Once asked, the
        // wheel's connect list sends the next requests.
        if (!c.started)
            StartConnection(c, now);
        else if (!Timer::Armed(c.timer))
            DoConnect(c, now);
        return;
    case kStateDisconnectAsked:
        // The message goes out before the close, because the reset wipes the address and sessions
        // it needs.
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
    if (state != kStateConnected || Before(now, c.stats.nextSend))
        return;
    // Steps from the planned time, not from now, so small delays do not add up: planned for 100
    // with interval 10 and served at 103, the next is 110. Served at 250 it would still lie in the
    // past, so it becomes 260.
    c.stats.nextSend += c.stats.sendInterval;
    if (Before(c.stats.nextSend, now))
        c.stats.nextSend = now + c.stats.sendInterval; // no burst after a stall

    PacketBuffer* buffer = m_Buses->sentPackets.ProducerAcquireHeld();
    if (buffer == nullptr)
    {
        LogError("Error: Cannot allocate new packet for sending\n");
        return;
    }
    // Given back however the packing ends.
    struct Held
    {
        InterThreadCommunicationBus<PacketBuffer>& bus;
        PacketBuffer* buffer;
        ~Held() { bus.ProducerReleaseHeld(buffer); }
    } held{m_Buses->sentPackets, buffer};
    std::vector<uint8_t>& packet = buffer->bytes;
    packet.clear();
    packet.reserve(p.PacketSize);
    // Leaves room for the relay prefix and header, which SendRegularPacket fills in at the end.
    // The size here must equal what it writes, and headerLength is later the test for "nothing
    // packed".
    packet.resize(c.PrefixLength() + PacketHeaderSize(p.AckMode));
    const size_t headerLength = packet.size();
    // Resends that are due go first.
    const uint32_t rto = RetransmissionTimeout(p, c.stats.rtt, c.stats.sendInterval);
    for (NetConnection::InFlight& f : c.inFlight)
    {
        if (!f.resendDue)
            continue;
        // Cleared in either case, because the timer is armed again below and will set it anew. A
        // message that does not fit now is tried again after the shortest interval instead of a
        // full timeout. The stored bytes keep their reliable id, so the peer can recognize a
        // repeat.
        f.resendDue = false;
        if (packet.size() + f.bytes.size() > p.PacketSize)
        {
            ArmResend(f, p.MinUpdateTimeout, now);
            continue;
        }
        packet.insert(packet.end(), f.bytes.begin(), f.bytes.end());
        ArmResend(f, f.allCost ? p.AllCostTimeout : rto, now);
    }
    // Stops at the first message that cannot be packed, even if a later one would fit, so messages
    // leave in the order they were sent.
    while (!c.queue.empty())
    {
        NetConnection::Outgoing& front = c.queue.front();
        // The notice only says that a state waits in the channel's slot. The state taken from it
        // stays in the queue entry if packing fails, so a later pass can send it or swap it for a
        // newer one; a notice that finds none and holds none is dropped.
        if (front.stateNotice)
        {
            // The newest state replaces one taken earlier that has not gone yet.
            if (SentEvent* newest = c.user->outgoingStates[front.channel].exchange(nullptr))
            {
                ReleaseBody(front.body);
                front.body = newest->body;
                front.hasState = true;
                m_SentEvents.ConsumerRelease(newest);
            }
            if (!front.hasState)
            {
                PopOutgoing(c, 1);
                continue;
            }
        }
        // Small messages queued together on a plain reliable channel travel as one combined message.
        const size_t combined = CombineQueued(c, p.PacketSize - packet.size());
        if (combined >= 2)
        {
            NetConnection::Outgoing joined;
            joined.channel = c.queue.front().channel;
            joined.combined = true;
            // Each part is preceded by its size, in two bytes if sizes above 255 are allowed and
            // one otherwise: parts of 3 and 5 bytes become 03 aaa 05 bbbbb. CombineQueued reckons
            // with the same width.
            const bool wide = p.MaxCombinedReliableMessageSize > 255;
            for (size_t i = 0; i < combined; ++i)
            {
                const std::vector<uint8_t>& part = c.queue[i].Bytes();
                if (wide)
                    joined.payload.push_back(static_cast<uint8_t>(part.size() >> 8));
                joined.payload.push_back(static_cast<uint8_t>(part.size()));
                joined.payload.insert(joined.payload.end(), part.begin(), part.end());
            }
            // The originals are still in the queue, so a refusal loses nothing and they are
            // combined afresh in the next pass.
            if (!PackMessage(c, packet, joined, now))
                break;
            PopOutgoing(c, combined);
            continue;
        }
        if (!PackMessage(c, packet, c.queue.front(), now))
            break;
        PopOutgoing(c, 1);
    }
    // Packets with data carry acknowledgements anyway, so an empty one goes only when AckDelay has
    // passed since the last send and the counter allows it.
    const bool ackDue = c.ackOnlyCounter != 0 && IsLater32(now, c.lastSend + p.AckDelay);
    if (packet.size() > headerLength || ackDue)
    {
        if (packet.size() == headerLength)
            --c.ackOnlyCounter;
        c.lastSend = now;
        SendRegularPacket(c, packet, now);
    }
}

// Counts how many messages at the front of the queue fit one combined message, without changing
// anything. The run ends at another channel, an oversized message, the count limit or the end of
// the free space. Skipping over a message instead would break the order. A result of 0 or 1 means
// the front goes alone.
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
        const size_t size = queued.Bytes().size();
        if (queued.channel != channel || size > p.MaxCombinedReliableMessageSize ||
            count >= p.MaxCombinedReliableMessageCount || used + width + size > freeSpace)
            break;
        used += width + size;
        ++count;
    }
    return count;
}

// Appends one message to the packet, or returns false before any id, sequence or queue has
// changed, so the caller can try the same message later. Reliable messages are also kept as in
// flight until acknowledged.
bool VirtualUserHost::PackMessage(NetConnection& c, std::vector<uint8_t>& packet, NetConnection::Outgoing& message,
                                  uint32_t now)
{
    const ONETConnectionProfile& p = c.config->Profile();
    const uint8_t qos = c.config->Channel(message.channel);
    const QosInfo info = convert_qos(qos);
    const bool reliable = (info.flags & kQosReliable) != 0;
    // The peer can acknowledge only as far back as its mask reaches. One more message in flight
    // could push the oldest out of the mask, and it would be resent until the connection ends.
    if (reliable && c.inFlight.size() >= (p.AckMode == 2 ? 64u : 32u))
        return false;
    const std::vector<uint8_t>& payload = message.Bytes();
    const size_t length = info.headerSize + payload.size();
    if (packet.size() + length > p.PacketSize)
        return false;
    // Asked only for what fits, so a refused fit costs no tokens.
    if (!c.regulator.CanSend(now, length))
        return false;
    MessageHeader header;
    header.channel = message.channel;
    // The length field covers the message's own header as well as the payload.
    header.length = static_cast<uint16_t>(length);
    header.combined = message.combined;
    // Ids are taken only after all refusals, so they run without gaps. Reliable ids are shared by
    // the whole connection, while sequence numbers count per channel.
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
    packet.insert(packet.end(), payload.begin(), payload.end());
    if (reliable)
    {
        c.acks.Push(header.reliableId);
        c.inFlight.emplace_back();
        NetConnection::InFlight& f = c.inFlight.back();
        f.id = header.reliableId;
        f.allCost = (info.flags & kQosAllCost) != 0;
        // A copy of header and payload, since the packet buffer goes back to the bus and the body
        // is released once the message leaves the queue.
        f.bytes.assign(packet.begin() + static_cast<std::ptrdiff_t>(start), packet.end());
        f.timer.owner = &f;
        ArmResend(f, f.allCost ? p.AllCostTimeout : RetransmissionTimeout(p, c.stats.rtt, c.stats.sendInterval), now);
        c.lastSend = now;
    }
    return true;
}

// Writes the header after packing, into the room left for it, so that it carries the newest
// acknowledgements. Every packet gets a new packet id, also when it holds resent messages, as the
// peer rejects repeated packet ids.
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
    // Pings and connect retries share the connection's one timer link, so only one of them can be
    // pending. Callers disarm it first when switching from one to the other.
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

// Each link is disarmed before the entries are destroyed; otherwise the wheel would keep pointers
// into freed memory.
void VirtualUserHost::DropInFlight(NetConnection& c)
{
    for (NetConnection::InFlight& f : c.inFlight)
        m_Timer.Disarm(f.timer);
    c.inFlight.clear();
}

// Resends are only marked here and go out with the connection's next packet, so they respect its
// send interval. Connect retries and pings are sent at once. The list tells which type the owner
// pointer has, so every Arm must pair list and owner the same way.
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
            // The connect may have been answered, withdrawn or closed since the timer was armed;
            // then nothing is sent and no timer is set.
            if (State(c) == kStateConnectAsked)
                DoConnect(c, now);
            return;
        }
        PingTick(c, now);
    });
}

// Checks for silence, pings, and arms itself for the next time. Each return without arming ends
// the chain, as is wanted for closed connections. An unconfirmed incoming connection is pinged at
// the reduced interval so that the handshake does not wait long for a lost packet.
void VirtualUserHost::PingTick(NetConnection& c, uint32_t now)
{
    const int32_t state = State(c);
    if (state != kStateConnectAsked && state != kStateIncoming && state != kStateConnectedUnreported &&
        state != kStateConnected)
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
    if (state == kStateIncoming)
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
    // Connection 0 is reserved and counts as wrong. Callers that pass connectedOnly also refuse a
    // connection whose connect event PopData has not reported yet.
    error = kOk;
    if (connection == 0 || connection >= m_Users.size() ||
        (connectedOnly && m_Users[connection]->state.load() != kStateConnected))
    {
        error = kWrongConnection;
        return false;
    }
    return true;
}

// Only leaves an order and returns; the request goes out in the next send pass, and success or
// failure comes through PopData. The claimed slot belongs to this call until the asked state is
// stored, which must be last because the transport thread reads the order fields after it.
uint16_t VirtualUserHost::Connect(const char* address, unsigned short port, uint16_t special, uint8_t& error)
{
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
    UsrConnection& u = *m_Users[slot];
    const int length = PrepareUDPAddress(address, port, reinterpret_cast<sockaddr*>(&u.orderAddress),
                                         sizeof(u.orderAddress), m_Family);
    if (length <= 0)
    {
        // The slot was claimed before the address was resolved, so it must be freed on failure or
        // it would stay taken.
        u.state.store(kStateFree);
        LogError("Wrong ip address {%s} or port {%d}", address, port);
        error = kWrongOperation;
        return 0;
    }
    u.orderAddressLength = static_cast<socklen_t>(length);
    u.orderRelayed = false;
    u.state.store(kStateConnectAsked);
    return slot;
}

// Like Connect, for an address already in binary form. The length must suit the family and fit the
// storage, since the bytes are copied as given.
uint16_t VirtualUserHost::ConnectSockAddr(const sockaddr* address, socklen_t length, uint16_t special, uint8_t& error)
{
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
    UsrConnection& u = *m_Users[slot];
    u.orderAddress = sockaddr_storage();
    memcpy(&u.orderAddress, address, static_cast<size_t>(length));
    u.orderAddressLength = length;
    u.orderRelayed = false;
    u.state.store(kStateConnectAsked);
    return slot;
}

// Marks a connected connection, and the next send pass tells the peer and closes it.
// ValidConnection tests the range only, as the exchange itself tests the state in one step with
// the change.
void VirtualUserHost::Disconnect(uint16_t connection, uint8_t& error)
{
    if (!ValidConnection(connection, error, false))
        return;
    // The network side may close it meanwhile: its close stands.
    int32_t connected = kStateConnected;
    if (!m_Users[connection]->state.compare_exchange_strong(connected, kStateDisconnectAsked))
    {
        LogWarning("Call disconnect on not connected connection");
        error = kWrongConnection;
    }
}

// Stamps the event with the current generation. A relaxed load is enough, as the generation is
// raised on this same side, in FreeConnection.
SentEvent* VirtualUserHost::AcquireSent(UsrConnection& u, uint8_t channel)
{
    SentEvent* e = m_SentEvents.ProducerAcquire();
    if (e == nullptr)
        return nullptr;
    e->connection = u.number;
    e->generation = u.generation.load(std::memory_order_relaxed);
    e->channel = channel;
    return e;
}

void VirtualUserHost::PushSent(UsrConnection& u, SentEvent* e)
{
    // Counted before it is pushed: the transport thread may take and finish the message at once,
    // and its subtraction would otherwise come first and wrap the unsigned counter.
    u.queued.fetch_add(1, std::memory_order_acq_rel);
    m_SentEvents.ProducerPushBack(e);
}

// Sending counterpart of PushState: one newest state per channel and one queued notice for it.
// Only the notice is counted as queued, so replacing a waiting state takes no further room.
void VirtualUserHost::PutState(UsrConnection& u, SentEvent* e)
{
    SentEvent* previous = u.outgoingStates[e->channel].exchange(e);
    if (previous != nullptr)
    {
        // Its notice still waits and now finds this newer state.
        m_Buses->sentMessages.ProducerReleaseHeld(previous->body);
        m_SentEvents.ProducerRelease(previous);
        return;
    }
    // Forced, because the state is already in its slot: without a notice the transport thread
    // would not look for it, and later states would only replace it.
    SentEvent* notice = m_SentEvents.ProducerForceAcquire();
    notice->connection = u.number;
    notice->generation = e->generation;
    notice->channel = e->channel;
    notice->stateNotice = true;
    PushSent(u, notice);
}

// Copies the data, so the caller's buffer is free again on return. Errors are returned without
// anything queued; kOk means queued, not delivered. A message on a fragmented channel is cut into
// pieces that are queued one by one, any other must fit a single packet.
void VirtualUserHost::Send(uint16_t connection, uint8_t channel, const uint8_t* data, uint16_t length, uint8_t& error)
{
    error = kOk;
    if (data == nullptr)
    {
        LogError("Data buffer is not initialized");
        error = kWrongOperation;
        return;
    }
    if (connection == 0 || connection >= m_Users.size())
    {
        error = kWrongChannel;
        return;
    }
    UsrConnection& u = *m_Users[connection];
    if (m_MulticastPrepared)
    {
        LogError("Broadcast or group sending have not finished yet");
        error = kWrongOperation;
        return;
    }
    if (channel >= u.config->ChannelCount())
    {
        LogError("Wrong channelId {%d} for connectionId {%d}", channel, connection);
        error = kWrongChannel;
        return;
    }
    if (u.state.load() != kStateConnected)
    {
        error = kWrongConnection;
        return;
    }
    const ONETConnectionProfile& p = u.config->Profile();
    const uint32_t queued = u.queued.load(std::memory_order_acquire);
    // Compared before subtracting, because both are unsigned: 1024 allowed and 1000 queued leave
    // 24, and a counter above the limit gives 0 instead of a huge number.
    const size_t room = p.MaxSentMessageQueueSize > queued ? p.MaxSentMessageQueueSize - queued : 0;
    if (room < 1)
    {
        error = kNoResources;
        return;
    }
    const QosInfo info = convert_qos(u.config->Channel(channel));
    if (!(info.flags & kQosFragmented))
    {
        // Room for the largest header is kept free: a packet size of 1500 allows 1472 bytes.
        const size_t largest = p.PacketSize - HostConstants::MaxHeaderSize;
        if (length > largest || length >= 32768)
        {
            LogError("Channel {%d} for connection {%d} does not support fragmented messages; MTU: {%d}, message "
                     "length: {%d}, max length {%d} ",
                     channel, connection, p.PacketSize, length, static_cast<int>(largest));
            error = kMessageToLong;
            return;
        }
        PacketBuffer* body = m_Buses->sentMessages.ProducerAcquireHeld();
        if (body == nullptr)
        {
            LogError("No memory to allocate message with len {%d} ", length);
            error = kNoResources;
            return;
        }
        SentEvent* e = AcquireSent(u, channel);
        if (e == nullptr)
        {
            m_Buses->sentMessages.ProducerReleaseHeld(body);
            LogError("No free outgoing events for connectionId {%d}, channelId {%d}", connection, channel);
            error = kNoResources;
            return;
        }
        body->bytes.assign(data, data + length);
        e->body = body;
        if (info.flags & kQosStateUpdate)
            PutState(u, e); // only the newest state is worth sending
        else
            PushSent(u, e);
        return;
    }
    // A piece must fit a packet even if FragmentSize is set larger. With the default 500, a
    // message of 1200 bytes makes pieces of 500, 500 and 200. An empty message still makes one
    // piece, so the peer gets it.
    const size_t pieceSize = std::max<size_t>(1, std::min<size_t>(p.FragmentSize, p.PacketSize - HostConstants::MaxHeaderSize));
    const size_t pieces = std::max<size_t>(1, (length + pieceSize - 1) / pieceSize);
    // Room for all pieces is checked before the first is queued, since a message with a missing
    // piece could not be put together and would only waste bandwidth.
    if (pieces > PacketReceiver::kMaxFragments || pieces > room ||
        m_SentEvents.InFlight() + pieces > m_SentEvents.Limit())
    {
        error = kNoResources;
        return;
    }
    if (m_Buses->sentMessages.InFlight() + pieces > m_Buses->sentMessages.Limit())
    {
        LogError("no free memory for long message");
        error = kMessageToLong;
        return;
    }
    // Runs from 1 to 255 and then back to 1, leaving out 0. Consecutive messages on a channel thus
    // differ, which is how the receiver tells their pieces apart.
    uint8_t& number = u.fragmentMessage[channel];
    number = number == 255 ? 1 : static_cast<uint8_t>(number + 1);
    for (size_t i = 0; i < pieces; ++i)
    {
        SentEvent* e = AcquireSent(u, channel);
        if (e == nullptr)
            e = m_SentEvents.ProducerForceAcquire(); // room was checked for all of them
        e->connection = u.number;
        e->generation = u.generation.load(std::memory_order_relaxed);
        e->channel = channel;
        const size_t begin = i * pieceSize;
        const size_t end = std::min<size_t>(length, begin + pieceSize);
        e->body = m_Buses->sentMessages.ProducerAcquireHeld(); // room was checked for all of them
        if (e->body == nullptr)
            e->body = m_Buses->sentMessages.ProducerForceAcquire();
        e->body->bytes.assign(data + begin, data + end);
        e->fragmentedMessage = number;
        e->fragmentIndex = static_cast<uint8_t>(i);
        e->fragmentCount = static_cast<uint8_t>(pieces);
        PushSent(u, e);
    }
}

// Collects pieces by index, so they may arrive in any order, and returns true with the whole
// message in event.payload once the last is there. One message per channel is gathered at a time.
// Pieces 2, 0 and 1 of three give false, false and true.
bool VirtualUserHost::TakeReassembled(Event& event)
{
    Reassembly& r = m_Users[event.connection]->reassembly[event.channel];
    if (r.message != event.fragmentedMessage || r.count != event.fragmentCount)
    {
        // A new message: whatever of an older one is missing will not come (or was unreliable).
        r.message = event.fragmentedMessage;
        r.count = event.fragmentCount;
        r.received = 0;
        r.pieces.assign(r.count, std::vector<uint8_t>());
        r.have.assign(r.count, false);
    }
    // A repeated piece must not be counted, or the message would seem complete with another still
    // missing.
    if (event.fragmentIndex >= r.count || r.have[event.fragmentIndex])
        return false;
    r.have[event.fragmentIndex] = true;
    // The piece is copied before its datagram is given back, so a slow message does not hold
    // receive buffers.
    r.pieces[event.fragmentIndex].assign(event.Data(), event.Data() + event.Size());
    DropDatagram(event);
    if (++r.received < r.count)
        return false;
    event.payload.clear();
    for (const std::vector<uint8_t>& piece : r.pieces)
        event.payload.insert(event.payload.end(), piece.begin(), piece.end());
    r = Reassembly();
    return true;
}

// Returns one event per call, passing over those that no longer mean anything, such as data of a
// connection that has ended. It also moves connections on: reporting a connect makes them usable
// and reporting a close frees them, so the user has to keep calling it.
int VirtualUserHost::PopData(uint16_t& connection, uint8_t& channel, uint8_t* buffer, uint16_t size,
                             uint16_t& received, uint8_t& error)
{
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
        // Whatever way this event goes, a datagram it still keeps is given up (one kept for the next
        // call has moved on).
        struct Drop
        {
            VirtualUserHost* host;
            Event* event;
            ~Drop() { host->DropDatagram(*event); }
        } drop{this, &event};
        // A message kept from the last call was checked and put together then, so it goes straight
        // to the copy.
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
            if (event.stateNotice && event.connection < m_Users.size() &&
                event.channel < m_Users[event.connection]->config->ChannelCount())
            {
                // The notice is swapped for the newest state of its channel. An empty slot means
                // that the connection was freed in between.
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
            if (event.connection >= m_Users.size())
                continue;
            UsrConnection& c = *m_Users[event.connection];
            // Connect and disconnect share this branch, and the connection's state, not the
            // event's kind, decides what is reported. An event that finds neither state is stale
            // and skipped.
            if (event.channel == 255)
            {
                connection = event.connection;
                channel = 0;
                // A close the network side makes meanwhile wins; its own event reports it.
                int32_t reported = kStateConnectedUnreported;
                if (c.state.compare_exchange_strong(reported, kStateConnected))
                    return kConnectEvent;
                if (reported == kStateClosed)
                {
                    // Taken and cleared before the connection is freed, since a new owner could
                    // set it afterwards.
                    error = c.error.exchange(kOk);
                    FreeConnection(c);
                    return kDisconnectEvent;
                }
                continue;
            }
            const int32_t state = c.state.load();
            if (state != kStateConnected && state != kStateConnectedUnreported)
                continue;
            if ((convert_qos(c.config->Channel(event.channel)).flags & kQosFragmented) && !TakeReassembled(event))
                continue;
        }
        connection = event.connection;
        channel = event.channel;
        received = static_cast<uint16_t>(event.Size());
        // The size is returned in received even when the buffer is too small, so the caller knows
        // how much to provide. The same message comes again at the next call.
        if (event.Size() > size || (buffer == nullptr && event.Size() != 0))
        {
            // Kept, so a larger buffer can take it at the next call.
            error = kMessageToLong;
            m_Current.reset(new Event(std::move(event)));
            // Moving the event leaves the raw pointer behind, so without this the guard would
            // release the datagram that m_Current still needs.
            event.datagram = nullptr;
            return kDataEvent;
        }
        if (event.Size() != 0)
            memcpy(buffer, event.Data(), event.Size());
        return kDataEvent;
    }
}

// Runs when PopData reports a close, while the closed state still keeps others from claiming the
// slot. The queued counter is not cleared: messages still in the bus were counted, and
// TakeSentEvents subtracts each one it drops.
void VirtualUserHost::FreeConnection(UsrConnection& u)
{
    ClearStateSlots(u.number);
    for (size_t i = 0; i < u.config->ChannelCount(); ++i)
        if (SentEvent* e = u.outgoingStates[i].exchange(nullptr))
        {
            m_Buses->sentMessages.ProducerReleaseHeld(e->body);
            m_SentEvents.ProducerRelease(e);
        }
    u.fragmentMessage.assign(u.config->ChannelCount(), 0);
    u.reassembly.assign(u.config->ChannelCount(), Reassembly());
    // From here on, messages sent under the old generation no longer match, even if the number is
    // connected again before they are read.
    u.generation.fetch_add(1, std::memory_order_relaxed);
    // Last: the network side may take the connection once it is free.
    u.state.store(kStateFree);
}

// First of three steps: prepare here, SendMulticast once per connection, then FinishSendMulticast.
// The pieces are cut by the default configuration, which is why special connections cannot take
// part. Until the finish, Send and PopData refuse to work.
bool VirtualUserHost::StartSendMulticast(uint8_t channel, const uint8_t* data, uint16_t length, uint8_t& error)
{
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
    // Each piece is made once; every connection's message takes a reference on it.
    InterThreadCommunicationBus<PacketBuffer>& bodies = m_Buses->sentMessages;
    auto addPiece = [&](size_t begin, size_t end) {
        PacketBuffer* piece = bodies.ProducerAcquireHeld();
        if (piece == nullptr)
            return false;
        piece->bytes.assign(data + begin, data + end);
        m_MulticastPieces.push_back(piece);
        return true;
    };
    bool made = true;
    if (convert_qos(config.Channel(channel)).flags & kQosFragmented)
    {
        const size_t pieceSize = std::max<size_t>(1, std::min<size_t>(p.FragmentSize, largest));
        // The test on begin == 0 lets an empty message through once, so it still makes one piece,
        // as in Send.
        for (size_t begin = 0; made && (begin < length || begin == 0); begin += pieceSize)
        {
            const size_t end = std::min<size_t>(length, begin + pieceSize);
            made = addPiece(begin, end);
            if (end >= length)
                break;
        }
    }
    else
        made = addPiece(0, length);
    // Pieces made before the failure are released, so a failed start leaves nothing prepared and
    // needs no finish.
    if (!made)
    {
        for (PacketBuffer* piece : m_MulticastPieces)
            bodies.ProducerReleaseHeld(piece);
        m_MulticastPieces.clear();
        LogError("No memory to allocate message with len {%d} ", length);
        error = kNoResources;
        return false;
    }
    m_MulticastChannel = channel;
    m_MulticastPrepared = true;
    return true;
}

bool VirtualUserHost::SendMulticast(uint16_t connection, uint8_t& error)
{
    error = kOk;
    // Special connections hold the lowest numbers: with 2 of them, multicast begins at connection
    // 3. Number 0 is refused by the same test.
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
    UsrConnection& u = *m_Users[connection];
    if (u.state.load() != kStateConnected)
    {
        error = kWrongConnection;
        return false;
    }
    const ONETConnectionProfile& p = u.config->Profile();
    const uint32_t queued = u.queued.load(std::memory_order_acquire);
    const size_t room = p.MaxSentMessageQueueSize > queued ? p.MaxSentMessageQueueSize - queued : 0;
    const QosInfo info = convert_qos(u.config->Channel(m_MulticastChannel));
    if (m_MulticastPieces.size() > PacketReceiver::kMaxFragments || m_MulticastPieces.size() > room ||
        m_SentEvents.InFlight() + m_MulticastPieces.size() > m_SentEvents.Limit())
    {
        error = kNoResources;
        return false;
    }
    uint8_t number = 0;
    if (info.flags & kQosFragmented)
    {
        // The same counter as Send uses, so a multicast and an ordinary message on one channel do
        // not get the same number in turn.
        uint8_t& counter = u.fragmentMessage[m_MulticastChannel];
        counter = counter == 255 ? 1 : static_cast<uint8_t>(counter + 1);
        number = counter;
    }
    for (size_t i = 0; i < m_MulticastPieces.size(); ++i)
    {
        SentEvent* e = AcquireSent(u, m_MulticastChannel);
        if (e == nullptr)
        {
            error = kNoResources;
            return false;
        }
        // The reference is added before the event is queued, as the transport thread may send and
        // release the body right after.
        InterThreadCommunicationBus<PacketBuffer>::AddReference(m_MulticastPieces[i]);
        e->body = m_MulticastPieces[i];
        if (info.flags & kQosFragmented)
        {
            e->fragmentedMessage = number;
            e->fragmentIndex = static_cast<uint8_t>(i);
            e->fragmentCount = static_cast<uint8_t>(m_MulticastPieces.size());
        }
        if (info.flags & kQosStateUpdate)
            PutState(u, e);
        else
            PushSent(u, e);
    }
    return true;
}

// Gives up only the references the start took. Pieces still queued for some connection live on
// until the last of those is released.
bool VirtualUserHost::FinishSendMulticast(uint8_t& error)
{
    error = kOk;
    if (!m_MulticastPrepared)
    {
        LogError("No Multicast operation was invoked");
        error = kWrongOperation;
        return false;
    }
    for (PacketBuffer* piece : m_MulticastPieces)
        m_Buses->sentMessages.ProducerReleaseHeld(piece);
    m_MulticastPieces.clear();
    m_MulticastPrepared = false;
    return true;
}

void VirtualUserHost::SetBroadcastCredentials(uint32_t key, uint32_t version, uint32_t subversion, uint8_t& error)
{
    error = kOk;
    m_BroadcastKey.store(key, std::memory_order_relaxed);
    m_BroadcastVersion.store(version, std::memory_order_relaxed);
    m_BroadcastSubversion.store(subversion, std::memory_order_relaxed);
}

// Valid only after PopData has returned a broadcast event, and until it is called again. The
// address is where the packet came from, while the port is the one the announcement names.
std::string VirtualUserHost::GetBroadcastConnectionInfo(int& port, uint8_t& error)
{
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
    error = kOk;
    length = 0;
    if (!m_Broadcast)
    {
        LogError("No diecovery message received");
        error = kWrongOperation;
        return;
    }
    // Set before the size check, so a caller whose buffer is too small learns the size needed and
    // can call again.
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
    return ValidConnection(connection, error, true) ? m_Users[connection]->rtt.load(std::memory_order_relaxed) : 0;
}

uint32_t VirtualUserHost::GetNetworkLostPacketNum(uint16_t connection, uint8_t& error)
{
    return ValidConnection(connection, error, true) ? m_Users[connection]->totalLost.load(std::memory_order_relaxed) : 0;
}

uint32_t VirtualUserHost::GetPacketSentRate(uint16_t connection, uint8_t& error)
{
    if (!ValidConnection(connection, error, true))
        return 0;
    const UsrConnection& c = *m_Users[connection];
    // Packets counted between the last two pings, scaled to a second by the configured ping
    // interval: 25 packets with PingTimeout 500 give 50. The divisor is at least 1, as the timeout
    // may be set to 0.
    return c.sentLastInterval.load(std::memory_order_relaxed) * 1000 / std::max<uint32_t>(1, c.config->Profile().PingTimeout);
}

uint32_t VirtualUserHost::GetPacketReceivedRate(uint16_t connection, uint8_t& error)
{
    if (!ValidConnection(connection, error, true))
        return 0;
    const UsrConnection& c = *m_Users[connection];
    return c.receivedLastInterval.load(std::memory_order_relaxed) * 1000 / std::max<uint32_t>(1, c.config->Profile().PingTimeout);
}

std::string VirtualUserHost::GetConnectionInfo(uint16_t connection, int& port, uint64_t& networkId, uint16_t& node,
                                               uint8_t& error)
{
    port = 0;
    networkId = 0;
    node = 0;
    if (!ValidConnection(connection, error, true))
        return std::string();
    const UsrConnection& c = *m_Users[connection];
    // These are plain fields, not atomics. Confirm writes them before the state leaves the
    // handshake, and the check above has seen the connected state.
    networkId = c.networkId;
    node = c.peerNode;
    char host[128] = {};
    ExtractAddress(reinterpret_cast<const sockaddr*>(&c.address), c.addressLength, host, sizeof(host), &port);
    return host;
}

// Age of a peer's timestamp on this side's clock. With an offset of -3930, a peer time of 5000
// read at 1110 gives -3890 + 3930 = 40 ms. Without a measured round trip the offset means nothing,
// so that is an error; a negative age, from an imprecise offset, becomes 0.
uint32_t VirtualUserHost::GetRemoteDelayTimeMS(uint16_t connection, uint32_t peerTimestamp, uint32_t now,
                                               uint8_t& error)
{
    if (!ValidConnection(connection, error, true))
        return 0;
    const UsrConnection& u = *m_Users[connection];
    if (!u.hasRtt.load(std::memory_order_relaxed))
    {
        error = kWrongOperation;
        return 0;
    }
    // The peer's time on this side's clock is the time plus the offset.
    const int64_t delay = int64_t(int32_t(now - peerTimestamp)) - u.clockOffset.load(std::memory_order_relaxed);
    return delay > 0 ? static_cast<uint32_t>(delay) : 0;
}

int32_t VirtualUserHost::GetConnectionState(uint16_t connection)
{
    return connection < m_Users.size() ? m_Users[connection]->state.load() : -1;
}

uint32_t VirtualUserHost::GetSendInterval(uint16_t connection)
{
    return connection < m_Users.size() ? m_Users[connection]->sendInterval.load(std::memory_order_relaxed) : 0;
}
// Registers the host itself with a relay. As the code uses it, the state is 1 when idle, 4 while
// asking, 8 when registered but not reported, 12 when reported, 2 when leaving is asked and 3 when
// gone but not reported. Only in state 1 may the user side write m_Relay.
bool VirtualUserHost::ConnectAsNetworkHost(const char* address, unsigned short port, uint64_t networkId,
                                           uint64_t sourceId, uint16_t nodeId, uint32_t now, uint8_t& error)
{
    error = kOk;
    const uint32_t state = m_RelayState.load();
    if (state != 1)
    {
        LogError("Network host has been already existed state={%d}", int(state));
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
    // Written while the transport thread leaves the registration alone (state 1), published by the state.
    m_Relay = relay;
    m_RelayState.store(4);
    return true;
}

// Outside state 12 the call reports an error, yet still asks to leave in every state but 1, so a
// registration in progress is also ended.
void VirtualUserHost::DisconnectNetworkHost(uint8_t& error)
{
    error = kOk;
    uint32_t state = m_RelayState.load();
    if (state != 12)
    {
        LogError("Host in the wrong state {%d}", int(state));
        error = kWrongOperation;
    }
    // A host with no registration has nothing to leave (and no disconnect to report). The transport
    // thread may move the state meanwhile: the leave is asked of whatever state it reached.
    while (state != 1 && !m_RelayState.compare_exchange_weak(state, 2))
    {
    }
}

// Reports each change once by moving the state on: 8 to 12 for the connect, 3 to 1 for the
// disconnect. A failed exchange puts the real state into the variable, which the second test uses.
// A new registration is possible only after the disconnect has been taken here.
int VirtualUserHost::PopRelayHostData(uint8_t& error)
{
    error = kOk;
    uint32_t state = 8;
    if (m_RelayState.compare_exchange_strong(state, 12))
        return kConnectEvent;
    if (state == 3)
    {
        // Nothing of the registration is read by the transport thread from here on.
        m_RelayState.store(1);
        return kDisconnectEvent;
    }
    return kNothingEvent;
}

uint32_t VirtualUserHost::GetRelayHostState() { return m_RelayState.load(); }

// Relies on UpdateSend, the only way here, having checked the socket.
void VirtualUserHost::SendToRelay(const uint8_t* data, size_t length)
{
    if (m_Socket->Send(data, length, reinterpret_cast<const sockaddr*>(&m_Relay.address), m_Relay.addressLength) < 0)
        LogError("Error: sent failed\n");
}

// One step of the host's registration in each send pass: repeat the request, keep it alive or
// leave. In states 1 and 3 it touches nothing, as the user side may be writing m_Relay.
void VirtualUserHost::RelayHostUpdate(uint32_t now)
{
    const ONETConnectionProfile& p = m_Topology.DefaultConfig().Profile();
    uint8_t bytes[kRelayConnectSize];
    switch (m_RelayState.load())
    {
    case 4:
        // Unsigned difference, right across a clock wrap. The user side sets the time one past the
        // interval, so with 5000 the first difference is at least 5001 and the request goes out at
        // once.
        if (now - m_Relay.lastPacket <= p.RelayConnectRetryInterval)
            return;
        if (m_Relay.attemptsLeft > 0)
            --m_Relay.attemptsLeft;
        if (m_Relay.attemptsLeft == 0)
        {
            LogWarning("Cannot connect to relay server after {%d} attempt", int(p.MaxConnectionAttempt));
            m_RelayState.store(3);
            return;
        }
        {
            RelayConnect connect;
            connect.networkId = m_Relay.networkId;
            connect.sourceId = m_Relay.sourceId;
            connect.nodeId = m_Relay.nodeId;
            // Number 0 marks the host's own registration; answers with any other number go to that
            // connection.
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
        // A node is known only after the relay has accepted the host; before that there is nothing
        // to take back, and only the state changes.
        if (m_Relay.hasOwnNode)
            SendToRelay(bytes, WriteRelayDisconnect(bytes, m_Relay.ownNode));
        m_RelayState.store(3);
        return;
    default:
        return;
    }
}


// Splits relay answers between single connections and the host's registration, and changes the
// latter only if the packet comes from the registered relay.
void VirtualUserHost::HandleRelayPacket(const SystemPacket& packet, const sockaddr* from, socklen_t fromLength,
                                        uint32_t now)
{
    if (packet.type == kRelayConnect && packet.relay.connection != 0)
    {
        HandleConnectionRelayAnswer(packet.relay, from, fromLength, now);
        return;
    }
    // Only the relay server the host registered with may change its registration.
    // Idle or gone, the registration is the user side's (it may be written anew).
    const uint32_t state = m_RelayState.load();
    // The state is tested first, so the address is not read while the user side may be replacing
    // it.
    if (state == 1 || state == 3 ||
        !SameEndPoint(from, fromLength, reinterpret_cast<const sockaddr*>(&m_Relay.address)))
        return;
    if (packet.type == kRelayDisconnect)
    {
        if (state != 8 && state != 12)
            LogError("Log: host has been already disconnected\n");
        else if (packet.networkId != m_Relay.networkId)
            LogError("Log: disconnection packet for network {%llX} doesn't match host network {%llX}\n",
                     static_cast<unsigned long long>(packet.networkId),
                     static_cast<unsigned long long>(m_Relay.networkId));
        else
            m_RelayState.store(3);
        return;
    }
    if (state != 4)
        return;
    if (packet.relay.error != 0)
    {
        LogError("Error: host connection request failed with error code {%d}\n", int(packet.relay.error));
        m_RelayState.store(3);
    }
    else if (packet.relay.first != packet.relay.second)
    {
        LogError("Error: host connection request failed host nodeid assignment\n");
        m_RelayState.store(3);
    }
    else
    {
        // The node is written before state 8 is stored, since the keep-alive branch reads it from
        // then on.
        m_Relay.ownNode = packet.relay.first;
        m_Relay.hasOwnNode = true;
        m_RelayState.store(8);
    }
}

// Takes the relay's answer for one connection: an error closes it, even when the route was already
// up, and a success gives it its route. The sender must be the relay the connection was told to
// use.
void VirtualUserHost::HandleConnectionRelayAnswer(const RelayAnswer& answer, const sockaddr* from,
                                                  socklen_t fromLength, uint32_t now)
{
    if (answer.connection >= m_Connections.size())
    {
        LogError("Log: malformed connection packet from relay come in, connection id is not in the allowed range\n");
        return;
    }
    NetConnection& c = *m_Connections[answer.connection];
    const int32_t state = State(c);
    const bool routed = state == kStateConnectAsked || state == kStateIncoming ||
                        state == kStateConnectedUnreported || state == kStateConnected;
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
    // A repeated answer to a resent request must not change the nodes or restart the connect.
    if (c.relay.state == 12)
        return;
    // A peer node the user named is kept; only when it was 0 is the relay's choice taken.
    c.relay.ownNode = answer.second;
    if (c.relay.peerNode == 0)
        c.relay.peerNode = answer.first;
    c.relay.state = 12;
    Publish(c);
    // The route is what the connect request waited for: it goes with the next tick rather than a whole
    // retry interval later.
    m_Timer.Disarm(c.timer);
    // A delay of 0 is raised by Arm to one step of the wheel, so DoConnect runs at the next tick
    // and, with relay state 12, asks the peer.
    ArmConnect(c, 0, now);
}

// Leaves an order like Connect, but with the relay's address and the peer named by its node. The
// bandwidth limit goes along and applies to relayed connections only. The address is resolved into
// a local first, so a failure leaves the slot's old order as it was.
uint16_t VirtualUserHost::ConnectToNetworkPeer(const char* address, unsigned short port, uint16_t special,
                                               uint16_t peerNode, uint64_t networkId, uint64_t sourceId,
                                               uint16_t nodeId, int32_t bytesPerSecond, float bucketFactor,
                                               uint32_t now, uint8_t& error)
{
    error = kOk;
    const uint16_t slot = FindFreeSlot(special);
    if (slot == 0)
    {
        LogWarning("No free connection");
        error = kNoResources;
        return 0;
    }
    UsrConnection& u = *m_Users[slot];
    sockaddr_storage resolved{};
    const int length = address != nullptr && address[0] != '\0'
                           ? PrepareUDPAddress(address, port, reinterpret_cast<sockaddr*>(&resolved), sizeof(resolved),
                                               m_Family)
                           : -1;
    if (length <= 0)
    {
        u.state.store(kStateFree);
        LogError("Wrong ip address {%s} or port {%d}", address ? address : "", port);
        error = kWrongOperation;
        return 0;
    }
    (void)now; // the network side's clock starts the connection
    u.orderAddress = resolved;
    u.orderAddressLength = static_cast<socklen_t>(length);
    u.orderRelayed = true;
    u.orderRelay = RelayUser();
    u.orderRelay.networkId = networkId;
    u.orderRelay.sourceId = sourceId;
    u.orderRelay.nodeId = nodeId;
    u.orderRelay.peerNode = peerNode;
    u.orderBytesPerSecond = bytesPerSecond;
    u.orderBucketFactor = bucketFactor;
    u.state.store(kStateConnectAsked);
    return slot;
}

uint32_t VirtualUserHost::GetConnectionRelayState(uint16_t connection)
{
    return connection < m_Users.size() ? m_Users[connection]->relayState.load(std::memory_order_relaxed) : 0;
}
} // namespace ONET
