// A culled camera's render pass: re-entry guard, notifications, depth textures, target and matrices,
// the render loop over the camera's node queue, post layers, final image filters and the
// after-everything command buffers; the standalone entries and the device-state snapshot they use;
// and the per-camera decisions (rendering path, HDR, intermediate target) taken before drawing.
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/BillboardShaderValues.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/DepthAndReplacementPass.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Camera/Shadows/ShadowMapCache.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Passes/GlobalShaderProperties.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Not owned. The table may be null or have null entries; the getters below then answer with a
// fixed default, so cameras work before the player settings are connected.
const CameraPlayerSettingsServices* gPlayerSettingsServices = nullptr;
const unsigned kCameraClearAll = 7;
// Stays -1 until InitializeRenderClass registers the keyword; SetupRender checks the range before
// using it.
int gColorSpaceGammaKeyword = -1;

// Each of these name functions builds its property name on the first call and returns the same
// object from then on, so no name is created during static initialisation.
const ZazovoDor::FastPropertyName& ReflectionName()
{
    static const ZazovoDor::KeptPropertyName name("_Reflection");
    return name;
}
const ZazovoDor::FastPropertyName& DepthTextureName()
{
    static const ZazovoDor::KeptPropertyName name("_CameraDepthTexture");
    return name;
}
const ZazovoDor::FastPropertyName& DepthNormalsTextureName()
{
    static const ZazovoDor::KeptPropertyName name("_CameraDepthNormalsTexture");
    return name;
}
// Set together with the current depth texture. StoreRenderState saves just the current names, so
// after a nested standalone render the two Last names still refer to what that render drew.
const ZazovoDor::FastPropertyName& LastDepthTextureName()
{
    static const ZazovoDor::KeptPropertyName name("_LastCameraDepthTexture");
    return name;
}
const ZazovoDor::FastPropertyName& LastDepthNormalsTextureName()
{
    static const ZazovoDor::KeptPropertyName name("_LastCameraDepthNormalsTexture");
    return name;
}

// Begins a device frame when none is open and ends it again at End.
struct AutoGfxDeviceBeginEndFrame
{
    // Becomes false just when this object began the frame and the device reported an invalid
    // state. Joining a frame that is already open leaves it true.
    bool success;
    bool didBegin;

    AutoGfxDeviceBeginEndFrame() : success(true), didBegin(false)
    {
        GfxDevice& device = GetGfxDevice();
        if (!device.IsInsideFrame())
        {
            device.BeginFrame();
            success = device.IsValidState();
            // Set even when the state is invalid, so that each BeginFrame made here is matched by
            // an EndFrame.
            didBegin = true;
        }
    }
    ~AutoGfxDeviceBeginEndFrame() { End(); }
    // Clearing didBegin makes a second call harmless: StandaloneRender ends the frame by hand and
    // the destructor then does nothing.
    void End()
    {
        if (didBegin)
            GetGfxDevice().EndFrame();
        didBegin = false;
    }
};

// A null world leaves the world matrix as setting the view left it. SetupRender relies on that,
// while RestoreRenderState passes the saved world.
void SetWorldViewAndProjection(GfxDevice& device, const Matrix4x4f* world, const Matrix4x4f& view,
                               const Matrix4x4f& projection)
{
    // Setting the view resets the world matrix: the world goes last.
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    if (world != nullptr)
        device.SetWorldMatrix(*world);
}

// When the sheet has no such texture, out is left untouched and false is returned. The caller
// keeps that answer so that the restore can skip the property.
bool SaveTexture(const ShaderPropertySheet& sheet, ZazovoDor::FastPropertyName name, ShaderPropertySheet::TextureProperty& out)
{
    const int offset = sheet.FindTextureOffset(name);
    if (offset < 0)
        return false;
    out = sheet.GetTexture(offset);
    return true;
}

void SetTextureProperty(ShaderPassContext& context, const ZazovoDor::FastPropertyName& name, const Texture& texture)
{
    ShaderTextureInfo info;
    GetMaterialTextureInfo(texture, info);
    context.properties.SetTexture(name, &info);
}

// A quality setting of 0 or 1 counts as no multisampling, and so does a device without
// multisampled targets or with cameraFlag0 set.
bool QualityMultisamples()
{
    return GetCameraQualityAntiAliasing() > 1 && GetGraphicsCaps().hasMultiSampleRenderTargets && !GetGraphicsCaps().cameraFlag0;
}
} // namespace

// ---- player settings ------------------------------------------------------------------------------

const CameraPlayerSettingsServices* GetCameraPlayerSettingsServices()
{
    return gPlayerSettingsServices;
}

void SetCameraPlayerSettingsServices(const CameraPlayerSettingsServices* services)
{
    gPlayerSettingsServices = services;
}

// Falls back to forward when no setting is connected.
int GetCameraRenderingPathRuntime()
{
    const CameraPlayerSettingsServices* s = gPlayerSettingsServices;
    return s != nullptr && s->getRenderingPathRuntime != nullptr ? s->getRenderingPathRuntime() : kRenderPathForward;
}

int GetCameraQualityAntiAliasing()
{
    const CameraPlayerSettingsServices* s = gPlayerSettingsServices;
    return s != nullptr && s->getQualityAntiAliasing != nullptr ? s->getQualityAntiAliasing() : 0;
}

bool GetCameraQualitySoftParticles()
{
    const CameraPlayerSettingsServices* s = gPlayerSettingsServices;
    return s != nullptr && s->getQualitySoftParticles != nullptr && s->getQualitySoftParticles();
}

