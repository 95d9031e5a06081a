#pragma once
// The one transport library of the process: up to 16 hosts, the calls routed to them by host id, their
// received events merged, the traffic counted, and the transport thread "ONET" that moves the hosts'
// datagrams (select model 0, fixed-rate model 1; model 2 has no thread and moves them in Update).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

#include "Runtime/Networking/ONET/ONETConfig.h"
#include "Runtime/Networking/ONET/ONETHost.h"

// The interface the library manager is published under; nothing calls through it.
class INetwork
{
public:
    virtual ~INetwork() {}
};

namespace ONET
{
// Milliseconds since start-up: the engine's time when the player runs, else a monotonic clock.
uint32_t GetCurrentTimeStamp();
double GetCurrentTimeStampDouble();

// The one discovery announcer: 0 stopped, 1 running, 2 stop asked (the next dispatch stops it). Its
// fields are written by the user's thread only while it is stopped.
struct LocalBroadcastDiscoveryHost
{
    std::unique_ptr<UdpSocket> socket;
    std::atomic<uint8_t> state{0};
    std::vector<sockaddr_in> addresses; // the machine's, as they were at the start
    uint32_t interval = 0;
    uint32_t lastSent = 0;
    uint16_t port = 0;
    std::vector<uint8_t> packet;
};

// The dispatcher of the library's hosts: its thread "ONET" (select model 0, fixed-rate model 1) or, in
// the poll model 2, the caller of Run moves every active host's datagrams. Hosts join and leave it by
// orders from the user's thread, each confirmed back; it takes no lock.
class Reactor
{
public:
    // `incomingAmount` gathers the messages the hosts handed to their users.
    Reactor(const GlobalConfig& config, std::atomic<int>& incomingAmount);
    ~Reactor();
    Reactor(const Reactor&) = delete;
    Reactor& operator=(const Reactor&) = delete;

    void StartThread();
    // Asks the thread to end and joins it; no dispatch runs afterwards.
    void Stop();
    // The thread parks at its next round until Resume.
    void Suspend();
    void Resume();
    bool IsRunning() const { return m_Running.load(); }

    // User's thread: a host to take in (order state 1) or let go (2); false when the queue is full.
    bool AddOrder(VirtualUserHost* host);
    // User's thread: the next confirmed host, or null.
    VirtualUserHost* GetOrderResult();
    // The announcer the dispatches serve from now on (published once it is made).
    void SetBroadcastDiscovery(LocalBroadcastDiscoveryHost* announcer);

    // One dispatch: orders, the model's receive and send passes, discovery. `wait` lets the select
    // model wait for datagrams and the fixed-rate model sleep out its tick (the thread's dispatches).
    void Run(bool wait);
    // Hosts ordered in join the active list, hosts ordered out leave it, each confirmed. Run does this
    // first; the poll model's user's thread calls it itself.
    void TakeOrders();
    // The average dispatch time in microseconds, readable from any thread.
    int GetNetIOTimeuS() const { return static_cast<int>(m_AverageDispatchUs.load()); }

private:
    void ThreadMain();
    void UpdateBroadcastSend(uint32_t now);

    const GlobalConfig& m_Config;
    std::atomic<int>& m_IncomingAmount;
    // Orders from the user's thread and confirmations back (single producer, single consumer each).
    static const uint32_t kOrderSlots = 16;
    MessageQueue<VirtualUserHost> m_Orders{kOrderSlots, kOrderSlots};
    MessageQueue<VirtualUserHost> m_Results{kOrderSlots, kOrderSlots};
    std::vector<VirtualUserHost*> m_Hosts; // the dispatching thread's active hosts
    std::atomic<LocalBroadcastDiscoveryHost*> m_Announcer{nullptr};
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Stop{false};
    double m_AverageDispatchMs = 0.0;             // the dispatching thread's own
    std::atomic<uint32_t> m_AverageDispatchUs{0}; // what other threads read
    uint32_t m_LastSend = 0;
    bool m_HaveLastSend = false;

    std::thread m_Thread;
    std::mutex m_WakeLock;
    std::condition_variable m_Wake; // parks the idle thread only
    uint32_t m_Wakes = 0;
};

class NetLibraryManager : public INetwork
{
public:
    static const int kMaxHosts = 16;
    static const int kWebSocketHostId = 65534;

    explicit NetLibraryManager(const GlobalConfig& config);
    ~NetLibraryManager() override;
    NetLibraryManager(const NetLibraryManager&) = delete;
    NetLibraryManager& operator=(const NetLibraryManager&) = delete;

    const GlobalConfig& Config() const { return m_Config; }
    bool IsStarted() const { return m_Started; }

    // The host id, or -1 with the reason logged.
    int AddHost(const ONETHostTopology* topology, const char* address, unsigned short port, int simulationMin,
                int simulationMax);
    int AddWsHost();
    bool RemoveHost(int id);
    // The live host of the id, or null with error 1.
    VirtualUserHost* CheckHost(int id, uint8_t& error);
    // For tests: the order state of the table's entry (-1 when empty).
    int HostOrderState(int id) const;

