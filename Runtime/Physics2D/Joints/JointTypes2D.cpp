/*
 * Implements the concrete 2D joints, each as a component over a Box2D joint type; the distance
 * joint chooses between two. Create turns the stored fields into an engine definition, with
 * degrees converted to radians where the engine wants them, and ends in FinalizeCreateJoint.
 * Setters check and store a value first, then push it into the live joint, or re-create the joint
 * when the engine takes that property only at creation. The fields therefore remain the source for
 * the next Create. CheckConsistency repairs stored values, and AwakeFromLoad replays setters after
 * an animated load so that the running joint follows the fields.
 */
#include "Runtime/Physics2D/Joints/JointTypes2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Joints/b2DistanceJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2FrictionJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2MotorJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2MouseJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2PrismaticJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RevoluteJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RopeJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WeldJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WheelJoint.h"
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

IMPLEMENT_OBJECT_SERIALIZE(DistanceJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(FixedJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(TargetJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(SliderJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(WheelJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(FrictionJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(RelativeJoint2D)

namespace
{
// The common bound for speeds, forces, distances, frequencies and angles; an infinite input is cut
// down to it by ClampJointValue.
const float kJointMaxValue = 1000000.0f;
// Keeps a distance or spring joint from getting length zero when its two anchors coincide.
const float kJointMinDistance = 0.005f;

// Lower bound first, then the upper; a NaN becomes the lower bound, so no NaN reaches the engine.
float ClampJointValue(float value, float lo, float hi)
{
    // NaN needs its own test: both comparisons below are false for it, so it would be returned
    // unchanged.
    if (std::isnan(value))
        return lo;
    return value < lo ? lo : (value > hi ? hi : value);
}

// Unlike ClampJointValue this has no range: a finite value passes however large it is, and an
// infinite one becomes the fallback instead of a bound.
float JointFiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The vector is replaced as a whole, so (2, NaN) becomes (0, 0) and not (2, 0).
Vector2f JointFiniteOr(const Vector2f& value)
{
    return Physics2DHelpers::IsFiniteVector(value) ? value : Vector2f(0.0f, 0.0f);
}

// Without a component or transform the scale is 1 on both axes, which leaves an anchor unscaled.
Vector2f JointLossyScale(const Ostra::Component* component)
{
    Transform* transform = component != nullptr ? Physics2DHelpers::TransformOf(*component) : nullptr;
    if (transform == nullptr)
        return Vector2f(1.0f, 1.0f);
    const Vector3f s = transform->GetWorldScaleLossy();
    return Vector2f(s.x, s.y);
}

// The type check makes the static_cast valid. A null result covers both "no joint" and "joint of
// another type", so setters built on it change only the field in those cases and getters return
// their default.
template<class T>
T* JointAs(b2Joint* joint, b2JointType type)
{
    return joint != nullptr && joint->GetType() == type ? static_cast<T*>(joint) : nullptr;
}

// Streamed readers and writers always have the current layout; only the tolerant reader can meet
// the suspension's older axis field.
template<class TransferFunction>
bool ReadOldJointSuspensionAxis(TransferFunction&, Vector2f&)
{
    return false;
}
// Overload resolution prefers this plain function to the template when the reader is a
// SafeBinaryRead. The result says whether the old field was present, so current data keeps the
// angle it has just read.
bool ReadOldJointSuspensionAxis(SafeBinaryRead& transfer, Vector2f& axis)
{
    transfer.Transfer(axis, "m_LocalAxis");
    return transfer.DidReadLastProperty();
}

// The reading test comes first: when writing, the version in the data has no meaning and no
// conversion may touch the fields.
template<class TransferFunction>
bool IsReadingJointVersionAtMost(TransferFunction& transfer, int version)
{
    return transfer.IsReading() && transfer.IsVersionSmallerOrEqual(version);
}
} // namespace

// Records ---------------------------------------------------------------------------------------

void JointMotor2D::CheckConsistency()
{
    // Speed may be negative, since its sign is the direction; the force is a magnitude and starts
    // at 0.
    m_MotorSpeed = ClampJointValue(m_MotorSpeed, -kJointMaxValue, kJointMaxValue);
    m_MaximumMotorForce = ClampJointValue(m_MaximumMotorForce, 0.0f, kJointMaxValue);
}

// Swapped limits are left as they are: 45 and -30 stay in that order here. The hinge sorts them
// whenever it hands them to the engine.
void JointAngleLimits2D::CheckConsistency()
{
    m_LowerAngle = ClampJointValue(m_LowerAngle, -kJointMaxValue, kJointMaxValue);
    m_UpperAngle = ClampJointValue(m_UpperAngle, -kJointMaxValue, kJointMaxValue);
}

void JointTranslationLimits2D::CheckConsistency()
{
    m_LowerTranslation = ClampJointValue(m_LowerTranslation, -kJointMaxValue, kJointMaxValue);
    m_UpperTranslation = ClampJointValue(m_UpperTranslation, -kJointMaxValue, kJointMaxValue);
    // A reversed range collapses instead of being swapped: lower 5 and upper 2 become 5 and 5,
    // which holds the slider at one position.
    if (m_UpperTranslation < m_LowerTranslation)
        m_UpperTranslation = m_LowerTranslation;
}

// Older data stored the suspension direction as a vector. It is turned into degrees: axis (0, 1)
// has atan2 1.5708, times 0.5 / 3.1415927 is 0.25, times 360 is 90. An axis that is not finite
// also gives 90. The conversion comes after m_Angle is read because it replaces that value.
template<class TransferFunction>
void JointSuspension2D::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_Angle, "m_Angle");
    Vector2f axis(1.0f, 0.0f);
    if (ReadOldJointSuspensionAxis(transfer, axis))
        m_Angle = Physics2DHelpers::IsFiniteVector(axis) ? std::atan2(axis.y, axis.x) * 0.5f / 3.1415927f * 360.0f
                                                          : 90.0f;
}

// DistanceJoint2D -------------------------------------------------------------------------------

DistanceJoint2D::DistanceJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Distance(1.0f), m_MaxDistanceOnly(false), m_AutoConfigureDistance(true)
{
}

DistanceJoint2D::~DistanceJoint2D() {}

// The base Reset switches the automatic connected anchor on, so switching it off has to follow
// that call. With both anchors on one world point, the automatic distance would shrink to the
// minimum.
void DistanceJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
    m_AutoConfigureDistance = true;
}

void DistanceJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Distance = ClampJointValue(m_Distance, kJointMinDistance, kJointMaxValue);
}

// The order of the calls is the stored layout, with Align after the bools. In data of version 3 or
// lower the saved distance must hold, so the automatic distance is switched off and Create does
// not measure a new one.
template<class TransferFunction>
void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
    transfer.Align();
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    transfer.Align();
    if (IsReadingJointVersionAtMost(transfer, 3))
        m_AutoConfigureDistance = false;
}

// An animated load writes the fields directly. Passing the stored distance through its own setter
// clamps it and updates the running joint without re-creating it.
void DistanceJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AnimatedLoad(mode))
        SetDistance(m_Distance);
}

