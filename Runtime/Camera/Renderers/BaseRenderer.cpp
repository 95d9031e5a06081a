#include "Runtime/Camera/Renderers/BaseRenderer.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Materials/Material.h"

void SharedRendererData::Init(RendererType type)
{
    RenderNodeRendererData::Init(type);
    for (int i = 0; i < kLightmapTypeCount; ++i)
        lightmapST[i] = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    lastLightProbeTetIndex = -1;
}

void RenderNodeRendererData::Init(RendererType type)
{
    transformInfo.transformType = 0;
    sortingKey = 0x80008000u;
    customProperties = nullptr;
    for (int i = 0; i < kLightmapTypeCount; ++i)
        lightmapIndex[i] = kLightmapIndexNone;
    flagWord = 0;
    rendererType = (uint32_t)type;
    castShadows = kShadowCastingOn;
    receiveShadows = 1;
    motionVectors = 1;
}

BaseRenderer::BaseRenderer(RendererType type) : m_TransformDirty(true), m_BoundsDirty(true)
{
    m_RendererData.Init(type);
}

BaseRenderer::~BaseRenderer()
{
}

TransformInfo& BaseRenderer::GetTransformInfo()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    return m_RendererData.transformInfo;
}

void BaseRenderer::GetWorldAABB(AABB& out)
{
    out = GetTransformInfo().worldAABB;
}

void BaseRenderer::GetLocalAABB(AABB& out)
{
    out = GetTransformInfo().localAABB;
}

int BaseRenderer::GetRendererInstanceID() const
{
    if (GetRendererType() == kRendererTypeNone || GetRendererType() > kLastComponentRendererType)
        return 0;
    return static_cast<const Renderer*>(this)->GetInstanceID();
}

int BaseRenderer::GetLightmapIndexInt(LightmapType type) const
{
    const uint16_t stored = m_RendererData.lightmapIndex[type];
    return stored == kLightmapIndexNone ? -1 : (int)stored;
}

void LogLightmapIndexOutOfRange(int instanceID)
{
    DebugStringToFile(Format("Lightmap index must be less than %d", (int)kMaxLightmapIndex), 0, __FILE__, __LINE__,
                      kLogModeError, instanceID);
}

void BaseRenderer::SetLightmapIndexIntNoDirty(int index, LightmapType type)
{
    if (index < -1 || index > kMaxLightmapIndex)
    {
        LogLightmapIndexOutOfRange(GetRendererInstanceID());
        index = -1;
    }
    m_RendererData.lightmapIndex[type] = (uint16_t)index;
}

void BaseRenderer::UpdatePreviousFrameData()
{
    m_RendererData.prevWorldMatrix = m_RendererData.transformInfo.worldMatrix;
}

void BaseRenderer::RendererBecameVisible()
{
    m_RendererData.isVisibleInScene = 1;
}

void BaseRenderer::RendererBecameInvisible()
{
    m_RendererData.isVisibleInScene = 0;
}

int BaseRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    return FlattenToRenderQueue(queue, source);
}

void BaseRenderer::RendererCullingCallback()
{
    // Listeners see the camera being rendered, as they do when a whole culling pass reports its renderers.
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    Matrix4x4f worldToCamera;
    if (camera != nullptr)
        worldToCamera = camera->GetWorldToCameraMatrix();
    else
        worldToCamera.SetIdentity();
    BaseRenderer* self = this;
    GlobalCallbacks::Get().rendererCullingOutput[GetRendererType()].Invoke(&self, 1, camera, worldToCamera);
}

bool BaseRenderer::FlattenCommonData(BaseRenderer& renderer, const TransformInfo& transformInfo, float lodFade,
                                     RenderNode& node, PerThreadPageAllocator& allocator)
{
    return FlattenCommonData(renderer, transformInfo, lodFade, renderer.GetLayer(), node, allocator);
}

bool BaseRenderer::FlattenCommonData(BaseRenderer& renderer, const TransformInfo& transformInfo, float lodFade, int layer,
                                     RenderNode& node, PerThreadPageAllocator& allocator, bool previousMatrix)
{
    (void)transformInfo; // the record is read from the renderer itself
    if (!FlattenCommonDataWithoutSheetReference(renderer, layer, lodFade, node, allocator, previousMatrix))
        return false;
    if (ShaderPropertySheet* sheet = node.rendererData.customProperties)
        sheet->AddRef();
    return true;
}

