// The body, collider and material operations the script calls reach: private material copies,
// mass properties and their checks, point velocities, forces at a point and the closest point of a
// body's or collider's bounds.
#include "Physics/PhysicsWorld.h"

namespace physicstest
{
TEST_F(PhysicsWorldTest, InstantiatedMaterialsAreTheOwnersOwnCopies)
{
    GameObject& a = Make("A", Vector3f(0, 0, 0), "BoxCollider", nullptr);
    GameObject& b = Make("B", Vector3f(5, 0, 0), "BoxCollider", nullptr);
    // With no source material a copy of the default one is made for the collider, so the result
    // still has a name and the default friction.
    PhysicMaterial* fresh = PhysicMaterial::GetInstantiatedMaterial(nullptr, Get<BoxCollider>(a));
    ASSERT_NE(nullptr, fresh);
    // TearDown destroys by ID from the back of this list, so the copies go before the colliders
    // that own them.
    m_Objects.push_back(fresh->GetInstanceID());
    EXPECT_STREQ("Default (Instance)", fresh->GetName());
    EXPECT_FLOAT_EQ(0.6f, fresh->GetDynamicFriction());
    // The owner's copy is returned as it is; anyone else gets a copy of it with its values.
    EXPECT_EQ(fresh, PhysicMaterial::GetInstantiatedMaterial(fresh, Get<BoxCollider>(a)));
    // Changed after the first copy was made: b's copy has to take the values the source has now,
    // not the defaults.
    fresh->SetBounciness(0.75f);
    fresh->SetFrictionCombine(3);
    fresh->SetStaticFriction(0.25f);
    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(fresh, Get<BoxCollider>(b));
    ASSERT_NE(nullptr, copy);
    m_Objects.push_back(copy->GetInstanceID());
    EXPECT_NE(fresh, copy);
    EXPECT_STREQ("Default (Instance) (Instance)", copy->GetName());
    EXPECT_FLOAT_EQ(0.75f, copy->GetBounciness());
    EXPECT_FLOAT_EQ(0.25f, copy->GetStaticFriction());
    EXPECT_EQ(3, copy->GetFrictionCombine());
    // The owner is recorded as the collider's instance ID, not as a pointer.
    EXPECT_EQ(Get<BoxCollider>(b).GetInstanceID(), copy->GetInstanceOwner());
    ASSERT_NE(nullptr, copy->GetPxMaterial());
    // Checked on the PhysX material too, because the simulation reads that one and not the
    // component's fields.
    EXPECT_FLOAT_EQ(0.75f, copy->GetPxMaterial()->getRestitution());
}

// No step runs here, so each setter has to take effect at once. The order matters: the last check
// relies on the tensor the loop leaves behind.
TEST_F(PhysicsWorldTest, MassPropertiesAndSolverCountsOfABody)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), "Rigidbody", "BoxCollider", nullptr);
    Rigidbody& body = Get<Rigidbody>(go);
    // The count is held between 1 and 255, so 300 reads back as 255 and 0 as 1.
    body.SetSolverVelocityIterations(300);
    EXPECT_EQ(255, body.GetSolverVelocityIterations());
    body.SetSolverVelocityIterations(0);
    EXPECT_EQ(1, body.GetSolverVelocityIterations());
    // PhysX takes position and velocity iterations in one call, so setting one has to hand the
    // other through unchanged.
    const int positions = body.GetSolverIterations();
    body.SetSolverVelocityIterations(4);
    EXPECT_EQ(positions, body.GetSolverIterations());
    body.SetMaxAngularVelocity(3.5f);
    EXPECT_FLOAT_EQ(3.5f, body.GetMaxAngularVelocity());
    body.SetMaxDepenetrationVelocity(2.5f);
    EXPECT_FLOAT_EQ(2.5f, body.GetMaxDepenetrationVelocity());
    body.SetSleepThreshold(0.125f);
    EXPECT_FLOAT_EQ(0.125f, body.GetSleepThreshold());

    // Given in the body's space: with the body at y 5, an offset of 0.25 reads 5.25 in the world.
    body.SetCenterOfMass(Vector3f(0, 0.25f, 0));
    EXPECT_NEAR(0.25f, body.GetCenterOfMass().y, 1e-6f);
    EXPECT_NEAR(5.25f, body.GetWorldCenterOfMass().y, 1e-5f);
    // The centre stays where it was put when the mass changes, and follows the shapes again once reset.
    body.SetMass(3);
    EXPECT_NEAR(0.25f, body.GetCenterOfMass().y, 1e-6f);
    body.ResetCenterOfMass();
    EXPECT_NEAR(0.0f, body.GetCenterOfMass().y, 1e-6f);

    // A component must exceed a small threshold, not merely zero: 1e-8 is refused like 0 and -1.
    // No row has y 5, so the y check can tell a taken tensor from a refused one.
    const struct
    {
        Vector3f tensor;
        bool taken;
    } tensors[] = {{Vector3f(2, 3, 4), true}, {Vector3f(0, 1, 1), false}, {Vector3f(1, -1, 1), false}, {Vector3f(1, 1, 1e-8f), false}};
    for (const auto& c : tensors)
    {
        // A known value to fall back on; a refused tensor must leave exactly this one in place.
        body.SetInertiaTensor(Vector3f(5, 5, 5));
        LogCapture log;
        body.SetInertiaTensor(c.tensor);
        EXPECT_EQ(c.taken ? c.tensor.y : 5.0f, body.GetInertiaTensor().y) << c.tensor.x << " " << c.tensor.y << " " << c.tensor.z;
        EXPECT_EQ(c.taken ? 0u : 1u, log.Count("Inertia tensor must be larger then zero in all coordinates.")) << c.tensor.z;
    }
    // A quarter turn about y: the sine and cosine of half the angle, 45 degrees, are both
    // 0.70710677.
    const Quaternionf turned(0, 0.70710677f, 0, 0.70710677f);
    body.SetInertiaTensorRotation(turned);
    EXPECT_NEAR(turned.y, body.GetInertiaTensorRotation().y, 1e-6f);
    // The mass change keeps a tensor set by hand.
    body.SetMass(2);
    // The 5 was set before the last row of the table, whose own tensor was refused.
    EXPECT_FLOAT_EQ(5.0f, body.GetInertiaTensor().x);
}

