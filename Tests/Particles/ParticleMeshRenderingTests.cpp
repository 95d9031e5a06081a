// Mesh particles and the renderer's mesh slots: which meshes are cached and when they drop out, the
// vertex copies a job writes and how they are cut into draws of
// 16-bit indices, and the meshes that must draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ParticleGeometryTestSupport.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"

namespace ParticleMeshRenderingTests
{
// Builds small meshes and particle systems in mesh mode, runs them through the geometry job and
// checks what reaches the recording device. A test makes its meshes, hands them to a system of
// emitted particles, schedules the geometry and draws its node, then compares the renderer's
// stored mesh data with the logged draws. Scheduling has to come before drawing, because the node
// draws what the job wrote. One test skips the job and calls the mesh writer directly on buffers
// of its own, so that it can read single vertices back.
class ParticleMeshTest : public ParticleTestSupport::ParticleGeometryFixture
{
protected:
    // vertexCount vertices along x (x = index), triangles 0 1 2 over the first three.
    Mesh& NewMesh(uint32_t vertexCount, bool normalsAndTangents = false, int topology = kPrimitiveTriangles,
                  std::vector<uint16_t> indices = {0, 1, 2})
    {
        Mesh& mesh = Produce<Mesh>(kClassID_Mesh);
        // The vertices lie on one line, so the triangles have no area. That is enough here, since
        // the tests compare vertex bytes, indices and draw ranges, not pixels.
        std::vector<Vector3f> positions(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
            positions[i] = Vector3f((float)i, 0.0f, 0.0f);
        mesh.SetVertices(positions.data(), vertexCount);
        if (normalsAndTangents)
        {
            std::vector<Vector3f> normals(vertexCount, Vector3f(1.0f, 0.0f, 0.0f));
            // The w of -1 differs from the xyz values, so a test can see that turning a tangent
            // leaves its w alone.
            std::vector<Vector4f> tangents(vertexCount, Vector4f(1.0f, 0.0f, 0.0f, -1.0f));
            mesh.SetNormals(normals.data(), vertexCount);
            mesh.SetTangents(tangents.data(), vertexCount);
        }
        // A mesh of fewer than three vertices gets no indices, because the default triangle would
        // name vertices it lacks. NewMesh(0) therefore has neither vertices nor triangles.
        if (vertexCount >= 3)
            mesh.SetIndices(indices.data(), (uint32_t)indices.size(), 0, topology);
        return mesh;
    }

    Mesh& TwoSubMeshes()
    {
        Mesh& mesh = NewMesh(4);
        // The count is raised first, so that sub-mesh 1 exists when its indices are set. Sub-mesh
        // 0 keeps the triangle 0 1 2 from NewMesh, and the two share the vertices 1 and 2.
        mesh.SetSubMeshCount(2, false);
        const uint16_t second[3] = {1, 2, 3};
        mesh.SetIndices(second, 3, 1, kPrimitiveTriangles);
        return mesh;
    }

    ParticleSystemRenderer& MeshSystem(int particles, std::vector<Mesh*> meshes)
    {
        // Five units down -z puts the system in front of the camera of View(), between its near
        // plane at 0.3 and its far plane at 100.
        ParticleSystem& system = NewSystem(true, Vector3f(0.0f, 0.0f, -5.0f));
        // The limit is set before emitting, so that there is room for the whole number asked for,
        // up to 3000 in these tests.
        system.SetMaxNumParticles(particles);
        system.Emit(particles);
        ParticleSystemRenderer& renderer = *system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
        renderer.SetRenderMode(kParticleRenderMesh);
        // The place in the list is the slot number, and a null entry stands for an empty slot.
        for (size_t i = 0; i < meshes.size(); ++i)
            renderer.SetMesh((int)i, PPtr<Mesh>(meshes[i]));
        return renderer;
    }

    static ParticleSystemParticles& ParticlesOf(ParticleSystemRenderer& renderer)
    {
        // This is a reference to the system's own particles, so what a test writes through it is
        // what later calls read.
        return renderer.GetGameObjectPtr()->QueryComponent<ParticleSystem>()->GetParticles();
    }

    // Its geometry for the camera of View(), then its node drawn alone.
    void ScheduleAndDraw(ParticleSystemRenderer& renderer)
    {
        Schedule({&renderer}, View());
        DrawTogether({&renderer});
    }
};

// Two different counts are at work. The cache takes meshes of one sub-mesh and closes the gaps,
// while GetMeshCount counts the slots that refer to a living mesh, cached or not. With slots two,
// two, a, two the cache holds just a, in slot 0, yet the count is 4. The same mesh in two slots is
// cached twice.
TEST_F(ParticleMeshTest, MeshesOfOneSubMeshArePackedFromSlotZeroAndADeletedOneDropsOut)
{
    Mesh& a = NewMesh(3);
    Mesh& two = TwoSubMeshes();
    Mesh& strip = NewMesh(4, false, kPrimitiveTriangleStrip, {0, 1, 2, 3});
    const struct
    {
        std::vector<Mesh*> slots;
        std::vector<Mesh*> cached;
        int meshCount;
    } cases[] = {
        {{nullptr, &a}, {&a, nullptr, nullptr, nullptr}, 1},
        {{&two, &two, &a, &two}, {&a, nullptr, nullptr, nullptr}, 4},
        {{&a, &strip, nullptr, &a}, {&a, &strip, &a, nullptr}, 3},
    };
    for (const auto& c : cases)
    {
        ParticleSystemRenderer& renderer = *NewSystem(true).GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
        for (size_t i = 0; i < c.slots.size(); ++i)
            renderer.SetMesh((int)i, PPtr<Mesh>(c.slots[i]));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.cached[i], renderer.GetCachedMesh(i)) << c.meshCount << " slot " << i;
        EXPECT_EQ(c.meshCount, renderer.GetMeshCount());
    }
    // The strip's cached list is its two triangles.
    ParticleSystemRenderer& last = *NewSystem(true).GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
    last.SetMesh(0, PPtr<Mesh>(&a));
    last.SetMesh(1, PPtr<Mesh>(&strip));
    // The strip 0 1 2 3 holds two triangles, so its list has 2 * 3 = 6 indices. The mesh in slot 0
    // is a triangle list already and has no converted copy.
    ASSERT_EQ(6u, last.GetCachedMeshIndices(1).size());
    EXPECT_TRUE(last.GetCachedMeshIndices(0).empty());

