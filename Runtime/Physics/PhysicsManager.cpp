/*
 * Holds the kit's foundation, SDK and scenes as file-level state and drives the fixed simulation
 * step. InitializeClass builds that state and fills the player loop slots, whose hooks find the
 * current manager and call into it. FixedUpdate simulates, writes the resulting poses to the
 * transforms and then sends messages for what the kit's callbacks recorded while results were
 * fetched. Update moves interpolated bodies between steps, and ResetInterpolatedTransformPosition
 * undoes that before the next one. Colliders and joints are tracked by instance ID across message
 * handlers, because a handler may destroy them.
 */
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Physics/Cloth.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

IMPLEMENT_MANAGER_SERIALIZE(PhysicsManager)

namespace
{
// The foundation keeps using these two objects after it is created, so they have static storage
// and outlive it.
NovodexAllocator s_Allocator;
ErrorStream s_ErrorStream;
physx::PxFoundation* s_Foundation = nullptr;
physx::PxPhysics* s_SDK = nullptr;
physx::PxScene* s_Scene = nullptr;
PhysxJobDispatcher s_JobDispatcher;
// Reused for every step: Init must run before simulate, and the caller's reference is dropped
// after it.
CompletionTask s_SceneCompletion;
physx::PxScene* s_ClothScene = nullptr;
CompletionTask s_ClothCompletion;
// Borrowed, not owned, and null until set; FixedDeltaTime then falls back to 0.02 seconds.
const PhysicsTimeServices* s_TimeServices = nullptr;
const uint32_t kAllLayers = 0xFFFFFFFFu;
const int kMaxLayer = 31;
const char* const kLayerRangeError = "layer numbers must be between 0 and 31";

float FixedDeltaTime()
{
    return s_TimeServices != nullptr ? s_TimeServices->fixedDeltaTime() : 0.02f;
}

// Overwrites s_Scene without releasing it, so call this with no scene in place. A failed creation
// leaves it null, which users of the scene test for. The manager's own gravity arrives later,
// through AwakeFromLoad or SetGravity.
void CreateDynamicsScene(bool adaptiveForce)
{
    physx::PxSceneDesc desc(s_SDK->getTolerancesScale());
    desc.gravity = physx::PxVec3(0, -9.81f, 0);
    desc.filterShader = &SimulationFilterShader;
    desc.cpuDispatcher = &s_JobDispatcher;
    // Adaptive force is chosen when a scene is created, so a changed m_EnableAdaptiveForce takes
    // effect when RecreateScene builds the next one.
    desc.flags = physx::PxU32(physx::eENABLE_CCD_SCENE) | (adaptiveForce ? physx::PxU32(physx::eADAPTIVE_FORCE) : 0u);
    s_Scene = s_SDK->createScene(desc);
    if (s_Scene != nullptr)
        s_Scene->setGravity(physx::PxVec3(0, -9.81f, 0));
}

// Releases both scenes and nulls their pointers. The cloth scene comes back on demand through
// GetClothingScene, while the rigid scene needs CreateDynamicsScene.
void CleanupDynamicsScene()
{
    if (s_ClothScene != nullptr)
        s_ClothScene->release();
    s_ClothScene = nullptr;
    if (s_Scene != nullptr)
        s_Scene->release();
    s_Scene = nullptr;
}

// The loop slots hold plain function pointers, so this and the following hooks look the manager up
// at call time and do nothing while there is none.
void HookRefreshWhenPaused()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->RefreshWhenPaused();
}
void HookResetInterpolation()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->ResetInterpolatedTransformPosition();
}
void HookFixedUpdate()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->FixedUpdate();
}
void HookUpdate()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->Update();
}
void HookSkinnedCloth()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->SkinnedClothUpdate();
}
void HookRecreateScene()
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->RecreateScene();
}


// Reads userData from the shape, so the shape must still exist. For removed shapes onTrigger takes
// the colliders from its pair sets instead.
Collider* ColliderOf(const physx::PxShape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

GameObject* GameObjectOf(Ostra::Component* c)
{
    return c != nullptr ? c->GetGameObjectPtr() : nullptr;
}

// The component that receives messages for a collider: its body if it has one, otherwise the
// collider itself. The collider must not be null.
Ostra::Component* AttachedRigidbodyOrCollider(Collider* c)
{
    Rigidbody* body = c->GetRigidbody();
    return body != nullptr ? static_cast<Ostra::Component*>(body) : static_cast<Ostra::Component*>(c);
}

// The argument may be null, since DeliverTrigger passes whatever its ID lookup returns at that
// moment.
void SendColliderMessage(Ostra::Component& target, const MessageIdentifier& message, Collider* argument)
{
    MessageData data;
    data.SetPointer(argument, Collider::GetClassIDStatic());
    target.SendMessageAny(message, data);
}
} // namespace

// Keeps the pointer, so the services must outlive their use here. Passing null makes Update return
// early and leaves fixed steps at the fallback length.
void SetPhysicsTimeServices(const PhysicsTimeServices* services)
{
    s_TimeServices = services;
}

const PhysicsTimeServices* GetPhysicsTimeServices()
{
    return s_TimeServices;
}

void PhysicsError(const std::string& message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

void PhysicsWarning(const std::string& message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
}

// Releasing a task lets the kit start the work that depends on it, so release has to follow run.
static void RunKitTaskJob(void* userData)
{
    physx::PxBaseTask* task = static_cast<physx::PxBaseTask*>(userData);
    task->run();
    task->release();
}

void PhysxJobDispatcher::submitTask(physx::PxBaseTask& task)
{
    ++m_Submitted;
    JobFence fence;
    ScheduleJobInternal(fence, &RunKitTaskJob, &task);
    // The kit's task graph is driven from the job that finishes a task, never from a fence.
    ClearFenceWithoutSync(fence);
}

// A negative count is reported as 0; casting -1 straight to unsigned would claim 4294967295
// workers.
physx::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    const int count = GetJobQueueThreadCount();
    return count > 0 ? physx::PxU32(count) : 0u;
}

// Starts with one reference held by the caller. The kit adds its own inside simulate, making two;
// the caller's removeReference brings it to one, and the kit drops the last when results are
// ready. Without the caller's reference the task could finish too early. Don't call this while an
// earlier simulate still uses the task.
void CompletionTask::Init(physx::PxScene* scene)
{
    mTm = scene != nullptr ? scene->getTaskManager() : nullptr;
    mRefCount = 1;
    mCont = nullptr;
    m_Done = false;
}

PhysxJobDispatcher& GetPhysxJobDispatcher()
{
    return s_JobDispatcher;
}

const CompletionTask& GetSceneCompletionTask()
{
    return s_SceneCompletion;
}

void ErrorStream::reportError(physx::PxErrorCode code, const char* message, const char* file, int line)
{
    // These two codes are also masked out by setErrorLevel in InitializeClass.
    if (code == physx::eDEBUG_WARNING || code == physx::ePERF_WARNING)
        return;
    const char* text = message != nullptr ? message : "";
    if (code == physx::eDEBUG_INFO)
        DebugStringToFile(text, 0, "", 0, kLogModeLog);
    DebugStringToFile(text, 0, file != nullptr ? file : "", line, kLogModeError);
}

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    // The kit requires 16-byte aligned blocks. The label has to match the one deallocate passes
    // when it frees the block.
    return malloc_internal(size, 16, kMemPhysics, kAllocDefault, __FILE__, __LINE__);
}

