/*
 * Checks the matrix types and their multiply, invert and transform kernels against slow
 * references, closed-form values and worked examples. Random inputs come from fixed seeds, and
 * reference products are summed in double, so those comparisons carry a tolerance. Where two code
 * paths must agree exactly, the tests compare bytes or use a tolerance of 0. Several tests also
 * pass an operand as the output, or fill the output with other values first, to show that results
 * are complete and that failures clear it.
 */
#include "MathTestHelpers.h"

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/MatrixKernels.h"

namespace
{
// Entries are independent, so the bottom row is not affine and the matrix can be close to
// singular; callers that invert it must filter by determinant.
Matrix4x4f RandomMatrix(MathRandom& rnd)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = rnd.Range(-2, 2);
    return m;
}

// Sums in double and rounds to float once per element. Its last bits can therefore differ from a
// float kernel's, which is why callers compare with a tolerance.
Matrix4x4f NaiveProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
        {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += (double)a.Get(row, k) * b.Get(k, c);
            r.Get(row, c) = (float)s;
        }
    return r;
}

Matrix4x4f ScaleMatrix(const Vector3f& s)
{
    Matrix4x4f m;
    m.SetScale(s);
    return m;
}
} // namespace

TEST(MathMatrix, ColumnMajorLayoutAndProductOrder)
{
    Matrix4x4f t;
    t.SetTranslate(Vector3f(1, 2, 3));
    // Element (row, column) lives at column * 4 + row, so the x translation at (0, 3) is index 12
    // and the y translation at (1, 3) is index 13.
    EXPECT_EQ(t.m_Data[12], 1.0f);
    EXPECT_EQ(t.Get(1, 3), 2.0f);
    Matrix4x4f s = ScaleMatrix(Vector3f(2, 2, 2));
    // T * S scales first, then translates.
    EXPECT_VEC3_NEAR((t * s).MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(3, 4, 5), 0);
    // Here the translation is applied first: (1, 1, 1) becomes (2, 3, 4) and is then doubled to
    // (4, 6, 8).
    EXPECT_VEC3_NEAR((s * t).MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(4, 6, 8), 0);

    // Translate and Scale post-multiply.
    Matrix4x4f m = s;
    m.Translate(Vector3f(1, 2, 3));
    EXPECT_TRUE(CompareApproximately(m, s * t, 0));
    m = t;
    m.Scale(Vector3f(2, 3, 4));
    EXPECT_TRUE(CompareApproximately(m, t * ScaleMatrix(Vector3f(2, 3, 4)), 0));
}

TEST(MathMatrix, ProductKernelsMatchNaiveAndAllowAliasing)
{
    MathRandom rnd(11);
    for (int i = 0; i < 50; ++i)
    {
        Matrix4x4f a = RandomMatrix(rnd), b = RandomMatrix(rnd);
        Matrix4x4f expected = NaiveProduct(a, b);
        EXPECT_TRUE(CompareApproximately(a * b, expected, 1e-5f));
        Matrix4x4f ref;
        MultiplyMatrices4x4REF(&a, &b, &ref);
        EXPECT_TRUE(CompareApproximately(ref, expected, 1e-5f));

        Matrix4x4f aliasLeft = a;
        // From here on the output shares storage with the left operand, then the right, then both.
        // A kernel that stored results before it had finished reading its inputs would fail one of
        // these.
        aliasLeft *= b;
        EXPECT_TRUE(CompareApproximately(aliasLeft, expected, 1e-5f));
        Matrix4x4f aliasRight = b;
        MultiplyMatrices4x4(a.m_Data, aliasRight.m_Data, aliasRight.m_Data);
        EXPECT_TRUE(CompareApproximately(aliasRight, expected, 1e-5f));
        Matrix4x4f squared = a;
        squared *= squared;
        EXPECT_TRUE(CompareApproximately(squared, NaiveProduct(a, a), 1e-5f));
    }
}

