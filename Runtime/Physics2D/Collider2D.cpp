/*
 * Builds box, circle and edge collider components into fixtures on a b2Body and keeps those
 * fixtures in step with settings and transform. The base class picks the body and a matrix into
 * its space; a subclass's CreateInternal makes the shape there and hands it to FinalizeCreate,
 * which attaches it and records the matrix and scale used. Geometry changes go through
 * RecreateCollider, which destroys and rebuilds, while material and density changes are written to
 * the live fixtures. m_Fixtures is the central state: when it is empty the collider has no body,
 * otherwise the first entry tells which body it is on. TransformChanged compares the recorded
 * matrix and scale with fresh ones to decide whether a rebuild is needed.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2Contact.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Shapes/b2ChainShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"
#include "Runtime/Sprites/Polygon2D.h"

IMPLEMENT_OBJECT_SERIALIZE(Collider2D)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)
IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)
IMPLEMENT_OBJECT_SERIALIZE(EdgeCollider2D)

namespace
{
// Upper clamp for both density and circle radius.
const float kColliderMaxValue = 1000000.0f;
// Lower bound for box sides and circle radius, so a zero or negative size still stores a positive
// value.
const float kMinSize = 0.0001f;
// A squared distance, compared with b2DistanceSquared: edge points within about 0.0071 units of
// the last kept one are merged.
const float kEdgeWeld = 0.00005025f;

// Treats the point as having z = 0 and drops the resulting z, so a 3D tilt flattens the shape onto
// the XY plane instead of failing.
b2Vec2 MapPoint(const Matrix4x4f& m, float x, float y)
{
    return b2Vec2(m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3), m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3));
}

// Unit scale keeps this a rigid transform: it rotates first, then translates.
Matrix4x4f RotationTranslation(const Quaternionf& q, const Vector3f& t)
{
    Matrix4x4f m;
    m.SetTRS(t, q, Vector3f(1.0f, 1.0f, 1.0f));
    return m;
}

void ColliderTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->TransformChanged(data.GetInt());
}

void ColliderSetPolygonHandler(Object* receiver, int, MessageData& data)
{
    // The pointer is cast without a type check, so the sender must pass a Polygon2D;
    // InitializeClass registers this handler with the matching parameter type.
    static_cast<Collider2D*>(receiver)->SetPolygon2D(static_cast<const Polygon2D*>(data.GetPointer()));
}

void ColliderLayerChangedHandler(Object* receiver, int, MessageData&)
{
    // A layer change affects which pairs may collide but not the geometry, so the fixtures are
    // refiltered rather than rebuilt.
    static_cast<Collider2D*>(receiver)->RecalculateContacts();
}

// Positive when b lies counter-clockwise from a; the hull walk and the area sum below both depend
// on this sign.
float Cross(const b2Vec2& a, const b2Vec2& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace

// Decides whether points can form a solid convex polygon: near-duplicates are welded, a convex
// hull is wrapped around the rest, and its edges and area are tested. Input order does not matter,
// because the hull is computed from scratch, so corners reversed by a mirroring scale still pass.
bool ValidatePolygonShape(const b2Vec2* points, int count)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    b2Vec2 kept[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
        bool unique = true;
        // The limit is a squared distance, so points closer than 0.0025 units count as one. A box
        // 0.002 wide welds its four corners into two and is rejected below.
        for (int j = 0; j < n && unique; ++j)
            unique = b2DistanceSquared(points[i], kept[j]) >= 0.00000625f;
        if (unique)
            kept[n++] = points[i];
    }
    if (n < 3)
        return false;
    // The rightmost point, and the lowest of those on a tie, is certain to be a hull corner, which
    // gives the walk a valid place to begin and end.
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int hull[b2_maxPolygonVertices];
    int m = 0;
    int h = start;
    // Gift wrapping: from corner h, find the point e that has no other point to the right of the
    // line h to e, then move there. This walks the hull counter-clockwise until it returns to the
    // start.
    for (;;)
    {
        // Stops the walk from writing past hull, and from looping forever should rounding keep it
        // from coming back to the start.
        if (m == b2_maxPolygonVertices)
            return false;
        hull[m++] = h;
        int e = 0;
        for (int j = 1; j < n; ++j)
        {
            // The candidate starts at index 0, which may be h itself; a zero-length r has no
            // direction to compare, so the next point takes its place.
            if (e == h)
            {
                e = j;
                continue;
            }
            const b2Vec2 r = kept[e] - kept[h], v = kept[j] - kept[h];
            const float c = Cross(r, v);
            // A negative cross product means j lies to the right of the current candidate. On a
            // straight line the farther point wins, which leaves points in the middle of an edge
            // out of the hull.
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
                e = j;
        }
        h = e;
        if (e == start)
            break;
    }
    // Points on one line give a hull of two: out to the far end and back.
    if (m < 3)
        return false;
    // Measuring triangles from the average corner rather than the world origin keeps the products
    // small, so a little polygon far from the origin does not lose its area to rounding. A unit
    // square sums four triangles of 0.25 to 1.
    b2Vec2 reference(0.0f, 0.0f);
    for (int i = 0; i < m; ++i)
        reference += kept[hull[i]];
    reference *= 1.0f / (float)m;
    float area = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const b2Vec2& a = kept[hull[i]];
        const b2Vec2& b = kept[hull[(i + 1) % m]];
        if (b2DistanceSquared(a, b) <= 0.000000000000014210855f)
            return false;
        area += 0.5f * Cross(a - reference, b - reference);
    }
    // Very large coordinates can overflow the area to infinity or NaN, which the finite test turns
    // into a rejection.
    return std::isfinite(area) && area > 0.00000011920929f;
}

// Collider2D ---------------------------------------------------------------------------------------------

Collider2D::Collider2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Offset(0.0f, 0.0f), m_Density(1.0f), m_IsTrigger(false), m_UsedByEffector(false),
      m_ErrorState(kNoError), m_CreationScale(0.0f, 0.0f, 0.0f), m_InManager(false)
{
    m_CreationMatrix.SetIdentity();
}

Collider2D::~Collider2D()
{
    // A collider freed without deactivation must not leave fixtures naming it.
    Cleanup(false);
}

// Restores the settings alone; fixtures already attached are not touched here and keep their old
// values until the next rebuild.
void Collider2D::Reset()
{
    Super::Reset();
    m_Density = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN is tested first because it fails both comparisons and would slip through the clamp.
    // Negative values become 0 and infinity becomes the maximum.
    m_Density = std::isnan(m_Density) ? 1.0f : (m_Density < 0.0f ? 0.0f : (m_Density > kColliderMaxValue ? kColliderMaxValue : m_Density));
    if (!Physics2DHelpers::IsFiniteVector(m_Offset))
        m_Offset = Vector2f(0.0f, 0.0f);
}

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    // The two bools before this leave the stream at an odd position, so it is padded before the
    // floats of m_Offset.
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset");
}

// Loaded values do not reach existing fixtures by themselves, so an active collider is rebuilt
// with its collisions suspended rather than removed. The body is then woken to react to the new
// shape; a collider that ended up on a static body or without fixtures has nothing to wake.
void Collider2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsActive() && (mode == 0 || (mode & 0x4) != 0 || (mode & 0x10) != 0))
    {
        RecreateCollider(true, nullptr);
        if (Rigidbody2D* rigidbody = GetAttachedRigidbody(false))
            rigidbody->SetSleeping(false);
    }
}

// AwakeFromLoad may already have built the fixtures, so the empty check prevents a second set.
// m_InManager is also what lets TransformChanged act.
void Collider2D::AddToManager()
{
    m_InManager = true;
    if (m_Fixtures.empty())
        CreateInternal(nullptr);
}

void Collider2D::RemoveFromManager()
{
    m_InManager = false;
    Cleanup(false);
}

// Fixtures are taken down first, then the manager drops both the collision records and the ignore
// pairs that name this collider.
void Collider2D::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup(false);
    if (Physics2DManager* manager = GetPhysicsManager2D())
    {
        manager->DestroyColliderCollisions(this);
        manager->DestroyColliderIgnoreCollisions(this);
    }
}

// Gate at the head of each CreateInternal. A locked world is in the middle of a step and cannot
// take new fixtures. A refusal here leaves the collider without new fixtures and sets no error
// state.
bool Collider2D::CanCreate() const
{
    b2World* world = GetPhysicsWorld2D();
    return GetGameObjectPtr() != nullptr && IsActive() && GetEnabled() && world != nullptr && !world->IsLocked() &&
           Physics2DHelpers::TransformOf(*this) != nullptr;
}

// Rebuilds the fixtures from current settings. Passing a rigidbody as ignored makes the body
// search treat it as absent, so the collider lands on the next one up or on the ground body. A
// disabled or inactive collider is only cleaned up.
void Collider2D::RecreateCollider(bool keepCollisions, Rigidbody2D* ignored)
{
    // Must come before Cleanup: the contact list is reached through the fixtures, and a body
    // resting on this one would otherwise stay asleep after its support changed.
    WakeAllBodyContacts();
    const bool live = GetEnabled() && IsActive();
    Cleanup(live && keepCollisions);
    if (live)
        CreateInternal(ignored);
}

// Detaches and destroys the fixtures. When the world is locked it returns early with everything
// intact; a following CreateInternal is then refused by CanCreate as well, so no duplicate
// fixtures appear.
void Collider2D::Cleanup(bool keepCollisions)
{
    if (!m_Fixtures.empty())
    {
        b2Body* body = m_Fixtures[0]->GetBody();
        b2World* world = body->GetWorld();
        // The engine refuses changes inside its step; such a collider is rebuilt later.
        if (world->IsLocked())
            return;
        // Set while the contacts still exist, since destroying a fixture also destroys its
        // contacts. Suspended marks collisions that a rebuild is expected to pick up again.
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->SetColliderCollisions(this, keepCollisions ? Collision2D::kSuspended : Collision2D::kRemoved);
        const bool dynamicOwner = body->GetType() != b2_staticBody;
        for (b2Fixture* fixture : m_Fixtures)
            body->DestroyFixture(fixture, false);
        // Mass is recomputed once after all fixtures are gone; a static body has no mass to
        // update.
        if (dynamicOwner)
            body->ResetMassData();
        m_Fixtures.clear();
        PhysicsUtility2D::FlushPendingContacts();
    }
    // Reached also when there were no fixtures, so an error left by a failed creation is cleared
    // before the next attempt.
    m_ErrorState = kNoError;
    m_CreationMatrix.SetIdentity();
}

// Chooses the body for this collider and the matrix from collider space to body space. The order
// is the rigidbody on this object, then the nearest usable one among the ancestors, then the
// ground body. Only z rotation is taken out, because a 2D body can turn about no other axis; scale
// stays in the matrix and so ends up in the shape.
void Collider2D::CalculateColliderTransformation(b2Body** body, Matrix4x4f& matrix, Rigidbody2D* ignored) const
{
    Transform* transform = Physics2DHelpers::TransformOf(*this);
    *body = GetPhysicsGroundBody2D();
    matrix.SetIdentity();
    if (transform == nullptr)
        return;
    const Matrix4x4f world = transform->GetLocalToWorldMatrix();
    GameObject* go = GetGameObjectPtr();
    Rigidbody2D* own = go != nullptr ? static_cast<Rigidbody2D*>(go->QueryComponentExactTypeImplementation(
                                           Rigidbody2D::GetClassIDStatic()))
                                     : nullptr;
    if (own != nullptr && own != ignored && own->IsActive() && own->GetBody() != nullptr)
    {
        // The body sits at this very transform, so translation is dropped and the z rotation
        // undone. For an object at (5, 3), turned 90 degrees and scaled by 2, local (1, 0) becomes
        // (0, 2) in world axes and then (2, 0) in body space.
        Matrix4x4f noTranslation = world;
        noTranslation.Get(0, 3) = noTranslation.Get(1, 3) = noTranslation.Get(2, 3) = 0.0f;
        const Quaternionf z = PhysicsUtility2D::ZRotFromFullRot(transform->GetRotation());
        matrix = RotationTranslation(Inverse(z), Vector3f(0.0f, 0.0f, 0.0f)) * noTranslation;
        *body = own->GetBody();
        return;
    }
    for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        GameObject* parentObject = parent->GetGameObjectPtr();
        Rigidbody2D* rigidbody = parentObject != nullptr ? static_cast<Rigidbody2D*>(
                                                               parentObject->QueryComponentExactTypeImplementation(
                                                                   Rigidbody2D::GetClassIDStatic()))
                                                         : nullptr;
        // An inactive, bodiless or ignored rigidbody does not end the search; the walk goes on to
        // the next ancestor.
        if (rigidbody == nullptr || rigidbody == ignored || !rigidbody->IsActive() || rigidbody->GetBody() == nullptr)
            continue;
        const Quaternionf z = PhysicsUtility2D::ZRotFromFullRot(parent->GetRotation());
        const Quaternionf inverse = Inverse(z);
        const Vector3f p = parent->GetPosition();
        // Inverting a rotation and translation needs the position rotated back and negated. With
        // an unrotated parent at (10, 0) and this object at (12, 1), the local origin maps to (2,
        // 1).
        const Vector3f back = RotateVectorByQuat(inverse, p);
        matrix = RotationTranslation(inverse, Vector3f(-back.x, -back.y, -back.z)) * world;
        *body = rigidbody->GetBody();
        return;
    }
    // Shapes on the ground body are expressed directly in world coordinates, so any movement of
    // the object changes this matrix.
    matrix = world;
}

b2Body* Collider2D::GetAttachedBody() const
{
    return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody();
}

// Answers from the live fixtures when they are on a non-static body. With search set it falls back
// to walking up from this object and returns the first Rigidbody2D found, even an inactive one
// that CalculateColliderTransformation would pass over.
Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    b2Body* body = GetAttachedBody();
    if (body != nullptr && body->GetType() != b2_staticBody && body->GetOwner() != nullptr)
        return static_cast<Rigidbody2D*>(body->GetOwner());
    if (!search)
        return nullptr;
    Transform* transform = Physics2DHelpers::TransformOf(*this);
    for (; transform != nullptr; transform = transform->GetParent())
    {
        GameObject* go = transform->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        if (Ostra::Component* rigidbody = go->QueryComponentExactTypeImplementation(Rigidbody2D::GetClassIDStatic()))
            return static_cast<Rigidbody2D*>(rigidbody);
    }
    return nullptr;
}

// Last step of each CreateInternal: fills in the shared fixture settings and attaches one fixture
// from def.shape, or one per entry when shapes is given. Box2D clones the shape into the fixture,
// which is why callers can pass shapes that live on their stack.
void Collider2D::FinalizeCreate(const Matrix4x4f& matrix, b2FixtureDef& def, b2Body* body,
                                const std::vector<b2Shape*>* shapes)
{
    if (body == nullptr || !IsActive() || !GetEnabled())
        return;
    GetColliderMaterialState(def.friction, def.restitution);
    Rigidbody2D* rigidbody = body->GetType() != b2_staticBody ? static_cast<Rigidbody2D*>(body->GetOwner()) : nullptr;
    // m_Density counts only under auto mass; otherwise every fixture gets density 1, which is why
    // SetDensity refuses in that case.
    def.density = rigidbody != nullptr && rigidbody->GetUseAutoMass() ? m_Density : 1.0f;
    // Lets engine callbacks and queries get from a fixture back to its collider, so fixtures must
    // not outlive this object.
    def.userData = this;
    def.isSensor = m_IsTrigger;
    if (shapes != nullptr)
    {
        for (b2Shape* shape : *shapes)
        {
            b2FixtureDef copy = def;
            copy.shape = shape;
            if (b2Fixture* fixture = body->CreateFixture(&copy, false))
                m_Fixtures.push_back(fixture);
        }
    }
    else if (b2Fixture* fixture = body->CreateFixture(&def, true))
        m_Fixtures.push_back(fixture);
    body->ResetMassData();
    // TransformChanged compares against these two values. The scale is that of the rigidbody's
    // transform, not the collider's own, and is (1, 1, 1) on a static body; both places must
    // derive it the same way.
    m_CreationMatrix = matrix;
    Transform* owner = rigidbody != nullptr ? Physics2DHelpers::TransformOf(*rigidbody) : nullptr;
    m_CreationScale = owner != nullptr ? owner->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

// Falls back from the collider's own material to the project default, and then to fixed values, so
// both outputs are set on every path.
void Collider2D::GetColliderMaterialState(float& friction, float& bounciness) const
{
    PhysicsMaterial2D* material = m_Material;
    if (material == nullptr)
        if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
            material = settings->GetDefaultMaterial();
    friction = material != nullptr ? material->GetFriction() : 0.4f;
    bounciness = material != nullptr ? material->GetBounciness() : 0.0f;
}

void Collider2D::UpdateColliderMaterialState()
{
    float friction, bounciness;
    GetColliderMaterialState(friction, bounciness);
    for (b2Fixture* fixture : m_Fixtures)
    {
        fixture->SetFriction(friction);
        fixture->SetRestitution(bounciness);
    }
}

void Collider2D::RecalculateContacts()
{
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    // A sleeping body is woken so the new filtering takes effect without waiting for something
    // else to disturb it.
    if (b2Body* body = GetAttachedBody())
        body->SetAwake(true);
}

// Walks the contacts of the whole body, not just those of this collider, and wakes both sides of
// each contact that is not persistently disabled.
void Collider2D::WakeAllBodyContacts()
{
    b2Body* body = GetAttachedBody();
    if (body == nullptr)
        return;
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
        if (!edge->contact->IsPersistentlyDisabled())
        {
            edge->contact->GetFixtureA()->GetBody()->SetAwake(true);
            edge->contact->GetFixtureB()->GetBody()->SetAwake(true);
        }
}

// Works only while attached to a rigidbody with auto mass. A collider without fixtures has no
// attached rigidbody, so it also gets the warning and m_Density stays as it was.
void Collider2D::SetDensity(float density)
{
    Rigidbody2D* rigidbody = GetAttachedRigidbody(false);
    if (rigidbody == nullptr || !rigidbody->GetUseAutoMass())
    {
        DebugStringToFile("Density cannot be set on the collider unless it is attached to a rigid-body that is using "
                          "auto-mass.",
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    m_Density = std::isnan(density) ? 0.0f : (density < 0.0f ? 0.0f : (density > kColliderMaxValue ? kColliderMaxValue : density));
    for (b2Fixture* fixture : m_Fixtures)
        fixture->SetDensity(m_Density);
    if (b2Body* body = GetAttachedBody())
    {
        // Changing a fixture's density does not update the body's mass in Box2D; it has to be
        // recomputed explicitly.
        body->ResetMassData();
        body->SetAwake(true);
    }
}

void Collider2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    if (material == m_Material)
        return;
    m_Material = material;
    // Friction and restitution can be changed on live fixtures, so no rebuild is needed and
    // contacts survive.
    UpdateColliderMaterialState();
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    // The trigger flag reaches the engine only through def.isSensor in FinalizeCreate, so the
    // fixtures have to be made again.
    RecreateCollider(true, nullptr);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    const float dx = offset.x - m_Offset.x, dy = offset.y - m_Offset.y;
    // Non-finite offsets and changes too small to matter are dropped, which avoids a costly
    // rebuild. Squared lengths are compared to save a square root.
    if (!Physics2DHelpers::IsFiniteVector(offset) || dx * dx + dy * dy <= Vector2f::epsilon * Vector2f::epsilon)
        return;
    m_Offset = offset;
    RecreateCollider(true, nullptr);
}

// World-space box around all fixtures, or a zero-sized box at the transform when there are none.
// The result is flat in z.
AABB Collider2D::GetBounds() const
{
    Transform* transform = Physics2DHelpers::TransformOf(*this);
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    if (m_Fixtures.empty())
        return AABB(position, Vector3f(0.0f, 0.0f, 0.0f));
    // Starting from an inverted infinite box lets the first child set all four limits.
    float minX = std::numeric_limits<float>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (b2Fixture* fixture : m_Fixtures)
    {
        const b2Shape* shape = fixture->GetShape();
        for (int32_t child = 0; child < shape->GetChildCount(); ++child)
        {
            b2AABB box;
            shape->ComputeAABB(&box, fixture->GetBody()->GetTransform(), child, false);
            minX = std::min(minX, box.lowerBound.x);
            minY = std::min(minY, box.lowerBound.y);
            maxX = std::max(maxX, box.upperBound.x);
            maxY = std::max(maxY, box.upperBound.y);
        }
    }
    // AABB takes a centre and half sizes: x limits of 1 and 5 give centre 3 and extent 2.
    return AABB(Vector3f((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, position.z),
                Vector3f((maxX - minX) * 0.5f, (maxY - minY) * 0.5f, 0.0f));
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    for (b2Fixture* fixture : m_Fixtures)
        if (fixture->TestPoint(b2Vec2(point.x, point.y)))
            return true;
    return false;
}

bool Collider2D::IsTouching(const Collider2D* other) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    return other != nullptr && other != this && manager != nullptr && manager->IsTouching(this, other);
}

bool Collider2D::IsTouchingLayers(int layerMask) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr && manager->IsTouchingLayers(this, layerMask);
}

int Collider2D::Raycast(const Vector2f& direction, float distance, int layerMask, float minDepth, float maxDepth,
                        QueryHit2D* hits, int capacity) const
{
    if (hits == nullptr || capacity <= 0)
        return 0;
    Transform* transform = Physics2DHelpers::TransformOf(*this);
    // The ray starts at the collider's offset point in world space, not at the transform's origin.
    const Vector3f start = transform != nullptr ? transform->TransformPoint(Vector3f(m_Offset.x, m_Offset.y, 0.0f))
                                                : Vector3f(m_Offset.x, m_Offset.y, 0.0f);
    return Physics2DQueries::Raycast(Vector2f(start.x, start.y), direction, distance, layerMask, minDepth, maxDepth, this,
                                     true, hits, capacity);
}

int Collider2D::Cast(const Vector2f& direction, float distance, bool ignoreBody, QueryHit2D* hits, int capacity) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    if (hits == nullptr || capacity <= 0 || m_Fixtures.empty() || manager == nullptr)
        return 0;
    GameObject* go = GetGameObjectPtr();
    const int layer = go != nullptr ? (int)go->GetLayer() : 0;
    // What the cast can hit follows the collision mask of this object's layer rather than a mask
    // from the caller.
    return Physics2DQueries::ColliderCast(this, direction, distance, (int)manager->GetLayerCollisionMask(layer),
                                          ignoreBody, hits, capacity);
}

// Rebuilds only when the shape has changed relative to its body. If a rigidbody moves from (0, 0)
// to (5, 0), the matrices of its colliders stay equal and nothing is rebuilt; a collider on the
// ground body is rebuilt whenever it moves.
void Collider2D::TransformChanged(int mask)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    if (!m_InManager || (manager != nullptr && !manager->GetTransformMessageEnabled()))
        return;
    // The fixtures may now belong on another rigidbody. That has to be checked separately, because
    // the matrix could come out the same for the new body.
    if ((mask & 0x40) != 0 && GetAttachedRigidbody(false) != Rigidbody2D::FindRigidbody(GetGameObjectPtr(), nullptr))
    {
        RecreateCollider(true, nullptr);
        return;
    }
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    CalculateColliderTransformation(&body, matrix, nullptr);
    Rigidbody2D* owner = body != nullptr && body->GetType() != b2_staticBody ? static_cast<Rigidbody2D*>(body->GetOwner())
                                                                            : nullptr;
    Transform* ownerTransform = owner != nullptr ? Physics2DHelpers::TransformOf(*owner) : nullptr;
    const Vector3f scale = ownerTransform != nullptr ? ownerTransform->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const Vector3f d = scale - m_CreationScale;
    // An empty m_Fixtures skips this early exit, so a collider whose creation failed earlier gets
    // another try when its transform changes.
    if (d.x * d.x + d.y * d.y + d.z * d.z <= Vector3f::epsilon * Vector3f::epsilon &&
        CompareApproximately(m_CreationMatrix, matrix, Vector3f::epsilon) && !m_Fixtures.empty())
        return;
    if ((mask & (0x1 | 0x2 | 0x8)) != 0)
        RecreateCollider(true, nullptr);
}

// Handlers are registered on the base class alone; the subclasses pass no initialize callback. The
// parameter type given here must match what each handler reads from MessageData.
void Collider2D::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &ColliderTransformChangedHandler, kMessageParameterInt);
    GameObject::RegisterMessageHandler(kClassID, kLayerChanged, &ColliderLayerChangedHandler, 0);
    GameObject::RegisterMessageHandler(kClassID, kSetPolygon2D, &ColliderSetPolygonHandler, kMessageParameterPolygon2D);
}

// BoxCollider2D ------------------------------------------------------------------------------------------

BoxCollider2D::BoxCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Collider2D(label, mode), m_Size(1.0f, 1.0f)
{
}

BoxCollider2D::~BoxCollider2D() {}

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!Physics2DHelpers::IsFiniteVector(m_Size))
        m_Size = Vector2f(1.0f, 1.0f);
    m_Size.x = m_Size.x <= kMinSize ? kMinSize : m_Size.x;
    m_Size.y = m_Size.y <= kMinSize ? kMinSize : m_Size.y;
}

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Version 1 data kept the offset as m_Center. Reading it after Super::Transfer lets the old
    // centre have the last word over m_Offset.
    if (transfer.IsOldVersion(1))
    {
        Vector2f center(0.0f, 0.0f);
        transfer.Transfer(center, "m_Center");
        if (transfer.IsReading())
            m_Offset = Physics2DHelpers::IsFiniteVector(center) ? center : Vector2f(0.0f, 0.0f);
    }
    transfer.Transfer(m_Size, "m_Size");
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const float dx = size.x - m_Size.x, dy = size.y - m_Size.y;
    if (!Physics2DHelpers::IsFiniteVector(size) || dx * dx + dy * dy <= Vector2f::epsilon * Vector2f::epsilon)
        return;
    m_Size = Vector2f(size.x > kMinSize ? size.x : kMinSize, size.y > kMinSize ? size.y : kMinSize);
    RecreateCollider(true, nullptr);
}

// All paths are joined into one list because the box has to span the whole polygon, not just its
// first outline.
void BoxCollider2D::SetPolygon2D(const Polygon2D* polygon)
{
    if (polygon == nullptr)
        return;
    std::vector<Vector2f> points;
    for (const Polygon2D::Path& path : polygon->GetPaths())
        points.insert(points.end(), path.begin(), path.end());
    SetPolygonPoints(points.data(), points.size());
}

void BoxCollider2D::SetPolygonPoints(const Vector2f* points, size_t count)
{
    float minX = std::numeric_limits<float>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (size_t i = 0; i < count; ++i)
    {
        minX = std::min(minX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxX = std::max(maxX, points[i].x);
        maxY = std::max(maxY, points[i].y);
    }
    // No point gives no box: the inverted infinite box would make the offset and size NaN.
    if (!(minX <= maxX) || !(minY <= maxY))
        return;
    // Points (0, 0) and (4, 2) give offset (2, 1) and size (4, 2). Each setter rebuilds on its
    // own, so this can cause two rebuilds.
    SetOffset(Vector2f((minX + maxX) * 0.5f, (minY + maxY) * 0.5f));
    SetSize(Vector2f(maxX - minX, maxY - minY));
}

void BoxCollider2D::CreateInternal(Rigidbody2D* ignored)
{
    if (!CanCreate())
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    CalculateColliderTransformation(&body, m, ignored);
    const float hx = m_Size.x * 0.5f, hy = m_Size.y * 0.5f;
    // Mapping each corner separately carries rotation, scale and skew into the shape, which may
    // then be a parallelogram rather than a rectangle.
    const b2Vec2 corners[4] = {MapPoint(m, m_Offset.x - hx, m_Offset.y - hy), MapPoint(m, m_Offset.x + hx, m_Offset.y - hy),
                               MapPoint(m, m_Offset.x + hx, m_Offset.y + hy), MapPoint(m, m_Offset.x - hx, m_Offset.y + hy)};
    // Degenerate corners must be caught before Set, which needs at least three distinct hull
    // points. On failure the collider stays without fixtures and reports kNoShape.
    if (!ValidatePolygonShape(corners, 4))
    {
        SetErrorState(kNoShape);
        return;
    }
    b2PolygonShape shape;
    shape.m_radius = b2_polygonRadius;
    shape.Set(corners, 4);
    b2FixtureDef def;
    def.shape = &shape;
    FinalizeCreate(m, def, body, nullptr);
}

// CircleCollider2D -------------------------------------------------------------------------------------

CircleCollider2D::CircleCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Collider2D(label, mode), m_Radius(0.5f)
{
}

CircleCollider2D::~CircleCollider2D() {}

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = std::isnan(m_Radius) ? kMinSize : (m_Radius < kMinSize ? kMinSize : (m_Radius > kColliderMaxValue ? kColliderMaxValue : m_Radius));
}

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsOldVersion(1))
    {
        Vector2f center(0.0f, 0.0f);
        transfer.Transfer(center, "m_Center");
        if (transfer.IsReading())
            m_Offset = Physics2DHelpers::IsFiniteVector(center) ? center : Vector2f(0.0f, 0.0f);
    }
    transfer.Transfer(m_Radius, "m_Radius");
}

void CircleCollider2D::SetRadius(float radius)
{
    // NaN is ignored, while an infinite radius passes this test and is clamped to the maximum
    // below.
    if (std::isnan(radius) || std::fabs(m_Radius - radius) <= 0.000001f)
        return;
    m_Radius = radius < kMinSize ? kMinSize : (radius > kColliderMaxValue ? kColliderMaxValue : radius);
    // Without fixtures the new radius is just stored and picked up by the next creation.
    if (!m_Fixtures.empty())
        RecreateCollider(true, nullptr);
}

void CircleCollider2D::CreateInternal(Rigidbody2D* ignored)
{
    if (!CanCreate())
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    CalculateColliderTransformation(&body, m, ignored);
    const Vector3f scale = Physics2DHelpers::TransformOf(*this)->GetWorldScaleLossy();
    // A circle cannot become an ellipse, so the larger axis scale wins and mirroring is ignored:
    // scale (2, -3) with radius 0.5 gives 1.5. CanCreate has already established that the
    // transform exists.
    float radius = std::max(std::fabs(scale.x), std::fabs(scale.y)) * m_Radius;
    radius = radius > kColliderMaxValue ? kColliderMaxValue : radius;
    // Written as a negated comparison so that a NaN radius also falls back to the minimum.
    if (!(radius > kMinSize))
        radius = kMinSize;
    b2CircleShape shape;
    shape.m_p = MapPoint(m, m_Offset.x, m_Offset.y);
    shape.m_radius = radius;
    b2FixtureDef def;
    def.shape = &shape;
    FinalizeCreate(m, def, body, nullptr);
}

// EdgeCollider2D ---------------------------------------------------------------------------------------

EdgeCollider2D::EdgeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Collider2D(label, mode)
{
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

EdgeCollider2D::~EdgeCollider2D() {}

void EdgeCollider2D::Reset()
{
    Super::Reset();
    m_Points.assign(1, Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

void EdgeCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Bad points are moved to the origin rather than removed, so the count and the indices of the
    // others do not change.
    for (Vector2f& p : m_Points)
        if (!Physics2DHelpers::IsFiniteVector(p))
            p = Vector2f(0.0f, 0.0f);
}

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points");
}

// Returns false, leaving the old points in place, for null or fewer than two points. True means
// the points were stored, not that a shape exists, since welding can still leave too few. The
// input must not point into m_Points, because assign cannot copy from its own range.
bool EdgeCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.assign(points, points + count);
    for (Vector2f& p : m_Points)
        if (!Physics2DHelpers::IsFiniteVector(p))
            p = Vector2f(0.0f, 0.0f);
    RecreateCollider(true, nullptr);
    return true;
}

// Uses the first path only and leaves it open: no segment is added from the last point back to the
// first.
void EdgeCollider2D::SetPolygon2D(const Polygon2D* polygon)
{
    if (polygon == nullptr || polygon->GetPathCount() == 0)
        return;
    const Polygon2D::Path& path = polygon->GetPath(0);
    SetPoints(path.data(), path.size());
}

void EdgeCollider2D::CreateInternal(Rigidbody2D* ignored)
{
    if (m_Points.size() < 2)
    {
        SetErrorState(kNoShape);
        return;
    }
    if (!CanCreate())
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    CalculateColliderTransformation(&body, m, ignored);
    std::vector<b2Vec2> vertices;
    vertices.reserve(m_Points.size() + 1);
    for (const Vector2f& p : m_Points)
    {
        // The offset is added before mapping, so it is scaled and rotated along with the points.
        const b2Vec2 q = MapPoint(m, p.x + m_Offset.x, p.y + m_Offset.y);
        if (!std::isfinite(q.x) || !std::isfinite(q.y))
            continue;
        // Box2D chains need neighbouring vertices to be apart. The distance is taken from the last
        // kept vertex, so small steps add up: of x = 0, 0.005 and 0.01, the second is dropped and
        // the third kept.
        if (!vertices.empty() && b2DistanceSquared(vertices.back(), q) <= kEdgeWeld)
            continue;
        vertices.push_back(q);
    }
    // Two or more stored points can still weld or be filtered down to fewer than two, which is not
    // enough for a segment.
    if (vertices.size() < 2)
    {
        SetErrorState(kNoShape);
        return;
    }
    b2ChainShape chain;
    chain.m_radius = b2_polygonRadius;
    chain.CreateChain(vertices.data(), (int32_t)vertices.size());
    std::vector<b2Shape*> shapes(1, &chain);
    b2FixtureDef def;
    FinalizeCreate(m, def, body, &shapes);
}

void RegisterClass_Collider2D()
{
    // The only registration here with an initialize callback; it installs the message handlers for
    // the collider classes.
    RegisterInitializeClassCallback(Collider2D::GetClassIDStatic(), &Collider2D::RegisterClass, &Collider2D::InitializeClass,
                                    nullptr, nullptr);
}

void RegisterClass_BoxCollider2D()
{
    RegisterInitializeClassCallback(BoxCollider2D::GetClassIDStatic(), &BoxCollider2D::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

void RegisterClass_CircleCollider2D()
{
    RegisterInitializeClassCallback(CircleCollider2D::GetClassIDStatic(), &CircleCollider2D::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

void RegisterClass_EdgeCollider2D()
{
    RegisterInitializeClassCallback(EdgeCollider2D::GetClassIDStatic(), &EdgeCollider2D::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
