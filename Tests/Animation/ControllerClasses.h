#pragma once
// The classes controller tests run on: the controllers' (override controllers too) and their clips',
// registered and initialised as the animation module does, and taken down with the objects a test
// left alive. A test registering message handlers of its own calls GameObject::InitializeMessageHandlers
// after the start.
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"

namespace TestSupport
{
inline void StartControllerClasses()
{
    Object::StaticInitialize();
    RegisterClass_NamedObject();
    InitializeAnimationCore();
    RegisterClass_RuntimeAnimatorController();
    RegisterClass_AnimatorController();
    RegisterClass_AnimatorOverrideController();
    RegisterClass_Motion();
    RegisterClass_AnimationClip();
    Object::InitializeAllClasses();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
}

// The objects still alive go first, the last made first.
inline void StopControllerClasses(const std::vector<int>& objects)
{
    for (size_t i = objects.size(); i-- > 0;)
        if (Object* object = Object::IDToPointer(objects[i]))
            DestroySingleObject(object);
    Object::CleanupAllClasses();
    Object::StaticDestroy();
}
} // namespace TestSupport
