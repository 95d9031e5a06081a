// Hosts on loopback sockets, driven on the test's thread with a clock of the test's own (10 ms a
// step), directly or through a relay socket that drops, duplicates and reorders datagrams.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Networking/ONET/ONETHost.h"
#include "Runtime/Networking/ONET/ONETManager.h"
#include "Support/LogCapture.h"
#include "Support/ONetTestRelay.h"

namespace
{
using ONET::VirtualUserHost;

// A bound loopback UDP socket of the test's own, with plain receives and sends.
struct RawSocket : TestSupport::ONetTestRelay::Socket
{
    // The callers drain a socket with "while (Receive(...) > 0)", so the call has to come back at
    // once when nothing waits: the socket must not block. An empty datagram also returns 0 and
    // ends such a loop.
    int Receive(std::vector<uint8_t>& out, sockaddr_in* from = nullptr)
    {
        // The vector is often reused from the call before, which cut it to that datagram's length,
        // so it has to grow again before recvfrom writes into it. A datagram longer than 4096
        // bytes would be truncated here.
        out.resize(4096);
        sockaddr_in f{};
        socklen_t l = sizeof(f);
        const ssize_t n = recvfrom(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&f), &l);
        // On failure n is -1, and a plain cast to size_t would ask for a huge vector. Clamping to
        // 0 means a failed read leaves the vector empty, which the tests use as "no answer yet".
        out.resize(n > 0 ? size_t(n) : 0);
        if (from)
            *from = f;
        return int(n);
    }
    void SendTo(const std::vector<uint8_t>& bytes, const sockaddr_in& to)
    {
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
};

sockaddr_in Loopback(unsigned short port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Address and port go into the structure in network byte order. Pump relies on that for the
    // port too: it compares two sin_port values as they stand, without converting either.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Between two hosts: forwards what either sends to the other, losing, copying and holding back some.
struct LossyRelay
{
    explicit LossyRelay(unsigned short target) : to(Loopback(target)) {}
    // A linear congruential step giving a roll from 0 to 99. The low bits of such a generator
    // repeat after short periods, so the roll comes from the upper 16. The seed is fixed, so the
    // rolls come in the same order in each run: 12345 gives 3554416254, whose upper half is 54236,
    // so the first roll is 36.
    uint32_t Next()
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % 100;
    }
    // Handles what is waiting and returns. The checks go from special to general: a cut client
    // first, then clean forwarding, then the dice. Thus cutClient works with clean set or not, and
    // neither path uses up a roll.
    void Pump()
    {
        std::vector<uint8_t> bytes;
        sockaddr_in from{};
        while (socket.Receive(bytes, &from) > 0)
        {
            // The sender's port alone tells the direction. Whatever does not come from the target
            // counts as the client, whose address is taken again from each such datagram; until
            // the first one arrives there is nowhere to forward the target's data.
            const bool fromTarget = from.sin_port == to.sin_port;
            if (!fromTarget)
                client = from;
            const sockaddr_in dest = fromTarget ? client : to;
            if (!fromTarget && cutClient)
            {
                // Kept in order of arrival and never forwarded later. The resend test walks this
                // list with an index of its own, so entries must not be removed while it runs.
                cut.push_back(bytes);
                continue;
            }
            if (clean)
            {
                socket.SendTo(bytes, dest);
                continue;
            }
            // One roll decides a datagram's fate: 0 to 9 lost, 10 to 19 held back, 20 to 24 sent
            // twice, 25 and up sent once. When one is already held, a roll of 10 to 19 falls
            // through to the sends below and, being under 25, goes out twice.
            const uint32_t roll = Next();
            if (roll < 10)
                continue; // lost
            if (roll < 20 && !held)
            {
                // The destination is stored with the bytes because the datagram that releases it
                // may be travelling the other way.
                held.reset(new std::pair<std::vector<uint8_t>, sockaddr_in>(bytes, dest));
                continue; // goes after the next one
            }
            socket.SendTo(bytes, dest);
            if (roll < 25)
                socket.SendTo(bytes, dest); // duplicated
            // The held datagram leaves after the next one that is really sent, which swaps their
            // order. A lost datagram does not release it, since the loss skips this part, so it
            // can wait through several losses.
            if (held)
            {
                socket.SendTo(held->first, held->second);
                held.reset();
            }
        }
    }
    RawSocket socket;
    sockaddr_in to;
    sockaddr_in client{};
    uint32_t seed = 12345;
    // At most one datagram waits here; empty means the next roll of 10 to 19 may hold one.
    std::unique_ptr<std::pair<std::vector<uint8_t>, sockaddr_in>> held;
    bool clean = false;     // forwards everything once, in order
    bool cutClient = false; // keeps what the client sends instead of forwarding it
    std::vector<std::vector<uint8_t>> cut;
};

using TestRelayServer = TestSupport::ONetTestRelay;

// The order of the calls is the channel numbering, and the tests below use those numbers as plain
// literals. A channel added anywhere but at the end would shift them. Both hosts must also be
// given equal configurations, or the connect is refused for a differing CRC.
ONETConnectionConfig TestConfig()
{
    ONETConnectionConfig c;
    c.AddChannel(kONETReliable);           // 0
    c.AddChannel(kONETReliableSequenced);  // 1
    c.AddChannel(kONETStateUpdate);        // 2
    c.AddChannel(kONETReliableFragmented); // 3
    c.AddChannel(kONETUnreliable);         // 4
    c.AddChannel(kONETAllCostDelivery);    // 5
    return c;
}

// One event taken from PopData or built from it, with the bytes copied out, so it outlives the
// buffer that the next call overwrites.
struct Received
{
    int kind;
    uint16_t connection;
    uint8_t channel;
    uint8_t error;
    std::string data;
};

// Two hosts and the sockets between them, all driven from Step. Time is the counter now, not the
// system clock, so timeouts of many seconds pass in a few real milliseconds. Tests that must leave
// one side unread call Step; those that want the events collected call RunUntil, which drains too.
struct HostPair
{
    explicit HostPair(const ONETConnectionConfig& config = TestConfig(), const ONETConnectionConfig* other = nullptr,
                      ONET::CommunicationBuses* busesA = nullptr)
        : topologyA(&config, 2), topologyB(other ? other : &config, 2)
    {
        // Just host a is given the buses a test passes in, so the counts a test reads from them
        // belong to a alone.
        a.reset(new VirtualUserHost(topologyA, 2000, busesA));
        b.reset(new VirtualUserHost(topologyB, 2000));
        // Port 0 lets the system choose a free port, so tests can run side by side. GetPort tells
        // which one was taken.
        EXPECT_TRUE(a->Init("127.0.0.1", 0, now));
        EXPECT_TRUE(b->Init("127.0.0.1", 0, now));
    }
    // One step of 10 ms: both hosts receive and send. A datagram still on its way arrives in a later step,
    // which the protocol takes as a little more delay.
    void Step(bool pumpB = true)
    {
        // The clock moves before anything else, so both hosts see the same new time in all four
        // calls of the step.
        now += 10;
        uint16_t budget = 1024;
        a->UpdateReceive(now, budget);
        if (pumpB)
            b->UpdateReceive(now, budget);
        // Sending comes after receiving, so what a datagram has set off in a host can go out in
        // the same step instead of 10 ms later.
        a->UpdateSend(now);
        if (pumpB)
            b->UpdateSend(now);
        // Pumped right after the sends, so what the hosts sent in this step already lies at the
        // other host's socket when the next step receives.
        if (relay)
            relay->Pump();
        if (server)
            server->Pump();
        // An unused relay or server has descriptor -1, which poll ignores, so one array of four
        // serves all kinds of pair. The timeout of 0 below keeps the step from waiting in real
        // time.
        pollfd fds[4] = {{a->GetDescriptor(), POLLIN, 0}, {b->GetDescriptor(), POLLIN, 0},
                         {relay ? relay->socket.fd : -1, POLLIN, 0}, {server ? server->socket.fd : -1, POLLIN, 0}};
        poll(fds, 4, 0);
        if (relay)
            relay->Pump();
        if (server)
            server->Pump();
    }
    // Takes events until the host reports none and appends them; it does not clear the list. A
    // test that counts or looks for new events has to clear the list first.
    void Drain(VirtualUserHost& host, std::vector<Received>& into)
    {
        for (;;)
        {
            Received r{};
            uint16_t connection = 0, size = 0;
            uint8_t channel = 0, error = 0;
            uint8_t buffer[4096];
            // The size reported is the whole message's even if it did not fit, as the channel test
            // shows with 20 for a buffer of 10. The copy below trusts that size, so this buffer
            // must stay longer than the longest message a test sends, now 3000 bytes.
            r.kind = host.PopData(connection, channel, buffer, sizeof(buffer), size, error);
            if (r.kind == ONET::kNothingEvent)
                return;
            r.connection = connection;
            r.channel = channel;
            r.error = error;
            r.data.assign(reinterpret_cast<char*>(buffer), size);
            into.push_back(r);
        }
    }
    // Steps until the condition holds, at most the given number of steps.
    bool RunUntil(const std::function<bool()>& done, int steps, bool pumpB = true)
    {
        // A step comes before the first check, so a condition that already holds still costs 10
        // ms. The condition is asked once a step, and some tests send or collect inside it. One
        // that returns false throughout just lets time pass: 50 steps are 500 ms.
        for (int i = 0; i < steps; ++i)
        {
            Step(pumpB);
            Drain(*a, eventsA);
            // A side that is not pumped is not drained either, so a silent B shows no events of
            // its own.
            if (pumpB)
                Drain(*b, eventsB);
            if (done())
                return true;
        }
        return false;
    }
    static bool Has(const std::vector<Received>& events, int kind)
    {
        for (const Received& r : events)
            if (r.kind == kind)
                return true;
        return false;
    }
    // Connects a to the port given, B's own or that of a relay in front of it, and returns a's
    // connection number. Both connect events stay in the lists on return; BConnection needs the
    // one in eventsB, so it must be called before that list is cleared.
    uint16_t Connect(unsigned short port)
    {
        uint8_t error = 0;
        const uint16_t connection = a->Connect("127.0.0.1", port, 0, error);
        EXPECT_EQ(error, 0);
        EXPECT_NE(connection, 0);
        EXPECT_TRUE(RunUntil([&] { return Has(eventsA, ONET::kConnectEvent) && Has(eventsB, ONET::kConnectEvent); },
                             500));
        return connection;
    }

    // The hosts were initialised with this starting time. A test may set it to another value
    // before its first step, which the hosts then see as a leap of the clock.
    uint32_t now = 1000;
    // The topologies are declared ahead of the hosts built from them, so they are also destroyed
    // after them.
    ONETHostTopology topologyA, topologyB;
    std::unique_ptr<VirtualUserHost> a, b;
    std::unique_ptr<LossyRelay> relay;
    std::unique_ptr<TestRelayServer> server;
    std::vector<Received> eventsA, eventsB;
};

// The two ends number a connection separately, so B's number has to come from B's own connect
// event. 0 stands for "no such event"; the tests treat 0 as no connection throughout.
uint16_t BConnection(const HostPair& pair)
{
    for (const Received& r : pair.eventsB)
        if (r.kind == ONET::kConnectEvent)
            return r.connection;
    return 0;
}
} // namespace

