// Scene culling over the renderer scene's nodes: which nodes the layer mask, the per-layer far
// distances (planar and spherical), the LOD masks and pending removals leave; bad bounds; the
// same lists from one range and from forced splits of the frustum pass and of the callback
// gathering; and the per-type culling listeners hearing the camera being culled.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RendererTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Quaternion.h"

using namespace RendererTestSupport;

namespace
{
// What a per-type culling listener heard.
struct HeardCulling
{
    int calls = 0;
    std::vector<BaseRenderer*> renderers;
    Camera* camera = nullptr;
    Matrix4x4f worldToCamera;
    // A camera the listener culls again while it is being culled (the recursion case).
    Camera* cullAgain = nullptr;
    bool innerValid = true;
};
HeardCulling* gHeard = nullptr;

void RecordCulling(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f& worldToCamera)
{
    if (gHeard == nullptr)
        return;
    ++gHeard->calls;
    gHeard->renderers.assign(renderers, renderers + count);
    gHeard->camera = camera;
    gHeard->worldToCamera = worldToCamera;
    if (Camera* again = gHeard->cullAgain)
    {
        gHeard->cullAgain = nullptr;
        CullResults inner;
        again->Cull(inner, false);
        gHeard->innerValid = inner.isValid;
    }
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > 1e-5f)
            return false;
    return true;
}
} // namespace

class SceneCullingTest : public RendererTest
{
protected:
    void TearDown() override
    {
        SetCullingJobCountOverride(0);
        GlobalCallbacks::Get().rendererCullingOutput[kRendererTypeMesh].Unregister(&RecordCulling);
        gHeard = nullptr;
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCamera(nullptr);
        RendererTest::TearDown();
    }

    // A copy of the scene's dynamic range, so a case can change nodes and bounds freely.
    void CopyDynamicRange(std::vector<SceneNode>& nodes, std::vector<AABB>& bounds)
    {
        RendererScene& scene = GetRendererScene();
        scene.RecalculateDirtyBounds();
        const int count = scene.GetDynamicObjectCount();
        nodes.assign(scene.GetDynamicSceneNodes(), scene.GetDynamicSceneNodes() + count);
        bounds.assign(scene.GetDynamicBoundingBoxes(), scene.GetDynamicBoundingBoxes() + count);
    }

    // The frustum pass over one dynamic list, as camera culling schedules it; the kept indices in order.
    static std::vector<int> CullDynamic(SceneCullingParameters& params, const std::vector<SceneNode>& nodes,
                                        const std::vector<AABB>& bounds)
    {
        params.renderers[kDynamicRenderers] = RendererCullData(bounds.data(), nodes.data(), (uint32_t)nodes.size());
        CullingOutput output;
        CreateCullingOutput(params.renderers, output);
        params.sceneCullingOutput = &output;
        JobFence none;
        JobFence done;
        CullDynamicScene(done, none, params, output);
        SyncFence(done);
        const IndexList& visible = output.visible[kDynamicRenderers];
        std::vector<int> kept(visible.indices, visible.indices + visible.size);
        DestroyCullingOutput(output);
        params.sceneCullingOutput = nullptr;
        return kept;
    }

    Camera& NewCamera(const Vector3f& position)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName("scene culling camera");
        Transform* t = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPositionAndRotation(position, Quaternionf(0, 0, 0, 1));
        GameObject::AddComponentInternal(*go, *camera);
        camera->Reset();
        m_Objects.push_back(go);
        m_Objects.push_back(t);
        m_Objects.push_back(camera);
        go->Activate();
        camera->AwakeFromLoad(0);
        return *camera;
    }
};

