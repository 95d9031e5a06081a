// The base renderer's record and caches, the render-node fills, and the Renderer component: its
// defaults, lightmap and sorting rules, sub-mesh indices, property blocks and stored form.
#include <sstream>
#include <gtest/gtest.h>

#include <cstring>

#include "RendererTestSupport.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

using namespace RendererTestSupport;

namespace RendererTestsSupport
{
class RendererComponentTest : public RendererTest
{
protected:
    // A queue node filled with a pattern, so that tests see which fields a fill writes.
    static void Scribble(RenderNode& node)
    {
        // The pattern makes pointers non-null and words 0xA5A5A5A5, so a null, zero or -1 found
        // later was written by the fill. The cast tells the compiler that overwriting a class
        // object with raw bytes is meant.
        memset((void*)&node, 0xA5, sizeof(node));
    }
};
} // namespace RendererTestsSupport
using namespace RendererTestsSupport;

// Sets one field at a time in a zeroed word and compares the whole word, which shows where the
// field lies. Upwards from bit 0: renderer type 6 bits, cast shadows 2, five single bits ending
// with the explicit-probe flag at bit 12, reflection usage 2 and light-probe usage 2, ending at
// bit 16.
TEST(SharedRendererDataTest, TheFlagWordIsBitForBit)
{
    struct Case
    {
        const char* field;
        void (*set)(SharedRendererData&);
        uint32_t word;
    };
    const Case cases[] = {
        {"rendererType 9", [](SharedRendererData& d) { d.rendererType = 9; }, 0x9u},
        {"rendererType 63", [](SharedRendererData& d) { d.rendererType = 63; }, 0x3Fu},
        {"castShadows 3", [](SharedRendererData& d) { d.castShadows = 3; }, 0xC0u},
        {"receiveShadows", [](SharedRendererData& d) { d.receiveShadows = 1; }, 0x100u},
        {"skinnedMotionVectors", [](SharedRendererData& d) { d.skinnedMotionVectors = 1; }, 0x200u},
        {"motionVectors", [](SharedRendererData& d) { d.motionVectors = 1; }, 0x400u},
        {"isVisibleInScene", [](SharedRendererData& d) { d.isVisibleInScene = 1; }, 0x800u},
        {"useExplicitLightProbe", [](SharedRendererData& d) { d.useExplicitLightProbe = 1; }, 0x1000u},
        {"reflectionProbeUsage 3", [](SharedRendererData& d) { d.reflectionProbeUsage = 3; }, 0x6000u},
        {"lightProbeUsage 2", [](SharedRendererData& d) { d.lightProbeUsage = 2; }, 0x10000u},
    };
    for (const Case& c : cases)
    {
        SharedRendererData data;
        data.flagWord = 0;
        c.set(data);
        EXPECT_EQ(c.word, data.flagWord) << c.field;
    }
    // A new record of a type: casts and receives shadows, draws motion vectors.
    SharedRendererData data;
    data.Init(kRendererTypeSprite);
    // Sprite type 3, cast shadows 1 at bit 6, receive shadows at bit 8 and motion vectors at bit
    // 10 add up to 0x543; both probe usages stay 0.
    EXPECT_EQ(0x3u | 0x40u | 0x100u | 0x400u, data.flagWord);
    EXPECT_EQ(0x80008000u, data.sortingKey);
    EXPECT_EQ(0xFFFF, data.lightmapIndex[kLightmapTypeStatic]);
    EXPECT_EQ(0xFFFF, data.lightmapIndex[kLightmapTypeDynamic]);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), data.lightmapST[kLightmapTypeDynamic]);
    EXPECT_EQ(-1, data.lastLightProbeTetIndex);
    EXPECT_EQ(nullptr, data.customProperties);
}

// The record alone starts with both probe usages at 0, so the usages checked here are ones the
// renderer component sets on top of it.
TEST_F(RendererComponentTest, ARendererBlendsProbesAndUsesReflectionProbesByDefault)
{
    TestRenderer& r = NewRenderer("r");
    const SharedRendererData& data = r.GetRendererData();
    EXPECT_EQ((uint32_t)kLightProbeUsageBlendProbes, data.lightProbeUsage);
    EXPECT_EQ(1u, data.reflectionProbeUsage);
    EXPECT_EQ(1u, data.motionVectors);
    EXPECT_EQ(1u, data.castShadows);
    EXPECT_EQ(1u, data.receiveShadows);
    EXPECT_EQ((uint32_t)kRendererTypeMesh, data.rendererType);
    // The unsigned 16-bit value for no lightmap, 0xFFFF, is read back as -1.
    EXPECT_EQ(-1, r.GetLightmapIndexInt(kLightmapTypeStatic));
}