TEST_F(PhysicsWorldTest, PointVelocitiesAndForcesAtAPoint)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), "Rigidbody", "BoxCollider", nullptr);
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(1, 0, 0));
    body.SetAngularVelocity(Vector3f(0, 0, 2));
    // v + w x r: the top point (r = (0, 1, 0)) turns towards -x.
    const Vector3f top = body.GetPointVelocity(Vector3f(0, 6, 0));
    // w x r is (0, 0, 2) x (0, 1, 0) = (-2, 0, 0); added to v = (1, 0, 0) it gives -1.
    EXPECT_NEAR(-1.0f, top.x, 1e-5f);
    EXPECT_NEAR(0.0f, top.y, 1e-5f);
    // The same point in the body's own space: the body is unturned at y 5, so (0, 1, 0) is the
    // world's (0, 6, 0).
    const Vector3f relative = body.GetRelativePointVelocity(Vector3f(0, 1, 0));
    EXPECT_NEAR(top.x, relative.x, 1e-5f);

    body.SetVelocity(Vector3f(0, 0, 0));
    body.SetAngularVelocity(Vector3f(0, 0, 0));
    // An impulse off the centre pushes and turns; through the centre it only pushes.
    body.AddForceAtPosition(Vector3f(1, 0, 0), Vector3f(0, 6, 0), 1);
    EXPECT_NEAR(1.0f, body.GetVelocity().x, 1e-4f);
    // The torque r x F is (0, 1, 0) x (1, 0, 0) = (0, 0, -1), hence a negative spin about z.
    EXPECT_LT(body.GetAngularVelocity().z, -1e-3f);
    // Only the spin is cleared. The speed of 1 stays, so the next impulse brings it to 2.
    body.SetAngularVelocity(Vector3f(0, 0, 0));
    body.AddForceAtPosition(Vector3f(1, 0, 0), Vector3f(0, 5, 0), 1);
    EXPECT_NEAR(2.0f, body.GetVelocity().x, 1e-4f);
    EXPECT_NEAR(0.0f, body.GetAngularVelocity().z, 1e-6f);
    // A kinematic body takes no force (it stands still once it is dynamic again).
    body.SetIsKinematic(true);
    body.AddForceAtPosition(Vector3f(1, 0, 0), Vector3f(0, 6, 0), 1);
    body.AddExplosionForce(100, Vector3f(0, 4, 0), 5, 0, 1);
    body.SetIsKinematic(false);
    // The speed of 2 from before the kinematic spell is gone as well.
    EXPECT_FLOAT_EQ(0.0f, body.GetVelocity().x);
    EXPECT_FLOAT_EQ(0.0f, body.GetAngularVelocity().z);

    // An explosion below pushes up, weaker with distance, nothing outside its radius.
    body.SetVelocity(Vector3f(0, 0, 0));
    // Mode 2 is a velocity change in PhysX, so the strength of 1 reads directly as a speed,
    // reduced by the distance within the radius of 10.
    body.AddExplosionForce(1, Vector3f(0, 3, 0), 10, 0, 2);
    const float near = body.GetVelocity().y;
    EXPECT_GT(near, 0.0f);
    EXPECT_LT(near, 1.0f);
    body.SetVelocity(Vector3f(0, 0, 0));
    // The centre is 25 below the body, well past the radius of 10.
    body.AddExplosionForce(1, Vector3f(0, -20, 0), 10, 0, 2);
    EXPECT_FLOAT_EQ(0.0f, body.GetVelocity().y);
}