// Nine renderers seen by a camera at the origin looking along +z (60 degrees, far 100); layer 8
// holds the ones the distance cases pick out.
TEST_F(SceneCullingTest, CulledCountsForMasksDistancesLODMasksAndPendingRemovals)
{
    struct Placed
    {
        Vector3f position;
        int layer;
    };
    const Placed placed[] = {
        {Vector3f(0, 0, 5), 0},    // 0
        {Vector3f(0, 0, 15), 8},   // 1
        {Vector3f(0, 0, 25), 0},   // 2: LOD level 0
        {Vector3f(0, 0, 45), 8},   // 3
        {Vector3f(20, 0, 47), 8},  // 4: inside 50 along the view, 51.1 from the camera
        {Vector3f(0, 0, 60), 8},   // 5
        {Vector3f(0, 0, 80), 0},   // 6: LOD level 1
        {Vector3f(0, 0, -20), 0},  // 7: behind the camera
        {Vector3f(0, 0, 150), 0},  // 8: past the far plane
    };
    for (const Placed& p : placed)
        SceneRenderer("culled", p.position, p.layer);
    std::vector<SceneNode> baseNodes;
    std::vector<AABB> bounds;
    CopyDynamicRange(baseNodes, bounds);
    ASSERT_EQ(9u, baseNodes.size());

    uint8_t levelMasks[2] = {0, 0};
    LODDataArray lod;
    lod.masks = levelMasks;
    lod.count = 2;

    struct Case
    {
        const char* what;
        uint32_t mask;
        int layerCull;
        float layer8Distance; // what the camera would store: 0 is no distance of its own
        uint8_t activeLevels; // the LOD group's level mask this frame
        int pendingRemoval;   // node index or -1
        int badLODSlot;       // 1: group slot past the array; 2: manager index past the arrays
        std::vector<int> visible;
    };
    const float far = 100.0f;
    const Case cases[] = {
        {"everything", ~0u, kLayerCullNone, 0, 1, -1, 0, {0, 1, 2, 3, 4, 5}},
        {"layer 8 masked out", ~(1u << 8), kLayerCullNone, 0, 1, -1, 0, {0, 2}},
        {"no layer in the mask", 0u, kLayerCullNone, 0, 1, -1, 0, {}},
        {"layer 8 at 50, planar", ~0u, kLayerCullPlanar, 50, 1, -1, 0, {0, 1, 2, 3, 4}},
        {"layer 8 at 50, spherical", ~0u, kLayerCullSpherical, 50, 1, -1, 0, {0, 1, 2, 3}},
        {"spherical, layer 8 without a distance", ~0u, kLayerCullSpherical, 0, 1, -1, 0, {0, 1, 2, 3, 4, 5}},
        {"LOD level 1 active", ~0u, kLayerCullNone, 0, 2, -1, 0, {0, 1, 3, 4, 5, 6}},
        {"LOD group culled", ~0u, kLayerCullNone, 0, 0, -1, 0, {0, 1, 3, 4, 5}},
        {"LOD both levels", ~0u, kLayerCullNone, 0, 3, -1, 0, {0, 1, 2, 3, 4, 5, 6}},
        {"LOD slot past the group array", ~0u, kLayerCullNone, 0, 3, -1, 1, {0, 1, 2, 3, 4, 5}},
        {"LOD manager past the arrays", ~0u, kLayerCullNone, 0, 3, -1, 2, {0, 1, 3, 4, 5}},
        {"node 3 pending removal", ~0u, kLayerCullNone, 0, 1, 3, 0, {0, 1, 2, 4, 5}},
        {"pending removal and spherical 50", ~0u, kLayerCullSpherical, 50, 1, 1, 0, {0, 2, 3}},
    };
    const TestCamera camera(Vector3f(0, 0, 0));
    for (const Case& c : cases)
    {
        std::vector<SceneNode> nodes = baseNodes;
        nodes[2].lodIndexMask = 1u << 0;
        nodes[6].lodIndexMask = 1u << 1;
        nodes[6].lodGroupIndex = c.badLODSlot == 1 ? 2 : 1;
        nodes[2].lodGroupIndex = 0;
        if (c.badLODSlot == 2)
            nodes[2].lodManagerIndex = nodes[6].lodManagerIndex = 1;
        levelMasks[0] = c.activeLevels;
        levelMasks[1] = c.activeLevels;
        if (c.pendingRemoval >= 0)
            nodes[(size_t)c.pendingRemoval].disable = true;

        SceneCullingParameters params;
        camera.Fill(params, Vector3f(0, 0, 0));
        params.cullingMask = c.mask;
        params.layerCull = c.layerCull;
        for (int layer = 0; layer < kCullingLayerCount; ++layer)
            params.layerFarCullDistances[layer] = c.layerCull == kLayerCullPlanar ? far : 0.0f;
        params.layerFarCullDistances[8] = c.layer8Distance != 0 ? c.layer8Distance : params.layerFarCullDistances[8];
        params.lodDataArray = &lod;
        params.lodDataArrayCount = 1;
        EXPECT_EQ(c.visible, CullDynamic(params, nodes, bounds)) << c.what;
    }
}

