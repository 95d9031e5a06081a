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
    // Holds the particles as they stand after shape.Start; the tests read positions and velocities
    // from here once the constructor returns.
    ParticleSystemParticles p;
    ParticleSystemState state;
    Matrix4x4f matrix;
    // The constructor does the whole emission, so a test has to set the shape's arc, angle or
    // randomDirection before it builds a ShapeRun. The shape comes by non-const reference, so a
    // temporary can't be passed.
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
        // With an identity matrix the positions read back are in the shape's own space, so they
        // compare directly with its radius and box limits.
        matrix.SetIdentity();
        // Reseeding has to come before Start. Two runs of equally set modules then draw the same
        // numbers, which the seed check in the second test relies on.
        shape.ResetSeed(5u);
        shape.Start(state, p, matrix, 0);
    }
};

// Settings other than the type and the enabled flag stay at the module's defaults. The expected
// values in these tests depend on those: radius 1, a cone angle of 25 degrees, a box of side 1 and
// a cone volume 5 long.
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
        // A plain function pointer, so the lambdas in the table must capture nothing; any limit
        // they test has to be written into their bodies.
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
            // Position and velocity are stored as one array per component, and Get(q) gathers the
            // three values of one particle into a vector.
            const Vector3f pos = run.p.position.Get(q), vel = run.p.velocity.Get(q);
            ASSERT_TRUE(c.inside(pos, vel)) << "type " << c.type << " particle " << q << " at " << pos.x << " " << pos.y << " " << pos.z;
            // The particles went in at speed 1, so each type may turn the velocity but has to keep
            // its length.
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
        // Exact equality is meant here: at angle 0 the sine is exactly 0, so y has no rounding
        // error to allow for.
        EXPECT_EQ(0.0f, arc.p.position.y[q]);
    }
    // Angle 0: a cone emits straight along +z; 90 in the base plane.
    for (float angle : {0.0f, 90.0f})
    {
        ShapeModule cone = Shape(ShapeModule::kCone);
        // The two extremes give one z speed for all particles, wherever they start on the base:
        // cos 0 = 1 and cos 90 = 0.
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
        // Dividing by 57.2958 turns degrees into radians. cos 25 degrees is about 0.906, so a unit
        // velocity inside the cone has at least that much z.
        EXPECT_GE(coneRun.p.velocity.z[q], std::cos(25.0f / 57.2958f) - 1e-4f);
        // One hit among the 200 particles is enough. At unit speed a z below -0.5 means a heading
        // more than 120 degrees away from the +z the particles came in with.
        backwards |= sphereRun.p.velocity.z[q] < -0.5f;
    }
    EXPECT_TRUE(backwards);
    // The emitter scale stretches the shape, not the speed.
    ShapeModule box = Shape(ShapeModule::kBox);
    ShapeRun scaled(box, 200, Vector3f(4.0f, 1.0f, 1.0f));
    float widest = 0.0f;
    for (size_t q = 0; q < 200; ++q)
        widest = std::max(widest, std::fabs(scaled.p.position.x[q]));
    // An unscaled box reaches only 0.5 from its centre, so a value above 1 shows that the scale
    // was applied. The limit below is 0.5 * 4 = 2.
    EXPECT_GT(widest, 1.0f);
    EXPECT_LE(widest, 2.0f);
    // The same seed repeats the sequence; an unknown type places nothing.
    ShapeModule a = Shape(ShapeModule::kSphere), b = Shape(ShapeModule::kSphere);
    // Each run has its own module and its own reseed, so neither run can use up random numbers of
    // the other.
    ShapeRun ra(a, 10), rb(b, 10);
    for (size_t q = 0; q < 10; ++q)
        EXPECT_EQ(ra.p.position.Get(q), rb.p.position.Get(q));
    // No shape has this type, so the particles must keep the origin and the +z velocity that
    // ShapeRun gave them.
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
    // The Vector2f is the range of distance travelled, here 0 to 10, and the vector before it is
    // the emitter scale.
    cone.CalculateProceduralBounds(bounds, Vector3f(1, 1, 1), Vector2f(0.0f, 10.0f));
    // The base radius of 1 plus the sideways part of the longest travel: 10 * sin 25 degrees is
    // about 4.226, so the box starts near x = -5.226.
    EXPECT_NEAR(-1.0f - 10.0f * std::sin(25.0f / 57.29578f), bounds.m_Min.x, 1e-4f);
    // A particle on the axis spends all 10 units of its travel on z, while the lower limit stays
    // at the base plane because the shortest travel is 0.
    EXPECT_NEAR(10.0f, bounds.m_Max.z, 1e-4f);
    EXPECT_NEAR(0.0f, bounds.m_Min.z, 1e-4f);
    ShapeModule sphere = Shape(ShapeModule::kSphere);
    sphere.randomDirection = true;
    // The box is reused, so it is initialised again to keep the cone's limits out of the sphere's
    // result.
    bounds.Init();
    // Negative travel has to widen the box as well: radius 1 * scale 2 = 2, plus 3 units of travel
    // in whichever direction, gives 5 on both sides.
    sphere.CalculateProceduralBounds(bounds, Vector3f(2, 2, 2), Vector2f(-3.0f, -3.0f));
    EXPECT_NEAR(-5.0f, bounds.m_Min.y, 1e-4f);
    EXPECT_NEAR(5.0f, bounds.m_Max.y, 1e-4f);
}

