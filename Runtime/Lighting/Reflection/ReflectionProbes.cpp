/*
 * Keeps the list of active probes, their waiting render jobs and a pool of reusable renderers, and
 * decides which probes a renderer's box reflects. UpdateSampleData copies the probes into the flat
 * arrays of m_Context, and SampleReflectionProbes reads only such a context, while
 * GetClosestProbes walks the live probe objects. Both rank candidates with ProbeComesFirst and
 * weigh the best two with CalculateProbeBlendFactor. A probe's context index points into those
 * arrays, not into m_Probes, and is assigned anew on each rebuild. InitializeClass has to run
 * first; until then GetReflectionProbes returns null.
 */
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/SpookyV2.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/TextureDecodeValues.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Exists from InitializeClass until CleanupClass and is null outside that span.
ReflectionProbes* gReflectionProbes = nullptr;
// Borrowed, never deleted here: the table passed in has to outlive its use.
const ReflectionProbeServices* gReflectionProbeServices = nullptr;

const int kReflectionProbeHideFlags = 61;
const int kTrilinearFilter = 2;

// The overlap volume of two boxes: -1 when they do not meet, at least 0.00001 when they do.
float ProbeIntersectionVolume(const AABB& a, const AABB& b)
{
    MinMaxAABB overlap;
    if (!IntersectionAABBAABB(MinMaxAABB(a), MinMaxAABB(b), &overlap))
        return -1.0f;
    const Vector3f size = overlap.GetSize();
    // A flat overlap has a product of 0, for example 2 x 3 x 0. The floor lifts it to 0.00001, so
    // callers that test for a volume above 0 still see a hit.
    return std::max(size.x * size.y * size.z, 0.00001f);
}

// The candidate order: higher importance, then the larger overlap (volumes closer than the epsilon
// count as equal), then the probe centre nearer to the renderer box's centre.
bool ProbeComesFirst(int importanceA, float volumeA, const Vector3f& centreA, int importanceB, float volumeB,
                     const Vector3f& centreB, const Vector3f& rendererCentre)
{
    if (importanceA != importanceB)
        return importanceA > importanceB;
    const float difference = volumeA - volumeB;
    // Squaring drops the sign, so one comparison covers both directions. The epsilon therefore
    // limits the squared difference: volumes 0.5 apart are judged by 0.25.
    if (difference * difference > Vector3f::epsilon)
        return volumeA > volumeB;
    // The comparison is strict, so two equal candidates do not displace each other and the one
    // found earlier stays ahead.
    return SqrMagnitude(centreA - rendererCentre) < SqrMagnitude(centreB - rendererCentre);
}

// The weight of the first of the two best candidates (B absent: importance -1, zero box, volume 0).
float CalculateProbeBlendFactor(int importanceA, int importanceB, const AABB& a, const AABB& b, float volumeA,
                                float volumeB, const AABB& renderer, ReflectionProbeUsage usage)
{
    // Extents are half sizes, hence the doubling: (1, 1, 0.5) gives 2 x 2 x 1 = 4. The floor keeps
    // a flat renderer from causing a division by zero below.
    const Vector3f& e = renderer.GetExtent();
    const float rendererVolume = std::max(0.00001f, (2.0f * e.x) * (2.0f * e.y) * (2.0f * e.z));
    if (volumeB > 0.0f)
    {
        // The more important probe gets the share of the renderer it covers and the other gets the
        // rest. With a renderer volume of 4 and an overlap of 3, the important one weighs 0.75.
        if (importanceA > importanceB)
            return volumeA / rendererVolume;
        if (importanceA < importanceB)
            return 1.0f - volumeB / rendererVolume;
        // At equal importance, nested boxes are weighed by the covered share of the renderer.
        // Boxes that are not nested split by the ratio of their overlaps instead: 3 and 1 give 3 /
        // (3 + 1) = 0.75.
        if (IsContainedInAABB(MinMaxAABB(a), MinMaxAABB(b)))
            return volumeA / rendererVolume;
        if (!IsContainedInAABB(MinMaxAABB(b), MinMaxAABB(a)))
            return volumeA / (volumeA + volumeB);
        return 1.0f - volumeB / rendererVolume;
    }
    // With a single probe, the part of the renderer outside its box is left to the skybox: an
    // overlap of 3 out of 4 gives 0.75. In the other usages a lone probe takes the full weight.
    if (usage == kReflectionProbesBlendProbesAndSkybox)
        return std::min(1.0f, std::max(0.0f, volumeA / rendererVolume));
    return 1.0f;
}