void NovodexAllocator::deallocate(void* pointer)
{
    if (pointer != nullptr)
        free_alloc_internal(pointer, kMemPhysics);
}

physx::PxPhysics* GetDynamicsSDK()
{
    return s_SDK;
}

physx::PxScene* GetDynamicsScene()
{
    return s_Scene;
}

// Dereferences the registered manager, so one must exist; use GetPhysicsManagerPtr where it may be
// absent.
PhysicsManager& GetPhysicsManager()
{
    return *GetPhysicsManagerPtr();
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
}

// Turns an angular velocity held for dt into a rotation: the direction of w is the axis and its
// length times dt the angle. For w = (0, 3.1416, 0) and dt = 0.5 the half angle is 0.785, giving
// about (0, 0.707, 0, 0.707), a quarter turn about y.
Quaternionf AngularVelocityToQuaternion(const Vector3f& w, float dt)
{
    const float a = Magnitude(w);
    // Written as a negated comparison so that a NaN length also yields the identity; a length near
    // zero would otherwise be divided by below.
    if (!(a > Vector3f::epsilon))
        return Quaternionf(0, 0, 0, 1);
    const float s = std::sin(a * dt * 0.5f);
    Quaternionf q(w.x / a * s, w.y / a * s, w.z / a * s, std::cos(a * dt * 0.5f));
    // Removes rounding error, so the result can be multiplied onto a body's rotation without
    // scaling it.
    const float norm = Magnitude(q);
    return norm < Vector3f::epsilon ? Quaternionf(0, 0, 0, 1) : q / norm;
}

// Called by the kit during simulate, possibly on worker threads, to decide whether a pair
// interacts and what it reports. It reads the layer matrix and the colliders' ignore lists, so
// neither may change while a step is running.
physx::PxU32 SimulationFilterShader(physx::PxU32 attributes0, physx::PxFilterData fd0, physx::PxU32 attributes1, physx::PxFilterData fd1,
                                    physx::PxU16& pairFlags, const void*, physx::PxU32)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    // One object carrying this bit is enough to suppress the pair, whatever its layers say.
    bool ignore = ((fd0.word2 | fd1.word2) & 0x10) != 0;
    if (m != nullptr)
        ignore = ignore || m->GetIgnoreCollision(int(fd0.word0 & 0xFF), int(fd1.word0 & 0xFF));
    ignore = ignore || PhysicsManager::GetIgnoreCollision(fd0, fd1);
    // The pair stays suppressed until the kit filters it again, which is why both IgnoreCollision
    // overloads call resetFiltering.
    if (ignore)
        return physx::eSUPPRESS;
    // The low byte of word0 is the layer and the 16 bits above it are pair flags. A word0 of
    // 0x00000405 means layer 5 with pair flags 0x4. Flags requested by either object apply to the
    // pair.
    pairFlags = static_cast<physx::PxU16>(((fd0.word0 | fd1.word0) >> 8) & 0xFFFF);
    if (((attributes0 | attributes1) & physx::kFilterObjectTrigger) != 0)
        pairFlags |= 0x14;
    else
        pairFlags |= 0x401;
    // Matches a bit of one word against the bit two places higher in the other, tried both ways so
    // the order of the objects doesn't matter. With w0 = 0x4 and w1 = 0x1, w0 >> 2 is 0x1, which
    // meets w1 and adds the flags. The mask leaves bits 2 and 3 of the unshifted word out of the
    // match.
    const uint32_t w0 = fd0.word2, w1 = fd1.word2;
    if ((((w0 >> 2) & w1 & 0xFFF3) | ((w1 >> 2) & w0 & 0xFFF3)) != 0)
        pairFlags |= 0x801;
    return physx::eFILTER_DEFAULT;
}

// ---- the manager ---------------------------------------------------------------------------

PhysicsManager::PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(0, -9.81f, 0), m_SleepThreshold(0.005f), m_DefaultContactOffset(0.01f),
      m_BounceThreshold(2.0f), m_QueriesHitTriggers(true), m_EnableAdaptiveForce(false), m_TransformMessagesEnabled(true),
      m_DefaultMaterialCache(nullptr), m_SolverIterationCount(6), m_SolverVelocityIterations(1),
      m_LayerCollisionMatrix(32, kAllLayers), m_SimulationTime(0), m_RigidbodyClassRegistered(false)
{
    // Without the SDK the class list stays empty and the body class counts as unregistered, so
    // SetTransformMessageEnabled has no classes to toggle and Update returns at once.
    // InitializeClass therefore has to run before a working manager is constructed.
    if (s_SDK != nullptr)
    {
        CreateReports();
        // IDs that aren't registered are left out, so message switching touches known classes
        // only.
        static const int kColliderClasses[] = {65, 135, 136};
        for (int id : kColliderClasses)
            if (Object::ClassIDToRTTI(id) != nullptr)
                m_ColliderClassIDs.push_back(id);
        m_RigidbodyClassRegistered = Object::ClassIDToRTTI(Rigidbody::GetClassIDStatic()) != nullptr;
    }
}

PhysicsManager::~PhysicsManager()
{
    // Compared with this so that destroying one manager doesn't unhook another; a callback left in
    // place would point into freed memory.
    if (s_Scene != nullptr && s_Scene->getSimulationEventCallback() == this)
        s_Scene->setSimulationEventCallback(nullptr);
}

