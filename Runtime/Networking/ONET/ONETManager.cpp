/*
 * Serves network hosts from two sides: the manager's calls come in on the user's thread, while a
 * reactor receives and sends for the same hosts, on a thread of its own or, in reactor model 2,
 * inside Update(). A host changes sides by order: the manager sets its order state and queues the
 * pointer, the reactor adds or drops the host and hands the pointer back, and DispatchHosts() acts
 * on that answer. Order state 0 means waiting for a place in the queue, 1 an add under way, 3 in
 * use and 2 a removal under way. The manager owns the hosts and destroys a queued one after the
 * reactor has let go of it. A broadcast announcer is shared in a similar way through its own
 * state, and ONETManager at the end keeps the one manager instance.
 */
#include "Runtime/Networking/ONET/ONETManager.h"

#include <arpa/inet.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Networking/ONET/ONETLog.h"
#include "Runtime/Networking/Sockets/Sockets.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

namespace ONET
{
double GetCurrentTimeStampDouble()
{
    // Milliseconds from the player's clock when its services are installed. Otherwise the time
    // counts from the first call that gets to the fallback below.
    if (IUtilityPlayerServices* services = GetInstalledUtilityPlayerServices())
        return services->GetTimeSinceStartup() * 1000.0;
    static const auto origin = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin).count();
}

uint32_t GetCurrentTimeStamp()
{
    // The step through 64 bits makes the value wrap: converting a double too large for uint32_t
    // directly is undefined. 4294967297.5 ms becomes 4294967297 and then 1. The count starts again
    // after about 49.7 days, so time stamps are compared with IsLater32() and not with a plain
    // less-than.
    return static_cast<uint32_t>(static_cast<uint64_t>(GetCurrentTimeStampDouble()));
}

Reactor::Reactor(const GlobalConfig& config, std::atomic<int>& incomingAmount)
    : m_Config(config), m_IncomingAmount(incomingAmount)
{
}

// The thread has to be joined by now, since destroying a joinable std::thread ends the process.
Reactor::~Reactor() { Stop(); }

void Reactor::StartThread()
{
    // A second call leaves the running thread alone; assigning over a joinable std::thread would
    // terminate the process.
    if (!m_Thread.joinable())
        m_Thread = std::thread([this] { ThreadMain(); });
}

// Ends the thread and then forgets the hosts, which the reactor does not own. It can be called
// again: the thread is then no longer joinable and the list is empty.
void Reactor::Stop()
{
    {
        // Both waits test their condition under this lock, so changing the values while holding it
        // means a thread about to sleep cannot miss them. The wake count ends the parked wait and
        // m_Stop ends the rest of model 1.
        std::lock_guard<std::mutex> lock(m_WakeLock);
        m_Stop = true;
        m_Running = true;
        ++m_Wakes;
    }
    m_Wake.notify_all();
    // A thread inside select() is not woken by the notification, so the join can take up to what
    // is left of one tick.
    if (m_Thread.joinable())
        m_Thread.join();
    // Cleared after the join, because the thread walks this list without a lock.
    m_Hosts.clear();
}

// The thread finishes its current pass first and parks when it next tests the flag, so hosts may
// still be in use when this returns.
void Reactor::Suspend() { m_Running.store(false); }

// The flag is set before the wake, so the woken thread finds it true. Because wakes are counted,
// one given just before the thread starts to wait still ends that wait.
void Reactor::Resume()
{
    m_Running.store(true);
    {
        std::lock_guard<std::mutex> lock(m_WakeLock);
        ++m_Wakes;
    }
    m_Wake.notify_all();
}

// False means the queue did not take the host; the caller has to put the order state back and try
// again later.
bool Reactor::AddOrder(VirtualUserHost* host) { return m_Orders.Push(host); }

// Null means no answer is waiting, which ends the loop in DispatchHosts().
VirtualUserHost* Reactor::GetOrderResult()
{
    VirtualUserHost* host = nullptr;
    return m_Results.Pop(host) ? host : nullptr;
}

void Reactor::SetBroadcastDiscovery(LocalBroadcastDiscoveryHost* announcer)
{
    // Pairs with the acquire load in UpdateBroadcastSend(): a thread that sees the pointer also
    // sees the opened socket behind it.
    m_Announcer.store(announcer, std::memory_order_release);
}

// Sends the announcement when its interval has passed. The announcer's state is 0 when idle, 1
// when running and 2 when a stop is asked for; its other fields are read in state 1 alone, which
// lets the user's thread rewrite them in state 0.
void Reactor::UpdateBroadcastSend(uint32_t now)
{
    LocalBroadcastDiscoveryHost* announcer = m_Announcer.load(std::memory_order_acquire);
    if (announcer == nullptr)
        return;
    uint8_t state = announcer->state.load();
    if (state == 2)
    {
        // The user's thread waits for this before it starts the announcer again.
        announcer->state.compare_exchange_strong(state, 0);
        return;
    }
    // With lastSent 5000 and an interval of 1000, a pass at 5900 returns here and one at 6200
    // sends.
    if (state != 1 || announcer->addresses.empty() || IsLater32(announcer->lastSent + announcer->interval, now))
        return;
    // Each address is copied, so the port is filled in without touching the stored list.
    for (sockaddr_in address : announcer->addresses)
    {
        address.sin_port = htons(announcer->port);
        announcer->socket->Send(announcer->packet.data(), announcer->packet.size(), reinterpret_cast<sockaddr*>(&address),
                                sizeof(address));
    }
    // Counted from the actual send, not from the time it was due, so a late pass does not cause a
    // burst to catch up.
    announcer->lastSent = now;
}

