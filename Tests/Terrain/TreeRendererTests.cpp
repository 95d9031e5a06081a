// Legacy trees as a camera sees them: the frame's distances, which trees are drawn whole (within
// the billboard distance, in the view, the full-tree test strict) through the terrain manager's cull,
// each by one persistent renderer handed to the culling with its own sheet of per-tree shader values,
// and those trees drawn on llvmpipe. Far trees: the imposter
// texture's layout and redraws, the cells' cached billboard meshes, the loose meshes, the squash
// across the billboard distance, and billboards and squashed trees drawn on llvmpipe.
#include <cmath>
#include <vector>

#include "Camera/RenderNodePixelFixture.h"
#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Math/PerlinNoise.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Terrain/TreeInstanceRenderers.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Support/LiveObjects.h"
#include "TerrainTestSupport.h"

namespace TreeRendererTests
{
using TerrainTestSupport::TerrainTest;

// The expected rows show the order of the cuts. The billboard distance is first capped by the tree
// distance, so 60 and 80 give 60 and 60, and the fade is then held between zero and the gap left
// over: a fade of 50 between 80 and 100 becomes 20, and -5 becomes 0. With imposters off, trees
// end at the smaller distance, so 100 and 80 give 80 and 80, with no gap and so no fade.
TEST(TreeRendererDistances, CrossFadeIsCutToTheGapAndWithoutImpostersTheBillboardDistanceEndsTrees)
{
    const struct
    {
        bool imposters;
        float tree, billboard, fade;
        float expectTree, expectBillboard, expectFade;
    } cases[] = {
        {true, 100, 80, 50, 100, 80, 20},  {true, 100, 80, -5, 100, 80, 0}, {true, 60, 80, 5, 60, 60, 0},
        {false, 100, 80, 50, 80, 80, 0},
    };
    for (const auto& c : cases)
    {
        const TreeRenderer::Distances d = TreeRenderer::ComputeDistances(c.imposters, c.tree, c.billboard, c.fade);
        EXPECT_EQ(c.expectTree, d.treeDistance) << c.tree << " " << c.billboard << " " << c.fade;
        EXPECT_EQ(c.expectBillboard, d.billboardDistance);
        EXPECT_EQ(c.expectFade, d.crossFade);
    }
}

// The renderers of the trees the last pass drew whole, in its order, as the culling is handed them.
std::vector<BaseRenderer*> WholeTrees(TreeRenderer& renderer)
{
    dynamic_array<SceneNode, alignof(void*)> nodes(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    renderer.CollectTreeRenderers(nodes, bounds);
    std::vector<BaseRenderer*> whole;
    // The cast rests on the collected nodes all holding TreeIntermediateRenderer objects. Nodes of
    // other kinds are passed over, so entry k of the result lines up with entry k of
    // GetFullTrees() when the trees are legacy ones, and several tests below index both lists with
    // the same k.
    for (const SceneNode& node : nodes)
        if (static_cast<TreeIntermediateRenderer*>(node.renderer)->GetKind() == TreeIntermediateRenderer::kLegacy)
            whole.push_back(node.renderer);
    return whole;
}

// Counts by really filling a temporary queue, so a renderer that is listed but has nothing to draw
// shows up as a missing node. The list is taken by value, so data() yields a plain pointer array
// whatever the caller holds.
size_t RenderNodesOf(std::vector<BaseRenderer*> renderers)
{
    RenderNodeQueue queue(kMemTempAlloc);
    AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), queue);
    const size_t count = queue.GetNodeCount();
    // The nodes are dropped before the count is returned. A queue that still held them would also
    // hold their property sheets, and a held sheet makes the next frame write to a copy instead of
    // in place.
    queue.Cleanup();
    return count;
}

// Trees of one legacy prototype (a unit box standing on y 0) on a flat 100 x 100 terrain.
Mesh& NewTreeMesh(std::vector<int>& objects, const ColorRGBA32& colour)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    // The ID is recorded rather than the pointer, because some tests destroy these objects
    // themselves. An ID can be looked up again at teardown and gives null for an object already
    // gone, where a kept pointer would dangle.
    objects.push_back(mesh->GetInstanceID());
    const Vector3f positions[4] = {Vector3f(-0.5f, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 0), Vector3f(-0.5f, 1, 0)};
    const ColorRGBA32 colours[4] = {colour, colour, colour, colour};
    mesh->SetVertices(positions, 4);
    mesh->SetColors(colours, 4);
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    // The quad is flat at z 0, yet the bounds describe a full unit box: x and z from -0.5 to 0.5,
    // y from 0 to 1. Size checks rest on these bounds and not on the vertices. With a height scale
    // of 3 the half height 0.5 becomes 1.5, so the box in the world is 3 high.
    mesh->SetBounds(AABB(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    return *mesh;
}

// Builds a GameObject with a Transform, a MeshRenderer holding one blank material, and a
// MeshFilter for the given mesh. Components join the object before they are reset. Activate is not
// called, unlike for the terrain, wind and light objects further down, because the prefab serves
// as a template for the prototype and not as an object in the scene.
GameObject& NewTreePrefab(std::vector<int>& objects, Mesh& mesh)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(go->GetInstanceID());
    go->Reset();
    go->SetName("Box Tree");
    Transform* t = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(t->GetInstanceID());
    GameObject::AddComponentInternal(*go, *t);
    t->Reset();
    t->AwakeFromLoad(1);
    MeshRenderer* r = static_cast<MeshRenderer*>(Object::Produce(kClassID_MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(r->GetInstanceID());
    GameObject::AddComponentInternal(*go, *r);
    r->Reset();
    Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(material->GetInstanceID());
    material->Reset();
    // The slot count is set before the slot is filled, since index 0 exists only once there is a
    // slot for it. The single material matters later: the tests read materials[0] of the runtime
    // prototype built from this prefab.
    r->SetMaterialCount(1);
    r->SetMaterial(PPtr<Material>(material), 0);
    MeshFilter* f = static_cast<MeshFilter*>(Object::Produce(kClassID_MeshFilter, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(f->GetInstanceID());
    GameObject::AddComponentInternal(*go, *f);
    f->SetSharedMesh(PPtr<Mesh>(&mesh));
    return *go;
}

class TreeRendererTest : public TerrainTest
{
};

// Goes through the whole chain a frame uses: the terrain manager's cull builds the renderer set,
// its tree renderer picks the full trees, and the collected renderers fill a queue. The same
// camera and terrain then go through two script changes, a moved tree and a destroyed material,
// with one cull after each.
TEST_F(TreeRendererTest, TheCullHandsOnWholeTreesWithinTheBillboardDistanceWithTheirValues)
{
    Mesh& mesh = NewTreeMesh(m_Objects, ColorRGBA32(255, 0, 0, 255));
    GameObject& prefab = NewTreePrefab(m_Objects, mesh);
    TerrainData& data = NewTerrainData(33, Vector3f(100, 10, 100));
    TreeDatabase& trees = data.GetTreeDatabase();
    dynamic_array<TreePrototype> prototypes(kMemTempAlloc);
    TreePrototype p;
    p.prefab = PPtr<GameObject>(&prefab);
    prototypes.push_back(p);
    trees.SetTreePrototypes(prototypes);
    // The camera stands at (50, 1, 0) looking along +z; the billboard distance is 50. The last tree is
    // near but out of view: whole all the same, for the culling to leave undrawn (its shadow may
    // still fall into the view).
    const struct
    {
        // Positions are fractions of the 100 unit terrain, so 0.2, 0.49, 0.5 and 0.9 lie 20, 49,
        // 50 and 90 units ahead of the camera. The pair 49 and 50 pins the strict comparison: a
        // tree at the limit itself is not whole. The last tree, at (10, 5), is about 40 units
        // away.
        float x, z;
        bool whole;
    } placed[] = {{0.5f, 0.2f, true}, {0.5f, 0.49f, true}, {0.5f, 0.5f, false}, {0.5f, 0.9f, false}, {0.1f, 0.05f, true}};
    for (const auto& t : placed)
    {
        TreeInstance tree;
        tree.position = Vector3f(t.x, 0, t.z);
        tree.widthScale = 2.0f;
        tree.heightScale = 3.0f;
        ASSERT_TRUE(trees.AddTree(tree));
    }
    Terrain& terrain = NewTerrain(&data);
    terrain.SetTreeBillboardDistance(50.0f);
    // A fade length above zero would keep trees beyond 50 in the full list as well, as the
    // cross-fade tests show, and the row at exactly 50 would then no longer test the billboard
    // distance.
    terrain.SetTreeCrossFadeLength(0.0f);
    terrain.SetTreeDistance(2000.0f);
    terrain.SetDrawHeightmap(false);
    Camera& camera = NewCamera();
    static_cast<Transform*>(camera.GetGameObject()->QueryComponentTransform())->SetPosition(Vector3f(50, 1, 0));
    CullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    GetITerrainManager()->CullAllTerrains(&camera, parameters);
    // The set is fetched after the cull because the cull is what creates it. With false the call
    // does not make a missing set: the test that flushes the terrain expects null from the same
    // call.
    Terrain::Renderer* set = terrain.GetRenderer(&camera, false);
    ASSERT_NE(nullptr, set);
    ASSERT_NE(nullptr, set->trees);
    std::vector<uint32_t> whole(set->trees->GetFullTrees().begin(), set->trees->GetFullTrees().end());
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 5; ++i)
        if (placed[i].whole)
            expected.push_back(i);
    // The order in which the tree renderer finds its trees is not part of what is checked here, so
    // the indices are sorted before they are compared with the ascending expected list.
    std::sort(whole.begin(), whole.end());
    EXPECT_EQ(expected, whole);

    const std::vector<BaseRenderer*> queued = WholeTrees(*set->trees);
    ASSERT_EQ(expected.size(), queued.size());
    EXPECT_EQ(expected.size(), RenderNodesOf(queued));
    // Any of the queued trees would do, since all five were added with the same scales, so the
    // checks below need not know which tree stands first.
    BaseRenderer* r = queued[0];
    const ShaderPropertySheet* sheet = r->GetRendererData().customProperties;
    ASSERT_NE(nullptr, sheet);
    const int scale = sheet->FindVectorPropertyIndex(ShaderPropertySheet::FastPropertyName("_TreeInstanceScale"));
    ASSERT_GE(scale, 0);
    // The width scale 2 fills both x and z, the height scale 3 fills y, and w stays 1.
    EXPECT_EQ(Vector4f(2, 3, 2, 1), sheet->GetVector(sheet->GetPropertyOffset(scale)));
    // Placed at the tree, its box scaled by the tree.
    EXPECT_NEAR(3.0f, r->GetTransformInfo().worldAABB.m_Extent.y * 2.0f, 1e-4f);
    // No camera renders here, so what the cull may have queued with the camera is dropped by hand.
    // Otherwise it would still be there at the next cull.
    camera.GetIntermediateRenderers().Clear(0);

    // A tree moved in by a script is queued by the next cull.
    TreeInstance moved = trees.GetInstances()[3];
    moved.position = Vector3f(0.5f, 0, 0.3f);
    trees.SetTree(3, moved);
    GetITerrainManager()->CullAllTerrains(&camera, parameters);
    whole.assign(set->trees->GetFullTrees().begin(), set->trees->GetFullTrees().end());
    EXPECT_NE(whole.end(), std::find(whole.begin(), whole.end(), 3u));
    camera.GetIntermediateRenderers().Clear(0);

    // A script that destroys the hidden material copy leaves trees that draw nothing.
    Material* copy = trees.GetRuntimePrototypes()[0].materials[0];
    ASSERT_NE(nullptr, copy);
    DestroySingleObject(copy);
    GetITerrainManager()->CullAllTerrains(&camera, parameters);
    const std::vector<BaseRenderer*> left = WholeTrees(*set->trees);
    EXPECT_FALSE(left.empty());
    EXPECT_EQ(0u, RenderNodesOf(left));
    camera.GetIntermediateRenderers().Clear(0);
}

// Follows the raw renderer pointers that the scene's culling keeps between collecting and drawing.
// Scripts can run in that gap, so a renderer must survive the loss of its mesh and even the loss
// of its whole renderer set until the frame is over.
TEST_F(TreeRendererTest, HeldLegacyTreeNodesStayValidWhenScriptsDestroyTheMeshOrMoveTheTerrain)
{
    Mesh& mesh = NewTreeMesh(m_Objects, ColorRGBA32(255, 0, 0, 255));
    GameObject& prefab = NewTreePrefab(m_Objects, mesh);
    TerrainData& data = NewTerrainData(33, Vector3f(100, 10, 100));
    TreeDatabase& trees = data.GetTreeDatabase();
    dynamic_array<TreePrototype> prototypes(kMemTempAlloc);
    TreePrototype p;
    p.prefab = PPtr<GameObject>(&prefab);
    prototypes.push_back(p);
    trees.SetTreePrototypes(prototypes);
    // The trees stand 20 and 30 units from the camera, both well within the billboard distance of
    // 50, so both are handed over on every cull until their mesh is gone.
    for (float z : {0.2f, 0.3f})
    {
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0, z);
        ASSERT_TRUE(trees.AddTree(tree));
    }
    Terrain& terrain = NewTerrain(&data);
    terrain.SetTreeBillboardDistance(50.0f);
    terrain.SetDrawHeightmap(false);
    Camera& camera = NewCamera();
    static_cast<Transform*>(camera.GetGameObject()->QueryComponentTransform())->SetPosition(Vector3f(50, 1, 0));
    CullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    // The scene's culling takes the close trees' nodes from the terrain manager.
    const auto cull = [&](std::vector<BaseRenderer*>& held) {
        GetITerrainManager()->CullAllTerrains(&camera, parameters);
        dynamic_array<SceneNode, alignof(void*)> nodes(kMemTempAlloc);
        dynamic_array<AABB> bounds(kMemTempAlloc);
        GetITerrainManager()->CollectTreeRenderers(&camera, nodes, bounds);
        held.clear();
        for (const SceneNode& node : nodes)
            held.push_back(node.renderer);
    };
    std::vector<BaseRenderer*> held;
    cull(held);
    ASSERT_EQ(2u, held.size());
    EXPECT_EQ(2u, RenderNodesOf(held));
    std::vector<BaseRenderer*> again;
    cull(again);
    EXPECT_EQ(held, again) << "the same renderers every frame";

    // The mesh destroyed by a script: the renderers stay and add no node.
    DestroySingleObject(&mesh);
    // The pointers collected before the mesh was destroyed are used first, without a new cull in
    // between. This is the order that would read a dead mesh if the renderers kept a plain pointer
    // to it. The cull that follows checks the same for a fresh collection.
    EXPECT_EQ(0u, RenderNodesOf(held));
    cull(again);
    EXPECT_EQ(0u, RenderNodesOf(again));

    // A script moving the terrain in a culling callback rebuilds every renderer set: the nodes the
    // culling holds stay valid, drawing nothing, until a later frame's collection lets them go.
    terrain.Flush();
    EXPECT_EQ(nullptr, terrain.GetRenderer(&camera, false));
    EXPECT_EQ(0u, RenderNodesOf(again));
    for (BaseRenderer* r : again)
    {
        EXPECT_EQ(0, r->GetMaterialCount());
        EXPECT_TRUE(static_cast<TreeIntermediateRenderer*>(r)->IsOrphaned());
    }
    // Orphans are let go by a collection in a later frame, so the frame counter is moved on by
    // hand; without this the cull would still count as the same frame. After the next cull the
    // pointers in the list "again" must not be used any more.
    ++s_Frame;
    cull(held);
    EXPECT_TRUE(held.empty()) << "a prototype without its mesh makes no renderers";
}

// The hooks that the shared pixel fixture takes as a template argument: one registers the classes
// the tests create, the other undoes it.
struct TreePixelClasses
{
    static void Register() { TerrainTestSupport::RegisterTerrainClasses(); }
    static void Cleanup()
    {
        // The order matters. Objects still alive need their classes in order to be deleted, so
        // they go first, then the classes are cleaned up, and the object system itself is shut
        // down last.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
};

// Gives the pixel fixture the same m_Objects list that the terrain fixture's tests use, so the
// helpers which record IDs work with either fixture.
class TreeObjects
{
protected:
    void DestroyObjects()
    {
        // The scene's intermediate renderers go before the objects, since they can refer to meshes
        // and materials that are about to be destroyed.
        GetRendererScene().GetIntermediateRenderers().Clear(0);
        // Runs from the newest object to the oldest, so components go before the GameObject they
        // were added to. The decrement inside the condition lets the unsigned index stop at zero
        // without wrapping, and an empty list skips the loop. Objects that a test destroyed itself
        // look up as null and are passed over.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
    }
    std::vector<int> m_Objects;
};

using TreePixelTest = realdraw::RenderNodePixelTest<TreeObjects, TreePixelClasses>;

// Uses no Terrain object: a TreeRenderer is built straight on the database and its whole trees are
// drawn on the real device. Since the two prototypes differ in vertex colour alone, the colour
// found in the picture tells which tree was drawn.
TEST_F(TreePixelTest, ANearTreeDrawsWholeAndOnePastTheBillboardDistanceNot)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);
    // Prototype 0 red, prototype 1 green: one near tree of each colour's kind decides.
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(data->GetInstanceID());
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(100, 10, 100));
    dynamic_array<TreePrototype> prototypes(kMemTempAlloc);
    for (const ColorRGBA32& colour : {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255)})
    {
        TreePrototype p;
        p.prefab = PPtr<GameObject>(&NewTreePrefab(m_Objects, NewTreeMesh(m_Objects, colour)));
        prototypes.push_back(p);
    }
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.SetTreePrototypes(prototypes);
    TreeInstance tree;
    // The fractions 0.2 and 0.8 are 20 and 80 units from the camera. With a billboard distance of
    // 50 and a fade of 5, whole trees end at 55, so the second tree is clearly past the limit and
    // not in the fade.
    tree.position = Vector3f(0.5f, 0, 0.2f);
    tree.index = 0;
    ASSERT_TRUE(trees.AddTree(tree));
    tree.position = Vector3f(0.5f, 0, 0.8f);
    tree.index = 1;
    ASSERT_TRUE(trees.AddTree(tree));

    GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(go->GetInstanceID());
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(transform->GetInstanceID());
    GameObject::AddComponentInternal(*go, *transform);
    transform->Reset();
    transform->AwakeFromLoad(1);
    transform->SetPosition(Vector3f(50, 1, 0));
    Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(camera->GetInstanceID());
    GameObject::AddComponentInternal(*go, *camera);
    camera->Reset();

    // The second argument is the terrain's position. With zero, a tree's world position is simply
    // its fraction times the terrain size.
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    renderer.Render(camera, 2000.0f, 50.0f, 5.0f, 0);
    ASSERT_EQ(1u, renderer.GetFullTrees().size());

    // The tree mesh's own space: x across, y up, 1/2 unit a pixel around the centre.
    const float m[16] = {1.0f / 2, 0, 0, 0, 0, 1.0f / 2, 0, 0, 0, 0, 1.0f / 2, 0, 0, -0.25f, 0, 1};
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    std::vector<BaseRenderer*> renderers = WholeTrees(renderer);
    AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), m_Queue);
    ASSERT_EQ(renderers.size(), (size_t)m_Queue.GetNodeCount());
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // The program is bound before its matrix is set because glUniform calls write to the program
    // in use at that moment.
    api.BindProgram(m_Program);
    api.glUniformMatrix4fv(api.glGetUniformLocation(m_Program, "m"), 1, GL_FALSE, m);
    for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
    {
        ASSERT_NE(nullptr, m_Queue.GetNode(i).renderCallback);
        // The callback is called the way the render loop calls it, with the queue and the node's
        // index, so it draws from the data stored in the queue and not from the renderer.
        m_Queue.GetNode(i).renderCallback(m_Queue, i, channels, 0);
    }
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
    // m_Queue belongs to the fixture and outlives the local tree renderer, so its nodes are
    // released here, while the renderer they came from still exists.
    m_Queue.Cleanup();
    camera->GetIntermediateRenderers().Clear(0);
    bool red = false, green = false;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        // One clear pixel of a colour is enough. The gap between 200 and 50 leaves room for
        // rounding, and the black background meets neither test.
        red = red || (pixels[i] > 200 && pixels[i + 1] < 50);
        green = green || (pixels[i + 1] > 200 && pixels[i] < 50);
    }
    EXPECT_TRUE(red) << "the near tree drew";
    EXPECT_FALSE(green) << "the tree past the billboard distance did not";
}