void FillSlotFromContext(const ReflectionProbesContext& context, int index, ReflectionSample::Slot& slot)
{
    // The index is not checked here; it must be valid in both arrays, which run in parallel.
    const ReflectionProbeCubeInfo& info = context.cubeInfos[index];
    slot.box = context.boxes[index];
    slot.texture = info.texture;
    slot.decode = info.decode;
    slot.position = info.position;
    slot.boxProjection = info.boxProjection;
}

void LogReflectionProbesWarning(const std::string& message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning);
}

void OnActiveSceneChangedForReflectionProbes(OstraScene* previous, OstraScene* next)
{
    ReflectionProbes::DidChangeActiveScene(previous, next);
}

Transform* TransformOf(const ReflectionProbe& probe)
{
    GameObject* gameObject = probe.GetGameObject();
    return gameObject ? static_cast<Transform*>(gameObject->QueryComponentTransform()) : nullptr;
}

TextureID TextureIDOrBlackCube(const Texture* texture)
{
    return texture ? texture->GetTextureID() : builtintex::GetBlackCubeTextureID();
}
} // namespace

void SetReflectionProbeServices(const ReflectionProbeServices* services)
{
    gReflectionProbeServices = services;
}

const ReflectionProbeServices* GetReflectionProbeServices()
{
    return gReflectionProbeServices;
}

int GetReflectionProbeFrameCount()
{
    // Without a table or without the function in it, the count is 0. Probes use this number as
    // their render ID.
    const ReflectionProbeServices* services = gReflectionProbeServices;
    return services != nullptr && services->getFrameCount != nullptr ? services->getFrameCount() : 0;
}

ReflectionProbes* GetReflectionProbes()
{
    return gReflectionProbes;
}

void ReflectionProbes::InitializeClass()
{
    // Repeated calls are harmless: an existing manager is kept and the callback is not registered
    // twice.
    if (gReflectionProbes != nullptr)
        return;
    gReflectionProbes = OSTRA_NEW(ReflectionProbes, kMemRenderer)();
    GlobalCallbacks::Get().activeSceneChanged.Register(&OnActiveSceneChangedForReflectionProbes);
}

void ReflectionProbes::CleanupClass()
{
    if (gReflectionProbes == nullptr)
        return;
    // The callback is removed before the manager is deleted, so no scene change can reach a
    // manager being destroyed.
    GlobalCallbacks::Get().activeSceneChanged.Unregister(&OnActiveSceneChangedForReflectionProbes);
    OSTRA_DELETE(gReflectionProbes, kMemRenderer);
    gReflectionProbes = nullptr;
}

ReflectionProbes::ReflectionProbes()
    : m_DefaultIntensity(1.0f),
      m_Probes(kMemRenderer),
      m_RendererPool(kMemRenderer),
      m_ImmediateJobs(kMemRenderer)
{
    // The default intensity is already set at this point, and the default texture is still unset,
    // so the sample shows the black cube. This makes the context usable before the first
    // UpdateSampleData.
    m_Context.defaultSample = GenerateDefaultSample();
}

ReflectionProbes::~ReflectionProbes()
{
    CleanupRendererPool(false);
}

void ReflectionProbes::AddProbe(PPtr<ReflectionProbe> probe)
{
    // A reference that resolves to null is ignored. The new probe has no slot in the context until
    // the next UpdateSampleData. Each add needs its own removal, as RemoveProbe takes out one
    // entry.
    if (ReflectionProbe* p = probe)
        m_Probes.push_back(p);
}

void ReflectionProbes::RemoveProbe(PPtr<ReflectionProbe> probe)
{
    ReflectionProbe* p = probe;
    if (p == nullptr)
        return;
    // Cleared first, so that later texture changes on this probe cannot write to a slot that a
    // rebuild may have given to another.
    p->SetContextIndex(-1);
    for (size_t i = 0; i < m_Probes.size(); ++i)
        if (m_Probes[i] == p)
        {
            // Filling the gap with the last probe avoids shifting the list but changes its order.
            // The context indices of the others stay right, because they refer to the context
            // arrays.
            m_Probes[i] = m_Probes.back();
            m_Probes.pop_back();
            break;
        }
    // No job ever runs for a removed probe; the others keep their order.
    size_t kept = 0;
    // Compacts in place: the write position never passes the read position, so no job is
    // overwritten before it has been looked at.
    for (size_t i = 0; i < m_ImmediateJobs.size(); ++i)
        if (m_ImmediateJobs[i].probe != p)
            m_ImmediateJobs[kept++] = m_ImmediateJobs[i];
    m_ImmediateJobs.resize_uninitialized(kept);
    m_QueuedJobs.erase(std::remove_if(m_QueuedJobs.begin(), m_QueuedJobs.end(),
                                      [p](const ReflectionProbeJob& job) { return job.probe == p; }),
                       m_QueuedJobs.end());
    // The renderer goes back to the pool only after the probe's jobs are gone, so that none of
    // them is left when another probe picks it up.
    p->CheckAndReleaseCachedRenderer();
}

