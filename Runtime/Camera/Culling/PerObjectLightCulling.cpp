/*
 * Finds, for each render node, the active lights that reach it and sorts them by importance.
 * CullAllPerObjectLights splits the nodes into ranges and schedules one job per range plus a
 * combine step. Each job appends to its own light array and writes offsets only for its own nodes,
 * so the jobs share no written element and need no lock. The combine step joins the arrays in job
 * order, rebases the offsets and deletes the shared job data. Readers of the output must wait on
 * its fence first.
 */
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Sphere.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Lighting/Base/SharedLightData.h"

namespace
{
enum
{
    kLightPairsPerJob = 500,
    kReservedLightsPerNode = 5
};

struct PerObjectLightJob
{
    BlockRange range;
    dynamic_array<CulledLight> lights;
};

struct PerObjectLightData
{
    const RenderNodeQueue* queue;
    const ActiveLights* activeLights;
    PerObjectLightCullingOutput* output;
    int renderPath;
    bool probeTetrahedra;
    bool probesBaked;
    unsigned jobCount;
    PerObjectLightJob jobs[kMaxCullingJobs];
    dynamic_array<uint32_t> offsets; // one per node, relative to the job's own array
    dynamic_array<uint8_t> needsLights;

    PerObjectLightData() : offsets(kMemTempJobAlloc), needsLights(kMemTempJobAlloc)
    {
        // The jobs array is default-constructed, so the memory label of each light array is set
        // here, before anything is reserved or pushed.
        for (unsigned i = 0; i < kMaxCullingJobs; ++i)
            jobs[i].lights.set_memory_label(kMemTempJobAlloc);
    }
};

bool UsesLightProbesForRendering(const RenderNodeRendererData& data, const PerObjectLightData& job)
{
    // Either index below kLightmapIndexNotBaked rules out probe lighting. Otherwise ordinary probe
    // use needs usable tetrahedra, while an explicit probe needs only baked probes.
    if (data.lightmapIndex[0] < kLightmapIndexNotBaked || data.lightmapIndex[1] < kLightmapIndexNotBaked)
        return false;
    return (data.lightProbeUsage != 0 && job.probeTetrahedra) || (data.useExplicitLightProbe && job.probesBaked);
}

// The six planes of a spot light's cone as a perspective frustum looking along the light's +z,
// in the space of the object whose local-to-world matrix is given.
void SpotLightPlanesInObjectSpace(const SharedLightData& light, const Matrix4x4f& localToWorld, Plane planes[6])
{
    const float range = light.m_Range;
    // A perspective projection needs a near plane above zero. It scales with the range, so 50
    // gives 0.0005, and the floor of 0.0001 takes over for ranges below 10.
    const float nearPlane = std::max(range * 0.00001f, 0.0001f);
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, nearPlane, range);
    // The light looks along +z, the projection along -z.
    projection.Scale(Vector3f(1, 1, -1));
    // Read from right to left, this takes object space to world, light and clip space. Planes
    // extracted from the combined matrix are therefore in object space, and the node's localAABB
    // can be tested against them untransformed.
    const Matrix4x4f toClip = projection * light.m_WorldToLocal * localToWorld;
    ExtractProjectionPlanes(toClip, planes);
}

bool LightTouchesNode(const ActiveLight& active, const RenderNode& node)
{
    const SharedLightData& light = *active.lightData;
    const TransformInfo& transform = node.rendererData.transformInfo;
    switch (light.m_Type)
    {
    case kLightDirectional:
        return true;
    case kLightSpot:
    {
        // The cheap box test comes first, so the matrix products and plane extraction run only for
        // nodes near the light.
        if (!IntersectAABBAABB(transform.worldAABB, active.boundingBox))
            return false;
        Plane planes[6];
        SpotLightPlanesInObjectSpace(light, transform.worldMatrix, planes);
        return IntersectAABBFrustumFull(transform.localAABB, planes);
    }
    case kLightPoint:
    {
        const Sphere sphere(Vector3f(active.positionRange.x, active.positionRange.y, active.positionRange.z),
                            active.positionRange.w);
        if (!IntersectAABBSphere(transform.worldAABB, sphere))
            return false;
        // Nodes that pass the stored world box are tested again with a box rebuilt from the local
        // bounds and the full matrix, which costs more.
        AABB precise;
        TransformAABBSlow(transform.localAABB, transform.worldMatrix, precise);
        return IntersectAABBSphere(precise, sphere);
    }
    // Any other light type touches no node and so never enters a node's list.
    default:
        return false;
    }
}

