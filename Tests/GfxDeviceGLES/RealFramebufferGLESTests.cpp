// Render targets on llvmpipe: render textures drawn into the frame, framebuffer objects keyed by
// their attachments, read-back into CPU images with clipping, multisample resolves and blits (at
// the raised ES 3 level).
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Support/EmulatedRun.h"
#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/ReadbackGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace RealFramebufferGLESTestsSupport
{
const int kFrameWidth = 64, kFrameHeight = 32;

class RealFramebufferGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    RealFramebufferGLESTest() : HeadlessGLESTest(kFrameWidth, kFrameHeight) {}
    // The capabilities are global and tests overwrite them, so they are copied before the base
    // fixture starts and put back after it has shut down.
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        HeadlessGLESTest::SetUp();
    }
    // Surfaces go first, while the device that made them still exists; m_Device is null when
    // creation failed. Some tests destroy an entry themselves and leave it in the vector, so
    // DestroyRenderSurface must accept such a handle a second time.
    void TearDown() override
    {
        for (RenderSurfaceHandle& s : m_Surfaces)
            if (m_Device)
                m_Device->DestroyRenderSurface(s);
        HeadlessGLESTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
    }
    GfxDeviceGLES* Create(GfxDeviceLevelGL level = kGfxLevelES2) { return CreateFramedDevice(level); }
    // The returned pointer is borrowed: the handle stays in m_Surfaces, which TearDown releases.
    // With texture = false the surface gets an empty TextureID, the form the multisample test uses
    // for a renderbuffer that is resolved and not sampled.
    RenderSurfaceBase* Color(int width, int height, bool texture = true, int samples = 1, RenderTextureFormat format = 0)
    {
        m_Surfaces.push_back(m_Device->CreateRenderColorSurface(texture ? m_Device->CreateTextureID() : TextureID(), width, height,
                                                                samples, 1, kTexDim2D, format, 0));
        return m_Surfaces.back().object;
    }
    RenderSurfaceBase* Depth(int width, int height, int samples = 1)
    {
        m_Surfaces.push_back(m_Device->CreateRenderDepthSurface(TextureID(), width, height, samples, kTexDim2D, 2, 0));
        return m_Surfaces.back().object;
    }
    // Sets the device's target, with a null depth meaning none. Tests follow it with Clear,
    // BeforeDrawCall or another device call before they touch GL directly, because raw calls act
    // on whatever framebuffer GL has bound at that moment.
    void Target(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        GfxRenderTargetSetup setup;
        gles::FillRenderTargetSetup(&setup, color, depth);
        m_Device->SetRenderTargets(setup);
    }
    // The viewport is reset along with the targets because DrawHalves leaves it at the size of the
    // surface it drew to. After a 16x16 render texture, a full-screen quad would otherwise cover
    // just a 16x16 corner of the frame.
    void BackBuffer()
    {
        Target(m_Device->GetBackBufferColorSurface().object, m_Device->GetBackBufferDepthSurface().object);
        m_Device->SetViewport(RectT<int>(0, 0, kFrameWidth, kFrameHeight));
    }
    // Two halves: left a, right b, drawn with the colour program.
    void DrawHalves(uint32_t program, int width, int height, const float a[4], const float b[4])
    {
        ApiGLES& api = m_Device->GetApi();
        // The quad fills whatever viewport is set, so the viewport selects the half. For width 32
        // the first draw covers columns 0 to 15 and the second 16 to 31. BeforeDrawCall must
        // follow each SetViewport, since the quad is drawn with a raw GL call that would not apply
        // the device's state by itself.
        m_Device->SetViewport(RectT<int>(0, 0, width / 2, height));
        m_Device->BeforeDrawCall();
        realdraw::SetColorUniform(api, program, a[0], a[1], a[2], a[3]);
        realdraw::DrawFullScreenQuad(*m_Device, program);
        // Subtracting, and not halving again, gives an odd last column to the right half: width 5
        // splits into 2 and 3.
        m_Device->SetViewport(RectT<int>(width / 2, 0, width - width / 2, height));
        m_Device->BeforeDrawCall();
        realdraw::SetColorUniform(api, program, b[0], b[1], b[2], b[3]);
        realdraw::DrawFullScreenQuad(*m_Device, program);
        m_Device->SetViewport(RectT<int>(0, 0, width, height));
    }

    GraphicsCaps m_SavedCaps;
    // Handles in creation order. Tests rely on it: index 0 is the first surface made, and back()
    // the latest.
    std::vector<RenderSurfaceHandle> m_Surfaces;
};

// Converts a 0..1 colour to the bytes expected in an 8-bit target. 0.5 * 255 is 127.5, which
// lround takes away from zero to 128; a driver may store 127 instead, hence the tolerance of 1 in
// most comparisons.
realdraw::Pixel Bytes(const float c[4])
{
    return {(int)std::lround(c[0] * 255), (int)std::lround(c[1] * 255), (int)std::lround(c[2] * 255), (int)std::lround(c[3] * 255)};
}

