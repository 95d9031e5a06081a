#pragma once
// The peer's own frames: the control frames of its ENet control channel (the connection request and
// reply, the connected ping and pong), the unconnected ping datagram, and the time stamp rewrite of a
// received message. Readers take outside bytes: they check every length and answer false on anything
// short, foreign or left over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"

namespace PeerFrames
{
enum Kind : unsigned char { kRequest = 1, kReply = 2, kPing = 3, kPong = 4 };

const unsigned kMaxPasswordLength = 255;

struct Request
{
    uint64_t guid = 0;
    std::string password;
    SystemAddress seen; // the acceptor's address as the connector sees it
    bool secure = false;
    unsigned char publicKey[32] = {}; // the connector's key exchange, when secure
};

struct Reply
{
    unsigned char answer = 0;
    uint64_t guid = 0;
    SystemAddress seen; // the connector's address as the acceptor sees it
    bool secure = false;
    unsigned char publicKey[32] = {}; // the acceptor's key exchange, when secure
};

void WriteRequest(RakNet::BitStream& out, const Request& request);
void WriteReply(RakNet::BitStream& out, const Reply& reply);
void WritePing(RakNet::BitStream& out, uint64_t sentTime);
void WritePong(RakNet::BitStream& out, uint64_t sentTime, uint64_t remoteTime);

// The kind of a control frame, or 0 when empty.
unsigned char KindOf(const unsigned char* data, size_t length);
bool ReadRequest(const unsigned char* data, size_t length, Request& out);
bool ReadReply(const unsigned char* data, size_t length, Reply& out);
bool ReadPing(const unsigned char* data, size_t length, uint64_t& sentTime);
bool ReadPong(const unsigned char* data, size_t length, uint64_t& sentTime, uint64_t& remoteTime);

// The unconnected pings (ID_INTERNAL_PING, ID_PING_OPEN_CONNECTIONS) and pong (ID_PONG): a mark of
// our own, the id and a time.
const size_t kOfflineLength = 17;
void WriteOffline(unsigned char (&datagram)[kOfflineLength], unsigned char id, uint64_t time);
bool ReadOffline(const unsigned char* data, size_t length, unsigned char& id, uint64_t& time);

// A message starting with ID_TIMESTAMP: its 8-byte time moved by the offset (remote clock minus ours).
// False when the message is too short to hold the stamp and an id after it.
bool RewriteTimestamp(unsigned char* data, size_t length, int64_t clockOffset);

// Where a received message's time stamp starts: at its first byte, or inside a relay proxy's frame (after
// 133, or after 134 or 135 and the 6-byte address); -1 when none is there whole with an id after it.
long StampOffset(const unsigned char* data, size_t length);
} // namespace PeerFrames
