#pragma once
// Euler angles (degrees) of a node's local rotation, through the math library's fast sine,
// cosine, arc tangent and arc sine. The approximations are part of the behaviour: converting
// to angles and back reproduces a rotation only to about 0.3 degrees.
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"

namespace math
{
float atan2_fast(float y, float x);
float asin_fast(float s);
} // namespace math

// Builds the rotation of the three angles in the order and stores it with SetLocalR; true when
// the stored rotation changed. order must be 0 to 5.
bool SetLocalEuler(TransformAccess access, const Vector3f& degrees, math::RotationOrder order);

// Angles in degrees of a unit rotation; (0, 0, 0) for an order above 5.
Vector3f CalculateEulerAnglesFast(const Quaternionf& q, math::RotationOrder order);