TEST(ONETHost, ConnectsAndDeliversOnEveryKindOfChannel)
{
    HostPair pair;
    const uint16_t ca = pair.Connect(pair.b->GetPort());
    const uint16_t cb = BConnection(pair);
    ASSERT_NE(cb, 0);
    uint8_t error = 0;
    // 1700 bytes are more than one packet takes (1472), so this text can cross just on channel 3,
    // which splits it into fragments.
    const std::string big(1700, 'f');
    struct Case
    {
        uint8_t channel;
        std::string text;
    } cases[] = {{0, "reliable"}, {1, "sequenced"}, {2, "state"}, {3, big}, {4, "plain"}, {5, "all-cost"}};
    for (const Case& c : cases)
    {
        pair.a->Send(ca, c.channel, reinterpret_cast<const uint8_t*>(c.text.data()), uint16_t(c.text.size()), error);
        EXPECT_EQ(error, 0) << int(c.channel);
    }
    // The sends so far have only queued, as no step has run since, so clearing the list here
    // cannot throw away one of the six messages.
    pair.eventsB.clear();
    ASSERT_TRUE(pair.RunUntil([&] { return pair.eventsB.size() >= 6; }, 300));
    // Messages on different channels may overtake one another, so each is searched for among all
    // events instead of being compared by position.
    for (const Case& c : cases)
    {
        bool found = false;
        for (const Received& r : pair.eventsB)
            found = found || (r.kind == ONET::kDataEvent && r.channel == c.channel && r.data == c.text && r.connection == cb);
        EXPECT_TRUE(found) << int(c.channel);
    }
    int port = 0;
    // Both start at 1 so that the zeros expected below must have been written by the call.
    uint64_t network = 1;
    uint16_t node = 1;
    EXPECT_EQ(pair.b->GetConnectionInfo(cb, port, network, node, error), "127.0.0.1");
    EXPECT_EQ(port, pair.a->GetPort());
    EXPECT_EQ(network, 0u) << "not relayed";
    EXPECT_EQ(node, 0u);

    // A receive buffer too small: error 7 with the size, then the message with a large enough one.
    const std::string twenty(20, 'x');
    pair.b->Send(cb, 0, reinterpret_cast<const uint8_t*>(twenty.data()), 20, error);
    uint16_t connection = 0, size = 0;
    uint8_t channel = 0;
    uint8_t small[10];
    int kind = ONET::kNothingEvent;
    // This loop uses Step and pops by hand. RunUntil would drain a with its 4096-byte buffer and
    // take the message before the small buffer was ever tried.
    for (int i = 0; i < 300 && kind == ONET::kNothingEvent; ++i)
    {
        pair.Step();
        // Cleared in each round, so the error checked after the loop belongs to the pop that ended
        // it.
        error = 0;
        kind = pair.a->PopData(connection, channel, small, sizeof(small), size, error);
    }
    EXPECT_EQ(kind, ONET::kDataEvent);
    EXPECT_EQ(error, ONET::kMessageToLong);
    EXPECT_EQ(size, 20);
    uint8_t large[32];
    error = 0;
    // The same message comes a second time, whole: the pop that failed for lack of room did not
    // use it up.
    EXPECT_EQ(pair.a->PopData(connection, channel, large, sizeof(large), size, error), ONET::kDataEvent);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(large), size), twenty);

    // An orderly close reaches the other side as a disconnect without error.
    pair.a->Disconnect(ca, error);
    EXPECT_EQ(error, 0);
    pair.eventsB.clear();
    ASSERT_TRUE(pair.RunUntil([&] { return HostPair::Has(pair.eventsB, ONET::kDisconnectEvent); }, 100));
    for (const Received& r : pair.eventsB)
        if (r.kind == ONET::kDisconnectEvent)
        {
            EXPECT_EQ(r.error, 0);
        }
    // B's slot is free once its user has taken the disconnect event, so the number can go to a
    // later connection.
    EXPECT_EQ(pair.b->GetConnectionState(cb), ONET::kStateFree);
}

TEST(ONETHost, OnlyTheNewestStateWaitsForTheUserAndTheNextOneFollows)
{
    HostPair pair;
    const uint16_t ca = pair.Connect(pair.b->GetPort());
    const uint16_t cb = BConnection(pair);
    ASSERT_NE(cb, 0);
    // Taking the count also starts it afresh. What the connect exchange brought in is discarded
    // here, so the later count covers just the states.
    pair.b->TakeIncomingCount();
    uint8_t error = 0;
    const std::string states[] = {"s1", "s2", "s3", "s4"};
    for (const std::string& s : states)
    {
        pair.a->Send(ca, 2, reinterpret_cast<const uint8_t*>(s.data()), uint16_t(s.size()), error);
        ASSERT_EQ(error, 0);
        // Five steps, 50 ms, give each state time to leave a before the next is sent. Without the
        // pause the newer state would replace the older one on a's side, and the replacing on B's
        // side would not be tested.
        for (int i = 0; i < 5; ++i)
            pair.Step(); // B's user reads nothing meanwhile
    }
    for (int i = 0; i < 20; ++i)
        pair.Step();
    // This makes the next checks meaningful: at least two states did arrive, so a single event
    // with "s4" shows that B dropped the older ones rather than never seeing them.
    ASSERT_GE(pair.b->TakeIncomingCount(), 2u) << "several states reached B before it read any";
    pair.eventsB.clear();
    pair.Drain(*pair.b, pair.eventsB);
    ASSERT_EQ(pair.eventsB.size(), 1u);
    EXPECT_EQ(pair.eventsB[0].channel, 2);
    EXPECT_EQ(pair.eventsB[0].connection, cb);
    EXPECT_EQ(pair.eventsB[0].data, "s4");

    const std::string next = "s5";
    pair.a->Send(ca, 2, reinterpret_cast<const uint8_t*>(next.data()), uint16_t(next.size()), error);
    pair.eventsB.clear();
    ASSERT_TRUE(pair.RunUntil([&] { return !pair.eventsB.empty(); }, 100));
    EXPECT_EQ(pair.eventsB[0].data, "s5");
    // Each call is one step with a drain, so a second copy of "s5" would be added to the list and
    // make its size 2.
    for (int i = 0; i < 5; ++i)
        pair.RunUntil([] { return false; }, 1);
    EXPECT_EQ(pair.eventsB.size(), 1u) << "a state is handed out once";
}

TEST(ONETHost, AClockPastHalfItsRangeAndAcrossItsWrapStillConnects)
{
    // The first start lies past half the 32-bit range. The second leaves 4096 ms, about 410 steps,
    // before the counter begins again at 0.
    for (uint32_t start : {0x90000000u, 0xFFFFF000u})
    {
        HostPair pair;
        // The hosts were set up at 1000, so their next time is a leap for which a signed 32-bit
        // difference comes out negative. Timers comparing with that difference would take the new
        // time for one in the past and fire nothing.
        pair.now = start;
        const uint16_t ca = pair.Connect(pair.b->GetPort());
        uint8_t error = 0;
        const uint8_t bytes[3] = {'a', 'b', 'c'};
        pair.a->Send(ca, 0, bytes, 3, error);
        EXPECT_EQ(error, 0);
        pair.eventsB.clear();
        EXPECT_TRUE(pair.RunUntil([&] { return HostPair::Has(pair.eventsB, ONET::kDataEvent); }, 300)) << start;
    }
}

TEST(ONETHost, AThousandMessagesCrossALossyRelayOnceAndInOrder)
{
    HostPair pair;
    // The relay is set after the hosts exist because it needs B's port. a then connects to the
    // relay's port and does not know B's.
    pair.relay.reset(new LossyRelay(pair.b->GetPort()));
    const uint16_t ca = pair.Connect(pair.relay->socket.port);
    uint8_t error = 0;
    int sent = 0;
    std::vector<int> reliable, sequenced;
    const bool done = pair.RunUntil(
        [&] {
            // Keep a few hundred queued, in runs of ten per channel (the reliable channel's runs travel
            // combined).
            for (int i = 0; i < 50 && sent < 1000; ++i, ++sent)
            {
                // The message's number in two bytes, high one first, and two fixed bytes. Number
                // 258 travels as 1, 2, 7, 7 and is put together again below as 1 * 256 + 2.
                const uint8_t bytes[4] = {uint8_t(sent >> 8), uint8_t(sent), 7, 7};
                // Runs of ten alternate between the channels: 0 to 9 on channel 0, 10 to 19 on
                // channel 1, 20 to 29 on channel 0 again.
                pair.a->Send(ca, uint8_t((sent / 10) % 2), bytes, 4, error);
                EXPECT_EQ(error, 0);
            }
            // This check runs once a step and sees just the events since the last one, because the
            // list is cleared after it. Otherwise each message would be counted again in every
            // later step.
            for (const Received& r : pair.eventsB)
                if (r.kind == ONET::kDataEvent)
                    (r.channel == 0 ? reliable : sequenced).push_back((uint8_t(r.data[0]) << 8) | uint8_t(r.data[1]));
            pair.eventsB.clear();
            return reliable.size() + sequenced.size() >= 1000;
        },
        20000);
    ASSERT_TRUE(done) << reliable.size() << " + " << sequenced.size();
    // Only uniqueness is asked of channel 0, since a plain reliable channel does not promise
    // order. Channel 1 is compared message by message below.
    EXPECT_EQ(std::set<int>(reliable.begin(), reliable.end()).size(), reliable.size()) << "a message arrived twice";
    EXPECT_EQ(reliable.size(), 500u);
    ASSERT_EQ(sequenced.size(), 500u);
    // Recomputes the number that the i-th message of channel 1 must carry. For i = 13: run 1, so 1
    // * 20 + 10 + 3 = 33, the fourth message of the run 30 to 39.
    for (size_t i = 0; i < sequenced.size(); ++i)
        EXPECT_EQ(sequenced[i], int(i / 10 * 20 + 10 + i % 10)) << i;
    // Shows that the relay really cost packets, so the delivery above was won by resending.
    EXPECT_GT(pair.a->GetNetworkLostPacketNum(ca, error) + pair.b->GetNetworkLostPacketNum(BConnection(pair), error), 0u);
}

TEST(ONETHost, SilenceAndUnansweredConnectsEndInTimeouts)
{
    LogCapture log;
    {
        HostPair pair;
        const uint16_t ca = pair.Connect(pair.b->GetPort());
        pair.eventsA.clear();
        // B stops: A notices at its first ping tick past DisconnectTimeout (2000 ms).
        const uint32_t silentFrom = pair.now;
        // The last argument leaves B out of each step: it neither receives, sends nor drains, as
        // if its process hung. Its socket stays open, so a gets no error from the system and must
        // find out by time alone.
        ASSERT_TRUE(pair.RunUntil([&] { return HostPair::Has(pair.eventsA, ONET::kDisconnectEvent); }, 400, false));
        // The lower bound catches a connection given up too early; the upper one allows 600 ms for
        // the tick that notices the silence.
        EXPECT_GE(pair.now - silentFrom, 2000u);
        EXPECT_LE(pair.now - silentFrom, 2000u + 600u);
        EXPECT_EQ(pair.eventsA.back().error, ONET::kTimeout);
        EXPECT_EQ(pair.eventsA.back().connection, ca);
    }
    {
        HostPair pair;
        // The socket is bound and read by the test but never answers, so the connect requests are
        // delivered and can be counted.
        RawSocket silent;
        uint8_t error = 0;
        ONETConnectionConfig config = TestConfig();
        const uint16_t ca = pair.a->Connect("127.0.0.1", silent.port, 0, error);
        ASSERT_NE(ca, 0);
        std::vector<std::vector<uint8_t>> requests;
        ASSERT_TRUE(pair.RunUntil(
            [&] {
                std::vector<uint8_t> bytes;
                while (silent.Receive(bytes) > 0)
                    requests.push_back(bytes);
                return HostPair::Has(pair.eventsA, ONET::kDisconnectEvent);
            },
            3000));
        // The log counts 10 attempts while nine requests reach the socket: the last attempt is the
        // one that gives up and sends nothing.
        EXPECT_EQ(requests.size(), size_t(config.MaxConnectionAttempt - 1));
        EXPECT_EQ(pair.eventsA.back().error, ONET::kTimeout);
        EXPECT_EQ(LogCapture::Count("Log: cannot connect after 10 attempt address {127.0.0.1:"), 1u);
        // The request's bytes, its random packet id and session aside.
        ASSERT_FALSE(requests.empty());
        std::vector<uint8_t> first = requests[0];
        ASSERT_EQ(first.size(), 19u);
        const uint32_t crc = ONET::ConnectionConfig(config).CRC();
        // The layout by position: two zero bytes, type 1, packet id in 3 and 4, session id in 5
        // and 6, the sender's connection in 7 and 8 with the high byte first, two zeros, the
        // version in 11 to 14, then the CRC with its low byte first. The four random bytes are
        // copied from the packet itself, so they match by construction.
        const std::vector<uint8_t> expected = {0,   0, 1, first[3], first[4], first[5], first[6], 0, uint8_t(ca), 0, 0,
                                               0,   1, 0, 1,        uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16),
                                               uint8_t(crc >> 24)};
        EXPECT_EQ(first, expected);
        EXPECT_NE(first[5] | (first[6] << 8), 0) << "a session id is never 0";
    }
}

