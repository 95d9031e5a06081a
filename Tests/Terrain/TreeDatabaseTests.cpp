// Trees of a terrain asset: prototype records built from legacy and LOD prefabs (sizes, material
// copies and their billboard versions, refusals), instance edits and re-seating, scale upgrades, the
// instance matrix; the binary tree over the legacy trees.
#include <cmath>
#include <limits>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Terrain/TerrainBindings.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeInstanceRenderers.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Support/LogCapture.h"
#include "TerrainTestSupport.h"

namespace
{
using TerrainTestSupport::TerrainTest;

// Starts in the middle of the sentence, so that the tests can count the warning without the part
// that comes before it.
const char* const kSoftOcclusion =
    "must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work correctly.";

// Builds tree prefabs piece by piece (shader, material, mesh, renderers, LOD group) and hands them
// to an asset's tree database through SetPrototypes. Everything is made by Produce, so the base
// fixture destroys it.
class TreeDatabaseTest : public TerrainTest
{
protected:
    void TearDown() override
    {
        // The mapper is one of the produced objects and dies in the base TearDown. The manager
        // context has to let go of it first, or it would keep a pointer to a destroyed object.
        if (m_Mapper != nullptr)
            SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        TerrainTest::TearDown();
    }
    // Shaders find their dependencies through the mapper.
    void AddToMapper(const char* name, Shader& shader)
    {
        // The mapper is made on first use, so a test that needs no shader dependency runs without
        // one.
        if (m_Mapper == nullptr)
        {
            m_Mapper = &Produce<ScriptMapper>(kClassID_ScriptMapper);
            SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        }
        m_Mapper->AddBuiltinShader(core::string(name), PPtr<Shader>(&shader));
    }
    Shader& NewShader(const std::string& name, const std::string& extra = std::string())
    {
        Shader& shader = Produce<Shader>(kClassID_Shader);
        shader.Reset();
        // The extra text lands after the SubShader block but still inside the Shader block, which
        // is where a Dependency line belongs. With the name "Test/Tree" the script reads: Shader
        // "Test/Tree" { SubShader { ... } Dependency ... }.
        const std::string script = "Shader \"" + name +
                                   "\" { SubShader { Pass {\n"
                                   "  Program \"vp\" { SubProgram { \"v\" } }\n  Program \"fp\" { SubProgram { \"f\" } }\n"
                                   "} } " +
                                   extra + " }\n";
        shader.SetScript(core::string(script.c_str()));
        return shader;
    }

    Material& NewMaterial(Shader* shader)
    {
        Material& material = Produce<Material>(kClassID_Material);
        material.Reset();
        // With a null shader the material keeps whatever Reset gave it, which the tests use for a
        // material whose shader names no billboard version.
        if (shader != nullptr)
            material.SetShader(shader);
        return material;
    }

    Mesh& NewBoxMesh(const Vector3f& lo, const Vector3f& hi)
    {
        Mesh& mesh = Produce<Mesh>(kClassID_Mesh);
        // One triangle is enough: two of its corners are opposite corners of the box, so its
        // vertices already span the box in every axis. The third vertex keeps it from collapsing
        // into a line.
        const Vector3f positions[3] = {lo, hi, Vector3f(lo.x, hi.y, hi.z)};
        mesh.SetVertices(positions, 3);
        const uint32_t triangle[3] = {0, 1, 2};
        mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles);
        // The bounds are given as centre and half size. For corners (-2, 0, -1) and (1, 10, 3)
        // that is centre (-0.5, 5, 1) and extent (1.5, 5, 2).
        mesh.SetBounds(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f));
        return mesh;
    }

    // A game object with a mesh renderer of the materials (null entries stay missing) and, when a
    // mesh is given, a mesh filter.
    GameObject& NewLegacyPrefab(Mesh* mesh, std::initializer_list<Material*> materials)
    {
        // The name set here turns up in the refusal warnings, which the tests match as "The tree
        // Test Tree couldn't be instanced ...".
        GameObject& go = NewGameObjectWithTransform();
        go.SetName("Test Tree");
        MeshRenderer& renderer = Produce<MeshRenderer>(kClassID_MeshRenderer);
        GameObject::AddComponentInternal(go, renderer);
        renderer.Reset();
        // The slots are created before they are filled. An empty list leaves a renderer with no
        // material, while a null entry leaves a slot that exists but is empty; the database
        // refuses the two with different warnings.
        renderer.SetMaterialCount((int)materials.size());
        int i = 0;
        for (Material* m : materials)
            renderer.SetMaterial(PPtr<Material>(m), i++);
        if (mesh != nullptr)
        {
            MeshFilter& filter = Produce<MeshFilter>(kClassID_MeshFilter);
            GameObject::AddComponentInternal(go, filter);
            filter.SetSharedMesh(PPtr<Mesh>(mesh));
        }
        return go;
    }

    BillboardRenderer& NewBillboardChild(GameObject& parent)
    {
        GameObject& go = NewGameObjectWithTransform(Vector3f(0, 0, 0));
        // Parenting makes the billboard part of the prefab, so the prefab root's scale applies to
        // it as well.
        static_cast<Transform*>(go.QueryComponentTransform())->SetParent(static_cast<Transform*>(parent.QueryComponentTransform()));
        BillboardRenderer& renderer = Produce<BillboardRenderer>(kClassID_BillboardRenderer);
        GameObject::AddComponentInternal(go, renderer);
        renderer.Reset();
        BillboardAsset& asset = Produce<BillboardAsset>(kClassID_BillboardAsset);
        // A size of 4 by 8 makes the billboard both wider and taller than the 2 wide, 6 high mesh
        // of NewLODPrefab, so the billboard decides the outer size of the prefab's bounds there.
        asset.SetWidth(4.0f);
        asset.SetHeight(8.0f);
        renderer.SetBillboard(PPtr<BillboardAsset>(&asset));
        return renderer;
    }

    // A LOD prefab: level 0 its own mesh renderer, level 1 a billboard child; or the billboard first.
    GameObject& NewLODPrefab(bool billboardFirst)
    {
        Material& material = NewMaterial(nullptr);
        GameObject& go = NewLegacyPrefab(&NewBoxMesh(Vector3f(-1, 0, -1), Vector3f(1, 6, 1)), {&material});
        BillboardRenderer& billboard = NewBillboardChild(go);
        LODGroup& group = Produce<LODGroup>(kClassID_LODGroup);
        GameObject::AddComponentInternal(go, group);
        group.Reset();
        // The screen heights fall from level to level, 0.5 and then 0.1, so level 0 is the near
        // one and level 1 the last.
        std::vector<LODGroup::LOD> levels(2);
        levels[0].screenRelativeHeight = 0.5f;
        levels[1].screenRelativeHeight = 0.1f;
        LODGroup::LODRenderer meshEntry, billboardEntry;
        meshEntry.renderer = PPtr<Renderer>(go.QueryComponent<MeshRenderer>());
        billboardEntry.renderer = PPtr<Renderer>(&billboard);
        // The flag just swaps the levels of the two entries. With billboardFirst the billboard
        // sits in level 0 and the mesh in level 1, an arrangement the database refuses.
        levels[billboardFirst ? 1 : 0].renderers.push_back(meshEntry);
        levels[billboardFirst ? 0 : 1].renderers.push_back(billboardEntry);
        group.SetLODArray(levels);
        return go;
    }

    TreeDatabase& TreesOf(TerrainData& data) { return data.GetTreeDatabase(); }

    // Not owned through this pointer: the object is in m_Objects like the others. Null means that
    // no mapper was installed and TearDown has nothing to unhook.
    ScriptMapper* m_Mapper = nullptr;

    void SetPrototypes(TerrainData& data, std::initializer_list<GameObject*> prefabs)
    {
        // Replaces the asset's whole prototype list. A prefab's place in the argument list is the
        // index that tree instances use for it, and a null prefab still takes up its place.
        dynamic_array<TreePrototype> prototypes(kMemTempAlloc);
        for (GameObject* prefab : prefabs)
        {
            TreePrototype p;
            p.prefab = PPtr<GameObject>(prefab);
            p.bendFactor = 0.25f;
            prototypes.push_back(p);
        }
        TreesOf(data).SetTreePrototypes(prototypes);
    }
};

