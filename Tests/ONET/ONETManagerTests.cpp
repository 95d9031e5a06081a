// The library manager: its dispatcher, its host table, the manager's own checks of sends, two hosts moved by the
// transport thread, and the single manager scripts make and remove.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <vector>
#include <functional>
#include <string>
#include <thread>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Networking/ONET/ONETManager.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Support/LogCapture.h"

namespace
{
// The single channel gets id 0, the channel every send here uses. The config is a local that dies
// on return, so a caller can use the result only if the topology keeps no pointer to it.
ONETHostTopology OneChannelTopology(uint16_t connections = 4)
{
    ONETConnectionConfig config;
    config.AddChannel(kONETReliable);
    return ONETHostTopology(&config, connections);
}
} // namespace

TEST(ONETManager, HostTableRefusesTheSeventeenthAndReusesFreedIds)
{
    // Declared before the manager, so it is destroyed after it and is still there while the
    // manager shuts down.
    LogCapture log;
    ONETGlobalProfile profile;
    profile.ReactorModel = 2; // no thread: nothing but the table is exercised
    ONET::NetLibraryManager manager{ONET::GlobalConfig(profile)};
    const ONETHostTopology topology = OneChannelTopology();
    // Ids are handed out in ascending order from 0. Port 0 lets the system pick a free port for
    // each host, so sixteen hosts on one address don't collide.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(manager.AddHost(&topology, "127.0.0.1", 0, 0, 0), i);
    EXPECT_EQ(manager.AddHost(&topology, "127.0.0.1", 0, 0, 0), -1);
    EXPECT_EQ(LogCapture::Count("maximum hosts cannot exceed {16}"), 1u);
    // No dispatch has run since the hosts were added, so removing one frees its id at once and the
    // AddHost below gets 3 again. A host already confirmed by the dispatcher gives its id back
    // later, as the test of confirmed orders shows.
    EXPECT_TRUE(manager.RemoveHost(3));
    EXPECT_FALSE(manager.RemoveHost(3));
    EXPECT_EQ(LogCapture::Count("host id {3} has been already deleted"), 1u);
    uint8_t error = 0;
    EXPECT_EQ(manager.CheckHost(3, error), nullptr);
    EXPECT_EQ(error, ONET::kWrongHost);
    EXPECT_EQ(manager.AddHost(&topology, "127.0.0.1", 0, 0, 0), 3);

    struct Case
    {
        // Each row fails a different check: 65528 is one byte over the limit, 0 is empty, and 10
        // is a good length, so that call gets as far as connection 1, which was never made on host
        // 0.
        int length;
        uint8_t error;
    } cases[] = {{65528, ONET::kMessageToLong}, {0, ONET::kBadMessage}, {10, ONET::kWrongConnection}};
    // As long as the longest row, so the pointer handed to Send covers the length claimed for it.
    std::string bytes(65528, 'b');
    for (const Case& c : cases)
    {
        EXPECT_FALSE(manager.Send(0, 1, 0, reinterpret_cast<const uint8_t*>(bytes.data()), c.length, error));
        EXPECT_EQ(error, c.error) << c.length;
    }
    EXPECT_EQ(LogCapture::Count("Max message size cannot be greater than 65527"), 1u);
    EXPECT_EQ(LogCapture::Count("Cannot send message of 0 bytes length"), 1u);

    // Topologies the library cannot serve.
    ONETConnectionConfig large;
    large.PacketSize = 2500;
    const ONETHostTopology tooLarge(&large, 2);
    const ONETHostTopology none(nullptr, 0);
    // Reusing id 3 filled the table again. Without a free slot here, the refusals below could come
    // from the full table instead of from the topology.
    EXPECT_TRUE(manager.RemoveHost(5));
    EXPECT_EQ(manager.AddHost(&tooLarge, "127.0.0.1", 0, 0, 0), -1);
    EXPECT_EQ(LogCapture::Count("PacketSize {2500} of the topology exceeds the library's MaxPacketSize {2000}"), 1u);
    EXPECT_EQ(manager.AddHost(&none, "127.0.0.1", 0, 0, 0), -1);
    EXPECT_EQ(LogCapture::Count("Number of connections should be > 0 and < 65535"), 1u);
    // The arguments are those of the calls that succeeded except for the fourth, and slot 5 is
    // still free, so the refusal can only come from that argument.
    EXPECT_EQ(manager.AddHost(&topology, "127.0.0.1", 0, 1, 0), -1) << "no network simulation";
    EXPECT_EQ(manager.AddWsHost(), -1);
}

