// Particle geometry on the recording device: the quad corners, normals and sheet rectangles a job
// writes, the size clamps, the draw order sorts give, the jobs scheduled after culling, and the
// draws the render nodes make of their chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "ParticleGeometryTestSupport.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemSort.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace ParticleRenderingTests
{
using ParticleTestSupport::ParticleTest;

// A camera turned 90 degrees about y: its right is world -z, its up world +y.
Matrix4x4f TurnedCameraToWorld()
{
    Matrix4x4f m;
    // The angle is a quarter turn rounded to a float, so components that should be zero come out
    // near 1e-8; the checks built on this matrix therefore need a tolerance.
    m.SetTR(Vector3f(0.0f, 0.0f, 0.0f), AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));
    return m;
}

Matrix4x4f Inverse(const Matrix4x4f& m)
{
    // Turns a camera-to-world matrix into the view matrix that the temp data carries.
    Matrix4x4f out;
    InvertMatrix4x4_Full(m.GetPtr(), out.GetPtr());
    return out;
}

void ExpectNear(const Vector3f& expected, const Vector3f& got, const char* what, int vertex)
{
    // The comparisons are non-fatal, so one bad corner still lets the others report; the vertex
    // number serves only the message.
    EXPECT_NEAR(expected.x, got.x, 1e-5f) << what << " " << vertex;
    EXPECT_NEAR(expected.y, got.y, 1e-5f) << what << " " << vertex;
    EXPECT_NEAR(expected.z, got.z, 1e-5f) << what << " " << vertex;
}

// One particle of size 1 at the origin, rotation 0.
void OneParticle(ParticleSystemParticles& particles, float size = 1.0f)
{
    // The storage must have its slot before the channels are written by index.
    particles.array_resize(1);
    particles.position.assign(0, Vector3f(0.0f, 0.0f, 0.0f));
    particles.velocity.assign(0, Vector3f(0.0f, 0.0f, 0.0f));
    particles.animatedVelocity.assign(0, Vector3f(0.0f, 0.0f, 0.0f));
    particles.rotation.z[0] = 0.0f;
    particles.sizeX[0] = size;
    // Four different bytes, so a swapped channel would show; the billboard test looks for the
    // alpha of 40 in all four vertices.
    particles.color[0] = ColorRGBA32(10, 20, 30, 40);
    particles.randomSeed[0] = 7;
    particles.agePercent[0] = 0.0f;
    particles.invStartLifetime[0] = 1.0f;
}

ParticleSystemRendererData BillboardSettings(float normalDirection)
{
    ParticleSystemRendererData settings;
    // Settings that the helper does not assign stay zero, so a case depends only on the fields
    // named here.
    std::memset(&settings, 0, sizeof(settings));
    settings.renderMode = kParticleRenderBillboard;
    settings.normalDirection = normalDirection;
    settings.renderAlignment = kParticleAlignView;
    return settings;
}

// The temp data of a camera at the origin seen through viewMatrix, without size clamps.
ParticleSystemTempData Unclamped(const Matrix4x4f& viewMatrix, int tilesX, int tilesY)
{
    // A job for zero particles is built just for the temp data its constructor leaves. The copy
    // holds those defaults for fields that are not set below, and it outlives the job.
    ParticleSystemGeometryJob blank(0, false, false);
    ParticleSystemTempData temp = blank.tempData;
    temp.viewMatrix = viewMatrix;
    temp.modelMatrix.SetIdentity();
    temp.rotationMatrix.SetIdentity();
    temp.cameraVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    // With a zero normal and zero distance the plane gives depth 0 at every position. The
    // perspective limits then add nothing, and the orthographic range 0 to 1e9 leaves ordinary
    // sizes as they are.
    temp.depthPlane = Plane(0.0f, 0.0f, 0.0f, 0.0f);
    temp.perspectiveSizeLimits = Vector2f(0.0f, 0.0f);
    temp.orthographicSizeLimits = Vector2f(0.0f, 1e9f);
    temp.particleScale = Vector3f(1.0f, 1.0f, 1.0f);
    temp.SetTiles(tilesX, tilesY);
    return temp;
}

