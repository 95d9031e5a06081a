#include "Runtime/Camera/Renderers/RenderNodeQueue.h"

#include <cstring>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"

const LightProbeSamplingCoordinates kNoLightProbeCoordinates;
const Vector4f kNoLightmapST(1.0f, 1.0f, 0.0f, 0.0f);

namespace
{
struct PrepareTableEntry
{
    PrepareRenderNodesFunction mainThread;
    PrepareRenderNodesFunction job;
    PrepareRenderNodesBeginFunction begin;
    PrepareRenderNodesEndFunction end;
};

PrepareTableEntry gPrepareTable[kPrepareTableSize];

unsigned TypeOfRendererAt(RenderNodeQueuePrepareThreadContext& context, unsigned index)
{
    BaseRenderer* renderer = GetRendererAtIndex(context, index);
    const unsigned type = renderer != nullptr ? (unsigned)renderer->GetRendererType() : 0u;
    return type < kPrepareTableSize ? type : 0u;
}

} // namespace

void AddRenderNodeThroughRenderer(RenderNodeQueuePrepareThreadContext& context, BaseRenderer& renderer, const SceneNode& sceneNode)
{
    RenderNodeQueuePrepareContext& shared = *context.context;
    DeprecatedSourceData source;
    source.renderer = &renderer;
    source.lodFade = LODGroupManager::CalculateLODFade(shared.lodDataArrays, sceneNode);
    source.nodeIndex = context.outputIndex;
    source.allocator = &context.allocator;
    const int written = renderer.AddAsRenderNode(*shared.queue, source);
    if (written != -1)
        context.outputIndex = written + 1;
}

