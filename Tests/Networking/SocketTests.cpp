// The socket layer over loopback and socket pairs: datagram sockets and their address functions,
// TCP connects and listening, growing rings, buffered and threaded streams.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Networking/Sockets/SocketStreams.h"
#include "Runtime/Networking/Sockets/Sockets.h"
#include "Support/LogCapture.h"

namespace sockettest
{
// The limit for loops that wait for something to happen. With about 1 ms a round it allows some 30
// s, after which the test fails instead of hanging.
const int kRounds = 30000;

// Two connected stream sockets. The tests hand a to the stream under test and play the peer on b,
// so only b is closed here. A test that closes b itself must set it to -1, or the destructor would
// close that number a second time.
struct Pair
{
    int a = -1, b = -1;
    Pair() { EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, &a)); }
    ~Pair()
    {
        if (b >= 0)
            close(b);
    }
};
} // namespace sockettest

TEST(SocketLayerTest, DatagramsRoundTripOnLoopbackAndAddressesRead)
{
    UdpSocket receiver;
    // Port 0 lets the system pick a free port, which is then read back from the descriptor.
    ASSERT_TRUE(receiver.Open("127.0.0.1", 0));
    const unsigned short port = GetSocketPort(receiver.GetDescriptor());
    // 65535 is what GetSocketPort returns on failure, so it can't be taken for a real port here.
    ASSERT_NE(65535, port);
    UdpSocket sender;
    ASSERT_TRUE(sender.Open(nullptr, 0));
    sockaddr_storage to{};
    int length = PrepareUDPAddress("127.0.0.1", port, reinterpret_cast<sockaddr*>(&to), sizeof(to), AF_INET);
    ASSERT_EQ(int(sizeof(sockaddr_in)), length);
    ASSERT_EQ(5, sender.Send("hello", 5, reinterpret_cast<sockaddr*>(&to), socklen_t(length)));
    // Recv does not block, as the end of this test shows, so the datagram has to be waited for
    // first.
    ASSERT_TRUE(receiver.WaitForAvailableRecvData(30000));
    char buffer[16];
    sockaddr_storage from{};
    socklen_t fromLength = sizeof(from);
    ASSERT_EQ(5, receiver.Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&from), &fromLength));
    EXPECT_EQ("hello", std::string(buffer, 5));
    // The sender was opened without a port of its own choice, so the expected source port is read
    // from its descriptor.
    const unsigned short senderPort = GetSocketPort(sender.GetDescriptor());
    EXPECT_EQ("127.0.0.1:" + std::to_string(senderPort),
              ConvertAddressToString(reinterpret_cast<sockaddr*>(&from), fromLength));
    char host[64];
    int extracted = 0;
    ExtractAddress(reinterpret_cast<sockaddr*>(&from), fromLength, host, sizeof(host), &extracted);
    EXPECT_STREQ("127.0.0.1", host);
    EXPECT_EQ(senderPort, extracted);

    // A receive with nothing there would block and is no reported error.
    EXPECT_EQ(-1, receiver.Recv(buffer, sizeof(buffer), nullptr, nullptr));
    EXPECT_TRUE(Socket::WouldBlockError());
}

TEST(SocketLayerTest, BroadcastAddressesAreDottedTextsWithinTheGivenRoom)
{
    EXPECT_EQ(0, GetHostBroadcastAddresses(nullptr, 64));
    char list[3 * kBroadcastAddressSize];
    struct Case { int capacity; int mostSlots; };
    // Capacity is in bytes and only whole slots count: one byte short of a slot gives room for
    // none. The second number is an upper limit, because a machine may have fewer broadcast
    // addresses than there is room for.
    const Case cases[] = {{0, 0}, {kBroadcastAddressSize - 1, 0}, {kBroadcastAddressSize, 1}, {int(sizeof(list)), 3}};
    for (const Case& c : cases)
    {
        // The list is filled with a known byte, so that a write beyond the reported slots can be
        // seen below.
        std::memset(list, 'x', sizeof(list));
        const int count = GetHostBroadcastAddresses(list, c.capacity);
        ASSERT_GE(count, 0) << c.capacity;
        EXPECT_LE(count, c.mostSlots) << c.capacity;
        for (int i = 0; i < count; ++i)
        {
            in_addr parsed{};
            EXPECT_EQ(1, inet_pton(AF_INET, list + i * kBroadcastAddressSize, &parsed)) << i;
            // Each address is compared with those before it: none may be listed twice.
            for (int k = 0; k < i; ++k)
                EXPECT_STRNE(list + k * kBroadcastAddressSize, list + i * kBroadcastAddressSize);
        }
        // Nothing is written past the slots filled.
        for (size_t b = size_t(count) * kBroadcastAddressSize; b < sizeof(list); ++b)
            ASSERT_EQ('x', list[b]) << c.capacity << " byte " << b;
    }
}