TEST(ParticleQuads, ABillboardOfSizeOneHasItsCornersAlongTheCameraAxesAndItsSheetFrame)
{
    // A turned camera keeps its axes apart from the world's: with an identity view, corners built
    // along world x and y would pass too.
    const Matrix4x4f cameraToWorld = TurnedCameraToWorld();
    // The expected axes come from the camera-to-world matrix, while the code under test is handed
    // only its inverse, so the corners also check how the axes are recovered from the view.
    const Vector3f right = cameraToWorld.GetAxisX(), up = cameraToWorld.GetAxisY(), facing = cameraToWorld.GetAxisZ();
    const struct
    {
        float normalDirection;
        float sheetIndex; // below 0: no sheet
        float normalLength;
        // The rectangle of the current frame. On the 4 x 2 sheet an index of 0.99 is 0.99 * 8 =
        // 7.92, so frame 7: column 3 of the lower row, u 0.75 to 1 and v 0 to 0.5.
        float u0, u1, vBottom, vTop;
        // The rectangle of the following frame, which the vertices carry in the first two tangent
        // components. After frame 7 comes 8, which is column 0 of row 2, hence v from -0.5 to 0.
        float nu0, nu1, nvBottom, nvTop;
    } cases[] = {
        {0.0f, -1.0f, 0.70710677f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
        // A 4 x 2 sheet: frame 4 is column 0 of the lower row, frame 5 beside it.
        {0.0f, 0.5f, 0.70710677f, 0.0f, 0.25f, 0.0f, 0.5f, 0.25f, 0.5f, 0.0f, 0.5f},
        // The last frame's next rectangle is not wrapped: column 0, one row below the sheet.
        {0.0f, 0.99f, 0.70710677f, 0.75f, 1.0f, 0.0f, 0.5f, 0.0f, 0.25f, -0.5f, 0.0f},
        {1.0f, -1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        const bool sheet = c.sheetIndex >= 0.0f;
        ParticleSystemParticles particles;
        OneParticle(particles);
        // The sheet index array is requested only for cases that have a sheet. Without it the full
        // 0 to 1 rectangle is expected, although the temp data below still says 4 x 2 tiles.
        ParticleSystemParticlesTempData values(1, sheet, false);
        ParticleSystemTempData temp = Unclamped(Inverse(cameraToWorld), 4, 2);
        UVModule uv;
        uv.uvChannelMask = 3;
        ParticleSystemNonIncrementalModules modules;
        // Zeroed pointers leave the modules out; the UV module is then the one attached.
        std::memset(&modules, 0, sizeof(modules));
        modules.uv = &uv;
        const ParticleSystemRendererData settings = BillboardSettings(c.normalDirection);
        ParticleSystemRenderer::PrepareForRenderThreaded(modules, values, particles, temp, settings);
        // Written after the prepare step, so the index of the case replaces whatever the UV module
        // gave the particle.
        if (sheet)
            values.sheetIndex[0] = c.sheetIndex;
        ParticleQuadVertex v[4];
        GenerateParticleQuads(v, temp, settings, particles, values, 1, false);

        // The corners run clockwise on screen from the top left. The index pattern 0 1 2 0 2 3
        // relies on this order: it splits the quad along the diagonal from vertex 0 to vertex 2.
        ExpectNear(right * -0.5f + up * 0.5f, v[0].position, "top left", 0);
        ExpectNear(right * 0.5f + up * 0.5f, v[1].position, "top right", 1);
        ExpectNear(right * 0.5f - up * 0.5f, v[2].position, "bottom right", 2);
        ExpectNear(right * -0.5f - up * 0.5f, v[3].position, "bottom left", 3);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(c.normalLength, Magnitude(v[i].normal), 1e-5f) << c.normalDirection << " " << i;
            if (c.normalDirection == 1.0f)
                ExpectNear(facing, v[i].normal, "facing normal", i);
            EXPECT_EQ(40, v[i].color.a);
            // The last tangent component carries the particle's z rotation, which is 0 here; the
            // test with 3D rotations expects the angle itself in it.
            EXPECT_EQ(0.0f, v[i].tangent[3]);
        }
        // Spreads a rectangle over the vertex order: vertices 0 and 1 are the top edge and take
        // vTop, while 0 and 3 are the left edge and take u0.
        const float u[4] = {c.u0, c.u1, c.u1, c.u0}, vv[4] = {c.vTop, c.vTop, c.vBottom, c.vBottom};
        const float nu[4] = {c.nu0, c.nu1, c.nu1, c.nu0}, nv[4] = {c.nvTop, c.nvTop, c.nvBottom, c.nvBottom};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(u[i], v[i].uv.x, 1e-5f) << c.sheetIndex << " vertex " << i;
            EXPECT_NEAR(vv[i], v[i].uv.y, 1e-5f) << c.sheetIndex << " vertex " << i;
            EXPECT_NEAR(nu[i], v[i].tangent[0], 1e-5f) << c.sheetIndex << " vertex " << i;
            EXPECT_NEAR(nv[i], v[i].tangent[1], 1e-5f) << c.sheetIndex << " vertex " << i;
        }
    }
}