#include "Particles/ParticleTestSupport.h"
#include "Runtime/Meshes/Mesh.h"

// Fixture for shapes that take their positions from a mesh. Tests either drive a ShapeModule by
// hand, with AcquireMeshData, Start and ReleaseMeshData in that order, or put one on a playing
// system and let Frame do that work.
class ParticleMeshShapeTest : public ParticleTestSupport::ParticleTest
{
protected:
    // n white particles of a 1 s life heading along z (the direction a shape turns).
    static void AddForwardParticles(ParticleSystemParticles& p, size_t n)
    {
        std::vector<ParticleSystemParticle> records(n);
        for (ParticleSystemParticle& r : records)
        {
            r = ParticleSystemParticle();
            r.velocity = Vector3f(0, 0, 1);
            // Starting from white makes a change of colour visible: the channels sum to 765 before
            // the shape runs and to 255 once a corner's colour is taken.
            r.color = ColorRGBA32(255, 255, 255, 255);
            r.startLifetime = r.lifetime = 1.0f;
        }
        p.AddParticles(records.data(), records.size(), Vector3f(0, 0, 0));
    }

    // The system's shape on, placing its particles on the mesh's triangles.
    static ShapeModule& OnTriangles(ParticleSystem& system, Mesh& mesh)
    {
        // This is the system's own module, not a copy, so the reference returned also shows the
        // counters and the triangle table as later frames change them.
        ShapeModule& shape = system.GetShapeModule();
        shape.SetEnabled(true);
        shape.type = ShapeModule::kMesh;
        shape.placementMode = ShapeModule::kTriangle;
        shape.m_Mesh = PPtr<Mesh>(&mesh);
        return shape;
    }

    // One triangle in the plane z = 5, with red, green and blue corners (or without colours).
    Mesh& Triangle(bool colours = true)
    {
        Mesh& mesh = Produce<Mesh>(kClassID_Mesh);
        // A right triangle with legs of 2, so its area is 2 and its edges are y = 0, x = 0 and x +
        // y = 2. Lying at z = 5 it also tells placed particles from those left at the origin.
        const Vector3f positions[3] = {Vector3f(0, 0, 5), Vector3f(2, 0, 5), Vector3f(0, 2, 5)};
        const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        // Each corner has a single channel at 255, which lets a test recognise a corner's colour
        // by its sum without knowing which corner was drawn.
        const ColorRGBA32 corners[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255)};
        mesh.SetVertices(positions, 3);
        mesh.SetNormals(normals, 3);
        if (colours)
            mesh.SetColors(corners, 3);
        const uint16_t indices[3] = {0, 1, 2};
        mesh.SetIndices(indices, 3, 0, kPrimitiveTriangles);
        return mesh;
    }
};

