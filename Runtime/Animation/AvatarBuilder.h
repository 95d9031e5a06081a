#pragma once
// Builds an avatar's constant from a game object's transform hierarchy and a human description:
// the hierarchy collected depth first, checked against the description, then turned into the
// avatar skeleton (node ids the hashes of the paths below the root, recorded in the path table),
// its reference and default poses and either the human (bones, hands, axes, colliders, limits) or
// the root-motion chain. Failures are
// one line of text; nothing is thrown.
#include <string>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanDescription.h"

class GameObject;
class Transform;

enum AvatarType
{
    kAvatarTypeGeneric = 2,
    kAvatarTypeHuman = 3
};

namespace AvatarBuilder
{
struct Options
{
    AvatarType avatarType = kAvatarTypeGeneric;
    bool readLocalPose = false;    // start the reference pose from the current local transforms
    bool useSkeletonNames = false; // collect only the transforms the description's skeleton names
};

struct NamedTransform
{
    OstraStr name;
    OstraStr path; // below the avatar root; the root's is empty
    Transform* transform = nullptr;
};
typedef std::vector<NamedTransform> NamedTransforms;

// Empty on success; else "AvatarBuilder '<game object>': <message>", the avatar left untouched.
std::string BuildAvatar(Avatar& avatar, GameObject& gameObject, const HumanDescription& description, const Options& options);

// Collection and checks; the failure's message, or empty.
std::string GenerateAvatarMap(GameObject& gameObject, NamedTransforms& transforms, const HumanDescription& description,
                              AvatarType avatarType, bool useSkeletonNames);
bool IsValidHumanDescription(const HumanDescription& description, std::string& message);
bool IsValidHuman(const HumanDescription& description, const NamedTransforms& transforms, Transform& root, std::string& message);
// Depth first, children in order; a transform is taken when `names` is empty or holds its name,
// and its children are visited either way.
void GetAllChildren(Transform& transform, NamedTransforms& transforms, const std::vector<OstraStr>& names);
} // namespace AvatarBuilder

// The path table's entry of a text: its CRC-32, entered unless the key is there already.
uint32_t ProccessString(TOSMap& table, const core::string& text);
