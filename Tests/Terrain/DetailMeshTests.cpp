// Detail patch meshes: dithered instance counts, determinism, the vertex limit, placement on the
// surface and the prototypes that cannot be drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Terrain/WindZone.h"
#include "Support/LogCapture.h"
#include "TerrainTestSupport.h"

namespace
{
using TerrainTestSupport::TerrainTest;

// Builds detail patches straight from the database, without a camera or renderer. Tests make an
// asset with NewDetailData, set the counts of a layer with Fill, get a patch's mesh from Build and
// read its vertices back through Uv1 and Positions. Layer i belongs to prototype i.
class DetailMeshTest : public TerrainTest
{
protected:
    // The whole grid is kSide = 16 cells on a side, so patch 1 starts at cell 8.
    enum { kSamples = 8, kPatches = 2, kSide = kSamples * kPatches };

    // An asset of 2 x 2 patches of 8 x 8 cells, one grass-quad prototype per render mode given.
    TerrainData& NewDetailData(const std::vector<int>& modes, bool withTexture = true)
    {
        // The heightmap has 33 x 33 samples, which is independent of the detail grid's 16 x 16
        // cells.
        TerrainData& data = NewTerrainData(33, m_Size);
        DetailDatabase& details = data.GetDetailDatabase();
        details.SetDetailResolution(kPatches, kSamples);
        // All prototypes share one texture. Without it the reference is null, which is how the "no
        // texture" case below gets a prototype that cannot be drawn.
        Texture2D* texture = withTexture ? &Produce<Texture2D>(kClassID_Texture2D) : nullptr;
        for (int mode : modes)
        {
            DetailPrototype p;
            p.prototypeTexture = PPtr<Texture2D>(texture);
            p.renderMode = mode;
            details.GetPrototypes().push_back(p);
        }
        // The prototypes were pushed straight into the database's own list, so their derived data
        // has to be brought up to date before a mesh is built.
        details.RefreshPrototypes();
        return data;
    }

    // Writes one count to each of the layer's 256 cells, in all four patches.
    static void Fill(DetailDatabase& details, int layer, int count)
    {
        std::vector<int> counts(kSide * kSide, count);
        details.SetLayer(0, 0, kSide, kSide, layer, counts.data());
    }

    // A null result is passed on, since several tests expect it. A mesh that was made is entered
    // in the fixture's object list by its ID.
    Mesh* Build(DetailDatabase& details, int px, int py, DetailRenderMode mode, float density)
    {
        Mesh* mesh = details.BuildMesh(px, py, m_Size, mode, density);
        if (mesh != nullptr)
            m_Objects.push_back(mesh->GetInstanceID());
        return mesh;
    }

    // The second uv set holds each instance's place on the whole terrain, from 0 to 1, not within
    // its patch. Multiplied by kSide it gives the cell: 0.65 * 16 = 10.4 is cell 10.
    static std::vector<Vector2f> Uv1(const Mesh& mesh)
    {
        std::vector<Vector2f> out(mesh.GetVertexCount());
        mesh.ExtractChannelArray(kShaderChannelTexCoord0 + 1, ChannelFormatDimension{kVertexFormatFloat32, 2}, out.data());
        return out;
    }
    static std::vector<Vector3f> Positions(const Mesh& mesh)
    {
        std::vector<Vector3f> out(mesh.GetVertexCount());
        mesh.ExtractVertexArray(out.data());
        return out;
    }

    Vector3f m_Size = Vector3f(16.0f, 4.0f, 16.0f);
};

// With a count of 1 and a density of 0.5 a cell gets either one instance or none, and its dither
// threshold decides which. The expected cells are worked out from the same threshold function and
// compared as sets.
TEST_F(DetailMeshTest, HalfDensityPlacesOneInstanceInExactlyTheCellsWhoseDitherIsAtLeastOneHalf)
{
    struct Case
    {
        int px, py;
    };
    // Three different patches show that the pattern depends on the cell within the patch and not
    // on where the patch lies.
    const Case cases[] = {{0, 0}, {1, 0}, {1, 1}};
    TerrainData& data = NewDetailData({kDetailBillboard});
    DetailDatabase& details = data.GetDetailDatabase();
    Fill(details, 0, 1);
    for (const Case& c : cases)
    {
        Mesh* mesh = Build(details, c.px, c.py, kDetailBillboard, 0.5f);
        ASSERT_NE(nullptr, mesh);
        // A multiset, so that two instances in one cell show up as a difference and do not merge
        // into one entry.
        std::multiset<std::pair<int, int> > cells;
        const std::vector<Vector2f> uv1 = Uv1(*mesh);
        // An instance is a quad of four vertices that share one uv1, so looking at the first of
        // each four counts every instance once.
        for (size_t v = 0; v < uv1.size(); v += 4)
        {
            // Each instance lies inside its own patch.
            const int cx = (int)(uv1[v].x * kSide) - c.px * kSamples, cy = (int)(uv1[v].y * kSide) - c.py * kSamples;
            // Checked separately because the cell is relative to the patch: an instance of patch
            // (1, 0) at whole-grid cell 7 would give -1 here.
            EXPECT_TRUE(cx >= 0 && cx < kSamples && cy >= 0 && cy < kSamples) << cx << "," << cy;
            cells.insert(std::make_pair(cx, cy));
        }
        // Goes through the 64 cells of one patch with local coordinates, the same ones that the
        // instances were reduced to above.
        std::multiset<std::pair<int, int> > expected;
        for (int y = 0; y < kSamples; ++y)
            for (int x = 0; x < kSamples; ++x)
                if (DetailDatabase::DitherThreshold(x, y) >= 0.5f)
                    expected.insert(std::make_pair(x, y));
        EXPECT_EQ(expected, cells) << c.px << "," << c.py;
    }
}

// Each case spoils one condition and leaves the others good, so the missing mesh can be put down
// to that condition alone.
TEST_F(DetailMeshTest, NothingToDrawGivesNoMesh)
{
    struct Case
    {
        const char* what;
        bool texture;
        int protoMode;
        DetailRenderMode asked;
        float density;
    };
    // NaN has its own case because it fails every ordered comparison: a test for "density <= 0"
    // alone would let it through.
    const Case cases[] = {
        {"density 0", true, kDetailBillboard, kDetailBillboard, 0.0f},
        {"negative density", true, kDetailBillboard, kDetailBillboard, -3.0f},
        {"NaN density", true, kDetailBillboard, kDetailBillboard, std::nanf("")},
        {"other mode", true, kDetailBillboard, kDetailMeshGrass, 1.0f},
        {"no texture", false, kDetailBillboard, kDetailBillboard, 1.0f},
    };
    for (const Case& c : cases)
    {
        TerrainData& data = NewDetailData({c.protoMode}, c.texture);
        DetailDatabase& details = data.GetDetailDatabase();
        // A count of 9 in every cell makes sure that empty cells are not the reason for the
        // missing mesh.
        Fill(details, 0, 9);
        // Started after the asset is set up, so that just the build's own messages are counted.
        LogCapture log;
        EXPECT_EQ(nullptr, Build(details, 0, 0, c.asked, c.density)) << c.what;
        // Having nothing to draw is a normal state, so it must not log anything either.
        EXPECT_EQ(0u, LogCapture::Size()) << c.what;
    }
    // Patches outside the grid are refused, not read.
    TerrainData& data = NewDetailData({kDetailBillboard});
    Fill(data.GetDetailDatabase(), 0, 9);
    // kPatches is one past the last patch column (0 and 1 exist); the next call tries the row
    // before the first.
    EXPECT_EQ(nullptr, Build(data.GetDetailDatabase(), kPatches, 0, kDetailBillboard, 1.0f));
    EXPECT_EQ(nullptr, Build(data.GetDetailDatabase(), 0, -1, kDetailBillboard, 1.0f));
}

// Shows that the random placement is seeded in a way that repeats, and that the number of
// instances in one cell does not shift the random values used by the others.
TEST_F(DetailMeshTest, APatchBuiltTwiceIsIdenticalAndOneChangedCellMovesOnlyItsInstances)
{
    TerrainData& data = NewDetailData({kDetailMeshGrass});
    DetailDatabase& details = data.GetDetailDatabase();
    Fill(details, 0, 3);
    const std::vector<Vector3f> first = Positions(*Build(details, 1, 0, kDetailMeshGrass, 1.0f));
    const std::vector<Vector3f> again = Positions(*Build(details, 1, 0, kDetailMeshGrass, 1.0f));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.size(), again.size());
    // Bounded by both sizes because the size check above does not stop the test, and a shorter
    // second mesh would otherwise be read past its end.
    for (size_t i = 0; i < first.size() && i < again.size(); ++i)
        EXPECT_EQ(first[i], again[i]) << i;

