/*
 * Tracks, for sets of bounding spheres supplied by scripts, which are visible to a target camera
 * and in which distance band they lie, and reports the changes to the scripts. Every sphere has
 * one state byte holding the band number and a visible bit, kept twice: the current state written
 * by the jobs and the state last sent. For each camera cull the manager deletes queued groups,
 * snapshots the rest into records, runs the jobs to completion and only then compares both states
 * and calls the scripts. Groups register themselves with the manager and remember their slot in
 * its list.
 */
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Camera/Occlusion/OcclusionCulling.h"

#include <cmath>

#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Sphere.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Threads/BlockRangeWorkload.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
// Null before InitializeClass and after CleanupClass; SetEnabled then does nothing, so groups may
// be created or destroyed outside the manager's lifetime.
CullingGroupManager* gCullingGroupManager = nullptr;

enum { kMinSpheresPerJob = 256 };

void InitializeCullingGroupManagerCallback(void*)
{
    CullingGroupManager::InitializeClass();
}

void CleanupCullingGroupManagerCallback(void*)
{
    CullingGroupManager::CleanupClass();
}

RegisterRuntimeInitializeAndCleanup gCullingGroupManagerRegistration(&InitializeCullingGroupManagerCallback,
                                                                     &CleanupCullingGroupManagerCallback);

// What a job needs of one group, taken on the main thread before the jobs run.
struct CullingGroupRecord
{
    // Borrowed pointers into the group and the script's array: neither may be resized or freed
    // until the jobs are done.
    const Vector4f* spheres;
    uint8_t* states;
    int updateType;
    Vector3f referencePoint;
    const Vector4f* distancesSquared;
    int distanceCount;
    bool clipBeyondLastDistance;
};

// ranges and rangeGroups run in parallel: range r covers spheres of groups[rangeGroups[r]], and
// its start index counts within that group. The combine step deletes the whole block.
struct CullingGroupJobData
{
    const SceneCullingParameters* params;
    dynamic_array<CullingGroupRecord> groups;
    dynamic_array<BlockRange> ranges;
    dynamic_array<unsigned> rangeGroups;
    BlockRangeBalancedWorkload workload;

    explicit CullingGroupJobData(unsigned maxPerJob)
        : params(nullptr), groups(kMemTempJobAlloc), ranges(kMemTempJobAlloc), rangeGroups(kMemTempJobAlloc),
          workload(maxPerJob)
    {
    }
};

// Frustum test only. It touches just the given bit, so a distance band already stored in the byte
// survives. Without clearWhenHidden a hidden sphere keeps its earlier bit, which lets several
// passes add up.
void CullBoundingSpheresWithoutUmbra(const SceneCullingParameters& params, const Vector4f* spheres, uint32_t begin,
                                     uint32_t end, uint8_t* flags, uint8_t bit, bool clearWhenHidden)
{
    for (uint32_t i = begin; i < end; ++i)
    {
        const Sphere sphere(Vector3f(spheres[i].x, spheres[i].y, spheres[i].z), spheres[i].w);
        if (IntersectSpherePlaneBoundsOptimized(sphere, params.optimizedCullingPlanes, params.cullingPlaneCount))
            flags[i] |= bit;
        else if (clearWhenHidden)
            flags[i] &= (uint8_t)~bit;
    }
}

// The band is the number of limits the sphere lies beyond. With distances 10 and 20 (stored as 100
// and 400), a sphere 15 away with radius 5 gives 225 - 25 = 200, which exceeds only 100: band 1.
// Beyond all limits the band equals distanceCount.
void CalculateDistanceBands(const CullingGroupRecord& group, uint32_t begin, uint32_t end)
{
    for (uint32_t i = begin; i < end; ++i)
    {
        const Vector4f& s = group.spheres[i];
        const Vector3f offset = Vector3f(s.x, s.y, s.z) - group.referencePoint;
        const float value = Dot(offset, offset) - s.w * s.w;
        int band = 0;
        for (int d = 0; d < group.distanceCount; ++d)
            band += group.distancesSquared[d].x < value ? 1 : 0;
        // Overwrites the whole byte, visible bit included, so the visibility test has to run after
        // this.
        group.states[i] = (uint8_t)band;
    }
}

