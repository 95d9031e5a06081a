/*
 * Follows an avatar constant from its making to its end: it is built from skeletons and poses,
 * checked by IsValidAvatarConstant, stored, read back, upgraded from older layouts and copied as
 * one blob. The per-instance records made from it, and the value layouts, node states and
 * animation sets used beside it, are created, filled and destroyed while an allocator counts what
 * is still held. MakeSkeleton, MakePose and Rig supply the input; MakeStoredAvatar and
 * ExpectSameAvatar form a pair, so a value changed in the first has to be changed in the second.
 */
#include <gtest/gtest.h>

#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Serialize/Blobification/BlobWrite.h"

using namespace AnimationTest;
using namespace trelim;
using namespace trelim::animation;
using trelim::memory::ChainedAllocator;
using trelim::memory::Construct;
using trelim::memory::ConstructArray;
using trelim::memory::TrelimAllocator;

namespace
{
// The length of parents decides the node count, and ids is read at each of those indices, so both
// lists need the same length. A parent of -1 marks a root.
skeleton::Skeleton* MakeSkeleton(trelim::memory::Allocator& allocator, const std::vector<int32_t>& parents, const std::vector<uint32_t>& ids)
{
    skeleton::Skeleton* s = Construct<skeleton::Skeleton>(allocator);
    s->m_Count = (uint32_t)parents.size();
    s->m_Node = ConstructArray(allocator, parents.size(), skeleton::Node());
    s->m_ID = ConstructArray<uint32_t>(allocator, ids.size(), 0);
    for (size_t i = 0; i < parents.size(); ++i)
    {
        s->m_Node[i].m_ParentId = parents[i];
        s->m_ID[i] = ids[i];
    }
    return s;
}

// Each node's x translation is firstX plus its index, so one number tells both the pose and the
// node: 4 at node 3 belongs to a pose that starts at 1.
skeleton::SkeletonPose* MakePose(trelim::memory::Allocator& allocator, uint32_t count, float firstX)
{
    skeleton::SkeletonPose* pose = Construct<skeleton::SkeletonPose>(allocator);
    pose->m_Count = count;
    pose->m_X = ConstructArray(allocator, count, math::trsX());
    for (uint32_t i = 0; i < count; ++i)
        pose->m_X[i].t = Vector3f(firstX + (float)i, 0, 0);
    return pose;
}

// Four avatar nodes with ids 10-13; a human over two of them (ids 12 and 10).
struct Rig
{
    // These pointers own nothing: the records live in the allocator given to the constructor and
    // stay after the Rig is gone.
    skeleton::Skeleton* skeleton;
    skeleton::SkeletonPose* bind;
    skeleton::SkeletonPose* defaults;
    human::Human* human;

    explicit Rig(trelim::memory::Allocator& allocator, bool withHuman = true)
    {
        // Nodes 2 and 3 are siblings below node 1, and each parent comes before its children, as
        // the validator demands.
        skeleton = MakeSkeleton(allocator, {-1, 0, 1, 1}, {10, 11, 12, 13});
        bind = MakePose(allocator, 4, 1.0f);
        defaults = MakePose(allocator, 4, 5.0f);
        human = nullptr;
        if (withHuman)
        {
            human = Construct<human::Human>(allocator);
            // The human lists its ids in another order than the avatar, so a map that merely
            // counted up would be wrong: id 12 is avatar node 2 and id 10 is avatar node 0.
            human->m_Skeleton = MakeSkeleton(allocator, {-1, 0}, {12, 10});
            human->m_SkeletonPose = MakePose(allocator, 2, 0.0f);
            human->m_HumanBoneIndex[0] = 1;
        }
    }
};

// Indexed by human node and holding avatar nodes, as found through the ids the Rig gives both.
const int32_t kHumanIndex[] = {2, 0};
// The inverse over all four avatar nodes, with -1 where the human has no such node: ids 11 and 13.
const int32_t kReverseIndex[] = {1, -1, 0, -1};

TEST(Avatar, AnEmptyConstantHasNoMapsAndIsNotHuman)
{
    TrelimAllocator allocator(kMemAnimation);
    AvatarConstant* constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::trsX(), allocator);
    EXPECT_EQ(constant->m_SkeletonNameIDCount, 0u);
    EXPECT_EQ(constant->m_HumanSkeletonIndexCount, 0u);
    EXPECT_EQ(constant->m_HumanSkeletonReverseIndexCount, 0u);
    EXPECT_EQ(constant->m_RootMotionSkeletonIndexCount, 0u);
    EXPECT_TRUE(constant->m_HumanSkeletonIndexArray.IsNull());
    EXPECT_TRUE(constant->m_RootMotionSkeletonIndexArray.IsNull());
    EXPECT_FALSE(constant->isHuman());
    // A constant with nothing in it is valid, so callers have to ask isHuman or test the pointers
    // before using its parts.
    EXPECT_TRUE(IsValidAvatarConstant(*constant));

