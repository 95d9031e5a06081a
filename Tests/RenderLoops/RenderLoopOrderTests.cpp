// The render loops' decisions that need no pixels: the quicksort against a reference order, the
// forward pass test, both pass orders on hand-built nodes, and the per-instance caches (what each
// writes into the device's built-in values and how often a change flushes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PerInstanceSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace RenderLoopOrderTests
{
// ---- quicksort ----------------------------------------------------------------------------------

struct Keyed
{
    int key;
    int index;
};

TEST(RenderLoopQuickSort, OrdersLikeTheReferenceSortAcrossTheSizesThatChangeItsStrategy)
{
    // 31 and 32 straddle the insertion sort, 65 and 66 the ninther; few distinct keys exercise the
    // three-way partition, a descending run the pivot choice, a sawtooth the heap-sort fallback.
    std::mt19937 random(12345);
    const int sizes[] = {0, 1, 2, 3, 31, 32, 65, 66, 67, 200, 1000, 5000};
    for (int size : sizes)
        for (int pattern = 0; pattern < 4; ++pattern)
        {
            std::vector<Keyed> values((size_t)size);
            for (int i = 0; i < size; ++i)
            {
                int key = 0;
                switch (pattern)
                {
                case 0: key = (int)(random() % 1000000); break;
                case 1: key = (int)(random() % 3); break;
                case 2: key = size - i; break;
                default: key = (i % 2 == 0) ? i : size - i; break;
                }
                values[(size_t)i] = {key, i};
            }
            std::vector<Keyed> expected = values;
            // Ties broken by the unique index, as the loops' comparators end.
            auto less = [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; };
            std::sort(expected.begin(), expected.end(), less);
            RenderLoopQuickSort(values.data(), values.data() + values.size(), less);
            for (int i = 0; i < size; ++i)
                ASSERT_EQ(expected[(size_t)i].index, values[(size_t)i].index) << "size " << size << " pattern " << pattern << " at " << i;
        }
}

// ---- pass test ----------------------------------------------------------------------------------

TEST(ForwardPassTest, DrawsTheLightModesOfItsPathOnly)
{
    enum
    {
        A = ZazovoDor::kPassAlways,
        V = ZazovoDor::kPassVertex,
        VLM = ZazovoDor::kPassVertexLM,
        RGBM = ZazovoDor::kPassVertexLMRGBM,
        FB = ZazovoDor::kPassForwardBase,
        FA = ZazovoDor::kPassForwardAdd,
        PB = ZazovoDor::kPassPrepassBase,
        SC = ZazovoDor::kPassShadowCaster,
        MV = ZazovoDor::kPassMotionVectors
    };
    const struct
    {
        int mode;
        bool lightmap, rgbm, vertexLit, addLights;
        bool drawn;
    } kCases[] = {
        {A, false, false, false, false, true},   {FB, false, false, false, false, true},
        {FA, false, false, false, false, false}, {FA, false, false, false, true, true},
        {V, false, false, false, false, false},  {PB, false, false, false, false, false},
        {SC, false, false, false, false, false}, {MV, false, false, false, true, false},
        {A, true, false, true, false, true},     {V, false, false, true, false, true},
        {V, true, false, true, false, false},    {VLM, true, false, true, false, true},
        {VLM, false, false, true, false, false}, {VLM, true, true, true, false, false},
        {RGBM, true, true, true, false, true},   {RGBM, true, false, true, false, false},
        {FB, false, false, true, false, false},  {FA, false, false, true, true, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.drawn, ForwardLoopShouldDrawPass(c.mode, c.lightmap, c.rgbm, c.vertexLit, c.addLights))
            << "mode " << c.mode << " lightmap " << c.lightmap << " rgbm " << c.rgbm << " vertexLit " << c.vertexLit
            << " add " << c.addLights;
}

// ---- pass orders --------------------------------------------------------------------------------

// Nodes built by hand: only the fields the orders read.
class PassOrderTest : public ::testing::Test
{
protected:
    unsigned AddNode(uint32_t sortingKey, uint16_t lightmap, uint32_t staticBatch, uint16_t canvasOrder)
    {
        dynamic_array<RenderNode>& nodes = m_Queue.GetNodesInternal();
        const unsigned index = (unsigned)nodes.size();
        nodes.resize_uninitialized(index + 1);
        RenderNode& node = nodes[index];
        std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
        node.rendererData.sortingKey = sortingKey;
        node.rendererData.lightmapIndex[0] = lightmap;
        node.rendererData.lightmapIndex[1] = 0xFFFF;
        node.staticBatchIndex = staticBatch;
        node.sortingSubOrder = canvasOrder;
        m_Queue.SetNodeCount((int)nodes.size());
        return index;
    }
    void AddObject(unsigned node, int queue, float distance, int material, int materialIndex = 0, uint32_t geometry = 0)
    {
        RenderObjectData o;
        std::memset(&o, 0, sizeof(o));
        o.nodeIndex = (int32_t)node;
        o.queue = (int16_t)queue;
        o.sortDistance = distance;
        o.materialInstanceID = material;
        o.materialIndex = (int16_t)materialIndex;
        o.geometryKey = geometry;
        m_Objects.push_back(o);
    }
    void AddPass(int object, int passIndex, bool first)
    {
        RenderPassData p = {nullptr, object, (uint32_t)passIndex | (first ? (uint32_t)kPassInfoFirstPass : 0u)};
        m_Passes.push_back(p);
    }
    template<bool Opaque>
    std::vector<int> Order(bool sortFlag)
    {
        std::vector<RenderPassData> passes = m_Passes;
        dynamic_array<RenderObjectSortKeys> keys(kMemTempAlloc);
        BuildRenderObjectSortKeys(m_Objects.data(), m_Objects.size(), m_Queue, keys);
        RenderObjectSorter<Opaque> sorter = {m_Objects.data(), keys.data(), sortFlag};
        RenderLoopQuickSort(passes.data(), passes.data() + passes.size(), sorter);
        std::vector<int> order;
        for (const RenderPassData& p : passes)
            order.push_back(p.objectIndex * 10 + (int)(p.passInfo & kPassInfoIndexMask));
        return order;
    }
    void TearDown() override
    {
        m_Queue.GetNodesInternal().resize_uninitialized(0);
        m_Queue.SetNodeCount(0);
    }

    RenderNodeQueue m_Queue{kMemTempAlloc};
    std::vector<RenderObjectData> m_Objects;
    std::vector<RenderPassData> m_Passes;
};

TEST_F(PassOrderTest, OpaqueKeysDecideInTheirOrder)
{
    // Each pair differs first in the key named; the order expected follows from that key alone.
    const unsigned n = AddNode(1, 0xFFFF, 0, 0);
    const unsigned layerLow = AddNode(0, 0xFFFF, 0, 0);
    AddObject(n, 2000, -1.0f, 5);        // 0
    AddObject(layerLow, 2450, -9.0f, 9); // 1: lower sorting key wins over a higher queue
    AddObject(n, 1000, -9.0f, 9);        // 2: lower queue
    AddObject(n, 2000, -1.0f, 3);        // 3: same as 0 up to the material: lower material ID first
    AddObject(n, 2000, -1.0f, 5);        // 4: equal to 0 in every key: input order
    for (int i = 0; i < 5; ++i)
        AddPass(i, 0, true);
    AddPass(0, 1, false); // 0's second pass follows every first pass of its queue
    EXPECT_EQ((std::vector<int>{10, 20, 30, 0, 40, 1}), Order<true>(false));
}

TEST_F(PassOrderTest, TheCoarseDistanceKeyIsUsedOnlyWithTheSortFlag)
{
    // Far object with the lower material: without the flag material decides, with it nearness does.
    const unsigned n = AddNode(0, 0xFFFF, 0, 0);
    AddObject(n, 2000, -1000.0f, 1); // far (minus the squared distance)
    AddObject(n, 2000, -1.0f, 2);    // near
    AddPass(0, 0, true);
    AddPass(1, 0, true);
    EXPECT_EQ((std::vector<int>{0, 10}), Order<true>(false));
    EXPECT_EQ((std::vector<int>{10, 0}), Order<true>(true));
}

TEST_F(PassOrderTest, OpaqueStateKeysBeforeTheFineDistance)
{
    const unsigned lit = AddNode(0, 3, 0, 0);
    const unsigned unlit = AddNode(0, 0xFFFF, 0, 0);
    const unsigned batched = AddNode(0, 0xFFFF, 7, 0);
    AddObject(unlit, 2000, -1.0f, 1);          // 0
    AddObject(lit, 2000, -5.0f, 1);            // 1: lightmap 3 before 0xFFFF
    AddObject(batched, 2000, -5.0f, 1);        // 2: static batch 7 before 0
    AddObject(unlit, 2000, -5.0f, 1, 0, 9);    // 3: higher geometry key first
    AddObject(unlit, 2000, -0.5f, 1);          // 4: nearer than 0
    for (int i = 0; i < 5; ++i)
        AddPass(i, 0, true);
    EXPECT_EQ((std::vector<int>{10, 20, 30, 40, 0}), Order<true>(false));
}

TEST_F(PassOrderTest, TransparentObjectsDrawFarthestFirstWhateverTheirMaterial)
{
    const unsigned n = AddNode(0, 0xFFFF, 0, 0);
    AddObject(n, 3000, -4.0f, 1); // 0
    AddObject(n, 3000, -9.0f, 7); // 1 farthest
    AddObject(n, 3000, -1.0f, 2); // 2 nearest
    AddObject(n, 2999, -0.1f, 9); // 3 lower queue first
    for (int i = 0; i < 4; ++i)
        AddPass(i, 0, true);
    AddPass(1, 1, false);
    EXPECT_EQ((std::vector<int>{30, 10, 11, 0, 20}), Order<false>(false));
}

TEST_F(PassOrderTest, TransparentTiesFallToCanvasOrderThenMaterialSlot)
{
    const unsigned first = AddNode(0, 0xFFFF, 0, 1);
    const unsigned second = AddNode(0, 0xFFFF, 0, 2);
    AddObject(second, 3000, -2.0f, 1, 0); // 0: canvas order 2
    AddObject(first, 3000, -2.0f, 1, 0);  // 1: canvas order 1 first
    AddObject(first, 3000, -2.0f, 8, 2);  // 2: another material in slot 2
    AddObject(first, 3000, -2.0f, 4, 1);  // 3: slot 1 before slot 2 although its ID is lower than 8
    for (int i = 0; i < 4; ++i)
        AddPass(i, 0, true);
    EXPECT_EQ((std::vector<int>{10, 30, 20, 0}), Order<false>(false));
}

// The frame sorts opaque passes by packed keys: on objects whose every key is drawn from a few values
// (so that ties run deep, down to the object index), with both zeros, negative IDs and multi-pass
// objects, the packed order must be the comparator's. Long lists take the radix sort over the bytes
// that vary (up to sixteen of them) and fall back to the word sort beyond: the profiles below vary
// only the distance (the frame of one material), the distance and the material and shader IDs, or
// every key.
enum OpaqueKeyProfile
{
    kVaryDistanceOnly,
    kVaryDistanceAndIDs,
    kVaryEverything,
    kThreeDistances, // one of three distances, nothing else varying: ties everywhere
    kSameKeys        // every key equal but the object index
};

// The loop builds its pass lists in object order, and the radix sort leans on that order for the
// ties; the lists are sorted as built, shuffled, or as built but with the first object's pass swapped
// with the fourth's (the same distance under kThreeDistances, so only the object index tells them).
enum PassListOrder
{
    kShuffled,
    kObjectOrder,
    kObjectOrderButOneSwap
};

// The transparent order packs only lists in which the material slot cannot decide: with oneSlot
// every object uses slot 0, otherwise slots and materials vary and the packed sort must decline.
template<bool Opaque>
void CheckPackedOrder(std::mt19937& random, int objectCount, OpaqueKeyProfile profile, int round, bool oneSlot = true,
                      PassListOrder order = kShuffled)
{
    auto pick = [&random](std::initializer_list<double> values) {
        return *(values.begin() + (size_t)(random() % values.size()));
    };
    const bool everything = profile == kVaryEverything;
    std::vector<RenderObjectData> objects((size_t)objectCount);
    std::vector<RenderObjectSortKeys> keys((size_t)objectCount);
    dynamic_array<RenderPassData> passes(kMemTempAlloc);
    for (int i = 0; i < objectCount; ++i)
    {
        RenderObjectData& o = objects[(size_t)i];
        std::memset(&o, 0, sizeof(o));
        o.queue = (int16_t)(everything ? pick({-10, 1999, 2000, 2450}) : 2000);
        if (profile == kThreeDistances)
            o.sortDistance = -(float)(i % 3) - 1.0f;
        else if (profile == kSameKeys)
            o.sortDistance = -4.0f;
        else
            o.sortDistance = everything ? (float)pick({0.0, -0.0, -1.0, -1.5, -1000.0, -1.0e6, 3.0})
                                        : -(float)(random() % 20000) * 0.37f;
        const bool oneState = profile == kVaryDistanceOnly || profile == kThreeDistances || profile == kSameKeys;
        o.materialInstanceID = (int32_t)(oneState ? 5 : pick({-4, 5, 7, 70000}));
        o.materialIndex = (int16_t)(everything && (Opaque || !oneSlot) ? pick({0, 1}) : 0);
        o.geometryKey = (uint32_t)(everything ? pick({0, 9, 4294967295.0}) : 9);
        RenderObjectSortKeys& k = keys[(size_t)i];
        std::memset(&k, 0, sizeof(k));
        k.sortingKey = (uint32_t)(everything ? pick({0, 1, 4294967295.0}) : 0);
        k.lightmapKey = (uint32_t)(everything ? pick({3, 0xFFFFFFFF}) : 0xFFFFFFFF);
        k.staticBatchIndex = (uint32_t)(everything ? pick({0, 7}) : 0);
        k.shaderID = (int32_t)(oneState ? 11 : pick({-2, 0, 11}));
        k.canvasOrder = (uint16_t)(everything ? pick({0, 1, 65535}) : 0);
        const int passCount = everything ? 1 + (int)(random() % 2) : 1;
        for (int p = 0; p < passCount; ++p)
        {
            RenderPassData pass = {nullptr, i, (uint32_t)(p == 0 ? 1 : (int)pick({0, 2, 255})) |
                                                  (p == 0 ? (uint32_t)kPassInfoFirstPass : 0u)};
            passes.push_back(pass);
        }
    }
    if (order == kShuffled)
        std::shuffle(passes.begin(), passes.end(), random);
    else if (order == kObjectOrderButOneSwap && passes.size() > 3)
        std::swap(passes[0], passes[3]);
    for (bool sortFlag : {false, true})
    {
        dynamic_array<RenderPassData> expected(kMemTempAlloc);
        expected.assign(passes.begin(), passes.end());
        RenderObjectSorter<Opaque> sorter = {objects.data(), keys.data(), sortFlag};
        std::stable_sort(expected.begin(), expected.end(), sorter);
        dynamic_array<RenderPassData> packed(kMemTempAlloc);
        packed.assign(passes.begin(), passes.end());
        if (Opaque)
            SortOpaquePasses(packed, objects.data(), keys.data(), sortFlag);
        else if (!SortTransparentPassesByPackedKeys(packed, objects.data(), keys.data()))
        {
            // Declined: the slots and materials both vary (with one material the slot cannot decide).
            ASSERT_FALSE(oneSlot) << "round " << round;
            for (size_t i = 0; i < passes.size(); ++i)
                ASSERT_EQ(passes[i].objectIndex, packed[i].objectIndex) << "declined lists stay as they were";
            continue;
        }
        ASSERT_EQ(expected.size(), packed.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_EQ(expected[i].objectIndex, packed[i].objectIndex) << "round " << round << " position " << i;
            ASSERT_EQ(expected[i].passInfo, packed[i].passInfo) << "round " << round << " position " << i;
        }
    }
}

TEST(PackedOpaqueOrderTest, GivesTheComparatorsOrder)
{
    std::mt19937 random(48);
    for (int round = 0; round < 40; ++round)
        CheckPackedOrder<true>(random, 1 + (int)(random() % 90), kVaryEverything, round);
}

TEST(PackedOpaqueOrderTest, LongListsGiveTheComparatorsOrderWhateverBytesVary)
{
    struct Case
    {
        int objectCount;
        OpaqueKeyProfile profile;
    };
    // From 4096 passes the digits are 11 bits wide, below 8: both sides of that length, with one
    // key word (the distance alone) and two (the distance and the IDs).
    const Case cases[] = {{255, kVaryDistanceOnly},   {256, kVaryDistanceOnly},   {4095, kVaryDistanceOnly},
                          {4096, kVaryDistanceOnly},  {5000, kVaryDistanceOnly},  {300, kVaryDistanceAndIDs},
                          {4000, kVaryDistanceAndIDs}, {4096, kVaryDistanceAndIDs}, {6000, kVaryDistanceAndIDs},
                          {700, kVaryEverything},     {3000, kVaryEverything},    {5000, kVaryEverything}};
    std::mt19937 random(4848);
    int round = 0;
    for (const Case& c : cases)
        CheckPackedOrder<true>(random, c.objectCount, c.profile, round++);
}

// Lists as the loop builds them (in object order), around the lengths where the sorts change: the
// word sort below 256 passes, the radix sort's narrow digits below 4,096 and wide ones from there.
// The object order must decide every tie, and a list out of object order by one swap must still be
// put in the comparator's order.
TEST(PackedOrderTest, ListsInObjectOrderGiveTheComparatorsOrder)
{
    struct Case
    {
        int objectCount;
        OpaqueKeyProfile profile;
        PassListOrder order;
    };
    const Case cases[] = {{255, kThreeDistances, kObjectOrder},          {256, kThreeDistances, kObjectOrder},
                          {256, kThreeDistances, kObjectOrderButOneSwap}, {1000, kVaryDistanceOnly, kObjectOrder},
                          {1000, kSameKeys, kObjectOrder},               {1000, kSameKeys, kObjectOrderButOneSwap},
                          {1000, kSameKeys, kShuffled},                  {1000, kVaryEverything, kObjectOrder},
                          {1000, kVaryEverything, kObjectOrderButOneSwap}, {4095, kThreeDistances, kObjectOrderButOneSwap},
                          {4096, kThreeDistances, kObjectOrder},         {4096, kThreeDistances, kObjectOrderButOneSwap},
                          {10000, kVaryDistanceOnly, kObjectOrder},      {10000, kVaryDistanceOnly, kObjectOrderButOneSwap},
                          {5000, kVaryDistanceAndIDs, kObjectOrder},     {5000, kVaryEverything, kObjectOrderButOneSwap}};
    std::mt19937 random(5151);
    int round = 0;
    for (const Case& c : cases)
    {
        CheckPackedOrder<true>(random, c.objectCount, c.profile, round, true, c.order);
        CheckPackedOrder<false>(random, c.objectCount, c.profile, round, true, c.order);
        ++round;
    }
}

TEST(PackedTransparentOrderTest, GivesTheComparatorsOrderOrDeclinesWhereTheSlotCouldDecide)
{
    std::mt19937 random(49);
    for (int round = 0; round < 40; ++round)
        CheckPackedOrder<false>(random, 1 + (int)(random() % 90), kVaryEverything, round, round % 2 == 0);
    // Long lists: the radix sort over the bytes that vary, and the word sort beyond sixteen of them.
    const int counts[] = {256, 3000, 4500};
    for (int count : counts)
        for (OpaqueKeyProfile profile : {kVaryDistanceOnly, kVaryDistanceAndIDs, kVaryEverything})
            CheckPackedOrder<false>(random, count, profile, count + (int)profile);
}

// ---- per-instance caches ------------------------------------------------------------------------

class PerInstanceCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        m_Queue.GetNodesInternal().resize_uninitialized(0);
        m_Queue.SetNodeCount(0);
        SetGfxDevice(nullptr);
        delete m_Device;
    }
    const Vector4f& Vector(int param) const { return m_Device->GetBuiltinParamValues().GetVectorParam(param); }
    size_t Copies() const { return m_Device->CallsNamed("SetShaderPropertiesCopied").size(); }

    RecordingGfxDevice* m_Device = nullptr;
    RenderNodeQueue m_Queue{kMemTempAlloc};
    RenderLoopStats m_Stats;
};

