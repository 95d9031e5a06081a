// The quad tree that draws a terrain: levels chosen from the camera, neighbours at most one level
// apart (across linked terrains too), patches handed to the camera as one-frame renderers whose
// nodes draw 289 vertices with the triangles of their edge mask, and buffers after a device reset.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainBindings.h"
#include "Support/LogCapture.h"
#include "TerrainTestSupport.h"

namespace
{
using TerrainTestSupport::TerrainTest;

// Fixture for the drawing tests. Tests that need shaders call InstallShaders, which puts a mapper
// into the manager context and remembers it in m_Mapper, so TearDown knows whether there is a slot
// to empty.
class TerrainDrawingTest : public TerrainTest
{
protected:
    void TearDown() override
    {
        // The context slot holds a plain pointer to the mapper, so it is emptied before the base
        // fixture tears down. A test that never installed shaders leaves the slot as it found it.
        if (m_Mapper != nullptr)
            SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        TerrainTest::TearDown();
    }
    ITerrainManager& Manager() { return *GetITerrainManager(); }

    // A shader mapper that knows empty shaders of these names.
    void InstallShaders(std::initializer_list<const char*> names)
    {
        m_Mapper = &Produce<ScriptMapper>(kClassID_ScriptMapper);
        // The mapper goes into the context before the names are added, and each shader is
        // registered under its exact name. Materials made before this call can't find these
        // shaders, which MissingTerrainShadersFallBackToDiffuseWithAnError uses on purpose.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        for (const char* name : names)
        {
            Shader& shader = Produce<Shader>(kClassID_Shader);
            m_Mapper->AddBuiltinShader(core::string(name), PPtr<Shader>(&shader));
        }
    }

    // A 129 x 129 grid (3 levels) of hills, so that every patch has an error.
    TerrainData& NewHillyData(const Vector3f& size = Vector3f(128, 20, 128))
    {
        // 129 samples a side are 128 steps, or 8 finest patches of 16 steps, and 8 = 2^3 gives the
        // 3 levels. With the default size of 128 one step is one unit.
        TerrainData& data = NewTerrainData(129, size);
        std::vector<float> heights(129 * 129);
        // Rows run along z. The sine and cosine product lies in -1 to 1, so heights stay between
        // 0.25 and 0.75 and are not clipped to flat ground at either end.
        for (int z = 0; z < 129; ++z)
            for (int x = 0; x < 129; ++x)
                heights[(size_t)z * 129 + x] = 0.5f + 0.25f * std::sin(x * 0.7f) * std::cos(z * 0.45f);
        data.GetHeightmap().SetHeights(0, 0, 129, 129, heights.data(), false);
        return data;
    }

    ScriptMapper* m_Mapper = nullptr;
};

// The level of the drawn node covering each finest patch of the renderers laid side by side along
// x (-1: no drawn node, -2: more than one).
std::vector<int> CoveringLevels(const std::vector<TerrainRenderer*>& row, int& side)
{
    // The side is counted in finest patches: 3 levels give 1 << 3 = 8. It is taken from the first
    // renderer and used for them all, so the terrains in a row must have equal level counts.
    side = 1 << row[0]->GetLevels();
    std::vector<int> cover((size_t)side * row.size() * side, -1);
    for (size_t r = 0; r < row.size(); ++r)
        for (const QuadTreeNode& node : row[r]->GetNodes())
        {
            // Nodes that were split, or that lie below a drawn one, are in the list too. Counting
            // them would mark nearly every cell as covered twice.
            if (node.state != QuadTreeNode::kDrawn)
                continue;
            // A node's x and z count nodes of its own level. At level 2 the span is 4, so node (1,
            // 0) covers patches x 4 to 7 and z 0 to 3.
            const int span = 1 << node.level;
            for (int z = node.z * span; z < (node.z + 1) * span; ++z)
                for (int x = node.x * span; x < (node.x + 1) * span; ++x)
                {
                    // One row of the result runs through all the terrains. With two terrains of
                    // side 8, patch x 3, z 2 of the second is cell 2 * 16 + 8 + 3 = 43.
                    int& cell = cover[(size_t)z * side * row.size() + r * side + x];
                    // The first node to reach a cell writes its level, and a later one turns it
                    // into -2. It stays -2 however many more follow, because only -1 can take a
                    // level.
                    cell = cell == -1 ? node.level : -2;
                }
        }
    return cover;
}

// Every patch covered once, and no two touching patches more than one level apart.
void ExpectCoveredAndSmooth(const std::vector<TerrainRenderer*>& row, const char* what)
{
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and
    // the calling test goes on.
    int side = 0;
    const std::vector<int> cover = CoveringLevels(row, side);
    // The width spans all the terrains, so the comparison to the right also crosses the border
    // from one terrain to the next.
    const int width = side * (int)row.size();
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < width; ++x)
        {
            const int level = cover[(size_t)z * width + x];
            // Rejects both marks of CoveringLevels, -1 for a hole and -2 for an overlap. The marks
            // must be caught here, since a hole beside a level 0 patch differs from it by only 1
            // and would pass the neighbour checks.
            ASSERT_GE(level, 0) << what << " patch " << x << "," << z;
            // Looking only right and down visits each touching pair once. The last column and row
            // have no such neighbour and are skipped.
            if (x + 1 < width)
            {
                EXPECT_LE(std::abs(level - cover[(size_t)z * width + x + 1]), 1) << what << " at " << x << "," << z;
            }
            if (z + 1 < side)
            {
                EXPECT_LE(std::abs(level - cover[(size_t)(z + 1) * width + x]), 1) << what << " at " << x << "," << z;
            }
        }
}

int DrawnAtLevel(const TerrainRenderer& renderer, int level)
{
    int drawn = 0;
    for (const QuadTreeNode& node : renderer.GetNodes())
        drawn += node.state == QuadTreeNode::kDrawn && node.level == level ? 1 : 0;
    return drawn;
}

