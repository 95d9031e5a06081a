/*
 * Turns a game object's transform hierarchy and a human description into an avatar constant, and
 * holds a few string and path helpers. BuildAvatar drives the work: GenerateAvatarMap checks the
 * input and lists the transforms, and the order of that list becomes the node order of the avatar
 * skeleton. From the list come the skeleton and its poses, then either a human made by BuildHuman
 * or a root-motion chain, and Avatar::SetAsset copies the result out of a temporary allocator.
 * Errors travel as text, an empty one meaning success. RemoveAllNoneHumanLeaf and TPoseMatch stand
 * apart from the build: one prunes a transform list, the other compares a hierarchy with a
 * finished constant.
 */
#include "Runtime/Animation/AvatarBuilder.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/Core/Hand.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

// Hashes the text and enters it in the table under the hash, so that FindString can turn the key
// back. Insert keeps the first text of an id: if two texts shared a hash, both would get the same
// key and read back as the first.
uint32_t ProccessString(TOSMap& table, const core::string& text)
{
    const uint32_t key = trelim::HashKeyString(text.c_str());
    table.Insert(key, text);
    return key;
}

// An unknown key gives an empty string, which cannot be told from a key whose text is itself
// empty.
core::string FindString(const TOSMap& table, uint32_t key)
{
    const char* text = table.Find(key);
    return text != nullptr ? core::string(text) : core::string();
}

// An empty end stands for the state machine's own: "Idle" and "Run" give "Idle -> Run", an empty
// source gives "Entry -> Run", an empty destination "Idle -> Exit".
core::string BuildTransitionName(const core::string& source, const core::string& destination)
{
    core::string name(source.empty() ? core::string("Entry") : source);
    name += " -> ";
    name += destination.empty() ? core::string("Exit") : destination;
    return name;
}

core::string FileName(const core::string& path)
{
    std::string text(path.c_str(), path.size());
    // Backslashes become slashes before the path is split, so Art\Hero.fbx is taken apart as
    // Art/Hero.fbx and gives Hero.fbx.
    std::replace(text.begin(), text.end(), '\\', '/');
    return core::string(GetLastPathNameComponent(StandardizePathName(text)).c_str());
}

core::string FileNameNoExt(const core::string& path)
{
    // The folders are dropped before the extension, so a dot in a folder name cannot be taken for
    // the start of an extension.
    const core::string name = FileName(path);
    return core::string(DeletePathNameExtension(std::string(name.c_str(), name.size())).c_str());
}