float LightImportance(const ActiveLight& active, const RenderNode& node)
{
    const SharedLightData& light = *active.lightData;
    float importance = active.luminance;
    if (light.m_Type != kLightDirectional)
    {
        // Distance is measured from the light to the centre of the node's world box, not to its
        // nearest point. The attenuation works on four lanes, so the squared values are repeated
        // and one lane is read back.
        const Vector3f offset = node.rendererData.transformInfo.worldAABB.GetCenter() -
                                Vector3f(active.positionRange.x, active.positionRange.y, active.positionRange.z);
        const float distSq = Dot(offset, offset);
        const float rangeSq = active.positionRange.w * active.positionRange.w;
        importance *= LightAttenuateApprox(Vector4f(distSq, distSq, distSq, distSq), Vector4f(rangeSq, rangeSq, rangeSq, rangeSq)).x;
    }
    else if (light.m_Shadows.m_Type != 0)
        importance *= 16.0f;
    // The render mode bias is added after the scaling, so neither distance nor shadows change its
    // weight.
    return importance + GetRenderModeSortBias(light.m_RenderMode);
}

bool MoreImportant(const CulledLight& a, const CulledLight& b)
{
    return a.importance > b.importance;
}

void PerObjectLightRangeJob(void* userData, unsigned jobIndex)
{
    PerObjectLightData& data = *static_cast<PerObjectLightData*>(userData);
    PerObjectLightJob& job = data.jobs[jobIndex];
    const ActiveLights& active = *data.activeLights;
    // Active lights are ordered with directional first, then on-screen local, then off-screen
    // local, so this index is the first off-screen light.
    const int onscreenEnd = active.numDirLights + active.numOnscreenSpotLights + active.numOnscreenPointLights;
    const int total = active.GetLightCount();
    for (unsigned i = job.range.startIndex; i < job.range.startIndex + job.range.rangeSize; ++i)
    {
        const uint32_t before = (uint32_t)job.lights.size();
        if (!data.needsLights[i])
        {
            data.offsets[i] = before;
            continue;
        }
        const RenderNode& node = data.queue->GetNode(i);
        // The mask keeps the shift within 0 to 31, since shifting a 32-bit value by more is
        // undefined.
        const uint32_t layerBit = 1u << ((uint32_t)node.layer & 31u);
        const bool skipBaked = node.rendererData.IsLightmappedStatic() ||
                               (data.renderPath != 0 && UsesLightProbesForRendering(node.rendererData, data));
        uint32_t afterOnscreen = before;
        for (int l = 0; l < total && l < (int)active.lights.size(); ++l)
        {
            // Records how many lights the job holds just before the first off-screen light is
            // tried. The check must stay above the continue statements, or a rejected light at
            // this index would skip it.
            if (l == onscreenEnd)
                afterOnscreen = (uint32_t)job.lights.size();
            const ActiveLight& light = active.lights[l];
            if (light.lightData == nullptr || (skipBaked && light.lightmapMode == 1) || (light.cullingMask & layerBit) == 0)
                continue;
            if (!LightTouchesNode(light, node))
                continue;
            CulledLight culled;
            culled.lightIndex = l;
            culled.importance = LightImportance(light, node);
            job.lights.push_back(culled);
        }
        // Without off-screen lights the loop never reaches onscreenEnd, so the mark is set to the
        // final size and the flag below stays clear.
        if (onscreenEnd >= total)
            afterOnscreen = (uint32_t)job.lights.size();
        // Only this node's slice is sorted; the slices of earlier nodes lie before it. Sorting
        // mixes on-screen and off-screen lights, which is why the output carries a flag and not a
        // split position.
        std::sort(job.lights.begin() + before, job.lights.end(), &MoreImportant);
        uint32_t offset = before;
        // With before at 4, three on-screen lights and one off-screen light, the mark is 7 and the
        // size 8, so the bit is set.
        if (afterOnscreen != (uint32_t)job.lights.size())
            offset |= PerObjectLightCullingOutput::kOffscreenLightsBit;
        data.offsets[i] = offset;
    }
}