// Repeats Run() while there are hosts, as Run() does its own waiting for them, and parks on the
// condition variable otherwise.
void Reactor::ThreadMain()
{
    pthread_setname_np(pthread_self(), "ONET");
    while (!m_Stop.load())
    {
        if (m_Running.load())
        {
            Run(true);
            // Without hosts the select model has no descriptor to wait on and Run() returns at
            // once; going round again here would keep a core busy.
            if (!m_Hosts.empty())
                continue;
        }
        // Parked until the library has hosts again or goes; the wait is bounded so an order given while
        // it parked is taken up in any case.
        std::unique_lock<std::mutex> lock(m_WakeLock);
        m_Wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_Wakes != 0; });
        // Several wakes that came in together are answered by one pass. The lock is held again at
        // this point, so none is lost between the wait and the reset.
        m_Wakes = 0;
    }
}

// Carries out the manager's queued orders and returns each completed one as its confirmation. It
// must run on the side that walks m_Hosts, since the list has no lock: the transport thread, or
// the user's thread in model 2.
void Reactor::TakeOrders()
{
    VirtualUserHost* host = nullptr;
    // Room for the answer is checked before an order is popped, because the result of the Push()
    // below is not looked at. Orders left over wait for a later pass.
    while (m_Results.Count() < kOrderSlots && m_Orders.Pop(host))
    {
        // The state is the order itself: 1 adds the host, 2 drops it. The manager must therefore
        // set it before queuing and leave it alone until the answer is back.
        const int state = host->OrderState();
        if (state == 1)
            m_Hosts.push_back(host);
        else if (state == 2)
            m_Hosts.erase(std::remove(m_Hosts.begin(), m_Hosts.end(), host), m_Hosts.end());
        else
        {
            LogError("Host is in the wrong state %d", state);
            continue;
        }
        // From here on the manager may destroy a dropped host, so the push has to come after the
        // erase and be the last use of the pointer.
        m_Results.Push(host);
    }
}

// One pass: take orders, wait if asked to, receive, send if the tick has passed, gather counts,
// announce. Model 0 waits in select() before receiving, model 1 sleeps at the end, and Update()
// passes false to do neither.
void Reactor::Run(bool wait)
{
    TakeOrders();
    const double started = GetCurrentTimeStampDouble();
    // At least 1 ms, so a configured timeout of 0 still leaves a tick to wait for between send
    // passes.
    const uint32_t tick = std::max<uint32_t>(1, m_Config.Profile().ThreadAwakeTimeout);
    const uint8_t model = m_Config.ReactorModel();
    if (wait && model == 0)
    {
        // Select model: wake for any host's datagram, or at the tick for the send passes.
        fd_set readable;
        FD_ZERO(&readable);
        int highest = -1;
        // FD_SET on a descriptor of FD_SETSIZE or more would write outside the set. Such a host
        // does not wake select(), but it is still served below once the wait ends.
        for (VirtualUserHost* host : m_Hosts)
            if (host->GetDescriptor() >= 0 && host->GetDescriptor() < FD_SETSIZE)
            {
                FD_SET(host->GetDescriptor(), &readable);
                highest = std::max(highest, host->GetDescriptor());
            }
        uint32_t now = GetCurrentTimeStamp();
        // What is left until the next send pass: with the last one at 1000, a tick of 10 and now
        // at 1004 it is 6 ms. It is 0 before the first send pass and once the tick is over, and
        // the unsigned sum stays right when the clock wraps.
        const uint32_t remaining = m_HaveLastSend && IsLater32(m_LastSend + tick, now) ? m_LastSend + tick - now : 0;
        // Splits milliseconds into seconds and microseconds: 1250 gives 1 and 250000.
        timeval timeout = {static_cast<time_t>(remaining / 1000), static_cast<suseconds_t>((remaining % 1000) * 1000)};
        // The result is not needed, since every host is asked to receive below whether its
        // descriptor was ready or not.
        if (highest >= 0 && remaining > 0)
            select(highest + 1, &readable, nullptr, nullptr, &timeout);
    }
    // Read again because select() may have slept since the last reading.
    const uint32_t now = GetCurrentTimeStamp();
    uint16_t budget = m_Config.Profile().ReactorMaximumReceivedMessages;
    for (VirtualUserHost* host : m_Hosts)
        host->UpdateReceive(now, budget);
    // Datagrams can end the wait early, and this keeps sending to once per tick all the same. With
    // a tick of 10 and the last send pass at 1000, a wake at 1004 just receives and one at 1012
    // also sends. The flag covers the first pass, when m_LastSend holds no time yet.
    if (!m_HaveLastSend || !IsLater32(m_LastSend + tick, now))
    {
        for (VirtualUserHost* host : m_Hosts)
            host->UpdateSend(now);
        m_LastSend = now;
        m_HaveLastSend = true;
    }
    // The total belongs to the manager and is atomic, as GetCurrentIncomingMessageAmount() adds to
    // it from the user's thread too.
    for (VirtualUserHost* host : m_Hosts)
        m_IncomingAmount += static_cast<int>(host->TakeIncomingCount());
    UpdateBroadcastSend(now);
    const double spent = GetCurrentTimeStampDouble() - started;
    // A moving average in which a new pass weighs 5 percent: an average of 2 ms and a pass of 10
    // ms give 0.5 + 1.9 = 2.4 ms. In model 0 the time spent in select() is part of it.
    m_AverageDispatchMs = 0.05 * spent + 0.95 * m_AverageDispatchMs;
    m_AverageDispatchUs = static_cast<uint32_t>(m_AverageDispatchMs * 1000.0);
    if (wait && model == 1)
    {
        // The average work is taken off the tick to keep the pace: a tick of 10 ms and an average
        // of 2.4 leave 7.6 ms. Passes longer than the tick leave no rest, not a negative one.
        const double rest = std::max(0.0, tick - m_AverageDispatchMs);
        std::unique_lock<std::mutex> lock(m_WakeLock);
        // The condition looks at m_Stop alone, so a Resume() during the rest does not cut it short
        // while Stop() does.
        m_Wake.wait_for(lock, std::chrono::duration<double, std::milli>(rest), [this] { return m_Stop.load(); });
    }
}

