// Random bytes read as a little program for the 2D engine: bodies, fixtures of every shape kind,
// joints and body operations, then 60 steps with ray casts and box queries between them. Numbers come
// as raw floats, so NaN, infinities and huge values reach the engine as scripts can send them; a
// contact listener tries the calls a locked world must refuse.
//
// Input: a sequence of commands, each an opcode byte and its operands (bytes and 4-byte floats);
// missing bytes read as zero.
//
// Seeds: run with OSTRA_PHYSICS2D_SEEDS=<folder> set and the fuzzer writes a few programs there and
// exits; Fuzz/corpus/Physics2DEngine was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2Contact.h"
#include "Runtime/Physics2D/Engine/Joints/b2DistanceJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2FrictionJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2GearJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2MotorJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2MouseJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2PrismaticJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2PulleyJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RevoluteJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RopeJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WeldJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WheelJoint.h"
#include "Runtime/Physics2D/Engine/Rope/b2Rope.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Shapes/b2ChainShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2EdgeShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

namespace
{
// These values are the input format. Program::Run takes an opcode byte modulo kOpcodeCount, which
// is 19 here, so byte 24 runs command 5, kRevolute. Moving an entry gives stored inputs another
// meaning, and even appending one changes the modulus and so what bytes of 19 and above select.
enum Opcode
{
    kBody = 0,
    kCircle,
    kPolygon,
    kEdge,
    kChain,
    kRevolute,
    kPrismatic,
    kWheel,
    kSetTransform,
    kSetVelocity,
    kApplyForce,
    kSetType,
    kSetActive,
    kDestroyBody,
    kDestroyFixture,
    kToggleFlags,
    kDestroyJoint,
    kOtherJoint,
    kVerletRope,
    kOpcodeCount
};

// A cursor over the fuzzer's buffer, which it borrows and does not own, so the buffer must outlive
// the Program that holds the reader. It is built with positional braces, data then size then
// offset, so the order of the fields matters.
struct ProgramReader
{
    const uint8_t* data;
    size_t size;
    size_t at;

    bool More() const { return at < size; }
    // Past the end this returns 0 and leaves the cursor in place. A command cut off in the middle
    // therefore still completes, with zeros for its remaining operands.
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Float()
    {
        // Elements of a braced list are evaluated left to right, so the four bytes keep their
        // input order. They are copied in the host's byte order, as SeedWriter::Float writes them,
        // and no bit pattern is filtered out.
        uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
        float value;
        memcpy(&value, bytes, sizeof(value));
        return value;
    }
    b2Vec2 Vec() { return b2Vec2(Float(), Float()); }
};

// Answers the engine's mass questions for one body with values taken from the kBody command. Each
// body gets its own owner, handed over as def.owner before the body is created.
struct FuzzOwner : b2BodyOwner
{
    bool GetUseAutoMass() const override { return autoMass; }
    float GetMass() const override { return mass; }
    // The mass handed in overwrites the one read from the input, so later GetMass calls return it.
    void SetAutoMass(float value) override { mass = value; }
    bool GetExplicitInertia(float* value) const override
    {
        *value = inertia;
        // The value is written in either case; the result alone says whether an explicit inertia
        // was asked for. GetExplicitCenterOfMass works the same way.
        return hasInertia;
    }
    bool GetExplicitCenterOfMass(b2Vec2* value) const override
    {
        *value = center;
        return hasCenter;
    }
    void UpdateConstraints(bool) override {}

