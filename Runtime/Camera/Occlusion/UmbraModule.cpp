/*
 * Implements the occlusion interface on top of the Umbra kit. A tome is loaded once, and a
 * visibility is allocated to match its object and cluster counts. Query jobs fill visibilities,
 * the merge gathers them into the first, and the object, light and shadow tests then read that
 * first one. Queries are built per call in temporary job memory and share the gate state that
 * SetupPortals created. Kit objects are constructed in raw blocks, so each block must be freed
 * with the label it was allocated with.
 */
#include "Runtime/Camera/Occlusion/UmbraModule.h"

#include <cstring>
#include <new>

#include "Platform/Umbra/UmbraKit.h"
#include "Runtime/Camera/Occlusion/IUmbra.h"
#include "Runtime/Camera/Occlusion/OcclusionPortal.h"
#include "Runtime/Camera/Occlusion/SceneSettings.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Modules/UmbraModuleRegistration.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

// The kit's objects are constructed inside blocks of these fixed sizes, so a kit type that
// outgrows its block stops the build instead of overwriting memory.
static_assert(sizeof(Umbra::OcclusionBuffer) <= kUmbraOcclusionBufferBytes, "occlusion buffer block");
static_assert(sizeof(Umbra::ShadowCuller) <= kUmbraShadowCullerBytes, "shadow culler block");
// The address of the first component is handed to the kit as a float array; padding in either type
// would shift every element after the first.
static_assert(sizeof(Vector3f) == 3 * sizeof(float), "corner pairs are read as packed floats");
static_assert(sizeof(Vector4f) == 4 * sizeof(float), "spheres are read as packed floats");

namespace
{
const char* const kDeprecatedTomeWarning =
    "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.";
const size_t kUmbraAlignment = 16;

// Tomes live in the occlusion data's own memory.
class TomeAllocator : public Umbra::Allocator
{
public:
    // Loading and freeing a tome must go through the same allocator, so both calls below pass the
    // one shared instance.
    void* allocate(size_t size, const char*) override
    {
        return malloc_internal(size, kUmbraAlignment, kMemPVS, kAllocDefault, __FILE__, __LINE__);
    }
    void deallocate(void* pointer) override { free_alloc_internal(pointer, kMemPVS); }
};
TomeAllocator s_TomeAllocator;

void* AllocateBlock(size_t bytes, MemLabelIdentifier label)
{
    // A request for zero bytes still gets a block, so null means only that the allocation failed.
    // A tome with no clusters relies on this in AllocateVisibility.
    return malloc_internal(bytes != 0 ? bytes : 1, kUmbraAlignment, label, kAllocDefault, __FILE__, __LINE__);
}

void FreeBlock(void* block, MemLabelIdentifier label)
{
    // Accepting null lets the error path of AllocateVisibility free every block without knowing
    // which one failed.
    if (block != nullptr)
        free_alloc_internal(block, label);
}

// Converts centre and half-size to the two corners the kit expects: centre 1 with extent 2 gives
// -1 and 3 on that axis.
void BoxCorners(const AABB& box, float* minimum, float* maximum)
{
    const Vector3f& c = box.GetCenter();
    const Vector3f& e = box.GetExtent();
    minimum[0] = c.x - e.x;
    minimum[1] = c.y - e.y;
    minimum[2] = c.z - e.z;
    maximum[0] = c.x + e.x;
    maximum[1] = c.y + e.y;
    maximum[2] = c.z + e.z;
}

bool BufferSeesBox(const Umbra::OcclusionBuffer* buffer, const float* minimum, const float* maximum)
{
    // Visible with no extra flags.
    return buffer == nullptr || buffer->isAABBVisible(minimum, maximum) == Umbra::kBoxVisible;
}

// The camera transform of a set of culling parameters: the culling matrix and position, and the
// planes past the camera's six as user clip planes.
void SetupCameraTransform(const SceneCullingParameters& params, Umbra::CameraTransform& camera)
{
    const float position[3] = {params.position.x, params.position.y, params.position.z};
    camera.set(params.worldToClipMatrix.GetPtr(), position);
    if (params.cullingPlaneCount > 6)
    {
        float planes[4 * (kMaxCullingPlanes - 6)];
        // Clamped so that neither the local array nor the parameters' plane array is overrun. With
        // 8 planes, count is 2 and planes 6 and 7 fill the floats 0 to 7.
        const int count = (params.cullingPlaneCount < kMaxCullingPlanes ? params.cullingPlaneCount : kMaxCullingPlanes) - 6;
        for (int i = 0; i < count; ++i)
        {
            const Plane& plane = params.cullingPlanes[6 + i];
            planes[4 * i + 0] = plane.normal.x;
            planes[4 * i + 1] = plane.normal.y;
            planes[4 * i + 2] = plane.normal.z;
            planes[4 * i + 3] = plane.distance;
        }
        camera.setUserClipPlanes(planes, count);
    }
}

// One query for one set of culling parameters: the kit's query in its own block of temporary job
// memory, with the parameters' gate states (not cleared) and debug renderer.
class UmbraQuery
{
public:
    // The gate vector gets size 0 unless both the tome and a gate state exist, because the size
    // comes from the tome. If the block cannot be allocated, Get returns null and each caller has
    // to check for it.
    explicit UmbraQuery(const SceneCullingParameters& params)
        : m_Block(AllocateBlock(kUmbraQueryBytes, kMemTempJobAlloc)), m_Query(nullptr),
          m_GateStates(params.umbraGateState,
                       params.umbraTome != nullptr && params.umbraGateState != nullptr ? params.umbraTome->getGateStateSize() : 0,
                       false)
    {
        static_assert(sizeof(Umbra::Query) <= kUmbraQueryBytes, "query block");
        if (m_Block == nullptr)
            return;
        m_Query = new (m_Block) Umbra::Query(params.umbraTome);
        // The query is given the address of the member, so the vector must live as long as the
        // query does.
        if (params.umbraGateState != nullptr)
            m_Query->setGateStates(&m_GateStates);
        m_Query->setDebugRenderer(params.umbraDebugRenderer);
    }
    ~UmbraQuery()
    {
        // The query was constructed in place, so it is destroyed by hand before its block goes.
        // The gate vector is a member and is destroyed after this body, hence after the query that
        // points to it.
        if (m_Query != nullptr)
            m_Query->~Query();
        FreeBlock(m_Block, kMemTempJobAlloc);
    }
    Umbra::Query* Get() const { return m_Query; }

private:
    // A copy would free the same block twice, and its query would still point at the first
    // object's gate vector.
    UmbraQuery(const UmbraQuery&) = delete;
    UmbraQuery& operator=(const UmbraQuery&) = delete;

