/*
 * Gives the particle modules their default settings and pulls stored values back into usable
 * ranges. Each constructor fills its module's fields and puts its curves in a starting state
 * through the small helpers at the top. The CheckConsistency methods then work in place on
 * whatever the fields hold, reporting nothing and replacing bad values silently. Within them order
 * matters where one field bounds another, since the bounding field has to be valid first.
 */
#include "Runtime/Particles/Modules/StoredModules.h"

#include <cmath>

namespace
{
// Stored values can be anything, NaN included: NaN takes the lower bound.
float ClampStored(float value, float lo, float hi)
{
    // Every comparison with NaN is false, so the negated test catches it; a plain value < lo would
    // let NaN fall through both tests and be returned.
    if (!(value >= lo))
        return lo;
    return value > hi ? hi : value;
}
// Expects lo <= hi. With an empty range such as 0 to -1, a value of 3 would come back as -1.
int32_t ClampStored(int32_t value, int32_t lo, int32_t hi) { return value < lo ? lo : (value > hi ? hi : value); }

// Only the curve's scalar is limited; the keys stay as they were stored.
void ClampScalar(MinMaxCurve& curve, float lo, float hi) { curve.SetScalar(ClampStored(curve.GetScalar(), lo, hi)); }

void SetCurved(MinMaxCurve& curve) { curve.SetMinMaxState(kMMCCurve); }

void SetConstant(MinMaxCurve& curve, float value) { curve.SetScalar(value); }

// The straight line from (0, 0) to (1, 1).
void SetRisingLine(AnimationCurveTpl<float>& curve)
{
    curve.GetKeys().clear();
    AnimationCurveTpl<float>::Keyframe k0(0.0f, 0.0f), k1(1.0f, 1.0f);
    // Slope 1 matches a rise of 1 over a run of 1, so the tangents at both keys lie on the line
    // itself.
    k0.inSlope = k0.outSlope = k1.inSlope = k1.outSlope = 1.0f;
    curve.GetKeys().push_back(k0);
    curve.GetKeys().push_back(k1);
    // The keys were edited directly in their container, so anything the curve cached from the old
    // ones has to go.
    curve.InvalidateCache();
}

// No rotation about x and y, pi/4 radians per second about z.
void SetRotationDefaults(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    SetConstant(x, 0.0f);
    SetConstant(y, 0.0f);
    SetConstant(z, 0.7853982f);
}

// A stored speed range with a NaN end means nothing: it takes the default range.
void ResetUnorderedRange(Vector2f& range)
{
    // Infinite, equal or reversed ends pass through here; the callers put the ends in order
    // afterwards.
    if (std::isnan(range.x) || std::isnan(range.y))
        range = Vector2f(0.0f, 1.0f);
}

const float kLargeValue = 1e30f;
} // namespace

ShapeModule::ShapeModule()
    : ParticleSystemModule(false), type(kCone), radius(1.0f), angle(25.0f), length(5.0f), boxX(1.0f), boxY(1.0f), boxZ(1.0f),
      arc(360.0f), placementMode(kVertex), m_MeshMaterialIndex(0), m_MeshNormalOffset(0.0f), m_UseMeshMaterialIndex(false),
      m_UseMeshColors(true), randomDirection(false)
{
}

void ShapeModule::CheckConsistency(int subMeshCount)
{
    // Fifteen shapes are numbered 0 to 14, so a stored 20 becomes 14, kSkinnedMeshRenderer.
    type = ClampStored(type, 0, kShapeTypeCount - 1);
    placementMode = ClampStored(placementMode, (int32_t)kVertex, (int32_t)kTriangle);
    angle = ClampStored(angle, 0.0f, 90.0f);
    arc = ClampStored(arc, 0.0f, 360.0f);
    // The radius never reaches zero, while the length and box sides below may.
    radius = ClampStored(radius, 0.01f, kLargeValue);
    length = ClampStored(length, 0.0f, kLargeValue);
    boxX = ClampStored(boxX, 0.0f, kLargeValue);
    boxY = ClampStored(boxY, 0.0f, kLargeValue);
    boxZ = ClampStored(boxZ, 0.0f, kLargeValue);
    // A count of 0 is skipped as well as a negative one: its upper bound would be -1 and turn
    // index 3 into -1.
    if (subMeshCount > 0)
        m_MeshMaterialIndex = ClampStored(m_MeshMaterialIndex, 0, subMeshCount - 1);
}

SizeModule::SizeModule() : ParticleSystemModule(false), separateAxes(false)
{
    // All three axes start in the curve state, even though separateAxes is off, so y and z already
    // match the main curve when it is turned on.
    for (MinMaxCurve* c : {&curve, &y, &z})
        SetCurved(*c);
}

SizeBySpeedModule::SizeBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f), separateAxes(false)
{
    for (MinMaxCurve* c : {&curve, &y, &z})
        SetCurved(*c);
}

void SizeBySpeedModule::CheckConsistency()
{
    ResetUnorderedRange(range);
    // The upper end stays and the lower one gives way, leaving a gap so the range has a width: (2,
    // 1) becomes (0.999, 1).
    range.x = std::min(range.x, range.y - 0.001f);
}

RotationModule::RotationModule() : ParticleSystemModule(false), separateAxes(false)
{
    // Here curve is the z axis, which is why it goes last.
    SetRotationDefaults(x, y, curve);
}

RotationBySpeedModule::RotationBySpeedModule() : ParticleSystemModule(false), separateAxes(false), range(0.0f, 1.0f)
{
    SetRotationDefaults(x, y, curve);
}