// Reads and writes the settings in a fixed order. Streamed data depends on that order, so new
// fields need a version check like the one for the trigger flag.
template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    // These four travel through locals so that loaded values pass the setters' checks. An
    // iteration count of 0 becomes 1, and a contact offset of 0 is refused with an error, leaving
    // the earlier value. Without the SDK the setters store nothing.
    float sleep = m_SleepThreshold, offset = m_DefaultContactOffset;
    int iterations = m_SolverIterationCount, velocityIterations = m_SolverVelocityIterations;
    transfer.Transfer(sleep, "m_SleepThreshold");
    transfer.Transfer(offset, "m_DefaultContactOffset");
    transfer.Transfer(iterations, "m_SolverIterationCount");
    transfer.Transfer(velocityIterations, "m_SolverVelocityIterations");
    // Version 1 data holds the same flag under its earlier name.
    if (transfer.IsOldVersion(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    // The bools above take less than a full word; the padding puts the matrix on an aligned
    // position and must match between reading and writing.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    if (transfer.IsReading())
    {
        SetSleepThreshold(sleep);
        SetDefaultContactOffset(offset);
        SetDefaultSolverIterations(iterations);
        SetDefaultSolverVelocityIterations(velocityIterations);
        // Rows that are missing collide with everything, as a reset matrix does.
        if (m_LayerCollisionMatrix.size() < 32)
            m_LayerCollisionMatrix.resize(32, kAllLayers);
    }
}

// Creates what is missing in order of dependency: foundation, SDK, scene. If the foundation or SDK
// fails it returns before the loop slots are filled, so the hooks aren't called by the player
// loop.
void PhysicsManager::InitializeClass()
{
    // Lets data saved with the other spelling load into m_BounceThreshold.
    RegisterAllowNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    if (s_Foundation == nullptr)
        s_Foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, s_Allocator, s_ErrorStream);
    if (s_Foundation == nullptr)
    {
        PhysicsError("Couldn't load physics");
        return;
    }
    s_Foundation->setErrorLevel(~static_cast<physx::PxU32>(physx::eDEBUG_WARNING | physx::ePERF_WARNING));
    if (s_SDK == nullptr)
        s_SDK = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *s_Foundation, physx::PxTolerancesScale());
    if (s_SDK == nullptr)
    {
        PhysicsError("Couldn't load physics");
        return;
    }
    if (s_Scene == nullptr)
        CreateDynamicsScene(false);
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kEarlyUpdatePhysicsRefreshWhenPaused] = &HookRefreshWhenPaused;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFixedUpdatePhysicsResetInterpolation] = &HookResetInterpolation;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFixedUpdatePhysics] = &HookFixedUpdate;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdatePhysicsUpdate] = &HookUpdate;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPostLateUpdatePhysicsSkinnedCloth] = &HookSkinnedCloth;
    // Guards against registering twice when the class is initialized again, which would run
    // RecreateScene twice per destroyed world.
    if (!GlobalCallbacks::Get().didDestroyWorld.IsRegistered(&HookRecreateScene))
        GlobalCallbacks::Get().didDestroyWorld.Register(&HookRecreateScene);
    PhysXRaycast::InitializeClass();
    CharacterController::CreateControllerManager();
}

// Undoes InitializeClass: first the helpers that work with the scene, then the hooks that could
// call back in, and finally the kit objects themselves.
void PhysicsManager::CleanupClass()
{
    PhysXRaycast::CleanupClass();
    CharacterController::CleanupControllerManager();
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&HookRecreateScene);
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kEarlyUpdatePhysicsRefreshWhenPaused] = nullptr;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFixedUpdatePhysicsResetInterpolation] = nullptr;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFixedUpdatePhysics] = nullptr;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdatePhysicsUpdate] = nullptr;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPostLateUpdatePhysicsSkinnedCloth] = nullptr;
    if (s_SDK == nullptr)
        return;
    // Whatever still lives in the scene belongs to objects already gone: the scene takes it along.
    if (s_Scene != nullptr)
    {
        // getActors fills a buffer supplied by the caller, so it is sized from a count taken with
        // the same filter.
        std::vector<physx::PxActor*> actors(s_Scene->getNbActors(physx::eSELECT_RIGID_STATIC | physx::eSELECT_RIGID_DYNAMIC));
        s_Scene->getActors(physx::eSELECT_RIGID_STATIC | physx::eSELECT_RIGID_DYNAMIC, actors.data(), physx::PxU32(actors.size()));
        // The false argument tells the kit not to wake bodies that lose a contact, which would be
        // wasted work in a scene about to go.
        for (physx::PxActor* a : actors)
            s_Scene->removeActor(*a, false);
    }
    CleanupDynamicsScene();
    // Scenes belong to the SDK and the SDK depends on the foundation, so they are released in
    // exactly this order.
    s_SDK->release();
    s_SDK = nullptr;
    s_Foundation->release();
    s_Foundation = nullptr;
}

// Pushes the stored settings into the scene. RecreateScene calls it as well, because a new scene
// starts with gravity from CreateDynamicsScene and the kit's own bounce threshold.
void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (s_SDK != nullptr && s_Scene != nullptr)
    {
        s_Scene->setGravity(ToPx(m_Gravity));
        s_Scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    // The default kit material is shared, so a manager that isn't the registered one must not
    // overwrite it.
    if (GetPhysicsManagerPtr() == this)
        SetupDefaultMaterial();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (s_SDK == nullptr)
        return;
    m_Gravity = Vector3f(0, -9.81f, 0);
    m_BounceThreshold = 2.0f;
    m_LayerCollisionMatrix.resize(32, kAllLayers);
    m_SolverIterationCount = 6;
    m_SolverVelocityIterations = 1;
    m_TriggerStayStates.clear();
    m_TriggerEnterCache.clear();
    m_BrokenJoints.clear();
}

// Drops the manager's lists of raw pointers and stops the kit from calling it.
void PhysicsManager::MainThreadCleanup()
{
    m_InterpolatedBodies.clear();
    for (std::vector<Rigidbody*>& list : m_SortedBodies)
    {
        for (Rigidbody* b : list)
            b->m_SortedDepth = -1;
        list.clear();
    }
    m_SetupErrors.clear();
    // Unhooked before clearing, so the kit can't add new records afterwards.
    CleanupReports();
    ClearReports();
    Super::MainThreadCleanup();
}

// With no scene the value is just stored, and AwakeFromLoad applies it once there is one. An
// unchanged value returns early, which also avoids waking bodies.
void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    if (gravity == m_Gravity)
        return;
    m_Gravity = gravity;
    if (s_Scene == nullptr)
        return;
    s_Scene->setGravity(ToPx(gravity));
    if (s_ClothScene != nullptr)
        s_ClothScene->setGravity(ToPx(gravity));
    // The kit doesn't move sleeping bodies, so a resting one would ignore the new gravity until
    // something else woke it.
    for (std::vector<Rigidbody*>& list : m_SortedBodies)
        for (Rigidbody* b : list)
            if (b->GetActor() != nullptr)
                b->GetActor()->wakeUp();
}

void PhysicsManager::SetBounceThreshold(float value)
{
    if (s_SDK == nullptr || value == m_BounceThreshold)
        return;
    m_BounceThreshold = value;
    if (s_Scene != nullptr)
        s_Scene->setBounceThresholdVelocity(value);
}

// Changes the stored default without touching bodies already in the scene.
void PhysicsManager::SetSleepThreshold(float value)
{
    if (s_SDK != nullptr)
        m_SleepThreshold = value;
}

void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (s_SDK == nullptr)
        return;
    // Phrased as a negation so that NaN is refused along with zero and negative values.
    if (!(value > 0))
    {
        PhysicsError("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = value;
}

void PhysicsManager::SetDefaultSolverIterations(int value)
{
    // The kit accepts 1 to 255 iterations, so 0 becomes 1 and 300 becomes 255.
    if (s_SDK != nullptr)
        m_SolverIterationCount = std::max(1, std::min(255, value));
}

void PhysicsManager::SetDefaultSolverVelocityIterations(int value)
{
    if (s_SDK != nullptr)
        m_SolverVelocityIterations = std::max(1, std::min(255, value));
}

// Takes the first material in the SDK's list as the default. The result is null when there is no
// SDK or the list is empty.
physx::PxMaterial* PhysicsManager::GetDefaultPxMaterial() const
{
    physx::PxMaterial* m = nullptr;
    if (s_SDK != nullptr)
        s_SDK->getMaterials(&m, 1, 0);
    return m;
}

// Resolves the reference once into the cache, then writes into the kit's default material.
void PhysicsManager::SetupDefaultMaterial()
{
    m_DefaultMaterialCache = m_DefaultMaterial;
    if (m_DefaultMaterialCache != nullptr)
        m_DefaultMaterialCache->CopyMaterialToDefault();
    else if (physx::PxMaterial* m = GetDefaultPxMaterial())
    {
        // The values are set in place on the shared kit material, so shapes that already use it
        // change too.
        m->setDynamicFriction(0.6f);
        m->setStaticFriction(0.6f);
        m->setRestitution(0.0f);
    }
}

// Switches transform change messages for the registered collider classes. The manager turns them
// off while it writes poses that came from the simulation, so colliders don't treat those as
// outside moves. Turn them back on afterwards, or genuine moves go unnoticed.
void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    if (MessageHandler* handler = GameObject::GetMessageHandlerPtr())
        for (int id : m_ColliderClassIDs)
            handler->SetMessageEnabled(id, kTransformChanged.messageID, enabled);
    m_TransformMessagesEnabled = enabled;
}