TEST(ParticleQuads, ThreeDSizesStretchTheCornersAndThreeDRotationsTurnThem)
{
    // Seen by an unturned camera: right +x, up +y, forward +z.
    const struct
    {
        Vector3f size, rotation;
        bool sizes3D, rotations3D;
        // Two corners describe the quad: it is centred on the origin, so corner 2 is the negative
        // of corner 0 and corner 3 the negative of corner 1.
        Vector3f corner0, corner1;
    } cases[] = {
        {Vector3f(1.0f, 2.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f), true, false, Vector3f(-0.5f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f)},
        // A quarter turn about x lays the quad down: its up goes to -z.
        {Vector3f(1.0f, 1.0f, 1.0f), Vector3f(1.5707964f, 0.0f, 0.0f), false, true, Vector3f(-0.5f, 0.0f, -0.5f),
         Vector3f(0.5f, 0.0f, -0.5f)},
        // z turns first, then x: the corner (-0.5, 0.5) goes to (0.5, 0.5), then to (0.5, 0, -0.5).
        {Vector3f(1.0f, 1.0f, 1.0f), Vector3f(1.5707964f, 0.0f, 1.5707964f), false, true, Vector3f(0.5f, 0.0f, -0.5f),
         Vector3f(0.5f, 0.0f, 0.5f)},
        // Both: a quarter turn about y of a quad twice as wide as high.
        {Vector3f(2.0f, 1.0f, 1.0f), Vector3f(0.0f, 1.5707964f, 0.0f), true, true, Vector3f(0.0f, 0.5f, -1.0f), Vector3f(0.0f, 0.5f, 1.0f)},
    };
    // Positive angles turn against the right-hand rule on all three axes. In the last case the
    // corner (-1, 0.5, 0) goes to (0, 0.5, -1) for a quarter turn about y, where the right-hand
    // rule would give z = +1.
    for (const auto& c : cases)
    {
        ParticleSystemParticles particles;
        OneParticle(particles, c.size.x);
        if (c.sizes3D)
        {
            // The channel comes on after the x size is set, because switching it on takes the y
            // size from x. The sizes of the case must therefore be written after this call, or it
            // would overwrite them.
            particles.SetUses3DSize();
            particles.sizeY[0] = c.size.y;
            particles.sizeZ[0] = c.size.z;
        }
        particles.rotation.z[0] = c.rotation.z;
        if (c.rotations3D)
        {
            particles.SetUses3DRotation();
            particles.rotation.x[0] = c.rotation.x;
            particles.rotation.y[0] = c.rotation.y;
        }
        ParticleSystemParticlesTempData values(1, false, c.sizes3D);
        ParticleSystemTempData temp = Unclamped(Matrix4x4f::identity, 1, 1);
        // The temp data has a flag of its own for 3D rotation, separate from the particles'
        // channels; it is set here to agree with them, and before the prepare step reads the temp
        // data.
        temp.uses3DRotation = c.rotations3D;
        ParticleSystemNonIncrementalModules modules;
        std::memset(&modules, 0, sizeof(modules));
        const ParticleSystemRendererData settings = BillboardSettings(0.0f);
        ParticleSystemRenderer::PrepareForRenderThreaded(modules, values, particles, temp, settings);
        ParticleQuadVertex v[4];
        // The last argument follows the values' own 3D size state, so the quads read the y sizes
        // just when the array for them was requested.
        GenerateParticleQuads(v, temp, settings, particles, values, 1, values.Has3DSize());
        ExpectNear(c.corner0, v[0].position, "corner 0", 0);
        ExpectNear(c.corner1, v[1].position, "corner 1", 1);
        ExpectNear(-c.corner0, v[2].position, "corner 2", 2);
        ExpectNear(-c.corner1, v[3].position, "corner 3", 3);
        // An exact comparison: the angle is passed through unchanged, neither wrapped nor negated.
        EXPECT_EQ(c.rotation.z, v[0].tangent[3]);
    }
}

// Billboards turned about the view axis take their angles' cosines and sines a block of particles
// at a time: every quadrant, both signs, angles of many turns, the partial last block, and a block
// holding an angle too large for the fast reduction (or NaN), which keeps the others exact too.
TEST(ParticleQuads, TurnedBillboardsHaveTheCornersOfTheirAnglesInEveryQuadrantAndBlock)
{
    std::vector<float> angles;
    // The quarter turns run from -4 to 4 and the offsets from -0.6 to 0.6 rad. As 9 and 5 share no
    // factor, 45 particles in a row meet each pairing once; particle 0 gets -2 pi - 0.6, about
    // -6.88.
    for (int i = 0; i < 150; ++i)
    {
        const float quarter = 1.5707964f * (float)(i % 9 - 4);
        angles.push_back(quarter + (float)(i % 5) * 0.3f - 0.6f);
    }
    const float far[] = {8191.5f, -8000.25f, 1000.0f * 3.14159265f, 1e5f, -3e7f, 0.0f, -0.0f};
    // The seven values land in slots 3, 13 and so on up to 63, so ordinary angles surround each of
    // them and show whether a large neighbour disturbs their result. Zero of both signs is among
    // them.
    for (size_t k = 0; k < sizeof(far) / sizeof(far[0]); ++k)
        angles[10 * k + 3] = far[k];
    const size_t count = angles.size();
    ParticleSystemParticles particles;
    particles.array_resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        particles.position.assign(i, Vector3f(0.0f, 0.0f, 0.0f));
        particles.rotation.z[i] = angles[i];
        particles.sizeX[i] = 1.0f;
        particles.color[i] = ColorRGBA32(255, 255, 255, 255);
        particles.agePercent[i] = 0.0f;
        particles.invStartLifetime[i] = 1.0f;
        particles.randomSeed[i] = (uint32_t)i;
    }
    // The pass without NaN has to come first, because the second pass overwrites slot 70 and
    // nothing puts the old angle back.
    for (bool withNaN : {false, true})
    {
        if (withNaN)
            particles.rotation.z[70] = NAN; // the second block
        // Fresh values and temp data for each pass, so nothing prepared in the first can hide a
        // difference in the second.
        ParticleSystemParticlesTempData values((uint32_t)count, false, false);
        ParticleSystemTempData temp = Unclamped(Matrix4x4f::identity, 1, 1);
        ParticleSystemNonIncrementalModules modules;
        std::memset(&modules, 0, sizeof(modules));
        const ParticleSystemRendererData settings = BillboardSettings(0.0f);
        ParticleSystemRenderer::PrepareForRenderThreaded(modules, values, particles, temp, settings);
        std::vector<ParticleQuadVertex> v(4 * count);
        GenerateParticleQuads(v.data(), temp, settings, particles, values, (uint32_t)count, false);
        for (size_t i = 0; i < count; ++i)
        {
            // Widening the stored float to double is exact, so the reference cosine and sine
            // belong to the very angle the quads were given, even at -3e7 where a small error in
            // the angle would spoil them.
            const double theta = particles.rotation.z[i];
            // Only NaN differs from itself. Its own corners are not checked, but the other
            // particles of its block still are.
            if (theta != theta)
                continue;
            // The top left corner (-0.5, 0.5) turned by -theta.
            const float c = (float)std::cos(theta), s = (float)std::sin(theta);
            // At theta = pi/2 the cosine is 0 and the sine 1, which gives (0.5, 0.5): a positive
            // angle takes the top left corner to the top right, clockwise on screen.
            const Vector3f expected(-0.5f * c + 0.5f * s, 0.5f * s + 0.5f * c, 0.0f);
            EXPECT_NEAR(expected.x, v[4 * i].position.x, 2e-6f) << "angle " << theta << " particle " << i << (withNaN ? " (NaN)" : "");
            EXPECT_NEAR(expected.y, v[4 * i].position.y, 2e-6f) << "angle " << theta << " particle " << i << (withNaN ? " (NaN)" : "");
        }
    }
}

