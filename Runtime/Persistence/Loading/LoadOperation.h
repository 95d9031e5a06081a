#pragma once
// Operations that read a set of objects on the loading thread and integrate them on the main
// thread a few at a time, and the unload of unused assets.
#include <stdint.h>

#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Persistence/Loading/TimeSliceAwakeFromLoadQueue.h"

class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();

    void Perform() override;
    bool IntegrateTimeSliced(int milliseconds) override;
    void IntegrateMainThread() override;

    // Done at once, never queued.
    void SetNoWorkToDo();

    dynamic_array<int>& GetPreloadList() { return m_PreloadList; }
    TimeSliceAwakeFromLoadQueue& GetTimeSliceQueue() { return m_TimeSliceQueue; }

protected:
    ~LoadOperation() override {}

    TimeSliceAwakeFromLoadQueue m_TimeSliceQueue;
    dynamic_array<int> m_PreloadList;
};

class LoadResourceOperation : public LoadOperation
{
public:
    // Loads the dependency closure of every resource stored under `path` (of every resource for
    // an empty path). Returns the operation with the creator's reference; queued unless there is
    // nothing to load.
    static LoadResourceOperation* LoadResource(const std::string& path);

protected:
    ~LoadResourceOperation() override {}
};

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(bool includeMonoReferencesToAssets)
        : m_IncludeMonoReferencesToAssets(includeMonoReferencesToAssets)
    {
    }

    void Perform() override;
    void IntegrateMainThread() override;
    bool GetAllowParallelExecution() override { return false; }

protected:
    ~UnloadUnusedAssetsOperation() override {}

private:
    bool m_IncludeMonoReferencesToAssets;
};

// Queued; returned with the creator's reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeMonoReferencesToAssets);
// Queues the unload and waits for every queued operation.
void UnloadUnusedAssetsImmediate(bool includeMonoReferencesToAssets);