TEST(MathMatrix, ArrayKernels)
{
    MathRandom rnd(12);
    Matrix4x4f base = RandomMatrix(rnd);
    std::vector<Matrix4x4f> a(5), b(5), out(5), outBase(5);
    for (int i = 0; i < 5; ++i)
    {
        a[i] = RandomMatrix(rnd);
        b[i] = RandomMatrix(rnd);
    }
    MultiplyMatrixArray4x4REF(a.data(), b.data(), out.data(), 5);
    MultiplyMatrixArrayWithBase4x4REF(&base, a.data(), b.data(), outBase.data(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(CompareApproximately(out[i], NaiveProduct(a[i], b[i]), 1e-5f));
        // The tolerance is ten times looser because two products in a row, base * a and then * b,
        // accumulate more rounding.
        EXPECT_TRUE(CompareApproximately(outBase[i], NaiveProduct(NaiveProduct(base, a[i]), b[i]), 1e-4f));
    }
    std::vector<Matrix4x4f> fast(5);
    MultiplyMatrixArrayWithBase4x4(&base, a.data(), b.data(), fast.data(), 5);
    // The fast version must reproduce the reference kernel's bytes, so it has to round in the same
    // way and not merely come close.
    EXPECT_EQ(0, std::memcmp(fast.data(), outBase.data(), 5 * sizeof(Matrix4x4f)));

    Matrix4x4f t;
    TransposeMatrix4x4REF(&a[0], &t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.Get(r, c), a[0].Get(c, r));
    // The in-place transpose must not overwrite an element before its mirror partner has been
    // saved; the separate-output result t serves as the reference.
    Matrix4x4f inPlace = a[0];
    inPlace.Transpose();
    EXPECT_EQ(0, std::memcmp(&inPlace, &t, sizeof(t)));
}

TEST(MathMatrix, FullInverseTimesMatrixIsIdentity)
{
    MathRandom rnd(1);
    int inverted = 0;
    for (int i = 0; i < 500; ++i)
    {
        Matrix4x4f m = RandomMatrix(rnd);
        if (std::fabs(m.GetDeterminant()) < 0.05f)
            continue; // badly conditioned: no tight tolerance holds
        Matrix4x4f inv;
        ASSERT_TRUE(InvertMatrix4x4_Full(m.m_Data, inv.m_Data));
        EXPECT_TRUE((inv * m).IsIdentity(2e-3f));
        EXPECT_TRUE((m * inv).IsIdentity(2e-3f));
        Matrix4x4f same = m;
        ASSERT_TRUE(InvertMatrix4x4_Full(same.m_Data, same.m_Data)); // in place
        // Zero tolerance: using the input as the output must not change the arithmetic at all.
        EXPECT_TRUE(CompareApproximately(same, inv, 0));
        ++inverted;
    }
    // Guards the determinant filter above. If it skipped most of the 500 matrices, the loop would
    // pass while testing very little.
    EXPECT_GT(inverted, 300);
}

TEST(MathMatrix, FullInverseEdgeCases)
{
    Matrix4x4f out;
    EXPECT_TRUE(InvertMatrix4x4_Full(Matrix4x4f::identity.m_Data, out.m_Data));
    EXPECT_TRUE(out.IsIdentity(0));

    // The constructor takes its arguments column by column: 1, 1, 3, 0 is column 0. Rows 0 and 1
    // therefore both read 1, 2, 3, 4 and the determinant is zero.
    Matrix4x4f twoEqualRows(1, 1, 3, 0, 2, 2, 1, 0, 3, 3, 2, 0, 4, 4, 5, 1); // rows 0 and 1 equal
    // Fills the output with a nonzero byte pattern, so the zeros checked below must have been
    // written by the failing call.
    std::memset(out.m_Data, 0x7f, sizeof(out.m_Data));
    EXPECT_FALSE(InvertMatrix4x4_Full(twoEqualRows.m_Data, out.m_Data));
    for (float f : out.m_Data)
        EXPECT_EQ(f, 0.0f);

    // No tolerance: a tiny pivot still inverts.
    Matrix4x4f tiny = ScaleMatrix(Vector3f(1e-30f, 1, 1));
    EXPECT_TRUE(InvertMatrix4x4_Full(tiny.m_Data, out.m_Data));
    EXPECT_FLOAT_EQ(out.m_Data[0], 1e30f);

    // A permutation needs pivoting.
    Matrix4x4f swap(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_TRUE(InvertMatrix4x4_Full(swap.m_Data, out.m_Data));
    // Exchanging x and y twice restores them, so this matrix is its own inverse. Its first
    // diagonal element is 0, which elimination without a row exchange would have to divide by.
    EXPECT_TRUE(CompareApproximately(out, swap, 0));
}

TEST(MathMatrix, AffineInverse)
{
    MathRandom rnd(2);
    for (int i = 0; i < 100; ++i)
    {
        Matrix4x4f m;
        // Scales stay between 0.5 and 2, which keeps the matrix well conditioned, and the bottom
        // row stays 0, 0, 0, 1, so the affine and the full inverse should agree.
        m.SetTRS(rnd.Vector(-10, 10), rnd.Rotation(), rnd.Vector(0.5f, 2));
        Matrix4x4f inv, full;
        ASSERT_TRUE(InvertMatrix4x4_General3D(m.m_Data, inv.m_Data));
        ASSERT_TRUE(InvertMatrix4x4_Full(m.m_Data, full.m_Data));
        EXPECT_TRUE(CompareApproximately(inv, full, 1e-4f));
        EXPECT_TRUE((inv * m).IsIdentity(1e-4f));
    }
    // The threshold is on the squared determinant: 1e-18 passes, 1e-26 fails and writes zeros.
    Matrix4x4f out;
    EXPECT_TRUE(InvertMatrix4x4_General3D(ScaleMatrix(Vector3f(1e-9f, 1, 1)).m_Data, out.m_Data));
    EXPECT_FLOAT_EQ(out.m_Data[0], 1e9f);
    Matrix4x4f small = ScaleMatrix(Vector3f(1e-13f, 1, 1));
    // The translation makes the failure case stricter: the output's position column must be
    // cleared too, not just its 3x3 part.
    small.SetPosition(Vector3f(1, 2, 3));
    // Starts from identity so that leftover ones on the diagonal would reveal an output that was
    // not cleared.
    out.SetIdentity();
    EXPECT_FALSE(InvertMatrix4x4_General3D(small.m_Data, out.m_Data));
    for (float f : out.m_Data)
        EXPECT_EQ(f, 0.0f);
}

TEST(MathMatrix, Matrix3x3InvertAndNormalMatrix)
{
    Matrix3x3f m;
    m.SetScale(Vector3f(2, 4, 8));
    Matrix3x3f n = m;
    EXPECT_TRUE(n.Invert());
    EXPECT_FLOAT_EQ(n.Get(1, 1), 0.25f);

    Matrix3x3f shear = Matrix3x3f::identity;
    shear.Get(0, 1) = 3.0f; // x += 3y
    Matrix3x3f normalMatrix = shear;
    // The tangent (1, 1, 0) shears to (4, 1, 0), and the inverse transpose takes the normal (1,
    // -1, 0) to (1, -4, 0). Their dot product is 4 - 4 = 0; shearing the normal as well would give
    // (-2, -1, 0) and a dot product of -9.
    normalMatrix.InvertTranspose();
    // A normal stays perpendicular to a transformed tangent.
    Vector3f tangent(1, 1, 0), normal(1, -1, 0);
    EXPECT_NEAR(Dot(shear.MultiplyVector3(tangent), normalMatrix.MultiplyVector3(normal)), 0.0f, 1e-5f);

    // The second triple is twice the first, so the determinant is zero whether the arguments are
    // read as rows or as columns.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FLOAT_EQ(singular.GetDeterminant(), 0.0f);
    Matrix3x3f s = singular;
    EXPECT_FALSE(s.Invert());
    EXPECT_TRUE(CompareApproximately(s, Matrix3x3f::zero, 0));
    // The failed Invert has already zeroed s, so the singular values must be restored before the
    // second path is tried.
    s = singular;
    s.InvertTranspose();
    EXPECT_TRUE(CompareApproximately(s, Matrix3x3f::zero, 0));
}

TEST(MathMatrix, Matrix3x3Operations)
{
    Matrix3x3f basis;
    basis.SetBasis(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 10));
    EXPECT_EQ(basis.GetColumn(1), Vector3f(4, 5, 6));
    Matrix3x3f rows;
    rows.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 10));
    rows.Transpose();
    EXPECT_TRUE(CompareApproximately(rows, basis, 0));
    EXPECT_FLOAT_EQ(basis.GetDeterminant(), -3.0f);

    Matrix3x3f scaled = basis;
    scaled.Scale(Vector3f(2, 3, 4));
    // Scale post-multiplies, so each column is multiplied by its own factor: column 2 is (7, 8,
    // 10) * 4.
    EXPECT_EQ(scaled.GetColumn(2), Vector3f(28, 32, 40));

    Matrix4x4f m4(basis);
    EXPECT_EQ(m4.m_Data[3], 0.0f);
    EXPECT_EQ(m4.m_Data[15], 1.0f);
    EXPECT_EQ(m4.GetPosition(), Vector3f::zero);
    // The nonzero position shows that both the conversion back to 3x3 and the product below ignore
    // the fourth column.
    m4.SetPosition(Vector3f(5, 5, 5));
    Matrix3x3f back(m4);
    EXPECT_TRUE(CompareApproximately(back, basis, 0));

    Matrix3x3f product = basis;
    product *= m4; // the upper 3x3 only
    Matrix3x3f expected = basis;
    expected *= basis;
    EXPECT_TRUE(CompareApproximately(product, expected, 0));
    Vector3f v(1, -1, 2);
    EXPECT_VEC3_NEAR(product.MultiplyVector3(v), basis.MultiplyVector3(basis.MultiplyVector3(v)), 1e-4f);

    Matrix3x3f almost = Matrix3x3f::identity;
    almost.Get(2, 0) = 1e-3f;
    // The bound is inclusive: an element off by exactly the tolerance still counts as identity.
    EXPECT_TRUE(almost.IsIdentity(1e-3f));
    EXPECT_FALSE(almost.IsIdentity(9e-4f));
}

