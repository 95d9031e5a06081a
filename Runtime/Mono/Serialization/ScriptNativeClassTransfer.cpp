#include "Runtime/Mono/Serialization/ScriptNativeClassTransfer.h"

#include "Runtime/Mono/CoreScriptingClasses.h"

int ScriptNativeClassIndex(MonoClass* klass)
{
    if (klass == nullptr)
        return -1;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The offset's class is optional: without it no field is taken for one.
    MonoClass* const classes[ScriptFieldFunctions::kNativeClassCount] = {core.animationCurve, core.gradient,
                                                                          core.rectOffset};
    for (int i = 0; i < ScriptFieldFunctions::kNativeClassCount; ++i)
        if (classes[i] != nullptr && classes[i] == klass)
            return i;
    return -1;
}
