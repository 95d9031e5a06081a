/*
 * Checks skeleton storage, id look-ups, transform algebra, pose passes and pose copies on small
 * trees built from parent lists. Several tests fill the local transforms with FillTree, run the
 * full global pass and use its output as the reference for the in-place, branch and rotation-only
 * forms. That reference is itself checked against hand-multiplied parent chains in the round-trip
 * test. A Rig owns its allocator, skeleton and two poses, so one rig's results cannot leak into
 * another. In kTree a parent has a lower index than its children, which the in-place passes rely
 * on.
 */
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "Tests/AnimationCore/SkeletonTestSupport.h"

using namespace trelim::skeleton;
using SkeletonTest::AxisRotation;
using SkeletonTest::Rig;
using SkeletonTest::RotationDistance;

namespace
{
// A tree: 0 root; 1 and 4 under it; 2 and 3 under 1; 5 under 4.
const std::vector<int> kTree = {-1, 0, 1, 1, 0, 4};

// Records every request and release over a chained allocator.
class RecordingAllocator : public trelim::memory::Allocator
{
public:
    // The log keeps call order, so a test can check sizes and alignments by position.
    void* Allocate(size_t size, size_t align) override
    {
        requests.push_back({size, align});
        return inner.Allocate(size, align);
    }
    // Nothing reaches the inner allocator, so releasing here frees no memory. A null pointer would
    // be logged like any other, which lets the test notice a needless release.
    void Deallocate(void* pointer) override { released.push_back(pointer); }