namespace
{
// The motion-vector field's bit in the flag word.
uint32_t MotionVectorsFlagBit()
{
    SharedRendererData data;
    data.flagWord = 0;
    data.motionVectors = 1;
    return data.flagWord;
}

// Whether two values hold the same bits, one 4-byte word at a time: the values were just stored by
// narrower or wider pieces than a wide load would take, and a load that does not fit inside one
// pending store waits until the stores before it (the node's, whose lines are missing) reach the cache.
inline uint32_t WordBits(const float& value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline bool SameBits(const Vector3f& a, const Vector3f& b)
{
    return WordBits(a.x) == WordBits(b.x) && WordBits(a.y) == WordBits(b.y) && WordBits(a.z) == WordBits(b.z);
}

inline bool SameBits(const AABB& a, const AABB& b)
{
    return SameBits(a.m_Center, b.m_Center) && SameBits(a.m_Extent, b.m_Extent);
}

inline bool SameBits(const LightProbeSamplingCoordinates& a, const LightProbeSamplingCoordinates& b)
{
    return a.tetrahedronIndex == b.tetrahedronIndex && WordBits(a.t) == WordBits(b.t) &&
           WordBits(a.weights.x) == WordBits(b.weights.x) && WordBits(a.weights.y) == WordBits(b.weights.y) &&
           WordBits(a.weights.z) == WordBits(b.weights.z) && WordBits(a.weights.w) == WordBits(b.weights.w);
}

// A rare record with every value at its default but the renderer's own lightmap scale and offset and
// explicit probe (-1 unless it names one); null when the pages ran out.
RenderNodeRareRecord* MakeRareRecord(const SharedRendererData& source, PerThreadPageAllocator& allocator)
{
    RenderNodeRareRecord* record =
        static_cast<RenderNodeRareRecord*>(allocator.AllocateAligned(sizeof(RenderNodeRareRecord), alignof(RenderNodeRareRecord)));
    if (record == nullptr)
        return nullptr;
    record->reflectionProbeBounds = source.transformInfo.worldAABB;
    record->lightProbeCoordinates = kNoLightProbeCoordinates;
    for (int i = 0; i < kLightmapTypeCount; ++i)
        record->lightmapST[i] = source.lightmapST[i];
    record->prevWorldMatrix = source.transformInfo.worldMatrix;
    record->explicitLightProbeIndex = source.useExplicitLightProbe ? source.lastLightProbeTetIndex : -1;
    return record;
}
} // namespace

bool BaseRenderer::FlattenCommonDataWithoutSheetReference(BaseRenderer& renderer, int layer, float lodFade, RenderNode& node,
                                                          PerThreadPageAllocator& allocator, bool previousMatrix)
{
    const SharedRendererData& source = renderer.m_RendererData;
    bool lightmapped = false;
    for (int i = 0; i < kLightmapTypeCount; ++i)
        lightmapped = lightmapped || source.lightmapIndex[i] < kLightmapIndexNotBaked;
    // Only these nodes read what the record holds; the rest go without (see RenderNodeRareRecord). An
    // explicit probe of -1 is what a node without a record reads.
    const bool explicitProbe = source.useExplicitLightProbe && source.lastLightProbeTetIndex != -1;
    RenderNodeRareRecord* record = nullptr;
    if (lightmapped || previousMatrix || explicitProbe)
    {
        record = MakeRareRecord(source, allocator);
        if (record == nullptr)
            return false;
        if (previousMatrix)
            record->prevWorldMatrix = source.prevWorldMatrix;
    }

    node.sortingFudge = 0.0f;
    node.sortingSubOrder = 0;
    node.meshID = 0;
    node.staticBatchIndex = 0;
    node.lightProbeProxyVolumeHandle = -1;
    node.reflectionProbeIndices[0] = -1;
    node.rareRecord = record;

    RenderNodeRendererData& target = node.rendererData;
    const TransformInfo& from = source.transformInfo;
    TransformInfo& to = target.transformInfo;
    to.worldMatrix = from.worldMatrix;
    to.worldAABB = from.worldAABB;
    to.localAABB = from.localAABB;
    to.transformType = from.transformType;
    target.sortingKey = source.sortingKey;
    target.customProperties = source.customProperties;
    for (int i = 0; i < kLightmapTypeCount; ++i)
        target.lightmapIndex[i] = source.lightmapIndex[i];
    // Bits 0-16 of the word, in one word store: bits 17-31 of the node's word stay as they were.
    // The motion-vector bit is cleared before the store, not by a narrower store after it: the probe
    // fill reads the whole word back, and a word read over a narrower pending store waits for the
    // node's lines to reach the cache.
    const uint32_t kFlagBits = (1u << 17) - 1u;
    uint32_t flags = source.flagWord & kFlagBits;
    if (!previousMatrix)
        flags &= ~MotionVectorsFlagBit();
    target.flagWord = (target.flagWord & ~kFlagBits) | flags;

    if (const ShaderPropertySheet* sheet = source.customProperties)
    {
        node.customPropertiesHash[0] = sheet->GetHash();
        node.customPropertiesHash[1] = sheet->GetLayoutHash();
    }
    else
    {
        node.customPropertiesHash[0] = 0;
        node.customPropertiesHash[1] = 0;
    }

    node.nodeKind = kRenderNodeRenderer;
    node.lodFade = lodFade;
    node.layer = layer;
    node.rendererInstanceID = renderer.GetRendererInstanceID();
    node.renderer = &renderer;
    return true;
}

bool BaseRenderer::FlattenProbeData(BaseRenderer& renderer, const TransformInfo& transformInfo,
                                    const LightProbeContext& lightProbeContext, RenderNode& node, PerThreadPageAllocator& allocator)
{
    // Loaded objects only: extraction never loads.
    Transform* anchor = ObjectCastIfOfClass<Transform>(Object::IDToPointer(renderer.m_ProbeAnchor.GetInstanceID()));
    const CameraLightingServices* services = GetCameraLightingServices();
    // What the lookups find, before it is known whether the node needs a record for it.
    struct
    {
        AABB reflectionProbeBounds;
        LightProbeSamplingCoordinates lightProbeCoordinates;
    } probes;
    if (services != nullptr && services->findReflectionProbeFromAnchor != nullptr)
        services->findReflectionProbeFromAnchor(anchor, transformInfo.worldAABB, probes.reflectionProbeBounds,
                                                node.reflectionProbeIndices[0], node.reflectionProbeIndices[1]);
    else
    {
        probes.reflectionProbeBounds = transformInfo.worldAABB;
        node.reflectionProbeIndices[0] = -1;
        node.reflectionProbeIndices[1] = -1;
    }
    int handle = -1;
    if (services != nullptr && services->getLightProbeProxyVolumeHandle != nullptr)
        handle = services->getLightProbeProxyVolumeHandle(renderer);
    node.lightProbeProxyVolumeHandle = (int16_t)handle;
    // Without a proxy volume the node blends probes; the renderer keeps its own setting.
    if (node.rendererData.lightProbeUsage == kLightProbeUsageProxyVolume && node.lightProbeProxyVolumeHandle == -1)
        node.rendererData.lightProbeUsage = kLightProbeUsageBlendProbes;

    const uint32_t usage = node.rendererData.lightProbeUsage;
    if (usage == kLightProbeUsageBlendProbes || usage == kLightProbeUsageProxyVolume)
    {
        SharedRendererData& data = renderer.m_RendererData;
        if (data.useExplicitLightProbe)
        {
            if (services != nullptr && services->calculateExplicitLightProbeCoordinates != nullptr)
                services->calculateExplicitLightProbeCoordinates(data.lastLightProbeTetIndex, probes.lightProbeCoordinates);
        }
        else if (services != nullptr && services->calculateLightProbeSamplingCoordinates != nullptr)
        {
            const Vector3f position = anchor != nullptr ? anchor->GetPosition() : transformInfo.worldAABB.GetCenter();
            services->calculateLightProbeSamplingCoordinates(lightProbeContext, position, data.lastLightProbeTetIndex,
                                                             probes.lightProbeCoordinates);
            // The next lookup starts in the cell found.
            data.lastLightProbeTetIndex = probes.lightProbeCoordinates.tetrahedronIndex;
        }
    }

    // A record the common fill made takes the values as they are. Else bit patterns: a node without a
    // record reads exactly these values back. The node's world bounds are the record's, copied by the
    // common fill; they are compared in the record, as the node's copy may still be on its way to the
    // cache (a read of it would wait for the node's lines).
    RenderNodeRareRecord* record = node.rareRecord;
    if (record == nullptr)
    {
        const bool ownBounds = !SameBits(probes.reflectionProbeBounds, renderer.m_RendererData.transformInfo.worldAABB);
        const bool ownCoordinates = !SameBits(probes.lightProbeCoordinates, kNoLightProbeCoordinates);
        if (!ownBounds && !ownCoordinates)
            return true;
        record = MakeRareRecord(renderer.m_RendererData, allocator);
        if (record == nullptr)
        {
            ClearProbes(node);
            return false;
        }
        node.rareRecord = record;
    }
    record->reflectionProbeBounds = probes.reflectionProbeBounds;
    record->lightProbeCoordinates = probes.lightProbeCoordinates;
    return true;
}

void InitializeLightProbeContext(LightProbeContext& context)
{
    context = LightProbeContext();
    const CameraLightingServices* services = GetCameraLightingServices();
    if (services != nullptr && services->initLightProbeContext != nullptr)
        services->initLightProbeContext(context);
}

void BaseRenderer::ClearProbes(RenderNode& node)
{
    // A record the common fill made keeps its other values; its probe values go back to the defaults.
    if (RenderNodeRareRecord* record = node.rareRecord)
    {
        record->reflectionProbeBounds = node.rendererData.transformInfo.worldAABB;
        record->lightProbeCoordinates = kNoLightProbeCoordinates;
    }
    node.rendererData.reflectionProbeUsage = 0;
    node.rendererData.lightProbeUsage = 0;
    node.lightProbeProxyVolumeHandle = -1;
    node.reflectionProbeIndices[0] = -1;
}

namespace
{
// The default material's record for a slot without a usable material.
void TakeDefaultMaterial(RenderNodeMaterial& entry)
{
    Material* defaultMaterial = Material::GetDefault();
    entry.sharedMaterialData = defaultMaterial != nullptr ? defaultMaterial->AcquireSharedMaterialData() : nullptr;
    entry.customRenderQueue = -1;
}

void ReleaseNodeMaterials(RenderNode& node, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (node.materials[i].sharedMaterialData != nullptr)
            node.materials[i].sharedMaterialData->Release(kMemMaterial);
        node.materials[i].sharedMaterialData = nullptr;
    }
}
} // namespace

