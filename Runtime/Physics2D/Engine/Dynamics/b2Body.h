#pragma once
// A rigid body of the 2D engine. A dynamic or kinematic body belongs to an owner (the 2D rigid-body
// component) that decides its mass: the engine asks it through b2BodyOwner whenever the mass is reset.
#include "Runtime/Physics2D/Engine/Common/b2Math.h"
#include "Runtime/Physics2D/Engine/Shapes/b2Shape.h"

class b2Fixture;
class b2Joint;
class b2Contact;
class b2Controller;
class b2World;
struct b2FixtureDef;
struct b2JointEdge;
struct b2ContactEdge;

enum b2BodyType : int32_t
{
    b2_staticBody = 0,
    b2_kinematicBody = 1,
    b2_dynamicBody = 2
};

// What the engine asks of a body's owner when its mass is reset.
class b2BodyOwner
{
public:
    virtual bool GetUseAutoMass() const = 0;
    virtual float GetMass() const = 0;
    // The clamped automatic mass, written back.
    virtual void SetAutoMass(float mass) = 0;
    // An explicit rotational inertia, when one has been set.
    virtual bool GetExplicitInertia(float* inertia) const = 0;
    // An explicit local centre of mass, when one has been set.
    virtual bool GetExplicitCenterOfMass(b2Vec2* center) const = 0;
    // Re-applies the owner's freeze constraints after a mass reset.
    virtual void UpdateConstraints(bool recreate) = 0;

protected:
    ~b2BodyOwner() {}
};

struct b2BodyDef
{
    b2BodyDef()
        : type(b2_staticBody), position(0.0f, 0.0f), angle(0.0f), linearVelocity(0.0f, 0.0f), angularVelocity(0.0f),
          linearDamping(0.0f), angularDamping(0.0f), allowSleep(true), awake(true), fixedRotation(false),
          bullet(false), active(true), owner(nullptr), gravityScale(1.0f)
    {
    }

    b2BodyType type;
    b2Vec2 position;
    float angle;
    b2Vec2 linearVelocity;
    float angularVelocity;
    float linearDamping;
    float angularDamping;
    bool allowSleep;
    bool awake;
    bool fixedRotation;
    bool bullet;
    bool active;
    // The body's user data: its owner, or null for the static ground body.
    b2BodyOwner* owner;
    float gravityScale;
};

class b2Body
{
public:
    // Null while the world is locked. resetMass resets the mass only for a fixture with density.
    b2Fixture* CreateFixture(const b2FixtureDef* def, bool resetMass = true);
    b2Fixture* CreateFixture(const b2Shape* shape, float density);
    // Nothing while the world is locked.
    void DestroyFixture(b2Fixture* fixture, bool resetMass = true);

    void SetTransform(const b2Vec2& position, float angle);
    const b2Transform& GetTransform() const { return m_xf; }
    const b2Vec2& GetPosition() const { return m_xf.p; }
    float GetAngle() const { return m_sweep.a; }
    const b2Vec2& GetWorldCenter() const { return m_sweep.c; }
    const b2Vec2& GetLocalCenter() const { return m_sweep.localCenter; }
    const b2Sweep& GetSweep() const { return m_sweep; }

    void SetLinearVelocity(const b2Vec2& v);
    const b2Vec2& GetLinearVelocity() const { return m_linearVelocity; }
    void SetAngularVelocity(float omega);
    float GetAngularVelocity() const { return m_angularVelocity; }

    void ApplyForce(const b2Vec2& force, const b2Vec2& point, bool wake);
    void ApplyForceToCenter(const b2Vec2& force, bool wake);
    void ApplyTorque(float torque, bool wake);
    void ApplyLinearImpulse(const b2Vec2& impulse, const b2Vec2& point, bool wake);
    void ApplyAngularImpulse(float impulse, bool wake);
    const b2Vec2& GetForce() const { return m_force; }
    float GetTorque() const { return m_torque; }

    float GetMass() const { return m_mass; }
    float GetInertia() const { return m_I + m_mass * b2Dot(m_sweep.localCenter, m_sweep.localCenter); }
    void GetMassData(b2MassData* data) const;
    void SetMassData(const b2MassData* data);
    void ResetMassData();