// m_Buses is built from the stored configuration, which requires m_Config to be declared before it
// in the class, whatever the order written here.
NetLibraryManager::NetLibraryManager(const GlobalConfig& config) : m_Config(config), m_Buses(m_Config.Profile())
{
    char list[kMaxHosts * kBroadcastAddressSize];
    const int count = GetHostBroadcastAddresses(list, sizeof(list));
    std::vector<std::string> addresses;
    // The list is a table of fixed-width entries, each a terminated text starting at a multiple of
    // kBroadcastAddressSize.
    for (int i = 0; i < count; ++i)
        addresses.emplace_back(list + i * kBroadcastAddressSize);
    UseBroadcastAddresses(addresses);
    // Model 2 has no thread; its owner has to call Update() regularly for anything to be sent or
    // received.
    if (m_Config.ReactorModel() != 2)
        m_Reactor.StartThread();
}

// The reactor holds plain pointers to the hosts and the announcer, so its thread has to be joined
// before either is destroyed.
NetLibraryManager::~NetLibraryManager()
{
    m_Reactor.Stop();
    m_Hosts.clear();
    m_Announcer.reset();
    m_Started = false;
}

// Replaces the list used by the next StartBroadcastDiscovery(); an announcer already running keeps
// its own copy. The ports stay 0 here and are filled in at each send.
void NetLibraryManager::UseBroadcastAddresses(const std::vector<std::string>& addresses)
{
    m_BroadcastAddresses.clear();
    for (const std::string& text : addresses)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Text that is not a dotted IPv4 address is dropped silently, as is whatever comes after
        // the first kMaxHosts accepted addresses.
        if (m_BroadcastAddresses.size() < size_t(kMaxHosts) && inet_pton(AF_INET, text.c_str(), &address.sin_addr) == 1)
            m_BroadcastAddresses.push_back(address);
    }
}

// Counts the orders the queue has accepted and DispatchHosts() counts them down as answers arrive,
// so m_OrdersInFlight is not 0 while an answer is outstanding.
bool NetLibraryManager::AddOrder(VirtualUserHost* host)
{
    if (!m_Reactor.AddOrder(host))
        return false;
    ++m_OrdersInFlight;
    return true;
}

// Moves hosts through their order states on the user's thread: takes the reactor's answers, then
// queues what had to wait. It returns false, with the reactor suspended, when no host is in use
// and nothing is pending. Adding, removing and popping all call it, and without such calls a new
// host would not reach state 3.
bool NetLibraryManager::DispatchHosts()
{
    // In the poll model both sides run on this thread.
    if (m_Config.ReactorModel() == 2)
        m_Reactor.TakeOrders();
    while (VirtualUserHost* done = m_Reactor.GetOrderResult())
    {
        --m_OrdersInFlight;
        const size_t id = static_cast<size_t>(done->GetId());
        // The reactor has the host in its list now; state 3 lets PopData() read from it.
        if (done->OrderState() == 1)
            done->SetOrderState(3);
        else if (done->OrderState() == 2 && id < m_Hosts.size() && m_Hosts[id].get() == done)
        {
            // The answer proves the reactor has dropped the pointer, so the host can be destroyed.
            // The emptied slot makes its id free for AddHost(), which is why the removed flag is
            // cleared with it.
            m_Hosts[id].reset();
            m_Removed[id] = false;
            if (m_ReceiveCursor == id)
                m_ReceiveCursor = 0;
        }
    }
    const bool active = std::any_of(m_Hosts.begin(), m_Hosts.end(), [](const std::unique_ptr<VirtualUserHost>& h) {
        return h != nullptr && h->OrderState() == 3;
    });
    // A host whose order is on its way is not idle either: the thread must be running to confirm it.
    if (!active && m_WaitingIn.empty() && m_WaitingOut.empty() && m_OrdersInFlight == 0)
    {
        m_Reactor.Suspend();
        return false;
    }
    // The state is set before the push because the transport thread may read it the moment the
    // pointer is queued. If the queue refuses, the host goes back to 0 and stays in the list for
    // the next call.
    for (auto it = m_WaitingIn.begin(); it != m_WaitingIn.end();)
    {
        (*it)->SetOrderState(1);
        if (AddOrder(*it))
            it = m_WaitingIn.erase(it);
        else
        {
            (*it)->SetOrderState(0);
            ++it;
        }
    }
    for (auto it = m_WaitingOut.begin(); it != m_WaitingOut.end();)
    {
        // The add is not confirmed yet. Writing 2 now could make the reactor read the queued add
        // as a removal, so the host waits here until its answer has set it to 3.
        if ((*it)->OrderState() == 1)
        {
            ++it;
            continue;
        }
        (*it)->SetOrderState(2);
        if (AddOrder(*it))
            it = m_WaitingOut.erase(it);
        else
        {
            (*it)->SetOrderState(3);
            ++it;
        }
    }
    // Queued orders need a running reactor to answer them, and an earlier idle call may have
    // suspended it.
    if (m_OrdersInFlight != 0 && !m_Reactor.IsRunning())
        m_Reactor.Resume();
    return true;
}