namespace AvatarBuilder
{
namespace
{
// The first entry with this human name, or null. The pointer leads into the description's own list
// and holds only as long as that list is unchanged.
const HumanBone* FindHumanBone(const HumanDescription& description, const char* humanName)
{
    for (const HumanBone& bone : description.m_Human)
        if (bone.m_HumanName == humanName)
            return &bone;
    return nullptr;
}

// Looks up by name and not by path, so of several transforms sharing a name the one listed first
// is found; -1 for none.
int FindTransform(const NamedTransforms& transforms, const OstraStr& name)
{
    for (size_t i = 0; i < transforms.size(); ++i)
        if (transforms[i].name == name)
            return (int)i;
    return -1;
}

// The collected transform of a human-trait bone, null when the description or the list lacks it.
Transform* GetTransform(int bone, const HumanDescription& description, const NamedTransforms& transforms,
                        const std::vector<OstraStr>& boneNames)
{
    // Goes from the bone number to its human name, from there to the transform name the
    // description gives, and from that to the list entry. A miss at either lookup gives null.
    const HumanBone* human = FindHumanBone(description, boneNames[bone].c_str());
    if (human == nullptr)
        return nullptr;
    const int index = FindTransform(transforms, human->m_BoneName);
    return index < 0 ? nullptr : transforms[index].transform;
}

// Walks depth first and enters a parent before its children: A with children B and D, and C under
// B, gives A, B, C, D. BuildHuman and the root-motion chain rely on a parent's index being lower
// than its child's.
void Collect(Transform& transform, Transform& root, NamedTransforms& transforms, const std::vector<OstraStr>& names)
{
    const OstraStr name(transform.GetName());
    // An empty name list lets everything in. Otherwise the name alone decides, so a transform
    // elsewhere in the hierarchy with a listed name is entered too.
    if (names.empty() || std::find(names.begin(), names.end(), name) != names.end())
    {
        NamedTransform entry;
        entry.name = name;
        entry.path = OstraStr(CalculateTransformPath(transform, &root).c_str());
        entry.transform = &transform;
        transforms.push_back(entry);
    }
    // The children are visited even when this transform was left out, so a listed name below an
    // unlisted one is still found.
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        Collect(transform.GetChild(i), root, transforms, names);
}

// Pi / 180: 90 degrees become 1.5708 radians.
const float kDegreesToRadians = 0.017453292f;

// The human over the avatar skeleton: the mapped nodes with their ancestors up to the hips, below a
// node standing for the hips' parent; hands where fingers are mapped; axes, colliders and the
// description's limits set up from the global reference pose.
trelim::human::Human* BuildHuman(const HumanDescription& description, const NamedTransforms& transforms,
                                 const trelim::skeleton::Skeleton& skeleton, const trelim::skeleton::SkeletonPose& global,
                                 trelim::memory::Allocator& allocator)
{
    using namespace trelim::skeleton;
    const int n = (int)transforms.size();
    const std::vector<OstraStr> boneNames = HumanTrait::GetBoneName();
    // Per avatar node its body bone, left and right finger bone (-1 for none).
    std::vector<int> maps[3] = {std::vector<int>(n, -1), std::vector<int>(n, -1), std::vector<int>(n, -1)};
    // Group 0 is the body, 1 the left hand, 2 the right hand. Bone b of a group has the trait
    // number starts[group] + b, so finger bones count from 0 within their hand.
    const int starts[3] = {0, HumanTrait::kLeftFingerBoneStart, HumanTrait::kRightFingerBoneStart};
    const int counts[3] = {HumanTrait::kBodyBoneCount, HumanTrait::kFingerBoneCount, HumanTrait::kFingerBoneCount};
    const HumanBone* humanBones[HumanTrait::BoneCount] = {};
    for (int group = 0; group < 3; ++group)
        for (int b = 0; b < counts[group]; ++b)
        {
            const HumanBone* human = FindHumanBone(description, boneNames[starts[group] + b].c_str());
            // Kept by trait number for the limit pass at the end, which then needs no second
            // lookup by name. Bones the description lacks stay null.
            humanBones[starts[group] + b] = human;
            if (human == nullptr)
                continue;
            for (int i = 0; i < n; ++i)
                if (transforms[i].name == human->m_BoneName)
                    maps[group][i] = b;
        }
    bool hasHand[3] = {true, false, false};
    int hips = -1;
    std::vector<bool> selected(n, false);
    int mappedCount = 0;
    for (int i = 0; i < n; ++i)
    {
        hasHand[1] = hasHand[1] || maps[1][i] >= 0;
        hasHand[2] = hasHand[2] || maps[2][i] >= 0;
        // Body bone 0 is the hips. The code below uses this index without testing it, so
        // BuildHuman must only run on input that IsValidHuman has accepted.
        if (maps[0][i] == 0)
            hips = i;
    }
    for (int i = 0; i < n; ++i)
    {
        if (maps[0][i] < 0 && maps[1][i] < 0 && maps[2][i] < 0)
            continue;
        ++mappedCount;
        // Marks the way from a mapped node up to the hips, so unmapped nodes between two bones
        // stay in and the human skeleton has no gaps. With Hips 1, Spacer 2 and Spine 3, starting
        // from 3 marks 3, 2 and 1, and node 0 above the hips stays out.
        for (int node = i; node >= 0; node = skeleton.m_Node[node].m_ParentId)
        {
            selected[node] = true;
            if (node == hips)
                break;
        }
    }
    const int selectedCount = (int)std::count(selected.begin(), selected.end(), true);
    // One node more than selected, for the hips' parent at index 0, and axes only for mapped
    // nodes: hips, spacer and spine with two of them mapped make 4 nodes and 2 axes.
    Skeleton* humanSkeleton = CreateSkeleton(selectedCount + 1, mappedCount, allocator);
    const int hipsParent = skeleton.m_Node[hips].m_ParentId;
    // Node 0 carries the id of the hips' parent so that the loop below finds it as the hips'
    // parent by id.
    humanSkeleton->m_ID[0] = hipsParent >= 0 ? skeleton.m_ID[hipsParent] : 0;
    humanSkeleton->m_Node[0].m_ParentId = -1;
    humanSkeleton->m_Node[0].m_AxesId = -1;
    int next = 1, axes = 0;
    for (int i = 0; i < n; ++i)
    {
        if (!selected[i])
            continue;
        const int parent = skeleton.m_Node[i].m_ParentId;
        humanSkeleton->m_ID[next] = skeleton.m_ID[i];
        // Node numbers differ between the two skeletons, so the parent is looked up by id. That
        // works on the half-filled skeleton because a parent comes earlier in the list and already
        // has its id written.
        humanSkeleton->m_Node[next].m_ParentId = parent >= 0 ? SkeletonFindNode(*humanSkeleton, skeleton.m_ID[parent]) : -1;
        const bool mapped = maps[0][i] >= 0 || maps[1][i] >= 0 || maps[2][i] >= 0;
        // Axes are handed out in node order, 0 to mappedCount - 1; a node that only bridges two
        // bones gets -1.
        humanSkeleton->m_Node[next].m_AxesId = mapped ? axes++ : -1;
        ++next;
    }
    SkeletonPose* humanPose = CreateSkeletonPose<math::trsX>(*humanSkeleton, allocator);
    trelim::human::Human* human = trelim::human::CreateHuman(humanSkeleton, humanPose, 0, (uint32_t)mappedCount, allocator);
    // Null from here is reported by BuildAvatar as "out of memory".
    if (human == nullptr)
        return nullptr;
    trelim::hand::Hand* hands[3] = {nullptr, nullptr, nullptr};
    // A hand exists only when at least one of its fingers is mapped to a listed transform;
    // otherwise the human goes without it.
    if (hasHand[1])
    {
        hands[1] = trelim::hand::CreateHand(allocator);
        human->m_LeftHand = hands[1];
        human->m_HasLeftHand = true;
    }
    if (hasHand[2])
    {
        hands[2] = trelim::hand::CreateHand(allocator);
        human->m_RightHand = hands[2];
        human->m_HasRightHand = true;
    }
    for (int i = 0; i < n; ++i)
    {
        // The bone index arrays hold node numbers of the human skeleton and not of the avatar
        // skeleton, hence the lookup by id.
        const int node = SkeletonFindNode(*humanSkeleton, skeleton.m_ID[i]);
        if (maps[0][i] >= 0)
            human->m_HumanBoneIndex[maps[0][i]] = node;
        for (int group = 1; group < 3; ++group)
            if (maps[group][i] >= 0)
                hands[group]->m_HandBoneIndex[maps[group][i]] = node;
    }
    human->m_ArmTwist = description.m_ArmTwist;
    human->m_ForeArmTwist = description.m_ForeArmTwist;
    human->m_UpperLegTwist = description.m_UpperLegTwist;
    human->m_LegTwist = description.m_LegTwist;
    human->m_ArmStretch = description.m_ArmStretch;
    human->m_LegStretch = description.m_LegStretch;
    human->m_FeetSpacing = description.m_FeetSpacing;
    human->m_HasTDoF = description.m_HasTranslationDoF;

    SkeletonPose* reference = CreateSkeletonPose<math::trsX>(*humanSkeleton, allocator);
    // The setup steps below work on global transforms, so the reference is filled from the global
    // pose and not from the local one.
    SkeletonPoseCopy(skeleton, global, *humanSkeleton, *reference);
    reference->m_X[0] = math::trsX();
    trelim::human::HumanAdjustMass(human);
    trelim::human::HumanSetupAxes(human, reference);
    trelim::human::HumanSetupCollider(human, reference);
    if (hands[1] != nullptr)
        trelim::hand::HandSetupAxes(hands[1], reference, humanSkeleton, true);
    if (hands[2] != nullptr)
        trelim::hand::HandSetupAxes(hands[2], reference, humanSkeleton, false);

    // This has to come after the axes setup: the description's limits are meant to replace the
    // ones in the axes, and a setup run later could overwrite them.
    for (int group = 0; group < 3; ++group)
        for (int b = 0; b < counts[group]; ++b)
        {
            const HumanBone* bone = humanBones[starts[group] + b];
            // Only a limit marked as modified is taken over; other bones keep the limits their
            // axes already have.
            if (bone == nullptr || !bone->m_Limit.m_Modified)
                continue;
            const int node = group == 0 ? human->m_HumanBoneIndex[b] : (hands[group] != nullptr ? hands[group]->m_HandBoneIndex[b] : -1);
            if (node < 0)
                continue;
            const int axesId = humanSkeleton->m_Node[node].m_AxesId;
            if (axesId < 0)
                continue;
            math::Limit& limit = humanSkeleton->m_AxesArray[axesId].m_Limit;
            // The description gives degrees and the axes hold radians: a minimum of -40 becomes
            // about -0.698.
            limit.m_Min = math::_float3(bone->m_Limit.m_Min.x * kDegreesToRadians, bone->m_Limit.m_Min.y * kDegreesToRadians,
                                        bone->m_Limit.m_Min.z * kDegreesToRadians);
            limit.m_Max = math::_float3(bone->m_Limit.m_Max.x * kDegreesToRadians, bone->m_Limit.m_Max.y * kDegreesToRadians,
                                        bone->m_Limit.m_Max.z * kDegreesToRadians);
        }
    return human;
}

// The transform relative to its parent, as the reference and default poses hold it.
math::trsX LocalOf(const Transform& transform)
{
    return math::trsX(transform.GetLocalPosition(), transform.GetLocalRotation(), transform.GetLocalScale());
}
} // namespace

// The transform itself is a candidate too, not just what lies below it. Entries are appended, so a
// caller who wants a fresh list has to clear it first, and paths are counted from the topmost
// transform even when the walk starts lower.
void GetAllChildren(Transform& transform, NamedTransforms& transforms, const std::vector<OstraStr>& names)
{
    Collect(transform, transform.GetRoot(), transforms, names);
}

// Judges the description alone, without a hierarchy, and stops at the first failure, whose text
// goes into message. On success message is left as it was.
bool IsValidHumanDescription(const HumanDescription& description, std::string& message)
{
    const std::vector<OstraStr> boneNames = HumanTrait::GetBoneName();
    for (int bone = 0; bone < HumanTrait::kBodyBoneCount; ++bone)
        if (HumanTrait::RequiredBone(bone) && FindHumanBone(description, boneNames[bone].c_str()) == nullptr)
        {
            message = Format("Required human bone '%s' not found", boneNames[bone].c_str());
            return false;
        }
    const std::vector<HumanBone>& bones = description.m_Human;
    for (size_t j = 0; j < bones.size(); ++j)
    {
        if (bones[j].m_BoneName.empty())
            continue;
        // Comparing only with later entries meets each pair once.
        for (size_t later = j + 1; later < bones.size(); ++later)
            if (bones[later].m_HumanName == bones[j].m_HumanName)
            {
                message = Format("Found duplicate human bone '%s' with transform '%s' and '%s'", bones[j].m_HumanName.c_str(),
                                 bones[later].m_BoneName.c_str(), bones[j].m_BoneName.c_str());
                return false;
            }
    }
    for (size_t k = 0; k < bones.size(); ++k)
    {
        // Entries without a transform are passed over here because two unassigned bones would
        // otherwise both have the empty name and count as duplicates.
        if (bones[k].m_BoneName.empty())
            continue;
        for (size_t later = k + 1; later < bones.size(); ++later)
            if (bones[later].m_BoneName == bones[k].m_BoneName)
            {
                // One transform can carry only one human bone: "Arm" given for both a left and a
                // right arm bone is refused here.
                message = Format("Found duplicate transform '%s' for human bone '%s' and '%s'", bones[k].m_BoneName.c_str(),
                                 bones[later].m_HumanName.c_str(), bones[k].m_HumanName.c_str());
                return false;
            }
    }
    // A limit that replaces the defaults becomes the axes' limit: a NaN or infinity there would
    // spread into every pose the muscles make.
    for (const HumanBone& bone : bones)
    {
        const SkeletonBoneLimit& limit = bone.m_Limit;
        if (!limit.m_Modified)
            continue;
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(limit.m_Min[c]) || !std::isfinite(limit.m_Max[c]))
            {
                message = Format("Human bone '%s' has a limit that is not a finite number", bone.m_HumanName.c_str());
                return false;
            }
    }
    return true;
}

