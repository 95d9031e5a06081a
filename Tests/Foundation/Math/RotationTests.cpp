/*
 * Checks the rotation functions by reaching one result along two routes and comparing within a
 * tolerance. The Euler tests sweep the six orders against a reference that turns a vector about
 * one axis at a time; other conversions are compared as matrices or by where they send a vector.
 * Since q and -q are the same rotation, quaternions that may come back with either sign go through
 * SameRotation. Random inputs come from a MathRandom that the test builds itself with a fixed
 * number, and hand-picked cases cover parallel, opposite, zero, huge and NaN vectors.
 */
#include <cmath>

#include "MathTestHelpers.h"

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rotations.h"

namespace
{
const float kPi = 3.14159265358979f;
const math::RotationOrder kOrders[] = {math::kOrderXYZ, math::kOrderXZY, math::kOrderYZX,
                                       math::kOrderYXZ, math::kOrderZXY, math::kOrderZYX};

// Sets one component of a zero vector to get a unit axis, so axis must be 0, 1 or 2.
Quaternionf AxisRotation(int axis, float angle)
{
    Vector3f a(0, 0, 0);
    a[axis] = 1.0f;
    return AxisAngleToQuaternion(a, angle);
}

// Applies the three axis rotations one after another in the order's sequence.
Vector3f RotateInSequence(const Vector3f& euler, math::RotationOrder order, Vector3f v)
{
    // Rows are indexed by the enum value itself, so they must stay in step with the
    // math::RotationOrder values. The ZXY row {2, 0, 1} turns about Z, then X, then Y.
    static const int sequences[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    for (int step = 0; step < 3; ++step)
    {
        int axis = sequences[order][step];
        // v is overwritten so that the next turn acts on the already turned vector. The axes stay
        // fixed while v moves, and swapping two steps generally gives a different vector.
        v = RotateVectorByQuat(AxisRotation(axis, euler[axis]), v);
    }
    return v;
}

// Which Euler component is the middle (arcsine) angle for each order.
int MiddleAxis(math::RotationOrder order)
{
    // These are the second entries of the rows in RotateInSequence, so the two tables have to
    // change together.
    static const int middle[6] = {1, 2, 2, 0, 0, 1};
    return middle[order];
}
} // namespace

TEST(MathRotation, EulerOrdersApplyAxesInSequence)
{
    MathRandom rnd(21);
    // Three different non-zero components make a swapped axis or a wrong sign visible in the
    // turned vector.
    const Vector3f probe(0.3f, -0.7f, 0.65f);
    for (math::RotationOrder order : kOrders)
    {
        for (int i = 0; i < 20; ++i)
        {
            Vector3f euler = rnd.Vector(-3, 3);
            Quaternionf q = EulerToQuaternion(euler, order);
            EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
            EXPECT_VEC3_NEAR(RotateVectorByQuat(q, probe), RotateInSequence(euler, order, probe), 1e-5f) << order;
        }
    }
    // A quaternion holds the half angle: 90 degrees about Y gives y = sin 45 = 0.70710678 and w =
    // cos 45, the same number.
    EXPECT_QUAT_NEAR(EulerToQuaternion(Vector3f(0, kPi / 2, 0), math::kOrderZXY),
                     Quaternionf(0, 0.70710678f, 0, 0.70710678f), 1e-6f);
    Quaternionf out;
    // The product is delivered both as the return value and through out. The expected value is
    // grouped from the left on purpose, because rounded quaternion products are not exactly
    // associative and EXPECT_EQ leaves no tolerance.
    Quaternionf r = CreateQuaternionFromAxisQuaternions(AxisRotation(0, 1), AxisRotation(1, 2), AxisRotation(2, 3), out);
    EXPECT_EQ(r, out);
    EXPECT_EQ(out, (AxisRotation(0, 1) * AxisRotation(1, 2)) * AxisRotation(2, 3));
}

TEST(MathRotation, EulerRoundTripAwayFromGimbalLock)
{
    MathRandom rnd(22);
    for (math::RotationOrder order : kOrders)
    {
        for (int i = 0; i < 300; ++i)
        {
            Vector3f euler = rnd.Vector(-kPi, kPi);
            // 1.5 leaves about 0.07 rad to pi/2, where the cosine is also about 0.07. That can
            // magnify rounding in the two outer angles some 14 times, so the angles get a
            // tolerance of 2e-3 while the rotation is held to 1e-5.
            euler[MiddleAxis(order)] = rnd.Range(-1.5f, 1.5f); // away from +-90 degrees
            Quaternionf q = EulerToQuaternion(euler, order);
            Vector3f back = QuaternionToEuler(q, order);
            // Within (-pi, pi] with the middle angle in [-pi/2, pi/2] the angles themselves come back.
            EXPECT_VEC3_NEAR(back, euler, 2e-3f) << "order " << order;
            EXPECT_TRUE(SameRotation(EulerToQuaternion(back, order), q, 1e-5f)) << "order " << order;
        }
    }
}

// With the middle angle at +-90 degrees the two outer axes line up and just the sum or difference
// of their angles is determined. Many triples then describe one rotation, so the test compares
// rotations and not angles.
TEST(MathRotation, EulerGimbalLockStillReproducesRotation)
{
    MathRandom rnd(23);
    for (math::RotationOrder order : kOrders)
    {
        // The step of 2 visits -1 and +1 and skips 0, which would not be a gimbal lock.
        for (int sign = -1; sign <= 1; sign += 2)
        {
            Vector3f euler = rnd.Vector(-2, 2);
            euler[MiddleAxis(order)] = sign * kPi / 2;
            Quaternionf q = EulerToQuaternion(euler, order);
            Vector3f back = QuaternionToEuler(q, order);
            // asin is steep next to +-1, so float rounding of T costs a few 1e-4 here.
            EXPECT_TRUE(SameRotation(EulerToQuaternion(back, order), q, 1e-3f)) << "order " << order;
        }
    }
    // +90 about X in the default order: T = -0.5, z is zeroed, y from the combined formula.
    Vector3f e = QuaternionToEuler(Quaternionf(0.70710678f, 0, 0, 0.70710678f), math::kOrderZXY);
    EXPECT_VEC3_NEAR(e, Vector3f(kPi / 2, 0, 0), 1e-3f);
    EXPECT_EQ(e.z, 0.0f);
}

// EulerToMatrix takes no order argument; this ties it to Z, then X, then Y. Comparing matrices
// also avoids the sign ambiguity of quaternions.
TEST(MathRotation, EulerToMatrixIsTheDefaultOrder)
{
    MathRandom rnd(24);
    for (int i = 0; i < 50; ++i)
    {
        Vector3f euler = rnd.Vector(-3, 3);
        Matrix3x3f direct, viaQuaternion;
        EulerToMatrix(euler, direct);
        QuaternionToMatrix(EulerToQuaternion(euler, math::kOrderZXY), viaQuaternion);
        EXPECT_TRUE(CompareApproximately(direct, viaQuaternion, 1e-5f));
    }
}

TEST(MathRotation, AxisAngleIsCounterClockwise)
{
    Matrix3x3f m;
    m.SetAxisAngle(Vector3f::zAxis, kPi / 2);
    // Seen with Z pointing at the viewer, +90 degrees takes X to Y. The clockwise convention would
    // give -Y.
    EXPECT_VEC3_NEAR(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis, 1e-6f);
    MathRandom rnd(25);
    for (int i = 0; i < 20; ++i)
    {
        Vector3f axis = Normalize(rnd.Vector(-1, 1));
        float angle = rnd.Range(-4, 4);
        float raw[9];
        // The nine floats are compared one by one with m_Data, so the storage order counts as
        // well: a transposed result would be the turn by -angle.
        GetRotMatrixNormVec(raw, axis, angle);
        Matrix3x3f fromQuat;
        QuaternionToMatrix(AxisAngleToQuaternion(axis, angle), fromQuat);
        EXPECT_TRUE(MatrixNear(raw, fromQuat.m_Data, 9, 1e-5f));
    }
}

TEST(MathRotation, FromToRotation)
{
    MathRandom rnd(26);
    for (int i = 0; i < 100; ++i)
    {
        Vector3f from = Normalize(rnd.Vector(-1, 1)), to = Normalize(rnd.Vector(-1, 1));
        Matrix3x3f m;
        m.SetFromToRotation(from, to);
        EXPECT_VEC3_NEAR(m.MultiplyVector3(from), to, 1e-4f);
        // A reflection could also carry from onto to; a determinant of +1 rules it out.
        EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-4f);
        EXPECT_VEC3_NEAR(RotateVectorByQuat(FromToQuaternion(from, to), from), to, 1e-4f);
        // The quaternion form normalises its inputs first.
        EXPECT_VEC3_NEAR(RotateVectorByQuat(FromToQuaternionSafe(from * 3.0f, to * 0.5f), from), to, 1e-4f);
    }
    Matrix3x3f opposite;
    // Opposite vectors have a zero cross product and so give no axis. The expected matrix is the
    // half turn about Y, which keeps y and negates x and z.
    opposite.SetFromToRotation(Vector3f::xAxis, -Vector3f::xAxis);
    EXPECT_TRUE(CompareApproximately(opposite, Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, -1), 1e-7f));
    Matrix3x3f same;
    same.SetFromToRotation(Vector3f::yAxis, Vector3f::yAxis);
    EXPECT_TRUE(same.IsIdentity(0));
    EXPECT_EQ(FromToQuaternionSafe(Vector3f::zero, Vector3f::xAxis), Quaternionf::identity());
    // At a usable length this pair would be a quarter turn about Z. A vector of length 9e-6 is
    // treated like the zero vector above and gives the identity.
    EXPECT_EQ(FromToQuaternionSafe(Vector3f::xAxis, Vector3f(0, 9e-6f, 0)), Quaternionf::identity());

    Matrix4x4f m4;
    // The position is set first to show that SetFromToRotation clears the translation. If it
    // survived, the point below would land on (1, 2, 1) instead of (0, 1, 0).
    m4.SetPosition(Vector3f(1, 1, 1));
    m4.SetFromToRotation(Vector3f::xAxis, Vector3f::yAxis);
    EXPECT_VEC3_NEAR(m4.MultiplyPoint3(Vector3f::xAxis), Vector3f::yAxis, 1e-6f);
    EXPECT_EQ(m4.GetPosition(), Vector3f::zero);
}

