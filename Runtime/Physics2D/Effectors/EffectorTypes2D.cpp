/*
 * Implements settings, stored data and physics for five effectors. Area and point group their
 * contacts by body and give each dynamic body one force and one drag; buoyancy and surface go
 * contact by contact; platform acts as a contact begins. Numeric setters and CheckConsistency
 * share one clamp, so values set at run time and values read from storage end in the same ranges.
 * The submerged-area functions give buoyancy the wet area and its world centroid, where lift, flow
 * and drag are applied.
 */
#include <cmath>

#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Engine/Collision/b2Collision.h"
#include "Runtime/Physics2D/Engine/Common/b2Settings.h"
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2Contact.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

IMPLEMENT_OBJECT_SERIALIZE(AreaEffector2D)
IMPLEMENT_OBJECT_SERIALIZE(PointEffector2D)
IMPLEMENT_OBJECT_SERIALIZE(BuoyancyEffector2D)
IMPLEMENT_OBJECT_SERIALIZE(PlatformEffector2D)
IMPLEMENT_OBJECT_SERIALIZE(SurfaceEffector2D)

namespace
{
const float kEffectorMax = 1000000.0f;
const float kEffectorAngleMax = 359.9999f;
const float kEffectorEpsilon = 0.00000011920929f;

// Lower bound first, then the upper; a NaN becomes the lower bound so none reaches the engine.
float ClampEffectorValue(float value, float lo, float hi)
{
    // NaN has to be caught first, since both comparisons below are false for it and would let it
    // through. Infinities need no test: the comparisons turn them into lo or hi.
    if (std::isnan(value))
        return lo;
    return value < lo ? lo : (value > hi ? hi : value);
}

// In radians, as callers add it to radians or hand it to sin and cos. Without a transform the
// effector counts as unrotated.
float EffectorZAngle(const Ostra::Component& component)
{
    Transform* transform = Physics2DHelpers::TransformOf(component);
    return transform != nullptr ? PhysicsUtility2D::ZAngleFromRot(transform->GetRotation()) : 0.0f;
}

// b2Body::ApplyForce with wake: the force and its torque about the centre of mass.
void ApplyEffectorForce(b2Body* body, const b2Vec2& force, const b2Vec2& point)
{
    body->ApplyForce(force, point, true);
}

// The velocity factors of a drag over a step, worked out once an update: 0 where the drag is off.
struct EffectorDragFactors
{
    // Dividing by 1 + stepTime * drag keeps the factor above 0 and below 1 however strong the
    // drag, so velocity shrinks but does not turn round. With a step of 0.02 and drag 5 it is 1 /
    // 1.1, about 0.909; a plain 1 - stepTime * drag would go negative for drag above 50.
    EffectorDragFactors(float stepTime, float drag, float angularDrag)
        : linear(drag > 0.0f ? 1.0f / (1.0f + stepTime * drag) : 0.0f),
          angular(angularDrag > 0.0f ? 1.0f / (1.0f + stepTime * angularDrag) : 0.0f)
    {
    }
    float linear;
    float angular;
};

// The velocity setters wake the body when what is left is not zero and leave static bodies alone.
inline void ApplyEffectorDrag(b2Body* body, const EffectorDragFactors& factors)
{
    if (factors.linear > 0.0f)
        body->SetLinearVelocity(factors.linear * body->GetLinearVelocity());
    if (factors.angular > 0.0f && !body->IsFixedRotation())
        body->SetAngularVelocity(body->GetAngularVelocity() * factors.angular);
}

b2Vec2 EffectorBoxCentre(const b2AABB& box)
{
    return 0.5f * (box.lowerBound + box.upperBound);
}

// The contact's world normal turned to point from the effector's collider to the other one.
b2WorldManifold EffectorWorldManifold(const Effector2D::EffectorContact& entry, b2Vec2& normal)
{
    b2WorldManifold world;
    b2Contact* c = entry.contact;
    const b2Fixture* fa = c->GetFixtureA();
    const b2Fixture* fb = c->GetFixtureB();
    world.Initialize(c->GetManifold(), fa->GetBody()->GetTransform(), fa->GetShape()->m_radius,
                     fb->GetBody()->GetTransform(), fb->GetShape()->m_radius);
    normal = entry.effectorIsFixtureA ? world.normal : -world.normal;
    return world;
}

void SwitchContactOff(b2Contact* contact)
{
    // Stock Box2D enables a contact again at each update, so this flag alone would last one step.
    // The persistent flag is the one that platform's grouping and its early return look at.
    contact->SetEnabled(false);
    contact->SetPersistentlyDisabled(true);
}

// Starts from the fixtures, not from the contact, so a contact set to 0 earlier can get its real
// value back. Stock Box2D takes the square root of the product: 0.4 and 0.9 give 0.6.
float MixedFriction(const b2Contact* c)
{
    return b2MixFriction(c->GetFixtureA()->GetFriction(), c->GetFixtureB()->GetFriction());
}

float MixedRestitution(const b2Contact* c)
{
    return b2MixRestitution(c->GetFixtureA()->GetRestitution(), c->GetFixtureB()->GetRestitution());
}
} // namespace