// Indices are stored in 16 bits with 65535 meaning none. 65535 itself is therefore accepted
// silently and reads as -1, while 65536, which would wrap to 0, and -2, which would wrap to 65534,
// are logged and stored as none.
TEST_F(RendererComponentTest, LightmapIndicesAbove65535OrBelowMinusOneStoreNone)
{
    struct Case
    {
        int index;
        int reads;
        size_t errors;
    };
    const Case cases[] = {{-1, -1, 0}, {0, 0, 0}, {65534, 65534, 0}, {65535, -1, 0}, {65536, -1, 1}, {-2, -1, 1}, {1 << 20, -1, 1}};
    TestRenderer& r = NewRenderer("r");
    for (const Case& c : cases)
    {
        // A valid index first, so that reading -1 proves the call overwrote it.
        r.SetLightmapIndexInt(7, kLightmapTypeDynamic);
        LogCapture log;
        r.SetLightmapIndexInt(c.index, kLightmapTypeDynamic);
        EXPECT_EQ(c.reads, r.GetLightmapIndexInt(kLightmapTypeDynamic)) << c.index;
        EXPECT_EQ(c.errors, log.Count("Lightmap index must be less than 65535")) << c.index;
        EXPECT_EQ(c.errors, log.Size()) << c.index;
    }
    // 0xFFFE is not lightmapped either, yet keeps its value.
    r.SetLightmapIndexInt(65534, kLightmapTypeStatic);
    EXPECT_FALSE(r.GetRendererData().IsLightmappedStatic());
    // 65533 is the highest index that counts as a real lightmap.
    r.SetLightmapIndexInt(65533, kLightmapTypeStatic);
    EXPECT_TRUE(r.GetRendererData().IsLightmappedStatic());
}

TEST_F(RendererComponentTest, TheSortingKeyHoldsLayerAndOrderEachPlus32768)
{
    TestRenderer& r = NewRenderer("r");
    const struct
    {
        int16_t order;
        uint32_t key;
    } cases[] = {{0, 0x80008000u}, {-32768, 0x80000000u}, {5, 0x80008005u}, {32767, 0x8000FFFFu}, {-1, 0x80007FFFu}};
    for (const auto& c : cases)
    {
        r.SetSortingOrder(c.order);
        EXPECT_EQ(c.key, r.GetRendererData().sortingKey) << c.order;
    }
    // Without a tag manager no sorting-layer ID is known: refused, nothing changes.
    LogCapture log;
    r.SetSortingLayerID(1234);
    EXPECT_EQ(1u, log.Count("Invalid layer id. Please use the unique id of the layer (which is not the same as its "
                            "index in the list)."));
    EXPECT_EQ(0, r.GetSortingLayerID());
}

TEST_F(RendererComponentTest, SubMeshIndicesAreFilledOnFirstUseAndHealedToTheMaterialCount)
{
    TestRenderer& r = SceneRenderer("r");
    r.SetMaterialCount(3);
    // Brings the scene up to date after the material change, so the bounds start clean and the
    // dirty flag checked later comes from SetSubsetIndex.
    Renderer::UpdateAllRenderersInternal(true);
    RendererScene& scene = GetRendererScene();
    scene.RecalculateDirtyBounds();
    // The test starts with an empty scene, so node 0 belongs to this renderer.
    ASSERT_FALSE(scene.GetRendererNode(0).dirtyAABB);
    // Without an array a slot answers with its own index.
    EXPECT_EQ(2, r.GetSubsetIndex(2));

    r.SetSubsetIndex(5, 2); // out of range: the array is made, the store ignored, the bounds dirty
    ASSERT_EQ(3u, r.GetSubsetIndices().size());
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(i, r.GetSubsetIndices()[i]);
    EXPECT_TRUE(scene.GetRendererNode(0).dirtyAABB);
    // The slot is limited by the material count but the stored value is not: with 3 materials,
    // slot 1 still takes 7.
    r.SetSubsetIndex(1, 7);
    EXPECT_EQ(7, r.GetSubsetIndex(1));

    // Growing keeps what was set and gives new slots their own index: 0, 7, 2, 3, 4.
    r.SetMaterialCount(5);
    ASSERT_EQ(5u, r.GetSubsetIndices().size());
    EXPECT_EQ(7u, r.GetSubsetIndices()[1]);
    EXPECT_EQ(4u, r.GetSubsetIndices()[4]);
    r.ClearSubsetIndices();
    EXPECT_EQ(3, r.GetSubsetIndex(3));
}

// Having a sub-mesh index array makes a renderer count as statically batched. Its vertices are
// then taken as already placed, so without a batch root the world matrix is the identity and the
// world bounds equal the local ones, wherever the transform stands.
TEST_F(RendererComponentTest, AStaticallyBatchedRendererWithoutItsRootDrawsAtTheIdentity)
{
    TestRenderer& r = SceneRenderer("r", Vector3f(4, 5, 6));
    AABB world;
    r.GetWorldAABB(world);
    EXPECT_EQ(Vector3f(4, 5, 6), world.GetCenter());
    r.SetMaterialCount(1);
    r.SetSubsetIndex(0, 0); // part of a static batch now
    r.TransformChanged(0);
    const TransformInfo& info = r.GetTransformInfo();
    EXPECT_EQ(Vector3f(0, 0, 0), info.worldAABB.GetCenter());
    EXPECT_TRUE(CompareApproximately(info.worldMatrix, Matrix4x4f::identity, 0.0f));
}

// A change only marks the cache; the next GetTransformInfo recomputes the world matrix and both
// boxes together and clears the mark.
TEST_F(RendererComponentTest, TheTransformCacheRefreshesOnceAfterAChange)
{
    TestRenderer& r = SceneRenderer("r", Vector3f(1, 0, 0));
    r.GetTransformInfo();
    EXPECT_FALSE(r.IsTransformInfoDirty());
    // Moving the transform dirties the cache through the transform-changed message.
    r.GetTransform().SetPosition(Vector3f(2, 0, 0));
    EXPECT_TRUE(r.IsTransformDirty());
    EXPECT_TRUE(r.IsBoundsDirty());
    r.SetLocalBounds(AABB(Vector3f(0, 1, 0), Vector3f(2, 2, 2)));
    const TransformInfo& info = r.GetTransformInfo();
    // Position (2, 0, 0) plus local centre (0, 1, 0). There is no rotation or scale, so the extent
    // carries over unchanged.
    EXPECT_EQ(Vector3f(2, 1, 0), info.worldAABB.GetCenter());
    EXPECT_EQ(Vector3f(2, 2, 2), info.worldAABB.GetExtent());
    EXPECT_EQ(Vector3f(0, 1, 0), info.localAABB.GetCenter());
    EXPECT_FALSE(r.IsTransformInfoDirty());
    // The previous-frame matrix is last frame's matrix, copied when the frame moves on.
    r.UpdatePreviousFrameData();
    // Element 12 is the x translation of a column-major matrix, here 2 on both sides.
    EXPECT_EQ(info.worldMatrix.m_Data[12], r.GetRendererData().prevWorldMatrix.m_Data[12]);
}