TEST(MathRotation, LookRotation)
{
    Matrix3x3f m;
    // Neither direction has to be normalised: here forward has length 2, in the next call up has
    // length 5.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 2), Vector3f::yAxis, &m));
    EXPECT_TRUE(m.IsIdentity(1e-6f));
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f(0, 5, 0), &m));
    // Right is up x forward: Y x X = -Z.
    EXPECT_VEC3_NEAR(m.GetColumn(0), Vector3f(0, 0, -1), 1e-6f); // right
    EXPECT_VEC3_NEAR(m.GetColumn(1), Vector3f(0, 1, 0), 1e-6f);  // up
    EXPECT_VEC3_NEAR(m.GetColumn(2), Vector3f(1, 0, 0), 1e-6f);  // forward

    // m still holds a valid rotation from the last call. Zeroing it shows that the failing call
    // itself writes the identity.
    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 3, 0), Vector3f::yAxis, &m)); // parallel to up
    EXPECT_TRUE(m.IsIdentity(0));
    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::zero, Vector3f::yAxis, &m));
    EXPECT_TRUE(m.IsIdentity(0));

    // A value stored earlier survives a failed call of the quaternion form, whereas the matrix
    // form replaces its output with the identity.
    Quaternionf q(1, 2, 3, 4);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::zero, Vector3f::yAxis, &q));
    EXPECT_EQ(q, Quaternionf(1, 2, 3, 4)); // untouched on failure
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f::yAxis, &q));
    EXPECT_VEC3_NEAR(RotateVectorByQuat(q, Vector3f::zAxis), Vector3f::xAxis, 1e-6f);
}