    // Cell (10, 2) is cell (2, 2) of patch (1, 0): every other cell's instances keep their spots.
    const int one = 5;
    // The cell goes from 3 instances to 5. The arguments are the first cell, the width and height
    // in cells, the layer and the counts.
    details.SetLayer(10, 2, 1, 1, 0, &one);
    Mesh* changed = Build(details, 1, 0, kDetailMeshGrass, 1.0f);
    const std::vector<Vector3f> after = Positions(*changed);
    const std::vector<Vector2f> uv1 = Uv1(*changed);
    // Keyed by x and z with exact floats: an untouched cell has to repeat its earlier values bit
    // for bit, so no tolerance is needed.
    std::multiset<std::pair<float, float> > before;
    for (const Vector3f& p : first)
        before.insert(std::make_pair(p.x, p.z));
    int inCell = 0;
    for (size_t i = 0; i < after.size(); ++i)
    {
        // These are cells of the whole grid, with no patch offset taken off, which is why the
        // changed cell is looked for as (10, 2).
        const int cx = (int)(uv1[i].x * kSide), cy = (int)(uv1[i].y * kSide);
        if (cx == 10 && cy == 2)
            ++inCell;
        else
            EXPECT_NE(0u, before.count(std::make_pair(after[i].x, after[i].z))) << i;
    }
    // All 5 instances with 4 vertices each, so 20 vertices in the changed cell. This also proves
    // that the new count was used.
    EXPECT_EQ(5 * 4, inCell);
}

// A patch has 64 cells, and 64 * 255 quads of 4 vertices ask for 65280 vertices, more than the
// limit lets through.
TEST_F(DetailMeshTest, APatchPastTheVertexLimitWarnsOnceAndStaysWithinIt)
{
    TerrainData& data = NewDetailData({kDetailBillboard, kDetailBillboard});
    DetailDatabase& details = data.GetDetailDatabase();
    Fill(details, 0, 255);
    {
        LogCapture log;
        Mesh* mesh = Build(details, 0, 0, kDetailBillboard, 1.0f);
        ASSERT_NE(nullptr, mesh);
        EXPECT_EQ(1u, LogCapture::Count("is exceeding the limit (65k). Try decreasing detail density"));
        EXPECT_LE(mesh->GetVertexCount(), (uint32_t)DetailDatabase::kMaxDetailVertices);
        // The mesh must also be nearly full. Less than one cell's worth of vertices (4 * 255 =
        // 1020) may be left unused, so a build that gave up early or dropped the whole layer would
        // fail here.
        EXPECT_GT(mesh->GetVertexCount(), (uint32_t)DetailDatabase::kMaxDetailVertices - 4 * 255);
    }
    // A second full layer: its instances find no room and warn on their own.
    Fill(details, 1, 255);
    {
        LogCapture log;
        Mesh* mesh = Build(details, 0, 0, kDetailBillboard, 1.0f);
        ASSERT_NE(nullptr, mesh);
        // The first layer still overflows as before and the second adds its own warning, which
        // makes two for one build.
        EXPECT_EQ(2u, LogCapture::Count("is exceeding the limit (65k)"));
        EXPECT_LE(mesh->GetVertexCount(), (uint32_t)DetailDatabase::kMaxDetailVertices);
    }
}