// Chooses the engine type by m_MaxDistanceOnly: a rope joint only limits the distance, so the
// bodies may come closer, while a distance joint holds it.
void DistanceJoint2D::Create()
{
    if (!CanCreate())
        return;
    b2Vec2 anchorA, anchorB;
    ConfigureAnchors(anchorA, anchorB);
    // The anchors must be configured first, since the distance is measured between them: world
    // points (0, 0) and (3, 4) give 5, and coinciding ones give 0.005. A joint still marked as
    // made in play keeps its stored distance.
    if (m_AutoConfigureDistance && !m_CreatedWhilePlaying)
        m_Distance = ClampJointValue(ConfigureDistance(anchorA, anchorB), kJointMinDistance, kJointMaxValue);
    if (m_MaxDistanceOnly)
    {
        b2RopeJointDef def;
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.maxLength = m_Distance;
        FinalizeCreateJoint(&def);
    }
    else
    {
        b2DistanceJointDef def;
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.length = m_Distance;
        // Frequency 0 turns the engine joint's spring off, so the length is held rigidly.
        def.frequencyHz = 0.0f;
        def.dampingRatio = 1.0f;
        FinalizeCreateJoint(&def);
    }
}

// The live joint may be either of the two engine types, so both are tried; at most one cast
// succeeds. The new length applies without re-creating the joint.
void DistanceJoint2D::SetDistance(float distance)
{
    m_Distance = ClampJointValue(distance, kJointMinDistance, kJointMaxValue);
    if (b2RopeJoint* rope = JointAs<b2RopeJoint>(m_Joint, e_ropeJoint))
        rope->SetMaxLength(m_Distance);
    else if (b2DistanceJoint* joint = JointAs<b2DistanceJoint>(m_Joint, e_distanceJoint))
        joint->SetLength(m_Distance);
}

// The two modes use different engine joint types, so a live joint has to be replaced. Returning
// early on an equal value avoids a needless re-creation, which could also measure the automatic
// distance again.
void DistanceJoint2D::SetMaxDistanceOnly(bool maxOnly)
{
    if (maxOnly == m_MaxDistanceOnly)
        return;
    m_MaxDistanceOnly = maxOnly;
    if (m_Joint != nullptr)
        ReCreate(false);
}

// SpringJoint2D ---------------------------------------------------------------------------------

SpringJoint2D::SpringJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Distance(1.0f), m_DampingRatio(0.0f), m_Frequency(1.0f),
      m_AutoConfigureDistance(true)
{
}

SpringJoint2D::~SpringJoint2D() {}

// As in the distance joint, the automatic anchor is switched off after the base call, because that
// call switches it on.
void SpringJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
    m_AutoConfigureDistance = true;
}

// The distance has a positive minimum, while frequency 0 is allowed and makes the joint rigid in
// the engine.
void SpringJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Distance = ClampJointValue(m_Distance, kJointMinDistance, kJointMaxValue);
    m_DampingRatio = ClampJointValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJointValue(m_Frequency, 0.0f, kJointMaxValue);
}

template<class TransferFunction>
void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
    transfer.Align();
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
    // The distance saved in older data is kept: with the automatic setting on, Create could
    // replace it by the measured one.
    if (IsReadingJointVersionAtMost(transfer, 3))
        m_AutoConfigureDistance = false;
}

// The fields may have been changed without their setters. Each setter clamps its value again and
// passes it to the live joint, so the spring follows an animation without being rebuilt.
void SpringJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AnimatedLoad(mode))
    {
        SetDistance(m_Distance);
        SetDampingRatio(m_DampingRatio);
        SetFrequency(m_Frequency);
    }
}

// Uses the same engine type as the rigid distance joint, but with the frequency and damping of the
// component. The anchors go straight into the definition and must be there before the automatic
// distance is measured from them.
void SpringJoint2D::Create()
{
    if (!CanCreate())
        return;
    b2DistanceJointDef def;
    ConfigureAnchors(def.localAnchorA, def.localAnchorB);
    if (m_AutoConfigureDistance && !m_CreatedWhilePlaying)
        m_Distance = ClampJointValue(ConfigureDistance(def.localAnchorA, def.localAnchorB), kJointMinDistance, kJointMaxValue);
    def.length = m_Distance;
    def.frequencyHz = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    FinalizeCreateJoint(&def);
}

// The clamped field is what the engine receives, so a distance of 0 or NaN arrives as 0.005.
void SpringJoint2D::SetDistance(float distance)
{
    m_Distance = ClampJointValue(distance, kJointMinDistance, kJointMaxValue);
    if (b2DistanceJoint* joint = JointAs<b2DistanceJoint>(m_Joint, e_distanceJoint))
        joint->SetLength(m_Distance);
}

// The ratio runs from 0, no damping, to 1, critical damping; an input of 1.5 is stored and passed
// on as 1.
void SpringJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = ClampJointValue(ratio, 0.0f, 1.0f);
    if (b2DistanceJoint* joint = JointAs<b2DistanceJoint>(m_Joint, e_distanceJoint))
        joint->SetDampingRatio(m_DampingRatio);
}

// NaN and negative frequencies become 0.
void SpringJoint2D::SetFrequency(float frequency)
{
    m_Frequency = ClampJointValue(frequency, 0.0f, kJointMaxValue);
    if (b2DistanceJoint* joint = JointAs<b2DistanceJoint>(m_Joint, e_distanceJoint))
        joint->SetFrequency(m_Frequency);
}

// FixedJoint2D ----------------------------------------------------------------------------------