// A strip takes one texel plus 256 times its aspect, and the sum is rounded to the nearest power
// of two. Aspects 0.5 and 2 need 386, which is closer to 512 than to 256. Aspect 0.2 needs about
// 52 and gets 64. Ten squares need 2570, nearest 2048, while twenty need 5140, which would give
// 4096 but for the cap.
TEST(TreeImposterLayout, StripsFollowTheAspectsInsideTheNearestPowerOfTwoUpTo2048)
{
    const struct
    {
        std::vector<float> aspects;
        int width;
    } cases[] = {
        {{0.5f, 2.0f}, 512}, {{1.0f}, 256}, {{0.2f}, 64}, {std::vector<float>(10, 1.0f), 2048}, {std::vector<float>(20, 1.0f), 2048},
    };
    for (const auto& c : cases)
    {
        dynamic_array<Rectf> areas(kMemTempAlloc);
        EXPECT_EQ(c.width, ImposterRenderTexture::ComputeLayout(c.aspects.data(), c.aspects.size(), areas)) << c.aspects.size();
        ASSERT_EQ(c.aspects.size(), areas.size());
        // Starts at 1 because each strip is compared with the one before it, so a layout with a
        // single strip passes without a comparison.
        for (size_t i = 1; i < areas.size(); ++i)
            EXPECT_GE(areas[i].x, areas[i - 1].x + areas[i - 1].width) << "strips do not overlap";
    }
    // 386 = (1 + 128) + (1 + 256): one texel kept free on each side of a strip.
    const float aspects[2] = {0.5f, 2.0f};
    dynamic_array<Rectf> areas(kMemTempAlloc);
    ImposterRenderTexture::ComputeLayout(aspects, 2, areas);
    // Areas are in texture coordinates, while the strips were measured against the needed 386
    // texels. They are therefore stretched over the real 512: the first strip's share 128/386
    // covers about 169.8 texels, and taking a free texel off each side leaves about 167.8 for the
    // tree.
    const float texel = 1.0f / 512.0f;
    EXPECT_FLOAT_EQ(texel, areas[0].x);
    EXPECT_FLOAT_EQ(128.0f / 386.0f - 2 * texel, areas[0].width);
    EXPECT_FLOAT_EQ(128.0f / 386.0f + texel, areas[1].x);
    EXPECT_FLOAT_EQ(256.0f / 386.0f - 2 * texel, areas[1].width);
    EXPECT_EQ(0.0f, areas[1].y);
    EXPECT_EQ(1.0f, areas[1].height);
}

TEST(TreeImposterLayout, AngleDifferencesWrapIntoAHalfTurnEitherWay)
{
    const float pi = 3.14159265f;
    const struct
    {
        // The difference is brought into one turn around zero. From 0 to 1.5 pi the short way is
        // back by half pi, and from 3 to -3 the raw -6 becomes about 0.283 by adding a full turn.
        // Exactly half a turn stays positive, so pi must not come back as -pi.
        float from, to, expected;
    } cases[] = {{0, 1.5f * pi, -0.5f * pi}, {0, pi, pi}, {0.1f, 0.1f + 2 * pi, 0}, {-0.2f, 0.3f, 0.5f}, {3, -3, 2 * pi - 6}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, DeltaAngleRad(c.from, c.to), 1e-4f) << c.from << " " << c.to;
}

