/*
 * Runs one RakNet peer as server or client: it starts and stops sessions, handles received packets
 * each NetworkUpdate, keeps the player table, hands out view ID batches, sends view states, and
 * routes and buffers RPCs. A client goes from Connect through ConnectionAccepted, which asks for
 * setup, to MsgClientInit; the server answers that request in MsgNewConnection. The handlers check
 * m_PeerType, which InitializeServer and MsgClientInit move off kDisconnected and Disconnect puts
 * back. NAT punchthrough and the proxy are detours on this path; a player behind the proxy has its
 * entry's relayed flag set. Scripts run inside message sends, so state is settled first.
 */
#include "Runtime/Networking/Legacy/NetworkManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/NatPunchthroughClient.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Networking/Legacy/ConnectionTester.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Networking/Ping.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"

IMPLEMENT_MANAGER_SERIALIZE(NetworkManager)

namespace
{
// Written right after the message byte in both player setup messages, so it has to stay a 32-bit
// value for the fields behind it to line up in MsgNewConnection and MsgClientInit.
const int kProtocolVersion = 1;
// View IDs in one batch on the server. Clients don't use this constant for their session:
// MsgNewConnection sends them the server's size, and MsgClientInit clears the allocator with it.
const int kDefaultBatchSize = 50;
// Passed to each RakNet connect together with the spacing below: 12 attempts 500 ms apart give a
// silent host about 6 seconds before the attempt is reported as failed.
const unsigned kConnectAttempts = 12;
const unsigned kConnectAttemptSpacingMs = 500;
// RakNet finds an RPC by its name, so both names must be the same on server and client. The
// constructor registers both on every peer, because a peer's role is chosen only later.
const char* const kRequestViewIDBatch = "__RPCRequestViewIDBatch";
const char* const kReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
const int kProxyProtocolVersion = 1;
// The facilitator's and the proxy's hosts when no address is set: settings of the device, loopback here.
const char* const kDefaultFacilitatorHost = "127.0.0.1";
const char* const kDefaultProxyHost = "127.0.0.1";
const uint16_t kDefaultFacilitatorPort = 50005;
const uint16_t kDefaultProxyPort = 10746;

// Replaced as a whole by SetNetworkManagerServices. A service may be left null: GetRealtime then
// falls back to RakNet's clock, and NetworkOnApplicationQuit does nothing.
NetworkManagerServices gServices;
// The RPC names scripts declare, for managers made after the scripts were read.
std::vector<std::string> gScriptRPCNames;
// Every manager alive, so that an RPC the peer runs reaches the manager that owns the peer.
std::vector<NetworkManager*> gManagers;

// Compares peers by pointer. A peer that no manager owns gives null, and the RPC entry points
// below then drop the call.
NetworkManager* ManagerOfPeer(RakPeerInterface* peer)
{
    for (NetworkManager* manager : gManagers)
        if (manager->GetPeer() == peer)
            return manager;
    return nullptr;
}

// The level of the manager that logs, else that of the one in the manager context.
int CurrentDebugLevel(const Object* context)
{
    for (NetworkManager* manager : gManagers)
        if (manager == context)
            return manager->GetDebugLevel();
    // A view logs at the level of the manager it joined.
    if (context != nullptr && context->IsDerivedFrom(NetworkView::GetClassIDStatic()))
        if (NetworkManager* joined = static_cast<const NetworkView*>(context)->GetManager())
            return joined->GetDebugLevel();
    // With no manager in the context the level is 0, so errors and warnings still get through
    // while info and detail are held back.
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

// Every log function ends here. A message passes when its minimum level is at or below the current
// one: at level 1, errors (0) and info (1) are written and detail (2) is dropped. A negative level
// silences everything, errors included. Text beyond 2047 characters is cut by vsnprintf, which
// still terminates it.
void NetworkLogV(int minimumLevel, int mode, const Object* context, const char* format, va_list args)
{
    const int level = CurrentDebugLevel(context);
    if (level < 0 || level < minimumLevel)
        return;
    char text[2048];
    vsnprintf(text, sizeof(text), format, args);
    DebugStringToFile(text, 0, __FILE__, __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}

// Groups of 32 and more test as disabled in every mask.
bool GroupBit(uint32_t mask, int group)
{
    // The range test has to come before the shift, since shifting a 32-bit value by 32 or more is
    // undefined. Callers cast unsigned groups to int, so a huge group can arrive negative and is
    // turned away as well. With a mask of binary 101, group 2 is on and group 1 is off.
    return group >= 0 && group < 32 && (mask & (1u << group)) != 0;
}

void SetGroupBit(uint32_t& mask, int group, bool enabled)
{
    // A group outside 0 to 31 has no bit, so the request is ignored without an error and the mask
    // stays as it was.
    if (group < 0 || group >= 32)
        return;
    if (enabled)
        mask |= 1u << group;
    else
        mask &= ~(1u << group);
}

// The packet's identifier: its first byte, or the one after a time stamp.
unsigned char PacketIdentifier(const Packet* packet)
{
    // An empty packet has no byte to read; 255 takes the place of its identifier.
    if (packet->length == 0)
        return 255;
    // A time stamp is one identifier byte and eight bytes of time, so the real identifier sits at
    // offset 9 and needs a packet of at least 10 bytes. A shorter one is reported as ID_TIMESTAMP
    // itself.
    if (packet->data[0] == ID_TIMESTAMP && packet->length > 9)
        return packet->data[9];
    return packet->data[0];
}

// A relayed packet names its client as the 32-bit address with every bit inverted, then the port.
void WriteRelayAddress(RakNet::BitStream& out, const SystemAddress& address)
{
    // For example, 0x0100007F goes out as 0xFEFFFF80, and MsgProxyFromClient gets it back with
    // ~word. With the message byte in front, the four address bytes and two port bytes make the
    // 7-byte header that method skips.
    out.Write((uint32_t)~address.binaryAddress);
    out.Write(address.port);
}

void RPCRequestViewIDBatch(RPCParameters* parameters)
{
    // RakNet calls a plain function with no object attached, so the receiving peer is the only way
    // back to the manager. The sender's address goes along because the manager must know which
    // player asks.
    if (NetworkManager* manager = ManagerOfPeer(parameters->recipient))
        manager->OnRequestViewIDBatch(parameters->sender);
}

void RPCReceiveViewIDBatch(RPCParameters* parameters)
{
    if (NetworkManager* manager = ManagerOfPeer(parameters->recipient))
        manager->OnReceiveViewIDBatch(parameters->input, parameters->numberOfBitsOfData, parameters->sender);
}

} // namespace

void SetNetworkManagerServices(const NetworkManagerServices& services)
{
    gServices = services;
}

// Makes the same decision as NetworkLogV without formatting anything, so a caller can skip
// building costly arguments. PeformRPCRelayAll uses it before turning an address into text.
bool IsNetworkLogged(const Object* context, int level)
{
    const int current = CurrentDebugLevel(context);
    return current >= 0 && current >= level;
}

void NetworkError(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NetworkLogV(0, kLogModeError, context, format, args);
    va_end(args);
}

void NetworkWarning(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NetworkLogV(0, kLogModeError, context, format, args);
    va_end(args);
}

// Shown from debug level 1 on. NetworkError needs only level 0, and NetworkLog needs level 2.
void NetworkInfo(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NetworkLogV(1, kLogModeLog, context, format, args);
    va_end(args);
}

void NetworkLog(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NetworkLogV(2, kLogModeLog, context, format, args);
    va_end(args);
}

int GetInternetReachability()
{
    return 2;
}

// The peer has to exist first: the RPC registrations and Disconnect both call into it. Listing the
// manager in gManagers is what lets RPCs and log levels find it.
NetworkManager::NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_ConnTesterAddress.port = ConnectionTester::kDefaultPort;
    m_FacilitatorAddress.port = kDefaultFacilitatorPort;
    m_ProxyAddress.port = kDefaultProxyPort;
    gManagers.push_back(this);
    RegisterNetworkInstantiateRPCs(*m_Peer);
    m_Peer->RegisterAsRemoteProcedureCall(kReceiveViewIDBatch, &RPCReceiveViewIDBatch);
    m_Peer->RegisterAsRemoteProcedureCall(kRequestViewIDBatch, &RPCRequestViewIDBatch);
    // Names declared before this manager existed are registered here; RegisterScriptRPC covers
    // those declared later. Together they give each peer the full set, whichever comes first.
    for (const std::string& name : gScriptRPCNames)
        m_Peer->RegisterAsRemoteProcedureCall(name.c_str(), &ReceiveScriptRPC);
    m_Peer->SetOccasionalPing(true);
    // Used here to put the session fields into the disconnected state, so construction and a later
    // stop share one definition of it.
    Disconnect(0, true);
    // The last two arguments are the server's player ID and our own; -1 means that no ID has been
    // given yet.
    m_Allocator.Clear(kDefaultBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
}

NetworkManager::~NetworkManager()
{
    // The tester was built with a reference to this manager, so it goes before anything it could
    // reach is taken down.
    DestroyConnTester();
    // The plugin is detached before it is deleted, or the peer would keep a pointer to freed
    // memory. After MainThreadCleanup the peer is already null and only the delete remains to be
    // done.
    if (m_NatPunchthrough != nullptr && m_Peer != nullptr)
        m_Peer->DetachPlugin(m_NatPunchthrough);
    delete m_NatPunchthrough;
    m_NatPunchthrough = nullptr;
    // Views outliving the manager must not reach it any more.
    for (NetworkView* view : std::vector<NetworkView*>(m_Views[kAllViews]))
        view->ForgetManager();
    for (NetworkView* view : std::vector<NetworkView*>(m_Views[kSyncViews]))
        view->ForgetManager();
    for (NetworkView* view : std::vector<NetworkView*>(m_Views[kNonSyncViews]))
        view->ForgetManager();
    for (size_t i = 0; i < gManagers.size(); ++i)
        if (gManagers[i] == this)
        {
            gManagers.erase(gManagers.begin() + (std::ptrdiff_t)i);
            break;
        }
    // The list's own block goes with the last manager: the player's leak report counts it.
    if (gManagers.empty())
    {
        std::vector<NetworkManager*>().swap(gManagers);
        // The script RPC names go as well. A manager created after this point registers only the
        // names that are declared again.
        std::vector<std::string>().swap(gScriptRPCNames);
    }
    if (m_Peer != nullptr)
    {
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        m_Peer = nullptr;
    }
}

// Takes the peer down ahead of the destructor. The null m_Peer left behind is what makes
// NetworkUpdate return early and the destructor skip its own peer steps. The punchthrough client
// is only detached here; the destructor deletes it.
void NetworkManager::MainThreadCleanup()
{
    DestroyConnTester();
    if (m_Peer != nullptr)
    {
        if (m_NatPunchthrough != nullptr)
            m_Peer->DetachPlugin(m_NatPunchthrough);
        m_Peer->Shutdown(0);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        m_Peer = nullptr;
    }
    Super::MainThreadCleanup();
}

// Restores the values used when nothing was serialized: 15 state rounds a second is one about
// every 67 ms. Both prefab maps are cleared together, since one is the inverse of the other.
void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
    m_PrefabToAsset.clear();
}

// Only the asset-to-prefab direction is transferred. The inverse map is derived, and AwakeFromLoad
// rebuilds it once the data is in.
template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}

void NetworkManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // GetPrefabGUID reads the inverse map only, so without this step a freshly loaded manager
    // would know none of its prefabs.
    RebuildPrefabToAsset();
    // The prefabs are loaded with the manager: another peer may ask for any of them at any frame, and
    // scripts find them among the loaded objects.
    for (const AssetToPrefab::value_type& entry : m_AssetToPrefab)
        (void)static_cast<GameObject*>(entry.second);
}

void NetworkManager::SetAssetToPrefab(const AssetToPrefab& map)
{
    m_AssetToPrefab = map;
    RebuildPrefabToAsset();
}

// Must run after each change to m_AssetToPrefab, or lookups by instance ID go stale. If two assets
// lead to the same instance ID, emplace keeps the first one met and ignores the second.
void NetworkManager::RebuildPrefabToAsset()
{
    m_PrefabToAsset.clear();
    for (const AssetToPrefab::value_type& entry : m_AssetToPrefab)
        m_PrefabToAsset.emplace(entry.second.GetInstanceID(), entry.first.guid);
}

// On false, guid is left as the caller passed it.
bool NetworkManager::GetPrefabGUID(int prefabInstanceID, OstraGUID& guid) const
{
    std::map<int, OstraGUID>::const_iterator it = m_PrefabToAsset.find(prefabInstanceID);
    if (it == m_PrefabToAsset.end())
        return false;
    guid = it->second;
    return true;
}

// The clock that paces SendStates, in seconds. RakNet counts milliseconds, hence the division:
// 2500 becomes 2.5.
double NetworkManager::GetRealtime() const
{
    return gServices.getRealtime != nullptr ? gServices.getRealtime() : (double)RakNet::GetTime() / 1000.0;
}

uint64_t NetworkManager::GetTimestamp() const
{
    return RakNet::GetTime();
}

double NetworkManager::GetTime() const
{
    return (double)RakNet::GetTime() / 1000.0;
}

// Starting and stopping --------------------------------------------------------------------------

bool NetworkManager::StartPeer(int slots, int listenPort)
{
    // Checked before the cast to 16 bits, where 65536 would wrap round to port 0 and be accepted
    // as a different request.
    if (listenPort < 0 || listenPort > 65535)
        return false;
    SocketDescriptor socket((uint16_t)listenPort, "");
    return m_Peer->Startup((unsigned short)slots, 1, &socket, 1);
}