bool GetCameraUse16BitDepthBuffer()
{
    const CameraPlayerSettingsServices* s = gPlayerSettingsServices;
    return s != nullptr && s->getUse16BitDepthBuffer != nullptr && s->getUse16BitDepthBuffer();
}

bool GetCameraQualityBillboardsFaceCameraPosition()
{
    const CameraPlayerSettingsServices* s = gPlayerSettingsServices;
    return s != nullptr && s->getQualityBillboardsFaceCameraPosition != nullptr && s->getQualityBillboardsFaceCameraPosition();
}

// Passed on to the LOD managers during culling; without a connected setting they see a time step
// of 0.
float GetCameraFrameDeltaTime()
{
    const CameraPlayerSettingsServices* s = gPlayerSettingsServices;
    return s != nullptr && s->getDeltaTime != nullptr ? s->getDeltaTime() : 0.0f;
}

// ---- decisions ------------------------------------------------------------------------------------

int Camera::CalculateRenderingPath() const
{
    // -1 on the camera means the player setting decides. That setting goes through the same test
    // below, so -1 with a deferred player setting still comes out as forward.
    int path = m_State.m_RenderingPath;
    if (path == -1)
        path = GetCameraRenderingPathRuntime();
    // Neither deferred path has its device capabilities on this platform.
    if (path == kRenderPathPrePass || path == kRenderPathDeferred)
        return kRenderPathForward;
    return path;
}

// HDR needs the camera's own switch, a device and support for the device's default HDR format.
// SetupRender stores the answer in m_UsingHDR and passes it on to the image filters.
bool Camera::CalculateUsingHDR() const
{
    if (!m_State.m_HDR || !IsGfxDevice())
        return false;
    const int path = CalculateRenderingPath();
    const int format = GetGfxDevice().GetDefaultHDRRTFormat();
    // The format is range-checked first because it indexes the capability table.
    const bool formatSupported =
        format >= 0 && format < kCapsRenderTextureFormatCount && GetGraphicsCaps().supportsRenderTextureFormat[format];
    const bool deferred = path == kRenderPathPrePass || path == kRenderPathDeferred;
    // On a path other than the two deferred ones, any antialiasing setting but 0 turns HDR off,
    // even a setting of 1.
    if (!formatSupported || (GetCameraQualityAntiAliasing() != 0 && !deferred))
        return false;
    // Deferred shading would need mixed-bit-depth targets, which this platform does not have.
    return path != kRenderPathDeferred;
}

// Tells whether the camera must draw into an intermediate texture first instead of straight into
// its target. It reads the render loop without creating it, so a camera that has no loop yet
// counts as having no filters.
bool Camera::CalculateNeedsToRenderIntoRT() const
{
    const int path = CalculateRenderingPath();
    if (path == kRenderPathPrePass || path == kRenderPathDeferred)
        return true;
    const ImageFilters* filters = m_RenderLoop != nullptr ? m_RenderLoop->imageFilters : nullptr;
    const bool hasOpaqueFilters = filters != nullptr && !filters->GetOpaqueFilters().empty();
    const bool hasFinalFilters = filters != nullptr && !filters->GetFinalFilters().empty();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Multisampling changes the answer. Without auto-resolve the camera stays on its target
    // whatever filters it has; with it, either kind of filter calls for a texture. Without
    // multisampling just the opaque filters do, so final filters alone leave the camera drawing
    // directly.
    if (caps.hasMultiSampleRenderTargets && GetCameraQualityAntiAliasing() > 1 && !caps.cameraFlag0)
    {
        if (!caps.hasMultiSampleAutoResolve)
            return false;
        return hasOpaqueFilters || hasFinalFilters;
    }
    return hasOpaqueFilters;
}

// Sample count for the intermediate textures, with 1 meaning no multisampling. A target texture's
// own count goes before the quality setting. With no target texture and a quality setting of 4,
// the result is 4 where the device resolves automatically and 1 where it does not.
int Camera::CalculateAntiAliasingForRT() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int path = CalculateRenderingPath();
    if (!caps.hasMultiSampleRenderTargets || path == kRenderPathPrePass || path == kRenderPathDeferred)
        return 1;
    if (RenderTexture* target = GetTargetTexture())
        return target->GetAntiAliasing();
    if (caps.hasMultiSampleAutoResolve && QualityMultisamples())
        return GetCameraQualityAntiAliasing();
    return 1;
}

// True when the camera draws over what the screen already shows. SetupRender then skips the filter
// targets and draws to the screen directly.
bool Camera::GetUsesScreenForCompositing(bool rendersIntoRT) const
{
    if (rendersIntoRT || GetTargetTexture() != nullptr)
        return false;
    const RenderSurfaceHandle color = m_State.m_TargetColorBuffers[0];
    // A colour buffer that is set but is not the back buffer means the camera draws off screen.
    if (color.IsValid() && IsGfxDevice() && color.object != GetGfxDevice().GetBackBufferColorSurface().object)
        return false;
    if (QualityMultisamples())
        return true;
    // Reached by a single-sampled camera on the screen. One that clears to a skybox or a colour
    // overwrites what was there, so just the remaining clear modes count as compositing.
    return m_State.m_ClearFlags != kClearSkybox && m_State.m_ClearFlags != kClearSolidColor;
}

// ---- render pass -------------------------------------------------------------------------------

void Camera::InitializeRenderClass()
{
    // Has to run before SetupRender can switch the gamma keyword; until then SetupRender leaves it
    // alone.
    gColorSpaceGammaKeyword = keywords::Create("OSTRA_COLORSPACE_GAMMA");
}

