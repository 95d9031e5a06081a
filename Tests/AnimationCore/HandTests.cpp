/*
 * Checks the finger code of the animation core: names and number maps, the axes table, axes setup
 * and copying, and the conversion between hand muscles and skeleton poses. A hand is fifteen
 * bones, three for each finger, and twenty muscles, four for each, so bone 3 * f + p and muscle 4
 * * f + k are the index rules throughout. Expected results come from literal tables, from direct
 * skeleton calls on a second rig, or from snapshots taken beforehand. HandSetupAxes has to run
 * before muscles are converted, because the conversions work through the axes stored in the
 * skeleton.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "Runtime/Animation/Core/Hand.h"
#include "Tests/AnimationCore/HumanoidRig.h"

using namespace trelim::hand;
using HumanoidTest::HumanoidRig;
using HumanoidTest::RigOptions;

namespace
{
// Vectors and quaternions are compared by bits, so 0 and -0 differ and a NaN equals an identical
// NaN. Vectors count three floats and quaternions four; length and type use plain equality.
bool SameAxes(const math::Axes& a, const math::Axes& b)
{
    return memcmp(&a.m_PreQ, &b.m_PreQ, sizeof(float) * 4) == 0 && memcmp(&a.m_PostQ, &b.m_PostQ, sizeof(float) * 4) == 0 &&
           memcmp(&a.m_Sgn, &b.m_Sgn, sizeof(float) * 3) == 0 && memcmp(&a.m_Limit.m_Min, &b.m_Limit.m_Min, sizeof(float) * 3) == 0 &&
           memcmp(&a.m_Limit.m_Max, &b.m_Limit.m_Max, sizeof(float) * 3) == 0 && a.m_Length == b.m_Length && a.m_Type == b.m_Type;
}

std::vector<math::Axes> AxesOf(const trelim::skeleton::Skeleton& skeleton)
{
    return std::vector<math::Axes>(skeleton.m_AxesArray.Get(), skeleton.m_AxesArray.Get() + skeleton.m_AxesCount);
}

TEST(Hand, NamesAndTheMuscleBoneMaps)
{
    const char* fingers[] = {"Thumb", "Index", "Middle", "Ring", "Little"};
    const char* phalanges[] = {"Proximal", "Intermediate", "Distal"};
    const char* dofs[] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(FingerName(i), fingers[i]);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_STREQ(PhalangeName(i), phalanges[i]);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(FingerDoFName(i), dofs[i]);
    EXPECT_EQ(FingerName(5), nullptr);
    EXPECT_EQ(PhalangeName(3), nullptr);

    // Per phalanx: X never, Y the spread on the proximal only, Z the stretch of that phalanx.
    const int expected[3][3] = {{-1, 1, 0}, {-1, -1, 2}, {-1, -1, 3}};
    for (int bone = 0; bone < 15; ++bone)
        for (int dof = 0; dof < 3; ++dof)
        {
            // The row depends on the phalanx and each finger adds four: bone 4 is the index
            // intermediate, so axis 2 gives k = 2 and muscle 4 * 1 + 2 = 6. A negative k stays -1
            // and is not shifted by the finger.
            const int k = expected[bone % 3][dof];
            EXPECT_EQ(MuscleFromBone(bone, dof), k < 0 ? -1 : 4 * (bone / 3) + k) << bone << " " << dof;
        }
    const int bones[20] = {0, 0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12, 13, 14};
    for (int muscle = 0; muscle < 20; ++muscle)
    {
        EXPECT_EQ(BoneFromMuscle(muscle), bones[muscle]) << muscle;
        // Every muscle drives exactly one axis of its bone, and that axis maps back to it.
        int hits = 0;
        for (int dof = 0; dof < 3; ++dof)
            hits += MuscleFromBone(bones[muscle], dof) == muscle;
        EXPECT_EQ(hits, 1) << muscle;
    }
    // Both arguments need range checks: bone 15 with axis 1 would otherwise follow the pattern to
    // muscle 21, which does not exist.
    for (const auto& outside : {std::make_pair(-1, 0), std::make_pair(15, 1), std::make_pair(0, -1), std::make_pair(0, 3)})
        EXPECT_EQ(MuscleFromBone(outside.first, outside.second), -1);
    EXPECT_EQ(BoneFromMuscle(-1), -1);
    EXPECT_EQ(BoneFromMuscle(20), -1);
}

TEST(Hand, AxesTableEntryByEntry)
{
    struct Row
    {
        float pre[4], ref[3], min[3], max[3], sgn[3];
    };
    // Three rows per finger, proximal to distal. Only the proximal rows have a Y range, which
    // agrees with the spread muscle sitting on that phalanx; X has no range in any row.
    const Row rows[15] = {
        {{0, 0.125f, 0.125f, 1}, {0, 1, 0}, {0, -25, -20}, {0, 25, 20}, {-1, -1, 1}},
        {{0, -0.2f, 0, 1}, {0, 1, 0}, {0, 0, -40}, {0, 0, 35}, {-1, 1, 1}},
        {{0, -0.2f, 0, 1}, {0, 1, 0}, {0, 0, -40}, {0, 0, 35}, {-1, 1, 1}},
        {{0, 0.08f, 0.3f, 1}, {0, 0, 1}, {0, -20, -50}, {0, 20, 50}, {-1, -1, -1}},
        {{0, 0, 0.33f, 1}, {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}},
        {{0, 0, 0.33f, 1}, {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}},
        {{0, 0.04f, 0.3f, 1}, {0, 0, 1}, {0, -7.5f, -50}, {0, 7.5f, 50}, {-1, -1, -1}},
        {{0, 0, 0.33f, 1}, {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}},
        {{0, 0, 0.33f, 1}, {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}},
        {{0, -0.04f, 0.3f, 1}, {0, 0, 1}, {0, -7.5f, -50}, {0, 7.5f, 50}, {-1, 1, -1}},
        {{0, 0, 0.33f, 1}, {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}},
        {{0, 0, 0.33f, 1}, {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}},
        {{0, -0.08f, 0.3f, 1}, {0, 0, 1}, {0, -20, -50}, {0, 20, 50}, {-1, 1, -1}},
        {{0, 0, 0.33f, 1}, {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}},
        {{0, 0, 0.33f, 1}, {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}},
    };
    for (uint32_t bone = 0; bone < 15; ++bone)
    {
        const math::SetupAxesInfo& info = GetAxeInfo(bone);
        const Row& row = rows[bone];
        const float pre[4] = {info.m_PreQ.x, info.m_PreQ.y, info.m_PreQ.z, info.m_PreQ.w};
        const float ref[3] = {info.m_RefDirection.x, info.m_RefDirection.y, info.m_RefDirection.z};
        const float min[3] = {info.m_MinDeg.x, info.m_MinDeg.y, info.m_MinDeg.z};
        const float max[3] = {info.m_MaxDeg.x, info.m_MaxDeg.y, info.m_MaxDeg.z};
        const float sgn[3] = {info.m_Sgn.x, info.m_Sgn.y, info.m_Sgn.z};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pre[i], row.pre[i]) << bone;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(ref[i], row.ref[i]) << bone;
            EXPECT_EQ(min[i], row.min[i]) << bone;
            EXPECT_EQ(max[i], row.max[i]) << bone;
            EXPECT_EQ(sgn[i], row.sgn[i]) << bone;
        }
        EXPECT_EQ(info.m_Type, 1) << bone;
        EXPECT_EQ(info.m_FixedAxis, 0) << bone;
    }
}

// Which bones of one finger exist, and per phalanx the reference phalanx (-1 none) and factor.
struct FingerCase
{
    bool present[3];
    // References are phalanges 0 to 2 within the same finger, turned into bones by adding 3 * f.
    // Entries for a missing phalanx are placeholders that are not read.
    int reference[3];
    float factor[3];
};

TEST(Hand, SetupChoosesTheNextThenThePreviousPhalanx)
{
    // With a full finger the distal has no next phalanx, so it takes the intermediate with factor
    // -0.75, pointing the other way. When the distal is missing, the intermediate falls back on
    // the proximal in the same way. A phalanx with no direct neighbour gets reference -1 and
    // factor 1.
    const FingerCase cases[] = {
        {{true, true, true}, {1, 2, 1}, {1.0f, 1.0f, -0.75f}},
        {{true, true, false}, {1, 0, -1}, {1.0f, -0.75f, 1.0f}},
        {{false, false, true}, {-1, -1, -1}, {1.0f, 1.0f, 1.0f}},
        {{true, false, true}, {-1, -1, -1}, {1.0f, 1.0f, 1.0f}}, // neither looks past the missing middle
        {{false, true, true}, {-1, 2, 1}, {1.0f, 1.0f, -0.75f}},
        {{true, false, false}, {-1, -1, -1}, {1.0f, 1.0f, 1.0f}},
    };
    for (bool left : {true, false})
        for (const FingerCase& c : cases)
        {
            HumanoidRig rig, expected;
            Hand& hand = left ? rig.leftHand : rig.rightHand;
            Hand trimmed = hand;
            for (int f = 0; f < 5; ++f)
                for (int p = 0; p < 3; ++p)
                    if (!c.present[p])
                        trimmed.m_HandBoneIndex[3 * f + p] = -1;
            HandSetupAxes(&trimmed, rig.global, rig.skeleton, left);
            for (int f = 0; f < 5; ++f)
                for (int p = 0; p < 3; ++p)
                    if (c.present[p])
                        trelim::skeleton::SetupAxes(*expected.skeleton, *expected.global, GetAxeInfo(3 * f + p), hand.m_HandBoneIndex[3 * f + p],
                                                    c.reference[p] < 0 ? -1 : hand.m_HandBoneIndex[3 * f + c.reference[p]], left,
                                                    c.factor[p]);
            // All nodes are compared, which also catches writes to removed phalanges, to the other
            // hand or to the body. Indexing by node relies on the rig numbering its axes like its
            // nodes.
            for (int node = 0; node < (int)rig.skeleton->m_Count; ++node)
                EXPECT_TRUE(SameAxes(rig.skeleton->m_AxesArray[node], expected.skeleton->m_AxesArray[node]))
                    << rig.names[node] << " left " << left << " case " << (&c - cases);
        }
}

TEST(Hand, AnAbsentHandChangesNothing)
{
    HumanoidRig rig;
    const Hand absent;
    HandSetupAxes(&absent, rig.global, rig.skeleton, true);
    // The snapshot precedes the setup of the left hand. After that the absent hand serves once as
    // copy destination and once as copy source, and the right hand must keep its axes through
    // both.
    const std::vector<math::Axes> before = AxesOf(*rig.skeleton);
    HandSetupAxes(&rig.leftHand, rig.global, rig.skeleton, true);
    HandCopyAxes(&rig.leftHand, rig.skeleton, &absent, rig.skeleton);
    HandCopyAxes(&absent, rig.skeleton, &rig.rightHand, rig.skeleton);
    for (int bone = 0; bone < 15; ++bone)
        EXPECT_TRUE(SameAxes(rig.skeleton->m_AxesArray[rig.skeleton->m_Node[rig.rightHand.m_HandBoneIndex[bone]].m_AxesId],
                             before[rig.rightHand.m_HandBoneIndex[bone]]));

    HandPose pose;
    for (int i = 0; i < kDoFCount; ++i)
        pose.m_DoFArray[i] = 0.1f * (float)i;
    const std::vector<math::trsX> local(rig.local->m_X.Get(), rig.local->m_X.Get() + rig.local->m_Count);
    // Writing an absent hand must leave each byte of the skeleton pose alone, and reading one must
    // keep the muscles already in the pose, not zero them.
    Hand2SkeletonPose(&absent, rig.skeleton, &pose, rig.local);
    EXPECT_EQ(memcmp(local.data(), rig.local->m_X.Get(), local.size() * sizeof(math::trsX)), 0);
    const HandPose kept = pose;
    Skeleton2HandPose(&absent, rig.skeleton, rig.local, &pose, 0.0f);
    EXPECT_EQ(memcmp(&kept, &pose, sizeof(pose)), 0);
    // Lengths behave differently from muscles: the output is written even for an absent hand.
    // Starting at 1 tells a written 0 from an untouched entry.
    float lengths[5] = {1, 1, 1, 1, 1};
    FingerLengths(&absent, rig.skeleton, lengths);
    for (float length : lengths)
        EXPECT_EQ(length, 0.0f);
}

TEST(Hand, PoseSolveAndCopy)
{
    HandPose source;
    for (int i = 0; i < kDoFCount; ++i)
        source.m_DoFArray[i] = 0.05f * (float)(i + 1);
    source.m_CloseOpen = -0.4f;
    source.m_InOut = 0.3f;
    // keep is 1 - override_, the share of the source muscles that survives. An override of 3 gives
    // -2, so the muscles enter with reversed sign.
    const struct
    {
        float override_;
        float keep;
    } cases[] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.25f, 0.75f}, {3.0f, -2.0f}}; // no clamping
    for (const auto& c : cases)
    {
        source.m_Override = c.override_;
        HandPose destination;
        destination.m_Grab = 7.0f;
        HandPoseSolve(&source, &destination);
        for (int f = 0; f < 5; ++f)
            for (int k = 0; k < 4; ++k)
            {
                const int m = 4 * f + k;
                // Spread muscles start from m_InOut and the stretches from m_CloseOpen. At
                // override 0.25, muscle 1 becomes 0.3 + 0.75 * 0.1 = 0.375 and muscle 0 becomes
                // -0.4 + 0.75 * 0.05 = -0.3625.
                const float base = k == 1 ? source.m_InOut : source.m_CloseOpen;
                EXPECT_FLOAT_EQ(destination.m_DoFArray[m], base + c.keep * source.m_DoFArray[m]) << m << " override " << c.override_;
            }
        // The 7 set beforehand survives the solve, and m_CloseOpen is not passed on: its effect is
        // already in the muscles and would count twice if the result were solved again.
        EXPECT_EQ(destination.m_Grab, 7.0f);
        EXPECT_EQ(destination.m_CloseOpen, 0.0f);
    }

    HandPose copy;
    copy.m_GrabX.t = Vector3f(1, 2, 3);
    copy.m_Override = 0.5f;
    copy.m_CloseOpen = 0.6f;
    copy.m_InOut = 0.7f;
    copy.m_Grab = 0.8f;
    // Built before the copy and given just the source muscles, so the whole-struct comparison
    // fails if another field of source, such as its m_CloseOpen of -0.4, reaches the copy.
    HandPose expected = copy;
    HandPoseCopy(&source, &copy);
    memcpy(expected.m_DoFArray, source.m_DoFArray, sizeof(expected.m_DoFArray));
    EXPECT_EQ(memcmp(&copy, &expected, sizeof(copy)), 0);
}

TEST(Hand, MusclesRoundTripThroughTheSkeletonOnBothHands)
{
    HumanoidRig rig;
    HandSetupAxes(&rig.leftHand, rig.global, rig.skeleton, true);
    HandSetupAxes(&rig.rightHand, rig.global, rig.skeleton, false);
    for (const Hand* hand : {&rig.leftHand, &rig.rightHand})
    {
        HandPose pose;
        for (int i = 0; i < kDoFCount; ++i)
            pose.m_DoFArray[i] = -0.9f + 0.09f * (float)i;
        Hand2SkeletonPose(hand, rig.skeleton, &pose, rig.local);
        // An axis without a muscle is set to 0: X of every phalanx and Y past the proximal.
        for (int bone = 0; bone < 15; ++bone)
        {
            const math::_float4 dof = trelim::skeleton::SkeletonGetDoF(*rig.skeleton, *rig.local, hand->m_HandBoneIndex[bone]);
            EXPECT_NEAR(dof.x, 0.0f, 2e-3f) << bone;
            if (bone % 3 != 0)
            {
                EXPECT_NEAR(dof.y, 0.0f, 2e-3f) << bone;
            }
        }
        for (float offset : {0.0f, 0.5f})
        {
            HandPose back;
            // The offset is added to each muscle as it is read: -0.9 with offset 0.5 comes back as
            // -0.4.
            Skeleton2HandPose(hand, rig.skeleton, rig.local, &back, offset);
            for (int i = 0; i < kDoFCount; ++i)
                EXPECT_NEAR(back.m_DoFArray[i], pose.m_DoFArray[i] + offset, 5e-3f) << i;
        }
    }
}

TEST(Hand, CopyAxesAndFingerLengths)
{
    HumanoidRig source, destination;
    HandSetupAxes(&source.leftHand, source.global, source.skeleton, true);
    Hand partial = destination.leftHand;
    partial.m_HandBoneIndex[4] = -1; // the index finger's intermediate stays as it was
    // Bone 7, the middle finger's intermediate, stays in the hand but its node loses its axes, the
    // second reason for a copy to be skipped.
    const int withoutAxes = destination.leftHand.m_HandBoneIndex[7];
    destination.skeleton->m_Node[withoutAxes].m_AxesId = -1;
    const std::vector<math::Axes> before = AxesOf(*destination.skeleton);
    HandCopyAxes(&source.leftHand, source.skeleton, &partial, destination.skeleton);
    for (int bone = 0; bone < 15; ++bone)
    {
        const int node = destination.leftHand.m_HandBoneIndex[bone];
        // Indexed by node, because the m_AxesId of bone 7 is now -1 and its old entry still has to
        // be checked.
        const math::Axes& copied = destination.skeleton->m_AxesArray[node];
        const bool expectCopy = bone != 4 && bone != 7;
        EXPECT_TRUE(SameAxes(copied, expectCopy ? source.skeleton->m_AxesArray[source.leftHand.m_HandBoneIndex[bone]] : before[node]))
            << bone;
    }

    float lengths[5];
    FingerLengths(&source.leftHand, source.skeleton, lengths);
    for (int f = 0; f < 5; ++f)
    {
        float sum = 0.0f;
        for (int p = 0; p < 3; ++p)
            sum += source.skeleton->m_AxesArray[source.leftHand.m_HandBoneIndex[3 * f + p]].m_Length;
        EXPECT_EQ(lengths[f], sum) << f;
        EXPECT_GT(lengths[f], 0.03f) << f;
    }
    // A node without axes adds nothing.
    source.skeleton->m_Node[source.leftHand.m_HandBoneIndex[3]].m_AxesId = -1;
    // Only the link from the node is cut. The entry in m_AxesArray keeps its length, which is
    // subtracted below.
    float fewer[5];
    FingerLengths(&source.leftHand, source.skeleton, fewer);
    EXPECT_EQ(fewer[1], lengths[1] - source.skeleton->m_AxesArray[source.leftHand.m_HandBoneIndex[3]].m_Length);
}

TEST(Hand, CreateAndDestroy)
{
    trelim::memory::ChainedAllocator allocator(1024);
    Hand* hand = CreateHand(allocator);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ((uintptr_t)hand % 4, 0u);
    // -1 marks a bone as missing, so a newly created hand has no bones until its indices are
    // filled in.
    for (int32_t index : hand->m_HandBoneIndex)
        EXPECT_EQ(index, -1);
    DestroyHand(hand, allocator);
    DestroyHand(nullptr, allocator);
}
} // namespace