// The default box is a unit cube, here from 4.5 to 5.5 in y. The expected points are the queries
// clamped to the box, so a query inside it answers itself.
TEST_F(PhysicsWorldTest, ClosestPointsOnBounds)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), "Rigidbody", "BoxCollider", nullptr);
    GameObject& bare = Make("Bare", Vector3f(3, 0, 0), "Rigidbody", nullptr);
    const struct
    {
        Vector3f query;
        Vector3f point;
        // Squared: (0, 10, 0) lies 4.5 above the top, giving 20.25, and (2, 5, 0) lies 1.5 from
        // the side, giving 2.25.
        float sqrDistance;
    } cases[] = {{Vector3f(0, 10, 0), Vector3f(0, 5.5f, 0), 20.25f}, {Vector3f(0, 5.25f, 0), Vector3f(0, 5.25f, 0), 0.0f},
                 {Vector3f(2, 5, 0), Vector3f(0.5f, 5, 0), 2.25f}};
    for (const auto& c : cases)
    {
        Vector3f point;
        // No squared distance is negative, so an output left unwritten fails the check.
        float d = -1;
        Get<Rigidbody>(go).ClosestPointOnBounds(c.query, point, d);
        EXPECT_NEAR(c.point.x, point.x, 1e-4f) << c.query.x << " " << c.query.y;
        EXPECT_NEAR(c.point.y, point.y, 1e-4f) << c.query.x << " " << c.query.y;
        EXPECT_NEAR(c.sqrDistance, d, 1e-3f) << c.query.x << " " << c.query.y;
        Get<BoxCollider>(go).ClosestPointOnBounds(c.query, point, d);
        EXPECT_NEAR(c.point.y, point.y, 1e-4f) << c.query.y;
        EXPECT_NEAR(c.sqrDistance, d, 1e-3f) << c.query.y;
    }
    // Without shapes the body's centre of mass is the point.
    Vector3f point;
    float d = -1;
    Get<Rigidbody>(bare).ClosestPointOnBounds(Vector3f(3, 2, 0), point, d);
    EXPECT_NEAR(0.0f, point.y, 1e-5f);
    EXPECT_NEAR(4.0f, d, 1e-4f);
}
} // namespace physicstest