namespace
{
// Renderers of types without their own job callback are all prepared on the main thread.
void DefaultJobPrepare(RenderNodeQueuePrepareThreadContext& context)
{
    const unsigned type = TypeOfRendererAt(context, context.currentIndex);
    while (context.currentIndex < (uint32_t)context.visibleList.size && TypeOfRendererAt(context, context.currentIndex) == type)
    {
        QueuePrepareNodeToMainThread(context);
        ++context.currentIndex;
    }
}

void DefaultMainThreadPrepare(RenderNodeQueuePrepareThreadContext& context)
{
    RenderNodeQueuePrepareContext& shared = *context.context;
    const unsigned type = TypeOfRendererAt(context, context.currentIndex);
    while (context.currentIndex < (uint32_t)context.visibleList.size && TypeOfRendererAt(context, context.currentIndex) == type)
    {
        BaseRenderer* renderer = GetRendererAtIndex(context, context.currentIndex);
        ++context.currentIndex;
        if (renderer == nullptr)
            continue;
        const SceneNode& sceneNode = context.cullData.nodes[context.visibleList.indices[context.currentIndex - 1]];
        if ((shared.flags & kExtractShadowCastersOnly) != 0 && renderer->GetRendererData().castShadows == 0)
            continue;
        AddRenderNodeThroughRenderer(context, *renderer, sceneNode);
    }
}

// Walks a prepare callback over [currentIndex, visibleList.size), one run of a type at a time.
void RunPrepareCallbacks(RenderNodeQueuePrepareThreadContext& context, const PrepareRenderNodesFunction* table)
{
    while (context.currentIndex < (uint32_t)context.visibleList.size)
    {
        const uint32_t before = context.currentIndex;
        table[TypeOfRendererAt(context, context.currentIndex)](context);
        // A callback must handle at least the renderer it was called for.
        if (context.currentIndex == before)
            ++context.currentIndex;
    }
}

void PointContextAtList(RenderNodeQueuePrepareThreadContext& context, int list)
{
    RenderNodeQueuePrepareContext& shared = *context.context;
    context.listIndex = list;
    context.visibleList = shared.cullingOutput->visible[list];
    context.cullData = shared.cullData[list];
}

void ExtractionJob(void* userData, unsigned jobIndex)
{
    RenderNodeQueuePrepareContext& shared = *static_cast<RenderNodeQueuePrepareContext*>(userData);
    RenderNodeQueuePrepareThreadContext& context = shared.threadContexts[jobIndex];
    PrepareRenderNodesFunction table[kPrepareTableSize];
    for (int i = 0; i < kPrepareTableSize; ++i)
        table[i] = gPrepareTable[i].mainThread != nullptr && gPrepareTable[i].job != nullptr ? gPrepareTable[i].job
                                                                                            : &DefaultJobPrepare;
    const BlockRange& range = shared.ranges[jobIndex];
    uint32_t position = range.startIndex;
    const uint32_t end = range.startIndex + range.rangeSize;
    uint32_t earlier = 0;
    for (int list = 0; list < kVisibleListCount && position < end; ++list)
    {
        const uint32_t size = (uint32_t)shared.cullingOutput->visible[list].size;
        if (size != 0 && position < earlier + size)
        {
            PointContextAtList(context, list);
            context.currentIndex = position - earlier;
            context.visibleList.size = (int32_t)(size < end - earlier ? size : end - earlier);
            RunPrepareCallbacks(context, table);
            position = earlier + (uint32_t)context.visibleList.size;
        }
        earlier += size;
    }
}

// Whether the last live node of a job (a donor's, moved away) is in its held ranges, which then end
// before it: every range lies below the job's live nodes' end, so it can only be the last range's end.
bool MoveOutLastHeldNode(dynamic_array<RenderNodeRange>& ranges, unsigned node)
{
    if (ranges.empty() || ranges.back().end != node + 1)
        return false;
    if (--ranges.back().end == ranges.back().first)
        ranges.pop_back();
    return true;
}

// Each job wrote its nodes from its range start; the gaps close by moving nodes down from the end.
void ExtractionCombine(void* userData)
{
    RenderNodeQueuePrepareContext& shared = *static_cast<RenderNodeQueuePrepareContext*>(userData);
    RenderNode* nodes = shared.queue->GetNodesInternal().data();
    const int jobs = shared.jobCount;
    int produced[kMaxExtractionJobs];
    for (int j = 0; j < jobs; ++j)
        produced[j] = shared.threadContexts[j].outputIndex - (int)shared.ranges[j].startIndex;
    bool laterNodesLeft = true;
    for (int j = 0; j + 1 < jobs && laterNodesLeft; ++j)
    {
        while ((int)shared.ranges[j].startIndex + produced[j] < (int)shared.ranges[j + 1].startIndex)
        {
            int donor = -1;
            for (int k = jobs - 1; k > j && donor == -1; --k)
                if (produced[k] > 0)
                    donor = k;
            if (donor == -1)
            {
                laterNodesLeft = false;
                break;
            }
            --produced[donor];
            const unsigned from = shared.ranges[donor].startIndex + (unsigned)produced[donor];
            const unsigned to = shared.ranges[j].startIndex + (unsigned)produced[j];
            nodes[to] = nodes[from];
            ++produced[j];
            // A moved node's references stay written down: its place is skipped instead.
            if (MoveOutLastHeldNode(shared.threadContexts[donor].heldRanges, from))
                MarkNodesWithReferencesHeld(shared.threadContexts[j], to, to + 1);
        }
    }
    int count = 0;
    for (int j = jobs - 1; j >= 0; --j)
        if (produced[j] > 0)
        {
            count = (int)shared.ranges[j].startIndex + produced[j];
            break;
        }
    shared.queue->SetNodeCount(count);
}

void RunEndCallbacks(RenderNodeQueuePrepareContext& context)
{
    for (int i = 0; i < kPrepareTableSize; ++i)
        if (gPrepareTable[i].end != nullptr)
            gPrepareTable[i].end(context.typeUserData[i]);
}

void RunBeginCallbacks(RenderNodeQueuePrepareContext& context)
{
    for (int i = 0; i < kPrepareTableSize; ++i)
        context.typeUserData[i] = gPrepareTable[i].begin != nullptr ? gPrepareTable[i].begin() : nullptr;
}

// The node array of a frame with many renderers is megabytes. Freed, the C library hands a block
// that large back to the kernel, and the next frame pays a fresh zeroed page for every 4 KB of
// nodes it writes (a tenth of the main thread at 10,000 renderers). So an array of at least
// kKeptNodeArrayMinimum nodes is made under a label of its own and kept for the next queue when its
// queue is done: one array, the largest given back; shut-down frees it.
const size_t kKeptNodeArrayMinimum = 256 * 1024 / sizeof(RenderNode);
const MemLabelIdentifier kKeptNodeArrayLabel = kMemRenderer;
Mutex gKeptNodesMutex;
dynamic_array<RenderNode> gKeptNodes(kKeptNodeArrayLabel);

void FreeKeptNodeArrayAtCleanup(void*)
{
    FreeKeptRenderNodeArray();
}

RegisterRuntimeInitializeAndCleanup gKeptNodeArrayRegistration(nullptr, &FreeKeptNodeArrayAtCleanup);

// Sizes an empty queue's array for count nodes, from the kept array when the count is large.
void ResizeEmptyNodeArray(dynamic_array<RenderNode>& nodes, size_t count)
{
    if (nodes.empty() && nodes.capacity() < count && count >= kKeptNodeArrayMinimum)
    {
        nodes.clear();
        {
            Mutex::AutoLock lock(gKeptNodesMutex);
            nodes.swap(gKeptNodes);
        }
        gKeptNodes.set_memory_label(kKeptNodeArrayLabel);
        nodes.set_memory_label(kKeptNodeArrayLabel);
    }
    nodes.resize_uninitialized(count);
}

// Frees a cleaned-up queue's array, or keeps it for the next queue; the queue's own label returns.
void ReleaseNodeArray(dynamic_array<RenderNode>& nodes, MemLabelIdentifier queueLabel)
{
    if (nodes.get_memory_label() == kKeptNodeArrayLabel && nodes.owns_data())
    {
        nodes.resize_uninitialized(0);
        Mutex::AutoLock lock(gKeptNodesMutex);
        if (nodes.capacity() > gKeptNodes.capacity())
            nodes.swap(gKeptNodes);
    }
    nodes.clear();
    nodes.set_memory_label(queueLabel);
}
} // namespace

