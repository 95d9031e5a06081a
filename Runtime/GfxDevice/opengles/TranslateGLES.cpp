/*
 * Translates engine enumerations into the OpenGL values for the current device, and a few of them
 * back. Fixed translations come from constant tables and static methods and need no setup. Those
 * that depend on the device (pixel formats, texture and framebuffer targets, vertex types) live in
 * members that Init fills from a feature set, which FromCaps gathers from the capabilities and
 * extensions. A texture format thus takes two steps: GetFormat gives an index, and GetFormatDesc
 * gives the GL values stored for it. Input without a translation gives kUnsupported, or a neutral
 * value where the result is a format, swizzle or bit mask.
 */
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

#include "Runtime/Shaders/Base/GraphicsCaps.h"

// Desktop-only values the tables name; GLES headers lack them.
#ifndef GL_ALPHA16
#define GL_ALPHA16 0x803E
#endif

// While this is null, the format queries in namespace gl answer from a default table instead.
TranslateGLES* g_TranslateGLES = nullptr;

namespace
{
const uint32_t kTranslateUnsupported = TranslateGLES::kUnsupported;

// TextureFormat (index) to gl::TexFormat; 0 where the engine format has no entry.
const int8_t kTextureFormatToGL[62] = {
    0, 13, 18, 1, 3, 9, 25, 15, 5, 14,      // 0-9
    34, 36, 38, 17, 7, 19, 20, 21, 22, 23,  // 10-19
    25, 0, 0, 24, 0, 0, 0, 0, 0, 0,         // 20-29
    40, 44, 42, 46, 50, 48, 49, 0, 0, 0,    // 30-39
    0, 58, 59, 60, 61, 52, 54, 56, 62, 64,  // 40-49
    66, 68, 70, 72, 62, 64, 66, 68, 70, 72, // 50-59
    0, 0};

// Indexed by RenderTextureFormat. An entry of 0 means no format, while -1 at index 21 is a
// separate mark that GetRenderTextureFormat hands on without looking for an sRGB variant.
const int8_t kRenderTextureFormatToGL[23] = {3, 0, 21, 0, 15, 17, 16, 0, 11, 0, 0, 25, 23, 20, 22, 19, 12, 29, 28, 27, 7, -1, 26};

// Each row names the source of the red, green, blue and alpha a shader sees. The swizzle number in
// the format table picks the row: row 7 returns the red channel as alpha, and rows 5 and 6 swap
// red and blue.
const GLenum kSwizzles[gl::kTextureSwizzleCount][4] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE}, {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},    {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE}};

// Indices 0 and 8 both give GL_ALWAYS, so a comparison left at 0 lets everything pass.
const GLenum kCompareFunctions[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOps[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kBlendFactors[11] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                  GL_ONE_MINUS_SRC_ALPHA};
// Indexed from the first advanced blend operation, so BlendEquation subtracts 21 before looking
// here.
const GLenum kAdvancedBlendEquations[15] = {GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR,
                                            GL_COLORDODGE_KHR, GL_COLORBURN_KHR, GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR,
                                            GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR, GL_HSL_HUE_KHR, GL_HSL_SATURATION_KHR,
                                            GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR};
// Index 2 has no GL primitive in this table; callers get kUnsupported for it.
const GLenum kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kTranslateUnsupported, GL_LINES, GL_LINE_STRIP, GL_POINTS};
const GLenum kObjectTypes[gl::kObjectTypeCount] = {GL_BUFFER_OBJECT_EXT, GL_SHADER_OBJECT_EXT, GL_PROGRAM_OBJECT_EXT,
                                                   GL_VERTEX_ARRAY_OBJECT_EXT, GL_QUERY_OBJECT_EXT,
                                                   GL_PROGRAM_PIPELINE_OBJECT_EXT, GL_TRANSFORM_FEEDBACK, GL_SAMPLER,
                                                   GL_TEXTURE, GL_RENDERBUFFER, GL_FRAMEBUFFER};
const GLbitfield kBarrierBits[gl::kBarrierTypeCount] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};

