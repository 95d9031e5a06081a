// Two peers in one process over real loopback sockets. Waits are bounded by polling rounds, not by
// the clock: each round sleeps a millisecond, and the guards are generous for slow machines.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/RakNet/PeerSecurity.h"
#include "Platform/RakNet/RakPeerInterface.h"

namespace
{
// Every polling round sleeps at least a millisecond, so a guard of this many rounds is at least 30
// seconds. Reaching it is silent: the loops just end, and the checks after them must notice that
// nothing came.
const int kRounds = 30000;

// Peers are made by the factory and must go back through it, so a plain delete would be wrong
// here. unique_ptr runs the deleter at scope end, including when an ASSERT returns from a test
// early, which keeps sockets and network threads from outliving their test.
struct PeerDeleter
{
    void operator()(RakPeerInterface* p) const { RakNetworkFactory::DestroyRakPeerInterface(p); }
};
using PeerPtr = std::unique_ptr<RakPeerInterface, PeerDeleter>;

// Starts a peer with a thread-sleep of 1 on a loopback port of its own. Startup is checked with
// EXPECT because ASSERT returns without a value and compiles only in functions returning void;
// after a failed start the peer still goes back to the caller. A client is usually started with
// maxIncoming 0.
PeerPtr StartPeer(unsigned short maxConnections, unsigned short maxIncoming, const char* password = nullptr)
{
    PeerPtr peer(RakNetworkFactory::GetRakPeerInterface());
    // Port 0 lets the system pick a free port, so many peers can live in one process and test runs
    // do not collide. The port actually bound is read back with PortOf.
    SocketDescriptor sd(0, "127.0.0.1");
    EXPECT_TRUE(peer->Startup(maxConnections, 1, &sd, 1));
    // The incoming limit is separate from the total: StartPeer(4, 2) has room for four connections
    // but accepts only two from outside. The refusal tests rely on setting them apart.
    peer->SetMaximumIncomingConnections(maxIncoming);
    if (password)
        peer->SetIncomingPassword(password, int(std::strlen(password)));
    return peer;
}

// Has a meaningful answer only after Startup, since the peers bind port 0. A test that needs the
// port of a peer it is about to shut down reads it beforehand.
unsigned short PortOf(RakPeerInterface* p)
{
    return p->GetInternalID().port;
}

// The first packet whose id is one of the wanted ones; the packets before it are dropped.
struct Received
{
    // Holds copies, because the packet itself is given back to the peer before WaitFor returns. id
    // repeats the first byte of data, or is 0 for an empty packet; after a failed wait the fields
    // keep what they held before the call.
    unsigned char id = 0;
    SystemAddress from;
    RakNetGUID guid;
    std::vector<unsigned char> data;
};

// Polls one peer until a packet with a wanted id turns up. Packets ahead of it are lost for later
// calls, so waits on one peer must follow the order of arrival; packets behind it stay queued.
// Callers often list failure ids next to the hoped-for one, so that a refusal ends the wait at
// once and shows up as a wrong id instead of using up all rounds.
bool WaitFor(RakPeerInterface* p, std::initializer_list<unsigned char> ids, Received* out = nullptr)
{
    for (int round = 0; round < kRounds; ++round)
    {
        // The queue is emptied before each sleep, so a burst of packets costs one round and not
        // one round per packet.
        while (Packet* packet = p->Receive())
        {
            // An empty packet counts as id 0, so data[0] is not read when there is no byte to
            // read.
            unsigned char id = packet->length ? packet->data[0] : 0;
            bool wanted = std::find(ids.begin(), ids.end(), id) != ids.end();
            if (wanted && out)
            {
                out->id = id;
                out->from = packet->systemAddress;
                out->guid = packet->guid;
                out->data.assign(packet->data, packet->data + packet->length);
            }
            // The packet is freed after the copy and before the return, so wanted and unwanted
            // packets take the same path and none is leaked. Nothing may touch it after this line.
            p->DeallocatePacket(packet);
            if (wanted)
                return true;
        }
        RakSleep(1);
    }
    return false;
}

// Takes the connection notice out of both queues, so the caller's later loops start without it.
// Only success is waited for: a refused connection runs through the whole guard and then returns
// false. Use it where the connection is expected to come about, and WaitFor with the failure ids
// where it may not.
bool ConnectAndWait(RakPeerInterface* client, RakPeerInterface* server, const char* password = nullptr)
{
    if (!client->Connect("127.0.0.1", PortOf(server), password, password ? int(std::strlen(password)) : 0, 0, 12, 100))
        return false;
    // The server is looked at only once the client has been accepted; the notice waits in the
    // server's own queue meanwhile.
    return WaitFor(client, {ID_CONNECTION_REQUEST_ACCEPTED}) && WaitFor(server, {ID_NEW_INCOMING_CONNECTION});
}

SystemAddress Loopback(unsigned short port)
{
    return SystemAddress("127.0.0.1", port);
}
} // namespace

TEST(RakPeerTest, AcceptedConnectionsTellEachSideTheOthersAddressAndIdentity)
{
    PeerPtr server = StartPeer(4, 2, "secret");
    PeerPtr client = StartPeer(2, 0);
    ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(server.get()), "secret", 6, 0, 12, 100));
    Received accepted, incoming;
    // The failure ids are listed so that a refusal gives a readable mismatch in the check of
    // accepted.id below, instead of a timeout.
    ASSERT_TRUE(WaitFor(client.get(), {ID_CONNECTION_REQUEST_ACCEPTED, ID_CONNECTION_ATTEMPT_FAILED, ID_INVALID_PASSWORD},
                        &accepted));
    EXPECT_EQ(ID_CONNECTION_REQUEST_ACCEPTED, accepted.id);
    ASSERT_TRUE(WaitFor(server.get(), {ID_NEW_INCOMING_CONNECTION}, &incoming));

    EXPECT_EQ(Loopback(PortOf(server.get())), accepted.from);
    EXPECT_EQ(server->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS), accepted.guid);
    EXPECT_EQ(client->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS), incoming.guid);
    EXPECT_EQ(Loopback(PortOf(client.get())), incoming.from);
    // Our address as the server sees it.
    EXPECT_EQ(incoming.from, client->GetExternalID(accepted.from));
    EXPECT_EQ(accepted.from, server->GetExternalID(incoming.from));
    EXPECT_TRUE(client->IsConnected(accepted.from));
    EXPECT_EQ(1, server->NumberOfConnections());
    EXPECT_EQ(accepted.from, client->GetSystemAddressFromGuid(accepted.guid));

    char password[16];
    // length goes in as the room in the buffer and comes out as the password's length. The string
    // is built from that length, so the test does not depend on a terminating zero.
    int length = sizeof(password);
    server->GetIncomingPassword(password, &length);
    EXPECT_EQ("secret", std::string(password, size_t(length)));
}

// The server's password is "pw" in every row. The two rows about slots use the right password, so
// that the password cannot be the reason for the refusal, and the password rows leave slots free
// for the opposite reason.
TEST(RakPeerTest, RefusedConnectionsGiveTheirReason)
{
    struct Case
    {
        const char* name;
        unsigned short maxIncoming;
        const char* password;
        bool secondClientFirst; // another client takes a slot first
        bool connectTwice;      // the client connects again while connected
        unsigned char expected;
    };
    // In "full" the single incoming slot is taken by the other client first; in "no incoming
    // allowed" there was no slot to begin with, and both give the same id. In "again" a second
    // slot is free, so the answer must come from the existing connection and not from a full
    // server.
    const Case cases[] = {
        {"wrong password", 2, "wrong", false, false, ID_INVALID_PASSWORD},
        {"no password", 2, nullptr, false, false, ID_INVALID_PASSWORD},
        {"full", 1, "pw", true, false, ID_NO_FREE_INCOMING_CONNECTIONS},
        {"no incoming allowed", 0, "pw", false, false, ID_NO_FREE_INCOMING_CONNECTIONS},
        {"again", 2, "pw", false, true, ID_ALREADY_CONNECTED},
    };
    for (const Case& c : cases)
    {
        PeerPtr server = StartPeer(4, c.maxIncoming, "pw");
        PeerPtr other = StartPeer(1, 0);
        if (c.secondClientFirst)
        {
            ASSERT_TRUE(ConnectAndWait(other.get(), server.get(), "pw")) << c.name;
        }
        PeerPtr client = StartPeer(2, 0);
        if (c.connectTwice)
        {
            ASSERT_TRUE(ConnectAndWait(client.get(), server.get(), "pw")) << c.name;
        }
        // True here means only that the attempt has started, even for a client that is already
        // connected. The refusal arrives later as a packet, which is why the outcome is read with
        // WaitFor.
        ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(server.get()), c.password,
                                    c.password ? int(std::strlen(c.password)) : 0, 0, 12, 100))
            << c.name;
        Received r;
        ASSERT_TRUE(WaitFor(client.get(),
                            {ID_CONNECTION_REQUEST_ACCEPTED, ID_CONNECTION_ATTEMPT_FAILED, ID_INVALID_PASSWORD,
                             ID_NO_FREE_INCOMING_CONNECTIONS, ID_ALREADY_CONNECTED},
                            &r))
            << c.name;
        EXPECT_EQ(c.expected, r.id) << c.name;
        EXPECT_EQ(Loopback(PortOf(server.get())), r.from) << c.name;
        // Counts what must be left after the refusal: the other client's connection in "full", and
        // the client's own first connection in "again", which the second attempt must not have
        // torn down. In the remaining rows nobody got in, so it is 0.
        EXPECT_EQ((c.secondClientFirst || c.connectTwice) ? 1 : 0, server->NumberOfConnections()) << c.name;
    }
}

