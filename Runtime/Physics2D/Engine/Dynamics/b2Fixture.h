/*
 * Declares the fixture, the definition it is built from and the records that tie it to the broad
 * phase. A body creates the fixture from a b2FixtureDef, and proxies are made and dropped by
 * separate calls, so a fixture can exist without them. The life-cycle methods are protected and
 * left to the friend classes, while other code reads and adjusts material, filter and sensor
 * state.
 */
#pragma once
// A fixture attaches one shape to a body with its material, filter and broad-phase proxies (one per
// shape child, while the body is active).
#include "Runtime/Physics2D/Engine/Collision/b2Collision.h"
#include "Runtime/Physics2D/Engine/Shapes/b2Shape.h"

class b2BlockAllocator;
class b2Body;
class b2BroadPhase;
class b2Fixture;

struct b2Filter
{
    // Two default filters accept each other: 0xFFFF & 0x0001 is non-zero both ways.
    b2Filter() : categoryBits(0x0001), maskBits(0xFFFF), groupIndex(0) {}

    uint16_t categoryBits;
    uint16_t maskBits;
    // Signed because the sign matters within a shared group: positive forces collision, negative
    // forbids it, and zero means no group.
    int16_t groupIndex;
};

struct b2FixtureDef
{
    // The shape starts null and has to be supplied. Density starts at zero, so a fixture made with
    // the defaults does not trigger the body's mass reset.
    b2FixtureDef() : shape(nullptr), userData(nullptr), friction(0.2f), restitution(0.0f), density(0.0f), isSensor(false) {}

    // Copied into the fixture.
    const b2Shape* shape;
    void* userData;
    float friction;
    float restitution;
    float density;
    bool isSensor;
    b2Filter filter;
};

// A shape child's entry in the broad phase.
struct b2FixtureProxy
{
    b2AABB aabb;
    // The contact manager receives this record's address as proxy user data and follows this
    // pointer back, so the record must stay in place while its proxy exists.
    b2Fixture* fixture;
    int32_t childIndex;
    int32_t proxyId;
};

class b2Fixture
{
public:
    b2Shape::Type GetType() const { return m_shape->GetType(); }
    b2Shape* GetShape() { return m_shape; }
    const b2Shape* GetShape() const { return m_shape; }
    void SetSensor(bool sensor);
    bool IsSensor() const { return m_isSensor; }
    // Stores the filter and has the body's contacts with this fixture examined again.
    void SetFilterData(const b2Filter& filter);
    const b2Filter& GetFilterData() const { return m_filter; }
    void Refilter();
    b2Body* GetBody() { return m_body; }
    const b2Body* GetBody() const { return m_body; }
    b2Fixture* GetNext() { return m_next; }
    const b2Fixture* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    bool TestPoint(const b2Vec2& p) const;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, int32_t childIndex) const;
    // What the fixture last contributed to its body's mass.
    const b2MassData& GetMassData() const { return m_massData; }
    // Only stores the value; m_massData and the body's mass stay as they were until the mass is
    // reset.
    void SetDensity(float density) { m_density = density; }
    float GetDensity() const { return m_density; }
    float GetFriction() const { return m_friction; }
    void SetFriction(float friction) { m_friction = friction; }
    float GetRestitution() const { return m_restitution; }
    void SetRestitution(float restitution) { m_restitution = restitution; }
    // The index is not checked: it must be below GetProxyCount, and there is no valid index while
    // the body is inactive.
    const b2AABB& GetAABB(int32_t childIndex) const { return m_proxies[childIndex].aabb; }
    int32_t GetProxyCount() const { return m_proxyCount; }
    const b2FixtureProxy* GetProxy(int32_t childIndex) const { return m_proxies + childIndex; }

protected:
    friend class b2Body;
    friend class b2World;
    friend class b2Contact;
    friend class b2ContactManager;

    b2Fixture();
    void Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def);
    void Destroy(b2BlockAllocator* allocator);
    void CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf);
    void DestroyProxies(b2BroadPhase* broadPhase);
    void Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2);

    b2MassData m_massData;
    float m_density;
    // Links the body's fixture list, whose head the body holds.
    b2Fixture* m_next;
    b2Body* m_body;
    b2Shape* m_shape;
    float m_friction;
    float m_restitution;
    // Indexed by shape child, the same index a contact stores for each side.
    b2FixtureProxy* m_proxies;
    int32_t m_proxyCount;
    b2Filter m_filter;
    bool m_isSensor;
    void* m_userData;
};
