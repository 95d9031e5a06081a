/*
 * Fixes the basic behaviour of the vector, quaternion, matrix and scalar helpers: memory layout,
 * handedness, multiplication order, and what happens at and around the epsilon limits. Expected
 * values are mostly small cases worked out by hand, and some tables hold the limits themselves.
 * The conversion test uses random rotations and compares matrices with RotateVectorByQuat, then
 * converts back. Exact comparisons are used where a value must be passed on, chosen as a fallback
 * or rounded in one particular way.
 */
#include "MathTestHelpers.h"

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

#include <type_traits>

TEST(MathVector, TypesArePlainFloatsInFieldOrder)
{
    // These conditions are checked at compile time. The sizes equal the float count times four, so
    // an added field, a virtual function or padding stops the build.
    static_assert(std::is_trivially_copyable<Vector3f>::value && std::is_trivially_copyable<Quaternionf>::value &&
                      std::is_trivially_copyable<Matrix4x4f>::value, "math types must stay plain");
    static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16 &&
                      sizeof(Quaternionf) == 16 && sizeof(Matrix3x3f) == 36 && sizeof(Matrix4x4f) == 64,
                  "sizes are part of stored and shared layouts");
    Quaternionf q(1, 2, 3, 4);
    EXPECT_EQ(q.GetPtr()[3], 4.0f); // w last
    EXPECT_EQ(Quaternionf::identity(), Quaternionf(0, 0, 0, 1));
}

TEST(MathVector, ConstantsAreSetBeforeUse)
{
    EXPECT_EQ(Vector3f::zAxis, Vector3f(0, 0, 1));
    EXPECT_EQ(Vector3f::one, Vector3f(1, 1, 1));
    EXPECT_TRUE(std::isinf(Vector3f::infinity) && Vector3f::infinity > 0);
    EXPECT_EQ(Vector3f::infinityVec.y, Vector3f::infinity);
    EXPECT_EQ(Vector2f::yAxis, Vector2f(0, 1));
    EXPECT_EQ(Vector3f::epsilon, 1e-5f);
    EXPECT_EQ(Vector2f::epsilon, 1e-5f);
    EXPECT_TRUE(Matrix4x4f::identity.IsIdentity(0.0f));
    EXPECT_TRUE(Matrix3x3f::identity.IsIdentity(0.0f));
}

TEST(MathVector, CrossIsRightHandedAndDotMatches)
{
    EXPECT_EQ(Cross(Vector3f::xAxis, Vector3f::yAxis), Vector3f::zAxis);
    EXPECT_EQ(Cross(Vector3f::yAxis, Vector3f::xAxis), -Vector3f::zAxis);
    Vector3f a(1, 2, 3), b(-4, 5, 0.5f);
    // Cross(a, b) is (-14, -12.5, 13), and -14 - 25 + 39 is exactly 0 in floats. EXPECT_FLOAT_EQ
    // against zero leaves practically no margin for other numbers.
    EXPECT_FLOAT_EQ(Dot(Cross(a, b), a), 0.0f);
    EXPECT_FLOAT_EQ(Dot(a, b), -4 + 10 + 1.5f);
    // t = 2 runs past b by the whole difference: 1 + 2 * (-4 - 1) = -9 in x.
    EXPECT_EQ(Lerp(a, b, 2.0f), Vector3f(-9, 8, -2)); // t is not clamped
}

TEST(MathVector, NormalizeSafeUsesStrictEpsilon)
{
    EXPECT_EQ(NormalizeSafe(Vector3f(1e-5f, 0, 0), Vector3f::yAxis), Vector3f::yAxis); // not strictly greater
    EXPECT_VEC3_NEAR(NormalizeSafe(Vector3f(2e-5f, 0, 0), Vector3f::yAxis), Vector3f::xAxis, 1e-6f);
    EXPECT_EQ(NormalizeSafe(Vector2f(0, 0), Vector2f::xAxis), Vector2f::xAxis);
    // The division by a zero length shows in the result, so callers that may pass a zero vector
    // need one of the guarded forms.
    EXPECT_FALSE(IsFinite(Normalize(Vector3f::zero))); // the unguarded form
}