FixedJoint2D::FixedJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_DampingRatio(0.0f), m_Frequency(0.0f)
{
}

FixedJoint2D::~FixedJoint2D() {}

// The automatic connected anchor stays on here, as set by the base: a weld wants both anchors at
// the same world point.
void FixedJoint2D::Reset()
{
    Super::Reset();
    m_DampingRatio = 0.0f;
    m_Frequency = 0.0f;
}

void FixedJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_DampingRatio = ClampJointValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJointValue(m_Frequency, 0.0f, kJointMaxValue);
}

template<class TransferFunction>
void FixedJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

void FixedJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AnimatedLoad(mode))
    {
        SetDampingRatio(m_DampingRatio);
        SetFrequency(m_Frequency);
    }
}

// The reference angle is the relative rotation the weld holds. Taking it from m_Saved means that a
// joint re-created while its bodies are forced apart still pulls back to the original angle
// instead of accepting the present one.
void FixedJoint2D::Create()
{
    if (!CanCreate())
        return;
    b2WeldJointDef def;
    def.referenceAngle = m_Saved.Get(FetchBodyA(), FetchBodyB());
    ConfigureAnchors(def.localAnchorA, def.localAnchorB);
    def.frequencyHz = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    FinalizeCreateJoint(&def);
}

// The angle has to be read before the base Cleanup destroys the engine joint. When there is no
// joint and forget is false, an angle remembered earlier stays in place, so several cleanups in a
// row do not lose it.
void FixedJoint2D::Cleanup(bool forget)
{
    b2WeldJoint* joint = JointAs<b2WeldJoint>(m_Joint, e_weldJoint);
    m_Saved.Remember(forget, joint != nullptr ? joint->GetReferenceAngle() : 0.0f, joint != nullptr);
    Super::Cleanup(forget);
}

void FixedJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = ClampJointValue(ratio, 0.0f, 1.0f);
    if (b2WeldJoint* joint = JointAs<b2WeldJoint>(m_Joint, e_weldJoint))
        joint->SetDampingRatio(m_DampingRatio);
}

void FixedJoint2D::SetFrequency(float frequency)
{
    m_Frequency = ClampJointValue(frequency, 0.0f, kJointMaxValue);
    if (b2WeldJoint* joint = JointAs<b2WeldJoint>(m_Joint, e_weldJoint))
        joint->SetFrequency(m_Frequency);
}

// Converts the engine's radians to degrees; without a live weld it returns 0, not the remembered
// angle.
float FixedJoint2D::GetReferenceAngle() const
{
    b2WeldJoint* joint = JointAs<b2WeldJoint>(m_Joint, e_weldJoint);
    return joint != nullptr ? joint->GetReferenceAngle() * kRad2Deg2D : 0.0f;
}

// TargetJoint2D ---------------------------------------------------------------------------------

TargetJoint2D::TargetJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Joint2D(label, mode), m_Anchor(0.0f, 0.0f), m_Target(0.0f, 0.0f), m_MaxForce(10000.0f), m_DampingRatio(1.0f),
      m_Frequency(5.0f), m_AutoConfigureTarget(true)
{
}

TargetJoint2D::~TargetJoint2D() {}

// These defaults repeat the constructor's, so a change to one needs the same change in the other.
void TargetJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = m_Target = Vector2f(0.0f, 0.0f);
    m_MaxForce = 10000.0f;
    m_DampingRatio = 1.0f;
    m_Frequency = 5.0f;
    m_AutoConfigureTarget = true;
}

// The base step runs first, then the target is put on the object's position, so the reset joint
// does not pull the object towards the world origin.
void TargetJoint2D::SmartReset()
{
    Super::SmartReset();
    AutoConfigureTarget();
}

void TargetJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxForce = ClampJointValue(m_MaxForce, 0.0f, kJointMaxValue);
    m_DampingRatio = ClampJointValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJointValue(m_Frequency, 0.0f, kJointMaxValue);
    m_Target = JointFiniteOr(m_Target);
    m_Anchor = JointFiniteOr(m_Anchor);
    // This joint ties the body to a world point, so a loaded partner is dropped and FetchBodyB
    // falls back to the ground body. Collision is fixed to true for the same reason that the
    // setters refuse both: neither is the user's to choose here.
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = true;
}

// Both the anchor and the target are stored, but in different spaces: the anchor is local and
// unscaled, the target is a world point.
template<class TransferFunction>
void TargetJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_AutoConfigureTarget, "m_AutoConfigureTarget");
    transfer.Align();
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

// Replays the target, force, damping and frequency into the live joint. The anchor has no live
// setter, so an animated anchor takes effect when the joint is next created.
void TargetJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AnimatedLoad(mode))
    {
        SetTarget(m_Target);
        SetMaxForce(m_MaxForce);
        SetDampingRatio(m_DampingRatio);
        SetFrequency(m_Frequency);
    }
}

// Uses the object's position, not the anchor's world point, and drops z. Without a transform the
// target stays as it was.
void TargetJoint2D::AutoConfigureTarget()
{
    if (Transform* transform = Physics2DHelpers::TransformOf(*this))
    {
        const Vector3f p = transform->GetPosition();
        m_Target = Vector2f(p.x, p.y);
    }
}

// Does not go through CanCreate, since a connected body plays no part here; the missing-world
// check is left to FinalizeCreateJoint. The connected reference is cleared before that call so
// that the second body is the ground.
void TargetJoint2D::Create()
{
    if (GetGameObjectPtr() == nullptr || !IsActive() || FetchRigidbodyA() == nullptr)
        return;
    if (m_AutoConfigureTarget && !m_CreatedWhilePlaying)
        AutoConfigureTarget();
    const Vector2f s = JointLossyScale(this);
    b2MouseJointDef def;
    def.target = b2Vec2(m_Target.x, m_Target.y);
    // Only the anchor is scaled, because it is local to the object; the target is already in world
    // units. Anchor (1, 2) at scale (2, 3) becomes (2, 6).
    def.localAnchor = b2Vec2(m_Anchor.x * s.x, m_Anchor.y * s.y);
    def.maxForce = m_MaxForce;
    def.frequencyHz = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = true;
    FinalizeCreateJoint(&def);
}