// The facing basis is the pair of look rotations (world up, then X up, then the identity) on every
// view: well-conditioned ones through its own two square roots, the rest through the pair.
TEST(MathRotation, FacingBasisMatchesTheLookRotationPair)
{
    const float nan = std::nanf("");
    // Besides ordinary views, the list holds directions close to or exactly along Y, vectors near
    // or at zero length, and components of 3e20 whose squares (9e40) overflow a float.
    const Vector3f views[] = {Vector3f(0, 0, 1),     Vector3f(3, -2, 7),       Vector3f(-0.2f, 0.9f, -0.1f),
                              Vector3f(1e-3f, 1, 0), Vector3f(2e-4f, -5, 1e-4f), Vector3f(0, 4, 0),
                              Vector3f(0, -1e-6f, 0), Vector3f(0, 0, 0),        Vector3f(1e-5f, 2e-5f, 3e-6f),
                              Vector3f(3e20f, 1e20f, -2e20f), Vector3f(nan, 1, 0), Vector3f(1e-4f, 1e-4f, 1e-4f)};
    for (const Vector3f& view : views)
    {
        Matrix3x3f expected;
        // X is tried as up only after Y has failed. View (0, 4, 0) is parallel to Y, so the second
        // call supplies the basis; for the zero vector both calls fail and the identity is
        // expected.
        if (!LookRotationToMatrix(view, Vector3f(0, 1, 0), &expected) && !LookRotationToMatrix(view, Vector3f(1, 0, 0), &expected))
            expected.SetIdentity();
        Vector3f right, up, forward;
        FacingBasis(view, &right, &up, &forward);
        // Same order as the matrix columns: 0 is right, 1 is up, 2 is forward.
        const Vector3f got[3] = {right, up, forward};
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
            {
                const float want = expected.GetColumn(c)[k];
                // NaN compares unequal even to itself, so EXPECT_NEAR would fail although both
                // sides agree.
                if (std::isnan(want))
                    EXPECT_TRUE(std::isnan(got[c][k])) << view.x << "," << view.y << "," << view.z << " column " << c;
                else
                    EXPECT_NEAR(want, got[c][k], 2e-6f) << view.x << "," << view.y << "," << view.z << " column " << c;
            }
    }
}