bool ReflectionProbes::IsActiveProbe(const ReflectionProbe* probe) const
{
    // Compares addresses without reading through them, so a null or unlisted pointer is simply not
    // found.
    return std::find(m_Probes.begin(), m_Probes.end(), probe) != m_Probes.end();
}

int ReflectionProbes::RealtimeReflectionProbeCount() const
{
    int count = 0;
    for (const ReflectionProbe* probe : m_Probes)
        count += probe->GetMode() == ReflectionProbe::kModeRealtime ? 1 : 0;
    return count;
}

bool ReflectionProbes::IsSmoothnessSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // OpenGL ES 2.0 is judged by its ability to choose a mip level in the shader, other devices by
    // shader level. AcquireRenderer uses the answer to decide whether probe textures get a mip
    // chain.
    if (IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGLES20)
        return caps.gles.hasShaderTextureLod;
    return caps.shaderLevel > 20;
}

void ReflectionProbes::SetDefaultTexture(PPtr<Texture> texture, float intensity)
{
    // Both values are stored before the rebuild, because the default sample is made from the
    // texture and the intensity together.
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    UpdateSampleData();
}

Texture* ReflectionProbes::GetDefaultTexture(bool* usedBlack) const
{
    Texture* texture = m_DefaultTexture;
    // The output is optional and tells the caller that the black cube stands in for an unset
    // texture.
    if (usedBlack != nullptr)
        *usedBlack = texture == nullptr;
    return texture ? texture : builtintex::GetBlackCube();
}

Vector4f ReflectionProbes::CalculateHDRDecodeValuesForDefaultTexture(Texture* texture) const
{
    return GetProbeTextureDecodeValues(texture, m_DefaultIntensity);
}

ReflectionSample ReflectionProbes::GenerateDefaultSample() const
{
    ReflectionSample sample;
    Texture* texture = GetDefaultTexture(nullptr);
    for (ReflectionSample::Slot& slot : sample.slots)
    {
        // The infinite box covers any position. As box projection is off in these slots,
        // SampleReflectionProbes leaves the box unchanged.
        slot.box = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f::infinityVec);
        slot.texture = TextureIDOrBlackCube(texture);
        slot.decode = CalculateHDRDecodeValuesForDefaultTexture(texture);
        slot.position = Vector3f(0.0f, 0.0f, 0.0f);
        slot.boxProjection = 0.0f;
    }
    sample.blend = 0.0f;
    return sample;
}

void ReflectionProbes::UpdateSampleData()
{
    const size_t count = m_Probes.size();
    // The arrays are rebuilt from nothing, which also drops the entries of removed probes and of
    // probes whose type changed.
    m_Context.boxes.clear();
    m_Context.cubeInfos.clear();
    m_Context.planes.clear();
    m_Context.quads.clear();
    m_Context.boxes.reserve(count);
    m_Context.cubeInfos.reserve(count);
    m_Context.planes.reserve(count);
    m_Context.quads.reserve(count);
    m_Context.defaultSample = GenerateDefaultSample();
    for (ReflectionProbe* probe : m_Probes)
    {
        // Cubes and cards are numbered separately, each in its own pair of arrays: the list cube,
        // card, cube gets the indices 0, 0 and 1.
        unsigned index = 0;
        if (probe->GetType() == ReflectionProbe::kTypeCube)
        {
            index = (unsigned)m_Context.boxes.size();
            m_Context.boxes.push_back(AABB());
            m_Context.cubeInfos.push_back(ReflectionProbeCubeInfo());
        }
        else if (probe->GetType() == ReflectionProbe::kTypeCard)
        {
            index = (unsigned)m_Context.planes.size();
            m_Context.planes.push_back(PlaneWithOrigin());
            m_Context.quads.push_back(TexturedQuad());
        }
        // The empty entry is pushed before this call because UpdateProbe writes only to entries
        // that already exist.
        UpdateProbe(*probe, index);
    }
}

