#pragma once
// The render loops never look at renderers: after culling every visible renderer is flattened into
// one fixed-size render node (matrices, bounds, sorting data, lightmap and probe data, referenced
// material data, per-type draw callbacks and data). The queue is the flat node array plus a page
// allocator for the variable-size data nodes point to. Extraction fills a queue from a culling
// result in range jobs over the concatenated visible lists; each renderer type may supply a prepare
// callback that runs inside the jobs, anything that cannot be prepared there is deferred to a
// main-thread pass, and projectors follow as extra nodes.
#include <cstdint>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Foundation/Memory/AtomicPageAllocator.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

class ChannelAssigns;
class Material;
class RenderNodeQueue;
class SharedMaterialData;
struct CullResults;
struct LODDataArray;
struct RenderMultipleData;
struct RenderNodeQueuePrepareContext;
struct RenderNodeQueuePrepareThreadContext;

// One referenced material of a node.
struct RenderNodeMaterial
{
    SharedMaterialData* sharedMaterialData; // one reference held
    int32_t customRenderQueue;              // -1 none
};

typedef void (*RenderNodeCallback)(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels,
                                   int subMeshIndex);
typedef void (*RenderNodeMultipleCallback)(const RenderNodeQueue& queue, const RenderMultipleData& data,
                                           const ChannelAssigns& channels);
typedef void (*RenderNodeCleanupCallback)(RenderNodeQueue& queue, unsigned nodeIndex);
// Does for count consecutive nodes from firstNode what their common clean-up callback does for each.
typedef void (*RenderNodeCleanupRunCallback)(RenderNodeQueue& queue, unsigned firstNode, unsigned count);

// References that a run of nodes takes on shared records, or gives back: counted while consecutive
// nodes name the same record and applied in one atomic step when the record changes and at Flush.
// Neighbouring renderers mostly share their mesh and material, and an atomic step per node costs
// more than the rest of the node's copy. The holder of the record must keep it alive until the flush.
template<class Step>
class RenderNodeReferenceRun
{
public:
    RenderNodeReferenceRun() : m_Object(nullptr), m_Count(0) {}
    explicit RenderNodeReferenceRun(const Step& step) : m_Object(nullptr), m_Count(0), m_Step(step) {}
    ~RenderNodeReferenceRun() { Flush(); }
    void Count(const ThreadSharedObject* object)
    {
        if (object != m_Object)
        {
            Flush();
            m_Object = object;
        }
        ++m_Count;
    }
    // The record is forgotten too: after its last reference is given back it may be gone.
    void Flush()
    {
        if (m_Count != 0)
            m_Step(*m_Object, m_Count);
        m_Count = 0;
        m_Object = nullptr;
    }

private:
    RenderNodeReferenceRun(const RenderNodeReferenceRun&) = delete;
    RenderNodeReferenceRun& operator=(const RenderNodeReferenceRun&) = delete;

    const ThreadSharedObject* m_Object;
    int32_t m_Count;
    Step m_Step;
};

struct TakeRecordReferences
{
    void operator()(const ThreadSharedObject& object, int32_t count) const { object.AddRefs(count); }
};
struct GiveBackRecordReferences
{
    GiveBackRecordReferences(MemLabelIdentifier l) : label(l) {}
    void operator()(const ThreadSharedObject& object, int32_t count) const { object.ReleaseRefs(count, label); }
    MemLabelIdentifier label;
};
typedef RenderNodeReferenceRun<TakeRecordReferences> RenderNodeReferenceBatch;
typedef RenderNodeReferenceRun<GiveBackRecordReferences> RenderNodeReleaseBatch;

// count references that nodes of a queue hold on a shared record, written down when the nodes were
// made, so that the queue's clean-up gives them back without reading those nodes again (at 10,000
// nodes that walk costs more than all the rest of the clean-up).
struct RenderNodeHeldReference
{
    const ThreadSharedObject* object;
    int32_t count;
    MemLabelIdentifier label;
};