template<bool kJob>
bool BaseRenderer::FlattenSharedMaterialData(BaseRenderer& renderer, PerThreadPageAllocator& allocator, RenderNode& node)
{
    const int count = renderer.GetMaterialCount();
    if (count <= 0)
    {
        node.materialCount = 0;
        node.materials = nullptr;
        node.subsetIndices = nullptr;
        return true;
    }
    node.materials = static_cast<RenderNodeMaterial*>(allocator.AllocateAligned(sizeof(RenderNodeMaterial) * (size_t)count, alignof(RenderNodeMaterial)));
    node.subsetIndices = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * (size_t)count));
    if (node.materials == nullptr || node.subsetIndices == nullptr)
    {
        // Out of pages: the node draws nothing rather than writing through null.
        node.materialCount = 0;
        node.materials = nullptr;
        node.subsetIndices = nullptr;
        return !kJob;
    }
    node.materialCount = count;
    for (int i = 0; i < count; ++i)
    {
        RenderNodeMaterial& entry = node.materials[i];
        const PPtr<Material> reference = renderer.GetMaterial(i);
        Material* material = nullptr;
        if (!reference.IsNull())
        {
            if (kJob)
                material = ObjectCastIfOfClass<Material>(Object::IDToPointer(reference.GetInstanceID()));
            else
                material = reference;
        }
        if (reference.IsNull() || (!kJob && material == nullptr))
            TakeDefaultMaterial(entry);
        else
        {
            SharedMaterialData* data = nullptr;
            if (material != nullptr)
                data = kJob ? material->AcquireSharedMaterialDataFromJob() : material->AcquireSharedMaterialData();
            if (data == nullptr)
            {
                // Only the job variant gets here: the main thread has to prepare this renderer.
                ReleaseNodeMaterials(node, i);
                node.materialCount = 0;
                return false;
            }
            entry.sharedMaterialData = data;
            entry.customRenderQueue = material->GetCustomRenderQueue();
        }
        node.subsetIndices[i] = renderer.GetSubsetIndex(i);
    }
    return true;
}

