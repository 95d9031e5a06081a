// The host's entry into the player. Until the player subsystem lands, Game_Main runs the core
// start-up and clean-up around the engine's life and reports what it did.
#include "Runtime/Player/Export.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Foundation/Utilities/Log.h"

OSTRA_EXPORT int Game_Main(const char* appPath, const char* appStoragePath)
{
    if (appPath == nullptr || appStoragePath == nullptr)
        return 1;
    RuntimeInitialize();
    printf_console("Game_Main: runtime initialised (application \"%s\", storage \"%s\")\n", appPath, appStoragePath);
    RuntimeCleanup();
    printf_console("Game_Main: runtime cleaned up\n");
    return 0;
}