TEST(ONETHost, MismatchedConfigurationsAndVersionsAreRefused)
{
    LogCapture log;
    ONETConnectionConfig other = TestConfig();
    // One differing setting is enough to change the configuration's CRC, though both sides have
    // the same channels.
    other.PingTimeout = 700;
    HostPair pair(TestConfig(), &other);
    uint8_t error = 0;
    ASSERT_NE(pair.a->Connect("127.0.0.1", pair.b->GetPort(), 0, error), 0);
    ASSERT_TRUE(pair.RunUntil([&] { return HostPair::Has(pair.eventsA, ONET::kDisconnectEvent); }, 100));
    EXPECT_EQ(pair.eventsA.back().error, ONET::kCRCMismatch);
    // B refuses inside its network side, so its user gets no event at all for the attempt.
    EXPECT_TRUE(pair.eventsB.empty());
    EXPECT_EQ(LogCapture::Count("Log: Channel configuration mismatch"), 1u);

    // A hand-made request: version bytes in either order are taken, another version is refused.
    HostPair same;
    const uint32_t crc = ONET::ConnectionConfig(TestConfig()).CRC();
    // Each case is one request. The third has both the version's byte pairs and the CRC swapped,
    // as a machine of the other byte order would write them, and must still be taken.
    struct Case
    {
        uint8_t version[4];
        bool crcSwapped;
        bool accepted;
    } cases[] = {{{2, 0, 1, 0}, false, false}, {{0, 1, 0, 1}, false, true}, {{1, 0, 1, 0}, true, true}};
    for (const Case& c : cases)
    {
        RawSocket peer; // its own address, so earlier connections' pings go elsewhere
        ONET::ConnectRequest request;
        request.header.type = ONET::kConnectRequest;
        request.header.packetId = 5;
        request.header.sessionId = 0x0A0B;
        request.header.senderConnection = 1;
        request.configCRC = c.crcSwapped ? __builtin_bswap32(crc) : crc;
        uint8_t bytes[19];
        ONET::WriteConnectRequest(bytes, request);
        // The writer fills in the library's own version, so the case's four bytes are written over
        // it afterwards, at offset 11.
        memcpy(bytes + 11, c.version, 4);
        peer.SendTo(std::vector<uint8_t>(bytes, bytes + 19), Loopback(same.b->GetPort()));
        std::vector<uint8_t> answer;
        // Receive empties the vector when nothing has come, so the loop goes on until a datagram
        // is there or 50 steps have passed.
        for (int i = 0; i < 50 && answer.empty(); ++i)
        {
            same.Step();
            peer.Receive(answer);
        }
        ASSERT_FALSE(answer.empty());
        // Byte 2 is the packet type. A taken request is answered with a ping, a refused one with a
        // disconnect, whose byte 15 carries the reason checked below.
        EXPECT_EQ(answer[2], c.accepted ? ONET::kPing : ONET::kDisconnect) << int(c.version[0]);
        if (c.accepted)
        {
            // Without answering the ping, the first connection packet confirms the connection, and its
            // message counts.
            const uint16_t slot = uint16_t((answer[7] << 8) | answer[8]);
            // Twelve bytes are the header of a packet that carries messages. It starts with the
            // receiver's connection number, which is not 0, whereas system packets such as
            // requests and pings start with two zero bytes.
            std::vector<uint8_t> packet(12, 0);
            ONET::PacketHeader header;
            header.connection = slot;
            header.packetId = 77;
            header.sessionId = 0x0A0B;
            ONET::WritePacketHeader(packet.data(), 1, header);
            // The length counts the whole message: one byte of channel, two of length, two of id
            // and two of text make 7.
            const uint8_t message[] = {0, 0, 7, 0, 1, 'm', 'e'}; // channel 0 (reliable), length 7, id 1
            packet.insert(packet.end(), message, message + sizeof(message));
            peer.SendTo(packet, Loopback(same.b->GetPort()));
            same.eventsB.clear();
            ASSERT_TRUE(same.RunUntil([&] { return HostPair::Has(same.eventsB, ONET::kDataEvent); }, 50));
            // The same wait must bring both events in this order: the packet first confirms the
            // connection and only then hands over its message.
            EXPECT_EQ(same.eventsB.front().kind, ONET::kConnectEvent);
            EXPECT_EQ(same.eventsB.back().data, "me");
        }
        if (!c.accepted)
        {
            EXPECT_EQ(answer[15], ONET::kReasonVersionMismatch);
        }
    }
}

TEST(ONETHost, SendIntervalFollowsThePeersReportsAndSendsAreChecked)
{
    ONETConnectionProfile profile;
    uint32_t interval = 10;
    std::vector<uint32_t> grown;
    for (int i = 0; i < 9; ++i)
    {
        grown.push_back(interval);
        interval = ONET::AdjustSendInterval(interval, 0, 6, profile);
    }
    // Each step multiplies by 1.125 and cuts the fraction: 10 gives 11.25, so 11; 16 gives 18; 18
    // gives 20.25, so 20.
    EXPECT_EQ(grown, (std::vector<uint32_t>{10, 11, 12, 13, 14, 15, 16, 18, 20}));
    EXPECT_EQ(ONET::AdjustSendInterval(7, 6, 0, profile), 14u) << "1.125 x 7 truncates to 7: doubled";
    // A report of 6 in either position makes the interval grow, while one of 4 lets it shrink: 20
    // goes to 17, and 11 stops at the lower limit of 10.
    EXPECT_EQ(ONET::AdjustSendInterval(20, 0, 4, profile), 17u);
    EXPECT_EQ(ONET::AdjustSendInterval(11, 0, 4, profile), 10u) << "not below MinUpdateTimeout";
    EXPECT_EQ(ONET::RetransmissionTimeout(profile, 100, 10), 183u);
    // 1900 gives less than itself, so the result has a ceiling; the line before shows a value
    // below it.
    EXPECT_EQ(ONET::RetransmissionTimeout(profile, 1900, 10), 1200u);

    LogCapture log;
    HostPair pair;
    const uint16_t ca = pair.Connect(pair.b->GetPort());
    uint8_t error = 0;
    // 1473 and 1472 bytes lie on either side of the longest message a channel without fragments
    // takes at an MTU of 1500, the same figures the log line below must name.
    const std::vector<uint8_t> tooLong(1500 - 28 + 1, 1);
    const std::vector<uint8_t> longest(1500 - 28, 1);
    // The cases fix which check answers first. Connection 0 is reported as a wrong channel even
    // though channel 0 exists, whereas 2, in range but not in use, is a wrong connection.
    struct Case
    {
        uint16_t connection;
        uint8_t channel;
        const std::vector<uint8_t>* data;
        uint8_t error;
    } cases[] = {{ca, 0, &longest, 0}, {ca, 0, &tooLong, ONET::kMessageToLong}, {ca, 9, &longest, ONET::kWrongChannel},
                 {0, 0, &longest, ONET::kWrongChannel}, {2, 0, &longest, ONET::kWrongConnection}};
    for (const Case& c : cases)
    {
        pair.a->Send(c.connection, c.channel, c.data->data(), uint16_t(c.data->size()), error);
        EXPECT_EQ(error, c.error) << c.connection << " " << int(c.channel) << " " << c.data->size();
    }
    EXPECT_EQ(LogCapture::Count("does not support fragmented messages; MTU: {1500}, message length: {1473}, max length {1472}"), 1u);
    EXPECT_EQ(LogCapture::Count("Wrong channelId {9} for connectionId {1}"), 1u);
    pair.a->Disconnect(2, error);
    EXPECT_EQ(error, ONET::kWrongConnection);
    EXPECT_EQ(pair.a->Connect("", 1, 0, error), 0);
    EXPECT_EQ(error, ONET::kWrongOperation);
    EXPECT_EQ(pair.a->Connect("not an address", 1, 0, error), 0);
    EXPECT_EQ(error, ONET::kWrongOperation);
    EXPECT_EQ(pair.a->GetConnectionState(2), ONET::kStateFree) << "a refused address frees its slot";

    // Once pings have gone both ways, a peer time 100 ms ago is about 100 ms ago here (both clocks are
    // the test's; the offset is what the pings' one-way delays leave).
    pair.RunUntil([] { return false; }, 50);
    // The exact value depends on how the one-way delays fell in 10 ms steps, so the test allows 80
    // to 110 for a true 100.
    const uint32_t delay = pair.a->GetRemoteDelayTimeMS(ca, pair.now - 100, pair.now, error);
    EXPECT_EQ(error, 0);
    EXPECT_GE(delay, 80u);
    EXPECT_LE(delay, 110u);
    EXPECT_EQ(pair.a->GetRemoteDelayTimeMS(ca, pair.now + 50, pair.now, error), 0u) << "not positive";
    EXPECT_EQ(pair.a->GetRemoteDelayTimeMS(2, pair.now, pair.now, error), 0u);
    EXPECT_EQ(error, ONET::kWrongConnection);
}

TEST(ONETHost, AMulticastIsPreparedOnceAndQueuedPerConnection)
{
    LogCapture log;
    HostPair pair;
    const uint16_t ca = pair.Connect(pair.b->GetPort());
    uint8_t error = 0;
    const std::vector<uint8_t> tooLong(1500 - 28 + 1, 1);
    // A start that fails must leave no multicast open; otherwise the SendMulticast below would
    // find one and not be refused.
    EXPECT_FALSE(pair.a->StartSendMulticast(0, tooLong.data(), uint16_t(tooLong.size()), error));
    EXPECT_EQ(error, ONET::kMessageToLong) << "not fragmented: one packet at most";
    EXPECT_FALSE(pair.a->StartSendMulticast(9, tooLong.data(), 1, error));
    EXPECT_EQ(error, ONET::kWrongChannel);
    EXPECT_FALSE(pair.a->SendMulticast(ca, error));
    EXPECT_EQ(error, ONET::kWrongOperation);
    EXPECT_EQ(LogCapture::Count("No multicast/brodacst messages were initialized"), 1u);

    const std::string text(1200, 'm'); // three fragments of 500 on the fragmented channel
    // From here to FinishSendMulticast the host is in multicast mode. The checks in between show
    // that a second start, a plain send and a pop are refused, and that none of them disturbs the
    // message already prepared.
    ASSERT_TRUE(pair.a->StartSendMulticast(3, reinterpret_cast<const uint8_t*>(text.data()), uint16_t(text.size()), error));
    EXPECT_FALSE(pair.a->StartSendMulticast(3, reinterpret_cast<const uint8_t*>(text.data()), 4, error));
    EXPECT_EQ(error, ONET::kWrongOperation);
    pair.a->Send(ca, 0, reinterpret_cast<const uint8_t*>(text.data()), 4, error);
    EXPECT_EQ(error, ONET::kWrongOperation) << "sends wait for the multicast to finish";
    uint16_t connection = 0, size = 0;
    uint8_t channel = 0;
    uint8_t buffer[8];
    error = 0;
    EXPECT_EQ(pair.a->PopData(connection, channel, buffer, sizeof(buffer), size, error), ONET::kNothingEvent);
    EXPECT_EQ(error, ONET::kWrongOperation);
    EXPECT_TRUE(pair.a->SendMulticast(ca, error));
    // A connection that cannot take the message fails alone. The one queued before it still goes
    // out, and the multicast still has to be finished.
    EXPECT_FALSE(pair.a->SendMulticast(2, error)) << "not connected";
    EXPECT_EQ(error, ONET::kWrongConnection);
    EXPECT_TRUE(pair.a->FinishSendMulticast(error));
    EXPECT_FALSE(pair.a->FinishSendMulticast(error));
    EXPECT_EQ(error, ONET::kWrongOperation);

    pair.eventsB.clear();
    ASSERT_TRUE(pair.RunUntil([&] { return HostPair::Has(pair.eventsB, ONET::kDataEvent); }, 300));
    EXPECT_EQ(pair.eventsB.back().channel, 3);
    // The text arrives in one piece, so the fragments prepared once were queued in full for this
    // connection.
    EXPECT_EQ(pair.eventsB.back().data, text);
}

