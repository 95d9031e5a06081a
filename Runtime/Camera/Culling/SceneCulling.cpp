/*
 * Turns a camera's culling parameters into visible index lists, then notifies the listeners of
 * what is about to be drawn. CullDynamicScene splits a renderer list into ranges; a range filters
 * its nodes into its own slice of the output, and a combine step closes the gaps.
 * PrepareSceneNodes reads those lists to pick the renderers that need callbacks, and CullScene
 * sends the notifications last, because a receiver may destroy or disable renderers.
 * CullDynamicScene waits on the static occlusion query's fence before it builds the static list,
 * so CullStaticSceneWithUmbra has to be scheduled first when occlusion is wanted.
 */
#include "Runtime/Camera/Culling/SceneCulling.h"

#include <cmath>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/Culling/LightCulling.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Occlusion/IUmbra.h"
#include "Runtime/Camera/Occlusion/OcclusionCulling.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

namespace
{
// One visible list's frustum pass: its ranges and what each kept.
struct CullListJobData
{
    // The parameters and output are borrowed and must outlive the jobs; CullListCombine deletes
    // only this struct.
    const SceneCullingParameters* params;
    CullingOutput* output;
    int list;
    unsigned rangeCount;
    BlockRange ranges[kMaxCullingJobs];
    int kept[kMaxCullingJobs];
};

// Step1 fills the view from the node flags and LOD data, and the later tests shrink it in place,
// so bounds are read only for nodes that passed the earlier tests.
void CullListRangeJob(void* userData, unsigned job)
{
    CullListJobData& data = *static_cast<CullListJobData*>(userData);
    const SceneCullingParameters& params = *data.params;
    const RendererCullData& list = params.renderers[data.list];
    const BlockRange& range = data.ranges[job];
    IndexList view;
    // The view begins at the range's own offset in the shared array, so ranges never write over
    // each other. The stored indices still count from the start of the list: a range starting at
    // 256 stores 256 for its first node, not 0.
    view.indices = data.output->visible[data.list].indices + range.startIndex;
    view.size = 0;
    view.reservedSize = (int32_t)range.rangeSize;
    ProcessIndexListIsNodeVisibleStep1(params, list.nodes, (int)range.startIndex, (int)(range.startIndex + range.rangeSize),
                                       view);
    // The plane test runs only when the occlusion buffer test returns false; a true return means
    // the view has been filtered already.
    if (!CullObjectsWithUmbraBuffer(*data.output, list.bounds, view))
        CullObjectsWithoutUmbra(params, list.bounds, view);
    ProcessIndexListIsNodeVisibleStep2(params, list.nodes, list.bounds, view);
    if (params.customCullCallback != nullptr)
        params.customCullCallback(list.nodes, list.bounds, view, params.customCullUserData);
    // Taken after the custom callback, which gets the view itself and may have shortened it.
    data.kept[job] = view.size;
}

void CullListCombine(void* userData)
{
    CullListJobData* data = static_cast<CullListJobData*>(userData);
    IndexList& visible = data->output->visible[data->list];
    // Range 0 already sits at the front, so copying starts with range 1. With ranges starting at 0
    // and 256 that kept 100 and 50, entries 256 to 305 move to 100 to 149 and the size becomes
    // 150. A range keeps no more than its length, so the write position never passes the read
    // position and a forward copy is enough.
    int total = data->kept[0];
    for (unsigned r = 1; r < data->rangeCount; ++r)
    {
        const int32_t* from = visible.indices + data->ranges[r].startIndex;
        for (int i = 0; i < data->kept[r]; ++i)
            visible.indices[total++] = from[i];
    }
    visible.size = total;
    // CullDynamicScene gave up ownership when it scheduled the jobs, so the data ends here.
    OSTRA_DELETE(data, kMemTempJobAlloc);
}

bool LayerIsCulled(int layer, uint32_t mask)
{
    // A negative layer turns into a large unsigned value and counts as culled. The range test must
    // come first, since shifting a 32-bit value by 32 or more is undefined.
    return (uint32_t)layer >= 32u || (mask & (1u << (uint32_t)layer)) == 0;
}

// ---- callback gathering ----------------------------------------------------------------------------

struct SceneNodeRangeJobData
{
    const SceneNode* nodes;
    const IndexList* visible;
    BlockRange range;
    dynamic_array<int32_t> kept; // positions in the visible list
};

// Lives on the stack of PrepareSceneNodes, so no job may still be using it when that function
// returns. The setup job fills the type table, the range jobs only read it, and the combine step
// frees the range arrays.
struct PrepareSceneNodesData
{
    CullResults* results;
    bool typeHasCallbacks[kRendererTypeCount];
    bool anyTypeHasCallbacks; // false: no node's renderer needs to be read for its type
    int listOffsets[kVisibleListCount];
    unsigned rangeCount[kVisibleListCount];
    SceneNodeRangeJobData* ranges[kVisibleListCount];
};

bool NodeTypeHasCallbacks(const PrepareSceneNodesData& data, const SceneNode& node)
{
    const unsigned type = node.renderer != nullptr ? (unsigned)node.renderer->GetRendererType() : 0u;
    // A type beyond the table answers false instead of reading past its end.
    return type < (unsigned)kRendererTypeCount && data.typeHasCallbacks[type];
}

void PrepareSceneNodesSetup(void* userData)
{
    PrepareSceneNodesData& data = *static_cast<PrepareSceneNodesData*>(userData);
    int running = 0;
    for (int list = 0; list < kVisibleListCount; ++list)
    {
        data.listOffsets[list] = running;
        running += data.results->sceneCullingOutput.visible[list].size;
    }
    // The registrations are sampled once, before the range jobs. When no type has a listener,
    // those jobs test the node's own flag alone and need not touch the renderer's memory.
    data.anyTypeHasCallbacks = false;
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        data.typeHasCallbacks[type] = GlobalCallbacks::Get().rendererCullingOutput[type].GetNumRegistered() != 0;
        data.anyTypeHasCallbacks |= data.typeHasCallbacks[type];
    }
}