// The sheet is copied on write by reference count: a count of 1 lets the renderer write in place,
// a higher one makes it switch to a copy and drop its reference to the old sheet.
TEST_F(RendererComponentTest, APropertyBlockHeldByAnotherIsCopiedBeforeItIsWritten)
{
    TestRenderer& r = NewRenderer("r");
    ShaderPropertySheet* own = r.GetCustomPropertiesRememberToUpdateHash();
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(1, own->GetRefCount());
    EXPECT_EQ(own, r.GetCustomPropertiesRememberToUpdateHash());
    own->SetFloat(ZazovoDor::FastPropertyName("_Test"), 2.0f);
    own->ComputeHash();

    own->AddRef(); // a render node holds it
    ShaderPropertySheet* written = r.GetCustomPropertiesRememberToUpdateHash();
    EXPECT_NE(own, written);
    // Down from 2: the renderer let go of its reference, and the one added above remains.
    EXPECT_EQ(1, own->GetRefCount());
    EXPECT_TRUE(written->HasProperty(ZazovoDor::FastPropertyName("_Test")));
    // Gives back that last reference, so own must not be used past this point.
    own->Release(kMemShader);

    // Equal content keeps a shared sheet shared.
    written->ComputeHash();
    // Lives on the stack, which works because the renderer keeps its own sheet when the content is
    // equal and takes no pointer to this one.
    ShaderPropertySheet copy(kMemShader, *written);
    copy.ComputeHash();
    written->AddRef();
    r.CopyCustomPropertiesFrom(copy);
    EXPECT_EQ(written, r.GetCustomProperties());
    EXPECT_EQ(2, written->GetRefCount());
    written->Release(kMemShader);
    r.ClearCustomProperties();
    EXPECT_EQ(nullptr, r.GetCustomProperties());
}

// Gives the renderer settings that differ from the defaults, so a field left out of the copy shows
// up, then fills a scribbled node.
TEST_F(RendererComponentTest, TheCommonFillCopiesTheRecordAndTakesAPropertyReference)
{
    TestRenderer& r = SceneRenderer("r", Vector3f(1, 2, 3), 5);
    r.SetSortingOrder(3);
    r.SetLightmapIndexInt(4, kLightmapTypeStatic);
    r.SetLightmapST(Vector4f(2, 2, 0.5f, 0.25f), kLightmapTypeStatic);
    r.GetWritableRendererData().isVisibleInScene = 1;
    ShaderPropertySheet* sheet = r.GetCustomPropertiesRememberToUpdateHash();
    sheet->SetFloat(ZazovoDor::FastPropertyName("_X"), 1.0f);
    sheet->ComputeHash();

    RenderNode node;
    Scribble(node);
    const uint32_t scribbledWord = node.rendererData.flagWord;
    // The allocator draws its pages from the queue, so the queue has to outlive both the allocator
    // and the records placed in those pages.
    RenderNodeQueue queue(kMemTempJobAlloc);
    PerThreadPageAllocator allocator(queue.GetPageAllocator());
    // This overload takes the layer from the renderer; the longer one used below is given the
    // layer and whether the previous matrix is wanted.
    ASSERT_TRUE(BaseRenderer::FlattenCommonData(r, r.GetTransformInfo(), 0.25f, node, allocator));
    const RenderNodeRendererData& copy = node.rendererData;
    EXPECT_EQ(r.GetRendererData().sortingKey, copy.sortingKey);
    EXPECT_EQ(4, copy.lightmapIndex[kLightmapTypeStatic]);
    EXPECT_EQ(Vector4f(2, 2, 0.5f, 0.25f), GetLightmapST(node, kLightmapTypeStatic));
    EXPECT_EQ(Vector3f(1, 2, 3), copy.transformInfo.worldAABB.GetCenter());
    // Bits 0-16 come from the renderer; 17-31 keep what the node had.
    EXPECT_EQ(r.GetRendererData().flagWord & 0x1FFFFu, copy.flagWord & 0x1FFFFu);
    EXPECT_EQ(scribbledWord & ~0x1FFFFu, copy.flagWord & ~0x1FFFFu);
    EXPECT_EQ(sheet, copy.customProperties);
    EXPECT_EQ(2, sheet->GetRefCount());
    EXPECT_EQ(sheet->GetHash(), node.customPropertiesHash[0]);
    EXPECT_EQ(sheet->GetLayoutHash(), node.customPropertiesHash[1]);
    EXPECT_EQ(0.25f, node.lodFade);
    EXPECT_EQ(5, node.layer);
    EXPECT_EQ(0u, node.nodeKind);
    EXPECT_EQ(0u, node.meshID);
    // No handle and no probes: the fill replaces the pattern with neutral values, and a probe fill
    // may set them later.
    EXPECT_EQ(-1, node.lightProbeProxyVolumeHandle);
    EXPECT_EQ(-1, node.reflectionProbeIndices[0]);
    EXPECT_EQ(r.GetInstanceID(), node.rendererInstanceID);
    EXPECT_EQ(static_cast<BaseRenderer*>(&r), node.renderer);
    // The node's reference is given back by hand, as the node is simply dropped.
    sheet->Release(kMemShader);
}