// ---- layers and pairs ----------------------------------------------------------------------

bool PhysicsManager::GetIgnoreCollision(int layer1, int layer2) const
{
    // A layer out of range logs an error and counts as colliding. The filter shader passes a whole
    // byte, so values from 32 to 255 can reach this test.
    if (layer1 < 0 || layer1 > kMaxLayer || layer2 < 0 || layer2 > kMaxLayer)
    {
        PhysicsError(kLayerRangeError);
        return false;
    }
    // A set bit means the layers collide. If row 3 is 0xFFFFFFDF and layer2 is 5, the tested bit
    // is 0x20, which is clear, so the result is true.
    return (m_LayerCollisionMatrix[size_t(layer1)] & (1u << layer2)) == 0;
}

void PhysicsManager::IgnoreCollision(int layer1, int layer2, bool ignore)
{
    if (layer1 < 0 || layer1 > kMaxLayer || layer2 < 0 || layer2 > kMaxLayer)
    {
        PhysicsError(kLayerRangeError);
        return;
    }
    if (GetIgnoreCollision(layer1, layer2) == ignore)
        return;
    // Both rows change so that the matrix stays symmetric and either argument order gives the same
    // answer. Ignoring layers 3 and 5 clears 0x20 in row 3 and 0x8 in row 5.
    if (ignore)
    {
        m_LayerCollisionMatrix[size_t(layer1)] &= ~(1u << layer2);
        m_LayerCollisionMatrix[size_t(layer2)] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[size_t(layer1)] |= 1u << layer2;
        m_LayerCollisionMatrix[size_t(layer2)] |= 1u << layer1;
    }
    if (s_Scene == nullptr)
        return;
    // Pairs already being tracked keep their old filter result until it is reset. Walking the
    // dynamic actors is enough, as two static actors don't form a simulated pair.
    std::vector<physx::PxActor*> actors(s_Scene->getNbActors(physx::eSELECT_RIGID_DYNAMIC));
    s_Scene->getActors(physx::eSELECT_RIGID_DYNAMIC, actors.data(), physx::PxU32(actors.size()));
    for (physx::PxActor* a : actors)
    {
        physx::PxRigidActor* actor = static_cast<physx::PxRigidActor*>(a);
        std::vector<physx::PxShape*> shapes(actor->getNbShapes());
        actor->getShapes(shapes.data(), physx::PxU32(shapes.size()));
        for (physx::PxShape* s : shapes)
        {
            const int layer = int(s->getSimulationFilterData().word0 & 0xFF);
            if (layer == layer1 || layer == layer2)
            {
                // The reset covers the whole actor, so one shape on either layer settles it and
                // the remaining shapes can be skipped.
                s_Scene->resetFiltering(*actor);
                break;
            }
        }
    }
}

// Pair version of the layer rule, kept in the colliders themselves.
void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (a.ShouldIgnoreCollision(&b) == ignore)
        return;
    // The reset marks the actors for filtering in the next step, which then reads the lists
    // updated below. That is why it can come before them. A shape must be attached to an actor
    // here.
    if (s_Scene != nullptr)
    {
        if (a.GetShape() != nullptr)
            s_Scene->resetFiltering(*a.GetShape()->getActor());
        if (b.GetShape() != nullptr)
            s_Scene->resetFiltering(*b.GetShape()->getActor());
    }
    // Stored on both sides because the filter shader asks just one collider about the other, and
    // the kit decides which comes first.
    a.IgnoreCollision(&b, ignore);
    b.IgnoreCollision(&a, ignore);
}

// Each filter data carries its collider's address split over word1 and word3. The address is
// dereferenced here, so a collider must outlive the filter data that names it. If either address
// is null the pair isn't ignored.
bool PhysicsManager::GetIgnoreCollision(const physx::PxFilterData& fd0, const physx::PxFilterData& fd1)
{
    Collider* a = Collider::WordsToPointer(fd0.word1, fd0.word3);
    Collider* b = Collider::WordsToPointer(fd1.word1, fd1.word3);
    return a != nullptr && b != nullptr && a->ShouldIgnoreCollision(b);
}

// ---- the step ------------------------------------------------------------------------------