// Runs one renderer through a table of cameras and limits, and checks both the range of drawn
// levels and the shape of the whole covering after each.
TEST_F(TerrainDrawingTest, LevelsFollowTheCameraAndTheMaximumLOD)
{
    TerrainData& data = NewHillyData();
    TerrainRenderer renderer(0, PPtr<TerrainData>(&data), Vector3f(0, 0, 0));
    ASSERT_EQ(3, renderer.GetLevels());
    // A full tree over 8 x 8 finest patches: 64 at level 0, 16 at level 1, 4 at level 2 and the
    // root at level 3, 85 in all. Nodes exist whether drawn or not.
    ASSERT_EQ((size_t)(64 + 16 + 4 + 1), renderer.GetNodes().size());
    // (camera, maximum LOD, pixel error) -> the finest and coarsest drawn levels (-1: any).
    const struct
    {
        Vector3f camera;
        int maximumLOD;
        float pixelError;
        // The finest level is compared in every case. The coarsest is compared only when it isn't
        // -1, since a camera close to the hills leaves it to the terrain's shape.
        int finest, coarsest;
    } cases[] = {
        {Vector3f(1, 10, 1), 0, 1.0f, 0, -1},     // inside the corner patch: split down to level 0 there
        {Vector3f(1, 10, 1), -4, 1.0f, 0, -1},    // a negative maximum is 0
        {Vector3f(1, 10, 1), 3, 1.0f, 3, 3},      // the maximum at the levels: the root alone
        {Vector3f(1, 10, 1), 7, 1.0f, 3, 3},      // and above them
        {Vector3f(1, 10, 1), 1, 1.0f, 1, -1},     // never finer than the maximum
        {Vector3f(1e6f, 0, 1e6f), 0, 1.0f, 3, 3}, // far away: the root covers it all
        {Vector3f(-150, 10, 64), 0, 4.0f, 0, 1},  // off one side: finer toward it
        {Vector3f(-60, 10, 64), 0, 24.0f, 1, 2},  // a larger error allowed: coarser
    };
    // The renderer is reused from case to case, so a case also shows that levels chosen for the
    // camera before don't linger. The far camera, for one, must bring a deeply split tree back to
    // its root.
    for (const auto& c : cases)
    {
        // The camera and limits go in with step 1, and step 2 must follow before the node states
        // are read.
        renderer.RenderStep1(c.camera, 0.3f, 60.0f, 720.0f, c.maximumLOD, c.pixelError, 1000.0f);
        renderer.RenderStep2();
        // Starting values no level can have: if nothing is drawn, finest stays 99 and the
        // comparison fails instead of passing by chance.
        int finest = 99, coarsest = -1;
        // The upper bound is inclusive because the root's level equals the level count, 3.
        for (int level = 0; level <= 3; ++level)
            if (DrawnAtLevel(renderer, level) > 0)
            {
                finest = std::min(finest, level);
                coarsest = std::max(coarsest, level);
            }
        EXPECT_EQ(c.finest, finest) << c.maximumLOD << " at " << c.camera.x;
        if (c.coarsest >= 0)
        {
            EXPECT_EQ(c.coarsest, coarsest) << c.maximumLOD << " at " << c.camera.x;
        }
        ExpectCoveredAndSmooth({&renderer}, "one terrain");
    }
}

// Draws two terrains side by side, first unlinked and then linked, with cameras that make their
// levels disagree strongly at the shared border.
TEST_F(TerrainDrawingTest, LinkedTerrainsStayWithinOneLevelAcrossTheirBorder)
{
    TerrainData& data = NewHillyData();
    TerrainRenderer left(0, PPtr<TerrainData>(&data), Vector3f(0, 0, 0));
    // Both renderers draw the same asset. The second is moved by the asset's width of 128, so the
    // left one's last column of patches touches the right one's first.
    TerrainRenderer right(0, PPtr<TerrainData>(&data), Vector3f(128, 0, 0));
    // The camera sits just inside the left terrain's right edge: the left side splits to level 0
    // there, and the right side, far coarser on its own, is split to follow.
    const Vector3f camera(127, 8, 64);
    // The unlinked pass is the control. It must show a jump at the border, or the linked pass
    // would prove nothing.
    for (bool linked : {false, true})
    {
        // The first argument is the neighbour toward lower x and the third the one toward higher
        // x. A link is set from both sides, and the unlinked pass sets every side to null.
        left.SetNeighbors(nullptr, nullptr, linked ? &right : nullptr, nullptr);
        right.SetNeighbors(linked ? &left : nullptr, nullptr, nullptr, nullptr);
        left.RenderStep1(camera, 0.3f, 60.0f, 720.0f, 0, 1.0f, 0.0f);
        // The right terrain on its own would only be drawn coarsely.
        right.RenderStep1(camera + Vector3f(1e4f, 0, 0), 0.3f, 60.0f, 720.0f, 0, 1.0f, 0.0f);
        // Both terrains take step 1 before either takes step 2, so whichever runs step 2 first
        // finds its neighbour already processed for this frame.
        left.RenderStep2();
        right.RenderStep2();
        int side = 0;
        const std::vector<int> cover = CoveringLevels({&left, &right}, side);
        // Holds the largest jump across the border alone. With side 8 each row has 16 cells, and
        // the loop compares cell 7, the left terrain's last, with cell 8, the right one's first.
        int worst = 0;
        for (int z = 0; z < side; ++z)
            worst = std::max(worst, std::abs(cover[(size_t)z * 2 * side + side - 1] - cover[(size_t)z * 2 * side + side]));
        if (linked)
        {
            // The border is checked by itself first, so a failure names it, and then the whole
            // pair is checked, since following a neighbour can force splits further inside.
            EXPECT_LE(worst, 1);
            ExpectCoveredAndSmooth({&left, &right}, "linked");
        }
        else
        {
            // The smoothness helper isn't used here, as the jump it would report is what this pass
            // has to find.
            EXPECT_GE(worst, 2) << "the case does not need the links";
        }
    }
}

