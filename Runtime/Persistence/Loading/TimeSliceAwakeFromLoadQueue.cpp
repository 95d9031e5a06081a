/*
 * Spreads the main-thread integration of loaded objects over several calls, each with a limit in
 * milliseconds. Instance IDs wait in two ring buffers: one pairs each ID with an upload fence, the
 * other holds plain IDs. The progress callback fills them as objects load, and IntegrateTimeSliced
 * drains them through the installed ThreadedObjectLoader, fenced entries first. Only IDs are
 * stored here; the objects themselves stay in the loader's activation queue until integrated.
 */
#include "Runtime/Persistence/Loading/TimeSliceAwakeFromLoadQueue.h"

#include <chrono>

#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"

namespace
{
enum
{
    kInstanceIDBufferSize = 4096,
    kAsyncInstanceBufferSize = 0x3000,
};

bool IsDerived(int classID, int baseID)
{
    return IsDerivedFromImpl::IsDerivedFrom(classID, baseID);
}
}

TimeSliceAwakeFromLoadQueue::TimeSliceAwakeFromLoadQueue()
    : m_InstanceIDBuffer(kMemManager, kInstanceIDBufferSize), m_AsyncInstanceBuffer(kMemManager, kAsyncInstanceBufferSize)
{
    InitializeBuffers();
}

void TimeSliceAwakeFromLoadQueue::InitializeBuffers()
{
    m_InstanceIDBuffer.InitializeBuffers();
    m_AsyncInstanceBuffer.InitializeBuffers();
}

void TimeSliceAwakeFromLoadQueue::DeleteBuffers()
{
    m_InstanceIDBuffer.DeleteBuffers();
    m_AsyncInstanceBuffer.DeleteBuffers();
}

bool TimeSliceAwakeFromLoadQueue::AddInstanceID(int32_t instanceID)
{
    return RingbufferTemplates::WriteValueToRingBuffer(m_InstanceIDBuffer, instanceID);
}

bool TimeSliceAwakeFromLoadQueue::AddAsyncInstance(const AsyncFence& fence, int32_t instanceID)
{
    AsyncInstance value = {fence, instanceID};
    return RingbufferTemplates::WriteValueToRingBuffer(m_AsyncInstanceBuffer, value);
}

// Peeks without popping, so asking changes nothing; the peeked pointers are discarded.
bool TimeSliceAwakeFromLoadQueue::IsEmpty()
{
    AsyncInstance* async = nullptr;
    int32_t* id = nullptr;
    return !RingbufferTemplates::PeekValueFromRingBuffer(m_AsyncInstanceBuffer, async) &&
           !RingbufferTemplates::PeekValueFromRingBuffer(m_InstanceIDBuffer, id);
}

// True means both buffers were drained; false means call again, whether time ran out, an upload is
// pending or the integration mutex was busy.
bool TimeSliceAwakeFromLoadQueue::IntegrateTimeSliced(int milliseconds)
{
    // Comes before the loader check, so an empty queue reports true even with no loader installed.
    if (IsEmpty())
        return true;
    ThreadedObjectLoader* loader = GetThreadedObjectLoader();
    if (loader == nullptr)
        return false;
    Mutex& integration = loader->GetManager().GetIntegrationMutex();
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    struct Elapsed
    {
        static bool Within(std::chrono::steady_clock::time_point from, int limit)
        {
            // The cast drops fractions: with a limit of 5, 4.9 ms counts as 4 and another object
            // starts, while 5.0 ms stops. A limit of 0 integrates nothing. The test runs only
            // between objects, so a slow one can overrun the limit.
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from).count() <
                   limit;
        }
    };

    AsyncInstance* async = nullptr;
    while (Elapsed::Within(start, milliseconds) && RingbufferTemplates::PeekValueFromRingBuffer(m_AsyncInstanceBuffer, async))
    {
        // Entries are taken in order, so one unfinished upload holds back the later fenced entries
        // and all plain IDs.
        if (!LoadingServices::HasUploadCompleted(async->fence))
            return false;
        // Trying instead of waiting keeps the main thread from stalling while a load holds the
        // mutex; the entry stays queued for the next call.
        if (!integration.TryLock())
            return false;
        int32_t instanceID = async->instanceID;
        // Releases the mutex taken above, so there must be no unlock here.
        loader->IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID);
        RingbufferTemplates::PopValueFromRingBuffer<AsyncInstance>(m_AsyncInstanceBuffer);
    }

    int32_t* id = nullptr;
    while (Elapsed::Within(start, milliseconds) && RingbufferTemplates::PeekValueFromRingBuffer(m_InstanceIDBuffer, id))
    {
        if (!integration.TryLock())
            return false;
        int32_t instanceID = *id;
        loader->IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID);
        RingbufferTemplates::PopValueFromRingBuffer<int32_t>(m_InstanceIDBuffer);
    }
    return IsEmpty();
}

// A fence takes precedence over class: any object with one goes to the fenced buffer, and the
// class test applies only to the rest.
void AddToTimeSliceAwakeFromLoadQueueProgressCallback(Object& object, void* queue)
{
    TimeSliceAwakeFromLoadQueue& timeSlice = *static_cast<TimeSliceAwakeFromLoadQueue*>(queue);
    AsyncFence fence = LoadingServices::GetAsyncFence(object);
    if (LoadingServices::HasFence(fence))
    {
        timeSlice.AddAsyncInstance(fence, object.GetInstanceID());
        return;
    }
    int classID = object.GetClassID();
    if (IsDerived(classID, kClassID_AnimationClip) || IsDerived(classID, kClassID_Texture) || IsDerived(classID, kClassID_Mesh))
        timeSlice.AddInstanceID(object.GetInstanceID());
}

bool IsTimeslicableSceneAsset(int classID)
{
    return IsDerived(classID, kClassID_Material) || IsDerived(classID, kClassID_Sprite) ||
           IsDerived(classID, kClassID_AnimationClip) || IsDerived(classID, kClassID_Texture) ||
           IsDerived(classID, kClassID_Mesh);
}
