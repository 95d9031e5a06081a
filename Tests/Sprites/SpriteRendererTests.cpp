// The sprite renderer: how batched runs are cut into chunks and jobs, what its nodes carry, and the
// draws a recording device receives, in world space for batches and local space for single nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Camera/VisibleRendererList.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/VertexKernels/VertexTransform.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Sprites/SpriteBatchPlan.h"
#include "Runtime/Sprites/SpriteRendererAnimationBinding.h"
#include "SpriteTestSupport.h"
#include "Support/LogCapture.h"

namespace SpriteRendererTests
{
using SpriteTestSupport::SpriteTest;

struct PlanCase
{
    const char* name;
    std::vector<uint32_t> vertices;
    // Per chunk: its job sizes (empty for a node drawn on its own) and its vertices.
    std::vector<std::pair<std::vector<int>, uint32_t> > chunks;
};

TEST(SpriteBatchPlan, RunsAreCutIntoChunksBelowTheVertexLimitAndJobsOf64Sprites)
{
    std::vector<PlanCase> cases = {
        {"300 quads", std::vector<uint32_t>(300, 4), {{{64, 64, 64, 64, 44}, 1200}}},
        {"two of 20000", {20000, 20000}, {{{1}, 20000}, {{1}, 20000}}},
        {"40000 between two small", {4, 40000, 4}, {{{1}, 4}, {{}, 40000}, {{1}, 4}}},
        {"a big one first", {40000, 4, 4}, {{{}, 40000}, {{2}, 8}}},
        {"empty nodes skipped", {0, 4, 0, 4}, {{{2}, 8}}},
        {"exactly at the limit", {32764, 4}, {{{1}, 32764}, {{1}, 4}}},
    };
    // The batch keeps its plan's array from batch to batch: a plan into one holding the last case's
    // chunks must come out as the plan into a new one.
    dynamic_array<SpriteBatchChunk> kept;
    for (const PlanCase& c : cases)
    {
        dynamic_array<SpriteBatchChunk> chunks;
        PlanSpriteBatch(c.vertices.data(), (uint32_t)c.vertices.size(), chunks);
        PlanSpriteBatch(c.vertices.data(), (uint32_t)c.vertices.size(), kept);
        ASSERT_EQ(chunks.size(), kept.size()) << c.name;
        EXPECT_EQ(0, std::memcmp(chunks.data(), kept.data(), chunks.size() * sizeof(SpriteBatchChunk))) << c.name;
        ASSERT_EQ(c.chunks.size(), chunks.size()) << c.name;
        uint32_t covered = 0;
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            const SpriteBatchChunk& chunk = chunks[i];
            EXPECT_EQ(covered, chunk.firstNode) << c.name;
            covered = chunk.endNode;
            EXPECT_EQ(c.chunks[i].second, chunk.vertexCount) << c.name << " chunk " << i;
            EXPECT_EQ(c.chunks[i].first.empty(), chunk.single) << c.name << " chunk " << i;
            std::vector<int> jobs(chunk.jobSprites, chunk.jobSprites + chunk.jobCount);
            EXPECT_EQ(c.chunks[i].first, jobs) << c.name << " chunk " << i;
            EXPECT_LT(chunk.single ? 0u : chunk.vertexCount, (uint32_t)SpriteRenderer::kChunkVertexLimit);
        }
        EXPECT_EQ(c.vertices.size(), covered) << c.name;
    }
}

TEST(SpriteBatchPlan, AChunkHoldsAtMost128Jobs)
{
    // 3-vertex sprites stay below the vertex limit, so the job count ends the chunk.
    const std::vector<uint32_t> vertices(128 * 64 + 10, 3);
    dynamic_array<SpriteBatchChunk> chunks;
    PlanSpriteBatch(vertices.data(), (uint32_t)vertices.size(), chunks);
    // The chunk ends with the node that opened its 128th job.
    ASSERT_EQ(2u, chunks.size());
    EXPECT_EQ(128u, chunks[0].jobCount);
    EXPECT_EQ(1, chunks[0].jobSprites[127]);
    EXPECT_EQ(127u * 64u + 1u, chunks[0].endNode);
    EXPECT_EQ(2u, chunks[1].jobCount);
    EXPECT_EQ(64, chunks[1].jobSprites[0]);
    EXPECT_EQ(9, chunks[1].jobSprites[1]);
}

class SpriteRendererTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        InitializeMeshVertexFormatManager();
    }
    void TearDown() override
    {
        m_Queue.Cleanup();
        // A case's stand-in animation module is gone by now.
        SetIAnimation(nullptr);
        SpriteTest::TearDown();
    }
    void AddToQueue(std::vector<BaseRenderer*> renderers)
    {
        AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), m_Queue);
    }
    static ChannelAssigns PositionColourUV()
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        return channels;
    }
    static const SpriteRenderingData& DataOf(const RenderNode& node)
    {
        return *static_cast<const SpriteRenderingData*>(node.rendererSpecificData);
    }
    // 40000 vertices, one triangle: a sprite that fits no shared chunk and is drawn on its own.
    Sprite& NewSpriteTooBigForAChunk(Texture2D& texture)
    {
        Sprite& big = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0, 0));
        std::vector<Vector2f> many(40000, Vector2f(32, 32));
        many[1] = Vector2f(64, 0);
        many[2] = Vector2f(0, 64);
        const uint16_t triangle[3] = {0, 1, 2};
        EXPECT_TRUE(big.OverrideGeometry(many.data(), (unsigned)many.size(), triangle, 3));
        return big;
    }
    // x of the vertices of a recorded draw (24-byte vertices, position first).
    static std::vector<float> XsOf(const RecordingGfxDevice::Draw& draw, uint32_t first, uint32_t count)
    {
        std::vector<float> xs;
        for (uint32_t i = first; i < first + count; ++i)
        {
            float x;
            std::memcpy(&x, draw.vertexBytes.data() + (size_t)i * 24, sizeof(x));
            xs.push_back(x);
        }
        return xs;
    }
    // The queue's nodes the instances name drawn as one batch in the 24-byte layout; the draws recorded.
    const std::vector<RecordingGfxDevice::Draw>& DrawBatch(const std::vector<BatchInstanceData>& instances)
    {
        RenderMultipleData batch = {instances.data(), (uint32_t)instances.size(), true, 0};
        m_Device->ClearLog();
        SpriteRenderer_RenderMultiple(m_Queue, batch, PositionColourUV());
        return m_Device->GetDraws();
    }
    // A one-pass shader with a vertex and a fragment program, and a material over it whose hashes are made,
    // ready for the preparation jobs, unless a keyword is given: its change leaves the hashes for the main
    // thread to redo.
    Shader& NewTwoProgramShader(const char* name)
    {
        Shader& shader = Make<Shader>(kClassID_Shader);
        shader.Reset();
        const std::string script = std::string("Shader \"") + name +
                                   "\" { SubShader { Pass {\n"
                                   "  Program \"vp\" { SubProgram { \"v\" } }\n  Program \"fp\" { SubProgram { \"f\" } }\n"
                                   "} } }\n";
        shader.SetScript(core::string(script.c_str()));
        return shader;
    }
    Material* NewMaterial(Shader& shader, const char* keywordForTheMainThread = nullptr)
    {
        Material& material = Make<Material>(kClassID_Material);
        material.Reset();
        material.SetShader(&shader);
        material.AwakeFromLoad(4);
        material.AcquireSharedMaterialData()->Release(kMemMaterial);
        if (keywordForTheMainThread != nullptr)
            material.EnableKeyword(keywordForTheMainThread);
        return &material;
    }
    RenderNodeQueue m_Queue{kMemTempAlloc};
};

