#pragma once
// A box-shaped source of reflections. Each probe owns one cube map (a 2D texture for the planar
// card type) from one of three sources: an assigned baked texture, an assigned custom texture, or
// a realtime render made by the probe manager. Renderers whose bounds overlap the world-axis-aligned
// box sample it. The component keeps the stored settings, its realtime texture and the bookkeeping
// of scheduled renders; the manager keeps the active list, the sampling context and the jobs.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Texture;
class RenderTexture;
class ProbeRenderer;

// The probe's culling mask: every layer until set.
struct ReflectionProbeLayerMask : StoredLayerMask
{
    ReflectionProbeLayerMask() { m_Bits = 0xFFFFFFFFu; }
};

class ReflectionProbe : public Behaviour
{
    DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour, kClassID_ReflectionProbe, false, true)

public:
    enum Type { kTypeCube = 0, kTypeCard = 1 };
    enum Mode { kModeBaked = 0, kModeRealtime = 1, kModeCustom = 2 };
    enum RefreshMode { kRefreshOnAwake = 0, kRefreshEveryFrame = 1, kRefreshViaScripting = 2 };
    enum TimeSlicingMode { kTimeSlicingAllFacesAtOnce = 0, kTimeSlicingIndividualFaces = 1, kTimeSlicingNone = 2 };

    ReflectionProbe(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ReflectionProbe() override;
    void ThreadedCleanup() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    int GetMode() const { return m_Mode; }
    void SetMode(int mode);
    int GetRefreshMode() const { return m_RefreshMode; }
    void SetRefreshMode(int mode);
    int GetTimeSlicingMode() const { return m_TimeSlicingMode; }
    void SetTimeSlicingMode(int mode) { m_TimeSlicingMode = mode; }
    int GetResolution() const { return m_Resolution; }
    void SetResolution(int resolution) { m_Resolution = resolution; }
    int GetUpdateFrequency() const { return m_UpdateFrequency; }
    const Vector3f& GetBoxSize() const { return m_BoxSize; }
    void SetBoxSize(const Vector3f& size) { m_BoxSize = size; }
    const Vector3f& GetBoxOffset() const { return m_BoxOffset; }
    void SetBoxOffset(const Vector3f& offset) { m_BoxOffset = offset; }
    float GetNearClip() const { return m_NearClip; }
    void SetNearClip(float value) { m_NearClip = value; }
    float GetFarClip() const { return m_FarClip; }
    void SetFarClip(float value) { m_FarClip = value; }
    float GetShadowDistance() const { return m_ShadowDistance; }
    void SetShadowDistance(float value) { m_ShadowDistance = value; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& colour) { m_BackGroundColor = colour; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    float GetIntensityMultiplier() const { return m_IntensityMultiplier; }
    void SetIntensityMultiplier(float value) { m_IntensityMultiplier = value; }
    float GetBlendDistance() const { return m_BlendDistance; }
    void SetBlendDistance(float value) { m_BlendDistance = value; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetBoxProjection() const { return m_BoxProjection; }
    void SetBoxProjection(bool value) { m_BoxProjection = value; }
    bool GetRenderDynamicObjects() const { return m_RenderDynamicObjects; }
    bool GetUseOcclusionCulling() const { return m_UseOcclusionCulling; }
    int16_t GetImportance() const { return m_Importance; }
    void SetImportance(int16_t importance) { m_Importance = importance; }
    PPtr<Texture> GetBakedTexture() const { return m_BakedTexture; }
    void SetBakedTexture(PPtr<Texture> texture);
    PPtr<Texture> GetCustomBakedTexture() const { return m_CustomBakedTexture; }
    void SetCustomBakedTexture(PPtr<Texture> texture);

    void SetProbeDirty() { m_Dirty = true; }
    void ClearProbeDirty() { m_Dirty = false; }
    void SetProbeDirtyAndCheckRefresh();
    bool IsDirty() const { return m_Dirty; }
    // Realtime and refreshed every frame.
    bool ConfiguredToAutoRefresh() const;
    bool ShouldAutoRefresh() const;
    void ScheduleFullRefresh();
    // Queues a realtime render and returns its render ID (the frame count when it was scheduled).
    int ScheduleRender(int timeSlicing, PPtr<RenderTexture> target, bool force);
    bool IsFinishedRendering(int renderID) const { return m_LastFinishedFrame >= renderID; }
    static int GetTimeSlicedJobCountPerProbe() { return 8; }

    // By mode: the baked, the custom or the realtime texture (the built-in black cube until a
    // realtime render finished); null for an unknown mode, with an error.
    Texture* GetTexture() const;
    Vector4f CalculateHDRDecodeValues() const;

    ProbeRenderer* GetCachedRenderer();
    void ReleaseCachedRenderer();
    void CheckAndReleaseCachedRenderer();
    // Drops the realtime texture; the context shows the probe's current texture again.
    void ClearRenderTextures();
    // Copies a finished render into the scripts' target texture, else into the realtime texture
    // (made when missing), which then counts as valid.
    void UseRendererResult(ProbeRenderer* renderer);

    // The world box: the game object's position plus the offset, half the size's magnitude per
    // axis; rotation and scale play no part.
    Vector3f GetGlobalCenter() const;
    Vector3f GetGlobalExtents() const;
    AABB GetGlobalAABB() const { return AABB(GetGlobalCenter(), GetGlobalExtents()); }
    Vector3f GetPosition() const;

    // Run-time state the manager keeps up to date.
    int GetContextIndex() const { return m_ContextIndex; }
    void SetContextIndex(int index) { m_ContextIndex = index; }
    bool IsRenderPending() const { return m_RenderPending; }
    void SetRenderPending(bool pending) { m_RenderPending = pending; }
    int GetLastFinishedFrame() const { return m_LastFinishedFrame; }
    int GetLastRenderID() const { return m_LastRenderID; }
    RenderTexture* GetRealtimeTexture() const { return m_RealtimeTexture; }
    bool IsRealtimeTextureValid() const { return m_RealtimeTextureValid; }
    PPtr<RenderTexture> GetTargetTexture() const { return m_TargetTexture; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void DestroyRealtimeTexture();

    int32_t m_Type;
    int32_t m_Mode;
    int32_t m_RefreshMode;
    int32_t m_TimeSlicingMode;
    int32_t m_Resolution;
    int32_t m_UpdateFrequency;
    Vector3f m_BoxSize;
    Vector3f m_BoxOffset;
    float m_NearClip;
    float m_FarClip;
    float m_ShadowDistance;
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    ReflectionProbeLayerMask m_CullingMask;
    float m_IntensityMultiplier;
    float m_BlendDistance;
    bool m_HDR;
    bool m_BoxProjection;
    bool m_RenderDynamicObjects;
    bool m_UseOcclusionCulling;
    int16_t m_Importance;
    PPtr<Texture> m_CustomBakedTexture;
    PPtr<Texture> m_BakedTexture;

    bool m_RenderPending;
    int m_LastFinishedFrame;
    int m_LastRenderID;
    int m_ContextIndex;
    bool m_Dirty;
    RenderTexture* m_RealtimeTexture;
    ProbeRenderer* m_CachedRenderer;
    PPtr<RenderTexture> m_TargetTexture;
    bool m_RealtimeTextureValid;
};

void RegisterClass_ReflectionProbe();
