// The player's calls into the scripting runtime, over the embedded Mono runtime.
#include "Runtime/Player/PlayerScriptingHooks.h"

#include <vector>

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Scripting/PlayerBindings.h"

namespace
{
bool StartMono(const std::string* assemblyPaths, size_t pathCount, const std::string& scriptFolder, int argc,
               const char** argv, bool enableDebugger)
{
    const std::vector<std::string> paths(assemblyPaths, assemblyPaths + pathCount);
    // The runtime registers every internal call as its last start-up step; the player's own
    // binding files must be in place by then.
    InstallPlayerBindingExports();
    return InitializeMonoFromMain(paths, scriptFolder, argc, argv, enableDebugger);
}

void SendMouseEventsToScripts(int skipRenderTextureCameras)
{
    CoreScriptingClasses* core = IsMonoRunning() ? GetCoreScriptingClassesPtr() : nullptr;
    if (core == nullptr || core->doSendMouseEvents.IsNull())
        return;
    ScriptingInvocation invocation(core->doSendMouseEvents);
    invocation.arguments.AddInt(skipRenderTextureCameras);
    invocation.Invoke();
}

// The host's messages carry one string argument.
bool SendHostMessageToScripts(GameObject& gameObject, const char* method, const char* message)
{
    if (!IsMonoRunning())
        return false;
    return Scripting::SendScriptingMessage(gameObject, method, (MonoObject*)MonoStringNew(message));
}

const PlayerScriptingHooks kMonoScriptingHooks = {StartMono, CleanupMono, SendMouseEventsToScripts,
                                                  SendHostMessageToScripts};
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