// Each job writes only the state bytes of its own ranges and takes no lock.
void CullingGroupJob(void* userData, unsigned jobIndex)
{
    CullingGroupJobData& data = *static_cast<CullingGroupJobData*>(userData);
    const BlockRangeJob& job = data.workload.jobs[jobIndex];
    for (unsigned r = job.startRange; r < job.startRange + job.rangeCount; ++r)
    {
        const CullingGroupRecord& group = data.groups[data.rangeGroups[r]];
        const uint32_t begin = data.ranges[r].startIndex;
        const uint32_t end = begin + data.ranges[r].rangeSize;
        // No distances and another camera's cull: only the visible bit is dropped.
        if (group.updateType == 0)
        {
            for (uint32_t i = begin; i < end; ++i)
                group.states[i] &= (uint8_t)~CullingGroup::kVisibleBit;
            continue;
        }
        if ((group.updateType & CullingGroup::kUpdateDistance) != 0)
            CalculateDistanceBands(group, begin, end);
        // The occlusion buffer decides when it can; if that call returns false, the plain frustum
        // test does the work instead.
        if ((group.updateType & CullingGroup::kUpdateVisibility) != 0)
            if (!CullSpheresWithUmbraBuffer(data.params->sceneCullingOutput, group.spheres, begin, end, group.states,
                                            CullingGroup::kVisibleBit, true))
                CullBoundingSpheresWithoutUmbra(*data.params, group.spheres, begin, end, group.states,
                                                CullingGroup::kVisibleBit, true);
        // A sphere past the last finite limit counts as hidden even inside the frustum. With two
        // distances that is band 2, the first number that is no valid limit index. Runs last
        // because it needs both the band and the visible bit.
        if (group.clipBeyondLastDistance)
            for (uint32_t i = begin; i < end; ++i)
                if ((int)(group.states[i] & CullingGroup::kDistanceMask) >= group.distanceCount)
                    group.states[i] &= (uint8_t)~CullingGroup::kVisibleBit;
    }
}

// Runs after all jobs have finished and frees their shared data, so the scheduling code must not
// touch the block once it is scheduled.
void CullingGroupCombine(void* userData)
{
    CullingGroupJobData* data = static_cast<CullingGroupJobData*>(userData);
    OSTRA_DELETE(data, kMemTempJobAlloc);
}
} // namespace

// ---- group ---------------------------------------------------------------------------------------

CullingGroup::CullingGroup()
    : m_ScriptingObject(0), m_ManagerIndex(-1), m_TargetCamera(0), m_BoundingSpheres(nullptr),
      m_BoundingSphereArrayLength(0), m_BoundingSphereCount(0), m_CurrentStates(kMemCulling), m_SentStates(kMemCulling),
      m_ReferencePoint(0.0f, 0.0f, 0.0f), m_BoundingDistances(kMemCulling), m_LastDistanceIsInfinite(false),
      m_SphereArrayHandle(0)
{
    // Registers the group at once. This needs m_ManagerIndex to be set already, since the manager
    // replaces it with the slot number.
    SetEnabled(true);
}

CullingGroup::~CullingGroup()
{
    // Leaves the manager's list before anything is freed, so that the next cull cannot reach a
    // dead group.
    SetEnabled(false);
    if (m_ScriptingObject != 0)
        scripting_gchandle_free(m_ScriptingObject);
    if (m_SphereArrayHandle != 0)
        scripting_gchandle_free(m_SphereArrayHandle);
}

void CullingGroup::SetScriptingObject(MonoObject* object)
{
    if (m_ScriptingObject != 0)
        scripting_gchandle_free(m_ScriptingObject);
    m_ScriptingObject = object != nullptr ? scripting_gchandle_new(object) : 0;
}

void CullingGroup::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled() || gCullingGroupManager == nullptr)
        return;
    if (enabled)
        gCullingGroupManager->AddCullingGroup(this);
    else
        gCullingGroupManager->RemoveCullingGroup(this);
}

void CullingGroup::SetBoundingSpheres(MonoArray* spheres)
{
    Vector4f* storage =
        spheres != nullptr ? static_cast<Vector4f*>(scripting_array_element_ptr(spheres, 0, sizeof(Vector4f))) : nullptr;
    const uint32_t length = (uint32_t)mono_array_length_safe(spheres);
    uint32_t handle = m_SphereArrayHandle;
    // A new array gets a new handle, which keeps it from being collected while native code holds
    // its raw pointer. Passing the same array again keeps the old handle and merely refreshes
    // length and count.
    if (storage != m_BoundingSpheres)
        handle = spheres != nullptr ? scripting_gchandle_new(reinterpret_cast<MonoObject*>(spheres)) : 0;
    SetBoundingSphereStorage(storage, length, handle);
}

