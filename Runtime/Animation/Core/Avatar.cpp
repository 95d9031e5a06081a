#include "Runtime/Animation/Core/Avatar.h"

#include <string.h>

#include "Runtime/Serialize/SafeBinaryRead.h"

namespace trelim
{
namespace animation
{
namespace
{
uint32_t NodeCount(const OffsetPtr<skeleton::Skeleton>& skeleton) { return skeleton.IsNull() ? 0 : skeleton->m_Count; }

int32_t* CreateIndexArray(uint32_t count, memory::Allocator& allocator)
{
    return memory::ConstructArray<int32_t>(allocator, count, 0, 4);
}

// Per source node, the destination node with the same path id, or -1.
void BuildIndexArray(int32_t* out, const skeleton::Skeleton& source, const skeleton::Skeleton* destination)
{
    for (uint32_t i = 0; i < source.m_Count; ++i)
    {
        out[i] = -1;
        if (destination == nullptr || source.m_ID.IsNull() || destination->m_ID.IsNull())
            continue;
        for (uint32_t j = 0; j < destination->m_Count; ++j)
            if (destination->m_ID[j] == source.m_ID[i])
            {
                out[i] = (int32_t)j;
                break;
            }
    }
}

// Per destination node, the last source node mapped to it, or -1. Entries outside the
// destination map nothing (a loaded map is not trusted here).
void BuildReverseIndexArray(int32_t* out, uint32_t destinationCount, const int32_t* index, uint32_t sourceCount)
{
    for (uint32_t j = 0; j < destinationCount; ++j)
        out[j] = -1;
    for (uint32_t i = 0; i < sourceCount; ++i)
        if (index[i] >= 0 && (uint32_t)index[i] < destinationCount)
            out[index[i]] = (int32_t)i;
}

// A per-instance pose and its transforms in one allocation, so that the offset to them reaches
// whatever allocator an animator uses.
skeleton::SkeletonPose* CreatePose(uint32_t count, memory::Allocator& allocator)
{
    const size_t header = (sizeof(skeleton::SkeletonPose) + 15) & ~(size_t)15;
    void* memory = allocator.Allocate(header + (size_t)count * sizeof(math::trsX), 16);
    if (memory == nullptr)
        return nullptr;
    skeleton::SkeletonPose* pose = new (memory) skeleton::SkeletonPose();
    math::trsX* transforms = (math::trsX*)((uint8_t*)memory + header);
    for (uint32_t i = 0; i < count; ++i)
        new (transforms + i) math::trsX();
    if (count != 0)
        pose->m_X = transforms;
    pose->m_Count = count;
    return pose;
}

void DestroyPose(skeleton::SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose != nullptr)
        allocator.Deallocate(pose);
}

template<class T>
T* CopyArray(const OffsetPtr<T>& source, uint32_t count, memory::Allocator& allocator)
{
    if (source.IsNull() || count == 0)
        return nullptr;
    T* copy = memory::ConstructArray<T>(allocator, count, T());
    if (copy != nullptr)
        memcpy((void*)copy, source.Get(), count * sizeof(T));
    return copy;
}

template<class T>
void ReleaseRecord(memory::Allocator& allocator, T* pointer)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
}

// A pose, when present, has one transform per node of its skeleton.
bool PoseFits(const OffsetPtr<skeleton::SkeletonPose>& pose, uint32_t nodes)
{
    return pose.IsNull() || (pose->m_Count == nodes && (nodes == 0 || !pose->m_X.IsNull()));
}

bool MapFits(const OffsetPtr<int32_t>& map, uint32_t count, uint32_t length, uint32_t targets, bool allowNone)
{
    if (count != length || (count != 0 && map.IsNull()))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t entry = map[i];
        if (!(allowNone && entry == -1) && (entry < 0 || (uint32_t)entry >= targets))
            return false;
    }
    return true;
}
} // namespace

