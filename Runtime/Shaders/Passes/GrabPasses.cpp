/*
 * Takes temporary textures from the render-texture pool, copies the rendered image into them and
 * publishes them as shader properties. Both the immediate road (ApplyGrabPassMainThread) and the
 * prepared road (Add, then ApplyGrabPass) get their texture from GetGrabPassTexture, which records
 * it in the shared GrabPassState. A GrabPasses set only refers to those textures, so it must be
 * applied before ClearGrabPassFrameState returns them to the pool. Camera facts come through a
 * replaceable function table.
 */
#include "Runtime/Shaders/Passes/GrabPasses.h"

#include <cmath>

#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace ZazovoDor
{
// Filled by the GrabPassState constructor, not at static initialisation.
FastPropertyName kSLPropGrabTexture;

namespace
{
RuntimeStatic<GrabPassState> g_GrabPassState(kMemShader);
RegisterRuntimeInitializeAndCleanup g_GrabPassStateRegistration(RuntimeStatic<GrabPassState>::StaticInitialize,
                                                                RuntimeStatic<GrabPassState>::StaticDestroy, 0,
                                                                &g_GrabPassState);

// Without cameras the screen renders: the whole active target, or the viewport while the threaded
// device has no target bound yet.
bool ScreenIsCurrent(const Camera*& camera)
{
    camera = nullptr;
    return true;
}
Rectf ActiveTargetRect(const Camera*)
{
    if (!IsGfxDevice())
        return Rectf();
    const GfxDevice& device = GetGfxDevice();
    const int width = device.GetActiveRenderSurfaceWidth(), height = device.GetActiveRenderSurfaceHeight();
    if (width > 0 && height > 0)
        return Rectf(0.0f, 0.0f, (float)width, (float)height);
    const RectT<int> viewport = device.GetViewport();
    // Spans from the origin to the viewport's far corner, not just the viewport: x = 10 with width
    // 100 gives a width of 110.
    return Rectf(0.0f, 0.0f, (float)(viewport.x + viewport.width), (float)(viewport.y + viewport.height));
}
bool NeverHDR(const Camera*)
{
    return false;
}
const GrabPassCameraFunctions kScreenCameraFunctions = {&ScreenIsCurrent, &ActiveTargetRect, &ActiveTargetRect, &NeverHDR};
// Never null, so callers use it unchecked; SetGrabPassCameraFunctions swaps null for the screen
// table.
const GrabPassCameraFunctions* g_CameraFunctions = &kScreenCameraFunctions;

int RoundToInt(float v)
{
    // Halves go up for either sign: 2.5 becomes 3 and -0.5 becomes 0, where a plain cast would
    // truncate toward zero.
    return (int)std::floor(v + 0.5f);
}
// Corners rounded, so adjoining rectangles stay adjoining.
RectInt ToRectInt(const Rectf& r)
{
    // The size is the difference of rounded corners. For x = 0.4 and width 10.3 the right edge
    // 10.7 rounds to 11, giving width 11, and a neighbour starting at 10.7 also starts at 11.
    const int x = RoundToInt(r.x), y = RoundToInt(r.y);
    return RectInt(x, y, RoundToInt(r.x + r.width) - x, RoundToInt(r.y + r.height) - y);
}

FastPropertyName GrabName(FastPropertyName name)
{
    // Called for its side effect: the state must exist before kSLPropGrabTexture is read as the
    // fallback name.
    GetGrabPassState();
    return name.IsValid() ? name : kSLPropGrabTexture;
}

RenderTexture* TakeGrabTexture(const RectInt& rect, const Camera* camera)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    const RenderTextureFormat format = g_CameraFunctions->usesHDR(camera) ? kRTFormatDefaultHDR : kRTFormatDefault;
    RenderTexture* texture = pool->GetTempBuffer(rect.width, rect.height, kDepthFormatNone, format, 0, 0, 0, 1);
    if (texture != nullptr)
        texture->SetName("GrabPass Temp");
    return texture;
}

void ReleaseToPool(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // Without a pool there is nothing to give the texture back to, and the pointer is simply
    // dropped by the callers.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(texture);
}
} // namespace

