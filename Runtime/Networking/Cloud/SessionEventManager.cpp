/*
 * Turns queued events into stored session containers. QueueEvent and FlushEvents hand jobs to the
 * scheduler; an event job adds its event to the active container or claims a free one. A full,
 * flushed, regrouped or expired container goes through SessionContainerDoneArchiveIt, which stores
 * it, tells the listener and resets it unless the dispatcher holds it. The expiry timer is split:
 * StartTimer sets a target, PlayerLoopHandler watches the clock and schedules the job that closes
 * the container. Initialize must come before Start, and Stop stores what is left.
 */
#include "Runtime/Networking/Cloud/SessionEventManager.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Networking/Cloud/CloudClock.h"
#include "Runtime/Networking/Cloud/CloudEventInfo.h"

namespace OstraEngine
{
namespace CloudWebService
{
namespace
{
// Cannot equal a real target: StartTimer leaves bits 16 to 31 zero, and here they are set.
const uint64_t kNoTimerTargetSeen = ~0ull;
}

struct SessionEventManager::EventJob
{
    SessionEventManager* manager;
    CloudEventInfo* event;
};

struct SessionEventManager::ContainerJob
{
    SessionEventManager* manager;
    int index;
};

SessionEventManager::SessionEventManager()
    : m_State(kCloudServiceClosed), m_MaxEventsPerContainer(0), m_ExpirySeconds(0), m_Scheduler(nullptr), m_Listener(nullptr),
      m_ActiveContainer(kNoContainer), m_PendingEventJobs(0), m_TimerRunning(false), m_TimerTarget(0),
      m_TimerTargetSeen(kNoTimerTargetSeen), m_TimerStartTime(0)
{
}

SessionEventManager::~SessionEventManager() {}

bool SessionEventManager::Initialize(const OstraStr& archiveRoot, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kCloudServiceClosed)
        return false;
    m_Scheduler = scheduler;
    m_ActiveContainer.store(kNoContainer);
    for (int i = 0; i < kContainerCount; ++i)
    {
        m_Containers[i].ResetData();
        m_Containers[i].SetIndex(static_cast<uint16_t>(i));
        m_Containers[i].SetOwner(this);
        m_Containers[i].SetArchiveRoot(archiveRoot);
    }
    // Set last: Start refuses while the state is closed, so it cannot succeed before the
    // containers have their index and archive root.
    m_State.store(kCloudServiceStopped);
    return true;
}

// When already started this answers true but keeps the old header and limits. A container copies
// the header when it is activated, so one in use keeps the header it has.
bool SessionEventManager::Start(const OstraStr& sessionHeader, uint32_t maxEventsPerContainer, int expirySeconds)
{
    const int state = m_State.load();
    if (state == kCloudServiceClosed)
        return false;
    if (state == kCloudServiceStarted)
        return true;
    m_SessionHeader = sessionHeader;
    m_MaxEventsPerContainer = maxEventsPerContainer;
    m_ExpirySeconds = expirySeconds;
    StopTimer();
    m_TimerTargetSeen = kNoTimerTargetSeen;
    m_State.store(kCloudServiceStarted);
    return true;
}

bool SessionEventManager::Pause(bool flush)
{
    if (m_State.load() != kCloudServiceStarted)
        return false;
    m_State.store(kCloudServicePaused);
    if (flush)
        FlushEvents();
    return true;
}

bool SessionEventManager::Stop()
{
    const int state = m_State.load();
    if (state != kCloudServiceStarted && state != kCloudServicePaused)
        return false;
    // The state changes before the archiving: QueueEvent refuses from here on, and the listener is
    // not told of the container stored below.
    m_State.store(kCloudServiceStopped);
    StopTimer();
    ArchivePendingEvents();
    return true;
}

bool SessionEventManager::Close()
{
    return m_State.exchange(kCloudServiceClosed) != kCloudServiceClosed;
}

bool SessionEventManager::IsStartedOrPaused() const
{
    const int state = m_State.load();
    return state == kCloudServiceStarted || state == kCloudServicePaused;
}

bool SessionEventManager::QueueEvent(CloudEventInfo* event)
{
    if (event == nullptr || !IsStartedOrPaused() || m_Scheduler == nullptr)
        return false;
    // Counted before scheduling, so the job cannot run and subtract itself first.
    m_PendingEventJobs.fetch_add(1);
    event->m_Owner = this;
    // Keeps the event alive until EventJobFunction releases it; the container takes a reference of
    // its own.
    event->Retain();
    EventJob* job = OSTRA_NEW(EventJob, kMemCloudService)();
    job->manager = this;
    job->event = event;
    m_Scheduler->ScheduleJob(&EventJobFunction, job);
    return true;
}

bool SessionEventManager::FlushEvents()
{
    if (m_State.load() == kCloudServiceClosed || m_Scheduler == nullptr)
        return false;
    m_Scheduler->ScheduleJob(&FlushJobFunction, this);
    return true;
}

void SessionEventManager::EventJobFunction(void* data)
{
    EventJob* job = static_cast<EventJob*>(data);
    SessionEventManager* manager = job->manager;
    CloudEventInfo* event = job->event;
    OSTRA_DELETE(job, kMemCloudService);
    manager->ProcessEventQueueJob(event);
    event->Release();
    // Subtracted after the processing, because ProcessEventQueueJob reads a count of 1 as being
    // the last job itself.
    manager->m_PendingEventJobs.fetch_sub(1);
}

void SessionEventManager::FlushJobFunction(void* data)
{
    static_cast<SessionEventManager*>(data)->ProcessFlushJob();
}

void SessionEventManager::ExpiryJobFunction(void* data)
{
    ContainerJob* job = static_cast<ContainerJob*>(data);
    SessionEventManager* manager = job->manager;
    const int index = job->index;
    OSTRA_DELETE(job, kMemCloudService);
    manager->ProcessExpiryJob(index);
}

SessionContainer* SessionEventManager::ActivateContainer()
{
    for (int i = 0; i < kContainerCount; ++i)
    {
        SessionContainer& container = m_Containers[i];
        if (container.m_InUse)
            continue;
        container.m_InUse = true;
        container.m_SessionHeader.m_Text = m_SessionHeader;
        m_ActiveContainer.store(i);
        return &container;
    }
    return nullptr;
}

void SessionEventManager::ProcessEventQueueJob(CloudEventInfo* event)
{
    const int active = m_ActiveContainer.load();
    // kNoContainer equals the container count, so one comparison covers both "none active" and the
    // array bound.
    SessionContainer* container = active < kNoContainer ? &m_Containers[active] : ActivateContainer();
    if (container == nullptr)
        return; // all four are taken: the event is dropped
    // A container holds one group. With "A" set, an event of "B" closes the container and opens
    // another, while an event without a group simply joins "A".
    if (!event->m_GroupData.empty())
    {
        if (container->m_GroupData.IsEmpty())
            container->m_GroupData.m_Text = event->m_GroupData;
        else if (container->m_GroupData.m_Text != event->m_GroupData)
        {
            SessionContainerDoneArchiveIt(*container);
            container = ActivateContainer();
            if (container == nullptr)
                return;
            container->m_GroupData.m_Text = event->m_GroupData;
        }
    }
    container->AddEvent(event);
    // The new event is already counted: with a limit of 3, the third event closes the container.
    bool full = container->GetEventCount() >= m_MaxEventsPerContainer;
    if (IsStartedOrPaused())
    {
        if (event->m_Flags & CloudEventInfo::kFlushContainer)
            full = true;
        else if (event->m_Flags & CloudEventInfo::kStoreContainer)
        {
            // Stored at once but left open. The listener hears of it only when this is the
            // container's first event; a store on a later event is silent.
            container->Archive();
            if (container->GetEventCount() == 1 && m_Listener != nullptr)
                m_Listener->OnSessionContainerArchived(*container);
        }
        // The timer is started once per container, so later events do not push the expiry back.
        if (!full && !container->m_TimerStarted)
        {
            StartTimer(*container);
            return;
        }
    }
    else if (m_PendingEventJobs.load() == 1)
    {
        // Stopped with jobs still queued: the last one, which still counts itself, stores the
        // container. Three pending jobs read 3, 2, then 1.
        SessionContainerDoneArchiveIt(*container);
        return;
    }
    if (full)
        SessionContainerDoneArchiveIt(*container);
}

void SessionEventManager::SessionContainerDoneArchiveIt(SessionContainer& container)
{
    StopTimer();
    if (m_ActiveContainer.load() == container.GetIndex())
        m_ActiveContainer.store(kNoContainer);
    container.m_TimerStarted = false;
    container.m_TimerExpired = false;
    if (container.m_Dirty)
        container.Archive();
    if (m_Listener != nullptr && IsStartedOrPaused())
        m_Listener->OnSessionContainerArchivedAndReady(container);
    // Looked at after the listener call, so a hold set during that call keeps the contents.
    if (!container.m_HeldByDispatcher)
        container.ResetData();
}

void SessionEventManager::ProcessFlushJob()
{
    const int active = m_ActiveContainer.load();
    if (active >= kNoContainer)
        return;
    StopTimer();
    SessionContainerDoneArchiveIt(m_Containers[active]);
}

void SessionEventManager::ArchivePendingEvents()
{
    const int active = m_ActiveContainer.load();
    // With jobs still pending, the store is left to the last of them, so that their events are
    // included.
    if (m_PendingEventJobs.load() == 0 && active < kNoContainer)
        SessionContainerDoneArchiveIt(m_Containers[active]);
}

// The container may have been closed, or reused with a new timer, since the job was scheduled.
// Closing clears both flags and StartTimer clears the expired one, so a late job then does
// nothing.
void SessionEventManager::ProcessExpiryJob(int index)
{
    SessionContainer& container = m_Containers[index];
    if (container.m_TimerStarted && container.m_TimerExpired && IsStartedOrPaused())
        SessionContainerDoneArchiveIt(container);
}

void SessionEventManager::StartTimer(SessionContainer& container)
{
    container.m_TimerExpired = false;
    container.m_TimerStarted = true;
    // Index 2 with first-add time 1000 packs to (1000 << 32) | 2.
    m_TimerTarget.store(static_cast<uint64_t>(container.GetIndex()) |
                        (static_cast<uint64_t>(container.m_FirstAddTime) << 32));
    // A later container may share the index and the second of an earlier one: its clock starts afresh.
    m_TimerTargetSeen = kNoTimerTargetSeen;
    m_TimerRunning.store(true);
}

void SessionEventManager::PlayerLoopHandler()
{
    if (m_State.load() != kCloudServiceStarted || !m_TimerRunning.load())
        return;
    const uint64_t now = GetSecondsSinceEpoch();
    const uint64_t target = m_TimerTarget.load();
    // The clock starts at the frame that first sees the target, not at the container's first
    // event.
    if (target != m_TimerTargetSeen)
    {
        m_TimerTargetSeen = target;
        m_TimerStartTime = now;
    }
    const uint64_t expiry = m_ExpirySeconds > 0 ? static_cast<uint64_t>(m_ExpirySeconds) : 0;
    // The first comparison guards the unsigned subtraction. With a start of 1000 and an expiry of
    // 30 this fires at 1030; a clock set back to 990 would otherwise give a huge difference and
    // fire at once.
    if (now >= m_TimerStartTime && now - m_TimerStartTime >= expiry)
    {
        // Stopped first, so the following frames do not schedule the job again.
        StopTimer();
        const int index = static_cast<int>(target & 0xFFFF);
        if (index >= kContainerCount)
            return;
        m_Containers[index].m_TimerExpired = true;
        ContainerJob* job = OSTRA_NEW(ContainerJob, kMemCloudService)();
        job->manager = this;
        job->index = index;
        m_Scheduler->ScheduleJob(&ExpiryJobFunction, job);
    }
}
} // namespace CloudWebService
} // namespace OstraEngine