struct SceneNodeListJob
{
    PrepareSceneNodesData* data;
    int list;
};

void PrepareSceneNodesRangeJob(void* userData, unsigned rangeIndex)
{
    SceneNodeListJob& job = *static_cast<SceneNodeListJob*>(userData);
    SceneNodeRangeJobData& range = job.data->ranges[job.list][rangeIndex];
    const IndexList& visible = *range.visible;
    for (unsigned i = range.range.startIndex; i < range.range.startIndex + range.range.rangeSize; ++i)
    {
        const SceneNode& node = range.nodes[visible.indices[i]];
        // Stores the position in the visible list, not the node index; the combine step looks the
        // node index up again through the list.
        if (node.needsWillRenderCallback || (job.data->anyTypeHasCallbacks && NodeTypeHasCallbacks(*job.data, node)))
            range.kept.push_back((int32_t)i);
    }
}

// Goes through lists and ranges in order on one thread, so the gathered renderers follow the order
// of the visible lists and the shared result arrays need no locking.
void PrepareSceneNodesCombine(PrepareSceneNodesData& data)
{
    CullResults& results = *data.results;
    const RendererScene* scene = GetRendererScenePtr();
    const int staticCount = scene != nullptr ? scene->GetStaticObjectCount() : 0;
    for (int list = 0; list < kVisibleListCount; ++list)
    {
        for (unsigned r = 0; r < data.rangeCount[list]; ++r)
        {
            SceneNodeRangeJobData& range = data.ranges[list][r];
            for (size_t k = 0; k < range.kept.size(); ++k)
            {
                const int32_t index = range.visible->indices[range.kept[k]];
                const SceneNode& node = range.nodes[index];
                // The scene handle numbers static nodes first and dynamic nodes after them: with
                // 1000 static objects, dynamic node 5 gets handle 1005. The other lists have no
                // scene handle and get -1, which later checks take as still present.
                const int32_t handle = list == kStaticRenderers    ? index
                                       : list == kDynamicRenderers ? staticCount + index
                                                                   : -1;
                if (node.needsWillRenderCallback)
                {
                    results.willRenderRenderers.push_back(node.renderer);
                    results.willRenderHandles.push_back(handle);
                }
                // A node can land in both kinds of list, because the will-render flag belongs to
                // the node and these callbacks to the renderer's type. Renderers and handles are
                // pushed in pairs, so the two arrays stay parallel.
                if (NodeTypeHasCallbacks(data, node))
                {
                    const RendererType type = node.renderer->GetRendererType();
                    results.typeVisibleRenderers[type].push_back(node.renderer);
                    results.typeVisibleHandles[type].push_back(handle);
                }
            }
            // The ranges were built by placement new in raw memory, so the destructor has to run
            // by hand to release the kept array before the block is freed.
            range.~SceneNodeRangeJobData();
        }
        if (data.ranges[list] != nullptr)
            free_alloc_internal(data.ranges[list], kMemTempJobAlloc);
        data.ranges[list] = nullptr;
    }
}
} // namespace