TEST(SocketLayerTest, AddressFunctionsRefuseWhatTheyCannotUse)
{
    struct Case { const char* host; int family; bool ok; int expectedFamily; };
    // IPv4 text is accepted for an IPv6 socket, as a mapped address, but IPv6 text is refused for
    // an IPv4 socket. Other families, names and a null host are refused too, with a length that is
    // not above zero.
    const Case cases[] = {
        {"192.0.2.1", AF_INET6, true, AF_INET6}, // mapped: ::ffff:192.0.2.1
        {"::1", AF_INET6, true, AF_INET6},
        {"127.0.0.1", AF_INET, true, AF_INET},
        {"::1", AF_INET, false, 0},
        {"not-an-address", AF_INET, false, 0},
        {"127.0.0.1", AF_UNIX, false, 0},
        {nullptr, AF_INET, false, 0},
    };
    for (const Case& c : cases)
    {
        sockaddr_storage a{};
        int length = PrepareUDPAddress(c.host, 9, reinterpret_cast<sockaddr*>(&a), sizeof(a), c.family);
        EXPECT_EQ(c.ok, length > 0) << (c.host ? c.host : "null");
        if (c.ok)
        {
            EXPECT_EQ(c.expectedFamily, a.ss_family) << c.host;
        }
    }
    sockaddr_in6 mapped{};
    ASSERT_GT(PrepareUDPAddress("192.0.2.1", 9, reinterpret_cast<sockaddr*>(&mapped), sizeof(mapped), AF_INET6), 0);
    EXPECT_TRUE(IN6_IS_ADDR_V4MAPPED(&mapped.sin6_addr));
    EXPECT_EQ(AF_INET6, mapped.sin6_family);
    EXPECT_EQ(htons(9), mapped.sin6_port);
    const unsigned char v4[4] = {192, 0, 2, 1};
    // A mapped address holds the four IPv4 bytes at the end of its 16, from offset 12, in the
    // order they are written in the text.
    EXPECT_EQ(0, std::memcmp(mapped.sin6_addr.s6_addr + 12, v4, 4));

    EXPECT_EQ(65535, GetSocketPort(-1));
    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    EXPECT_EQ(65535, GetSocketPort(pipeEnds[0])); // getsockname refuses what is no socket
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    int family = 0;
    int s = CreateUdpSocket("127.0.0.1", 0, &family);
    ASSERT_GE(s, 0);
    // The family is reported through the pointer, so the caller knows which kind of address the
    // new socket takes.
    EXPECT_EQ(AF_INET, family);
    EXPECT_NE(65535, GetSocketPort(s));
    close(s);
}

TEST(SocketLayerTest, OpeningOnABadAddressLogsAndFails)
{
    LogCapture log;
    UdpSocket socket(true);
    EXPECT_FALSE(socket.IsOpen());
    // 300 does not fit in one byte, so this is no IPv4 address.
    EXPECT_FALSE(socket.Open("300.1.2.3", 0));
    EXPECT_EQ(1u, LogCapture::Count("Wrong ip address {300.1.2.3}"));
    EXPECT_FALSE(socket.IsOpen());
    // Closed by the failure: a second open finds no socket.
    EXPECT_FALSE(socket.Open("127.0.0.1", 0));
    EXPECT_EQ(1u, LogCapture::Count("Socket doesn't exist"));
    // Taking over the descriptor -1 gives a socket that is not open.
    UdpSocket adopted(-1);
    EXPECT_FALSE(adopted.IsOpen());
}