    void* m_Block;
    Umbra::Query* m_Query;
    Umbra::GateStateVector m_GateStates;
};

// A bit set over n values and an output array: construction marks the values already in the
// array; Add appends, in input order, each value whose bit is clear.
class IndexListCombiner
{
public:
    // Rounds up to whole 32-bit words: 70 values need 3 words, or 12 bytes. The output array is
    // borrowed and must hold capacity entries, the first size of them already filled.
    IndexListCombiner(int valueCount, int* output, int size, int capacity)
        : m_ValueCount(valueCount > 0 ? valueCount : 0), m_Output(output), m_Size(size), m_Capacity(capacity),
          m_Bits(static_cast<uint32_t*>(AllocateBlock(((size_t)m_ValueCount + 31) / 32 * 4, kMemTempJobAlloc)))
    {
        if (m_Bits != nullptr)
            std::memset(m_Bits, 0, ((size_t)m_ValueCount + 31) / 32 * 4);
        // Entries already in the output stay where they are; marking them only stops Add from
        // appending them again.
        for (int i = 0; i < m_Size; ++i)
            Mark(m_Output[i]);
    }
    ~IndexListCombiner() { FreeBlock(m_Bits, kMemTempJobAlloc); }

    void Add(const int* values, int count)
    {
        // Stops quietly when the output is full, so the values left over are dropped.
        for (int i = 0; i < count && m_Size < m_Capacity; ++i)
        {
            const int value = values[i];
            if (value < 0 || value >= m_ValueCount || IsMarked(value))
                continue;
            Mark(value);
            m_Output[m_Size++] = value;
        }
    }
    int GetSize() const { return m_Size; }

private:
    // If the bits could not be allocated, every value counts as marked and Add appends nothing,
    // which leaves the first list as it was. Otherwise value 37 is looked up in word 1, bit 5.
    bool IsMarked(int value) const { return m_Bits == nullptr || (m_Bits[value >> 5] & (1u << (value & 31))) != 0; }
    void Mark(int value)
    {
        // The constructor passes entries it has not checked, so the range test here keeps a stray
        // index from writing outside the bits.
        if (m_Bits != nullptr && value >= 0 && value < m_ValueCount)
            m_Bits[value >> 5] |= 1u << (value & 31);
    }

