#include "Runtime/Player/RuntimeInitialize.h"

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Persistence/Archive/ArchiveFileSystem.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

namespace
{
bool gRuntimeInitialized = false;
size_t gRuntimeCleanupLeakTotal = 0;
}

void RuntimeInitialize()
{
    if (gRuntimeInitialized)
        return;
    // The memory manager tells the main thread's allocators by this id.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    gRuntimeInitialized = true;

    MemoryManager::StaticInitialize();
    FileSystem::Start();
    // The player data archive, when the data folder has one, mounts over the folder itself.
    InstallPlayerDataArchiveFactory();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
}

void RuntimeCleanup(bool reportLeaks)
{
    if (!gRuntimeInitialized)
        return;
    gRuntimeInitialized = false;
    gRuntimeCleanupLeakTotal = 0;

    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    // A run whose settings turn multithreaded rendering off forces the direct device; the next
    // start-up in the process decides again from its own settings.
    g_ForcedGfxThreadingMode = 3;
    FileSystem::Shutdown();
    File::CleanupClass();
    GetMemoryManager()->FrameMaintenance(true);
    ReleaseLogHandlers();
    // The main thread's temporary stack is the memory manager's own bookkeeping: it goes first, as
    // StaticDestroy would take it, so that only what the engine left is counted.
    MemoryManager* manager = GetMemoryManager();
    for (int i = 0; i < manager->GetAllocatorCount(); ++i)
        manager->GetAllocatorAtIndex(i)->ThreadCleanup();
    gRuntimeCleanupLeakTotal = reportLeaks ? ReportMemoryLeaks() : CountEngineAllocations();
    MemoryManager::StaticDestroy();
}

size_t GetRuntimeCleanupLeakTotal()
{
    return gRuntimeCleanupLeakTotal;
}

bool IsRuntimeInitialized()
{
    return gRuntimeInitialized;
}

size_t CountEngineAllocations()
{
    MemoryManager* manager = GetMemoryManager();
    size_t total = 0;
    for (int i = 0; i < manager->GetAllocatorCount(); ++i)
        total += manager->GetAllocatorAtIndex(i)->GetAllocatedMemorySize();
    return total;
}

size_t ReportMemoryLeaks()
{
    MemoryManager* manager = GetMemoryManager();
    size_t total = 0;
    for (int i = 0; i < manager->GetAllocatorCount(); ++i)
    {
        const size_t size = manager->GetAllocatorAtIndex(i)->GetAllocatedMemorySize();
        if (size == 0)
            continue;
        printf_console("Memory leak report: %zu bytes left in %s\n", size, manager->GetAllocatorName(i));
        total += size;
    }
    if (total == 0)
        printf_console("Memory leak report: no allocation left\n");
    return total;
}