TEST_F(TreeDatabaseTest, ALegacyPrefabTakesItsSizesFromTheMeshAndCopiesItsMaterials)
{
    Shader& billboardShader = NewShader("Test/TreeBillboard");
    // The tree shader refers to this one by name alone, so the name has to be known to the mapper
    // by the time the prototype looks for its billboard version.
    AddToMapper("Test/TreeBillboard", billboardShader);
    Shader& treeShader = NewShader("Test/Tree", "Dependency \"BillboardShader\" = \"Test/TreeBillboard\"");
    Material& plain = NewMaterial(nullptr);
    Material& tree = NewMaterial(&treeShader);
    Mesh& mesh = NewBoxMesh(Vector3f(-2, 0, -1), Vector3f(1, 10, 3));
    GameObject& prefab = NewLegacyPrefab(&mesh, {&tree, &plain});
    TerrainData& data = NewTerrainData(33, Vector3f(10, 10, 10));
    // The capture begins just before the prototypes are built, so it sees the warnings of that
    // step.
    LogCapture log;
    SetPrototypes(data, {&prefab});
    ASSERT_EQ(1u, TreesOf(data).GetRuntimePrototypes().size());
    const TreeDatabase::Prototype& p = TreesOf(data).GetRuntimePrototypes()[0];
    EXPECT_EQ(TreeDatabase::Prototype::kLegacyMesh, p.kind);
    EXPECT_EQ(&mesh, p.GetLegacyMesh());
    EXPECT_EQ(nullptr, p.GetLODGroup());
    EXPECT_FLOAT_EQ(10.0f, p.treeHeight);
    EXPECT_FLOAT_EQ(10.0f, p.treeVisibleHeight);
    EXPECT_FLOAT_EQ(5.7f, p.treeWidth);
    // The aspect ratio is width over height: 5.7 / 10 = 0.57.
    EXPECT_FLOAT_EQ(0.57f, p.treeAspectRatio);
    EXPECT_FLOAT_EQ(0.25f, p.bendFactor);
    // Only the material whose shader names no billboard version is warned about.
    EXPECT_EQ(1u, LogCapture::Count(kSoftOcclusion));
    ASSERT_EQ(2u, p.imposterMaterials.size());
    // The two lists run in parallel with the renderer's materials: entry 0 belongs to the tree
    // material and entry 1 to the plain one.
    Material* copy0 = p.materials[0];
    Material* imposter0 = p.imposterMaterials[0];
    Material* imposter1 = p.imposterMaterials[1];
    ASSERT_TRUE(copy0 != nullptr && imposter0 != nullptr && imposter1 != nullptr);
    // The prototype holds a copy and not the prefab's own material. The copy keeps the tree
    // shader, while its billboard partner is given the shader that the dependency names.
    EXPECT_NE(&tree, copy0);
    EXPECT_EQ(&billboardShader, imposter0->GetShader());
    EXPECT_EQ(&treeShader, copy0->GetShader());
    // The plain material's shader names no billboard version, so its partner still exists but does
    // not get the billboard shader.
    EXPECT_NE(&billboardShader, imposter1->GetShader());
    // The copies go with the asset's clean-up.
    const int copy = copy0->GetInstanceID(), imposter = imposter1->GetInstanceID();
    // The instance IDs were read before this call, because the copies may not be touched through
    // their pointers afterwards. An ID that resolves to null shows that the object is gone.
    TreesOf(data).MainThreadCleanup();
    EXPECT_EQ(nullptr, Object::IDToPointer(copy));
    EXPECT_EQ(nullptr, Object::IDToPointer(imposter));
}

TEST_F(TreeDatabaseTest, PrefabsThatCannotBeDrawnBecomeUnusableWithTheirWarning)
{
    Material& material = NewMaterial(nullptr);
    Mesh& mesh = NewBoxMesh(Vector3f(-1, 0, -1), Vector3f(1, 2, 1));
    // One prefab for each reason to refuse: an empty material list, a null material slot, a
    // renderer without a mesh filter, and a billboard in front of the mesh level.
    const struct
    {
        GameObject* prefab;
        const char* warning;
    } cases[] = {
        {&NewLegacyPrefab(&mesh, {}), "The tree Test Tree couldn't be instanced because it has no material."},
        {&NewLegacyPrefab(&mesh, {&material, nullptr}),
         "The tree Test Tree couldn't be instanced because one of the materials is missing."},
        {&NewLegacyPrefab(nullptr, {&material}),
         "The tree Test Tree couldn't be instanced because the prefab contains no valid mesh renderer."},
        {&NewLODPrefab(true), "The tree Test Tree couldn't be instanced because billboard can only appear as the last LOD."},
    };
    for (const auto& c : cases)
    {
        // Each case has its own asset and its own log capture, so a count of 1 belongs to that
        // prefab alone.
        TerrainData& data = NewTerrainData(33, Vector3f(10, 10, 10));
        LogCapture log;
        SetPrototypes(data, {c.prefab});
        // A refused prefab keeps its entry as kUnusable instead of being dropped, so the indices
        // of the prototypes after it do not shift.
        EXPECT_EQ(TreeDatabase::Prototype::kUnusable, TreesOf(data).GetRuntimePrototypes()[0].kind) << c.warning;
        EXPECT_EQ(1u, LogCapture::Count(c.warning)) << c.warning;
    }
    TerrainData& missing = NewTerrainData(33, Vector3f(10, 10, 10));
    LogCapture log;
    // A null prefab has no name to report, hence the separate wording of this warning.
    SetPrototypes(missing, {nullptr});
    EXPECT_EQ(1u, LogCapture::Count("A tree couldn't be loaded because the prefab is missing."));
}

