// Wind zones: their manager's list, their force, and particle systems blown by them in played
// frames.
#include "Particles/ParticleTestSupport.h"

#include <cmath>

using namespace ParticleTestSupport;

class ParticleWindTest : public ParticleTest
{
protected:
    WindZone& NewZone(int mode, const Vector3f& position, const Vector3f& scale = Vector3f(1.0f, 1.0f, 1.0f))
    {
        GameObject& go = NewGameObjectWithTransform(position);
        static_cast<Transform*>(go.QueryComponentTransform())->SetLocalScale(scale);
        WindZone& zone = Produce<WindZone>(kClassID_WindZone);
        GameObject::AddComponentInternal(go, zone);
        zone.SetMode(mode);
        // Without a pulse a zone blows at its steady main strength, so the expected forces need no
        // particular time.
        zone.SetWindPulseMagnitude(0.0f);
        go.Activate();
        zone.AwakeFromLoad(0);
        return zone;
    }

    // A world-space system whose particles stand still until blown.
    ParticleSystem& StillSystem(const Vector3f& position)
    {
        ParticleSystem& system = NewSystem(false, position);
        // With no start speed and no emission, the one particle from Emit sits at index 0, and its
        // velocity is the wind's work alone.
        system.SetStartSpeed(0.0f);
        system.SetEmissionRate(0.0f);
        system.GetExternalForcesModule().SetEnabled(true);
        system.Play();
        system.Emit(1);
        return system;
    }
};

TEST_F(ParticleWindTest, ZonesListInEnableOrderAndLeaveWhenDisabledOrDestroyed)
{
    WindManager& manager = WindManager::GetInstance();
    EXPECT_TRUE(manager.GetList().empty());
    EXPECT_EQ(0.0f, manager.ComputeWindForce(AABB()).w);
    WindZone& a = NewZone(WindZone::kDirectional, Vector3f(0, 0, 0));
    WindZone& b = NewZone(WindZone::kDirectional, Vector3f(0, 0, 0));
    ASSERT_EQ(2u, manager.GetList().size());
    EXPECT_EQ(&a, manager.GetList()[0]);
    a.SetEnabled(false);
    ASSERT_EQ(1u, manager.GetList().size());
    // Enabling appends: a was listed first before, now follows b, and moves back to the front once
    // b is destroyed.
    a.SetEnabled(true);
    EXPECT_EQ(&a, manager.GetList()[1]);
    DestroySingleObject(&b);
    ASSERT_EQ(1u, manager.GetList().size());
    EXPECT_EQ(&a, manager.GetList()[0]);
}

TEST_F(ParticleWindTest, ASphereZoneAttenuatesWithDistanceAndOppositeZonesCancelInDirectionOnly)
{
    WindZone& sphere = NewZone(WindZone::kSpherical, Vector3f(0, 0, 0));
    sphere.SetRadius(10.0f);
    const AABB near(Vector3f(5, 0, 0), Vector3f(0, 0, 0)), far(Vector3f(10, 0, 0), Vector3f(0, 0, 0));
    // Pulse 0: the strength is the main strength times the attenuation 1 - 25 / 100.
    EXPECT_NEAR(0.75f, sphere.ComputeWindForce(near, 0.0f).x, 1e-5f);
    EXPECT_EQ(0.0f, sphere.ComputeWindForce(far, 0.0f).x);
    // The 9s are markers: at a distance equal to the radius the call must return false and leave
    // the vector as it was.
    Vector4f plain(9, 9, 9, 9);
    EXPECT_FALSE(sphere.ComputeWindVector(far, plain));
    EXPECT_EQ(9.0f, plain.x);
    // A zone whose target is its own position is not blown toward anything.
    const Vector4f self = sphere.ComputeWindForce(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 0.0f);
    EXPECT_FALSE(std::isnan(self.x));
    // The manager sums over its listed zones, so the sphere has to go before the directional pair
    // is measured.
    DestroySingleObject(&sphere);

    WindZone& forward = NewZone(WindZone::kDirectional, Vector3f(0, 0, 0));
    WindZone& back = NewZone(WindZone::kDirectional, Vector3f(0, 0, 0));
    // This quaternion is a half turn about Y, which points the zone along -Z. The directions 1 and
    // -1 cancel in z, while w adds the two strengths to 2.
    static_cast<Transform*>(back.GetGameObject()->QueryComponentTransform())->SetRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    const Vector4f sum = WindManager::GetInstance().ComputeWindForce(AABB());
    EXPECT_NEAR(0.0f, sum.z, 1e-5f);
    EXPECT_NEAR(2.0f, sum.w, 1e-5f);
    (void)forward;
}

TEST_F(ParticleWindTest, PlayedSystemsAreBlownTowardSphereZonesAndAlongScaledDirectionalZones)
{
    NewZone(WindZone::kSpherical, Vector3f(0, 0, 0)).SetRadius(10.0f);
    ParticleSystem& pulled = StillSystem(Vector3f(5, 0, 0));
    Frame(0.02f);
    const float vx = pulled.GetParticles().velocity.x[0];
    EXPECT_LT(vx, 0.0f);
    // About 0.75 per second toward the centre.
    EXPECT_NEAR(-0.75f * 0.02f, vx, 0.002f);
    // Destroys the zone and the pulled system, so the reference to that system is dead from here
    // on and the second half starts without zones.
    DestroyObjects();

    // The Z scale of 2 doubles the main strength of 1, so one frame adds 2 * 0.02 = 0.04 to the
    // velocity along Z. Distance plays no part for a directional zone, and calm differs from blown
    // by its disabled module, not by its place.
    NewZone(WindZone::kDirectional, Vector3f(0, 0, 0), Vector3f(1, 1, 2));
    ParticleSystem& blown = StillSystem(Vector3f(50, 0, 0));
    ParticleSystem& calm = StillSystem(Vector3f(-50, 0, 0));
    calm.GetExternalForcesModule().SetEnabled(false);
    Frame(0.02f);
    EXPECT_NEAR(2.0f * 0.02f, blown.GetParticles().velocity.z[0], 1e-4f);
    EXPECT_EQ(0.0f, calm.GetParticles().velocity.z[0]);
}
