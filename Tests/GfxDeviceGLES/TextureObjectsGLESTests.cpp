// Texture, sampler, sparse and blit object operations, checked by the GL calls they make on the
// fake table.
#include <gtest/gtest.h>

#include <algorithm>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/FakeGL.h"
#include "GfxDeviceGLES/FakeGLTextures.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace TextureObjectsGLESTestsSupport
{
// Runs the GLES texture code against a fake GL table that records each call as text. The graphics
// caps are global and tests write to them, so they are saved before and put back after each test.
class TextureObjectsGLESTest : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override
    {
        fakegl::Uninstall();
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Installs a new fake context at the wanted level and may be called several times in one test.
    // Calls and answers set on the fake before it should not be relied on afterwards.
    void InitApi(GfxDeviceLevelGL level, const char* extensions = "")
    {
        fakegl::Install("FakeGPU", "FakeVendor", level == kGfxLevelES2 ? "OpenGL ES 2.0 Fake" : "OpenGL ES 3.0 Fake", extensions);
        // The version numbers must agree with the version string given to Install, as a context
        // may be identified by either.
        fakegl::Get().integers[GL_MAJOR_VERSION] = level == kGfxLevelES2 ? 2 : 3;
        fakegl::Get().integers[GL_MINOR_VERSION] = 0;
        // ES 3.0 also lists extensions one by one. The whole string is pushed as a single entry,
        // so pass one extension name and not a list.
        if (level != kGfxLevelES2 && *extensions)
            fakegl::Get().indexedExtensions.push_back(extensions);
        fakegl::InstallTextures();
        GfxDeviceLevelGL l = level;
        m_Api.Init(l);
        m_Api.Invalidate();
        // Comes after m_Api.Init because the translation tables are built from the caps and from
        // the level the API settled on.
        m_Translate.Init(GetGraphicsCaps(), m_Api.GetLevel(), &m_Api);
        // Drops the calls made while starting up, so a test can compare the full call list with
        // its own expectations.
        fakegl::ClearCalls();
    }
    // Counts lines equal to the whole text; a line with further arguments does not match.
    static size_t Count(const std::vector<std::string>& calls, const std::string& text)
    {
        return (size_t)std::count(calls.begin(), calls.end(), text);
    }

    GraphicsCaps m_SavedCaps;
    ApiGLES m_Api;
    TranslateGLES m_Translate;
};
} // namespace
using namespace TextureObjectsGLESTestsSupport;