void ReflectionProbes::FillCubeEntry(ReflectionProbe& probe, unsigned index)
{
    Texture* texture = probe.GetTexture();
    m_Context.boxes[index] = AABB(probe.GetGlobalCenter(), probe.GetGlobalExtents());
    ReflectionProbeCubeInfo& info = m_Context.cubeInfos[index];
    // A probe without a texture gets the black cube's ID, so the entry can be sampled without a
    // null check.
    info.texture = TextureIDOrBlackCube(texture);
    info.decode = GetProbeTextureDecodeValues(texture, probe.GetIntensityMultiplier());
    info.position = probe.GetPosition();
    info.boxProjection = probe.GetBoxProjection() ? 1.0f : 0.0f;
    info.importance = probe.GetImportance();
}

void ReflectionProbes::FillCardEntry(ReflectionProbe& probe, unsigned index)
{
    Texture* texture = probe.GetTexture();
    Transform* transform = TransformOf(probe);
    // The scale is left out of the matrix so that the axes give directions only. It is applied
    // separately below, and a probe without a transform uses the identity and a scale of 1.
    const Matrix4x4f axes = transform ? transform->GetLocalToWorldMatrixNoScale() : Matrix4x4f::identity;
    const Vector3f scale = transform ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    PlaneWithOrigin& plane = m_Context.planes[index];
    plane.origin = probe.GetPosition();
    plane.normal = axes.GetAxisZ();
    TexturedQuad& quad = m_Context.quads[index];
    // Dividing by the scale makes a projection onto the axis come out in card units: at scale 4, a
    // point 4 units along X projects to 1. The 0.01 floor prevents division by zero on a collapsed
    // axis.
    quad.right = axes.GetAxisX() / std::max(scale.x, 0.01f);
    quad.up = axes.GetAxisY() / std::max(scale.y, 0.01f);
    // A card is a 2D texture, so its fallback is the black 2D texture, not the cube.
    quad.texture = texture ? texture->GetTextureID() : builtintex::GetBlackTextureID();
    quad.decode = GetProbeTextureDecodeValues(texture, probe.GetIntensityMultiplier());
}

void ReflectionProbes::UpdateProbe(ReflectionProbe& probe, unsigned index)
{
    // Callers cast the context index to unsigned, so the -1 of a probe without a slot arrives here
    // as the largest value.
    if (index == (unsigned)-1)
        return;
    probe.SetContextIndex((int)index);
    // A probe whose type changed since the context was built has no entry there until the next
    // rebuild: only an entry the arrays hold is written.
    if (probe.GetType() == ReflectionProbe::kTypeCube && index < m_Context.boxes.size())
        FillCubeEntry(probe, index);
    else if (probe.GetType() == ReflectionProbe::kTypeCard && index < m_Context.planes.size())
        FillCardEntry(probe, index);
}

void ReflectionProbes::ForceProbeToUseTexture(ReflectionProbe& probe, Texture* texture)
{
    // Only the texture and its decode values are replaced; the box, the position and the
    // importance stay. The next UpdateProbe or rebuild brings back the probe's own texture.
    const int index = probe.GetContextIndex();
    if (index < 0)
        return;
    const Vector4f decode = GetProbeTextureDecodeValues(texture, probe.GetIntensityMultiplier());
    if (probe.GetType() == ReflectionProbe::kTypeCube && (size_t)index < m_Context.cubeInfos.size())
    {
        m_Context.cubeInfos[index].texture = TextureIDOrBlackCube(texture);
        m_Context.cubeInfos[index].decode = decode;
    }
    else if (probe.GetType() == ReflectionProbe::kTypeCard && (size_t)index < m_Context.quads.size())
    {
        m_Context.quads[index].texture = texture ? texture->GetTextureID() : builtintex::GetBlackTextureID();
        m_Context.quads[index].decode = decode;
    }
}

void ReflectionProbes::ClearAllRuntimeReflectionSampleData()
{
    // The rebuild comes first because it gives each probe a current index, which
    // ForceProbeToUseTexture needs to find the entry. Passing null then turns the entries black.
    UpdateSampleData();
    for (ReflectionProbe* probe : m_Probes)
        ForceProbeToUseTexture(*probe, nullptr);
}