    AvatarOutput* output = CreateAvatarOutput(constant, true, false, allocator);
    EXPECT_EQ(output->m_SkeletonPoseOutput, nullptr);
    EXPECT_EQ(output->m_HumanPose, nullptr);
    EXPECT_EQ(output->m_HumanPoseBaseLayer, nullptr);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(constant, allocator);
    EXPECT_EQ(workspace->m_HumanLocalPose, nullptr);
    AvatarInput* input = CreateAvatarInput(constant, allocator);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_FeetPivotActive, 1.0f);
    AvatarMemory* memory = CreateAvatarMemory(constant, allocator);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_EQ(memory->m_FirstEval, 1);

    // The constant goes last, after the records made from it. The second round shows that each
    // Destroy accepts null.
    DestroyAvatarOutput(output, allocator);
    DestroyAvatarWorkspace(workspace, allocator);
    DestroyAvatarInput(input, allocator);
    DestroyAvatarMemory(memory, allocator);
    DestroyAvatarConstant(constant, allocator);
    DestroyAvatarOutput(nullptr, allocator);
    DestroyAvatarWorkspace(nullptr, allocator);
    DestroyAvatarInput(nullptr, allocator);
    DestroyAvatarMemory(nullptr, allocator);
    DestroyAvatarConstant(nullptr, allocator);
}

TEST(Avatar, HumanRigsMapTheirHumanAndOtherRigsTheirRootMotionChain)
{
    // The constant shares the rig's arena, as constants share their owner's block; the instance
    // records come from the memory manager, as an animator's do.
    TrackingAllocator constants;
    TrelimAllocator allocator(kMemAnimation);
    for (bool withHuman : {true, false})
    {
        // The rig comes from the untracked side of the arena, as the test never releases it. What
        // CreateAvatarConstant allocates itself is tracked, so DestroyAvatarConstant must release
        // exactly that.
        Rig rig(constants.Kept(), withHuman);
        // Ids 10 and 12 are avatar nodes 0 and 2, the map expected below when there is no human.
        skeleton::Skeleton* chain = MakeSkeleton(constants.Kept(), {-1, 0}, {10, 12});
        AvatarConstant* constant = CreateAvatarConstant(rig.skeleton, rig.bind, rig.defaults, rig.human, chain, 2,
                                                        math::trsX(), constants);
        EXPECT_EQ(constant->isHuman(), withHuman);
        EXPECT_TRUE(IsValidAvatarConstant(*constant)) << withHuman;
        if (withHuman)
        {
            ASSERT_EQ(constant->m_HumanSkeletonIndexCount, 2u);
            ASSERT_EQ(constant->m_HumanSkeletonReverseIndexCount, 4u);
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(constant->m_HumanSkeletonIndexArray[i], kHumanIndex[i]) << i;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(constant->m_HumanSkeletonReverseIndexArray[i], kReverseIndex[i]) << i;
            // A chain was passed here too, but a human rig gets no map for it.
            EXPECT_EQ(constant->m_RootMotionSkeletonIndexCount, 0u);
        }
        else
        {
            EXPECT_EQ(constant->m_HumanSkeletonIndexCount, 0u);
            EXPECT_TRUE(constant->m_HumanSkeletonReverseIndexArray.IsNull());
            ASSERT_EQ(constant->m_RootMotionSkeletonIndexCount, 2u);
            EXPECT_EQ(constant->m_RootMotionSkeletonIndexArray[0], 0);
            EXPECT_EQ(constant->m_RootMotionSkeletonIndexArray[1], 2);
            // The chain's map names avatar nodes only: the node count itself and -1 are refused.
            for (int32_t bad : {(int32_t)rig.skeleton->m_Count, -1})
            {
                constant->m_RootMotionSkeletonIndexArray[1] = bad;
                EXPECT_FALSE(IsValidAvatarConstant(*constant)) << bad;
            }
            // Back to a valid value before the constant is used to make the instance records.
            constant->m_RootMotionSkeletonIndexArray[1] = 2;
            EXPECT_TRUE(IsValidAvatarConstant(*constant));
        }

        // The instance records follow the rig: human poses only with a human record, and the
        // local pose with transforms only for a human rig.
        for (bool hierarchy : {true, false})
        {
            AvatarOutput* output = CreateAvatarOutput(constant, hierarchy, false, allocator);
            // The pose is missing in one case of the four: a hierarchy and no human.
            EXPECT_EQ(output->m_SkeletonPoseOutput != nullptr, withHuman || !hierarchy);
            if (output->m_SkeletonPoseOutput != nullptr)
            {
                EXPECT_EQ(output->m_SkeletonPoseOutput->m_Count, 4u);
            }
            EXPECT_EQ(output->m_HumanPose != nullptr, withHuman);
            EXPECT_EQ(output->m_HumanPoseBaseLayer != nullptr, withHuman);
            DestroyAvatarOutput(output, allocator);
        }
        AvatarWorkspace* workspace = CreateAvatarWorkspace(constant, allocator);
        EXPECT_EQ(workspace->m_HumanGlobalPose != nullptr, withHuman);
        if (withHuman)
        {
            EXPECT_EQ(workspace->m_HumanWorkPose->m_Count, 2u);
        }
        DestroyAvatarWorkspace(workspace, allocator);
        DestroyAvatarConstant(constant, constants);
    }
}

// Everything comes from the given allocator, so the constant stays usable after the local Rig ends
// and for as long as the allocator lives. ExpectSameAvatar looks for the values set here.
AvatarConstant* MakeStoredAvatar(ChainedAllocator& allocator)
{
    Rig rig(allocator);
    AvatarConstant* constant = CreateAvatarConstant(rig.skeleton, rig.bind, rig.defaults, rig.human, nullptr, 3,
                                                    math::trsX(Vector3f(0, 2, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)),
                                                    allocator);
    // The count has to be set along with the array: two names for four nodes are refused further
    // down. Only the last entry gets a value, the one a short read would lose.
    constant->m_SkeletonNameIDArray = ConstructArray<uint32_t>(allocator, 4, 0);
    constant->m_SkeletonNameIDCount = 4;
    constant->m_SkeletonNameIDArray[3] = 0xCAFEu;
    return constant;
}

