// Internal calls of the scripts' Network class, NetworkPlayer and MasterServer. Without a network
// manager every query reads as disconnected and every request fails with -2; without a master server
// interface the host list is empty and requests do nothing.
#include "Runtime/Networking/Legacy/NetworkBindings.h"

#include <string>
#include <vector>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"

namespace
{
// Turns a script string into UTF-8 text, with a null reference becoming an empty string. The
// connect calls use it so that a script may leave out an address or password without the
// conversion being run on null.
std::string TextOf(MonoString* text)
{
    return text != nullptr ? BindingsInternal::ToUTF8(text) : std::string();
}

// Returns the manager's own result code unchanged, so scripts see its error values directly. The
// flag arrives as a Mono boolean and is compared with 0, so any non-zero value counts as true.
int Network_CUSTOM_InitializeServer(int connections, int listenPort, MonoBoolean useNat)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->InitializeServer(connections, listenPort, useNat != 0)
                              : kNetworkCreateSocketOrThreadFailure;
}

// Takes the same path as the three-argument call with 0 for useNat, so the manager receives false.
// It keeps no logic of its own, and a change to the call above applies here too.
int Network_CUSTOM_Internal_InitializeServerDeprecated(int connections, int listenPort)
{
    return Network_CUSTOM_InitializeServer(connections, listenPort, 0);
}

// Connects to one address. A null address or password is passed on as empty text, so it is the
// manager that judges them and supplies the error code.
int Network_CUSTOM_Internal_ConnectToSingleIP(MonoString* address, int remotePort, int listenPort, MonoString* password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->Connect(TextOf(address), remotePort, listenPort, TextOf(password))
                              : kNetworkCreateSocketOrThreadFailure;
}

// Connects with a list of candidate addresses. The manager is checked first, so no strings are
// converted when there is nobody to take them. The list reaches the Connect overload for a vector,
// in the order of the script array.
int Network_CUSTOM_Internal_ConnectToIPs(MonoArray* addresses, int remotePort, int listenPort, MonoString* password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return kNetworkCreateSocketOrThreadFailure;
    std::vector<std::string> hosts;
    const size_t count = scripting_array_length_safe(addresses);
    for (size_t i = 0; i < count; ++i)
    {
        // The array stores references, so the element pointer is the address of a slot that holds
        // a MonoString pointer, hence the extra dereference. The element size passed must match
        // that slot.
        MonoString* text = *static_cast<MonoString**>(scripting_array_element_ptr(addresses, i, sizeof(MonoString*)));
        // A null element stays in the list as empty text instead of being skipped. An array of
        // "a", null, "b" gives three hosts, and each keeps its index from the script array.
        hosts.push_back(text != nullptr ? BindingsInternal::ToUTF8(text) : std::string());
    }
    return manager->Connect(hosts, remotePort, listenPort, TextOf(password));
}

// Scripts choose the timeout alone; the second argument is fixed at true here. Without a manager
// there is no connection to end and the call returns at once.
void Network_CUSTOM_Disconnect(int timeout)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->Disconnect(timeout, true);
}

// The player is named by its index, the same integer that Internal_GetPlayer and the connections
// array hand to scripts.
void Network_CUSTOM_CloseConnection(int player, MonoBoolean notify)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->CloseConnection(player, notify != 0);
}

// Gives the local player's index, or -1 without a manager. NetworkPlayer's Internal_GetPlayerIndex
// reads the same source, so the two script calls agree.
int Network_CUSTOM_Internal_GetPlayer()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

// A NetworkPlayer is its index alone.
MonoArray* Network_Get_Custom_PropConnections()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // The IDs are held in a local vector for the whole call, so the array length and the loop
    // below work from the same list. Without a manager the vector is empty.
    const std::vector<int> ids = manager != nullptr ? manager->GetConnections() : std::vector<int>();
    MonoManager* mono = GetMonoManagerPtr();
    MonoClass* playerClass = mono != nullptr ? mono->GetBuiltinMonoClass("NetworkPlayer", false) : nullptr;
    // Without the script class no array can be typed, so the result is null. This differs from
    // having no connections, which gives an array of length 0.
    if (playerClass == nullptr)
        return nullptr;
    // The elements are values of one int each, not references, so the loop writes the integers
    // straight into the array's storage. IDs 1 and 3 give two elements holding 1 and 3. The script
    // struct must stay exactly one int wide for this to hold.
    MonoArray* array = scripting_array_new(playerClass, sizeof(int), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        *static_cast<int*>(scripting_array_element_ptr(array, i, sizeof(int))) = ids[i];
    return array;
}