// Stops the old session, starts the peer, resets player and view ID state, and only then becomes
// kServer. Links to the facilitator and the proxy are opened last; failing to reach either is
// logged, but the server keeps running and kNetworkNoError is returned.
int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // Without reset, the incoming password and security set up before this call survive. The
    // client Connect paths that stop the old session pass true and start without them.
    Disconnect(200, false);
    m_MaxConnections = connections;
    SetUseNat(useNat);
    // The two slots beyond the player count leave room for the server's own links to the
    // facilitator and the proxy: 32 connections start a peer with 34 slots, of which 32 accept
    // incoming ones. The limit of 65533 keeps the sum within the 16 bits StartPeer passes on.
    if (connections < 0 || connections > 65533 || !StartPeer(connections + 2, listenPort))
    {
        NetworkError(this, "Failed to initialize network interface. Is the listen port already in use?");
        return kNetworkCreateSocketOrThreadFailure;
    }
    m_Peer->SetMaximumIncomingConnections((unsigned short)connections);
    m_PlayerID = 0;
    m_SendingEnabled = ~0u;
    m_HighestPlayerID = 0;
    m_Allocator.Clear(kDefaultBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
    // The server takes its first batch directly as player 0, so it has view IDs before any client
    // joins and needs no request.
    m_Allocator.FeedAvailableBatchOnServer(m_Allocator.AllocateBatch(0));
    // Set before any message goes out, because scripts and packet handlers ask IsServer().
    m_PeerType = kServer;
    m_RelayPort = 0;
    NetworkInfo(this, "Running as server. Player ID is 0.");
    if (m_UseNat && !m_Peer->IsConnected(GetFacilitatorAddress(true), true))
    {
        if (!ConnectTo(m_FacilitatorAddress, std::string()))
            NetworkError(this, "Failed to connect to NAT facilitator\n");
    }
    if (!m_UseProxy)
    {
        SendToAllNetworkViews(kServerInitialized, 0);
        return kNetworkNoError;
    }
    // The proxied server is announced once the proxy has reserved its relay port.
    if (!ConnectTo(GetProxyAddress(true), m_ProxyPassword))
        NetworkError(this, "Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str());
    return kNetworkNoError;
}

// True means only that the attempt has started; its outcome arrives later as a packet in
// ProcessPacket. An address or port of 0 is refused before RakNet sees it, and an empty password
// is passed as null.
bool NetworkManager::ConnectTo(const SystemAddress& address, const std::string& password)
{
    if (address.binaryAddress == 0 || address.port == 0)
        return false;
    const std::string host = address.ToString(false);
    return m_Peer->Connect(host.c_str(), address.port, password.empty() ? nullptr : password.c_str(),
                           (int)password.size(), 0, kConnectAttempts, kConnectAttemptSpacingMs);
}

// Connects by GUID in several steps: this method only reaches the facilitator. ConnectionAccepted
// then opens the punchthrough to m_TargetServerGUID, and ID_NAT_PUNCHTHROUGH_SUCCEEDED starts the
// real connection with the stored password.
int NetworkManager::Connect(RakNetGUID serverGUID, int listenPort, const std::string& password)
{
    SetUseNat(true);
    Disconnect(200, true);
    if (!StartPeer(2, listenPort))
    {
        NetworkError(this, "Failed to initialize network connection before connecting.");
        return kNetworkCreateSocketOrThreadFailure;
    }
    if (!ConnectTo(GetFacilitatorAddress(true), std::string()))
    {
        NetworkError(this, "Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        return kNetworkCreateSocketOrThreadFailure;
    }
    NetworkInfo(this, "Sent connect request to facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
    // Password and target are stored after Disconnect, which clears both. Storing them after the
    // connect request is early enough, as its answer is handled in a later NetworkUpdate.
    if (!password.empty())
        m_ServerPassword = password;
    m_TargetServerGUID = serverGUID;
    return kNetworkNoError;
}

// Creates and attaches the punchthrough client, or detaches and deletes it. Without a peer only
// the flag changes. Calling it with the current value does nothing, so an attached plugin is not
// attached twice.
void NetworkManager::SetUseNat(bool useNat)
{
    if (useNat == m_UseNat)
        return;
    m_UseNat = useNat;
    if (m_Peer == nullptr)
        return;
    if (useNat)
    {
        if (m_NatPunchthrough == nullptr)
            m_NatPunchthrough = new NatPunchthroughClient();
        m_Peer->AttachPlugin(m_NatPunchthrough);
    }
    else if (m_NatPunchthrough != nullptr)
    {
        // A fresh client next time: no punch of this run is left half-way.
        m_Peer->DetachPlugin(m_NatPunchthrough);
        delete m_NatPunchthrough;
        m_NatPunchthrough = nullptr;
    }
}

// Returns the member itself, not a copy. With resolve false it gives whatever is stored, which may
// still have address 0; ConnectTo refuses that.
SystemAddress& NetworkManager::GetFacilitatorAddress(bool resolve)
{
    if (resolve)
        ResolveAddress(m_FacilitatorAddress, kDefaultFacilitatorHost, nullptr,
                       "Cannot resolve facilitator address, you must be connected to the internet before using it\n");
    return m_FacilitatorAddress;
}

SystemAddress& NetworkManager::GetProxyAddress(bool resolve)
{
    if (resolve)
        ResolveAddress(m_ProxyAddress, kDefaultProxyHost, nullptr,
                       "Cannot resolve proxy address, you must be connected to the internet before using it\n");
    return m_ProxyAddress;
}

void NetworkManager::ChangeFacilitator(const SystemAddress& address)
{
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress, true);
    if (wasConnected)
        m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, LOW_PRIORITY);
    // The old address is remembered so that ConnectionClosed on a server can recognise a late
    // close from it and not take it for a player leaving. It has to be saved before the next line
    // overwrites it.
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (wasConnected && !ConnectTo(m_FacilitatorAddress, std::string()))
        NetworkError(this, "Internal problem connecting to new facilitator address");
}

// Address 0 means no facilitator is set, so nothing can match it.
bool NetworkManager::IsFromFacilitator(const Packet* packet) const
{
    return m_FacilitatorAddress.binaryAddress != 0 && packet->systemAddress == m_FacilitatorAddress;
}

bool NetworkManager::IsFromProxy(const Packet* packet) const
{
    return m_ProxyAddress.binaryAddress != 0 && packet->systemAddress == m_ProxyAddress;
}

// Connects to one address, directly or through the proxy. Success means the attempt is under way:
// m_PeerType stays kDisconnected and the player ID -1 until MsgClientInit receives the server's
// setup.
int NetworkManager::Connect(const std::string& address, int remotePort, int listenPort, const std::string& password)
{
    Disconnect(200, true);
    if (!StartPeer(2, listenPort))
    {
        NetworkError(this, "Failed to initialize network connection before connecting.");
        return kNetworkCreateSocketOrThreadFailure;
    }
    SystemAddress target;
    target.SetBinaryAddress(address.c_str());
    // A port out of range becomes 0, which InnerConnect turns into an error instead of connecting
    // to a wrapped port number.
    target.port = remotePort >= 0 && remotePort <= 65535 ? (uint16_t)remotePort : 0;
    const int result = InnerConnect(target, password);
    if (result != kNetworkNoError)
        return result;
    NetworkInfo(this, "Running as client. No player ID set yet.");
    return kNetworkNoError;
}

// Shared by the direct Connect and by the first pong of a host list, so it relies on the peer
// having been started already. It turns NAT off, because an address is known here and no
// punchthrough is needed.
int NetworkManager::InnerConnect(const SystemAddress& address, const std::string& password)
{
    SetUseNat(false);
    if (m_UseProxy)
    {
        if (address.binaryAddress == 0 || address.port == 0 || !ConnectTo(GetProxyAddress(true), m_ProxyPassword))
        {
            NetworkError(this, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return kNetworkCreateSocketOrThreadFailure;
        }
        NetworkInfo(this, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // The real server: the proxy is told it in the client's hello.
        m_ServerAddress = address;
        // The proxied server can't check the password during RakNet's handshake, as that runs with
        // the proxy. It is kept here for ConnectionAccepted to write into the hello; on the direct
        // path it goes straight to Connect.
        if (!password.empty())
            m_ServerPassword = password;
        return kNetworkNoError;
    }
    const std::string host = address.ToString(false);
    if (address.binaryAddress == 0 || address.port == 0 ||
        !m_Peer->Connect(host.c_str(), address.port, password.c_str(), (int)password.size(), 0, kConnectAttempts,
                         kConnectAttemptSpacingMs))
    {
        NetworkError(this, "Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                           "existing connections.");
        return kNetworkIncorrectParameters;
    }
    return kNetworkNoError;
}

// With several candidate addresses each one is pinged, and the first host to answer is the one
// connected to, in the ID_PONG case. If none answers, NetworkUpdate reports the failure. A list of
// one skips the pings.
int NetworkManager::Connect(const std::vector<std::string>& addresses, int remotePort, int listenPort,
                            const std::string& password)
{
    if (addresses.size() == 1)
        return Connect(addresses[0], remotePort, listenPort, password);
    if (addresses.empty())
    {
        NetworkError(this, "Empty host IP list given in Connect\n");
        return kNetworkEmptyConnectTarget;
    }
    // The connection is made later from ProcessPacket, which takes the password from here.
    if (!password.empty())
        m_ServerPassword = password;
    for (const std::string& address : addresses)
    {
        if (address.empty())
            continue;
        // Only the first address that isn't empty has to start the peer; later rounds find it
        // active.
        if (!m_Peer->IsActive() && !StartPeer(2, listenPort))
        {
            NetworkError(this, "Failed to initialize network connection before connecting.");
            return kNetworkCreateSocketOrThreadFailure;
        }
        m_Peer->Ping(address.c_str(), remotePort >= 0 && remotePort <= 65535 ? (unsigned short)remotePort : 0, false);
        m_PingingHosts = true;
        // Counted in whole seconds and set again for each host, so the wait runs from the last
        // ping sent.
        m_PingStartSeconds = RakNet::GetTime() / 1000;
    }
    return kNetworkNoError;
}

// Returns the manager to its idle state, whatever it was doing. With reset, the security layer and
// the incoming password are dropped too. It needs a live peer, so it can't be called after
// MainThreadCleanup.
void NetworkManager::Disconnect(int timeoutMs, bool reset)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        master->UnregisterHost();
        master->Disconnect();
    }
    m_Peer->Shutdown(timeoutMs > 0 ? (unsigned)timeoutMs : 0u, 0, LOW_PRIORITY);
    // Read before m_PeerType is overwritten below: only a session that really ran is announced to
    // scripts as ended. A connection attempt that never got its setup ends without the message.
    const bool wasConnected = m_PeerType == kServer || m_PeerType == kClient;
    if (reset)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword("", 0);
    }
    m_Players.clear();
    m_PeerType = kDisconnected;
    // A queue paused by a script would otherwise stay paused and keep the next session from
    // receiving anything.
    m_MessageQueueRunning = true;
    m_SendingEnabled = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = UNASSIGNED_SYSTEM_ADDRESS;
    m_ServerPassword.clear();
    m_TargetServerGUID = UNASSIGNED_RAKNET_GUID;
    m_RelayPort = 0;
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_PingingHosts = false;
    m_LastSendTime = -1.0;
    m_UsedInitIndices.clear();
    // Swapping with an empty vector releases the buffer's memory, which clear() would keep.
    std::vector<BufferedRPC>().swap(m_RPCBuffer);
    // Init states are indexed by player slots that were just cleared, and owners are addresses of
    // the ended session, so neither may carry over to the next one.
    for (NetworkView* view : m_Views[kAllViews])
        view->ClearInitStateAndOwner();
    // Scripts answering the message may start again: the state above is already the disconnected one.
    if (wasConnected)
        SendToAllNetworkViews(kDisconnectedFromServer, ID_DISCONNECTION_NOTIFICATION);
}

void NetworkManager::CloseConnection(int playerID, bool sendNotification)
{
    const NetworkPlayerEntry* player = FindPlayer(playerID);
    if (player == nullptr)
    {
        NetworkError(this, "Couldn't close connection because the player is not connected.");
        return;
    }
    m_Peer->CloseConnection(player->address, sendNotification, 0, LOW_PRIORITY);
}

// Has to be called before the peer starts. InitializeServer keeps the setting because it
// disconnects without reset, while a Disconnect with reset switches security off again.
void NetworkManager::InitializeSecurity()
{
    if (m_Peer->IsActive())
    {
        NetworkError(this, "You may not be connected when initializing security layer.");
        return;
    }
    m_Peer->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
}

// Works only while a quit is actually requested. It ends the session and puts the settings scripts
// may have changed back to their defaults, after waiting for the ping thread.
void NetworkManager::NetworkOnApplicationQuit()
{
    if (gServices.getQuitRequested == nullptr || !gServices.getQuitRequested())
        return;
    Disconnect(100, true);
    DestroyConnTester();
    m_ConnTestResult = -1;
    m_MinimumAllocatableViewIDs = 100;
    SetUseNat(false);
    m_FacilitatorAddress = SystemAddress(0u, kDefaultFacilitatorPort);
    m_ConnTesterAddress = SystemAddress(0u, ConnectionTester::kDefaultPort);
    m_MaxConnections = 0;
    WaitForPingThread();
    m_ProxyAddress = SystemAddress(0u, kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// Settings and queries ---------------------------------------------------------------------------

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_Peer->SetIncomingPassword(password.empty() ? "" : password.c_str(), (int)password.size());
}

std::string NetworkManager::GetIncomingPassword() const
{
    char buffer[256];
    int length = (int)sizeof(buffer);
    m_Peer->GetIncomingPassword(buffer, &length);
    // A reported length that is 0 or larger than the buffer gives an empty string, so bytes the
    // peer did not fill are never returned.
    return std::string(buffer, length > 0 && length <= (int)sizeof(buffer) ? (size_t)length : 0u);
}

// A value of -1 closes the door at the present size: with 3 players the limit becomes 3. Other
// negative values become 0. RakNet is given at most 65535, the largest value its 16-bit parameter
// holds, while m_MaxConnections keeps the number asked for.
void NetworkManager::SetMaxConnections(int connections)
{
    if (connections == -1)
        connections = (int)m_Players.size();
    if (connections < 0)
        connections = 0;
    m_MaxConnections = connections;
    m_Peer->SetMaximumIncomingConnections((unsigned short)(connections > 65535 ? 65535 : connections));
}

std::vector<int> NetworkManager::GetConnections() const
{
    std::vector<int> ids;
    for (const NetworkPlayerEntry& player : m_Players)
        ids.push_back(player.playerID);
    return ids;
}

// Changes the mask for the manager as a whole, which SendStates checks through MaySend. The
// overload with a player ID changes that player's own mask, which the RPC sends check.
void NetworkManager::SetSendingGroupEnabled(int group, bool enabled)
{
    SetGroupBit(m_SendingEnabled, group, enabled);
}

void NetworkManager::SetSendingGroupEnabled(int playerID, int group, bool enabled)
{
    NetworkPlayerEntry* player = FindPlayer(playerID);
    if (player == nullptr)
    {
        NetworkError(this, "SetSendingEnabled failed because the player is not connected.");
        return;
    }
    SetGroupBit(player->sendingGroups, group, enabled);
    NetworkInfo(this, enabled ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d",
                group, playerID);
}

void NetworkManager::SetReceivingGroupEnabled(int playerID, int group, bool enabled)
{
    NetworkPlayerEntry* player = FindPlayer(playerID);
    if (player == nullptr)
    {
        NetworkError(this, "SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    SetGroupBit(player->receivingGroups, group, enabled);
}

bool NetworkManager::MaySend(int group) const
{
    return GroupBit(m_SendingEnabled, group);
}

bool NetworkManager::MaySendToPlayer(const SystemAddress& address, int group) const
{
    const NetworkPlayerEntry* player = FindPlayer(address);
    if (player == nullptr)
    {
        NetworkInfo(this, "NetworkPlayer instance not found for address %s, probably not connected",
                    address.ToString().c_str());
        return false;
    }
    return GroupBit(player->sendingGroups, group);
}

// An address outside the player table may not send in any group, so state updates from unknown
// peers stop here.
bool NetworkManager::MayReceiveFromPlayer(const SystemAddress& address, int group) const
{
    const NetworkPlayerEntry* player = FindPlayer(address);
    return player != nullptr && GroupBit(player->receivingGroups, group);
}

std::string NetworkManager::GetIPAddress() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID().ToString(false) : std::string();
}

std::string NetworkManager::GetIPAddress(int playerID) const
{
    // kProxiedServerPlayer stands for this server as its players reach it: at the proxy's address
    // and relay port, not at its own. The port and GUID queries below treat it the same way. An ID
    // not in the table gives an empty string.
    if (playerID == kProxiedServerPlayer && IsServer() && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    const NetworkPlayerEntry* player = GetPlayerEntry(playerID);
    return player != nullptr ? player->address.ToString(false) : std::string();
}

int NetworkManager::GetPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

int NetworkManager::GetPort(int playerID) const
{
    // The relay port stays 0 until the proxy's reply is handled in MsgProxyServerHello.
    if (playerID == kProxiedServerPlayer && IsServer() && m_UseProxy)
        return m_RelayPort;
    const NetworkPlayerEntry* player = GetPlayerEntry(playerID);
    return player != nullptr ? player->address.port : 0;
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS).ToString(false);
}

int NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS).port;
}

std::string NetworkManager::GetGUID() const
{
    return m_Peer->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS).ToString();
}