    int m_ValueCount;
    int* m_Output;
    int m_Size;
    int m_Capacity;
    uint32_t* m_Bits;
};

// An unbuilt culler lets every box through: what a light without one gets.
const Umbra::ShadowCuller& PassThroughShadowCuller()
{
    // C++ initialises a local static once even when several range jobs arrive together, and
    // afterwards it is only read.
    static const Umbra::ShadowCuller culler;
    return culler;
}

// Has no data members: results go into objects the caller passes in or receives. Range jobs can
// therefore share one instance, as long as each has its own output slice or visibility.
class UmbraModule : public IUmbra
{
public:
    const Umbra::Tome* LoadUmbraTome(const uint8_t* data, uint32_t size) override
    {
        if (data == nullptr || size == 0)
            return nullptr;
        const Umbra::Tome* tome = Umbra::loadTomeFromBuffer(data, size, s_TomeAllocator);
        if (tome == nullptr)
            return nullptr;
        // The kit can return a tome that it cannot use. It still owns memory, so it is freed here
        // and the caller sees the same null as for empty input.
        if (tome->getStatus() != Umbra::kTomeOK)
        {
            DebugStringToFile(kDeprecatedTomeWarning, 0, __FILE__, __LINE__, kLogModeWarning);
            Umbra::freeTome(tome, s_TomeAllocator);
            return nullptr;
        }
        return tome;
    }

    void CleanupUmbraTomeData(const Umbra::Tome* tome) override
    {
        if (tome != nullptr)
            Umbra::freeTome(tome, s_TomeAllocator);
    }

    int GetTomeSize(const Umbra::Tome* tome) override { return tome != nullptr ? (int)tome->getSize() : 0; }
    int GetUmbraObjectCount(const Umbra::Tome* tome) override { return tome != nullptr ? tome->getObjectCount() : 0; }
    // Answers -1 for a null tome or an object outside 0 to count - 1, so the result must be
    // checked before it is used as an array index.
    int GetObjectUserID(const Umbra::Tome* tome, int object) override
    {
        if (tome == nullptr || object < 0 || object >= tome->getObjectCount())
            return -1;
        return tome->getObjectUserID(object);
    }

    Umbra::ShadowCuller* CreateShadowCuller() override
    {
        // DeleteShadowCuller frees with this same label, so a culler from here must be returned
        // there.
        void* block = AllocateBlock(kUmbraShadowCullerBytes, kMemTempAlloc);
        return block != nullptr ? new (block) Umbra::ShadowCuller() : nullptr;
    }

    void DeleteShadowCuller(Umbra::ShadowCuller* culler) override
    {
        if (culler == nullptr)
            return;
        culler->~ShadowCuller();
        FreeBlock(culler, kMemTempAlloc);
    }

    Umbra::OcclusionBuffer* GetUmbraVisibilityOutputBuffer(const Umbra::Visibility* visibility) override
    {
        return visibility != nullptr ? visibility->getOutputBuffer() : nullptr;
    }

    Umbra::Visibility* AllocateVisibility(const Umbra::Tome* tome, int* objectIndexStorage, MemLabelIdentifier label) override
    {
        if (tome == nullptr)
            return nullptr;
        // These counts become the capacities of the two lists, so a visibility fits only the tome
        // it was allocated for.
        const int objectCount = tome->getObjectCount();
        const int clusterCount = tome->getClusterCount();
        int* objects = objectIndexStorage;
        if (objects == nullptr)
            objects = static_cast<int*>(AllocateBlock(sizeof(int) * (size_t)objectCount, kMemTempJobAlloc));
        // Object indices use the temporary job label, but everything from here on uses the
        // caller's. FreeVisibility must be given that same label.
        int* clusters = static_cast<int*>(AllocateBlock(sizeof(int) * (size_t)clusterCount, label));
        void* objectList = AllocateBlock(sizeof(Umbra::IndexList), label);
        void* clusterList = AllocateBlock(sizeof(Umbra::IndexList), label);
        void* buffer = AllocateBlock(kUmbraOcclusionBufferBytes, label);
        void* visibility = AllocateBlock(sizeof(Umbra::Visibility), label);
        // All blocks are requested before one shared check, so nothing is constructed until every
        // block is there.
        if (objects == nullptr || clusters == nullptr || objectList == nullptr || clusterList == nullptr || buffer == nullptr ||
            visibility == nullptr)
        {
            // Storage handed in by the caller stays the caller's, even on failure.
            if (objectIndexStorage == nullptr)
                FreeBlock(objects, kMemTempJobAlloc);
            FreeBlock(clusters, label);
            FreeBlock(objectList, label);
            FreeBlock(clusterList, label);
            FreeBlock(buffer, label);
            FreeBlock(visibility, label);
            return nullptr;
        }
        Umbra::IndexList* objectIndices = new (objectList) Umbra::IndexList(objects, objectCount);
        Umbra::IndexList* clusterIndices = new (clusterList) Umbra::IndexList(clusters, clusterCount);
        Umbra::OcclusionBuffer* occlusionBuffer = new (buffer) Umbra::OcclusionBuffer();
        return new (visibility) Umbra::Visibility(objectIndices, occlusionBuffer, clusterIndices);
    }