    struct Request
    {
        size_t size, align;
    };
    std::vector<Request> requests;
    std::vector<void*> released;
    trelim::memory::ChainedAllocator inner{8192};
};

// Needs a rig with at least six nodes and writes only the local pose; the caller runs the global
// pass afterwards.
void FillTree(Rig& rig)
{
    const float angles[] = {0.3f, -0.7f, 1.1f, 0.4f, -1.9f, 2.5f};
    for (int i = 0; i < 6; ++i)
    {
        // Values differ per node so that a mixed-up index shows. Node 2, for example, gets
        // translation (1, 0.5, 0.3) and scale (1.2, 1, 0.9).
        rig.L(i).t = Vector3f(0.5f * i, 1.0f - 0.25f * i, 0.3f);
        rig.L(i).q = AxisRotation(Vector3f(1.0f, 0.5f * i, -0.3f), angles[i]);
        // The scale is deliberately not uniform, so an error in how scale and rotation combine
        // changes the result. Comparisons with the affine pass have to replace it first.
        rig.L(i).s = Vector3f(1.0f + 0.1f * i, 1.0f, 0.9f);
    }
}

// Compares the length of each difference rather than single components. Rotations q and -q count
// as equal. A tolerance of 0 demands an exact match, and a failing part does not stop the other
// two from being reported.
void ExpectNearTransform(const math::trsX& a, const math::trsX& b, float tolerance, const char* what)
{
    EXPECT_NEAR(Magnitude(a.t - b.t), 0.0f, tolerance) << what;
    EXPECT_NEAR(RotationDistance(a.q, b.q), 0.0f, tolerance) << what;
    EXPECT_NEAR(Magnitude(a.s - b.s), 0.0f, tolerance) << what;
}

TEST(Skeleton, CreateFillsDefaultsAndDestroyReleasesEveryArray)
{
    RecordingAllocator allocator;
    Skeleton* skeleton = CreateSkeleton(3, 2, allocator);
    ASSERT_EQ(skeleton->m_Count, 3u);
    ASSERT_EQ(skeleton->m_AxesCount, 2u);
    for (int i = 0; i < 3; ++i)
    {
        // -1 stands for "no parent" and "no axes record", so a fresh skeleton is a set of unlinked
        // roots until the caller fills it in.
        EXPECT_EQ(skeleton->m_Node[i].m_ParentId, -1);
        EXPECT_EQ(skeleton->m_Node[i].m_AxesId, -1);
        EXPECT_EQ(skeleton->m_ID[i], 0u);
    }
    // The second record is read, so defaults written only to the first element would not pass.
    const math::Axes& axes = skeleton->m_AxesArray[1];
    EXPECT_EQ(axes.m_Type, 3u);
    EXPECT_EQ(axes.m_Length, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Min.x, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Max.z, -1.0f);
    // Records, nodes and ids ask for 4 bytes, axes for 8.
    ASSERT_EQ(allocator.requests.size(), 4u);
    EXPECT_EQ(allocator.requests[0].align, 4u);
    EXPECT_EQ(allocator.requests[1].align, 4u);
    EXPECT_EQ(allocator.requests[2].align, 4u);
    EXPECT_EQ(allocator.requests[3].align, 8u);

    SkeletonPose* pose = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
    SkeletonPoseAffine* affine = CreateSkeletonPose<math::affineX>(*skeleton, allocator);
    // A pose and its transforms are one allocation, so the offset between them is short.
    ASSERT_EQ(allocator.requests.size(), 6u);
    // The last request is the affine pose's.
    EXPECT_EQ(allocator.requests.back().align, 16u);
    EXPECT_GT((uint8_t*)pose->m_X.Get(), (uint8_t*)pose);
    EXPECT_LT((uint8_t*)pose->m_X.Get(), (uint8_t*)pose + 64);
    EXPECT_EQ(pose->m_X[2].q, Quaternionf::identity());
    EXPECT_EQ(pose->m_X[2].s, Vector3f(1, 1, 1));
    EXPECT_EQ(affine->m_X[1].rs[1], Vector3f(0, 1, 0));

    // A pose whose transforms were allocated apart, as a reader makes one, releases both.
    SkeletonPose* apart = trelim::memory::Construct<SkeletonPose>(allocator, 4);
    // The header was constructed on its own and knows nothing of the array, so the count is set by
    // hand.
    apart->m_Count = 3;
    apart->m_X = trelim::memory::ConstructArray<math::trsX>(allocator, 3, math::trsX(), 8);
    // The pointers are gathered before anything is destroyed, because the skeleton's fields cannot
    // be read afterwards. The order is part of the check: arrays go before the record that points
    // to them, while pose and affine give one entry each because their transforms share the
    // header's allocation.
    std::vector<void*> expected = {skeleton->m_Node.Get(), skeleton->m_ID.Get(), skeleton->m_AxesArray.Get(), skeleton,
                                   pose, affine, apart->m_X.Get(), apart};
    DestroySkeleton(skeleton, allocator);
    DestroySkeletonPose(pose, allocator);
    DestroySkeletonPose(affine, allocator);
    DestroySkeletonPose(apart, allocator);
    // Destroying null must add no entry to the release log; one extra would break the comparison
    // below.
    DestroySkeleton(nullptr, allocator);
    DestroySkeletonPose<math::trsX>(nullptr, allocator);
    DestroySkeletonMask(nullptr, allocator);
    EXPECT_EQ(allocator.released, expected);

    // Empty arrays stay null, in the skeleton and in its poses.
    Skeleton* empty = CreateSkeleton(0, 0, allocator);
    EXPECT_TRUE(empty->m_Node.IsNull());
    EXPECT_TRUE(empty->m_ID.IsNull());
    EXPECT_TRUE(empty->m_AxesArray.IsNull());
    SkeletonPose* emptyPose = CreateSkeletonPose<math::trsX>(*empty, allocator);
    EXPECT_EQ(emptyPose->m_Count, 0u);
    EXPECT_TRUE(emptyPose->m_X.IsNull());
    // Drops the earlier entries so that the next check sees only the empty skeleton's releases.
    allocator.released.clear();
    DestroySkeleton(empty, allocator);
    // A single entry shows that the three null arrays are skipped rather than passed to
    // Deallocate.
    EXPECT_EQ(allocator.released, std::vector<void*>{empty});

    const SkeletonMaskElement elements[] = {{7, 0.5f}, {9, 1.0f}};
    SkeletonMask* mask = CreateSkeletonMask(2, elements, allocator);
    EXPECT_EQ(mask->m_Data[1].m_PathHash, 9u);
    EXPECT_EQ(mask->m_Data[0].m_Weight, 0.5f);
    DestroySkeletonMask(mask, allocator);
}

TEST(Skeleton, LookUpsAndIndexMaps)
{
    Rig rig(kTree);
    rig.skeleton->m_ID[5] = 102; // a duplicate of node 2's id
    // Nodes 2 and 5 both carry id 102 here, and the lower index is returned.
    EXPECT_EQ(SkeletonFindNode(*rig.skeleton, 102), 2);
    EXPECT_EQ(SkeletonFindNode(*rig.skeleton, 104), 4);
    EXPECT_EQ(SkeletonFindNode(*rig.skeleton, 999), -1);
    // The upward search tests the starting node itself before climbing to its parent.
    EXPECT_EQ(SkeletonFindNodeUp(*rig.skeleton, 3, 103), 3);
    EXPECT_EQ(SkeletonFindNodeUp(*rig.skeleton, 3, 101), 1);
    EXPECT_EQ(SkeletonFindNodeUp(*rig.skeleton, 3, 100), 0);
    EXPECT_EQ(SkeletonFindNodeUp(*rig.skeleton, 3, 104), -1); // not on the way up
    // Node 5 matches at once, although a search of the whole skeleton for the same id gives 2.
    EXPECT_EQ(SkeletonFindNodeUp(*rig.skeleton, 5, 102), 5);

    // A sub-skeleton of nodes 0, 4, 5 and one stranger.
    Rig part({-1, 0, 1, 1});
    // By id, nodes 0, 1 and 3 of part correspond to nodes 0, 4 and 3 of rig, and 555 occurs
    // nowhere in rig.
    part.skeleton->m_ID[0] = 100;
    part.skeleton->m_ID[1] = 104;
    part.skeleton->m_ID[2] = 555;
    part.skeleton->m_ID[3] = 103;
    int32_t indices[4];
    // The array has one entry per node of the first skeleton, holding the index of the node with
    // the same id in the second, or -1 when there is none.
    SkeletonBuildIndexArray(indices, *part.skeleton, *rig.skeleton);
    EXPECT_EQ(std::vector<int32_t>(indices, indices + 4), (std::vector<int32_t>{0, 4, -1, 3}));
    int32_t reverse[6];
    // The reverse array is sized by rig, not by part. Entry 1 of the forward map is 4, so
    // reverse[4] becomes 1; the -1 entry is skipped, and rig nodes that nothing maps to hold -1.
    SkeletonBuildReverseIndexArray(reverse, indices, *part.skeleton, *rig.skeleton);
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 6), (std::vector<int32_t>{0, -1, -1, 3, 1, -1}));
    // Two sources on one destination: the later one wins.
    indices[2] = 4;
    SkeletonBuildReverseIndexArray(reverse, indices, *part.skeleton, *rig.skeleton);
    EXPECT_EQ(reverse[4], 2);
    // A loaded map is not trusted: entries outside the destination map nothing.
    int32_t guard[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    // Rig's nodes run from 0 to 5, so 6 is just past the end and -2 lies below the range without
    // being the usual -1.
    indices[0] = 6;
    indices[1] = -2;
    SkeletonBuildReverseIndexArray(guard, indices, *part.skeleton, *rig.skeleton);
    // Only entries 2 and 3 of the map, holding 4 and 3, still count, giving guard[4] = 2 and
    // guard[3] = 3. The two trailing sevens show that writing stops after rig's six nodes.
    EXPECT_EQ(std::vector<int32_t>(guard, guard + 8), (std::vector<int32_t>{-1, -1, -1, 3, 2, -1, 7, 7}));

    // The target starts as six roots with their own ids and two axes records, so parent, id and
    // axes count all differ from the source and a value left uncopied would show.
    Rig copy(std::vector<int>(6, -1), {0, 1});
    rig.skeleton->m_AxesCount = 0;
    SkeletonCopy(*rig.skeleton, *copy.skeleton);
    EXPECT_EQ(copy.skeleton->m_Node[3].m_ParentId, 1);
    EXPECT_EQ(copy.skeleton->m_ID[5], 102u);
    EXPECT_EQ(copy.skeleton->m_AxesCount, 0u);
}