void PhysicsManager::AddBody(int depth, Rigidbody& body)
{
    // Depths at or past the last list share that list, so their relative order is no longer
    // guaranteed.
    if (depth >= kSortedBodyDepths - 1)
    {
        PhysicsError("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kSortedBodyDepths - 1;
    }
    if (depth < 0)
        depth = 0;
    // Taking the body out first means that adding it again with another depth moves it instead of
    // listing it twice.
    RemoveBody(body);
    m_SortedBodies[depth].push_back(&body);
    body.m_SortedDepth = depth;
}

// m_SortedDepth is both the list index and the membership mark: -1 means the body is in no list,
// which makes a repeated removal harmless.
void PhysicsManager::RemoveBody(Rigidbody& body)
{
    if (body.m_SortedDepth < 0)
        return;
    std::vector<Rigidbody*>& list = m_SortedBodies[body.m_SortedDepth];
    list.erase(std::remove(list.begin(), list.end(), &body), list.end());
    body.m_SortedDepth = -1;
}

// Keeps the address of the info, so its owner must remove it before it goes away or moves.
// Duplicates aren't checked, but RemoveInterpolation drops every copy.
void PhysicsManager::AddInterpolation(RigidbodyInterpolationInfo& info)
{
    m_InterpolatedBodies.push_back(&info);
}

void PhysicsManager::RemoveInterpolation(RigidbodyInterpolationInfo& info)
{
    m_InterpolatedBodies.erase(std::remove(m_InterpolatedBodies.begin(), m_InterpolatedBodies.end(), &info), m_InterpolatedBodies.end());
}

// Holds an instance ID instead of a pointer, so the object may be destroyed before FixedUpdate
// logs the message. A null object is stored as ID 0.
void PhysicsManager::QueueSetupError(const std::string& message, Object* object, bool warning)
{
    m_SetupErrors.push_back({message, object != nullptr ? object->GetInstanceID() : 0, warning});
}

// Passing null removes the messages queued without an object, since both use ID 0.
void PhysicsManager::RemoveSetupErrors(Object* object)
{
    const int id = object != nullptr ? object->GetInstanceID() : 0;
    m_SetupErrors.erase(std::remove_if(m_SetupErrors.begin(), m_SetupErrors.end(), [id](const SetupError& e) { return e.instanceID == id; }),
                        m_SetupErrors.end());
}

// Runs one fixed step. The simulation time advances and queued setup errors are logged even when
// there is no scene to simulate.
void PhysicsManager::FixedUpdate()
{
    const float dt = FixedDeltaTime();
    m_SimulationTime += double(dt);
    for (const SetupError& e : m_SetupErrors)
    {
        std::string where;
        // The game object's name is added if the object still exists and is a component on one;
        // otherwise the message is logged as it was queued.
        if (Object* o = Object::IDToPointer(e.instanceID))
            if (o->IsDerivedFrom(Ostra::Component::GetClassIDStatic()))
                if (GameObject* go = static_cast<Ostra::Component*>(o)->GetGameObjectPtr())
                    where = go->GetName();
        const std::string text = where.empty() ? e.message : e.message + " " + where;
        LogRepeatingStringWithFlags(text, e.warning ? kLogModeWarning : kLogModeError, e.instanceID);
    }
    m_SetupErrors.clear();
    if (s_SDK == nullptr || s_Scene == nullptr)
        return;
    // Saves the pose from before the step for bodies in mode 1, which Update blends towards the
    // pose after it. This has to happen before simulate moves the bodies.
    for (RigidbodyInterpolationInfo* info : m_InterpolatedBodies)
    {
        info->disabled = 0;
        if (info->body->GetInterpolation() == 1)
        {
            info->position = info->body->GetPosition();
            info->rotation = info->body->GetRotation();
        }
    }
    physx::PxSimulationStatistics statistics;
    s_Scene->getSimulationStatistics(statistics);
    if (statistics.nbDynamicBodies == 0)
        return;
    // Runs before simulate so that what it applies to the vehicles counts in this step.
    UpdateVehicles(dt);
    s_SceneCompletion.Init(s_Scene);
    s_Scene->simulate(dt, &s_SceneCompletion);
    s_SceneCompletion.removeReference();
    // Waits for the step to end. The kit calls onTrigger, onContact and onConstraintBreak from
    // here, and those just record, because the scene can't be changed freely inside a callback.
    s_Scene->fetchResults(true);

    SetTransformMessageEnabled(false);
    // Goes from the shallowest depth down, so a parent body's transform is written before its
    // child's. The other way round, moving the parent would drag the finished child along.
    for (std::vector<Rigidbody*>& list : m_SortedBodies)
    {
        // Handlers of the velocity message may add or remove bodies: the list is walked by index.
        for (size_t i = 0; i < list.size(); ++i)
        {
            Rigidbody* body = list[i];
            physx::PxRigidDynamic* actor = body->GetActor();
            // A sleeping body hasn't moved, so its transform is already right.
            if (actor == nullptr || actor->isSleeping())
                continue;
            // Comes before the pose is read, so that any correction ends up in the transform.
            if (body->GetConstraints() != 0)
                body->ApplyConstraints();
            if (body->GetKinematicTargetPending())
                continue;
            const physx::PxTransform pose = actor->getGlobalPose();
            body->GetTransform().SetPositionAndRotation(ToVector(pose.p), ToQuat(pose.q));
            GameObject* go = body->GetGameObjectPtr();
            if (go != nullptr && (go->GetSupportedMessages() & 0x20) != 0)
            {
                // Lives on the stack for the length of the call, so a handler must not keep the
                // pointer.
                Vector3f velocity = ToVector(actor->getLinearVelocity());
                MessageData data;
                data.SetPointer(&velocity, kMessageParameterVelocityChange);
                body->SendMessageAny(kDidVelocityChange, data);
            }
        }
    }
    // Back on before the reports go out: handlers see the final poses of this step, and transforms
    // they move notify colliders as usual.
    SetTransformMessageEnabled(true);
    ProcessRecordedReports();
    // Comes last, because pairs erased during the reports are still needed while the sets are
    // walked.
    ExecuteDeferredTriggerErase();
}

// Returns transforms that Update left at blended poses to the body's real pose before the next
// step. It does so without notification, so the move isn't taken for a change made from outside.
void PhysicsManager::ResetInterpolatedTransformPosition()
{
    for (RigidbodyInterpolationInfo* info : m_InterpolatedBodies)
    {
        Rigidbody* body = info->body;
        if (body->GetActor() != nullptr && !body->GetActor()->isSleeping())
            body->GetTransform().SetPositionAndRotationWithoutNotification(body->GetPosition(), body->GetRotation());
    }
}

// Places interpolated bodies for the current frame, between or beyond fixed steps. The bodies' own
// poses in the kit stay as they are.
void PhysicsManager::Update()
{
    if (!m_RigidbodyClassRegistered || s_TimeServices == nullptr)
        return;
    SetTransformMessageEnabled(false);
    MessageHandler* handler = GameObject::GetMessageHandlerPtr();
    // Body messages go off as well as the colliders' ones, otherwise the display pose would be
    // reported back as a new body position.
    if (handler != nullptr)
        handler->SetMessageEnabled(Rigidbody::GetClassIDStatic(), kTransformChanged.messageID, false);
    // T is the frame's time, F that of the last fixed step and h the step length. With T = 1.03, F
    // = 1.02 and h = 0.02, t is 0.5 and d is 0.01 seconds. The clamp keeps t from passing the
    // newest pose, and a step length of 0 gives t = 0.
    const double T = s_TimeServices->frameTime(), F = s_TimeServices->fixedTime(), h = s_TimeServices->fixedDeltaTime();
    const float t = float(std::max(0.0, std::min(1.0, h > 0 ? (T - F) / h : 0.0)));
    const float d = float(T - F);
    for (RigidbodyInterpolationInfo* info : m_InterpolatedBodies)
    {
        Rigidbody* body = info->body;
        if (info->disabled != 0 || body->GetActor() == nullptr || body->GetActor()->isSleeping())
            continue;
        const Vector3f p = body->GetPosition();
        const Quaternionf q = body->GetRotation();
        // Mode 1 blends from the pose saved before the last step to the current one, so it shows
        // the body slightly late. Mode 2 predicts ahead: at 2 units per second and d = 0.01 the
        // body is drawn 0.02 units further on.
        if (body->GetInterpolation() == 1)
            body->GetTransform().SetPositionAndRotation(Lerp(info->position, p, t), Slerp(info->rotation, q, t));
        else if (body->GetInterpolation() == 2)
            body->GetTransform().SetPositionAndRotation(p + body->GetVelocity() * d, AngularVelocityToQuaternion(body->GetAngularVelocity(), d) * q);
    }
    SetTransformMessageEnabled(true);
    if (handler != nullptr)
        handler->SetMessageEnabled(Rigidbody::GetClassIDStatic(), kTransformChanged.messageID, true);
}

// ---- cloth ---------------------------------------------------------------------------------

physx::PxScene* GetClothingScenePtr()
{
    return s_ClothScene;
}

// Creates the cloth scene on first use and returns null without the SDK. UpdateCloths releases the
// scene once it holds no cloth, so callers should ask again instead of keeping the pointer.
physx::PxScene* PhysicsManager::GetClothingScene()
{
    if (s_ClothScene != nullptr || s_SDK == nullptr)
        return s_ClothScene;
    physx::PxSceneDesc desc(s_SDK->getTolerancesScale());
    desc.cpuDispatcher = &s_JobDispatcher;
    desc.filterShader = &physx::PxDefaultSimulationFilterShader;
    s_ClothScene = s_SDK->createScene(desc);
    if (s_ClothScene != nullptr)
        s_ClothScene->setGravity(ToPx(m_Gravity));
    return s_ClothScene;
}

void PhysicsManager::SkinnedClothUpdate()
{
    UpdateCloths();
    FinishUpdatingCloths();
}

void PhysicsManager::UpdateCloths()
{
    if (s_ClothScene == nullptr)
        return;
    // Runs before the cloth is simulated and is handed the list that FinishUpdatingCloths later
    // uploads.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateCloth, &m_SkinnedCloths);
    const physx::PxU32 count = s_ClothScene->getNbActors(physx::eSELECT_CLOTH);
    // An empty scene is given up here; the next GetClothingScene call makes a new one.
    if (count == 0)
    {
        s_ClothScene->release();
        s_ClothScene = nullptr;
        return;
    }
    // An inverse of 50 gives a dt of 0.02. Zero, negative, infinite or NaN input gives 0, and the
    // simulation below is then skipped.
    const float inverse = s_TimeServices != nullptr && s_TimeServices->inverseDeltaTime != nullptr ? s_TimeServices->inverseDeltaTime() : 0.0f;
    const float dt = std::isfinite(inverse) && inverse > 0 ? 1.0f / inverse : 0.0f;
    if (IsWorldPlaying() && dt > 0)
    {
        s_ClothCompletion.Init(s_ClothScene);
        s_ClothScene->simulate(dt, &s_ClothCompletion);
        s_ClothCompletion.removeReference();
    }
    s_ClothScene->fetchResults(true);
    std::vector<physx::PxActor*> actors(count);
    s_ClothScene->getActors(physx::eSELECT_CLOTH, actors.data(), count);
    for (physx::PxActor* a : actors)
        if (a->userData != nullptr)
            static_cast<Ostra::Cloth*>(a->userData)->ReadBackSkinnedBuffers();
}

void PhysicsManager::FinishUpdatingCloths()
{
    SkinnedMeshRenderer::UploadCloths(m_SkinnedCloths);
    // Swapping with a temporary gives the memory back and leaves no renderer pointers behind for
    // the next frame.
    dynamic_array<SkinnedMeshRenderer*>().swap(m_SkinnedCloths);
}

// Called after a world is destroyed, to start the next one with a fresh scene.
void PhysicsManager::RecreateScene()
{
    if (s_SDK == nullptr || s_Scene == nullptr)
        return;
    // The keys are shape addresses, and new shapes could be given the same ones.
    m_TriggerStayStates.clear();
    m_TriggerEnterCache.clear();
    s_Scene->fetchResults(true);
    // Bodies that survived the world still live in this scene, so it is kept for them.
    if (s_Scene->getNbActors(physx::eSELECT_RIGID_DYNAMIC) != 0 || s_Scene->getNbActors(physx::eSELECT_RIGID_STATIC) != 0)
        return;
    // The callback is detached before the scene goes. Once the new scene exists, the controller
    // manager is updated, the callback attached again and AwakeFromLoad restores gravity and
    // bounce threshold.
    CleanupReports();
    CleanupDynamicsScene();
    CreateDynamicsScene(m_EnableAdaptiveForce);
    CharacterController::UpdateControllerManager();
    CreateReports();
    AwakeFromLoad(0);
}

// ---- reports -------------------------------------------------------------------------------

void PhysicsManager::CreateReports()
{
    if (s_Scene != nullptr)
        s_Scene->setSimulationEventCallback(this);
}

void PhysicsManager::CleanupReports()
{
    if (s_Scene != nullptr && s_Scene->getSimulationEventCallback() == this)
        s_Scene->setSimulationEventCallback(nullptr);
}

void PhysicsManager::ClearReports()
{
    m_RecordedTriggers.clear();
    m_RecordedContacts.clear();
    m_TriggerStayStates.clear();
    m_TriggerEnterCache.clear();
}

// An entry marked as erased counts as missing, though it remains in the map until
// executeDeferredErase.
PhysicsManager::TriggerStayState* PhysicsManager::TriggerStayStates::find(const ShapePair& key)
{
    Map::iterator it = m_Map.find(key);
    return it != m_Map.end() && !it->second.erased ? &it->second : nullptr;
}

// Also revives an entry that was marked erased. Its key may still be queued for removal, which is
// why executeDeferredErase checks the mark again.
void PhysicsManager::TriggerStayStates::set(const ShapePair& key, Collider* trigger, Collider* other)
{
    TriggerStayState& s = m_Map[key];
    s.erased = false;
    s.trigger = trigger;
    s.other = other;
    s.triggerID = trigger->GetInstanceID();
    s.otherID = other->GetInstanceID();
}

// Compares addresses found through the stored IDs without reading the colliders, so it can be
// asked even after one was destroyed.
bool PhysicsManager::TriggerStayState::Alive() const
{
    return !erased && Object::IDToPointer(triggerID) == trigger && Object::IDToPointer(otherID) == other;
}

// Marks the entry and leaves the map's structure alone, so code that is walking it can carry on.
// The test for an existing mark keeps a key from being queued twice in a row.
void PhysicsManager::TriggerStayStates::eraseDeferred(const ShapePair& key)
{
    Map::iterator it = m_Map.find(key);
    if (it == m_Map.end() || it->second.erased)
        return;
    it->second.erased = true;
    m_Deferred.push_back(key);
}

void PhysicsManager::TriggerStayStates::executeDeferredErase()
{
    for (const ShapePair& key : m_Deferred)
    {
        Map::iterator it = m_Map.find(key);
        if (it != m_Map.end() && it->second.erased)
            m_Map.erase(it);
    }
    m_Deferred.clear();
}

// Records IDs because the joint may be gone by the time ProcessJointBreaks runs.
void PhysicsManager::onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count)
{
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        physx::PxJoint* joint = static_cast<physx::PxJoint*>(constraints[i].externalReference);
        Ostra::Joint* owner = joint != nullptr ? static_cast<Ostra::Joint*>(joint->userData) : nullptr;
        if (owner != nullptr)
            m_BrokenJoints.push_back(owner->GetInstanceID());
    }
}

