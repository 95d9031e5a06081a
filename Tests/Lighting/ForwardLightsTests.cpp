// The forward loop's lights per object: the blocks FindForwardLightsForObject appends (main light,
// additive and vertex lights, the SH term, the cross-fade at the pixel-light cut) and what the base,
// additive and vertex-lit setups write into the device's built-in values, keywords and the pass's
// light texture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LightingTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/Lights/ForwardLights.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace ForwardLightsTestsSupport
{
using namespace LightingTestSupport;

// Fixture for the tests below. A test usually fills m_Active with Add, lists those lights by
// importance with Cull, lets Find build the block in m_Buffer, and then passes the block to a
// setup function. The result is read back through Value, the pass context's keywords and its
// property sheet.
class ForwardLightsTest : public LightSceneTest
{
protected:
    void SetUp() override
    {
        LightSceneTest::SetUp();
        m_Node = RenderNode();
        m_Node.rendererData.Init((RendererType)1);
        // The object is a small box centred on the origin, inside the bounding box that Add gives
        // local lights, so each of them reaches it.
        m_Node.rendererData.transformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        m_Node.layer = 0;
        m_Params.pixelLightCount = 4;
        m_Active.lights.reserve(32); // references to records stay valid while a test adds lights
        // A recognisable ambient term.
        m_Params.lightProbeContext.ambientProbe.SetZero();
        // Coefficient 0 is the one non-zero ambient value. SHIsZeroBeyondAmbient therefore skips
        // index 0, and the probe test reads this 0.25 to tell an ambient start from a probe start.
        m_Params.lightProbeContext.ambientProbe.sh[0] = 0.25f;
    }

    // An active light of the type with render mode and importance; directional lights at index 0 of
    // an active list with a main light make it the main light.
    ActiveLight& Add(int type, int renderMode = kLightRenderModeAuto, bool cookie = false)
    {
        // The size is read before the push, so light i stands at (i, 2, 0). The base-pass test
        // relies on that: lights 1 and 2 show up there as x = 1 and x = 2.
        Light* light = MakeLight(type, Vector3f((float)m_Active.lights.size(), 2, 0));
        light->GetWritableLightData().m_Range = 10;
        light->GetWritableLightData().m_RenderMode = renderMode;
        // Range and render mode are written straight into the light data, so Precalc has to follow
        // them for derived values to see the range of 10.
        light->Precalc();
        m_Active.lights.push_back(ActiveLight());
        ActiveLight& a = m_Active.lights.back();
        // This call fills the record for lights of any type here. Local lights then get their
        // position, range and bounds by hand in the branch below, which overrides what a
        // directional light would keep.
        InitDirectionalActiveLight(*light, a);
        a.hasCookie = cookie;
        if (type != kLightDirectional)
        {
            // The record has been pushed by now, so size() - 1 gives the same x that the light
            // itself was made with.
            a.positionRange = Vector4f((float)(m_Active.lights.size() - 1), 2, 0, 10);
            a.boundingBox = AABB(Vector3f(0, 0, 0), Vector3f(10, 10, 10));
        }
        return a;
    }
    // The culled list: one entry per active light, importances as given (sorted by the caller).
    void Cull(const std::vector<float>& importances)
    {
        // Entry i names active light i. Nothing sorts here, so the caller must pass importances in
        // descending order, and there must be no more of them than active lights.
        m_Culled.clear();
        for (size_t i = 0; i < importances.size(); ++i)
            m_Culled.push_back({(int32_t)i, importances[i]});
    }
    // Builds the block for m_Node from the current lists and parameters. The returned reference
    // points into m_Buffer, so the next Find makes it stale; read what is needed from a block
    // before building another.
    const ForwardLightsBlock& Find(bool skipOffScreen = false)
    {
        m_Buffer.clear();
        FindForwardLightsForObject(m_Buffer, m_Culled.data(), (unsigned)m_Culled.size(), m_Active, m_Node,
                                   skipOffScreen, m_Params);
        // The block's header lies at the start of the buffer with its light pointers behind it.
        // The size check ties the two together: the block must account for exactly the bytes that
        // were appended.
        const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(m_Buffer.data());
        EXPECT_EQ(block.GetSizeInBytes(), m_Buffer.size());
        return block;
    }
    // Positions of the block's lights in the active list: additive first, then vertex.
    std::vector<int> Indices(const ForwardLightsBlock& block) const
    {
        // The block stores pointers into m_Active.lights, which is contiguous, so subtracting
        // data() gives the index. A light listed as both additive and vertex light appears twice
        // in the result.
        std::vector<int> out;
        for (int i = 0; i < block.addLightCount + block.vertexLightCount; ++i)
            out.push_back((int)(block.GetLights()[i] - m_Active.lights.data()));
        return out;
    }
    // Reads the global device's values, which stay as they are until something overwrites them.
    // Reading zero after an earlier setup thus proves that the later setup wrote the zero.
    static Vector4f Value(int index) { return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(index); }
    static bool SHIsZeroBeyondAmbient(const SphericalHarmonicsL2& sh)
    {
        // Starts at 1 to leave out the ambient coefficient from SetUp; a light added to the SH
        // shows in one of the others.
        for (int i = 1; i < SphericalHarmonicsL2::kFloatCount; ++i)
            if (sh.sh[i] != 0.0f)
                return false;
        return true;
    }

    ActiveLights m_Active;
    std::vector<CulledLight> m_Culled;
    // Holds one block at a time. Find clears it first, while the services test appends to it
    // directly and relies on it still being empty.
    ForwardLightsBuffer m_Buffer{kMemTempAlloc};
    RenderNode m_Node;
    FindForwardLightsParams m_Params;
    // Keywords and properties build up here over several setups in one test, which lets a test
    // check that a setup also switches keywords off.
    ShaderPassContext m_Context;
};
} // namespace ForwardLightsTestsSupport