TEST(Skeleton, DirtyFlagsRunFromTheStopNodeDown)
{
    Rig rig(kTree);
    struct Case
    {
        int node, stop;
        std::vector<uint32_t> flags;
    };
    // The flagged nodes are the starting node, its ancestors and the stop node itself. From 3 with
    // stop 1 these are 3 and 1; from 5 with stop 2 the walk never meets 2 and flags 5, 4 and 0.
    const Case cases[] = {
        {3, 0, {1, 1, 0, 1, 0, 0}},
        {3, 1, {0, 1, 0, 1, 0, 0}},
        {3, 3, {0, 0, 0, 1, 0, 0}},
        {5, 2, {1, 0, 0, 0, 1, 1}}, // a stop node off the branch: up to the root
        {0, 0, {1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> flags(6, 0);
        SkeletonPoseSetDirty(*rig.skeleton, flags.data(), c.node, c.stop, 1);
        EXPECT_EQ(flags, c.flags) << c.node << " " << c.stop;
    }
    std::vector<uint32_t> flags = {2, 0, 0, 0, 0, 0};
    SkeletonPoseSetDirty(*rig.skeleton, flags.data(), 2, 0, 4);
    // Flags are combined with OR, not overwritten: the root's 2 joined with 4 gives 6, while nodes
    // 1 and 2 go from 0 to 4.
    EXPECT_EQ(flags, (std::vector<uint32_t>{6, 4, 4, 0, 0, 0}));
}

TEST(Skeleton, TransformAlgebraRoundTripsAndGuards)
{
    math::trsX parent(Vector3f(1, -2, 0.5f), AxisRotation(Vector3f(0.2f, 1, 0.4f), 0.9f), Vector3f(2, 0.5f, 1.5f));
    math::trsX child(Vector3f(0.3f, 0.7f, -1), AxisRotation(Vector3f(1, 0, 1), -0.6f), Vector3f(1, 3, 0.25f));
    const math::trsX global = math::mul(parent, child);
    // invMul takes the parent out from the left, so its arguments must be in the same order as in
    // mul.
    ExpectNearTransform(math::invMul(parent, global), child, 1e-5f, "invMul undoes mul");
    const Vector3f point(0.4f, -1.5f, 2);
    const Vector3f moved = math::mul(parent, point);
    EXPECT_NEAR(Magnitude(math::invMul(parent, moved) - point), 0.0f, 1e-5f);
    // The parent's rotation applies to the child's translation scaled by the parent's scale.
    math::trsX turn(Vector3f(1, 0, 0), AxisRotation(Vector3f(0, 0, 1), 1.5707964f), Vector3f(2, 2, 2));
    // Scaling (1, 0, 0) by 2 gives (2, 0, 0), the quarter turn about z makes it (0, 2, 0), and the
    // translation moves it to (1, 2, 0).
    EXPECT_NEAR(Magnitude(math::mul(turn, Vector3f(1, 0, 0)) - Vector3f(1, 2, 0)), 0.0f, 1e-6f);

    // A flattened axis passes through as 1 instead of dividing by zero.
    math::trsX flat(Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(0, 2, 1));
    const math::trsX inside = math::invMul(flat, math::trsX(Vector3f(3, 4, 5), Quaternionf::identity(), Vector3f(1, 1, 1)));
    // The zero x scale counts as 1, so x stays 3, while y becomes 4 / 2 = 2 and z 5 / 1 = 5.
    EXPECT_EQ(inside.t, Vector3f(3, 2, 5));
    EXPECT_EQ(inside.s, Vector3f(1, 0.5f, 1));

    // The affine forms agree with the trsX ones where no shear arises (a uniformly scaled parent).
    parent.s = Vector3f(1.5f, 1.5f, 1.5f);
    // A trsX keeps scale as three axis values and cannot hold shear, whereas a matrix product can.
    // With a uniform parent scale the two forms describe the same transform, even though the
    // child's scale is uneven.
    const math::affineX affine = math::mul(math::convert(parent), math::convert(child));
    const math::affineX expected = math::convert(math::mul(parent, child));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Magnitude(affine.rs[c] - expected.rs[c]), 0.0f, 1e-5f) << c;
    EXPECT_NEAR(Magnitude(affine.t - expected.t), 0.0f, 1e-5f);
    const math::affineX back = math::invMul(math::convert(parent), affine);
    const math::affineX childAffine = math::convert(child);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Magnitude(back.rs[c] - childAffine.rs[c]), 0.0f, 1e-5f) << c;
    EXPECT_NEAR(Magnitude(back.t - childAffine.t), 0.0f, 1e-5f);

    // A singular matrix is inverted as the identity.
    math::affineX singular;
    // One zero column makes the determinant zero, so no true inverse exists.
    singular.rs[1] = Vector3f(0, 0, 0);
    singular.t = Vector3f(1, 1, 1);
    math::affineX target;
    target.rs[0] = Vector3f(2, 0, 0);
    target.t = Vector3f(4, 5, 6);
    const math::affineX relative = math::invMul(singular, target);
    EXPECT_EQ(relative.rs[0], Vector3f(2, 0, 0));
    // The singular transform's translation is still subtracted: (4, 5, 6) - (1, 1, 1) = (3, 4, 5).
    // Only its matrix part is replaced by the identity.
    EXPECT_EQ(relative.t, Vector3f(3, 4, 5));
}