// The peer type crosses to scripts as a plain integer, so its numbering must agree with the enum
// on the script side.
int Network_Get_Custom_PropPeerType()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPeerType() : kDisconnected;
}

// The conditional applies to the whole and-expression: the manager is asked only if it exists, and
// the outcome becomes exactly 1 or 0.
MonoBoolean Network_Get_Custom_PropIsClient()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->IsClient() ? 1 : 0;
}

// Same pattern as the client query. Without a manager both answer 0, so a script cannot take one
// being false as proof of the other.
MonoBoolean Network_Get_Custom_PropIsServer()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->IsServer() ? 1 : 0;
}

// Without a manager the level reads as 0.
int Network_Get_Custom_PropLogLevel()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

// The level goes to the manager as given. Without a manager it is dropped, so a value set before
// the manager exists is not remembered.
void Network_Set_Custom_PropLogLevel(int level)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetDebugLevel(level);
}

// Gives -1 without a manager, which a script can tell apart from a measured ping of 0.
int Network_CUSTOM_GetLastPing(int player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetLastPing(player) : -1;
}

// Another player's entry; the script's NetworkPlayer asks the own calls for its own index.
MonoString* NetworkPlayer_CUSTOM_Internal_GetIPAddress(int player)
{
    // The result is a new script string even without a manager; it then holds empty text, so
    // scripts need no null check for that case.
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetIPAddress(player) : std::string());
}

// Uses the GetPort overload that takes a player. The overload without an argument, used by
// Internal_GetLocalPort, answers for this peer. Without a manager the port is 0.
int NetworkPlayer_CUSTOM_Internal_GetPort(int player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPort(player) : 0;
}

// The fallback here is the text "0", not the empty text of the address calls.
// Internal_GetLocalGUID uses the same fallback, so the two compare equal when there is no manager.
MonoString* NetworkPlayer_CUSTOM_Internal_GetGUID(int player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetGUID(player) : std::string("0"));
}

// Asks the network utility code and not the manager, so this call can give an address even while
// no network manager exists.
MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalIP()
{
    return scripting_string_new(GetLocalIP());
}

// Reports this peer's own port through the overload without a player argument, or 0 without a
// manager.
int NetworkPlayer_CUSTOM_Internal_GetLocalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPort() : 0;
}

// Must keep the same -1 fallback as Network's Internal_GetPlayer, because scripts compare indices
// obtained from both.
int NetworkPlayer_CUSTOM_Internal_GetPlayerIndex()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

// Gives this peer's own GUID as text through the overload without a player. The text form is what
// Internal_ConnectToGuid parses on its way back in.
MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalGUID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetGUID() : std::string("0"));
}

// Reads back the password set below; a missing manager and an empty password look the same to the
// script.
MonoString* Network_Get_Custom_PropIncomingPassword()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetIncomingPassword() : std::string());
}

// Setting null from a script clears the password: it is stored as empty text, not ignored as the
// address setters do with null.
void Network_Set_Custom_PropIncomingPassword(MonoString* value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetIncomingPassword(value != nullptr ? BindingsInternal::ToUTF8(value) : std::string());
}

// Gives 0 without a manager, so a script cannot tell that case from a limit of 0.
int Network_Get_Custom_PropMaxConnections()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetMaxConnections() : 0;
}

// Hands the limit over unchanged; no range is applied in this binding, so negative values reach
// the manager too.
void Network_Set_Custom_PropMaxConnections(int value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMaxConnections(value);
}

// Like the other numeric properties it reads as 0 without a manager, and a value set in that state
// does not come back.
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

// The rate is a float on both sides, so nothing is rounded on the way through.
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

// Reads as not running without a manager. A script that waits for the queue to run therefore keeps
// waiting until a manager exists.
MonoBoolean Network_Get_Custom_PropIsMessageQueueRunning()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->GetMessageQueueRunning() ? 1 : 0;
}

// Any non-zero script value turns the queue on; 0 turns it off.
void Network_Set_Custom_PropIsMessageQueueRunning(MonoBoolean value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMessageQueueRunning(value != 0);
}

// The double goes back through a pointer and not as the return value. It is written on both paths,
// 0.0 without a manager, so the script's variable holds a defined value after the call.
void Network_CUSTOM_Internal_GetTime(double* time)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    *time = manager != nullptr ? manager->GetTime() : 0.0;
}

// ---- MasterServer

