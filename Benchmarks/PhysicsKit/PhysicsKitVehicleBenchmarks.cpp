// The kit's vehicle update beside what it is made of: 64 four-wheeled cars at rest on a ground box,
// their 256 suspension rays cast and the cars advanced by PxVehicleSuspensionRaycasts and
// PxVehicleUpdates, beside 256 closest-hit Bullet ray tests on the same boxes plus a plain loop of
// the same tire formula for each wheel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace vehiclebench
{
// Sets the length of the ray, wheel and load arrays at four entries a car. CarAt turns the index
// into rows of eight, so 64 cars fill eight rows.
const int kCars = 64;

class Allocator : public physx::PxAllocatorCallback
{
public:
    // std::aligned_alloc wants a size that is a multiple of the alignment, so 17 bytes become 32.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

// Reports are swallowed, leaving return values as the one sign of failure.
class Errors : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode, const char*, const char*, int) override {}
};

// Turns slip into a share of the load, with the sign of the slip. It climbs to 1 at slip 0.4,
// eases down to 0.5 at 0.8 and stays there; the pieces meet at both joins, so the force never
// jumps.
float Curve(float slip)
{
    const float x = std::fabs(slip), sign = slip >= 0 ? 1.0f : -1.0f;
    if (x < 0.4f)
    {
        // Slip 0.2 gives t = 0.5 and 0.5 + 0.25 - 0.125 = 0.625.
        const float t = x / 0.4f;
        return sign * (t + t * t - t * t * t);
    }
    if (x < 0.8f)
    {
        // Slip 0.6 gives t = 0.5 and 1 - 0.5 * (0.75 - 0.25) = 0.75.
        const float t = (x - 0.4f) / 0.4f;
        return sign * (1 - 0.5f * (3 * t * t - 2 * t * t * t));
    }
    return sign * 0.5f;
}

// Has the signature the kit demands of a tire force function, so that both benchmarks run the same
// formula. Just the two slips, the wheel radius and the load enter the result; the unnamed
// arguments are ignored.
void Tire(const void*, float, float longSlip, float latSlip, float, float, float radius, float, float, float, float load, float, float,
          float& wheelTorque, float& longForce, float& latForce, float& align)
{
    const float f = Curve(longSlip), s = Curve(latSlip);
    float fx = f * load, fy = -s * load;
    const float r = f * f + s * s;
    // Keeps the combined force within the load. With both shares at 1, r is 2 and each force is
    // divided by 1.414, which brings their resultant back to exactly the load.
    if (r > 1)
    {
        fx /= std::sqrt(r);
        fy /= std::sqrt(r);
    }
    longForce = fx;
    latForce = fy;
    // The road's push on the tire brakes the wheel: a force of 1000 at radius 0.4 gives a torque
    // of -400.
    wheelTorque = -fx * radius;
    align = 0;
}

// Keeps a car's suspension rays from hitting its own box. The upper half of word2 carries the
// car's number on both the rays and the boxes: equal numbers give 0, which ignores the shape, and
// others give 2, a blocking hit. The ground's word2 is left unset, which is why cars are numbered
// from 1 and not 0.
physx::PxU32 OtherCars(physx::PxFilterData q, physx::PxFilterData o, const void*, physx::PxU32, physx::PxU32&)
{
    return (q.word2 >> 16) == (o.word2 >> 16) ? 0u : 2u;
}

physx::PxVec3 CarAt(int i)
{
    // Car 19 stands at x = 3 * 5 = 15, z = 2 * 6 = 12. The boxes are 2 wide and 4 long, so
    // neighbours do not overlap.
    return physx::PxVec3(float(i % 8) * 5.0f, 0.7f, float(i / 8) * 6.0f);
}

// Wheel centres relative to the body. At a body height of 0.7 they sit at 0.4, which is the wheel
// radius, so the wheels just reach the ground at y = 0.
const physx::PxVec3 kCorners[4] = {physx::PxVec3(-1, -0.3f, 1.5f), physx::PxVec3(1, -0.3f, 1.5f), physx::PxVec3(-1, -0.3f, -1.5f),
                                   physx::PxVec3(1, -0.3f, -1.5f)};