using namespace ForwardLightsTestsSupport;

// Each row builds its own active list and checks where every light ends up. In the first row the
// pixel count is 0: light 0 is the main light, directional light 1 goes to the SH, lights 2 to 5
// fill the four vertex slots, and light 6 finds no slot and joins the SH.
TEST_F(ForwardLightsTest, LightsAreSortedIntoMainAdditiveVertexAndSHByModeAndCount)
{
    enum
    {
        D = kLightDirectional,
        P = kLightPoint,
        S = kLightSpot
    };
    struct Case
    {
        const char* what;
        std::vector<int> types;
        std::vector<int> modes;
        std::vector<float> importances;
        bool hasMainLight;
        int pixelLightCount;
        uint8_t flags;
        int mainLight; // -1 none
        // Indices in the order Indices returns them; addLightCount tells where the additive part
        // ends. With {0, 1, 2} and a count of 1, light 0 is additive and lights 1 and 2 are vertex
        // lights.
        std::vector<int> lights; // additive, then vertex
        int addLightCount;
        bool shHasLights; // beyond the ambient term
        bool firstHasCookie;
    };
    const int A = kLightRenderModeAuto, I = kLightRenderModeImportant, N = kLightRenderModeNotImportant;
    const Case cases[] = {
        {"no pixel lights: directional to SH, four local lights vertex, the fifth to SH",
         {D, D, P, P, P, S, P}, {A, A, A, A, A, A, A}, {9, 8, 7, 6, 5, 4, 3}, true, 0, 0, 0, {2, 3, 4, 5}, 0, true, false},
        {"an important light is additive beyond the count and counts towards it",
         {P, P, P}, {I, A, A}, {1005, 5, 4}, false, 1, 0, -1, {0, 1, 2}, 1, false, false},
        {"a cookied directional light is never the main light", {D, P}, {A, A}, {5, 4}, true, 4, 0, -1, {0, 1}, 2, false,
         true},
        {"the brightest directional light is the main light", {D, P}, {A, A}, {5, 4}, true, 4, 0, 0, {1}, 1, false, false},
        {"a not-important directional light goes to the SH", {P, D}, {A, N}, {5, -995}, false, 4, 0, -1, {0}, 1, true,
         false},
        {"lightmapped: non-pixel lights are skipped", {P, P, P, D}, {A, A, A, N}, {5, 4, 3, -998}, false, 1,
         FindForwardLightsParams::kLightmapped, -1, {0}, 1, false, false},
        {"no additive pass: pixel lights become vertex lights", {P, P}, {I, A}, {1005, 4}, false, 4,
         FindForwardLightsParams::kNoAdditiveLights, -1, {0, 1}, 0, false, false},
        {"no lights from the list", {P, P}, {A, A}, {5, 4}, false, 4, FindForwardLightsParams::kNoLightsFromList, -1,
         {}, 0, false, false},
        {"vertex lit: the first eight of ten, any type", {D, P, S, P, P, D, P, P, S, P}, {A, I, N, A, A, A, A, A, A, A},
         {1009, 1008, 7, 6, 5, 4, 3, 2, 1, 0}, true, 4, FindForwardLightsParams::kVertexLitPass, -1,
         {0, 1, 2, 3, 4, 5, 6, 7}, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Active.Clear();
        // The cookie goes to light 0 alone, since one cookied directional light is all the table
        // needs.
        for (size_t i = 0; i < c.types.size(); ++i)
            Add(c.types[i], c.modes[i], c.firstHasCookie && i == 0);
        m_Active.hasMainLight = c.hasMainLight;
        m_Params.pixelLightCount = c.pixelLightCount;
        m_Params.flags = c.flags;
        Cull(c.importances);
        const ForwardLightsBlock& block = Find();
        EXPECT_EQ(c.mainLight < 0 ? nullptr : &m_Active.lights[c.mainLight], block.mainLight);
        EXPECT_EQ(c.addLightCount, block.addLightCount);
        EXPECT_EQ(c.lights, Indices(block));
        if (c.flags & FindForwardLightsParams::kVertexLitPass)
        {
            // Coefficient 0 would be 0.25 if the ambient term had been copied, so 0 shows that
            // even the ambient is left out.
            EXPECT_EQ(0.0f, block.sh.sh[0]) << "a vertex-lit pass has no SH";
        }
        else
        {
            EXPECT_EQ(c.shHasLights, !SHIsZeroBeyondAmbient(block.sh));
        }
        EXPECT_FLOAT_EQ(1.0f, block.mainLightOcclusion);
    }
}

// The last additive light fades by its importance between its two neighbours: with 5, 3, 1 the
// fade is (3 - 1) / (5 - 1 + 0.001) = 2 / 4.001, about 0.5. The rest of its colour is drawn as a
// vertex light, so it does not pop when the order of lights changes.
TEST_F(ForwardLightsTest, ThePixelLightCutCrossFadesIntoTheFirstVertexLight)
{
    for (int i = 0; i < 3; ++i)
        Add(kLightPoint);
    m_Params.pixelLightCount = 2;
    Cull({5, 3, 1});
    {
        // The inner scope ends this reference before the next Find reuses the buffer it points
        // into.
        const ForwardLightsBlock& block = Find();
        EXPECT_FLOAT_EQ(2.0f / 4.001f, block.lastAddLightFade);
        EXPECT_EQ(2, block.addLightCount);
        EXPECT_EQ((std::vector<int>{0, 1, 1, 2}), Indices(block)) << "the faded light is also the first vertex light";
        // Just two vertex slots are taken, so no light is cut off after them and nothing needs to
        // fade there.
        EXPECT_FLOAT_EQ(1.0f, block.lastVertexLightFade);

        SetupForwardBaseLights(block, m_Context, nullptr, nullptr);
        const ColorRGBAf c = m_Active.lights[1].lightData->m_VertexLight.color;
        // The vertex share is 1 - fade, so the additive and vertex parts of light 1 add up to its
        // full colour. Light 2 in the next slot is not dimmed.
        EXPECT_FLOAT_EQ(c.r * (1.0f - 2.0f / 4.001f), Value(kShaderVecLightColor0).x);
        EXPECT_FLOAT_EQ(m_Active.lights[2].lightData->m_VertexLight.color.r, Value(kShaderVecLightColor0 + 1).x);
        EXPECT_TRUE(m_Context.keywordSet.IsEnabled(kKeywordVertexLightOn));
    }
    // An important light before it: neighbours 2005 and 1 are too far apart to fade.
    Cull({2005, 3, 1});
    // The mode is set on the active record after Add. By the formula above, light 1 would fade to
    // 2 / 2004.001, about 0.001, and nearly vanish from its additive pass. Across the jump to an
    // important light the fade must stay 1, and light 1 is then not repeated as a vertex light.
    m_Active.lights[0].renderMode = kLightRenderModeImportant;
    const ForwardLightsBlock& block = Find();
    EXPECT_FLOAT_EQ(1.0f, block.lastAddLightFade);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Indices(block));

    // Four vertex lights already: the faded light takes the first slot, the last one drops out.
    m_Active.Clear();
    // Lights 0 and 1 are additive. Without the fade the vertex slots would hold 2, 3, 4 and 5; the
    // repeated light 1 takes one of the four, so light 5 falls out.
    for (int i = 0; i < 7; ++i)
        Add(kLightPoint);
    Cull({9, 7, 6, 5, 4, 3, 1});
    const ForwardLightsBlock& full = Find();
    EXPECT_EQ((std::vector<int>{0, 1, 1, 2, 3, 4}), Indices(full));
    EXPECT_EQ(4, full.vertexLightCount);
    // The last vertex light is entry 4 (importance 4), between 5 and 3.
    EXPECT_FLOAT_EQ((4.0f - 3.0f) / (5.0f - 3.0f + 0.001f), full.lastVertexLightFade);
}