// Checks where the vertices stand against the heightmap itself, for quads that the shader spreads
// out and for quads stored with their real corners.
TEST_F(DetailMeshTest, InstancesStandOnTheSurfaceAndBillboardBoundsHoldTheirQuads)
{
    TerrainData& data = NewDetailData({kDetailBillboard, kDetailMeshGrass});
    // A slope rising along x.
    Heightmap& heightmap = data.GetHeightmap();
    std::vector<float> heights(33 * 33);
    // Rises from 0 at the first column to 1 at the last (32 / 32) and is the same in every row, so
    // an instance placed by the wrong x gets a visibly wrong height.
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x)
            heights[(size_t)z * 33 + x] = (float)x / 32.0f;
    // The last argument asks for the full update at once; a later test passes true to put part of
    // it off.
    heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
    DetailDatabase& details = data.GetDetailDatabase();
    // Both layers are filled because a build takes just the prototypes of the mode it is asked
    // for: layer 0 holds the billboard, layer 1 the grass mesh.
    Fill(details, 0, 2);
    Fill(details, 1, 2);
    for (DetailRenderMode mode : {kDetailBillboard, kDetailMeshGrass})
    {
        Mesh* mesh = Build(details, 1, 1, mode, 1.0f);
        ASSERT_NE(nullptr, mesh);
        const std::vector<Vector3f> positions = Positions(*mesh);
        const std::vector<Vector2f> uv1 = Uv1(*mesh);
        for (size_t v = 0; v < positions.size(); v += 4)
        {
            // The quad's first vertex is its foot: on the ground, below the instance's point in mesh mode too.
            EXPECT_NEAR(heightmap.GetInterpolatedHeight(uv1[v].x, uv1[v].y), positions[v].y, 1e-4f) << mode;
            // A billboard's vertex is stored at the instance's own point, since the quad is turned
            // to the camera when it is drawn. In mesh mode the stored corner lies off to the side
            // of that point, so x and z are not compared.
            if (mode == kDetailBillboard)
            {
                EXPECT_FLOAT_EQ(uv1[v].x * m_Size.x, positions[v].x);
                EXPECT_FLOAT_EQ(uv1[v].y * m_Size.z, positions[v].z);
            }
        }
        if (mode == kDetailBillboard)
        {
            // Default prototype: heights 1..2, half widths 0.5..1; the quads grow upwards and sideways.
            const AABB& bounds = mesh->GetBounds();
            // Starts far below any coordinate of this 16-unit terrain, so the first vertex always
            // replaces it.
            float top = -1e9f, right = -1e9f;
            for (const Vector3f& p : positions)
            {
                top = std::max(top, p.y);
                right = std::max(right, p.x);
            }
            // The stored vertices do not contain the spread quads, so bounds made from them alone
            // would cull grass that is still visible. Each quad is at least 1 high, so 0.9 above
            // the highest vertex is the least to expect.
            EXPECT_GE(bounds.GetCenter().y + bounds.GetExtent().y, top + 0.9f);
            // The margin of 0.9 is more than the smallest half width of 0.5, so the bounds have to
            // allow for the widest quad and not for a narrow one.
            EXPECT_GE(bounds.GetCenter().x + bounds.GetExtent().x, right + 0.9f);
        }
    }
}
} // namespace

namespace
{
// The manager's pass drawing a terrain's details for a camera.
class DetailRendererTest : public DetailMeshTest
{
protected:
    // Empties the context's slot before the base class tears down, so that the context does not go
    // on pointing at this test's mapper. A test that has already emptied it sets m_Mapper to null
    // and skips this.
    void TearDown() override
    {
        if (m_Mapper != nullptr)
            SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        DetailMeshTest::TearDown();
    }
    // Each call makes a new mapper that knows just the given names, so a test decides which
    // shaders can be found. The shaders have no script: being found by name is enough for most
    // tests.
    void InstallShaders(std::initializer_list<const char*> names)
    {
        m_Mapper = &Produce<ScriptMapper>(kClassID_ScriptMapper);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        for (const char* name : names)
        {
            Shader& shader = Produce<Shader>(kClassID_Shader);
            m_Mapper->AddBuiltinShader(core::string(name), PPtr<Shader>(&shader));
        }
    }
    void InstallDetailShaders()
    {
        // One shader for each detail render mode, in the order of the mode numbers.
        InstallShaders({DetailRenderer::GetShaderName(0), DetailRenderer::GetShaderName(1), DetailRenderer::GetShaderName(2)});
    }

    // 128 x 128 world units of 8 x 8 patches of grass meshes; the heightmap itself is not drawn.
    Terrain& NewGrassTerrain(int mode = kDetailMeshGrass)
    {
        // Replaces the fixture's size, so helpers called later in the same test use 128 units as
        // well.
        m_Size = Vector3f(128, 4, 128);
        TerrainData& data = NewTerrainData(33, m_Size);
        DetailDatabase& details = data.GetDetailDatabase();
        // 8 patches of 8 cells make 64 cells on a side, and each patch covers 128 / 8 = 16 units.
        details.SetDetailResolution(8, 8);
        DetailPrototype p;
        p.prototypeTexture = PPtr<Texture2D>(&Produce<Texture2D>(kClassID_Texture2D));
        p.renderMode = mode;
        details.GetPrototypes().push_back(p);
        details.RefreshPrototypes();
        std::vector<int> counts(64 * 64, 1);
        details.SetLayer(0, 0, 64, 64, 0, counts.data());
        Terrain& terrain = NewTerrain(&data);
        terrain.SetDrawHeightmap(false);
        // 40 units are two and a half patches, so part of the grid is always out of reach.
        terrain.SetDetailObjectDistance(40.0f);
        return terrain;
    }

    // The meshes drawn this pass and the meshes cached, by instance ID.
    void Cull(Camera& camera, std::set<int>& drawn)
    {
        // Runs one culling pass and reports the meshes it submitted. The pass also creates the
        // camera's detail renderer and fills its cache, so tests call this before they look at
        // either.
        CullingParameters parameters;
        parameters.cullingMask = 0xFFFFFFFFu;
        // Drops the renderers of the previous pass, so that the nodes read below belong to this
        // one.
        camera.GetIntermediateRenderers().Clear(0);
        GetITerrainManager()->CullAllTerrains(&camera, parameters);
        drawn.clear();
        // The cast is unchecked and relies on detail patches being the scene nodes here, which is
        // why the terrains of these tests switch their heightmap off.
        for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
            if (Mesh* mesh = static_cast<MeshIntermediateRenderer*>(node.renderer)->GetMesh())
                drawn.insert(mesh->GetInstanceID());
    }
    static std::set<int> Cached(const DetailRenderer& renderer, int mode)
    {
        // Patches without a mesh have an entry in the cache too; they are left out, so this set
        // can be smaller than the cache.
        std::set<int> ids;
        for (const auto& entry : renderer.GetCache(mode))
            if (Mesh* mesh = entry.second.mesh)
                ids.insert(mesh->GetInstanceID());
        return ids;
    }
    // Stays squared to avoid a root: callers compare it with the squared detail distance, 40 * 40
    // = 1600.
    static float SqrDistanceTo(const Vector3f& p, Mesh& mesh) { return CalculateSqrDistance(p, mesh.GetBounds()); }