    void FreeVisibility(Umbra::Visibility* visibility, bool freeObjectIndices, MemLabelIdentifier label) override
    {
        if (visibility == nullptr)
            return;
        // Fetched first, because the visibility is the only holder of these pointers and is
        // destroyed below.
        Umbra::IndexList* objects = visibility->getOutputObjects();
        Umbra::IndexList* clusters = visibility->getOutputClusters();
        Umbra::OcclusionBuffer* buffer = visibility->getOutputBuffer();
        // The index arrays go before the list objects, since the array pointers are read from
        // those lists. Pass false when the caller supplied the array, as the camera's output does.
        if (freeObjectIndices && objects != nullptr)
            FreeBlock(objects->getPtr(), kMemTempJobAlloc);
        if (clusters != nullptr)
            FreeBlock(clusters->getPtr(), label);
        FreeBlock(objects, label);
        FreeBlock(clusters, label);
        FreeBlock(buffer, label);
        visibility->~Visibility();
        FreeBlock(visibility, label);
    }

    void SetOcclusionPortalEnabled(const Umbra::Tome* tome, void* gateState, uint32_t portal, bool open) override
    {
        if (tome == nullptr)
            return;
        // Checked before the gate state, so a bad index is logged even when there is no state to
        // change. A tome with 4 gates accepts 0 to 3.
        if (portal >= (uint32_t)tome->getGateCount())
        {
            DebugStringToFile("Invalid portal index", 0, __FILE__, __LINE__, kLogModeError);
            return;
        }
        if (gateState == nullptr)
            return;
        // Wraps the existing block with false, as the queries do, so the other gates keep their
        // state.
        Umbra::GateStateVector states(gateState, tome->getGateStateSize(), false);
        states.setState((int)portal, open);
    }

    void* SetupPortals() override
    {
        const SceneSettings* settings = GetSceneSettingsPtr();
        const Umbra::Tome* tome = settings != nullptr ? settings->GetUmbraTome() : nullptr;
        // Settings can be read here because a non-null tome implies non-null settings, and ||
        // stops at the first true test.
        if (tome == nullptr || tome->getGateCount() == 0 || settings->GetPVSPortalsArray().empty())
            return nullptr;
        const uint32_t size = tome->getGateStateSize();
        void* gateState = AllocateBlock(size, kUmbraGateStateLabel);
        if (gateState == nullptr)
            return nullptr;
        std::memset(gateState, 0, size);
        // Unlike the other wrappers this one passes true, since the new block holds no portal
        // state worth keeping.
        Umbra::GateStateVector states(gateState, size, true);
        const dynamic_array<PPtr<OcclusionPortal> >& portals = settings->GetPVSPortalsArray();
        const int objectEntries = (int)settings->GetPVSObjectsArray().size();
        for (int gate = 0; gate < tome->getGateCount(); ++gate)
        {
            // Gate user IDs continue after the renderers. With 100 renderers, ID 103 means portal
            // 3, while ID 40 gives -60 and is skipped.
            const int index = tome->getGateUserID(gate) - objectEntries;
            if (index < 0 || index >= (int)portals.size())
                continue;
            // The reference may name an object that is gone or of another class; its gate is then
            // left unbound.
            OcclusionPortal* portal = ObjectCastIfOfClass<OcclusionPortal>(Object::IDToPointer(portals[(size_t)index].GetInstanceID()));
            if (portal == nullptr)
                continue;
            // Once it has its index, the portal forwards later changes itself, so the current
            // state is written right after binding.
            portal->SetPortalIndex(gate);
            states.setState(gate, portal->CalculatePortalEnabled());
        }
        // The caller owns the block and returns it through FreeUmbraGateState, which uses the
        // matching label.
        return gateState;
    }