TEST_F(ForwardLightsTest, OffScreenLightsBadIndicesAndProbesShapeTheBlock)
{
    Add(kLightPoint);
    Add(kLightPoint).isOffScreen = true;
    Add(kLightPoint);
    // The active list has three lights, so 99 and -1 lie outside it at either end. With a pixel
    // count of 4 all valid lights are additive and no cut adds a duplicate.
    m_Culled = {{0, 5}, {1, 4}, {99, 3}, {-1, 3}, {2, 2}};
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Indices(Find(false))) << "entries naming no light are left out";
    EXPECT_EQ((std::vector<int>{0, 2}), Indices(Find(true)));
    m_Params.flags = FindForwardLightsParams::kVertexLitPass;
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Indices(Find(true))) << "vertex-lit passes keep off-screen lights";

    // An object that samples baked probes starts from the probes, not from the ambient term.
    m_Params.flags = 0;
    // With no lights in the list, the block's SH holds nothing but its starting term, which is
    // what the next checks compare.
    m_Culled.clear();
    EXPECT_EQ(0.25f, Find().sh.sh[0]);
    m_Params.lightProbeContext.probesBaked = 1;
    m_Params.lightProbeContext.tetrahedraUsable = 1;
    m_Node.rendererData.lightProbeUsage = kLightProbeUsageBlendProbes;
    // Reading 0 in place of 0.25 shows that the ambient term was not the start once the object
    // blends probes.
    EXPECT_EQ(0.0f, Find().sh.sh[0]);
    // A static lightmap index of 0 counts as lightmapped, and the object falls back to the ambient
    // term although the probes are still usable.
    m_Node.rendererData.lightmapIndex[kLightmapTypeStatic] = 0;
    EXPECT_EQ(0.25f, Find().sh.sh[0]) << "a lightmapped object takes no probes";
}