TEST(MathMatrix, DeterminantInDouble)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(4, 5, 6), Quaternionf::identity(), Vector3f(2, 3, 4));
    EXPECT_FLOAT_EQ(m.GetDeterminant(), 24.0f);
    Matrix4x4f p(2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 4, 0, 1, 0, 0, 5); // (0,3) = (3,0) = 1
    // Rows and columns 0 and 3 form the block 2, 1, 1, 5 with determinant 2 * 5 - 1 = 9. Times the
    // remaining diagonal, 3 * 4, that is 108, the same as 120 - 12.
    EXPECT_FLOAT_EQ(p.GetDeterminant(), 2 * 3 * 4 * 5 - 3 * 4);
}

TEST(MathMatrix, ComputeTransformTypeTable)
{
    struct Case
    {
        Vector3f scale;
        TransformType expected;
    };
    // The 1.001 bounds come from the 1e-3 tolerance passed below. A scale of 1.0006 has a squared
    // length of about 1.0012, over the bound, while its ratio to the other axes is 1.0006, under
    // it, so it counts as uniform scale.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform},
        {Vector3f(1.0004f, 1, 1), kNoScaleTransform},      // squared 1.0008 <= 1.001
        {Vector3f(1.0006f, 1, 1), kUniformScaleTransform}, // squared too large, ratio below 1.001
        {Vector3f(2, 2, 2), kUniformScaleTransform},
        {Vector3f(-1, 1, 1), kNoScaleTransform},           // mirroring is not detected
        {Vector3f(2, 2, 0), kNonUniformScaleTransform},    // zero-length axis
        {Vector3f(1, 2, 1), kNonUniformScaleTransform},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        // The rotation spreads the scale over off-diagonal elements, so reading the diagonal alone
        // would misclassify these cases.
        m.SetTRS(Vector3f(10, 20, 30), NormalizeSafe(Quaternionf(0.2f, 0.3f, 0.1f, 0.9f)), c.scale);
        EXPECT_EQ(ComputeTransformType(m, 1e-3f), c.expected) << c.scale.x << "," << c.scale.y << "," << c.scale.z;
    }
    EXPECT_FLOAT_EQ(ComputeUniformScale(ScaleMatrix(Vector3f(3, 1, 1))), 3.0f);
}