    ScriptMapper* m_Mapper = nullptr;
};

// Follows one camera from one edge of the terrain to the other, and tells apart three sets of
// patches: those cached, those drawn and those destroyed.
TEST_F(DetailRendererTest, PatchesWithinTheDetailDistanceAndTheViewDrawAndThoseLeftBehindLoseTheirMeshes)
{
    InstallDetailShaders();
    Terrain& terrain = NewGrassTerrain();
    Camera& camera = NewCamera();
    // At the near edge, looking along +z across the terrain.
    Transform& eye = *static_cast<Transform*>(camera.GetGameObjectPtr()->QueryComponentTransform());
    eye.SetPosition(Vector3f(64, 3, 2));
    std::set<int> drawn;
    Cull(camera, drawn);
    // Taken after the first pass, because the details part of a terrain's renderer is made while
    // culling. The same reference is used for the later passes.
    const DetailRenderer& renderer = *terrain.GetRenderer(&camera, false)->details;
    ASSERT_FALSE(drawn.empty());
    for (int id : drawn)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::IDToPointer(id));
        ASSERT_NE(nullptr, mesh);
        // Measured to the nearest part of the patch's bounds, not to its centre, so a patch that
        // is partly within reach counts.
        EXPECT_LE(SqrDistanceTo(eye.GetPosition(), *mesh), 40.0f * 40.0f);
        // In front of the camera.
        EXPECT_GT(mesh->GetBounds().GetCenter().z + mesh->GetBounds().GetExtent().z, 2.0f);
    }
    // Only the square the distance reaches (plus a patch) is cached; some of it is too far to draw.
    for (const auto& entry : renderer.GetCache(kDetailMeshGrass))
        EXPECT_LE(entry.second.y, 4) << entry.second.x << "," << entry.second.y;
    // Looks for at least one patch that has a mesh but lies beyond 40 units and was not submitted.
    // This shows that the cache reaches further than the drawing does.
    bool nearButNotDrawn = false;
    for (const auto& entry : renderer.GetCache(kDetailMeshGrass))
        if (Mesh* mesh = entry.second.mesh)
            if (SqrDistanceTo(eye.GetPosition(), *mesh) > 40.0f * 40.0f)
                nearButNotDrawn = nearButNotDrawn || drawn.count(mesh->GetInstanceID()) == 0;
    EXPECT_TRUE(nearButNotDrawn);
    // No billboard shader support on this device: billboards are neither built nor drawn.
    EXPECT_TRUE(renderer.GetCache(kDetailBillboard).empty());

    // The camera moves to the far edge: the patches out of its reach (rows 0..3) go in the same pass.
    std::vector<int> leftBehind;
    // The IDs are noted before the camera moves. The pointers would be of no use afterwards, while
    // a destroyed object's ID simply no longer resolves.
    for (const auto& entry : renderer.GetCache(kDetailMeshGrass))
        if (entry.second.y < 4)
            if (Mesh* mesh = entry.second.mesh)
                leftBehind.push_back(mesh->GetInstanceID());
    ASSERT_FALSE(leftBehind.empty());
    // From z = 126 the reach goes down to 86, which is in row 5 (80 to 96). One patch more gives
    // row 4, so rows 0 to 3, which end at z = 64, are let go.
    eye.SetPosition(Vector3f(64, 3, 126));
    Cull(camera, drawn);
    for (int id : leftBehind)
        EXPECT_EQ(nullptr, Object::IDToPointer(id)) << id;
    for (const auto& entry : renderer.GetCache(kDetailMeshGrass))
        EXPECT_GE(entry.second.y, 4);

    // Without collection every non-empty patch gets its mesh, however far.
    terrain.SetCollectDetailPatches(false);
    eye.SetPosition(Vector3f(64, 3, 2));
    Cull(camera, drawn);
    // All 8 * 8 patches hold instances, so each one has an entry now, even those at the far edge.
    EXPECT_EQ(64u, renderer.GetCache(kDetailMeshGrass).size());
    // Switching off collection changes what is kept but not what is drawn: distance and view still
    // limit the submitted patches.
    EXPECT_LT(drawn.size(), 64u);
}

// Identity is the test for a rebuild: a rebuilt patch has a mesh with a new instance ID, and an
// untouched one keeps its ID.
TEST_F(DetailRendererTest, ChangedCountsRebuildTheirPatchAndADensityChangeRebuildsAll)
{
    InstallDetailShaders();
    Terrain& terrain = NewGrassTerrain();
    // Keeps all 64 patches cached whatever the camera sees, so an ID can only vanish through a
    // rebuild and not because its patch was out of reach.
    terrain.SetCollectDetailPatches(false);
    Camera& camera = NewCamera();
    std::set<int> drawn;
    Cull(camera, drawn);
    const DetailRenderer& renderer = *terrain.GetRenderer(&camera, false)->details;
    const std::set<int> first = Cached(renderer, kDetailMeshGrass);
    ASSERT_EQ(64u, first.size());

    // Cell (20, 9) lies in patch (2, 1).
    const int three = 3;
    // 20 / 8 = 2 and 9 / 8 = 1 give the patch. The count of this one cell goes from 1 to 3.
    terrain.GetTerrainData()->GetDetailDatabase().SetLayer(20, 9, 1, 1, 0, &three);
    Cull(camera, drawn);
    const std::set<int> second = Cached(renderer, kDetailMeshGrass);
    std::vector<int> gone;
    // Leaves the IDs that were cached before and are not any more. Both inputs are std::set, so
    // they have the sorted order that this algorithm needs.
    std::set_difference(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(gone));
    ASSERT_EQ(1u, gone.size());
    EXPECT_EQ(nullptr, Object::IDToPointer(gone[0]));
    // The cache key is row * patches per side + column, here 1 * 8 + 2 = 10.
    const auto& patch = renderer.GetCache(kDetailMeshGrass).at(1 * 8 + 2);
    EXPECT_EQ(0u, first.count(((Mesh*)patch.mesh)->GetInstanceID()));

    // Density affects how many instances each cell gets, so none of the meshes built at the old
    // value can be kept.
    terrain.SetDetailObjectDensity(0.5f);
    Cull(camera, drawn);
    for (int id : Cached(renderer, kDetailMeshGrass))
        EXPECT_EQ(0u, second.count(id)) << id;

    // A new resolution, filled again: no mesh of the old grid stands in for a patch of the new one.
    const std::set<int> before = Cached(renderer, kDetailMeshGrass);
    DetailDatabase& grid = terrain.GetTerrainData()->GetDetailDatabase();
    // 4 patches of 16 cells are still 64 cells on a side, so a layer of the same size fits, but
    // each patch now covers four old ones. Some cache keys exist in both grids, and a mesh kept
    // under such a key would show the wrong area.
    grid.SetDetailResolution(4, 16);
    std::vector<int> ones(64 * 64, 1);
    grid.SetLayer(0, 0, 64, 64, 0, ones.data());
    Cull(camera, drawn);
    const std::set<int> regridded = Cached(renderer, kDetailMeshGrass);
    EXPECT_EQ(16u, regridded.size());
    for (int id : regridded)
        EXPECT_EQ(0u, before.count(id)) << id;

    // Heights written with their errors left for later: settling them drops every mesh and seats
    // the trees on the new surface.
    TerrainData& data = *terrain.GetTerrainData();
    data.GetTreeDatabase().GetPrototypes().push_back(TreePrototype());
    TreeInstance tree;
    // Tree positions are fractions of the terrain's size. This one is in the middle and starts at
    // height 0, so a later height can come only from the update.
    tree.position = Vector3f(0.5f, 0.0f, 0.5f);
    data.GetTreeDatabase().GetInstances().push_back(tree);
    std::vector<float> raised(33 * 33, 0.5f);
    // True puts off the rest of the height update until ApplyDelayedHeightmapModification.
    data.GetHeightmap().SetHeights(0, 0, 33, 33, raised.data(), true);
    Cull(camera, drawn);
    // Makes sure that there are meshes to lose, as the check for an empty cache after the update
    // would otherwise prove nothing.
    ASSERT_FALSE(renderer.GetCache(kDetailMeshGrass).empty());
    terrain.ApplyDelayedHeightmapModification();
    EXPECT_TRUE(renderer.GetCache(kDetailMeshGrass).empty());
    EXPECT_NEAR(0.5f, data.GetTreeDatabase().GetInstances()[0].position.y, 1e-3f);
}