MonoObject* NewHostData(MonoClass* hostClass, const HostData& host)
{
    // Builds one script HostData from a native entry for PollHostList. The caller passes the class
    // it has already looked up, so the lookup is done once a poll and not once a host.
    MonoObject* record = scripting_object_new(hostClass);
    // A record that could not be created gives null, which the caller stores in the array slot as
    // it is. The other hosts keep their positions.
    if (record == nullptr)
        return nullptr;
    // Value fields are set through a pointer to their data, so each number is first copied into an
    // int local. That makes the data behind the pointer a full int, whatever type the native entry
    // uses.
    int nat = host.useNat, connected = host.connectedPlayers, limit = host.playerLimit, port = host.port;
    // The flag travels as an int of 1 or 0, like the other value fields, so the script field it is
    // written to must be an int and not a bool.
    int password = host.passwordProtected ? 1 : 0;
    // A host may have several addresses, so they become a string array of the same length and
    // order. A host with none gets an array of length 0, not null.
    MonoArray* addresses = scripting_array_new(mono_get_string_class(), sizeof(MonoObject*), host.IP.size());
    // Strings are references, so they go through the element setter. The plain memory writes used
    // for the player indices in the connections array would not do here.
    for (size_t i = 0; i < host.IP.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(addresses, i, (MonoObject*)scripting_string_new(host.IP[i]));
    // Fields are found by name at run time. Renaming one in the script class without changing the
    // text here is not caught by the compiler. Value fields take the address of a local, while
    // strings and the address array are passed as the object itself.
    MonoSetObjectField(record, "m_Nat", &nat);
    MonoSetObjectField(record, "m_GameType", scripting_string_new(host.gameType));
    MonoSetObjectField(record, "m_GameName", scripting_string_new(host.gameName));
    MonoSetObjectField(record, "m_ConnectedPlayers", &connected);
    MonoSetObjectField(record, "m_PlayerLimit", &limit);
    MonoSetObjectField(record, "m_IP", addresses);
    MonoSetObjectField(record, "m_Port", &port);
    MonoSetObjectField(record, "m_PasswordProtected", &password);
    MonoSetObjectField(record, "m_Comment", scripting_string_new(host.comment));
    MonoSetObjectField(record, "m_GUID", scripting_string_new(host.guid));
    return record;
}

// Turns the master server interface's current host list into a script array. It does not send a
// request: a script calls RequestHostList first and polls for what has come in.
MonoArray* MasterServer_CUSTOM_PollHostList()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    // The list is kept in a local vector, so the array size and the elements filled in below come
    // from the same state.
    const std::vector<HostData> list = master != nullptr ? master->PollHostList() : std::vector<HostData>();
    MonoManager* mono = GetMonoManagerPtr();
    MonoClass* hostClass = mono != nullptr ? mono->GetBuiltinMonoClass("HostData", false) : nullptr;
    // Null here means the HostData class was not found. Having no hosts, or no master server
    // interface, gives an array of length 0 instead.
    if (hostClass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(hostClass, sizeof(MonoObject*), list.size());
    // Slot i holds host i, each built as a fresh record, so a script that changes one does not
    // touch the native list.
    for (size_t i = 0; i < list.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, NewHostData(hostClass, list[i]));
    return array;
}

// Starts a query and returns without a result; the hosts are read later through PollHostList. A
// null game type is sent on as empty text.
void MasterServer_CUSTOM_RequestHostList(MonoString* gameType)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->QueryHostList(gameType != nullptr ? BindingsInternal::ToUTF8(gameType) : std::string());
}

// The three strings are converted separately, and each null becomes empty text. A script that
// gives no comment thus still reaches RegisterHost with the other two intact.
void MasterServer_CUSTOM_RegisterHost(MonoString* gameType, MonoString* gameName, MonoString* comment)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->RegisterHost(gameType != nullptr ? BindingsInternal::ToUTF8(gameType) : std::string(),
                             gameName != nullptr ? BindingsInternal::ToUTF8(gameName) : std::string(),
                             comment != nullptr ? BindingsInternal::ToUTF8(comment) : std::string());
}

// Takes no arguments, since the interface itself knows which host it registered. There is no
// result to tell a script whether anything was registered.
void MasterServer_CUSTOM_UnregisterHost()
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->UnregisterHost();
}

// Clears the list that PollHostList reads, so a script can drop old entries before it asks for new
// ones.
void MasterServer_CUSTOM_ClearHostList()
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->ClearHostList();
}

MonoString* MasterServer_Get_Custom_PropIpAddress()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    // A binary address of 0 counts as not set and gives empty text. Otherwise ToString(false)
    // writes the IP without the port, which scripts read through the port property.
    return scripting_string_new(master != nullptr && master->GetMasterServerAddress().binaryAddress != 0
                                    ? master->GetMasterServerAddress().ToString(false)
                                    : std::string());
}

