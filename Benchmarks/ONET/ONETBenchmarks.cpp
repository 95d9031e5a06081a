// Messages from Send through the wire to PopData between two transport hosts on loopback, beside a raw
// sendto/recvfrom loop of the same message sizes; and the configuration checksum beside zlib's crc32
// over the same bytes.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <memory>
#include <vector>

#include "Benchmarks/InterleavedPair.h"
#include "Runtime/Networking/ONET/ONETConfig.h"
#include "Runtime/Networking/ONET/ONETHost.h"

namespace
{
const int kMessages = 32;
const int kMessageSize = 64;

// Two connected hosts driven on this thread with a clock of our own.
struct Pair
{
    // Config() returns a function static, so the pointer given to the topology outlives both
    // hosts.
    Pair() : topology(&Config(), 2)
    {
        a.reset(new ONET::VirtualUserHost(topology, 2000));
        b.reset(new ONET::VirtualUserHost(topology, 2000));
        a->Init("127.0.0.1", 0, now);
        // Port 0 leaves the choice to the system, so b must be initialized before its GetPort is
        // used in Connect.
        b->Init("127.0.0.1", 0, now);
        uint8_t error = 0;
        connection = a->Connect("127.0.0.1", b->GetPort(), 0, error);
        int connects = 0;
        // Waits for one connect event on each side, two in all, and gives up after 1000 steps,
        // which is 10000 on this pair's clock.
        for (int i = 0; i < 1000 && connects < 2; ++i)
        {
            Step();
            connects += Drain(*a) + Drain(*b);
        }
    }
    static const ONETConnectionConfig& Config()
    {
        static const ONETConnectionConfig config = [] {
            ONETConnectionConfig c;
            c.AddChannel(kONETReliable);
            return c;
        }();
        return config;
    }
    // One exchange in both directions: what a sends can reach b, and b's answer can reach a,
    // within the same step. Time moves by 10 per step whatever the real time, so any timing in the
    // hosts follows the number of steps.
    void Step()
    {
        now += 10;
        uint16_t budget = 1024;
        a->UpdateSend(now);
        b->UpdateReceive(now, budget);
        b->UpdateSend(now);
        a->UpdateReceive(now, budget);
    }
    // Events taken; data events counted in `received`.
    int Drain(ONET::VirtualUserHost& host)
    {
        // Empties the host's queue. The return value leaves data events out, which lets the
        // constructor add up connects from it.
        int events = 0;
        for (;;)
        {
            uint16_t c = 0, size = 0;
            uint8_t channel = 0, error = 0;
            const int kind = host.PopData(c, channel, buffer, sizeof(buffer), size, error);
            if (kind == ONET::kNothingEvent)
                return events;
            if (kind == ONET::kDataEvent)
                ++received;
            else
                ++events;
        }
    }
    void SendAndReceive()
    {
        uint8_t error = 0;
        const uint8_t message[kMessageSize] = {1};
        for (int i = 0; i < kMessages; ++i)
            a->Send(connection, 0, message, kMessageSize, error);
        // Nothing is popped between the sends and this reset, so no message of this round is
        // missed. The loop below ends once all 32 have reached b, or after 10000 steps.
        received = 0;
        for (int i = 0; i < 10000 && received < kMessages; ++i)
        {
            Step();
            Drain(*b);
        }
    }

    uint32_t now = 1000;
    ONETHostTopology topology;
    // Declared after the topology they are built from, so the hosts are destroyed before it.
    std::unique_ptr<ONET::VirtualUserHost> a, b;
    uint16_t connection = 0;
    int received = 0;
    uint8_t buffer[2048];
};

struct RawPair
{
    RawPair()
    {
        for (int* fd : {&from, &to})
        {
            *fd = socket(AF_INET, SOCK_DGRAM, 0);
            // Zeroed, so the port is 0 and the system picks one for each socket. getsockname then
            // tells which port the receiving socket got.
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bind(*fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        }
        socklen_t length = sizeof(target);
        getsockname(to, reinterpret_cast<sockaddr*>(&target), &length);
    }
    ~RawPair()
    {
        close(from);
        close(to);
    }
    void SendAndReceive()
    {
        uint8_t message[kMessageSize] = {1};
        uint8_t buffer[2048];
        for (int i = 0; i < kMessages; ++i)
        {
            sendto(from, message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target));
            // Blocks until the datagram is there, so at most one is in flight, while the transport
            // pair queues all 32 messages before its first step.
            recvfrom(to, buffer, sizeof(buffer), 0, nullptr, nullptr);
        }
    }
    int from = -1, to = -1;
    sockaddr_in target{};
};

void BM_ONETMessagesSendToPopDataBesideRawUdpInterleaved(benchmark::State& state)
{
    Pair pair;
    RawPair raw;
    benchpair::RunInterleaved(state, 20, 20, [&] { pair.SendAndReceive(); }, [&] { raw.SendAndReceive(); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kMessages);
}
BENCHMARK(BM_ONETMessagesSendToPopDataBesideRawUdpInterleaved);

void BM_ONETConfigChecksumBesideZlibCrc32Interleaved(benchmark::State& state)
{
    ONETConnectionConfig config;
    // Channel types cycle through 0 to 8. As 255 is 28 times 9 plus 3, types 0 to 2 occur 29 times
    // and the others 28 times.
    for (int i = 0; i < 255; ++i)
        config.AddChannel(static_cast<uint8_t>(i % 9));
    ONET::ConnectionConfig frozen(config);
    // The same bytes the checksum covers.
    std::vector<uint8_t> bytes(config.Channels());
    // Adds 41 filler bytes after the channels' part. Their value does not matter, as only the
    // length affects the time.
    bytes.resize(bytes.size() + 41, 7);
    uLong sink = 0;
    benchpair::RunInterleaved(
        state, 2000, 2000, [&] { frozen.InitCRC32(); },
        [&] { sink += crc32(0, bytes.data(), static_cast<uInt>(bytes.size())); });
    // Keeps the compiler from dropping the checksum work as unused.
    benchmark::DoNotOptimize(sink);
    benchmark::DoNotOptimize(frozen.CRC());
}
BENCHMARK(BM_ONETConfigChecksumBesideZlibCrc32Interleaved);
} // namespace
