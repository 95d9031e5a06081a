// Writes the demo game with native plug-ins in its build settings' preloaded list:
// ostra-plugin-game <application folder> <plug-in name>...
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tools/DemoGame/DemoGameFolderWriter.h"

namespace
{
// WriteDemoGameFolder gets this as its callback for the input manager. Reset runs on the new
// object before it is serialized, and false means the object could not be made.
bool WriteDefaultInputManager(TestSupport::SerializedFileWriter& writer)
{
    Object* object = Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    static_cast<InputManager*>(object)->Reset();
    // The identifier in the file is the manager's index in ManagerContext plus one.
    writer.AddObject(ManagerContext::kInputManager + 1, *object);
    // The object was made only to be written out, so it is released here once the writer has taken
    // it.
    delete_object_internal(object);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // A folder and at least one plug-in name are required. Wrong usage exits with 2, a failed
    // write with 1.
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <application folder> <plug-in name>...\n", argv[0]);
        return 2;
    }
    const std::string application = argv[1];
    std::string error;
    const bool written = WriteDemoGameFolder(
        application, &WriteDefaultInputManager,
        [argc, argv](std::vector<Object*>& managers, std::string*) {
            // The list mixes manager types, so the cast picks out the build settings and the
            // others pass through unchanged.
            for (Object* manager : managers)
                if (BuildSettings* build = dynamic_cast<BuildSettings*>(manager))
                {
                    std::vector<core::string> plugins;
                    // Names start at argv[2] and keep their order: "tool out a b" stores a, then
                    // b.
                    for (int i = 2; i < argc; ++i)
                        plugins.push_back(core::string(argv[i]));
                    build->SetPreloadedPlugins(plugins);
                }
            return true;
        },
        &error);
    if (!written)
    {
        std::fprintf(stderr, "ostra-plugin-game: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