// ---- per-node tests ------------------------------------------------------------------------------

bool IsNodeVisibleFast(const SceneNode& node, const SceneCullingParameters& params)
{
    if (LayerIsCulled(node.layer, params.cullingMask) || node.renderer == nullptr || node.disable)
        return false;
    // An LOD mask of 0 means the node belongs to no LOD level and stays visible, as does every
    // node when no LOD data was supplied.
    if (node.lodIndexMask == 0 || params.lodDataArray == nullptr)
        return true;
    if (node.lodManagerIndex >= params.lodDataArrayCount)
        return false;
    const LODDataArray& entry = params.lodDataArray[node.lodManagerIndex];
    if (entry.masks == nullptr || node.lodGroupIndex >= entry.count)
        return false;
    // Visible when one of the node's levels is among the group's active ones: a node with mask 2
    // is hidden while the group's mask is 1 and shown once it is 2 or 3.
    return (entry.masks[node.lodGroupIndex] & node.lodIndexMask) != 0;
}

bool IsNodeVisibleSlow(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& params)
{
    const float distance = (uint32_t)node.layer < 32u ? params.layerFarCullDistances[node.layer] : 0.0f;
    if (params.layerCull == kLayerCullPlanar)
    {
        const Vector3f& n = params.cullingPlanes[5].normal;
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        // The layer's value serves as the whole distance term of a plane with the normal of
        // culling plane 5, and the extents add the box's reach along that normal. With normal (0,
        // 0, -1), distance 50 and a half-depth of 3, a centre at z = 52 gives 1 and stays, while z
        // = 54 gives -1 and is culled.
        const float side = Dot(c, n) + distance + e.x * std::fabs(n.x) + e.y * std::fabs(n.y) + e.z * std::fabs(n.z);
        return !(side < 0.0f);
    }
    if (params.layerCull == kLayerCullSpherical)
    {
        // In this mode 0 means that the layer has no limit of its own.
        if (distance == 0.0f)
            return true;
        const Vector3f offset = bounds.GetCenter() - params.position;
        // Only the box centre counts, not its size: with a limit of 10, a centre 12 away fails
        // because 144 > 100, even if the box reaches nearer. Comparing squares avoids a square
        // root.
        return !(Dot(offset, offset) > distance * distance);
    }
    return true;
}

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& params)
{
    return IsNodeVisibleFast(node, params) && IsNodeVisibleSlow(node, bounds, params);
}

// Appends to the list without resetting its size or checking its capacity: the caller sets the
// size and leaves room for end - begin entries.
void ProcessIndexListIsNodeVisibleStep1(const SceneCullingParameters& params, const SceneNode* nodes, int begin, int end,
                                        IndexList& list)
{
    for (int i = begin; i < end; ++i)
        if (IsNodeVisibleFast(nodes[i], params))
            list.indices[list.size++] = i;
}