TEST(ParticleQuads, SizeLimitsClampTheHalfSizeAndAParticleBehindAPerspectiveCameraCollapses)
{
    // Perspective limits of far-plane length 10 and far 100: min and max particle sizes times -0.1.
    const struct
    {
        // Smallest and largest size per unit of camera-space z. That z is negative in front of the
        // camera, so the factors are negative too: in the first case -0.01 * -2 = 0.02 caps the
        // size of 1, and the half size is 0.01.
        Vector2f perspective;
        // Smallest and largest size independent of depth; in the last case the cap of 0.3 gives a
        // half size of 0.15.
        Vector2f orthographic;
        float depth; // camera-space z of the particle
        float size;
        // In the third case the minimum -0.05 * -2 = 0.1 lifts a size of 0.01, so the half is
        // 0.05. In the fourth the particle is behind the camera: z = 3 makes both limits negative
        // and the quad shrinks to a point.
        float half;
    } cases[] = {
        {Vector2f(0.0f, -0.1f * 0.1f), Vector2f(0.0f, 0.0f), -2.0f, 1.0f, 0.05f * 10.0f / 100.0f * 2.0f},
        {Vector2f(0.0f, -0.1f * 10.0f), Vector2f(0.0f, 0.0f), -2.0f, 1.0f, 0.5f},
        {Vector2f(-0.1f * 0.5f, -0.1f * 10.0f), Vector2f(0.0f, 0.0f), -2.0f, 0.01f, 0.05f},
        {Vector2f(-0.1f * 0.2f, -0.1f * 10.0f), Vector2f(0.0f, 0.0f), 3.0f, 1.0f, 0.0f},
        {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.3f), -2.0f, 1.0f, 0.15f},
    };
    for (const auto& c : cases)
    {
        ParticleSystemParticles particles;
        OneParticle(particles, c.size);
        ParticleSystemParticlesTempData values(1, false, false);
        // The prepare step is not run here, so the particle values and the camera fields that the
        // quads read are filled by hand, which keeps the clamp inputs exactly those of the case.
        values.color[0] = particles.color[0];
        values.sizeX[0] = c.size;
        ParticleSystemTempData temp = Unclamped(Matrix4x4f::identity, 1, 1);
        temp.cameraToWorld.SetIdentity();
        // The zero normal makes the distance of the plane the depth of any position, so the
        // particle can stay at the origin while its depth varies.
        temp.depthPlane = Plane(0.0f, 0.0f, 0.0f, c.depth);
        temp.perspectiveSizeLimits = c.perspective;
        temp.orthographicSizeLimits = c.orthographic;
        temp.normalBias = Vector3f(0.0f, 0.0f, 0.0f);
        temp.normalCornerWeight = 0.0f;
        temp.uniformRotation = true;
        ParticleQuadVertex v[4];
        GenerateParticleQuads(v, temp, BillboardSettings(0.0f), particles, values, 1, false);
        // Vertex 1 is the top right corner, whose x and y both equal the half size for an unturned
        // camera and a rotation of 0.
        EXPECT_NEAR(c.half, v[1].position.x, 1e-6f) << c.depth << " " << c.size;
        EXPECT_NEAR(c.half, v[1].position.y, 1e-6f) << c.depth << " " << c.size;
    }
    // Non-finite limits are replaced by component, whatever their sign: x becomes the largest
    // finite float and y the smallest normal positive one.
    Vector2f limits(-std::numeric_limits<float>::infinity(), std::nanf(""));
    MakeMinMaxPlaneValuesFinite(limits);
    EXPECT_EQ(3.4028235e38f, limits.x);
    EXPECT_EQ(1.1754944e-38f, limits.y);
}