TEST(Skeleton, GlobalAndLocalPassesRoundTrip)
{
    Rig rig(kTree);
    FillTree(rig);
    SkeletonPoseComputeGlobal(*rig.skeleton, *rig.local, *rig.global);
    // Each node by hand: its parent's global times its local.
    ExpectNearTransform(rig.G(0), rig.L(0), 0.0f, "root");
    ExpectNearTransform(rig.G(3), math::mul(math::mul(rig.L(0), rig.L(1)), rig.L(3)), 1e-5f, "node 3");
    ExpectNearTransform(rig.G(5), math::mul(math::mul(rig.L(0), rig.L(4)), rig.L(5)), 1e-5f, "node 5");

    Rig back(kTree);
    SkeletonPoseComputeLocal(*rig.skeleton, *rig.global, *back.local);
    for (int i = 0; i < 6; ++i)
        ExpectNearTransform(back.L(i), rig.L(i), 2e-5f, "local from global");

    // In place: the same pose as local and global.
    Rig inPlace(kTree);
    FillTree(inPlace);
    // This works because a parent is finished before its children: when node 3 is reached, node 1
    // already holds its global transform and node 3 still its local one.
    SkeletonPoseComputeGlobal(*inPlace.skeleton, *inPlace.local, *inPlace.local);
    for (int i = 0; i < 6; ++i)
        ExpectNearTransform(inPlace.L(i), rig.G(i), 1e-6f, "in place");

    // The affine pass agrees with the trsX pass where no shear arises (uniform scales).
    for (int i = 0; i < 6; ++i)
        rig.L(i).s = Vector3f(1.0f + 0.1f * i, 1.0f + 0.1f * i, 1.0f + 0.1f * i);
    // The scales have just changed, so the earlier global pose no longer matches the local one.
    SkeletonPoseComputeGlobal(*rig.skeleton, *rig.local, *rig.global);
    SkeletonPoseAffine* localAffine = CreateSkeletonPose<math::affineX>(*rig.skeleton, rig.allocator);
    SkeletonPoseAffine* globalAffine = CreateSkeletonPose<math::affineX>(*rig.skeleton, rig.allocator);
    SkeletonPoseAffine* backAffine = CreateSkeletonPose<math::affineX>(*rig.skeleton, rig.allocator);
    SkeletonPoseCopy(*rig.local, *localAffine);
    SkeletonPoseComputeGlobal(*rig.skeleton, *localAffine, *globalAffine);
    SkeletonPoseComputeLocal(*rig.skeleton, *globalAffine, *backAffine);
    for (int i = 0; i < 6; ++i)
    {
        const math::affineX expected = math::convert(rig.G(i));
        const math::affineX expectedLocal = math::convert(rig.L(i));
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(Magnitude(globalAffine->m_X[i].rs[c] - expected.rs[c]), 0.0f, 2e-5f) << i;
            EXPECT_NEAR(Magnitude(backAffine->m_X[i].rs[c] - expectedLocal.rs[c]), 0.0f, 2e-5f) << i;
        }
        EXPECT_NEAR(Magnitude(globalAffine->m_X[i].t - expected.t), 0.0f, 2e-5f) << i;
        EXPECT_NEAR(Magnitude(backAffine->m_X[i].t - expectedLocal.t), 0.0f, 2e-5f) << i;
    }
}

