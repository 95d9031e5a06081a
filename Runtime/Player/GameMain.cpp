// The host's entry into the player. Until the player subsystem lands, Game_Main runs the core
// start-up, the engine's first start-up half with every service installed, and the clean-up, and
// reports what it did.
#include "Runtime/GfxDevice/egl/ConfigEGL.h"
#include "Runtime/Player/Export.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
void PrintMemoryManagerState(const char* when)
{
    MemoryManager* manager = GetMemoryManager();
    printf_console("Game_Main: %s: memory manager %s, %d allocators\n", when,
                   manager->IsActive() ? "active" : "in bootstrap state", manager->GetAllocatorCount());
    for (int i = 0; i < manager->GetAllocatorCount(); ++i)
        printf_console("Game_Main:   [%d] %s\n", i, manager->GetAllocatorName(i));
}
} // namespace

OSTRA_EXPORT int Game_Main(const char* appPath, const char* appStoragePath)
{
    if (appPath == nullptr || appStoragePath == nullptr)
        return 1;
    RuntimeInitialize();
    printf_console("Game_Main: runtime initialised (application \"%s\", storage \"%s\"), %d start-up entries\n",
                   appPath, appStoragePath, RegisterRuntimeInitializeAndCleanup::GetCallbackCount());
    PrintMemoryManagerState("after start-up");
    PlayerSetApplicationPaths(appPath, appStoragePath);
    PlayerInitPersistentManager(appPath);
    InitializeEngineNoGraphics();
    printf_console("Game_Main: engine initialised without graphics\n");
    CleanupEngineNoGraphics();
    PlayerCleanupPersistentManager();
    RuntimeCleanup();
    printf_console("Game_Main: runtime cleaned up\n");
    PrintMemoryManagerState("after clean-up");
    return 0;
}

// The OpenGL ES version EGL can offer among those the build allows; the host asks before any
// window exists.
OSTRA_EXPORT int OstraGetSelectedGLESVersion()
{
    return OstraGetSelectedGLESVersionImpl();
}
