// Grab passes over the temporary render-texture pool on a recording device: which grabs reach the
// device, which textures are shared within a frame, and what the end of a render loop gives back.
// Cameras are test records behind the camera table.
#include <gtest/gtest.h>

#include "Runtime/Shaders/Passes/GrabPasses.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Textures/RenderTextureTestSupport.h"

using ZazovoDor::FastPropertyName;
using ZazovoDor::GrabPasses;
using ZazovoDor::Pass;

namespace GrabPassTestsSupport
{
struct GrabTestCamera
{
    Rectf rect;
    Rectf renderRect;
    bool hdr = false;
};
const GrabTestCamera* g_GrabCurrent = nullptr;

const GrabTestCamera& GrabCameraOf(const Camera* camera)
{
    return *reinterpret_cast<const GrabTestCamera*>(camera);
}
const Camera* AsGrabCamera(const GrabTestCamera& camera)
{
    return reinterpret_cast<const Camera*>(&camera);
}
bool GrabCurrentCamera(const Camera*& camera)
{
    camera = g_GrabCurrent != nullptr ? AsGrabCamera(*g_GrabCurrent) : nullptr;
    return g_GrabCurrent != nullptr;
}
Rectf GrabCameraRect(const Camera* camera)
{
    return GrabCameraOf(camera).rect;
}
Rectf GrabRenderRect(const Camera* camera)
{
    return GrabCameraOf(camera).renderRect;
}
bool GrabUsesHDR(const Camera* camera)
{
    return GrabCameraOf(camera).hdr;
}
const ZazovoDor::GrabPassCameraFunctions kTestCameras = {&GrabCurrentCamera, &GrabCameraRect, &GrabRenderRect, &GrabUsesHDR};

class GrabPassTest : public rttest::RenderTextureTestBase
{
protected:
    void SetUp() override
    {
        RenderTextureTestBase::SetUp();
        RenderBufferManager::InitRenderBufferManager();
        ShaderPassContextInitialize();
        ZazovoDor::SetGrabPassCameraFunctions(&kTestCameras);
        g_GrabCurrent = nullptr;
        m_Unnamed = OSTRA_NEW(Pass, kMemShader)(Pass::kPassGrab);
        m_Named = OSTRA_NEW(Pass, kMemShader)(Pass::kPassGrab);
        m_Named->SetGrabTextureName(FastPropertyName("_Refraction"));
    }
    void TearDown() override
    {
        m_Unnamed->Release();
        m_Named->Release();
        ZazovoDor::ClearGrabPassFrameState();
        GetRenderBufferManager().Cleanup();
        GrabPasses::DidClearAllTempRenderTextures();
        RenderBufferManager::CleanupRenderBufferManager();
        ZazovoDor::SetGrabPassCameraFunctions(nullptr);
        ShaderPassContextCleanup();
        g_GrabCurrent = nullptr;
        RenderTextureTestBase::TearDown();
    }
    size_t Grabs() const { return Calls("GrabIntoRenderTexture").size(); }
    static TextureID PublishedIn(const ShaderPropertySheet& sheet, const char* name)
    {
        const int offset = sheet.FindTextureOffset(FastPropertyName(name));
        return offset < 0 ? TextureID() : sheet.GetTexture(offset).texEnv.m_TextureID;
    }

    Pass* m_Unnamed = nullptr;
    Pass* m_Named = nullptr;
};
} // namespace GrabPassTestsSupport
using namespace GrabPassTestsSupport;