void CullingGroup::SetBoundingSphereStorage(Vector4f* spheres, uint32_t length, uint32_t arrayHandle)
{
    if (spheres != m_BoundingSpheres || arrayHandle != m_SphereArrayHandle)
    {
        // The group owns the handle it is given. The old one is freed only if it differs,
        // otherwise the handle just stored would be dead.
        if (m_SphereArrayHandle != 0 && m_SphereArrayHandle != arrayHandle)
            scripting_gchandle_free(m_SphereArrayHandle);
        m_SphereArrayHandle = arrayHandle;
        m_BoundingSpheres = spheres;
    }
    m_BoundingSphereArrayLength = spheres != nullptr ? length : 0;
    // The count always restarts at the full array length; a smaller count has to be set again
    // after each change of storage.
    SetBoundingSphereCount(m_BoundingSphereArrayLength);
}

// The count may be below the array length but not above it, as the jobs read that many spheres
// from the script's memory. A rejected count changes nothing. Spheres that remain keep their
// states, and added ones start at 0: hidden, band 0.
void CullingGroup::SetBoundingSphereCount(uint32_t count)
{
    if (count > m_BoundingSphereArrayLength)
    {
        DebugStringToFile("Bounding sphere count must be less or equal to the bounding sphere array.", 0, __FILE__,
                          __LINE__, kLogModeWarning);
        return;
    }
    m_CurrentStates.resize_initialized(count, 0);
    m_SentStates.resize_initialized(count, 0);
    m_BoundingSphereCount = count;
}