void NetLibraryManager::Update()
{
    if (m_Config.ReactorModel() != 2)
        LogError("This function should be called with kPollReactor model only");
    // With false the pass does not wait, so the caller's thread is not held up.
    m_Reactor.Run(false);
}

// Builds and opens a host, gives it a slot and orders it into the reactor. The slot index is the
// id returned, and -1 stands for failure. The id is valid at once, even though the reactor
// confirms the host later.
int NetLibraryManager::AddHost(const ONETHostTopology* topology, const char* address, unsigned short port,
                               int simulationMin, int simulationMax)
{
    const ONETHostTopology fallback(nullptr, 0);
    const ONETHostTopology& t = topology ? *topology : fallback;
    // Summed in 32 bits so two large counts cannot wrap into the accepted range. Ten default
    // connections and two special ones make 12; sums from 1 to 65534 pass.
    const uint32_t connections = uint32_t(t.DefaultConnectionCount) + uint32_t(t.SpecialConfigs().size());
    if (connections == 0 || connections >= 65535)
    {
        LogError("Number of connections should be > 0 and < 65535");
        return -1;
    }
    // Held locally until it gets a slot, so each early return below destroys it again.
    std::unique_ptr<VirtualUserHost> host(new VirtualUserHost(t, m_Config.Profile().MaxPacketSize, &m_Buses));
    if (host->Topology().MaxPacketSize() > m_Config.Profile().MaxPacketSize)
    {
        // The library's packet buffers hold MaxPacketSize bytes; a larger packet would not fit them.
        LogError("PacketSize {%d} of the topology exceeds the library's MaxPacketSize {%d}",
                 host->Topology().MaxPacketSize(), m_Config.Profile().MaxPacketSize);
        return -1;
    }
    // Taken before counting, so that slots whose removal has been confirmed are free to be used
    // again.
    DispatchHosts();
    const size_t live = static_cast<size_t>(
        std::count_if(m_Hosts.begin(), m_Hosts.end(), [](const std::unique_ptr<VirtualUserHost>& h) { return h != nullptr; }));
    const auto empty = std::find(m_Hosts.begin(), m_Hosts.end(), nullptr);
    if (live >= static_cast<size_t>(kMaxHosts) || (empty == m_Hosts.end() && m_Hosts.size() >= size_t(kMaxHosts)))
    {
        LogError("maximum hosts cannot exceed {%d}", kMaxHosts);
        return -1;
    }
    // The socket is opened before the host is ordered in, because from then on the reactor works
    // with it as well.
    if (!host->Init(address, port, GetCurrentTimeStamp()))
        return -1;
    if (simulationMin != 0 || simulationMax != 0)
    {
        LogError("network simulation allowed only for editor or developer build or in debug mode only");
        return -1;
    }
    int id = 0;
    if (empty != m_Hosts.end())
    {
        // The first free slot is reused: with slot 1 empty between 0 and 2, the new host gets id
        // 1. Its removed flag is already false at this point.
        id = static_cast<int>(empty - m_Hosts.begin());
        *empty = std::move(host);
    }
    else
    {
        id = static_cast<int>(m_Hosts.size());
        m_Hosts.push_back(std::move(host));
        // Kept the same length as m_Hosts, since both are indexed by host id.
        m_Removed.push_back(false);
    }
    VirtualUserHost* added = m_Hosts[static_cast<size_t>(id)].get();
    added->SetId(id);
    added->SetOrderState(1);
    // A full queue is not a failure for the caller: the host waits in state 0 and DispatchHosts()
    // queues it later.
    if (!AddOrder(added))
    {
        added->SetOrderState(0);
        m_WaitingIn.push_back(added);
    }
    else if (!m_Reactor.IsRunning())
        m_Reactor.Resume();
    DispatchHosts();
    return id;
}

// Gives the order state 0 to 3, or -1 when the id has no host.
int NetLibraryManager::HostOrderState(int id) const
{
    if (id < 0 || static_cast<size_t>(id) >= m_Hosts.size() || !m_Hosts[static_cast<size_t>(id)])
        return -1;
    return m_Hosts[static_cast<size_t>(id)]->OrderState();
}

int NetLibraryManager::AddWsHost()
{
    LogError("web socket server has not been supported for this platform");
    return -1;
}