// Entry i of this table and of kASTCSRGB have the same block size. InitFormat and GetFormatGLES
// both rely on that order to pair them as formats 62 + 2i and 63 + 2i.
const GLenum kASTCLinear[6] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR,
                               GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
const GLenum kASTCSRGB[6] = {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
                             GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
                             GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR};

struct ReverseFormatEntry
{
    GLenum internalFormat;
    int8_t format;
};
// Maps GL internal formats back to table indices. Different GL names may lead to one index, as
// sized and unsized sRGB with alpha both give 4. ASTC is left to the loop in GetFormatGLES.
const ReverseFormatEntry kReverseFormats[] = {
    {GL_ALPHA, 13}, {GL_ALPHA8_EXT, 13}, {GL_ALPHA16, 14}, {GL_RGB8, 1}, {GL_RGBA4, 17}, {GL_RGB5_A1, 16},
    {GL_RGB10_A2, 11}, {GL_DEPTH_COMPONENT16, 30}, {GL_DEPTH_COMPONENT16_NONLINEAR_NV, 30}, {GL_DEPTH_COMPONENT24, 31},
    {GL_DEPTH24_STENCIL8, 31}, {GL_R16_EXT, 19}, {GL_R16F, 19}, {GL_R32F, 22}, {GL_RG16F, 20}, {GL_RG32F, 23},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 34}, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 36}, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 38},
    {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 35}, {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 37},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 39}, {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 49}, {GL_ATC_RGB_AMD, 48},
    {GL_RGBA32F, 25}, {GL_RGB32F, 24}, {GL_RGBA16F, 21}, {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 41},
    {GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 43}, {GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 45},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 47}, {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 42},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 40}, {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 46},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 44}, {GL_R11F_G11F_B10F, 26}, {GL_SRGB8, 2}, {GL_SRGB_ALPHA_EXT, 4},
    {GL_SRGB8_ALPHA8, 4}, {GL_RGB565, 15}, {GL_ETC1_RGB8_OES, 50}, {GL_COMPRESSED_R11_EAC, 58},
    {GL_COMPRESSED_SIGNED_R11_EAC, 59}, {GL_COMPRESSED_RG11_EAC, 60}, {GL_COMPRESSED_SIGNED_RG11_EAC, 61},
    {GL_COMPRESSED_RGB8_ETC2, 52}, {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 54}, {GL_COMPRESSED_RGBA8_ETC2_EAC, 56},
    {GL_BGRA8_EXT, 7}};

// A null interface counts as having no extensions, so features can be worked out without a GL
// context.
bool TranslateHasExtension(const ApiGLES* api, const char* name) { return api && api->QueryExtension(name); }

// The global table is looked up on each call, so it takes over as soon as it is set. The fallback
// is filled once, on the first call that needs it, from default features.
const TranslateGLES& TranslateOrDefault()
{
    static TranslateGLES s_Default;
    static bool s_Initialised = false;
    if (g_TranslateGLES)
        return *g_TranslateGLES;
    if (!s_Initialised)
    {
        s_Default.Init(TranslateFeaturesGLES());
        s_Initialised = true;
    }
    return s_Default;
}
}

namespace gl
{
// Both bits are required. A device without stencil support gets no stencil bit in its table, so a
// packed format then answers false.
bool IsFormatDepthStencil(TexFormat f)
{
    const uint32_t flags = TranslateOrDefault().GetFormatDesc(f).flags;
    return (flags & (kFormatDepth | kFormatStencil)) == (kFormatDepth | kFormatStencil);
}
bool IsFormatFloat(TexFormat f) { return (TranslateOrDefault().GetFormatDesc(f).flags & kFormatFloat) != 0; }
bool IsFormatHalf(TexFormat f) { return (TranslateOrDefault().GetFormatDesc(f).flags & kFormatHalf) != 0; }
// True for 32-bit and 16-bit floats. The packed 11/11/10 format carries neither flag and answers
// false here, though its name says float.
bool IsFormatIEEE754(TexFormat f) { return (TranslateOrDefault().GetFormatDesc(f).flags & (kFormatFloat | kFormatHalf)) != 0; }
bool IsFormatInteger(TexFormat f) { return (TranslateOrDefault().GetFormatDesc(f).flags & kFormatInteger) != 0; }
}