// Nodes [first, end) of a queue.
struct RenderNodeRange
{
    uint32_t first;
    uint32_t end;
};

// Writes the counted references down instead of giving them back.
struct RecordHeldReferences
{
    RecordHeldReferences(dynamic_array<RenderNodeHeldReference>& l, MemLabelIdentifier lab) : list(&l), label(lab) {}
    void operator()(const ThreadSharedObject& object, int32_t count) const
    {
        list->push_back(RenderNodeHeldReference{&object, count, label});
    }
    dynamic_array<RenderNodeHeldReference>* list;
    MemLabelIdentifier label;
};
typedef RenderNodeReferenceRun<RecordHeldReferences> RenderNodeHeldReferenceRun;

// The material look-up of a run of job-prepared nodes: neighbouring renderers mostly name the same
// material, so it is looked up once per run of equal ones and its references taken in one step at the
// run's end (Flush of `references`). Nothing a job reads changes while it runs.
struct RenderNodeMaterialRun
{
    bool looked = false;
    int32_t materialID = 0;
    SharedMaterialData* data = nullptr; // null: only the main thread can take it
    int32_t customRenderQueue = -1;
    RenderNodeReferenceBatch references;
};

// The page memory of one job-prepared node in one piece: its renderer's record, then its material
// entries and subset indices.
template<class Record>
struct RenderNodeBlock
{
    Record* data;
    RenderNodeMaterial* materials; // null without materials
    int32_t* subsetIndices;        // null without materials
};

template<class Record>
bool AllocateRenderNodeBlock(PerThreadPageAllocator& allocator, size_t materialCount, RenderNodeBlock<Record>& block)
{
    static_assert(sizeof(Record) % alignof(RenderNodeMaterial) == 0, "the entries follow the record aligned");
    static_assert(sizeof(RenderNodeMaterial) % alignof(int32_t) == 0, "the subset indices follow the entries aligned");
    const size_t alignment = alignof(Record) > alignof(RenderNodeMaterial) ? alignof(Record) : alignof(RenderNodeMaterial);
    char* bytes = static_cast<char*>(
        allocator.AllocateAligned(sizeof(Record) + materialCount * (sizeof(RenderNodeMaterial) + sizeof(int32_t)), alignment));
    if (bytes == nullptr)
        return false;
    block.data = reinterpret_cast<Record*>(bytes);
    bytes += sizeof(Record);
    block.materials = materialCount != 0 ? reinterpret_cast<RenderNodeMaterial*>(bytes) : nullptr;
    block.subsetIndices = materialCount != 0 ? reinterpret_cast<int32_t*>(bytes + materialCount * sizeof(RenderNodeMaterial)) : nullptr;
    return true;
}

// BaseRenderer::FlattenSharedMaterialData<true> into entries and subset indices the caller allocated
// (one of each a material), with the run's look-up. False: a material needs the main thread; the
// node then holds no material reference.
bool FlattenRunMaterialsFromJob(const dynamic_array<PPtr<Material> >& materials, const dynamic_array<uint32_t>& subsets,
                                RenderNodeMaterial* entries, int32_t* subsetIndices, RenderNode& node,
                                RenderNodeMaterialRun& run);

enum RenderNodeKind
{
    kRenderNodeRenderer = 0,
    kRenderNodeProjector = 1
};

enum BatchingFlags
{
    kBatchingFlagMultiNode = 1 << 0,       // the node may join a multi-node batch
    kBatchingFlagNotStaticBatched = 1 << 1 // a mesh node whose staticBatchIndex is 0
};