    bool autoMass = true;
    float mass = 1.0f;
    bool hasInertia = false;
    float inertia = 1.0f;
    bool hasCenter = false;
    // No command changes this, so an explicit centre of mass is the body's origin.
    b2Vec2 center = b2Vec2(0.0f, 0.0f);
};

// Inside the step the world is locked: every structural call must be refused.
struct LockedCalls : b2ContactListener
{
    void BeginContact(b2Contact* contact) override
    {
        b2BodyDef def;
        // A refused creation shows as a null result; any other result ends the run with abort,
        // which the fuzzer reports as a crash.
        if (world->CreateBody(&def) != nullptr)
            abort();
        b2CircleShape circle;
        circle.m_radius = 1.0f;
        b2Body* body = contact->GetFixtureA()->GetBody();
        if (body->CreateFixture(&circle, 1.0f) != nullptr)
            abort();
        // These two calls return nothing to check. If either took effect, the fixture or body
        // under this contact would be gone, and the contact is used again just below.
        body->DestroyFixture(contact->GetFixtureB());
        world->DestroyBody(body);
        // Manifolds with zero or two points stay enabled and those with one point are switched
        // off, so the solver meets both kinds.
        contact->SetEnabled(contact->GetManifold()->pointCount % 2 == 0);
    }
    void PreSolve(b2Contact* contact, const b2Manifold*) override
    {
        // The result is thrown away; the call is made so that the world-space manifold gets
        // computed from whatever transforms and radii the input produced.
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
    }
    // Must be set before the first step, since BeginContact calls through it without a check;
    // Program's constructor does so.
    b2World* world = nullptr;
};

// Steers the ray cast through two of the engine's answers: returning the fraction clips the ray at
// this hit, and -1 ignores the fixture and goes on. Hits 3, 6, 9 and so on are ignored, the others
// clip.
struct AnyRay : b2RayCastCallback
{
    float ReportFixture(b2Fixture*, const b2Vec2&, const b2Vec2&, float fraction) override
    {
        ++hits;
        return (hits % 3 == 0) ? -1.0f : fraction;
    }
    int hits = 0;
};

// Runs a point test on each fixture reported and drops its result. Returning false ends the query,
// which happens at the 1000th fixture.
struct AnyQuery : b2QueryCallback
{
    bool ReportFixture(b2Fixture* fixture) override
    {
        fixture->TestPoint(b2Vec2(0.0f, 0.0f));
        return ++found < 1000;
    }
    int found = 0;
};

// Bounds the cost of one input. It also keeps every body within reach of the one-byte index that
// PickBody reads. The limit counts living bodies, so destroying one makes room for another.
constexpr size_t kMaxBodies = 64;

// Interprets one input: Run decodes and executes the commands first, then steps the world they
// built. m_bodies and m_joints mirror what lives in the world, and operands name their entries by
// index, so both lists must be corrected whenever something is destroyed, before the next command
// can pick from them.
class Program
{
public:
    explicit Program(ProgramReader reader) : m_reader(reader), m_world(new b2World(b2Vec2(0.0f, -10.0f)))
    {
        // The world keeps the address of m_listener, a member of this object, so a Program must
        // stay where it was constructed.
        m_listener.world = m_world.get();
        m_world->SetContactListener(&m_listener);
    }

    void Run()
    {
        // At most 512 commands are run and any bytes after them are ignored. An empty input runs
        // none and steps an empty world.
        int commands = 0;
        while (m_reader.More() && commands++ < 512)
            Command(static_cast<Opcode>(m_reader.Byte() % kOpcodeCount));
        for (int step = 0; step < 60; ++step)
        {
            // Sixty steps of 1/60 s make one simulated second, with 8 velocity and 3 position
            // iterations each. The queries follow steps 0, 20 and 40, outside the step, when the
            // world is unlocked again.
            m_world->Step(1.0f / 60.0f, 8, 3);
            if (step % 20 == 0)
                Queries();
        }
    }

private:
    // Keeps only the joints the world still holds (destroying a body or a joint takes others along).
    void ForgetDestroyedJoints()
    {
        // Pointers in m_joints may already be dangling here, so they are only compared with the
        // world's own list and never followed. The survivors keep their order, though their
        // indices move down to close the gaps.
        std::vector<b2Joint*> alive;
        for (b2Joint* j = m_world->GetJointList(); j != nullptr; j = j->GetNext())
            alive.push_back(j);
        std::vector<b2Joint*> kept;
        for (b2Joint* j : m_joints)
        {
            for (b2Joint* a : alive)
            {
                if (a == j)
                {
                    kept.push_back(j);
                    break;
                }
            }
        }
        m_joints.swap(kept);
    }

    // Maps an operand byte onto the living bodies: with three bodies, byte 200 gives 200 % 3 = 2,
    // the last one. With no bodies it returns null and reads no byte, so the modulus is never zero
    // and the unread operands are then taken as the next commands.
    b2Body* PickBody()
    {
        if (m_bodies.empty())
            return nullptr;
        return m_bodies[m_reader.Byte() % m_bodies.size()];
    }