TEST_F(TextureObjectsGLESTest, LevelCountsStopAtTheSmallestBlock)
{
    InitApi(kGfxLevelES3);
    // Ten levels start at 512. ETC2 stops at its 4-pixel block: 512 down to 4 is 8 levels. The
    // PVRTC cases stop at 8 pixels (7 levels) or 16 (6 levels), while DXT1 and RGBA8 keep all ten.
    // Short chains never fall below one level: 3 levels (4, 2, 1) give 1, and 4 levels (8, 4, 2,
    // 1) give 2.
    const struct
    {
        gl::TexFormat format;
        TextureDimension dim;
        int mips, expected;
    } cases[] = {
        {gl::kTexFormatETC2RGB, kTexDim2D, 10, 8}, {gl::kTexFormatEACR, kTexDim2D, 10, 8},
        {gl::kTexFormatPVRTCRGB4, kTexDim2D, 10, 7}, {gl::kTexFormatPVRTCRGB4, kTexDimCUBE, 10, 6},
        {gl::kTexFormatPVRTCRGBA2, kTexDim2D, 10, 6}, {gl::kTexFormatDXT1, kTexDim2D, 10, 10},
        {gl::kTexFormatRGBA8, kTexDim2D, 10, 10}, {gl::kTexFormatETC2RGB, kTexDim2D, 1, 1},
        {gl::kTexFormatETC2RGB, kTexDim2D, 2, 1}, {gl::kTexFormatETC2RGB, kTexDim2D, 3, 1}, {gl::kTexFormatETC2RGB, kTexDim2D, 4, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, gles::TextureLevelCount(m_Translate, c.dim, c.format, c.mips)) << c.format << " " << c.mips;
}

TEST_F(TextureObjectsGLESTest, ImmutableStorageAtES3AndPerFaceImagesAtES2)
{
    InitApi(kGfxLevelES3);
    // Texture 7 is bound beforehand so that restoring the binding is visible as the last call;
    // with nothing bound it would look the same as unbinding.
    m_Api.BindTexture(0, 7, kTexDim2D);
    fakegl::ClearCalls();
    EXPECT_EQ(8, gles::CreateTexture(m_Api, m_Translate, 42, kTexDim2D, gl::kTexFormatETC2RGB, 10, 256, 128, 1));
    // The comparison covers order as well as content. The base level is 0 and the maximum is 7,
    // the last of the 8 levels allocated, so sampling cannot reach the two levels that were
    // dropped.
    const std::vector<std::string> es3 = {
        "glBindTexture 0x0DE1 42",
        "glTexParameteri 0x0DE1 0x2801 0x2700",
        "glTexParameteri 0x0DE1 0x2800 0x2600",
        "glTexParameteri 0x0DE1 0x813C 0x0000",
        "glTexParameteri 0x0DE1 0x813D 0x0007",
        "glTexStorage2D 0x0DE1 8 0x9274 256 128",
        "glBindTexture 0x0DE1 7",
    };
    EXPECT_EQ(es3, fakegl::Calls());

    // Already immutable: nothing is allocated again, the level count is still answered.
    fakegl::Textures().texParameters[GL_TEXTURE_IMMUTABLE_FORMAT] = 1;
    // GL refuses a second glTexStorage on an immutable texture, so the code has to ask first. The
    // answer must still be 8, since callers need the level count whether or not storage was made.
    fakegl::ClearCalls();
    EXPECT_EQ(8, gles::CreateTexture(m_Api, m_Translate, 42, kTexDim2D, gl::kTexFormatETC2RGB, 10, 256, 128, 1));
    EXPECT_TRUE(fakegl::Calls("glTexStorage").empty());
    EXPECT_TRUE(fakegl::Calls("glTexParameteri").empty());

    InitApi(kGfxLevelES2);
    // Only level 0 is defined for each of the six faces, 0x8515 to 0x851A. The other three of the
    // four levels come from the single glGenerateMipmap call on the cube target.
    EXPECT_EQ(4, gles::CreateTexture(m_Api, m_Translate, 43, kTexDimCUBE, gl::kTexFormatRGBA8, 4, 8, 8, 1));
    const std::vector<std::string> images = fakegl::Calls("glTexImage2D");
    ASSERT_EQ(6u, images.size());
    // ES 2.0 takes the external format as the internal one.
    EXPECT_EQ("glTexImage2D 0x8515 0 0x1908 8 8 0x1908 0x1401 null", images[0]);
    EXPECT_EQ("glTexImage2D 0x851A 0 0x1908 8 8 0x1908 0x1401 null", images[5]);
    EXPECT_EQ(1u, Count(fakegl::Calls(), "glGenerateMipmap 0x8513"));
    EXPECT_TRUE(fakegl::Calls("glTexParameteri 0x8513 0x813C").empty()) << "no base level at ES 2.0";
    EXPECT_TRUE(fakegl::Calls("glTexParameteri 0x8513 0x813D").empty()) << "no max level at ES 2.0";
}

TEST_F(TextureObjectsGLESTest, ImagesAreSubImagesOfImmutableStorage)
{
    struct Case
    {
        GfxDeviceLevelGL level;
        TextureDimension dim;
        int face;
        gl::TexFormat format;
        const char* expected;
    };
    // The cube face selects the target: 0x8515 + 3 is 0x8518. For an array the slice becomes the z
    // offset, 5 here, with a depth of 1. Compressed formats pass a byte size, 8 for one block, in
    // place of a format and type. At ES 2.0 there is no immutable storage, so the level is defined
    // by the upload itself.
    const Case cases[] = {
        {kGfxLevelES3, kTexDimCUBE, 3, gl::kTexFormatRGBA8, "glTexSubImage2D 0x8518 2 0 0 4 4 0x1908 0x1401"},
        {kGfxLevelES3, kTexDim2DArray, 5, gl::kTexFormatRGBA8, "glTexSubImage3D 0x8C1A 2 0 0 5 4 4 1 0x1908 0x1401"},
        {kGfxLevelES3, kTexDim2D, 0, gl::kTexFormatETC2RGB, "glCompressedTexSubImage2D 0x0DE1 2 0 0 4 4 0x9274 8"},
        {kGfxLevelES2, kTexDim2D, 0, gl::kTexFormatRGB565, "glTexImage2D 0x0DE1 2 0x1907 4 4 0x1907 0x8363 data"},
        {kGfxLevelES2, kTexDim2D, 0, gl::kTexFormatETCRGB, "glCompressedTexImage2D 0x0DE1 2 0x8D64 4 4 8"},
    };
    // 64 bytes cover the largest image in the table, 4 x 4 pixels of 4 bytes.
    const uint8_t data[64] = {};
    for (const Case& c : cases)
    {
        InitApi(c.level);
        gles::TextureImage(m_Api, m_Translate, 9, c.dim, c.face, c.format, 2, 4, 4, 1, 8, data);
        const std::vector<std::string> calls = fakegl::Calls();
        bool found = false;
        // Compares just the start of each recorded line, so the expected text may leave out
        // trailing arguments such as the data.
        for (const std::string& call : calls)
            found = found || call.compare(0, strlen(c.expected), c.expected) == 0;
        EXPECT_TRUE(found) << c.expected;
        // Texture 9 was bound for the upload, and the cached binding of unit 0 must be back at 0.
        // A stale cache entry would make later binds be skipped or repeated wrongly.
        EXPECT_EQ(0u, m_Api.GetCachedTexture(0)) << "the binding is restored";
    }
}

TEST_F(TextureObjectsGLESTest, SamplerParametersAndSwizzle)
{
    // The extension is what allows the last expected call, 0x8A48, which turns sRGB decoding off.
    InitApi(kGfxLevelES3, "GL_EXT_texture_sRGB_decode");
    // After the probe, which answers for the fake table's extensions.
    GetGraphicsCaps().hasAnisotropicFiltering = true;
    // The anisotropy level 9 passed below has to come out as 4, the most this device allows.
    GetGraphicsCaps().maxAnisotropy = 4;
    gles::TextureSampler(m_Api, m_Translate, kTexDim2D, 2, 1, 9, 0.5f, true, 0, gl::kTextureSrgbSkipDecode);
    // A full, ordered list: three wraps, two filters, anisotropy, the two comparison settings and
    // sRGB decode. The 0.5 mip bias passed in causes no call.
    const std::vector<std::string> expected = {
        "glTexParameteri 0x0DE1 0x2802 0x812F", "glTexParameteri 0x0DE1 0x2803 0x812F", "glTexParameteri 0x0DE1 0x8072 0x812F",
        "glTexParameteri 0x0DE1 0x2800 0x2601", "glTexParameteri 0x0DE1 0x2801 0x2703", "glTexParameteri 0x0DE1 0x84FE 0x0004",
        "glTexParameteri 0x0DE1 0x884C 0x884E", "glTexParameteri 0x0DE1 0x884D 0x0203", "glTexParameteri 0x0DE1 0x8A48 0x8A4A",
    };
    EXPECT_EQ(expected, fakegl::Calls());

    fakegl::ClearCalls();
    gles::TextureSwizzle(m_Api, m_Translate, kTexDim2D, gl::kTextureSwizzle000R);
    // Red, green and blue read as constant zero and alpha reads the red channel, 0x1903, as suits
    // a one-channel alpha texture.
    const std::vector<std::string> swizzle = {"glTexParameteri 0x0DE1 0x8E42 0x0000", "glTexParameteri 0x0DE1 0x8E43 0x0000",
                                              "glTexParameteri 0x0DE1 0x8E44 0x0000", "glTexParameteri 0x0DE1 0x8E45 0x1903"};
    EXPECT_EQ(swizzle, fakegl::Calls());

    // ES 2.0: no wrap R, no comparison modes.
    InitApi(kGfxLevelES2);
    gles::TextureSampler(m_Api, m_Translate, kTexDim2D, 1, 0, 0, 0.0f, false, 0, gl::kTextureSrgbDecode);
    // Core ES 2.0 knows four texture parameters, the two wraps and the two filters, and setting
    // any other would raise a GL error.
    EXPECT_EQ(4u, fakegl::Calls("glTexParameteri").size());
}

TEST_F(TextureObjectsGLESTest, SparseTexturesNeedWholeTiles)
{
    InitApi(kGfxLevelES3);
    // The fake context announces no sparse extension, so the entry point is filled in by hand.
    m_Api.glTexPageCommitment = reinterpret_cast<GLTexPageCommitmentFunc>(gles::GetProcAddress("glTexPageCommitmentEXT"));
    // Pages are deliberately not square, so a mix-up of width and height would show.
    fakegl::Textures().internalFormatAnswers[GL_VIRTUAL_PAGE_SIZE_X_EXT] = 128;
    fakegl::Textures().internalFormatAnswers[GL_VIRTUAL_PAGE_SIZE_Y_EXT] = 64;
    fakegl::Textures().texParameters[GL_NUM_SPARSE_LEVELS_EXT] = 3;
    int tw = 0, th = 0, tail = 0;
    {
        gfxtest::ConsoleCapture console;
        // 128 is a multiple of the tile height 64, but 200 is not a multiple of the tile width
        // 128, so the width alone causes the refusal.
        EXPECT_FALSE(gles::CreateSparseTexture(m_Api, m_Translate, 5, kTexDim2D, gl::kTexFormatRGBA8, 5, 200, 128, tw, th, tail));
        bool logged = false;
        for (const std::string& line : gfxtest::ConsoleCapture::Lines())
            logged = logged || line.find("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                                         "128x64; trying to create texture of size 200x128") != std::string::npos;
        EXPECT_TRUE(logged);
        // The size is checked before any storage is allocated, so a refused texture takes no
        // memory.
        EXPECT_TRUE(fakegl::Calls("glTexStorage2D").empty());
    }
    fakegl::ClearCalls();
    ASSERT_TRUE(gles::CreateSparseTexture(m_Api, m_Translate, 5, kTexDim2D, gl::kTexFormatRGBA8, 5, 1024, 512, tw, th, tail));
    EXPECT_EQ(128, tw);
    EXPECT_EQ(64, th);
    // The tail begins at the first level that is not sparse, which equals the number of sparse
    // levels, 3.
    EXPECT_EQ(3, tail);
    // The sparse flag 0x91A6 must be set before glTexStorage2D, since storage is fixed once made.
    // Levels 0 to 2 stay uncommitted. Level 3 is 1024 / 8 by 512 / 8, that is 128 x 64, and its
    // one commitment covers the mip tail.
    const std::vector<std::string> expected = {"glBindTexture 0x0DE1 5", "glTexParameteri 0x0DE1 0x91A6 0x0001",
                                               "glTexStorage2D 0x0DE1 5 0x8058 1024 512",
                                               "glTexPageCommitment 0x0DE1 3 0 0 0 128 64 1 1", "glBindTexture 0x0DE1 0"};
    EXPECT_EQ(expected, fakegl::Calls());
}

TEST_F(TextureObjectsGLESTest, BlitFiltersAndTheTwoPassResolve)
{
    GetGraphicsCaps().gles.hasBlitFramebuffer = true;
    InitApi(kGfxLevelES3);
    // Three different names, so each bind in the call list shows which framebuffer it was for.
    const gl::FramebufferHandle src(11), dst(12), resolve(13);
    // Equal rectangles: nearest, one blit, bindings and read buffer restored.
    fakegl::Get().integers[GL_READ_BUFFER] = GL_BACK;
    gles::BlitFramebuffer(m_Api, m_Translate, src, gl::kFramebufferReadColor0, dst, resolve, 0, 0, 64, 32, 0, 0, 64, 32,
                          gl::kFramebufferColor);
    std::vector<std::string> blits = fakegl::Calls("glBlitFramebuffer");
    ASSERT_EQ(1u, blits.size());
    EXPECT_EQ("glBlitFramebuffer 0 0 64 32 0 0 64 32 0x4000 0x2600", blits[0]);
    const std::vector<std::string> reads = fakegl::Calls("glReadBuffer");
    ASSERT_EQ(2u, reads.size());
    EXPECT_EQ("glReadBuffer 0x8CE0", reads[0]);
    EXPECT_EQ("glReadBuffer 0x0405", reads[1]);
    EXPECT_EQ(0u, m_Api.GetFramebufferBinding(gl::kDrawFramebuffer).name);
    EXPECT_EQ(0u, m_Api.GetFramebufferBinding(gl::kReadFramebuffer).name);

    // Scaling a multisampled source without the scaled-resolve extension goes through resolve.
    fakegl::Get().integers[GL_SAMPLES] = 4;
    fakegl::ClearCalls();
    gles::BlitFramebuffer(m_Api, m_Translate, src, gl::kFramebufferReadKeep, dst, resolve, 0, 0, 64, 32, 0, 0, 32, 16,
                          gl::kFramebufferColor);
    blits = fakegl::Calls("glBlitFramebuffer");
    ASSERT_EQ(2u, blits.size());
    EXPECT_EQ("glBlitFramebuffer 0 0 64 32 0 0 64 32 0x4000 0x2600", blits[0]);
    EXPECT_EQ("glBlitFramebuffer 0 0 64 32 0 0 32 16 0x4000 0x2601", blits[1]);
    EXPECT_TRUE(fakegl::Calls("glReadBuffer").empty()) << "keep makes no read-buffer call";
    // 0x8CA9 is the draw target: framebuffer 13 is bound there once, as the destination of the
    // first pass.
    EXPECT_EQ(1u, Count(fakegl::Calls(), "glBindFramebuffer 0x8CA9 13"));

    // A scaled depth blit stays nearest: GL refuses linear filtering of depth.
    fakegl::Get().integers[GL_SAMPLES] = 0;
    fakegl::ClearCalls();
    gles::BlitFramebuffer(m_Api, m_Translate, src, gl::kFramebufferReadKeep, dst, resolve, 0, 0, 64, 32, 0, 0, 32, 16,
                          gl::kFramebufferDepth);
    blits = fakegl::Calls("glBlitFramebuffer");
    ASSERT_EQ(1u, blits.size());
    EXPECT_EQ("glBlitFramebuffer 0 0 64 32 0 0 32 16 0x100 0x2600", blits[0]);
}

// ---- uploads through the native texture records

namespace
{
// Looks for the text anywhere in a line, because the console may put more around the message. An
// empty list gives false.
bool HasLineWith(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}
}

TEST_F(TextureObjectsGLESTest, UploadsRefuseDataSmallerThanTheirFacesAndMips)
{
    InitApi(kGfxLevelES2);
    // Just the API pointer is set, as the uploads find the GL table through it.
    DeviceStateGLES state;
    state.api = &m_Api;
    GLESTexture texture;
    texture.name = 7;
    texture.dim = kTexDim2D;
    // 256 + 64 + 16 + 4 is 340 bytes. The refusals below depend on the size passed in, which is
    // often smaller than this buffer.
    std::vector<uint8_t> data(8 * 8 * 4 + 4 * 4 * 4 + 2 * 2 * 4 + 4, 0x11); // three RGBA32 levels of 8x8
    // Levels of 8, 4 and 2 pixels need 256 + 64 + 16 = 336 bytes; a fourth needs 4 more and is
    // refused. A 2 x 2 cube face is 16 bytes, so six faces at stride 16 need 96, and 88 is too
    // few. A stride of 8 is refused even with 340 bytes, because faces would overlap.
    const struct
    {
        const char* what;
        TextureDimension dim;
        size_t dataSize, faceStride;
        int width, height, mips;
        bool accepted;
    } cases[] = {
        {"three levels fit", kTexDim2D, 8 * 8 * 4 + 16 * 4 + 4 * 4, 0, 8, 8, 3, true},
        {"a fourth level does not", kTexDim2D, 8 * 8 * 4 + 16 * 4 + 4 * 4, 0, 8, 8, 4, false},
        {"one byte short", kTexDim2D, 8 * 8 * 4 - 1, 0, 8, 8, 1, false},
        {"cube faces beyond the data", kTexDimCUBE, 16 * 5 + 8, 16, 2, 2, 1, false},
        {"cube faces overlapping through a short stride", kTexDimCUBE, data.size(), 8, 2, 2, 1, false},
        {"cube faces inside the data", kTexDimCUBE, data.size(), 16, 2, 2, 1, true},
        {"zero size", kTexDim2D, data.size(), 0, 0, 8, 1, false},
    };
    for (const auto& c : cases)
    {
        texture.dim = c.dim;
        fakegl::ClearCalls();
        gfxtest::ConsoleCapture console;
        // Returns the number of bytes uploaded; 0 means refused.
        const size_t uploaded = gles::UploadTexture(m_Api, m_Translate, state, texture, 4, data.data(), c.dataSize, c.faceStride,
                                                    c.width, c.height, 1, c.mips, 0);
        if (c.accepted)
        {
            EXPECT_LT(0u, uploaded) << c.what;
            EXPECT_FALSE(fakegl::Calls("glTexImage2D").empty()) << c.what;
        }
        else
        {
            EXPECT_EQ(0u, uploaded) << c.what;
            // A refusal must come before the first GL call. Checking level by level would leave a
            // half-defined texture behind.
            EXPECT_TRUE(fakegl::Calls("glTexImage2D").empty()) << c.what;
            EXPECT_TRUE(fakegl::Calls("glTexSubImage2D").empty()) << c.what;
            EXPECT_TRUE(HasLineWith(gfxtest::ConsoleCapture::Lines(), "Texture upload refused")) << c.what;
        }
    }

    // A block format the device cannot sample is decoded in software and uploaded as RGBA8 pixels; a
    // family without a decoder is refused, not guessed at.
    GetGraphicsCaps().supportsTextureFormat[10] = false;
    // The loop's last case left texture.dim at 2D, and this upload relies on it. Reordering the
    // table could change that.
    fakegl::ClearCalls();
    {
        gfxtest::ConsoleCapture console;
        // The result counts the decoded pixels, 8 x 8 x 4 = 256 bytes, not the 32 bytes of
        // compressed input.
        EXPECT_EQ(8u * 8u * 4u, gles::UploadTexture(m_Api, m_Translate, state, texture, 10, data.data(), data.size(), 0, 8, 8, 1, 1, 0));
        EXPECT_TRUE(HasLineWith(gfxtest::ConsoleCapture::Lines(), "WARNING: DXT texture format is not supported, decompressing texture"));
    }
    EXPECT_TRUE(fakegl::Calls("glCompressedTexImage2D").empty());
    EXPECT_EQ(1u, fakegl::Calls("glTexImage2D").size());
    // Support is switched back on because the same format is uploaded in compressed form further
    // down.
    GetGraphicsCaps().supportsTextureFormat[10] = true;
    // A 6 x 6 ETC2 image: its size rule gives 18 bytes, the decoder reads four whole blocks (32): the
    // missing bytes read as zero, never past the caller's buffer (the sanitizer pass watches this).
    GetGraphicsCaps().supportsTextureFormat[45] = false;
    {
        gfxtest::ConsoleCapture console;
        // Allocated at exactly 18 bytes, so that reading even one byte further leaves the
        // allocation and can be detected. Using the larger data buffer would hide it.
        const std::vector<uint8_t> etc(18, 0x11);
        texture.dim = kTexDim2D;
        EXPECT_EQ(6u * 6u * 4u, gles::UploadTexture(m_Api, m_Translate, state, texture, 45, etc.data(), etc.size(), 0, 6, 6, 1, 1, 0));
    }
    GetGraphicsCaps().supportsTextureFormat[45] = true;
    GetGraphicsCaps().supportsTextureFormat[35] = false;
    // Cleared so that the empty lists below speak for the refused upload alone.
    fakegl::ClearCalls();
    {
        gfxtest::ConsoleCapture console;
        EXPECT_EQ(0u, gles::UploadTexture(m_Api, m_Translate, state, texture, 35, data.data(), data.size(), 0, 8, 8, 1, 1, 0));
        EXPECT_TRUE(HasLineWith(gfxtest::ConsoleCapture::Lines(), "format 35 can neither be sampled nor decompressed"));
    }
    EXPECT_TRUE(fakegl::Calls("glTexImage2D").empty());
    EXPECT_TRUE(fakegl::Calls("glCompressedTexImage2D").empty());
    texture.dim = kTexDim2D;
    // Supported again, so the blocks go up as they are: 8 x 8 is four 4 x 4 blocks of 8 bytes, 32
    // in all, and no decoding takes place.
    EXPECT_EQ(32u, gles::UploadTexture(m_Api, m_Translate, state, texture, 10, data.data(), data.size(), 0, 8, 8, 1, 1, 0));
    EXPECT_EQ(1u, fakegl::Calls("glCompressedTexImage2D 0x0DE1 0 0x83F0 8 8 32").size());

    // Sub-rectangles: the rectangle's bytes must be there.
    fakegl::ClearCalls();
    {
        gfxtest::ConsoleCapture console;
        // 63 bytes for a rectangle that needs 64, the closest size that must fail. The same call
        // with the full 64 bytes succeeds below.
        EXPECT_FALSE(gles::UploadTexture2DSubData(m_Api, m_Translate, state, 7, 4, data.data(), 4 * 4 * 4 - 1, 0, 0, 0, 4, 4, 0));
        EXPECT_TRUE(HasLineWith(gfxtest::ConsoleCapture::Lines(), "Texture sub-rectangle upload refused"));
    }
    EXPECT_TRUE(fakegl::Calls("glTexSubImage2D").empty());
    EXPECT_TRUE(gles::UploadTexture2DSubData(m_Api, m_Translate, state, 7, 4, data.data(), 4 * 4 * 4, 0, 2, 3, 4, 4, 0));
    ASSERT_EQ(1u, fakegl::Calls("glTexSubImage2D").size());
    // A position of 0 means the recorded line starts with this text. The offsets 2 and 3 must
    // arrive unswapped, which is why they differ.
    EXPECT_EQ(0u, fakegl::Calls("glTexSubImage2D")[0].find("glTexSubImage2D 0x0DE1 0 2 3 4 4 0x1908 0x1401"));
}

TEST_F(TextureObjectsGLESTest, CubeUploadWalksSixFacesOfMipsAndConvertsFormats)
{
    InitApi(kGfxLevelES2);
    DeviceStateGLES state;
    state.api = &m_Api;
    GLESTexture texture;
    texture.name = 9;
    texture.dim = kTexDimCUBE;
    // A face with its three mips takes 64 + 16 + 4 = 84 bytes, and the stride is 96. The 12 bytes
    // of padding show whether the next face is found by the stride or by the end of the last mip.
    const size_t face = 4 * 4 * 4 + 2 * 2 * 4 + 4, stride = face + 12;
    std::vector<uint8_t> data(stride * 6, 0);
    // The padding is not counted: 84 x 6 = 504 of the 576 bytes are reported.
    EXPECT_EQ(face * 6, gles::UploadTexture(m_Api, m_Translate, state, texture, 4, data.data(), data.size(), stride, 4, 4, 1, 3, 0));
    const std::vector<std::string> images = fakegl::Calls("glTexImage2D");
    // Six faces of three levels. The faces form the outer loop, so index 2 is the first face's 1 x
    // 1 level and index 17 the last face's.
    ASSERT_EQ(18u, images.size());
    EXPECT_EQ("glTexImage2D 0x8515 0 0x1908 4 4 0x1908 0x1401 data", images[0]);
    EXPECT_EQ("glTexImage2D 0x8515 2 0x1908 1 1 0x1908 0x1401 data", images[2]);
    EXPECT_EQ("glTexImage2D 0x851A 2 0x1908 1 1 0x1908 0x1401 data", images[17]);
    // The upload also updates the texture record, with the faces counted as depth.
    EXPECT_EQ(6, texture.depth);
    EXPECT_EQ(3, texture.mipCount);

    // ARGB32 goes up as RGBA32, converted per pixel.
    const uint8_t argb[4] = {0x40, 0x10, 0x20, 0x30};
    uint8_t rgba[4] = {};
    gles::ConvertPixelsGLES(argb, 5, rgba, 4, 1);
    EXPECT_EQ(0x10, rgba[0]);
    EXPECT_EQ(0x20, rgba[1]);
    EXPECT_EQ(0x30, rgba[2]);
    EXPECT_EQ(0x40, rgba[3]);
    // Formats that are not uploaded as they stand map to another one. UploadTexture converts the
    // pixels to that format before the GL call.
    EXPECT_EQ(4, gles::GetUploadFormatGLES(5, GetGraphicsCaps()));
    EXPECT_EQ(3, gles::GetUploadFormatGLES(8, GetGraphicsCaps()));
    EXPECT_EQ(13, gles::GetUploadFormatGLES(2, GetGraphicsCaps()));
    texture.dim = kTexDim2D;
    fakegl::ClearCalls();
    EXPECT_EQ(4u, gles::UploadTexture(m_Api, m_Translate, state, texture, 5, argb, 4, 0, 1, 1, 1, 1, 0));
    // The record keeps the format that reached GL, not the one the caller passed.
    EXPECT_EQ(gl::kTexFormatRGBA8, texture.format);
    ASSERT_EQ(1u, fakegl::Calls("glTexImage2D").size());
}

TEST_F(TextureObjectsGLESTest, ImageSizesOfBlockFormats)
{
    // Format 34 counts pixels: 36 at 4 bits is 18 bytes. Format 10 rounds up to blocks: 6 x 6
    // takes 2 x 2 blocks of 8 bytes, 32. Format 30 has a minimum size, so 2 x 2 costs as much as 8
    // x 8 at 4 bits. Format 53 at 13 x 12 needs two 16-byte blocks because 13 passes the 12-pixel
    // block width. A zero width gives 0 bytes.
    const struct
    {
        TextureFormat format;
        int width, height;
        size_t bytes;
    } cases[] = {{34, 6, 6, 18}, {10, 6, 6, 32}, {30, 2, 2, 32}, {4, 0, 5, 0}, {4, 3, 2, 24}, {7, 3, 3, 18},
                 {12, 5, 5, 64}, {48, 5, 5, 64}, {53, 13, 12, 32}, {47, 2, 2, 16}, {3, 1, 1, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, gles::TextureImageSizeGLES(c.format, c.width, c.height)) << c.format << " " << c.width << "x" << c.height;
}

TEST_F(TextureObjectsGLESTest, SparseTilesCommitBelowTheSparseLevelsAndClipAtTheEdge)
{
    // The sparse functions take a TextureID, so the map must exist before the first of them is
    // called; Cleanup ends it at the bottom of the test.
    TextureIdMap::Initialize();
    InitApi(kGfxLevelES3);
    m_Api.glTexPageCommitment = reinterpret_cast<GLTexPageCommitmentFunc>(gles::GetProcAddress("glTexPageCommitmentEXT"));
    fakegl::Textures().internalFormatAnswers[GL_VIRTUAL_PAGE_SIZE_X_EXT] = 64;
    fakegl::Textures().internalFormatAnswers[GL_VIRTUAL_PAGE_SIZE_Y_EXT] = 64;
    // Two sparse levels, 0 and 1, so in this three-level texture level 2 is the mip tail.
    fakegl::Textures().texParameters[GL_NUM_SPARSE_LEVELS_EXT] = 2;
    DeviceStateGLES state;
    state.api = &m_Api;
    const TextureID id(777);
    // 192 x 128 is 3 x 2 tiles of 64 pixels, so the whole-tile rule is met.
    const GfxDevice::SparseTextureInfo info = gles::CreateSparseTextureGLES(m_Api, m_Translate, state, id, 192, 128, gl::kTexFormatRGBA8, 3);
    EXPECT_EQ(64, info.tileWidth);
    EXPECT_EQ(64, info.tileHeight);
    std::vector<uint8_t> tile(64 * 64 * 4, 0);

    fakegl::ClearCalls();
    // Arguments after the id are column, row and level. The commitment still names the full 64 x
    // 64 page, even though the pixels uploaded are cut to 32 x 64 at the texture's edge.
    gles::UploadSparseTextureTileGLES(m_Api, m_Translate, state, id, 1, 0, 1, tile.data(), tile.size());
    // Level 1 is 96x64: the tile at column 1 keeps 32 columns; level 1 is still sparse.
    EXPECT_EQ(1u, fakegl::Calls("glTexPageCommitment 0x0DE1 1 64 0 0 64 64 1 1").size());
    EXPECT_EQ(1u, fakegl::Calls("glTexSubImage2D 0x0DE1 1 64 0 32 64 0x1908 0x1401").size());

    fakegl::ClearCalls();
    // Level 2 is 192 / 4 by 128 / 4, that is 48 x 32, smaller than one tile, so the upload is
    // clipped in both directions.
    gles::UploadSparseTextureTileGLES(m_Api, m_Translate, state, id, 0, 0, 2, tile.data(), tile.size());
    EXPECT_TRUE(fakegl::Calls("glTexPageCommitment").empty()) << "the mip tail is committed already";
    EXPECT_EQ(1u, fakegl::Calls("glTexSubImage2D 0x0DE1 2 0 0 48 32").size());

    fakegl::ClearCalls();
    // A null pointer with size 0 releases the tile: the last argument of the commitment becomes 0
    // and no pixels are sent.
    gles::UploadSparseTextureTileGLES(m_Api, m_Translate, state, id, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(1u, fakegl::Calls("glTexPageCommitment 0x0DE1 0 0 0 0 64 64 1 0").size()) << "no data decommits";
    EXPECT_TRUE(fakegl::Calls("glTexSubImage2D").empty());

    fakegl::ClearCalls();
    // An id with no sparse record must be ignored without touching GL, not even to bind a texture.
    gles::UploadSparseTextureTileGLES(m_Api, m_Translate, state, TextureID(778), 0, 0, 0, tile.data(), tile.size());
    EXPECT_TRUE(fakegl::Calls().empty()) << "never created as sparse";
    // Deleting drops the record, so a later lookup finds nothing and a tile upload for this id
    // would be ignored like the one above.
    gles::DeleteSparseTextureGLES(id);
    EXPECT_EQ(nullptr, gles::FindSparseTextureGLES(id));
    gles::FreeAllNativeTextures();
    TextureIdMap::Cleanup();
}
