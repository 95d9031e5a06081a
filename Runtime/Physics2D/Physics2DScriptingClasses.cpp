#include "Runtime/Physics2D/Physics2DScriptingClasses.h"

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace
{
Physics2DScriptingClasses* gPhysics2DScriptingClasses = nullptr;
const char* const kEngineAssembly = "OstraEngine.dll";

void FillPhysics2DScriptingClasses()
{
    Physics2DScriptingClasses& table = *gPhysics2DScriptingClasses;
    table.collision2D = RequireType(kEngineAssembly, "OstraEngine", "Collision2D");
    table.contactPoint2D = OptionalType(kEngineAssembly, "OstraEngine", "ContactPoint2D");
    table.raycastHit2D = OptionalType(kEngineAssembly, "OstraEngine", "RaycastHit2D");
}

void RefillPhysics2DScriptingClasses()
{
    if (gPhysics2DScriptingClasses != nullptr)
        FillPhysics2DScriptingClasses();
}

void ClearPhysics2DScriptingClasses()
{
    delete gPhysics2DScriptingClasses;
    gPhysics2DScriptingClasses = nullptr;
}
} // namespace

const Physics2DScriptingClasses* GetPhysics2DScriptingClasses()
{
    if (gPhysics2DScriptingClasses != nullptr)
        return gPhysics2DScriptingClasses;
    if (!IsMonoRunning())
        return nullptr;
    // Registered once: a table cleared by the runtime is built again on its next use, and the
    // runtime's list of module tables does not grow with every reload.
    static bool registered = false;
    gPhysics2DScriptingClasses = new Physics2DScriptingClasses();
    FillPhysics2DScriptingClasses();
    if (!registered)
    {
        SetupModuleScriptingClasses(&RefillPhysics2DScriptingClasses, &ClearPhysics2DScriptingClasses);
        registered = true;
    }
    return gPhysics2DScriptingClasses;
}