// Creates the loop and its filter chain on first use, so the returned loop has a non-null
// imageFilters. The reference holds until DestroyRenderLoop.
RenderLoop& Camera::GetRenderLoop()
{
    if (m_RenderLoop == nullptr)
        m_RenderLoop = CreateRenderLoop(*this);
    // The filter chain lives with the loop; the camera gives the loop one when it has none.
    if (m_RenderLoop->imageFilters == nullptr)
        m_RenderLoop->imageFilters = OSTRA_NEW(ImageFilters, kMemRenderer)();
    return *m_RenderLoop;
}

// The camera allocated the filter chain, so it deletes it here and clears the loop's pointer
// before the loop itself goes. A later GetRenderLoop starts over with an empty chain, so filters
// added earlier are gone.
void Camera::DestroyRenderLoop()
{
    if (m_RenderLoop == nullptr)
        return;
    if (m_RenderLoop->imageFilters != nullptr)
        OSTRA_DELETE(m_RenderLoop->imageFilters, kMemRenderer);
    m_RenderLoop->imageFilters = nullptr;
    DeleteRenderLoop(m_RenderLoop);
    m_RenderLoop = nullptr;
}

ImageFilters& Camera::GetImageFilters()
{
    return *GetRenderLoop().imageFilters;
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    GetImageFilters().AddImageFilter(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    GetImageFilters().RemoveImageFilter(filter);
}

// The camera target is whatever SetupRender chose last, and it is null while the camera draws
// without a target texture. Other types are looked up in the render loop, which is created if
// needed.
RenderTexture* Camera::GetBuiltinRenderTexture(BuiltinRenderTextureType type)
{
    if (type == kBuiltinRTCameraTarget)
        return m_CurrentTargetTexture;
    return GetRenderLoopTempBuffer(&GetRenderLoop(), type);
}

// A copy of the camera's view, projection and position, so the whole pass uses the same values
// even if something moves the camera meanwhile.
CameraRenderingParams Camera::ExtractCameraRenderingParams() const
{
    CameraRenderingParams params;
    params.worldToCameraMatrix = GetWorldToCameraMatrix();
    params.projectionMatrix = GetProjectionMatrix();
    params.worldPosition = GetCameraToWorldMatrix().GetPosition();
    return params;
}

// Draws a camera from results that Cull or StandaloneCull filled. It sends the pre-render
// notifications, draws the depth textures, sets up target and matrices, and runs the render loop;
// then come halos, flares, image filters, the GUI layer and the after-everything command buffers,
// and last the cleanup. Passing null params uses the camera's own matrices.
void Camera::Render(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* params, int renderFlags)
{
    if (!IsValidToRender() || !results.isValid || !IsGfxDevice())
        return;
    // Each recursion through a script or callback ends here with a warning, since the render loop,
    // depth textures and current target are kept once per camera.
    if (m_IsRendering)
    {
        DebugStringToFile("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                          "(Camera.CopyFrom) if you wish to do this.",
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();

    m_IsRendering = true;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    GlobalCallbacks::Get().beforeCameraRender.Invoke(*this);

    // Renders with a replacement shader passed in by the caller skip the pre-render and
    // post-render notifications. A replacement set on the camera itself does not set this flag, so
    // those scripts still run.
    if ((renderFlags & kRenderFlagReplacementShader) == 0)
    {
        // The renderer lists and visible indices in the results refer to the scene's arrays, so
        // renderers must not be added or removed while scripts run. The pointer is fetched once,
        // so the block is lifted on the same scene it was set on.
        RendererScene* scene = GetRendererScenePtr();
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(true);
        SendMessage(kPreRender);
        InvokeCameraScriptEvent(*this, kCameraScriptPreRender);
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(false);
        // The pre-render scripts may have drawn meshes.
        RefreshIntermediateRendererLists(results);
    }

    // Only a camera that draws motion vectors reads the renderers' previous matrices.
    if (results.sharedRendererScene == nullptr)
        results.previousMatrices = DrawsMotionVectors();
    SharedRendererScene* scene = results.GetOrCreateSharedRendererScene();
    CameraRenderingParams own;
    if (params == nullptr)
    {
        own = ExtractCameraRenderingParams();
        params = &own;
    }
    if (scene != nullptr)
    {
        // Depth textures come first because drawing them binds other targets and calls SetupRender
        // itself. The SetupRender that follows then puts the camera's state in place for the main
        // pass, and it is the one that prepares the image filters.
        UpdateDepthTextures(results, *scene, (renderFlags & kRenderFlagSinglePassStereo) != 0);
        SetupRender(context, *params, renderFlags | kRenderFlagPrepareImageFilters);
        DoRender(results, *scene, renderFlags, nullptr, nullptr);
    }

    // Asked again here because the scripts may have disabled the camera since culling. Standalone
    // renders set the flag and so keep their post steps even for a disabled camera.
    const bool runPost = (renderFlags & kRenderFlagEvenIfDisabled) != 0 || GetEnabled();
    RenderTexture* target = GetTargetTexture();
    if (runPost && scene != nullptr)
    {
        BeginSinglePassStereo(device, context, false);
        // Halos, flares and render-object callbacks are left out for any replacement shader,
        // including the camera's own; the image filters still run.
        if (results.replacementShader == nullptr)
            DoRenderPostLayers(&results, context, false);
        RenderImageFilters(GetRenderLoop(), target, false);
        EndSinglePassStereo(device, context, false);
    }

    // After the filters, the finished image is in the camera's real target, so command buffers
    // that ask for the camera target from here on get that one. Since m_IsRendering is cleared
    // too, the GUI layer and the after-everything buffers run outside the re-entry guard.
    m_CurrentTargetTexture = target;
    m_IsRendering = false;

    if (runPost)
    {
        if ((renderFlags & kRenderFlagReplacementShader) == 0)
            DoRenderGUILayer();
        RenderNodeQueue queue(kMemTempJobAlloc);
        PrepareRenderEventCB(kCameraEventAfterEverything, context, queue);
        InvokeRenderEventCB(kCameraEventAfterEverything, context, queue);
    }

    // The culling work has to be finished before the cleanup below drops the light events and the
    // shadow maps.
    SyncFenceCullResults(results);
    CleanupAfterRendering(&results);
    // A one-time request: the flag is reset as it is carried out, so the next render keeps its
    // meshes unless asked again.
    if (m_ClearIntermediateRenderersAfterRender)
    {
        m_ClearIntermediateRenderersAfterRender = false;
        ClearIntermediateRenderers(0);
    }
}

void Camera::SetupRender(ShaderPassContext& context, int renderFlags)
{
    SetupRender(context, ExtractCameraRenderingParams(), renderFlags);
}

// Prepares the device and shader state for drawing with the given matrices: keywords, filter
// targets, the current target, matrices and camera constants. The target is chosen in each call,
// but bound just with kRenderFlagBindTarget.
void Camera::SetupRender(ShaderPassContext& context, const CameraRenderingParams& params, int renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    // Decided first, because both the HDR keyword and the filter targets depend on it.
    m_State.m_UsingHDR = CalculateUsingHDR();
    if (m_State.m_UsingHDR)
        context.keywordSet.Enable(kKeywordHDROn);
    else
        context.keywordSet.Disable(kKeywordHDROn);
    if (gColorSpaceGammaKeyword >= 0 && gColorSpaceGammaKeyword < kMaxShaderKeywords)
    {
        // A colour space other than linear counts as gamma.
        if (GetActiveColorSpace() == kLinearColorSpace)
            context.keywordSet.Disable(gColorSpaceGammaKeyword);
        else
            context.keywordSet.Enable(gColorSpaceGammaKeyword);
    }

    const bool rt = CalculateNeedsToRenderIntoRT();
    const int antiAliasing = CalculateAntiAliasingForRT();
    ImageFilters& filters = GetImageFilters();
    // Skipped by the depth passes, which pass flags of 0, so the filter targets are not set up
    // again for each of them.
    if ((renderFlags & kRenderFlagPrepareImageFilters) != 0)
        filters.Prepare(rt, m_State.m_UsingHDR, antiAliasing);

    m_CurrentTargetTexture = nullptr;
    // A camera compositing onto the screen gets no filter target and falls through to its own
    // target texture below, which is null in that case.
    if (!GetUsesScreenForCompositing(rt))
    {
        if ((renderFlags & kRenderFlagUseFinalFilterTarget) != 0)
            m_CurrentTargetTexture = filters.GetTargetFinal();
        else
        {
            RenderTexture* beforeOpaque = filters.GetTargetBeforeOpaque();
            m_CurrentTargetTexture = beforeOpaque;
            RenderTexture* target = GetTargetTexture();
            // A camera that does not clear starts from its target texture's content.
            if (beforeOpaque != nullptr && target != nullptr &&
                (m_State.m_ClearFlags == kClearDepthOnly || m_State.m_ClearFlags == kClearDontClear) &&
                (renderFlags & kRenderFlagNoTargetTextureBlit) == 0)
                ImageFilters::Blit(context, target, beforeOpaque);
        }
    }
    if (m_CurrentTargetTexture == nullptr)
        m_CurrentTargetTexture = GetTargetTexture();

    // The depth passes leave this out, because they have already bound their own texture and it
    // must stay bound.
    if ((renderFlags & kRenderFlagBindTarget) != 0)
    {
        // The texture has to exist on the device before it is applied. The viewport then follows
        // from what was bound: the camera's screen rectangle for the back buffer, otherwise the
        // render rectangle.
        EnsureRenderTextureIsCreated(m_CurrentTargetTexture);
        const bool backBuffer = ApplyRenderTexture();
        const Rectf rect = backBuffer ? GetCameraRect(false) : GetRenderRectangle();
        device.SetViewport(RectfToRectInt(rect));
    }
    SetWorldViewAndProjection(device, nullptr, params.worldToCameraMatrix, params.projectionMatrix);
    SetCameraShaderProps(context, params);
    SetBillboardShaderProps(context.keywordSet, device.GetBuiltinParamValues(), GetCameraQualityBillboardsFaceCameraPosition(),
                            params.worldToCameraMatrix, params.worldPosition);
}

// The view matrix looks down -Z, while shaders get a camera space with +Z forward. A point 5 units
// in front of the camera has z = -5 in view space and 5 after the flip. If the matrix cannot be
// inverted, cameraToWorld becomes the identity.
void Camera::CalculateMatrixShaderProps(const Matrix4x4f& view, Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld)
{
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    worldToCamera = flip * view;
    if (!InvertMatrix4x4_General3D(worldToCamera.GetPtr(), cameraToWorld.GetPtr()))
        cameraToWorld.SetIdentity();
}

// Fills in the built-in camera constants. Position and matrices come from params, while near, far,
// size and aspect are read from the camera itself.
void Camera::SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& params)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    ZazovoDor::UpdateGlobalShaderProperties(-1.0f);

    const Vector3f& p = params.worldPosition;
    values.SetVectorParam(kShaderVecWorldSpaceCameraPos, Vector4f(p.x, p.y, p.z, 0));

    Matrix4x4f worldToCamera, cameraToWorld;
    CalculateMatrixShaderProps(params.worldToCameraMatrix, worldToCamera, cameraToWorld);
    values.SetMatrixParam(kShaderMatWorldToCamera, worldToCamera);
    values.SetMatrixParam(kShaderMatCameraToWorld, cameraToWorld);

    // The camera's rotation with Y mirrored; the translation is removed, so the result depends on
    // directions alone.
    Matrix4x4f reflection = worldToCamera;
    reflection.SetPosition(Vector3f(0, 0, 0));
    reflection.Scale(Vector3f(1, -1, 1));
    context.properties.SetMatrix(ReflectionName(), reflection);

    SetClippingPlaneShaderProps(device);

    const float n = GetProjectionNear();
    const float f = GetProjectionFar();
    // A near or far distance of 0 gives a factor of 1 instead of a division by zero.
    const float invN = n == 0.0f ? 1.0f : 1.0f / n;
    const float invF = f == 0.0f ? 1.0f : 1.0f / f;
    values.SetVectorParam(kShaderVecProjectionParams, Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f, invF));

    const Rectf r = GetCameraRect(true);
    // Width, height and one plus the size of a pixel: 100 by 50 pixels gives (100, 50, 1.01,
    // 1.02).
    values.SetVectorParam(kShaderVecScreenParams, Vector4f(r.width, r.height, 1.0f + 1.0f / r.width, 1.0f + 1.0f / r.height));

    // Factors for turning a depth value d back into a distance, where q is far over near. For near
    // 0.5 and far 100, q is 200 and the vector is (-199, 200, -1.99, 2). The distance is then 1 /
    // (d * -1.99 + 2), which gives 0.5 at depth 0 and 100 at depth 1. Doubles keep the precision
    // when q is large.
    const double q = (double)f * (double)invN;
    const double oneMinusQ = 1.0 - q;
    values.SetVectorParam(kShaderVecZBufferParams, Vector4f((float)oneMinusQ, (float)q, (float)(oneMinusQ * (double)invF),
                                                             (float)(q * (double)invF)));

    const Matrix4x4f& proj = params.projectionMatrix;
    const float* e = proj.GetPtr();
    // A projection whose last row is 0, 0, 0, 1 does no perspective divide. Testing the matrix
    // rather than the camera's orthographic setting keeps the flag right for a custom projection.
    const bool affine = e[3] == 0.0f && e[7] == 0.0f && e[11] == 0.0f && e[15] == 1.0f;
    const float size = m_State.m_OrthographicSize;
    values.SetVectorParam(kShaderVecOrthoParams, Vector4f(size * m_State.m_Aspect, size, 0.0f, affine ? 1.0f : 0.0f));

    values.SetMatrixParam(kShaderMatCameraProjection, proj);
    Matrix4x4f inverse;
    // A projection that cannot be inverted gives shaders the identity instead of undefined values.
    if (!InvertMatrix4x4_Full(proj.GetPtr(), inverse.GetPtr()))
        inverse.SetIdentity();
    values.SetMatrixParam(kShaderMatCameraInvProjection, inverse);
}