// The anchor is part of the definition, so a live joint is re-created. With the automatic target
// on, a completed re-creation also moves the target to the object's current position.
void TargetJoint2D::SetAnchor(const Vector2f& anchor)
{
    if (!Physics2DHelpers::IsFiniteVector(anchor))
        return;
    m_Anchor = anchor;
    if (m_Joint != nullptr)
        ReCreate(false);
}

// A target that is not finite is ignored and the earlier one stays in force. This is the cheap
// path for dragging: the live joint is updated and not rebuilt.
void TargetJoint2D::SetTarget(const Vector2f& target)
{
    if (!Physics2DHelpers::IsFiniteVector(target))
        return;
    m_Target = target;
    if (b2MouseJoint* joint = JointAs<b2MouseJoint>(m_Joint, e_mouseJoint))
        joint->SetTarget(b2Vec2(target.x, target.y));
}

// A NaN or negative force becomes 0, which leaves the joint without any pull.
void TargetJoint2D::SetMaxForce(float force)
{
    m_MaxForce = ClampJointValue(force, 0.0f, kJointMaxValue);
    if (b2MouseJoint* joint = JointAs<b2MouseJoint>(m_Joint, e_mouseJoint))
        joint->SetMaxForce(m_MaxForce);
}

void TargetJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = ClampJointValue(ratio, 0.0f, 1.0f);
    if (b2MouseJoint* joint = JointAs<b2MouseJoint>(m_Joint, e_mouseJoint))
        joint->SetDampingRatio(m_DampingRatio);
}

void TargetJoint2D::SetFrequency(float frequency)
{
    m_Frequency = ClampJointValue(frequency, 0.0f, kJointMaxValue);
    if (b2MouseJoint* joint = JointAs<b2MouseJoint>(m_Joint, e_mouseJoint))
        joint->SetFrequency(m_Frequency);
}

// HingeJoint2D ----------------------------------------------------------------------------------

HingeJoint2D::HingeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_UseMotor(false), m_UseLimits(false)
{
}

HingeJoint2D::~HingeJoint2D() {}

// Assigning fresh records restores the defaults the record types define for themselves, so those
// values need no second copy here.
void HingeJoint2D::Reset()
{
    Super::Reset();
    m_Motor = JointMotor2D();
    m_AngleLimits = JointAngleLimits2D();
    m_UseMotor = m_UseLimits = false;
}

// The records check themselves. The angle limits may still be reversed afterwards, which Create
// and SetLimits handle by sorting.
void HingeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Motor.CheckConsistency();
    m_AngleLimits.CheckConsistency();
}

template<class TransferFunction>
void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}

// SetMotor and SetLimits switch their feature on as a side effect. The two flags are therefore
// copied first and restored last; otherwise each animated load would enable a motor or limits that
// the fields say are off.
void HingeJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AnimatedLoad(mode))
    {
        const bool useMotor = m_UseMotor, useLimits = m_UseLimits;
        SetMotor(m_Motor);
        SetLimits(m_AngleLimits);
        SetUseMotor(useMotor);
        SetUseLimits(useLimits);
    }
}

void HingeJoint2D::Create()
{
    if (!CanCreate())
        return;
    b2RevoluteJointDef def;
    def.enableLimit = m_UseLimits;
    // Sorting gives the engine lower <= upper whatever order the fields have. Limits of 45 and -30
    // degrees become -0.5236 and 0.7854 radians.
    def.lowerAngle = std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDeg2Rad2D;
    def.upperAngle = std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDeg2Rad2D;
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_Motor.m_MotorSpeed * kDeg2Rad2D;
    // The record is shared with the slider; in a hinge its force field acts as a torque.
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    // The engine measures the joint angle, and so the limits, from this reference. Bodies 0.3
    // radians apart at the first creation start with joint angle 0, and a re-creation that does
    // not forget keeps the same zero.
    def.referenceAngle = m_Saved.Get(FetchBodyA(), FetchBodyB());
    ConfigureAnchors(def.localAnchorA, def.localAnchorB);
    FinalizeCreateJoint(&def);
}

// The reference angle is saved before the base call destroys the joint. Without it, limits would
// count from the bodies' current rotation after each change that re-creates the joint.
void HingeJoint2D::Cleanup(bool forget)
{
    b2RevoluteJoint* joint = JointAs<b2RevoluteJoint>(m_Joint, e_revoluteJoint);
    m_Saved.Remember(forget, joint != nullptr ? joint->GetReferenceAngle() : 0.0f, joint != nullptr);
    Super::Cleanup(forget);
}

// Motor speed and torque were set separately, so switching only the flag resumes with the values
// already in the joint.
void HingeJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (b2RevoluteJoint* joint = JointAs<b2RevoluteJoint>(m_Joint, e_revoluteJoint))
        joint->EnableMotor(use);
}

void HingeJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (b2RevoluteJoint* joint = JointAs<b2RevoluteJoint>(m_Joint, e_revoluteJoint))
        joint->EnableLimit(use);
}

// Giving a motor also enables it. The record is checked after copying, so the engine receives the
// clamped values; speed goes from degrees to radians per second, 90 becoming 1.5708, while the
// torque is passed unconverted.
void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    m_Motor.CheckConsistency();
    SetUseMotor(true);
    if (b2RevoluteJoint* joint = JointAs<b2RevoluteJoint>(m_Joint, e_revoluteJoint))
    {
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kDeg2Rad2D);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

// Setting limits also enables them. The field keeps the order the caller gave, and only the engine
// gets the sorted radians.
void HingeJoint2D::SetLimits(const JointAngleLimits2D& limits)
{
    m_AngleLimits = limits;
    m_AngleLimits.CheckConsistency();
    SetUseLimits(true);
    if (b2RevoluteJoint* joint = JointAs<b2RevoluteJoint>(m_Joint, e_revoluteJoint))
        joint->SetLimits(std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDeg2Rad2D,
                         std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDeg2Rad2D);
}

// Without a live hinge the state is 0; otherwise it is the engine's own enum value as a number.
int HingeJoint2D::GetLimitState() const
{
    b2RevoluteJoint* joint = JointAs<b2RevoluteJoint>(m_Joint, e_revoluteJoint);
    return joint != nullptr ? (int)joint->GetLimitState() : 0;
}

float HingeJoint2D::GetReferenceAngle() const
{
    b2RevoluteJoint* joint = JointAs<b2RevoluteJoint>(m_Joint, e_revoluteJoint);
    return joint != nullptr ? joint->GetReferenceAngle() * kRad2Deg2D : 0.0f;
}