TEST(MathMatrix, ProjectionExamples)
{
    Matrix4x4f p;
    p.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
    struct Element
    {
        int index;
        float value;
    };
    // 1.7320508 is the cotangent of 30 degrees, half the vertical field of view; x is also divided
    // by the aspect ratio. The depth terms are -(far + near) / (far - near) and -2 * far * near /
    // (far - near), where 2 * 1000 * 0.3 = 600. Element 11 copies -z into w for the divide.
    const Element perspective[] = {{0, 1.7320508f * 9.0f / 16.0f}, {5, 1.7320508f}, {10, -1000.3f / 999.7f},
                                   {11, -1.0f}, {14, -600.0f / 999.7f}, {15, 0.0f}, {1, 0.0f}, {12, 0.0f}};
    for (const Element& e : perspective)
        EXPECT_NEAR(p.m_Data[e.index], e.value, 1e-5f) << "element " << e.index;

    // Clip depth runs from -1 at the near plane to +1 at the far plane, looking down -Z.
    Vector3f clip;
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(0, 0, -0.3f), clip));
    EXPECT_NEAR(clip.z, -1.0f, 1e-4f);
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1000.0f), clip));
    EXPECT_NEAR(clip.z, 1.0f, 1e-4f);

    Matrix4x4f cot;
    cot.SetPerspectiveCotan(1.7320508f, 0.3f, 1000.0f);
    // No aspect ratio is passed, so x keeps the bare cotangent. The depth term matches p because
    // near and far are the same.
    EXPECT_FLOAT_EQ(cot.m_Data[0], 1.7320508f);
    EXPECT_FLOAT_EQ(cot.m_Data[10], p.m_Data[10]);

    // The symmetric frustum is the same perspective; the six-argument form takes top before bottom.
    Matrix4x4f f, six;
    f.SetFrustum(-2, 1, -0.5f, 1.5f, 1, 10);
    six.SetPerspective(-2, 1, 1.5f, -0.5f, 1, 10);
    EXPECT_TRUE(CompareApproximately(f, six, 0));
    // The off-centre terms are (right + left) / (right - left) = -1 / 3 and (top + bottom) / (top
    // - bottom) = 1 / 2; both vanish for a symmetric frustum.
    EXPECT_FLOAT_EQ(f.m_Data[8], -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(f.m_Data[9], 0.5f);
    ASSERT_TRUE(f.PerspectiveMultiplyPoint3(Vector3f(1, 1.5f, -1), clip));
    EXPECT_VEC3_NEAR(clip, Vector3f(1, 1, -1), 1e-5f);

    Matrix4x4f o;
    o.SetOrtho(-2, 2, -1, 3, 0.5f, 10.5f);
    // Two opposite corners of the box pin down the scale and offset of all three axes. Depth is
    // negated, so z = -10.5 is the far plane.
    EXPECT_VEC3_NEAR(o.MultiplyPoint3(Vector3f(2, 3, -10.5f)), Vector3f(1, 1, 1), 1e-6f);
    EXPECT_VEC3_NEAR(o.MultiplyPoint3(Vector3f(-2, -1, -0.5f)), Vector3f(-1, -1, -1), 1e-6f);
    EXPECT_EQ(o.m_Data[15], 1.0f);
}