TEST_F(TreeDatabaseTest, ALODPrefabWithItsBillboardLastIsALODTreeWithItsBoundsAndRotation)
{
    GameObject& prefab = NewLODPrefab(false);
    // The scale has to be set before the prototypes are built, since the bounds are worked out at
    // that point.
    static_cast<Transform*>(prefab.QueryComponentTransform())->SetLocalScale(Vector3f(2, 2, 2));
    TerrainData& data = NewTerrainData(33, Vector3f(10, 10, 10));
    SetPrototypes(data, {&prefab});
    const TreeDatabase::Prototype& p = TreesOf(data).GetRuntimePrototypes()[0];
    ASSERT_EQ(TreeDatabase::Prototype::kLODTree, p.kind);
    EXPECT_EQ(prefab.QueryComponent<LODGroup>(), p.GetLODGroup());
    EXPECT_NE(nullptr, (BillboardRenderer*)p.billboardRenderer);
    EXPECT_EQ(nullptr, p.GetLegacyMesh());
    // The mesh (0..6 high) and the billboard (8 high, 4 wide) in the prefab's space, times its scale 2.
    EXPECT_NEAR(8.0f, p.bounds.m_Center.y, 1e-4f);
    // Together the mesh (0..6) and the billboard (0..8) reach from 0 to 8; doubled that is 0..16,
    // which has its centre and its half height at 8.
    EXPECT_NEAR(8.0f, p.bounds.m_Extent.y, 1e-4f);
    // The billboard is the wider part: half of 4 is 2, times the scale 2 gives 4.
    EXPECT_NEAR(4.0f, p.bounds.m_Extent.x, 1e-4f);
    EXPECT_FALSE(TreesOf(data).NeedUpgradeScaledPrototypes());

    // The scales multiply with the prefab's: width 0.5 * 2 = 1 and height 3 * 2 = 6. The numbers
    // checked below follow from these and the position (1, 2, 3).
    TreeInstance tree;
    tree.widthScale = 0.5f;
    tree.heightScale = 3.0f;
    tree.rotation = 3.14159265f / 2.0f;
    Matrix4x4f m;
    // The last argument asks for the upright matrix. With false the tree's rotation is applied, so
    // the point (1, 0, 0) turns to (0, 0, -1) and lands at x = 1, z = 3 - 1 = 2.
    p.GetTreeInstanceMatrix(m, Vector3f(1, 2, 3), tree, false);
    const Vector3f x = m.MultiplyPoint3(Vector3f(1, 0, 0)), y = m.MultiplyPoint3(Vector3f(0, 1, 0));
    EXPECT_NEAR(1.0f, x.x, 1e-5f);
    EXPECT_NEAR(2.0f, x.z, 1e-5f) << "a quarter turn about y, width 0.5 times the prefab's 2";
    // The turn about y leaves the height alone: 2 + 1 * 6 = 8.
    EXPECT_NEAR(8.0f, y.y, 1e-5f);
    p.GetTreeInstanceMatrix(m, Vector3f(1, 2, 3), tree, true);
    // Without the turn the same point stays on the x axis: 1 + 1 = 2.
    EXPECT_NEAR(2.0f, m.MultiplyPoint3(Vector3f(1, 0, 0)).x, 1e-5f);

    // Stored with the old layout, the prototype is built at unit scale and asks for an upgrade.
    TreesOf(data).SetIgnorePrototypeScale(true);
    // The flag takes effect when the prototypes are rebuilt. The rebuild may replace the list, so
    // the reference p is not used after this and the entry is fetched again.
    TreesOf(data).RefreshPrototypes();
    // At unit scale the bounds are 0..8 high, half of which is 4.
    EXPECT_NEAR(4.0f, TreesOf(data).GetRuntimePrototypes()[0].bounds.m_Extent.y, 1e-4f);
    EXPECT_TRUE(TreesOf(data).NeedUpgradeScaledPrototypes());
}

TEST_F(TreeDatabaseTest, InstancesAreAddedOnTheSurfaceRemovedByCircleAndReplacedInPlace)
{
    Material& material = NewMaterial(nullptr);
    GameObject& prefab = NewLegacyPrefab(&NewBoxMesh(Vector3f(-1, 0, -1), Vector3f(1, 2, 1)), {&material});
    TerrainData& data = NewTerrainData(33, Vector3f(10, 20, 10));
    dynamic_array<float> ramp(33 * 33, kMemTempAlloc);
    // The height rises with x alone, from 0 at the left edge to 0.5 of the terrain height at the
    // right one, so a tree's expected height can be read off its x.
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i)
            ramp[j * 33 + i] = (float)i / 32.0f * 0.5f;
    data.GetHeightmap().SetHeights(0, 0, 33, 33, ramp.data(), false);
    SetPrototypes(data, {&prefab, &prefab});
    TreeDatabase& trees = TreesOf(data);
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0.9f, 0.5f);
    // Two prototypes are set, so 0 and 1 are valid and 2 is the first index out of range. AddTree
    // refuses it with a message and returns false.
    tree.index = 2;
    {
        LogCapture log;
        EXPECT_FALSE(trees.AddTree(tree));
        EXPECT_EQ(1u, LogCapture::Count("Cannot add tree instance: invalid prototype index 2"));
    }
    // The first two trees stand 0.02 apart and have different prototypes, so one circle covers
    // both and only the prototype filter separates them. The third lies well outside that circle.
    const struct
    {
        float x, z;
        int prototype;
    } placed[] = {{0.5f, 0.5f, 0}, {0.52f, 0.5f, 1}, {0.9f, 0.1f, 0}};
    for (const auto& p : placed)
    {
        // The height 0.9 is deliberately off the ground: AddTree replaces it with the surface
        // height at the tree's x and z.
        tree.position = Vector3f(p.x, 0.9f, p.z);
        tree.index = p.prototype;
        ASSERT_TRUE(trees.AddTree(tree));
    }
    ASSERT_EQ(3u, trees.GetInstances().size());
    // On the ramp: the height at x as a fraction of the terrain's height.
    EXPECT_NEAR(data.GetHeightmap().GetInterpolatedHeight(0.9f, 0.1f) / 20.0f, trees.GetInstances()[2].position.y, 1e-6f);
    // The ramp gives 0.9 * 0.5 = 0.45 at this x. Stored heights are fractions of the terrain
    // height, so the interpolated world height is divided by 20.
    EXPECT_NEAR(0.45f, trees.GetInstances()[2].position.y, 0.01f);

    // No tree is within 0.1 of this spot, so nothing goes. The return value is the number of trees
    // removed, and a prototype of -1 matches every prototype.
    EXPECT_EQ(0, trees.RemoveTrees(Vector2f(0.2f, 0.8f), 0.1f, -1));
    // A radius that is not a number reaches no tree (rather than every one).
    EXPECT_EQ(0, trees.RemoveTrees(Vector2f(0.5f, 0.5f), std::numeric_limits<float>::quiet_NaN(), -1));
    // Both near trees are inside the circle, but neither has prototype 5.
    EXPECT_EQ(0, trees.RemoveTrees(Vector2f(0.5f, 0.5f), 0.1f, 5));
    // Takes the tree at 0.52 alone, since the filter asks for prototype 1. The tree at 0.5 goes
    // with the unfiltered call further down, which leaves the one at 0.9.
    EXPECT_EQ(1, trees.RemoveTrees(Vector2f(0.5f, 0.5f), 0.1f, 1));
    EXPECT_EQ(0, trees.GetInstances()[0].index);
    EXPECT_EQ(1, trees.RemoveTrees(Vector2f(0.5f, 0.5f), 0.1f, -1));
    ASSERT_EQ(1u, trees.GetInstances().size());
    EXPECT_FLOAT_EQ(0.9f, trees.GetInstances()[0].position.x);

    tree.position = Vector3f(0.0f, 0.7f, 0.0f);
    // SetTree stores the tree as given and does not put it on the ground, so the height stays 0.7
    // until the positions are recalculated.
    trees.SetTree(0, tree);
    // One tree is left, so index 7 is out of range; the call must leave the list as it is.
    trees.SetTree(7, tree);
    EXPECT_FLOAT_EQ(0.7f, trees.GetInstances()[0].position.y);
    // Puts every tree back on the surface. At x = 0 the ramp has height 0.
    trees.RecalculateTreePositions();
    EXPECT_NEAR(0.0f, trees.GetInstances()[0].position.y, 1e-6f);
}