    // Deleting a cached mesh clears its slots at once; the stored references stay.
    DestroySingleObject(&a);
    // Slot 1 does not move down when slot 0 empties: packing is not redone on deletion, so code
    // that walks the cache must expect a null before a live mesh.
    EXPECT_EQ(nullptr, last.GetCachedMesh(0));
    EXPECT_EQ(&strip, last.GetCachedMesh(1));
    EXPECT_EQ(1, last.GetMeshCount());
    EXPECT_NE(0, last.GetMesh(0).GetInstanceID());

    // A destroyed renderer has left the mesh's user list: deleting the mesh then touches nothing freed.
    DestroySingleObject(last.GetGameObjectPtr());
    DestroySingleObject(&strip);
}

// The ends are running totals over the whole system, not sizes of single draws. With 24 vertices a
// draw takes 65535 / 24 = 2730 whole copies, or 65520 vertices, since a copy is not split between
// draws. Of 3000 particles the second draw gets the other 270. With 65535 vertices a draw takes
// one copy.
TEST_F(ParticleMeshTest, CopiesAreCutIntoDrawsOfAtMost65534VerticesAndEightDrawsAtMost)
{
    const struct
    {
        uint32_t vertices;
        int particles;
        std::vector<uint32_t> particleEnds;
        uint32_t drawsIssued;
        bool warned;
    } cases[] = {
        {24, 600, {600}, 1, false},
        {24, 3000, {2730, 3000}, 2, false},
        {65535, 10, {0, 1, 2, 3, 4, 5, 6, 7}, 7, true},
    };
    for (const auto& c : cases)
    {
        // A capture for each case keeps the warning of one case out of the count of the next.
        LogCapture log;
        Mesh& mesh = NewMesh(c.vertices);
        ParticleSystemRenderer& renderer = MeshSystem(c.particles, {&mesh});
        ScheduleAndDraw(renderer);
        const ParticleSystemTempMeshData& data = renderer.GetGeometry().meshData;
        ASSERT_EQ(c.particleEnds.size(), data.subDrawCount) << c.vertices << " x " << c.particles;
        uint32_t previous = 0;
        for (size_t d = 0; d < c.particleEnds.size(); ++d)
        {
            EXPECT_EQ(c.particleEnds[d], data.subDrawParticleEnd[d]) << c.particles << " draw " << d;
            EXPECT_EQ(c.particleEnds[d] * c.vertices, data.subDrawVertexEnd[d]) << c.particles << " draw " << d;
            EXPECT_EQ(c.particleEnds[d] * 3, data.subDrawIndexEnd[d]) << c.particles << " draw " << d;
            // The limit applies to each draw's share, so the previous end is taken off. In the
            // second case the last end is 72000, but the draw itself covers 72000 - 65520 = 6480
            // vertices.
            EXPECT_LE(data.subDrawVertexEnd[d] - previous, 65535u);
            previous = data.subDrawVertexEnd[d];
        }
        EXPECT_EQ(5u, data.channelMask) << "position and colour";
        // Three floats of position take 12 bytes and the packed colour 4. Colour is present
        // although the mesh has none, because a copy carries its particle's colour.
        EXPECT_EQ(16u, data.vertexStride);
        ASSERT_EQ(c.drawsIssued, m_Device->GetDraws().size()) << c.particles;
        // Each draw's indices count from its own first vertex: the second copy of a draw is 24 on.
        const RecordingGfxDevice::Draw& first = m_Device->GetDraws()[0];
        ASSERT_EQ(1u, first.ranges.size());
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(first.indexBytes.data() + first.ranges[0].firstIndexByte);
        EXPECT_EQ(0u, indices[0]);
        // A second copy inside the first draw exists only for the small mesh. Index 5 is the last
        // corner of that copy's triangle.
        if (c.particles > 1 && c.vertices == 24)
        {
            EXPECT_EQ(24u + 2u, indices[5]);
        }
        if (c.drawsIssued > 1)
        {
            const RecordingGfxDevice::Draw& second = m_Device->GetDraws()[1];
            const uint16_t* next = reinterpret_cast<const uint16_t*>(second.indexBytes.data() + second.ranges[0].firstIndexByte);
            EXPECT_EQ(0u, next[0]);
            // The copies lie one after another in the vertex data, so the second draw's base
            // vertex is the first one's plus its vertex count, 65520 for the 24-vertex mesh. That
            // offset is what lets the 16-bit indices start again at 0.
            EXPECT_EQ(first.ranges[0].vertexCount, second.ranges[0].baseVertex - first.ranges[0].baseVertex);
        }
        const std::string warning = "Mesh particle system has too many vertices - some particles will be ignored (655350 exceeds limit "
                                    "of 524280)";
        EXPECT_EQ(c.warned ? 1u : 0u, log.Count(warning)) << c.particles;
        DestroySingleObject(renderer.GetGameObjectPtr());
    }
}

TEST_F(ParticleMeshTest, ACopyIsTurnedScaledAndColouredByItsParticleAndTakesItsSheetFrame)
{
    Mesh& mesh = NewMesh(3, true);
    const ColorRGBA32 meshColours[3] = {ColorRGBA32(128, 255, 0, 255), ColorRGBA32(128, 255, 0, 255), ColorRGBA32(128, 255, 0, 255)};
    mesh.SetColors(meshColours, 3);
    const Vector2f uv[3] = {Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), Vector2f(0.5f, 0.5f)};
    mesh.SetUv(0, uv, 3);
    ParticleSystemRenderer& renderer = MeshSystem(1, {&mesh});
    ParticleSystemParticles& particles = ParticlesOf(renderer);
    particles.position.assign(0, Vector3f(1.0f, 2.0f, 3.0f));
    particles.rotation.z[0] = 1.5707964f; // a quarter turn about y: x goes to -z