// True means the removal is accepted, not finished: the host may live on until the reactor
// confirms, and its id is not free before that.
bool NetLibraryManager::RemoveHost(int id)
{
    // Brings the order states up to date first, as the switch below depends on them.
    DispatchHosts();
    if (m_Hosts.empty())
    {
        LogError("host id out of bound id {%d} no host exists", id);
        return false;
    }
    if (id < 0 || static_cast<size_t>(id) >= m_Hosts.size())
    {
        LogError("host id out of bound id {%d} max id {%d}", id, static_cast<int>(m_Hosts.size()) - 1);
        return false;
    }
    const size_t index = static_cast<size_t>(id);
    VirtualUserHost* host = m_Hosts[index].get();
    // The flag catches a second removal while the pointer is still there waiting for the reactor.
    if (!host || m_Removed[index])
    {
        LogError("host id {%d} has been already deleted", id);
        return false;
    }
    switch (host->OrderState())
    {
    case 0:
        // Never reached the transport thread.
        m_WaitingIn.erase(std::remove(m_WaitingIn.begin(), m_WaitingIn.end(), host), m_WaitingIn.end());
        // The reactor has no pointer to it, so it can be destroyed without an order.
        m_Hosts[index].reset();
        if (m_ReceiveCursor == index)
            m_ReceiveCursor = 0;
        break;
    case 1:
        // The state has to stay 1 while the add is in the queue. DispatchHosts() sends the removal
        // once the add has been confirmed.
        m_Removed[index] = true;
        m_WaitingOut.push_back(host);
        break;
    case 2:
        m_Removed[index] = true;
        LogWarning("host id {%d} has been already in removed queue, wait for notification please", id);
        DispatchHosts();
        return false;
    default:
        m_Removed[index] = true;
        host->SetOrderState(2);
        if (!AddOrder(host))
        {
            // Back to in use, because no removal is queued; DispatchHosts() tries again from
            // m_WaitingOut.
            host->SetOrderState(3);
            m_WaitingOut.push_back(host);
        }
        break;
    }
    DispatchHosts();
    return true;
}

namespace
{
// A message the manager hands on is 1 to 65527 bytes long.
bool CheckMessageLength(int length, uint8_t& error)
{
    // The limit also makes the callers' later cast to uint16_t lossless.
    if (length >= 65528)
    {
        LogError("Max message size cannot be greater than %d", 65527);
        error = kMessageToLong;
        return false;
    }
    if (length <= 0)
    {
        LogError("Cannot send message of 0 bytes length");
        error = kBadMessage;
        return false;
    }
    return true;
}
} // namespace

// Turns an id into a host or sets the error and returns null. Success resets the error to kOk, so
// callers can test it after the host's own call. The order state is not examined, so a host still
// being added is accepted.
VirtualUserHost* NetLibraryManager::CheckHost(int id, uint8_t& error)
{
    error = kOk;
    if (id == kWebSocketHostId)
    {
        LogError("web socket host doesn't exist");
        error = kWrongHost;
        return nullptr;
    }
    if (id < 0 || static_cast<size_t>(id) >= m_Hosts.size())
    {
        LogError("host id out of bound id {%d} max id should be greater 0 and less than {%d}", id,
                 static_cast<int>(m_Hosts.size()));
        error = kWrongHost;
        return nullptr;
    }
    if (!m_Hosts[static_cast<size_t>(id)] || m_Removed[static_cast<size_t>(id)])
    {
        LogError("host id {%d} has been already deleted", id);
        error = kWrongHost;
        return nullptr;
    }
    // Hosts are removed on this thread only, so the pointer stays valid for the caller's call.
    return m_Hosts[static_cast<size_t>(id)].get();
}

// Returns the connection id, with 0 meaning failure and error giving the cause.
int NetLibraryManager::Connect(int host, const char* address, unsigned short port, int special, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
        return 0;
    // Checked before the cast, which would otherwise turn 65536 into 0.
    if (special < 0 || special > 65535)
    {
        error = kWrongOperation;
        return 0;
    }
    const uint16_t connection = h->Connect(address, port, static_cast<uint16_t>(special), error);
    if (connection == 0 && error == kNoResources)
        LogWarning("No free connection");
    return connection;
}

int NetLibraryManager::ConnectSockAddr(int host, const sockaddr* address, int length, int special, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
        return 0;
    // The null test has to come first, as the family is read through the pointer. The length must
    // be positive because socklen_t is unsigned.
    if (address == nullptr || length <= 0 || (address->sa_family != AF_INET && address->sa_family != AF_INET6))
    {
        LogError("Invalid sockaddr object");
        error = kWrongOperation;
        return 0;
    }
    if (special < 0 || special > 65535)
    {
        error = kWrongOperation;
        return 0;
    }
    const uint16_t connection =
        h->ConnectSockAddr(address, static_cast<socklen_t>(length), static_cast<uint16_t>(special), error);
    if (connection == 0 && error == kNoResources)
        LogWarning("No free connection");
    return connection;
}

int NetLibraryManager::ConnectWithSimulator()
{
    LogError("network simulation allowed only for editor or developer build or in debug mode only");
    return 0;
}

bool NetLibraryManager::Disconnect(int host, int connection, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
        return false;
    if (connection <= 0 || connection > 65535)
    {
        error = kWrongConnection;
        return false;
    }
    h->Disconnect(static_cast<uint16_t>(connection), error);
    return error == kOk;
}

bool NetLibraryManager::Send(int host, int connection, int channel, const uint8_t* data, int length, uint8_t& error)
{
    error = kOk;
    // The length is judged before the host, so a bad length on a bad host reports the length.
    if (!CheckMessageLength(length, error))
        return false;
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
        return false;
    if (connection <= 0 || connection > 65535)
    {
        error = kWrongChannel;
        return false;
    }
    if (channel < 0 || channel > 255)
    {
        error = kWrongChannel;
        return false;
    }
    h->Send(static_cast<uint16_t>(connection), static_cast<uint8_t>(channel), data, static_cast<uint16_t>(length), error);
    // Counts messages the host accepted; refused ones leave the total as it was.
    if (error == kOk)
        ++m_OutgoingAmount;
    return error == kOk;
}

// Begins a message for several receivers: this call passes the data on, SendMulticast() then names
// one connection at a time, and FinishSendMulticast() closes it.
bool NetLibraryManager::StartSendMulticast(int host, int channel, const uint8_t* data, int length, uint8_t& error)
{
    error = kOk;
    if (!CheckMessageLength(length, error))
        return false;
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
        return false;
    if (channel < 0 || channel > 255)
    {
        error = kWrongChannel;
        return false;
    }
    return h->StartSendMulticast(static_cast<uint8_t>(channel), data, static_cast<uint16_t>(length), error);
}