// The manager's pass over a camera: renderers on the camera's list, one per drawn patch and
// material, whose nodes draw the patch's buffers.
TEST_F(TerrainDrawingTest, CulledPatchesReachTheCameraAndDrawTheirEdgeMasksTriangles)
{
    // The shaders are in place before the terrain is made and given its material type, so its
    // materials find them by name.
    InstallShaders({"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"});
    TerrainData& data = NewHillyData();
    Terrain& terrain = NewTerrain(&data);
    terrain.SetMaterialType(Terrain::kBuiltInLegacyDiffuse);
    Camera& camera = NewCamera();
    CullingParameters parameters;
    // All layer bits are set, so the terrain's layer can't keep it out of the cull.
    parameters.cullingMask = 0xFFFFFFFFu;
    const struct
    {
        // At distance 0 the patches are drawn with the base material. At the largest float they
        // lie within the distance and are drawn with the splat materials instead.
        float baseMapDistance;
        bool splat;
    } cases[] = {{0.0f, false}, {std::numeric_limits<float>::max(), true}};
    for (const auto& c : cases)
    {
        terrain.SetSplatMapDistance(c.baseMapDistance);
        // The cull appends to the camera's list. Renderers left from the case before would be
        // counted again and would break the comparison with the drawn nodes.
        camera.GetIntermediateRenderers().Clear(0);
        Manager().CullAllTerrains(&camera, parameters);
        // Quad trees are looked up by camera, so the nodes read below are the ones this cull chose
        // for this camera.
        Terrain::Renderer* set = terrain.GetRenderer(&camera, false);
        ASSERT_NE(nullptr, set);
        int drawn = 0;
        for (const QuadTreeNode& node : set->terrain->GetNodes())
            drawn += node.state == QuadTreeNode::kDrawn ? 1 : 0;
        dynamic_array<Material*> splats(kMemTempAlloc);
        terrain.GetSplatMaterials()->GetMaterials(splats);
        ASSERT_EQ(1u, splats.size());
        ASSERT_NE(nullptr, terrain.GetSplatMaterials()->GetSplatBaseMaterial());
        // With splat materials a patch gets one renderer per material, otherwise one for the base
        // material. This asset has a single splat material, so either way the total equals the
        // number of drawn nodes.
        const size_t perPatch = c.splat ? splats.size() : 1;
        ASSERT_EQ((size_t)drawn * perPatch, camera.GetIntermediateRenderers().GetCount()) << c.baseMapDistance;

        RenderNodeQueue queue(kMemTempAlloc);
        std::vector<BaseRenderer*> renderers;
        for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
            renderers.push_back(node.renderer);
        AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), queue);
        // Each renderer has to give exactly one queue node. The loop below relies on it, pairing
        // queue node i with renderers[i].
        ASSERT_EQ(renderers.size(), (size_t)queue.GetNodeCount());
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        // Forgets draws made so far, so that after callback i the log holds exactly i + 1 draws
        // and the last one belongs to node i.
        m_Device->ClearLog();
        for (unsigned i = 0; i < queue.GetNodeCount(); ++i)
        {
            const QuadTreeNodeRenderer* r = static_cast<const QuadTreeNodeRenderer*>(renderers[i]);
            // The mask is worked out again from the final node states. It must agree with the one
            // the queued draw used, or the index count below won't match.
            const int mask = set->terrain->CalculateEdgeMask(*r->GetNode());
            int stitched = 0;
            // Counts the clear bits among the four edges. Each clear bit stands for an edge whose
            // triangles are thinned out, as the index count below shows.
            for (int bit = 0; bit < 4; ++bit)
                stitched += (mask & (1 << bit)) == 0 ? 1 : 0;
            ASSERT_NE(nullptr, queue.GetNode(i).renderCallback);
            queue.GetNode(i).renderCallback(queue, i, channels, 0);
            ASSERT_EQ((size_t)i + 1, m_Device->GetDraws().size());
            const RecordingGfxDevice::Draw& draw = m_Device->GetDraws().back();
            ASSERT_EQ(1u, draw.ranges.size());
            // A patch of 16 x 16 squares has 512 triangles, and each stitched edge takes 8 away.
            // Mask 15 gives 512 * 3 = 1536 indices, and mask 0 gives (512 - 32) * 3 = 1440.
            EXPECT_EQ((uint32_t)((512 - 8 * stitched) * 3), draw.ranges[0].indexCount) << "mask " << mask;
            // 17 x 17 vertices, the same at every level and for every mask: stitching changes only
            // the indices.
            EXPECT_EQ(289u, draw.ranges[0].vertexCount);
            EXPECT_EQ(32u, draw.stride);
            // An ASSERT, since the copy below reads the first 12 bytes of this array.
            ASSERT_EQ((size_t)289 * 32, draw.vertexBytes.size());
            // The first vertex is the patch's corner in terrain space, at its height.
            const QuadTreeNode& node = *r->GetNode();
            // The position is taken from the first three floats of the 32-byte vertex.
            float corner[3];
            memcpy(corner, draw.vertexBytes.data(), sizeof(corner));
            // The patch's width in terrain units: one unit per sample times 16 samples, doubled at
            // each level. A node with x = 3 at level 1 starts at 3 * 32 = 96.
            const float step = 128.0f / 128.0f * (16 << node.level);
            EXPECT_FLOAT_EQ(node.x * step, corner[0]);
            EXPECT_FLOAT_EQ(node.z * step, corner[2]);
        }
        // Lets go of what the queued nodes hold before the next case clears the camera's list and
        // culls again.
        queue.Cleanup();
    }
    camera.GetIntermediateRenderers().Clear(0);
}

// Follows one patch's vertex buffer by its reference count: shared by tree and queue, then held by
// the queue alone once the device resources are unloaded, and finally built anew in the next
// frame.
TEST_F(TerrainDrawingTest, QueuedDrawsKeepTheirBuffersAndAResetGivesNewOnes)
{
    TerrainData& data = NewHillyData();
    TerrainRenderer renderer(0, PPtr<TerrainData>(&data), Vector3f(0, 0, 0));
    Camera& camera = NewCamera();
    const dynamic_array<Material*> none(kMemTempAlloc);
    renderer.RenderStep1(Vector3f(1, 10, 1), 0.3f, 60.0f, 720.0f, 0, 1.0f, 0.0f);
    renderer.RenderStep2();
    renderer.RenderStep3(&camera, 0, false, 0, nullptr, none, nullptr);
    // The camera sits inside the corner patch, so the tree is split and more than the root is
    // drawn.
    ASSERT_GT(camera.GetIntermediateRenderers().GetCount(), 1u);
    RenderNodeQueue queue(kMemTempAlloc);
    std::vector<BaseRenderer*> renderers;
    for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
        renderers.push_back(node.renderer);
    AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), queue);
    // Points into the tree's own node list. Unloading the device resources keeps the nodes, so the
    // pointer can be read again afterwards.
    const QuadTreeNode* first = static_cast<QuadTreeNodeRenderer*>(renderers[0])->GetNode();
    // A plain pointer that adds no reference, which keeps the counts below exact. It may be read
    // only while the tree or the queue holds the buffer.
    SharedGfxBuffer* queued = first->vertexBuffer;
    ASSERT_NE(nullptr, queued);
    // One reference belongs to the tree's node and one to the queued node.
    EXPECT_EQ(2, queued->GetRefCount());

    // The device goes: the tree lets its buffers go, the queued node still holds its own.
    renderer.UnloadFromGfxDevice();
    EXPECT_EQ(nullptr, first->vertexBuffer);
    // The buffers must not be parked in the free list either, or a later frame would take up one
    // from before the reset.
    EXPECT_EQ(0u, renderer.GetFreeVertexBufferCount());
    // Only the queued node's reference is left, and it keeps the buffer alive for the draw below.
    EXPECT_EQ(1, queued->GetRefCount());
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    m_Device->ClearLog();
    queue.GetNode(0).renderCallback(queue, 0, channels, 0);
    EXPECT_EQ(1u, m_Device->GetDraws().size());
    // This drops the last reference, so `queued` must not be used after this line.
    queue.Cleanup();
    camera.GetIntermediateRenderers().Clear(0);

    // The next frame builds what it draws again.
    renderer.RenderStep1(Vector3f(1, 10, 1), 0.3f, 60.0f, 720.0f, 0, 1.0f, 0.0f);
    renderer.RenderStep2();
    renderer.RenderStep3(&camera, 0, false, 0, nullptr, none, nullptr);
    RenderNodeQueue again(kMemTempAlloc);
    // The pointers in here belong to renderers of the list that was just cleared, so they go
    // before the new ones are gathered.
    renderers.clear();
    for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
        renderers.push_back(node.renderer);
    AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), again);
    for (BaseRenderer* r : renderers)
    {
        const QuadTreeNode* node = static_cast<QuadTreeNodeRenderer*>(r)->GetNode();
        // The same trees and nodes were stripped by the unload, so a buffer on each node here must
        // have been made or attached in this frame.
        EXPECT_NE(nullptr, node->vertexBuffer);
        EXPECT_NE(nullptr, node->indexBuffer);
    }
    again.Cleanup();
    camera.GetIntermediateRenderers().Clear(0);
}