// Validity is asserted first, because the checks that follow index into arrays directly. A failed
// assertion ends only this helper, not the test that called it.
void ExpectSameAvatar(const AvatarConstant& read)
{
    ASSERT_TRUE(IsValidAvatarConstant(read));
    ASSERT_TRUE(read.isHuman());
    EXPECT_EQ(read.m_AvatarSkeleton->m_Count, 4u);
    EXPECT_EQ(read.m_AvatarSkeleton->m_ID[3], 13u);
    // The bind pose starts at 1, so node 3 has 1 + 3 = 4; the default pose starts at 5.
    EXPECT_EQ(read.m_AvatarSkeletonPose->m_X[3].t.x, 4.0f);
    EXPECT_EQ(read.m_DefaultPose->m_X[0].t.x, 5.0f);
    EXPECT_EQ(read.m_SkeletonNameIDArray[3], 0xCAFEu);
    EXPECT_EQ(read.m_Human->m_HumanBoneIndex[0], 1);
    ASSERT_EQ(read.m_HumanSkeletonReverseIndexCount, 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read.m_HumanSkeletonReverseIndexArray[i], kReverseIndex[i]) << i;
    EXPECT_EQ(read.m_HumanSkeletonIndexArray[0], 2);
    EXPECT_EQ(read.m_RootMotionBoneIndex, 3);
    EXPECT_EQ(read.m_RootMotionBoneX.t.y, 2.0f);
}

TEST(Avatar, StoredFormRoundTripsAndCopiesAsOneBlob)
{
    ChainedAllocator source(4096);
    AvatarConstant* constant = MakeStoredAvatar(source);
    ExpectStoredRoundTrip(*constant, ExpectSameAvatar);

    ChainedAllocator destination(4096);
    // Pointers at both levels are listed, the constant's own and those inside its skeletons and
    // poses, because a nested offset left as it was would lead out of the copy.
    AvatarConstant* copy = ExpectBlobCopyHoldsItsTargets(*constant, destination, [](const AvatarConstant& c) {
        return std::vector<const void*>{c.m_AvatarSkeleton.Get(), c.m_AvatarSkeleton->m_Node.Get(), c.m_AvatarSkeletonPose->m_X.Get(),
                                        c.m_DefaultPose.Get(), c.m_SkeletonNameIDArray.Get(), c.m_Human.Get(),
                                        c.m_Human->m_Skeleton->m_ID.Get(), c.m_HumanSkeletonIndexArray.Get(),
                                        c.m_HumanSkeletonReverseIndexArray.Get()};
    });
    ASSERT_NE(copy, nullptr);
    // The eight-byte alignment of the transform has to survive the packing into one block.
    EXPECT_EQ((uintptr_t)&copy->m_RootMotionBoneX % 8, 0u);
    ExpectSameAvatar(*copy);
}

TEST(Avatar, StoredWithoutAHumanReadsAnEmptyOne)
{
    ChainedAllocator source(4096);
    Rig rig(source, false);
    AvatarConstant* constant = CreateAvatarConstant(rig.skeleton, rig.bind, rig.defaults, nullptr, nullptr, -1, math::trsX(), source);
    // A null human is stored as an empty record, so what comes back is a human with a skeleton of
    // no nodes. After loading, isHuman and not the pointer tells whether there is a human.
    dynamic_array<uint8_t> bytes = WriteStored(*constant, false);
    ChainedAllocator owner(4096);
    AvatarConstant* read = nullptr;
    ASSERT_TRUE(ReadStreamed(bytes, false, read, owner));
    ASSERT_FALSE(read->m_Human.IsNull());
    EXPECT_FALSE(read->isHuman());
    EXPECT_EQ(read->m_Human->m_Skeleton->m_Count, 0u);
    EXPECT_TRUE(IsValidAvatarConstant(*read));
    // A loaded non-human avatar still has a human record, so it gets the human poses.
    TrelimAllocator instances(kMemAnimation);
    AvatarOutput* output = CreateAvatarOutput(read, true, false, instances);
    EXPECT_NE(output->m_HumanPose, nullptr);
    EXPECT_NE(output->m_SkeletonPoseOutput, nullptr);
    DestroyAvatarOutput(output, instances);
}

// An avatar as older writers stored it: before version 3 without the reverse map, before
// version 2 without the root-motion chain, and in the oldest files under the old field names.
template<int kVersion, bool kOldNames>
struct OldAvatar
{
    // Borrowed, not owned: the old layout writes out the fields of a present-day constant.
    AvatarConstant* source = nullptr;