// The angle is relative to the reference angle, so it is 0 in the pose the reference was taken
// from.
float HingeJoint2D::GetJointAngle() const
{
    b2RevoluteJoint* joint = JointAs<b2RevoluteJoint>(m_Joint, e_revoluteJoint);
    return joint != nullptr ? joint->GetJointAngle() * kRad2Deg2D : 0.0f;
}

float HingeJoint2D::GetJointSpeed() const
{
    b2RevoluteJoint* joint = JointAs<b2RevoluteJoint>(m_Joint, e_revoluteJoint);
    return joint != nullptr ? joint->GetJointSpeed() * kRad2Deg2D : 0.0f;
}

// The engine wants the inverse step, 50 for 0.02. The comparison is false for NaN too, so a bad,
// zero or tiny step gives 0 and no division takes place.
float HingeJoint2D::GetMotorTorque(float timeStep) const
{
    b2RevoluteJoint* joint = JointAs<b2RevoluteJoint>(m_Joint, e_revoluteJoint);
    return joint != nullptr && timeStep >= 0.0001f ? joint->GetMotorTorque(1.0f / timeStep) : 0.0f;
}

// SliderJoint2D ---------------------------------------------------------------------------------

SliderJoint2D::SliderJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_Angle(0.0f), m_UseMotor(false), m_UseLimits(false), m_AutoConfigureAngle(true)
{
}

SliderJoint2D::~SliderJoint2D() {}

// The automatic anchor is switched off after the base call: if both anchors lay on one world
// point, there would be no direction from which to take the automatic angle.
void SliderJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_Angle = 0.0f;
    m_Motor = JointMotor2D();
    m_TranslationLimits = JointTranslationLimits2D();
    m_UseMotor = m_UseLimits = false;
    m_AutoConfigureAngle = true;
}

// The translation limits end up ordered here, unlike a hinge's angle limits.
void SliderJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Motor.CheckConsistency();
    m_TranslationLimits.CheckConsistency();
    m_Angle = ClampJointValue(m_Angle, -kJointMaxValue, kJointMaxValue);
}

template<class TransferFunction>
void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureAngle, "m_AutoConfigureAngle");
    transfer.Align();
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
    // In data of version 1 or lower the angle is turned by 90 degrees, so a saved 90 is read as 0.
    if (IsReadingJointVersionAtMost(transfer, 1))
        m_Angle -= 90.0f;
    else if (IsReadingJointVersionAtMost(transfer, 3))
    {
        // For versions 2 and 3 the saved angle is kept by switching the automatic one off, and the
        // motor speed is scaled from degrees to radians: 90 becomes about 1.57.
        m_AutoConfigureAngle = false;
        m_Motor.m_MotorSpeed *= kDeg2Rad2D;
    }
}

// As in the hinge, the setters for motor and limits enable them, so the flags are saved first and
// put back at the end.
void SliderJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AnimatedLoad(mode))
    {
        const bool useMotor = m_UseMotor, useLimits = m_UseLimits;
        SetMotor(m_Motor);
        SetLimits(m_TranslationLimits);
        SetUseMotor(useMotor);
        SetUseLimits(useLimits);
    }
}

// Limits and motor speed are lengths and lengths per second, so they go to the engine without an
// angle conversion. The anchors must be configured before the automatic angle, which is measured
// between them.
void SliderJoint2D::Create()
{
    if (!CanCreate())
        return;
    b2PrismaticJointDef def;
    def.enableLimit = m_UseLimits;
    def.lowerTranslation = std::min(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    def.upperTranslation = std::max(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    def.enableMotor = m_UseMotor;
    def.maxMotorForce = m_Motor.m_MaximumMotorForce;
    def.motorSpeed = m_Motor.m_MotorSpeed;
    def.referenceAngle = m_Saved.Get(FetchBodyA(), FetchBodyB());
    ConfigureAnchors(def.localAnchorA, def.localAnchorB);
    if (m_AutoConfigureAngle && !m_CreatedWhilePlaying)
    {
        b2Body* a = FetchBodyA();
        b2Body* b = FetchBodyB();
        if (a != nullptr && b != nullptr)
        {
            const b2Vec2 d = b2Mul(b->GetTransform(), def.localAnchorB) - b2Mul(a->GetTransform(), def.localAnchorA);
            // The angle is the direction from anchor A to anchor B: world points (0, 0) and (0, 2)
            // give 90 degrees. Coinciding anchors have no direction and are given 0.
            m_Angle = d.x == 0.0f && d.y == 0.0f ? 0.0f : ClampJointValue(std::atan2(d.y, d.x) * kRad2Deg2D, -kJointMaxValue, kJointMaxValue);
        }
    }
    const float theta = m_Angle * kDeg2Rad2D;
    // Cosine and sine make a unit vector, so translations and limits along the axis keep their
    // scale; 90 degrees gives (0, 1).
    def.localAxisA = b2Vec2(std::cos(theta), std::sin(theta));
    FinalizeCreateJoint(&def);
}

// Saved before the base call destroys the joint, so the slider keeps its relative rotation when it
// is rebuilt without forget.
void SliderJoint2D::Cleanup(bool forget)
{
    b2PrismaticJoint* joint = JointAs<b2PrismaticJoint>(m_Joint, e_prismaticJoint);
    m_Saved.Remember(forget, joint != nullptr ? joint->GetReferenceAngle() : 0.0f, joint != nullptr);
    Super::Cleanup(forget);
}

// The axis is set only at creation, so a live joint is rebuilt. The remembered reference angle is
// dropped as well, and the bodies' present relative rotation becomes the one the slider holds.
void SliderJoint2D::SetAngle(float degrees)
{
    m_Angle = ClampJointValue(degrees, -kJointMaxValue, kJointMaxValue);
    if (m_Joint != nullptr)
        ReCreate(true);
}

void SliderJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (b2PrismaticJoint* joint = JointAs<b2PrismaticJoint>(m_Joint, e_prismaticJoint))
        joint->EnableMotor(use);
}

// The range stays in the joint when this is off, so it can be switched on again without setting
// the limits anew.
void SliderJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (b2PrismaticJoint* joint = JointAs<b2PrismaticJoint>(m_Joint, e_prismaticJoint))
        joint->EnableLimit(use);
}

