#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Modules/AnimationModuleRegistration.h"

namespace
{
// What other classes reach the module through: their custom bindings go to the binding cache.
class TrelimAnimation : public IAnimation
{
public:
    void RegisterIAnimationBinding(int classID, int customBindingType, IAnimationBinding* binding) override
    {
        if (OstraEngine::Animation::HasGenericAnimationBindingCache())
            OstraEngine::Animation::GetGenericAnimationBindingCache().RegisterIAnimationBinding(classID, customBindingType, binding);
    }
};

TrelimAnimation gAnimationInterface;

// An animation set's clips are clip assets: blend trees take their lengths from the runtime constant.
const trelim::animation::ClipMuscleConstant* ClipRuntimeConstant(void* clip)
{
    return static_cast<AnimationClip*>(clip)->GetRuntimeAsset();
}

void RegisterAnimationClasses()
{
    // The core's tables come first: clip readers hash names with them.
    InitializeAnimationCore();
    trelim::animation::SetBlendTreeClipConstantFunction(&ClipRuntimeConstant);
    RegisterClass_Animation();
    RegisterClass_AnimationClip();
    RegisterClass_Motion();
    RegisterClass_Avatar();
    RegisterClass_RuntimeAnimatorController();
    RegisterClass_AnimatorController();
    RegisterClass_AnimatorOverrideController();
}

// Runs before the classes' own initialisation, so that their custom bindings find the cache.
void InitializeAnimation()
{
    OstraEngine::Animation::InitializeGenericAnimationBindingCache();
    SetIAnimation(&gAnimationInterface);
}

void ExportAnimationModuleBindings()
{
    ExportAnimationBindings();
    ExportAvatarBindings();
    ExportAnimatorOverrideControllerBindings();
}

void CleanupAnimation()
{
    if (GetIAnimation() == &gAnimationInterface)
        SetIAnimation(nullptr);
    OstraEngine::Animation::CleanupGenericAnimationBindingCache();
}
} // namespace

void InstallAnimationModule()
{
    static const AnimationModuleCallbacks callbacks = {&RegisterAnimationClasses, &ExportAnimationModuleBindings, &InitializeAnimation,
                                                       &CleanupAnimation};
    SetAnimationModuleCallbacks(&callbacks);
}

IAnimation* GetAnimationModuleInterface()
{
    return &gAnimationInterface;
}