// AreaEffector2D ---------------------------------------------------------------------------------

AreaEffector2D::AreaEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_Random(0), m_ForceAngle(0.0f), m_ForceMagnitude(10.0f), m_ForceVariation(0.0f),
      m_Drag(0.0f), m_AngularDrag(0.0f), m_ForceTarget(0), m_UseGlobalAngle(false)
{
}

AreaEffector2D::~AreaEffector2D() {}

// Data stored under the name m_ForceDirection loads into m_ForceAngle.
void AreaEffector2D::InitializeClass()
{
    RegisterAllowNameConversion("AreaEffector2D", "m_ForceDirection", "m_ForceAngle");
}

// Repeats the constructor's defaults; the two must change together.
void AreaEffector2D::Reset()
{
    Super::Reset();
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = m_Drag = m_AngularDrag = 0.0f;
    m_ForceTarget = 0;
    m_UseGlobalAngle = false;
}

void AreaEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ForceAngle = ClampEffectorValue(m_ForceAngle, -kEffectorAngleMax, kEffectorAngleMax);
    m_ForceMagnitude = ClampEffectorValue(m_ForceMagnitude, -kEffectorMax, kEffectorMax);
    m_ForceVariation = ClampEffectorValue(m_ForceVariation, -kEffectorMax, kEffectorMax);
    m_Drag = ClampEffectorValue(m_Drag, 0.0f, kEffectorMax);
    m_AngularDrag = ClampEffectorValue(m_AngularDrag, 0.0f, kEffectorMax);
    if (m_ForceTarget > 1)
        m_ForceTarget = 0;
}

template<class TransferFunction>
void AreaEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_UseGlobalAngle, "m_UseGlobalAngle");
    // Pads after the single byte so the floats start aligned. In a binary stream the order and
    // padding of these calls are the layout, so moving a field breaks data already stored.
    transfer.Align();
    transfer.Transfer(m_ForceAngle, "m_ForceAngle");
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Align();
    // Data of version 1 gets the global angle whatever was read. This has to follow the transfer
    // of the field, which would overwrite it.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
        m_UseGlobalAngle = true;
}

// Clamps rather than wraps: 450 is stored as 359.9999, not 90, and NaN as -359.9999.
void AreaEffector2D::SetForceAngle(float degrees)
{
    m_ForceAngle = ClampEffectorValue(degrees, -kEffectorAngleMax, kEffectorAngleMax);
}
void AreaEffector2D::SetForceMagnitude(float magnitude)
{
    m_ForceMagnitude = ClampEffectorValue(magnitude, -kEffectorMax, kEffectorMax);
}
void AreaEffector2D::SetForceVariation(float variation)
{
    m_ForceVariation = ClampEffectorValue(variation, -kEffectorMax, kEffectorMax);
}
void AreaEffector2D::SetDrag(float drag)
{
    m_Drag = ClampEffectorValue(drag, 0.0f, kEffectorMax);
}
void AreaEffector2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampEffectorValue(drag, 0.0f, kEffectorMax);
}

void AreaEffector2D::ContactUpdateCallback(float stepTime)
{
    // Drawn once per update, so all bodies share one strength in this step: magnitude 10,
    // variation 4 and a draw of 0.5 give 12.
    const float m = m_ForceMagnitude + m_ForceVariation * m_Random.GetFloat();
    float a = m_ForceAngle * kDeg2Rad2D;
    if (!m_UseGlobalAngle)
        a += EffectorZAngle(*this);
    const b2Vec2 force(std::cos(a) * m, std::sin(a) * m);
    const EffectorDragFactors drag(stepTime, m_Drag, m_AngularDrag);
    // Must come before the loop: it reorders m_Contacts and sets the runs that index it.
    GroupContacts();
    for (const ContactRun& run : m_Grouping.runs)
    {
        b2Body* body = run.body;
        if (body != nullptr && body->GetType() == b2_dynamicBody)
        {
            b2Vec2 point = body->GetWorldCenter();
            if (m_ForceTarget != 0)
            {
                b2AABB box;
                // The union starts from the first box and grows by the others. Boxes spanning x 0
                // to 1 and 3 to 5 give a centre of 2.5; away from the centre of mass the force
                // also turns the body.
                m_Contacts[run.begin].GetTargetAABB(&box);
                for (uint32_t i = run.begin + 1; i < run.end; ++i)
                {
                    b2AABB other;
                    m_Contacts[i].GetTargetAABB(&other);
                    box.Combine(other);
                }
                point = EffectorBoxCentre(box);
            }
            // ApplyForce gathers the push for the solver while drag scales the velocity at once,
            // so drag damps the motion the body already had and not this push.
            ApplyEffectorForce(body, force, point);
            ApplyEffectorDrag(body, drag);
        }
    }
}

// PointEffector2D --------------------------------------------------------------------------------

PointEffector2D::PointEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_Random(0), m_ForceMagnitude(-10.0f), m_ForceVariation(0.0f), m_DistanceScale(1.0f),
      m_Drag(0.0f), m_AngularDrag(0.0f), m_ForceSource(0), m_ForceTarget(0), m_ForceMode(0)
{
}

