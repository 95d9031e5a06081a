/*
 * Holds one probe's settings and turns changes to them into work for the manager that
 * GetReflectionProbes returns. The mode and texture setters mark the probe dirty and, for an
 * active realtime probe refreshed each frame, queue a full refresh; ScheduleRender queues the
 * time-sliced alternative. GetTexture picks the texture by mode, and the manager copies that
 * choice into the sampling context at the slot m_ContextIndex names. The manager can be null, so
 * its uses here are guarded. A probe must be added to the manager before anything is scheduled,
 * since jobs for an unlisted probe are dropped.
 */
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"

IMPLEMENT_OBJECT_SERIALIZE(ReflectionProbe)

namespace
{
const TransferMetaFlags kBackgroundColorFlags = (TransferMetaFlags)0x200000;

void LogForReflectionProbe(const ReflectionProbe& probe, const std::string& message, int mode)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, mode, probe.GetInstanceID());
}

// Version 1 stored the intensity in linear space.
float ReflectionProbeIntensityToGamma(float v)
{
    // The sRGB curve below 1, then a plain 1/2.2 power above it, because intensities can exceed 1
    // where sRGB is not defined. Examples: 0.002 gives 0.0258 on the linear segment, 0.5 gives
    // about 0.735, and 2 gives about 1.37. Zero and negative values become 0.
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.41666667f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.45454547f);
}
} // namespace

// The culling mask is missing from this list because its own constructor sets all layers. A last
// finished frame of -9999 lies below the last render ID of -1, so a new probe does not report a
// finished render.
ReflectionProbe::ReflectionProbe(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_Type(kTypeCube),
      m_Mode(kModeBaked),
      m_RefreshMode(kRefreshOnAwake),
      m_TimeSlicingMode(kTimeSlicingAllFacesAtOnce),
      m_Resolution(128),
      m_UpdateFrequency(0),
      m_BoxSize(10.0f, 10.0f, 10.0f),
      m_BoxOffset(0.0f, 0.0f, 0.0f),
      m_NearClip(0.3f),
      m_FarClip(1000.0f),
      m_ShadowDistance(100.0f),
      m_ClearFlags(1),
      m_BackGroundColor(0.19215687f, 0.3019608f, 0.4745098f, 0.0f),
      m_IntensityMultiplier(1.0f),
      m_BlendDistance(1.0f),
      m_HDR(true),
      m_BoxProjection(false),
      m_RenderDynamicObjects(false),
      m_UseOcclusionCulling(true),
      m_Importance(1),
      m_RenderPending(false),
      m_LastFinishedFrame(-9999),
      m_LastRenderID(-1),
      m_ContextIndex(-1),
      m_Dirty(true),
      m_RealtimeTexture(nullptr),
      m_CachedRenderer(nullptr),
      m_RealtimeTextureValid(false)
{
}

ReflectionProbe::~ReflectionProbe()
{
    // Only the realtime texture belongs to the probe. The cached renderer lives in the manager's
    // pool and must not be deleted here.
    DestroyRealtimeTexture();
    ThreadedCleanup();
}

void ReflectionProbe::Reset()
{
    // Repeats the constructor's values for the stored settings, so a changed default has to be
    // changed in both places. Of the run-time state only the last render ID is reset; the realtime
    // texture, the context index and the pending flag stay as they are.
    Behaviour::Reset();
    m_Type = kTypeCube;
    m_Mode = kModeBaked;
    m_RefreshMode = kRefreshOnAwake;
    m_TimeSlicingMode = kTimeSlicingAllFacesAtOnce;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_BoxSize = Vector3f(10.0f, 10.0f, 10.0f);
    m_BoxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0.0f);
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_IntensityMultiplier = 1.0f;
    m_BlendDistance = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
    m_Importance = 1;
    m_CustomBakedTexture = PPtr<Texture>();
    m_BakedTexture = PPtr<Texture>();
    m_LastRenderID = -1;
}

