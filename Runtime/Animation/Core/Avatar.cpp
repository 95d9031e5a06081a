/*
 * Builds, copies, checks and frees the constant that describes one rig and the records evaluated
 * from it, all in memory from an allocator the caller passes in. A record therefore has to be
 * destroyed with the allocator that made it. Skeletons are tied together by index maps: the
 * forward map is found through path ids and the reverse map is derived from it, so the forward one
 * has to exist first. Constants read in an older stored form get their missing chain or reverse
 * map here, and IsValidAvatarConstant is meant to run after that, since it refuses a human
 * constant whose reverse map is absent.
 */
#include "Runtime/Animation/Core/Avatar.h"

#include "Runtime/Animation/Core/MotionOutput.h"

#include <string.h>

#include "Runtime/Serialize/SafeBinaryRead.h"

namespace trelim
{
namespace animation
{
namespace
{
// A missing skeleton counts as one of no nodes, so the length checks and loops below need no null
// case of their own.
uint32_t NodeCount(const OffsetPtr<skeleton::Skeleton>& skeleton) { return skeleton.IsNull() ? 0 : skeleton->m_Count; }

// The entries start at 0, which reads as a real node, so callers overwrite the whole array before
// it is used. The result can be null and is tested by callers before they set a count.
int32_t* CreateIndexArray(uint32_t count, memory::Allocator& allocator)
{
    return memory::ConstructArray<int32_t>(allocator, count, 0, 4);
}

// Per source node, the destination node with the same path id; -1 throughout without a destination.
void BuildIndexArray(int32_t* out, const skeleton::Skeleton& source, const skeleton::Skeleton* destination)
{
    // Nodes are matched by path id, so a skeleton that has nodes but no id array cannot be
    // searched and the map becomes all -1, as with no destination. An empty skeleton needs no ids.
    if (destination != nullptr && (source.m_Count == 0 || !source.m_ID.IsNull()) &&
        (destination->m_Count == 0 || !destination->m_ID.IsNull()))
        skeleton::SkeletonBuildIndexArray(out, source, *destination);
    else
        for (uint32_t i = 0; i < source.m_Count; ++i)
            out[i] = -1;
}

// The bytes are copied as they stand, so T must be a type whose contents stay valid at another
// address. Null comes back for an empty source and for a failed allocation alike; callers derive
// the stored count from the returned pointer, not from the source alone.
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

// Frees only the block itself. Whatever the record points to must be released before, while its
// pointers can still be read.
template<class T>
void ReleaseRecord(memory::Allocator& allocator, T* pointer)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
}

void ReleaseBindings(ClipBindings& bindings, memory::Allocator& allocator)
{
    for (int16_t* array : {bindings.m_PositionBindings, bindings.m_QuaternionBindings, bindings.m_EulerBindings,
                           bindings.m_RotationOrders, bindings.m_ScaleBindings, bindings.m_FloatBindings, bindings.m_IntBindings})
        ReleaseRecord(allocator, array);
    // The record sits inside a larger array that outlives this call, so it is reset and the freed
    // addresses do not stay behind in it.
    bindings = ClipBindings();
}

// A pose, when present, has one transform per node of its skeleton.
bool PoseFits(const OffsetPtr<skeleton::SkeletonPose>& pose, uint32_t nodes)
{
    // A pose of no nodes may come without a transform array. With nodes the array must exist,
    // because a matching count alone would let a reader index through null.
    return pose.IsNull() || (pose->m_Count == nodes && (nodes == 0 || !pose->m_X.IsNull()));
}

// The entries with `(uint32_t)entry + kAdd` above the bound. Groups of four are counted per lane,
// a loop of a known count the compiler turns into vector compares.
template<uint32_t kAdd>
uint32_t EntriesAbove(const int32_t* entries, uint32_t count, uint32_t bound)
{
    uint32_t lanes[4] = {0, 0, 0, 0};
    uint32_t i = 0;
    // Since i never passes count, the subtraction cannot wrap, whereas i + 4 could for a count
    // near 2^32. With 10 entries the groups start at 0 and 4, and the loop after it takes entries
    // 8 and 9.
    for (; count - i >= 4; i += 4)
    {
        const int32_t* group = entries + i;
        for (uint32_t k = 0; k < 4; ++k)
            lanes[k] += (uint32_t)group[k] + kAdd > bound ? 1u : 0u;
    }
    uint32_t above = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    for (; i < count; ++i)
        above += (uint32_t)entries[i] + kAdd > bound ? 1u : 0u;
    return above;
}

bool MapFits(const OffsetPtr<int32_t>& map, uint32_t count, uint32_t length, uint32_t targets, bool allowNone)
{
    // The stored count must equal the skeleton's node count exactly. An empty map may be null; its
    // pointer is then fetched below but no entry is read.
    if (count != length || (count != 0 && map.IsNull()))
        return false;
    // The faults counted over the whole map, without a branch an entry: an entry is a target below
    // `targets` or, where allowed, -1 (moved to 0, the targets to 1..targets; no int32 entry reaches
    // 2^31, so a bound of at most that puts every other negative entry above it).
    const int32_t* entries = map.Get();
    // With 5 targets the bound is 5: -1 becomes 0 and 4 becomes 5, which both pass, while 5
    // becomes 6 and -2 becomes 0xFFFFFFFF, which are both counted as faults.
    if (allowNone)
        return EntriesAbove<1>(entries, count, targets < 0x80000000u ? targets : 0x80000000u) == 0;
    // At or above the targets is above one less (every entry is above a bound of no targets).
    return targets == 0 ? count == 0 : EntriesAbove<0>(entries, count, targets - 1) == 0;
}
} // namespace

void AvatarConstant::InitializeClass()
{
    // The last argument has to stay equal to the name Transfer gives the field, or data stored
    // under the old name would no longer reach it.
    RegisterAllowNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterAllowNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

// Constants stored before the root-motion chain had its own skeleton used the whole avatar
// skeleton for it.
void UpgradeAvatarRootMotionChain(AvatarConstant& constant, memory::Allocator& allocator)
{
    // Called from Transfer for stored versions up to 1. Without a root-motion node or an avatar
    // skeleton there is nothing to take a chain from, and the constant stays as read.
    if (constant.m_RootMotionBoneIndex == -1 || constant.m_AvatarSkeleton.IsNull())
        return;
    const skeleton::Skeleton& source = *constant.m_AvatarSkeleton;
    skeleton::Skeleton* copy = memory::Construct<skeleton::Skeleton>(allocator);
    if (copy == nullptr)
        return;
    copy->m_Node = CopyArray(source.m_Node, source.m_Count, allocator);
    // The count follows the copied array, so a failed allocation leaves a chain of no nodes, not a
    // count over a null array. The ids on the next line use this count and are then skipped too.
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
            // If the transforms could not be allocated the pose has count 0, which PoseFits
            // refuses for a chain that has nodes, so the failure shows up in validation.
            pose->m_Count = pose->m_X.IsNull() ? 0 : bind.m_Count;
        }
        constant.m_RootMotionSkeletonPose = pose;
    }