// Changes the IP and keeps the port. A null value leaves the stored address as it was, in contrast
// to the password setters, where null clears.
void MasterServer_Set_Custom_PropIpAddress(MonoString* value)
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (master == nullptr || value == nullptr)
        return;
    // Works on a copy of the address, so the interface sees the change only through
    // SetMasterServerAddress.
    SystemAddress address = master->GetMasterServerAddress();
    address.SetBinaryAddress(BindingsInternal::ToUTF8(value).c_str());
    // The new IP is joined with the port currently stored: with port 5000 set, changing the IP
    // still leaves 5000. Leaving the port out would lose what set_port had stored.
    master->SetMasterServerAddress(SystemAddress(address.binaryAddress, master->GetMasterServerAddress().port));
}

// Gives 0 without an interface; a set port lies between 0 and 65535, so the widening to int loses
// nothing.
int MasterServer_Get_Custom_PropPort()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master != nullptr ? master->GetMasterServerAddress().port : 0;
}

// The port is stored in 16 bits, so the range is checked before the cast: 65536 would turn into 0
// and -1 into 65535. A value outside the range is ignored and the old port stays.
void MasterServer_Set_Custom_PropPort(int value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        if (value >= 0 && value <= 65535)
            master->SetMasterServerPort((uint16_t)value);
}

// Reads as 0 without an interface.
int MasterServer_Get_Custom_PropUpdateRate()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master != nullptr ? master->GetUpdateRate() : 0;
}

// The rate goes to the interface unchanged, and a value set while there is no interface is lost.
void MasterServer_Set_Custom_PropUpdateRate(int value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->SetUpdateRate(value);
}

// Reads as 0 without an interface, the same answer as for a server that is not marked as
// dedicated.
MonoBoolean MasterServer_Get_Custom_PropDedicatedServer()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master != nullptr && master->GetDedicatedServer() ? 1 : 0;
}

// Any non-zero script value marks the server as dedicated.
void MasterServer_Set_Custom_PropDedicatedServer(MonoBoolean value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->SetDedicatedServer(value != 0);
}

// Differs from the NAT variant below only in the first argument, false here and true there.
// Scripts get the manager's status as an integer, or -2 without a manager.
int Network_CUSTOM_TestConnection(MonoBoolean forceTest)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->TestConnection(false, forceTest != 0) : -2;
}

// Shares the manager's TestConnection with the plain test; a change to the fallback value should
// be made in both so scripts can treat the results alike.
int Network_CUSTOM_TestConnectionNAT(MonoBoolean forceTest)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->TestConnection(true, forceTest != 0) : -2;
}

MonoString* Network_Get_Custom_PropConnectionTesterIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // ToString(false) leaves the port out; scripts read it through the separate port property.
    return scripting_string_new(manager != nullptr ? manager->GetConnTesterAddress().ToString(false) : std::string());
}

// A null value leaves the tester's address untouched.
void Network_Set_Custom_PropConnectionTesterIP(MonoString* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || value == nullptr)
        return;
    // The whole address is copied, its IP replaced and the copy stored back, so the port it
    // carried stays the same. Without the final store the change would be lost with the local
    // copy.
    SystemAddress address = manager->GetConnTesterAddress();
    address.SetBinaryAddress(BindingsInternal::ToUTF8(value).c_str());
    manager->SetConnTesterAddress(address);
}

// Reads the port from the same address object whose IP the property above reports.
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
    // Read, change and store again as in the IP setter, this time keeping the IP. The cast is
    // exact because only 0 to 65535 gets this far.
    SystemAddress address = manager->GetConnTesterAddress();
    address.port = (uint16_t)value;
    manager->SetConnTesterAddress(address);
}

// Needs no manager, so it can be asked before any network is set up. The answer becomes exactly 1
// or 0 for the Mono boolean.
MonoBoolean Network_CUSTOM_HavePublicAddress()
{
    return CheckForPublicAddress() ? 1 : 0;
}

// The view of a message that names none: scripts see a null NetworkView.
MonoObject* NetworkMessageInfo_CUSTOM_NullNetworkView()
{
    MonoManager* mono = GetMonoManagerPtr();
    // The null is made for the NetworkView class, so the script side gets it as that type. Without
    // a Mono manager the class passed is itself null.
    return Scripting::ScriptingObjectNULL(mono != nullptr ? mono->GetBuiltinMonoClass("NetworkView", true) : nullptr);
}