TEST(ONETHost, DiscoveryBroadcastsWithTheHostsCredentialsAreHandedOut)
{
    LogCapture log;
    HostPair pair;
    RawSocket announcer;
    uint8_t error = 0;
    // Key 42, version 1 and subversion 2. A broadcast must agree with these to reach the user; the
    // case with key 41 differs in the key alone.
    pair.b->SetBroadcastCredentials(42, 1, 2, error);
    const uint8_t hello[] = {'h', 'i', '!'};
    // The last case has an empty message, which is handed out like a longer one and reports length
    // 0.
    struct Case
    {
        uint32_t key;
        size_t length;
        bool handedOut;
    } cases[] = {{41, 3, false}, {42, 3, true}, {42, 0, true}};
    for (const Case& c : cases)
    {
        ONET::Broadcast broadcast;
        broadcast.port = 25123;
        broadcast.key = c.key;
        broadcast.version = 1;
        broadcast.subversion = 2;
        broadcast.message = hello;
        broadcast.messageLength = c.length;
        uint8_t bytes[64];
        const size_t n = ONET::WriteBroadcast(bytes, 2000, broadcast);
        announcer.SendTo(std::vector<uint8_t>(bytes, bytes + n), Loopback(pair.b->GetPort()));
        int kind = ONET::kNothingEvent;
        // The connection starts at 9, so the 0 expected for a broadcast must have been written by
        // the call.
        uint16_t connection = 9, size = 0;
        uint8_t channel = 0;
        uint8_t buffer[8];
        // For the refused key this loop runs all its 20 steps, which gives the datagram time to
        // arrive and be turned away.
        for (int i = 0; i < 20 && kind == ONET::kNothingEvent; ++i)
        {
            pair.Step();
            error = 0;
            kind = pair.b->PopData(connection, channel, buffer, sizeof(buffer), size, error);
        }
        EXPECT_EQ(kind, c.handedOut ? ONET::kBroadcastEvent : ONET::kNothingEvent) << c.key;
        if (!c.handedOut)
            continue;
        EXPECT_EQ(connection, 0);
        int port = 0;
        EXPECT_EQ(pair.b->GetBroadcastConnectionInfo(port, error), "127.0.0.1");
        // The port comes from the broadcast's body, where the announcer names the port to connect
        // to; it is not the port of the socket that sent it.
        EXPECT_EQ(port, 25123);
        uint16_t length = 0;
        uint8_t small[2];
        // With two bytes of room, "hi!" gives an error and its full length of 3, and the empty
        // message fits. The message is not used up, so the second call with a larger buffer still
        // gets it.
        pair.b->GetBroadcastConnectionMessage(small, sizeof(small), length, error);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(error, c.length > 2 ? ONET::kMessageToLong : ONET::kOk);
        pair.b->GetBroadcastConnectionMessage(buffer, sizeof(buffer), length, error);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), std::string("hi!", c.length));
        // The next PopData ends it.
        EXPECT_EQ(pair.b->PopData(connection, channel, buffer, sizeof(buffer), size, error), ONET::kNothingEvent);
        pair.b->GetBroadcastConnectionInfo(port, error);
        EXPECT_EQ(error, ONET::kWrongOperation);
    }
    EXPECT_EQ(LogCapture::Count("incoming broadcast packet has wrong credentials"), 1u);

    // Announcing needs broadcast addresses: a machine without any refuses it.
    ONETGlobalProfile profile;
    profile.ReactorModel = 2;
    ONET::NetLibraryManager manager{ONET::GlobalConfig(profile)};
    manager.UseBroadcastAddresses({});
    const ONETConnectionConfig config = TestConfig();
    const ONETHostTopology topology(&config, 2);
    ASSERT_EQ(manager.AddHost(&topology, "127.0.0.1", 0, 0, 0), 0);
    // The three refusals differ in one thing at a time: port 0, a host number that does not exist,
    // then valid arguments with no address to send to. Just the last one reaches the log line
    // counted below.
    EXPECT_FALSE(manager.StartBroadcastDiscovery(0, 0, 1, 1, 1, nullptr, 0, 1000, error));
    EXPECT_EQ(error, ONET::kWrongOperation);
    EXPECT_FALSE(manager.StartBroadcastDiscovery(5, 47777, 1, 1, 1, nullptr, 0, 1000, error));
    EXPECT_EQ(error, ONET::kWrongHost);
    EXPECT_FALSE(manager.StartBroadcastDiscovery(0, 47777, 1, 1, 1, nullptr, 0, 1000, error));
    EXPECT_EQ(error, ONET::kWrongOperation);
    EXPECT_EQ(LogCapture::Count("By some reason host doesn't have broadcast addreses"), 1u);
    EXPECT_FALSE(manager.IsBroadcastDiscoveryRunning());
}

TEST(ONETHost, AConnectionToASocketAddressTheCallerResolved)
{
    LogCapture log;
    HostPair pair;
    uint8_t error = 0;
    sockaddr_in unix_like = Loopback(pair.b->GetPort());
    unix_like.sin_family = AF_UNIX;
    // All three name B's real port, so a refusal can come only from the wrong address family or
    // from a length of 4, too short for an IPv4 address structure.
    struct Case
    {
        const sockaddr_in address;
        socklen_t length;
        bool taken;
    } cases[] = {{unix_like, sizeof(sockaddr_in), false},
                 {Loopback(pair.b->GetPort()), 4, false},
                 {Loopback(pair.b->GetPort()), sizeof(sockaddr_in), true}};
    // Lives outside the loop because the value from the last case is used after it. The case that
    // is taken must therefore stay last.
    uint16_t connection = 0;
    for (const Case& c : cases)
    {
        connection = pair.a->ConnectSockAddr(reinterpret_cast<const sockaddr*>(&c.address), c.length, 0, error);
        EXPECT_EQ(connection != 0, c.taken);
        EXPECT_EQ(error, c.taken ? ONET::kOk : ONET::kWrongOperation);
    }
    EXPECT_EQ(LogCapture::Count("Invalid sockaddr object"), 2u);
    ASSERT_TRUE(pair.RunUntil([&] { return HostPair::Has(pair.eventsA, ONET::kConnectEvent); }, 100));
    EXPECT_EQ(pair.eventsA.back().connection, connection);
}

TEST(ONETHost, SmallReliableMessagesQueuedTogetherTravelCombined)
{
    HostPair pair;
    RawSocket peer;
    // A hand-made peer: its connect request, then a packet that confirms the connection.
    ONET::ConnectRequest request;
    request.header.type = ONET::kConnectRequest;
    request.header.packetId = 5;
    request.header.sessionId = 0x0C0D;
    request.header.senderConnection = 1;
    request.configCRC = ONET::ConnectionConfig(TestConfig()).CRC();
    uint8_t bytes[19];
    ONET::WriteConnectRequest(bytes, request);
    peer.SendTo(std::vector<uint8_t>(bytes, bytes + 19), Loopback(pair.b->GetPort()));
    std::vector<uint8_t> answer;
    for (int i = 0; i < 50 && answer.empty(); ++i)
    {
        pair.Step();
        peer.Receive(answer);
    }
    ASSERT_EQ(answer.size(), 27u);
    const uint16_t slot = uint16_t((answer[7] << 8) | answer[8]);
    // A header without any message behind it. It is enough to confirm the connection, so B can
    // then send.
    std::vector<uint8_t> confirm(12, 0);
    ONET::PacketHeader header;
    header.connection = slot;
    header.packetId = 6;
    header.sessionId = 0x0C0D;
    ONET::WritePacketHeader(confirm.data(), 1, header);
    peer.SendTo(confirm, Loopback(pair.b->GetPort()));
    ASSERT_TRUE(pair.RunUntil([&] { return HostPair::Has(pair.eventsB, ONET::kConnectEvent); }, 50));

    uint8_t error = 0;
    const std::string parts[] = {"one", "two", "three"};
    // No step runs between the three sends, so they wait in the queue together, and the next
    // packet can combine them.
    for (const std::string& part : parts)
        pair.b->Send(slot, 0, reinterpret_cast<const uint8_t*>(part.data()), uint16_t(part.size()), error);
    std::vector<uint8_t> packet;
    for (int i = 0; i < 50; ++i)
    {
        pair.Step();
        std::vector<uint8_t> datagram;
        while (peer.Receive(datagram) > 0)
            if (datagram.size() > 12 && (datagram[0] | datagram[1]) != 0)
                packet = datagram;
        if (!packet.empty())
            break;
    }
    // One reliable message (channel 0, combined flag, id 1) holding the three, each after its length.
    const std::vector<uint8_t> expected = {0, 0x80, 5 + 3 + 3 + 5 + 3, 0, 1, 3, 'o', 'n', 'e', 3, 't', 'w', 'o',
                                           5, 't', 'h', 'r', 'e', 'e'};
    ASSERT_GE(packet.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 12, packet.end()), expected);
}

namespace
{
// One host and a relay server of the test's own: a raw socket that reads what the host sends it and
// answers with hand-built relay packets.
struct RelayedHost
{
    // The tests pick their pauses by these settings: 50 ms stays within the retry interval, 101
    // passes it, and 400 passes the keep-alive interval. Changing one here means changing the
    // pauses too.
    RelayedHost()
    {
        config = TestConfig();
        config.RelayConnectRetryInterval = 100;
        config.RelayKeepAliveInterval = 300;
        config.MaxConnectionAttempt = 3;
        topology.reset(new ONETHostTopology(&config, 2));
        host.reset(new VirtualUserHost(*topology, 2000));
        EXPECT_TRUE(host->Init("127.0.0.1", 0, now));
    }
    bool Register()
    {
        uint8_t error = 0;
        return host->ConnectAsNetworkHost("127.0.0.1", relay.port, kNetwork, 0x0A0B, 5, now, error);
    }
    // A send pass some milliseconds on; what reached the relay server.
    std::vector<std::vector<uint8_t>> Send(uint32_t later)
    {
        now += later;
        // Only the send side runs here. The host hears nothing until Answer runs its receive side,
        // so a test decides exactly when an answer is seen.
        host->UpdateSend(now);
        std::vector<std::vector<uint8_t>> got;
        std::vector<uint8_t> bytes;
        while (relay.Receive(bytes) > 0)
            got.push_back(bytes);
        return got;
    }
    // The sender is a parameter so that a test can answer from a socket that is not the relay
    // server's.
    void Answer(RawSocket& from, const std::vector<uint8_t>& bytes)
    {
        from.SendTo(bytes, Loopback(host->GetPort()));
        pollfd fd = {host->GetDescriptor(), POLLIN, 0};
        // Waits up to one real second for the datagram to reach the host's socket; without it the
        // single receive pass could run too early and miss it. The test's clock does not move.
        poll(&fd, 1, 1000);
        uint16_t budget = 64;
        host->UpdateReceive(now, budget);
    }
    // The relay's answer to a connect: type 5, an error byte, the connection it answers (0 for the
    // host's own registration), then two node numbers, high byte first. For a registration both
    // must be equal; for a connection the first is the peer's node and the second its own.
    static std::vector<uint8_t> Accepted(uint8_t error, uint16_t first, uint16_t second)
    {
        return {0, 0, 5, error, 0, 0, uint8_t(first >> 8), uint8_t(first), uint8_t(second >> 8), uint8_t(second)};
    }
    // Type 6 and the network's 64-bit number, low byte first, 11 bytes in all. Shifting by 8 * i
    // takes 0x88 first from the number below.
    static std::vector<uint8_t> Dropped(uint64_t network)
    {
        std::vector<uint8_t> b = {0, 0, 6};
        for (int i = 0; i < 8; ++i)
            b.push_back(uint8_t(network >> (8 * i)));
        return b;
    }
    int Pop()
    {
        uint8_t error = 0;
        return host->PopRelayHostData(error);
    }