// Reduces capabilities, level and extensions to the flags the tables need. Levels of ES 3 and
// desktop core imply several features, and the extension is then not asked for at all; lower
// levels depend on it.
TranslateFeaturesGLES TranslateFeaturesGLES::FromCaps(const GraphicsCaps& caps, GfxDeviceLevelGL level, const ApiGLES* api)
{
    TranslateFeaturesGLES f;
    const bool es3 = IsGfxLevelES3(level) || IsGfxLevelCore(level);
    f.level = level;
    f.hasTextureStorage = es3 || TranslateHasExtension(api, "GL_EXT_texture_storage");
    f.hasSRGB = es3 || TranslateHasExtension(api, "GL_EXT_sRGB");
    // One of the three extensions is enough, as sRGB variants of the S3TC formats are exposed
    // under different names.
    f.hasSRGBS3TC = TranslateHasExtension(api, "GL_EXT_texture_compression_s3tc_srgb") ||
                    TranslateHasExtension(api, "GL_NV_sRGB_formats") || TranslateHasExtension(api, "GL_EXT_texture_sRGB");
    f.hasSRGBPVRTC = TranslateHasExtension(api, "GL_EXT_pvrtc_sRGB");
    f.textureSwizzleKind = caps.gles.textureSwizzleKind;
    f.hasDepthNonlinear = TranslateHasExtension(api, "GL_NV_depth_nonlinear");
    f.hasPackedDepthStencil = es3 || TranslateHasExtension(api, "GL_OES_packed_depth_stencil");
    f.hasDepth24 = es3 || TranslateHasExtension(api, "GL_OES_depth24");
    f.supportsStencil = caps.hasStencil;
    f.useDXTWithoutStorage = caps.gles.useDXTWithoutStorage;
    f.hasReadDrawFramebuffer = caps.gles.hasReadDrawFramebuffer;
    f.has3DTextures = caps.has3DTextures || es3;
    f.has2DArrayTextures = caps.has2DArrayTextures || es3;
    return f;
}

void TranslateGLES::Init(const GraphicsCaps& caps, GfxDeviceLevelGL level, const ApiGLES* api)
{
    Init(TranslateFeaturesGLES::FromCaps(caps, level, api));
}

