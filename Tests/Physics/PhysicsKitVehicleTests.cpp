/*
 * Drives the kit's vehicle code through PhysX calls: a box-shaped car on four sprung wheels is
 * dropped on static ground, stepped, then measured. The fixture owns the world and the buffers,
 * MakeCar adds a car, and Step casts the suspension rays, turns their hits into wheel and body
 * motion and advances the scene. Tests read the outcome from the body and from the per-wheel
 * results of the latest step. MakeCar has to run before Step, and whoever disposes of a car early
 * must null its pointers for TearDown.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

using namespace physx;

namespace
{
class VehicleAllocator : public PxAllocatorCallback
{
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
    // 16: 20 becomes 32, 32 stays 32.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

class VehicleErrors : public PxErrorCallback
{
public:
    // Codes are collected instead of failing the test, so a test can count how many calls were
    // refused.
    void reportError(PxErrorCode code, const char*, const char*, int) override { codes.push_back(code); }
    std::vector<PxErrorCode> codes;
};

// A linear tire up to a grip of 1 (times the load) on both axes.
void LinearTire(const void*, float, float longSlip, float latSlip, float, float, float radius, float, float, float, float load, float, float,
                float& wheelTorque, float& longForce, float& latForce, float& align)
{
    // Grip rises with slip and saturates at a slip of 0.25. With a load of 2500, a slip of 0.1
    // gives 1000 and a slip of 0.5 gives 2500.
    longForce = std::max(-1.0f, std::min(1.0f, longSlip * 4)) * load;
    latForce = -std::max(-1.0f, std::min(1.0f, latSlip * 4)) * load;
    // The ground's reaction on the wheel: a forward push of 1000 at radius 0.4 holds the wheel
    // back with 400.
    wheelTorque = -longForce * radius;
    align = 0;
}

// Ignores the car's own box: the car's shapes carry 1 in word2's high half, as its rays do.
PxU32 NotOwnCar(PxFilterData query, PxFilterData object, const void*, PxU32, PxU32&)
{
    // 0 is PhysX's "no hit" and 2 its "blocking hit". The test for nonzero keeps an unmarked query
    // from skipping unmarked shapes such as the ground, whose mark is 0 as well.
    return (query.word2 >> 16) != 0 && (query.word2 >> 16) == (object.word2 >> 16) ? 0u : 2u;
}

class KitVehicleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        scene = physics->createScene(desc);
        // Taken from the SDK's own list, not created here, so TearDown does not release it.
        physics->getMaterials(&material, 1, 0);
        // Half a metre thick on each side of y = -0.5, which puts the surface at y = 0.
        ground = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        ground->createShape(PxBoxGeometry(PxVec3(100, 0.5f, 100)), *material);
        scene->addActor(*ground);
        PxBatchQueryDesc q;
        q.maxRaycasts = 8;
        // Step hands this same array to the suspension raycasts, so hits written by the batch are
        // what the vehicle update reads.
        q.userRaycastResultBuffer = rays;
        q.preFilterShader = &NotOwnCar;
        batch = PxCreateBatchQuery(*scene, q);
    }
    void TearDown() override
    {
        // Users go before what they use: car before body, actors before scene, foundation last.
        // Car and body stay null in tests that never call MakeCar.
        if (car != nullptr)
            car->free();
        batch->release();
        if (body != nullptr)
            body->release();
        ground->release();
        scene->release();
        physics->release();
        foundation->release();
    }
    // A 1000 kg box 2 x 0.5 x 4 with four wheels of radius 0.4 at its corners, the suspension's top 0.3
    // below the box's centre and 0.3 of travel.
    void MakeCar()
    {
        // The tires' lowest points start at 1.2 - 0.3 - 0.4 = 0.5 above the ground, so the car
        // drops before it settles.
        body = physics->createRigidDynamic(PxTransform(PxVec3(0, 1.2f, 0)));
        PxShape* box = body->createShape(PxBoxGeometry(PxVec3(1, 0.25f, 2)), *material);
        box->setQueryFilterData(PxFilterData(0, 0, 1u << 16, 0));
        // Follows createShape because the inertia is worked out from the shapes attached to the
        // body.
        body->setMassAndUpdateInertia(1000);
        scene->addActor(*body);
        PxVehicleWheelsSimData* sim = PxVehicleWheelsSimData::allocate(4);
        const PxVec3 offsets[4] = {PxVec3(-1, -0.3f, 1.5f), PxVec3(1, -0.3f, 1.5f), PxVec3(-1, -0.3f, -1.5f), PxVec3(1, -0.3f, -1.5f)};
        float sprung[4];
        // The 1 selects y as the gravity axis. The symmetric layout gives each wheel 250 kg.
        PxVehicleComputeSprungMasses(4, offsets, PxVec3(0, 0, 0), 1000, 1, sprung);
        for (PxU32 w = 0; w < 4; ++w)
        {
            PxVehicleSuspensionData s;
            s.mSpringStrength = 35000;
            // Critical damping for 250 kg on this spring is 2 x sqrt(35000 x 250), about 5916, so
            // 4500 is roughly 0.76 of it and the bounce dies out quickly.
            s.mSpringDamperRate = 4500;
            s.mMaxCompression = 0.15f;
            s.mMaxDroop = 0.15f;
            s.mSprungMass = sprung[w];
            sim->setSuspensionData(w, s);
            PxVehicleWheelData d;
            d.mRadius = 0.4f;
            d.mMass = 20;
            // A solid disc's half m r squared, where 0.16 is the radius squared; it must change
            // along with mRadius.
            d.mMOI = 0.5f * 20 * 0.16f;
            sim->setWheelData(w, d);
            sim->setSuspTravelDirection(w, PxVec3(0, -1, 0));
            sim->setWheelCentreOffset(w, offsets[w]);
            // One radius below the wheel's centre, so suspension and tire forces act where the
            // tire meets the ground.
            sim->setSuspForceAppPointOffset(w, offsets[w] + PxVec3(0, -0.4f, 0));
            sim->setTireForceAppPointOffset(w, offsets[w] + PxVec3(0, -0.4f, 0));
            // The same mark in word2 as on the box, which lets NotOwnCar pass the rays through it.
            sim->setSceneQueryFilterData(w, PxFilterData(0, 1, 1u << 16, 0));
        }
        car = PxVehicleNoDrive::allocate(4);
        car->setup(physics, body, *sim);
        car->setToRestState();
        car->mWheelsDynData.setTireForceShaderFunction(&LinearTire);
        sim->free();
    }
    // Advances count ticks of 0.02 s, so 50 make one second. Rays come first because the update
    // needs their hits, and simulate comes last to move the body by what the update gave it.
    void Step(int count)
    {
        PxVehicleWheels* list[1] = {car};
        PxVehicleWheelQueryResult results[1] = {{wheels, 4}};
        for (int i = 0; i < count; ++i)
        {
            PxVehicleSuspensionRaycasts(batch, 1, list, 8, rays);
            PxVehicleUpdates(0.02f, scene->getGravity(), *pairs, 1, list, results);
            scene->simulate(0.02f);
            scene->fetchResults(true);
        }
    }

    // The foundation keeps using both callbacks until TearDown releases it, which happens before
    // these members are destroyed.
    VehicleAllocator allocator;
    VehicleErrors errors;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxMaterial* material = nullptr;
    PxRigidStatic* ground = nullptr;
    PxRigidDynamic* body = nullptr;
    PxVehicleNoDrive* car = nullptr;
    PxBatchQuery* batch = nullptr;
    PxRaycastQueryResult rays[8];
    PxWheelQueryResult wheels[4];
    PxVehicleDrivableSurfaceToTireFrictionPairs friction;
    // Step dereferences this on each tick, so a test can swap in its own table but must point it
    // back once that table is released.
    const PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = &friction;
};

// A tire function is a plain function pointer with no access to the fixture, hence a global. -1
// means it was not called, as no case uses a negative friction.
float g_SeenFriction = -1;

// The linear tire, noting the surface friction it is given.
void FrictionNotingTire(const void* data, float friction, float longSlip, float latSlip, float camber, float omega, float radius, float recip,
                        float rest, float normalised, float load, float g, float recipG, float& wheelTorque, float& longForce, float& latForce,
                        float& align)
{
    g_SeenFriction = friction;
    LinearTire(data, friction, longSlip, latSlip, camber, omega, radius, recip, rest, normalised, load, g, recipG, wheelTorque, longForce, latForce,
               align);
}

TEST_F(KitVehicleTest, SprungMassesBalanceTheBodyAboutItsCentreOfMass)
{
    struct Case
    {
        std::vector<PxVec3> offsets;
        PxVec3 centre;
        std::vector<float> expected;
    };
    // Expected values follow from balancing moments. With axles 1 ahead and 3 behind, the front
    // pair takes 1000 x 3 / 4 = 750, or 375 a wheel.
    const Case cases[] = {
        {{PxVec3(-1, 0, 1.5f), PxVec3(1, 0, 1.5f), PxVec3(-1, 0, -1.5f), PxVec3(1, 0, -1.5f)}, PxVec3(), {250, 250, 250, 250}},
        // The centre nearer the front: the front wheels carry more.
        {{PxVec3(-1, 0, 1), PxVec3(1, 0, 1), PxVec3(-1, 0, -3), PxVec3(1, 0, -3)}, PxVec3(), {375, 375, 125, 125}},
        {{PxVec3(0, 0, 0)}, PxVec3(), {1000}},
        // Two wheels in a line across the body: the line's direction balances, the other cannot.
        {{PxVec3(-1, 0, 0), PxVec3(3, 0, 0)}, PxVec3(), {750, 250}},
    };
    for (const Case& c : cases)
    {
        std::vector<float> masses(c.offsets.size());
        PxVehicleComputeSprungMasses(static_cast<PxU32>(c.offsets.size()), c.offsets.data(), c.centre, 1000, 1, masses.data());
        for (size_t i = 0; i < masses.size(); ++i)
            EXPECT_NEAR(masses[i], c.expected[i], 0.01f) << c.offsets.size() << " wheels, wheel " << i;
    }
}

TEST_F(KitVehicleTest, CarSettlesOnItsSuspensionIsDrivenByTorqueAndStoppedByTheBrake)
{
    MakeCar();
    Step(150);
    float total = 0;
    for (const PxWheelQueryResult& w : wheels)
    {
        EXPECT_FALSE(w.isInAir);
        EXPECT_EQ(w.tireContactActor, ground);
        total += w.suspSpringForce;
    }
    // The springs together carry the body's weight, 1000 x 9.81 N.
    EXPECT_NEAR(total, 9810.0f, 150.0f);
    // At rest each wheel's spring holds its sprung mass: no compression beyond the rest position.
    EXPECT_NEAR(wheels[0].suspJounce, 0.0f, 0.01f);
    EXPECT_NEAR(body->getGlobalPose().p.z, 0.0f, 0.01f);

    for (PxU32 w = 0; w < 4; ++w)
        car->setDriveTorque(w, 500);
    // 500 N m at radius 0.4 is 1250 N a wheel, about 5 m/s^2 for the car, so two seconds give at
    // most some 10 m/s. The bounds below are deliberately loose.
    Step(100);
    const float driven = body->getLinearVelocity().z;
    EXPECT_GT(driven, 3.0f);
    EXPECT_GT(body->getGlobalPose().p.z, 3.0f);
    // Rim speed against road speed: wheels that drive the car cannot lag far behind the ground.
    EXPECT_GT(car->mWheelsDynData.getWheelRotationSpeed(0) * 0.4f, driven * 0.9f);
    EXPECT_NEAR(body->getGlobalPose().p.x, 0.0f, 0.05f);

    for (PxU32 w = 0; w < 4; ++w)
    {
        car->setDriveTorque(w, 0);
        car->setBrakeTorque(w, 3000);
    }
    // The brakes could hold 7500 N a wheel against a grip near 2450 N, so the wheels lock and must
    // then read exactly zero.
    Step(150);
    EXPECT_NEAR(body->getLinearVelocity().z, 0.0f, 0.05f);
    EXPECT_EQ(car->mWheelsDynData.getWheelRotationSpeed(0), 0.0f);
}

TEST_F(KitVehicleTest, WheelsInTheAirAndBadSettingsAreHandled)
{
    MakeCar();
    // The wheels reach at most 0.3 + 0.15 + 0.4 = 0.85 below the body's origin, far short of the
    // ground from here.
    body->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
    Step(1);
    for (const PxWheelQueryResult& w : wheels)
    {
        EXPECT_TRUE(w.isInAir);
        EXPECT_EQ(w.tireContactShape, nullptr);
    }
    EXPECT_EQ(PxVehicleNoDrive::allocate(0), nullptr);
    // One more than the 20 wheels PhysX allows.
    EXPECT_EQ(PxVehicleNoDrive::allocate(21), nullptr);
    car->mWheelsSimData.setSubStepCount(0, 5, 1);
    // The single code belongs to the refused zero threshold, so the two failed allocations above
    // reported nothing.
    EXPECT_EQ(errors.codes.size(), 1u);
    float threshold = 0;
    PxU32 below = 0, above = 0;
    car->mWheelsSimData.getSubStepCount(threshold, below, above);
    EXPECT_EQ(below, 3u);
    car->setDriveTorque(0, std::nanf(""));
    EXPECT_EQ(car->getDriveTorque(0), 0.0f);
    // A disabled wheel casts no ray and reports nothing.
    car->mWheelsSimData.disableWheel(2);
    body->setGlobalPose(PxTransform(PxVec3(0, 1.2f, 0)));
    Step(20);
    EXPECT_TRUE(wheels[2].isInAir);
    EXPECT_FALSE(wheels[0].isInAir);
    EXPECT_TRUE(body->getGlobalPose().isFinite());
}

TEST_F(KitVehicleTest, WithoutATireFunctionTheTireModelGripsWithinTheGroundSurfacesFriction)
{
    // The ground's material is surface type 1 of the table; tire type 0 meets it with the case's friction.
    PxMaterial* ice = physics->createMaterial(0.1f, 0.1f, 0);
    PxVehicleDrivableSurfaceToTireFrictionPairs* table = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(2, 2);
    ASSERT_NE(table, nullptr);
    // The ground sits second, to get type 1. An unknown material reads as type 0, so a failed
    // lookup cannot pass for the ground's.
    const PxMaterial* materials[2] = {ice, material};
    PxVehicleDrivableSurfaceType types[2];
    types[1].mType = 1;
    table->setup(2, 2, materials, types);
    EXPECT_EQ(table->getSurfaceType(material), 1u);
    EXPECT_EQ(table->getSurfaceType(nullptr), 0u);
    pairs = table;
    struct Case
    {
        float friction;
        bool function;
        // Bounds on the speed after two seconds of drive. A friction of 0.02 gives about 0.02 x
        // 9.81 x 2 = 0.39 m/s. The case with a function keeps the full-grip range, since
        // LinearTire ignores friction.
        float leastSpeed, mostSpeed;
    };
    // 500 N m on each of four wheels of radius 0.4 pushes with up to 5000 N: full grip takes it all,
    // a friction of 0.02 only 0.02 x 9810 N (about 0.2 m/s^2), none none.
    const Case cases[] = {
        {1.0f, false, 3.0f, 20.0f},
        {0.02f, false, 0.2f, 0.6f},
        {0.0f, false, -0.01f, 0.01f},
        {0.5f, true, 3.0f, 20.0f},
    };
    for (const Case& c : cases)
    {
        table->setTypePairFriction(1, 0, c.friction);
        MakeCar();
        // Has to follow MakeCar, which installs LinearTire; null selects the built-in tire model.
        car->mWheelsDynData.setTireForceShaderFunction(c.function ? &FrictionNotingTire : nullptr);
        g_SeenFriction = -1;
        Step(100);
        for (PxU32 w = 0; w < 4; ++w)
            car->setDriveTorque(w, 500);
        Step(100);
        const float speed = body->getLinearVelocity().z;
        EXPECT_GE(speed, c.leastSpeed) << c.friction << " " << c.function;
        EXPECT_LE(speed, c.mostSpeed) << c.friction << " " << c.function;
        EXPECT_EQ(wheels[0].tireSurfaceType, 1u);
        EXPECT_EQ(wheels[0].tireFriction, c.friction);
        EXPECT_EQ(g_SeenFriction, c.function ? c.friction : -1.0f);
        EXPECT_NEAR(body->getGlobalPose().p.x, 0.0f, 0.05f) << c.friction;
        if (c.friction == 1.0f && !c.function)
        {
            // The model's brake stops the car, and its sideways grip stops a slide.
            for (PxU32 w = 0; w < 4; ++w)
            {
                car->setDriveTorque(w, 0);
                car->setBrakeTorque(w, 3000);
            }
            Step(150);
            EXPECT_NEAR(body->getLinearVelocity().z, 0.0f, 0.05f);
            // The brakes are still on, so the slide has to be stopped by sideways grip, within one
            // second.
            body->setLinearVelocity(PxVec3(3, 0, 0));
            Step(50);
            EXPECT_NEAR(body->getLinearVelocity().x, 0.0f, 0.1f);
        }
        car->free();
        // MakeCar overwrites both pointers without freeing, and TearDown frees whatever is not
        // null.
        car = nullptr;
        body->release();
        body = nullptr;
    }

    // Refused: counts past the allocation, surface types past the count, bad frictions, bad load bounds.
    errors.codes.clear();
    // With two surface types the valid ones are 0 and 1.
    types[1].mType = 2;
    table->setup(2, 2, materials, types);
    table->setup(3, 2, materials, types);
    table->setTypePairFriction(1, 0, std::nanf(""));
    table->setTypePairFriction(1, 0, -1);
    table->setTypePairFriction(2, 0, 1);
    EXPECT_EQ(errors.codes.size(), 5u);
    EXPECT_EQ(table->getSurfaceType(material), 1u);
    // The refused calls left the last case's friction in place; a pair outside the table reads as
    // 1.
    EXPECT_EQ(table->getTypePairFriction(1, 0), 0.5f);
    EXPECT_EQ(table->getTypePairFriction(7, 0), 1.0f);
    EXPECT_EQ(PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(0, 1), nullptr);
    // The product is 2^32, which wraps to 0 in 32 bits, so a size check on the wrapped product
    // would miss it.
    EXPECT_EQ(PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(0x10000, 0x10000), nullptr);
    MakeCar();
    car->mWheelsSimData.setTireLoadFilterData(2, 1);
    car->mWheelsSimData.setTireLoadFilterData(0, std::nanf(""));
    // Five from before plus one for each refused load filter: bounds in the wrong order, then a
    // NaN.
    EXPECT_EQ(errors.codes.size(), 7u);
    table->release();
    pairs = &friction;
    ice->release();
}
} // namespace