// A flat 1000 x 1000 terrain with legacy trees of one prototype; the camera stands at (500, 1, 0)
// looking along +z unless moved.
class TreeBillboardTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // Whether the shared pass context already exists has to be noted before the initialising
        // call, since afterwards it exists either way. TearDown then cleans up only what this
        // fixture started, and a context or batch deletion running from elsewhere is left alone.
        m_OwnContext = g_SharedPassContext == nullptr;
        ShaderPassContextInitialize();
        m_OwnBatchDelete = !IsBatchDeleteRunning();
        if (m_OwnBatchDelete)
            InitializeBatchDelete();
        // The imposter texture needs the ARGB32 render texture format. The capability is switched
        // on for the test, so that far trees take the billboard path, and the old value is kept
        // for TearDown.
        m_FormatSupported = GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32];
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32] = true;
    }
    void TearDown() override
    {
        // The tree renderer goes first because it was built on the tree database, which the base
        // class's teardown destroys along with the other objects. Batch deletion and the pass
        // context are cleaned up after the objects, as destroying those may still use them.
        m_Renderer.reset();
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32] = m_FormatSupported;
        TerrainTest::TearDown();
        if (m_OwnBatchDelete)
            CleanupBatchDelete();
        if (m_OwnContext)
            ShaderPassContextCleanup();
    }
    TreeDatabase& NewTrees(int prototypes = 1)
    {
        // With a side of 1000, a fraction reads as thousandths: a tree placed at z 0.05 stands 50
        // units from a camera at z 0. Each prototype gets its own mesh and prefab, though all of
        // them look alike.
        TerrainData& data = NewTerrainData(33, Vector3f(1000, 10, 1000));
        TreeDatabase& trees = data.GetTreeDatabase();
        dynamic_array<TreePrototype> list(kMemTempAlloc);
        for (int i = 0; i < prototypes; ++i)
        {
            TreePrototype p;
            p.prefab = PPtr<GameObject>(&NewTreePrefab(m_Objects, NewTreeMesh(m_Objects, ColorRGBA32(255, 0, 0, 255))));
            list.push_back(p);
        }
        trees.SetTreePrototypes(list);
        return trees;
    }
    // Pushes straight into the instance array instead of calling AddTree, so a tree renderer that
    // already exists is not told. Tests that place trees after building one must call ReloadTrees
    // or InjectTree. The count puts that many trees on one and the same spot.
    static void Place(TreeDatabase& trees, float x, float z, int count = 1)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0, z);
        tree.widthScale = 2.0f;
        tree.heightScale = 3.0f;
        for (int i = 0; i < count; ++i)
            trees.GetInstances().push_back(tree);
    }
    TreeRenderer& Renderer(TreeDatabase& trees)
    {
        // The new renderer is built before the old one is deleted. Pointers taken from an earlier
        // renderer, such as nodes, sheets or meshes, are dead after this call.
        m_Renderer.reset(new TreeRenderer(trees, Vector3f(0, 0, 0)));
        return *m_Renderer;
    }
    // The camera is made on the first call and reused afterwards, so a second call in one test
    // moves the same camera and does not add another.
    Camera& Viewer(const Vector3f& position, float yawDegrees = 0.0f, float pitchDegrees = 0.0f)
    {
        if (m_Camera == nullptr)
            m_Camera = &NewCamera();
        Move(position, yawDegrees, pitchDegrees);
        return *m_Camera;
    }
    // Needs a camera, so Viewer has to be called first. Angles come in degrees and are turned into
    // radians by 0.01745, with pitch about x and yaw about y. The camera is told of the change
    // directly, so that what it derives from its transform is up to date before the next Render.
    void Move(const Vector3f& position, float yawDegrees = 0.0f, float pitchDegrees = 0.0f)
    {
        Transform* t = static_cast<Transform*>(m_Camera->GetGameObject()->QueryComponentTransform());
        t->SetPosition(position);
        t->SetRotation(EulerToQuaternion(Vector3f(pitchDegrees, yawDegrees, 0.0f) * 0.017453292f));
        m_Camera->TransformChanged();
    }
    std::unique_ptr<TreeRenderer> m_Renderer;
    Camera* m_Camera = nullptr;
    bool m_OwnContext = false, m_OwnBatchDelete = false, m_FormatSupported = false;
};

// The imposter texture is driven directly here, without a tree renderer around it. The return
// value of UpdateImposters is what is tested: it tells whether the strips were drawn again.
TEST_F(TreeBillboardTest, TheStripsAreRedrawnWhenTheCameraTurnsATenthOfADegreeNotWhenItMoves)
{
    TreeDatabase& trees = NewTrees(2);
    ImposterRenderTexture imposter(trees);
    ASSERT_TRUE(imposter.IsSupported());
    ASSERT_NE(nullptr, imposter.GetTexture());
    ASSERT_NE(nullptr, imposter.GetCamera());
    // The height is fixed at 256 texels, whatever the prototypes are; the width alone follows from
    // the strip layout.
    EXPECT_EQ(256, imposter.GetTexture()->GetHeight());
    EXPECT_EQ(imposter.GetWidth(), imposter.GetTexture()->GetWidth());
    Camera& camera = Viewer(Vector3f(0, 1, 0));
    const struct
    {
        Vector3f position;
        float yaw, pitch;
        bool redraw;
    } steps[] = {
        {Vector3f(0, 1, 0), 0, 0, true},        // the first call always draws
        {Vector3f(40, 3, -7), 0, 0, false},     // moved only
        {Vector3f(40, 3, -7), 0.05f, 0, false}, // turned less than 0.1 degree
        {Vector3f(40, 3, -7), 0.2f, 0, true},
        {Vector3f(40, 3, -7), 0.25f, 0, false}, // 0.05 from the last drawn angle
        {Vector3f(40, 3, -7), 0.2f, 0.2f, true},
        {Vector3f(40, 3, -7), 90.0f, 0.2f, true},
    };
    // The steps depend on each other, as the angle is measured from the last one drawn and not
    // from the last call. After drawing at 0, a yaw of 0.05 is ignored and 0.2 draws; then 0.25 is
    // again just 0.05 away and is ignored. Reordering or removing a row changes what the later
    // ones should give.
    for (const auto& step : steps)
    {
        Move(step.position, step.yaw, step.pitch);
        EXPECT_EQ(step.redraw, imposter.UpdateImposters(camera)) << step.yaw << " " << step.pitch;
    }
    // The billboards face the camera: after the turn to +x the basis' right is -z and, camera space
    // looking along its -z, its front axis -x.
    const Matrix4x4f& basis = imposter.GetCameraToWorld();
    // The tolerance of 0.01 covers the pitch of 0.2 degrees left from the last step, which tilts
    // the axes by about 0.0035.
    EXPECT_NEAR(-1.0f, basis.GetAxisZ().x, 1e-2f);
    EXPECT_NEAR(-1.0f, basis.GetAxisX().z, 1e-2f);
    EXPECT_NEAR(1.0f, basis.GetAxisY().y, 1e-2f);
}

TEST_F(TreeBillboardTest, BillboardsStayUprightSeenFromTheSideAndTiltFullySeenFromAbove)
{
    TreeDatabase& trees = NewTrees();
    Camera& camera = Viewer(Vector3f(0, 1, 0));
    const struct
    {
        // The height factor fits 1 - cos(pitch): 60 degrees gives 1 - 0.5 = 0.5, and -30 gives 1 -
        // 0.8660 = 0.1340. The up blend rests at 0.1 for flat views, where even 30 degrees does
        // not lift it, and reaches 1 looking straight up or down. The sign of the pitch makes no
        // difference to either.
        float pitch, heightFactor, upBlend;
    } cases[] = {{0, 0, 0.1f}, {-90, 1, 1}, {90, 1, 1}, {60, 0.5f, 0.352f}, {-30, 0.1339746f, 0.1f}};
    for (const auto& c : cases)
    {
        // A new texture for each case makes the first update draw, so the parameters belong to
        // this pitch and to no earlier one.
        ImposterRenderTexture imposter(trees);
        Move(Vector3f(0, 1, 0), 0, c.pitch);
        ASSERT_TRUE(imposter.UpdateImposters(camera));
        float heightFactor = -1, upBlend = -1;
        imposter.GetBillboardParams(heightFactor, upBlend);
        EXPECT_NEAR(c.heightFactor, heightFactor, 1e-3f) << c.pitch;
        EXPECT_NEAR(c.upBlend, upBlend, 1e-3f) << c.pitch;
    }
}

// Follows one cell's mesh through its life: built on the first frame, reused when the camera moves
// a little, sorted again from another side, rebuilt after being destroyed, and released once the
// cell is out of view.
TEST_F(TreeBillboardTest, FarCellsAreOneCachedMeshWhileDrawnOrderedBySideAndReleasedWhenNot)
{
    TreeDatabase& trees = NewTrees();
    // Four rows of far trees past the billboard distance; one near tree.
    for (int i = 0; i < 40; ++i)
        Place(trees, 0.3f + 0.01f * i, 0.5f + 0.1f * (i % 4));
    Place(trees, 0.5f, 0.02f);
    TreeRenderer& renderer = Renderer(trees);
    renderer.ReloadTrees(16);
    Camera& camera = Viewer(Vector3f(500, 1, 0));
    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 0);
    ASSERT_EQ(1u, renderer.GetFullTrees().size());
    EXPECT_EQ(40u, renderer.GetFullTrees()[0]);
    const dynamic_array<TreeBinaryTree*>& nodes = renderer.GetBillboardNodes();
    ASSERT_FALSE(nodes.empty());
    // Far trees are found in two places, either in the loose list or in a cell with its own mesh.
    // The count starts with the loose ones and adds the cells' trees; a total of 40 shows that
    // none was lost and none is counted in both.
    size_t billboards = renderer.GetLooseBillboards().size();
    std::vector<Mesh*> meshes;
    for (TreeBinaryTree* node : nodes)
    {
        ASSERT_NE(nullptr, (Mesh*)node->mesh);
        // A billboard is a quad of four vertices and two triangles, hence 4 vertices and 6 indices
        // for each tree of the cell.
        EXPECT_EQ(4 * node->instances.size(), node->mesh->GetVertexCount());
        EXPECT_EQ(6 * node->instances.size(), node->mesh->GetSubMesh(0).indexCount);
        billboards += node->instances.size();
        meshes.push_back(node->mesh);
    }
    EXPECT_EQ(40u, billboards) << "every far tree is a billboard";
    ASSERT_NE(nullptr, renderer.GetImposterTexture());

    // One tree's four corners: its slot in the texture, its size from the prototype and its scale.
    const TreeDatabase::Prototype& q = trees.GetRuntimePrototypes()[0];
    const Rectf slot = renderer.GetImposterTexture()->GetAreas()[0];
    Mesh& one = *meshes[0];
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    uv0.resize_uninitialized(one.GetVertexCount());
    uv1.resize_uninitialized(one.GetVertexCount());
    one.ExtractChannelArray(kShaderChannelTexCoord0, ChannelFormatDimension{kVertexFormatFloat32, 2}, uv0.data());
    one.ExtractChannelArray(kShaderChannelTexCoord1, ChannelFormatDimension{kVertexFormatFloat32, 2}, uv1.data());
    // The picture of a tree is as high as the larger of its width and height, and the padding
    // centres the tree in it. Say width 1.4, height 1 and all of it visible: the padding is 0.2,
    // so with the height scale 3 the quad runs from -0.6 to 3.6, while both half sizes, with the
    // width scale 2, come to 1.4.
    const float m = std::max(q.treeHeight, q.treeWidth), h = m * 2.0f * 0.5f, w = q.treeWidth * 2.0f * 0.5f;
    const float pad = (m - q.treeHeight) * 0.5f;
    const float bottom = -3.0f * (q.treeHeight - q.treeVisibleHeight + pad), top = 3.0f * (q.treeVisibleHeight + pad);
    const Vector2f first[4] = {Vector2f(slot.x, -h), Vector2f(slot.x + slot.width, -h), Vector2f(slot.x, h),
                               Vector2f(slot.x + slot.width, h)};
    const Vector2f second[4] = {Vector2f(-w, bottom), Vector2f(w, bottom), Vector2f(-w, top), Vector2f(w, top)};
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_NEAR(first[v].x, uv0[v].x, 1e-5f) << v;
        EXPECT_NEAR(first[v].y, uv0[v].y, 1e-5f) << v;
        EXPECT_NEAR(second[v].x, uv1[v].x, 1e-5f) << v;
        EXPECT_NEAR(second[v].y, uv1[v].y, 1e-5f) << v;
    }
    // The centre has to be the middle between the lowest and the highest corner, since all trees
    // of the cell share one height scale and stand on flat ground. Bounds made from the root
    // positions alone would sit at height 0.
    EXPECT_NEAR(top - (top - bottom) * 0.5f, one.GetBounds().m_Center.y, 1e-4f) << "bounds hold the billboards' heights";

    // Drawn again from a step back: the same meshes, their triangle order kept; from the side
    // within the cell's x range the order is written anew.
    TreeBinaryTree* cell = nodes[0];
    // The index buffer is copied out, because later frames write into the same mesh and a pointer
    // into it would compare the buffer with itself.
    std::vector<uint16_t> order(cell->mesh->GetSubMeshBuffer16(0), cell->mesh->GetSubMeshBuffer16(0) + 6 * cell->instances.size());
    const int side = cell->sortDirection;
    // Two units back changes neither the set of far trees nor the side from which the cell is
    // seen, so nothing should be built or sorted again.
    Move(Vector3f(500, 1, -2));
    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 0);
    std::vector<Mesh*> again;
    for (TreeBinaryTree* node : renderer.GetBillboardNodes())
        again.push_back(node->mesh);
    std::sort(meshes.begin(), meshes.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(meshes, again);
    EXPECT_EQ(side, cell->sortDirection);
    EXPECT_EQ(order, std::vector<uint16_t>(cell->mesh->GetSubMeshBuffer16(0),
                                           cell->mesh->GetSubMeshBuffer16(0) + 6 * cell->instances.size()));
    // The camera moves to the middle of the cell's x range, which changes the side it is sorted
    // for. The cached direction must follow the new one, because it records the order that the
    // index buffer really holds.
    Move(Vector3f(0.5f * (cell->bounds.m_Min.x + cell->bounds.m_Max.x), 1, 0));
    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 0);
    ASSERT_NE(nullptr, (Mesh*)cell->mesh);
    EXPECT_NE(side, cell->sortDirection);
    EXPECT_EQ(cell->sortDirection, cell->cachedSortDirection);
    const std::vector<uint16_t> resorted(cell->mesh->GetSubMeshBuffer16(0),
                                         cell->mesh->GetSubMeshBuffer16(0) + 6 * cell->instances.size());
    // Both orders are sorted on copies before comparing, so this tells whether the same indices
    // are still there, whatever their sequence. Losing a tree or writing one twice while sorting
    // would show here.
    std::vector<uint16_t> a = order, b = resorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "the same triangles";

    // A script that destroys a cell's hidden mesh leaves a cell made again on the next frame.
    DestroySingleObject((Mesh*)cell->mesh);
    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 0);
    ASSERT_NE(nullptr, (Mesh*)cell->mesh);
    EXPECT_EQ(4 * cell->instances.size(), cell->mesh->GetVertexCount());
    EXPECT_EQ(6 * cell->instances.size(), cell->mesh->GetSubMesh(0).indexCount);

    // Looking away: no cell is drawn, and every cell lets its mesh go.
    Move(Vector3f(500, 1, 0), 180.0f);
    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 0);
    EXPECT_TRUE(renderer.GetBillboardNodes().empty());
    EXPECT_EQ(nullptr, (Mesh*)cell->mesh);
    EXPECT_EQ(0, cell->usedState);
}