PointEffector2D::~PointEffector2D() {}

void PointEffector2D::Reset()
{
    Super::Reset();
    m_ForceMagnitude = -10.0f;
    m_ForceVariation = 0.0f;
    m_DistanceScale = 1.0f;
    m_Drag = m_AngularDrag = 0.0f;
    m_ForceSource = m_ForceTarget = m_ForceMode = 0;
}

void PointEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ForceMagnitude = ClampEffectorValue(m_ForceMagnitude, -kEffectorMax, kEffectorMax);
    m_ForceVariation = ClampEffectorValue(m_ForceVariation, -kEffectorMax, kEffectorMax);
    m_DistanceScale = ClampEffectorValue(m_DistanceScale, 0.0001f, kEffectorMax);
    m_Drag = ClampEffectorValue(m_Drag, 0.0f, kEffectorMax);
    m_AngularDrag = ClampEffectorValue(m_AngularDrag, 0.0f, kEffectorMax);
    if (m_ForceSource > 1)
        m_ForceSource = 0;
    if (m_ForceTarget > 1)
        m_ForceTarget = 0;
    if (m_ForceMode > 2)
        m_ForceMode = 2;
}

template<class TransferFunction>
void PointEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_DistanceScale, "m_DistanceScale");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_ForceSource, "m_ForceSource");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Transfer(m_ForceMode, "m_ForceMode");
    transfer.Align();
}

void PointEffector2D::SetForceMagnitude(float magnitude)
{
    m_ForceMagnitude = ClampEffectorValue(magnitude, -kEffectorMax, kEffectorMax);
}
void PointEffector2D::SetForceVariation(float variation)
{
    m_ForceVariation = ClampEffectorValue(variation, -kEffectorMax, kEffectorMax);
}
void PointEffector2D::SetDistanceScale(float scale)
{
    m_DistanceScale = ClampEffectorValue(scale, 0.0001f, kEffectorMax);
}
void PointEffector2D::SetDrag(float drag)
{
    m_Drag = ClampEffectorValue(drag, 0.0f, kEffectorMax);
}
void PointEffector2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampEffectorValue(drag, 0.0f, kEffectorMax);
}

void PointEffector2D::ContactUpdateCallback(float stepTime)
{
    const float m = m_ForceMagnitude + m_ForceVariation * m_Random.GetFloat();
    const EffectorDragFactors drag(stepTime, m_Drag, m_AngularDrag);
    GroupContacts();
    // Guards m_Contacts[0] below. The random draw is already made, so the sequence moves on each
    // update even with nothing touching.
    if (m_Contacts.empty())
        return;
    b2Vec2 source(0.0f, 0.0f);
    if (m_ForceSource == 0)
    {
        // One contact stands for the whole effector: a non-static effector body gives its own
        // position, otherwise the collider's transform does. With neither, the source stays at the
        // world origin.
        const EffectorContact& first = m_Contacts[0];
        if (first.effectorBody != nullptr && first.effectorBody->GetType() != b2_staticBody)
            source = first.effectorBody->GetPosition();
        else if (Transform* transform = Physics2DHelpers::TransformOf(*first.effectorCollider))
        {
            const Vector3f p = transform->GetPosition();
            source = b2Vec2(p.x, p.y);
        }
    }
    for (const ContactRun& run : m_Grouping.runs)
    {
        b2Body* body = run.body;
        if (body != nullptr && body->GetType() == b2_dynamicBody)
        {
            // Sums become averages after the loop, so more contacts do not mean a harder push:
            // forces (4, 0) and (0, 4) give (2, 2) at the mean of the two points.
            b2Vec2 pointSum(0.0f, 0.0f), forceSum(0.0f, 0.0f);
            int n = 0;
            for (uint32_t i = run.begin; i < run.end; ++i)
            {
                const EffectorContact& entry = m_Contacts[i];
                if (m_ForceSource == 1)
                {
                    b2AABB box;
                    entry.effectorFixture->GetShape()->ComputeAABB(&box, entry.effectorBody->GetTransform(),
                                                                   entry.effectorChildIndex, true);
                    source = EffectorBoxCentre(box);
                }
                b2Vec2 target = body->GetWorldCenter();
                if (m_ForceTarget == 1)
                {
                    b2AABB box;
                    entry.GetTargetAABB(&box);
                    target = EffectorBoxCentre(box);
                }
                pointSum += target;
                b2Vec2 d = target - source;
                float l = d.Length();
                // Too short a distance has no direction to normalize; d is left almost zero, which
                // gives a tiny force and avoids a division by zero.
                if (l < kEffectorEpsilon)
                    l = 0.0f;
                else
                    d = (1.0f / l) * d;
                // Held at 1 or more, so the force does not grow above m close to the source. With
                // m = -10, a distance of 4 and scale 0.5, s is 2: mode 0 gives -10, mode 1 gives
                // -5 and mode 2 gives -2.5.
                const float s = std::max(l * m_DistanceScale, 1.0f);
                b2Vec2 force = d;
                if (m_ForceMode == 0)
                    force = m * d;
                else if (m_ForceMode == 1)
                    force = (m / s) * d;
                else if (m_ForceMode == 2)
                    force = (m / (s * s)) * d;
                forceSum += force;
                ++n;
            }
            const float inverse = 1.0f / (float)n;
            ApplyEffectorForce(body, inverse * forceSum, inverse * pointSum);
            ApplyEffectorDrag(body, drag);
        }
    }
}

