#pragma once
// The texture rendering can target. It owns up to three device surfaces (colour, a single-sample
// resolve copy of anti-aliased colour, depth) and up to two texture IDs they are sampled under.
// The configuration setters only work before the surfaces exist; Create makes them lazily, with
// the fall-backs the device needs. SetActive binds render textures (or the back buffer) as the
// device's target. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Textures/Texture.h"

typedef int VRUsage;                // 0 none; anything else: an eye texture of the VR device
typedef int RenderTextureReadWrite; // 0 default, 1 linear, 2 sRGB
class ShaderPassContext;

enum
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatDefault = 7,
    kRTFormatDefaultHDR = 9,
    kRTFormatCount = 23
};
enum
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2,
    kDepthFormatCount = 3
};

// Surface creation flags this class hands to the device.
enum
{
    kRTSurfaceMipmap = 0x02,
    kRTSurfaceSRGB = 0x04,
    kRTSurfaceShadowCompare = 0x08,
    kRTSurfaceRandomWrite = 0x10,
    kRTSurfaceDepthHint = 0x20,
    kRTSurfaceNeverAllocated = 0x40,
    kRTSurfaceAutoGenMips = 0x80,
    kRTSurfaceVRProvided = 0x400
};

// SetActive flags.
enum
{
    kRTActiveKeepViewport = 0x01,
    kRTActiveForceResolve = 0x02,
    kRTActiveDontKeepColor = 0x04,
    kRTActiveDontKeepDepth = 0x08,
    kRTActivePassThrough10 = 0x10,
    kRTActiveNoResolve = 0x20
};

class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture, 84, false, false)