// Enables the motor as well. The speed is linear here and passed as it is, where the hinge
// converts the same field from degrees.
void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    m_Motor.CheckConsistency();
    SetUseMotor(true);
    if (b2PrismaticJoint* joint = JointAs<b2PrismaticJoint>(m_Joint, e_prismaticJoint))
    {
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed);
        joint->SetMaxMotorForce(m_Motor.m_MaximumMotorForce);
    }
}

// Enables the limits as well. The check has already raised an upper bound that lay below the lower
// one, so 5 and 2 reach the engine as 5 and 5.
void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    m_TranslationLimits = limits;
    m_TranslationLimits.CheckConsistency();
    SetUseLimits(true);
    if (b2PrismaticJoint* joint = JointAs<b2PrismaticJoint>(m_Joint, e_prismaticJoint))
        joint->SetLimits(std::min(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation),
                         std::max(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation));
}

int SliderJoint2D::GetLimitState() const
{
    b2PrismaticJoint* joint = JointAs<b2PrismaticJoint>(m_Joint, e_prismaticJoint);
    return joint != nullptr ? (int)joint->GetLimitState() : 0;
}

// The engine's radians are converted to degrees, with 0 when there is no live slider.
float SliderJoint2D::GetReferenceAngle() const
{
    b2PrismaticJoint* joint = JointAs<b2PrismaticJoint>(m_Joint, e_prismaticJoint);
    return joint != nullptr ? joint->GetReferenceAngle() * kRad2Deg2D : 0.0f;
}

float SliderJoint2D::GetJointTranslation() const
{
    b2PrismaticJoint* joint = JointAs<b2PrismaticJoint>(m_Joint, e_prismaticJoint);
    return joint != nullptr ? joint->GetJointTranslation() : 0.0f;
}

// A speed along the axis in units per second, so there is no conversion to degrees as in the
// hinge.
float SliderJoint2D::GetJointSpeed() const
{
    b2PrismaticJoint* joint = JointAs<b2PrismaticJoint>(m_Joint, e_prismaticJoint);
    return joint != nullptr ? joint->GetJointSpeed() : 0.0f;
}

// The step test comes before the division, so zero, tiny or NaN steps give 0.
float SliderJoint2D::GetMotorForce(float timeStep) const
{
    b2PrismaticJoint* joint = JointAs<b2PrismaticJoint>(m_Joint, e_prismaticJoint);
    return joint != nullptr && timeStep >= 0.0001f ? joint->GetMotorForce(1.0f / timeStep) : 0.0f;
}

// WheelJoint2D ----------------------------------------------------------------------------------

WheelJoint2D::WheelJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_UseMotor(false)
{
}

WheelJoint2D::~WheelJoint2D() {}

// The suspension and motor defaults come from their record types; only the flag is set by hand.
void WheelJoint2D::Reset()
{
    Super::Reset();
    m_Suspension = JointSuspension2D();
    m_Motor = JointMotor2D();
    m_UseMotor = false;
}

void WheelJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Motor.CheckConsistency();
    // The suspension record does not check itself as the motor does; the same three bounds appear
    // in SetSuspension and have to be changed together.
    m_Suspension.m_DampingRatio = ClampJointValue(m_Suspension.m_DampingRatio, 0.0f, 1.0f);
    m_Suspension.m_Frequency = ClampJointValue(m_Suspension.m_Frequency, 0.0f, kJointMaxValue);
    m_Suspension.m_Angle = ClampJointValue(m_Suspension.m_Angle, -kJointMaxValue, kJointMaxValue);
}

// The suspension goes through its own Transfer, where an older axis vector is turned into the
// angle.
template<class TransferFunction>
void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Suspension, "m_Suspension");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
}

// SetMotor enables the motor, so the loaded flag is saved and applied afterwards. The suspension
// is not replayed, because SetSuspension would re-create the joint.
void WheelJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AnimatedLoad(mode))
    {
        const bool useMotor = m_UseMotor;
        SetMotor(m_Motor);
        SetUseMotor(useMotor);
    }
}

// A wheel needs a real connected body: an empty reference makes no joint here, where other types
// would use the ground. The connected anchor is taken as stored and scaled, without automatic
// configuration.
void WheelJoint2D::Create()
{
    Rigidbody2D* connected = m_ConnectedRigidBody;
    if (connected == nullptr || !CanCreate())
        return;
    const Vector2f sA = JointLossyScale(this);
    const Vector2f sB = JointLossyScale(connected);
    b2WheelJointDef def;
    def.localAnchorA = b2Vec2(m_Anchor.x * sA.x, m_Anchor.y * sA.y);
    def.localAnchorB = b2Vec2(m_ConnectedAnchor.x * sB.x, m_ConnectedAnchor.y * sB.y);
    // Degrees to radians by way of full turns: 90 / 360 is 0.25, times 2 pi is 1.5708, so the
    // suspension axis is (0, 1).
    const float theta = m_Suspension.m_Angle / 360.0f * 2.0f * 3.1415927f;
    def.localAxisA = b2Vec2(std::cos(theta), std::sin(theta));
    def.enableMotor = m_UseMotor;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    def.motorSpeed = m_Motor.m_MotorSpeed * kDeg2Rad2D;
    def.frequencyHz = m_Suspension.m_Frequency;
    def.dampingRatio = m_Suspension.m_DampingRatio;
    FinalizeCreateJoint(&def);
}

void WheelJoint2D::SetSuspension(const JointSuspension2D& suspension)
{
    m_Suspension = suspension;
    // What reaches the engine must be finite and in range even from a script.
    m_Suspension.m_DampingRatio = ClampJointValue(m_Suspension.m_DampingRatio, 0.0f, 1.0f);
    m_Suspension.m_Frequency = ClampJointValue(m_Suspension.m_Frequency, 0.0f, kJointMaxValue);
    m_Suspension.m_Angle = ClampJointValue(m_Suspension.m_Angle, -kJointMaxValue, kJointMaxValue);
    // The axis is fixed at creation, so the whole suspension is applied by rebuilding the joint;
    // without a live joint the next Create picks it up.
    if (m_Joint != nullptr)
        ReCreate(false);
}

void WheelJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (b2WheelJoint* joint = JointAs<b2WheelJoint>(m_Joint, e_wheelJoint))
        joint->EnableMotor(use);
}

void WheelJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    // Unchecked values would put a NaN speed into the solver.
    m_Motor.m_MotorSpeed = JointFiniteOr(m_Motor.m_MotorSpeed, 0.0f);
    m_Motor.m_MaximumMotorForce = JointFiniteOr(m_Motor.m_MaximumMotorForce, 0.0f);
    // A new motor is also switched on, which is why AwakeFromLoad restores the flag after calling
    // this.
    SetUseMotor(true);
    if (b2WheelJoint* joint = JointAs<b2WheelJoint>(m_Joint, e_wheelJoint))
    {
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kDeg2Rad2D);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

// The distance travelled along the suspension axis, in world units; 0 without a live wheel.
float WheelJoint2D::GetJointTranslation() const
{
    b2WheelJoint* joint = JointAs<b2WheelJoint>(m_Joint, e_wheelJoint);
    return joint != nullptr ? joint->GetJointTranslation() : 0.0f;
}

// The wheel's speed is treated as a rotation and converted to degrees per second, to match the
// unit of the motor speed.
float WheelJoint2D::GetJointSpeed() const
{
    b2WheelJoint* joint = JointAs<b2WheelJoint>(m_Joint, e_wheelJoint);
    return joint != nullptr ? joint->GetJointSpeed() * kRad2Deg2D : 0.0f;
}

// Takes the time step and passes its inverse, as the hinge does; steps below 0.0001 and NaN give
// 0.
float WheelJoint2D::GetMotorTorque(float timeStep) const
{
    b2WheelJoint* joint = JointAs<b2WheelJoint>(m_Joint, e_wheelJoint);
    return joint != nullptr && timeStep >= 0.0001f ? joint->GetMotorTorque(1.0f / timeStep) : 0.0f;
}

// FrictionJoint2D -------------------------------------------------------------------------------

FrictionJoint2D::FrictionJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_MaxForce(1.0f), m_MaxTorque(1.0f)
{
}

FrictionJoint2D::~FrictionJoint2D() {}

void FrictionJoint2D::Reset()
{
    Super::Reset();
    m_MaxForce = m_MaxTorque = 1.0f;
}

// Zero is allowed for both and means that this part of the friction has no effect; negative and
// NaN values are raised to it.
void FrictionJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxForce = ClampJointValue(m_MaxForce, 0.0f, kJointMaxValue);
    m_MaxTorque = ClampJointValue(m_MaxTorque, 0.0f, kJointMaxValue);
}

template<class TransferFunction>
void FrictionJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
}

// Neither limit needs a new joint, so an animated change is passed on through the setters alone.
void FrictionJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AnimatedLoad(mode))
    {
        SetMaxForce(m_MaxForce);
        SetMaxTorque(m_MaxTorque);
    }
}

// The anchors only say where the friction acts; no distance or reference angle is held, so nothing
// has to be remembered between re-creations.
void FrictionJoint2D::Create()
{
    if (!CanCreate())
        return;
    b2FrictionJointDef def;
    ConfigureAnchors(def.localAnchorA, def.localAnchorB);
    def.maxForce = m_MaxForce;
    def.maxTorque = m_MaxTorque;
    FinalizeCreateJoint(&def);
}

// Limits the force against sliding; the torque limit against turning is set separately.
void FrictionJoint2D::SetMaxForce(float force)
{
    m_MaxForce = ClampJointValue(force, 0.0f, kJointMaxValue);
    if (b2FrictionJoint* joint = JointAs<b2FrictionJoint>(m_Joint, e_frictionJoint))
        joint->SetMaxForce(m_MaxForce);
}

void FrictionJoint2D::SetMaxTorque(float torque)
{
    m_MaxTorque = ClampJointValue(torque, 0.0f, kJointMaxValue);
    if (b2FrictionJoint* joint = JointAs<b2FrictionJoint>(m_Joint, e_frictionJoint))
        joint->SetMaxTorque(m_MaxTorque);
}

// RelativeJoint2D -------------------------------------------------------------------------------

RelativeJoint2D::RelativeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Joint2D(label, mode), m_MaxForce(10000.0f), m_MaxTorque(10000.0f), m_CorrectionScale(0.3f),
      m_LinearOffset(0.0f, 0.0f), m_AngularOffset(0.0f), m_AutoConfigureOffset(true)
{
}

RelativeJoint2D::~RelativeJoint2D() {}

// Returns to the constructor's values, which are written out in both places and have to match.
void RelativeJoint2D::Reset()
{
    Super::Reset();
    m_MaxForce = m_MaxTorque = 10000.0f;
    m_CorrectionScale = 0.3f;
    m_LinearOffset = Vector2f(0.0f, 0.0f);
    m_AngularOffset = 0.0f;
    m_AutoConfigureOffset = true;
}

// The correction scale is a share from 0 to 1. The offsets have no bound and need only be finite,
// so an infinite one becomes 0 instead of a huge distance.
void RelativeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxForce = ClampJointValue(m_MaxForce, 0.0f, kJointMaxValue);
    m_MaxTorque = ClampJointValue(m_MaxTorque, 0.0f, kJointMaxValue);
    m_CorrectionScale = ClampJointValue(m_CorrectionScale, 0.0f, 1.0f);
    m_LinearOffset = JointFiniteOr(m_LinearOffset);
    m_AngularOffset = JointFiniteOr(m_AngularOffset, 0.0f);
}

template<class TransferFunction>
void RelativeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
    transfer.Transfer(m_CorrectionScale, "m_CorrectionScale");
    transfer.Transfer(m_AutoConfigureOffset, "m_AutoConfigureOffset");
    transfer.Align();
    transfer.Transfer(m_LinearOffset, "m_LinearOffset", (TransferMetaFlags)2097152);
    transfer.Transfer(m_AngularOffset, "m_AngularOffset");
}

// The offsets are written as fields by an animation. The setters carry them into the live joint,
// which matters all the more because the getters read from that joint first.
void RelativeJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AnimatedLoad(mode))
    {
        SetMaxForce(m_MaxForce);
        SetMaxTorque(m_MaxTorque);
        SetCorrectionScale(m_CorrectionScale);
        SetLinearOffset(m_LinearOffset);
        SetAngularOffset(m_AngularOffset);
    }
}

