/*
 * Exercises per-node axes, which turn a joint rotation into three degrees of freedom and back, and
 * the IK helpers for two-bone and three-bone chains. A Rig is made from a parent list and the
 * nodes that get axes; L is the local pose and G the global one. The axes functions work on the
 * local pose, whereas the IK functions take both, so the global pose has to be computed after a
 * local edit and before a solve. The tests compute it again before they measure where a solved
 * chain ends.
 */
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "Runtime/Animation/Core/SkeletonAxes.h"
#include "Runtime/Animation/Core/SkeletonIK.h"
#include "Tests/AnimationCore/SkeletonTestSupport.h"

using namespace trelim::skeleton;
using SkeletonTest::AxisRotation;
using SkeletonTest::Rig;
using SkeletonTest::RotationDistance;

namespace
{
const Vector3f kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

void ExpectQuaternion(const Quaternionf& q, float x, float y, float z, float w, float tolerance, const char* what)
{
    EXPECT_NEAR(RotationDistance(q, Quaternionf(x, y, z, w)), 0.0f, tolerance)
        << what << ": (" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

TEST(SkeletonAxes, EulerDecompositionWithDefaultAxes)
{
    Rig rig({-1}, {0});
    // The x turn is applied first and the z turn last. The read-back is 0.2946 for 0.3, so the
    // expected values are what SkeletonGetDoF yields, not the input angles.
    rig.L(0).q = AxisRotation(kZ, 0.5f) * AxisRotation(kY, 0.2f) * AxisRotation(kX, 0.3f);
    const math::_float4 dof = SkeletonGetDoF(*rig.skeleton, *rig.local, 0);
    EXPECT_NEAR(dof.x, 0.2946f, 1e-4f);
    EXPECT_NEAR(dof.y, 0.1990f, 1e-4f);
    EXPECT_NEAR(dof.z, 0.4993f, 1e-4f);
    EXPECT_EQ(dof.w, 0.0f);

    SkeletonSetDoF(*rig.skeleton, *rig.local, Vector3f(0.3f, 0.2f, 0.5f), 0);
    ExpectQuaternion(rig.L(0).q, 0.11968f, 0.13248f, 0.22903f, 0.95691f, 2e-5f, "set");

    // Type 3 ignores the signs both ways; with limits get scales while set reads radians.
    const math::_float4 plain = SkeletonGetDoF(*rig.skeleton, *rig.local, 0);
    rig.AxesOf(0).m_Sgn = Vector3f(-1, -1, -1);
    const math::_float4 unsigned_ = SkeletonGetDoF(*rig.skeleton, *rig.local, 0);
    EXPECT_EQ(unsigned_.x, plain.x);
    EXPECT_EQ(unsigned_.z, plain.z);
    rig.AxesOf(0).m_Limit.m_Min = Vector3f(-1, -1, -1);
    rig.AxesOf(0).m_Limit.m_Max = Vector3f(0.5f, 0.5f, 0.5f);
    const Quaternionf before = rig.L(0).q;
    const math::_float4 scaled = SkeletonGetDoF(*rig.skeleton, *rig.local, 0);
    // A positive value is divided by m_Max, so a limit of 0.5 doubles it. The set call below gets
    // the same radians as before and has to land on the same rotation.
    EXPECT_FLOAT_EQ(scaled.x, plain.x / 0.5f);
    EXPECT_FLOAT_EQ(scaled.z, plain.z / 0.5f);
    SkeletonSetDoF(*rig.skeleton, *rig.local, Vector3f(0.3f, 0.2f, 0.5f), 0);
    EXPECT_NEAR(RotationDistance(rig.L(0).q, before), 0.0f, 1e-6f);

    // At a quarter turn about y the z rotation folds into x.
    rig.AxesOf(0) = math::Axes();
    // With y at a quarter turn, x and z turn about the same line and only their difference counts:
    // 0.1 - 0.4 leaves 0.3 in size. fabsf accepts either sign.
    rig.L(0).q = AxisRotation(kZ, 0.4f) * AxisRotation(kY, 1.5707964f) * AxisRotation(kX, 0.1f);
    const math::_float4 gimbal = SkeletonGetDoF(*rig.skeleton, *rig.local, 0);
    EXPECT_EQ(gimbal.z, 0.0f);
    EXPECT_NEAR(gimbal.y, 1.5704600f, 1e-4f);
    EXPECT_NEAR(fabsf(gimbal.x), 0.3f, 1e-2f);
}

TEST(SkeletonAxes, NodeWithoutAxesUsesTheTangentForm)
{
    Rig rig({-1});
    rig.L(0).q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    const math::_float4 dof = SkeletonGetDoF(*rig.skeleton, *rig.local, 0);
    // Each component is divided by w, 0.1 / 0.9 = 0.1111, so the normalisation cancels out. The w
    // of 1 tells this form from the 0 returned for a node with axes.
    EXPECT_NEAR(dof.x, 0.1111f, 1e-4f);
    EXPECT_NEAR(dof.y, 0.2222f, 1e-4f);
    EXPECT_NEAR(dof.z, 0.3333f, 1e-4f);
    EXPECT_EQ(dof.w, 1.0f);
    const Quaternionf q = rig.L(0).q;
    rig.L(0).t = Vector3f(1, 2, 3);
    SkeletonSetDoF(*rig.skeleton, *rig.local, Vector3f(dof.x, dof.y, dof.z), 0);
    EXPECT_NEAR(RotationDistance(rig.L(0).q, q), 0.0f, 1e-6f);
    EXPECT_EQ(rig.L(0).t, Vector3f(1, 2, 3));

    // A half turn (w = 0) divides by 1e-6 instead of 0.
    rig.L(0).q = Quaternionf(0, 0, 1, 0);
    const math::_float4 half = SkeletonGetDoF(*rig.skeleton, *rig.local, 0);
    EXPECT_FLOAT_EQ(half.z, 1e6f);
    rig.L(0).q = Quaternionf(0, 0, 1, -0.0f);
    EXPECT_FLOAT_EQ(SkeletonGetDoF(*rig.skeleton, *rig.local, 0).z, 1e6f);
}

TEST(SkeletonAxes, SetUndoesGetForSwingTwistTypes)
{
    const Quaternionf rotations[] = {AxisRotation(Vector3f(1, 2, -1), 0.7f), AxisRotation(Vector3f(-0.3f, 0.2f, 1), 1.6f),
                                     AxisRotation(Vector3f(0.9f, -0.1f, 0.1f), -2.2f), Quaternionf::identity()};
    const Quaternionf pre = AxisRotation(Vector3f(0.2f, 1, 0.5f), 0.8f);
    const Quaternionf post = AxisRotation(Vector3f(1, -0.4f, 0.3f), -0.5f);
    for (uint32_t type : {0u, 1u, 2u, 7u})
    {
        // The second sign vector also has sizes other than 1, so get and set have to treat m_Sgn
        // alike for the round trip to close.
        for (const Vector3f sign : {Vector3f(1, 1, 1), Vector3f(-2, 0.5f, 3)})
        {
            Rig rig({-1}, {0});
            math::Axes& axes = rig.AxesOf(0);
            axes.m_Type = type;
            axes.m_PreQ = pre;
            axes.m_PostQ = post;
            axes.m_Sgn = sign;
            // No limit is 0 here: a 0 limit sends its whole side to 0, and set could not recover
            // the rotation.
            axes.m_Limit.m_Min = Vector3f(-2, -0.5f, -1.5f);
            axes.m_Limit.m_Max = Vector3f(3, 0.7f, 1.2f);
            for (const Quaternionf& q : rotations)
            {
                rig.L(0).q = q;
                const math::_float4 dof = SkeletonGetDoF(*rig.skeleton, *rig.local, 0);
                SkeletonSetDoF(*rig.skeleton, *rig.local, Vector3f(dof.x, dof.y, dof.z), 0);
                const Quaternionf back = rig.L(0).q;
                // q and -q are one rotation, so components are compared by size. That alone would
                // miss a wrong sign in a single component, which RotationDistance catches.
                const float worst = std::max(std::max(fabsf(fabsf(back.x) - fabsf(q.x)), fabsf(fabsf(back.y) - fabsf(q.y))),
                                             std::max(fabsf(fabsf(back.z) - fabsf(q.z)), fabsf(fabsf(back.w) - fabsf(q.w))));
                EXPECT_LT(worst, 3e-4f) << "type " << type << " sign " << sign.x;
                EXPECT_LT(RotationDistance(back, q), 6e-4f) << "type " << type;
            }
            // The zero position: pre-rotation times the inverse post-rotation.
            SkeletonSetDoF(*rig.skeleton, *rig.local, Vector3f(0, 0, 0), 0);
            EXPECT_LT(RotationDistance(rig.L(0).q, Normalize(pre * Conjugate(post))), 1e-6f) << type;
        }
    }
}

TEST(SkeletonAxes, LimitsAndSigns)
{
    struct Case
    {
        float value, minimum, maximum, angle;
    };
    // Value to angle; angle to value is the inverse where no limit is 0.
    for (const Case& c : {Case{-0.5f, -2.0f, 3.0f, -1.0f}, Case{0.5f, -2.0f, 3.0f, 1.5f}, Case{-0.5f, 1.0f, 3.0f, -0.5f},
                          Case{0.5f, -2.0f, -1.0f, 0.5f}, Case{-0.5f, 0.0f, 3.0f, 0.0f}, Case{0.5f, -2.0f, 0.0f, 0.0f}})
    {
        // A negative value is scaled by the size of the minimum and a positive one by the maximum:
        // -0.5 with -2 gives -1, and 0.5 with 3 gives 1.5. A limit on the other side of 0 leaves
        // the value unscaled, as -0.5 with a minimum of 1 does.
        EXPECT_FLOAT_EQ(math::dofToAngle(c.value, c.minimum, c.maximum), c.angle) << c.value << " " << c.minimum << " " << c.maximum;
        if (c.angle != 0.0f)
        {
            EXPECT_FLOAT_EQ(math::angleToDoF(c.angle, c.minimum, c.maximum), c.value);
        }
    }
    EXPECT_EQ(math::angleToDoF(-0.7f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(math::angleToDoF(0.7f, -1.0f, 0.0f), 0.0f);

    // A limit of 0 maps its whole side to 0 both ways.
    Rig rig({-1}, {0});
    math::Axes& axes = rig.AxesOf(0);
    axes.m_Type = 0;
    axes.m_Limit.m_Min = Vector3f(-1, -1, -1);
    axes.m_Limit.m_Max = Vector3f(0, 1, 1);
    SkeletonSetDoF(*rig.skeleton, *rig.local, Vector3f(0.8f, 0.0f, 0.0f), 0);
    EXPECT_EQ(rig.L(0).q, Quaternionf::identity());
    rig.L(0).q = AxisRotation(kX, 0.5f);
    EXPECT_EQ(SkeletonGetDoF(*rig.skeleton, *rig.local, 0).x, 0.0f);
    rig.L(0).q = AxisRotation(kX, -0.5f);
    EXPECT_NEAR(SkeletonGetDoF(*rig.skeleton, *rig.local, 0).x, -0.5f, 1e-5f);
    // A negative sign flips the direction of its degree of freedom.
    axes.m_Sgn = Vector3f(-1, 1, 1);
    // The joint still holds -0.5; the sign makes it +0.5, which falls on the side whose limit is
    // 0. Turned to +0.5 below, it becomes -0.5 and is divided by 1.
    EXPECT_NEAR(SkeletonGetDoF(*rig.skeleton, *rig.local, 0).x, 0.0f, 0.0f);
    rig.L(0).q = AxisRotation(kX, 0.5f);
    EXPECT_NEAR(SkeletonGetDoF(*rig.skeleton, *rig.local, 0).x, -0.5f, 1e-5f);
}

TEST(SkeletonAxes, SetupFromAReferencePose)
{
    Rig rig({-1, 0}, {0});
    rig.L(1).t = Vector3f(1, 2, 3);
    math::SetupAxesInfo info;
    info.m_RefDirection = Vector3f(0, 1, 0);
    info.m_MinDeg = Vector3f(-10, -20, -30);
    info.m_MaxDeg = Vector3f(40, 50, 60);
    info.m_Sgn = Vector3f(1, -1, 1);
    info.m_Type = 1;
    SetupAxes(*rig.skeleton, *rig.local, info, 0, 1, true, 1.0f);
    const math::Axes& axes = rig.AxesOf(0);
    ExpectQuaternion(axes.m_PostQ, 0.66602f, 0.55674f, 0.23751f, -0.43594f, 2e-5f, "post");
    // Pre and post are equal because the node's reference rotation is identity: the zero position
    // pre * conjugate(post) then gives that rotation back.
    ExpectQuaternion(axes.m_PreQ, 0.66602f, 0.55674f, 0.23751f, -0.43594f, 2e-5f, "pre");
    EXPECT_FLOAT_EQ(axes.m_Length, 3.7416573f);
    EXPECT_NEAR(axes.m_Limit.m_Min.x, -0.17453f, 1e-5f);
    EXPECT_NEAR(axes.m_Limit.m_Min.y, -0.34907f, 1e-5f);
    EXPECT_NEAR(axes.m_Limit.m_Min.z, -0.52360f, 1e-5f);
    EXPECT_NEAR(axes.m_Limit.m_Max.z, 1.04720f, 1e-5f);
    EXPECT_EQ(axes.m_Type, 1u);
    EXPECT_EQ(axes.m_Sgn, Vector3f(1, -1, 1));
    // The bone's x axis runs to the child.
    const Vector3f end = SkeletonNodeEndPoint(*rig.skeleton, 0, *rig.local);
    EXPECT_NEAR(Magnitude(end - Vector3f(1, 2, 3)), 0.0f, 1e-5f);

    // The right side: x and z signs negated, the pre-rotation inverted. A child on the node, or a
    // reference along the bone, leaves the frame at identity and the length at |factor|.
    info.m_PreQ = AxisRotation(kZ, 0.6f);
    struct Case
    {
        Vector3f child, reference;
        float factor;
    };
    // In the first case the bone has no direction and in the second it is parallel to the
    // reference, so neither gives a frame. The length is then 0.5 and 2; the second bone's own
    // length of 4 does not enter.
    for (const Case& c : {Case{{0, 0, 0}, {0, 1, 0}, -0.5f}, Case{{0, 4, 0}, {0, 1, 0}, 2.0f}})
    {
        rig.L(1).t = c.child;
        info.m_RefDirection = c.reference;
        SetupAxes(*rig.skeleton, *rig.local, info, 0, 1, false, c.factor);
        EXPECT_EQ(axes.m_Sgn, Vector3f(-1, -1, -1));
        EXPECT_FLOAT_EQ(axes.m_Length, fabsf(c.factor));
        EXPECT_LT(RotationDistance(axes.m_PostQ, Quaternionf::identity()), 1e-6f);
        EXPECT_LT(RotationDistance(axes.m_PreQ, Conjugate(info.m_PreQ)), 1e-6f);
    }
    // A fixed axis sets the frame; the bone still sets the length (times |factor|).
    rig.L(1).t = Vector3f(0, 0, 2);
    info.m_RefDirection = Vector3f(1, 0, 0);
    info.m_FixedAxis = -2;
    SetupAxes(*rig.skeleton, *rig.local, info, 0, 1, true, -1.5f);
    EXPECT_FLOAT_EQ(axes.m_Length, 4.5f);
    // -2 selects the negative y axis for the frame, although the bone runs along z.
    const Vector3f boneAxis = math::xAxis(axes.m_PostQ);
    EXPECT_NEAR(Magnitude(boneAxis - Vector3f(0, -1, 0)), 0.0f, 1e-6f);

    // No axes on the node: nothing is written.
    Rig bare({-1, 0});
    SetupAxes(*bare.skeleton, *bare.local, info, 0, 1, true, 1.0f);
}

TEST(SkeletonAxes, AlignAndGlobalRotation)
{
    Rig rig({-1, 0, 1}, {0, 1});
    rig.AxesOf(1).m_PostQ = AxisRotation(kZ, 0.5f);
    const Quaternionf reference = AxisRotation(Vector3f(1, 1, 0), 1.0f);
    Quaternionf rotation = AxisRotation(Vector3f(0, 1, 1), -0.4f);
    SkeletonAlign(*rig.skeleton, reference, rotation, 1);
    // Align matches the bone's x axis, seen through m_PostQ. The test compares directions and not
    // rotations, which leaves the turn about that axis open.
    const Vector3f want = math::xAxis(reference * rig.AxesOf(1).m_PostQ);
    const Vector3f got = math::xAxis(rotation * rig.AxesOf(1).m_PostQ);
    EXPECT_NEAR(Magnitude(want - got), 0.0f, 1e-5f);
    // Already aligned: unchanged. Opposite: a half turn that aligns all the same.
    Quaternionf same = reference;
    SkeletonAlign(*rig.skeleton, reference, same, 1);
    EXPECT_LT(RotationDistance(same, reference), 1e-6f);
    Quaternionf opposite = AxisRotation(kZ, 3.14159265f) * reference;
    rig.AxesOf(1).m_PostQ = Quaternionf::identity();
    SkeletonAlign(*rig.skeleton, reference, opposite, 1);
    EXPECT_NEAR(Magnitude(math::xAxis(opposite) - math::xAxis(reference)), 0.0f, 1e-5f);
    // No axes: nothing.
    Quaternionf untouched = rotation;
    SkeletonAlign(*rig.skeleton, reference, untouched, 2);
    EXPECT_EQ(untouched, rotation);

    // Global rotation: the product of the chain, the child mirrored by a negative parent scale.
    rig.L(0).q = AxisRotation(kX, 0.3f);
    rig.L(1).q = AxisRotation(kY, 0.6f);
    rig.L(2).q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    const math::_float4 plain = SkeletonGetGlobalRotation(*rig.skeleton, *rig.local, 2);
    EXPECT_LT(RotationDistance(plain, rig.L(0).q * rig.L(1).q * rig.L(2).q), 1e-6f);
    // The scale of node 1 acts on its child and not on its own rotation. A mirror across x keeps x
    // and w of the child's quaternion and negates y and z.
    rig.L(1).s = Vector3f(-1, 1, 1);
    const math::_float4 mirrored = SkeletonGetGlobalRotation(*rig.skeleton, *rig.local, 2);
    const Quaternionf flipped(rig.L(2).q.x, -rig.L(2).q.y, -rig.L(2).q.z, rig.L(2).q.w);
    EXPECT_LT(RotationDistance(mirrored, rig.L(0).q * rig.L(1).q * flipped), 1e-6f);
}

// root -> a -> b -> c along x, b bent a quarter turn about z.
struct Arm : Rig
{
    // a sits on the root at the origin, b at (1, 0, 0) and, through the quarter turn at b, c at
    // (1, 1, 0). No node has axes.
    Arm() : Rig({-1, 0, 1, 2})
    {
        L(2).t = Vector3f(1, 0, 0);
        L(2).q = AxisRotation(kZ, 1.5707964f);
        L(3).t = Vector3f(1, 0, 0);
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    }
    // Computes the global pose as a side effect; some tests call it for that alone, after changing
    // a local rotation.
    Vector3f End()
    {
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
        return G(3).t;
    }
};

TEST(SkeletonIK, TwoBoneReachesTheGoal)
{
    Arm arm;
    const Vector3f goal(1.5f, 0.5f, 0);
    Skeleton2BoneIK(*arm.skeleton, 1, 2, 3, goal, 1.0f, *arm.local, *arm.global);
    // The goal is sqrt(2.5) away, and two unit bones reach it with a bend b where 2 + 2 * cos(b) =
    // 2.5, so b is 75.5 degrees and sin(b / 2) = 0.6124. The top turns to the goal's 18.4 degrees
    // less half the bend, -19.3 degrees, which gives -0.1679.
    ExpectQuaternion(arm.L(1).q, 0, 0, -0.16788f, 0.98581f, 2e-5f, "top");
    ExpectQuaternion(arm.L(2).q, 0, 0, 0.61241f, 0.79054f, 2e-5f, "middle");
    EXPECT_LT(Magnitude(arm.End() - goal), 1e-4f);

    // Goals around the reachable shell, in three dimensions.
    for (const Vector3f target : {Vector3f(0.3f, 1.2f, 0.4f), Vector3f(-1, 0.5f, 0.7f), Vector3f(1.2f, -0.9f, -0.3f)})
    {
        Arm other;
        other.L(2).q = AxisRotation(Vector3f(0.2f, 0.3f, 1), 1.2f);
        other.End();
        Skeleton2BoneIK(*other.skeleton, 1, 2, 3, target, 1.0f, *other.local, *other.global);
        EXPECT_LT(Magnitude(other.End() - target), 2e-3f) << target.x;
    }

    // Out of reach: straight to within the approximation, pointing at the goal.
    Arm far;
    Skeleton2BoneIK(*far.skeleton, 1, 2, 3, Vector3f(0, 5, 0), 1.0f, *far.local, *far.global);
    const Vector3f end = far.End();
    // Two unit bones reach 2 at most, so the goal at 5 fixes the direction and not the end point.
    EXPECT_NEAR(Magnitude(end), 2.0f, 1e-3f);
    EXPECT_NEAR(end.y / Magnitude(end), 1.0f, 1e-4f);

    // Weight 0: the local rotations come back, the global pose having changed.
    Arm none;
    const Quaternionf qa = none.L(1).q, qb = none.L(2).q;
    Skeleton2BoneIK(*none.skeleton, 1, 2, 3, goal, 0.0f, *none.local, *none.global);
    EXPECT_LT(RotationDistance(none.L(1).q, qa), 1e-6f);
    EXPECT_LT(RotationDistance(none.L(2).q, qb), 1e-6f);

    // A straight chain has no bend plane: the middle joint stays straight, the top aims.
    Arm straight;
    straight.L(2).q = Quaternionf::identity();
    straight.End();
    Skeleton2BoneIK(*straight.skeleton, 1, 2, 3, Vector3f(0, 1.5f, 0), 1.0f, *straight.local, *straight.global);
    EXPECT_EQ(straight.L(2).q, Quaternionf::identity());
    const Vector3f aimed = straight.End();
    EXPECT_TRUE(std::isfinite(aimed.x));
    // The goal is 1.5 away but the unbent chain keeps its length of 2, so the end passes the goal
    // in its direction.
    EXPECT_NEAR(aimed.y, 2.0f, 1e-5f);
}

TEST(SkeletonIK, ThreeBoneCurlsAndAims)
{
    // A finger: root -> a -> b -> c along x, unit bones with default axes (type 3).
    Rig finger({-1, 0, 1, 2}, {0, 1, 2});
    finger.L(2).t = Vector3f(1, 0, 0);
    finger.L(3).t = Vector3f(1, 0, 0);
    // Gives the three axes sets to nodes 1 to 3, so that c has a bone length of its own although
    // no node follows it.
    for (int node : {1, 2, 3})
        finger.skeleton->m_Node[node].m_AxesId = node - 1;
    SkeletonPoseComputeGlobal(*finger.skeleton, *finger.local, *finger.global);

    // Weight 0 (or below) changes nothing, the global pose included.
    const math::trsX before = finger.G(3);
    Skeleton3BoneIK(*finger.skeleton, 1, 2, 3, Vector3f(1, 1, 0), 0.0f, *finger.local, *finger.global);
    Skeleton3BoneIK(*finger.skeleton, 1, 2, 3, Vector3f(1, 1, 0), -1.0f, *finger.local, *finger.global);
    EXPECT_EQ(finger.G(3).t, before.t);
    EXPECT_EQ(finger.L(2).q, Quaternionf::identity());

    // A goal at 2.4 of 3: the lower joints curl by 2 (0.8)^4 - 1 radians and the tip aims at it.
    const Vector3f goal(0.4f, 2.0f, 1.2f);
    const float distance = Magnitude(goal);
    Skeleton3BoneIK(*finger.skeleton, 1, 2, 3, goal, 1.0f, *finger.local, *finger.global);
    // The goal is sqrt(5.6) = 2.366 away out of a reach of 3, so the curl is about 2 * 0.387 - 1 =
    // -0.226 rad; a nearer goal gives a more negative one.
    const float curl = 2.0f * math::fastPow(distance / 3.0f, 4.0f) - 1.0f;
    EXPECT_LT(RotationDistance(finger.L(2).q, AxisRotation(kZ, curl)), 1e-3f);
    EXPECT_LT(RotationDistance(finger.L(3).q, AxisRotation(kZ, curl)), 1e-3f);
    SkeletonPoseComputeGlobal(*finger.skeleton, *finger.local, *finger.global);
    // The tip lies one axes length beyond c. a is at the origin, so the normalised tip is the
    // direction from a to the end of the finger.
    const Vector3f tip = SkeletonNodeEndPoint(*finger.skeleton, 3, *finger.global);
    EXPECT_NEAR(Dot(Normalize(tip), Normalize(goal)), 1.0f, 1e-5f);

    // Without axes on the chain it does nothing.
    Arm arm;
    const Quaternionf qb = arm.L(2).q;
    Skeleton3BoneIK(*arm.skeleton, 1, 2, 3, goal, 1.0f, *arm.local, *arm.global);
    EXPECT_EQ(arm.L(2).q, qb);
}

TEST(SkeletonIK, HintTurnsTheChainAboutItsLine)
{
    Arm arm;
    const Vector3f C = arm.G(3).t;
    const Vector3f hint(0, 0, 3);
    Skeleton2BoneAdjustHint(*arm.skeleton, 1, 2, 3, hint, 1.0f, *arm.local, *arm.global, 0.05f);
    const Vector3f B = (SkeletonPoseComputeGlobal(*arm.skeleton, *arm.local, *arm.global), arm.G(2).t);
    EXPECT_NEAR(Magnitude(arm.G(3).t - C), 0.0f, 1e-5f); // the end stays on the line
    // The middle joint now lies on the hint's side of the line a-c.
    const Vector3f n = Normalize(C);
    // Takes away the part along a-c; what is left is the side on which b lies. The hint is treated
    // the same way, so only directions about the line are compared.
    const Vector3f offset = B - n * Dot(B, n);
    EXPECT_NEAR(Dot(Normalize(offset), Normalize(hint - n * Dot(hint, n))), 1.0f, 1e-5f);

    // A hint of (1, 1, 0) is c itself and gives no side to turn to. For the quarter-turn bend, a
    // threshold of 0.6 is already too high for a correction, while the 0.3 used further down falls
    // in the range where it is partly applied.
    struct Case
    {
        const char* what;
        Vector3f hint;
        float threshold;
    };
    // On the line a-c, or a chain bent less than the threshold: nothing.
    for (const Case& c : {Case{"on the line", Vector3f(2, 2, 0) * 0.5f, 0.05f}, Case{"nearly straight", Vector3f(0, 0, 3), 0.6f}})
    {
        Arm same;
        const Quaternionf qa = same.L(1).q;
        Skeleton2BoneAdjustHint(*same.skeleton, 1, 2, 3, c.hint, 1.0f, *same.local, *same.global, c.threshold);
        EXPECT_EQ(same.L(1).q, qa) << c.what;
    }
    // Between m and 2m the correction fades in.
    Arm partial;
    Skeleton2BoneAdjustHint(*partial.skeleton, 1, 2, 3, hint, 1.0f, *partial.local, *partial.global, 0.3f);
    EXPECT_GT(RotationDistance(partial.L(1).q, Quaternionf::identity()), 1e-3f);
    // Measured from the full correction, the partial one is nearer than the untouched joint, so it
    // went part of the way in the right direction.
    EXPECT_LT(RotationDistance(partial.L(1).q, arm.L(1).q), RotationDistance(arm.L(1).q, Quaternionf::identity()));
}

TEST(SkeletonIK, AdjustLengthStretchesTowardAFarGoal)
{
    // For a stretch of 0.1 the factors fit 1 + stretch * u * u, with u = (goal / 2 - 0.9) / 0.2
    // held between 0 and 1. A goal of 2.1 gives u = 0.75 and 1 + 0.1 * 0.5625 = 1.05625; 1.5 gives
    // u = 0 and no change, and 3 gives u = 1 and the full stretch.
    struct Case
    {
        float stretch, goal, factor;
    };
    for (const Case& c : {Case{0.1f, 1.5f, 1.0f}, Case{0.1f, 1.85f, 1.0015625f}, Case{0.1f, 1.95f, 1.0140625f}, Case{0.1f, 2.1f, 1.05625f},
                          Case{0.1f, 3.0f, 1.1f}, Case{0.0f, 3.0f, 1.0f}})
    {
        Rig line({-1, 0, 1, 2});
        line.L(2).t = Vector3f(1, 0, 0);
        line.L(3).t = Vector3f(1, 0, 0);
        SkeletonPoseComputeGlobal(*line.skeleton, *line.local, *line.global);
        Skeleton2BoneAdjustLength(*line.skeleton, 1, 2, 3, Vector3f(c.goal, 0, 0), c.stretch, *line.local, *line.global);
        EXPECT_NEAR(line.L(2).t.x, c.factor, 1e-6f) << c.stretch << " " << c.goal;
        EXPECT_NEAR(line.L(3).t.x, c.factor, 1e-6f) << c.stretch << " " << c.goal;
        EXPECT_EQ(line.G(3).t.x, 2.0f); // the global pose is not changed
    }
}
} // namespace