void ExpectVector(const Vector4f& expected, const Vector4f& got)
{
    EXPECT_FLOAT_EQ(expected.x, got.x);
    EXPECT_FLOAT_EQ(expected.y, got.y);
    EXPECT_FLOAT_EQ(expected.z, got.z);
    EXPECT_FLOAT_EQ(expected.w, got.w);
}

TEST_F(PerInstanceCacheTest, LODFadeWritesOncePerSixteenthForPositiveFades)
{
    BatchRenderer batch(m_Stats, m_Queue, false, false);
    LODFadeCache cache(batch);
    ExpectVector(Vector4f(0, 0, 0, 0), Vector(kShaderVecLODFade));
    const struct
    {
        float fade;
        bool writes;
    } kSteps[] = {{0.0f, false}, {0.50f, true}, {0.51f, false}, {0.60f, true}, {-0.3f, true}, {-0.3f, false},
                  {-0.3000005f, false}, {-0.31f, true}, {0.0f, true}, {0.0f, false}};
    for (const auto& step : kSteps)
    {
        const size_t queued = batch.GetProperties().GetSheet().GetQueue().size();
        cache.ApplyValueOnly(step.fade);
        EXPECT_EQ(step.writes, batch.GetProperties().GetSheet().GetQueue().size() > queued) << step.fade;
        batch.GetProperties().Flush();
    }
    // The last write of a negative fade: |fade| and its sixteenths.
    cache.ApplyValueOnly(-0.3f);
    ExpectVector(Vector4f(0.3f, 0.25f, 0, 0), Vector(kShaderVecLODFade));
    ShaderPassContext context;
    SetupLODFade(*m_Device, context, 0.99f);
    ExpectVector(Vector4f(0.99f, 0.9375f, 0, 0), Vector(kShaderVecLODFade));
    EXPECT_TRUE(context.keywordSet.IsEnabled(kKeywordLODFadeCrossfade));
    EXPECT_FALSE(context.keywordSet.IsEnabled(kKeywordLODFadePercentage));
    SetupLODFade(*m_Device, context, -0.5f);
    EXPECT_TRUE(context.keywordSet.IsEnabled(kKeywordLODFadePercentage));
    EXPECT_FALSE(context.keywordSet.IsEnabled(kKeywordLODFadeCrossfade));
}

