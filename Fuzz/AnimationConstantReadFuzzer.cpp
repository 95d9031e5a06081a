// Random bytes read as a stored animation constant (a clip, a muscle clip or an avatar) through
// the streamed and the tolerant readers, in either byte order, into a chained allocator as an
// owner reads it; a constant the validator accepts is then used: clips sampled forward, backward
// and at +infinity, muscle clips turned into poses and their delta values refreshed, avatars given
// their instance records and a pose written from values.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-3: 0 a
// clip, 1 a muscle clip, 2 or 3 an avatar), the rest is the stored constant.
#include <stddef.h>
#include <stdint.h>

#include <limits>
#include <vector>

#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/ValueMoves.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

using namespace trelim::animation;

namespace
{
template<class T, bool kSwap>
void ReadStreamed(dynamic_array<uint8_t>& bytes, T& constant, trelim::memory::Allocator& allocator)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    read.SetUserData(&allocator);
    read.Transfer(constant, "Base");
    read.GetCachedReader().End();
}

template<class T>
void ReadSafe(dynamic_array<uint8_t>& bytes, bool swap, T& constant, trelim::memory::Allocator& allocator)
{
    static TypeTree* tree = [] {
        TypeTree* t = new TypeTree();
        T layout;
        GenerateTypeTreeForValue(layout, "Base", *t, kNoTransferInstructionFlags);
        return t;
    }();
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree->Root(), 0, bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    read.SetUserData(&allocator);
    read.InitRead(source);
    read.Transfer(constant, "Base");
    read.GetCachedReader().End();
}

template<class T>
T* Read(uint8_t mode, dynamic_array<uint8_t>& bytes, trelim::memory::ChainedAllocator& constants)
{
    T* constant = trelim::memory::Construct<T>(constants);
    const bool swap = (mode & 1) != 0;
    if (mode & 2)
        ReadSafe(bytes, swap, *constant, constants);
    else if (swap)
        ReadStreamed<T, true>(bytes, *constant, constants);
    else
        ReadStreamed<T, false>(bytes, *constant, constants);
    return constant;
}

const float kTimes[] = {0.0f, 0.5f, 3.0f, -1.0f, std::numeric_limits<float>::infinity()};

void UseClip(const Clip& clip, trelim::memory::Allocator& instances)
{
    ClipMemory* memory = CreateClipMemory(clip, instances);
    ClipOutput* output = CreateClipOutput(clip, instances);
    ClipInput input;
    for (float t : kTimes)
    {
        input.time = t;
        EvaluateClip(clip, input, *memory, *output);
        for (uint32_t i = 0; i <= GetClipCurveCount(clip); ++i)
            EvaluateClipAtIndex(clip, input, *memory, i);
    }
    DestroyClipOutput(output, instances);
    DestroyClipMemory(memory, instances);
}

void UseMuscleClip(ClipMuscleConstant& constant, trelim::memory::Allocator& instances)
{
    const Clip& clip = *constant.m_Clip;
    ClipMemory* memory = CreateClipMemory(clip, instances);
    ClipOutput* output = CreateClipOutput(clip, instances);
    ClipInput input;
    trelim::human::HumanPose pose;
    for (float t : kTimes)
    {
        input.time = t;
        EvaluateClip(clip, input, *memory, *output);
        GetHumanPose(constant, output->values, pose);
    }
    GetHumanPose(constant, constant.m_ValueArrayDelta.Get(), pose);
    InitClipMuscleDeltaValues(constant);
    InitClipMuscleDeltaPose(constant);
    HasMotionCurves(constant);
    HasRootCurves(constant);
    DestroyClipOutput(output, instances);
    DestroyClipMemory(memory, instances);
}

// Values for every avatar node: node i takes position, rotation and scale i.
struct NodeValues
{
    uint32_t m_PositionCount = 0, m_QuaternionCount = 0, m_ScaleCount = 0;
    std::vector<math::_float3> m_PositionValues, m_ScaleValues;
    std::vector<math::_float4> m_QuaternionValues;
};

struct ChainPose
{
    std::vector<math::trsX> m_X;
};

void UseAvatar(const AvatarConstant& constant, trelim::memory::Allocator& instances)
{
    AvatarWorkspace* workspace = CreateAvatarWorkspace(&constant, instances);
    AvatarOutput* output = CreateAvatarOutput(&constant, false, false, instances);
    if (output->m_SkeletonPoseOutput != nullptr && !constant.m_DefaultPose.IsNull())
    {
        const trelim::skeleton::Skeleton& skeleton = *constant.m_AvatarSkeleton;
        NodeValues values;
        values.m_PositionValues.resize(skeleton.m_Count);
        values.m_QuaternionValues.resize(skeleton.m_Count);
        values.m_ScaleValues.resize(skeleton.m_Count);
        std::vector<SkeletonTQSMap> map(skeleton.m_Count);
        for (uint32_t i = 0; i < skeleton.m_Count; ++i)
            map[i].m_TIndex = map[i].m_QIndex = map[i].m_SIndex = (int32_t)i;
        const int32_t* humanIndex = constant.m_HumanSkeletonReverseIndexArray.Get();
        ValueFromSkeletonPose(skeleton, *constant.m_DefaultPose, map.data(), values);
        SkeletonPoseFromValue(skeleton, *constant.m_DefaultPose, values, map.data(), *output->m_SkeletonPoseOutput,
                              constant.isHuman() ? humanIndex : nullptr, true);
        // The root-motion chain from its last node up, through its map into the avatar.
        const uint32_t chainNodes = constant.m_RootMotionSkeletonIndexCount;
        if (chainNodes != 0)
        {
            ChainPose chain;
            chain.m_X.resize(chainNodes);
            SkeletonPoseFromValueRecursive(*constant.m_RootMotionSkeleton, *constant.m_DefaultPose, values, map.data(),
                                           constant.m_RootMotionSkeletonIndexArray.Get(), chain, (int)chainNodes - 1, -1);
        }
    }
    DestroyAvatarOutput(output, instances);
    DestroyAvatarWorkspace(workspace, instances);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialized = [] {
        InitializeAnimationCore();
        return true;
    }();
    (void)initialized;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);

    trelim::memory::ChainedAllocator constants(trelim::memory::kConstantBlockSize);
    constants.Reserve(bytes.size() + 64);
    trelim::memory::TrelimAllocator instances(kMemAnimation);
    switch ((mode >> 2) & 3)
    {
        case 0:
        {
            Clip* clip = Read<Clip>(mode, bytes, constants);
            if (IsValidClip(*clip))
                UseClip(*clip, instances);
            break;
        }
        case 1:
        {
            ClipMuscleConstant* constant = Read<ClipMuscleConstant>(mode, bytes, constants);
            if (IsValidClipMuscleConstant(*constant))
                UseMuscleClip(*constant, instances);
            break;
        }
        default:
        {
            AvatarConstant* constant = Read<AvatarConstant>(mode, bytes, constants);
            if (IsValidAvatarConstant(*constant))
                UseAvatar(*constant, instances);
            break;
        }
    }
    return 0;
}