// Judges the description against the listed transforms: required bones, the hips' parent, the
// order of the bones in the hierarchy, and gaps in the list. BuildHuman depends on what is
// established here.
bool IsValidHuman(const HumanDescription& description, const NamedTransforms& transforms, Transform& root, std::string& message)
{
    const std::vector<OstraStr> boneNames = HumanTrait::GetBoneName();
    for (int bone = 0; bone < HumanTrait::kBodyBoneCount; ++bone)
    {
        if (!HumanTrait::RequiredBone(bone))
            continue;
        const HumanBone* human = FindHumanBone(description, boneNames[bone].c_str());
        if (human == nullptr)
        {
            message = Format("Required human bone '%s' not found", boneNames[bone].c_str());
            return false;
        }
        if (FindTransform(transforms, human->m_BoneName) < 0)
        {
            message = Format("Transform '%s' for human bone '%s' not found", human->m_BoneName.c_str(), boneNames[bone].c_str());
            return false;
        }
    }
    // The hips are used below without a null test, so bone 0 has to be among the required bones
    // the loop above has just found.
    Transform* hips = GetTransform(0, description, transforms, boneNames);
    if (hips->GetParent() == nullptr)
    {
        message = Format("Hips bone '%s' must have a parent", hips->GetName());
        return false;
    }
    // The human skeleton's node 0 takes its id from the hips' parent, so that parent has to be one
    // of the avatar's nodes.
    if (FindTransform(transforms, OstraStr(hips->GetParent()->GetName())) < 0)
    {
        message = Format("Hips bone parent '%s' must be included in the HumanDescription Skeleton", hips->GetParent()->GetName());
        return false;
    }
    for (int bone = 0; bone < HumanTrait::BoneCount; ++bone)
    {
        Transform* transform = GetTransform(bone, description, transforms, boneNames);
        if (transform == nullptr)
            continue;
        int ancestor = HumanTrait::GetParent(bone);
        // Climbs past optional bones, since the description may lack them, to the nearest ancestor
        // that must be there. A bone with no such ancestor, like the topmost one, has nothing to
        // be checked against.
        while (ancestor != -1 && !HumanTrait::RequiredBone(ancestor))
            ancestor = HumanTrait::GetParent(ancestor);
        if (ancestor == -1)
            continue;
        Transform* required = GetTransform(ancestor, description, transforms, boneNames);
        // The child comes first in this call: the bone's transform must lie below the transform of
        // its required ancestor, or be the same one.
        if (required != nullptr && !IsChildOrSameTransform(*transform, *required))
        {
            message = Format("Transform '%s' is not an ancestor of '%s'", required->GetName(), transform->GetName());
            return false;
        }
    }
    for (const NamedTransform& entry : transforms)
    {
        Transform* parent = entry.transform->GetParent();
        // The root and its direct children are exempt, so the root itself may be missing from the
        // list. Deeper down a gap is refused: with A and C listed but not B between them, C would
        // get parent -1 in BuildAvatar and be cut off from A.
        if (entry.transform == &root || parent == nullptr || parent == &root)
            continue;
        if (FindTransform(transforms, OstraStr(parent->GetName())) < 0)
        {
            message = Format("Transform '%s' parent '%s' must be included in the HumanDescription Skeleton", entry.name.c_str(),
                             parent->GetName());
            return false;
        }
    }
    return true;
}

