#pragma once
// World-space values of hierarchy nodes and their conversion back to local values. These free
// functions only read and write the node arrays; they never send messages.
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

namespace math
{
// The affine matrix R(q) diag(s) with translation t (bottom row 0, 0, 0, 1).
void convert(const trsX& trs, Matrix4x4f& out);

// The engine's fast sine and cosine (absolute error below 0.0004); their values are relied on.
void sincos_fast(float angle, float& outSin, float& outCos);
} // namespace math

// q with the components mirrored by the negative axes of s (sign bits, so -0 counts).
Quaternionf MirrorRotationByScale(const Vector3f& s, const Quaternionf& q);

Vector3f CalculateGlobalPosition(TransformAccessReadOnly access);
Quaternionf CalculateGlobalRotation(TransformAccessReadOnly access);
Matrix3x3f CalculateGlobalRS(TransformAccessReadOnly access);
Matrix3x3f CalculateGlobalSM(TransformAccessReadOnly access);
Matrix4x4f CalculateGlobalMatrix(TransformAccessReadOnly access);
Matrix4x4f CalculateGlobalMatrixNoScale(TransformAccessReadOnly access);
Matrix4x4f CalculateInverseGlobalMatrixNoScale(TransformAccessReadOnly access);
// Inverse of the local-to-world matrix by cofactors; identity 3x3 when it is singular.
Matrix4x4f CalculateWorldToLocalMatrix(TransformAccessReadOnly access);

Vector3f TransformPoint(TransformAccessReadOnly access, const Vector3f& p);
Vector3f TransformVector(TransformAccessReadOnly access, const Vector3f& v);
Vector3f TransformDirection(TransformAccessReadOnly access, const Vector3f& d);
void InverseTransformPosition(TransformAccessReadOnly access, Vector3f& p);
void InverseTransformVector(TransformAccessReadOnly access, Vector3f& v);
void InverseTransformDirection(TransformAccessReadOnly access, Vector3f& d, bool flipOwnSigns);
void InverseTransformRotation(const TransformAccessReadOnly& access, Quaternionf& q);

// Cofactor inverse of a 3x3 matrix; the identity when |det| < 1e-30.
Matrix3x3f InvertMatrix3x3OrIdentity(const Matrix3x3f& m);

// Setters: each returns true when a stored value changed (exact float comparison, NaN always
// counts as a change) and then marks the subtree with the deprecated has-changed flag.
bool SetLocalT(TransformAccess access, const Vector3f& t);
bool SetLocalR(TransformAccess access, const Quaternionf& q);
bool SetLocalS(TransformAccess access, const Vector3f& s);
bool SetGlobalT(TransformAccess access, const Vector3f& p);
bool SetGlobalR(TransformAccess access, const Quaternionf& q);
bool SetGlobalMatrixLossy(TransformAccess access, const Vector3f& position, const Quaternionf& rotation,
                          const Matrix3x3f& scaleMatrix);
bool RotateAround(TransformAccess access, const Vector3f& axis, float angle);

// Normalizes q; a squared length of 1e-30 or less gives the identity.
Quaternionf NormalizeLocalRotation(const Quaternionf& q);

// Snaps values within 0.00001 of an integer onto it (editor cosmetics).
float SnapNearIntegerValue(float x);
