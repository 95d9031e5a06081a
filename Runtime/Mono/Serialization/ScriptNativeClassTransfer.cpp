#include "Runtime/Mono/Serialization/ScriptNativeClassTransfer.h"

#include "Runtime/Foundation/Startup/IMGUIInterface.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
const GUIStyleFieldCommands* gGUIStyleFieldCommands = nullptr;

MonoClass* GUIStyleScriptClass()
{
    IIMGUI* imgui = GetIIMGUI();
    return imgui != nullptr ? imgui->GetGUIStyleScriptingClass() : nullptr;
}
} // namespace

int ScriptNativeClassIndex(MonoClass* klass)
{
    if (klass == nullptr)
        return -1;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The offset's class is optional: without it no field is taken for one. The style's class is
    // known only while the GUI module is installed.
    MonoClass* const classes[ScriptFieldFunctions::kNativeClassCount] = {core.animationCurve, core.gradient,
                                                                          core.rectOffset, GUIStyleScriptClass()};
    for (int i = 0; i < ScriptFieldFunctions::kNativeClassCount; ++i)
        if (classes[i] != nullptr && classes[i] == klass)
            return i;
    return -1;
}

void SetGUIStyleFieldCommands(const GUIStyleFieldCommands* commands)
{
    gGUIStyleFieldCommands = commands;
}

const GUIStyleFieldCommands* GetGUIStyleFieldCommands()
{
    return gGUIStyleFieldCommands;
}

void InvokeGUIStyleAfterDeserialize(MonoObject* style)
{
    MonoClass* klass = GUIStyleScriptClass();
    if (style == nullptr || klass == nullptr)
        return;
    // Looked up on every call: the class may have been reloaded since the last read.
    const ScriptingMethodMono method = Scripting::GetMethodWithSearchOptions(klass, "InternalOnAfterDeserialize", 1);
    if (method.IsNull())
        return;
    ScriptingInvocationNoArgs invocation(style, method);
    invocation.logException = true;
    invocation.Invoke();
}