// Fills transforms with the future skeleton nodes and returns an error text, empty on success. The
// checks that need no list run first; a failure there leaves the caller's list as it was, while a
// failure of the last check leaves it filled.
std::string GenerateAvatarMap(GameObject& gameObject, NamedTransforms& transforms, const HumanDescription& description,
                              AvatarType avatarType, bool useSkeletonNames)
{
    std::string message;
    const bool human = avatarType == kAvatarTypeHuman;
    if (human && !IsValidHumanDescription(description, message))
        return message;
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return Format("GameObject '%s' has no transform", gameObject.GetName());
    Transform& root = transform->GetRoot();
    // Node paths are counted from the topmost transform, so the object has to be that transform
    // itself.
    if (&root != transform)
        return Format("GameObject '%s' must be the top most parent when you create the Avatar, found '%s'", transform->GetName(),
                      root.GetName());
    NamedTransforms all;
    // An unfiltered list of the hierarchy, used only to tell whether the hips or the root-motion
    // transform exist at all before the name filter is applied.
    GetAllChildren(*transform, all, std::vector<OstraStr>());
    if (human)
    {
        const std::vector<OstraStr> boneNames = HumanTrait::GetBoneName();
        if (GetTransform(0, description, all, boneNames) == nullptr)
        {
            const HumanBone* hips = FindHumanBone(description, "Hips");
            return Format("Transform '%s' for human bone '%s' not found", hips != nullptr ? hips->m_BoneName.c_str() : "", "Hips");
        }
    }
    else if (!description.m_RootMotionBoneName.empty() && FindTransform(all, description.m_RootMotionBoneName) < 0)
    {
        return Format("Cannot find root motion transform '%s'", description.m_RootMotionBoneName.c_str());
    }
    // Stays empty when the filter is off or the description has no skeleton, and an empty list
    // makes the walk below take the whole hierarchy.
    std::vector<OstraStr> names;
    if (useSkeletonNames)
        for (const SkeletonBone& bone : description.m_Skeleton)
            names.push_back(bone.m_Name);
    transforms.clear();
    GetAllChildren(*transform, transforms, names);
    // The hierarchy check is made on the filtered list, because that is the one the skeleton is
    // built from.
    if (human && !IsValidHuman(description, transforms, root, message))
        return message;
    return std::string();
}

