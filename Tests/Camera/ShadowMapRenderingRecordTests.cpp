// Shadow-map rendering on the recording device: the map comes from the pool named "Shadowmap";
// directional and spot maps are cleared once before their casters, point maps per cube face by their
// job; one cascade draws inside a one-pixel scissor border, two cascades in their tiles without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "Runtime/Camera/Shadows/ShadowMapPreparation.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Textures/RenderTextureTestSupport.h"

// Runs RenderShadowMaps on the recording device and judges it by the calls left in the device log.
// The tests build a header without casters through Header, clear the log so that setup calls drop
// out, render, and compare the recorded clear, scissor, viewport or back-face lines with the
// expected text. The fixture brings up the render buffer manager and the shared pass context
// beforehand. Whoever renders must hand the map back to that manager and release the header before
// going on to the next case.
class ShadowMapRenderingRecordTest : public rttest::RenderTextureTestBase
{
protected:
    void SetUp() override
    {
        RenderTextureTestBase::SetUp();
        RenderBufferManager::InitRenderBufferManager();
        // The shared pass context is a global that may already exist from an earlier test, so it
        // is made only when absent, and TearDown leaves it in place.
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the pooled buffers first, then the manager that holds them,
        // then the base fixture.
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        RenderTextureTestBase::TearDown();
    }

    // A prepared header without casters for a light of the type.
    ShadowMapJobHeader* Header(int type, int cascades)
    {
        // Built by placement new in temp-job memory, with the same label passed to the
        // constructor. The light starts with one reference, which is given up below once the
        // header has taken its own.
        SharedLightData* light = new (OSTRA_MALLOC(kMemTempJobAlloc, sizeof(SharedLightData))) SharedLightData(kMemTempJobAlloc);
        light->m_Type = type;
        ShadowCullData data;
        // The header gets the address of a fixture member, which outlives any header made inside a
        // test body.
        ShadowMapJobHeader* h = new (OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16))
            ShadowMapJobHeader(data, light, &m_Receivers);
        light->Release(); // the header keeps its own reference
        h->lightType = type;
        h->width = 512;
        // Two cascades lie side by side in a 512 x 256 map, so the tile size below comes out as
        // 512 / 2 = 256 by 256. One cascade takes the whole 512 x 512 map.
        h->height = cascades == 2 ? 256 : 512;
        h->isCubeMap = type == kLightPoint;
        h->format = type == kLightPoint ? kRTFormatARGB32 : kRTFormatShadowMap;
        h->cascadeCount = cascades;
        h->cascadesAcross = cascades == 2 ? 2 : 1;
        h->cascadesDown = 1;
        h->tileWidth = h->width / h->cascadesAcross;
        h->tileHeight = h->height;
        for (int c = 0; c < cascades; ++c)
        {
            h->cascades[c].enabled = true;
            h->cascades[c].viewMatrix = Matrix4x4f::identity;
            h->cascades[c].projectionMatrix.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
        }
        // The spot and face projections are filled whatever the type is, so a test can pick any of
        // the three light types without more setup.
        h->spotProjection.SetPerspective(60, 1, 0.1f, 10);
        for (int f = 0; f < 6; ++f)
            h->faceProjection[f].SetPerspective(90, 1, 0.1f, 10);
        // The caller owns this reference and must give it up with Release.
        return h;
    }

    MinMaxAABB m_Receivers = MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
};

