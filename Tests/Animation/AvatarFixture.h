#pragma once
// The object world the avatar tests run in: game objects, transforms and avatars registered, the
// human-trait lists built, and every object a case made destroyed after it.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

class AvatarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_NamedObject();
        InitializeAnimationCore();
        RegisterClass_Avatar();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    void TearDown() override
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    // A new avatar named "Rig", destroyed after the case.
    Avatar* NewAvatar()
    {
        Avatar* avatar = static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(avatar->GetInstanceID());
        avatar->SetName("Rig");
        return avatar;
    }

    std::vector<int> m_Objects;
};