// Goes through the device's reset callbacks rather than calling the renderer, so it also covers
// the way from that event to each terrain's trees.
TEST_F(TerrainDrawingTest, ADeviceResetLetsEveryTerrainsPatchBuffersGo)
{
    InstallShaders({"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"});
    TerrainData& data = NewHillyData();
    Terrain& terrain = NewTerrain(&data);
    terrain.SetMaterialType(Terrain::kBuiltInLegacyDiffuse);
    Camera& camera = NewCamera();
    CullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    Manager().CullAllTerrains(&camera, parameters);
    RenderNodeQueue queue(kMemTempAlloc);
    std::vector<BaseRenderer*> renderers;
    for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
        renderers.push_back(node.renderer);
    AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), queue);
    // The queue has to let go first. A queued node keeps its buffer alive past an unload, and the
    // live count after the reset would then be too high.
    queue.Cleanup();
    camera.GetIntermediateRenderers().Clear(0);
    // Taken once the queue is empty, so the patch buffers counted here are kept by the trees.
    const int live = m_Device->GetLiveBufferCount();
    int drawn = 0;
    for (const QuadTreeNode& node : terrain.GetRenderer(&camera, false)->terrain->GetNodes())
        drawn += node.vertexBuffer != nullptr ? 1 : 0;
    // With no buffers built the checks below would pass without testing anything.
    ASSERT_GT(drawn, 0);
    GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks.Invoke();
    // Each drawn patch's vertex buffer and the index buffers of the masks used are gone.
    EXPECT_LE(m_Device->GetLiveBufferCount(), live - drawn - 1);
    for (const QuadTreeNode& node : terrain.GetRenderer(&camera, false)->terrain->GetNodes())
        EXPECT_EQ(nullptr, node.vertexBuffer);
}

// Puts two renderers into the camera's list that have nothing valid to draw, and expects the queue
// to pass over both without touching a node.
TEST_F(TerrainDrawingTest, PatchRenderersWithoutANodeOrWhoseTreeWasRebuiltAddNothing)
{
    TerrainData& data = NewHillyData();
    TerrainRenderer renderer(0, PPtr<TerrainData>(&data), Vector3f(0, 0, 0));
    Camera& camera = NewCamera();
    const dynamic_array<Material*> none(kMemTempAlloc);
    // From this far away only the root is drawn, so the list holds exactly one real renderer.
    renderer.RenderStep1(Vector3f(1e6f, 0, 1e6f), 0.3f, 60.0f, 720.0f, 0, 1.0f, 0.0f);
    renderer.RenderStep2();
    renderer.RenderStep3(&camera, 0, false, 0, nullptr, none, nullptr);
    ASSERT_EQ(1u, camera.GetIntermediateRenderers().GetCount());
    // Default-constructed and never given a node. It is handed to the camera's list and not
    // deleted by the test.
    QuadTreeNodeRenderer* unset = new QuadTreeNodeRenderer();
    ASSERT_NE(nullptr, unset);
    AddIntermediateRenderer(unset, &camera);
    // The heights change between the cull and the queue: the tree is rebuilt under the renderer.
    renderer.ReloadAll();
    RenderNodeQueue queue(kMemTempAlloc);
    std::vector<BaseRenderer*> renderers;
    for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
        renderers.push_back(node.renderer);
    AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), queue);
    // Two renderers go in and none comes out. The first was given a node of the tree from before
    // the reload, so drawing through it would use stale data.
    EXPECT_EQ(0u, queue.GetNodeCount());
    queue.Cleanup();
    camera.GetIntermediateRenderers().Clear(0);
}

// Destroys the splat material, the base material and the base map behind the terrain's back, then
// lets an ordinary cull repair all three.
TEST_F(TerrainDrawingTest, MaterialsAndTheBaseMapThatScriptsDestroyAreMadeAgainBeforeTheNextDraw)
{
    InstallShaders({"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"});
    TerrainData& data = NewHillyData();
    Terrain& terrain = NewTerrain(&data);
    terrain.SetMaterialType(Terrain::kBuiltInLegacyDiffuse);
    Camera& camera = NewCamera();
    CullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    // The SplatMaterials object itself lives through both rounds, so a reference is enough. Only
    // the materials it manages are destroyed.
    SplatMaterials& materials = *terrain.GetSplatMaterials();
    // The second round destroys what the first one had remade, which shows that the repair isn't
    // limited to the first set of objects.
    for (int round = 0; round < 2; ++round)
    {
        // Gathered afresh in each round, since the pointers of the round before lead to destroyed
        // objects.
        dynamic_array<Material*> splats(kMemTempAlloc);
        materials.GetMaterials(splats);
        ASSERT_EQ(1u, splats.size()) << round;
        Material* base = materials.GetSplatBaseMaterial();
        ASSERT_NE(nullptr, base) << round;
        Texture2D* baseMap = data.GetSplatDatabase().GetBasemap();
        ASSERT_NE(nullptr, baseMap) << round;
        // A script destroys all three at once.
        DestroySingleObject(splats[0]);
        DestroySingleObject(base);
        DestroySingleObject(baseMap);
        camera.GetIntermediateRenderers().Clear(0);
        // The cull is the only call between the destruction and the checks, so it has to bring the
        // materials back.
        Manager().CullAllTerrains(&camera, parameters);
        ASSERT_GT(camera.GetIntermediateRenderers().GetCount(), 0u);
        // The cast resolves the reference to a live object, and a renderer still naming a
        // destroyed material would give null.
        for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
            EXPECT_NE(nullptr, (Material*)node.renderer->GetMaterial(0)) << round;
        EXPECT_NE(nullptr, data.GetSplatDatabase().GetBasemap()) << round;
        // The materials draw the base map made again, not the destroyed one.
        EXPECT_EQ((Texture*)data.GetSplatDatabase().GetBasemap(),
                  (Texture*)materials.GetSplatBaseMaterial()
                      ->GetSavedProperties()
                      .m_TexEnvs[ShaderPropertySheet::FastPropertyName("_MainTex")]
                      .m_Texture)
            << round;
    }
    camera.GetIntermediateRenderers().Clear(0);
}

