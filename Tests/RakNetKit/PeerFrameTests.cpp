// The peer's own frames: exact round trips, every cut and extension refused, and foreign frames sent
// by a plain ENet host (and datagrams that are no ENet datagram) into a running peer dropped and counted.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/RakNet/PeerFrames.h"
#include "Platform/RakNet/PeerSecurity.h"
#include "Platform/RakNet/RakPeerInterface.h"

namespace
{
std::vector<unsigned char> Bytes(const RakNet::BitStream& s)
{
    return std::vector<unsigned char>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

std::vector<unsigned char> ValidRequest(const std::string& password, bool secure = false)
{
    PeerFrames::Request request;
    request.secure = secure;
    for (int i = 0; i < 32; ++i)
        request.publicKey[i] = static_cast<unsigned char>(i + 1);
    request.guid = 0x0102030405060708ull;
    request.password = password;
    request.seen = SystemAddress("127.0.0.1", 4000);
    RakNet::BitStream s;
    PeerFrames::WriteRequest(s, request);
    return Bytes(s);
}
} // namespace

// The ids are what the other side and the scripts compare: a renumbered one would pass every test that
// names it and still break the wire.
TEST(PeerFramesTest, MessageIdsKeepTheirWireNumbers)
{
    const std::pair<int, int> ids[] = {
        {ID_INTERNAL_PING, 1},
        {ID_RPC, 11},
        {ID_CONNECTION_REQUEST_ACCEPTED, 14},
        {ID_CONNECTION_ATTEMPT_FAILED, 15},
        {ID_ALREADY_CONNECTED, 16},
        {ID_NEW_INCOMING_CONNECTION, 17},
        {ID_NO_FREE_INCOMING_CONNECTIONS, 18},
        {ID_DISCONNECTION_NOTIFICATION, 19},
        {ID_CONNECTION_LOST, 20},
        {ID_RSA_PUBLIC_KEY_MISMATCH, 21},
        {ID_CONNECTION_BANNED, 22},
        {ID_INVALID_PASSWORD, 23},
        {ID_MODIFIED_PACKET, 26},
        {ID_TIMESTAMP, 27},
        {ID_PONG, 28},
        {ID_NAT_TARGET_NOT_CONNECTED, 69},
        {ID_NAT_CONNECTION_TO_TARGET_LOST, 71},
        {ID_NAT_PUNCHTHROUGH_FAILED, 73},
        {ID_NAT_PUNCHTHROUGH_SUCCEEDED, 74},
        {ID_DATABASE_QUERY_REQUEST, 75},
        {ID_DATABASE_UPDATE_ROW, 76},
        {ID_DATABASE_REMOVE_ROW, 77},
        {ID_DATABASE_QUERY_REPLY, 78},
        {ID_DATABASE_UNKNOWN_TABLE, 79},
        {ID_DATABASE_INCORRECT_PASSWORD, 80},
        {ID_NAT_TYPE_DETECTION_RESULT, 108},
        {ID_USER_PACKET_ENUM, 127},
    };
    for (const auto& id : ids)
        EXPECT_EQ(id.second, id.first);
}

TEST(PeerFramesTest, ControlFramesRoundTripAndRefuseEveryCutOrExtension)
{
    PeerFrames::Reply reply;
    reply.answer = ID_INVALID_PASSWORD;
    reply.guid = 99;
    reply.seen = SystemAddress("127.0.0.2", 5);
    RakNet::BitStream replyStream, pingStream, pongStream;
    PeerFrames::WriteReply(replyStream, reply);
    PeerFrames::WritePing(pingStream, 1234);
    PeerFrames::WritePong(pongStream, 1234, 5678);

    struct Case
    {
        const char* name;
        std::vector<unsigned char> frame;
        std::function<bool(const std::vector<unsigned char>&)> read;
    };
    const Case cases[] = {
        {"request", ValidRequest("pw"),
         [](const std::vector<unsigned char>& f) {
             PeerFrames::Request r;
             return PeerFrames::ReadRequest(f.data(), f.size(), r) && r.password == "pw" &&
                    r.guid == 0x0102030405060708ull && r.seen == SystemAddress("127.0.0.1", 4000);
         }},
        {"secure request", ValidRequest("", true),
         [](const std::vector<unsigned char>& f) {
             PeerFrames::Request r;
             return PeerFrames::ReadRequest(f.data(), f.size(), r) && r.secure && r.publicKey[0] == 1 &&
                    r.publicKey[31] == 32;
         }},
        {"request, longest password", ValidRequest(std::string(255, 'k')),
         [](const std::vector<unsigned char>& f) {
             PeerFrames::Request r;
             return PeerFrames::ReadRequest(f.data(), f.size(), r) && r.password.size() == 255;
         }},
        {"reply", Bytes(replyStream),
         [](const std::vector<unsigned char>& f) {
             PeerFrames::Reply r;
             return PeerFrames::ReadReply(f.data(), f.size(), r) && r.answer == ID_INVALID_PASSWORD && r.guid == 99 &&
                    r.seen == SystemAddress("127.0.0.2", 5);
         }},
        {"ping", Bytes(pingStream),
         [](const std::vector<unsigned char>& f) {
             uint64_t t = 0;
             return PeerFrames::ReadPing(f.data(), f.size(), t) && t == 1234;
         }},
        {"pong", Bytes(pongStream),
         [](const std::vector<unsigned char>& f) {
             uint64_t a = 0, b = 0;
             return PeerFrames::ReadPong(f.data(), f.size(), a, b) && a == 1234 && b == 5678;
         }},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.read(c.frame)) << c.name;
        for (size_t cut = 0; cut < c.frame.size(); ++cut)
            EXPECT_FALSE(c.read(std::vector<unsigned char>(c.frame.begin(), c.frame.begin() + long(cut))))
                << c.name << " cut to " << cut;
        std::vector<unsigned char> longer = c.frame;
        longer.push_back(0);
        EXPECT_FALSE(c.read(longer)) << c.name << " with a byte more";
        std::vector<unsigned char> otherKind = c.frame;
        otherKind[0] = static_cast<unsigned char>(otherKind[0] % 4 + 1);
        EXPECT_FALSE(c.read(otherKind)) << c.name << " as another kind";
    }
}

