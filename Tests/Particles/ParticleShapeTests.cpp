// Where the shape module starts particles and where it sends them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Particles/Modules/StoredModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
// n particles at the origin heading along +z at unit speed, as the initial module leaves them.
struct ShapeRun
{
    ParticleSystemParticles p;
    ParticleSystemState state;
    Matrix4x4f matrix;
    explicit ShapeRun(ShapeModule& shape, size_t n = 200, const Vector3f& scale = Vector3f(1.0f, 1.0f, 1.0f))
    {
        std::vector<ParticleSystemParticle> records(n);
        for (ParticleSystemParticle& r : records)
        {
            r = ParticleSystemParticle();
            r.velocity = Vector3f(0.0f, 0.0f, 1.0f);
            r.startLifetime = r.lifetime = 1.0f;
        }
        p.AddParticles(records.data(), n, Vector3f(0.0f, 0.0f, 0.0f));
        state.emitterScale = scale;
        matrix.SetIdentity();
        shape.ResetSeed(5u);
        shape.Start(state, p, matrix, 0);
    }
};

ShapeModule Shape(int type)
{
    ShapeModule s;
    s.type = type;
    s.SetEnabled(true);
    return s;
}
} // namespace

TEST(ParticleShapes, EachShapeKeepsItsParticlesInsideItAndSendsThemItsWay)
{
    struct Case
    {
        int type;
        bool (*inside)(const Vector3f& p, const Vector3f& v);
    } cases[] = {
        {ShapeModule::kSphere, [](const Vector3f& p, const Vector3f&) { return Magnitude(p) <= 1.0001f; }},
        {ShapeModule::kSphereShell, [](const Vector3f& p, const Vector3f&) { return std::fabs(Magnitude(p) - 1.0f) < 1e-4f; }},
        {ShapeModule::kHemisphere,
         [](const Vector3f& p, const Vector3f& v) { return p.z >= 0.0f && Magnitude(p) <= 1.0001f && Magnitude(Cross(p, v)) < 1e-4f && Dot(p, v) >= 0.0f; }},
        {ShapeModule::kHemisphereShell, [](const Vector3f& p, const Vector3f&) { return p.z >= 0.0f; }},
        {ShapeModule::kCone,
         [](const Vector3f& p, const Vector3f& v) { return p.z == 0.0f && Magnitude(p) <= 1.0001f && v.z >= std::cos(25.0f / 57.2958f) - 1e-4f; }},
        {ShapeModule::kConeShell, [](const Vector3f& p, const Vector3f&) { return std::fabs(Magnitude(p) - 1.0f) < 1e-4f && p.z == 0.0f; }},
        {ShapeModule::kBox,
         [](const Vector3f& p, const Vector3f& v) { return std::fabs(p.x) <= 0.5f && std::fabs(p.y) <= 0.5f && std::fabs(p.z) <= 0.5f && v == Vector3f(0, 0, 1); }},
        {ShapeModule::kConeVolume, [](const Vector3f& p, const Vector3f&) { return p.z >= 0.0f && p.z <= 5.0f; }},
        {ShapeModule::kCircle, [](const Vector3f& p, const Vector3f&) { return p.z == 0.0f && Magnitude(p) <= 1.0001f; }},
        {ShapeModule::kCircleEdge, [](const Vector3f& p, const Vector3f&) { return std::fabs(Magnitude(p) - 1.0f) < 1e-4f; }},
        {ShapeModule::kLine,
         [](const Vector3f& p, const Vector3f& v) { return std::fabs(p.x) <= 1.0f && p.y == 0.0f && p.z == 0.0f && v == Vector3f(0, 1, 0); }},
    };
    for (const Case& c : cases)
    {
        ShapeModule shape = Shape(c.type);
        ShapeRun run(shape);
        for (size_t q = 0; q < run.p.array_size(); ++q)
        {
            const Vector3f pos = run.p.position.Get(q), vel = run.p.velocity.Get(q);
            ASSERT_TRUE(c.inside(pos, vel)) << "type " << c.type << " particle " << q << " at " << pos.x << " " << pos.y << " " << pos.z;
            ASSERT_NEAR(1.0f, Magnitude(vel), 1e-4f) << c.type;
        }
    }
}