// Submerged areas --------------------------------------------------------------------------------

float CalculateCircleSubmergedArea(const b2Transform& xf, const b2Fixture* fixture, float surfaceY, b2Vec2& centroid)
{
    const b2CircleShape* circle = static_cast<const b2CircleShape*>(fixture->GetShape());
    const b2Vec2 c = b2Mul(xf, circle->m_p);
    const float r = circle->m_radius;
    const float l = surfaceY - c.y;
    // Nothing is under water. For a normal radius the tiny number is lost in rounding and the test
    // is l < -r; for a radius of 0 it sends l = 0 out here, before l / r becomes 0 / 0.
    if (l < 1.17549435e-38f - r)
        return 0.0f;
    if (l > r)
    {
        centroid = c;
        return b2_pi * r * r;
    }
    const float r2 = r * r, l2 = l * l;
    // Area of the circle's part below the line. With r = 1 and l = 0 the first term is 0 and the
    // second is pi / 2, half the disc.
    const double area = (double)l * std::sqrt((double)(r2 - l2)) +
                        (double)r2 * (std::asin((double)(l / r)) + 3.14159265358979323846 / 2.0);
    const float a = (float)area;
    if (!(a > 0.0f))
        return 0.0f;
    // The centroid lies straight below the centre: r = 1 and l = 0 put it 0.667 / 1.571, about
    // 0.424, down.
    centroid = b2Vec2(c.x, c.y - (2.0f / 3.0f) * std::pow(r2 - l2, 1.5f) / a);
    return a;
}

float CalculatePolygonSubmergedArea(const b2Transform& xf, const b2Fixture* fixture, float surfaceY, b2Vec2& centroid)
{
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
    const int count = polygon->m_count;
    if (count < 3)
        return 0.0f;
    // Turns world up into the body's frame once, so the vertices can be tested without
    // transforming each of them.
    const b2Vec2 normal = b2MulT(xf.q, b2Vec2(0.0f, 1.0f));
    const float offset = surfaceY - xf.p.y;
    float depths[b2_maxPolygonVertices];
    int entry = -1, exit = -1;
    bool lastSubmerged = false;
    for (int i = 0; i < count; ++i)
    {
        // Signed distance from the surface, negative under water. An unrotated square centred on
        // the origin with corners at y -1 and 1 and a surface at 0 gives -1, -1, 1, 1, counted
        // from its lower left corner.
        depths[i] = b2Dot(normal, polygon->m_vertices[i]) - offset;
        const bool submerged = depths[i] < -kEffectorEpsilon;
        if (i > 0)
        {
            // entry becomes the last dry corner before the wet ones and exit the last wet corner
            // before the dry ones. The closing edge is not looked at here, so the square gets exit
            // = 1 and keeps entry at -1.
            if (submerged && !lastSubmerged)
                entry = i - 1;
            else if (!submerged && lastSubmerged)
                exit = i - 1;
        }
        lastSubmerged = submerged;
    }
    if (entry < 0 && exit < 0)
    {
        if (!lastSubmerged)
            return 0.0f;
        centroid = b2Mul(xf, fixture->GetMassData().center);
        return fixture->GetMassData().area;
    }
    // One index still unset means the crossing lies on the edge from the last corner to the first,
    // so the last corner takes its place: 3 for the square.
    if (entry < 0)
        entry = count - 1;
    else if (exit < 0)
        exit = count - 1;
    const int a2 = (entry + 1) % count, b2 = (exit + 1) % count;
    const b2Vec2* v = polygon->m_vertices;
    // Where each crossed edge meets the surface, as a share of its length. The two ends lie on
    // opposite sides of the threshold, so the divisor is not 0; the square gives 0.5 twice, at
    // (-1, 0) and (1, 0).
    const float inLambda = -depths[entry] / (depths[a2] - depths[entry]);
    const float outLambda = -depths[exit] / (depths[b2] - depths[exit]);
    const b2Vec2 pIn = v[entry] + inLambda * (v[a2] - v[entry]);
    const b2Vec2 pOut = v[exit] + outLambda * (v[b2] - v[exit]);
    float area = 0.0f;
    b2Vec2 sum(0.0f, 0.0f);
    // Triangles fan out from pIn over the wet corners and end at pOut. The square gives two
    // triangles of area 1, so area 2 and a centroid at (0, -0.5).
    b2Vec2 p2 = v[a2];
    // Bounded by the vertex count, so damaged depths cannot keep the fan going.
    for (int i = a2, guard = 0; i != b2 && guard <= count; ++guard)
    {
        i = (i + 1) % count;
        const b2Vec2 p3 = i == b2 ? pOut : v[i];
        const float triangle = 0.5f * b2Cross(p2 - pIn, p3 - pIn);
        area += triangle;
        sum += (triangle / 3.0f) * (pIn + p2 + p3);
        p2 = p3;
    }
    if (!(std::fabs(area) > 0.0f))
        return 0.0f;
    centroid = b2Mul(xf, (1.0f / area) * sum);
    return area;
}

