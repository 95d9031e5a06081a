// Legacy trees as a camera sees them: the frame's distances, which trees are queued whole (within
// the billboard distance, in the view, the full-tree test strict) through the terrain manager's cull,
// the per-tree shader values, and the queued trees drawn on llvmpipe.
#include <cmath>
#include <vector>

#include "Camera/RenderNodePixelFixture.h"
#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Terrain/TreeInstanceRenderers.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Support/LiveObjects.h"
#include "TerrainTestSupport.h"

namespace TreeRendererTests
{
using TerrainTestSupport::TerrainTest;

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

// Trees of one legacy prototype (a unit box standing on y 0) on a flat 100 x 100 terrain.
Mesh& NewTreeMesh(std::vector<int>& objects, const ColorRGBA32& colour)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(mesh->GetInstanceID());
    const Vector3f positions[4] = {Vector3f(-0.5f, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 0), Vector3f(-0.5f, 1, 0)};
    const ColorRGBA32 colours[4] = {colour, colour, colour, colour};
    mesh->SetVertices(positions, 4);
    mesh->SetColors(colours, 4);
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh->SetBounds(AABB(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    return *mesh;
}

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

TEST_F(TreeRendererTest, TheCullQueuesWholeTreesWithinTheBillboardDistanceInViewWithTheirValues)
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
    // The camera stands at (50, 1, 0) looking along +z; the billboard distance is 50.
    const struct
    {
        float x, z;
        bool whole;
    } placed[] = {{0.5f, 0.2f, true}, {0.5f, 0.49f, true}, {0.5f, 0.5f, false}, {0.5f, 0.9f, false}, {0.1f, 0.05f, false}};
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
    terrain.SetTreeDistance(2000.0f);
    terrain.SetDrawHeightmap(false);
    Camera& camera = NewCamera();
    static_cast<Transform*>(camera.GetGameObject()->QueryComponentTransform())->SetPosition(Vector3f(50, 1, 0));
    CullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    GetITerrainManager()->CullAllTerrains(&camera, parameters);
    Terrain::Renderer* set = terrain.GetRenderer(&camera, false);
    ASSERT_NE(nullptr, set);
    ASSERT_NE(nullptr, set->trees);
    std::vector<uint32_t> whole(set->trees->GetFullTrees().begin(), set->trees->GetFullTrees().end());
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 5; ++i)
        if (placed[i].whole)
            expected.push_back(i);
    std::sort(whole.begin(), whole.end());
    EXPECT_EQ(expected, whole);

    const IntermediateRenderers& queued = camera.GetIntermediateRenderers();
    ASSERT_EQ(expected.size(), queued.GetSceneNodes().size());
    BaseRenderer* r = queued.GetSceneNodes()[0].renderer;
    const ShaderPropertySheet* sheet = r->GetRendererData().customProperties;
    ASSERT_NE(nullptr, sheet);
    const int scale = sheet->FindVectorPropertyIndex(ShaderPropertySheet::FastPropertyName("_TreeInstanceScale"));
    ASSERT_GE(scale, 0);
    EXPECT_EQ(Vector4f(2, 3, 2, 1), sheet->GetVector(sheet->GetPropertyOffset(scale)));
    // Placed at the tree, its box scaled by the tree.
    EXPECT_NEAR(3.0f, r->GetTransformInfo().worldAABB.m_Extent.y * 2.0f, 1e-4f);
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
    EXPECT_TRUE(camera.GetIntermediateRenderers().GetSceneNodes().empty());
    camera.GetIntermediateRenderers().Clear(0);
}

struct TreePixelClasses
{
    static void Register() { TerrainTestSupport::RegisterTerrainClasses(); }
    static void Cleanup()
    {
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
};

class TreeObjects
{
protected:
    void DestroyObjects()
    {
        GetRendererScene().GetIntermediateRenderers().Clear(0);
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
    }
    std::vector<int> m_Objects;
};

using TreePixelTest = realdraw::RenderNodePixelTest<TreeObjects, TreePixelClasses>;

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

    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    renderer.Render(camera, 2000.0f, 50.0f, 5.0f, 0);
    ASSERT_EQ(1u, renderer.GetFullTrees().size());

