#pragma once
// The single manager of reflection probes: the list of active probes, the per-frame sampling
// context culling copies, the choice and weighting of probes for a renderer's bounds, the queues of
// realtime render jobs and the pool of probe renderers with their render textures.
#include <cstdint>
#include <deque>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Lighting/Base/ProbeRecords.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Camera;
class ReflectionProbe;
class RenderTexture;
class Texture;
class Transform;
class OstraScene;

// What the probes need of the player above them; the player's start-up installs it. Without one
// the frame count reads as 0.
struct ReflectionProbeServices
{
    int (*getFrameCount)(); // the time manager's frame count
    // The current quality level's "realtimeReflectionProbes" and its shadow distance; a probe render
    // sets its own distance for the duration.
    bool (*isRealtimeReflectionEnabled)();
    float (*getShadowDistance)();
    void (*setShadowDistanceTemporarily)(float distance);
};
void SetReflectionProbeServices(const ReflectionProbeServices* services);
const ReflectionProbeServices* GetReflectionProbeServices();
int GetReflectionProbeFrameCount();

// The pooled render targets of one probe configuration: the texture a render goes to and the
// second texture of the ping-pong filtering. A renderer is either in use by one probe or released.
class ProbeRenderer
{
public:
    ProbeRenderer() : m_Released(true), m_Texture(nullptr), m_Scratch(nullptr), m_OwnsTextures(false) {}
    ProbeRenderer(RenderTexture* texture, RenderTexture* scratch, bool ownsTextures)
        : m_Released(false), m_Texture(texture), m_Scratch(scratch), m_OwnsTextures(ownsTextures)
    {
    }

    // A cube probe (or none: the sky alone) into its six faces, a card probe into its quad.
    void Render(ReflectionProbe* probe, int faceMask, bool occlusionCulling);
    // 0 when the texture has no mip chain; else the convolution of its chain.
    int Convolve(bool continuing, int faceMask, unsigned firstMip, unsigned lastMip, bool finalize);
    int Convolve();

    Hash128 m_Key;
    bool m_Released;
    RenderTexture* m_Texture;
    RenderTexture* m_Scratch;
    bool m_OwnsTextures;
};

struct ReflectionProbeJob
{
    enum JobType { kRenderFaces = 0, kBlurFaces = 1, kFinish = 2, kFullRefresh = 3 };

    ReflectionProbe* probe;
    int faceMask; // bit i = cube face i; 63 = all six
    JobType type;
};

// A candidate while sampling: its index in the context's cube arrays.
struct RuntimeReflectionProbeBlendInfo
{
    int index;
    float volume;
    int importance;
};

struct ReflectionProbeBlendInfo
{
    ReflectionProbe* probe;
    float weight;
};

class ReflectionProbes
{
public:
    enum { kMinBakedCubemapResolution = 16, kMaxBakedCubemapResolution = 2048 };
    static int GetMinBakedCubemapResolution() { return kMinBakedCubemapResolution; }
    static int GetMaxBakedCubemapResolution() { return kMaxBakedCubemapResolution; }

    // Creates the manager once (later calls keep it) and listens for active-scene changes.
    static void InitializeClass();
    static void CleanupClass();

    ReflectionProbes();
    ~ReflectionProbes();