TEST_F(ParticleMeshShapeTest, PlacementsLandOnVerticesEdgesOrTheSurfaceWithTheMeshsColours)
{
    Mesh& mesh = Triangle();
    ParticleSystemState state;
    state.emitterScale = Vector3f(1, 1, 1);
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int mode : {ShapeModule::kVertex, ShapeModule::kEdge, ShapeModule::kTriangle})
    {
        // A new module for each mode starts with no triangle table, so the build count checked at
        // the end of the pass must be exactly 1.
        ShapeModule shape;
        shape.SetEnabled(true);
        shape.type = ShapeModule::kMesh;
        shape.placementMode = mode;
        shape.m_Mesh = PPtr<Mesh>(&mesh);
        // Acquiring fills the triangle table, which is why its size and area can be checked before
        // Start has run.
        shape.AcquireMeshData();
        ASSERT_EQ(1u, shape.GetMeshTriangles().size());
        EXPECT_FLOAT_EQ(2.0f, shape.GetMeshTriangles()[0].area);
        ParticleSystemParticles p;
        // The number is large enough for the edge count below: a third of 600 is 200 with a
        // standard deviation of about 11.5, so a tolerance of 45 leaves room for chance.
        AddForwardParticles(p, 600);
        shape.Start(state, p, identity, 0);
        int onEdge[3] = {0, 0, 0};
        for (size_t q = 0; q < p.array_size(); ++q)
        {
            const Vector3f pos = p.position.Get(q);
            ASSERT_NEAR(5.0f, pos.z, 1e-4f);
            ASSERT_GE(pos.x, -1e-4f);
            ASSERT_GE(pos.y, -1e-4f);
            ASSERT_LE(pos.x + pos.y, 2.0001f);
            EXPECT_EQ(Vector3f(0, 0, 1), p.velocity.Get(q)) << "the normal is the direction";
            // The flags name the edges a point touches. A corner sets two of them: (2, 0) has y =
            // 0 and also x + y = 2.
            const bool edge0 = std::fabs(pos.y) < 1e-4f, edge1 = std::fabs(pos.x) < 1e-4f, edge2 = std::fabs(pos.x + pos.y - 2.0f) < 1e-4f;
            onEdge[0] += edge0;
            onEdge[1] += edge1;
            onEdge[2] += edge2;
            if (mode == ShapeModule::kVertex)
            {
                ASSERT_TRUE((edge0 && edge1) || (edge0 && edge2) || (edge1 && edge2)) << "a corner";
                const ColorRGBA32 c = p.color[q];
                EXPECT_EQ(255, c.r + c.g + c.b) << "one corner's colour";
            }
            if (mode == ShapeModule::kEdge)
            {
                ASSERT_TRUE(edge0 || edge1 || edge2);
            }
        }
        if (mode == ShapeModule::kEdge)
        {
            // Edges are drawn evenly, not by length. Weighted by length, the slanted edge of about
            // 2.83 would expect some 249 of the 600 hits and the other two about 176 each.
            for (int e = 0; e < 3; ++e)
                EXPECT_NEAR(200, onEdge[e], 45) << "each edge about a third of the time";
        }
        shape.ReleaseMeshData();
        EXPECT_EQ(1u, shape.GetMeshTriangles().size()) << "the table outlives the acquisition";
        EXPECT_EQ(1, shape.GetTriangleTableBuilds());
    }
}

