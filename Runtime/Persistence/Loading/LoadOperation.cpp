/*
 * Runs loads of object lists, and the unload of unused assets, as operations of the preload
 * manager. For a load, Perform reads the listed objects and fills the time-slice queue,
 * IntegrateTimeSliced works on that queue within a time budget, and IntegrateMainThread deletes
 * its buffers last.
 */
#include "Runtime/Persistence/Loading/LoadOperation.h"

#include "Runtime/Persistence/Loading/LoadProgress.h"
#include "Runtime/Persistence/Loading/LoadingServices.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Resources/ResourceManager.h"

namespace
{
// The part of the progress range given to reading: 5 of 10 objects begun show 0.45. Perform sets 1
// once the list is done.
const float kLoadProgressWeight = 0.9f;
}

LoadOperation::LoadOperation() : m_PreloadList(kMemManager)
{
}

void LoadOperation::Perform()
{
    LoadProgress progress(&GetProgressStorage(), kLoadProgressWeight, (float)m_PreloadList.size());
    progress.AddCallback(AddToTimeSliceAwakeFromLoadQueueProgressCallback, &m_TimeSliceQueue);
    if (ThreadedObjectLoader* loader = GetThreadedObjectLoader())
    {
        loader->LoadObjectsThreaded(m_PreloadList.data(), m_PreloadList.size(), progress);
        loader->ExtractTimeSliceAwakeFromLoadQueue(m_TimeSliceQueue);
    }
    m_PreloadList.clear();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int milliseconds)
{
    return m_TimeSliceQueue.IntegrateTimeSliced(milliseconds);
}

void LoadOperation::IntegrateMainThread()
{
    m_TimeSliceQueue.DeleteBuffers();
}

// Sets the status by hand, since an operation that is never queued has nobody else to move it on
// to kDone.
void LoadOperation::SetNoWorkToDo()
{
    SetProgress(1.0f);
    SetStatus(kPerformed);
    SetStatus(kDone);
}

LoadResourceOperation* LoadResourceOperation::LoadResource(const std::string& path)
{
    LoadResourceOperation* operation = new LoadResourceOperation();
    if (const ResourceManager* resources = GetResourceManager())
    {
        // An empty path selects all resources. Without a resource manager the list stays empty and
        // the operation is returned already done.
        ResourceManager::range entries =
            path.empty() ? resources->GetAll() : resources->GetPathRange(core::string(path.c_str(), path.size()));
        for (ResourceManager::iterator it = entries.first; it != entries.second; ++it)
            resources->FindDependencies(it->second.GetInstanceID(), operation->m_PreloadList);
    }
    // Every entry contributes at least its own object: an empty list is an empty range.
    if (operation->m_PreloadList.empty())
    {
        operation->SetNoWorkToDo();
        return operation;
    }
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// Only file streams are dropped here; the assets themselves are collected later, in
// IntegrateMainThread.
void UnloadUnusedAssetsOperation::Perform()
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadNonDirtyStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    LoadingServices::GarbageCollectSharedAssets(m_IncludeMonoReferencesToAssets);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeMonoReferencesToAssets)
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(includeMonoReferencesToAssets);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void UnloadUnusedAssetsImmediate(bool includeMonoReferencesToAssets)
{
    // Nobody needs the result, so the creator's reference is given back before the wait.
    CreateUnloadUnusedAssetsOperation(includeMonoReferencesToAssets)->Release();
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
}