void TranslateGLES::Init(const TranslateFeaturesGLES& features)
{
    // Stored first because InitFormat reads the features from the member and not from the
    // parameter.
    m_Features = features;
    InitFormat();

    // The first two dimensions have no GL target. The others overwrite their slots below, and 3D
    // and array textures stay unsupported where the device lacks them.
    m_TextureTargets[0] = m_TextureTargets[1] = kUnsupported;
    m_TextureTargets[kTexDim2D] = GL_TEXTURE_2D;
    m_TextureTargets[kTexDim3D] = features.has3DTextures ? GL_TEXTURE_3D : kUnsupported;
    m_TextureTargets[kTexDimCUBE] = GL_TEXTURE_CUBE_MAP;
    m_TextureTargets[kTexDim2DArray] = features.has2DArrayTextures ? GL_TEXTURE_2D_ARRAY : kUnsupported;

    const bool es2 = features.level == kGfxLevelES2;
    m_VertexTypes[0] = GL_FLOAT;
    // The ES 2 extension gives half floats a different enum value from the one in ES 3 and desktop
    // GL, so the two cannot be exchanged.
    m_VertexTypes[1] = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    m_VertexTypes[2] = GL_UNSIGNED_BYTE;
    m_VertexTypes[3] = GL_BYTE;
    m_VertexTypes[4] = GL_UNSIGNED_INT;

    // Without separate read and draw targets both slots hold GL_FRAMEBUFFER, so binding for one
    // purpose also changes the other.
    m_FramebufferTargets[0] = features.hasReadDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTargets[1] = features.hasReadDrawFramebuffer ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

// Fills one row per format index, in the device's variant. Indices are shared with the constant
// tables above and with ToSRGB, which expects an sRGB format right behind its linear one, so rows
// cannot be moved on their own.
void TranslateGLES::InitFormat()
{
    const TranslateFeaturesGLES& f = m_Features;
    // Added to the flags of a format to mark it for immutable storage; 0 when the device has no
    // texture storage.
    const uint32_t S = f.hasTextureStorage ? gl::kFormatStorage : 0;
    const bool es2 = f.level == kGfxLevelES2;
    // ES 2 without texture storage takes the unsized names, where the internal format equals the
    // external one.
    const bool legacy = es2 && !f.hasTextureStorage;
    const bool desktop = IsGfxLevelCore(f.level) || f.level == kGfxLevelLegacy21;
    const GLenum half = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const uint32_t C = gl::kFormatCompressed, E = gl::kFormatCompressed | gl::kFormatETC;
    // S3TC formats can be kept off immutable storage separately, even when the device supports it
    // for others.
    const uint32_t D = f.useDXTWithoutStorage ? C : C | S;
    const uint32_t stencil = f.supportsStencil ? gl::kFormatStencil : 0;
    gl::FormatDesc* t = m_Formats;
    // The arguments are internal format, external format, component type, flags, swizzle row and
    // size. Compressed rows pass 0 for external format and type. For uncompressed colour the size
    // is bytes per pixel, as in 3 floats * 4 = 12 for GL_RGB32F.
    auto set = [t](int i, uint32_t internal, uint32_t external, uint32_t type, uint32_t flags, uint32_t swz, uint32_t size) {
        t[i] = gl::FormatDesc{internal, external, type, flags, swz, size};
    };

    set(0, 0, 0, 0, 0, 0, 0);
    set(1, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 3, 3);
    // Without sRGB support the linear format takes the place of the sRGB one: textures still load,
    // but sampling them does no conversion to linear.
    const GLenum srgb8 = legacy ? (f.hasSRGB ? GL_SRGB_EXT : GL_RGB) : (f.hasSRGB ? GL_SRGB8 : GL_RGB8);
    // In the legacy case the sRGB enum must be given as the external format too, since ES 2 wants
    // both to match.
    const GLenum srgb8External = legacy ? srgb8 : GL_RGB;
    set(2, srgb8, srgb8External, GL_UNSIGNED_BYTE, S, 3, 3);
    set(3, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 4, 4);
    const GLenum srgba8 = legacy ? (f.hasSRGB ? GL_SRGB_ALPHA_EXT : GL_RGBA) : (f.hasSRGB ? GL_SRGB8_ALPHA8 : GL_RGBA8);
    const GLenum srgba8External = legacy ? srgba8 : GL_RGBA;
    set(4, srgba8, srgba8External, GL_UNSIGNED_BYTE, S, 4, 4);
    set(5, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 5, 3);
    set(6, srgb8, srgb8External, GL_UNSIGNED_BYTE, S, 5, 3);
    GLenum bgraInternal, bgraExternal;
    // With swizzle kind 1 GL takes BGRA data directly. Desktop GL then stores it as GL_RGBA8,
    // while ES needs a BGRA internal format, sized if texture storage is used. For other kinds the
    // bytes go up as RGBA.
    if (f.textureSwizzleKind == 1)
    {
        bgraInternal = desktop ? GL_RGBA8 : (f.hasTextureStorage ? GL_BGRA8_EXT : GL_BGRA_EXT);
        bgraExternal = GL_BGRA_EXT;
    }
    else
    {
        bgraInternal = legacy ? GL_RGBA : GL_RGBA8;
        bgraExternal = GL_RGBA;
    }
    set(7, bgraInternal, bgraExternal, GL_UNSIGNED_BYTE, S, 6, 4);
    set(8, srgba8, bgraExternal, GL_UNSIGNED_BYTE, S, 6, 4);
    set(9, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4);
    set(10, legacy ? GL_SRGB_ALPHA_EXT : GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4);
    set(11, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4, 4);
    set(12, GL_R8, GL_RED, GL_UNSIGNED_BYTE, S, 1, 1);
    // With swizzle kind 2 alpha is stored in a red texture, and swizzle row 7 brings it back as
    // alpha. Other kinds use GL_ALPHA itself.
    const bool redAlpha = f.textureSwizzleKind == 2;
    set(13, redAlpha ? GL_R8 : GL_ALPHA, redAlpha ? GL_RED : GL_ALPHA, GL_UNSIGNED_BYTE,
        (!es2 && f.hasTextureStorage && f.textureSwizzleKind > 0) ? gl::kFormatStorage : 0, 7, 1);
    set(14, GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT, S, 7, 2);
    set(15, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3, 2);
    set(16, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4, 2);
    set(17, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4, 2);
    set(18, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6, 2);
    set(19, GL_R16F, GL_RED, half, gl::kFormatHalf | S, 1, 2);
    set(20, GL_RG16F, GL_RG, half, gl::kFormatHalf | S, 2, 4);
    set(21, GL_RGBA16F, GL_RGBA, half, gl::kFormatHalf | S, 4, 8);
    set(22, GL_R32F, GL_RED, GL_FLOAT, gl::kFormatFloat | S, 1, 4);
    set(23, GL_RG32F, GL_RG, GL_FLOAT, gl::kFormatFloat | S, 2, 8);
    set(24, GL_RGB32F, GL_RGB, GL_FLOAT, gl::kFormatFloat | S, 3, 12);
    set(25, GL_RGBA32F, GL_RGBA, GL_FLOAT, gl::kFormatFloat | S, 4, 16);
    set(26, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, S, 3, 4);
    set(27, GL_R32I, GL_RED_INTEGER, GL_INT, gl::kFormatInteger | S, 1, 4);
    set(28, GL_RG32I, GL_RG_INTEGER, GL_INT, gl::kFormatInteger | S, 2, 8);
    set(29, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, gl::kFormatInteger | S, 4, 16);
    // The nonlinear variant replaces the plain 16-bit depth format where the extension exists,
    // also in the last fallback for format 31.
    const GLenum depth16 = f.hasDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    set(30, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, gl::kFormatDepth | S, 4, 2);
    // Format 31 falls from packed depth and stencil to 24-bit depth and then to 16-bit, so a
    // request for it gets a depth format on each device.
    if (f.hasPackedDepthStencil)
        set(31, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, gl::kFormatDepth | S | stencil, 4, 3);
    else if (f.hasDepth24)
        set(31, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, gl::kFormatDepth | S | stencil, 4, 3);
    else
        set(31, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, gl::kFormatDepth | S | stencil, 4, 3);
    set(32, GL_STENCIL_INDEX8, 0, 0, S | stencil, 4, 1);
    set(33, GL_COVERAGE_COMPONENT4_NV, 0, 0, S, 4, 0);
    set(34, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, D, 3, 8);
    set(35, f.hasSRGBS3TC ? GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, D, 3, 8);
    set(36, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, D, 4, 16);
    set(37, f.hasSRGBS3TC ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, D, 4, 16);
    set(38, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, D, 4, 16);
    set(39, f.hasSRGBS3TC ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, D, 4, 16);
    const GLenum pvrtcLinear[4] = {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG,
                                   GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG};
    const GLenum pvrtcSRGB[4] = {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT,
                                 GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT};
    // Writes formats 40 to 47 in pairs, linear on the even index and sRGB on the odd: i = 2 gives
    // 44 and 45. The first two pairs have no alpha and use swizzle row 3. Without the sRGB
    // extension the odd index repeats the linear format.
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t swz = i < 2 ? 3 : 4;
        set(40 + 2 * i, pvrtcLinear[i], 0, 0, C | S, swz, 32);
        set(41 + 2 * i, f.hasSRGBPVRTC ? pvrtcSRGB[i] : pvrtcLinear[i], 0, 0, C | S, swz, 32);
    }
    set(48, GL_ATC_RGB_AMD, 0, 0, C | S, 3, 8);
    set(49, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, C | S, 4, 16);
    set(50, es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2, 0, 0, E | S, 3, 16);
    set(51, es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_SRGB8_ETC2, 0, 0, E | S, 3, 16);
    set(52, GL_COMPRESSED_RGB8_ETC2, 0, 0, E | S, 3, 8);
    set(53, GL_COMPRESSED_SRGB8_ETC2, 0, 0, E | S, 3, 8);
    set(54, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E | S, 4, 8);
    set(55, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E | S, 4, 8);
    set(56, GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, E | S, 4, 16);
    set(57, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, E | S, 4, 16);
    set(58, GL_COMPRESSED_R11_EAC, 0, 0, E | S, 1, 8);
    set(59, GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, E | S, 1, 8);
    set(60, GL_COMPRESSED_RG11_EAC, 0, 0, E | S, 2, 16);
    set(61, GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, E | S, 2, 16);
    // Writes formats 62 to 73 the same way; i = 5, the 12x12 blocks, gives 72 and 73.
    for (int i = 0; i < 6; ++i)
    {
        set(62 + 2 * i, kASTCLinear[i], 0, 0, C | S, 4, 16);
        set(63 + 2 * i, kASTCSRGB[i], 0, 0, C | S, 4, 16);
    }
}

