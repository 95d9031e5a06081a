// Internal calls of the scripts' Network class, NetworkPlayer and MasterServer. Without a network
// manager every query reads as disconnected and every request fails with -2; without a master server
// interface the host list is empty and requests do nothing.
#include "Runtime/Networking/Legacy/NetworkBindings.h"

#include <string>
#include <vector>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"

namespace
{
int Network_CUSTOM_Internal_InitializeServer(int connections, int listenPort, MonoBoolean useNat)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->InitializeServer(connections, listenPort, useNat != 0)
                              : kNetworkCreateSocketOrThreadFailure;
}

int Network_CUSTOM_Internal_Connect(MonoArray* addresses, int remotePort, MonoString* password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return kNetworkCreateSocketOrThreadFailure;
    std::vector<std::string> hosts;
    const size_t count = scripting_array_length_safe(addresses);
    for (size_t i = 0; i < count; ++i)
    {
        MonoString* text = *static_cast<MonoString**>(scripting_array_element_ptr(addresses, i, sizeof(MonoString*)));
        hosts.push_back(text != nullptr ? BindingsInternal::ToUTF8(text) : std::string());
    }
    const std::string secret = password != nullptr ? BindingsInternal::ToUTF8(password) : std::string();
    return manager->Connect(hosts, remotePort, 0, secret);
}

void Network_CUSTOM_Disconnect(int timeout)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->Disconnect(timeout, true);
}

void Network_CUSTOM_Internal_CloseConnection(int player, MonoBoolean notify)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->CloseConnection(player, notify != 0);
}

int Network_CUSTOM_Internal_GetPlayerID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

MonoArray* Network_CUSTOM_Internal_GetConnections()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const std::vector<int> ids = manager != nullptr ? manager->GetConnections() : std::vector<int>();
    MonoArray* array = scripting_array_new(mono_get_int32_class(), sizeof(int), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        *static_cast<int*>(scripting_array_element_ptr(array, i, sizeof(int))) = ids[i];
    return array;
}

int Network_CUSTOM_Internal_GetPeerType()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPeerType() : kDisconnected;
}

int Network_CUSTOM_Internal_GetLogLevel()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

void Network_CUSTOM_Internal_SetLogLevel(int level)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetDebugLevel(level);
}

int Network_CUSTOM_Internal_GetLastPing(int player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetLastPing(player) : -1;
}

// The own player reads the peer's own address; others their table entry.
MonoString* Network_CUSTOM_Internal_GetIPAddress(int player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return scripting_string_new("");
    return scripting_string_new(player == manager->GetPlayerID() ? manager->GetIPAddress() : manager->GetIPAddress(player));
}

int Network_CUSTOM_Internal_GetPort(int player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return 0;
    return player == manager->GetPlayerID() ? manager->GetPort() : manager->GetPort(player);
}

MonoString* Network_CUSTOM_Internal_GetGUID(int player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return scripting_string_new("0");
    return scripting_string_new(player == manager->GetPlayerID() ? manager->GetGUID() : manager->GetGUID(player));
}

MonoString* Network_Get_Custom_PropIncomingPassword()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetIncomingPassword() : std::string());
}

void Network_Set_Custom_PropIncomingPassword(MonoString* value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetIncomingPassword(value != nullptr ? BindingsInternal::ToUTF8(value) : std::string());
}

int Network_Get_Custom_PropMaxConnections()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetMaxConnections() : 0;
}

void Network_Set_Custom_PropMaxConnections(int value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMaxConnections(value);
}

int Network_Get_Custom_PropMinimumAllocatableViewIDs()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetMinimumAllocatableViewIDs() : 0;
}

void Network_Set_Custom_PropMinimumAllocatableViewIDs(int value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMinimumAllocatableViewIDs(value);
}

float Network_Get_Custom_PropSendRate()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetSendRate() : 0.0f;
}

void Network_Set_Custom_PropSendRate(float value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetSendRate(value);
}

MonoBoolean Network_Get_Custom_PropIsMessageQueueRunning()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->GetMessageQueueRunning() ? 1 : 0;
}

void Network_Set_Custom_PropIsMessageQueueRunning(MonoBoolean value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMessageQueueRunning(value != 0);
}

double Network_Get_Custom_PropTime()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetTime() : 0.0;
}

// ---- MasterServer: host data is read field by field; an index outside the list reads empty.