    // Accepts the null that PickBody may return. A byte is read only if the body has a fixture;
    // the index then counts along the engine's linked list, and the GetNext test stops the walk at
    // the last fixture should the count and the list disagree.
    b2Fixture* PickFixture(b2Body* body)
    {
        if (body == nullptr || body->GetFixtureCount() == 0)
            return nullptr;
        int index = m_reader.Byte() % body->GetFixtureCount();
        b2Fixture* f = body->GetFixtureList();
        while (index-- > 0 && f->GetNext() != nullptr)
            f = f->GetNext();
        return f;
    }

    // Reads the operands that end every shape command: density, friction, restitution and a flags
    // byte, 13 bytes in all. The caller's shape may live on its stack because the engine clones it
    // when it creates the fixture.
    void AddFixture(b2Body* body, const b2Shape& shape)
    {
        b2FixtureDef def;
        def.shape = &shape;
        def.density = m_reader.Float();
        def.friction = m_reader.Float();
        def.restitution = m_reader.Float();
        // Bit 0 makes a sensor, bits 1 and 2 give a group from -1 to 2, bits 3 and 4 pick category
        // 1, 2, 4 or 8, and bit 7 turns the second argument of CreateFixture to false. Flags 0x0D,
        // for example, mean a sensor in group 1 with category 2.
        const uint8_t flags = m_reader.Byte();
        def.isSensor = (flags & 1) != 0;
        def.filter.groupIndex = static_cast<int16_t>((flags >> 1) & 3) - 1;
        def.filter.categoryBits = static_cast<uint16_t>(1u << ((flags >> 3) & 3));
        body->CreateFixture(&def, (flags & 0x80) == 0);
    }