TEST_F(SpriteRendererTest, NodesCarryTheMeshFlipsAndTintAndKeepTheirMeshWhenTheSpriteChanges)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& sprite = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    SpriteRenderer& renderer = NewRenderer(&sprite);
    renderer.SetFlipX(true);
    renderer.SetColor(ColorRGBAf(1, 0.5f, 0, 1));
    // Flip X mirrors the renderer's bounds to negative x.
    EXPECT_NEAR(-0.64f, renderer.GetSpriteBounds().GetMin().x, 1e-6f);
    EXPECT_NEAR(0.0f, renderer.GetSpriteBounds().GetMax().x, 1e-6f);

    AddToQueue({&renderer});
    ASSERT_EQ(1u, m_Queue.GetNodeCount());
    const RenderNode& node = m_Queue.GetNode(0);
    EXPECT_EQ(&SpriteRenderer_Render, node.renderCallback);
    EXPECT_EQ(&SpriteRenderer_RenderMultiple, node.renderMultipleCallback);
    EXPECT_NE(0u, node.batchingFlags & kBatchingFlagMultiNode);
    const SpriteRenderingData& data = DataOf(node);
    EXPECT_TRUE(data.flipX);
    EXPECT_FALSE(data.flipY);
    EXPECT_EQ(0.5f, data.color.g);
    ASSERT_NE(nullptr, data.sharedData);

    // The sprite gets a new mesh while the node is in flight: the node still draws the old one.
    const Vector2f triangle[3] = {{0, 0}, {64, 0}, {0, 64}};
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(sprite.OverrideGeometry(triangle, 3, indices, 3));
    EXPECT_EQ(4u, data.sharedData->vertices.size());
    EXPECT_EQ(3u, sprite.GetRenderDataForPlayMode().GetSharedData()->vertices.size());
}

TEST_F(SpriteRendererTest, CleanupGivesBackEachNodesMeshReferenceAcrossRunsOfOneAndOfMixedSprites)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& a = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    Sprite& b = NewSprite(&texture, Rectf(0, 0, 32, 32), Vector2f(0, 0));
    const SharedSpriteRenderData* meshA = a.GetRenderDataForPlayMode().GetSharedData();
    const SharedSpriteRenderData* meshB = b.GetRenderDataForPlayMode().GetSharedData();
    const int baseA = meshA->GetRefCount();
    const int baseB = meshB->GetRefCount();
    std::vector<BaseRenderer*> renderers;
    for (Sprite* sprite : {&a, &a, &b, &a, &b, &b})
        renderers.push_back(&NewRenderer(sprite));
    AddToQueue(renderers);
    ASSERT_EQ(6u, m_Queue.GetNodeCount());
    EXPECT_EQ(baseA + 3, meshA->GetRefCount());
    EXPECT_EQ(baseB + 3, meshB->GetRefCount());
    m_Queue.Cleanup();
    EXPECT_EQ(baseA, meshA->GetRefCount());
    EXPECT_EQ(baseB, meshB->GetRefCount());
}

// Extraction through the preparation jobs: neighbours drawing one sprite with one material take their
// references a run at a time, yet each node holds one on its mesh, its material and its sheet until the
// clean-up; a renderer whose material only the main thread can take is prepared there, after the others.
TEST_F(SpriteRendererTest, ExtractionJobsLeaveEachNodeOneMeshAndMaterialReferenceUntilCleanup)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& a = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    Sprite& b = NewSprite(&texture, Rectf(0, 0, 32, 32), Vector2f(0, 0));
    Shader& shader = NewTwoProgramShader("Test/SpriteNodes");
    ASSERT_TRUE(shader.IsSupported());
    Material* m = NewMaterial(shader);
    Material* n = NewMaterial(shader);
    // Null: a material only the main thread can take, a new one each round (the main thread readies it).
    const struct
    {
        Sprite* sprite;
        Material* material;
    } kRenderers[] = {{&a, m}, {&a, m}, {&b, m}, {&b, n}, {&a, nullptr}, {&a, n}, {&a, n}};
    const size_t count = sizeof(kRenderers) / sizeof(kRenderers[0]);
    std::vector<SpriteRenderer*> renderers;
    for (size_t i = 0; i < count; ++i)
    {
        renderers.push_back(&NewRenderer(kRenderers[i].sprite));
        renderers[i]->SetMaterialCount(1);
    }
    const VisibleRendererList visible(renderers);

    // The renderers of a sprite share its property sheet: each node holds one reference on it too.
    ASSERT_NE(renderers[0]->GetCustomProperties(), renderers[2]->GetCustomProperties());
    const ThreadSharedObject* records[] = {a.GetRenderDataForPlayMode().GetSharedData(), b.GetRenderDataForPlayMode().GetSharedData(),
                                           m->GetSharedMaterialData(), n->GetSharedMaterialData(),
                                           renderers[0]->GetCustomProperties(), renderers[2]->GetCustomProperties()};
    const int kRecords = 6;
    const int nodeReferences[kRecords] = {5, 2, 3, 3, 5, 2};
    int base[kRecords];
    for (int k = 0; k < kRecords; ++k)
        base[k] = records[k]->GetRefCount();
    for (unsigned jobs : {1u, 3u})
    {
        Material* x = NewMaterial(shader, "SPRITE_NODES_ON");
        for (size_t i = 0; i < count; ++i)
        {
            renderers[i]->SetMaterial(PPtr<Material>(kRenderers[i].material != nullptr ? kRenderers[i].material : x), 0);
            // A clean cache: the jobs prepare the renderer.
            renderers[i]->GetTransformInfo();
        }
        SetCullingJobCountOverride(jobs);
        m_Queue.SetNodeCount(0);
        EndRenderQueueExtraction(BeginRenderQueueExtraction(m_Queue, visible.cullData, visible.output, nullptr, 0));
        SetCullingJobCountOverride(0);
        ASSERT_EQ(count, m_Queue.GetNodeCount()) << jobs;
        std::vector<const Material*> order;
        for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = m_Queue.GetNode(i);
            const SpriteRenderer& r = *static_cast<const SpriteRenderer*>(static_cast<const Renderer*>(node.renderer));
            EXPECT_EQ(r.GetCachedSprite()->GetRenderDataForPlayMode().GetSharedData(), DataOf(node).sharedData) << jobs << " jobs, node " << i;
            const Material* material = r.GetMaterial(0);
            order.push_back(material);
            ASSERT_EQ(1, node.materialCount) << i;
            EXPECT_EQ(material->GetSharedMaterialData(), node.materials[0].sharedMaterialData) << jobs << " jobs, node " << i;
        }
        EXPECT_EQ(x, order.back()) << "the main thread prepared the renderer whose material it alone can take";
        for (int k = 0; k < kRecords; ++k)
            EXPECT_EQ(base[k] + nodeReferences[k], records[k]->GetRefCount()) << jobs << " jobs, record " << k;
        m_Queue.Cleanup();
        for (int k = 0; k < kRecords; ++k)
            EXPECT_EQ(base[k], records[k]->GetRefCount()) << jobs << " jobs, record " << k;
    }
}

// The preparation jobs give a node the previous matrix (in its rare record) only for a frame that
// draws motion vectors; without it the node has no record and has not moved. Out of pages, a renderer
// whose node needs a record goes to the main thread, which cannot write it either: no node, and no
// reference is left taken.
TEST_F(SpriteRendererTest, JobNodesCarryThePreviousMatrixOnlyWhenAskedAndOutOfPagesNoReferenceIsLeft)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& sprite = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    Shader& shader = NewTwoProgramShader("Test/SpritePrevious");
    ASSERT_TRUE(shader.IsSupported());
    Material* material = NewMaterial(shader);
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 5; ++i)
    {
        SpriteRenderer& renderer = NewRenderer(&sprite);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(material), 0);
        renderer.GetTransform().SetPosition(Vector3f((float)i, 0, 0));
        renderer.GetTransformInfo();
        renderer.GetWritableRendererData().prevWorldMatrix.SetTranslate(Vector3f(-1.0f - (float)i, 0, 0));
        renderers.push_back(&renderer);
    }
    const VisibleRendererList visible(renderers);
    for (uint32_t flags : {0u, (uint32_t)kExtractPreviousMatrices})
    {
        m_Queue.SetNodeCount(0);
        EndRenderQueueExtraction(BeginRenderQueueExtraction(m_Queue, visible.cullData, visible.output, nullptr, flags));
        ASSERT_EQ(renderers.size(), m_Queue.GetNodeCount()) << flags;
        const bool previous = flags != 0;
        for (unsigned n = 0; n < m_Queue.GetNodeCount(); ++n)
        {
            const RenderNode& node = m_Queue.GetNode(n);
            const float x = node.rendererData.transformInfo.worldMatrix.m_Data[12];
            EXPECT_EQ(previous, node.rareRecord != nullptr) << flags << " node " << n;
            EXPECT_EQ(previous ? 1u : 0u, node.rendererData.motionVectors) << flags << " node " << n;
            EXPECT_EQ(previous ? -1.0f - x : x, GetPreviousWorldMatrix(node).m_Data[12]) << flags << " node " << n;
        }
        m_Queue.Cleanup();
    }

    const ThreadSharedObject* records[] = {sprite.GetRenderDataForPlayMode().GetSharedData(), material->GetSharedMaterialData(),
                                           renderers[0]->GetCustomProperties()};
    int base[3];
    for (int k = 0; k < 3; ++k)
        base[k] = records[k]->GetRefCount();
    AtomicPageAllocator& pages = m_Queue.GetPageAllocator();
    while (pages.AllocatePage(AtomicPageAllocator::kPageAlignment) != nullptr)
    {
    }
    m_Queue.SetNodeCount(0);
    EndRenderQueueExtraction(BeginRenderQueueExtraction(m_Queue, visible.cullData, visible.output, nullptr, kExtractPreviousMatrices));
    EXPECT_EQ(0u, m_Queue.GetNodeCount());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(base[k], records[k]->GetRefCount()) << "record " << k;
    m_Queue.Cleanup();
    pages.Clear();
}