#include <set>
#include <string>

#include "Runtime/Physics/Bindings/DynamicsBindings.h"

namespace physicstest
{
namespace
{
// The handler registered under the name, or null.
const void* HandlerOf(const std::string& name)
{
    // Each table pairs names[i] with functions[i] and ends at a null name. The address comes back
    // without its type, so a caller has to cast it to the handler's exact signature and check for
    // null before calling.
    for (DynamicsBindingSegment (*segment)() :
         {&PhysicsBindingSegment, &ContactPointBindingSegment, &RigidbodyBindingSegment, &ConstantForceBindingSegment, &ColliderBindingSegment,
          &BoxColliderBindingSegment, &SphereColliderBindingSegment, &CapsuleColliderBindingSegment, &RaycastHitBindingSegment,
          &PhysicMaterialBindingSegment})
    {
        const DynamicsBindingSegment tables = segment();
        for (int i = 0; tables.names[i] != nullptr; ++i)
            if (name == tables.names[i])
                return tables.functions[i];
    }
    return nullptr;
}
} // namespace

// Each class's table names its own class only, each member once, each with a handler.
TEST(PhysicsScriptCallTables, EachClassTableNamesItsOwnMembersOnceWithAHandler)
{
    const struct
    {
        const char* className;
        DynamicsBindingSegment (*segment)();
    } classes[] = {{"Physics", &PhysicsBindingSegment},
                   {"ContactPoint", &ContactPointBindingSegment},
                   {"Rigidbody", &RigidbodyBindingSegment},
                   {"ConstantForce", &ConstantForceBindingSegment},
                   {"Collider", &ColliderBindingSegment},
                   {"BoxCollider", &BoxColliderBindingSegment},
                   {"SphereCollider", &SphereColliderBindingSegment},
                   {"CapsuleCollider", &CapsuleColliderBindingSegment},
                   {"RaycastHit", &RaycastHitBindingSegment},
                   {"PhysicMaterial", &PhysicMaterialBindingSegment}};
    // Kept across the classes, unlike the names below, so a handler shared between two tables is
    // caught too.
    std::set<const void*> handlers;
    for (const auto& c : classes)
    {
        const DynamicsBindingSegment tables = c.segment();
        const std::string prefix = std::string("OstraEngine.") + c.className + "::";
        std::set<std::string> names;
        int i = 0;
        for (; tables.names[i] != nullptr; ++i)
        {
            // Position 0 means the name starts with the prefix; the colons in it keep out longer
            // class names with the same beginning.
            EXPECT_EQ(0u, std::string(tables.names[i]).find(prefix)) << tables.names[i];
            EXPECT_TRUE(names.insert(tables.names[i]).second) << tables.names[i];
            EXPECT_NE(nullptr, tables.functions[i]) << tables.names[i];
            EXPECT_TRUE(handlers.insert(tables.functions[i]).second) << "a handler shared by " << tables.names[i];
        }
        EXPECT_GT(i, 0) << c.className;
        // i now stands at the null name, and the handler array has to end at that same index.
        EXPECT_EQ(nullptr, tables.functions[i]) << c.className;
    }
}

// The members without engine state touch nothing, not even their object: a null material reads 0.
TEST(PhysicsScriptCallTables, StatelessMembersReadZeroWithoutTheirObject)
{
    for (const char* name : {"OstraEngine.PhysicMaterial::get_staticFriction2", "OstraEngine.PhysicMaterial::get_dynamicFriction2"})
    {
        auto get = reinterpret_cast<float (*)(MonoObject*)>(HandlerOf(name));
        // The setter's name is the getter's with get_ replaced by set_, so one list entry covers
        // both halves of a property.
        auto set = reinterpret_cast<void (*)(MonoObject*, float)>(HandlerOf(std::string(name).replace(std::string(name).find("get_"), 4, "set_")));
        ASSERT_NE(nullptr, get) << name;
        ASSERT_NE(nullptr, set) << name;
        set(nullptr, 5.0f);
        EXPECT_EQ(0.0f, get(nullptr)) << name;
    }
    for (const char* property : {"maxAngularVelocity", "minPenetrationForPenalty", "penetrationPenaltyForce", "sleepVelocity", "sleepAngularVelocity"})
    {
        // Static properties, so these handlers take no object argument.
        auto get = reinterpret_cast<float (*)()>(HandlerOf(std::string("OstraEngine.Physics::get_") + property));
        auto set = reinterpret_cast<void (*)(float)>(HandlerOf(std::string("OstraEngine.Physics::set_") + property));
        ASSERT_NE(nullptr, get) << property;
        ASSERT_NE(nullptr, set) << property;
        set(7.0f);
        EXPECT_EQ(0.0f, get()) << property;
    }
}

// The world settings reach the manager with its checks.
TEST_F(PhysicsWorldTest, TheWorldSettingsCallsReachTheManager)
{
    // The tables keep no types, so these casts have to repeat the handlers' signatures: vectors
    // travel by pointer and booleans arrive as a byte.
    auto setGravity = reinterpret_cast<void (*)(const Vector3f*)>(HandlerOf("OstraEngine.Physics::INTERNAL_set_gravity"));
    auto getGravity = reinterpret_cast<void (*)(Vector3f*)>(HandlerOf("OstraEngine.Physics::INTERNAL_get_gravity"));
    auto setOffset = reinterpret_cast<void (*)(float)>(HandlerOf("OstraEngine.Physics::set_defaultContactOffset"));
    auto getOffset = reinterpret_cast<float (*)()>(HandlerOf("OstraEngine.Physics::get_defaultContactOffset"));
    auto ignoreLayers = reinterpret_cast<void (*)(int, int, uint8_t)>(HandlerOf("OstraEngine.Physics::IgnoreLayerCollision"));
    auto ignored = reinterpret_cast<bool (*)(int, int)>(HandlerOf("OstraEngine.Physics::GetIgnoreLayerCollision"));
    auto setHits = reinterpret_cast<void (*)(uint8_t)>(HandlerOf("OstraEngine.Physics::set_queriesHitTriggers"));
    ASSERT_TRUE(setGravity && getGravity && setOffset && getOffset && ignoreLayers && ignored && setHits);

    const Vector3f down(0, -3, 1);
    setGravity(&down);
    Vector3f read;
    getGravity(&read);
    EXPECT_EQ(-3.0f, read.y);
    EXPECT_EQ(-3.0f, m_Manager->GetGravity().y);
    // Read first, so the check holds whatever the default is: a zero offset is refused, not
    // clamped.
    const float offset = getOffset();
    LogCapture log;
    setOffset(0);
    EXPECT_EQ(offset, getOffset());
    EXPECT_EQ(1u, LogCapture::Count("The default contact offset must be greater than zero"));
    // Any non-zero byte is true.
    ignoreLayers(3, 4, 2);
    // Asked with the layers swapped, since an ignored pair holds both ways round.
    EXPECT_TRUE(ignored(4, 3));
    ignoreLayers(3, 4, 0);
    EXPECT_FALSE(ignored(3, 4));
    // Layers run from 0 to 31, so 32 is the first one refused.
    ignoreLayers(5, 32, 1);
    EXPECT_EQ(1u, LogCapture::Count("layer numbers must be between 0 and 31"));
    // The low bit of 0x80 is clear, so a handler that looked at that bit alone would store false.
    setHits(0x80);
    EXPECT_TRUE(m_Manager->GetQueriesHitTriggers());
    setHits(0);
    EXPECT_FALSE(m_Manager->GetQueriesHitTriggers());
}
} // namespace physicstest