void AvatarConstant::InitializeClass()
{
    RegisterAllowNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterAllowNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

// Constants stored before the root-motion chain had its own skeleton used the whole avatar
// skeleton for it.
void UpgradeAvatarRootMotionChain(AvatarConstant& constant, memory::Allocator& allocator)
{
    if (constant.m_RootMotionBoneIndex == -1 || constant.m_AvatarSkeleton.IsNull())
        return;
    const skeleton::Skeleton& source = *constant.m_AvatarSkeleton;
    skeleton::Skeleton* copy = memory::Construct<skeleton::Skeleton>(allocator);
    if (copy == nullptr)
        return;
    copy->m_Node = CopyArray(source.m_Node, source.m_Count, allocator);
    copy->m_Count = copy->m_Node.IsNull() ? 0 : source.m_Count;
    copy->m_ID = CopyArray(source.m_ID, copy->m_Count, allocator);
    copy->m_AxesArray = CopyArray(source.m_AxesArray, source.m_AxesCount, allocator);
    copy->m_AxesCount = copy->m_AxesArray.IsNull() ? 0 : source.m_AxesCount;
    constant.m_RootMotionSkeleton = copy;

    if (!constant.m_AvatarSkeletonPose.IsNull())
    {
        const skeleton::SkeletonPose& bind = *constant.m_AvatarSkeletonPose;
        skeleton::SkeletonPose* pose = memory::Construct<skeleton::SkeletonPose>(allocator);
        if (pose != nullptr)
        {
            pose->m_X = CopyArray(bind.m_X, bind.m_Count, allocator);
            pose->m_Count = pose->m_X.IsNull() ? 0 : bind.m_Count;
        }
        constant.m_RootMotionSkeletonPose = pose;
    }

    int32_t* identity = CreateIndexArray(copy->m_Count, allocator);
    for (uint32_t i = 0; identity != nullptr && i < copy->m_Count; ++i)
        identity[i] = (int32_t)i;
    constant.m_RootMotionSkeletonIndexArray = identity;
    constant.m_RootMotionSkeletonIndexCount = identity != nullptr ? copy->m_Count : 0;
}

// Constants stored before the reverse map was kept get it rebuilt from the forward map.
void RebuildAvatarHumanReverseIndex(AvatarConstant& constant, memory::Allocator& allocator)
{
    if (!constant.isHuman())
        return;
    const uint32_t avatarNodes = NodeCount(constant.m_AvatarSkeleton);
    const uint32_t humanNodes = constant.m_Human->m_Skeleton->m_Count;
    const uint32_t mapped = constant.m_HumanSkeletonIndexArray.IsNull()
                                ? 0
                                : (constant.m_HumanSkeletonIndexCount < humanNodes ? constant.m_HumanSkeletonIndexCount : humanNodes);
    int32_t* reverse = CreateIndexArray(avatarNodes, allocator);
    if (reverse != nullptr)
        BuildReverseIndexArray(reverse, avatarNodes, constant.m_HumanSkeletonIndexArray.Get(), mapped);
    constant.m_HumanSkeletonReverseIndexArray = reverse;
    constant.m_HumanSkeletonReverseIndexCount = reverse != nullptr ? avatarNodes : 0;
}

AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* skeletonPose,
                                     skeleton::SkeletonPose* defaultPose, human::Human* human,
                                     skeleton::Skeleton* rootMotionSkeleton, int rootMotionBoneIndex,
                                     const math::trsX& rootMotionBoneX, memory::Allocator& allocator)
{
    AvatarConstant* constant = memory::Construct<AvatarConstant>(allocator, 8);
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton = skeleton;
    constant->m_AvatarSkeletonPose = skeletonPose;
    constant->m_DefaultPose = defaultPose;
    constant->m_Human = human;
    constant->m_RootMotionSkeleton = rootMotionSkeleton;
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;

    const uint32_t avatarNodes = skeleton != nullptr ? skeleton->m_Count : 0;
    if (human != nullptr && !human->m_Skeleton.IsNull())
    {
        const skeleton::Skeleton& humanSkeleton = *human->m_Skeleton;
        int32_t* index = CreateIndexArray(humanSkeleton.m_Count, allocator);
        if (index != nullptr)
        {
            BuildIndexArray(index, humanSkeleton, skeleton);
            constant->m_HumanSkeletonIndexArray = index;
            constant->m_HumanSkeletonIndexCount = humanSkeleton.m_Count;
        }
        int32_t* reverse = CreateIndexArray(avatarNodes, allocator);
        if (reverse != nullptr)
        {
            BuildReverseIndexArray(reverse, avatarNodes, index, index != nullptr ? humanSkeleton.m_Count : 0);
            constant->m_HumanSkeletonReverseIndexArray = reverse;
            constant->m_HumanSkeletonReverseIndexCount = avatarNodes;
        }
    }
    else if (human == nullptr && rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        int32_t* index = CreateIndexArray(rootMotionSkeleton->m_Count, allocator);
        if (index != nullptr)
        {
            BuildIndexArray(index, *rootMotionSkeleton, skeleton);
            constant->m_RootMotionSkeletonIndexArray = index;
            constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
        }
    }
    return constant;
}

void ClearAvatarConstant(AvatarConstant*, memory::Allocator&) {}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    memory::Deallocate(allocator, constant->m_HumanSkeletonIndexArray);
    memory::Deallocate(allocator, constant->m_HumanSkeletonReverseIndexArray);
    memory::Deallocate(allocator, constant->m_RootMotionSkeletonIndexArray);
    allocator.Deallocate(constant);
}