TEST(ParticleShapes, ArcsAnglesRandomDirectionsScalesAndSeeds)
{
    // Arc 0: every circle particle on +x.
    ShapeModule circle = Shape(ShapeModule::kCircle);
    circle.arc = 0.0f;
    ShapeRun arc(circle);
    for (size_t q = 0; q < arc.p.array_size(); ++q)
    {
        EXPECT_GT(arc.p.position.x[q], 0.0f);
        EXPECT_EQ(0.0f, arc.p.position.y[q]);
    }
    // Angle 0: a cone emits straight along +z; 90 in the base plane.
    for (float angle : {0.0f, 90.0f})
    {
        ShapeModule cone = Shape(ShapeModule::kCone);
        cone.angle = angle;
        ShapeRun run(cone, 20);
        for (size_t q = 0; q < 20; ++q)
            EXPECT_NEAR(angle == 0.0f ? 1.0f : 0.0f, run.p.velocity.z[q], 1e-4f);
    }
    // Random directions stay inside a cone and go anywhere from a sphere.
    ShapeModule cone = Shape(ShapeModule::kCone);
    cone.randomDirection = true;
    ShapeRun coneRun(cone);
    ShapeModule sphere = Shape(ShapeModule::kSphere);
    sphere.randomDirection = true;
    ShapeRun sphereRun(sphere);
    bool backwards = false;
    for (size_t q = 0; q < 200; ++q)
    {
        EXPECT_GE(coneRun.p.velocity.z[q], std::cos(25.0f / 57.2958f) - 1e-4f);
        backwards |= sphereRun.p.velocity.z[q] < -0.5f;
    }
    EXPECT_TRUE(backwards);
    // The emitter scale stretches the shape, not the speed.
    ShapeModule box = Shape(ShapeModule::kBox);
    ShapeRun scaled(box, 200, Vector3f(4.0f, 1.0f, 1.0f));
    float widest = 0.0f;
    for (size_t q = 0; q < 200; ++q)
        widest = std::max(widest, std::fabs(scaled.p.position.x[q]));
    EXPECT_GT(widest, 1.0f);
    EXPECT_LE(widest, 2.0f);
    // The same seed repeats the sequence; an unknown type places nothing.
    ShapeModule a = Shape(ShapeModule::kSphere), b = Shape(ShapeModule::kSphere);
    ShapeRun ra(a, 10), rb(b, 10);
    for (size_t q = 0; q < 10; ++q)
        EXPECT_EQ(ra.p.position.Get(q), rb.p.position.Get(q));
    ShapeModule unknown = Shape(99);
    ShapeRun none(unknown, 3);
    for (size_t q = 0; q < 3; ++q)
    {
        EXPECT_EQ(Vector3f(0, 0, 0), none.p.position.Get(q));
        EXPECT_EQ(Vector3f(0, 0, 1), none.p.velocity.Get(q));
    }
}

TEST(ParticleShapes, ProceduralBoundsHoldTheShapeAndTheTravel)
{
    ShapeModule cone = Shape(ShapeModule::kCone);
    MinMaxAABB bounds;
    bounds.Init();
    cone.CalculateProceduralBounds(bounds, Vector3f(1, 1, 1), Vector2f(0.0f, 10.0f));
    EXPECT_NEAR(-1.0f - 10.0f * std::sin(25.0f / 57.29578f), bounds.m_Min.x, 1e-4f);
    EXPECT_NEAR(10.0f, bounds.m_Max.z, 1e-4f);
    EXPECT_NEAR(0.0f, bounds.m_Min.z, 1e-4f);
    ShapeModule sphere = Shape(ShapeModule::kSphere);
    sphere.randomDirection = true;
    bounds.Init();
    sphere.CalculateProceduralBounds(bounds, Vector3f(2, 2, 2), Vector2f(-3.0f, -3.0f));
    EXPECT_NEAR(-5.0f, bounds.m_Min.y, 1e-4f);
    EXPECT_NEAR(5.0f, bounds.m_Max.y, 1e-4f);
}