TEST(MathVector, NormalizeRobustTable)
{
    struct Case
    {
        Vector3f in;
        Vector3f out;
        float invLength;
    };
    // In the third row the length is about 1.7e-5 but no component exceeds 1e-5, so the limit
    // applies to the largest component and not to the length. Fallback rows return (0, 1, 0) with
    // an inverse length of 0. In the last row a kept z would come out near 2e-4, well outside the
    // tolerance of 1e-6.
    const Case cases[] = {
        {Vector3f(3, 0, 4), Vector3f(0.6f, 0, 0.8f), 0.2f},
        {Vector3f(1e-6f, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e-5f, -1e-5f, 1e-5f), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(2, 2, 0), Vector3f(0.70710677f, 0.70710677f, 0), 0.35355339f},
        {Vector3f(0, 0, -5), Vector3f(0, 0, -1), 0.2f},
        {Vector3f(3e30f, 4e30f, 0), Vector3f(0.6f, 0.8f, 0), 2e-31f},   // would overflow squared
        {Vector3f(3e-3f, 4e-3f, 1e-6f), Vector3f(0.6f, 0.8f, 0), 200.0f}, // tiny component dropped
    };
    for (const Case& c : cases)
    {
        // No case expects a negative inverse length, so a call that leaves inv unwritten is
        // noticed.
        float inv = -1.0f;
        Vector3f r = NormalizeRobust(c.in, inv);
        EXPECT_VEC3_NEAR(r, c.out, 1e-6f) << c.in.x << "," << c.in.y << "," << c.in.z;
        // The margin scales with the expected value; the added 1e-12 keeps it above zero for the
        // fallback rows.
        EXPECT_NEAR(inv, c.invLength, c.invLength * 1e-5f + 1e-12f);
    }
    // Ties go to x: the quotients are computed against x, the sign comes from x.
    float inv;
    Vector3f r = NormalizeRobust(Vector3f(-2, 2, 0), inv);
    EXPECT_VEC3_NEAR(r, Vector3f(-0.70710677f, 0.70710677f, 0), 1e-6f);
}

TEST(MathVector, InvSqrtRoundsFromDouble)
{
    EXPECT_EQ(InvSqrt(4.0f), 0.5f);
    // The division and the root are done in double and rounded to float once. Working in float
    // throughout could differ in the last bit.
    EXPECT_EQ(InvSqrt(2.0f), (float)(1.0 / std::sqrt(2.0)));
}

TEST(MathQuaternion, ProductAppliesRightFactorFirst)
{
    const float h = 0.70710678f;
    Quaternionf rx(h, 0, 0, h); // +90 about X
    Quaternionf ry(0, h, 0, h); // +90 about Y
    Vector3f v(0, 0, 1);
    // The order shows in the result: X first takes Z to -Y, which the turn about Y leaves alone. Y
    // first would take Z to X, and the result would be (1, 0, 0).
    Vector3f viaProduct = RotateVectorByQuat(ry * rx, v);
    Vector3f stepwise = RotateVectorByQuat(ry, RotateVectorByQuat(rx, v));
    EXPECT_VEC3_NEAR(viaProduct, stepwise, 1e-6f);
    EXPECT_VEC3_NEAR(stepwise, Vector3f(0, -1, 0), 1e-6f);
    // Worked example for w: 4 * 8 - 1 * 5 - 2 * 6 - 3 * 7 = -6.
    EXPECT_QUAT_NEAR(Quaternionf(1, 2, 3, 4) * Quaternionf(5, 6, 7, 8), Quaternionf(24, 48, 48, -6), 0.0f);
}

// Here a length of exactly 1e-5 is still normalised, whereas the vector form above already falls
// back at that value.
TEST(MathQuaternion, NormalizeSafeFallsBackToIdentity)
{
    EXPECT_EQ(NormalizeSafe(Quaternionf(0, 0, 0, 0)), Quaternionf::identity());
    EXPECT_EQ(NormalizeSafe(Quaternionf(0, 0, 0, 9.9e-6f)), Quaternionf::identity());
    EXPECT_QUAT_NEAR(NormalizeSafe(Quaternionf(0, 0, 0, 1e-5f)), Quaternionf(0, 0, 0, 1), 1e-6f); // >= epsilon
    EXPECT_QUAT_NEAR(NormalizeSafe(Quaternionf(0, 3, 0, 4)), Quaternionf(0, 0.6f, 0, 0.8f), 1e-6f);
}