TEST_F(ForwardLightsTest, BasePassValuesAndKeywords)
{
    // This reference survives the next two Add calls because SetUp reserved room in the list.
    const ActiveLight& main = Add(kLightDirectional);
    Add(kLightPoint);
    Add(kLightSpot);
    m_Active.hasMainLight = true;
    // A pixel count of 0 turns the point and spot light into vertex lights, so one base pass
    // carries a main light and two vertex lights.
    m_Params.pixelLightCount = 0;
    Cull({9, 5, 4});
    const ForwardLightsBlock& block = Find();
    ASSERT_EQ(&main, block.mainLight);
    ASSERT_EQ(2, block.vertexLightCount);
    // Switched on beforehand to show that the base setup clears another light type's keyword when
    // it enables the directional one.
    m_Context.keywordSet.Enable(kKeywordPoint);
    SetupForwardBaseLights(block, m_Context, nullptr, nullptr);

    // The positions are stored by axis: the first vector holds the x of four lights, the next one
    // their y. Lights at (1, 2, 0) and (2, 2, 0) give (1, 2, 0, 0) and (2, 2, 0, 0), with 0 in the
    // two empty slots.
    EXPECT_EQ(Vector4f(1, 2, 0, 0), Value(kShaderVec4LightPosX0));
    EXPECT_EQ(Vector4f(2, 2, 0, 0), Value(kShaderVec4LightPosX0 + 1));
    // Both lights have range 10, so the factor is 25 / 100 = 0.25. An empty slot has factor 1 and
    // adds nothing because its colour is black.
    EXPECT_FLOAT_EQ(0.25f, Value(kShaderVec4LightAtten0).x) << "25 / range^2";
    EXPECT_EQ(1.0f, Value(kShaderVec4LightAtten0).z) << "empty slots";
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Value(kShaderVecLightColor0 + 2));
    EXPECT_TRUE(m_Context.keywordSet.IsEnabled(kKeywordVertexLightOn));
    const Vector3f d = main.lightData->GetWorldDirection();
    // The shader gets the vector towards the light, so the light's direction is negated, and w = 0
    // marks a direction rather than a point.
    EXPECT_EQ(Vector4f(-d.x, -d.y, -d.z, 0), Value(kShaderVecWorldSpaceLightPos0));
    EXPECT_FLOAT_EQ(main.lightData->m_VertexLight.color.g, Value(kShaderVecLightColor0Forward).y);
    EXPECT_TRUE(m_Context.keywordSet.IsEnabled(kKeywordDirectional));
    EXPECT_FALSE(m_Context.keywordSet.IsEnabled(kKeywordPoint));

    // No main light and no vertex lights: zero light values, no vertex-light keyword.
    m_Culled.clear();
    m_Active.hasMainLight = false;
    // The device and the context still hold the first setup's results, so the setup must write
    // zeros and switch the keyword off, not merely skip the missing lights.
    SetupForwardBaseLights(Find(), m_Context, nullptr, nullptr);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Value(kShaderVecWorldSpaceLightPos0));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Value(kShaderVecLightColor0Forward));
    EXPECT_FALSE(m_Context.keywordSet.IsEnabled(kKeywordVertexLightOn));
}