TEST_F(ShadowMapRenderingRecordTest, MapsAreClearedByLightTypeAndOneCascadeKeepsAScissorBorder)
{
    // The scissor list is compared as a whole, so an empty one demands that no scissor was set.
    // The viewports are only looked up among the recorded ones, so an empty list there demands
    // nothing.
    struct Case
    {
        const char* name;
        int type;
        int cascades;
        size_t clears;
        std::vector<std::string> scissors;
        std::vector<std::string> viewports;
    };
    // The border numbers add up as 1 + 510 + 1 = 512. The second tile starts at x = 256, right
    // where the first one ends.
    const Case cases[] = {
        {"one cascade", kLightDirectional, 1, 1, {"SetScissorRect 1 1 510 510"}, {"SetViewport 0 0 512 512"}},
        {"two cascades", kLightDirectional, 2, 1, {}, {"SetViewport 0 0 256 256", "SetViewport 256 0 256 256"}},
        {"spot", kLightSpot, 1, 1, {}, {}},
        {"point", kLightPoint, 1, 6, {}, {}},
    };
    for (const Case& c : cases)
    {
        ShadowMapJobHeader* header = Header(c.type, c.cascades);
        m_Device->ClearLog();
        ShaderPassContext context;
        RenderTexture* map = RenderShadowMaps(header, context);
        ASSERT_NE(nullptr, map) << c.name;
        EXPECT_STREQ("Shadowmap", map->GetName()) << c.name;
        EXPECT_EQ(c.type == kLightPoint ? kTexDimCUBE : kTexDim2D, map->GetDimension()) << c.name;
        const std::vector<std::string> clears = Calls("Clear");
        // This must be a fatal check, because the next line reads the first element and would run
        // past the end of an empty list.
        ASSERT_EQ(c.clears, clears.size()) << c.name;
        EXPECT_EQ("Clear flags=7 color=(1,1,1,1) depth=1 stencil=0", clears[0]) << c.name;
        EXPECT_EQ(c.scissors, Calls("SetScissorRect")) << c.name;
        const std::vector<std::string> viewports = Calls("SetViewport");
        for (const std::string& v : c.viewports)
        {
            EXPECT_NE(std::find(viewports.begin(), viewports.end(), v), viewports.end()) << c.name << " " << v;
        }
        GetRenderBufferManager().ReleaseTempBuffer(map);
        header->Release();
    }
    // No header, or one whose size was never chosen: no map.
    ShaderPassContext context;
    EXPECT_EQ(nullptr, RenderShadowMaps(nullptr, context));
    ShadowMapJobHeader* unsized = Header(kLightSpot, 1);
    // Apart from its size this header is like the one the spot case renders, so the null result
    // comes from the zero width and height. A failed render does not consume the header; the test
    // still releases it.
    unsized->width = unsized->height = 0;
    EXPECT_EQ(nullptr, RenderShadowMaps(unsized, context));
    unsized->Release();
}

// The map's job turns the user back-face mode on for point lights only and hands the device back
// with the mode it found; the wireframe mode likewise.
TEST_F(ShadowMapRenderingRecordTest, TheJobRestoresTheBackFaceAndWireframeModesItFound)
{
    for (const int type : {kLightDirectional, kLightSpot, kLightPoint})
        for (const bool before : {false, true})
        {
            ShadowMapJobHeader* header = Header(type, 1);
            m_Device->SetUserBackfaceMode(before);
            m_Device->SetWireframe(before);
            // Cleared after the two setters above, so that their calls are not counted among the
            // two expected below.
            m_Device->ClearLog();
            ShaderPassContext context;
            RenderTexture* map = RenderShadowMaps(header, context);
            ASSERT_NE(nullptr, map) << type;
            const std::vector<std::string> modes = Calls("SetUserBackfaceMode");
            // Two calls are expected even when the mode found is already the wanted one, as for a
            // directional light with the mode off: the first is the job's choice, the second puts
            // the old mode back.
            ASSERT_EQ(2u, modes.size()) << type << " " << before;
            EXPECT_EQ(std::string("SetUserBackfaceMode ") + (type == kLightPoint ? "1" : "0"), modes[0]) << type;
            EXPECT_EQ(before, m_Device->GetUserBackfaceMode()) << type << " " << before;
            EXPECT_EQ(before, m_Device->GetWireframe()) << type << " " << before;
            GetRenderBufferManager().ReleaseTempBuffer(map);
            header->Release();
        }
    // The last run leaves both modes on, so they are switched off again at the end.
    m_Device->SetUserBackfaceMode(false);
    m_Device->SetWireframe(false);
}