// Removes a sphere in constant time without keeping the order. With 5 spheres, erasing index 1
// moves entry 4 into slot 1 and leaves 4. The sphere is moved inside the script's own array, and
// both states move with it so that no false change is reported. An empty group rejects every
// index, so last cannot wrap below 0.
void CullingGroup::EraseSwapBack(uint32_t index)
{
    if (index >= m_BoundingSphereCount)
    {
        DebugStringToFile("CullingGroup index is out of bounds", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    const uint32_t last = m_BoundingSphereCount - 1;
    m_CurrentStates[index] = m_CurrentStates[last];
    m_SentStates[index] = m_SentStates[last];
    m_BoundingSpheres[index] = m_BoundingSpheres[last];
    m_BoundingSphereCount = last;
    m_CurrentStates.resize_uninitialized(last);
    m_SentStates.resize_uninitialized(last);
}

// Null or a count of 0 removes the distances, after which GetUpdateType no longer asks for bands.
// Too many or unsorted values are refused and the previous distances stay; equal neighbours are
// accepted.
void CullingGroup::SetBoundingDistances(const float* distances, int count)
{
    if (distances == nullptr)
        count = 0;
    if (count > kMaxBoundingDistances)
    {
        DebugStringToFile(Format("CullingGroup only supports a maximum of %i bounding distances.", (int)kMaxBoundingDistances),
                          0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    for (int i = 1; i < count; ++i)
    {
        if (distances[i] < distances[i - 1])
        {
            DebugStringToFile("CullingGroup bounding distances must be sorted in ascending order.", 0, __FILE__, __LINE__,
                              kLogModeError);
            return;
        }
    }
    m_BoundingDistances.resize_uninitialized(count < 0 ? 0 : (size_t)count);
    for (int i = 0; i < count; ++i)
    {
        // Stored squared so that the jobs can compare without a square root.
        const float squared = distances[i] * distances[i];
        m_BoundingDistances[(size_t)i] = Vector4f(squared, squared, squared, squared);
    }
    // The constant is the largest finite float, so only an infinite last distance passes. The
    // manager then leaves out the clipping of spheres beyond the last band.
    m_LastDistanceIsInfinite = count > 0 && distances[count - 1] > 3.4028235e38f;
}

void CullingGroup::SetDistanceReferencePoint(const Vector3f& point)
{
    m_ReferencePoint = point;
    // The transform takes precedence over the fixed point, so it has to be cleared for the new
    // point to count.
    m_ReferenceTransform = PPtr<Transform>();
}

void CullingGroup::SetDistanceReferenceTransform(Transform* transform)
{
    m_ReferenceTransform = PPtr<Transform>(transform);
}

// Follows the transform while it resolves to an object; otherwise the last fixed point applies
// again, as it does after setting a null transform.
Vector3f CullingGroup::GetEffectiveDistanceReferencePoint() const
{
    if (Transform* transform = m_ReferenceTransform)
        return transform->GetPosition();
    return m_ReferencePoint;
}

// Reads the sent state, since the current byte loses its visible bit whenever another camera's
// cull updates the group. The sent state changes only when events are collected for the target
// camera.
bool CullingGroup::IsVisible(uint32_t index) const
{
    return index < m_BoundingSphereCount && (m_SentStates[index] & kVisibleBit) != 0;
}

int CullingGroup::GetDistance(uint32_t index) const
{
    return index < m_BoundingSphereCount ? (int)(m_CurrentStates[index] & kDistanceMask) : 0;
}

// Returns the number of matches and, with a result buffer, writes their indices. maxCount limits
// the spheres examined, not just the matches: of 10 spheres, first 4 and maxCount 3 examine 4, 5
// and 6. With a null result the limit is ignored and everything from first on is counted.
int CullingGroup::QueryIndices(bool visible, int distanceIndex, int options, uint32_t* result, uint32_t first,
                               uint32_t maxCount) const
{
    uint32_t end = m_BoundingSphereCount;
    // The second comparison catches a sum that wraps around 32 bits; the scan then simply runs to
    // the last sphere.
    if (result != nullptr && first + maxCount < end && first + maxCount >= first)
        end = first + maxCount;
    int matched = 0;
    for (uint32_t i = first; i < end; ++i)
    {
        const uint8_t state = m_CurrentStates[i];
        const bool visibleMatches = (options & kQueryIgnoreVisibility) != 0 || ((state & kVisibleBit) != 0) == visible;
        const bool distanceMatches = (options & kQueryIgnoreDistance) != 0 || (int)(state & kDistanceMask) == distanceIndex;
        if (!visibleMatches || !distanceMatches)
            continue;
        if (result != nullptr)
            result[matched] = i;
        ++matched;
    }
    return matched;
}

// Visibility belongs to the target camera alone, while bands are refreshed for any camera's cull.
// The result is 0 for another camera when the group has no distances.
int CullingGroup::GetUpdateType(int cameraInstanceID) const
{
    int type = m_BoundingDistances.empty() ? kUpdateVisibility : (kUpdateVisibility | kUpdateDistance);
    if (m_TargetCamera != cameraInstanceID)
        type &= ~kUpdateVisibility;
    return type;
}

// Reports each sphere whose byte differs from the one last sent and marks it as sent, so a second
// call finds only what the first passed over. A change of band alone is enough for an event.
void CullingGroup::CollectEvents(bool visibleOnly, dynamic_array<CullingGroupEvent>& events)
{
    for (uint32_t i = 0; i < m_BoundingSphereCount; ++i)
    {
        const uint8_t current = m_CurrentStates[i];
        if (current == m_SentStates[i] || (visibleOnly && (current & kVisibleBit) == 0))
            continue;
        CullingGroupEvent event;
        event.index = (int32_t)i;
        event.prevState = m_SentStates[i];
        event.thisState = current;
        event.reserved[0] = event.reserved[1] = 0;
        events.push_back(event);
        m_SentStates[i] = current;
    }
}

// Sends the changed spheres that are visible now. It must precede NotifyInvisible, whose
// unfiltered pass would otherwise report these too.
void CullingGroup::NotifyVisible()
{
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    CollectEvents(true, events);
    SendEvents(events.data(), (int)events.size());
}

void CullingGroup::NotifyInvisible()
{
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    CollectEvents(false, events);
    SendEvents(events.data(), (int)events.size());
}

// The event memory belongs to the caller and lasts only for this call. The script method is
// invoked even with a count of 0. Since the script may dispose the group, no member is read after
// Invoke.
void CullingGroup::SendEvents(const CullingGroupEvent* events, int count)
{
    if (m_ScriptingObject == 0 || GetMonoManagerPtr() == nullptr)
        return;
    MonoObject* target = scripting_gchandle_get_target(m_ScriptingObject);
    ScriptingInvocation invocation(GetCoreScriptingClasses().cullingGroupSendEvents);
    invocation.arguments.AddObject(target);
    invocation.arguments.AddIntPtr(const_cast<CullingGroupEvent*>(events));
    invocation.arguments.AddInt(count);
    invocation.Invoke();
}

// ---- manager -------------------------------------------------------------------------------------

CullingGroupManager::CullingGroupManager() : m_Groups(kMemCulling)
{
}

void CullingGroupManager::AddCullingGroup(CullingGroup* group)
{
    group->SetManagerIndex((int)m_Groups.size());
    m_Groups.push_back(group);
}

// Constant-time removal: the last group takes the freed slot and learns its new index. The removed
// group's index is reset last, so it ends at -1 even when it was itself the last one. The slot
// check ignores groups that are not registered here.
void CullingGroupManager::RemoveCullingGroup(CullingGroup* group)
{
    const int index = group->GetManagerIndex();
    if (index < 0 || (size_t)index >= m_Groups.size() || m_Groups[(size_t)index] != group)
        return;
    m_Groups[(size_t)index] = m_Groups.back();
    m_Groups[(size_t)index]->SetManagerIndex(index);
    m_Groups.pop_back();
    group->SetManagerIndex(-1);
}

void CullingGroupManager::CullAndSendEvents(const SceneCullingParameters& params, int cameraInstanceID,
                                            const CullingOutput&, const JobFence& dependsOn)
{
    // Has to happen before the records are taken, since deleting a group removes it from the list
    // and frees its states.
    DeletePendingGroups();
    if (m_Groups.empty())
        return;
    uint32_t total = 0;
    for (size_t i = 0; i < m_Groups.size(); ++i)
        total += m_Groups[i]->GetBoundingSphereCount();
    if (total != 0)
    {
        const unsigned jobCount = CalculateCullingJobCount(total, kMinSpheresPerJob);
        // Rounds up so that the jobs cover everything: 1000 spheres in 3 jobs give 334 each, where
        // 333 would leave one over.
        const unsigned perJob = (total + jobCount - 1) / jobCount;
        CullingGroupJobData* data = OSTRA_NEW(CullingGroupJobData, kMemTempJobAlloc)(perJob);
        data->params = &params;
        for (size_t i = 0; i < m_Groups.size(); ++i)
        {
            CullingGroup& group = *m_Groups[i];
            CullingGroupRecord record;
            record.spheres = group.GetBoundingSpheres();
            record.states = group.GetCurrentStates();
            record.updateType = group.GetUpdateType(cameraInstanceID);
            record.referencePoint = group.GetEffectiveDistanceReferencePoint();
            record.distancesSquared = group.GetBoundingDistancesSquared();
            record.distanceCount = group.GetBoundingDistanceCount();
            record.clipBeyondLastDistance = record.distanceCount > 0 && !group.IsLastDistanceInfinite();
            data->groups.push_back(record);
            AddGroupToWorkload(data->workload, group.GetBoundingSphereCount(), data->ranges, data->rangeGroups);
        }
        // The jobs read the scene culling output through params, so the work the caller depends on
        // must be finished. The caller's fence itself stays usable.
        SyncFenceNoClear(dependsOn);
        JobFence done;
        ScheduleJobForEachInternal(done, &CullingGroupJob, data, (unsigned)data->workload.jobs.size(), &CullingGroupCombine);
        // Waiting here keeps the borrowed pointers valid, because the scripts called below may
        // resize, replace or dispose what the records point at.
        SyncFence(done);
    }
    // Scripts may dispose groups from their events: a group that left its slot is not notified again.
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        CullingGroup* group = m_Groups[i];
        // Only the target camera's cull sends events; for other cameras the visible bit says
        // nothing about this group.
        if (group->GetTargetCamera() != cameraInstanceID)
            continue;
        group->NotifyVisible();
        if (i < m_Groups.size() && m_Groups[i] == group)
            group->NotifyInvisible();
    }
}

void CullingGroupManager::InitializeClass()
{
    if (gCullingGroupManager == nullptr)
        gCullingGroupManager = OSTRA_NEW(CullingGroupManager, kMemCulling)();
}

// Queues a group for deletion from any thread; it stays registered and is still culled until the
// next DeletePendingGroups.
void CullingGroupManager::DeleteOnMainThread(CullingGroup* group)
{
    Mutex::AutoLock lock(m_PendingMutex);
    m_PendingDeletes.push_back(group);
}

size_t CullingGroupManager::GetPendingDeleteCount()
{
    Mutex::AutoLock lock(m_PendingMutex);
    return m_PendingDeletes.size();
}

void CullingGroupManager::DeletePendingGroups()
{
    dynamic_array<CullingGroup*> groups;
    {
        Mutex::AutoLock lock(m_PendingMutex);
        // Takes the whole queue under the lock and deletes outside it, so other threads can go on
        // queuing while the destructors run.
        groups.swap(m_PendingDeletes);
    }
    for (CullingGroup* group : groups)
        OSTRA_DELETE(group, kMemCulling);
}

void CullingGroupManager::CleanupClass()
{
    // Queued groups go while the manager still exists, because their destructors unregister
    // through it.
    if (gCullingGroupManager != nullptr)
        gCullingGroupManager->DeletePendingGroups();
    OSTRA_DELETE(gCullingGroupManager, kMemCulling);
    gCullingGroupManager = nullptr;
}

CullingGroupManager* GetCullingGroupManagerPtr()
{
    return gCullingGroupManager;
}