TEST(MathMatrix, AdjustDepthRange)
{
    Matrix4x4f f, expected;
    f.SetFrustum(-2, 1, -0.5f, 1.5f, 1, 10);
    // The first argument is the near distance the matrix was built with. Moving near from 1 to 2
    // doubles the side extents, so -2..1 becomes -4..2.
    f.AdjustDepthRange(1, 2, 50);
    expected.SetFrustum(-4, 2, -1, 3, 2, 50); // same view cone at the new near distance
    EXPECT_TRUE(CompareApproximately(f, expected, 1e-5f));

    Matrix4x4f o, oe;
    o.SetOrtho(-2, 2, -1, 3, 0.5f, 10.5f);
    o.AdjustDepthRange(0.5f, 1, 3);
    // An orthographic box has parallel sides, so its extents stay as they were when near and far
    // move.
    oe.SetOrtho(-2, 2, -1, 3, 1, 3);
    EXPECT_TRUE(CompareApproximately(o, oe, 1e-6f));
}

TEST(MathMatrix, PerspectiveMultiplyPointWithZeroW)
{
    Matrix4x4f m = Matrix4x4f::identity;
    // With the bottom row all zero, w is 0 for every input point.
    m.m_Data[15] = 0.0f;
    // Starts at 7 so that the zero vector checked below must come from the failing call.
    Vector3f out(7, 7, 7);
    EXPECT_FALSE(m.PerspectiveMultiplyPoint3(Vector3f(1, 2, 3), out));
    EXPECT_EQ(out, Vector3f::zero);
    m.m_Data[15] = 1e-7f; // the bound itself fails
    EXPECT_FALSE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, 0), out));
}