// What few nodes read, kept out of the node: the box reflection probes are chosen against when it is
// not the node's world bounds (an anchor), the light-probe coordinates when a cell or an explicit
// probe was found, the lightmap scale and offset of a lightmapped renderer, the probe a renderer names
// explicitly, and the previous world matrix in a frame that draws motion vectors. Page memory, made by
// the common fill for a lightmapped renderer, an explicit probe or a previous matrix and by the probe fill for probe values other than the defaults; a
// record holds all four, each the default where its fill had nothing else. A node without one reads
// the defaults (see the getters below), so a frame without any of these writes none of it.
struct RenderNodeRareRecord
{
    AABB reflectionProbeBounds;
    LightProbeSamplingCoordinates lightProbeCoordinates;
    Vector4f lightmapST[kLightmapTypeCount]; // the renderer's
    Matrix4x4f prevWorldMatrix;
    int32_t explicitLightProbeIndex; // the renderer's lastLightProbeTetIndex when it names its probe
};

// Four cache lines, aligned to them in the node array: a node never shares a line with its
// neighbours, and the extraction's writes of one node never split across more lines than it has.
struct alignas(64) RenderNode
{
    RenderNodeRendererData rendererData; // copy of the renderer's; customProperties holds one reference
    uint16_t nodeKind;                   // RenderNodeKind
    uint16_t batchingFlags;              // BatchingFlags
    int32_t layer;
    int32_t materialCount;
    uint32_t meshID;
    uint32_t staticBatchIndex;
    float lodFade;
    float sortingFudge;
    uint32_t customPropertiesHash[2];
    int16_t lightProbeProxyVolumeHandle;
    uint16_t sortingSubOrder;
    int16_t reflectionProbeIndices[2];
    int32_t rendererInstanceID; // the renderer component (types 1-8), else 0
    // Null: the defaults of every rare value (see GetReflectionProbeBounds).
    RenderNodeRareRecord* rareRecord; // page memory
    RenderNodeMaterial* materials; // page memory
    int32_t* subsetIndices;        // page memory
    void* rendererSpecificData;    // page memory (a mesh's per-draw data)
    RenderNodeCallback renderCallback;
    RenderNodeCallback renderWithLastPositionCallback; // null: the ordinary path
    RenderNodeMultipleCallback renderMultipleCallback;
    RenderNodeCleanupCallback cleanupCallback;
    BaseRenderer* renderer;
};
static_assert(sizeof(RenderNode) == 256, "a node is four cache lines, 32-bit and 64-bit alike");
static_assert(alignof(RenderNode) == 64, "nodes start on a cache line");

// Light-probe coordinates that name no cell and no probe: what a node without a rare record reads.
extern const LightProbeSamplingCoordinates kNoLightProbeCoordinates;
// The lightmap scale and offset a node without a rare record reads.
extern const Vector4f kNoLightmapST;

inline const AABB& GetReflectionProbeBounds(const RenderNode& node)
{
    return node.rareRecord != nullptr ? node.rareRecord->reflectionProbeBounds : node.rendererData.transformInfo.worldAABB;
}

inline const LightProbeSamplingCoordinates& GetLightProbeCoordinates(const RenderNode& node)
{
    return node.rareRecord != nullptr ? node.rareRecord->lightProbeCoordinates : kNoLightProbeCoordinates;
}

inline const Vector4f& GetLightmapST(const RenderNode& node, LightmapType type)
{
    return node.rareRecord != nullptr ? node.rareRecord->lightmapST[type] : kNoLightmapST;
}

// A renderer's explicit probe, as the node's record took it (-1 without one: no probe named).
inline int32_t GetExplicitLightProbeIndex(const RenderNode& node)
{
    return node.rareRecord != nullptr ? node.rareRecord->explicitLightProbeIndex : -1;
}

// The node's world matrix when it has no record: it has not moved.
inline const Matrix4x4f& GetPreviousWorldMatrix(const RenderNode& node)
{
    return node.rareRecord != nullptr ? node.rareRecord->prevWorldMatrix : node.rendererData.transformInfo.worldMatrix;
}

// Bits of an extraction.
enum ExtractionFlags
{
    kExtractProjectors = 1,
    kExtractProbeData = 2,
    kExtractShadowCastersOnly = 4,
    // The nodes of mesh renderers a job prepares carry the previous world matrix; without it they
    // draw no motion vectors of their own.
    kExtractPreviousMatrices = 8
};