// A node carries the lightmap scale and offset whenever either index names a lightmap (the draw
// reads both then), its explicit probe when it names one, and the previous matrix with its
// motion-vector bit only for a frame that asks; all of them in a rare record, made only for those.
// A node without one reads the defaults: no scale or offset, no probe, not moved.
TEST_F(RendererComponentTest, TheCommonFillCarriesLightmapAndPreviousMatrixWhereTheyAreRead)
{
    // A record is expected when an index lies in 0..65533, when the previous matrix is asked for,
    // or when the explicit probe is 0 or higher. So 65534 for both indices makes none, and neither
    // does an explicit probe of -1.
    const struct
    {
        int staticIndex;
        int dynamicIndex;
        bool previousMatrix;
        int explicitProbe; // -2: no explicit probe
        bool record;
    } kCases[] = {{4, -1, true, -2, true},  {-1, 2, false, -2, true}, {0, 7, true, -2, true},
                  {-1, -1, false, -2, false}, {-1, -1, true, -2, true}, {-1, -1, false, 6, true},
                  {-1, -1, false, -1, false}, {3, -1, false, 2, true},  {65534, 65534, false, -2, false}};
    RenderNodeQueue queue(kMemTempJobAlloc);
    PerThreadPageAllocator allocator(queue.GetPageAllocator());
    for (const auto& c : kCases)
    {
        TestRenderer& r = SceneRenderer("r", Vector3f(1, 2, 3));
        r.SetLightmapIndexInt(c.staticIndex, kLightmapTypeStatic);
        r.SetLightmapIndexInt(c.dynamicIndex, kLightmapTypeDynamic);
        r.SetLightmapST(Vector4f(2, 2, 0.5f, 0.25f), kLightmapTypeStatic);
        r.SetLightmapST(Vector4f(4, 4, 0.125f, 0.75f), kLightmapTypeDynamic);
        r.GetWritableRendererData().useExplicitLightProbe = c.explicitProbe != -2 ? 1 : 0;
        // With the explicit flag off, 9 is a value the node must not report: its explicit probe
        // has to read as -1.
        r.GetWritableRendererData().lastLightProbeTetIndex = c.explicitProbe != -2 ? c.explicitProbe : 9;
        r.GetTransformInfo();
        // Takes x = 1 as the previous position before the move to x = 5, so the two matrices can
        // be told apart.
        r.UpdatePreviousFrameData();
        r.GetTransform().SetPosition(Vector3f(5, 2, 3));
        const TransformInfo& info = r.GetTransformInfo();
        // The renderer's own bit is on, so a 0 in the node below is the fill's doing.
        ASSERT_EQ(1u, r.GetRendererData().motionVectors);

        // Neighbours of the motion-vector bit set, so that clearing it cannot take another field along.
        r.GetWritableRendererData().skinnedMotionVectors = 1;
        r.GetWritableRendererData().isVisibleInScene = 1;
        r.GetWritableRendererData().lightProbeUsage = 3;

        RenderNode node;
        Scribble(node);
        const uint32_t scribbledWord = node.rendererData.flagWord;
        ASSERT_TRUE(BaseRenderer::FlattenCommonData(r, info, 0.0f, 0, node, allocator, c.previousMatrix));
        const RenderNodeRendererData& copy = node.rendererData;
        std::ostringstream name;
        name << c.staticIndex << " " << c.dynamicIndex << " " << c.previousMatrix << " " << c.explicitProbe;
        EXPECT_EQ(5.0f, copy.transformInfo.worldMatrix.m_Data[12]) << name.str();
        EXPECT_EQ(c.previousMatrix ? 1u : 0u, copy.motionVectors) << name.str();
        const uint32_t kMotionBit = 0x400u;
        EXPECT_EQ(r.GetRendererData().flagWord & 0x1FFFFu & ~kMotionBit, copy.flagWord & 0x1FFFFu & ~kMotionBit) << name.str();
        EXPECT_EQ(scribbledWord & ~0x1FFFFu, copy.flagWord & ~0x1FFFFu) << name.str();
        EXPECT_EQ(c.record, node.rareRecord != nullptr) << name.str();
        // Last frame's position with the previous matrix; without it the node has not moved.
        EXPECT_EQ(c.previousMatrix ? 1.0f : 5.0f, GetPreviousWorldMatrix(node).m_Data[12]) << name.str();
        const bool lightmapped = (c.staticIndex >= 0 && c.staticIndex < 65534) || (c.dynamicIndex >= 0 && c.dynamicIndex < 65534);
        if (lightmapped)
        {
            EXPECT_EQ(Vector4f(2, 2, 0.5f, 0.25f), GetLightmapST(node, kLightmapTypeStatic)) << name.str();
            EXPECT_EQ(Vector4f(4, 4, 0.125f, 0.75f), GetLightmapST(node, kLightmapTypeDynamic)) << name.str();
        }
        else if (!c.record)
        {
            EXPECT_EQ(Vector4f(1, 1, 0, 0), GetLightmapST(node, kLightmapTypeStatic)) << name.str();
            EXPECT_EQ(Vector4f(1, 1, 0, 0), GetLightmapST(node, kLightmapTypeDynamic)) << name.str();
        }
        EXPECT_EQ(c.explicitProbe >= 0 ? c.explicitProbe : -1, GetExplicitLightProbeIndex(node)) << name.str();
        // The record's probe values are the defaults until a probe fill writes its own.
        EXPECT_EQ(Vector3f(5, 2, 3), GetReflectionProbeBounds(node).GetCenter()) << name.str();
        EXPECT_EQ(-1, GetLightProbeCoordinates(node).tetrahedronIndex) << name.str();
        BaseRenderer::ReleaseFlattenedReferences(node);
    }
}

