// The mesh renderer as a component: the meshes it caches, what the mesh filter hands it, the mesh's
// messages, its local bounds and its stored form.
#include <gtest/gtest.h>

#include "MeshRendererTestSupport.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Meshes/Renderers/MeshRendererPrimitives.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"

using namespace MeshRendererTestSupport;

namespace
{
// The result is dereferenced unchecked, so the game object must have been made with a filter.
MeshFilter& FilterOf(GameObject& go)
{
    return *go.QueryComponent<MeshFilter>();
}

// Adds no tolerance: the expected boxes come from the mesh's own boxes, not from figures written
// by hand.
bool SameBox(const AABB& a, const AABB& b)
{
    return a.GetCenter() == b.GetCenter() && a.GetExtent() == b.GetExtent();
}
} // namespace

TEST_F(MeshRendererTest, TheFilterHandsItsMeshToTheRendererOfItsGameObject)
{
    Mesh& first = NewQuadMesh();
    Mesh& second = NewQuadMesh(5);
    GameObject& go = NewGameObject(true);
    FilterOf(go).SetSharedMesh(PPtr<Mesh>(&first));
    EXPECT_EQ(first.GetInstanceID(), FilterOf(go).GetSharedMesh().GetInstanceID()) << "without a renderer it only keeps it";

    // A renderer added after the filter picks the mesh up from the add message.
    std::string error;
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(go, "MeshRenderer", &error));
    ASSERT_NE(nullptr, renderer) << error;
    m_Objects.push_back(renderer->GetInstanceID());
    EXPECT_EQ(first.GetInstanceID(), renderer->GetSharedMesh().GetInstanceID());
    EXPECT_EQ(&first, renderer->GetCachedMesh());

    FilterOf(go).SetSharedMesh(PPtr<Mesh>(&second));
    EXPECT_EQ(&second, renderer->GetCachedMesh());

    // A loaded filter brings a renderer showing another mesh back to its own.
    renderer->SetSharedMesh(PPtr<Mesh>(&first));
    FilterOf(go).AwakeFromLoad(0);
    EXPECT_EQ(&second, renderer->GetCachedMesh());
}

TEST_F(MeshRendererTest, CachedMeshesFollowTheReferencesAndTheMeshesMessages)
{
    Mesh& first = NewQuadMesh();
    Mesh& second = NewQuadMesh(5);
    Mesh& streams = NewQuadMesh(9);
    MeshRenderer& renderer = NewRenderer(nullptr);
    // Reading the transform info clears the dirty state. The call is repeated before later steps
    // for the same reason, so that each check sees only what the step after the read caused.
    renderer.GetTransformInfo();
    ASSERT_FALSE(renderer.IsTransformInfoDirty());

    // The first assignment keeps the subset indices of a static batch.
    dynamic_array<PPtr<Material> > materials(kMemTempAlloc);
    materials.push_back(PPtr<Material>());
    dynamic_array<uint32_t> subsets(kMemTempAlloc);
    subsets.push_back(0);
    renderer.SetMaterialArray(materials, subsets);
    renderer.SetSharedMesh(PPtr<Mesh>(&first));
    EXPECT_TRUE(renderer.IsTransformDirty() && renderer.IsBoundsDirty());
    EXPECT_EQ(1u, renderer.GetSubsetIndices().size());
    // With a subset mapping present, the first mesh's ID becomes the static batch index; it goes
    // back to 0 together with the mapping once another mesh is set.
    EXPECT_EQ(first.GetInstanceID(), renderer.GetStaticBatchIndex());

    // The same mesh again changes nothing; another one clears the mapping.
    renderer.GetTransformInfo();
    renderer.SetSharedMesh(PPtr<Mesh>(&first));
    EXPECT_FALSE(renderer.IsTransformInfoDirty());
    renderer.SetSharedMesh(PPtr<Mesh>(&second));
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
    EXPECT_EQ(0, renderer.GetStaticBatchIndex());

    // Only the mesh in use reaches the renderer.
    renderer.GetTransformInfo();
    first.NotifyObjectUsers(kDidModifyBounds);
    EXPECT_FALSE(renderer.IsTransformInfoDirty()) << "the old mesh's user list no longer holds the renderer";
    second.NotifyObjectUsers(kDidModifyMesh);
    EXPECT_TRUE(renderer.IsTransformDirty() && renderer.IsBoundsDirty());

    // A change of the additional streams alone leaves the bounds alone.
    renderer.GetTransformInfo();
    renderer.SetAdditionalVertexStreams(&streams);
    EXPECT_EQ(&streams, renderer.GetCachedAdditionalVertexStreams());
    EXPECT_FALSE(renderer.IsTransformInfoDirty());

    // Deleting the additional mesh leaves the main one drawable.
    DestroySingleObject(&streams);
    EXPECT_EQ(nullptr, renderer.GetCachedAdditionalVertexStreams());
    EXPECT_EQ(&second, renderer.GetCachedMesh());
    // The destroyed meshes are still listed in m_Objects. TearDown looks each ID up first and
    // skips those without an object, so none is destroyed twice. The references to them must not
    // be used from here on.
    DestroySingleObject(&second);
    EXPECT_EQ(nullptr, renderer.GetCachedMesh());
    // With no mesh left the update has to fall back to a default box rather than keep the bounds
    // of the mesh just deleted.
    renderer.UpdateLocalAABB();
    AABB bounds;
    renderer.GetLocalAABB(bounds);
    EXPECT_TRUE(SameBox(AABB(), bounds));
}