    // This layout is prepared once and used by the direct calls below, which therefore share its
    // offsets and stride. It is paired with ReleaseParticleMeshData at the end of the test.
    ParticleSystemTempMeshData meshData;
    renderer.PrepareForMeshRender(meshData, particles);
    EXPECT_EQ(0x82u, meshData.normalTangentMask);
    EXPECT_EQ(0x82u | 5u | 8u, meshData.channelMask);
    ASSERT_EQ(1u, meshData.subDrawCount);

    const struct
    {
        // Without a sheet the mesh's own (1, 1) comes through. With one it is scaled to a frame of
        // 0.25 by 0.5. Frame 0.5 * 8 = 4 is column 0 of the bottom row, whose offset is (0, 0),
        // which gives (0.25, 0.5).
        bool sheet;
        Vector2f uv0; // vertex 0's texcoord
    } cases[] = {{false, Vector2f(1.0f, 1.0f)}, {true, Vector2f(0.25f, 0.5f)}};
    for (const auto& c : cases)
    {
        ParticleSystemParticlesTempData values(1, c.sheet, false);
        values.sizeX[0] = 2.0f;
        values.color[0] = ColorRGBA32(200, 20, 30, 40);
        ParticleSystemGeometryJob blank(0, false, false);
        ParticleSystemTempData temp = blank.tempData;
        temp.particleScale = Vector3f(1.0f, 1.0f, 1.0f);
        temp.moveWithTransform = true;
        if (c.sheet)
        {
            // A 4 x 2 sheet at index 0.5: frame 4, the first of the bottom row.
            values.sheetIndex[0] = 0.5f;
            temp.SetTiles(4, 2);
            temp.tiles |= 1u << 28;
            temp.frameCount = 8.0f;
            temp.frameWidth = 0.25f;
            temp.frameHeight = 0.5f;
        }
        std::vector<uint8_t> vertices(meshData.vertexStride * 3);
        // The 0xFFFF filling shows whether the call wrote each index, as no vertex here has that
        // number.
        std::vector<uint16_t> indices(3, 0xFFFF);
        GenerateParticleMeshes(vertices.data(), 3, indices.data(), 3, temp, meshData, renderer.GetData(), particles, values, 1);
        Vector3f position1, normal0;
        Vector4f tangent0;
        ColorRGBA32 colour0;
        Vector2f uv0;
        std::memcpy(&position1, &vertices[meshData.vertexStride + meshData.channelOffsets[kShaderChannelVertex]], sizeof(position1));
        std::memcpy(&normal0, &vertices[meshData.channelOffsets[kShaderChannelNormal]], sizeof(normal0));
        std::memcpy(&tangent0, &vertices[meshData.channelOffsets[kShaderChannelTangent]], sizeof(tangent0));
        std::memcpy(&colour0, &vertices[meshData.channelOffsets[kShaderChannelColor]], sizeof(colour0));
        std::memcpy(&uv0, &vertices[meshData.channelOffsets[kShaderChannelTexCoord0]], sizeof(uv0));
        // Mesh vertex 1 is (1, 0, 0): turned to -z, doubled, moved to the particle.
        EXPECT_NEAR(1.0f, position1.x, 1e-5f);
        EXPECT_NEAR(2.0f, position1.y, 1e-5f);
        // The vertex goes from (1, 0, 0) to (0, 0, -1), then to (0, 0, -2) by the size, and z ends
        // at 3 - 2 = 1. The system's own place at z = -5 does not enter into it.
        EXPECT_NEAR(1.0f, position1.z, 1e-5f);
        EXPECT_NEAR(-1.0f, normal0.z, 1e-5f);
        EXPECT_NEAR(-1.0f, tangent0.z, 1e-5f);
        EXPECT_EQ(-1.0f, tangent0.w);
        // Mesh and particle colours multiply channel by channel: 200 * 128 / 255 is 100, 20 * 255
        // / 255 is 20, 30 * 0 is 0, and alpha stays 40.
        EXPECT_EQ(ColorRGBA32(100, 20, 0, 40), colour0);
        EXPECT_FLOAT_EQ(c.uv0.x, uv0.x) << c.sheet;
        EXPECT_FLOAT_EQ(c.uv0.y, uv0.y) << c.sheet;
        EXPECT_EQ(std::vector<uint16_t>({0, 1, 2}), indices);
    }