TEST(MathMatrix, TRSBuildersAndInverse)
{
    MathRandom rnd(3);
    for (int i = 0; i < 50; ++i)
    {
        Vector3f t = rnd.Vector(-5, 5), s = rnd.Vector(0.5f, 3), p = rnd.Vector(-2, 2);
        Quaternionf q = rnd.Rotation();
        Matrix4x4f trs, tr, trInv;
        trs.SetTRS(t, q, s);
        // Spells out the order SetTRS stands for: scale, then rotate, then translate.
        EXPECT_VEC3_NEAR(trs.MultiplyPoint3(p), RotateVectorByQuat(q, Scale(p, s)) + t, 1e-4f);
        tr.SetTR(t, q);
        trInv.SetTRInverse(t, q);
        EXPECT_TRUE((trInv * tr).IsIdentity(1e-5f));
    }
    Matrix4x4f basis;
    basis.SetPositionAndOrthoNormalBasis(Vector3f(1, 2, 3), Vector3f::yAxis, Vector3f::zAxis, Vector3f::xAxis);
    // The axes become columns, so local x maps to world y: (0, 1, 0) plus the position (1, 2, 3)
    // is (1, 3, 3).
    EXPECT_VEC3_NEAR(basis.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(1, 3, 3), 0);
    EXPECT_EQ(basis.GetRow(3), Vector4f(0, 0, 0, 1));
    Matrix4x4f rows;
    rows.SetBasisTransposed(Vector3f::yAxis, Vector3f::zAxis, Vector3f::xAxis);
    // Here the axes are rows, so each output component is a dot product with y, z and x in turn,
    // picking 2, 3, 1 out of (1, 2, 3).
    EXPECT_VEC3_NEAR(rows.MultiplyVector3(Vector3f(1, 2, 3)), Vector3f(2, 3, 1), 0);
}

TEST(MathMatrix, AffineProduct)
{
    MathRandom rnd(4);
    Matrix4x4f a, b, out;
    a.SetTRS(rnd.Vector(-5, 5), rnd.Rotation(), rnd.Vector(0.5f, 2));
    b.SetTRS(rnd.Vector(-5, 5), rnd.Rotation(), rnd.Vector(0.5f, 2));
    b.m_Data[3] = 5.0f; // the bottom rows are assumed, not read
    MultiplyMatrices3x4(a, b, out);
    // The general product used as the reference does read the bottom row, so the planted value has
    // to be removed first.
    b.m_Data[3] = 0.0f;
    EXPECT_TRUE(CompareApproximately(out, a * b, 1e-5f));
    MultiplyMatrices3x4(a, b, a); // aliasing
    EXPECT_TRUE(CompareApproximately(a, out, 0));
}

