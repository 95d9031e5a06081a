#include "Tools/DemoGame/DemoGameAvatars.h"

#include <string>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Resources/ResourceManager.h"
#include "Tests/Support/SameFileReferences.h"

namespace
{
// Local identifiers past the materials' and shaders'.
enum
{
    kHumanAvatarID = 1301,
    kGenericAvatarID = 1302
};

Transform* Node(const char* name, Transform* parent, const Vector3f& position)
{
    Transform* transform = CreateGameObject(name, "Transform", nullptr).QueryComponent<Transform>();
    if (parent != nullptr)
        transform->SetParent(parent, Transform::kLocalValuesStay);
    transform->SetLocalPosition(position);
    return transform;
}

void Map(HumanDescription& description, const char* human, const std::string& transform)
{
    HumanBone bone{OstraStr(human)};
    bone.m_BoneName = transform.c_str();
    description.m_Human.push_back(bone);
}
} // namespace

void MakeDemoAvatars(ResourceManager& resources, TestSupport::SameFileReferences& references, std::vector<std::pair<long long, Object*>>& writes,
                     std::vector<Object*>& made)
{
    // A T-pose in metres facing +z, left at -x (the AnimationGame script builds the same one).
    Transform* root = Node("Rig", nullptr, Vector3f(0, 0, 0));
    Transform* hips = Node("Hips", root, Vector3f(0, 1, 0));
    Transform* spine = Node("Spine", hips, Vector3f(0, 0.1f, 0));
    Transform* chest = Node("Chest", spine, Vector3f(0, 0.15f, 0));
    Node("Head", chest, Vector3f(0, 0.35f, 0));
    HumanDescription human;
    Map(human, "Hips", "Hips");
    Map(human, "Spine", "Spine");
    Map(human, "Chest", "Chest");
    Map(human, "Head", "Head");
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
        Map(human, (side + "UpperArm").c_str(), side + "Arm");
        Map(human, (side + "LowerArm").c_str(), side + "Elbow");
        Map(human, (side + "Hand").c_str(), side + "Wrist");
        Map(human, (side + "UpperLeg").c_str(), side + "Thigh");
        Map(human, (side + "LowerLeg").c_str(), side + "Knee");
        Map(human, (side + "Foot").c_str(), side + "Ankle");
    }
    HumanDescription generic;
    generic.m_RootMotionBoneName = "Hips";
    struct Made
    {
        const char* name;
        const char* resource;
        long long pathID;
        const HumanDescription* description;
        AvatarType type;
    } avatars[] = {{"Demo/HumanAvatar", "demo/humanavatar", kHumanAvatarID, &human, kAvatarTypeHuman},
                   {"Demo/GenericAvatar", "demo/genericavatar", kGenericAvatarID, &generic, kAvatarTypeGeneric}};
    for (const Made& m : avatars)
    {
        Avatar* avatar = static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        avatar->Reset();
        avatar->SetName(m.name);
        AvatarBuilder::Options options;
        options.avatarType = m.type;
        options.readLocalPose = true;
        const std::string error = AvatarBuilder::BuildAvatar(*avatar, *root->GetGameObjectPtr(), *m.description, options);
        if (!error.empty())
            fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        resources.AddResource(m.resource, PPtr<Object>(avatar));
        references.pathIDs[avatar->GetInstanceID()] = m.pathID;
        writes.push_back(std::make_pair(m.pathID, (Object*)avatar));
        made.push_back(avatar);
    }
    DestroyObjectHighLevel(root->GetGameObjectPtr());
}