    // The same type name as the real record, so a reader takes the old layout for an
    // AvatarConstant.
    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AvatarConstant& c = *source;
        // The version travels with the stored layout and tells the reader what has to be rebuilt.
        transfer.SetVersion(kVersion);
        transfer.Transfer(c.m_AvatarSkeleton, kOldNames ? "m_Skeleton" : "m_AvatarSkeleton");
        transfer.Transfer(c.m_AvatarSkeletonPose, kOldNames ? "m_SkeletonPose" : "m_AvatarSkeletonPose");
        transfer.Transfer(c.m_DefaultPose, "m_DefaultPose");
        TransferOffsetPtr(c.m_SkeletonNameIDArray, "m_SkeletonNameIDArray", c.m_SkeletonNameIDCount, transfer);
        transfer.Transfer(c.m_Human, "m_Human");
        TransferOffsetPtr(c.m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray", c.m_HumanSkeletonIndexCount, transfer);
        if (kVersion >= 3)
            TransferOffsetPtr(c.m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray",
                              c.m_HumanSkeletonReverseIndexCount, transfer);
        transfer.Transfer(c.m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        transfer.Transfer(c.m_RootMotionBoneX, "m_RootMotionBoneX");
        if (kVersion >= 2)
        {
            transfer.Transfer(c.m_RootMotionSkeleton, "m_RootMotionSkeleton");
            transfer.Transfer(c.m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
            TransferOffsetPtr(c.m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray",
                              c.m_RootMotionSkeletonIndexCount, transfer);
        }
        transfer.Align();
    }
};

// The old layout gives both the bytes and the type tree that describes them. The safe reader is
// needed here: it matches the stored fields to the present ones through the tree, while the
// streamed reader is given no tree and takes the bytes in the present order. The record returned
// lives in owner.
template<class Old>
AvatarConstant* ReadOld(AvatarConstant& constant, ChainedAllocator& owner)
{
    Old old;
    old.source = &constant;
    TypeTree tree;
    StoredTree(old, tree);
    dynamic_array<uint8_t> bytes = WriteStored(old, false);
    AvatarConstant* read = nullptr;
    ReadSafe(tree, bytes, false, read, owner);
    return read;
}

TEST(Avatar, OlderStoredFormsAreUpgraded)
{
    AvatarConstant::InitializeClass();
    ChainedAllocator source(4096);
    AvatarConstant* constant = MakeStoredAvatar(source);
    // A stored reverse map that differs from the one the forward map gives shows which was kept.
    constant->m_HumanSkeletonReverseIndexArray[3] = 1;

    ChainedAllocator v3Owner(4096), v2Owner(4096), v1Owner(4096);
    AvatarConstant* v3 = ReadOld<OldAvatar<3, false> >(*constant, v3Owner);
    // Version 3 has the reverse map, so the altered 1 is kept.
    EXPECT_EQ(v3->m_HumanSkeletonReverseIndexArray[3], 1);
    EXPECT_EQ(v3->m_RootMotionSkeletonIndexCount, 0u);

    // Version 2 lacks it, so it is rebuilt from the forward map, which has no human for node 3 and
    // gives -1 there.
    AvatarConstant* v2 = ReadOld<OldAvatar<2, false> >(*constant, v2Owner);
    ASSERT_EQ(v2->m_HumanSkeletonReverseIndexCount, 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v2->m_HumanSkeletonReverseIndexArray[i], kReverseIndex[i]) << i;
    // Stored but empty, as the source was made without a chain, and an empty stored chain is not
    // filled in.
    EXPECT_EQ(v2->m_RootMotionSkeletonIndexCount, 0u);
    EXPECT_TRUE(IsValidAvatarConstant(*v2));

    // The oldest files: old names, and the root-motion chain is the whole avatar skeleton.
    AvatarConstant* v1 = ReadOld<OldAvatar<1, true> >(*constant, v1Owner);
    ASSERT_EQ(v1->m_AvatarSkeleton->m_Count, 4u);
    EXPECT_EQ(v1->m_AvatarSkeleton->m_ID[2], 12u);
    EXPECT_EQ(v1->m_AvatarSkeletonPose->m_X[3].t.x, 4.0f);
    ASSERT_EQ(v1->m_RootMotionSkeleton->m_Count, 4u);
    EXPECT_EQ(v1->m_RootMotionSkeleton->m_Node[3].m_ParentId, 1);
    EXPECT_EQ(v1->m_RootMotionSkeleton->m_ID[1], 11u);
    // The bind pose goes along with the skeleton: 1 + 2 = 3 at node 2.
    EXPECT_EQ(v1->m_RootMotionSkeletonPose->m_X[2].t.x, 3.0f);
    ASSERT_EQ(v1->m_RootMotionSkeletonIndexCount, 4u);
    // A chain made of the whole avatar skeleton maps each node to itself.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v1->m_RootMotionSkeletonIndexArray[i], i);
    EXPECT_EQ(v1->m_HumanSkeletonReverseIndexArray[0], 1);
    EXPECT_TRUE(IsValidAvatarConstant(*v1));
    // Every record of the upgrade lives in the reading owner's blocks.
    const uint8_t* chain = (const uint8_t*)v1->m_RootMotionSkeleton.Get();
    // The upgrade has to allocate through the allocator set on the reader; memory from anywhere
    // else would not be freed with the owner.
    bool inOwner = false;
    for (const ChainedAllocator::Block* b = v1Owner.GetFirstBlock(); b != nullptr; b = b->next)
        inOwner = inOwner || (chain >= b->data && chain < b->data + b->capacity);
    EXPECT_TRUE(inOwner);
}

TEST(Avatar, ValidatorRefusesMapsAndPosesThatDoNotFit)
{
    struct Case
    {
        const char* what;
        // The lambdas capture nothing, so they convert to a plain function pointer.
        void (*spoil)(AvatarConstant&);
    };
    // With four avatar nodes and two human ones, human map entries run from 0 to 3 and reverse
    // entries from -1 to 1. The bad values lie just outside, 4 and 2, or at the -1 that the
    // reverse map may hold but the human map may not.
    const Case cases[] = {
        {"human map entry beyond the avatar", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[1] = 4; }},
        {"human node without an avatar node", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[1] = -1; }},
        {"human map shorter than the human", [](AvatarConstant& c) { c.m_HumanSkeletonIndexCount = 1; }},
        {"reverse entry beyond the human", [](AvatarConstant& c) { c.m_HumanSkeletonReverseIndexArray[1] = 2; }},
        {"reverse map shorter than the avatar", [](AvatarConstant& c) { c.m_HumanSkeletonReverseIndexCount = 3; }},
        {"bind pose of another size", [](AvatarConstant& c) { c.m_AvatarSkeletonPose->m_Count = 3; }},
        {"default pose without transforms", [](AvatarConstant& c) { c.m_DefaultPose->m_X = nullptr; }},
        {"name ids of another length", [](AvatarConstant& c) { c.m_SkeletonNameIDCount = 2; }},
        {"root-motion node beyond the avatar", [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 4; }},
        {"human bone beyond the human skeleton", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[2] = 2; }},
        {"avatar parent after its child", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[1].m_ParentId = 3; }},
        {"root-motion map entry beyond the avatar",
         [](AvatarConstant& c) {
             c.m_RootMotionSkeleton = c.m_Human->m_Skeleton;
             c.m_RootMotionSkeletonIndexArray = c.m_HumanSkeletonIndexArray;
             c.m_RootMotionSkeletonIndexCount = 2;
             c.m_HumanSkeletonIndexArray[0] = -1;
         }},
    };
    for (const Case& c : cases)
    {
        // A fresh constant for each case, since the damage is not undone; the assertion before the
        // damage shows that the refusal comes from it.
        ChainedAllocator allocator(4096);
        AvatarConstant* constant = MakeStoredAvatar(allocator);
        ASSERT_TRUE(IsValidAvatarConstant(*constant));
        c.spoil(*constant);
        EXPECT_FALSE(IsValidAvatarConstant(*constant)) << c.what;
    }
}