// Covers two kinds of failure: an attempt that starts and then gets no answer, reported by packet,
// and a call that is refused on the spot, reported by its return value.
TEST(RakPeerTest, UnansweredAttemptsFailAndBadTargetsAreRefused)
{
    PeerPtr gone = StartPeer(1, 1);
    // Read while the peer is still running. The peer is started only to get a port that was free a
    // moment ago and has no listener once it is shut down.
    unsigned short closedPort = PortOf(gone.get());
    gone->Shutdown(0);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(client->Connect("127.0.0.1", closedPort, nullptr, 0, 0, 3, 100));
    Received r;
    ASSERT_TRUE(WaitFor(client.get(), {ID_CONNECTION_ATTEMPT_FAILED, ID_CONNECTION_REQUEST_ACCEPTED}, &r));
    EXPECT_EQ(ID_CONNECTION_ATTEMPT_FAILED, r.id);
    EXPECT_EQ(Loopback(closedPort), r.from);
    EXPECT_EQ(0, client->NumberOfConnections());

    // Each call breaks one argument: an address part above 255, port 0, and a negative password
    // length. They must return false at once, without starting an attempt that would later report
    // a failure.
    EXPECT_FALSE(client->Connect("300.1.2.3", 5000, nullptr, 0));
    EXPECT_FALSE(client->Connect("127.0.0.1", 0, nullptr, 0));
    EXPECT_FALSE(client->Connect("127.0.0.1", 5000, "x", -1));
    // This peer was made but not started. Connect and Send must refuse cleanly in that state, with
    // arguments that are otherwise well formed.
    PeerPtr idle(RakNetworkFactory::GetRakPeerInterface());
    EXPECT_FALSE(idle->Connect("127.0.0.1", 5000, nullptr, 0));
    EXPECT_FALSE(idle->IsActive());
    EXPECT_FALSE(idle->Send("x", 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(5000), false));
}

// In each row the server must learn that the client has gone, either by a notice or by the
// connection's timeout. The two endings have separate ids so that the game can tell a player who
// left from one whose link broke.
TEST(RakPeerTest, ClosesAndSilencesAreToldApart)
{
    struct Case
    {
        const char* name;
        int how; // 0 close with notice, 1 close silently, 2 shut down with a wait
        unsigned char expected;
    };
    const Case cases[] = {
        {"notified close", 0, ID_DISCONNECTION_NOTIFICATION},
        {"silent peer", 1, ID_CONNECTION_LOST},
        {"shut down", 2, ID_DISCONNECTION_NOTIFICATION},
    };
    for (const Case& c : cases)
    {
        PeerPtr server = StartPeer(2, 2);
        PeerPtr client = StartPeer(1, 0);
        ASSERT_TRUE(ConnectAndWait(client.get(), server.get())) << c.name;
        // The silent row sends no notice, so the server finds out only by running into its
        // timeout. It is shortened here to keep that well inside the polling guard.
        server->SetTimeoutTime(300, UNASSIGNED_SYSTEM_ADDRESS);
        SystemAddress serverAddress = Loopback(PortOf(server.get()));
        if (c.how == 0)
            client->CloseConnection(serverAddress, true);
        else if (c.how == 1)
            client->CloseConnection(serverAddress, false);
        else
            client->Shutdown(2000);
        Received r;
        // Both ids are waited for, so a mix-up between a notice and a timeout shows as a wrong id
        // in the next check.
        ASSERT_TRUE(WaitFor(server.get(), {ID_DISCONNECTION_NOTIFICATION, ID_CONNECTION_LOST}, &r)) << c.name;
        EXPECT_EQ(c.expected, r.id) << c.name;
        EXPECT_EQ(0, server->NumberOfConnections()) << c.name;
        // Asked of a client that may have been shut down altogether, so IsConnected must also
        // answer on a stopped peer.
        EXPECT_FALSE(client->IsConnected(serverAddress)) << c.name;
    }
}

// All messages are queued before the server reads the first one, so the test also puts a backlog
// of 2000 on the sending side. Small and large messages share channel 0, and a large one must not
// be overtaken by the small ones sent after it.
TEST(RakPeerTest, ReliableOrderedArrivesWholeAndInOrder)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(ConnectAndWait(client.get(), server.get()));
    SystemAddress serverAddress = Loopback(PortOf(server.get()));
    const uint32_t count = 2000;
    for (uint32_t i = 0; i < count; ++i)
    {
        RakNet::BitStream s;
        s.Write<unsigned char>(ID_USER_PACKET_ENUM);
        s.Write<uint32_t>(i);
        // Every hundredth message spans several datagrams.
        std::string filler(i % 100 == 0 ? 5000 : 10, char('a' + i % 26));
        // The filler makes length and content follow from the number. Message 100 has 5000 bytes
        // of 'w' (100 % 26 is 22), 5005 in all with the id and the number; message 101 has ten of
        // 'x', 15 in all.
        s.Write(filler.data(), unsigned(filler.size()));
        ASSERT_TRUE(client->Send(&s, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    }
    uint32_t next = 0;
    for (int round = 0; round < kRounds && next < count; ++round)
    {
        while (Packet* p = server->Receive())
        {
            if (p->data[0] == ID_USER_PACKET_ENUM)
            {
                RakNet::BitStream in(p->data, p->length, false);
                // Skips the id byte. The stream reads the packet's own memory, so it must be done
                // with before DeallocatePacket.
                in.IgnoreBits(8);
                uint32_t i = 0;
                EXPECT_TRUE(in.Read(i));
                EXPECT_EQ(next, i);
                EXPECT_EQ(5u + (i % 100 == 0 ? 5000u : 10u), p->length);
                // The last byte belongs to the last piece of a message that was split up, so
                // together with the length it shows that the whole message was put back together.
                EXPECT_EQ(char('a' + i % 26), char(p->data[p->length - 1]));
                // Continues from the number received and not from the one expected, so a single
                // gap is reported once. If 7 comes where 5 was due, that check fails, and 8 is
                // then expected next.
                next = i + 1;
            }
            server->DeallocatePacket(p);
        }
        RakSleep(1);
    }
    EXPECT_EQ(count, next);
    // Compared with "at least", since the counter may include messages other than the 2000 counted
    // by the loop.
    EXPECT_GE(server->GetStatistics(UNASSIGNED_SYSTEM_ADDRESS)->messagesReceived, uint64_t(count));
}

// The network thread sleeps between services only until there is work: a datagram arriving, a
// connect, a close or the shutdown wakes it, and so do the sends of a peer without a thread-sleep.
// With a thread-sleep of a minute, anything that waited for the sleep to end would not arrive within
// the rounds (nor would the peers shut down).
TEST(RakPeerTest, ArrivalsConnectsAndSendsFromSeveralThreadsWakeTheNetworkThread)
{
    struct Case
    {
        int clientSleepMs;
        int serverSleepMs;
        int senders;
        uint32_t perSender;
    };
    // The first row sends nothing: it checks that the connection is made, and that the peers shut
    // down at the end of the round, with both network threads in minute-long sleeps. The next two
    // let only the server sleep, first for one message and then for 900 from three threads. The
    // last runs without sleeps on either side.
    const Case cases[] = {{60000, 60000, 0, 0}, {0, 60000, 1, 1}, {0, 60000, 3, 300}, {0, 0, 3, 300}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.clientSleepMs << " " << c.serverSleepMs << " " << c.senders);
        SocketDescriptor sd(0, "127.0.0.1");
        PeerPtr server(RakNetworkFactory::GetRakPeerInterface());
        PeerPtr client(RakNetworkFactory::GetRakPeerInterface());
        // The peers are started by hand because StartPeer fixes the thread-sleep at 1. The
        // descriptor can serve both, as its port 0 gives each a different port.
        ASSERT_TRUE(server->Startup(2, c.serverSleepMs, &sd, 1));
        server->SetMaximumIncomingConnections(2);
        ASSERT_TRUE(client->Startup(1, c.clientSleepMs, &sd, 1));
        ASSERT_TRUE(ConnectAndWait(client.get(), server.get()));
        const SystemAddress to = Loopback(PortOf(server.get()));
        // Each sender on an ordering channel of its own, so that each one's order can be checked.
        std::vector<std::thread> senders;
        // Refusals are counted in an atomic and checked after the joins, which keeps the sending
        // threads free of test assertions. The lambda takes t by value, since the loop changes it,
        // and the rest by reference, which holds because the threads are joined before those
        // variables go.
        std::atomic<int> refused{0};
        for (int t = 0; t < c.senders; ++t)
            senders.emplace_back([&, t] {
                for (uint32_t i = 0; i < c.perSender; ++i)
                {
                    RakNet::BitStream s;
                    s.Write<unsigned char>(ID_USER_PACKET_ENUM);
                    s.Write<unsigned char>(static_cast<unsigned char>(t));
                    s.Write<uint32_t>(i);
                    // The sender's number serves as the ordering channel too. Between threads
                    // there is no fixed order, so the only thing that can be checked is that the
                    // numbers of one sender rise without gaps.
                    if (!client->Send(&s, HIGH_PRIORITY, RELIABLE_ORDERED, char(t), to, false))
                        ++refused;
                }
            });
        // Joined before any check that could leave the test. Destroying a std::thread that is
        // still joinable ends the whole process.
        for (std::thread& t : senders)
            t.join();
        EXPECT_EQ(0, refused.load());
        std::vector<uint32_t> next(size_t(c.senders), 0);
        uint32_t total = 0;
        for (int round = 0; round < kRounds && total < c.perSender * uint32_t(c.senders); ++round)
        {
            while (Packet* p = server->Receive())
            {
                RakNet::BitStream in(p->data, p->length, false);
                unsigned char id = 0, sender = 0;
                uint32_t i = 0;
                // The order of these reads is the layout of the message: id, sender, number. A
                // packet that is too short or has another id stops the chain, and the last test
                // keeps a strange sender number from indexing past next.
                if (in.Read(id) && id == ID_USER_PACKET_ENUM && in.Read(sender) && in.Read(i) &&
                    sender < next.size())
                {
                    EXPECT_EQ(next[sender], i) << "sender " << int(sender);
                    next[sender] = i + 1;
                    ++total;
                }
                server->DeallocatePacket(p);
            }
            RakSleep(1);
        }
        // Shows that nothing is missing: order alone would also hold if the last messages of a
        // sender had been lost. In the row without senders both sides are 0 and the polling loop
        // does not run.
        EXPECT_EQ(c.perSender * uint32_t(c.senders), total);
    }
}

