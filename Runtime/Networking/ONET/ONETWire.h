#pragma once
// The datagrams of the transport and the rules a receiver applies to them: the system packets that
// open, keep alive and close connections, talk to a relay server and announce a host; connection
// packets with their acknowledgement fields and messages; replay protection, the reliable acceptance
// window, sequencing and fragment order. Multi-byte fields are big-endian unless named otherwise.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Runtime/Networking/ONET/ONETConfig.h"

namespace ONET
{
extern const uint8_t LibVersion[4];      // 1, 0, 1, 0
extern const uint8_t ONETRelayVersion[4]; // 0, 1, 1, 0

enum SystemPacketType : uint8_t
{
    kConnectRequest = 1,
    kRelayConnectRequest = 2,
    kDisconnect = 3,
    kPing = 4,
    kRelayConnect = 5,
    kRelayDisconnect = 6,
    kRelayKeepAlive = 7,
    kBroadcastDiscovery = 9
};

enum DisconnectReason : uint8_t
{
    kReasonOk = 0,
    kReasonNoResources = 4,
    kReasonVersionMismatch = 9,
    kReasonConfigMismatch = 10
};

const size_t kConnectRequestSize = 19;
const size_t kRelayConnectRequestSize = 31;
const size_t kDisconnectSize = 16;
const size_t kPingSize = 27;
const size_t kRelayConnectSize = 27;
const size_t kRelayAnswerSize = 10;
const size_t kRelayDisconnectAnswerSize = 11;
const size_t kBroadcastHeaderSize = 49;

// a later than b on a wrapping counter of 8, 16 or 32 bits.
bool IsLater8(uint8_t a, uint8_t b);
bool IsLater16(uint16_t a, uint16_t b);
bool IsLater32(uint32_t a, uint32_t b);

// The 11 bytes in front of system packets 1 to 4.
struct SystemHeader
{
    uint8_t type = 0;
    uint16_t packetId = 0;
    uint16_t sessionId = 0; // travels least significant byte first
    uint16_t senderConnection = 0;
    uint16_t receiverConnection = 0;
};

struct ConnectRequest
{
    SystemHeader header;
    uint32_t configCRC = 0;
    bool versionMatches = false; // either byte order of the library version
    uint16_t ownRelayNode = 0;   // relay requests only
    uint16_t peerRelayNode = 0;
    uint64_t networkId = 0;
};

struct Ping
{
    SystemHeader header;
    uint32_t sendTime = 0;
    uint32_t echoedTime = 0;
    uint32_t echoDelay = 0;
    uint8_t overflowDrop = 0;
    uint8_t networkLoss = 0;
    uint16_t receiverSession = 0; // big-endian on the wire
};

struct RelayConnect
{
    uint64_t networkId = 0;
    uint64_t sourceId = 0;
    uint16_t nodeId = 0;
    uint16_t connection = 0;
};

struct RelayAnswer
{
    uint8_t error = 0;
    uint16_t connection = 0;
    uint16_t first = 0;
    uint16_t second = 0;
};

struct Broadcast
{
    uint16_t port = 0;
    uint32_t key = 0;
    uint32_t version = 0;
    uint32_t subversion = 0;
    const uint8_t* message = nullptr;
    size_t messageLength = 0;
};

// Writers: each returns the datagram's size.
size_t WriteSystemHeader(uint8_t* out, const SystemHeader& header);
size_t WriteConnectRequest(uint8_t* out, const ConnectRequest& request); // type 1 or 2 by header.type
size_t WriteDisconnect(uint8_t* out, const SystemHeader& header, uint8_t reason);
size_t WritePing(uint8_t* out, const Ping& ping);
size_t WriteRelayConnect(uint8_t* out, const RelayConnect& connect);
size_t WriteRelayDisconnect(uint8_t* out, uint16_t ownNode);
size_t WriteRelayKeepAlive(uint8_t* out, uint16_t ownNode);
// The message is cut to what fits in maxPacketSize.
size_t WriteBroadcast(uint8_t* out, size_t maxPacketSize, const Broadcast& broadcast);

// Readers: false when the bytes do not form the packet.
bool ReadSystemHeader(const uint8_t* data, size_t length, SystemHeader& header);
bool ReadConnectRequest(const uint8_t* data, size_t length, ConnectRequest& request);
// True when a request's CRC field, in either byte order, is the given configuration checksum.
bool CRCMatches(uint32_t field, uint32_t crc);
bool ReadDisconnect(const uint8_t* data, size_t length, SystemHeader& header, uint8_t& reason);
bool ReadPing(const uint8_t* data, size_t length, Ping& ping);
bool ReadRelayConnect(const uint8_t* data, size_t length, RelayConnect& connect);
bool ReadRelayAnswer(const uint8_t* data, size_t length, RelayAnswer& answer);
bool ReadRelayDisconnect(const uint8_t* data, size_t length, uint64_t& networkId);
bool ReadBroadcast(const uint8_t* data, size_t length, Broadcast& broadcast);

// The connection packet header: 6 bytes, 12 with a 32-message ack window, 16 with a 64-message one.
size_t PacketHeaderSize(uint32_t ackMode);
struct PacketHeader
{
    uint16_t connection = 0;
    uint16_t packetId = 0;
    uint16_t sessionId = 0;
    uint16_t ackId = 0;
    uint64_t ackMask = 0;
};
size_t WritePacketHeader(uint8_t* out, uint32_t ackMode, const PacketHeader& header);

// A message's own header on a channel of the given quality of service.
struct MessageHeader
{
    uint8_t channel = 0;
    bool combined = false;
    uint16_t length = 0; // of the whole message, header included
    uint16_t reliableId = 0;
    uint8_t fragmentedMessage = 0;
    uint8_t fragmentIndex = 0;
    uint8_t fragmentCount = 0;
    uint8_t sequence = 0;
};
size_t WriteMessageHeader(uint8_t* out, uint8_t qos, const MessageHeader& header);

// What a received datagram is, before any connection looks at it.
enum class DatagramKind
{
    kDropped,
    kSystem,
    kConnection
};
DatagramKind ClassifyDatagram(const uint8_t* data, size_t length, uint16_t connectionCount, uint16_t& connection);

// A system packet that passed the checks every host makes before any connection looks at it.
struct SystemPacket
{
    uint8_t type = 0;
    SystemHeader header;   // types 1 to 4
    ConnectRequest connect; // types 1 and 2
    uint8_t reason = 0;    // type 3
    Ping ping;             // type 4
    RelayAnswer relay;     // type 5
    uint64_t networkId = 0; // type 6
    Broadcast broadcast;   // type 9
};
// False, with the warning saying why, for a packet the host drops.
bool ReadSystemPacket(const uint8_t* data, size_t length, uint16_t connectionCount, SystemPacket& packet);

// Replay protection of packet ids, per connection.
class ReplayWindow
{
public:
    // Every packet passes until the connection is confirmed by the packet with this id.
    void Start(uint16_t newest);
    void Reset() { m_Started = false; }
    // False for a packet already received; otherwise the number of packets it shows as lost.
    bool Accept(uint16_t packetId, int32_t& lost);
    uint16_t Newest() const { return m_Newest; }
    uint32_t Mask() const { return m_Mask; }

private:
    bool m_Started = false;
    uint16_t m_Newest = 0;
    uint32_t m_Mask = 0xFFFFFFFFu;
};

// The receiver's acceptance window of reliable message ids (32 or 64 wide).
class ReliableWindow
{
public:
    enum Result
    {
        kAccepted,
        kDuplicate,
        kNotAllAcknowledged,
        kYounger,
        kOlder
    };
    explicit ReliableWindow(unsigned width = 32) : m_Width(width) {}
    void Reset();
    Result Test(uint16_t id) const;
    // Marks an accepted id received (after it was handed on).
    void Record(uint16_t id);
    uint16_t Newest() const { return m_Newest; }
    uint64_t Mask() const { return m_Mask; }
    unsigned Width() const { return m_Width; }

private:
    uint64_t FullMask() const { return m_Width >= 64 ? ~0ull : ((1ull << m_Width) - 1); }
    unsigned m_Width;
    uint16_t m_Newest = 0;
    uint64_t m_Mask = ~0ull;
};

// The 66-slot reordering window of a reliable sequenced channel.
class ReorderWindow
{
public:
    static const unsigned kSlots = 66;
    // False when the message is dropped (too far ahead, or its slot taken). Delivers, in order, every
    // message from the read position while slots are filled.
    bool Insert(uint8_t sequence, std::vector<uint8_t> payload,
                const std::function<void(const std::vector<uint8_t>&)>& deliver);
    uint8_t Expected() const { return m_Expected; }

private:
    std::vector<uint8_t> m_Slots[kSlots];
    bool m_Filled[kSlots] = {};
    unsigned m_Read = 0;
    uint8_t m_Expected = 1;
};

// A message handed to the user side.
struct ReceivedMessage
{
    uint8_t channel = 0;
    std::vector<uint8_t> payload;
    // While the receiver borrows: a message still inside the packet is its offset there (else -1) and
    // its length, and has no payload of its own.
    int32_t offset = -1;
    uint16_t length = 0;
    // Fragmented channels: which piece of which message.
    uint8_t fragmentedMessage = 0;
    uint8_t fragmentIndex = 0;
    uint8_t fragmentCount = 0;
};

// One connection's receive side of connection packets: acknowledgements it learns and the messages it
// accepts. Anything malformed closes the connection (error 5) with the warning saying why.
class PacketReceiver
{
public:
    static const int kErrorOk = 0;
    static const int kErrorBadMessage = 5;
    static const uint8_t kMaxFragments = 128;