// Draws the depth and depth-normals textures that the camera asks for or that shadows need, before
// the main pass.
void Camera::UpdateDepthTextures(const CullResults& results, const SharedRendererScene& scene, bool stereo)
{
    ShaderPassContext& context = *g_SharedPassContext;
    // Switched off before any early return, so soft particles do not stay on from another camera
    // when this one draws no depth texture.
    context.keywordSet.Disable(kKeywordSoftParticlesOn);
    const bool soft = !m_State.m_Orthographic && GetCameraQualitySoftParticles();
    // A local copy: the depth texture that shadows ask for below applies to this render and does
    // not change the camera's setting.
    unsigned mode = m_State.m_DepthTextureMode;
    // The deferred paths never run here, so only the forward rules apply: screen-space shadows of a
    // directional light read the depth texture. A replacement shader needs it only when it has lit
    // passes (vertex, forward or light pre-pass light modes), which the screen-space shadows feed.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const bool cascades = settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().activeTier).useCascadedShadowMaps;
    const Shader* replacement = results.replacementShader;
    const bool litPasses = replacement == nullptr || (replacement->GetShader() != nullptr && replacement->GetShader()->HasLitPasses());
    if (litPasses && cascades && results.activeLights.hasShadowedDirectionalLight && CalculateCanDoShadows())
        mode |= kDepthTextureDepth;
    if ((mode & (kDepthTextureDepth | kDepthTextureDepthNormals)) == 0)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderTextures || !caps.supportsRenderTextureFormat[kRTFormatDepth] || !IsValidToRender())
        return;
    if (soft && (mode & kDepthTextureDepth) != 0)
        context.keywordSet.Enable(kKeywordSoftParticlesOn);
    bool rendered = false;
    // The call stands on the left of the or so that it runs in either case; with the operands
    // swapped, a depth texture already drawn would skip the depth-normals pass below.
    if ((mode & kDepthTextureDepth) != 0)
        rendered = RenderDepthTexture(results, scene, context, stereo) || rendered;
    if ((mode & kDepthTextureDepthNormals) != 0)
        rendered = RenderDepthNormalsTexture(results, scene, context, stereo) || rendered;
    // OpenGL binds the camera's target again after drawing elsewhere.
    if (rendered)
        RenderTexture::SetActive(m_CurrentTargetTexture);
}