// The clock is a running sum: each pass adds the time since the previous pass times the current
// strength. Multiplying the total time by the current strength would make the grass jump whenever
// the strength changes.
TEST_F(DetailRendererTest, TheWavingClockFollowsTheWindClockAtTheGrassStrengthOfEachStep)
{
    // Static, so that the lambda below can read it without a capture.
    static float s_Clock = 0.0f;
    // The time source is global, so the old one is kept here and put back at the end for the tests
    // that follow.
    const WindTimeSource previous = GetWindTimeSource();
    SetWindTimeSource([] { return s_Clock; });
    InstallDetailShaders();
    Terrain& terrain = NewGrassTerrain();
    DetailDatabase& details = terrain.GetTerrainData()->GetDetailDatabase();
    Camera& camera = NewCamera();
    static const ZazovoDor::KeptPropertyName wave("_WaveAndDistance");
    // The clock each drawn patch carries this pass (all carry the same).
    auto waving = [&](float clock) {
        // Moves the fake wind clock and runs one pass, then reads the value back from the
        // submitted renderers' property sheets, the way the shader would receive it.
        s_Clock = clock;
        std::set<int> drawn;
        Cull(camera, drawn);
        // Stays at -1 when no patch was drawn or the property is missing; none of the steps
        // expects that value.
        float value = -1.0f;
        for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
        {
            const ShaderPropertySheet* sheet = node.renderer->GetRendererData().customProperties;
            const int index = sheet != nullptr ? sheet->FindVectorPropertyIndex(wave) : -1;
            EXPECT_GE(index, 0);
            if (index >= 0)
                value = sheet->GetVector(sheet->GetPropertyOffset(index)).x;
        }
        return value;
    };
    // Strength 0.5 for two seconds, then 1 for one: 0.05 + 0.05, not the whole clock at the new strength.
    const struct { float clock, strength, expected; } steps[] = {
        {10.0f, 0.5f, 0.0f}, {12.0f, 0.5f, 0.05f}, {13.0f, 1.0f, 0.1f}, {13.0f, 1.0f, 0.1f}, {0.5f, 1.0f, 0.1f}, {1.5f, 1.0f, 0.15f}};
    // The first pass just sets the starting point. At strength 1 a second adds 0.05, so the third
    // step gives 0.1, where the total time would give 3 * 0.05 = 0.15. A clock that stands still
    // at 13 adds nothing, and so does one that jumps back to 0.5, but the jump becomes the new
    // start: the second up to 1.5 adds 0.05 again.
    for (const auto& step : steps)
    {
        // Set before the pass, so the step's strength applies to the time that passes in this same
        // step.
        details.SetWavingGrassStrength(step.strength);
        EXPECT_NEAR(step.expected, waving(step.clock), 1e-5f) << step.clock;
    }
    SetWindTimeSource(previous);
}

// The lightmap settings belong to the terrain, but the shader reads them from each patch's
// renderer, so every pass has to hand them on.
TEST_F(DetailRendererTest, DrawnPatchesCarryTheTerrainsLightmapsAsTheyChange)
{
    InstallDetailShaders();
    Terrain& terrain = NewGrassTerrain();
    Camera& camera = NewCamera();
    std::set<int> drawn;
    // This first pass makes the terrain's renderer with the old settings, so the changes below
    // have to reach something that already exists.
    Cull(camera, drawn);
    ASSERT_FALSE(drawn.empty());
    // Changed once the renderers exist: the next pass's patches hear of it.
    terrain.SetLightmapIndex(3, kStaticLightmap);
    terrain.SetLightmapIndex(5, kDynamicLightmap);
    terrain.SetLightmapST(Vector4f(0.5f, 0.25f, 0.1f, 0.2f), kStaticLightmap);
    terrain.SetLightmapST(Vector4f(2, 2, 0, 0), kDynamicLightmap);
    terrain.SetDynamicUVST(Vector4f(0.5f, 0.5f, 0.25f, 0.5f), Vector4f(1, 1, 0, 0));
    Cull(camera, drawn);
    // Without any nodes the loop below would check nothing and still pass.
    ASSERT_FALSE(camera.GetIntermediateRenderers().GetSceneNodes().empty());
    for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
    {
        const SharedRendererData& lit = node.renderer->GetRendererData();
        EXPECT_EQ(3, lit.lightmapIndex[kLightmapTypeStatic]);
        EXPECT_EQ(5, lit.lightmapIndex[kLightmapTypeDynamic]);
        EXPECT_EQ(Vector4f(0.5f, 0.25f, 0.1f, 0.2f), lit.lightmapST[kLightmapTypeStatic]);
        // The dynamic scale-offset through the UV rectangle: (2·0.5, 2·0.5, 0 + 2·0.25, 0 + 2·0.5).
        EXPECT_EQ(Vector4f(1, 1, 0.5f, 1), lit.lightmapST[kLightmapTypeDynamic]);
    }
    // Taken away again: none.
    terrain.SetLightmapIndex(-1, kStaticLightmap);
    // Just the static index was taken away, and the next pass must overwrite the 3 that the
    // earlier one handed out.
    Cull(camera, drawn);
    for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
        EXPECT_EQ(kLightmapIndexNone, node.renderer->GetRendererData().lightmapIndex[kLightmapTypeStatic]);
}