bool NetLibraryManager::SendMulticast(int host, int connection, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
        return false;
    if (connection <= 0 || connection > 65535)
    {
        error = kWrongConnection;
        return false;
    }
    const bool sent = h->SendMulticast(static_cast<uint16_t>(connection), error);
    // Each receiver counts as one outgoing message, so a multicast to three connections adds 3.
    if (sent)
        ++m_OutgoingAmount;
    return sent;
}

bool NetLibraryManager::FinishSendMulticast(int host, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    return h && h->FinishSendMulticast(error);
}

// Prepares the announcement packet and hands it to the reactor. The announcer and its socket are
// made on the first successful start and reused after that; StopBroadcastDiscovery() must have
// been taken up by the reactor before the next start.
bool NetLibraryManager::StartBroadcastDiscovery(int host, int port, int key, int version, int subversion,
                                                const uint8_t* message, int size, int interval, uint8_t& error)
{
    error = kOk;
    // Ports 1 to 65534 pass, and key, version and subversion may be 0.
    if (port <= 0 || port >= 0xFFFF || key < 0 || version < 0 || subversion < 0)
    {
        LogError("check parameters, all parameters should be > 0 and broadcastPort < 0xFFFF, key, version, subversion "
                 "< 0xFFFFFFFF");
        error = kWrongOperation;
        return false;
    }
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
        return false;
    if (m_BroadcastAddresses.empty())
    {
        LogError("By some reason host doesn't have broadcast addreses");
        error = kWrongOperation;
        return false;
    }
    // Leaves room for the 49 bytes the packet buffer gets on top of the message: a MaxPacketSize
    // of 1000 allows 951 bytes.
    if (size < 0 || size > m_Config.Profile().MaxPacketSize - 49 || (size > 0 && message == nullptr))
    {
        LogError("Broadcast message is too long to be sent");
        error = kMessageToLong;
        return false;
    }
    if (!m_Announcer)
    {
        // Kept local until the socket is open and may broadcast, so a failure leaves m_Announcer
        // empty and a later call starts afresh.
        std::unique_ptr<LocalBroadcastDiscoveryHost> made(new LocalBroadcastDiscoveryHost);
        made->socket.reset(new UdpSocket());
        if (!made->socket->Open(nullptr, 0))
        {
            LogError("Cannot open broadcasting socket");
            error = kNoResources;
            return false;
        }
        if (!made->socket->SetBroadcast())
        {
            LogError("Cannot set broadcast option for socket");
            error = kNoResources;
            return false;
        }
        m_Announcer = std::move(made);
        // The reactor is given the pointer once. Later starts and stops reach it through the
        // announcer's state.
        m_Reactor.SetBroadcastDiscovery(m_Announcer.get());
    }
    else if (m_Announcer->state.load() != 0)
    {
        // Running, or its stop not yet taken by the transport thread, which still reads it.
        LogError("Broadcast discovery has been already running. Stop discovery first before repeat this call");
        error = kWrongOperation;
        return false;
    }
    LocalBroadcastDiscoveryHost& announcer = *m_Announcer;
    announcer.addresses = m_BroadcastAddresses;
    announcer.port = static_cast<uint16_t>(port);
    // A negative interval becomes 0; cast directly it would turn into a huge unsigned wait.
    announcer.interval = static_cast<uint32_t>(std::max(0, interval));
    // Set to now, so the first announcement goes out one interval after the start.
    announcer.lastSent = GetCurrentTimeStamp();
    Broadcast broadcast;
    // The packet tells receivers the host's own port, while announcer.port is the port the packet
    // is sent to.
    broadcast.port = h->GetPort();
    broadcast.key = static_cast<uint32_t>(key);
    broadcast.version = static_cast<uint32_t>(version);
    broadcast.subversion = static_cast<uint32_t>(subversion);
    broadcast.message = message;
    broadcast.messageLength = static_cast<size_t>(size);
    // The buffer is made as large as allowed for and then cut to the length written, as the whole
    // vector is what gets sent.
    announcer.packet.assign(static_cast<size_t>(size) + 49, 0);
    announcer.packet.resize(WriteBroadcast(announcer.packet.data(), announcer.packet.size(), broadcast));
    announcer.state = 1; // publishes the fields above to the transport thread
    return true;
}

// Asks for the stop and returns without waiting. The reactor turns state 2 into 0 on a later pass.
void NetLibraryManager::StopBroadcastDiscovery()
{
    if (!m_Announcer)
    {
        LogError("Broadcasting socket doesn't exist");
        return;
    }
    uint8_t running = 1;
    // Changes a running announcer alone; in state 0 or 2 the exchange fails and nothing happens,
    // so a repeated stop does no harm.
    m_Announcer->state.compare_exchange_strong(running, 2);
}

// Still true after a stop until the reactor has taken it up, which is also when a new start is
// accepted.
bool NetLibraryManager::IsBroadcastDiscoveryRunning() const
{
    return m_Announcer && m_Announcer->state.load() != 0;
}

void NetLibraryManager::ConnectAsNetworkHost(int host, const char* address, int port, uint64_t networkId,
                                             uint64_t sourceId, uint16_t nodeId, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
    {
        LogError("Host doesn't exist");
        error = kWrongChannel;
        return;
    }
    if (port < 0 || port > 0xFFFF)
    {
        LogError("Wrong ip address {%s} or port {%d}", address ? address : "", port);
        error = kWrongOperation;
        return;
    }
    h->ConnectAsNetworkHost(address, static_cast<unsigned short>(port), networkId, sourceId, nodeId,
                            GetCurrentTimeStamp(), error);
}

