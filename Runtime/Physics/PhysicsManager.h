#pragma once
// The global 3D physics manager (slot 9 of the manager context): the physics settings of
// "globalgamemanagers", the one kit scene all bodies and colliders live in, the fixed step with
// its write-back and the per-frame interpolation, the layer matrix, and the contact and trigger
// reports gathered during a step and delivered to the game objects after it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Physics/PhysicsQuery.h"

class Collider;
class Rigidbody;
class SkinnedMeshRenderer;
class PhysicMaterial;
class Object;
struct MessageIdentifier;

// The time manager's values the step reads; the player installs the time manager's. Without
// them the step uses 0.02 s and the interpolation stands at the simulated pose.
struct PhysicsTimeServices
{
    float (*fixedDeltaTime)();
    double (*fixedTime)();
    double (*frameTime)();
    float (*inverseDeltaTime)();
};
void SetPhysicsTimeServices(const PhysicsTimeServices* services);
const PhysicsTimeServices* GetPhysicsTimeServices();

// Logs through the engine's log with the object's instance ID.
void PhysicsError(const std::string& message, int instanceID = 0);
void PhysicsWarning(const std::string& message, int instanceID = 0);

// What the kit's errors become: debug warnings and performance warnings are dropped, debug
// information is logged plainly and then as an error, everything else as an error.
class ErrorStream : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode code, const char* message, const char* file, int line) override;
};

// The kit's memory: 16-byte aligned blocks of the physics label.
class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* file, int line) override;
    void deallocate(void* pointer) override;
};

// Runs the kit's tasks as engine jobs (on this platform at once, on the submitting thread).
class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
    // Tasks handed to the job system so far.
    uint64_t GetSubmittedCount() const { return m_Submitted; }

private:
    uint64_t m_Submitted = 0;
};

// The task a simulate call releases once the step has run.
class CompletionTask : public physx::PxLightCpuTask
{
public:
    const char* getName() const override { return "Completion Task"; }
    void run() override { m_Done = true; }
    // One reference (the caller's), no continuation, not done.
    void Init(physx::PxScene* scene);
    bool IsDone() const { return m_Done; }

private:
    bool m_Done = false;
};

physx::PxPhysics* GetDynamicsSDK();
physx::PxScene* GetDynamicsScene();
PhysxJobDispatcher& GetPhysxJobDispatcher();
// The completion task of the physics scene's last simulate call.
const CompletionTask& GetSceneCompletionTask();

// A collision record as the kit reported it: handed to the collision messages (data 100004).
struct ContactPoint
{
    Collider* thisCollider;
    Collider* otherCollider;
    Vector3f point;
    Vector3f normal;
    float separation;
};

struct Collision
{
    uint32_t events = 0;
    uint8_t perspective = 0;
    Rigidbody* rigidbody0 = nullptr;
    Rigidbody* rigidbody1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f impulse = Vector3f(0, 0, 0);
    Vector3f relativeVelocity = Vector3f(0, 0, 0);
    std::vector<ContactPoint> contacts;
};

enum
{
    kMaxContactPoints = 16,
    kSortedBodyDepths = 64
};

// Interpolation state of one body (owned by the body, listed by the manager).
struct RigidbodyInterpolationInfo
{
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    Rigidbody* body = nullptr;
    int disabled = 1;
};

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager, 55, false, false)