// Scenes loaded additively append their lightmaps after the ones there, and unloading one moves
// the later ones down: the terrains' indices follow as the renderers' do.
TEST_F(TerrainDrawingTest, LightmapMergesAndUnloadsShiftTerrainIndices)
{
    // Has to come before the lambda below asks for an object by the LightmapSettings class ID.
    ManagerContextInitializeClasses();
    // Makes settings with the given number of lightmaps, each with a small texture of its own, so
    // no two slots share one.
    auto newSettings = [this](int lightmaps) {
        LightmapSettings& settings = Produce<LightmapSettings>(LightmapSettings::GetClassIDStatic());
        settings.Reset();
        dynamic_array<LightmapData> array(kMemTempAlloc);
        for (int i = 0; i < lightmaps; ++i)
        {
            Texture2D& texture = Produce<Texture2D>(kClassID_Texture2D);
            texture.Reset();
            texture.InitTexture(4, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags);
            LightmapData data;
            data.m_Lightmap = PPtr<Texture2D>(&texture);
            array.push_back(data);
        }
        settings.SetLightmaps(array);
        return &settings;
    };
    LightmapSettings* active = newSettings(3);
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, active);
    active->SetSceneHandle(1);
    // Plays the load of one scene: its lightmap settings and one terrain go into the queue
    // together, which is how the merge finds the terrain whose index it must shift.
    auto load = [&](int scene, int lightmaps, Terrain& terrain) {
        AwakeFromLoadQueue queue(kMemTempAlloc);
        queue.Add(*newSettings(lightmaps));
        queue.Add(terrain);
        queue.RegisterObjectInstanceIDs();
        LightmapSettingsSceneLoaded(scene, queue, 1);
    };
    // No asset is needed, because only the lightmap indices are looked at.
    Terrain& first = NewTerrain(nullptr);
    Terrain& second = NewTerrain(nullptr);
    Terrain& unbaked = NewTerrain(nullptr);
    first.SetLightmapIndex(0, kStaticLightmap);
    second.SetLightmapIndex(1, kStaticLightmap);
    // A value that marks a terrain rather than naming a slot. It must not be shifted, though as a
    // number it lies past every slot.
    unbaked.SetLightmapIndex(0xFFFE, kStaticLightmap);
    // Scene 2 appends 2 maps after the 3 present, as slots 3 and 4, so index 0 becomes 3.
    load(2, 2, first);
    // Scene 3 appends after the 5 now present, as slots 5 to 8, so index 1 becomes 6.
    load(3, 4, second);
    EXPECT_EQ(3, first.GetLightmapIndex(kStaticLightmap));
    EXPECT_EQ(6, second.GetLightmapIndex(kStaticLightmap));
    // Slots 3 and 4 leave the list. The terrain at 6 moves down by the two removed slots to 4, and
    // the one at 3 keeps its number.
    LightmapSettingsSceneUnloaded(2);
    EXPECT_EQ(3, first.GetLightmapIndex(kStaticLightmap)) << "below the cut range";
    EXPECT_EQ(4, second.GetLightmapIndex(kStaticLightmap));
    EXPECT_EQ(0xFFFE, unbaked.GetLightmapIndex(kStaticLightmap));
    // Empties the context slot, so that it doesn't go on pointing at this test's settings.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
}

// Builds the materials twice, first with no shader mapper installed and then with one, and counts
// the error after each.
TEST_F(TerrainDrawingTest, MissingTerrainShadersFallBackToDiffuseWithAnError)
{
    TerrainData& data = NewHillyData();
    // Must exist before the materials are built, since the constructor is what reports the missing
    // shaders.
    LogCapture log;
    SplatMaterials materials(PPtr<TerrainData>(&data), PPtr<Material>(), SplatMaterials::GetShaderNames(1),
                             ColorRGBA32(255, 255, 255, 255), 0.5f);
    EXPECT_EQ(1u, LogCapture::Count("Unable to find shaders used for the terrain engine. Please include "
                                    "Nature/Terrain/Diffuse shader in Graphics settings."));
    // With the kind's shaders present nothing is reported.
    InstallShaders({"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"});
    SplatMaterials found(PPtr<TerrainData>(&data), PPtr<Material>(), SplatMaterials::GetShaderNames(1),
                         ColorRGBA32(255, 255, 255, 255), 0.5f);
    // Still 1: this is the message from the first object, and the second added none.
    EXPECT_EQ(1u, LogCapture::Count("Unable to find shaders used for the terrain engine. Please include "
                                    "Nature/Terrain/Diffuse shader in Graphics settings."));
    dynamic_array<Material*> passes(kMemTempAlloc);
    found.GetMaterials(passes);
    ASSERT_EQ(1u, passes.size());
    // The pass uses the very shader registered under that name, so the fallback wasn't taken.
    EXPECT_EQ(m_Mapper->FindShader("Nature/Terrain/Diffuse"), passes[0]->GetShaderPPtr());
}
} // namespace