TEST_F(ForwardLightsTest, AdditivePassesSetPositionMatrixKeywordAndLightTexture)
{
    struct Case
    {
        int type;
        bool cookie;
        int keyword;
        int texture; // 1 cookie, 2 spot cookie, 3 attenuation, 0 none
        // The w of the light position: 1 for a point in space, 0 for a direction.
        float w;
    };
    const Case cases[] = {
        {kLightSpot, false, kKeywordSpot, 2, 1},       {kLightSpot, true, kKeywordSpot, 1, 1},
        {kLightPoint, false, kKeywordPoint, 3, 1},     {kLightPoint, true, kKeywordPointCookie, 1, 1},
        {kLightDirectional, true, kKeywordDirectionalCookie, 1, 0}, {kLightDirectional, false, kKeywordDirectional, 0, 0},
    };
    TextureRef cookie, spotCookie, attenuation;
    cookie.textureID = TextureID(11);
    spotCookie.textureID = TextureID(22);
    attenuation.textureID = TextureID(33);
    // Indexed by a case's texture number, so 1, 2 and 3 pick the cookie's, the spot cookie's and
    // the attenuation texture's ID.
    const uint32_t ids[4] = {0, 11, 22, 33};
    const ZazovoDor::FastPropertyName name("_LightTexture0");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type * 10 + c.cookie);
        m_Active.Clear();
        const ActiveLight& light = Add(c.type, kLightRenderModeAuto, c.cookie);
        // A fresh context for each case; otherwise a texture or keyword from the row before could
        // satisfy this row's checks.
        ShaderPassContext context;
        Matrix4x4f& matrix = GetGfxDevice().GetBuiltinParamValues().GetWritableMatrixParam(kShaderMatLightMatrix);
        // The reference reaches into the device's own values and the scale of 7 is a marker. A
        // setup that writes no matrix leaves the 7, which is the check for a directional light
        // without a cookie.
        matrix.SetScale(Vector3f(7, 7, 7));
        // All three textures are offered every time, so the setup has to choose by light type and
        // cookie. The 0.5 is the light's fade and must halve the colour.
        SetupForwardAddLight(light, 0.5f, context, &cookie, &spotCookie, &attenuation);
        EXPECT_EQ(c.w, Value(kShaderVecWorldSpaceLightPos0).w);
        // Walks the light keywords by number, which needs the values from kKeywordSpot to
        // kKeywordPointCookie to be consecutive. Exactly the case's own keyword may be on.
        for (int k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
            EXPECT_EQ(k == c.keyword, context.keywordSet.IsEnabled(k)) << "keyword " << k;
        EXPECT_FLOAT_EQ(0.5f * light.lightData->m_VertexLight.color.r, Value(kShaderVecLightColor0Forward).x);
        const int offset = context.properties.FindTextureOffset(name);
        // A light that needs no texture must not set the property at all, and the lookup then
        // returns a negative offset.
        if (c.texture == 0)
        {
            EXPECT_LT(offset, 0);
        }
        else
        {
            ASSERT_GE(offset, 0);
            EXPECT_EQ(ids[c.texture], context.properties.GetTexture(offset).texEnv.m_TextureID.m_ID);
        }
        // The light's position maps to its space's origin; a directional light without a cookie
        // leaves the matrix alone.
        const Vector3f p = light.lightData->GetWorldPosition();
        if (c.type == kLightDirectional && !c.cookie)
        {
            EXPECT_EQ(7.0f, matrix.Get(0, 0));
        }
        else if (c.type == kLightPoint)
        {
            // The matrix moves the light to the origin and divides by its range, so a point 10
            // units away lands at length 1.
            EXPECT_LT(Magnitude(matrix.MultiplyPoint3(p)), 1e-5f);
            // One range away along any axis is at distance 1.
            EXPECT_NEAR(1.0f, Magnitude(matrix.MultiplyPoint3(p + Vector3f(10, 0, 0))), 1e-5f);
        }
        else if (c.type == kLightDirectional)
        {
            EXPECT_NEAR(0.5f, matrix.MultiplyPoint3(p).x, 1e-5f) << "the cookie's centre";
        }
    }
}

