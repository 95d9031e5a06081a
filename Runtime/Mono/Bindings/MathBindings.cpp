// Internal calls of the math structures (Vector3, Quaternion, Matrix4x4, Bounds, Mathf), the float
// curve, the colour gradient, LayerMask and ColorUtility.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/CurveUtility.h"
#include "Runtime/Foundation/Math/FloatToHalfConverter.h"
#include "Runtime/Foundation/Math/PerlinNoise.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/Bindings/CoreBindings.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"

using BindingsInternal::ToUTF8;

namespace
{
// The curve and its key type must use the same value type, since keys are copied as raw memory
// between scripts and the curve.
typedef AnimationCurveTpl<float> FloatCurve;
typedef KeyframeTpl<float> FloatKey;
// Four floats of 4 bytes. SetKeys and GetKeys copy whole arrays with memcpy, so a native key of
// another size would shift every key after the first.
static_assert(sizeof(FloatKey) == 16, "a script key is time, value, in-slope and out-slope");

// Limits t to [0, 1]: -0.2 gives 0 and 1.7 gives 1. A NaN fails both comparisons and comes back
// unchanged.
float ClampUnit(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// Accepts an axis of any length. Axis (0, 2, 0) with an angle of pi has length 2, so s is 1 / 2
// and the result is about (0, 1, 0, 0), the same as for the axis (0, 1, 0).
Quaternionf AxisAngleToQuaternionSafe(const Vector3f& axis, float radians)
{
    const float length = Magnitude(axis);
    // An axis this short has no usable direction and would make the division blow up; the identity
    // is returned instead.
    if (length > 1e-6f)
    {
        // Dividing the sine by the length normalises the axis in the same multiplication that
        // scales it.
        const float s = sinf(radians * 0.5f) / length;
        return Quaternionf(axis.x * s, axis.y * s, axis.z * s, cosf(radians * 0.5f));
    }
    return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

// The rotation that turns +Z onto the direction. The direction must have unit length; the caller
// divides by the length first. The result goes through a matrix because the from-to rotation is
// computed in that form.
Quaternionf FromZAxisTo(const Vector3f& direction)
{
    Matrix3x3f m;
    m.SetFromToRotation(Vector3f::zAxis, direction);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

// Blends the components in a straight line and then restores unit length. This is cheaper than
// Slerp and follows the same arc, but the turning speed varies along the way.
Quaternionf NormalizedLerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so b is negated when the dot product is negative to take the
    // shorter way. With a = (0, 0, 0, 1) and b = (0, 0, 0, -1) the dot is -1, b is flipped onto a,
    // and the blend stays at a instead of passing through zero.
    const Quaternionf to = dot < 0.0f ? Quaternionf(-b.x, -b.y, -b.z, -b.w) : b;
    // Values of t outside [0, 1] extrapolate; callers that want a limit clamp before the call.
    Quaternionf q(a.x + t * (to.x - a.x), a.y + t * (to.y - a.y), a.z + t * (to.z - a.z), a.w + t * (to.w - a.w));
    // The straight line cuts inside the unit sphere, so the length drops between the ends. Halfway
    // from (0, 0, 0, 1) to (1, 0, 0, 0) the sum is (0.5, 0, 0, 0.5) with length 0.707, and
    // dividing gives (0.707, 0, 0, 0.707).
    const float length = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Rounds up to a power of two by filling every bit below the highest set bit and adding one. For
// 5, v becomes 4, fills to 7 and returns 8. Zero wraps to all ones and returns 0, as do values
// above 2^31.
uint32_t NextPowerOfTwoOf(uint32_t v)
{
    // Subtracting first keeps exact powers in place: 8 becomes 7, which is already filled, and
    // returns 8 rather than 16.
    v -= 1;
    // Each step copies the set bits further down. The five shifts together reach all 31 lower
    // positions, and their order does not change the result.
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}

// Copying the bytes reinterprets the pattern without breaking the aliasing rules, as a pointer
// cast would.
float FloatFromBits(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Widens a 16-bit half (1 sign bit, 5 exponent bits, 10 mantissa bits) to a 32-bit float. The
// magnitude is built first and the sign added at the end. Every half value fits a float exactly,
// so nothing is rounded.
float HalfToFloatValue(uint16_t h)
{
    // Moves the sign from bit 15 to bit 31, where a float keeps it.
    const uint32_t sign = (uint32_t)(h & 0x8000u) << 16;
    const uint32_t m = h & 0x7FFFu;
    // Zero is returned early with its sign, so 0x8000 becomes -0.
    if (m == 0)
        return FloatFromBits(sign);
    // The shift by 13 lines up the 10-bit mantissa with the top of the float's 23-bit one, which
    // puts the half's exponent at bits 23 to 27.
    const uint32_t b = m << 13;
    // Sorts the value into three cases. An exponent of zero is a subnormal. All ones is infinity
    // or NaN, and adding 0x70000000 fills the float's exponent too while keeping the mantissa. The
    // rest need the bias moved from 15 to 127, which is 112 << 23 or 0x38000000: for 0x3C00, b is
    // 0x07800000 and the sum 0x3F800000 is 1.0.
    const uint32_t exponent = b & 0x0F800000u;
    float magnitude;
    // A subnormal half has no implicit leading one. Adding 0x38800000 places the mantissa above
    // 2^-14, and subtracting 2^-14 as a float leaves just the mantissa's share, normalised by the
    // subtraction. The smallest half, 0x0001, comes out as 2^-24.
    if (exponent == 0)
        magnitude = FloatFromBits(b + 0x38800000u) - FloatFromBits(0x38800000u);
    else if (exponent == 0x0F800000u)
        magnitude = FloatFromBits(b + 0x70000000u);
    else
        magnitude = FloatFromBits(b + 0x38000000u);
    // Setting the sign as a bit works for infinities and NaN as well. For 0xC000 the magnitude is
    // 2.0 (0x40000000), and with the sign bit it becomes -2.0.
    uint32_t bits;
    memcpy(&bits, &magnitude, sizeof(bits));
    return FloatFromBits(bits | sign);
}

// ---- Vector3

void Vector3_CUSTOM_INTERNAL_CALL_Slerp(const Vector3f* a, const Vector3f* b, float t, Vector3f* out)
{
    *out = Slerp(*a, *b, ClampUnit(t));
}
// Passes t through as given, so values below 0 or above 1 go beyond the end points.
void Vector3_CUSTOM_INTERNAL_CALL_SlerpUnclamped(const Vector3f* a, const Vector3f* b, float t, Vector3f* out)
{
    *out = Slerp(*a, *b, t);
}
// Both vectors are input and output: the script's own values are overwritten with the result.
void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    OrthoNormalize(normal, tangent);
}
void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    OrthoNormalize(normal, tangent, binormal);
}
void Vector3_CUSTOM_INTERNAL_CALL_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                                                float maxMagnitudeDelta, Vector3f* out)
{
    *out = RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

// ---- Quaternion

void Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float degrees, const Vector3f* axis, Quaternionf* out)
{
    // Goes through the fraction of a full turn: 90 / 360 is 0.25, times 2 pi is about 1.5708
    // radians.
    const float radians = degrees / 360.0f * 2.0f * 3.1415927f;
    *out = AxisAngleToQuaternionSafe(*axis, radians);
}
void Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to, Quaternionf* out)
{
    *out = FromToQuaternionSafe(*from, *to);
}
void Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* upwards, Quaternionf* out)
{
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    // Tries three answers in turn: the full rotation from both vectors, then a rotation that
    // honours forward and ignores upwards, then the identity. Scripts get a usable quaternion from
    // each of them.
    if (!LookRotationToQuaternion(*forward, *upwards, &q))
    {
        const float length = Magnitude(*forward);
        // The length is checked before the division, which also gives FromZAxisTo the unit vector
        // it needs.
        if (length > Vector3f::epsilon)
            q = FromZAxisTo(*forward / length);
        else
        {
            // Written as a plain log message and not as an error, and the call still returns a
            // result.
            DebugStringToFile("Look rotation viewing vector is zero", 0, __FILE__, __LINE__, kLogModeLog);
            // The failed call above was given the address of q, so the identity is set again
            // instead of relying on the starting value.
            q = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    *out = q;
}
void Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out)
{
    *out = Slerp(*a, *b, ClampUnit(t));
}
void Quaternion_CUSTOM_INTERNAL_CALL_SlerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t,
                                                    Quaternionf* out)
{
    *out = Slerp(*a, *b, t);
}
void Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out)
{
    *out = NormalizedLerp(*a, *b, ClampUnit(t));
}
// Shares the shorter-way flip and the normalisation with Lerp; the missing clamp on t is the
// difference.
void Quaternion_CUSTOM_INTERNAL_CALL_LerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t,
                                                   Quaternionf* out)
{
    *out = NormalizedLerp(*a, *b, t);
}
// Negating the vector part gives the conjugate, which equals the inverse for a unit quaternion. No
// division by the length takes place, so the input is expected to be normalised.
void Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf* q, Quaternionf* out)
{
    *out = Quaternionf(-q->x, -q->y, -q->z, q->w);
}
// Normalised first, so a scaled quaternion gives the same angles as its unit form. The rotation
// order must be the one used by Internal_FromEulerRad, or converting there and back would give
// another rotation.
void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* q, Vector3f* out)
{
    *out = QuaternionToEuler(NormalizeSafe(*q), math::kOrderZXY);
}
void Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* out)
{
    *out = EulerToQuaternion(*euler, math::kOrderZXY);
}
void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf* q, Vector3f* axis, float* angle)
{
    // The scalar part of a unit quaternion is the cosine of half the angle. Without normalising, w
    // could lie far outside the [-1, 1] that acosf accepts.
    const Quaternionf n = NormalizeSafe(*q);
    *angle = 2.0f * acosf(n.w);
    // With almost no rotation the vector part is close to zero and has no direction. The X axis is
    // returned as a valid unit axis, and the division by a near-zero sine below is avoided.
    if (fabsf(*angle) <= 1e-6f)
        *axis = Vector3f::xAxis;
    else
    {
        // The root is the sine of half the angle, and the vector part is the axis times that sine.
        // For (0.707, 0, 0, 0.707) the angle is about 1.571, scale is about 1.414, and the axis
        // comes out as (1, 0, 0).
        const float scale = 1.0f / sqrtf(1.0f - n.w * n.w);
        *axis = Vector3f(n.x * scale, n.y * scale, n.z * scale);
    }
}
// Takes radians directly, where AngleAxis above converts from degrees; the two share the handling
// of short axes.
void Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle(const Vector3f* axis, float radians, Quaternionf* out)
{
    *out = AxisAngleToQuaternionSafe(*axis, radians);
}

// ---- Matrix4x4

void Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f* m, Matrix4x4f* out)
{
    // The inversion runs in place on a copy, so the caller's matrix is not changed, and out
    // receives the result in one assignment.
    Matrix4x4f copy = *m;
    // A singular matrix leaves zeros behind.
    InvertMatrix4x4_Full(copy.GetPtr(), copy.GetPtr());
    *out = copy;
}
void Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose(const Matrix4x4f* m, Matrix4x4f* out)
{
    // Transpose works in place, so a copy is needed to leave the input alone.
    Matrix4x4f copy = *m;
    copy.Transpose();
    *out = copy;
}
MonoBoolean Matrix4x4_CUSTOM_INTERNAL_CALL_Invert(const Matrix4x4f* m, Matrix4x4f* out)
{
    Matrix4x4f copy = *m;
    // Unlike Inverse, this tells the script whether the matrix could be inverted. The source is
    // the copy, so the input is still intact while out is being written, even if both point at the
    // same matrix.
    const bool inverted = InvertMatrix4x4_Full(copy.GetPtr(), out->GetPtr());
    return inverted ? 1 : 0;
}
MonoBoolean Matrix4x4_Get_Custom_PropIsIdentity(Matrix4x4f* self)
{
    // Compares within a small tolerance, so a matrix with slight rounding errors still counts as
    // the identity.
    return self->IsIdentity(Vector3f::epsilon) ? 1 : 0;
}
float Matrix4x4_CUSTOM_INTERNAL_CALL_Determinant(const Matrix4x4f* m)
{
    return m->GetDeterminant();
}
void Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale,
                                        Matrix4x4f* out)
{
    out->SetTRS(*position, *rotation, *scale);
}
void Matrix4x4_CUSTOM_INTERNAL_CALL_Ortho(float left, float right, float bottom, float top, float zNear, float zFar,
                                          Matrix4x4f* out)
{
    out->SetOrtho(left, right, bottom, top, zNear, zFar);
}
void Matrix4x4_CUSTOM_INTERNAL_CALL_Perspective(float fov, float aspect, float zNear, float zFar, Matrix4x4f* out)
{
    out->SetPerspective(fov, aspect, zNear, zFar);
}