namespace
{
// Fixture for the base map, the one texture into which all splat layers are blended by their
// weights. The textures are solid colours, so every texel of a result has the same value, which
// can be worked out by hand.
class TerrainBaseMapTest : public TerrainTest
{
protected:
    Texture2D& NewSolidTexture(int side, const ColorRGBA32& colour)
    {
        Texture2D& texture = Produce<Texture2D>(kClassID_Texture2D);
        texture.Reset();
        // An EXPECT, because an ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(texture.InitTexture(side, side, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
        std::vector<ColorRGBA32> texels((size_t)side * side, colour);
        texture.SetPixels32(0, texels.data(), (int)texels.size());
        return texture;
    }
    // An asset with these layers (null: a layer without texture) weighed everywhere by `weights`.
    TerrainData& NewLayeredData(const std::vector<Texture2D*>& layers, const ColorRGBA32& weights)
    {
        TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
        SplatDatabase& splats = data.GetSplatDatabase();
        // The raw setters store sizes below the lower limit of 16, which keeps the maps tiny: 4 x
        // 4 weights and an 8 x 8 base map. CheckConsistency would raise both to 16.
        splats.SetAlphamapResolutionRaw(4);
        splats.SetBaseMapResolutionRaw(8);
        for (Texture2D* texture : layers)
        {
            SplatPrototype layer;
            layer.tileSize = Vector2f(32, 32);
            layer.texture = PPtr<Texture2D>(texture);
            splats.GetSplatPrototypes().push_back(layer);
        }
        // One weight map serves four layers, red for layer 0 up to alpha for layer 3. A test with
        // more layers has to add another map itself.
        splats.GetAlphaTextures().push_back(PPtr<Texture2D>(&NewSolidTexture(4, weights)));
        return data;
    }
};

// Checks the blend to the exact integer: each product is shifted down by 8 bits, the products are
// added, and each channel stops at 255 by itself.
TEST_F(TerrainBaseMapTest, LayersBlendByTheirWeightsAndSumsHoldAt255)
{
    Texture2D& red = NewSolidTexture(4, ColorRGBA32(255, 0, 0, 255));
    Texture2D& white = NewSolidTexture(4, ColorRGBA32(255, 255, 255, 255));
    Texture2D& grey = NewSolidTexture(4, ColorRGBA32(128, 64, 32, 16));
    const struct
    {
        std::vector<Texture2D*> layers;
        ColorRGBA32 weights;
        // Worked for white and grey at weight 100 each: 255 * 100 >> 8 = 99, and grey's red adds
        // 128 * 100 >> 8 = 50, so 149. White twice at 200 and 100 gives 199 + 99 = 298, which is
        // held at 255.
        ColorRGBA32 expected;
    } cases[] = {
        // A layer at full weight loses its last step: (255 x 255) >> 8.
        {{&red}, ColorRGBA32(255, 0, 0, 0), ColorRGBA32(254, 0, 0, 254)},
        // Weights that sum to 255 or less give the plain sums.
        {{&white, &grey}, ColorRGBA32(100, 100, 0, 0), ColorRGBA32(99 + 50, 99 + 25, 99 + 12, 99 + 6)},
        // Past 255 every channel stops at 255 instead of carrying into the next one.
        {{&white, &white}, ColorRGBA32(200, 100, 0, 0), ColorRGBA32(255, 255, 255, 255)},
        {{&white, &grey, &white}, ColorRGBA32(255, 255, 255, 0), ColorRGBA32(255, 255, 255, 255)},
    };
    for (const auto& c : cases)
    {
        TerrainData& data = NewLayeredData(c.layers, c.weights);
        Texture2D* baseMap = data.GetSplatDatabase().GetBasemap();
        ASSERT_NE(nullptr, baseMap);
        ASSERT_EQ(8, baseMap->GetDataWidth());
        // 8 x 8 texels, the base map size set by NewLayeredData.
        std::vector<ColorRGBA32> pixels(64);
        ASSERT_TRUE(baseMap->GetPixels32(0, pixels.data(), 64));
        // Every texel is compared, since solid layers must blend evenly. ASSERT stops at the first
        // bad one instead of reporting 64.
        for (const ColorRGBA32& p : pixels)
        {
            ASSERT_EQ(c.expected.r, p.r) << c.layers.size() << " layers";
            ASSERT_EQ(c.expected.g, p.g) << c.layers.size() << " layers";
            ASSERT_EQ(c.expected.b, p.b) << c.layers.size() << " layers";
            ASSERT_EQ(c.expected.a, p.a) << c.layers.size() << " layers";
        }
    }
}

TEST_F(TerrainBaseMapTest, AlphamapBlocksAreCheckedRoundTripAndMarkTheBaseMapDirty)
{
    Texture2D& white = NewSolidTexture(4, ColorRGBA32(255, 255, 255, 255));
    // The fifth layer needs a second weight map, which is added below. Layer 0 has full weight
    // everywhere to begin with.
    TerrainData& data = NewLayeredData({&white, &white, &white, &white, &white}, ColorRGBA32(255, 0, 0, 0));
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.GetAlphaTextures().push_back(PPtr<Texture2D>(&NewSolidTexture(4, ColorRGBA32(0, 0, 0, 0))));
    // (x, y, columns, rows, array length; -1 a read) -> accepted.
    const struct
    {
        int x, y, columns, rows;
        // A write must bring exactly columns * rows * layers values: 2 x 2 cells with 5 layers
        // need 20, so 19 and 21 are refused. The largest int as x makes sure that adding the
        // column count can't wrap round and look valid.
        long long length;
        bool good;
    } checks[] = {
        {0, 0, 4, 4, -1, true},    {1, 2, 3, 2, -1, true},   {0, 0, 0, 0, -1, true},  {-1, 0, 2, 2, -1, false},
        {0, 0, 5, 1, -1, false},   {3, 3, 2, 1, -1, false},  {0, 0, 2, 2, 20, true},  {0, 0, 2, 2, 19, false},
        {0, 0, 2, 2, 21, false},   {0, 0, -1, 2, -1, false}, {0x7FFFFFFF, 0, 1, 1, -1, false},
    };
    for (const auto& c : checks)
    {
        const char* bad = TerrainBindings::CheckAlphamapsRegion(splats, c.x, c.y, c.columns, c.rows, c.length);
        EXPECT_EQ(c.good, bad == nullptr) << c.x << "," << c.y << " " << c.columns << "x" << c.rows << " " << c.length;
        if (bad != nullptr)
        {
            EXPECT_STREQ("Invalid argument for GetAlphaMaps", bad);
        }
    }
    // Asking for the base map builds it and clears the dirty mark. Without this step the mark
    // checked after the write could be an old one.
    ASSERT_NE(nullptr, splats.GetBasemap());
    EXPECT_FALSE(splats.IsBasemapDirty());
    // A 2 x 1 block: layer 4 lives in the second map's red channel.
    const float in[10] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // Values are ordered by cell, then by layer, so entry 9 is 1 * 5 + 4, layer 4 of the second
    // cell. The first cell gets layer 1, and the write therefore touches both maps.
    splats.SetAlphamaps(1, 2, 2, 1, in);
    EXPECT_TRUE(splats.IsBasemapDirty());
    float out[10] = {};
    splats.GetAlphamaps(1, 2, 2, 1, out);
    // Weights are kept in 8-bit channels, so a value may come back changed by up to one step of
    // 1/255.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(in[i], out[i], 1.0f / 255.0f) << i;
    float untouched[5] = {};
    // A cell outside the written block must keep its full weight for layer 0.
    splats.GetAlphamaps(0, 0, 1, 1, untouched);
    EXPECT_NEAR(1.0f, untouched[0], 1.0f / 255.0f);
    // Two maps exist, with indices 0 and 1. An index past either end gives null.
    EXPECT_EQ(nullptr, splats.GetAlphaTexture(2));
    EXPECT_EQ(nullptr, splats.GetAlphaTexture(-1));
    // Stored resolutions past the limits are brought inside after a load.
    const struct { int stored, kept; } resolutions[] = {{0, 16}, {15, 16}, {512, 512}, {2049, 2048}, {1000000000, 2048}};
    for (const auto& r : resolutions)
    {
        // The raw setters take any value, as a loaded file would, and only CheckConsistency brings
        // it into 16 to 2048.
        splats.SetAlphamapResolutionRaw(r.stored);
        splats.SetBaseMapResolutionRaw(r.stored);
        data.CheckConsistency();
        EXPECT_EQ(r.kept, splats.GetAlphamapResolution()) << r.stored;
        EXPECT_EQ(r.kept, splats.GetBaseMapResolution()) << r.stored;
    }
}

// A missing texture must not stop the blend: the layer counts as white, and the error names its
// index.
TEST_F(TerrainBaseMapTest, ALayerWithoutTextureBlendsAsWhiteWithAnError)
{
    TerrainData& data = NewLayeredData({nullptr}, ColorRGBA32(128, 0, 0, 0));
    LogCapture log;
    Texture2D* baseMap = data.GetSplatDatabase().GetBasemap();
    ASSERT_NE(nullptr, baseMap);
    EXPECT_EQ(1u, LogCapture::Count("TerrainData is missing splat texture 0."));
    std::vector<ColorRGBA32> pixels(64);
    ASSERT_TRUE(baseMap->GetPixels32(0, pixels.data(), 64));
    // White at weight 128 is 255 * 128 >> 8 = 127, the same in every channel. The first and the
    // last texel stand for the whole map.
    EXPECT_EQ(127, pixels[0].r);
    EXPECT_EQ(127, pixels[63].a);
    // Made once: asking again while nothing changed reports nothing more.
    EXPECT_EQ(baseMap, data.GetSplatDatabase().GetBasemap());
    EXPECT_EQ(1u, LogCapture::Count("TerrainData is missing splat texture 0."));
}
} // namespace