int NetLibraryManager::ConnectToNetworkPeer(int host, const char* address, int port, int special, int peerNode,
                                            uint64_t networkId, uint64_t sourceId, int nodeId, int bytesPerSecond,
                                            float bucketFactor, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
    {
        LogError("Host doesn't exist");
        error = kWrongChannel;
        return 0;
    }
    // These values are cast to 16 bits below, where 65537 would pass as 1. Port 0 is let through.
    if (port < 0 || port > 0xFFFF || special < 0 || special > 0xFFFF || peerNode < 0 || peerNode > 0xFFFF ||
        nodeId < 0 || nodeId > 0xFFFF)
    {
        LogError("Wrong ip address {%s} or port {%d}", address ? address : "", port);
        error = kWrongOperation;
        return 0;
    }
    return h->ConnectToNetworkPeer(address, static_cast<unsigned short>(port), static_cast<uint16_t>(special),
                                   static_cast<uint16_t>(peerNode), networkId, sourceId, static_cast<uint16_t>(nodeId),
                                   bytesPerSecond, bucketFactor, GetCurrentTimeStamp(), error);
}

void NetLibraryManager::DisconnectNetworkHost(int host, uint8_t& error)
{
    if (VirtualUserHost* h = CheckHost(host, error))
        h->DisconnectNetworkHost(error);
}

// Without a host it returns kNothingEvent, as for an empty queue, and error tells the two apart.
int NetLibraryManager::PopRelayHostData(int host, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    return h ? h->PopRelayHostData(error) : kNothingEvent;
}

void NetLibraryManager::SetBroadcastCredentials(int host, int key, int version, int subversion, uint8_t& error)
{
    if (VirtualUserHost* h = CheckHost(host, error))
        h->SetBroadcastCredentials(static_cast<uint32_t>(key), static_cast<uint32_t>(version),
                                   static_cast<uint32_t>(subversion), error);
}

std::string NetLibraryManager::GetBroadcastConnectionInfo(int host, int& port, uint8_t& error)
{
    port = 0;
    VirtualUserHost* h = CheckHost(host, error);
    return h ? h->GetBroadcastConnectionInfo(port, error) : std::string();
}

void NetLibraryManager::GetBroadcastConnectionMessage(int host, uint8_t* buffer, int size, int& length, uint8_t& error)
{
    length = 0;
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
        return;
    uint16_t n = 0;
    // The size is brought into 0 to 65535 before the cast: -1 becomes 0 and 70000 becomes 65535.
    h->GetBroadcastConnectionMessage(buffer, static_cast<uint16_t>(std::min(std::max(size, 0), 65535)), n, error);
    length = n;
}

namespace
{
// Bridges the caller's int arguments and the host's narrower types. When there is no event,
// connection, channel and received keep the values they had.
int Pop(VirtualUserHost& host, int& connection, int& channel, uint8_t* buffer, int size, int& received, uint8_t& error)
{
    uint16_t c = 0, r = 0;
    uint8_t ch = 0;
    const uint16_t capacity = static_cast<uint16_t>(std::min(std::max(size, 0), 65535));
    const int kind = host.PopData(c, ch, buffer, capacity, r, error);
    if (kind != kNothingEvent)
    {
        connection = c;
        channel = ch;
        received = r;
    }
    return kind;
}
} // namespace

// Returns one event from the first host that has one, going round from m_ReceiveCursor, and
// kNothingEvent when none has. It also drives the add and remove orders through DispatchHosts().
int NetLibraryManager::PopData(int& host, int& connection, int& channel, uint8_t* buffer, int size, int& received,
                               uint8_t& error)
{
    error = kOk;
    received = 0;
    if (!DispatchHosts())
        return kNothingEvent;
    const size_t count = m_Hosts.size();
    for (size_t i = 0; i < count; ++i)
    {
        // With three slots and the cursor at 2 the order is 2, 0, 1.
        const size_t index = (m_ReceiveCursor + i) % count;
        VirtualUserHost* h = m_Hosts[index].get();
        if (!h || h->OrderState() != 3)
            continue;
        // Kept apart from the caller's error, so hosts without an event do not leave their codes
        // there.
        uint8_t hostError = kOk;
        const int kind = Pop(*h, connection, channel, buffer, size, received, hostError);
        if (kind != kNothingEvent)
        {
            host = static_cast<int>(index);
            error = hostError;
            // The next call starts behind the host just served, so a busy one cannot keep the
            // others from being read.
            m_ReceiveCursor = index + 1 < m_Hosts.size() ? index + 1 : 0;
            return kind;
        }
    }
    return kNothingEvent;
}

// Reads from the given host alone and leaves the cursor of PopData() where it is.
int NetLibraryManager::PopDataFromHost(int host, int& connection, int& channel, uint8_t* buffer, int size,
                                       int& received, uint8_t& error)
{
    received = 0;
    if (!DispatchHosts())
        return kNothingEvent;
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
        return kNothingEvent;
    return Pop(*h, connection, channel, buffer, size, received, error);
}

int NetLibraryManager::GetCurrentRtt(int host, int connection, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    // The range is tested before the cast, or 65537 would ask for connection 1. The three getters
    // that follow do the same.
    return h && connection > 0 && connection <= 65535 ? int(h->GetCurrentRtt(uint16_t(connection), error)) : 0;
}

