#pragma once
// Objects read on the loading thread that the main thread integrates a few per frame while the
// rest is still being read. The loading thread is the only writer, the main thread the only
// reader: the ring buffers need no lock.
#include <stdint.h>

#include "Runtime/Persistence/Loading/LoadingServices.h"
#include "Runtime/Persistence/Loading/Ringbuffer.h"

class TimeSliceAwakeFromLoadQueue
{
public:
    struct AsyncInstance
    {
        AsyncFence fence;
        int32_t instanceID;
    };

    TimeSliceAwakeFromLoadQueue();

    // Loading thread.
    bool AddInstanceID(int32_t instanceID);
    bool AddAsyncInstance(const AsyncFence& fence, int32_t instanceID);

    // Main thread: integrates within `milliseconds`; true once both buffers are empty. Uploads go
    // strictly first: a pending upload at the head holds back everything else.
    bool IntegrateTimeSliced(int milliseconds);
    bool IsEmpty();

    void InitializeBuffers();
    void DeleteBuffers();

private:
    GrowingRingbuffer m_InstanceIDBuffer;
    GrowingRingbuffer m_AsyncInstanceBuffer;
};

// The LoadProgress callback that feeds a time-slice queue (user data) while objects are read.
void AddToTimeSliceAwakeFromLoadQueueProgressCallback(Object& object, void* queue);
// The classes worth integrating a few per frame.
bool IsTimeslicableSceneAsset(int classID);