// Adds a forest with one prototype of each kind, to show that the binary tree takes the legacy
// trees and leaves the LOD ones out.
class TreeBinaryTreeTest : public TreeDatabaseTest
{
protected:
    // An asset with one legacy prototype (0) and one LOD prototype (1).
    TerrainData& NewForest()
    {
        Material& material = NewMaterial(nullptr);
        GameObject& legacy = NewLegacyPrefab(&NewBoxMesh(Vector3f(-1, 0, -1), Vector3f(1, 2, 1)), {&material});
        TerrainData& data = NewTerrainData(33, Vector3f(100, 10, 100));
        SetPrototypes(data, {&legacy, &NewLODPrefab(false)});
        return data;
    }
    void Plant(TerrainData& data, int count, float x0, float dx, int prototype = 0)
    {
        // Writes straight into the instance list, past AddTree's checks and re-seating. A step dx
        // of 0 stacks all the trees on one spot, which the leaf tests need.
        for (int i = 0; i < count; ++i)
        {
            TreeInstance tree;
            tree.position = Vector3f(x0 + dx * (float)i, 0.0f, 0.5f);
            tree.index = prototype;
            TreesOf(data).GetInstances().push_back(tree);
        }
    }
    const Vector3f kAt = Vector3f(10, 0, 0), kSize = Vector3f(100, 10, 100);
    // A power of two, so the positions and the split plane come out exact in float and can be
    // compared for equality.
    const float kStep = 1.0f / 512.0f;
};

TEST_F(TreeBinaryTreeTest, TreesSplitAlongTheirLongerSpreadUnlessAllStandOnOneSpot)
{
    TerrainData& lodOnly = NewForest();
    // All three trees use the LOD prototype, so there is nothing for the binary tree to hold and
    // the builder returns null.
    Plant(lodOnly, 3, 0.1f, 0.1f, 1);
    EXPECT_EQ(nullptr, TreeBinaryTreeBuilder::Build(TreesOf(lodOnly), kAt, kSize, 500));

    // 501 trees 1/512 apart along x: the plane through the middle of their spread holds tree 250,
    // which stays on the right (the positive side is strict).
    TerrainData& row = NewForest();
    // 501 trees are one more than the leaf size of 500, the smallest number that makes the builder
    // try to split.
    Plant(row, 501, 0.0f, kStep);
    // These two LOD trees get indices 501 and 502. They must not show up in a leaf: 250 + 251 is
    // 501, not 503.
    Plant(row, 2, 0.3f, 0.0f, 1);
    std::unique_ptr<TreeBinaryTree> root = TreeBinaryTreeBuilder::Build(TreesOf(row), kAt, kSize, 500);
    ASSERT_NE(nullptr, root);
    ASSERT_NE(nullptr, root->left);
    ASSERT_NE(nullptr, root->right);
    // A split node keeps no trees itself; they all sit in its children.
    EXPECT_TRUE(root->instances.empty());
    EXPECT_EQ(Vector3f(1, 0, 0), root->planeNormal);
    // World x runs from 10 to 10 + 100 * 500 / 512 = 107.65625, with its middle at 58.828125. The
    // plane stores that with the opposite sign, so a point is on the positive side when x -
    // 58.828125 is above 0.
    EXPECT_EQ(-58.828125f, root->planeDistance);
    EXPECT_EQ(250u, root->left->instances.size());
    EXPECT_EQ(251u, root->right->instances.size());
    // Trees keep their order inside a leaf, so the tree on the plane, number 250, comes last on
    // the right. The left leaf holds the positive side, trees 251 to 500.
    EXPECT_EQ(250u, root->right->instances.back());
    EXPECT_EQ(nullptr, root->left->left);
    // Bounds: trees 2 high and 2 wide around x 10 + 0..50.
    EXPECT_NEAR(9.0f, root->bounds.m_Min.x, 1e-4f);
    EXPECT_NEAR(2.0f, root->bounds.m_Max.y, 1e-4f);

    TerrainData& spot = NewForest();
    // With every tree on one spot no plane can separate them. The root stays a single leaf of 501,
    // over the leaf size, instead of splitting without end.
    Plant(spot, 501, 0.4f, 0.0f);
    root = TreeBinaryTreeBuilder::Build(TreesOf(spot), kAt, kSize, 500);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, root->left);
    EXPECT_EQ(501u, root->instances.size());
}

TEST_F(TreeBinaryTreeTest, AddingTheLastTreeFillsALeafUpToTwiceTheLeafSize)
{
    // With a leaf size of 500 the limit is 1000. A leaf of 999 takes one more tree and is then
    // full; a leaf of 1000 refuses it.
    const struct
    {
        int planted;
        bool added;
    } cases[] = {{999, true}, {1000, false}};
    for (const auto& c : cases)
    {
        TerrainData& data = NewForest();
        Plant(data, c.planted, 0.4f, 0.0f);
        std::unique_ptr<TreeBinaryTree> root = TreeBinaryTreeBuilder::Build(TreesOf(data), kAt, kSize, 500);
        ASSERT_NE(nullptr, root);
        // Set to a value other than 0 so that the check below can see AddLastTree clear it.
        root->usedState = 1;
        // AddLastTree is not told which tree to add: it takes the last one in the database, so the
        // tree has to be appended first.
        Plant(data, 1, 0.9f, 0.0f);
        EXPECT_EQ(c.added, TreeBinaryTreeBuilder::AddLastTree(*root, kAt, kSize, 500)) << c.planted;
        // A refused tree leaves the leaf's list alone. The cached state is reset and the bounds
        // grow in both cases, so a caller that gets false must not count on an untouched node.
        EXPECT_EQ(c.added ? (size_t)c.planted + 1 : (size_t)c.planted, root->instances.size());
        EXPECT_EQ(0, root->usedState);
        EXPECT_EQ(-1, root->cachedSortDirection);
        EXPECT_NEAR(10.0f + 90.0f + 1.0f, root->bounds.m_Max.x, 1e-4f) << "the bounds take the new tree in";
    }
    // A tree exactly on the plane goes to the right (the positive side is strict).
    TerrainData& row = NewForest();
    Plant(row, 501, 0.0f, kStep);
    std::unique_ptr<TreeBinaryTree> root = TreeBinaryTreeBuilder::Build(TreesOf(row), kAt, kSize, 500);
    ASSERT_NE(nullptr, root);
    ASSERT_NE(nullptr, root->right);
    const size_t right = root->right->instances.size();
    // Lands exactly on the split plane at x = 58.828125, the same spot as tree 250, so the right
    // leaf grows from 251 to 252.
    Plant(row, 1, 250.0f * kStep, 0.0f);
    EXPECT_TRUE(TreeBinaryTreeBuilder::AddLastTree(*root, kAt, kSize, 500));
    EXPECT_EQ(right + 1, root->right->instances.size());
}
} // namespace