TEST_F(ParticleMeshShapeTest, AMeshShapedSubEmitterListedBeforeItsParentStillPlacesTheParentsParticles)
{
    Mesh& mesh = Triangle();
    // The sub-emitter plays first, so it is listed (and finishes its frame) before its parent.
    ParticleSystem& child = NewSystem();
    child.GetReadOnlyState().useLocalSpace = true;
    // With no rate, and the burst set far beyond the 0.1 s played here, the child gains particles
    // only from Emit and from the parent's deaths.
    child.SetEmissionRate(0.0f);
    ShapeModule& shape = OnTriangles(child, mesh);
    ParticleSystemEmissionData& data = child.GetEmissionModule().GetEmissionData();
    data.m_BurstCount = 1;
    data.burstTime[0] = 100.0f; // never by itself
    // Equal lower and upper counts take the chance out of the burst: every death gives exactly two
    // particles.
    data.burstParticleCount[0] = data.burstParticleMaxCount[0] = 2;
    child.Play();
    // A particle of its own keeps it listed ahead of the parent (an empty sub-emitter leaves the list).
    child.SetStartLifeTime(10.0f);
    child.Emit(1);
    ParticleSystem& parent = NewSystem();
    parent.SetEmissionRate(0.0f);
    // Shorter than the five frames of 0.02 s below, so all three parent particles die during the
    // test.
    parent.SetStartLifeTime(0.05f);
    parent.GetSubModule().SetEnabled(true);
    parent.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&child);
    parent.Play();
    parent.Emit(3);
    // Checked by itself because a negative index would also pass the less-than test that follows.
    ASSERT_GE(child.GetManagerIndex(), 0);
    ASSERT_LT(child.GetManagerIndex(), parent.GetManagerIndex());
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.02f);
    // The order is checked again after the frames, since the result only covers the child-first
    // case if the child kept its place.
    ASSERT_LT(child.GetManagerIndex(), parent.GetManagerIndex());
    // The child's own particle plus two for each of the three deaths: 1 + 3 * 2 = 7.
    ASSERT_EQ(7, child.GetParticleCount());
    // On the triangle 5 ahead of where each parent particle died (near the origin).
    for (int q = 0; q < child.GetParticleCount(); ++q)
        EXPECT_GT(Magnitude(child.GetParticles().position.Get((size_t)q)), 4.0f) << q;
    EXPECT_EQ(0, shape.GetMeshAcquireCount()) << "every acquisition was given back";
}

TEST_F(ParticleMeshShapeTest, RendererShapesEmitFromTheRenderersMeshTintedByItsMaterial)
{
    Mesh& coloured = Triangle();
    Mesh& plain = Triangle(false);
    MeshRenderer& renderer = Produce<MeshRenderer>(kClassID_MeshRenderer);
    Material& material = Produce<Material>(kClassID_Material);
    material.Reset();
    material.AwakeFromLoad(4);
    material.SetColor(ZazovoDor::FastPropertyName("_Color"), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(&material), 0);
    // This renderer is given no material and its mesh has no vertex colours, so its particles are
    // expected to stay white even with m_UseMeshColors on.
    SkinnedMeshRenderer& skinned = Produce<SkinnedMeshRenderer>(kClassID_SkinnedMeshRenderer);
    skinned.SetMesh(&plain);

    ParticleSystemState state;
    state.emitterScale = Vector3f(1, 1, 1);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The all-zero corner value is a marker, not an expected colour; the check at the end of the
    // loop tests the channel sum when it meets it.
    const ColorRGBA32 white(255, 255, 255, 255), red(255, 0, 0, 255), corner(0, 0, 0, 0);
    // (type, renderer set, its mesh has vertex colours, "m_UseMeshColors") -> placed on the
    // triangle, and in which colour (corner: one corner's vertex colour).
    struct Case
    {
        int type;
        // With resolves false the renderer reference stays unset, and the particles must keep
        // their place and colour. In the corner case vertex colours replace the material's red: a
        // product of the two would turn green and blue corners black.
        bool resolves, vertexColours, useColours, placed;
        ColorRGBA32 colour;
    } cases[] = {
        {ShapeModule::kMeshRenderer, true, false, true, true, red},
        {ShapeModule::kMeshRenderer, true, true, true, true, corner},
        {ShapeModule::kMeshRenderer, true, false, false, true, white},
        {ShapeModule::kMeshRenderer, false, false, true, false, white},
        {ShapeModule::kSkinnedMeshRenderer, true, false, true, true, white},
        {ShapeModule::kSkinnedMeshRenderer, false, false, true, false, white},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " resolves " << c.resolves << " vertex colours "
                                          << c.vertexColours << " use colours " << c.useColours);
        // The one MeshRenderer serves all cases, so its mesh is switched before the shape acquires
        // anything from it.
        renderer.SetSharedMesh(PPtr<Mesh>(c.vertexColours ? &coloured : &plain));
        ShapeModule shape;
        shape.SetEnabled(true);
        shape.type = c.type;
        shape.placementMode = ShapeModule::kVertex;
        shape.m_UseMeshColors = c.useColours;
        if (c.resolves && c.type == ShapeModule::kMeshRenderer)
            shape.m_MeshRenderer = PPtr<MeshRenderer>(&renderer);
        if (c.resolves && c.type == ShapeModule::kSkinnedMeshRenderer)
            shape.m_SkinnedMeshRenderer = PPtr<SkinnedMeshRenderer>(&skinned);
        // Called for the unset references too: acquiring and releasing must cope with having no
        // renderer.
        shape.AcquireMeshData();
        ParticleSystemParticles p;
        AddForwardParticles(p, 30);
        shape.Start(state, p, identity, 0);
        for (size_t q = 0; q < p.array_size(); ++q)
        {
            ASSERT_NEAR(c.placed ? 5.0f : 0.0f, p.position.z[q], 1e-4f);
            const ColorRGBA32 colour = p.color[q];
            if (c.colour == corner)
                EXPECT_EQ(255, colour.r + colour.g + colour.b);
            else
                EXPECT_EQ(c.colour, colour);
        }
        shape.ReleaseMeshData();
    }
}