public:
    RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RenderTexture() override;

    // Object and texture slots.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    int GetRuntimeMemorySize() const override;
    void ThreadedCleanup() override;
    void ApplySettings() override;
    ShadowSamplingMode GetShadowSamplingMode() const override { return m_ShadowSamplingMode; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetTextureLayerCount() const override;
    TextureDimension GetDimension() const override { return m_Dimension; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    // A render texture is never read back as an image through this path.
    bool ExtractImageImpl(ImageReference*, ImageReference::BlitMode, bool, int) const override { return false; }

    // Configuration; each refuses with an error once the surfaces exist.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetAntiAliasing(int samples);
    void SetDepthFormat(DepthBufferFormat format);
    void SetColorFormat(RenderTextureFormat format);
    void SetDimension(TextureDimension dimension);
    void SetVolumeDepth(int depth);
    void SetSRGBReadWrite(bool sRGB);
    void SetVRUsage(VRUsage usage);
    void SetEnableRandomWrite(bool enable);
    void SetShadowSamplingMode(ShadowSamplingMode mode);
    // Set by the temporary pool and the VR eye textures.
    void SetCreateLaterHint(bool hint) { m_CreateLaterHint = hint; }
    void SetDepthSurfaceHint(bool hint) { m_DepthSurfaceHint = hint; }
    void SetAllowProjectionFlip(bool allow) { m_AllowProjectionFlip = allow; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    RenderTextureFormat GetColorFormat() const { return m_ColorFormat; }
    DepthBufferFormat GetDepthFormat() const { return m_DepthFormat; }
    VRUsage GetVRUsage() const { return m_VRUsage; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetEnableRandomWrite() const { return m_EnableRandomWrite; }
    bool GetCreateLaterHint() const { return m_CreateLaterHint; }
    bool GetDepthSurfaceHint() const { return m_DepthSurfaceHint; }
    bool IsDepthSurfaceTexture() const { return m_DepthSurfaceIsTexture; }
    TextureID GetDepthTextureID() const { return m_DepthTexID; }
    RenderSurfaceHandle GetColorSurfaceHandle() const { return RenderSurfaceHandle(m_ColorSurface); }
    RenderSurfaceHandle GetResolveSurfaceHandle() const { return RenderSurfaceHandle(m_ResolveSurface); }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return RenderSurfaceHandle(m_DepthSurface); }
    int GetCountedMemorySize() const { return m_CountedMemorySize; }

    // Life of the surfaces.
    bool Create() { return Create(nullptr, nullptr); }
    // A non-null alias makes that surface an alias of an existing one instead of a new allocation.
    bool Create(const RenderSurfaceBase* colorAlias, const RenderSurfaceBase* depthAlias);
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    // Back to configured-but-not-created; rebinds the back buffer first when this is active.
    void Release();
    static void ReleaseAll();
    void DestroySurfaces();
    void MarkRestoreExpected();
    void ResolveAntiAliasedSurface();
    void DiscardContents() { DiscardContents(true, true); }
    void DiscardContents(bool color, bool depth);
    // Copies a rectangle of the current target into this texture, creating it when needed.
    void GrabPixels(int x, int y, int width, int height);
    // Copies a rectangle of the current target into a colour surface made earlier.
    static void GrabPixels(RenderSurfaceHandle colorSurface, int x, int y, int width, int height);
    void FitGivenRect(int& x, int& y, int& width, int& height) const;
    intptr_t GetNativeDepthBufferPtr();
    // Binds this texture to a shader texture property of the pass context, unscaled and unmoved.
    void SetGlobalProperty(ZazovoDor::FastPropertyName name, ShaderPassContext& passContext);
    void CorrectVerticalTexelSize(bool positive);
    bool CalculateNeedsInvertedProjection() const;
    bool GetIsPowerOfTwo() const;
    bool GetSupportedMipMapFlag(bool want) const;

    // The active target.
    static RenderTexture* GetActive(int index = 0);
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, CubemapFace face = kCubeFaceUnknown, int depthSlice = 0,
                          unsigned flags = 0);
    static bool SetActive(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture** textures,
                          int mipLevel, CubemapFace face, int depthSlice, unsigned flags);
    static bool SetActive(const GfxRenderTargetSetup& setup, RenderTexture** textures, unsigned flags);
    static void SetBackbufferActive();

    // Every render texture that has been through AwakeFromLoad.
    static int GetLiveRenderTextureCount();
    // The bytes of all created render textures, as counted at their creation.
    static int64_t GetTotalRenderTextureMemory();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void OnUpdateExtents(bool mips);
    void LogRefusal(const char* message) const;
    void LinkLive();
    void UnlinkLive();

    int m_Width;
    int m_Height;
    int m_AntiAliasing;
    int m_VolumeDepth;
    RenderTextureFormat m_ColorFormat;
    DepthBufferFormat m_DepthFormat;
    TextureDimension m_Dimension;
    ShadowSamplingMode m_ShadowSamplingMode;
    VRUsage m_VRUsage;
    bool m_MipMap;
    bool m_GenerateMips;
    bool m_SRGB;
    bool m_EnableRandomWrite;
    bool m_CreateLaterHint;
    bool m_DepthSurfaceHint;
    bool m_AllowProjectionFlip;
    TextureID m_DepthTexID;
    RenderSurfaceBase* m_ColorSurface;
    RenderSurfaceBase* m_ResolveSurface;
    RenderSurfaceBase* m_DepthSurface;
    int m_CountedMemorySize;
    RenderTexture* m_LivePrev;
    RenderTexture* m_LiveNext;
    bool m_IsLinked;
    bool m_DepthSurfaceIsTexture;
};

// Bytes of a render texture's colour (with its mips, slices or faces) plus its depth buffer.
int EstimateRenderTextureSize(int width, int height, int depth, RenderTextureFormat colorFormat,
                              DepthBufferFormat depthFormat, TextureDimension dimension, bool mips);
// The texture when it exists on the device now (created here when needed), else null.
RenderTexture* EnsureRenderTextureIsCreated(RenderTexture* texture);
bool RenderTextureSupportsStencil(RenderTexture* texture);
// With a null texture: the back buffer's colour and depth.
void RenderTextureDiscardContents(RenderTexture* texture, bool color, bool depth);

// The viewport the back buffer gets when it is bound: the rendering camera's pixel rectangle, or
// the whole screen. The player installs the screen's answer at start-up; without one the back
// buffer surface's own size is used.
typedef bool (*BackBufferViewportQuery)(RectT<int>& viewport);
void SetBackBufferViewportQuery(BackBufferViewportQuery query);

// Who hears of a render texture's surfaces and of the texture itself going away: the cameras above
// drop what they keep of them (the render manager installs itself).
struct RenderTextureDestructionListener
{
    void (*surfaceDestroyed)(RenderSurfaceHandle surface, RenderTexture* texture);
    void (*textureDestroyed)(RenderTexture* texture);
};
void SetRenderTextureDestructionListener(const RenderTextureDestructionListener* listener);

void RegisterClass_RenderTexture();