// What the queue itself releases for a node, counted into runs: its property sheet and its
// materials' shared data.
template<class Run>
inline void CountNodeSheetAndMaterials(const RenderNode& node, Run& sheets, Run& materials)
{
    if (node.rendererData.customProperties != nullptr)
        sheets.Count(node.rendererData.customProperties);
    for (int m = 0; m < node.materialCount; ++m)
        if (node.materials[m].sharedMaterialData != nullptr)
            materials.Count(node.materials[m].sharedMaterialData);
}

class RenderNodeQueue
{
public:
    typedef RenderNode Node;

    explicit RenderNodeQueue(MemLabelIdentifier label);
    ~RenderNodeQueue();

    // Releases what every node of the array holds (clean-up callback, property sheet, material
    // data), then frees the array; the counts and the pages stay. Nodes an extraction job wrote its
    // references down for (see MarkNodesWithReferencesHeld) are not visited: the list is given back.
    void Cleanup();
    // Moves the later nodes down by one; releases nothing (a node whose references were written
    // down still has them given back by the clean-up).
    void EraseNode(unsigned index);
    // Grows the array by n; the first new index.
    unsigned AddSpaceForExtraNodes(unsigned n);

    Node& GetNode(unsigned index) { return m_Nodes[index]; }
    const Node& GetNode(unsigned index) const { return m_Nodes[index]; }
    unsigned GetNodeCount() const { return (unsigned)m_NodeCount; }
    unsigned GetProjectorNodeCount() const { return (unsigned)m_ProjectorNodeCount; }
    unsigned GetArraySize() const { return (unsigned)m_Nodes.size(); }

    dynamic_array<Node>& GetNodesInternal() { return m_Nodes; }
    AtomicPageAllocator& GetPageAllocator() { return m_PageAllocator; }
    void SetNodeCount(int count) { m_NodeCount = count; }
    void SetProjectorNodeCount(int count) { m_ProjectorNodeCount = count; }

    // Hands the clean-up references the nodes of `ranges` hold, and only those: it gives back
    // `references` and skips those nodes. Ranges are disjoint.
    void AddHeldReferences(const dynamic_array<RenderNodeHeldReference>& references, const dynamic_array<RenderNodeRange>& ranges);
    // The nodes of a new extraction replace the array's: their ranges no longer hold (what was
    // written down is still given back).
    void ForgetHeldRanges() { m_HeldRanges.resize_uninitialized(0); }

private:
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;
    void CleanupNodes(size_t begin, size_t end, RenderNodeReleaseBatch& sheets, RenderNodeReleaseBatch& materials);

    dynamic_array<Node> m_Nodes;
    dynamic_array<RenderNodeHeldReference> m_HeldReferences;
    dynamic_array<RenderNodeRange> m_HeldRanges; // ascending
    AtomicPageAllocator m_PageAllocator;
    int32_t m_NodeCount;
    int32_t m_ProjectorNodeCount;
};

// A renderer deferred from a job to the main-thread pass.
struct MainThreadIntegrationInfo
{
    int32_t listIndex;
    uint32_t position;
};

enum
{
    kMaxExtractionJobs = 16,
    kMinRenderersPerExtractionJob = 128,
    kPrepareTableSize = 16
};

// One job's view of the extraction; the prepare callbacks receive it.
struct RenderNodeQueuePrepareThreadContext
{
    RenderNode* outputNodes;
    int32_t outputIndex;  // next node to write
    int32_t listIndex;    // which visible list is walked
    uint32_t currentIndex; // position in that list
    PerThreadPageAllocator allocator;
    IndexList visibleList; // its size lowered to the end of this job's range
    RendererCullData cullData;
    dynamic_array<MainThreadIntegrationInfo> mainThreadIntegration;
    // References this job's nodes of heldRanges hold (see MarkNodesWithReferencesHeld).
    dynamic_array<RenderNodeHeldReference> heldReferences;
    dynamic_array<RenderNodeRange> heldRanges; // ascending
    RenderNodeQueuePrepareContext* context;

