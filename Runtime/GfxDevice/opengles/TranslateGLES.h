#pragma once
// The engine's enums turned into GL values, and the table of every texture format the backend can
// create (GL internal format, external format and type, what the format holds, its swizzle and its
// pixel or block size). Filled once from the capabilities after they are detected, then read-only.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

struct GraphicsCaps;

namespace gl
{
// Index into the format table; 0 is "none".
enum TexFormat
{
    kTexFormatNone = 0, kTexFormatRGB8 = 1, kTexFormatSRGB8 = 2, kTexFormatRGBA8 = 3, kTexFormatSRGBA8 = 4,
    kTexFormatBGR8 = 5, kTexFormatSBGR8 = 6, kTexFormatBGRA8 = 7, kTexFormatSBGRA8 = 8, kTexFormatARGB8 = 9,
    kTexFormatSARGB8 = 10, kTexFormatRGB10A2 = 11, kTexFormatR8 = 12, kTexFormatA8 = 13, kTexFormatA16 = 14,
    kTexFormatRGB565 = 15, kTexFormatRGB5A1 = 16, kTexFormatRGBA4 = 17, kTexFormatARGB4 = 18, kTexFormatRHalf = 19,
    kTexFormatRGHalf = 20, kTexFormatRGBAHalf = 21, kTexFormatRFloat = 22, kTexFormatRGFloat = 23,
    kTexFormatRGBFloat = 24, kTexFormatRGBAFloat = 25, kTexFormatRG11B10Float = 26, kTexFormatRInt = 27,
    kTexFormatRGInt = 28, kTexFormatRGBAInt = 29, kTexFormatDepth16 = 30, kTexFormatDepth24 = 31,
    kTexFormatStencil8 = 32, kTexFormatCoverage = 33, kTexFormatDXT1 = 34, kTexFormatDXT5 = 38,
    kTexFormatPVRTCRGB2 = 40, kTexFormatPVRTCRGB4 = 42, kTexFormatPVRTCRGBA2 = 44, kTexFormatPVRTCRGBA4 = 46,
    kTexFormatETCRGB = 50, kTexFormatETC2RGB = 52, kTexFormatEACR = 58, kTexFormatASTC4 = 62,
    kTexFormatCount = 74,
    kTexFormatInvalid = -1
};

enum TextureSwizzleFunc
{
    kTextureSwizzle000One = 0, kTextureSwizzleR00One, kTextureSwizzleRG0One, kTextureSwizzleRGBOne,
    kTextureSwizzleRGBA, kTextureSwizzleBGROne, kTextureSwizzleBGRA, kTextureSwizzle000R, kTextureSwizzleARGB,
    kTextureSwizzleCount
};

enum TextureSrgbDecode { kTextureSrgbDecode = 0, kTextureSrgbSkipDecode = 1 };

enum FramebufferRead
{
    kFramebufferReadNone = 0, kFramebufferReadKeep = 1, kFramebufferReadBack = 2, kFramebufferReadColor0 = 3,
    kFramebufferReadCount = 11
};

enum FramebufferMask { kFramebufferColor = 0, kFramebufferDepth = 1, kFramebufferStencil = 2, kFramebufferColorDepth = 3 };

enum ObjectType
{
    kBuffer = 0, kShader, kProgram, kVertexArray, kQuery, kProgramPipeline, kTransformFeedback, kSampler, kTexture,
    kRenderbuffer, kFramebuffer, kObjectTypeCount
};

enum MemoryBarrierType
{
    kBarrierVertexAttribArray = 0, kBarrierElementArray, kBarrierUniform, kBarrierTextureFetch, kBarrierShaderImageAccess,
    kBarrierCommand, kBarrierPixelBuffer, kBarrierTextureUpdate, kBarrierBufferUpdate, kBarrierFramebuffer,
    kBarrierTransformFeedback, kBarrierAtomicCounter, kBarrierShaderStorage, kMemoryBarrierTypeCount,
    kBarrierTypeCount = kMemoryBarrierTypeCount
};

// Format flags of the table.
enum
{
    kFormatCompressed = 1,
    kFormatETC = 2,       // the mip chain stops at 4x4
    kFormatStorage = 4,   // allocated with glTexStorage*
    kFormatDepth = 8,
    kFormatStencil = 16,
    kFormatFloat = 32,
    kFormatHalf = 64,
    kFormatInteger = 128
};

struct FormatDesc
{
    uint32_t internalFormat;
    uint32_t externalFormat; // 0 for compressed formats
    uint32_t type;           // 0 for compressed formats
    uint32_t flags;
    uint32_t swizzle;        // TextureSwizzleFunc
    uint32_t blockSize;      // bytes per pixel, or per block for compressed formats
};

bool IsFormatDepthStencil(TexFormat format);
bool IsFormatFloat(TexFormat format);
bool IsFormatHalf(TexFormat format);
bool IsFormatIEEE754(TexFormat format);
bool IsFormatInteger(TexFormat format);
}