// Draws the scene's depth into a pooled texture and publishes it to shaders. Returns false when
// there is no pool or no texture to be had, and the caller then does not need to bind its target
// again.
bool Camera::RenderDepthTexture(const CullResults& results, const SharedRendererScene& scene, ShaderPassContext& context,
                                bool stereo)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return false;
    // Gives back a texture left from an earlier call before taking a new one, so the camera holds
    // at most one.
    if (m_DepthTexture != nullptr)
        pool->ReleaseTempBuffer(m_DepthTexture);
    m_DepthTexture = pool->GetTempBuffer(-1, -1, kDepthFormat24, kRTFormatDepth, 0, 1);
    if (m_DepthTexture == nullptr)
        return false;
    m_DepthTexture->SetName("Camera DepthTexture");
    m_DepthTexture->SetFilterMode(0);
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(m_DepthTexture);
    device.Clear(kCameraClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    // Flags of 0 set the matrices and camera constants without binding a target, so the depth
    // texture stays bound.
    SetupRender(context, ExtractCameraRenderingParams(), 0);
    BeginSinglePassStereo(device, context, stereo);
    RenderNodeQueue before(kMemTempJobAlloc);
    PrepareRenderEventCB(kCameraEventBeforeDepthTexture, context, before);
    InvokeRenderEventCB(kCameraEventBeforeDepthTexture, context, before);
    // The same replacement shader and tag as in the main pass, so the depth matches the geometry
    // that is drawn later.
    RenderSceneDepthPass(scene, ShaderReplaceData(results.replacementShader, results.replacementTag), false, context);
    EndSinglePassStereo(device, context, stereo);
    device.SetBackfaceMode(false);
    // Published before the after-depth command buffers run, so they can already read the texture.
    SetTextureProperty(context, DepthTextureName(), *m_DepthTexture);
    SetTextureProperty(context, LastDepthTextureName(), *m_DepthTexture);
    RenderNodeQueue after(kMemTempJobAlloc);
    PrepareRenderEventCB(kCameraEventAfterDepthTexture, context, after);
    InvokeRenderEventCB(kCameraEventAfterDepthTexture, context, after);
    return true;
}

