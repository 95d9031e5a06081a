// Internal calls of the transport's script classes (namespace OstraEngine.Networking): the three
// configuration classes and the simulator record, each owning its native record through its first
// field, and NetworkTransport, whose calls go to the library manager. Also the advertisement class's
// calls, which do nothing on this platform.
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Networking/ONET/ONETConfig.h"
#include "Runtime/Networking/ONET/ONETManager.h"
#include "Runtime/Networking/ONET/ONETModule.h"

using ONET::NetLibraryManager;
using ONET::ONETManager;

namespace
{
// Raises the script exception when scripts did not Init the library. Called first in each handler, so
// nothing with a destructor is alive when it raises.
NetLibraryManager& Manager()
{
    // Fetched anew for each call rather than kept, since scripts can call Init or Shutdown between
    // any two of them.
    NetLibraryManager* manager = ONETManager::Get();
    if (manager == nullptr)
        Scripting::RaiseNullException("%s", ONETManager::kNotInitializedMessage);
    // The dereference counts on the raise above not coming back here.
    return *manager;
}

// Reaches the native record through the pointer held in the script object's field. An IntPtr
// carries no type, so T has to be the type that the class's own constructor or InitWrapper stored
// there; another type would reinterpret the memory.
template<class T>
T& Record(MonoObject* self)
{
    return ScriptingObjectWithIntPtrField<T>(self).GetReference();
}

// Makes the script object own the given record and frees the one it held. A null record is how
// Dispose works. Running InitWrapper twice frees the first record, and deleting a null previous
// pointer does nothing. The record must not be the one already held, which would be freed while
// still in use.
template<class T>
void Replace(MonoObject* self, T* record)
{
    ScriptingObjectWithIntPtrField<T> field(self);
    // Read before the field is overwritten, as the old record could not be found afterwards. The
    // field already holds its new value when the old record is deleted, so it never points to
    // freed memory.
    T* previous = field.GetPtr();
    field.SetPtr(record);
    delete previous;
}

// The bytes of a script array, when it holds at least the given count.
uint8_t* Bytes(MonoArray* array, int count)
{
    // The sign is tested before the cast to size_t, where -1 would turn into a huge count. The
    // comparison is against the real array length, because the count is a separate script argument
    // and need not match it.
    if (array == nullptr || count < 0 || static_cast<size_t>(count) > scripting_array_length_safe(array))
        return nullptr;
    // A count of zero also gives null, as an empty array has no first element to point at. Callers
    // therefore refuse a null result only when their size is above zero. The pointer goes into the
    // script's array itself; nothing is copied.
    return count == 0 ? nullptr : static_cast<uint8_t*>(scripting_array_element_ptr(array, 0, 1));
}

// ---- ConnectionSimulatorConfig

void ConnectionSimulatorConfig_CUSTOM_ConnectionSimulatorConfig(MonoObject* self, int a, int b, int c, int d, float e)
{
    // The script constructor allocates the native record directly, where the other classes use an
    // InitWrapper call. The object owns the record from here until Dispose.
    Replace(self, new ONETConnectionSimulatorConfig(a, b, c, d, e));
}
// Frees the record and leaves the field null, so a second Dispose finds nothing to delete. The
// Dispose calls of the other record classes work the same way, each with its own record type,
// which must match the allocated one for the right destructor to run.
void ConnectionSimulatorConfig_CUSTOM_Dispose(MonoObject* self) { Replace<ONETConnectionSimulatorConfig>(self, nullptr); }

// ---- ConnectionConfigInternal

void ConnectionConfigInternal_CUSTOM_InitWrapper(MonoObject* self) { Replace(self, new ONETConnectionConfig()); }
// The quality-of-service value is an int on the script side and is narrowed to the byte the record
// takes. The result is the record's own answer, handed back unchanged.
uint8_t ConnectionConfigInternal_CUSTOM_AddChannel(MonoObject* self, int qos)
{
    return Record<ONETConnectionConfig>(self).AddChannel(static_cast<uint8_t>(qos));
}
int ConnectionConfigInternal_CUSTOM_GetChannel(MonoObject* self, int index)
{
    ONETConnectionConfig& config = Record<ONETConnectionConfig>(self);
    // The test runs on the full int, before the index is narrowed to a byte: 256 would otherwise
    // become 0 and quietly read the first channel. With three channels, 0 to 2 pass, and 3 or -1
    // raise the exception.
    if (index < 0 || index >= config.GetChannelSize())
        Scripting::RaiseOutOfRangeException("requested channel greater than channel size");
    return config.GetChannel(static_cast<uint8_t>(index));
}
// Backs the ChannelSize property. GetChannel accepts indices below this number, so scripts can
// loop from 0 up to it.
int ConnectionConfigInternal_Get_Custom_PropChannelSize(MonoObject* self)
{
    return Record<ONETConnectionConfig>(self).GetChannelSize();
}
MonoBoolean ConnectionConfigInternal_CUSTOM_InitPacketSize(MonoObject* self, int value)
{
    // The packet size goes through a method that can refuse it, so it is not among the generated
    // setters below. A refusal reaches the script as an exception; the returned 1 therefore tells
    // it nothing more.
    if (!Record<ONETConnectionConfig>(self).SetPacketSize(static_cast<uint16_t>(value)))
        Scripting::RaiseOutOfRangeException("PacketSize is too small");
    return 1;
}

// Generates one handler per plain field. The member name is used twice, pasted into the function
// name and as the field of the record, so PingTimeout yields
// ConnectionConfigInternal_CUSTOM_InitPingTimeout, which writes PingTimeout. The type sets the
// width of the cast and there is no range check: for a uint16_t field 65536 is stored as 0, and
// for a uint32_t field -1 is stored as 4294967295.
#define ONET_CONFIG_SETTER(member, type)                                                                       \
    void ConnectionConfigInternal_CUSTOM_Init##member(MonoObject* self, int value)                            \
    {                                                                                                          \
        Record<ONETConnectionConfig>(self).member = static_cast<type>(value);                                  \
    }
// A field added here also needs its script name and its function in the two binding tables further
// down, at the same position in both. Without those entries the generated handler exists but no
// script call reaches it.
ONET_CONFIG_SETTER(FragmentSize, uint16_t)
ONET_CONFIG_SETTER(ResendTimeout, uint32_t)
ONET_CONFIG_SETTER(DisconnectTimeout, uint32_t)
ONET_CONFIG_SETTER(ConnectTimeout, uint32_t)
ONET_CONFIG_SETTER(MinUpdateTimeout, uint32_t)
ONET_CONFIG_SETTER(PingTimeout, uint32_t)
ONET_CONFIG_SETTER(ReducedPingTimeout, uint32_t)
ONET_CONFIG_SETTER(AllCostTimeout, uint32_t)
ONET_CONFIG_SETTER(NetworkDropThreshold, uint8_t)
ONET_CONFIG_SETTER(OverflowDropThreshold, uint8_t)
ONET_CONFIG_SETTER(MaxConnectionAttempt, uint8_t)
ONET_CONFIG_SETTER(AckDelay, uint32_t)
ONET_CONFIG_SETTER(MaxCombinedReliableMessageSize, uint16_t)
ONET_CONFIG_SETTER(MaxCombinedReliableMessageCount, uint16_t)
ONET_CONFIG_SETTER(MaxSentMessageQueueSize, uint16_t)
ONET_CONFIG_SETTER(WebSocketReceiveBufferMaxSize, uint16_t)
#undef ONET_CONFIG_SETTER

void ConnectionConfigInternal_CUSTOM_InitIsAcksLong(MonoObject* self, MonoBoolean value)
{
    // Goes through SetAcks instead of assigning a field, so the macro above does not fit. Any
    // non-zero script boolean counts as true.
    Record<ONETConnectionConfig>(self).SetAcks(value != 0);
}
void ConnectionConfigInternal_CUSTOM_InitUsePlatformSpecificProtocols(MonoObject* self, MonoBoolean value)
{
    // Compared with zero to turn the script's boolean into a C++ bool, where the macro would only
    // cast an int.
    Record<ONETConnectionConfig>(self).UsePlatformSpecificProtocols = value != 0;
}
void ConnectionConfigInternal_CUSTOM_Dispose(MonoObject* self) { Replace<ONETConnectionConfig>(self, nullptr); }

// ---- HostTopologyInternal

void HostTopologyInternal_CUSTOM_InitWrapper(MonoObject* self, MonoObject* defaultConfig, int count)
{
    // The default configuration is optional: a null script object becomes a null pointer for the
    // topology's constructor. The pointer is taken with GetPtr, so an object whose field is null
    // passes null on as well.
    const ONETConnectionConfig* config =
        defaultConfig ? ScriptingObjectWithIntPtrField<ONETConnectionConfig>(defaultConfig).GetPtr() : nullptr;
    // The count is narrowed to 16 bits, so values up to 65535 arrive unchanged. The topology
    // belongs to this script object, while the default configuration stays owned by its own.
    Replace(self, new ONETHostTopology(config, static_cast<uint16_t>(count)));
}
int HostTopologyInternal_CUSTOM_AddSpecialConnectionConfigWrapper(MonoObject* self, MonoObject* config)
{
    // Both native records are used by reference, so the topology and the special configuration
    // must each have been through their InitWrapper, and not yet through Dispose, when this runs.
    // The returned number is the topology's own answer.
    ONETHostTopology& topology = Record<ONETHostTopology>(self);
    const ONETConnectionConfig& special = Record<ONETConnectionConfig>(config);
    return topology.AddSpecialConnectionConfig(special);
}
void HostTopologyInternal_CUSTOM_InitReceivedPoolSize(MonoObject* self, int value)
{
    // The pool sizes are 16-bit fields, so the script's int is cut to its low 16 bits, as in the
    // generated setters above.
    Record<ONETHostTopology>(self).ReceivedPoolSize = static_cast<uint16_t>(value);
}
void HostTopologyInternal_CUSTOM_InitSentMessagePoolSize(MonoObject* self, int value)
{
    Record<ONETHostTopology>(self).SentMessagePoolSize = static_cast<uint16_t>(value);
}
void HostTopologyInternal_CUSTOM_InitMessagePoolSizeGrowthFactor(MonoObject* self, float value)
{
    // Stored as given: the growth factor is a float on both sides, so nothing is narrowed.
    Record<ONETHostTopology>(self).MessagePoolSizeGrowthFactor = value;
}
void HostTopologyInternal_CUSTOM_Dispose(MonoObject* self) { Replace<ONETHostTopology>(self, nullptr); }

// ---- GlobalConfigInternal

void GlobalConfigInternal_CUSTOM_InitWrapper(MonoObject* self) { Replace(self, new ONETGlobalProfile()); }
// The values of this record reach the library through InitWithParameters, which takes the whole
// object. Scripts therefore call InitWrapper first, then these setters, and only then Init, or
// that Init does not see the values.
void GlobalConfigInternal_CUSTOM_InitThreadAwakeTimeout(MonoObject* self, int value)
{
    Record<ONETGlobalProfile>(self).ThreadAwakeTimeout = static_cast<uint32_t>(value);
}
void GlobalConfigInternal_CUSTOM_InitReactorModel(MonoObject* self, int value)
{
    // The model is stored as a byte with no check against the known models here.
    Record<ONETGlobalProfile>(self).ReactorModel = static_cast<uint8_t>(value);
}
void GlobalConfigInternal_CUSTOM_InitReactorMaximumReceivedMessages(MonoObject* self, int value)
{
    // This limit, the one for sent messages and the packet size are 16-bit fields: 65535 is the
    // largest value that arrives unchanged.
    Record<ONETGlobalProfile>(self).ReactorMaximumReceivedMessages = static_cast<uint16_t>(value);
}
void GlobalConfigInternal_CUSTOM_InitReactorMaximumSentMessages(MonoObject* self, int value)
{
    Record<ONETGlobalProfile>(self).ReactorMaximumSentMessages = static_cast<uint16_t>(value);
}
void GlobalConfigInternal_CUSTOM_InitMaxPacketSize(MonoObject* self, int value)
{
    Record<ONETGlobalProfile>(self).MaxPacketSize = static_cast<uint16_t>(value);
}
void GlobalConfigInternal_CUSTOM_Dispose(MonoObject* self) { Replace<ONETGlobalProfile>(self, nullptr); }

// ---- NetworkTransport

int g_NextSceneId = 1;

// A null profile stands for a start without a configuration. The three calls that start and stop
// the library go straight to ONETManager and not through Manager(), which would raise the
// exception before the first Init.
void NetworkTransport_CUSTOM_InitWithNoParameters() { ONETManager::InitializeClass(nullptr); }
void NetworkTransport_CUSTOM_InitWithParameters(MonoObject* config)
{
    // A null script object, or one whose record is gone, ends up as the same null profile that
    // InitWithNoParameters passes.
    const ONETGlobalProfile* profile = config ? ScriptingObjectWithIntPtrField<ONETGlobalProfile>(config).GetPtr() : nullptr;
    ONETManager::InitializeClass(profile);
}
void NetworkTransport_CUSTOM_Shutdown() { ONETManager::Cleanup(); }
// There are no asset IDs to report here, so the answer is an empty string whatever object is
// given.
MonoString* NetworkTransport_CUSTOM_GetAssetId(MonoObject*) { return scripting_string_new(""); }
int NetworkTransport_CUSTOM_AddSceneId(int id)
{
    if (id > g_NextSceneId)
    {
        // Moves the counter past an ID that is already taken, so GetNextSceneId does not hand it
        // out later: after 7 it goes on with 8.
        g_NextSceneId = id + 1;
        return g_NextSceneId;
    }
    return id;
}
// Returns the counter and then advances it, so the first call gives 1 and the second 2. It touches
// only this file's counter and works without an Init. Shutdown does not set the counter back here.
int NetworkTransport_CUSTOM_GetNextSceneId() { return g_NextSceneId++; }
void NetworkTransport_CUSTOM_ConnectAsNetworkHost(int host, MonoString* address, int port, uint64_t networkId,
                                                  uint64_t sourceId, int nodeId, uint8_t* error)
{
    // Comes before the string below is built: the raise would skip that string's destructor. The
    // other handlers that convert a script string keep the same order.
    NetLibraryManager& manager = Manager();
    // Tested as an int because the manager takes 16 bits: node 65536 would otherwise arrive as
    // node 0. The script learns of the refusal from the error byte, not from an exception.
    if (nodeId < 0 || nodeId > 0xFFFF)
    {
        *error = ONET::kWrongOperation;
        return;
    }
    // A null script string becomes an empty one, so the manager receives a valid C string in
    // either case. The converted text is a local and lasts until the call below has returned.
    const std::string text = address ? BindingsInternal::ToUTF8(address) : std::string();
    manager.ConnectAsNetworkHost(host, text.c_str(), port, networkId, sourceId, static_cast<uint16_t>(nodeId), *error);
}
void NetworkTransport_CUSTOM_DisconnectNetworkHost(int host, uint8_t* error)
{
    // The script's error byte is passed by reference and the manager fills it in. This is how most
    // calls here report a failure; exceptions are left for a library that was not started.
    Manager().DisconnectNetworkHost(host, *error);
}
int NetworkTransport_CUSTOM_ReceiveRelayEventFromHost(int host, uint8_t* error)
{
    // The result is the manager's event code, passed on as a plain int, with the outcome of the
    // call in the error byte.
    return Manager().PopRelayHostData(host, *error);
}
int NetworkTransport_CUSTOM_ConnectToNetworkPeer(int host, MonoString* address, int port, int special, int peerNode,
                                                 uint64_t networkId, uint64_t sourceId, int nodeId, int bytesPerSecond,
                                                 float bucketFactor, uint8_t* error)
{
    // Unlike ConnectAsNetworkHost, the node numbers and the port go on as full ints, so nothing is
    // cut off and no range test is needed before the call.
    NetLibraryManager& manager = Manager();
    const std::string text = address ? BindingsInternal::ToUTF8(address) : std::string();
    return manager.ConnectToNetworkPeer(host, text.c_str(), port, special, peerNode, networkId, sourceId, nodeId,
                                        bytesPerSecond, bucketFactor, *error);
}
// The message counts cover the whole library, so they take no host and have no error byte; a
// missing Init is the one failure raised here.
int NetworkTransport_CUSTOM_GetCurrentIncomingMessageAmount() { return Manager().GetCurrentIncomingMessageAmount(); }
int NetworkTransport_CUSTOM_GetCurrentOutgoingMessageAmount() { return Manager().GetCurrentOutgoingMessageAmount(); }

// Generates one handler per connection statistic. The name serves both as the end of the function
// name and as the manager method to call, so the two must be spelled alike: GetCurrentRtt calls
// Manager().GetCurrentRtt. A new statistic also needs an entry in both binding tables.
#define ONET_STATISTIC(name)                                                                                   \
    int NetworkTransport_CUSTOM_##name(int host, int connection, uint8_t* error)                               \
    {                                                                                                          \
        return Manager().name(host, connection, *error);                                                       \
    }
ONET_STATISTIC(GetCurrentRtt)
ONET_STATISTIC(GetNetworkLostPacketNum)
ONET_STATISTIC(GetPacketSentRate)
ONET_STATISTIC(GetPacketReceivedRate)
ONET_STATISTIC(GetRemotePacketReceivedRate)
#undef ONET_STATISTIC

int NetworkTransport_CUSTOM_GetNetIOTimeuS() { return Manager().GetNetIOTimeuS(); }
MonoString* NetworkTransport_CUSTOM_GetConnectionInfo(int host, int connection, int* port, uint64_t* network,
                                                     uint16_t* node, uint8_t* error)
{
    // The manager returns the address and fills in the port, network, node and error through
    // references to the script's own variables.
    NetLibraryManager& manager = Manager();
    std::string address = manager.GetConnectionInfo(host, connection, *port, *network, *node, *error);
    // The script receives at most 255 bytes of address text; anything longer is cut off.
    if (address.size() > 255)
        address.resize(255);
    return scripting_string_new(address);
}
int NetworkTransport_CUSTOM_GetNetworkTimestamp()
{
    // Called only for its check: the time stamp below does not need the manager, but scripts get
    // the usual exception when the library was not started.
    Manager();
    // Scripts handle time stamps as int, the type that GetRemoteDelayTimeMS takes as well.
    return static_cast<int>(ONET::GetCurrentTimeStamp());
}
int NetworkTransport_CUSTOM_GetRemoteDelayTimeMS(int host, int connection, int timestamp, uint8_t* error)
{
    // The time stamp is passed on untouched, so it has to be a value made by GetNetworkTimestamp
    // and not some other clock's reading.
    return Manager().GetRemoteDelayTimeMS(host, connection, timestamp, *error);
}
MonoBoolean NetworkTransport_CUSTOM_StartSendMulticast(int host, int channel, MonoArray* buffer, int size, uint8_t* error)
{
    // First of three steps. The data is given here once, SendMulticast then names one connection
    // at a time, and FinishSendMulticast closes the round with the host alone. The later steps
    // carry no data of their own, so they depend on this one having run for the same host.
    NetLibraryManager& manager = Manager();
    // Null here with a size above zero means that the array is missing or shorter than the size.
    // The call then stops with an error, before the manager can read past the end.
    const uint8_t* bytes = Bytes(buffer, size);
    if (bytes == nullptr && size > 0)
    {
        *error = ONET::kWrongOperation;
        return 0;
    }
    // Gives an empty message a real address to point at, since Bytes returns null for it. It is
    // static, so the address stays valid after the call returns.
    static const uint8_t kEmpty = 0;
    return manager.StartSendMulticast(host, channel, bytes ? bytes : &kEmpty, size, *error) ? 1 : 0;
}
MonoBoolean NetworkTransport_CUSTOM_SendMulticast(int host, int connection, uint8_t* error)
{
    // Called once for each receiver between the start and the finish. The C++ bool becomes 1 or 0
    // for the script's boolean.
    return Manager().SendMulticast(host, connection, *error) ? 1 : 0;
}
MonoBoolean NetworkTransport_CUSTOM_FinishSendMulticast(int host, uint8_t* error)
{
    return Manager().FinishSendMulticast(host, *error) ? 1 : 0;
}
MonoBoolean NetworkTransport_CUSTOM_StartBroadcastDiscoveryWithoutData(int host, int port, int key, int version,
                                                                       int subversion, int interval, uint8_t* error)
{
    // Same manager call as the version with data, given a null buffer of length 0.
    return Manager().StartBroadcastDiscovery(host, port, key, version, subversion, nullptr, 0, interval, *error) ? 1 : 0;
}
MonoBoolean NetworkTransport_CUSTOM_StartBroadcastDiscoveryWithData(int host, int port, int key, int version,
                                                                    int subversion, MonoArray* buffer, int size,
                                                                    int interval, uint8_t* error)
{
    NetLibraryManager& manager = Manager();
    // With size 0 this is null and goes on as null, which makes the call the same as the version
    // without data. The senders use a stand-by byte instead, so the two treatments are not
    // interchangeable without a look at the manager.
    const uint8_t* bytes = Bytes(buffer, size);
    if (bytes == nullptr && size > 0)
    {
        *error = ONET::kWrongOperation;
        return 0;
    }
    return manager.StartBroadcastDiscovery(host, port, key, version, subversion, bytes, size, interval, *error) ? 1 : 0;
}
// Takes no host, and neither does the query below, so from the script's side there is one
// broadcast discovery for the whole library.
void NetworkTransport_CUSTOM_StopBroadcastDiscovery() { Manager().StopBroadcastDiscovery(); }
MonoBoolean NetworkTransport_CUSTOM_IsBroadcastDiscoveryRunning() { return Manager().IsBroadcastDiscoveryRunning() ? 1 : 0; }
void NetworkTransport_CUSTOM_SetBroadcastCredentials(int host, int key, int version, int subversion, uint8_t* error)
{
    // Key, version and subversion are the same three values, in the same order, that the start of
    // a broadcast takes. Here they are set for a listening host.
    Manager().SetBroadcastCredentials(host, key, version, subversion, *error);
}
MonoString* NetworkTransport_CUSTOM_GetBroadcastConnectionInfo(int host, int* port, uint8_t* error)
{
    NetLibraryManager& manager = Manager();
    // Works like GetConnectionInfo, but for the sender of a broadcast: the host alone identifies
    // it, as there is no connection yet. The text has the same limit of 255 bytes.
    std::string address = manager.GetBroadcastConnectionInfo(host, *port, *error);
    if (address.size() > 255)
        address.resize(255);
    return scripting_string_new(address);
}
void NetworkTransport_CUSTOM_GetBroadcastConnectionMessage(int host, MonoArray* buffer, int size, int* length,
                                                           uint8_t* error)
{
    NetLibraryManager& manager = Manager();
    // The smaller of the size the script claims and the real array length: a size of 1024 with an
    // array of 512 bytes gives 512. A null array gives 0. A negative size stays negative here,
    // which leaves the pointer below null, and is raised to 0 in the call.
    const int capacity = buffer ? std::min<int>(size, static_cast<int>(scripting_array_length_safe(buffer))) : 0;
    uint8_t* bytes = capacity > 0 ? static_cast<uint8_t*>(scripting_array_element_ptr(buffer, 0, 1)) : nullptr;
    manager.GetBroadcastConnectionMessage(host, bytes, std::max(capacity, 0), *length, *error);
}
int NetworkTransport_CUSTOM_GetMaxPacketSize() { return Manager().GetMaxPacketSize(); }

// Turns an optional script topology into a pointer for AddHost. A null object or an empty field
// gives null, and the decision on that is left to the manager.
const ONETHostTopology* TopologyOf(MonoObject* topology)
{
    return topology ? ScriptingObjectWithIntPtrField<ONETHostTopology>(topology).GetPtr() : nullptr;
}
// The topology, address and port are ignored: this call and the one without an address both make
// the same call with no arguments, and the script gets its answer.
int NetworkTransport_CUSTOM_AddWsHostWrapper(MonoObject*, MonoString*, int) { return Manager().AddWsHost(); }
int NetworkTransport_CUSTOM_AddWsHostWrapperWithoutIp(MonoObject*, int) { return Manager().AddWsHost(); }
int NetworkTransport_CUSTOM_AddHostWrapper(MonoObject* topology, MonoString* ip, int port, int minTimeout, int maxTimeout)
{
    NetLibraryManager& manager = Manager();
    // AddHost takes a 16-bit port, so 65536 would become 0 without this test. There is no error
    // byte in this call; a refused port shows only as the host number -1. Port 0 is let through.
    if (port < 0 || port > 65535)
        return -1;
    const std::string address = ip ? BindingsInternal::ToUTF8(ip) : std::string();
    // An empty address is treated like a missing one: both become null, which is also what the
    // version without an address passes.
    return manager.AddHost(TopologyOf(topology), address.empty() ? nullptr : address.c_str(),
                           static_cast<unsigned short>(port), minTimeout, maxTimeout);
}
int NetworkTransport_CUSTOM_AddHostWrapperWithoutIp(MonoObject* topology, int port, int minTimeout, int maxTimeout)
{
    // The library check comes before the port check, so a script that forgot Init gets the
    // exception even when its port is wrong too.
    NetLibraryManager& manager = Manager();
    if (port < 0 || port > 65535)
        return -1;
    return manager.AddHost(TopologyOf(topology), nullptr, static_cast<unsigned short>(port), minTimeout, maxTimeout);
}
MonoBoolean NetworkTransport_CUSTOM_RemoveHost(int host) { return Manager().RemoveHost(host) ? 1 : 0; }
// Asks ONETManager directly, so scripts can test for a running library without the exception that
// the other calls raise.
MonoBoolean NetworkTransport_Get_Custom_PropIsStarted() { return ONETManager::IsStarted() ? 1 : 0; }
int NetworkTransport_CUSTOM_Connect(int host, MonoString* address, int port, int special, uint8_t* error)
{
    NetLibraryManager& manager = Manager();
    // Unlike AddHost, this call has an error byte, so a bad port is reported there and the
    // returned connection is 0.
    if (port < 0 || port > 65535)
    {
        *error = ONET::kWrongOperation;
        return 0;
    }
    const std::string text = address ? BindingsInternal::ToUTF8(address) : std::string();
    return manager.Connect(host, text.c_str(), static_cast<unsigned short>(port), special, *error);
}
int NetworkTransport_CUSTOM_Internal_ConnectEndPoint(int host, void* address, int length, int special, uint8_t* error)
{
    NetLibraryManager& manager = Manager();
    // The script hands a native address and its length; nothing past a socket address is read.
    if (address == nullptr || length <= 0 || length > static_cast<int>(sizeof(sockaddr_storage)))
    {
        *error = ONET::kWrongOperation;
        return 0;
    }
    // Copied into a zeroed structure, so a short address has zeros behind it: one of 16 bytes
    // leaves the rest of the storage zero. The copy is also aligned for every address family,
    // which the script's pointer need not be.
    sockaddr_storage copy{};
    memcpy(&copy, address, static_cast<size_t>(length));
    // The length the script gave goes along with the copy, not the size of the storage, so the
    // manager knows how much of it was filled.
    return manager.ConnectSockAddr(host, reinterpret_cast<const sockaddr*>(&copy), length, special, *error);
}
int NetworkTransport_CUSTOM_ConnectWithSimulator(int, MonoString*, int, int, uint8_t* error, MonoObject*)
{
    // The simulator's arguments are unnamed and unused. A missing Init still raises the exception;
    // otherwise the error byte is set to a wrong operation and the manager supplies the return
    // value.
    NetLibraryManager& manager = Manager();
    *error = ONET::kWrongOperation;
    return manager.ConnectWithSimulator();
}
MonoBoolean NetworkTransport_CUSTOM_Disconnect(int host, int connection, uint8_t* error)
{
    return Manager().Disconnect(host, connection, *error) ? 1 : 0;
}
MonoBoolean NetworkTransport_CUSTOM_SendWrapper(int host, int connection, int channel, MonoArray* buffer, int size,
                                                uint8_t* error)
{
    NetLibraryManager& manager = Manager();
    const uint8_t* bytes = Bytes(buffer, size);
    if (bytes == nullptr && size > 0)
    {
        // A size past the array would read beyond it.
        *error = ONET::kWrongOperation;
        return 0;
    }
    // An empty message is sent with a valid address and size 0, as in StartSendMulticast.
    static const uint8_t kEmpty = 0;
    return manager.Send(host, connection, channel, bytes ? bytes : &kEmpty, size, *error) ? 1 : 0;
}
int NetworkTransport_CUSTOM_Receive(int* host, int* connection, int* channel, MonoArray* buffer, int size,
                                    int* received, uint8_t* error)
{
    NetLibraryManager& manager = Manager();
    // The manager may write no more than this many bytes: a script that passes size 2000 with an
    // array of 1500 offers 1500. With no room at all it receives a null pointer and a capacity of
    // 0, never a pointer without space behind it.
    const int capacity = buffer ? std::min<int>(size, static_cast<int>(scripting_array_length_safe(buffer))) : 0;
    uint8_t* bytes = capacity > 0 ? static_cast<uint8_t*>(scripting_array_element_ptr(buffer, 0, 1)) : nullptr;
    // Host, connection, channel and received size are references to the script's variables, filled
    // in by the manager. The return value is the event type, which tells the script how to read
    // them.
    return manager.PopData(*host, *connection, *channel, bytes, std::max(capacity, 0), *received, *error);
}
int NetworkTransport_CUSTOM_ReceiveFromHost(int host, int* connection, int* channel, MonoArray* buffer, int size,
                                            int* received, uint8_t* error)
{
    // Same buffer handling as in Receive, but the host is an input here: it is passed by value,
    // and only the connection and channel come back.
    NetLibraryManager& manager = Manager();
    const int capacity = buffer ? std::min<int>(size, static_cast<int>(scripting_array_length_safe(buffer))) : 0;
    uint8_t* bytes = capacity > 0 ? static_cast<uint8_t*>(scripting_array_element_ptr(buffer, 0, 1)) : nullptr;
    return manager.PopDataFromHost(host, *connection, *channel, bytes, std::max(capacity, 0), *received, *error);
}
void NetworkTransport_CUSTOM_SetPacketStat(int direction, int type, int count, int bytes)
{
    // Passes the four numbers straight on; there is neither a result nor an error byte, so the
    // missing Init is the only failure raised here.
    Manager().SetPacketStat(direction, type, count, bytes);
}

// Script names paired by position with the functions in the next table: entry 0 here is the
// simulator's constructor, and so is entry 0 there. An entry added, removed or moved in one table
// needs the same change in the other, or all the names after it reach the wrong function. No count
// is passed to the registration, so the closing null marks the end.
const char* const s_ONETBindingNames[] = {
    "OstraEngine.Networking.ConnectionSimulatorConfig::.ctor",
    "OstraEngine.Networking.ConnectionSimulatorConfig::Dispose",
    "OstraEngine.Networking.ConnectionConfigInternal::InitWrapper",
    "OstraEngine.Networking.ConnectionConfigInternal::AddChannel",
    "OstraEngine.Networking.ConnectionConfigInternal::GetChannel",
    "OstraEngine.Networking.ConnectionConfigInternal::get_ChannelSize",
    "OstraEngine.Networking.ConnectionConfigInternal::InitPacketSize",
    "OstraEngine.Networking.ConnectionConfigInternal::InitFragmentSize",
    "OstraEngine.Networking.ConnectionConfigInternal::InitResendTimeout",
    "OstraEngine.Networking.ConnectionConfigInternal::InitDisconnectTimeout",
    "OstraEngine.Networking.ConnectionConfigInternal::InitConnectTimeout",
    "OstraEngine.Networking.ConnectionConfigInternal::InitMinUpdateTimeout",
    "OstraEngine.Networking.ConnectionConfigInternal::InitPingTimeout",
    "OstraEngine.Networking.ConnectionConfigInternal::InitReducedPingTimeout",
    "OstraEngine.Networking.ConnectionConfigInternal::InitAllCostTimeout",
    "OstraEngine.Networking.ConnectionConfigInternal::InitNetworkDropThreshold",
    "OstraEngine.Networking.ConnectionConfigInternal::InitOverflowDropThreshold",
    "OstraEngine.Networking.ConnectionConfigInternal::InitMaxConnectionAttempt",
    "OstraEngine.Networking.ConnectionConfigInternal::InitAckDelay",
    "OstraEngine.Networking.ConnectionConfigInternal::InitMaxCombinedReliableMessageSize",
    "OstraEngine.Networking.ConnectionConfigInternal::InitMaxCombinedReliableMessageCount",
    "OstraEngine.Networking.ConnectionConfigInternal::InitMaxSentMessageQueueSize",
    "OstraEngine.Networking.ConnectionConfigInternal::InitWebSocketReceiveBufferMaxSize",
    "OstraEngine.Networking.ConnectionConfigInternal::InitIsAcksLong",
    "OstraEngine.Networking.ConnectionConfigInternal::InitUsePlatformSpecificProtocols",
    "OstraEngine.Networking.ConnectionConfigInternal::Dispose",
    "OstraEngine.Networking.HostTopologyInternal::InitWrapper",
    "OstraEngine.Networking.HostTopologyInternal::AddSpecialConnectionConfigWrapper",
    "OstraEngine.Networking.HostTopologyInternal::InitReceivedPoolSize",
    "OstraEngine.Networking.HostTopologyInternal::InitSentMessagePoolSize",
    "OstraEngine.Networking.HostTopologyInternal::InitMessagePoolSizeGrowthFactor",
    "OstraEngine.Networking.HostTopologyInternal::Dispose",
    "OstraEngine.Networking.GlobalConfigInternal::InitWrapper",
    "OstraEngine.Networking.GlobalConfigInternal::InitThreadAwakeTimeout",
    "OstraEngine.Networking.GlobalConfigInternal::InitReactorModel",
    "OstraEngine.Networking.GlobalConfigInternal::InitReactorMaximumReceivedMessages",
    "OstraEngine.Networking.GlobalConfigInternal::InitReactorMaximumSentMessages",
    "OstraEngine.Networking.GlobalConfigInternal::InitMaxPacketSize",
    "OstraEngine.Networking.GlobalConfigInternal::Dispose",
    "OstraEngine.Networking.NetworkTransport::InitWithNoParameters",
    "OstraEngine.Networking.NetworkTransport::InitWithParameters",
    "OstraEngine.Networking.NetworkTransport::Shutdown",
    "OstraEngine.Networking.NetworkTransport::GetAssetId",
    "OstraEngine.Networking.NetworkTransport::AddSceneId",
    "OstraEngine.Networking.NetworkTransport::GetNextSceneId",
    "OstraEngine.Networking.NetworkTransport::ConnectAsNetworkHost",
    "OstraEngine.Networking.NetworkTransport::DisconnectNetworkHost",
    "OstraEngine.Networking.NetworkTransport::ReceiveRelayEventFromHost",
    "OstraEngine.Networking.NetworkTransport::ConnectToNetworkPeer",
    "OstraEngine.Networking.NetworkTransport::GetCurrentIncomingMessageAmount",
    "OstraEngine.Networking.NetworkTransport::GetCurrentOutgoingMessageAmount",
    "OstraEngine.Networking.NetworkTransport::GetCurrentRtt",
    "OstraEngine.Networking.NetworkTransport::GetNetworkLostPacketNum",
    "OstraEngine.Networking.NetworkTransport::GetPacketSentRate",
    "OstraEngine.Networking.NetworkTransport::GetPacketReceivedRate",
    "OstraEngine.Networking.NetworkTransport::GetRemotePacketReceivedRate",
    "OstraEngine.Networking.NetworkTransport::GetNetIOTimeuS",
    "OstraEngine.Networking.NetworkTransport::GetConnectionInfo",
    "OstraEngine.Networking.NetworkTransport::GetNetworkTimestamp",
    "OstraEngine.Networking.NetworkTransport::GetRemoteDelayTimeMS",
    "OstraEngine.Networking.NetworkTransport::StartSendMulticast",
    "OstraEngine.Networking.NetworkTransport::SendMulticast",
    "OstraEngine.Networking.NetworkTransport::FinishSendMulticast",
    "OstraEngine.Networking.NetworkTransport::GetMaxPacketSize",
    "OstraEngine.Networking.NetworkTransport::AddWsHostWrapper",
    "OstraEngine.Networking.NetworkTransport::AddWsHostWrapperWithoutIp",
    "OstraEngine.Networking.NetworkTransport::AddHostWrapper",
    "OstraEngine.Networking.NetworkTransport::AddHostWrapperWithoutIp",
    "OstraEngine.Networking.NetworkTransport::RemoveHost",
    "OstraEngine.Networking.NetworkTransport::get_IsStarted",
    "OstraEngine.Networking.NetworkTransport::Connect",
    "OstraEngine.Networking.NetworkTransport::Internal_ConnectEndPoint",
    "OstraEngine.Networking.NetworkTransport::ConnectWithSimulator",
    "OstraEngine.Networking.NetworkTransport::Disconnect",
    "OstraEngine.Networking.NetworkTransport::SendWrapper",
    "OstraEngine.Networking.NetworkTransport::Receive",
    "OstraEngine.Networking.NetworkTransport::ReceiveFromHost",
    "OstraEngine.Networking.NetworkTransport::SetPacketStat",
    "OstraEngine.Networking.NetworkTransport::StartBroadcastDiscoveryWithoutData",
    "OstraEngine.Networking.NetworkTransport::StartBroadcastDiscoveryWithData",
    "OstraEngine.Networking.NetworkTransport::StopBroadcastDiscovery",
    "OstraEngine.Networking.NetworkTransport::IsBroadcastDiscoveryRunning",
    "OstraEngine.Networking.NetworkTransport::SetBroadcastCredentials",
    "OstraEngine.Networking.NetworkTransport::GetBroadcastConnectionInfo",
    "OstraEngine.Networking.NetworkTransport::GetBroadcastConnectionMessage",
    nullptr,
};
// The casts to const void* drop the signatures, so the compiler cannot notice a function standing
// beside the wrong name or one whose parameters differ from the script declaration. Such a slip
// would only show when a script makes the call.
const void* const s_ONETBindingFunctions[] = {
    (const void*)&ConnectionSimulatorConfig_CUSTOM_ConnectionSimulatorConfig,
    (const void*)&ConnectionSimulatorConfig_CUSTOM_Dispose,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitWrapper,
    (const void*)&ConnectionConfigInternal_CUSTOM_AddChannel,
    (const void*)&ConnectionConfigInternal_CUSTOM_GetChannel,
    (const void*)&ConnectionConfigInternal_Get_Custom_PropChannelSize,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitPacketSize,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitFragmentSize,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitResendTimeout,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitDisconnectTimeout,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitConnectTimeout,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitMinUpdateTimeout,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitPingTimeout,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitReducedPingTimeout,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitAllCostTimeout,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitNetworkDropThreshold,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitOverflowDropThreshold,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitMaxConnectionAttempt,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitAckDelay,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitMaxCombinedReliableMessageSize,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitMaxCombinedReliableMessageCount,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitMaxSentMessageQueueSize,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitWebSocketReceiveBufferMaxSize,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitIsAcksLong,
    (const void*)&ConnectionConfigInternal_CUSTOM_InitUsePlatformSpecificProtocols,
    (const void*)&ConnectionConfigInternal_CUSTOM_Dispose,
    (const void*)&HostTopologyInternal_CUSTOM_InitWrapper,
    (const void*)&HostTopologyInternal_CUSTOM_AddSpecialConnectionConfigWrapper,
    (const void*)&HostTopologyInternal_CUSTOM_InitReceivedPoolSize,
    (const void*)&HostTopologyInternal_CUSTOM_InitSentMessagePoolSize,
    (const void*)&HostTopologyInternal_CUSTOM_InitMessagePoolSizeGrowthFactor,
    (const void*)&HostTopologyInternal_CUSTOM_Dispose,
    (const void*)&GlobalConfigInternal_CUSTOM_InitWrapper,
    (const void*)&GlobalConfigInternal_CUSTOM_InitThreadAwakeTimeout,
    (const void*)&GlobalConfigInternal_CUSTOM_InitReactorModel,
    (const void*)&GlobalConfigInternal_CUSTOM_InitReactorMaximumReceivedMessages,
    (const void*)&GlobalConfigInternal_CUSTOM_InitReactorMaximumSentMessages,
    (const void*)&GlobalConfigInternal_CUSTOM_InitMaxPacketSize,
    (const void*)&GlobalConfigInternal_CUSTOM_Dispose,
    (const void*)&NetworkTransport_CUSTOM_InitWithNoParameters,
    (const void*)&NetworkTransport_CUSTOM_InitWithParameters,
    (const void*)&NetworkTransport_CUSTOM_Shutdown,
    (const void*)&NetworkTransport_CUSTOM_GetAssetId,
    (const void*)&NetworkTransport_CUSTOM_AddSceneId,
    (const void*)&NetworkTransport_CUSTOM_GetNextSceneId,
    (const void*)&NetworkTransport_CUSTOM_ConnectAsNetworkHost,
    (const void*)&NetworkTransport_CUSTOM_DisconnectNetworkHost,
    (const void*)&NetworkTransport_CUSTOM_ReceiveRelayEventFromHost,
    (const void*)&NetworkTransport_CUSTOM_ConnectToNetworkPeer,
    (const void*)&NetworkTransport_CUSTOM_GetCurrentIncomingMessageAmount,
    (const void*)&NetworkTransport_CUSTOM_GetCurrentOutgoingMessageAmount,
    (const void*)&NetworkTransport_CUSTOM_GetCurrentRtt,
    (const void*)&NetworkTransport_CUSTOM_GetNetworkLostPacketNum,
    (const void*)&NetworkTransport_CUSTOM_GetPacketSentRate,
    (const void*)&NetworkTransport_CUSTOM_GetPacketReceivedRate,
    (const void*)&NetworkTransport_CUSTOM_GetRemotePacketReceivedRate,
    (const void*)&NetworkTransport_CUSTOM_GetNetIOTimeuS,
    (const void*)&NetworkTransport_CUSTOM_GetConnectionInfo,
    (const void*)&NetworkTransport_CUSTOM_GetNetworkTimestamp,
    (const void*)&NetworkTransport_CUSTOM_GetRemoteDelayTimeMS,
    (const void*)&NetworkTransport_CUSTOM_StartSendMulticast,
    (const void*)&NetworkTransport_CUSTOM_SendMulticast,
    (const void*)&NetworkTransport_CUSTOM_FinishSendMulticast,
    (const void*)&NetworkTransport_CUSTOM_GetMaxPacketSize,
    (const void*)&NetworkTransport_CUSTOM_AddWsHostWrapper,
    (const void*)&NetworkTransport_CUSTOM_AddWsHostWrapperWithoutIp,
    (const void*)&NetworkTransport_CUSTOM_AddHostWrapper,
    (const void*)&NetworkTransport_CUSTOM_AddHostWrapperWithoutIp,
    (const void*)&NetworkTransport_CUSTOM_RemoveHost,
    (const void*)&NetworkTransport_Get_Custom_PropIsStarted,
    (const void*)&NetworkTransport_CUSTOM_Connect,
    (const void*)&NetworkTransport_CUSTOM_Internal_ConnectEndPoint,
    (const void*)&NetworkTransport_CUSTOM_ConnectWithSimulator,
    (const void*)&NetworkTransport_CUSTOM_Disconnect,
    (const void*)&NetworkTransport_CUSTOM_SendWrapper,
    (const void*)&NetworkTransport_CUSTOM_Receive,
    (const void*)&NetworkTransport_CUSTOM_ReceiveFromHost,
    (const void*)&NetworkTransport_CUSTOM_SetPacketStat,
    (const void*)&NetworkTransport_CUSTOM_StartBroadcastDiscoveryWithoutData,
    (const void*)&NetworkTransport_CUSTOM_StartBroadcastDiscoveryWithData,
    (const void*)&NetworkTransport_CUSTOM_StopBroadcastDiscovery,
    (const void*)&NetworkTransport_CUSTOM_IsBroadcastDiscoveryRunning,
    (const void*)&NetworkTransport_CUSTOM_SetBroadcastCredentials,
    (const void*)&NetworkTransport_CUSTOM_GetBroadcastConnectionInfo,
    (const void*)&NetworkTransport_CUSTOM_GetBroadcastConnectionMessage,
    nullptr,
};

// ---- the advertisement class: nothing to show on this platform

void OstraAdsInternal_CUSTOM_RegisterNative() {}
// Accepts its arguments and ignores them. The function has to exist so that the script's call
// finds a target.
void OstraAdsInternal_CUSTOM_Init(MonoString*, MonoBoolean, MonoBoolean, MonoString*) {}
// Answers false, so scripts see that nothing was shown; CanShowAds below agrees with it.
MonoBoolean OstraAdsInternal_CUSTOM_Show(MonoString*, MonoString*, MonoString*) { return 0; }
MonoBoolean OstraAdsInternal_CUSTOM_CanShowAds(MonoString*) { return 0; }
void OstraAdsInternal_CUSTOM_SetLogLevel(int) {}
void OstraAdsInternal_CUSTOM_SetCampaignDataURL(MonoString*) {}

// Follows the same rules as the transport's tables: matched by position with the functions below
// and closed by a null.
const char* const s_AdsBindingNames[] = {
    "OstraEngine.Advertisements.OstraAdsInternal::RegisterNative",
    "OstraEngine.Advertisements.OstraAdsInternal::Init",
    "OstraEngine.Advertisements.OstraAdsInternal::Show",
    "OstraEngine.Advertisements.OstraAdsInternal::CanShowAds",
    "OstraEngine.Advertisements.OstraAdsInternal::SetLogLevel",
    "OstraEngine.Advertisements.OstraAdsInternal::SetCampaignDataURL",
    nullptr,
};
const void* const s_AdsBindingFunctions[] = {
    (const void*)&OstraAdsInternal_CUSTOM_RegisterNative, (const void*)&OstraAdsInternal_CUSTOM_Init,
    (const void*)&OstraAdsInternal_CUSTOM_Show,           (const void*)&OstraAdsInternal_CUSTOM_CanShowAds,
    (const void*)&OstraAdsInternal_CUSTOM_SetLogLevel,    (const void*)&OstraAdsInternal_CUSTOM_SetCampaignDataURL,
    nullptr,
};
} // namespace

