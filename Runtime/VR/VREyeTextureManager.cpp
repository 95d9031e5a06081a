/*
 * Creates, rotates and releases the textures for the two eyes, and draws them into device textures
 * or the back buffer. The two format setters store settings, CreateEyeTextures turns them into
 * stages, and UpdateFrameCount then selects the stage that the getters, copies and blits use.
 * Cameras either render straight into a device stage or, in separate mode, into one engine stage
 * that FlushToDeviceTexture copies across. The surface pointers kept here belong to the textures
 * and must be forgotten with them. ReleaseEyeTextures has to run before CreateEyeTextures is
 * called again.
 */
#include "Runtime/VR/VREyeTextureManager.h"

#include <cmath>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/CopyTexture.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/VR/VRModule.h"

namespace
{
// Halves go up towards positive infinity: 2.5 gives 3 and -2.5 gives -2. Texture creation and the
// memory estimate both round this way, so they agree on a size.
int RoundHalfUp(float value)
{
    return (int)std::floor(value + 0.5f);
}


bool IsDoubleWide(const VREyeTextureManager::TextureStage* stage)
{
    return stage != nullptr && stage->layout == kOstraVRTextureLayoutDoubleWide;
}

// The name object is built on the first call and then reused, so nothing is constructed at program
// start.
ShaderPropertySheet::FastPropertyName MainTex()
{
    static const ZazovoDor::KeptPropertyName name("_MainTex");
    return name;
}
} // namespace

// Both stage indices at -1 make the current-stage lookups answer null until UpdateFrameCount has
// run with stages present.
VREyeTextureManager::VREyeTextureManager()
    : m_CurrentEngineStage(-1), m_CurrentDeviceStage(-1), m_EngineLayout(0), m_Configuration(), m_RenderScale(1.0f),
      m_AntiAliasing(1), m_SeparateEngineTextures(false), m_SRGB(false), m_RecordedColor(), m_RecordedDepth()
{
}

// Has to accompany the destruction of the textures: a pointer left here would be handed to Create
// for a texture of the next set.
void VREyeTextureManager::ForgetRecordedSurfaces()
{
    for (int eye = 0; eye < 2; ++eye)
        m_RecordedColor[eye] = m_RecordedDepth[eye] = nullptr;
}

VREyeTextureManager::~VREyeTextureManager()
{
    ReleaseEyeTextures();
}

// Stored for the next CreateEyeTextures; textures that exist keep their format. Sample counts
// below 1 become 1, because the memory estimate multiplies by this number and a zero would make
// CreateStage fail.
void VREyeTextureManager::SetOstraTextureFormat(int layout, bool sRGB, int antiAliasing)
{
    m_EngineLayout = layout;
    m_SRGB = sRGB;
    m_AntiAliasing = antiAliasing < 1 ? 1 : antiAliasing;
}

// GetEyeTextureWidth and GetEyeTextureHeight follow the new size at once, while existing textures
// keep theirs until they are made again.
void VREyeTextureManager::SetDeviceTextureFormat(const OstraVREyeTextureConfiguration& configuration)
{
    m_Configuration = configuration;
    // One missing dimension replaces both: a 1920 by 1080 screen gives an eye 960 by 1080, its
    // half of a side-by-side picture.
    if (m_Configuration.width <= 0 || m_Configuration.height <= 0)
    {
        int width, height;
        GetVRScreenSize(width, height);
        m_Configuration.width = width / 2;
        m_Configuration.height = height;
    }
}

int VREyeTextureManager::GetEyeTextureWidth() const
{
    return RoundHalfUp(m_Configuration.width * m_RenderScale);
}

int VREyeTextureManager::GetEyeTextureHeight() const
{
    return RoundHalfUp(m_Configuration.height * m_RenderScale);
}