// Receive on an empty queue takes in what has arrived (and sends what waits) on the caller's thread;
// a peer polled in a loop leaves its socket to the poller. Thread-sleeps of a minute keep the network
// threads out of the way: what arrives here came through the callers' services.
TEST(RakPeerTest, ReceiveServicesTheHostOnTheCallersThread)
{
    // The first kind checks that Receive sends what is waiting, the second that a peer whose
    // socket is left to the poller still answers a ping, and the third that two threads can send
    // while other threads poll both peers.
    enum Kind { SendWaitsForTheSendersReceive, PingToAPolledPeer, SendsWhileBothSidesArePolled };
    for (Kind kind : {SendWaitsForTheSendersReceive, PingToAPolledPeer, SendsWhileBothSidesArePolled})
    {
        SCOPED_TRACE(int(kind));
        SocketDescriptor sd(0, "127.0.0.1");
        PeerPtr server(RakNetworkFactory::GetRakPeerInterface());
        PeerPtr client(RakNetworkFactory::GetRakPeerInterface());
        ASSERT_TRUE(server->Startup(2, 60000, &sd, 1));
        server->SetMaximumIncomingConnections(2);
        // Only the last kind gives the client no thread-sleep, since its sends have to go out by
        // themselves. In the other two the client's network thread sleeps a minute, so that the
        // effect must come from the calls made by the test.
        ASSERT_TRUE(client->Startup(1, kind == SendsWhileBothSidesArePolled ? 0 : 60000, &sd, 1));
        ASSERT_TRUE(ConnectAndWait(client.get(), server.get()));
        const SystemAddress to = Loopback(PortOf(server.get()));
        if (kind == SendWaitsForTheSendersReceive)
        {
            // With a thread-sleep a send waits for a pass; the sender's own Receive is one. Without
            // it, the message would wait for ENet's next keep-alive (half a second).
            const unsigned char message[] = {ID_USER_PACKET_ENUM, 7};
            ASSERT_TRUE(client->Send(reinterpret_cast<const char*>(message), 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to,
                                     false));
            // Called for its side effect: there is nothing for the client to read, so it returns
            // null, but it sends the message queued just before. Moving or dropping this line
            // would take away what this kind is about.
            EXPECT_EQ(nullptr, client->Receive());
            bool arrived = false;
            // Deliberately far fewer rounds than kRounds. At about a millisecond each they end
            // well before the half-second keep-alive, so a message that had only gone out with
            // that would not count as arrived.
            for (int round = 0; round < 100 && !arrived; ++round)
            {
                while (Packet* p = server->Receive())
                {
                    arrived = arrived || (p->length == 2 && p->data[0] == ID_USER_PACKET_ENUM && p->data[1] == 7);
                    server->DeallocatePacket(p);
                }
                RakSleep(1);
            }
            EXPECT_TRUE(arrived);
            continue;
        }
        // The peer is polled without pause from a thread of its own while the test pings or sends.
        std::atomic<bool> stop{false};
        // These counters are written by the polling threads and read by the test's own thread,
        // hence atomic. next can be a plain vector because only the server's poller touches it.
        std::atomic<uint32_t> total{0}, outOfOrder{0}, pongs{0};
        std::vector<uint32_t> next(2, 0);
        std::thread poller([&] {
            // Spins without sleeping, so the peer is practically inside Receive at all times,
            // which is the condition this test wants. There must be no early return between here
            // and the joins, or a joinable thread would be destroyed and end the process.
            while (!stop)
                if (Packet* p = server->Receive())
                {
                    RakNet::BitStream in(p->data, p->length, false);
                    unsigned char id = 0, sender = 0;
                    uint32_t i = 0;
                    if (in.Read(id) && id == ID_USER_PACKET_ENUM && in.Read(sender) && in.Read(i) && sender < 2)
                    {
                        // The comparison adds 0 or 1. next then follows the number received, so
                        // one gap counts once and does not mark all later messages.
                        outOfOrder += next[sender] != i;
                        next[sender] = i + 1;
                        ++total;
                    }
                    server->DeallocatePacket(p);
                }
        });
        std::thread clientPoller([&] {
            while (!stop)
                if (Packet* p = client->Receive())
                {
                    pongs += p->length && p->data[0] == ID_PONG;
                    client->DeallocatePacket(p);
                }
        });
        // With 0 for the ping kind no sender thread is started, and the expected total of 2 *
        // perSender becomes 0, so the same checks at the end serve both kinds.
        const uint32_t perSender = kind == SendsWhileBothSidesArePolled ? 300 : 0;
        if (kind == PingToAPolledPeer)
            client->Ping("127.0.0.1", to.port, false);
        std::vector<std::thread> senders;
        for (unsigned char t = 0; t < 2 && perSender; ++t)
            senders.emplace_back([&, t] {
                for (uint32_t i = 0; i < perSender; ++i)
                {
                    RakNet::BitStream s;
                    s.Write<unsigned char>(ID_USER_PACKET_ENUM);
                    s.Write<unsigned char>(t);
                    s.Write<uint32_t>(i);
                    // The result is not looked at here. A refused send would show up as a total
                    // below 600.
                    client->Send(&s, HIGH_PRIORITY, RELIABLE_ORDERED, char(t), to, false);
                }
            });
        for (std::thread& t : senders)
            t.join();
        // Ends as soon as what the kind is waiting for has come: one pong, or 600 messages. The
        // counters are filled by the pollers, so this thread only sleeps and looks.
        for (int round = 0; round < kRounds && (kind == PingToAPolledPeer ? pongs == 0 : total < 2 * perSender); ++round)
            RakSleep(1);
        // Must come before the joins, because the pollers leave their loops only when they see it.
        // The peers outlive both threads, as they were declared earlier in the same scope.
        stop = true;
        poller.join();
        clientPoller.join();
        EXPECT_EQ(2 * perSender, total.load());
        EXPECT_EQ(0u, outOfOrder.load());
        EXPECT_EQ(kind == PingToAPolledPeer ? 1u : 0u, pongs.load());
    }
}

// Sequenced messages may be lost, so the test does not ask for all 500. It asks that every number
// handed out is greater than the one before, and that at least one arrives.
TEST(RakPeerTest, UnreliableSequencedNeverHandsAnOlderMessageAfterANewer)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(ConnectAndWait(client.get(), server.get()));
    SystemAddress serverAddress = Loopback(PortOf(server.get()));
    for (uint32_t i = 0; i < 500; ++i)
    {
        RakNet::BitStream s;
        s.Write<unsigned char>(ID_USER_PACKET_ENUM + 1);
        s.Write<uint32_t>(i);
        ASSERT_TRUE(client->Send(&s, HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 0, serverAddress, false));
    }
    // The last one, reliable behind them, tells that the run is over.
    RakNet::BitStream end;
    end.Write<unsigned char>(ID_USER_PACKET_ENUM);
    // Sent on the same channel as the sequenced run but with another id, so the receiving loop can
    // tell it apart. It is reliable, so the loop has an end it can count on even when sequenced
    // messages are lost.
    client->Send(&end, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    // Signed and 64 bits wide, so that -1 is below message 0. As an unsigned 32-bit value it would
    // be the largest number there is, and the first message would fail the check.
    int64_t last = -1;
    int received = 0;
    bool done = false;
    for (int round = 0; round < kRounds && !done; ++round)
    {
        while (Packet* p = server->Receive())
        {
            if (p->data[0] == ID_USER_PACKET_ENUM + 1)
            {
                RakNet::BitStream in(p->data + 1, p->length - 1, false);
                uint32_t i = 0;
                EXPECT_TRUE(in.Read(i));
                // Strictly greater, so a repeated message fails just as an older one does.
                EXPECT_GT(int64_t(i), last);
                last = i;
                ++received;
            }
            else if (p->data[0] == ID_USER_PACKET_ENUM)
                done = true;
            server->DeallocatePacket(p);
        }
        RakSleep(1);
    }
    EXPECT_TRUE(done);
    EXPECT_GT(received, 0);
}

// The two peers are not connected here. The pong returns the time that went out with the ping, and
// since both peers live in one process and share a clock, that time can be bounded by readings
// taken before and after.
TEST(RakPeerTest, UnconnectedPingIsAnsweredWithAPong)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    RakNetTime before = RakNet::GetTime();
    client->Ping("127.0.0.1", PortOf(server.get()), false);
    Received r;
    ASSERT_TRUE(WaitFor(client.get(), {ID_PONG}, &r));
    EXPECT_EQ(Loopback(PortOf(server.get())), r.from);
    // One byte of id and eight of time. The size is asserted before the stream is set on the eight
    // bytes behind the id.
    ASSERT_EQ(9u, r.data.size());
    RakNet::BitStream in(r.data.data() + 1, 8, false);
    uint64_t sent = 0;
    ASSERT_TRUE(in.Read(sent));
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, RakNet::GetTime());

    // The open-connections ping is answered only while an incoming slot is free. A plain ping sent a
    // millisecond later tells when the first has been dealt with: the pongs carry their ping's time.
    struct Case
    {
        const char* name;
        unsigned short maxIncoming;
        bool answered;
    };
    // The plain ping has to be answered in both rows. It shows that the host is reachable, so that
    // a missing answer to the first ping can only be due to the slots.
    const Case cases[] = {{"a free slot", 2, true}, {"no incoming allowed", 0, false}};
    for (const Case& c : cases)
    {
        PeerPtr host = StartPeer(2, c.maxIncoming);
        client->Ping("127.0.0.1", PortOf(host.get()), true);
        const RakNetTime openSent = RakNet::GetTime(); // never before the ping's own time
        // Waits until the clock has moved past openSent, so that the two pings cannot carry the
        // same time. If the first went out at 500 and openSent is 500, the second is sent at 501
        // or later, and comparing a pong's stamp with openSent tells which ping it answers.
        while (RakNet::GetTime() <= openSent)
            RakSleep(1);
        client->Ping("127.0.0.1", PortOf(host.get()), false);
        int openPongs = 0;
        bool plainPong = false;
        int roundsAfter = 0;
        // Where an answer is expected the loop ends once both pongs are in. Where none is expected
        // it goes on for about 20 rounds after the plain pong, to catch an open pong that comes
        // late. The same 20 rounds end the wait if an expected open pong stays away.
        for (int round = 0; round < kRounds && roundsAfter < 20 && (!plainPong || openPongs < 1 || !c.answered); ++round)
        {
            while (Packet* p = client->Receive())
            {
                // The client is used for both hosts and has pinged the first server too, so the
                // sender's address must match as well before a pong is counted.
                if (p->length == 9 && p->data[0] == ID_PONG && p->systemAddress == Loopback(PortOf(host.get())))
                {
                    RakNet::BitStream time(p->data + 1, 8, false);
                    uint64_t stamp = 0;
                    time.Read(stamp);
                    if (stamp <= openSent)
                        ++openPongs;
                    else
                        plainPong = true;
                }
                client->DeallocatePacket(p);
            }
            if (plainPong)
                ++roundsAfter;
            RakSleep(1);
        }
        EXPECT_TRUE(plainPong) << c.name;
        EXPECT_EQ(c.answered ? 1 : 0, openPongs) << c.name;
    }
}