    static const uint64_t kNetwork = 0x1122334455667788ull;
    ONETConnectionConfig config;
    std::unique_ptr<ONETHostTopology> topology;
    std::unique_ptr<VirtualUserHost> host;
    RawSocket relay;
    uint32_t now = 1000;
};
} // namespace

TEST(ONETHost, AHostRegistersWithItsRelayServerKeepsItAliveAndLeaves)
{
    LogCapture log;
    RelayedHost r;
    uint8_t error = 0;
    // Leaving, sending and popping before any registration must do nothing but report, so a host
    // without a relay pays no attention to this machinery.
    r.host->DisconnectNetworkHost(error);
    EXPECT_EQ(error, ONET::kWrongOperation) << "not registered";
    EXPECT_TRUE(r.Send(1).empty());
    EXPECT_EQ(r.Pop(), ONET::kNothingEvent);
    EXPECT_FALSE(r.host->ConnectAsNetworkHost("not-an-address", r.relay.port, 1, 1, 1, r.now, error));
    EXPECT_EQ(error, ONET::kWrongOperation);

    ASSERT_TRUE(r.Register());
    // The refused second call leaves the first registration in place: the connect sent next is
    // still a single one.
    EXPECT_FALSE(r.Register());
    EXPECT_EQ(LogCapture::Count("Network host has been already existed state={4}"), 1u);
    const auto connects = r.Send(1);
    ASSERT_EQ(connects.size(), 1u);
    const std::vector<uint8_t>& c = connects[0];
    ASSERT_EQ(c.size(), 27u);
    // After the type come three fields and the network's number, low byte first, which is why
    // 0x1122334455667788 shows up as 0x88 to 0x11.
    EXPECT_EQ(std::vector<uint8_t>(c.begin(), c.begin() + 15),
              (std::vector<uint8_t>{0, 0, 5, 0, 1, 1, 0, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(c[25] * 256 + c[26], 0) << "the host's own registration";
    EXPECT_TRUE(r.Send(50).empty()) << "within the retry interval";

    // An answer from anyone but the relay server changes nothing.
    RawSocket stranger;
    r.Answer(stranger, RelayedHost::Accepted(0, 9, 9));
    // The state numbers seen in these tests: 4 asked, 8 answered with the event still waiting, 12
    // once the user has taken it, 3 ended with the event still waiting, and 1 free again.
    EXPECT_EQ(r.host->GetRelayHostState(), 4u);
    r.Answer(r.relay, RelayedHost::Accepted(0, 9, 9));
    EXPECT_EQ(r.Pop(), ONET::kConnectEvent);
    EXPECT_EQ(r.host->GetRelayHostState(), 12u);
    EXPECT_EQ(r.Pop(), ONET::kNothingEvent);

    // 400 ms are past the keep-alive interval of 300 but bring one packet, not two. It carries the
    // node number 9 that the answer assigned.
    const auto alive = r.Send(400);
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_EQ(alive[0], (std::vector<uint8_t>{0, 0, 7, 0, 9}));
    r.Answer(r.relay, RelayedHost::Dropped(RelayedHost::kNetwork + 1));
    EXPECT_EQ(r.host->GetRelayHostState(), 12u) << "another network's disconnect";

    // The call only asks for the end. The goodbye with the node number leaves in the next send
    // pass, and the user's event comes after it.
    r.host->DisconnectNetworkHost(error);
    EXPECT_EQ(error, ONET::kOk);
    EXPECT_EQ(r.Send(1), (std::vector<std::vector<uint8_t>>{{0, 0, 6, 0, 9}}));
    EXPECT_EQ(r.Pop(), ONET::kDisconnectEvent);
    EXPECT_TRUE(r.Register()) << "free for a new registration";
}

TEST(ONETHost, ARelayThatRefusesDropsOrNeverAnswersEndsTheRegistration)
{
    LogCapture log;
    // Each case ends the registration by another path: an error code from the relay, two node
    // numbers that differ (9 and 8), and no answer at all.
    struct Case
    {
        std::vector<uint8_t> answer; // empty: none
        const char* logged;
    } cases[] = {
        {RelayedHost::Accepted(3, 9, 9), "Error: host connection request failed with error code {3}\n"},
        {RelayedHost::Accepted(0, 9, 8), "Error: host connection request failed host nodeid assignment\n"},
        {{}, "Cannot connect to relay server after {3} attempt"},
    };
    for (const Case& c : cases)
    {
        RelayedHost r;
        ASSERT_TRUE(r.Register());
        EXPECT_EQ(r.Send(1).size(), 1u);
        if (!c.answer.empty())
            r.Answer(r.relay, c.answer);
        else
            for (int i = 0; i < 3; ++i)
                r.Send(101);
        EXPECT_EQ(r.host->GetRelayHostState(), 3u) << c.logged;
        EXPECT_EQ(LogCapture::Count(c.logged), 1u);
        // Taking the event moves the state from 3 to 1; until then the registration's slot is not
        // free.
        EXPECT_EQ(r.Pop(), ONET::kDisconnectEvent);
        EXPECT_EQ(r.host->GetRelayHostState(), 1u);
    }

    // The relay server dropping the host's network ends a registration that stood.
    RelayedHost r;
    ASSERT_TRUE(r.Register());
    r.Send(1);
    r.Answer(r.relay, RelayedHost::Accepted(0, 4, 4));
    EXPECT_EQ(r.Pop(), ONET::kConnectEvent);
    r.Answer(r.relay, RelayedHost::Dropped(RelayedHost::kNetwork));
    EXPECT_EQ(r.Pop(), ONET::kDisconnectEvent);
    r.Answer(r.relay, RelayedHost::Dropped(RelayedHost::kNetwork));
    EXPECT_EQ(r.Pop(), ONET::kNothingEvent) << "not registered any more";
}

namespace
{
// Host a registers with the test's relay server as node 5 of its network; host b reaches it through the
// relay with ConnectToNetworkPeer.
struct RelayedPair : HostPair
{
    static constexpr uint64_t kNetwork = 0x0102030405060708ull;
    explicit RelayedPair(const ONETConnectionConfig& config = TestConfig(), const ONETConnectionConfig* other = nullptr)
        : HostPair(config, other)
    {
        // The server must be in place before the registration, because RunUntil pumps it and
        // nobody else would answer a.
        server.reset(new TestRelayServer);
        uint8_t error = 0;
        EXPECT_TRUE(a->ConnectAsNetworkHost("127.0.0.1", server->socket.port, kNetwork, 1, 5, now, error));
        // State 8 means the answer is in and its event is still unread, so the pop that follows
        // must find a connect event. RunUntil does not take it, as it drains just PopData.
        EXPECT_TRUE(RunUntil([&] { return a->GetRelayHostState() == 8u; }, 50));
        EXPECT_EQ(a->PopRelayHostData(error), ONET::kConnectEvent);
    }
    // Connects b to a node of a's network. Node 0 leaves the choice to the relay, and a rate of 0
    // puts no limit on the connection.
    uint16_t ConnectB(uint16_t peerNode, int32_t bytesPerSecond = 0, float factor = 0.0f)
    {
        uint8_t error = 0;
        const uint16_t connection = b->ConnectToNetworkPeer("127.0.0.1", server->socket.port, 0, peerNode, kNetwork,
                                                            0x77, 0x33, bytesPerSecond, factor, now, error);
        EXPECT_EQ(error, 0);
        return connection;
    }
    static uint16_t Connection(const std::vector<Received>& events, int kind)
    {
        for (const Received& r : events)
            if (r.kind == kind)
                return r.connection;
        return 0;
    }
};

std::string Text(size_t n, char c) { return std::string(n, c); }
} // namespace

TEST(ONETHost, TwoHostsTalkThroughARelayServerBehindTheirNodePrefixes)
{
    // Named by node (5) and with the node left to the relay (0).
    for (uint16_t peerNode : {uint16_t(5), uint16_t(0)})
    {
        RelayedPair pair;
        const uint16_t cb = pair.ConnectB(peerNode);
        ASSERT_NE(cb, 0);
        ASSERT_TRUE(pair.RunUntil(
            [&] { return HostPair::Has(pair.eventsA, ONET::kConnectEvent) && HostPair::Has(pair.eventsB, ONET::kConnectEvent); },
            300));
        // a numbers the connection for itself, so its number is taken from its own event and need
        // not equal cb.
        const uint16_t ca = RelayedPair::Connection(pair.eventsA, ONET::kConnectEvent);
        EXPECT_EQ(pair.b->GetConnectionRelayState(cb), 12u);
        EXPECT_EQ(pair.server->relayConnects, (std::vector<uint16_t>{0, cb})) << "the host's, then b's connection";

        // Everything between them went through the relay behind the node ids: b's connection is node 0x100.
        ASSERT_FALSE(pair.server->routed.empty());
        // Four bytes of prefix, source node then target node, come before an ordinary packet. The
        // request behind it has 31 bytes: the 19 of a direct one and 12 more that name both nodes
        // and the network.
        const std::vector<uint8_t>& request = pair.server->routed.front();
        ASSERT_EQ(request.size(), 4u + 31u) << "a connect request of type 2 behind the prefix";
        EXPECT_EQ(std::vector<uint8_t>(request.begin(), request.begin() + 7),
                  (std::vector<uint8_t>{0x01, 0x00, 0, 5, 0, 0, 2}));
        // Position 23 is the 4 bytes of prefix plus the 19 of the common request. Even when b
        // asked for node 0, the target reads 5 here, since the relay named it in its answer.
        EXPECT_EQ(std::vector<uint8_t>(request.begin() + 23, request.begin() + 35),
                  (std::vector<uint8_t>{0x01, 0x00, 0, 5, 8, 7, 6, 5, 4, 3, 2, 1}));
        for (const std::vector<uint8_t>& routed : pair.server->routed)
        {
            const uint16_t source = uint16_t((routed[0] << 8) | routed[1]);
            const uint16_t target = uint16_t((routed[2] << 8) | routed[3]);
            EXPECT_TRUE((source == 0x100 && target == 5) || (source == 5 && target == 0x100)) << source << " " << target;
        }

        // Data both ways, on a reliable, a sequenced and a fragmented channel.
        uint8_t error = 0;
        // 3000 bytes are twice what a packet can hold, so the fragments too must each pass behind
        // the prefix.
        const std::string big = Text(3000, 'r');
        pair.b->Send(cb, 0, reinterpret_cast<const uint8_t*>("to a"), 4, error);
        pair.b->Send(cb, 3, reinterpret_cast<const uint8_t*>(big.data()), uint16_t(big.size()), error);
        pair.a->Send(ca, 1, reinterpret_cast<const uint8_t*>("to b"), 4, error);
        EXPECT_EQ(error, 0);
        pair.eventsA.clear();
        pair.eventsB.clear();
        ASSERT_TRUE(pair.RunUntil([&] { return pair.eventsA.size() >= 2 && !pair.eventsB.empty(); }, 300));
        // Compared as a set because the two messages use different channels and may arrive in
        // either order.
        std::set<std::string> atA;
        for (const Received& r : pair.eventsA)
            atA.insert(r.data);
        EXPECT_EQ(atA, (std::set<std::string>{"to a", big}));
        EXPECT_EQ(pair.eventsB[0].data, "to b");
        EXPECT_EQ(pair.eventsB[0].channel, 1);

        // Each side names the relay network and the other's node.
        int port = 0;
        uint64_t network = 0;
        uint16_t node = 0;
        EXPECT_EQ(pair.b->GetConnectionInfo(cb, port, network, node, error), "127.0.0.1");
        EXPECT_EQ(port, pair.server->socket.port);
        EXPECT_EQ(network, RelayedPair::kNetwork);
        EXPECT_EQ(node, 5);
        pair.a->GetConnectionInfo(ca, port, network, node, error);
        EXPECT_EQ(network, RelayedPair::kNetwork);
        // 0x100 is the node the relay gave b's connection, so a can name its peer without ever
        // having its address.
        EXPECT_EQ(node, 0x100);
        EXPECT_EQ(pair.server->refused, 0);

        // The close goes through the relay too.
        pair.b->Disconnect(cb, error);
        pair.eventsA.clear();
        ASSERT_TRUE(pair.RunUntil([&] { return HostPair::Has(pair.eventsA, ONET::kDisconnectEvent); }, 100));
        EXPECT_EQ(pair.eventsA.back().error, 0);
        EXPECT_EQ(pair.b->GetConnectionRelayState(cb), 1u) << "a closed connection forgets its route";
    }
}

TEST(ONETHost, ARelayedConnectThatTheRelayOrThePeerRefusesEnds)
{
    LogCapture log;
    ONETConnectionConfig other = TestConfig();
    // One more channel changes the configuration's CRC, so the peer itself refuses, though the
    // relay has let the request pass.
    other.AddChannel(kONETUnreliable);
    struct Case
    {
        const char* name;
        uint8_t relayError;
        bool silent;
        bool otherConfig;
        uint8_t error;
        const char* logged;
    } cases[] = {
        {"the relay refuses", 3, false, false, ONET::kTimeout,
         "Error: relay connection request for connection {1} failed with error code {3}\n"},
        {"the relay never answers", 0, true, false, ONET::kTimeout,
         "Log: cannot connect to relay server after 10 attempt to address {127.0.0.1"},
        {"the peer refuses the configuration", 0, false, true, ONET::kCRCMismatch,
         "Log: Channel configuration mismatch\n"},
    };
    for (const Case& c : cases)
    {
        RelayedPair pair(TestConfig(), c.otherConfig ? &other : nullptr);
        // Set after the pair is built: the constructor has registered a by then. A server silent
        // from the start would fail that registration instead of b's connect.
        pair.server->connectionError = c.relayError;
        pair.server->silent = c.silent;
        const uint16_t cb = pair.ConnectB(5);
        ASSERT_NE(cb, 0);
        // A silent relay is asked every RelayConnectRetryInterval (5 s) up to MaxConnectionAttempt - 1 times.
        ASSERT_TRUE(pair.RunUntil([&] { return HostPair::Has(pair.eventsB, ONET::kDisconnectEvent); }, 6000)) << c.name;
        EXPECT_EQ(pair.eventsB.back().error, c.error) << c.name;
        EXPECT_EQ(LogCapture::Count(c.logged), 1u) << c.name;
        EXPECT_FALSE(HostPair::Has(pair.eventsA, ONET::kConnectEvent)) << c.name;
        if (c.silent)
        {
            EXPECT_EQ(pair.server->relayConnects.size(), 1u + 9u) << "the host's, then nine of b's";
        }
        if (c.otherConfig)
        {
            EXPECT_EQ(pair.server->refused, 0) << "the refusal went back along the route";
        }
        EXPECT_EQ(pair.b->GetConnectionState(cb), ONET::kStateFree) << c.name;
    }
}

TEST(ONETHost, RelayAnswersCountOnlyForRelayedConnectionsFromTheirRelay)
{
    LogCapture log;
    RelayedHost r;
    uint8_t error = 0;
    // A connection that is not relayed, one out of range, a malformed answer, and one from a stranger.
    RawSocket stranger;
    // This connection takes the first of the host's two slots; the relayed one below takes the
    // second, which leaves none for the last call.
    const uint16_t plain = r.host->Connect("127.0.0.1", stranger.port, 0, error);
    ASSERT_NE(plain, 0);
    // Bytes 4 and 5 name the connection an answer is for. These four datagrams are each
    // well-formed but for one thing: a direct connection, number 9, two bytes too many, and a
    // disconnect one byte longer than its 11.
    r.Answer(r.relay, {0, 0, 5, 0, 0, uint8_t(plain), 0, 7, 0, 8});
    EXPECT_EQ(LogCapture::Count("Error: receive relay packet for connection {1} which in the wrong state {1}\n"), 1u);
    r.Answer(r.relay, {0, 0, 5, 0, 0, 9, 0, 7, 0, 8});
    EXPECT_EQ(LogCapture::Count("connection id is not in the allowed range\n"), 1u);
    r.Answer(r.relay, {0, 0, 5, 0, 0, 1, 0, 7, 0, 8, 0, 0});
    EXPECT_EQ(LogCapture::Count("Log: malformed connection packet from relay come in\n"), 1u);
    r.Answer(r.relay, {0, 0, 6, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(LogCapture::Count("Log: malformed disconnection packet from relay come in\n"), 1u);

    // No address: the slot is free again for the next call.
    EXPECT_EQ(r.host->ConnectToNetworkPeer("", r.relay.port, 0, 5, 1, 2, 3, 0, 0.0f, r.now, error), 0);
    EXPECT_EQ(error, ONET::kWrongOperation);
    EXPECT_EQ(LogCapture::Count("Wrong ip address {} or port {"), 1u);
    const uint16_t relayed =
        r.host->ConnectToNetworkPeer("127.0.0.1", r.relay.port, 0, 0, 1, 2, 3, 0, 0.0f, r.now, error);
    ASSERT_NE(relayed, 0);
    // The direct connection's requests go to the stranger's socket, so just the relay connect is
    // read here.
    EXPECT_EQ(r.Send(1).size(), 1u) << "the relay connect";
    r.Answer(stranger, {0, 0, 5, 0, 0, uint8_t(relayed), 0, 7, 0, 8});
    EXPECT_EQ(r.host->GetConnectionRelayState(relayed), 4u) << "a stranger's answer";
    // 7 becomes the peer's node and 8 the connection's own, so the request later leaves with
    // source 8 and target 7.
    r.Answer(r.relay, {0, 0, 5, 0, 0, uint8_t(relayed), 0, 7, 0, 8});
    EXPECT_EQ(r.host->GetConnectionRelayState(relayed), 12u);
    EXPECT_TRUE(r.Send(1).empty()) << "the request waits for the timer's next slot";
    const auto sent = r.Send(20);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 35u);
    EXPECT_EQ(std::vector<uint8_t>(sent[0].begin(), sent[0].begin() + 7), (std::vector<uint8_t>{0, 8, 0, 7, 0, 0, 2}))
        << "own node 8 from the answer, the peer's 7 named by it";

    // No free slot left.
    EXPECT_EQ(r.host->ConnectToNetworkPeer("127.0.0.1", r.relay.port, 0, 5, 1, 2, 3, 0, 0.0f, r.now, error), 0);
    EXPECT_EQ(error, ONET::kNoResources);
    EXPECT_EQ(LogCapture::Count("No free connection"), 1u);
}

// The regulator is checked as a bucket of tokens: one token a byte, filled at the rate, never
// beyond rate times factor. The cases start from a full bucket. With 1000 a second and factor 2,
// 1500 of 2000 are taken; 600 do not fit in 500, but do after 100 ms; by 5000 the bucket is full
// again, and 10 bytes leave 1990.
TEST(ONETBandwidthRegulator, FillsAtItsRateUpToItsBucket)
{
    struct Step
    {
        uint32_t now;
        // A length of 0 marks a step that books packet overhead, which is taken without asking and
        // stops at 0 when too little is left.
        size_t length; // 0: overhead of 100 bytes instead
        bool allowed;
        double tokensAfter;
    };
    struct Case
    {
        const char* name;
        int32_t rate;
        float factor;
        uint32_t bucket;
        std::vector<Step> steps;
    } cases[] = {
        {"unlimited", 0, 4.0f, 0, {{0, 60000, true, 0}}},
        {"a negative rate is unlimited", -5, 1.0f, 0, {{0, 60000, true, 0}}},
        {"a bucket of two seconds", 1000, 2.0f, 2000,
         {{0, 1500, true, 500}, {0, 600, false, 500}, {100, 600, true, 0}, {5000, 10, true, 1990}}},
        {"a factor below one counts as one", 1000, 0.25f, 1000, {{0, 1000, true, 0}, {10, 11, false, 10}}},
        {"a factor that is not a number counts as one", 1000, std::numeric_limits<float>::quiet_NaN(), 1000, {{0, 1001, true, 0}}},
        {"a message larger than a full bucket passes once", 100, 1.0f, 100,
         {{0, 500, true, 0}, {500, 500, false, 50}, {1000, 500, true, 0}}},
        {"overhead empties, never below zero", 1000, 1.0f, 1000,
         {{0, 0, true, 900}, {0, 950, false, 900}, {0, 900, true, 0}, {0, 0, true, 0}}},
        {"a clock that goes back refills nothing", 1000, 1.0f, 1000, {{1000, 1000, true, 0}, {900, 1, false, 0}}},
    };
    for (const Case& c : cases)
    {
        ONET::BandwidthRegulator r;
        // Started at the first step's own time, so no tokens have been added before it and the
        // bucket is simply full.
        r.Set(c.steps.front().now, c.rate, c.factor);
        EXPECT_EQ(r.Bucket(), c.bucket) << c.name;
        for (const Step& s : c.steps)
        {
            if (s.length == 0)
                r.AddPacketOverhead(100);
            else
                EXPECT_EQ(r.CanSend(s.now, s.length), s.allowed) << c.name << " at " << s.now;
            // An unlimited regulator keeps no meaningful token count, so the 0 in those cases is
            // not compared.
            if (!r.Unlimited())
            {
                EXPECT_DOUBLE_EQ(r.Tokens(), s.tokensAfter) << c.name << " at " << s.now;
            }
        }
    }
    // A slow rate asked every 10 ms still fills (half a byte each time).
    ONET::BandwidthRegulator slow;
    slow.Set(0, 50, 1.0f);
    EXPECT_TRUE(slow.CanSend(0, 50));
    bool passed = false;
    // 50 bytes a second are 0.5 byte for each 10 ms, so 10 bytes need 20 calls, the last at 200.
    // Were each small refill cut to whole bytes, the tokens would stay at 0 and this would never
    // pass.
    for (uint32_t t = 10; t <= 200 && !passed; t += 10)
        passed = slow.CanSend(t, 10);
    EXPECT_TRUE(passed);
}

TEST(ONETHost, ARelayedConnectionsRateHoldsBackWhatItPacks)
{
    // Twenty messages of 500 bytes: unlimited they all cross within a second; at 2000 bytes a second
    // with a bucket of one second, at most (2000 + 2000) / 500 of them do, and the rest follow.
    for (int32_t rate : {0, 2000})
    {
        RelayedPair pair;
        // 2000 bytes a second with a factor of 1 give a bucket of 2000 bytes: four messages at
        // once, then four more a second at best. Packet overhead is paid from the same tokens, so
        // fewer than eight is normal.
        const uint16_t cb = pair.ConnectB(5, rate, 1.0f);
        ASSERT_TRUE(pair.RunUntil(
            [&] { return HostPair::Has(pair.eventsA, ONET::kConnectEvent) && HostPair::Has(pair.eventsB, ONET::kConnectEvent); },
            300));
        pair.eventsA.clear();
        const std::string message = Text(500, 'm');
        uint8_t error = 0;
        for (int i = 0; i < 20; ++i)
        {
            pair.b->Send(cb, 0, reinterpret_cast<const uint8_t*>(message.data()), 500, error);
            EXPECT_EQ(error, 0);
        }
        pair.RunUntil([] { return false; }, 100); // one second
        const size_t inASecond = pair.eventsA.size();
        if (rate == 0)
        {
            EXPECT_EQ(inASecond, 20u);
        }
        else
        {
            EXPECT_GE(inASecond, 4u);
            EXPECT_LE(inASecond, 8u);
            // The remaining bytes need some 4 s at this rate, 8000 at 2000 a second; 1000 steps
            // give 10.
            EXPECT_TRUE(pair.RunUntil([&] { return pair.eventsA.size() == 20; }, 1000)) << "the rest follow";
        }
    }
}

TEST(ONETTimer, ElementsFireOnceTheirSlotComesRoundAndTheirTimeIsDue)
{
    using ONET::Timer;
    struct Element
    {
        const char* name;
        Timer::Link link;
    };
    // The element is an index into the array built for each case, since the links themselves do
    // not exist yet when the cases are written.
    struct Arming
    {
        size_t element;
        Timer::List list;
        uint32_t delay;
    };
    struct Case
    {
        const char* name;
        uint32_t width, longest, start;
        std::vector<Arming> armed;       // at start
        std::vector<uint32_t> ticks;     // the times Tick is called at
        // In the first case nothing fires at 1005, because the first slot of 10 ms is not over,
        // not even b with its delay of 0. At 1015 c comes before b although it was armed last: the
        // list decides. a, due at 1100, waits for 1101.
        std::vector<std::string> fired;  // "name@time", in order
    } cases[] = {
        {"connect list before the ping and resend lists; each at its slot",
         10, 100, 1000,
         {{0, Timer::kPing, 100}, {1, Timer::kResend, 0}, {2, Timer::kConnect, 10}},
         {1005, 1015, 1099, 1101},
         {"c@1015", "b@1015", "a@1101"}},
        {"a delay past a capped wheel goes round again for the rest",
         1, 1000000, 0,
         {{0, Timer::kPing, 80000}},
         {65536, 79000, 80002},
         {"a@80002"}},
        {"a clock that leapt past half its range fires what was armed",
         10, 100, 1000,
         {{0, Timer::kPing, 50}},
         {0x90000000u, 0x90000005u, 0x90000100u},
         {"a@2415919360"}},
    };
    for (const Case& c : cases)
    {
        Timer timer;
        timer.Reset(c.width, c.longest, c.start);
        // A wheel for 1000000 ms in slots of 1 ms would need a million slots. It is capped, so a
        // delay of 80000 goes round once with 14464 ms left over and must not fire at 65536 or at
        // 79000.
        EXPECT_LE(timer.SlotCount(), 65536u) << c.name;
        Element elements[3] = {{"a", {}}, {"b", {}}, {"c", {}}};
        // The owner is how the callback gets back from a link to its element. The links point into
        // this array, so it must not move while anything is armed.
        for (Element& e : elements)
            e.link.owner = &e;
        for (const Arming& a : c.armed)
            EXPECT_TRUE(timer.Arm(elements[a.element].link, a.list, a.delay, c.start)) << c.name;
        // Arming a link that is already on the wheel is refused and leaves the first arming as it
        // was; the firing times below are those of the first one.
        EXPECT_FALSE(timer.Arm(elements[c.armed[0].element].link, Timer::kResend, 5, c.start)) << "armed twice";
        std::vector<std::string> fired;
        for (uint32_t now : c.ticks)
            timer.Tick(now, [&](int, void* owner) {
                fired.push_back(std::string(static_cast<Element*>(owner)->name) + "@" + std::to_string(now));
            });
        EXPECT_EQ(fired, c.fired) << c.name;
        // Firing takes the element off the wheel before the test looks, so each link could be
        // armed again.
        for (Element& e : elements)
            EXPECT_FALSE(Timer::Armed(e.link)) << c.name << " " << e.name;
    }

    // A callback may disarm an element of the slot being worked and arm itself again.
    Timer timer;
    timer.Reset(10, 100, 0);
    Element a{"a", {}}, b{"b", {}};
    a.link.owner = &a;
    b.link.owner = &b;
    timer.Arm(a.link, Timer::kResend, 10, 0);
    timer.Arm(b.link, Timer::kResend, 10, 0);
    std::vector<std::string> fired;
    // Whichever element fires first takes the other off the same slot and then arms itself for 15
    // + 30 = 45. The timer must not keep a pointer to the next element across the callback,
    // because that element may just have been removed.
    const auto fire = [&](int, void* owner) {
        Element& e = *static_cast<Element*>(owner);
        fired.push_back(e.name);
        timer.Disarm(&e == &a ? b.link : a.link);
        EXPECT_TRUE(timer.Arm(e.link, Timer::kResend, 30, 15));
    };
    timer.Tick(15, fire);
    ASSERT_EQ(fired.size(), 1u) << "the other was disarmed";
    timer.Tick(35, fire);
    EXPECT_EQ(fired.size(), 1u) << "not due before 45";
    timer.Tick(55, fire);
    EXPECT_EQ(fired.size(), 2u);
    // The test does not say which of the two fires first, only that the same one fires both times,
    // since the other stays disarmed.
    EXPECT_EQ(fired[0], fired[1]);
}

TEST(ONETHost, AnUnacknowledgedMessageIsResentEveryRetransmissionTimeoutOrAllCostTimeout)
{
    // An ack delay this long makes the retransmission timeout ResendTimeout itself.
    ONETConnectionConfig config = TestConfig();
    config.ResendTimeout = 200;
    config.AllCostTimeout = 50;
    config.AckDelay = 200;
    HostPair pair(config);
    pair.relay.reset(new LossyRelay(pair.b->GetPort()));
    // The connection is made without losses, so the only thing missing later is what the test cuts
    // off on purpose.
    pair.relay->clean = true;
    const uint16_t ca = pair.Connect(pair.relay->socket.port);
    // From now on nothing a sends reaches b, so nothing is acknowledged.
    pair.relay->cutClient = true;
    uint8_t error = 0;
    pair.a->Send(ca, 0, reinterpret_cast<const uint8_t*>("reliable!"), 9, error);
    pair.a->Send(ca, 5, reinterpret_cast<const uint8_t*>("all-cost!"), 9, error);
    EXPECT_EQ(error, 0);
    std::map<std::string, std::vector<uint32_t>> sentAt;
    size_t seen = 0;
    pair.RunUntil(
        [&] {
            // The index goes on where the last step stopped, so each datagram is noted once, with
            // the time of the step in which it arrived.
            for (; seen < pair.relay->cut.size(); ++seen)
            {
                // Message bytes travel unchanged inside a packet, so a search for the text finds
                // them. One datagram may hold both texts and then counts for both.
                const std::string d(pair.relay->cut[seen].begin(), pair.relay->cut[seen].end());
                for (const char* text : {"reliable!", "all-cost!"})
                    if (d.find(text) != std::string::npos)
                        sentAt[text].push_back(pair.now);
            }
            return false;
        },
        100);
    const struct
    {
        const char* text;
        uint32_t timeout;
    } cases[] = {{"reliable!", 200}, {"all-cost!", 50}};
    for (const auto& c : cases)
    {
        const std::vector<uint32_t>& times = sentAt[c.text];
        ASSERT_GE(times.size(), 3u) << c.text << ": sent, then resent";
        for (size_t i = 1; i < times.size(); ++i)
        {
            // Due after the timeout; the wheel's slot and the send interval add at most 30 ms.
            EXPECT_GE(times[i] - times[i - 1], c.timeout) << c.text << " resend " << i;
            EXPECT_LE(times[i] - times[i - 1], c.timeout + 30) << c.text << " resend " << i;
        }
    }
}

// The user side hands messages over without touching the network side's queue: a message sent while
// the connection was closing stays away from whoever gets its number next, and of several states sent
// before a send pass only the newest goes.
TEST(ONETHost, WhatTheUserSideSentReachesOnlyItsOwnConnectionAndOnlyTheNewestStateGoes)
{
    HostPair pair;
    const uint16_t ca = pair.Connect(pair.b->GetPort());
    const uint16_t cb = BConnection(pair);
    ASSERT_NE(cb, 0);
    uint8_t error = 0;
    pair.b->TakeIncomingCount();
    // Three states with no step between them, so no send pass runs and the older two can be
    // replaced while still on a's side.
    for (const char* state : {"s1", "s2", "s3"})
    {
        pair.a->Send(ca, 2, reinterpret_cast<const uint8_t*>(state), 2, error);
        ASSERT_EQ(error, 0);
    }
    pair.eventsB.clear();
    ASSERT_TRUE(pair.RunUntil([&] { return !pair.eventsB.empty(); }, 50));
    // Ten more steps, 100 ms, so that an older state sent late would still be seen and spoil the
    // count of 1.
    for (int i = 0; i < 10; ++i)
        pair.Step();
    pair.Drain(*pair.b, pair.eventsB);
    ASSERT_EQ(pair.eventsB.size(), 1u);
    EXPECT_EQ(pair.eventsB[0].data, "s3");
    EXPECT_EQ(pair.b->TakeIncomingCount(), 1u) << "the older states were never sent";

    // A's message waits on its way to A's network side while B closes the connection and connects
    // back: A's number is taken by B's new connection before A's next send pass.
    const std::string stale = "stale";
    pair.a->Send(ca, 0, reinterpret_cast<const uint8_t*>(stale.data()), uint16_t(stale.size()), error);
    ASSERT_EQ(error, 0);
    pair.b->Disconnect(cb, error);
    ASSERT_EQ(error, 0);
    uint16_t budget = 1024;
    // From here until the new connection stands, the hosts are driven by hand and a's UpdateSend
    // is left out. Step would call it, and that pass would take "stale" from the queue before its
    // number had a new owner.
    pair.now += 10;
    pair.b->UpdateSend(pair.now); // B's disconnect
    pair.a->UpdateReceive(pair.now, budget);
    pair.eventsA.clear();
    // Draining a also frees the number: the slot can be given to B's new connection only after a's
    // user has taken the disconnect event.
    pair.Drain(*pair.a, pair.eventsA);
    ASSERT_TRUE(HostPair::Has(pair.eventsA, ONET::kDisconnectEvent));
    pair.eventsB.clear();
    pair.Drain(*pair.b, pair.eventsB);
    const uint16_t back = pair.b->Connect("127.0.0.1", pair.a->GetPort(), 0, error);
    ASSERT_NE(back, 0);
    for (int i = 0; i < 20 && pair.a->GetConnectionState(ca) != ONET::kStateConnected; ++i)
    {
        pair.now += 10;
        pair.b->UpdateSend(pair.now);
        pair.a->UpdateReceive(pair.now, budget);
        pair.b->UpdateReceive(pair.now, budget);
        pair.Drain(*pair.a, pair.eventsA);
    }
    // Without the same number the rest would prove nothing, because "stale" could then not be
    // mistaken for a message of the new connection.
    ASSERT_EQ(pair.a->GetConnectionState(ca), ONET::kStateConnected) << "B's connection took A's number " << ca;
    const std::string fresh = "fresh";
    pair.a->Send(ca, 0, reinterpret_cast<const uint8_t*>(fresh.data()), uint16_t(fresh.size()), error);
    ASSERT_EQ(error, 0);
    ASSERT_TRUE(pair.RunUntil(
        [&] {
            for (const Received& r : pair.eventsB)
                if (r.kind == ONET::kDataEvent && r.data == fresh)
                    return true;
            return false;
        },
        100));
    // The events have been collected since before B connected back, so "stale" would be found
    // whether it came before or after "fresh".
    for (const Received& r : pair.eventsB)
        EXPECT_NE(r.data, stale) << "sent on the connection before, it reached the next one";
}

// The network sides of both hosts on a thread of their own (a clock of 1 ms a pass), the user sides on
// the test's: B's registration with a relay server, connect, messages on a reliable sequenced and a
// state-update channel with the statistics read meanwhile, a close and a new connection on the freed
// number, then B leaves the relay.
TEST(ONETHost, UserAndNetworkSidesOnTwoThreadsPassEveryMessageOnceAndInOrder)
{
    HostPair pair;
    TestRelayServer relay;
    std::atomic<bool> stop{false};
    // Set when the thread leaves its loop, for whatever reason. The waits check it, so a test that
    // cannot succeed stops instead of waiting for a thread that has gone.
    std::atomic<bool> ended{false};
    std::thread network([&] {
        // The clock is local to this thread. pair.now is read by both threads and written by
        // neither, so Step and RunUntil, which change it and run the network sides, must not be
        // used in this test.
        uint32_t now = pair.now;
        // The number of passes is bounded, so even a test stuck in a wait comes to an end.
        for (uint32_t i = 0; i < 20000000 && !stop.load(); ++i)
        {
            ++now;
            uint16_t budget = 1024;
            pair.a->UpdateReceive(now, budget);
            pair.b->UpdateReceive(now, budget);
            pair.a->UpdateSend(now);
            pair.b->UpdateSend(now);
            relay.Pump();
            std::this_thread::yield();
        }
        ended.store(true);
    });
    // However the test ends, the network thread ends first.
    struct Join
    {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join()
        {
            stop.store(true);
            thread.join();
        }
    } join{stop, network};
    // Waits for the condition while the network thread runs.
    auto waitFor = [&](const std::function<bool()>& done) {
        while (!ended.load())
        {
            pair.Drain(*pair.a, pair.eventsA);
            pair.Drain(*pair.b, pair.eventsB);
            if (done())
                return true;
            std::this_thread::yield();
        }
        return false;
    };
    auto dataOn = [&](uint8_t channel) {
        std::vector<std::string> out;
        for (const Received& r : pair.eventsB)
            if (r.kind == ONET::kDataEvent && r.channel == channel)
                out.push_back(r.data);
        return out;
    };
    const int kMessages = 300;
    uint8_t error = 0;
    ASSERT_TRUE(pair.b->ConnectAsNetworkHost("127.0.0.1", relay.socket.port, 7, 1, 5, pair.now, error));
    ASSERT_TRUE(waitFor([&] {
        uint8_t e = 0;
        // Relay events have a queue of their own that waitFor does not drain, so the condition
        // pops them itself.
        return pair.b->PopRelayHostData(e) == ONET::kConnectEvent;
    }));
    // The second round connects again on a number the first has freed, and its messages start with
    // "1:", so one left over from round 0 would show.
    for (int round = 0; round < 2; ++round)
    {
        pair.eventsA.clear();
        pair.eventsB.clear();
        const uint16_t ca = pair.a->Connect("127.0.0.1", pair.b->GetPort(), 0, error);
        ASSERT_NE(ca, 0) << round;
        ASSERT_TRUE(waitFor(
            [&] { return HostPair::Has(pair.eventsA, ONET::kConnectEvent) && HostPair::Has(pair.eventsB, ONET::kConnectEvent); }))
            << round;
        const uint16_t cb = BConnection(pair);
        // The counter moves only at the end of the body. A message refused for a full queue is
        // therefore tried again with the same number, and none is left out.
        for (int i = 0; i < kMessages && !ended.load();)
        {
            const std::string m = std::to_string(round) + ":" + std::to_string(i);
            pair.a->Send(ca, 1, reinterpret_cast<const uint8_t*>(m.data()), uint16_t(m.size()), error);
            if (error == ONET::kNoResources)
            {
                std::this_thread::yield(); // the queue is full: the network side takes from it
                continue;
            }
            ASSERT_EQ(error, 0) << m;
            pair.a->Send(ca, 2, reinterpret_cast<const uint8_t*>(m.data()), uint16_t(m.size()), error);
            // A refused state is not tried again: a newer one follows anyway, and the check below
            // allows gaps.
            ASSERT_TRUE(error == 0 || error == ONET::kNoResources) << int(error);
            int port = 0;
            uint64_t networkId = 0;
            uint16_t node = 0;
            // These reads run on the user's thread while the other thread changes the same
            // connection; what is tested is that they can be called then, so most results are not
            // looked at.
            pair.a->GetCurrentRtt(ca, error);
            pair.a->GetPacketSentRate(ca, error);
            pair.b->GetPacketReceivedRate(cb, error);
            EXPECT_EQ(pair.a->GetConnectionInfo(ca, port, networkId, node, error), "127.0.0.1");
            EXPECT_EQ(port, pair.b->GetPort());
            pair.Drain(*pair.b, pair.eventsB);
            ++i;
        }
        ASSERT_TRUE(waitFor([&] { return dataOn(1).size() >= size_t(kMessages); })) << round;
        const std::vector<std::string> sequenced = dataOn(1);
        ASSERT_EQ(sequenced.size(), size_t(kMessages));
        for (int i = 0; i < kMessages; ++i)
            ASSERT_EQ(sequenced[size_t(i)], std::to_string(round) + ":" + std::to_string(i));
        // States may be skipped, never repeated or reordered.
        const std::vector<std::string> states = dataOn(2);
        // substr(2) cuts the round and the colon, so "1:42" compares as 42. This works while the
        // round number has one digit.
        for (size_t i = 1; i < states.size(); ++i)
            EXPECT_LT(std::stoi(states[i - 1].substr(2)), std::stoi(states[i].substr(2)));

        pair.a->Disconnect(ca, error);
        ASSERT_EQ(error, 0);
        ASSERT_TRUE(waitFor(
            [&] { return HostPair::Has(pair.eventsA, ONET::kDisconnectEvent) && HostPair::Has(pair.eventsB, ONET::kDisconnectEvent); }))
            << round;
        EXPECT_EQ(pair.a->GetConnectionState(ca), ONET::kStateFree);
    }
    pair.b->DisconnectNetworkHost(error);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(waitFor([&] {
        uint8_t e = 0;
        return pair.b->PopRelayHostData(e) == ONET::kDisconnectEvent;
    }));
    EXPECT_EQ(pair.b->GetRelayHostState(), 1u);
}

// Message bodies come from the library's bus, shared by its hosts: sends are refused while its limit
// is in flight, and the bodies go back once packed, or when their host goes.
TEST(ONETHost, MessageBodiesComeFromTheLibrarysBusAndGoBackOncePackedOrWithTheirHost)
{
    LogCapture log;
    ONETGlobalProfile global;
    global.ReactorMaximumSentMessages = 4;
    // Declared before the pair, so the buses outlive the host that takes bodies from them.
    ONET::CommunicationBuses buses(global);
    HostPair pair(TestConfig(), nullptr, &buses);
    const uint16_t ca = pair.Connect(pair.b->GetPort());
    ASSERT_NE(ca, 0);
    uint8_t error = 0;
    const std::string m = "m";
    // No step runs between the sends, so all four bodies are still in use and the limit of 4 is
    // reached exactly.
    for (int i = 0; i < 4; ++i)
    {
        pair.a->Send(ca, 0, reinterpret_cast<const uint8_t*>(m.data()), 1, error);
        ASSERT_EQ(error, 0) << i;
    }
    EXPECT_EQ(buses.sentMessages.InFlight(), 4u);
    struct Case
    {
        uint8_t channel;
        uint16_t length;
        uint8_t error;
        // The same shortage is reported in two ways: kNoResources on the plain channel,
        // kMessageToLong on the fragmented one. The lengths are 1 in both cases, so it is not the
        // length that is refused.
        const char* log;
    } cases[] = {{0, 1, ONET::kNoResources, "No memory to allocate message with len {1} "},
                 {3, 1, ONET::kMessageToLong, "no free memory for long message"}};
    const std::string bytes(16, 'x');
    for (const Case& c : cases)
    {
        pair.a->Send(ca, c.channel, reinterpret_cast<const uint8_t*>(bytes.data()), c.length, error);
        EXPECT_EQ(error, c.error) << int(c.channel);
        EXPECT_EQ(LogCapture::Count(c.log), 1u) << c.log;
    }
    pair.eventsB.clear();
    ASSERT_TRUE(pair.RunUntil([&] { return pair.eventsB.size() >= 4; }, 50));
    EXPECT_EQ(buses.sentMessages.InFlight(), 0u) << "packed bodies go back";
    pair.a->Send(ca, 0, reinterpret_cast<const uint8_t*>(m.data()), 1, error);
    EXPECT_EQ(error, 0);
    pair.a->Send(ca, 2, reinterpret_cast<const uint8_t*>(m.data()), 1, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(buses.sentMessages.InFlight(), 2u);
    // The two messages were never packed, as no step has run. a is null from here on, so no helper
    // that steps the pair may be called after it.
    pair.a.reset();
    EXPECT_EQ(buses.sentMessages.InFlight(), 0u) << "a host that goes gives back what it still held";
}

// Received datagrams come from the library's bus: a message not read yet keeps its datagram (also when
// the user's buffer was too small), and while the bus has none free, datagrams are read only to be
// dropped, the reliable ones coming again once the user read.
TEST(ONETHost, UnreadMessagesKeepTheirDatagramsAndAFullBusDropsWhatComes)
{
    LogCapture log;
    ONETGlobalProfile global;
    // Room for two datagrams, so with a's user reading nothing, the third message finds none free.
    global.ReactorMaximumReceivedMessages = 2;
    ONET::CommunicationBuses buses(global);
    HostPair pair(TestConfig(), nullptr, &buses);
    const uint16_t ca = pair.Connect(pair.b->GetPort());
    const uint16_t cb = BConnection(pair);
    ASSERT_NE(cb, 0);
    uint8_t error = 0;
    const std::string sent[] = {"m0", "m1", "m2", "m3"};
    for (const std::string& m : sent)
    {
        pair.b->Send(cb, 0, reinterpret_cast<const uint8_t*>(m.data()), uint16_t(m.size()), error);
        ASSERT_EQ(error, 0);
        // Step does not drain. RunUntil would read the messages and hand their datagrams back.
        pair.Step(); // A's user reads nothing meanwhile
    }
    EXPECT_EQ(buses.receivedMessages.InFlight(), 2u) << "each unread message keeps its datagram";
    EXPECT_GE(LogCapture::Count("Error: insufficient buffers number for received messages\n"), 1u);

    uint8_t small[1];
    uint16_t connection = 0, size = 0;
    uint8_t channel = 0;
    EXPECT_EQ(pair.a->PopData(connection, channel, small, sizeof(small), size, error), ONET::kDataEvent);
    EXPECT_EQ(error, ONET::kMessageToLong);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(buses.receivedMessages.InFlight(), 2u) << "the message kept for a larger buffer keeps its datagram";

    pair.eventsA.clear();
    std::set<std::string> arrived;
    ASSERT_TRUE(pair.RunUntil(
        [&] {
            // The list is not cleared between checks, so the same events are seen again each time;
            // the set keeps that from counting.
            for (const Received& r : pair.eventsA)
                if (r.kind == ONET::kDataEvent && r.connection == ca)
                    arrived.insert(r.data);
            return arrived.size() == 4;
        },
        300));
    // The last events were drained just before the condition held; these steps let resent copies
    // and their datagrams pass through as well.
    for (int i = 0; i < 5; ++i)
        pair.Step();
    EXPECT_EQ(buses.receivedMessages.InFlight(), 0u) << "read messages gave their datagrams back";
}

namespace
{
// The ids a process draws first: a session id, then packet ids.
std::vector<uint16_t> DrawIds()
{
    // Four ids of 16 bits, so two honest draws are equal about once in 2^64 times. The parent
    // below reads exactly this many, so both places must keep the same count.
    std::vector<uint16_t> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(ONET::GetRand16(i == 0));
    return ids;
}

// The first ids of a process forked now, or an empty list when it could not be run.
std::vector<uint16_t> IdsOfAForkedProcess()
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        const std::vector<uint16_t> ids = DrawIds();
        const ssize_t n = write(fds[1], ids.data(), ids.size() * sizeof(uint16_t));
        // _exit leaves at once. A plain return or exit would let the copy run on through the test
        // program's own shutdown, with its reports and buffers.
        _exit(n == ssize_t(ids.size() * sizeof(uint16_t)) ? 0 : 1);
    }
    // The parent must close its write end before reading: if the child dies without writing, read
    // then sees the end of the pipe instead of waiting for ever.
    close(fds[1]);
    std::vector<uint16_t> ids(4);
    const ssize_t n = child > 0 ? read(fds[0], ids.data(), ids.size() * sizeof(uint16_t)) : -1;
    close(fds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    // A short read, a child ended by a signal and a failed write in the child all give the empty
    // list, which the test reports by itself rather than as a repeated id.
    if (n != ssize_t(ids.size() * sizeof(uint16_t)) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return ids;
}
} // namespace

// Session and packet ids come from the system's random source: processes started in the same second,
// or copies of one process, do not repeat each other's ids (a peer would take one's packets for the
// other's). A generator seeded from the clock or kept in the process repeats them.
TEST(ONETHost, ProcessesStartedTogetherDrawDifferentIds)
{
    const std::vector<uint16_t> first = IdsOfAForkedProcess();
    const std::vector<uint16_t> second = IdsOfAForkedProcess();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Drawn last on purpose. Both children were copied from a process that had drawn nothing
    // since, so a generator kept in memory would give all three lists the same start.
    const std::vector<uint16_t> own = DrawIds();
    EXPECT_NE(first, second);
    EXPECT_NE(first, own);
    EXPECT_NE(second, own);
    EXPECT_NE(first[0], 0) << "a session id is never 0";
    EXPECT_NE(second[0], 0);
}