// Returns an error text, empty on success. The avatar is changed by the SetAsset call near the end
// and nowhere before, so a failed build leaves it as it was.
std::string BuildAvatar(Avatar& avatar, GameObject& gameObject, const HumanDescription& description, const Options& options)
{
    NamedTransforms transforms;
    std::string message = GenerateAvatarMap(gameObject, transforms, description, options.avatarType, options.useSkeletonNames);
    // Reached when the name filter matched nothing; the code below counts on having at least a
    // node 0.
    if (message.empty() && transforms.empty())
        message = "no transform to build the Avatar from";
    if (!message.empty())
        return Format("AvatarBuilder '%s': %s", gameObject.GetName(), message.c_str());

    using namespace trelim::skeleton;
    // Everything built here lives in this local allocator and goes with it on return, so the
    // avatar must end up with a copy.
    trelim::memory::ChainedAllocator allocator(trelim::memory::kAvatarBuildBlockSize);
    TOSMap table;
    // The number of transforms also sets the size of the block reserved below: 100 of them ask for
    // 100 * 2048 + 65536 = 270336 bytes.
    const int n = (int)transforms.size();
    // One block for the whole constant: its offsets must not span distant allocations.
    allocator.Reserve((size_t)n * 2048 + 65536);
    // The avatar skeleton is made without axes; those belong to the human skeleton that BuildHuman
    // makes.
    Skeleton* skeleton = CreateSkeleton(n, 0, allocator);
    uint32_t* nameIDs = trelim::memory::ConstructArray<uint32_t>(allocator, (size_t)n, 0u);
    for (int i = 0; i < n; ++i)
    {
        int parent = -1;
        for (int j = 0; j < n; ++j)
            if (transforms[j].transform == transforms[i].transform->GetParent())
                parent = j;
        skeleton->m_Node[i].m_ParentId = parent;
        skeleton->m_Node[i].m_AxesId = -1;
        // The node's id is the hash of its path, and the table keeps the path for turning it back.
        // The name hash below is kept only as a number and not entered in the table.
        skeleton->m_ID[i] = ProccessString(table, core::string(transforms[i].path.c_str()));
        nameIDs[i] = trelim::HashKeyString(transforms[i].name.c_str());
    }
    SkeletonPose* reference = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
    // The scene's local pose goes in first and the description's entries after it, so where both
    // have a value the description wins.
    if (options.readLocalPose)
        for (int i = 0; i < n; ++i)
            reference->m_X[i] = LocalOf(*transforms[i].transform);
    for (size_t j = 0; j < description.m_Skeleton.size(); ++j)
    {
        const SkeletonBone& bone = description.m_Skeleton[j];
        int node = 0;
        // The first entry goes to node 0 whatever its name. Later ones are matched by name from
        // node 1 on, the first match taking the pose, and an entry that matches no node is passed
        // over.
        if (j > 0)
        {
            node = -1;
            for (int i = 1; i < n && node < 0; ++i)
                if (transforms[i].name == bone.m_Name)
                    node = i;
        }
        if (node >= 0)
            reference->m_X[node] = math::trsX(bone.m_Position, bone.m_Rotation, bone.m_Scale);
    }
    SkeletonPose* global = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
    SkeletonPoseComputeGlobal(*skeleton, *reference, *global);
    // The default pose is always the hierarchy's present local pose, while the reference pose may
    // come from the description, so the two can differ.
    SkeletonPose* defaults = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
    for (int i = 0; i < n; ++i)
        defaults->m_X[i] = LocalOf(*transforms[i].transform);

    // The root-motion chain: the node and its ancestors, root first.
    const bool humanoid = options.avatarType == kAvatarTypeHuman;
    // A human avatar gets a human and no chain, a generic one at most a chain: the root-motion
    // index below stays -1 for a humanoid even if a bone name is given.
    trelim::human::Human* human = humanoid ? BuildHuman(description, transforms, *skeleton, *global, allocator) : nullptr;
    if (humanoid && human == nullptr)
        return Format("AvatarBuilder '%s': %s", gameObject.GetName(), "out of memory");
    int rootMotion = humanoid || description.m_RootMotionBoneName.empty() ? -1 : FindTransform(transforms, description.m_RootMotionBoneName);
    Skeleton* chain = nullptr;
    SkeletonPose* chainPose = nullptr;
    math::trsX rootMotionX;
    if (rootMotion >= 0)
    {
        // The node's global transform in the reference pose, not the local one.
        rootMotionX = global->m_X[rootMotion];
        std::vector<int> selected;
        for (int node = rootMotion; node >= 0; node = skeleton->m_Node[node].m_ParentId)
            selected.push_back(node);
        // The walk collects from the node upwards, and sorting puts the root first because parents
        // have lower indices. Node 5 under 2 under 0 is collected as 5, 2, 0 and becomes 0, 2, 5,
        // giving chain nodes 0, 1, 2 with parents -1, 0, 1.
        std::sort(selected.begin(), selected.end());
        chain = CreateSkeleton((int)selected.size(), 0, allocator);
        for (size_t v = 0; v < selected.size(); ++v)
        {
            chain->m_Node[v].m_ParentId = (int32_t)v - 1;
            chain->m_Node[v].m_AxesId = -1;
            // The chain keeps the ids of the avatar skeleton, so its nodes can be matched with
            // that skeleton although their numbers differ.
            chain->m_ID[v] = skeleton->m_ID[selected[v]];
        }
        // The chain's pose is the reference pose of its nodes (each node's parent is the one before
        // it): a stored avatar without it would read back an empty pose and be refused.
        chainPose = CreateSkeletonPose<math::trsX>(*chain, allocator);
        for (size_t v = 0; chainPose != nullptr && v < selected.size(); ++v)
            chainPose->m_X[v] = reference->m_X[selected[v]];
    }
    trelim::animation::AvatarConstant* constant = trelim::animation::CreateAvatarConstant(
        skeleton, reference, defaults, human, chain, chain != nullptr ? rootMotion : -1, rootMotionX, allocator);
    if (constant == nullptr)
        return Format("AvatarBuilder '%s': %s", gameObject.GetName(), "out of memory");
    // These fields are not among the arguments above and have to be set before SetAsset, which
    // copies the constant as it stands.
    constant->m_RootMotionSkeletonPose = chainPose;
    constant->m_SkeletonNameIDCount = (uint32_t)n;
    constant->m_SkeletonNameIDArray = nameIDs;
    avatar.SetAsset(constant, table);
    return std::string();
}
} // namespace AvatarBuilder