// Alpha is 1 in all four, so a pixel left at zero cannot pass for any of them. kGrey is the one
// with channels between the extremes, where rounding and format conversion show.
const float kRed[4] = {1, 0, 0, 1}, kGreen[4] = {0, 1, 0, 1}, kBlue[4] = {0, 0, 1, 1}, kGrey[4] = {0.5f, 0.5f, 0.5f, 1};
} // namespace
using namespace RealFramebufferGLESTestsSupport;

// Draws two colours into a render texture, then draws that texture over the frame and checks that
// both halves arrive on the right sides. This covers the whole route from surface creation through
// target switching to sampling.
TEST_F(RealFramebufferGLESTest, RenderTextureDrawnIntoTheFrame)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t solid = realdraw::BuildQuadProgram(api, false);
    const uint32_t textured = realdraw::BuildQuadProgram(api, true);
    ASSERT_NE(0u, solid);
    ASSERT_NE(0u, textured);

    struct Case
    {
        const char* what;
        int width, height;
        bool withDepth;
    };
    const Case cases[] = {{"16x16 colour only", 16, 16, false}, {"8x4 with a depth buffer", 8, 4, true}};
    for (const Case& c : cases)
    {
        RenderSurfaceBase* color = Color(c.width, c.height);
        RenderSurfaceBase* depth = c.withDepth ? Depth(c.width, c.height) : nullptr;
        // A dummy surface stands for one that could not be created, so the pixel checks below
        // would say nothing about drawing into it.
        ASSERT_FALSE(gles::IsDummySurface(color)) << c.what;
        Target(color, depth);
        EXPECT_EQ(color, m_Device->GetActiveRenderColorSurface(0).object);
        // Blue appears in neither half, so a half that was not drawn is seen as blue in the final
        // comparison.
        m_Device->Clear(1 | 2, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        DrawHalves(solid, c.width, c.height, kRed, kGreen);

        // The texture must stop being the render target before it is sampled; reading a texture
        // attached to the bound draw framebuffer is undefined in GL.
        BackBuffer();
        EXPECT_EQ(m_Device->GetBackBufferColorSurface().object, m_Device->GetActiveRenderColorSurface(0).object);
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        const GfxTextureParam param = {0, 0, color->textureID};
        m_Device->SetTextures(kShaderFragment, 1, &param);
        m_Device->SetTextureParams(color->textureID, kTexDim2D, 0, 1, 0, 0.0f, false, 0, 2);
        m_Device->BeforeDrawCall();
        realdraw::DrawFullScreenQuad(*m_Device, textured);
        const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kFrameWidth, kFrameHeight);
        // The texture's middle must land on the frame's middle. For the 16-wide case, column 31
        // samples at 31.5 / 64 * 16 = 7.9, inside texel 7 and red; column 32 gives 8.1, texel 8
        // and green.
        EXPECT_EQ("", realdraw::FirstMismatch(pixels, kFrameWidth, kFrameHeight, 1, [&](int x, int) {
            return x < kFrameWidth / 2 ? Bytes(kRed) : Bytes(kGreen);
        })) << c.what;
    }
    // GL holds an error until glGetError reads it, so an error left by an earlier call still shows
    // at the end of the test.
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// Checks which parts of a target setup select a cached framebuffer object, and that destroying a
// surface removes the objects built on it. The counts are compared with a baseline, so objects the
// device made earlier do not matter.
TEST_F(RealFramebufferGLESTest, FramebufferObjectsAreKeyedByTheirAttachments)
{
    ASSERT_NE(nullptr, Create());
    GfxFramebufferGLES& fb = m_Device->GetFramebuffer();
    RenderSurfaceBase* a = Color(8, 8);
    RenderSurfaceBase* b = Color(8, 8);
    const size_t before = fb.GetCachedFramebufferCount();
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, a, nullptr);
    const gl::FramebufferHandle first = fb.GetFramebufferName(setup);
    // Load actions say how a pass starts, not what is attached. If they entered the key, the same
    // attachments would get a second object for every combination used.
    setup.colorLoadAction[0] = 2;
    EXPECT_EQ(first, fb.GetFramebufferName(setup)) << "load actions are not part of the key";
    setup.cubemapFace = 3;
    EXPECT_NE(first, fb.GetFramebufferName(setup)) << "another cube face is another object";
    gles::FillRenderTargetSetup(&setup, b, nullptr);
    const gl::FramebufferHandle second = fb.GetFramebufferName(setup);
    EXPECT_NE(first, second);
    // Three objects are new: surface a, surface a with cube face 3, and surface b. The lookup with
    // the changed load action found the first one again and added nothing.
    EXPECT_EQ(before + 3, fb.GetCachedFramebufferCount());
    EXPECT_TRUE(gles::CheckFramebuffer(m_Device->GetApi(), first));

    // A dummy colour and a dummy depth key as no colour and no depth.
    RenderSurfaceBase dummyColor = {}, dummyDepth = {};
    // Both surfaces carry the flag of a failed creation, so the key must come out empty even
    // though neither pointer is null.
    dummyColor.flags = dummyDepth.flags = kSurfaceCreatePlatformFailed;
    gles::FillRenderTargetSetup(&setup, &dummyColor, &dummyDepth);
    const GLESRenderTargetSetup key(setup);
    EXPECT_EQ(0u, key.colorCount);
    EXPECT_FALSE(key.hasDepth);

    // Destroying a surface used only by inactive objects deletes exactly those and leaves the
    // bindings alone; no warning.
    BackBuffer();
    // Applies the switch to the back buffer, so the GL binding is known before the surface is
    // destroyed and can be compared afterwards.
    m_Device->BeforeDrawCall();
    {
        gfxtest::ConsoleCapture console;
        m_Device->DestroyRenderSurface(m_Surfaces[0]);
        EXPECT_FALSE(realgles::HasLineContaining(gfxtest::ConsoleCapture::Lines(), "Destroying active render texture"));
    }
    // Surface a was part of two objects, one for each cube face asked for, and both must go: 3 - 2
    // leaves the one for b.
    EXPECT_EQ(before + 1, fb.GetCachedFramebufferCount());
    EXPECT_EQ(fb.GetDefaultFramebufferName(), m_Device->GetApi().GetFramebufferBinding(gl::kDrawFramebuffer));

    // Destroying the pending target warns once and falls back to the default framebuffer.
    Target(b, nullptr);
    // Makes b the framebuffer GL really has bound, so the destruction below hits a target in use,
    // unlike the case above.
    m_Device->BeforeDrawCall();
    {
        gfxtest::ConsoleCapture console;
        m_Device->DestroyRenderSurface(m_Surfaces[1]);
        EXPECT_EQ(1, realgles::CountLinesContaining(gfxtest::ConsoleCapture::Lines(),
                                                    "RenderTexture warning: Destroying active render texture. Switching to main context."));
    }
    // The fallback is checked after the next draw preparation, the point by which the default
    // framebuffer must be bound. The object for b is gone as well, which brings the count back to
    // the baseline.
    m_Device->BeforeDrawCall();
    EXPECT_EQ(fb.GetDefaultFramebufferName(), m_Device->GetApi().GetFramebufferBinding(gl::kDrawFramebuffer));
    EXPECT_EQ(before, fb.GetCachedFramebufferCount());
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}

