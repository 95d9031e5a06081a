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
    PhysicMaterial* fresh = PhysicMaterial::GetInstantiatedMaterial(nullptr, Get<BoxCollider>(a));
    ASSERT_NE(nullptr, fresh);
    m_Objects.push_back(fresh->GetInstanceID());
    EXPECT_STREQ("Default (Instance)", fresh->GetName());
    EXPECT_FLOAT_EQ(0.6f, fresh->GetDynamicFriction());
    // The owner's copy is returned as it is; anyone else gets a copy of it with its values.
    EXPECT_EQ(fresh, PhysicMaterial::GetInstantiatedMaterial(fresh, Get<BoxCollider>(a)));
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
    EXPECT_EQ(Get<BoxCollider>(b).GetInstanceID(), copy->GetInstanceOwner());
    ASSERT_NE(nullptr, copy->GetPxMaterial());
    EXPECT_FLOAT_EQ(0.75f, copy->GetPxMaterial()->getRestitution());
}

TEST_F(PhysicsWorldTest, MassPropertiesAndSolverCountsOfABody)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), "Rigidbody", "BoxCollider", nullptr);
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetSolverVelocityIterations(300);
    EXPECT_EQ(255, body.GetSolverVelocityIterations());
    body.SetSolverVelocityIterations(0);
    EXPECT_EQ(1, body.GetSolverVelocityIterations());
    const int positions = body.GetSolverIterations();
    body.SetSolverVelocityIterations(4);
    EXPECT_EQ(positions, body.GetSolverIterations());
    body.SetMaxAngularVelocity(3.5f);
    EXPECT_FLOAT_EQ(3.5f, body.GetMaxAngularVelocity());
    body.SetMaxDepenetrationVelocity(2.5f);
    EXPECT_FLOAT_EQ(2.5f, body.GetMaxDepenetrationVelocity());
    body.SetSleepThreshold(0.125f);
    EXPECT_FLOAT_EQ(0.125f, body.GetSleepThreshold());

    body.SetCenterOfMass(Vector3f(0, 0.25f, 0));
    EXPECT_NEAR(0.25f, body.GetCenterOfMass().y, 1e-6f);
    EXPECT_NEAR(5.25f, body.GetWorldCenterOfMass().y, 1e-5f);
    // The centre stays where it was put when the mass changes, and follows the shapes again once reset.
    body.SetMass(3);
    EXPECT_NEAR(0.25f, body.GetCenterOfMass().y, 1e-6f);
    body.ResetCenterOfMass();
    EXPECT_NEAR(0.0f, body.GetCenterOfMass().y, 1e-6f);

    const struct
    {
        Vector3f tensor;
        bool taken;
    } tensors[] = {{Vector3f(2, 3, 4), true}, {Vector3f(0, 1, 1), false}, {Vector3f(1, -1, 1), false}, {Vector3f(1, 1, 1e-8f), false}};
    for (const auto& c : tensors)
    {
        body.SetInertiaTensor(Vector3f(5, 5, 5));
        LogCapture log;
        body.SetInertiaTensor(c.tensor);
        EXPECT_EQ(c.taken ? c.tensor.y : 5.0f, body.GetInertiaTensor().y) << c.tensor.x << " " << c.tensor.y << " " << c.tensor.z;
        EXPECT_EQ(c.taken ? 0u : 1u, log.Count("Inertia tensor must be larger then zero in all coordinates.")) << c.tensor.z;
    }
    const Quaternionf turned(0, 0.70710677f, 0, 0.70710677f);
    body.SetInertiaTensorRotation(turned);
    EXPECT_NEAR(turned.y, body.GetInertiaTensorRotation().y, 1e-6f);
    // The mass change keeps a tensor set by hand.
    body.SetMass(2);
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
    EXPECT_NEAR(-1.0f, top.x, 1e-5f);
    EXPECT_NEAR(0.0f, top.y, 1e-5f);
    const Vector3f relative = body.GetRelativePointVelocity(Vector3f(0, 1, 0));
    EXPECT_NEAR(top.x, relative.x, 1e-5f);

    body.SetVelocity(Vector3f(0, 0, 0));
    body.SetAngularVelocity(Vector3f(0, 0, 0));
    // An impulse off the centre pushes and turns; through the centre it only pushes.
    body.AddForceAtPosition(Vector3f(1, 0, 0), Vector3f(0, 6, 0), 1);
    EXPECT_NEAR(1.0f, body.GetVelocity().x, 1e-4f);
    EXPECT_LT(body.GetAngularVelocity().z, -1e-3f);
    body.SetAngularVelocity(Vector3f(0, 0, 0));
    body.AddForceAtPosition(Vector3f(1, 0, 0), Vector3f(0, 5, 0), 1);
    EXPECT_NEAR(2.0f, body.GetVelocity().x, 1e-4f);
    EXPECT_NEAR(0.0f, body.GetAngularVelocity().z, 1e-6f);
    // A kinematic body takes no force (it stands still once it is dynamic again).
    body.SetIsKinematic(true);
    body.AddForceAtPosition(Vector3f(1, 0, 0), Vector3f(0, 6, 0), 1);
    body.AddExplosionForce(100, Vector3f(0, 4, 0), 5, 0, 1);
    body.SetIsKinematic(false);
    EXPECT_FLOAT_EQ(0.0f, body.GetVelocity().x);
    EXPECT_FLOAT_EQ(0.0f, body.GetAngularVelocity().z);

    // An explosion below pushes up, weaker with distance, nothing outside its radius.
    body.SetVelocity(Vector3f(0, 0, 0));
    body.AddExplosionForce(1, Vector3f(0, 3, 0), 10, 0, 2);
    const float near = body.GetVelocity().y;
    EXPECT_GT(near, 0.0f);
    EXPECT_LT(near, 1.0f);
    body.SetVelocity(Vector3f(0, 0, 0));
    body.AddExplosionForce(1, Vector3f(0, -20, 0), 10, 0, 2);
    EXPECT_FLOAT_EQ(0.0f, body.GetVelocity().y);
}

TEST_F(PhysicsWorldTest, ClosestPointsOnBounds)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), "Rigidbody", "BoxCollider", nullptr);
    GameObject& bare = Make("Bare", Vector3f(3, 0, 0), "Rigidbody", nullptr);
    const struct
    {
        Vector3f query;
        Vector3f point;
        float sqrDistance;
    } cases[] = {{Vector3f(0, 10, 0), Vector3f(0, 5.5f, 0), 20.25f}, {Vector3f(0, 5.25f, 0), Vector3f(0, 5.25f, 0), 0.0f},
                 {Vector3f(2, 5, 0), Vector3f(0.5f, 5, 0), 2.25f}};
    for (const auto& c : cases)
    {
        Vector3f point;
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
