#pragma once
// One event a game reports: its JSON data, the JSON text of its group and its flags. Reference
// counted; the creator holds the first reference, the queues that hold it take their own.
#include <cstdint>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"

namespace OstraEngine
{
namespace CloudWebService
{
class SessionEventManager;

class CloudEventInfo : public RefCounted
{
public:
    enum
    {
        kFlushContainer = 1, // store and hand over the container right after this event
        kStoreContainer = 2  // store the container at once, keep filling it
    };

    // Allocated under the cloud service label with one reference, the caller's.
    static CloudEventInfo* Create(const OstraStr& eventData, const OstraStr& groupData = OstraStr(),
                                  uint32_t flags = 0);

    OstraStr m_EventData;
    OstraStr m_GroupData;
    uint32_t m_Flags;
    SessionEventManager* m_Owner;

protected:
    CloudEventInfo() : m_Flags(0), m_Owner(nullptr) {}
    void DestroyWhenUnreferenced() override;
};
} // namespace CloudWebService
} // namespace OstraEngine