// BuoyancyEffector2D -----------------------------------------------------------------------------

BuoyancyEffector2D::BuoyancyEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_Random(0), m_SurfaceLevel(0.0f), m_Density(2.0f), m_LinearDrag(5.0f),
      m_AngularDrag(5.0f), m_FlowAngle(0.0f), m_FlowMagnitude(0.0f), m_FlowVariation(0.0f)
{
}

BuoyancyEffector2D::~BuoyancyEffector2D() {}

void BuoyancyEffector2D::Reset()
{
    Super::Reset();
    m_SurfaceLevel = 0.0f;
    m_Density = 2.0f;
    m_LinearDrag = m_AngularDrag = 5.0f;
    m_FlowAngle = m_FlowMagnitude = m_FlowVariation = 0.0f;
}

void BuoyancyEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_SurfaceLevel = ClampEffectorValue(m_SurfaceLevel, -kEffectorMax, kEffectorMax);
    m_Density = ClampEffectorValue(m_Density, 0.0f, kEffectorMax);
    m_LinearDrag = ClampEffectorValue(m_LinearDrag, 0.0f, kEffectorMax);
    m_AngularDrag = ClampEffectorValue(m_AngularDrag, 0.0f, kEffectorMax);
    m_FlowAngle = ClampEffectorValue(m_FlowAngle, -kEffectorAngleMax, kEffectorAngleMax);
    m_FlowMagnitude = ClampEffectorValue(m_FlowMagnitude, -kEffectorMax, kEffectorMax);
    m_FlowVariation = ClampEffectorValue(m_FlowVariation, -kEffectorMax, kEffectorMax);
}

template<class TransferFunction>
void BuoyancyEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SurfaceLevel, "m_SurfaceLevel");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_FlowAngle, "m_FlowAngle");
    transfer.Transfer(m_FlowMagnitude, "m_FlowMagnitude");
    transfer.Transfer(m_FlowVariation, "m_FlowVariation");
}

void BuoyancyEffector2D::SetSurfaceLevel(float level)
{
    m_SurfaceLevel = ClampEffectorValue(level, -kEffectorMax, kEffectorMax);
}
void BuoyancyEffector2D::SetDensity(float density)
{
    m_Density = ClampEffectorValue(density, 0.0f, kEffectorMax);
    // Density shifts the level at which a body floats, so a sleeping body has to wake to find its
    // new balance.
    WakeAllContacts();
}
void BuoyancyEffector2D::SetLinearDrag(float drag)
{
    m_LinearDrag = ClampEffectorValue(drag, 0.0f, kEffectorMax);
}
void BuoyancyEffector2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampEffectorValue(drag, 0.0f, kEffectorMax);
}
void BuoyancyEffector2D::SetFlowAngle(float degrees)
{
    m_FlowAngle = ClampEffectorValue(degrees, -kEffectorAngleMax, kEffectorAngleMax);
}
void BuoyancyEffector2D::SetFlowMagnitude(float magnitude)
{
    m_FlowMagnitude = ClampEffectorValue(magnitude, -kEffectorMax, kEffectorMax);
}
void BuoyancyEffector2D::SetFlowVariation(float variation)
{
    m_FlowVariation = ClampEffectorValue(variation, -kEffectorMax, kEffectorMax);
}

