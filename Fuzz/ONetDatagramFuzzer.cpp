// Random bytes as the datagrams a transport host receives: classified, system packets checked and
// read, connection packets through the replay window and a connection's receive rules (every kind of
// channel, acknowledgements applied to the sending side's ring), relay answers and broadcasts; and the
// same datagrams through a whole host's receive path (connect requests make incoming connections, their
// packets confirm them), with its send passes and the user side's PopData between them.
//
// Input: byte 0 selects the connections' ack mode (value % 3) and, with bit 2, whether the connections
// are confirmed (replay protection running); bit 3 registers the whole host with a relay at the datagrams'
// source and bit 4 makes it connect through that relay (so its answers for a connection count); then
// datagrams, each a 2-byte big-endian length and its bytes.
//
// Seeds: run with OSTRA_ONET_DATAGRAM_SEEDS=<folder> set and the fuzzer writes whole valid datagrams
// there and exits; Fuzz/corpus/ONetDatagram was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include <netinet/in.h>

#include "Runtime/Networking/ONET/ONETConfig.h"
#include "Runtime/Networking/ONET/ONETHost.h"
#include "Runtime/Networking/ONET/ONETWire.h"

namespace
{
const uint16_t kConnectionCount = 4;

ONETConnectionConfig MakeConfig(int ackMode, bool wideCombining)
{
    ONETConnectionConfig config;
    for (uint8_t qos = 0; qos <= 8; ++qos)
        if (ackMode != 0 || !(ONET::convert_qos(qos).flags & ONET::kQosReliable))
            config.AddChannel(qos);
    config.SetAcks(ackMode == 2);
    if (wideCombining)
        config.MaxCombinedReliableMessageSize = 300;
    return config;
}

struct Host
{
    explicit Host(int ackMode)
        : plain(MakeConfig(ackMode, false)), wide(MakeConfig(ackMode, true))
    {
        for (uint16_t n = 1; n < kConnectionCount; ++n)
        {
            receivers.emplace_back(new ONET::PacketReceiver(n == 2 ? wide : plain, n, 1500, 16));
            rings.emplace_back(plain.Profile().AckMode == 2 ? 64 : 32);
            for (uint16_t id = 1; id <= 20; ++id)
                rings.back().Push(id);
        }
    }
    ONET::ConnectionConfig plain;
    ONET::ConnectionConfig wide;
    std::vector<std::unique_ptr<ONET::PacketReceiver>> receivers;
    std::vector<ONET::AckWindow> rings;
};

uint64_t g_Sink = 0;

void Receive(Host& host, bool confirmed, const uint8_t* data, size_t length)
{
    uint16_t connection = 0;
    switch (ONET::ClassifyDatagram(data, length, kConnectionCount, connection))
    {
    case ONET::DatagramKind::kDropped:
        return;
    case ONET::DatagramKind::kSystem:
    {
        ONET::SystemPacket packet;
        if (ONET::ReadSystemPacket(data, length, kConnectionCount, packet))
            g_Sink += packet.type + packet.connect.configCRC + packet.ping.sendTime + packet.broadcast.messageLength;
        return;
    }
    case ONET::DatagramKind::kConnection:
        break;
    }
    ONET::PacketReceiver& receiver = *host.receivers[connection - 1];
    const uint16_t packetId = static_cast<uint16_t>((data[2] << 8) | data[3]);
    int32_t lost = 0;
    if (confirmed && !receiver.Replay().Accept(packetId, lost))
        return;
    if (receiver.Receive(data, length) != ONET::PacketReceiver::kErrorOk)
    {
        receiver.Reset(); // closed with error 5
        if (confirmed)
            receiver.Replay().Start(packetId);
        return;
    }
    std::vector<uint16_t> acknowledged;
    host.rings[connection - 1].Apply(receiver.LastAckId(), receiver.LastAckMask(), connection, acknowledged);
    for (const ONET::ReceivedMessage& m : receiver.Received())
        for (uint8_t b : m.payload)
            g_Sink += b;
    g_Sink += acknowledged.size() + static_cast<uint32_t>(lost);
    receiver.Received().clear();
}

void Write(const char* folder, const char* name, uint8_t mode, const std::vector<std::vector<uint8_t>>& datagrams)
{
    std::vector<uint8_t> out(1, mode);
    for (const std::vector<uint8_t>& d : datagrams)
    {
        out.push_back(static_cast<uint8_t>(d.size() >> 8));
        out.push_back(static_cast<uint8_t>(d.size()));
        out.insert(out.end(), d.begin(), d.end());
    }
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(out.data(), 1, out.size(), file);
        fclose(file);
    }
}