// Same sequence as the depth texture, but drawn with the built-in depth-normals shader taken from
// the graphics settings. Without that shader or the pool no texture is drawn.
bool Camera::RenderDepthNormalsTexture(const CullResults&, const SharedRendererScene& scene, ShaderPassContext& context,
                                       bool stereo)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    Shader* shader = settings != nullptr
                         ? (Shader*)PPtr<Shader>(settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader.GetInstanceID())
                         : nullptr;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (shader == nullptr || pool == nullptr)
        return false;
    if (m_DepthNormalsTexture != nullptr)
        pool->ReleaseTempBuffer(m_DepthNormalsTexture);
    m_DepthNormalsTexture =
        pool->GetTempBuffer(-1, -1, GetCameraUse16BitDepthBuffer() ? kDepthFormat16 : kDepthFormat24, kRTFormatARGB32, 0, 1);
    if (m_DepthNormalsTexture == nullptr)
        return false;
    m_DepthNormalsTexture->SetName("Camera DepthNormalsTexture");
    m_DepthNormalsTexture->SetFilterMode(0);
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(m_DepthNormalsTexture);
    GraphicsHelper::Clear(kCameraClearAll, ColorRGBAf(0.5f, 0.5f, 1, 1), 1.0f, 0, context);
    SetupRender(context, ExtractCameraRenderingParams(), 0);
    BeginSinglePassStereo(device, context, stereo);
    RenderNodeQueue before(kMemTempJobAlloc);
    PrepareRenderEventCB(kCameraEventBeforeDepthNormalsTexture, context, before);
    InvokeRenderEventCB(kCameraEventBeforeDepthNormalsTexture, context, before);
    // The replacement goes by the RenderType tag, so each object is drawn with the part of the
    // shader that matches its own tag value.
    RenderSceneShaderReplacement(scene, shader, "RenderType", context);
    EndSinglePassStereo(device, context, stereo);
    device.SetBackfaceMode(false);
    SetTextureProperty(context, DepthNormalsTextureName(), *m_DepthNormalsTexture);
    SetTextureProperty(context, LastDepthNormalsTextureName(), *m_DepthNormalsTexture);
    RenderNodeQueue after(kMemTempJobAlloc);
    PrepareRenderEventCB(kCameraEventAfterDepthNormalsTexture, context, after);
    InvokeRenderEventCB(kCameraEventAfterDepthNormalsTexture, context, after);
    return true;
}

bool Camera::CalculateCanDoShadows() const
{
    // Shadow maps assume a projection without a shear of x or y by z.
    const Matrix4x4f& projection = GetProjectionMatrix();
    return ShouldUseShadows(true) && projection[2] == 0.0f && projection[6] == 0.0f;
}

// Returns the textures to the pool and forgets them. The pointers are cleared even when the pool
// is already gone, so the next render does not touch a stale texture.
void Camera::CleanupDepthTextures()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool != nullptr && m_DepthTexture != nullptr)
        pool->ReleaseTempBuffer(m_DepthTexture);
    if (pool != nullptr && m_DepthNormalsTexture != nullptr)
        pool->ReleaseTempBuffer(m_DepthNormalsTexture);
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
}

