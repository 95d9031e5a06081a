#pragma once
// The value types the networking layer's users pass around: addresses, peer identities, received
// packets, socket settings, send priorities and reliabilities, RPC arguments and statistics.
#include <cstddef>
#include <cstdint>
#include <string>

namespace RakNet { class BitStream; }

typedef uint64_t RakNetTime;
typedef uint32_t BitSize_t;
typedef unsigned char MessageID;

// An IPv4 address in network byte order and a port in host order. An address word of 0 means "unset".
struct SystemAddress
{
    uint32_t binaryAddress = 0;
    uint16_t port = 0;

    SystemAddress() = default;
    SystemAddress(uint32_t binary, uint16_t p) : binaryAddress(binary), port(p) {}
    SystemAddress(const char* text, uint16_t p);

    // Dotted text, with ":port" when asked.
    std::string ToString(bool writePort = true) const;
    // Dotted text or a host name (resolved), optionally followed by ":port". Leaves the address unset
    // when the text names nothing.
    void SetBinaryAddress(const char* text);

    bool operator==(const SystemAddress& other) const { return binaryAddress == other.binaryAddress && port == other.port; }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress < other.binaryAddress || (binaryAddress == other.binaryAddress && port < other.port);
    }
};

extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;

// A peer's 64-bit identity, random per started peer. The system index is where the local peer keeps it.
struct RakNetGUID
{
    uint64_t g = 0;
    uint16_t systemIndex = 0xFFFF;

    RakNetGUID() = default;
    explicit RakNetGUID(uint64_t value) : g(value) {}
    // Decimal text.
    std::string ToString() const;
    // Parses decimal text; false (and the value left unassigned) when it is not a whole number.
    bool FromString(const char* text);

    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
    bool operator<(const RakNetGUID& other) const { return g < other.g; }
};

extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

// A received message; its first byte is the message id. Owned by the peer until DeallocatePacket.
struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    unsigned int length = 0;
    BitSize_t bitSize = 0;
    unsigned char* data = nullptr;
    bool deleteData = true;
};

// The port and host a peer binds; an empty host takes the default bind address.
struct SocketDescriptor
{
    uint16_t port = 0;
    char hostAddress[32] = {};

    SocketDescriptor() = default;
    SocketDescriptor(uint16_t p, const char* host);
};

enum PacketPriority
{
    SYSTEM_PRIORITY = 0,
    HIGH_PRIORITY = 1,
    MEDIUM_PRIORITY = 2,
    LOW_PRIORITY = 3,
    NUMBER_OF_PRIORITIES
};

enum PacketReliability
{
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
    RELIABLE_SEQUENCED = 4
};

class RakPeerInterface;

// What a registered RPC function receives.
struct RPCParameters
{
    unsigned char* input = nullptr;
    BitSize_t numberOfBitsOfData = 0;
    SystemAddress sender;
    RakPeerInterface* recipient = nullptr;
    RakNetTime remoteTimestamp = 0;
    const char* functionName = nullptr;
    RakNet::BitStream* replyToSender = nullptr;
};

typedef void (*RPCFunction)(RPCParameters* parameters);

// Counters of one connection (or the whole peer).
struct RakNetStatistics
{
    uint64_t messagesSent = 0;
    uint64_t messagesReceived = 0;
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t packetsDropped = 0;
    uint32_t roundTripMs = 0;
    uint32_t packetLossPercent = 0;
    RakNetTime connectionStartTime = 0;
};

// The statistics as text into a buffer of at least 512 bytes; verbosity 0 gives the totals, higher
// adds the drops, loss and round trip.
void StatisticsToString(const RakNetStatistics* statistics, char* buffer, int verbosityLevel);

namespace RakNet
{
// What the clock reads when the library loads: never 0, which callers take for "not yet".
constexpr RakNetTime kTimeAtLoad = 1000000;
// Milliseconds on this process's monotonic clock, from kTimeAtLoad.
RakNetTime GetTime();
}

// Sleeps the given milliseconds; 0 yields.
void RakSleep(unsigned int milliseconds);

namespace SocketLayer
{
// The IPv4 dotted text of a host name, or null. The text lives until the thread's next call.
const char* DomainNameToIP(const char* domainName);
}