void PhysicsManager::ProcessJointBreaks()
{
    if (m_BrokenJoints.empty())
        return;
    // Handlers may destroy joints, bodies or whole objects: each joint is looked up afresh.
    std::vector<int> broken;
    // Working on a swapped-out list means that breaks recorded from now on wait for the next
    // round.
    broken.swap(m_BrokenJoints);
    auto find = [](int id) { return dynamic_cast<Ostra::Joint*>(Object::IDToPointer(id)); };
    // Forces are read for the whole list before the first handler runs, since a handler could
    // change joints further along.
    for (int id : broken)
    {
        Ostra::Joint* j = find(id);
        if (j != nullptr && j->IsActive())
        {
            Vector3f force, torque;
            j->GetCurrentForces(force, torque);
            j->SetAppliedBreakForce(Magnitude(force));
        }
    }
    for (int id : broken)
    {
        Ostra::Joint* j = find(id);
        if (j != nullptr && j->IsActive())
        {
            MessageData data;
            data.SetFloat(j->GetAppliedBreakForce());
            j->SendMessageAny(kJointBreak, data);
        }
        // The handler may have destroyed the joint itself, so the pointer from before the message
        // can't be reused.
        j = find(id);
        if (j != nullptr && j->GetGameObjectPtr() != nullptr)
        {
            // ProcessRecordedReports has switched immediate destruction off; it is allowed for
            // this one call and then put back as it was.
            const bool wasDisabled = GetDisableImmediateDestruction();
            SetDisableImmediateDestruction(false);
            DestroyObjectHighLevel(j);
            SetDisableImmediateDestruction(wasDisabled);
        }
    }
}