// Out of pages, a node that needs a record is not written and holds nothing (no sheet reference);
// one that needs none is written as ever.
TEST_F(RendererComponentTest, TheCommonFillOutOfPagesLeavesANodeThatNeedsARecordUnwritten)
{
    // The first case needs a record for its lightmap, the second for the previous matrix, and the
    // third needs none.
    const struct
    {
        int staticIndex;
        bool previousMatrix;
        bool written;
    } kCases[] = {{4, false, false}, {-1, true, false}, {-1, false, true}};
    for (const auto& c : kCases)
    {
        TestRenderer& r = SceneRenderer("r", Vector3f(1, 2, 3));
        r.SetLightmapIndexInt(c.staticIndex, kLightmapTypeStatic);
        // The renderer gets a sheet so that its reference count reveals whether a failed fill took
        // one.
        ShaderPropertySheet* sheet = r.GetCustomPropertiesRememberToUpdateHash();
        sheet->ComputeHash();
        RenderNode node;
        Scribble(node);
        // Default-constructed, with no queue behind it, so a request for a record fails.
        PerThreadPageAllocator noPages;
        const bool written = BaseRenderer::FlattenCommonData(r, r.GetTransformInfo(), 0.0f, 0, node, noPages, c.previousMatrix);
        EXPECT_EQ(c.written, written) << c.staticIndex << " " << c.previousMatrix;
        EXPECT_EQ(c.written ? 2 : 1, sheet->GetRefCount()) << c.staticIndex << " " << c.previousMatrix;
        // A refused node still holds the pattern, so its pointers must not be followed or
        // released.
        if (written)
        {
            EXPECT_EQ(nullptr, node.rareRecord);
            BaseRenderer::ReleaseFlattenedReferences(node);
        }
    }
}

TEST_F(RendererComponentTest, WithoutAProxyVolumeANodeBlendsProbesWhileTheRendererKeepsItsSetting)
{
    TestRenderer& r = SceneRenderer("r");
    r.SetLightProbeUsage(kLightProbeUsageProxyVolume);
    RenderNode node;
    Scribble(node);
    RenderNodeQueue queue(kMemTempJobAlloc);
    PerThreadPageAllocator allocator(queue.GetPageAllocator());
    // The common fill comes first because it copies the flag word; the probe fill then changes the
    // light-probe bits of that copy.
    ASSERT_TRUE(BaseRenderer::FlattenCommonData(r, r.GetTransformInfo(), 0.0f, node, allocator));
    LightProbeContext context;
    EXPECT_TRUE(BaseRenderer::FlattenProbeData(r, r.GetTransformInfo(), context, node, allocator));
    // The fallback goes into the node's copy; the renderer's record below still says proxy volume.
    EXPECT_EQ((uint32_t)kLightProbeUsageBlendProbes, node.rendererData.lightProbeUsage);
    EXPECT_EQ((uint32_t)kLightProbeUsageProxyVolume, r.GetRendererData().lightProbeUsage);
    EXPECT_EQ(-1, node.lightProbeProxyVolumeHandle);
    EXPECT_EQ(-1, node.reflectionProbeIndices[1]);
    BaseRenderer::ClearProbes(node);
    EXPECT_EQ(0u, node.rendererData.lightProbeUsage);
    EXPECT_EQ(0u, node.rendererData.reflectionProbeUsage);
}

namespace
{
// Stand-in lookups: an anchor's box is 10 units along x from the world bounds' centre when the
// table asks for one; a cell is found at a set index (-1: no cells).
bool gStandInAnchorBox = false;
int gStandInCell = -1;

// Returns the world bounds unchanged when no anchor box is wanted, which is also what a node
// without a record reads. Both probes are reported as not found.
void StandInFindReflectionProbe(Transform*, const AABB& worldBounds, AABB& outBounds, int16_t& probe0, int16_t& probe1)
{
    outBounds = gStandInAnchorBox ? AABB(worldBounds.GetCenter() + Vector3f(10, 0, 0), worldBounds.GetExtent()) : worldBounds;
    probe0 = -1;
    probe1 = -1;
}

// When there is no cell it writes the index alone; weights and t stay as the caller had them.
void StandInSampleCoordinates(const LightProbeContext&, const Vector3f&, int, LightProbeSamplingCoordinates& out)
{
    out.tetrahedronIndex = gStandInCell;
    if (gStandInCell >= 0)
    {
        out.weights = Vector4f(0.5f, 0.25f, 0.125f, 0.125f);
        out.t = 0.75f;
    }
}

// Passes the probe number in the cell field with zero weights, so explicit and sampled results can
// be told apart.
void StandInExplicitCoordinates(int probe, LightProbeSamplingCoordinates& out)
{
    out.weights = Vector4f(0, 0, 0, 0);
    out.t = 0.0f;
    out.tetrahedronIndex = probe;
}
} // namespace

