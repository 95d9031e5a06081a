/*
 * Keeps one table of managed class pointers, built the first time it is asked for while Mono runs.
 * That first build also registers two callbacks: one looks the classes up again into the same
 * table, the other deletes it. After a delete the next request builds a new table, so the pointer
 * handed out should be fetched again rather than stored.
 */
#include "Runtime/Animation/AnimationScriptingClasses.h"

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace
{
AnimationScriptingClasses* gAnimationScriptingClasses = nullptr;
const char* const kEngineAssembly = "OstraEngine.dll";
const char* const kDirector = "OstraEngine.Experimental.Director";

// Writes into the existing table, so a pointer fetched before a refill stays good and shows the
// new classes.
void FillAnimationScriptingClasses()
{
    AnimationScriptingClasses& table = *gAnimationScriptingClasses;
    table.animationEvent = RequireType(kEngineAssembly, "OstraEngine", "AnimationEvent");
    table.animationState = OptionalType(kEngineAssembly, "OstraEngine", "AnimationState");
    table.animator = OptionalType(kEngineAssembly, "OstraEngine", "Animator");
    table.animatorClipInfo = OptionalType(kEngineAssembly, "OstraEngine", "AnimatorClipInfo");
    table.animatorStateInfo = RequireType(kEngineAssembly, "OstraEngine", "AnimatorStateInfo");
    table.animatorTransitionInfo = RequireType(kEngineAssembly, "OstraEngine", "AnimatorTransitionInfo");
    table.animationClipPlayable = OptionalType(kEngineAssembly, kDirector, "AnimationClipPlayable");
    table.animationLayerMixerPlayable = OptionalType(kEngineAssembly, kDirector, "AnimationLayerMixerPlayable");
    table.animationMixerPlayable = OptionalType(kEngineAssembly, kDirector, "AnimationMixerPlayable");
    table.animationPlayable = OptionalType(kEngineAssembly, kDirector, "AnimationPlayable");
    table.animatorControllerPlayable = OptionalType(kEngineAssembly, kDirector, "AnimatorControllerPlayable");
    table.customAnimationPlayable = RequireType(kEngineAssembly, kDirector, "CustomAnimationPlayable");
    table.humanBone = RequireType(kEngineAssembly, "OstraEngine", "HumanBone");
    table.skeletonBone = RequireType(kEngineAssembly, "OstraEngine", "SkeletonBone");
}

void RefillAnimationScriptingClasses()
{
    // The callback stays registered after the table is freed, so it can run when there is nothing
    // to refill.
    if (gAnimationScriptingClasses != nullptr)
        FillAnimationScriptingClasses();
}

void FreeAnimationScriptingClasses()
{
    delete gAnimationScriptingClasses;
    gAnimationScriptingClasses = nullptr;
}
} // namespace

const AnimationScriptingClasses* GetAnimationScriptingClasses()
{
    if (gAnimationScriptingClasses != nullptr)
        return gAnimationScriptingClasses;
    // This null is not remembered: a later call, once the runtime is up, builds the table.
    if (!IsMonoRunning())
        return nullptr;
    // Outlives the table, so a rebuild after a free doesn't register the callbacks twice.
    static bool registered = false;
    // The global must be set before the fill, which writes through it.
    gAnimationScriptingClasses = new AnimationScriptingClasses();
    FillAnimationScriptingClasses();
    if (!registered)
    {
        SetupModuleScriptingClasses(&RefillAnimationScriptingClasses, &FreeAnimationScriptingClasses);
        registered = true;
    }
    return gAnimationScriptingClasses;
}
