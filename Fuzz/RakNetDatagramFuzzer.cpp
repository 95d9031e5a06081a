// Random bytes as what our network peer receives: control frames (connection request and reply,
// connected ping and pong), unconnected ping datagrams, and messages (time-stamped ones rewritten,
// RPC frames run against a registered function, sealed messages of a secure connection opened;
// time stamps inside relay frames found and rewritten too).
//
// Input: byte 0 selects the reader (0 control frame, 1 unconnected datagram, 2 message, 3 sealed
// message on the reliable channel), the rest is the received bytes.
//
// Seeds: run with OSTRA_RAKNET_DATAGRAM_SEEDS=<folder> set and the fuzzer writes whole valid frames
// there and exits; Fuzz/corpus/RakNetDatagram was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "Platform/RakNet/PeerFrames.h"
#include "Platform/RakNet/PeerSecurity.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Platform/RakNet/StringCompressor.h"

namespace
{
uint64_t g_Sink = 0;

void Consume(RPCParameters* parameters)
{
    // Reads the bits the frame gave, as a script's RPC would.
    RakNet::BitStream in(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    uint32_t value = 0;
    while (in.Read(value))
        g_Sink += value;
    g_Sink += parameters->remoteTimestamp;
}

RakPeerInterface* Peer()
{
    static RakPeerInterface* peer = [] {
        RakPeerInterface* p = RakNetworkFactory::GetRakPeerInterface();
        p->RegisterAsRemoteProcedureCall("Move", &Consume);
        return p;
    }();
    return peer;
}

// A secure connection's keys from a fixed secret, as both sides would make them.
const unsigned char kSecret[32] = {7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5, 2,
                                   3, 5, 3, 6, 0, 2, 8, 7, 4, 7, 1, 3, 5, 2, 6, 6};

void Write(const char* folder, const char* name, unsigned char mode, const unsigned char* bytes, size_t length)
{
    std::vector<unsigned char> out;
    out.push_back(mode);
    out.insert(out.end(), bytes, bytes + length);
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(out.data(), 1, out.size(), file);
        fclose(file);
    }
}

void WriteStream(const char* folder, const char* name, unsigned char mode, const RakNet::BitStream& s)
{
    Write(folder, name, mode, s.GetData(), s.GetNumberOfBytesUsed());
}

void WriteSeeds(const char* folder)
{
    PeerFrames::Request request;
    request.guid = 0x1234567890ABCDEFull;
    request.password = "secret";
    request.seen = SystemAddress("127.0.0.1", 25000);
    RakNet::BitStream s;
    PeerFrames::WriteRequest(s, request);
    WriteStream(folder, "request", 0, s);
    request.secure = true;
    for (int i = 0; i < 32; ++i)
        request.publicKey[i] = static_cast<unsigned char>(9 * i + 1);
    s.Reset();
    PeerFrames::WriteRequest(s, request);
    WriteStream(folder, "request-secure", 0, s);
    PeerFrames::Reply reply;
    reply.answer = ID_CONNECTION_REQUEST_ACCEPTED;
    reply.guid = 77;
    reply.seen = SystemAddress("127.0.0.1", 25001);
    s.Reset();
    PeerFrames::WriteReply(s, reply);
    WriteStream(folder, "reply", 0, s);
    s.Reset();
    PeerFrames::WritePing(s, 1000);
    WriteStream(folder, "ping", 0, s);
    s.Reset();
    PeerFrames::WritePong(s, 1000, 2000);
    WriteStream(folder, "pong", 0, s);
    unsigned char datagram[PeerFrames::kOfflineLength];
    PeerFrames::WriteOffline(datagram, ID_INTERNAL_PING, 5000);
    Write(folder, "offline-ping", 1, datagram, sizeof(datagram));
    // An RPC frame as the peer sends it, with and without a time stamp, and a time-stamped message.
    s.Reset();
    s.Write<unsigned char>(ID_TIMESTAMP);
    s.Write<uint64_t>(123456);
    s.Write<unsigned char>(ID_RPC);
    StringCompressor::Instance()->EncodeString("Move", 256, &s);
    s.Write<uint32_t>(64);
    s.Write<uint32_t>(7);
    s.Write<uint32_t>(9);
    WriteStream(folder, "rpc-stamped", 2, s);
    s.Reset();
    s.Write<unsigned char>(ID_RPC);
    StringCompressor::Instance()->EncodeString("Move", 256, &s);
    s.Write<uint32_t>(5);
    const unsigned char five = 0x15;
    s.WriteBits(&five, 5, true);
    WriteStream(folder, "rpc", 2, s);
    s.Reset();
    s.Write<unsigned char>(ID_TIMESTAMP);
    s.Write<uint64_t>(99);
    s.Write<unsigned char>(ID_USER_PACKET_ENUM);
    s.Write<uint32_t>(4);
    WriteStream(folder, "stamped-message", 2, s);
    // The same inside relay frames: behind 133, and behind 135 and an address.
    RakNet::BitStream relayed;
    relayed.Write<unsigned char>(133);
    relayed.Write(reinterpret_cast<const char*>(s.GetData()), s.GetNumberOfBytesUsed());
    WriteStream(folder, "relayed-to-server", 2, relayed);
    relayed.Reset();
    relayed.Write<unsigned char>(135);
    relayed.Write<uint32_t>(~0x0100007Fu);
    relayed.Write<uint16_t>(25002);
    relayed.Write(reinterpret_cast<const char*>(s.GetData()), s.GetNumberOfBytesUsed());
    WriteStream(folder, "relayed-from-client", 2, relayed);
    PeerSecurity::Session connector;
    PeerSecurity::MakeSession(kSecret, true, connector);
    std::vector<unsigned char> sealed;
    const unsigned char message[] = {ID_USER_PACKET_ENUM, 'h', 'i'};
    PeerSecurity::Seal(connector, 1, message, sizeof(message), sealed);
    Write(folder, "sealed", 3, sealed.data(), sealed.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("OSTRA_RAKNET_DATAGRAM_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    std::vector<unsigned char> bytes(data + 1, data + size);
    if (mode == 0)
    {
        PeerFrames::Request request;
        PeerFrames::Reply reply;
        uint64_t a = 0, b = 0;
        if (PeerFrames::ReadRequest(bytes.data(), bytes.size(), request))
            g_Sink += request.guid + request.password.size() + request.seen.port;
        if (PeerFrames::ReadReply(bytes.data(), bytes.size(), reply))
            g_Sink += reply.guid + reply.answer;
        if (PeerFrames::ReadPing(bytes.data(), bytes.size(), a))
            g_Sink += a;
        if (PeerFrames::ReadPong(bytes.data(), bytes.size(), a, b))
            g_Sink += a + b;
    }
    else if (mode == 1)
    {
        unsigned char id = 0;
        uint64_t time = 0;
        if (PeerFrames::ReadOffline(bytes.data(), bytes.size(), id, time))
            g_Sink += id + time;
    }
    else if (mode == 3)
    {
        PeerSecurity::Session acceptor;
        PeerSecurity::MakeSession(kSecret, false, acceptor);
        std::vector<unsigned char> opened;
        if (PeerSecurity::Open(acceptor, 1, bytes.data(), bytes.size(), opened))
            g_Sink += opened.size();
    }
    else
    {
        const long at = PeerFrames::StampOffset(bytes.data(), bytes.size());
        if (at >= 0)
            PeerFrames::RewriteTimestamp(bytes.data() + at, bytes.size() - size_t(at), 17);
        const char* error = Peer()->HandleRPCPacket(bytes.data(), int(bytes.size()), SystemAddress("127.0.0.1", 1));
        g_Sink += error ? 1 : 0;
    }
    return 0;
}