TEST(PeerFramesTest, OfflineDatagramsAndTimestamps)
{
    unsigned char datagram[PeerFrames::kOfflineLength];
    PeerFrames::WriteOffline(datagram, ID_PONG, 0x1122334455667788ull);
    unsigned char id = 0;
    uint64_t time = 0;
    ASSERT_TRUE(PeerFrames::ReadOffline(datagram, sizeof(datagram), id, time));
    EXPECT_EQ(ID_PONG, id);
    EXPECT_EQ(0x1122334455667788ull, time);
    EXPECT_FALSE(PeerFrames::ReadOffline(datagram, sizeof(datagram) - 1, id, time));
    datagram[3] ^= 1;
    EXPECT_FALSE(PeerFrames::ReadOffline(datagram, sizeof(datagram), id, time));
    PeerFrames::WriteOffline(datagram, ID_USER_PACKET_ENUM, 1);
    EXPECT_FALSE(PeerFrames::ReadOffline(datagram, sizeof(datagram), id, time));

    unsigned char message[10] = {ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0x03, 0xE8, ID_USER_PACKET_ENUM};
    ASSERT_TRUE(PeerFrames::RewriteTimestamp(message, sizeof(message), 400)); // the sender runs 400 ms ahead
    EXPECT_EQ(0x02, message[7]);
    EXPECT_EQ(0x58, message[8]); // 1000 - 400 = 600
    EXPECT_EQ(ID_USER_PACKET_ENUM, message[9]);
    EXPECT_FALSE(PeerFrames::RewriteTimestamp(message, 9, 0));

    // Where the stamp of a received message starts, plain or inside a relay proxy's frame.
    const std::vector<unsigned char> stamped = {ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0x03, 0xE8, ID_USER_PACKET_ENUM};
    const std::vector<unsigned char> address = {1, 2, 3, 4, 5, 6};
    auto framed = [&](std::vector<unsigned char> head, const std::vector<unsigned char>& body, size_t cut = 0) {
        head.insert(head.end(), body.begin(), body.end() - long(cut));
        return head;
    };
    std::vector<unsigned char> withAddress = framed({134}, address);
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        long at;
    };
    const Case cases[] = {
        {"plain", stamped, 0},
        {"to the server", framed({133}, stamped), 1},
        {"to a client", framed(withAddress, stamped), 7},
        {"from a client", framed(framed({135}, address), stamped), 7},
        {"relayed without a stamp", framed({133, ID_RPC}, stamped), -1},
        {"a relayed stamp without its id", framed({133}, stamped, 1), -1},
        {"an address cut short", framed({134, 1, 2}, stamped), -1},
        {"another id", framed({ID_USER_PACKET_ENUM}, stamped), -1},
        {"nothing", {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.at, PeerFrames::StampOffset(c.bytes.data(), c.bytes.size())) << c.name;
}

TEST(PeerFramesTest, ForeignFramesIntoARunningPeerAreDroppedAndCounted)
{
    RakNet::SetDefaultBindAddress("127.0.0.1");
    std::unique_ptr<RakPeerInterface, void (*)(RakPeerInterface*)> server(RakNetworkFactory::GetRakPeerInterface(),
                                                                           &RakNetworkFactory::DestroyRakPeerInterface);
    ASSERT_TRUE(server->Startup(4, 1, nullptr, 0));
    RakNet::SetDefaultBindAddress("");
    server->SetMaximumIncomingConnections(2);
    server->SetIncomingPassword("pw", 2);

    ASSERT_EQ(0, enet_initialize());
    ENetAddress local;
    enet_address_set_host_ip(&local, "127.0.0.1");
    local.port = 0;
    ENetHost* raw = enet_host_create(&local, 1, 3, 0, 0);
    ASSERT_NE(nullptr, raw);
    ENetAddress target;
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = server->GetInternalID().port;
    ENetPeer* link = enet_host_connect(raw, &target, 3, 0);
    ASSERT_NE(nullptr, link);
    ENetEvent event;
    bool connected = false;
    for (int round = 0; round < 30000 && !connected; ++round)
        connected = enet_host_service(raw, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT;
    ASSERT_TRUE(connected);
    ASSERT_TRUE(connected);

    std::vector<unsigned char> request = ValidRequest("pw");
    const std::vector<std::vector<unsigned char>> foreign = {
        {},
        {0},
        {PeerFrames::kRequest},
        std::vector<unsigned char>(request.begin(), request.end() - 1),
        [&] { auto r = request; r.push_back(7); return r; }(),
        {PeerFrames::kReply, ID_CONNECTION_REQUEST_ACCEPTED, 0, 0, 0, 0, 0, 0, 0, 1, 127, 0, 0, 1, 0, 1},
        {PeerFrames::kPong, 1, 2},
        {200, 200, 200},
    };
    auto send = [&](const std::vector<unsigned char>& bytes, enet_uint8 channel) {
        ENetPacket* p = enet_packet_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        ASSERT_EQ(0, enet_peer_send(link, channel, p));
    };
    for (const auto& f : foreign)
        send(f, 0);
    // Datagrams that are no ENet datagram (nor our unconnected ping) reach the game socket too.
    {
        unsigned char offline[PeerFrames::kOfflineLength], other[PeerFrames::kOfflineLength];
        PeerFrames::WriteOffline(offline, ID_INTERNAL_PING, 5);
        PeerFrames::WriteOffline(other, ID_USER_PACKET_ENUM, 5);
        std::vector<unsigned char> flippedMarker(offline, offline + sizeof(offline)), otherId(other, other + sizeof(other));
        flippedMarker[2] ^= 0x10;
        std::vector<unsigned char> noise(300);
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<unsigned char>(i * 37 + 11);
        const std::vector<std::vector<unsigned char>> datagrams = {
            {0xFF},
            std::vector<unsigned char>(offline, offline + sizeof(offline) - 1),
            flippedMarker,
            otherId,
            noise,
        };
        const int plain = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(plain, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(target.port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (const auto& d : datagrams)
            EXPECT_EQ(ssize_t(d.size()),
                      sendto(plain, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)));
        close(plain);
    }
    // A user message before the handshake, then the real request.
    send({ID_USER_PACKET_ENUM, 1}, 1);
    send(request, 0);
    enet_host_flush(raw);

    bool incoming = false;
    bool early = false;
    for (int round = 0; round < 30000 && !incoming; ++round)
    {
        // The peer's reply and pings are the raw host's to free.
        while (enet_host_service(raw, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        while (Packet* p = server->Receive())
        {
            incoming = incoming || p->data[0] == ID_NEW_INCOMING_CONNECTION;
            early = early || p->data[0] == ID_USER_PACKET_ENUM;
            server->DeallocatePacket(p);
        }
        RakSleep(1);
    }
    EXPECT_TRUE(incoming);
    EXPECT_FALSE(early);
    EXPECT_GE(server->GetStatistics(UNASSIGNED_SYSTEM_ADDRESS)->packetsDropped, uint64_t(foreign.size() + 1));
    enet_peer_reset(link);
    enet_host_destroy(raw);
}

TEST(PeerSecurityTest, SealedMessagesOpenOnlyWholeOnceAndTheOtherWay)
{
    PeerSecurity::KeyPair a, b;
    ASSERT_TRUE(a.Valid() && b.Valid());
    unsigned char secretA[32], secretB[32];
    ASSERT_TRUE(a.Derive(b.PublicKey(), secretA));
    ASSERT_TRUE(b.Derive(a.PublicKey(), secretB));
    EXPECT_EQ(0, std::memcmp(secretA, secretB, 32));
    const unsigned char zeros[32] = {};
    unsigned char refused[32];
    EXPECT_FALSE(a.Derive(zeros, refused)); // a low-order key gives no secret

    PeerSecurity::Session connector, acceptor;
    PeerSecurity::MakeSession(secretA, true, connector);
    PeerSecurity::MakeSession(secretB, false, acceptor);
    const unsigned char message[] = "a message";
    std::vector<unsigned char> first, second, opened;
    ASSERT_TRUE(PeerSecurity::Seal(connector, 1, message, sizeof(message), first));
    ASSERT_TRUE(PeerSecurity::Seal(connector, 1, message, sizeof(message), second));
    EXPECT_EQ(sizeof(message) + PeerSecurity::kSealOverhead, first.size());
    EXPECT_NE(first, second); // each takes a counter of its own

    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        unsigned channel;
    };
    std::vector<unsigned char> flipped = first;
    flipped[10] ^= 1;
    std::vector<unsigned char> tagFlipped = first;
    tagFlipped.back() ^= 0x80;
    const Case refusedCases[] = {
        {"flipped text", flipped, 1},
        {"flipped tag", tagFlipped, 1},
        {"cut", std::vector<unsigned char>(first.begin(), first.begin() + 20), 1},
        {"other channel", first, 2},
        {"no channel", first, PeerSecurity::kChannels},
    };
    for (const Case& c : refusedCases)
        EXPECT_FALSE(PeerSecurity::Open(acceptor, c.channel, c.bytes.data(), c.bytes.size(), opened)) << c.name;
    // The sender's own key cannot open it either.
    PeerSecurity::Session reversed;
    PeerSecurity::MakeSession(secretA, false, reversed);
    std::vector<unsigned char> own;
    ASSERT_TRUE(PeerSecurity::Seal(reversed, 1, message, sizeof(message), own));
    EXPECT_FALSE(PeerSecurity::Open(acceptor, 1, own.data(), own.size(), opened));

    ASSERT_TRUE(PeerSecurity::Open(acceptor, 1, second.data(), second.size(), opened));
    EXPECT_EQ(std::vector<unsigned char>(message, message + sizeof(message)), opened);
    // Older than one already opened: a replay.
    EXPECT_FALSE(PeerSecurity::Open(acceptor, 1, first.data(), first.size(), opened));
    EXPECT_FALSE(PeerSecurity::Open(acceptor, 1, second.data(), second.size(), opened));
}

TEST(PeerFramesTest, HandshakesLeftUnansweredGiveUpTheirSlot)
{
    ASSERT_EQ(0, enet_initialize());
    ENetAddress local;
    enet_address_set_host_ip(&local, "127.0.0.1");
    local.port = 0;
    ENetHost* raw = enet_host_create(&local, 2, 3, 0, 0);
    ASSERT_NE(nullptr, raw);
    ENetAddress rawAddress;
    enet_socket_get_address(raw->socket, &rawAddress);

    using PeerPtr = std::unique_ptr<RakPeerInterface, void (*)(RakPeerInterface*)>;
    PeerPtr client(RakNetworkFactory::GetRakPeerInterface(), &RakNetworkFactory::DestroyRakPeerInterface);
    PeerPtr server(RakNetworkFactory::GetRakPeerInterface(), &RakNetworkFactory::DestroyRakPeerInterface);
    SocketDescriptor sd(0, "127.0.0.1");
    ASSERT_TRUE(client->Startup(1, 1, &sd, 1));
    ASSERT_TRUE(server->Startup(2, 1, &sd, 1));
    server->SetMaximumIncomingConnections(2);
    server->SetTimeoutTime(300, UNASSIGNED_SYSTEM_ADDRESS);

    // Our connect to a host that takes the ENet connection but never answers the request fails.
    ASSERT_TRUE(client->Connect("127.0.0.1", rawAddress.port, nullptr, 0, 0, 3, 100));
    // The raw host's own connect to our server never sends a request: the server drops it.
    ENetAddress serverAddress;
    enet_address_set_host_ip(&serverAddress, "127.0.0.1");
    serverAddress.port = server->GetInternalID().port;
    ASSERT_NE(nullptr, enet_host_connect(raw, &serverAddress, 3, 0));

    bool failed = false, dropped = false;
    int connects = 0;
    for (int round = 0; round < 30000 && !(failed && dropped); ++round)
    {
        ENetEvent event;
        while (enet_host_service(raw, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            else if (event.type == ENET_EVENT_TYPE_CONNECT)
                ++connects;
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer->address.port == serverAddress.port)
                dropped = true;
        }
        while (Packet* p = client->Receive())
        {
            failed = failed || p->data[0] == ID_CONNECTION_ATTEMPT_FAILED;
            client->DeallocatePacket(p);
        }
        RakSleep(1);
    }
    EXPECT_EQ(2, connects); // both ENet connections were made
    EXPECT_TRUE(failed);
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(client->IsConnected(SystemAddress("127.0.0.1", rawAddress.port), true));
    EXPECT_EQ(0, server->NumberOfConnections());
    enet_host_destroy(raw);
}