// The preparation jobs look ahead of the renderer they fill: a walk longer than the look-ahead, with
// renderers without a sprite (skipped), nodes whose renderer a script destroyed during the frame (the
// walk stops there and starts again after it) and neighbours of two sprites, must give each drawn
// renderer one node with its own sprite's mesh, flips and tint, however the jobs cut the list.
TEST_F(SpriteRendererTest, ExtractionJobsGiveEachDrawnRendererItsOwnNodePastSkippedAndDestroyedOnes)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& a = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    Sprite& b = NewSprite(&texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f));
    Shader& shader = NewTwoProgramShader("Test/SpriteLookAhead");
    ASSERT_TRUE(shader.IsSupported());
    Material* material = NewMaterial(shader);
    // a, b: their sprite; 0: no sprite; x: a sprite, its scene node disabled.
    const char* const kLists[] = {
        "a",
        "aaaaaaab",
        "aaaaaaaab",
        "ab0abba0aabxbbaa0aaabbbbbaaxx0ab",
        "0000000000a",
        "xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaax",
        "abababab0xabababababbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    };
    for (const char* list : kLists)
    {
        const size_t count = std::strlen(list);
        std::vector<SpriteRenderer*> renderers;
        std::vector<SpriteRenderer*> drawn;
        for (size_t i = 0; i < count; ++i)
        {
            Sprite* sprite = list[i] == 'b' ? &b : (list[i] == '0' ? nullptr : &a);
            SpriteRenderer& r = NewRenderer(sprite);
            r.SetMaterialCount(1);
            r.SetMaterial(PPtr<Material>(material), 0);
            r.SetFlipX(i % 3 == 1);
            r.SetFlipY(i % 5 == 2);
            r.SetColor(ColorRGBAf(1.0f, (float)(i % 7) / 6.0f, 0.25f, 1.0f));
            r.GetTransformInfo();
            renderers.push_back(&r);
            if (list[i] == 'a' || list[i] == 'b')
                drawn.push_back(&r);
        }
        VisibleRendererList visible(renderers);
        for (size_t i = 0; i < count; ++i)
            visible.sceneNodes[i].disable = list[i] == 'x';
        for (unsigned jobs : {1u, 2u, 3u, 7u})
        {
            const std::string where = std::string(list) + ", " + std::to_string(jobs) + " jobs";
            SetCullingJobCountOverride(jobs);
            m_Queue.SetNodeCount(0);
            EndRenderQueueExtraction(BeginRenderQueueExtraction(m_Queue, visible.cullData, visible.output, nullptr, 0));
            SetCullingJobCountOverride(0);
            ASSERT_EQ(drawn.size(), m_Queue.GetNodeCount()) << where;
            // The jobs' outputs are joined in an order of the queue's own, so each drawn renderer is looked for.
            std::vector<bool> seen(drawn.size(), false);
            for (unsigned n = 0; n < m_Queue.GetNodeCount(); ++n)
            {
                const RenderNode& node = m_Queue.GetNode(n);
                const size_t which = (size_t)(std::find(drawn.begin(), drawn.end(), node.renderer) - drawn.begin());
                ASSERT_LT(which, drawn.size()) << where << ", node " << n << " is of a renderer not drawn";
                EXPECT_FALSE(seen[which]) << where << ", node " << n << " repeats renderer " << which;
                seen[which] = true;
                const SpriteRenderer& r = *drawn[which];
                const SpriteRenderingData& data = DataOf(node);
                EXPECT_EQ(r.GetCachedSprite()->GetRenderDataForPlayMode().GetSharedData(), data.sharedData) << where << ", node " << n;
                EXPECT_EQ(r.GetFlipX(), data.flipX) << where << ", node " << n;
                EXPECT_EQ(r.GetFlipY(), data.flipY) << where << ", node " << n;
                EXPECT_EQ(0, std::memcmp(&r.GetColor(), &data.color, sizeof(data.color))) << where << ", node " << n;
                EXPECT_EQ(r.GetCustomProperties(), node.rendererData.customProperties) << where << ", node " << n;
            }
            m_Queue.Cleanup();
        }
    }
}

// What a renderer's sheet holds of its sprite's texture: the texture's ID and its texel size vector.
struct SpriteSheetView
{
    uint32_t textureID;
    Vector4f texelSize;
    bool hasGlow;
};
SpriteSheetView ViewOf(const ShaderPropertySheet* sheet)
{
    SpriteSheetView view = {0, Vector4f(-1, -1, -1, -1), false};
    if (sheet == nullptr)
        return view;
    const int texture = sheet->FindTextureOffset(ZazovoDor::FastPropertyName("_MainTex"));
    if (texture >= 0)
        view.textureID = sheet->GetTexture(texture).texEnv.m_TextureID.m_ID;
    const int texel = sheet->FindPropertyOffset(ZazovoDor::FastPropertyName("_MainTex_TexelSize"), ShaderPropertySheet::kShaderPropVector);
    if (texel >= 0)
        view.texelSize = sheet->GetVector(texel);
    view.hasGlow = sheet->HasProperty(ZazovoDor::FastPropertyName("_Glow"));
    return view;
}

// Renderers of one sprite share one sheet of its texture's values; a renderer that writes a property
// of its own gets a copy (the others keep theirs), and keeps that property when its sprite changes; a
// sprite whose texture changed size gives later renderers the new values, earlier ones keep theirs.
TEST_F(SpriteRendererTest, RenderersOfOneSpriteShareItsTextureSheetUntilOneWritesItsOwn)
{
    Texture2D& wide = NewTexture(64, 64);
    Texture2D& small = NewTexture(32, 16);
    Sprite& a = NewSprite(&wide, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    Sprite& b = NewSprite(&small, Rectf(0, 0, 32, 16), Vector2f(0, 0));
    SpriteRenderer& first = NewRenderer(&a);
    SpriteRenderer& second = NewRenderer(&a);
    SpriteRenderer& third = NewRenderer(&a);
    ASSERT_NE(nullptr, first.GetCustomProperties());
    EXPECT_EQ(first.GetCustomProperties(), second.GetCustomProperties());
    const SpriteSheetView shared = ViewOf(first.GetCustomProperties());
    EXPECT_EQ(wide.GetUnscaledTextureID().m_ID, shared.textureID);
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 64, 64, 64), shared.texelSize);

    ShaderPropertySheet* own = first.GetCustomPropertiesRememberToUpdateHash();
    own->SetFloat(ZazovoDor::FastPropertyName("_Glow"), 2.0f);
    own->ComputeHash();
    EXPECT_NE(own, second.GetCustomProperties());
    EXPECT_FALSE(ViewOf(second.GetCustomProperties()).hasGlow);
    EXPECT_TRUE(ViewOf(own).hasGlow);
    EXPECT_EQ(wide.GetUnscaledTextureID().m_ID, ViewOf(own).textureID);

    first.SetSprite(PPtr<Sprite>(&b));
    second.SetSprite(PPtr<Sprite>(&b));
    SpriteRenderer& fourth = NewRenderer(&b);
    EXPECT_EQ(second.GetCustomProperties(), fourth.GetCustomProperties());
    EXPECT_NE(first.GetCustomProperties(), second.GetCustomProperties());
    for (const SpriteRenderer* r : {&first, &second})
    {
        const SpriteSheetView view = ViewOf(r->GetCustomProperties());
        EXPECT_EQ(small.GetUnscaledTextureID().m_ID, view.textureID);
        EXPECT_EQ(Vector4f(1.0f / 32, 1.0f / 16, 32, 16), view.texelSize);
        EXPECT_EQ(r == &first, view.hasGlow);
    }

    ASSERT_TRUE(wide.ResizeWithFormat(128, 128, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
    SpriteRenderer& later = NewRenderer(&a);
    EXPECT_EQ(Vector4f(1.0f / 128, 1.0f / 128, 128, 128), ViewOf(later.GetCustomProperties()).texelSize);
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 64, 64, 64), ViewOf(third.GetCustomProperties()).texelSize);
}