    // The particle's axis of rotation, or with 3D rotation its three angles (z first, then x).
    const struct
    {
        bool axisChannel, rotation3D;
        Vector3f axis, rotation, position1;
    } turns[] = {
        {true, false, Vector3f(0.0f, 0.0f, 2.0f), Vector3f(0.0f, 0.0f, 1.5707964f), Vector3f(1.0f, 4.0f, 3.0f)},
        // A zero axis falls back to y.
        {true, false, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.5707964f), Vector3f(1.0f, 2.0f, 1.0f)},
        {false, true, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.5707964f), Vector3f(1.0f, 4.0f, 3.0f)},
        {false, true, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.5707964f, 0.0f, 1.5707964f), Vector3f(1.0f, 2.0f, 5.0f)},
    };
    for (const auto& t : turns)
    {
        if (t.axisChannel)
        {
            particles.SetUsesAxisOfRotation();
            particles.axisOfRotation.assign(0, t.axis);
        }
        particles.rotation.z[0] = t.rotation.z;
        if (t.rotation3D)
        {
            particles.SetUses3DRotation();
            particles.rotation.x[0] = t.rotation.x;
            particles.rotation.y[0] = t.rotation.y;
        }
        ParticleSystemParticlesTempData values(1, false, false);
        values.sizeX[0] = 2.0f;
        values.color[0] = ColorRGBA32(255, 255, 255, 255);
        ParticleSystemGeometryJob blank(0, false, false);
        blank.tempData.particleScale = Vector3f(1.0f, 1.0f, 1.0f);
        blank.tempData.moveWithTransform = true;
        blank.tempData.uses3DRotation = t.rotation3D;
        std::vector<uint8_t> vertices(meshData.vertexStride * 3);
        std::vector<uint16_t> indices(3, 0xFFFF);
        GenerateParticleMeshes(vertices.data(), 3, indices.data(), 3, blank.tempData, meshData, renderer.GetData(), particles, values, 1);
        Vector3f position1;
        std::memcpy(&position1, &vertices[meshData.vertexStride + meshData.channelOffsets[kShaderChannelVertex]], sizeof(position1));
        EXPECT_NEAR(t.position1.x, position1.x, 1e-5f) << t.axisChannel << t.rotation3D << t.rotation.x;
        EXPECT_NEAR(t.position1.y, position1.y, 1e-5f) << t.axisChannel << t.rotation3D << t.rotation.x;
        EXPECT_NEAR(t.position1.z, position1.z, 1e-5f) << t.axisChannel << t.rotation3D << t.rotation.x;
        // The rows share one particle, so both modes are switched off again. Otherwise the axis of
        // an earlier row would still be in force in the 3D rows.
        particles.usesAxisOfRotation = false;
        particles.DisableUses3DRotation();
    }
    particles.rotation.z[0] = 1.5707964f;

    // Indices naming a vertex the mesh lacks collapse to a degenerate triangle; an unknown channel
    // set writes nothing and says so.
    const uint16_t bad[3] = {0, 1, 9};
    meshData.meshes[0].indices = bad;
    ParticleSystemParticlesTempData values(1, false, false);
    values.sizeX[0] = 1.0f;
    values.color[0] = ColorRGBA32(255, 255, 255, 255);
    ParticleSystemGeometryJob blank(0, false, false);
    blank.tempData.particleScale = Vector3f(1.0f, 1.0f, 1.0f);
    blank.tempData.moveWithTransform = true;
    std::vector<uint8_t> vertices(meshData.vertexStride * 3);
    std::vector<uint16_t> indices(3, 0xFFFF);
    GenerateParticleMeshes(vertices.data(), 3, indices.data(), 3, blank.tempData, meshData, renderer.GetData(), particles, values, 1);
    // One bad index is enough to collapse the whole triangle: the valid 1 becomes 0 as well as the
    // 9.
    EXPECT_EQ(std::vector<uint16_t>({0, 0, 0}), indices);
    LogCapture log;
    meshData.normalTangentMask = 5;
    // The indices are filled again, because the previous call left zeros that would hide whether
    // this one wrote anything.
    std::fill(indices.begin(), indices.end(), 0xFFFF);
    GenerateParticleMeshes(vertices.data(), 3, indices.data(), 3, blank.tempData, meshData, renderer.GetData(), particles, values, 1);
    EXPECT_EQ(1u, log.Count("Invalid normalTangentMask"));
    EXPECT_EQ(std::vector<uint16_t>({0xFFFF, 0xFFFF, 0xFFFF}), indices);
    // The mask is put back before the release, so that the release sees the value the preparation
    // produced.
    meshData.normalTangentMask = 0x82;
    ReleaseParticleMeshData(meshData);
}

