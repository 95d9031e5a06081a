#pragma once
// The avatar constant, the immutable description of one rig: its skeleton with bind and default
// poses, its human mapping, the index maps between the human and the avatar skeleton and the
// root-motion chain; and the per-instance records an animator makes from it.
#include <stdint.h>

#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Animation/Core/ValueMoves.h"

namespace trelim
{
namespace animation
{
struct MotionOutput;
struct AvatarConstant;

// Stored-form upgrades, run by the tolerant reader after the fields of an older constant are read.
void UpgradeAvatarRootMotionChain(AvatarConstant& constant, memory::Allocator& allocator);
void RebuildAvatarHumanReverseIndex(AvatarConstant& constant, memory::Allocator& allocator);

struct AvatarConstant
{
    OffsetPtr<skeleton::Skeleton> m_AvatarSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_AvatarSkeletonPose; // bind pose, local
    OffsetPtr<skeleton::SkeletonPose> m_DefaultPose;        // for nodes nothing animates
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<human::Human> m_Human; // a loaded constant always has one, its skeleton empty when not human
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray; // per human node, its avatar node
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray; // per avatar node, the human node or -1
    int32_t m_RootMotionBoneIndex = -1;
    math::trsX m_RootMotionBoneX;
    OffsetPtr<skeleton::Skeleton> m_RootMotionSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray; // per root-motion node, its avatar node

    bool isHuman() const { return !m_Human.IsNull() && !m_Human->m_Skeleton.IsNull() && m_Human->m_Skeleton->m_Count > 0; }

    // Accepts the old names of the avatar skeleton and its pose in the tolerant reader.
    static void InitializeClass();

    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
        transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        transfer.Transfer(m_DefaultPose, "m_DefaultPose");
        memory::TransferStoredArray(m_SkeletonNameIDArray, "m_SkeletonNameIDArray", m_SkeletonNameIDCount, transfer);
        transfer.Transfer(m_Human, "m_Human");
        memory::TransferStoredArray(m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray", m_HumanSkeletonIndexCount, transfer);
        memory::TransferStoredArray(m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray",
                          m_HumanSkeletonReverseIndexCount, transfer);
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
        transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        memory::TransferStoredArray(m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray", m_RootMotionSkeletonIndexCount,
                          transfer);
        transfer.Align();
        if constexpr (!math::IsBlobLayoutTransfer<TransferFunction>::value)
        {
            memory::Allocator* allocator = GetTransferAllocator(transfer);
            if (transfer.IsReading() && allocator != nullptr)
            {
                if (transfer.IsVersionSmallerOrEqual(1))
                    UpgradeAvatarRootMotionChain(*this, *allocator);
                if (transfer.IsVersionSmallerOrEqual(2))
                    RebuildAvatarHumanReverseIndex(*this, *allocator);
            }
        }
    }
};

struct AvatarInput
{
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1.0f;
    float m_FeetPivotActive = 1.0f;
    bool m_StabilizeFeet = false;
    bool m_LayersAffectMassCenter = false;
    // The animator's switch, copied in before each evaluation.
    bool m_LinearVelocityBlending = false;
    bool m_FeetIKActive = false;
};

// The state an animator keeps across frames; recorded and restored as a blob.
struct AvatarMemory
{
    math::trsX m_AvatarX;
    math::trsX m_LeftFootX;
    math::trsX m_RightFootX;
    math::_float3 m_Pivot;
    float m_PivotWeight = 0.5f;
    uint8_t m_FirstEval = 1;
    uint8_t m_SkeletonPoseOutputReady = 0;

    static const char* GetTypeString() { return "AvatarMemory"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AvatarX, "m_AvatarX");
        transfer.Transfer(m_LeftFootX, "m_LeftFootX");
        transfer.Transfer(m_RightFootX, "m_RightFootX");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_PivotWeight, "m_PivotWeight");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
        transfer.Align();
    }
};

// Scratch of one evaluation; the three poses are over the human skeleton of a human avatar.
struct AvatarWorkspace
{
    skeleton::SkeletonPose* m_HumanLocalPose = nullptr;
    skeleton::SkeletonPose* m_HumanGlobalPose = nullptr;
    skeleton::SkeletonPose* m_HumanWorkPose = nullptr;
    math::trsX m_FrameAvatarX;
    bool m_ComputeHints = false;
    bool m_RunIK = false;
    bool m_WritePending = false;
};