TEST(MathMatrix, BatchTransformsStridedAndInPlace)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), NormalizeSafe(Quaternionf(0.3f, -0.2f, 0.5f, 0.8f)), Vector3f(2, 1, 0.5f));
    const Vector3f in[4] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 2, 3), Vector3f(-4, 5, 6)};
    Vector3f points[4], dirs[4];
    TransformPoints3x4(m, in, points, 4);
    TransformPoints3x3(m, in, dirs, 4);
    for (int i = 0; i < 4; ++i)
    {
        // The point kernel must equal the single-point method without tolerance; the 3x3 kernel
        // leaves out the translation and is matched to the vector method.
        EXPECT_EQ(points[i], m.MultiplyPoint3(in[i]));
        EXPECT_EQ(dirs[i], m.MultiplyVector3(in[i]));
    }

    // Interleaved vertices: position then a float the kernel must not touch.
    struct Vertex
    {
        Vector3f p;
        float tag;
    };
    Vertex vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = {in[i], (float)i};
    // Strides are in bytes. Source and destination are the same array here, so each position must
    // be read whole before it is replaced.
    TransformPoints3x4(m, &vertices[0].p, sizeof(Vertex), &vertices[0].p, sizeof(Vertex), 4);
    Vector3f packed[4];
    // The vertices now hold transformed points, so the expected directions start from points[i]
    // and not in[i]. This call also mixes a wide source stride with a packed destination.
    TransformPoints3x3(m, &vertices[0].p, sizeof(Vertex), packed, sizeof(Vector3f), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(vertices[i].p, points[i]);
        EXPECT_EQ(vertices[i].tag, (float)i);
        EXPECT_EQ(packed[i], m.MultiplyVector3(points[i]));
    }

    Vector3f same[4] = {in[0], in[1], in[2], in[3]};
    TransformPoints3x4(m, same, same, 4);
    EXPECT_EQ(0, std::memcmp(same, points, sizeof(points)));
}

namespace
{
Matrix4x4f RandomMatrixInRange(std::mt19937& random, float range)
{
    std::uniform_real_distribution<float> value(-range, range);
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = value(random);
    return m;
}

// Stricter than ==: it tells 0 from -0 and detects a difference in the last bit.
bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}
} // namespace

// The product every draw's matrices go through must round exactly as the REF form does, whichever
// vector form the build picks: the pixels depend on it. Wide ranges make the order of the additions
// show in the last bits.
TEST(MatrixProductKernel, MatchesTheReferenceBitForBit)
{
    std::mt19937 random(12345);
    for (float range : {1.0f, 1000.0f, 1e-3f})
    {
        for (int i = 0; i < 2000; ++i)
        {
            const Matrix4x4f a = RandomMatrixInRange(random, range);
            const Matrix4x4f b = RandomMatrixInRange(random, range * 7.0f);
            Matrix4x4f expected;
            // The expected value comes from the float reference and not from NaiveProduct, whose
            // double sums round differently.
            MultiplyMatrices4x4REF(a.GetPtr(), b.GetPtr(), expected.GetPtr());
            Matrix4x4f product;
            MultiplyMatrices4x4(a, b, product);
            // Stops at the first mismatch, since one differing bit already breaks the rule and
            // thousands of further reports would add nothing.
            ASSERT_TRUE(SameBits(expected, product)) << "range " << range << ", case " << i;
        }
    }
}

TEST(MatrixProductKernel, OutputMayBeEitherOperand)
{
    std::mt19937 random(7);
    const Matrix4x4f a = RandomMatrixInRange(random, 10.0f);
    const Matrix4x4f b = RandomMatrixInRange(random, 10.0f);
    Matrix4x4f expected;
    // Computed into separate storage from the untouched operands, before either copy is
    // overwritten below.
    MultiplyMatrices4x4REF(a.GetPtr(), b.GetPtr(), expected.GetPtr());
    Matrix4x4f left = a;
    MultiplyMatrices4x4(left, b, left);
    EXPECT_TRUE(SameBits(expected, left));
    Matrix4x4f right = b;
    MultiplyMatrices4x4(a, right, right);
    EXPECT_TRUE(SameBits(expected, right));
}
