/*
 * Gives a render texture its surfaces on the graphics device and switches rendering between such
 * textures and the back buffer. Size and format setters record the configuration while no surfaces
 * exist; Create checks it against the device, adjusts what it can and makes the color, resolve and
 * depth surfaces, which DestroySurfaces takes down again. The SetActive overloads narrow into one
 * that resolves outgoing multisampled targets, binds the new ones and sets the viewport and
 * projection flip. Awakened textures form a linked list that ReleaseAll walks, and created ones
 * add to a running memory total.
 */
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTextureMap.h"

namespace
{
// Colour bytes per pixel of each render-texture format.
const int kRTColorBytes[kRTFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4};
// Depth bytes per pixel, indexed by depth format. The index is range-checked before use, because a
// loaded format may lie outside the table.
const int kRTDepthBytes[kDepthFormatCount] = {0, 2, 4};

RenderTexture* gRTLiveHead = nullptr;
int gRTLiveCount = 0;
// Sum of the sizes that created textures were counted with; Create adds to it and DestroySurfaces
// subtracts.
int64_t gRenderTextureMemory = 0;
BackBufferViewportQuery gBackBufferViewportQuery = nullptr;
const RenderTextureDestructionListener* gDestructionListener = nullptr;

bool RTIsPowerOfTwoOrZero(int value)
{
    // Subtracting one flips the lowest set bit and those below it, so a power of two shares no bit
    // with the result: 64 & 63 is 0, while 96 & 95 is 64. Zero passes here, unlike in
    // RTIsPowerOfTwoSize.
    return (value & (value - 1)) == 0;
}

bool RTIsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

bool RTIsValidColorFormat(RenderTextureFormat format)
{
    return format >= 0 && format < kRTFormatCount;
}

bool RTIsValidDepthFormat(DepthBufferFormat format)
{
    return format >= 0 && format < kDepthFormatCount;
}

// The device has no depth buffers that shaders may sample on this platform.
bool RTDeviceSamplesDepthBuffers()
{
    return false;
}

bool RTIsOpenGLRenderer(GfxDeviceRenderer renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

RenderTextureFormat RTDefaultFormat()
{
    // Setters can run on objects read without a device, so a fixed format stands in there.
    return IsGfxDevice() ? GetGfxDevice().GetDefaultRTFormat() : kRTFormatARGB32;
}

RenderTextureFormat RTDefaultHDRFormat()
{
    return IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
}

RenderTextureFormat RTResolveDeviceFormat(RenderTextureFormat format)
{
    if (format == kRTFormatDefault)
        return RTDefaultFormat();
    if (format == kRTFormatDefaultHDR)
        return RTDefaultHDRFormat();
    return format;
}

bool RTHasSampleBit(int mask, int samples)
{
    // Bit n of the mask stands for n samples: 0x12 has bits 1 and 4 set and allows one or four.
    // The range test keeps the shift below 32, where it would become undefined.
    return samples >= 0 && samples < 32 && (((uint32_t)mask >> samples) & 1u) != 0;
}

// The device marks a surface it could not make storage for; placeholders are asked for that way.
bool RTPlatformFailed(const RenderSurfaceBase* surface, uint32_t requestedFlags)
{
    return (requestedFlags & kRTSurfaceNeverAllocated) == 0 && (surface->flags & kSurfaceCreatePlatformFailed) != 0;
}

RectT<int> RTBackBufferViewport(const RenderSurfaceBase* backBuffer)
{
    RectT<int> viewport;
    // The installed query has the first word; if there is none or it declines, the back buffer's
    // own size is used from the origin.
    if (gBackBufferViewportQuery != nullptr && gBackBufferViewportQuery(viewport))
        return viewport;
    if (backBuffer != nullptr)
        viewport.Set(0, 0, backBuffer->width, backBuffer->height);
    return viewport;
}

// The pending load and store actions of a surface move into the setup and are cleared.
void RTTakePendingActions(RenderSurfaceBase* surface, bool dontKeep, uint8_t& load, uint8_t& store)
{
    if (surface == nullptr)
        return;
    // With dontKeep the surface's own load action is overridden, while the store action is taken
    // as it is. Clearing both below makes pending actions count for one target switch and not leak
    // into the next.
    load = dontKeep ? 2 : surface->loadAction;
    store = surface->storeAction;
    surface->loadAction = 0;
    surface->storeAction = 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the object slots

RenderTexture::RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Width(256), m_Height(256), m_AntiAliasing(1), m_VolumeDepth(1), m_ColorFormat(kRTFormatARGB32),
      m_DepthFormat(kDepthFormat24), m_Dimension(kTexDim2D), m_ShadowSamplingMode(2), m_VRUsage(0), m_MipMap(false),
      m_GenerateMips(true), m_SRGB(false), m_EnableRandomWrite(false), m_CreateLaterHint(false), m_DepthSurfaceHint(false),
      m_AllowProjectionFlip(true), m_ColorSurface(nullptr), m_ResolveSurface(nullptr), m_DepthSurface(nullptr),
      m_CountedMemorySize(0), m_LivePrev(nullptr), m_LiveNext(nullptr), m_IsLinked(false), m_DepthSurfaceIsTexture(false)
{
    // The depth ID belongs to the real device even when a threaded client sits in front of it.
    // Objects read without a device (tools, fuzzing) get their identifiers when they are created.
    if (IsGfxDevice())
        m_DepthTexID = GetRealGfxDevice().CreateTextureID();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    ThreadedCleanup();
}

void RenderTexture::ThreadedCleanup()
{
    if (m_DepthTexID.IsValid() && IsGfxDevice())
        GetRealGfxDevice().FreeTextureID(m_DepthTexID);
    // Left invalid so that another run, from the destructor, finds nothing to free.
    m_DepthTexID = TextureID();
}

void RenderTexture::MainThreadCleanup()
{
    // Surfaces go first, then the listener hears of the texture while the object is still whole,
    // and after that it leaves the live list.
    Release();
    if (gDestructionListener != nullptr && gDestructionListener->textureDestroyed != nullptr)
        gDestructionListener->textureDestroyed(this);
    UnlinkLive();
    // The map entry is removed while m_DepthTexID is still set; ThreadedCleanup frees and clears
    // the ID later.
    TextureIDMapRemove(m_DepthTexID);
    Super::MainThreadCleanup();
}

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Dimension, volume depth, VR usage and random write are not stored, so a loaded texture keeps
    // the constructor's values for them: 2D, depth 1 and both off.
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // Pads after the run of bool fields so that the settings that follow start aligned. Names and
    // order here are the stored layout.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded values can be out of range and are pulled in: a width of 0 becomes 1 and 16 samples
    // become 8. A count such as 3 passes here and is left to the sample search in Create.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::min(std::max(m_AntiAliasing, 1), 8);
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    // Cube faces are square, so the width decides and the stored height is dropped.
    if (m_Dimension == kTexDimCUBE)
        m_Height = m_Width;
    // Repeat becomes clamp for sizes that are not powers of two; depth formats below get clamp
    // whatever mode was set.
    if (!GetIsPowerOfTwo() && m_TextureSettings.m_WrapMode == kTexWrapRepeat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    // Awaking can happen again on a linked texture. Unlinking first, which does nothing if it is
    // not linked, keeps the node from entering the list twice and the count from drifting.
    UnlinkLive();
    LinkLive();
    OnUpdateExtents(m_MipMap);
}

int RenderTexture::GetRuntimeMemorySize() const
{
    // The whole estimate, depth included, is multiplied by the samples. At 256 x 256 with four
    // color and four depth bytes per pixel it is 524288, and four samples make it 2097152.
    const uint32_t size = (uint32_t)EstimateRenderTextureSize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat,
                                                              m_Dimension, m_MipMap);
    return (int)(size * (uint32_t)m_AntiAliasing);
}

int RenderTexture::GetTextureLayerCount() const
{
    if (m_Dimension == kTexDim3D || m_Dimension == kTexDim2DArray)
        return m_VolumeDepth;
    return m_Dimension == kTexDimCUBE ? 6 : 1;
}

void RenderTexture::ApplySettings()
{
    // Anisotropic filtering is switched off for depth content and for VR textures before the
    // settings reach the device, whatever the user chose.
    if (IsDepthRTFormat(m_ColorFormat) || m_DepthSurfaceIsTexture || m_VRUsage != 0)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.ClearUnsupportedSettingsForRenderTextureFormat(m_ColorFormat);
    const TextureColorSpace colorSpace = GetActiveTextureColorSpace();
    const bool isNPOT = !GetIsPowerOfTwo();
    m_TextureSettings.Apply(m_TexID, m_Dimension, HasMipMap(), colorSpace, GetShadowSamplingMode(), isNPOT);
    // A depth buffer sampled through its own ID gets the same settings as the color texture.
    if (m_DepthSurfaceIsTexture)
        m_TextureSettings.Apply(m_DepthTexID, m_Dimension, HasMipMap(), colorSpace, GetShadowSamplingMode(), isNPOT);
}

void RenderTexture::OnUpdateExtents(bool mips)
{
    m_MipCount = 1;
    // A zero side would divide by zero below, so the old texel size stays and the mip count is 1.
    // Otherwise 512 x 256 gives texel sizes of 1/512 and 1/256.
    if (m_Width == 0 || m_Height == 0)
        return;
    SetTexelSize(1.0f / (float)m_Width, 1.0f / (float)m_Height);
    m_MipCount = mips ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

void RenderTexture::LogRefusal(const char* message) const
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void RenderTexture::LinkLive()
{
    // Inserting at the head takes constant time. The texture must not be linked already, because
    // its old links are overwritten here.
    m_LivePrev = nullptr;
    m_LiveNext = gRTLiveHead;
    if (gRTLiveHead != nullptr)
        gRTLiveHead->m_LivePrev = this;
    gRTLiveHead = this;
    m_IsLinked = true;
    ++gRTLiveCount;
}

void RenderTexture::UnlinkLive()
{
    // The flag is needed because the sole texture in the list has null neighbours, just like one
    // that is not linked.
    if (!m_IsLinked)
        return;
    if (m_LivePrev != nullptr)
        m_LivePrev->m_LiveNext = m_LiveNext;
    else
        gRTLiveHead = m_LiveNext;
    if (m_LiveNext != nullptr)
        m_LiveNext->m_LivePrev = m_LivePrev;
    m_LivePrev = m_LiveNext = nullptr;
    m_IsLinked = false;
    --gRTLiveCount;
}

int RenderTexture::GetLiveRenderTextureCount()
{
    return gRTLiveCount;
}

int64_t RenderTexture::GetTotalRenderTextureMemory()
{
    return gRenderTextureMemory;
}

// ---------------------------------------------------------------------------------------------
// Configuration

void RenderTexture::SetWidth(int width)
{
    // Existing surfaces keep the size they were made with, so a new value would no longer describe
    // them. The texture has to be released first; the setters below that test IsCreated follow the
    // same rule.
    if (IsCreated())
    {
        LogRefusal("Setting width of already created render texture is not supported!");
        return;
    }
    // The value is not range-checked here: Create refuses a side below 1, and AwakeFromLoad raises
    // it to 1.
    m_Width = width;
    OnUpdateExtents(m_MipMap);
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        LogRefusal("Setting height of already created render texture is not supported!");
        return;
    }
    m_Height = height;
    OnUpdateExtents(m_MipMap);
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (IsCreated())
    {
        LogRefusal("Setting mipmap mode of already created render texture is not supported!");
        return;
    }
    // A mipmap request that the device cannot meet is stored as false without a message. The
    // answer depends on the current dimension, so it can differ if SetDimension runs afterwards.
    m_MipMap = GetSupportedMipMapFlag(mipMap);
    OnUpdateExtents(m_MipMap);
}

void RenderTexture::SetGenerateMips(bool generate)
{
    // The override comes before the comparison below, so if generation is already automatic the
    // request ends there, with just the warning.
    if (m_MipMap && m_DepthFormat != kDepthFormatNone && !generate)
    {
        DebugStringToFile("Mipmapped RenderTextures with manual mip generation can't have depth buffer", 0, __FILE__, __LINE__,
                          kLogModeWarning, GetInstanceID());
        generate = true;
    }
    if (generate == m_GenerateMips)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting mipmap generation of already created render texture is not supported!");
        return;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        LogRefusal("Invalid antiAliasing value (must be 1, 2, 4 or 8)");
        return;
    }
    // An unchanged value returns before the IsCreated test, so repeating the current setting on a
    // created texture logs no error.
    if (samples == m_AntiAliasing)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting anti-aliasing of already created render texture is not supported!");
        return;
    }
    m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(DepthBufferFormat format)
{
    if (!RTIsValidDepthFormat(format))
    {
        DebugStringToFile("Invalid DepthBufferFormat!", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    if (format == m_DepthFormat)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting depth format of already created render texture is not supported!");
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(RenderTextureFormat format)
{
    // The default is replaced at once, so m_ColorFormat holds a concrete format that later
    // comparisons, such as the one in SetSRGBReadWrite, can rely on.
    if (format == kRTFormatDefault)
        format = RTDefaultFormat();
    if (!RTIsValidColorFormat(format))
    {
        DebugStringToFile("Invalid RenderTextureFormat!", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    if (IsCreated())
    {
        LogRefusal("Setting color format of already created render texture is not supported!");
        return;
    }
    m_ColorFormat = format;
    if (IsDepthRTFormat(format) || m_VRUsage != 0)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(TextureDimension dimension)
{
    // The range test relies on the cube and 3D values lying between 2D and 2DArray in the enum.
    if (dimension < kTexDim2D || dimension > kTexDim2DArray)
    {
        DebugStringToFile(Format("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray are supported)",
                                 (int)dimension),
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    if (dimension == m_Dimension)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting dimension of already created render texture is not supported!");
        return;
    }
    m_Dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_VolumeDepth)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting volume depth of already created render texture is not supported!");
        return;
    }
    m_VolumeDepth = depth;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    // The request is first reduced to what can take effect, so asking for sRGB outside linear
    // color space stores false. The color format is read here and has to be set earlier.
    const bool effective =
        sRGB && GetActiveColorSpace() == kLinearColorSpace && m_ColorFormat != RTDefaultHDRFormat();
    if (effective == m_SRGB)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting sRGB mode of already created render texture is not supported!");
        return;
    }
    m_SRGB = effective;
}

void RenderTexture::SetVRUsage(VRUsage usage)
{
    if (usage == m_VRUsage)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting VR usage of already created render texture is not supported!");
        return;
    }
    m_VRUsage = usage;
}

void RenderTexture::SetEnableRandomWrite(bool enable)
{
    if (enable == m_EnableRandomWrite)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting random write mode of already created render texture is not supported!");
        return;
    }
    m_EnableRandomWrite = enable;
}

void RenderTexture::SetShadowSamplingMode(ShadowSamplingMode mode)
{
    // This is sampler state rather than surface state, so a created texture may change it and
    // ApplySettings passes it on at once. Formats other than the shadow map ignore the call.
    if (mode == m_ShadowSamplingMode || m_ColorFormat != kRTFormatShadowMap)
        return;
    m_ShadowSamplingMode = mode;
    ApplySettings();
}

bool RenderTexture::GetIsPowerOfTwo() const
{
    // A zero side counts as a power of two here, while Create uses the strict test.
    return RTIsPowerOfTwoOrZero(m_Width) && RTIsPowerOfTwoOrZero(m_Height);
}

bool RenderTexture::GetSupportedMipMapFlag(bool want) const
{
    // The device can rule mips out altogether or just for cubes or volumes; the wish counts when
    // none of these applies.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderTextureMipMaps)
        return false;
    if (m_Dimension == kTexDimCUBE && caps.noCubeRenderTextureMips)
        return false;
    if (m_Dimension == kTexDim3D && caps.noVolumeRenderTextureMips)
        return false;
    return want;
}

// ---------------------------------------------------------------------------------------------
// Surfaces

bool RenderTexture::Create(const RenderSurfaceBase* colorAlias, const RenderSurfaceBase* depthAlias)
{
    // Refusals come first, then adjustments, then allocation. A refusal leaves no surfaces, so the
    // call can be repeated after the configuration changes. Adjustments to the size and the depth
    // format are written back to the texture and outlast the call.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderTextures || !IsGfxDevice())
        return false;
    // Callers may call this freely: a created texture returns here and keeps its surfaces, and the
    // alias arguments are then ignored.
    if (IsCreated())
        return true;
    if (!m_TexID.IsValid())
        m_TexID = GetRealGfxDevice().CreateTextureID();
    if (!m_DepthTexID.IsValid())
        m_DepthTexID = GetRealGfxDevice().CreateTextureID();
    DestroySurfaces();

    if (m_Width < 1 || m_Height < 1)
    {
        LogRefusal("RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    // Computed once, before the size may shrink. Halving happens just for power-of-two sizes and
    // keeps them so, which leaves this value right for the later tests.
    const bool powerOfTwo = RTIsPowerOfTwoSize(m_Width) && RTIsPowerOfTwoSize(m_Height);
    if (m_Dimension == kTexDimCUBE && (!powerOfTwo || m_Width != m_Height))
    {
        LogRefusal("RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }

    GfxDevice& device = GetGfxDevice();
    // A size the device refuses is an error unless both sides are powers of two; those are reduced
    // until the device agrees.
    if (!device.IsRenderTargetConfigValid((unsigned)m_Width, (unsigned)m_Height, m_ColorFormat, m_DepthFormat))
    {
        if (!powerOfTwo)
        {
            LogRefusal("RenderTexture.Create failed: requested size is too large.");
            return false;
        }
        if (caps.maxRenderTextureSize < 4)
        {
            LogRefusal(Format("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", caps.maxRenderTextureSize).c_str());
            return false;
        }
        // Halving stops at 4 x 4: a device that refuses even that gets no texture rather than a
        // loop that never ends.
        int width = m_Width, height = m_Height;
        // Both sides shrink together but stop at 4: 8192 x 16 is tried as 4096 x 8 and then 2048 x
        // 4. A side below 4 is raised, so 4096 x 2 is tried as 2048 x 4. Cubes stay square.
        do
        {
            if (width <= 4 && height <= 4)
            {
                LogRefusal("RenderTexture.Create failed: requested size is too large.");
                return false;
            }
            width = std::max(width / 2, 4);
            height = std::max(height / 2, 4);
        } while (!device.IsRenderTargetConfigValid((unsigned)width, (unsigned)height, m_ColorFormat, m_DepthFormat));
        // The reduced size replaces the requested one, so surfaces, texel size and memory figures
        // agree with each other.
        m_Width = width;
        m_Height = height;
    }

    // Formats read from a file may lie outside the tables.
    if (!RTIsValidColorFormat(m_ColorFormat) || !caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        LogRefusal(Format("RenderTexture.Create failed: format unsupported - %d.", (int)m_ColorFormat).c_str());
        return false;
    }
    // The format indexes the depth sample masks further down, so it must be in range by then.
    if (!RTIsValidDepthFormat(m_DepthFormat))
    {
        LogRefusal(Format("RenderTexture.Create failed: depth format unsupported - %d.", (int)m_DepthFormat).c_str());
        return false;
    }
    // The random-write table is consulted for the OpenGL renderers; others pass without this test.
    if (RTIsOpenGLRenderer(device.GetRenderer()) && m_EnableRandomWrite && !caps.supportsRandomWriteFormat[m_ColorFormat])
    {
        LogRefusal(Format("RenderTexture.Create failed: format unsupported for random writes - %d.", (int)m_ColorFormat).c_str());
        return false;
    }
    if (!powerOfTwo && caps.npotRenderTextureSupport == 0)
    {
        LogRefusal("RenderTexture.Create failed: non-power-of-two sizes not supported.");
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!caps.hasRenderToCubemap || IsDepthRTFormat(m_ColorFormat)))
    {
        LogRefusal("RenderTexture.Create failed: cubemap not supported.");
        return false;
    }
    if (m_Dimension == kTexDim3D && !(caps.has3DTextures && caps.hasRenderTo3DAndArrays))
    {
        LogRefusal("RenderTexture.Create failed: volume texture not supported.");
        return false;
    }
    if (m_Dimension == kTexDim2DArray && !caps.has2DArrayTextures)
    {
        LogRefusal("RenderTexture.Create failed: 2DArray textures are not supported.");
        return false;
    }

    // On devices that can sample depth, these two formats keep their content in the depth surface,
    // and the color surface becomes a placeholder.
    const bool depthAsTexture = (m_ColorFormat == kRTFormatDepth && caps.hasDepthTextures) ||
                                (m_ColorFormat == kRTFormatShadowMap && caps.hasShadowSamplers);
    // Without a depth buffer such a texture would have nothing to hold its content, so one is
    // forced rather than failing the call.
    if (depthAsTexture && m_DepthFormat == kDepthFormatNone)
    {
        DebugStringToFile("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 "
                          "bit depth buffer.",
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        m_DepthFormat = kDepthFormat16;
    }

    // The outcome stays in a local: m_MipMap keeps the wish even where size, device or
    // multisampling rule mips out.
    bool mips = GetSupportedMipMapFlag(m_MipMap) && powerOfTwo;
    const RenderTextureFormat deviceFormat = RTResolveDeviceFormat(m_ColorFormat);

    int samples = std::min(std::max(m_AntiAliasing, 1), 8);
    if (!caps.hasMultiSampleRenderTargets)
        samples = 1;
    else
    {
        const bool validDeviceFormat = RTIsValidColorFormat(deviceFormat);
        // An unknown device format must not index the mask tables; it gets a mask with just bit 1
        // set, which ends the search below at one sample. sRGB targets have a table of their own.
        const int colorMask = !validDeviceFormat ? 1 << 1
                              : m_SRGB           ? caps.msaaSampleMasksAlternate[deviceFormat]
                                                 : caps.msaaSampleMasks[deviceFormat];
        const int depthMask = caps.msaaSampleMasksDepth[m_DepthFormat];
        // The count halves until color and depth both support it. With 8 requested, color allowing
        // 1, 2 and 4 and depth allowing 1 and 2, 8 and 4 fail and 2 is used. One sample is
        // accepted without asking the masks.
        while (samples != 1 && !(RTHasSampleBit(colorMask, samples) && RTHasSampleBit(depthMask, samples)))
            samples /= 2;
    }
    // Multisampling is kept for plain 2D textures, and a multisampled one gives up its mips.
    if (m_Dimension != kTexDim2D)
        samples = 1;
    else if (samples > 1)
        mips = false;

    // These IDs decide which surface shaders read through m_TexID: a single-sampled depth surface
    // for depth content, else the color surface, or the resolve surface if the device does not
    // resolve by itself. With four samples and no automatic resolve, rendering goes to a color
    // surface without an ID, and the image reaches shaders through ResolveAntiAliasedSurface.
    TextureID colorID, resolveID, depthID;
    m_DepthSurfaceIsTexture = false;
    if (depthAsTexture)
    {
        if (samples == 1)
            depthID = m_TexID;
    }
    else
    {
        if (samples == 1 || caps.hasMultiSampleAutoResolve)
            colorID = m_TexID;
        else
            resolveID = m_TexID;
        if (m_Dimension == kTexDim2D && samples == 1 && m_DepthFormat != kDepthFormatNone && RTDeviceSamplesDepthBuffers())
        {
            depthID = m_DepthTexID;
            m_DepthSurfaceIsTexture = true;
        }
    }

    uint32_t colorFlags = 0;
    if (mips)
        colorFlags |= kRTSurfaceMipmap;
    if (m_GenerateMips)
        colorFlags |= kRTSurfaceAutoGenMips;
    if (m_SRGB)
        colorFlags |= kRTSurfaceSRGB;
    if (m_EnableRandomWrite)
        colorFlags |= kRTSurfaceRandomWrite;
    // A placeholder asks for a surface object without storage, so there is still a color surface
    // to bind beside the depth. RTPlatformFailed then ignores the device's missing-storage mark.
    if ((!colorID.IsValid() && samples == 1) || depthAsTexture)
        colorFlags |= kRTSurfaceNeverAllocated;
    if (m_VRUsage != 0)
        colorFlags |= kRTSurfaceVRProvided;

    if (colorAlias != nullptr)
        m_ColorSurface = device.AliasRenderSurface(colorID, colorAlias);
    else
        m_ColorSurface = device.CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension,
                                                         deviceFormat, colorFlags).object;
    // The resolve surface has a single sample, because it receives the averaged image and is the
    // one shaders sample.
    if (samples > 1 && !caps.hasMultiSampleAutoResolve)
        m_ResolveSurface = device.CreateRenderColorSurface(resolveID, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension,
                                                           deviceFormat, colorFlags).object;

    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
    {
        // Creation resets the mode, so a shadow map starts from this value and
        // SetShadowSamplingMode takes effect afterwards.
        m_ShadowSamplingMode = 0;
        depthFlags |= kRTSurfaceShadowCompare;
    }
    if (m_DepthSurfaceHint)
        depthFlags |= kRTSurfaceDepthHint;
    // With no depth format and no ID the depth surface is a placeholder as well, so a successful
    // Create leaves both m_ColorSurface and m_DepthSurface non-null.
    if (!depthID.IsValid() && m_DepthFormat == kDepthFormatNone)
        depthFlags |= kRTSurfaceNeverAllocated;
    if (depthAlias != nullptr)
        m_DepthSurface = device.AliasRenderSurface(depthID, depthAlias);
    else
        m_DepthSurface =
            device.CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension, m_DepthFormat, depthFlags).object;

    // A surface whose storage the device could not make counts as a failed allocation too.
    const bool colorFailed = m_ColorSurface == nullptr || (colorAlias == nullptr && RTPlatformFailed(m_ColorSurface, colorFlags));
    // For an alias just a null result counts as failure; the storage mark is looked at for
    // surfaces made here.
    const bool depthFailed = m_DepthSurface == nullptr || (depthAlias == nullptr && RTPlatformFailed(m_DepthSurface, depthFlags));
    if (colorFailed || depthFailed || (m_ResolveSurface != nullptr && RTPlatformFailed(m_ResolveSurface, colorFlags)))
    {
        LogRefusal("RenderTexture.Create failed");
        // One surface may have succeeded while another failed. Memory is counted further down, so
        // nothing is taken off the total on this path.
        DestroySurfaces();
        return false;
    }

    // The figure is remembered because a later estimate could differ, for instance after a change
    // of sample count; subtracting the stored one keeps the total exact.
    m_CountedMemorySize = GetRuntimeMemorySize();
    gRenderTextureMemory += (int64_t)m_CountedMemorySize;
    TextureIDMapInsert(std::make_pair(m_TexID, (Texture*)this));
    if (m_DepthSurfaceIsTexture)
        TextureIDMapInsert(std::make_pair(m_DepthTexID, (Texture*)this));
    if (m_CreateLaterHint)
    {
        device.SetSurfaceFlags(RenderSurfaceHandle(m_ColorSurface), kRTSurfaceMipmap, ~3u);
        device.SetSurfaceFlags(RenderSurfaceHandle(m_DepthSurface), kRTSurfaceMipmap, ~3u);
    }
    device.SetRenderSurfaceName(m_ColorSurface, GetName());
    device.SetRenderSurfaceName(m_DepthSurface, GetName());
    // GetActive uses this map to get from a bound surface back to its texture. The resolve surface
    // is left out, since that lookup asks for active color and depth surfaces.
    RenderTextureMap::Update(m_ColorSurface, this);
    RenderTextureMap::Update(m_DepthSurface, this);

    SetStoredColorSpaceNoDirtyNoApply(m_SRGB ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
    // The local result is passed, so the mip count matches what was allocated and not what was
    // asked for.
    OnUpdateExtents(mips);
    // This comes last because it needs the IDs, the mip count and the depth-as-texture flag that
    // were settled above.
    ApplySettings();
    return true;
}

void RenderTexture::Release()
{
    // A texture that is being rendered to must be unbound before its surfaces are destroyed. It is
    // reported as an error, but the release still goes ahead.
    if (GetActive(0) == this)
    {
        LogRefusal("Releasing render texture that is set to be RenderTexture.active!");
        SetBackbufferActive();
    }
    DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    // Unbinding first keeps Release from finding the active texture and logging an error for it.
    SetBackbufferActive();
    // Release leaves the texture in the live list, so m_LiveNext is still good for the next step.
    for (RenderTexture* texture = gRTLiveHead; texture != nullptr; texture = texture->m_LiveNext)
        texture->Release();
}

void RenderTexture::DestroySurfaces()
{
    // Returning here also means that a texture without surfaces never reaches GetGfxDevice, so one
    // made without a device can be released.
    if (!IsCreated() && m_ResolveSurface == nullptr)
        return;
    // The surfaces leave the map before they are destroyed, so a lookup cannot lead from a dead
    // surface to this texture.
    RenderTextureMap::Remove(m_ColorSurface);
    RenderTextureMap::Remove(m_DepthSurface);
    gRenderTextureMemory -= (int64_t)m_CountedMemorySize;
    // Zeroed so that a second call cannot subtract the same size again.
    m_CountedMemorySize = 0;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase** surfaces[3] = {&m_ColorSurface, &m_ResolveSurface, &m_DepthSurface};
    for (RenderSurfaceBase** surface : surfaces)
    {
        if (*surface == nullptr)
            continue;
        RenderSurfaceHandle handle(*surface);
        // Cameras drop the surface before it goes.
        if (gDestructionListener != nullptr && gDestructionListener->surfaceDestroyed != nullptr)
            gDestructionListener->surfaceDestroyed(handle, this);
        device.DestroyRenderSurface(handle);
        *surface = nullptr;
    }
}

void RenderTexture::MarkRestoreExpected()
{
    if (!IsCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    device.IgnoreNextUnresolveOnRS(RenderSurfaceHandle(m_ColorSurface));
    device.IgnoreNextUnresolveOnRS(RenderSurfaceHandle(m_DepthSurface));
    device.IgnoreNextUnresolveOnRS(RenderSurfaceHandle(m_ResolveSurface));
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    // No resolve surface means a single sample or a device that resolves by itself, and then there
    // is nothing to copy.
    if (m_ResolveSurface != nullptr)
        GetGfxDevice().ResolveColorSurface(RenderSurfaceHandle(m_ColorSurface), RenderSurfaceHandle(m_ResolveSurface));
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (IsCreated())
        RenderTextureDiscardContents(this, color, depth);
}

void RenderTextureDiscardContents(RenderTexture* texture, bool color, bool depth)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // A null texture stands for the back buffer, which has no separate resolve surface here.
    RenderSurfaceHandle colorSurface = texture != nullptr ? texture->GetColorSurfaceHandle() : device.GetBackBufferColorSurface();
    RenderSurfaceHandle resolveSurface = texture != nullptr ? texture->GetResolveSurfaceHandle() : RenderSurfaceHandle();
    RenderSurfaceHandle depthSurface = texture != nullptr ? texture->GetDepthSurfaceHandle() : device.GetBackBufferDepthSurface();
    // Color covers the resolved image too, so after this call neither the multisampled nor the
    // sampled copy can be relied on.
    if (color)
    {
        if (colorSurface.IsValid())
            device.DiscardContents(colorSurface);
        if (resolveSurface.IsValid())
            device.DiscardContents(resolveSurface);
    }
    if (depth && depthSurface.IsValid())
        device.DiscardContents(depthSurface);
}

void RenderTexture::FitGivenRect(int& x, int& y, int& width, int& height) const
{
    // A negative origin is cut off and its overhang taken from the size: x = -10 with width 100
    // becomes x = 0 with width 90. A rectangle wholly outside ends negative, as x = -50 with width
    // 30 gives -20, and the caller has to test for that.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    // The texture is created on demand, and if that fails the grab is dropped.
    if (!IsCreated() && !Create())
        return;
    RenderSurfaceBase* target = m_AntiAliasing < 2 ? m_ColorSurface : m_ResolveSurface;
    if (target == nullptr)
        return;
    FitGivenRect(x, y, width, height);
    // Nothing of the rectangle is left inside the texture.
    if (width <= 0 || height <= 0)
        return;
    GetGfxDevice().GrabIntoRenderTexture(RenderSurfaceHandle(target), RenderSurfaceHandle(m_DepthSurface), x, y, width, height);
}

void RenderTexture::GrabPixels(RenderSurfaceHandle colorSurface, int x, int y, int width, int height)
{
    // The rectangle is passed on as given, without the fitting that the other overload does
    // against its texture's size.
    if (!colorSurface.IsValid() || width <= 0 || height <= 0 || !IsGfxDevice())
        return;
    GetGfxDevice().GrabIntoRenderTexture(colorSurface, RenderSurfaceHandle(), x, y, width, height);
}

intptr_t RenderTexture::GetNativeDepthBufferPtr()
{
    // Without a separate depth texture the main pointer is the answer; for a single-sampled depth
    // or shadow-map texture m_TexID already names the depth surface.
    if (m_DepthSurfaceIsTexture)
        return GetGfxDevice().GetNativeTexturePointer(m_DepthTexID);
    return GetNativeTexturePtr();
}

void RenderTexture::SetGlobalProperty(ZazovoDor::FastPropertyName name, ShaderPassContext& passContext)
{
    ShaderTextureInfo info;
    info.textureID = m_TexID;
    info.unscaledTextureID = GetUnscaledTextureID();
    info.dimension = m_Dimension;
    // The stored texel size is passed rather than recomputed from the width and height, so a sign
    // set by CorrectVerticalTexelSize reaches the shaders.
    info.texelSizeX = m_TexelSizeX;
    info.texelSizeY = m_TexelSizeY;
    info.gpuWidth = info.dataWidth = m_Width;
    info.gpuHeight = info.dataHeight = m_Height;
    info.usageMode = m_UsageMode;
    info.colorSpace = m_ColorSpace;
    passContext.properties.SetTextureWithPlacement(name, &info, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void RenderTexture::CorrectVerticalTexelSize(bool positive)
{
    if (GetGraphicsCaps().usesOpenGLTextureCoords)
        return;
    // The magnitude is taken first, so repeated calls cannot toggle the sign: -0.01 with positive
    // set gives 0.01, and a second call leaves it there.
    const float y = m_TexelSizeY < 0.0f ? -m_TexelSizeY : m_TexelSizeY;
    m_TexelSizeY = positive ? y : -y;
}

bool RenderTexture::CalculateNeedsInvertedProjection() const
{
    // Devices whose texture coordinates differ from OpenGL's need the projection flipped when
    // rendering into a texture, unless this texture has opted out.
    return m_AllowProjectionFlip && !GetGraphicsCaps().usesOpenGLTextureCoords;
}

// ---------------------------------------------------------------------------------------------
// The active target

RenderTexture* RenderTexture::GetActive(int index)
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle surface = device.GetActiveRenderColorSurface(index);
    // Create enters both surfaces in the map, so a target bound with depth alone is still found
    // through its depth surface.
    if (!surface.IsValid())
        surface = device.GetActiveRenderDepthSurface();
    if (!surface.IsValid())
        return nullptr;
    return RenderTextureMap::Query(surface.object);
}

void RenderTexture::SetBackbufferActive()
{
    SetActive(nullptr, 0, kCubeFaceUnknown, 0, 0);
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, CubemapFace face, int depthSlice, unsigned flags)
{
    // With no device there is nothing to bind, and that counts as success.
    if (!IsGfxDevice())
        return true;
    // A texture that cannot be created comes back null, and null selects the back buffer below, so
    // rendering falls back to the screen.
    texture = EnsureRenderTextureIsCreated(texture);
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color = texture != nullptr ? texture->GetColorSurfaceHandle() : device.GetBackBufferColorSurface();
    RenderSurfaceHandle depth = texture != nullptr ? texture->GetDepthSurfaceHandle() : device.GetBackBufferDepthSurface();
    if (texture == nullptr || !texture->HasMipMap())
        mipLevel = 0;
    return SetActive(1, &color, depth, &texture, mipLevel, face, depthSlice, flags);
}

bool RenderTexture::SetActive(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture** textures,
                              int mipLevel, CubemapFace face, int depthSlice, unsigned flags)
{
    if (!IsGfxDevice())
        return true;
    GfxDevice& device = GetGfxDevice();
    const bool renderTextures = GetGraphicsCaps().hasRenderTextures;
    // Without render texture support, or without a color array, the call reduces to the back
    // buffer as its single target.
    if (!renderTextures || colors == nullptr)
        count = 1;
    // The setup is filled for one to eight colors; the search in the overload below stops at the
    // same limit.
    count = std::min(std::max(count, 1), 8);

    GfxRenderTargetSetup setup = {};
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = renderTextures && colors != nullptr ? colors[i].object : nullptr;
        // An empty color slot is filled with the back buffer, so the setup has no gaps as long as
        // the device has one.
        if (surface == nullptr)
            surface = device.GetBackBufferColorSurface().object;
        setup.color[i] = surface;
        RTTakePendingActions(surface, (flags & kRTActiveDontKeepColor) != 0, setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    RenderSurfaceBase* depthSurface = renderTextures ? depth.object : nullptr;
    if (depthSurface == nullptr)
        depthSurface = device.GetBackBufferDepthSurface().object;
    setup.depth = depthSurface;
    RTTakePendingActions(depthSurface, (flags & kRTActiveDontKeepDepth) != 0, setup.depthLoadAction, setup.depthStoreAction);

    setup.cubemapFace = face;
    setup.depthSlice = depthSlice;
    const RenderSurfaceBase* first = setup.color[0];
    // The level is clamped to what the first surface can have: with nine levels, as for 256 x 128,
    // a request of 12 becomes 8. The back buffer has level 0 alone.
    const int mipCount = first == nullptr || first->backBuffer ? 1 : CalculateMipMapCount3D(first->width, first->height, 1);
    setup.mipLevel = std::min(std::max(mipLevel, 0), mipCount - 1);
    // Requests are translated into the setup's own bits: not keeping color is 1, not keeping depth
    // is 2 and a forced resolve is 8. Two flags pass through unchanged, and the overload below
    // tests one of them in setup.flags.
    setup.flags = (flags & (kRTActivePassThrough10 | kRTActiveNoResolve)) | ((flags & kRTActiveDontKeepColor) ? 1u : 0u) |
                  ((flags & kRTActiveDontKeepDepth) ? 2u : 0u) | ((flags & kRTActiveForceResolve) ? 8u : 0u);
    return SetActive(setup, textures, flags);
}

bool RenderTexture::SetActive(const GfxRenderTargetSetup& setup, RenderTexture** textures, unsigned flags)
{
    if (!IsGfxDevice())
        return true;
    GfxDevice& device = GetGfxDevice();
    // This has to come before SetRenderTargets, because afterwards the device no longer reports
    // the outgoing targets as active.
    if ((setup.flags & kRTActiveNoResolve) == 0)
    {
        const int activeCount = device.GetActiveRenderTargetCount();
        for (int i = 0; i < activeCount; ++i)
        {
            RenderSurfaceHandle active = device.GetActiveRenderColorSurface(i);
            if (!active.IsValid())
                continue;
            bool staysBound = false;
            for (int j = 0; j < setup.colorCount && j < 8; ++j)
                staysBound = staysBound || setup.color[j] == active.object;
            // A target that stays bound will be drawn to again, so its resolve is put off until it
            // leaves, unless bit 8 forces one now.
            if (staysBound && (setup.flags & 8u) == 0)
                continue;
            RenderTexture* outgoing = GetActive(i);
            if (outgoing != nullptr && outgoing->m_AntiAliasing > 1)
                outgoing->ResolveAntiAliasedSurface();
        }
    }
    device.SetRenderTargets(setup);

    const RenderSurfaceBase* first = setup.color[0];
    const bool backBuffer = first == nullptr || first->backBuffer;
    RenderTexture* firstTexture = textures != nullptr ? textures[0] : nullptr;
    bool invert = false;
    // The caller's viewport is left alone, but the flip is still worked out, because it depends on
    // the kind of target and not on the viewport.
    if (flags & kRTActiveKeepViewport)
        invert = !backBuffer && firstTexture != nullptr && firstTexture->CalculateNeedsInvertedProjection();
    else if (backBuffer)
        device.SetViewport(RTBackBufferViewport(first));
    else
    {
        // Sides shift down by the level but stay at least 1: 256 x 2 at level 3 gives 32 x 1.
        // Limiting the level to 31 keeps the shift defined for setups that callers fill in
        // themselves.
        const int mip = std::min(std::max(setup.mipLevel, 0), 31);
        device.SetViewport(RectT<int>(0, 0, std::max(1, first->width >> mip), std::max(1, first->height >> mip)));
        invert = firstTexture != nullptr && firstTexture->CalculateNeedsInvertedProjection();
    }
    // Set on every switch, so a flip needed by the last texture does not carry over to the back
    // buffer.
    device.SetInvertProjectionMatrix(invert);
    return true;
}

void SetRenderTextureDestructionListener(const RenderTextureDestructionListener* listener)
{
    // The pointer is kept, so the table must stay alive while installed. Null uninstalls it, as
    // the places that call it test for that.
    gDestructionListener = listener;
}

void SetBackBufferViewportQuery(BackBufferViewportQuery query)
{
    gBackBufferViewportQuery = query;
}

// ---------------------------------------------------------------------------------------------
// Free functions

int EstimateRenderTextureSize(int width, int height, int depth, RenderTextureFormat colorFormat, DepthBufferFormat depthFormat,
                              TextureDimension dimension, bool mips)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A format outside the table counts as zero bytes, so an estimate can be made before Create
    // has checked the configuration.
    uint32_t colorBytes = RTIsValidColorFormat(colorFormat) ? (uint32_t)kRTColorBytes[colorFormat] : 0u;
    // Depth and shadow-map textures keep their data in the depth buffer alone.
    if ((colorFormat == kRTFormatDepth && caps.hasDepthTextures) || (colorFormat == kRTFormatShadowMap && caps.hasShadowSamplers))
        colorBytes = 0;
    // 32-bit arithmetic as stored sizes expect; unsigned so that huge requests wrap instead of overflowing.
    const uint32_t pixels = (uint32_t)width * (uint32_t)height;
    // At 256 x 256 with four color bytes this is 262144; a cube makes it 1572864, and an array of
    // three layers 786432.
    uint32_t size = colorBytes * pixels;
    if (dimension == kTexDim3D || dimension == kTexDim2DArray)
        size *= (uint32_t)depth;
    else if (dimension == kTexDimCUBE)
        size *= 6u;
    // Each mip level has a quarter of the pixels of the one above, and the sum of the chain
    // approaches one third of the base: 262144 grows by 87381.
    if (mips && caps.hasRenderTextureMipMaps)
        size += size / 3u;
    const uint32_t depthBytes = RTIsValidDepthFormat(depthFormat) ? (uint32_t)kRTDepthBytes[depthFormat] : 0u;
    // Depth scales with the depth argument for every dimension, so plain 2D callers pass 1. Cube
    // faces and mips do not multiply it, as the depth part is added after both.
    return (int)(size + pixels * (uint32_t)depth * depthBytes);
}

RenderTexture* EnsureRenderTextureIsCreated(RenderTexture* texture)
{
    if (texture == nullptr || !GetGraphicsCaps().hasRenderTextures)
        return nullptr;
    texture->Create();
    // The result of Create is not used; the texture's state decides. SetActive relies on the null
    // to choose the back buffer.
    return texture->IsCreated() ? texture : nullptr;
}

bool RenderTextureSupportsStencil(RenderTexture* texture)
{
    if (!GetGraphicsCaps().hasStencil || !IsGfxDevice())
        return false;
    // Among the depth formats, the 24-bit one is the one treated as carrying stencil.
    if (texture != nullptr)
        return texture->GetDepthFormat() == kDepthFormat24;
    // The back buffer's depth format is the device's: the player's window always asks for depth with stencil.
    RenderSurfaceHandle depth = GetGfxDevice().GetBackBufferDepthSurface();
    return depth.IsValid();
}

void RegisterClass_RenderTexture()
{
    RegisterInitializeClassCallback(RenderTexture::GetClassIDStatic(), &RenderTexture::RegisterClass, nullptr, nullptr, nullptr);
}