TEST_F(ParticleMeshTest, MeshesWithoutVerticesOrTrianglesDrawNothing)
{
    Mesh& empty = NewMesh(0);
    // The strip 0 0 1 1 gives the triangles 0 0 1 and 0 1 1. Each repeats a vertex, so no triangle
    // is left to draw.
    Mesh& degenerate = NewMesh(4, false, kPrimitiveTriangleStrip, {0, 0, 1, 1});
    Mesh& two = TwoSubMeshes();
    const struct
    {
        const char* what;
        Mesh* mesh;
        bool scheduled;
    } cases[] = {{"no vertices", &empty, false}, {"no mesh", nullptr, false}, {"two sub-meshes", &two, false},
                 {"degenerate strip", &degenerate, true}};
    for (const auto& c : cases)
    {
        ParticleSystemRenderer& renderer = MeshSystem(5, {c.mesh});
        ScheduleAndDraw(renderer);
        // A valid chunk separates the two ways of drawing nothing. The first three cases leave the
        // cache without a usable mesh and get no geometry at all, while the degenerate strip is
        // scheduled and still issues no draw.
        EXPECT_EQ(c.scheduled, GetGfxDevice().GetDynamicVBO().IsHandleValid(renderer.GetGeometry().geometryChunk)) << c.what;
        EXPECT_TRUE(m_Device->GetDraws().empty()) << c.what;
        DestroySingleObject(renderer.GetGameObjectPtr());
    }
}

