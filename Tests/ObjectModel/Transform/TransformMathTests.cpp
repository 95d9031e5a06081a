// Node-level behaviour of the hierarchy record: threads, scale classes, world-space math, the
// exact-compare setters and the fast Euler conversion, on records built by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/ObjectModel/Transform/TransformEuler.h"
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"
#include "Runtime/ObjectModel/Transform/TransformSpace.h"

using namespace TransformInternal;

namespace
{
// Parents must come before their children in the list, because the builder below sums child counts
// from the back.
struct NodeDesc
{
    int parent; // pre-order position of the parent, -1 for the root
    Vector3f t;
    Quaternionf q;
    Vector3f s;
};

// A used record whose slots 0..n-1 hold the nodes in pre-order.
struct HandBuiltHierarchy
{
    TransformHierarchy* h;
    // A capacity of 0 means just enough slots for the nodes; a larger one leaves free slots behind
    // them for tests that release nodes.
    explicit HandBuiltHierarchy(const std::vector<NodeDesc>& nodes, uint32_t capacity = 0)
    {
        uint32_t n = (uint32_t)nodes.size();
        h = CreateTransformHierarchy(capacity ? capacity : n);
        // A new record threads its slots in index order, so taking 0..n-1 in one go already links
        // the nodes in pre-order.
        AllocateTransformThread(*h, 0, (int32_t)n - 1);
        for (uint32_t i = 0; i < n; ++i)
        {
            h->parentIndex[i] = nodes[i].parent;
            h->deepChildCount[i] = 0;
            InitLocalTRS(TransformAccess{h, i}, nodes[i].t, nodes[i].q, nodes[i].s);
        }
        // Walking backwards finishes a node's count before it is added to the parent. The count
        // includes the node itself: for parents -1, 0, 1, 0 the counts become 4, 2, 1, 1.
        for (uint32_t i = n; i-- > 0;)
        {
            h->deepChildCount[i] += 1;
            if (nodes[i].parent >= 0)
                h->deepChildCount[nodes[i].parent] += h->deepChildCount[i];
        }
    }
    // The builder owns the record, so accesses obtained from At are valid only during its
    // lifetime.
    ~HandBuiltHierarchy() { DestroyTransformHierarchy(h); }
    TransformAccess At(uint32_t i) { return TransformAccess{h, i}; }
};

const Quaternionf kId = Quaternionf::identity();

// The axis must have unit length; callers normalize diagonal axes themselves.
Quaternionf AxisAngleDeg(const Vector3f& axis, float deg)
{
    return AxisAngleToQuaternion(axis, deg * 3.14159265f / 180.0f);
}

// The tolerance is absolute and applies per component, so it has to be widened for large values
// such as angles in degrees.
void ExpectNear(const Vector3f& a, const Vector3f& b, float tol = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
} // namespace

TEST(TransformHierarchyStorage, NewRecordThreadsAllSlotsAsFreeAndAllocationEmptiesIt)
{
    TransformHierarchy* h = CreateTransformHierarchy(5);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->firstFreeIndex, 0);
    // For five slots next reads 1, 2, 3, 4, -1 and prev reads -1, 0, 1, 2, 3, with -1 ending the
    // thread on both sides.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(h->nextIndex[i], i < 4 ? i + 1 : -1);
        EXPECT_EQ(h->prevIndex[i], i - 1);
    }
    AllocateTransformThread(*h, 0, 4);
    EXPECT_EQ(h->firstFreeIndex, -1);
    EXPECT_EQ(h->nextIndex[4], -1);
    DestroyTransformHierarchy(h);
    // Destroying a null record is allowed and does nothing.
    DestroyTransformHierarchy(nullptr);
}