// Takes the formats, depth, dimension and mip setting from the texture but the size from the
// configuration and the given scale, so a caller can ask about a scale that is not applied. Zero
// means no usable estimate, which CreateStage treats as a failure.
int VREyeTextureManager::EstimateEyeTextureMemorySizeWithRenderScale(const RenderTexture* texture, float scale) const
{
    if (texture == nullptr)
        return 0;
    const int width = RoundHalfUp(m_Configuration.width * scale);
    const int height = RoundHalfUp(m_Configuration.height * scale);
    // Sizes past what a texture can hold are no texture at all.
    if (!(width > 0 && height > 0 && width <= 65536 && height <= 65536))
        return 0;
    const int estimate = EstimateRenderTextureSize(width, height, texture->GetVolumeDepth(), texture->GetColorFormat(),
                                                   texture->GetDepthFormat(), texture->GetDimension(), texture->GetMipMap());
    if (estimate <= 0)
        return estimate;
    // Multisampling stores the pixels once per sample. The product is formed in 64 bits because it
    // can pass the int range: an estimate of 600,000,000 at 4 samples is 2,400,000,000, above
    // 2,147,483,647, and gives 0.
    const long long total = (long long)estimate * m_AntiAliasing;
    return total > 0x7fffffffLL ? 0 : (int)total;
}