TEST(MathRotation, QuaternionInterpolation)
{
    // The dot product is cos(1), about 0.54, well below the 0.95 where Slerp switches to a lerp.
    // In the loop t = 1.5 must give 3 rad, so t is not clamped.
    Quaternionf a = AxisRotation(1, 0.0f), b = AxisRotation(1, 2.0f);
    // Constant angular speed on the slerp path.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f})
        EXPECT_TRUE(SameRotation(Slerp(a, b, t), AxisRotation(1, 2.0f * t), 1e-5f)) << t;
    // Shorter arc: -b is the same rotation.
    EXPECT_TRUE(SameRotation(Slerp(a, -b, 0.5f), AxisRotation(1, 1.0f), 1e-5f));
    // q and -q: d becomes 1 and the result is q.
    Quaternionf q = NormalizeSafe(Quaternionf(0.1f, 0.5f, -0.3f, 0.7f));
    EXPECT_QUAT_NEAR(Slerp(q, -q, 0.3f), q, 1e-6f);

    // d = 0.95 exactly takes the normalised lerp path.
    Quaternionf p(0, 0, std::sqrt(1.0f - 0.95f * 0.95f), 0.95f);
    Quaternionf one = Quaternionf::identity();
    ASSERT_EQ(Dot(one, p), 0.95f);
    EXPECT_EQ(Slerp(one, p, 0.3f), Lerp(one, p, 0.3f));

    // Lerp takes the shorter arc too and renormalises. Halfway between 0 and 2 rad is 1 rad, even
    // with b passed negated.
    Quaternionf l = Lerp(a, -b, 0.5f);
    EXPECT_NEAR(Magnitude(l), 1.0f, 1e-6f);
    EXPECT_TRUE(SameRotation(l, AxisRotation(1, 1.0f), 1e-5f));

    // The distance is the full rotation angle, not the angle between the four-component vectors,
    // which is 1 here.
    EXPECT_NEAR(AngularDistance(a, b), 2.0f, 1e-5f);
    EXPECT_NEAR(AngularDistance(a, -b), 2.0f, 1e-5f);
    // The factor can push the dot product just above 1, where acos would return NaN.
    EXPECT_EQ(AngularDistance(q, q * 1.0000001f), 0.0f); // dot clamped to 1
}