TEST_F(PerInstanceCacheTest, SHVectorsFromTheCoefficients)
{
    BatchRenderer batch(m_Stats, m_Queue, false, false);
    SHConstantCache cache(batch, m_Stats);
    // c[k] of channel ch is 100 * ch + k + 1: every vector component names its source.
    SphericalHarmonicsL2 sh;
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 9; ++k)
            sh.sh[ch * 9 + k] = (float)(100 * ch + k + 1);
    cache.Apply(sh);
    for (int ch = 0; ch < 3; ++ch)
    {
        const float b = 100.0f * ch;
        ExpectVector(Vector4f(b + 4, b + 2, b + 3, (b + 1) - (b + 7)), Vector(kShaderVecSHAr + ch));
        ExpectVector(Vector4f(b + 5, b + 6, 3 * (b + 7), b + 8), Vector(kShaderVecSHBr + ch));
    }
    ExpectVector(Vector4f(9, 109, 209, 1), Vector(kShaderVecSHC));
    const size_t queued = batch.GetProperties().GetSheet().GetQueue().size();
    EXPECT_EQ(7u, queued);
    cache.Apply(sh); // the same bits: nothing more
    EXPECT_EQ(queued, batch.GetProperties().GetSheet().GetQueue().size());

    // Only the constant band set to 1 in every channel.
    SphericalHarmonicsL2 ambient;
    ambient.SetZero();
    ambient.sh[0] = ambient.sh[9] = ambient.sh[18] = 1.0f;
    ApplySHConstants(nullptr, ambient);
    ExpectVector(Vector4f(0, 0, 0, 1), Vector(kShaderVecSHAr));
    ExpectVector(Vector4f(0, 0, 0, 1), Vector(kShaderVecSHC));
}