namespace AvatarBuilder
{
// Makes one pass and drops transforms that are neither a bone nor have a listed child. Parents
// come before children, so a parent that loses its last child has already been passed: with only
// Hips a bone and Tail2 under Tail1, the first call drops Tail2 and the second Tail1. Repeat until
// it returns false to remove whole branches.
bool RemoveAllNoneHumanLeaf(NamedTransforms& transforms, const HumanDescription& description)
{
    bool removed = false;
    for (size_t i = 0; i < transforms.size();)
    {
        const Transform* transform = transforms[i].transform;
        bool hasListedChild = false;
        // Children are recognised by name, as elsewhere with this list; an entry without a
        // transform counts as having none.
        for (size_t c = 0; transform != nullptr && c < transform->GetChildrenCount() && !hasListedChild; ++c)
            hasListedChild = FindTransform(transforms, OstraStr(transform->GetChild(c).GetName())) >= 0;
        bool isBone = false;
        for (const HumanBone& bone : description.m_Human)
            isBone = isBone || bone.m_BoneName == transforms[i].name;
        if (!hasListedChild && !isBone)
        {
            // Erasing moves the next entry to position i, so i is advanced only when nothing was
            // removed.
            transforms.erase(transforms.begin() + (ptrdiff_t)i);
            removed = true;
        }
        else
            ++i;
    }
    return removed;
}

// Tells whether the hierarchy still stands in the avatar's reference pose. Findings are appended
// to the two texts and the result is read from them, so they must come in empty: text already
// there makes the answer false.
bool TPoseMatch(const trelim::animation::AvatarConstant& constant, const NamedTransforms& transforms, std::string& positionErrors,
                std::string& rotationErrors)
{
    // A constant without a human or without its pose has nothing to compare with and counts as a
    // match.
    if (!constant.isHuman() || constant.m_AvatarSkeleton.IsNull() || constant.m_Human->m_SkeletonPose.IsNull())
        return true;
    const trelim::human::Human& human = *constant.m_Human;
    const trelim::skeleton::Skeleton& avatarSkeleton = *constant.m_AvatarSkeleton;
    const trelim::skeleton::Skeleton& humanSkeleton = *human.m_Skeleton;
    const trelim::skeleton::SkeletonPose& reference = *human.m_SkeletonPose;
    trelim::memory::ChainedAllocator allocator(4096);
    trelim::skeleton::SkeletonPose* read = trelim::skeleton::CreateSkeletonPose<math::trsX>(avatarSkeleton, allocator);
    trelim::skeleton::SkeletonPose* readHuman = trelim::skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, allocator);
    // Entry i of the list is taken as node i of the avatar skeleton, so the list must have the
    // order the avatar was built with.
    for (size_t i = 0; i < transforms.size() && i < read->m_Count; ++i)
        if (transforms[i].transform != nullptr)
            read->m_X[i] = LocalOf(*transforms[i].transform);
    trelim::skeleton::SkeletonPoseCopy(avatarSkeleton, *read, humanSkeleton, *readHuman);