TEST_F(ParticleMeshTest, CutRecordsAndReferencesToMissingMeshesReadIntoRenderersThatDrawSafely)
{
    Mesh& mesh = NewMesh(24);
    ParticleSystemRenderer& source = MeshSystem(5, {&mesh, &mesh});
    source.SetPivot(Vector3f(0.5f, 0.0f, 0.25f));
    TypeTree tree;
    GenerateTypeTree(source, tree);
    const dynamic_array<uint8_t> whole = TestSupport::WriteObject(source, false);
    // The offset of 1000 is meant to reach an ID that no object of this test has, so that the
    // reference in slot 2 is set but finds no mesh.
    const int missing = mesh.GetInstanceID() + 1000;
    // The cuts run from an empty record through broken ones to the whole. The last serves as the
    // control: it has to bring back the mesh mode and both slots.
    for (size_t cut : {(size_t)0, (size_t)5, whole.size() / 2, whole.size() - 3, whole.size()})
    {
        SCOPED_TRACE(cut);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(whole.begin(), whole.begin() + cut);
        ParticleSystemRenderer& copy = Produce<ParticleSystemRenderer>(kClassID_ParticleSystemRenderer);
        TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, copy);
        // Onto a game object of its own with five particles, as a loaded scene would have it.
        ParticleSystem& system = NewSystem(false, Vector3f(0.0f, 0.0f, -5.0f));
        system.SetMaxNumParticles(5);
        system.Emit(5);
        GameObject::AddComponentInternal(*system.GetGameObjectPtr(), copy);
        copy.SetMesh(2, PPtr<Mesh>(missing));
        // Waking comes after the reading, the attaching and the slot 2 reference, so the renderer
        // wakes with its game object and its references in place.
        copy.AwakeFromLoad(0);
        ScheduleAndDraw(copy);
        // Whatever arrived draws in one call at most: quads, or the cached mesh's copies.
        const bool meshMode = copy.GetRenderMode() == kParticleRenderMesh;
        // The condition covers the whole comparison: one draw is expected outside mesh mode or
        // with a mesh in slot 0, none otherwise. Five copies of 24 vertices are 120, far below
        // what would need a second draw.
        EXPECT_EQ(!meshMode || copy.GetCachedMesh(0) != nullptr ? 1u : 0u, m_Device->GetDraws().size()) << copy.GetRenderMode();
        EXPECT_EQ(nullptr, copy.GetCachedMesh(2));
        if (cut == whole.size())
        {
            EXPECT_TRUE(meshMode);
            EXPECT_EQ(&mesh, copy.GetCachedMesh(1));
        }
        DestroySingleObject(copy.GetGameObjectPtr());
    }
}