void ProcessIndexListIsNodeVisibleStep2(const SceneCullingParameters& params, const SceneNode* nodes, const AABB* bounds,
                                        IndexList& list)
{
    // The write position never overtakes the read position, so the list can be filtered in place
    // without losing an unread entry.
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        if (IsNodeVisibleSlow(nodes[index], bounds[index], params))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

// Runs both node tests in one go over a list that already holds indices, where Step1 makes its
// indices from a range.
void ProcessIndexListIsNodeVisibleInOut(const SceneCullingParameters& params, const SceneNode* nodes, const AABB* bounds,
                                        IndexList& list)
{
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        if (IsNodeVisible(nodes[index], bounds[index], params))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

void CullObjectsWithoutUmbra(const SceneCullingParameters& params, const AABB* bounds, IndexList& list)
{
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        if (IntersectAABBPlaneBoundsOptimized(bounds[index], params.optimizedCullingPlanes, params.cullingPlaneCount))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

// ---- passes --------------------------------------------------------------------------------------

namespace
{
enum
{
    // Also the length of the arrays in UmbraQueryJobData, so the job count must stay within it.
    kMaxUmbraQueryJobs = 6
};

// The static occlusion query's jobs: one visibility each (job 0 writes the camera's own), and
// whether each ended outside the occlusion data.
struct UmbraQueryJobData
{
    const SceneCullingParameters* params;
    CullingOutput* output;
    unsigned jobCount;
    // Entry 0 is borrowed from the output; the others are allocated for the query and freed by its
    // combine step.
    Umbra::Visibility* visibilities[kMaxUmbraQueryJobs];
    bool outsideData[kMaxUmbraQueryJobs];
};

void UmbraQueryJob(void* userData, unsigned job)
{
    UmbraQueryJobData& data = *static_cast<UmbraQueryJobData*>(userData);
    IUmbra* umbra = GetIUmbra();
    // A missing module or visibility leaves this false, which is why the combine step checks for
    // both again.
    data.outsideData[job] = umbra != nullptr && data.visibilities[job] != nullptr &&
                            umbra->QueryPortalVisibility(data.visibilities[job], data.params, data.params->umbraQueryFlags,
                                                         (int)job, (int)data.jobCount);
}

void UmbraQueryCombine(void* userData)
{
    UmbraQueryJobData* data = static_cast<UmbraQueryJobData*>(userData);
    IUmbra* umbra = GetIUmbra();
    // One failed part spoils the whole query: the parts together make up one answer, so the merge
    // runs only when all of them succeeded.
    bool outside = umbra == nullptr;
    for (unsigned j = 0; j < data->jobCount; ++j)
        outside = outside || data->outsideData[j] || data->visibilities[j] == nullptr;
    if (outside)
        data->output->useUmbraOcclusion = false; // the static list is culled like the dynamic ones
    else
        umbra->RemoveDuplicatesFromMultipleIndexLists(*data->output, data->params->umbraTome, data->visibilities,
                                                      (int)data->jobCount);
    // Starts at 1 because visibility 0 belongs to the culling output and is still needed after the
    // query.
    for (unsigned j = 1; j < data->jobCount; ++j)
        if (umbra != nullptr)
            umbra->FreeVisibility(data->visibilities[j], true, kMemTempJobAlloc);
    OSTRA_DELETE(data, kMemTempJobAlloc);
}
} // namespace

void CullStaticSceneWithUmbra(JobFence& done, const SceneCullingParameters& params, CullingOutput& output)
{
    IUmbra* umbra = GetIUmbra();
    UmbraQueryJobData* data = nullptr;
    if (umbra != nullptr && params.umbraTome != nullptr && output.umbraVisibility != nullptr)
        data = OSTRA_NEW(UmbraQueryJobData, kMemTempJobAlloc)();
    if (data == nullptr)
    {
        // No query: the static list is culled like the others.
        ClearFenceWithoutSync(done);
        output.useUmbraOcclusion = false;
        return;
    }
    data->params = &params;
    data->output = &output;
    // Splitting is not tried with two or fewer job threads, and a debug renderer also keeps the
    // query in a single job.
    data->jobCount = GetJobQueueThreadCount() <= 2 || params.umbraDebugRenderer != nullptr ? 1 : kMaxUmbraQueryJobs;
    // Tests force the split query (and its merge) on a machine that would run one job.
    const unsigned forced = GetCullingJobCountOverride();
    // The override is capped by the array size, so a request for 8 jobs runs 6. It does not apply
    // while a debug renderer is set.
    if (forced != 0 && params.umbraDebugRenderer == nullptr)
        data->jobCount = forced < (unsigned)kMaxUmbraQueryJobs ? forced : (unsigned)kMaxUmbraQueryJobs;
    data->visibilities[0] = output.umbraVisibility;
    for (unsigned j = 0; j < data->jobCount; ++j)
    {
        // A failed allocation needs no handling here: the null entry makes the combine step turn
        // occlusion off.
        if (j > 0)
            data->visibilities[j] = umbra->AllocateVisibility(params.umbraTome, nullptr, kMemTempJobAlloc);
        data->outsideData[j] = false;
    }
    // Ownership of the data passes to the combine step, which deletes it.
    ScheduleJobForEachInternal(done, &UmbraQueryJob, data, data->jobCount, &UmbraQueryCombine);
}

void CullDynamicScene(JobFence& done, const JobFence& dependsOn, const SceneCullingParameters& params, CullingOutput& output)
{
    // The occlusion query must be finished before the static list is handled, as its combine step
    // may still switch useUmbraOcclusion off. The fence is left uncleared because the caller owns
    // it.
    SyncFenceNoClear(dependsOn);
    BeginJobSet(done, (unsigned)CountListsWithValidRendererCount(params.renderers));
    for (int list = 0; list < kVisibleListCount; ++list)
    {
        const unsigned count = params.renderers[list].rendererCount;
        if (list == kStaticRenderers && count != 0 && ScheduleUmbraStaticListFilter(done, params, output))
            continue; // the occlusion query filled the static list
        // Reset before the early exits below, so a list that is skipped reads as empty and not as
        // the previous result.
        output.visible[list].size = 0;
        if (count == 0 || output.visible[list].indices == nullptr)
            continue;
        CullListJobData* data = OSTRA_NEW(CullListJobData, kMemTempJobAlloc)();
        if (data == nullptr)
            continue;
        data->params = &params;
        data->output = &output;
        data->list = list;
        // The ranges cover no more nodes than the output can hold: 1000 renderers with room for
        // 800 indices give ranges over the first 800.
        const unsigned capacity = (unsigned)output.visible[list].reservedSize < count ? (unsigned)output.visible[list].reservedSize
                                                                                       : count;
        data->rangeCount = ConfigureCullingBlockRanges(data->ranges, capacity, kMinNodesPerCullingJob);
        ScheduleJobForEachJobSetInternal(done, &CullListRangeJob, data, data->rangeCount, &CullListCombine);
    }
    EndJobSet(done);
}

// Expects finished visible lists: it reads their sizes without waiting on the culling fence, which
// works because the jobs run inline.
void PrepareSceneNodes(CullResults* results)
{
    PrepareSceneNodesData data;
    data.results = results;
    for (int list = 0; list < kVisibleListCount; ++list)
    {
        data.rangeCount[list] = 0;
        data.ranges[list] = nullptr;
    }
    JobFence setup;
    ScheduleJobInternal(setup, &PrepareSceneNodesSetup, &data);
    // The range jobs read the type table, so the setup has to be complete before the first of them
    // is scheduled.
    SyncFence(setup);

    JobFence& done = results->sceneNodesFence;
    BeginJobSet(done, kVisibleListCount);
    SceneNodeListJob jobs[kVisibleListCount];
    for (int list = 0; list < kVisibleListCount; ++list)
    {
        const IndexList& visible = results->sceneCullingOutput.visible[list];
        if (visible.size == 0)
            continue;
        BlockRange ranges[kMaxCullingJobs];
        const unsigned rangeCount = ConfigureCullingBlockRanges(ranges, (unsigned)visible.size, kMinNodesPerCallbackJob);
        data.ranges[list] = static_cast<SceneNodeRangeJobData*>(
            malloc_internal(sizeof(SceneNodeRangeJobData) * rangeCount, 16, kMemTempJobAlloc, kAllocDefault, __FILE__, __LINE__));
        // Without memory the list keeps a range count of 0, so the combine step passes over it and
        // its renderers get no callbacks.
        if (data.ranges[list] == nullptr)
            continue;
        data.rangeCount[list] = rangeCount;
        for (unsigned r = 0; r < rangeCount; ++r)
        {
            SceneNodeRangeJobData* range = new (&data.ranges[list][r]) SceneNodeRangeJobData();
            range->nodes = results->sceneCullParameters.renderers[list].nodes;
            range->visible = &visible;
            range->range = ranges[r];
            range->kept.set_memory_label(kMemTempJobAlloc);
        }
        jobs[list].data = &data;
        jobs[list].list = list;
        ScheduleJobForEachJobSetInternal(done, &PrepareSceneNodesRangeJob, &jobs[list], rangeCount, nullptr);
    }
    EndJobSet(done);
    // The jobs point into this function's locals, so they must end before it returns; the combine
    // step also needs all their results.
    SyncFence(done);
    PrepareSceneNodesCombine(data);
}

namespace
{
// Whether the renderer listed with this handle is gone from the scene since it was listed.
bool ListedRendererLeft(RendererScene& scene, const BaseRenderer* renderer, int32_t handle)
{
    // A negative handle has no scene node to check, so the renderer counts as still there.
    if (handle < 0)
        return false;
    if (handle >= scene.GetNodeCount())
        return true;
    const SceneNode& node = scene.GetRendererNode(handle);
    // The renderer pointer is compared and never followed, so a renderer that is already destroyed
    // can still be checked. A mismatch means that the slot now holds another one.
    return node.disable || node.renderer != renderer;
}

// Drops the renderers that left the scene from a type's list before its listeners read it.
void DropRenderersThatLeft(RendererScene& scene, dynamic_array<BaseRenderer*>& renderers, dynamic_array<int32_t>& handles)
{
    // Without one handle per renderer the entries can't be matched to nodes, so the list is left
    // as it is.
    if (handles.size() != renderers.size())
        return;
    size_t kept = 0;
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        if (ListedRendererLeft(scene, renderers[i], handles[i]))
            continue;
        renderers[kept] = renderers[i];
        handles[kept] = handles[i];
        ++kept;
    }
    renderers.resize_uninitialized(kept);
    handles.resize_uninitialized(kept);
}
} // namespace

void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers)
{
    InvokeOnWillRenderObject(renderers, nullptr);
}

void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers, const int32_t* handles)
{
    if (renderers.empty())
        return;
    RendererScene& scene = GetRendererScene();
    // Receivers may try to add or remove renderers while the handles are in use, so changes to the
    // scene are held back until the loop ends.
    scene.SetPreventAddRemoveRenderer(true);
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        BaseRenderer* renderer = renderers[i];
        // Removal waits while this runs, so the node stays and says whether an earlier receiver
        // destroyed or disabled this renderer.
        if (handles != nullptr && ListedRendererLeft(scene, renderer, handles[i]))
            continue;
        const RendererType type = renderer->GetRendererType();
        // Only component renderers derive from Renderer; for the types turned away here the cast
        // below would be invalid.
        if (type == kRendererTypeNone || type > kLastComponentRendererType)
            continue;
        static_cast<Renderer*>(renderer)->SendMessage(kOnWillRenderObject);
    }
    scene.SetPreventAddRemoveRenderer(false);
}