TEST_F(SpriteRendererTest, TwoMaterialsOrNoSpriteGiveNoNode)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& sprite = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f));
    SpriteRenderer& twoMaterials = NewRenderer(&sprite);
    twoMaterials.GetGameObject()->SetName("Twice");
    twoMaterials.SetMaterialCount(2);
    SpriteRenderer& noSprite = NewRenderer(nullptr);
    LogCapture log;
    AddToQueue({&twoMaterials, &noSprite});
    EXPECT_EQ(0u, m_Queue.GetNodeCount());
    EXPECT_EQ(1u, log.Count("Twice has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset "
                            "the SpriteRenderer's material list."));
}

TEST_F(SpriteRendererTest, DestroyingTheSpriteLeavesTheRendererWithoutASpriteOrNodes)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& sprite = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f));
    SpriteRenderer& first = NewRenderer(&sprite);
    SpriteRenderer& second = NewRenderer(&sprite);
    ASSERT_EQ(&sprite, first.GetCachedSprite());
    DestroySingleObject(&sprite);
    EXPECT_EQ(nullptr, first.GetCachedSprite());
    EXPECT_EQ(nullptr, second.GetCachedSprite());
    AddToQueue({&first, &second});
    EXPECT_EQ(0u, m_Queue.GetNodeCount());
    // A new sprite is picked up again.
    Sprite& other = NewSprite(&texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f));
    first.SetSprite(PPtr<Sprite>(&other));
    EXPECT_EQ(&other, first.GetCachedSprite());
}

TEST_F(SpriteRendererTest, ABatchDrawsEveryNodeInWorldSpaceAndABigNodeOnItsOwn)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& small = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    Sprite& big = NewSpriteTooBigForAChunk(texture);

    SpriteRenderer& left = NewRenderer(&small);
    SpriteRenderer& middle = NewRenderer(&big);
    SpriteRenderer& right = NewRenderer(&small);
    left.GetTransform().SetPosition(Vector3f(2, 0, 0));
    right.GetTransform().SetPosition(Vector3f(5, 0, 0));
    right.SetFlipX(true);
    for (SpriteRenderer* r : {&left, &middle, &right})
        r->UpdateTransformInfo();
    AddToQueue({&left, &middle, &right});
    ASSERT_EQ(3u, m_Queue.GetNodeCount());

    const std::vector<BatchInstanceData> instances = {{0, 0}, {1, 0}, {2, 0}};
    const std::vector<RecordingGfxDevice::Draw>& draws = DrawBatch(instances);
    ASSERT_EQ(3u, draws.size()) << m_Device->GetLogText();
    uint32_t vertices[3] = {};
    for (size_t i = 0; i < 3; ++i)
        for (const DrawBuffersRange& range : draws[i].ranges)
            vertices[i] += range.vertexCount;
    EXPECT_EQ(4u, vertices[0]);
    EXPECT_EQ(40000u, vertices[1]);
    EXPECT_EQ(4u, vertices[2]);
    // The batched quads are in world space: the left one from x 2 to 2.64, the flipped right one
    // from 5 - 0.64 to 5.
    ASSERT_FALSE(draws[0].ranges.empty());
    const std::vector<float> leftXs = XsOf(draws[0], draws[0].ranges[0].baseVertex + draws[0].ranges[0].firstVertex, 4);
    EXPECT_NEAR(2.0f, leftXs[0], 1e-5f);
    EXPECT_NEAR(2.64f, leftXs[1], 1e-5f);
    ASSERT_FALSE(draws[2].ranges.empty());
    const std::vector<float> rightXs = XsOf(draws[2], draws[2].ranges[0].baseVertex + draws[2].ranges[0].firstVertex, 4);
    EXPECT_NEAR(5.0f, rightXs[0], 1e-5f);
    EXPECT_NEAR(4.36f, rightXs[1], 1e-5f);
}
// Batches drawn one after another reuse the arrays the batch works in: each batch, longer or shorter
// than the one before, in any order, with or without a node too big to share a chunk, draws just its
// own nodes: the small ones in one chunk in the batch's order, the big one on its own.
TEST_F(SpriteRendererTest, BatchesOneAfterAnotherDrawOnlyTheirOwnNodes)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& small = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    Sprite& big = NewSpriteTooBigForAChunk(texture);
    // Nodes 0-5 small quads at x = 10 * node, node 6 the big mesh.
    std::vector<BaseRenderer*> renderers;
    for (int i = 0; i < 7; ++i)
    {
        SpriteRenderer& r = NewRenderer(i == 6 ? &big : &small);
        r.GetTransform().SetPosition(Vector3f(10.0f * (float)i, 0, 0));
        r.UpdateTransformInfo();
        renderers.push_back(&r);
    }
    AddToQueue(renderers);
    ASSERT_EQ(7u, m_Queue.GetNodeCount());
    const std::vector<std::vector<unsigned> > kBatches = {
        {0, 1, 2, 3, 4, 5}, {3}, {5, 4, 3, 2, 1, 0}, {1, 6, 2}, {4, 0}, {6}, {0, 1, 2, 3, 4, 5, 6}, {2, 2, 5},
    };
    for (const std::vector<unsigned>& nodes : kBatches)
    {
        std::string where = "batch";
        std::vector<BatchInstanceData> instances;
        for (unsigned n : nodes)
        {
            instances.push_back({n, 0});
            where += " " + std::to_string(n);
        }
        // The expected draws: runs of small nodes, the big node alone.
        std::vector<std::vector<unsigned> > expected(1);
        for (unsigned n : nodes)
        {
            if (n == 6)
            {
                if (!expected.back().empty())
                    expected.emplace_back();
                expected.back().push_back(n);
                expected.emplace_back();
            }
            else
                expected.back().push_back(n);
        }
        if (expected.back().empty())
            expected.pop_back();
        const std::vector<RecordingGfxDevice::Draw>& draws = DrawBatch(instances);
        ASSERT_EQ(expected.size(), draws.size()) << where << "\n" << m_Device->GetLogText();
        for (size_t d = 0; d < draws.size(); ++d)
        {
            ASSERT_EQ(1u, draws[d].ranges.size()) << where;
            const DrawBuffersRange& range = draws[d].ranges[0];
            if (expected[d] == std::vector<unsigned>{6})
            {
                EXPECT_EQ(40000u, range.vertexCount) << where;
                continue;
            }
            ASSERT_EQ(4u * expected[d].size(), range.vertexCount) << where << ", draw " << d;
            const std::vector<float> xs = XsOf(draws[d], range.baseVertex + range.firstVertex, range.vertexCount);
            for (size_t q = 0; q < expected[d].size(); ++q)
            {
                EXPECT_NEAR(10.0f * (float)expected[d][q], xs[q * 4], 1e-4f) << where << ", draw " << d << ", quad " << q;
                EXPECT_NEAR(10.0f * (float)expected[d][q] + 0.64f, xs[q * 4 + 1], 1e-4f) << where << ", draw " << d << ", quad " << q;
            }
        }
    }
    // The kept arrays go back at the class's clean-up (the played games' heap is checked empty at exit).
    BaseAllocator* heap = GetMemoryManager()->GetAllocator(kMemSprites);
    ASSERT_NE(nullptr, heap);
    const int kept = heap->GetNumberOfAllocations();
    SpriteRenderer::CleanupClass();
    const int afterCleanup = heap->GetNumberOfAllocations();
    SpriteRenderer::InitializeClass();
    EXPECT_LT(afterCleanup, kept);
}