namespace
{
using TerrainDetailTest = TerrainTestSupport::TerrainTest;

// An asset with `prototypes` detail layers over 2 x 2 patches of 8 x 8 cells.
TerrainData& WithDetails(TerrainData& data, int prototypes)
{
    // Prototypes come first and then the grid: 2 patches a side with 8 cells each make 16 x 16
    // cells.
    DetailDatabase& details = data.GetDetailDatabase();
    details.GetPrototypes().resize((size_t)prototypes, DetailPrototype());
    details.SetDetailResolution(2, 8);
    return data;
}

std::vector<int> WholeLayer(const DetailDatabase& details, int layer)
{
    // Starts from zeros because GetLayer writes nothing for a patch that doesn't hold the layer.
    std::vector<int> out(16 * 16, 0);
    details.GetLayer(0, 0, 16, 16, layer, out.data());
    return out;
}

// Follows one layer from a write across patch borders, through clipping at the grid's edge, until
// its last cell is emptied and it leaves the patches.
TEST_F(TerrainDetailTest, LayersAreClampedClippedToEachPatchAndLeaveWhenEmptied)
{
    TerrainData& data = WithDetails(NewTerrainData(33, Vector3f(32, 10, 32)), 3);
    DetailDatabase& details = data.GetDetailDatabase();
    // A 4 x 4 block across the four patches' shared corner, with values past both ends.
    std::vector<int> block(16, 7);
    block[0] = 300;
    block[1] = -5;
    // The block covers cells 6 to 9 both ways. Patches meet between cells 7 and 8, so each patch
    // receives a 2 x 2 corner of it.
    details.SetLayer(6, 6, 4, 4, 1, block.data());
    std::vector<int> whole = WholeLayer(details, 1);
    int set = 0;
    for (int v : whole)
        set += v != 0 ? 1 : 0;
    // 16 cells less the one whose -5 was raised to 0.
    EXPECT_EQ(15, set);
    // A cell's index is y * 16 + x. The 300 written at (6, 6) is held at 255, the most a byte can
    // store.
    EXPECT_EQ(255, whole[6 * 16 + 6]);
    EXPECT_EQ(0, whole[6 * 16 + 7]);
    EXPECT_EQ(7, whole[9 * 16 + 9]);
    int layers[3] = {};
    ASSERT_EQ(1, details.GetSupportedLayers(0, 0, 16, 16, layers));
    EXPECT_EQ(1, layers[0]);
    // A layer no patch holds leaves the caller's cells as they were.
    std::vector<int> untouched(16 * 16, 9);
    details.GetLayer(0, 0, 16, 16, 2, untouched.data());
    EXPECT_EQ(std::vector<int>(16 * 16, 9), untouched);
    // Rectangles reaching past the grid or starting in a patch's last cell write only what they cover.
    const struct { int x, y, width, height; int cells; } clips[] = {
        {15, 0, 3, 1, 1}, {7, 0, 0, 1, 0}, {0, 15, 1, 4, 1}, {16, 0, 2, 1, 0}, {0, 16, 3, 3, 0}};
    for (const auto& c : clips)
    {
        // A fresh asset for each case, so the sum counts only that case's cells.
        TerrainData& other = WithDetails(NewTerrainData(33, Vector3f(32, 10, 32)), 3);
        // Sized for the whole rectangle, including the part outside the grid, as a caller would
        // pass it. At {15, 0, 3, 1} only the first of three values lands.
        std::vector<int> ones((size_t)(c.width * c.height), 1);
        other.GetDetailDatabase().SetLayer(c.x, c.y, c.width, c.height, 0, ones.data());
        int written = 0;
        for (int v : WholeLayer(other.GetDetailDatabase(), 0))
            written += v;
        EXPECT_EQ(c.cells, written) << c.x << "," << c.y << " " << c.width << "x" << c.height;
    }
    // Emptying the block takes the layer out of each patch.
    std::vector<int> zeros(16 * 16, 0);
    // When a patch's last nonzero count goes, the layer itself is dropped, so the patch ends up
    // empty rather than holding a block of zeros.
    details.SetLayer(0, 0, 16, 16, 1, zeros.data());
    // Null is accepted for the output when only the number of layers is wanted.
    EXPECT_EQ(0, details.GetSupportedLayers(0, 0, 16, 16, nullptr));
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(details.IsPatchEmpty(p % 2, p / 2)) << p;
    LogCapture log;
    // With 3 prototypes the valid layers are 0 to 2, so 3 is the first one refused.
    details.SetLayer(0, 0, 1, 1, 3, zeros.data());
    EXPECT_EQ(1u, LogCapture::Count("Detail index out of bounds in DetailDatabase.SetLayers"));
}

// Damages the patches directly, as a bad file might, and checks that ValidateDetails keeps what is
// usable and doesn't repeat a message for each patch.
TEST_F(TerrainDetailTest, LoadedPatchesThatDisagreeAreRepairedWithOneMessageEach)
{
    TerrainData& data = WithDetails(NewTerrainData(33, Vector3f(32, 10, 32)), 3);
    data.SetName("Meadow");
    DetailDatabase& details = data.GetDetailDatabase();
    // Patches 0 and 1 hold layers 3 and 7 (past the three prototypes) beside layer 1; patch 2's
    // counts are short of its one layer's block.
    for (int p = 0; p < 2; ++p)
    {
        DetailPatch& patch = details.GetPatches()[(size_t)p];
        // The valid layer sits between two bad ones, so removing them has to handle a block at the
        // front as well as one at the end.
        const uint8_t held[3] = {3, 1, 7};
        patch.layerIndices.assign(held, held + 3);
        // A patch stores 8 x 8 = 64 counts per layer, one block after another in the order of its
        // layer list.
        patch.numberOfObjects.resize_initialized(3 * 64, 2);
    }
    details.GetPatches()[2].layerIndices.push_back(0);
    // One count short of the 64 that a single layer needs, so the block can't be matched to the
    // patch's cells.
    details.GetPatches()[2].numberOfObjects.resize_initialized(63, 1);
    LogCapture log;
    details.ValidateDetails();
    // Both damaged patches hold layers 3 and 7, yet each layer is reported only once.
    EXPECT_EQ(1u, LogCapture::Count("Detail removed: invalid detail layer 3"));
    EXPECT_EQ(1u, LogCapture::Count("Detail removed: invalid detail layer 7"));
    EXPECT_EQ(1u, LogCapture::Count("Meadow"));
    for (int p = 0; p < 2; ++p)
    {
        EXPECT_EQ(std::vector<uint8_t>({1}), std::vector<uint8_t>(details.GetPatches()[(size_t)p].layerIndices.begin(),
                                                                  details.GetPatches()[(size_t)p].layerIndices.end()));
        // One block of 64 remains: the counts must go together with the layer entries, or the two
        // lists would disagree again.
        EXPECT_EQ(64u, details.GetPatches()[(size_t)p].numberOfObjects.size());
    }
    // Patch 2 is the one at x 0, y 1. Its counts can't be trusted, so it loses its layer
    // altogether.
    EXPECT_TRUE(details.IsPatchEmpty(0, 1));
    // A grid short of patches gets empty ones.
    details.GetPatches().resize(1);
    details.ValidateDetails();
    EXPECT_EQ(4u, details.GetPatches().size());
    EXPECT_EQ(2, WholeLayer(details, 1)[0]) << "the kept patch keeps its counts";
}

TEST_F(TerrainDetailTest, ResolutionsAndScriptBlocksStayInRange)
{
    TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
    DetailDatabase& details = data.GetDetailDatabase();
    EXPECT_EQ(0, details.GetPatchCount());
    EXPECT_EQ(8, details.GetPatchSamples()) << "a new asset's cells per patch";
    {
        // No grid yet: each of the three says so and touches nothing.
        details.GetPrototypes().push_back(DetailPrototype());
        LogCapture log;
        // Serves both as the output of the read and as the input of the write, so a 4 at the end
        // shows that neither call changed it.
        int cell = 4;
        EXPECT_EQ(0, details.GetSupportedLayers(0, 0, 1, 1, nullptr));
        details.GetLayer(0, 0, 1, 1, 0, &cell);
        details.SetLayer(0, 0, 1, 1, 0, &cell);
        EXPECT_EQ(3u, LogCapture::Count("Terrain has zero detail resolution"));
        EXPECT_EQ(4, cell);
        EXPECT_TRUE(details.GetPatches().empty());
    }
    // Patches a side are held to 0 to 100 and cells per patch to 8 to 1000: 200 and 4 become 100
    // and 8, while -1 and 5000 become 0 and 1000.
    const struct { int patches, samples, keptPatches, keptSamples; } resolutions[] = {
        {2, 8, 2, 8}, {200, 4, 100, 8}, {-1, 5000, 0, 1000}, {100, 1000, 100, 1000}};
    for (const auto& r : resolutions)
    {
        details.SetDetailResolution(r.patches, r.samples);
        EXPECT_EQ(r.keptPatches, details.GetPatchCount()) << r.patches;
        EXPECT_EQ(r.keptSamples, details.GetPatchSamples()) << r.samples;
        // The patch list follows the grid's square, 10000 entries for 100 a side and none for 0.
        EXPECT_EQ((size_t)(r.keptPatches * r.keptPatches), details.GetPatches().size());
    }
    const struct { int x, y, columns, rows; long long length; bool good; } blocks[] = {
        {0, 0, 16, 16, -1, true}, {0, 0, 17, 1, -1, false}, {-1, 0, 1, 1, -1, false}, {15, 15, 1, 1, 1, true},
        {0, 0, 2, 3, 6, true},    {0, 0, 2, 3, 7, false},   {0, 0, 2, 3, 5, false},   {0, 0, -2, 1, -1, false}};
    for (const auto& b : blocks)
    {
        // Checked against a grid of 16 cells a side. A block here holds one layer, so a 2 x 3
        // block needs exactly 6 values, and a length of -1 means there is no array to check.
        const char* bad = TerrainBindings::CheckDetailRegion(16, b.x, b.y, b.columns, b.rows, b.length);
        EXPECT_EQ(b.good, bad == nullptr) << b.x << "," << b.y << " " << b.columns << "x" << b.rows << " " << b.length;
    }
}
} // namespace