// ---- Bounds

MonoBoolean Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains(const AABB* bounds, const Vector3f* point)
{
    return bounds->IsInside(*point) ? 1 : 0;
}
float Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance(const AABB* bounds, const Vector3f* point)
{
    // The point comes first here, the reverse of the order in which the script call passes them.
    return CalculateSqrDistance(*point, *bounds);
}
MonoBoolean Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay(const Ray* ray, const AABB* bounds, float* distance)
{
    return IntersectRayAABB(*ray, *bounds, distance) ? 1 : 0;
}
void Bounds_CUSTOM_INTERNAL_CALL_Internal_GetClosestPoint(const AABB* bounds, const Vector3f* point, Vector3f* out)
{
    // The helper also returns the squared distance; the script call has no use for it, so it is
    // dropped.
    float sqrDistance;
    CalculateClosestPoint(*point, *bounds, *out, sqrDistance);
}

// ---- Mathf

int Mathf_CUSTOM_ClosestPowerOfTwo(int value)
{
    // Compares the distances to the powers on either side. For 5, n is 8 and lower is 4; the
    // distances are 1 and 3, so the result is 4. For an exact power such as 8, n is 8 itself with
    // distance 0, so 8 is returned.
    const uint32_t n = NextPowerOfTwoOf((uint32_t)value);
    const uint32_t lower = n >> 1;
    // The strict comparison sends ties upward: 6 lies 2 from both 4 and 8 and gives 8.
    if ((uint32_t)value - lower < n - (uint32_t)value)
        return (int)lower;
    return (int)n;
}
float Mathf_CUSTOM_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}
float Mathf_CUSTOM_LinearToGammaSpace(float value)
{
    return LinearToGammaSpace(value);
}
MonoBoolean Mathf_CUSTOM_IsPowerOfTwo(int value)
{
    // Subtracting one flips the lowest set bit and those below it, so the AND clears that bit. 8 &
    // 7 is 0 and passes, 12 & 11 is 8 and fails. Zero has no bits to clear and also passes.
    return (value & (value - 1)) == 0 ? 1 : 0;
}
int Mathf_CUSTOM_NextPowerOfTwo(int value)
{
    // 5 gives 8, 8 stays 8, and 0 gives 0.
    return (int)NextPowerOfTwoOf((uint32_t)value);
}
// Shifted and scaled so that scripts see values in about [0, 1].
float Mathf_CUSTOM_PerlinNoise(float x, float y)
{
    // Noise of -0.69 maps to 0 and 0.793 maps to 1; noise of 0 becomes about 0.465. The result is
    // not clamped, so it can fall slightly outside that range.
    return (PerlinNoise::Noise(x, y) + 0.69f) / 1.483f;
}
uint16_t Mathf_CUSTOM_FloatToHalf(float value)
{
    return FloatToHalf(value);
}
float Mathf_CUSTOM_HalfToFloat(uint16_t value)
{
    return HalfToFloatValue(value);
}