// Four vertices a tree and 16-bit indices set the limit. 16383 trees take 65532 vertices, with
// 65531 as the highest index. The remaining 3617 trees go to a second mesh with 14468 vertices and
// 21702 indices.
TEST_F(TreeBillboardTest, MoreThan16383LooseTreesSplitOverMeshesWith16BitIndices)
{
    TreeDatabase& trees = NewTrees();
    // Trees on one spot stay one cell, however many: 20000 far ones go to the loose meshes.
    Place(trees, 0.5f, 0.5f, 20000);
    TreeRenderer& renderer = Renderer(trees);
    Camera& camera = Viewer(Vector3f(500, 1, 0));
    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 0);
    EXPECT_EQ(20000u, renderer.GetLooseBillboards().size());
    ASSERT_EQ(2u, renderer.GetLooseMeshCount());
    const uint32_t expected[2] = {16383 * 4, (20000 - 16383) * 4};
    for (size_t i = 0; i < 2; ++i)
    {
        Mesh* mesh = renderer.GetLooseMesh(i);
        ASSERT_NE(nullptr, mesh);
        EXPECT_EQ(expected[i], mesh->GetVertexCount());
        const uint32_t count = mesh->GetSubMesh(0).indexCount;
        EXPECT_EQ(expected[i] / 4 * 6, count);
        const uint16_t* indices = mesh->GetSubMeshBuffer16(0);
        ASSERT_NE(nullptr, indices);
        // Checks the largest index against the vertex count. A smaller value would mean trees
        // without triangles, and a larger one an index past the vertices or one that wrapped
        // around.
        EXPECT_EQ(expected[i] - 1, *std::max_element(indices, indices + count)) << "every vertex reached, none past";
    }
    // Fewer trees the next frame: one mesh does.
    trees.GetInstances().resize_uninitialized(100);
    renderer.ReloadTrees();
    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 0);
    EXPECT_TRUE(renderer.GetLooseBillboards().empty() || renderer.GetLooseMeshCount() == 1u);
}

// The three trees stand at 30, 60 and 500 units. With imposters, whole trees reach to 50 plus the
// fade of 20, so the first two are whole and the third is a billboard. Without render textures
// trees end at 50 with no fade, so the one at 60 is dropped along with the far one.
TEST_F(TreeBillboardTest, WithoutRenderTexturesFarTreesAreNotDrawnAndTheImposterTextureGoes)
{
    TreeDatabase& trees = NewTrees();
    Place(trees, 0.5f, 0.03f);
    Place(trees, 0.5f, 0.06f);
    Place(trees, 0.5f, 0.5f);
    TreeRenderer& renderer = Renderer(trees);
    Camera& camera = Viewer(Vector3f(500, 1, 0));
    renderer.Render(&camera, 2000.0f, 50.0f, 20.0f, 0);
    EXPECT_EQ(2u, renderer.GetFullTrees().size()) << "30 whole, 60 in the cross-fade";
    EXPECT_EQ(1u, renderer.GetLooseBillboards().size() + renderer.GetBillboardNodes().size());
    ASSERT_NE(nullptr, renderer.GetImposterTexture());
    const bool had = GetGraphicsCaps().hasRenderTextures;
    GetGraphicsCaps().hasRenderTextures = false;
    camera.GetIntermediateRenderers().Clear(0);
    renderer.Render(&camera, 2000.0f, 50.0f, 20.0f, 0);
    // The capability is put back right after the frame and before any check, so an assertion that
    // ends the test early cannot leave it switched off for the tests that follow.
    GetGraphicsCaps().hasRenderTextures = had;
    EXPECT_EQ(nullptr, renderer.GetImposterTexture());
    EXPECT_TRUE(renderer.GetLooseBillboards().empty());
    EXPECT_TRUE(renderer.GetBillboardNodes().empty());
    ASSERT_EQ(1u, renderer.GetFullTrees().size()) << "the billboard distance ends the trees, without a cross-fade";
    EXPECT_EQ(0u, renderer.GetFullTrees()[0]);
}

TEST_F(TreeBillboardTest, CrossingTheBillboardDistanceSquashesTreesInAndOnlyWholeOnesCastShadows)
{
    TreeDatabase& trees = NewTrees();
    // Billboard distance 50 and cross-fade 20 from the camera at z 0.
    const struct
    {
        // Across the fade the expected squash fits 0.04 + 0.96 * s, where s is the smoothstep of
        // the part of the fade still left. At 60 half is left, s is 0.5 and the squash 0.52. At 69
        // a twentieth is left, s is 0.00725 and the squash 0.04696. At 30 the tree is whole, with
        // 1.
        float z, squash;
        bool shadows;
    } placed[] = {{0.03f, 1.0f, true}, {0.06f, 0.52f, false}, {0.069f, 0.04696f, false}};
    for (const auto& t : placed)
        Place(trees, 0.5f, t.z);
    Place(trees, 0.5f, 0.08f); // a billboard
    TreeRenderer& renderer = Renderer(trees);
    Camera& camera = Viewer(Vector3f(500, 1, 0));
    renderer.Render(&camera, 2000.0f, 50.0f, 20.0f, 0);
    ASSERT_EQ(3u, renderer.GetFullTrees().size());
    // One far tree makes one billboard, either loose or in a cell. For cells the test counts 1
    // whatever their number, so it asks just whether the tree is there at all.
    EXPECT_EQ(1u, renderer.GetLooseBillboards().size() + (renderer.GetBillboardNodes().empty() ? 0 : 1));
    EXPECT_TRUE(camera.GetIntermediateRenderers().GetSceneNodes().empty()) << "no billboard shader here: none queues";
    const std::vector<BaseRenderer*> queued = WholeTrees(renderer);
    ASSERT_EQ(3u, queued.size());
    for (size_t k = 0; k < 3; ++k)
    {
        // The full list and the renderers share one order but need not follow the order of
        // placing, so the tree's own index picks the expected row.
        const uint32_t i = renderer.GetFullTrees()[k];
        BaseRenderer* r = queued[k];
        const ShaderPropertySheet* sheet = r->GetRendererData().customProperties;
        ASSERT_NE(nullptr, sheet);
        const int squash = sheet->FindPropertyIndex(ShaderPropertySheet::FastPropertyName("_SquashAmount"), ShaderPropertySheet::kShaderPropFloat);
        // A missing property gives a negative index, which must not be used to ask for an offset,
        // so the test stops here instead of failing further on.
        ASSERT_GE(squash, 0);
        EXPECT_NEAR(placed[i].squash, sheet->GetFloat(sheet->GetPropertyOffset(squash)), 1e-3f) << i;
        EXPECT_EQ(placed[i].shadows, r->GetRendererData().castShadows != kShadowCastingOff) << i;
        EXPECT_EQ(placed[i].shadows, r->GetRendererData().receiveShadows != 0) << i;
    }
}

TEST_F(TreeBillboardTest, WholeLegacyTreesTakeNoProbeOfTheTreeBlockAndShadowOnlyWhenFadedIn)
{
    TreeDatabase& trees = NewTrees();
    Place(trees, 0.5f, 0.03f);
    Place(trees, 0.5f, 0.06f);
    TreeRenderer& renderer = Renderer(trees);
    Camera& camera = Viewer(Vector3f(500, 1, 0));
    // A block of baked tree probes, none, and a block again: whole legacy trees use no light probes,
    // so none of them is handed one, and their shadows follow the fade alone.
    const struct
    {
        int base, count;
    } blocks[] = {{5, 10}, {-1, 0}, {0, 1}};
    for (const auto& b : blocks)
    {
        camera.GetIntermediateRenderers().Clear(0);
        // The block is set before Render, so the frame's renderers are brought up to date under
        // the new block. Going from a block to none and back would show a probe left over from the
        // frame before.
        renderer.UpdateProbeIndex(b.base, b.count);
        renderer.Render(&camera, 2000.0f, 50.0f, 20.0f, 0);
        const std::vector<BaseRenderer*> queued = WholeTrees(renderer);
        ASSERT_EQ(2u, queued.size());
        for (size_t k = 0; k < 2; ++k)
        {
            const uint32_t i = renderer.GetFullTrees()[k];
            const SharedRendererData& data = queued[k]->GetRendererData();
            EXPECT_EQ((uint32_t)kLightProbeUsageOff, data.lightProbeUsage) << b.base << " tree " << i;
            EXPECT_EQ(0u, data.useExplicitLightProbe) << b.base << " tree " << i;
            // Tree 0 at 30 units is fully faded in, while tree 1 at 60 is within the fade from 50
            // to 70. It is drawn but must neither cast nor receive shadows.
            const bool whole = i == 0;
            EXPECT_EQ(whole, data.castShadows == kShadowCastingOn) << b.base << " tree " << i;
            EXPECT_EQ(whole, data.receiveShadows != 0) << b.base << " tree " << i;
        }
    }
    camera.GetIntermediateRenderers().Clear(0);
}

// Declared ahead because its definition stands further down, beside the pixel tests' helpers.
Vector4f SheetVector(const ShaderPropertySheet& sheet, const char* name);