void BuoyancyEffector2D::ContactUpdateCallback(float stepTime)
{
    const float flow = m_FlowMagnitude + m_FlowVariation * m_Random.GetFloat();
    // Taken in world axes: the transform's rotation is not added, unlike in the area effector's
    // local mode.
    const float flowAngle = m_FlowAngle * kDeg2Rad2D;
    const b2Vec2 flowDirection(std::cos(flowAngle), std::sin(flowAngle));
    Transform* transform = Physics2DHelpers::TransformOf(*this);
    // The damping caps below divide by stepTime, so zero, negative and NaN steps end here.
    if (transform == nullptr || !(stepTime > 0.0f))
        return;
    // The surface is a level line whatever the transform's rotation: y position 3, y scale 2 and
    // level 0.5 put it at 4.
    const float surfaceY = transform->GetPosition().y + transform->GetWorldScaleLossy().y * m_SurfaceLevel;
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
    for (const EffectorContact& entry : m_Contacts)
    {
        b2Body* body = entry.targetBody;
        const b2Fixture* fixture = entry.targetFixture;
        if (body == nullptr || body->GetType() != b2_dynamicBody || fixture->IsSensor() ||
            fixture->GetMassData().area == 0.0f)
            continue;
        Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(body->GetOwner());
        // With automatic mass a fixture of density 0 adds no weight, so it gets no lift either.
        if (rigidbody != nullptr && rigidbody->GetUseAutoMass() && fixture->GetDensity() == 0.0f)
            continue;
        b2Vec2 centroid(0.0f, 0.0f);
        float area = 0.0f;
        if (fixture->GetType() == b2Shape::e_circle)
            area = CalculateCircleSubmergedArea(body->GetTransform(), fixture, surfaceY, centroid);
        else if (fixture->GetType() == b2Shape::e_polygon)
            area = CalculatePolygonSubmergedArea(body->GetTransform(), fixture, surfaceY, centroid);
        // Shapes other than circles and polygons still have area 0 and leave here; the negated
        // test drops NaN as well.
        if (!(area >= kEffectorEpsilon))
            continue;
        const float gravityScale = rigidbody != nullptr ? rigidbody->GetGravityScale() : body->GetGravityScale();
        // Lift opposes gravity with the weight of the displaced fluid. With density 2, area 1,
        // gravity scale 1 and gravity -9.81 it is 19.62 upward, so a body of mass 1 and that area
        // floats half under.
        const b2Vec2 buoyancy = (-m_Density * area * gravityScale) * b2Vec2(gravity.x, gravity.y);
        const b2Vec2 flowForce = (area * flow) * flowDirection;
        const b2Vec2 c = body->GetWorldCenter();
        const float w = body->GetAngularVelocity();
        const b2Vec2 vt = body->GetLinearVelocity() + b2Vec2(-w * (centroid.y - c.y), w * (centroid.x - c.x));
        b2Vec2 ve(0.0f, 0.0f);
        if (const b2Body* effectorBody = entry.effectorBody)
        {
            const b2Vec2 ce = effectorBody->GetWorldCenter();
            const float we = effectorBody->GetAngularVelocity();
            // The effector's velocity at the same point, so drag acts on motion relative to the
            // fluid and a moving effector carries bodies along.
            ve = effectorBody->GetLinearVelocity() + b2Vec2(-we * (centroid.y - ce.y), we * (centroid.x - ce.x));
        }
        const b2Vec2 u = vt - ve;
        // A force of mass / stepTime times u cancels u in one step; the cap at that value keeps
        // strong drag from reversing the motion. Mass 1 and a step of 0.02 cap it at 50, so area 2
        // with drag 5 uses 10.
        const b2Vec2 drag = -std::min(body->GetMass() / stepTime, area * m_LinearDrag) * u;
        const b2Vec2 force = buoyancy + flowForce + drag;
        // ApplyForce wakes the body, so a force this small is dropped to let a resting body fall
        // asleep.
        if (force.LengthSquared() > b2_linearSleepTolerance * b2_linearSleepTolerance)
            ApplyEffectorForce(body, force, centroid);
        // Box2D reports inertia about the body's origin; taking away mass times the squared offset
        // moves it to the centre of mass. Inertia 5, mass 2 and an offset of 1 leave 3.
        const float inertia = body->GetInertia() - body->GetMass() * b2Dot(body->GetLocalCenter(), body->GetLocalCenter());
        const float torque = -w * std::min(inertia / stepTime, area * m_AngularDrag);
        if (torque * torque > b2_angularSleepTolerance * b2_angularSleepTolerance)
            body->ApplyTorque(torque, true);
    }
}

// PlatformEffector2D -----------------------------------------------------------------------------

PlatformEffector2D::PlatformEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_UseOneWay(true), m_UseOneWayGrouping(false), m_UseSideFriction(false),
      m_UseSideBounce(false), m_SurfaceArc(180.0f), m_SideArc(1.0f)
{
}

PlatformEffector2D::~PlatformEffector2D() {}

void PlatformEffector2D::InitializeClass()
{
    RegisterAllowNameConversion("PlatformEffector2D", "m_OneWay", "m_UseOneWay");
    RegisterAllowNameConversion("PlatformEffector2D", "m_SideFriction", "m_UseSideFriction");
    RegisterAllowNameConversion("PlatformEffector2D", "m_SideBounce", "m_UseSideBounce");
    RegisterAllowNameConversion("PlatformEffector2D", "m_SideAngleVariance", "m_SideArc");
}

void PlatformEffector2D::Reset()
{
    Super::Reset();
    m_UseOneWay = true;
    m_UseOneWayGrouping = m_UseSideFriction = m_UseSideBounce = false;
    m_SurfaceArc = 180.0f;
    m_SideArc = 1.0f;
}

void PlatformEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_SurfaceArc = std::isfinite(m_SurfaceArc) ? ClampEffectorValue(m_SurfaceArc, 0.0f, 360.0f) : 0.0f;
    m_SideArc = std::isfinite(m_SideArc) ? ClampEffectorValue(m_SideArc, 0.0f, 180.0f) : 0.0f;
}

template<class TransferFunction>
void PlatformEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseOneWay, "m_UseOneWay");
    transfer.Transfer(m_UseOneWayGrouping, "m_UseOneWayGrouping");
    transfer.Align();
    transfer.Transfer(m_SurfaceArc, "m_SurfaceArc");
    transfer.Transfer(m_UseSideFriction, "m_UseSideFriction");
    transfer.Transfer(m_UseSideBounce, "m_UseSideBounce");
    transfer.Align();
    transfer.Transfer(m_SideArc, "m_SideArc");
}