int NetLibraryManager::GetNetworkLostPacketNum(int host, int connection, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    return h && connection > 0 && connection <= 65535 ? int(h->GetNetworkLostPacketNum(uint16_t(connection), error)) : 0;
}

int NetLibraryManager::GetPacketSentRate(int host, int connection, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    return h && connection > 0 && connection <= 65535 ? int(h->GetPacketSentRate(uint16_t(connection), error)) : 0;
}

int NetLibraryManager::GetPacketReceivedRate(int host, int connection, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    return h && connection > 0 && connection <= 65535 ? int(h->GetPacketReceivedRate(uint16_t(connection), error)) : 0;
}

int NetLibraryManager::GetRemotePacketReceivedRate(int host, int connection, uint8_t& error)
{
    return GetPacketSentRate(host, connection, error);
}

std::string NetLibraryManager::GetConnectionInfo(int host, int connection, int& port, uint8_t& error)
{
    uint64_t networkId = 0;
    uint16_t node = 0;
    return GetConnectionInfo(host, connection, port, networkId, node, error);
}

std::string NetLibraryManager::GetConnectionInfo(int host, int connection, int& port, uint64_t& networkId,
                                                 uint16_t& node, uint8_t& error)
{
    // Cleared first, so a failed call does not leave old values with the caller.
    port = 0;
    networkId = 0;
    node = 0;
    // Answered here with kWrongOperation, before CheckHost() could report kWrongHost for it.
    if (host == kWebSocketHostId)
    {
        error = kWrongOperation;
        return std::string();
    }
    VirtualUserHost* h = CheckHost(host, error);
    if (!h || connection <= 0 || connection > 65535)
    {
        // Without a host, the error set by CheckHost() stays.
        if (h)
            error = kWrongConnection;
        return std::string();
    }
    return h->GetConnectionInfo(static_cast<uint16_t>(connection), port, networkId, node, error);
}

int NetLibraryManager::GetRemoteDelayTimeMS(int host, int connection, int peerTimestamp, uint8_t& error)
{
    VirtualUserHost* h = CheckHost(host, error);
    if (!h)
        return 0;
    if (connection <= 0 || connection > 65535)
    {
        error = kWrongConnection;
        return 0;
    }
    // A time stamp above 2147483647 arrives as a negative int, and the cast gives back its 32
    // bits.
    return static_cast<int>(h->GetRemoteDelayTimeMS(static_cast<uint16_t>(connection),
                                                    static_cast<uint32_t>(peerTimestamp), GetCurrentTimeStamp(), error));
}

// Adds what the hosts have counted and the reactor has not collected yet. Both sides add into one
// total, so TakeIncomingCount() must hand out each message once.
int NetLibraryManager::GetCurrentIncomingMessageAmount()
{
    for (const auto& host : m_Hosts)
        if (host)
            m_IncomingAmount += static_cast<int>(host->TakeIncomingCount());
    return m_IncomingAmount.load();
}

// Sets the count for a type and does not add to it. Types outside 0 to 254 and directions other
// than 0 and 1 are ignored.
void NetLibraryManager::SetPacketStat(int direction, int messageType, int count, int)
{
    if (messageType < 0 || messageType >= 255)
        return;
    if (direction == 0)
        m_IncomingTypes[messageType] = count;
    else if (direction == 1)
        m_OutgoingTypes[messageType] = count;
}

// ---- the single manager

namespace
{
NetLibraryManager* g_Manager = nullptr;
// Kept apart from the manager, so it can be set before InitializeClass() and outlasts Cleanup().
void (*g_ScriptingUpdate)() = nullptr;

void ScriptingUpdater()
{
    if (g_ScriptingUpdate != nullptr)
        g_ScriptingUpdate();
}

// Adapts Cleanup() to the callback's signature. Cleanup() returns at once when there is no
// manager, so an earlier shutdown does not matter.
void CleanupAtShutdown(void*) { ONETManager::Cleanup(); }
RegisterRuntimeInitializeAndCleanup s_ONETCleanup(nullptr, &CleanupAtShutdown, 0);
} // namespace

const char* const ONETManager::kNotInitializedMessage =
    "Before using the library you should call Init() and do not forget to call Shutdown() afterwards";

void SetScriptingUpdateFunction(void (*update)()) { g_ScriptingUpdate = update; }

// While a manager exists a further call does nothing, and its profile is ignored. A null profile
// selects the default configuration.
void ONETManager::InitializeClass(const ONETGlobalProfile* profile)
{
    if (g_Manager != nullptr)
        return;
    g_Manager = new NetLibraryManager(profile ? GlobalConfig(*profile) : GlobalConfig());
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreLateUpdateONetUpdate] = &ScriptingUpdater;
    // Published last, when the manager is complete.
    SetINetwork(g_Manager);
}

void ONETManager::Cleanup()
{
    if (g_Manager == nullptr)
        return;
    // The loop callback and the interface pointer are withdrawn before the delete, so neither
    // leads to a destroyed manager. The delete joins the transport thread, and clearing g_Manager
    // lets InitializeClass() make a new one.
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreLateUpdateONetUpdate] = nullptr;
    SetINetwork(nullptr);
    delete g_Manager;
    g_Manager = nullptr;
}

// Null before InitializeClass() and after Cleanup(), so callers have to test it.
NetLibraryManager* ONETManager::Get() { return g_Manager; }

bool ONETManager::IsStarted() { return g_Manager != nullptr && g_Manager->IsStarted(); }
} // namespace ONET