void ReflectionProbes::GetClosestProbes(const AABB& bounds, Transform* anchor, ReflectionProbeUsage usage,
                                        dynamic_array<ReflectionProbeBlendInfo>& out) const
{
    if (usage == kReflectionProbesOff)
        return;
    out.clear();
    AABB box;
    int16_t index, importance;
    // An anchor that carries a usable probe overrides the search and takes the full weight.
    // Otherwise the call has filled in the box to search with, which an anchor may have moved.
    if (ReflectionProbe* anchored = FindReflectionProbeFromAnchor(anchor, bounds, box, index, importance))
    {
        out.push_back(ReflectionProbeBlendInfo{anchored, 1.0f});
        return;
    }
    for (ReflectionProbe* probe : m_Probes)
    {
        // Until the final weights are set, the weight field holds the overlap volume, which both
        // the sort and the blend factor read.
        const float volume = ProbeIntersectionVolume(probe->GetGlobalAABB(), box);
        if (volume > 0.0f)
            out.push_back(ReflectionProbeBlendInfo{probe, volume});
    }
    if (out.empty())
        return;
    // The order is not transitive (equal volumes within an epsilon): an insertion sort never leaves
    // the list whatever the order says.
    const Vector3f centre = box.GetCenter();
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0; --j)
        {
            const ReflectionProbeBlendInfo& a = out[j];
            const ReflectionProbeBlendInfo& b = out[j - 1];
            // Strict ordering stops the move at an equal neighbour, so ties keep the order of
            // m_Probes.
            if (!ProbeComesFirst(a.probe->GetImportance(), a.weight, a.probe->GetGlobalCenter(), b.probe->GetImportance(),
                                 b.weight, b.probe->GetGlobalCenter(), centre))
                break;
            std::swap(out[j], out[j - 1]);
        }
    // The nearest match takes everything, yet the others stay in the list with weight 0, so
    // callers still see which probes overlap.
    if (usage == kReflectionProbesSimple)
    {
        out[0].weight = 1.0f;
        for (size_t i = 1; i < out.size(); ++i)
            out[i].weight = 0.0f;
        return;
    }
    const bool second = out.size() > 1;
    // Computed before the weights are overwritten, since it needs the volumes stored in them. Two
    // equally important, partly overlapping probes with volumes 3 and 1 end up with 0.75 and 0.25.
    const float factor =
        CalculateProbeBlendFactor(out[0].probe->GetImportance(), second ? out[1].probe->GetImportance() : -1,
                                  out[0].probe->GetGlobalAABB(), second ? out[1].probe->GetGlobalAABB() : AABB(),
                                  out[0].weight, second ? out[1].weight : 0.0f, box, usage);
    out[0].weight = factor;
    // The two weights add up to 1. A lone probe in the skybox blend can stay below 1, and the
    // remainder belongs to the skybox.
    if (second)
        out[1].weight = 1.0f - factor;
    for (size_t i = 2; i < out.size(); ++i)
        out[i].weight = 0.0f;
}

Hash128 ReflectionProbes::CalculateRendererKey(const ReflectionProbe& probe)
{
    // The key has to cover the settings that shape the textures in AllocateRenderTexture; a
    // setting left out would let a probe reuse a renderer of the wrong kind. The stored resolution
    // goes in before clamping, so two out-of-range sizes get separate renderers even if they clamp
    // alike.
    uint64_t hash1 = 0, hash2 = 0;
    const int32_t gpuIndex = 0; // the device drives one GPU
    const int32_t type = probe.GetType();
    const int32_t resolution = probe.GetResolution();
    const uint8_t hdr = probe.GetHDR() ? 1 : 0;
    const int32_t colorSpace = GetActiveColorSpace();
    const uint8_t sRGB = colorSpace == kLinearColorSpace && !probe.GetHDR() ? 1 : 0;
    // Each call starts from the hash pair the previous one left, so the result depends on all the
    // fields and on their order.
    SpookyHash::Hash128(&gpuIndex, 4, &hash1, &hash2);
    SpookyHash::Hash128(&type, 4, &hash1, &hash2);
    SpookyHash::Hash128(&resolution, 4, &hash1, &hash2);
    SpookyHash::Hash128(&hdr, 1, &hash1, &hash2);
    SpookyHash::Hash128(&colorSpace, 4, &hash1, &hash2);
    SpookyHash::Hash128(&sRGB, 1, &hash1, &hash2);
    Hash128 key;
    for (int i = 0; i < 8; ++i)
    {
        // The bytes are taken out lowest first by shifting, with the first half in bytes 0 to 7
        // and the second in 8 to 15.
        key.hashData.bytes[i] = (unsigned char)(hash1 >> (8 * i));
        key.hashData.bytes[8 + i] = (unsigned char)(hash2 >> (8 * i));
    }
    return key;
}