namespace
{
TEST(TreeScriptCalls, AReplacedTreeKeepsItsPrototypeAndPositionAndThePrototypeIsNamedFirst)
{
    TreeInstance stored;
    stored.position = Vector3f(0.25f, 0.5f, 0.75f);
    stored.index = 2;
    // The rows cover an allowed change of scale, a changed prototype, a changed position, and both
    // changed at once. In the last one the prototype's message has to win.
    const struct
    {
        Vector3f position;
        int index;
        float widthScale;
        const char* message;
    } cases[] = {
        {Vector3f(0.25f, 0.5f, 0.75f), 2, 3.0f, nullptr},
        {Vector3f(0.25f, 0.5f, 0.75f), 1, 1.0f, TerrainBindings::kTreePrototypeChange},
        {Vector3f(0.25f, 0.6f, 0.75f), 2, 1.0f, TerrainBindings::kTreePositionChange},
        {Vector3f(0.3f, 0.5f, 0.75f), -1, 1.0f, TerrainBindings::kTreePrototypeChange},
    };
    for (const auto& c : cases)
    {
        TreeInstance given = stored;
        given.position = c.position;
        given.index = c.index;
        given.widthScale = c.widthScale;
        // The colour differs in every row, the accepted one included, which shows that it may be
        // changed freely.
        given.color = ColorRGBA32(1, 2, 3, 4);
        // This compares pointers and not text, so the function has to return the very constants
        // named in the table, and null when the change is allowed.
        EXPECT_EQ(c.message, TerrainBindings::CheckTreeInstanceChange(stored, given)) << c.index;
    }
    EXPECT_STREQ("Cannot change the tree prototype.", TerrainBindings::kTreePrototypeChange);
}
} // namespace

namespace
{
TEST_F(TreeDatabaseTest, LODTreesBecomeANodePerMeshRendererAndABillboardNodeOfTheirLastLevel)
{
    GameObject& prefab = NewLODPrefab(false);
    TerrainData& data = NewTerrainData(33, Vector3f(10, 10, 10));
    SetPrototypes(data, {&prefab});
    const struct
    {
        Vector3f position;
        float widthScale;
        bool disabled;
    } placed[] = {{Vector3f(0.5f, 0, 0.5f), 1.0f, false}, {Vector3f(0.2f, 0, 0.7f), 0.0f, true}};
    for (const auto& t : placed)
    {
        TreeInstance tree;
        tree.position = t.position;
        // A width scale of 0 leaves nothing to draw. The tree still gets its nodes, but they are
        // marked as disabled.
        tree.widthScale = t.widthScale;
        ASSERT_TRUE(TreesOf(data).AddTree(tree));
    }

    // Before any frame the renderers are in no layer.
    {
        TreeRenderer unseen(TreesOf(data), Vector3f(0, 0, 0));
        unseen.PopulateRenderers();
        // Without this check the loop below would pass on an empty list.
        ASSERT_FALSE(unseen.GetLODNodes().empty());
        for (const SceneNode& node : unseen.GetLODNodes())
            EXPECT_EQ(0u, static_cast<TreeIntermediateRenderer*>(node.renderer)->GetLayerMask());
    }

    Terrain& terrain = NewTerrain(&data, Vector3f(0, 1, 0));
    // Leaves the trees as the only thing this terrain draws.
    terrain.SetDrawHeightmap(false);
    Camera& camera = NewCamera();
    CullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    // Culling makes the terrain's renderer set for this camera, so GetRenderer finds nothing
    // useful before it has run.
    GetITerrainManager()->CullAllTerrains(&camera, parameters);
    Terrain::Renderer* set = terrain.GetRenderer(&camera, false);
    ASSERT_TRUE(set != nullptr && set->trees != nullptr);
    TreeRenderer& trees = *set->trees;
    LODGroupManager* manager = trees.GetLODGroupManagerPtr();
    ASSERT_NE(nullptr, manager);
    const dynamic_array<SceneNode, alignof(void*)>& nodes = trees.GetLODNodes();
    // Two nodes per tree, the mesh first and the billboard after it. Tree t therefore has nodes 2t
    // and 2t + 1, which the index arithmetic below relies on.
    ASSERT_EQ(2 * (sizeof(placed) / sizeof(placed[0])), nodes.size());
    for (size_t t = 0; t < sizeof(placed) / sizeof(placed[0]); ++t)
    {
        EXPECT_EQ((int32_t)(2 * t), trees.GetInstanceToNode()[t]);
        const SceneNode& mesh = nodes[2 * t];
        const SceneNode& board = nodes[2 * t + 1];
        // The mesh renderer is listed in level 0, the billboard only in the last level (1).
        EXPECT_EQ(TreeIntermediateRenderer::kLOD, static_cast<TreeIntermediateRenderer*>(mesh.renderer)->GetKind());
        // Bit n of the mask stands for level n: the mesh in level 0 gives 1, the billboard in
        // level 1 gives 2.
        EXPECT_EQ(1u, mesh.lodIndexMask);
        EXPECT_EQ(TreeIntermediateRenderer::kBillboard, static_cast<TreeIntermediateRenderer*>(board.renderer)->GetKind());
        EXPECT_EQ(2u, board.lodIndexMask);
        for (const SceneNode* node : {&mesh, &board})
        {
            EXPECT_EQ(manager->GetManagerIndex(), (int)node->lodManagerIndex);
            // Group indices start at 1, so tree 0 has group 1 and tree 1 has group 2. Both nodes
            // of a tree share its group.
            EXPECT_EQ(t + 1, (size_t)node->lodGroupIndex) << "one group per tree";
            EXPECT_EQ(placed[t].disabled, node->disable) << t;
            EXPECT_EQ(0, node->layer);
            // The layer is 0, so the mask is 1 << 0 = 1 once a frame has been culled; before that
            // it was 0.
            EXPECT_EQ(1u, static_cast<TreeIntermediateRenderer*>(node->renderer)->GetLayerMask());
            EXPECT_EQ(-1, node->renderer == mesh.renderer ? static_cast<LODTreeInstanceRenderer*>(node->renderer)->GetWindIndex()
                                                          : static_cast<BillboardTreeInstanceRenderer*>(node->renderer)->GetWindIndex())
                << "a prototype without a wind asset takes none";
        }
        // The 0..6 high box mesh stands on the tree's spot of the 10 x 10 terrain raised by 1.
        const AABB& bounds = trees.GetLODBounds()[2 * t];
        EXPECT_NEAR(placed[t].position.x * 10.0f, bounds.m_Center.x, 1e-4f);
        // The mesh reaches from 0 to 6, so its middle is at 3, and the terrain's own height adds
        // 1.
        EXPECT_NEAR(4.0f, bounds.m_Center.y, 1e-4f);
        EXPECT_NEAR(placed[t].position.z * 10.0f, bounds.m_Center.z, 1e-4f);
    }
    EXPECT_TRUE(trees.GetWindInstances().empty());
    // A probe block for the trees: the probe-lit renderers of trees below its size sample their own
    // probe, the others (and every renderer once the block goes) find theirs as usual.
    const struct
    {
        int base, count;
        int32_t tree0, tree1;
    } blocks[] = {{5, 1, 5, -1}, {5, 10, 5, 6}, {-1, 0, -1, -1}};
    for (const auto& b : blocks)
    {
        trees.UpdateProbeIndex(b.base, b.count);
        for (size_t t = 0; t < 2; ++t)
        {
            // Looks at the mesh node of each tree, the even one of the pair.
            const SharedRendererData& probe = nodes[2 * t].renderer->GetRendererData();
            const int32_t expected = t == 0 ? b.tree0 : b.tree1;
            EXPECT_EQ(expected, probe.lastLightProbeTetIndex) << b.base << " " << b.count << " tree " << t;
            // The index and the explicit flag have to change together, so a withdrawn block leaves
            // no renderer marked as having a probe of its own.
            EXPECT_EQ(expected >= 0, probe.useExplicitLightProbe != 0) << b.base << " " << b.count << " tree " << t;
        }
    }

    // Made again, the lists replace the old ones rather than growing.
    const size_t made = nodes.size();
    trees.PopulateRenderers();
    EXPECT_EQ(made, trees.GetLODNodes().size());
    EXPECT_EQ(made, trees.GetLODBounds().size());

    // The camera's culling takes these nodes and the tree renderer's own LOD group manager.
    dynamic_array<SceneNode, alignof(void*)> collected(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    GetITerrainManager()->CollectTreeRenderers(&camera, collected, bounds);
    ASSERT_EQ(nodes.size(), collected.size());
    ASSERT_EQ(nodes.size(), bounds.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i].renderer, collected[i].renderer);
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    LODGroupManager::CollectAllLODGroupManagers(&camera, managers, false);
    // Nodes carry the manager's index, so the collected list must have this tree renderer's
    // manager at exactly that place. Place 0 belongs to the global manager.
    ASSERT_GT(managers.size(), (size_t)manager->GetManagerIndex());
    EXPECT_EQ(manager, managers[(size_t)manager->GetManagerIndex()]);
    EXPECT_EQ(GetLODGroupManagerPtr(), managers[0]);

    // Drawn, every renderer makes its node (culling skips the disabled ones); once a script destroyed the
    // prefab's mesh and billboard asset, none does (and nothing reads them).
    std::vector<BaseRenderer*> held;
    // Plain pointers are kept on purpose, to be used again after the prefab's assets and later the
    // renderer set have gone.
    for (const SceneNode& node : collected)
        held.push_back(node.renderer);
    RenderNodeQueue queue(kMemTempAlloc);
    // Disabled nodes are included here, because the held list was never culled: all four renderers
    // make a node.
    AddRenderersToRenderNodeQueue(held.data(), (unsigned)held.size(), queue);
    EXPECT_EQ(held.size(), (size_t)queue.GetNodeCount());
    queue.Cleanup();
    MeshFilter* filter = prefab.QueryComponent<MeshFilter>();
    BillboardRenderer* billboard = TreesOf(data).GetRuntimePrototypes()[0].billboardRenderer;
    ASSERT_TRUE(filter != nullptr && billboard != nullptr);
    // Done in mid-use, while the renderers still exist. They have to notice that the mesh and the
    // billboard asset are gone and add no node.
    DestroySingleObject(filter->GetSharedMesh());
    DestroySingleObject(billboard->GetBillboard());
    AddRenderersToRenderNodeQueue(held.data(), (unsigned)held.size(), queue);
    EXPECT_EQ(0u, (unsigned)queue.GetNodeCount());
    queue.Cleanup();

    // A script moving the terrain during the culling rebuilds every renderer set: the nodes the
    // culling holds stay valid and draw nothing.
    terrain.Flush();
    // The old set is gone, and passing false does not make a new one. The references set, trees
    // and nodes pointed into it, so from here on the test touches held alone.
    EXPECT_EQ(nullptr, terrain.GetRenderer(&camera, false));
    AddRenderersToRenderNodeQueue(held.data(), (unsigned)held.size(), queue);
    EXPECT_EQ(0u, (unsigned)queue.GetNodeCount());
    queue.Cleanup();
}
} // namespace