// Connects to a peer by its GUID in text form. Unlike the address calls it takes no port from the
// script and passes 0 in that place.
int Network_CUSTOM_Internal_ConnectToGuid(MonoString* guid, MonoString* password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return kNetworkCreateSocketOrThreadFailure;
    RakNetGUID target;
    // A null or unreadable GUID is replaced by the unassigned one, which also overwrites whatever
    // a failed parse left in the target. Connect is still called, so the script's error code comes
    // from the manager.
    if (guid == nullptr || !target.FromString(BindingsInternal::ToUTF8(guid).c_str()))
        target = UNASSIGNED_RAKNET_GUID;
    return manager->Connect(target, 0, password != nullptr ? BindingsInternal::ToUTF8(password) : std::string());
}

// The bool converts to 1 or 0 by itself, so the result is the same as with the explicit
// conditional used in other getters.
MonoBoolean Network_Get_Custom_PropUseNat()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->GetUseNat();
}

// Sets the manager's stored NAT flag. InitializeServer receives its own flag as an argument and
// does not read this property here.
void Network_Set_Custom_PropUseNat(MonoBoolean value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetUseNat(value != 0);
}

// Gives the IP without its port, or empty text without a manager.
MonoString* Network_Get_Custom_PropNatFacilitatorIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetFacilitatorAddress(false).ToString(false)
                                                   : std::string());
}

// The manager returns its facilitator address by reference, so the IP is changed in place and no
// store call follows, unlike with the tester's address. A null value changes nothing. Getters and
// setters pass the same argument so that they reach the same address.
void Network_Set_Custom_PropNatFacilitatorIP(MonoString* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && value != nullptr)
        manager->GetFacilitatorAddress(false).SetBinaryAddress(BindingsInternal::ToUTF8(value).c_str());
}

// Reads from the same address object as the IP property, so the two always describe one endpoint.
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

// A missing manager reads as no proxy in use.
MonoBoolean Network_Get_Custom_PropUseProxy()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->GetUseProxy();
}

// Switches the use of the proxy only; the address, port and password have their own properties and
// are not touched.
void Network_Set_Custom_PropUseProxy(MonoBoolean value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetUseProxy(value != 0);
}

// Gives the IP alone, or empty text without a manager; the port has its own property.
MonoString* Network_Get_Custom_PropProxyIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetProxyAddress(false).ToString(false) : std::string());
}

// Writes into the manager's address in place, as for the facilitator, and leaves the port alone. A
// null value is ignored.
void Network_Set_Custom_PropProxyIP(MonoString* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && value != nullptr)
        manager->GetProxyAddress(false).SetBinaryAddress(BindingsInternal::ToUTF8(value).c_str());
}

// Gives 0 without a manager.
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

// Returned as plain text to any script that asks, just as it was set.
MonoString* Network_Get_Custom_PropProxyPassword()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetProxyPassword() : std::string());
}

// Null clears the password here, while null given to the proxy's IP setter leaves the IP as it is.
void Network_Set_Custom_PropProxyPassword(MonoString* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->SetProxyPassword(value != nullptr ? BindingsInternal::ToUTF8(value) : std::string());
}

// Uses the same -1 fallback as GetLastPing, so a script can test both in one way.
int Network_CUSTOM_GetAveragePing(int player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetAveragePing(player) : -1;
}

// Has no result, so a script gets no sign when there is no manager to carry it out.
void Network_CUSTOM_InitializeSecurity()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->InitializeSecurity();
}

// Gives what the manager knows as this peer's external IP, or empty text without one.
// Internal_GetLocalIP is the local counterpart.
MonoString* NetworkPlayer_CUSTOM_Internal_GetExternalIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetExternalIP() : std::string());
}

// Companion of the external IP; 0 stands for no manager.
int NetworkPlayer_CUSTOM_Internal_GetExternalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetExternalPort() : 0;
}