void FreeKeptRenderNodeArray()
{
    Mutex::AutoLock lock(gKeptNodesMutex);
    gKeptNodes.clear();
}

// ---- queue ---------------------------------------------------------------------------------------

RenderNodeQueue::RenderNodeQueue(MemLabelIdentifier label)
    : m_Nodes(label), m_HeldReferences(label), m_HeldRanges(label), m_PageAllocator("RenderNodeQueue", label), m_NodeCount(0),
      m_ProjectorNodeCount(0)
{
}

RenderNodeQueue::~RenderNodeQueue()
{
    Cleanup();
}

namespace
{
struct CleanupRunEntry
{
    RenderNodeCleanupCallback perNode;
    RenderNodeCleanupRunCallback run;
};

const int kCleanupRunTableSize = 4;
CleanupRunEntry gCleanupRunTable[kCleanupRunTableSize];

RenderNodeCleanupRunCallback FindCleanupRun(RenderNodeCleanupCallback perNode)
{
    for (int i = 0; i < kCleanupRunTableSize; ++i)
        if (gCleanupRunTable[i].perNode == perNode)
            return gCleanupRunTable[i].run;
    return nullptr;
}

// The lines of a node that its clean-up reads, asked for ahead of it: the array is long past the
// caches by the time the frame is over.
inline __attribute__((always_inline)) void PrefetchNodeForCleanup(const RenderNode& node)
{
    __builtin_prefetch(&node.rendererData.customProperties);
    __builtin_prefetch(&node.materialCount);
    __builtin_prefetch(&node.materials);
    __builtin_prefetch(&node.rendererSpecificData);
    __builtin_prefetch(&node.cleanupCallback);
}

// The property sheet a node gives back, asked for once the node's own line has arrived: every
// renderer holds a sheet of its own, as cold as the node.
inline __attribute__((always_inline)) void PrefetchNodeSheet(const RenderNode& node)
{
    if (const ShaderPropertySheet* sheet = node.rendererData.customProperties)
        __builtin_prefetch(sheet, 1);
}

// Runs handed to a run callback are cut to this length, so that the queue's own pass over the same
// nodes right after still finds them in the cache.
const size_t kCleanupRunLength = 64;
const size_t kCleanupLookAhead = 8;
const size_t kCleanupSheetLookAhead = 4;
} // namespace