namespace
{
// Renderer lists kept in step with single tree edits: a tree added or changed by a script is drawn from
// the same frame on by the renderers a fresh build would make, and the other trees' renderers stay.
class TreeEditInPlaceTest : public TreeDatabaseTest
{
protected:
    TreeInstance Tree(float x, float z, float width, float height, float rotation, int prototype = 0)
    {
        TreeInstance tree;
        // The height is left at 0 because AddTree works it out from the terrain.
        tree.position = Vector3f(x, 0.0f, z);
        tree.widthScale = width;
        tree.heightScale = height;
        tree.rotation = rotation;
        tree.index = prototype;
        return tree;
    }

    static std::vector<BaseRenderer*> RenderersOf(const TreeRenderer& trees)
    {
        // A snapshot of the renderer pointers in node order. Comparing two snapshots shows whether
        // renderers were kept or replaced, which equal contents would not reveal.
        std::vector<BaseRenderer*> renderers;
        for (const SceneNode& node : trees.GetLODNodes())
            renderers.push_back(node.renderer);
        return renderers;
    }

    // Node by node: what the lists hold now against what building them anew from the database gives.
    static void ExpectAsBuiltAnew(TreeRenderer& trees, TreeDatabase& database, const Vector3f& at, const char* step)
    {
        // The reference is a second tree renderer, built in full from the same database at the
        // same position, so the in-place edits are held to whatever a rebuild would produce.
        TreeRenderer fresh(database, at);
        fresh.PopulateRenderers();
        const dynamic_array<SceneNode, alignof(void*)>& nodes = trees.GetLODNodes();
        const dynamic_array<SceneNode, alignof(void*)>& expected = fresh.GetLODNodes();
        // The sizes are checked first because the loops index both lists together. A failed ASSERT
        // leaves just this helper; the calling test goes on.
        ASSERT_EQ(expected.size(), nodes.size()) << step;
        ASSERT_EQ(nodes.size(), trees.GetLODBounds().size()) << step;
        for (size_t t = 0; t < database.GetInstances().size(); ++t)
            EXPECT_EQ(fresh.GetInstanceToNode()[t], trees.GetInstanceToNode()[t]) << step << " tree " << t;
        const LODGroupManager& manager = *trees.GetLODGroupManagerPtr();
        const LODGroupManager& freshManager = *fresh.GetLODGroupManagerPtr();
        for (size_t n = 0; n < nodes.size(); ++n)
        {
            const TreeIntermediateRenderer& r = *static_cast<TreeIntermediateRenderer*>(nodes[n].renderer);
            const TreeIntermediateRenderer& e = *static_cast<TreeIntermediateRenderer*>(expected[n].renderer);
            ASSERT_EQ(e.GetKind(), r.GetKind()) << step << " node " << n;
            EXPECT_EQ(e.GetTreeIndex(), r.GetTreeIndex()) << step << " node " << n;
            EXPECT_EQ(expected[n].lodIndexMask, nodes[n].lodIndexMask) << step << " node " << n;
            EXPECT_EQ(expected[n].disable, nodes[n].disable) << step << " node " << n;
            EXPECT_EQ(expected[n].lodGroupIndex, nodes[n].lodGroupIndex) << step << " node " << n;
            // The fresh renderer has its own LOD manager with a different index, so this one is
            // compared with the manager of the lists under test and not with the expected node.
            EXPECT_EQ(manager.GetManagerIndex(), (int)nodes[n].lodManagerIndex) << step << " node " << n;
            const TransformInfo& info = r.GetRendererData().transformInfo;
            const TransformInfo& want = e.GetRendererData().transformInfo;
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(want.worldMatrix.m_Data[i], info.worldMatrix.m_Data[i], 1e-5f) << step << " node " << n << " [" << i << "]";
            EXPECT_EQ(want.transformType, info.transformType) << step << " node " << n;
            const AABB& bounds = trees.GetLODBounds()[n];
            const AABB& wantBounds = fresh.GetLODBounds()[n];
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_NEAR(wantBounds.m_Center[axis], bounds.m_Center[axis], 1e-4f) << step << " node " << n;
                EXPECT_NEAR(wantBounds.m_Extent[axis], bounds.m_Extent[axis], 1e-4f) << step << " node " << n;
                EXPECT_NEAR(want.worldAABB.m_Center[axis], info.worldAABB.m_Center[axis], 1e-4f) << step << " node " << n;
            }
            if (r.GetKind() == TreeIntermediateRenderer::kBillboard)
            {
                const BillboardTreeInstanceRenderer& b = static_cast<const BillboardTreeInstanceRenderer&>(r);
                const BillboardTreeInstanceRenderer& w = static_cast<const BillboardTreeInstanceRenderer&>(e);
                // Width, height and rotation must match exactly, while matrices and boxes are
                // given a small tolerance.
                EXPECT_EQ(w.GetWidth(), b.GetWidth()) << step << " node " << n;
                EXPECT_EQ(w.GetHeight(), b.GetHeight()) << step << " node " << n;
                EXPECT_EQ(w.GetRotation(), b.GetRotation()) << step << " node " << n;
            }
            // The group index leads to the data that picks the tree's level. A tree that was moved
            // or scaled without updating this slot would look right but change level at the wrong
            // distance.
            const LODGroupManager::LODSelectionData& slot = manager.GetSelectionData(nodes[n].lodGroupIndex);
            const LODGroupManager::LODSelectionData& wantSlot = freshManager.GetSelectionData(expected[n].lodGroupIndex);
            EXPECT_NEAR(wantSlot.worldSpaceSize, slot.worldSpaceSize, 1e-5f) << step << " node " << n;
            EXPECT_NEAR(wantSlot.maxDistance, slot.maxDistance, 1e-4f) << step << " node " << n;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(wantSlot.worldReferencePoint[axis], slot.worldReferencePoint[axis], 1e-5f) << step << " node " << n;
        }
        // Equal slot counts show that the edits leave no surplus LOD groups behind.
        EXPECT_EQ(freshManager.GetSlotCount(), manager.GetSlotCount()) << step;
    }
};

