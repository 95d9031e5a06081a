// The kit's six-axis joints beside Bullet's own: a chain of 100 boxes hanging from the world, each
// tied to the one above by a joint with its linear motions locked and its rotations free, swinging
// from a sideways start, stepped by the kit's simulate and fetchResults and by a bare world of
// btGeneric6DofSpring2Constraint links.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace jointbench
{
const float kStep = 0.02f;
// At half a unit a link, the chain is 50 units long.
const int kLinks = 100;

class Allocator : public physx::PxAllocatorCallback
{
public:
    // The size is rounded up to a multiple of 16, as aligned_alloc demands: 100 becomes 112.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

class Errors : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode, const char*, const char*, int) override {}
};

// Link i hangs at x = 0.5 (i + 1), sideways from the anchor at the origin, so the chain swings.
float LinkX(int i)
{
    // Link 0 sits at 0.5 and link 99 at 50. The spacing is tied to the joint frames, which reach
    // 0.25 from each side; change one without the other and the joints start out stretched.
    return 0.5f * float(i + 1);
}

void BM_KitD6Chain(benchmark::State& state)
{
    // Both callbacks must outlive the foundation, which holds references to them until its
    // release.
    Allocator allocator;
    Errors errors;
    physx::PxFoundation* foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, allocator, errors);
    physx::PxPhysics* sdk = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *foundation, physx::PxTolerancesScale());
    physx::PxSceneDesc desc(sdk->getTolerancesScale());
    desc.gravity = physx::PxVec3(0, -9.81f, 0);
    physx::PxScene* scene = sdk->createScene(desc);
    physx::PxMaterial* material = nullptr;
    sdk->getMaterials(&material, 1, 0);
    std::vector<physx::PxRigidDynamic*> bodies;
    std::vector<physx::PxD6Joint*> joints;
    // Null for the first link, whose joint is then tied to the world and reads its first frame as
    // a world pose. Both frames name one point: for link 1, 0.5 + 0.25 and 1.0 - 0.25 are both
    // 0.75; for link 0, the world frame's 0.25 equals 0.5 - 0.25.
    physx::PxRigidDynamic* previous = nullptr;
    for (int i = 0; i < kLinks; ++i)
    {
        physx::PxRigidDynamic* body = sdk->createRigidDynamic(physx::PxTransform(physx::PxVec3(LinkX(i), 0, 0)));
        // Boxes 0.2 wide at a spacing of 0.5 leave gaps of 0.3 while the chain is straight. The
        // flag makes them simulation shapes only, not targets for scene queries.
        body->createShape(physx::PxBoxGeometry(physx::PxVec3(0.1f, 0.1f, 0.1f)), *material, physx::eSIMULATION_SHAPE);
        // The inertia is computed from the attached shape, so this has to follow createShape.
        body->setMassAndUpdateInertia(1.0f);
        // A threshold of 0 keeps links from falling asleep, which would make later steps cheaper
        // than earlier ones.
        body->setSleepThreshold(0.0f);
        scene->addActor(*body);
        // The joint sits halfway between the two links (at the origin for the first).
        physx::PxD6Joint* joint = physx::PxD6JointCreate(*sdk, previous, physx::PxTransform(physx::PxVec3(0.25f, 0, 0)),
                                                         body, physx::PxTransform(physx::PxVec3(-0.25f, 0, 0)));
        // A D6 joint starts with all six axes locked, so freeing the three rotations leaves the
        // linear motions locked.
        for (physx::PxD6Axis::Enum a : {physx::PxD6Axis::eTWIST, physx::PxD6Axis::eSWING1, physx::PxD6Axis::eSWING2})
            joint->setMotion(a, physx::PxD6Motion::eFREE);
        joint->setConstraintFlag(physx::PxConstraintFlag::eCOLLISION_ENABLED, false);
        joints.push_back(joint);
        bodies.push_back(body);
        previous = body;
    }
    // Ten untimed steps are only 0.2 seconds, so the chain is still swinging when timing starts.
    for (int i = 0; i < 10; ++i)
    {
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
    for (auto _ : state)
    {
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
    benchmark::DoNotOptimize(bodies.back()->getGlobalPose().p.y);
    // Joints refer to the bodies, so they are released first.
    for (physx::PxD6Joint* j : joints)
        j->release();
    for (physx::PxRigidDynamic* b : bodies)
        b->release();
    scene->release();
    sdk->release();
    foundation->release();
}
BENCHMARK(BM_KitD6Chain)->Unit(benchmark::kMicrosecond);

void BM_BulletSpring2Chain(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    // The kit's bodies solve 4 position and 1 velocity iterations, which it hands Bullet as 5.
    world.getSolverInfo().m_numIterations = 5;
    btBoxShape box(btVector3(0.1f, 0.1f, 0.1f));
    btVector3 inertia;
    box.calculateLocalInertia(1.0f, inertia);
    std::vector<btRigidBody*> bodies;
    std::vector<btGeneric6DofSpring2Constraint*> links;
    btRigidBody* previous = nullptr;
    for (int i = 0; i < kLinks; ++i)
    {
        btRigidBody* body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &box, inertia));
        // Set before the body joins the world and before its link is made. The one-body
        // constructor below takes its world anchor from the body's current pose, so a later move
        // would leave the first link anchored in the wrong place.
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(LinkX(i), 0, 0)));
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body);
        const btTransform inBody(btQuaternion::getIdentity(), btVector3(-0.25f, 0, 0));
        // The first link uses the one-body form, which ties it to the world; the others join the
        // previous box's +0.25 point to this box's -0.25 point, as in the kit's chain.
        btGeneric6DofSpring2Constraint* link =
            previous != nullptr ? new btGeneric6DofSpring2Constraint(*previous, *body, btTransform(btQuaternion::getIdentity(), btVector3(0.25f, 0, 0)), inBody)
                                : new btGeneric6DofSpring2Constraint(*body, inBody);
        // Equal lower and upper limits lock an axis, here all three linear ones.
        link->setLinearLowerLimit(btVector3(0, 0, 0));
        link->setLinearUpperLimit(btVector3(0, 0, 0));
        // A lower limit above the upper one, 1 against -1, is Bullet's sign for a free axis, so
        // the rotations are unlimited.
        link->setAngularLowerLimit(btVector3(1, 1, 1));
        link->setAngularUpperLimit(btVector3(-1, -1, -1));
        // The second argument turns off collisions between the two linked bodies, like the kit's
        // cleared eCOLLISION_ENABLED. The first link has no neighbour to ignore.
        world.addConstraint(link, previous != nullptr);
        links.push_back(link);
        bodies.push_back(body);
        previous = body;
    }
    // With zero substeps, each call is one step of exactly kStep, matching one simulate and
    // fetchResults pair.
    for (int i = 0; i < 10; ++i)
        world.stepSimulation(kStep, 0, kStep);
    for (auto _ : state)
        world.stepSimulation(kStep, 0, kStep);
    benchmark::DoNotOptimize(bodies.back()->getWorldTransform().getOrigin().y());
    // Constraints leave the world and are deleted before the bodies they refer to, and each object
    // is removed before its delete because the world keeps plain pointers.
    for (btGeneric6DofSpring2Constraint* l : links)
    {
        world.removeConstraint(l);
        delete l;
    }
    for (btRigidBody* b : bodies)
    {
        world.removeRigidBody(b);
        delete b;
    }
}
BENCHMARK(BM_BulletSpring2Chain)->Unit(benchmark::kMicrosecond);
} // namespace jointbench