// Ties three things together: the map from tree to node, the node's lasting renderer, and the
// sheet which that renderer draws with. The frames differ in the camera's yaw alone, so the plane
// normal is the value that shows whether a sheet was written.
TEST_F(TreeBillboardTest, ACloseLegacyTreeIsOnePersistentRendererWithItsValuesInItsOwnSheet)
{
    TreeDatabase& trees = NewTrees();
    Place(trees, 0.5f, 0.02f);
    Place(trees, 0.5f, 0.03f);
    Place(trees, 0.5f, 0.5f); // far: a billboard, its renderer not handed over
    // A width of its own for tree 1 makes the sheets tell the trees apart. If two renderers shared
    // one sheet, one of them would show the other's scale.
    trees.GetInstances()[1].widthScale = 4.0f;
    TreeRenderer& renderer = Renderer(trees);
    Camera& camera = Viewer(Vector3f(500, 1, 0));
    // Every legacy tree has its renderer, before any frame in no layer.
    renderer.PopulateRenderers();
    ASSERT_EQ(trees.GetInstances().size(), renderer.GetInstanceToNode().size());
    for (size_t i = 0; i < trees.GetInstances().size(); ++i)
    {
        // The map is indexed by tree and yields an index into the legacy nodes, so its range is
        // checked before use. The renderer found there must name the same tree, which proves the
        // link in both directions.
        const int32_t n = renderer.GetInstanceToNode()[i];
        ASSERT_TRUE(n >= 0 && (size_t)n < renderer.GetLegacyNodes().size()) << i;
        const TreeIntermediateRenderer* r = static_cast<TreeIntermediateRenderer*>(renderer.GetLegacyNodes()[(size_t)n].renderer);
        EXPECT_EQ((int)i, r->GetTreeIndex());
        EXPECT_EQ(TreeIntermediateRenderer::kLegacy, r->GetKind());
        // With a layer mask of zero the renderers exist but belong to no layer. The first Render
        // gives them the layer passed to it, here 5, so the mask becomes 1 << 5, or 32.
        EXPECT_EQ(0u, r->GetLayerMask());
    }

    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 5);
    const std::vector<BaseRenderer*> first = WholeTrees(renderer);
    ASSERT_EQ(2u, first.size());
    std::vector<const ShaderPropertySheet*> sheets;
    for (size_t k = 0; k < 2; ++k)
    {
        const uint32_t i = renderer.GetFullTrees()[k];
        EXPECT_EQ(renderer.GetLegacyNodes()[(size_t)renderer.GetInstanceToNode()[i]].renderer, first[k]);
        EXPECT_EQ(5, first[k]->GetLayer());
        EXPECT_EQ(1u << 5, static_cast<TreeIntermediateRenderer*>(first[k])->GetLayerMask());
        const ShaderPropertySheet* sheet = first[k]->GetRendererData().customProperties;
        ASSERT_NE(nullptr, sheet);
        EXPECT_EQ(trees.GetInstances()[i].widthScale, SheetVector(*sheet, "_TreeInstanceScale").x) << i;
        sheets.push_back(sheet);
    }
    EXPECT_NE(sheets[0], sheets[1]) << "each tree has its own sheet";
    dynamic_array<SceneNode, alignof(void*)> nodes(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    renderer.CollectTreeRenderers(nodes, bounds);
    ASSERT_EQ(2u, nodes.size());
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ(5, nodes[k].layer);
        // Placed at its tree, the box scaled by it.
        const Vector3f w = renderer.GetTreePosition(trees.GetInstances()[renderer.GetFullTrees()[k]]);
        EXPECT_NEAR(w.x, bounds[k].m_Center.x, 1e-3f);
        EXPECT_NEAR(w.z, bounds[k].m_Center.z, 1e-3f);
        // Half the unit box's height times the height scale: 0.5 * 3 = 1.5.
        EXPECT_NEAR(1.5f, bounds[k].m_Extent.y, 1e-4f);
    }

    // The next frame (the camera turned a little) finds the same renderers and writes their sheets in place.
    Move(Vector3f(500, 1, 0), 2.0f);
    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 5);
    const std::vector<BaseRenderer*> second = WholeTrees(renderer);
    ASSERT_EQ(first, second);
    // Nothing else holds the sheet between these two frames, so its address has to stay the same
    // while its contents change.
    EXPECT_EQ(sheets[0], second[0]->GetRendererData().customProperties);
    // The value is copied here, before the next frame, to be compared later with what the queued
    // node still sees.
    const Vector4f turned = SheetVector(*sheets[0], "_SquashPlaneNormal");

    // A draw queued from the sheet keeps what it was given: the next frame writes a copy.
    RenderNodeQueue queue(kMemTempAlloc);
    std::vector<BaseRenderer*> one(1, second[0]);
    // The queue is kept open over the next Render, which is why RenderNodesOf does not serve here:
    // it cleans up its queue before returning. The node now shares the sheet with the renderer.
    AddRenderersToRenderNodeQueue(one.data(), 1, queue);
    ASSERT_EQ(1u, (unsigned)queue.GetNodeCount());
    ASSERT_EQ(sheets[0], queue.GetNode(0).rendererData.customProperties);
    EXPECT_EQ((uint32_t)(kBatchingFlagNotStaticBatched | kBatchingFlagMultiNode), queue.GetNode(0).batchingFlags);
    Move(Vector3f(500, 1, 0), -20.0f);
    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 5);
    const std::vector<BaseRenderer*> third = WholeTrees(renderer);
    ASSERT_EQ(first, third);
    const ShaderPropertySheet* now = third[0]->GetRendererData().customProperties;
    ASSERT_NE(nullptr, now);
    EXPECT_NE(sheets[0], now);
    // The node still reads the normal of the frame it was queued in, while the renderer has moved
    // on to a sheet of its own. Writing in place would have changed a draw that was already
    // queued.
    EXPECT_EQ(turned, SheetVector(*queue.GetNode(0).rendererData.customProperties, "_SquashPlaneNormal"));
    EXPECT_NE(turned, SheetVector(*now, "_SquashPlaneNormal"));
    // The cleanup comes after the last look at the old sheet, because from the moment the renderer
    // took a copy it is the queue that keeps that sheet.
    queue.Cleanup();
}

// A tree added after the lists were made gets its own persistent renderer in the same frame; the
// renderers of the trees there before stay where they are.
TEST_F(TreeBillboardTest, AnAddedCloseLegacyTreeIsDrawnWholeByARendererOfItsOwnAtOnce)
{
    TreeDatabase& trees = NewTrees();
    Place(trees, 0.5f, 0.02f);
    TreeRenderer& renderer = Renderer(trees);
    Camera& camera = Viewer(Vector3f(500, 1, 0));
    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 0);
    const std::vector<BaseRenderer*> before = WholeTrees(renderer);
    ASSERT_EQ(1u, before.size());

    Place(trees, 0.5f, 0.03f);
    // The tree was pushed straight into the database, so the renderer learns of it through this
    // call. It extends the lists for the new last tree and does not rebuild them, which is why the
    // checks on map and node can follow without a Render in between.
    renderer.InjectTree();
    ASSERT_EQ(2u, renderer.GetInstanceToNode().size());
    const int32_t n = renderer.GetInstanceToNode()[1];
    ASSERT_TRUE(n >= 0 && (size_t)n < renderer.GetLegacyNodes().size());
    const TreeIntermediateRenderer* added = static_cast<TreeIntermediateRenderer*>(renderer.GetLegacyNodes()[(size_t)n].renderer);
    EXPECT_EQ(1, added->GetTreeIndex());
    EXPECT_EQ(TreeIntermediateRenderer::kLegacy, added->GetKind());

    renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 0);
    const std::vector<BaseRenderer*> after = WholeTrees(renderer);
    ASSERT_EQ(2u, after.size());
    EXPECT_NE(after.end(), std::find(after.begin(), after.end(), before[0])) << "the first tree keeps its renderer";
    EXPECT_NE(after.end(), std::find(after.begin(), after.end(), static_cast<const BaseRenderer*>(added)));
    dynamic_array<SceneNode, alignof(void*)> nodes(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    renderer.CollectTreeRenderers(nodes, bounds);
    ASSERT_EQ(2u, nodes.size());
}

TEST_F(TreeBillboardTest, CrossingTheBillboardDistanceChangesTheSameRenderersShadows)
{
    TreeDatabase& trees = NewTrees();
    Place(trees, 0.5f, 0.03f);
    TreeRenderer& renderer = Renderer(trees);
    Camera& camera = Viewer(Vector3f(500, 1, 0));
    // Billboard distance 50, cross-fade 20: whole at 30, fading at 60, a billboard at 75, whole again.
    const struct
    {
        // The tree stays at 30 while the camera steps back, so the distances are 30, 60, 75, 30
        // and 60. The last two frames repeat the first two after the tree was a billboard, to show
        // that the shadow flags are set again in both directions.
        float cameraZ;
        bool whole, shadows;
    } frames[] = {{0, true, true}, {-30, true, false}, {-45, false, false}, {0, true, true}, {-30, true, false}};
    BaseRenderer* seen = nullptr;
    for (const auto& f : frames)
    {
        Move(Vector3f(500, 1, f.cameraZ));
        renderer.Render(&camera, 2000.0f, 50.0f, 20.0f, 0);
        const std::vector<BaseRenderer*> whole = WholeTrees(renderer);
        ASSERT_EQ(f.whole ? 1u : 0u, whole.size()) << f.cameraZ;
        if (!f.whole)
            continue;
        // The first renderer seen is kept and each later whole frame is compared with it, so the
        // tree must get the same object back even after the frame in which it was not handed over.
        if (seen == nullptr)
            seen = whole[0];
        EXPECT_EQ(seen, whole[0]) << f.cameraZ;
        const SharedRendererData& data = whole[0]->GetRendererData();
        EXPECT_EQ(f.shadows, data.castShadows == kShadowCastingOn) << f.cameraZ;
        EXPECT_EQ(f.shadows, data.receiveShadows != 0) << f.cameraZ;
    }
}

// The time source below is a lambda without captures, so the time it reports has to live outside
// the test's own scope.
float g_SwayTime = 0.0f;

// Works out the bend matrix a second time from the formula and compares it with the one in the
// tree's sheet. Two trees at different places and six combinations of wind, bend factor and time
// cover no wind, sway alone, and sway together with lean.
TEST_F(TreeBillboardTest, BendingTreesSwayByNoiseAtTheirPlaceAndTheSceneTime)
{
    const WindTimeSource previous = GetWindTimeSource();
    SetWindTimeSource([] { return g_SwayTime; });
    TreeDatabase& trees = NewTrees();
    Place(trees, 0.495f, 0.02f);
    Place(trees, 0.505f, 0.03f);
    // Zones blowing straight up (no lean: the sway alone) or along +x (lean and sway), steady.
    const struct
    {
        bool zone;
        float pitch, yaw, turbulence, bendFactor, time;
    } cases[] = {
        {false, 0, 0, 1, 1, 2.0f},  {true, -90, 0, 2, 1, 0.0f}, {true, -90, 0, 2, 1, 3.0f},
        {true, -90, 0, 2, 0, 3.0f}, {true, 0, 90, 1, 1, 1.5f},  {true, 0, 90, 1, 0.5f, 7.25f},
    };
    Camera& camera = Viewer(Vector3f(500, 1, 0));
    std::vector<Matrix4x4f> seen;
    for (const auto& c : cases)
    {
        WindZone* zone = nullptr;
        if (c.zone)
        {
            GameObject& go = NewGameObjectWithTransform();
            static_cast<Transform*>(go.QueryComponentTransform())
                ->SetRotation(EulerToQuaternion(Vector3f(c.pitch, c.yaw, 0.0f) * 0.017453292f));
            zone = &Produce<WindZone>(kClassID_WindZone);
            GameObject::AddComponentInternal(go, *zone);
            zone->SetMode(WindZone::kDirectional);
            zone->SetWindMain(1.0f);
            zone->SetWindTurbulence(c.turbulence);
            zone->SetWindPulseMagnitude(0.0f);
            go.Activate();
            zone->AwakeFromLoad(0);
        }
        // The bend factor is written on the source prototype. RefreshPrototypes has to follow, to
        // carry it over to the runtime prototypes that the renderer reads.
        trees.GetPrototypes()[0].bendFactor = c.bendFactor;
        trees.RefreshPrototypes();
        g_SwayTime = c.time;
        TreeRenderer& renderer = Renderer(trees);
        camera.GetIntermediateRenderers().Clear(0);
        renderer.Render(&camera, 2000.0f, 50.0f, 0.0f, 0);
        ASSERT_EQ(2u, renderer.GetFullTrees().size());
        const std::vector<BaseRenderer*> queued = WholeTrees(renderer);
        ASSERT_EQ(2u, queued.size());
        for (size_t k = 0; k < 2; ++k)
        {
            const Vector3f w = renderer.GetTreePosition(trees.GetInstances()[renderer.GetFullTrees()[k]]);
            // The wind at the tree: up (0, 1, 0, turbulence) or along x (1, 0, 0, turbulence).
            const Vector3f blow = !c.zone ? Vector3f(0, 0, 0) : (c.pitch != 0 ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0));
            const float gust = c.zone ? c.turbulence : 0.0f;
            // The sway grows with both the bend factor and the turbulence. With factor 1 and
            // turbulence 2 it can reach 1.4 degrees about x and 1.0 about z, from the factors 0.7
            // and 0.5 below. A factor of 0 leaves no sway at all.
            const float s = c.bendFactor * 0.017453292f * gust;
            // The noise is sampled from the tree's world position, shifted by the time. Trees at
            // different places therefore sway differently, while one tree moves smoothly as time
            // goes on.
            const float nx = PerlinNoise::Noise(w.x * 0.22f - c.time * 4.7f, w.x * 9.005f);
            const float nz = PerlinNoise::Noise(w.z * 0.22f - c.time * 4.3f, w.z * 9.005f);
            // Adding 0.69 and dividing by 1.483 maps noise values from -0.69 to 0.793 onto 0 to 1,
            // so within that range the sway goes to one side of upright and not both.
            Quaternionf expected = EulerToQuaternion(Vector3f((nx + 0.69f) / 1.483f * 0.7f * s, 0, (nz + 0.69f) / 1.483f * 0.5f * s));
            // The axis lies flat on the ground and square to the wind, so a wind along +x turns
            // the tree about -z. Wind blowing straight up has no horizontal part; the length is
            // then 0, and the check below avoids dividing by it.
            const float lean = Magnitude(Vector3f(blow.z, 0, -blow.x));
            if (lean > 0.0f)
                expected = AxisAngleToQuaternion(Vector3f(blow.z, 0, -blow.x) / lean,
                                                 c.bendFactor * 7.0f * 0.017453292f * lean) * expected;
            Matrix4x4f want;
            QuaternionToMatrix(expected, want);
            const ShaderPropertySheet* sheet = queued[k]->GetRendererData().customProperties;
            ASSERT_NE(nullptr, sheet);
            const int index = sheet->FindPropertyIndex(ShaderPropertySheet::FastPropertyName("_TerrainEngineBendTree"),
                                                       ShaderPropertySheet::kShaderPropMatrix);
            ASSERT_GE(index, 0);
            const Matrix4x4f& got = sheet->GetMatrix(sheet->GetPropertyOffset(index));
            for (int e = 0; e < 16; ++e)
                EXPECT_NEAR(want.m_Data[e], got.m_Data[e], 1e-5f) << c.time << " " << c.bendFactor << " tree " << k << " " << e;
            seen.push_back(got);
        }
        camera.GetIntermediateRenderers().Clear(0);
        // Each zone is removed before the next case, or its wind would add to the wind of the
        // following one.
        if (zone != nullptr)
            DestroySingleObject(zone);
    }
    // Sway shows: the two trees differ at one time, and one tree moves between times.
    const auto differ = [](const Matrix4x4f& a, const Matrix4x4f& b) {
        for (int e = 0; e < 16; ++e)
            if (std::fabs(a.m_Data[e] - b.m_Data[e]) > 1e-4f)
                return true;
        return false;
    };
    // Each case added two matrices, so case n has its trees at 2n and 2n + 1. Entries 2 and 3 are
    // the two trees at time 0, entry 4 is the first of them at time 3, and entry 6 comes from the
    // case with a bend factor of 0.
    EXPECT_FALSE(differ(seen[0], Matrix4x4f::identity)) << "no wind: upright";
    EXPECT_TRUE(differ(seen[2], seen[3])) << "two trees at one time";
    EXPECT_TRUE(differ(seen[2], seen[4])) << "one tree at two times";
    EXPECT_FALSE(differ(seen[6], Matrix4x4f::identity)) << "a tree that does not bend stays upright";
    SetWindTimeSource(previous);
}

