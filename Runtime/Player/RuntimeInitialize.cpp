#include "Runtime/Player/RuntimeInitialize.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
bool gRuntimeInitialized = false;
}

void RuntimeInitialize()
{
    if (gRuntimeInitialized)
        return;
    // The memory manager tells the main thread's allocators by this id.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    gRuntimeInitialized = true;

    MemoryManager::StaticInitialize();
    // The file system starts here.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
}

void RuntimeCleanup()
{
    if (!gRuntimeInitialized)
        return;
    gRuntimeInitialized = false;

    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    // The file system shuts down here.
    GetMemoryManager()->FrameMaintenance(true);
    // The log handlers are released here.
    MemoryManager::StaticDestroy();
}

bool IsRuntimeInitialized()
{
    return gRuntimeInitialized;
}