TEST_F(TreeEditInPlaceTest, AnAddedTreeJoinsTheListsAtOnceAndAChangedOneIsMovedInPlace)
{
    // The prefab's mesh renderer sits half a unit above the prefab's origin: re-placed trees keep it.
    GameObject& prefab = NewLODPrefab(false);
    static_cast<Transform*>(prefab.QueryComponentTransform())->SetPosition(Vector3f(0, 0.5f, 0));
    Material& material = NewMaterial(nullptr);
    GameObject& legacy = NewLegacyPrefab(&NewBoxMesh(Vector3f(-1, 0, -1), Vector3f(1, 2, 1)), {&material});
    TerrainData& data = NewTerrainData(33, Vector3f(10, 10, 10));
    SetPrototypes(data, {&prefab, &legacy});
    TreeDatabase& database = TreesOf(data);
    ASSERT_TRUE(database.AddTree(Tree(0.5f, 0.5f, 1.0f, 1.0f, 0.0f)));
    ASSERT_TRUE(database.AddTree(Tree(0.2f, 0.7f, 1.2f, 0.8f, 0.5f)));

    const Vector3f at(0, 1, 0);
    Terrain& terrain = NewTerrain(&data, at);
    terrain.SetDrawHeightmap(false);
    Camera& camera = NewCamera();
    CullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    GetITerrainManager()->CullAllTerrains(&camera, parameters);
    Terrain::Renderer* set = terrain.GetRenderer(&camera, false);
    ASSERT_TRUE(set != nullptr && set->trees != nullptr);
    TreeRenderer& trees = *set->trees;
    const std::vector<BaseRenderer*> before = RenderersOf(trees);
    // Two LOD trees with two nodes each.
    ASSERT_EQ(4u, before.size());

    // Added: two more nodes now, without a rebuild pending, and the others' renderers untouched.
    ASSERT_TRUE(database.AddTree(Tree(0.8f, 0.3f, 1.5f, 1.5f, 1.0f)));
    // No rebuild may be pending, neither here nor in the terrain's dirty flags. Otherwise the next
    // frame would replace the renderers and the in-place edit would have gained nothing.
    EXPECT_FALSE(trees.NeedsRepopulate());
    EXPECT_EQ(0, terrain.GetDirtyFlags() & TerrainData::kTreeInstances);
    std::vector<BaseRenderer*> now = RenderersOf(trees);
    ASSERT_EQ(6u, now.size());
    // The new nodes are appended, so the first four entries must still be the same renderer
    // objects.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), now.begin()));
    ExpectAsBuiltAnew(trees, database, at, "added");
    // The same frame's culling takes the new tree's nodes.
    dynamic_array<SceneNode, alignof(void*)> collected(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    GetITerrainManager()->CollectTreeRenderers(&camera, collected, bounds);
    ASSERT_EQ(6u, collected.size());
    EXPECT_EQ(now[5], collected[5].renderer);
    // A legacy tree joins the binary tree; the LOD lists stay.
    ASSERT_TRUE(database.AddTree(Tree(0.1f, 0.1f, 1.0f, 1.0f, 0.0f, 1)));
    ASSERT_NE(nullptr, trees.GetBinaryTree());
    // The legacy tree is instance 3, after LOD trees 0 to 2, and is the only one in the binary
    // tree.
    EXPECT_EQ(std::vector<uint32_t>{3u}, std::vector<uint32_t>(trees.GetBinaryTree()->instances.begin(), trees.GetBinaryTree()->instances.end()));
    EXPECT_FALSE(trees.NeedsRepopulate());
    ASSERT_TRUE(database.AddTree(Tree(0.3f, 0.9f, 0.7f, 1.1f, 2.0f)));
    now = RenderersOf(trees);
    ASSERT_EQ(8u, now.size());
    // Tree 3 is a legacy tree without LOD nodes, so tree 4 follows on from trees 0 to 2: 3 * 2 =
    // 6. Node and tree numbers drift apart here, which is why the lookup table is needed.
    EXPECT_EQ(6, trees.GetInstanceToNode()[4]);
    ExpectAsBuiltAnew(trees, database, at, "added after a legacy tree");
    // The next frame keeps them all.
    GetITerrainManager()->CullAllTerrains(&camera, parameters);
    // The same tree renderer object must survive the next culling, not just an equal one.
    ASSERT_EQ(&trees, terrain.GetRenderer(&camera, false)->trees);
    EXPECT_EQ(now, RenderersOf(trees));

    // Changed scale and turn, and a tree scaled to nothing (disabled): the renderers move in place.
    const struct
    {
        int index;
        float width, height, rotation;
    } changes[] = {{0, 2.0f, 1.5f, 1.25f}, {1, 0.0f, 1.0f, 0.5f}, {2, 0.5f, 3.0f, 4.0f}};
    for (const auto& c : changes)
    {
        // Works on a copy of the stored tree, so its position and prototype stay as they were and
        // only scale and turn change.
        TreeInstance changed = database.GetInstances()[(size_t)c.index];
        changed.widthScale = c.width;
        changed.heightScale = c.height;
        changed.rotation = c.rotation;
        database.SetTree(c.index, changed);
        EXPECT_FALSE(trees.NeedsRepopulate()) << c.index;
        // Compared by pointer: the renderers are updated and none is made anew, not even for the
        // tree scaled to nothing.
        EXPECT_EQ(now, RenderersOf(trees)) << c.index;
    }
    ExpectAsBuiltAnew(trees, database, at, "changed");
    // Node 2 is the first node of tree 1, whose width was set to 0.
    EXPECT_TRUE(trees.GetLODNodes()[2].disable);

    // A script gives the prefab's billboard another asset: the next frame's billboards show it, with its
    // material and its box.
    BillboardRenderer* billboard = database.GetRuntimePrototypes()[0].billboardRenderer;
    ASSERT_NE(nullptr, billboard);
    BillboardAsset& larger = Produce<BillboardAsset>(kClassID_BillboardAsset);
    larger.SetWidth(8.0f);
    larger.SetHeight(16.0f);
    Material& look = NewMaterial(nullptr);
    larger.SetMaterial(PPtr<Material>(&look));
    // Nothing tells the tree renderer about this swap directly, so it is the culling that follows
    // which has to pick it up.
    billboard->SetBillboard(PPtr<BillboardAsset>(&larger));
    GetITerrainManager()->CullAllTerrains(&camera, parameters);
    // The billboards take over the new asset inside the existing renderers.
    EXPECT_EQ(now, RenderersOf(trees));
    for (const SceneNode& node : trees.GetLODNodes())
        if (static_cast<TreeIntermediateRenderer*>(node.renderer)->GetKind() == TreeIntermediateRenderer::kBillboard)
        {
            EXPECT_EQ(&larger, static_cast<BillboardTreeInstanceRenderer*>(node.renderer)->GetBillboardAsset());
            EXPECT_EQ(&look, (Material*)node.renderer->GetMaterial(0));
        }
    ExpectAsBuiltAnew(trees, database, at, "billboard asset swapped");
}

TEST_F(TreeEditInPlaceTest, TheFirstTreeOfAnEmptyAssetHasTheTreeRenderersMadeAnew)
{
    GameObject& prefab = NewLODPrefab(false);
    TerrainData& data = NewTerrainData(33, Vector3f(10, 10, 10));
    SetPrototypes(data, {&prefab});
    TreeDatabase& database = TreesOf(data);
    ASSERT_TRUE(database.AddTree(Tree(0.5f, 0.5f, 1.0f, 1.0f, 0.0f)));
    Terrain& terrain = NewTerrain(&data);
    terrain.SetDrawHeightmap(false);
    Camera& camera = NewCamera();
    CullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    GetITerrainManager()->CullAllTerrains(&camera, parameters);
    ASSERT_NE(nullptr, terrain.GetRenderer(&camera, false)->trees);
    // Every tree removed (rebuilt before the next draw), then one added: the set's tree renderer goes
    // and the next frame makes one holding the new tree.
    EXPECT_EQ(1, database.RemoveTrees(Vector2f(0.5f, 0.5f), 1.0f, -1));
    ASSERT_TRUE(database.AddTree(Tree(0.25f, 0.25f, 1.0f, 1.0f, 0.0f)));
    // Unlike an edit of a filled list, this drops the tree renderer itself, so a pointer to it
    // must not be kept across the two edits.
    EXPECT_EQ(nullptr, terrain.GetRenderer(&camera, false)->trees);
    GetITerrainManager()->CullAllTerrains(&camera, parameters);
    TreeRenderer* trees = terrain.GetRenderer(&camera, false)->trees;
    ASSERT_NE(nullptr, trees);
    // Two nodes, so the new tree alone: the removed one has left nothing behind. Its x of 0.25 on
    // the 10 wide terrain gives the 2.5 below.
    ASSERT_EQ(2u, trees->GetLODNodes().size());
    EXPECT_NEAR(2.5f, trees->GetLODBounds()[0].m_Center.x, 1e-4f);
}
} // namespace