// The values, mask and motion output belong to the controller's bindings; the animator's binding
// step fills them.
struct AvatarOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValuesMask = nullptr;
    skeleton::SkeletonPose* m_SkeletonPoseOutput = nullptr;       // the avatar skeleton's local pose
    skeleton::SkeletonPoseAffine* m_GlobalSkeletonPose = nullptr; // for skinning without transforms
    MotionOutput* m_MotionOutput = nullptr;
    human::HumanPose* m_HumanPoseBaseLayer = nullptr;
    human::HumanPose* m_HumanPose = nullptr;
};

// The result of one playable node; null where not created.
struct AnimationNodeState
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValuesMask = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    human::HumanPose* m_HumanPose = nullptr;
    human::HumanPose* m_HumanPoseBaseLayer = nullptr;
};

// A controller's table of clips, filled by the bindings builder; this library only creates and
// releases it. What the per-value integers and the spare words hold is the builder's.
struct AnimationSet
{
    struct Clip
    {
        void* m_Clip = nullptr;
        int32_t m_Spare = 0;
        ClipBindings m_Bindings; // the seven index arrays are owned
    };

    uint32_t m_LayerCount = 0;
    uint32_t m_ClipCount = 0;
    Clip* m_ClipArray = nullptr;
    uint32_t m_ValueCount = 0;
    int32_t* m_ValueIndexArray = nullptr; // one per value, -1
    ValueArrayConstant* m_ValueConstant = nullptr;
    ValueArrayMask** m_LayerMaskArray = nullptr; // one per layer, owned
    int32_t m_Spare = -1;
    int32_t m_IntegerStride = -1; // for ValuesFromClip's int table
    bool m_HasMotionCurves = false;
};

// The human index maps are built from the human's skeleton (with a human), the root-motion index
// map from the root-motion skeleton (without one, for a root-motion node other than -1). The
// skeletons, poses and human stay the caller's.
AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* skeletonPose,
                                     skeleton::SkeletonPose* defaultPose, human::Human* human,
                                     skeleton::Skeleton* rootMotionSkeleton, int rootMotionBoneIndex,
                                     const math::trsX& rootMotionBoneX, memory::Allocator& allocator);
void ClearAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);
// Releases the index maps Create made and the record; null is accepted.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

AvatarInput* CreateAvatarInput(const AvatarConstant* constant, memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(const AvatarConstant* constant, memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
// With `hasTransformHierarchy` the local pose is made only for a constant with a human record and
// avatar nodes; without it whenever there are avatar nodes. Both human poses come with a human
// record, so a loaded non-human constant gets them too.
AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool hasTransformHierarchy, bool, memory::Allocator& allocator);
// Destroys everything the output holds, bindings included.
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);
// The motion output (with `withMotion`), values and mask the controller's bindings fill.
void AllocateAvatarOuputForBindings(AvatarOutput* output, bool withMotion, const ValueArrayConstant* layout, memory::Allocator& allocator);
// Releases them and leaves the three pointers null.
void DeallocateAvatarOuputForBindings(AvatarOutput* output, memory::Allocator& allocator);

// Values and mask for the layout; a motion output with `withMotion` or `isHuman`; with `isHuman` a
// human pose, and a base-layer one unless the layers affect the mass centre.
AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant& layout, bool withMotion, bool isHuman,
                                             bool layersAffectMassCenter, memory::Allocator& allocator);
void DestroyAnimationNodeState(AnimationNodeState* state, memory::Allocator& allocator);
// Values, mask, the motion output by its groups, and with `isHuman` the human poses by the mask
// (the base-layer pose when both states have one). Both states are made for one layout.
void CopyAnimationNodeState(const AnimationNodeState* source, AnimationNodeState* target, bool hasRootMotion, bool isHuman,
                            const bitset<66u>& humanMask);

// Zeroed clip records, per-value integers of -1 and null layer masks; empty arrays stay null.
AnimationSet* CreateAnimationSet(uint32_t clipCount, uint32_t layerCount, uint32_t valueCount, memory::Allocator& allocator);
// Releases the layer masks, every clip's bindings, the arrays and the value layout.
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator);

// Whether a loaded constant's records agree: valid skeletons, poses of their skeleton's node count,
// name ids for every avatar node (or none), a valid human, index maps of their skeleton's length
// whose entries are nodes of the skeleton they point into (-1 only in the reverse human map, for an
// avatar node outside the human), and a root-motion
// node of the avatar skeleton or -1. Owners refuse a constant that fails.
bool IsValidAvatarConstant(const AvatarConstant& constant);
} // namespace animation
} // namespace trelim
