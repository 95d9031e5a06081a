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
