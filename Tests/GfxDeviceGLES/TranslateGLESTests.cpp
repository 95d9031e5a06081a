// The translation tables: texture formats and their GL triples under the features that change
// them, the sRGB pairs and the reverse lookup, and the fixed enum tables.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

namespace
{
// The baseline for the tables: only the level is set, and tests switch on single features from
// there.
TranslateFeaturesGLES ES2Features()
{
    TranslateFeaturesGLES f;
    f.level = kGfxLevelES2;
    return f;
}

// Turns on the features the ES 3 rows rely on. Swizzle level 2 is the one at which Alpha8 is
// stored as red and BGRA as RGBA.
TranslateFeaturesGLES ES3Features()
{
    TranslateFeaturesGLES f;
    f.level = kGfxLevelES3;
    f.hasTextureStorage = f.hasSRGB = f.hasPackedDepthStencil = f.hasDepth24 = true;
    f.hasReadDrawFramebuffer = f.has3DTextures = f.has2DArrayTextures = true;
    f.textureSwizzleKind = 2;
    return f;
}
}

// Each row names an engine format, a colour space and a feature set, and spells out the complete
// descriptor expected for them.
TEST(TranslateGLESTest, TextureFormatsInEachColourSpaceAndLevel)
{
    struct Case
    {
        const char* what;
        TranslateFeaturesGLES features;
        // Plain engine numbers, such as 4 for RGBA32 and 1 for Alpha8.
        TextureFormat format;
        // 0 asks for the linear entry and 1 for the sRGB one.
        TextureColorSpace colorSpace;
        gl::TexFormat expected;
        uint32_t internalFormat, externalFormat, type, flags, swizzle, blockSize;
    };
    // Having sRGB without texture storage leads to the unsized GL_SRGB_ALPHA_EXT, used as both
    // internal and external format.
    TranslateFeaturesGLES es2sRGB = ES2Features();
    es2sRGB.hasSRGB = true;
    // Without swizzling, a red texture could not be read as alpha, so Alpha8 has to stay GL_ALPHA
    // here.
    TranslateFeaturesGLES es3NoSwizzle = ES3Features();
    es3NoSwizzle.textureSwizzleKind = 0;
    // Compressed rows have external format and type 0, as their uploads need neither. In their
    // flags column, 5 is a compressed format with storage, 7 the same with the ETC flag added, and
    // 3 an ETC format at ES 2, where storage is not available. An sRGB request keeps the sRGB
    // entry even when the features lack sRGB; only its GL formats fall back to GL_RGBA.
    const Case cases[] = {
        {"RGBA32 linear, ES 3", ES3Features(), 4, 0, gl::kTexFormatRGBA8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 4, 4},
        {"RGBA32 sRGB, ES 3", ES3Features(), 4, 1, gl::kTexFormatSRGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 4, 4},
        {"RGBA32 sRGB, ES 2 with sRGB, no storage", es2sRGB, 4, 1, gl::kTexFormatSRGBA8, GL_SRGB_ALPHA_EXT, GL_SRGB_ALPHA_EXT,
         GL_UNSIGNED_BYTE, 0, 4, 4},
        {"RGBA32 sRGB, ES 2 without sRGB", ES2Features(), 4, 1, gl::kTexFormatSRGBA8, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0, 4, 4},
        {"Alpha8 at swizzle level 2 is red", ES3Features(), 1, 0, gl::kTexFormatA8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 4, 7, 1},
        {"Alpha8 without swizzle is alpha", es3NoSwizzle, 1, 0, gl::kTexFormatA8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0, 7, 1},
        {"RGB565", ES2Features(), 7, 0, gl::kTexFormatRGB565, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0, 3, 2},
        {"RGBAHalf at ES 2 takes the OES type", ES2Features(), 17, 0, gl::kTexFormatRGBAHalf, GL_RGBA16F, GL_RGBA,
         GL_HALF_FLOAT_OES, gl::kFormatHalf, 4, 8},
        {"RGBAHalf at ES 3", ES3Features(), 17, 0, gl::kTexFormatRGBAHalf, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT,
         gl::kFormatHalf | gl::kFormatStorage, 4, 8},
        {"DXT1 has no ETC flag", ES3Features(), 10, 0, gl::kTexFormatDXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 5, 3, 8},
        {"ETC RGB4 at ES 2 is ETC1", ES2Features(), 34, 0, gl::kTexFormatETCRGB, GL_ETC1_RGB8_OES, 0, 0, 3, 3, 16},
        {"ETC RGB4 at ES 3 is ETC2", ES3Features(), 34, 0, gl::kTexFormatETCRGB, GL_COMPRESSED_RGB8_ETC2, 0, 0, 7, 3, 16},
        {"EAC R has the ETC flag", ES3Features(), 41, 0, gl::kTexFormatEACR, GL_COMPRESSED_R11_EAC, 0, 0, 7, 1, 8},
        {"ASTC 4x4 sRGB", ES3Features(), 48, 1, (gl::TexFormat)63, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 0, 0, 5, 4, 16},
        {"ASTC alpha variant shares the entry", ES3Features(), 54, 0, gl::kTexFormatASTC4, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0,
         0, 5, 4, 16},
        {"PVRTC RGBA 4-bit", ES2Features(), 33, 0, gl::kTexFormatPVRTCRGBA4, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, 1, 4, 32},
        {"unmapped engine format", ES3Features(), 21, 0, gl::kTexFormatNone, 0, 0, 0, 0, 0, 0},
        {"out of range engine format", ES3Features(), 500, 0, gl::kTexFormatNone, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The table depends on the features given to Init, so each row builds its own translator.
        TranslateGLES t;
        t.Init(c.features);
        // Fatal, because the fields compared below would belong to a different entry and only add
        // noise.
        ASSERT_EQ(c.expected, t.GetFormat(c.format, c.colorSpace)) << c.what;
        // Formats with no mapping, or beyond the end of the table, still yield a descriptor: the
        // one of kTexFormatNone, with all compared fields zero.
        const gl::FormatDesc& d = t.GetFormatDesc(c.format, c.colorSpace);
        EXPECT_EQ(c.internalFormat, d.internalFormat) << c.what;
        EXPECT_EQ(c.externalFormat, d.externalFormat) << c.what;
        EXPECT_EQ(c.type, d.type) << c.what;
        EXPECT_EQ(c.flags, d.flags) << c.what;
        EXPECT_EQ(c.swizzle, d.swizzle) << c.what;
        EXPECT_EQ(c.blockSize, d.blockSize) << c.what;
    }
}

// Two things are kept apart here: which GL format stands behind the 24-bit depth entry, and
// whether that entry counts as depth-stencil.
TEST(TranslateGLESTest, DepthFormatsFollowPackedDepthStencilAndStencilSupport)
{
    struct Case
    {
        bool packed, depth24, stencil;
        uint32_t internalFormat, externalFormat, type;
        // Follows the stencil feature and not the GL format. Row two is GL_DEPTH24_STENCIL8 yet
        // expects false, and row three is a depth-only format yet expects true.
        bool depthStencil;
    };
    // Packed depth-stencil is preferred, then plain 24-bit depth, and with neither the same entry
    // falls back to 16 bits.
    const Case cases[] = {
        {true, true, true, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true},
        {true, true, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false},
        {false, true, true, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, true},
        {false, false, true, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, true},
    };
    for (const Case& c : cases)
    {
        TranslateFeaturesGLES f = ES2Features();
        f.hasPackedDepthStencil = c.packed;
        f.hasDepth24 = c.depth24;
        f.supportsStencil = c.stencil;
        TranslateGLES t;
        t.Init(f);
        // The gl::IsFormat helpers are not handed a translator, so the local one is installed as
        // the global for the length of the round.
        TranslateGLES* saved = g_TranslateGLES;
        g_TranslateGLES = &t;
        // The entry is chosen by the requested depth alone: 2 gives kTexFormatDepth24 even in the
        // row where its GL format has only 16 bits.
        EXPECT_EQ(gl::kTexFormatDepth24, t.GetDepthFormat(2));
        EXPECT_EQ(gl::kTexFormatDepth16, t.GetDepthFormat(1));
        EXPECT_EQ(gl::kTexFormatNone, t.GetDepthFormat(0));
        const gl::FormatDesc& d = t.GetFormatDesc(gl::kTexFormatDepth24);
        EXPECT_EQ(c.internalFormat, d.internalFormat);
        EXPECT_EQ(c.externalFormat, d.externalFormat);
        EXPECT_EQ(c.type, d.type);
        EXPECT_EQ(c.depthStencil, gl::IsFormatDepthStencil(gl::kTexFormatDepth24));
        EXPECT_FALSE(gl::IsFormatDepthStencil(gl::kTexFormatDepth16));
        // Half formats count as IEEE 754 and as half, but not as float, which is kept for the full
        // 32-bit formats.
        EXPECT_TRUE(gl::IsFormatIEEE754(gl::kTexFormatRHalf));
        EXPECT_TRUE(gl::IsFormatHalf(gl::kTexFormatRHalf));
        EXPECT_FALSE(gl::IsFormatFloat(gl::kTexFormatRHalf));
        EXPECT_TRUE(gl::IsFormatFloat(gl::kTexFormatRGBAFloat));
        EXPECT_TRUE(gl::IsFormatInteger(gl::kTexFormatRGInt));
        EXPECT_FALSE(gl::IsFormatInteger(gl::kTexFormatRGBA8));
        // Has to run before t goes out of scope, or the global would point to a dead object. The
        // checks above are all EXPECT, so a failure does not return past this line.
        g_TranslateGLES = saved;
    }
}

// The flag must take storage away from the DXT entries only, even though the ES 3 features offer
// it.
TEST(TranslateGLESTest, VivanteKeepsDXTOutOfImmutableStorage)
{
    TranslateFeaturesGLES f = ES3Features();
    f.useDXTWithoutStorage = true;
    TranslateGLES t;
    t.Init(f);
    // Entries 34 to 39 are compared for equality, not just masked, so a storage bit or an ETC bit
    // would both fail.
    for (int format = 34; format <= 39; ++format)
        EXPECT_EQ((uint32_t)gl::kFormatCompressed, t.GetFormatDesc((gl::TexFormat)format).flags) << format;
    // Two neighbours from other compressed families show that the exception does not spread.
    EXPECT_NE(0u, t.GetFormatDesc(gl::kTexFormatETC2RGB).flags & gl::kFormatStorage);
    EXPECT_NE(0u, t.GetFormatDesc(gl::kTexFormatPVRTCRGB2).flags & gl::kFormatStorage);
}

// Level 1 keeps BGRA as the external format, while levels 0 and 2 load the texture as RGBA.
TEST(TranslateGLESTest, BGRAFollowsTheSwizzleLevel)
{
    struct Case
    {
        int swizzleKind;
        bool storage;
        GfxDeviceLevelGL level;
        uint32_t internalFormat, externalFormat;
    };
    // At level 1 the internal format depends on the rest: sized GL_BGRA8_EXT with storage on ES,
    // unsized GL_BGRA_EXT without storage, and GL_RGBA8 on desktop core.
    const Case cases[] = {
        {1, true, kGfxLevelES3, GL_BGRA8_EXT, GL_BGRA_EXT},
        {1, false, kGfxLevelES2, GL_BGRA_EXT, GL_BGRA_EXT},
        {1, true, kGfxLevelCore32, GL_RGBA8, GL_BGRA_EXT},
        {0, false, kGfxLevelES2, GL_RGBA, GL_RGBA},
        {2, true, kGfxLevelES3, GL_RGBA8, GL_RGBA},
    };
    for (const Case& c : cases)
    {
        // Starts from the ES 2 baseline and overrides three fields, so even the ES 3 rows here run
        // without the other ES 3 features.
        TranslateFeaturesGLES f = ES2Features();
        f.level = c.level;
        f.textureSwizzleKind = c.swizzleKind;
        f.hasTextureStorage = c.storage;
        TranslateGLES t;
        t.Init(f);
        const gl::FormatDesc& d = t.GetFormatDesc(14, 0); // BGRA32
        EXPECT_EQ(c.internalFormat, d.internalFormat) << c.swizzleKind << " " << c.level;
        EXPECT_EQ(c.externalFormat, d.externalFormat) << c.swizzleKind << " " << c.level;
        // The entry names the BGRA swizzle in every row, whichever GL formats were picked.
        EXPECT_EQ((uint32_t)gl::kTextureSwizzleBGRA, d.swizzle);
    }
}

// Covers three lookups: render texture formats in both colour spaces, the step from a linear entry
// to its sRGB partner, and the way back from a GL internal format.
TEST(TranslateGLESTest, RenderTextureFormatsSRGBPairsAndReverseLookup)
{
    TranslateGLES t;
    t.Init(ES3Features());
    // Formats without an sRGB partner expect the same entry in both columns. Format 21 gives
    // kTexFormatInvalid, whereas 1 and the out-of-range 99 give kTexFormatNone, so callers can
    // tell the two results apart.
    const struct
    {
        RenderTextureFormat format;
        gl::TexFormat linear, srgb;
    } renderTextures[] = {{0, gl::kTexFormatRGBA8, gl::kTexFormatSRGBA8}, {2, gl::kTexFormatRGBAHalf, gl::kTexFormatRGBAHalf},
                          {4, gl::kTexFormatRGB565, gl::kTexFormatRGB565}, {16, gl::kTexFormatR8, gl::kTexFormatR8},
                          {20, gl::kTexFormatBGRA8, gl::kTexFormatSBGRA8}, {21, gl::kTexFormatInvalid, gl::kTexFormatInvalid},
                          {22, gl::kTexFormatRG11B10Float, gl::kTexFormatRG11B10Float}, {1, gl::kTexFormatNone, gl::kTexFormatNone},
                          {99, gl::kTexFormatNone, gl::kTexFormatNone}};
    for (const auto& c : renderTextures)
    {
        EXPECT_EQ(c.linear, t.GetRenderTextureFormat(c.format, 0)) << c.format;
        EXPECT_EQ(c.srgb, t.GetRenderTextureFormat(c.format, 1)) << c.format;
    }
    // Every linear format with an sRGB partner maps to the entry after it; the rest to themselves.
    const int pairs[] = {1, 3, 5, 7, 9, 34, 36, 38, 40, 42, 44, 46, 50, 52, 54, 56, 62, 64, 66, 68, 70, 72};
    // Walks the whole enum, so an entry that gains or loses a partner fails until the list above
    // is brought up to date.
    for (int f = 0; f < gl::kTexFormatCount; ++f)
    {
        bool paired = false;
        for (int p : pairs)
            paired = paired || p == f;
        // Entry 1 is listed and gives 2. Entry 2, its sRGB partner, is not listed and gives
        // itself, so converting twice changes nothing.
        EXPECT_EQ(paired ? f + 1 : f, (int)TranslateGLES::ToSRGB((gl::TexFormat)f)) << f;
    }
    // The sRGB ASTC 5x5 format gives 65, one past its linear entry 64, which agrees with the pairs
    // above. An unknown value such as 0x1234 falls back to RGBA8 and not to kTexFormatNone.
    const struct
    {
        uint32_t gl;
        gl::TexFormat expected;
    } reverse[] = {{GL_RGBA8, gl::kTexFormatRGBA8}, {GL_ALPHA, gl::kTexFormatA8}, {GL_RGB565, gl::kTexFormatRGB565},
                   {GL_DEPTH24_STENCIL8, gl::kTexFormatDepth24}, {GL_R16F, gl::kTexFormatRHalf}, {GL_SRGB8_ALPHA8, gl::kTexFormatSRGBA8},
                   {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, (gl::TexFormat)72}, {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, (gl::TexFormat)65},
                   {GL_BGRA8_EXT, gl::kTexFormatBGRA8}, {0x1234, gl::kTexFormatRGBA8}};
    // The lookup is static, so its answers do not depend on the features passed to Init above.
    for (const auto& c : reverse)
        EXPECT_EQ(c.expected, TranslateGLES::GetFormatGLES(c.gl)) << std::hex << c.gl;
}

// Lookups that change with the features are asked of both translators; the constant tables follow
// in one list.
TEST(TranslateGLESTest, TargetsAndFixedTables)
{
    TranslateGLES es2, es3;
    es2.Init(ES2Features());
    es3.Init(ES3Features());
    // GetTextureTarget is overloaded in both directions: a TextureDimension gives a GL target, an
    // unsigned GL target gives a dimension. The casts pick the overload, so they must stay.
    EXPECT_EQ((GLenum)GL_TEXTURE_2D, es2.GetTextureTarget((TextureDimension)kTexDim2D));
    // A dimension the features do not cover gives kUnsupported, while the reverse direction
    // reports an unknown target as -1.
    EXPECT_EQ(TranslateGLES::kUnsupported, es2.GetTextureTarget((TextureDimension)kTexDim3D));
    EXPECT_EQ((GLenum)GL_TEXTURE_3D, es3.GetTextureTarget((TextureDimension)kTexDim3D));
    EXPECT_EQ(kTexDimCUBE, es3.GetTextureTarget((unsigned)GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(-1, es3.GetTextureTarget((unsigned)0x1234));
    EXPECT_EQ(-1, es2.GetTextureTarget((unsigned)GL_TEXTURE_2D_ARRAY)) << "no 2D arrays at ES 2.0";
    // Without separate read and draw framebuffers, the read target falls back to the single
    // GL_FRAMEBUFFER.
    EXPECT_EQ((GLenum)GL_FRAMEBUFFER, es2.FramebufferTarget(gl::kReadFramebuffer));
    EXPECT_EQ((GLenum)GL_READ_FRAMEBUFFER, es3.FramebufferTarget(gl::kReadFramebuffer));
    // The OES token and the core token for half floats have different values, so the level has to
    // decide which one is used.
    EXPECT_EQ((GLenum)GL_HALF_FLOAT_OES, es2.VertexType(1));
    EXPECT_EQ((GLenum)GL_HALF_FLOAT, es3.VertexType(1));

    // The calls run while the array is being built, and the loop below only compares. Rows with
    // kUnsupported probe inputs past the end or in a gap, such as blend equation 12, or
    // combinations with no meaning, such as trilinear minification without mipmaps. GetShaderStage
    // is tested both ways: 4 gives the fragment shader, and the compute shader gives 5.
    const struct
    {
        GLenum actual, expected;
    } fixed[] = {
        {TranslateGLES::Func(0), GL_ALWAYS}, {TranslateGLES::Func(4), GL_LEQUAL}, {TranslateGLES::Func(9), TranslateGLES::kUnsupported},
        {TranslateGLES::StencilOperation(7), GL_DECR_WRAP}, {TranslateGLES::BlendFactor(10), GL_ONE_MINUS_SRC_ALPHA},
        {TranslateGLES::BlendEquation(4), GL_MAX}, {TranslateGLES::BlendEquation(12), TranslateGLES::kUnsupported},
        {TranslateGLES::BlendEquation(21), GL_MULTIPLY_KHR}, {TranslateGLES::BlendEquation(35), GL_HSL_LUMINOSITY_KHR},
        {TranslateGLES::Topology(kPrimitiveQuads), TranslateGLES::kUnsupported}, {TranslateGLES::Topology(kPrimitivePoints), GL_POINTS},
        {TranslateGLES::FilterMin(2, true), GL_LINEAR_MIPMAP_LINEAR}, {TranslateGLES::FilterMin(2, false), TranslateGLES::kUnsupported},
        {TranslateGLES::FilterMin(0, false), GL_NEAREST}, {TranslateGLES::FilterMag(2), GL_LINEAR}, {TranslateGLES::Wrap(1), GL_CLAMP_TO_EDGE},
        {TranslateGLES::FramebufferRead(gl::kFramebufferReadBack), GL_BACK}, {TranslateGLES::FramebufferRead((gl::FramebufferRead)10), GL_COLOR_ATTACHMENT7},
        {TranslateGLES::FramebufferMask(gl::kFramebufferColorDepth), GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT},
        {es3.ObjectType(gl::kTexture), GL_TEXTURE}, {es3.ObjectType(gl::kBuffer), GL_BUFFER_OBJECT_EXT},
        {TranslateGLES::GetShaderStage(4), GL_FRAGMENT_SHADER}, {(GLenum)TranslateGLES::GetShaderStage((unsigned)GL_COMPUTE_SHADER), 5},
        {(GLenum)TranslateGLES::GetShaderStage((unsigned)0x1234), TranslateGLES::kUnsupported},
        {es3.GetBufferTarget(gl::kUniformBuffer), GL_UNIFORM_BUFFER}, {TranslateGLES::MemoryBarrierBits(gl::kBarrierShaderStorage), 0x2000},
        {TranslateGLES::MemoryBarrierBits((gl::MemoryBarrierType)4), 0x20}, {TranslateGLES::VertexArraySizeBitfield(4), 12},
        {TranslateGLES::VertexArrayTypeBitfield(3), 32}, {TranslateGLES::GetTextureSRGBDecode(gl::kTextureSrgbSkipDecode), GL_SKIP_DECODE_EXT},
    };
    // The rows carry no description, so the index is what identifies a failing one; adding rows in
    // the middle shifts it.
    for (size_t i = 0; i < sizeof(fixed) / sizeof(fixed[0]); ++i)
        EXPECT_EQ(fixed[i].expected, fixed[i].actual) << "row " << i;
    // The result points to four sources in the order red, green, blue, alpha. For 000R the first
    // is zero and alpha is read from the red channel.
    const GLenum* swizzle = TranslateGLES::GetTextureSwizzle(gl::kTextureSwizzle000R);
    EXPECT_EQ((GLenum)GL_ZERO, swizzle[0]);
    EXPECT_EQ((GLenum)GL_RED, swizzle[3]);
    // Here the sources are alpha, red, green, blue, so the first output reads alpha and the last
    // one blue.
    swizzle = TranslateGLES::GetTextureSwizzle(gl::kTextureSwizzleARGB);
    EXPECT_EQ((GLenum)GL_ALPHA, swizzle[0]);
    EXPECT_EQ((GLenum)GL_BLUE, swizzle[3]);
}