    // The chain is a node-for-node copy of the avatar skeleton, so chain node 3 is avatar node 3
    // and the map is the identity. If it cannot be allocated its count is 0, which validation
    // takes as no map.
    int32_t* identity = CreateIndexArray(copy->m_Count, allocator);
    for (uint32_t i = 0; identity != nullptr && i < copy->m_Count; ++i)
        identity[i] = (int32_t)i;
    constant.m_RootMotionSkeletonIndexArray = identity;
    constant.m_RootMotionSkeletonIndexCount = identity != nullptr ? copy->m_Count : 0;
}

// Constants stored before the reverse map was kept get it rebuilt from the forward map.
void RebuildAvatarHumanReverseIndex(AvatarConstant& constant, memory::Allocator& allocator)
{
    // Called from Transfer for stored versions up to 2. Passing this test also proves that the
    // human and its skeleton are not null, which the dereferences below rely on.
    if (!constant.isHuman())
        return;
    const uint32_t avatarNodes = NodeCount(constant.m_AvatarSkeleton);
    const uint32_t humanNodes = constant.m_Human->m_Skeleton->m_Count;
    // The forward count comes from stored data, so it is capped at the human's node count. With 20
    // human nodes, a count of 18 gives 18 and the map is not read; a count of 25 gives 20, the
    // first 20 entries are read, and validation later refuses the length of 25.
    const uint32_t mapped = constant.m_HumanSkeletonIndexArray.IsNull()
                                ? 0
                                : (constant.m_HumanSkeletonIndexCount < humanNodes ? constant.m_HumanSkeletonIndexCount : humanNodes);
    int32_t* reverse = CreateIndexArray(avatarNodes, allocator);
    if (reverse != nullptr)
    {
        // Filled first so that the array holds defined entries, meaning no human node, even when
        // the forward map is not read.
        for (uint32_t j = 0; j < avatarNodes; ++j)
            reverse[j] = -1;
        // A forward map of the wrong length is refused by validation; only a whole one is read.
        if (mapped == humanNodes && !constant.m_AvatarSkeleton.IsNull())
            skeleton::SkeletonBuildReverseIndexArray(reverse, constant.m_HumanSkeletonIndexArray.Get(),
                                                     *constant.m_Human->m_Skeleton, *constant.m_AvatarSkeleton);
    }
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

    // Without an avatar skeleton the reverse map has length 0, and the forward map is still made,
    // with -1 for every human node.
    const uint32_t avatarNodes = skeleton != nullptr ? skeleton->m_Count : 0;
    if (human != nullptr && !human->m_Skeleton.IsNull())
    {
        const skeleton::Skeleton& humanSkeleton = *human->m_Skeleton;
        int32_t* index = CreateIndexArray(humanSkeleton.m_Count, allocator);
        if (index != nullptr)
        {
            BuildIndexArray(index, humanSkeleton, skeleton);
            constant->m_HumanSkeletonIndexArray = index;
            // The count is set only together with its array, so a failed allocation leaves both at
            // their empty defaults.
            constant->m_HumanSkeletonIndexCount = humanSkeleton.m_Count;
        }
        int32_t* reverse = CreateIndexArray(avatarNodes, allocator);
        if (reverse != nullptr)
        {
            // The reverse map is worked out from the forward map just built. If that one could not
            // be allocated, no avatar node is known to belong to the human and all read -1.
            if (index != nullptr && skeleton != nullptr)
                skeleton::SkeletonBuildReverseIndexArray(reverse, index, humanSkeleton, *skeleton);
            else
                for (uint32_t j = 0; j < avatarNodes; ++j)
                    reverse[j] = -1;
            constant->m_HumanSkeletonReverseIndexArray = reverse;
            constant->m_HumanSkeletonReverseIndexCount = avatarNodes;
        }
    }
    else if (human == nullptr && rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        // Reached only with no human record at all. A human record that lacks a skeleton gets
        // neither the human maps nor this one.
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
    // The map pointers are read out of the record, so they are released before the record itself.
    memory::Deallocate(allocator, constant->m_HumanSkeletonIndexArray);
    memory::Deallocate(allocator, constant->m_HumanSkeletonReverseIndexArray);
    memory::Deallocate(allocator, constant->m_RootMotionSkeletonIndexArray);
    allocator.Deallocate(constant);
}

// The constant is not read, so the record starts out the same for any rig.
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
    // The three poses are sized by the human skeleton, not the avatar's. For other rigs they stay
    // null, so code using them has to depend on the same condition.
    if (constant != nullptr && constant->isHuman() && !constant->m_AvatarSkeleton.IsNull())
    {
        const skeleton::Skeleton& humanSkeleton = *constant->m_Human->m_Skeleton;
        workspace->m_HumanLocalPose = skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, allocator);
        workspace->m_HumanGlobalPose = skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, allocator);
        workspace->m_HumanWorkPose = skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, allocator);
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    skeleton::DestroySkeletonPose(workspace->m_HumanLocalPose, allocator);
    skeleton::DestroySkeletonPose(workspace->m_HumanGlobalPose, allocator);
    skeleton::DestroySkeletonPose(workspace->m_HumanWorkPose, allocator);
    allocator.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool hasTransformHierarchy, bool, memory::Allocator& allocator)
{
    AvatarOutput* output = memory::Construct<AvatarOutput>(allocator, alignof(AvatarOutput));
    // Without a constant the caller still gets an output, with all its pointers null.
    if (output == nullptr || constant == nullptr)
        return output;
    const uint32_t avatarNodes = NodeCount(constant->m_AvatarSkeleton);
    const bool hasHuman = !constant->m_Human.IsNull();
    // What counts here is that a human record exists, not that isHuman() holds. A rig of 50 nodes
    // without a record gets no pose when transforms exist, and both the local and the global pose
    // when they do not.
    if (avatarNodes > 0 && (hasHuman || !hasTransformHierarchy))
        output->m_SkeletonPoseOutput = skeleton::CreateSkeletonPose<math::trsX>(*constant->m_AvatarSkeleton, allocator);
    if (avatarNodes > 0 && !hasTransformHierarchy)
        output->m_GlobalSkeletonPose = skeleton::CreateSkeletonPose<math::affineX>(*constant->m_AvatarSkeleton, allocator);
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
    // The bindings' part is released here as well, which is why DeallocateAvatarOuputForBindings
    // must leave null pointers if it ran earlier.
    DestroyValueArray(output->m_Values, allocator);
    DestroyValueArrayMask(output->m_ValuesMask, allocator);
    skeleton::DestroySkeletonPose(output->m_SkeletonPoseOutput, allocator);
    skeleton::DestroySkeletonPose(output->m_GlobalSkeletonPose, allocator);
    ReleaseRecord(allocator, output->m_MotionOutput);
    ReleaseRecord(allocator, output->m_HumanPoseBaseLayer);
    ReleaseRecord(allocator, output->m_HumanPose);
    allocator.Deallocate(output);
}