TEST(Skeleton, BranchPassesTouchOnlyTheirBranch)
{
    Rig rig(kTree);
    FillTree(rig);
    SkeletonPoseComputeGlobal(*rig.skeleton, *rig.local, *rig.global);
    const math::trsX marker(Vector3f(9, 9, 9), Quaternionf::identity(), Vector3f(9, 9, 9));
    struct Case
    {
        int node, stop;
        // Listed from the top of the branch down to the starting node; the code below relies on
        // the first entry being the topmost.
        std::vector<int> recomputed;
    };
    // In the case {5, 1} node 1 is not an ancestor of 5, so the pass covers the branch from the
    // root: 0, 4, 5.
    const Case cases[] = {{3, 0, {0, 1, 3}}, {3, 1, {1, 3}}, {3, 3, {3}}, {5, 1, {0, 4, 5}}, {0, 0, {0}}};
    for (const Case& c : cases)
    {
        Rig out(kTree);
        // Every node holds the marker except the parent of the top recomputed node, which holds its
        // true global transform (the pass starts from it).
        for (int i = 0; i < 6; ++i)
            out.G(i) = marker;
        const int top = c.recomputed.front();
        const int above = rig.skeleton->m_Node[top].m_ParentId;
        // When the branch begins at the root there is no parent to prepare, and -1 must not be
        // used as an index.
        if (above != -1)
            out.G(above) = rig.G(above);
        SkeletonPoseComputeGlobal(*rig.skeleton, *rig.local, *out.global, c.node, c.stop);
        for (int i = 0; i < 6; ++i)
        {
            const bool expected = std::find(c.recomputed.begin(), c.recomputed.end(), i) != c.recomputed.end();
            if (expected)
            {
                ExpectNearTransform(out.G(i), rig.G(i), 1e-6f, "recomputed");
            }
            else if (i != above)
            {
                EXPECT_EQ(out.G(i).t, marker.t) << c.node << " " << c.stop << " node " << i;
            }
        }

        Rig local(kTree);
        for (int i = 0; i < 6; ++i)
            local.L(i) = marker;
        // Parents are read from the complete global pose, not from the output, so no node of the
        // output needs preparing.
        SkeletonPoseComputeLocal(*rig.skeleton, *rig.global, *local.local, c.node, c.stop);
        for (int i = 0; i < 6; ++i)
        {
            const bool expected = std::find(c.recomputed.begin(), c.recomputed.end(), i) != c.recomputed.end();
            if (expected)
            {
                ExpectNearTransform(local.L(i), rig.L(i), 2e-5f, "local branch");
            }
            else
            {
                EXPECT_EQ(local.L(i).t, marker.t) << c.node << " " << c.stop << " node " << i;
            }
        }
    }
}