// This and the setters below end in RecalculateContacts, because a contact's state is decided at
// begin and would otherwise keep the old setting.
void PlatformEffector2D::SetUseOneWay(bool use)
{
    m_UseOneWay = use;
    RecalculateContacts();
}
void PlatformEffector2D::SetUseOneWayGrouping(bool use)
{
    m_UseOneWayGrouping = use;
    RecalculateContacts();
}
void PlatformEffector2D::SetUseSideFriction(bool use)
{
    m_UseSideFriction = use;
    RecalculateContacts();
}
void PlatformEffector2D::SetUseSideBounce(bool use)
{
    m_UseSideBounce = use;
    RecalculateContacts();
}
void PlatformEffector2D::SetSurfaceArc(float degrees)
{
    m_SurfaceArc = ClampEffectorValue(degrees, 0.0f, 360.0f);
    RecalculateContacts();
}
void PlatformEffector2D::SetSideArc(float degrees)
{
    m_SideArc = ClampEffectorValue(degrees, 0.0f, 180.0f);
    RecalculateContacts();
}

void PlatformEffector2D::RecalculateContacts()
{
    // The touching pairs begin anew at the next step and are decided under the current settings.
    // Each destruction ends its contact, which takes it off the list: work on a copy.
    b2World* world = GetPhysicsWorld2D();
    // Contacts must not be destroyed while the world is locked inside a step, so then just the
    // base version runs.
    if (world != nullptr && !world->IsLocked() && !m_Contacts.empty())
    {
        std::vector<b2Contact*> contacts;
        for (const EffectorContact& entry : m_Contacts)
            contacts.push_back(entry.contact);
        for (b2Contact* contact : contacts)
        {
            bool stillRecorded = false;
            // Destroying a contact runs callbacks that may remove other entries. The pointer is
            // therefore looked up in the live list, and just compared, before use, so a contact
            // already gone is not destroyed twice.
            for (const EffectorContact& entry : m_Contacts)
                stillRecorded = stillRecorded || entry.contact == contact;
            if (stillRecorded)
                world->GetContactManager().Destroy(contact);
        }
        ClearContacts();
    }
    Super::RecalculateContacts();
}

// Lets one switched-off contact decide for the body: if the target has another contact with this
// effector that is persistently off, this one goes off too. A contact that began earlier and
// stayed on is not changed.
void PlatformEffector2D::GroupOneWayContact(EffectorContact& entry) const
{
    for (b2ContactEdge* edge = entry.targetBody->GetContactList(); edge != nullptr; edge = edge->next)
    {
        b2Contact* other = edge->contact;
        if (other == entry.contact || !other->IsPersistentlyDisabled())
            continue;
        for (b2Fixture* fixture : {other->GetFixtureA(), other->GetFixtureB()})
        {
            Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
            if (collider != nullptr && collider->GetUsedByEffector() && Effector2D::FindEffector(collider) == this)
            {
                SwitchContactOff(entry.contact);
                return;
            }
        }
    }
}

void PlatformEffector2D::CalculateContactState(EffectorContact& entry) const
{
    b2Contact* contact = entry.contact;
    if (!m_UseOneWay && m_UseSideFriction && m_UseSideBounce)
        return;
    // Runs before the angle test, so a body already passing through one part is not caught by
    // another whose normal would be accepted; the next test then returns at once.
    if (m_UseOneWayGrouping)
        GroupOneWayContact(entry);
    if (contact->IsPersistentlyDisabled())
        return;
    // An arc of 0 needs its own case: the cosine below would be 1, and a normal pointing straight
    // up would not be less than it.
    if (m_UseOneWay && m_SurfaceArc < kEffectorEpsilon)
    {
        SwitchContactOff(contact);
        return;
    }
    b2Vec2 n;
    EffectorWorldManifold(entry, n);
    const float theta = EffectorZAngle(*this);
    const b2Vec2 up(-std::sin(theta), std::cos(theta));
    const b2Vec2 right(std::cos(theta), std::sin(theta));
    // Keeps a contact whose normal lies within half the arc of up. With an arc of 60 the limit is
    // cos 30, 0.866, so a normal 45 degrees off gives 0.707 and the contact goes off.
    if (m_UseOneWay && b2Dot(n, up) < std::cos(m_SurfaceArc * 0.5f * kDeg2Rad2D))
    {
        SwitchContactOff(contact);
        return;
    }
    if (m_UseSideFriction && m_UseSideBounce)
        return;
    const float s = b2Dot(n, right);
    const float side = std::cos(m_SideArc * 0.5f * kDeg2Rad2D);
    // Normals near left or near right count as sides. The default arc of 1 gives a limit of cos
    // 0.5 degrees, about 0.99996, so the normal has to lie almost along the platform's right axis.
    if (s < -side || s > side)
    {
        if (!m_UseSideFriction)
            contact->SetFriction(0.0f);
        if (!m_UseSideBounce)
            contact->SetRestitution(0.0f);
    }
    else
    {
        contact->SetFriction(MixedFriction(contact));
        contact->SetRestitution(MixedRestitution(contact));
    }
}

// SurfaceEffector2D ------------------------------------------------------------------------------