const HostData* HostAt(int index, std::vector<HostData>& list)
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (master == nullptr)
        return nullptr;
    list = master->PollHostList();
    return index >= 0 && (size_t)index < list.size() ? &list[(size_t)index] : nullptr;
}

int MasterServer_CUSTOM_Internal_GetHostCount()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master != nullptr ? (int)master->PollHostList().size() : 0;
}

int MasterServer_CUSTOM_Internal_GetHostInt(int index, int field)
{
    std::vector<HostData> list;
    const HostData* host = HostAt(index, list);
    if (host == nullptr)
        return 0;
    switch (field)
    {
    case 0: return host->useNat;
    case 1: return host->connectedPlayers;
    case 2: return host->playerLimit;
    case 3: return host->port;
    case 4: return host->passwordProtected ? 1 : 0;
    default: return 0;
    }
}

MonoString* MasterServer_CUSTOM_Internal_GetHostText(int index, int field)
{
    std::vector<HostData> list;
    const HostData* host = HostAt(index, list);
    if (host == nullptr)
        return scripting_string_new("");
    switch (field)
    {
    case 0: return scripting_string_new(host->gameType);
    case 1: return scripting_string_new(host->gameName);
    case 2: return scripting_string_new(host->comment);
    case 3: return scripting_string_new(host->guid);
    default: return scripting_string_new("");
    }
}

MonoArray* MasterServer_CUSTOM_Internal_GetHostAddresses(int index)
{
    std::vector<HostData> list;
    const HostData* host = HostAt(index, list);
    const size_t count = host != nullptr ? host->IP.size() : 0;
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoObject*), count);
    for (size_t i = 0; i < count; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, (MonoObject*)scripting_string_new(host->IP[i]));
    return array;
}

void MasterServer_CUSTOM_RequestHostList(MonoString* gameType)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->QueryHostList(gameType != nullptr ? BindingsInternal::ToUTF8(gameType) : std::string());
}

void MasterServer_CUSTOM_RegisterHost(MonoString* gameType, MonoString* gameName, MonoString* comment)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->RegisterHost(gameType != nullptr ? BindingsInternal::ToUTF8(gameType) : std::string(),
                             gameName != nullptr ? BindingsInternal::ToUTF8(gameName) : std::string(),
                             comment != nullptr ? BindingsInternal::ToUTF8(comment) : std::string());
}

void MasterServer_CUSTOM_UnregisterHost()
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->UnregisterHost();
}

void MasterServer_CUSTOM_ClearHostList()
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->ClearHostList();
}

MonoString* MasterServer_Get_Custom_PropIpAddress()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return scripting_string_new(master != nullptr && master->GetMasterServerAddress().binaryAddress != 0
                                    ? master->GetMasterServerAddress().ToString(false)
                                    : std::string());
}

void MasterServer_Set_Custom_PropIpAddress(MonoString* value)
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (master == nullptr || value == nullptr)
        return;
    SystemAddress address = master->GetMasterServerAddress();
    address.SetBinaryAddress(BindingsInternal::ToUTF8(value).c_str());
    master->SetMasterServerAddress(SystemAddress(address.binaryAddress, master->GetMasterServerAddress().port));
}

int MasterServer_Get_Custom_PropPort()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master != nullptr ? master->GetMasterServerAddress().port : 0;
}

void MasterServer_Set_Custom_PropPort(int value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        if (value >= 0 && value <= 65535)
            master->SetMasterServerPort((uint16_t)value);
}

int MasterServer_Get_Custom_PropUpdateRate()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master != nullptr ? master->GetUpdateRate() : 0;
}

void MasterServer_Set_Custom_PropUpdateRate(int value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->SetUpdateRate(value);
}

MonoBoolean MasterServer_Get_Custom_PropDedicatedServer()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master != nullptr && master->GetDedicatedServer() ? 1 : 0;
}

void MasterServer_Set_Custom_PropDedicatedServer(MonoBoolean value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->SetDedicatedServer(value != 0);
}

int Network_CUSTOM_TestConnection(MonoBoolean forceTest)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->TestConnection(false, forceTest != 0) : -2;
}

int Network_CUSTOM_TestConnectionNAT(MonoBoolean forceTest)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->TestConnection(true, forceTest != 0) : -2;
}

MonoString* Network_Get_Custom_PropConnectionTesterIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetConnTesterAddress().ToString(false) : std::string());
}

