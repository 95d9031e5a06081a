/*
 * Moves the slower half of object destruction to a worker thread through a stream of records, each
 * a count followed by that many pointer slots. Opening a batch writes the count and reserves slots
 * inside the stream, which the caller fills in place. Committing runs the first destruction stage
 * on the calling thread and submits the record. The worker then runs the second stage on the
 * non-null slots and releases the record. A count of zero tells the worker to stop.
 */
#include "Runtime/ObjectModel/Services/BatchDelete.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/Object.h"

namespace
{
const size_t kBatchDeleteStreamSize = 0x80000;
// The allocation and the free of the shared block must both pass this label.
const MemLabelIdentifier kBatchDeleteLabel = (MemLabelIdentifier)44;
// Pointer slots follow the 4-byte count; on a 64-bit host they need their own alignment.
const size_t kSlotAlignment = alignof(Object*);

// The thread and its stream share one block.
struct BatchDeleteThread
{
    Thread thread;
    ThreadedStreamBuffer stream;
};

BatchDeleteThread* gBatchDelete = nullptr;

void* BatchDeleteThreadLoop(void*)
{
    ThreadedStreamBuffer& stream = gBatchDelete->stream;
    for (;;)
    {
        uint32_t count = stream.ReadValueType<uint32_t>();
        if (count == 0)
            break;
        // Size and alignment must match the writer's request in CreateBatchDelete, or the two
        // sides would disagree on where the slots start.
        Object* const* objects = static_cast<Object* const*>(stream.GetReadDataPointer(count * sizeof(Object*), kSlotAlignment));
        if (objects != nullptr)
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                if (objects[i] != nullptr)
                    delete_object_internal_step2(objects[i]);
            }
        }
        stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    return nullptr;
}
}

void InitializeBatchDelete()
{
    if (gBatchDelete != nullptr)
        return;
    void* block = OSTRA_MALLOC_ALIGNED(kBatchDeleteLabel, sizeof(BatchDeleteThread), alignof(BatchDeleteThread));
    gBatchDelete = new (block) BatchDeleteThread();
    // The worker uses gBatchDelete and its stream as soon as it runs, so both must be set up
    // before Run.
    gBatchDelete->stream.Create(ThreadedStreamBuffer::kModeThreaded, kBatchDeleteStreamSize);
    gBatchDelete->thread.SetName("BatchDeleteObjects");
    gBatchDelete->thread.SetPriority(kBelowNormalPriority);
    gBatchDelete->thread.Run(&BatchDeleteThreadLoop, nullptr, 0, kThreadAnyProcessor);
}

void CleanupBatchDelete()
{
    if (gBatchDelete == nullptr)
        return;
    // The zero queues up behind the committed batches, so the worker reaches it only after
    // destroying their objects. An open batch must be committed first, and the stream may be
    // destroyed only once the thread has exited.
    gBatchDelete->stream.WriteValueType<uint32_t>(0);
    gBatchDelete->stream.WriteSubmitData();
    gBatchDelete->thread.WaitForExit(false);
    gBatchDelete->stream.Destroy();
    gBatchDelete->~BatchDeleteThread();
    OSTRA_FREE(kBatchDeleteLabel, gBatchDelete);
    gBatchDelete = nullptr;
}

bool IsBatchDeleteRunning()
{
    return gBatchDelete != nullptr;
}

void CreateBatchDelete(BatchDelete& batch, size_t count)
{
    uint32_t slots = count < (size_t)kMaxBatchDeleteSlots ? (uint32_t)count : (uint32_t)kMaxBatchDeleteSlots;
    batch.reservedObjectCount = slots;
    batch.objectCount = 0;
    batch.objects = nullptr;
    if (slots == 0)
        return; // an empty record would read as the stop request
    if (gBatchDelete == nullptr)
    {
        DebugStringToFile("Batch delete used before it was initialized", 0, "", 80, 1);
        batch.reservedObjectCount = 0;
        return;
    }
    gBatchDelete->stream.WriteValueType<uint32_t>(slots);
    batch.objects = static_cast<Object**>(gBatchDelete->stream.GetWriteDataPointer(slots * sizeof(Object*), kSlotAlignment));
}

void CommitBatchDelete(BatchDelete& batch)
{
    if (batch.objects == nullptr)
    {
        batch = BatchDelete();
        return;
    }
    LockObjectCreation();
    for (uint32_t i = 0; i < batch.objectCount; ++i)
    {
        if (batch.objects[i] != nullptr)
            delete_object_internal_step1(batch.objects[i]);
    }
    // The worker walks the reserved count, which was written when the batch was opened. With 256
    // slots reserved and 10 filled, slots 10 to 255 would otherwise hold whatever the stream
    // memory contained.
    for (uint32_t i = batch.objectCount; i < batch.reservedObjectCount; ++i)
        batch.objects[i] = nullptr;
    UnlockObjectCreation();
    // Submitting last keeps the worker from running the second stage on an object whose first
    // stage is still to come.
    gBatchDelete->stream.WriteSubmitData();
    batch = BatchDelete();
}

// The first call needs a batch whose objects pointer is null. Adding object 257 commits the first
// 256 and opens a new batch; the last one stays open until the caller commits it.
void AddToBatchDelete(BatchDelete& batch, Object* object)
{
    if (batch.objects == nullptr || batch.objectCount == batch.reservedObjectCount)
    {
        if (batch.objects != nullptr)
            CommitBatchDelete(batch);
        CreateBatchDelete(batch, kMaxBatchDeleteSlots);
        if (batch.objects == nullptr)
        {
            delete_object_internal(object);
            return;
        }
    }
    batch.objects[batch.objectCount++] = object;
}

void BatchDeleteObjectInternal(const int* instanceIDs, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        BatchDelete batch;
        CreateBatchDelete(batch, count - done);
        if (batch.objects == nullptr)
        {
            // No stream: fall back to destroying on this thread so nothing is leaked.
            for (; done < count; ++done)
                delete_object_internal(Object::IDToPointer(instanceIDs[done]));
            return;
        }
        // 600 IDs go out as batches of 256, 256 and 88. A whole batch is resolved before its first
        // stage runs, so an ID must not occur twice in it: both slots would hold the same pointer.
        for (uint32_t i = 0; i < batch.reservedObjectCount; ++i)
            batch.objects[i] = Object::IDToPointer(instanceIDs[done + i]);
        batch.objectCount = batch.reservedObjectCount;
        done += batch.reservedObjectCount;
        CommitBatchDelete(batch);
    }
}

uint32_t GetBatchDeleteStreamPosition()
{
    return gBatchDelete != nullptr ? gBatchDelete->stream.GetWriterStreamPosition() : 0;
}

bool HasBatchDeleteObjects()
{
    return gBatchDelete != nullptr && gBatchDelete->stream.HasDataToRead();
}
