/*
 * Builds both avatars from one temporary rig of game objects, the first with the human description
 * that the rig helper fills in, the second with a description that names only a root motion bone.
 * Each finished avatar is entered under a resource name and a fixed path ID, then handed to the
 * caller in one list for writing and another for destroying. The rig has to outlive both builds,
 * so it is destroyed last.
 */
#include "Tools/DemoGame/DemoGameAvatars.h"

#include <string>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Resources/ResourceManager.h"
#include "Tests/Animation/TPoseRig.h"
#include "Tests/Support/SameFileReferences.h"

namespace
{
// Local identifiers past the materials' and shaders'.
enum
{
    kHumanAvatarID = 1301,
    kGenericAvatarID = 1302
};
} // namespace

void MakeDemoAvatars(ResourceManager& resources, TestSupport::SameFileReferences& references, std::vector<std::pair<long long, Object*>>& writes,
                     std::vector<Object*>& made)
{
    // The AnimationGame script builds the same hierarchy.
    HumanDescription human;
    Transform* root = TPoseRig::Make("Rig", human);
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
        // The references and the write list must carry the same path ID, or the resource entry
        // would point at an ID under which the file holds no such avatar.
        references.pathIDs[avatar->GetInstanceID()] = m.pathID;
        writes.push_back(std::make_pair(m.pathID, (Object*)avatar));
        made.push_back(avatar);
    }
    DestroyObjectHighLevel(root->GetGameObjectPtr());
}