// One row a script call, in the order the classes are registered: the script name and its handler,
// or none where the handler sits with the view and stream calls (NetworkScripts.cpp).
struct NetworkBindingRow
{
    // The full script name with namespace, class and method. It must match the script declaration
    // letter for letter, and for a row without a handler it is also the key for
    // FindNetworkScriptHandler.
    const char* name;
    // The cast to a bare pointer drops the signature, so the compiler cannot check a handler
    // against its script declaration. When parameters change, both sides must be changed together.
    const void* handler;
};
// A new script call needs a row here, or it is not registered by this export. Rows with a null
// handler hold their place, so the order of the classes and methods does not depend on where a
// handler is kept.
const NetworkBindingRow s_NetworkBindingRows[] = {
    {"OstraEngine.NetworkPlayer::Internal_GetIPAddress", (const void*)&NetworkPlayer_CUSTOM_Internal_GetIPAddress},
    {"OstraEngine.NetworkPlayer::Internal_GetPort", (const void*)&NetworkPlayer_CUSTOM_Internal_GetPort},
    {"OstraEngine.NetworkPlayer::Internal_GetExternalIP", (const void*)&NetworkPlayer_CUSTOM_Internal_GetExternalIP},
    {"OstraEngine.NetworkPlayer::Internal_GetExternalPort", (const void*)&NetworkPlayer_CUSTOM_Internal_GetExternalPort},
    {"OstraEngine.NetworkPlayer::Internal_GetLocalIP", (const void*)&NetworkPlayer_CUSTOM_Internal_GetLocalIP},
    {"OstraEngine.NetworkPlayer::Internal_GetLocalPort", (const void*)&NetworkPlayer_CUSTOM_Internal_GetLocalPort},
    {"OstraEngine.NetworkPlayer::Internal_GetPlayerIndex", (const void*)&NetworkPlayer_CUSTOM_Internal_GetPlayerIndex},
    {"OstraEngine.NetworkPlayer::Internal_GetGUID", (const void*)&NetworkPlayer_CUSTOM_Internal_GetGUID},
    {"OstraEngine.NetworkPlayer::Internal_GetLocalGUID", (const void*)&NetworkPlayer_CUSTOM_Internal_GetLocalGUID},
    {"OstraEngine.NetworkViewID::INTERNAL_get_unassigned", nullptr},
    {"OstraEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine", nullptr},
    {"OstraEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner", nullptr},
    {"OstraEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString", nullptr},
    {"OstraEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare", nullptr},
    {"OstraEngine.NetworkView::Internal_RPC", nullptr},
    {"OstraEngine.NetworkView::Internal_RPC_Target", nullptr},
    {"OstraEngine.NetworkView::get_observed", nullptr},
    {"OstraEngine.NetworkView::set_observed", nullptr},
    {"OstraEngine.NetworkView::get_stateSynchronization", nullptr},
    {"OstraEngine.NetworkView::set_stateSynchronization", nullptr},
    {"OstraEngine.NetworkView::Internal_GetViewID", nullptr},
    {"OstraEngine.NetworkView::INTERNAL_CALL_Internal_SetViewID", nullptr},
    {"OstraEngine.NetworkView::get_group", nullptr},
    {"OstraEngine.NetworkView::set_group", nullptr},
    {"OstraEngine.NetworkView::SetScope", nullptr},
    {"OstraEngine.NetworkView::INTERNAL_CALL_Find", nullptr},
    {"OstraEngine.Network::InitializeServer", (const void*)&Network_CUSTOM_InitializeServer},
    {"OstraEngine.Network::Internal_InitializeServerDeprecated", (const void*)&Network_CUSTOM_Internal_InitializeServerDeprecated},
    {"OstraEngine.Network::get_incomingPassword", (const void*)&Network_Get_Custom_PropIncomingPassword},
    {"OstraEngine.Network::set_incomingPassword", (const void*)&Network_Set_Custom_PropIncomingPassword},
    {"OstraEngine.Network::get_logLevel", (const void*)&Network_Get_Custom_PropLogLevel},
    {"OstraEngine.Network::set_logLevel", (const void*)&Network_Set_Custom_PropLogLevel},
    {"OstraEngine.Network::InitializeSecurity", (const void*)&Network_CUSTOM_InitializeSecurity},
    {"OstraEngine.Network::Internal_ConnectToSingleIP", (const void*)&Network_CUSTOM_Internal_ConnectToSingleIP},
    {"OstraEngine.Network::Internal_ConnectToGuid", (const void*)&Network_CUSTOM_Internal_ConnectToGuid},
    {"OstraEngine.Network::Internal_ConnectToIPs", (const void*)&Network_CUSTOM_Internal_ConnectToIPs},
    {"OstraEngine.Network::Disconnect", (const void*)&Network_CUSTOM_Disconnect},
    {"OstraEngine.Network::CloseConnection", (const void*)&Network_CUSTOM_CloseConnection},
    {"OstraEngine.Network::get_connections", (const void*)&Network_Get_Custom_PropConnections},
    {"OstraEngine.Network::Internal_GetPlayer", (const void*)&Network_CUSTOM_Internal_GetPlayer},
    {"OstraEngine.Network::Internal_AllocateViewID", nullptr},
    {"OstraEngine.Network::INTERNAL_CALL_Instantiate", nullptr},
    {"OstraEngine.Network::INTERNAL_CALL_Destroy", nullptr},
    {"OstraEngine.Network::DestroyPlayerObjects", nullptr},
    {"OstraEngine.Network::INTERNAL_CALL_Internal_RemoveRPCs", nullptr},
    {"OstraEngine.Network::get_isClient", (const void*)&Network_Get_Custom_PropIsClient},
    {"OstraEngine.Network::get_isServer", (const void*)&Network_Get_Custom_PropIsServer},
    {"OstraEngine.Network::get_peerType", (const void*)&Network_Get_Custom_PropPeerType},
    {"OstraEngine.Network::SetLevelPrefix", nullptr},
    {"OstraEngine.Network::GetLastPing", (const void*)&Network_CUSTOM_GetLastPing},
    {"OstraEngine.Network::GetAveragePing", (const void*)&Network_CUSTOM_GetAveragePing},
    {"OstraEngine.Network::get_sendRate", (const void*)&Network_Get_Custom_PropSendRate},
    {"OstraEngine.Network::set_sendRate", (const void*)&Network_Set_Custom_PropSendRate},
    {"OstraEngine.Network::get_isMessageQueueRunning", (const void*)&Network_Get_Custom_PropIsMessageQueueRunning},
    {"OstraEngine.Network::set_isMessageQueueRunning", (const void*)&Network_Set_Custom_PropIsMessageQueueRunning},
    {"OstraEngine.Network::SetReceivingEnabled", nullptr},
    {"OstraEngine.Network::Internal_SetSendingGlobal", nullptr},
    {"OstraEngine.Network::Internal_SetSendingSpecific", nullptr},
    {"OstraEngine.Network::Internal_GetTime", (const void*)&Network_CUSTOM_Internal_GetTime},
    {"OstraEngine.Network::get_minimumAllocatableViewIDs", (const void*)&Network_Get_Custom_PropMinimumAllocatableViewIDs},
    {"OstraEngine.Network::set_minimumAllocatableViewIDs", (const void*)&Network_Set_Custom_PropMinimumAllocatableViewIDs},
    {"OstraEngine.Network::get_useNat", (const void*)&Network_Get_Custom_PropUseNat},
    {"OstraEngine.Network::set_useNat", (const void*)&Network_Set_Custom_PropUseNat},
    {"OstraEngine.Network::get_natFacilitatorIP", (const void*)&Network_Get_Custom_PropNatFacilitatorIP},
    {"OstraEngine.Network::set_natFacilitatorIP", (const void*)&Network_Set_Custom_PropNatFacilitatorIP},
    {"OstraEngine.Network::get_natFacilitatorPort", (const void*)&Network_Get_Custom_PropNatFacilitatorPort},
    {"OstraEngine.Network::set_natFacilitatorPort", (const void*)&Network_Set_Custom_PropNatFacilitatorPort},
    {"OstraEngine.Network::TestConnection", (const void*)&Network_CUSTOM_TestConnection},
    {"OstraEngine.Network::TestConnectionNAT", (const void*)&Network_CUSTOM_TestConnectionNAT},
    {"OstraEngine.Network::get_connectionTesterIP", (const void*)&Network_Get_Custom_PropConnectionTesterIP},
    {"OstraEngine.Network::set_connectionTesterIP", (const void*)&Network_Set_Custom_PropConnectionTesterIP},
    {"OstraEngine.Network::get_connectionTesterPort", (const void*)&Network_Get_Custom_PropConnectionTesterPort},
    {"OstraEngine.Network::set_connectionTesterPort", (const void*)&Network_Set_Custom_PropConnectionTesterPort},
    {"OstraEngine.Network::HavePublicAddress", (const void*)&Network_CUSTOM_HavePublicAddress},
    {"OstraEngine.Network::get_maxConnections", (const void*)&Network_Get_Custom_PropMaxConnections},
    {"OstraEngine.Network::set_maxConnections", (const void*)&Network_Set_Custom_PropMaxConnections},
    {"OstraEngine.Network::get_proxyIP", (const void*)&Network_Get_Custom_PropProxyIP},
    {"OstraEngine.Network::set_proxyIP", (const void*)&Network_Set_Custom_PropProxyIP},
    {"OstraEngine.Network::get_proxyPort", (const void*)&Network_Get_Custom_PropProxyPort},
    {"OstraEngine.Network::set_proxyPort", (const void*)&Network_Set_Custom_PropProxyPort},
    {"OstraEngine.Network::get_useProxy", (const void*)&Network_Get_Custom_PropUseProxy},
    {"OstraEngine.Network::set_useProxy", (const void*)&Network_Set_Custom_PropUseProxy},
    {"OstraEngine.Network::get_proxyPassword", (const void*)&Network_Get_Custom_PropProxyPassword},
    {"OstraEngine.Network::set_proxyPassword", (const void*)&Network_Set_Custom_PropProxyPassword},
    {"OstraEngine.BitStream::Serializeb", nullptr},
    {"OstraEngine.BitStream::Serializec", nullptr},
    {"OstraEngine.BitStream::Serializes", nullptr},
    {"OstraEngine.BitStream::Serializei", nullptr},
    {"OstraEngine.BitStream::Serializef", nullptr},
    {"OstraEngine.BitStream::INTERNAL_CALL_Serializeq", nullptr},
    {"OstraEngine.BitStream::INTERNAL_CALL_Serializev", nullptr},
    {"OstraEngine.BitStream::INTERNAL_CALL_Serializen", nullptr},
    {"OstraEngine.BitStream::get_isReading", nullptr},
    {"OstraEngine.BitStream::get_isWriting", nullptr},
    {"OstraEngine.BitStream::Serialize", nullptr},
    {"OstraEngine.MasterServer::get_ipAddress", (const void*)&MasterServer_Get_Custom_PropIpAddress},
    {"OstraEngine.MasterServer::set_ipAddress", (const void*)&MasterServer_Set_Custom_PropIpAddress},
    {"OstraEngine.MasterServer::get_port", (const void*)&MasterServer_Get_Custom_PropPort},
    {"OstraEngine.MasterServer::set_port", (const void*)&MasterServer_Set_Custom_PropPort},
    {"OstraEngine.MasterServer::RequestHostList", (const void*)&MasterServer_CUSTOM_RequestHostList},
    {"OstraEngine.MasterServer::PollHostList", (const void*)&MasterServer_CUSTOM_PollHostList},
    {"OstraEngine.MasterServer::RegisterHost", (const void*)&MasterServer_CUSTOM_RegisterHost},
    {"OstraEngine.MasterServer::UnregisterHost", (const void*)&MasterServer_CUSTOM_UnregisterHost},
    {"OstraEngine.MasterServer::ClearHostList", (const void*)&MasterServer_CUSTOM_ClearHostList},
    {"OstraEngine.MasterServer::get_updateRate", (const void*)&MasterServer_Get_Custom_PropUpdateRate},
    {"OstraEngine.MasterServer::set_updateRate", (const void*)&MasterServer_Set_Custom_PropUpdateRate},
    {"OstraEngine.MasterServer::get_dedicatedServer", (const void*)&MasterServer_Get_Custom_PropDedicatedServer},
    {"OstraEngine.MasterServer::set_dedicatedServer", (const void*)&MasterServer_Set_Custom_PropDedicatedServer},
    {"OstraEngine.NetworkMessageInfo::NullNetworkView", (const void*)&NetworkMessageInfo_CUSTOM_NullNetworkView},
};
// Counted from the table itself, so adding or removing a row resizes the arrays in the export
// function without further edits.
const size_t kNetworkBindingRowCount = sizeof(s_NetworkBindingRows) / sizeof(s_NetworkBindingRows[0]);
} // namespace

