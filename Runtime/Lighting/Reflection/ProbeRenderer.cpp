// Rendering realtime reflection probes: the hidden camera's cube and card renders, the time-sliced
// jobs that render, blur and present a probe, and the copy of a finished render into the probe's
// realtime texture.
#include <cmath>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Lighting/Reflection/CubemapGPUFilters.h"
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
const int kProbeCameraHideFlags = 61;

// Renders only the sky: every visible list is emptied.
void CullEverything(const SceneNode*, const AABB*, IndexList& visible, void*)
{
    visible.size = 0;
}

// The quality level's shadow distance, set for one render and put back after it.
class TemporaryShadowDistance
{
public:
    explicit TemporaryShadowDistance(float distance)
    {
        const ReflectionProbeServices* services = GetReflectionProbeServices();
        m_Active = services != nullptr && services->getShadowDistance != nullptr && services->setShadowDistanceTemporarily != nullptr;
        if (!m_Active)
            return;
        m_Saved = services->getShadowDistance();
        services->setShadowDistanceTemporarily(distance);
    }
    ~TemporaryShadowDistance()
    {
        // Reads the services again without a check: m_Active means they were there at
        // construction, so they must stay registered for the whole scope.
        if (m_Active)
            GetReflectionProbeServices()->setShadowDistanceTemporarily(m_Saved);
    }

private:
    bool m_Active = false;
    float m_Saved = 0.0f;
};

Transform* TransformOf(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentTransform()) : nullptr;
}

// The probe's view settings on the hidden camera; the background colour through 8 bits, opaque.
void ApplyProbeSettings(Camera& camera, const ReflectionProbe& probe, bool occlusionCulling)
{
    camera.SetNear(probe.GetNearClip());
    camera.SetFar(probe.GetFarClip());
    camera.SetClearFlags(probe.GetClearFlags());
    ColorRGBA32 background(probe.GetBackgroundColor());
    background.a = 255;
    camera.SetBackgroundColor(ColorRGBAf(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1.0f));
    camera.SetCullingMask(probe.GetCullingMask());
    camera.SetOcclusionCulling(occlusionCulling);
}

void RenderCube(ReflectionProbe* probe, RenderTexture* target, int faceMask, bool occlusionCulling)
{
    ReflectionProbes* manager = GetReflectionProbes();
    Camera* camera = manager != nullptr ? manager->GetCamera() : nullptr;
    if (camera == nullptr || target == nullptr)
        return;
    // Colour is given up just when all six faces are about to be drawn (63 has bits 0 to 5 set). A
    // sliced render passes fewer, and the faces drawn by earlier jobs have to survive.
    target->DiscardContents(faceMask == 63, true);
    Transform* transform = TransformOf(*camera);
    // The camera is shared with RenderQuad, which turns it and makes it orthographic, so both are
    // reset before a cube render; the aspect is set again below for the same reason.
    if (transform != nullptr)
        transform->SetRotation(Quaternionf(0, 0, 0, 1));
    camera->SetOrthographic(false);
    // The sun disc is the probe's own reflection target, not part of what it reflects.
    const bool sunWasDisabled = Skybox::m_DisableSun;
    Skybox::m_DisableSun = true;
    if (probe != nullptr)
    {
        if (transform != nullptr)
            transform->SetPosition(probe->GetPosition());
        TemporaryShadowDistance shadows(probe->GetShadowDistance());
        ApplyProbeSettings(*camera, *probe, occlusionCulling);
        camera->SetAspect(1.0f);
        camera->StandaloneRenderToCubemap(target, faceMask, nullptr, nullptr);
    }
    else
    {
        if (transform != nullptr)
            transform->SetPosition(Vector3f(0, 0, 0));
        // No probe means a sky-only render: CullEverything empties the visible lists, so the
        // culling mask left from an earlier probe has nothing to act on.
        camera->SetClearFlags(Camera::kClearSkybox);
        camera->SetAspect(1.0f);
        camera->StandaloneRenderToCubemap(target, faceMask, &CullEverything, nullptr);
    }
    Skybox::m_DisableSun = sunWasDisabled;
}

