// Random packets dispatched by network managers as their frame step dispatches received packets: a
// running server with one player, a client set up by its server, a disconnected manager and a server
// with one player behind its relay proxy each take the packet from the player's, the server's, the
// proxy's or a stranger's address. The server and the client hold
// views (scene ID 1 observing a transform; on the server also one of the player's allocated IDs), and
// a script RPC name is known, so state updates and RPC frames reach them. Also the manager's and a
// view's stored records through every reader.
//
// Input: byte 0 is the mode. With bit 7 set the rest is a packet: bits 0-1 pick the manager (server,
// client, disconnected, a server behind a relay proxy: from its proxy), bit 2 sends it from a stranger, bit 3 hands it to the master server client
// instead (as a packet from the master server), bits 3 and 2 to the server's connection tester. Otherwise the rest is a stored NetworkManager
// (bit 0: byte-swapped data; bit 1: tolerant reader; bit 2: a stored NetworkView instead).
//
// Seeds: run with OSTRA_NETWORK_PACKET_SEEDS=<folder> set and the target writes whole valid packets
// and stored managers (ObjectSeedFiles.h) there and exits; Fuzz/corpus/NetworkPacket was made so.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ClassWorld.h"
#include "ObjectSeedFiles.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Platform/RakNet/TableSerializer.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Networking/Legacy/ConnectionTester.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Support/ObjectStreams.h"

