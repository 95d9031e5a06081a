#pragma once
// The component that views the scene: its stored settings, its cached matrices (recomputed from the
// settings while they are implicit and dirty), its pixel rectangles and render targets, and the clear
// of its rectangle. While enabled with an active game object it is listed in the render manager,
// which culls and renders it every frame.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/Base/RenderEventsContext.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Shadows/ShadowMapCache.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

class Camera;
class ImageFilters;
struct ScriptingRenderBuffer;
class Texture;
class Material;
struct ImageFilter;
class RenderNodeQueue;
struct RenderLoop;
class RenderTexture;
class Shader;
class ShaderPassContext;
class Transform;
struct CullingParameters;
struct CullResults;
struct SharedRendererScene;

// What a camera renders with: its own matrices and position, or a stereo eye's.
struct CameraRenderingParams
{
    Matrix4x4f worldToCameraMatrix;
    Matrix4x4f projectionMatrix;
    Vector3f worldPosition;
};

// One culling request (built on the caller's stack).
struct CameraCullingParameters
{
    enum CullFlag
    {
        kCullEvenIfInactive = 1,
        kCullWithOcclusion = 2,
        kCullWithLights = 4,
        kCullStereo = 8
    };

    Camera* camera;
    Shader* replacementShader;
    int32_t replacementTag; // -1: none
    uint32_t cullFlags;
    void* umbraDebugRenderer;
    uint32_t umbraQueryFlags;

    explicit CameraCullingParameters(Camera& c, uint32_t flags)
        : camera(&c), replacementShader(nullptr), replacementTag(-1), cullFlags(flags), umbraDebugRenderer(nullptr),
          umbraQueryFlags(0)
    {
    }
};

// The device state a standalone render puts back afterwards.
struct CameraRenderOldState
{
    RectT<int> viewport;
    RectT<int> scissorRect;
    PPtr<Camera> camera;
    PPtr<RenderTexture> activeRenderTexture;
    bool sRGBWrite;
    bool scissorEnabled;
    Matrix4x4f worldMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projectionMatrix;
    bool hasDepthTexture;
    bool hasDepthNormalsTexture;
    ShaderPropertySheet::TextureProperty depthTexture;
    ShaderPropertySheet::TextureProperty depthNormalsTexture;

    CameraRenderOldState();
};
void StoreRenderState(CameraRenderOldState& state, const ShaderPassContext& context);
void RestoreRenderState(CameraRenderOldState& state, ShaderPassContext& context);

// A custom pass run in place of the render loop: (camera, its render loop, the node queue).
typedef void (*CameraCustomRenderFunction)(Camera& camera, RenderLoop& loop, const RenderNodeQueue& queue);

// What a cube-map render or a temporary override changes and gives back.
struct CameraTemporarySettings
{
    int32_t renderingPath;
    float fieldOfView;
    float aspect;
    bool implicitAspect;
    bool implicitFieldOfView;
};

class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour, kClassID_Camera, false, true)

