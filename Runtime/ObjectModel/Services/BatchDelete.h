#pragma once
// Two-stage destruction of many objects: the main thread runs the first stage (events, ID map,
// main-thread clean-up) when a batch is committed, and the "BatchDeleteObjects" thread runs the
// destructors and frees the memory, so large frees never stall the frame.
#include <stddef.h>
#include <stdint.h>

class Object;

enum { kMaxBatchDeleteSlots = 256 };

// The writer's handle of the open batch. The slots live inside the stream's memory.
struct BatchDelete
{
    uint32_t reservedObjectCount; // slots written to the stream, at most kMaxBatchDeleteSlots
    uint32_t objectCount;         // slots filled so far
    Object** objects;
};

void InitializeBatchDelete();
// Returns once the worker has destroyed every object of every committed batch.
void CleanupBatchDelete();
bool IsBatchDeleteRunning();

// Opens a batch of min(count, 256) slots; may wait until the worker frees stream space.
void CreateBatchDelete(BatchDelete& batch, size_t count);
// Runs the first stage on the filled slots under the creation lock, nulls the rest, submits.
void CommitBatchDelete(BatchDelete& batch);
// Adds one object, committing and reopening a 256-slot batch whenever the batch is full.
void AddToBatchDelete(BatchDelete& batch, Object* object);

// Destroys the objects the IDs resolve to; IDs that no longer resolve leave empty slots.
void BatchDeleteObjectInternal(const int* instanceIDs, size_t count);

bool HasBatchDeleteObjects();
// Bytes written to the stream so far (a record is a u32 count and that many pointers).
uint32_t GetBatchDeleteStreamPosition();