void RegisterRenderNodeCleanupRunCallback(RenderNodeCleanupCallback perNode, RenderNodeCleanupRunCallback run)
{
    if (perNode == nullptr)
        return;
    for (int i = 0; i < kCleanupRunTableSize; ++i)
        if (gCleanupRunTable[i].perNode == perNode)
        {
            gCleanupRunTable[i].run = run;
            if (run == nullptr)
                gCleanupRunTable[i].perNode = nullptr;
            return;
        }
    if (run == nullptr)
        return;
    for (int i = 0; i < kCleanupRunTableSize; ++i)
        if (gCleanupRunTable[i].perNode == nullptr)
        {
            gCleanupRunTable[i] = CleanupRunEntry{perNode, run};
            return;
        }
}

// The nodes [begin, end): their clean-up callbacks, then what the queue took for each (property
// sheet and material references). The nodes are left as they are: the array is freed right after.
void RenderNodeQueue::CleanupNodes(size_t begin, size_t end, RenderNodeReleaseBatch& sheets, RenderNodeReleaseBatch& materials)
{
    RenderNode* nodes = m_Nodes.data();
    for (size_t p = begin; p < begin + kCleanupLookAhead && p < end; ++p)
        PrefetchNodeForCleanup(nodes[p]);
    for (size_t p = begin; p < begin + kCleanupSheetLookAhead && p < end; ++p)
        PrefetchNodeSheet(nodes[p]);
    size_t i = begin;
    while (i < end)
    {
        const RenderNodeCleanupCallback callback = nodes[i].cleanupCallback;
        size_t runEnd = i + 1;
        if (callback != nullptr)
        {
            RenderNodeCleanupRunCallback run = FindCleanupRun(callback);
            if (run != nullptr)
            {
                const size_t limit = end - i < kCleanupRunLength ? end : i + kCleanupRunLength;
                while (runEnd < limit && nodes[runEnd].cleanupCallback == callback)
                {
                    if (runEnd + kCleanupLookAhead < end)
                        PrefetchNodeForCleanup(nodes[runEnd + kCleanupLookAhead]);
                    ++runEnd;
                }
                run(*this, (unsigned)i, (unsigned)(runEnd - i));
            }
            else
                callback(*this, (unsigned)i);
        }
        for (; i < runEnd; ++i)
        {
            if (i + kCleanupLookAhead < end)
                PrefetchNodeForCleanup(nodes[i + kCleanupLookAhead]);
            if (i + kCleanupSheetLookAhead < end)
                PrefetchNodeSheet(nodes[i + kCleanupSheetLookAhead]);
            CountNodeSheetAndMaterials(nodes[i], sheets, materials);
        }
    }
}