void RotationBySpeedModule::CheckConsistency()
{
    ResetUnorderedRange(range);
    // Unlike the size and color ranges, the lower end stays and the upper one moves: (2, 1)
    // becomes (2, 2.001).
    range.y = std::max(range.y, range.x + 0.001f);
}

ColorModule::ColorModule() : ParticleSystemModule(false) { gradient.minMaxState = kMMGGradient; }

ColorBySpeedModule::ColorBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f) { gradient.minMaxState = kMMGGradient; }

void ColorBySpeedModule::CheckConsistency()
{
    ResetUnorderedRange(range);
    range.x = std::min(range.x, range.y - 0.001f);
}

UVModule::UVModule()
    : ParticleSystemModule(false), tilesX(1), tilesY(1), animationType(0), rowIndex(0), cycles(1.0f), uvChannelMask(-1),
      randomRow(true)
{
    SetRisingLine(frameOverTime.GetMaxCurve());
    SetRisingLine(frameOverTime.GetMinCurve());
    frameOverTime.SetMinMaxState(kMMCCurve);
    // The scalar starts at the same limit CheckConsistency enforces, just under 1.
    frameOverTime.SetScalar(0.9999f);
    SetConstant(startFrame, 0.0f);
}

// Cycles lose their fraction before the clamp: 2.7 becomes 2, while 0.4 becomes 0 and then 1. NaN
// also ends as 1.
void UVModule::CheckConsistency()
{
    animationType = ClampStored(animationType, 0, 1);
    // The geometry packs both counts into 14 bits each; 0 would divide.
    tilesX = ClampStored(tilesX, (int32_t)1, (int32_t)16383);
    tilesY = ClampStored(tilesY, (int32_t)1, (int32_t)16383);
    // Whole cycles only, and at least one.
    cycles = ClampStored(std::trunc(cycles), 1.0f, kLargeValue);
    // Must follow the tilesY clamp, which guarantees an upper bound of at least 0. With 4 rows, a
    // stored row 9 becomes 3.
    rowIndex = ClampStored(rowIndex, 0, tilesY - 1);
    // Staying below 1 keeps the scalar inside the half-open range [0, 1) used for sheet positions.
    ClampScalar(frameOverTime, 0.0f, 0.9999f);
    ClampScalar(startFrame, 0.0f, 0.9999f);
}

VelocityModule::VelocityModule() : ParticleSystemModule(false), inWorldSpace(false)
{
    for (MinMaxCurve* c : {&x, &y, &z})
        SetConstant(*c, 0.0f);
}

InheritVelocityModule::InheritVelocityModule() : ParticleSystemModule(false), m_Mode(0) { SetConstant(m_Curve, 0.0f); }

// The range is symmetric, so negative factors survive.
void InheritVelocityModule::CheckConsistency() { ClampScalar(m_Curve, -100000.0f, 100000.0f); }

ForceModule::ForceModule() : ParticleSystemModule(false), inWorldSpace(false), randomizePerFrame(false)
{
    for (MinMaxCurve* c : {&x, &y, &z})
        SetConstant(*c, 0.0f);
}

ClampVelocityModule::ClampVelocityModule() : ParticleSystemModule(false), inWorldSpace(false), separateAxis(false), dampen(1.0f)
{
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
        SetConstant(*c, 1.0f);
}

void ClampVelocityModule::CheckConsistency()
{
    dampen = ClampStored(dampen, 0.0f, 1.0f);
    // Limits cannot be negative; all four curves are treated alike, whether or not separateAxis is
    // set.
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
        ClampScalar(*c, 0.0f, kLargeValue);
}

CollisionModule::CollisionModule()
    : ParticleSystemModule(false), type(0), collisionMode(0), minKillSpeed(0.0f), maxKillSpeed(10000.0f), radiusScale(1.0f),
      maxCollisionShapes(256), quality(0), voxelSize(0.5f), collisionMessages(false), collidesWithDynamic(true),
      interiorCollisions(true)
{
    SetConstant(m_Dampen, 0.0f);
    SetConstant(m_Bounce, 1.0f);
    SetConstant(m_EnergyLossOnCollision, 0.0f);
}

void CollisionModule::CheckConsistency()
{
    ClampScalar(m_Dampen, 0.0f, 1.0f);
    ClampScalar(m_EnergyLossOnCollision, 0.0f, 1.0f);
    // Bounce may go up to 2, unlike the other two factors, which stop at 1.
    ClampScalar(m_Bounce, 0.0f, 2.0f);
    maxKillSpeed = ClampStored(maxKillSpeed, 0.0f, kLargeValue);
    // std::min would return a NaN first argument unchanged, so it is replaced beforehand.
    if (std::isnan(minKillSpeed))
        minKillSpeed = 0.0f;
    // Runs after maxKillSpeed is clamped, as that is its bound: 50 against a maximum of 10 becomes
    // 10. There is no lower limit, so negative values stay.
    minKillSpeed = std::min(minKillSpeed, maxKillSpeed);
    maxCollisionShapes = std::max(maxCollisionShapes, (int32_t)0);
    radiusScale = ClampStored(radiusScale, 0.01f, kLargeValue);
}

// By default only particles inside a shape are killed; the other three cases are ignored.
TriggerModule::TriggerModule() : ParticleSystemModule(false), inside(kKill), outside(kIgnore), enter(kIgnore), exit(kIgnore), radiusScale(1.0f) {}

void TriggerModule::CheckConsistency() { radiusScale = ClampStored(radiusScale, 0.01f, kLargeValue); }