// Only builds and configures the object; its surfaces are made later by CreateOnDevice, so size,
// format and sample count have to be set here first. The caller keeps the result in a stage, and
// ReleaseStage destroys it.
RenderTexture* VREyeTextureManager::CreateTexture(const char* name, int width, int height, int layout, bool,
                                                  int samples, int vrUsage, int)
{
    RenderTexture* texture = static_cast<RenderTexture*>(
        Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    // Both calls come before the setters, so that default values cannot overwrite the ones chosen
    // below.
    texture->Reset();
    texture->AwakeFromLoad(4);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat((RenderTextureFormat)m_Configuration.colorFormat);
    texture->SetDepthFormat(kDepthFormat24);
    texture->SetSRGBReadWrite(m_SRGB);
    texture->SetAntiAliasing(samples);
    texture->SetHideFlags(61);
    texture->SetVRUsage(vrUsage);
    texture->SetAllowProjectionFlip(m_Configuration.upright == 0);
    // One texture with two slices: FlushToDeviceTexture addresses the left eye as slice 0 and the
    // right eye as slice 1.
    if (layout == kOstraVRTextureLayoutArray)
    {
        texture->SetDimension(kTexDim2DArray);
        texture->SetVolumeDepth(2);
    }
    texture->SetName(name);
    return texture;
}

// The first device texture of an eye is created with null surfaces and makes its own; later stages
// are given the recorded ones. With three stages in the separate layout this leaves two depth
// buffers, one per eye, instead of six. Engine textures take the plain Create and share nothing.
bool VREyeTextureManager::CreateOnDevice(RenderTexture& texture, bool device, int eye)
{
    if (!device)
        return texture.Create();
    const int e = eye == 1 ? 1 : 0;
    if (!texture.Create(m_RecordedColor[e], m_RecordedDepth[e]))
        return false;
    // Only a multisampled buffer the device resolves into each stage's own texture is shared: a
    // colour surface of one sample is the stage's texture itself.
    RenderSurfaceBase* color = texture.GetColorSurfaceHandle().object;
    if (m_RecordedColor[e] == nullptr && color != nullptr && color->samples > 1 && !GetGraphicsCaps().hasMultiSampleAutoResolve)
        m_RecordedColor[e] = color;
    if (m_RecordedDepth[e] == nullptr)
        m_RecordedDepth[e] = texture.GetDepthSurfaceHandle().object;
    return true;
}

// The layout is a mask and can hold several bits. The first match wins, in the order separate,
// double-wide, array, and stage.layout ends up with that single layout. vrUsage is 2 where one
// texture holds both eyes and 1 where an eye has its own.
bool VREyeTextureManager::CreateStage(TextureStage& stage, int layout, bool device, int samples, int index)
{
    const int w = GetEyeTextureWidth();
    const int h = GetEyeTextureHeight();
    int count = 0;
    int width = w;
    int vrUsage = 1;
    if ((layout & kOstraVRTextureLayoutSeparate) != 0)
    {
        stage.layout = kOstraVRTextureLayoutSeparate;
        count = 2;
    }
    else if ((layout & kOstraVRTextureLayoutDoubleWide) != 0)
    {
        stage.layout = kOstraVRTextureLayoutDoubleWide;
        count = 1;
        // The eye's half is rounded up to a multiple of 128: a width of 1000 becomes 1024, so the
        // texture is 2048 wide rather than 2000.
        width = DoubleWideWidth(w);
        vrUsage = 2;
    }
    else if ((layout & kOstraVRTextureLayoutArray) != 0)
    {
        stage.layout = kOstraVRTextureLayoutArray;
        count = 1;
        vrUsage = 2;
    }
    else
    {
        // With none of the three bits set the stage stays without textures, which counts as
        // success. FlushToDeviceTexture and BlitToFramebuffer test for layout 0 before they touch
        // a texture.
        stage.layout = 0;
        return true;
    }
    for (int eye = 0; eye < count; ++eye)
    {
        std::string name;
        if (stage.layout == kOstraVRTextureLayoutSeparate)
            name = Format("RTEyeTexture%s%d", eye == 0 ? "Left" : "Right", index);
        else if (stage.layout == kOstraVRTextureLayoutDoubleWide)
            name = Format("RTEyeTextureDoubleWide%d", index);
        else
            name = Format("RTEyeTextureArray%d", index);
        RenderTexture* texture = CreateTexture(name.c_str(), width, h, stage.layout, device, samples, vrUsage, eye);
        // Kept even when a later step fails: the next release destroys it.
        stage.textures[eye] = texture;
        // A size outside the limits, or an estimate past the int range, stops here before the
        // device is asked for any memory.
        if (texture == nullptr || EstimateEyeTextureMemorySizeWithRenderScale(texture, m_RenderScale) <= 0)
            return false;
        // The backend can call SetRenderSurface while this runs, and that searches the stages'
        // textures, so the texture must already be stored above.
        if (!CreateOnDevice(*texture, device, eye))
            return false;
    }
    return true;
}

bool VREyeTextureManager::CreateStages(int layout, int samples)
{
    // Overwriting the entries does not destroy their textures, so these must have been released
    // before. The vector gets its full size up front because CreateStage works on references into
    // it, which growth would invalidate. A count of zero or less gives no stages and still
    // succeeds.
    m_DeviceStages.assign(m_Configuration.textureCount > 0 ? (size_t)m_Configuration.textureCount : 0u, TextureStage());
    for (size_t i = 0; i < m_DeviceStages.size(); ++i)
        if (!CreateStage(m_DeviceStages[i], layout, true, samples, (int)i))
            return false;
    return true;
}

// On failure the textures made so far stay in their stages, so ReleaseEyeTextures is needed then
// as well. After a release, no stage is current until the next UpdateFrameCount.
bool VREyeTextureManager::CreateEyeTextures(float renderScale)
{
    // NaN would slip through the clamp below, since both of its comparisons are false for NaN.
    // Infinity also becomes 1 here rather than 10.
    if (!std::isfinite(renderScale))
        renderScale = 1.0f;
    m_RenderScale = renderScale < 0.01f ? 0.01f : (renderScale > 10.0f ? 10.0f : renderScale);
    ForgetRecordedSurfaces();
    // The layouts both sides can use. If the engine wants separate textures and the device takes
    // only a double-wide one, this is 0, and the engine gets textures of its own that are
    // converted on the flush.
    const int shared = m_EngineLayout & (int)m_Configuration.layoutFlags;
    m_SeparateEngineTextures = shared == 0 || m_Configuration.separateTextures != 0;
    bool created;
    if (m_SeparateEngineTextures)
    {
        // Device stages get one sample here because they just receive the finished picture; the
        // multisampling goes to the engine stage below.
        created = CreateStages((int)m_Configuration.layoutFlags, 1);
        if (!created)
        {
            ClearEyeTextures(7);
            return false;
        }
        created = CreateStage(m_EngineStage, m_EngineLayout, false, m_AntiAliasing, 0);
    }
    else
        created = CreateStages(shared, m_AntiAliasing);
    // The contents of a new render texture are undefined, so even a set that was only partly
    // created is cleared before it can be shown.
    ClearEyeTextures(7);
    return created;
}

// Leaves the stage as newly constructed, so a second call finds nothing and answers false. The
// surface pointers are dropped, not destroyed, since they belong to the textures.
bool VREyeTextureManager::ReleaseStage(TextureStage& stage)
{
    bool destroyed = false;
    for (int eye = 0; eye < 2; ++eye)
    {
        if (stage.textures[eye] != nullptr)
        {
            DestroySingleObject(stage.textures[eye]);
            destroyed = true;
        }
        stage.textures[eye] = nullptr;
        stage.surfaces[eye] = nullptr;
    }
    stage.layout = 0;
    return destroyed;
}

bool VREyeTextureManager::ReleaseEyeTextures()
{
    bool destroyed = ReleaseStage(m_EngineStage);
    // The call stands to the left of the ||. The other way round, the first destroyed texture
    // would short-circuit the remaining calls, and their textures would be lost when the vector is
    // cleared.
    for (TextureStage& stage : m_DeviceStages)
        destroyed = ReleaseStage(stage) || destroyed;
    m_DeviceStages.clear();
    // The shared surfaces went with the textures.
    ForgetRecordedSurfaces();
    m_CurrentEngineStage = -1;
    m_CurrentDeviceStage = -1;
    return destroyed;
}

void VREyeTextureManager::UpdateFrameCount(int frame)
{
    if (m_DeviceStages.empty())
        return;
    const int count = (int)m_DeviceStages.size();
    // The second step is for negative frames, whose remainder is negative in C++: with 3 stages,
    // frame -1 gives -1, then 2. Frame 7 gives 1.
    const int stage = ((frame % count) + count) % count;
    m_CurrentDeviceStage = stage;
    // In separate mode the engine renders into the same stage in each frame, and just the device
    // stage rotates.
    m_CurrentEngineStage = m_SeparateEngineTextures ? -2 : stage;
}

// An index outside the vector counts as no stage, so callers need nothing more than a null check.
const VREyeTextureManager::TextureStage* VREyeTextureManager::CurrentEngineStage() const
{
    if (m_CurrentEngineStage == -2)
        return &m_EngineStage;
    if (m_CurrentEngineStage >= 0 && m_CurrentEngineStage < (int)m_DeviceStages.size())
        return &m_DeviceStages[m_CurrentEngineStage];
    return nullptr;
}

const VREyeTextureManager::TextureStage* VREyeTextureManager::CurrentDeviceStage() const
{
    if (m_CurrentDeviceStage >= 0 && m_CurrentDeviceStage < (int)m_DeviceStages.size())
        return &m_DeviceStages[m_CurrentDeviceStage];
    return nullptr;
}

int VREyeTextureManager::GetOstraTextureFormat() const
{
    const TextureStage* stage = CurrentEngineStage();
    return stage != nullptr ? stage->layout : 0;
}

// Outside the separate layout both eyes live in textures[0] and the eye makes no difference; the
// caller picks the half or the slice.
RenderTexture* VREyeTextureManager::GetOstraRenderTexture(int eye) const
{
    const TextureStage* stage = CurrentEngineStage();
    if (stage == nullptr)
        return nullptr;
    if (stage->layout != kOstraVRTextureLayoutSeparate)
        return stage->textures[0];
    return stage->textures[eye == 1 ? 1 : 0];
}

// Falls back step by step, because after CreateEyeTextures there may be textures while
// UpdateFrameCount has not yet made a stage current.
RenderTexture* VREyeTextureManager::GetLeftEyeTextureForEstimate() const
{
    if (RenderTexture* current = GetOstraRenderTexture(0))
        return current;
    if (m_SeparateEngineTextures && m_EngineStage.textures[0] != nullptr)
        return m_EngineStage.textures[0];
    return m_DeviceStages.empty() ? nullptr : m_DeviceStages[0].textures[0];
}

// The first stage speaks for the whole set, since CreateStages passes the same layout mask for
// every stage.
int VREyeTextureManager::GetDeviceTextureFormat() const
{
    return m_DeviceStages.empty() ? 0 : m_DeviceStages[0].layout;
}

// On a match the surface is recorded for HasRenderSurface and its place is written out; otherwise
// the outputs stay untouched, so callers must check the answer. The colorSurface test keeps depth
// surfaces out.
bool VREyeTextureManager::SetRenderSurface(RenderSurfaceBase* surface, int& eye, int& stage, bool& separate)
{
    for (size_t i = 0; i < m_DeviceStages.size(); ++i)
        for (int e = 0; e < 2; ++e)
        {
            RenderTexture* texture = m_DeviceStages[i].textures[e];
            // The backend offers the surface while the texture is being created, before the texture holds
            // its handle: the surface is known by the texture it belongs to.
            if (texture == nullptr || surface == nullptr || !surface->colorSurface ||
                texture->GetTextureID() != surface->textureID)
                continue;
            m_DeviceStages[i].surfaces[e] = surface;
            eye = e;
            stage = (int)i;
            separate = m_Configuration.separateTextures != 0;
            return true;
        }
    return false;
}

// Finds just the surfaces that SetRenderSurface recorded, comparing addresses without reading
// through them. The outputs are left alone when the answer is false.
bool VREyeTextureManager::HasRenderSurface(const RenderSurfaceBase* surface, int& eye, int& stage) const
{
    for (size_t i = 0; i < m_DeviceStages.size(); ++i)
        for (int e = 0; e < 2; ++e)
            if (surface != nullptr && m_DeviceStages[i].surfaces[e] == surface)
            {
                eye = e;
                stage = (int)i;
                return true;
            }
    return false;
}

// Without separate engine textures the cameras have already rendered into the device stage, so
// there is nothing to copy.
void VREyeTextureManager::FlushToDeviceTexture(float s)
{
    const TextureStage* device = CurrentDeviceStage();
    if (!m_SeparateEngineTextures || device == nullptr || device->layout == 0 || m_EngineStage.layout == 0)
        return;
    const bool engineWide = IsDoubleWide(&m_EngineStage);
    const bool deviceWide = IsDoubleWide(device);
    // Two double-wide textures need a single copy. Otherwise the eyes go one by one, an array
    // being addressed by slice and separate textures by index: from separate to array, the right
    // eye goes from textures[1], slice 0, to textures[0], slice 1.
    if (engineWide == deviceWide)
    {
        const int copies = engineWide ? 1 : 2;
        for (int eye = 0; eye < copies; ++eye)
        {
            const bool engineArray = m_EngineStage.layout == kOstraVRTextureLayoutArray;
            const bool deviceArray = device->layout == kOstraVRTextureLayoutArray;
            RenderTexture* source = m_EngineStage.textures[engineArray ? 0 : eye];
            RenderTexture* destination = device->textures[deviceArray ? 0 : eye];
            if (source == nullptr || destination == nullptr)
                continue;
            CopyTexture(source, engineArray ? eye : 0, 0, destination, deviceArray ? eye : 0, 0);
        }
    }
    else if (engineWide)
    {
        // An eye's texture takes half the width of the wide one: at s = 1 the left eye samples u
        // from 0 to 0.5 and the right eye from 0.5 to 1.
        for (int eye = 0; eye < 2; ++eye)
            if (m_EngineStage.textures[0] != nullptr && device->textures[eye] != nullptr)
                ImageFilters::Blit(*g_SharedPassContext, m_EngineStage.textures[0], device->textures[eye],
                                   ImageFilters::GetBlitCopyMaterial(), -1, true, kCubeFaceUnknown, Vector2f(0.5f, 1.0f),
                                   Vector2f(eye * 0.5f * s, 0.0f));
    }
    else
        VRGfxHelpers::BlitLeftRight(m_EngineStage.textures[0], m_EngineStage.textures[1], device->textures[0]);
}

void VREyeTextureManager::CalculateVRBlitTextureCoordinates(const Rectf& rectangle, float s, Vector2f screen,
                                                            Vector2f texture, Vector2f& scale, Vector2f& offset)
{
    scale = Vector2f(rectangle.width, rectangle.height);
    // The rectangle counts y from the top, the texture from the bottom: y = 0.1 with height 0.5
    // ends at 0.6 from the top, so it starts 0.4 from the bottom.
    offset = Vector2f(rectangle.x, 1.0f - (rectangle.height + rectangle.y));
    // Above 1 the screen is relatively wider than the eye texture and the height is cropped; below
    // 1 it is the width. A 1920 by 1080 screen against a 1000 by 1000 texture gives about 1.78, so
    // a full rectangle keeps its width and shrinks to 0.5625 in height.
    const float r = (screen.x / screen.y) / (texture.x / texture.y);
    // Empty sizes give no ratio: the rectangle is used as it is.
    if (std::isfinite(r) && r > 0.0f)
    {
        if (r >= 1.0f)
            scale.y = scale.y / r;
        else
            scale.x = scale.x * r;
    }
    // The trimmed part is split evenly to keep the crop centred: in the example above, offset.y is
    // (1 - 0.5625) / 2 = 0.21875. The factor s then confines the result to the part of the texture
    // covered at that viewport scale.
    offset.x = (offset.x + (rectangle.width - scale.x) * 0.5f) * s;
    offset.y = (offset.y + (rectangle.height - scale.y) * 0.5f) * s;
    scale.x *= s;
    scale.y *= s;
}

void VREyeTextureManager::BlitToFramebuffer(int mode, const Rectf& rectangle, float s)
{
    const TextureStage* stage = CurrentEngineStage();
    if (stage == nullptr || stage->layout == 0)
        return;
    Material* material = ImageFilters::GetBlitCopyMaterial();
    // Showing both eyes fills the whole target, so the rectangle and s have no effect on this
    // path.
    if (mode == kOstraVRBlitBothEyes)
    {
        if (IsDoubleWide(stage))
            ImageFilters::Blit(*g_SharedPassContext, stage->textures[0], nullptr, material, -1, true, kCubeFaceUnknown,
                               Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        else
            VRGfxHelpers::BlitLeftRight(stage->textures[0], stage->textures[1], nullptr);
        return;
    }
    int screenWidth, screenHeight;
    GetVRScreenSize(screenWidth, screenHeight);
    Vector2f scale, offset;
    CalculateVRBlitTextureCoordinates(rectangle, s, Vector2f((float)screenWidth, (float)screenHeight),
                                      Vector2f((float)GetEyeTextureWidth(), (float)GetEyeTextureHeight()), scale, offset);
    Texture* source;
    if (IsDoubleWide(stage))
    {
        // The coordinates so far address one eye. Halving x fits them into the left half of the
        // wide texture, and the right eye moves on by half of s: at s = 0.8 an uncropped full
        // rectangle is 0.4 wide and starts at 0 for the left eye and 0.4 for the right.
        offset.x *= 0.5f;
        scale.x *= 0.5f;
        if (mode == kOstraVRBlitRightEye)
            offset.x += s * 0.5f;
        source = stage->textures[0];
    }
    else
        source = stage->textures[mode == kOstraVRBlitRightEye && stage->layout == kOstraVRTextureLayoutSeparate ? 1 : 0];
    ImageFilters::Blit(*g_SharedPassContext, source, nullptr, material, -1, true, kCubeFaceUnknown, scale, offset);
}

// Applies to the separate layout alone, since that is where the right eye has a texture of its own
// to overwrite.
void VREyeTextureManager::BlitLeftToRightForMonoscopic()
{
    const TextureStage* stage = CurrentEngineStage();
    if (stage == nullptr || stage->layout != kOstraVRTextureLayoutSeparate || stage->textures[0] == nullptr ||
        stage->textures[1] == nullptr)
        return;
    ImageFilters::Blit(*g_SharedPassContext, stage->textures[0], stage->textures[1], ImageFilters::GetBlitCopyMaterial(),
                       -1, true, kCubeFaceUnknown, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void VREyeTextureManager::ClearEyeTextures(unsigned flags)
{
    if (!IsGfxDevice())
        return;
    // Clearing works on the active render texture, so the caller's target is remembered here and
    // put back at the end.
    RenderTexture* active = RenderTexture::GetActive();
    // Textures without surfaces are skipped; a creation that failed part-way can leave such a
    // texture in its stage.
    auto clearStage = [flags](TextureStage& stage) {
        for (RenderTexture* texture : stage.textures)
            if (texture != nullptr && texture->IsCreated())
            {
                RenderTexture::SetActive(texture);
                GraphicsHelper::Clear(flags, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, *g_SharedPassContext);
            }
    };
    for (TextureStage& stage : m_DeviceStages)
        clearStage(stage);
    // Outside separate mode the engine renders into the device stages, which are already cleared
    // above.
    if (m_SeparateEngineTextures)
        clearStage(m_EngineStage);
    RenderTexture::SetActive(active);
}

// The target stays the active render texture on return, so a caller that needs its former one must
// restore it. The sRGB write state, in contrast, is put back.
void VRGfxHelpers::BlitLeftRight(Texture* left, Texture* right, RenderTexture* target)
{
    Material* material = ImageFilters::GetBlitCopyMaterial();
    if (material == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(target);
    const bool sRGBWrite = device.GetSRGBWrite();
    // Keeps the device from applying its linear-to-sRGB encoding to what the shader outputs.
    device.SetSRGBWrite(false);
    Texture* sides[2] = {left, right};
    for (int side = 0; side < 2; ++side)
    {
        Texture* texture = sides[side];
        const bool set = texture != nullptr && material->HasProperty(MainTex());
        if (set)
        {
            // The scale and offset are set along with the texture, because an earlier blit may
            // have left other values on this material.
            material->SetTexture(MainTex(), texture);
            material->SetTextureScaleAndOffset(MainTex(), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        }
        {
            GfxDeviceMatricesScope saved(device);
            LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
            // For a texture with a negative texel height v is reversed: it runs from 1 at y = 0 to
            // 0 at y = 1, which turns the picture the right way up.
            const bool flip = texture != nullptr && texture->GetTexelSizeY() < 0.0f;
            // Side 0 covers x from 0 to 0.5 and side 1 from 0.5 to 1.
            const float x0 = side * 0.5f;
            const float x1 = x0 + 0.5f;
            for (int pass = 0; pass < material->GetPassCount(); ++pass)
            {
                const ChannelAssigns* channels = material->SetPassSlow(pass, *g_SharedPassContext, 0, true);
                if (channels == nullptr)
                    continue;
                const float v0 = flip ? 1.0f : 0.0f;
                const float v1 = flip ? 0.0f : 1.0f;
                device.ImmediateBegin(kPrimitiveQuads, channels);
                device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
                device.ImmediateTexCoordAll(0.0f, v0, 0.0f);
                device.ImmediateVertex(x0, 0.0f, 0.1f);
                device.ImmediateTexCoordAll(0.0f, v1, 0.0f);
                device.ImmediateVertex(x0, 1.0f, 0.1f);
                device.ImmediateTexCoordAll(1.0f, v1, 0.0f);
                device.ImmediateVertex(x1, 1.0f, 0.1f);
                device.ImmediateTexCoordAll(1.0f, v0, 0.0f);
                device.ImmediateVertex(x1, 0.0f, 0.1f);
                device.ImmediateEnd();
            }
        }
        // Takes the eye texture off the material again, so the material does not go on referring
        // to it after ReleaseEyeTextures.
        if (set)
            material->SetTexture(MainTex(), nullptr);
    }
    device.SetSRGBWrite(sRGBWrite);
}

// The count is that of the indices, three to a triangle, and an index selects a pair of floats:
// index 3 reads vertices[6] and vertices[7]. The mesh goes into whatever target is active.
void VRGfxHelpers::RenderOcclusionMesh(const float* vertices, const int* indices, int count)
{
    if (count <= 0 || vertices == nullptr || indices == nullptr || !IsGfxDevice())
        return;
    // One material on the screen-clear shader, made on first use; found again by its ID, since the
    // object system may have destroyed it at a clean-up.
    static int s_MaterialID = 0;
    Material* material = dynamic_cast<Material*>(Object::IDToPointer(s_MaterialID));
    if (material == nullptr)
    {
        Shader* shader = Shader::GetScreenClearShader();
        if (shader == nullptr)
            return;
        material = Material::CreateMaterial(*shader, 61);
        if (material == nullptr)
            return;
        s_MaterialID = material->GetInstanceID();
    }
    GfxDevice& device = GetGfxDevice();
    GfxDeviceMatricesScope saved(device);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    // Without channels there is nothing to feed the vertices to, so the function leaves before
    // ImmediateBegin and no batch is left open.
    const ChannelAssigns* channels = material->SetPassSlow(0, *g_SharedPassContext, 0, true);
    if (channels == nullptr)
        return;
    device.ImmediateBegin(kPrimitiveTriangles, channels);
    device.ImmediateColor(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        const int index = indices[i];
        if (index < 0)
            continue;
        device.ImmediateVertex(vertices[2 * index], vertices[2 * index + 1], 0.1f);
    }
    device.ImmediateEnd();
}