void RenderNodeQueue::Cleanup()
{
    // References go back a run of equal records at a time: each record is released as often as the
    // nodes took it, in one atomic step per run.
    RenderNodeReleaseBatch sheets(kMemShader);
    RenderNodeReleaseBatch materials(kMemMaterial);
    const size_t count = m_Nodes.size();
    size_t begin = 0;
    for (const RenderNodeRange& range : m_HeldRanges)
    {
        const size_t first = range.first < count ? range.first : count;
        if (first > begin)
            CleanupNodes(begin, first, sheets, materials);
        if (range.end > begin)
            begin = range.end < count ? range.end : count;
    }
    if (begin < count)
        CleanupNodes(begin, count, sheets, materials);
    sheets.Flush();
    materials.Flush();
    for (const RenderNodeHeldReference& held : m_HeldReferences)
        held.object->ReleaseRefs(held.count, held.label);
    m_HeldReferences.resize_uninitialized(0);
    m_HeldRanges.resize_uninitialized(0);
    ReleaseNodeArray(m_Nodes, m_PageAllocator.GetLabel());
    // A reused queue must not report nodes its empty array no longer holds.
    m_NodeCount = 0;
    m_ProjectorNodeCount = 0;
}

void RenderNodeQueue::EraseNode(unsigned index)
{
    if (index >= m_Nodes.size())
        return;
    m_Nodes.erase(m_Nodes.begin() + index);
    --m_NodeCount;
    for (RenderNodeRange& range : m_HeldRanges)
    {
        if (index < range.first)
            --range.first;
        if (index < range.end)
            --range.end;
    }
}

void RenderNodeQueue::AddHeldReferences(const dynamic_array<RenderNodeHeldReference>& references,
                                        const dynamic_array<RenderNodeRange>& ranges)
{
    for (const RenderNodeHeldReference& held : references)
        m_HeldReferences.push_back(held);
    for (const RenderNodeRange& range : ranges)
    {
        if (range.first >= range.end)
            continue;
        // Kept in order: the clean-up walks the gaps between them.
        size_t at = m_HeldRanges.size();
        while (at > 0 && m_HeldRanges[at - 1].first > range.first)
            --at;
        m_HeldRanges.insert(m_HeldRanges.begin() + at, &range, &range + 1);
    }
}

unsigned RenderNodeQueue::AddSpaceForExtraNodes(unsigned n)
{
    const unsigned first = (unsigned)m_Nodes.size();
    m_Nodes.resize_uninitialized(first + n);
    return first;
}

RenderNodeQueuePrepareThreadContext::RenderNodeQueuePrepareThreadContext()
    : outputNodes(nullptr), outputIndex(0), listIndex(0), currentIndex(0), mainThreadIntegration(kMemTempJobAlloc),
      heldReferences(kMemTempJobAlloc), heldRanges(kMemTempJobAlloc), context(nullptr)
{
}

RenderNodeQueuePrepareContext::RenderNodeQueuePrepareContext()
    : queue(nullptr), nodeCountAtBegin(0), cullData(nullptr), cullingOutput(nullptr), lodDataArrays(nullptr), jobCount(0),
      flags(0)
{
    for (int i = 0; i < kPrepareTableSize; ++i)
        typeUserData[i] = nullptr;
    for (int i = 0; i < kMaxExtractionJobs; ++i)
        ranges[i] = BlockRange();
}

void RegisterPrepareRenderNodesCallback(int rendererType, PrepareRenderNodesFunction mainThreadPrepare,
                                        PrepareRenderNodesFunction jobPrepare, PrepareRenderNodesBeginFunction begin,
                                        PrepareRenderNodesEndFunction end)
{
    if (rendererType < 0 || rendererType >= kPrepareTableSize)
        return;
    gPrepareTable[rendererType] = PrepareTableEntry{mainThreadPrepare, jobPrepare, begin, end};
}

BaseRenderer* GetRendererAtIndex(RenderNodeQueuePrepareThreadContext& context, unsigned index)
{
    const int32_t position = context.visibleList.indices[index];
    if (context.cullData.nodes == nullptr || position < 0 || (uint32_t)position >= context.cullData.rendererCount)
        return nullptr;
    // A node whose removal waits for the camera's end: a script may have destroyed its renderer
    // during this cull or render.
    const SceneNode& node = context.cullData.nodes[position];
    return node.disable ? nullptr : node.renderer;
}