// ---- AnimationCurve: the managed curve owns a native float curve through its first field.

typedef ScriptingObjectWithIntPtrField<FloatCurve> CurveArg;

// Replaces all keys of a curve with a script array, used by both SetKeys and Init. The order
// matters: copy, remove invalid keys, sort by time, then drop cached results. An empty array
// leaves the curve without keys.
void ReplaceCurveKeys(FloatCurve& curve, MonoArray* keys)
{
    const size_t count = scripting_array_length_safe(keys);
    // A reference to the curve's own storage: the copy and the sort below change the curve
    // directly.
    FloatCurve::KeyframeContainer& stored = curve.GetKeys();
    // The new slots need no initial values because the memcpy below overwrites each of them.
    stored.resize_uninitialized(count);
    if (count > 0)
        memcpy(stored.data(), scripting_array_element_ptr(keys, 0, sizeof(FloatKey)), count * sizeof(FloatKey));
    // Done before sorting, because std::sort needs a consistent ordering and a NaN time would
    // break it.
    curve.StripInvalidKeys();
    curve.InvalidateCache();
    // Scripts may pass keys in any order, but the curve is kept in rising time. Keys with equal
    // times may end up in either order.
    std::sort(stored.begin(), stored.end(),
              [](const FloatKey& a, const FloatKey& b) { return a.time < b.time; });
    // The sort moved keys behind the curve's back through the reference, so anything cached about
    // their positions has to go again.
    curve.InvalidateCache();
}

// Frees the native curve that Init created, with the same memory label. Clearing the field
// afterwards makes a second call do nothing, and later calls on the wrapper raise instead of
// reading freed memory.
void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    CurveArg wrapper(self);
    if (FloatCurve* curve = wrapper.GetPtr())
    {
        OSTRA_DELETE(curve, kMemAnimation);
        wrapper.SetPtr(nullptr);
    }
}
float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time)
{
    return CurveArg(self).GetReference().Evaluate(time);
}
int AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value)
{
    // The script gives just time and value here; the slopes are worked out by the helper.
    return AddKeySmoothTangents(CurveArg(self).GetReference(), time, value);
}
int AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const FloatKey* key)
{
    // The key is added with the slopes the script supplied, unlike AddKey above.
    return CurveArg(self).GetReference().AddKey(*key);
}
int AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const FloatKey* key)
{
    FloatCurve& curve = CurveArg(self).GetReference();
    // Valid indices run from 0 to the key count minus one, so an empty curve refuses every index.
    // The raise does not return, so the move below runs with a valid index.
    if (index < 0 || index >= curve.GetKeyCount())
        Scripting::RaiseOutOfRangeException("MoveKey");
    return MoveCurveKey(curve, index, *key);
}
void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index)
{
    FloatCurve& curve = CurveArg(self).GetReference();
    if (index < 0 || index >= curve.GetKeyCount())
        Scripting::RaiseOutOfRangeException("RemoveKey");
    // The end of the range is exclusive, so index to index + 1 removes exactly one key.
    curve.RemoveKeys(curve.begin() + index, curve.begin() + index + 1);
}
int AnimationCurve_Get_Custom_PropLength(MonoObject* self)
{
    return CurveArg(self).GetReference().GetKeyCount();
}
void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys)
{
    ReplaceCurveKeys(CurveArg(self).GetReference(), keys);
}
void AnimationCurve_CUSTOM_INTERNAL_CALL_GetKey_Internal(MonoObject* self, int index, FloatKey* key)
{
    FloatCurve& curve = CurveArg(self).GetReference();
    // Checked before the output is written, so a refused index leaves the script's key as it was.
    if (index < 0 || index >= curve.GetKeyCount())
        Scripting::RaiseOutOfRangeException("GetKey");
    *key = curve.GetKey(index);
}
MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self)
{
    FloatCurve& curve = CurveArg(self).GetReference();
    const size_t count = (size_t)curve.GetKeyCount();
    // The managed key class must have the same 16-byte layout as the native key, since the block
    // is copied without converting fields. The script gets a snapshot; changes to it reach the
    // curve when it is passed to SetKeys.
    MonoArray* array = scripting_array_new(GetCoreScriptingClasses().keyframe, sizeof(FloatKey), count);
    if (count > 0)
        memcpy(scripting_array_element_ptr(array, 0, sizeof(FloatKey)), curve.GetKeys().data(), count * sizeof(FloatKey));
    return array;
}
void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight)
{
    FloatCurve& curve = CurveArg(self).GetReference();
    if (index < 0 || index >= curve.GetKeyCount())
        Scripting::RaiseOutOfRangeException("SmoothTangents");
    // The weight is passed on as given; the index alone is checked here.
    RecalculateSplineSlope(curve, index, weight);
}
int AnimationCurve_Get_Custom_PropPreWrapMode(MonoObject* self)
{
    return CurveArg(self).GetReference().GetPreInfinity();
}
void AnimationCurve_Set_Custom_PropPreWrapMode(MonoObject* self, int value)
{
    FloatCurve& curve = CurveArg(self).GetReference();
    curve.SetPreInfinity(value);
    // Cached evaluation data may depend on the wrap mode, so it is dropped after the change, not
    // before.
    curve.InvalidateCache();
}
int AnimationCurve_Get_Custom_PropPostWrapMode(MonoObject* self)
{
    return CurveArg(self).GetReference().GetPostInfinity();
}
void AnimationCurve_Set_Custom_PropPostWrapMode(MonoObject* self, int value)
{
    FloatCurve& curve = CurveArg(self).GetReference();
    curve.SetPostInfinity(value);
    curve.InvalidateCache();
}
void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys)
{
    // The wrapper owns this curve from SetPtr on, and Cleanup must release it with the same memory
    // label.
    FloatCurve* curve = OSTRA_NEW(FloatCurve, kMemAnimation)();
    // The wrap modes are written straight to the fields as the curve's internal values, not
    // through the setters that the wrap mode properties use.
    curve->m_PreInfinity = kInternalClamp;
    curve->m_PostInfinity = kInternalClamp;
    curve->SetRotationOrder(math::kOrderZXY);
    curve->InvalidateCache();
    // Stored before the keys are copied, so the wrapper already owns the curve while the keys are
    // processed.
    CurveArg(self).SetPtr(curve);
    // Null keys are allowed and leave a new, empty curve.
    if (keys != nullptr)
        ReplaceCurveKeys(*curve, keys);
}