TEST(ParticleQuads, AnUnknownRenderModeWritesNothingAndTileCountsStayInTheirFields)
{
    ParticleSystemParticles particles;
    OneParticle(particles);
    ParticleSystemParticlesTempData values(1, false, false);
    // Size and colour are valid, so the unknown render mode is the one reason left for writing
    // nothing.
    values.sizeX[0] = 1.0f;
    values.color[0] = particles.color[0];
    ParticleSystemTempData temp = Unclamped(Matrix4x4f::identity, 1, 1);
    ParticleSystemRendererData settings = BillboardSettings(0.0f);
    settings.renderMode = 7;
    unsigned char bytes[sizeof(ParticleQuadVertex) * 4];
    // A known pattern fills the four vertices, so a single written byte would be noticed.
    std::memset(bytes, 0xCD, sizeof(bytes));
    GenerateParticleQuads(reinterpret_cast<ParticleQuadVertex*>(bytes), temp, settings, particles, values, 1, false);
    for (unsigned char b : bytes)
        ASSERT_EQ(0xCD, b);

    const struct
    {
        int x, y;
        // Each count is held to 1 to 16383, the range of a 14-bit field without zero: 16384 would
        // need a fifteenth bit and becomes 16383, while 0 and -5 become 1.
        uint32_t packedX, packedY;
    } tiles[] = {{4, 2, 4, 2}, {16384, 16383, 16383, 16383}, {0, -5, 1, 1}, {1, 100000, 1, 16383}};
    for (const auto& t : tiles)
    {
        // Bits 28 and 29 are the UV channel mask of 3, above the two 14-bit tile fields. Setting
        // the tiles must leave them alone, even for counts too large for their field.
        temp.tiles = 0x30000000u;
        temp.SetTiles(t.x, t.y);
        EXPECT_EQ(t.packedX, temp.TilesX()) << t.x;
        EXPECT_EQ(t.packedY, temp.TilesY()) << t.y;
        EXPECT_EQ(3u, temp.UVChannelMask());
    }
}

