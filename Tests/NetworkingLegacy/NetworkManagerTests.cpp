// The network manager on loopback sockets: a server and clients in one process, each manager
// stepped as the player loop steps it, with the connection events recorded as scripts would get them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Platform/RakNet/TableSerializer.h"
#include "Runtime/Networking/Legacy/BitstreamPacker.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Foundation/Startup/AnimationStateNetworkInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectStreams.h"
#include "Tests/Support/TestObjectClass.h"
#include "Tests/RakNetKit/Servers/LoopbackMasterServer.h"
#include "Tests/RakNetKit/Servers/LoopbackNatServers.h"
#include "Tests/RakNetKit/Servers/LoopbackProxyServer.h"
#include "Runtime/Networking/Legacy/ConnectionTester.h"

namespace
{
// Every wait is bounded by rounds of a few milliseconds, never by a clock.
const int kRounds = 4000;

// A message as the recorder saw it. The argument is -1000 when the message carried no integer,
// which keeps it apart from a real 0.
struct Event
{
    std::string name;
    int argument;
    bool operator==(const Event& o) const { return name == o.name && argument == o.argument; }
};

// Lets gtest print events by name and argument when a comparison of event lists fails.
std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << e.name << "(" << e.argument << ")";
}

// Stands in for a script on a game object: records the network events it receives.
class EventRecorder : public Ostra::Component
{
public:
    OSTRA_TEST_OBJECT_CLASS(EventRecorder, Ostra::Component, 66, "NetworkEventRecorder")
    EventRecorder(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}

    // One list for all recorders, built at first use. It outlives a test, so SetUp empties it, and
    // tests clear it wherever an earlier event could satisfy a later check.
    static std::vector<Event>& Events()
    {
        static std::vector<Event> events;
        return events;
    }
    // One handler serves all messages. It turns the numeric ID back into the registered name, so
    // tests can compare readable names, and it ignores which object received the message.
    static void Record(Object*, int messageID, MessageData& data)
    {
        const MessageIdentifier* message = GameObject::GetMessageHandler().MessageIDToMessageIdentifier(messageID);
        Events().push_back({message != nullptr ? message->messageName : "?",
                            data.type == kMessageParameterInt ? (int)data.data : -1000});
    }
};

} // namespace