// A batch's chunk holds, byte for byte, what the jobs' writer makes of its nodes in the batch's order
// under each node's world matrix scaled by its flips (Scale's products, the z column's too): every
// flip pair, rotations, non-uniform scale, a matrix with an infinity and a NaN in its z column, tints.
TEST_F(SpriteRendererTest, ABatchsBytesAreTheWritersOfEachNodesScaledMatrix)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& quad = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0.25f, 0.75f));
    Sprite& part = NewSprite(&texture, Rectf(0, 0, 32, 16), Vector2f(0, 0));
    const struct
    {
        Sprite* sprite;
        bool flipX, flipY;
        float degreesZ;
        Vector3f scale;
        bool oddZColumn;
    } kNodes[] = {
        {&quad, false, false, 0, Vector3f(1, 1, 1), false},  {&quad, true, false, 30, Vector3f(2, 1, 1), false},
        {&part, false, true, -60, Vector3f(1, 3, 1), false}, {&quad, true, true, 135, Vector3f(0.5f, 0.25f, 2), false},
        {&part, true, false, 10, Vector3f(1, 1, 1), true},   {&quad, false, true, 0, Vector3f(-1, 1, 1), true},
        {&part, true, true, 90, Vector3f(1, -2, 1), false},
    };
    const size_t count = sizeof(kNodes) / sizeof(kNodes[0]);
    std::vector<BaseRenderer*> renderers;
    for (size_t i = 0; i < count; ++i)
    {
        SpriteRenderer& r = NewRenderer(kNodes[i].sprite);
        r.SetFlipX(kNodes[i].flipX);
        r.SetFlipY(kNodes[i].flipY);
        r.SetColor(ColorRGBAf(0.1f * (float)i, 1.0f - 0.1f * (float)i, 0.5f, 0.75f));
        r.GetTransform().SetPosition(Vector3f((float)i, -0.5f * (float)i, 0.25f));
        r.GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, kNodes[i].degreesZ * 3.14159265f / 180.0f)));
        r.GetTransform().SetLocalScale(kNodes[i].scale);
        r.UpdateTransformInfo();
        renderers.push_back(&r);
    }
    AddToQueue(renderers);
    ASSERT_EQ(count, m_Queue.GetNodeCount());
    for (size_t i = 0; i < count; ++i)
        if (kNodes[i].oddZColumn)
        {
            Matrix4x4f& world = m_Queue.GetNode((unsigned)i).rendererData.transformInfo.worldMatrix;
            world.Get(0, 2) = std::numeric_limits<float>::infinity();
            world.Get(1, 2) = std::numeric_limits<float>::quiet_NaN();
        }
    const std::vector<unsigned> order = {3, 0, 6, 1, 5, 2, 4};
    std::vector<BatchInstanceData> instances;
    std::vector<const SharedSpriteRenderData*> meshes;
    std::vector<ColorRGBAf> tints;
    std::vector<Matrix4x4f> matrices;
    uint32_t vertices = 0, indices = 0;
    for (unsigned n : order)
    {
        instances.push_back({n, 0});
        const RenderNode& node = m_Queue.GetNode(n);
        const SpriteRenderingData& data = DataOf(node);
        meshes.push_back(data.sharedData);
        tints.push_back(data.color);
        Matrix4x4f m = node.rendererData.transformInfo.worldMatrix;
        if (data.flipX || data.flipY)
            m.Scale(Vector3f(data.flipX ? -1.0f : 1.0f, data.flipY ? -1.0f : 1.0f, 1.0f));
        matrices.push_back(m);
        vertices += (uint32_t)data.sharedData->vertices.size();
        indices += (uint32_t)data.sharedData->indices.size();
    }
    std::vector<uint8_t> expectedVertices((size_t)vertices * 24);
    std::vector<uint16_t> expectedIndices(indices);
    const uint32_t positionColourUV = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    WriteSpriteBatchGeometry(expectedVertices.data(), expectedIndices.data(), 0, positionColourUV, meshes.data(), tints.data(),
                             matrices.data(), (uint32_t)order.size());

    const std::vector<RecordingGfxDevice::Draw>& draws = DrawBatch(instances);
    ASSERT_EQ(1u, draws.size()) << m_Device->GetLogText();
    ASSERT_EQ(1u, draws[0].ranges.size());
    const DrawBuffersRange& range = draws[0].ranges[0];
    ASSERT_EQ(vertices, range.vertexCount);
    ASSERT_EQ(indices, range.indexCount);
    const size_t firstVertex = (size_t)(range.baseVertex + range.firstVertex);
    ASSERT_LE((firstVertex + vertices) * 24, draws[0].vertexBytes.size());
    ASSERT_LE((size_t)range.firstIndexByte + (size_t)indices * 2, draws[0].indexBytes.size());
    EXPECT_EQ(0, std::memcmp(expectedVertices.data(), draws[0].vertexBytes.data() + firstVertex * 24, expectedVertices.size()));
    EXPECT_EQ(0, std::memcmp(expectedIndices.data(), draws[0].indexBytes.data() + range.firstIndexByte, expectedIndices.size() * 2));
}

// Each batched sprite's vertices against its own mesh taken through its flips and then its world
// matrix point by point: flips in x, y and both, rotated and scaled transforms, tints, sprites of two
// textures and a triangle mesh, all in one batch; its indices rebased by the vertices before it.
TEST_F(SpriteRendererTest, BatchedVerticesAreEachMeshUnderItsFlipsWorldMatrixAndTint)
{
    Texture2D& wide = NewTexture(64, 64);
    Texture2D& narrow = NewTexture(32, 16);
    Sprite& quad = NewSprite(&wide, Rectf(0, 0, 64, 64), Vector2f(0.25f, 0.5f));
    Sprite& strip = NewSprite(&narrow, Rectf(0, 0, 32, 16), Vector2f(0, 0));
    Sprite& triangle = NewSprite(&wide, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    const Vector2f corners[3] = {{0, 0}, {64, 0}, {0, 64}};
    const uint16_t order[3] = {0, 1, 2};
    ASSERT_TRUE(triangle.OverrideGeometry(corners, 3, order, 3));
    const struct
    {
        Sprite* sprite;
        bool flipX, flipY;
        Vector3f position;
        float degreesZ;
        Vector3f scale;
        ColorRGBAf tint;
    } kCases[] = {
        {&quad, false, false, Vector3f(0, 0, 0), 0, Vector3f(1, 1, 1), ColorRGBAf(1, 1, 1, 1)},
        {&quad, true, false, Vector3f(2, 1, 0), 30, Vector3f(1, 1, 1), ColorRGBAf(1, 0.5f, 0.25f, 1)},
        {&strip, false, true, Vector3f(-3, 2, 1), 0, Vector3f(2, 0.5f, 1), ColorRGBAf(0, 1, 0, 0.5f)},
        {&triangle, true, true, Vector3f(1, -2, 0), 75, Vector3f(1.5f, 1.5f, 1), ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f)},
        {&strip, true, false, Vector3f(4, 4, -1), -45, Vector3f(1, 3, 1), ColorRGBAf(1, 1, 1, 1)},
        {&quad, false, true, Vector3f(-1, 0, 2), 120, Vector3f(0.5f, 2, 1), ColorRGBAf(0.9f, 0.1f, 0.3f, 1)},
        {&triangle, false, false, Vector3f(0, 3, 0), 10, Vector3f(1, 1, 1), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f)},
        {&quad, true, true, Vector3f(3, -3, 0), 0, Vector3f(-1, 1, 1), ColorRGBAf(0, 0, 1, 1)},
    };
    const size_t count = sizeof(kCases) / sizeof(kCases[0]);
    std::vector<BaseRenderer*> renderers;
    for (size_t i = 0; i < count; ++i)
    {
        SpriteRenderer& r = NewRenderer(kCases[i].sprite);
        r.SetFlipX(kCases[i].flipX);
        r.SetFlipY(kCases[i].flipY);
        r.SetColor(kCases[i].tint);
        r.GetTransform().SetPosition(kCases[i].position);
        r.GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, kCases[i].degreesZ * 3.14159265f / 180.0f)));
        r.GetTransform().SetLocalScale(kCases[i].scale);
        r.UpdateTransformInfo();
        renderers.push_back(&r);
    }
    AddToQueue(renderers);
    ASSERT_EQ(count, m_Queue.GetNodeCount());
    std::vector<BatchInstanceData> instances;
    for (unsigned i = 0; i < count; ++i)
        instances.push_back({i, 0});
    const std::vector<RecordingGfxDevice::Draw>& draws = DrawBatch(instances);
    ASSERT_EQ(1u, draws.size()) << m_Device->GetLogText();
    ASSERT_EQ(1u, draws[0].ranges.size());
    const DrawBuffersRange& range = draws[0].ranges[0];
    const uint8_t* vertexBytes = draws[0].vertexBytes.data() + (size_t)(range.baseVertex + range.firstVertex) * 24;
    const uint8_t* indexBytes = draws[0].indexBytes.data() + range.firstIndexByte;

    uint32_t vertex = 0, index = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const SharedSpriteRenderData& mesh = *kCases[i].sprite->GetRenderDataForPlayMode().GetSharedData();
        const Matrix4x4f& world = static_cast<SpriteRenderer*>(static_cast<Renderer*>(renderers[i]))->GetTransform().GetLocalToWorldMatrix();
        const ColorRGBA32 colour = GetDeviceColor(kCases[i].tint);
        for (size_t v = 0; v < mesh.vertices.size(); ++v, ++vertex)
        {
            const SpriteVertex& in = mesh.vertices[v];
            const Vector3f local(kCases[i].flipX ? -in.position[0] : in.position[0], kCases[i].flipY ? -in.position[1] : in.position[1],
                                 in.position[2]);
            const Vector3f expected = world.MultiplyPoint3(local);
            float out[3], uv[2];
            ColorRGBA32 outColour;
            std::memcpy(out, vertexBytes + (size_t)vertex * 24, sizeof(out));
            std::memcpy(&outColour, vertexBytes + (size_t)vertex * 24 + 12, sizeof(outColour));
            std::memcpy(uv, vertexBytes + (size_t)vertex * 24 + 16, sizeof(uv));
            EXPECT_NEAR(expected.x, out[0], 1e-5f) << "sprite " << i << ", vertex " << v;
            EXPECT_NEAR(expected.y, out[1], 1e-5f) << "sprite " << i << ", vertex " << v;
            EXPECT_NEAR(expected.z, out[2], 1e-5f) << "sprite " << i << ", vertex " << v;
            EXPECT_EQ(0, std::memcmp(&colour, &outColour, sizeof(colour))) << "sprite " << i << ", vertex " << v;
            EXPECT_EQ(in.uv[0], uv[0]) << "sprite " << i << ", vertex " << v;
            EXPECT_EQ(in.uv[1], uv[1]) << "sprite " << i << ", vertex " << v;
        }
        for (size_t k = 0; k < mesh.indices.size(); ++k, ++index)
        {
            uint16_t out;
            std::memcpy(&out, indexBytes + (size_t)index * 2, sizeof(out));
            EXPECT_EQ(mesh.indices[k] + vertex - mesh.vertices.size(), out) << "sprite " << i << ", index " << k;
        }
    }
    EXPECT_EQ(vertex, range.vertexCount);
    EXPECT_EQ(index, range.indexCount);
}