    PacketReceiver(const ConnectionConfig& config, uint16_t connection, uint16_t hostMaxPacketSize,
                   size_t receiveCapacity);
    void Reset();

    // A whole connection packet (its replay and session checks passed). Returns 0, or 5 when the
    // connection must close. Accepted messages are appended to Received().
    int Receive(const uint8_t* data, size_t length);

    std::vector<ReceivedMessage>& Received() { return m_Received; }
    // Messages read whole from the packet are given as its offset and length instead of a copy; the
    // caller keeps the packet for them.
    void SetBorrowing(bool borrowing) { m_Borrowing = borrowing; }
    // Room left on the received-event bus the messages go to.
    void SetReceiveCapacity(size_t capacity) { m_ReceiveCapacity = capacity; }
    void ClearAckRequest() { m_AckRequested = false; }
    uint16_t NewestReliableReceived() const { return m_Reliable.Newest(); }
    uint64_t ReliableMask() const { return m_Reliable.Mask(); }
    ReplayWindow& Replay() { return m_Replay; }
    const ReliableWindow& Reliable() const { return m_Reliable; }
    uint16_t LastAckId() const { return m_LastAckId; }
    uint64_t LastAckMask() const { return m_LastAckMask; }
    uint32_t OverflowBytes() const { return m_OverflowBytes; }
    // Packets whose reliable messages ask for an acknowledgement-only answer.
    bool AckRequested() const { return m_AckRequested; }

private:
    struct ChannelState
    {
        uint8_t qos = 0;
        QosInfo info = {0, 3};
        bool haveSequence = false;
        uint8_t lastSequence = 0;
        bool fragmentsOutstanding = false;
        uint8_t fragmentMessage = 0;
        uint8_t lastFragmentMessage = 0;
        uint32_t fragmentsSeen = 0;
        ReorderWindow reorder;
    };
    int Close(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Deliver(uint8_t channel, const uint8_t* payload, size_t length, const MessageHeader& header);
    bool AcceptFragment(ChannelState& state, const MessageHeader& header);
    bool SplitCombined(uint8_t channel, const uint8_t* payload, size_t length, const MessageHeader& header,
                       bool& handedOn);

    const ConnectionConfig& m_Config;
    uint16_t m_Connection;
    uint16_t m_HostMaxPacketSize;
    size_t m_ReceiveCapacity;
    std::vector<ChannelState> m_Channels;
    ReplayWindow m_Replay;
    ReliableWindow m_Reliable;
    std::vector<ReceivedMessage> m_Received;
    uint16_t m_LastAckId = 0;
    uint64_t m_LastAckMask = 0;
    uint32_t m_OverflowBytes = 0;
    bool m_AckRequested = false;
    bool m_Borrowing = false;
    const uint8_t* m_Packet = nullptr; // the packet being received
    size_t m_PacketLength = 0;
};

// The sending side's ring of unacknowledged reliable messages (newest at the head).
class AckWindow
{
public:
    explicit AckWindow(unsigned width = 32) : m_Width(width) {}
    // False when the ring is full.
    bool Push(uint16_t id);
    // Applies an acknowledgement (newest id received, mask); false when out of window. The ids
    // acknowledged now go to acknowledged; retired ones leave the ring from its oldest end.
    bool Apply(uint16_t ackId, uint64_t mask, uint16_t connection, std::vector<uint16_t>& acknowledged);
    size_t Size() const { return m_Ids.size(); }
    uint16_t Newest() const { return m_Newest; }

private:
    unsigned m_Width;
    uint16_t m_Newest = 0;
    std::vector<uint16_t> m_Ids; // oldest first
    std::vector<bool> m_Acked;
};
} // namespace ONET