// Two cameras of one frame: an unnamed grab copies at every application and replaces its texture
// for the next camera; a named one is grabbed once and the second camera shares it ungrabbed.
TEST_F(GrabPassTest, TheForwardSetsGrabUnnamedAtEveryUseAndNamedOncePerFrame)
{
    const GrabTestCamera first{Rectf(0, 0, 1280, 720), Rectf(-10, 20, 1300, 700), false};
    const GrabTestCamera second{Rectf(0, 0, 640, 360), Rectf(0, 0, 640, 360), true};
    RenderBufferManager& pool = GetRenderBufferManager();
    ZazovoDor::GrabPassState& state = ZazovoDor::GetGrabPassState();

    GrabPasses setA(kMemTempAlloc);
    EXPECT_TRUE(setA.Add(m_Unnamed, AsGrabCamera(first)));
    EXPECT_TRUE(setA.Add(m_Named, AsGrabCamera(first)));
    EXPECT_TRUE(setA.Add(m_Named, AsGrabCamera(first)));
    EXPECT_EQ(2u, setA.GetEntries().size());
    EXPECT_EQ(0u, Grabs()) << "Add only prepares";
    RenderTexture* unnamedTexture = state.defaultTexture;
    ASSERT_NE(nullptr, unnamedTexture);
    EXPECT_STREQ("GrabPass Temp", unnamedTexture->GetName());
    EXPECT_EQ(1280, unnamedTexture->GetWidth());
    EXPECT_EQ(720, unnamedTexture->GetHeight());
    EXPECT_EQ(1, unnamedTexture->GetFilterMode());
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), unnamedTexture->GetColorFormat());
    EXPECT_EQ(unnamedTexture->GetTextureID(), PublishedIn(g_SharedPassContext->properties, "_GrabTexture"));
    ASSERT_EQ(1u, state.frameList.size());
    EXPECT_EQ(state.frameList[0].texture->GetTextureID(), PublishedIn(g_SharedPassContext->properties, "_Refraction"));
    // The render rectangle fitted into the texture.
    const GrabPasses::Entry* entry = setA.Find(FastPropertyName());
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(0, entry->x);
    EXPECT_EQ(20, entry->y);
    EXPECT_EQ(1280, entry->width);
    EXPECT_EQ(700, entry->height);

    ShaderPassContext ctx;
    m_Device->ClearLog();
    for (int i = 0; i < 2; ++i)
    {
        m_Unnamed->ApplyPass(0, nullptr, ctx, nullptr, 0, &setA, nullptr);
        m_Named->ApplyPass(0, nullptr, ctx, nullptr, 0, &setA, nullptr);
    }
    EXPECT_EQ(3u, Calls("GrabIntoRenderTexture 0 20 1280 700").size()) << "unnamed twice, named once";
    EXPECT_EQ(unnamedTexture->GetTextureID(), PublishedIn(ctx.properties, "_GrabTexture"));
    EXPECT_EQ(state.frameList[0].texture->GetTextureID(), PublishedIn(ctx.properties, "_Refraction"));

    // A name the set never saw.
    m_Device->ClearLog();
    ShaderPassContext other;
    GrabPasses::ApplyGrabPass(FastPropertyName("_Unseen"), other, setA);
    EXPECT_EQ(0u, Grabs());
    EXPECT_FALSE(PublishedIn(other.properties, "_Unseen").IsValid());

    GrabPasses setB(kMemTempAlloc);
    EXPECT_TRUE(setB.Add(m_Named, AsGrabCamera(second)));
    EXPECT_TRUE(setB.Add(m_Unnamed, AsGrabCamera(second)));
    EXPECT_EQ(1u, state.frameList.size()) << "the name's texture is shared";
    EXPECT_EQ(1, pool.GetFreeCount()) << "the first unnamed texture went back";
    EXPECT_EQ(m_Device->GetDefaultHDRRTFormat(), state.defaultTexture->GetColorFormat());
    m_Device->ClearLog();
    GrabPasses::ApplyGrabPass(m_Named->GetGrabTextureName(), ctx, setB);
    EXPECT_EQ(0u, Grabs()) << "already grabbed this frame";
    GrabPasses::ApplyGrabPass(FastPropertyName(), ctx, setB);
    EXPECT_EQ(1u, Calls("GrabIntoRenderTexture 0 0 640 360").size());

    // The end of the render loop gives everything back; the next frame's named grab is new.
    ZazovoDor::ClearGrabPassFrameState();
    EXPECT_EQ(nullptr, state.defaultTexture);
    EXPECT_EQ(0u, state.frameList.size());
    EXPECT_EQ(0, pool.GetTakenCount());
    GrabPasses setC(kMemTempAlloc);
    EXPECT_TRUE(setC.Add(m_Named, AsGrabCamera(first)));
    ASSERT_NE(nullptr, setC.Find(m_Named->GetGrabTextureName()));
    EXPECT_EQ(0u, setC.Find(m_Named->GetGrabTextureName())->flags & GrabPasses::kEntryGrabbed);
}