TEST_F(SceneCullingTest, NaNBoundsNeverCrashCullingAndLeaveTheOtherNodesAsTheyWere)
{
    for (int i = 0; i < 6; ++i)
        SceneRenderer("bounded", Vector3f(0, 0, 5.0f + 10.0f * (float)i), i % 2 == 0 ? 0 : 8);
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    CopyDynamicRange(nodes, bounds);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const TestCamera camera(Vector3f(0, 0, 0));
    for (int layerCull : {kLayerCullNone, kLayerCullPlanar, kLayerCullSpherical})
    {
        SceneCullingParameters params;
        camera.Fill(params, Vector3f(0, 0, 0));
        params.cullingMask = ~0u;
        params.layerCull = layerCull;
        for (int layer = 0; layer < kCullingLayerCount; ++layer)
            params.layerFarCullDistances[layer] = layerCull == kLayerCullPlanar ? 100.0f : 30.0f;
        const std::vector<int> clean = CullDynamic(params, nodes, bounds);
        std::vector<AABB> bad = bounds;
        bad[1] = AABB(Vector3f(nan, nan, nan), Vector3f(0.5f, 0.5f, 0.5f));
        bad[3] = AABB(Vector3f(0, 0, 35), Vector3f(nan, 1, 1));
        bad[4] = AABB(Vector3f(inf, 0, 45), Vector3f(inf, inf, inf));
        std::vector<int> kept = CullDynamic(params, nodes, bad);
        // Whatever the bad nodes give, every good node keeps its answer, in order.
        std::vector<int> good;
        for (int index : kept)
            if (index != 1 && index != 3 && index != 4)
                good.push_back(index);
        std::vector<int> cleanGood;
        for (int index : clean)
            if (index != 1 && index != 3 && index != 4)
                cleanGood.push_back(index);
        EXPECT_EQ(cleanGood, good) << "layer cull " << layerCull;
        EXPECT_FALSE(cleanGood.empty());
    }
    // A NaN camera position or plane does not crash the pass either.
    SceneCullingParameters params;
    camera.Fill(params, Vector3f(nan, 0, 0));
    params.cullingMask = ~0u;
    params.layerCull = kLayerCullSpherical;
    params.layerFarCullDistances[0] = 30.0f;
    CullDynamic(params, nodes, bounds);
}

// 64 renderers on a 4 x 16 grid ahead of and behind the camera, on two layers: the split passes
// must keep the one-range lists, in order, for the frustum pass and for the callback gathering.
TEST_F(SceneCullingTest, ForcedRangesGiveTheOneRangeListsInOrder)
{
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 4; ++column)
            SceneRenderer("grid", Vector3f(-6.0f + 4.0f * (float)column, 0, -30.0f + 6.0f * (float)row), (row + column) % 3 == 0 ? 8 : 0);
    RendererScene& scene = GetRendererScene();
    ASSERT_EQ(64, scene.GetDynamicObjectCount());
    // Every third renderer asks for OnWillRenderObject.
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    CopyDynamicRange(nodes, bounds);
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].needsWillRenderCallback = i % 3 == 0;
    HeardCulling heard;
    gHeard = &heard;
    GlobalCallbacks::Get().rendererCullingOutput[kRendererTypeMesh].Register(&RecordCulling);

    const TestCamera camera(Vector3f(0, 0, 0));
    struct Lists
    {
        std::vector<int> visible;
        std::vector<BaseRenderer*> willRender;
        std::vector<BaseRenderer*> typed;
    };
    auto run = [&](unsigned jobs) {
        SetCullingJobCountOverride(jobs);
        Lists lists;
        CullResults results;
        results.Init(nullptr);
        SceneCullingParameters& params = results.sceneCullParameters;
        camera.Fill(params, Vector3f(0, 0, 0));
        params.cullingMask = ~0u;
        params.layerCull = kLayerCullSpherical;
        params.layerFarCullDistances[8] = 40.0f;
        params.cullLights = false;
        params.renderers[kDynamicRenderers] = RendererCullData(bounds.data(), nodes.data(), (uint32_t)nodes.size());
        params.sceneCullingOutput = &results.sceneCullingOutput;
        results.InitDynamic(params.renderers);
        CullDynamicScene(results.cullingFence, results.occlusionFence, params, results.sceneCullingOutput);
        SyncFence(results.cullingFence);
        const IndexList& visible = results.sceneCullingOutput.visible[kDynamicRenderers];
        lists.visible.assign(visible.indices, visible.indices + visible.size);
        PrepareSceneNodes(&results);
        lists.willRender.assign(results.willRenderRenderers.begin(), results.willRenderRenderers.end());
        const dynamic_array<BaseRenderer*>& typed = results.typeVisibleRenderers[kRendererTypeMesh];
        lists.typed.assign(typed.begin(), typed.end());
        return lists;
    };
    const Lists single = run(1);
    ASSERT_GT(single.visible.size(), 8u);
    ASSERT_LT(single.visible.size(), 64u);
    ASSERT_EQ(single.visible.size(), single.typed.size()) << "every visible mesh renderer reaches its type's listeners";
    std::vector<BaseRenderer*> expectedWillRender;
    for (size_t i = 0; i < single.visible.size(); ++i)
    {
        const SceneNode& node = nodes[(size_t)single.visible[i]];
        EXPECT_EQ(node.renderer, single.typed[i]) << i;
        if (node.needsWillRenderCallback)
            expectedWillRender.push_back(node.renderer);
    }
    EXPECT_EQ(expectedWillRender, single.willRender);
    ASSERT_FALSE(expectedWillRender.empty());
    for (unsigned jobs = 2; jobs <= 16; ++jobs)
    {
        const Lists split = run(jobs);
        EXPECT_EQ(single.visible, split.visible) << jobs << " ranges";
        EXPECT_EQ(single.willRender, split.willRender) << jobs << " ranges";
        EXPECT_EQ(single.typed, split.typed) << jobs << " ranges";
    }
}