TEST(MathQuaternion, MatrixConversionsAgreeWithVectorRotation)
{
    MathRandom rnd(7);
    for (int i = 0; i < 200; ++i)
    {
        Quaternionf q = rnd.Rotation();
        Vector3f v = rnd.Vector(-3, 3);
        Matrix3x3f m3;
        QuaternionToMatrix(q, m3);
        Matrix4x4f m4;
        m4.SetPosition(Vector3f(9, 9, 9)); // must be overwritten
        QuaternionToMatrix(q, m4);
        EXPECT_VEC3_NEAR(m3.MultiplyVector3(v), RotateVectorByQuat(q, v), 1e-5f);
        EXPECT_VEC3_NEAR(m4.MultiplyPoint3(v), RotateVectorByQuat(q, v), 1e-5f);
        EXPECT_EQ(m4.GetPosition(), Vector3f::zero);
        // The last element must be 1 for the matrix to transform points without scaling them.
        EXPECT_EQ(m4.m_Data[15], 1.0f);
        Quaternionf back;
        MatrixToQuaternion(m3, back);
        // The sign of a quaternion is lost in the matrix, so back may be -q.
        EXPECT_TRUE(SameRotation(back, q, 1e-5f));
        MatrixToQuaternion(m4, back);
        EXPECT_TRUE(SameRotation(back, q, 1e-5f));
    }
}

TEST(MathQuaternion, MatrixToQuaternionBranches)
{
    Quaternionf q;
    MatrixToQuaternion(Matrix3x3f::identity, q);
    EXPECT_EQ(q, Quaternionf(0, 0, 0, 1));

    // Trace -1: the diagonal branch; each half turn picks its own axis.
    const Matrix3x3f halfTurns[3] = {Matrix3x3f(1, 0, 0, 0, -1, 0, 0, 0, -1), Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, -1),
                                     Matrix3x3f(-1, 0, 0, 0, -1, 0, 0, 0, 1)};
    const Quaternionf expected[3] = {Quaternionf(1, 0, 0, 0), Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 1, 0)};
    for (int i = 0; i < 3; ++i)
    {
        MatrixToQuaternion(halfTurns[i], q);
        EXPECT_QUAT_NEAR(q, expected[i], 1e-7f) << i;
    }
    // A scaled rotation still gives a unit quaternion.
    Matrix3x3f scaled;
    QuaternionToMatrix(NormalizeSafe(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), scaled);
    scaled *= 3.0f;
    MatrixToQuaternion(scaled, q);
    EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);
}

TEST(MathScalar, CurveWrapHelpers)
{
    struct Case
    {
        float t, min, max, repeat, pingPong;
    };
    // Repeat wraps into the range, with max itself landing on min: 4 in 0..2 gives 0. PingPong has
    // twice the period and runs back in the second half: 3.5 in 1..3 is 0.5 past the end and gives
    // 3 - 0.5 = 2.5.
    const Case cases[] = {
        {5.5f, 0, 2, 1.5f, 1.5f},
        {-0.5f, 0, 2, 1.5f, 0.5f},
        {3.0f, 0, 2, 1.0f, 1.0f},
        {4.0f, 0, 2, 0.0f, 0.0f},
        {2.5f, 1, 3, 2.5f, 2.5f},
        {3.5f, 1, 3, 1.5f, 2.5f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(Repeat(c.t, c.min, c.max), c.repeat) << c.t;
        EXPECT_FLOAT_EQ(PingPong(c.t, c.min, c.max), c.pingPong) << c.t;
    }
    // The mapping is not reversible: public modes 1 and 8 both become 2 internally, and 2 converts
    // back to 8, so a 1 returns as 8.
    const int publicModes[] = {0, 1, 2, 4, 8};
    const int internal[] = {3, 2, 1, 0, 2};
    const int back[] = {0, 8, 2, 4, 8};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(ToInternalInfinity(publicModes[i]), internal[i]);
        EXPECT_EQ(FromInternalInfinity(internal[i]), back[i]);
    }
    // An internal value outside the table falls back to 8.
    EXPECT_EQ(FromInternalInfinity(7), 8);
}