// Until this has run, the script names in the transport's table have no native function from here
// behind them.
void ExportONETworkingBindings()
{
    RegisterBindingTable(s_ONETBindingNames, s_ONETBindingFunctions);
}

// Registered apart from the transport, so either set of calls can be exported without the other.
void ExportOstraAdsInternalBindings()
{
    RegisterBindingTable(s_AdsBindingNames, s_AdsBindingFunctions);
}

namespace
{
// The advertisement class as last looked up. It is valid only between a fill and the next clear.
MonoClass* g_OstraAdsInternal = nullptr;
// Kept apart from the pointer so that a look-up that found no class still counts as done and is
// not repeated on each request.
bool g_OstraAdsLooked = false;
void FillOstraAdsScriptingClasses()
{
    g_OstraAdsInternal = RequireType("OstraEngine.dll", "OstraEngine.Advertisements", "OstraAdsInternal");
    g_OstraAdsLooked = true;
}
// Resets the flag along with the pointer, so the next request looks the class up again and does
// not return one from before the clear.
void ClearOstraAdsScriptingClasses()
{
    g_OstraAdsInternal = nullptr;
    g_OstraAdsLooked = false;
}
} // namespace

MonoClass* GetOstraAdsScriptingClasses()
{
    // Lasts for the whole run, unlike the looked-up flag: the two callbacks are registered once,
    // however often the class is cleared and filled again.
    static bool registered = false;
    if (!registered)
    {
        SetupModuleScriptingClasses(&FillOstraAdsScriptingClasses, &ClearOstraAdsScriptingClasses);
        registered = true;
    }
    // Covers the first request as well as one that follows a clear; after a fill, the stored class
    // is returned without another look-up.
    if (!g_OstraAdsLooked)
        FillOstraAdsScriptingClasses();
    return g_OstraAdsInternal;
}

// The online services these would register calls for are not part of this runtime.
void ExportOstraAdsBindings() {}
// Registers no table, like the other empty exports here; it exists so that the code that exports
// all modules has something to call.
void ExportCustomEventDataBindings() {}
void ExportOstraAnalyticsHandlerBindings() {}
void ExportOstraConnectSettingsBindings() {}
void ExportCrashReportingSettingsBindings() {}
void ExportOstraPurchasingSettingsBindings() {}
void ExportOstraAnalyticsSettingsBindings() {}