TEST_F(MeshRendererTest, LocalBoundsCoverWhatTheRendererDrawsOfItsMesh)
{
    // Three sub-meshes far apart and a vertex in none of them.
    Mesh& mesh = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {10, 0, 0}, {11, 0, 0}, {10, 1, 0},
                          {20, 0, 0}, {21, 0, 0}, {20, 1, 0}, {50, 50, 50}},
                         {0, 1, 2});
    // The count has to be raised first: NewMesh filled only sub-mesh 0, and the calls below
    // address sub-meshes 1 and 2.
    mesh.SetSubMeshCount(3, false);
    const uint16_t second[3] = {3, 4, 5}, third[3] = {6, 7, 8};
    ASSERT_TRUE(mesh.SetIndices(second, 3, 1, kPrimitiveTriangles));
    ASSERT_TRUE(mesh.SetIndices(third, 3, 2, kPrimitiveTriangles));
    // Sub-mesh 1, for example, has the box from (10, 0, 0) to (11, 1, 0). The vertex at (50, 50,
    // 50) is in no index list, so it belongs to none of the three boxes.
    const AABB sub[3] = {mesh.GetSubMesh(0).localAABB, mesh.GetSubMesh(1).localAABB, mesh.GetSubMesh(2).localAABB};
    MinMaxAABB all;
    for (const AABB& b : sub)
        all.Encapsulate(b);
    MinMaxAABB firstAndLast;
    firstAndLast.Encapsulate(sub[0]);
    firstAndLast.Encapsulate(sub[2]);

    const struct
    {
        // Entry i of the subsets names the sub-mesh that material slot i draws. With {1} and one
        // material the expected box is that of sub-mesh 1 alone; without entries it is the whole
        // mesh's bounds.
        const char* name;
        std::vector<uint32_t> subsets;
        int materials;
        AABB expected;
    } kCases[] = {
        {"no subset indices", {}, 3, mesh.GetBounds()},
        {"one material", {1}, 1, sub[1]},
        {"three materials", {0, 1, 2}, 3, AABB(all)},
        {"two materials", {2, 0}, 2, AABB(firstAndLast)},
    };
    for (const auto& c : kCases)
    {
        // Each case needs a fresh renderer: a first mesh leaves the subset indices in place, while
        // a mesh set over another one clears them.
        MeshRenderer& renderer = NewRenderer(nullptr);
        dynamic_array<PPtr<Material> > materials(kMemTempAlloc);
        materials.resize_initialized((size_t)c.materials, PPtr<Material>());
        dynamic_array<uint32_t> subsets(kMemTempAlloc);
        for (uint32_t s : c.subsets)
            subsets.push_back(s);
        // The mapping goes in ahead of the mesh, and no UpdateLocalAABB call follows, so the box
        // must be right after the assignment alone.
        renderer.SetMaterialArray(materials, subsets);
        renderer.SetSharedMesh(PPtr<Mesh>(&mesh));
        AABB bounds;
        renderer.GetLocalAABB(bounds);
        EXPECT_TRUE(SameBox(c.expected, bounds)) << c.name;
    }
}