const gl::FormatDesc& TranslateGLES::GetFormatDesc(gl::TexFormat format) const
{
    // The cast to unsigned turns negative values into large ones, so these too end at row 0, which
    // is all zeros. Callers get a valid reference for whatever they pass.
    return (unsigned)format < gl::kTexFormatCount ? m_Formats[format] : m_Formats[0];
}

gl::TexFormat TranslateGLES::ToSRGB(gl::TexFormat format)
{
    // Lists the linear formats that have an sRGB partner on the next index, so 3 becomes 4.
    // Formats not listed, including those already sRGB, come back unchanged, and a second call
    // does no harm.
    switch ((int)format)
    {
    case 1: case 3: case 5: case 7: case 9: case 34: case 36: case 38: case 40: case 42: case 44: case 46: case 50: case 52:
    case 54: case 56: case 62: case 64: case 66: case 68: case 70: case 72:
        return (gl::TexFormat)(format + 1);
    default:
        return format;
    }
}

gl::TexFormat TranslateGLES::GetFormat(TextureFormat format, TextureColorSpace colorSpace) const
{
    // sizeof equals the number of entries because each is one byte; a wider element type would
    // break this range check. For example, format 10 gives 34, and 35 in a colour space other than
    // 0.
    const gl::TexFormat linear = (unsigned)format < sizeof(kTextureFormatToGL) ? (gl::TexFormat)kTextureFormatToGL[format] : gl::kTexFormatNone;
    return colorSpace != 0 ? ToSRGB(linear) : linear;
}

