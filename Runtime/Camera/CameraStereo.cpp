// A camera drawn once per eye: for a VR device (reached through GetIVRDevice, installed by a VR
// module) or a stereoscopic screen. Each eye has its own view and projection; both eyes share one
// culling pass unless a script set the eyes' matrices or only one eye is drawn.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Out-of-range eyes read and write the left eye.
int ClampEye(int eye)
{
    return eye == 1 ? 1 : 0;
}

bool ScreenIsStereoscopic()
{
    // Both the service table and its entry may be absent; either case counts as a mono screen.
    const CameraScreenServices* screen = GetCameraScreenServices();
    return screen != nullptr && screen->isStereoscopic != nullptr && screen->isStereoscopic();
}
} // namespace

// Copies the matrices together with their implicit flags, so a restore also brings back whether
// each one was derived or set explicitly. The dirty flags are left out because RestoreMatrixState
// raises them all.
void Camera::SaveMatrixState(MatrixState& state) const
{
    state.worldToCamera = m_State.m_WorldToCameraMatrix;
    state.projection = m_State.m_ProjectionMatrix;
    state.skyboxProjection = m_State.m_SkyboxProjectionMatrix;
    state.implicitWorldToCamera = m_State.m_ImplicitWorldToCameraMatrix;
    state.implicitProjection = m_State.m_ImplicitProjectionMatrix;
    state.implicitSkyboxProjection = m_State.m_ImplicitSkyboxProjectionMatrix;
}

void Camera::RestoreMatrixState(const MatrixState& state)
{
    m_State.m_WorldToCameraMatrix = state.worldToCamera;
    // The stamp is drawn anew instead of being restored, because the view matrix has just changed
    // again and the stamp has to show that.
    m_State.m_WorldToCameraStamp = NextMatrixStamp();
    m_State.m_ProjectionMatrix = state.projection;
    m_State.m_SkyboxProjectionMatrix = state.skyboxProjection;
    m_State.m_ImplicitWorldToCameraMatrix = state.implicitWorldToCamera;
    m_State.m_ImplicitProjectionMatrix = state.implicitProjection;
    m_State.m_ImplicitSkyboxProjectionMatrix = state.implicitSkyboxProjection;
    // Cached matrices may still come from the last eye drawn, so all of them are marked for
    // rebuilding.
    m_State.m_DirtyWorldToCameraMatrix = true;
    m_State.m_DirtyProjectionMatrix = true;
    m_State.m_DirtyWorldToClipMatrix = true;
    m_State.m_DirtySkyboxProjectionMatrix = true;
}

bool Camera::GetStereoEnabled() const
{
    const IVRDevice* vr = GetIVRDevice();
    // A target eye of 0 opts the camera out of VR stereo, but not out of a stereoscopic screen,
    // which is tested separately below.
    const bool vrStereo = vr != nullptr && vr->GetActive() && m_State.m_TargetEye != 0;
    // A camera drawing into its own texture stays mono, except while the device's eye textures are bound.
    if (GetTargetTexture() != nullptr && !m_StereoTargetTextureAllowed)
        return false;
    return vrStereo || ScreenIsStereoscopic();
}

bool Camera::GetStereoSingleCullEnabled() const
{
    // One shared cull needs both eyes drawn (mask 3) and both matrix pairs still coming from the
    // device. A script that sets either pair ends the sharing. Mirror mode shares regardless of
    // these conditions.
    if (GetStereoEnabled() && m_State.m_ImplicitStereoViewMatrices && m_State.m_ImplicitStereoProjectionMatrices &&
        m_State.m_TargetEye == 3)
        return true;
    return m_State.m_StereoMirrorMode;
}

// Begin and end form a half-open range over the eyes, read from the target eye mask: 3 gives 0 to
// 2, 1 gives 0 to 1, 2 gives 1 to 2. Mask 0 gives 1 to 1, so loops over it do nothing. Mirror mode
// always gives the left eye alone.
int Camera::GetStereoEyeBegin() const
{
    if (m_State.m_StereoMirrorMode)
        return 0;
    return (m_State.m_TargetEye & 1) != 0 ? 0 : 1;
}

