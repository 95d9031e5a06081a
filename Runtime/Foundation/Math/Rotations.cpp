/*
 * Builds rotation matrices from Euler angles, an axis and angle, two directions or a view
 * direction, and uses them to turn and blend vectors. Matrices are written column by column. Most
 * functions split off the degenerate inputs first, such as zero lengths and parallel or opposite
 * vectors, because the general formulas divide by a quantity that vanishes there. RotateTowards
 * and Slerp treat direction and length separately and fall back to straight-line motion when no
 * rotation axis can be found.
 */
#include "Runtime/Foundation/Math/Rotations.h"

#include "Runtime/Foundation/Math/Matrix3x3.h"

namespace
{
const float kRotationPI = 3.14159265358979323846f;
}

// Angles are in radians. The product is Ry * Rx * Rz, the same rotation as EulerToQuaternion with
// kOrderZXY, so the two must change together.
void EulerToMatrix(const Vector3f& v, Matrix3x3f& m)
{
    float cx = std::cos(v.x), sx = std::sin(v.x);
    float cy = std::cos(v.y), sy = std::sin(v.y);
    float cz = std::cos(v.z), sz = std::sin(v.z);
    m.m_Data[0] = cy * cz + sx * sy * sz;
    m.m_Data[1] = cx * sz;
    m.m_Data[2] = cy * sx * sz - cz * sy;
    m.m_Data[3] = sx * sy * cz - cy * sz;
    m.m_Data[4] = cx * cz;
    m.m_Data[5] = sy * sz + cy * cz * sx;
    m.m_Data[6] = cx * sy;
    m.m_Data[7] = -sx;
    m.m_Data[8] = cx * cy;
}

// The axis must be of unit length, or the result also scales. A quarter turn about z gives out[1]
// = 1 and out[3] = -1, which turns x onto y.
void GetRotMatrixNormVec(float* out, const Vector3f& axis, float angle)
{
    float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    out[0] = c + t * x * x;
    out[1] = t * x * y + z * s;
    out[2] = t * x * z - y * s;
    out[3] = t * x * y - z * s;
    out[4] = c + t * y * y;
    out[5] = t * y * z + x * s;
    out[6] = t * x * z + y * s;
    out[7] = t * y * z - x * s;
    out[8] = c + t * z * z;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    GetRotMatrixNormVec(m_Data, axis, angle);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    Vector3f v = Cross(from, to);
    // This is the cosine of the angle only if both vectors are of unit length; the thresholds
    // below rely on that.
    float e = Dot(from, to);
    const double kThreshold = 1.0 - (double)1e-6f;
    if ((double)e > kThreshold)
        return SetIdentity();

    if ((double)e < -kThreshold)
    {
        // Nearly opposite: a half turn about an axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        // The first candidate vanishes when from lies along x, so a second one in the xz plane
        // takes over.
        if (Dot(left, left) < 1e-6f)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        Vector3f up = Cross(left, from);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                Get(r, c) = up[r] * up[c] - from[r] * from[c] - left[r] * left[c];
        return *this;
    }

    // For unit vectors Dot(v, v) is 1 - e², so h equals 1 / (1 + e), which grows without bound
    // towards opposite vectors. From x to y, v = (0, 0, 1), e = 0 and h = 1, giving entries (1, 0)
    // = 1 and (0, 1) = -1.
    float h = (1.0f - e) / Dot(v, v);
    float hvx = h * v.x, hvz = h * v.z, hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
    Get(0, 0) = e + hvx * v.x;
    Get(0, 1) = hvxy - v.z;
    Get(0, 2) = hvxz + v.y;
    Get(1, 0) = hvxy + v.z;
    Get(1, 1) = e + h * v.y * v.y;
    Get(1, 2) = hvyz - v.x;
    Get(2, 0) = hvxz - v.y;
    Get(2, 1) = hvyz + v.x;
    Get(2, 2) = e + hvz * v.z;
    return *this;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out)
{
    Vector3f z = view;
    float length = Magnitude(z);
    if (length < Vector3f::epsilon)
    {
        out->SetIdentity();
        return false;
    }
    z /= length;

    // up only fixes the roll and need not be of unit length or perpendicular to view. The cross
    // product vanishes when the two are parallel.
    Vector3f x = Cross(up, z);
    length = Magnitude(x);
    if (length < Vector3f::epsilon)
    {
        out->SetIdentity();
        return false;
    }
    x /= length;

    Vector3f y = Cross(z, x);
    // Unlike the two failures above, this one leaves *out unwritten.
    if (std::fabs(Dot(y, y) - 1.0f) > 1e-6f)
        return false;

    out->SetBasis(x, y, z);
    return true;
}

void FacingBasisSlow(const Vector3f& view, Vector3f* right, Vector3f* up, Vector3f* forward)
{
    Matrix3x3f basis;
    // A view along y fails with y as up, so x is tried next. The identity must be set here because
    // a failed call may not have written basis.
    if (!LookRotationToMatrix(view, Vector3f(0, 1, 0), &basis) && !LookRotationToMatrix(view, Vector3f(1, 0, 0), &basis))
        basis.SetIdentity();
    *right = basis.GetColumn(0);
    *up = basis.GetColumn(1);
    *forward = basis.GetColumn(2);
}

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // For a unit n, one of the two pairs has a squared length of at least 0.5: y and z when |n.z|
    // is above 0.7071, otherwise x and y. Neither division can therefore meet zero. (0, 0, 1)
    // gives (0, -1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

