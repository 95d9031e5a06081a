// Our network peer beside plain work: 1 KB reliable messages through two peers on loopback beside
// two raw ENet hosts doing the same, bit-stream round trips of mixed values beside memcpy of their
// bytes, and compressed 4 KB texts beside zlib level 1 both ways.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/RakNet/RakPeerInterface.h"
#include "Platform/RakNet/StringCompressor.h"

namespace
{
// Messages per iteration in both network benchmarks. Each multiplies its iterations by this, so
// the reported rates are messages per second and compare directly.
const int kMessages = 200;
const size_t kMessageBytes = 1024;

// Client and server peers live in this process. The client queues a burst of kMessages, then the
// server is polled until the whole burst has arrived, so an iteration covers sending and delivery.
// Connecting and shutting down stay outside the timed loop.
void BM_PeerReliable1KB(benchmark::State& state)
{
    RakPeerInterface* server = RakNetworkFactory::GetRakPeerInterface();
    RakPeerInterface* client = RakNetworkFactory::GetRakPeerInterface();
    // Port 0 leaves the choice of a free port to the system, so runs do not collide on a fixed
    // one. Both peers can share the descriptor for that reason.
    SocketDescriptor sd(0, "127.0.0.1");
    server->Startup(2, 0, &sd, 1);
    server->SetMaximumIncomingConnections(2);
    client->Startup(1, 0, &sd, 1);
    // Known only once Startup has bound the socket, so this has to follow it.
    const unsigned short port = server->GetInternalID().port;
    client->Connect("127.0.0.1", port, nullptr, 0, 0, 12, 500);
    bool connected = false;
    // Receive gives null while nothing is waiting, so this polls. Packets with another id are
    // handed back and the wait goes on.
    while (!connected)
        if (Packet* p = client->Receive())
        {
            connected = p->data[0] == ID_CONNECTION_REQUEST_ACCEPTED;
            client->DeallocatePacket(p);
        }
    SystemAddress to("127.0.0.1", port);
    std::vector<char> message(kMessageBytes, 'p');
    // The first byte of a packet is its id. The user id lets the server tell these messages from
    // the library's own notifications, which share the same queue.
    message[0] = char(ID_USER_PACKET_ENUM);
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
            client->Send(message.data(), int(message.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
        int received = 0;
        while (received < kMessages)
            if (Packet* p = server->Receive())
            {
                // Adds 1 for a benchmark message and 0 for a notification, such as the one for the
                // new connection, so that cannot end the iteration one message early.
                received += p->data[0] == ID_USER_PACKET_ENUM;
                server->DeallocatePacket(p);
            }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    client->Shutdown(0);
    server->Shutdown(0);
    RakNetworkFactory::DestroyRakPeerInterface(client);
    RakNetworkFactory::DestroyRakPeerInterface(server);
}
// Rates use wall-clock time, because waiting for delivery need not show up as CPU time of this
// thread.
BENCHMARK(BM_PeerReliable1KB)->UseRealTime();

// One thread drives both hosts. ENet moves data only inside enet_host_service, so the loops here
// have to service client and server in turn.
void BM_RawENetReliable1KB(benchmark::State& state)
{
    enet_initialize();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* server = enet_host_create(&address, 2, 3, 0, 0);
    ENetHost* client = enet_host_create(&address, 1, 3, 0, 0);
    ENetAddress target;
    // The port was requested as 0, so the one really bound is read back from the socket before
    // connecting.
    enet_socket_get_address(server->socket, &target);
    enet_address_set_host_ip(&target, "127.0.0.1");
    ENetPeer* link = enet_host_connect(client, &target, 3, 0);
    ENetEvent event;
    bool up = false;
    // The handshake needs replies from both ends, so the server is serviced on each pass too. Both
    // calls share the event; it is tested only when the client's call, the later one, reports
    // something.
    while (!up)
    {
        enet_host_service(server, &event, 0);
        up = enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT;
    }
    std::vector<char> message(kMessageBytes, 'p');
    for (auto _ : state)
    {
        // The packet copies the message and passes to ENet with the send, so nothing is freed
        // here. Sending only queues it; the service calls below put it on the wire.
        for (int i = 0; i < kMessages; ++i)
            enet_peer_send(link, 1, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
        int received = 0;
        while (received < kMessages)
        {
            // Sends what is queued and takes in acknowledgements. Without it the reliable window
            // would fill and the server would wait for messages that never leave.
            enet_host_service(client, &event, 0);
            if (enet_host_service(server, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                // A service call reports at most one event, so this counts one message at a time.
                // A received packet belongs to the receiver and must be destroyed here.
                ++received;
                enet_packet_destroy(event.packet);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    enet_host_destroy(client);
    enet_host_destroy(server);
}
BENCHMARK(BM_RawENetReliable1KB)->UseRealTime();

// The template argument is the count of values (a constant, as a caller's message layout is): 10^4 stay
// in the caches, 10^6 do not.
template <int kValues>
void BM_BitStreamMixedRoundTrip(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Built inside the loop, so its allocation is timed. Four values take 1 + 8 + 32 + 32 = 73
        // bits, so 10,000 values need about 22,800 bytes of the 40,000 requested.
        RakNet::BitStream s(kValues * 4);
        // Each pass writes four values, hence the step of 4: kValues counts values, not groups.
        for (int i = 0; i < kValues; i += 4)
        {
            s.Write(i % 3 == 0);
            s.Write<uint8_t>(uint8_t(i));
            s.Write<uint32_t>(uint32_t(i) * 2654435761u);
            s.Write<float>(float(i) * 0.5f);
        }
        uint64_t sum = 0;
        for (int i = 0; i < kValues; i += 4)
        {
            bool b = false;
            uint8_t u8 = 0;
            uint32_t u32 = 0;
            float f = 0;
            // The stream stores no types or names, so the reads must follow the order and widths
            // of the writes.
            s.Read(b);
            s.Read(u8);
            s.Read(u32);
            s.Read(f);
            sum += b + u8 + u32 + uint64_t(f);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK_TEMPLATE(BM_BitStreamMixedRoundTrip, 10000);
BENCHMARK_TEMPLATE(BM_BitStreamMixedRoundTrip, 1000000);

template <int kValues>
void BM_MemcpyMixedRoundTrip(benchmark::State& state)
{
    // Allocated once, outside the timing. A group of four values uses 10 of the 16 bytes reserved
    // for it: 25,000 of 40,000 for 10,000 values.
    std::vector<unsigned char> buffer(static_cast<size_t>(kValues) * 4);
    for (auto _ : state)
    {
        size_t at = 0;
        for (int i = 0; i < kValues; i += 4)
        {
            const bool b = i % 3 == 0;
            const uint8_t u8 = uint8_t(i);
            const uint32_t u32 = uint32_t(i) * 2654435761u;
            const float f = float(i) * 0.5f;
            // Packed offsets 0, 1, 2 and 6 leave the 4-byte values unaligned, which memcpy allows
            // and a cast pointer would not.
            std::memcpy(&buffer[at], &b, 1);
            std::memcpy(&buffer[at + 1], &u8, 1);
            std::memcpy(&buffer[at + 2], &u32, 4);
            std::memcpy(&buffer[at + 6], &f, 4);
            at += 10;
        }
        uint64_t sum = 0;
        at = 0;
        for (int i = 0; i < kValues; i += 4)
        {
            bool b = false;
            uint8_t u8 = 0;
            uint32_t u32 = 0;
            float f = 0;
            std::memcpy(&b, &buffer[at], 1);
            std::memcpy(&u8, &buffer[at + 1], 1);
            std::memcpy(&u32, &buffer[at + 2], 4);
            std::memcpy(&f, &buffer[at + 6], 4);
            sum += b + u8 + u32 + uint64_t(f);
            at += 10;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK_TEMPLATE(BM_MemcpyMixedRoundTrip, 10000);
BENCHMARK_TEMPLATE(BM_MemcpyMixedRoundTrip, 1000000);

std::string Text4KB()
{
    std::string text;
    const char* words[] = {"the ", "arena ", "server ", "players ", "welcome, ", "12 ", "capture ", "flag. "};
    // 7 and 8 share no factor, so the index runs 0, 7, 6, 5 and so on through all eight words
    // before repeating. The last word may overshoot, and the resize cuts it to 4095 characters,
    // leaving room for a terminator in 4096.
    for (int i = 0; text.size() < 4095; ++i)
        text += words[(i * 7) % 8];
    text.resize(4095);
    return text;
}

void BM_StringCompressor4KB(benchmark::State& state)
{
    const std::string text = Text4KB();
    std::vector<char> out(4096);
    for (auto _ : state)
    {
        // A new stream each time, so decoding starts at the text just encoded.
        RakNet::BitStream s;
        StringCompressor::Instance()->EncodeString(text.c_str(), 4096, &s);
        StringCompressor::Instance()->DecodeString(out.data(), 4096, &s);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_StringCompressor4KB);

void BM_ZlibLevel1_4KB(benchmark::State& state)
{
    const std::string text = Text4KB();
    // compressBound is the worst case for this input length, so compress2 cannot run out of room.
    std::vector<unsigned char> packed(compressBound(uLong(text.size())));
    std::vector<unsigned char> out(text.size());
    for (auto _ : state)
    {
        // In and out parameter: capacity before the call, packed size after it. It must be set
        // again each iteration, or the next call would see the smaller size as its capacity.
        uLongf packedLength = uLongf(packed.size());
        compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 1);
        uLongf outLength = uLongf(out.size());
        uncompress(out.data(), &outLength, packed.data(), packedLength);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ZlibLevel1_4KB);

} // namespace