// Splits the rows into two parallel arrays, names and functions, and registers them in one call.
// It runs through the slot filled by InstallLegacyNetworkingBindings.
void ExportLegacyNetworkingBindings()
{
    // Built here, not at static initialisation: the view calls' handlers live in another file.
    const char* names[kNetworkBindingRowCount + 1];
    // One element longer than the table, as is the name array, to make room for the closing null.
    const void* functions[kNetworkBindingRowCount + 1];
    for (size_t i = 0; i < kNetworkBindingRowCount; ++i)
    {
        names[i] = s_NetworkBindingRows[i].name;
        // A handler in the row wins; otherwise it is looked up by the same script name. The lookup
        // gives null for a name it does not know, so a misspelt row ends up with a null function.
        functions[i] = s_NetworkBindingRows[i].handler != nullptr ? s_NetworkBindingRows[i].handler
                                                                  : FindNetworkScriptHandler(names[i]);
    }
    // The registration call gets no count, so the null entry after the last row marks the end.
    // With three rows, indices 0 to 2 would be filled and index 3 closed.
    names[kNetworkBindingRowCount] = nullptr;
    functions[kNetworkBindingRowCount] = nullptr;
    RegisterBindingTable(names, functions);
}


// Hands over only the function's address. No table is built and nothing is registered until the
// slot is run, so this must be called before then.
void InstallLegacyNetworkingBindings()
{
    InstallBindingExport(kInstalledExportNetworking, &ExportLegacyNetworkingBindings);
}
