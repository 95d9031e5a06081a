/*
 * Connects a camera's culling output to the occlusion module. Init must run before the query,
 * because it gives list 0 its room and creates the visibility that writes into that room. The list
 * filter and the box and sphere tests then use the query's result. Each step does nothing, or
 * returns false, when there is no module or no visibility, so that the caller can take its path
 * without occlusion.
 */
#include "Runtime/Camera/Occlusion/OcclusionCulling.h"

#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/Occlusion/IUmbra.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Carries the arguments to the combine step. Both pointers are borrowed, so the parameters and the
// output must outlive the scheduled job.
struct StaticListFilterData
{
    const SceneCullingParameters* params;
    CullingOutput* output;
};

void StaticListRangeJob(void*, unsigned)
{
    // The query already wrote the range; the combine filters it.
}

void StaticListCombine(void* userData)
{
    StaticListFilterData* data = static_cast<StaticListFilterData*>(userData);
    const RendererCullData& list = data->params->renderers[kStaticRenderers];
    IndexList& visible = data->output->visible[kStaticRenderers];
    // Only indices of the static range can be tested.
    int kept = 0;
    // Compacts in place, which works because kept never passes i. With rendererCount 5, the
    // entries 2, 7, 4 become 2, 4 and the size 2. An index past the range would read outside nodes
    // and bounds in the next step.
    for (int i = 0; i < visible.size; ++i)
        if (visible.indices[i] >= 0 && (uint32_t)visible.indices[i] < list.rendererCount)
            visible.indices[kept++] = visible.indices[i];
    visible.size = kept;
    ProcessIndexListIsNodeVisibleInOut(*data->params, list.nodes, list.bounds, visible);
    // The combine is the last user of the record, so it frees what the scheduling call allocated.
    OSTRA_DELETE(data, kMemTempJobAlloc);
}
} // namespace

void InitUmbraCullingOutput(CullingOutput& output, const Umbra::Tome* tome)
{
    // The old visibility points into list 0's present storage, so it has to go before that storage
    // is destroyed below.
    ReleaseUmbraCullingOutput(output);
    IUmbra* umbra = GetIUmbra();
    if (tome == nullptr || umbra == nullptr)
        return;
    IndexList& list = output.visible[kStaticRenderers];
    DestroyIndexList(list);
    InitIndexList(list, umbra->GetUmbraObjectCount(tome));
    // The visibility borrows the list's array. That is why the release passes false and leaves the
    // indices to the output.
    if (list.indices != nullptr)
        output.umbraVisibility = umbra->AllocateVisibility(tome, list.indices, kMemTempJobAlloc);
}

void ReleaseUmbraCullingOutput(CullingOutput& output)
{
    if (output.umbraVisibility != nullptr)
        if (IUmbra* umbra = GetIUmbra())
            umbra->FreeVisibility(output.umbraVisibility, false, kMemTempJobAlloc);
    output.umbraVisibility = nullptr;
}

bool CullObjectsWithUmbraBuffer(const CullingOutput& output, const AABB* bounds, IndexList& list)
{
    IUmbra* umbra = GetIUmbra();
    // Returning false leaves the list untouched, which tells the caller to run its own test
    // instead.
    if (!output.useUmbraOcclusion || output.umbraVisibility == nullptr || umbra == nullptr)
        return false;
    umbra->CullDynamicObjectsUmbra(bounds, umbra->GetUmbraVisibilityOutputBuffer(output.umbraVisibility), list);
    return true;
}

bool CullSpheresWithUmbraBuffer(const CullingOutput* output, const Vector4f* spheres, uint32_t begin, uint32_t end,
                                uint8_t* flags, uint8_t bit, bool clearWhenHidden)
{
    IUmbra* umbra = GetIUmbra();
    if (output == nullptr || !output->useUmbraOcclusion || output->umbraVisibility == nullptr || umbra == nullptr)
        return false;
    umbra->CullBoundingSpheresUmbra(spheres, umbra->GetUmbraVisibilityOutputBuffer(output->umbraVisibility), begin, end, flags,
                                    bit, clearWhenHidden);
    return true;
}

bool ScheduleUmbraStaticListFilter(JobFence& done, const SceneCullingParameters& params, CullingOutput& output)
{
    if (!output.useUmbraOcclusion || output.umbraVisibility == nullptr || GetIUmbra() == nullptr)
        return false;
    StaticListFilterData* data = OSTRA_NEW(StaticListFilterData, kMemTempJobAlloc)();
    if (data == nullptr)
        return false;
    data->params = &params;
    data->output = &output;
    // A single range is enough, since the work happens once in the combine.
    ScheduleJobForEachJobSetInternal(done, &StaticListRangeJob, data, 1, &StaticListCombine);
    return true;
}
