// The physics kit's step beside Bullet's own: the same boxes (unit boxes in a grid, dropped onto a
// static ground, settled for a second first) stepped by the kit's simulate and fetchResults, with its
// filter shader, its pair reports and its sleep rule, and by a bare btDiscreteDynamicsWorld.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace
{
// Both worlds step by the same 0.02 seconds, so the 50 untimed steps come to one second.
const float kStep = 0.02f;

class Allocator : public physx::PxAllocatorCallback
{
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so sizes are rounded up to
    // 16: 20 becomes 32 and 32 stays 32. Its memory is given back with free, so the two methods
    // must change together.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

class Errors : public physx::PxErrorCallback
{
public:
    // Messages from the kit are dropped, so a failed call shows up only through its result.
    void reportError(physx::PxErrorCode, const char*, const char*, int) override {}
};

// Gives the kit's contact reports a real receiver, so their delivery is part of the measured step.
// The running total is read after the loop to keep the sum from being optimised away.
class Reports : public physx::PxSimulationEventCallback
{
public:
    void onConstraintBreak(physx::PxConstraintInfo*, physx::PxU32) override {}
    void onWake(physx::PxActor**, physx::PxU32) override {}
    void onSleep(physx::PxActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader&, const physx::PxContactPair* pairs, physx::PxU32 count) override
    {
        for (physx::PxU32 i = 0; i < count; ++i)
            points += pairs[i].contactCount;
    }
    void onTrigger(physx::PxTriggerPair*, physx::PxU32) override {}
    size_t points = 0;
};

// Where box i of n starts: a grid 10 wide, two units apart, stacked in layers.
btVector3 Place(int i)
{
    // Box 237 goes to x = 14, y = 5, z = 6: column 7, layer 2, row 3. The lowest layer is centred
    // at y = 1, so its undersides start half a unit above the ground.
    return btVector3(float(i % 10) * 2.0f, 1.0f + float(i / 100) * 2.0f, float((i / 10) % 10) * 2.0f);
}

void BM_KitStepBoxes(benchmark::State& state)
{
    const int n = int(state.range(0));
    // The three callbacks are declared before the foundation and outlive it, since the kit holds
    // references to them until the releases at the end.
    Allocator allocator;
    Errors errors;
    Reports reports;
    physx::PxFoundation* foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, allocator, errors);
    physx::PxPhysics* sdk = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *foundation, physx::PxTolerancesScale());
    physx::PxSceneDesc desc(sdk->getTolerancesScale());
    desc.gravity = physx::PxVec3(0, -9.81f, 0);
    desc.simulationEventCallback = &reports;
    physx::PxScene* scene = sdk->createScene(desc);
    physx::PxMaterial* material = nullptr;
    // The kit's existing first material is borrowed, not created, so there is no release for it
    // below.
    sdk->getMaterials(&material, 1, 0);
    // Half a unit thick each way and centred at y = -0.5, which puts the top face at y = 0.
    physx::PxRigidStatic* ground = sdk->createRigidStatic(physx::PxTransform(physx::PxVec3(10, -0.5f, 10)));
    ground->createShape(physx::PxBoxGeometry(physx::PxVec3(50, 0.5f, 50)), *material);
    scene->addActor(*ground);
    std::vector<physx::PxRigidDynamic*> bodies;
    for (int i = 0; i < n; ++i)
    {
        const btVector3 p = Place(i);
        physx::PxRigidDynamic* body = sdk->createRigidDynamic(physx::PxTransform(physx::PxVec3(p.x(), p.y(), p.z())));
        body->createShape(physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), *material);
        // Comes after createShape because the inertia is worked out from the shapes attached to
        // the body.
        body->setMassAndUpdateInertia(1.0f);
        // Awake throughout, as the bare world's bodies are.
        body->setSleepThreshold(0.0f);
        scene->addActor(*body);
        bodies.push_back(body);
    }
    for (int i = 0; i < 50; ++i)
    {
        // fetchResults(true) waits for the step to end; the next simulate must not start before
        // it.
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
    for (auto _ : state)
    {
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
    benchmark::DoNotOptimize(reports.points);
    // Dependents go first: actors, then scene, then SDK, then the foundation on which they all
    // rest.
    for (physx::PxRigidDynamic* b : bodies)
        b->release();
    ground->release();
    scene->release();
    sdk->release();
    foundation->release();
}
BENCHMARK(BM_KitStepBoxes)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_BulletStepBoxes(benchmark::State& state)
{
    const int n = int(state.range(0));
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    // The kit's bodies solve 4 position and 1 velocity iterations, which it hands Bullet as 5.
    world.getSolverInfo().m_numIterations = 5;
    btBoxShape groundShape(btVector3(50, 0.5f, 50));
    // Mass 0 makes the body static. With no motion state, the pose is set directly, and before
    // addRigidBody, so the broadphase gets the right bounds from the start.
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(10, -0.5f, 10)));
    world.addRigidBody(&ground);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    // All the boxes share one shape and mass, so one inertia serves them all.
    box.calculateLocalInertia(1.0f, inertia);
    std::vector<btRigidBody*> bodies;
    for (int i = 0; i < n; ++i)
    {
        btRigidBody* body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &box, inertia));
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), Place(i)));
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body);
        bodies.push_back(body);
    }
    // Zero substeps makes Bullet take exactly one step of the length passed in, with no time
    // accumulated or interpolated between calls.
    for (int i = 0; i < 50; ++i)
        world.stepSimulation(kStep, 0, kStep);
    for (auto _ : state)
        world.stepSimulation(kStep, 0, kStep);
    for (btRigidBody* b : bodies)
    {
        world.removeRigidBody(b);
        delete b;
    }
    // The ground is declared after the world and so is destroyed before it; it has to leave the
    // world first, or the world's destructor would meet a dead body.
    world.removeRigidBody(&ground);
}
BENCHMARK(BM_BulletStepBoxes)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace
