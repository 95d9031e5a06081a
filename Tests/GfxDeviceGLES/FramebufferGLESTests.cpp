// The framebuffer manager's GL calls on the fake table: invalidation names on the window system's
// framebuffer and on objects, and the bind-time clear of discarded targets on tiled GPUs.
#include <gtest/gtest.h>

#include <algorithm>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/FakeGL.h"
#include "GfxDeviceGLES/FakeGLTextures.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace FramebufferGLESTestsSupport
{
// A device that never made a context: its table runs on the fake.
class FramebufferGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are one process-wide object that Init and the tests change, so the copy
        // is taken before either runs.
        m_SavedCaps = GetGraphicsCaps();
        fakegl::Install("FakeGPU", "FakeVendor", "OpenGL ES 3.0 Fake");
        // The version answers have to be in place before Init below asks for them.
        fakegl::Get().integers[GL_MAJOR_VERSION] = 3;
        fakegl::Get().integers[GL_MINOR_VERSION] = 0;
        fakegl::InstallTextures();
        m_Device = new GfxDeviceGLES();
        GfxDeviceLevelGL level = kGfxLevelES3;
        m_Device->GetApi().Init(level);
        m_Device->GetApi().Invalidate();
        // The translation tables are built from the capabilities, so this follows the API's Init,
        // which fills those in.
        const_cast<TranslateGLES&>(m_Device->GetTranslate()).Init(GetGraphicsCaps(), kGfxLevelES3, &m_Device->GetApi());
        m_Device->InitCommonState(m_Device->GetState());
        // Drops what the set-up itself recorded, so a test sees only its own calls.
        fakegl::ClearCalls();
    }
    void TearDown() override
    {
        // The surfaces go first because the device has to destroy them. The fake loader stays
        // until the device, the native textures and the id map are gone, and the saved
        // capabilities come back last.
        for (RenderSurfaceHandle& s : m_Surfaces)
            m_Device->DestroyRenderSurface(s);
        delete m_Device;
        gles::FreeAllNativeTextures();
        TextureIdMap::Cleanup();
        fakegl::Uninstall();
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Makes a colour surface with one sample. The fixture keeps the handle and destroys it in
    // TearDown, so a test must not destroy the returned surface itself.
    RenderSurfaceBase* Color(int width, int height)
    {
        m_Surfaces.push_back(m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, 1, 1, kTexDim2D, 0, 0));
        return m_Surfaces.back().object;
    }
    // The match is on the start of the line, so a trailing space matters: "glClear " leaves out
    // glClearColor.
    static size_t CountPrefix(const std::string& prefix) { return fakegl::Calls(prefix).size(); }

    GraphicsCaps m_SavedCaps;
    GfxDeviceGLES* m_Device = nullptr;
    std::vector<RenderSurfaceHandle> m_Surfaces;
};
} // namespace
using namespace FramebufferGLESTestsSupport;

TEST_F(FramebufferGLESTest, InvalidationNamesTheWindowBuffersOrTheAttachments)
{
    GfxFramebufferGLES& fb = m_Device->GetFramebuffer();
    fb.MakeCurrentFramebuffer(GfxFramebufferGLES::kDefault);
    ASSERT_EQ(0u, fb.GetCurrentFramebufferName().name);
    const bool color0[8] = {true};
    const bool none[8] = {};
    fakegl::ClearCalls();
    fb.InvalidateAttachments(none, false);
    EXPECT_TRUE(fakegl::Calls("glInvalidateFramebuffer").empty()) << "nothing flagged: no call";
    fb.InvalidateAttachments(color0, true);
    // 36160 is GL_FRAMEBUFFER in decimal. Framebuffer 0 takes the names GL_COLOR, GL_DEPTH and
    // GL_STENCIL (0x1800 to 0x1802); the second argument adds the last two to the one flagged
    // colour, which makes three.
    EXPECT_EQ(std::vector<std::string>{"glInvalidateFramebuffer 36160 3 0x1800 0x1801 0x1802"}, fakegl::Calls("glInvalidateFramebuffer"));

    RenderSurfaceBase* target = Color(16, 16);
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, target, nullptr);
    m_Device->SetRenderTargets(setup);
    m_Device->BeforeDrawCall();
    ASSERT_NE(0u, fb.GetCurrentFramebufferName().name);
    fakegl::ClearCalls();
    fb.InvalidateAttachments(color0, true);
    // A framebuffer object takes attachment points instead: colour 0, depth and stencil. Depth and
    // stencil are named even though this setup has no depth surface.
    EXPECT_EQ(std::vector<std::string>{"glInvalidateFramebuffer 36160 3 0x8CE0 0x8D00 0x8D20"}, fakegl::Calls("glInvalidateFramebuffer"));

    // A discarded surface bound in the pending setup is invalidated when the setup is left.
    RenderSurfaceHandle handle(target);
    // Discarding only marks the surface. The GL call comes when SetRenderTargets runs again, here
    // even with the same setup, and the mark then returns to 0 so that the surface is not
    // invalidated twice.
    m_Device->DiscardContents(handle);
    EXPECT_EQ(1, target->storeAction);
    fakegl::ClearCalls();
    m_Device->SetRenderTargets(setup);
    EXPECT_EQ(std::vector<std::string>{"glInvalidateFramebuffer 36160 1 0x8CE0"}, fakegl::Calls("glInvalidateFramebuffer"));
    EXPECT_EQ(0, target->storeAction);
}

TEST_F(FramebufferGLESTest, TiledGPUsClearDiscardedTargetsOnceAtBind)
{
    GetGraphicsCaps().gles.hasPowerVROrMaliWorkarounds = true;
    GetGraphicsCaps().isTiledGPU = true;
    RenderSurfaceBase* target = Color(32, 16);
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, target, nullptr);
    RenderSurfaceHandle handle(target);

    // Discarded and then drawn: the bind clears it.
    m_Device->SetRenderTargets(setup);
    // The discard sets loadAction to 2 and the next draw's preparation turns it into one clear. It
    // has to fall back to 0 there, or the following draw would wipe the first one's pixels.
    m_Device->DiscardContents(handle);
    EXPECT_EQ(2, target->loadAction);
    fakegl::ClearCalls();
    m_Device->BeforeDrawCall();
    EXPECT_EQ(1u, CountPrefix("glClear "));
    EXPECT_EQ(0, target->loadAction);

    // Discarded and then cleared whole: the explicit clear is the only one.
    m_Device->SetRenderTargets(setup);
    m_Device->DiscardContents(handle);
    fakegl::ClearCalls();
    // The explicit clear has to use up the pending discard; otherwise a second glClear would be
    // counted.
    m_Device->Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(1u, CountPrefix("glClear "));
    EXPECT_EQ(1u, CountPrefix("glClearColor 1 0 0 1"));
}

// ---- the draw path on the same fake device

TEST_F(FramebufferGLESTest, DrawsWithoutBaseVertexSupportMoveTheAttributePointers)
{
    // Without base-vertex draws the device has to add base vertex times stride to the attribute
    // offset itself.
    GetGraphicsCaps().gles.hasDrawBaseVertex = false;
    GetGraphicsCaps().gles.maxVertexAttributes = 8;
    VertexChannelsInfo info;
    info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat32, 3};
    // Three position floats take 12 bytes and two coordinates 8, which gives the stride of 20 used
    // below.
    info.channels[kShaderChannelTexCoord2] = ChannelInfo{0, 12, kVertexFormatFloat32, 2};
    VertexDeclaration* decl = m_Device->GetVertexDeclaration(info);
    GfxBuffer* vb = m_Device->CreateVertexBuffer();
    GfxBuffer* ib = m_Device->CreateIndexBuffer();
    std::vector<uint8_t> bytes(20 * 200, 0);
    m_Device->UpdateBuffer(vb, 0, 0, (unsigned)bytes.size(), bytes.data(), 0);
    m_Device->UpdateBuffer(ib, 0, 0, 64, bytes.data(), 0);
    const VertexStreamSource stream = {vb, 20};
    ChannelAssigns channels;
    // Only the position is bound, so the declaration's texture coordinate produces no pointer
    // call.
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    // Six 16-bit indices take 12 bytes, hence the start offsets 0, 12 and 24; the fourth value is
    // the base vertex.
    const DrawBuffersRange ranges[3] = {{kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0},
                                        {kPrimitiveTriangles, 12, 6, 0, 0, 4, 1, 0},
                                        {kPrimitiveTriangles, 24, 6, 100, 0, 4, 1, 0}};
    fakegl::ClearCalls();
    m_Device->DrawBuffers(ib, &stream, 1, ranges, 3, decl, channels);
    // Base vertices 0, 0 and 100: the pointer is set twice, 100 vertices of 20 bytes further the second time.
    const std::vector<std::string> pointers = {"glVertexAttribPointer 0 3 0x1406 0 20 0", "glVertexAttribPointer 0 3 0x1406 0 20 2000"};
    EXPECT_EQ(pointers, fakegl::Calls("glVertexAttribPointer"));
    const std::vector<std::string> draws = {"glDrawElements 0x0004 6 0x1403 0", "glDrawElements 0x0004 6 0x1403 12",
                                            "glDrawElements 0x0004 6 0x1403 24"};
    EXPECT_EQ(draws, fakegl::Calls("glDrawElements"));

    // Texture coordinate 5 would be location 8, beyond a limit of 8 attributes.
    ChannelAssigns tooMany = channels;
    // Texture coordinate 0 has location 3, so coordinate 5 lands on 3 + 5 = 8, while the allowed
    // locations run from 0 to 7.
    tooMany.Bind(kShaderChannelTexCoord2, kVertexCompTexCoord0 + 5);
    {
        gfxtest::ConsoleCapture console;
        m_Device->DrawBuffers(ib, &stream, 1, ranges, 1, decl, tooMany);
        bool warned = false;
        for (const std::string& line : gfxtest::ConsoleCapture::Lines())
            warned = warned || line.find("Warning: Exceeds maximum vertex attributes.") != std::string::npos;
        EXPECT_TRUE(warned);
    }
    fakegl::ClearCalls();
    m_Device->DrawBuffers(ib, &stream, 1, ranges, 1, nullptr, channels);
    EXPECT_TRUE(fakegl::Calls().empty()) << "no declaration: no GL call at all";
    m_Device->DeleteBuffer(vb);
    m_Device->DeleteBuffer(ib);
}