void AllocateAvatarOuputForBindings(AvatarOutput* output, bool withMotion, const ValueArrayConstant* layout, memory::Allocator& allocator)
{
    // The pointers are overwritten without a look at their old values, so an output that already
    // holds bindings must go through DeallocateAvatarOuputForBindings first. Without motion the
    // motion pointer is left as it was.
    if (withMotion)
        output->m_MotionOutput = memory::Construct<MotionOutput>(allocator, 8);
    output->m_Values = CreateValueArray(layout, allocator);
    output->m_ValuesMask = CreateValueArrayMask(layout, allocator);
}

void DeallocateAvatarOuputForBindings(AvatarOutput* output, memory::Allocator& allocator)
{
    ReleaseRecord(allocator, output->m_MotionOutput);
    DestroyValueArray(output->m_Values, allocator);
    DestroyValueArrayMask(output->m_ValuesMask, allocator);
    // Cleared because the output lives on: DestroyAvatarOutput would otherwise release the same
    // three records a second time.
    output->m_MotionOutput = nullptr;
    output->m_Values = nullptr;
    output->m_ValuesMask = nullptr;
}

AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant& layout, bool withMotion, bool isHuman,
                                             bool layersAffectMassCenter, memory::Allocator& allocator)
{
    AnimationNodeState* state = memory::Construct<AnimationNodeState>(allocator, alignof(AnimationNodeState));
    if (state == nullptr)
        return nullptr;
    state->m_Values = CreateValueArray(&layout, allocator);
    state->m_ValuesMask = CreateValueArrayMask(&layout, allocator);
    // A human state has a motion output even when no motion was asked for. With isHuman set,
    // withMotion clear and layers that affect the mass centre, the state gets a motion output and
    // one human pose, but no base-layer pose.
    if (withMotion || isHuman)
        state->m_MotionOutput = memory::Construct<MotionOutput>(allocator, 8);
    if (isHuman)
    {
        state->m_HumanPose = memory::Construct<human::HumanPose>(allocator, 8);
        if (!layersAffectMassCenter)
            state->m_HumanPoseBaseLayer = memory::Construct<human::HumanPose>(allocator, 8);
    }
    return state;
}