// Renders a card: an orthographic view from just in front of the probe, looking back through its
// plane. A missing camera or transform ends it before the target is touched.
void RenderQuad(ReflectionProbe* probe, RenderTexture* target, bool occlusionCulling)
{
    ReflectionProbes* manager = GetReflectionProbes();
    Camera* camera = manager != nullptr ? manager->GetCamera() : nullptr;
    GameObject* probeObject = probe->GetGameObjectPtr();
    Transform* probeTransform = probeObject != nullptr ? static_cast<Transform*>(probeObject->QueryComponentTransform()) : nullptr;
    Transform* transform = camera != nullptr ? TransformOf(*camera) : nullptr;
    if (camera == nullptr || probeTransform == nullptr || transform == nullptr)
        return;
    const Matrix4x4f m = probeTransform->GetLocalToWorldMatrixNoScale();
    const Vector3f axisY(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
    const Vector3f axisZ(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
    const Vector3f origin = m.GetPosition();
    const Vector3f scale = probeTransform->GetWorldScaleLossy();
    // The floor of 0.01 keeps a flattened card from giving an empty view or a division by zero in
    // the aspect. With a world scale of 4 by 2, the orthographic size is 2, half the view's
    // height, and the aspect is 2, so the view covers 8 by 4 units.
    const float sx = std::max(std::fabs(scale.x), 0.01f), sy = std::max(std::fabs(scale.y), 0.01f);
    // With a near clip of 0.3 the camera stands 0.3 along the probe's Z axis and looks back down
    // it, so its near plane lies in the probe's own plane and the view begins there.
    transform->SetPosition(origin + axisZ * probe->GetNearClip());
    Quaternionf rotation;
    if (LookRotationToQuaternion(-axisZ, -axisY, &rotation))
        transform->SetRotation(rotation);
    TemporaryShadowDistance shadows(probe->GetShadowDistance());
    ApplyProbeSettings(*camera, *probe, occlusionCulling);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(sy);
    camera->SetAspect(sx / sy);
    camera->SetTargetTexture(target);
    camera->StandaloneRender(Camera::kRenderFlagBindTarget, nullptr, std::string());
}
} // namespace

void ProbeRenderer::Render(ReflectionProbe* probe, int faceMask, bool occlusionCulling)
{
    if (probe == nullptr || probe->GetType() == ReflectionProbe::kTypeCube)
        RenderCube(probe, m_Texture, faceMask, occlusionCulling);
    else if (probe->GetType() == ReflectionProbe::kTypeCard)
        RenderQuad(probe, m_Texture, occlusionCulling);
}

int ProbeRenderer::Convolve(bool continuing, int faceMask, unsigned firstMip, unsigned lastMip, bool finalize)
{
    if (m_Texture == nullptr || !m_Texture->HasMipMap())
        return 0;
    return CubemapGPUConvolution(m_Texture, m_Scratch, continuing, faceMask, firstMip, lastMip, finalize);
}

int ProbeRenderer::Convolve()
{
    // Does the whole chain in one go, so continuing is false: no earlier call is relied on for
    // levels in scratch. A firstMip of 0 acts like 1, since the blur loop starts at level 1.
    return Convolve(false, 63, 0, kCubemapConvolutionAllMips, true);
}

// ---- the manager's rendering jobs --------------------------------------------------------------------

Camera* ReflectionProbes::GetCamera()
{
    if (Camera* camera = ObjectCastIfOfClass<Camera>(Object::IDToPointer(m_Camera.GetInstanceID())))
        return camera;
    GameObject& gameObject = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kProbeCameraHideFlags, "Camera", nullptr);
    Camera* camera = gameObject.QueryComponent<Camera>();
    m_Camera = PPtr<Camera>(camera);
    if (camera != nullptr)
        camera->SetEnabled(false);
    return camera;
}

// With more than one bounce the probes keep their textures while this one renders, so an earlier
// result can show up in the new one. Missing settings count as one bounce.
void ReflectionProbes::RenderProbeFaces(ReflectionProbe* probe, int faceMask)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    const bool singleBounce = settings == nullptr || settings->GetReflectionBounces() == 1;
    // One bounce: no probe may show another probe's render while this one renders.
    if (singleBounce)
        for (ReflectionProbe* active : m_Probes)
            ForceProbeToUseTexture(*active, nullptr);
    if (ProbeRenderer* renderer = probe->GetCachedRenderer())
        renderer->Render(probe, faceMask, probe->GetUseOcclusionCulling());
    if (singleBounce)
        UpdateSampleData();
}

void ReflectionProbes::BlurProbeFaces(ReflectionProbe* probe, int faceMask)
{
    // Level 1 is blurred from texture level 0 into scratch, then copied back into texture. The
    // scratch copy stays behind, and BlurMipmapLevelsFrom with mip 2 reads it, so this has to come
    // first.
    if (ProbeRenderer* renderer = probe->GetCachedRenderer())
        renderer->Convolve(true, faceMask, 1, 1, false);
}

void ReflectionProbes::BlurMipmapLevel(ReflectionProbe* probe, int mip)
{
    // Each call reads level mip - 1 as an earlier call left it, so levels go in rising order:
    // level 4 reads level 3 from scratch, level 5 reads level 4 from texture.
    if (ProbeRenderer* renderer = probe->GetCachedRenderer())
        renderer->Convolve(true, 63, (unsigned)mip, (unsigned)mip, false);
}

void ReflectionProbes::BlurMipmapLevelsFrom(ReflectionProbe* probe, int mip)
{
    if (ProbeRenderer* renderer = probe->GetCachedRenderer())
        renderer->Convolve(true, 63, (unsigned)mip, kCubemapConvolutionAllMips, true);
}