TEST(SocketLayerTest, MulticastGroupsDeliverToTheirMembersAndRefuseWhatIsNoGroup)
{
    // A free port for the group: the receiver binds the port on joining.
    unsigned short port = 0;
    {
        // The probe is closed at the end of this block, which frees its port for the group's
        // receiver.
        UdpSocket probe;
        ASSERT_TRUE(probe.Open("0.0.0.0", 0));
        port = GetSocketPort(probe.GetDescriptor());
    }
    ASSERT_NE(65535, port);
    const char* group = "239.255.42.99";
    MulticastSocket member;
    ASSERT_TRUE(member.Initialize(group, port, false));
    ASSERT_TRUE(member.Join());
    MulticastSocket sender;
    ASSERT_TRUE(sender.Initialize(group, port, false));
    ASSERT_TRUE(sender.SetLoop(true)); // this host's own members hear it
    ASSERT_TRUE(sender.SetTTL(0));     // and nothing leaves the host
    ASSERT_TRUE(sender.SetBroadcast(true));
    {
        LogCapture quiet;
        // Only a missing route or device skips the test. After another send error the test goes
        // on, and the wait below fails because nothing arrives.
        if (sender.Send("group", 5) < 0 && (errno == ENETUNREACH || errno == ENODEV))
            GTEST_SKIP() << "this machine has no route for multicast groups";
    }
    ASSERT_TRUE(member.WaitForAvailableRecvData(30000));
    char buffer[16];
    ASSERT_EQ(5, member.Recv(buffer, sizeof(buffer)));
    EXPECT_EQ("group", std::string(buffer, 5));

    LogCapture log;
    EXPECT_TRUE(member.Disband());
    // Left already: the second leave is refused and says so.
    EXPECT_FALSE(member.Disband());
    EXPECT_EQ(1u, LogCapture::Count("Socket: unable to disband multicast group"));
    // Text that is no address gives no group to join.
    MulticastSocket stray;
    // Initialize accepts the bad text; the error comes out when joining.
    ASSERT_TRUE(stray.Initialize("not-a-group", port, false));
    EXPECT_FALSE(stray.Join());
    EXPECT_EQ(1u, LogCapture::Count("Socket: unable to join multicast group"));
}

TEST(SocketLayerTest, ConnectsAndListening)
{
    LogCapture log;
    ServerSocket server;
    ASSERT_TRUE(server.StartListening("127.0.0.1", 0, false));
    // The refused second call leaves the first listener as it was: its port is read next and
    // connected to.
    EXPECT_FALSE(server.StartListening("127.0.0.1", 0, false));
    EXPECT_EQ(1u, LogCapture::Count("already listening"));
    const int port = server.GetPort();
    ASSERT_GT(port, 0);
    // A timeout of -1 takes the connect while it is still under way.
    int pending = Socket::Connect("127.0.0.1", static_cast<unsigned short>(port), -1, true, false);
    ASSERT_GE(pending, 0);
    int accepted = -1;
    // Accept returns -1 while no connection is waiting, so it is tried again every millisecond up
    // to the limit.
    for (int round = 0; round < sockettest::kRounds && accepted < 0; ++round)
    {
        accepted = server.Accept();
        if (accepted < 0)
            usleep(1000);
    }
    ASSERT_GE(accepted, 0);
    // The connect was started without waiting for its end, so its completion is checked
    // separately.
    EXPECT_TRUE(Socket::PollAsyncConnection(pending, 30000));
    close(accepted);
    close(pending);
    // Nobody listens on a closed port: refused within the wait.
    unsigned short closedPort = 0;
    {
        // A listener that goes out of scope at once yields a port number that was valid a moment
        // ago and has nobody listening now.
        ServerSocket gone;
        ASSERT_TRUE(gone.StartListening("127.0.0.1", 0, false));
        closedPort = static_cast<unsigned short>(gone.GetPort());
    }
    EXPECT_EQ(-1, Socket::Connect("127.0.0.1", closedPort, 30000, false, true));
    EXPECT_EQ(1u, LogCapture::Count("connect failed"));
}

TEST(SocketRingbufferTest, BlocksDoubleTheRingUpToItsMaximum)
{
    // The ring starts with one block of 1024 bytes, and each new block is as large as all before
    // it together: 1024, then 1024, then 2048, which reaches the maximum of 4096.
    SocketRingbuffer ring(4096);
    std::vector<char> bytes(4096, 'r');
    size_t span = 0;
    // WritePointer gives the free room that lies in one piece and its length; the bytes count as
    // written only after WritePtrUpdate. That call also adds the next block when the last one has
    // become full.
    char* to = ring.WritePointer(&span);
    ASSERT_EQ(1024u, span);
    std::memcpy(to, bytes.data(), span);
    ring.WritePtrUpdate(span);
    // A full first block: a second one as large as the ring.
    ASSERT_EQ(2u, ring.BlockCount());
    EXPECT_EQ(1024u, ring.BlockSize(1));
    EXPECT_EQ(2048u, ring.GetCapacity());
    to = ring.WritePointer(&span);
    ASSERT_EQ(1024u, span);
    // From here on bytes are only counted as written, without being filled in, since the test
    // looks at sizes alone.
    ring.WritePtrUpdate(span);
    ASSERT_EQ(3u, ring.BlockCount());
    EXPECT_EQ(2048u, ring.BlockSize(2));
    to = ring.WritePointer(&span);
    EXPECT_EQ(2048u, span);
    ring.WritePtrUpdate(span);
    // Full at the maximum: nothing more is writable and no block is added.
    EXPECT_EQ(3u, ring.BlockCount());
    ring.WritePointer(&span);
    EXPECT_EQ(0u, span);
    // Reading the head block frees it.
    const char* from = ring.ReadPointer(&span);
    ASSERT_EQ(1024u, span);
    EXPECT_EQ('r', from[0]);
    ring.ReadPtrUpdate(span);
    EXPECT_EQ(2u, ring.BlockCount());
    // 4096 less the freed block of 1024 leaves 3072, and all of it is still unread, so size and
    // capacity are equal.
    EXPECT_EQ(3072u, ring.GetCapacity());
    EXPECT_EQ(3072u, ring.GetSize());
}