// Stand-in probe lookups: the red constant band says which one answered (the probe's index, or ten
// times the first weight).
void StandInProbeIndexSH(const LightProbeContext&, int probeIndex, SphericalHarmonicsL2& sh)
{
    sh.SetZero();
    sh.sh[0] = (float)probeIndex;
}

void StandInInterpolatedSH(const LightProbeContext&, const LightProbeSamplingCoordinates& coordinates,
                           SphericalHarmonicsL2& sh)
{
    sh.SetZero();
    sh.sh[0] = 10.0f * coordinates.weights.x;
}

// A node's SH: the ambient without probes, else its one probe or the interpolation at its
// coordinates; without the lookups, zero. Each case starts from another SH, so each must write.
TEST_F(PerInstanceCacheTest, ApplySHTakesTheAmbientTheNodesProbeOrTheInterpolation)
{
    CameraLightingServices services = CameraLightingServices();
    services.getNonInterpolatedLightProbe = &StandInProbeIndexSH;
    services.interpolateLightProbeCoefficients = &StandInInterpolatedSH;
    const CameraLightingServices* installed = GetCameraLightingServices();
    LightProbeContext context;
    context.ambientProbe.SetZero();
    context.ambientProbe.sh[0] = 0.5f;
    const struct
    {
        const char* name;
        bool useProbes;
        bool explicitProbe;
        bool withServices;
        bool record; // the coordinates in a probe record, else the node has none
        float red;   // "ostra_SHAr" w: the red constant band
    } kCases[] = {
        {"ambient", false, true, true, true, 0.5f},
        {"explicit probe 7", true, true, true, true, 7.0f},
        {"interpolated", true, false, true, true, 2.5f},
        {"no lookups", true, false, false, true, 0.0f},
        // Without a record: no cell and no probe.
        {"explicit, no record", true, true, true, false, -1.0f},
        {"interpolated, no record", true, false, true, false, 0.0f},
    };
    for (const auto& c : kCases)
    {
        SetCameraLightingServices(c.withServices ? &services : nullptr);
        BatchRenderer batch(m_Stats, m_Queue, false, false);
        SHConstantCache cache(batch, m_Stats);
        SphericalHarmonicsL2 before;
        before.SetZero();
        before.sh[0] = 99.0f;
        cache.Apply(before);
        RenderNode node = RenderNode();
        node.rendererData.useExplicitLightProbe = c.explicitProbe;
        RenderNodeRareRecord probes;
        probes.lightProbeCoordinates.weights = Vector4f(0.25f, 0.75f, 0.0f, 0.0f);
        probes.lightProbeCoordinates.tetrahedronIndex = 7;
        node.rareRecord = c.record ? &probes : nullptr;
        ApplySH(cache, context, node, c.useProbes);
        EXPECT_FLOAT_EQ(c.red, Vector(kShaderVecSHAr).w) << c.name;
        batch.GetProperties().Flush();
    }
    SetCameraLightingServices(installed);
}