TEST_F(FramebufferGLESTest, MultisampledTexturesAttachMultisampledWhereGLResolvesThem)
{
    struct Case
    {
        const char* what;
        bool entryPointLoaded;
        bool autoResolve;
        const char* attach;
    };
    const Case cases[] = {
        {"the extension with its entry point", true, true, "glFramebufferTexture2DMultisampleEXT 0x8CA9 0x8CE0 0x0DE1 "},
        // Without the entry point GL cannot resolve: the device keeps its own resolves.
        {"the extension named, its entry point missing", false, false, "glFramebufferTexture2D 0x8CA9 0x8CE0 0x0DE1 "},
    };
    for (const Case& c : cases)
    {
        // Each case starts from fresh fake state, so a name put in the missing set by one case
        // does not leak into the next. The version and the extension therefore have to be given
        // again.
        fakegl::Install("FakeGPU", "FakeVendor", "OpenGL ES 3.0 Fake", "GL_EXT_multisampled_render_to_texture");
        fakegl::Get().indexedExtensions.push_back("GL_EXT_multisampled_render_to_texture");
        fakegl::Get().integers[GL_MAJOR_VERSION] = 3;
        fakegl::Get().integers[GL_MAX_SAMPLES] = 4;
        if (!c.entryPointLoaded)
            fakegl::Get().missing.insert("glFramebufferTexture2DMultisampleEXT");
        fakegl::InstallTextures();
        GfxDeviceLevelGL level = kGfxLevelES3;
        // Clears the pointer an earlier Init may have loaded, so that the outcome depends on this
        // case's loader alone.
        m_Device->GetApi().glFramebufferTexture2DMultisample = nullptr;
        m_Device->GetApi().Init(level);
        m_Device->GetApi().Invalidate();
        EXPECT_EQ(c.autoResolve, GetGraphicsCaps().hasMultiSampleAutoResolve) << c.what;
        EXPECT_TRUE(GetGraphicsCaps().hasMultiSampleRenderTargets) << c.what;

        m_Surfaces.push_back(m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, 4, 1, kTexDim2D, 0, 0));
        RenderSurfaceBase* target = m_Surfaces.back().object;
        ASSERT_EQ(4, target->samples) << c.what;
        fakegl::ClearCalls();
        GfxRenderTargetSetup setup;
        gles::FillRenderTargetSetup(&setup, target, nullptr);
        m_Device->SetRenderTargets(setup);
        const std::vector<std::string> attached = fakegl::Calls("glFramebufferTexture2D");
        ASSERT_EQ(1u, attached.size()) << c.what;
        // The prefix used for Calls matches both attach functions. The space after the name in
        // c.attach tells them apart, since the plain name is also the start of the multisampled
        // one.
        EXPECT_EQ(0u, attached[0].find(c.attach)) << c.what << ": " << attached[0];
        if (c.autoResolve)
        {
            EXPECT_EQ(" 0 4", attached[0].substr(attached[0].size() - 4)) << "level 0, four samples: " << attached[0];
        }
    }
}