void CullScene(SceneCullingParameters& params, const Camera* camera, CullResults& results)
{
    CullDynamicScene(results.cullingFence, results.occlusionFence, params, results.sceneCullingOutput);
    PrepareSceneNodes(&results);
    if (params.cullLights)
        CullLights(params, results);

    SyncFence(results.cullingFence);
    GlobalCallbacks::Get().cullingScene.Invoke(results.sceneCullingOutput, params.renderers);

    SyncFence(results.sceneNodesFence);
    // If the two arrays differ in length, the handles can't be trusted to match, and the messages
    // go out without the check for departed renderers.
    const bool handlesKept = results.willRenderHandles.size() == results.willRenderRenderers.size();
    InvokeOnWillRenderObject(results.willRenderRenderers, handlesKept ? results.willRenderHandles.data() : nullptr);

    Matrix4x4f worldToCamera;
    if (camera != nullptr)
        worldToCamera = camera->GetWorldToCameraMatrix();
    else
        worldToCamera.SetIdentity();
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        dynamic_array<BaseRenderer*>& list = results.typeVisibleRenderers[type];
        // Repeated for each type just before its listeners run, since the will-render messages or
        // the listeners of an earlier type may have removed renderers gathered before.
        if (RendererScene* scene = GetRendererScenePtr())
            DropRenderersThatLeft(*scene, list, results.typeVisibleHandles[type]);
        if (!list.empty())
            GlobalCallbacks::Get().rendererCullingOutput[type].Invoke(list.data(), (int)list.size(),
                                                                       const_cast<Camera*>(camera), worldToCamera);
    }
}

void CullIntermediateRenderersOnly(const SceneCullingParameters& params, CullResults& results)
{
    IndexList& list = results.sceneCullingOutput.visible[kCameraIntermediateRenderers];
    const int count = (int)params.renderers[kCameraIntermediateRenderers].rendererCount;
    list.size = 0;
    // The visible list becomes 0, 1, 2 and so on, cut off at the space reserved for it.
    for (int i = 0; i < count && i < list.reservedSize; ++i)
        list.indices[list.size++] = i;
    if (params.cullLights)
        CullLights(params, results);
}