    void OcclusionCullLocalLights(LocalLightCullJobData& job, BlockRange& range) override
    {
        const SceneCullingParameters* params = job.cullingParameters;
        const CullingOutput* camera = params != nullptr ? params->sceneCullingOutput : nullptr;
        // Leaving early does not touch the range, so all its candidates remain visible.
        if (camera == nullptr || !camera->useUmbraOcclusion || camera->umbraVisibility == nullptr || job.visibleList == nullptr ||
            job.spheres == nullptr || range.rangeSize == 0)
            return;
        const Umbra::Visibility& visibility = *camera->umbraVisibility;
        int* candidates = job.visibleList->indices + range.startIndex;
        const int count = (int)range.rangeSize;
        // Unflagged lights wait in a separate array because the precise query can shrink the
        // flagged ones, and the final position of the rest is not known until then.
        int* unflagged = static_cast<int*>(AllocateBlock(sizeof(int) * (size_t)count, kMemTempJobAlloc));
        if (unflagged == nullptr)
            return;
        int flaggedCount = 0;
        int unflaggedCount = 0;
        for (int i = 0; i < count; ++i)
        {
            const int light = candidates[i];
            if (light < 0 || light >= job.lightCount)
                continue; // not a candidate of this job
            const Vector4f& sphere = job.spheres[light];
            // The sphere is tested as its enclosing box: centre 5 with radius 2 spans 3 to 7 on
            // that axis. The box is larger than the sphere, so a light may pass although only a
            // corner is seen.
            const float minimum[3] = {sphere.x - sphere.w, sphere.y - sphere.w, sphere.z - sphere.w};
            const float maximum[3] = {sphere.x + sphere.w, sphere.y + sphere.w, sphere.z + sphere.w};
            if (!BufferSeesBox(visibility.getOutputBuffer(), minimum, maximum))
                continue;
            // Writing into the array being read is fine, because flaggedCount never exceeds i and
            // each entry was copied to light first.
            if (job.preciseFlags != nullptr && job.preciseFlags[light] != 0)
                candidates[flaggedCount++] = light;
            else
                unflagged[unflaggedCount++] = light;
        }
        // The list wraps entries that are already in place, so its size is set by hand instead of
        // by pushing.
        Umbra::IndexList flagged(candidates, count);
        flagged.setSize(flaggedCount);
        if (flaggedCount > 0 && visibility.getOutputClusters() != nullptr)
        {
            // If the query has no block, or there is no cluster list, the flagged lights all stay,
            // having passed the box test.
            UmbraQuery query(*params);
            if (query.Get() != nullptr)
                query.Get()->queryLocalLights(flagged, &job.spheres[0].x, *visibility.getOutputClusters());
        }
        const int kept = flagged.getSize();
        // Closes the gap the query left. With 3 flagged, 1 of them kept, and 2 unflagged, the
        // latter land in slots 1 and 2 and the range size becomes 3. Flagged lights come first, so
        // the candidates' order is not preserved.
        for (int i = 0; i < unflaggedCount; ++i)
            candidates[kept + i] = unflagged[i];
        // Slots past this size hold stale entries, so readers of the block must go by the new
        // size.
        range.rangeSize = (unsigned)(kept + unflaggedCount);
        FreeBlock(unflagged, kMemTempJobAlloc);
    }