TEST_F(ParticleMeshShapeTest, ASkinnedRendererShapeEmitsFromItsCurrentPose)
{
    // One bone, bound at the origin and moved 10 along z: the skinned triangle lies at z 15 in the
    // renderer's space, wherever the renderer stands.
    Mesh& mesh = Triangle(false);
    const Matrix4x4f bind = Matrix4x4f::identity;
    mesh.SetBindposes(&bind, 1);
    BoneInfluence influences[3];
    // Each vertex follows bone 0 with full weight, so the whole triangle moves rigidly with that
    // bone.
    for (BoneInfluence& b : influences)
        b = {{1.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}};
    ASSERT_TRUE(mesh.SetBoneWeights(influences, 3));
    Transform* bone = NewGameObjectWithTransform(Vector3f(0.0f, 0.0f, 10.0f)).QueryComponent<Transform>();
    // The renderer stands at x = 3 and the bone at x = 0, so seen from the renderer the triangle's
    // x range of 0 to 2 becomes -3 to -1.
    GameObject& owner = NewGameObjectWithTransform(Vector3f(3.0f, 0.0f, 0.0f));
    SkinnedMeshRenderer& skinned = Produce<SkinnedMeshRenderer>(kClassID_SkinnedMeshRenderer);
    GameObject::AddComponentInternal(owner, skinned);
    skinned.AwakeFromLoad(0);
    dynamic_array<PPtr<Transform> > bones;
    // The position in this list is the bone index the influences use, so the moved bone has to be
    // entry 0.
    bones.push_back(PPtr<Transform>(bone));
    skinned.Setup(&mesh, bones);

    ShapeModule shape;
    shape.SetEnabled(true);
    shape.type = ShapeModule::kSkinnedMeshRenderer;
    shape.placementMode = ShapeModule::kTriangle;
    shape.m_SkinnedMeshRenderer = PPtr<SkinnedMeshRenderer>(&skinned);
    shape.AcquireMeshData();
    ParticleSystemState state;
    state.emitterScale = Vector3f(1, 1, 1);
    ParticleSystemParticles p;
    AddForwardParticles(p, 20);
    shape.Start(state, p, Matrix4x4f::identity, 0);
    for (size_t q = 0; q < p.array_size(); ++q)
    {
        // The vertices' own z of 5 plus the bone's 10; a shape reading the unskinned mesh would
        // give 5.
        EXPECT_NEAR(15.0f, p.position.z[q], 1e-3f);
        EXPECT_GE(p.position.x[q], -3.0f - 1e-3f) << "the bone's place relative to the renderer";
        EXPECT_LE(p.position.x[q], -1.0f + 1e-3f);
    }
    shape.ReleaseMeshData();
}