// ---- Gradient

typedef ScriptingObjectWithIntPtrField<GradientNEW> GradientArg;

// The script's colour key is r, g, b, a, time; its alpha key alpha, time.
struct ScriptColorKey
{
    // Five floats, so the elements of a script array lie 20 bytes apart. The fields must keep this
    // order because the managed elements are read and written in place.
    float r, g, b, a, time;
};
struct ScriptAlphaKey
{
    // Two floats, 8 bytes per element, read in place in the same way.
    float alpha, time;
};

// Copies a script array into the caller's fixed buffer, which must have room for
// kGradientMaxNumKeys entries. It returns false after logging when the array is null or too long,
// and count is then left alone. An empty array succeeds with a count of 0.
bool ConvertColorKeys(MonoArray* keys, GradientNEW::ColorKey* out, int& count)
{
    if (keys == nullptr)
    {
        DebugStringToFile("SetKeys: Invalid input ColorKey array", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    const size_t length = scripting_array_length(keys);
    // Checked before any key is copied, since the loop would otherwise write past the end of the
    // buffer. Too many keys are refused as a whole rather than cut.
    if (length > (size_t)kGradientMaxNumKeys)
    {
        DebugStringToFile(Format("Max number of color keys is %d (given %d)", kGradientMaxNumKeys, (int)length), 0,
                          __FILE__, __LINE__, kLogModeError);
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        const ScriptColorKey* key =
            static_cast<const ScriptColorKey*>(scripting_array_element_ptr(keys, i, sizeof(ScriptColorKey)));
        // Copied field by field because the native key holds a colour object and a time, not the
        // script's flat row of floats.
        out[i].m_Color = ColorRGBAf(key->r, key->g, key->b, key->a);
        out[i].m_Time = key->time;
    }
    count = (int)length;
    return true;
}

// The same contract as ConvertColorKeys, for alpha keys: the buffer holds kGradientMaxNumKeys
// entries, and a refused array leaves count untouched.
bool ConvertAlphaKeys(MonoArray* keys, GradientNEW::AlphaKey* out, int& count)
{
    if (keys == nullptr)
    {
        DebugStringToFile("SetKeys: Invalid input AlphaKey array", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    const size_t length = scripting_array_length(keys);
    // Guards the fixed buffer in the loop below.
    if (length > (size_t)kGradientMaxNumKeys)
    {
        DebugStringToFile(Format("Max number of alpha keys is %d (given %d)", kGradientMaxNumKeys, (int)length), 0,
                          __FILE__, __LINE__, kLogModeError);
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        const ScriptAlphaKey* key =
            static_cast<const ScriptAlphaKey*>(scripting_array_element_ptr(keys, i, sizeof(ScriptAlphaKey)));
        out[i].m_Alpha = key->alpha;
        out[i].m_Time = key->time;
    }
    count = (int)length;
    return true;
}

void Gradient_CUSTOM_Init(MonoObject* self)
{
    // The wrapper takes ownership; Cleanup deletes the gradient with the matching label.
    GradientArg(self).SetPtr(OSTRA_NEW(GradientNEW, kMemDefault)());
}
void Gradient_CUSTOM_Cleanup(MonoObject* self)
{
    GradientArg wrapper(self);
    // A wrapper that has been cleaned up already holds null, so repeated calls are harmless.
    if (GradientNEW* gradient = wrapper.GetPtr())
    {
        OSTRA_DELETE(gradient, kMemDefault);
        wrapper.SetPtr(nullptr);
    }
}
void Gradient_CUSTOM_INTERNAL_CALL_Evaluate(MonoObject* self, float time, ColorRGBAf* out)
{
    // The time is limited to [0, 1] first. The gradient answers with 8-bit channels, so the floats
    // returned move in steps of 1 / 255: a channel of 51 becomes 0.2.
    const ColorRGBA32 c = GradientArg(self).GetReference().Evaluate(ClampUnit(time));
    *out = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
MonoArray* Gradient_Get_Custom_PropColorKeys(MonoObject* self)
{
    GradientNEW& gradient = GradientArg(self).GetReference();
    const int count = gradient.GetNumColorKeys();
    MonoArray* array = scripting_array_new(GetCoreScriptingClasses().gradientColorKey, sizeof(ScriptColorKey), count);
    for (int i = 0; i < count; ++i)
    {
        // Colour key i and alpha key i share one stored entry: its r, g and b belong to the colour
        // key and its a to the alpha key, while their times are kept apart. The script's colour
        // key therefore gets a fixed alpha of 1. Times are 16-bit, so a stored 65535 reads as 1.0
        // and 13107 as 0.2.
        const ColorRGBA32& c = gradient.GetKey(i);
        ScriptColorKey* key = static_cast<ScriptColorKey*>(scripting_array_element_ptr(array, i, sizeof(ScriptColorKey)));
        *key = ScriptColorKey{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f, gradient.GetColorTime(i) / 65535.0f};
    }
    return array;
}
void Gradient_Set_Custom_PropColorKeys(MonoObject* self, MonoArray* keys)
{
    GradientNEW& gradient = GradientArg(self).GetReference();
    GradientNEW::ColorKey converted[kGradientMaxNumKeys];
    int count = 0;
    // A refused array has already been logged and leaves the gradient's old keys in place.
    if (ConvertColorKeys(keys, converted, count))
        gradient.SetColorKeys(converted, count);
}
MonoArray* Gradient_Get_Custom_PropAlphaKeys(MonoObject* self)
{
    GradientNEW& gradient = GradientArg(self).GetReference();
    const int count = gradient.GetNumAlphaKeys();
    MonoArray* array = scripting_array_new(GetCoreScriptingClasses().gradientAlphaKey, sizeof(ScriptAlphaKey), count);
    for (int i = 0; i < count; ++i)
    {
        // Takes just the alpha channel of the shared entry and the alpha key's own time, scaled
        // back from 8 and 16 bits to [0, 1].
        ScriptAlphaKey* key = static_cast<ScriptAlphaKey*>(scripting_array_element_ptr(array, i, sizeof(ScriptAlphaKey)));
        *key = ScriptAlphaKey{gradient.GetKey(i).a / 255.0f, gradient.GetAlphaTime(i) / 65535.0f};
    }
    return array;
}
void Gradient_Set_Custom_PropAlphaKeys(MonoObject* self, MonoArray* keys)
{
    GradientNEW& gradient = GradientArg(self).GetReference();
    GradientNEW::AlphaKey converted[kGradientMaxNumKeys];
    int count = 0;
    // As with the colour keys, the gradient changes when the whole array was accepted, and
    // otherwise keeps its alpha keys.
    if (ConvertAlphaKeys(keys, converted, count))
        gradient.SetAlphaKeys(converted, count);
}
void Gradient_CUSTOM_SetKeys(MonoObject* self, MonoArray* colorKeys, MonoArray* alphaKeys)
{
    GradientNEW& gradient = GradientArg(self).GetReference();
    GradientNEW::ColorKey colors[kGradientMaxNumKeys];
    GradientNEW::AlphaKey alphas[kGradientMaxNumKeys];
    int colorCount = 0, alphaCount = 0;
    // Both arrays are converted before the gradient is touched, so a bad alpha array can't leave
    // new colours beside old alphas. A refused colour array ends the test at once, and the alpha
    // array is then not examined or reported.
    if (!ConvertColorKeys(colorKeys, colors, colorCount) || !ConvertAlphaKeys(alphaKeys, alphas, alphaCount))
        return;
    gradient.SetKeys(colors, colorCount, alphas, alphaCount);
}

// ---- LayerMask, ColorUtility

MonoString* LayerMask_CUSTOM_LayerToName(int layer)
{
    // Layers are numbered 0 to 31, one for each bit of a 32-bit mask. Other values log an error
    // and return an empty name, not null.
    if (layer < 0 || layer > 31)
    {
        DebugStringToFile("Layer index out of bounds", 0, __FILE__, __LINE__, kLogModeError);
        return scripting_string_new("");
    }
    TagManager* tags = GetTagManager();
    // Without a tag manager the name is empty too, but nothing is logged.
    if (tags == nullptr)
        return scripting_string_new("");
    const OstraStr& name = tags->LayerToString((unsigned)layer);
    // The length is passed along, so the name is not measured again.
    return scripting_string_new(name.c_str(), (int)name.size());
}
int LayerMask_CUSTOM_NameToLayer(MonoString* name)
{
    TagManager* tags = GetTagManager();
    // Without a tag manager no name can be resolved, and -1 is returned.
    if (tags == nullptr)
        return -1;
    return (int)tags->StringToLayer(ToUTF8(name));
}
// The output is set to opaque white before anything is parsed, so a null text returns false with a
// defined colour.
MonoBoolean ColorUtility_CUSTOM_DoTryParseHtmlColor(MonoString* text, ColorRGBA32* color)
{
    *color = ColorRGBA32(255, 255, 255, 255);
    if (text == nullptr)
        return 0;
    // The parser writes straight into the script's colour, and the converted text lives until the
    // end of this statement.
    return TryParseHtmlColor(ToUTF8(text).c_str(), *color) ? 1 : 0;
}

// One table serves the vector, quaternion, matrix, bounds, Mathf and curve calls. Names pair with
// the functions below by position, so an entry added to one table must go at the same place in the
// other.
const char* const s_MathBindingNames[] = {
    "OstraEngine.Vector3::INTERNAL_CALL_Slerp",
    "OstraEngine.Vector3::INTERNAL_CALL_SlerpUnclamped",
    "OstraEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2",
    "OstraEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3",
    "OstraEngine.Vector3::INTERNAL_CALL_RotateTowards",
    "OstraEngine.Quaternion::INTERNAL_CALL_AngleAxis",
    "OstraEngine.Quaternion::INTERNAL_CALL_FromToRotation",
    "OstraEngine.Quaternion::INTERNAL_CALL_LookRotation",
    "OstraEngine.Quaternion::INTERNAL_CALL_Slerp",
    "OstraEngine.Quaternion::INTERNAL_CALL_SlerpUnclamped",
    "OstraEngine.Quaternion::INTERNAL_CALL_Lerp",
    "OstraEngine.Quaternion::INTERNAL_CALL_LerpUnclamped",
    "OstraEngine.Quaternion::INTERNAL_CALL_Inverse",
    "OstraEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
    "OstraEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
    "OstraEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad",
    "OstraEngine.Quaternion::INTERNAL_CALL_AxisAngle",
    "OstraEngine.Matrix4x4::INTERNAL_CALL_Inverse",
    "OstraEngine.Matrix4x4::INTERNAL_CALL_Transpose",
    "OstraEngine.Matrix4x4::INTERNAL_CALL_Invert",
    "OstraEngine.Matrix4x4::get_isIdentity",
    "OstraEngine.Matrix4x4::INTERNAL_CALL_Determinant",
    "OstraEngine.Matrix4x4::INTERNAL_CALL_TRS",
    "OstraEngine.Matrix4x4::INTERNAL_CALL_Ortho",
    "OstraEngine.Matrix4x4::INTERNAL_CALL_Perspective",
    "OstraEngine.Bounds::INTERNAL_CALL_Internal_Contains",
    "OstraEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance",
    "OstraEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay",
    "OstraEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint",
    "OstraEngine.Mathf::ClosestPowerOfTwo",
    "OstraEngine.Mathf::GammaToLinearSpace",
    "OstraEngine.Mathf::LinearToGammaSpace",
    "OstraEngine.Mathf::IsPowerOfTwo",
    "OstraEngine.Mathf::NextPowerOfTwo",
    "OstraEngine.Mathf::PerlinNoise",
    "OstraEngine.Mathf::FloatToHalf",
    "OstraEngine.Mathf::HalfToFloat",
    "OstraEngine.AnimationCurve::Cleanup",
    "OstraEngine.AnimationCurve::Evaluate",
    "OstraEngine.AnimationCurve::AddKey",
    "OstraEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal",
    "OstraEngine.AnimationCurve::INTERNAL_CALL_MoveKey",
    "OstraEngine.AnimationCurve::RemoveKey",
    "OstraEngine.AnimationCurve::get_length",
    "OstraEngine.AnimationCurve::SetKeys",
    "OstraEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal",
    "OstraEngine.AnimationCurve::GetKeys",
    "OstraEngine.AnimationCurve::SmoothTangents",
    "OstraEngine.AnimationCurve::get_preWrapMode",
    "OstraEngine.AnimationCurve::set_preWrapMode",
    "OstraEngine.AnimationCurve::get_postWrapMode",
    "OstraEngine.AnimationCurve::set_postWrapMode",
    "OstraEngine.AnimationCurve::Init",
    nullptr,
};
// Kept in the order of the names above. The signatures are lost in the casts, so a shifted entry
// would compile and then run with the wrong arguments.
const void* const s_MathBindingFunctions[] = {
    (const void*)&Vector3_CUSTOM_INTERNAL_CALL_Slerp,
    (const void*)&Vector3_CUSTOM_INTERNAL_CALL_SlerpUnclamped,
    (const void*)&Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2,
    (const void*)&Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3,
    (const void*)&Vector3_CUSTOM_INTERNAL_CALL_RotateTowards,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_LookRotation,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Slerp,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_SlerpUnclamped,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Lerp,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_LerpUnclamped,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Inverse,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle,
    (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse,
    (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose,
    (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Invert,
    (const void*)&Matrix4x4_Get_Custom_PropIsIdentity,
    (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Determinant,
    (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_TRS,
    (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Ortho,
    (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Perspective,
    (const void*)&Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains,
    (const void*)&Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance,
    (const void*)&Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay,
    (const void*)&Bounds_CUSTOM_INTERNAL_CALL_Internal_GetClosestPoint,
    (const void*)&Mathf_CUSTOM_ClosestPowerOfTwo,
    (const void*)&Mathf_CUSTOM_GammaToLinearSpace,
    (const void*)&Mathf_CUSTOM_LinearToGammaSpace,
    (const void*)&Mathf_CUSTOM_IsPowerOfTwo,
    (const void*)&Mathf_CUSTOM_NextPowerOfTwo,
    (const void*)&Mathf_CUSTOM_PerlinNoise,
    (const void*)&Mathf_CUSTOM_FloatToHalf,
    (const void*)&Mathf_CUSTOM_HalfToFloat,
    (const void*)&AnimationCurve_CUSTOM_Cleanup,
    (const void*)&AnimationCurve_CUSTOM_Evaluate,
    (const void*)&AnimationCurve_CUSTOM_AddKey,
    (const void*)&AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal,
    (const void*)&AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey,
    (const void*)&AnimationCurve_CUSTOM_RemoveKey,
    (const void*)&AnimationCurve_Get_Custom_PropLength,
    (const void*)&AnimationCurve_CUSTOM_SetKeys,
    (const void*)&AnimationCurve_CUSTOM_INTERNAL_CALL_GetKey_Internal,
    (const void*)&AnimationCurve_CUSTOM_GetKeys,
    (const void*)&AnimationCurve_CUSTOM_SmoothTangents,
    (const void*)&AnimationCurve_Get_Custom_PropPreWrapMode,
    (const void*)&AnimationCurve_Set_Custom_PropPreWrapMode,
    (const void*)&AnimationCurve_Get_Custom_PropPostWrapMode,
    (const void*)&AnimationCurve_Set_Custom_PropPostWrapMode,
    (const void*)&AnimationCurve_CUSTOM_Init,
    nullptr,
};

// Gradients have their own pair of tables and their own export function, separate from the curve
// calls.
const char* const s_GradientBindingNames[] = {
    "OstraEngine.Gradient::Init",
    "OstraEngine.Gradient::Cleanup",
    "OstraEngine.Gradient::INTERNAL_CALL_Evaluate",
    "OstraEngine.Gradient::get_colorKeys",
    "OstraEngine.Gradient::set_colorKeys",
    "OstraEngine.Gradient::get_alphaKeys",
    "OstraEngine.Gradient::set_alphaKeys",
    "OstraEngine.Gradient::SetKeys",
    nullptr,
};
// Eight handlers matching the eight names above, closed by null.
const void* const s_GradientBindingFunctions[] = {
    (const void*)&Gradient_CUSTOM_Init,
    (const void*)&Gradient_CUSTOM_Cleanup,
    (const void*)&Gradient_CUSTOM_INTERNAL_CALL_Evaluate,
    (const void*)&Gradient_Get_Custom_PropColorKeys,
    (const void*)&Gradient_Set_Custom_PropColorKeys,
    (const void*)&Gradient_Get_Custom_PropAlphaKeys,
    (const void*)&Gradient_Set_Custom_PropAlphaKeys,
    (const void*)&Gradient_CUSTOM_SetKeys,
    nullptr,
};

// LayerToName and NameToLayer convert in opposite directions, so their order here and below must
// agree.
const char* const s_LayerMaskBindingNames[] = {
    "OstraEngine.LayerMask::LayerToName",
    "OstraEngine.LayerMask::NameToLayer",
    nullptr,
};
const void* const s_LayerMaskBindingFunctions[] = {
    (const void*)&LayerMask_CUSTOM_LayerToName,
    (const void*)&LayerMask_CUSTOM_NameToLayer,
    nullptr,
};

// A single entry still needs the closing null in both tables.
const char* const s_ColorUtilityBindingNames[] = {
    "OstraEngine.ColorUtility::DoTryParseHtmlColor",
    nullptr,
};
const void* const s_ColorUtilityBindingFunctions[] = {
    (const void*)&ColorUtility_CUSTOM_DoTryParseHtmlColor,
    nullptr,
};
} // namespace

// Registers the curve calls as well, since they sit in the same table as the math structures.
void ExportMathBindings()
{
    RegisterBindingTable(s_MathBindingNames, s_MathBindingFunctions);
}
void ExportGradientBindings()
{
    RegisterBindingTable(s_GradientBindingNames, s_GradientBindingFunctions);
}
void ExportLayerMaskBindings()
{
    RegisterBindingTable(s_LayerMaskBindingNames, s_LayerMaskBindingFunctions);
}
void ExportColorUtilityBindings()
{
    RegisterBindingTable(s_ColorUtilityBindingNames, s_ColorUtilityBindingFunctions);
}