    int CullShadowCastersWithUmbraThreaded(ShadowCullingJobData& job, BlockRange& range, int jobIndex) override
    {
        if (job.cullParameters == nullptr || job.output == nullptr || job.output->indices == nullptr)
            return 0;
        const SceneCullingParameters& params = *job.cullParameters;
        // Each range writes into its own slice and can hold at most rangeSize entries, so ranges
        // do not disturb each other.
        Umbra::IndexList output(job.output->indices + range.startIndex, (int)range.rangeSize);
        const Umbra::ShadowCuller& culler = job.shadowCuller != nullptr ? *job.shadowCuller : PassThroughShadowCuller();
        // Lists other than the static one are tested box by box; the kit's query handles only the
        // static objects.
        if (job.listIndex != kStaticRenderers)
        {
            const AABB* bounds = params.renderers[job.listIndex].bounds;
            for (unsigned i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
            {
                float minimum[3], maximum[3];
                BoxCorners(bounds[i], minimum, maximum);
                // The index pushed is the position in the whole renderer list, not in the range: a
                // range starting at 64 pushes 64 or more.
                if (culler.isActiveAABB(minimum, maximum))
                    output.pushBack((int)i);
            }
            return output.getSize();
        }
        UmbraQuery query(params);
        // The kit divides the static casters by job index and job total. The range start only
        // places the output, so all the ranges have to run for a full result.
        if (query.Get() != nullptr)
            query.Get()->queryStaticShadowCasters(culler, output, jobIndex, (int)range.rangesTotal);
        return output.getSize();
    }

    void RemoveDuplicatesFromMultipleIndexLists(CullingOutput& output, const Umbra::Tome* tome, Umbra::Visibility** visibilities,
                                                int count) override
    {
        if (visibilities == nullptr || count < 1 || visibilities[0] == nullptr)
            return;
        IndexList& list = output.visible[kStaticRenderers];
        Umbra::IndexList* first = visibilities[0]->getOutputObjects();
        // The camera hands in its list's storage; a visibility with storage of its own is copied over.
        if (first->getPtr() != list.indices && list.indices != nullptr)
        {
            // Copies no more than list 0 can hold, then cuts the visibility's count to match, so
            // both describe the same entries.
            const int n = first->getSize() < list.reservedSize ? first->getSize() : list.reservedSize;
            std::memmove(list.indices, first->getPtr(), sizeof(int) * (size_t)n);
            first->setSize(n);
        }
        list.size = first->getSize();
        // With a single query job its result is already complete, and there is nothing to merge.
        if (count < 2 || tome == nullptr || list.indices == nullptr)
            return;

        // Starts from the first job's entries and appends what the others add: 3, 8 followed by 8,
        // 5 gives 3, 8, 5. Different jobs can reach the same object, and a duplicate would leave
        // it in the list twice.
        IndexListCombiner objects(tome->getObjectCount(), list.indices, list.size, list.reservedSize);
        for (int v = 1; v < count; ++v)
            if (visibilities[v] != nullptr)
                objects.Add(visibilities[v]->getOutputObjects()->getPtr(), visibilities[v]->getOutputObjects()->getSize());
        list.size = objects.GetSize();
        // The visibility shares this storage in the usual case, so its count has to follow the
        // list's.
        first->setSize(list.size);

        // Clusters need the same merge, because the local light and shadow culler queries later
        // read them from the first visibility only.
        if (Umbra::IndexList* clusters = visibilities[0]->getOutputClusters())
        {
            IndexListCombiner combined(tome->getClusterCount(), clusters->getPtr(), clusters->getSize(), clusters->getCapacity());
            for (int v = 1; v < count; ++v)
                if (visibilities[v] != nullptr && visibilities[v]->getOutputClusters() != nullptr)
                    combined.Add(visibilities[v]->getOutputClusters()->getPtr(), visibilities[v]->getOutputClusters()->getSize());
            clusters->setSize(combined.GetSize());
        }

        // Later box and sphere tests look at the first visibility's buffer alone, so what the
        // other jobs saw must be folded into it.
        if (Umbra::OcclusionBuffer* buffer = visibilities[0]->getOutputBuffer())
            for (int v = 1; v < count; ++v)
                if (visibilities[v] != nullptr && visibilities[v]->getOutputBuffer() != nullptr)
                    buffer->combine(*visibilities[v]->getOutputBuffer());
    }

    // Runs one job's share of the camera query. Jobs running together need separate visibilities,
    // which RemoveDuplicatesFromMultipleIndexLists joins afterwards.
    bool QueryPortalVisibility(Umbra::Visibility* visibility, const SceneCullingParameters* params, uint32_t flags, int jobIndex,
                               int jobCount) override
    {
        if (visibility == nullptr || params == nullptr)
            return false;
        Umbra::CameraTransform camera;
        SetupCameraTransform(*params, camera);
        UmbraQuery query(*params);
        // A failed allocation also returns false, so false does not prove that the visibility was
        // filled.
        if (query.Get() == nullptr)
            return false;
        // Frustum culling of objects is added to whatever flags the caller passes.
        const Umbra::QueryStatus status = query.Get()->queryPortalVisibility(
            flags | Umbra::kQueryFlagFrustumCullObjects, *visibility, camera, params->umbraQueryDistance, -1.0f, nullptr,
            jobIndex, jobCount);
        return status == Umbra::kQueryOutsideData;
    }

    void BuildMaskShadowCuller(Umbra::ShadowCuller& culler, const Umbra::Visibility* visibility,
                               const SceneCullingParameters* params, const Vector3f* lightDirection, const Vector3f* corners,
                               int boxCount) override
    {
        // Returning here leaves the culler as it was, and one that was never built lets every box
        // through.
        if (visibility == nullptr || params == nullptr || lightDirection == nullptr)
            return;
        UmbraQuery query(*params);
        // Reads the visibility's result, so the camera query and its merge must be finished first.
        // Null corners force the box count to 0, whatever the caller passed.
        if (query.Get() != nullptr)
            query.Get()->queryMaskShadowCuller(culler, *visibility, &lightDirection->x,
                                               corners != nullptr ? &corners->x : nullptr, corners != nullptr ? boxCount : 0);
    }

    void CullDynamicObjectsUmbra(const AABB* bounds, const Umbra::OcclusionBuffer* buffer, IndexList& list) override
    {
        int kept = 0;
        for (int i = 0; i < list.size; ++i)
        {
            // The list entry selects the box, so bounds must cover the largest index in the list.
            // Writing back in place works because kept never passes i.
            const int index = list.indices[i];
            float minimum[3], maximum[3];
            BoxCorners(bounds[index], minimum, maximum);
            if (BufferSeesBox(buffer, minimum, maximum))
                list.indices[kept++] = index;
        }
        list.size = kept;
    }

    void CullBoundingSpheresUmbra(const Vector4f* spheres, const Umbra::OcclusionBuffer* buffer, uint32_t begin, uint32_t end,
                                  uint8_t* flags, uint8_t bit, bool clearWhenHidden) override
    {
        // Touches only the flag bytes from begin up to end, so separate ranges can share one
        // array.
        for (uint32_t i = begin; i < end; ++i)
        {
            const Vector4f& s = spheres[i];
            const float minimum[3] = {s.x - s.w, s.y - s.w, s.z - s.w};
            const float maximum[3] = {s.x + s.w, s.y + s.w, s.z + s.w};
            if (BufferSeesBox(buffer, minimum, maximum))
                flags[i] |= bit;
            else if (clearWhenHidden)
                flags[i] &= (uint8_t)~bit;
        }
    }
};

// Typed as the class itself, since the interface's destructor is protected and cannot be used to
// delete it. Non-null also marks the module as initialised.
UmbraModule* s_UmbraModule = nullptr;

void RegisterUmbraClasses()
{
    RegisterClass_SceneSettings();
}

void ExportUmbraInternalCalls()
{
}
} // namespace

// Counterpart of SetupPortals; null is accepted, which is what SetupPortals returns when there are
// no gates or portals.
void FreeUmbraGateState(void* gateState)
{
    FreeBlock(gateState, kUmbraGateStateLabel);
}

void InitializeUmbraModule()
{
    // A second call keeps the existing instance, so pointers already handed out stay valid.
    if (s_UmbraModule != nullptr)
        return;
    s_UmbraModule = OSTRA_NEW(UmbraModule, kMemManager)();
    SetIUmbra(s_UmbraModule);
}

void CleanupUmbraModule()
{
    // Withdrawn before the delete, so that GetIUmbra does not return an object that is being
    // destroyed.
    SetIUmbra(nullptr);
    if (s_UmbraModule != nullptr)
        OSTRA_DELETE(s_UmbraModule, kMemManager);
    // Allows a later initialise to create a new instance.
    s_UmbraModule = nullptr;
}

void InstallUmbraModule()
{
    // Static because its address is handed over and must remain valid after this function returns.
    // Installing only registers the table; the module object is created when the initialise
    // callback runs.
    static const UmbraModuleCallbacks callbacks = {&RegisterUmbraClasses, &ExportUmbraInternalCalls, &InitializeUmbraModule,
                                                   &CleanupUmbraModule};
    SetUmbraModuleCallbacks(&callbacks);
}