template bool BaseRenderer::FlattenSharedMaterialData<false>(BaseRenderer&, PerThreadPageAllocator&, RenderNode&);
template bool BaseRenderer::FlattenSharedMaterialData<true>(BaseRenderer&, PerThreadPageAllocator&, RenderNode&);

bool FlattenRunMaterialsFromJob(const dynamic_array<PPtr<Material> >& materials, const dynamic_array<uint32_t>& subsets,
                                RenderNodeMaterial* entries, int32_t* subsetIndices, RenderNode& node,
                                RenderNodeMaterialRun& run)
{
    const int count = (int)materials.size();
    node.materials = entries;
    node.subsetIndices = subsetIndices;
    node.materialCount = count;
    for (int i = 0; i < count; ++i)
    {
        RenderNodeMaterial& entry = node.materials[i];
        const int32_t id = materials[(size_t)i].GetInstanceID();
        if (id == 0)
            TakeDefaultMaterial(entry);
        else
        {
            if (!run.looked || id != run.materialID)
            {
                run.looked = true;
                run.materialID = id;
                Material* material = ObjectCastIfOfClass<Material>(Object::IDToPointer(id));
                // The first node of the run takes its reference here, the others through the batch.
                run.data = material != nullptr ? material->AcquireSharedMaterialDataFromJob() : nullptr;
                if (run.data != nullptr)
                    run.customRenderQueue = material->GetCustomRenderQueue();
            }
            else if (run.data != nullptr)
                run.references.Count(run.data);
            if (run.data == nullptr)
            {
                // The counted references are applied before this node's are given back.
                run.references.Flush();
                ReleaseNodeMaterials(node, i);
                node.materialCount = 0;
                return false;
            }
            entry.sharedMaterialData = run.data;
            entry.customRenderQueue = run.customRenderQueue;
        }
        node.subsetIndices[i] = subsets.empty() ? i : (int)subsets[(size_t)i];
    }
    return true;
}