std::vector<uint8_t> Message(uint8_t qos, uint8_t channel, std::vector<uint8_t> payload, uint16_t reliableId,
                             uint8_t sequence, uint8_t fragment = 1, uint8_t index = 0, uint8_t count = 1,
                             bool combined = false)
{
    ONET::MessageHeader h;
    h.channel = channel;
    h.reliableId = reliableId;
    h.sequence = sequence;
    h.fragmentedMessage = fragment;
    h.fragmentIndex = index;
    h.fragmentCount = count;
    h.combined = combined;
    h.length = static_cast<uint16_t>(ONET::convert_qos(qos).headerSize + payload.size());
    uint8_t header[8];
    std::vector<uint8_t> out(header, header + ONET::WriteMessageHeader(header, qos, h));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A connection packet carrying one message on every channel of the mode's configuration.
std::vector<uint8_t> EveryChannel(int ackMode, uint16_t connection, uint16_t packetId, uint16_t firstId)
{
    uint8_t header[16];
    ONET::PacketHeader h;
    h.connection = connection;
    h.packetId = packetId;
    h.sessionId = 0x1234;
    h.ackId = 20;
    h.ackMask = 0xFFFF;
    std::vector<uint8_t> out(header, header + ONET::WritePacketHeader(header, static_cast<uint32_t>(ackMode), h));
    uint8_t channel = 0;
    uint16_t id = firstId;
    for (uint8_t qos = 0; qos <= 8; ++qos)
    {
        const bool reliable = (ONET::convert_qos(qos).flags & ONET::kQosReliable) != 0;
        if (ackMode == 0 && reliable)
            continue;
        std::vector<uint8_t> m = qos == kONETReliable && connection == 2
                                     ? Message(qos, channel, {0, 2, 'o', 'k', 0, 1, '!'}, id, 1, 1, 0, 1, true)
                                 : qos == kONETReliable ? Message(qos, channel, {2, 'o', 'k', 1, '!'}, id, 1, 1, 0, 1, true)
                                                        : Message(qos, channel, {'m', qos}, reliable ? id : 0, 1);
        if (reliable)
            ++id;
        out.insert(out.end(), m.begin(), m.end());
        ++channel;
    }
    return out;
}

void WriteSeeds(const char* folder)
{
    uint8_t b[128];
    ONET::SystemHeader header;
    header.packetId = 77;
    header.sessionId = 0x1234;
    header.senderConnection = 5;
    header.receiverConnection = 1;
    ONET::ConnectRequest request;
    request.header = header;
    request.header.type = ONET::kConnectRequest;
    request.configCRC = 0xCAFEF00D;
    std::vector<std::vector<uint8_t>> system;
    system.emplace_back(b, b + ONET::WriteConnectRequest(b, request));
    request.header.type = ONET::kRelayConnectRequest;
    request.networkId = 99;
    system.emplace_back(b, b + ONET::WriteConnectRequest(b, request));
    system.emplace_back(b, b + ONET::WriteDisconnect(b, header, ONET::kReasonConfigMismatch));
    ONET::Ping ping;
    ping.header = header;
    ping.sendTime = 1000;
    ping.echoedTime = 900;
    system.emplace_back(b, b + ONET::WritePing(b, ping));
    system.push_back({0, 0, 5, 0, 0, 1, 0, 7, 0, 7});
    system.push_back({0, 0, 6, 1, 2, 3, 4, 5, 6, 7, 8});
    ONET::Broadcast broadcast;
    broadcast.port = 25100;
    broadcast.key = 42;
    const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
    broadcast.message = hello;
    broadcast.messageLength = sizeof(hello);
    system.emplace_back(b, b + ONET::WriteBroadcast(b, 2000, broadcast));
    Write(folder, "system", 4, system);
    // A host registered with the relay the datagrams come from: its acceptance, keep-alive time, its drop.
    const std::vector<std::vector<uint8_t>> relay = {
        {0, 0, 5, 0, 0, 0, 0, 7, 0, 7}, {0, 0, 5, 3, 0, 1, 0, 7, 0, 7}, {0, 0, 6, 1, 2, 3, 4, 5, 6, 7, 8}};
    Write(folder, "relay", 8, relay);
    // A connection through the relay: the route granted (own node 8, peer 7), repeated, then refused.
    const std::vector<std::vector<uint8_t>> route = {
        {0, 0, 5, 0, 0, 1, 0, 7, 0, 8}, {0, 0, 5, 0, 0, 1, 0, 7, 0, 8}, {0, 0, 5, 2, 0, 1, 0, 7, 0, 8}};
    Write(folder, "relay-connection", 8 | 16, route);
    for (int mode = 0; mode < 3; ++mode)
    {
        const std::string name = "connection-mode" + std::to_string(mode);
        std::vector<std::vector<uint8_t>> packets = {EveryChannel(mode, 1, 10, 1), EveryChannel(mode, 1, 11, 6),
                                                     EveryChannel(mode, 2, 3, 1), EveryChannel(mode, 3, 5, 1)};
        Write(folder, name.c_str(), static_cast<uint8_t>(mode), packets);
        Write(folder, (name + "-confirmed").c_str(), static_cast<uint8_t>(mode | 4), packets);
        // For the whole host: a connect request with this mode's checksum, then the requester's packets.
        ONET::ConnectRequest incoming;
        incoming.header.type = ONET::kConnectRequest;
        incoming.header.packetId = 9;
        incoming.header.sessionId = 0x1234;
        incoming.header.senderConnection = 2;
        incoming.configCRC = ONET::ConnectionConfig(MakeConfig(mode, false)).CRC();
        std::vector<std::vector<uint8_t>> handshake;
        handshake.emplace_back(b, b + ONET::WriteConnectRequest(b, incoming));
        handshake.push_back(EveryChannel(mode, 1, 10, 1));
        handshake.push_back(EveryChannel(mode, 1, 11, 6));
        ONET::SystemHeader bye;
        bye.sessionId = 0x1234;
        bye.senderConnection = 2;
        bye.receiverConnection = 1;
        handshake.emplace_back(b, b + ONET::WriteDisconnect(b, bye, ONET::kReasonOk));
        Write(folder, (name + "-host").c_str(), static_cast<uint8_t>(mode), handshake);
        // The same through a relay: a connect request of type 2 from node 0x33 to node 7.
        incoming.header.type = ONET::kRelayConnectRequest;
        incoming.ownRelayNode = 0x33;
        incoming.peerRelayNode = 7;
        incoming.networkId = 0x0807060504030201ull;
        handshake[0].assign(b, b + ONET::WriteConnectRequest(b, incoming));
        Write(folder, (name + "-relayed").c_str(), static_cast<uint8_t>(mode | 8), handshake);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("OSTRA_ONET_DATAGRAM_SEEDS"))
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
    const int ackMode = data[0] % 3;
    const bool confirmed = (data[0] & 4) != 0;
    Host host(ackMode);
    // A whole host with the same channels; what it answers goes to a closed loopback port.
    ONETConnectionConfig config = MakeConfig(ackMode, false);
    const ONETHostTopology topology(&config, 3);
    ONET::VirtualUserHost whole(topology, 2000);
    const bool open = whole.Init("127.0.0.1", 0, 1000);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    from.sin_port = htons(9);
    uint32_t now = 1000;
    // Some runs register with a relay at the address the datagrams come from, so its answers count.
    uint8_t relayError = 0;
    if (open && (data[0] & 8) != 0)
        whole.ConnectAsNetworkHost("127.0.0.1", 9, 0x0807060504030201ull, 1, 7, now, relayError);
    if (open && (data[0] & 16) != 0)
        whole.ConnectToNetworkPeer("127.0.0.1", 9, 0, 0, 0x0807060504030201ull, 1, 0x33, 4000, 2.0f, now, relayError);
    if (confirmed)
        for (auto& receiver : host.receivers)
            receiver->Replay().Start(0);
    size_t at = 1;
    while (size - at >= 2)
    {
        const size_t length = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
        at += 2;
        const size_t n = length < size - at ? length : size - at;
        // A copy of exactly the datagram's size, so a read past its end is caught.
        std::vector<uint8_t> datagram(data + at, data + at + n);
        Receive(host, confirmed, datagram.data(), datagram.size());
        if (open)
        {
            whole.HandleIncomingPacket(datagram.data(), datagram.size(), reinterpret_cast<const sockaddr*>(&from),
                                       sizeof(from), now);
            now += 10;
            whole.UpdateSend(now);
            uint16_t connection = 0, received = 0;
            uint8_t channel = 0, error = 0, buffer[64];
            while (whole.PopData(connection, channel, buffer, sizeof(buffer), received, error) != ONET::kNothingEvent)
            {
                g_Sink += received + error;
                error = 0;
            }
            g_Sink += static_cast<uint32_t>(whole.PopRelayHostData(relayError));
        }
        at += n;
    }
    return g_Sink == 1 ? 1 : 0;
}
