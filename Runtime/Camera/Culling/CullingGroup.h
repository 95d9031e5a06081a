#pragma once
// A script hands the engine an array of bounding spheres and learns, per sphere, whether a chosen
// camera sees it and in which distance band from a reference point it lies; changes come back to
// the script as events. Registered groups are updated in range jobs during each camera's culling,
// and the events of the groups that target that camera are sent afterwards.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Camera;
class Transform;
struct CullingOutput;
struct MonoObject;
typedef struct _MonoArray MonoArray; // the runtime's own spelling
struct SceneCullingParameters;

// Passed to the script as raw memory (8 bytes).
struct CullingGroupEvent
{
    int32_t index;
    uint8_t prevState;
    uint8_t thisState;
    uint8_t reserved[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "culling-group events are 8 bytes");

class CullingGroup
{
public:
    enum
    {
        kVisibleBit = 0x80,
        kDistanceMask = 0x7F,
        kMaxBoundingDistances = 127
    };
    // Update types: bit 1 visibility, bit 2 distance bands.
    enum { kUpdateVisibility = 1, kUpdateDistance = 2 };
    // QueryIndices options: bit 1 ignores visibility, bit 2 ignores the distance band.
    enum { kQueryIgnoreVisibility = 1, kQueryIgnoreDistance = 2 };

    CullingGroup();
    ~CullingGroup();

    void SetScriptingObject(MonoObject* object);
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_ManagerIndex != -1; }
    int GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }
    void SetTargetCamera(int cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
    int GetTargetCamera() const { return m_TargetCamera; }

    // The script's sphere array (null clears it).
    void SetBoundingSpheres(MonoArray* spheres);
    // The same with the storage and handle already taken (handle 0: none).
    void SetBoundingSphereStorage(Vector4f* spheres, uint32_t length, uint32_t arrayHandle);
    void SetBoundingSphereCount(uint32_t count);
    uint32_t GetBoundingSphereCount() const { return m_BoundingSphereCount; }
    void EraseSwapBack(uint32_t index);
    void SetBoundingDistances(const float* distances, int count);
    int GetBoundingDistanceCount() const { return (int)m_BoundingDistances.size(); }
    bool IsLastDistanceInfinite() const { return m_LastDistanceIsInfinite; }
    void SetDistanceReferencePoint(const Vector3f& point);
    void SetDistanceReferenceTransform(Transform* transform);
    Vector3f GetEffectiveDistanceReferencePoint() const;

    // Out of range: false and 0 (scripts reach these).
    bool IsVisible(uint32_t index) const;
    int GetDistance(uint32_t index) const;
    // Matching spheres from `first`, written to result when given (at most maxCount); the count.
    int QueryIndices(bool visible, int distanceIndex, int options, uint32_t* result, uint32_t first, uint32_t maxCount) const;

    // 3 with distances, else 1; the visibility bit is dropped for another camera than the target.
    int GetUpdateType(int cameraInstanceID) const;
    // The events of the changed spheres (the visible ones first, then the rest), sent to the script.
    void NotifyVisible();
    void NotifyInvisible();
    // Collects and records the changes NotifyVisible or NotifyInvisible sends.
    void CollectEvents(bool visibleOnly, dynamic_array<CullingGroupEvent>& events);
    void SendEvents(const CullingGroupEvent* events, int count);

    const Vector4f* GetBoundingSpheres() const { return m_BoundingSpheres; }
    uint8_t* GetCurrentStates() { return m_CurrentStates.data(); }
    const uint8_t* GetSentStates() const { return m_SentStates.data(); }
    const Vector4f* GetBoundingDistancesSquared() const { return m_BoundingDistances.data(); }

private:
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    uint32_t m_ScriptingObject; // strong handle of the managed group
    int32_t m_ManagerIndex;
    int32_t m_TargetCamera;
    Vector4f* m_BoundingSpheres;
    uint32_t m_BoundingSphereArrayLength;
    uint32_t m_BoundingSphereCount;
    dynamic_array<uint8_t> m_CurrentStates;
    dynamic_array<uint8_t> m_SentStates;
    Vector3f m_ReferencePoint;
    PPtr<Transform> m_ReferenceTransform;
    dynamic_array<Vector4f, 16> m_BoundingDistances; // each distance squared in all four lanes
    bool m_LastDistanceIsInfinite;
    uint32_t m_SphereArrayHandle;
};

class CullingGroupManager
{
public:
    CullingGroupManager();

    void AddCullingGroup(CullingGroup* group);
    void RemoveCullingGroup(CullingGroup* group);
    size_t GetCullingGroupCount() const { return m_Groups.size(); }
    CullingGroup* GetCullingGroup(size_t index) const { return m_Groups[index]; }

    // Updates every group in jobs, waits, then sends the events of the groups targeting camera.
    void CullAndSendEvents(const SceneCullingParameters& params, int cameraInstanceID, const CullingOutput& output,
                           const JobFence& dependsOn);

    // A group whose script object was finalised without being disposed: the finaliser thread must
    // not change the group list the main thread walks, so the group is deleted on the main thread,
    // before the next walk (or when the manager goes). Any thread.
    void DeleteOnMainThread(CullingGroup* group);
    size_t GetPendingDeleteCount();
    // Main thread.
    void DeletePendingGroups();

    static void InitializeClass();
    static void CleanupClass();

private:
    dynamic_array<CullingGroup*> m_Groups;
    Mutex m_PendingMutex;
    dynamic_array<CullingGroup*> m_PendingDeletes;
};

CullingGroupManager* GetCullingGroupManagerPtr();