TEST(Skeleton, RotationPassesLeaveTranslationAndScale)
{
    Rig rig(kTree);
    FillTree(rig);
    SkeletonPoseComputeGlobal(*rig.skeleton, *rig.local, *rig.global);
    const math::trsX marker(Vector3f(9, 8, 7), Quaternionf(0, 0, 0, 1), Vector3f(6, 5, 4));

    Rig out(kTree);
    for (int i = 0; i < 6; ++i)
        out.G(i) = marker;
    SkeletonPoseComputeGlobalQ(*rig.skeleton, *rig.local, *out.global);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(RotationDistance(out.G(i).q, rig.G(i).q), 0.0f, 1e-6f) << i;
        EXPECT_EQ(out.G(i).t, marker.t);
        EXPECT_EQ(out.G(i).s, marker.s);
    }
    // Local from global, in place (children before parents).
    SkeletonPoseComputeLocalQ(*rig.skeleton, *out.global, *out.global);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(RotationDistance(out.G(i).q, rig.L(i).q), 0.0f, 2e-6f) << i;
        EXPECT_EQ(out.G(i).t, marker.t);
    }

    // Branch forms: node 5 up to 4 leaves 0 alone; the local walk ends at the root.
    Rig branch(kTree);
    for (int i = 0; i < 6; ++i)
        branch.G(i) = marker;
    // The walk begins at node 4, whose global rotation builds on node 0's, so the root must
    // already hold the right value.
    branch.G(0).q = rig.G(0).q;
    SkeletonPoseComputeGlobalQ(*rig.skeleton, *rig.local, *branch.global, 5, 4);
    EXPECT_NEAR(RotationDistance(branch.G(5).q, rig.G(5).q), 0.0f, 1e-6f);
    EXPECT_NEAR(RotationDistance(branch.G(4).q, rig.G(4).q), 0.0f, 1e-6f);
    EXPECT_EQ(branch.G(1).q, marker.q);
    for (int i = 0; i < 6; ++i)
        branch.L(i) = marker;
    // Node 2 is not above node 3, so the stop is never met and nodes 3, 1 and 0 are converted.
    SkeletonPoseComputeLocalQ(*rig.skeleton, *rig.global, *branch.local, 3, 2);
    EXPECT_NEAR(RotationDistance(branch.L(3).q, rig.L(3).q), 0.0f, 2e-6f);
    EXPECT_NEAR(RotationDistance(branch.L(1).q, rig.L(1).q), 0.0f, 2e-6f);
    // The root has no parent rotation to remove, so its value must carry over exactly.
    EXPECT_NEAR(RotationDistance(branch.L(0).q, rig.L(0).q), 0.0f, 0.0f);
    EXPECT_EQ(branch.L(3).t, marker.t);
}

