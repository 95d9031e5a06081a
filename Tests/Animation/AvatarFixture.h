#pragma once
// The object world the avatar tests run in: game objects, transforms and avatars registered, the
// human-trait lists built, every object a case made destroyed after it, and a small humanoid
// hierarchy with its description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Animation/AvatarWorld.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

class AvatarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AvatarWorld::Start();
    }
    void TearDown() override
    {
        DestroyObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    // The objects a case made, the last made first.
    void DestroyObjects()
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
    }

    // A new avatar named "Rig", destroyed after the case.
    Avatar* NewAvatar()
    {
        Avatar* avatar = static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(avatar->GetInstanceID());
        avatar->SetName("Rig");
        return avatar;
    }

    Transform& Node(const char* name, Transform* parent, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        Transform& transform = *go.QueryComponent<Transform>();
        if (parent != nullptr)
            transform.SetParent(parent, Transform::kLocalValuesStay);
        transform.SetLocalPosition(position);
        return transform;
    }

    // Root -> Hips -> Spine -> Chest -> Head; Hips -> LeftHip -> LeftLeg -> LeftKnee -> LeftFoot and the right
    // side; Chest -> LeftShoulder -> LeftArm -> LeftElbow -> LeftWrist and the right side.
    Transform& Humanoid()
    {
        Transform& root = Node("Root", nullptr);
        Transform& hips = Node("Hips", &root, Vector3f(0, 1, 0));
        Transform& spine = Node("Spine", &hips, Vector3f(0, 0.1f, 0));
        Transform& chest = Node("Chest", &spine, Vector3f(0, 0.2f, 0));
        Node("Head", &chest, Vector3f(0, 0.3f, 0));
        for (const char* side : {"Left", "Right"})
        {
            const std::string s(side);
            Transform& hip = Node((s + "Hip").c_str(), &hips);
            Transform& leg = Node((s + "Leg").c_str(), &hip);
            Transform& knee = Node((s + "Knee").c_str(), &leg, Vector3f(0, -0.4f, 0));
            Node((s + "Foot").c_str(), &knee, Vector3f(0, -0.4f, 0));
            Transform& shoulder = Node((s + "Shoulder").c_str(), &chest);
            Transform& arm = Node((s + "Arm").c_str(), &shoulder);
            Transform& elbow = Node((s + "Elbow").c_str(), &arm);
            Node((s + "Wrist").c_str(), &elbow);
        }
        return root;
    }

    static HumanBone Bone(const char* human, const char* transform)
    {
        HumanBone bone{OstraStr(human)};
        bone.m_BoneName = transform;
        return bone;
    }

    static HumanDescription HumanoidDescription()
    {
        HumanDescription d;
        const char* const pairs[][2] = {{"Hips", "Hips"},           {"Spine", "Spine"},         {"Head", "Head"},
                                        {"LeftUpperLeg", "LeftLeg"}, {"LeftLowerLeg", "LeftKnee"}, {"LeftFoot", "LeftFoot"},
                                        {"RightUpperLeg", "RightLeg"}, {"RightLowerLeg", "RightKnee"}, {"RightFoot", "RightFoot"},
                                        {"LeftUpperArm", "LeftArm"}, {"LeftLowerArm", "LeftElbow"}, {"LeftHand", "LeftWrist"},
                                        {"RightUpperArm", "RightArm"}, {"RightLowerArm", "RightElbow"}, {"RightHand", "RightWrist"}};
        for (const auto& pair : pairs)
            d.m_Human.push_back(Bone(pair[0], pair[1]));
        return d;
    }

    std::vector<int> m_Objects;
};
