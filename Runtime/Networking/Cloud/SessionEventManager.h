#pragma once
// Collects a session's events into four session containers and stores each container on disk when
// it is full, flushed, expired or regrouped, telling its listener (the data dispatcher).
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Networking/Cloud/CloudInterfaces.h"
#include "Runtime/Networking/Cloud/SessionContainer.h"

namespace OstraEngine
{
namespace CloudWebService
{
class CloudEventInfo;

class SessionEventManager
{
public:
    enum
    {
        kContainerCount = 4,
        kNoContainer = 4
    };

    SessionEventManager();
    ~SessionEventManager();

    bool Initialize(const OstraStr& archiveRoot, ICloudJobScheduler* scheduler);
    bool Start(const OstraStr& sessionHeader, uint32_t maxEventsPerContainer, int expirySeconds);
    bool Pause(bool flush);
    bool Stop();
    bool Close();
    bool IsStartedOrPaused() const;
    int GetState() const { return m_State.load(); }

    bool QueueEvent(CloudEventInfo* event);
    bool FlushEvents();
    // The expiry timer; once per frame on the main thread.
    void PlayerLoopHandler();

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    SessionContainer& GetContainer(int index) { return m_Containers[index]; }
    int GetActiveContainerIndex() const { return m_ActiveContainer.load(); }

private:
    struct EventJob;
    struct ContainerJob;
    static void EventJobFunction(void* data);
    static void FlushJobFunction(void* data);
    static void ExpiryJobFunction(void* data);

    void ProcessEventQueueJob(CloudEventInfo* event);
    void ProcessFlushJob();
    void ProcessExpiryJob(int index);
    SessionContainer* ActivateContainer();
    void SessionContainerDoneArchiveIt(SessionContainer& container);
    void ArchivePendingEvents();
    void StartTimer(SessionContainer& container);
    void StopTimer() { m_TimerRunning.store(false); }

    std::atomic<int> m_State;
    uint32_t m_MaxEventsPerContainer;
    int m_ExpirySeconds;
    OstraStr m_SessionHeader;
    ICloudJobScheduler* m_Scheduler;
    IDataProducerListener* m_Listener;
    SessionContainer m_Containers[kContainerCount];
    std::atomic<int> m_ActiveContainer;
    std::atomic<int> m_PendingEventJobs;
    std::atomic<bool> m_TimerRunning;
    // The timed container: its index in the low 16 bits, its first-add time in the high 32.
    std::atomic<uint64_t> m_TimerTarget;
    uint64_t m_TimerTargetSeen;
    uint64_t m_TimerStartTime;
};
} // namespace CloudWebService
} // namespace OstraEngine