// A message that begins with ID_TIMESTAMP carries eight bytes of time and then its real id. The
// receiver moves the time to its own clock, using the offset learned from the connected pings, so
// such a ping has to be in before the message is sent.
TEST(RakPeerTest, TimeStampsArriveOnTheReceiversClock)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(ConnectAndWait(client.get(), server.get()));
    // The connected pings give the last ping (and the clock offset).
    for (int round = 0; round < kRounds && client->GetLastPing(Loopback(PortOf(server.get()))) < 0; ++round)
        RakSleep(1);
    EXPECT_GE(client->GetLastPing(Loopback(PortOf(server.get()))), 0);
    RakNet::BitStream s;
    RakNetTime sent = RakNet::GetTime();
    s.Write<unsigned char>(ID_TIMESTAMP);
    s.Write<uint64_t>(sent);
    s.Write<unsigned char>(ID_USER_PACKET_ENUM + 3);
    ASSERT_TRUE(client->Send(&s, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server.get())), false));
    Received r;
    ASSERT_TRUE(WaitFor(server.get(), {ID_TIMESTAMP}, &r));
    // Taken after the packet was handed out, so it is an upper bound for a stamp that must not lie
    // after the arrival.
    RakNetTime received = RakNet::GetTime();
    ASSERT_EQ(10u, r.data.size());
    EXPECT_EQ(ID_USER_PACKET_ENUM + 3, r.data[9]);
    RakNet::BitStream in(r.data.data() + 1, 8, false);
    uint64_t stamp = 0;
    ASSERT_TRUE(in.Read(stamp));
    // On the receiver's clock: never after its arrival, and before the send by at most half the round
    // trip the offset was measured over (here both clocks are one).
    const RakNetTime tolerance = RakNetTime(server->GetLastPing(Loopback(PortOf(client.get()))) / 2 + 1);
    // The tolerance is added to the stamp and not taken from sent, so the sum cannot run below
    // zero.
    EXPECT_GE(stamp + tolerance, sent);
    EXPECT_LE(stamp, received);
}

