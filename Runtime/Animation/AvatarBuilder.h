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
namespace trelim
{
namespace animation
{
struct AvatarConstant;
}
} // namespace trelim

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
// One pass dropping the collected leaves (no child in the list, by name) that are no description
// bone; parents left as leaves stay until the next pass. True when something went.
bool RemoveAllNoneHumanLeaf(NamedTransforms& transforms, const HumanDescription& description);
// Whether the hierarchy (the collected list, by avatar node) stands in the human's reference pose:
// positions within 1 mm (in units of the body scale), rotations of nodes without a bone within
// 0.05 degrees; each node off gets a line in the error texts. True for a generic constant.
bool TPoseMatch(const trelim::animation::AvatarConstant& constant, const NamedTransforms& transforms, std::string& positionErrors,
                std::string& rotationErrors);
} // namespace AvatarBuilder

// The path table's entry of a text: its CRC-32, entered unless the key is there already.
uint32_t ProccessString(TOSMap& table, const core::string& text);
// The text under the key, empty for a key never entered (nothing is entered by looking).
core::string FindString(const TOSMap& table, uint32_t key);
// "source -> destination", an empty source read as Entry and an empty destination as Exit.
core::string BuildTransitionName(const core::string& source, const core::string& destination);
// The last component of a path written with either slash, and the same without its extension.
core::string FileName(const core::string& path);
core::string FileNameNoExt(const core::string& path);