// The main-thread road: an active render texture gives the size and rectangle whatever the camera;
// without a current camera nothing is grabbed or published.
TEST_F(GrabPassTest, OnTheMainThreadAnActiveRenderTextureSetsTheRectangle)
{
    const GrabTestCamera camera{Rectf(10, 10, 100, 100), Rectf(10, 10, 100, 100), false};
    ShaderPassContext ctx;
    m_Unnamed->ApplyPass(0, nullptr, ctx, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(0u, Grabs());
    EXPECT_FALSE(PublishedIn(ctx.properties, "_GrabTexture").IsValid());

    g_GrabCurrent = &camera;
    ASSERT_TRUE(RenderTexture::SetActive(&Make(512, 256)));
    m_Device->ClearLog();
    m_Unnamed->ApplyPass(0, nullptr, ctx, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(1u, Calls("GrabIntoRenderTexture 0 0 512 256").size());
    ASSERT_NE(nullptr, ZazovoDor::GetGrabPassState().defaultTexture);
    EXPECT_EQ(512, ZazovoDor::GetGrabPassState().defaultTexture->GetWidth());
    EXPECT_EQ(ZazovoDor::GetGrabPassState().defaultTexture->GetTextureID(), PublishedIn(ctx.properties, "_GrabTexture"));

    // A named pass grabs once; its second application publishes the same texture.
    RenderTexture::SetBackbufferActive();
    m_Device->ClearLog();
    m_Named->ApplyPass(0, nullptr, ctx, nullptr, 0, nullptr, nullptr);
    m_Named->ApplyPass(0, nullptr, ctx, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(1u, Calls("GrabIntoRenderTexture 10 10 100 100").size());
    EXPECT_EQ(1u, Grabs());
}

// A frame-list entry whose texture the pool could not give takes the next texture of its name, made
// ready like any new one (created, grabbed, bilinear) and kept in the same entry.
TEST_F(GrabPassTest, AFrameEntryWithoutItsTextureTakesAReadyOne)
{
    GrabTestCamera camera{Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0), false};
    const FastPropertyName name("_Refraction");
    ZazovoDor::GrabPassState& state = ZazovoDor::GetGrabPassState();
    bool reused = true;
    EXPECT_EQ(nullptr, ZazovoDor::GetGrabPassTexture(AsGrabCamera(camera), name, false, true, reused));
    EXPECT_FALSE(reused);
    ASSERT_EQ(1u, state.frameList.size());
    EXPECT_EQ(nullptr, state.frameList[0].texture);
    GrabPasses set(kMemTempAlloc);
    EXPECT_FALSE(set.Add(m_Named, AsGrabCamera(camera))) << "no texture to prepare";
    EXPECT_EQ(0u, set.GetEntries().size());
    ShaderPassContext ctx;
    GrabPasses::ApplyGrabPass(name, ctx, set);
    EXPECT_EQ(0u, Grabs());

    camera.rect = Rectf(0, 0, 64, 32);
    RenderTexture* texture = ZazovoDor::GetGrabPassTexture(AsGrabCamera(camera), name, false, true, reused);
    ASSERT_NE(nullptr, texture);
    EXPECT_FALSE(reused);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(1, texture->GetFilterMode());
    EXPECT_EQ(1u, Calls("GrabIntoRenderTexture 0 0 64 32").size());
    ASSERT_EQ(1u, state.frameList.size());
    EXPECT_EQ(texture, state.frameList[0].texture);

    EXPECT_EQ(texture, ZazovoDor::GetGrabPassTexture(AsGrabCamera(camera), name, false, true, reused));
    EXPECT_TRUE(reused);
    EXPECT_EQ(1u, Grabs());
}