void DestroyAnimationNodeState(AnimationNodeState* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    DestroyValueArray(state->m_Values, allocator);
    DestroyValueArrayMask(state->m_ValuesMask, allocator);
    ReleaseRecord(allocator, state->m_MotionOutput);
    ReleaseRecord(allocator, state->m_HumanPose);
    ReleaseRecord(allocator, state->m_HumanPoseBaseLayer);
    allocator.Deallocate(state);
}

void CopyAnimationNodeState(const AnimationNodeState* source, AnimationNodeState* target, bool hasRootMotion, bool isHuman,
                            const bitset<66u>& humanMask)
{
    ValueArrayCopyWithMask(source->m_Values, source->m_ValuesMask, target->m_Values, target->m_ValuesMask);
    // The two states may have been created with different flags, so each optional record is copied
    // only when both have it. Otherwise the target's record keeps what it held.
    if (source->m_MotionOutput != nullptr && target->m_MotionOutput != nullptr)
        MotionOutputCopy(target->m_MotionOutput, source->m_MotionOutput, hasRootMotion, isHuman, humanMask);
    if (!isHuman)
        return;
    if (source->m_HumanPose != nullptr && target->m_HumanPose != nullptr)
        human::HumanPoseCopy(*target->m_HumanPose, *source->m_HumanPose, humanMask);
    if (source->m_HumanPoseBaseLayer != nullptr && target->m_HumanPoseBaseLayer != nullptr)
        human::HumanPoseCopy(*target->m_HumanPoseBaseLayer, *source->m_HumanPoseBaseLayer, humanMask);
}