    void Command(Opcode op)
    {
        switch (op)
        {
        case kBody:
        {
            // Returning here leaves the operands unread, so the bytes that follow are decoded as
            // commands. The same goes for other commands that give up early.
            if (m_bodies.size() >= kMaxBodies)
                return;
            // Held by unique_ptr so that the address given to the body stays the same while the
            // vector grows. Owners are kept until the Program ends, even if their body is
            // destroyed earlier.
            m_owners.emplace_back(new FuzzOwner);
            FuzzOwner* owner = m_owners.back().get();
            const uint8_t flags = m_reader.Byte();
            owner->autoMass = (flags & 0x10) == 0;
            owner->mass = m_reader.Float();
            owner->hasInertia = (flags & 0x20) != 0;
            owner->inertia = m_reader.Float();
            owner->hasCenter = (flags & 0x40) != 0;
            b2BodyDef def;
            def.type = static_cast<b2BodyType>(flags % 3);
            def.position = m_reader.Vec();
            def.angle = m_reader.Float();
            def.linearVelocity = m_reader.Vec();
            def.angularVelocity = m_reader.Float();
            def.bullet = (flags & 0x08) != 0;
            def.fixedRotation = (flags & 0x80) != 0;
            def.owner = owner;
            m_bodies.push_back(m_world->CreateBody(&def));
            return;
        }
        case kCircle:
        {
            b2Body* body = PickBody();
            if (body == nullptr)
                return;
            b2CircleShape circle;
            circle.m_radius = m_reader.Float();
            circle.m_p = m_reader.Vec();
            AddFixture(body, circle);
            return;
        }
        case kPolygon:
        {
            b2Body* body = PickBody();
            if (body == nullptr)
                return;
            // Gives 0 to 11 points, which fit the array of 12. Zero selects the box form below;
            // all other counts go to Set as they are, with the points in whatever order and shape
            // the input has them.
            const int count = m_reader.Byte() % 12;
            b2Vec2 points[12];
            for (int i = 0; i < count; ++i)
                points[i] = m_reader.Vec();
            b2PolygonShape polygon;
            if (count == 0)
                polygon.SetAsBox(m_reader.Float(), m_reader.Float(), m_reader.Vec(), m_reader.Float());
            else
                polygon.Set(points, count);
            AddFixture(body, polygon);
            return;
        }
        case kEdge:
        {
            b2Body* body = PickBody();
            if (body == nullptr)
                return;
            b2EdgeShape edge;
            edge.Set(m_reader.Vec(), m_reader.Vec());
            // The ghost vertices come after Set because Set clears both of their flags. Bit 0 adds
            // the vertex before the edge and bit 1 the one after it; each reads its coordinates
            // only if its bit is set.
            const uint8_t ghosts = m_reader.Byte();
            if (ghosts & 1)
            {
                edge.m_vertex0 = m_reader.Vec();
                edge.m_hasVertex0 = true;
            }
            if (ghosts & 2)
            {
                edge.m_vertex3 = m_reader.Vec();
                edge.m_hasVertex3 = true;
            }
            AddFixture(body, edge);
            return;
        }
        case kChain:
        {
            b2Body* body = PickBody();
            if (body == nullptr)
                return;
            const uint8_t shape = m_reader.Byte();
            // The low four bits are the point count, 0 to 15, and bit 4 closes the chain into a
            // loop. Byte 0x15 is 21, and 21 % 16 = 5, so it makes a loop of five points.
            const int count = shape % 16;
            b2Vec2 points[16];
            for (int i = 0; i < count; ++i)
                points[i] = m_reader.Vec();
            b2ChainShape chain;
            if (shape & 0x10)
                chain.CreateLoop(points, count);
            else
                chain.CreateChain(points, count);
            AddFixture(body, chain);
            return;
        }
        case kRevolute:
        case kPrismatic:
        case kWheel:
        {
            b2Body* a = PickBody();
            b2Body* b = PickBody();
            // A joint needs two different bodies. When the pair is refused, the rest of the
            // operands stay unread.
            if (a == nullptr || b == nullptr || a == b)
                return;
            // All three joint types read the same operands, so one layout serves them, although
            // the revolute joint makes no use of the axis. In the flags, bit 0 enables the limit,
            // bit 1 the motor and bit 2 collision between the joined bodies.
            const b2Vec2 anchor = m_reader.Vec();
            const b2Vec2 axis = m_reader.Vec();
            const uint8_t flags = m_reader.Byte();
            const float lower = m_reader.Float();
            const float upper = m_reader.Float();
            const float speed = m_reader.Float();
            const float strength = m_reader.Float();
            b2Joint* joint = nullptr;
            if (op == kRevolute)
            {
                b2RevoluteJointDef def;
                def.Initialize(a, b, anchor);
                def.enableLimit = flags & 1;
                def.lowerAngle = lower;
                def.upperAngle = upper;
                def.enableMotor = flags & 2;
                def.motorSpeed = speed;
                def.maxMotorTorque = strength;
                def.collideConnected = flags & 4;
                joint = m_world->CreateJoint(&def);
            }
            else if (op == kPrismatic)
            {
                b2PrismaticJointDef def;
                def.Initialize(a, b, anchor, axis);
                def.enableLimit = flags & 1;
                def.lowerTranslation = lower;
                def.upperTranslation = upper;
                def.enableMotor = flags & 2;
                def.motorSpeed = speed;
                def.maxMotorForce = strength;
                def.collideConnected = flags & 4;
                joint = m_world->CreateJoint(&def);
            }
            else
            {
                b2WheelJointDef def;
                def.Initialize(a, b, anchor, axis);
                def.enableMotor = flags & 2;
                def.motorSpeed = speed;
                def.maxMotorTorque = strength;
                // This definition is given no limits, so the two limit operands serve as the
                // spring's frequency and damping, and flag bit 0 has no effect.
                def.frequencyHz = lower;
                def.dampingRatio = upper;
                def.collideConnected = flags & 4;
                joint = m_world->CreateJoint(&def);
            }
            // Only joints that were really created enter the list, as later commands pass its
            // entries straight back to the engine.
            if (joint != nullptr)
                m_joints.push_back(joint);
            return;
        }
        case kSetTransform:
            if (b2Body* body = PickBody())
                body->SetTransform(m_reader.Vec(), m_reader.Float());
            return;
        case kSetVelocity:
            if (b2Body* body = PickBody())
            {
                body->SetLinearVelocity(m_reader.Vec());
                body->SetAngularVelocity(m_reader.Float());
            }
            return;
        case kApplyForce:
            if (b2Body* body = PickBody())
            {
                const b2Vec2 force = m_reader.Vec();
                const b2Vec2 point = m_reader.Vec();
                const bool wake = m_reader.Byte() & 1;
                // One vector is used both ways: the force acts during the next step, while the
                // impulse changes the velocity at once.
                body->ApplyForce(force, point, wake);
                body->ApplyLinearImpulse(force, point, wake);
                body->ApplyTorque(m_reader.Float(), wake);
            }
            return;
        case kSetType:
            if (b2Body* body = PickBody())
                body->SetType(static_cast<b2BodyType>(m_reader.Byte() % 3));
            return;
        case kSetActive:
            if (b2Body* body = PickBody())
                body->SetActive(m_reader.Byte() & 1);
            return;
        case kDestroyBody:
            if (!m_bodies.empty())
            {
                // The index is read here and not through PickBody because the erase needs it too.
                // Later bodies move down one place, so the same operand byte may name another body
                // afterwards. Joints attached to the body die with it, hence the cleanup of
                // m_joints.
                const size_t index = m_reader.Byte() % m_bodies.size();
                m_world->DestroyBody(m_bodies[index]);
                m_bodies.erase(m_bodies.begin() + index);
                ForgetDestroyedJoints();
            }
            return;
        case kDestroyFixture:
        {
            b2Body* body = PickBody();
            if (b2Fixture* fixture = PickFixture(body))
                body->DestroyFixture(fixture, m_reader.Byte() & 1);
            return;
        }
        case kToggleFlags:
            if (b2Body* body = PickBody())
            {
                // Despite the opcode's name, each property is set from its bit and not flipped.
                const uint8_t flags = m_reader.Byte();
                body->SetBullet(flags & 1);
                body->SetFixedRotation(flags & 2);
                body->SetSleepingAllowed(flags & 4);
                body->SetAwake(flags & 8);
                body->SetGravityScale(m_reader.Float());
                body->SetLinearDamping(m_reader.Float());
                body->SetAngularDamping(m_reader.Float());
            }
            return;
        case kOtherJoint:
            OtherJoint();
            return;
        case kVerletRope:
            VerletRope();
            return;
        case kDestroyJoint:
            if (!m_joints.empty())
            {
                const size_t index = m_reader.Byte() % m_joints.size();
                m_world->DestroyJoint(m_joints[index]);
                m_joints.erase(m_joints.begin() + index);
                ForgetDestroyedJoints();
            }
            return;
        default:
            return;
        }
    }