namespace
{
NetworkManager* g_Server = nullptr;
NetworkManager* g_Client = nullptr;
NetworkManager* g_Idle = nullptr;
NetworkManager* g_Proxied = nullptr;
MasterServerInterface* g_Master = nullptr;
TypeTree g_Tree;
TypeTree g_ViewTree;
const char* const kRPCName = "FuzzCall";
const SystemAddress kPlayerAddress(0x0100007Fu, 40001);
const SystemAddress kServerAddress(0x0100007Fu, 40002);
const SystemAddress kStrangerAddress(0x0200007Fu, 40003);
const SystemAddress kProxyAddress(0x0100007Fu, 40004);

bool QuietConsole(LogType, const char*, va_list)
{
    return true;
}

NetworkManager* NewManager()
{
    NetworkManager* manager = static_cast<NetworkManager*>(
        Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    manager->SetDebugLevel(2);
    return manager;
}

void Deliver(NetworkManager& manager, const std::vector<unsigned char>& bytes, const SystemAddress& from)
{
    // The packet's bytes in a block of their own size, so that a read past them is seen.
    std::vector<unsigned char> copy(bytes);
    Packet packet;
    packet.systemAddress = from;
    packet.data = copy.empty() ? nullptr : copy.data();
    packet.length = (unsigned)copy.size();
    packet.bitSize = (BitSize_t)(copy.size() * 8);
    packet.deleteData = false;
    manager.HandlePacket(&packet);
}

std::vector<unsigned char> Bytes(const RakNet::BitStream& stream)
{
    return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

std::vector<unsigned char> SetupRequest()
{
    RakNet::BitStream s;
    s.Write((unsigned char)kMsgPlayerSetupRequest);
    s.Write((int32_t)1);
    return Bytes(s);
}

std::vector<unsigned char> Setup()
{
    RakNet::BitStream s;
    s.Write((unsigned char)kMsgPlayerSetup);
    for (int32_t v : {1, 0, 1, 50, 2, 1, 2})
        s.Write(v);
    return Bytes(s);
}

// A client's packet as the proxy hands it on: 135, the client's address, the packet.
std::vector<unsigned char> Relayed(const SystemAddress& client, const std::vector<unsigned char>& packet)
{
    RakNet::BitStream s;
    s.Write((unsigned char)kMsgProxyFromClient);
    s.Write((uint32_t)~client.binaryAddress);
    s.Write(client.port);
    s.Write((const char*)packet.data(), (unsigned)packet.size());
    return Bytes(s);
}

std::vector<unsigned char> RelayedSetupRequest()
{
    RakNet::BitStream s;
    s.Write((unsigned char)kMsgPlayerSetupRequest);
    s.Write((int32_t)1);
    s.Write((int32_t)1);
    return Bytes(s);
}

std::vector<unsigned char> ProxyServerHello()
{
    RakNet::BitStream s;
    s.Write((unsigned char)kMsgProxyServerHello);
    s.Write((int32_t)1);
    s.Write((uint16_t)40005);
    return Bytes(s);
}

// A game object whose view observes its transform, joined to the manager.
NetworkView* NewView(NetworkManager* manager, const NetworkViewID& id)
{
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    GameObject& go = CreateGameObject("Viewed", "Transform", nullptr);
    NetworkView* view = static_cast<NetworkView*>(AddComponent(go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
    view->SetObserved(go.QueryComponentTransform());
    view->SetViewID(id);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
    return view;
}

NetworkViewID SceneID(uint32_t id)
{
    NetworkViewID view;
    view.SetSceneID(id);
    return view;
}

std::vector<unsigned char> FullState()
{
    NetworkView* view = NewView(nullptr, SceneID(1));
    RakNet::BitStream s;
    std::vector<char> state;
    view->Pack(s, &state, nullptr, 0, kMsgViewStateFull);
    DestroyObjectHighLevel(view->GetGameObjectPtr());
    return Bytes(s);
}

std::vector<unsigned char> Frame(const char* name, const RakNet::BitStream& payload)
{
    RakNet::BitStream frame;
    frame.Write((unsigned char)ID_RPC);
    StringCompressor::Instance()->EncodeString(name, 256, &frame, 0);
    frame.Write((uint32_t)payload.GetNumberOfBitsUsed());
    frame.WriteBits(payload.GetData(), payload.GetNumberOfBitsUsed(), false);
    return Bytes(frame);
}

// An instantiate of a prefab nobody has, with one of the player's view IDs.
std::vector<unsigned char> InstantiateFrame()
{
    RakNet::BitStream payload;
    for (uint32_t word : {0u, 1u, 2u, 3u, 4u})
        payload.Write(word);
    payload.Write((uint8_t)255);
    for (float value : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        payload.Write(value);
    payload.Write((uint32_t)1);
    NetworkViewID id;
    id.SetAllocatedID(61);
    id.Write(payload);
    return Frame("__RPCNetworkInstantiate", payload);
}

std::vector<unsigned char> RPCFrame(bool relay)
{
    RakNet::BitStream payload;
    SceneID(1).Write(payload);
    const unsigned char mode = relay ? 3 : 6;
    payload.WriteBits(&mode, 3, true);
    if (relay)
    {
        payload.Write1();
        payload.Write((int32_t)1);
    }
    payload.Write((uint32_t)7);
    return Frame(kRPCName, payload);
}

void WritePacketSeed(const char* folder, const char* name, unsigned char mode, const std::vector<unsigned char>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(&mode, 1, 1, file);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

void WriteSeeds(const char* folder)
{
    WritePacketSeed(folder, "server-setup-request", 0x80, SetupRequest());
    WritePacketSeed(folder, "client-setup", 0x81, Setup());
    WritePacketSeed(folder, "client-accepted", 0x81, {ID_CONNECTION_REQUEST_ACCEPTED});
    WritePacketSeed(folder, "server-disconnection", 0x80, {ID_DISCONNECTION_NOTIFICATION});
    WritePacketSeed(folder, "client-failed", 0x82, {ID_CONNECTION_ATTEMPT_FAILED});
    RakNet::BitStream stamped;
    stamped.Write((unsigned char)ID_TIMESTAMP);
    stamped.Write((uint64_t)1234);
    stamped.Write((unsigned char)kMsgViewState);
    stamped.Write((uint16_t)0x1234);
    WritePacketSeed(folder, "server-stamped-state", 0x80, Bytes(stamped));
    WritePacketSeed(folder, "client-full-state", 0x81, FullState());
    WritePacketSeed(folder, "server-full-state-not-owner", 0x80, FullState());
    WritePacketSeed(folder, "server-rpc-buffered", 0x80, RPCFrame(false));
    WritePacketSeed(folder, "server-rpc-relay", 0x80, RPCFrame(true));
    WritePacketSeed(folder, "client-rpc", 0x81, RPCFrame(false));
    WritePacketSeed(folder, "server-instantiate", 0x80, InstantiateFrame());
    RakNet::BitStream destroyed;
    SceneID(1).Write(destroyed);
    WritePacketSeed(folder, "server-destroy-not-owner", 0x80, Frame("__RPCNetworkDestroy", destroyed));
    RakNet::BitStream drop;
    drop.Write((unsigned char)kMsgDropBufferedRPCs);
    drop.Write((int32_t)-1);
    NetworkViewID().Write(drop);
    drop.Write((uint32_t)0xFFFFFFFFu);
    WritePacketSeed(folder, "server-drop-rpcs", 0x80, Bytes(drop));
    WritePacketSeed(folder, "tester-nat-result", 0x8C, {ID_NAT_TYPE_DETECTION_RESULT, 3});
    WritePacketSeed(folder, "tester-port-blocked", 0x8C, {kMsgTesterPortBlocked});
    RakNet::BitStream nat;
    nat.Write((unsigned char)ID_NAT_PUNCHTHROUGH_FAILED);
    nat.Write1();
    WritePacketSeed(folder, "stranger-nat-failed", 0x86, Bytes(nat));
    WritePacketSeed(folder, "proxied-server-hello", 0x83, ProxyServerHello());
    WritePacketSeed(folder, "proxied-setup-request", 0x83, Relayed(kStrangerAddress, RelayedSetupRequest()));
    WritePacketSeed(folder, "proxied-rpc-relay", 0x83, Relayed(kPlayerAddress, RPCFrame(true)));
    WritePacketSeed(folder, "proxied-full-state", 0x83, Relayed(kPlayerAddress, FullState()));
    WritePacketSeed(folder, "proxied-leaving", 0x83, Relayed(kPlayerAddress, {ID_DISCONNECTION_NOTIFICATION}));
    WritePacketSeed(folder, "stranger-relayed", 0x87, Relayed(kPlayerAddress, RPCFrame(true)));

    RakNet::BitStream rowID;
    rowID.Write((unsigned char)kMsgMasterRowID);
    rowID.Write((uint32_t)7);
    WritePacketSeed(folder, "master-row-id", 0x88, Bytes(rowID));
    RakNet::BitStream text;
    text.Write((unsigned char)kMsgMasterText);
    text.Write((uint32_t)5);
    text.Write("hello", 5);
    WritePacketSeed(folder, "master-text", 0x88, Bytes(text));
    // A host list of one row as the master server sends it: its own four cells, the eight of the host,
    // the GUID.
    DataStructures::Table table;
    const char* columns[] = {"System address", "System port", "Updates", "Row password", "NAT", "Game name",
                             "Connected players", "Player limit", "Password protected", "IP address", "Port",
                             "Comment", "GUID"};
    const DataStructures::Table::ColumnType types[] = {
        DataStructures::Table::BINARY,  DataStructures::Table::NUMERIC, DataStructures::Table::NUMERIC,
        DataStructures::Table::STRING,  DataStructures::Table::NUMERIC, DataStructures::Table::STRING,
        DataStructures::Table::NUMERIC, DataStructures::Table::NUMERIC, DataStructures::Table::NUMERIC,
        DataStructures::Table::BINARY,  DataStructures::Table::NUMERIC, DataStructures::Table::STRING,
        DataStructures::Table::STRING};
    for (int i = 0; i < 13; ++i)
        table.AddColumn(columns[i], types[i]);
    DataStructures::Table::Row* row = table.AddRow(1);
    row->cells.resize(13);
    row->cells[5].Set("A game");
    row->cells[6].Set(2.0);
    row->cells[7].Set(8.0);
    row->cells[9].Set("10.0.0.5\0\0\0\0\0\0\0\0", 16);
    row->cells[10].Set(25000.0);
    row->cells[12].Set("12345");
    RakNet::BitStream reply;
    reply.Write((unsigned char)ID_DATABASE_QUERY_REPLY);
    TableSerializer::SerializeTable(&table, &reply);
    WritePacketSeed(folder, "master-host-list", 0x88, Bytes(reply));

    const char* const viewNames[] = {"view"};
    FuzzSupport::WriteObjectSeeds(
        folder, viewNames, 1,
        [](int) {
            NetworkView* view = NewView(nullptr, SceneID(9));
            view->SetStateSynchronization(kStateSyncUnreliable);
            return view;
        },
        [](int) { return 4; }, [](Object* view) { DestroyObjectHighLevel(static_cast<NetworkView*>(view)->GetGameObjectPtr()); });
    const char* const names[] = {"manager"};
    FuzzSupport::WriteObjectSeeds(
        folder, names, 1,
        [](int) {
            NetworkManager* manager = NewManager();
            manager->SetSendRate(20.0f);
            NetworkManager::AssetToPrefab map;
            NetworkPrefabGUID guid;
            guid.guid = OstraGUID(1, 2, 3, 4);
            map[guid] = PPtr<GameObject>(0);
            guid.guid = OstraGUID(5, 6, 7, 8);
            map[guid] = PPtr<GameObject>(0);
            manager->SetAssetToPrefab(map);
            return manager;
        },
        [](int) { return 0; });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Object::StaticInitialize();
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
    FuzzSupport::InitializeRegisteredClasses();
    InitializeBatchDelete();
    if (const char* folder = getenv("OSTRA_NETWORK_PACKET_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    NetworkManager* sample = NewManager();
    GenerateTypeTree(*sample, g_Tree, kNoTransferInstructionFlags);
    sample->MainThreadCleanup();
    DestroySingleObject(sample);
    NetworkView* sampleView = NewView(nullptr, SceneID(9));
    GenerateTypeTree(*sampleView, g_ViewTree, kNoTransferInstructionFlags);
    DestroyObjectHighLevel(sampleView->GetGameObjectPtr());
    SetLogEntryHandler(&QuietConsole);

    // The server listens on loopback only; its player came from kPlayerAddress.
    RakNet::SetDefaultBindAddress("127.0.0.1");
    g_Server = NewManager();
    g_Server->InitializeServer(4, 0, false);
    // Its network thread ends before the process does.
    atexit([] { g_Server->GetPeer()->Shutdown(0); });
    Deliver(*g_Server, SetupRequest(), kPlayerAddress);
    // The client was accepted by kServerAddress and set up by it.
    g_Client = NewManager();
    Deliver(*g_Client, {ID_CONNECTION_REQUEST_ACCEPTED}, kServerAddress);
    Deliver(*g_Client, Setup(), kServerAddress);
    NetworkManager::RegisterScriptRPC(kRPCName);
    NewView(g_Server, SceneID(1));
    NetworkViewID allocated;
    allocated.SetAllocatedID(60);
    NewView(g_Server, allocated);
    NewView(g_Client, SceneID(1));
    g_Idle = NewManager();
    // A server behind its proxy: announced by the proxy's reply, with one proxied player.
    g_Proxied = NewManager();
    g_Proxied->SetUseProxy(true);
    g_Proxied->SetProxyAddress(kProxyAddress);
    g_Proxied->InitializeServer(4, 0, false);
    atexit([] { g_Proxied->GetPeer()->Shutdown(0); });
    Deliver(*g_Proxied, ProxyServerHello(), kProxyAddress);
    Deliver(*g_Proxied, Relayed(kPlayerAddress, RelayedSetupRequest()), kProxyAddress);
    NewView(g_Proxied, SceneID(1));
    g_Master = static_cast<MasterServerInterface*>(
        Object::Produce(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    g_Master->SetMasterServerAddress(kServerAddress);
    g_Server->SetConnTesterAddress(kServerAddress);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const std::vector<unsigned char> bytes(data + 1, data + size);
    if (mode & 0x80)
    {
        if ((mode & 12) == 12)
        {
            std::vector<unsigned char> copy(bytes);
            Packet packet;
            packet.systemAddress = kServerAddress;
            packet.data = copy.empty() ? nullptr : copy.data();
            packet.length = (unsigned)copy.size();
            packet.bitSize = (BitSize_t)(copy.size() * 8);
            g_Server->GetConnTester()->HandlePacket(packet);
            return 0;
        }
        if (mode & 8)
        {
            std::vector<unsigned char> copy(bytes);
            Packet packet;
            packet.systemAddress = kServerAddress;
            packet.data = copy.empty() ? nullptr : copy.data();
            packet.length = (unsigned)copy.size();
            packet.bitSize = (BitSize_t)(copy.size() * 8);
            g_Master->ProcessPacket(&packet);
            return 0;
        }
        NetworkManager* managers[] = {g_Server, g_Client, g_Idle, g_Proxied};
        NetworkManager& manager = *managers[mode & 3];
        const SystemAddress from = (mode & 4) ? kStrangerAddress
                                   : &manager == g_Client ? kServerAddress
                                   : &manager == g_Proxied ? kProxyAddress
                                                            : kPlayerAddress;
        Deliver(manager, bytes, from);
        return 0;
    }
    dynamic_array<uint8_t> stored;
    stored.assign(data + 1, data + size);
    const TestSupport::ReaderKind kind = (TestSupport::ReaderKind)(((mode & 2) ? 2 : 0) + ((mode & 1) ? 1 : 0));
    if (mode & 4)
    {
        NetworkView* view = NewView(nullptr, NetworkViewID());
        TestSupport::ReadObject(kind, stored, g_ViewTree, *view);
        view->AwakeFromLoad(0);
        RakNet::BitStream packed;
        std::vector<char> state;
        view->Pack(packed, &state, nullptr, 0, kMsgViewStateFull);
        DestroyObjectHighLevel(view->GetGameObjectPtr());
        return 0;
    }
    NetworkManager* copy = NewManager();
    TestSupport::ReadObject(kind, stored, g_Tree, *copy);
    copy->AwakeFromLoad(0);
    OstraGUID guid;
    for (const NetworkManager::AssetToPrefab::value_type& entry : copy->GetAssetToPrefab())
        copy->GetPrefabGUID(entry.second.GetInstanceID(), guid);
    copy->MainThreadCleanup();
    DestroySingleObject(copy);
    return 0;
}