gl::TexFormat TranslateGLES::GetRenderTextureFormat(RenderTextureFormat format, TextureColorSpace colorSpace) const
{
    if ((unsigned)format >= sizeof(kRenderTextureFormatToGL))
        return gl::kTexFormatNone;
    const gl::TexFormat linear = (gl::TexFormat)kRenderTextureFormatToGL[format];
    // An invalid entry is returned as such, so that callers can tell it from the none given for a
    // value outside the table.
    if (linear == gl::kTexFormatInvalid)
        return linear;
    return colorSpace != 0 ? ToSRGB(linear) : linear;
}

// The result is an index and not a GL format. How the device stores it is found through
// GetFormatDesc.
gl::TexFormat TranslateGLES::GetDepthFormat(DepthBufferFormat format) const
{
    switch ((int)format)
    {
    case 1: return gl::kTexFormatDepth16;
    case 2: return gl::kTexFormatDepth24;
    default: return gl::kTexFormatNone;
    }
}

gl::TexFormat TranslateGLES::GetFormatGLES(uint32_t glInternalFormat)
{
    // The first match wins, so an internal format listed twice would resolve to its earlier entry.
    for (const ReverseFormatEntry& e : kReverseFormats)
        if (e.internalFormat == glInternalFormat)
            return (gl::TexFormat)e.format;
    for (int i = 0; i < 6; ++i)
    {
        if (kASTCLinear[i] == glInternalFormat)
            return (gl::TexFormat)(62 + 2 * i);
        if (kASTCSRGB[i] == glInternalFormat)
            return (gl::TexFormat)(63 + 2 * i);
    }
    // Unknown formats are reported as RGBA8, so this result does not show whether the format was
    // recognised. GL_RGBA8 itself is not in the table and gets its answer here.
    return gl::kTexFormatRGBA8;
}