// What the tables depend on. Drawn from the capabilities and the extension list by FromCaps;
// tests set it directly.
struct TranslateFeaturesGLES
{
    GfxDeviceLevelGL level = kGfxLevelES2;
    bool hasTextureStorage = false;
    bool hasSRGB = false;
    bool hasSRGBS3TC = false;
    bool hasSRGBPVRTC = false;
    int textureSwizzleKind = 0; // 0 none, 1 BGRA only, 2 full
    bool hasDepthNonlinear = false;
    bool hasPackedDepthStencil = false;
    bool hasDepth24 = false;
    bool supportsStencil = true;
    bool useDXTWithoutStorage = false;
    bool hasReadDrawFramebuffer = false;
    bool has3DTextures = false;
    bool has2DArrayTextures = false;

    static TranslateFeaturesGLES FromCaps(const GraphicsCaps& caps, GfxDeviceLevelGL level, const ApiGLES* api);
};

class TranslateGLES
{
public:
    static constexpr uint32_t kUnsupported = 0xBEEFBEEFu;

    void Init(const GraphicsCaps& caps, GfxDeviceLevelGL level, const ApiGLES* api = nullptr);
    void Init(const TranslateFeaturesGLES& features);
    const TranslateFeaturesGLES& GetFeatures() const { return m_Features; }

    const gl::FormatDesc& GetFormatDesc(gl::TexFormat format) const;
    gl::TexFormat GetFormat(TextureFormat format, TextureColorSpace colorSpace) const;
    const gl::FormatDesc& GetFormatDesc(TextureFormat format, TextureColorSpace colorSpace) const { return GetFormatDesc(GetFormat(format, colorSpace)); }
    gl::TexFormat GetRenderTextureFormat(RenderTextureFormat format, TextureColorSpace colorSpace) const;
    gl::TexFormat GetDepthFormat(DepthBufferFormat format) const;
    // The linear format's sRGB partner; every other format maps to itself.
    static gl::TexFormat ToSRGB(gl::TexFormat format);
    // GL internal format back to a table index (RGBA8 for anything unknown).
    static gl::TexFormat GetFormatGLES(uint32_t glInternalFormat);

    GLenum GetTextureTarget(TextureDimension dim) const;
    // The dimension 2-5 whose target is glTarget, else -1.
    int GetTextureTarget(unsigned glTarget) const;
    static const GLenum* GetTextureSwizzle(gl::TextureSwizzleFunc swizzle);
    static GLenum GetTextureSRGBDecode(gl::TextureSrgbDecode decode);

    static GLenum Func(int compareFunction);
    static GLenum StencilOperation(int stencilOp);
    static GLenum BlendFactor(int blendMode);
    static GLenum BlendEquation(int blendOp);
    static GLenum Topology(GfxPrimitiveType type);
    static GLenum FilterMin(TextureFilterMode filter, bool hasMipmaps);
    static GLenum FilterMag(TextureFilterMode filter);
    static GLenum Wrap(TextureWrapMode wrap);
    GLenum FramebufferTarget(gl::FramebufferTarget target) const { return m_FramebufferTargets[target]; }
    static GLenum FramebufferRead(gl::FramebufferRead read);
    static GLbitfield FramebufferMask(gl::FramebufferMask mask);
    GLenum VertexType(int vertexChannelFormat) const;
    static uint32_t VertexArrayKindBitfield(int kind);
    static uint32_t VertexArraySizeBitfield(int componentCount);
    static uint32_t VertexArrayTypeBitfield(int vertexChannelFormat);
    GLenum ObjectType(gl::ObjectType type) const;
    static GLenum GetShaderStage(int stage);
    static int GetShaderStage(unsigned glStage);
    GLenum GetBufferTarget(gl::BufferTarget target) const;
    static GLbitfield MemoryBarrierBits(gl::MemoryBarrierType type);

private:
    void InitFormat();

    TranslateFeaturesGLES m_Features;
    GLenum m_FramebufferTargets[2] = {GL_FRAMEBUFFER, GL_FRAMEBUFFER};
    GLenum m_TextureTargets[6] = {};
    gl::FormatDesc m_Formats[gl::kTexFormatCount] = {};
    GLenum m_VertexTypes[5] = {};
};

// The table of the running device (set by the device's Init); the IsFormat* questions read it.
extern TranslateGLES* g_TranslateGLES;