void OrthoNormalize(Vector3f* u, Vector3f* v)
{
    float length = Magnitude(*u);
    if (length > 1e-5f)
        *u /= length;
    else
        *u = Vector3f(1.0f, 0.0f, 0.0f);

    *v -= Dot(*u, *v) * *u;
    length = Magnitude(*v);
    if (length >= 1e-5f)
        *v /= length;
    else
        *v = OrthoNormalVectorFast(*u);
}

// u keeps its direction, v loses its part along u, and w loses its parts along both. A left-handed
// set stays left-handed; the cross product is used only when nothing usable of w is left.
void OrthoNormalize(Vector3f* u, Vector3f* v, Vector3f* w)
{
    float length = Magnitude(*u);
    if (length > 1e-5f)
        *u /= length;
    else
        *u = Vector3f(1.0f, 0.0f, 0.0f);

    *v -= Dot(*u, *v) * *u;
    length = Magnitude(*v);
    if (length > 1e-5f)
        *v /= length;
    else
        *v = OrthoNormalVectorFast(*u);

    float dotVW = Dot(*v, *w);
    float dotUW = Dot(*u, *w);
    *w -= dotVW * *v + dotUW * *u;
    length = Magnitude(*w);
    if (length > 1e-5f)
        *w /= length;
    else
        *w = Cross(*u, *v);
}

void OrthoNormalize(Matrix3x3f& m)
{
    Vector3f u = m.GetColumn(0), v = m.GetColumn(1), w = m.GetColumn(2);
    OrthoNormalize(&u, &v, &w);
    m.SetBasis(u, v, w);
}

// Has no fallbacks, so the three vectors must be non-zero and linearly independent.
void OrthoNormalizeFast(Vector3f* u, Vector3f* v, Vector3f* w)
{
    *u = Normalize(*u);
    *v -= Dot(*u, *v) * *u;
    *v = Normalize(*v);
    float dotVW = Dot(*v, *w);
    float dotUW = Dot(*u, *w);
    *w -= dotVW * *v + dotUW * *u;
    *w = Normalize(*w);
}

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance)
{
    Vector3f delta = target - current;
    float sqrDistance = Dot(delta, delta);
    // Returns target itself, so repeated steps end exactly on it instead of circling it through
    // rounding.
    if (sqrDistance <= maxDistance * maxDistance)
        return target;
    float distance = std::sqrt(sqrDistance);
    if (distance <= 1e-5f)
        return current;
    return current + delta / distance * maxDistance;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxAngle, float maxMagnitudeDelta)
{
    float lengthCurrent = Magnitude(current);
    float lengthTarget = Magnitude(target);
    // Written as a negation so that a NaN length also takes this path.
    if (!(lengthCurrent > 1e-5f && lengthTarget > 1e-5f))
        return MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f c = current / lengthCurrent;
    Vector3f g = target / lengthTarget;
    float d = Dot(c, g);
    // Within about 0.26 degrees the cross product is too short to give a reliable axis.
    if (d > 0.99999f)
        return MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f axis;
    float angle;
    if (d < -0.99999f)
    {
        // Opposite vectors define no single plane of rotation, so a perpendicular axis is chosen.
        axis = OrthoNormalVectorFast(c);
        angle = maxAngle;
    }
    else
    {
        angle = std::acos(d);
        angle = angle < maxAngle ? angle : maxAngle;
        axis = Normalize(Cross(c, g));
    }
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    Vector3f rotated = m.MultiplyVector3(c);

    // The length moves towards the target's by at most maxMagnitudeDelta, whatever the angle: with
    // a limit of 1, going from 2 to 5 gives 3 and from 5 to 2 gives 4.
    float delta = lengthTarget - lengthCurrent;
    float length;
    if (delta > 0.0f)
        length = lengthCurrent + (maxMagnitudeDelta < delta ? maxMagnitudeDelta : delta);
    else
        length = lengthCurrent - (maxMagnitudeDelta < -delta ? maxMagnitudeDelta : -delta);
    return rotated * length;
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    float la = Magnitude(a);
    float lb = Magnitude(b);
    if (la < 1e-5f || lb < 1e-5f)
        return Lerp(a, b, t);

    float d = Dot(a, b) / (la * lb);
    if (d > 0.99999f)
        return Lerp(a, b, t);

    Matrix3x3f m;
    Vector3f rotated;
    if (d < -0.99999f)
    {
        Vector3f n = a / la;
        m.SetAxisAngle(OrthoNormalVectorFast(n), t * kRotationPI);
        rotated = m.MultiplyVector3(n);
    }
    else
    {
        // The earlier checks keep d strictly inside -1 to 1, so acos is defined and the cross
        // product has a length.
        m.SetAxisAngle(Normalize(Cross(a, b)), std::acos(d) * t);
        rotated = m.MultiplyVector3(a / la);
    }
    // Direction turns at a constant rate while length blends linearly: (2, 0, 0) to (0, 4, 0) at t
    // = 0.5 points 45 degrees between them with length 3.
    return rotated * (la * (1.0f - t) + lb * t);
}
