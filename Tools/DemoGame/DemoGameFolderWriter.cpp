#include "Tools/DemoGame/DemoGameFolderWriter.h"

#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Tools/DemoGame/DemoGameScripts.h"
#include "Tools/DemoGame/DemoSettingsManagers.h"

#if defined(OSTRA_SANITIZER_BUILD)
// The tools start the CLI runtime to write the script component; the runtime keeps its own blocks
// until the process ends, so the leak checker leaves the runtime library's out (ours stay checked).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
#endif

bool WriteDemoGameFolder(const std::string& application, TestSupport::DemoGlobalManagerWriter writeInputManager,
                         const DemoSettingsAdjuster& adjustSettings, std::string* error)
{
    RuntimeInitialize();
    PlayerSetApplicationPaths(application.c_str(), "");
    PlayerInitPersistentManager(application.c_str());
    InitializeEngineNoGraphics();

    TestSupport::AddDemoGlobalManagerWriter(writeInputManager);
    const bool scripting = StartDemoScripting(TestSupport::DemoGameDataFolder(application));
    std::vector<Object*> managers = MakeDemoSettingsManagers();
    const bool adjusted = adjustSettings(managers, error);
    const bool written = adjusted && scripting && TestSupport::WriteDemoGame(application, error, managers);
    if (!scripting)
        *error = "cannot start the game assembly";
    DestroyDemoSettingsManagers(managers);
    StopDemoScripting();

    CleanupEngineNoGraphics();
    PlayerCleanupPersistentManager();
    RuntimeCleanup();
    return written;
}
