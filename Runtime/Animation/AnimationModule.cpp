#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/AnimatorSkeleton.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Modules/AnimationModuleRegistration.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

namespace
{
// What other classes reach the module through: their custom bindings go to the binding cache,
// skinned meshes of optimised characters turn their bone paths into skeleton indices and wait on
// the animator's pose fence.
class TrelimAnimation : public IAnimation
{
public:
    void RegisterIAnimationBinding(int classID, int customBindingType, IAnimationBinding* binding) override
    {
        if (OstraEngine::Animation::HasGenericAnimationBindingCache())
            OstraEngine::Animation::GetGenericAnimationBindingCache().RegisterIAnimationBinding(classID, customBindingType, binding);
    }

    bool PathHashesToIndices(Object& object, const uint32_t* hashes, int count, uint16_t* outIndices) override
    {
        AnimatorSkeleton* animator = GetAnimatorSkeleton(&object);
        if (animator == nullptr || animator->GetHasTransformHierarchy())
            return false;
        const trelim::animation::AvatarConstant* constant = animator->GetAvatarConstant();
        if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
            return false;
        const trelim::skeleton::Skeleton& skeleton = *constant->m_AvatarSkeleton;
        for (int i = 0; i < count; ++i)
        {
            const int node = trelim::skeleton::SkeletonFindNode(skeleton, hashes[i]);
            // The not-found index as 16 bits: the caller keeps its own bones.
            outIndices[i] = (uint16_t)node;
            if (node != -1)
                continue;
            const Avatar* avatar = animator->GetAnimatorAvatar();
            DebugStringToFile(Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is "
                                     "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                                     avatar != nullptr ? avatar->GetName() : "NULL"),
                              0, __FILE__, __LINE__, kLogModeError, avatar != nullptr ? avatar->GetInstanceID() : 0);
            return false;
        }
        return true;
    }

    JobFence* GetReadWriteGlobalSpaceSkeletonPoseFence(Object& object) override
    {
        AnimatorSkeleton* animator = GetAnimatorSkeleton(&object);
        return animator != nullptr ? &animator->GetGlobalSpaceSkeletonPoseFence() : nullptr;
    }
};

IAnimation* gModuleInterface = nullptr;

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
    RegisterClass_RuntimeAnimatorController();
    RegisterClass_AnimatorController();
    RegisterClass_Animator();
    RegisterClass_Avatar();
    RegisterClass_Motion();
    RegisterClass_AnimatorOverrideController();
}

// Runs before the classes' own initialisation, so that their custom bindings find the cache.
void InitializeAnimation()
{
    OstraEngine::Animation::InitializeGenericAnimationBindingCache();
    gCalculateAnimatorSkinMatricesFunc = &DoCalculateAnimatorSkinMatrices;
    gModuleInterface = CreateAnimationModuleInterface();
    SetIAnimation(gModuleInterface);
}

void CleanupAnimation()
{
    gCalculateAnimatorSkinMatricesFunc = nullptr;
    // Only the module's own object is freed; whatever another owner installed is theirs.
    if (GetIAnimation() == gModuleInterface)
        SetIAnimation(nullptr);
    DestroyAnimationModuleInterface(gModuleInterface);
    gModuleInterface = nullptr;
    OstraEngine::Animation::CleanupGenericAnimationBindingCache();
}
} // namespace

// The nine Motion calls belong to no binding file of the module's list: they come after it, so that
// clips answer their base-class calls.
void ExportAnimationModuleBindings()
{
    ExportRuntimeAnimatorControllerBindings();
    ExportAnimatorBindings();
    ExportAnimatorUtilityBindings();
    ExportAnimatorControllerParameterBindings();
    ExportAnimationsBindings();
    ExportAvatarBuilderBindings();
    ExportAvatarBindings();
    ExportAnimatorOverrideControllerBindings();
    ExportAnimationPlayableBindings();
    ExportAnimationMixerPlayableBindings();
    ExportAnimationLayerMixerPlayableBindings();
    ExportAnimationClipPlayableBindings();
    ExportAnimatorControllerPlayableBindings();
    ExportCustomAnimationPlayableBindings();
    ExportHumanPoseHandlerBindings();
    ExportMotionBindings();
}

void InstallAnimationModule()
{
    static const AnimationModuleCallbacks callbacks = {&RegisterAnimationClasses, &ExportAnimationModuleBindings, &InitializeAnimation,
                                                       &CleanupAnimation};
    SetAnimationModuleCallbacks(&callbacks);
}

IAnimation* CreateAnimationModuleInterface()
{
    return OSTRA_NEW(TrelimAnimation, kMemAnimation)();
}

void DestroyAnimationModuleInterface(IAnimation* animation)
{
    if (animation != nullptr)
        OSTRA_DELETE(animation, kMemAnimation);
}