TEST(BufferedSocketStreamTest, SendsCopyWhatFitsAndBufferedDataOutlivesThePeer)
{
    sockettest::Pair pair;
    BufferedSocketStream stream(pair.a, 4096, 4096);
    std::vector<char> chunk(5000, 'c');
    size_t total = 0;
    // Eight sends offer 40000 bytes to a ring of 4096 and nothing is polled in between. Send takes
    // what fits and returns that number; a full ring gives 0 and not an error.
    for (int i = 0; i < 8; ++i)
    {
        int sent = stream.Send(chunk.data(), chunk.size());
        ASSERT_GE(sent, 0);
        total += size_t(sent);
    }
    EXPECT_EQ(4096u, total);
    EXPECT_FALSE(stream.CanSendNonblocking(1));
    EXPECT_TRUE(stream.Poll(10));
    std::vector<char> received(4096);
    size_t got = 0;
    for (int round = 0; round < sockettest::kRounds && got < 4096; ++round)
    {
        // Poll moves buffered bytes to the socket, so it has to alternate with the reads.
        // MSG_DONTWAIT keeps a read with nothing there from blocking the loop.
        stream.Poll(1);
        ssize_t n = recv(pair.b, received.data() + got, received.size() - got, MSG_DONTWAIT);
        if (n > 0)
            got += size_t(n);
    }
    EXPECT_EQ(4096u, got);

    // The peer writes, then closes: the stream stays readable until its buffer is empty.
    ASSERT_EQ(6, write(pair.b, "answer", 6));
    close(pair.b);
    pair.b = -1;
    // The six bytes are waited for first and the end of the connection after that, because the
    // checks below need both: the data in the ring and the closed peer noticed.
    for (int round = 0; round < sockettest::kRounds && stream.RecvRing().GetSize() < 6; ++round)
        stream.Poll(1);
    for (int round = 0; round < sockettest::kRounds && !stream.IsArtificiallyConnected(); ++round)
        stream.Poll(1);
    EXPECT_TRUE(stream.IsArtificiallyConnected());
    EXPECT_TRUE(stream.IsConnected());
    char text[16];
    ASSERT_EQ(6, stream.Recv(text, sizeof(text)));
    EXPECT_EQ("answer", std::string(text, 6));
    EXPECT_EQ(0, stream.Recv(text, sizeof(text)));
    // Reading the last bytes ends the connected state, and from then on Send fails with -1.
    EXPECT_FALSE(stream.IsConnected());
    EXPECT_EQ(-1, stream.Send("x", 1));
}

TEST(ThreadedSocketStreamTest, ItsThreadsPumpBothWays)
{
    sockettest::Pair pair;
    {
        ThreadedSocketStream stream(pair.a, 1 << 16, 1 << 16);
        const std::string message(3000, 'm');
        // The message of 3000 bytes fits in the ring of 65536. Nothing here calls Poll: the
        // stream's own threads do the moving.
        ASSERT_TRUE(stream.SendAll(message.data(), message.size(), 0));
        std::string echoed;
        std::vector<char> buffer(4096);
        for (int round = 0; round < sockettest::kRounds && echoed.size() < message.size(); ++round)
        {
            ssize_t n = recv(pair.b, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n > 0)
                echoed.append(buffer.data(), size_t(n));
            else
                usleep(1000);
        }
        EXPECT_EQ(message, echoed);
        ASSERT_EQ(5, write(pair.b, "reply", 5));
        char text[5];
        EXPECT_TRUE(stream.RecvAll(text, 5, 30000));
        EXPECT_EQ("reply", std::string(text, 5));
    }
    // The destructor shut the stream down and joined both threads: the peer sees the end.
    char byte;
    // A read of 0 bytes is the end of the stream. The block above must have ended by now, since
    // this read would otherwise wait for data that never comes.
    EXPECT_EQ(0, read(pair.b, &byte, 1));
}