TEST(ONETManager, TheTransportThreadMovesTwoHostsMessages)
{
    // Both models move packets without the test calling Update. Each pass builds its own manager,
    // so no thread, host or count carries over to the next one.
    for (uint8_t model : {uint8_t(0), uint8_t(1)})
    {
        ONETGlobalProfile profile;
        profile.ReactorModel = model;
        ONET::NetLibraryManager manager{ONET::GlobalConfig(profile)};
        const ONETHostTopology topology = OneChannelTopology();
        const int server = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
        const int client = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
        ASSERT_GE(server, 0);
        ASSERT_GE(client, 0);
        uint8_t error = 0;
        int port = 0;
        {
            uint8_t e = 0;
            ONET::VirtualUserHost* host = manager.CheckHost(server, e);
            ASSERT_NE(host, nullptr);
            // The host was added with port 0, so the port the system chose has to be read back
            // before the client can connect to it.
            port = host->GetPort();
        }
        // Zero means no connection was started. A nonzero id only says the attempt began; its
        // completion arrives later as a connect event.
        const int connection = manager.Connect(client, "127.0.0.1", static_cast<unsigned short>(port), 0, error);
        ASSERT_NE(connection, 0);
        std::string received;
        int connects = 0;
        bool sent = false;
        // Bounded by a count of short waits, never judged by how long they took.
        for (int i = 0; i < 4000 && received.empty(); ++i)
        {
            int host = -1, c = 0, channel = 0, size = 0;
            uint8_t buffer[64];
            // One call serves both hosts: it writes the id of the host the event belongs to into
            // host, which is how the server's data is told from the client's events.
            const int kind = manager.PopData(host, c, channel, buffer, sizeof(buffer), size, error);
            if (kind == ONET::kConnectEvent)
                ++connects;
            // The payload has no terminator, so the string is built from the reported size and not
            // by looking for a zero byte.
            if (kind == ONET::kDataEvent && host == server)
                received.assign(reinterpret_cast<char*>(buffer), size_t(size));
            // Each end reports its own connect event, so a count of 2 means both are ready. The
            // count stays at 2 on later passes, and the sent flag keeps the message from going out
            // again.
            if (connects == 2 && !sent)
            {
                const std::string hello = "hello";
                ASSERT_TRUE(manager.Send(client, connection, 0, reinterpret_cast<const uint8_t*>(hello.data()), 5, error));
                sent = true;
            }
            // Waits only when nothing was queued, so pending events are drained without delay.
            // With no events at all, 4000 tries of 2 ms give up after some 8 seconds.
            if (kind == ONET::kNothingEvent)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(received, "hello") << "model " << int(model);
        // Exactly one message went out and one came in; the connect events must not show up in
        // either count.
        EXPECT_EQ(manager.GetCurrentOutgoingMessageAmount(), 1);
        EXPECT_EQ(manager.GetCurrentIncomingMessageAmount(), 1);
    }
}

// Hosts join and leave the transport thread by orders it confirms: a host is active once confirmed, a
// removed one refuses calls at once and its id is free again once the thread let it go.
TEST(ONETManager, HostsJoinAndLeaveTheTransportThreadByConfirmedOrders)
{
    for (uint8_t model : {uint8_t(0), uint8_t(1), uint8_t(2)})
    {
        LogCapture log;
        ONETGlobalProfile profile;
        profile.ReactorModel = model;
        ONET::NetLibraryManager manager{ONET::GlobalConfig(profile)};
        const ONETHostTopology topology = OneChannelTopology();
        // Bounded by a count of short waits, never judged by how long they took.
        auto dispatchUntil = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 2000; ++i)
            {
                int host = -1, connection = 0, channel = 0, size = 0;
                uint8_t error = 0;
                // Called for its effect on the hosts' orders and not for data, hence the null
                // buffer of size 0. In the threaded models it is the only call made on the manager
                // between two checks.
                manager.PopData(host, connection, channel, nullptr, 0, size, error);
                if (done())
                    return true;
                // Nothing else runs the transport in the poll model. It comes after the check, so
                // the next pass's PopData can see what this dispatch confirmed.
                if (model == 2)
                    manager.Update();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return false;
        };
        ASSERT_EQ(manager.AddHost(&topology, "127.0.0.1", 0, 0, 0), 0);
        // The order state reads 3 once the join is confirmed and -1 once the id holds no host. The
        // reactor itself takes orders in state 1 to join and 2 to leave.
        ASSERT_TRUE(dispatchUntil([&] { return manager.HostOrderState(0) == 3; })) << "model " << int(model);
        ASSERT_EQ(manager.AddHost(&topology, "127.0.0.1", 0, 0, 0), 1);
        ASSERT_TRUE(dispatchUntil([&] { return manager.HostOrderState(1) == 3; })) << "model " << int(model);

        EXPECT_TRUE(manager.RemoveHost(0));
        uint8_t error = 0;
        EXPECT_EQ(manager.CheckHost(0, error), nullptr) << "a removed host refuses calls at once";
        EXPECT_EQ(error, ONET::kWrongHost);
        // A second removal is refused although the first is not confirmed yet, so one host can't
        // be ordered to leave twice.
        EXPECT_FALSE(manager.RemoveHost(0));
        // Host 1 still holds its id and 0 is only on its way out, so the wait has to come before
        // the AddHost that expects id 0 back.
        ASSERT_TRUE(dispatchUntil([&] { return manager.HostOrderState(0) == -1; })) << "model " << int(model);
        EXPECT_EQ(manager.AddHost(&topology, "127.0.0.1", 0, 0, 0), 0) << "the confirmed removal freed the id";
        ASSERT_TRUE(dispatchUntil([&] { return manager.HostOrderState(0) == 3; })) << "model " << int(model);

        // With every host gone the library is idle: PopData answers nothing.
        EXPECT_TRUE(manager.RemoveHost(0));
        EXPECT_TRUE(manager.RemoveHost(1));
        // Both ids are awaited in one condition, so the test doesn't depend on which removal is
        // confirmed first.
        ASSERT_TRUE(dispatchUntil([&] { return manager.HostOrderState(0) == -1 && manager.HostOrderState(1) == -1; }))
            << "model " << int(model);
        int host = -1, connection = 0, channel = 0, size = 0;
        EXPECT_EQ(manager.PopData(host, connection, channel, nullptr, 0, size, error), ONET::kNothingEvent);
        EXPECT_EQ(manager.AddHost(&topology, "127.0.0.1", 0, 0, 0), 0) << "the thread takes up a host after idling";
        ASSERT_TRUE(dispatchUntil([&] { return manager.HostOrderState(0) == 3; })) << "model " << int(model);
    }
}