public:
    PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void MainThreadCleanup() override;

    // Settings.
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    void SetBounceThreshold(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetSleepThreshold(float value);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    void SetDefaultContactOffset(float value);
    int GetDefaultSolverIterations() const { return m_SolverIterationCount; }
    void SetDefaultSolverIterations(int value);
    int GetDefaultSolverVelocityIterations() const { return m_SolverVelocityIterations; }
    void SetDefaultSolverVelocityIterations(int value);
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    PhysicMaterial* GetDefaultMaterial() const { return m_DefaultMaterialCache; }
    physx::PxMaterial* GetDefaultPxMaterial() const;
    void SetupDefaultMaterial();
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }
    void SetTransformMessageEnabled(bool enabled);
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    double GetSimulationTime() const { return m_SimulationTime; }

    // Layers and pairs.
    bool GetIgnoreCollision(int layer1, int layer2) const;
    void IgnoreCollision(int layer1, int layer2, bool ignore);
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    static bool GetIgnoreCollision(const physx::PxFilterData& fd0, const physx::PxFilterData& fd1);

    // The step.
    void AddBody(int depth, Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void AddInterpolation(RigidbodyInterpolationInfo& info);
    void RemoveInterpolation(RigidbodyInterpolationInfo& info);
    void FixedUpdate();
    void Update();
    void ResetInterpolatedTransformPosition();
    void RefreshWhenPaused() {}
    // Once a rendered frame: the cloth renderers skin and hand their buffers over, the clothing
    // scene steps by the frame's time, the cloths write back and the renderers upload.
    void SkinnedClothUpdate();
    void UpdateCloths();
    void FinishUpdatingCloths();
    // Created on first use; released when a frame finds no cloth in it, and with the physics scene.
    physx::PxScene* GetClothingScene();
    // Problems found while building shapes, logged once each in the next fixed step.
    void QueueSetupError(const std::string& message, Object* object, bool warning);
    void RemoveSetupErrors(Object* object);
    void RecreateScene();

    // Reports.
    void ProcessRecordedReports();
    void ExecuteDeferredTriggerErase();
    void AddToTriggerStayStatesIfRequired(const Rigidbody* body);
    void AddToTriggerStayStatesIfRequired(const Collider* collider);
    void RemoveFromTriggerEnterCacheIfRequired(const Rigidbody* body);
    void RemoveFromTriggerEnterCacheIfRequired(const Collider* collider);

    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor**, physx::PxU32) override {}
    void onSleep(physx::PxActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs, physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;

    void CreateReports();
    void CleanupReports();

    // Scene queries, answered by the manager's one query object.
    Ostra::PhysicsQuery& GetPhysicsQuery() { return m_PhysicsQuery; }
    bool RaycastTest(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.RaycastTest(ray, maxDistance, layerMask, qti);
    }
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.Raycast(ray, maxDistance, hit, layerMask, qti);
    }
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.RaycastAll(ray, maxDistance, layerMask, qti);
    }
    int RaycastNonAlloc(const Ray& ray, RaycastHit* hits, int capacity, float maxDistance, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.RaycastNonAlloc(ray, hits, capacity, maxDistance, layerMask, qti);
    }
    bool CapsuleCast(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                     int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.CapsuleCast(point0, point1, radius, direction, maxDistance, hit, layerMask, qti);
    }
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction,
                                                  float maxDistance, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.CapsuleCastAll(point0, point1, radius, direction, maxDistance, layerMask, qti);
    }
    int CapsuleCastNonAlloc(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction, RaycastHit* hits, int capacity,
                            float maxDistance, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.CapsuleCastNonAlloc(point0, point1, radius, direction, hits, capacity, maxDistance, layerMask, qti);
    }
    bool BoxCast(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction, const Quaternionf& orientation, float maxDistance,
                 RaycastHit& hit, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.BoxCast(center, halfExtents, direction, orientation, maxDistance, hit, layerMask, qti);
    }
    const std::vector<RaycastHit>& BoxCastAll(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                                              const Quaternionf& orientation, float maxDistance, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.BoxCastAll(center, halfExtents, direction, orientation, maxDistance, layerMask, qti);
    }
    int BoxCastNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction, RaycastHit* hits, int capacity,
                        const Quaternionf& orientation, float maxDistance, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.BoxCastNonAlloc(center, halfExtents, direction, hits, capacity, orientation, maxDistance, layerMask, qti);
    }
    bool SweepRigidbodyTest(physx::PxRigidActor* body, const Vector3f& direction, float maxDistance, RaycastHit& hit, int layerMask,
                            QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.SweepRigidbodyTest(body, direction, maxDistance, hit, layerMask, qti);
    }
    const std::vector<RaycastHit>& SweepRigidbodyTestAll(physx::PxRigidActor* body, const Vector3f& direction, float maxDistance, int layerMask,
                                                         QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.SweepRigidbodyTestAll(body, direction, maxDistance, layerMask, qti);
    }
    const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.OverlapSphere(center, radius, layerMask, qti);
    }
    int OverlapSphereNonAlloc(const Vector3f& center, float radius, Collider** colliders, int capacity, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.OverlapSphereNonAlloc(center, radius, colliders, capacity, layerMask, qti);
    }
    const std::vector<Collider*>& OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, int layerMask,
                                             QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.OverlapBox(center, halfExtents, orientation, layerMask, qti);
    }
    int OverlapBoxNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, Collider** colliders, int capacity,
                           int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.OverlapBoxNonAlloc(center, halfExtents, orientation, colliders, capacity, layerMask, qti);
    }
    const std::vector<Collider*>& OverlapCapsule(const Vector3f& point0, const Vector3f& point1, float radius, int layerMask,
                                                 QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.OverlapCapsule(point0, point1, radius, layerMask, qti);
    }
    int OverlapCapsuleNonAlloc(const Vector3f& point0, const Vector3f& point1, float radius, Collider** colliders, int capacity, int layerMask,
                               QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.OverlapCapsuleNonAlloc(point0, point1, radius, colliders, capacity, layerMask, qti);
    }
    bool SphereTest(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.SphereTest(center, radius, layerMask, qti);
    }
    bool BoxTest(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.BoxTest(center, halfExtents, orientation, layerMask, qti);
    }
    bool CapsuleTest(Vector3f point0, Vector3f point1, float radius, int layerMask, QueryTriggerInteraction qti)
    {
        return m_PhysicsQuery.CapsuleTest(point0, point1, radius, layerMask, qti);
    }