SurfaceEffector2D::SurfaceEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_Random(0), m_Speed(1.0f), m_SpeedVariation(0.0f), m_ForceScale(0.1f),
      m_UseContactForce(false), m_UseFriction(true), m_UseBounce(true)
{
}

SurfaceEffector2D::~SurfaceEffector2D() {}

void SurfaceEffector2D::Reset()
{
    Super::Reset();
    m_Speed = 1.0f;
    m_SpeedVariation = 0.0f;
    m_ForceScale = 0.1f;
    m_UseContactForce = false;
    m_UseFriction = m_UseBounce = true;
}

void SurfaceEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Speed = ClampEffectorValue(m_Speed, -kEffectorMax, kEffectorMax);
    m_SpeedVariation = ClampEffectorValue(m_SpeedVariation, -kEffectorMax, kEffectorMax);
    // Above 1 an impulse would overshoot the target speed.
    m_ForceScale = ClampEffectorValue(m_ForceScale, 0.0f, 1.0f);
}

template<class TransferFunction>
void SurfaceEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_SpeedVariation, "m_SpeedVariation");
    transfer.Transfer(m_ForceScale, "m_ForceScale");
    transfer.Transfer(m_UseContactForce, "m_UseContactForce");
    transfer.Transfer(m_UseFriction, "m_UseFriction");
    transfer.Transfer(m_UseBounce, "m_UseBounce");
    transfer.Align();
}

void SurfaceEffector2D::SetSpeed(float speed)
{
    m_Speed = ClampEffectorValue(speed, -kEffectorMax, kEffectorMax);
}
void SurfaceEffector2D::SetSpeedVariation(float variation)
{
    m_SpeedVariation = ClampEffectorValue(variation, -kEffectorMax, kEffectorMax);
}
void SurfaceEffector2D::SetForceScale(float scale)
{
    m_ForceScale = ClampEffectorValue(scale, 0.0f, 1.0f);
}
void SurfaceEffector2D::SetUseFriction(bool use)
{
    m_UseFriction = use;
    UpdateFrictionBounceContacts();
}
void SurfaceEffector2D::SetUseBounce(bool use)
{
    m_UseBounce = use;
    UpdateFrictionBounceContacts();
}

void SurfaceEffector2D::UpdateFrictionBounceContacts()
{
    for (EffectorContact& entry : m_Contacts)
    {
        entry.contact->SetFriction(m_UseFriction ? MixedFriction(entry.contact) : 0.0f);
        entry.contact->SetRestitution(m_UseBounce ? MixedRestitution(entry.contact) : 0.0f);
    }
}

void SurfaceEffector2D::BeginContactCallback(EffectorContact& entry)
{
    if (!m_UseFriction)
        entry.contact->SetFriction(0.0f);
    if (!m_UseBounce)
        entry.contact->SetRestitution(0.0f);
}

void SurfaceEffector2D::ContactUpdateCallback(float)
{
    for (EffectorContact& entry : m_Contacts)
    {
        b2Vec2 n;
        const b2WorldManifold world = EffectorWorldManifold(entry, n);
        // Drawn for each contact, before the body test, so contacts in one step can differ in
        // speed and skipped ones use up a draw too.
        const float u = m_Speed + m_SpeedVariation * m_Random.GetFloat();
        b2Body* body = entry.targetBody;
        if (body == nullptr || body->GetType() != b2_dynamicBody)
            continue;
        const b2Vec2 point = m_UseContactForce ? world.points[0] : body->GetWorldCenter();
        body->SetAwake(true);
        if (!body->IsAwake())
            continue;
        // The normal turned clockwise: on a top surface with n = (0, 1) it is (1, 0), so a
        // positive speed carries bodies right, and on the right side it points down.
        const b2Vec2 t(n.y, -n.x);
        const float vt = b2Dot(t, body->GetLinearVelocity());
        // Speed 1, a body at rest, scale 0.1 and mass 2 give an impulse of 0.2, which adds 0.1 of
        // speed and leaves a gap of 0.9. The velocity changes at once, so a second contact of the
        // same body sees the smaller gap.
        body->ApplyLinearImpulse(((u - vt) * m_ForceScale * body->GetMass()) * t, point, true);
    }
}

// Each use defines one RegisterClass_ function. INIT is the class's InitializeClass where stored
// field names have to be mapped, and null elsewhere.
#define OSTRA_REGISTER_EFFECTOR2D(NAME, INIT)                                                                        \
    void RegisterClass_##NAME()                                                                                      \
    {                                                                                                                \
        RegisterInitializeClassCallback(NAME::GetClassIDStatic(), &NAME::RegisterClass, INIT, nullptr, nullptr);     \
    }

OSTRA_REGISTER_EFFECTOR2D(AreaEffector2D, &AreaEffector2D::InitializeClass)
OSTRA_REGISTER_EFFECTOR2D(PointEffector2D, nullptr)
OSTRA_REGISTER_EFFECTOR2D(BuoyancyEffector2D, nullptr)
OSTRA_REGISTER_EFFECTOR2D(PlatformEffector2D, &PlatformEffector2D::InitializeClass)
OSTRA_REGISTER_EFFECTOR2D(SurfaceEffector2D, nullptr)