TEST(ONETManager, TheSingleManagerPublishesItselfAndItsFrameHook)
{
    // The manager is one per process, so this test needs every earlier one to have cleaned up, and
    // must itself reach Cleanup for the tests after it.
    ASSERT_EQ(ONET::ONETManager::Get(), nullptr);
    EXPECT_FALSE(ONET::ONETManager::IsStarted());
    ONETGlobalProfile profile;
    // Differs from the 2000 a default profile gives, so reading 1800 after the second
    // InitializeClass proves that the first profile is still in force.
    profile.MaxPacketSize = 1800;
    ONET::ONETManager::InitializeClass(&profile);
    ASSERT_NE(ONET::ONETManager::Get(), nullptr);
    EXPECT_TRUE(ONET::ONETManager::IsStarted());
    EXPECT_EQ(GetINetwork(), ONET::ONETManager::Get());
    EXPECT_NE(gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreLateUpdateONetUpdate], nullptr);
    ONET::NetLibraryManager* first = ONET::ONETManager::Get();
    ONET::ONETManager::InitializeClass(nullptr);
    EXPECT_EQ(ONET::ONETManager::Get(), first) << "a second call keeps the first manager";
    EXPECT_EQ(first->GetMaxPacketSize(), 1800);
    int calls = 0;
    static int* s_Calls = nullptr;
    // The callback lambda captures nothing and reaches the counter through this static. It is
    // assigned apart from its declaration because a static is initialized only once, and a
    // repeated run of the test needs the address of its own local.
    s_Calls = &calls;
    ONET::SetScriptingUpdateFunction([] { ++*s_Calls; });
    // Fires the slot as a frame of the player loop would. The call goes through the manager's hook
    // to the scripting function and raises the count to 1.
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kPreLateUpdateONetUpdate);
    EXPECT_EQ(calls, 1);
    // Unhooked while calls is still alive; a later frame would otherwise write through a pointer
    // to a local that is gone.
    ONET::SetScriptingUpdateFunction(nullptr);
    ONET::ONETManager::Cleanup();
    EXPECT_EQ(ONET::ONETManager::Get(), nullptr);
    EXPECT_EQ(GetINetwork(), nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreLateUpdateONetUpdate], nullptr);
}