// The index maps are checked in groups and a tail: over avatars of every size up to eleven
// nodes, an entry past its targets at any place of the human map, the reverse map or the
// root-motion map refuses the constant, and mended it is accepted again.
TEST(Avatar, ValidatorFindsAMapEntryOutsideItsTargetsAtEveryPlace)
{
    // Two is the smallest avatar that leaves its human one node.
    for (uint32_t nodes = 2; nodes <= 11; ++nodes)
    {
        std::vector<int32_t> parents;
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < nodes; ++i)
        {
            // A single chain: each node hangs below the one before it, and the first gets -1.
            parents.push_back((int32_t)i - 1);
            ids.push_back(100 + i);
        }
        ChainedAllocator allocator(16384);
        skeleton::Skeleton* avatar = MakeSkeleton(allocator, parents, ids);
        // A human over every avatar node but the last (whose reverse entry is -1).
        parents.pop_back();
        ids.pop_back();
        human::Human* human = Construct<human::Human>(allocator);
        human->m_Skeleton = MakeSkeleton(allocator, parents, ids);
        human->m_SkeletonPose = MakePose(allocator, nodes - 1, 0.0f);
        // No default pose is given, which is valid. The human's ids are the avatar's own, so entry
        // i of both maps is i, apart from the last reverse entry.
        AvatarConstant* humanoid = CreateAvatarConstant(avatar, MakePose(allocator, nodes, 1.0f), nullptr, human, nullptr, -1,
                                                        math::trsX(), allocator);
        // A root-motion chain over the whole avatar, without a human.
        AvatarConstant* chained = CreateAvatarConstant(avatar, nullptr, nullptr, nullptr, avatar, 0, math::trsX(), allocator);
        ASSERT_TRUE(IsValidAvatarConstant(*humanoid)) << nodes;
        ASSERT_TRUE(IsValidAvatarConstant(*chained)) << nodes;
        ASSERT_EQ(chained->m_RootMotionSkeletonIndexCount, nodes);

        struct Map
        {
            const char* what;
            AvatarConstant* constant;
            // Points into the constant, so a value written here changes what the validator sees.
            int32_t* entries;
            uint32_t length;
            std::vector<int32_t> faults;
        };
        // For five avatar nodes the human has four: human map entries run from 0 to 4, reverse
        // entries from -1 to 3 and chain entries from 0 to 4. The first fault of each map is the
        // value just above its range. -1 is a fault in two maps, while the reverse map is tried
        // with -2.
        const Map maps[] = {
            {"human map", humanoid, humanoid->m_HumanSkeletonIndexArray.Get(), nodes - 1, {(int32_t)nodes, -1, -2, INT32_MIN}},
            {"reverse map", humanoid, humanoid->m_HumanSkeletonReverseIndexArray.Get(), nodes, {(int32_t)nodes - 1, -2}},
            {"root-motion map", chained, chained->m_RootMotionSkeletonIndexArray.Get(), nodes, {(int32_t)nodes, -1, INT32_MIN}},
        };
        for (const Map& map : maps)
            for (uint32_t at = 0; at < map.length; ++at)
                for (int32_t bad : map.faults)
                {
                    const int32_t kept = map.entries[at];
                    map.entries[at] = bad;
                    EXPECT_FALSE(IsValidAvatarConstant(*map.constant)) << map.what << " " << at << " of " << nodes << " = " << bad;
                    map.entries[at] = kept;
                    // The value put back must be accepted, which ties the refusal to this one
                    // entry and leaves the constant whole for the next round.
                    EXPECT_TRUE(IsValidAvatarConstant(*map.constant)) << map.what << " " << at << " of " << nodes;
                }
    }
}

