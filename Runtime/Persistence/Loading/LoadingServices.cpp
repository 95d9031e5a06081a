/*
 * Forwards the loading code's requests to the installed function tables, and gives a neutral
 * result when a table or the entry it needs is null. Each forwarder loads its table pointer once
 * into a local, so the null check and the call see the same table even if another thread swaps it
 * in between.
 */
#include "Runtime/Persistence/Loading/LoadingServices.h"

#include <atomic>

#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"

namespace
{
// Atomic: installed on the main thread, read on the loading thread.
std::atomic<const AsyncUploadServices*> gUpload(nullptr);
std::atomic<const LoadingScriptingServices*> gScripting(nullptr);
std::atomic<const AssetCollectionServices*> gCollection(nullptr);
}

namespace
{
// The leading :: picks the collector itself; the LoadingServices function of the same name would
// come back here through the table without end.
void CollectUnusedSharedAssets(bool includeMonoReferencesToAssets)
{
    ::GarbageCollectSharedAssets(includeMonoReferencesToAssets);
}
const AssetCollectionServices kProductionAssetCollection = {&CollectUnusedSharedAssets};
} // namespace

// Only hands out the table; collection stays a no-op until it is passed to
// SetAssetCollectionServices.
const AssetCollectionServices* GetProductionAssetCollectionServices() { return &kProductionAssetCollection; }

void SetAsyncUploadServices(const AsyncUploadServices* services) { gUpload.store(services); }
void SetLoadingScriptingServices(const LoadingScriptingServices* services) { gScripting.store(services); }
void SetAssetCollectionServices(const AssetCollectionServices* services) { gCollection.store(services); }
const AsyncUploadServices* GetAsyncUploadServices() { return gUpload.load(); }
const LoadingScriptingServices* GetLoadingScriptingServices() { return gScripting.load(); }
const AssetCollectionServices* GetAssetCollectionServices() { return gCollection.load(); }

namespace LoadingServices
{
void AsyncUploadTimeSlicedUpdate()
{
    const AsyncUploadServices* s = gUpload.load();
    if (s && s->timeSlicedUpdate)
        s->timeSlicedUpdate();
}

AsyncFence GetAsyncFence(Object& object)
{
    const AsyncUploadServices* s = gUpload.load();
    if (s && s->getAsyncFence)
        return s->getAsyncFence(object);
    // A zero fence word makes HasFence false, so the caller has no upload to wait for.
    AsyncFence none = {0, 0};
    return none;
}

bool HasUploadCompleted(const AsyncFence& fence)
{
    const AsyncUploadServices* s = gUpload.load();
    if (s && s->hasCompleted)
        return s->hasCompleted(fence);
    // With no service an upload counts as complete, so a caller polling for it does not wait
    // forever.
    return true;
}

void* GetCurrentScriptingDomain()
{
    const LoadingScriptingServices* s = gScripting.load();
    return s && s->getCurrentDomain ? s->getCurrentDomain() : nullptr;
}

void AttachScriptingThread(void* domain)
{
    const LoadingScriptingServices* s = gScripting.load();
    // A null domain, as GetCurrentScriptingDomain returns without a service, skips the attach.
    if (s && s->attachCurrentThread && domain)
        s->attachCurrentThread(domain);
}

void DetachScriptingThread()
{
    const LoadingScriptingServices* s = gScripting.load();
    if (s && s->detachCurrentThread)
        s->detachCurrentThread();
}

void GarbageCollectSharedAssets(bool includeMonoReferencesToAssets)
{
    const AssetCollectionServices* s = gCollection.load();
    if (s && s->garbageCollectSharedAssets)
        s->garbageCollectSharedAssets(includeMonoReferencesToAssets);
}
}
