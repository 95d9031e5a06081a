/*
 * Turns the transport's packets into structures and back, and decides which received messages are
 * handed on. ClassifyDatagram sorts a datagram first: connection 0 means a system packet, for
 * ReadSystemPacket, and a known connection's packet has the layout that PacketReceiver::Receive
 * walks message by message. Receive tests a reliable id in ReliableWindow, hands the payload on by
 * the channel's qos and records the id only afterwards. AckWindow is the sender's counterpart, fed
 * with the ack id and mask of a packet header. Byte order differs between fields, so a writer and
 * its reader have to change together.
 */
#include "Runtime/Networking/ONET/ONETWire.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Networking/ONET/ONETLog.h"

namespace ONET
{
const uint8_t LibVersion[4] = {1, 0, 1, 0};
const uint8_t ONETRelayVersion[4] = {0, 1, 1, 0};

namespace
{
// High byte first: 0x1234 becomes 12 34. The LE variants write 34 12; the layouts below mix both
// orders, so the two are not interchangeable.
void Put16(uint8_t* out, uint16_t v)
{
    out[0] = static_cast<uint8_t>(v >> 8);
    out[1] = static_cast<uint8_t>(v);
}
void Put16LE(uint8_t* out, uint16_t v)
{
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void Put32LE(uint8_t* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64LE(uint8_t* out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* in) { return static_cast<uint16_t>((in[0] << 8) | in[1]); }
uint16_t Get16LE(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }
uint32_t Get32(const uint8_t* in)
{
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}
uint32_t Get32LE(const uint8_t* in)
{
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
}
uint64_t Get64LE(const uint8_t* in)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | in[i];
    return v;
}

// Compares counters that wrap around. For 8 bits half is 128: 3 is later than 250, since 3 - 250
// wraps to 9, while 250 is not later than 3.
template<typename T>
bool IsLater(T a, T b)
{
    const T half = static_cast<T>(T(1) << (sizeof(T) * 8 - 1));
    const T diff = static_cast<T>(a - b);
    if (diff >= 1 && diff <= half - 1)
        return true;
    // Only a distance of exactly half gets this far with a true result, and the smaller number
    // then counts as later: 0 is later than 128, but 128 is not later than 0.
    return b > a && static_cast<T>(b - a) >= half;
}
} // namespace

bool IsLater8(uint8_t a, uint8_t b) { return IsLater<uint8_t>(a, b); }
bool IsLater16(uint16_t a, uint16_t b) { return IsLater<uint16_t>(a, b); }
bool IsLater32(uint32_t a, uint32_t b) { return IsLater<uint32_t>(a, b); }

size_t WriteSystemHeader(uint8_t* out, const SystemHeader& header)
{
    // Two zero bytes stand where a connection packet has its connection id, so ClassifyDatagram
    // takes the datagram for a system packet.
    out[0] = 0;
    out[1] = 0;
    out[2] = header.type;
    Put16(out + 3, header.packetId);
    Put16LE(out + 5, header.sessionId);
    Put16(out + 7, header.senderConnection);
    Put16(out + 9, header.receiverConnection);
    return 11;
}

size_t WriteConnectRequest(uint8_t* out, const ConnectRequest& request)
{
    WriteSystemHeader(out, request.header);
    // The version goes out in reverse, 0 1 0 1 for the {1, 0, 1, 0} above; ReadConnectRequest
    // accepts both orders.
    for (int i = 0; i < 4; ++i)
        out[11 + i] = LibVersion[3 - i];
    Put32LE(out + 15, request.configCRC);
    if (request.header.type != kRelayConnectRequest)
        return kConnectRequestSize;
    Put16(out + 19, request.ownRelayNode);
    Put16(out + 21, request.peerRelayNode);
    Put64LE(out + 23, request.networkId);
    return kRelayConnectRequestSize;
}

size_t WriteDisconnect(uint8_t* out, const SystemHeader& header, uint8_t reason)
{
    SystemHeader h = header;
    h.type = kDisconnect;
    h.packetId = 0;
    WriteSystemHeader(out, h);
    memcpy(out + 11, LibVersion, 4);
    out[15] = reason;
    return kDisconnectSize;
}

size_t WritePing(uint8_t* out, const Ping& ping)
{
    SystemHeader h = ping.header;
    h.type = kPing;
    WriteSystemHeader(out, h);
    Put32(out + 11, ping.sendTime);
    Put32(out + 15, ping.echoedTime);
    Put32(out + 19, ping.echoDelay);
    out[23] = ping.overflowDrop;
    out[24] = ping.networkLoss;
    Put16(out + 25, ping.receiverSession);
    return kPingSize;
}

size_t WriteRelayConnect(uint8_t* out, const RelayConnect& connect)
{
    out[0] = 0;
    out[1] = 0;
    out[2] = kRelayConnect;
    memcpy(out + 3, ONETRelayVersion, 4);
    Put64LE(out + 7, connect.networkId);
    Put64LE(out + 15, connect.sourceId);
    Put16(out + 23, connect.nodeId);
    Put16(out + 25, connect.connection);
    return kRelayConnectSize;
}

namespace
{
size_t WriteRelayShort(uint8_t* out, uint8_t type, uint16_t ownNode)
{
    out[0] = 0;
    out[1] = 0;
    out[2] = type;
    Put16(out + 3, ownNode);
    return 5;
}
} // namespace

size_t WriteRelayDisconnect(uint8_t* out, uint16_t ownNode) { return WriteRelayShort(out, kRelayDisconnect, ownNode); }
size_t WriteRelayKeepAlive(uint8_t* out, uint16_t ownNode) { return WriteRelayShort(out, kRelayKeepAlive, ownNode); }

size_t WriteBroadcast(uint8_t* out, size_t maxPacketSize, const Broadcast& broadcast)
{
    // Without this check the subtraction below would wrap to a huge size. Returning 0 means
    // nothing was written.
    if (maxPacketSize < kBroadcastHeaderSize)
        return 0;
    out[0] = 0;
    out[1] = 0;
    out[2] = kBroadcastDiscovery;
    Put16(out + 3, broadcast.port);
    Put32(out + 5, broadcast.key);
    memset(out + 9, 0, 32);
    Put32(out + 41, broadcast.version);
    Put32(out + 45, broadcast.subversion);
    // A message that does not fit is cut rather than refused: with room for 100 bytes after the
    // header, a 130-byte message goes out as its first 100.
    const size_t n = std::min(broadcast.messageLength, maxPacketSize - kBroadcastHeaderSize);
    if (n > 0)
        memcpy(out + kBroadcastHeaderSize, broadcast.message, n);
    return kBroadcastHeaderSize + n;
}

bool ReadSystemHeader(const uint8_t* data, size_t length, SystemHeader& header)
{
    if (length < 11 || data[0] != 0 || data[1] != 0)
        return false;
    header.type = data[2];
    header.packetId = Get16(data + 3);
    header.sessionId = Get16LE(data + 5);
    header.senderConnection = Get16(data + 7);
    header.receiverConnection = Get16(data + 9);
    return true;
}

bool ReadConnectRequest(const uint8_t* data, size_t length, ConnectRequest& request)
{
    if (!ReadSystemHeader(data, length, request.header))
        return false;
    const uint8_t type = request.header.type;
    // Each type has one exact length, which also covers the fixed-offset reads below. On false the
    // request's header may already be overwritten.
    if (!((type == kConnectRequest && length == kConnectRequestSize) ||
          (type == kRelayConnectRequest && length == kRelayConnectRequestSize)))
        return false;
    bool reversed = true, inOrder = true;
    for (int i = 0; i < 4; ++i)
    {
        reversed = reversed && data[11 + i] == LibVersion[3 - i];
        inOrder = inOrder && data[11 + i] == LibVersion[i];
    }
    // A different version still returns true; the caller learns of it from this field.
    request.versionMatches = reversed || inOrder;
    request.configCRC = Get32LE(data + 15);
    if (type == kRelayConnectRequest)
    {
        request.ownRelayNode = Get16(data + 19);
        request.peerRelayNode = Get16(data + 21);
        request.networkId = Get64LE(data + 23);
    }
    return true;
}

// Accepts the checksum in either byte order: a field of 0x11223344 matches a crc of 0x11223344 or
// 0x44332211.
bool CRCMatches(uint32_t field, uint32_t crc) { return field == crc || __builtin_bswap32(field) == crc; }

bool ReadDisconnect(const uint8_t* data, size_t length, SystemHeader& header, uint8_t& reason)
{
    if (length != kDisconnectSize || !ReadSystemHeader(data, length, header) || header.type != kDisconnect)
        return false;
    reason = data[15];
    return true;
}

bool ReadPing(const uint8_t* data, size_t length, Ping& ping)
{
    if (length != kPingSize || !ReadSystemHeader(data, length, ping.header) || ping.header.type != kPing)
        return false;
    ping.sendTime = Get32(data + 11);
    ping.echoedTime = Get32(data + 15);
    ping.echoDelay = Get32(data + 19);
    ping.overflowDrop = data[23];
    ping.networkLoss = data[24];
    ping.receiverSession = Get16(data + 25);
    return true;
}

bool ReadRelayConnect(const uint8_t* data, size_t length, RelayConnect& connect)
{
    if (length != kRelayConnectSize || data[0] != 0 || data[1] != 0 || data[2] != kRelayConnect ||
        memcmp(data + 3, ONETRelayVersion, 4) != 0)
        return false;
    connect.networkId = Get64LE(data + 7);
    connect.sourceId = Get64LE(data + 15);
    connect.nodeId = Get16(data + 23);
    connect.connection = Get16(data + 25);
    return true;
}

bool ReadRelayAnswer(const uint8_t* data, size_t length, RelayAnswer& answer)
{
    if (length != kRelayAnswerSize || data[0] != 0 || data[1] != 0 || data[2] != kRelayConnect)
        return false;
    answer.error = data[3];
    answer.connection = Get16(data + 4);
    answer.first = Get16(data + 6);
    answer.second = Get16(data + 8);
    return true;
}

bool ReadRelayDisconnect(const uint8_t* data, size_t length, uint64_t& networkId)
{
    if (length != kRelayDisconnectAnswerSize || data[0] != 0 || data[1] != 0 || data[2] != kRelayDisconnect)
        return false;
    networkId = Get64LE(data + 3);
    return true;
}

bool ReadBroadcast(const uint8_t* data, size_t length, Broadcast& broadcast)
{
    if (length < kBroadcastHeaderSize || data[0] != 0 || data[1] != 0 || data[2] != kBroadcastDiscovery)
        return false;
    broadcast.port = Get16(data + 3);
    broadcast.key = Get32(data + 5);
    for (int i = 9; i < 41; ++i)
        if (data[i] != 0)
            return false;
    broadcast.version = Get32(data + 41);
    broadcast.subversion = Get32(data + 45);
    // Points into the received datagram, not to a copy, so it is valid only as long as data is.
    // The length may be 0.
    broadcast.message = data + kBroadcastHeaderSize;
    broadcast.messageLength = length - kBroadcastHeaderSize;
    return true;
}

// The base is 6 bytes: connection, packet id, session id. Ack mode 1 adds a 2-byte ack id and a
// 4-byte mask, 12 in all; mode 2 has an 8-byte mask, 16 in all.
size_t PacketHeaderSize(uint32_t ackMode) { return ackMode == 1 ? 12 : ackMode == 2 ? 16 : 6; }

size_t WritePacketHeader(uint8_t* out, uint32_t ackMode, const PacketHeader& header)
{
    Put16(out, header.connection);
    Put16(out + 2, header.packetId);
    Put16LE(out + 4, header.sessionId);
    if (ackMode == 1 || ackMode == 2)
        Put16(out + 6, header.ackId);
    if (ackMode == 1)
        Put32(out + 8, static_cast<uint32_t>(header.ackMask));
    else if (ackMode == 2)
        Put64LE(out + 8, header.ackMask);
    return PacketHeaderSize(ackMode);
}

size_t WriteMessageHeader(uint8_t* out, uint8_t qos, const MessageHeader& header)
{
    const QosInfo info = convert_qos(qos);
    out[0] = header.channel;
    // Fifteen bits of length with the combined flag on top: a combined message of 300 (0x012C) is
    // written as 0x812C. Receive takes the length to include this header, so the caller must count
    // it.
    Put16(out + 1, static_cast<uint16_t>((header.length & 0x7FFF) | (header.combined ? 0x8000 : 0)));
    size_t at = 3;
    if (info.flags & kQosReliable)
    {
        Put16(out + at, header.reliableId);
        at += 2;
    }
    // Fragmented takes precedence over the sequence flags, as in Receive, so a message has
    // fragment bytes or a sequence byte, not both. A reliable fragmented header is 3 + 2 + 3 = 8
    // bytes.
    if (info.flags & kQosFragmented)
    {
        out[at++] = header.fragmentedMessage;
        out[at++] = header.fragmentIndex;
        out[at++] = header.fragmentCount;
    }
    else if (info.flags & (kQosSequenced | kQosStateUpdate))
        out[at++] = header.sequence;
    return at;
}

DatagramKind ClassifyDatagram(const uint8_t* data, size_t length, uint16_t connectionCount, uint16_t& connection)
{
    if (length <= 5)
    {
        LogWarning("Warning: Received packet has size less than Packet header, possible hack attack\n");
        return DatagramKind::kDropped;
    }
    // Set even when the result is kDropped for an id out of range; a datagram that is too short
    // leaves it untouched. Id 0 is taken by system packets, so connections start at 1.
    connection = Get16(data);
    if (connection == 0)
        return DatagramKind::kSystem;
    if (connection >= connectionCount)
    {
        LogWarning("Warning: wrong connectionId in received user packet\n");
        return DatagramKind::kDropped;
    }
    return DatagramKind::kConnection;
}

bool ReadSystemPacket(const uint8_t* data, size_t length, uint16_t connectionCount, SystemPacket& packet)
{
    if (length < 3)
        return false;
    packet.type = data[2];
    if (packet.type == kBroadcastDiscovery)
        return ReadBroadcast(data, length, packet.broadcast);
    // The relay's answers are shorter than a system header: 10 bytes, and 11 for its disconnect.
    if (length < 12 && length != kRelayAnswerSize &&
        !(length == kRelayDisconnectAnswerSize && packet.type == kRelayDisconnect))
    {
        LogWarning("Warning: received system packet has size less than system message header, possible hack "
                   "attack\n");
        return false;
    }
    // The relay's types are settled before ReadSystemHeader because their bytes from offset 3 on
    // have another meaning.
    if (packet.type == kRelayConnect)
    {
        if (!ReadRelayAnswer(data, length, packet.relay))
        {
            LogWarning("Log: malformed connection packet from relay come in\n");
            return false;
        }
        return true;
    }
    if (packet.type == kRelayDisconnect)
    {
        if (!ReadRelayDisconnect(data, length, packet.networkId))
        {
            LogWarning("Log: malformed disconnection packet from relay come in\n");
            return false;
        }
        return true;
    }
    // A 10-byte packet of another type would end inside its own header.
    if (!ReadSystemHeader(data, length, packet.header))
    {
        LogWarning("Warning: received system packet has size less than system message header, possible hack "
                   "attack\n");
        return false;
    }
    if (packet.header.receiverConnection >= connectionCount)
    {
        LogWarning("Warning: received system packet has wrong connection id\n");
        return false;
    }
    switch (packet.type)
    {
    case kConnectRequest:
    case kRelayConnectRequest:
        return ReadConnectRequest(data, length, packet.connect);
    case kDisconnect:
        return ReadDisconnect(data, length, packet.header, packet.reason);
    case kPing:
        if (!ReadPing(data, length, packet.ping))
        {
            LogWarning("Warning: malformed ping received\n");
            return false;
        }
        return true;
    default:
        LogWarning("Warning: received unknown type of system request\n");
        return false;
    }
}

// ---- replay protection

void ReplayWindow::Start(uint16_t newest)
{
    // Bit n of the mask stands for packet m_Newest - n. All ones marks the 31 packets before the
    // first one as already seen, so a late one of those is refused.
    m_Started = true;
    m_Newest = newest;
    m_Mask = 0xFFFFFFFFu;
}

bool ReplayWindow::Accept(uint16_t packetId, int32_t& lost)
{
    lost = 0;
    if (!m_Started)
        return true;
    // Distance ahead, modulo 65536: with newest 65534, packet 1 gives 3. A packet behind wraps to
    // a large value: one behind gives 65535.
    const uint16_t k = static_cast<uint16_t>(packetId - m_Newest);
    if (k == 0)
        return false;
    if (k >= 32767)
    {
        const uint16_t behind = static_cast<uint16_t>(m_Newest - packetId);
        if (behind >= 1 && behind <= 31)
        {
            if (m_Mask & (1u << behind))
                return false;
            // A late packet is recorded too, so a copy of it cannot pass a second time.
            m_Mask |= 1u << behind;
        }
        return true;
    }
    if (k <= 32)
    {
        // From newest 10, packet 13 gives k = 3 and reports two lost, 11 and 12. If 11 turns up
        // later it is accepted, but the count is not taken back.
        lost = k - 1;
        m_Newest = packetId;
        // Shifted in 64 bits because k can be 32, a shift a 32-bit value does not allow. The gap's
        // bits become 0, so late packets can still fill them.
        m_Mask = static_cast<uint32_t>((static_cast<uint64_t>(m_Mask) << k) | 1u);
        return true;
    }
    // Far ahead: accepted without moving the window, and it says nothing about loss.
    return true;
}

// ---- reliable acceptance

void ReliableWindow::Reset()
{
    // Starts as if 0 and the ids before it had arrived, so id 1 is the first one expected and 0
    // counts as a duplicate.
    m_Newest = 0;
    m_Mask = FullMask();
}

ReliableWindow::Result ReliableWindow::Test(uint16_t id) const
{
    // Changes nothing itself; Record is a separate step, so a message that could not be handed on
    // can be accepted when it comes again. Bit n stands for id m_Newest - n.
    const uint64_t mask = m_Mask & FullMask();
    if (IsLater16(id, m_Newest))
    {
        const unsigned k = static_cast<uint16_t>(id - m_Newest);
        if (k > m_Width)
            return kYounger;
        // The k entries that would leave the window must all have arrived.
        const uint64_t top = k >= 64 ? ~0ull : (((1ull << k) - 1) << (m_Width - k));
        // With width 32 and k = 3, top covers bits 29 to 31. A clear bit there is an id that would
        // fall out of the window without having arrived, so the new id has to wait.
        return (mask & top) == top ? kAccepted : kNotAllAcknowledged;
    }
    const unsigned d = static_cast<uint16_t>(m_Newest - id);
    if (d >= m_Width)
        return kOlder;
    return (mask >> d) & 1u ? kDuplicate : kAccepted;
}

void ReliableWindow::Record(uint16_t id)
{
    if (IsLater16(id, m_Newest))
    {
        const unsigned k = static_cast<uint16_t>(id - m_Newest);
        // Moving from 5 to 7 shifts by 2: bit 0 is set for 7, bit 1 stays clear for the absent 6,
        // and 5 is now bit 2. Shifting a 64-bit value by 64 is undefined in C++, hence the
        // separate case.
        m_Mask = ((k >= 64 ? 0ull : (m_Mask << k)) | 1u) & FullMask();
        m_Newest = id;
        return;
    }
    const unsigned d = static_cast<uint16_t>(m_Newest - id);
    if (d < m_Width)
        m_Mask |= 1ull << d;
}

// ---- reliable sequenced reordering

bool ReorderWindow::Insert(uint8_t sequence, std::vector<uint8_t> payload,
                           const std::function<void(const std::vector<uint8_t>&)>& deliver)
{
    // The distance wraps with the 8-bit counter: expecting 254, sequence 1 gives 3. A sequence
    // beyond the slots, or one whose slot is taken, is refused and its payload dropped.
    const unsigned d = static_cast<uint8_t>(sequence - m_Expected);
    if (d >= kSlots)
        return false;
    const unsigned slot = (m_Read + d) % kSlots;
    if (m_Filled[slot])
        return false;
    m_Slots[slot] = std::move(payload);
    m_Filled[slot] = true;
    // Delivers as far as the run is unbroken. Expecting 5, a 7 is kept two slots on; 5 is
    // delivered as it comes, and 6 then releases both 6 and 7. m_Read and m_Expected must advance
    // together, since a slot is found from both.
    while (m_Filled[m_Read])
    {
        deliver(m_Slots[m_Read]);
        m_Slots[m_Read].clear();
        m_Filled[m_Read] = false;
        m_Read = (m_Read + 1) % kSlots;
        ++m_Expected;
    }
    return true;
}

// ---- the sending side's acknowledgement ring

bool AckWindow::Push(uint16_t id)
{
    // A full window refuses the id until Apply has retired some. Ids have to be pushed in
    // consecutive order, because Apply finds an entry by its distance from the newest.
    if (m_Ids.size() >= m_Width)
        return false;
    m_Ids.push_back(id);
    m_Acked.push_back(false);
    m_Newest = id;
    return true;
}

// Marks the ids that a received ack header confirms and appends the newly confirmed ones to
// acknowledged. Bit j stands for ackId - j. With 7, 8, 9, 10 pushed, ackId 9 and mask 101 (binary)
// confirm 9 and 7; only 7 is retired, as 8 is still open.
bool AckWindow::Apply(uint16_t ackId, uint64_t mask, uint16_t connection, std::vector<uint16_t>& acknowledged)
{
    // An ackId just past the newest pushed id wraps to 65535 and is refused like one that is too
    // old.
    const unsigned o = static_cast<uint16_t>(m_Newest - ackId);
    if (o >= 513)
    {
        LogWarning("Warning: Incoming message has out of window acknowledged id; connection {%d} ack Id {%d} out Id "
                   "{%d}\n",
                   connection, ackId, m_Newest);
        return false;
    }
    for (unsigned j = 0; j < 64 && o + j < m_Ids.size(); ++j)
    {
        if (!((mask >> j) & 1u))
            continue;
        const size_t index = m_Ids.size() - 1 - (o + j);
        // Masks of successive packets can repeat a bit, so an id is reported the first time only.
        if (!m_Acked[index])
        {
            m_Acked[index] = true;
            acknowledged.push_back(m_Ids[index]);
        }
    }
    // Only the confirmed run at the old end goes; a gap keeps the later entries in place so that
    // positions still match ids.
    size_t retired = 0;
    while (retired < m_Ids.size() && m_Acked[retired])
        ++retired;
    m_Ids.erase(m_Ids.begin(), m_Ids.begin() + static_cast<std::ptrdiff_t>(retired));
    m_Acked.erase(m_Acked.begin(), m_Acked.begin() + static_cast<std::ptrdiff_t>(retired));
    return true;
}

// ---- connection packets

PacketReceiver::PacketReceiver(const ConnectionConfig& config, uint16_t connection, uint16_t hostMaxPacketSize,
                               size_t receiveCapacity)
    : m_Config(config), m_Connection(connection), m_HostMaxPacketSize(hostMaxPacketSize),
      m_ReceiveCapacity(receiveCapacity), m_Reliable(config.Profile().AckMode == 2 ? 64 : 32)
{
    // The reliable window built above is 64 wide for ack mode 2 and 32 otherwise, which is as many
    // ids as a 64-bit or 32-bit ack mask can hold.
    Reset();
}

void PacketReceiver::Reset()
{
    // The reset also drops messages not yet taken. Each channel's qos and its flags are stored
    // here once, so Receive need not convert them per message.
    m_Channels.assign(m_Config.ChannelCount(), ChannelState());
    for (uint8_t c = 0; c < m_Config.ChannelCount(); ++c)
    {
        m_Channels[c].qos = m_Config.Channel(c);
        m_Channels[c].info = convert_qos(m_Channels[c].qos);
    }
    m_Replay.Reset();
    m_Reliable.Reset();
    m_Received.clear();
    m_LastAckId = 0;
    m_LastAckMask = 0;
    m_OverflowBytes = 0;
    m_AckRequested = false;
}

// Formats and logs the reason and returns kErrorBadMessage, so Receive can stop with a single
// return statement. It closes nothing itself; the caller has to act on the error code. Text beyond
// 383 characters is cut.
int PacketReceiver::Close(const char* format, ...)
{
    char text[384];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LogWarning("%s", text);
    return kErrorBadMessage;
}

// Appends one message, or returns false when the list is at capacity. The overflow count then
// grows by header.length, which includes the message header, not by the payload alone.
bool PacketReceiver::Deliver(uint8_t channel, const uint8_t* payload, size_t length, const MessageHeader& header)
{
    if (m_Received.size() >= m_ReceiveCapacity)
    {
        m_OverflowBytes += header.length;
        return false;
    }
    ReceivedMessage message;
    message.channel = channel;
    // A payload inside the current packet can be kept as an offset, which holds only while the
    // packet's bytes do. Bytes from the reorder window lie outside it and are copied.
    if (m_Borrowing && m_Packet != nullptr && payload >= m_Packet && payload + length <= m_Packet + m_PacketLength)
    {
        message.offset = static_cast<int32_t>(payload - m_Packet);
        message.length = static_cast<uint16_t>(length);
    }
    else
        message.payload.assign(payload, payload + length);
    message.fragmentedMessage = header.fragmentedMessage;
    message.fragmentIndex = header.fragmentIndex;
    message.fragmentCount = header.fragmentCount;
    m_Received.push_back(std::move(message));
    return true;
}

bool PacketReceiver::AcceptFragment(ChannelState& state, const MessageHeader& header)
{
    // The peer chooses these bytes; a slot index must stay inside its count.
    if (header.fragmentCount == 0 || header.fragmentCount > kMaxFragments ||
        header.fragmentIndex >= header.fragmentCount)
        return false;
    // Unreliable fragments pass on the range checks alone and leave the channel's fragment state
    // untouched.
    if (!(state.info.flags & kQosReliable))
        return true;
    if (!state.fragmentsOutstanding)
    {
        // Numbers run from 1 to 255 and skip 0: after 255 comes 1. Another number is refused until
        // its turn, so reliable fragmented messages go one at a time.
        const uint8_t next = state.lastFragmentMessage == 255 ? 1 : static_cast<uint8_t>(state.lastFragmentMessage + 1);
        if (header.fragmentedMessage != next)
            return false;
        state.fragmentsOutstanding = true;
        state.fragmentMessage = header.fragmentedMessage;
        state.fragmentsSeen = header.fragmentCount; // pieces still to come
    }
    else if (header.fragmentedMessage != state.fragmentMessage)
        return false;
    return true;
}

// The payload is a run of length-prefixed messages: with one-byte lengths, 02 AA BB 01 CC holds
// two, of 2 and 1 bytes. False means malformed and ends Receive with an error; a full list returns
// true with handedOn false, so the reliable id is not recorded.
bool PacketReceiver::SplitCombined(uint8_t channel, const uint8_t* payload, size_t length, const MessageHeader& header,
                                   bool& handedOn)
{
    // The width is not in the packet, so both peers need the same side of the 255 limit in their
    // configuration.
    const size_t width = m_Config.Profile().MaxCombinedReliableMessageSize <= 255 ? 1 : 2;
    // Checked whole first: a combined message is delivered entirely or not at all.
    size_t count = 0;
    for (size_t at = 0; at < length; ++count)
    {
        if (length - at < width)
            return false;
        const size_t n = width == 1 ? payload[at] : (static_cast<size_t>(payload[at]) << 8) | payload[at + 1];
        at += width;
        if (n > length - at)
            return false;
        at += n;
    }
    handedOn = false;
    if (m_Received.size() + count > m_ReceiveCapacity)
    {
        m_OverflowBytes += header.length;
        return true;
    }
    for (size_t at = 0; at < length;)
    {
        const size_t n = width == 1 ? payload[at] : (static_cast<size_t>(payload[at]) << 8) | payload[at + 1];
        at += width;
        // Cannot run out of room, as the whole count was checked above.
        Deliver(channel, payload + at, n, header);
        at += n;
    }
    handedOn = true;
    return true;
}

// A datagram below 6 bytes is ignored with kErrorOk, while a malformed one returns
// kErrorBadMessage; messages handed on before the malformed part stay in the list.
int PacketReceiver::Receive(const uint8_t* data, size_t length)
{
    m_Packet = data;
    m_PacketLength = length;
    if (length < 6)
        return kErrorOk;
    const size_t h = length - 6;
    if (h > m_HostMaxPacketSize)
        return Close("Warning: received not well-formed packet, connection {%d} will be closed\n", m_Connection);
    const uint32_t ackMode = m_Config.Profile().AckMode;
    // Counted from byte 6, the ack fields need 2 + 4 = 6 bytes in mode 1 and 2 + 8 = 10 in mode 2,
    // so the reads below stay inside the packet.
    if ((ackMode == 1 && h <= 5) || (ackMode == 2 && h <= 9))
        return Close("Warning: received packet too short to hold regular acks, connection {%d} will be closed\n",
                     m_Connection);
    if (ackMode == 1)
    {
        m_LastAckId = Get16(data + 6);
        m_LastAckMask = Get32(data + 8);
    }
    else if (ackMode == 2)
    {
        m_LastAckId = Get16(data + 6);
        m_LastAckMask = Get64LE(data + 8);
    }
    size_t at = PacketHeaderSize(ackMode);
    while (at < length)
    {
        const size_t left = length - at;
        if (left < 3)
            return Close("Warning: not well formed packet received; connection. Possible hack attack, connection will "
                         "be closed. Connection {%d}\n",
                         m_Connection);
        const uint8_t* m = data + at;
        MessageHeader header;
        header.channel = m[0];
        if (header.channel >= m_Channels.size())
            return Close("Warning: Received packet contains message for non-existing channel. Possible hack attack, "
                         "connection will be closed. Connection {%d}, channel {%d}\n",
                         m_Connection, header.channel);
        const uint16_t word = Get16(m + 1);
        header.combined = (word & 0x8000) != 0;
        header.length = word & 0x7FFF;
        ChannelState& state = m_Channels[header.channel];
        // A length shorter than the channel's own header is as malformed as one past the end.
        if (header.length > left || header.length < state.info.headerSize)
            return Close("Warning: this packet is not well formed. Possible hack attack, connection will be closed. "
                         "Connection {%d}\n",
                         m_Connection);
        // Moves on before the message is handled, so each continue below goes to the next message.
        at += header.length;
        size_t pos = 3;
        const bool reliable = (state.info.flags & kQosReliable) != 0;
        if (reliable)
        {
            header.reliableId = Get16(m + pos);
            pos += 2;
        }
        if (state.info.flags & kQosFragmented)
        {
            header.fragmentedMessage = m[pos];
            header.fragmentIndex = m[pos + 1];
            header.fragmentCount = m[pos + 2];
            pos += 3;
        }
        else if (state.info.flags & (kQosSequenced | kQosStateUpdate))
            header.sequence = m[pos++];
        const uint8_t* payload = m + pos;
        const size_t payloadLength = header.length - pos;
        // Combining is for plain reliable channels only.
        if (header.combined && state.qos != kONETReliable)
            return Close("Warning: this packet is not well formed. Possible hack attack, connection will be closed. "
                         "Connection {%d}\n",
                         m_Connection);

        // With the list full, the rest of the packet is still checked for form. A reliable message
        // skipped here is neither recorded nor asks for an ack, so a later copy can be accepted.
        if (m_Received.size() >= m_ReceiveCapacity)
        {
            m_OverflowBytes += header.length;
            continue;
        }
        if (reliable)
        {
            const ReliableWindow::Result result = m_Reliable.Test(header.reliableId);
            // A duplicate asks for an ack too, since the earlier ack may have been lost.
            if (result == ReliableWindow::kAccepted || result == ReliableWindow::kDuplicate)
                m_AckRequested = true;
            if (result != ReliableWindow::kAccepted)
            {
                if (result == ReliableWindow::kNotAllAcknowledged)
                    LogWarning("Warning: not all old messages was acknowledged\n");
                else if (result == ReliableWindow::kYounger)
                    LogWarning("Warning: receive reliable message younger than window size last was {%d} incoming is "
                               "{%d}\n",
                               m_Reliable.Newest(), header.reliableId);
                else if (result == ReliableWindow::kOlder)
                    LogWarning("Warning: receive reliable message older then window size\n");
                continue;
            }
        }

        bool handedOn = false;
        if (state.info.flags & kQosStateUpdate)
        {
            if (IsLater8(header.sequence, state.lastSequence))
            {
                state.lastSequence = header.sequence;
                // Only the newest state counts: an earlier one not taken yet is replaced.
                const uint8_t channel = header.channel;
                // Erasing before Deliver leaves at most one message of this channel waiting.
                m_Received.erase(std::remove_if(m_Received.begin(), m_Received.end(),
                                                [channel](const ReceivedMessage& r) { return r.channel == channel; }),
                                 m_Received.end());
                Deliver(header.channel, payload, payloadLength, header);
            }
            handedOn = true; // an older state is recorded too, so it is not resent
        }
        else if ((state.info.flags & kQosSequenced) && !reliable)
        {
            // Gaps are not waited for: after 5 and 8, a late 6 is dropped. handedOn stays false,
            // which matters to reliable channels only.
            if (IsLater8(header.sequence, state.lastSequence))
            {
                state.lastSequence = header.sequence;
                Deliver(header.channel, payload, payloadLength, header);
            }
        }
        else if (state.info.flags & kQosSequenced)
        {
            const uint8_t channel = header.channel;
            // The payload is copied because it may have to wait beyond this packet. True means
            // kept, not necessarily delivered, so the id is recorded even while a gap is open. The
            // lambda can refer to header because Insert calls it before returning.
            handedOn = state.reorder.Insert(header.sequence, std::vector<uint8_t>(payload, payload + payloadLength),
                                            [this, channel, &header](const std::vector<uint8_t>& bytes) {
                                                Deliver(channel, bytes.data(), bytes.size(), header);
                                            });
        }
        else if (state.info.flags & kQosFragmented)
        {
            if (AcceptFragment(state, header))
            {
                handedOn = Deliver(header.channel, payload, payloadLength, header);
                // Counts down the pieces of a reliable message: from 3, the third piece brings it
                // to 0, which lets the next message number in. A recorded piece does not get here
                // again, as Test turns it away.
                if (handedOn && reliable && --state.fragmentsSeen == 0)
                {
                    state.fragmentsOutstanding = false;
                    state.lastFragmentMessage = state.fragmentMessage;
                }
            }
        }
        else if (header.combined)
        {
            if (!SplitCombined(header.channel, payload, payloadLength, header, handedOn))
                return Close("Warning: this packet is not well formed. Possible hack attack, connection will be "
                             "closed. Connection {%d}\n",
                             m_Connection);
        }
        else
            handedOn = Deliver(header.channel, payload, payloadLength, header);

        // Must come after the hand-over: if the id were recorded first, the resent copy of a
        // refused message would count as a duplicate and the message would be lost.
        if (reliable && handedOn)
            m_Reliable.Record(header.reliableId);
    }
    return kErrorOk;
}
} // namespace ONET
