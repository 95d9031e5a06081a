/*
 * Checks the measures taken from a humanoid's pose: orientation, mass centres, axes, colliders,
 * hints and handles. Expected values are worked out independently, from bone positions, literal
 * tables or a second rig that does not go through the function under test. HumanSetupAxes comes
 * first wherever bone lengths are needed, and HumanSetupCollider follows it, because collider
 * sizes are built from those lengths. Some tests run with and without the optional bones, as
 * references and weights change when a bone is missing.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Tests/AnimationCore/HumanoidRig.h"

using namespace trelim::human;
using HumanoidTest::HumanoidRig;
using HumanoidTest::RigOptions;

namespace
{
RigOptions Options(bool optional, bool mirrored = false)
{
    RigOptions options;
    options.optionalBones = optional;
    options.mirrored = mirrored;
    return options;
}

// Goes through the rig's own bone map, so it still finds a bone after a test has set its
// m_HumanBoneIndex to -1.
Vector3f Position(const HumanoidRig& rig, int bone) { return rig.global->m_X[rig.humanBone[bone]].t; }

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(HumanBody, GoalTablesAndOffsets)
{
    // Each row names the bones of one limb: columns 1 to 3 run from its root to its tip, and
    // column 0 repeats the tip, as in 5, 1, 3, 5.
    const int bones[4][4] = {{5, 1, 3, 5}, {6, 2, 4, 6}, {17, 13, 15, 17}, {18, 14, 16, 18}};
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(GoalBoneIndex(g, k), bones[g][k]);
    EXPECT_EQ(GoalBoneIndex(4, 0), -1);
    const float offsets[4][4] = {{0.5f, -0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, 0.5f}, {0.707107f, 0, 0.707107f, 0}, {0, 0.707107f, 0, 0.707107f}};
    for (int g = 0; g < 4; ++g)
    {
        const math::_float4 q = HumanGetGoalOrientationOffset((Goal)g);
        EXPECT_EQ(q.x, offsets[g][0]);
        EXPECT_EQ(q.y, offsets[g][1]);
        EXPECT_EQ(q.z, offsets[g][2]);
        EXPECT_EQ(q.w, offsets[g][3]);
    }
    // The table holds the rounded decimal 0.707107, a different float from the computed root, so
    // replacing the literal by sqrtf(0.5f) would break the exact comparisons above.
    EXPECT_NE(0.707107f, sqrtf(0.5f));
}

TEST(HumanBody, OrientationOfTheTPoseMirroredAndLying)
{
    HumanoidRig rig;
    Quaternionf q = HumanComputeOrientation(rig.human, rig.global);
    // The sign is dropped because q and -q are the same rotation. Identity has |w| = 1; the
    // mirrored rig below gives |y| = 1, a half turn about y.
    EXPECT_NEAR(fabsf(q.w), 1.0f, 1e-6f);

    HumanoidRig mirrored(Options(true, true));
    q = HumanComputeOrientation(mirrored.human, mirrored.global);
    EXPECT_NEAR(fabsf(q.y), 1.0f, 1e-6f);

    // Lying with the head towards +z: every node turned +90 degrees about x.
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707964f);
    // Only positions are turned and the node rotations stay, so the expected 90 degrees must come
    // from the positions. A quaternion holds half the angle, 45 degrees, whose sine and cosine are
    // both 0.7071.
    for (uint32_t i = 0; i < rig.global->m_Count; ++i)
        rig.global->m_X[i].t = RotateVectorByQuat(turn, Vector3f(rig.global->m_X[i].t));
    q = HumanComputeOrientation(rig.human, rig.global);
    const float s = q.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(s * q.x, 0.70710677f, 1e-5f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(s * q.w, 0.70710677f, 1e-5f);

    // Coinciding legs and arms: no direction, identity rather than NaN.
    for (int bone : {1, 2, 13, 14})
        rig.global->m_X[rig.humanBone[bone]].t = Vector3f(0, 0, 0);
    q = HumanComputeOrientation(rig.human, rig.global);
    EXPECT_EQ(q.w, 1.0f);
}

TEST(HumanBody, MassCentresWithAndWithoutOptionalBones)
{
    HumanoidRig rig;
    const math::_float4 spine = HumanComputeBoneMassCenter(rig.human, rig.global, 7);
    ExpectNear(Vector3f(spine.x, spine.y, spine.z), (Position(rig, 7) + Position(rig, 8)) / 2.0f, 1e-6f, "spine with chest");
    const math::_float4 chest = HumanComputeBoneMassCenter(rig.human, rig.global, 8);
    ExpectNear(Vector3f(chest.x, chest.y, chest.z), (Position(rig, 8) + Position(rig, 9) + Position(rig, 11) + Position(rig, 12)) / 4.0f, 1e-6f,
               "chest");
    rig.human->m_HumanBoneIndex[9] = -1; // without the neck the chest takes the upper arms
    // Removing the neck also takes the shoulders, 11 and 12, out of the average, although both are
    // still in the rig.
    const math::_float4 chestNoNeck = HumanComputeBoneMassCenter(rig.human, rig.global, 8);
    ExpectNear(Vector3f(chestNoNeck.x, chestNoNeck.y, chestNoNeck.z), (Position(rig, 8) + Position(rig, 13) + Position(rig, 14)) / 3.0f, 1e-6f,
               "chest without neck");

    HumanoidRig bare(Options(false));
    const math::_float4 bareSpine = HumanComputeBoneMassCenter(bare.human, bare.global, 7);
    // The chest's absence brings in the upper arms, with weights 0.1, 0.45 and 0.45 that add up to
    // 1.
    ExpectNear(Vector3f(bareSpine.x, bareSpine.y, bareSpine.z), Position(bare, 7) * 0.1f + (Position(bare, 13) + Position(bare, 14)) * 0.45f, 1e-6f,
               "spine without chest");

    // The body centre against a double-precision sum over the segments.
    double sum[3] = {0, 0, 0}, mass = 0;
    for (int b = 0; b < 24; ++b)
        if (rig.human->m_HumanBoneIndex[b] >= 0)
        {
            const math::_float4 c = HumanComputeBoneMassCenter(rig.human, rig.global, b);
            const double m = rig.human->m_HumanBoneMass[b];
            sum[0] += m * c.x;
            sum[1] += m * c.y;
            sum[2] += m * c.z;
            mass += m;
        }
    const math::_float4 centre = HumanComputeMassCenter(rig.human, rig.global);
    EXPECT_NEAR(centre.y, sum[1] / mass, 1e-6);
    EXPECT_NEAR(centre.x, sum[0] / mass, 1e-6);
    EXPECT_EQ(centre.w, 0.0f);
    EXPECT_GT(HumanComputeMomentumOfInertia(rig.human, rig.global), 0.0f);
    // With the masses at zero the total is zero as well, and the centre's height must come out as
    // 0, not as NaN from 0 / 0.
    for (float& m : rig.human->m_HumanBoneMass)
        m = 0.0f;
    const math::_float4 none = HumanComputeMassCenter(rig.human, rig.global);
    EXPECT_EQ(none.y, 0.0f) << "no mass: no division";
}

TEST(HumanBody, SetupAxesReferencesAndScale)
{
    for (bool optional : {true, false})
    {
        HumanoidRig rig(Options(optional)), expected(Options(optional));
        HumanSetupAxes(rig.human, rig.global);
        // The scale is the height of the mass centre, measured here on the second rig, which
        // HumanSetupAxes has not touched.
        const math::_float4 centre = HumanComputeMassCenter(expected.human, expected.global);
        EXPECT_EQ(rig.human->m_Scale, centre.y);
        EXPECT_EQ(rig.human->m_RootX.t.y, centre.y);
        EXPECT_NEAR(fabsf(rig.human->m_RootX.q.w), 1.0f, 1e-6f);
        for (uint32_t i = 0; i < rig.local->m_Count; ++i)
            ExpectNear(rig.local->m_X[i].t, expected.local->m_X[i].t, 1e-6f, "local pose");
        // Head and spine without chest and neck: the spine points at the head, the head looks back
        // at the spine with a quarter length.
        const int spineReference = optional ? expected.humanBone[8] : expected.humanBone[10];
        const int headReference = optional ? expected.humanBone[9] : expected.humanBone[7];
        trelim::skeleton::SetupAxes(*expected.skeleton, *expected.global, GetAxeInfo(7), expected.humanBone[7], spineReference, true, 1.0f);
        trelim::skeleton::SetupAxes(*expected.skeleton, *expected.global, GetAxeInfo(10), expected.humanBone[10], headReference, true,
                                    optional ? -1.0f : -0.25f);
        const int foot = expected.humanBone[5];
        // The foot has no reference bone. Its factor is minus its global height, about -0.11 for
        // this rig, which ties the foot's axes to the level of the origin.
        trelim::skeleton::SetupAxes(*expected.skeleton, *expected.global, GetAxeInfo(5), foot, -1, true, -expected.global->m_X[foot].t.y);
        for (int bone : {7, 10, 5})
        {
            const int node = rig.humanBone[bone];
            EXPECT_EQ(memcmp(&rig.skeleton->m_AxesArray[node], &expected.skeleton->m_AxesArray[node], sizeof(math::Axes)), 0) << BoneName((uint32_t)bone);
        }
        EXPECT_NEAR(HumanGetFootHeight(rig.human, true), 0.11f, 1e-6f) << "the foot's height above the origin";
        if (optional)
        {
            EXPECT_FLOAT_EQ(GetAxes(rig.human, 21).m_Length, 0.1f);
        }
    }
}

TEST(HumanBody, CollidersNumberedInBoneOrderWithTheirRows)
{
    for (bool optional : {true, false})
    {
        HumanoidRig rig(Options(optional));
        HumanSetupAxes(rig.human, rig.global);
        HumanSetupCollider(rig.human, rig.global);
        // A running count of the bones present gives the expected number, and a missing bone uses
        // none up. Without chest and neck, the head, bone 10, thus gets the number right after the
        // spine, bone 7.
        int expected = 0;
        for (int b = 0; b < 24; ++b)
        {
            const bool present = rig.human->m_HumanBoneIndex[b] >= 0;
            EXPECT_EQ(rig.human->m_ColliderIndex[b], present ? expected : -1) << BoneName((uint32_t)b);
            expected += present;
        }
        EXPECT_EQ(expected, optional ? 24 : 15);
    }
    HumanoidRig rig;
    HumanSetupAxes(rig.human, rig.global);
    HumanSetupCollider(rig.human, rig.global);
    // H is the width between the upper legs and S the one between the upper arms. Together with
    // the bone lengths they drive the sizes below, so the colliders grow with the rig.
    const float H = Magnitude(Position(rig, 1) - Position(rig, 2)), S = Magnitude(Position(rig, 13) - Position(rig, 14));
    struct Row
    {
        int bone;
        float tx, ty, sx, sy, sz;
        uint32_t type, mx, my, mz;
        float limits[4];
    };
    auto L = [&](int bone) { return GetAxes(rig.human, bone).m_Length; };
    // A centre at L / 2 lies midway along the bone: for bone 1, a length of 0.4 gives x 0.2, x
    // size 0.4 and y size 0.175 * 0.4 = 0.07. Bones 15 and 16 have mirrored x limits, -130 to 0
    // and 0 to 130, so left and right rows cannot be exchanged.
    const Row rows[] = {
        {0, 0, 0, L(0), H, 1.5f * H, 1, 0, 0, 0, {0, 0, 0, 0}},
        {1, L(1) / 2, 0, L(1), 0.175f * L(1), 1, 4, 2, 2, 2, {-70, 10, 45, 60}},
        {4, L(4) / 2, 0, L(4), 0.175f * L(4), 1, 4, 2, 1, 2, {0, 130, 0, 10}},
        {5, L(5) / 2, -0.2125f * S, L(5), 0.85f * S, 0.4f * S, 1, 2, 2, 2, {-45, 20, 30, 50}},
        {7, L(7) / 2, 0, L(7), 0.8f * H, 1.2f * H, 2, 2, 2, 2, {-7, 7, 7, 7}},
        {8, L(8) / 2, 0, L(8), 0.6f * S, S, 1, 2, 2, 2, {-11, 11, 11, 11}},
        {9, L(9) / 2, 0.1f * L(9), L(9), 0.33f * L(9), 0.33f * L(9), 2, 2, 2, 2, {-10, 10, 20, 5}},
        {10, L(10) / 2, 0.12f * S, 0.6f * S, 0.45f * S, 0.4f * S, 2, 2, 2, 2, {-5, 8, 20, 10}},
        {12, L(12) / 2, 0, L(12), 0.2f * S, 0.1f * S, 0, 0, 0, 0, {0, 0, 0, 0}},
        {13, L(13) / 2, 0, L(13), 0.25f * L(13), 1, 4, 2, 2, 2, {-100, 100, 20, 45}},
        {15, L(15) / 2, 0, L(15), 0.25f * L(15), 1, 4, 2, 1, 2, {-130, 0, 5, 20}},
        {16, L(16) / 2, 0, L(16), 0.25f * L(16), 1, 4, 2, 1, 2, {0, 130, 5, 20}},
        {18, L(18) / 2, 0, L(18), 0.2f * L(18), 0.5f * L(18), 1, 2, 2, 2, {-30, 30, 40, 25}},
        {19, L(19) / 2, -0.1f * S, L(19), 0.2f * S, 0.4f * S, 0, 0, 0, 0, {0, 0, 0, 0}},
        {23, L(23) / 2, 0, L(23), 1, 1, 0, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        const math::Collider& c = rig.human->m_ColliderArray[rig.human->m_ColliderIndex[row.bone]];
        const char* name = BoneName((uint32_t)row.bone);
        EXPECT_FLOAT_EQ(c.m_X.t.x, row.tx) << name;
        EXPECT_FLOAT_EQ(c.m_X.t.y, row.ty) << name;
        EXPECT_EQ(c.m_X.t.z, 0.0f) << name;
        EXPECT_FLOAT_EQ(c.m_X.s.x, row.sx) << name;
        EXPECT_FLOAT_EQ(c.m_X.s.y, row.sy) << name;
        EXPECT_FLOAT_EQ(c.m_X.s.z, row.sz) << name;
        EXPECT_EQ(c.m_X.q.w, 1.0f) << name;
        EXPECT_EQ(c.m_Type, row.type) << name;
        EXPECT_EQ(c.m_XMotionType, row.mx) << name;
        EXPECT_EQ(c.m_YMotionType, row.my) << name;
        EXPECT_EQ(c.m_ZMotionType, row.mz) << name;
        EXPECT_EQ(c.m_MinLimitX, row.limits[0]) << name;
        EXPECT_EQ(c.m_MaxLimitX, row.limits[1]) << name;
        EXPECT_EQ(c.m_MaxLimitY, row.limits[2]) << name;
        EXPECT_EQ(c.m_MaxLimitZ, row.limits[3]) << name;
    }
}

TEST(HumanBody, ColliderTransformsInvertAndHintsSitAtTheLimbs)
{
    HumanoidRig rig;
    HumanSetupAxes(rig.human, rig.global);
    HumanSetupCollider(rig.human, rig.global);
    for (int bone : {0, 3, 10, 13, 17, 21})
    {
        math::trsX x = rig.global->m_X[rig.humanBone[bone]];
        // A rotation about a skew axis, away from identity, exposes a wrong multiplication order
        // that the rig's own pose could hide.
        x.q = math::normalize(Quaternionf(0.1f, -0.2f, 0.3f, 0.9f));
        math::trsX& collider = rig.human->m_ColliderArray[rig.human->m_ColliderIndex[bone]].m_X;
        collider.s = Vector3f(1, 1, 1); // the inverse holds for unit scales
        const math::trsX back = HumanSubColliderXform(rig.human, HumanGetColliderXform(rig.human, x, bone), bone);
        ExpectNear(back.t, x.t, 1e-5f, BoneName((uint32_t)bone));
        EXPECT_NEAR(fabsf(Dot(Quaternionf(back.q), Quaternionf(x.q))), 1.0f, 1e-5f) << BoneName((uint32_t)bone);
    }
    rig.human->m_ColliderIndex[3] = -1;
    EXPECT_EQ(HumanGetColliderXform(rig.human, rig.global->m_X[0], 3).t.x, 0.0f);

    for (Goal foot : {kLeftFootGoal, kRightFootGoal})
    {
        const math::_float4 hint = HumanGetHintPosition(rig.human, rig.global, foot);
        const Vector3f knee = Position(rig, GoalBoneIndex(foot, kGoalMid));
        // The foot hint keeps a distance of a quarter of m_Scale from the knee, so a scale of 1
        // gives 0.25, and the next check puts it on the +z side.
        EXPECT_NEAR(Magnitude(Vector3f(hint.x, hint.y, hint.z) - knee), 0.25f * rig.human->m_Scale, 1e-5f);
        EXPECT_GT(hint.z, knee.z) << "in front of the knee";
    }
    const math::_float4 elbow = HumanGetHintPosition(rig.human, rig.global, kLeftHandGoal);
    // A hand hint is the elbow itself, with no distance added, so the tolerance is 0.
    ExpectNear(Vector3f(elbow.x, elbow.y, elbow.z), Position(rig, 15), 0.0f, "hand hint");
}

TEST(HumanBody, NormalizedHandleIsRelativeToTheAxesFrame)
{
    HumanoidRig rig;
    HumanSetupAxes(rig.human, rig.global);
    trelim::memory::Allocator& allocator = rig.allocator; // offsets reach within one allocator
    Human* human = CreateHuman(rig.skeleton, rig.local, 1, 0, allocator);
    memcpy(human->m_HumanBoneIndex, rig.human->m_HumanBoneIndex, sizeof(human->m_HumanBoneIndex));
    human->m_Handles[0].m_ParentHumanIndex = 17;
    human->m_Handles[0].m_X.t = Vector3f(0.05f, 0, 0);
    const math::trsX n = NormalizedHandleX(human, 0);
    const int node = rig.humanBone[17];
    const math::trsX& x = rig.local->m_X[node];
    // Placing the result back into the bone's axes frame has to reach the same point as the raw
    // handle under the bone, 0.05 along x. The frame takes unit scale, so it only turns and moves.
    const math::trsX frame(x.t, AddAxis(human, node, x.q), Vector3f(1, 1, 1));
    const math::trsX again = math::mul(frame, n);
    ExpectNear(again.t, math::mul(x, human->m_Handles[0].m_X).t, 1e-6f, "handle");
    // Handle 1 lies past the single handle made above, and its x must be 0.
    EXPECT_EQ(NormalizedHandleX(human, 1).t.x, 0.0f);
}
} // namespace