// A node keeps a probe record only for values a node without one does not read as (its world bounds,
// no cell and no probe); read through the node either way, the values are the lookups'.
TEST_F(RendererComponentTest, TheProbeFillKeepsARecordOnlyForValuesOtherThanTheDefaults)
{
    CameraLightingServices services = CameraLightingServices();
    services.findReflectionProbeFromAnchor = &StandInFindReflectionProbe;
    services.calculateLightProbeSamplingCoordinates = &StandInSampleCoordinates;
    services.calculateExplicitLightProbeCoordinates = &StandInExplicitCoordinates;
    // Remembered so that the end of the test can put it back; the table installed here is a local
    // variable.
    const CameraLightingServices* installed = GetCameraLightingServices();
    SetCameraLightingServices(&services);
    // A record is due when the box is not the world bounds or when a cell or probe was found. With
    // probes off the found cell 3 is ignored, and an explicit probe of -1 equals the default, so
    // neither makes one.
    const struct
    {
        const char* name;
        bool anchorBox;
        int cell;
        int usage;
        bool explicitProbe;
        int explicitIndex;
        bool record;
        int tetrahedron; // read back through the node
    } kCases[] = {
        {"nothing found", false, -1, kLightProbeUsageBlendProbes, false, -1, false, -1},
        {"an anchor's box", true, -1, kLightProbeUsageBlendProbes, false, -1, true, -1},
        {"a cell", false, 3, kLightProbeUsageBlendProbes, false, -1, true, 3},
        {"a cell, probes off", false, 3, kLightProbeUsageOff, false, -1, false, -1},
        {"an explicit probe", false, -1, kLightProbeUsageBlendProbes, true, 5, true, 5},
        {"an explicit probe -1", false, -1, kLightProbeUsageBlendProbes, true, -1, false, -1},
        {"box and cell", true, 2, kLightProbeUsageBlendProbes, false, -1, true, 2},
    };
    RenderNodeQueue queue(kMemTempJobAlloc);
    PerThreadPageAllocator allocator(queue.GetPageAllocator());
    for (const auto& c : kCases)
    {
        // The lookup functions take no user data, so the case reaches them through these two
        // globals.
        gStandInAnchorBox = c.anchorBox;
        gStandInCell = c.cell;
        TestRenderer& r = SceneRenderer("r", Vector3f(1, 2, 3));
        r.SetLightProbeUsage((LightProbeUsage)c.usage);
        r.GetWritableRendererData().useExplicitLightProbe = c.explicitProbe ? 1 : 0;
        r.GetWritableRendererData().lastLightProbeTetIndex = c.explicitIndex;
        const TransformInfo& info = r.GetTransformInfo();
        RenderNode node;
        Scribble(node);
        // Without the previous matrix: the probe fill alone decides whether the node gets a record.
        ASSERT_TRUE(BaseRenderer::FlattenCommonData(r, info, 0.0f, r.GetLayer(), node, allocator, false)) << c.name;
        LightProbeContext context;
        ASSERT_TRUE(BaseRenderer::FlattenProbeData(r, info, context, node, allocator)) << c.name;
        EXPECT_EQ(c.record, node.rareRecord != nullptr) << c.name;
        const Vector3f center = GetReflectionProbeBounds(node).GetCenter();
        EXPECT_EQ(Vector3f(c.anchorBox ? 11.0f : 1.0f, 2, 3), center) << c.name;
        const LightProbeSamplingCoordinates& coordinates = GetLightProbeCoordinates(node);
        EXPECT_EQ(c.tetrahedron, coordinates.tetrahedronIndex) << c.name;
        // Weights are read back only where the sampling lookup supplied a cell; an explicit probe
        // and switched-off probes leave them at 0.
        const bool weighted = c.cell >= 0 && !c.explicitProbe && c.usage != kLightProbeUsageOff;
        EXPECT_EQ(weighted ? Vector4f(0.5f, 0.25f, 0.125f, 0.125f) : Vector4f(0, 0, 0, 0), coordinates.weights) << c.name;
        EXPECT_EQ(weighted ? 0.75f : 0.0f, coordinates.t) << c.name;
        // Probe data cleared after all: the node reads the defaults (a record stays, with them, for
        // what else it holds).
        BaseRenderer::ClearProbes(node);
        EXPECT_EQ(Vector3f(1, 2, 3), GetReflectionProbeBounds(node).GetCenter()) << c.name;
        EXPECT_EQ(-1, GetLightProbeCoordinates(node).tetrahedronIndex) << c.name;
        EXPECT_EQ(Vector4f(0, 0, 0, 0), GetLightProbeCoordinates(node).weights) << c.name;
        EXPECT_EQ(c.record, node.rareRecord != nullptr) << c.name;
        BaseRenderer::ReleaseFlattenedReferences(node);
    }
    SetCameraLightingServices(installed);
}