std::string NetworkManager::GetGUID(int playerID) const
{
    if (playerID == kProxiedServerPlayer && IsServer() && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    const NetworkPlayerEntry* player = GetPlayerEntry(playerID);
    return player != nullptr ? player->guid : std::string("0");
}

int NetworkManager::GetLastPing(int playerID) const
{
    const NetworkPlayerEntry* player = GetPlayerEntry(playerID);
    return player != nullptr ? m_Peer->GetLastPing(player->address) : -1;
}

// On a server, position is an index into the player table and not a player ID; out of range gives
// an empty string. A client ignores it and reports on its server connection.
std::string NetworkManager::GetStats(int position) const
{
    char text[1024] = {};
    if (IsServer() && position >= 0 && position < (int)m_Players.size())
    {
        const int prefix = snprintf(text, sizeof(text), "Player %d\n", m_Players[(size_t)position].playerID);
        // The statistics start right behind the heading: "Player 12" and its line break are 10
        // characters, so they are written from text + 10.
        if (RakNetStatistics* stats = m_Peer->GetStatistics(m_Players[(size_t)position].address))
            StatisticsToString(stats, text + prefix, 2);
    }
    else if (IsClient())
    {
        if (RakNetStatistics* stats = m_Peer->GetStatistics(m_ServerAddress))
            StatisticsToString(stats, text, 2);
    }
    return text;
}

// The arguments are RakNet's send rate in bits per second, the extra ping and its random variance
// in milliseconds. Level 4, for example, allows 56000 bits per second and adds 150 ms plus up to
// 100 more. An unlisted level passes zeros, which turns the simulation off.
void NetworkManager::SetSimulation(int simulation)
{
    switch (simulation)
    {
    case 1: m_Peer->ApplyNetworkSimulator(1000000, 20, 0); break;
    case 2: m_Peer->ApplyNetworkSimulator(700000, 40, 0); break;
    case 3: m_Peer->ApplyNetworkSimulator(128000, 60, 0); break;
    case 4: m_Peer->ApplyNetworkSimulator(56000, 150, 100); break;
    default: m_Peer->ApplyNetworkSimulator(0, 0, 0); break;
    }
}

void NetworkManager::RegisterRPC(const char* name, void (*function)(RPCParameters*))
{
    m_Peer->RegisterAsRemoteProcedureCall(name, function);
}

void NetworkManager::PingWrapper(Ping* ping)
{
    StartPingOnPingThread(ping);
}

// The pointer leads into the m_Players vector and dies as soon as a player is added or removed.
// Don't hold it across a message to scripts.
NetworkPlayerEntry* NetworkManager::FindPlayer(int playerID)
{
    for (NetworkPlayerEntry& player : m_Players)
        if (player.playerID == playerID)
            return &player;
    return nullptr;
}

const NetworkPlayerEntry* NetworkManager::GetPlayerEntry(int playerID) const
{
    for (const NetworkPlayerEntry& player : m_Players)
        if (player.playerID == playerID)
            return &player;
    return nullptr;
}

const NetworkPlayerEntry* NetworkManager::FindPlayer(const SystemAddress& address) const
{
    for (const NetworkPlayerEntry& player : m_Players)
        if (player.address == address)
            return &player;
    return nullptr;
}

// The -1 for an unknown address is also the value that means every player in RemoveRPCs, so a
// result that ends up there must be checked first, as MsgRemoveRPCs does.
int NetworkManager::AddressToPlayerID(const SystemAddress& address) const
{
    const NetworkPlayerEntry* player = FindPlayer(address);
    return player != nullptr ? player->playerID : -1;
}

// Events -----------------------------------------------------------------------------------------

void NetworkManager::SendToAllNetworkViews(const MessageIdentifier& message, int argument)
{
    MessageData data;
    data.SetInt(argument, kMessageParameterInt);
    // Scripts run inside this call and may disconnect, start a new session or change the player
    // and view lists. State must be settled before it, and pointers into those lists must not be
    // kept across it.
    SendMessageToEveryone(message, data);
}

void NetworkManager::SendToAllNetworkViews(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageToEveryone(message, data);
}

// View IDs ---------------------------------------------------------------------------------------

NetworkViewID NetworkManager::AllocateViewID()
{
    // The server serves itself at once, while a client has to ask the server and gets the answer
    // in a later frame. The ID returned below therefore comes from batches a client already holds,
    // and m_MinimumAllocatableViewIDs exists to keep enough in stock.
    const int batches = m_Allocator.ShouldRequestMoreBatches();
    if (IsServer())
    {
        for (int i = 0; i < batches; ++i)
            m_Allocator.FeedAvailableBatchOnServer(m_Allocator.AllocateBatch(m_PlayerID));
    }
    else if (batches > 0)
    {
        // Counted before the requests go out, so that further allocations made before the reply
        // take them into account. OnReceiveViewIDBatch settles the count with ReceivedBatch.
        m_Allocator.AddRequestedBatches(batches);
        RakNet::BitStream empty;
        for (int i = 0; i < batches; ++i)
            if (!SendRPCToAddress(kRequestViewIDBatch, empty, m_ServerAddress, nullptr))
                NetworkError(this, "Failed to request view id batch");
    }
    const NetworkViewID id = m_Allocator.AllocateViewID();
    // The unassigned ID is still returned; the caller has to check it.
    if (id.IsUnassigned())
        NetworkError(this, "Failed to allocate view id because no NetworkView's were available to allocate from. You "
                           "should increase the minimum client NetworkViewID count.");
    NetworkInfo(this, "Allocating view ID %s.\n", id.ToString().c_str());
    return id;
}

// Only a player in the table gets a batch. AllocateBatch is given the player's ID, which ties
// every ID in the batch to the player who may later move views with it.
void NetworkManager::OnRequestViewIDBatch(const SystemAddress& sender)
{
    const int player = AddressToPlayerID(sender);
    if (!IsServer() || player < 0)
    {
        NetworkError(this, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const uint32_t batch = m_Allocator.AllocateBatch(player);
    RakNet::BitStream reply;
    reply.Write(batch);
    if (SendRPCToAddress(kReceiveViewIDBatch, reply, sender, nullptr))
        NetworkLog(this, "Sent batch %d of size %d to %d\n", (int)batch, m_Allocator.GetBatchSize(), player);
    else
        NetworkError(this, "Failed to send RPC batch to client!");
}

void NetworkManager::OnReceiveViewIDBatch(const unsigned char* input, uint32_t bits, const SystemAddress& sender)
{
    uint32_t batch = 0;
    bool read = false;
    // A batch number is 32 bits, so anything shorter is refused before reading. The stream reads
    // the caller's bytes in place, and the bit count is rounded up to whole bytes: 33 bits take 5.
    if (input != nullptr && bits >= 32)
    {
        RakNet::BitStream stream(const_cast<unsigned char*>(input), (bits + 7) / 8, false);
        read = stream.Read(batch);
    }
    // Batches are accepted only by a client and only from its server. Numbers from another peer
    // could collide with IDs the server has given to someone else.
    if (!read || !IsClient() || sender != m_ServerAddress)
    {
        NetworkError(this, "Failed receiving RPC batch index");
        return;
    }
    m_Allocator.FeedAvailableBatchOnClient(batch);
    m_Allocator.ReceivedBatch();
}

// Gives a player the lowest free slot in the views' per-player state. With slots used, free, used
// it returns 1; with all three used it appends slot 3. MsgClientDidDisconnect frees the slot,
// which keeps the state small even though player IDs keep growing.
int NetworkManager::GetValidInitIndex()
{
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            // A reused index is a new player: every view owes it the initial state again.
            for (NetworkView* view : m_Views[kAllViews])
            {
                view->SetInitState((int)i, false);
                view->SetScope((int)i, true);
            }
            return (int)i;
        }
    m_UsedInitIndices.push_back(true);
    const int index = (int)m_UsedInitIndices.size() - 1;
    for (NetworkView* view : m_Views[kAllViews])
        view->SetScope(index, true);
    return index;
}

// The frame step ---------------------------------------------------------------------------------

void NetworkManager::DestroyConnTester()
{
    delete m_ConnTester;
    m_ConnTester = nullptr;
}

// Meant to be polled. A finished result is returned from the cache unless force is set; while it
// is undetermined, each call goes on to the tester, and NetworkUpdate refreshes the result between
// calls.
int NetworkManager::TestConnection(bool natTest, bool force)
{
    if (!force && m_ConnTestResult != kConnTestUndetermined)
        return m_ConnTestResult;
    if (m_ConnTester == nullptr)
        m_ConnTester = new ConnectionTester(*this, m_ConnTesterAddress);
    m_ConnTestResult = m_ConnTester->RunTest(natTest);
    return m_ConnTestResult;
}

void NetworkManager::SetConnTesterAddress(const SystemAddress& address)
{
    m_ConnTesterAddress = address;
    if (m_ConnTester == nullptr)
        m_ConnTester = new ConnectionTester(*this, m_ConnTesterAddress);
    m_ConnTester->SetAddress(m_ConnTesterAddress);
    // A result for the previous address says nothing about the new one, so the running test is
    // ended and the cached result goes back to undetermined.
    m_ConnTester->FinishTest(kConnTestUndetermined);
    m_ConnTestResult = kConnTestUndetermined;
}

void NetworkManager::NetworkUpdate()
{
    m_Packet = nullptr;
    if (m_ConnTester != nullptr)
        m_ConnTestResult = m_ConnTester->Update();
    if (m_Peer == nullptr)
        return;
    // A stopped queue leaves packets waiting in the peer; none are lost. ReceiveIgnoreRPC hands
    // RPC packets over instead of running them, so they are executed in ProcessPacket in the order
    // they came.
    if (m_MessageQueueRunning)
        m_Packet = m_Peer->ReceiveIgnoreRPC();
    // Both sides are whole seconds and the test is strict: pings sent in second 100 are given up
    // in second 106.
    if (m_PingingHosts && RakNet::GetTime() / 1000 > m_PingStartSeconds + 5)
    {
        m_PingingHosts = false;
        NetworkError(this, "Unable to connect internally to NAT target(s), no response.");
        SendToAllNetworkViews(kConnectionAttemptFailed, kNetworkInternalDirectConnectFailed);
    }
    while (m_Packet != nullptr)
    {
        // A script answering a message may disconnect or stop the queue; the packet stays ours to free.
        Packet* packet = m_Packet;
        // The master server shares this peer. Packets from its address go to its own interface and
        // never reach the session handlers.
        MasterServerInterface* master = GetMasterServerInterfacePtr();
        if (master != nullptr && packet->systemAddress == master->GetMasterServerAddress())
            master->ProcessPacket(packet);
        else
            ProcessPacket(packet, PacketIdentifier(packet));
        // A script run by the handler may have taken the peer down, so it is tested again before
        // the packet is returned and before the next one is fetched.
        if (m_Peer != nullptr)
            m_Peer->DeallocatePacket(packet);
        m_Packet = m_Peer != nullptr && m_MessageQueueRunning ? m_Peer->ReceiveIgnoreRPC() : nullptr;
    }
    // States go out only with a player to receive them and at most m_Sendrate times a second: 15
    // means at least 1/15 s between rounds. Testing the rate first also keeps the division away
    // from zero. Disconnect sets the last send time to -1, so a new session's first round isn't
    // held back.
    if (m_Peer != nullptr && m_Peer->IsActive() && !m_Players.empty() && m_Sendrate > 0.0f &&
        GetRealtime() > m_LastSendTime + 1.0 / m_Sendrate)
    {
        SendStates();
        m_LastSendTime = GetRealtime();
    }
    RakSleep(0);
}

// Lets other code push a packet through the same dispatch. Unlike NetworkUpdate, it does not free
// the packet, which stays with the caller.
void NetworkManager::HandlePacket(Packet* packet)
{
    if (packet != nullptr)
        ProcessPacket(packet, PacketIdentifier(packet));
}

// The identifier is passed in separately because a time stamp may stand in front of it. Streams
// built here start at the packet's first byte, and each handler steps over the leading bytes it
// doesn't need.
void NetworkManager::ProcessPacket(Packet* packet, unsigned char id)
{
    // The sender's text only when a message needs it: most packets log nothing.
    struct AddressText
    {
        // Holds a reference into the packet, so the text must be taken before the packet is freed.
        const SystemAddress& address;
        mutable std::string text;
        const char* c_str() const
        {
            if (text.empty())
                text = address.ToString();
            return text.c_str();
        }
    } const from{packet->systemAddress, std::string()};
    switch (id)
    {
    case ID_INTERNAL_PING:
        break;
    case ID_RPC:
        // Runs the registered function inside this call. The result is null on success and an
        // error text otherwise.
        if (const char* error = m_Peer->HandleRPCPacket(packet->data, (int)packet->length, packet->systemAddress))
            NetworkError(this, "%s", error);
        break;
    case ID_CONNECTION_REQUEST_ACCEPTED:
        ConnectionAccepted(packet);
        break;
    case ID_CONNECTION_ATTEMPT_FAILED:
        NetworkError(this, "The connection request to %s failed. Are you sure the server can be connected to?",
                     from.c_str());
        SendToAllNetworkViews(kConnectionAttemptFailed, id);
        break;
    case ID_ALREADY_CONNECTED:
        NetworkError(this,
                     "Failed to connect to %s because this system is already connected. This can occur when the "
                     "network connection is disconnected too quickly for the remote system to receive the disconnect "
                     "notification, for example when using Network.Disconnect(0).",
                     from.c_str());
        SendToAllNetworkViews(kConnectionAttemptFailed, id);
        break;
    case ID_NEW_INCOMING_CONNECTION:
        // A new connection is not a player yet. It enters the table only when it sends
        // kMsgPlayerSetupRequest, which is why nothing is registered or announced here.
        if (IsServer())
        {
            NetworkInfo(this, "New connection established (%s)", from.c_str());
            // The connection tester reaching our port is the public-address test's success.
            if (m_ConnTester != nullptr && packet->systemAddress == m_ConnTesterAddress)
            {
                m_ConnTestResult = kConnTestPublicReachable;
                m_ConnTester->ReportTestSucceeded();
            }
        }
        else
        {
            m_Peer->CloseConnection(packet->systemAddress, true, 0, LOW_PRIORITY);
            NetworkError(this, "New incoming connection but not a server.");
        }
        break;
    case ID_NO_FREE_INCOMING_CONNECTIONS:
        NetworkError(this, "The system we attempted to connect to is not accepting new connections.");
        SendToAllNetworkViews(kConnectionAttemptFailed, id);
        break;
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST:
        ConnectionClosed(packet, id);
        break;
    case ID_RSA_PUBLIC_KEY_MISMATCH:
        NetworkError(this, "We preset an RSA public key which does not match what the system we connected to is using.");
        SendToAllNetworkViews(kConnectionAttemptFailed, id);
        break;
    case ID_CONNECTION_BANNED:
        NetworkError(this, "We are banned from the system we attempted to connect to.");
        SendToAllNetworkViews(kConnectionAttemptFailed, id);
        break;
    case ID_INVALID_PASSWORD:
        if (IsFromProxy(packet))
            NetworkError(this, "The proxy server is using a password and has refused our connection because we did "
                               "not set it correctly.");
        else
            NetworkError(this, "The remote system is using a password and has refused our connection because we did not "
                           "set the correct password.");
        SendToAllNetworkViews(kConnectionAttemptFailed, id);
        break;
    case ID_MODIFIED_PACKET:
        NetworkError(this, "A packet has been tampered with in transit.");
        break;
    case ID_PONG:
        DebugStringToFile(std::string("Received pong from ") + from.c_str(), 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        // Only the first pong is used. Clearing the flag makes later answers from other hosts in
        // the list harmless, and it also stops the timeout in NetworkUpdate.
        if (m_PingingHosts)
        {
            m_PingingHosts = false;
            InnerConnect(packet->systemAddress, m_ServerPassword);
        }
        break;
    case ID_NAT_TARGET_NOT_CONNECTED:
    case ID_NAT_CONNECTION_TO_TARGET_LOST:
    {
        RakNet::BitStream in(packet->data, packet->length, false);
        in.IgnoreBytes(1);
        RakNetGUID target;
        in.Read(target.g);
        if (id == ID_NAT_TARGET_NOT_CONNECTED)
            NetworkError(this, "NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                         from.c_str());
        else
            NetworkError(this, "Connection to target %s lost\n", target.ToString().c_str());
        SendToAllNetworkViews(kConnectionAttemptFailed, id);
        break;
    }
    case ID_NAT_PUNCHTHROUGH_FAILED:
    {
        RakNet::BitStream in(packet->data, packet->length, false);
        in.IgnoreBytes(1);
        bool initiated = false;
        in.Read(initiated);
        // Both ends of a failed punch are told. Only the end that started it was trying to
        // connect, so only there do scripts hear of a failed attempt.
        if (initiated)
        {
            NetworkError(this, "Initiating NAT punchthrough attempt to target %s failed\n", packet->guid.ToString().c_str());
            SendToAllNetworkViews(kConnectionAttemptFailed, id);
        }
        else
            NetworkError(this, "Receiving NAT punchthrough attempt from target %s failed\n",
                         packet->guid.ToString().c_str());
        break;
    }
    case ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        // The byte after the identifier is nonzero on the side that began the punch. That side now
        // connects; the other only logs and waits for the incoming connection.
        if (packet->length >= 2 && packet->data[1] != 0)
        {
            // Only our own punch to the server we asked for may pick where we connect with the
            // server password: any connected peer can send these bytes.
            if (!m_UseNat || m_PeerType != kDisconnected || m_TargetServerGUID == UNASSIGNED_RAKNET_GUID ||
                packet->guid != m_TargetServerGUID)
            {
                NetworkError(this, "NAT punchthrough result from %s refused: no punch through to it was asked for",
                             from.c_str());
                break;
            }
            // Cleared before connecting, so a second success message for the same punch is refused
            // by the test above.
            m_TargetServerGUID = UNASSIGNED_RAKNET_GUID;
            NetworkInfo(this, "Successfully performed NAT punchthrough to %s\n", from.c_str());
            m_ServerAddress = packet->systemAddress;
            if (!ConnectTo(m_ServerAddress, m_ServerPassword))
                NetworkError(this, "Failed to connect. This is caused by an incorrect parameters, internal error or too "
                                   "many existing connections.");
        }
        else
            NetworkInfo(this, "Successfully accepted NAT punchthrough connection from %s\n", from.c_str());
        break;
    case kMsgProxyServerHello:
        MsgProxyServerHello(packet);
        break;
    case kMsgProxyFromClient:
        MsgProxyFromClient(packet);
        break;
    case kMsgDropBufferedRPCs:
        if (IsServer())
        {
            RakNet::BitStream in(packet->data, packet->length, false);
            MsgRemoveRPCs(in, packet->systemAddress);
        }
        else
            NetworkError(this, "Unhandled message %d from %s", (int)id, from.c_str());
        break;
    case kMsgViewState:
    case kMsgViewStateFull:
    {
        RakNet::BitStream in(packet->data, packet->length, false);
        MsgStateUpdate(in, packet->systemAddress);
        break;
    }
    case kMsgPlayerSetupRequest:
        if (IsServer())
        {
            RakNet::BitStream in(packet->data, packet->length, false);
            // MsgNewConnection expects the stream just past the identifier. MsgRemoveRPCs and
            // MsgStateUpdate want it at the identifier and step over it themselves.
            in.IgnoreBytes(1);
            MsgNewConnection(in, UNASSIGNED_SYSTEM_ADDRESS, packet);
        }
        else
            NetworkError(this, "Unhandled message %d from %s", (int)id, from.c_str());
        break;
    // Through a proxy, m_ServerAddress still names the real server at this point while the packet
    // comes from the proxy, so the sender is compared with the proxy's address instead.
    case kMsgPlayerSetup:
        // Only the peer we connected to may set us up, and only once.
        if (m_PeerType == kDisconnected && (m_UseProxy ? IsFromProxy(packet) : packet->systemAddress == m_ServerAddress))
            MsgClientInit(packet);
        else
            NetworkError(this, "Unhandled message %d from %s", (int)id, from.c_str());
        break;
    default:
        NetworkError(this, "Unhandled message %d from %s", (int)id, from.c_str());
        break;
    }
}


// RakNet reports an accepted connection the same way whatever it was for, so the sender and our
// role decide what comes next: a client at the facilitator starts its punch, a server at the
// facilitator is done, a server at the proxy asks for a relay port, and otherwise a client asks
// its server or proxy for setup.
void NetworkManager::ConnectionAccepted(Packet* packet)
{
    const std::string from = packet->systemAddress.ToString();
    if (IsFromFacilitator(packet) && m_UseNat && !IsServer())
    {
        NetworkInfo(this, "Connected to facilitator at %s\n", from.c_str());
        char facilitator[33];
        snprintf(facilitator, sizeof(facilitator), "%s", m_FacilitatorAddress.ToString().c_str());
        NetworkInfo(this, "Doing NAT punch through to %s using %s\n", m_TargetServerGUID.ToString().c_str(), facilitator);
        if (m_NatPunchthrough == nullptr || !m_NatPunchthrough->OpenNAT(m_TargetServerGUID, m_FacilitatorAddress))
            NetworkError(this, "Failed to start NAT punch through to %s\n", m_TargetServerGUID.ToString().c_str());
        return;
    }
    if (IsFromFacilitator(packet) && IsServer())
    {
        NetworkInfo(this, "Connected to facilitator at %s\n", from.c_str());
        return;
    }
    if (IsFromProxy(packet) && IsServer())
    {
        if (!m_UseProxy)
        {
            NetworkError(this, "Connected to proxy server but proxy support not enabled.");
            return;
        }
        // m_Stream is one scratch stream shared by several methods. Reset it before each use, and
        // don't expect its contents to outlast a call that may write another message.
        m_Stream.Reset();
        m_Stream.Write((unsigned char)kMsgProxyServerHello);
        m_Stream.Write((int32_t)kProxyProtocolVersion);
        if (m_Peer->Send(&m_Stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->systemAddress, false))
            NetworkInfo(this, "Sending init req. to proxy server at %s", from.c_str());
        else
            NetworkError(this, "Failed to send server init to proxy server.");
        return;
    }
    // A running server or a set-up client has no connect of its own waiting: any connected peer can
    // send these bytes, and taking them would move our server address to the sender.
    if (m_PeerType != kDisconnected)
    {
        NetworkError(this, "Connection accepted by %s ignored: no connection to it was asked for", from.c_str());
        return;
    }
    m_Stream.Reset();
    if (m_UseProxy)
    {
        // The proxy learns the real server, the password and the protocol the client speaks.
        m_Stream.Write((unsigned char)kMsgProxyClientHello);
        m_Stream.Write((int32_t)kProxyProtocolVersion);
        WriteRelayAddress(m_Stream, m_ServerAddress);
        // A single flag bit comes first; the length and the password bytes follow only when it is
        // set, so a reader must test the bit before going on.
        m_Stream.Write(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            m_Stream.Write((uint32_t)m_ServerPassword.size());
            m_Stream.Write(m_ServerPassword.data(), (unsigned)m_ServerPassword.size());
        }
        m_Stream.Write(m_UseNat);
        m_Stream.Write((int32_t)kProtocolVersion);
        NetworkInfo(this, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        // The address is recorded only now that the server has answered. ProcessPacket accepts
        // kMsgPlayerSetup only from this address.
        m_ServerAddress = packet->systemAddress;
        m_Stream.Write((unsigned char)kMsgPlayerSetupRequest);
        m_Stream.Write((int32_t)kProtocolVersion);
    }
    if (!m_Peer->Send(&m_Stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->systemAddress, false))
        NetworkError(this, "Failed to send client init to server.");
    NetworkInfo(this, "Connected to %s\n", from.c_str());
}

// The order of the tests matters. Links to the master server, the tester, the facilitator and the
// proxy are sorted out first, because on a server whatever is left is taken to be a player and
// goes to MsgClientDidDisconnect.
void NetworkManager::ConnectionClosed(Packet* packet, unsigned char id)
{
    const std::string from = packet->systemAddress.ToString();
    // Servers we were redirected away from, and the tester, close connections that are not ours.
    if (IsServer() && GetMasterServerInterfacePtr() != nullptr &&
        packet->systemAddress == GetMasterServerInterfacePtr()->GetOldMasterServerAddress())
        return;
    if (IsServer() && m_OldFacilitatorAddress.binaryAddress != 0 && packet->systemAddress == m_OldFacilitatorAddress)
        return;
    if (m_ConnTester != nullptr && packet->systemAddress == m_ConnTesterAddress)
        return;
    if (IsFromFacilitator(packet))
    {
        // A server needs the facilitator for as long as clients may want to punch through to it,
        // so it connects again at once.
        if (IsServer())
        {
            if (ConnectTo(m_FacilitatorAddress, std::string()))
                DebugStringToFile("Connection lost to NAT facilitator, reconnecting.\n", 0, __FILE__, __LINE__,
                                  kLogModeLog, GetInstanceID());
            else
                NetworkError(this, "Failed to reconnect to NAT facilitator at %s\n", from.c_str());
        }
        else
            // A client's server connection is another one: losing the facilitator does not end it.
            NetworkLog(this, "Lost connection to NAT facilitator at %s", from.c_str());
        return;
    }
    if (IsFromProxy(packet))
    {
        NetworkLog(this, "Lost connection to proxy server at %s", from.c_str());
        if (!IsServer())
            SendToAllNetworkViews(kDisconnectedFromServer, id);
        return;
    }
    if (IsServer())
    {
        NetworkInfo(this, "A client has disconnected from this server. Player ID %d, IP %s",
                    AddressToPlayerID(packet->systemAddress), from.c_str());
        MsgClientDidDisconnect(packet->systemAddress);
        return;
    }
    DebugStringToFile("The server has disconnected from the client. Most likely the server has shut down.", 0,
                      __FILE__, __LINE__, kLogModeLog, GetInstanceID());
    // The state is changed before scripts are told, so a handler that connects again starts from
    // kDisconnected and its new state isn't overwritten afterwards.
    m_PeerType = kDisconnected;
    m_Players.clear();
    SendToAllNetworkViews(kDisconnectedFromServer, id);
}

// Second half of starting a proxied server: InitializeServer connected to the proxy and
// ConnectionAccepted sent the hello. Only this reply, holding a version and a port, lets
// kServerInitialized go out.
void NetworkManager::MsgProxyServerHello(Packet* packet)
{
    const std::string from = packet->systemAddress.ToString();
    if (!IsServer() || !m_UseProxy || !IsFromProxy(packet))
    {
        NetworkError(this, "Unhandled message %d from %s", (int)kMsgProxyServerHello, from.c_str());
        return;
    }
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    int32_t version = 0;
    uint16_t port = 0;
    if (!in.Read(version) || !in.Read(port))
    {
        NetworkError(this, "Failed to read the proxy server's reply from %s", from.c_str());
        return;
    }
    NetworkLog(this, "Proxy version %d", (int)version);
    // Port 0 means the proxy had none to give. Scripts still get kServerInitialized, with -1 as
    // its argument, so they can tell this from success.
    if (port == 0)
    {
        NetworkLog(this, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendToAllNetworkViews(kServerInitialized, -1);
        return;
    }
    // Stored before the message below, whose handlers may ask GetPort for it.
    m_RelayPort = port;
    NetworkLog(this, "Successfully initialized relay service from proxy server. Using port %u.", (unsigned)port);
    SendToAllNetworkViews(kServerInitialized, kProxiedServerPlayer);
}

// Unwraps a message the proxy passes on for a client, then dispatches it as ProcessPacket would,
// but under the client's address instead of the proxy's. That address is what finds the player in
// the table.
void NetworkManager::MsgProxyFromClient(Packet* packet)
{
    const std::string from = packet->systemAddress.ToString();
    // Only our proxy speaks for clients behind it: anyone else could name any client.
    if (!IsServer() || !m_UseProxy || !IsFromProxy(packet))
    {
        NetworkError(this, "Relayed message from %s refused: it does not come from our proxy server", from.c_str());
        return;
    }
    RakNet::BitStream header(packet->data, packet->length, false);
    header.IgnoreBytes(1);
    uint32_t word = 0;
    uint16_t port = 0;
    // One message byte, four address bytes and two port bytes. The test below demands at least one
    // byte more, so inner[0] can be read: a 10-byte packet carries a 3-byte message.
    const unsigned kHeader = 7;
    if (!header.Read(word) || !header.Read(port) || packet->length <= kHeader)
    {
        NetworkError(this, "Failed to read a relayed message from %s", from.c_str());
        return;
    }
    const SystemAddress client(~word, port);
    const std::string clientText = client.ToString();
    unsigned char* inner = packet->data + kHeader;
    const unsigned innerLength = packet->length - kHeader;
    unsigned char id = inner[0];
    // The same rule as PacketIdentifier, applied to the inner message: an inner time stamp puts
    // the identifier at offset 9.
    if (id == ID_TIMESTAMP)
        id = innerLength > 9 ? inner[9] : 255;
    RakNet::BitStream in(inner, innerLength, false);
    switch (id)
    {
    case ID_RPC:
        if (const char* error = m_Peer->HandleRPCPacket(inner, (int)innerLength, client))
            NetworkError(this, "Error receiving proxy RPC: %s", error);
        break;
    case ID_DISCONNECTION_NOTIFICATION:
        NetworkInfo(this, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                    AddressToPlayerID(client), clientText.c_str());
        // A relayed client has no connection of its own to this peer, so its leaving arrives as a
        // relayed message and not through ConnectionClosed.
        MsgClientDidDisconnect(client);
        break;
    case kMsgViewState:
    case kMsgViewStateFull:
        NetworkLog(this, "State update from client %s, through proxy", clientText.c_str());
        MsgStateUpdate(in, client);
        break;
    case kMsgPlayerSetupRequest:
    {
        // A relayed request has the proxy's version between the identifier and the network
        // version. It must be read off here, because MsgNewConnection expects the network version
        // next.
        in.IgnoreBytes(1);
        int32_t proxyVersion = 0;
        in.Read(proxyVersion);
        NetworkLog(this, "Proxy version %d", (int)proxyVersion);
        MsgNewConnection(in, client, packet);
        break;
    }
    case kMsgDropBufferedRPCs:
        MsgRemoveRPCs(in, client);
        break;
    default:
        NetworkError(this, "Unhandled relayed message %d from %s", (int)id, from.c_str());
        break;
    }
}

bool NetworkManager::SendToAddress(const RakNet::BitStream& stream, PacketReliability reliability,
                                   const SystemAddress& target)
{
    // Only a server has relayed players. For them the message is wrapped in the 7-byte relay
    // header and sent to the proxy; for all others it goes straight to the target.
    const NetworkPlayerEntry* player = IsServer() ? FindPlayer(target) : nullptr;
    if (player == nullptr || !player->relayed)
        return m_Peer->Send(&stream, HIGH_PRIORITY, reliability, 0, target, false);
    RakNet::BitStream relayed;
    relayed.Write((unsigned char)kMsgProxyToClient);
    WriteRelayAddress(relayed, target);
    // Copies the exact number of bits, not whole bytes. The false says that the bits of a last
    // partial byte sit at its high end, as they do in a stream's own data.
    relayed.WriteBits(stream.GetData(), stream.GetNumberOfBitsUsed(), false);
    return m_Peer->Send(&relayed, HIGH_PRIORITY, reliability, 0, m_ProxyAddress, false);
}

bool NetworkManager::SendRPCToAddress(const char* name, const RakNet::BitStream& stream, const SystemAddress& target,
                                      RakNetTime* timestamp)
{
    // There are three routes: a server reaches a relayed player through the proxy, a proxied
    // client reaches its server through the proxy, and everything else goes direct. On the first
    // two, the target is passed as extra data for the relay while the proxy is the address
    // actually sent to.
    const NetworkPlayerEntry* player = IsServer() ? FindPlayer(target) : nullptr;
    if (player != nullptr && player->relayed)
        return m_Peer->RPC(name, &stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, timestamp,
                           kMsgProxyToClient, target);
    if (!IsServer() && m_UseProxy)
        return m_Peer->RPC(name, &stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, timestamp,
                           kMsgProxyToServer, target);
    return m_Peer->RPC(name, &stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false, timestamp);
}

// Makes a player of a connection that asks for setup. For a direct client, address and packet
// sender are the same; for a relayed one, proxiedClient is the address and the packet comes from
// the proxy. The reply holds the IDs and view ID batches the client needs before it counts as
// connected.
void NetworkManager::MsgNewConnection(RakNet::BitStream& in, const SystemAddress& proxiedClient, Packet* packet)
{
    int32_t version = 0;
    in.Read(version);
    NetworkLog(this, "Network protocol version %d connected", (int)version);
    const bool proxied = proxiedClient != UNASSIGNED_SYSTEM_ADDRESS;
    const SystemAddress address = proxied ? proxiedClient : packet->systemAddress;
    // A connection sets itself up once: a repeated request would make a second player of it.
    if (FindPlayer(address) != nullptr)
    {
        NetworkError(this, "Unhandled message %d from %s", (int)kMsgPlayerSetupRequest, address.ToString().c_str());
        return;
    }
    if (proxied && IsPasswordProtected())
    {
        // The peer checks the password of direct connections only; the proxy hands on the client's.
        bool hasPassword = false;
        uint32_t length = 0;
        std::string password;
        // The length comes from the sender, so it is checked against the bits left before anything
        // is allocated. The product is taken in 64 bits: a length of 0x20000000 times 8 would wrap
        // to 0 in 32 bits and pass. Any failed step leaves the password empty.
        if (in.Read(hasPassword) && hasPassword && in.Read(length) && (uint64_t)length * 8u <= in.GetNumberOfUnreadBits())
        {
            password.resize(length);
            in.Read(&password[0], length);
        }
        if (password != GetIncomingPassword())
        {
            NetworkError(this, "Proxied client %s refused: its password is not the server's", address.ToString().c_str());
            return;
        }
    }
    NetworkPlayerEntry player;
    // IDs go up and are not reused within a session, so an old ID can't come to mean another
    // player. The server is 0 and the first client 1. The init index is the number that gets
    // reused.
    player.playerID = ++m_HighestPlayerID;
    player.initIndex = GetValidInitIndex();
    player.address = address;
    player.relayed = proxied;
    player.guid = packet->guid.ToString();
    if (proxied)
        NetworkInfo(this, "Registering new proxied client %s", address.ToString().c_str());
    // The entry must be in the table before SendRPCBuffer runs, since SendRPCToAddress looks the
    // player up there to learn whether it is relayed.
    m_Players.push_back(player);

    const int batchSize = m_Allocator.GetBatchSize();
    // Scripts may set any minimum; below 1 a new client still gets one batch.
    const int minimum = m_MinimumAllocatableViewIDs;
    // Divides rounding up, so the batches cover the minimum: with batches of 50, a minimum of 100
    // gives 99 / 50 + 1 = 2 and a minimum of 120 gives 119 / 50 + 1 = 3.
    const int batchCount = minimum >= 1 ? (minimum - 1) / batchSize + 1 : 1;
    m_Stream.Reset();
    if (proxied)
    {
        m_Stream.Write((unsigned char)kMsgProxyToClient);
        WriteRelayAddress(m_Stream, address);
    }
    // From here on the fields must match, in order and width, what MsgClientInit reads: version,
    // server ID, client ID, batch size, batch count, then one 32-bit number for each batch.
    m_Stream.Write((unsigned char)kMsgPlayerSetup);
    m_Stream.Write((int32_t)kProtocolVersion);
    m_Stream.Write((int32_t)m_PlayerID);
    m_Stream.Write((int32_t)player.playerID);
    m_Stream.Write((int32_t)batchSize);
    m_Stream.Write((int32_t)batchCount);
    for (int i = 0; i < batchCount; ++i)
        m_Stream.Write((int32_t)m_Allocator.AllocateBatch(player.playerID));
    NetworkLog(this, "Allocated %d batches of size %d for player %d", batchCount, batchSize, player.playerID);
    if (m_Peer->Send(&m_Stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->systemAddress, false))
        NetworkInfo(this, "Sent initalization to player %d", player.playerID);
    else
        NetworkError(this, "Failed to send initialization message to new client");
    // The buffered RPCs use the same reliable ordered channel as the setup message, so the client
    // has its ID and server entry before the first one arrives. Scripts are told last, when the
    // newcomer already has the earlier RPCs on the way.
    SendRPCBuffer(player);
    SendToAllNetworkViews(kPlayerConnected, player.playerID);
}

void NetworkManager::MsgClientInit(Packet* packet)
{
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    int32_t version = 0, serverID = 0, ownID = 0, batchSize = 0, batchCount = 0;
    // Nothing is changed until the whole header has proved usable. A batch size of 0 or less is
    // refused, and the count must fit the rest of the packet: 3 batches need 96 bits.
    if (!in.Read(version) || !in.Read(serverID) || !in.Read(ownID) || !in.Read(batchSize) || !in.Read(batchCount) ||
        batchSize <= 0 || batchCount < 0 || (uint64_t)batchCount * 32u > in.GetNumberOfUnreadBits())
    {
        // The count is the peer's: it is checked against what the packet holds before anything is read.
        NetworkError(this, "Failed to read the player setup from %s", packet->systemAddress.ToString().c_str());
        return;
    }
    m_Allocator.Clear(batchSize, m_MinimumAllocatableViewIDs, serverID, ownID);
    for (int32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        in.Read(batch);
        m_Allocator.FeedAvailableBatchOnClient(batch);
    }
    m_PlayerID = ownID;
    // A client's table holds the server as its single entry, so player lookups and group masks
    // work the same way in both roles.
    NetworkPlayerEntry server;
    server.playerID = serverID;
    server.initIndex = 0;
    server.address = packet->systemAddress;
    m_Players.clear();
    m_Players.push_back(server);
    m_SendingEnabled = ~0u;
    m_PeerType = kClient;
    // Once set up, a proxied client treats the proxy as its server. The entry above holds the same
    // address, so lookups by m_ServerAddress find it and the sender test in MsgStateUpdate passes.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToAllNetworkViews(kConnectedToServer);
    NetworkInfo(this, "Set player ID to %d\n", (int)ownID);
}

void NetworkManager::MsgClientDidDisconnect(const SystemAddress& address)
{
    NetworkPlayerEntry* player = nullptr;
    for (NetworkPlayerEntry& entry : m_Players)
        if (entry.address == address)
            player = &entry;
    if (player == nullptr)
    {
        NetworkError(this, "A client which was not in the connected player list disconnected. ???");
        return;
    }
    // The entry stays in the table while scripts hear of the loss, so they can still ask for its
    // address. The flag makes BroadcastRPC pass it over in the meantime.
    player->isDisconnecting = true;
    const int playerID = player->playerID;
    SendToAllNetworkViews(kPlayerDisconnected, playerID);
    // The scripts may have changed the table: the entry is found again by its ID.
    for (size_t i = 0; i < m_Players.size(); ++i)
        if (m_Players[i].playerID == playerID)
        {
            const int index = m_Players[i].initIndex;
            // Frees the slot for the next player. GetValidInitIndex resets the views' state for it
            // when it is handed out again.
            if (index >= 0 && (size_t)index < m_UsedInitIndices.size())
                m_UsedInitIndices[(size_t)index] = false;
            m_Players.erase(m_Players.begin() + (std::ptrdiff_t)i);
            break;
        }
}

// Views ------------------------------------------------------------------------------------------

void NetworkManager::AddView(NetworkView* view, ViewList list)
{
    // A view is listed at most once, so adding it again is harmless and one RemoveView is enough
    // to take it out.
    std::vector<NetworkView*>& views = m_Views[list];
    for (NetworkView* listed : views)
        if (listed == view)
            return;
    views.push_back(view);
}

void NetworkManager::RemoveView(NetworkView* view, ViewList list)
{
    std::vector<NetworkView*>& views = m_Views[list];
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i] == view)
        {
            views.erase(views.begin() + (std::ptrdiff_t)i);
            break;
        }
    // Once the list is empty its memory is given back too, which erase alone would not do.
    if (views.empty())
        std::vector<NetworkView*>().swap(views);
}

NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id)
{
    // Searches the synchronized and the other views. If no view has the ID, the miss is logged and
    // null is returned, which the caller has to handle.
    for (ViewList list : {kSyncViews, kNonSyncViews})
        for (NetworkView* view : m_Views[list])
            if (view->GetViewID() == id)
                return view;
    NetworkError(this, "View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str());
    return nullptr;
}

NetworkViewID NetworkManager::AllocateSceneViewID()
{
    // Takes the number after the highest in use and fills no gaps: scene IDs 3 and 7 give 8. With
    // no scene views the result is 1, since 0 means unassigned.
    uint32_t highest = 0;
    for (const NetworkView* view : m_Views[kAllViews])
        if (view->GetViewID().IsSceneID() && view->GetViewID().GetIDValue() > highest)
            highest = view->GetViewID().GetIDValue();
    NetworkViewID id;
    // Past the last number the count would wrap to the unassigned ID: stay on the last one.
    id.SetSceneID(highest == 0xFFFFFFFFu ? highest : highest + 1);
    return id;
}

// Keeps an ID that is a nonzero scene ID used by no other listed view, and otherwise returns a new
// one. The view itself is skipped in the search, or its own ID would count as a duplicate.
NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView* view, const NetworkViewID& id)
{
    bool valid = id.IsSceneID() && id.GetIDValue() != 0;
    for (ViewList list : {kSyncViews, kNonSyncViews})
        for (const NetworkView* other : m_Views[list])
            if (valid && other != view && other->GetViewID() == id)
                valid = false;
    if (valid)
        return id;
    NetworkWarning(this, "Fixing invalid scene view ID %s", id.ToString().c_str());
    return AllocateSceneViewID();
}

SystemAddress NetworkManager::GetOwnAddress() const
{
    if (m_Peer == nullptr)
        return SystemAddress();
    // A client is known to others by the address its server sees, which may differ from the local
    // one behind a router. SendStates compares view owners with this address.
    if (IsClient())
        return m_Peer->GetExternalID(m_ServerAddress);
    return m_Peer->GetInternalID();
}

void NetworkManager::SendStates()
{
    const SystemAddress own = GetOwnAddress();
    // A script run by a serializer may add or remove views: the round works on a copy and looks
    // each view up again before it sends. The copy keeps its buffer for the next round; a round
    // started inside this one finds it taken.
    std::vector<NetworkView*> views;
    views.swap(m_SendRound);
    views.assign(m_Views[kSyncViews].begin(), m_Views[kSyncViews].end());
    for (size_t i = 0; i < views.size(); ++i)
    {
        NetworkView* view = views[i];
        // Unless a script changed the list, the view is still in its place.
        const std::vector<NetworkView*>& current = m_Views[kSyncViews];
        const bool listed = (i < current.size() && current[i] == view) ||
                            std::find(current.begin(), current.end(), view) != current.end();
        // Covers both a view removed by a script during this round and a view whose group is
        // switched off. The list test has to come first, since the pointer of a removed view may
        // no longer be usable.
        if (!listed || !MaySend((int)view->GetGroup()))
            continue;
        // The server sends each view to everyone except its owner, who already has the state. A
        // client sends only views it owns, and only to the server.
        if (IsServer())
            view->SendToAllButOwner();
        else if (IsClient() && view->GetOwnerAddress() == own)
            view->Send(m_ServerAddress, false);
    }
    // Emptied but not shrunk, so the next round can fill it without allocating.
    views.clear();
    m_SendRound.swap(views);
}

// Reads an optional time stamp, the identifier and the view ID, then decides whether this sender
// may change this view. Only then does the view read its state from the rest of the stream, so the
// order of reads must follow the order in which it was written.
void NetworkManager::MsgStateUpdate(RakNet::BitStream& in, const SystemAddress& sender)
{
    NetworkMessageInfo info;
    unsigned char id = 0;
    in.Read(id);
    if (id == ID_TIMESTAMP)
    {
        uint64_t time = 0;
        in.Read(time);
        // The time travels in milliseconds and scripts get seconds, so 2500 becomes 2.5. The
        // identifier is read again because the first one was only the time stamp's.
        info.timestamp = (double)time / 1000.0;
        in.Read(id);
    }
    NetworkViewID viewID;
    if (!viewID.Read(in))
    {
        NetworkError(this, "Failed to read the view ID of a state update from %s", sender.ToString().c_str());
        return;
    }
    info.sender = AddressToPlayerID(sender);
    info.viewID = viewID;
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        NetworkWarning(this, "Received state update for view id' %s' but the NetworkView doesn't exist",
                       viewID.ToString().c_str());
        return;
    }
    if (!MayReceiveFromPlayer(sender, (int)view->GetGroup()))
    {
        NetworkInfo(this, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), (int)view->GetGroup());
        return;
    }
    if (IsClient())
    {
        // On a client, a view with an owner address set is its own. The client is the source of
        // that state, so an update from outside would overwrite newer values.
        if (view->GetOwnerAddress() != SystemAddress())
        {
            NetworkError(this, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (sender != m_ServerAddress)
        {
            NetworkError(this, "State update was received from someone else than the server. Packet was ignored. "
                               "Sender was %s",
                         sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && (info.sender < 0 || !WasViewIdAllocatedByPlayer(viewID, info.sender)))
    {
        // Only the player whose batch the ID comes from may move the view.
        NetworkError(this, "State update for view ID %s from %s, which does not own it. Packet was ignored.",
                     viewID.ToString().c_str(), sender.ToString().c_str());
        return;
    }
    else if (!IsServer())
        return;
    // The identifier goes along because kMsgViewState and kMsgViewStateFull share this path and
    // the view has to tell them apart.
    view->Unpack(in, info, id);
}

// Script RPCs -------------------------------------------------------------------------------------

NetworkManager* NetworkManager::FindByPeer(RakPeerInterface* peer)
{
    return ManagerOfPeer(peer);
}

// The name is stored for managers created later and registered at once on the peers that exist
// now. A repeated name returns early, so each is registered once.
void NetworkManager::RegisterScriptRPC(const char* name)
{
    if (name == nullptr)
        return;
    for (const std::string& known : gScriptRPCNames)
        if (known == name)
            return;
    gScriptRPCNames.push_back(name);
    for (NetworkManager* manager : gManagers)
        if (manager->m_Peer != nullptr)
            manager->m_Peer->RegisterAsRemoteProcedureCall(name, &ReceiveScriptRPC);
}

// A client sends the call to the server and leaves the forwarding to it. A server sends to each
// connected client and keeps a copy for later ones if the mode asks for it.
void NetworkManager::PerformRPC(const char* name, int mode, const RakNet::BitStream& stream,
                                const NetworkViewID& viewID, unsigned group)
{
    RakNetTime time = RakNet::GetTime();
    if (IsClient())
    {
        const NetworkPlayerEntry* server = m_UseProxy ? FindPlayer(m_ServerAddress) : nullptr;
        if (server != nullptr && GroupBit(server->sendingGroups, (int)group))
        {
            NetworkLog(this, "Performing proxied RPC '%s' to server %s", name, m_ServerAddress.ToString().c_str());
            if (!SendRPCToAddress(name, stream, m_ServerAddress, &time))
                NetworkError(this, "Couldn't send proxied RPC function '%s' to proxy server\n", name);
        }
        else if (!m_Peer->RPC(name, &stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false, &time))
            NetworkError(this, "Couldn't send RPC function '%s' to server\n", name);
    }
    else if (IsServer())
    {
        BroadcastRPC(name, stream, UNASSIGNED_SYSTEM_ADDRESS, time, group);
        NetworkInfo(this, "Sent RPC call '%s' to all connected clients\n", name);
        // The bit with value 4 asks for buffering and is independent of the two low bits: mode 6
        // is 4 + 2. The copy is filed under the server's own player ID, so RemoveRPCs can find it
        // by sender.
        if ((mode & 4) != 0)
            AddRPC(name, viewID, m_PlayerID, group, stream);
    }
}

void NetworkManager::BroadcastRPC(const char* name, const RakNet::BitStream& stream, const SystemAddress& exclude,
                                  RakNetTime timestamp, unsigned group)
{
    // Works on a copy of the table, so a change to it during the sends can't invalidate the loop.
    // Passing the unassigned address as exclude leaves nobody out.
    for (const NetworkPlayerEntry& player : std::vector<NetworkPlayerEntry>(m_Players))
    {
        if (player.address == exclude || !GroupBit(player.sendingGroups, (int)group) || player.isDisconnecting)
            continue;
        // Each send gets its own copy of the time because it is passed by pointer; a change made
        // during one send must not reach the next player.
        RakNetTime time = timestamp;
        if (!SendRPCToAddress(name, stream, player.address, &time))
            NetworkError(this, player.relayed ? "Couldn't send RPC function '%s' through proxy\n"
                                              : "Couldn't send RPC function '%s'\n",
                         name);
    }
}

void NetworkManager::PerformRPCSpecificTarget(const char* name, const NetworkPlayerEntry& player,
                                              const RakNet::BitStream& stream, unsigned group)
{
    // A disabled group drops the call without a log line, as BroadcastRPC does.
    if (!GroupBit(player.sendingGroups, (int)group))
        return;
    RakNetTime time = RakNet::GetTime();
    if (IsClient() && m_UseProxy)
        NetworkLog(this, "Client sending specific target RPC '%s' to %s", name, player.address.ToString().c_str());
    else if (IsServer() && player.relayed)
        NetworkLog(this, "Server sending specific target RPC '%s' to %s", name, player.address.ToString().c_str());
    if (!SendRPCToAddress(name, stream, player.address, &time))
        NetworkError(this, "Couldn't send RPC function '%s'\n", name);
}

void NetworkManager::PerformRPCRelaySpecific(const char* name, const RakNet::BitStream& stream, int playerID)
{
    const NetworkPlayerEntry* player = FindPlayer(playerID);
    if (player == nullptr)
    {
        NetworkError(this, "Couldn't relay RPC call '%s' because the player %d is not connected", name, playerID);
        return;
    }
    RakNetTime time = RakNet::GetTime();
    if (player->relayed)
        NetworkLog(this, "Server sending proxied relay specific target RPC '%s' to %s", name,
                   player->address.ToString().c_str());
    if (!SendRPCToAddress(name, stream, player->address, &time))
        NetworkError(this, "Couldn't relay RPC call '%s'", name);
}

void NetworkManager::PeformRPCRelayAll(const char* name, int mode, const NetworkViewID& viewID, unsigned group,
                                       RakNetTime timestamp, const SystemAddress& sender,
                                       const RakNet::BitStream& stream)
{
    if (IsNetworkLogged(this, kNetworkLogDetail))
        NetworkLog(this, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (!IsServer())
        return;
    // The two low bits choose the audience: 1 and 2 are passed on to everyone but the sender, 0
    // and 3 are not. Mode 5 (4 + 1) is forwarded and buffered, mode 4 only buffered. The caller's
    // time stamp is passed on unchanged, so receivers see when the call was made and not when it
    // was relayed.
    if ((mode & 3) == 1 || (mode & 3) == 2)
        BroadcastRPC(name, stream, sender, timestamp, group);
    if ((mode & 4) != 0)
        AddRPC(name, viewID, AddressToPlayerID(sender), group, stream);
}

void NetworkManager::AddRPC(const char* name, const NetworkViewID& viewID, int sender, unsigned group,
                            const RakNet::BitStream& stream)
{
    BufferedRPC rpc;
    rpc.name = name;
    rpc.viewID = viewID;
    rpc.sender = sender;
    rpc.group = group;
    // The bit count is kept beside the bytes because the bytes are rounded up: 13 bits occupy 2
    // bytes, and replaying 16 would add 3 that were never written. The data is copied, so the
    // stream may be reused once this returns.
    rpc.bits = stream.GetNumberOfBitsUsed();
    rpc.data.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(rpc);
    NetworkInfo(this, "Added RPC '%s' to buffer.", name);
}

// Replays the buffer to a newcomer in the order the calls were made, stamped with the present time
// and not with that of the first sending.
void NetworkManager::SendRPCBuffer(const NetworkPlayerEntry& player)
{
    for (const BufferedRPC& rpc : m_RPCBuffer)
    {
        RakNet::BitStream stream(const_cast<unsigned char*>(rpc.data.data()), (unsigned)rpc.data.size(), false);
        // The stream reads the stored bytes in place and would count all of them as written.
        // Setting the offset brings back the exact length, such as 13 bits out of 2 bytes.
        stream.SetWriteOffset(rpc.bits);
        RakNetTime time = RakNet::GetTime();
        if (!SendRPCToAddress(rpc.name.c_str(), stream, player.address, &time))
            NetworkError(this, player.relayed ? "Couldn't send buffered RPCs to proxied client"
                                              : "Couldn't send buffered RPCs to client");
    }
}

// The three filters must all match. A player ID of -1 matches any sender and an unassigned view ID
// any view, while the mask picks the groups. The buffer lives on the server, so a client only
// sends the request there, and MsgRemoveRPCs calls this same method.
void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        m_Stream.Reset();
        m_Stream.Write((unsigned char)kMsgDropBufferedRPCs);
        m_Stream.Write((int32_t)playerID);
        viewID.Write(m_Stream);
        m_Stream.Write(groupMask);
        if (m_Peer->Send(&m_Stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false))
            NetworkInfo(this, "Sent remove RPCs player command to server");
        else
            NetworkError(this, "Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (size_t i = 0; i < m_RPCBuffer.size();)
    {
        const BufferedRPC& rpc = m_RPCBuffer[i];
        if (GroupBit(groupMask, (int)rpc.group) && (viewID.IsUnassigned() || rpc.viewID == viewID) &&
            (playerID == -1 || rpc.sender == playerID))
        {
            // Logged before the erase, because rpc refers to the element about to be removed.
            NetworkInfo(this, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", rpc.name.c_str(),
                        rpc.viewID.ToString().c_str(), rpc.sender, (int)rpc.group);
            // After an erase the next entry moves into position i, so i advances only when nothing
            // was removed.
            m_RPCBuffer.erase(m_RPCBuffer.begin() + (std::ptrdiff_t)i);
            ++removed;
        }
        else
            ++i;
    }
    NetworkInfo(this, "%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::MsgRemoveRPCs(RakNet::BitStream& in, const SystemAddress& senderAddress)
{
    in.IgnoreBytes(1);
    int32_t playerID = 0;
    uint32_t mask = 0;
    NetworkViewID viewID;
    const int sender = AddressToPlayerID(senderAddress);
    // The fields are read in the order RemoveRPCs writes them. A sender outside the table has ID
    // -1, which RemoveRPCs would take for every player, so it is turned away here.
    if (!in.Read(playerID) || !viewID.Read(in) || !in.Read(mask) || sender < 0)
    {
        NetworkError(this, "Failed to read the remove RPCs command from %s", senderAddress.ToString().c_str());
        return;
    }
    // A client removes only its own RPCs, whatever player it names.
    if (playerID != sender)
    {
        NetworkError(this, "Player %d asked to remove the RPCs of player %d; only its own are removed.", sender,
                     (int)playerID);
        playerID = sender;
    }
    RemoveRPCs(playerID, viewID, mask);
}

// For callers that know a manager exists: there is no null test. Use GetNetworkManagerPtr where
// the context may have none.
NetworkManager& GetNetworkManager()
{
    return *GetNetworkManagerPtr();
}

// Checks the class before casting, so a different kind of object in the context's slot gives null,
// just as an empty slot does.
NetworkManager* GetNetworkManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
    return manager != nullptr && manager->IsDerivedFrom(NetworkManager::GetClassIDStatic())
               ? static_cast<NetworkManager*>(manager)
               : nullptr;
}

void RegisterClass_NetworkManager()
{
    RegisterInitializeClassCallback(NetworkManager::GetClassIDStatic(), &NetworkManager::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