TEST(TransformHierarchyStorage, DetachFreeAndReinsertKeepTheThreadsConsistent)
{
    // root(0) -> a(1) -> a1(2); root -> b(3)
    HandBuiltHierarchy hb({{-1, {}, kId, Vector3f::one}, {0, {}, kId, Vector3f::one}, {1, {}, kId, Vector3f::one},
                           {0, {}, kId, Vector3f::one}},
                          6);
    TransformHierarchy& h = *hb.h;
    ASSERT_TRUE(ValidateHierarchyThreads(h));
    // Move subtree a (1..2) after b (3).
    DetachTransformThread(h, 1, 2);
    EXPECT_EQ(h.nextIndex[0], 3);
    EXPECT_EQ(h.prevIndex[3], 0);
    // The thread becomes 0, 3, 1, 2. Both subtrees stay contiguous and keep the same parent, so it
    // is still a valid pre-order and no child count has to change.
    InsertTransformThreadAfter(h, 3, 1, 2);
    EXPECT_EQ(h.nextIndex[3], 1);
    EXPECT_EQ(h.nextIndex[2], -1);
    ASSERT_TRUE(ValidateHierarchyThreads(h));
    // Release b's node: free head becomes 3, chained before the old free slots 4, 5.
    DetachTransformThread(h, 3, 3);
    // Detaching changes links only, so the counts of the ancestors are corrected separately: the
    // root goes from 4 to 3.
    UpdateDeepChildCountUpwards(h, 0, -1);
    FreeTransformThread(h, 3, 3);
    EXPECT_EQ(h.firstFreeIndex, 3);
    EXPECT_EQ(h.nextIndex[3], 4);
    EXPECT_EQ(h.deepChildCount[0], 3u);
    EXPECT_TRUE(ValidateHierarchyThreads(h));

    // A corrupted child count is detected.
    h.deepChildCount[1] = 7;
    EXPECT_FALSE(ValidateHierarchyThreads(h));
}