ProbeRenderer* ReflectionProbes::AcquireRenderer(const ReflectionProbe* probe)
{
    if (probe == nullptr)
        return nullptr;
    const Hash128 key = CalculateRendererKey(*probe);
    // Only a renderer that is both released and built with equal settings fits. Clearing its
    // released flag reserves it, so a second probe with the same settings gets another one.
    for (ProbeRenderer* renderer : m_RendererPool)
        if (renderer->m_Released && renderer->m_Key == key)
        {
            renderer->m_Released = false;
            return renderer;
        }
    const bool mipmaps = IsSmoothnessSupported();
    // The two textures are made with the same settings, one as the result and one as scratch
    // space.
    ProbeRenderer* renderer = OSTRA_NEW(ProbeRenderer, kMemRenderer)(AllocateRenderTexture(*probe, mipmaps),
                                                                     AllocateRenderTexture(*probe, mipmaps), true);
    renderer->m_Key = key;
    m_RendererPool.push_back(renderer);
    return renderer;
}

void ReflectionProbes::ReleaseRenderer(ProbeRenderer* renderer)
{
    // The renderer stays in the pool with its textures for the next probe with a matching key;
    // CleanupRendererPool is what deletes it.
    if (renderer != nullptr)
        renderer->m_Released = true;
}

void ReflectionProbes::CleanupRendererPool(bool destroyTextures)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_RendererPool.size(); ++i)
    {
        ProbeRenderer* renderer = m_RendererPool[i];
        // A renderer in use is kept, because a probe still holds a pointer to it. Kept entries
        // move to the front and the tail is cut off afterwards.
        if (!renderer->m_Released)
        {
            m_RendererPool[kept++] = renderer;
            continue;
        }
        if (destroyTextures && renderer->m_OwnsTextures)
        {
            if (renderer->m_Texture != nullptr)
                DestroySingleObject(renderer->m_Texture);
            if (renderer->m_Scratch != nullptr)
                DestroySingleObject(renderer->m_Scratch);
        }
        OSTRA_DELETE(renderer, kMemRenderer);
    }
    m_RendererPool.resize_uninitialized(kept);
}

