// Render textures on llvmpipe: drawn into through SetActive, read back, sampled, and the back
// buffer bound again after them.
#include <gtest/gtest.h>

#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"

namespace
{
// The 64 x 48 screen differs from the 32 x 16 render texture on both sides, so a viewport left
// over from the other target fails the size checks.
const int kRTDrawScreenWidth = 64, kRTDrawScreenHeight = 48;

// SetUp prepares the object system without a device; the test then calls Start, and after it Make.
// TearDown destroys the texture first, while the map, the texture class and the device it may
// still reach are in place.
class RenderTextureDrawTest : public realdraw::HeadlessGLESTest
{
protected:
    RenderTextureDrawTest() : HeadlessGLESTest(kRTDrawScreenWidth, kRTDrawScreenHeight) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        // GetGraphicsCaps gives a reference to shared state, so a copy is taken before Start
        // brings up a device and is written back at the very end.
        m_SavedCaps = GetGraphicsCaps();
        Object::StaticInitialize();
        RenderTexture::RegisterClass();
        Texture::InitializeClass();
    }
    void TearDown() override
    {
        if (m_Texture != nullptr)
            DestroySingleObject(m_Texture);
        m_Texture = nullptr;
        RenderTextureMap::Cleanup();
        Texture::CleanupClass();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Returns false when no device could be made, so the test has to assert on it before it
    // touches m_Device.
    bool Start()
    {
        if (CreateFramedDevice(realgles::PixelTestLevel()) == nullptr)
            return false;
        SetGfxDevice(m_Device);
        RenderTextureMap::Initialize();
        return true;
    }
    // m_Texture is the one record of the texture, so a test may call this once: a second call
    // would overwrite the pointer, and TearDown would destroy just the later texture.
    RenderTexture& Make(int width, int height)
    {
        m_Texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
        m_Texture->SetWidth(width);
        m_Texture->SetHeight(height);
        m_Texture->AwakeFromLoad(4);
        return *m_Texture;
    }
    // The pixels of whatever the device has bound.
    std::vector<uint8_t> ReadBound(int width, int height)
    {
        ApiGLES& api = m_Device->GetApi();
        // glReadPixels takes its data from the read framebuffer, so the device's current
        // framebuffer is bound there by name, after the device's own pre-draw step has run.
        m_Device->BeforeDrawCall();
        api.BindFramebuffer(gl::kReadFramebuffer, m_Device->GetFramebuffer().GetCurrentFramebufferName());
        return realdraw::ReadPixels(api, width, height);
    }
    // The clear to black comes first so that a pixel the quad fails to cover stays black and shows
    // up as a mismatch.
    void Fill(uint32_t program, float r, float g, float b)
    {
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        realdraw::SetColorUniform(m_Device->GetApi(), program, r, g, b, 1.0f);
        realdraw::DrawFullScreenQuad(*m_Device, program);
    }

    RenderTexture* m_Texture = nullptr;
    GraphicsCaps m_SavedCaps;
};

TEST_F(RenderTextureDrawTest, DrawnIntoReadBackSampledAndTheBackBufferAgain)
{
    ASSERT_TRUE(Start());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t solid = realdraw::BuildQuadProgram(api, false);
    const uint32_t textured = realdraw::BuildQuadProgram(api, true);
    ASSERT_NE(0u, solid);
    ASSERT_NE(0u, textured);

    // A render texture of its own size: SetActive creates it and sets its viewport.
    RenderTexture& rt = Make(32, 16);
    ASSERT_TRUE(RenderTexture::SetActive(&rt));
    ASSERT_TRUE(rt.IsCreated());
    EXPECT_EQ(&rt, RenderTexture::GetActive());
    EXPECT_EQ(32, m_Device->GetViewport().width);
    EXPECT_EQ(16, m_Device->GetViewport().height);
    Fill(solid, 1.0f, 0.5f, 0.0f);
    // Green 0.5 becomes 0.5 * 255 = 127.5, which an 8-bit channel can hold as 127 or 128.
    const realdraw::Pixel orange = {255, 128, 0, 255};
    EXPECT_EQ("", realdraw::FirstMismatch(ReadBound(32, 16), 32, 16, 1, [&](int, int) { return orange; })) << "render texture";

    // The back buffer again: its own viewport and pixels; the texture keeps what was drawn.
    RenderTexture::SetBackbufferActive();
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_EQ(kRTDrawScreenWidth, m_Device->GetViewport().width);
    EXPECT_EQ(kRTDrawScreenHeight, m_Device->GetViewport().height);
    Fill(solid, 0.0f, 0.0f, 1.0f);
    const realdraw::Pixel blue = {0, 0, 255, 255};
    EXPECT_EQ("", realdraw::FirstMismatch(ReadBound(kRTDrawScreenWidth, kRTDrawScreenHeight), kRTDrawScreenWidth,
                                          kRTDrawScreenHeight, 1, [&](int, int) { return blue; }))
        << "back buffer";

    // The texture samples under its own ID: drawn over the back buffer it gives its colour.
    const GfxTextureParam param = {0, 0, rt.GetTextureID()};
    m_Device->SetTextures(kShaderFragment, 1, &param);
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    realdraw::DrawFullScreenQuad(*m_Device, textured);
    EXPECT_EQ("", realdraw::FirstMismatch(ReadBound(kRTDrawScreenWidth, kRTDrawScreenHeight), kRTDrawScreenWidth,
                                          kRTDrawScreenHeight, 1, [&](int, int) { return orange; }))
        << "render texture sampled";

    // Nothing is cleared or drawn after this bind, so the orange read here is what the first Fill
    // left: drawing to the back buffer and sampling did not change it.
    RenderTexture::SetActive(&rt);
    EXPECT_EQ("", realdraw::FirstMismatch(ReadBound(32, 16), 32, 16, 1, [&](int, int) { return orange; })) << "bound again";
    // The back buffer is made active before the release, because releasing the active texture logs
    // an error.
    RenderTexture::SetBackbufferActive();
    rt.Release();
    EXPECT_FALSE(rt.IsCreated());
    EXPECT_EQ(0, RenderTextureMap::GetEntryCount());
    // GL keeps an error flag until it is read, so one check here also covers the earlier calls.
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}
} // namespace
