#pragma once
// The classes and services legacy animation runs on, started as the animation module's start-up
// does (the binding cache before the classes initialise, so their bindings register with it), on a
// clock the caller owns; shared by the animation suite and the animation benchmarks.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace LegacyAnimationWorld
{
// `withRenderers` adds the mesh renderer, whose visibility drives culling; `withAnimators` the
// controllers, avatars, the director and the Animator; `extraClasses` registers a caller's own.
inline void Start(const AnimationTimeSource* clock, bool withRenderers = false, bool withAnimators = false,
                  void (*extraClasses)() = nullptr)
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Behaviour();
    RegisterClass_NamedObject();
    InitializeAnimationCore();
    RegisterClass_Animation();
    RegisterClass_AnimationClip();
    RegisterClass_Motion();
    if (withRenderers)
    {
        RegisterClass_Renderer();
        RegisterClass_MeshRenderer();
    }
    if (withAnimators)
    {
        RegisterClass_Avatar();
        RegisterClass_RuntimeAnimatorController();
        RegisterClass_AnimatorController();
        RegisterClass_AnimatorOverrideController();
        RegisterClass_DirectorPlayer();
        RegisterClass_Animator();
    }
    if (extraClasses != nullptr)
        extraClasses();
    Object::InitializeAllClasses();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    OstraEngine::Animation::InitializeGenericAnimationBindingCache();
    SetIAnimation(CreateAnimationModuleInterface());
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    SetAnimationTimeSource(clock);
    SetIsWorldPlaying(true);
}

inline void Stop()
{
    SetIsWorldPlaying(false);
    SetAnimationTimeSource(nullptr);
    Object::CleanupAllClasses();
    DestroyAnimationModuleInterface(GetIAnimation());
    SetIAnimation(nullptr);
    OstraEngine::Animation::CleanupGenericAnimationBindingCache();
    Object::StaticDestroy();
}
} // namespace LegacyAnimationWorld