TEST_F(ForwardLightsTest, VertexLitPassesWriteEightLightsInViewSpace)
{
    Matrix4x4f view;
    // A view without rotation that shifts z by -5: a point's z changes from 3 to -2, while vectors
    // with w = 0 keep their values.
    view.SetTranslate(Vector3f(0, 0, -5));
    GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kShaderMatView, view);
    GfxVertexLight lights[3];
    lights[0].type = kLightDirectional;
    lights[0].position = Vector4f(0, 1, 0, 0);
    // A spot angle of -1 marks a light without a cone. It comes out as x = -1 and y = 1 in the
    // attenuation vector.
    lights[0].spotAngle = -1;
    lights[0].color = ColorRGBAf(1, 0, 0, 1);
    lights[1].type = kLightPoint;
    lights[1].position = Vector4f(1, 2, 3, 1);
    lights[1].range = 4;
    lights[1].quadAtten = 25.0f / 16.0f;
    lights[1].spotAngle = -1;
    lights[2].type = kLightSpot;
    lights[2].position = Vector4f(0, 0, 0, 1);
    lights[2].spotDirection = Vector4f(0, 0, 1, 0);
    lights[2].spotAngle = 90;
    lights[2].range = 2;
    SetupVertexLightShaderParams(3, lights, m_Context);
    EXPECT_EQ(Vector4f(1, 0, 0, 1), Value(kShaderVecLightColor0));
    EXPECT_EQ(Vector4f(-0, -1, -0, 0), Value(kShaderVecLightPosition0)) << "directions ignore the translation";
    EXPECT_EQ(Vector4f(1, 2, -2, 1), Value(kShaderVecLightPosition0 + 1));
    // The attenuation vector holds two cone terms, the quadratic factor 25 / 16 and the squared
    // range 4 * 4 = 16.
    EXPECT_EQ(Vector4f(-1, 1, 25.0f / 16.0f, 16), Value(kShaderVecLightAtten0 + 1));
    EXPECT_EQ(Vector4f(0, 0, 1, 0), Value(kShaderVecSpotDirection0 + 1));
    const Vector4f spot = Value(kShaderVecLightAtten0 + 2);
    // For the 90 degree spot, x is the cosine of half the angle, 0.7071, and y is one over the
    // cosine difference between a quarter and half of it: 1 / (0.9239 - 0.7071), about 4.61.
    EXPECT_FLOAT_EQ(std::cos(3.14159265f / 4), spot.x);
    EXPECT_FLOAT_EQ(1.0f / (std::cos(3.14159265f / 8) - std::cos(3.14159265f / 4)), spot.y);
    EXPECT_EQ(4.0f, spot.w);
    EXPECT_EQ(Vector4f(0, 0, -1, 0), Value(kShaderVecSpotDirection0 + 2));
    // The five unused slots must be overwritten too: black, with a harmless forward direction, so
    // no earlier pass's light shines through.
    for (int i = 3; i < 8; ++i)
    {
        EXPECT_EQ(Vector4f(0, 0, 0, 0), Value(kShaderVecLightColor0 + i));
        EXPECT_EQ(Vector4f(0, 0, 1, 0), Value(kShaderVecLightPosition0 + i));
    }
    EXPECT_EQ(Vector4f(3, 0, 1, 0), Value(kShaderVecVertexLightParams));
    // The list also holds a point light, yet the spot keyword alone is set. Without the spot the
    // point keyword takes over, and with just the directional light it goes off.
    EXPECT_TRUE(m_Context.keywordSet.IsEnabled(kKeywordSpot));
    EXPECT_FALSE(m_Context.keywordSet.IsEnabled(kKeywordPoint));
    SetupVertexLightShaderParams(2, lights, m_Context);
    EXPECT_TRUE(m_Context.keywordSet.IsEnabled(kKeywordPoint));
    SetupVertexLightShaderParams(1, lights, m_Context);
    EXPECT_FALSE(m_Context.keywordSet.IsEnabled(kKeywordPoint));

    // From a block's records: off-screen fades dim the colour, alpha becomes 1.
    const ActiveLight& a = Add(kLightPoint);
    // Writes the same record that `a` refers to, as it is the last one in the list.
    m_Active.lights.back().fade = 0.5f;
    const ActiveLight* list[1] = {&a};
    SetupVertexLights(1, list, m_Context);
    EXPECT_FLOAT_EQ(0.5f * a.lightData->m_VertexLight.color.r, Value(kShaderVecLightColor0).x);
    EXPECT_EQ(1.0f, Value(kShaderVecLightColor0).w);
    EXPECT_EQ(Vector4f(1, 0, 1, 0), Value(kShaderVecVertexLightParams));

    // The lights scripts pass: null entries are skipped, the fixed-function ambient comes along.
    RenderSettings* settings = MakeActiveRenderSettings();
    Light* scriptLight = MakeLight(kLightSpot);
    SetupVertexLights(std::vector<Light*>{nullptr, scriptLight, nullptr}, m_Context);
    const ColorRGBAf ambient = settings->GetFFAmbientDeviceColor();
    EXPECT_EQ(Vector4f(ambient.r, ambient.g, ambient.b, ambient.a), Value(kShaderVecLightModelAmbient));
    // One light counted out of three entries: the nulls take up no slot.
    EXPECT_EQ(Vector4f(1, 0, 1, 0), Value(kShaderVecVertexLightParams));
    EXPECT_TRUE(m_Context.keywordSet.IsEnabled(kKeywordSpot));
}