// A strip shape emits from its real triangles (the degenerate ones that join its runs place
// nothing), and the triangle table is made once per mesh change however many frames emit.
TEST_F(ParticleMeshShapeTest, StripsGiveTheirRealTrianglesAndTheTableIsMadeOncePerMeshChange)
{
    Mesh& mesh = Produce<Mesh>(kClassID_Mesh);
    // Two unit squares in z = 5, ten apart along x, as one strip joined by degenerate triangles.
    const Vector3f positions[8] = {Vector3f(0, 0, 5),  Vector3f(1, 0, 5),  Vector3f(0, 1, 5),  Vector3f(1, 1, 5),
                                   Vector3f(10, 0, 5), Vector3f(11, 0, 5), Vector3f(10, 1, 5), Vector3f(11, 1, 5)};
    mesh.SetVertices(positions, 8);
    // Ten indices make eight windows of three. The four from (2, 3, 3) to (4, 4, 5) repeat an
    // index and have no area, which leaves (0, 1, 2), (1, 2, 3), (4, 5, 6) and (5, 6, 7).
    const uint16_t strip[10] = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7};
    mesh.SetIndices(strip, 10, 0, kPrimitiveTriangleStrip);
    ParticleSystem& system = NewSystem();
    // At speed 0 the particles stay where the shape put them, so their positions can still be
    // checked after several frames.
    system.SetStartSpeed(0.0f);
    // 200 a second over five frames of 0.05 s is about 50 particles, well above the 20 asked for
    // below.
    system.SetEmissionRate(200.0f);
    ShapeModule& shape = OnTriangles(system, mesh);
    system.Play();
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.05f);
    // Captures the shape by reference and sums on each call, so the same lambda reads the table
    // before and after the mesh changes.
    const auto totalArea = [&shape]() {
        float sum = 0.0f;
        for (const ShapeModule::MeshTriangleData& triangle : shape.GetMeshTriangles())
            sum += triangle.area;
        return sum;
    };
    ASSERT_EQ(4u, shape.GetMeshTriangles().size()) << "two a square";
    EXPECT_FLOAT_EQ(2.0f, totalArea());
    EXPECT_EQ(1, shape.GetTriangleTableBuilds());
    ASSERT_GT(system.GetParticleCount(), 20);
    for (int q = 0; q < system.GetParticleCount(); ++q)
    {
        const float x = system.GetParticles().position.x[(size_t)q];
        // A particle on a joining triangle would show up in the gap: (3, 4, 4), for example, is
        // the line from x = 1 to x = 10.
        EXPECT_TRUE((x > -1e-3f && x < 1.001f) || (x > 9.999f && x < 11.001f)) << x << ": on a square, not between";
    }
    // A change of the mesh makes the table again, once.
    Vector3f moved[8];
    for (int v = 0; v < 8; ++v)
        moved[v] = positions[v] * 2.0f;
    mesh.SetVertices(moved, 8);
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.05f);
    // Three frames follow the change but add only one build to the first.
    EXPECT_EQ(2, shape.GetTriangleTableBuilds());
    EXPECT_FLOAT_EQ(8.0f, totalArea());
    // A deleted mesh leaves nothing to emit from.
    DestroySingleObject(&mesh);
    // The table is looked at only after another frame, which is when the system finds its mesh
    // gone; until then the old triangles may still be there.
    Frame(0.05f);
    EXPECT_TRUE(shape.GetMeshTriangles().empty());
}