TEST(MathRotation, OrthoNormalize)
{
    // v loses its part along u: (1, 2, 0) - (1, 0, 0) = (0, 2, 0), which is then scaled to unit
    // length.
    Vector3f u(3, 0, 0), v(1, 2, 0);
    OrthoNormalize(&u, &v);
    EXPECT_VEC3_NEAR(u, Vector3f::xAxis, 0);
    EXPECT_VEC3_NEAR(v, Vector3f::yAxis, 1e-6f);

    u = Vector3f(0, 0, 2);
    // Nothing remains of v once its part along u is removed, so a perpendicular is built from the
    // normalised u.
    v = Vector3f(0, 0, -5); // parallel
    OrthoNormalize(&u, &v);
    EXPECT_EQ(v, OrthoNormalVectorFast(Vector3f::zAxis));
    // A zero first vector has no direction and becomes the X axis; v is already perpendicular to
    // that and stays as it is.
    u = Vector3f::zero;
    v = Vector3f(0, 1, 0);
    OrthoNormalize(&u, &v);
    EXPECT_EQ(u, Vector3f::xAxis);
    EXPECT_VEC3_NEAR(v, Vector3f::yAxis, 0);

    Vector3f w(1, 1, 0); // in the u-v plane: replaced by Cross(u, v)
    u = Vector3f(2, 0, 0);
    v = Vector3f(1, 3, 0);
    OrthoNormalize(&u, &v, &w);
    EXPECT_VEC3_NEAR(w, Vector3f::zAxis, 1e-6f);

    MathRandom rnd(27);
    for (int i = 0; i < 20; ++i)
    {
        Matrix3x3f m;
        m.SetBasis(rnd.Vector(-1, 1), rnd.Vector(-1, 1), rnd.Vector(-1, 1));
        Vector3f firstAxis = Normalize(m.GetColumn(0));
        OrthoNormalize(m);
        // The transpose of an orthonormal matrix is its inverse, so mt * m must be the identity.
        // Column 0 keeps its direction, as the later columns are the ones bent to fit it.
        Matrix3x3f mt = m;
        mt.Transpose();
        mt *= m;
        EXPECT_TRUE(mt.IsIdentity(1e-4f));
        EXPECT_VEC3_NEAR(m.GetColumn(0), firstAxis, 1e-6f);
        Vector3f a = rnd.Vector(-1, 1), b = rnd.Vector(-1, 1), c = rnd.Vector(-1, 1);
        // Both forms work in place, so the fast one needs its own copies. Tolerances widen from
        // 1e-6 to 1e-4 because rounding in one vector carries over into those made perpendicular
        // to it.
        Vector3f a2 = a, b2 = b, c2 = c;
        OrthoNormalize(&a, &b, &c);
        OrthoNormalizeFast(&a2, &b2, &c2);
        EXPECT_VEC3_NEAR(a2, a, 1e-6f);
        EXPECT_VEC3_NEAR(b2, b, 1e-5f);
        EXPECT_VEC3_NEAR(c2, c, 1e-4f);
    }

    for (const Vector3f& n : {Vector3f::xAxis, Vector3f::zAxis, Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(0.2f, -0.1f, -0.9f))})
    {
        Vector3f o = OrthoNormalVectorFast(n);
        EXPECT_NEAR(Dot(o, n), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
    }
}