// The listeners of a renderer type hear the camera being culled and its world-to-camera matrix,
// from a whole culling pass and from one renderer's own callback; culling that camera again from a
// listener is refused while the outer pass carries on.
TEST_F(SceneCullingTest, TypeListenersHearTheCameraAndItsWorldToCameraMatrix)
{
    TestRenderer& seen = SceneRenderer("seen", Vector3f(3, 4, 15));
    Camera& camera = NewCamera(Vector3f(3, 4, 5));
    const Matrix4x4f& expected = camera.GetWorldToCameraMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    ASSERT_FALSE(SameMatrix(identity, expected)) << "the camera is away from the origin";

    HeardCulling heard;
    gHeard = &heard;
    GlobalCallbacks::Get().rendererCullingOutput[kRendererTypeMesh].Register(&RecordCulling);
    {
        CullResults results;
        camera.Cull(results, false);
        EXPECT_TRUE(results.isValid);
    }
    ASSERT_EQ(1, heard.calls);
    ASSERT_EQ(1u, heard.renderers.size());
    EXPECT_EQ(&seen, heard.renderers[0]);
    EXPECT_EQ(&camera, heard.camera);
    EXPECT_TRUE(SameMatrix(expected, heard.worldToCamera));

    // One renderer's own callback: the camera being rendered, or none and the identity.
    heard = HeardCulling();
    seen.RendererCullingCallback();
    EXPECT_EQ(nullptr, heard.camera);
    EXPECT_TRUE(SameMatrix(identity, heard.worldToCamera));
    const bool ownManager = GetRenderManagerPtr() == nullptr;
    if (ownManager)
        RenderManager::InitializeClass();
    GetRenderManager().SetCurrentCamera(&camera);
    seen.RendererCullingCallback();
    EXPECT_EQ(2, heard.calls);
    EXPECT_EQ(&camera, heard.camera);
    EXPECT_TRUE(SameMatrix(expected, heard.worldToCamera));
    GetRenderManager().SetCurrentCamera(nullptr);
    if (ownManager)
        RenderManager::CleanupClass();

    // Recursion: the inner cull is refused with the error; the outer one completes.
    heard = HeardCulling();
    heard.cullAgain = &camera;
    LogCapture log;
    {
        CullResults results;
        camera.Cull(results, false);
        EXPECT_TRUE(results.isValid);
        EXPECT_FALSE(camera.IsCulling());
    }
    EXPECT_FALSE(heard.innerValid);
    EXPECT_EQ(1u, log.Count("Recursive culling with the same camera is not possible."));
    EXPECT_EQ(1, heard.calls);
}

// The render loops and the command buffers share one extraction of a camera's results: asking
// twice gives the same scene with the same nodes; after it is destroyed the next ask makes it anew.
TEST_F(SceneCullingTest, TheSharedRendererSceneIsMadeOncePerCullResults)
{
    Material& material = NewMaterial("shared");
    for (float z : {10.0f, 20.0f, -20.0f})
    {
        TestRenderer& r = SceneRenderer("shared", Vector3f(0, 0, z));
        r.SetMaterialCount(1);
        r.SetMaterial(PPtr<Material>(&material), 0);
    }
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    CullResults results;
    camera.Cull(results, false);
    ASSERT_TRUE(results.isValid);
    SharedRendererScene* first = results.GetOrCreateSharedRendererScene();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(2u, first->queue.GetNodeCount()) << "the two renderers ahead of the camera";
    const RenderNodeQueue::Node* nodes = &first->queue.GetNode(0);
    EXPECT_EQ(first, results.GetOrCreateSharedRendererScene());
    EXPECT_EQ(2u, first->queue.GetNodeCount()) << "nothing extracted a second time";
    EXPECT_EQ(nodes, &first->queue.GetNode(0));
    results.DestroySharedRendererScene();
    EXPECT_EQ(nullptr, results.sharedRendererScene);
    SharedRendererScene* again = results.GetOrCreateSharedRendererScene();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(2u, again->queue.GetNodeCount());
}