TEST(TransformHierarchyStorage, CopyAndAddSubhierarchyCopyNodeStateInThreadOrder)
{
    HandBuiltHierarchy hb({{-1, {}, kId, Vector3f::one},
                           {0, {1, 2, 3}, kId, {2, 2, 2}},
                           {1, {4, 5, 6}, kId, {1, 2, 1}},
                           {0, {}, kId, Vector3f::one}});
    TransformHierarchy& src = *hb.h;
    // Gives the copied nodes non-default state. The interest bit and the changed flag must travel
    // with their node, while the pending mask must arrive as 0.
    BitSetUtility::SetBit(src.hasInterest, 2, true);
    src.pendingChangeMask[2] = 3;
    src.hasChangedFlag[1] = 1;

    TransformHierarchy* dst = CreateTransformHierarchy(2);
    // Source nodes 1 and 2 land in slots 0 and 1 and fill the record, which leaves no free slot.
    CopyTransformSubhierarchy(src, 1, *dst);
    EXPECT_EQ(dst->firstFreeIndex, -1);
    EXPECT_EQ(dst->localTRS[1].t, Vector3f(4, 5, 6));
    EXPECT_EQ(dst->localTransformType[0], kUniformScaleTransform);
    EXPECT_EQ(dst->deepChildCount[0], 2u);
    EXPECT_TRUE(BitSetUtility::GetBit(dst->hasInterest, 1));
    EXPECT_EQ(dst->pendingChangeMask[1], 0);
    EXPECT_EQ(dst->hasChangedFlag[0], 1);
    DestroyTransformHierarchy(dst);

    // Into a partly used record whose free thread is not in index order.
    TransformHierarchy* into = CreateTransformHierarchy(5);
    AllocateTransformThread(*into, 0, 1);
    DetachTransformThread(*into, 1, 1);
    FreeTransformThread(*into, 1, 1); // free thread: 1, 2, 3, 4
    int32_t first = -1, last = -1;
    // The nodes take the first two slots of the free thread, 1 and 2, and the new free head is 3.
    // The range is returned through first and last so that the caller can link it into a parent's
    // thread.
    AddTransformSubhierarchy(src, 1, *into, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(into->firstFreeIndex, 3);
    EXPECT_EQ(into->localTRS[2].t, Vector3f(4, 5, 6));
    DestroyTransformHierarchy(into);
}

TEST(TransformHierarchyStorage, ScaleClassificationTable)
{
    // Expected values are 0 for unit scale, 1 for uniform and 2 for non-uniform, with 4 added for
    // mirroring. An odd number of negative components mirrors and an even number does not, and
    // -0.0 counts as negative. In the last two rows x is 0.00005 from 1; y and z lie 0.00007 and
    // then about 0.0001 from x, and that second gap turns class 0 into 2.
    struct Case
    {
        Vector3f s;
        int expected;
    } cases[] = {
        {{1, 1, 1}, 0},
        {{1, 1, 1.00005f}, 0},
        {{2, 2, 2}, 1},
        {{1, 2, 1}, 2},
        {{-1, -1, -1}, 6},
        {{1, 1, -1}, 6},
        {{-1, -1, 1}, 2},
        {{-0.0f, 1, 1}, 6},
        {{1.00005f, 1.00012f, 1.00012f}, 0},
        {{1.00005f, 1.00015f, 1.00015f}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ((int)CalculateTransformType(c.s), c.expected) << c.s.x << " " << c.s.y << " " << c.s.z;
}

TEST(TransformHierarchyStorage, WorldClassificationCombinesMirroringByExclusiveOr)
{
    // Each node alone is 6. The two mirror bits cancel, 4 xor 4 being 0, and the non-uniform bit
    // stays, which gives 2.
    HandBuiltHierarchy mirrored({{-1, {}, kId, {-1, 1, 1}}, {0, {}, kId, {1, -1, 1}}});
    EXPECT_EQ((int)CalculateHierarchyTransformType(mirrored.At(1)), 2);
    // Non-uniform wins over uniform: 2 and 1 combine to 2, not to 3.
    HandBuiltHierarchy mixed({{-1, {}, kId, {1, 2, 1}}, {0, {}, kId, {3, 3, 3}}});
    EXPECT_EQ((int)CalculateHierarchyTransformType(mixed.At(1)), 2);
    // Equal negative components are still classed as 6, so a uniform parent does not make the
    // result uniform.
    HandBuiltHierarchy uniform({{-1, {}, kId, {2, 2, 2}}, {0, {}, kId, {-3, -3, -3}}});
    EXPECT_EQ((int)CalculateHierarchyTransformType(uniform.At(1)), 6);
}

TEST(TransformSpaceConversion, WorldValuesOfAChainMatchTheMatrixProduct)
{
    Quaternionf q0 = AxisAngleDeg(Vector3f(0, 1, 0), 30), q1 = AxisAngleDeg(Normalize(Vector3f(1, 1, 0)), 50);
    HandBuiltHierarchy hb({{-1, {1, 2, 3}, q0, {2, 2, 2}}, {0, {0, 1, 0}, q1, {1, 3, 0.5f}}, {1, {1, 0, 0}, kId, {1, 1, 1}}});
    TransformAccessReadOnly leaf = hb.At(2);
    Matrix4x4f m0, m1, m2;
    m0.SetTRS(Vector3f(1, 2, 3), q0, Vector3f(2, 2, 2));
    m1.SetTRS(Vector3f(0, 1, 0), q1, Vector3f(1, 3, 0.5f));
    m2.SetTRS(Vector3f(1, 0, 0), kId, Vector3f::one);
    // Parents stand on the left, since a point passes through the leaf's own transform first and
    // the root's last.
    Matrix4x4f expected = m0 * m1 * m2;
    Matrix4x4f world = CalculateGlobalMatrix(leaf);
    EXPECT_TRUE(CompareApproximately(world, expected, 1e-4f));
    ExpectNear(CalculateGlobalPosition(leaf), expected.GetPosition());
    ExpectNear(TransformPoint(leaf, Vector3f(1, 1, 1)), expected.MultiplyPoint3(Vector3f(1, 1, 1)));
    ExpectNear(TransformVector(leaf, Vector3f(1, 1, 1)), expected.MultiplyVector3(Vector3f(1, 1, 1)));

    // The inverse functions change their argument in place, so the local input must come back
    // after the round trip.
    Vector3f p = TransformPoint(leaf, Vector3f(0.5f, -2, 4));
    InverseTransformPosition(leaf, p);
    ExpectNear(p, Vector3f(0.5f, -2, 4), 1e-4f);
    Vector3f v = TransformVector(leaf, Vector3f(3, 1, -1));
    InverseTransformVector(leaf, v);
    ExpectNear(v, Vector3f(3, 1, -1), 1e-4f);

    Matrix4x4f inverse = CalculateWorldToLocalMatrix(leaf);
    ExpectNear(inverse.MultiplyPoint3(expected.MultiplyPoint3(Vector3f(2, 3, 4))), Vector3f(2, 3, 4), 1e-3f);
}

TEST(TransformSpaceConversion, NegativeParentScaleMirrorsTheChildRotation)
{
    Quaternionf qp = AxisAngleDeg(Vector3f(0, 0, 1), 40), q = AxisAngleDeg(Normalize(Vector3f(1, 2, 3)), 70);
    HandBuiltHierarchy hb({{-1, {}, qp, {-1, 1, 1}}, {0, {}, q, Vector3f::one}});
    // Mirroring x reverses the turning sense about y and z but not about x, so the child's
    // quaternion keeps x and w and negates y and z.
    Quaternionf expected = qp * Quaternionf(q.x, -q.y, -q.z, q.w);
    Quaternionf world = CalculateGlobalRotation(hb.At(1));
    EXPECT_TRUE(CompareApproximately(world, expected, 1e-6f));
    Quaternionf back = world;
    // Taking a node's own world rotation back into its local space must leave the identity.
    InverseTransformRotation(hb.At(1), back);
    EXPECT_TRUE(CompareRotationApproximately(back, kId, 1e-5f));

    // Own negative scale never bends a direction; a parent's flips before its rotation.
    HandBuiltHierarchy own({{-1, {}, qp, {-1, 1, 1}}});
    ExpectNear(TransformDirection(own.At(0), Vector3f(1, 0, 0)), RotateVectorByQuat(qp, Vector3f(1, 0, 0)));
    HandBuiltHierarchy under({{-1, {}, qp, {-1, 1, 1}}, {0, {}, kId, Vector3f::one}});
    Vector3f d = TransformDirection(under.At(1), Vector3f(1, 2, 0));
    // The parent's scale turns (1, 2, 0) into (-1, 2, 0) before the 40 degree rotation is applied;
    // the other order would give a different direction.
    ExpectNear(d, RotateVectorByQuat(qp, Vector3f(-1, 2, 0)));
    InverseTransformDirection(under.At(1), d, false);
    ExpectNear(d, Vector3f(1, 2, 0));
}

TEST(TransformSpaceConversion, DegenerateScaleIsAbsorbed)
{
    HandBuiltHierarchy hb({{-1, {}, kId, {0, 1, 1}}, {0, {1, 2, 3}, kId, Vector3f::one}});
    Vector3f p(5, 6, 7);
    // The parent leaves (5, 6, 7) as it is, since x is not divided by 0 and the other scales are
    // 1. Subtracting the child's (1, 2, 3) gives (4, 4, 4).
    InverseTransformPosition(hb.At(1), p);
    ExpectNear(p, Vector3f(4, 4, 4)); // x left undivided by the zero scale
    Matrix4x4f m = CalculateWorldToLocalMatrix(hb.At(1));
    Vector3f world = CalculateGlobalPosition(hb.At(1));
    // The zero scale acts as 1 in the inverse matrix as well, so no infinity gets in and the
    // translation is simply the negated world position.
    EXPECT_EQ(m.Get(0, 0), 1.0f);
    EXPECT_EQ(m.Get(1, 1), 1.0f);
    EXPECT_EQ(m.Get(0, 1), 0.0f);
    ExpectNear(m.GetPosition(), -world);
}

TEST(TransformSpaceConversion, SettersCompareExactlyAndMarkTheSubtree)
{
    HandBuiltHierarchy hb({{-1, {}, kId, Vector3f::one}, {0, {}, kId, Vector3f::one}});
    TransformAccess root = hb.At(0);
    EXPECT_FALSE(SetLocalT(root, Vector3f(0, 0, 0)));
    // Negative zero equals zero in a float comparison, so nothing is written and the child stays
    // unmarked.
    EXPECT_FALSE(SetLocalT(root, Vector3f(-0.0f, 0, 0)));
    EXPECT_EQ(hb.h->hasChangedFlag[1], 0);
    EXPECT_TRUE(SetLocalT(root, Vector3f(1, 0, 0)));
    EXPECT_EQ(hb.h->hasChangedFlag[0], 1);
    // The child's local values did not change, but its world pose moved with the root, so it is
    // flagged as well.
    EXPECT_EQ(hb.h->hasChangedFlag[1], 1);
    float nan = std::nanf("");
    EXPECT_TRUE(SetLocalT(root, Vector3f(nan, 0, 0)));
    // NaN never equals itself, so storing the same NaN again still counts as a change.
    EXPECT_TRUE(SetLocalT(root, Vector3f(nan, 0, 0)));

    EXPECT_TRUE(SetLocalR(root, Quaternionf(0, 0, 0, 2)) == false); // normalizes to the identity
    // A zero quaternion cannot be normalized; it ends up as the identity, which is already stored.
    EXPECT_TRUE(SetLocalR(root, Quaternionf(0, 0, 0, 0)) == false);
    EXPECT_EQ(hb.h->localTRS[0].q, kId);
    EXPECT_TRUE(SetLocalS(root, Vector3f(1, 2, 1)));
    EXPECT_EQ(hb.h->localTransformType[0], kNonUniformScaleTransform);
}

TEST(TransformSpaceConversion, GlobalSettersAndLossyMatrixRoundTrip)
{
    Quaternionf qp = AxisAngleDeg(Vector3f(0, 1, 0), 90);
    HandBuiltHierarchy hb({{-1, {10, 0, 0}, qp, {2, 2, 2}}, {0, {}, kId, Vector3f::one}});
    TransformAccess child = hb.At(1);
    // The offset from the parent is (0, 0, -4). Undoing the 90 degree turn about y gives (4, 0,
    // 0), and dividing by the scale of 2 gives (2, 0, 0).
    EXPECT_TRUE(SetGlobalT(child, Vector3f(10, 0, -4)));
    ExpectNear(hb.h->localTRS[1].t, Vector3f(2, 0, 0), 1e-5f);
    ExpectNear(CalculateGlobalPosition(child), Vector3f(10, 0, -4), 1e-5f);

    Quaternionf target = AxisAngleDeg(Vector3f(1, 0, 0), 30);
    SetGlobalR(child, target);
    EXPECT_TRUE(CompareRotationApproximately(CalculateGlobalRotation(child), target, 1e-5f));

    // The lossy setter keeps a world pose exactly when no shear is involved.
    Matrix3x3f sm = Matrix3x3f::identity;
    sm.Get(0, 0) = 3;
    sm.Get(1, 1) = 4;
    sm.Get(2, 2) = 5;
    // The parent's uniform scale of 2 brings in no shear whatever the rotation, so the child can
    // reproduce the requested scale matrix within rounding.
    SetGlobalMatrixLossy(child, Vector3f(1, 2, 3), target, sm);
    ExpectNear(CalculateGlobalPosition(child), Vector3f(1, 2, 3), 1e-4f);
    Matrix3x3f got = CalculateGlobalSM(child);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(got[i], sm[i], 1e-4f);

    // On the root the lossy scale is the diagonal of the scale matrix.
    TransformAccess root = hb.At(0);
    SetGlobalMatrixLossy(root, Vector3f(0, 0, 0), target, sm);
    ExpectNear(hb.h->localTRS[0].s, Vector3f(3, 4, 5), 1e-5f);
}

TEST(TransformSpaceConversion, FastSineAndCosineAndSnapping)
{
    float s, c;
    math::sincos_fast(0.0f, s, c);
    EXPECT_NEAR(c, 1.0f, 1e-6f);
    EXPECT_NEAR(s, 0.0f, 1e-6f);
    // The range spans more than three full turns on either side of zero, so the reduction of large
    // angles is tested along with the curve itself.
    for (float a = -20.0f; a < 20.0f; a += 0.0137f)
    {
        math::sincos_fast(a, s, c);
        EXPECT_NEAR(s, std::sin(a), 0.0004f);
        EXPECT_NEAR(c, std::cos(a), 0.0004f);
    }
    // The approximation is not exact: its error is part of the behaviour.
    math::sincos_fast(0.5f, s, c);
    EXPECT_NE(s, std::sin(0.5f));

    // Values within a few millionths of an integer become that integer exactly, also for negatives
    // and near zero; 2.5 passes through unchanged.
    struct Snap
    {
        float in, out;
    } snaps[] = {{2.000004f, 2.0f}, {2.999995f, 3.0f}, {-0.9999995f, -1.0f}, {1e-8f, 0.0f}, {2.5f, 2.5f}};
    for (const Snap& sn : snaps)
        EXPECT_EQ(SnapNearIntegerValue(sn.in), sn.out) << sn.in;
}

TEST(TransformSpaceConversion, RotateAroundUsesTheFastHalfAngle)
{
    HandBuiltHierarchy hb({{-1, {1, 0, 0}, kId, Vector3f::one}});
    // The axis has length 2 and must be normalized first; otherwise the angle or the quaternion
    // would be off. The angle is in radians, so the half angle is 0.5.
    EXPECT_TRUE(RotateAround(hb.At(0), Vector3f(0, 0, 2), 1.0f));
    float s, c;
    math::sincos_fast(0.5f, s, c);
    Quaternionf expected = NormalizeLocalRotation(Quaternionf(0, 0, s, c));
    // The comparison is exact, so the result has to come from the same fast sine and cosine;
    // std::sin would differ in the last digits.
    EXPECT_EQ(hb.h->localTRS[0].q, expected);
    // The node sits on its own pivot, so turning it leaves the position alone.
    EXPECT_EQ(hb.h->localTRS[0].t, Vector3f(1, 0, 0));
    // A zero axis has no direction, and the call reports that nothing changed.
    EXPECT_FALSE(RotateAround(hb.At(0), Vector3f(0, 0, 0), 1.0f));
}

TEST(TransformEulerAngles, FastConversionValues)
{
    // The expected values include the approximation error, so 10 degrees comes back as 9.746 or
    // 9.944. The second figure belongs to the orders with X in the middle, where the angle comes
    // from an arc sine and not from an arc tangent.
    struct Case
    {
        Quaternionf q;
        math::RotationOrder order;
        Vector3f expected;
        float tolerance;
    } cases[] = {
        {AxisAngleDeg(Vector3f(1, 0, 0), 10), math::kOrderXYZ, {9.746f, 0, 0}, 0.002f},
        {AxisAngleDeg(Vector3f(1, 0, 0), 10), math::kOrderXZY, {9.746f, 0, 0}, 0.002f},
        {AxisAngleDeg(Vector3f(1, 0, 0), 10), math::kOrderYZX, {9.746f, 0, 0}, 0.002f},
        {AxisAngleDeg(Vector3f(1, 0, 0), 10), math::kOrderZYX, {9.746f, 0, 0}, 0.002f},
        {AxisAngleDeg(Vector3f(1, 0, 0), 10), math::kOrderYXZ, {9.944f, 0, 0}, 0.002f},
        {AxisAngleDeg(Vector3f(1, 0, 0), 10), math::kOrderZXY, {9.944f, 0, 0}, 0.002f},
    };
    for (const Case& c : cases)
        ExpectNear(CalculateEulerAnglesFast(c.q, c.order), c.expected, c.tolerance);
    // 45 degrees sits on the arc tangent's octant boundary: 0.781049 rather than pi/4.
    EXPECT_NEAR(math::atan2_fast(1.0f, 1.0f), 0.781049f, 1e-6f);
    // Third quadrant: the octant value is taken from pi, giving about -2.3605 where the exact
    // result is -2.3562.
    EXPECT_NEAR(math::atan2_fast(-1.0f, -1.0f), -(3.14159274f - 0.781049f), 1e-6f);
    EXPECT_NEAR(math::asin_fast(1.0f), 1.57045996f, 1e-7f);

    // The middle angle cannot exceed 90 degrees, so 100 about x is reported as 80 with half turns
    // about y and z. Plus and minus 180 mean the same turn, hence the absolute values.
    Vector3f flipped = CalculateEulerAnglesFast(AxisAngleDeg(Vector3f(1, 0, 0), 100), math::kOrderYXZ);
    EXPECT_NEAR(flipped.x, 79.98f, 0.05f);
    EXPECT_NEAR(std::fabs(flipped.y), 180.0f, 0.05f);
    EXPECT_NEAR(std::fabs(flipped.z), 180.0f, 0.05f);
    // Orders run from 0 to 5; a value outside that range yields zero angles exactly.
    ExpectNear(CalculateEulerAnglesFast(kId, (math::RotationOrder)6), Vector3f(0, 0, 0), 0.0f);
}

TEST(TransformEulerAngles, GimbalLockZeroesTheLastAppliedAngle)
{
    HandBuiltHierarchy hb({{-1, {}, kId, Vector3f::one}});
    // With y at 90 degrees, x and z turn about the same axis and only their difference survives:
    // 37 - 21 = 16, reported as about 15.7 with z set to 0.
    SetLocalEuler(hb.At(0), Vector3f(37, 90, 21), math::kOrderXYZ);
    Vector3f up = CalculateEulerAnglesFast(hb.h->localTRS[0].q, math::kOrderXYZ);
    ExpectNear(up, Vector3f(15.7f, 89.98f, 0), 0.1f);
    // At -90 degrees the sum survives instead: 37 + 21 = 58, reported as about 57.9.
    SetLocalEuler(hb.At(0), Vector3f(37, -90, 21), math::kOrderXYZ);
    Vector3f down = CalculateEulerAnglesFast(hb.h->localTRS[0].q, math::kOrderXYZ);
    ExpectNear(down, Vector3f(57.9f, -89.96f, 0), 0.1f);
}

TEST(TransformEulerAngles, SetLocalEulerExpandsTheOrderProduct)
{
    HandBuiltHierarchy hb({{-1, {}, kId, Vector3f::one}});
    // Zero angles produce the identity that is already stored, so the setter reports no change.
    EXPECT_FALSE(SetLocalEuler(hb.At(0), Vector3f(0, 0, 0), math::kOrderZXY));
    EXPECT_TRUE(SetLocalEuler(hb.At(0), Vector3f(30, 50, 70), math::kOrderZYX));
    // The order names the axes as they are applied, so for ZYX the z rotation stands rightmost in
    // the product.
    Quaternionf expected = AxisAngleDeg(Vector3f(1, 0, 0), 30) * AxisAngleDeg(Vector3f(0, 1, 0), 50) *
                           AxisAngleDeg(Vector3f(0, 0, 1), 70);
    EXPECT_TRUE(CompareApproximately(hb.h->localTRS[0].q, expected, 0.002f));
    // Every order converts back to the same rotation within the approximations.
    for (int order = 0; order < 6; ++order)
    {
        // All three angles stay well below 90 degrees, so no order meets gimbal lock or the
        // flipped solution and the same angles must come back. The wide tolerance covers the fast
        // sine on the way in and the fast inverse functions on the way out.
        SetLocalEuler(hb.At(0), Vector3f(20, -35, 60), (math::RotationOrder)order);
        Quaternionf q = hb.h->localTRS[0].q;
        Vector3f angles = CalculateEulerAnglesFast(q, (math::RotationOrder)order);
        ExpectNear(angles, Vector3f(20, -35, 60), 0.4f);
    }
}
