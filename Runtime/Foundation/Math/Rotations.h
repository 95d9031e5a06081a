#pragma once
// Rotation construction and stepping on matrices and vectors. The quaternion conversions (Euler
// angles, slerp, from-to, look rotation) are declared in Quaternion.h. Angles are in radians.
#include "Runtime/Foundation/Math/Vector3.h"

struct Matrix3x3f;

// The rotation of the engine's default order (Z, then X, then Y).
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& out);
// Rotation of angle about the unit axis into nine column-major floats.
void GetRotMatrixNormVec(float* out, const Vector3f& axis, float angle);
// Columns right, up, forward. False with identity when view is zero or parallel to up; false with
// out untouched when the basis does not come out orthonormal.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out);
// The right, up and forward columns of LookRotationToMatrix(view, Y), falling back to up X and then to
// the identity as a pair of those calls would. Billboards ask this per quad, so a well-conditioned view
// (not within about 0.06 degrees of vertical, length above 1e-4) takes two independent square roots
// instead of the chained normalisations; the results agree to float rounding.
void FacingBasisSlow(const Vector3f& view, Vector3f* right, Vector3f* up, Vector3f* forward);
inline void FacingBasis(const Vector3f& view, Vector3f* right, Vector3f* up, Vector3f* forward)
{
    const float horizontal2 = view.x * view.x + view.z * view.z;
    const float length2 = horizontal2 + view.y * view.y;
    if (!(length2 > 1e-8f) || !(horizontal2 > 1e-6f * length2) || !(length2 < 1e30f))
    {
        FacingBasisSlow(view, right, up, forward);
        return;
    }
    const float inverseLength = 1.0f / std::sqrt(length2);
    const float inverseHorizontal = 1.0f / std::sqrt(horizontal2);
    // Component by component: copying whole temporaries made the compiler read back two stored floats as
    // one word, which waits for both stores.
    const float zx = view.x * inverseLength, zy = view.y * inverseLength, zz = view.z * inverseLength;
    const float xx = view.z * inverseHorizontal, xz = -view.x * inverseHorizontal;
    right->x = xx;
    right->y = 0.0f;
    right->z = xz;
    up->x = zy * xz;
    up->y = zz * xx - zx * xz;
    up->z = -zy * xx;
    forward->x = zx;
    forward->y = zy;
    forward->z = zz;
}

// A unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVectorFast(const Vector3f& n);
// Gram-Schmidt with fallbacks for zero and parallel inputs.
void OrthoNormalize(Vector3f* u, Vector3f* v);
void OrthoNormalize(Vector3f* u, Vector3f* v, Vector3f* w);
// Works on the three columns.
void OrthoNormalize(Matrix3x3f& m);
// No length tests at all.
void OrthoNormalizeFast(Vector3f* u, Vector3f* v, Vector3f* w);

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance);
// Turns current towards target by at most maxAngle and changes its length by at most maxMagnitudeDelta.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxAngle, float maxMagnitudeDelta);
// Spherical interpolation of direction and linear of length; t not clamped.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);
