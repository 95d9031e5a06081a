#pragma once
// The interfaces a world calls back through: contact filter and listener, destruction listener, and
// the box query and ray cast callbacks.
#include "Runtime/Physics2D/Engine/Common/b2Math.h"

class b2Fixture;
class b2Joint;
class b2Contact;
struct b2FixtureProxy;
struct b2Manifold;

class b2DestructionListener
{
public:
    virtual ~b2DestructionListener() {}
    virtual void SayGoodbye(b2Joint* joint) = 0;
    virtual void SayGoodbye(b2Fixture* fixture) = 0;
};

class b2ContactFilter
{
public:
    virtual ~b2ContactFilter() {}
    // The default rule: the same non-zero group collides when positive; otherwise category against mask
    // both ways.
    virtual bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB);
};

struct b2ContactImpulse
{
    float normalImpulses[b2_maxManifoldPoints];
    float tangentImpulses[b2_maxManifoldPoints];
    int32_t count;
};

class b2ContactListener
{
public:
    virtual ~b2ContactListener() {}
    virtual void BeginContact(b2Contact* /*contact*/) {}
    virtual void EndContact(b2Contact* /*contact*/) {}
    virtual void PreSolve(b2Contact* /*contact*/, const b2Manifold* /*oldManifold*/) {}
    virtual void PostSolve(b2Contact* /*contact*/, const b2ContactImpulse* /*impulse*/) {}
};

class b2QueryCallback
{
public:
    virtual ~b2QueryCallback() {}
    virtual bool ReportFixture(b2Fixture* fixture) = 0;
};

// Reports the proxy (fixture and child), so that a chain's children can be told apart.
class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() {}
    virtual bool ReportFixtureProxy(b2FixtureProxy* proxy) = 0;
};

// The answer steers the cast: 0 ends it, a positive value becomes the new maximum fraction, a negative
// value ignores the fixture.
class b2RayCastCallback
{
public:
    virtual ~b2RayCastCallback() {}
    virtual float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) = 0;
};

extern b2ContactFilter b2_defaultFilter;
extern b2ContactListener b2_defaultListener;