template<class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Raise this when the meaning or layout of a stored field changes, and add a matching upgrade
    // step at the end, as for version 1.
    transfer.SetVersion(2);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency");
    transfer.Transfer(m_BoxSize, "m_BoxSize");
    transfer.Transfer(m_BoxOffset, "m_BoxOffset");
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kBackgroundColorFlags);
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Transfer(m_Importance, "m_Importance");
    // The four bools and the 16-bit importance can leave the stream off its alignment, so it is
    // padded before the texture references.
    transfer.Align();
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
    // The upgrade has to follow the transfer of the intensity, because it converts the value just
    // read. Data of the current version skips it; converting twice would brighten values between 0
    // and 1 again.
    if (transfer.IsOldVersion(1))
        m_IntensityMultiplier = ReflectionProbeIntensityToGamma(m_IntensityMultiplier);
}

void ReflectionProbe::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    SetProbeDirty();
    // Outside play mode a refresh is asked for whatever the probe's mode. In play mode only
    // realtime probes set to refresh on awake ask for one, as per-frame probes are picked up by
    // ScheduleAutomaticRefresh.
    if (!IsWorldPlaying() || (m_Mode == kModeRealtime && m_RefreshMode == kRefreshOnAwake))
        ScheduleFullRefresh();
    if (m_Mode == kModeRealtime && m_HDR && IsGfxDevice())
    {
        const RenderTextureFormat format = GetGfxDevice().GetDefaultHDRRTFormat();
        // The range test comes first because the format is used as an array index; a value outside
        // the table counts as unsupported.
        const bool supported = format >= 0 && format < kCapsRenderTextureFormatCount &&
                               GetGraphicsCaps().supportsRenderTextureFormat[format];
        if (!supported)
        {
            LogForReflectionProbe(*this, "HDR Render Texture not supported, disabling HDR on reflection probe.",
                                  kLogModeWarning);
            m_HDR = false;
        }
    }
}

void ReflectionProbe::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // The near plane is clamped before the far plane, whose lower limit depends on it: near 0.001
    // and far 0 become 0.01 and 0.01001. The box size is not clamped here; GetGlobalExtents copes
    // with negative sizes.
    m_NearClip = std::max(m_NearClip, 0.01f);
    m_Resolution = std::max(m_Resolution, 2);
    m_ShadowDistance = std::max(m_ShadowDistance, 0.0f);
    m_UpdateFrequency = std::max(m_UpdateFrequency, 0);
    // The template argument is spelled out because the literal 0 is an int and std::max needs both
    // arguments to have one type.
    m_Importance = std::max<int16_t>(m_Importance, 0);
    m_FarClip = std::max(m_FarClip, m_NearClip + 0.00001f);
    m_IntensityMultiplier = std::max(m_IntensityMultiplier, 0.0f);
    m_BlendDistance = std::max(m_BlendDistance, 0.0f);
}

void ReflectionProbe::SetMode(int mode)
{
    // Setting the same value again does nothing, so repeated assignments do not queue renders.
    if (mode == m_Mode)
        return;
    m_Mode = mode;
    SetProbeDirtyAndCheckRefresh();
}

void ReflectionProbe::SetRefreshMode(int mode)
{
    if (mode == m_RefreshMode)
        return;
    m_RefreshMode = mode;
    SetProbeDirtyAndCheckRefresh();
}

void ReflectionProbe::SetBakedTexture(PPtr<Texture> texture)
{
    if (texture == m_BakedTexture)
        return;
    m_BakedTexture = texture;
    SetProbeDirtyAndCheckRefresh();
    // Writes the new texture into the sampling context at once instead of waiting for a rebuild.
    // UpdateProbe asks GetTexture, so the change shows only when the mode uses this texture.
    // Without a context slot the index -1 becomes the largest unsigned value, which UpdateProbe
    // ignores.
    if (ReflectionProbes* manager = GetReflectionProbes())
        manager->UpdateProbe(*this, (unsigned)m_ContextIndex);
}

