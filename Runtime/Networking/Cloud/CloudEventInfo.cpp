/*
 * Creates and frees events under one memory label and runs scheduled jobs synchronously, with a
 * small allocation marking the scheduler as open.
 */
#include "Runtime/Networking/Cloud/CloudEventInfo.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Networking/Cloud/CloudInterfaces.h"

namespace OstraEngine
{
namespace CloudWebService
{
CloudEventInfo* CloudEventInfo::Create(const OstraStr& eventData, const OstraStr& groupData, uint32_t flags)
{
    CloudEventInfo* event = OSTRA_NEW(CloudEventInfo, kMemCloudService)();
    event->m_EventData = eventData;
    event->m_GroupData = groupData;
    event->m_Flags = flags;
    return event;
}

void CloudEventInfo::DestroyWhenUnreferenced()
{
    CloudEventInfo* self = this;
    OSTRA_DELETE(self, kMemCloudService);
}

bool CloudJobScheduler::Initialize()
{
    // A second call without Close between them returns false and keeps the token, so nothing
    // leaks.
    if (m_Token != nullptr)
        return false;
    m_Token = OSTRA_MALLOC(kMemCloudService, sizeof(void*));
    return m_Token != nullptr;
}

bool CloudJobScheduler::Close()
{
    if (m_Token == nullptr)
        return false;
    OSTRA_FREE(kMemCloudService, m_Token);
    m_Token = nullptr;
    return true;
}

bool CloudJobScheduler::ScheduleJob(JobFunction function, void* data)
{
    // The job, and whatever it schedules in turn, has finished before this returns, so callers
    // must have their own state settled before they schedule.
    function(data);
    return true;
}

// The runtime's module entry points: the service is a component that only its caller starts.
void InitializeOstraCloudWebServicesModule() {}
void CleanupOstraCloudWebServicesModule() {}
} // namespace CloudWebService
} // namespace OstraEngine
