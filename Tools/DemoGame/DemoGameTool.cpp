// Writes the demo game's data folder under an application folder, with the engine's own classes
// and transfers: ostra-demo-data <application folder>
#include <sys/stat.h>

#include <cerrno>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoSettingsManagers.h"
#include "Tests/Support/SerializedFileWriter.h"

namespace
{
// The input manager: the default axes, "Horizontal" a little livelier than the default and one
// axis of the demo's own for the remote's enter key and the first gamepad's fourth button.
bool WriteDemoInputManager(TestSupport::SerializedFileWriter& writer)
{
    Object* object = Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    InputManager& input = *static_cast<InputManager*>(object);
    input.Reset();
    input.GetAxes()[0].SetSensitivity(4);
    InputAxis select("Demo Select");
    select.MakeButton(StringToKey("return"), StringToKey("joystick 1 button 3"));
    select.SetDescriptiveName("Select");
    input.GetAxes().push_back(select);
    writer.AddObject(ManagerContext::kInputManager + 1, input);
    delete_object_internal(object);
    return true;
}
// The demo's own script assembly goes where the player looks for the game's assemblies.
bool CopyDemoGameAssembly(const std::string& dataFolder)
{
    const std::string user = dataFolder + "/Managed/User";
    if (mkdir(user.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    std::ifstream source(OSTRA_DEMO_GAME_ASSEMBLY, std::ios::binary);
    std::ofstream target(user + "/Assembly-CSharp.dll", std::ios::binary | std::ios::trunc);
    target << source.rdbuf();
    return source.good() && target.good();
}
} // namespace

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

    TestSupport::AddDemoGlobalManagerWriter(&WriteDemoInputManager);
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
    if (!CopyDemoGameAssembly(TestSupport::DemoGameDataFolder(application)))
    {
        std::fprintf(stderr, "ostra-demo-data: cannot copy the game assembly %s\n", OSTRA_DEMO_GAME_ASSEMBLY);
        return 1;
    }
    std::printf("ostra-demo-data: wrote %s\n", TestSupport::DemoGameDataFolder(application).c_str());
    return 0;
}