void MarkNodesWithReferencesHeld(RenderNodeQueuePrepareThreadContext& context, unsigned first, unsigned end)
{
    if (first >= end)
        return;
    dynamic_array<RenderNodeRange>& ranges = context.heldRanges;
    if (!ranges.empty() && ranges.back().end == first)
        ranges.back().end = end;
    else
        ranges.push_back(RenderNodeRange{first, end});
}

void QueuePrepareNodeToMainThread(RenderNodeQueuePrepareThreadContext& context)
{
    dynamic_array<MainThreadIntegrationInfo>& deferred = context.mainThreadIntegration;
    if (deferred.size() == deferred.capacity())
        deferred.reserve(deferred.capacity() == 0 ? 1 : deferred.capacity() * 2);
    MainThreadIntegrationInfo info;
    info.listIndex = context.listIndex;
    info.position = context.currentIndex;
    deferred.push_back(info);
}

// ---- extraction ----------------------------------------------------------------------------------

namespace
{
unsigned ProjectorNodeRoom(uint32_t flags)
{
    const CameraLightingServices* lighting = GetCameraLightingServices();
    RenderManager* manager = GetRenderManagerPtr();
    if ((flags & kExtractProjectors) == 0 || lighting == nullptr || lighting->prepareProjectorRenderNode == nullptr ||
        manager == nullptr)
        return 0;
    return (unsigned)manager->GetProjectors().size();
}

// The projectors' nodes from firstNode on, in the order of their queues; the array has room for one
// per listed projector (the list cannot change between the extraction's start and end).
int PrepareProjectorNodes(RenderNodeQueue& queue, unsigned firstNode, uint32_t flags)
{
    if (ProjectorNodeRoom(flags) == 0)
        return 0;
    const CameraLightingServices* lighting = GetCameraLightingServices();
    PerThreadPageAllocator allocator(queue.GetPageAllocator());
    unsigned next = firstNode;
    for (const auto& entry : GetRenderManager().GetProjectors())
        if (next < queue.GetArraySize() && lighting->prepareProjectorRenderNode(entry.first, next, entry.second, queue, allocator))
            ++next;
    return (int)(next - firstNode);
}
} // namespace

RenderNodeQueuePrepareContext* BeginRenderQueueExtraction(RenderNodeQueue& queue, const RendererCullData* cullData,
                                                          const CullingOutput& output, const LODDataArray* lodDataArrays,
                                                          uint32_t flags)
{
    unsigned total = 0;
    for (int i = 0; i < kVisibleListCount; ++i)
        total += (unsigned)output.visible[i].size;
    if (total == 0)
        return nullptr;

    RenderNodeQueuePrepareContext* context = OSTRA_NEW(RenderNodeQueuePrepareContext, kMemTempJobAlloc)();
    RunBeginCallbacks(*context);
    context->flags = flags;
    context->cullData = cullData;
    context->cullingOutput = &output;
    context->queue = &queue;
    context->lodDataArrays = lodDataArrays;
    // Room for one node per listed projector behind the renderer nodes.
    const unsigned extra = ProjectorNodeRoom(flags);
    if (queue.GetNodesInternal().empty())
        ResizeEmptyNodeArray(queue.GetNodesInternal(), total + extra);
    else
        queue.GetNodesInternal().resize_uninitialized(total + extra);

    context->jobCount = (int)ConfigureCullingBlockRanges(context->ranges, total, kMinRenderersPerExtractionJob);
    InitializeLightProbeContext(context->lightProbeContext);
    for (int j = 0; j < context->jobCount; ++j)
    {
        RenderNodeQueuePrepareThreadContext& thread = context->threadContexts[j];
        thread.outputNodes = queue.GetNodesInternal().data();
        thread.outputIndex = (int32_t)context->ranges[j].startIndex;
        thread.allocator.Initialize(queue.GetPageAllocator());
        thread.currentIndex = 0;
        thread.context = context;
    }
    context->nodeCountAtBegin = (int32_t)queue.GetNodeCount();
    queue.ForgetHeldRanges();
    ScheduleJobForEachInternal(context->fence, &ExtractionJob, context, (unsigned)context->jobCount, &ExtractionCombine);
    return context;
}