namespace
{
// Poll-model dispatches, a little apart so the announcer's interval passes, until the host hands out a
// broadcast (or the tries run out): the event kind.
int DispatchUntilBroadcast(ONET::NetLibraryManager& manager, int host, int tries)
{
    uint8_t buffer[64];
    for (int i = 0; i < tries; ++i)
    {
        manager.Update();
        int connection = 0, channel = 0, received = 0;
        uint8_t error = 0;
        // An event of another kind is popped and dropped here, so this helper suits only a host
        // whose other events the test doesn't need.
        if (manager.PopDataFromHost(host, connection, channel, buffer, sizeof(buffer), received, error) ==
            ONET::kBroadcastEvent)
            return ONET::kBroadcastEvent;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ONET::kNothingEvent;
}
} // namespace

TEST(ONETManager, TheAnnouncerBroadcastsTheHostUntilStopped)
{
    LogCapture log;
    ONETGlobalProfile profile;
    profile.ReactorModel = 2;
    ONET::NetLibraryManager manager{ONET::GlobalConfig(profile)};
    // The second entry can't be parsed as an address; the broadcast must still go out through the
    // first, which is the loopback network's broadcast address and stays on this machine.
    manager.UseBroadcastAddresses({"127.255.255.255", "not-an-address"});
    const ONETHostTopology topology = OneChannelTopology();
    ASSERT_EQ(manager.AddHost(&topology, "0.0.0.0", 0, 0, 0), 0);  // announced
    ASSERT_EQ(manager.AddHost(&topology, "0.0.0.0", 0, 0, 0), 1);  // listening on every address
    uint8_t error = 0;
    const unsigned short announcedPort = manager.CheckHost(0, error)->GetPort();
    const unsigned short listenerPort = manager.CheckHost(1, error)->GetPort();
    // The same 7, 1 and 2 are passed to StartBroadcastDiscovery below, so listener and announcer
    // agree on them.
    manager.SetBroadcastCredentials(1, 7, 1, 2, error);

    // Stopping with no announcer only logs. It must not leave a stop pending that would end the
    // start that follows.
    manager.StopBroadcastDiscovery();
    EXPECT_EQ(LogCapture::Count("Broadcasting socket doesn't exist"), 1u);
    const std::string message = "hey";
    ASSERT_TRUE(manager.StartBroadcastDiscovery(0, listenerPort, 7, 1, 2,
                                                reinterpret_cast<const uint8_t*>(message.data()), 3, 1, error));
    EXPECT_TRUE(manager.IsBroadcastDiscoveryRunning());
    // Refused because one announcer is already running. The first one goes on with its own
    // message, as the text read back below confirms.
    EXPECT_FALSE(manager.StartBroadcastDiscovery(0, listenerPort, 7, 1, 2, nullptr, 0, 1, error));
    EXPECT_EQ(error, ONET::kWrongOperation);
    EXPECT_EQ(LogCapture::Count("Broadcast discovery has been already running. Stop discovery first before repeat this call"),
              1u);

    ASSERT_EQ(DispatchUntilBroadcast(manager, 1, 500), ONET::kBroadcastEvent);
    int port = 0;
    EXPECT_EQ(manager.GetBroadcastConnectionInfo(1, port, error), "127.0.0.1");
    EXPECT_EQ(port, announcedPort) << "the announced host's own port, not the announcer socket's";
    uint8_t text[16];
    int length = 0;
    manager.GetBroadcastConnectionMessage(1, text, sizeof(text), length, error);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), size_t(length)), message);

    // A stop is taken at the next dispatch; nothing is announced after it, and a new start is accepted.
    manager.StopBroadcastDiscovery();
    EXPECT_TRUE(manager.IsBroadcastDiscoveryRunning());
    manager.Update();
    EXPECT_FALSE(manager.IsBroadcastDiscoveryRunning());
    // Announcements sent before the stop may still be waiting to be read. They are drained until a
    // pass finds none, so the check below sees only what was sent after the stop.
    while (DispatchUntilBroadcast(manager, 1, 1) == ONET::kBroadcastEvent)
    {
    }
    EXPECT_EQ(DispatchUntilBroadcast(manager, 1, 20), ONET::kNothingEvent);

    // One byte more than the longest message accepted. With the default packet size of 2000 the
    // limit is 1951, so this string has 1952.
    const std::string longest(size_t(manager.GetMaxPacketSize() - 49) + 1, 'm');
    struct Case
    {
        // The refused size comes first because it leaves no announcer behind. After the accepted
        // one, another start would fail with kWrongOperation whatever its size.
        int size;
        bool started;
        uint8_t error;
    } cases[] = {{int(longest.size()), false, ONET::kMessageToLong}, {int(longest.size()) - 1, true, ONET::kOk}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(manager.StartBroadcastDiscovery(0, listenerPort, 7, 1, 2,
                                                  reinterpret_cast<const uint8_t*>(longest.data()), c.size, 1, error),
                  c.started)
            << c.size;
        EXPECT_EQ(error, c.error) << c.size;
    }
    EXPECT_EQ(LogCapture::Count("Broadcast message is too long to be sent"), 1u);
    EXPECT_TRUE(manager.IsBroadcastDiscoveryRunning());
}

