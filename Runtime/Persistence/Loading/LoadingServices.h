#pragma once
// What the loading pipeline asks of subsystems that sit above it (graphics uploads, the scripting
// runtime, asset garbage collection). Each service is a table of functions the owning subsystem
// installs at start-up; until then the loading code behaves as if the service had nothing to do.
#include <stdint.h>

class Object;

// A pending GPU upload. A second word of 0 means "no upload".
struct AsyncFence
{
    uint32_t frame;
    uint32_t fence;
};

struct AsyncUploadServices
{
    void (*timeSlicedUpdate)();
    AsyncFence (*getAsyncFence)(Object& object);
    bool (*hasCompleted)(const AsyncFence& fence);
};

struct LoadingScriptingServices
{
    // The domain the loading thread must join, captured on the main thread.
    void* (*getCurrentDomain)();
    void (*attachCurrentThread)(void* domain);
    void (*detachCurrentThread)();
};

struct AssetCollectionServices
{
    // Destroys the shared assets nothing references any more.
    void (*garbageCollectSharedAssets)(bool includeMonoReferencesToAssets);
};

// Null restores the "nothing to do" behaviour. The tables are not copied and must outlive their use.
void SetAsyncUploadServices(const AsyncUploadServices* services);
void SetLoadingScriptingServices(const LoadingScriptingServices* services);
void SetAssetCollectionServices(const AssetCollectionServices* services);
const AsyncUploadServices* GetAsyncUploadServices();
const LoadingScriptingServices* GetLoadingScriptingServices();
const AssetCollectionServices* GetAssetCollectionServices();
// The collection over the object model's unused-asset collector, which start-up installs.
const AssetCollectionServices* GetProductionAssetCollectionServices();

namespace LoadingServices
{
void AsyncUploadTimeSlicedUpdate();
AsyncFence GetAsyncFence(Object& object);
bool HasUploadCompleted(const AsyncFence& fence);
inline bool HasFence(const AsyncFence& fence) { return fence.fence != 0; }

void* GetCurrentScriptingDomain();
void AttachScriptingThread(void* domain);
void DetachScriptingThread();

void GarbageCollectSharedAssets(bool includeMonoReferencesToAssets);
}