    // The joint types beyond the three with motors, from one shared set of operands.
    void OtherJoint()
    {
        // Every operand is read before anything is checked, so with at least one body the command
        // takes 31 bytes after its opcode whether or not a joint results, and the next command
        // starts at the same place. Kinds that need fewer values ignore the rest.
        b2Body* a = PickBody();
        b2Body* b = PickBody();
        const uint8_t kind = m_reader.Byte();
        const b2Vec2 p1 = m_reader.Vec();
        const b2Vec2 p2 = m_reader.Vec();
        const float f1 = m_reader.Float();
        const float f2 = m_reader.Float();
        const float f3 = m_reader.Float();
        if (a == nullptr || b == nullptr || a == b)
            return;
        b2Joint* joint = nullptr;
        switch (kind % 8)
        {
        case 0:
        {
            b2DistanceJointDef def;
            def.Initialize(a, b, p1, p2);
            def.frequencyHz = f1;
            def.dampingRatio = f2;
            joint = m_world->CreateJoint(&def);
            break;
        }
        case 1:
        {
            b2RopeJointDef def;
            def.bodyA = a;
            def.bodyB = b;
            // There is no Initialize call for this type, so the two points are taken in each
            // body's own coordinates, whereas the distance joint above takes them in world
            // coordinates.
            def.localAnchorA = p1;
            def.localAnchorB = p2;
            def.maxLength = f1;
            joint = m_world->CreateJoint(&def);
            break;
        }
        case 2:
        {
            b2PulleyJointDef def;
            // The two points are the fixed ground anchors, each body hangs by its own position,
            // and the first float is the ratio.
            def.Initialize(a, b, p1, p2, a->GetPosition(), b->GetPosition(), f1);
            joint = m_world->CreateJoint(&def);
            break;
        }
        case 3:
        {
            b2WeldJointDef def;
            def.Initialize(a, b, p1);
            def.frequencyHz = f1;
            def.dampingRatio = f2;
            joint = m_world->CreateJoint(&def);
            break;
        }
        case 4:
        {
            b2FrictionJointDef def;
            def.Initialize(a, b, p1);
            def.maxForce = f1;
            def.maxTorque = f2;
            joint = m_world->CreateJoint(&def);
            break;
        }
        case 5:
        {
            b2MotorJointDef def;
            def.Initialize(a, b);
            // Has to follow Initialize, which works out an offset from the bodies' current
            // positions that this replaces.
            def.linearOffset = p1;
            def.maxForce = f1;
            def.maxTorque = f2;
            def.correctionFactor = f3;
            joint = m_world->CreateJoint(&def);
            break;
        }
        case 6:
        {
            b2MouseJointDef def;
            def.bodyA = a;
            def.bodyB = b;
            def.target = p1;
            def.localAnchor = p2;
            def.maxForce = f1;
            def.frequencyHz = f2;
            def.dampingRatio = f3;
            joint = m_world->CreateJoint(&def);
            break;
        }
        default:
        {
            // A gear couples two existing joints, so it needs earlier joint commands to have
            // succeeded.
            if (m_joints.size() < 2)
                return;
            b2GearJointDef def;
            // Reached when kind % 8 is 7; the whole byte picks the first joint and its upper five
            // bits the second. With three joints in the list, kind 15 gives 15 % 3 = 0 and 1 % 3 =
            // 1.
            def.joint1 = m_joints[kind % m_joints.size()];
            def.joint2 = m_joints[(kind / 8u) % m_joints.size()];
            def.ratio = f1;
            joint = m_world->CreateJoint(&def);
            break;
        }
        }
        if (joint != nullptr)
            m_joints.push_back(joint);
    }

