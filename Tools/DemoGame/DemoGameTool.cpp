// Writes the demo game's data folder under an application folder, with the engine's own classes
// and transfers: ostra-demo-data <application folder>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoSettingsManagers.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <application folder>\n", argv[0]);
        return 2;
    }
    const std::string application = argv[1];
    RuntimeInitialize();
    PlayerSetApplicationPaths(application.c_str(), "");
    PlayerInitPersistentManager(application.c_str());
    InitializeEngineNoGraphics();

    std::string error;
    std::vector<Object*> managers = MakeDemoSettingsManagers();
    const bool written = TestSupport::WriteDemoGame(application, &error, managers);
    DestroyDemoSettingsManagers(managers);

    CleanupEngineNoGraphics();
    PlayerCleanupPersistentManager();
    RuntimeCleanup();
    ReportMemoryLeaks();
    if (!written)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        return 1;
    }
    std::printf("ostra-demo-data: wrote %s\n", TestSupport::DemoGameDataFolder(application).c_str());
    return 0;
}