    int Connect(int host, const char* address, unsigned short port, int special, uint8_t& error);
    int ConnectSockAddr(int host, const sockaddr* address, int length, int special, uint8_t& error);
    int ConnectWithSimulator();
    bool Disconnect(int host, int connection, uint8_t& error);
    bool Send(int host, int connection, int channel, const uint8_t* data, int length, uint8_t& error);
    bool StartSendMulticast(int host, int channel, const uint8_t* data, int length, uint8_t& error);
    bool SendMulticast(int host, int connection, uint8_t& error);
    bool FinishSendMulticast(int host, uint8_t& error);
    // Announces the host (its key, version, subversion, socket port and message) every interval on each
    // of the machine's broadcast addresses at the given port, from a socket of its own.
    bool StartBroadcastDiscovery(int host, int port, int key, int version, int subversion, const uint8_t* message,
                                 int size, int interval, uint8_t& error);
    void StopBroadcastDiscovery();
    bool IsBroadcastDiscoveryRunning() const;
    // The broadcast addresses (dotted IPv4 texts) announcements go to instead of the ones the machine's
    // interfaces had when the manager was made.
    void UseBroadcastAddresses(const std::vector<std::string>& addresses);
    // The host's registration with a relay server; an unknown host is error 3 here.
    void ConnectAsNetworkHost(int host, const char* address, int port, uint64_t networkId, uint64_t sourceId,
                              uint16_t nodeId, uint8_t& error);
    // A connection through a relay server to the peer at the given relay node (0: the relay names it),
    // its packing limited to bytesPerSecond (0: unlimited); an unknown host is error 3 here.
    int ConnectToNetworkPeer(int host, const char* address, int port, int special, int peerNode, uint64_t networkId,
                             uint64_t sourceId, int nodeId, int bytesPerSecond, float bucketFactor, uint8_t& error);
    void DisconnectNetworkHost(int host, uint8_t& error);
    int PopRelayHostData(int host, uint8_t& error);
    void SetBroadcastCredentials(int host, int key, int version, int subversion, uint8_t& error);
    std::string GetBroadcastConnectionInfo(int host, int& port, uint8_t& error);
    void GetBroadcastConnectionMessage(int host, uint8_t* buffer, int size, int& length, uint8_t& error);
    // Across all hosts, fairly: the event kind, with the host it came from.
    int PopData(int& host, int& connection, int& channel, uint8_t* buffer, int size, int& received, uint8_t& error);
    int PopDataFromHost(int host, int& connection, int& channel, uint8_t* buffer, int size, int& received,
                        uint8_t& error);
    int GetCurrentRtt(int host, int connection, uint8_t& error);
    int GetNetworkLostPacketNum(int host, int connection, uint8_t& error);
    int GetPacketSentRate(int host, int connection, uint8_t& error);
    int GetPacketReceivedRate(int host, int connection, uint8_t& error);
    int GetRemotePacketReceivedRate(int host, int connection, uint8_t& error);
    std::string GetConnectionInfo(int host, int connection, int& port, uint8_t& error);
    std::string GetConnectionInfo(int host, int connection, int& port, uint64_t& networkId, uint16_t& node,
                                  uint8_t& error);
    int GetRemoteDelayTimeMS(int host, int connection, int peerTimestamp, uint8_t& error);

    int GetCurrentIncomingMessageAmount();
    int GetCurrentOutgoingMessageAmount() const { return m_OutgoingAmount.load(); }
    void SetPacketStat(int direction, int messageType, int count, int bytes);
    int GetNetIOTimeuS() const { return m_Reactor.GetNetIOTimeuS(); }
    int GetMaxPacketSize() const { return m_Config.Profile().MaxPacketSize; }
    // The poll model's entry: one dispatch on the calling thread.
    void Update();

private:
    // User's thread: takes the transport thread's confirmations (an ordered-in host becomes active, an
    // ordered-out one is destroyed) and orders the waiting hosts; false when no host is left.
    bool DispatchHosts();
    bool AddOrder(VirtualUserHost* host);

    GlobalConfig m_Config;
    bool m_Started = true;
    CommunicationBuses m_Buses; // before the hosts, which give their buffers back when they go
    // The user's thread's: the host table (a removed host's entry stays until the transport thread let
    // it go), the hosts waiting to be ordered in and out, and how many orders are on their way.
    std::vector<std::unique_ptr<VirtualUserHost>> m_Hosts;
    std::vector<bool> m_Removed;
    std::vector<VirtualUserHost*> m_WaitingIn, m_WaitingOut;
    size_t m_OrdersInFlight = 0;
    size_t m_ReceiveCursor = 0;
    std::atomic<int> m_IncomingAmount{0};
    std::atomic<int> m_OutgoingAmount{0};
    int m_IncomingTypes[255] = {};
    int m_OutgoingTypes[255] = {};

    std::vector<sockaddr_in> m_BroadcastAddresses; // at most 16
    std::unique_ptr<LocalBroadcastDiscoveryHost> m_Announcer;
    // After the hosts and the announcer it dispatches, so it is stopped before they go.
    Reactor m_Reactor{m_Config, m_IncomingAmount};
};

// Holds the single manager scripts make with Init and remove with Shutdown.
class ONETManager
{
public:
    // Makes the manager (defaults when null) unless one exists, puts the per-frame update into the
    // player loop and publishes the manager as the network interface.
    static void InitializeClass(const ONETGlobalProfile* profile);
    static void Cleanup();
    // Null before InitializeClass (the script calls raise then).
    static NetLibraryManager* Get();
    static bool IsStarted();
    static const char* const kNotInitializedMessage;
};

// The scripts' per-frame hook; the module installs the call it makes.
void SetScriptingUpdateFunction(void (*update)());
} // namespace ONET
