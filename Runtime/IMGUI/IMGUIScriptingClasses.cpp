/*
 * Keeps one table of the managed classes and methods that the GUI uses, built on the first request
 * made while Mono is running. Later requests return the same pointer until the free callback
 * deletes the table, after which the next request builds a new one. A refill looks the entries up
 * again in the same object, so pointers to the table survive it.
 */
#include "Runtime/IMGUI/IMGUIScriptingClasses.h"

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace
{
IMGUIScriptingClasses* gIMGUIScriptingClasses = nullptr;
const char* const kEngineAssembly = "OstraEngine.dll";

// Dereferences the table unchecked, so it must be allocated before the call.
void FillIMGUIScriptingClasses()
{
    IMGUIScriptingClasses& table = *gIMGUIScriptingClasses;
    table.makeMasterEventCurrent = OptionalMethod(kEngineAssembly, "OstraEngine", "Event", "Internal_MakeMasterEventCurrent");
    table.callWindowDelegate = OptionalMethod(kEngineAssembly, "OstraEngine", "GUI", "CallWindowDelegate");
    table.guiSkin = OptionalType(kEngineAssembly, "OstraEngine", "GUISkin");
    table.guiStyle = OptionalType(kEngineAssembly, "OstraEngine", "GUIStyle");
    table.getGUITargetAttrValue = OptionalMethod(kEngineAssembly, "OstraEngine", "GUITargetAttribute", "GetGUITargetAttrValue");
    table.endGUIFromException = OptionalMethod(kEngineAssembly, "OstraEngine", "GUIUtility", "EndGUIFromException");
    table.beginGUI = OptionalMethod(kEngineAssembly, "OstraEngine", "GUIUtility", "BeginGUI");
    table.endGUI = OptionalMethod(kEngineAssembly, "OstraEngine", "GUIUtility", "EndGUI");
    table.sliderState = OptionalType(kEngineAssembly, "OstraEngine", "SliderState");
}

void RefillIMGUIScriptingClasses()
{
    // With no table there is nothing to refresh; the next request fills a new one.
    if (gIMGUIScriptingClasses != nullptr)
        FillIMGUIScriptingClasses();
}

void FreeIMGUIScriptingClasses()
{
    delete gIMGUIScriptingClasses;
    gIMGUIScriptingClasses = nullptr;
}
} // namespace

const IMGUIScriptingClasses* GetIMGUIScriptingClassesPtr()
{
    if (gIMGUIScriptingClasses != nullptr)
        return gIMGUIScriptingClasses;
    // This null is not remembered, so a later call tries again once Mono runs.
    if (!IsMonoRunning())
        return nullptr;
    // Outlives the table, so rebuilding after a free does not register the callbacks twice.
    static bool registered = false;
    gIMGUIScriptingClasses = new IMGUIScriptingClasses();
    FillIMGUIScriptingClasses();
    if (!registered)
    {
        SetupModuleScriptingClasses(&RefillIMGUIScriptingClasses, &FreeIMGUIScriptingClasses);
        registered = true;
    }
    return gIMGUIScriptingClasses;
}

bool ScriptsEndGUIFromException(const IMGUIScriptingClasses& classes, MonoException* exception)
{
    // Without the script method nothing is invoked and the answer is false.
    if (classes.endGUIFromException.IsNull())
        return false;
    ScriptingInvocation end(classes.endGUIFromException);
    end.arguments.AddObject((MonoObject*)exception);
    MonoException* thrown = nullptr;
    return end.Invoke<bool>(&thrown);
}