TEST(ONETManager, RelayCallsCheckTheirHostAndPort)
{
    LogCapture log;
    ONETGlobalProfile profile;
    profile.ReactorModel = 2;
    ONET::NetLibraryManager manager{ONET::GlobalConfig(profile)};
    const ONETHostTopology topology = OneChannelTopology();
    ASSERT_EQ(manager.AddHost(&topology, "127.0.0.1", 0, 0, 0), 0);
    uint8_t error = 0;
    manager.ConnectAsNetworkHost(5, "127.0.0.1", 9, 1, 1, 1, error);
    EXPECT_EQ(error, ONET::kWrongChannel) << "an unknown host is error 3 here";
    EXPECT_EQ(LogCapture::Count("Host doesn't exist"), 1u);
    // The same unknown host gives kWrongHost here but kWrongChannel from ConnectAsNetworkHost, so
    // a caller can't test for one code across the relay calls.
    manager.DisconnectNetworkHost(5, error);
    EXPECT_EQ(error, ONET::kWrongHost);
    // The event kind is the same as for a host with nothing to report; only the error tells the
    // two apart.
    EXPECT_EQ(manager.PopRelayHostData(5, error), ONET::kNothingEvent);
    EXPECT_EQ(error, ONET::kWrongHost);

    const struct
    {
        // Ports arrive as int and must be checked before they are narrowed: 70000 cut to 16 bits
        // would be 4464, a port that looks valid. Port 9 passes because the call only starts
        // connecting and needs no answer.
        int port;
        uint8_t error;
    } cases[] = {{70000, ONET::kWrongOperation}, {-1, ONET::kWrongOperation}, {9, ONET::kOk}};
    for (const auto& c : cases)
    {
        manager.ConnectAsNetworkHost(0, "127.0.0.1", c.port, 1, 1, 1, error);
        EXPECT_EQ(error, c.error) << c.port;
    }
    EXPECT_EQ(manager.PopRelayHostData(0, error), ONET::kNothingEvent) << "still connecting";

    // A relayed connection: the host is checked as above, ports and node ids must fit 16 bits.
    EXPECT_EQ(manager.ConnectToNetworkPeer(5, "127.0.0.1", 9, 0, 1, 1, 1, 1, 0, 0.0f, error), 0);
    EXPECT_EQ(error, ONET::kWrongChannel);
    const struct
    {
        // Each refused row breaks just one value, so a failure points at its check. 65536 is the
        // first number past 16 bits and would be cut to 0; -2 would turn into 65534.
        int port, special, peerNode, node;
        uint8_t error;
    } peers[] = {{70000, 0, 1, 1, ONET::kWrongOperation},
                 {9, -1, 1, 1, ONET::kWrongOperation},
                 {9, 0, 65536, 1, ONET::kWrongOperation},
                 {9, 0, 1, -2, ONET::kWrongOperation},
                 {9, 0, 1, 1, ONET::kOk}};
    for (const auto& c : peers)
    {
        const int connection = manager.ConnectToNetworkPeer(0, "127.0.0.1", c.port, c.special, c.peerNode, 1, 1,
                                                            c.node, 1000, 2.0f, error);
        EXPECT_EQ(error, c.error) << c.port << " " << c.special << " " << c.peerNode << " " << c.node;
        // The id and the error must agree: a refused call returns 0 and an accepted one a nonzero
        // connection.
        EXPECT_EQ(connection != 0, c.error == ONET::kOk);
    }
}