int g_TreeLightColorSpace = kUninitializedColorSpace;
// A plain function, since the colour space query is installed as a function pointer. The value it
// returns is switched by the test through the global above.
int TreeLightColorSpace()
{
    return g_TreeLightColorSpace;
}

// Reads an array from the global shader values. A name that is not there, or one that holds no
// array, gives an empty list, so callers check the size before they index it.
std::vector<Vector4f> GlobalVectors(const char* name)
{
    const ShaderPropertySheet& globals = g_SharedPassContext->properties;
    dynamic_array<Vector4f> values(kMemTempAlloc);
    const int index = globals.FindPropertyIndex(ShaderPropertySheet::FastPropertyName(name), ShaderPropertySheet::kShaderPropVector);
    if (index < 0 || !globals.FindVectorArray(index, values))
        return std::vector<Vector4f>();
    return std::vector<Vector4f>(values.begin(), values.end());
}

TEST_F(TreeBillboardTest, TreeLightsAreTheFirstFourDirectionalLightsOfTheLayerInTheGlobalValues)
{
    // Noted before the initialising call, so that the light manager is cleaned up at the end only
    // if this test was the one to create it.
    const bool ownManager = GetLightManagerPtr() == nullptr;
    LightManager::InitializeClass();
    TreeDatabase& trees = NewTrees();
    Place(trees, 0.5f, 0.02f);
    Terrain& terrain = NewTerrain(trees.GetOwner());
    terrain.SetDrawHeightmap(false);
    Camera& camera = Viewer(Vector3f(500, 1, 0));
    // The terrain is on layer 0. A slot of -1 is a light the trees do not see.
    const struct
    {
        // The table's order is part of the test, because slots are given to matching lights in the
        // order they were made. The first light's mask lacks bit 0, the terrain's layer, and point
        // and spot lights do not count. The direction points toward the light, against its forward
        // axis: yaw 90 shines along +x and gives (-1, 0, 0).
        int type;
        uint32_t mask;
        float pitch, yaw;
        ColorRGBAf colour;
        float intensity;
        int slot;
        Vector4f direction;
    } lights[] = {
        {kLightDirectional, 0xFFFFFFFEu, 0, 0, ColorRGBAf(1, 1, 1, 1), 1, -1, Vector4f()},
        {kLightPoint, 0xFFFFFFFFu, 0, 0, ColorRGBAf(1, 1, 1, 1), 1, -1, Vector4f()},
        {kLightDirectional, 0xFFFFFFFFu, 0, 0, ColorRGBAf(0.5f, 0.25f, 1, 1), 2, 0, Vector4f(0, 0, -1, 0)},
        {kLightDirectional, 0x1u, 0, 90, ColorRGBAf(1, 0, 0, 0.5f), 1, 1, Vector4f(-1, 0, 0, 0)},
        {kLightSpot, 0xFFFFFFFFu, 0, 0, ColorRGBAf(1, 1, 1, 1), 1, -1, Vector4f()},
        {kLightDirectional, 0xFFFFFFFFu, 90, 0, ColorRGBAf(0, 1, 0, 1), 0.5f, 2, Vector4f(0, 1, 0, 0)},
        {kLightDirectional, 0xFFFFFFFFu, 0, 180, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1, 3, Vector4f(0, 0, 1, 0)},
        {kLightDirectional, 0xFFFFFFFFu, 0, -90, ColorRGBAf(1, 1, 1, 1), 1, -1, Vector4f()}, // a fifth
        {kLightDirectional, 0xFFFFFFFFu, -90, 0, ColorRGBAf(1, 1, 1, 1), 1, -1, Vector4f()}, // a sixth
    };
    std::vector<int> made;
    for (const auto& l : lights)
    {
        GameObject& go = NewGameObjectWithTransform();
        static_cast<Transform*>(go.QueryComponentTransform())
            ->SetRotation(EulerToQuaternion(Vector3f(l.pitch, l.yaw, 0.0f) * 0.017453292f));
        Light& light = Produce<Light>(kClassID_Light);
        // IDs are kept so that the lights can be destroyed one by one before the last cull, while
        // their GameObjects stay.
        made.push_back(light.GetInstanceID());
        GameObject::AddComponentInternal(go, light);
        light.Reset();
        light.SetType(l.type);
        light.SetColor(l.colour);
        light.SetIntensity(l.intensity);
        light.GetWritableLightData().m_CullingMask = l.mask;
        light.Precalc();
        go.Activate();
        light.AwakeFromLoad(0);
    }
    SetValidatedColorSpaceQuery(&TreeLightColorSpace);
    CullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    for (int space : {kGammaColorSpace, kLinearColorSpace})
    {
        g_TreeLightColorSpace = space;
        GetITerrainManager()->CullAllTerrains(&camera, parameters);
        camera.GetIntermediateRenderers().Clear(0);
        const std::vector<Vector4f> directions = GlobalVectors("_TerrainTreeLightDirections");
        const std::vector<Vector4f> colours = GlobalVectors("_TerrainTreeLightColors");
        ASSERT_EQ(4u, directions.size());
        ASSERT_EQ(4u, colours.size());
        for (const auto& l : lights)
        {
            if (l.slot < 0)
                continue;
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(l.direction[c], directions[(size_t)l.slot][c], 1e-5f) << l.slot << " " << c;
            // The intensity scales all four channels: (0.5, 0.25, 1, 1) at intensity 2 becomes (1,
            // 0.5, 2, 2). In linear space red, green and blue are converted after this scaling,
            // while alpha stays as it is.
            ColorRGBAf expected(l.colour.r * l.intensity, l.colour.g * l.intensity, l.colour.b * l.intensity,
                                l.colour.a * l.intensity);
            if (space == kLinearColorSpace)
                expected = ColorRGBAf(GammaToLinearSpace(expected.r), GammaToLinearSpace(expected.g),
                                      GammaToLinearSpace(expected.b), expected.a);
            const Vector4f got = colours[(size_t)l.slot];
            EXPECT_NEAR(expected.r, got.x, 1e-4f) << space << " " << l.slot;
            EXPECT_NEAR(expected.g, got.y, 1e-4f) << space << " " << l.slot;
            EXPECT_NEAR(expected.b, got.z, 1e-4f) << space << " " << l.slot;
            EXPECT_NEAR(expected.a, got.w, 1e-4f) << space << " " << l.slot;
        }
    }
    // Reads what the last pass of the loop left behind, so linear space has to stay the last entry
    // of the list. The fourth light's 0.5 at intensity 1 turns into ((0.5 + 0.055) / 1.055) ^ 2.4,
    // about 0.214.
    EXPECT_NEAR(0.2140411f, GlobalVectors("_TerrainTreeLightColors")[3].x, 1e-4f) << "0.5 in linear space";
    SetValidatedColorSpaceQuery(nullptr);

    // Without lights every slot is zero again.
    for (int id : made)
        if (Object* light = Object::IDToPointer(id))
            DestroySingleObject(light);
    GetITerrainManager()->CullAllTerrains(&camera, parameters);
    camera.GetIntermediateRenderers().Clear(0);
    for (const char* name : {"_TerrainTreeLightDirections", "_TerrainTreeLightColors"})
    {
        const std::vector<Vector4f> values = GlobalVectors(name);
        // The arrays keep their four entries and are filled with zeros. Leaving them untouched
        // would keep the destroyed lights shining on the trees.
        ASSERT_EQ(4u, values.size()) << name;
        for (const Vector4f& v : values)
            EXPECT_EQ(Vector4f(0, 0, 0, 0), v) << name;
    }
    if (ownManager)
        LightManager::CleanupClass();
}