namespace
{
// The LOD trees' build forms a tree's matrices and transform type by shortcuts: they must give what the
// general forms give.
TEST(TreeInstanceMatrices, BothMatricesAtOnceEqualTheTurnedAndUprightOnesAndTheirTransformType)
{
    // The prototype is filled in by hand, without prefab or database, since the matrices need just
    // its kind, its scale and the tree.
    TreeDatabase::Prototype q;
    q.kind = TreeDatabase::Prototype::kLODTree;
    // The rows cover unit, uniform and uneven scale, a scale of zero in width or in both, a
    // mirrored prototype, a width barely off 1, and turns that are negative or many times round.
    // These are the places where a shortcut could part from the general form.
    const struct
    {
        Vector3f prototypeScale;
        float width, height, rotation;
    } cases[] = {
        {Vector3f(1, 1, 1), 1.0f, 1.0f, 0.0f},     {Vector3f(1, 1, 1), 1.2f, 1.2f, 1.0f},
        {Vector3f(2, 1, 2), 0.8f, 1.5f, -2.5f},    {Vector3f(1, 1, 1), 0.0f, 1.0f, 3.14159265f},
        {Vector3f(1, 3, 1), 1.0f, 1.0f, 100.0f},   {Vector3f(-1, 1, 1), 1.0f, 1.0f, 0.7f},
        {Vector3f(1, 1, 1), 1.000001f, 1.0f, 0.2f}, {Vector3f(1, 1, 1), 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        q.scale = c.prototypeScale;
        TreeInstance tree;
        tree.widthScale = c.width;
        tree.heightScale = c.height;
        tree.rotation = c.rotation;
        const Vector3f at(3, -1, 7);
        Matrix4x4f turned, upright, wantTurned, wantUpright;
        q.GetTreeInstanceMatrices(turned, upright, at, tree);
        q.GetTreeInstanceMatrix(wantTurned, at, tree, false);
        q.GetTreeInstanceMatrix(wantUpright, at, tree, true);
        for (int i = 0; i < 16; ++i)
        {
            // Exact equality is asked for, so the shortcut has to do its arithmetic in a way that
            // rounds just as the single-matrix function does.
            EXPECT_EQ(wantTurned.m_Data[i], turned.m_Data[i]) << "turned [" << i << "] at rotation " << c.rotation;
            EXPECT_EQ(wantUpright.m_Data[i], upright.m_Data[i]) << "upright [" << i << "] at rotation " << c.rotation;
        }
        // The upright matrix has no turn, so its diagonal is the scale itself. Prototype scale (2,
        // 1, 2) with width 0.8 and height 1.5 gives (1.6, 1.5, 1.6).
        const Vector3f s(upright.m_Data[0], upright.m_Data[5], upright.m_Data[10]);
        // The shortcut sees just those three numbers, yet has to name the same transform type as
        // the general function does from the whole matrix.
        EXPECT_EQ(ComputeTransformType(wantUpright, Vector3f::epsilon), TreeUprightTransformType(s)) << c.width << " " << c.height;
    }
    // A legacy tree's matrix has no turn.
    q.kind = TreeDatabase::Prototype::kLegacyMesh;
    TreeInstance tree;
    tree.rotation = 1.0f;
    Matrix4x4f turned, upright, want;
    // The rotation of 1 is there to be ignored: the combined call must treat this kind of
    // prototype as the single one does.
    q.GetTreeInstanceMatrices(turned, upright, Vector3f(0, 0, 0), tree);
    q.GetTreeInstanceMatrix(want, Vector3f(0, 0, 0), tree, false);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(want.m_Data[i], turned.m_Data[i]) << i;
}
} // namespace