int Camera::GetStereoEyeEnd() const
{
    if (m_State.m_StereoMirrorMode)
        return 1;
    return (m_State.m_TargetEye & 2) != 0 ? 2 : 1;
}

// While the matrices are implicit and stereo is on, each call asks the device again and overwrites
// the stored matrix. Otherwise the last stored one is returned. The reference points into the
// camera's state, so copy it if it must outlive a later call for the same eye.
const Matrix4x4f& Camera::GetStereoViewMatrix(int eye) const
{
    eye = ClampEye(eye);
    if (m_State.m_ImplicitStereoViewMatrices && GetStereoEnabled())
        if (const IVRDevice* vr = GetIVRDevice())
            m_State.m_StereoViewMatrices[eye] = vr->GetViewMatrix(*this, eye);
    return m_State.m_StereoViewMatrices[eye];
}

const Matrix4x4f& Camera::GetStereoProjectionMatrix(int eye) const
{
    eye = ClampEye(eye);
    if (m_State.m_ImplicitStereoProjectionMatrices && GetStereoEnabled())
        if (const IVRDevice* vr = GetIVRDevice())
            m_State.m_StereoProjectionMatrices[eye] = vr->GetProjectionMatrix(*this, eye);
    return m_State.m_StereoProjectionMatrices[eye];
}

const Matrix4x4f& Camera::GetStereoWorldToClipMatrix(int eye) const
{
    eye = ClampEye(eye);
    const Matrix4x4f projection = GetStereoProjectionMatrix(eye);
    // Projection times view: a world position goes through the eye's view first, then its
    // projection. The product is recomputed on each call, so it follows the device's current
    // matrices.
    m_State.m_StereoWorldToClipMatrices[eye] = projection * GetStereoViewMatrix(eye);
    return m_State.m_StereoWorldToClipMatrices[eye];
}

// One flag covers both eyes. Setting only eye 0 also stops the device from refreshing eye 1, which
// then keeps its last stored matrix. It also rules out the shared cull outside mirror mode and
// makes GetStereoSeparation return the camera's own value.
void Camera::SetStereoViewMatrix(int eye, const Matrix4x4f& matrix)
{
    m_State.m_StereoViewMatrices[ClampEye(eye)] = matrix;
    m_State.m_ImplicitStereoViewMatrices = false;
}

void Camera::SetStereoProjectionMatrix(int eye, const Matrix4x4f& matrix)
{
    m_State.m_StereoProjectionMatrices[ClampEye(eye)] = matrix;
    m_State.m_ImplicitStereoProjectionMatrices = false;
}

bool Camera::HeadsetOverridesSettings() const
{
    return m_State.m_CameraType == 1 && IsWorldPlaying() && GetStereoEnabled();
}

// Although const, this getter can change the camera's state: a differing headset value replaces
// the stored field of view. An explicitly set field of view is never overridden.
float Camera::GetFov() const
{
    if (m_State.m_ImplicitFieldOfView)
    {
        const IVRDevice* vr = GetIVRDevice();
        if (vr != nullptr && vr->GetOverrideFieldOfView() && HeadsetOverridesSettings())
        {
            const float fieldOfView = vr->GetFieldOfView();
            // Kept, so the implicit projection is rebuilt with it.
            if (fieldOfView != m_State.m_FieldOfView)
            {
                m_State.m_FieldOfView = fieldOfView;
                m_State.m_DirtyProjectionMatrix = m_State.m_DirtySkyboxProjectionMatrix = true;
                m_State.m_DirtyWorldToClipMatrix = true;
            }
        }
    }
    return m_State.m_FieldOfView;
}

float Camera::GetAspect() const
{
    if (m_State.m_ImplicitAspect)
    {
        const IVRDevice* vr = GetIVRDevice();
        // Unlike the field of view, the headset's aspect is returned without being stored, so
        // m_Aspect keeps the camera's own value.
        if (vr != nullptr && vr->GetOverrideAspect() && HeadsetOverridesSettings())
            return vr->GetAspect();
    }
    return m_State.m_Aspect;
}