// Three particles along -z of a camera at the origin looking down -z.
TEST(ParticleSort, SortModesDrawFarthestOrOldestOrYoungestFirstAndEveryChannelMoves)
{
    const struct
    {
        int mode;
        // Used as -z below, so positive distances lie in front of the camera and the -2 of the
        // second case lies behind it.
        float distances[3];
        float ages[3];
        // Draw order is the reverse of what ends up on top. With ages 10, 90 and 50 and the
        // youngest on top, the oldest is drawn first: slots 1, 2, 0.
        int expectedOrder[3]; // original slots in draw order
    } cases[] = {
        {kParticleSortDistance, {1.0f, 5.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, {1, 2, 0}},
        // A particle behind the camera is drawn after those in front of it.
        {kParticleSortDistance, {-2.0f, 5.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, {1, 2, 0}},
        {kParticleSortYoungestOnTop, {1.0f, 1.0f, 1.0f}, {10.0f, 90.0f, 50.0f}, {1, 2, 0}},
        {kParticleSortOldestOnTop, {1.0f, 1.0f, 1.0f}, {10.0f, 90.0f, 50.0f}, {0, 2, 1}},
        // A stored mode outside the known ones leaves the storage as it is.
        {9, {1.0f, 5.0f, 3.0f}, {10.0f, 90.0f, 50.0f}, {0, 1, 2}},
    };
    for (const auto& c : cases)
    {
        ParticleSystemParticles particles;
        particles.array_resize(3);
        for (int i = 0; i < 3; ++i)
        {
            // The x coordinate records the original slot. The other channels are also functions of
            // i, so after the sort each one tells which particle its value came from.
            particles.position.assign(i, Vector3f((float)i, 0.0f, -c.distances[i]));
            particles.velocity.assign(i, Vector3f(0.0f, (float)i, 0.0f));
            particles.animatedVelocity.assign(i, Vector3f(0.0f, 0.0f, (float)i));
            particles.rotation.z[i] = (float)i * 0.5f;
            particles.sizeX[i] = 1.0f + (float)i;
            particles.color[i] = ColorRGBA32((uint8_t)i, 0, 0, 255);
            particles.randomSeed[i] = 100u + (uint32_t)i;
            particles.agePercent[i] = c.ages[i];
            particles.invStartLifetime[i] = 2.0f + (float)i;
        }
        particles.SetUsesAxisOfRotation();
        particles.SetUsesRotationalSpeed();
        particles.SetUses3DRotation();
        particles.SetUses3DSize();
        particles.SetUsesInitialVelocity();
        particles.SetUsesEmitAccumulator(2);
        particles.SetUsesTriggerEvents(true);
        for (int i = 0; i < 3; ++i)
        {
            particles.axisOfRotation.assign(i, Vector3f(0.0f, 0.0f, (float)i));
            // Two channels share this value, while the angular z below starts from 30 and the z
            // size from 20, so a mix-up between those arrays would show.
            particles.rotation.x[i] = particles.angularVelocity.y[i] = 10.0f + (float)i;
            particles.angularVelocity.z[i] = 30.0f + (float)i;
            particles.sizeZ[i] = 20.0f + (float)i;
            particles.initialVelocity.assign(i, Vector3f((float)i, 0.0f, 0.0f));
            particles.emitAccumulator[1][i] = 0.25f * (float)i;
            // Just particle 1 has its bit set, so the bit must be found wherever that particle
            // ends up.
            particles.triggerEvents.SetBit(i, i == 1);
        }
        // Identity matrices put the particles in world space and the camera at the origin, so the
        // distance is simply -z.
        Sort(Matrix4x4f::identity, Matrix4x4f::identity, particles, c.mode);
        for (int slot = 0; slot < 3; ++slot)
        {
            const int from = c.expectedOrder[slot];
            EXPECT_EQ((float)from, particles.position.x[slot]) << c.mode << " slot " << slot;
            EXPECT_EQ((float)from, particles.velocity.y[slot]) << c.mode;
            EXPECT_EQ((float)from, particles.animatedVelocity.z[slot]) << c.mode;
            EXPECT_EQ((float)from * 0.5f, particles.rotation.z[slot]) << c.mode;
            EXPECT_EQ(1.0f + (float)from, particles.sizeX[slot]) << c.mode;
            EXPECT_EQ(from, particles.color[slot].r) << c.mode;
            EXPECT_EQ(100u + (uint32_t)from, particles.randomSeed[slot]) << c.mode;
            EXPECT_EQ(c.ages[from], particles.agePercent[slot]) << c.mode;
            EXPECT_EQ(2.0f + (float)from, particles.invStartLifetime[slot]) << c.mode;
            EXPECT_EQ((float)from, particles.axisOfRotation.z[slot]) << c.mode;
            EXPECT_EQ(10.0f + (float)from, particles.rotation.x[slot]) << c.mode;
            EXPECT_EQ(10.0f + (float)from, particles.angularVelocity.y[slot]) << c.mode;
            EXPECT_EQ(20.0f + (float)from, particles.sizeZ[slot]) << c.mode;
            // The y size came from x when the channel came on.
            EXPECT_EQ(1.0f + (float)from, particles.sizeY[slot]) << c.mode;
            EXPECT_EQ(30.0f + (float)from, particles.angularVelocity.z[slot]) << c.mode;
            EXPECT_EQ((float)from, particles.initialVelocity.x[slot]) << c.mode;
            EXPECT_EQ(0.25f * (float)from, particles.emitAccumulator[1][slot]) << c.mode;
            EXPECT_EQ(from == 1, particles.triggerEvents.GetBit(slot)) << c.mode;
        }
    }
}

TEST(ParticleSort, EachSetOfTheRareChannelsMovesWithItsParticleInPlaceAndOffTheStack)
{
    // 100 particles permute in place, 1000 through the spare array; the trigger bits of 1000 end in
    // a partly used word whose bits above the count stay as they were.
    for (int n : {100, 1000})
        for (int channels = 0; channels < 8; ++channels)
        {
            // The three bits of the counter choose the channels, so 0 to 7 covers every
            // combination; 5, for example, is axis and trigger without initial velocity.
            const bool axis = (channels & 4) != 0, initial = (channels & 2) != 0, trigger = (channels & 1) != 0;
            ParticleSystemParticles particles;
            particles.array_resize(n);
            if (axis)
                particles.SetUsesAxisOfRotation();
            if (initial)
                particles.SetUsesInitialVelocity();
            particles.SetUsesTriggerEvents(trigger);
            for (int i = 0; i < n; ++i)
            {
                // 37 shares no factor with 100 or 1000, so the keys are a permutation of 0 to n -
                // 1 without ties: for n = 100, slot 1 gets 37 and slot 3 gets 11. A tie in age
                // would leave the expected order open.
                const int key = (i * 37) % n;
                particles.position.assign(i, Vector3f(0.0f, 0.0f, 0.0f));
                particles.agePercent[i] = (float)key * 0.1f;
                particles.randomSeed[i] = (uint32_t)key;
                if (axis)
                    particles.axisOfRotation.x[i] = (float)key;
                if (initial)
                    particles.initialVelocity.z[i] = (float)key;
                if (trigger)
                    particles.triggerEvents.SetBit(i, key % 3 == 0);
            }
            // Marks a bit beyond the last particle. In 32-bit words, 1000 particles take 31 full
            // words and 8 bits of the next, so bit 31 there belongs to no particle and must
            // survive the sort.
            if (trigger)
                particles.triggerEvents.bits.back() |= 0x80000000u;
            Sort(Matrix4x4f::identity, Matrix4x4f::identity, particles, kParticleSortYoungestOnTop);
            for (int i = 0; i < n; ++i)
            {
                // With the youngest on top the oldest is drawn first. Ages grow with the key, so
                // slot 0 holds key n - 1 and the last slot key 0.
                const uint32_t key = (uint32_t)(n - 1 - i);
                ASSERT_EQ(key, particles.randomSeed[i]) << n << " " << channels << " " << i;
                EXPECT_EQ((float)key * 0.1f, particles.agePercent[i]);
                // When the channel is off both sides become 0, which also avoids reading an array
                // that was never turned on.
                EXPECT_EQ(axis ? (float)key : 0.0f, axis ? particles.axisOfRotation.x[i] : 0.0f);
                EXPECT_EQ(initial ? (float)key : 0.0f, initial ? particles.initialVelocity.z[i] : 0.0f);
                EXPECT_EQ(trigger && key % 3 == 0, trigger && particles.triggerEvents.GetBit(i)) << n << " " << i;
            }
            EXPECT_EQ(trigger, trigger && (particles.triggerEvents.bits.back() & 0x80000000u) != 0) << n;
        }
}

class ParticleGeometryTest : public ParticleTestSupport::ParticleGeometryFixture
{
protected:
    ParticleSystemRenderer& NewEmitted(int count, const Vector3f& position = Vector3f(0.0f, 0.0f, -5.0f))
    {
        ParticleSystem& system = NewSystem(true, position);
        // The limit is set before emitting, so that the whole count fits.
        system.SetMaxNumParticles(count);
        system.Emit(count);
        // A function that returns a value cannot use the fatal ASSERT macros, so a wrong count is
        // reported here and the test goes on.
        EXPECT_EQ(count, system.GetParticleCount());
        return *system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
    }
};

TEST_F(ParticleGeometryTest, ABigSystemsQuadsAreDrawnInPiecesOverTheSharedQuadIndexList)
{
    const struct
    {
        int particles;
        // A piece holds at most 16384 quads because its 65536 vertices are all that 16-bit indices
        // can address. 40000 particles give 16384 + 16384 + 7232.
        std::vector<uint32_t> pieces;
    } cases[] = {{40000, {16384, 16384, 7232}}, {20000, {16384, 3616}}, {3, {3}}};
    for (const auto& c : cases)
    {
        ParticleSystemRenderer& renderer = NewEmitted(c.particles);
        Schedule({&renderer}, View());
        EXPECT_EQ((uint32_t)c.particles, renderer.GetGeometry().particleCount);
        DrawTogether({&renderer});
        // The pieces are ranges of a single draw, not draws of their own.
        ASSERT_EQ(1u, m_Device->GetDraws().size()) << c.particles;
        const RecordingGfxDevice::Draw& draw = m_Device->GetDraws()[0];
        ASSERT_EQ(c.pieces.size(), draw.ranges.size()) << c.particles;
        // Chunks of earlier cases lie before this one in the shared buffers: ranges count from the first.
        const DrawBuffersRange& start = draw.ranges[0];
        uint32_t before = 0;
        for (size_t i = 0; i < c.pieces.size(); ++i)
        {
            EXPECT_EQ(6 * c.pieces[i], draw.ranges[i].indexCount) << c.particles << " piece " << i;
            // All pieces start at the same index byte and differ in their vertex offset alone. The
            // second piece begins 4 * 16384 = 65536 vertices after the first.
            EXPECT_EQ(start.firstIndexByte, draw.ranges[i].firstIndexByte) << c.particles << " piece " << i;
            EXPECT_EQ(4 * before, draw.ranges[i].baseVertex + draw.ranges[i].firstVertex - start.baseVertex - start.firstVertex)
                << c.particles << " piece " << i;
            before += c.pieces[i];
        }
        // The index-only job wrote one list for the largest piece: 0 1 2 0 2 3, then on by four.
        const uint32_t quads = std::min<uint32_t>((uint32_t)c.particles, 16384u);
        // A quad takes six 16-bit indices, so 12 bytes.
        ASSERT_GE(draw.indexBytes.size(), start.firstIndexByte + quads * 12u);
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(draw.indexBytes.data() + start.firstIndexByte);
        const uint16_t first[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(first[i], indices[i]);
        // The last index of the list is the fourth vertex of its last quad: 11 for 3 quads, and
        // 65535 for 16384, the largest value the type holds.
        EXPECT_EQ((uint16_t)(4 * (quads - 1) + 3), indices[6 * quads - 1]) << c.particles;
        const size_t firstVertexByte = (size_t)(start.baseVertex + start.firstVertex) * sizeof(ParticleQuadVertex);
        ASSERT_GE(draw.vertexBytes.size(), firstVertexByte + sizeof(ParticleQuadVertex) * 4);
        const ParticleQuadVertex* vertices = reinterpret_cast<const ParticleQuadVertex*>(draw.vertexBytes.data() + firstVertexByte);
        EXPECT_NEAR(-5.0f, vertices[0].position.z, 1e-3f);
        DestroySingleObject(renderer.GetGameObjectPtr());
    }
}

TEST_F(ParticleGeometryTest, ASecondCameraWithTheSameViewAndMaskReusesTheGeometry)
{
    ParticleSystemRenderer& renderer = NewEmitted(10);
    Schedule({&renderer}, View());
    // A rebuild takes a new chunk, so the chunk id tells reused geometry from geometry written
    // again.
    const uint32_t built = renderer.GetGeometry().geometryChunk.id;
    Schedule({&renderer}, View());
    EXPECT_EQ(built, renderer.GetGeometry().geometryChunk.id);
    // The same view with another culling mask must not share the geometry; the renderer remembers
    // the mask it was last built for.
    Schedule({&renderer}, View(1u));
    EXPECT_NE(built, renderer.GetGeometry().geometryChunk.id);
    EXPECT_EQ(1u, renderer.GetGeometry().cullingMask);
}

TEST_F(ParticleGeometryTest, UnknownOrMeshModesAndEmptySystemsScheduleNothingAndDrawNothing)
{
    const struct
    {
        uint16_t renderMode;
        int particles;
    } cases[] = {{7, 10}, {kParticleRenderMesh, 10}, {kParticleRenderBillboard, 0}};
    for (const auto& c : cases)
    {
        ParticleSystem& system = NewSystem(true);
        system.SetMaxNumParticles(100);
        system.Emit(c.particles);
        ParticleSystemRenderer& renderer = *system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
        renderer.SetRenderMode((ParticleSystemRenderMode)c.renderMode);
        Schedule({&renderer}, View());
        EXPECT_EQ(0u, renderer.GetGeometry().particleCount) << c.renderMode;
        // The particle count alone would not show a chunk that was reserved and left empty, so the
        // handle is checked as well.
        EXPECT_FALSE(GetGfxDevice().GetDynamicVBO().IsHandleValid(renderer.GetGeometry().geometryChunk)) << c.renderMode;
        // Drawing is still attempted, to show that a node without geometry is skipped rather than
        // drawn from an invalid chunk.
        DrawTogether({&renderer});
        EXPECT_TRUE(m_Device->GetDraws().empty()) << c.renderMode;
    }
}

TEST_F(ParticleGeometryTest, NodesWithDifferentPropertySheetsEndTheDrawWhereTheSheetChanges)
{
    ParticleSystemRenderer& a = NewEmitted(4);
    ParticleSystemRenderer& b = NewEmitted(6);
    Schedule({&a, &b}, View());
    EXPECT_EQ(0u, a.GetGeometry().vertexOffset);
    // Both systems write into one chunk, one after the other. A quad is 208 bytes, four vertices
    // of 52, so the second system starts at byte 832 after the 4 quads of the first.
    EXPECT_EQ(4u * 208u, b.GetGeometry().vertexOffset);
    DrawTogether({&a, &b});
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    // With equal properties the nodes merge into one draw that has a range for each: 4 * 6 = 24
    // and 6 * 6 = 36 indices.
    ASSERT_EQ(2u, m_Device->GetDraws()[0].ranges.size());
    EXPECT_EQ(24u, m_Device->GetDraws()[0].ranges[0].indexCount);
    EXPECT_EQ(36u, m_Device->GetDraws()[0].ranges[1].indexCount);

    // Only the values differ, not the property name, and that is enough to split the draw. The
    // geometry is not scheduled again, so the split comes from the drawing alone.
    a.GetCustomPropertiesRememberToUpdateHash()->SetFloat(ZazovoDor::FastPropertyName("_Glow"), 1.0f);
    b.GetCustomPropertiesRememberToUpdateHash()->SetFloat(ZazovoDor::FastPropertyName("_Glow"), 2.0f);
    DrawTogether({&a, &b});
    ASSERT_EQ(2u, m_Device->GetDraws().size());
    EXPECT_EQ(24u, m_Device->GetDraws()[0].ranges[0].indexCount);
    EXPECT_EQ(36u, m_Device->GetDraws()[1].ranges[0].indexCount);
}

// A device that hands out CPU fences and records the waits on them, as a threaded one does: its
// render thread runs the geometry jobs until their fence is passed.
class FenceRecordingDevice : public RecordingGfxDevice
{
public:
    // Counting starts at 1, so a 0 recorded as a wait would mean that no fence had been inserted.
    uint32_t InsertCPUFence() override { return ++m_Last; }
    // Only records the call and never blocks, so the waits can be counted on a single thread.
    void WaitOnCPUFence(uint32_t fence) override { waits.push_back(fence); }
    std::vector<uint32_t> waits;

private:
    uint32_t m_Last = 0;
};

// The main thread writes the particles only once the geometry jobs that read them are done: a
// script's call (which syncs the jobs) waits for them, and the next frame does when nothing did.
TEST_F(ParticleGeometryTest, TheGeometryJobsAreWaitedForOnceBeforeParticlesAreWrittenAgain)
{
    // This device lives on the stack of the test. The system is destroyed while it is still
    // current, and the fixture's device is put back before it goes out of scope.
    FenceRecordingDevice device;
    SetGfxDevice(&device);
    ParticleSystemRenderer& renderer = NewEmitted(10);
    for (const bool scriptCall : {true, false})
    {
        device.waits.clear();
        // Another mask than last time: the geometry is built again.
        Schedule({&renderer}, View(scriptCall ? 0xFFFFFFFFu : 0x7FFFFFFFu));
        // Scheduling must not wait by itself; the wait belongs to the next write of the particles.
        EXPECT_TRUE(device.waits.empty());
        if (scriptCall)
        {
            // The script's sync uses up the fence, so the two frames that follow must add no
            // second wait and the total stays at one.
            ParticleSystem::SyncJobs(true);
            EXPECT_EQ(1u, device.waits.size()) << "a script's sync waits for the render thread";
        }
        // Without a script call the first frame has to wait. The second frame shows that the same
        // fence is not waited for again.
        Frame(0.02f);
        Frame(0.02f);
        ASSERT_EQ(1u, device.waits.size()) << scriptCall;
        EXPECT_NE(0u, device.waits[0]);
    }
    DestroySingleObject(renderer.GetGameObjectPtr());
    SetGfxDevice(m_Device);
}

TEST_F(ParticleGeometryTest, AJobThatOutlivesItsSystemFreesTheStorageAndTheModules)
{
    ParticleSystem& system = NewSystem(true);
    system.SetMaxNumParticles(8);
    system.Emit(8);
    ParticleSystemParticles& particles = system.GetParticles();
    // The job is placed in a temp job allocation, and the test does not release it: that is left
    // to RenderJob, so the job must not be touched after that call.
    void* memory = OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleSystemGeometryJob), 16);
    ParticleSystemGeometryJob* job = new (memory) ParticleSystemGeometryJob(8, false, false);
    // The job holds its own reference to the particle storage, which keeps it alive when the
    // system that owned it is destroyed below.
    particles.AddRef();
    job->particles = &particles;
    // Everything the job needs from the system and its renderer is taken before they are
    // destroyed.
    job->modules = system.GetNonIncrementalModules();
    job->ownerLabel = system.GetMemoryLabel();
    job->rendererData = system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>()->GetData();
    job->tempData = Unclamped(Matrix4x4f::identity, 1, 1);
    // The system goes before the job runs, which leaves the job as the last user of the particles
    // and the modules.
    DestroySingleObject(system.GetGameObjectPtr());

    // Eight particles with four vertices each.
    std::vector<ParticleQuadVertex> vertices(32);
    job->data.vertexData = vertices.data();
    job->data.vertexAmount = 32;
    ParticleSystemGeometryJob::RenderJob(&job->data);
    // The job still read the particles: eight quads of the start size at the origin.
    EXPECT_GT(Magnitude(vertices[28].position - vertices[30].position), 0.0f);
    EXPECT_TRUE(std::isfinite(vertices[31].position.x));
}
} // namespace ParticleRenderingTests