    // Runs a rope on its own, with no link to the world or its bodies, for ten steps within the
    // command. The definition points to the local arrays, which Initialize copies.
    void VerletRope()
    {
        const int count = m_reader.Byte() % 12;
        b2Vec2 vertices[12];
        float masses[12];
        for (int i = 0; i < count; ++i)
        {
            vertices[i] = m_reader.Vec();
            masses[i] = m_reader.Float();
        }
        b2RopeDef def;
        def.vertices = vertices;
        def.masses = masses;
        def.count = count;
        def.gravity = m_reader.Vec();
        def.damping = m_reader.Float();
        def.k2 = m_reader.Float();
        def.k3 = m_reader.Float();
        b2Rope rope;
        rope.Initialize(&def);
        // Must come after Initialize, since it fills the angle array allocated there.
        rope.SetAngle(m_reader.Float());
        for (int i = 0; i < 10; ++i)
            rope.Step(1.0f / 60.0f, 3);
    }

    void Queries()
    {
        // The ray crosses the scene from left to right with a slight fall, and the box covers 40
        // by 40 units around the origin. The callbacks are fresh for every call, so their counters
        // start at zero.
        AnyRay ray;
        m_world->RayCast(&ray, b2Vec2(-50.0f, 0.5f), b2Vec2(50.0f, -0.5f));
        AnyQuery query;
        b2AABB box;
        box.lowerBound.Set(-20.0f, -20.0f);
        box.upperBound.Set(20.0f, 20.0f);
        m_world->QueryAABB(&query, box);
    }