// The device's separation applies only while the view matrices are implicit, since explicit ones
// already fix where the eyes are.
float Camera::GetStereoSeparation() const
{
    if (m_State.m_ImplicitStereoViewMatrices)
        if (const IVRDevice* vr = GetIVRDevice())
            if (vr->GetOverrideStereoSeparation())
                return vr->GetStereoSeparation();
    return m_State.m_StereoSeparation;
}

// Runs in a fixed order: save the camera's state, read the eye matrices, cull, draw each eye, then
// restore. Without a device it returns before touching anything.
void Camera::RenderStereo(int renderFlags)
{
    IVRDevice* vr = GetIVRDevice();
    if (vr == nullptr)
        return;
    // Raised before the eye range and cull mode are read, so that a camera with a target texture
    // can still count as stereo in GetStereoSingleCullEnabled and the matrix getters.
    m_StereoTargetTextureAllowed = true;
    MatrixState savedMatrices;
    SaveMatrixState(savedMatrices);
    const Rectf savedViewport = m_State.m_NormalizedViewPortRect;
    RenderTexture* const savedTarget = GetTargetTexture();

    const int begin = GetStereoEyeBegin();
    const int end = GetStereoEyeEnd();
    const bool single = GetStereoSingleCullEnabled();
    vr->PreCull(*this, single);

    // The device derives each eye from the camera's own view, so both eyes are taken before culling
    // and rendering override the camera's matrices.
    Matrix4x4f eyeViews[2];
    Matrix4x4f eyeProjections[2];
    for (int eye = begin; eye < end; ++eye)
    {
        eyeViews[eye] = GetStereoViewMatrix(eye);
        eyeProjections[eye] = GetStereoProjectionMatrix(eye);
    }

    CullResults results[2];
    if (single)
    {
        Matrix4x4f view;
        Matrix4x4f projection;
        float separation = 0.0f;
        // The device supplies one view and projection for the shared cull, and its outcome goes to
        // results[0] for every eye drawn.
        vr->GetCullingParameters(*this, view, projection, separation);
        SetWorldToCameraMatrix(view);
        SetProjectionMatrix(projection);
        Cull(results[0], true);
    }
    else
    {
        m_StereoTargetTextureAllowed = false;
        for (int eye = begin; eye < end; ++eye)
        {
            // Each eye culls with its own matrices into its own slot, which the drawing loop picks
            // up by the same index.
            SetWorldToCameraMatrix(eyeViews[eye]);
            SetProjectionMatrix(eyeProjections[eye]);
            Cull(results[eye], false);
        }
    }

    // Called once between culling and drawing, not once per eye.
    UpdateVelocity();

    for (int eye = begin; eye < end; ++eye)
    {
        vr->SetStereoRenderTarget(*this, eye, 0);
        // Set again because culling left the camera with the shared matrices or those of the last
        // eye culled. The rendering parameters are extracted after this, so they describe the
        // current eye.
        SetWorldToCameraMatrix(eyeViews[eye]);
        SetProjectionMatrix(eyeProjections[eye]);
        const CameraRenderingParams params = ExtractCameraRenderingParams();
        Render(results[single ? 0 : eye], *g_SharedPassContext, &params, renderFlags);
        vr->EndEye(*this, eye);
    }

    // Cleared only after the eye loop, so the first eye's drawing does not take them away from the
    // second.
    ClearIntermediateRenderers(0);
    // The device may have pointed the camera at its eye texture; only then is the target put back
    // (setting it unasked would drop buffers a script set).
    if (GetTargetTexture() != savedTarget)
        SetTargetTexture(savedTarget);
    vr->PostRender(*this);
    // Taken after the target has been put back and the device has finished, so ApplyRenderTexture
    // works with the camera's own target rather than an eye's.
    m_CurrentTargetTexture = GetTargetTexture();
    ApplyRenderTexture();
    ClearShadowMapCache(m_ShadowMapCache);
    SetNormalizedViewportRect(savedViewport);
    // Undoes the matrix overrides of the loops above, implicit flags included, so the camera goes
    // on deriving its matrices if it did before.
    RestoreMatrixState(savedMatrices);
    m_StereoTargetTextureAllowed = false;
}