// A box tree's side (x 0, y 0..1, z -0.5..0.5) in one colour: seen from aside, its depth shows.
Mesh& NewSideTreeMesh(std::vector<int>& objects, const ColorRGBA32& colour)
{
    // Reuses the colours and triangles of the usual tree mesh and replaces just the positions,
    // which are given in the same order around the quad. The bounds are set again to the same unit
    // box, so the prototype gets the same size as before.
    Mesh& mesh = NewTreeMesh(objects, colour);
    const Vector3f positions[4] = {Vector3f(0, 0, -0.5f), Vector3f(0, 0, 0.5f), Vector3f(0, 1, 0.5f), Vector3f(0, 1, -0.5f)};
    mesh.SetVertices(positions, 4);
    mesh.SetBounds(AABB(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    return mesh;
}

// Billboard corners spread from the tree's position along the camera's right (x) and up (y) axes by
// the second texture coordinates; the shader's other work (the texture) is left out.
uint32_t BuildBillboardProgram(ApiGLES& api)
{
    // The corner is added straight to x and y. This holds because the test's camera looks along +z
    // without any turn, so its right and up axes are the world's own.
    const char* vs = "attribute vec4 pos;\nattribute vec4 col;\nattribute vec2 corner;\nuniform mat4 m;\nvarying vec4 c;\n"
                     "void main() { c = col; gl_Position = m * vec4(pos.xyz + vec3(corner, 0.0), 1.0); }\n";
    // The corner comes in the second texture coordinates' location.
    return realdraw::BuildProgram(api, vs, realdraw::kVaryingColorFragment, {{0, "pos"}, {1, "col"}, {4, "corner"}});
}

// A tree's vertices scaled and pulled toward its squash plane (through its root, normal along the
// camera's view) by the renderer's "_SquashAmount", as tree shaders do.
uint32_t BuildSquashProgram(ApiGLES& api)
{
    // The part of a vertex along the plane's normal is shortened to the squash amount. At 1
    // nothing is taken away, and at 0 the tree would be flat. With the normal along z and a squash
    // of 0.52, a vertex at z 1 after scaling ends up at 0.52.
    const char* vs = "attribute vec4 pos;\nattribute vec4 col;\nuniform mat4 m;\nuniform vec4 scale;\nuniform vec4 plane;\n"
                     "uniform float squash;\nvarying vec4 c;\n"
                     "void main() { c = col; vec3 p = pos.xyz * scale.xyz; p -= plane.xyz * dot(p, plane.xyz) * (1.0 - squash);"
                     " gl_Position = m * vec4(p, 1.0); }\n";
    return realdraw::BuildProgram(api, vs, realdraw::kVaryingColorFragment, {{0, "pos"}, {1, "col"}});
}

Vector4f SheetVector(const ShaderPropertySheet& sheet, const char* name)
{
    // A missing name gives a zero vector, which a check on the expected value then reports as a
    // difference.
    const int i = sheet.FindVectorPropertyIndex(ShaderPropertySheet::FastPropertyName(name));
    return i >= 0 ? sheet.GetVector(sheet.GetPropertyOffset(i)) : Vector4f(0, 0, 0, 0);
}

// The columns of one pixel row holding the colour (red or green).
int CountedWidth(const std::vector<uint8_t>& pixels, int size, int row, bool green)
{
    // Adds up matching pixels and does not measure from the first to the last, so a gap in the
    // shape would make the result smaller.
    int n = 0;
    for (int x = 0; x < size; ++x)
    {
        const realdraw::Pixel p = realdraw::At(pixels, size, x, row);
        n += green ? (p.g > 200 && p.r < 50) : (p.r > 200 && p.g < 50);
    }
    return n;
}

TEST_F(TreePixelTest, FarTreesDrawAsBillboardsAndTreesCrossingTheBillboardDistanceSquashIn)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    const uint32_t billboardProgram = BuildBillboardProgram(api);
    const uint32_t squashProgram = BuildSquashProgram(api);
    ASSERT_NE(0u, billboardProgram);
    ASSERT_NE(0u, squashProgram);
    m_Program = billboardProgram;
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(data->GetInstanceID());
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(100, 10, 100));
    dynamic_array<TreePrototype> prototypes(kMemTempAlloc);
    TreePrototype p;
    p.prefab = PPtr<GameObject>(&NewTreePrefab(m_Objects, NewSideTreeMesh(m_Objects, ColorRGBA32(255, 0, 0, 255))));
    prototypes.push_back(p);
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.SetTreePrototypes(prototypes);
    // From the camera at z 0: whole at 30, squashed at 60 (billboard distance 50, cross-fade 20), a
    // green billboard at 80.
    for (float z : {0.3f, 0.6f, 0.8f})
    {
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0, z);
        tree.widthScale = 2.0f;
        tree.heightScale = 3.0f;
        // Only the tree in the distance is tinted green. The program takes its colour from the
        // mesh, so green pixels show that the tree's own colour was written into the billboard's
        // vertices.
        tree.color = z > 0.7f ? ColorRGBA32(0, 255, 0, 255) : ColorRGBA32(255, 255, 255, 255);
        ASSERT_TRUE(trees.AddTree(tree));
    }
    GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(go->GetInstanceID());
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(transform->GetInstanceID());
    GameObject::AddComponentInternal(*go, *transform);
    transform->Reset();
    transform->AwakeFromLoad(1);
    transform->SetPosition(Vector3f(50, 1, 0));
    Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(camera->GetInstanceID());
    GameObject::AddComponentInternal(*go, *camera);
    camera->Reset();

    // Held by pointer so that it can be destroyed at a chosen point at the end, after the camera
    // has dropped its queued renderers and before the fixture destroys the database.
    std::unique_ptr<TreeRenderer> renderer(new TreeRenderer(trees, Vector3f(0, 0, 0)));
    renderer->Render(camera, 2000.0f, 50.0f, 20.0f, 0);
    ASSERT_EQ(2u, renderer->GetFullTrees().size());
    // A single far tree may sit in a cell with its own mesh or among the loose ones. Both kinds of
    // mesh are laid out alike, so whichever exists is drawn.
    Mesh* billboards = !renderer->GetBillboardNodes().empty() ? (Mesh*)renderer->GetBillboardNodes()[0]->mesh
                                                               : (renderer->GetLooseMeshCount() > 0 ? renderer->GetLooseMesh(0) : nullptr);
    ASSERT_NE(nullptr, billboards) << "the far tree is a billboard";
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));

    // The billboard, seen along +z: x 42..58 and y -1..7 fill the view.
    {
        // Maps x to (x - 50) / 8 and y to (y - 3) / 4. The column for z is zero, which puts
        // everything at depth 0, so a tree 80 units away is not clipped.
        const float m[16] = {1.0f / 8, 0, 0, 0, 0, 1.0f / 4, 0, 0, 0, 0, 0, 0, -50.0f / 8, -3.0f / 4, 0, 1};
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        channels.Bind(kShaderChannelTexCoord1, (VertexComponent)(kVertexCompTexCoord0 + 1));
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        api.BindProgram(billboardProgram);
        api.glUniformMatrix4fv(api.glGetUniformLocation(billboardProgram, "m"), 1, GL_FALSE, m);
        DrawUtil::DrawMeshRaw(channels, *billboards, 0, 0, nullptr);
        const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
        ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
        const TreeDatabase::Prototype& q = trees.GetRuntimePrototypes()[0];
        // Width 2 x half the tree's width either side of x 50: 8 pixels a unit.
        const float expectedWidth = q.treeWidth * 2.0f * 4.0f;
        // Picks the row halfway up the visible tree. The view starts at y -1 and has 8 pixels a
        // unit upward, so for a visible height of 1 the middle at 1.5 is (1.5 + 1) * 8, which is
        // row 20.
        const int row = (int)((3.0f * q.treeVisibleHeight * 0.5f + 1.0f) * 8.0f);
        EXPECT_NEAR(expectedWidth, (float)CountedWidth(pixels, kSize, row, true), 2.0f);
        const realdraw::Pixel centre = realdraw::At(pixels, kSize, kSize / 2, row);
        EXPECT_GT(centre.g, 200) << "the billboard stands at the far tree";
        const realdraw::Pixel above = realdraw::At(pixels, kSize, kSize / 2, kSize - 2);
        EXPECT_LT(above.g, 50) << "and ends at its top";
    }

    // The two whole trees seen from aside (z across, y up): the one past the billboard distance is
    // pulled in toward its plane.
    const std::vector<BaseRenderer*> queued = WholeTrees(*renderer);
    ASSERT_EQ(2u, queued.size());
    int widths[2] = {0, 0};
    for (size_t k = 0; k < 2; ++k)
    {
        BaseRenderer* r = queued[k];
        const ShaderPropertySheet* sheet = r->GetRendererData().customProperties;
        ASSERT_NE(nullptr, sheet);
        const int squashIndex = sheet->FindPropertyIndex(ShaderPropertySheet::FastPropertyName("_SquashAmount"),
                                                         ShaderPropertySheet::kShaderPropFloat);
        ASSERT_GE(squashIndex, 0);
        const float squash = sheet->GetFloat(sheet->GetPropertyOffset(squashIndex));
        const Vector4f scale = SheetVector(*sheet, "_TreeInstanceScale");
        const Vector4f plane = SheetVector(*sheet, "_SquashPlaneNormal");
        // Turns the view to the side: z goes to x at a half and the tree's own x is dropped, so
        // the width on the screen is the tree's depth. Height is mapped as for the billboard. The
        // tree's place on the terrain is left out, so both trees are drawn around the middle.
        const float m[16] = {0, 0, 0, 0, 0, 1.0f / 4, 0, 0, 1.0f / 2, 0, 0, 0, 0, -3.0f / 4, 0, 1};
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        BaseRenderer* one[1] = {r};
        RenderNodeQueue queue(kMemTempAlloc);
        AddRenderersToRenderNodeQueue(one, 1, queue);
        ASSERT_EQ(1u, (unsigned)queue.GetNodeCount());
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        api.BindProgram(squashProgram);
        api.glUniformMatrix4fv(api.glGetUniformLocation(squashProgram, "m"), 1, GL_FALSE, m);
        // The test's program knows nothing of property sheets, so the values read from the tree's
        // sheet are passed on by hand. The picture thus depends on what the renderer wrote for
        // this very tree.
        api.glUniform4fv(api.glGetUniformLocation(squashProgram, "scale"), 1, scale.GetPtr());
        api.glUniform4fv(api.glGetUniformLocation(squashProgram, "plane"), 1, plane.GetPtr());
        api.glUniform1fv(api.glGetUniformLocation(squashProgram, "squash"), 1, &squash);
        queue.GetNode(0).renderCallback(queue, 0, channels, 0);
        const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
        ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
        queue.Cleanup();
        widths[k] = CountedWidth(pixels, kSize, kSize / 4, false); // y 1.5, halfway up
    }
    // The order of the full list is not taken for granted. Tree 0 is the one at 30 units, so the
    // widths are assigned by tree index.
    const uint32_t nearIndex = renderer->GetFullTrees()[0] == 0 ? 0 : 1;
    const int whole = widths[nearIndex], squashed = widths[1 - nearIndex];
    // The mesh is 1 deep, scaled by 2, and the 64 pixels show 4 units, so the whole tree is 2 * 16
    // = 32 pixels wide. The tree at 60 is halfway through the fade with a squash of 0.52, which
    // gives about 17.
    EXPECT_NEAR(32, whole, 2) << "the near tree keeps its depth";
    EXPECT_NEAR(0.52f * 32, (float)squashed, 2.0f) << "the tree in the cross-fade is squashed in";
    // The camera's queued renderers are cleared while the tree renderer they came from is still
    // there; after the reset they could refer to meshes that no longer exist.
    camera->GetIntermediateRenderers().Clear(0);
    renderer.reset();
}

TEST_F(TreePixelTest, TheImposterCameraClearsItsTextureOnTheDeviceAndKeepsItWhileTheViewHolds)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    const bool ownContext = g_SharedPassContext == nullptr;
    ShaderPassContextInitialize();
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(data->GetInstanceID());
    data->GetHeightmap().SetResolution(33);
    dynamic_array<TreePrototype> prototypes(kMemTempAlloc);
    TreePrototype p;
    p.prefab = PPtr<GameObject>(&NewTreePrefab(m_Objects, NewTreeMesh(m_Objects, ColorRGBA32(255, 0, 0, 255))));
    prototypes.push_back(p);
    data->GetTreeDatabase().SetTreePrototypes(prototypes);
    GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(go->GetInstanceID());
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(transform->GetInstanceID());
    GameObject::AddComponentInternal(*go, *transform);
    transform->Reset();
    transform->AwakeFromLoad(1);
    Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(camera->GetInstanceID());
    GameObject::AddComponentInternal(*go, *camera);
    camera->Reset();
    {
        // The inner block ends the imposter's life before the pass context is cleaned up and
        // before the fixture destroys the tree database it refers to.
        ImposterRenderTexture imposter(data->GetTreeDatabase());
        ASSERT_TRUE(imposter.IsSupported());
        EXPECT_TRUE(imposter.UpdateImposters(*camera));
        RenderTexture* texture = imposter.GetTexture();
        ASSERT_NE(nullptr, texture);
        EXPECT_TRUE(texture->IsCreated());
        // The same view a second time must not draw again. This holds here with a texture that
        // really exists on the device, and no other call comes in between.
        EXPECT_FALSE(imposter.UpdateImposters(*camera)) << "the texture on the device holds the strips";
        // Makes the imposter texture the render target, so that the pixels are read from it and
        // not from the test's own target. Setting null afterwards restores the usual one.
        ASSERT_TRUE(RenderTexture::SetActive(texture));
        const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, 4, 4);
        RenderTexture::SetActive(nullptr);
        ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
        // Cleared to the background (0.2, 0.2, 0.2, 0); the prototype's material has no billboard
        // version here, so it adds nothing.
        const realdraw::Pixel corner = realdraw::At(pixels, 4, 1, 1);
        // 0.2 * 255 = 51. An alpha of zero keeps the empty parts of a strip apart from the tree
        // drawn on it.
        EXPECT_NEAR(51, corner.r, 2);
        EXPECT_NEAR(51, corner.g, 2);
        EXPECT_NEAR(51, corner.b, 2);
        EXPECT_EQ(0, corner.a);
    }
    if (ownContext)
        ShaderPassContextCleanup();
}