TEST_F(PerInstanceCacheTest, LightmapKeywordsAndScaleOffset)
{
    RenderLoopLightmaps lightmaps;
    lightmaps.lightmapsMode = 1;
    RenderLoopLightmaps::Pair pair = {TextureID(41), TextureID(42)};
    lightmaps.lightmaps.push_back(pair);
    const struct
    {
        uint16_t s, d;
        int workflow;
        bool on, combined;
        uint32_t colourTexture;
    } kCases[] = {
        {0xFFFE, 0xFFFF, 0, false, false, 0}, // no lightmap: no directional keyword even in mode 1
        {0xFFFF, 0xFFFF, 0, false, false, 0},
        {0, 0xFFFF, 0, true, true, 41},
        {0, 0xFFFF, 2, true, false, 41}, // the legacy workflow has no directional lightmaps
        {5, 0xFFFF, 0, true, true, 0},   // past the array: the empty entry, still lightmapped
        {0xFFFF, 0, 0, false, true, 0},  // only a dynamic index: directional keyword, lightmap off
    };
    for (const auto& c : kCases)
    {
        lightmaps.giWorkflowMode = c.workflow;
        ShaderPassContext context;
        m_Device->GetBuiltinParamValues().GetWritableTexEnvParam(kShaderTexEnvLightmapColor).m_TextureID = TextureID(0);
        LightmapIndices indices = {c.s, c.d};
        SetupObjectLightmaps(lightmaps, indices, context);
        const ShaderKeywordSet& k = context.keywordSet;
        EXPECT_EQ(c.on, k.IsEnabled(kKeywordLightmapOn)) << c.s;
        EXPECT_EQ(!c.on, k.IsEnabled(kKeywordLightmapOff)) << c.s;
        EXPECT_EQ(c.combined, k.IsEnabled(kKeywordDirLightmapCombined)) << c.s;
        EXPECT_FALSE(k.IsEnabled(kKeywordDirLightmapSeparate));
        EXPECT_TRUE(k.IsEnabled(kKeywordDynamicLightmapOff));
        EXPECT_FALSE(k.IsEnabled(kKeywordDynamicLightmapOn));
        EXPECT_EQ(c.colourTexture, m_Device->GetBuiltinParamValues().GetTexEnvParam(kShaderTexEnvLightmapColor).m_TextureID.m_ID);
    }

    // A lightmapped node carries its scale-offset per instance, unless it is statically batched.
    dynamic_array<RenderNode>& nodes = m_Queue.GetNodesInternal();
    nodes.resize_uninitialized(2);
    std::memset(static_cast<void*>(nodes.data()), 0, sizeof(RenderNode) * 2);
    // The scale-offsets are the nodes' rare records'.
    RenderNodeRareRecord records[2];
    for (int i = 0; i < 2; ++i)
    {
        RenderNode& node = nodes[(size_t)i];
        node.rendererData.lightmapIndex[0] = 0;
        node.rendererData.lightmapIndex[1] = 0xFFFF;
        records[i].lightmapST[0] = Vector4f(0.5f, 0.25f, 0.125f, 0.75f);
        records[i].lightmapST[1] = Vector4f(2, 4, 0.5f, 0.25f);
        node.rareRecord = &records[i];
    }
    nodes[1].staticBatchIndex = 3;
    m_Queue.SetNodeCount(2);
    BatchRenderer batch(m_Stats, m_Queue, false, false);
    LightmapSTCache cache(batch, m_Stats);
    ExpectVector(Vector4f(1, 1, 0, 0), Vector(kShaderVecLightmapST));
    cache.Apply(nodes[1]);
    ExpectVector(Vector4f(1, 1, 0, 0), Vector(kShaderVecLightmapST));
    EXPECT_TRUE(batch.GetProperties().GetSheet().GetQueue().empty()) << "the defaults were set already";
    cache.Apply(nodes[0]);
    ExpectVector(Vector4f(0.5f, 0.25f, 0.125f, 0.75f), Vector(kShaderVecLightmapST));
    ExpectVector(Vector4f(2, 4, 0.5f, 0.25f), Vector(kShaderVecDynamicLightmapST));
    cache.Apply(nodes[1]);
    ExpectVector(Vector4f(1, 1, 0, 0), Vector(kShaderVecLightmapST));
    LightmapSTCache::ApplyLegacyVertexLitMatrix(nodes[0], *m_Device);
    const Matrix4x4f& m = m_Device->GetBuiltinParamValues().GetMatrixParam(kShaderMatLightmapMatrix);
    EXPECT_FLOAT_EQ(0.5f, m.Get(0, 0));
    EXPECT_FLOAT_EQ(0.25f, m.Get(1, 1));
    EXPECT_FLOAT_EQ(0.125f, m.Get(0, 3));
    EXPECT_FLOAT_EQ(0.75f, m.Get(1, 3));
    EXPECT_FLOAT_EQ(1.0f, m.Get(2, 2));
}