    void AddProbe(PPtr<ReflectionProbe> probe);
    // Out of the list (the last probe takes its place) and the context; its jobs are dropped.
    void RemoveProbe(PPtr<ReflectionProbe> probe);
    bool IsActiveProbe(const ReflectionProbe* probe) const;
    int RealtimeReflectionProbeCount() const;
    int GetPendingJobCount() const { return (int)(m_QueuedJobs.size() + m_ImmediateJobs.size()); }
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }
    const dynamic_array<ReflectionProbeJob>& GetImmediateJobs() const { return m_ImmediateJobs; }
    const std::deque<ReflectionProbeJob>& GetQueuedJobs() const { return m_QueuedJobs; }
    // Whether probe textures get a mip chain on this device.
    static bool IsSmoothnessSupported();

    void SetDefaultTexture(PPtr<Texture> texture, float intensity);
    // The default reflection, or the built-in black cube (usedBlack set) when it does not resolve.
    Texture* GetDefaultTexture(bool* usedBlack) const;
    Vector4f CalculateHDRDecodeValuesForDefaultTexture(Texture* texture) const;
    ReflectionSample GenerateDefaultSample() const;

    const ReflectionProbesContext& GetContext() const { return m_Context; }
    // Rebuilds the context from the active probes, in list order.
    void UpdateSampleData();
    // Gives the probe the context slot and rewrites its entries there; index -1 does nothing.
    void UpdateProbe(ReflectionProbe& probe, unsigned index);
    // Shows `texture` (null: the built-in black cube, or black 2D texture for a card) in the
    // probe's context entry.
    void ForceProbeToUseTexture(ReflectionProbe& probe, Texture* texture);
    void ClearAllRuntimeReflectionSampleData();

    // The probes that reflect into a box and their weights (usage 0 leaves `out` as it is).
    void GetClosestProbes(const AABB& bounds, Transform* anchor, ReflectionProbeUsage usage,
                          dynamic_array<ReflectionProbeBlendInfo>& out) const;

    // The probe's render texture: size clamped to 16..2048 with a warning, hide flags 61.
    static RenderTexture* AllocateRenderTexture(const ReflectionProbe& probe, bool mipmaps);
    // A released pooled renderer with the probe's key, else a new one with two textures.
    ProbeRenderer* AcquireRenderer(const ReflectionProbe* probe);
    void ReleaseRenderer(ProbeRenderer* renderer);
    // Frees every released renderer (and its textures when asked and owned).
    void CleanupRendererPool(bool destroyTextures);
    const dynamic_array<ProbeRenderer*>& GetRendererPool() const { return m_RendererPool; }
    static Hash128 CalculateRendererKey(const ReflectionProbe& probe);

    // Full refresh: once per probe in the immediate list (marking it pending); other jobs queue.
    // Jobs of probes that are not active are refused.
    void Schedule(ReflectionProbeJob::JobType type, ReflectionProbe* probe, int faceMask);
    void ScheduleAutomaticRefresh();
    void RefreshAllRealtimeProbes();

    static void DidChangeActiveScene(OstraScene* previous, OstraScene* next);

    // The hidden, disabled camera that renders probes ("Reflection Probes Camera", made on first use).
    Camera* GetCamera();
    void RenderProbeFaces(ReflectionProbe* probe, int faceMask);
    void BlurProbeFaces(ReflectionProbe* probe, int faceMask);
    void BlurMipmapLevel(ReflectionProbe* probe, int mip);
    void BlurMipmapLevelsFrom(ReflectionProbe* probe, int mip);
    void PresentProbe(ReflectionProbe* probe);
    // Every immediate job, then one queued job; false at once while realtime reflections are off.
    // True when a probe finished in this call.
    bool UpdateRealtimeReflectionProbesTimesliced();
    // Once a frame, before the on-screen cameras render.
    bool Update();
    // 1 or 0 as the quality setting answered at the last time-sliced update; -1 before the first.
    int GetRealtimeEnabled() const { return m_RealtimeEnabled; }

private:
    void FillCubeEntry(ReflectionProbe& probe, unsigned index);
    void FillCardEntry(ReflectionProbe& probe, unsigned index);

    void RunJob(const ReflectionProbeJob& job);

    PPtr<Texture> m_DefaultTexture;
    PPtr<Camera> m_Camera;
    int m_RealtimeEnabled = -1; // the last read of the quality setting; -1 before the first
    float m_DefaultIntensity;
    dynamic_array<ReflectionProbe*> m_Probes;
    dynamic_array<ProbeRenderer*> m_RendererPool;
    dynamic_array<ReflectionProbeJob> m_ImmediateJobs;
    std::deque<ReflectionProbeJob> m_QueuedJobs;
    ReflectionProbesContext m_Context;
};

// Null before InitializeClass and after CleanupClass.
ReflectionProbes* GetReflectionProbes();

// A texture's decode values scaled by an intensity (the texture's colour space in linear
// rendering); without a texture the plain defaults.
Vector4f GetProbeTextureDecodeValues(const Texture* texture, float intensity);

// The two probes and blend factor a renderer is drawn with, from a copy of the context. A renderer
// anchored to a cube probe (anchorIndex not -1) samples that probe alone.
void SampleReflectionProbes(const ReflectionProbesContext& context, const AABB& bounds, unsigned anchorIndex,
                            int anchorImportance, ReflectionProbeUsage usage, ReflectionSample& out);

// The probe an anchor carries (a cube probe with a context slot), and the box probes are chosen
// with: the bounds, or the bounds re-centred on the anchor's position.
ReflectionProbe* FindReflectionProbeFromAnchor(Transform* anchor, const AABB& bounds, AABB& outBounds, int16_t& outIndex,
                                               int16_t& outImportance);