private:
    struct ShapePair
    {
        const void* a;
        const void* b;
        bool operator<(const ShapePair& o) const { return a != o.a ? a < o.a : b < o.b; }
    };
    struct TriggerStayState
    {
        bool erased = false;
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        // The colliders are used only while these still name them.
        int triggerID = 0;
        int otherID = 0;
        bool Alive() const;
    };
    class TriggerStayStates
    {
    public:
        typedef std::map<ShapePair, TriggerStayState> Map;
        Map& map() { return m_Map; }
        TriggerStayState* find(const ShapePair& key);
        void set(const ShapePair& key, Collider* trigger, Collider* other);
        void eraseDeferred(const ShapePair& key);
        void executeDeferredErase();
        void clear()
        {
            m_Map.clear();
            m_Deferred.clear();
        }

    private:
        Map m_Map;
        std::vector<ShapePair> m_Deferred;
    };
    struct RecordedTrigger
    {
        uint32_t status;
        Collider* trigger;
        Collider* other;
    };
    struct SetupError
    {
        std::string message;
        int instanceID;
        bool warning;
    };

    void ProcessTriggerEnterExits();
    void ProcessTriggerStays();
    void ProcessContacts();
    void DeliverTrigger(Collider* a, Collider* b, const MessageIdentifier& message);
    void ClearReports();

    Vector3f m_Gravity;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    float m_BounceThreshold;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    bool m_TransformMessagesEnabled;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_DefaultMaterialCache;
    std::vector<RecordedTrigger> m_RecordedTriggers;
    std::vector<Collision> m_RecordedContacts;
    TriggerStayStates m_TriggerStayStates;
    TriggerStayStates m_TriggerEnterCache;
    int m_SolverIterationCount;
    int m_SolverVelocityIterations;
    std::vector<int> m_ColliderClassIDs;
    std::vector<RigidbodyInterpolationInfo*> m_InterpolatedBodies;
    std::vector<Rigidbody*> m_SortedBodies[kSortedBodyDepths];
    std::vector<SetupError> m_SetupErrors;
    std::vector<uint32_t> m_LayerCollisionMatrix;
    double m_SimulationTime;
    bool m_RigidbodyClassRegistered;
    Ostra::PhysicsQuery m_PhysicsQuery;

    // Joints the kit broke in the last step, by instance ID in arrival order.
    void ProcessJointBreaks();
    std::vector<int> m_BrokenJoints;

    // The cloth renderers skinned this frame.
    dynamic_array<SkinnedMeshRenderer*> m_SkinnedCloths;
};

// The clothing scene when it exists.
physx::PxScene* GetClothingScenePtr();

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();

// The filter shader every new pair of shapes goes through.
physx::PxU32 SimulationFilterShader(physx::PxU32 attributes0, physx::PxFilterData filterData0, physx::PxU32 attributes1,
                                    physx::PxFilterData filterData1, physx::PxU16& pairFlags, const void* constantBlock,
                                    physx::PxU32 constantBlockSize);

// The rotation a body turning at w reaches in dt.
Quaternionf AngularVelocityToQuaternion(const Vector3f& w, float dt);

void RegisterClass_PhysicsManager();