    RenderNodeQueuePrepareThreadContext();
};

// Handles consecutive renderers of its own type from currentIndex: for each it advances currentIndex
// and writes one node (advancing outputIndex), defers it (job callbacks only) or skips it; it stops at
// another type or at the visible list's size.
typedef void (*PrepareRenderNodesFunction)(RenderNodeQueuePrepareThreadContext& context);
typedef void* (*PrepareRenderNodesBeginFunction)();
typedef void (*PrepareRenderNodesEndFunction)(void* userData);

struct RenderNodeQueuePrepareContext
{
    RenderNodeQueue* queue;
    int32_t nodeCountAtBegin;
    const RendererCullData* cullData;
    const CullingOutput* cullingOutput;
    const LODDataArray* lodDataArrays;
    int32_t jobCount;
    RenderNodeQueuePrepareThreadContext threadContexts[kMaxExtractionJobs];
    JobFence fence;
    BlockRange ranges[kMaxExtractionJobs];
    uint32_t flags; // ExtractionFlags
    void* typeUserData[kPrepareTableSize];
    LightProbeContext lightProbeContext;

    RenderNodeQueuePrepareContext();
};

// The node array a large queue leaves for the next one is freed (the runtime's clean-up does it).
void FreeKeptRenderNodeArray();

// Cleanup hands runs of nodes whose clean-up callback is perNode to run instead (null run: one call
// of perNode a node again). A few callbacks at most.
void RegisterRenderNodeCleanupRunCallback(RenderNodeCleanupCallback perNode, RenderNodeCleanupRunCallback run);

void RegisterPrepareRenderNodesCallback(int rendererType, PrepareRenderNodesFunction mainThreadPrepare,
                                        PrepareRenderNodesFunction jobPrepare, PrepareRenderNodesBeginFunction begin,
                                        PrepareRenderNodesEndFunction end);

// Null (queue untouched, no projector nodes) when nothing is visible.
RenderNodeQueuePrepareContext* BeginRenderQueueExtraction(RenderNodeQueue& queue, const RendererCullData* cullData,
                                                          const CullingOutput& output, const LODDataArray* lodDataArrays,
                                                          uint32_t flags);
RenderNodeQueuePrepareContext* BeginRenderQueueExtraction(RenderNodeQueue& queue, const CullResults& results, uint32_t flags);
// Waits, runs the main-thread pass and the projectors, frees the context. Whether the node total
// differs from the count at Begin; false for a null context.
bool EndRenderQueueExtraction(RenderNodeQueuePrepareContext* context);
bool ExtractRenderNodeQueue(const CullResults& results, uint32_t flags, RenderNodeQueue& queue);
// Flattens the given renderers directly, after their culling callbacks.
void AddRenderersToRenderNodeQueue(BaseRenderer** renderers, unsigned count, RenderNodeQueue& queue);

BaseRenderer* GetRendererAtIndex(RenderNodeQueuePrepareThreadContext& context, unsigned index);
// A job callback wrote the nodes [first, end) (output indices) and, in context.heldReferences, every
// reference they hold, counted as the queue's clean-up and their clean-up callbacks would release
// them: the clean-up gives back the list and does not visit these nodes.
void MarkNodesWithReferencesHeld(RenderNodeQueuePrepareThreadContext& context, unsigned first, unsigned end);
void QueuePrepareNodeToMainThread(RenderNodeQueuePrepareThreadContext& context);
// The main-thread way for any renderer: its own AddAsRenderNode with the scene node's LOD fade at the
// context's next output index, which then moves past what it wrote.
void AddRenderNodeThroughRenderer(RenderNodeQueuePrepareThreadContext& context, BaseRenderer& renderer, const SceneNode& sceneNode);

