#pragma once
// The classes and services an Animator runs on (game objects, renderers and meshes, avatars,
// controllers and clips, the director player), started as the animation module's start-up does:
// the binding cache and the module interface before the classes initialise. The world plays.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace AnimatorWorld
{
inline void Start()
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_NamedObject();
    RegisterClass_Renderer();
    RegisterClass_Mesh();
    RegisterClass_SkinnedMeshRenderer();
    RegisterClass_Behaviour();
    InitializeAnimationCore();
    RegisterClass_Avatar();
    RegisterClass_RuntimeAnimatorController();
    RegisterClass_AnimatorController();
    RegisterClass_AnimatorOverrideController();
    RegisterClass_Motion();
    RegisterClass_AnimationClip();
    RegisterClass_DirectorPlayer();
    RegisterClass_Animator();
    Object::InitializeAllClasses();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    OstraEngine::Animation::InitializeGenericAnimationBindingCache();
    SetIAnimation(CreateAnimationModuleInterface());
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    SetIsWorldPlaying(true);
}

// After the caller destroyed its objects: the director's nodes, then the classes.
inline void Stop()
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->DestroyAll();
    SetIsWorldPlaying(false);
    Object::CleanupAllClasses();
    DestroyAnimationModuleInterface(GetIAnimation());
    SetIAnimation(nullptr);
    OstraEngine::Animation::CleanupGenericAnimationBindingCache();
    Object::StaticDestroy();
}
} // namespace AnimatorWorld