AvatarInput* CreateAvatarInput(const AvatarConstant*, memory::Allocator& allocator)
{
    return memory::Construct<AvatarInput>(allocator, 4);
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator) { ReleaseRecord(allocator, input); }

AvatarMemory* CreateAvatarMemory(const AvatarConstant*, memory::Allocator& allocator)
{
    return memory::Construct<AvatarMemory>(allocator, 8);
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator) { ReleaseRecord(allocator, memory); }

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& allocator)
{
    AvatarWorkspace* workspace = memory::Construct<AvatarWorkspace>(allocator, 8);
    if (workspace == nullptr)
        return nullptr;
    if (constant != nullptr && constant->isHuman() && !constant->m_AvatarSkeleton.IsNull())
    {
        const uint32_t humanNodes = constant->m_Human->m_Skeleton->m_Count;
        workspace->m_HumanLocalPose = CreatePose(humanNodes, allocator);
        workspace->m_HumanGlobalPose = CreatePose(humanNodes, allocator);
        workspace->m_HumanWorkPose = CreatePose(humanNodes, allocator);
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyPose(workspace->m_HumanLocalPose, allocator);
    DestroyPose(workspace->m_HumanGlobalPose, allocator);
    DestroyPose(workspace->m_HumanWorkPose, allocator);
    allocator.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool hasTransformHierarchy, bool, memory::Allocator& allocator)
{
    AvatarOutput* output = memory::Construct<AvatarOutput>(allocator, 4);
    if (output == nullptr || constant == nullptr)
        return output;
    const uint32_t avatarNodes = NodeCount(constant->m_AvatarSkeleton);
    const bool hasHuman = !constant->m_Human.IsNull();
    if (avatarNodes > 0 && (hasHuman || !hasTransformHierarchy))
        output->m_SkeletonPoseOutput = CreatePose(avatarNodes, allocator);
    if (hasHuman)
    {
        output->m_HumanPoseBaseLayer = memory::Construct<human::HumanPose>(allocator, 8);
        output->m_HumanPose = memory::Construct<human::HumanPose>(allocator, 8);
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyPose(output->m_SkeletonPoseOutput, allocator);
    ReleaseRecord(allocator, output->m_HumanPoseBaseLayer);
    ReleaseRecord(allocator, output->m_HumanPose);
    allocator.Deallocate(output);
}

bool IsValidAvatarConstant(const AvatarConstant& constant)
{
    for (const OffsetPtr<skeleton::Skeleton>* skeleton : {&constant.m_AvatarSkeleton, &constant.m_RootMotionSkeleton})
        if (!skeleton->IsNull() && !skeleton::IsValidSkeleton(**skeleton))
            return false;
    const uint32_t avatarNodes = NodeCount(constant.m_AvatarSkeleton);
    if (!PoseFits(constant.m_AvatarSkeletonPose, avatarNodes) || !PoseFits(constant.m_DefaultPose, avatarNodes))
        return false;
    if (constant.m_SkeletonNameIDCount != 0 &&
        (constant.m_SkeletonNameIDCount != avatarNodes || constant.m_SkeletonNameIDArray.IsNull()))
        return false;

    if (!constant.m_Human.IsNull() && !human::IsValidHuman(*constant.m_Human))
        return false;
    if (constant.isHuman())
    {
        const uint32_t humanNodes = constant.m_Human->m_Skeleton->m_Count;
        if (!MapFits(constant.m_HumanSkeletonIndexArray, constant.m_HumanSkeletonIndexCount, humanNodes, avatarNodes, true) ||
            !MapFits(constant.m_HumanSkeletonReverseIndexArray, constant.m_HumanSkeletonReverseIndexCount, avatarNodes,
                     humanNodes, true))
            return false;
    }
    else if (constant.m_HumanSkeletonIndexCount != 0 || constant.m_HumanSkeletonReverseIndexCount != 0)
    {
        return false;
    }

    if (constant.m_RootMotionBoneIndex != -1 &&
        (constant.m_RootMotionBoneIndex < 0 || (uint32_t)constant.m_RootMotionBoneIndex >= avatarNodes))
        return false;
    const uint32_t chainNodes = NodeCount(constant.m_RootMotionSkeleton);
    if (!PoseFits(constant.m_RootMotionSkeletonPose, chainNodes))
        return false;
    if (constant.m_RootMotionSkeletonIndexCount != 0 &&
        !MapFits(constant.m_RootMotionSkeletonIndexArray, constant.m_RootMotionSkeletonIndexCount, chainNodes, avatarNodes, false))
        return false;
    return true;
}
} // namespace animation
} // namespace trelim