    // Nodes carrying a bone are judged by position only: their rotation is what the muscles hold.
    std::vector<bool> isBone(humanSkeleton.m_Count, false);
    auto flag = [&](int32_t node) {
        // Bones without a node hold -1, and the test also keeps an index beyond the skeleton from
        // writing outside the flags.
        if (node >= 0 && (uint32_t)node < humanSkeleton.m_Count)
            isBone[node] = true;
    };
    for (int32_t node : human.m_HumanBoneIndex)
        flag(node);
    for (const OffsetPtr<trelim::hand::Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
        if (!hand->IsNull())
            for (int32_t node : (*hand)->m_HandBoneIndex)
                flag(node);

    // Position errors are measured relative to the human's size; a scale of zero or less counts as
    // 1, so the division below is always defined.
    const float scale = human.m_Scale > 0.0f ? human.m_Scale : 1.0f;
    // Nodes before that of body bone 1 are not compared. If that bone has no node, the comparison
    // starts at node 0.
    const int32_t first = human.m_HumanBoneIndex[1] >= 0 ? human.m_HumanBoneIndex[1] : 0;
    for (uint32_t j = (uint32_t)first; j < humanSkeleton.m_Count && j < readHuman->m_Count && j < reference.m_Count; ++j)
    {
        // Leads from the human node back to the avatar node, whose transform gives the name for
        // the message. Where there is none the node is still compared, under an empty name.
        const int32_t avatarNode = j < constant.m_HumanSkeletonIndexCount ? constant.m_HumanSkeletonIndexArray[j] : -1;
        const char* name = avatarNode >= 0 && (size_t)avatarNode < transforms.size() ? transforms[avatarNode].name.c_str() : "";
        const Vector3f d = Vector3f(reference.m_X[j].t) - Vector3f(readHuman->m_X[j].t);
        // In thousandths of a unit at scale 1: a distance of 0.0015 gives 1.5 and is reported at
        // scale 1, but at scale 2 it gives 0.75 and passes.
        const float positionError = Magnitude(d) / scale * 1000.0f;
        if (positionError > 1.0f)
            positionErrors += Format("\t'%s' : position error = %f mm\n", name, positionError);
        if (isBone[j])
            continue;
        // The rotation that leads from the reference to the one read; it is the identity when they
        // agree.
        const Quaternionf delta = NormalizeSafe(Inverse(Quaternionf(reference.m_X[j].q)) * Quaternionf(readHuman->m_X[j].q));
        // The length of the vector part is the sine of half the angle, and being a length it is
        // the same for q and -q. Rounding can lift it just above 1, where the square root below
        // would give NaN, hence the min.
        const float s = std::min(1.0f, std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z));
        // A polynomial approximation of the arc sine, exactly 0 at s = 0. For s = 0.5 it gives
        // about 0.5233, which doubled and turned into degrees is 59.97, where the exact angle is
        // 60.
        const float asinS = 1.57046f - std::sqrt(1.0f - s) * (1.57046f - 0.202755f * s + 0.0472596f * s * s);
        const float rotationError = 2.0f * asinS * 57.29578f;
        if (rotationError > 0.05f)
            rotationErrors += Format("\t'%s' : rotation error = %f deg\n", name, rotationError);
    }
    return positionErrors.empty() && rotationErrors.empty();
}
} // namespace AvatarBuilder