AnimationSet* CreateAnimationSet(uint32_t clipCount, uint32_t layerCount, uint32_t valueCount, memory::Allocator& allocator)
{
    AnimationSet* set = memory::Construct<AnimationSet>(allocator, alignof(AnimationSet));
    if (set == nullptr)
        return nullptr;
    // The counts are stored before the arrays are allocated and stay set if an allocation fails,
    // so a count alone does not prove its array exists.
    set->m_LayerCount = layerCount;
    set->m_ClipCount = clipCount;
    set->m_ValueCount = valueCount;
    if (clipCount != 0)
        set->m_ClipArray =
            memory::ConstructArray<AnimationSet::Clip>(allocator, clipCount, AnimationSet::Clip(), alignof(AnimationSet::Clip));
    if (valueCount != 0)
        set->m_ValueIndexArray = memory::ConstructArray<int32_t>(allocator, valueCount, -1, 4);
    if (layerCount != 0)
        set->m_LayerMaskArray = memory::ConstructArray<ValueArrayMask*>(allocator, layerCount, nullptr, alignof(ValueArrayMask*));
    return set;
}

void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    // Masks and bindings are reached through the arrays, so they go before the arrays do. The null
    // tests are needed because a count can be non-zero beside an array that was never allocated.
    // The m_Clip pointers are not released.
    for (uint32_t i = 0; set->m_LayerMaskArray != nullptr && i < set->m_LayerCount; ++i)
        DestroyValueArrayMask(set->m_LayerMaskArray[i], allocator);
    for (uint32_t i = 0; set->m_ClipArray != nullptr && i < set->m_ClipCount; ++i)
        ReleaseBindings(set->m_ClipArray[i].m_Bindings, allocator);
    ReleaseRecord(allocator, set->m_ClipArray);
    ReleaseRecord(allocator, set->m_ValueIndexArray);
    ReleaseRecord(allocator, set->m_LayerMaskArray);
    // CreateAnimationSet leaves this null; a layout put in later belongs to the set and ends with
    // it.
    DestroyValueArrayConstant(set->m_ValueConstant, allocator);
    allocator.Deallocate(set);
}

