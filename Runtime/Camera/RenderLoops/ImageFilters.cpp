/*
 * Runs a camera's image filters as a chain of callbacks that pass the picture between pooled
 * render textures, and draws the full-screen quads that copy or process it. Prepare takes the
 * chain's targets from the pool; DoRender then handles the opaque list in one call and the final
 * list in another, and the final run gives the targets back. While a chain runs, DoRender keeps
 * its source and destination in file-level variables, which the code that binds a target reads to
 * choose a depth surface. The blits share one pattern: bind the target, load matrices spanning 0
 * to 1, then draw one quad per pass.
 */
#include "Runtime/Camera/RenderLoops/ImageFilters.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Persistence/Resources/ResourcePersistence.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
const char* const kBlitCopyShaderName = "Hidden/BlitCopy";
const int kBlitCopyMaterialHideFlags = 61;

// Whoever destroys the engine's objects (a scene or shader-system restart) takes the material with
// them: it is used only while its instance ID still names it, and the next blit makes a new one
// otherwise (instance IDs start again after a restart, so the ID alone is not enough).
Material* gBlitCopyMaterial = nullptr;
int gBlitCopyMaterialID = 0;
// Set by the first failing Prepare, so that an unsupported device logs the error once and not on
// each later call.
bool gReportedNoRenderTextures = false;

// The chain run in progress; saved and restored around DoRender, so a camera rendered from
// inside a filter leaves the outer chain as it was.
bool gInImageFilter = false;
// Borrowed pointers, null when no chain runs. They keep the run's first source and its
// destination, even while DoRender swaps its local source from filter to filter.
RenderTexture* gChainSource = nullptr;
RenderTexture* gChainDestination = nullptr;

ShaderPropertySheet::FastPropertyName MainTexName()
{
    // The static is built on the first call rather than at program load, and later calls reuse it.
    static const ZazovoDor::KeptPropertyName name("_MainTex");
    return name;
}

bool SupportsFilters()
{
    // A support level of 0 for non-power-of-two textures counts as no filter support at all, just
    // like missing render textures.
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderTextures && caps.npotRenderTextureSupport > 0;
}

int ComponentIndex(const Ostra::Component* component)
{
    // A null component, or one without a game object, gives -1. AddImageFilter compares these
    // values, so such filters land ahead of those whose component has a real index.
    if (component == nullptr)
        return -1;
    const GameObject* go = component->GetGameObjectPtr();
    return go != nullptr ? go->GetComponentIndex(component) : -1;
}

void EraseEqual(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    // Walking backwards keeps the loop index right after an erase, since only entries already
    // checked move down. It goes on after a match, so duplicates go too.
    for (size_t i = list.size(); i-- > 0;)
        if (list[i] == filter)
            list.erase(list.begin() + i);
}

bool HasEqual(const dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == filter)
            return true;
    return false;
}

void ReleaseToPool(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // With no pool, for instance once it has been torn down, the texture is left alone, so callers
    // need no check of their own.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(texture);
}

// The surfaces a target is drawn through; false when the texture cannot be created.
struct TargetSurfaces
{
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
};

bool ChooseTargetSurfaces(RenderTexture* target, TargetSurfaces& out)
{
    // Cleared first, so a caller that gets false finds default handles and not those of an earlier
    // target.
    out = TargetSurfaces();
    if (target != nullptr)
    {
        // The handles are read only after creation has succeeded, because a render texture has no
        // surfaces to hand out before that.
        if (!target->IsCreated() && !target->Create())
            return false;
        out.color = target->GetColorSurfaceHandle();
        out.depth = target->GetDepthSurfaceHandle();
        // Filters writing the chain's destination at the source's size keep drawing against the
        // scene's depth.
        if (gInImageFilter && target == gChainDestination && gChainSource != nullptr &&
            target->GetWidth() == gChainSource->GetWidth() && target->GetHeight() == gChainSource->GetHeight())
        {
            // Colour and depth bound together must agree in size. With a 1280x720 source and
            // destination the source's depth is used; a 640x360 destination keeps its own. If the
            // source cannot be created, the target's own depth stays too.
            if (gChainSource->IsCreated() || gChainSource->Create())
                out.depth = gChainSource->GetDepthSurfaceHandle();
        }
        return true;
    }
    // A null target means the back buffer, and this branch cannot fail.
    GfxDevice& device = GetGfxDevice();
    out.color = device.GetBackBufferColorSurface();
    out.depth = device.GetBackBufferDepthSurface();
    return true;
}