// The single-pass form of the three steps below: the one function and queue are passed as arrays
// of length one. Render passes a null function, which makes MultiCustomRender run the normal
// render loop.
void Camera::DoRender(CullResults& results, const SharedRendererScene&, int renderFlags, CameraCustomRenderFunction fn,
                      const RenderNodeQueue* queue)
{
    if (!IsValidToRender())
        return;
    PreMultiCustomRender(results, renderFlags, true);
    MultiCustomRender(results, &fn, &queue, 1, true);
    PostMultiCustomRender(renderFlags, true);
}

// Has to come before MultiCustomRender, since it connects the render loop to the camera and the
// shared scene.
void Camera::PreMultiCustomRender(CullResults& results, int renderFlags, bool)
{
    SharedRendererScene* scene = results.GetOrCreateSharedRendererScene();
    if (scene != nullptr)
        InitializeRenderLoopContext(this, *scene, &GetRenderLoop());
    BeginSinglePassStereo(GetGfxDevice(), *g_SharedPassContext, (renderFlags & kRenderFlagSinglePassStereo) != 0);
}

// Runs count passes over one set of culling results. An entry with a function calls it with its
// own queue or, failing that, with the shared scene's queue; with neither queue, that pass is
// skipped. An entry without a function runs the normal render loop.
void Camera::MultiCustomRender(CullResults& results, const CameraCustomRenderFunction* fns, const RenderNodeQueue* const* queues,
                               unsigned count, bool)
{
    RenderLoop& loop = GetRenderLoop();
    for (unsigned i = 0; i < count; ++i)
    {
        if (fns != nullptr && fns[i] != nullptr)
        {
            const RenderNodeQueue* queue = queues != nullptr ? queues[i] : nullptr;
            if (queue == nullptr && results.sharedRendererScene != nullptr)
                queue = &results.sharedRendererScene->queue;
            if (queue != nullptr)
                fns[i](*this, loop, *queue);
            continue;
        }
        // Uses the path stored when the camera was culled, so a path changed by a script since
        // then does not mix with results culled for another one.
        DoRenderLoop(loop, (RenderingPath)results.sceneCullParameters.renderPath, results, GetShadowMapCache(),
                     GetRenderImmediateObjects());
    }
}

// Notifies the post-render scripts unless a replacement render was requested, then resets the
// stereo and backface state that the passes may have left behind.
void Camera::PostMultiCustomRender(int renderFlags, bool)
{
    if ((renderFlags & kRenderFlagReplacementShader) == 0)
    {
        SendMessage(kPostRender);
        InvokeCameraScriptEvent(*this, kCameraScriptPostRender);
    }
    GfxDevice& device = GetGfxDevice();
    EndSinglePassStereo(device, *g_SharedPassContext, false);
    device.SetBackfaceMode(false);
    Shader::HandleShadersWithErrors();
}

void Camera::DoRenderPostLayers(const CullResults* results, ShaderPassContext& context, bool)
{
    RenderHaloAndLensFlare(results, context, GetWorldToCameraMatrix());
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->InvokeOnRenderObjectCallbacks();
}

// The lighting services and each of their two entries may be absent; whatever is missing is left
// out of the image.
void Camera::RenderHaloAndLensFlare(const CullResults* results, ShaderPassContext& context, const Matrix4x4f& worldToCamera)
{
    const CameraLightingServices* lighting = GetCameraLightingServices();
    if (lighting == nullptr)
        return;
    if (lighting->renderHalos != nullptr)
        lighting->renderHalos(results, context, worldToCamera);
    if (lighting->renderLensFlares != nullptr)
        lighting->renderLensFlares(*this, worldToCamera);
}

void Camera::DoRenderGUILayer()
{
    if (CameraGUILayerHook hook = GetCameraGUILayerHook())
        hook(*this);
}

// First half of a pair: the command buffers of one event are flattened into the queue here, and
// InvokeRenderEventCB then runs them. Both calls need the same event type and queue.
void Camera::PrepareRenderEventCB(RenderCameraEventType type, ShaderPassContext& context, RenderNodeQueue& queue)
{
    m_RenderEvents.FlattenCommandBuffers(type, context, queue);
}

void Camera::InvokeRenderEventCB(RenderCameraEventType type, ShaderPassContext& context, RenderNodeQueue& queue)
{
    m_RenderEvents.ExecuteCommandBuffers(type, context, queue);
}

// Releases what one render left behind: light and camera event data, loop buffers, depth textures
// and, for a camera without stereo, the shadow maps. Null results are accepted and skip just the
// lights.
void Camera::CleanupAfterRendering(const CullResults* results)
{
    if (results != nullptr)
    {
        const ActiveLights& lights = results->activeLights;
        for (size_t i = 0; i < lights.lights.size(); ++i)
            if (const SharedLightData* light = lights.lights[i].lightData)
                light->m_RenderEvents.Cleanup();
    }
    m_RenderEvents.Cleanup();
    if (m_RenderLoop != nullptr)
        CleanupAfterRenderLoop(*m_RenderLoop);
    CleanupDepthTextures();
    // Both eyes of a stereo camera share the shadow maps; the stereo render clears them after the last eye.
    if (!GetStereoEnabled())
        ClearShadowMapCache(m_ShadowMapCache);
}