TEST_F(MeshRendererTest, TheStoredFormKeepsOnlyTheAdditionalStreams)
{
    Mesh& main = NewQuadMesh();
    Mesh& streams = NewQuadMesh(3);
    MeshRenderer& written = NewRenderer(&main);
    written.SetAdditionalVertexStreams(&streams);

    TypeTree tree;
    GenerateTypeTree(written, tree);
    EXPECT_STREQ("MeshRenderer", tree.Root().Type().c_str());
    TypeTreeIterator last;
    // Walks the direct children and keeps the last one. Its place matters: the load test
    // overwrites the final 12 bytes of a stored renderer, a 4-byte file ID and an 8-byte path ID,
    // as this reference.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
    {
        EXPECT_STRNE("m_SharedMesh", it.Name().c_str()) << "the main mesh comes from the filter";
        last = it;
    }
    ASSERT_FALSE(last.IsNull());
    EXPECT_STREQ("m_AdditionalVertexStreams", last.Name().c_str());
    EXPECT_STREQ("PPtr<Mesh>", last.Type().c_str());
    EXPECT_EQ(1u, last.GetNode()->m_MetaFlag & 1u);

    for (bool swap : {false, true})
    {
        // Both variants are spelled out because a template argument must be known at compile time.
        // The bytes have to be read back with the setting they were written with.
        dynamic_array<uint8_t> bytes = swap ? TestSupport::WriteObjectStreamed<true>(written)
                                            : TestSupport::WriteObjectStreamed<false>(written);
        MeshRenderer& read = NewRenderer(nullptr);
        if (swap)
            TestSupport::ReadObjectStreamed<true>(bytes, read);
        else
            TestSupport::ReadObjectStreamed<false>(bytes, read);
        // The streams mesh is still alive, so the reference resolves to that very object, while
        // the main mesh was never in the bytes and stays null.
        read.AwakeFromLoad(0);
        EXPECT_EQ(&streams, read.GetCachedAdditionalVertexStreams()) << swap;
        EXPECT_EQ(nullptr, read.GetCachedMesh()) << swap;
    }
}

TEST_F(MeshRendererTest, APrimitiveGetsARendererWithTheDefaultDiffuseMaterial)
{
    const PrimitiveFunctions* saved = GetPrimitiveFunctions();
    // The function table is shared state, so it is put back right after the one call that needs
    // it, before an assertion could end the test early.
    SetPrimitiveFunctions(GetMeshRendererPrimitiveFunctions());
    LogCapture log;
    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    SetPrimitiveFunctions(saved);
    ASSERT_NE(nullptr, cube);
    // TearDown destroys m_Objects from back to front, so the cube goes in first and its components
    // after it.
    m_Objects.push_back(cube->GetInstanceID());
    MeshRenderer* renderer = cube->QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    // Components go before their game object.
    for (size_t i = 0; i < cube->GetComponentCount(); ++i)
        if (Ostra::Component* component = cube->GetComponentPtrAtIndex(i))
            m_Objects.push_back(component->GetInstanceID());
    ASSERT_GE(renderer->GetMaterialCount(), 1);
    Material* diffuse = Material::GetDefaultDiffuseMaterial();
    ASSERT_NE(nullptr, diffuse);
    EXPECT_EQ(diffuse->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());

    // The primitive's filter and renderer show one mesh from then on.
    Mesh& mesh = NewQuadMesh();
    cube->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(&mesh));
    EXPECT_EQ(&mesh, renderer->GetCachedMesh());
}

// The runtime's clean-up drops the vertex format manager: the bound default formats go back to
// unbound with it (none may point at a dropped format), and the next graphics start-up binds them
// to the new manager's formats.
TEST_F(MeshRendererTest, TheRuntimesCleanUpUnbindsTheDefaultVertexFormatsUntilTheNextStartUp)
{
    ASSERT_GT(DefaultMeshVertexFormat::GetRegisteredCount(), 0);
    // Binds the formats before the clean-up; otherwise the null pointers found after it would
    // prove nothing.
    InitializeMeshVertexFormatManager();
    const DefaultMeshVertexFormat& first = *DefaultMeshVertexFormat::GetRegistered(0);
    ASSERT_NE(nullptr, first.GetVertexFormat());
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    for (int i = 0; i < DefaultMeshVertexFormat::GetRegisteredCount(); ++i)
        EXPECT_EQ(nullptr, DefaultMeshVertexFormat::GetRegistered(i)->GetVertexFormat()) << i;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    InitializeMeshVertexFormatManager();
    // The new manager is asked for the format of the same channel mask. The old format's address
    // is no use for comparison, as that object went with its manager.
    EXPECT_EQ(GetMeshVertexFormatManager()->GetDefault(first.GetChannelMask()), first.GetVertexFormat());
}