bool ActiveColorIsMultisampled(GfxDevice& device)
{
    RenderSurfaceHandle color = device.GetActiveRenderColorSurface(0);
    // The handle is tested before its object is read, so having no active colour surface counts as
    // not multisampled.
    return color.IsValid() && color.object->samples > 1;
}

void LoadFullScreenMatrices(GfxDevice& device)
{
    // Quad corners at 0 and 1 fill the whole target whatever its pixel size. The range from -1 to
    // 100 takes in the depth of 0.1 that BlitMultiTap gives its vertices. Nothing is restored
    // here: callers open a GfxDeviceMatricesScope first.
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}

RectT<float> SourceRect(const Texture* source)
{
    RectT<float> rect(0.0f, 0.0f, 1.0f, 1.0f);
    if (source != nullptr && source->GetUsageMode() == 6 && source->GetGPUWidth() > 0 && source->GetGPUHeight() > 0)
    {
        // Only part of such a texture holds the image, so the quad samples just that part. Data
        // 1000 wide in a GPU texture 1024 wide gives 1000 / 1024, about 0.977. The casts matter,
        // as integer division would give 0 here.
        rect.width = (float)source->GetDataWidth() / (float)source->GetGPUWidth();
        rect.height = (float)source->GetDataHeight() / (float)source->GetGPUHeight();
    }
    return rect;
}

bool SourceIsFlipped(const Texture* source)
{
    // The sign of the vertical texel size carries the orientation: a negative one means the image
    // is upside down, and the quad's V coordinate is then reversed. A null source counts as
    // upright.
    return source != nullptr && source->GetTexelSizeY() < 0.0f;
}

void SetSheetTexture(ShaderPropertySheet& sheet, ShaderPropertySheet::FastPropertyName name, Texture* texture)
{
    ShaderTextureInfo info;
    if (texture != nullptr)
        GetMaterialTextureInfo(*texture, info);
    sheet.SetTexture(name, texture != nullptr ? &info : nullptr);
}

Shader* FindBlitCopyShader()
{
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        if (Shader* shader = mapper->FindShader(core::string(kBlitCopyShaderName)))
            return shader;
    // Games whose script mapper does not list it blit with the built-in resources' copy.
    if (!BuiltinResourceManager::AreResourcesInitialized())
        return nullptr;
    // An ID of 0 means that nothing was found. The class check must come before the cast, because
    // an instance ID can resolve to any kind of object.
    const int instanceID = GetResourcePersistence().GetInstanceIDFromPathAndFileID(kResourcePath, kBuiltinBlitCopyShaderFileID);
    Object* object = instanceID != 0 ? ResolveInstanceIDToObject(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(kClassID_Shader) ? static_cast<Shader*>(object) : nullptr;
}
} // namespace

ImageFilters::ImageFilters()
    : m_OpaqueFilters(kMemDefault)
    , m_FinalFilters(kMemDefault)
    , m_TargetBeforeOpaque(nullptr)
    , m_TargetAfterOpaque(nullptr)
    , m_TargetFinal(nullptr)
{
}