void BM_KitUpdateVehicles(benchmark::State& state)
{
    Allocator allocator;
    Errors errors;
    physx::PxFoundation* foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, allocator, errors);
    physx::PxPhysics* sdk = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *foundation, physx::PxTolerancesScale());
    physx::PxSceneDesc desc(sdk->getTolerancesScale());
    desc.gravity = physx::PxVec3(0, -9.81f, 0);
    physx::PxScene* scene = sdk->createScene(desc);
    physx::PxMaterial* material = nullptr;
    sdk->getMaterials(&material, 1, 0);
    physx::PxRigidStatic* ground = sdk->createRigidStatic(physx::PxTransform(physx::PxVec3(20, -0.5f, 20)));
    ground->createShape(physx::PxBoxGeometry(physx::PxVec3(60, 0.5f, 60)), *material);
    scene->addActor(*ground);
    // Shared by the two vehicle calls: the batch writes the ray results here and the update works
    // from them. The batch holds the raw pointer, so the vector must keep its size.
    std::vector<physx::PxRaycastQueryResult> rays(kCars * 4);
    physx::PxBatchQueryDesc q;
    q.maxRaycasts = physx::PxU32(rays.size());
    q.userRaycastResultBuffer = rays.data();
    q.preFilterShader = &OtherCars;
    physx::PxBatchQuery* batch = physx::PxCreateBatchQuery(*scene, q);
    std::vector<physx::PxRigidDynamic*> bodies;
    std::vector<physx::PxVehicleWheels*> cars;
    // Sized before the loop because each entry of results points into it.
    std::vector<physx::PxWheelQueryResult> wheels(kCars * 4);
    std::vector<physx::PxVehicleWheelQueryResult> results;
    for (int i = 0; i < kCars; ++i)
    {
        physx::PxRigidDynamic* body = sdk->createRigidDynamic(physx::PxTransform(CarAt(i)));
        physx::PxShape* box = body->createShape(physx::PxBoxGeometry(physx::PxVec3(1, 0.25f, 2)), *material);
        box->setQueryFilterData(physx::PxFilterData(0, 0, physx::PxU32(i + 1) << 16, 0));
        // Comes after the shape is added, since the inertia is worked out from the body's shapes.
        body->setMassAndUpdateInertia(1000);
        // A threshold of 0 keeps resting cars from falling asleep and dropping out of the work
        // being timed.
        body->setSleepThreshold(0);
        scene->addActor(*body);
        physx::PxVehicleNoDrive* car = physx::PxVehicleNoDrive::allocate(4);
        for (physx::PxU32 w = 0; w < 4; ++w)
        {
            physx::PxVehicleSuspensionData s;
            s.mMaxCompression = s.mMaxDroop = 0.15f;
            // A quarter of the body's 1000, so the four springs together carry the whole car.
            s.mSprungMass = 250;
            car->mWheelsSimData.setSuspensionData(w, s);
            physx::PxVehicleWheelData d;
            d.mRadius = 0.4f;
            d.mMOI = 1.6f;
            car->mWheelsSimData.setWheelData(w, d);
            car->mWheelsSimData.setWheelCentreOffset(w, kCorners[w]);
            // Lowers the point by the wheel radius, so that the forces act where the tire meets
            // the road.
            car->mWheelsSimData.setSuspForceAppPointOffset(w, kCorners[w] + physx::PxVec3(0, -0.4f, 0));
            car->mWheelsSimData.setTireForceAppPointOffset(w, kCorners[w] + physx::PxVec3(0, -0.4f, 0));
            // Bears the same number as the box above, which is what OtherCars compares.
            car->mWheelsSimData.setSceneQueryFilterData(w, physx::PxFilterData(0, 1, physx::PxU32(i + 1) << 16, 0));
            car->setDriveTorque(w, 100);
        }
        car->setup(sdk, body, car->mWheelsSimData);
        car->mWheelsDynData.setTireForceShaderFunction(&Tire);
        cars.push_back(car);
        bodies.push_back(body);
        // Car 3 gets wheels 12 to 15.
        results.push_back(physx::PxVehicleWheelQueryResult{wheels.data() + i * 4, 4});
    }
    physx::PxVehicleDrivableSurfaceToTireFrictionPairs friction;
    // Twenty untimed steps of 0.02 let the springs take up the load first. The order matters: the
    // rays supply the ground contacts for the update, and the update applies forces that the step
    // then integrates.
    for (int i = 0; i < 20; ++i)
    {
        physx::PxVehicleSuspensionRaycasts(batch, kCars, cars.data(), physx::PxU32(rays.size()), rays.data());
        physx::PxVehicleUpdates(0.02f, scene->getGravity(), friction, kCars, cars.data(), results.data());
        scene->simulate(0.02f);
        scene->fetchResults(true);
    }
    // No simulate call here, so the poses stay as they are and each round casts the same rays.
    for (auto _ : state)
    {
        physx::PxVehicleSuspensionRaycasts(batch, kCars, cars.data(), physx::PxU32(rays.size()), rays.data());
        physx::PxVehicleUpdates(0.02f, scene->getGravity(), friction, kCars, cars.data(), results.data());
    }
    benchmark::DoNotOptimize(wheels[0].suspSpringForce);
    // Cars go first because they refer to the bodies, then the batch and actors ahead of their
    // scene, and the foundation last. The cast gets back the type whose allocate made the car.
    for (physx::PxVehicleWheels* c : cars)
        static_cast<physx::PxVehicleNoDrive*>(c)->free();
    batch->release();
    for (physx::PxRigidDynamic* b : bodies)
        b->release();
    ground->release();
    scene->release();
    sdk->release();
    foundation->release();
}
BENCHMARK(BM_KitUpdateVehicles)->Unit(benchmark::kMicrosecond);

