#pragma once
// The legacy network layer's global manager (slot 13): one network peer started as a server or a
// client, the table of connected players, the per-frame drain and dispatch of received packets,
// the handshake that turns a connection into a player with view-ID batches, and the connection
// events scripts receive through the network views.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Networking/Legacy/NetworkViewID.h"
#include "Runtime/Networking/Legacy/NetworkViewIDAllocator.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class RakPeerInterface;
class NatPunchthroughClient;
class Ping;
class ConnectionTester;
class NetworkView;
struct MessageIdentifier;
struct RPCParameters;

// The network layer's own packet identifiers.
enum NetworkMessageID
{
    kMsgViewState = 127,
    kMsgViewStateFull = 128,
    kMsgPlayerSetup = 129,
    kMsgDropBufferedRPCs = 130,
    kMsgPlayerSetupRequest = 131,
    kMsgProxyClientHello = 132,
    kMsgProxyToServer = 133,
    kMsgProxyToClient = 134,
    kMsgProxyFromClient = 135,
    kMsgProxyServerHello = 136
};

// A proxied server's own public identity at the proxy.
const int kProxiedServerPlayer = -2;

enum NetworkPeerType
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2
};

// Start-up failures returned to scripts (the peer's own failure ids are positive).
enum NetworkStartError
{
    kNetworkNoError = 0,
    kNetworkCreateSocketOrThreadFailure = -2,
    kNetworkIncorrectParameters = -3,
    kNetworkEmptyConnectTarget = -4,
    kNetworkInternalDirectConnectFailed = -5
};

struct NetworkPlayerEntry
{
    int playerID = -1;
    int initIndex = 0;
    SystemAddress address;
    uint32_t receivingGroups = ~0u;
    uint32_t sendingGroups = ~0u;
    bool isDisconnecting = false;
    bool relayed = false;
    std::string guid;
};

// A prefab's asset GUID as stored: four "data[i]" words.
struct NetworkPrefabGUID
{
    OstraGUID guid;
    static const char* GetTypeString() { return "GUID"; }
    bool operator<(const NetworkPrefabGUID& o) const { return guid < o.guid; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(guid.data[0], "data[0]");
        transfer.Transfer(guid.data[1], "data[1]");
        transfer.Transfer(guid.data[2], "data[2]");
        transfer.Transfer(guid.data[3], "data[3]");
    }
};

// What the manager reads of the player: the real time in seconds and the input manager's quit
// flag. The player installs them at start-up; unset, the peer's clock and "not quitting" stand in.
struct NetworkManagerServices
{
    double (*getRealtime)() = nullptr;
    bool (*getQuitRequested)() = nullptr;
};
void SetNetworkManagerServices(const NetworkManagerServices& services);

class NetworkManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager, 149, false, false)

public:
    typedef std::map<NetworkPrefabGUID, PPtr<GameObject> > AssetToPrefab;

    NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NetworkManager() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void NetworkOnApplicationQuit() override;
    void NetworkUpdate() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Starting and stopping.
    int InitializeServer(int connections, int listenPort, bool useNat);
    int Connect(const std::string& address, int remotePort, int listenPort, const std::string& password);
    int Connect(const std::vector<std::string>& addresses, int remotePort, int listenPort, const std::string& password);
    // Through the facilitator: the punch-through opens the way, then the client connects.
    int Connect(RakNetGUID serverGUID, int listenPort, const std::string& password);
    void Disconnect(int timeoutMs, bool reset);
    void CloseConnection(int playerID, bool sendNotification);
    void InitializeSecurity();

    // Settings and queries.
    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword() const;
    bool IsPasswordProtected() const { return !GetIncomingPassword().empty(); }
    void SetMaxConnections(int connections);
    int GetMaxConnections() const { return m_MaxConnections; }
    int GetConnectionCount() const { return (int)m_Players.size(); }
    std::vector<int> GetConnections() const;
    void SetSendingGroupEnabled(int group, bool enabled);
    void SetSendingGroupEnabled(int playerID, int group, bool enabled);
    void SetReceivingGroupEnabled(int playerID, int group, bool enabled);
    bool MaySend(int group) const;
    bool MaySendToPlayer(const SystemAddress& address, int group) const;
    bool MayReceiveFromPlayer(const SystemAddress& address, int group) const;
    void SetMessageQueueRunning(bool run) { m_MessageQueueRunning = run; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    int GetPlayerID() const { return m_PlayerID; }
    int GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    std::string GetIPAddress() const;
    std::string GetIPAddress(int playerID) const;
    int GetPort() const;
    int GetPort(int playerID) const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    std::string GetGUID() const;
    std::string GetGUID(int playerID) const;
    int GetLastPing(int playerID) const;
    int GetAveragePing(int playerID) const { return GetLastPing(playerID); }
    std::string GetStats(int position) const;
    // 1 to 4: ever slower links; anything else switches the simulation off.
    void SetSimulation(int simulation);
    // The punch-through client is attached to the peer while NAT is on.
    void SetUseNat(bool useNat);
    bool GetUseNat() const { return m_UseNat; }
    // The facilitator; an unset address is resolved from the facilitator host setting when asked.
    SystemAddress& GetFacilitatorAddress(bool resolve);
    void SetFacilitatorAddress(const SystemAddress& address) { m_FacilitatorAddress = address; }
    // A master server's redirect: the old facilitator is left (its disconnect ignored) and, when we
    // were connected to it, the new one joined.
    void ChangeFacilitator(const SystemAddress& address);
    // All traffic through a relay proxy: its address (resolved from the proxy host setting when unset),
    // its password, and on a proxied server the public port the proxy reserved.
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    bool GetUseProxy() const { return m_UseProxy; }
    SystemAddress& GetProxyAddress(bool resolve);
    void SetProxyAddress(const SystemAddress& address) { m_ProxyAddress = address; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    // Reachability: the last result unless forced or none yet; -1 while a test runs.
    int TestConnection(bool natTest, bool force);
    // A new tester address ends any test and forgets the last result.
    void SetConnTesterAddress(const SystemAddress& address);
    SystemAddress GetConnTesterAddress() const { return m_ConnTesterAddress; }
    ConnectionTester* GetConnTester() const { return m_ConnTester; }
    uint64_t GetTimestamp() const;
    double GetTime() const;
    RakPeerInterface* GetPeer() const { return m_Peer; }
    void RegisterRPC(const char* name, void (*function)(struct RPCParameters*));
    std::vector<NetworkPlayerEntry> GetPlayerAddresses() const { return m_Players; }
    // The list itself, for walks that run no script (a log entry may): read by index, entries copied.
    const std::vector<NetworkPlayerEntry>& GetPlayerList() const { return m_Players; }
    void PingWrapper(Ping* ping);

    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    // The allocator keeps the same minimum, so the next batch request already uses it.
    void SetMinimumAllocatableViewIDs(int count)
    {
        m_MinimumAllocatableViewIDs = count;
        m_Allocator.SetMinimumViewIDs(count);
    }

    // View IDs.
    NetworkViewID AllocateViewID();
    int GetNetworkViewIDOwner(const NetworkViewID& id) const { return m_Allocator.FindOwner(id); }
    bool WasViewIdAllocatedByMe(const NetworkViewID& id) const { return GetNetworkViewIDOwner(id) == m_PlayerID; }
    bool WasViewIdAllocatedByPlayer(const NetworkViewID& id, int playerID) const
    {
        return GetNetworkViewIDOwner(id) == playerID;
    }
    const NetworkViewIDAllocator& GetAllocator() const { return m_Allocator; }
    // The scene ID one above the highest of all views (1 when there is none).
    NetworkViewID AllocateSceneViewID();
    // The ID when it is a non-zero scene ID no other view carries, else a fresh scene ID (logged).
    NetworkViewID ValidateSceneViewID(const NetworkView* view, const NetworkViewID& id);

    // The views: those that synchronise their state, those that do not, and all of them (the views
    // join and leave these themselves).
    enum ViewList { kSyncViews = 0, kNonSyncViews = 1, kAllViews = 2 };
    void AddView(NetworkView* view, ViewList list);
    void RemoveView(NetworkView* view, ViewList list);
    const std::vector<NetworkView*>& GetViews(ViewList list) const { return m_Views[list]; }
    // The view with the ID among the synchronised, then the unsynchronised views; null (logged) when none.
    NetworkView* ViewIDToNetworkView(const NetworkViewID& id);
    // The address the other peers know this one by: as a client, the one the server sees.
    SystemAddress GetOwnAddress() const;
    size_t GetInitIndexSlots() const { return m_UsedInitIndices.size(); }

    // Script RPCs: the header and parameters are in the stream already (NetworkView).
    void PerformRPC(const char* name, int mode, const RakNet::BitStream& stream, const NetworkViewID& viewID,
                    unsigned group);
    void PerformRPCSpecificTarget(const char* name, const NetworkPlayerEntry& player, const RakNet::BitStream& stream,
                                  unsigned group);
    void PerformRPCRelaySpecific(const char* name, const RakNet::BitStream& stream, int playerID);
    void PeformRPCRelayAll(const char* name, int mode, const NetworkViewID& viewID, unsigned group,
                           RakNetTime timestamp, const SystemAddress& sender, const RakNet::BitStream& stream);
    // Drops buffered RPCs of the player (-1: any), the view (zero ID: any) and the groups of the mask;
    // a client asks the server to.
    void RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    size_t GetBufferedRPCCount() const { return m_RPCBuffer.size(); }
    // Script classes name their RPC methods when the scripting layer reads them, possibly before any
    // manager exists: every manager, present and later, registers every name.
    static void RegisterScriptRPC(const char* name);
    // Network instantiate and destroy.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, unsigned group);
    // The clone a payload describes; requiredOwner >= 0 refuses view IDs of any other player.
    Object* NetworkInstantiateImpl(RakNet::BitStream& payload, const SystemAddress& sender, RakNetTime timestamp,
                                   int requiredOwner);
    void OnNetworkInstantiate(RPCParameters& parameters);
    void DestroyDelayed(const NetworkViewID& viewID);
    void OnNetworkDestroy(RPCParameters& parameters);
    void DestroyPlayerObjects(int playerID);

    // The manager whose peer it is (RPC handlers get the peer).
    static NetworkManager* FindByPeer(RakPeerInterface* peer);

    // Prefabs that may be network-instantiated.
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    void SetAssetToPrefab(const AssetToPrefab& map);
    // The GUID of a prefab by its instance ID; false when it is not in the map.
    bool GetPrefabGUID(int prefabInstanceID, OstraGUID& guid) const;

    // Delivers the engine message to every active game object, with an int argument when given.
    void SendToAllNetworkViews(const MessageIdentifier& message, int argument);
    void SendToAllNetworkViews(const MessageIdentifier& message);

    // The player ID of the address, -1 when it is not in the table.
    int AddressToPlayerID(const SystemAddress& address) const;
    const NetworkPlayerEntry* GetPlayerEntry(int playerID) const;

    // Sends to a player's address, through the proxy when the player is behind it.
    bool SendToAddress(const RakNet::BitStream& stream, PacketReliability reliability, const SystemAddress& target);
    // An RPC to the address: a proxied player's through the proxy (134), a proxied client's to its
    // server through the proxy (133), else directly.
    bool SendRPCToAddress(const char* name, const RakNet::BitStream& stream, const SystemAddress& target,
                          RakNetTime* timestamp);

    // Dispatches one received packet as the frame step does (the peer keeps it).
    void HandlePacket(Packet* packet);

    // The peer's built-in RPCs reach the manager through these.
    void OnRequestViewIDBatch(const SystemAddress& sender);
    void OnReceiveViewIDBatch(const unsigned char* input, uint32_t bits, const SystemAddress& sender);

private:
    bool StartPeer(int slots, int listenPort);
    int InnerConnect(const SystemAddress& address, const std::string& password);
    bool ConnectTo(const SystemAddress& address, const std::string& password);
    bool IsFromFacilitator(const Packet* packet) const;
    bool IsFromProxy(const Packet* packet) const;
    void ConnectionAccepted(Packet* packet);
    void ConnectionClosed(Packet* packet, unsigned char id);
    void ProcessPacket(Packet* packet, unsigned char id);
    void MsgNewConnection(RakNet::BitStream& in, const SystemAddress& proxiedClient, Packet* packet);
    void MsgProxyServerHello(Packet* packet);
    void MsgProxyFromClient(Packet* packet);
    void MsgClientInit(Packet* packet);
    void MsgClientDidDisconnect(const SystemAddress& address);
    void MsgStateUpdate(RakNet::BitStream& in, const SystemAddress& sender);
    void SendStates();
    void BroadcastRPC(const char* name, const RakNet::BitStream& stream, const SystemAddress& exclude,
                      RakNetTime timestamp, unsigned group);
    void AddRPC(const char* name, const NetworkViewID& viewID, int sender, unsigned group,
                const RakNet::BitStream& stream);
    void SendRPCBuffer(const NetworkPlayerEntry& player);
    void MsgRemoveRPCs(RakNet::BitStream& in, const SystemAddress& sender);

    struct BufferedRPC
    {
        std::string name;
        NetworkViewID viewID;
        int sender = 0;
        unsigned group = 0;
        std::vector<unsigned char> data;
        uint32_t bits = 0;
    };
    int GetValidInitIndex();
    double GetRealtime() const;
    void RebuildPrefabToAsset();
    NetworkPlayerEntry* FindPlayer(int playerID);
    const NetworkPlayerEntry* FindPlayer(const SystemAddress& address) const;

    RakPeerInterface* m_Peer = nullptr;
    Packet* m_Packet = nullptr;
    RakNet::BitStream m_Stream;

    int m_DebugLevel = 0;
    float m_Sendrate = 15.0f;
    AssetToPrefab m_AssetToPrefab;
    std::map<int, OstraGUID> m_PrefabToAsset;

    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_HighestPlayerID = 0;
    SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    int m_MinimumAllocatableViewIDs = 100;
    int m_MaxConnections = 0;
    bool m_UseNat = false;
    NatPunchthroughClient* m_NatPunchthrough = nullptr;
    SystemAddress m_FacilitatorAddress;
    SystemAddress m_OldFacilitatorAddress;
    RakNetGUID m_TargetServerGUID;
    bool m_UseProxy = false;
    SystemAddress m_ProxyAddress;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    bool m_MessageQueueRunning = true;
    int m_LevelPrefix = 0;
    uint32_t m_SendingEnabled = 0;
    double m_LastSendTime = -1.0;
    bool m_PingingHosts = false;
    uint64_t m_PingStartSeconds = 0;

    std::vector<NetworkPlayerEntry> m_Players;
    std::vector<bool> m_UsedInitIndices;
    NetworkViewIDAllocator m_Allocator;
    std::vector<NetworkView*> m_Views[3];
    std::vector<NetworkView*> m_SendRound; // the buffer of the last state round's copy of the views
    std::vector<BufferedRPC> m_RPCBuffer;
    ConnectionTester* m_ConnTester = nullptr;
    SystemAddress m_ConnTesterAddress;
    int m_ConnTestResult = -1;
    void DestroyConnTester();
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerPtr();

// The network layer's log functions: errors and warnings at level 0 and up, information at 1 and
// up, detail at 2 and up; a negative level silences all four. The object's instance ID goes with
// the entry.
void NetworkError(const Object* context, const char* format, ...);
void NetworkWarning(const Object* context, const char* format, ...);
void NetworkInfo(const Object* context, const char* format, ...);
void NetworkLog(const Object* context, const char* format, ...);
// Whether a message of that level (0 errors, 1 information, 2 detail) would be logged: for messages
// whose arguments cost more than the check.
enum { kNetworkLogDetail = 2 };
bool IsNetworkLogged(const Object* context, int level);

// Always 2: reachable through the local network.
int GetInternetReachability();

// The two built-in RPCs of instantiate and destroy, on the manager's peer.
void RegisterNetworkInstantiateRPCs(RakPeerInterface& peer);

void RegisterClass_NetworkManager();