TEST(Avatar, MemoryRoundTripsAndEndsOnAFourByteBoundary)
{
    ChainedAllocator allocator(4096);
    AvatarMemory* memory = CreateAvatarMemory(nullptr, allocator);
    memory->m_LeftFootX.t = Vector3f(1, 2, 3);
    memory->m_Pivot = Vector3f(0, 0.5f, 0);
    memory->m_FirstEval = 0;
    memory->m_SkeletonPoseOutputReady = 1;
    dynamic_array<uint8_t> bytes = WriteStored(*memory, true);
    // Three transforms of ten floats, the pivot's three floats, the weight, then the two flags in
    // the last four bytes: 120 + 12 + 4 + 4 = 140.
    EXPECT_EQ(bytes.size(), 3u * 40u + 12u + 4u + 4u);
    AvatarMemory* read = nullptr;
    ASSERT_TRUE(ReadStreamed(bytes, true, read, allocator));
    EXPECT_EQ(Vector3f(read->m_LeftFootX.t), Vector3f(1, 2, 3));
    EXPECT_EQ(read->m_Pivot.y, 0.5f);
    EXPECT_EQ(read->m_FirstEval, 0);
    EXPECT_EQ(read->m_SkeletonPoseOutputReady, 1);
    // Not set above, so this is the default of 0.5 carried through the stored form.
    EXPECT_EQ(read->m_PivotWeight, 0.5f);
}
} // namespace

namespace
{
TEST(Avatar, CutOrSwappedStoredConstantsAreRefused)
{
    // The validator goes along because a read in the wrong byte order may come to its end without
    // an error; then the record itself has to be refused.
    ExpectDamagedFormsRefused<AvatarConstant>([](ChainedAllocator& a) { return MakeStoredAvatar(a); },
                                              [](const AvatarConstant& c) { return IsValidAvatarConstant(c); });
}
} // namespace

namespace AvatarInstanceTest
{
// Counts what is still held, so a test can see that a Destroy released everything. One chained
// block holds it all, so the records' offsets reach wherever the host's heap puts them.
class CountingAllocator : public trelim::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t align) override
    {
        ++live;
        return inner.Allocate(size, align);
    }
    // Null is passed on but not counted, so destroying a record with absent parts keeps the
    // balance right.
    void Deallocate(void* pointer) override
    {
        if (pointer != nullptr)
            --live;
        inner.Deallocate(pointer);
    }
    // Allocations less releases. Tests compare it with an earlier value rather than with 0 where
    // other records are still held.
    int live = 0;
    ChainedAllocator inner{65536};
};
} // namespace AvatarInstanceTest

TEST(Avatar, OutputBindingsComeAndGoWithTheController)
{
    AvatarInstanceTest::CountingAllocator allocator;
    Rig rig(allocator);
    AvatarConstant* constant = CreateAvatarConstant(rig.skeleton, rig.bind, rig.defaults, rig.human, nullptr, -1, math::trsX(), allocator);
    ValueArrayConstant* layout = CreateValueArrayConstant(kValueFloat, 3, allocator);
    // Rig, constant and layout are held by now; an output must come and go without changing this
    // count.
    const int before = allocator.live;

    AvatarOutput* output = CreateAvatarOutput(constant, false, false, allocator);
    ASSERT_NE(output->m_GlobalSkeletonPose, nullptr);
    EXPECT_EQ(output->m_GlobalSkeletonPose->m_Count, 4u);
    // (0, 0, 1) is the third axis of an identity transform, which is how the global pose starts
    // out.
    EXPECT_EQ(output->m_GlobalSkeletonPose->m_X[3].rs[2], Vector3f(0, 0, 1));
    EXPECT_EQ(output->m_MotionOutput, nullptr);
    EXPECT_EQ(output->m_Values, nullptr);

    AllocateAvatarOuputForBindings(output, true, layout, allocator);
    ASSERT_NE(output->m_MotionOutput, nullptr);
    EXPECT_EQ(output->m_MotionOutput->m_MotionX.q.w, 1.0f);
    ASSERT_NE(output->m_Values, nullptr);
    EXPECT_EQ(output->m_Values->m_FloatCount, 3u);
    ASSERT_NE(output->m_ValuesMask, nullptr);
    EXPECT_EQ(output->m_ValuesMask->m_FloatCount, 3u);
    DeallocateAvatarOuputForBindings(output, allocator);
    EXPECT_EQ(output->m_MotionOutput, nullptr);
    EXPECT_EQ(output->m_Values, nullptr);
    EXPECT_EQ(output->m_ValuesMask, nullptr);

    // Bindings were released before new ones are made, as the fields hold just one set. Without
    // root motion there is no motion output, yet the values are still made.
    AllocateAvatarOuputForBindings(output, false, layout, allocator);
    EXPECT_EQ(output->m_MotionOutput, nullptr);
    EXPECT_NE(output->m_Values, nullptr);
    // A controller bound when the output goes: its bindings go with it.
    DestroyAvatarOutput(output, allocator);
    EXPECT_EQ(allocator.live, before);

    // Now with the hierarchy flag set, where no global pose is made.
    output = CreateAvatarOutput(constant, true, false, allocator);
    EXPECT_EQ(output->m_GlobalSkeletonPose, nullptr);
    AllocateAvatarOuputForBindings(output, true, layout, allocator);
    DestroyAvatarOutput(output, allocator);
    EXPECT_EQ(allocator.live, before);
    DestroyValueArrayConstant(layout, allocator);
    DestroyAvatarConstant(constant, allocator);
}