public:
    enum ClearFlags
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearDontClear = 4
    };
    enum DepthTextureMode
    {
        kDepthTextureDepth = 1,
        kDepthTextureDepthNormals = 2,
        kDepthTextureMotionVectors = 4
    };
    enum RenderFlag
    {
        kRenderFlagEvenIfDisabled = 1,
        kRenderFlagSinglePassStereo = 2,
        kRenderFlagBindTarget = 4,
        kRenderFlagPrepareImageFilters = 8,
        kRenderFlagKeepDeviceState = 16,
        kRenderFlagUseFinalFilterTarget = 32,
        kRenderFlagReplacementShader = 64,
        kRenderFlagNoTargetTextureBlit = 128
    };

    Camera(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Camera() override;

    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- settings
    float GetDepth() const { return m_State.m_Depth; }
    // Re-sorts a registered camera.
    void SetDepth(float depth);
    // A stereo camera of the playing world takes the headset's aspect and field of view while implicit.
    float GetAspect() const;
    void SetAspect(float aspect);
    void ResetAspect();
    void WindowSizeHasChanged();
    float GetFov() const;
    void SetFov(float fov);
    void ResetFieldOfView();
    float GetNear() const { return m_State.m_NearClipPlane; }
    void SetNear(float value);
    float GetFar() const { return m_State.m_FarClipPlane; }
    void SetFar(float value);
    float GetOrthographicSize() const { return m_State.m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_State.m_Orthographic; }
    void SetOrthographic(bool value);
    const ColorRGBAf& GetBackgroundColor() const { return m_State.m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_State.m_BackGroundColor = color; }
    unsigned GetClearFlags() const { return m_State.m_ClearFlags; }
    void SetClearFlags(unsigned flags) { m_State.m_ClearFlags = flags; }
    uint32_t GetCullingMask() const { return m_State.m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_State.m_CullingMask = mask; }
    uint32_t GetEventMask() const { return m_State.m_EventMask; }
    void SetEventMask(uint32_t mask) { m_State.m_EventMask = mask; }
    const Rectf& GetNormalizedViewportRect() const { return m_State.m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    int GetTargetDisplay() const { return m_State.m_TargetDisplay; }
    void SetTargetDisplay(int display);
    int GetTargetEye() const { return m_State.m_TargetEye; }
    int GetRenderingPath() const { return m_State.m_RenderingPath; }
    void SetRenderingPath(int path) { m_State.m_RenderingPath = path; }
    unsigned GetDepthTextureMode() const { return m_State.m_DepthTextureMode; }
    // Motion vectors need the depth texture too.
    bool DrawsMotionVectors() const
    {
        return (m_State.m_DepthTextureMode & (kDepthTextureDepth | kDepthTextureMotionVectors)) ==
               (kDepthTextureDepth | kDepthTextureMotionVectors);
    }
    // Motion vectors need the depth texture: asking for them alone adds it, with a warning.
    void SetDepthTextureMode(unsigned mode);
    bool GetHDR() const { return m_State.m_HDR; }
    // The HDR the camera renders with (false until a render path decides it).
    bool GetUsingHDR() const { return m_State.m_UsingHDR; }
    void SetHDR(bool hdr) { m_State.m_HDR = hdr; }
    bool GetOcclusionCulling() const { return m_State.m_OcclusionCulling; }
    // The VR device's separation when it overrides it for implicit stereo views, else the camera's.
    float GetStereoSeparation() const;
    float GetStereoConvergence() const { return m_State.m_StereoConvergence; }
    bool GetStereoMirrorMode() const { return m_State.m_StereoMirrorMode; }
    const Vector3f& GetVelocity() const { return m_State.m_Velocity; }
    int GetOpaqueSortMode() const { return m_State.m_OpaqueSortMode; }
    int GetTransparencySortMode() const { return m_State.m_TransparencySortMode; }

    Vector3f GetPosition() const;
    // Velocity from the position change since the last call and the frame's inverse delta time.
    void UpdateVelocity();
    void TransformChanged();
    void GetTemporarySettings(CameraTemporarySettings& settings) const;
    void SetTemporarySettings(const CameraTemporarySettings& settings);
    void ClearIntermediateRenderers(unsigned keepCount = 0) { m_IntermediateRenderers.Clear(keepCount); }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // The transform, world position and rotation, layer and every setting of another camera.
    void CopyFrom(const Camera& other);

    // ---- matrices
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    void GetClipToWorldMatrix(Matrix4x4f& out) const;
    const Matrix4x4f& GetCullingMatrix() const;
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void GetSkyboxProjectionMatrix(float nearForSkybox, Matrix4x4f& out) const;
    void GetImplicitProjectionMatrix(float nearPlane, float farPlane, float fov, float aspect, Matrix4x4f& out) const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjectionMatrix; }
    void UpdatePreviousViewProjectionMatrix();
    // The projection without jitter: the stored one while set, else the projection.
    const Matrix4x4f& GetNonJitteredProjectionMatrix() const
    {
        return m_NonJitteredProjectionMatrixSet ? m_NonJitteredProjectionMatrix : GetProjectionMatrix();
    }

    // The matrices stereo and shadow renders override, with their implicit flags.
    struct MatrixState
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f skyboxProjection;
        bool implicitWorldToCamera;
        bool implicitProjection;
        bool implicitSkyboxProjection;
    };
    void SaveMatrixState(MatrixState& state) const;
    // Marks every derived matrix dirty, so implicit ones are rebuilt.
    void RestoreMatrixState(const MatrixState& state);

    // ---- rectangles (pixels)
    Rectf GetCameraRect(bool zeroOrigin) const;
    RectT<int> GetScreenViewportRectInt() const;
    Rectf GetRenderRectangle() const;
    void SetScreenViewportRect(const Rectf& rect);
    // False for an empty or off-target viewport, far not beyond near, a non-positive perspective
    // near plane, or a vanishing field of view or orthographic size.
    bool IsValidToRender() const;

    // ---- conversions
    Vector3f ViewportToScreenPoint(const Vector3f& v) const;
    Vector3f ScreenToViewportPoint(const Vector3f& s) const;
    // Inline: scripts and effects convert many points at a time. While nothing the answer depends on
    // changed, the projection kept from the last call runs in the caller's loop; anything else goes
    // out of line and refreshes it.
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr) const
    {
        if (__builtin_expect(!ScreenProjectionIsCurrent(), 0))
            return WorldToScreenPointRefreshed(p, ok);
        Vector3f out;
        const bool projected = m_ScreenProjection.Project(p, out);
        if (ok != nullptr)
            *ok = projected;
        return out;
    }
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ScreenToWorldPoint(const Vector3f& s) const;
    // The far plane's width in world units.
    float CalculateFarPlaneWorldSpaceLength() const;
    Vector3f ViewportToWorldPoint(const Vector3f& v) const;
    // From the near plane through the screen point: along the forward axis for an orthographic
    // camera. A point that does not unproject gives a ray from the camera along +z.
    Ray ScreenPointToRay(const Vector2f& s) const;
    Ray ViewportPointToRay(const Vector2f& v) const;

    // ---- targets
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    void SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture** originating);
    // Binds the target (the back buffer unless a texture or buffers are set); true when colour
    // surface 0 is the back buffer.
    bool ApplyRenderTexture();
    // A multisampled target (the texture's surfaces, or the back buffer's for null) is read from its
    // resolved buffer from now on.
    static void SetSurfaceUseResolvedBuffer(RenderTexture* texture);
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    // The render loop points the camera at the filter chain's texture after the opaque filters.
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    void OnRenderTextureDestroyed(RenderTexture* texture);
    // Drops a surface (and every pointer to its texture) that is about to be destroyed.
    void OnRenderSurfaceDestroyed(RenderSurfaceHandle surface, RenderTexture* texture);

    // ---- rendering
    // The skybox material the camera clears with: an enabled Skybox component's on its game object,
    // else the render settings' (through the lighting services); null when there is none.
    Material* GetSkyboxMaterial() const;
    // Draws the skybox material around the camera when it clears with the skybox.
    void RenderSkybox();
    // Clears the render rectangle as the clear flags say, the background colour in the active colour
    // space (black under a skybox).
    void ClearNoSkybox(bool colorOnly);
    // ---- culling
    // The camera list's culling: lights always, occlusion when the camera asks for it.
    void Cull(CullResults& results, bool stereo = false);
    // A script render's culling: even when disabled, with lights, and the replacement shader given.
    void StandaloneCull(Shader* replacement, const std::string& replacementTag, CullResults& results);
    void CustomCull(const CameraCullingParameters& params, CullResults& results);
    void PrepareCullingParameters(const CameraCullingParameters& params, int renderingPath, CullResults& results);
    void PrepareSceneCullingParameters(const CameraCullingParameters& params, int renderingPath, CullResults& results);
    void PrepareCullingParametersRendererArrays(const CameraCullingParameters& params, CullResults& results);
    static void PrepareLODCullingData(CullResults& results, const Camera* camera);
    // Points the record's intermediate-renderer lists at their storage again after scripts ran
    // (a draw call appends and may move the storage); a list that shrank loses the indices past it.
    void RefreshIntermediateRendererLists(CullResults& results);
    void CalculateCullingParameters(CullingParameters& out) const;
    void CalculateFrustumPlanes(Plane* planes, const Matrix4x4f& cullingMatrix, float farDistance, float& baseFarDistance,
                                bool rebuildNearFar) const;
    void CalculateFarCullDistances(float* distances, float baseFarDistance) const;
    // Whether the camera renders only its own intermediate renderers (never, today).
    bool GetRenderImmediateObjects() const { return false; }
    bool IsCulling() const { return m_IsCulling; }
    float GetLayerCullDistance(int layer) const { return m_State.m_LayerCullDistances[layer & 31]; }
    void SetLayerCullDistances(const float* distances);
    bool GetLayerCullSpherical() const { return m_State.m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_State.m_LayerCullSpherical = spherical; }
    void SetOcclusionCulling(bool occlusion) { m_State.m_OcclusionCulling = occlusion; }
    int GetCameraType() const { return m_State.m_CameraType; }
    void SetCameraType(int type) { m_State.m_CameraType = type; }

    // ---- rendering decisions
    // The path the camera really renders with: the player's when the camera says -1; the deferred
    // paths fall back to forward on this platform.
    int CalculateRenderingPath() const;
    bool CalculateUsingHDR() const;
    bool CalculateNeedsToRenderIntoRT() const;
    int CalculateAntiAliasingForRT() const;
    bool GetUsesScreenForCompositing(bool rendersIntoRT) const;
    bool CalculateCanDoShadows() const;

    // ---- the render pass
    // Renders a culled camera (null params: its own matrices). Refuses a camera already rendering.
    void Render(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* params, int renderFlags);
    void Render(CullResults& results, ShaderPassContext& context, int renderFlags)
    {
        Render(results, context, nullptr, renderFlags);
    }
    void SetupRender(ShaderPassContext& context, const CameraRenderingParams& params, int renderFlags);
    void SetupRender(ShaderPassContext& context, int renderFlags);
    CameraRenderingParams ExtractCameraRenderingParams() const;
    void SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& params);
    static void CalculateMatrixShaderProps(const Matrix4x4f& view, Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld);
    // The depth textures the camera and its shaders ask for (the depth passes draw them).
    void UpdateDepthTextures(const CullResults& results, const SharedRendererScene& scene, bool stereo);
    // Each true when it drew its texture (a missing buffer or shader skips it silently).
    bool RenderDepthTexture(const CullResults& results, const SharedRendererScene& scene, ShaderPassContext& context, bool stereo);
    bool RenderDepthNormalsTexture(const CullResults& results, const SharedRendererScene& scene, ShaderPassContext& context,
                                   bool stereo);
    void CleanupDepthTextures();
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    void DoRender(CullResults& results, const SharedRendererScene& scene, int renderFlags, CameraCustomRenderFunction fn,
                  const RenderNodeQueue* queue);
    void PreMultiCustomRender(CullResults& results, int renderFlags, bool stereo);
    void MultiCustomRender(CullResults& results, const CameraCustomRenderFunction* fns, const RenderNodeQueue* const* queues,
                           unsigned count, bool stereo);
    void PostMultiCustomRender(int renderFlags, bool stereo);
    void DoRenderPostLayers(const CullResults* results, ShaderPassContext& context, bool stereo);
    void RenderHaloAndLensFlare(const CullResults* results, ShaderPassContext& context, const Matrix4x4f& worldToCamera);
    void DoRenderGUILayer();
    // Flattens, then executes, the camera's command buffers of one event.
    void PrepareRenderEventCB(RenderCameraEventType type, ShaderPassContext& context, RenderNodeQueue& queue);
    void InvokeRenderEventCB(RenderCameraEventType type, ShaderPassContext& context, RenderNodeQueue& queue);
    void CleanupAfterRendering(const CullResults* results);
    void BeginSinglePassStereo(GfxDevice&, ShaderPassContext&, bool) {}
    void EndSinglePassStereo(GfxDevice&, ShaderPassContext&, bool) {}
    bool GetSinglePassStereo() const { return false; }
    // A script's render: updates renderers, culls even when disabled and renders, then puts the
    // device state back (unless kRenderFlagKeepDeviceState).
    void StandaloneRender(int renderFlags, Shader* replacement, const std::string& replacementTag);
    // Renders the faces of faceMask (bit i: face i, +X to -Z) from the camera's position into a readable
    // RGB24 or ARGB32 cube map or a cube render texture; false, with the error, when it cannot.
    bool StandaloneRenderToCubemap(Texture* target, int faceMask, CustomCullFunction cullCallback = nullptr,
                                   void* userData = nullptr);
    void StandaloneSetup(ShaderPassContext& context);
    // Culls once (or once per eye) and renders each target eye through the VR device; the camera's
    // matrices, viewport and target come back as they were.
    void RenderStereo(int renderFlags);
    bool IsCurrentlyRendering() const { return m_IsRendering; }
    bool IsRendering() const { return m_IsRendering; }
    void SetReplacementShader(Shader* shader, const std::string& tag);
    void ResetReplacementShader();
    Shader* GetReplacementShader() const;
    const std::string& GetReplacementTag() const { return m_State.m_ReplacementTag; }
    // The camera's render loop (made on first use, kept while the camera lives) and its shadow maps
    // of the current render.
    RenderLoop& GetRenderLoop();
    // The loop's image-filter chain (scripts' OnRenderImage and the built-in effects).
    ImageFilters& GetImageFilters();
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    ShadowMapCache& GetShadowMapCache() { return *m_ShadowMapCache; }
    // Type 2 is the camera's current target; every other type the render loop's buffer of that type.
    RenderTexture* GetBuiltinRenderTexture(BuiltinRenderTextureType type);
    // The command buffers attached to the camera's events.
    RenderEventsContext& GetRenderEventsContext() { return m_RenderEvents; }
    const RenderEventsContext& GetRenderEventsContext() const { return m_RenderEvents; }

    // ---- what scripts read and set beyond the settings above (CameraScripting.cpp)
    void SetOpaqueSortMode(int mode) { m_State.m_OpaqueSortMode = mode; }
    void SetTransparencySortMode(int mode) { m_State.m_TransparencySortMode = mode; }
    void SetStereoSeparation(float value) { m_State.m_StereoSeparation = value; }
    void SetStereoConvergence(float value) { m_State.m_StereoConvergence = value; }
    void SetStereoMirrorMode(bool value) { m_State.m_StereoMirrorMode = value; }
    void SetTargetEye(int eyes) { m_State.m_TargetEye = eyes; }
    bool GetClearStencilAfterLightingPass() const { return m_State.m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool value) { m_State.m_ClearStencilAfterLightingPass = value; }
    // The culling matrix follows the projection and view again.
    void ResetCullingMatrix() { m_State.m_ImplicitCullingMatrix = true; }
    void SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix);
    // Stereo: an active VR device with a target eye (a target texture only while the device's eye
    // textures are bound), or a stereoscopic screen.
    bool GetStereoEnabled() const;
    // Both eyes share one culling pass: implicit stereo matrices and both eyes, or mirror mode.
    bool GetStereoSingleCullEnabled() const;
    // The eyes rendered, [begin, end): 0 left, 1 right.
    int GetStereoEyeBegin() const;
    int GetStereoEyeEnd() const;
    // An eye's matrices: the VR device's while implicit and stereo, else the ones scripts set.
    const Matrix4x4f& GetStereoViewMatrix(int eye) const;
    const Matrix4x4f& GetStereoProjectionMatrix(int eye) const;
    const Matrix4x4f& GetStereoWorldToClipMatrix(int eye) const;
    void SetStereoViewMatrix(int eye, const Matrix4x4f& matrix);
    void SetStereoProjectionMatrix(int eye, const Matrix4x4f& matrix);
    void ResetStereoViewMatrices() { m_State.m_ImplicitStereoViewMatrices = true; }
    // A script set the eyes' view matrices: tracking leaves the camera's transform alone.
    bool HasScriptStereoViewMatrices() const { return !m_State.m_ImplicitStereoViewMatrices; }
    void ResetStereoProjectionMatrices() { m_State.m_ImplicitStereoProjectionMatrices = true; }
    // Why the camera renders without HDR buffers although it asks for them (empty when it does not).
    std::vector<std::string> GetHDRWarnings() const;
    // Script render buffers (an owning render texture's instance ID and its surface; no surface: the
    // back buffer's). Mixed or differently sized buffers are refused with an error.
    void SetTargetBuffersScript(int count, const ScriptingRenderBuffer* colors, const ScriptingRenderBuffer* depth);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void SetTargetTextureBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                                 RenderSurfaceHandle depth, RenderTexture** originating);
    Rectf GetTargetRect(bool zeroOrigin) const;
    enum ScreenViewportSource
    {
        kScreenViewportFromTarget,   // a texture, buffers or a headset
        kScreenViewportFromServices, // the screen services' screen
        kScreenViewportFromBackBuffer
    };
    ScreenViewportSource TargetRectInto(bool zeroOrigin, Rectf& out) const;
    static uint32_t NextMatrixStamp();
    // Moved by every change of the screen services' answer.
    static uint32_t s_ScreenRectVersion;
    friend void NotifyCameraScreenRectChanged();
    bool ScreenViewportCacheIsCurrent() const;
    // The kept projection answers for the camera as it is now: kept for the screen services' screen
    // (which announce their changes), its world-to-clip value unchanged and no VR device installed.
    // Whatever else it depends on (the viewport, a target texture or buffers) drops it when set. Four
    // compares, so that a loop over many points pays little more than the projection.
    bool ScreenProjectionIsCurrent() const
    {
        return m_ScreenProjectionServicesStamp == m_State.m_WorldToClipStamp && !m_State.m_DirtyWorldToClipMatrix &&
               m_ScreenProjectionScreenVersion == s_ScreenRectVersion && !IsIVRDeviceInstalled();
    }
    void ForgetScreenProjection() const { m_ScreenProjectionServicesStamp = m_ScreenProjectionBackBufferStamp = 0; }
    // Declared cold, so that the caller's loop keeps its own values in registers around the call; it
    // only hands over to the out-of-line conversion, which is compiled for speed (the back buffer's
    // screen takes it on every call).
    __attribute__((cold, noinline)) Vector3f WorldToScreenPointRefreshed(const Vector3f& p, bool* ok) const;
    __attribute__((noinline)) Vector3f WorldToScreenPointOutOfLine(const Vector3f& p, bool* ok) const;
    Transform* GetCameraTransform() const;
    const Matrix4x4f& CachedCameraToWorldMatrix() const;
    void DirtyProjection();
    static void InitializeRenderClass();
    void DestroyRenderLoop();
    // The headset's field of view and aspect apply: a stereo game camera while the world plays.
    bool HeadsetOverridesSettings() const;

    // Every setting and cache, copied whole by CopyFrom.
    struct CopiableState
    {
        Matrix4x4f m_WorldToCameraMatrix;
        Matrix4x4f m_ProjectionMatrix;
        Matrix4x4f m_WorldToClipMatrix;
        Matrix4x4f m_SkyboxProjectionMatrix;
        float m_FieldOfView;
        Matrix4x4f m_StereoViewMatrices[2];
        Matrix4x4f m_StereoProjectionMatrices[2];
        Matrix4x4f m_StereoWorldToClipMatrices[2];
        Matrix4x4f m_CullingMatrix;
        PPtr<RenderTexture> m_TargetTexture;
        RenderSurfaceHandle m_TargetColorBuffers[8];
        int32_t m_TargetColorBufferCount;
        RenderSurfaceHandle m_TargetDepthBuffer;
        RenderTexture* m_TargetBuffersOriginatingRT[8];
        int32_t m_TargetDisplay;
        int32_t m_TargetEye;
        PPtr<Shader> m_ReplacementShader;
        std::string m_ReplacementTag;
        uint32_t m_ClearFlags;
        ColorRGBAf m_BackGroundColor;
        Rectf m_NormalizedViewPortRect;
        uint32_t m_CullingMask;
        uint32_t m_EventMask;
        float m_Depth;
        Vector3f m_Velocity;
        Vector3f m_LastPosition;
        float m_OrthographicSize;
        float m_NearClipPlane;
        float m_FarClipPlane;
        int32_t m_RenderingPath;
        float m_LayerCullDistances[32];
        float m_Aspect;
        int32_t m_OpaqueSortMode;
        int32_t m_TransparencySortMode;
        uint32_t m_DepthTextureMode;
        bool m_DirtyWorldToCameraMatrix;
        bool m_DirtyProjectionMatrix;
        bool m_DirtyWorldToClipMatrix;
        bool m_DirtySkyboxProjectionMatrix;
        bool m_ImplicitWorldToCameraMatrix;
        bool m_ImplicitProjectionMatrix;
        bool m_ImplicitSkyboxProjectionMatrix;
        bool m_ImplicitStereoViewMatrices;
        bool m_ImplicitStereoProjectionMatrices;
        bool m_ImplicitCullingMatrix;
        bool m_ImplicitAspect;
        bool m_ImplicitFieldOfView;
        bool m_Orthographic;
        bool m_OcclusionCulling;
        bool m_LayerCullSpherical;
        bool m_HDR;
        bool m_UsingHDR;
        bool m_ClearStencilAfterLightingPass;
        float m_StereoSeparation;
        float m_StereoConvergence;
        int32_t m_CameraType;
        bool m_StereoMirrorMode;
        uint32_t m_WorldToCameraStamp; // new with every value m_WorldToCameraMatrix takes
        uint32_t m_WorldToClipStamp;   // and m_WorldToClipMatrix

        CopiableState();
    };

    // The caches are filled by const getters.
    mutable CopiableState m_State;
    // The inverse of the world-to-camera matrix whose stamp it was computed from (0: none): conversions
    // of many points ask for it per point, and a full inverse costs more than the conversion itself.
    mutable Matrix4x4f m_CameraToWorldCache;
    mutable uint32_t m_CameraToWorldStamp = 0;
    // The projection of the last WorldToScreenPoint with the world-to-clip stamp it was made from, for
    // the screen services' screen or for the back buffer (0: not kept for it), the services' version
    // and the back buffer's rectangle then. It is made only without a target texture, buffers or VR
    // device.
    mutable CameraScreenProjection m_ScreenProjection;
    mutable uint32_t m_ScreenProjectionServicesStamp = 0;
    mutable uint32_t m_ScreenProjectionBackBufferStamp = 0;
    mutable uint32_t m_ScreenProjectionScreenVersion = 0;
    mutable Rectf m_ScreenProjectionBackBuffer;
    // The integer pixel rectangle and the target rectangle and viewport it was made from. A rectangle
    // from the screen services is reused while their version (moved by every screen change they
    // announce) and the camera's viewport and targets stay; any other target (a texture, buffers, a
    // headset, the back buffer) can change behind the camera's back and is asked on every call, only
    // the clipping and rounding being skipped while both compare equal bit for bit.
    mutable Rectf m_ScreenViewportSourceTarget;
    mutable Rectf m_ScreenViewportSourceViewport;
    mutable RectT<int> m_ScreenViewportCache;
    mutable uint32_t m_ScreenViewportScreenVersion = 0;
    mutable bool m_ScreenViewportCacheValid = false;
    mutable ScreenViewportSource m_ScreenViewportSource = kScreenViewportFromTarget;
    bool m_IsRendering;
    bool m_StereoTargetTextureAllowed;
    bool m_IsCulling;
    // Leaving the manager while culling or rendering: its one-frame renderers go when the render ends.
    bool m_ClearIntermediateRenderersAfterRender = false;
    bool m_NonJitteredProjectionMatrixSet;
    IntermediateRenderers m_IntermediateRenderers;
    RenderTexture* m_CurrentTargetTexture;
    RenderTexture* m_DepthTexture;
    RenderTexture* m_DepthNormalsTexture;
    RenderEventsContext m_RenderEvents;
    RenderLoop* m_RenderLoop;
    ShadowMapCache* m_ShadowMapCache;
    Matrix4x4f m_PreviousViewProjectionMatrix;
    Matrix4x4f m_NonJitteredProjectionMatrix;
};

void RegisterClass_Camera();

// The camera's pixel rectangle from (0, 0); the screen's for null.
Rectf GetCameraOrWindowRect(const Camera* camera);
