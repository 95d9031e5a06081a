#pragma once
// A network peer: one UDP socket served by a network thread, connections to other peers with a
// password and an incoming limit, reliable ordered and unreliable sequenced messages, time stamps,
// remote procedure calls by name, unconnected pings and plug-ins that see every received packet.
// Every call may come from any thread; packets are handed out by Receive on the caller's thread.
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/RakNetTypes.h"

class RakPeerInterface;

enum PluginReceiveResult
{
    RR_STOP_PROCESSING_AND_DEALLOCATE = 0,
    RR_CONTINUE_PROCESSING,
    RR_STOP_PROCESSING
};

// Sees the peer's packets before Receive hands them out, and is updated on each Receive.
class PluginInterface
{
public:
    virtual ~PluginInterface() = default;
    virtual void OnAttach(RakPeerInterface* peer) { m_Peer = peer; }
    virtual void OnDetach(RakPeerInterface*) { m_Peer = nullptr; }
    virtual void Update(RakPeerInterface*) {}
    virtual PluginReceiveResult OnReceive(RakPeerInterface*, Packet*) { return RR_CONTINUE_PROCESSING; }

protected:
    RakPeerInterface* m_Peer = nullptr;
};

class RakPeerInterface
{
public:
    virtual ~RakPeerInterface() = default;

    // Binds the socket and starts the network thread, which serves the socket every threadSleepTimer ms.
    virtual bool Startup(unsigned short maxConnections, int threadSleepTimer, SocketDescriptor* socketDescriptors,
                         unsigned socketDescriptorCount) = 0;
    // Notifies every connection and waits up to blockDuration ms for the notices to be acknowledged.
    virtual void Shutdown(unsigned int blockDuration, unsigned char orderingChannel = 0,
                          PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;
    virtual bool IsActive() const = 0;

    // Starts a connection: attempts are spaced timeBetweenSendConnectionAttemptsMS apart; when none is
    // answered the outcome is ID_CONNECTION_ATTEMPT_FAILED. False when the peer is not started, the host
    // names nothing or no slot is free.
    virtual bool Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                         unsigned connectionSocketIndex = 0, unsigned sendConnectionAttemptCount = 12,
                         unsigned timeBetweenSendConnectionAttemptsMS = 500, RakNetTime timeoutTime = 0) = 0;
    virtual void CloseConnection(const SystemAddress target, bool sendDisconnectionNotification,
                                 unsigned char orderingChannel = 0,
                                 PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;
    // Connected (handshake done) to the address; with includeInProgress also while connecting.
    virtual bool IsConnected(const SystemAddress target, bool includeInProgress = false,
                             bool includeDisconnecting = false) = 0;
    virtual unsigned short NumberOfConnections() const = 0;
    virtual unsigned short GetMaximumNumberOfPeers() const = 0;
    virtual void SetMaximumIncomingConnections(unsigned short numberAllowed) = 0;
    virtual unsigned short GetMaximumIncomingConnections() const = 0;
    virtual void SetIncomingPassword(const char* passwordData, int passwordDataLength) = 0;
    // Copies the password; passwordDataLength holds the buffer size on entry and the length on return.
    virtual void GetIncomingPassword(char* passwordData, int* passwordDataLength) = 0;
    // Connections from a banned IPv4 address (dotted text) are refused with ID_CONNECTION_BANNED.
    virtual void AddToBanList(const char* ip) = 0;
    virtual void RemoveFromBanList(const char* ip) = 0;
    virtual void ClearBanList() = 0;
    virtual bool IsBanned(const char* ip) = 0;
    // How long a silent connection lasts before ID_CONNECTION_LOST; for one address or, unassigned, all.
    virtual void SetTimeoutTime(RakNetTime timeMS, const SystemAddress target) = 0;

    // Connections made after InitializeSecurity exchange keys and seal every message; the other side
    // must be secure too (ID_RSA_PUBLIC_KEY_MISMATCH otherwise). Keys are X25519 keys as 64 hexadecimal
    // digits, each argument may be null: privKeyP, this side's private key, is the one it accepts with
    // (else each connection gets a key pair of its own); publicKeyE is the key the side it connects to
    // must accept with (ID_RSA_PUBLIC_KEY_MISMATCH for another). A key text that is no key leaves
    // security on with nothing able to connect: no connect starts, every request is refused with 21.
    // publicKeyN and privKeyQ are not used.
    virtual void InitializeSecurity(const char* publicKeyE, const char* publicKeyN, const char* privKeyP,
                                    const char* privKeyQ) = 0;
    virtual void DisableSecurity() = 0;

    virtual void SetOccasionalPing(bool doPing) = 0;
    // Holds every message this peer sends for minExtraPing ms plus up to extraPingVariance more, and
    // spaces them to maxSendBPS bits a second (0: no limit); all zero turns the simulation off.
    virtual void ApplyNetworkSimulator(double maxSendBPS, unsigned short minExtraPing, unsigned short extraPingVariance) = 0;
    virtual bool IsNetworkSimulatorActive() = 0;
    virtual int GetLastPing(const SystemAddress target) = 0;
    // The last ping too: callers rely on it.
    virtual int GetAveragePing(const SystemAddress target) = 0;
    // An unconnected ping; an answering peer's pong arrives as ID_PONG with the sent time. With
    // onlyReplyOnAcceptingConnections a peer without a free incoming slot does not answer.
    virtual void Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
                      unsigned connectionSocketIndex = 0) = 0;