void ReflectionProbe::SetCustomBakedTexture(PPtr<Texture> texture)
{
    if (texture == m_CustomBakedTexture)
        return;
    m_CustomBakedTexture = texture;
    SetProbeDirtyAndCheckRefresh();
    if (ReflectionProbes* manager = GetReflectionProbes())
        manager->UpdateProbe(*this, (unsigned)m_ContextIndex);
}

void ReflectionProbe::SetProbeDirtyAndCheckRefresh()
{
    m_Dirty = true;
    if (ShouldAutoRefresh())
        ScheduleFullRefresh();
}

bool ReflectionProbe::ConfiguredToAutoRefresh() const
{
    return m_Mode == kModeRealtime && m_RefreshMode == kRefreshEveryFrame;
}

bool ReflectionProbe::ShouldAutoRefresh() const
{
    const ReflectionProbes* manager = GetReflectionProbes();
    // Membership of the active list is part of the test, so changing settings on a probe that is
    // not listed marks it dirty but queues nothing.
    return ConfiguredToAutoRefresh() && manager != nullptr && manager->IsActiveProbe(this);
}

void ReflectionProbe::ScheduleFullRefresh()
{
    // 63 is binary 111111, one bit for each of the six cube faces.
    if (ReflectionProbes* manager = GetReflectionProbes())
        manager->Schedule(ReflectionProbeJob::kFullRefresh, this, 63);
}

int ReflectionProbe::ScheduleRender(int timeSlicing, PPtr<RenderTexture> target, bool force)
{
    ReflectionProbes* manager = GetReflectionProbes();
    if (manager == nullptr || !manager->IsActiveProbe(this))
    {
        // The manager refuses the jobs of an inactive probe: nothing gets queued below.
        LogForReflectionProbe(*this, "Attempting to update a disabled Reflection Probe. Action will be ignored.",
                              kLogModeWarning);
    }
    // An unforced call during a pending render changes nothing: the caller gets the ID of that
    // render and the target passed in is not stored.
    if (m_RenderPending && !force)
        return m_LastRenderID;

    m_TargetTexture = target;
    m_RenderPending = false;
    // The renderer goes back to the pool rather than being dropped: the pool reuses only released ones.
    ReleaseCachedRenderer();
    SetProbeDirty();

    if (manager != nullptr)
    {
        // Schedule raises the pending flag itself when it accepts a new full refresh. The sliced
        // jobs go through a path that does not, so the flag is set by hand after they are queued.
        if (timeSlicing == kTimeSlicingNone)
            ScheduleFullRefresh();
        else
        {
            // Individual faces use the masks 1, 2, 4, 8, 16 and 32. With the blur and finish jobs
            // that makes the eight jobs GetTimeSlicedJobCountPerProbe reports; rendering all faces
            // at once takes three.
            if (timeSlicing == kTimeSlicingIndividualFaces)
                for (int face = 0; face < 6; ++face)
                    manager->Schedule(ReflectionProbeJob::kRenderFaces, this, 1 << face);
            else
                manager->Schedule(ReflectionProbeJob::kRenderFaces, this, 63);
            manager->Schedule(ReflectionProbeJob::kBlurFaces, this, 63);
            manager->Schedule(ReflectionProbeJob::kFinish, this, 63);
            m_RenderPending = true;
        }
    }
    // The frame count serves as the ID, so IsFinishedRendering is a plain comparison: ID 120
    // counts as finished once the last finished frame is 120 or later. Two renders scheduled in
    // one frame share an ID.
    m_LastRenderID = GetReflectionProbeFrameCount();
    return m_LastRenderID;
}