GLenum TranslateGLES::GetTextureTarget(TextureDimension dim) const
{
    // The table depends on the device: a known dimension can still give kUnsupported, for instance
    // 3D textures on a device without them.
    return (unsigned)dim < 6 ? m_TextureTargets[dim] : kUnsupported;
}

// The reverse of the overload above, chosen by argument type. It searches the device's own targets
// and gives -1 when none matches.
int TranslateGLES::GetTextureTarget(unsigned glTarget) const
{
    for (int dim = kTexDim2D; dim <= kTexDim2DArray; ++dim)
        if (m_TextureTargets[dim] == glTarget)
            return dim;
    return -1;
}

const GLenum* TranslateGLES::GetTextureSwizzle(gl::TextureSwizzleFunc swizzle)
{
    // An unknown swizzle falls back to plain RGBA order. The result points to four values in a
    // constant table, which the caller must not free.
    return kSwizzles[(unsigned)swizzle < gl::kTextureSwizzleCount ? swizzle : gl::kTextureSwizzleRGBA];
}

GLenum TranslateGLES::GetTextureSRGBDecode(gl::TextureSrgbDecode decode) { return decode == gl::kTextureSrgbSkipDecode ? GL_SKIP_DECODE_EXT : GL_DECODE_EXT; }

// In this and the next two methods the unsigned cast rejects negative values with the same
// comparison that guards the upper end.
GLenum TranslateGLES::Func(int f) { return (unsigned)f < 9 ? kCompareFunctions[f] : kUnsupported; }
GLenum TranslateGLES::StencilOperation(int op) { return (unsigned)op < 8 ? kStencilOps[op] : kUnsupported; }
GLenum TranslateGLES::BlendFactor(int mode) { return (unsigned)mode < 11 ? kBlendFactors[mode] : kUnsupported; }