    // To one connection, or with broadcast to every connection but the address. A payload whose first
    // byte is ID_TIMESTAMP carries a sender's time in the next 8 bytes; the receiver gets it on its clock.
    virtual bool Send(const RakNet::BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                      char orderingChannel, SystemAddress target, bool broadcast) = 0;
    virtual bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                      char orderingChannel, SystemAddress target, bool broadcast) = 0;
    virtual Packet* Receive() = 0;
    // As Receive, but RPC packets are handed out unrun.
    virtual Packet* ReceiveIgnoreRPC() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;
    // A packet of the given size for PushBackPacket (plug-ins report their outcomes so).
    virtual Packet* AllocatePacket(unsigned dataSize) = 0;
    // Hands the packet out on a later Receive, before the others when pushAtHead; the peer owns it.
    virtual void PushBackPacket(Packet* packet, bool pushAtHead) = 0;

    virtual void RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction functionPointer) = 0;
    virtual void UnregisterAsRemoteProcedureCall(const char* uniqueID) = 0;
    // Calls the named function on the target (or all but it, with broadcast). A time stamp, when given,
    // reaches the function as its remote time stamp.
    virtual bool RPC(const char* uniqueID, const RakNet::BitStream* bitStream, PacketPriority priority,
                     PacketReliability reliability, char orderingChannel, SystemAddress target, bool broadcast,
                     RakNetTime* includedTimestamp) = 0;
    // The proxied send: the RPC frame goes to the proxy behind the proxy id (133 to the proxy's
    // server, 134 to a client), and for 134 the target address (its 32-bit word inverted, then the port).
    virtual bool RPC(const char* uniqueID, const RakNet::BitStream* bitStream, PacketPriority priority,
                     PacketReliability reliability, char orderingChannel, SystemAddress proxy,
                     RakNetTime* includedTimestamp, unsigned char proxyType, SystemAddress proxyTarget) = 0;
    // Runs an RPC frame (the bytes of a received RPC packet, starting at its ID_RPC or ID_TIMESTAMP):
    // null when run, otherwise what was wrong with it.
    virtual const char* HandleRPCPacket(const unsigned char* data, int length, SystemAddress sender) = 0;

    virtual SystemAddress GetInternalID(const SystemAddress systemAddress = UNASSIGNED_SYSTEM_ADDRESS) const = 0;
    // Our address as the connected peer sees it.
    virtual SystemAddress GetExternalID(const SystemAddress target) const = 0;
    virtual RakNetGUID GetGuidFromSystemAddress(const SystemAddress input) const = 0;
    virtual SystemAddress GetSystemAddressFromGuid(const RakNetGUID input) const = 0;
    virtual RakNetStatistics* GetStatistics(const SystemAddress systemAddress) = 0;

    virtual void AttachPlugin(PluginInterface* plugin) = 0;
    virtual void DetachPlugin(PluginInterface* plugin) = 0;
};

class RakNetworkFactory
{
public:
    static RakPeerInterface* GetRakPeerInterface();
    static void DestroyRakPeerInterface(RakPeerInterface* peer);
};

namespace RakNet
{
// The address a peer started without a host binds: empty (every interface) unless set.
void SetDefaultBindAddress(const char* host);
}