// A filled node holds one reference per slot on the shared material data, and an empty slot counts
// too, through the default material. The template argument picks the variant: true for jobs, false
// for the main thread.
TEST_F(RendererComponentTest, MaterialFillsTakeOneReferenceEachAndTheJobVariantLeavesNoneOnFailure)
{
    TestRenderer& r = NewRenderer("r");
    RenderNodeQueue queue(kMemTempJobAlloc);
    PerThreadPageAllocator allocator(queue.GetPageAllocator());
    RenderNode node;

    // No materials: no arrays.
    Scribble(node);
    EXPECT_TRUE(BaseRenderer::FlattenSharedMaterialData<false>(r, allocator, node));
    EXPECT_EQ(0, node.materialCount);
    EXPECT_EQ(nullptr, node.materials);
    EXPECT_EQ(nullptr, node.subsetIndices);

    // A custom queue on one material only, so the copied value can be told from the -1 that
    // NewMaterial gives the other.
    Material& a = NewMaterial("a", 3000);
    Material& b = NewMaterial("b");
    r.SetMaterialCount(3);
    r.SetMaterial(PPtr<Material>(&a), 0);
    r.SetMaterial(PPtr<Material>(&b), 2); // slot 1 stays null: the default material, queue -1
    Scribble(node);
    ASSERT_TRUE(BaseRenderer::FlattenSharedMaterialData<false>(r, allocator, node));
    ASSERT_EQ(3, node.materialCount);
    EXPECT_EQ(a.GetSharedMaterialData(), node.materials[0].sharedMaterialData);
    EXPECT_EQ(3000, node.materials[0].customRenderQueue);
    EXPECT_EQ(Material::GetDefault()->GetSharedMaterialData(), node.materials[1].sharedMaterialData);
    EXPECT_EQ(-1, node.materials[1].customRenderQueue);
    EXPECT_EQ(2, node.subsetIndices[2]);
    // One reference is held by the material and one by the node.
    EXPECT_EQ(2, a.GetSharedMaterialData()->GetRefCount());
    // Returns the references of the three slots by hand, since the next fill overwrites the node
    // and its pointers.
    for (int i = 0; i < 3; ++i)
        node.materials[i].sharedMaterialData->Release(kMemMaterial);

    // The job variant looks materials up among loaded objects only: slot 2 is not loaded, so it
    // fails and gives back what it took for slots 0 and 1.
    r.SetMaterial(PPtr<Material>(123456789), 2);
    const int aReferences = a.GetSharedMaterialData()->GetRefCount();
    const int defaultReferences = Material::GetDefault()->GetSharedMaterialData()->GetRefCount();
    Scribble(node);
    EXPECT_FALSE(BaseRenderer::FlattenSharedMaterialData<true>(r, allocator, node));
    EXPECT_EQ(aReferences, a.GetSharedMaterialData()->GetRefCount());
    EXPECT_EQ(defaultReferences, Material::GetDefault()->GetSharedMaterialData()->GetRefCount());
    // The main-thread variant treats it like a null slot.
    Scribble(node);
    ASSERT_TRUE(BaseRenderer::FlattenSharedMaterialData<false>(r, allocator, node));
    EXPECT_EQ(Material::GetDefault()->GetSharedMaterialData(), node.materials[2].sharedMaterialData);
    for (int i = 0; i < 3; ++i)
        node.materials[i].sharedMaterialData->Release(kMemMaterial);
}

// Builds the expected bytes by hand and compares them in both byte orders. With two materials and
// two sub-mesh indices the record comes to 140 bytes, the last two being padding after the 16-bit
// sorting order.
TEST_F(RendererComponentTest, TheStoredFormHasOneBytePerFlagAndTheDocumentedOrder)
{
    TestRenderer& r = NewRenderer("r");
    Material& m = NewMaterial("m");
    r.SetMaterialCount(2);
    r.SetMaterial(PPtr<Material>(&m), 1);
    // Creates the array, in which slot 1 gets its own index: 3, 1.
    r.SetSubsetIndex(0, 3);
    r.SetCastShadows(kShadowCastingShadowsOnly);
    r.SetReceiveShadows(false);
    r.SetMotionVectors(false);
    r.SetLightProbeUsage(kLightProbeUsageProxyVolume);
    r.SetReflectionProbeUsage(3);
    r.SetLightmapIndexInt(9, kLightmapTypeStatic);
    r.SetLightmapST(Vector4f(1, 2, 3, 4), kLightmapTypeDynamic);
    r.SetSortingOrder(-2);
    for (bool swap : {false, true})
    {
        StoredBytes expected(swap);
        expected.Reference(r.GetGameObjectPtr()->GetInstanceID());
        // Enabled, cast shadows, receive shadows, motion vectors, light-probe usage and reflection
        // usage, one byte apiece at offsets 12 to 17; two zero bytes then lead to offset 20.
        expected.Put<uint8_t>(1).Put<uint8_t>(3).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(2).Put<uint8_t>(3).Align();
        // Static index first, then the dynamic one, which was not set. The scale and offset values
        // follow in the same order.
        expected.Put<uint16_t>(9).Put<uint16_t>(0xFFFF);
        for (float f : {1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f})
            expected.Put<float>(f);
        // Arrays are stored as a 32-bit count followed by the elements.
        expected.Put<int32_t>(2).Reference(0).Reference(m.GetInstanceID());
        expected.Put<int32_t>(2).Put<uint32_t>(3).Put<uint32_t>(1);
        // Static batch root, probe anchor and light-probe volume override, which are null here.
        expected.Reference(0).Reference(0).Reference(0);
        // Sorting layer ID, then the order, padded to a multiple of 4.
        expected.Put<int32_t>(0).Put<int16_t>(-2).Align();
        dynamic_array<uint8_t> written = WriteObject(r, swap);
        // Fatal on a size mismatch, because memcmp below reads that many bytes from both buffers.
        ASSERT_EQ(expected.bytes.size(), written.size()) << swap;
        EXPECT_EQ(0, memcmp(expected.bytes.data(), written.data(), written.size())) << swap;
    }

    TypeTree tree;
    GenerateTypeTree(r, tree);
    const struct
    {
        const char* name;
        const char* type;
        uint32_t metaFlags;
    } fields[] = {{"m_Enabled", "bool", 1},
                  {"m_CastShadows", "UInt8", 0},
                  {"m_ReceiveShadows", "UInt8", 256},
                  {"m_MotionVectors", "UInt8", 256},
                  {"m_LightmapIndex", "UInt16", 0x800001},
                  {"m_LightmapTilingOffsetDynamic", "Vector4f", 0x800001},
                  {"m_Materials", "vector", 0},
                  {"m_SubsetIndices", "vector", 1},
                  {"m_StaticBatchRoot", "PPtr<Transform>", 1},
                  {"m_ProbeAnchor", "PPtr<Transform>", 0},
                  {"m_LightProbeVolumeOverride", "PPtr<GameObject>", 0},
                  {"m_SortingLayerID", "int", 1},
                  {"m_SortingOrder", "SInt16", 1}};
    for (const auto& f : fields)
    {
        TypeTreeIterator it = tree.Root().Children();
        // Walks the top-level fields in order; a name that is not there ends at the null iterator,
        // which the assertion below reports.
        while (!it.IsNull() && strcmp(it.Name().c_str(), f.name) != 0)
            it = it.Next();
        ASSERT_FALSE(it.IsNull()) << f.name;
        EXPECT_STREQ(f.type, it.Type().c_str()) << f.name;
        // The mask keeps bits 0 to 9 and bit 23; other flag bits are not compared. 0x800001 is bit
        // 23 with bit 0.
        EXPECT_EQ(f.metaFlags, it.GetNode()->m_MetaFlag & 0x8003FFu) << f.name;
    }
}