void Network_Set_Custom_PropConnectionTesterIP(MonoString* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || value == nullptr)
        return;
    SystemAddress address = manager->GetConnTesterAddress();
    address.SetBinaryAddress(BindingsInternal::ToUTF8(value).c_str());
    manager->SetConnTesterAddress(address);
}

int Network_Get_Custom_PropConnectionTesterPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetConnTesterAddress().port : 0;
}

void Network_Set_Custom_PropConnectionTesterPort(int value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // A port the address cannot hold is no port.
    if (manager == nullptr || value < 0 || value > 65535)
        return;
    SystemAddress address = manager->GetConnTesterAddress();
    address.port = (uint16_t)value;
    manager->SetConnTesterAddress(address);
}

MonoBoolean Network_CUSTOM_HavePublicAddress()
{
    return CheckForPublicAddress() ? 1 : 0;
}

// The view of a message that names none: scripts see null.
MonoObject* NetworkMessageInfo_CUSTOM_NullNetworkView()
{
    return nullptr;
}

int Network_CUSTOM_Internal_ConnectToGuid(MonoString* guid, MonoString* password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return kNetworkCreateSocketOrThreadFailure;
    RakNetGUID target;
    if (guid == nullptr || !target.FromString(BindingsInternal::ToUTF8(guid).c_str()))
        target = UNASSIGNED_RAKNET_GUID;
    return manager->Connect(target, 0, password != nullptr ? BindingsInternal::ToUTF8(password) : std::string());
}

MonoBoolean Network_Get_Custom_PropUseNat()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->GetUseNat();
}

void Network_Set_Custom_PropUseNat(MonoBoolean value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetUseNat(value != 0);
}

MonoString* Network_Get_Custom_PropNatFacilitatorIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetFacilitatorAddress(false).ToString(false)
                                                   : std::string());
}

void Network_Set_Custom_PropNatFacilitatorIP(MonoString* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && value != nullptr)
        manager->GetFacilitatorAddress(false).SetBinaryAddress(BindingsInternal::ToUTF8(value).c_str());
}

int Network_Get_Custom_PropNatFacilitatorPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetFacilitatorAddress(false).port : 0;
}

void Network_Set_Custom_PropNatFacilitatorPort(int value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->GetFacilitatorAddress(false).port = (uint16_t)value;
}

MonoBoolean Network_Get_Custom_PropUseProxy()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->GetUseProxy();
}

void Network_Set_Custom_PropUseProxy(MonoBoolean value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetUseProxy(value != 0);
}

MonoString* Network_Get_Custom_PropProxyIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetProxyAddress(false).ToString(false) : std::string());
}

void Network_Set_Custom_PropProxyIP(MonoString* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && value != nullptr)
        manager->GetProxyAddress(false).SetBinaryAddress(BindingsInternal::ToUTF8(value).c_str());
}

int Network_Get_Custom_PropProxyPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetProxyAddress(false).port : 0;
}

void Network_Set_Custom_PropProxyPort(int value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->GetProxyAddress(false).port = (uint16_t)value;
}

MonoString* Network_Get_Custom_PropProxyPassword()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetProxyPassword() : std::string());
}

void Network_Set_Custom_PropProxyPassword(MonoString* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->SetProxyPassword(value != nullptr ? BindingsInternal::ToUTF8(value) : std::string());
}

int Network_CUSTOM_GetAveragePing(int player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetAveragePing(player) : -1;
}

void Network_CUSTOM_InitializeSecurity()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->InitializeSecurity();
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetExternalIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetExternalIP() : std::string());
}

int NetworkPlayer_CUSTOM_Internal_GetExternalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetExternalPort() : 0;
}