TEST(Avatar, NodeStatesHoldWhatTheirFlagsAsk)
{
    struct Case
    {
        bool withMotion, isHuman, layersAffectMassCenter;
        bool motion, pose, basePose;
    };
    // The motion output comes with root motion or a human, the human pose with a human, and the
    // base layer pose with a human whose layers do not affect the mass centre.
    const Case cases[] = {
        {false, false, false, false, false, false},
        {true, false, true, true, false, false},
        {false, true, false, true, true, true},
        {false, true, true, true, true, false},
    };
    AvatarInstanceTest::CountingAllocator allocator;
    ValueArrayConstant* layout = CreateValueArrayConstant(kValuePosition, 2, allocator);
    const int before = allocator.live;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.withMotion << c.isHuman << c.layersAffectMassCenter);
        AnimationNodeState* state = CreateAnimationNodeState(*layout, c.withMotion, c.isHuman, c.layersAffectMassCenter, allocator);
        ASSERT_NE(state->m_Values, nullptr);
        EXPECT_EQ(state->m_Values->m_PositionCount, 2u);
        EXPECT_EQ(state->m_ValuesMask->m_PositionCount, 2u);
        EXPECT_EQ(c.motion, state->m_MotionOutput != nullptr);
        EXPECT_EQ(c.pose, state->m_HumanPose != nullptr);
        EXPECT_EQ(c.basePose, state->m_HumanPoseBaseLayer != nullptr);
        DestroyAnimationNodeState(state, allocator);
        // Compared in each round, so a leak shows under the flags that caused it.
        EXPECT_EQ(allocator.live, before);
    }
    DestroyAnimationNodeState(nullptr, allocator);
    DestroyValueArrayConstant(layout, allocator);
}

TEST(Avatar, NodeStateCopyFollowsTheGroupsAndTheHumanMask)
{
    ChainedAllocator allocator(65536);
    ValueArrayConstant* layout = CreateValueArrayConstant(kValueFloat, 2, allocator);
    AnimationNodeState* source = CreateAnimationNodeState(*layout, true, true, false, allocator);
    source->m_Values->m_FloatValues[1] = 7.0f;
    source->m_ValuesMask->m_FloatValues[1] = true;
    source->m_MotionOutput->m_LinearVelocity = Vector3f(1, 2, 3);
    source->m_MotionOutput->m_MotionX.t = Vector3f(4, 5, 6);
    // Both poses get the same values, as the copy treats them alike and the checks below run over
    // both.
    for (human::HumanPose* pose : {source->m_HumanPose, source->m_HumanPoseBaseLayer})
    {
        pose->m_RootX.t = Vector3f(1, 0, 0);
        pose->m_DoFArray[0] = 0.25f;
        pose->m_DoFArray[2] = 0.5f;
        pose->m_LeftHandPose.m_DoFArray[4] = 0.75f;
        pose->m_GoalArray[1].m_X.t = Vector3f(0, 3, 0);
        pose->m_TDoFArray[6] = Vector3f(0, 0, 2);
    }

    // Root, muscle 2, the left hand: the rest of the target's poses is reset, not kept.
    bitset<66u> mask;
    // Muscle m has bit m + 1, so bit 3 lets m_DoFArray[2] through, while muscle 0 stays out.
    for (uint32_t bit : {0u, 3u, 57u})
        mask.set(bit);
    for (bool isHuman : {true, false})
    {
        SCOPED_TRACE(isHuman);
        AnimationNodeState* target = CreateAnimationNodeState(*layout, true, true, false, allocator);
        // Stale values tell a reset, which gives 0, from a field left alone, which keeps its 9.
        for (human::HumanPose* pose : {target->m_HumanPose, target->m_HumanPoseBaseLayer})
        {
            pose->m_DoFArray[0] = 9.0f;
            pose->m_GoalArray[1].m_X.t = Vector3f(9, 9, 9);
            pose->m_TDoFArray[6] = Vector3f(9, 9, 9);
            pose->m_GoalArray[1].m_WeightT = 0.5f;
        }
        // The first flag is off, so no root motion is copied; the second decides whether the human
        // poses are touched at all.
        CopyAnimationNodeState(source, target, false, isHuman, mask);
        // Values and their mask are copied in both rounds; the human mask has no say in them.
        EXPECT_EQ(target->m_Values->m_FloatValues[1], 7.0f);
        EXPECT_TRUE(target->m_ValuesMask->m_FloatValues[1]);
        // Without root motion only the velocities of the body root travel, and only for a human.
        EXPECT_EQ(target->m_MotionOutput->m_LinearVelocity.y, isHuman ? 2.0f : 0.0f);
        // The source has 5 here, which must not come over without root motion.
        EXPECT_EQ(target->m_MotionOutput->m_MotionX.t.y, 0.0f);
        for (human::HumanPose* pose : {target->m_HumanPose, target->m_HumanPoseBaseLayer})
        {
            EXPECT_EQ(pose->m_RootX.t.x, isHuman ? 1.0f : 0.0f);
            EXPECT_EQ(pose->m_DoFArray[2], isHuman ? 0.5f : 0.0f);
            EXPECT_EQ(pose->m_DoFArray[0], isHuman ? 0.0f : 9.0f);
            EXPECT_EQ(pose->m_LeftHandPose.m_DoFArray[4], isHuman ? 0.75f : 0.0f);
            EXPECT_EQ(pose->m_GoalArray[1].m_X.t.y, isHuman ? 0.0f : 9.0f);
            EXPECT_EQ(pose->m_TDoFArray[6].z, isHuman ? 0.0f : 9.0f);
            // The weight keeps its 0.5 even where the goal's transform beside it is reset.
            EXPECT_EQ(pose->m_GoalArray[1].m_WeightT, 0.5f);
        }
        DestroyAnimationNodeState(target, allocator);
    }
    DestroyAnimationNodeState(source, allocator);
    DestroyValueArrayConstant(layout, allocator);
}