// Nodes filled by the extraction jobs and by the main thread (a material only it can take), drawn in
// one batch in an order other than the nodes': each sprite's vertices follow its own renderer's
// world matrix, flips and tint, also in the next frame after a move, a flip and a tint change.
TEST_F(SpriteRendererTest, ABatchInAnotherOrderThanItsNodesDrawsEachUnderItsOwnMatrixFlipsAndTintFrameAfterFrame)
{
    Texture2D& wide = NewTexture(64, 64);
    Texture2D& narrow = NewTexture(32, 16);
    Sprite& quad = NewSprite(&wide, Rectf(0, 0, 64, 64), Vector2f(0.25f, 0.5f));
    Sprite& strip = NewSprite(&narrow, Rectf(0, 0, 32, 16), Vector2f(0, 0));
    Shader& shader = NewTwoProgramShader("Test/SpriteBatchOrder");
    ASSERT_TRUE(shader.IsSupported());
    Material* ready = NewMaterial(shader);
    struct State
    {
        Vector3f position;
        float degreesZ;
        bool flipX, flipY;
        ColorRGBAf tint;
    };
    // Per renderer: its sprite, whether only the main thread prepares it, and its state in two frames.
    const struct
    {
        Sprite* sprite;
        bool mainThread;
        State frames[2];
    } kRenderers[] = {
        {&quad, false, {{Vector3f(0, 0, 0), 0, false, false, ColorRGBAf(1, 1, 1, 1)}, {Vector3f(3, -1, 0), 0, false, false, ColorRGBAf(1, 1, 1, 1)}}},
        {&strip, false, {{Vector3f(2, 1, 0), 30, true, false, ColorRGBAf(1, 0.5f, 0.25f, 1)}, {Vector3f(2, 1, 0), 30, false, true, ColorRGBAf(1, 0.5f, 0.25f, 1)}}},
        {&quad, true, {{Vector3f(-3, 2, 1), 75, false, true, ColorRGBAf(0, 1, 0, 0.5f)}, {Vector3f(-2, 2, 1), 90, true, true, ColorRGBAf(0, 1, 0, 0.5f)}}},
        {&strip, false, {{Vector3f(1, -2, 0), -45, true, true, ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f)}, {Vector3f(1, -2, 0), -45, true, true, ColorRGBAf(0.9f, 0.1f, 0.3f, 1)}}},
        {&quad, false, {{Vector3f(4, 4, -1), 120, false, false, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f)}, {Vector3f(4, 4, -1), 120, true, false, ColorRGBAf(0, 0, 1, 1)}}},
    };
    const size_t count = sizeof(kRenderers) / sizeof(kRenderers[0]);
    std::vector<SpriteRenderer*> renderers;
    for (size_t i = 0; i < count; ++i)
    {
        renderers.push_back(&NewRenderer(kRenderers[i].sprite));
        renderers[i]->SetMaterialCount(1);
    }
    const VisibleRendererList visible(renderers);
    for (int frame = 0; frame < 2; ++frame)
    {
        Material* mainThreadOnly = NewMaterial(shader, "SPRITE_BATCH_ORDER_ON");
        for (size_t i = 0; i < count; ++i)
        {
            const State& state = kRenderers[i].frames[frame];
            SpriteRenderer& r = *renderers[i];
            r.SetMaterial(PPtr<Material>(kRenderers[i].mainThread ? mainThreadOnly : ready), 0);
            r.SetFlipX(state.flipX);
            r.SetFlipY(state.flipY);
            r.SetColor(state.tint);
            r.GetTransform().SetPosition(state.position);
            r.GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, state.degreesZ * 3.14159265f / 180.0f)));
            // The transform's change notice, then a clean cache: the jobs prepare the renderer.
            r.TransformChanged(0);
            r.GetTransformInfo();
        }
        for (unsigned jobs : {1u, 3u})
        {
            SetCullingJobCountOverride(jobs);
            m_Queue.SetNodeCount(0);
            EndRenderQueueExtraction(BeginRenderQueueExtraction(m_Queue, visible.cullData, visible.output, nullptr, 0));
            SetCullingJobCountOverride(0);
            ASSERT_EQ(count, m_Queue.GetNodeCount()) << "frame " << frame << ", " << jobs << " jobs";
            // The nodes from last to first.
            std::vector<BatchInstanceData> instances;
            for (unsigned i = 0; i < count; ++i)
                instances.push_back({(unsigned)count - 1 - i, 0});
            const std::vector<RecordingGfxDevice::Draw>& draws = DrawBatch(instances);
            ASSERT_EQ(1u, draws.size()) << m_Device->GetLogText();
            ASSERT_EQ(1u, draws[0].ranges.size());
            const DrawBuffersRange& range = draws[0].ranges[0];
            const uint8_t* vertexBytes = draws[0].vertexBytes.data() + (size_t)(range.baseVertex + range.firstVertex) * 24;
            uint32_t vertex = 0;
            for (const BatchInstanceData& instance : instances)
            {
                const RenderNode& node = m_Queue.GetNode(instance.nodeIndex);
                const SpriteRenderer& r = *static_cast<const SpriteRenderer*>(static_cast<const Renderer*>(node.renderer));
                const size_t which = (size_t)(std::find(renderers.begin(), renderers.end(), &r) - renderers.begin());
                ASSERT_LT(which, count);
                const State& state = kRenderers[which].frames[frame];
                const SharedSpriteRenderData& mesh = *kRenderers[which].sprite->GetRenderDataForPlayMode().GetSharedData();
                const Matrix4x4f& world = renderers[which]->GetTransform().GetLocalToWorldMatrix();
                const ColorRGBA32 colour = GetDeviceColor(state.tint);
                for (size_t v = 0; v < mesh.vertices.size(); ++v, ++vertex)
                {
                    const SpriteVertex& in = mesh.vertices[v];
                    const Vector3f expected = world.MultiplyPoint3(Vector3f(state.flipX ? -in.position[0] : in.position[0],
                                                                            state.flipY ? -in.position[1] : in.position[1], in.position[2]));
                    float out[3];
                    ColorRGBA32 outColour;
                    std::memcpy(out, vertexBytes + (size_t)vertex * 24, sizeof(out));
                    std::memcpy(&outColour, vertexBytes + (size_t)vertex * 24 + 12, sizeof(outColour));
                    const std::string where = "frame " + std::to_string(frame) + ", " + std::to_string(jobs) + " jobs, renderer " +
                                              std::to_string(which) + ", vertex " + std::to_string(v);
                    EXPECT_NEAR(expected.x, out[0], 1e-5f) << where;
                    EXPECT_NEAR(expected.y, out[1], 1e-5f) << where;
                    EXPECT_NEAR(expected.z, out[2], 1e-5f) << where;
                    EXPECT_EQ(0, std::memcmp(&colour, &outColour, sizeof(colour))) << where;
                }
            }
            EXPECT_EQ(vertex, range.vertexCount);
            m_Queue.Cleanup();
        }
    }
}