void BM_BulletRaysAndTireLoop(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape groundShape(btVector3(60, 0.5f, 60));
    // Mass 0 makes the body static.
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(20, -0.5f, 20)));
    world.addRigidBody(&ground);
    btBoxShape box(btVector3(1, 0.25f, 2));
    std::vector<btRigidBody*> bodies;
    for (int i = 0; i < kCars; ++i)
    {
        const physx::PxVec3 p = CarAt(i);
        // Also mass 0: as in the kit's timed loop, the cars do not move, so they serve purely as
        // things for the rays to test.
        btRigidBody* body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &box));
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        world.addRigidBody(body);
        bodies.push_back(body);
    }
    world.updateAabbs();
    // 2452.5 is a quarter of a car's weight, 1000 * 9.81 / 4.
    std::vector<float> loads(kCars * 4, 2452.5f), slips(kCars * 4, 0.05f), forces(kCars * 4);
    for (auto _ : state)
    {
        for (int i = 0; i < kCars; ++i)
        {
            const physx::PxVec3 p = CarAt(i);
            for (int w = 0; w < 4; ++w)
            {
                // Starts 0.15 above the wheel centre, at 0.7 - 0.3 + 0.15 = 0.55, and ends 0.7
                // lower at -0.15.
                const btVector3 from(p.x + kCorners[w].x, p.y + kCorners[w].y + 0.15f, p.z + kCorners[w].z);
                const btVector3 to = from - btVector3(0, 0.7f, 0);
                btCollisionWorld::ClosestRayResultCallback hit(from, to);
                hit.m_flags |= 8;
                world.rayTest(from, to, hit);
                // The nearer the hit, the greater the load. Ground met at y = 0 is at fraction
                // 0.55 / 0.7 = 0.786, leaving a load of about 525; a miss means a wheel in the air
                // and a load of 0.
                loads[size_t(i * 4 + w)] = hit.hasHit() ? 2452.5f * (1.0f - hit.m_closestHitFraction) : 0.0f;
            }
        }
        // Runs after all rays are done, so the tire formula gets a plain pass over flat arrays.
        for (size_t k = 0; k < loads.size(); ++k)
        {
            float torque = 0, fx = 0, fy = 0, align = 0;
            Tire(nullptr, 1, slips[k], slips[k], 0, 0, 0.4f, 2.5f, 0, 1, loads[k], 9.81f, 0.1f, torque, fx, fy, align);
            // Uses all three outputs so that none can be optimised away. The two slips are equal,
            // so fx and fy cancel and what is stored is the torque.
            forces[k] = fx + fy + torque;
        }
        benchmark::DoNotOptimize(forces.data());
    }
    // The world holds raw pointers, so each body must leave it before being deleted. The ground, a
    // local destroyed ahead of the world, is taken out for the same reason.
    for (btRigidBody* b : bodies)
    {
        world.removeRigidBody(b);
        delete b;
    }
    world.removeRigidBody(&ground);
}
BENCHMARK(BM_BulletRaysAndTireLoop)->Unit(benchmark::kMicrosecond);
} // namespace vehiclebench