// The job has to make the same choice as ChooseParticleMesh for each seed, which shows in the
// vertex total. If 100 of the 200 particles took the large mesh, it would be 100 * 3 + 100 * 6 =
// 900.
TEST_F(ParticleMeshTest, EachParticleKeepsTheMeshItsSeedChooses)
{
    Mesh& small = NewMesh(3);
    Mesh& large = NewMesh(6);
    ParticleSystemRenderer& renderer = MeshSystem(200, {&small, &large});
    const ParticleSystemParticles& particles = ParticlesOf(renderer);
    uint32_t expected = 0, chosenLarge = 0;
    for (size_t i = 0; i < particles.array_size(); ++i)
    {
        const uint32_t m = ChooseParticleMesh(particles.randomSeed[i], 2);
        EXPECT_EQ(m, ChooseParticleMesh(particles.randomSeed[i], 2));
        expected += m == 0 ? 3 : 6;
        chosenLarge += m;
    }
    // The bounds are wide on purpose: they show that both meshes get a fair share of the 200
    // particles without asking for an exact split.
    EXPECT_GT(chosenLarge, 50u);
    EXPECT_LT(chosenLarge, 150u);
    ScheduleAndDraw(renderer);
    EXPECT_EQ(expected, renderer.GetGeometry().meshData.VertexEnd());
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    // Both meshes have a single triangle, so the index count is 200 * 3 = 600 whichever mesh a
    // particle takes. The vertex total above is what tells the choices apart.
    EXPECT_EQ(600u, m_Device->GetDraws()[0].ranges[0].indexCount);
}
} // namespace ParticleMeshRenderingTests