GLenum TranslateGLES::BlendEquation(int op)
{
    static const GLenum kBasic[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    if (op >= 0 && op < 5)
        return kBasic[op];
    // Operations 21 to 35 are the advanced equations: 21 gives index 0, multiply, and 35 gives
    // index 14, luminosity. What lies between 4 and 21 has no equation.
    if (op >= 21 && op <= 35)
        return kAdvancedBlendEquations[op - 21];
    return kUnsupported; // the logic operations
}

GLenum TranslateGLES::Topology(GfxPrimitiveType type) { return (unsigned)type < 6 ? kTopologies[type] : kUnsupported; }

GLenum TranslateGLES::FilterMin(TextureFilterMode filter, bool hasMipmaps)
{
    static const GLenum kWithMips[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    // Filter 2 blends between mip levels, so without mipmaps it has no counterpart and gives
    // kUnsupported.
    static const GLenum kWithoutMips[3] = {GL_NEAREST, GL_LINEAR, kTranslateUnsupported};
    if ((unsigned)filter >= 3)
        return kUnsupported;
    return hasMipmaps ? kWithMips[filter] : kWithoutMips[filter];
}

GLenum TranslateGLES::FilterMag(TextureFilterMode filter)
{
    if ((unsigned)filter >= 3)
        return kUnsupported;
    // Magnification does not use mip levels, so filters 1 and 2 both become GL_LINEAR.
    return filter == 0 ? GL_NEAREST : GL_LINEAR;
}

GLenum TranslateGLES::Wrap(TextureWrapMode wrap)
{
    if (wrap == 0)
        return GL_REPEAT;
    // Two wrap modes are translated: 0 repeats and 1 clamps to the edge.
    return wrap == 1 ? GL_CLAMP_TO_EDGE : kUnsupported;
}

GLenum TranslateGLES::FramebufferRead(gl::FramebufferRead read)
{
    if (read == gl::kFramebufferReadNone)
        return GL_NONE;
    if (read == gl::kFramebufferReadBack)
        return GL_BACK;
    if (read >= gl::kFramebufferReadColor0 && read < gl::kFramebufferReadCount)
        return GL_COLOR_ATTACHMENT0 + (read - gl::kFramebufferReadColor0);
    return kUnsupported; // keep: callers make no call
}

GLbitfield TranslateGLES::FramebufferMask(gl::FramebufferMask mask)
{
    switch (mask)
    {
    case gl::kFramebufferColor: return GL_COLOR_BUFFER_BIT;
    case gl::kFramebufferDepth: return GL_DEPTH_BUFFER_BIT;
    case gl::kFramebufferStencil: return GL_STENCIL_BUFFER_BIT;
    case gl::kFramebufferColorDepth: return GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    }
    // A combination not listed above gives an empty mask, which selects no buffers.
    return 0;
}

// Reads the table made by Init, because the half float type depends on the GL level.
GLenum TranslateGLES::VertexType(int format) const { return (unsigned)format < 5 ? m_VertexTypes[format] : kUnsupported; }
// This and the next two methods give separate bits of one value: kind in bits 0 and 1, size in 2
// and 3, type in 4 to 6. Kind 1, three components and format 1 combine to 1 + 8 + 16 = 25.
// Out-of-range input gives 0, which equals the code of the first choice.
uint32_t TranslateGLES::VertexArrayKindBitfield(int kind) { return (unsigned)kind < 4 ? (uint32_t)kind : 0; }
uint32_t TranslateGLES::VertexArraySizeBitfield(int count) { return count >= 1 && count <= 4 ? (uint32_t)(count - 1) * 4 : 0; }

uint32_t TranslateGLES::VertexArrayTypeBitfield(int format)
{
    // The codes do not follow the format order: format 2 gives 48 and format 3 gives 32. Shifting
    // the index would therefore give different bits.
    static const uint32_t kTypeBits[5] = {0, 16, 48, 32, 64};
    return (unsigned)format < 5 ? kTypeBits[format] : 0;
}

GLenum TranslateGLES::ObjectType(gl::ObjectType type) const
{
    return (unsigned)type < gl::kObjectTypeCount ? kObjectTypes[type] : kUnsupported;
}

// The argument's type selects the direction: an int is an engine stage and gives the GL enum, an
// unsigned is a GL enum and gives the stage. A stage held in an unsigned variable would pick the
// wrong overload.
GLenum TranslateGLES::GetShaderStage(int stage)
{
    static const GLenum kStages[6] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                      GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
    return (unsigned)stage < 6 ? kStages[stage] : kUnsupported;
}

int TranslateGLES::GetShaderStage(unsigned glStage)
{
    // The loop variable has to stay an int, so that the call inside reaches the forward overload
    // and not this method again.
    for (int stage = 0; stage < 6; ++stage)
        if (GetShaderStage(stage) == glStage)
            return stage;
    // Failure is kUnsupported cast to int, unlike the -1 of the texture target lookup, so callers
    // must compare with that value.
    return (int)kUnsupported;
}

GLenum TranslateGLES::GetBufferTarget(gl::BufferTarget target) const
{
    // The range is checked here first, so ApiGLES receives just values below the target count.
    return (unsigned)target < gl::kBufferTargetCount ? ApiGLES::TranslateBufferTarget(target) : kUnsupported;
}

GLbitfield TranslateGLES::MemoryBarrierBits(gl::MemoryBarrierType type)
{
    // An unknown barrier type gives 0, a mask with no barrier bits set.
    return (unsigned)type < gl::kBarrierTypeCount ? kBarrierBits[type] : 0;
}
