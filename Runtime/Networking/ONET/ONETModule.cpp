/*
 * Connects the transport to the scripts: installation passes on the internal-call callback and a
 * per-frame function, which looks up a static script method on first use and then invokes it.
 */
#include "Runtime/Networking/ONET/ONETModule.h"

#include "Runtime/Foundation/Startup/Modules/ONETModuleRegistration.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Networking/ONET/ONETManager.h"

namespace
{
// The networking scripts' static update, when their assembly is loaded.
ScriptingMethodMono g_StaticUpdate;
bool g_StaticUpdateLooked = false;

void FillONETScriptingClasses()
{
    g_StaticUpdate = OptionalMethod("OstraEngine.Networking.dll", "OstraEngine.Networking", "NetworkIdentity",
                                    "ONetStaticUpdate");
    // Set even when the lookup found nothing, so an absent method costs one lookup, not one per
    // frame.
    g_StaticUpdateLooked = true;
}

void ClearONETScriptingClasses()
{
    g_StaticUpdate = ScriptingMethodMono();
    g_StaticUpdateLooked = false;
}

void ScriptingUpdate()
{
    // Leaves the looked flag alone, so the lookup waits until the runtime is up.
    if (!IsMonoRunning())
        return;
    if (!g_StaticUpdateLooked)
    {
        // Outlives ClearONETScriptingClasses: after a clear the lookup runs again, but the fill
        // and clear callbacks are registered only once.
        static bool registered = false;
        if (!registered)
        {
            SetupModuleScriptingClasses(&FillONETScriptingClasses, &ClearONETScriptingClasses);
            registered = true;
        }
        FillONETScriptingClasses();
    }
    if (g_StaticUpdate.IsNull())
        return;
    ScriptingInvocation invocation(g_StaticUpdate);
    invocation.Invoke(); // an exception is logged by the invocation
}

void ExportAllONETBindings()
{
    ExportONETworkingBindings();
    ExportOstraAdsInternalBindings();
}
} // namespace

void InstallONETModule()
{
    static const ONETModuleCallbacks callbacks = {nullptr, &ExportAllONETBindings, nullptr, nullptr};
    SetONETModuleCallbacks(&callbacks);
    ONET::SetScriptingUpdateFunction(&ScriptingUpdate);
}