Texture* ReflectionProbe::GetTexture() const
{
    switch (m_Mode)
    {
        case kModeBaked:
            return m_BakedTexture;
        case kModeCustom:
            return m_CustomBakedTexture;
        case kModeRealtime:
            // A texture that exists but holds no finished render must not be shown, hence the
            // separate validity flag.
            if (m_RealtimeTexture != nullptr && m_RealtimeTextureValid)
                return m_RealtimeTexture;
            return builtintex::GetBlackCube();
        default:
            LogForReflectionProbe(*this, Format("Unknown probe mode: %d", m_Mode), kLogModeError);
            return nullptr;
    }
}

Vector4f ReflectionProbe::CalculateHDRDecodeValues() const
{
    return GetProbeTextureDecodeValues(GetTexture(), m_IntensityMultiplier);
}

ProbeRenderer* ReflectionProbe::GetCachedRenderer()
{
    // Acquired on first use and then kept, so successive steps of a render work on the same
    // textures. The result is null when there is no manager.
    if (m_CachedRenderer == nullptr)
        if (ReflectionProbes* manager = GetReflectionProbes())
            m_CachedRenderer = manager->AcquireRenderer(this);
    return m_CachedRenderer;
}

void ReflectionProbe::ReleaseCachedRenderer()
{
    if (m_CachedRenderer != nullptr)
        if (ReflectionProbes* manager = GetReflectionProbes())
            manager->ReleaseRenderer(m_CachedRenderer);
    m_CachedRenderer = nullptr;
}

void ReflectionProbe::CheckAndReleaseCachedRenderer()
{
    if (m_CachedRenderer != nullptr && !m_CachedRenderer->m_Released)
        ReleaseCachedRenderer();
}

void ReflectionProbe::DestroyRealtimeTexture()
{
    if (m_RealtimeTexture != nullptr)
        DestroySingleObject(m_RealtimeTexture);
    m_RealtimeTexture = nullptr;
}

void ReflectionProbe::ClearRenderTextures()
{
    // The validity flag is cleared before GetTexture is asked, so a realtime probe falls back to
    // the black cube. The context stores texture IDs, and its entry is rewritten so that it stops
    // naming the destroyed texture.
    DestroyRealtimeTexture();
    ReleaseCachedRenderer();
    m_RealtimeTextureValid = false;
    if (m_ContextIndex != -1)
        if (ReflectionProbes* manager = GetReflectionProbes())
            manager->ForceProbeToUseTexture(*this, GetTexture());
}

void ReflectionProbe::AddToManager()
{
    // Adding comes before the refresh check, because ShouldAutoRefresh only accepts probes already
    // in the manager's list.
    if (ReflectionProbes* manager = GetReflectionProbes())
        manager->AddProbe(PPtr<ReflectionProbe>(this));
    SetProbeDirtyAndCheckRefresh();
}

void ReflectionProbe::RemoveFromManager()
{
    // Removal resets the context index to -1, so the clearing that follows releases the textures
    // without writing to the context.
    if (ReflectionProbes* manager = GetReflectionProbes())
        manager->RemoveProbe(PPtr<ReflectionProbe>(this));
    ClearRenderTextures();
}

Vector3f ReflectionProbe::GetPosition() const
{
    GameObject* gameObject = GetGameObject();
    const Transform* transform = gameObject ? static_cast<const Transform*>(gameObject->QueryComponentTransform()) : nullptr;
    return transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f ReflectionProbe::GetGlobalCenter() const
{
    return GetPosition() + m_BoxOffset;
}

Vector3f ReflectionProbe::GetGlobalExtents() const
{
    // Extents are half sizes and must not be negative: a size of (10, -4, 6) gives (5, 2, 3).
    return Vector3f(std::fabs(m_BoxSize.x), std::fabs(m_BoxSize.y), std::fabs(m_BoxSize.z)) * 0.5f;
}

// The probes' manager is made and removed with the render settings class.
void RegisterClass_ReflectionProbe()
{
    RegisterInitializeClassCallback(ReflectionProbe::GetClassIDStatic(), &ReflectionProbe::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