TEST(Skeleton, PoseCopies)
{
    Rig rig(kTree);
    FillTree(rig);
    // Whole pose between different lengths: the shorter one.
    Rig shorter({-1, 0, 1});
    SkeletonPoseCopy(*rig.local, *shorter.local);
    ExpectNearTransform(shorter.L(2), rig.L(2), 0.0f, "shorter");
    Rig longer({-1, 0, 1, 2, 3, 4, 5, 6});
    SkeletonPoseCopy(*shorter.local, *longer.local);
    ExpectNearTransform(longer.L(2), rig.L(2), 0.0f, "longer");
    // Only the three shared nodes are copied, and node 3 keeps the identity it was created with.
    EXPECT_EQ(longer.L(3).q, Quaternionf::identity());

    // Through an index map and by identifier.
    Rig part({-1, 0, 1});
    part.skeleton->m_ID[0] = 105;
    part.skeleton->m_ID[1] = 777;
    part.skeleton->m_ID[2] = 102;
    for (int i = 0; i < 3; ++i)
        part.L(i).t = Vector3f(10.0f + i, 0, 0);
    Rig byId(kTree);
    // Id 105 leads to node 5 and 102 to node 2. Id 777 has no counterpart, so that source node is
    // skipped, and targets without a matching id keep their old values.
    SkeletonPoseCopy(*part.skeleton, *part.local, *byId.skeleton, *byId.local);
    EXPECT_EQ(byId.L(5).t, Vector3f(10, 0, 0));
    EXPECT_EQ(byId.L(2).t, Vector3f(12, 0, 0));
    EXPECT_EQ(byId.L(0).t, Vector3f(0, 0, 0));
    // The position is the source node and the value the target node: source 0 goes to 5, 1 to 0
    // and 2 to 2.
    const int32_t indices[] = {5, 0, 2};
    Rig mapped(kTree);
    SkeletonPoseCopy(*part.local, *mapped.local, 3, indices);
    EXPECT_EQ(mapped.L(0).t, Vector3f(11, 0, 0));
    EXPECT_EQ(mapped.L(5).t, Vector3f(10, 0, 0));

    // trsX to affineX converts each element.
    SkeletonPoseAffine* affine = CreateSkeletonPose<math::affineX>(*part.skeleton, part.allocator);
    part.L(1).q = AxisRotation(Vector3f(0, 0, 1), 1.5707964f);
    part.L(1).s = Vector3f(2, 3, 4);
    SkeletonPoseCopy(*part.local, *affine);
    // Column c of rs is the rotated axis c times that axis's scale: the quarter turn sends x to y
    // with length 2 and y to -x with length 3, and leaves z in place with length 4.
    EXPECT_NEAR(Magnitude(affine->m_X[1].rs[0] - Vector3f(0, 2, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(affine->m_X[1].rs[1] - Vector3f(-3, 0, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(affine->m_X[1].rs[2] - Vector3f(0, 0, 4)), 0.0f, 1e-6f);
    EXPECT_EQ(affine->m_X[1].t, Vector3f(11, 0, 0));
}
} // namespace