    b2Vec2 GetWorldPoint(const b2Vec2& localPoint) const { return b2Mul(m_xf, localPoint); }
    b2Vec2 GetWorldVector(const b2Vec2& localVector) const { return b2Mul(m_xf.q, localVector); }
    b2Vec2 GetLocalPoint(const b2Vec2& worldPoint) const { return b2MulT(m_xf, worldPoint); }
    b2Vec2 GetLocalVector(const b2Vec2& worldVector) const { return b2MulT(m_xf.q, worldVector); }
    b2Vec2 GetLinearVelocityFromWorldPoint(const b2Vec2& worldPoint) const
    {
        return m_linearVelocity + b2Cross(m_angularVelocity, worldPoint - m_sweep.c);
    }
    b2Vec2 GetLinearVelocityFromLocalPoint(const b2Vec2& localPoint) const
    {
        return GetLinearVelocityFromWorldPoint(GetWorldPoint(localPoint));
    }

    float GetLinearDamping() const { return m_linearDamping; }
    void SetLinearDamping(float linearDamping) { m_linearDamping = linearDamping; }
    float GetAngularDamping() const { return m_angularDamping; }
    void SetAngularDamping(float angularDamping) { m_angularDamping = angularDamping; }
    float GetGravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale) { m_gravityScale = scale; }

    void SetType(b2BodyType type);
    b2BodyType GetType() const { return m_type; }
    void SetBullet(bool flag);
    bool IsBullet() const { return (m_flags & e_bulletFlag) == e_bulletFlag; }
    void SetSleepingAllowed(bool flag);
    bool IsSleepingAllowed() const { return (m_flags & e_autoSleepFlag) == e_autoSleepFlag; }
    void SetAwake(bool flag);
    bool IsAwake() const { return (m_flags & e_awakeFlag) == e_awakeFlag; }
    void SetActive(bool flag);
    bool IsActive() const { return (m_flags & e_activeFlag) == e_activeFlag; }
    void SetFixedRotation(bool flag);
    bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) == e_fixedRotationFlag; }

    b2Fixture* GetFixtureList() { return m_fixtureList; }
    const b2Fixture* GetFixtureList() const { return m_fixtureList; }
    int32_t GetFixtureCount() const { return m_fixtureCount; }
    b2JointEdge* GetJointList() { return m_jointList; }
    const b2JointEdge* GetJointList() const { return m_jointList; }
    b2ContactEdge* GetContactList() { return m_contactList; }
    const b2ContactEdge* GetContactList() const { return m_contactList; }
    b2Body* GetNext() { return m_next; }
    const b2Body* GetNext() const { return m_next; }
    b2BodyOwner* GetOwner() const { return m_owner; }
    void SetOwner(b2BodyOwner* owner) { m_owner = owner; }
    b2World* GetWorld() { return m_world; }
    const b2World* GetWorld() const { return m_world; }
    float GetSleepTime() const { return m_sleepTime; }

    // Whether contacts with the other body may exist: never between two static bodies, nor across a
    // joint that does not let its bodies collide.
    bool ShouldCollide(const b2Body* other) const;

private:
    friend class b2World;
    friend class b2Island;
    friend class b2ContactManager;
    friend class b2ContactSolver;
    friend class b2Contact;
    friend class b2Fixture;
    friend class b2Joint;
    // The joint solvers read and write the bodies' solver state.
    friend class b2RevoluteJoint;
    friend class b2PrismaticJoint;
    friend class b2WheelJoint;
    friend class b2DistanceJoint;
    friend class b2PulleyJoint;
    friend class b2MouseJoint;
    friend class b2GearJoint;
    friend class b2WeldJoint;
    friend class b2FrictionJoint;
    friend class b2RopeJoint;
    friend class b2MotorJoint;

    enum
    {
        e_islandFlag = 0x0001,
        e_awakeFlag = 0x0002,
        e_autoSleepFlag = 0x0004,
        e_bulletFlag = 0x0008,
        e_fixedRotationFlag = 0x0010,
        e_activeFlag = 0x0020,
        e_toiFlag = 0x0040
    };

    b2Body(const b2BodyDef* bd, b2World* world);
    ~b2Body() {}

    void SynchronizeFixtures();
    void SynchronizeTransform();
    void Advance(float t);

    b2BodyType m_type;
    uint16_t m_flags;
    int32_t m_islandIndex;
    b2Transform m_xf;
    b2Sweep m_sweep;
    b2Vec2 m_linearVelocity;
    float m_angularVelocity;
    b2Vec2 m_force;
    float m_torque;
    b2World* m_world;
    b2Body* m_prev;
    b2Body* m_next;
    b2Fixture* m_fixtureList;
    int32_t m_fixtureCount;
    b2JointEdge* m_jointList;
    b2ContactEdge* m_contactList;
    float m_mass, m_invMass;
    // About the centre of mass.
    float m_I, m_invI;
    float m_linearDamping;
    float m_angularDamping;
    float m_gravityScale;
    float m_sleepTime;
    b2BodyOwner* m_owner;
};
