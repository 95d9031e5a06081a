#include "Tools/DemoGame/DemoGameFolderWriter.h"

#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Tools/DemoGame/DemoGameScripts.h"
#include "Tools/DemoGame/DemoSettingsManagers.h"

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