void PerObjectLightCombine(void* userData)
{
    PerObjectLightData* data = static_cast<PerObjectLightData*>(userData);
    PerObjectLightCullingOutput& output = *data->output;
    size_t totalLights = 0;
    for (unsigned j = 0; j < data->jobCount; ++j)
        totalLights += data->jobs[j].lights.size();
    const unsigned nodeCount = data->queue->GetNodeCount();
    // Reserving the sum of all jobs up front avoids regrowing the array at each insert.
    output.culledLights.reserve(totalLights);
    output.lightOffsets.resize_uninitialized(nodeCount + 1);
    for (unsigned j = 0; j < data->jobCount; ++j)
    {
        const PerObjectLightJob& job = data->jobs[j];
        const uint32_t base = (uint32_t)output.culledLights.size();
        for (unsigned i = job.range.startIndex; i < job.range.startIndex + job.range.rangeSize; ++i)
        {
            const uint32_t offset = data->offsets[i];
            // Offsets are relative to the job's array, so the number of lights already joined is
            // added. If job 0 left 7 lights, offset 2 in job 1 becomes 9. The flag bit is split
            // off before the addition and put back after it.
            output.lightOffsets[i] = (base + (offset & PerObjectLightCullingOutput::kOffsetMask)) |
                                     (offset & PerObjectLightCullingOutput::kOffscreenLightsBit);
        }
        output.culledLights.insert(output.culledLights.end(), job.lights.begin(), job.lights.end());
    }
    // The extra last entry closes the final node's range: node i's lights run from its masked
    // offset to the masked offset of i + 1, and equal offsets mean no lights.
    output.lightOffsets[nodeCount] = (uint32_t)output.culledLights.size();
    OSTRA_DELETE(data, kMemTempJobAlloc);
}

} // namespace

PerObjectLightCullingOutput::PerObjectLightCullingOutput() : culledLights(kMemTempJobAlloc), lightOffsets(kMemTempJobAlloc)
{
}

PerObjectLightCullingOutput::~PerObjectLightCullingOutput()
{
    // Jobs write to this object through a raw pointer, so it must wait for them before its arrays
    // are destroyed.
    SyncFence(fence);
}

void CullAllPerObjectLights(int renderPath, const RenderNodeQueue& queue, const ActiveLights& lights,
                            PerObjectLightCullingOutput& output)
{
    const unsigned nodeCount = queue.GetNodeCount();
    const unsigned lightCount = (unsigned)lights.GetLightCount();
    // Nothing is scheduled and the output is left as it was, so lightOffsets gains no entries on
    // this path.
    if (nodeCount == 0 || lightCount == 0)
        return;
    PerObjectLightData* data = OSTRA_NEW(PerObjectLightData, kMemTempJobAlloc)();
    if (data == nullptr)
        return;
    data->queue = &queue;
    data->activeLights = &lights;
    data->output = &output;
    data->renderPath = renderPath;
    data->probeTetrahedra = false;
    data->probesBaked = false;
    const CameraLightingServices* services = GetCameraLightingServices();
    if (services != nullptr && services->initLightProbeContext != nullptr)
    {
        LightProbeContext probes;
        services->initLightProbeContext(probes);
        data->probeTetrahedra = probes.tetrahedraUsable != 0;
        data->probesBaked = probes.probesBaked != 0;
    }
    data->offsets.resize_uninitialized(nodeCount);
    // The forward and vertex-lit paths light every node. The deferred paths, which would light
    // their opaque nodes themselves, never run on this platform: cameras fall back to forward.
    data->needsLights.resize_initialized(nodeCount, 1);

    // About kLightPairsPerJob node-light pairs per job.
    const unsigned pairs = nodeCount * lightCount;
    // 300 nodes and 10 lights make 3000 pairs, so 6 jobs are wanted with at least 50 nodes each.
    // With 2 nodes and 2000 lights the division gives 0, which the outer max raises to 1.
    const unsigned wanted = (pairs + kLightPairsPerJob - 1) / kLightPairsPerJob;
    const unsigned minPerJob = std::max(1u, nodeCount / std::max(1u, wanted));
    BlockRange ranges[kMaxCullingJobs];
    data->jobCount = ConfigureCullingBlockRanges(ranges, nodeCount, minPerJob);
    for (unsigned j = 0; j < data->jobCount; ++j)
    {
        data->jobs[j].range = ranges[j];
        // This is only a starting capacity; a node may take more lights than that and the array
        // grows.
        data->jobs[j].lights.reserve(ranges[j].rangeSize * kReservedLightsPerNode);
    }
    // The jobs keep pointers to queue, lights and output, so all three must stay alive and unmoved
    // until the fence completes. Data belongs to the combine step from here on and must not be
    // touched after this call.
    ScheduleJobForEachInternal(output.fence, &PerObjectLightRangeJob, data, data->jobCount, &PerObjectLightCombine);
}