RenderTexture* ReflectionProbes::AllocateRenderTexture(const ReflectionProbe& probe, bool mipmaps)
{
    const bool hdr = probe.GetHDR();
    // Without a graphics device the format is 0. With one, it follows the HDR setting, which is
    // also part of the renderer key.
    const RenderTextureFormat format =
        IsGfxDevice() ? (hdr ? GetGfxDevice().GetDefaultHDRRTFormat() : GetGfxDevice().GetDefaultRTFormat()) : 0;
    int size = probe.GetResolution();
    // CheckConsistency only guarantees a resolution of at least 2, so the allowed range is
    // enforced here. The local size is clamped and the probe's stored setting is left unchanged.
    if (size < kMinBakedCubemapResolution)
    {
        LogReflectionProbesWarning(Format("The minimum cubemap resolution is %d. The reflection probe '%s' will use this "
                                          "resolution instead when baking the cubemap.",
                                          (int)kMinBakedCubemapResolution, probe.GetName()));
        size = kMinBakedCubemapResolution;
    }
    else if (size > kMaxBakedCubemapResolution)
    {
        LogReflectionProbesWarning(Format("The maximum cubemap resolution is %d. The reflection probe '%s' will use this "
                                          "resolution instead when baking the cubemap.",
                                          (int)kMaxBakedCubemapResolution, probe.GetName()));
        size = kMaxBakedCubemapResolution;
    }
    RenderTexture* texture = static_cast<RenderTexture*>(ProduceObjectOfType<RenderTexture>(kMemTexture, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->SetHideFlags(kReflectionProbeHideFlags);
    texture->SetName(probe.GetName());
    texture->SetWidth(size);
    texture->SetHeight(size);
    texture->SetColorFormat(format);
    texture->SetDepthFormat(kDepthFormatNone);
    texture->SetDimension(probe.GetType() == ReflectionProbe::kTypeCard ? kTexDim2D : kTexDimCUBE);
    // sRGB conversion applies only to non-HDR textures in linear colour space.
    // CalculateRendererKey uses the same condition, and the two have to stay in step.
    texture->SetSRGBReadWrite(GetActiveColorSpace() == kLinearColorSpace && !hdr);
    texture->SetMipMap(mipmaps);
    texture->SetGenerateMips(false);
    // Trilinear filtering blends between neighbouring mip levels, so it is useful only when the
    // texture has a mip chain.
    if (mipmaps)
        texture->SetFilterMode(kTrilinearFilter);
    texture->SetAnisoLevel(0);
    texture->Create();
    texture->AwakeFromLoad(0);
    return texture;
}

void ReflectionProbes::Schedule(ReflectionProbeJob::JobType type, ReflectionProbe* probe, int faceMask)
{
    if (!IsActiveProbe(probe))
        return;
    if (type == ReflectionProbeJob::kFullRefresh)
    {
        // One waiting full refresh per probe is enough, so a second request is dropped whatever
        // its face mask. The sliced jobs below are not compared, because a single render queues
        // several of them.
        for (const ReflectionProbeJob& job : m_ImmediateJobs)
            if (job.probe == probe && job.type == ReflectionProbeJob::kFullRefresh)
                return;
        probe->SetRenderPending(true);
        m_ImmediateJobs.push_back(ReflectionProbeJob{probe, faceMask, type});
        return;
    }
    m_QueuedJobs.push_back(ReflectionProbeJob{probe, faceMask, type});
}

void ReflectionProbes::ScheduleAutomaticRefresh()
{
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        ReflectionProbe* probe = m_Probes[i];
        // The call is not forced, so a render spread over several frames can finish before the
        // next one is queued for the same probe.
        if (probe->ConfiguredToAutoRefresh())
            probe->ScheduleRender(probe->GetTimeSlicingMode(), PPtr<RenderTexture>(), false);
    }
}

void ReflectionProbes::RefreshAllRealtimeProbes()
{
    for (size_t i = 0; i < m_Probes.size(); ++i)
        m_Probes[i]->ScheduleRender(ReflectionProbe::kTimeSlicingNone, PPtr<RenderTexture>(), true);
}

void ReflectionProbes::DidChangeActiveScene(OstraScene*, OstraScene*)
{
    // A scene change is a good moment to free idle renderers along with their textures; those
    // still held by a probe survive. Without a manager there is nothing to do.
    if (gReflectionProbes != nullptr)
        gReflectionProbes->CleanupRendererPool(true);
}

Vector4f GetProbeTextureDecodeValues(const Texture* texture, float intensity)
{
    // Without a texture the intensity plays no part, and the values are those of usage mode 0 in
    // linear space.
    if (texture == nullptr)
        return GetTextureDecodeValues(0, kTexColorSpaceLinear);
    return GetTextureDecodeValuesWithIntensity(texture->GetUsageMode(), texture->GetActiveTextureColorSpace(), intensity);
}

void SampleReflectionProbes(const ReflectionProbesContext& context, const AABB& bounds, unsigned anchorIndex,
                            int anchorImportance, ReflectionProbeUsage usage, ReflectionSample& out)
{
    // Taking the smaller size keeps each index used below valid in both arrays.
    const size_t probeCount = std::min(context.boxes.size(), context.cubeInfos.size());
    if (probeCount == 0)
    {
        out = context.defaultSample;
        return;
    }
    // The two best candidates, found in one pass: only they reach the sample.
    RuntimeReflectionProbeBlendInfo best[2];
    int found = 0;
    const Vector3f centre = bounds.GetCenter();
    // Keeps the two best in order without sorting. With equal importance and volumes 2, 5 and 3
    // arriving in turn, the pair goes from 2 to 5, 2 and then to 5, 3. A candidate that beats
    // neither is dropped.
    auto consider = [&](const RuntimeReflectionProbeBlendInfo& candidate) {
        const Vector3f& c = context.boxes[candidate.index].GetCenter();
        for (int slot = 0; slot < 2; ++slot)
        {
            if (slot < found && !ProbeComesFirst(candidate.importance, candidate.volume, c, best[slot].importance,
                                                 best[slot].volume, context.boxes[best[slot].index].GetCenter(), centre))
                continue;
            // The former best moves down before it is overwritten, otherwise the second place
            // would lose it.
            if (slot == 0 && found > 0)
                best[1] = best[0];
            best[slot] = candidate;
            found = std::min(2, found + 1);
            return;
        }
    };
    // An anchor index from another context than this one names no probe here.
    const bool anchored = anchorIndex != (unsigned)-1 && anchorIndex < probeCount;
    if (anchored)
    {
        // The volume of 1 is a placeholder: switching to simple usage skips the blend calculation
        // that would read it.
        best[0] = RuntimeReflectionProbeBlendInfo{(int)anchorIndex, 1.0f, anchorImportance};
        found = 1;
        usage = kReflectionProbesSimple;
    }
    else
    {
        // The overlap of every probe box with the bounds (as ProbeIntersectionVolume, inline: this
        // loop runs for every render node).
        const Vector3f boundsMin = bounds.GetMin(), boundsMax = bounds.GetMax();
        const AABB* boxes = context.boxes.data();
        for (size_t n = 0; n < probeCount; ++n)
        {
            const Vector3f lo = Max(boxes[n].m_Center - boxes[n].m_Extent, boundsMin);
            const Vector3f hi = Min(boxes[n].m_Center + boxes[n].m_Extent, boundsMax);
            // A negative size on one axis already means no overlap. Testing this first matters,
            // because two negative sizes would multiply to a positive volume.
            if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
                continue;
            const Vector3f size = hi - lo;
            // std::max returns its first argument when the comparison fails, so a NaN product
            // passes through here and is caught by the next test. Swapping the arguments would
            // turn it into a tiny valid volume.
            const float volume = std::max(size.x * size.y * size.z, 0.00001f);
            if (!(volume > 0.0f)) // a NaN box
                continue;
            consider(RuntimeReflectionProbeBlendInfo{(int)n, volume, context.cubeInfos[n].importance});
        }
    }
    if (found == 0)
    {
        out = context.defaultSample;
        return;
    }
    // An unused second slot is filled from the default sample, which supplies the skybox part when
    // a lone probe is blended with it.
    for (int slot = 0; slot < 2; ++slot)
    {
        if (slot < found)
            FillSlotFromContext(context, best[slot].index, out.slots[slot]);
        else
            out.slots[slot] = context.defaultSample.slots[slot];
    }
    // The blend is the weight of the first slot. It is worked out after the slots are filled,
    // because the calculation reads their boxes.
    if (usage == kReflectionProbesSimple)
        out.blend = 1.0f;
    else
        out.blend = CalculateProbeBlendFactor(best[0].importance, found > 1 ? best[1].importance : -1, out.slots[0].box,
                                              found > 1 ? out.slots[1].box : AABB(), best[0].volume,
                                              found > 1 ? best[1].volume : 0.0f, bounds, usage);
    // With box projection the box is grown to take in the whole renderer. This comes after the
    // blend, which has to see the probes' real boxes; growing them earlier would change the
    // containment tests.
    for (ReflectionSample::Slot& slot : out.slots)
        if (slot.boxProjection > 0.0f)
        {
            slot.box.SlowLossyEncapsulate(bounds.GetMin());
            slot.box.SlowLossyEncapsulate(bounds.GetMax());
        }
}

ReflectionProbe* FindReflectionProbeFromAnchor(Transform* anchor, const AABB& bounds, AABB& outBounds, int16_t& outIndex,
                                               int16_t& outImportance)
{
    // Set before any return, so that callers read -1 whenever no anchored probe is found.
    outIndex = -1;
    outImportance = -1;
    if (anchor == nullptr)
    {
        outBounds = bounds;
        return nullptr;
    }
    GameObject* gameObject = anchor->GetGameObject();
    ReflectionProbe* probe =
        gameObject ? static_cast<ReflectionProbe*>(gameObject->QueryComponentImplementation(kClassID_ReflectionProbe)) : nullptr;
    // Only a cube probe that already has a context slot can serve as an override, since its index
    // is handed on for sampling. Any other anchor just moves the search box.
    if (probe != nullptr && probe->GetType() == ReflectionProbe::kTypeCube && probe->GetContextIndex() != -1)
    {
        outBounds = bounds;
        outIndex = (int16_t)probe->GetContextIndex();
        outImportance = probe->GetImportance();
        return probe;
    }
    // The box keeps its size but is centred on the anchor: with extents of 1 and an anchor at (5,
    // 0, 0), it spans 4 to 6 on X. Renderers sharing an anchor are thus judged from the same
    // place.
    outBounds = AABB(anchor->GetPosition(), bounds.GetExtent());
    return nullptr;
}