// Renders the camera on its own, outside the normal frame loop: it updates renderers and canvases,
// culls, draws and then puts the device back as it was. kRenderFlagKeepDeviceState skips both the
// saving and the restoring.
void Camera::StandaloneRender(int renderFlags, Shader* replacement, const std::string& replacementTag)
{
    RenderManager::UpdateAllRenderers();
    if (m_State.m_CameraType != 4)
    {
        // The frame's canvas update (the UI module's slots, as the player loop runs them), then
        // whoever waits for a standalone render.
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateCanvasesAlignWithCamera);
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateCanvasesWillRender);
        GlobalCallbacks::Get().beforeStandaloneCameraRender.Invoke(*this);
    }

    ShaderPassContext& context = *g_SharedPassContext;
    CameraRenderOldState old;
    const bool keep = (renderFlags & kRenderFlagKeepDeviceState) != 0;
    // Saved before this camera becomes the current one, because the snapshot also records the
    // current camera for the restore.
    if (!keep)
        StoreRenderState(old, context);

    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    WindowSizeHasChanged();

    CullResults results;
    StandaloneCull(replacement, replacementTag, results);

    AutoGfxDeviceBeginEndFrame frame;
    if (frame.success)
    {
        UpdateVelocity();
        // Matches StandaloneCull, which culls inactive cameras: a disabled camera still gets its
        // post layers, filters and after-everything buffers.
        int flags = renderFlags | kRenderFlagEvenIfDisabled;
        if (replacement != nullptr)
            flags |= kRenderFlagReplacementShader;
        Render(results, context, flags);
        // Meshes queued for this camera were meant for this render; without the clear they would
        // show up again in the next one.
        ClearIntermediateRenderers(0);
        if (!keep)
            RestoreRenderState(old, context);
    }
    frame.End();
}

// Makes this camera current and binds its target and matrices without drawing anything. No state
// is saved, so the setup stays in force after the call.
void Camera::StandaloneSetup(ShaderPassContext& context)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    SetupRender(context, ExtractCameraRenderingParams(), kRenderFlagEvenIfDisabled | kRenderFlagBindTarget);
}

// Stays in force for later culls until it is reset. CustomCull uses it when the caller passes no
// replacement, and turns the tag into an ID each time.
void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_State.m_ReplacementShader = PPtr<Shader>(shader);
    m_State.m_ReplacementTag = tag;
}

void Camera::ResetReplacementShader()
{
    m_State.m_ReplacementShader = PPtr<Shader>();
    m_State.m_ReplacementTag.clear();
}

Shader* Camera::GetReplacementShader() const
{
    return m_State.m_ReplacementShader;
}

// ---- device-state snapshot ----------------------------------------------------------------------

CameraRenderOldState::CameraRenderOldState()
    : viewport(0, 0, 0, 0), scissorRect(0, 0, 0, 0), sRGBWrite(false), scissorEnabled(false), hasDepthTexture(false),
      hasDepthNormalsTexture(false)
{
    worldMatrix.SetIdentity();
    viewMatrix.SetIdentity();
    projectionMatrix.SetIdentity();
}

// Records the device state, the current camera and the published depth textures so that
// RestoreRenderState can bring them back after a nested render.
void StoreRenderState(CameraRenderOldState& state, const ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    state.viewport = device.GetViewport();
    state.scissorRect = device.GetScissorRect();
    state.scissorEnabled = device.IsScissorEnabled();
    // Kept as an object reference rather than a raw pointer, as is the camera below, so one
    // destroyed during the render reads back as null instead of dangling.
    state.activeRenderTexture = PPtr<RenderTexture>(RenderTexture::GetActive(0));
    state.sRGBWrite = device.GetSRGBWrite();
    RenderManager* manager = GetRenderManagerPtr();
    state.camera = PPtr<Camera>(manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr);
    state.viewMatrix = device.GetViewMatrix();
    state.worldMatrix = device.GetWorldMatrix();
    state.projectionMatrix = device.GetProjectionMatrix();
    state.hasDepthTexture = SaveTexture(context.properties, DepthTextureName(), state.depthTexture);
    state.hasDepthNormalsTexture = SaveTexture(context.properties, DepthNormalsTextureName(), state.depthNormalsTexture);
}

// Puts back what StoreRenderState recorded, in an order where the broad setup comes first and the
// exact saved values overwrite it.
void RestoreRenderState(CameraRenderOldState& state, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    Camera* camera = state.camera;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(camera);
    // Brings back the earlier camera's keywords and shader constants, which the snapshot does not
    // hold. It also sets matrices, so the saved ones have to follow. With flags of 0 it binds no
    // target.
    if (camera != nullptr)
        camera->SetupRender(context, camera->ExtractCameraRenderingParams(), 0);
    RenderTexture::SetActive((RenderTexture*)state.activeRenderTexture);
    device.SetSRGBWrite(state.sRGBWrite);
    device.SetViewport(state.viewport);
    // With scissoring off at the time of saving, it is switched off again and the saved rectangle
    // is not applied.
    if (state.scissorEnabled)
        device.SetScissorRect(state.scissorRect);
    else
        device.DisableScissor();
    SetWorldViewAndProjection(device, &state.worldMatrix, state.viewMatrix, state.projectionMatrix);
    // Done after the matrices are back, so that the clip plane constants are set with the restored
    // state.
    SetClippingPlaneShaderProps(device);
    // A texture that was not published when the state was saved is left as the nested render set
    // it.
    if (state.hasDepthTexture)
        context.properties.SetTextureProperty(DepthTextureName(), state.depthTexture);
    if (state.hasDepthNormalsTexture)
        context.properties.SetTextureProperty(DepthNormalsTextureName(), state.depthNormalsTexture);
}