namespace
{
using TerrainTreeTest = TerrainTestSupport::TerrainTest;

// Loads five trees, two good and three without a prototype, and expects one message for each bad
// index rather than for each tree.
TEST_F(TerrainTreeTest, LoadedTreesAreClampedIntoTheTerrainAndThoseWithoutPrototypeRemovedOnce)
{
    TerrainData& data = NewTerrainData(33, Vector3f(32, 10, 32));
    TreeDatabase& trees = data.GetTreeDatabase();
    // Three prototypes make 0 to 2 the valid indices.
    trees.GetPrototypes().resize_initialized(3, TreePrototype());
    // (position, prototype) -> kept at.
    const struct
    {
        // Positions are fractions of the terrain, so each coordinate is held to 0 to 1 by itself:
        // (1.2, -0.1, 0.5) becomes (1, 0, 0.5). NaN has no nearest end and becomes 0.
        Vector3f position;
        int prototype;
        bool kept;
        Vector3f at;
    } cases[] = {
        {Vector3f(1.2f, -0.1f, 0.5f), 0, true, Vector3f(1, 0, 0.5f)},
        {Vector3f(0.5f, 0.5f, 0.5f), 5, false, Vector3f()},
        {Vector3f(std::numeric_limits<float>::quiet_NaN(), 2.0f, -3.0f), 2, true, Vector3f(0, 1, 0)},
        {Vector3f(0.1f, 0.1f, 0.1f), 5, false, Vector3f()},
        {Vector3f(0.2f, 0.2f, 0.2f), -1, false, Vector3f()},
    };
    for (const auto& c : cases)
    {
        TreeInstance tree;
        tree.position = c.position;
        tree.index = c.prototype;
        trees.GetInstances().push_back(tree);
    }
    LogCapture log;
    data.CheckConsistency();
    // Two trees have prototype 5, but the message appears once.
    EXPECT_EQ(1u, LogCapture::Count("Tree removed: invalid prototype 5"));
    EXPECT_EQ(1u, LogCapture::Count("Tree removed: invalid prototype -1"));
    // Walks the surviving trees alongside the table, which also checks that removal keeps their
    // order.
    size_t next = 0;
    for (const auto& c : cases)
    {
        if (!c.kept)
            continue;
        // Guards the element access below in case too many trees were removed.
        ASSERT_LT(next, trees.GetInstances().size());
        EXPECT_EQ(c.at, trees.GetInstances()[next].position) << next;
        EXPECT_EQ(c.prototype, trees.GetInstances()[next].index) << next;
        ++next;
    }
    // No tree may be left over beyond the two expected ones.
    EXPECT_EQ(next, trees.GetInstances().size());
}
} // namespace