namespace
{
// The names of this process's threads, as the system shows them.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    // Linux lists each thread of the process as a directory named by its thread id. If the listing
    // can't be opened, the result is empty.
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            // Skips the "." and ".." entries, which are no threads.
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            // A thread may end between the listing and this read. The read then fails and its name
            // is left out.
            if (std::getline(comm, name))
                names.push_back(name);
        }
        closedir(tasks);
    }
    return names;
}

// Takes a fresh snapshot on each call and compares whole names. The system keeps at most 15
// characters of a thread name, so a longer one would never match.
bool HasThreadNamed(const std::string& name)
{
    const std::vector<std::string> names = ThreadNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}
} // namespace

// The dispatcher alone, driven on the test's thread as the poll model is: it confirms every order it
// takes, drops one in a state that is no order, and takes no more orders while its confirmations are
// all unread (they would have nowhere to go).
TEST(ONETReactor, ConfirmsOrdersAndHoldsThemWhileItsConfirmationsAreUnread)
{
    LogCapture log;
    ONETGlobalProfile profile;
    profile.ReactorModel = 2;
    const ONET::GlobalConfig config(profile);
    std::atomic<int> incoming{0};
    ONET::Reactor reactor(config, incoming);
    const ONETHostTopology topology = OneChannelTopology(1);
    // Declared after the reactor and so destroyed before it. That is why the hosts must leave and
    // the reactor stop before the test returns. Host 0 serves the table of states, 1 to 16 fill
    // the queues and 17 is the one too many.
    std::vector<std::unique_ptr<ONET::VirtualUserHost>> hosts;
    for (int i = 0; i < 18; ++i)
    {
        // Held by pointer so that a host's address stays the same while the vector grows; the
        // reactor is given these raw addresses and hands them back.
        hosts.emplace_back(new ONET::VirtualUserHost(topology, config.Profile().MaxPacketSize));
        ASSERT_TRUE(hosts.back()->Init("127.0.0.1", 0, 0));
        hosts.back()->SetId(i);
    }

    struct Case
    {
        // The rows build on each other: host 0 joins with 1 and leaves with 2, so it is no longer
        // active when the states that are no orders are tried.
        int state;
        bool confirmed;
    } cases[] = {{1, true}, {2, true}, {0, false}, {3, false}};
    for (const Case& c : cases)
    {
        // An order is nothing but the host's pointer, so the state has to be set before the host
        // is queued.
        hosts[0]->SetOrderState(c.state);
        ASSERT_TRUE(reactor.AddOrder(hosts[0].get()));
        reactor.Run(false);
        EXPECT_EQ(reactor.GetOrderResult(), c.confirmed ? hosts[0].get() : nullptr) << "state " << c.state;
        // An order yields one confirmation at most, and the result queue is empty again before the
        // next row.
        EXPECT_EQ(reactor.GetOrderResult(), nullptr);
    }
    EXPECT_EQ(LogCapture::Count("Host is in the wrong state 0"), 1u);
    EXPECT_EQ(LogCapture::Count("Host is in the wrong state 3"), 1u);

    // Sixteen orders fill the order queue; their sixteen confirmations fill the result queue, so the
    // next order waits until one confirmation is read.
    for (int i = 1; i <= 16; ++i)
    {
        hosts[size_t(i)]->SetOrderState(1);
        ASSERT_TRUE(reactor.AddOrder(hosts[size_t(i)].get())) << i;
    }
    hosts[17]->SetOrderState(1);
    EXPECT_FALSE(reactor.AddOrder(hosts[17].get())) << "the order queue holds sixteen";
    reactor.Run(false);
    // The run above emptied the order queue, so the host refused before is accepted now. The run
    // below must leave it there, as sixteen unread confirmations still fill the result queue.
    ASSERT_TRUE(reactor.AddOrder(hosts[17].get()));
    reactor.Run(false);
    // Confirmations come back in the order the hosts were queued.
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(reactor.GetOrderResult(), hosts[size_t(i)].get()) << i;
    EXPECT_EQ(reactor.GetOrderResult(), nullptr) << "taken only once there was room for its confirmation";
    reactor.Run(false);
    EXPECT_EQ(reactor.GetOrderResult(), hosts[17].get());

    // Every active host leaves again before the hosts go.
    for (auto& host : hosts)
        if (host->OrderState() == 1)
        {
            // Host 0 was last given state 3 and is passed over; it had already left in the table
            // above. Each removal is confirmed and read before the next, so neither queue can fill
            // up.
            host->SetOrderState(2);
            ASSERT_TRUE(reactor.AddOrder(host.get()));
            reactor.Run(false);
            EXPECT_EQ(reactor.GetOrderResult(), host.get());
        }
    reactor.Stop();
}