// Round trip through the streamed and the safe readers, in both byte orders. The checked values
// differ from a new renderer's, so a field that was not read shows up.
TEST_F(RendererComponentTest, EveryReaderRestoresTheSettingsAndFlagBytesKeepOnlyTheirBits)
{
    TestRenderer& source = NewRenderer("source");
    source.SetMaterialCount(1);
    source.SetCastShadows(kShadowCastingTwoSided);
    source.SetReceiveShadows(false);
    source.SetLightmapIndexInt(12, kLightmapTypeDynamic);
    source.SetSortingOrder(40);
    TypeTree tree;
    GenerateTypeTree(source, tree);
    for (ReaderKind kind : {kStreamed, kStreamedSwapped, kSafe, kSafeSwapped})
    {
        dynamic_array<uint8_t> bytes = WriteObject(source, IsSwapped(kind));
        TestRenderer& target = NewRenderer("target");
        LogCapture log;
        ReadObject(kind, bytes, tree, target);
        EXPECT_EQ(0u, log.Size()) << kind;
        EXPECT_EQ((uint32_t)kShadowCastingTwoSided, target.GetRendererData().castShadows) << kind;
        EXPECT_EQ(0u, target.GetRendererData().receiveShadows) << kind;
        EXPECT_EQ(12, target.GetLightmapIndexInt(kLightmapTypeDynamic)) << kind;
        EXPECT_EQ(40, target.GetSortingOrder()) << kind;
        EXPECT_EQ(1, target.GetMaterialCount()) << kind;
    }
    // A stored byte of 0xFF: the flag fields keep their low bits only.
    dynamic_array<uint8_t> bytes = WriteObject(source, false);
    // Offsets 12 to 17 are the six flag bytes after the 12-byte game object reference. 0xFF keeps
    // its two low bits as 3 or its lowest as 1, depending on the width of the field.
    for (size_t i = 12; i < 18; ++i)
        bytes[i] = 0xFF;
    TestRenderer& target = NewRenderer("flags");
    ReadObject(kStreamed, bytes, tree, target);
    EXPECT_EQ(3u, target.GetRendererData().castShadows);
    EXPECT_EQ(1u, target.GetRendererData().receiveShadows);
    EXPECT_EQ(1u, target.GetRendererData().motionVectors);
    EXPECT_EQ(3u, target.GetRendererData().lightProbeUsage);
    EXPECT_EQ(3u, target.GetRendererData().reflectionProbeUsage);
    // Not among the stored bytes, so the type is still the one from the constructor.
    EXPECT_EQ((uint32_t)kRendererTypeMesh, target.GetRendererData().rendererType);
}

// The full record is 156 bytes, so cuts at 0, 3, 6 and on to 153 give 52 lengths, some of them
// inside a four-byte value. Either reader gets a new target for a cut, so nothing is left over
// from the previous one.
TEST_F(RendererComponentTest, TruncatedRecordsAreReportedAndReadNoMoreThanWasStored)
{
    TestRenderer& source = NewRenderer("source");
    source.SetMaterialCount(3);
    source.SetSubsetIndex(0, 1);
    dynamic_array<uint8_t> full = WriteObject(source, false);
    TypeTree tree;
    GenerateTypeTree(source, tree);
    for (size_t cut = 0; cut < full.size(); cut += 3)
    {
        for (ReaderKind kind : {kStreamed, kSafe})
        {
            dynamic_array<uint8_t> bytes;
            bytes.assign(full.begin(), full.begin() + (long)cut);
            TestRenderer& target = NewRenderer("cut");
            LogCapture log;
            ReadObject(kind, bytes, tree, target);
            EXPECT_GE(log.Count("corrupted"), 1u) << cut << " " << kind;
            // Counts stay within the 3 that were stored: a broken length must not turn into a
            // larger array.
            EXPECT_LE(target.GetMaterialCount(), 3) << cut;
            EXPECT_LE(target.GetSubsetIndices().size(), 3u) << cut;
            // What was read stays usable: the renderer culls and flattens without touching bad memory.
            Renderer::UpdateAllRenderersInternal(true);
            target.GetTransformInfo();
            target.SetEnabled(false);
        }
    }
}