TEST_F(PerInstanceCacheTest, PendingValuesReachTheDeviceOnceAndAFailedPassDropsThem)
{
    BatchRenderer batch(m_Stats, m_Queue, false, false);
    ApplyBuiltinInstanceProperty& values = batch.GetProperties();
    values.Flush();
    EXPECT_EQ(0u, Copies()) << "nothing pending, nothing copied";
    values.SetVectorParam(kShaderVecLightmapST, Vector4f(2, 3, 4, 5));
    ExpectVector(Vector4f(2, 3, 4, 5), Vector(kShaderVecLightmapST));
    values.Flush();
    EXPECT_EQ(1u, Copies());
    EXPECT_FALSE(values.HasPending());
    values.Flush();
    EXPECT_EQ(1u, Copies());

    // No pass applied (no channels): an instance is refused and the queued value dropped.
    dynamic_array<RenderNode>& nodes = m_Queue.GetNodesInternal();
    nodes.resize_uninitialized(1);
    std::memset(static_cast<void*>(nodes.data()), 0, sizeof(RenderNode));
    m_Queue.SetNodeCount(1);
    values.SetVectorParam(kShaderVecLightmapST, Vector4f(6, 7, 8, 9));
    batch.Add(0, 0);
    EXPECT_FALSE(batch.HasPendingInstances());
    EXPECT_FALSE(values.HasPending());
    batch.Flush();
    EXPECT_EQ(1u, Copies());
}
} // namespace RenderLoopOrderTests