// The thread "ONET" exists from StartThread to Stop and confirms orders while resumed.
TEST(ONETReactor, ItsThreadIsNamedAndConfirmsOrdersUntilStopped)
{
    for (uint8_t model : {uint8_t(0), uint8_t(1)})
    {
        ONETGlobalProfile profile;
        profile.ReactorModel = model;
        const ONET::GlobalConfig config(profile);
        std::atomic<int> incoming{0};
        ONET::Reactor reactor(config, incoming);
        const ONETHostTopology topology = OneChannelTopology(1);
        // Lives on the stack and is destroyed before the reactor, so it must have left and the
        // thread must have ended before this pass does.
        ONET::VirtualUserHost host(topology, config.Profile().MaxPacketSize);
        ASSERT_TRUE(host.Init("127.0.0.1", 0, 0));
        // A thread left over from an earlier pass or test would make the check for the new one
        // succeed for the wrong reason.
        ASSERT_FALSE(HasThreadNamed("ONET")) << "model " << int(model);
        reactor.StartThread();
        // Bounded by a count of short waits, never judged by how long they took.
        auto confirmed = [&reactor] {
            for (int i = 0; i < 2000; ++i)
            {
                if (ONET::VirtualUserHost* done = reactor.GetOrderResult())
                    return done;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // The lambda's return type is deduced, so both returns need the same type; a bare
            // nullptr would not compile beside the pointer above.
            return static_cast<ONET::VirtualUserHost*>(nullptr);
        };
        bool named = false;
        // Polled, because StartThread may return before the new thread's name can be seen.
        for (int i = 0; i < 2000 && !named; ++i)
        {
            named = HasThreadNamed("ONET");
            if (!named)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(named) << "model " << int(model);
        host.SetOrderState(1);
        // Queued before Resume, so the order is already waiting when the thread starts to work.
        // The removal further down is queued while it runs and needs no second Resume.
        ASSERT_TRUE(reactor.AddOrder(&host));
        reactor.Resume();
        EXPECT_EQ(confirmed(), &host) << "model " << int(model);
        host.SetOrderState(2);
        ASSERT_TRUE(reactor.AddOrder(&host));
        EXPECT_EQ(confirmed(), &host) << "model " << int(model);
        reactor.Suspend();
        reactor.Stop();
        // Checked once, without retries, because Stop must not return before the thread has ended.
        EXPECT_FALSE(HasThreadNamed("ONET")) << "joined: model " << int(model);
    }
}