TEST_F(ForwardLightsTest, TheScissorCoversTheLightsRectangleInTheViewport)
{
    const Rectf rects[2] = {Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(0, 0, 1, 1)};
    GfxDevice& device = GetGfxDevice();
    // The light's rectangle is a fraction of the viewport: x = 10 + 0.25 * 200 = 60, y = 20 + 0.5
    // * 100 = 70, width 100, height 25.
    SetLightScissorRect(rects, false, Rectf(10, 20, 200, 100), false, device);
    EXPECT_EQ(RectInt(60, 70, 100, 25), device.GetScissorRect());
    // With this flag set the viewport's own origin of (10, 20) is left out, which gives (50, 50).
    SetLightScissorRect(rects, false, Rectf(10, 20, 200, 100), true, device);
    EXPECT_EQ(RectInt(50, 50, 100, 25), device.GetScissorRect());
    // In stereo the active eye picks the rectangle; eye 1 takes the second one, which covers the
    // whole viewport. The eye is put back afterwards because the device is shared.
    device.SetStereoActiveEye(1);
    SetLightScissorRect(rects, true, Rectf(0, 0, 200, 100), true, device);
    EXPECT_EQ(RectInt(0, 0, 200, 100), device.GetScissorRect());
    device.SetStereoActiveEye(0);
    // With true the given rectangle is restored; with false the scissor is switched off.
    ClearScissorRect(true, RectInt(1, 2, 3, 4), device);
    EXPECT_EQ(RectInt(1, 2, 3, 4), device.GetScissorRect());
    ClearScissorRect(false, RectInt(1, 2, 3, 4), device);
    EXPECT_FALSE(device.IsScissorEnabled());
}

TEST_F(ForwardLightsTest, TheForwardLoopReachesTheSetupThroughTheServicesTable)
{
    InstallCameraLightingServices();
    const CameraLightingServices& services = *GetCameraLightingServices();
    ASSERT_NE(nullptr, services.findForwardLightsForObject);
    Add(kLightPoint);
    Cull({5});
    services.findForwardLightsForObject(m_Buffer, m_Culled.data(), 1, m_Active, m_Node, false, m_Params);
    const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(m_Buffer.data());
    EXPECT_EQ(1, block.addLightCount);
    TextureRef spot, attenuation;
    services.getForwardLightTextures(spot, attenuation);
    // A point light without a cookie takes the attenuation texture, so the cookie argument may be
    // null here.
    services.setupForwardAddLight(*block.GetAddLights()[0], 1.0f, m_Context, nullptr, &spot, &attenuation);
    EXPECT_TRUE(m_Context.keywordSet.IsEnabled(kKeywordPoint));
    services.setupForwardBaseLights(block, m_Context, &spot, &attenuation);
    EXPECT_FALSE(m_Context.keywordSet.IsEnabled(kKeywordVertexLightOn));
    // The table is global, so it is removed again for the tests that follow.
    SetCameraLightingServices(nullptr);
}