bool IsValidAvatarConstant(const AvatarConstant& constant)
{
    // The skeletons are checked first because the node counts taken from them are the measure for
    // every pose and map below.
    for (const OffsetPtr<skeleton::Skeleton>* skeleton : {&constant.m_AvatarSkeleton, &constant.m_RootMotionSkeleton})
        if (!skeleton->IsNull() && !skeleton::IsValidSkeleton(**skeleton))
            return false;
    const uint32_t avatarNodes = NodeCount(constant.m_AvatarSkeleton);
    if (!PoseFits(constant.m_AvatarSkeletonPose, avatarNodes) || !PoseFits(constant.m_DefaultPose, avatarNodes))
        return false;
    // Name ids are all or nothing: for 50 avatar nodes the count is 0 or 50, and 50 needs its
    // array.
    if (constant.m_SkeletonNameIDCount != 0 &&
        (constant.m_SkeletonNameIDCount != avatarNodes || constant.m_SkeletonNameIDArray.IsNull()))
        return false;

    // A human record is checked even when its skeleton is empty, and before isHuman() and the node
    // count below rely on it.
    if (!constant.m_Human.IsNull() && !human::IsValidHuman(*constant.m_Human))
        return false;
    if (constant.isHuman())
    {
        const uint32_t humanNodes = constant.m_Human->m_Skeleton->m_Count;
        // Every human node has its avatar node (the pose copies write through this map unchecked);
        // avatar nodes outside the human read -1 in the reverse map.
        if (!MapFits(constant.m_HumanSkeletonIndexArray, constant.m_HumanSkeletonIndexCount, humanNodes, avatarNodes, false) ||
            !MapFits(constant.m_HumanSkeletonReverseIndexArray, constant.m_HumanSkeletonReverseIndexCount, avatarNodes,
                     humanNodes, true))
            return false;
    }
    else if (constant.m_HumanSkeletonIndexCount != 0 || constant.m_HumanSkeletonReverseIndexCount != 0)
    {
        // Without human nodes there is nothing to map, so a map length left in the constant
        // contradicts the rest of it.
        return false;
    }

    // With 50 avatar nodes, -1 and 0 to 49 pass, and -2 and 50 fail. The sign is tested before the
    // cast to unsigned. Without an avatar skeleton only -1 is accepted.
    if (constant.m_RootMotionBoneIndex != -1 &&
        (constant.m_RootMotionBoneIndex < 0 || (uint32_t)constant.m_RootMotionBoneIndex >= avatarNodes))
        return false;
    const uint32_t chainNodes = NodeCount(constant.m_RootMotionSkeleton);
    if (!PoseFits(constant.m_RootMotionSkeletonPose, chainNodes))
        return false;
    // A chain may come without a map, but a map that is there must be whole and may not contain
    // -1. BuildIndexArray writes -1 for a chain node with no avatar node at its path, so a
    // constant with such a chain is refused.
    if (constant.m_RootMotionSkeletonIndexCount != 0 &&
        !MapFits(constant.m_RootMotionSkeletonIndexArray, constant.m_RootMotionSkeletonIndexCount, chainNodes, avatarNodes, false))
        return false;
    return true;
}
} // namespace animation
} // namespace trelim