void PhysicsManager::onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count)
{
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxTriggerPair& p = pairs[i];
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        if ((p.flags & 0x3) != 0)
        {
            // A removed shape is never read: its colliders come from the pair sets.
            const ShapePair key{p.triggerShape, p.otherShape};
            bool found = false;
            if (TriggerStayState* s = m_TriggerStayStates.find(key))
            {
                trigger = s->trigger;
                other = s->other;
                // The entry is marked, not removed, so the colliders copied from it stay available
                // for the record below.
                m_TriggerStayStates.eraseDeferred(key);
                found = true;
            }
            if (TriggerStayState* s = m_TriggerEnterCache.find(key))
            {
                trigger = s->trigger;
                other = s->other;
                m_TriggerEnterCache.eraseDeferred(key);
                found = true;
            }
            // Neither set knows the pair, so there are no colliders to report and the shape
            // addresses can't be followed.
            if (!found)
                continue;
        }
        else
        {
            trigger = ColliderOf(p.triggerShape);
            other = ColliderOf(p.otherShape);
        }
        m_RecordedTriggers.push_back({p.status, trigger, other});
    }
}

// The kit's contact data is valid during this callback alone, so everything the handlers need is
// copied into a Collision record.
void PhysicsManager::onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs, physx::PxU32 count)
{
    if ((header.flags & 0x3) != 0)
        return;
    // An actor without a body has null userData; its side then gets a null body and a velocity of
    // zero.
    Rigidbody* body0 = static_cast<Rigidbody*>(header.actors[0]->userData);
    Rigidbody* body1 = static_cast<Rigidbody*>(header.actors[1]->userData);
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxContactPair& pair = pairs[i];
        if ((pair.flags & 0x3) != 0)
            continue;
        m_RecordedContacts.push_back(Collision());
        Collision& c = m_RecordedContacts.back();
        c.rigidbody0 = body0;
        c.rigidbody1 = body1;
        c.collider0 = ColliderOf(pair.shapes[0]);
        c.collider1 = ColliderOf(pair.shapes[1]);
        c.events = pair.events;
        if (pair.contactCount > 0)
        {
            physx::PxContactPairPoint points[kMaxContactPoints];
            // Copies at most kMaxContactPoints; points beyond that are left out of both the
            // contacts and the impulse sum.
            const physx::PxU32 n = pair.extractContacts(points, kMaxContactPoints);
            for (physx::PxU32 k = 0; k < n; ++k)
            {
                c.contacts.push_back({c.collider0, c.collider1, ToVector(points[k].position), ToVector(points[k].normal), points[k].separation});
                if ((pair.flags & 0x20) != 0)
                    c.impulse += ToVector(points[k].impulse);
            }
        }
        // The casts to a dynamic actor rely on the body being present. The result is body 0
        // relative to body 1: speeds of 3 and -1 along x give 4.
        const Vector3f v0 = body0 != nullptr ? ToVector(static_cast<physx::PxRigidDynamic*>(header.actors[0])->getLinearVelocity()) : Vector3f(0, 0, 0);
        const Vector3f v1 = body1 != nullptr ? ToVector(static_cast<physx::PxRigidDynamic*>(header.actors[1])->getLinearVelocity()) : Vector3f(0, 0, 0);
        c.relativeVelocity = v0 - v1;
    }
}

// Sends the messages for the recorded events. Enter and exit come before stay, so a pair that
// began touching in this step can get both enter and stay, and one that parted gets no stay.
void PhysicsManager::ProcessRecordedReports()
{
    const bool wasDisabled = GetDisableImmediateDestruction();
    // The records hold raw pointers, so objects must not vanish in the middle of a message. The
    // earlier setting is restored at the end.
    SetDisableImmediateDestruction(true);
    ProcessTriggerEnterExits();
    ProcessTriggerStays();
    ProcessContacts();
    ProcessJointBreaks();
    m_RecordedTriggers.clear();
    m_RecordedContacts.clear();
    SetDisableImmediateDestruction(wasDisabled);
}

void PhysicsManager::ExecuteDeferredTriggerErase()
{
    m_TriggerStayStates.executeDeferredErase();
    m_TriggerEnterCache.executeDeferredErase();
}

// Sends one trigger event to both sides, each side receiving the other's collider. The order is a,
// then b's body or b itself, then b if it is a trigger on a different object than its body, and
// finally a's body if that sits on another object.
void PhysicsManager::DeliverTrigger(Collider* a, Collider* b, const MessageIdentifier& message)
{
    // Handlers may destroy any of the four: each is looked up again by its instance ID.
    const int aID = a->GetInstanceID(), bID = b->GetInstanceID();
    Ostra::Component* bodyA = AttachedRigidbodyOrCollider(a);
    Ostra::Component* bodyB = AttachedRigidbodyOrCollider(b);
    const int bodyAID = bodyA->GetInstanceID(), bodyBID = bodyB->GetInstanceID();
    // These facts are read before the first message, because a handler could change or destroy
    // what they come from.
    const bool bIsTrigger = b->GetIsTrigger();
    const bool bodyBOther = GameObjectOf(bodyB) != GameObjectOf(b);
    const bool bodyAOther = GameObjectOf(bodyA) != GameObjectOf(a);
    auto alive = [](int id) { return static_cast<Ostra::Component*>(Object::IDToPointer(id)); };
    if (Ostra::Component* x = alive(aID))
        SendColliderMessage(*x, message, static_cast<Collider*>(alive(bID)));
    if (Ostra::Component* x = alive(bodyBID))
        SendColliderMessage(*x, message, static_cast<Collider*>(alive(aID)));
    if (bodyBOther && bIsTrigger)
        if (Ostra::Component* x = alive(bID))
            SendColliderMessage(*x, message, static_cast<Collider*>(alive(aID)));
    if (bodyAOther)
        if (Ostra::Component* x = alive(bodyAID))
            SendColliderMessage(*x, message, static_cast<Collider*>(alive(bID)));
}