void ReflectionProbes::PresentProbe(ReflectionProbe* probe)
{
    // The order matters: the result is copied out of the renderer first, UpdateProbe then runs on
    // the probe with that result in place, and the renderer is released last, once nothing here
    // reads from it.
    probe->UseRendererResult(probe->GetCachedRenderer());
    UpdateProbe(*probe, (unsigned)probe->GetContextIndex());
    probe->ClearProbeDirty();
    probe->ReleaseCachedRenderer();
}

void ReflectionProbes::RunJob(const ReflectionProbeJob& job)
{
    ReflectionProbe* probe = job.probe;
    // The pointer is tested against the active probes before anything here reads through it, since
    // a job can wait in a list while its probe stops being active. Such a job is dropped.
    if (probe == nullptr || !IsActiveProbe(probe))
        return;
    switch (job.type)
    {
        case ReflectionProbeJob::kRenderFaces:
            RenderProbeFaces(probe, job.faceMask);
            break;
        case ReflectionProbeJob::kBlurFaces:
            BlurProbeFaces(probe, 63);
            break;
        case ReflectionProbeJob::kFinish:
            // Relies on a kBlurFaces job having run before, as level 2 is made from the blurred
            // level 1.
            BlurMipmapLevelsFrom(probe, 2);
            PresentProbe(probe);
            break;
        case ReflectionProbeJob::kFullRefresh:
        {
            const RenderSettings* settings = GetRenderSettingsPtr();
            int bounces = settings != nullptr ? settings->GetReflectionBounces() : 1;
            bounces = bounces < 1 ? 1 : (bounces > 5 ? 5 : bounces);
            // A bounce setting of 0 runs once and 9 runs five times. Each round presents its
            // result before the next renders, so with 3 bounces round two can reflect round one.
            // PresentProbe has released the renderer by then, and the next round asks for it anew.
            for (int bounce = 0; bounce < bounces; ++bounce)
            {
                RenderProbeFaces(probe, 63);
                BlurProbeFaces(probe, 63);
                BlurMipmapLevelsFrom(probe, 2);
                PresentProbe(probe);
            }
            break;
        }
    }
}

bool ReflectionProbes::UpdateRealtimeReflectionProbesTimesliced()
{
    const ReflectionProbeServices* services = GetReflectionProbeServices();
    m_RealtimeEnabled = services != nullptr && services->isRealtimeReflectionEnabled != nullptr &&
                                services->isRealtimeReflectionEnabled()
                            ? 1
                            : 0;
    if (m_RealtimeEnabled == 0)
        return false;
    // A job may schedule more; the list is taken as it stood.
    dynamic_array<ReflectionProbeJob> immediate(m_ImmediateJobs);
    m_ImmediateJobs.clear();
    for (const ReflectionProbeJob& job : immediate)
        RunJob(job);
    if (m_QueuedJobs.empty())
        return false;
    // One queued job per call spreads a probe's work over several updates. It leaves the queue
    // before it runs, so a job that schedules others cannot disturb the removal.
    const ReflectionProbeJob job = m_QueuedJobs.front();
    m_QueuedJobs.pop_front();
    RunJob(job);
    return job.type == ReflectionProbeJob::kFinish;
}

bool ReflectionProbes::Update()
{
    ScheduleAutomaticRefresh();
    UpdateSampleData();
    return UpdateRealtimeReflectionProbesTimesliced();
}

// ---- the probe's side ---------------------------------------------------------------------------------

void ReflectionProbe::UseRendererResult(ProbeRenderer* renderer)
{
    if (renderer == nullptr || renderer->m_Texture == nullptr)
        return;
    RenderTexture* source = renderer->m_Texture;
    // The render is over either way: a later ScheduleRender must not wait for it.
    m_RenderPending = false;
    if (RenderTexture* target = ObjectCastIfOfClass<RenderTexture>(Object::IDToPointer(m_TargetTexture.GetInstanceID())))
    {
        // Mixing the source with itself at weight 1 is a plain copy. A copy is needed because
        // PresentProbe releases the renderer right afterwards.
        if (CubemapGPUBlend(source, source, 1.0f, target))
            m_LastFinishedFrame = GetReflectionProbeFrameCount();
        DestroyRealtimeTexture();
        return;
    }
    // A texture from an earlier render is used again, and if this copy fails it stays with its old
    // contents; just one made in this call is destroyed.
    const bool allocated = m_RealtimeTexture == nullptr;
    if (allocated)
        m_RealtimeTexture = ReflectionProbes::AllocateRenderTexture(*this, ReflectionProbes::IsSmoothnessSupported());
    if (!CubemapGPUBlend(source, source, 1.0f, m_RealtimeTexture))
    {
        // Nothing was written: the probe keeps what it showed, never a texture of undefined contents.
        if (allocated)
            DestroyRealtimeTexture();
        return;
    }
    m_RealtimeTextureValid = true;
    m_LastFinishedFrame = GetReflectionProbeFrameCount();
}