    // The tree mesh's own space: x across, y up, 1/2 unit a pixel around the centre.
    const float m[16] = {1.0f / 2, 0, 0, 0, 0, 1.0f / 2, 0, 0, 0, 0, 1.0f / 2, 0, 0, -0.25f, 0, 1};
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    std::vector<BaseRenderer*> renderers;
    for (const SceneNode& node : camera->GetIntermediateRenderers().GetSceneNodes())
        renderers.push_back(node.renderer);
    AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), m_Queue);
    ASSERT_EQ(renderers.size(), (size_t)m_Queue.GetNodeCount());
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    api.BindProgram(m_Program);
    api.glUniformMatrix4fv(api.glGetUniformLocation(m_Program, "m"), 1, GL_FALSE, m);
    for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
    {
        ASSERT_NE(nullptr, m_Queue.GetNode(i).renderCallback);
        m_Queue.GetNode(i).renderCallback(m_Queue, i, channels, 0);
    }
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
    m_Queue.Cleanup();
    camera->GetIntermediateRenderers().Clear(0);
    bool red = false, green = false;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        red = red || (pixels[i] > 200 && pixels[i + 1] < 50);
        green = green || (pixels[i + 1] > 200 && pixels[i] < 50);
    }
    EXPECT_TRUE(red) << "the near tree drew";
    EXPECT_FALSE(green) << "the tree past the billboard distance did not";
}

// Mesh nodes draw red; billboard nodes ("board" 1) are stretched over their shape coordinates (a
// unit square standing on the tree) in green.
uint32_t BuildTreeAndBillboardProgram(ApiGLES& api)
{
    const char* vs = "attribute vec4 pos;\nattribute vec2 shape;\nuniform mat4 m;\nuniform float board;\nvarying vec4 c;\n"
                     "void main() { vec3 p = pos.xyz + board * vec3(shape.x - 0.5, shape.y, 0.0);\n"
                     "  c = vec4(1.0 - board, board, 0.0, 1.0); gl_Position = m * vec4(p, 1.0); }\n";
    const char* fs = "precision mediump float;\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n";
    uint32_t v = gles::CreateShader(api, gl::kVertexShader, vs);
    uint32_t f = gles::CreateShader(api, gl::kFragmentShader, fs);
    if (!gles::CheckShader(api, v) || !gles::CheckShader(api, f))
        return 0;
    uint32_t program = gles::CreateGraphicsProgram(api, v, 0, 0, 0, f);
    api.glBindAttribLocation(program, 0, "pos");
    api.glBindAttribLocation(program, 3, "shape");
    gles::LinkProgram(api, program);
    gles::DeleteShader(api, v);
    gles::DeleteShader(api, f);
    return gles::CheckProgram(api, program) ? program : 0;
}

// A LOD prefab: level 0 a red box mesh, level 1 (the last) a billboard child.
GameObject& NewLODTreePrefab(std::vector<int>& objects)
{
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
    double GetTimeSinceStartup() override { return now += 1.0; }
    double now = 10.0;
};

// Installs the terrain module (the camera's cull reaches trees through it) and the clock for one test.
struct TerrainModuleScope
{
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

TEST_F(TreePixelTest, ALODTreeShowsItsMeshNearAndItsBillboardInItsLastLevel)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = BuildTreeAndBillboardProgram(api);
    ASSERT_NE(0u, m_Program);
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
    world.Get(0, 0) = 0.5f;
    world.Get(1, 1) = 0.5f;
    world.Get(2, 2) = 0.0f;
    world.Get(0, 3) = -25.0f;
    world.Get(1, 3) = -0.5f;
    const struct
    {
        float cameraZ;
        bool mesh, billboard;
    } cases[] = {{49.0f, true, false}, {30.0f, false, true}, {-500.0f, false, false}};
    for (const auto& c : cases)
    {
        transform->SetPosition(Vector3f(50, 0.5f, c.cameraZ));
        std::vector<BaseRenderer*> visible;
        {
            CullResults results;
            camera->Cull(results, false);
            ASSERT_TRUE(results.isValid);
            const IndexList& list = results.sceneCullingOutput.visible[kTreeRenderers];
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
            MultiplyMatrices4x4(world, node.rendererData.transformInfo.worldMatrix, m);
            api.BindProgram(m_Program);
            api.glUniformMatrix4fv(api.glGetUniformLocation(m_Program, "m"), 1, GL_FALSE, m.GetPtr());
            const float board = node.renderCallback == &BillboardRenderer_Render ? 1.0f : 0.0f;
            api.glUniform1fv(api.glGetUniformLocation(m_Program, "board"), 1, &board);
            node.renderCallback(m_Queue, i, channels, 0);
        }
        const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
        ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
        m_Queue.Cleanup();
        bool red = false, green = false;
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            red = red || (pixels[i] > 200 && pixels[i + 1] < 50);
            green = green || (pixels[i + 1] > 200 && pixels[i] < 50);
        }
        EXPECT_EQ(c.mesh, red) << "camera at z " << c.cameraZ;
        EXPECT_EQ(c.billboard, green) << "camera at z " << c.cameraZ;
    }
}
} // namespace TreeRendererTests
