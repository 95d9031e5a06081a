#pragma once
// A small humanoid hierarchy in a T-pose (metres, facing +z, left at -x): root -> Hips -> Spine ->
// Chest -> Head, arms from the chest and legs from the hips, 16 human bones mapped by the
// description. The demo's stored avatars, the avatar fuzzer and the avatar benchmarks build on it.
#include <string>

#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace TPoseRig
{
inline Transform* Node(const char* name, Transform* parent, const Vector3f& position)
{
    Transform* transform = CreateGameObject(name, "Transform", nullptr).QueryComponent<Transform>();
    if (parent != nullptr)
        transform->SetParent(parent, Transform::kLocalValuesStay);
    transform->SetLocalPosition(position);
    return transform;
}

inline void Map(HumanDescription& description, const char* human, const std::string& transform)
{
    HumanBone bone{OstraStr(human)};
    bone.m_BoneName = transform.c_str();
    description.m_Human.push_back(bone);
}

// The hierarchy's root (named `rootName`); `description` gets the 16 bones.
inline Transform* Make(const char* rootName, HumanDescription& description)
{
    Transform* root = Node(rootName, nullptr, Vector3f(0, 0, 0));
    Transform* hips = Node("Hips", root, Vector3f(0, 1, 0));
    Transform* spine = Node("Spine", hips, Vector3f(0, 0.1f, 0));
    Transform* chest = Node("Chest", spine, Vector3f(0, 0.15f, 0));
    Node("Head", chest, Vector3f(0, 0.35f, 0));
    Map(description, "Hips", "Hips");
    Map(description, "Spine", "Spine");
    Map(description, "Chest", "Chest");
    Map(description, "Head", "Head");
    for (int s = 0; s < 2; ++s)
    {
        const float x = s == 0 ? -1.0f : 1.0f;
        const std::string side = s == 0 ? "Left" : "Right";
        Transform* arm = Node((side + "Arm").c_str(), chest, Vector3f(x * 0.17f, 0.2f, 0));
        Transform* elbow = Node((side + "Elbow").c_str(), arm, Vector3f(x * 0.28f, 0, 0));
        Node((side + "Wrist").c_str(), elbow, Vector3f(x * 0.25f, 0, 0));
        Transform* thigh = Node((side + "Thigh").c_str(), hips, Vector3f(x * 0.09f, -0.05f, 0));
        Transform* knee = Node((side + "Knee").c_str(), thigh, Vector3f(0, -0.42f, 0));
        Node((side + "Ankle").c_str(), knee, Vector3f(0, -0.42f, 0));
        Map(description, (side + "UpperArm").c_str(), side + "Arm");
        Map(description, (side + "LowerArm").c_str(), side + "Elbow");
        Map(description, (side + "Hand").c_str(), side + "Wrist");
        Map(description, (side + "UpperLeg").c_str(), side + "Thigh");
        Map(description, (side + "LowerLeg").c_str(), side + "Knee");
        Map(description, (side + "Foot").c_str(), side + "Ankle");
    }
    return root;
}
} // namespace TPoseRig