TEST(MathRotation, MoveAndRotateTowards)
{
    EXPECT_EQ(MoveTowards(Vector3f(0, 0, 0), Vector3f(3, 4, 0), 5.0f), Vector3f(3, 4, 0)); // exactly reaches
    // The distance is 5, so a step of 1 covers a fifth of it. A negative step moves the same
    // amount away from the target.
    EXPECT_VEC3_NEAR(MoveTowards(Vector3f(0, 0, 0), Vector3f(3, 4, 0), 1.0f), Vector3f(0.6f, 0.8f, 0), 1e-6f);
    EXPECT_VEC3_NEAR(MoveTowards(Vector3f(0, 0, 0), Vector3f(3, 4, 0), -1.0f), Vector3f(-0.6f, -0.8f, 0), 1e-6f);

    // Turns by at most the angle and grows by at most the magnitude delta.
    Vector3f r = RotateTowards(Vector3f(2, 0, 0), Vector3f(0, 5, 0), kPi / 4, 1.0f);
    EXPECT_VEC3_NEAR(r, Vector3f(3 * 0.70710678f, 3 * 0.70710678f, 0), 1e-5f);
    // Both limits exceed what is needed, 90 degrees and 0.5 in length, so the result stops on the
    // target.
    r = RotateTowards(Vector3f(2, 0, 0), Vector3f(0, 1.5f, 0), kPi, 1.0f);
    EXPECT_VEC3_NEAR(r, Vector3f(0, 1.5f, 0), 1e-5f);
    // Opposite: about OrthoNormalVectorFast(current) by maxAngle, not limited to pi.
    r = RotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), kPi / 2, 0.0f);
    Matrix3x3f expected;
    expected.SetAxisAngle(OrthoNormalVectorFast(Vector3f::xAxis), kPi / 2);
    EXPECT_VEC3_NEAR(r, expected.MultiplyVector3(Vector3f::xAxis), 1e-6f);
    // A full turn runs past the target and ends where it started.
    r = RotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 2 * kPi, 0.0f);
    EXPECT_VEC3_NEAR(r, Vector3f(1, 0, 0), 1e-5f);
    // A zero vector moves linearly.
    EXPECT_VEC3_NEAR(RotateTowards(Vector3f::zero, Vector3f(0, 3, 0), 1.0f, 1.0f), Vector3f(0, 1, 0), 1e-6f);
}

TEST(MathRotation, VectorSlerp)
{
    // Direction and length are interpolated separately: 45 degrees, and (2 + 4) / 2 = 3.
    Vector3f r = Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f);
    EXPECT_VEC3_NEAR(r, Vector3f(3 * 0.70710678f, 3 * 0.70710678f, 0), 1e-5f);
    EXPECT_VEC3_NEAR(Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 1.0f), Vector3f(0, 4, 0), 1e-5f);
    // Opposite vectors turn about OrthoNormalVectorFast by t * pi.
    r = Slerp(Vector3f(1, 0, 0), Vector3f(-3, 0, 0), 0.5f);
    // t * pi is a right angle here, hence the zero dot product; the length is (1 + 3) / 2 = 2.
    EXPECT_NEAR(Dot(r, Vector3f::xAxis), 0.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(r), 2.0f, 1e-5f);
    EXPECT_EQ(Slerp(Vector3f::zero, Vector3f(0, 4, 0), 0.25f), Vector3f(0, 1, 0)); // plain lerp
}