// Records the bindings the sprite renderer class registers, as the animation module keeps them.
class RecordingAnimation : public IAnimation
{
public:
    void RegisterIAnimationBinding(int classID, int customBindingType, IAnimationBinding* binding) override
    {
        if (classID == kClassID_SpriteRenderer && customBindingType == kSpriteRendererCustomBindingType)
            spriteBinding = binding;
        ++registrations;
    }
    IAnimationBinding* spriteBinding = nullptr;
    int registrations = 0;
};

TEST_F(SpriteRendererTest, AnAnimationCurveOnTheSpriteSwitchesItWhenTheModuleIsThere)
{
    ASSERT_EQ(nullptr, GetSpriteRendererAnimationBinding()) << "no animation module: no binding";
    RecordingAnimation animation;
    SetIAnimation(&animation);
    // The class installs its binding at start-up, as the player's registration runs it.
    SpriteRenderer::InitializeClass();
    IAnimationBinding* binding = animation.spriteBinding;
    ASSERT_NE(nullptr, binding);
    EXPECT_EQ(binding, GetSpriteRendererAnimationBinding());

    GenericBinding generic;
    generic.attribute = 77;
    EXPECT_FALSE(binding->GenerateBinding("m_Sprite", false, generic)) << "a float curve cannot name sprites";
    EXPECT_FALSE(binding->GenerateBinding("m_Color", true, generic));
    generic.isPPtrCurve = true;
    ASSERT_TRUE(binding->GenerateBinding("m_Sprite", true, generic));
    EXPECT_EQ(0u, generic.attribute);

    Texture2D& texture = NewTexture(64, 64);
    Sprite& first = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f));
    Sprite& second = NewSprite(&texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f));
    SpriteRenderer& renderer = NewRenderer(&first);
    BoundCurve bound;
    EXPECT_EQ(-1, binding->BindValue(first, generic, bound)) << "a sprite is no sprite renderer";
    EXPECT_EQ((int)kClassID_Sprite, binding->BindValue(renderer, generic, bound));
    bound.targetObject = &renderer;
    EXPECT_EQ(first.GetInstanceID(), binding->GetPPtrValue(bound));
    // Each new value of the curve switches the sprite, bounds included.
    const int frames[] = {second.GetInstanceID(), first.GetInstanceID(), second.GetInstanceID(), 0};
    for (int id : frames)
    {
        binding->SetPPtrValue(bound, id);
        EXPECT_EQ(id, binding->GetPPtrValue(bound));
        EXPECT_EQ(id != 0 ? Object::IDToPointer(id) : nullptr, renderer.GetCachedSprite()) << id;
    }
    binding->SetPPtrValue(bound, second.GetInstanceID());
    EXPECT_NEAR(0.16f, renderer.GetSpriteBounds().GetExtent().x, 1e-6f);
    EXPECT_EQ(0.0f, binding->GetFloatValue(bound));
    binding->SetFloatValue(bound, 5.0f);
    EXPECT_EQ(&second, renderer.GetCachedSprite());

    // The class's clean-up takes it back from the module before freeing it.
    SpriteRenderer::CleanupClass();
    EXPECT_EQ(nullptr, animation.spriteBinding);
    EXPECT_EQ(nullptr, GetSpriteRendererAnimationBinding());
    SetIAnimation(nullptr);
    SpriteRenderer::InitializeClass();
    EXPECT_EQ(nullptr, GetSpriteRendererAnimationBinding());
}

// A device that keeps the geometry jobs it is given and runs them when told, as a render thread
// does some time after the main thread has moved on.
class DeferredJobsDevice : public RecordingGfxDevice
{
public:
    struct Job
    {
        GeometryJobFunc* func;
        GeometryJobData* data;
        uint32_t vertexCount;
        uint32_t indexCount;
    };
    void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* job, GeometryJobInstruction* instructions, unsigned count,
                                                GfxPrimitiveType, DynamicVBOChunkHandle* handle) override
    {
        for (unsigned i = 0; i < count; ++i)
            jobs.push_back({job, instructions[i].data, instructions[i].vertexCount, instructions[i].indexCount});
        *handle = DynamicVBOChunkHandle();
    }
    std::vector<Job> jobs;
};

class SpriteRendererDeferredJobsTest : public SpriteRendererTest
{
protected:
    RecordingGfxDevice* NewDevice() override { return new DeferredJobsDevice(); }
    DeferredJobsDevice& Device() { return *static_cast<DeferredJobsDevice*>(m_Device); }
};

TEST_F(SpriteRendererDeferredJobsTest, ABatchedJobDrawsTheMeshItWasGivenAfterTheNodesAreGoneAndTheSpriteChanged)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& sprite = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    SpriteRenderer& first = NewRenderer(&sprite);
    SpriteRenderer& second = NewRenderer(&sprite);
    for (SpriteRenderer* r : {&first, &second})
        r->UpdateTransformInfo();
    AddToQueue({&first, &second});
    ASSERT_EQ(2u, m_Queue.GetNodeCount());
    const std::vector<BatchInstanceData> instances = {{0, 0}, {1, 0}};
    RenderMultipleData batch = {instances.data(), 2, true, 0};
    SpriteRenderer_RenderMultiple(m_Queue, batch, PositionColourUV());
    ASSERT_EQ(1u, Device().jobs.size());

    // The frame's nodes are released and a script gives the sprite a new mesh before the job runs.
    m_Queue.Cleanup();
    const Vector2f triangle[3] = {{32, 32}, {64, 32}, {32, 64}};
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(sprite.OverrideGeometry(triangle, 3, indices, 3));

    DeferredJobsDevice::Job job = Device().jobs[0];
    ASSERT_EQ(8u, job.vertexCount);
    std::vector<uint8_t> vertexBytes((size_t)job.vertexCount * 24);
    std::vector<uint16_t> indexBytes(job.indexCount);
    job.data->vertexData = vertexBytes.data();
    job.data->indexData = indexBytes.data();
    job.func(job.data);
    RecordingGfxDevice::Draw written;
    written.vertexBytes = vertexBytes;
    const std::vector<float> quad = {0.0f, 0.64f, 0.0f, 0.64f};
    for (uint32_t s = 0; s < 2; ++s)
    {
        const std::vector<float> xs = XsOf(written, s * 4, 4);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(quad[i], xs[i], 1e-5f) << "sprite " << s << " vertex " << i;
    }
    const uint16_t expectedIndices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    EXPECT_EQ(std::vector<uint16_t>(expectedIndices, expectedIndices + 12), indexBytes);
    // The job let its references go: the sprite's own mesh has its one holder.
    EXPECT_EQ(1, sprite.GetRenderDataForPlayMode().GetSharedData()->GetRefCount());
}
// What the geometry job must write, field by field: each vertex's geometry as the one-sprite vertex
// kernel writes it under the sprite's matrix, then its device colour (GetDeviceColor, one channel at
// a time) and uv put in place, and the indices rebased one by one.
void WriteSpriteBatchPlainly(uint8_t* out, uint16_t* indices, uint32_t firstVertex, bool normal, bool tangent,
                             const SharedSpriteRenderData* const* meshes, const ColorRGBAf* tints, const Matrix4x4f* matrices,
                             uint32_t count)
{
    const uint32_t stride = tangent ? 52 : (normal ? 36 : 24);
    const uint32_t colourOffset = normal ? 24 : 12;
    for (uint32_t s = 0; s < count; ++s)
    {
        const SharedSpriteRenderData& mesh = *meshes[s];
        const ColorRGBA32 colour = GetDeviceColor(tints[s]);
        for (const SpriteVertex& v : mesh.vertices)
        {
            TransformSpriteVerticesNEON(out, matrices[s], sizeof(SpriteVertex), &v, 0u, normal, tangent);
            std::memcpy(out + colourOffset, &colour.r, 1);
            std::memcpy(out + colourOffset + 1, &colour.g, 1);
            std::memcpy(out + colourOffset + 2, &colour.b, 1);
            std::memcpy(out + colourOffset + 3, &colour.a, 1);
            std::memcpy(out + colourOffset + 4, &v.uv[0], 4);
            std::memcpy(out + colourOffset + 8, &v.uv[1], 4);
            out += stride;
        }
        for (uint16_t index : mesh.indices)
            *indices++ = (uint16_t)(index + firstVertex);
        firstVertex += (uint32_t)mesh.vertices.size();
    }
}