// Mesh nodes draw red; billboard nodes ("board" 1) are stretched over their shape coordinates (a
// unit square standing on the tree) in green.
uint32_t BuildTreeAndBillboardProgram(ApiGLES& api)
{
    // One program serves both kinds of node through the "board" switch. At 0 the position is used
    // as it is and drawn red; at 1 the shape coordinates, from 0 to 1, spread the point into a
    // quad centred in x and standing on the root, drawn green.
    const char* vs = "attribute vec4 pos;\nattribute vec2 shape;\nuniform mat4 m;\nuniform float board;\nvarying vec4 c;\n"
                     "void main() { vec3 p = pos.xyz + board * vec3(shape.x - 0.5, shape.y, 0.0);\n"
                     "  c = vec4(1.0 - board, board, 0.0, 1.0); gl_Position = m * vec4(p, 1.0); }\n";
    return realdraw::BuildProgram(api, vs, realdraw::kVaryingColorFragment, {{0, "pos"}, {3, "shape"}});
}

// A LOD prefab: level 0 a red box mesh, level 1 (the last) a billboard child.
GameObject& NewLODTreePrefab(std::vector<int>& objects)
{
    // Starts from the ordinary box prefab, whose MeshRenderer becomes level 0, and hangs a child
    // with the billboard below it. The group is filled last, once both renderers it refers to
    // exist.
    GameObject& go = NewTreePrefab(objects, NewTreeMesh(objects, ColorRGBA32(255, 0, 0, 255)));
    GameObject* child = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(child->GetInstanceID());
    child->Reset();
    Transform* t = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(t->GetInstanceID());
    GameObject::AddComponentInternal(*child, *t);
    t->Reset();
    t->AwakeFromLoad(1);
    t->SetParent(static_cast<Transform*>(go.QueryComponentTransform()));
    BillboardRenderer* billboard =
        static_cast<BillboardRenderer*>(Object::Produce(kClassID_BillboardRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(billboard->GetInstanceID());
    GameObject::AddComponentInternal(*child, *billboard);
    billboard->Reset();
    BillboardAsset* asset = static_cast<BillboardAsset*>(Object::Produce(kClassID_BillboardAsset, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(asset->GetInstanceID());
    asset->SetWidth(1.0f);
    asset->SetHeight(1.0f);
    dynamic_array<Vector2f> corners(kMemTempAlloc);
    for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
        corners.push_back(v);
    asset->SetVertices(corners);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    // Two triangles over the four corners above, which run round the unit square, so the billboard
    // covers the whole of it.
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        indices.push_back(i);
    asset->SetIndices(indices);
    dynamic_array<Vector4f> images(kMemTempAlloc);
    images.push_back(Vector4f(0, 0, 1, 1));
    asset->SetImages(images);
    Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(material->GetInstanceID());
    material->Reset();
    asset->SetMaterial(PPtr<Material>(material));
    billboard->SetBillboard(PPtr<BillboardAsset>(asset));
    LODGroup* group = static_cast<LODGroup*>(Object::Produce(kClassID_LODGroup, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(group->GetInstanceID());
    GameObject::AddComponentInternal(go, *group);
    group->Reset();
    std::vector<LODGroup::LOD> levels(2);
    // Level 0 holds down to half the screen's height and level 1 down to a hundredth. Below that
    // no level is chosen and the tree is not drawn, which the farthest camera of the test relies
    // on.
    levels[0].screenRelativeHeight = 0.5f;
    levels[1].screenRelativeHeight = 0.01f;
    LODGroup::LODRenderer mesh, board;
    mesh.renderer = PPtr<Renderer>(go.QueryComponent<MeshRenderer>());
    board.renderer = PPtr<Renderer>(billboard);
    levels[0].renderers.push_back(mesh);
    levels[1].renderers.push_back(board);
    group->SetLODArray(levels);
    return go;
}

// LOD selection refreshes a camera's levels only when time has moved on.
class SteppingClock : public IUtilityPlayerServices
{
public:
    std::string GetPlayerSettingsString(const char*) override { return std::string(); }
    std::string GetPersistentDataPath() override { return std::string(); }
    std::string GetTemporaryCachePath() override { return std::string(); }
    // Each call moves the time on by one second, so the first returns 11 and no two calls agree. A
    // clock standing still would leave the levels chosen for an earlier camera position in force.
    double GetTimeSinceStartup() override { return now += 1.0; }
    double now = 10.0;
};

// Installs the terrain module (the camera's cull reaches trees through it) and the clock for one test.
struct TerrainModuleScope
{
    // The clock is a member, so it is fully built before this body hands out its address. The
    // destructor's body takes that address back before the member goes, and undoes the two steps
    // in reverse order.
    TerrainModuleScope()
    {
        InitializeTerrainModule();
        SetUtilityPlayerServices(&clock);
    }
    ~TerrainModuleScope()
    {
        SetUtilityPlayerServices(nullptr);
        CleanupTerrainModule();
    }
    SteppingClock clock;
};

// Here the camera's own culling is used, not a direct call to the tree renderer, so the level is
// chosen as in a real frame. The nodes are then drawn and the colours counted: red for the mesh,
// green for the billboard.
TEST_F(TreePixelTest, ALODTreeShowsItsMeshNearAndItsBillboardInItsLastLevel)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = BuildTreeAndBillboardProgram(api);
    ASSERT_NE(0u, m_Program);
    // As a local of the test, the module is taken down when the body ends, on an early return from
    // a failed assertion too.
    TerrainModuleScope module;
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(data->GetInstanceID());
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(100, 10, 100));
    dynamic_array<TreePrototype> prototypes(kMemTempAlloc);
    TreePrototype p;
    p.prefab = PPtr<GameObject>(&NewLODTreePrefab(m_Objects));
    prototypes.push_back(p);
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.SetTreePrototypes(prototypes);
    // Makes sure the prefab was recognised as a LOD tree. As a legacy tree it would run through
    // other lists, and the checks below would fail for an unclear reason.
    ASSERT_EQ(TreeDatabase::Prototype::kLODTree, trees.GetRuntimePrototypes()[0].kind);
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.5f);
    ASSERT_TRUE(trees.AddTree(tree));

    GameObject* terrainObject = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(terrainObject->GetInstanceID());
    terrainObject->Reset();
    Transform* terrainTransform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(terrainTransform->GetInstanceID());
    GameObject::AddComponentInternal(*terrainObject, *terrainTransform);
    terrainTransform->Reset();
    terrainTransform->AwakeFromLoad(1);
    Terrain* terrain = static_cast<Terrain*>(Object::Produce(kClassID_Terrain, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(terrain->GetInstanceID());
    GameObject::AddComponentInternal(*terrainObject, *terrain);
    terrain->SetTerrainData(PPtr<TerrainData>(data));
    terrain->SetDrawHeightmap(false);
    terrainObject->Activate();
    terrain->AwakeFromLoad(0);

    GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(go->GetInstanceID());
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(transform->GetInstanceID());
    GameObject::AddComponentInternal(*go, *transform);
    transform->Reset();
    transform->AwakeFromLoad(1);
    Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(camera->GetInstanceID());
    GameObject::AddComponentInternal(*go, *camera);
    camera->Reset();
    go->Activate();

    // The world around the tree at (50, 0, 50), 4 units across, mapped onto the view.
    Matrix4x4f world;
    world.SetIdentity();
    // Maps x to (x - 50) / 2 and y to (y - 1) / 2, so the view shows x from 48 to 52 and y from -1
    // to 3. Depth is flattened to 0, so nothing is clipped wherever the culling camera stands.
    world.Get(0, 0) = 0.5f;
    world.Get(1, 1) = 0.5f;
    world.Get(2, 2) = 0.0f;
    world.Get(0, 3) = -25.0f;
    world.Get(1, 3) = -0.5f;
    // Culls and draws the trees the camera at z sees; the counts of red (mesh) and green (billboard) pixels.
    std::vector<BaseRenderer*> visible;
    auto draw = [&](float cameraZ, size_t& red, size_t& green) {
        transform->SetPosition(Vector3f(50, 0.5f, cameraZ));
        visible.clear();
        {
            // The cull results live just within this block. The renderer pointers taken from them
            // stay usable, because the renderers belong to the terrain's tree renderer and not to
            // the results.
            CullResults results;
            camera->Cull(results, false);
            ASSERT_TRUE(results.isValid);
            const IndexList& list = results.sceneCullingOutput.visible[kTreeRenderers];
            // The visible list holds indices into the array of tree nodes and not the nodes
            // themselves, so each one has to be looked up.
            for (int i = 0; i < list.size; ++i)
                visible.push_back(results.treeSceneNodes[(size_t)list.indices[i]].renderer);
        }
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
        AddRenderersToRenderNodeQueue(visible.data(), (unsigned)visible.size(), m_Queue);
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        api.BindProgram(m_Program);
        for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = m_Queue.GetNode(i);
            ASSERT_NE(nullptr, node.renderCallback);
            Matrix4x4f m;
            // The node's own matrix places the tree in the world, and the fixed view is applied on
            // top. Unlike in the tests above, the tree's position therefore counts in the picture,
            // which is what lets two trees stand side by side.
            MultiplyMatrices4x4(world, node.rendererData.transformInfo.worldMatrix, m);
            api.BindProgram(m_Program);
            api.glUniformMatrix4fv(api.glGetUniformLocation(m_Program, "m"), 1, GL_FALSE, m.GetPtr());
            // The two kinds of node are told apart by their draw callback, since the queue carries
            // no colour or level that the test could go by.
            const float board = node.renderCallback == &BillboardRenderer_Render ? 1.0f : 0.0f;
            api.glUniform1fv(api.glGetUniformLocation(m_Program, "board"), 1, &board);
            node.renderCallback(m_Queue, i, channels, 0);
        }
        const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
        ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
        // The queue belongs to the fixture and is filled again by the next call, so it has to be
        // emptied or the old nodes would be drawn a second time.
        m_Queue.Cleanup();
        red = green = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            red += pixels[i] > 200 && pixels[i + 1] < 50 ? 1 : 0;
            green += pixels[i + 1] > 200 && pixels[i] < 50 ? 1 : 0;
        }
    };
    const struct
    {
        // The tree is 1 unit high and stands at z 50, so the cameras are 1, 20 and 550 units away.
        // Its share of the screen falls from above a half, to between a half and a hundredth, to
        // below a hundredth.
        float cameraZ;
        bool mesh, billboard;
    } cases[] = {{49.0f, true, false}, {30.0f, false, true}, {-500.0f, false, false}};
    size_t red = 0, green = 0;
    for (const auto& c : cases)
    {
        draw(c.cameraZ, red, green);
        EXPECT_EQ(c.mesh, red > 0) << "camera at z " << c.cameraZ;
        EXPECT_EQ(c.billboard, green > 0) << "camera at z " << c.cameraZ;
    }

    // A second tree added (as a script adds one) is drawn by the next frame's culling, by renderers
    // taken into the lists beside the first tree's, which stay.
    draw(49.0f, red, green);
    // Kept before the second tree is added, as the measure for the comparison afterwards.
    const size_t oneTree = red;
    const std::vector<BaseRenderer*> before = visible;
    ASSERT_EQ(1u, before.size());
    // The new tree stands at x 51, one unit beside the first. The quads are one unit wide, so they
    // touch without overlapping and both fit in the view. The red area should thus roughly double,
    // and the check asks for more than one and a half times as much.
    tree.position = Vector3f(0.51f, 0, 0.5f);
    ASSERT_TRUE(trees.AddTree(tree));
    Terrain::Renderer* set = terrain->GetRenderer(camera, false);
    ASSERT_TRUE(set != nullptr && set->trees != nullptr);
    EXPECT_FALSE(set->trees->NeedsRepopulate()) << "taken in, not rebuilt";
    // Two trees with two levels each make four nodes. The check comes before the next cull, so it
    // shows that AddTree itself extended the lists.
    EXPECT_EQ(4u, set->trees->GetLODNodes().size());
    draw(49.0f, red, green);
    EXPECT_GT(red, oneTree + oneTree / 2) << "the added tree is drawn";
    ASSERT_EQ(2u, visible.size());
    EXPECT_EQ(before[0], visible[0]) << "the first tree keeps its renderer";
}
} // namespace TreeRendererTests
