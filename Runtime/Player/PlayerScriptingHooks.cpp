// The player's calls into the scripting runtime, over the embedded Mono runtime.
#include "Runtime/Player/PlayerScriptingHooks.h"

#include <vector>

#include "Runtime/Mono/MonoRuntime.h"

namespace
{
bool StartMono(const std::string* assemblyPaths, size_t pathCount, const std::string& scriptFolder, int argc,
               const char** argv, bool enableDebugger)
{
    const std::vector<std::string> paths(assemblyPaths, assemblyPaths + pathCount);
    return InitializeMonoFromMain(paths, scriptFolder, argc, argv, enableDebugger);
}

// Mouse events and script messages reach scripts through the script components, which are not in
// the tree yet: their entries stay empty and the player skips them.
const PlayerScriptingHooks kMonoScriptingHooks = {StartMono, CleanupMono, nullptr, nullptr};
} // namespace

const PlayerScriptingHooks& GetMonoPlayerScriptingHooks()
{
    return kMonoScriptingHooks;
}

void InstallMonoPlayerScriptingHooksUnlessSet()
{
    if (GetPlayerScriptingHooks() == nullptr)
        SetPlayerScriptingHooks(&kMonoScriptingHooks);
}