ImageFilters::~ImageFilters()
{
    // A chain dropped between Prepare and its final run gives its targets back.
    ReleaseChainTargets();
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    // Erasing from both lists first means that adding an equal filter again moves it to its new
    // place and does not make it run twice.
    EraseEqual(m_OpaqueFilters, filter);
    EraseEqual(m_FinalFilters, filter);
    dynamic_array<ImageFilter>& list = filter.afterOpaque ? m_OpaqueFilters : m_FinalFilters;
    const int index = ComponentIndex(filter.component);
    size_t position = 0;
    // Keeps the list in component order, with a new filter after those of equal index. Adding
    // index 3 to 1, 3, 3, 5 passes the 5, stops at the second 3 and inserts at position 3, just
    // before the 5. If all the others are higher, position stays 0.
    for (size_t i = list.size(); i-- > 0;)
    {
        if (ComponentIndex(list[i].component) <= index)
        {
            position = i + 1;
            break;
        }
    }
    list.insert(list.begin() + position, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    EraseEqual(m_OpaqueFilters, filter);
    EraseEqual(m_FinalFilters, filter);
}

// The result stays the pool's property and has to go back through ReleaseToPool. It is null
// without a pool or a graphics device, and also when the pool has nothing to give, so callers must
// expect null.
RenderTexture* ImageFilters::GetTemporaryRT(bool depth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr || !IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const RenderTextureFormat format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    // The negative sizes are codes and not pixel counts: -2 asks for the halved size and -1 for
    // the full one, separately for each axis.
    RenderTexture* texture = pool->GetTempBuffer(halfWidth ? -2 : -1, halfHeight ? -2 : -1, depth ? 2 : 0, format, 0, 0, 0,
                                                 antiAliasing);
    if (texture != nullptr)
    {
        texture->CorrectVerticalTexelSize(false);
        texture->SetName("ImageEffects Temp");
    }
    return texture;
}

void ImageFilters::Prepare(bool renderIntoTexture, bool hdr, int antiAliasing)
{
    // An empty chain still needs its targets when the camera renders into a texture, because the
    // final run then copies that texture to the destination.
    if (IsEmpty() && !renderIntoTexture)
        return;
    if (!SupportsFilters())
    {
        if (!gReportedNoRenderTextures)
        {
            gReportedNoRenderTextures = true;
            DebugStringToFile("can't use image filters (npot-RT are not supported or RT are disabled completely)", 0,
                              __FILE__, __LINE__, kLogModeError);
        }
        return;
    }
    // Targets left by a frame whose final run never came go back first.
    ReleaseChainTargets();
    // The scene is drawn into this target, so it has a depth buffer. The one after the opaque
    // filters is requested without depth, as filters can borrow the scene's through
    // ChooseTargetSurfaces.
    m_TargetBeforeOpaque = GetTemporaryRT(true, hdr, antiAliasing, false, false);
    // A single opaque filter that converts to LDR is enough to make the target LDR: what reaches
    // it has already lost the HDR range.
    bool afterOpaqueHDR = hdr;
    for (size_t i = 0; i < m_OpaqueFilters.size(); ++i)
        if (m_OpaqueFilters[i].transformsToLDR)
            afterOpaqueHDR = false;
    m_TargetAfterOpaque = GetTemporaryRT(false, afterOpaqueHDR, antiAliasing, false, false);
}

RenderTexture* ImageFilters::GetTargetAfterOpaque(bool renderIntoTexture, bool usesScreen) const
{
    // Must match the choice of destination in DoRender's opaque run, so that the final run reads
    // the texture the opaque run wrote. For example, with one opaque and one final filter and no
    // rendering into a texture, the answer is the after-opaque target, unless usesScreen is set.
    if (!m_OpaqueFilters.empty() && (renderIntoTexture || !m_FinalFilters.empty()) && (renderIntoTexture || !usesScreen))
        return m_TargetAfterOpaque;
    return m_TargetBeforeOpaque;
}

RenderTexture* ImageFilters::SwitchTargetToLDR(RenderTexture* t)
{
    if (t == nullptr)
        return nullptr;
    // The replacement is requested while t is still held, so the pool cannot hand the same texture
    // straight back.
    RenderTexture* replacement = GetTemporaryRT(false, false, 1, false, false);
    ReleaseToPool(t);
    // If t is one of the chain's own targets, the member has to follow the replacement. Otherwise
    // ReleaseChainTargets would later release t a second time and never return the new one.
    if (t == m_TargetBeforeOpaque)
        m_TargetBeforeOpaque = replacement;
    if (t == m_TargetAfterOpaque)
        m_TargetAfterOpaque = replacement;
    return replacement;
}

void ImageFilters::ReleaseTargetForLDR(RenderTexture** t)
{
    if (t == nullptr || *t == nullptr)
        return;
    // Gives the texture back and clears every pointer to it that the chain owns, along with the
    // caller's, so a later ReleaseChainTargets does not touch it again.
    ReleaseToPool(*t);
    if (*t == m_TargetBeforeOpaque)
        m_TargetBeforeOpaque = nullptr;
    if (*t == m_TargetAfterOpaque)
        m_TargetAfterOpaque = nullptr;
    *t = nullptr;
}

void ImageFilters::ReleaseChainTargets()
{
    // The final target is only a reference. It is dropped before the texture it names returns to
    // the pool, where another user may get it.
    if (m_TargetFinal != nullptr && m_TargetFinal == m_TargetAfterOpaque)
        m_TargetFinal = nullptr;
    if (m_TargetFinal != nullptr && m_TargetFinal == m_TargetBeforeOpaque)
        m_TargetFinal = nullptr;
    // Both members may name the same texture, which must then be released only once.
    if (m_TargetAfterOpaque != m_TargetBeforeOpaque)
        ReleaseToPool(m_TargetAfterOpaque);
    ReleaseToPool(m_TargetBeforeOpaque);
    m_TargetBeforeOpaque = nullptr;
    m_TargetAfterOpaque = nullptr;
}

bool ImageFilters::IsInImageFilter()
{
    // True only while DoRender is handling a filter, not during its setup and cleanup. A nested
    // chain clears it until its own first filter starts.
    return gInImageFilter;
}

void ImageFilters::DoRender(ShaderPassContext& context, RenderTexture* destination, bool renderIntoTexture, bool opaque,
                            bool usesScreen, bool hdr)
{
    if (!SupportsFilters() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The fallback result: if this run draws nothing, the texture active now is still the one
    // holding the image.
    m_TargetFinal = RenderTexture::GetActive(0);

    RenderTexture* source;
    if (opaque)
    {
        source = m_TargetBeforeOpaque;
        // When more work follows, the opaque result is parked in the after-opaque target instead
        // of the caller's destination, which the final run fills.
        if (renderIntoTexture || (!usesScreen && !m_FinalFilters.empty()))
            destination = m_TargetAfterOpaque;
    }
    else
        source = GetTargetAfterOpaque(renderIntoTexture, usesScreen);

    const bool savedInFilter = gInImageFilter;
    RenderTexture* const savedChainSource = gChainSource;
    RenderTexture* const savedChainDestination = gChainDestination;
    gInImageFilter = false;
    gChainSource = source;
    gChainDestination = destination;

    // Callbacks may add or remove filters while the run goes on.
    dynamic_array<ImageFilter> filters(opaque ? m_OpaqueFilters : m_FinalFilters);
    // The second texture of the swap. With three filters, a scene target S and a destination D,
    // the first draws S to a new T, the second T back to S, and the third S to D. A chain of any
    // length thus needs just one extra texture, unless it changes to LDR.
    RenderTexture* temp = nullptr;
    bool switchedToLDR = false;
    bool drewSomething = false;
    const size_t count = filters.size();
    for (size_t i = 0; i < count; ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* target;
        if (i + 1 == count)
            target = destination;
        else
        {
            // Once a filter converts to LDR, its output needs no HDR texture, so the spare is
            // exchanged and hdr is cleared for later requests. A null spare stays null and is
            // allocated just below in the new format. The last filter skips this, since it draws
            // to the given destination.
            if (hdr && filter.transformsToLDR)
            {
                temp = SwitchTargetToLDR(temp);
                hdr = false;
                switchedToLDR = true;
            }
            if (temp == nullptr)
                temp = GetTemporaryRT(false, hdr, 1, false, false);
            target = temp;
        }

        // Must be set before the surfaces are chosen, because ChooseTargetSurfaces shares the
        // scene's depth only while this flag is on.
        gInImageFilter = true;
        TargetSurfaces surfaces;
        // A target that cannot be created skips its filter; the chain goes on.
        const bool haveTarget = (target != nullptr || i + 1 == count) && ChooseTargetSurfaces(target, surfaces);
        // An earlier filter's script may have removed this one or destroyed its component: the run
        // copies the lists, so it asks the current ones, and the image passes through unchanged.
        const bool live = HasEqual(m_OpaqueFilters, filter) || HasEqual(m_FinalFilters, filter);
        if (haveTarget && filter.callback != nullptr && !live)
        {
            // The copy is needed even though the filter is gone: the next filter reads this
            // target, and would otherwise find stale content in it.
            Blit(context, source, target);
            drewSomething = true;
        }
        else if (haveTarget && filter.callback != nullptr)
        {
            // The callback is expected to write a new image, so the old colour need not be kept.
            // The back buffer and a destination with the create-later hint are left out and keep
            // their contents.
            if (surfaces.color.IsValid() && !surfaces.color.object->backBuffer &&
                !(target == destination && destination != nullptr && destination->GetCreateLaterHint()))
                device.DiscardContents(surfaces.color);
            if (surfaces.depth.IsValid())
            {
                // Depth shared with the source is the scene's own, which later filters may still
                // test against, so it must not be discarded. The same goes for the back buffer's
                // depth. Any other depth belongs to this target alone and can go.
                if (source != nullptr &&
                    (surfaces.depth.object == source->GetDepthSurfaceHandle().object || surfaces.depth.object->backBuffer))
                    device.IgnoreNextUnresolveOnRS(surfaces.depth);
                else
                    device.DiscardContents(surfaces.depth);
            }
            filter.callback(filter.component, source, target);
            drewSomething = true;
        }
        gInImageFilter = false;
        // After the conversion the old source is no longer wanted as a spare, so it goes back to
        // the pool. The swap below then leaves temp null, and the next filter that needs a spare
        // allocates an LDR one.
        if (filter.transformsToLDR && switchedToLDR && source != nullptr)
        {
            RenderTexture* released = source;
            ReleaseTargetForLDR(&released);
            if (released == nullptr)
                source = nullptr;
        }
        if (source != nullptr)
            source->CorrectVerticalTexelSize(false);

        // The last filter does not swap, so the cleanup after the loop still finds its input in
        // source and the spare in temp.
        if (i + 1 < count)
        {
            RenderTexture* oldSource = source;
            source = target;
            temp = oldSource;
        }
    }

    if (!opaque && renderIntoTexture && count == 0)
    {
        if (destination == nullptr)
        {
            // Done ahead of the copy, because Blit binds the back buffer and the load action has
            // to be in place by then.
            RenderSurfaceHandle depth = device.GetBackBufferDepthSurface();
            if (depth.IsValid())
                depth.object->loadAction = 1;
        }
        Blit(context, source, destination);
        drewSomething = true;
    }

    // Rendering after the chain draws against the scene's depth when the sizes allow it.
    if (gChainSource != nullptr && gChainDestination != nullptr && gChainSource->GetDepthSurfaceHandle().IsValid())
    {
        RenderSurfaceHandle sourceDepth = gChainSource->GetDepthSurfaceHandle();
        RenderSurfaceHandle activeDepth = device.GetActiveRenderDepthSurface();
        // Without an active depth surface these become 1 sample and 0 by 0, a size that no real
        // source depth has, so nothing is rebound.
        const int samples = activeDepth.IsValid() ? activeDepth.object->samples : 1;
        const int width = activeDepth.IsValid() ? activeDepth.object->width : 0;
        const int height = activeDepth.IsValid() ? activeDepth.object->height : 0;
        if (activeDepth.object != sourceDepth.object && samples == sourceDepth.object->samples &&
            width == sourceDepth.object->width && height == sourceDepth.object->height)
        {
            // The active colour surface and texture are passed back in unchanged; only the depth
            // is exchanged.
            RenderSurfaceHandle activeColor = device.GetActiveRenderColorSurface(0);
            RenderTexture* active = RenderTexture::GetActive(0);
            RenderTexture::SetActive(1, &activeColor, sourceDepth, &active, 0, kCubeFaceUnknown, 0, 0);
        }
    }

    if (drewSomething)
        m_TargetFinal = destination;

    // Only textures allocated in the loop are returned here. The chain's targets are left to
    // ReleaseChainTargets, and the destination belongs to the caller.
    if (temp != nullptr && temp != m_TargetBeforeOpaque && temp != m_TargetAfterOpaque && temp != destination)
        ReleaseToPool(temp);
    // The comparison with temp prevents a double release when both names hold one texture.
    if (source != nullptr && source != temp && source != m_TargetBeforeOpaque && source != m_TargetAfterOpaque &&
        source != destination)
        ReleaseToPool(source);
    // The opaque run keeps the targets, since the final run still has to read them.
    if (!opaque)
        ReleaseChainTargets();

    gInImageFilter = savedInFilter;
    gChainSource = savedChainSource;
    gChainDestination = savedChainDestination;
}

// ---- blits

Material* ImageFilters::GetBlitCopyMaterial()
{
    // Looked up on each call, so that a shader that has since been replaced is noticed and gets a
    // new material.
    Shader* shader = FindBlitCopyShader();
    // The order of these tests matters: the cached pointer may refer to a destroyed object, so it
    // is read only after the ID lookup has returned the same address. If no shader is found now, a
    // material that passes the other tests still serves.
    if (gBlitCopyMaterial != nullptr && gBlitCopyMaterialID != 0 &&
        Object::IDToPointer(gBlitCopyMaterialID) == static_cast<Object*>(gBlitCopyMaterial) &&
        gBlitCopyMaterial->GetHideFlags() == kBlitCopyMaterialHideFlags &&
        (shader == nullptr || gBlitCopyMaterial->GetShader() == shader))
        return gBlitCopyMaterial;
    gBlitCopyMaterial = nullptr;
    gBlitCopyMaterialID = 0;
    if (shader == nullptr)
    {
        DebugStringToFile("Unable to use Blit. Shader is not yet initialized!", 0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    gBlitCopyMaterial = Material::CreateMaterial(*shader, kBlitCopyMaterialHideFlags);
    gBlitCopyMaterialID = gBlitCopyMaterial != nullptr ? gBlitCopyMaterial->GetInstanceID() : 0;
    return gBlitCopyMaterial;
}

void CleanupImageFilters()
{
    // Forgets the material without destroying it. The next GetBlitCopyMaterial starts afresh.
    gBlitCopyMaterial = nullptr;
    gBlitCopyMaterialID = 0;
}

void ImageFilters::SetupMainTexForBlit(Material* material, Texture* texture)
{
    if (material == nullptr || texture == nullptr || !material->HasProperty(MainTexName()))
        return;
    // This writes to the material itself, so the texture stays set after the call, whereas the
    // Blit that takes a material uses a temporary sheet. Scale and offset are reset so that values
    // left from earlier use do not shift the image.
    material->SetTexture(MainTexName(), texture);
    material->SetTextureScaleAndOffset(MainTexName(), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void ImageFilters::DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool flipVertical, const RectT<float>& uvRect)
{
    GraphicsHelper::DrawQuad(device, channels, flipVertical, uvRect);
}

void ImageFilters::SetCurrentRenderTarget(RenderTexture* rt, unsigned flags, CubemapFace face)
{
    TargetSurfaces surfaces;
    if (!ChooseTargetSurfaces(rt, surfaces))
    {
        // Nothing to bind but the back buffer.
        RenderTexture::SetBackbufferActive();
        return;
    }
    // For a null rt this entry is null as well, and it goes with the back buffer surfaces chosen
    // above.
    RenderTexture* textures[1] = {rt};
    RenderTexture::SetActive(1, &surfaces.color, surfaces.depth, textures, 0, face, 0, flags);
}

void ImageFilters::SetupRenderTargetCommon(GfxDevice& device, Texture* source, RenderTexture* destination, bool setTarget,
                                           CubemapFace face)
{
    (void)source;
    // A multisampled active target is rebound even when the caller asked to leave the target
    // alone. The flag forces its samples to be resolved, so a blit that reads that image gets what
    // was drawn so far.
    const bool multisampled = ActiveColorIsMultisampled(device);
    if (multisampled || setTarget)
        SetCurrentRenderTarget(destination, multisampled ? kRTActiveForceResolve : 0, face);
}

void ImageFilters::Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination)
{
    if (source == nullptr)
    {
        // A null source means the pixels now on the render target: they are grabbed directly and
        // no quad is drawn. The area is the current camera's rectangle, or the destination's full
        // size when there is no current camera.
        if (destination == nullptr)
            return;
        RectT<int> rect(0, 0, destination->GetGPUWidth(), destination->GetGPUHeight());
        if (RenderManager* manager = GetRenderManagerPtr())
            if (Camera* camera = manager->GetCurrentCameraPtr())
                rect = RectfToRectInt(camera->GetRenderRectangle());
        destination->GrabPixels(rect.x, rect.y, rect.width, rect.height);
        return;
    }
    Material* material = GetBlitCopyMaterial();
    if (material == nullptr)
        return;
    // Pass -1 runs all the material's passes; the copy uses the source at its own scale without an
    // offset.
    Blit(context, source, destination, material, -1, true, kCubeFaceUnknown, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void ImageFilters::Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material* material, int pass,
                        bool setTarget, CubemapFace face, const Vector2f& scale, const Vector2f& offset)
{
    if (material == nullptr || !IsGfxDevice())
        return;
    const int passCount = material->GetPassCount();
    // Checked before any device state changes, so a bad number leaves the current target bound.
    // With 3 passes, -1 and 0 to 2 are accepted, while 3 and -2 are reported.
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        DebugStringToFile(Format("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                                 material->GetName(), passCount),
                          0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    SetupRenderTargetCommon(device, source, destination, setTarget, face);
    ShaderPropertySheet sheet(kMemTempAlloc);
    // Has to come before the matrices are loaded: it saves the caller's and puts them back on
    // leaving the method.
    GfxDeviceMatricesScope savedMatrices(device);
    LoadFullScreenMatrices(device);
    if (source != nullptr && material->HasProperty(MainTexName()))
    {
        // The source goes into a temporary sheet, so the material keeps its own texture and can be
        // shared between blits.
        SetSheetTexture(sheet, MainTexName(), source);
        if (scale.x != 1.0f || scale.y != 1.0f || offset.x != 0.0f || offset.y != 0.0f)
            sheet.SetTextureScaleAndOffset(MainTexName(), scale, offset);
    }
    const bool flip = SourceIsFlipped(source);
    const RectT<float> rect = SourceRect(source);
    // Turns the pass number into a half-open range. With 3 passes, -1 gives 0 to 3 and runs all of
    // them, while 1 gives 1 to 2 and runs that one.
    const int first = pass == -1 ? 0 : pass;
    const int last = pass == -1 ? passCount : pass + 1;
    for (int i = first; i < last; ++i)
    {
        const ChannelAssigns* channels = material->SetPassSlow(i, context, 0, true);
        if (channels == nullptr)
            continue;
        // Applied after the material's pass and before the draw, so that the blit's texture takes
        // the place of the material's own.
        device.SetShaderPropertiesCopied(sheet);
        DrawQuad(device, channels, flip, rect);
    }
}

void ImageFilters::Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                        const SharedMaterialData* materialData, Shader* shader, int pass, bool setTarget, CubemapFace face,
                        const Vector2f& scale, const Vector2f& offset)
{
    (void)scale;
    (void)offset;
    // This variant draws from shared material data and needs no Material object, so the parsed
    // shader has to be there to supply the passes.
    if (materialData == nullptr || shader == nullptr || shader->GetShader() == nullptr || !IsGfxDevice())
        return;
    ZazovoDor::IntShader* parsed = shader->GetShader();
    if (parsed->GetSubShaderCount() == 0)
        return;
    // Passes are counted and numbered within the first subshader only, so the range check and the
    // loop must both use it.
    ZazovoDor::SubShader& subShader = parsed->GetSubShader(0);
    const int passCount = subShader.GetValidPassCount();
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        const Shader* dataShader = materialData->shader;
        DebugStringToFile(Format("Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d", pass,
                                 dataShader != nullptr ? dataShader->GetName() : "", passCount),
                          0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    SetupRenderTargetCommon(device, source, destination, setTarget, face);
    const bool flip = SourceIsFlipped(source);
    const RectT<float> rect = SourceRect(source);
    GfxDeviceMatricesScope savedMatrices(device);
    LoadFullScreenMatrices(device);
    // Must stand before the loop, as ApplyPass takes its keywords from this context.
    ApplyKeywords keywords(context, materialData->shaderKeywordSet);
    const int first = pass == -1 ? 0 : pass;
    const int last = pass == -1 ? passCount : pass + 1;
    for (int i = first; i < last; ++i)
    {
        ZazovoDor::Pass* p = subShader.GetPass(i);
        if (p == nullptr)
            continue;
        const ChannelAssigns* channels =
            p->ApplyPass(materialData->stateKeyHash, &materialData->properties, context, shader, 0, nullptr, nullptr);
        if (channels == nullptr)
            continue;
        DrawQuad(device, channels, flip, rect);
    }
}

void ImageFilters::BlitMultiTap(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material* material,
                                int tapCount, const Vector2f* offsets, CubemapFace face)
{
    if (material == nullptr || !IsGfxDevice() || tapCount <= 0 || offsets == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    SetCurrentRenderTarget(destination, ActiveColorIsMultisampled(device) ? kRTActiveForceResolve : 0, face);
    ShaderPropertySheet sheet(kMemTempAlloc);
    const bool hasMainTex = material->HasProperty(MainTexName());
    if (source != nullptr && hasMainTex)
        SetSheetTexture(sheet, MainTexName(), source);
    bool flip = false;
    // Stays zero without a source or with an empty one, so all taps then fall on the plain corner
    // coordinates and nothing is divided by 0.
    Vector2f texel(0.0f, 0.0f);
    if (source != nullptr)
    {
        flip = SourceIsFlipped(source);
        if (source->GetGPUWidth() > 0 && source->GetGPUHeight() > 0)
            texel = Vector2f(1.0f / (float)source->GetGPUWidth(), 1.0f / (float)source->GetGPUHeight());
    }
    GfxDeviceMatricesScope savedMatrices(device);
    LoadFullScreenMatrices(device);
    static const ZazovoDor::KeptPropertyName kBlurOffsets("_BlurOffsets");
    // Each corner row holds x, y, u and v. An upright source has v running from 0 at the bottom to
    // 1 at the top; for a flipped one p and q trade places.
    const float p = flip ? 1.0f : 0.0f;
    const float q = flip ? 0.0f : 1.0f;
    const float corners[4][4] = {{0.0f, 0.0f, 0.0f, p}, {0.0f, 1.0f, 0.0f, q}, {1.0f, 1.0f, 1.0f, q}, {1.0f, 0.0f, 1.0f, p}};
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // Set before the pass is applied, so that the pass sees it. Only the first offset is
        // passed this way, with the flip flag in the last component; the loop below applies all
        // the offsets through texture coordinates.
        material->SetColor(kBlurOffsets, ColorRGBAf(offsets[0].x, offsets[0].y, 0.0f, flip ? 1.0f : 0.0f));
        const ChannelAssigns* channels = material->SetPassSlow(pass, context, 0, true);
        if (channels == nullptr)
            continue;
        device.SetShaderPropertiesCopied(sheet);
        device.ImmediateBegin(kPrimitiveQuads, channels);
        for (int c = 0; c < 4; ++c)
        {
            for (int tap = 0; tap < tapCount; ++tap)
            {
                // Offsets are in texels. On a source 512 wide, an x offset of 1.5 moves u by 1.5 /
                // 512, about 0.003. The y offset changes sign with the flip so that a tap still
                // moves the same way within the picture.
                const float dy = flip ? -offsets[tap].y : offsets[tap].y;
                device.ImmediateTexCoord(tap, corners[c][2] + offsets[tap].x * texel.x, corners[c][3] + dy * texel.y, 0.0f);
            }
            // Issued after all the taps, because an immediate vertex takes the texture coordinates
            // set before it.
            device.ImmediateVertex(corners[c][0], corners[c][1], 0.1f);
        }
        device.ImmediateEnd();
    }
    // The material's main texture ends up null whatever it held before, so a caller that needs it
    // has to set it again.
    if (source != nullptr && hasMainTex)
        material->SetTexture(MainTexName(), nullptr);
}
