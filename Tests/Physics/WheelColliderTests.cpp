/*
 * Checks wheel colliders against the PhysX vehicles behind them: how wheels are counted and given
 * slots, how a car stands, drives and brakes, and how curves, steering and substeps are stored.
 * Car builds a body, parents a wheel object for each corner to it and collects the wheels in a
 * list the tests walk through. The parent is set before the WheelCollider is added, because a
 * wheel needs a Rigidbody to attach to. The list keeps growing from car to car until a test clears
 * it.
 */
#include "PhysicsWorld.h"

#include <cmath>

#include "Runtime/Physics/WheelCollider.h"

namespace physicstest
{
namespace
{
class WheelWorldTest : public PhysicsWorldTest
{
public:
    // A body of the given mass (a 2 x 0.5 x 4 box at y 1) with a wheel child at each given corner.
    GameObject& Car(const char* name, float mass, const std::vector<Vector3f>& corners, const Vector3f& at = Vector3f(0, 1, 0))
    {
        GameObject& body = Make(name, at, "Rigidbody", "BoxCollider", nullptr);
        Get<BoxCollider>(body).SetSize(Vector3f(2, 0.5f, 4));
        Get<Rigidbody>(body).SetMass(mass);
        for (const Vector3f& c : corners)
        {
            GameObject& wheel = Make("Wheel", at + c, nullptr);
            TransformOf(wheel).SetParent(&TransformOf(body));
            AddComponent(wheel, "WheelCollider", nullptr);
            Get<WheelCollider>(wheel).Reset();
            wheels.push_back(&Get<WheelCollider>(wheel));
        }
        return body;
    }
    std::vector<WheelCollider*> wheels;
};

// Symmetric about the body's centre, so the wheels carry equal shares of the mass.
const std::vector<Vector3f> kCorners = {Vector3f(-1, -0.3f, 1.5f), Vector3f(1, -0.3f, 1.5f), Vector3f(-1, -0.3f, -1.5f), Vector3f(1, -0.3f, -1.5f)};

TEST_F(WheelWorldTest, VehiclesCountTheirWheelsInFoursAndAllowTwentyWheelsABody)
{
    struct Case
    {
        int wheels;
        unsigned total;
    };
    float x = 0;
    // The total runs on over the carts in blocks of four: 3 wheels take 4, 5 take 8 more (12), and
    // 4 take 4 more (16).
    for (const Case& c : {Case{3, 4}, Case{5, 12}, Case{4, 16}})
    {
        std::vector<Vector3f> corners(size_t(c.wheels), Vector3f(0, -0.3f, 0));
        Car("Cart", 100, corners, Vector3f(x, 1, 0));
        x += 10;
        EXPECT_EQ(GetVehicleTotalWheelCount(), c.total) << c.wheels;
    }
    EXPECT_EQ(GetVehicleCount(), 3u);

    LogCapture log;
    // Emptied so that the indices below count the new body's wheels from 0.
    wheels.clear();
    Car("Centipede", 100, std::vector<Vector3f>(21, Vector3f(0, -0.3f, 0)), Vector3f(50, 1, 0));
    EXPECT_GE(LogCapture::Count("Could not create wheel collider.  Maximum number of wheels per actor is 20."), 1u);
    // Index 19 is the twentieth wheel and the last to get a slot; the twenty-first stays
    // uninitialised.
    EXPECT_TRUE(wheels[19]->IsInitialized());
    EXPECT_FALSE(wheels[20]->IsInitialized());
    EXPECT_EQ(wheels[19]->GetVehicleNoDrive()->getNbWheels(), 20u);

    // A removed wheel frees its slot; the next wheel of that body takes it without a new vehicle.
    physx::PxVehicleNoDrive* vehicle = wheels[0]->GetVehicleNoDrive();
    const int slot = wheels[3]->GetWheelIndex();
    wheels[3]->Cleanup();
    EXPECT_TRUE(vehicle->mWheelsSimData.getIsWheelDisabled(physx::PxU32(slot)));
    // This wheel was refused above and so had no slot until now.
    wheels[20]->Create(nullptr);
    EXPECT_EQ(wheels[20]->GetWheelIndex(), slot);
    EXPECT_EQ(wheels[20]->GetVehicleNoDrive(), vehicle);
}

TEST_F(WheelWorldTest, ACarSettlesOnItsFourSprungMassesAndIsDrivenAndBraked)
{
    GameObject& road = Make("Road", Vector3f(0, -0.1f, 0), "BoxCollider", nullptr);
    Get<BoxCollider>(road).SetSize(Vector3f(200, 0.2f, 200));
    GameObject& car = Car("Car", 1000, kCorners);
    for (WheelCollider* w : wheels)
    {
        w->SetRadius(0.4f);
        ASSERT_TRUE(w->IsInitialized());
        // 1000 shared by four wheels is 250; after the change to 1200 it is 300.
        EXPECT_NEAR(w->GetSprungMass(), 250.0f, 0.5f);
    }
    // A heavier body shares its mass out again.
    Get<Rigidbody>(car).SetMass(1200);
    for (WheelCollider* w : wheels)
        EXPECT_NEAR(w->GetSprungMass(), 300.0f, 0.5f);
    Get<Rigidbody>(car).SetMass(1000);
    // 150 steps of 0.02 give the springs three seconds to come to rest.
    Steps(150);
    for (WheelCollider* w : wheels)
    {
        EXPECT_TRUE(w->IsGrounded());
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_EQ(std::string(hit.collider->GetGameObjectPtr()->GetName()), "Road");
        // A quarter of the car's weight: 1000 * 9.81 / 4 = 2452.5.
        EXPECT_NEAR(hit.force, 2452.5f, 60.0f);
    }
    // Kept to show later that driving neither lifts the car nor lets it sink.
    const float restY = TransformOf(car).GetPosition().y;
    EXPECT_NEAR(TransformOf(car).GetPosition().z, 0.0f, 0.01f);

    for (WheelCollider* w : wheels)
        w->SetMotorTorque(400);
    Steps(100);
    EXPECT_GT(Get<Rigidbody>(car).GetVelocity().z, 2.0f);
    EXPECT_GT(TransformOf(car).GetPosition().z, 1.0f);
    EXPECT_GT(wheels[0]->GetRpm(), 0.0f);
    EXPECT_NEAR(TransformOf(car).GetPosition().y, restY, 0.05f);
    for (WheelCollider* w : wheels)
    {
        w->SetMotorTorque(0);
        w->SetBrakeTorque(3000);
    }
    Steps(150);
    EXPECT_NEAR(Get<Rigidbody>(car).GetVelocity().z, 0.0f, 0.05f);
    // Exactly 0, as the braked wheel stands still, while the body's speed is only close to 0.
    EXPECT_EQ(wheels[0]->GetRpm(), 0.0f);
}

TEST_F(WheelWorldTest, CurvesSteeringSubstepsAndWheelsWithoutABody)
{
    WheelFrictionCurve forward;
    forward.SetToDefault(0);
    struct Case
    {
        float slip, value;
    };
    // Past the curve's end the value stays at 0.5, negative slip gives the negative value, and 0.6
    // gives 0.75, the mean of 1 and 0.5.
    for (const Case& c : {Case{0.4f, 1.0f}, Case{0.9f, 0.5f}, Case{-2.0f, -0.5f}, Case{0.0f, 0.0f}, Case{0.6f, 0.75f}})
        EXPECT_NEAR(forward.hermiteEval(c.slip), c.value, 1e-5f) << c.slip;

    Car("Kart", 200, {Vector3f(0, -0.3f, 0)});
    WheelCollider& wheel = *wheels[0];
    struct Steer
    {
        float in, out;
    };
    // 400 is held at 360 and NaN becomes 0, while -30 keeps its sign.
    for (const Steer& s : {Steer{400, 360}, Steer{1e-6f, 0}, Steer{std::nanf(""), 0}, Steer{-30, -30}})
    {
        wheel.SetSteerAngle(s.in);
        EXPECT_NEAR(wheel.GetSteerAngle(), s.out, 1e-3f) << s.in;
    }
    LogCapture log;
    wheel.ConfigureVehicleSubsteps(0, 5, 1);
    EXPECT_EQ(1u, LogCapture::Count("Invalid configuration of vehicle substeps."));
    wheel.ConfigureVehicleSubsteps(3, 2, 1);
    float threshold = 0;
    physx::PxU32 below = 0, above = 0;
    // Read from the PhysX vehicle to show that the setting arrived there: 2 substeps below the
    // threshold.
    wheel.GetVehicleNoDrive()->mWheelsSimData.getSubStepCount(threshold, below, above);
    EXPECT_EQ(below, 2u);

    GameObject& loose = Make("Loose", Vector3f(0, 5, 0), nullptr);
    AddComponent(loose, "WheelCollider", nullptr);
    EXPECT_GE(LogCapture::Count("WheelCollider requires an attached Rigidbody to function."), 1u);
    WheelCollider& alone = Get<WheelCollider>(loose);
    EXPECT_FALSE(alone.IsInitialized());
    // With no body there is no vehicle, so the torque is not kept and the getters answer 0 or
    // false.
    alone.SetMotorTorque(10);
    EXPECT_EQ(alone.GetMotorTorque(), 0.0f);
    EXPECT_EQ(alone.GetRpm(), 0.0f);
    EXPECT_FALSE(alone.IsGrounded());
    // Stepping with the unattached wheel present must pass over it.
    Steps(3);
}
} // namespace
} // namespace physicstest