// With both peers in one process the clocks agree, and a stamp that was not converted at all would
// look right. Here the sender is a program of its own with a clock that runs at least a second
// behind, so an unconverted stamp falls far outside the bounds.
TEST(RakPeerTest, StampsFromAProcessStartedLaterLieBetweenTheirSendAndArrival)
{
    // The sender's clock starts when its process does: a second or more behind ours.
    while (RakNet::GetTime() < RakNet::kTimeAtLoad + 1000)
        RakSleep(10);
    PeerPtr receiver = StartPeer(2, 2);
    const std::string port = std::to_string(PortOf(receiver.get()));
    int toChild[2], fromChild[2];
    ASSERT_EQ(0, pipe(toChild));
    ASSERT_EQ(0, pipe(fromChild));
    // Taken before the child exists, so whatever the child sends was sent later. That makes it a
    // sure lower bound for all the stamps.
    const RakNetTime before = RakNet::GetTime();
    // The receiver's network thread is already running, and only the forking thread exists in the
    // child. The child therefore keeps to system calls until execl replaces it. The exec is also
    // what gives it a clock of its own, since a bare fork would inherit ours.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // The child must drop its copy of the writing end. Otherwise its own input would stay open
        // after the test closes its end, and it would not see the end of input that tells it to
        // stop.
        close(toChild[1]);
        close(fromChild[0]);
        execl(OSTRA_NET_SERVERS, OSTRA_NET_SERVERS, "stamp", port.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves without running the test program's own exit
        // handlers in the child, and the status 127 makes the last check of the test fail.
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    // Plain, then as a relay proxy's frames (the stamp after the proxy id, or after it and an address):
    // each hop puts the stamp on its own clock.
    struct Arrival
    {
        // id is the first byte of the frame, and at is the offset where ID_TIMESTAMP stands in it.
        // For a bare stamp the two coincide; a proxy id alone puts it at 1, and an id with a
        // 4-byte address and a 2-byte port at 1 + 4 + 2 = 7.
        unsigned char id;
        size_t at;
        std::vector<unsigned char> data;
        RakNetTime after = 0;
        SystemAddress from;
    };
    // The list follows the order in which the frames must arrive, because WaitFor throws away
    // everything ahead of the id it is looking for.
    std::vector<Arrival> arrivals = {{ID_TIMESTAMP, 0, {}}, {133, 1, {}}, {134, 7, {}}, {135, 7, {}}};
    for (Arrival& a : arrivals)
    {
        Received r;
        // Breaks instead of asserting, so that the pipes are still closed and the child is still
        // collected below. Frames that did not come keep empty data, and the size check then
        // reports them.
        if (!WaitFor(receiver.get(), {a.id}, &r))
            break;
        a.data = r.data;
        a.after = RakNet::GetTime();
        a.from = r.from;
    }
    // Read while the sender is still there, before its input is closed and it goes away.
    const RakNetTime tolerance = RakNetTime(receiver->GetLastPing(arrivals[0].from) / 2 + 1);
    close(toChild[1]); // the sender ends with its input
    int status = -1;
    // Collects the child so that it does not stay behind as a zombie, and gives its exit status.
    // The reading end of its output is closed only after this, since a write to a pipe without a
    // reader would kill the child with a signal.
    waitpid(child, &status, 0);
    close(fromChild[0]);
    for (const Arrival& a : arrivals)
    {
        // From the offset on there are 1 + 8 + 1 + 8 = 18 bytes: the timestamp id, the stamp, the
        // user id and the sender's own reading of its clock. With the address in front the frame
        // has 25 bytes.
        ASSERT_EQ(a.at + 18, a.data.size()) << int(a.id);
        EXPECT_EQ(ID_TIMESTAMP, a.data[a.at]) << int(a.id);
        EXPECT_EQ(ID_USER_PACKET_ENUM + 3, a.data[a.at + 9]) << int(a.id);
        RakNet::BitStream in(const_cast<unsigned char*>(a.data.data()) + a.at + 1, 17, false);
        uint64_t stamp = 0, theirs = 0;
        unsigned char id = 0;
        ASSERT_TRUE(in.Read(stamp) && in.Read(id) && in.Read(theirs));
        // The sender's own reading travels as ordinary data and is not converted. It has to be at
        // least 1000 behind ours; if it were not, the bounds on the stamp below would prove
        // nothing.
        EXPECT_GE(a.after, theirs + 1000) << "the sender's clock is not its own";
        EXPECT_GE(stamp + tolerance, before) << int(a.id);
        EXPECT_LE(stamp, a.after) << int(a.id);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

namespace
{
// An RPC handler is a plain function without a context pointer, so it reports through globals.
// They are shared by all tests that use CountingRpc: a test resets g_RpcCalls before it counts,
// while the value and stamp hold whatever the last call left.
std::atomic<int> g_RpcCalls{0};
std::atomic<uint32_t> g_RpcValue{0};
std::atomic<uint64_t> g_RpcStamp{0};

void CountingRpc(RPCParameters* parameters)
{
    // The length comes in bits and is rounded up to whole bytes: 32 bits give 4, 33 would give 5.
    RakNet::BitStream in(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    uint32_t value = 0;
    // The value is taken only if the arguments are exactly one 32-bit number. With any other
    // length the call is still counted but g_RpcValue keeps its old content, which the tests then
    // see as a wrong value.
    if (parameters->numberOfBitsOfData == 32 && in.Read(value))
        g_RpcValue = value;
    g_RpcStamp = parameters->remoteTimestamp;
    ++g_RpcCalls;
}
} // namespace

// Takes one RPC through the paths it can go: run inside Receive, handed out raw and run by
// HandleRPCPacket, and refused when damaged or unknown. The call count is the thread through the
// test: it goes to 1, then 2, and must stay at 2 for all that follows.
TEST(RakPeerTest, RpcsRunOnReceiveOrComeOutRawWhenIgnored)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    server->RegisterAsRemoteProcedureCall("Greet", &CountingRpc);
    ASSERT_TRUE(ConnectAndWait(client.get(), server.get()));
    SystemAddress serverAddress = Loopback(PortOf(server.get()));
    g_RpcCalls = 0;
    RakNet::BitStream args;
    args.Write<uint32_t>(77);
    RakNetTime stamp = 12345;
    ASSERT_TRUE(client->RPC("Greet", &args, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false, &stamp));
    RakNet::BitStream marker;
    marker.Write<unsigned char>(ID_USER_PACKET_ENUM);
    // An RPC run by Receive does not show up as a packet, so there is nothing to wait for. This
    // marker goes behind it on the same ordered channel, and once it is out, the RPC has been
    // dealt with.
    client->Send(&marker, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    ASSERT_TRUE(WaitFor(server.get(), {ID_USER_PACKET_ENUM}));
    EXPECT_EQ(1, g_RpcCalls.load());
    EXPECT_EQ(77u, g_RpcValue.load());
    // Only checked for being set. The 12345 was put on the server's clock on the way, so it may
    // have moved by the error of the measured offset.
    EXPECT_NE(0u, g_RpcStamp.load());

    // Raw: the frame comes out unrun and runs through HandleRPCPacket.
    ASSERT_TRUE(client->RPC("Greet", &args, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false, nullptr));
    Packet* raw = nullptr;
    for (int round = 0; round < kRounds && !raw; ++round)
    {
        raw = server->ReceiveIgnoreRPC();
        // Other packets may come out first and are freed here. Setting raw back to null keeps the
        // loop going; the RPC packet itself is kept and freed only after its bytes have been
        // copied.
        if (raw && raw->data[0] != ID_RPC)
        {
            server->DeallocatePacket(raw);
            raw = nullptr;
        }
        RakSleep(1);
    }
    ASSERT_NE(nullptr, raw);
    // Still 1, so ReceiveIgnoreRPC handed the frame out without running it.
    EXPECT_EQ(1, g_RpcCalls.load());
    // The result is null when the function was run, and otherwise a text with the reason, which is
    // what the checks on damaged frames below look for.
    EXPECT_EQ(nullptr, server->HandleRPCPacket(raw->data, int(raw->length), raw->systemAddress));
    EXPECT_EQ(2, g_RpcCalls.load());
    // The second call was sent without a time stamp, and the handler must see 0 then, not the
    // stamp of the call before.
    EXPECT_EQ(0u, g_RpcStamp.load());

    // Damaged frames are refused with a reason and run nothing.
    std::vector<unsigned char> frame(raw->data, raw->data + raw->length);
    server->DeallocatePacket(raw);
    // In order: nothing at all, a packet that is no RPC, a time stamp cut off before its eight
    // bytes are complete, a real frame missing its last two bytes, and only the first three bytes
    // of one.
    const std::vector<std::vector<unsigned char>> bad = {
        {},
        {ID_USER_PACKET_ENUM, 1, 2},
        {ID_TIMESTAMP, 0, 0},
        std::vector<unsigned char>(frame.begin(), frame.end() - 2),
        std::vector<unsigned char>(frame.begin(), frame.begin() + 3),
    };
    for (const auto& b : bad)
        EXPECT_NE(nullptr, server->HandleRPCPacket(b.data(), int(b.size()), serverAddress)) << b.size();
    server->UnregisterAsRemoteProcedureCall("Greet");
    // The frame is the intact one that ran before. Only the name is gone now, so the refusal must
    // come from the lookup.
    EXPECT_NE(nullptr, server->HandleRPCPacket(frame.data(), int(frame.size()), serverAddress));
    EXPECT_EQ(2, g_RpcCalls.load());

    // Arriving, the damaged frames and one naming no function any more are dropped and counted, never
    // handed out.
    const uint64_t droppedBefore = server->GetStatistics(UNASSIGNED_SYSTEM_ADDRESS)->packetsDropped;
    const std::vector<std::vector<unsigned char>> arriving = {
        std::vector<unsigned char>(frame.begin(), frame.end() - 2),
        std::vector<unsigned char>(frame.begin(), frame.begin() + 3),
        frame,
    };
    for (const auto& b : arriving)
        ASSERT_TRUE(client->Send(reinterpret_cast<const char*>(b.data()), int(b.size()), HIGH_PRIORITY, RELIABLE_ORDERED,
                                 0, serverAddress, false));
    // Sent last on the same channel, so when it comes out the three frames before it have already
    // been handled. Any of them handed out as an RPC packet would have been seen by then.
    client->Send(&marker, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    bool handedOut = false, marked = false;
    for (int round = 0; round < kRounds && !marked; ++round)
    {
        while (Packet* p = server->Receive())
        {
            handedOut = handedOut || (p->length > 0 && p->data[0] == ID_RPC);
            marked = marked || (p->length > 0 && p->data[0] == ID_USER_PACKET_ENUM);
            server->DeallocatePacket(p);
        }
        RakSleep(1);
    }
    ASSERT_TRUE(marked);
    EXPECT_FALSE(handedOut);
    EXPECT_GE(server->GetStatistics(UNASSIGNED_SYSTEM_ADDRESS)->packetsDropped, droppedBefore + arriving.size());
    EXPECT_EQ(2, g_RpcCalls.load());
}

namespace
{
// Takes one particular id out of the stream and lets the others pass, counting what it took. The
// updates counter shows that the peer also drives the plugin apart from any packet.
class SwallowingPlugin : public PluginInterface
{
public:
    PluginReceiveResult OnReceive(RakPeerInterface*, Packet* packet) override
    {
        if (packet->data[0] != ID_USER_PACKET_ENUM + 9)
            return RR_CONTINUE_PROCESSING;
        ++seen;
        // Tells the peer to keep the packet from the caller and to free it, so the plugin must not
        // free it itself or hold on to it.
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    void Update(RakPeerInterface*) override { ++updates; }
    int seen = 0;
    int updates = 0;
};
} // namespace

TEST(RakPeerTest, PluginsSeePacketsFirst)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    SwallowingPlugin plugin;
    // Attached before the connection is made, so the connection notice passes through the plugin
    // as well. It has another id and is let through, otherwise ConnectAndWait would not see it.
    server->AttachPlugin(&plugin);
    ASSERT_TRUE(ConnectAndWait(client.get(), server.get()));
    SystemAddress serverAddress = Loopback(PortOf(server.get()));
    const unsigned char swallowed = ID_USER_PACKET_ENUM + 9, passed = ID_USER_PACKET_ENUM;
    // The swallowed message goes first on the same ordered channel. When the passed one has come
    // out, the plugin has therefore already had its turn with the other.
    client->Send(reinterpret_cast<const char*>(&swallowed), 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    client->Send(reinterpret_cast<const char*>(&passed), 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    ASSERT_TRUE(WaitFor(server.get(), {ID_USER_PACKET_ENUM, ID_USER_PACKET_ENUM + 9}));
    EXPECT_EQ(1, plugin.seen);
    EXPECT_GT(plugin.updates, 0);
    // The peer holds a pointer to a plugin that lives on this stack. The plugin was declared after
    // the server and is destroyed before it, so it has to be detached first.
    server->DetachPlugin(&plugin);
}

namespace
{
// A datagram relay between one client and a server on loopback that loses about one datagram in
// ten and lets about one in ten overtake the next, both decided by a fixed sequence.
class LossyRelay
{
public:
    // lossPercent and reorderPercent of the datagrams; flipAbove: the first datagram toward the server
    // longer than this has a byte near its end turned over (0: none).
    // repeat: every datagram passed on goes twice, as a replay would bring it again.
    LossyRelay(unsigned short serverPort, unsigned lossPercent, unsigned reorderPercent, size_t flipAbove = 0,
               bool repeat = false)
        : m_Loss(lossPercent), m_Reorder(lossPercent + reorderPercent), m_FlipAbove(flipAbove), m_Repeat(repeat)
    {
        // The client talks to the front socket and the server to the back one. Each side takes the
        // relay for its partner, so the client must use the relay's port as the server's address
        // throughout.
        m_Front = Bind(0);
        m_Back = Bind(0);
        m_Server = Address(serverPort);
        // Started last, since Run uses both sockets and the server's address without a lock.
        m_Thread = std::thread([this] { Run(); });
    }
    // The thread is joined before the sockets are closed, so it cannot poll or send on a closed
    // descriptor, or on a number the system has since given to another socket. It sees the stop
    // flag after at most about one poll timeout.
    ~LossyRelay()
    {
        m_Stop = true;
        m_Thread.join();
        close(m_Front);
        close(m_Back);
    }
    unsigned short Port() const
    {
        sockaddr_in a{};
        socklen_t length = sizeof(a);
        getsockname(m_Front, reinterpret_cast<sockaddr*>(&a), &length);
        return ntohs(a.sin_port);
    }
    // Written by the relay's thread and read by the test. Tests check them to be sure that the
    // relay really did interfere, as an untouched stream would pass without showing anything.
    std::atomic<uint64_t> dropped{0};
    std::atomic<uint64_t> reordered{0};
    std::atomic<uint64_t> flipped{0};
    std::atomic<uint64_t> repeated{0};

private:
    static sockaddr_in Address(unsigned short port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    static int Bind(unsigned short port)
    {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = Address(port);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        return s;
    }
    // A linear congruential generator with a fixed start, giving 0 to 99. The unsigned
    // multiplication wraps by definition, and the upper bits are used because the low ones of such
    // a generator repeat in short cycles. The rolls are the same in every run; which datagram gets
    // which roll depends on the traffic.
    unsigned Next()
    {
        m_Random = m_Random * 1103515245u + 12345u;
        return (m_Random >> 16) % 100;
    }
    // One datagram waiting to be overtaken, with the socket and target it was meant for. There is
    // one such slot per direction, so traffic the other way does not release it.
    struct Held
    {
        bool full = false;
        int socket = -1;
        sockaddr_in to{};
        std::vector<unsigned char> bytes;
    };
    // Decides what becomes of one datagram: damaged, dropped, held, or sent on and followed by the
    // one held before it. It runs only on the relay's thread, which is why the generator and the
    // flip setting need no lock.
    void Forward(int socket, const sockaddr_in& to, unsigned char* data, size_t length, Held& held)
    {
        // Only the direction toward the server is touched. The limit given must be at least 30, so
        // that the offset from the end stays inside the datagram; the test that uses it gives 500.
        // Setting it to 0 afterwards limits the damage to a single datagram.
        if (m_FlipAbove && socket == m_Back && length > m_FlipAbove)
        {
            data[length - 30] ^= 0x40;
            m_FlipAbove = 0;
            ++flipped;
        }
        unsigned roll = Next();
        if (roll < m_Loss)
        {
            ++dropped;
            return;
        }
        // m_Reorder is the sum of both percentages. With 10 and 10, rolls 0 to 9 drop, 10 to 19
        // hold, and 20 to 99 send. If the slot is already taken, a roll in the middle range sends
        // too, so at most one datagram is held per direction.
        if (roll < m_Reorder && !held.full)
        {
            held = Held{true, socket, to, std::vector<unsigned char>(data, data + length)};
            ++reordered;
            return;
        }
        sendto(socket, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        if (m_Repeat)
        {
            sendto(socket, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
            ++repeated;
        }
        // The held datagram goes out right after the one that has just been sent, which puts the
        // two in reverse order. Until another datagram passes in the same direction it stays here,
        // and the sender's resend has to make up for it.
        if (held.full)
        {
            sendto(held.socket, held.bytes.data(), held.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&held.to),
                   sizeof(held.to));
            held.full = false;
        }
    }
    void Run()
    {
        unsigned char buffer[2048];
        Held towardServer, towardClient;
        while (!m_Stop)
        {
            // The timeout of one millisecond bounds how long the loop can miss the stop flag when
            // there is no traffic.
            pollfd fds[2] = {{m_Front, POLLIN, 0}, {m_Back, POLLIN, 0}};
            if (poll(fds, 2, 1) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
            {
                sockaddr_in from{};
                socklen_t length = sizeof(from);
                ssize_t n = recvfrom(m_Front, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (n > 0)
                {
                    // The client's address is learned from what it sends, so it need not be known
                    // beforehand. Datagrams from the server before the first one from the client
                    // have nowhere to go and are dropped. The relay serves a single client:
                    // another would take its place.
                    m_Client = from;
                    m_HaveClient = true;
                    Forward(m_Back, m_Server, buffer, size_t(n), towardServer);
                }
            }
            if (fds[1].revents & POLLIN)
            {
                ssize_t n = recvfrom(m_Back, buffer, sizeof(buffer), 0, nullptr, nullptr);
                if (n > 0 && m_HaveClient)
                    Forward(m_Front, m_Client, buffer, size_t(n), towardClient);
            }
        }
    }

    // m_Reorder already includes m_Loss, so one roll can be compared with both limits in turn.
    unsigned m_Loss, m_Reorder;
    size_t m_FlipAbove;
    bool m_Repeat;
    int m_Front = -1, m_Back = -1;
    sockaddr_in m_Server{}, m_Client{};
    bool m_HaveClient = false;
    unsigned m_Random = 2463534242u;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};
} // namespace

// The losses also hit the connection attempt and the acknowledgements, as the relay treats both
// directions alike. Of 10000 small messages none may be missing, doubled or out of place.
TEST(RakPeerTest, ReliableOrderedSurvivesLossAndReordering)
{
    PeerPtr server = StartPeer(2, 2);
    LossyRelay relay(PortOf(server.get()), 10, 10);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(client->Connect("127.0.0.1", relay.Port(), nullptr, 0, 0, 12, 500));
    ASSERT_TRUE(WaitFor(client.get(), {ID_CONNECTION_REQUEST_ACCEPTED}));
    SystemAddress relayAddress = Loopback(relay.Port());
    const uint32_t count = 10000;
    for (uint32_t i = 0; i < count; ++i)
    {
        RakNet::BitStream s;
        s.Write<unsigned char>(ID_USER_PACKET_ENUM);
        s.Write<uint32_t>(i);
        ASSERT_TRUE(client->Send(&s, HIGH_PRIORITY, RELIABLE_ORDERED, 0, relayAddress, false));
    }
    uint32_t next = 0;
    bool inOrder = true;
    // Ten times the usual guard, because lost datagrams have to time out and be sent again. The
    // loop stops at the first message out of order, as everything after it would be wrong as well.
    for (int round = 0; round < 10 * kRounds && next < count && inOrder; ++round)
    {
        while (Packet* p = server->Receive())
        {
            if (p->data[0] == ID_USER_PACKET_ENUM)
            {
                RakNet::BitStream in(p->data + 1, p->length - 1, false);
                uint32_t i = 0;
                in.Read(i);
                inOrder = inOrder && i == next;
                next = i + 1;
            }
            server->DeallocatePacket(p);
        }
        RakSleep(1);
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(count, next);
    // Without these two the test would also pass if the relay had forwarded everything untouched.
    EXPECT_GT(relay.dropped.load(), 0u);
    EXPECT_GT(relay.reordered.load(), 0u);
}

// Through a relay that reorders and loses, or one that brings every datagram twice: sequenced messages
// never go back, and reliable ones between them come once each, in order.
TEST(RakPeerTest, ReorderedOrRepeatedDatagramsNeitherUndoSequencingNorRepeatMessages)
{
    struct Case
    {
        const char* name;
        unsigned loss, reorder;
        bool repeat;
    };
    // The first row tempts the receiver to hand out an older sequenced message after a newer one,
    // the second to hand out the same message twice. With 0 and 0 in the second row nothing is
    // dropped or held, so every datagram passed on goes twice.
    const Case cases[] = {{"lost and reordered", 10, 20, false}, {"each twice", 0, 0, true}};
    for (const Case& c : cases)
    {
        PeerPtr server = StartPeer(2, 2);
        LossyRelay relay(PortOf(server.get()), c.loss, c.reorder, 0, c.repeat);
        PeerPtr client = StartPeer(1, 0);
        ASSERT_TRUE(client->Connect("127.0.0.1", relay.Port(), nullptr, 0, 0, 12, 500)) << c.name;
        ASSERT_TRUE(WaitFor(client.get(), {ID_CONNECTION_REQUEST_ACCEPTED})) << c.name;
        const SystemAddress relayAddress = Loopback(relay.Port());
        const uint32_t reliableCount = 100;
        for (uint32_t i = 0; i < 5 * reliableCount; ++i)
        {
            RakNet::BitStream s;
            const bool reliable = i % 5 == 0;
            s.Write<unsigned char>(reliable ? ID_USER_PACKET_ENUM : ID_USER_PACKET_ENUM + 1);
            // Every fifth message is reliable and is numbered on its own, the others carry their
            // place in the run. For i = 10 it is reliable number 2, for i = 11 sequenced number
            // 11, so sequenced numbers have gaps but must still rise.
            s.Write<uint32_t>(reliable ? i / 5 : i);
            ASSERT_TRUE(client->Send(&s, HIGH_PRIORITY, reliable ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED, 0,
                                     relayAddress, false));
        }
        int64_t lastSequenced = -1;
        uint32_t nextReliable = 0;
        bool sequencedInOrder = true, reliableInOrder = true;
        for (int round = 0; round < 10 * kRounds && nextReliable < reliableCount; ++round)
        {
            while (Packet* p = server->Receive())
            {
                // One byte of id and four of number. The length and ids keep out the connection
                // notice, which has not been taken from the server's queue here.
                if (p->length == 5 && (p->data[0] == ID_USER_PACKET_ENUM || p->data[0] == ID_USER_PACKET_ENUM + 1))
                {
                    RakNet::BitStream in(p->data + 1, 4, false);
                    uint32_t i = 0;
                    in.Read(i);
                    if (p->data[0] == ID_USER_PACKET_ENUM)
                    {
                        reliableInOrder = reliableInOrder && i == nextReliable;
                        nextReliable = i + 1;
                    }
                    else
                    {
                        // A repeated message has the same number as the last one and an overtaken
                        // one a smaller number, so the strict comparison catches both.
                        sequencedInOrder = sequencedInOrder && int64_t(i) > lastSequenced;
                        lastSequenced = i;
                    }
                }
                server->DeallocatePacket(p);
            }
            RakSleep(1);
        }
        EXPECT_TRUE(sequencedInOrder) << c.name;
        EXPECT_TRUE(reliableInOrder) << c.name;
        EXPECT_EQ(reliableCount, nextReliable) << c.name;
        EXPECT_GT(c.repeat ? relay.repeated.load() : relay.reordered.load(), 0u) << c.name;
    }
}

namespace
{
// Searches the raw bytes of a datagram, so a marker is found only if it travels in one piece and
// unsealed. The test that uses it sends short texts between peers without security.
bool Contains(const unsigned char* data, size_t length, const std::string& marker)
{
    return std::search(data, data + length, marker.begin(), marker.end()) != data + length;
}

// A relay toward a server that withholds every datagram carrying one marker until a datagram with a
// second marker (and not the first) has gone through.
class WithholdingRelay
{
public:
    WithholdingRelay(unsigned short serverPort, std::string withheld, std::string release)
        : m_Withheld(std::move(withheld)), m_Release(std::move(release))
    {
        m_Front = Bind();
        m_Back = Bind();
        m_Server = Loopback4(serverPort);
        m_Thread = std::thread([this] { Run(); });
    }
    ~WithholdingRelay()
    {
        m_Stop = true;
        m_Thread.join();
        close(m_Front);
        close(m_Back);
    }
    unsigned short Port() const
    {
        sockaddr_in a{};
        socklen_t length = sizeof(a);
        getsockname(m_Front, reinterpret_cast<sockaddr*>(&a), &length);
        return ntohs(a.sin_port);
    }
    // Counts datagrams, not messages: a reliable message that is held back is sent again and
    // counted each time. Being above 0 tells the test that the first attempt has been stopped.
    std::atomic<unsigned> withheld{0};

private:
    static sockaddr_in Loopback4(unsigned short port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    static int Bind()
    {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = Loopback4(0);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        return s;
    }
    void Run()
    {
        unsigned char buffer[2048];
        sockaddr_in client{};
        bool haveClient = false, released = false;
        while (!m_Stop)
        {
            pollfd fds[2] = {{m_Front, POLLIN, 0}, {m_Back, POLLIN, 0}};
            if (poll(fds, 2, 1) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
            {
                socklen_t length = sizeof(client);
                ssize_t n = recvfrom(m_Front, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&client), &length);
                haveClient = haveClient || n > 0;
                // The check for the withheld marker comes first, so a datagram with both markers
                // is held and does not release anything. Once released is set, nothing is held any
                // more, and the next resend of the first message gets through.
                const bool hold = n > 0 && !released && Contains(buffer, size_t(n), m_Withheld);
                if (hold)
                    ++withheld;
                else if (n > 0)
                {
                    released = released || Contains(buffer, size_t(n), m_Release);
                    sendto(m_Back, buffer, size_t(n), 0, reinterpret_cast<const sockaddr*>(&m_Server), sizeof(m_Server));
                }
            }
            if (fds[1].revents & POLLIN)
            {
                ssize_t n = recvfrom(m_Back, buffer, sizeof(buffer), 0, nullptr, nullptr);
                if (n > 0 && haveClient)
                    sendto(m_Front, buffer, size_t(n), 0, reinterpret_cast<const sockaddr*>(&client), sizeof(client));
            }
        }
    }

    std::string m_Withheld, m_Release;
    int m_Front = -1, m_Back = -1;
    sockaddr_in m_Server{};
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};
} // namespace

// The relay keeps the message on channel 0 away from the server until one on channel 1 has passed.
// If the channels shared one order, the second message would have to wait for the first and the
// two would come out the other way round.
TEST(RakPeerTest, AMessageHeldOnOneOrderingChannelDoesNotHoldAnother)
{
    PeerPtr server = StartPeer(2, 2);
    const std::string first = "first on ordering channel 0", second = "second, on ordering channel 1";
    WithholdingRelay relay(PortOf(server.get()), first, second);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(client->Connect("127.0.0.1", relay.Port(), nullptr, 0, 0, 12, 500));
    ASSERT_TRUE(WaitFor(client.get(), {ID_CONNECTION_REQUEST_ACCEPTED}));
    ASSERT_TRUE(WaitFor(server.get(), {ID_NEW_INCOMING_CONNECTION}));
    const SystemAddress relayAddress = Loopback(relay.Port());
    auto message = [](unsigned char id, const std::string& text) {
        std::string m(1, char(id));
        return m + text;
    };
    const std::string a = message(ID_USER_PACKET_ENUM, first), b = message(ID_USER_PACKET_ENUM + 1, second);
    // Channel numbers outside the range must be refused at the call. Where char is signed, 200
    // arrives as -56, so this covers negative values as well as one that is too large.
    for (int channel : {-1, 32, 200})
        EXPECT_FALSE(client->Send(a.data(), int(a.size()), HIGH_PRIORITY, RELIABLE_ORDERED, char(channel), relayAddress,
                                  false))
            << channel;
    ASSERT_TRUE(client->Send(a.data(), int(a.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, relayAddress, false));
    // Waits until the first message has been stopped once before the second is sent. Queued
    // together they could share a datagram, which would carry both markers and be held, and the
    // release would not come through.
    for (int round = 0; round < kRounds && relay.withheld == 0; ++round)
        RakSleep(1);
    ASSERT_GT(relay.withheld.load(), 0u);
    ASSERT_TRUE(client->Send(b.data(), int(b.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 1, relayAddress, false));
    std::vector<unsigned char> order;
    for (int round = 0; round < kRounds && order.size() < 2; ++round)
    {
        while (Packet* p = server->Receive())
        {
            if (p->length > 0 && (p->data[0] == ID_USER_PACKET_ENUM || p->data[0] == ID_USER_PACKET_ENUM + 1))
                order.push_back(p->data[0]);
            server->DeallocatePacket(p);
        }
        RakSleep(1);
    }
    // The second arrives while the first is still being resent; the first then comes whole.
    EXPECT_EQ((std::vector<unsigned char>{ID_USER_PACKET_ENUM + 1, ID_USER_PACKET_ENUM}), order);
}

// The ping is measured before the simulator is switched on, and the reading afterwards must have
// grown by at least the 150 asked for. A message sent meanwhile must still arrive complete.
TEST(RakPeerTest, TheNetworkSimulatorAddsItsPingAndStillDelivers)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(ConnectAndWait(client.get(), server.get()));
    SystemAddress serverAddress = Loopback(PortOf(server.get()));
    int round = 0;
    for (; round < kRounds && client->GetLastPing(serverAddress) < 0; ++round)
        RakSleep(1);
    const int before = client->GetLastPing(serverAddress);
    ASSERT_GE(before, 0);
    client->ApplyNetworkSimulator(56000, 150, 100);
    EXPECT_TRUE(client->IsNetworkSimulatorActive());
    // The next occasional ping goes out held back by the simulator.
    for (round = 0; round < 10 * kRounds && client->GetLastPing(serverAddress) < before + 150; ++round)
        RakSleep(1);
    EXPECT_GE(client->GetLastPing(serverAddress), before + 150);
    RakNet::BitStream s;
    s.Write<unsigned char>(ID_USER_PACKET_ENUM);
    s.Write("payload", 7);
    ASSERT_TRUE(client->Send(&s, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    Received r;
    ASSERT_TRUE(WaitFor(server.get(), {ID_USER_PACKET_ENUM}, &r));
    EXPECT_EQ(8u, r.data.size());
    client->ApplyNetworkSimulator(0, 0, 0);
    EXPECT_FALSE(client->IsNetworkSimulatorActive());
}

TEST(RakPeerTest, UnderTheSimulatorsBandwidthAnUrgentMessagePassesQueuedLowOnes)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(ConnectAndWait(client.get(), server.get()));
    const SystemAddress serverAddress = Loopback(PortOf(server.get()));
    // 80,000 bits a second: each 200-byte message holds the link for 20 ms, so the low ones take
    // 400 ms to leave, and the urgent one is queued long before the last of them goes.
    client->ApplyNetworkSimulator(80000, 0, 0);
    std::string low(200, 'l'), urgent(200, 'u');
    // The first byte is overwritten with the id, so each message stays at 200 bytes and the
    // receiving loop can recognise them by length.
    low[0] = char(ID_USER_PACKET_ENUM);
    urgent[0] = char(ID_USER_PACKET_ENUM + 1);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(client->Send(low.data(), int(low.size()), LOW_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    // Goes on channel 1. On channel 0 its place behind the twenty others would be kept by the
    // ordering, whatever its priority.
    ASSERT_TRUE(client->Send(urgent.data(), int(urgent.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 1, serverAddress, false));
    std::string order;
    for (int round = 0; round < kRounds && order.size() < 21; ++round)
    {
        while (Packet* p = server->Receive())
        {
            if (p->length == 200)
                order += p->data[0] == ID_USER_PACKET_ENUM ? 'l' : 'u';
            server->DeallocatePacket(p);
        }
        RakSleep(1);
    }
    ASSERT_EQ(21u, order.size()) << order;
    // Asks only that the urgent message is not the last, so that it has passed at least one low
    // one. How many had already left before it was queued depends on timing.
    EXPECT_EQ('l', order.back()) << order;
    client->ApplyNetworkSimulator(0, 0, 0);
}

// Security is switched on at both ends before connecting, without any keys given. An RPC, a
// sequenced and a reliable message are then sent, so each kind has to come through sealing and
// opening unchanged.
TEST(RakPeerTest, SecureConnectionsSealTheirMessages)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    server->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
    client->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
    server->RegisterAsRemoteProcedureCall("Greet", &CountingRpc);
    ASSERT_TRUE(ConnectAndWait(client.get(), server.get()));
    SystemAddress serverAddress = Loopback(PortOf(server.get()));
    g_RpcCalls = 0;
    RakNet::BitStream args;
    args.Write<uint32_t>(31);
    ASSERT_TRUE(client->RPC("Greet", &args, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false, nullptr));
    for (PacketReliability reliability : {UNRELIABLE_SEQUENCED, RELIABLE_ORDERED})
    {
        RakNet::BitStream s;
        s.Write<unsigned char>(ID_USER_PACKET_ENUM + (reliability == RELIABLE_ORDERED ? 0 : 1));
        s.Write("sealed", 6);
        ASSERT_TRUE(client->Send(&s, HIGH_PRIORITY, reliability, 0, serverAddress, false));
    }
    Received r;
    // The RPC and the reliable message share channel 0, so the RPC has been run when this returns,
    // and its count can be checked below. The sequenced message has another id and is passed over,
    // since it may be lost.
    ASSERT_TRUE(WaitFor(server.get(), {ID_USER_PACKET_ENUM}, &r));
    EXPECT_EQ((std::vector<unsigned char>{ID_USER_PACKET_ENUM, 's', 'e', 'a', 'l', 'e', 'd'}), r.data);
    EXPECT_EQ(1, g_RpcCalls.load());
    EXPECT_EQ(31u, g_RpcValue.load());
}

TEST(RakPeerTest, PlainMeetingSecureIsRefused)
{
    // Tried both ways round, because either side may be the one that finds the mismatch. In both
    // cases it is the client that must be told the reason.
    for (bool secureServer : {true, false})
    {
        PeerPtr server = StartPeer(2, 2);
        PeerPtr client = StartPeer(1, 0);
        (secureServer ? server : client)->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(server.get()), nullptr, 0, 0, 12, 100));
        Received r;
        ASSERT_TRUE(WaitFor(client.get(), {ID_CONNECTION_REQUEST_ACCEPTED, ID_RSA_PUBLIC_KEY_MISMATCH,
                                           ID_CONNECTION_ATTEMPT_FAILED}, &r));
        EXPECT_EQ(ID_RSA_PUBLIC_KEY_MISMATCH, r.id) << secureServer;
        EXPECT_EQ(0, client->NumberOfConnections()) << secureServer;
    }
    // Security turned off again meets a plain side as a plain one.
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    server->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
    server->DisableSecurity();
    EXPECT_TRUE(ConnectAndWait(client.get(), server.get()));
}

namespace
{
// Two lower-case digits per byte, high half first, so 0xA5 becomes "a5". The result is handed to
// InitializeSecurity as the expected key.
std::string Hex(const unsigned char* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i)
        text += std::string{digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return text;
}

// Derives the public key from the private one, so the table below cannot hold a pair that does not
// match. The checks are EXPECT because the function returns a value.
std::string PublicKeyOf(const std::string& privateText)
{
    unsigned char key[PeerSecurity::kPublicKeyLength];
    EXPECT_TRUE(PeerSecurity::ParseKey(privateText.c_str(), key));
    PeerSecurity::KeyPair pair(key);
    EXPECT_TRUE(pair.Valid());
    return Hex(pair.PublicKey(), PeerSecurity::kPublicKeyLength);
}
} // namespace

TEST(RakPeerTest, AGivenAcceptingKeyIsCheckedByTheSideThatExpectsIt)
{
    const std::string serverKey = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20";
    // Written in capitals while the other is in small letters, so that both spellings go through
    // the parser.
    const std::string otherKey = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF";
    const std::string serverPublic = PublicKeyOf(serverKey), otherPublic = PublicKeyOf(otherKey);
    ASSERT_NE(serverPublic, otherPublic);
    struct Case
    {
        const char* name;
        const char* serverPrivate; // null: a key pair per connection
        const char* clientExpects; // null: any
        unsigned char outcome;     // 0: Connect refuses at once
    };
    // Only the first row has matching keys on both sides. The second shows that a client that
    // expects nothing accepts any key. The row with a key pair per connection must fail because a
    // fresh key cannot be the expected one. The last two differ in when they fail: a bad server
    // key during the connection attempt, a bad expectation already in the client's own Connect.
    const Case cases[] = {
        {"the expected key", serverKey.c_str(), serverPublic.c_str(), ID_CONNECTION_REQUEST_ACCEPTED},
        {"a given key nobody checks", serverKey.c_str(), nullptr, ID_CONNECTION_REQUEST_ACCEPTED},
        {"another side's key", otherKey.c_str(), serverPublic.c_str(), ID_RSA_PUBLIC_KEY_MISMATCH},
        {"a key pair per connection", nullptr, serverPublic.c_str(), ID_RSA_PUBLIC_KEY_MISMATCH},
        {"a server key that is no key", "0102", nullptr, ID_RSA_PUBLIC_KEY_MISMATCH},
        {"an expected key that is no key", serverKey.c_str(), "not hex at all, and far too short", 0},
    };
    for (const Case& c : cases)
    {
        PeerPtr server = StartPeer(2, 2);
        PeerPtr client = StartPeer(1, 0);
        // The server is given its private key in the third place, the client the public key it
        // expects in the first. The pointers refer to strings that live until the end of the test.
        server->InitializeSecurity(nullptr, nullptr, c.serverPrivate, nullptr);
        client->InitializeSecurity(c.clientExpects, nullptr, nullptr, nullptr);
        const bool started = client->Connect("127.0.0.1", PortOf(server.get()), nullptr, 0, 0, 12, 100);
        // An outcome of 0 stands for a call that returns false. No packet follows in that case, so
        // the rest of the row is skipped.
        EXPECT_EQ(c.outcome != 0, started) << c.name;
        if (!started)
            continue;
        Received r;
        ASSERT_TRUE(WaitFor(client.get(), {ID_CONNECTION_REQUEST_ACCEPTED, ID_RSA_PUBLIC_KEY_MISMATCH,
                                           ID_CONNECTION_ATTEMPT_FAILED}, &r))
            << c.name;
        EXPECT_EQ(c.outcome, r.id) << c.name;
        if (r.id != ID_CONNECTION_REQUEST_ACCEPTED)
        {
            EXPECT_EQ(0, client->NumberOfConnections()) << c.name;
            continue;
        }
        // Sealed under the given key, the message opens on the other side.
        const char message[] = {char(ID_USER_PACKET_ENUM), 'k', 'e', 'y'};
        ASSERT_TRUE(client->Send(message, 4, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server.get())), false));
        ASSERT_TRUE(WaitFor(server.get(), {ID_USER_PACKET_ENUM}, &r)) << c.name;
        EXPECT_EQ((std::vector<unsigned char>{ID_USER_PACKET_ENUM, 'k', 'e', 'y'}), r.data) << c.name;
    }
}

TEST(RakPeerTest, ADamagedSealedMessageIsDroppedAndReportedOnce)
{
    PeerPtr server = StartPeer(2, 2);
    // No loss and no reordering, but the first datagram over 500 bytes toward the server is
    // damaged. The 700-byte messages are above that limit and small control datagrams below it, so
    // the connection is set up undisturbed.
    LossyRelay relay(PortOf(server.get()), 0, 0, 500);
    PeerPtr client = StartPeer(1, 0);
    server->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
    client->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(client->Connect("127.0.0.1", relay.Port(), nullptr, 0, 0, 12, 500));
    ASSERT_TRUE(WaitFor(client.get(), {ID_CONNECTION_REQUEST_ACCEPTED}));
    SystemAddress relayAddress = Loopback(relay.Port());
    for (unsigned char tag : {1, 2, 3})
    {
        // The message is filled with its tag and the id is put in front, so the byte after the id
        // tells the messages apart at the other end.
        std::vector<char> big(700, char(tag));
        big[0] = char(ID_USER_PACKET_ENUM);
        ASSERT_TRUE(client->Send(big.data(), int(big.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, relayAddress, false));
        // The first goes alone, so that the damage falls on it.
        for (int round = 0; round < kRounds && relay.flipped.load() == 0; ++round)
            RakSleep(1);
    }
    std::vector<unsigned char> tags;
    int modified = 0;
    for (int round = 0; round < kRounds && tags.size() < 2; ++round)
    {
        while (Packet* p = server->Receive())
        {
            if (p->data[0] == ID_MODIFIED_PACKET)
                ++modified;
            else if (p->data[0] == ID_USER_PACKET_ENUM && p->length == 700)
                tags.push_back(p->data[1]);
            server->DeallocatePacket(p);
        }
        RakSleep(1);
    }
    EXPECT_EQ(1u, relay.flipped.load());
    EXPECT_EQ(1, modified);
    // Message 1 does not come back: the reliable layer has delivered the datagram and does not
    // send it again because its seal is broken. It must not hold up the ordered channel either, so
    // 2 and 3 follow as usual.
    EXPECT_EQ((std::vector<unsigned char>{2, 3}), tags);
}

TEST(RakPeerTest, ProxiedRpcsCarryTheProxyIdAndTargetFirst)
{
    // The client's RPC reaches the proxy framed for relaying; relayed on (the client's address before
    // it), the server runs it from byte 7.
    PeerPtr proxy = StartPeer(4, 4);
    // Accepts nobody, because it connects to the proxy itself. The proxy is the only one of the
    // three that takes incoming connections.
    PeerPtr server = StartPeer(2, 0);
    PeerPtr client = StartPeer(2, 0);
    server->RegisterAsRemoteProcedureCall("Greet", &CountingRpc);
    ASSERT_TRUE(ConnectAndWait(client.get(), proxy.get()));
    ASSERT_TRUE(ConnectAndWait(server.get(), proxy.get()));
    SystemAddress proxyAddress = Loopback(PortOf(proxy.get()));
    SystemAddress clientAddress = Loopback(PortOf(client.get()));
    RakNet::BitStream args;
    args.Write<uint32_t>(55);
    RakNetTime stamp = 777;
    struct Case
    {
        unsigned char proxyType;
        size_t rpcAt; // where the time stamp starts in what the proxy receives
    };
    // With 133 the frame is the proxy id and then the RPC, so the stamp is at 1. With 134 a 4-byte
    // address and a 2-byte port come in between, which puts it at 7.
    for (const Case& c : {Case{133, 1}, Case{134, 7}})
    {
        ASSERT_TRUE(client->RPC("Greet", &args, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxyAddress, &stamp, c.proxyType,
                                clientAddress));
        Received framed;
        ASSERT_TRUE(WaitFor(proxy.get(), {133, 134}, &framed));
        EXPECT_EQ(c.proxyType, framed.id);
        ASSERT_GT(framed.data.size(), c.rpcAt + 9);
        EXPECT_EQ(ID_TIMESTAMP, framed.data[c.rpcAt]);
        // The stamp takes its id and eight bytes, so the RPC id stands nine bytes after the start
        // of the stamp.
        EXPECT_EQ(ID_RPC, framed.data[c.rpcAt + 9]);
        if (c.proxyType == 134)
        {
            RakNet::BitStream in(framed.data.data() + 1, 6, false);
            uint32_t inverted = 0;
            uint16_t port = 0;
            ASSERT_TRUE(in.Read(inverted) && in.Read(port));
            // The address travels with all its bits inverted and has to be turned back before it
            // is compared; the port is written as it is. This row ends here, as only the framing
            // is checked for 134.
            EXPECT_EQ(clientAddress, SystemAddress(~inverted, port));
            continue;
        }
        RakNet::BitStream relayed;
        relayed.Write<unsigned char>(135);
        relayed.Write<uint32_t>(~clientAddress.binaryAddress);
        relayed.Write<uint16_t>(clientAddress.port);
        // The proxy's part, done by hand: the id becomes 135, the client's address goes in front
        // (1 + 4 + 2 = 7 bytes), and the received frame follows without its own first byte.
        relayed.Write(reinterpret_cast<const char*>(framed.data.data() + 1), unsigned(framed.data.size() - 1));
        ASSERT_TRUE(proxy->Send(&relayed, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server.get())), false));
        Received atServer;
        ASSERT_TRUE(WaitFor(server.get(), {135}, &atServer));
        g_RpcCalls = 0;
        // The first byte handed over is the timestamp id, so the server handles the rest like an
        // RPC that came directly. The client's address is passed as the sender, although the
        // packet came from the proxy.
        EXPECT_EQ(nullptr, server->HandleRPCPacket(atServer.data.data() + 7, int(atServer.data.size() - 7), clientAddress));
        EXPECT_EQ(1, g_RpcCalls.load());
        EXPECT_EQ(55u, g_RpcValue.load());
        // Each hop puts the stamp on its clock (here one clock, up to each offset's error).
        const uint64_t tolerance =
            uint64_t(proxy->GetLastPing(clientAddress) / 2 + server->GetLastPing(proxyAddress) / 2 + 2);
        // The stamp has been converted twice, so the halves of both pings add up, with 1 for
        // rounding on each hop.
        EXPECT_LE(g_RpcStamp.load(), 777u + tolerance);
        EXPECT_GE(g_RpcStamp.load() + tolerance, 777u);
    }
}

// A connected peer cannot pass its messages off as our own reports of connections, pongs or
// punch-throughs: those are dropped and counted, the others arrive.
TEST(RakPeerTest, MessagesPosingAsOwnReportsAreDropped)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(ConnectAndWait(client.get(), server.get()));
    const SystemAddress serverAddress = Loopback(PortOf(server.get()));
    // The last row hides a report behind a time stamp: the id that matters is the tenth byte, so a
    // check of the first byte alone would let it through. The pong has its full nine bytes, so it
    // is not refused merely for its length.
    const std::vector<std::vector<unsigned char> > forged = {
        {ID_CONNECTION_REQUEST_ACCEPTED},
        {ID_DISCONNECTION_NOTIFICATION},
        {ID_INVALID_PASSWORD},
        {ID_PONG, 0, 0, 0, 0, 0, 0, 0, 0},
        {ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1},
        {ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, ID_CONNECTION_LOST},
    };
    for (const std::vector<unsigned char>& message : forged)
        ASSERT_TRUE(client->Send(reinterpret_cast<const char*>(message.data()), int(message.size()), HIGH_PRIORITY,
                                 RELIABLE_ORDERED, 0, serverAddress, false));
    const unsigned char user[] = {ID_USER_PACKET_ENUM, 7};
    // Follows the forged messages on the same ordered channel. When it has arrived, every one of
    // them has been either dropped or handed out, so the loop below can stop there.
    ASSERT_TRUE(client->Send(reinterpret_cast<const char*>(user), 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress,
                             false));
    std::vector<unsigned char> seen;
    for (int round = 0; round < kRounds && std::find(seen.begin(), seen.end(), ID_USER_PACKET_ENUM) == seen.end();
         ++round)
    {
        while (Packet* p = server->Receive())
        {
            // Notes the inner id of a stamped message, so that a hidden report would appear in the
            // list under its own id.
            seen.push_back(p->data[0] == ID_TIMESTAMP && p->length > 9 ? p->data[9] : p->data[0]);
            server->DeallocatePacket(p);
        }
        RakSleep(1);
    }
    // The user message must be the only entry: more entries mean that a forged report came
    // through, none that the channel stopped delivering.
    EXPECT_EQ((std::vector<unsigned char>{ID_USER_PACKET_ENUM}), seen);
    EXPECT_GE(server->GetStatistics(UNASSIGNED_SYSTEM_ADDRESS)->packetsDropped, uint64_t(forged.size()));
}
