/*
 * Holds the state shared by all contact kinds and leaves the narrow-phase test to the virtual
 * Evaluate. Creation, destruction and Update are protected, so they are reached through the friend
 * classes, while the public part reads the state or adjusts it between updates. The links to the
 * bodies' lists are embedded in the contact and vanish with it.
 */
#pragma once
// A contact of two fixture children whose fat boxes overlap: its manifold, touching state and the
// solver's impulses carried from step to step. Each shape-type pair has its contact class, made through
// the registry.
#include "Runtime/Physics2D/Engine/Collision/b2Collision.h"
#include "Runtime/Physics2D/Engine/Shapes/b2Shape.h"

class b2Body;
class b2Contact;
class b2Fixture;
class b2World;
class b2BlockAllocator;
class b2StackAllocator;
class b2ContactListener;

// friction = sqrt(frictionA frictionB); restitution = the larger.
inline float b2MixFriction(float friction1, float friction2)
{
    // A frictionless fixture makes the whole pair frictionless, since the product is zero; 0.4 and
    // 0.9 give sqrt(0.36) = 0.6.
    return std::sqrt(friction1 * friction2);
}
inline float b2MixRestitution(float restitution1, float restitution2)
{
    // One bouncy fixture is enough: 0 and 0.5 give 0.5.
    return restitution1 > restitution2 ? restitution1 : restitution2;
}

typedef b2Contact* b2ContactCreateFcn(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB,
                                      b2BlockAllocator* allocator);
typedef void b2ContactDestroyFcn(b2Contact* contact, b2BlockAllocator* allocator);

struct b2ContactRegister
{
    b2ContactCreateFcn* createFcn;
    b2ContactDestroyFcn* destroyFcn;
    // True if the slot's type order is the one the create function expects; false tells Create to
    // swap the two fixtures.
    bool primary;
};

// Links a contact into a body's contact list; names the other body.
struct b2ContactEdge
{
    b2Body* other;
    b2Contact* contact;
    b2ContactEdge* prev;
    // The edge lives inside its contact, so a loop that destroys contacts must read next before
    // the call.
    b2ContactEdge* next;
};

class b2Contact
{
public:
    b2Manifold* GetManifold() { return &m_manifold; }
    const b2Manifold* GetManifold() const { return &m_manifold; }
    void GetWorldManifold(b2WorldManifold* worldManifold) const;
    bool IsTouching() const { return (m_flags & e_touchingFlag) == e_touchingFlag; }
    void SetEnabled(bool flag);
    bool IsEnabled() const { return (m_flags & e_enabledFlag) == e_enabledFlag; }
    // Keeps the contact disabled across updates until its end.
    void SetPersistentlyDisabled(bool flag);
    bool IsPersistentlyDisabled() const { return (m_flags & e_persistentDisableFlag) == e_persistentDisableFlag; }
    b2Contact* GetNext() { return m_next; }
    const b2Contact* GetNext() const { return m_next; }
    b2Fixture* GetFixtureA() { return m_fixtureA; }
    const b2Fixture* GetFixtureA() const { return m_fixtureA; }
    int32_t GetChildIndexA() const { return m_indexA; }
    b2Fixture* GetFixtureB() { return m_fixtureB; }
    const b2Fixture* GetFixtureB() const { return m_fixtureB; }
    int32_t GetChildIndexB() const { return m_indexB; }
    // Replaces the mixed value for this contact alone; it survives updates and lasts until
    // ResetFriction.
    void SetFriction(float friction) { m_friction = friction; }
    float GetFriction() const { return m_friction; }
    void ResetFriction();
    void SetRestitution(float restitution) { m_restitution = restitution; }
    float GetRestitution() const { return m_restitution; }
    void ResetRestitution();
    void SetTangentSpeed(float speed) { m_tangentSpeed = speed; }
    float GetTangentSpeed() const { return m_tangentSpeed; }
    // Has the pair examined again against the filter at the next update pass.
    void FlagForFiltering() { m_flags |= e_filterFlag; }

    // Fills the manifold for the given transforms. Update takes a pointCount above zero as
    // touching, so an implementation must leave the count at zero when the shapes are apart.
    virtual void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) = 0;

    enum
    {
        // Independent bits of m_flags. A new contact has just e_enabledFlag set, so its first
        // touching Update reports a begin.
        e_islandFlag = 0x0001,
        e_touchingFlag = 0x0002,
        e_enabledFlag = 0x0004,
        e_filterFlag = 0x0008,
        e_bulletHitFlag = 0x0010,
        e_toiFlag = 0x0020,
        e_persistentDisableFlag = 0x0040
    };

protected:
    friend class b2ContactManager;
    friend class b2World;
    friend class b2ContactSolver;
    friend class b2Body;
    friend class b2Fixture;

    static void AddType(b2ContactCreateFcn* createFcn, b2ContactDestroyFcn* destroyFcn, b2Shape::Type typeA,
                        b2Shape::Type typeB);
    static void InitializeRegisters();
    static b2Contact* Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB,
                             b2BlockAllocator* allocator);
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);

    // Sets the fixture pointers alone; the flags, links and manifold are left uninitialized.
    b2Contact() : m_fixtureA(nullptr), m_fixtureB(nullptr) {}
    b2Contact(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB);
    virtual ~b2Contact() {}

    void Update(b2ContactListener* listener);

    // Indexed by the types of fixture A and fixture B, in that order.
    static b2ContactRegister s_registers[b2Shape::e_typeCount][b2Shape::e_typeCount];
    static bool s_initialized;

    uint32_t m_flags;
    b2Contact* m_prev;
    b2Contact* m_next;
    b2ContactEdge m_nodeA;
    b2ContactEdge m_nodeB;
    b2Fixture* m_fixtureA;
    b2Fixture* m_fixtureB;
    // Child index within each shape; the chain contacts use it to choose their edge.
    int32_t m_indexA;
    int32_t m_indexB;
    // Kept between updates because its impulses are the source for points that persist.
    b2Manifold m_manifold;
    int32_t m_toiCount;
    float m_toi;
    float m_friction;
    float m_restitution;
    float m_tangentSpeed;
};