RenderNodeQueuePrepareContext* BeginRenderQueueExtraction(RenderNodeQueue& queue, const CullResults& results, uint32_t flags)
{
    return BeginRenderQueueExtraction(queue, results.sceneCullParameters.renderers, results.sceneCullingOutput,
                                      results.lodDataArrays.data(), flags);
}

bool EndRenderQueueExtraction(RenderNodeQueuePrepareContext* context)
{
    if (context == nullptr)
        return false;
    SyncFence(context->fence);
    PrepareRenderNodesFunction table[kPrepareTableSize];
    for (int i = 0; i < kPrepareTableSize; ++i)
        table[i] = gPrepareTable[i].mainThread != nullptr ? gPrepareTable[i].mainThread : &DefaultMainThreadPrepare;

    RenderNodeQueue& queue = *context->queue;
    int next = (int)queue.GetNodeCount();
    for (int j = 0; j < context->jobCount; ++j)
    {
        RenderNodeQueuePrepareThreadContext& thread = context->threadContexts[j];
        for (size_t d = 0; d < thread.mainThreadIntegration.size(); ++d)
        {
            const MainThreadIntegrationInfo& info = thread.mainThreadIntegration[d];
            PointContextAtList(thread, info.listIndex);
            thread.currentIndex = info.position;
            thread.visibleList.size = (int32_t)info.position + 1;
            thread.outputIndex = next;
            table[TypeOfRendererAt(thread, thread.currentIndex)](thread);
            next = thread.outputIndex;
        }
    }
    queue.SetNodeCount(next);
    for (int j = 0; j < context->jobCount; ++j)
        queue.AddHeldReferences(context->threadContexts[j].heldReferences, context->threadContexts[j].heldRanges);
    const int projectorNodes = PrepareProjectorNodes(queue, (unsigned)next, context->flags);
    queue.SetProjectorNodeCount(projectorNodes);
    queue.GetNodesInternal().resize_uninitialized((size_t)(next + projectorNodes));
    RunEndCallbacks(*context);
    const bool changed = (int)(queue.GetNodeCount() + queue.GetProjectorNodeCount()) != context->nodeCountAtBegin;
    OSTRA_DELETE(context, kMemTempJobAlloc);
    return changed;
}

bool ExtractRenderNodeQueue(const CullResults& results, uint32_t flags, RenderNodeQueue& queue)
{
    return EndRenderQueueExtraction(BeginRenderQueueExtraction(queue, results, flags));
}

void AddRenderersToRenderNodeQueue(BaseRenderer** renderers, unsigned count, RenderNodeQueue& queue)
{
    RenderNodeQueuePrepareContext* context = OSTRA_NEW(RenderNodeQueuePrepareContext, kMemTempJobAlloc)();
    RunBeginCallbacks(*context);
    PerThreadPageAllocator allocator(queue.GetPageAllocator());
    dynamic_array<RenderNode>& nodes = queue.GetNodesInternal();
    nodes.resize_uninitialized(nodes.size() + count);
    int nodeIndex = (int)queue.GetNodeCount();
    for (unsigned i = 0; i < count; ++i)
    {
        BaseRenderer* renderer = renderers[i];
        renderer->RendererCullingCallback();
        DeprecatedSourceData source;
        source.renderer = renderer;
        source.lodFade = LODGroupManager::kLODFadeDisabled;
        source.nodeIndex = nodeIndex;
        source.allocator = &allocator;
        const int written = renderer->AddAsRenderNode(queue, source);
        if (written != -1)
            nodeIndex = written + 1;
    }
    queue.SetNodeCount(nodeIndex);
    if ((size_t)nodeIndex < nodes.size())
        nodes.resize_uninitialized((size_t)nodeIndex);
    RunEndCallbacks(*context);
    OSTRA_DELETE(context, kMemTempJobAlloc);
}