// The constructor looks up the three shaders and reports the result once. "Diffuse" stands in for
// missing ones; without it the materials stay null.
TEST_F(DetailRendererTest, MissingDetailShadersFallBackToDiffuseWithOneError)
{
    struct Case
    {
        std::initializer_list<const char*> shaders;
        bool error, materials;
    };
    // The first case has the fallback and gets materials; the second has no shader at all and must
    // cope with null materials. Both log the error exactly once, not once for each of the three
    // modes.
    const Case cases[] = {
        {{"Diffuse"}, true, true},
        {{}, true, false},
    };
    for (const Case& c : cases)
    {
        // The mapper must be in place before the renderer is made, because the lookup happens in
        // its constructor.
        InstallShaders(c.shaders);
        LogCapture log;
        DetailRenderer renderer(PPtr<TerrainData>(), Vector3f(0, 0, 0));
        EXPECT_EQ(c.error ? 1u : 0u, LogCapture::Count("Unable to find shaders used for the terrain engine."));
        for (int mode = 0; mode < DetailRenderer::kModeCount; ++mode)
            EXPECT_EQ(c.materials, renderer.GetMaterial(mode) != nullptr) << mode;
        // Nothing to draw from: no asset, no camera.
        renderer.Render(nullptr, 40.0f, 0, 1.0f, true);
        EXPECT_EQ(0, renderer.GetSubmittedCount());
        // Takes this round's mapper out again, so that the next round starts with an empty slot
        // and TearDown does not clear it twice.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        m_Mapper = nullptr;
    }
    // A terrain without detail patches never asks for the detail shaders.
    {
        InstallShaders({"Diffuse"});
        // This asset never gets a detail resolution, so it has no patches.
        Terrain& bare = NewTerrain(&NewTerrainData(33, m_Size));
        bare.SetDrawHeightmap(false);
        Camera& camera = NewCamera();
        LogCapture log;
        std::set<int> drawn;
        Cull(camera, drawn);
        // The details part is made on demand. It stays null here, so the missing shaders are not
        // even looked for and a game without grass sees no error.
        EXPECT_EQ(nullptr, bare.GetRenderer(&camera, false)->details);
        EXPECT_EQ(0u, LogCapture::Count("Unable to find shaders used for the terrain engine."));
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        m_Mapper = nullptr;
    }
    InstallDetailShaders();
    LogCapture log;
    DetailRenderer found(PPtr<TerrainData>(), Vector3f(0, 0, 0));
    EXPECT_EQ(0u, LogCapture::Size());
    // The material has to use the mapper's own shader for this mode and not the fallback.
    EXPECT_EQ(m_Mapper->FindShader(DetailRenderer::GetShaderName(2)), found.GetMaterial(2)->GetShaderPPtr());
}
} // namespace

namespace
{
// Mesh prototypes taken from prefabs: what a prefab needs, and its instances' turned normals.
class DetailPrefabTest : public DetailMeshTest
{
protected:
    // A prefab of a mesh filter and a renderer with the given material count; the mesh has a
    // tilted quad, with or without uvs.
    GameObject& NewPrefab(int materials, bool withFilter, bool withUvs, int vertexCount = 4)
    {
        GameObject& go = NewGameObjectWithTransform();
        MeshRenderer& renderer = Produce<MeshRenderer>(kClassID_MeshRenderer);
        GameObject::AddComponentInternal(go, renderer);
        renderer.Reset();
        renderer.SetMaterialCount(materials);
        Material& material = Produce<Material>(kClassID_Material);
        // All slots share one material: the tests care about the number of slots, not about what
        // is in them.
        for (int i = 0; i < materials; ++i)
            renderer.SetMaterial(PPtr<Material>(&material), i);
        // Returns before a mesh is made, so this prefab has a renderer but no geometry to take.
        if (!withFilter)
            return go;
        Mesh& mesh = Produce<Mesh>(kClassID_Mesh);
        // Every normal points along x, at right angles to the up axis, so that any turn about that
        // axis can be seen. Vertices after the fourth stay at the origin and serve just to raise
        // the count; the count must be at least 4.
        std::vector<Vector3f> positions((size_t)vertexCount, Vector3f(0, 0, 0)), normals((size_t)vertexCount, Vector3f(1, 0, 0));
        positions[1] = Vector3f(0, 1, 0);
        positions[2] = Vector3f(1, 1, 0);
        positions[3] = Vector3f(1, 0, 0);
        std::vector<Vector2f> uvs((size_t)vertexCount, Vector2f(0.5f, 0.5f));
        mesh.SetVertices(positions.data(), positions.size());
        mesh.SetNormals(normals.data(), normals.size());
        if (withUvs)
            mesh.SetUv(0, uvs.data(), uvs.size());
        // The last index follows the vertex count, so a large mesh really uses its last vertex and
        // cannot pass by having small indices.
        const uint32_t triangles[6] = {0, 1, 2, 2, 3, (uint32_t)vertexCount - 1};
        mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles);
        MeshFilter& filter = Produce<MeshFilter>(kClassID_MeshFilter);
        GameObject::AddComponentInternal(go, filter);
        filter.SetSharedMesh(PPtr<Mesh>(&mesh));
        return go;
    }
};