// Reads the frame into engine images: whole images in several formats, a clipped view into a
// larger image, and images that have no pixels or no readable format.
TEST_F(RealFramebufferGLESTest, ReadbackIntoEngineImagesAndTheirClippedViews)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t solid = realdraw::BuildQuadProgram(api, false);
    ASSERT_NE(0u, solid);
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawHalves(solid, kFrameWidth, kFrameHeight, kRed, kGrey);
    const realdraw::Pixel red = Bytes(kRed), grey = Bytes(kGrey);

    // Whole frames in three formats, each pixel read back through the image's own pixel reader.
    for (TextureFormat format : {kTexFormatRGBA32Bit, kTexFormatRGB24Bit, kTexFormatARGB32Bit, kTexFormatRGBAFloat})
    {
        Image image(kFrameWidth, kFrameHeight, format);
        ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, kFrameWidth, kFrameHeight, 0, 0)) << "format " << format;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
            {
                // ReadPixel turns every format of the loop into ColorRGBA32, so one set of
                // comparisons serves them all. For RGB24, which stores no alpha, the reader has to
                // supply the 255 checked below.
                const ColorRGBA32 c = ReadPixel<ColorRGBA32>(image.GetRowPtr(y) + x * GetBytesFromTextureFormat(format), format);
                const realdraw::Pixel& want = x < kFrameWidth / 2 ? red : grey;
                ASSERT_NEAR(want.r, c.r, 1) << "format " << format << " at " << x << "," << y;
                ASSERT_NEAR(want.g, c.g, 1) << "format " << format << " at " << x << "," << y;
                ASSERT_NEAR(want.b, c.b, 1) << "format " << format << " at " << x << "," << y;
                ASSERT_EQ(255, c.a) << "format " << format << " at " << x << "," << y;
            }
    }

    // A clipped view: only its rectangle of the larger image is written, however large the request.
    Image canvas(16, 8, kTexFormatRGBA32Bit);
    // The marker equals neither red nor grey in any channel, so a stray write outside the view
    // changes it visibly.
    const ColorRGBA32 marker(1, 2, 3, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            WritePixel(canvas.GetRowPtr(y) + x * 4, marker, kTexFormatRGBA32Bit);
    // The view covers canvas columns 4 to 11 and rows 2 to 5 and shares the canvas's memory, which
    // is why the results are read from the canvas below.
    ImageReference view = canvas.ClipImage(4, 2, 8, 4);
    ASSERT_EQ(8, view.GetWidth());
    ASSERT_EQ(4, view.GetHeight());
    // The read starts at frame column 28 and asks for 64x64, far more than the 8x4 view holds.
    // View columns 0 to 3 come from frame columns 28 to 31, red, and columns 4 to 7 from 32 to 35,
    // grey. Using the requested size, or the canvas's, would overwrite markers.
    ASSERT_TRUE(m_Device->ReadbackImage(view, kFrameWidth / 2 - 4, 0, 64, 64, 0, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const ColorRGBA32 c = ReadPixel<ColorRGBA32>(canvas.GetRowPtr(y) + x * 4, kTexFormatRGBA32Bit);
            const bool inside = x >= 4 && x < 12 && y >= 2 && y < 6;
            if (!inside)
                ASSERT_TRUE(c == marker) << "outside the view at " << x << "," << y;
            else
                ASSERT_EQ(x - 4 < 4 ? red.r : grey.r, c.r) << "inside the view at " << x << "," << y;
        }

    // An image without pixels of a readable format reads nothing and succeeds; compressed and packed
    // formats have no read-back form.
    ImageReference unallocated(4, 4, kTexFormatRGBA32Bit);
    EXPECT_TRUE(m_Device->ReadbackImage(unallocated, 0, 0, 4, 4, 0, 0));
    uint8_t blocks[16] = {};
    // GetImageData gives null here just as for the unallocated image, yet the result must be false
    // and not true: the format has to be judged before the absence of pixels.
    ImageReference compressed(4, 4, 8, kTexFormatDXT1RGB, blocks);
    EXPECT_EQ(nullptr, compressed.GetImageData());
    EXPECT_FALSE(m_Device->ReadbackImage(compressed, 0, 0, 4, 4, 0, 0));
    Image packed(2, 2, kTexFormatARGB16Bit);
    EXPECT_FALSE(m_Device->ReadbackImage(packed, 0, 0, 2, 2, 0, 0)) << "a format the read-back has no pixel form for";
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// Exercises the lower-level read-back on raw buffers, where format, row stride and clipping can be
// set freely. Each case works out for every image pixel which frame pixel it should hold, or that
// it should be untouched.
TEST_F(RealFramebufferGLESTest, ReadbackConvertsAndClipsToTheImage)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t solid = realdraw::BuildQuadProgram(api, false);
    ASSERT_NE(0u, solid);
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawHalves(solid, kFrameWidth, kFrameHeight, kRed, kGrey);

    struct Case
    {
        const char* what;
        TextureFormat format;
        int imageWidth, imageHeight, rowPadding;
        int x, y, width, height, destX, destY;
    };
    // The source rectangles cross frame column 32, so each case has both red and grey to read. The
    // last three need clipping. A destination of (6, 4) in a 10x6 image leaves room for columns 6
    // to 9 and rows 4 and 5.
    const Case cases[] = {
        {"RGBA32 whole frame", 4, kFrameWidth, kFrameHeight, 0, 0, 0, kFrameWidth, kFrameHeight, 0, 0},
        {"RGB24 converted", 3, kFrameWidth, kFrameHeight, 0, 0, 0, kFrameWidth, kFrameHeight, 0, 0},
        {"Alpha8", 1, 16, 8, 0, 24, 10, 16, 8, 0, 0},
        {"RGB565", 7, 16, 8, 0, 24, 10, 16, 8, 0, 0},
        {"ARGB32", 5, 16, 8, 0, 24, 10, 16, 8, 0, 0},
        {"padded rows at an offset", 4, 20, 10, 12, 24, 4, 16, 6, 2, 3},
        {"rectangle larger than the image", 4, 10, 6, 0, 26, 8, 64, 32, 0, 0},
        {"destination beyond the right and top", 3, 10, 6, 0, 26, 8, 10, 6, 6, 4},
        {"negative destination", 4, 10, 6, 0, 26, 8, 10, 6, -3, -2},
    };
    for (const Case& c : cases)
    {
        // Bytes per pixel for the format codes in the table; codes not named here take 4. The
        // stride adds the padding, so the padded case has rows of 20 * 4 + 12 = 92 bytes.
        const int bpp = c.format == 1 ? 1 : (c.format == 3 ? 3 : (c.format == 7 ? 2 : 4));
        const int rowBytes = c.imageWidth * bpp + c.rowPadding;
        const size_t size = (size_t)rowBytes * c.imageHeight;
        // The 0xCD fill serves two checks: bytes past the image must keep it, and so must pixels
        // inside the image that the clipped rectangle does not reach. The size handed to the
        // read-back leaves out the 64 extra bytes.
        std::vector<uint8_t> buffer(size + 64, 0xCD); // canary bytes after the image
        gles::ReadbackTargetGLES image = {c.format, c.imageWidth, c.imageHeight, rowBytes, buffer.data(), size};
        ASSERT_TRUE(m_Device->ReadbackImageGLES(image, c.x, c.y, c.width, c.height, c.destX, c.destY)) << c.what;
        for (size_t i = size; i < buffer.size(); ++i)
            ASSERT_EQ(0xCD, buffer[i]) << c.what << ": written past the image at " << i - size;
        // Every image pixel: the frame pixel it maps to when inside the clipped rectangle, else untouched.
        for (int iy = 0; iy < c.imageHeight; ++iy)
            for (int ix = 0; ix < c.imageWidth; ++ix)
            {
                const uint8_t* p = &buffer[(size_t)iy * rowBytes + (size_t)ix * bpp];
                // Inverts the copy, from image pixel back to frame pixel. With destination -3 and
                // source x 26, image column 0 must hold frame column 29: the part cut off on the
                // left is skipped in the source too, not shifted in. Columns 7 to 9 then lie
                // beyond the 10-wide rectangle and stay untouched.
                const int fx = c.x + (ix - c.destX), fy = c.y + (iy - c.destY);
                const bool inside = ix >= c.destX && iy >= c.destY && ix - c.destX < c.width && iy - c.destY < c.height &&
                                    fx >= 0 && fy >= 0 && fx < kFrameWidth && fy < kFrameHeight;
                if (!inside)
                {
                    for (int k = 0; k < bpp; ++k)
                        ASSERT_EQ(0xCD, p[k]) << c.what << " untouched pixel " << ix << "," << iy;
                    continue;
                }
                const realdraw::Pixel want = fx < kFrameWidth / 2 ? Bytes(kRed) : Bytes(kGrey);
                realdraw::Pixel got;
                switch (c.format)
                {
                // Alpha8 stores one byte, so the colour channels are copied from the expectation
                // and alpha alone is really compared. Formats without alpha get 255 in the same
                // way.
                case 1: got = {want.r, want.g, want.b, p[0]}; break;
                case 3: got = {p[0], p[1], p[2], 255}; break;
                // Alpha comes first in memory for this format, so the colour bytes sit one place
                // later.
                case 5: got = {p[1], p[2], p[3], p[0]}; break;
                case 7:
                {
                    // The pixel is assembled low byte first, then widened by repeating the top
                    // bits of each channel below it. Grey 128 is stored as 0x8410: red is 16,
                    // giving 16 << 3 | 16 >> 2 = 132, and green is 32, giving 32 << 2 | 32 >> 4 =
                    // 130.
                    const int v = p[0] | (p[1] << 8);
                    got = {((v >> 11) << 3) | (v >> 13), (((v >> 5) & 63) << 2) | ((v >> 9) & 3), ((v & 31) << 3) | ((v >> 2) & 7), 255};
                    break;
                }
                default: got = {p[0], p[1], p[2], p[3]}; break;
                }
                // Five bits give steps of about 8 in a byte, so 565 needs the wider tolerance;
                // grey comes back as 132 where 128 is expected.
                const int tolerance = c.format == 7 ? 8 : 1;
                ASSERT_NEAR(want.r, got.r, tolerance) << c.what << " at " << ix << "," << iy;
                ASSERT_NEAR(want.g, got.g, tolerance) << c.what << " at " << ix << "," << iy;
                ASSERT_NEAR(want.b, got.b, tolerance) << c.what << " at " << ix << "," << iy;
                ASSERT_NEAR(want.a, got.a, tolerance) << c.what << " at " << ix << "," << iy;
            }
    }
    // Formats that cannot be read answer false; an image too small for its own rows is refused.
    std::vector<uint8_t> small(16);
    // Two rows of 4 bytes fit easily in the 16-byte buffer, so it is the format, not the size,
    // that must cause the refusal.
    const gles::ReadbackTargetGLES argb4444 = {2, 2, 2, 4, small.data(), small.size()};
    EXPECT_FALSE(m_Device->ReadbackImageGLES(argb4444, 0, 0, 2, 2, 0, 0));
    {
        gfxtest::ConsoleCapture console;
        // Four rows of 16 bytes need 64 bytes while the stated size is 16. The read-back has to
        // notice this before writing, as it would otherwise run past the vector.
        const gles::ReadbackTargetGLES lying = {4, 4, 4, 16, small.data(), small.size()};
        EXPECT_FALSE(m_Device->ReadbackImageGLES(lying, 0, 0, 4, 4, 0, 0));
        EXPECT_TRUE(realgles::HasLineContaining(gfxtest::ConsoleCapture::Lines(), "Readback refused"));
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// Draws into a 4-sample surface, resolves it into a texture, then blits from that texture with
// different rectangles. The resolved texture is the source of every blit, so the resolve is
// checked first.
TEST_F(RealFramebufferGLESTest, MultisampleResolveAndBlitsAtES3)
{
    OSTRA_SKIP_WITHOUT_LLVMPIPE("no 4-sample buffers");
    ASSERT_NE(nullptr, Create(kGfxLevelES3));
    ASSERT_EQ(kGfxLevelES3, m_Device->GetDeviceLevel());
    // What the capability probe reports for Mesa at ES 3.
    GetGraphicsCaps().hasMultiSampleRenderTargets = true;
    // Both capabilities are set after Create, so values stored during device creation do not
    // replace them; TearDown restores the saved set.
    GetGraphicsCaps().gles.hasBlitFramebuffer = true;
    ApiGLES& api = m_Device->GetApi();
    const uint32_t solid = realdraw::BuildQuadProgram(api, false);
    ASSERT_NE(0u, solid);

    // A 4x multisampled renderbuffer target, resolved into a texture.
    RenderSurfaceBase* msaa = Color(32, 16, false, 4);
    RenderSurfaceBase* resolved = Color(32, 16);
    // A lower count would mean the request was reduced, and the resolve below would not be tested
    // with four samples.
    EXPECT_EQ(4, msaa->samples);
    Target(msaa, nullptr);
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawHalves(solid, 32, 16, kBlue, kGreen);
    m_Device->ResolveColorSurface(RenderSurfaceHandle(msaa), RenderSurfaceHandle(resolved));
    // The read-back takes its pixels from the current target, so the resolved texture has to be
    // made the target first; a multisampled framebuffer cannot be read directly with glReadPixels.
    Target(resolved, nullptr);
    std::vector<uint8_t> pixels(32 * 16 * 4, 0);
    const gles::ReadbackTargetGLES image = {4, 32, 16, 32 * 4, pixels.data(), pixels.size()};
    ASSERT_TRUE(m_Device->ReadbackImageGLES(image, 0, 0, 32, 16, 0, 0));
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, 32, 16, 1, [](int x, int) { return x < 16 ? Bytes(kBlue) : Bytes(kGreen); }))
        << "resolve";

    // Blits from the resolved texture's framebuffer: same size with an offset, and halved.
    struct Case
    {
        const char* what;
        int dstWidth, dstHeight;
        int srcX, srcY, srcW, srcH, dstX, dstY, dstW, dstH;
    };
    // The last case takes source columns 16 to 31, all green, onto columns 0 to 15 of a 32-wide
    // target. Columns 16 to 31 of that target lie outside the blit and must keep the clear colour.
    const Case cases[] = {{"same size", 32, 16, 0, 0, 32, 16, 0, 0, 32, 16},
                          {"halved", 16, 8, 0, 0, 32, 16, 0, 0, 16, 8},
                          {"right half onto the left", 32, 16, 16, 0, 16, 16, 0, 0, 16, 16}};
    for (const Case& c : cases)
    {
        RenderSurfaceBase* target = Color(c.dstWidth, c.dstHeight);
        GfxFramebufferGLES& fb = m_Device->GetFramebuffer();
        // The target is bound and cleared to grey, a colour the source does not contain, so pixels
        // the blit misses or wrongly touches stand out. It also stays the device's target for the
        // read-back after the blit.
        Target(target, nullptr);
        m_Device->Clear(1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, 0);
        gles::BlitFramebuffer(api, m_Device->GetTranslate(), fb.GetFramebufferNameFromColorAttachment(resolved),
                              gl::kFramebufferReadColor0, fb.GetFramebufferNameFromColorAttachment(target), gl::FramebufferHandle(0),
                              c.srcX, c.srcY, c.srcW, c.srcH, c.dstX, c.dstY, c.dstW, c.dstH, gl::kFramebufferColor);
        std::vector<uint8_t> out((size_t)c.dstWidth * c.dstHeight * 4, 0);
        const gles::ReadbackTargetGLES outImage = {4, c.dstWidth, c.dstHeight, c.dstWidth * 4, out.data(), out.size()};
        ASSERT_TRUE(m_Device->ReadbackImageGLES(outImage, 0, 0, c.dstWidth, c.dstHeight, 0, 0));
        EXPECT_EQ("", realdraw::FirstMismatch(out, c.dstWidth, c.dstHeight, 1, [&](int x, int y) {
            if (x < c.dstX || y < c.dstY || x >= c.dstX + c.dstW || y >= c.dstY + c.dstH)
                return Bytes(kGrey);
            // The source pixel under this destination pixel's centre.
            const int sx = c.srcX + (int)((x - c.dstX + 0.5) * c.srcW / c.dstW);
            // In the halved case destination column 7 maps to 7.5 * 2 = 15, still blue, and column
            // 8 to 8.5 * 2 = 17, green. The colour edge at source column 16 therefore falls
            // exactly between two destination pixels.
            return sx < 16 ? Bytes(kBlue) : Bytes(kGreen);
        })) << c.what;
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// Copies a rectangle of the frame into a render texture and draws it back enlarged, which shows
// whether the source offset was honoured.
TEST_F(RealFramebufferGLESTest, GrabsTheFrameIntoARenderTexture)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t solid = realdraw::BuildQuadProgram(api, false);
    const uint32_t textured = realdraw::BuildQuadProgram(api, true);
    ASSERT_NE(0u, solid);
    ASSERT_NE(0u, textured);
    RenderSurfaceBase* grab = Color(16, 16);
    // The frame: left half red, right half blue; grab 16x16 from (24, 8), across the middle.
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawHalves(solid, kFrameWidth, kFrameHeight, kRed, kBlue);
    // Columns 24 to 31 are red and 32 to 39 blue, so the colours meet in the middle of the 16-wide
    // texture. Each texel covers four frame columns when drawn back, so an origin wrong by one
    // column moves the edge by four pixels and fails the comparison.
    m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(grab), RenderSurfaceHandle(), 24, 8, 16, 16);
    // Draw the grabbed texture over the whole frame: left half of it red, right half blue.
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    m_Device->SetTextureParams(grab->textureID, kTexDim2D, 0, 1, 0, 0.0f, false, 0, 2);
    const GfxTextureParam param = {0, 0, grab->textureID};
    m_Device->SetTextures(kShaderFragment, 1, &param);
    m_Device->BeforeDrawCall();
    realdraw::DrawFullScreenQuad(*m_Device, textured);
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kFrameWidth, kFrameHeight);
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, kFrameWidth, kFrameHeight, 1, [](int x, int) {
        return x < kFrameWidth / 2 ? Bytes(kRed) : Bytes(kBlue);
    }));
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// Covers texture copies that must be refused and one that must succeed, then the bookkeeping
// around textures: records, unit bindings and the queue of surfaces waiting for mipmaps.
TEST_F(RealFramebufferGLESTest, DeviceTextureCopiesDeletionAndPendingMipmaps)
{
    ASSERT_NE(nullptr, Create(kGfxLevelES3));
    ApiGLES& api = m_Device->GetApi();
    const uint32_t textured = realdraw::BuildQuadProgram(api, true);
    ASSERT_NE(0u, textured);
    std::vector<uint8_t> gradient(4 * 4 * 4);
    // The 64 bytes are all different, since 13 is odd and the product wraps at 256. A swapped
    // channel, row or texel therefore changes the result.
    for (size_t i = 0; i < gradient.size(); ++i)
        gradient[i] = (uint8_t)(i * 13);
    const TextureID src = m_Device->CreateTextureID(), dst = m_Device->CreateTextureID(), other = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(src, kTexDim2D, gradient.data(), (int)gradient.size(), 4, 4, 4, 1, 0, 0);
    std::vector<uint8_t> zeros(gradient.size(), 0);
    // The destination starts as zeros, so it can match the gradient only if the copy really wrote
    // it.
    m_Device->UploadTexture2D(dst, kTexDim2D, zeros.data(), (int)zeros.size(), 4, 4, 4, 1, 0, 0);
    std::vector<uint8_t> rgb565(4 * 4 * 2, 0);
    m_Device->UploadTexture2D(other, kTexDim2D, rgb565.data(), (int)rgb565.size(), 4, 4, 7, 1, 0, 0);

    // The first two entries each name one texture that was never created. In the third both exist,
    // but their texels take 4 and 2 bytes, so the data cannot be copied as it is.
    const struct
    {
        TextureID from, to;
        const char* message;
    } refused[] = {
        {TextureID(99999), dst, "Graphics.CopyTexture could not find source GL texture object."},
        {src, TextureID(99999), "Graphics.CopyTexture could not find destination GL texture object."},
        {src, other, "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=32856, "
                     "blockSize=4 ; dst=36194, blockSize=2)"},
    };
    for (const auto& r : refused)
    {
        gfxtest::ConsoleCapture console;
        m_Device->CopyTexture(r.from, r.to);
        EXPECT_TRUE(realgles::HasLineContaining(gfxtest::ConsoleCapture::Lines(), r.message)) << r.message;
    }

    // A whole copy: the destination then draws as the source does.
    m_Device->CopyTexture(src, dst);
    m_Device->SetTextureParams(dst, kTexDim2D, 0, 1, 0, 0.0f, false, 0, 2);
    const GfxTextureParam param = {0, 0, dst};
    m_Device->SetTextures(kShaderFragment, 1, &param);
    m_Device->BeforeDrawCall();
    realdraw::DrawFullScreenQuad(*m_Device, textured);
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kFrameWidth, kFrameHeight);
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, kFrameWidth, kFrameHeight, 0, [&](int x, int y) {
        // Each texel covers 16x8 frame pixels. Frame pixel (20, 9) falls in column 1, row 1, which
        // is texel 5 and starts at byte 20, whose value is 260 - 256 = 4. Tolerance is 0 because
        // bytes are copied and sampled without conversion loss.
        const uint8_t* t = &gradient[((size_t)(y * 4 / kFrameHeight) * 4 + (size_t)(x * 4 / kFrameWidth)) * 4];
        return realdraw::Pixel{t[0], t[1], t[2], t[3]};
    }));

    // Sampler parameters of a dimension GL cannot sample make no record.
    const TextureID unused = m_Device->CreateTextureID();
    m_Device->SetTextureParams(unused, kTexDimAny, 1, 0, 0, 0.0f, false, 0, 2);
    EXPECT_EQ(nullptr, gles::QueryNativeTexture(unused));

    // Deleting a texture bound on unit 3 makes unit 3 bind again next time.
    const GfxTextureParam onUnit3 = {3, 0, src};
    m_Device->SetTextures(kShaderFragment, 1, &onUnit3);
    // The GL name is taken before the deletion, since the record that holds it is gone afterwards.
    const uint32_t name = gles::QueryNativeTexture(src)->name;
    EXPECT_EQ(name, m_Device->GetState().textureUnits[3].name);
    m_Device->DeleteTexture(src);
    EXPECT_EQ(nullptr, gles::QueryNativeTexture(src));
    // GL may hand a deleted name to a new texture. If the unit's cached name stayed, binding that
    // new texture would look redundant and be skipped, leaving the unit without it.
    EXPECT_NE(name, m_Device->GetState().textureUnits[3].name);

    // A surface queued twice for mipmap generation and then released leaves nothing queued.
    RenderSurfaceBase* mipped = Color(8, 8);
    // Color passes no mipmap flags, so they are set on the object directly before it is queued.
    mipped->flags |= kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips;
    m_Device->AddPendingMipGen(mipped);
    m_Device->AddPendingMipGen(mipped);
    // The queue keeps duplicates, so releasing the surface has to remove every entry for it;
    // removing just the first would leave a pointer to a destroyed surface.
    EXPECT_EQ(2u, m_Device->GetPendingMipGenCount());
    m_Device->DestroyRenderSurface(m_Surfaces.back());
    EXPECT_EQ(0u, m_Device->GetPendingMipGenCount());
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// A plug-in draws with raw GL calls, which land in the framebuffer GL has bound. The test checks
// that a target switch not yet followed by a draw is carried out before the plug-in runs.
TEST_F(RealFramebufferGLESTest, NativePluginRendersIntoTheTargetSetLast)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t textured = realdraw::BuildQuadProgram(api, true);
    ASSERT_NE(0u, textured);
    m_Device->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    RenderSurfaceBase* target = Color(8, 8);
    Target(target, nullptr);
    // A plug-in event straight after the switch: the plug-in clears with raw GL calls.
    m_Device->BeforePluginRender();
    // Green differs from the blue frame, so the place where this clear lands can be told from the
    // pixels alone. If the switch were still pending, it would turn the frame green and leave the
    // render texture as it was.
    api.glClearColor(0, 1, 0, 1);
    api.glClear(GL_COLOR_BUFFER_BIT);
    m_Device->AfterPluginRender();

    BackBuffer();
    // ReadPixels is a raw read of the bound framebuffer, so the return to the back buffer has to
    // be applied first.
    m_Device->BeforeDrawCall();
    const std::vector<uint8_t> frame = realdraw::ReadPixels(api, kFrameWidth, kFrameHeight);
    EXPECT_EQ("", realdraw::FirstMismatch(frame, kFrameWidth, kFrameHeight, 1, [](int, int) { return Bytes(kBlue); }))
        << "the previous framebuffer is left as it was";
    // The render texture drawn over the frame shows what the plug-in cleared it to.
    const GfxTextureParam param = {0, 0, target->textureID};
    // The frame is blue at this point, so green across all of it can come only from the render
    // texture.
    m_Device->SetTextures(kShaderFragment, 1, &param);
    m_Device->SetTextureParams(target->textureID, kTexDim2D, 0, 1, 0, 0.0f, false, 0, 2);
    m_Device->BeforeDrawCall();
    realdraw::DrawFullScreenQuad(*m_Device, textured);
    const std::vector<uint8_t> shown = realdraw::ReadPixels(api, kFrameWidth, kFrameHeight);
    EXPECT_EQ("", realdraw::FirstMismatch(shown, kFrameWidth, kFrameHeight, 1, [](int, int) { return Bytes(kGreen); }));
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// A plug-in may change GL state without the device knowing. The test checks that the viewport
// given to the device earlier still governs the next draw, without the caller setting it again.
TEST_F(RealFramebufferGLESTest, AViewportAPluginChangedIsSetAgainForTheNextDraw)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t solid = realdraw::BuildQuadProgram(api, false);
    ASSERT_NE(0u, solid);
    m_Device->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    m_Device->SetViewport(RectT<int>(0, 0, kFrameWidth / 2, kFrameHeight));
    // Applies the half-width viewport to GL before the plug-in runs, so afterwards the device's
    // own value has not changed but GL's has.
    m_Device->BeforeDrawCall();
    // The plug-in draws over the whole frame and leaves its own viewport behind.
    m_Device->BeforePluginRender();
    api.glViewport(0, 0, kFrameWidth, kFrameHeight);
    m_Device->AfterPluginRender();

    // No SetViewport comes before this call on purpose of the check: the device must send the
    // viewport again even though its requested value is the same as before.
    m_Device->BeforeDrawCall();
    realdraw::SetColorUniform(api, solid, 1, 0, 0, 1);
    realdraw::DrawFullScreenQuad(*m_Device, solid);
    const std::vector<uint8_t> frame = realdraw::ReadPixels(api, kFrameWidth, kFrameHeight);
    // The quad colours columns 0 to 31 red, and the rest keeps the blue of the clear. If the
    // plug-in's viewport were still in force, the whole frame would be red.
    EXPECT_EQ("", realdraw::FirstMismatch(frame, kFrameWidth, kFrameHeight, 1,
                                          [](int x, int) { return Bytes(x < kFrameWidth / 2 ? kRed : kBlue); }))
        << "the draw keeps to the viewport the device was given";
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}