    ProgramReader m_reader;
    std::unique_ptr<b2World> m_world;
    LockedCalls m_listener;
    std::vector<std::unique_ptr<FuzzOwner>> m_owners;
    std::vector<b2Body*> m_bodies;
    std::vector<b2Joint*> m_joints;
};

// A few programs of ordinary scenes, each a whole valid input.
struct SeedWriter
{
    // Every helper of this writer must put out operands in the order and sizes that Program reads
    // them. A byte too many or too few shifts all that follows, and the rest of the seed decodes
    // as other commands.
    void Byte(uint8_t b) { bytes.push_back(b); }
    void Float(float f)
    {
        uint8_t raw[4];
        memcpy(raw, &f, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    void Vec(float x, float y)
    {
        Float(x);
        Float(y);
    }
    // Follows the operands of kBody: flags, mass, inertia, position, angle, linear velocity and
    // angular velocity, 34 bytes with the opcode. Mass and inertia are 1, and the body starts at
    // rest.
    void Body(uint8_t flags, float x, float y)
    {
        Byte(kBody);
        Byte(flags);
        Float(1.0f);
        Float(1.0f);
        Vec(x, y);
        Float(0.0f);
        Vec(0.0f, 0.0f);
        Float(0.0f);
    }
    // The 13 bytes AddFixture expects, to be written last for each shape.
    void Material(uint8_t flags)
    {
        Float(1.0f);
        Float(0.4f);
        Float(0.1f);
        Byte(flags);
    }
    void Box(uint8_t body, float hx, float hy)
    {
        Byte(kPolygon);
        Byte(body);
        // A point count of zero selects the box form of kPolygon, so half sizes, centre and angle
        // follow in place of points.
        Byte(0);
        Float(hx);
        Float(hy);
        Vec(0.0f, 0.0f);
        Float(0.0f);
        Material(0);
    }
    std::vector<uint8_t> bytes;
};

// Does not create the folder, so it must exist already; a file that cannot be opened is skipped
// without a message. The binary mode keeps the bytes unchanged on platforms that translate line
// ends.
void WriteSeed(const char* folder, const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void WriteSeeds(const char* folder)
{
    {
        // A stack of boxes on static ground.
        SeedWriter w;
        w.Body(b2_staticBody, 0.0f, 0.0f);
        w.Box(0, 10.0f, 0.5f);
        for (int i = 0; i < 5; ++i)
        {
            // Centres at y = 1.0, 2.1, 3.2, 4.3 and 5.4 with half heights of 0.5 leave gaps of 0.1
            // between the boxes, and the lowest starts level with the ground's top at 0.5.
            w.Body(b2_dynamicBody, 0.0f, 1.0f + 1.1f * static_cast<float>(i));
            // The ground is body 0, so box i belongs to body i + 1. That body was just created, so
            // the index is below the body count and the modulo in PickBody leaves it unchanged.
            w.Box(static_cast<uint8_t>(i + 1), 0.5f, 0.5f);
        }
        WriteSeed(folder, "stack", w.bytes);
    }
    {
        // A ball rolling down a chain loop, with an edge and a sensor.
        SeedWriter w;
        w.Body(b2_staticBody, 0.0f, 0.0f);
        w.Byte(kChain);
        w.Byte(0);
        w.Byte(0x10 | 5);
        const float loop[5][2] = {{-5, 0}, {0, -1}, {5, 0}, {5, 5}, {-5, 5}};
        for (const auto& p : loop)
            w.Vec(p[0], p[1]);
        w.Material(0);
        w.Byte(kEdge);
        w.Byte(0);
        w.Vec(-3.0f, 2.0f);
        w.Vec(3.0f, 2.5f);
        // Both ghost bits are set, so two more points have to follow before the material.
        w.Byte(3);
        w.Vec(-4.0f, 2.0f);
        w.Vec(4.0f, 2.5f);
        w.Material(0);
        w.Body(b2_dynamicBody | 0x08, 0.0f, 3.0f);
        w.Byte(kCircle);
        w.Byte(1);
        w.Float(0.3f);
        w.Vec(0.0f, 0.0f);
        w.Material(0);
        w.Byte(kCircle);
        w.Byte(0);
        w.Float(1.0f);
        w.Vec(0.0f, 1.0f);
        // Flag bit 0 makes this circle, attached to the static body 0, a sensor.
        w.Material(1);
        w.Byte(kSetVelocity);
        w.Byte(1);
        w.Vec(40.0f, 0.0f);
        w.Float(3.0f);
        WriteSeed(folder, "loop-ball-bullet", w.bytes);
    }
    {
        // A pendulum, a slider and a wheel.
        SeedWriter w;
        w.Body(b2_staticBody, 0.0f, 0.0f);
        w.Box(0, 0.2f, 0.2f);
        w.Body(b2_dynamicBody, 2.0f, 0.0f);
        w.Box(1, 0.2f, 0.2f);
        w.Body(b2_dynamicBody, 0.0f, -2.0f);
        w.Box(2, 0.2f, 0.4f);
        w.Body(b2_dynamicBody, 0.0f, 3.0f);
        w.Byte(kCircle);
        w.Byte(3);
        w.Float(0.5f);
        w.Vec(0.0f, 0.0f);
        w.Material(0);
        const Opcode joints[3] = {kRevolute, kPrismatic, kWheel};
        for (int i = 0; i < 3; ++i)
        {
            // Each joint ties the static body 0 to its own body: the hinge to 1, the slider to 2
            // and the wheel to 3.
            w.Byte(joints[i]);
            w.Byte(0);
            w.Byte(static_cast<uint8_t>(i + 1));
            w.Vec(0.0f, 0.0f);
            w.Vec(0.0f, 1.0f);
            w.Byte(3);
            w.Float(-0.5f);
            w.Float(0.5f);
            w.Float(1.0f);
            w.Float(10.0f);
        }
        w.Byte(kApplyForce);
        w.Byte(1);
        w.Vec(5.0f, 0.0f);
        w.Vec(2.0f, 0.2f);
        w.Byte(1);
        w.Float(1.0f);
        WriteSeed(folder, "joints", w.bytes);
    }
    {
        // Every other joint kind between a chain of boxes, a gear over two hinges, and a Verlet rope.
        SeedWriter w;
        w.Body(b2_staticBody, 0.0f, 0.0f);
        w.Box(0, 0.2f, 0.2f);
        for (int i = 0; i < 4; ++i)
        {
            w.Body(b2_dynamicBody, 1.0f + static_cast<float>(i), 0.0f);
            w.Box(static_cast<uint8_t>(i + 1), 0.2f, 0.2f);
        }
        for (int i = 0; i < 2; ++i)
        {
            w.Byte(kRevolute);
            w.Byte(0);
            w.Byte(static_cast<uint8_t>(i + 1));
            w.Vec(0.5f + static_cast<float>(i), 0.0f);
            w.Vec(0.0f, 1.0f);
            w.Byte(0);
            w.Float(0.0f);
            w.Float(0.0f);
            w.Float(0.0f);
            w.Float(0.0f);
        }
        for (uint8_t kind = 0; kind < 8; ++kind)
        {
            w.Byte(kOtherJoint);
            // The pairs run 0-1, 1-2, 2-3, 3-4 and then repeat. The two bodies always differ, so
            // OtherJoint does not turn the pair down.
            w.Byte(static_cast<uint8_t>(kind % 4));
            w.Byte(static_cast<uint8_t>(kind % 4 + 1));
            w.Byte(kind == 7 ? static_cast<uint8_t>(7 + 8) : kind);
            w.Vec(1.0f, 0.5f);
            w.Vec(2.0f, 0.5f);
            w.Float(kind == 2 ? 1.5f : 2.0f);
            w.Float(0.5f);
            w.Float(0.3f);
        }
        w.Byte(kVerletRope);
        w.Byte(6);
        for (int i = 0; i < 6; ++i)
        {
            w.Vec(static_cast<float>(i), 3.0f);
            // A mass of zero pins the first vertex, so the rope hangs from that end.
            w.Float(i == 0 ? 0.0f : 1.0f);
        }
        w.Vec(0.0f, -10.0f);
        w.Float(0.1f);
        w.Float(0.9f);
        w.Float(0.1f);
        w.Float(0.0f);
        // Body 1 still carries the first hinge and several of the other joints, so destroying it
        // last also exercises the cleanup of the joint list.
        w.Byte(kDestroyBody);
        w.Byte(1);
        WriteSeed(folder, "other-joints-rope", w.bytes);
    }
}
} // namespace

// Called once by libFuzzer before the first input. With the variable set, the process writes the
// seeds and exits without fuzzing. Otherwise there is nothing to prepare, because each input
// builds its own world.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("OSTRA_PHYSICS2D_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    return 0;
}

// World, bodies and reader all belong to the local Program and are gone on return, so no input
// affects the next and a crash can be replayed from its single input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProgramReader reader = {data, size, 0};
    Program program(reader);
    program.Run();
    return 0;
}
