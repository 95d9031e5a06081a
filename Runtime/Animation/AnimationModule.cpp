#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Foundation/Startup/Modules/AnimationModuleRegistration.h"

namespace
{
void RegisterAnimationClasses()
{
    // The core's tables come first: clip readers hash names with them.
    InitializeAnimationCore();
    RegisterClass_Animation();
    RegisterClass_AnimationClip();
    RegisterClass_Motion();
}
} // namespace

void InstallAnimationModule()
{
    static const AnimationModuleCallbacks callbacks = {&RegisterAnimationClasses, &ExportAnimationBindings, nullptr, nullptr};
    SetAnimationModuleCallbacks(&callbacks);
}