const char* const s_NetworkBindingNames[] = {
    "OstraEngine.Network::Internal_InitializeServer",
    "OstraEngine.Network::Internal_Connect",
    "OstraEngine.Network::Disconnect",
    "OstraEngine.Network::Internal_CloseConnection",
    "OstraEngine.Network::Internal_GetPlayerID",
    "OstraEngine.Network::Internal_GetConnections",
    "OstraEngine.Network::Internal_GetPeerType",
    "OstraEngine.Network::Internal_GetLogLevel",
    "OstraEngine.Network::Internal_SetLogLevel",
    "OstraEngine.Network::Internal_GetLastPing",
    "OstraEngine.Network::Internal_GetIPAddress",
    "OstraEngine.Network::Internal_GetPort",
    "OstraEngine.Network::Internal_GetGUID",
    "OstraEngine.Network::get_incomingPassword",
    "OstraEngine.Network::set_incomingPassword",
    "OstraEngine.Network::get_maxConnections",
    "OstraEngine.Network::set_maxConnections",
    "OstraEngine.Network::get_minimumAllocatableViewIDs",
    "OstraEngine.Network::set_minimumAllocatableViewIDs",
    "OstraEngine.Network::get_sendRate",
    "OstraEngine.Network::set_sendRate",
    "OstraEngine.Network::get_isMessageQueueRunning",
    "OstraEngine.Network::set_isMessageQueueRunning",
    "OstraEngine.Network::get_time",
    "OstraEngine.MasterServer::Internal_GetHostCount",
    "OstraEngine.MasterServer::Internal_GetHostInt",
    "OstraEngine.MasterServer::Internal_GetHostText",
    "OstraEngine.MasterServer::Internal_GetHostAddresses",
    "OstraEngine.MasterServer::RequestHostList",
    "OstraEngine.MasterServer::RegisterHost",
    "OstraEngine.MasterServer::UnregisterHost",
    "OstraEngine.MasterServer::ClearHostList",
    "OstraEngine.MasterServer::get_ipAddress",
    "OstraEngine.MasterServer::set_ipAddress",
    "OstraEngine.MasterServer::get_port",
    "OstraEngine.MasterServer::set_port",
    "OstraEngine.MasterServer::get_updateRate",
    "OstraEngine.MasterServer::set_updateRate",
    "OstraEngine.MasterServer::get_dedicatedServer",
    "OstraEngine.MasterServer::set_dedicatedServer",
    "OstraEngine.NetworkMessageInfo::NullNetworkView",
    "OstraEngine.Network::TestConnection",
    "OstraEngine.Network::TestConnectionNAT",
    "OstraEngine.Network::get_connectionTesterIP",
    "OstraEngine.Network::set_connectionTesterIP",
    "OstraEngine.Network::get_connectionTesterPort",
    "OstraEngine.Network::set_connectionTesterPort",
    "OstraEngine.Network::HavePublicAddress",
    "OstraEngine.Network::Internal_ConnectToGuid",
    "OstraEngine.Network::get_useNat",
    "OstraEngine.Network::set_useNat",
    "OstraEngine.Network::get_natFacilitatorIP",
    "OstraEngine.Network::set_natFacilitatorIP",
    "OstraEngine.Network::get_natFacilitatorPort",
    "OstraEngine.Network::set_natFacilitatorPort",
    "OstraEngine.Network::get_useProxy",
    "OstraEngine.Network::set_useProxy",
    "OstraEngine.Network::get_proxyIP",
    "OstraEngine.Network::set_proxyIP",
    "OstraEngine.Network::get_proxyPort",
    "OstraEngine.Network::set_proxyPort",
    "OstraEngine.Network::get_proxyPassword",
    "OstraEngine.Network::set_proxyPassword",
    "OstraEngine.Network::GetAveragePing",
    "OstraEngine.Network::InitializeSecurity",
    "OstraEngine.NetworkPlayer::Internal_GetExternalIP",
    "OstraEngine.NetworkPlayer::Internal_GetExternalPort",
    nullptr,
};
const void* const s_NetworkBindingFunctions[] = {
    (const void*)&Network_CUSTOM_Internal_InitializeServer,
    (const void*)&Network_CUSTOM_Internal_Connect,
    (const void*)&Network_CUSTOM_Disconnect,
    (const void*)&Network_CUSTOM_Internal_CloseConnection,
    (const void*)&Network_CUSTOM_Internal_GetPlayerID,
    (const void*)&Network_CUSTOM_Internal_GetConnections,
    (const void*)&Network_CUSTOM_Internal_GetPeerType,
    (const void*)&Network_CUSTOM_Internal_GetLogLevel,
    (const void*)&Network_CUSTOM_Internal_SetLogLevel,
    (const void*)&Network_CUSTOM_Internal_GetLastPing,
    (const void*)&Network_CUSTOM_Internal_GetIPAddress,
    (const void*)&Network_CUSTOM_Internal_GetPort,
    (const void*)&Network_CUSTOM_Internal_GetGUID,
    (const void*)&Network_Get_Custom_PropIncomingPassword,
    (const void*)&Network_Set_Custom_PropIncomingPassword,
    (const void*)&Network_Get_Custom_PropMaxConnections,
    (const void*)&Network_Set_Custom_PropMaxConnections,
    (const void*)&Network_Get_Custom_PropMinimumAllocatableViewIDs,
    (const void*)&Network_Set_Custom_PropMinimumAllocatableViewIDs,
    (const void*)&Network_Get_Custom_PropSendRate,
    (const void*)&Network_Set_Custom_PropSendRate,
    (const void*)&Network_Get_Custom_PropIsMessageQueueRunning,
    (const void*)&Network_Set_Custom_PropIsMessageQueueRunning,
    (const void*)&Network_Get_Custom_PropTime,
    (const void*)&MasterServer_CUSTOM_Internal_GetHostCount,
    (const void*)&MasterServer_CUSTOM_Internal_GetHostInt,
    (const void*)&MasterServer_CUSTOM_Internal_GetHostText,
    (const void*)&MasterServer_CUSTOM_Internal_GetHostAddresses,
    (const void*)&MasterServer_CUSTOM_RequestHostList,
    (const void*)&MasterServer_CUSTOM_RegisterHost,
    (const void*)&MasterServer_CUSTOM_UnregisterHost,
    (const void*)&MasterServer_CUSTOM_ClearHostList,
    (const void*)&MasterServer_Get_Custom_PropIpAddress,
    (const void*)&MasterServer_Set_Custom_PropIpAddress,
    (const void*)&MasterServer_Get_Custom_PropPort,
    (const void*)&MasterServer_Set_Custom_PropPort,
    (const void*)&MasterServer_Get_Custom_PropUpdateRate,
    (const void*)&MasterServer_Set_Custom_PropUpdateRate,
    (const void*)&MasterServer_Get_Custom_PropDedicatedServer,
    (const void*)&MasterServer_Set_Custom_PropDedicatedServer,
    (const void*)&NetworkMessageInfo_CUSTOM_NullNetworkView,
    (const void*)&Network_CUSTOM_TestConnection,
    (const void*)&Network_CUSTOM_TestConnectionNAT,
    (const void*)&Network_Get_Custom_PropConnectionTesterIP,
    (const void*)&Network_Set_Custom_PropConnectionTesterIP,
    (const void*)&Network_Get_Custom_PropConnectionTesterPort,
    (const void*)&Network_Set_Custom_PropConnectionTesterPort,
    (const void*)&Network_CUSTOM_HavePublicAddress,
    (const void*)&Network_CUSTOM_Internal_ConnectToGuid,
    (const void*)&Network_Get_Custom_PropUseNat,
    (const void*)&Network_Set_Custom_PropUseNat,
    (const void*)&Network_Get_Custom_PropNatFacilitatorIP,
    (const void*)&Network_Set_Custom_PropNatFacilitatorIP,
    (const void*)&Network_Get_Custom_PropNatFacilitatorPort,
    (const void*)&Network_Set_Custom_PropNatFacilitatorPort,
    (const void*)&Network_Get_Custom_PropUseProxy,
    (const void*)&Network_Set_Custom_PropUseProxy,
    (const void*)&Network_Get_Custom_PropProxyIP,
    (const void*)&Network_Set_Custom_PropProxyIP,
    (const void*)&Network_Get_Custom_PropProxyPort,
    (const void*)&Network_Set_Custom_PropProxyPort,
    (const void*)&Network_Get_Custom_PropProxyPassword,
    (const void*)&Network_Set_Custom_PropProxyPassword,
    (const void*)&Network_CUSTOM_GetAveragePing,
    (const void*)&Network_CUSTOM_InitializeSecurity,
    (const void*)&NetworkPlayer_CUSTOM_Internal_GetExternalIP,
    (const void*)&NetworkPlayer_CUSTOM_Internal_GetExternalPort,
    nullptr,
};
} // namespace

void ExportLegacyNetworkingBindings()
{
    RegisterBindingTable(s_NetworkBindingNames, s_NetworkBindingFunctions);
    ExportNetworkViewBindings();
}

void InstallLegacyNetworkingBindings()
{
    InstallBindingExport(kInstalledExportNetworking, &ExportLegacyNetworkingBindings);
}