void BaseRenderer::ReleaseFlattenedReferences(RenderNode& node)
{
    if (node.rendererData.customProperties != nullptr)
        node.rendererData.customProperties->Release(kMemShader);
    node.rendererData.customProperties = nullptr;
    for (int m = 0; m < node.materialCount; ++m)
        if (node.materials[m].sharedMaterialData != nullptr)
            node.materials[m].sharedMaterialData->Release(kMemMaterial);
    node.materialCount = 0;
}

int BaseRenderer::FlattenToRenderQueue(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    RenderNode& node = queue.GetNode((unsigned)source.nodeIndex);
    BaseRenderer& renderer = *source.renderer;
    const TransformInfo& info = renderer.GetTransformInfo();
    if (!FlattenCommonData(renderer, info, source.lodFade, node, *source.allocator))
        return -1;
    LightProbeContext lightProbeContext;
    InitializeLightProbeContext(lightProbeContext);
    FlattenProbeData(renderer, info, lightProbeContext, node, *source.allocator);
    FlattenSharedMaterialData<false>(renderer, *source.allocator, node);
    node.batchingFlags = 0;
    node.rendererSpecificData = nullptr;
    node.cleanupCallback = nullptr;
    node.renderCallback = nullptr;
    node.renderWithLastPositionCallback = nullptr;
    node.renderMultipleCallback = nullptr;
    return source.nodeIndex;
}