void SetGrabPassCameraFunctions(const GrabPassCameraFunctions* functions)
{
    g_CameraFunctions = functions != nullptr ? functions : &kScreenCameraFunctions;
}

const GrabPassCameraFunctions& GetGrabPassCameraFunctions()
{
    return *g_CameraFunctions;
}

GrabPassState::GrabPassState() : defaultTexture(nullptr), frameList(kMemShader)
{
    kSLPropGrabTexture.Init("_GrabTexture");
}

GrabPassState& GetGrabPassState()
{
    return *g_GrabPassState;
}

RenderTexture* GetGrabPassTexture(const Camera* camera, FastPropertyName name, bool unnamed, bool grabNow, bool& reused)
{
    GrabPassState& state = GetGrabPassState();
    name = GrabName(name);
    RectInt rect;
    // An active render texture is grabbed whole; the camera's rectangle matters only when none is
    // active.
    if (RenderTexture* active = RenderTexture::GetActive())
        rect = RectInt(0, 0, active->GetWidth(), active->GetHeight());
    else
        rect = ToRectInt(g_CameraFunctions->getCameraRect(camera));

    reused = false;
    RenderTexture* texture = nullptr;
    if (unnamed)
    {
        // The previous unnamed texture goes back before a new one is taken, so the state holds at
        // most one. If the pool then gives none, defaultTexture becomes null instead of keeping
        // the released pointer.
        ReleaseToPool(state.defaultTexture);
        texture = TakeGrabTexture(rect, camera);
        state.defaultTexture = texture;
    }
    else
    {
        GrabPassState::FrameEntry* found = nullptr;
        for (GrabPassState::FrameEntry& entry : state.frameList)
            if (entry.name == name)
            {
                found = &entry;
                break;
            }
        // A second use of a name returns the earlier texture without a new copy, even with grabNow
        // set. An entry with a null texture falls through and asks the pool again.
        if (found != nullptr && found->texture != nullptr)
        {
            reused = true;
            return found->texture;
        }
        texture = TakeGrabTexture(rect, camera);
        // An entry whose texture the pool could not give earlier this frame takes the new one, which
        // is made ready below like any new texture.
        if (found != nullptr)
            found->texture = texture;
        else
            state.frameList.push_back(GrabPassState::FrameEntry{name, texture});
    }
    if (texture == nullptr)
        return nullptr;

    // The surface is created before the grab so that there is something to copy into, and so that
    // Add finds a colour surface to record.
    texture->Create();
    texture->CorrectVerticalTexelSize(false);
    if (grabNow)
        texture->GrabPixels(rect.x, rect.y, rect.width, rect.height);
    texture->SetFilterMode(1);
    return texture;
}

void ClearGrabPassFrameState()
{
    GrabPassState& state = GetGrabPassState();
    ReleaseToPool(state.defaultTexture);
    state.defaultTexture = nullptr;
    for (GrabPassState::FrameEntry& entry : state.frameList)
        ReleaseToPool(entry.texture);
    state.frameList.clear();
}

GrabPasses::GrabPasses(MemLabelIdentifier label) : m_Label(label) {}

GrabPasses::~GrabPasses()
{
    for (EntryMap::value_type& entry : m_Entries)
        OSTRA_DELETE(entry.second, m_Label);
}

const GrabPasses::Entry* GrabPasses::Find(FastPropertyName name) const
{
    EntryMap::const_iterator it = m_Entries.find(GrabName(name));
    return it != m_Entries.end() ? it->second : nullptr;
}

