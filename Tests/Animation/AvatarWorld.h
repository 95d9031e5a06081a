#pragma once
// The classes avatars live among (game objects, transforms, named objects, avatars, and the skinned
// meshes a flattened hierarchy keeps) registered and initialised, with the animation core's tables:
// the avatar tests, fuzzer and benchmarks start here.
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace AvatarWorld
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
    InitializeAnimationCore();
    RegisterClass_Avatar();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
}
} // namespace AvatarWorld