void PhysicsManager::ProcessTriggerEnterExits()
{
    std::vector<RecordedTrigger> records;
    records.swap(m_RecordedTriggers);
    for (const RecordedTrigger& r : records)
    {
        if (r.trigger == nullptr || r.other == nullptr || Object::IDToPointer(r.trigger->GetInstanceID()) != r.trigger ||
            Object::IDToPointer(r.other->GetInstanceID()) != r.other)
            continue;
        // The pair's key is made of both shapes, so both must exist.
        if (r.trigger->GetShape() == nullptr || r.other->GetShape() == nullptr)
            continue;
        const ShapePair key{r.trigger->GetShape(), r.other->GetShape()};
        if (r.status == physx::eNOTIFY_TOUCH_FOUND)
        {
            bool stay = false;
            // These are the possible receivers. If one of them handles stay messages the pair is
            // visited again in each step; otherwise it goes to the enter cache, which isn't walked
            // for messages but still supplies the colliders if a shape is removed.
            Ostra::Component* parts[4] = {r.trigger, r.other, AttachedRigidbodyOrCollider(r.trigger), AttachedRigidbodyOrCollider(r.other)};
            for (Ostra::Component* c : parts)
                if (GameObject* go = GameObjectOf(c))
                    stay = stay || (go->GetSupportedMessages() & kHasOnTriggerStay) != 0;
            (stay ? m_TriggerStayStates : m_TriggerEnterCache).set(key, r.trigger, r.other);
            DeliverTrigger(r.trigger, r.other, kEnterTrigger);
        }
        else if (r.status == physx::eNOTIFY_TOUCH_LOST)
        {
            // A pair may be in either set, or in both after AddToTriggerStayStatesIfRequired, so
            // both are cleared before the exit message goes out.
            m_TriggerStayStates.eraseDeferred(key);
            m_TriggerEnterCache.eraseDeferred(key);
            DeliverTrigger(r.trigger, r.other, kExitTrigger);
        }
    }
}

void PhysicsManager::ProcessTriggerStays()
{
    // Handlers may add pairs to the map, so the keys are copied first and each is looked up again
    // before use.
    std::vector<ShapePair> keys;
    for (auto& entry : m_TriggerStayStates.map())
        if (!entry.second.erased)
            keys.push_back(entry.first);
    for (const ShapePair& key : keys)
    {
        TriggerStayState* s = m_TriggerStayStates.find(key);
        if (s == nullptr)
            continue;
        if (!s->Alive())
        {
            m_TriggerStayStates.eraseDeferred(key);
            continue;
        }
        Collider* a = s->trigger;
        Collider* b = s->other;
        // A collider that has been given a new shape no longer matches its key; the old pair is
        // dropped.
        if ( a->GetShape() == nullptr || b->GetShape() == nullptr || key.a != a->GetShape() || key.b != b->GetShape())
        {
            m_TriggerStayStates.eraseDeferred(key);
            continue;
        }
        DeliverTrigger(a, b, kStayTrigger);
    }
}

void PhysicsManager::ProcessContacts()
{
    std::vector<Collision> records;
    records.swap(m_RecordedContacts);
    // Fixes the order for a pair with several events in one step: events of 0x14 send enter first,
    // then exit.
    const struct
    {
        uint32_t bit;
        const MessageIdentifier* message;
    } order[3] = {{0x4, &kEnterContact}, {0x10, &kExitContact}, {0x8, &kStayContact}};
    for (Collision& c : records)
    {
        for (const auto& o : order)
        {
            if ((c.events & o.bit) == 0)
                continue;
            for (uint8_t side = 0; side < 2; ++side)
            {
                // A body receives the message for its colliders; a collider without one receives
                // it directly.
                Ostra::Component* target = side == 0 ? (c.rigidbody0 != nullptr ? static_cast<Ostra::Component*>(c.rigidbody0) : c.collider0)
                                                     : (c.rigidbody1 != nullptr ? static_cast<Ostra::Component*>(c.rigidbody1) : c.collider1);
                if (target == nullptr || Object::IDToPointer(target->GetInstanceID()) != target)
                    continue;
                // Tells the handler which of the two sides it is looking from. The record is
                // shared by both sides and lives only as long as this pass, so handlers must not
                // keep it.
                c.perspective = side;
                MessageData data;
                data.SetPointer(&c, kMessageParameterCollision);
                target->SendMessageAny(*o.message, data);
            }
        }
    }
}

// Begins stay messages for pairs that are already touching. The pair is added to the stay set and
// also remains in the enter cache.
void PhysicsManager::AddToTriggerStayStatesIfRequired(const Rigidbody* body)
{
    for (auto& entry : m_TriggerEnterCache.map())
        if (entry.second.Alive() && (entry.second.trigger->GetRigidbody() == body || entry.second.other->GetRigidbody() == body))
            m_TriggerStayStates.set(ShapePair{entry.second.trigger->GetShape(), entry.second.other->GetShape()}, entry.second.trigger,
                                    entry.second.other);
}

// The same for a single collider, matched by address on either side of the pair.
void PhysicsManager::AddToTriggerStayStatesIfRequired(const Collider* collider)
{
    for (auto& entry : m_TriggerEnterCache.map())
        if (entry.second.Alive() && (entry.second.trigger == collider || entry.second.other == collider))
            m_TriggerStayStates.set(ShapePair{entry.second.trigger->GetShape(), entry.second.other->GetShape()}, entry.second.trigger,
                                    entry.second.other);
}

void PhysicsManager::RemoveFromTriggerEnterCacheIfRequired(const Rigidbody* body)
{
    // A null body would match pairs where a collider has no body at all, and these must stay.
    if (body == nullptr)
        return;
    // Both sets are cleared, so onTrigger finds nothing and sends no exit if the shape is removed
    // later.
    for (TriggerStayStates* set : {&m_TriggerEnterCache, &m_TriggerStayStates})
    {
        std::vector<ShapePair> keys;
        for (auto& entry : set->map())
            if (entry.second.Alive() && (entry.second.trigger->GetRigidbody() == body || entry.second.other->GetRigidbody() == body))
                keys.push_back(entry.first);
        for (const ShapePair& k : keys)
            set->eraseDeferred(k);
    }
}

// Forgets the pairs of one collider in the same way, comparing addresses instead of bodies.
void PhysicsManager::RemoveFromTriggerEnterCacheIfRequired(const Collider* collider)
{
    if (collider == nullptr)
        return;
    for (TriggerStayStates* set : {&m_TriggerEnterCache, &m_TriggerStayStates})
    {
        std::vector<ShapePair> keys;
        for (auto& entry : set->map())
            if (entry.second.Alive() && (entry.second.trigger == collider || entry.second.other == collider))
                keys.push_back(entry.first);
        for (const ShapePair& k : keys)
            set->eraseDeferred(k);
    }
}

void RegisterClass_PhysicsManager()
{
    RegisterInitializeClassCallback(PhysicsManager::GetClassIDStatic(), &PhysicsManager::RegisterClass, &PhysicsManager::InitializeClass, nullptr, &PhysicsManager::CleanupClass);
}