int GammaColorSpaceQuery()
{
    return kGammaColorSpace;
}
int LinearColorSpaceQuery()
{
    return kLinearColorSpace;
}

// The job's bytes against the plain writer's for tints in and out of [0, 1] (NaN, infinities, the
// rounding steps' edges), flipped, rotated, scaled, sheared and perspective matrices, meshes whose
// index counts miss the vector widths, sprite counts around those widths and the 64-sprite job, all
// three layouts and both colour spaces; nothing past the end of either output is touched.
TEST(SpriteBatchGeometry, TheJobWritesWhatThePlainWriterWritesForEveryTintMatrixLayoutAndCount)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const ColorRGBAf kTints[] = {
        {1, 1, 1, 1},
        {0, 0, 0, 0},
        {0.5f, 0.25f, 0.75f, 1},
        {-0.5f, 1.5f, 1000.0f, -1000.0f},
        {nan, 0.5f, nan, 1},
        {inf, -inf, nan, 0.2f},
        {0.5f / 255.0f, 127.5f / 255.0f, 254.5f / 255.0f, 0.99999994f},
        {std::nextafter(0.5f / 255.0f, 0.0f), std::nextafter(127.5f / 255.0f, 0.0f), std::nextafter(1.0f, 2.0f), 1e-40f},
        {-0.0f, 0.1f, 0.9f, -1e-40f},
        {0.2f, 0.4f, 0.6f, 0.8f},
    };
    std::vector<Matrix4x4f> matrices;
    Matrix4x4f m;
    matrices.push_back(Matrix4x4f::identity);
    matrices.push_back(m.SetTranslate(Vector3f(3.5f, -2.25f, 1.0f)));
    matrices.push_back(m.SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0, 0, 0.7f)), Vector3f(2, 0.5f, 1)));
    matrices.push_back(m.SetTRS(Vector3f(-4, 0.5f, 0), EulerToQuaternion(Vector3f(0.3f, -1.1f, 2.0f)), Vector3f(-1, 1, 1)));
    matrices.push_back(m.SetTRS(Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0, 0, 2.5f)), Vector3f(-1.5f, -3, 1)));
    matrices.push_back(m.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f));
    Matrix4x4f sheared = Matrix4x4f::identity;
    sheared.Get(0, 1) = 0.75f;
    sheared.Get(1, 0) = -0.3f;
    sheared.Get(3, 0) = 0.01f;
    sheared.Get(3, 3) = 2.0f;
    matrices.push_back(sheared);

    struct MeshShape
    {
        std::vector<SpriteVertex> vertices;
        std::vector<uint16_t> indices;
    };
    const MeshShape kShapes[] = {
        {{{{-0.5f, 0.25f, 0}, {0, 1}}, {{0.5f, 0.25f, 0}, {1, 1}}, {{-0.5f, -0.25f, 0}, {0, 0}}, {{0.5f, -0.25f, 0}, {1, 0}}},
         {0, 1, 2, 2, 1, 3}},
        {{{{0, 0, 0.5f}, {0.125f, 0.25f}}, {{2, 0, 0}, {0.75f, 0}}, {{0, 3, -1}, {0, 1}}}, {0, 1, 2}},
        {{{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{1, 1, 0}, {1, 1}}, {{0, 1, 0}, {0, 1}}, {{0.5f, 1.5f, 0}, {0.5f, 1}}},
         {0, 1, 2, 0, 2, 3, 3, 2, 4}},
    };
    std::vector<SharedSpriteRenderData*> shapes;
    for (const MeshShape& shape : kShapes)
    {
        SharedSpriteRenderData* mesh = SharedSpriteRenderData::Create();
        mesh->vertices.assign(shape.vertices.data(), shape.vertices.data() + shape.vertices.size());
        mesh->indices.assign(shape.indices.data(), shape.indices.data() + shape.indices.size());
        shapes.push_back(mesh);
    }

    const uint32_t kPosition = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    const struct
    {
        uint32_t channelMask;
        bool normal, tangent;
    } kLayouts[] = {
        {kPosition, false, false},
        {kPosition | (1u << kShaderChannelNormal), true, false},
        {kPosition | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent), true, true},
    };
    const uint32_t kCounts[] = {1, 2, 3, 4, 5, 7, 8, 9, 63, 64, 65, 129};
    const ValidatedColorSpaceQuery kSpaces[] = {GammaColorSpaceQuery, LinearColorSpaceQuery};
    const uint32_t kGuard = 64;
    for (ValidatedColorSpaceQuery space : kSpaces)
    {
        SetValidatedColorSpaceQuery(space);
        GetActiveColorSpace();
        for (const auto& layout : kLayouts)
        {
            const uint32_t stride = layout.tangent ? 52 : (layout.normal ? 36 : 24);
            for (uint32_t count : kCounts)
            {
                std::vector<const SharedSpriteRenderData*> meshes;
                std::vector<ColorRGBAf> tints;
                std::vector<Matrix4x4f> spriteMatrices;
                uint32_t vertexCount = 0, indexCount = 0;
                for (uint32_t s = 0; s < count; ++s)
                {
                    meshes.push_back(shapes[s % shapes.size()]);
                    tints.push_back(kTints[(s * 3) % (sizeof(kTints) / sizeof(kTints[0]))]);
                    spriteMatrices.push_back(matrices[(s * 5) % matrices.size()]);
                    vertexCount += (uint32_t)meshes.back()->vertices.size();
                    indexCount += (uint32_t)meshes.back()->indices.size();
                }
                const uint32_t firstVertex = 65530 - 3 * count; // the rebased indices cross 16 bits' end
                std::vector<uint8_t> got((size_t)vertexCount * stride + kGuard, 0xCD), expected(got.size(), 0xCD);
                std::vector<uint16_t> gotIndices(indexCount + kGuard, 0xCDCD), expectedIndices(gotIndices.size(), 0xCDCD);
                WriteSpriteBatchGeometry(got.data(), gotIndices.data(), firstVertex, layout.channelMask, meshes.data(),
                                         tints.data(), spriteMatrices.data(), count);
                WriteSpriteBatchPlainly(expected.data(), expectedIndices.data(), firstVertex, layout.normal, layout.tangent,
                                        meshes.data(), tints.data(), spriteMatrices.data(), count);
                const std::string what = std::string(space == LinearColorSpaceQuery ? "linear" : "gamma") + ", " +
                                         std::to_string(stride) + "-byte vertices, " + std::to_string(count) + " sprites";
                const auto firstDifference = std::mismatch(got.begin(), got.end(), expected.begin());
                EXPECT_TRUE(firstDifference.first == got.end())
                    << what << ": vertex " << (firstDifference.first - got.begin()) / stride << " byte "
                    << (firstDifference.first - got.begin()) % stride;
                EXPECT_EQ(expectedIndices, gotIndices) << what;
            }
        }
    }
    SetValidatedColorSpaceQuery(GammaColorSpaceQuery);
    GetActiveColorSpace();
    SetValidatedColorSpaceQuery(nullptr);
    for (SharedSpriteRenderData* mesh : shapes)
        mesh->Release(kMemGeometry);
}
} // namespace SpriteRendererTests