// A prefab that does not qualify is passed over without a message: its prototype keeps no
// vertices, and the build then has nothing to draw.
TEST_F(DetailPrefabTest, OnlyAPrefabOfOneMaterialAndAWholeMeshBecomesGeometry)
{
    struct Case
    {
        const char* what;
        int materials;
        bool filter, uvs;
        int vertices;
        bool drawn;
    };
    const Case cases[] = {
        {"whole", 1, true, true, 4, true},
        {"two materials", 2, true, true, 4, false},
        {"no mesh filter", 1, false, true, 4, false},
        {"no uvs", 1, true, false, 4, false},
        // Instance indices are 16-bit: the last triangle would name vertex 70000.
        {"too many vertices", 1, true, true, 70001, false},
    };
    for (const Case& c : cases)
    {
        TerrainData& data = NewTerrainData(33, m_Size);
        DetailDatabase& details = data.GetDetailDatabase();
        details.SetDetailResolution(kPatches, kSamples);
        DetailPrototype p;
        p.prototype = PPtr<GameObject>(&NewPrefab(c.materials, c.filter, c.uvs, c.vertices));
        p.usePrototypeMesh = 1;
        p.renderMode = kDetailMeshLit;
        details.GetPrototypes().push_back(p);
        // Begins after the prefab was put together, so it watches the refresh alone.
        LogCapture log;
        details.RefreshPrototypes();
        EXPECT_EQ(0u, LogCapture::Size()) << c.what;
        // The prototype's own vertex list shows whether the refresh accepted the prefab; the mesh
        // built below has to agree with it.
        EXPECT_EQ(c.drawn, !details.GetPrototypes()[0].vertices.empty()) << c.what;
        Fill(details, 0, 2);
        Mesh* mesh = Build(details, 0, 0, kDetailMeshLit, 1.0f);
        EXPECT_EQ(c.drawn, mesh != nullptr) << c.what;
        if (mesh == nullptr)
            continue;
        // Normals turn with the instance about the up axis and keep their length; some turn.
        std::vector<Vector3f> normals(mesh->GetVertexCount());
        mesh->ExtractNormalArray(normals.data());
        bool turned = false;
        for (const Vector3f& n : normals)
        {
            // Turning (1, 0, 0) about the up axis moves it within the x-z plane: a quarter turn
            // gives z = 1 or -1, the length stays 1 and y stays 0.
            EXPECT_NEAR(1.0f, std::sqrt(n.x * n.x + n.z * n.z), 1e-4f);
            EXPECT_NEAR(0.0f, n.y, 1e-6f);
            // A change of 0.01 in x means a turn of about 8 degrees. One such normal is enough,
            // since a single instance may happen to be turned very little.
            turned = turned || std::fabs(n.x - 1.0f) > 0.01f;
        }
        EXPECT_TRUE(turned);
    }
}
} // namespace