// Holds body B at an offset and angle relative to body A. In automatic mode the current pose
// becomes the target, so the joint starts without pulling; a joint still marked as made in play
// keeps its stored offsets.
void RelativeJoint2D::Create()
{
    if (!CanCreate())
        return;
    if (m_AutoConfigureOffset && !m_CreatedWhilePlaying)
    {
        b2Body* a = FetchBodyA();
        b2Body* b = FetchBodyB();
        if (a != nullptr && b != nullptr)
        {
            const b2Transform& xa = a->GetTransform();
            const b2Vec2 d = b->GetTransform().p - xa.p;
            const float s = xa.q.s, c = xa.q.c;
            // Turns the world difference back by A's rotation to express it in A's space. With A
            // at (1, 0) turned by 90 degrees (s = 1, c = 0) and B at (1, 2), d is (0, 2) and the
            // offset is (2, 0).
            m_LinearOffset = Vector2f(c * d.x + s * d.y, c * d.y - s * d.x);
            m_AngularOffset = (b->GetSweep().a - a->GetSweep().a) * kRad2Deg2D;
        }
    }
    b2MotorJointDef def;
    def.linearOffset = b2Vec2(m_LinearOffset.x, m_LinearOffset.y);
    // The field is in degrees, the engine in radians; the automatic branch above converts the
    // other way, so the two have to stay paired.
    def.angularOffset = m_AngularOffset * kDeg2Rad2D;
    def.maxForce = m_MaxForce;
    def.maxTorque = m_MaxTorque;
    def.correctionFactor = m_CorrectionScale;
    FinalizeCreateJoint(&def);
}

void RelativeJoint2D::SetMaxForce(float force)
{
    m_MaxForce = ClampJointValue(force, 0.0f, kJointMaxValue);
    if (b2MotorJoint* joint = JointAs<b2MotorJoint>(m_Joint, e_motorJoint))
        joint->SetMaxForce(m_MaxForce);
}

void RelativeJoint2D::SetMaxTorque(float torque)
{
    m_MaxTorque = ClampJointValue(torque, 0.0f, kJointMaxValue);
    if (b2MotorJoint* joint = JointAs<b2MotorJoint>(m_Joint, e_motorJoint))
        joint->SetMaxTorque(m_MaxTorque);
}

// Clamped to 0 to 1, the share of the position error corrected in each step; 2 is stored as 1.
void RelativeJoint2D::SetCorrectionScale(float scale)
{
    m_CorrectionScale = ClampJointValue(scale, 0.0f, 1.0f);
    if (b2MotorJoint* joint = JointAs<b2MotorJoint>(m_Joint, e_motorJoint))
        joint->SetCorrectionFactor(m_CorrectionScale);
}

// A live joint is the first source, and the field is used only when there is none.
Vector2f RelativeJoint2D::GetLinearOffset() const
{
    if (b2MotorJoint* joint = JointAs<b2MotorJoint>(m_Joint, e_motorJoint))
        return Vector2f(joint->GetLinearOffset().x, joint->GetLinearOffset().y);
    return m_LinearOffset;
}

// A vector that is not finite is ignored as a whole, so field and joint keep their last good
// offset.
void RelativeJoint2D::SetLinearOffset(const Vector2f& offset)
{
    if (!Physics2DHelpers::IsFiniteVector(offset))
        return;
    m_LinearOffset = offset;
    if (b2MotorJoint* joint = JointAs<b2MotorJoint>(m_Joint, e_motorJoint))
        joint->SetLinearOffset(b2Vec2(offset.x, offset.y));
}

// The joint's radians are converted, while the field is already in degrees, so both paths return
// the same unit.
float RelativeJoint2D::GetAngularOffset() const
{
    if (b2MotorJoint* joint = JointAs<b2MotorJoint>(m_Joint, e_motorJoint))
        return joint->GetAngularOffset() * kRad2Deg2D;
    return m_AngularOffset;
}

// Angles beyond a full turn are kept as given, since relative body rotation is not wrapped either;
// only NaN and infinity are refused.
void RelativeJoint2D::SetAngularOffset(float degrees)
{
    if (!std::isfinite(degrees))
        return;
    m_AngularOffset = degrees;
    if (b2MotorJoint* joint = JointAs<b2MotorJoint>(m_Joint, e_motorJoint))
        joint->SetAngularOffset(degrees * kDeg2Rad2D);
}

// Works back from body B to the world point where body A should be: A's wanted angle is B's angle
// less the angular offset, and the linear offset turned by it is subtracted from B's position.
// With B at (1, 2) and 90 degrees, angular offset 0 and linear offset (2, 0), the result is (1,
// 0).
Vector2f RelativeJoint2D::GetTarget() const
{
    b2MotorJoint* joint = JointAs<b2MotorJoint>(m_Joint, e_motorJoint);
    if (joint == nullptr)
        return Vector2f(0.0f, 0.0f);
    FetchBodyA();
    b2Body* b = FetchBodyB();
    if (b == nullptr)
        return Vector2f(0.0f, 0.0f);
    const float theta = b->GetSweep().a - joint->GetAngularOffset();
    const b2Vec2 o = joint->GetLinearOffset();
    const b2Vec2 p = b->GetTransform().p;
    const float c = std::cos(theta), s = std::sin(theta);
    return Vector2f(p.x + c * -o.x - s * -o.y, p.y + s * -o.x + c * -o.y);
}

// Registration ----------------------------------------------------------------------------------

#define OSTRA_REGISTER_JOINT2D(NAME)                                                                            \
    void RegisterClass_##NAME()                                                                                  \
    {                                                                                                            \
        RegisterInitializeClassCallback(NAME::GetClassIDStatic(), &NAME::RegisterClass, nullptr, nullptr, nullptr); \
    }

// Each line defines a RegisterClass_ function for its type. None passes an initialise callback, so
// a type that needs one has to be written out as Joint2D's is.
OSTRA_REGISTER_JOINT2D(DistanceJoint2D)
OSTRA_REGISTER_JOINT2D(SpringJoint2D)
OSTRA_REGISTER_JOINT2D(FixedJoint2D)
OSTRA_REGISTER_JOINT2D(TargetJoint2D)
OSTRA_REGISTER_JOINT2D(HingeJoint2D)
OSTRA_REGISTER_JOINT2D(SliderJoint2D)
OSTRA_REGISTER_JOINT2D(WheelJoint2D)
OSTRA_REGISTER_JOINT2D(FrictionJoint2D)
OSTRA_REGISTER_JOINT2D(RelativeJoint2D)