bool GrabPasses::Add(Pass* pass, const Camera* camera)
{
    // Must be read from the pass itself, because GrabName turns an invalid name into
    // "_GrabTexture" and the difference is lost.
    const bool unnamed = !pass->GetGrabTextureName().IsValid();
    const FastPropertyName name = GrabName(pass->GetGrabTextureName());
    // One entry serves all passes of a name in this set. Unnamed passes share one too, and it is
    // copied into again at each application.
    if (m_Entries.find(name) != m_Entries.end())
        return true;
    bool reused = false;
    // Passing false for grabNow leaves the copy to ApplyGrabPass, when the image to be grabbed has
    // been drawn.
    RenderTexture* texture = GetGrabPassTexture(camera, name, unnamed, false, reused);
    if (texture == nullptr || !texture->GetColorSurfaceHandle().IsValid())
        return false;

    Entry* entry = OSTRA_NEW(Entry, m_Label)(m_Label);
    entry->colorSurface = texture->GetColorSurfaceHandle();
    const RectInt rect = ToRectInt(g_CameraFunctions->getRenderRectangle(camera));
    entry->x = rect.x;
    entry->y = rect.y;
    entry->width = rect.width;
    entry->height = rect.height;
    texture->FitGivenRect(entry->x, entry->y, entry->width, entry->height);
    // A new named texture gets 0, an unnamed one kEntryUnnamed, and a named one already made this
    // frame kEntryGrabbed, which stops ApplyGrabPass from copying over it.
    entry->flags = (unnamed ? (unsigned)kEntryUnnamed : 0u) | (reused ? (unsigned)kEntryGrabbed : 0u);
    ShaderTextureInfo info;
    GetMaterialTextureInfo(*texture, info);
    entry->properties.SetTextureWithPlacement(name, &info, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    m_Entries[name] = entry;

    if (g_SharedPassContext != nullptr)
        g_SharedPassContext->properties.CopyTextureWithAuxiliaryPropertiesFrom(name, entry->properties);
    return true;
}

void GrabPasses::ApplyGrabPass(const FastPropertyName& name, ShaderPassContext& ctx, const GrabPasses& set)
{
    const FastPropertyName key = GrabName(name);
    EntryMap::const_iterator it = set.m_Entries.find(key);
    if (it == set.m_Entries.end())
        return;
    // The set is const but its map holds pointers, so the entry's flags can still be updated here.
    Entry& entry = *it->second;
    // Only flags of exactly kEntryGrabbed (2) skip the copy. A named entry goes from 0 to 2 after
    // its first grab; an unnamed one goes from 1 to 3 and is grabbed every time.
    const bool namedAndGrabbed = (entry.flags & (kEntryUnnamed | kEntryGrabbed)) == kEntryGrabbed;
    if (!namedAndGrabbed)
    {
        RenderTexture::GrabPixels(entry.colorSurface, entry.x, entry.y, entry.width, entry.height);
        entry.flags |= kEntryGrabbed;
    }
    ctx.properties.CopyTextureWithAuxiliaryPropertiesFrom(key, entry.properties);
}

void GrabPasses::ApplyGrabPassMainThread(const FastPropertyName& name, ShaderPassContext& ctx)
{
    const Camera* camera = nullptr;
    if (!g_CameraFunctions->getCurrentCamera(camera))
        return;
    const bool unnamed = !name.IsValid();
    const FastPropertyName key = GrabName(name);
    bool reused = false;
    // The key is already resolved to a valid name, so `unnamed` is passed separately to keep the
    // grab-every-time behaviour.
    if (RenderTexture* texture = GetGrabPassTexture(camera, key, unnamed, true, reused))
        texture->SetGlobalProperty(key, ctx);
}

void GrabPasses::DidClearAllTempRenderTextures()
{
    GrabPassState& state = GetGrabPassState();
    // The pointers are only forgotten; the textures no longer exist, so handing them to
    // ReleaseToPool would give the pool dead objects.
    state.defaultTexture = nullptr;
    state.frameList.clear();
}
} // namespace ZazovoDor
