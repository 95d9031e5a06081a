#include "Platform/RakNet/PeerFrames.h"

#include "Platform/RakNet/MessageIdentifiers.h"

namespace PeerFrames
{
namespace
{
const unsigned char kOfflineMark[8] = {0x00, 0xFF, 0xFE, 0xFD, 'O', 'P', 'N', 'G'};

void WriteAddress(RakNet::BitStream& out, const SystemAddress& a)
{
    out.Write<uint32_t>(a.binaryAddress);
    out.Write<uint16_t>(a.port);
}

bool ReadAddress(RakNet::BitStream& in, SystemAddress& a)
{
    return in.Read(a.binaryAddress) && in.Read(a.port);
}

// A view over the frame with its kind checked and read.
bool Open(RakNet::BitStream& in, unsigned char kind)
{
    unsigned char read = 0;
    return in.Read(read) && read == kind;
}

void WriteSecurity(RakNet::BitStream& out, bool secure, const unsigned char (&key)[32])
{
    out.Write<unsigned char>(secure ? 1 : 0);
    if (secure)
        out.Write(reinterpret_cast<const char*>(key), 32);
}

bool ReadSecurity(RakNet::BitStream& in, bool& secure, unsigned char (&key)[32])
{
    unsigned char flag = 0;
    if (!in.Read(flag) || flag > 1)
        return false;
    secure = flag == 1;
    return !secure || in.Read(reinterpret_cast<char*>(key), 32);
}

bool Whole(const RakNet::BitStream& in)
{
    return in.GetNumberOfUnreadBits() == 0;
}
} // namespace

#define PEER_FRAME_VIEW(name, data, length) \
    RakNet::BitStream name(const_cast<unsigned char*>(data), unsigned((length) > 0xFFFFu ? 0xFFFFu : (length)), false)

void WriteRequest(RakNet::BitStream& out, const Request& request)
{
    out.Write<unsigned char>(kRequest);
    out.Write<uint64_t>(request.guid);
    size_t length = request.password.size() > kMaxPasswordLength ? kMaxPasswordLength : request.password.size();
    out.Write<unsigned char>(static_cast<unsigned char>(length));
    out.Write(request.password.data(), unsigned(length));
    WriteAddress(out, request.seen);
    WriteSecurity(out, request.secure, request.publicKey);
}

void WriteReply(RakNet::BitStream& out, const Reply& reply)
{
    out.Write<unsigned char>(kReply);
    out.Write<unsigned char>(reply.answer);
    out.Write<uint64_t>(reply.guid);
    WriteAddress(out, reply.seen);
    WriteSecurity(out, reply.secure, reply.publicKey);
}

void WritePing(RakNet::BitStream& out, uint64_t sentTime)
{
    out.Write<unsigned char>(kPing);
    out.Write<uint64_t>(sentTime);
}

void WritePong(RakNet::BitStream& out, uint64_t sentTime, uint64_t remoteTime)
{
    out.Write<unsigned char>(kPong);
    out.Write<uint64_t>(sentTime);
    out.Write<uint64_t>(remoteTime);
}

unsigned char KindOf(const unsigned char* data, size_t length)
{
    return data && length > 0 ? data[0] : 0;
}

bool ReadRequest(const unsigned char* data, size_t length, Request& out)
{
    if (!data || length > 512)
        return false;
    PEER_FRAME_VIEW(in, data, length);
    unsigned char passwordLength = 0;
    char password[kMaxPasswordLength];
    if (!Open(in, kRequest) || !in.Read(out.guid) || !in.Read(passwordLength) || !in.Read(password, passwordLength) ||
        !ReadAddress(in, out.seen) || !ReadSecurity(in, out.secure, out.publicKey) || !Whole(in))
        return false;
    out.password.assign(password, passwordLength);
    return true;
}

bool ReadReply(const unsigned char* data, size_t length, Reply& out)
{
    if (!data || length > 512)
        return false;
    PEER_FRAME_VIEW(in, data, length);
    return Open(in, kReply) && in.Read(out.answer) && in.Read(out.guid) && ReadAddress(in, out.seen) &&
           ReadSecurity(in, out.secure, out.publicKey) && Whole(in);
}

bool ReadPing(const unsigned char* data, size_t length, uint64_t& sentTime)
{
    if (!data || length > 512)
        return false;
    PEER_FRAME_VIEW(in, data, length);
    return Open(in, kPing) && in.Read(sentTime) && Whole(in);
}

bool ReadPong(const unsigned char* data, size_t length, uint64_t& sentTime, uint64_t& remoteTime)
{
    if (!data || length > 512)
        return false;
    PEER_FRAME_VIEW(in, data, length);
    return Open(in, kPong) && in.Read(sentTime) && in.Read(remoteTime) && Whole(in);
}

void WriteOffline(unsigned char (&datagram)[kOfflineLength], unsigned char id, uint64_t time)
{
    std::memcpy(datagram, kOfflineMark, sizeof(kOfflineMark));
    datagram[sizeof(kOfflineMark)] = id;
    for (int i = 0; i < 8; ++i)
        datagram[sizeof(kOfflineMark) + 1 + i] = static_cast<unsigned char>(time >> (56 - 8 * i));
}

bool ReadOffline(const unsigned char* data, size_t length, unsigned char& id, uint64_t& time)
{
    if (!data || length != kOfflineLength || std::memcmp(data, kOfflineMark, sizeof(kOfflineMark)) != 0)
        return false;
    id = data[sizeof(kOfflineMark)];
    time = 0;
    for (int i = 0; i < 8; ++i)
        time = (time << 8) | data[sizeof(kOfflineMark) + 1 + i];
    return id == ID_INTERNAL_PING || id == ID_PING_OPEN_CONNECTIONS || id == ID_PONG;
}

bool RewriteTimestamp(unsigned char* data, size_t length, int64_t clockOffset)
{
    if (!data || length < 10 || data[0] != ID_TIMESTAMP)
        return false;
    uint64_t remote = 0;
    for (int i = 0; i < 8; ++i)
        remote = (remote << 8) | data[1 + i];
    uint64_t local = remote - uint64_t(clockOffset);
    for (int i = 0; i < 8; ++i)
        data[1 + i] = static_cast<unsigned char>(local >> (56 - 8 * i));
    return true;
}

long StampOffset(const unsigned char* data, size_t length)
{
    if (!data || length == 0)
        return -1;
    long at = -1;
    if (data[0] == ID_TIMESTAMP)
        at = 0;
    else if (data[0] == 133)
        at = 1;
    else if (data[0] == 134 || data[0] == 135)
        at = 7;
    return at >= 0 && length >= size_t(at) + 10 && data[at] == ID_TIMESTAMP ? at : -1;
}
} // namespace PeerFrames