// Value layouts, value arrays, masks and weights link their parts by 32-bit offsets: each is made
// in one allocation, so that the offsets reach whatever allocator (and heap) it comes from.
TEST(Avatar, ValueRecordsAreEachOneAllocationThatTheirDestroyReleases)
{
    AvatarInstanceTest::CountingAllocator allocator;
    // Floats stand at places 1 and 6, so the float array has two entries and place 6 uses the
    // second.
    const uint32_t types[] = {kValueBool, kValueFloat, kValuePosition, kValueInt, kValueQuaternion, kValueScale, kValueFloat};
    ValueArrayConstant* layout = CreateValueArrayConstant(types, 7, allocator);
    // One allocation, although the layout has an array of entries besides the record.
    EXPECT_EQ(1, allocator.live);
    // Takes the first five of the seven entries, so place 3 is still the int.
    ValueArrayConstant* copy = CreateValueArrayConstantCopy(layout, 5, allocator);
    ValueArrayConstant* floats = CreateValueArrayConstant(kValueFloat, 3, allocator);
    EXPECT_EQ(3, allocator.live);
    EXPECT_EQ((uint32_t)kValueInt, copy->m_ValueArray[3].m_Type);
    // m_Index counts within one type, so the third float has 2.
    EXPECT_EQ(2u, floats->m_ValueArray[2].m_Index);
    ValueArray* values = CreateValueArray(layout, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(layout, allocator);
    ValueArrayWeight* weights = CreateValueArrayWeight(layout, allocator);
    EXPECT_EQ(6, allocator.live);
    values->m_FloatValues[1] = 2.0f;
    values->m_ScaleValues[0].x = 3.0f;
    EXPECT_EQ(2u, values->m_FloatCount);
    // Quaternions start as identity, with w = 1, not as zeros.
    EXPECT_EQ(1.0f, values->m_QuaternionValues[0].w);
    EXPECT_EQ(2u, weights->m_FloatCount);
    DestroyValueArrayWeight(weights, allocator);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArray(values, allocator);
    DestroyValueArrayConstant(floats, allocator);
    DestroyValueArrayConstant(copy, allocator);
    DestroyValueArrayConstant(layout, allocator);
    EXPECT_EQ(0, allocator.live);
    // An empty layout copied from nothing is a record without entries.
    ValueArrayConstant* empty = CreateValueArrayConstantCopy(nullptr, 0, allocator);
    EXPECT_EQ(0u, empty->m_Count);
    DestroyValueArrayConstant(empty, allocator);
    EXPECT_EQ(0, allocator.live);
}

TEST(Avatar, AnimationSetStartsEmptyAndReleasesWhatTheBuilderAdded)
{
    AvatarInstanceTest::CountingAllocator allocator;
    AnimationSet* set = CreateAnimationSet(2, 3, 4, allocator);
    EXPECT_EQ(set->m_ClipCount, 2u);
    EXPECT_EQ(set->m_LayerCount, 3u);
    EXPECT_EQ(set->m_ValueCount, 4u);
    EXPECT_EQ(set->m_ClipArray[1].m_Clip, nullptr);
    EXPECT_EQ(set->m_ClipArray[1].m_Bindings.m_FloatBindings, nullptr);
    // An entry not yet filled is -1, as 0 would name a real value.
    EXPECT_EQ(set->m_ValueIndexArray[3], -1);
    EXPECT_EQ(set->m_LayerMaskArray[2], nullptr);
    EXPECT_EQ(set->m_IntegerStride, -1);
    EXPECT_EQ(set->m_Spare, -1);
    EXPECT_FALSE(set->m_HasMotionCurves);

    // What a bindings builder hangs on it.
    set->m_ValueConstant = CreateValueArrayConstant(kValueFloat, 4, allocator);
    set->m_LayerMaskArray[0] = CreateValueArrayMask(set->m_ValueConstant, allocator);
    // Layer 1 stays null, and so do other binding arrays: the release has to cope with gaps.
    set->m_LayerMaskArray[2] = CreateValueArrayMask(set->m_ValueConstant, allocator);
    set->m_ClipArray[0].m_Bindings.m_FloatBindings = ConstructArray<int16_t>(allocator, 4, -1);
    set->m_ClipArray[1].m_Bindings.m_IntBindings = ConstructArray<int16_t>(allocator, 1, -1);
    set->m_ClipArray[1].m_Bindings.m_RotationOrders = ConstructArray<int16_t>(allocator, 1, 0);
    DestroyAnimationSet(set, allocator);
    EXPECT_EQ(allocator.live, 0);

    AnimationSet* empty = CreateAnimationSet(0, 0, 0, allocator);
    // A count of 0 gives a null array, so nothing but the set itself is there to release.
    EXPECT_EQ(empty->m_ClipArray, nullptr);
    EXPECT_EQ(empty->m_ValueIndexArray, nullptr);
    EXPECT_EQ(empty->m_LayerMaskArray, nullptr);
    DestroyAnimationSet(empty, allocator);
    DestroyAnimationSet(nullptr, allocator);
    EXPECT_EQ(allocator.live, 0);
}