namespace
{
// A shader that declares only the texture detail materials sample.
const char kMainTexShader[] = "Shader \"G\" {\nProperties {\n  _MainTex (\"Base\", 2D) = \"white\" {}\n}\n"
                              "SubShader {\n  Pass {\n    Program \"vp\" { SubProgram { \"v\" } }\n"
                              "    Program \"fp\" { SubProgram { \"f\" } }\n  }\n}\n}\n";

// The prototypes' textures packed into one atlas: each prototype's uvs land on its own texels,
// on the main thread and from a load's thread, whatever the stored list says.
class DetailAtlasTest : public DetailPrefabTest
{
protected:
    // Makes a square texture of one colour, so that any texel tells which source it came from,
    // wherever the packer puts it or however it scales it.
    Texture2D& Solid(int side, ColorRGBA32 colour, TextureColorSpace space = kTexColorSpaceLinear)
    {
        Texture2D& texture = Produce<Texture2D>(kClassID_Texture2D);
        EXPECT_TRUE(texture.InitTexture(side, side, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
        std::vector<ColorRGBA32> texels((size_t)side * side, colour);
        texture.SetPixels32(0, texels.data(), (int)texels.size());
        texture.SetStoredColorSpaceNoDirtyNoApply(space);
        return texture;
    }
    static DetailPrototype Grass(Texture2D* texture)
    {
        DetailPrototype p;
        p.prototypeTexture = PPtr<Texture2D>(texture);
        p.renderMode = kDetailBillboard;
        return p;
    }
    // The atlas texel under the middle of the prototype's uvs.
    static ColorRGBA32 Under(const Texture2D& atlas, const DetailPrototype& p)
    {
        // Averages the uvs and reads the texel there. The middle is far from the tile's edges,
        // where neighbouring tiles could mix in. A prefab whose uvs are all the same gives that
        // one point.
        Vector2f mid(0, 0);
        for (const Vector2f& uv : p.uvs)
            mid += uv;
        mid /= (float)p.uvs.size();
        // Starts with a colour that none of the sources has, so a read that fails cannot pass for
        // a match.
        ColorRGBA32 c(1, 2, 3, 4);
        EXPECT_TRUE(atlas.GetPixels((int)(mid.x * atlas.GetDataWidth()), (int)(mid.y * atlas.GetDataHeight()), 1, 1, 0, &c));
        return c;
    }
    static bool Same(ColorRGBA32 a, ColorRGBA32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

    const ColorRGBA32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
};

// Mixes grass textures of different sizes with a prefab whose texture comes from its material, and
// uses one texture twice.
TEST_F(DetailAtlasTest, EveryPrototypeSamplesItsOwnTextureInTheAtlasAndScriptsDestroyingItGetANewOne)
{
    TerrainData& data = NewTerrainData(33, m_Size);
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D& red = Solid(8, kRed);
    Texture2D& green = Solid(16, kGreen);
    GameObject& prefab = NewPrefab(1, true, true);
    Material* material = prefab.QueryComponent<Renderer>()->GetMaterial(0);
    Shader& shader = Produce<Shader>(kClassID_Shader);
    // The script declares "_MainTex", which gives the material the property that the next lines
    // set and the atlas reads.
    shader.SetScript(core::string(kMainTexShader));
    material->SetShader(&shader);
    material->SetTexture(ZazovoDor::FastPropertyName("_MainTex"), &Solid(4, kBlue));
    DetailPrototype mesh;
    mesh.prototype = PPtr<GameObject>(&prefab);
    mesh.usePrototypeMesh = 1;
    mesh.renderMode = kDetailMeshLit;
    details.GetPrototypes().push_back(Grass(&red));
    details.GetPrototypes().push_back(mesh);
    details.GetPrototypes().push_back(Grass(&green));
    details.GetPrototypes().push_back(Grass(&red));

    // The first pass packs, checks and then destroys the atlas; the second must make a new one
    // from the same prototypes and give the same colours.
    for (int pass = 0; pass < 2; ++pass)
    {
        details.RefreshPrototypes();
        Texture2D* atlas = details.GetTextureAtlas();
        ASSERT_NE(nullptr, atlas);
        EXPECT_EQ(1, atlas->GetWrapMode());
        EXPECT_EQ(61, atlas->GetHideFlags());
        // In prototype order: the blue one in second place comes from the prefab's material, and
        // the two red ones must both find the shared texture.
        const std::vector<ColorRGBA32> expected = {kRed, kBlue, kGreen, kRed};
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(Same(expected[i], Under(*atlas, details.GetPrototypes()[i]))) << "prototype " << i << " pass " << pass;
        // Refreshing again moves the uvs from the prototype's own, not from last time's.
        for (const Vector2f& uv : details.GetPrototypes()[0].uvs)
        {
            // If the atlas rectangle were applied to uvs that had already been moved, they would
            // shrink towards a wrong spot on each refresh.
            EXPECT_GE(uv.x, 0.0f);
            EXPECT_LE(uv.x, 1.0f);
        }
        if (pass == 0)
        {
            // Does what a script could do to the atlas. The database must notice that its texture
            // is gone and not use the old pointer.
            DestroySingleObject(atlas);
            EXPECT_TRUE(details.IsTextureAtlasLost());
        }
    }
    // Read before the cleanup, because the atlas no longer exists afterwards and just its ID can
    // still be looked up.
    const int id = details.GetTextureAtlas()->GetInstanceID();
    details.MainThreadCleanup();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(nullptr, details.GetTextureAtlas());
}

TEST_F(DetailAtlasTest, OneSRGBSourceMakesTheAtlasSRGB)
{
    const struct
    {
        TextureColorSpace first, second, atlas;
    } cases[] = {{kTexColorSpaceLinear, kTexColorSpaceLinear, kTexColorSpaceLinear},
                 {kTexColorSpaceLinear, kTexColorSpaceSRGB, kTexColorSpaceSRGB}};
    for (const auto& c : cases)
    {
        // A new asset for each case, so that no atlas is carried over from the last one.
        DetailDatabase& details = NewTerrainData(33, m_Size).GetDetailDatabase();
        details.GetPrototypes().push_back(Grass(&Solid(4, kRed, c.first)));
        details.GetPrototypes().push_back(Grass(&Solid(4, kGreen, c.second)));
        details.RefreshPrototypes();
        ASSERT_NE(nullptr, details.GetTextureAtlas());
        // The atlas has a single colour space for all its tiles, so one sRGB source decides it for
        // the linear ones too.
        EXPECT_EQ(c.atlas, details.GetTextureAtlas()->GetStoredColorSpace());
        details.MainThreadCleanup();
    }
}

// The stored list is packed early on the loading thread, but the main thread decides whether the
// result fits. Whichever way it goes, every prototype must end up on its own colour.
TEST_F(DetailAtlasTest, AnAtlasPackedOnTheLoadingThreadIsUsedOnlyWhenItsListMatchesThePrototypes)
{
    struct Case
    {
        const char* what;
        std::vector<int> stored; // indices into the three textures, -1 for a missing reference
        bool packedThere; // every stored texture is loaded
    };
    // The second and third lists can be packed but do not match the prototypes, so their atlas is
    // made and then turned down. The last one has a gap and is not packed on the thread at all.
    const Case cases[] = {
        {"one per prototype", {0, 1, 2}, true},
        {"another order", {1, 0, 2}, true},
        {"one short", {0, 1}, true},
        {"one missing", {0, -1, 2}, false},
    };
    for (const Case& c : cases)
    {
        DetailDatabase& details = NewTerrainData(33, m_Size).GetDetailDatabase();
        Texture2D* textures[3] = {&Solid(8, kRed), &Solid(8, kGreen), &Solid(8, kBlue)};
        for (Texture2D* t : textures)
            details.GetPrototypes().push_back(Grass(t));
        for (int k : c.stored)
            details.GetPreloadTextureAtlasData().push_back(k >= 0 ? PPtr<Texture2D>(textures[k]) : PPtr<Texture2D>());

        // A real second thread, so that main-thread work in this call would show. It is joined at
        // once, so nothing here runs at the same time as the checks.
        std::thread loading([&] { details.AwakeFromLoadThreaded(); });
        loading.join();
        // Tells whether the thread packed something, not whether it will be used: it is true for
        // the list in another order as well.
        const bool packed = details.DidThreadedLoadCreateTextureAtlas();
        EXPECT_EQ(c.packedThere, packed) << c.what;
        // Not the asset's atlas, nor in the object table, until the main thread takes it.
        EXPECT_EQ(nullptr, details.GetTextureAtlas()) << c.what;

        // Takes over the waiting atlas when the lists match and packs a new one when they do not.
        // Either way the waiting atlas is used up.
        details.UpdateDetailPrototypesIfDirty();
        EXPECT_FALSE(details.DidThreadedLoadCreateTextureAtlas()) << c.what;
        Texture2D* atlas = details.GetTextureAtlas();
        ASSERT_NE(nullptr, atlas) << c.what;
        EXPECT_EQ(atlas, Object::IDToPointer(atlas->GetInstanceID())) << c.what;
        const ColorRGBA32 expected[3] = {kRed, kGreen, kBlue};
        // With the order {1, 0, 2} an atlas used as it came would show green for prototype 0 and
        // red for prototype 1, so this catches one taken over without the comparison.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Same(expected[i], Under(*atlas, details.GetPrototypes()[i]))) << c.what << " prototype " << i;
        details.MainThreadCleanup();
    }
}

TEST_F(DetailRendererTest, TheDetailMaterialsSampleTheAtlasOfPrototypesOfDifferentTextures)
{
    // The grass shader declares the texture it samples; the other two are empty.
    InstallDetailShaders();
    m_Mapper->FindShader(DetailRenderer::GetShaderName(kDetailBillboard))
        ->SetScript(core::string(kMainTexShader));
    Terrain& terrain = NewGrassTerrain(kDetailBillboard);
    DetailDatabase& details = terrain.GetTerrainData()->GetDetailDatabase();
    // A copy of the first prototype with another texture; with two different sources the material
    // cannot simply use either of them.
    DetailPrototype second = details.GetPrototypes()[0];
    second.prototypeTexture = PPtr<Texture2D>(&Produce<Texture2D>(kClassID_Texture2D));
    details.GetPrototypes().push_back(second);
    // The textures had no texels when the terrain was set up, so they get their storage here,
    // before the next packing.
    for (const DetailPrototype& p : details.GetPrototypes())
        ASSERT_TRUE(((Texture2D*)p.prototypeTexture)->InitTexture(4, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
    // The test does not refresh the prototypes itself: the culling pass has to see this flag and
    // pack the atlas before the detail materials are used.
    details.SetDetailPrototypesDirty();
    Camera& camera = NewCamera();
    std::set<int> drawn;
    Cull(camera, drawn);
    DetailRenderer* renderer = terrain.GetRenderer(&camera, false)->details;
    ASSERT_NE(nullptr, renderer);
    Material* billboard = renderer->GetMaterial(kDetailBillboard);
    ASSERT_NE(nullptr, billboard);
    Texture2D* atlas = details.GetTextureAtlas();
    ASSERT_NE(nullptr, atlas);
    // The material must hold the atlas itself. A prototype's own texture would be wrong, as the
    // uvs now point into the atlas.
    EXPECT_EQ(atlas, billboard->GetTexture(ZazovoDor::FastPropertyName("_MainTex")));
}
} // namespace