// Holds several network managers in one process. Tests make them with NewManager, start servers
// and clients on loopback ports and drive them with Step. Since the manager context has one slot
// for a network manager, that slot is set only around work that looks the manager up there.
// Everything created is remembered by instance ID and destroyed in TearDown.
class NetworkManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        // All classes are registered between StaticInitialize and InitializeAllClasses, because
        // the latter works on the table filled here. Objects can be produced only after that.
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_EditorExtension();
        RegisterClass_NamedObject();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_LevelGameManager();
        RegisterClass_NetworkManager();
        RegisterClass_MasterServerInterface();
        RegisterClass_NetworkView();
        EventRecorder::RegisterClass();
        Object::InitializeAllClasses();
        // The message list may still be filled from an earlier test in the same process, so it is
        // built only when it is empty.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        // The six connection events all go to the same recorder. They must be registered before
        // InitializeMessageHandlers; a test that needs a further message registers it and calls
        // that function again.
        for (const MessageIdentifier* m : {&kServerInitialized, &kPlayerConnected, &kConnectedToServer,
                                           &kPlayerDisconnected, &kDisconnectedFromServer, &kConnectionAttemptFailed})
            GameObject::RegisterMessageHandler(EventRecorder::GetClassIDStatic(), *m, &EventRecorder::Record, 0);
        GameObject::InitializeMessageHandlers();
        InitializeBatchDelete();
        // The listener is what makes events observable, since only objects with a recorder
        // component get them. It is also the first entry of m_Objects, and the storage tests use
        // its ID as a prefab reference.
        GameObject& go = CreateGameObject("Listener", "Transform", nullptr);
        AddComponent(go, EventRecorder::GetClassIDStatic(), nullptr, nullptr);
        m_Objects.push_back(go.GetInstanceID());
        EventRecorder::Events().clear();
    }

    void TearDown() override
    {
        // The slots are emptied before any object dies, so that nothing destroyed below is still
        // found through the context.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
        // Newest objects go first. The IDs are looked up one by one because some objects are
        // already gone, for instance a clone destroyed by a test or a child that went with its
        // parent. Testing before the decrement keeps the unsigned index from wrapping on an empty
        // list.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
            {
                object->MainThreadCleanup();
                DestroySingleObject(object);
            }
        CleanupBatchDelete();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    NetworkManager* NewManager(int debugLevel = 1)
    {
        NetworkManager* manager = static_cast<NetworkManager*>(
            Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // Reset puts the debug level back to 0, so the level asked for has to be set after it.
        manager->Reset();
        manager->SetDebugLevel(debugLevel);
        m_Objects.push_back(manager->GetInstanceID());
        return manager;
    }

    // Steps every manager until the condition holds; false when the rounds run out.
    template<class Condition>
    bool Step(const std::vector<NetworkManager*>& managers, Condition done)
    {
        // The managers are updated before the condition is tested, so at least one round always
        // runs. With 4000 rounds and 2 ms of sleep in each, a condition that never holds gives up
        // after at least 8 seconds. The list may be empty when the condition itself steps what it
        // waits for.
        for (int round = 0; round < kRounds; ++round)
        {
            for (NetworkManager* m : managers)
                m->NetworkUpdate();
            if (done())
                return true;
            RakSleep(2);
        }
        return false;
    }

    // Finds the event anywhere since the last clearing, whatever came before or after it. Tests
    // that care about the order or about extra events compare the whole list instead.
    static bool Saw(const Event& e)
    {
        for (const Event& seen : EventRecorder::Events())
            if (seen == e)
                return true;
        return false;
    }

    // A game object with a view that observes its transform, joined to the given manager.
    NetworkView* NewViewObject(NetworkManager* manager, const char* name, uint32_t sceneID, int mode)
    {
        // A view joins the manager it finds in the context while it is added, so the right one has
        // to be there first. With a null manager the view stays on its own.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        NetworkView* view =
            static_cast<NetworkView*>(AddComponent(go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
        view->SetObserved(go.QueryComponentTransform());
        view->SetStateSynchronization(mode);
        // Re-joining puts the view in the list its mode asks for.
        view->RemoveFromManager();
        view->AddToManager();
        NetworkViewID id;
        id.SetSceneID(sceneID);
        view->SetViewID(id);
        // Several managers live side by side, so the slot is emptied again: a later object must
        // not join this manager by accident.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        return view;
    }

    static Transform& TransformOf(NetworkView* view)
    {
        return *static_cast<Transform*>(view->GetGameObjectPtr()->QueryComponentTransform());
    }

    // Instance IDs rather than pointers, since a test may destroy an object before TearDown comes
    // to it.
    std::vector<int> m_Objects;
};

namespace
{
// Servers start on port 0, which lets the system pick a free port, so the real number has to be
// read back before a client can connect.
int PortOf(NetworkManager* m)
{
    return m->GetPort();
}
} // namespace

TEST_F(NetworkManagerTest, ClientsBecomePlayersOfTheServerInOrder)
{
    LogCapture log;
    NetworkManager* server = NewManager();
    ASSERT_EQ(0, server->InitializeServer(4, 0, false));
    EXPECT_TRUE(server->IsServer());
    EXPECT_EQ(0, server->GetPlayerID());
    EXPECT_EQ(1u, LogCapture::Count("Running as server. Player ID is 0."));
    // The argument of this event is the server's own player ID, 0. It is sent during
    // InitializeServer, before any update has run.
    EXPECT_EQ((std::vector<Event>{{"OnServerInitialized", 0}}), EventRecorder::Events());
    ASSERT_NE(0, PortOf(server));

    NetworkManager* first = NewManager();
    ASSERT_EQ(0, first->Connect("127.0.0.1", PortOf(server), 0, ""));
    EXPECT_FALSE(first->IsClient());
    // Both ends are awaited, because the client and the server learn of the connection in
    // different updates. The second client starts only after this, which fixes the order of the
    // player IDs.
    ASSERT_TRUE(Step({server, first}, [&] { return first->IsClient() && server->GetConnectionCount() == 1; }));
    NetworkManager* second = NewManager();
    ASSERT_EQ(0, second->Connect("127.0.0.1", PortOf(server), 0, ""));
    ASSERT_TRUE(Step({server, first, second}, [&] { return second->IsClient() && server->GetConnectionCount() == 2; }));

    EXPECT_EQ(1, first->GetPlayerID());
    EXPECT_EQ(2, second->GetPlayerID());
    EXPECT_EQ((std::vector<int>{1, 2}), server->GetConnections());
    // A client lists a single connection, the server, under player ID 0. It does not see the other
    // clients.
    EXPECT_EQ((std::vector<int>{0}), first->GetConnections());
    EXPECT_EQ(first->GetGUID(), server->GetGUID(1));
    // A player that does not exist gives "0" as its GUID and, below, an empty text as its address,
    // with no failure.
    EXPECT_EQ("0", server->GetGUID(7));
    EXPECT_EQ("127.0.0.1", server->GetIPAddress(2));
    EXPECT_EQ("", server->GetIPAddress(-2));
    EXPECT_TRUE(Saw({"OnPlayerConnected", 1}));
    EXPECT_TRUE(Saw({"OnPlayerConnected", 2}));
    EXPECT_TRUE(Saw({"OnConnectedToServer", -1000}));
    // -1 limits incoming connections to the players there are.
    server->SetMaxConnections(-1);
    EXPECT_EQ(2, server->GetMaxConnections());
    EXPECT_EQ(2, server->GetPeer()->GetMaximumIncomingConnections());

    // The client's IDs come from its own batch, the server's from batch 0, which starts at 1.
    NetworkViewID serverID = server->AllocateViewID();
    NetworkViewID clientID = first->AllocateViewID();
    // Batches hold 50 IDs. Batch 0 would begin at 0, but that number means unassigned, so its
    // first ID is 1. The first client was given batch 1, which begins at 1 * 50 = 50.
    EXPECT_EQ(1u, serverID.GetIDValue());
    EXPECT_EQ(50u, clientID.GetIDValue());
    EXPECT_EQ(1, server->GetNetworkViewIDOwner(clientID));
    EXPECT_TRUE(server->WasViewIdAllocatedByPlayer(clientID, 1));
    EXPECT_TRUE(first->WasViewIdAllocatedByMe(clientID));
    // The client knows that the ID is not from its own batches; it need not know whose it is.
    EXPECT_FALSE(first->WasViewIdAllocatedByMe(serverID));

    // A client leaving: its player is removed, the others keep their order.
    EventRecorder::Events().clear();
    first->Disconnect(200, true);
    // The client's state is reset inside Disconnect. Both its player ID of -1 and its event are
    // there without another update.
    EXPECT_EQ(-1, first->GetPlayerID());
    EXPECT_TRUE(Saw({"OnDisconnectedFromServer", ID_DISCONNECTION_NOTIFICATION}));
    // The client that left is not stepped any more; the server learns of it from the notification
    // alone. The remaining player keeps ID 2, so IDs are not moved up to close the gap.
    ASSERT_TRUE(Step({server, second}, [&] { return server->GetConnectionCount() == 1; }));
    EXPECT_TRUE(Saw({"OnPlayerDisconnected", 1}));
    EXPECT_EQ((std::vector<int>{2}), server->GetConnections());

    // The server going away ends the client's connection.
    EventRecorder::Events().clear();
    server->Disconnect(200, true);
    // Only the client is stepped, since the server has already shut down and its farewell is
    // waiting in the client's peer.
    ASSERT_TRUE(Step({second}, [&] { return !second->IsClient(); }));
    EXPECT_EQ(0, second->GetConnectionCount());
    EXPECT_TRUE(Saw({"OnDisconnectedFromServer", ID_DISCONNECTION_NOTIFICATION}));
}

// A new client gets enough batches of 50 for the minimum; a client that needs more asks for them.
TEST_F(NetworkManagerTest, NewClientsGetViewIDBatchesForTheMinimum)
{
    struct Case
    {
        // The number of batches is the minimum divided by 50, rounded up: 100 gives 2 and 101
        // gives 3. It is at least one, so zero and negative minimums still give a new client 50
        // IDs.
        int minimum;
        const char* logged;
    } cases[] = {
        {100, "Allocated 2 batches of size 50 for player 1"},
        {101, "Allocated 3 batches of size 50 for player 1"},
        {1, "Allocated 1 batches of size 50 for player 1"},
        {0, "Allocated 1 batches of size 50 for player 1"},
        {-7, "Allocated 1 batches of size 50 for player 1"},
    };
    for (const Case& c : cases)
    {
        // The capture is created anew in each case. The same text turns up in several rows, and it
        // has to be counted once per row.
        LogCapture log;
        NetworkManager* server = NewManager(2);
        server->SetMinimumAllocatableViewIDs(c.minimum);
        ASSERT_EQ(0, server->InitializeServer(2, 0, false));
        NetworkManager* client = NewManager(2);
        ASSERT_EQ(0, client->Connect("127.0.0.1", PortOf(server), 0, ""));
        ASSERT_TRUE(Step({server, client}, [&] { return client->IsClient(); })) << c.minimum;
        EXPECT_EQ(1u, LogCapture::Count(c.logged)) << c.minimum;
        server->Disconnect(0, true);
        client->Disconnect(0, true);
    }

    // A client whose pool runs low requests a batch and draws from it once it arrives.
    NetworkManager* server = NewManager();
    server->SetMinimumAllocatableViewIDs(50);
    ASSERT_EQ(0, server->InitializeServer(2, 0, false));
    NetworkManager* client = NewManager();
    client->SetMinimumAllocatableViewIDs(50);
    ASSERT_EQ(0, client->Connect("127.0.0.1", PortOf(server), 0, ""));
    ASSERT_TRUE(Step({server, client}, [&] { return client->IsClient(); }));
    std::vector<uint32_t> ids;
    // The client holds batch 1, the IDs 50 to 99, and this loop uses up all of them. With a
    // minimum of 50 the first draw already leaves the pool short, at 49, so another batch is asked
    // for.
    for (int i = 0; i < 50; ++i)
        ids.push_back(client->AllocateViewID().GetIDValue());
    EXPECT_EQ(50u, ids.front());
    EXPECT_EQ(99u, ids.back());
    // Requested batches are those asked for but not yet received. The count returns to 0 when the
    // server's answer has been added to the pool.
    ASSERT_TRUE(Step({server, client}, [&] { return client->GetAllocator().GetRequestedBatches() == 0; }));
    const NetworkViewID next = client->AllocateViewID();
    EXPECT_EQ(client->GetPlayerID(), server->GetNetworkViewIDOwner(next));
    EXPECT_TRUE(client->WasViewIdAllocatedByMe(next));
}

// Every way a start or a connection fails: the returned code, or the event scripts get, and the error.
TEST_F(NetworkManagerTest, FailuresGiveTheirCodesAndErrors)
{
    // This server stays up for the whole test. It provides the port that is already taken, and the
    // password that the wrong guess is checked against.
    NetworkManager* server = NewManager();
    server->SetIncomingPassword("secret");
    ASSERT_EQ(0, server->InitializeServer(2, 0, false));
    EXPECT_TRUE(server->IsPasswordProtected());
    const int port = PortOf(server);

    {
        LogCapture log;
        NetworkManager* taken = NewManager();
        // The port belongs to the running server, so the start fails at once with -2 and the
        // manager does not become a server.
        EXPECT_EQ(-2, taken->InitializeServer(2, port, false));
        EXPECT_EQ(1u, LogCapture::Count("Failed to initialize network interface. Is the listen port already in use?"));
        EXPECT_FALSE(taken->IsServer());
    }
    {
        LogCapture log;
        NetworkManager* client = NewManager();
        // Both calls fail before anything is sent and report through the return value: -4 for an
        // empty list, -3 for a text that is no address.
        EXPECT_EQ(-4, client->Connect(std::vector<std::string>{}, port, 0, ""));
        EXPECT_EQ(1u, LogCapture::Count("Empty host IP list given in Connect"));
        EXPECT_EQ(-3, client->Connect("not an address", port, 0, ""));
    }
    struct Case
    {
        const char* what;
        std::string password;
        bool closedPort;
        // The argument of the failure event. In these rows Connect itself returns 0, because the
        // attempt starts well and is refused or left unanswered only later.
        int code;
        const char* error;
    } cases[] = {
        {"bad password", "guess", false, ID_INVALID_PASSWORD, "did not set the correct password"},
        {"closed port", "", true, ID_CONNECTION_ATTEMPT_FAILED, "Are you sure the server can be connected to?"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Events of the row before would otherwise satisfy the wait below straight away.
        EventRecorder::Events().clear();
        NetworkManager* client = NewManager();
        int target = port;
        if (c.closedPort)
        {
            // A port that was just bound and is free again: nobody answers there.
            NetworkManager* gone = NewManager();
            ASSERT_EQ(0, gone->InitializeServer(1, 0, false));
            // The port has to be read while the socket is still open, before the Disconnect in the
            // next line.
            target = PortOf(gone);
            gone->Disconnect(0, true);
        }
        ASSERT_EQ(0, client->Connect("127.0.0.1", target, 0, c.password)) << c.what;
        ASSERT_TRUE(Step({server, client}, [&] { return Saw({"OnFailedToConnect", c.code}); })) << c.what;
        EXPECT_EQ(1u, LogCapture::Count(c.error)) << c.what;
        EXPECT_FALSE(client->IsClient()) << c.what;
        EXPECT_EQ(0, server->GetConnectionCount()) << c.what;
    }
}

// Several candidate hosts: pings go out, the first answer connects; no answer at all fails with -5.
TEST_F(NetworkManagerTest, HostListConnectsToTheFirstAnswerOrFails)
{
    NetworkManager* server = NewManager();
    ASSERT_EQ(0, server->InitializeServer(2, 0, false));
    NetworkManager* client = NewManager();
    // The empty entry is skipped, and the same host appears twice. Although both pings may be
    // answered, only one connection is made, so the client is player 1 and not 2.
    ASSERT_EQ(0, client->Connect(std::vector<std::string>{"127.0.0.1", "", "127.0.0.1"}, PortOf(server), 0, ""));
    ASSERT_TRUE(Step({server, client}, [&] { return client->IsClient(); }));
    EXPECT_EQ(1, client->GetPlayerID());

    LogCapture log;
    EventRecorder::Events().clear();
    NetworkManager* gone = NewManager();
    ASSERT_EQ(0, gone->InitializeServer(1, 0, false));
    const int silent = PortOf(gone);
    // Bound and given up again, which leaves a port number where nobody answers the pings.
    gone->Disconnect(0, true);
    NetworkManager* lonely = NewManager();
    // Returns 0 because the pings have merely gone out. The failure is known only when no host has
    // answered, and then comes as an event with -5.
    ASSERT_EQ(0, lonely->Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.2"}, silent, 0, ""));
    ASSERT_TRUE(Step({lonely}, [&] { return Saw({"OnFailedToConnect", -5}); }));
    EXPECT_EQ(1u, LogCapture::Count("Unable to connect internally to NAT target(s), no response."));
}

// Packets a peer may not send: a setup from anyone but the server we connect to, a setup whose batch
// count runs past the packet, a second setup request from a connected player.
TEST_F(NetworkManagerTest, ForgedHandshakesAreRefused)
{
    // A bare peer without a network manager, so the test can send whatever bytes it likes. It
    // comes from the factory and has to go back there, hence the custom deleter. It plays a server
    // first and a client afterwards.
    std::unique_ptr<RakPeerInterface, void (*)(RakPeerInterface*)> raw(RakNetworkFactory::GetRakPeerInterface(),
                                                                      &RakNetworkFactory::DestroyRakPeerInterface);
    SocketDescriptor socket(0, "127.0.0.1");
    ASSERT_TRUE(raw->Startup(4, 1, &socket, 1));
    // Startup's 4 limits the connections as a whole. Incoming ones need this limit of their own,
    // and the manager under test has to be able to connect to this peer.
    raw->SetMaximumIncomingConnections(4);
    const int rawPort = raw->GetInternalID().port;

    LogCapture log;
    NetworkManager* client = NewManager();
    ASSERT_EQ(0, client->Connect("127.0.0.1", rawPort, 0, ""));
    SystemAddress clientAddress;
    bool requested = false;
    // Nobody else polls the bare peer, so the wait condition does it between the client's updates.
    // Each received packet has to be handed back to the peer.
    ASSERT_TRUE(Step({client}, [&] {
        while (Packet* p = raw->Receive())
        {
            // The client's address is noted when its connection comes in. It is needed later to
            // send the setup, and the connection is announced before the client's request arrives.
            if (p->data[0] == ID_NEW_INCOMING_CONNECTION)
                clientAddress = p->systemAddress;
            requested = requested || p->data[0] == kMsgPlayerSetupRequest;
            raw->DeallocatePacket(p);
        }
        return requested;
    }));
    // A batch count of a billion in a packet that holds no batch.
    RakNet::BitStream setup;
    setup.Write((unsigned char)kMsgPlayerSetup);
    // Five integers follow the message ID, the last being the batch count. The packet ends right
    // after it, so a reader that trusted the count would run far past the data.
    for (int32_t v : {1, 0, 5, 50, 1000000000})
        setup.Write(v);
    ASSERT_TRUE(raw->Send(&setup, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientAddress, false));
    ASSERT_TRUE(Step({client}, [&] { return LogCapture::Count("Failed to read the player setup from") == 1; }));
    // A setup that cannot be read in full changes nothing: the client has neither a player ID nor
    // a connection it regards as ready.
    EXPECT_FALSE(client->IsClient());
    EXPECT_EQ(-1, client->GetPlayerID());

    // A server takes one setup request per connection.
    NetworkManager* server = NewManager();
    ASSERT_EQ(0, server->InitializeServer(2, 0, false));
    // Now the bare peer turns client. This creates a connection between the peers only; the server
    // counts a player when the setup request arrives.
    ASSERT_TRUE(raw->Connect("127.0.0.1", (unsigned short)PortOf(server), "", 0));
    bool accepted = false;
    SystemAddress serverAddress;
    ASSERT_TRUE(Step({server}, [&] {
        while (Packet* p = raw->Receive())
        {
            if (p->data[0] == ID_CONNECTION_REQUEST_ACCEPTED)
            {
                accepted = true;
                serverAddress = p->systemAddress;
            }
            raw->DeallocatePacket(p);
        }
        return accepted;
    }));
    RakNet::BitStream request;
    request.Write((unsigned char)kMsgPlayerSetupRequest);
    request.Write((int32_t)1);
    // Sent twice on the same ordered channel. The first request makes player 1, and the second
    // comes from a connection that is already a player.
    ASSERT_TRUE(raw->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    ASSERT_TRUE(raw->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    // A player setup sent to a server is not its to take.
    ASSERT_TRUE(raw->Send(&setup, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    // Two refusals are awaited, the repeated request and the setup message, which only a client
    // may take from its server. The two counts further down check that each was reported once.
    ASSERT_TRUE(Step({server}, [&] { return LogCapture::Count("Unhandled message") >= 2; }));
    EXPECT_EQ((std::vector<int>{1}), server->GetConnections());
    EXPECT_EQ(1u, LogCapture::Count("Unhandled message 131 from"));
    EXPECT_EQ(1u, LogCapture::Count("Unhandled message 129 from"));
}

TEST_F(NetworkManagerTest, LogLevelsAndGroupMasks)
{
    NetworkManager* manager = NewManager();
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    struct Case
    {
        // Each level includes the ones below it: -1 is silent, 0 lets errors and warnings through,
        // 1 adds infos and 2 adds details.
        int level;
        size_t errors, infos, details;
    } cases[] = {{-1, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 1, 0}, {2, 2, 1, 1}};
    for (const Case& c : cases)
    {
        LogCapture log;
        manager->SetDebugLevel(c.level);
        // The error and the warning both start with "e ", so one count covers them: 2 from level 0
        // upwards.
        NetworkError(nullptr, "e %d", 1);
        NetworkWarning(nullptr, "e %d", 2);
        NetworkInfo(nullptr, "i %s", "x");
        NetworkLog(nullptr, "d %s", "y");
        EXPECT_EQ(c.errors, LogCapture::Count("e ")) << c.level;
        EXPECT_EQ(c.infos, LogCapture::Count("i x")) << c.level;
        EXPECT_EQ(c.details, LogCapture::Count("d y")) << c.level;
    }

    manager->SetDebugLevel(0);
    // A running connection is needed for the group checks, since MaySend refuses every group
    // without one, as the check after Disconnect shows.
    ASSERT_EQ(0, manager->InitializeServer(1, 0, false));
    EXPECT_TRUE(manager->MaySend(0));
    EXPECT_TRUE(manager->MaySend(31));
    // The group mask has 32 bits, so 31 is the last group and 32 is refused.
    EXPECT_FALSE(manager->MaySend(32));
    manager->SetSendingGroupEnabled(3, false);
    // Group 40 has no bit in the mask. Enabling it must not touch another group's bit, so 3 has to
    // stay off and 4 has to stay on.
    manager->SetSendingGroupEnabled(40, true);
    EXPECT_FALSE(manager->MaySend(3));
    EXPECT_TRUE(manager->MaySend(4));
    LogCapture log;
    // There is no player 5. The three calls report that and do nothing else.
    manager->SetSendingGroupEnabled(5, 1, false);
    manager->SetReceivingGroupEnabled(5, 1, false);
    manager->CloseConnection(5, true);
    EXPECT_EQ(1u, LogCapture::Count("SetSendingEnabled failed because the player is not connected."));
    EXPECT_EQ(1u, LogCapture::Count("SetReceivingEnabled failed because the player is not connected."));
    EXPECT_EQ(1u, LogCapture::Count("Couldn't close connection because the player is not connected."));
    EXPECT_FALSE(manager->MayReceiveFromPlayer(SystemAddress("127.0.0.1", 1), 0));
    manager->Disconnect(0, true);
    EXPECT_FALSE(manager->MaySend(0));

    // The values 1 to 4 turn the simulator on. 0 comes right after 4, so it has a running
    // simulator to turn off, and 5, outside the range, must leave it off.
    for (int simulation : {1, 2, 3, 4, 0, 5})
    {
        manager->SetSimulation(simulation);
        EXPECT_EQ(simulation >= 1 && simulation <= 4, manager->GetPeer()->IsNetworkSimulatorActive()) << simulation;
    }
    EXPECT_EQ(2, GetInternetReachability());
}

// The stored settings read back in every reader; of two prefabs stored under one GUID the first stays.
TEST_F(NetworkManagerTest, StoredSettingsReadBack)
{
    NetworkManager* manager = NewManager();
    manager->SetDebugLevel(2);
    manager->SetSendRate(30.0f);
    NetworkManager::AssetToPrefab map;
    NetworkPrefabGUID guid;
    guid.guid = OstraGUID(1, 2, 3, 4);
    // Any instance ID will do as the prefab, because the map stores a reference and this test does
    // not load it. The listener's ID is used.
    map[guid] = PPtr<GameObject>(m_Objects[0]);
    manager->SetAssetToPrefab(map);
    OstraGUID found;
    EXPECT_TRUE(manager->GetPrefabGUID(m_Objects[0], found));
    EXPECT_EQ(guid.guid, found);
    // An instance ID that is not in the map, so the search has to report that it found nothing.
    EXPECT_FALSE(manager->GetPrefabGUID(m_Objects[0] + 2, found));
    TypeTree tree;
    // The tree describes the layout of the written object. It is handed to every reader together
    // with the bytes.
    GenerateTypeTree(*manager, tree);
    // Two ways of reading, each in native and in swapped byte order. WriteObject swaps the bytes
    // to match the reader.
    for (TestSupport::ReaderKind kind :
         {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
    {
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*manager, TestSupport::IsSwapped(kind));
        // The copy starts at level 0 while the stored value is 2, so a reader that left the field
        // alone would be noticed.
        NetworkManager* copy = NewManager(0);
        TestSupport::ReadObject(kind, bytes, tree, *copy);
        const std::string how = TestSupport::ReaderName(kind);
        EXPECT_EQ(2, copy->GetDebugLevel()) << how;
        EXPECT_EQ(30.0f, copy->GetSendRate()) << how;
        ASSERT_EQ(1u, copy->GetAssetToPrefab().size()) << how;
        EXPECT_EQ(guid.guid, copy->GetAssetToPrefab().begin()->first.guid) << how;
        EXPECT_EQ(m_Objects[0], copy->GetAssetToPrefab().begin()->second.GetInstanceID()) << how;
    }
    // Reset has to undo all three settings: back to level 0, a send rate of 15 and an empty map.
    manager->Reset();
    EXPECT_EQ(0, manager->GetDebugLevel());
    EXPECT_EQ(15.0f, manager->GetSendRate());
    EXPECT_TRUE(manager->GetAssetToPrefab().empty());
}

// Stored records cut short give the reader's error and nothing past it; of two prefabs stored under
// one GUID the first stays.
TEST_F(NetworkManagerTest, CutRecordsAndRepeatedPrefabGUIDs)
{
    NetworkManager* manager = NewManager();
    manager->SetDebugLevel(2);
    NetworkManager::AssetToPrefab map;
    NetworkPrefabGUID first, second;
    first.guid = OstraGUID(1, 2, 3, 4);
    // The first word repeats a single byte, so the place where this GUID is stored can be found
    // with a plain byte search later on.
    second.guid = OstraGUID(0x55555555u, 0x66666666u, 0x77777777u, 0x78787878u);
    map[first] = PPtr<GameObject>(m_Objects[0]);
    map[second] = PPtr<GameObject>(m_Objects[0] + 2);
    manager->SetAssetToPrefab(map);
    TypeTree managerTree;
    GenerateTypeTree(*manager, managerTree);
    // The view belongs to no manager; only its stored form matters here.
    NetworkView* view = NewViewObject(nullptr, "Stored", 7, kStateSyncUnreliable);
    TypeTree viewTree;
    GenerateTypeTree(*view, viewTree);

    for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kSafe})
    {
        const std::string how = TestSupport::ReaderName(kind);
        // The second GUID's bytes made the first's: one entry, the first prefab's.
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*manager, false);
        const uint8_t secondBytes[4] = {0x55, 0x55, 0x55, 0x55};
        // Finds the start of the second GUID through its four equal bytes. The assertion guards
        // the copy below, which would otherwise write at the end of the buffer.
        uint8_t* at = std::search(bytes.begin(), bytes.end(), secondBytes, secondBytes + 4);
        ASSERT_NE(bytes.end(), at) << how;
        // All four words are replaced, so the record now holds two entries with the same GUID but
        // different prefabs. Both the bytes and the words are in native order, since the object
        // was written unswapped.
        std::memcpy(at, &first.guid.data[0], sizeof(first.guid.data));
        NetworkManager* copy = NewManager(0);
        TestSupport::ReadObject(kind, bytes, managerTree, *copy);
        ASSERT_EQ(1u, copy->GetAssetToPrefab().size()) << how;
        EXPECT_EQ(m_Objects[0], copy->GetAssetToPrefab().begin()->second.GetInstanceID()) << how;

        // Written again, because the bytes above have been altered.
        const dynamic_array<uint8_t> whole = TestSupport::WriteObject(*manager, false);
        const dynamic_array<uint8_t> wholeView = TestSupport::WriteObject(*view, false);
        // Three cuts: after 3 bytes, in the middle, and just 2 bytes before the end, so the data
        // runs out at different depths of the record.
        for (size_t cut : {size_t(3), whole.size() / 2, whole.size() - 2})
        {
            LogCapture log;
            dynamic_array<uint8_t> shorter(kMemTempAlloc);
            shorter.assign(whole.begin(), whole.begin() + cut);
            NetworkManager* cutCopy = NewManager(0);
            TestSupport::ReadObject(kind, shorter, managerTree, *cutCopy);
            // Exactly one message, however many fields are still to be read once the data has
            // ended.
            EXPECT_EQ(1u, LogCapture::Count("[Position out of bounds!]")) << how << " manager cut at " << cut;
            // Entries read before the cut may remain, but never more than the two that were
            // written.
            EXPECT_LE(cutCopy->GetAssetToPrefab().size(), 2u) << how << " manager cut at " << cut;
        }
        // The same for a view, whose reading goes through its own fields: once near the start and
        // once near the end.
        for (size_t cut : {size_t(2), wholeView.size() - 2})
        {
            LogCapture log;
            dynamic_array<uint8_t> shorter(kMemTempAlloc);
            shorter.assign(wholeView.begin(), wholeView.begin() + cut);
            NetworkView* cutView = NewViewObject(nullptr, "Cut", 9, kStateSyncOff);
            TestSupport::ReadObject(kind, shorter, viewTree, *cutView);
            EXPECT_EQ(1u, LogCapture::Count("[Position out of bounds!]")) << how << " view cut at " << cut;
        }
    }
}

namespace
{
// The service hook is a plain function pointer and can carry no state, so the answer it gives is
// kept in this global.
bool gQuitRequested = false;
bool QuitRequested()
{
    return gQuitRequested;
}
} // namespace

// A paused queue takes nothing from the peer; the quit step acts only when the player is quitting.
TEST_F(NetworkManagerTest, PausedQueueAndTheQuitStep)
{
    NetworkManager* server = NewManager();
    ASSERT_EQ(0, server->InitializeServer(2, 0, false));
    NetworkManager* client = NewManager();
    ASSERT_EQ(0, client->Connect("127.0.0.1", PortOf(server), 0, ""));
    // Paused before the server has been updated even once since the client's attempt, so the
    // request cannot slip through.
    server->SetMessageQueueRunning(false);
    // The client's request waits at the paused server: no player appears however long the client steps.
    for (int round = 0; round < 200; ++round)
    {
        // That something does not happen cannot be awaited, so a fixed number of rounds is run:
        // 200 with a sleep of 1 ms, long enough for a loopback connection that was not held up.
        client->NetworkUpdate();
        server->NetworkUpdate();
        RakSleep(1);
    }
    EXPECT_EQ(0, server->GetConnectionCount());
    EXPECT_FALSE(client->IsClient());
    server->SetMessageQueueRunning(true);
    // The same attempt now succeeds without a new Connect: pausing delays the packets and does not
    // drop them.
    ASSERT_TRUE(Step({server, client}, [&] { return client->IsClient() && server->GetConnectionCount() == 1; }));

    NetworkManagerServices services;
    services.getQuitRequested = &QuitRequested;
    SetNetworkManagerServices(services);
    gQuitRequested = false;
    // With the flag down the step has to leave the server running. Only the second call, with the
    // flag up, may shut it down.
    server->NetworkOnApplicationQuit();
    EXPECT_TRUE(server->IsServer());
    gQuitRequested = true;
    server->NetworkOnApplicationQuit();
    EXPECT_FALSE(server->IsServer());
    EXPECT_EQ(0, server->GetConnectionCount());
    EXPECT_EQ(0, server->GetMaxConnections());
    // The services are global, so the defaults are put back for the tests that follow.
    SetNetworkManagerServices(NetworkManagerServices());
    ASSERT_TRUE(Step({client}, [&] { return !client->IsClient(); }));
}

// The script setting reaches the allocator at once: an empty pool asks for the new minimum's batches.
TEST_F(NetworkManagerTest, TheMinimumOfViewIDsReachesTheAllocatorAtOnce)
{
    NetworkManager* manager = NewManager();
    // The pool is empty, so the whole minimum is missing: 200 / 50 gives 4 batches, 201 is rounded
    // up to 5, and 0 asks for none.
    struct Case
    {
        int minimum;
        int batches;
    } cases[] = {{200, 4}, {201, 5}, {50, 1}, {0, 0}};
    for (const Case& c : cases)
    {
        manager->SetMinimumAllocatableViewIDs(c.minimum);
        EXPECT_EQ(c.minimum, manager->GetMinimumAllocatableViewIDs());
        EXPECT_EQ(c.minimum, manager->GetAllocator().GetMinimumViewIDs());
        EXPECT_EQ(c.batches, manager->GetAllocator().ShouldRequestMoreBatches()) << c.minimum;
    }
}

TEST(NetworkViewIDAllocatorTest, BatchesRangesAndOwners)
{
    NetworkViewIDAllocator server;
    // A batch size of 50 and a minimum of 100. The last argument is the allocator's own player
    // number, -1 here and 4 for the client further down.
    server.Clear(50, 100, 0, -1);
    // Batches are numbered in the order they are given out, and the allocator remembers the player
    // of each: number 0 for player 0, number 1 for player 3.
    EXPECT_EQ(0u, server.AllocateBatch(0));
    EXPECT_EQ(1u, server.AllocateBatch(3));
    server.FeedAvailableBatchOnServer(0);
    // Batch 0 holds IDs 1 to 49: 51 short of the minimum, two more batches.
    EXPECT_EQ(2, server.ShouldRequestMoreBatches());
    std::vector<uint32_t> ids;
    // One draw more than the 49 IDs in the pool, so the last one shows what an empty pool returns.
    for (int i = 0; i < 50; ++i)
        ids.push_back(server.AllocateViewID().GetIDValue());
    EXPECT_EQ(1u, ids.front());
    EXPECT_EQ(49u, ids[48]);
    EXPECT_EQ(0u, ids[49]) << "an empty pool gives the unassigned ID";
    NetworkViewID scene;
    scene.SetSceneID(7);
    NetworkViewID allocated;
    // The owner is found from the batch, which is the ID divided by 50: 49 lies in batch 0 of
    // player 0, 50 and 99 in batch 1 of player 3. 100 would be in batch 2, which nobody has been
    // given, so the answer is -1.
    struct Case
    {
        uint32_t id;
        int owner;
    } cases[] = {{1, 0}, {49, 0}, {50, 3}, {99, 3}, {100, -1}};
    for (const Case& c : cases)
    {
        allocated.SetAllocatedID(c.id);
        EXPECT_EQ(c.owner, server.FindOwner(allocated)) << c.id;
    }
    // Scene IDs come from no batch and belong to the server, player 0.
    EXPECT_EQ(0, server.FindOwner(scene));

    NetworkViewIDAllocator client;
    client.Clear(50, 100, 0, 4);
    // Batch 2 covers the IDs 100 to 149, so the first ID drawn below is 2 * 50 = 100.
    client.FeedAvailableBatchOnClient(2);
    client.AddRequestedBatches(1);
    // 50 available and one batch on its way: 100, enough.
    EXPECT_EQ(0, client.ShouldRequestMoreBatches());
    allocated.SetAllocatedID(120);
    // 120 lies in the client's own batch 2, so the answer is its own number. A client knows no
    // other batches and takes every other ID, such as 20, to be the server's.
    EXPECT_EQ(4, client.FindOwner(allocated));
    allocated.SetAllocatedID(20);
    EXPECT_EQ(0, client.FindOwner(allocated));
    EXPECT_EQ(100u, client.AllocateViewID().GetIDValue());
    // A batch number from a peer whose IDs lie past what the wire carries gives no IDs.
    NetworkViewIDAllocator far;
    far.Clear(50, 1, 0, 1);
    // The first ID of this batch would be 0xFFFFFFFF * 50, which does not fit into 32 bits. The
    // batch has to be refused; a wrapped product would yield IDs that belong to somebody else.
    far.FeedAvailableBatchOnClient(0xFFFFFFFFu);
    EXPECT_TRUE(far.AllocateViewID().IsUnassigned());
    // A zero batch size is taken as one.
    far.Clear(0, 1, 0, 1);
    EXPECT_EQ(1, far.GetBatchSize());
}

// A server publishes itself on our loopback master server and a client's query finds it.
TEST_F(NetworkManagerTest, MasterServerRegistersAndListsHosts)
{
    TestServers::LoopbackMasterServer master;
    ASSERT_TRUE(master.Start());
    const SystemAddress masterAddress("127.0.0.1", master.Port());
    // This message is not among the six the fixture registers, so it is added here, and the
    // handler tables are built again to include it.
    GameObject::RegisterMessageHandler(EventRecorder::GetClassIDStatic(), kMasterServerEvent, &EventRecorder::Record, 0);
    GameObject::InitializeMessageHandlers();

    NetworkManager* server = NewManager();
    // The interface is not told which server it publishes; it finds the manager through the
    // context, so the slot stays filled for the whole test.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, server);
    MasterServerInterface* registry = static_cast<MasterServerInterface*>(
        Object::Produce(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(registry->GetInstanceID());
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, registry);
    registry->SetMasterServerAddress(masterAddress);

    LogCapture log;
    // Three refusals with an event each: 0 for the empty game type, 1 for the empty game name, and
    // 2 because the server has not been started yet. This is why InitializeServer comes only
    // afterwards.
    registry->RegisterHost("", "Game", "");
    registry->RegisterHost("Type", "", "");
    registry->RegisterHost("Type", "Game", "");
    EXPECT_EQ((std::vector<Event>{{"OnMasterServerEvent", 0}, {"OnMasterServerEvent", 1}, {"OnMasterServerEvent", 2}}),
              EventRecorder::Events());
    EventRecorder::Events().clear();

    ASSERT_EQ(0, server->InitializeServer(8, 0, false));
    // Three players: the row counts the server among them unless it is dedicated.
    std::vector<NetworkManager*> players;
    for (int i = 0; i < 3; ++i)
    {
        players.push_back(NewManager());
        ASSERT_EQ(0, players.back()->Connect("127.0.0.1", PortOf(server), 0, "")) << i;
    }
    // Clients and server have to be stepped together, or the handshakes would stall halfway.
    std::vector<NetworkManager*> everyone = players;
    everyone.push_back(server);
    ASSERT_TRUE(Step(everyone, [&] { return server->GetConnectionCount() == 3; }));
    registry->RegisterHost("Fuzzy Racing", "Test Game", "two words");
    // Step knows only network managers, so the condition updates the interface. The server is
    // stepped as well, since the registration goes out through its peer. The row ID stays negative
    // until the master server has answered.
    ASSERT_TRUE(Step({server}, [&] {
        registry->NetworkUpdate();
        return registry->GetRowID() >= 0;
    }));
    EXPECT_TRUE(registry->IsRegistered());
    EXPECT_TRUE(Saw({"OnMasterServerEvent", 3}));
    // One registration a second: this one sends nothing.
    registry->RegisterHost("Fuzzy Racing", "Test Game", "two words");
    DataStructures::Table table;
    ASSERT_TRUE(master.CopyTable("Fuzzy Racing", table));
    ASSERT_EQ(1u, table.GetRowCount());
    const DataStructures::Table::Row* row = table.GetRowByIndex(0, nullptr);
    // Guards the cell indexes used below, the highest of which is 11.
    ASSERT_GE(row->cells.size(), 12u);
    // The master server's own four columns, the registration's eight cells, the sender's GUID.
    ASSERT_EQ(13u, table.GetColumnCount());
    const char* const cellNames[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                                     "IP address", "Port", "Comment"};
    // The registration's own cells start at column 4, behind the four of the master server.
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_STREQ(cellNames[i], table.ColumnName(4 + i)) << i;
    EXPECT_EQ((std::vector<unsigned char>{2, 0, 0}), master.LastUpdateVersion());
    // Still 1, which shows that the second RegisterHost call sent nothing.
    EXPECT_EQ(1.0, row->cells[2].i) << "updates";
    EXPECT_EQ("Test Game", row->cells[5].c);
    // Three clients and the server itself make 4 players. The limit grows by one in the same way,
    // from 8 to 9.
    EXPECT_EQ(4.0, row->cells[6].i);
    EXPECT_EQ(9.0, row->cells[7].i);
    EXPECT_EQ((double)server->GetPort(), row->cells[10].i);
    EXPECT_EQ("two words", row->cells[11].c);
    // Addresses are stored in slots of 16 bytes each, so the length of the cell has to be a
    // multiple of 16.
    EXPECT_EQ(0u, row->cells[9].c.size() % 16);

    // The row as a dedicated server publishes it.
    registry->SetDedicatedServer(true);
    server->SetSendRate(15.0f);
    registry->SendHostUpdate();
    // The update count in cell 2 tells when the new row has arrived. The table is copied afresh in
    // each round because the copy does not follow later changes.
    ASSERT_TRUE(Step({server}, [&] {
        registry->NetworkUpdate();
        DataStructures::Table now;
        return master.CopyTable("Fuzzy Racing", now) && now.GetRowByIndex(0, nullptr)->cells[2].i == 2.0;
    }));
    ASSERT_TRUE(master.CopyTable("Fuzzy Racing", table));
    // A dedicated server does not play, so the counts drop back to 3 players and a limit of 8.
    EXPECT_EQ(3.0, table.GetRowByIndex(0, nullptr)->cells[6].i);
    EXPECT_EQ(8.0, table.GetRowByIndex(0, nullptr)->cells[7].i);
    // An update without a change sends nothing: the next changed one is the row's third.
    registry->SendHostUpdate();
    registry->SetDedicatedServer(false);
    registry->SendHostUpdate();
    ASSERT_TRUE(Step({server}, [&] {
        registry->NetworkUpdate();
        DataStructures::Table now;
        return master.CopyTable("Fuzzy Racing", now) && now.GetRowByIndex(0, nullptr)->cells[6].i == 4.0;
    }));
    ASSERT_TRUE(master.CopyTable("Fuzzy Racing", table));
    // Three updates in all: the registration, the change to dedicated and the change back. The
    // repeated call in between would have made it 4.
    EXPECT_EQ(3.0, table.GetRowByIndex(0, nullptr)->cells[2].i);
    // Back to dedicated, because the browser's checks below expect 3 players and a limit of 8.
    registry->SetDedicatedServer(true);
    registry->SendHostUpdate();
    ASSERT_TRUE(Step({server}, [&] {
        registry->NetworkUpdate();
        DataStructures::Table now;
        return master.CopyTable("Fuzzy Racing", now) && now.GetRowByIndex(0, nullptr)->cells[6].i == 3.0;
    }));

    // Another game's query, through the client peer of its own interface.
    MasterServerInterface* browser = static_cast<MasterServerInterface*>(
        Object::Produce(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(browser->GetInstanceID());
    browser->SetMasterServerAddress(masterAddress);
    EventRecorder::Events().clear();
    browser->QueryHostList("Fuzzy Racing");
    // No network manager takes part: the browser has a peer of its own, which the condition
    // updates. Event 4 reports that the host list has arrived.
    ASSERT_TRUE(Step({}, [&] {
        browser->NetworkUpdate();
        return Saw({"OnMasterServerEvent", 4});
    }));
    const std::vector<HostData> hosts = browser->PollHostList();
    ASSERT_EQ(1u, hosts.size());
    EXPECT_EQ("Fuzzy Racing", hosts[0].gameType);
    EXPECT_EQ("Test Game", hosts[0].gameName);
    EXPECT_EQ(3, hosts[0].connectedPlayers);
    EXPECT_EQ(8, hosts[0].playerLimit);
    EXPECT_EQ(server->GetPort(), hosts[0].port);
    EXPECT_EQ("two words", hosts[0].comment);
    EXPECT_FALSE(hosts[0].passwordProtected);
    // The GUID lets another game connect through NAT punch-through later on, so it has to be
    // exactly the server's.
    EXPECT_EQ(server->GetGUID(), hosts[0].guid);

    // A text from the master server arrives whole.
    master.SendText(SystemAddress("127.0.0.1", server->GetPort()), "maintenance at noon");
    ASSERT_TRUE(Step({server}, [&] { return LogCapture::Count("Message from master server: maintenance at noon") == 1; }));

    // Unregistering removes the row.
    registry->UnregisterHost();
    // The row ID is dropped at once on this side. The row at the master server goes when the
    // message gets there, so that is awaited.
    EXPECT_EQ(-1, registry->GetRowID());
    ASSERT_TRUE(Step({server}, [&] {
        DataStructures::Table now;
        return master.CopyTable("Fuzzy Racing", now) && now.GetRowCount() == 0;
    }));
    browser->Disconnect();
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
}

// Host list rows as a master server may send them, and its redirect, handed to the client directly.
TEST_F(NetworkManagerTest, MasterServerRowsAndRedirect)
{
    TestServers::LoopbackMasterServer master;
    ASSERT_TRUE(master.Start());
    MasterServerInterface* browser = static_cast<MasterServerInterface*>(
        Object::Produce(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(browser->GetInstanceID());
    // Nothing has to listen at this address. It is set as the master server and also given as the
    // sender of the packets below, which are handed over without a socket.
    const SystemAddress away("127.0.0.1", 9);
    browser->SetMasterServerAddress(away);

    DataStructures::Table table;
    // The same 13 columns as a real row: 5 is the game name, 9 holds the packed addresses as
    // binary data, 10 the port, 11 the comment and 12 the GUID.
    for (int i = 0; i < 13; ++i)
        table.AddColumn(("c" + std::to_string(i)).c_str(),
                        i == 9 ? DataStructures::Table::BINARY
                               : (i == 5 || i == 11 || i == 12) ? DataStructures::Table::STRING
                                                                : DataStructures::Table::NUMERIC);
    // Four rows, two of them usable. "whole" has two slots of 16 bytes, each an address of 8
    // characters padded with 8 zeros. "odd" has 20 bytes, no multiple of 16, so it keeps its place
    // in the list without addresses. The nameless row and the one with port 0 are left out
    // altogether.
    struct Row
    {
        const char* name;
        std::string addresses;
        double port;
    } rows[] = {
        {"whole", std::string("10.0.0.5") + std::string(8, '\0') + "10.0.0.6" + std::string(8, '\0'), 25000},
        {"odd", std::string(20, 'x'), 25001},
        {"", std::string(16, '1'), 25002},
        {"no port", std::string(16, '2'), 0},
    };
    for (unsigned r = 0; r < 4; ++r)
    {
        DataStructures::Table::Row* row = table.AddRow(r + 1);
        row->cells.resize(13);
        // An empty name leaves the cell unset, as a row without a name would arrive.
        if (rows[r].name[0] != '\0')
            row->cells[5].Set(rows[r].name);
        row->cells[9].Set(rows[r].addresses.data(), (int)rows[r].addresses.size());
        row->cells[10].Set(rows[r].port);
        row->cells[12].Set("42");
    }
    RakNet::BitStream reply;
    reply.Write((unsigned char)ID_DATABASE_QUERY_REPLY);
    TableSerializer::SerializeTable(&table, &reply);
    Packet packet;
    packet.systemAddress = away;
    // The packet only points into the stream's buffer, so the stream has to stay alive and
    // unchanged while the packet is processed.
    packet.data = reply.GetData();
    packet.length = reply.GetNumberOfBytesUsed();
    LogCapture log;
    browser->ProcessPacket(&packet);
    const std::vector<HostData> hosts = browser->PollHostList();
    ASSERT_EQ(2u, hosts.size());
    EXPECT_EQ((std::vector<std::string>{"10.0.0.5", "10.0.0.6"}), hosts[0].IP);
    EXPECT_TRUE(hosts[1].IP.empty());
    EXPECT_EQ(1u, LogCapture::Count("Malformed data inside IP information packet. Size was 20"));
    // One message for each of the two rows that were left out.
    EXPECT_EQ(2u, LogCapture::Count("Received malformed data in the host list from the master server"));

    // A text whose length runs past the packet is not read.
    const unsigned char text[] = {kMsgMasterText, 0, 0, 0, 9, 'a', 'b'};
    packet.data = const_cast<unsigned char*>(text);
    packet.length = sizeof(text);
    browser->ProcessPacket(&packet);
    EXPECT_EQ(0u, LogCapture::Count("Message from master server"));

    // The redirect moves the next queries to the new master server, which answers them.
    RakNet::BitStream redirect;
    redirect.Write((unsigned char)kMsgMasterRedirect);
    // RakNet streams carry binary addresses with all bits inverted, so they are inverted by hand
    // here. Two pairs of address and port follow one another: first the new master server, then
    // the facilitator.
    redirect.Write(~SystemAddress("127.0.0.1", 0).binaryAddress);
    redirect.Write((uint16_t)master.Port());
    redirect.Write(~SystemAddress("127.0.0.1", 0).binaryAddress);
    redirect.Write((uint16_t)50006);
    // The network manager moves to the redirect's facilitator.
    NetworkManager* manager = NewManager();
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    // Asked before the redirect, while the old address is set, where it gets no answer. The
    // redirect has to carry this pending query over to the new master server.
    browser->QueryHostList("Somewhere");
    packet.data = redirect.GetData();
    packet.length = redirect.GetNumberOfBytesUsed();
    EventRecorder::Events().clear();
    GameObject::RegisterMessageHandler(EventRecorder::GetClassIDStatic(), kMasterServerEvent, &EventRecorder::Record, 0);
    GameObject::InitializeMessageHandlers();
    browser->ProcessPacket(&packet);
    EXPECT_EQ(SystemAddress("127.0.0.1", master.Port()), browser->GetMasterServerAddress());
    // The address used before the redirect is kept next to the new one.
    EXPECT_EQ(away, browser->GetOldMasterServerAddress());
    EXPECT_EQ(SystemAddress("127.0.0.1", 50006), manager->GetFacilitatorAddress(false));
    // The new master server has no games of this type and says so. That reply proves that the
    // query really reached it.
    ASSERT_TRUE(Step({}, [&] {
        browser->NetworkUpdate();
        return LogCapture::Count("Unkown game type") == 1;
    }));
    browser->Disconnect();
}

// A view's state goes from the server to the client at the send rate: first in full, then only what
// changed; a client cannot move a view it does not own.
TEST_F(NetworkManagerTest, ViewStatesTravelFromTheOwnerOnly)
{
    // Both modes run through the same steps, each with a fresh server and client.
    for (int mode : {kStateSyncReliableDeltaCompressed, kStateSyncUnreliable})
    {
        LogCapture log;
        NetworkManager* server = NewManager(2);
        // At 500 sends a second a state may go out every 2 ms, about once per round of Step, so
        // the waits stay short.
        server->SetSendRate(500.0f);
        ASSERT_EQ(0, server->InitializeServer(2, 0, false));
        NetworkManager* client = NewManager(2);
        ASSERT_EQ(0, client->Connect("127.0.0.1", PortOf(server), 0, ""));
        ASSERT_TRUE(Step({server, client}, [&] { return client->IsClient(); }));
        // The two views belong together only through the equal scene ID 3. Each one is joined to
        // its own manager, as it would be in two separate processes.
        NetworkView* sent = NewViewObject(server, "Sent", 3, mode);
        NetworkView* seen = NewViewObject(client, "Seen", 3, mode);
        // A scene view belongs to the server. The server's own view therefore reports the server's
        // address, while the client's copy reports the empty address.
        EXPECT_EQ(server->GetOwnAddress(), sent->GetOwnerAddress());
        EXPECT_EQ(SystemAddress(), seen->GetOwnerAddress());

        const Quaternionf turned(0.0f, 0.6f, 0.0f, 0.8f);
        // The second place differs from the first in y alone, so in the delta mode little more
        // than that value has to travel. The third returns to zero, which shows that a zero is
        // sent like any other changed value.
        const Vector3f places[] = {Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, -2.5f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f)};
        for (const Vector3f& place : places)
        {
            TransformOf(sent).SetLocalTRS(place, turned, Vector3f(2.0f, 2.0f, 2.0f));
            ASSERT_TRUE(Step({server, client}, [&] {
                // Compared exactly: the values travel as full floats, with no rounding on the way.
                const Vector3f p = TransformOf(seen).GetLocalPosition();
                return p.x == place.x && p.y == place.y && p.z == place.z;
            })) << mode << " " << place.y;
            EXPECT_EQ(turned.y, TransformOf(seen).GetLocalRotation().y) << mode;
            EXPECT_EQ(2.0f, TransformOf(seen).GetLocalScale().z) << mode;
        }
        EXPECT_TRUE(seen->GetInitialStateReceived()) << mode;
        // The full state goes out once; the later places arrive as ordinary updates.
        EXPECT_EQ(1u, LogCapture::Count("Sending generic initial state update, broadcast on, view ID 'SceneID: 3 Level "
                                        "Prefix: 0'"))
            << mode;

        // The client's word for the server's view is refused and leaves the server's state alone.
        RakNet::BitStream forged;
        // The client's copy is moved first, so that its state differs from the server's. Otherwise
        // a state wrongly accepted would leave no trace.
        TransformOf(seen).SetLocalTRS(Vector3f(9.0f, 9.0f, 9.0f), turned, Vector3f(1.0f, 1.0f, 1.0f));
        seen->Pack(forged, nullptr, nullptr, 0, kMsgViewStateFull);
        // Sent through the bare peer, because the client's manager would not send the state of a
        // view it does not own. The first player address of a client is the server's.
        ASSERT_TRUE(client->GetPeer()->Send(&forged, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                            client->GetPlayerAddresses()[0].address, false));
        ASSERT_TRUE(Step({server, client}, [&] { return LogCapture::Count("which does not own it") == 1; })) << mode;
        // The last place was the origin, so 0 means untouched and 9 would mean that the client's
        // state had been applied.
        EXPECT_EQ(0.0f, TransformOf(sent).GetLocalPosition().x) << mode;
        // Nor for a view whose ID comes from the server's own batch.
        const NetworkViewID allocated = server->AllocateViewID();
        // The same two views go on under an ID from the server's batch. Now the owner follows from
        // the batch and no longer from the rule for scene IDs.
        sent->SetViewID(allocated);
        seen->SetViewID(allocated);
        RakNet::BitStream forgedAllocated;
        seen->Pack(forgedAllocated, nullptr, nullptr, 0, kMsgViewStateFull);
        ASSERT_TRUE(client->GetPeer()->Send(&forgedAllocated, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                            client->GetPlayerAddresses()[0].address, false));
        ASSERT_TRUE(Step({server, client}, [&] {
            return LogCapture::Count("State update for view ID " + allocated.ToString() + " from") == 1;
        })) << mode;
        EXPECT_EQ(0.0f, TransformOf(sent).GetLocalPosition().x) << mode;
        // Both managers live on until TearDown, so their connections are closed before the next
        // mode starts its own pair.
        server->Disconnect(0, true);
        client->Disconnect(0, true);
    }
}

// Packing and unpacking between two views without a connection.
TEST_F(NetworkManagerTest, ViewStatesPackAndUnpack)
{
    LogCapture log;
    NetworkView* from = NewViewObject(nullptr, "From", 7, kStateSyncReliableDeltaCompressed);
    NetworkView* to = NewViewObject(nullptr, "To", 7, kStateSyncReliableDeltaCompressed);
    TransformOf(from).SetLocalTRS(Vector3f(4.0f, 5.0f, 6.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
                                  Vector3f(1.0f, 1.0f, 1.0f));
    // Reads a packed state as a receiver does. The stream borrows the bytes without copying them,
    // skips the ten that Pack puts in front of the view ID, and reads the ID, because Unpack
    // starts right behind it. The message ID is passed separately. A failed ASSERT leaves only
    // this lambda, not the test.
    auto deliver = [&](RakNet::BitStream& stream, int id) {
        RakNet::BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed(), false);
        in.IgnoreBytes(10);
        NetworkViewID read;
        ASSERT_TRUE(read.Read(in));
        EXPECT_EQ(from->GetViewID(), read);
        to->Unpack(in, NetworkMessageInfo(), id);
    };

    // An update before any full state is dropped in the delta mode.
    RakNet::BitStream stream;
    std::vector<char> state;
    // Without an earlier state to compare with, everything is written. What was written is also
    // recorded in the second argument, as the base for the next delta.
    EXPECT_TRUE(from->Pack(stream, &state, nullptr, 0, kMsgViewState));
    deliver(stream, kMsgViewState);
    EXPECT_EQ(1u, LogCapture::Count("but no initial state has ever been sent. Ignoring message."));
    EXPECT_EQ(0.0f, TransformOf(to).GetLocalPosition().x);

    // The same bytes as before, this time delivered as a full state. That is accepted, and from
    // here on updates are accepted too.
    deliver(stream, kMsgViewStateFull);
    EXPECT_EQ(5.0f, TransformOf(to).GetLocalPosition().y);
    // Against its own state nothing changed: nothing to send.
    std::vector<char> again;
    // The record of the first Pack serves as the earlier state. Nothing has moved, so Pack returns
    // false and the caller has nothing to send.
    EXPECT_FALSE(from->Pack(stream, &again, state.data(), (int)state.size(), kMsgViewState));
    TransformOf(from).SetLocalTRS(Vector3f(4.0f, 5.5f, 6.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
                                  Vector3f(1.0f, 1.0f, 1.0f));
    // Only y has changed, from 5 to 5.5. The stream is used again and read from its beginning, so
    // Pack has to start it afresh instead of appending to it.
    EXPECT_TRUE(from->Pack(stream, &again, state.data(), (int)state.size(), kMsgViewState));
    deliver(stream, kMsgViewState);
    EXPECT_EQ(5.5f, TransformOf(to).GetLocalPosition().y);
    // z is not part of the delta. Its 6 has to survive from the full state.
    EXPECT_EQ(6.0f, TransformOf(to).GetLocalPosition().z);

    // A state cut short moves nothing.
    RakNet::BitStream cut(stream.GetData(), 13, true);
    deliver(cut, kMsgViewStateFull);
    EXPECT_EQ(5.5f, TransformOf(to).GetLocalPosition().y);

    // Groups stay within 0-31; nothing observed packs nothing.
    from->SetGroup(32);
    EXPECT_EQ(1u, LogCapture::Count("Groups must be between 0 and 31."));
    // A group out of range is refused and not cut to fit, so the view keeps its earlier group, 0.
    EXPECT_EQ(0u, from->GetGroup());
    // With nothing to observe, Pack returns false even for a full state.
    from->SetObserved(nullptr);
    EXPECT_FALSE(from->Pack(stream, &again, nullptr, 0, kMsgViewStateFull));
}

// The server keeps buffered RPCs for late joiners until they are removed; a client removes only its own.
TEST_F(NetworkManagerTest, BufferedRPCsReachLateJoinersUntilRemoved)
{
    LogCapture log;
    // Script functions have to be known by name before they can be called over the network.
    NetworkManager::RegisterScriptRPC("Buffered");
    NetworkManager* server = NewManager(2);
    ASSERT_EQ(0, server->InitializeServer(4, 0, false));
    NetworkViewID first, second;
    first.SetSceneID(1);
    second.SetSceneID(2);
    RakNet::BitStream call;
    first.Write(call);
    // The call mode is written into the call as 3 bits, enough for 0 to 7, with the value taken
    // from the low end of the byte. Mode 6 has the server keep the call.
    const unsigned char mode = 6;
    call.WriteBits(&mode, 3, true);
    server->PerformRPC("Buffered", 6, call, first, 0);
    server->PerformRPC("Buffered", 6, call, second, 3);
    // Mode 2 is sent without being kept, so only two of the three calls are in the buffer.
    server->PerformRPC("Buffered", 2, call, second, 3);
    EXPECT_EQ(2u, server->GetBufferedRPCCount());

    // A late joiner gets the buffered calls; it has no view for them and says so.
    NetworkManager* client = NewManager(2);
    // The late joiner's one view has ID 9. The buffered calls are for the views 1 and 2, so each
    // of them ends in a message that can be counted.
    NewViewObject(client, "Late", 9, kStateSyncOff);
    ASSERT_EQ(0, client->Connect("127.0.0.1", PortOf(server), 0, ""));
    ASSERT_TRUE(Step({server, client}, [&] {
        return LogCapture::Count("Could't invoke RPC function 'Buffered' because the networkView") == 2;
    }));

    // The client's own call, relayed and buffered with its player ID.
    NetworkView* clientView = NewViewObject(client, "Own", 4, kStateSyncOff);
    NewViewObject(server, "Own", 4, kStateSyncOff);
    RakNet::BitStream own;
    clientView->GetViewID().Write(own);
    own.WriteBits(&mode, 3, true);
    client->PerformRPC("Buffered", 6, own, clientView->GetViewID(), 0);
    // The two calls of the server and the relayed one of the client.
    ASSERT_TRUE(Step({server, client}, [&] { return server->GetBufferedRPCCount() == 3; }));

    // The client asks to drop every player's calls: the server drops only the client's.
    client->RemoveRPCs(-1, NetworkViewID(), ~0u);
    ASSERT_TRUE(Step({server, client}, [&] { return server->GetBufferedRPCCount() == 2; }));
    EXPECT_EQ(1u, LogCapture::Count("Player 1 asked to remove the RPCs of player -1; only its own are removed."));

    // The rows run one after the other on the same buffer, which starts with two calls of player
    // 0: one for view 1 in group 0, one for view 2 in group 3. Bit n of the mask selects group n,
    // so 1 << 3 with view 2 removes the second call, and the last row removes the first.
    struct Case
    {
        int player;
        uint32_t viewID;
        uint32_t mask;
        size_t left;
    } cases[] = {
        {-1, 0, 0u, 2},          // no group in the mask
        {5, 0, ~0u, 2},          // nobody's calls
        {-1, 2, 1u << 3, 1},     // the view's call in group 3
        {0, 0, ~0u, 0},          // the server's own
    };
    for (const Case& c : cases)
    {
        NetworkViewID id;
        if (c.viewID != 0)
            id.SetSceneID(c.viewID);
        server->RemoveRPCs(c.player, id, c.mask);
        EXPECT_EQ(c.left, server->GetBufferedRPCCount()) << c.player << " " << c.viewID << " " << c.mask;
    }
    server->Disconnect(0, true);
    client->Disconnect(0, true);
}

// A prefab instantiated over the network: the same view IDs on both peers, its clone buffered for
// later players; destroyed everywhere by its owner only.
TEST_F(NetworkManagerTest, InstantiatedPrefabsShareTheirViewIDs)
{
    LogCapture log;
    NetworkManager* server = NewManager(1);
    NetworkManager* client = NewManager(1);
    // The prefab: a view on its root and one on its child.
    NetworkView* rootView = NewViewObject(nullptr, "Prefab", 0, kStateSyncOff);
    NetworkView* childView = NewViewObject(nullptr, "Prefab Child", 0, kStateSyncOff);
    // The child belongs to the prefab through its transform, so instantiating the root brings both
    // views along.
    TransformOf(childView).SetParent(&TransformOf(rootView));
    GameObject* prefab = rootView->GetGameObjectPtr();
    NetworkManager::AssetToPrefab map;
    NetworkPrefabGUID guid;
    guid.guid = OstraGUID(1, 2, 3, 4);
    map[guid] = PPtr<GameObject>(prefab);
    // What travels is the GUID, not the object. Each peer looks it up in its own map, so every one
    // of them needs the entry.
    server->SetAssetToPrefab(map);
    client->SetAssetToPrefab(map);

    EXPECT_EQ(nullptr, server->Instantiate(*prefab, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0));
    EXPECT_EQ(1u, LogCapture::Count("Failed Network.Instantiate because we are not connected."));
    ASSERT_EQ(0, server->InitializeServer(2, 0, false));
    // A proper object, but not in the map. There is no GUID to send for it, so the call is refused
    // although the server is running.
    GameObject& stranger = CreateGameObject("Not a prefab", "Transform", nullptr);
    m_Objects.push_back(stranger.GetInstanceID());
    EXPECT_EQ(nullptr, server->Instantiate(stranger, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0));
    EXPECT_EQ(1u, LogCapture::Count("The object Not a prefab must be a prefab in the project view."));

    // Payloads whose view-ID count runs past what they hold make nothing.
    struct Forged
    {
        const char* what;
        // The count that is announced. It is set independently of the IDs really written, which is
        // the whole point of these rows.
        uint32_t count;
        std::vector<uint32_t> allocatedIDs;
    } forged[] = {
        {"a billion IDs, none there", 1000000000u, {}},
        {"three IDs, bits for two", 3u, {1u, 2u}},
        // One long ID fills the bits two short ones would: the second read runs out.
        {"two IDs, one there", 2u, {70000u}},
    };
    for (const Forged& f : forged)
    {
        const char* const refusal = "Network.Instantiate received a payload that does not hold what it announces.";
        // One capture spans all the rows, so each row checks that the count grew by one and not
        // that it is one.
        const size_t refusedBefore = LogCapture::Count(refusal);
        RakNet::BitStream payload;
        BitstreamPacker packer(payload, false);
        uint32_t group = 0, count = f.count;
        uint8_t index = 255;
        float values[7] = {0, 0, 0, 0, 0, 0, 1};
        // The order has to be that of the receiver: group, the four words of the GUID, the index
        // byte, seven floats for position and rotation, the number of view IDs and then the IDs.
        // The last float is 1, which makes the rotation the identity.
        packer.Serialize(group);
        for (uint32_t word : guid.guid.data)
            packer.Serialize(word);
        packer.Serialize(index);
        for (float& v : values)
            packer.Serialize(v);
        packer.Serialize(count);
        for (uint32_t value : f.allocatedIDs)
        {
            NetworkViewID id;
            id.SetAllocatedID(value);
            packer.Serialize(id);
        }
        // Called directly with the server's own address as the sender, so that the payload is
        // judged without a network in between.
        EXPECT_EQ(nullptr, server->NetworkInstantiateImpl(payload, server->GetOwnAddress(), 0, -1)) << f.what;
        EXPECT_EQ(refusedBefore + 1, LogCapture::Count(refusal)) << f.what;
        NetworkViewID id;
        // Looks for the first ID the payload held, or for 1 if it held none. No view may be left
        // under it from a clone begun and then given up.
        id.SetAllocatedID(f.allocatedIDs.empty() ? 1u : f.allocatedIDs[0]);
        EXPECT_EQ(nullptr, server->ViewIDToNetworkView(id)) << f.what;
    }

    // The server draws the view IDs from its own batch. The refused payloads above used none of
    // them, so the clone's root gets 1 and its child 2.
    Object* clone = server->Instantiate(*prefab, Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(nullptr, clone);
    m_Objects.push_back(clone->GetInstanceID());
    NetworkViewID first, second;
    first.SetAllocatedID(1);
    second.SetAllocatedID(2);
    for (const NetworkViewID& id : {first, second})
        ASSERT_NE(nullptr, server->ViewIDToNetworkView(id)) << id.ToString();
    // The clone is kept as a single buffered call, although it carries two views.
    EXPECT_EQ(1u, server->GetBufferedRPCCount());

    // A player who comes later gets the clone from the buffer, with the same IDs.
    ASSERT_EQ(0, client->Connect("127.0.0.1", PortOf(server), 0, ""));
    ASSERT_TRUE(Step({server, client}, [&] { return client->IsClient(); }));
    // Waits for the child's view, whose ID comes second. The prefab's views do not synchronise, so
    // they are found in the list of such views.
    ASSERT_TRUE(Step({server, client}, [&] {
        for (NetworkView* view : client->GetViews(NetworkManager::kNonSyncViews))
            if (view->GetViewID() == second)
                return true;
        return false;
    }));
    NetworkView* seen = client->ViewIDToNetworkView(first);
    ASSERT_NE(nullptr, seen);
    // The clone was made by the client while it handled the call, so the test has to note it for
    // TearDown itself.
    m_Objects.push_back(seen->GetGameObjectPtr()->GetInstanceID());
    EXPECT_EQ(3.0f, TransformOf(seen).GetPosition().z);
    ASSERT_NE(nullptr, client->ViewIDToNetworkView(second));
    EXPECT_EQ(1u, LogCapture::Count("Added RPC '__RPCNetworkInstantiate' to buffer."));
    // A third peer's clone carries the same two IDs, the root's first.
    NetworkManager* third = NewManager(1);
    third->SetAssetToPrefab(map);
    ASSERT_EQ(0, third->Connect("127.0.0.1", PortOf(server), 0, ""));
    ASSERT_TRUE(Step({server, client, third}, [&] { return third->ViewIDToNetworkView(second) != nullptr; }));
    NetworkView* thirdRoot = third->ViewIDToNetworkView(first);
    ASSERT_NE(nullptr, thirdRoot);
    m_Objects.push_back(thirdRoot->GetGameObjectPtr()->GetInstanceID());
    // Equal IDs alone do not show that they went to the right views. The parent link proves that
    // the first ID is on the root and the second on the child.
    EXPECT_EQ(&TransformOf(thirdRoot), TransformOf(third->ViewIDToNetworkView(second)).GetParent());
    third->Disconnect(0, true);

    // The client may not destroy the server's object: its own copy goes, the server's stays.
    client->DestroyDelayed(first);
    ASSERT_TRUE(Step({server, client}, [&] { return LogCapture::Count("which it does not own. Ignored.") == 1; }));
    EXPECT_NE(nullptr, server->ViewIDToNetworkView(first));
    // The server's destroy removes it on both sides (the client's copy is already gone).
    server->DestroyDelayed(first);
    // Locally the destroy takes effect at once. The client gets the order as well, and since its
    // copy is gone it can only report that it found no such view.
    EXPECT_EQ(nullptr, server->ViewIDToNetworkView(first));
    ASSERT_TRUE(Step({server, client}, [&] {
        return LogCapture::Count("Couldn't perform remote Network.Destroy because the network view 'AllocatedID: 1'") == 1;
    }));
    server->Disconnect(0, true);
    client->Disconnect(0, true);
}

namespace
{
// Stands in for the physics module: one body's state, read and written through slots 2 and 1.
class BodyStates : public IPhysics
{
public:
    RigidBodyState state = {};
    // Lets the test see that the serializer passes on the very body it was given.
    const Rigidbody* lastSet = nullptr;
    void SetRigidBodyState(Rigidbody& body, const RigidBodyState& s) override
    {
        state = s;
        lastSet = &body;
    }
    void GetRigidBodyState(const Rigidbody&, RigidBodyState* out) override { *out = state; }
    // The remaining functions of the interface are not used by the serializers and exist so that
    // the class can be instantiated.
    void* CreateNxMeshFromOstraMesh(Mesh*, bool, const Matrix4x4f&, int) override { return nullptr; }
    void ReleaseNxTriangleMesh(void*) override {}
    void ReleaseNxConvexMesh(void*) override {}
    void* CreateNxMeshFromNxStream(bool, const uint8_t*, size_t) override { return nullptr; }
};

// Stands in for the animation module: two states of one component.
class AnimationStates : public IAnimationStateNetworkProvider
{
public:
    // The first state differs from zero in every field, so clearing it and reading it back is
    // visible. The second is all zero.
    AnimationStateForNetwork states[2] = {{true, 1.0f, 0.5f}, {false, 0.0f, 0.0f}};
    int GetNetworkAnimationStateCount(Animation&) override { return 2; }
    void GetNetworkAnimationState(Animation&, AnimationStateForNetwork* out, int count) override
    {
        // The count is the one reported above, 2, which keeps the loop inside the array.
        for (int i = 0; i < count; ++i)
            out[i] = states[i];
    }
    void SetNetworkAnimationState(Animation&, const AnimationStateForNetwork* in, int count) override
    {
        for (int i = 0; i < count; ++i)
            states[i] = in[i];
    }
};
} // namespace

// The body and animation serializers go through the modules' interfaces, delta against the last
// state, and apply nothing when the state is cut short.
TEST(NetworkStateSerializers, BodiesAndAnimationsTravelThroughTheModules)
{
    BodyStates physics;
    AnimationStates animation;
    SetIPhysics(&physics);
    SetIAnimationStateNetworkProvider(&animation);
    char bodyStandIn = 0, animationStandIn = 0;
    // The two references point at single chars, not at real components. That works because the
    // modules above use a body's address at most and do not read through either reference.
    Rigidbody& body = *reinterpret_cast<Rigidbody*>(&bodyStandIn);
    Animation& clip = *reinterpret_cast<Animation*>(&animationStandIn);

    physics.state.position = Vector3f(1.0f, 2.0f, 3.0f);
    physics.state.rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    physics.state.velocity = Vector3f(0.0f, -9.0f, 0.0f);
    RakNet::BitStream stream;
    std::vector<char> sent;
    {
        BitstreamPacker packer(stream, &sent, nullptr, 0, false);
        EXPECT_TRUE(SerializeRigidbody(body, packer));
        EXPECT_TRUE(SerializeAnimation(clip, packer));
    }
    // Against its own record nothing changed.
    {
        RakNet::BitStream again;
        std::vector<char> next;
        // Both serializers compare in the same order as they wrote. They have to run in that order
        // here too, or each would be measured against the other's part of the record.
        BitstreamPacker packer(again, &next, sent.data(), (int)sent.size(), false);
        EXPECT_FALSE(SerializeRigidbody(body, packer));
        EXPECT_FALSE(SerializeAnimation(clip, packer));
    }

    // Cleared on purpose: the values can only come back through a complete read.
    physics.state = IPhysics::RigidBodyState();
    animation.states[0] = {false, 0.0f, 0.0f};
    const uint32_t whole = stream.GetNumberOfBitsUsed();
    // The half comes first and must change nothing, so the zeros are still there to compare with.
    // Only then is the whole stream read, which brings the values back.
    for (uint32_t bits : {whole / 2, whole})
    {
        RakNet::BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed(), false);
        // Moving the write position sets where the readable data ends, so the reader sees a stream
        // of exactly this many bits.
        in.SetWriteOffset(bits);
        std::vector<char> received;
        BitstreamPacker packer(in, &received, nullptr, 0, true);
        SerializeRigidbody(body, packer);
        SerializeAnimation(clip, packer);
        const bool complete = bits == whole;
        EXPECT_EQ(complete ? 2.0f : 0.0f, physics.state.position.y) << bits;
        EXPECT_EQ(complete ? -9.0f : 0.0f, physics.state.velocity.y) << bits;
        EXPECT_EQ(complete ? 0.5f : 0.0f, animation.states[0].time) << bits;
        EXPECT_EQ(complete, animation.states[0].enabled) << bits;
    }
    EXPECT_EQ(&body, physics.lastSet);
    // The modules are local objects of this test while the interface pointers are global, so the
    // pointers are cleared before the objects go.
    SetIPhysics(nullptr);
    SetIAnimationStateNetworkProvider(nullptr);
    // Without the animation module nothing is written.
    RakNet::BitStream empty;
    BitstreamPacker packer(empty, false);
    EXPECT_FALSE(SerializeAnimation(clip, packer));
    EXPECT_EQ(0u, empty.GetNumberOfBitsUsed());
}

// Scene IDs: a fresh one lies above every view's; a taken, zero or allocated one is replaced.
TEST_F(NetworkManagerTest, SceneViewIDsAreFreshAndUnique)
{
    LogCapture log;
    NetworkManager* manager = NewManager();
    // With no views the first number is 1, since 0 means unassigned.
    EXPECT_EQ(1u, manager->AllocateSceneViewID().GetIDValue());
    EXPECT_TRUE(manager->AllocateSceneViewID().IsSceneID());
    // The two views land in different lists, one synchronised and one not. Both lists have to be
    // searched for the highest number, here 7, which makes 8 the next one.
    NetworkView* seven = NewViewObject(manager, "Seven", 7, kStateSyncReliableDeltaCompressed);
    NetworkView* three = NewViewObject(manager, "Three", 3, kStateSyncOff);
    EXPECT_EQ(8u, manager->AllocateSceneViewID().GetIDValue());

    auto scene = [](uint32_t number) {
        NetworkViewID id;
        id.SetSceneID(number);
        return id;
    };
    NetworkViewID allocated;
    allocated.SetAllocatedID(4);
    struct Case
    {
        const NetworkView* view;
        NetworkViewID id;
        // A replaced ID is 8 in every row: the result is returned and not assigned to a view, so
        // the highest number in use stays 7.
        uint32_t expected;
        bool fixed;
    } cases[] = {
        {three, scene(3), 3, false},   // its own ID
        {seven, scene(5), 5, false},   // free
        {seven, scene(3), 8, true},    // another view's, in the unsynchronised list
        {three, scene(7), 8, true},    // another view's, in the synchronised list
        {nullptr, scene(0), 8, true},  // zero
        {three, allocated, 8, true},   // not a scene ID
    };
    for (const Case& c : cases)
    {
        // The capture spans the whole test, so its messages are dropped before each row to count
        // only that row's.
        LogCapture::Messages().clear();
        const NetworkViewID result = manager->ValidateSceneViewID(c.view, c.id);
        EXPECT_TRUE(result.IsSceneID()) << c.id.ToString();
        EXPECT_EQ(c.expected, result.GetIDValue()) << c.id.ToString();
        EXPECT_EQ(c.fixed ? 1u : 0u, LogCapture::Count("Fixing invalid scene view ID " + c.id.ToString()))
            << c.id.ToString();
    }
}

namespace
{
// The connection tester's stand-ins: a public machine, and a clock moved by hand.
bool gPublic = false;
bool PublicCheck()
{
    return gPublic;
}
// Seconds as the connection tester sees them. Tests add to this value instead of waiting for a
// time-out.
uint64_t gSeconds = 1000;
uint64_t HandClock()
{
    return gSeconds;
}

// Puts both hooks in place for one test. The destructor takes them out again even when a failed
// ASSERT leaves the test early, so the next test gets the real check and the real clock.
struct TesterSeams
{
    TesterSeams(bool isPublic)
    {
        gPublic = isPublic;
        // Set back to its start, because an earlier test may have moved the clock.
        gSeconds = 1000;
        ConnectionTester::SetPublicAddressCheck(&PublicCheck);
        ConnectionTester::SetClock(&HandClock);
    }
    ~TesterSeams()
    {
        ConnectionTester::SetPublicAddressCheck(nullptr);
        ConnectionTester::SetClock(nullptr);
    }
};

SystemAddress LoopbackAddress(unsigned short port)
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}
} // namespace

// The NAT test against our loopback tester: each kind of NAT it pretends gives its result, which
// later unforced calls return without a new test.
TEST_F(NetworkManagerTest, ConnectionTesterClassifiesTheNat)
{
    TesterSeams seams(false);
    struct Case
    {
        const char* name;
        // The first flag is set in every row with a NAT. The third alone makes it address
        // restricted, the third and fourth together port restricted, and the second symmetric.
        TestServers::NatTesterPretence pretence;
        int expected;
    } cases[] = {
        {"no NAT", {}, kConnTestPublicReachable},
        {"full cone", {true, false, false, false}, kConnTestFullCone},
        {"address restricted", {true, false, true, false}, kConnTestAddressRestrictedCone},
        {"port restricted", {true, false, true, true}, kConnTestPortRestrictedCone},
        {"symmetric", {true, true, false, false}, kConnTestSymmetric},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        TestServers::LoopbackNatTypeTester tester;
        ASSERT_TRUE(tester.Start(c.pretence)) << c.name;
        NetworkManager* manager = NewManager();
        manager->SetConnTesterAddress(LoopbackAddress(tester.Port()));
        // The first argument asks for the NAT test, the second forces a new one. The call only
        // starts the test, so its result is still undetermined.
        EXPECT_EQ(kConnTestUndetermined, manager->TestConnection(true, false)) << c.name;
        // Asking again while it runs starts nothing new.
        EXPECT_EQ(kConnTestUndetermined, manager->TestConnection(true, true)) << c.name;
        ASSERT_TRUE(Step({manager}, [&] { return manager->GetConnTester()->GetStatus() != kConnTestUndetermined; }))
            << c.name;
        EXPECT_EQ(c.expected, manager->TestConnection(true, false)) << c.name;
        // The stored result is returned whichever kind of test is asked for, as long as nothing is
        // forced.
        EXPECT_EQ(c.expected, manager->TestConnection(false, false)) << c.name;
        EXPECT_FALSE(manager->GetConnTester()->GetPeer()->IsActive()) << c.name;
        // One start for four calls: the forced call came while a test was running, and the last
        // two were answered from the result.
        EXPECT_EQ(1u, LogCapture::Count("Starting NAT connection test.")) << c.name;
        EXPECT_EQ(1u, LogCapture::Count("Connecting to connection tester at 127.0.0.1:")) << c.name;
    }
}

// On a public machine the tester connects back to the server's port: reached, refused, or no server
// to reach; a forced NAT test still runs the NAT test.
TEST_F(NetworkManagerTest, ConnectionTesterReachesBackToTheServer)
{
    TesterSeams seams(true);
    TestServers::LoopbackNatTypeTester tester;
    ASSERT_TRUE(tester.Start());
    struct Case
    {
        const char* name;
        bool server;
        // Bans the tester's address at the server, so its attempt to connect back is turned away
        // and the port looks blocked.
        bool banTester;
        bool natTest;
        int expected;
    } cases[] = {
        {"no server", false, false, false, kConnTestPublicNoServer},
        {"reached", true, false, false, kConnTestPublicReachable},
        {"blocked", true, true, false, kConnTestPublicPortBlocked},
        {"NAT test", true, false, true, kConnTestPublicReachable},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        NetworkManager* manager = NewManager();
        if (c.server)
        {
            ASSERT_EQ(0, manager->InitializeServer(2, 0, false)) << c.name;
        }
        if (c.banTester)
            manager->GetPeer()->AddToBanList("127.0.0.1");
        manager->SetConnTesterAddress(LoopbackAddress(tester.Port()));
        // Forced, so that a test is started in each row and no earlier result is returned.
        const int first = manager->TestConnection(c.natTest, true);
        if (!c.server)
        {
            // At once, without a word to the tester.
            EXPECT_EQ(c.expected, first) << c.name;
            EXPECT_EQ(0u, LogCapture::Count("Connecting to connection tester")) << c.name;
        }
        // For the row without a server the result is already there, so this ends after its first
        // round.
        ASSERT_TRUE(Step({manager}, [&] { return manager->GetConnTester()->GetStatus() != kConnTestUndetermined; }))
            << c.name;
        EXPECT_EQ(c.expected, manager->TestConnection(c.natTest, false)) << c.name;
        // The public test is the default on a public machine. Asking for the NAT test goes past it
        // even though the address is public.
        EXPECT_EQ(c.natTest ? 0u : 1u, LogCapture::Count("Starting public address connection test.")) << c.name;
        // The tester is asked to connect back only when there is a server to reach and the public
        // test is running.
        EXPECT_EQ(c.server && !c.natTest ? 1u : 0u,
                  LogCapture::Count("Connection Tester requesting test on external IP and port " +
                                    std::to_string(manager->GetPort())))
            << c.name;
        manager->Disconnect(0, true);
    }
}

// A test that outlives the time-out ends with -2 for that frame only and drops its connection; the
// next test starts afresh. An error is kept for the time-out's length before a retry.
TEST_F(NetworkManagerTest, ConnectionTesterTimesOutAndRetriesAfterErrors)
{
    TesterSeams seams(false);
    LogCapture log;
    TestServers::LoopbackNatTypeTester tester;
    ASSERT_TRUE(tester.Start());
    NetworkManager* manager = NewManager();
    manager->SetConnTesterAddress(LoopbackAddress(tester.Port()));
    ASSERT_EQ(kConnTestUndetermined, manager->TestConnection(true, true));
    // Times out half-way through the detection, which takes a while to decide.
    ASSERT_TRUE(Step({manager}, [&] { return LogCapture::Count("Starting NAT connection test.") == 1; }));
    // One second past the limit. A test that has lasted exactly as long as the limit is not what
    // is checked here.
    gSeconds += ConnectionTester::kTimeoutSeconds + 1;
    // This update notices the time-out. The error can be read until the next update, which sets
    // the status back to undetermined.
    manager->NetworkUpdate();
    EXPECT_EQ(kConnTestError, manager->TestConnection(true, false));
    EXPECT_EQ(1u, LogCapture::Count("Timeout during connection test"));
    EXPECT_FALSE(manager->GetConnTester()->GetPeer()->IsActive());
    manager->NetworkUpdate();
    EXPECT_EQ(kConnTestUndetermined, manager->GetConnTester()->GetStatus());
    // Not forced, and still a new test starts, since the time-out left no result to return. The
    // second start message counted below confirms it.
    ASSERT_EQ(kConnTestUndetermined, manager->TestConnection(true, false));
    ASSERT_TRUE(Step({manager}, [&] { return manager->GetConnTester()->GetStatus() != kConnTestUndetermined; }));
    EXPECT_EQ(kConnTestPublicReachable, manager->TestConnection(true, false));
    EXPECT_EQ(2u, LogCapture::Count("Starting NAT connection test."));

    // A tester that takes no connections: an error, kept until the time-out's length has passed.
    RakPeerInterface* full = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor socket(0, "127.0.0.1");
    ASSERT_TRUE(full->Startup(1, 1, &socket, 1));
    // With no room for incoming connections the peer turns the client away with an answer, which
    // is a different end from a time-out.
    full->SetMaximumIncomingConnections(0);
    manager->SetConnTesterAddress(LoopbackAddress(full->GetInternalID().port));
    ASSERT_EQ(kConnTestUndetermined, manager->TestConnection(true, true));
    // The outcome is kept and asserted only after the bare peer has been shut down and destroyed.
    // An ASSERT at this point could leave the test and leak the peer.
    const bool failed =
        Step({manager}, [&] { return manager->GetConnTester()->GetStatus() != kConnTestUndetermined; });
    full->Shutdown(0);
    RakNetworkFactory::DestroyRakPeerInterface(full);
    ASSERT_TRUE(failed);
    EXPECT_EQ(kConnTestError, manager->TestConnection(true, false));
    EXPECT_EQ(1u, LogCapture::Count("The connection tester is not accepting new connections, test finished."));
    // Exactly the time-out's length later the error still stands, even against a forced call. One
    // second more and a new test may begin.
    gSeconds += ConnectionTester::kTimeoutSeconds;
    EXPECT_EQ(kConnTestError, manager->TestConnection(true, true));
    gSeconds += 1;
    EXPECT_EQ(kConnTestUndetermined, manager->TestConnection(true, true));
}

namespace
{
// Hands the manager a packet of an identifier (and a byte) from the address, as the frame step would.
void Deliver(NetworkManager* manager, unsigned char id, const SystemAddress& from, int byte = -1)
{
    // Both bytes are always filled, but a negative value for the second makes the packet one byte
    // long. The buffer lives on the stack, which is enough because the packet is handled before
    // the function returns, and deleteData is false so that nobody frees it.
    unsigned char data[2] = {id, (unsigned char)byte};
    Packet packet;
    packet.systemAddress = from;
    packet.data = data;
    packet.length = byte < 0 ? 1 : 2;
    packet.bitSize = packet.length * 8;
    packet.deleteData = false;
    manager->HandlePacket(&packet);
}
} // namespace

// A client reaches a server by its GUID through the facilitator both are connected to.
TEST_F(NetworkManagerTest, NatPunchThroughConnectsByGuid)
{
    TestServers::LoopbackNatFacilitator facilitator;
    ASSERT_TRUE(facilitator.Start());
    const SystemAddress facilitatorAddress = LoopbackAddress(facilitator.Port());

    LogCapture log;
    NetworkManager* server = NewManager(1);
    // Set before the start, because with NAT enabled InitializeServer begins to connect to this
    // address.
    server->SetFacilitatorAddress(facilitatorAddress);
    ASSERT_EQ(0, server->InitializeServer(2, 0, true));
    EXPECT_TRUE(server->GetUseNat());
    // The facilitator has to know the server before a client asks for it, or the request would
    // fail for an unknown target.
    ASSERT_TRUE(Step({server}, [&] { return LogCapture::Count("Connected to facilitator at") == 1; }));

    NetworkManager* client = NewManager(1);
    client->SetFacilitatorAddress(facilitatorAddress);
    // The server gives its GUID as text, while Connect takes the value, so it is parsed back here.
    RakNetGUID target;
    ASSERT_TRUE(target.FromString(server->GetGUID().c_str()));
    // Returns 0 as soon as the request to the facilitator is under way. The punch-through and the
    // connection to the server follow in later updates.
    ASSERT_EQ(0, client->Connect(target, 0, ""));
    EXPECT_EQ(1u, LogCapture::Count("Sent connect request to facilitator at 127.0.0.1:"));
    ASSERT_TRUE(Step({server, client}, [&] { return client->IsClient() && server->GetConnectionCount() == 1; }));
    EXPECT_EQ(1u, LogCapture::Count(("Doing NAT punch through to " + server->GetGUID() + " using 127.0.0.1:").c_str()));
    EXPECT_EQ(1u, LogCapture::Count("Successfully performed NAT punchthrough to"));
    EXPECT_TRUE(Saw({"OnConnectedToServer", -1000}));
    EXPECT_TRUE(Saw({"OnPlayerConnected", 1}));
    // The server may report the accepted punch-through a little after the connection, so it is
    // awaited and not checked at once.
    ASSERT_TRUE(Step({server, client},
                     [&] { return LogCapture::Count("Successfully accepted NAT punchthrough connection from") == 1; }));
    EXPECT_EQ(client->GetGUID(), server->GetGUID(1));
    // A punch-through result sent by a peer picks nothing: the client keeps its server.
    const SystemAddress serverAddress = client->GetPlayerAddresses()[0].address;
    Deliver(client, ID_NAT_PUNCHTHROUGH_SUCCEEDED, LoopbackAddress(1), 1);
    EXPECT_EQ(1u, LogCapture::Count("NAT punchthrough result from 127.0.0.1:1 refused"));
    EXPECT_EQ(serverAddress, client->GetPlayerAddresses()[0].address);
    EXPECT_FALSE(client->GetPeer()->IsConnected(LoopbackAddress(1), true));
    // Nor does a connection acceptance nobody asked for.
    Deliver(client, ID_CONNECTION_REQUEST_ACCEPTED, LoopbackAddress(1));
    EXPECT_EQ(1u, LogCapture::Count("Connection accepted by 127.0.0.1:1 ignored"));
    EXPECT_EQ(0u, LogCapture::Count("Failed to send client init to server."));
    EXPECT_TRUE(client->IsClient());

    // Losing the facilitator: a server connects again, a client keeps its server.
    EventRecorder::Events().clear();
    // The facilitator is no player. Losing it must not remove a player or send scripts a
    // disconnect event, which the empty event list below confirms.
    Deliver(server, ID_CONNECTION_LOST, facilitatorAddress);
    EXPECT_EQ(1u, LogCapture::Count("Connection lost to NAT facilitator, reconnecting."));
    EXPECT_EQ((std::vector<int>{1}), server->GetConnections());
    Deliver(client, ID_DISCONNECTION_NOTIFICATION, facilitatorAddress);
    EXPECT_TRUE(client->IsClient());
    EXPECT_TRUE(EventRecorder::Events().empty());

    // The quit step forgets the facilitator.
    struct Quit
    {
        // The hook takes a plain function pointer, and a local struct with a static function
        // provides one without a further global.
        static bool Yes() { return true; }
    };
    NetworkManagerServices services;
    services.getQuitRequested = &Quit::Yes;
    SetNetworkManagerServices(services);
    client->NetworkOnApplicationQuit();
    // Put back before the checks, since a failed check does not stop the test and the services are
    // shared by all tests.
    SetNetworkManagerServices(NetworkManagerServices());
    EXPECT_FALSE(client->GetUseNat());
    // No facilitator is left: the address part is zero and only a port remains.
    EXPECT_EQ(SystemAddress(0u, 50005), client->GetFacilitatorAddress(false));
}

// A punch-through that cannot start or find its target ends in the connect failure scripts get.
TEST_F(NetworkManagerTest, NatPunchThroughFailures)
{
    TestServers::LoopbackNatFacilitator facilitator;
    ASSERT_TRUE(facilitator.Start());
    // The facilitator is running and reachable, but nobody with the requested GUID has connected
    // to it.
    struct Case
    {
        const char* what;
        unsigned short facilitatorPort;
        int failure;
        const char* error;
    } cases[] = {
        {"unknown target", facilitator.Port(), ID_NAT_TARGET_NOT_CONNECTED, "not connected to NAT facilitator"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EventRecorder::Events().clear();
        NetworkManager* client = NewManager(1);
        client->SetFacilitatorAddress(LoopbackAddress(c.facilitatorPort));
        // The attempt carries a password, so a connection to the wrong peer would also hand that
        // over. This is why the answer from a stranger below must not lead to a connect.
        ASSERT_EQ(0, client->Connect(RakNetGUID(12345u), 0, "secret")) << c.what;
        // While it punches, a result from anyone else is not its punch: no connect with the password.
        Deliver(client, ID_NAT_PUNCHTHROUGH_SUCCEEDED, LoopbackAddress(1), 1);
        EXPECT_EQ(1u, LogCapture::Count("NAT punchthrough result from 127.0.0.1:1 refused")) << c.what;
        EXPECT_FALSE(client->GetPeer()->IsConnected(LoopbackAddress(1), true)) << c.what;
        // Here the facilitator's own answer arrives. The client takes it as genuine and ends the
        // attempt with its code.
        ASSERT_TRUE(Step({client}, [&] { return Saw({"OnFailedToConnect", c.failure}); })) << c.what;
        EXPECT_EQ(1u, LogCapture::Count(c.error)) << c.what;
        EXPECT_FALSE(client->IsClient()) << c.what;
        client->Disconnect(0, true);
    }
}

// A server and its clients behind our relay proxy: the server is announced with the proxy's relay
// port, clients become its players through the proxy, and calls, states and view-ID batches travel
// both ways through it.
TEST_F(NetworkManagerTest, ProxiedServerAndClientsMeetThroughTheProxy)
{
    TestServers::LoopbackProxyServer proxy;
    ASSERT_TRUE(proxy.Start());
    const SystemAddress proxyAddress = LoopbackAddress(proxy.Port());
    LogCapture log;
    NetworkManager::RegisterScriptRPC("Relayed");
    NetworkManager* server = NewManager(2);
    server->SetSendRate(500.0f);
    // The proxy and its address are set before InitializeServer, which starts the connection to
    // the proxy.
    server->SetUseProxy(true);
    server->SetProxyAddress(proxyAddress);
    server->SetIncomingPassword("secret");
    ASSERT_EQ(0, server->InitializeServer(4, 0, false));
    // Unlike a plain start, no event comes yet: the server can be announced only when the proxy
    // has given it a relay port.
    EXPECT_TRUE(EventRecorder::Events().empty());
    ASSERT_TRUE(Step({server}, [&] { return !EventRecorder::Events().empty(); }));
    EXPECT_EQ((std::vector<Event>{{"OnServerInitialized", kProxiedServerPlayer}}), EventRecorder::Events());
    // This player number asks for the server's public side. Port and address are then those of the
    // proxy, not of the server's own socket.
    EXPECT_EQ(proxy.Port(), server->GetPort(kProxiedServerPlayer));
    EXPECT_EQ("127.0.0.1", server->GetIPAddress(kProxiedServerPlayer));
    EXPECT_NE("0", server->GetGUID(kProxiedServerPlayer));

    // A call buffered before the client comes reaches it through the proxy.
    NetworkView* sent = NewViewObject(server, "Sent", 3, kStateSyncReliableDeltaCompressed);
    // No client has a view with ID 40, so when the buffered call arrives it leaves a message that
    // can be counted.
    NetworkViewID unknown;
    unknown.SetSceneID(40);
    RakNet::BitStream call;
    unknown.Write(call);
    const unsigned char mode = 6;
    call.WriteBits(&mode, 3, true);
    server->PerformRPC("Relayed", 6, call, unknown, 0);

    NetworkManager* client = NewManager(2);
    client->SetUseProxy(true);
    client->SetProxyAddress(proxyAddress);
    client->SetMinimumAllocatableViewIDs(50);
    // Created before the connection, so that the view is there when the server's first state
    // arrives.
    NetworkView* seen = NewViewObject(client, "Seen", 3, kStateSyncReliableDeltaCompressed);
    ASSERT_EQ(0, client->Connect("127.0.0.1", PortOf(server), 0, "secret"));
    EXPECT_EQ(1u, LogCapture::Count("Sent connect request to proxy at 127.0.0.1:"));
    ASSERT_TRUE(Step({server, client}, [&] { return client->IsClient() && server->GetConnectionCount() == 1; }));
    // The two ends see each other differently. The server lists the client under the client's own
    // address and marks it as relayed, while the client has the proxy's address in place of its
    // server's.
    EXPECT_TRUE(server->GetPlayerAddresses()[0].relayed);
    EXPECT_EQ(client->GetOwnAddress(), server->GetPlayerAddresses()[0].address);
    EXPECT_EQ(proxyAddress, client->GetPlayerAddresses()[0].address);
    EXPECT_EQ(1u, LogCapture::Count("relayed through proxy"));
    EXPECT_EQ(1u, LogCapture::Count("Registering new proxied client"));
    EXPECT_TRUE(Saw({"OnPlayerConnected", 1}));
    ASSERT_TRUE(Step({server, client}, [&] {
        return LogCapture::Count("Could't invoke RPC function 'Relayed' because the networkView") == 1;
    }));

    // The server's view state, relayed to the client.
    TransformOf(sent).SetLocalTRS(Vector3f(4.0f, 5.0f, 6.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
                                  Vector3f(1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(Step({server, client}, [&] { return TransformOf(seen).GetLocalPosition().y == 5.0f; }));

    // The client's call and its batch requests go to the server through the proxy.
    NetworkView* own = NewViewObject(client, "Own", 4, kStateSyncOff);
    NewViewObject(server, "Own", 4, kStateSyncOff);
    RakNet::BitStream ownCall;
    own->GetViewID().Write(ownCall);
    ownCall.WriteBits(&mode, 3, true);
    client->PerformRPC("Relayed", 6, ownCall, own->GetViewID(), 0);
    // The server's call from before and the client's own.
    ASSERT_TRUE(Step({server, client}, [&] { return server->GetBufferedRPCCount() == 2; }));
    // Uses up the client's only batch, so that the request for another one and the answer to it
    // both have to pass through the proxy.
    for (int i = 0; i < 50; ++i)
        client->AllocateViewID();
    ASSERT_TRUE(Step({server, client}, [&] { return client->GetAllocator().GetRequestedBatches() == 0; }));
    EXPECT_EQ(client->GetPlayerID(), server->GetNetworkViewIDOwner(client->AllocateViewID()));
    // The client's call goes and the server's stays, the same rule as without a proxy.
    client->RemoveRPCs(client->GetPlayerID(), NetworkViewID(), ~0u);
    ASSERT_TRUE(Step({server, client}, [&] { return server->GetBufferedRPCCount() == 1; }));

    // A client with the wrong password is refused by the server behind the proxy.
    NetworkManager* intruder = NewManager(2);
    intruder->SetUseProxy(true);
    intruder->SetProxyAddress(proxyAddress);
    ASSERT_EQ(0, intruder->Connect("127.0.0.1", PortOf(server), 0, "guess"));
    // The proxy lets the client through; the password is checked by the server behind it. All
    // three managers are stepped, since the refusal has to travel back as well.
    ASSERT_TRUE(Step({server, client, intruder},
                     [&] { return LogCapture::Count("refused: its password is not the server's") == 1; }));
    EXPECT_FALSE(intruder->IsClient());
    EXPECT_EQ((std::vector<int>{1}), server->GetConnections());

    // The client leaving reaches the server as the proxied client's disconnect.
    client->Disconnect(200, true);
    // The client has no direct connection to the server, so the server learns of its leaving from
    // the proxy and has to remove the right player from what the proxy says.
    ASSERT_TRUE(Step({server}, [&] { return server->GetConnectionCount() == 0; }));
    EXPECT_TRUE(Saw({"OnPlayerDisconnected", 1}));
    EXPECT_EQ(1u, LogCapture::Count("A proxied client has disconnected from this server. Player ID 1"));
}

// The proxy's refusals: no relay port (-1), a wrong proxy password (23); a client that loses its
// proxy is told so but keeps its table until it disconnects.
TEST_F(NetworkManagerTest, ProxyRefusalsAndLoss)
{
    struct Case
    {
        const char* what;
        const char* proxyPassword;
        bool relayPorts;
        // The one event expected. A server without a relay port still gets its initialised event,
        // with -1 as the argument, while a refused proxy password is reported as a failed
        // connection.
        Event event;
        const char* logged;
    } cases[] = {
        {"no relay port", "", false, {"OnServerInitialized", -1}, "No available ports reported."},
        {"wrong proxy password", "pw", true, {"OnFailedToConnect", ID_INVALID_PASSWORD},
         "The proxy server is using a password and has refused our connection"},
    };
    for (const Case& c : cases)
    {
        TestServers::LoopbackProxyServer proxy;
        // The server below sets no proxy password, so a proxy started with one refuses it.
        ASSERT_TRUE(proxy.Start(c.proxyPassword, c.relayPorts)) << c.what;
        LogCapture log;
        EventRecorder::Events().clear();
        NetworkManager* server = NewManager(2);
        server->SetUseProxy(true);
        server->SetProxyAddress(LoopbackAddress(proxy.Port()));
        // Returns 0 in both rows: the proxy's answer is not known yet, and the failure comes as an
        // event.
        ASSERT_EQ(0, server->InitializeServer(2, 0, false)) << c.what;
        ASSERT_TRUE(Step({server}, [&] { return !EventRecorder::Events().empty(); })) << c.what;
        EXPECT_EQ((std::vector<Event>{c.event}), EventRecorder::Events()) << c.what;
        EXPECT_EQ(1u, LogCapture::Count(c.logged)) << c.what;
        // Without a relay port there is no public side, and its port reads as 0.
        EXPECT_EQ(0, server->GetPort(kProxiedServerPlayer)) << c.what;
        server->Disconnect(0, true);
    }

    NetworkManager* client = NewManager(2);
    client->SetUseProxy(true);
    client->SetProxyAddress(LoopbackAddress(1));
    EventRecorder::Events().clear();
    // The client was never connected; the packet alone is handed over, as if its proxy at this
    // address had been lost.
    Deliver(client, ID_CONNECTION_LOST, LoopbackAddress(1));
    EXPECT_EQ((std::vector<Event>{{"OnDisconnectedFromServer", ID_CONNECTION_LOST}}), EventRecorder::Events());
}

// Relayed messages are taken only from our own proxy: a peer that merely claims to relay is refused.
TEST_F(NetworkManagerTest, ForgedRelayedMessagesAreRefused)
{
    TestServers::LoopbackProxyServer proxy;
    ASSERT_TRUE(proxy.Start());
    std::unique_ptr<RakPeerInterface, void (*)(RakPeerInterface*)> raw(RakNetworkFactory::GetRakPeerInterface(),
                                                                      &RakNetworkFactory::DestroyRakPeerInterface);
    SocketDescriptor socket(0, "127.0.0.1");
    ASSERT_TRUE(raw->Startup(4, 1, &socket, 1));
    // Once for a server without a proxy and once for one that uses it. Using a proxy must not make
    // the server accept relayed messages from others.
    for (bool proxied : {false, true})
    {
        LogCapture log;
        NetworkManager* server = NewManager(1);
        server->SetUseProxy(proxied);
        server->SetProxyAddress(LoopbackAddress(proxy.Port()));
        ASSERT_EQ(0, server->InitializeServer(2, 0, false));
        // The bare peer holds a real connection to the server. Its message is therefore refused
        // for who sent it and not for lack of a connection.
        ASSERT_TRUE(raw->Connect("127.0.0.1", (unsigned short)PortOf(server), "", 0));
        // Starts out empty in every round, and the condition takes any other value as the sign
        // that the connection was accepted.
        SystemAddress serverAddress;
        ASSERT_TRUE(Step({server}, [&] {
            while (Packet* p = raw->Receive())
            {
                if (p->data[0] == ID_CONNECTION_REQUEST_ACCEPTED)
                    serverAddress = p->systemAddress;
                raw->DeallocatePacket(p);
            }
            return serverAddress != SystemAddress();
        })) << proxied;
        // A setup request in the name of a client at 127.0.0.1:1.
        RakNet::BitStream forged;
        // A relayed message names the client in front, as an inverted binary address and a port,
        // and then carries that client's own message. Here that is a setup request, which would
        // create a player if it were believed.
        forged.Write((unsigned char)kMsgProxyFromClient);
        forged.Write((uint32_t)~LoopbackAddress(1).binaryAddress);
        forged.Write((uint16_t)1);
        forged.Write((unsigned char)kMsgPlayerSetupRequest);
        forged.Write((int32_t)1);
        forged.Write((int32_t)1);
        ASSERT_TRUE(raw->Send(&forged, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
        ASSERT_TRUE(Step({server}, [&] { return LogCapture::Count("it does not come from our proxy server") == 1; }))
            << proxied;
        EXPECT_EQ(0, server->GetConnectionCount()) << proxied;
        // The bare peer is used again in the next round, so its connection to this server is
        // closed first.
        raw->CloseConnection(serverAddress, true);
        server->Disconnect(0, true);
    }
}

// No mask holds a group past 31: such a buffered call survives every removal and reaches every late
// joiner; the calls of groups a mask holds all go with a mask of all ones.
TEST_F(NetworkManagerTest, BufferedRPCsOfGroupsPast31StayForEveryLateJoiner)
{
    LogCapture log;
    NetworkManager::RegisterScriptRPC("Grouped");
    NetworkManager* server = NewManager(2);
    ASSERT_EQ(0, server->InitializeServer(4, 0, false));
    NetworkViewID id;
    id.SetSceneID(7);
    RakNet::BitStream call;
    id.Write(call);
    const unsigned char mode = 6;
    call.WriteBits(&mode, 3, true);
    // One call each in the groups 0, 3 and 40. A mask has 32 bits, for the groups 0 to 31, so no
    // mask can select the third call.
    for (unsigned group : {0u, 3u, 40u})
        server->PerformRPC("Grouped", 6, call, id, group);
    // An empty mask selects no group, so all three calls stay. The mask of all ones below removes
    // the calls in groups 0 and 3 and leaves the one in group 40.
    server->RemoveRPCs(-1, NetworkViewID(), 0u);
    EXPECT_EQ(3u, server->GetBufferedRPCCount());
    server->RemoveRPCs(-1, NetworkViewID(), ~0u);
    EXPECT_EQ(1u, server->GetBufferedRPCCount());
    // Each joiner gets the remaining call and, having no view for it, logs one message. The
    // capture spans both, so the total equals the joiner's number: 1, then 2.
    for (int joiner = 1; joiner <= 2; ++joiner)
    {
        NetworkManager* client = NewManager(2);
        ASSERT_EQ(0, client->Connect("127.0.0.1", PortOf(server), 0, "")) << joiner;
        ASSERT_TRUE(Step({server, client}, [&] {
            return LogCapture::Count("Could't invoke RPC function 'Grouped' because the networkView") == (size_t)joiner;
        })) << joiner;
        client->Disconnect(0, true);
    }
}
