/*
 * Steps every listed particle system through a frame in three stages. BeginUpdateAll prepares each
 * system on the calling thread (Update0) and hands its simulation to a job (Update1); SyncJobsNow
 * waits for those jobs and finishes each system with Update2, where handlers run and recorded
 * sub-emissions are played back. Within a job the time is cut into sub-steps: living particles age
 * and move first, then new ones are emitted and brought forward by their share of the step. One
 * global manager holds the list, the fences and the seed generator, and s_JobsToSync tells whether
 * work is outstanding. Systems that can be computed in closed form may leave the list while out of
 * sight and catch up through Simulate, which runs the same three stages at once.
 */
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <initializer_list>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Terrain/WindZone.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

const char* const kParticleSystemPrewarmPrecisionMessage =
    "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.";
const char* const kParticleSystemWrongTriggerTypeMessage = "Assigning trigger particles to the wrong event type!";

namespace
{
// Kept as a pointer and not copied, so the table must live as long as it is set. While it is null,
// or one of its functions is, the helpers below answer with fixed values.
const ParticleSystemPlayerServices* gServices = nullptr;

uint32_t WallClockSeed()
{
    return (uint32_t)std::time(nullptr);
}
// Read once, when InitializeClass seeds the manager. A source set after that does not touch the
// running generator; ReseedParticleSystemManager does.
ParticleSystemClockSeed gClockSeed = &WallClockSeed;

// The list is dense and unordered: a system's m_ManagerIndex is its position in it, which lets
// RemoveFromManager close a gap without a search.
struct ParticleSystemManager
{
    dynamic_array<ParticleSystem*> systems{kMemDynamicArray};
    // Holds the systems with a collision or trigger module. BeginUpdateAll waits for it before it
    // returns, while jobFence may run on until SyncJobsNow.
    JobFence collisionJobFence;
    JobFence jobFence;
    // Zero means that no geometry job is outstanding, so a wait for it can be skipped.
    uint32_t geometryFence = 0;
    // Says that Update2 is still owed to the listed systems, not just that jobs run: it stays set
    // after the jobs have ended, until SyncJobsNow takes it.
    bool jobsPending = false;
    Rand seedGenerator{0};
};
ParticleSystemManager* gParticleSystemManager = nullptr;

// Zero stands for stopped time: BeginUpdateAll then starts no work, and SyncJobsNow leaves out the
// finish. Without services time is therefore stopped too.
float DeltaTime()
{
    return gServices != nullptr && gServices->getDeltaTime != nullptr ? gServices->getDeltaTime() : 0.0f;
}

float FixedDeltaTime()
{
    return gServices != nullptr && gServices->getFixedDeltaTime != nullptr ? gServices->getFixedDeltaTime() : 0.02f;
}

double CurTime()
{
    return gServices != nullptr && gServices->getCurTime != nullptr ? gServices->getCurTime() : 0.0;
}

// The part of the step after a pending delay; the delay shrinks by the step.
void ApplyStartDelay(float& delay, float& dt)
{
    if (delay > 0.0f)
    {
        // With a delay of 0.5 and a step of 2 the delay falls to -1.5, so 1.5 of the step is left
        // and the delay ends at 0. With a delay of 2 and a step of 0.5 nothing of the step is left
        // and 1.5 of the delay remains.
        delay -= dt;
        dt = std::max(-delay, 0.0f);
        delay = std::max(delay, 0.0f);
    }
}

float FloatMod(float value, float length)
{
    // A length of zero, below zero or NaN gives 0 instead of the NaN that fmod would return for a
    // zero length. The result keeps the sign of value, so callers pass times that are not
    // negative.
    return length > 0.0f ? std::fmod(value, length) : 0.0f;
}

void ParticleSystemTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystem*>(receiver)->TransformChanged(data.GetInt());
}

uint32_t gGlobalRandomSeed = 4919;

void ParticleSystemDidModifyMesh(Object* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().DidModifyMeshData();
}

void ParticleSystemDidDeleteMesh(Object* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().DidDeleteMesh();
}

void BeginUpdateAllHook()
{
    ParticleSystem::BeginUpdateAll();
}

void EndUpdateAllHook()
{
    ParticleSystem::EndUpdateAll();
}

// Runs both halves of an update back to back, so that systems started by the load have been
// stepped and finished when it returns. With stopped time the first half does nothing, and the
// second still takes empty systems that no longer emit off the list.
void ParticleSystemCleanupAfterLoad()
{
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}

void RendererCullingOutputReady(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f& viewMatrix)
{
    // The particles must be complete before their geometry is built.
    ParticleSystem::SyncJobs(false);
    // Without a camera or a renderer in the output there is no geometry to build, but the
    // simulation has been finished all the same, so later readers find the particles complete.
    if (camera != nullptr && count > 0)
        ParticleSystemGeometryJob::ScheduleJobs(renderers, count, *camera, viewMatrix);
}
} // namespace

const ParticleSystemPlayerServices* GetParticleSystemPlayerServices()
{
    return gServices;
}

void SetParticleSystemPlayerServices(const ParticleSystemPlayerServices* services)
{
    gServices = services;
}

// Null brings the wall clock back, so gClockSeed can be called without a test.
void SetParticleSystemClockSeed(ParticleSystemClockSeed source)
{
    gClockSeed = source != nullptr ? source : &WallClockSeed;
}

// Points into the manager itself: null before InitializeClass and after CleanupClass, and its
// content changes whenever a system joins or leaves, so do not hold an index into it across such
// calls.
const dynamic_array<ParticleSystem*>* GetParticleSystemList()
{
    return gParticleSystemManager != nullptr ? &gParticleSystemManager->systems : nullptr;
}

// Seeds drawn from here on repeat for the same value. Systems that already took a seed keep theirs
// until they start again.
void ReseedParticleSystemManager(uint32_t seed)
{
    if (gParticleSystemManager != nullptr)
        gParticleSystemManager->seedGenerator.SetSeed(seed);
}

float ParticleSystemSubStepLength(bool fixedTimeStep, float dt)
{
    // The fixed length does not depend on dt. What does not fill a whole step stays in the state's
    // accumulated time for the next update.
    if (fixedTimeStep)
        return FixedDeltaTime();
    // Cuts a long frame into equal steps of at most 0.03: for dt = 0.1 the ratio 3.33 is rounded
    // up to 4, which gives four steps of 0.025 and leaves no remainder beyond rounding.
    if (dt > 0.03f)
        return dt / std::ceil(dt / 0.03f);
    return dt;
}

float ParticleSystemCatchUpStep(float accumulated, float stepLength, float duration)
{
    // Far behind, accuracy is traded for fewer steps. With 12 seconds to go, a step of 0.02 and a
    // duration of 5, steps are 1 second long until 10 seconds are left, then 0.2 until 5 are left,
    // then 0.02. A duration of 0.5 would hold the first ones to 0.5, so that a lengthened step
    // does not jump over a whole loop.
    if (accumulated > 10.0f)
        return std::min(std::max(stepLength, 1.0f), duration);
    if (accumulated > 5.0f)
        return std::min(std::max(stepLength, 0.2f), duration);
    return stepLength;
}

// Shares the rays in two passes. Take two requests of quality 1 with 10 and 100 particles and a
// budget of 60: the share is 30, so the first pass gives 10 and 30 and leaves 20; the second gives
// those 20 to the second request, which ends with 50.
void AssignParticleSystemRayBudgets(ParticleSystemRayRequest* requests, int count, int totalBudget)
{
    int shared = 0;
    for (int i = 0; i < count; ++i)
    {
        // Quality 0 gets a ray for each particle and takes nothing from the shared budget. The
        // others start at 0 and are filled below.
        requests[i].budget = requests[i].quality == 0 ? requests[i].particleCount : 0;
        if (requests[i].quality > 0)
            ++shared;
    }
    if (shared == 0)
        return;
    int total = totalBudget;
    // A negative budget gives a share of 0 here, and the first pass then lifts the rest to 0 as
    // well, so no request can end with a negative number of rays.
    const int share = std::max(total / shared, 0);
    for (int i = 0; i < count; ++i)
        if (requests[i].quality > 0)
        {
            requests[i].budget = std::min(requests[i].particleCount, share);
            total = std::max(total - requests[i].budget, 0);
        }
    // What small requests did not use goes to the others in list order, so an earlier request is
    // filled before a later one gets any of it.
    for (int i = 0; i < count; ++i)
        if (requests[i].quality > 0)
        {
            const int extra = std::min(requests[i].particleCount - requests[i].budget, total);
            requests[i].budget += extra;
            total -= extra;
        }
}

// Most modules are separate heap objects because some of them can outlive the system: the
// destructor leaves those that rendering reads to the last holder of the particle storage. An
// m_ManagerIndex of -1 means that the system is not in the manager's list.
ParticleSystem::ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_JobDeltaTime(1.0f), m_LastCollisionQuality(0), m_RayCastInterval(0), m_RayCastCountdown(0),
      m_RayBudget(0), m_ManagerIndex(-1)
{
    m_State = OSTRA_NEW(ParticleSystemState, label)();
    m_ReadOnlyState = OSTRA_NEW(ParticleSystemReadOnlyState, label)();
    m_Initial = OSTRA_NEW(InitialModule, label)();
    m_Size = OSTRA_NEW(SizeModule, label)();
    m_Rotation = OSTRA_NEW(RotationModule, label)();
    m_Color = OSTRA_NEW(ColorModule, label)();
    m_UV = OSTRA_NEW(UVModule, label)();
    m_Velocity = OSTRA_NEW(VelocityModule, label)();
    m_InheritVelocity = OSTRA_NEW(InheritVelocityModule, label)();
    m_Force = OSTRA_NEW(ForceModule, label)();
    m_ExternalForces = OSTRA_NEW(ExternalForcesModule, label)();
    m_ClampVelocity = OSTRA_NEW(ClampVelocityModule, label)();
    m_SizeBySpeed = OSTRA_NEW(SizeBySpeedModule, label)();
    m_RotationBySpeed = OSTRA_NEW(RotationBySpeedModule, label)();
    m_ColorBySpeed = OSTRA_NEW(ColorBySpeedModule, label)();
    m_Collision = OSTRA_NEW(CollisionModule, label)();
    m_Trigger = OSTRA_NEW(TriggerModule, label)();
    m_Sub = OSTRA_NEW(SubModule, label)();
    m_Particles = OSTRA_NEW(ParticleSystemParticles, label)();
    m_Shape.SetMeshUser(this);
}

ParticleSystem::~ParticleSystem()
{
    // Comes first, so that the list no longer points at an object whose parts are being freed.
    RemoveFromManager();
    // Give back the sub-emitters' mesh data a frame destroyed mid-way still holds.
    ReleaseSubEmitters();
    // What GetNonIncrementalModules does not name is freed here, and what it names is freed by
    // DeleteOrphanedRenderData. A module must stand in exactly one of the two lists: in both it
    // would be freed twice, in neither it would leak.
    const MemLabelIdentifier label = GetMemoryLabel();
    OSTRA_DELETE(m_State, label);
    OSTRA_DELETE(m_ReadOnlyState, label);
    OSTRA_DELETE(m_Velocity, label);
    OSTRA_DELETE(m_InheritVelocity, label);
    OSTRA_DELETE(m_Force, label);
    OSTRA_DELETE(m_ExternalForces, label);
    OSTRA_DELETE(m_ClampVelocity, label);
    OSTRA_DELETE(m_Collision, label);
    OSTRA_DELETE(m_Trigger, label);
    OSTRA_DELETE(m_Sub, label);
    // Whoever reads the particles beside the system holds the storage and the modules it reads;
    // the last holder frees them.
    if (m_Particles->Release())
        DeleteOrphanedRenderData(GetNonIncrementalModules(), m_Particles, label);
}

// Works on the pointers it is given and reads no member, so the last holder can call it after the
// system itself is gone. The label must be the one the objects were allocated with.
void ParticleSystem::DeleteOrphanedRenderData(const ParticleSystemNonIncrementalModules& modules, ParticleSystemParticles* particles,
                                              MemLabelIdentifier label)
{
    ColorModule* color = modules.color;
    ColorBySpeedModule* colorBySpeed = modules.colorBySpeed;
    InitialModule* initial = modules.initial;
    RotationModule* rotation = modules.rotation;
    RotationBySpeedModule* rotationBySpeed = modules.rotationBySpeed;
    SizeModule* size = modules.size;
    SizeBySpeedModule* sizeBySpeed = modules.sizeBySpeed;
    UVModule* uv = modules.uv;
    OSTRA_DELETE(color, label);
    OSTRA_DELETE(colorBySpeed, label);
    OSTRA_DELETE(initial, label);
    OSTRA_DELETE(rotation, label);
    OSTRA_DELETE(rotationBySpeed, label);
    OSTRA_DELETE(size, label);
    OSTRA_DELETE(sizeBySpeed, label);
    OSTRA_DELETE(uv, label);
    OSTRA_DELETE(particles, label);
}

// The modules that derive drawn values from stored ones, handed out as plain pointers. The struct
// owns nothing: the holder of the particle storage decides how long they live.
ParticleSystemNonIncrementalModules ParticleSystem::GetNonIncrementalModules() const
{
    ParticleSystemNonIncrementalModules modules = {m_Color, m_ColorBySpeed, m_Initial, m_Rotation,
                                                   m_RotationBySpeed, m_Size, m_SizeBySpeed, m_UV};
    return modules;
}

void ParticleSystem::GetRenderMatrices(Matrix4x4f& localToWorld, Vector3f& particleScale)
{
    // Computed from the transform as it stands now, not taken from the state, which still has the
    // matrix of the last update. The emitter's scale is needed for the call and dropped.
    Vector3f emitterScale;
    UpdateLocalToWorldMatrixAndScales(localToWorld, emitterScale, particleScale);
}

void ParticleSystem::UpdateModulesNonIncremental(const ParticleSystemNonIncrementalModules& modules,
                                                 const ParticleSystemParticles& particles, ParticleSystemParticlesTempData& values)
{
    // The smaller of the two counts, so that neither the storage nor the copies are overrun when
    // particles were added or removed after the copies were sized. The modules work on these
    // copies, and the stored colour and size keep their values, so applying a curve again next
    // time does not compound it.
    const size_t count = std::min(particles.array_size(), (size_t)values.particleCount);
    for (size_t i = 0; i < count; ++i)
    {
        values.color[i] = particles.color[i];
        values.sizeX[i] = particles.sizeX[i];
    }
    // Without 3D sizes the y and z arrays are the x array itself; a storage without them gives x.
    const bool threeD = values.sizeY != nullptr && values.sizeZ != nullptr && values.Has3DSize();
    if (threeD && particles.uses3DSize)
        for (size_t i = 0; i < count; ++i)
        {
            values.sizeY[i] = particles.sizeY[i];
            values.sizeZ[i] = particles.sizeZ[i];
        }
    else if (threeD)
        for (size_t i = 0; i < count; ++i)
            values.sizeY[i] = values.sizeZ[i] = particles.sizeX[i];
    // The modules walk the whole storage: they run only when the copies hold every particle.
    const bool whole = count == particles.array_size();
    float* const sizes[3] = {values.sizeX, values.sizeY, values.sizeZ};
    if (whole && modules.color != nullptr && modules.color->GetEnabled())
        modules.color->Update(particles, values.color);
    if (whole && modules.colorBySpeed != nullptr && modules.colorBySpeed->GetEnabled())
        modules.colorBySpeed->Update(particles, values.color);
    if (whole && modules.size != nullptr && modules.size->GetEnabled())
        modules.size->Update(particles, sizes, threeD);
    if (whole && modules.sizeBySpeed != nullptr && modules.sizeBySpeed->GetEnabled())
        modules.sizeBySpeed->Update(particles, sizes, threeD);
    // Null means that the caller wants no sheet index. When the module does not run the array is
    // filled with zeros, since nothing else here writes it.
    if (values.sheetIndex != nullptr)
    {
        if (whole && modules.uv != nullptr && modules.uv->GetEnabled())
            modules.uv->Update(particles, values.sheetIndex);
        else
            for (size_t i = 0; i < count; ++i)
                values.sheetIndex[i] = 0.0f;
    }
}

void ParticleSystem::OnGeometryJobsScheduled(uint32_t fence)
{
    // A zero fence also replaces the stored one, so SyncRenderJobs then finds nothing to wait for.
    // A fence other than zero raises the flag that makes the next sync look at it.
    if (gParticleSystemManager != nullptr)
        gParticleSystemManager->geometryFence = fence;
    if (fence != 0)
        s_JobsToSync = true;
}

// One function for reading and writing; the transfer type decides the direction. The names are the
// keys of the stored data, so changing one loses what was saved under it. A module's
// CheckConsistency stands right after its transfer, because later lines already use its values, as
// LimitBurstCounts does with the maximum particle count.
template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Taken before the read overwrites it. A difference found at the end sets
    // transformChangedPending, and Update2 sends the message then, since a transfer is no place to
    // call other objects.
    const int scalingBefore = m_ReadOnlyState->scalingMode;
    m_ReadOnlyState->Transfer(transfer);
    m_ReadOnlyState->CheckConsistency();
    transfer.Transfer(*m_Initial, "InitialModule");
    m_Initial->CheckConsistency();
    transfer.Transfer(m_Shape, "ShapeModule");
    m_Shape.CheckConsistency();
    transfer.Transfer(m_Emission, "EmissionModule");
    m_Emission.CheckConsistency();
    // No burst may ask for more particles than the system holds, before any of them is made.
    if (transfer.IsReading())
        m_Emission.LimitBurstCounts(m_Initial->GetMaxNumParticles());
    transfer.Transfer(*m_Size, "SizeModule");
    transfer.Transfer(*m_Rotation, "RotationModule");
    transfer.Transfer(*m_Color, "ColorModule");
    transfer.Transfer(*m_UV, "UVModule");
    m_UV->CheckConsistency();
    transfer.Transfer(*m_Velocity, "VelocityModule");
    transfer.Transfer(*m_InheritVelocity, "InheritVelocityModule");
    m_InheritVelocity->CheckConsistency();
    transfer.Transfer(*m_Force, "ForceModule");
    transfer.Transfer(*m_ExternalForces, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocity, "ClampVelocityModule");
    m_ClampVelocity->CheckConsistency();
    transfer.Transfer(*m_SizeBySpeed, "SizeBySpeedModule");
    m_SizeBySpeed->CheckConsistency();
    transfer.Transfer(*m_RotationBySpeed, "RotationBySpeedModule");
    m_RotationBySpeed->CheckConsistency();
    transfer.Transfer(*m_ColorBySpeed, "ColorBySpeedModule");
    m_ColorBySpeed->CheckConsistency();
    transfer.Transfer(*m_Collision, "CollisionModule");
    m_Collision->CheckConsistency();
    transfer.Transfer(*m_Trigger, "TriggerModule");
    m_Trigger->CheckConsistency();
    transfer.Transfer(*m_Sub, "SubModule");
    if (transfer.IsReading())
    {
        // The oldest form kept the inherited velocity in the initial module.
        if (transfer.IsOldVersion(1) && m_Initial->GetInheritVelocity() > 0.0f)
        {
            // Must come after the inherit velocity module has been read itself, or that read would
            // overwrite these values.
            m_InheritVelocity->SetEnabled(true);
            m_InheritVelocity->GetCurve().SetMinMaxState(kMMCScalar);
            m_InheritVelocity->GetCurve().SetScalar(m_Initial->GetInheritVelocity());
        }
        // The answer depends on nearly every module, so it is worked out after the last one is
        // read. The second flag keeps the closed form off until the system is started or awakened
        // again, because particles already alive were born under the old settings.
        m_State->supportsProcedural = DetermineSupportsProcedural();
        m_State->invalidateProcedural = true;
        if (m_ReadOnlyState->scalingMode != scalingBefore)
            m_State->transformChangedPending = true;
    }
}

// ---- class ------------------------------------------------------------------------------------

void ParticleSystem::InitializeClass()
{
    gParticleSystemManager = OSTRA_NEW_ALIGNED(ParticleSystemManager, kMemParticles, 16)();
    // Room for the first systems only; the list grows beyond it.
    gParticleSystemManager->systems.reserve(32);
    GlobalCallbacks::Get().rendererCullingOutput[kRendererTypeParticleSystem].Register(&RendererCullingOutputReady);
    // Starts the generator from the clock, so the seeds of systems with an automatic seed differ
    // from run to run unless a fixed source was set before.
    gParticleSystemManager->seedGenerator.SetSeed(gClockSeed());
    GameObject::RegisterMessageHandler(kClassID_ParticleSystem, kTransformChanged, &ParticleSystemTransformChanged,
                                       kMessageParameterInt);
    GameObject::RegisterMessageHandler(kClassID_ParticleSystem, kDidDeleteMesh, &ParticleSystemDidDeleteMesh, 0);
    GameObject::RegisterMessageHandler(kClassID_ParticleSystem, kDidModifyMesh, &ParticleSystemDidModifyMesh, 0);
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreLateUpdateParticleSystemBeginUpdateAll] = &BeginUpdateAllHook;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPostLateUpdateParticleSystemEndUpdateAll] = &EndUpdateAllHook;
    GlobalCallbacks::Get().didCompleteLoad.Register(&ParticleSystemCleanupAfterLoad);
}

// The player loop and load hooks stay registered. They may still be called, because
// BeginUpdateAll, EndUpdateAll and SyncJobsNow return early while the manager is null, and so do
// AddToManager and RemoveFromManager.
void ParticleSystem::CleanupClass()
{
    if (gParticleSystemManager != nullptr)
        GlobalCallbacks::Get().rendererCullingOutput[kRendererTypeParticleSystem].Unregister(&RendererCullingOutputReady);
    OSTRA_DELETE(gParticleSystemManager, kMemParticles);
    gParticleSystemManager = nullptr;
}

// ---- lifecycle --------------------------------------------------------------------------------

void ParticleSystem::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode == 16)
        return;
    // The generators restart from the seed just loaded, so a saved seed gives the same draws each
    // time. This must precede Play, whose prewarm already draws from them.
    m_Initial->ResetSeed(*m_ReadOnlyState);
    m_Emission.ResetSeed(*m_ReadOnlyState);
    m_Shape.ResetSeed(m_ReadOnlyState->randomSeed);
    m_Collision->ResetSeed(m_ReadOnlyState->randomSeed);
    if (mode != 0 && IsActive())
    {
        // Play may prewarm, compute bounds and cull at once, and all of that reads the matrices in
        // the state, so they are set first.
        UpdateLocalToWorldMatrixAndScales(m_State->localToWorld, m_State->emitterScale, m_State->particleScale);
        InvertMatrix4x4_General3D(m_State->localToWorld.GetPtr(), m_State->worldToLocal.GetPtr());
        m_State->maxExternalSize = 0.0f;
        m_State->invalidateProcedural = false;
        if (IsWorldPlaying() && m_ReadOnlyState->playOnAwake)
            Play(true);
        // Also covers a system that Play was not called for: one that holds particles or is marked
        // as playing needs updates whatever its play-on-awake setting says.
        if (m_Particles->array_size() != 0 || m_State->playing)
            AddToManager();
    }
}

void ParticleSystem::SmartReset()
{
    Super::SmartReset();
    // The renderer is a component of its own, found through the game object; a system without one
    // is simulated but has nothing to draw it. It is added only if missing, so a reset keeps the
    // one that is there.
    if (GameObject* go = GetGameObjectPtr())
        if (go->QueryComponent<ParticleSystemRenderer>() == nullptr)
        {
            std::string error;
            if (AddComponent(*go, kClassID_ParticleSystemRenderer, nullptr, &error) == nullptr && !error.empty())
                DebugStringToFile(error.c_str(), 0, __FILE__, __LINE__, kLogModeLog);
        }
    *m_ReadOnlyState = ParticleSystemReadOnlyState();
    // Gives each reset system its own seed, so two fresh ones do not run in step. Without the
    // manager the default seed stays.
    if (gParticleSystemManager != nullptr)
        m_ReadOnlyState->randomSeed = gParticleSystemManager->seedGenerator.Get();
    // Every module back to its defaults; each keeps its object (the jobs and renderer hold some).
    SyncJobs(true);
    *m_Initial = InitialModule();
    m_Shape.ResetToDefaults();
    m_Emission = EmissionModule();
    *m_Size = SizeModule();
    *m_Rotation = RotationModule();
    *m_Color = ColorModule();
    *m_UV = UVModule();
    *m_Velocity = VelocityModule();
    *m_InheritVelocity = InheritVelocityModule();
    *m_Force = ForceModule();
    *m_ExternalForces = ExternalForcesModule();
    *m_ClampVelocity = ClampVelocityModule();
    *m_SizeBySpeed = SizeBySpeedModule();
    *m_RotationBySpeed = RotationBySpeedModule();
    *m_ColorBySpeed = ColorBySpeedModule();
    *m_Collision = CollisionModule();
    *m_Trigger = TriggerModule();
    *m_Sub = SubModule();
}

// The jobs are synced first, because Clear empties storage they may be working on. Stop must come
// before Clear: it sets stopEmitting, and Clear ends playback only when that is set. The flag 2
// lacks the bit that would make this Clear compute the bounds again.
void ParticleSystem::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    SyncJobs(true);
    Stop();
    Clear(2);
    RemoveFromManager();
}

ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    // Looked up on each call and not kept, since the component can be added or removed at run
    // time. Callers must expect null, also when the system has no game object.
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
}

// ---- playback ---------------------------------------------------------------------------------

void ParticleSystem::ResetOwnSeeds()
{
    // Puts the modules' own generators back to the start of the seed's sequence. Draws that belong
    // to one particle use that particle's stored random seed and need no reset.
    m_Initial->ResetSeed(*m_ReadOnlyState);
    m_Emission.ResetSeed(*m_ReadOnlyState);
    m_Shape.ResetSeed(m_ReadOnlyState->randomSeed);
    m_Collision->ResetSeed(m_ReadOnlyState->randomSeed);
}

void ParticleSystem::ResetSeeds()
{
    ResetOwnSeeds();
    // A restart repeats the sub-systems' draws too; each is reseeded once, from its own seed.
    ParticleSystem* subSystems[6];
    m_Sub->GetSubEmitterPtrs(subSystems, this);
    SubModule::RemoveDuplicatePtrs(subSystems);
    // Calls ResetOwnSeeds and not ResetSeeds, so it goes one level deep: systems that name each
    // other as sub-emitters would otherwise recurse without end.
    for (ParticleSystem* system : subSystems)
        if (system != nullptr)
            system->ResetOwnSeeds();
}

uint32_t ParticleSystem::GetGlobalRandomSeed()
{
    // Advanced before it is returned: the first value after a reset is 4920, and the start value
    // itself is not handed out.
    return ++gGlobalRandomSeed;
}

void ParticleSystem::ResetGlobalRandomSeed()
{
    gGlobalRandomSeed = 4919;
}

void ParticleSystem::TransformChanged(int mask)
{
    // A job may still be writing the bounds and particles read below. The render jobs are not
    // waited for, as nothing here changes the particles.
    SyncJobs(false);
    // For this combination of bits the whole tree takes over the root's play-on-awake value, so a
    // system that has come under another one starts together with it.
    if ((mask & 0x40) != 0 && (mask & 0x10) == 0)
    {
        ParticleSystem* root = GetRootSystem();
        root->SetPlayOnAwakeDirectChildren(root->m_ReadOnlyState->playOnAwake);
    }
    if (!IsActive())
        return;
    ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return;
    // The particles stay where they are; the bounds of a local system's go with the emitter until
    // the next update computes them again (a paused system is culled where it now stands).
    if (!m_State->bounds.IsValid())
        UpdateBounds();
    AABB bounds = CalculateWorldBounds();
    if (m_ReadOnlyState->useLocalSpace)
    {
        Matrix4x4f matrix;
        Vector3f emitterScale, particleScale;
        UpdateLocalToWorldMatrixAndScales(matrix, emitterScale, particleScale);
        const AABB moved = bounds;
        // The box stands where the old matrix put it: worldToLocal takes it back to the emitter's
        // space and the fresh matrix puts it at the new place. The state's own matrices are left
        // alone, since the next Update0 reads the previous position from them. A box made from a
        // turned box can be looser than one computed from the particles.
        TransformAABB(moved, matrix * m_State->worldToLocal, bounds);
    }
    renderer->Update(bounds);
}

void ParticleSystem::Play(bool prewarmNow)
{
    if (!IsActive())
        return;
    ParticleSystemState& state = *m_State;
    if (state.isSubEmitter)
    {
        if (!state.playing)
        {
            // A sub-emitter waits for its parent's emissions. Marked as both playing and stopped
            // it is updated, yet IsAlive counts it only while it holds particles. The second test
            // keeps repeated calls from adding it again.
            state.playing = state.stopped = true;
            AddToManager();
        }
        return;
    }
    state.stopEmitting = false;
    state.playing = true;
    // Makes the next Update1 take the present position as the previous one, so a system that was
    // moved while idle does not start with a burst of emitter velocity.
    state.needsRestart = true;
    // Set by Stop and cleared by Pause. Play after Stop therefore starts from the beginning, while
    // Play after Pause skips this block and goes on where it was.
    if (state.stopped)
    {
        // Drawn before the delay and the prewarm below, both of which already depend on the seed.
        if (m_ReadOnlyState->autoRandomSeed && gParticleSystemManager != nullptr)
            m_ReadOnlyState->randomSeed = gParticleSystemManager->seedGenerator.Get();
        // The delay is chosen only for systems without prewarm, because a prewarmed one is meant
        // to look as if it had been running. prewarmNow is false when Simulate calls, which does
        // its own warming; otherwise the two would call each other endlessly.
        if (!m_ReadOnlyState->prewarm)
            state.startDelayRemaining = Evaluate(m_ReadOnlyState->startDelay, 0.0f, GenerateRandom(m_ReadOnlyState->randomSeed));
        else if (prewarmNow)
            AutoPrewarm();
        // Set again because AutoPrewarm ends in Pause, which clears it. Pause also took the system
        // off the list, and the end of this function puts it back.
        state.playing = true;
        state.loopCount = 0;
        state.invalidateProcedural = false;
        state.time = 0.0f;
        state.accumulatedTime = 0.0f;
        state.emissionState.Clear();
        // The modules may have been changed since the last read, so the answer is worked out
        // afresh at each start. With invalidateProcedural cleared above, a start is where the
        // closed form becomes possible again.
        state.supportsProcedural = DetermineSupportsProcedural();
        ResetSeeds();
    }
    // Out of sight a system that can be computed in closed form stays culled and out of the list.
    if (state.culled && CheckSupportsProcedural())
    {
        // No Update0 runs while the system is off the list, so the matrices and the box by which
        // its renderer is culled are brought up to date here.
        UpdateLocalToWorldMatrixAndScales(state.localToWorld, state.emitterScale, state.particleScale);
        InvertMatrix4x4_General3D(state.localToWorld.GetPtr(), state.worldToLocal.GetPtr());
        if (ParticleSystemRenderer* renderer = GetRenderer())
            renderer->Update(CalculateWorldBounds());
        Cull();
        return;
    }
    AddToManager();
}

void ParticleSystem::Stop()
{
    // Ends emission only: living particles go on, and the system stays on the list and playing
    // until EndUpdateAll finds it empty. The time is kept for RendererBecameVisible, which must
    // know whether the stop fell into a culled span.
    m_State->stopped = true;
    m_State->stopEmitting = true;
    m_State->stopTime = CurTime();
    // With nothing alive there is nothing to wait for: Clear sees stopEmitting and ends playback
    // at once. It also sets stopTime back to 0.
    if (m_Particles->array_size() == 0)
        Clear(3);
}

void ParticleSystem::Pause()
{
    // Keeps the particles and the clock. Clearing stopped is what lets a later Play resume instead
    // of starting over, and IsAlive therefore holds for a paused system even when it is empty.
    m_State->playing = false;
    m_State->stopped = false;
    RemoveFromManager();
}

void ParticleSystem::Clear(int flags)
{
    m_Particles->array_resize(0);
    // The trigger lists and inside bits refer to particles by index, so they cannot outlive the
    // particles.
    m_Particles->triggerEvents.Clear();
    m_State->cullTime = 0.0;
    m_State->stopTime = 0.0;
    m_State->emitReplays.resize_uninitialized(0);
    // Playback ends only if Stop came first. Clearing a running system removes its particles and
    // lets it go on emitting.
    if (m_State->stopEmitting)
        m_State->playing = false;
    // Callers that drop the system right afterwards leave this bit out and save the work.
    if ((flags & 1) != 0)
        UpdateBounds();
}

void ParticleSystem::AutoPrewarm()
{
    // A time of 0 with restart makes Simulate fill the system as it stands at the start of a loop.
    // Fixed steps make the result independent of the frame rate. A system that does not loop has
    // no earlier loop to take particles from.
    if (m_ReadOnlyState->prewarm && m_ReadOnlyState->looping)
        Simulate(0.0f, true, true);
}

void ParticleSystem::Simulate(float t, bool restart, bool fixedTimeStep)
{
    // Without a restart the system moves on from its present state by t and is left paused, so
    // nothing else advances it until it is played.
    if (!restart)
    {
        m_State->playing = true;
        Update(*this, t, fixedTimeStep, false, 0);
        Pause();
        return;
    }
    // The order matters. Stop sets the flag by which Play starts from the beginning, Clear then
    // sees stopEmitting and ends playback, and Play(false) sets the clock, the delay and the
    // emission state anew without prewarming.
    ResetSeeds();
    Stop();
    Clear(1);
    Play(false);
    float t2 = 0.0f;
    // In the direct case t is where the system should stand, and the prewarm brings it there in
    // one go. A looping system with t above zero is first brought to time 0 and then run for t by
    // the second Update below.
    const bool direct = !m_ReadOnlyState->looping || t == 0.0f;
    if (direct)
    {
        t2 = t;
        if (m_State->time == 0.0f)
        {
            ApplyStartDelay(m_State->startDelayRemaining, t2);
            // The delay is spent here; the first update must not choose it again.
            m_State->needsRestart = false;
            // The restart branch of Update1, which would set this, has just been switched off, so
            // it is done here.
            m_State->previousEmitterPosition = m_State->localToWorld.GetPosition();
        }
    }
    float start = 0.0f;
    // On success start holds how long to simulate, not a point in time: the function has already
    // set the state's clock to the point from which that run begins.
    if (!ComputePrewarmStartParameters(start, t2))
    {
        // Either the system has run out by then or float precision does not allow the steps. In
        // both cases it ends stopped and empty.
        Stop();
        Clear(1);
        return;
    }
    Update(*this, start, fixedTimeStep, CheckSupportsProcedural(), 0);
    if (!direct)
        Update(*this, t, fixedTimeStep, false, 0);
    Pause();
}

// Skips the time whose particles would be dead by t. For a prewarmed loop with t = 0, duration 5,
// longest life 2 and a fixed step of 0.02, the raw start is -2, which wraps to 3; the clock is set
// to 3 and outDuration to 2, so the following update runs to the end of the loop and leaves the
// particles of its last 2 seconds.
bool ParticleSystem::ComputePrewarmStartParameters(float& outDuration, float t)
{
    const float F = FixedDeltaTime();
    const float duration = m_ReadOnlyState->lengthInSec;
    const float L = m_Initial->GetLifeTimeCurve().FindMax();
    // With a life of 2 and a duration of 5 the last particle is gone at 7, so for t = 8 there is
    // nothing to simulate.
    if (!m_ReadOnlyState->looping && L + duration < t)
        return false;
    // The prewarm must also cover the particles the sub-emitters give off.
    const float S = m_Sub->GetEnabled() ? CalculateSubEmitterMaximumLifeTime(L, 0) : 0.0f;
    const float lead = std::max(S, L);
    // The part of t that fixed steps do not fill. Taking it off start and adding it to the
    // duration puts the start on a multiple of the step when the lead is one, and still ends the
    // run at t.
    const float r = F > 0.0f ? std::fmod(t, F) : 0.0f;
    float start = t - lead - r;
    outDuration = lead + r;
    // Without prewarm nothing exists before time 0, so a start before it is moved to 0 and the run
    // is no longer than t.
    if (!m_ReadOnlyState->prewarm)
    {
        start = std::max(start, 0.0f);
        outDuration = std::min(outDuration, t);
    }
    const float unwrapped = start;
    float replayEnd;
    // Lifts a negative start into the first loop at or after 0: with start = -7 and a duration of
    // 5, two loops are added and it becomes 3. replayEnd then lies as far beyond start as the raw
    // start lay before 0.
    if (start < 0.0f)
    {
        start += duration * std::ceil(-start / duration);
        replayEnd = start + std::fabs(unwrapped);
    }
    else
        replayEnd = start + start;
    // Stepping by the fixed step must move the time forward.
    if (!std::isfinite(replayEnd) || replayEnd + F == replayEnd || start + F == start)
    {
        DebugStringToFile(kParticleSystemPrewarmPrecisionMessage, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    m_State->time = FloatMod(start, duration);
    // What follows is a dry run of the emission: the particle counts are dropped and the saved
    // state is put back, and only the fraction left in the accumulator is kept. The emitter's
    // velocity is zero meanwhile, so that movement adds nothing.
    ParticleSystemEmissionState saved = m_State->emissionState;
    m_State->emissionState.Clear();
    const Vector3f savedVelocity = m_State->emitterVelocity;
    m_State->emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    // The small margin keeps a rounding error in s from adding one more step at the end.
    for (float s = start; s + 0.0001f < replayEnd; s += F)
    {
        unsigned spread = 0;
        EmitFromModules(FloatMod(s, duration), FloatMod(s + F, duration), F, spread);
    }
    const float accumulator = m_State->emissionState.m_ToEmitAccumulator;
    m_State->emissionState = saved;
    m_State->emitterVelocity = savedVelocity;
    // A wrapped start takes the complement: an accumulator of 0.3 becomes 0.7001 there and 0.3001
    // otherwise.
    m_State->emissionState.m_ToEmitAccumulator = (unwrapped < 0.0f ? 1.0f - accumulator : accumulator) + 0.0001f;
    return true;
}

// True when a particle can be computed from its birth and its age alone. World space and distance
// emission depend on the emitter's path, and the modules refused below depend on earlier steps, on
// other objects or on events. The answer is stored by Transfer and Play, so code that switches a
// module while the system runs must set invalidateProcedural.
bool ParticleSystem::DetermineSupportsProcedural() const
{
    if (!m_ReadOnlyState->useLocalSpace || m_Emission.GetEmissionData().IsDistanceEmitter())
        return false;
    if (m_ExternalForces->GetEnabled() || m_ClampVelocity->GetEnabled() || m_RotationBySpeed->GetEnabled() ||
        m_Collision->GetEnabled() || m_Trigger->GetEnabled() || m_Sub->GetEnabled())
        return false;
    // The modules the closed form follows, as far as their curves can be integrated.
    if (m_Rotation->GetEnabled() &&
        (!m_Rotation->curve.SupportsProcedural() ||
         (m_Rotation->separateAxes && (!m_Rotation->x.SupportsProcedural() || !m_Rotation->y.SupportsProcedural()))))
        return false;
    // One axis that cannot be integrated is enough to rule the module out.
    const auto integrable = [](const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z) {
        return x.SupportsProcedural() && y.SupportsProcedural() && z.SupportsProcedural();
    };
    if (m_Velocity->GetEnabled() && !integrable(m_Velocity->x, m_Velocity->y, m_Velocity->z))
        return false;
    // A force drawn anew at each step has no fixed integral over a life, however simple its curves
    // are.
    if (m_Force->GetEnabled() && (m_Force->randomizePerFrame || !integrable(m_Force->x, m_Force->y, m_Force->z)))
        return false;
    return true;
}

// The stored answer, minus what setters have invalidated since the last start. The render mode
// belongs to another component and can change at any time, so it is asked here and not stored.
bool ParticleSystem::CheckSupportsProcedural() const
{
    if (ParticleSystemRenderer* renderer = GetRenderer())
        if (renderer->GetRenderMode() == kParticleRenderStretched)
            return false;
    return m_State->supportsProcedural && !m_State->invalidateProcedural;
}

void ParticleSystem::Emit(int count)
{
    if (count < 1)
        return;
    // Wakes a stopped system so that the new particles are stepped, without starting its regular
    // emission.
    KeepUpdating();
    // An empty storage may not yet have the channels that the enabled modules write, since Update1
    // has not set them up. With particles present that has been done.
    if (m_Particles->array_size() == 0)
        AllocateParticleArrays();
    ParticleSystemState& state = *m_State;
    // The new particles must start where the emitter is now, but the next Update0 takes the
    // previous position from the state's matrix. Putting the old values back afterwards keeps the
    // emitter's velocity right for that frame.
    const Matrix4x4f savedMatrix = state.localToWorld, savedInverse = state.worldToLocal;
    const Vector3f savedEmitterScale = state.emitterScale, savedParticleScale = state.particleScale;
    UpdateLocalToWorldMatrixAndScales(state.localToWorld, state.emitterScale, state.particleScale);
    InvertMatrix4x4_General3D(state.localToWorld.GetPtr(), state.worldToLocal.GetPtr());
    if (m_Shape.GetEnabled())
        m_Shape.AcquireMeshData();
    // A step of 0 and a spread of 0: the particles are born now, and none is brought forward in
    // time. Fewer than count appear when the maximum is reached.
    StartParticles(state.time, state.time, 0.0f, (unsigned)count, 0, 0.0f);
    if (m_Shape.GetEnabled())
        m_Shape.ReleaseMeshData();
    state.localToWorld = savedMatrix;
    state.worldToLocal = savedInverse;
    state.emitterScale = savedEmitterScale;
    state.particleScale = savedParticleScale;
}

// A stopped system is alive until its last particle has gone; one that was not stopped is alive
// even while it is empty.
bool ParticleSystem::IsAlive() const
{
    return !m_State->stopped || m_Particles->array_size() != 0;
}

void ParticleSystem::KeepUpdating()
{
    if (!IsActive())
        return;
    if (!m_State->playing)
    {
        // Play clears stopEmitting, so the flag has to be set after it. Without it a single Emit
        // would switch the regular emission on as well.
        Play(true);
        m_State->stopEmitting = true;
    }
    // Needed even after Play, which leaves a culled closed-form system off the list. A system
    // already listed is not added twice.
    AddToManager();
}

void ParticleSystem::SetRandomSeed(uint32_t seed)
{
    // Switching the automatic seed off is what keeps the value: Play would otherwise draw a new
    // one at the next start. The generators take it up at the next reset of the seeds.
    m_ReadOnlyState->randomSeed = seed;
    m_ReadOnlyState->autoRandomSeed = false;
}

void ParticleSystem::SetEmissionRate(float value)
{
    // The closed form recomputes living particles from the present settings, so a changed one
    // would move particles already in flight. The flag below, here and in the setters that follow,
    // keeps such a system to ordinary steps until it starts again.
    m_Emission.GetEmissionData().rate.SetScalar(value);
    m_State->invalidateProcedural = true;
}

void ParticleSystem::SetStartLifeTime(float value)
{
    m_Initial->GetLifeTimeCurve().SetScalar(value);
    m_State->invalidateProcedural = true;
}

void ParticleSystem::SetStartSpeed(float value)
{
    m_Initial->GetSpeedCurve().SetScalar(value);
    m_State->invalidateProcedural = true;
}

void ParticleSystem::SetGravityModifier(float value)
{
    m_Initial->SetGravityModifier(value);
    m_State->invalidateProcedural = true;
}

void ParticleSystem::GetParticlesExternal(ParticleSystemParticle* buffer, int count)
{
    // A record has fields for the rotation axis and both emission accumulators, so the channels
    // behind them must exist before the copy.
    AllocateAllStructuresOfArrays();
    // At most as many as the system holds: the rest of a larger buffer is left as it was, and a
    // count of zero or less copies nothing.
    const int n = std::min(count, GetParticleCount());
    if (n > 0)
        m_Particles->CopyToArrayAOS(buffer, (size_t)n, 0);
}

namespace
{
float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}
Vector3f FiniteOrZero(const Vector3f& v)
{
    return Vector3f(FiniteOrZero(v.x), FiniteOrZero(v.y), FiniteOrZero(v.z));
}

// A script's record as the storage may hold it: a NaN or infinite value would spread into the
// bounds and the geometry, and a lifetime past its start would give a negative age.
ParticleSystemParticle MakeSafeParticle(const ParticleSystemParticle& in)
{
    ParticleSystemParticle r = in;
    r.position = FiniteOrZero(in.position);
    r.velocity = FiniteOrZero(in.velocity);
    r.animatedVelocity = FiniteOrZero(in.animatedVelocity);
    r.initialVelocity = FiniteOrZero(in.initialVelocity);
    r.axisOfRotation = FiniteOrZero(in.axisOfRotation);
    r.rotation = FiniteOrZero(in.rotation);
    r.angularVelocity = FiniteOrZero(in.angularVelocity);
    r.size = FiniteOrZero(in.size);
    r.emitAccumulator[0] = FiniteOrZero(in.emitAccumulator[0]);
    r.emitAccumulator[1] = FiniteOrZero(in.emitAccumulator[1]);
    // The start lifetime is settled first because the lifetime is held to it. A start lifetime of
    // -1 with a lifetime of 3 gives 0 and 0, which EmitParticleExternal then turns away; 5 with 8
    // gives 5 and 5, a particle of age 0.
    r.startLifetime = std::max(FiniteOrZero(in.startLifetime), 0.0f);
    r.lifetime = std::min(FiniteOrZero(in.lifetime), r.startLifetime);
    return r;
}

float LargestSize(const Vector3f& size)
{
    // Signs are dropped because a size may be negative to mirror the particle, and what matters to
    // the bounds is how far it reaches.
    return std::max(std::fabs(size.x), std::max(std::fabs(size.y), std::fabs(size.z)));
}
} // namespace

void ParticleSystem::SetEnableEmission(bool value)
{
    m_Emission.SetEnabled(value);
    m_State->invalidateProcedural = true;
}

ColorRGBAf ParticleSystem::GetStartColor() const
{
    // Reads the upper colour of the start gradient, the same one SetStartColor writes. It is
    // stored with 8 bits a channel, so a value set and read back can differ slightly.
    const ColorRGBA32 c = m_Initial->GetColor().maxColor;
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void ParticleSystem::SetStartColor(const ColorRGBAf& value)
{
    m_Initial->GetColor().maxColor = ColorRGBA32(value);
}

Vector3f ParticleSystem::GetStartRotation3D() const
{
    // The plain rotation curve is the turn about z; x and y have curves of their own. The setter
    // below keeps the same assignment.
    return Vector3f(m_Initial->GetRotationXCurve().GetScalar(), m_Initial->GetRotationYCurve().GetScalar(),
                    m_Initial->GetRotationCurve().GetScalar());
}

void ParticleSystem::SetStartRotation3D(const Vector3f& value)
{
    m_Initial->GetRotationXCurve().SetScalar(value.x);
    m_Initial->GetRotationYCurve().SetScalar(value.y);
    m_Initial->GetRotationCurve().SetScalar(value.z);
}

void ParticleSystem::SetParticlesExternal(const ParticleSystemParticle* buffer, int count)
{
    m_State->invalidateProcedural = true;
    // More particles than the maximum would outgrow what emission and the geometry expect.
    size_t n = LimitParticleCount(count > 0 ? (size_t)count : 0);
    ParticleSystemParticles& p = *m_Particles;
    AllocateAllStructuresOfArrays();
    p.array_reserve(RoundUpMultiple(n, 64));
    // The slots must exist before they are filled, as the records are written into places and not
    // appended.
    p.array_resize(n);
    // Records are cleaned in a copy of 64 at a time: the caller's buffer stays untouched, and no
    // heap memory is needed however many come in.
    ParticleSystemParticle chunk[64];
    for (size_t from = 0; from < n; from += 64)
    {
        const size_t k = std::min<size_t>(64, n - from);
        for (size_t i = 0; i < k; ++i)
        {
            chunk[i] = MakeSafeParticle(buffer[from + i]);
            // A written spin turns the particle, rotation module or not.
            if (chunk[i].angularVelocity != Vector3f(0.0f, 0.0f, 0.0f) && !p.usesRotationalSpeed)
                p.SetUsesRotationalSpeed();
            // Scripts may give sizes beyond the module's curve. UpdateBounds takes the larger of
            // the two, so the largest one seen is kept.
            m_State->maxExternalSize = std::max(m_State->maxExternalSize, LargestSize(chunk[i].size));
        }
        p.CopyFromArrayAOS(chunk, k, from);
    }
    for (size_t q = 0; q < n;)
    {
        // KillParticle puts the last particle in this place and lowers n, so q stays where it is
        // and the newcomer is tested next.
        if (p.agePercent[q] > 100.0f)
            KillParticle(q, n);
        else
            ++q;
    }
    // KillParticle lowers only the count; the storage itself is cut here, once.
    p.array_resize(n);
    UpdateBounds();
    if (ParticleSystemRenderer* renderer = GetRenderer())
    {
        ParticleSystemState& state = *m_State;
        // The system may be paused, and then no update would tell the renderer. With fresh
        // matrices and a fresh box it is culled by the particles just written.
        UpdateLocalToWorldMatrixAndScales(state.localToWorld, state.emitterScale, state.particleScale);
        InvertMatrix4x4_General3D(state.localToWorld.GetPtr(), state.worldToLocal.GetPtr());
        renderer->Update(CalculateWorldBounds());
    }
}

// Writes back what a trigger handler read. The event list maps positions to storage indices: with
// offset 2 and count 2, buffer[0] and buffer[1] go to the particles named by entries 2 and 3 of
// the list for this type.
void ParticleSystem::SetTriggerParticlesExternal(int type, const ParticleSystemParticle* buffer, int offset, int count)
{
    if (type < 0 || type > 3 || offset < 0 || count <= 0)
        return;
    AllocateAllStructuresOfArrays();
    ParticleSystemParticles& p = *m_Particles;
    const dynamic_array<int32_t>& list = p.triggerEvents.List(type);
    for (int i = 0; i < count; ++i)
    {
        const size_t at = (size_t)offset + (size_t)i;
        // More records than the list has entries means that they belong to another event type.
        // Those before this one have been written and stay.
        if (at >= list.size())
        {
            DebugStringToFile(kParticleSystemWrongTriggerTypeMessage, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            return;
        }
        // A handler may have shrunk the storage since the list was made.
        const size_t index = (size_t)list[at];
        if (index >= p.array_size())
            continue;
        const ParticleSystemParticle safe = MakeSafeParticle(buffer[i]);
        AllocateChannelsFor(safe);
        m_State->maxExternalSize = std::max(m_State->maxExternalSize, LargestSize(safe.size));
        p.CopyFromArrayAOS(&safe, 1, index);
    }
    m_State->invalidateProcedural = true;
}

void ParticleSystem::EmitParticleExternal(const ParticleSystemParticle& particle)
{
    m_State->invalidateProcedural = true;
    const ParticleSystemParticle safe = MakeSafeParticle(particle);
    m_State->maxExternalSize = std::max(m_State->maxExternalSize, LargestSize(safe.size));
    // A particle without life left is not stored. Playback is not woken for it either, which is
    // why the test stands before KeepUpdating.
    if (!(safe.lifetime > 0.0f))
        return;
    KeepUpdating();
    // At a maximum of 1000 with 1000 alive the limit of 1001 is 1000, so the new particle is
    // dropped and no old one makes room for it.
    if (LimitParticleCount(m_Particles->array_size() + 1) <= m_Particles->array_size())
        return;
    // Values for a channel that does not exist would have nowhere to go, so the channels this
    // particle needs are switched on before it is added.
    AllocateChannelsFor(safe);
    m_Particles->AddParticles(&safe, 1, m_State->emitterVelocity);
    // A playing system gets its bounds from the next update; any other must compute them now to be
    // drawn with the new particle.
    if (!IsPlaying())
        UpdateBounds();
}

void ParticleSystem::EmitParticlesExternal(const ParticleSystemEmitParams& params, int count)
{
    if (count < 1)
        return;
    m_State->invalidateProcedural = true;
    const ParticleSystemParticle safe = MakeSafeParticle(params.particle);
    ParticleSystemParticles& p = *m_Particles;
    const size_t from = p.array_size();
    // The initial module, the shape and the start velocity fill the new particles as Emit does;
    // then the request's own values replace the ones it sets.
    AllocateChannelsFor(safe);
    // A request with its own position and no wish for the shape must not be scattered by it, so
    // the module is switched off for this one emission and set back right after.
    const bool shapeOn = m_Shape.GetEnabled();
    if (params.positionSet && !params.applyShapeToPosition)
        m_Shape.SetEnabled(false);
    Emit(count);
    m_Shape.SetEnabled(shapeOn);
    // Emit appends, so the new particles are those from the old size on. Reading the size again
    // instead of adding count allows for an emission cut short by the maximum.
    const size_t to = p.array_size();
    for (size_t q = from; q < to; ++q)
    {
        if (params.positionSet)
        {
            // With the shape the requested position shifts the point the shape chose, so the burst
            // is centred on it; otherwise it replaces the position.
            if (params.applyShapeToPosition && shapeOn)
                p.position.increment(q, safe.position);
            else
                p.position.assign(q, safe.position);
        }
        if (params.velocitySet)
            p.velocity.assign(q, safe.velocity);
        if (params.axisOfRotationSet && p.usesAxisOfRotation)
            p.axisOfRotation.assign(q, safe.axisOfRotation);
        if (params.rotationSet)
        {
            p.rotation.z[q] = safe.rotation.z;
            if (p.uses3DRotation)
            {
                p.rotation.x[q] = safe.rotation.x;
                p.rotation.y[q] = safe.rotation.y;
            }
        }
        if (params.angularVelocitySet && p.usesRotationalSpeed)
        {
            p.angularVelocity.z[q] = safe.angularVelocity.z;
            if (p.uses3DRotation)
            {
                p.angularVelocity.x[q] = safe.angularVelocity.x;
                p.angularVelocity.y[q] = safe.angularVelocity.y;
            }
        }
        if (params.sizeSet)
        {
            p.sizeX[q] = safe.size.x;
            if (p.uses3DSize)
            {
                p.sizeY[q] = safe.size.y;
                p.sizeZ[q] = safe.size.z;
            }
        }
        if (params.colorSet)
            p.color[q] = safe.color;
        if (params.randomSeedSet)
            p.randomSeed[q] = safe.randomSeed;
        if (params.lifetimeSet)
        {
            // A start lifetime of 4 with 3 left is a particle a quarter through its life: age 25
            // and an inverse of 0.25.
            p.agePercent[q] = safe.startLifetime > 0.0f ? (safe.startLifetime - safe.lifetime) / safe.startLifetime * 100.0f : 0.0f;
            // An infinite inverse makes the first step with a length above zero carry the age past
            // 100, so a particle without a lifetime is removed instead of living for ever.
            p.invStartLifetime[q] = safe.startLifetime > 0.0f ? 1.0f / safe.startLifetime : INFINITY;
        }
    }
    if (params.sizeSet)
        m_State->maxExternalSize = std::max(m_State->maxExternalSize, LargestSize(safe.size));
    if (!IsPlaying())
        UpdateBounds();
}

int ParticleSystem::GetCollisionEventsExternal(int gameObjectID, ParticleCollisionEventRecord* buffer, int count) const
{
    // The events of one body share its second ID: find the first that belongs to the game object.
    int body = 0;
    for (const ParticleCollisionEvent& event : m_CollisionEvents)
    {
        Object* object = Object::IDToPointer(event.secondInstanceID);
        // The stored ID may name a game object or a component on one. An object destroyed since
        // the collision is no longer found and is passed over.
        const GameObject* owner = nullptr;
        if (object != nullptr && object->IsDerivedFrom(kClassID_GameObject))
            owner = static_cast<const GameObject*>(object);
        else if (object != nullptr && object->IsDerivedFrom(kClassID_Component))
            owner = static_cast<const Ostra::Component*>(object)->GetGameObjectPtr();
        if (owner != nullptr && owner->GetInstanceID() == gameObjectID)
        {
            body = event.secondInstanceID;
            break;
        }
    }
    // Nothing of this game object was hit. Otherwise only the events of the first body found are
    // returned, even if the object owns several.
    if (body == 0)
        return 0;
    int written = 0;
    for (const ParticleCollisionEvent& event : m_CollisionEvents)
    {
        if (written >= count)
            break;
        if (event.secondInstanceID != body)
            continue;
        ParticleCollisionEventRecord& r = buffer[written++];
        r.intersection = event.intersection;
        r.normal = event.normal;
        r.velocity = event.velocity;
        r.colliderInstanceID = event.colliderInstanceID;
    }
    return written;
}

// ---- visibility -------------------------------------------------------------------------------

void ParticleSystem::RendererBecameInvisible()
{
    ParticleSystemRenderer* renderer = GetRenderer();
    // Only a system in closed form may stop updating out of sight, because only it can be caught
    // up cheaply and exactly enough later. Others go on being stepped while invisible.
    if (renderer != nullptr && renderer->IsInScene() && !m_State->culled && CheckSupportsProcedural())
        Cull();
}

void ParticleSystem::Cull()
{
    // Outside a playing world the system stays on the list, and culled stays unset.
    if (!IsWorldPlaying())
        return;
    m_State->culled = true;
    m_State->cullTime = CurTime();
    RemoveFromManager();
}

float ParticleSystem::CalculateRequiredCatchupTime(float t) const
{
    // A loop repeats itself, so only the remainder matters: with a length of 5, an absence of 12
    // seconds needs 2 seconds of catching up. Without looping the whole time counts.
    return m_ReadOnlyState->looping ? FloatMod(t, m_ReadOnlyState->lengthInSec) : t;
}

void ParticleSystem::RendererBecameVisible()
{
    ParticleSystemState& state = *m_State;
    if (!state.culled)
        return;
    state.culled = false;
    if (!state.playing || !IsWorldPlaying())
        return;
    const double now = CurTime();
    const float elapsed = (float)(now - state.cullTime);
    const float lifetime = m_Initial->GetLifeTimeCurve().GetScalar();
    // The system ran out while nobody looked. With a length of 5, a lifetime of 2, a clock of 1
    // and an absence of 7, the clock would be at 8 and the last particle died at 7. The second
    // test covers a stop after which a whole lifetime has passed.
    if ((!m_ReadOnlyState->looping && state.time + elapsed > m_ReadOnlyState->lengthInSec + lifetime) ||
        (state.stopEmitting && (float)(now - state.stopTime) > lifetime))
    {
        Stop();
        Clear(1);
        return;
    }
    // Simulate and Play below both change these, Play by clearing stopEmitting, so they are kept
    // and put back at the end.
    const bool stopEmitting = state.stopEmitting;
    const double stopTime = state.stopTime;
    float rest;
    // Stopped while it was culled: emission must still run up to the moment of the stop and not
    // after it. The span is therefore caught up in two parts, with emission and then without.
    if (state.stopTime > state.cullTime)
    {
        state.stopEmitting = false;
        const float first = CalculateRequiredCatchupTime((float)(state.stopTime - state.cullTime));
        Simulate(first, false, true);
        state.stopEmitting = true;
        rest = CalculateRequiredCatchupTime(elapsed - first);
    }
    else
        rest = CalculateRequiredCatchupTime(elapsed);
    Simulate(rest, false, true);
    // Simulate ends paused and off the list, so the system is played again. Pause cleared stopped,
    // and Play therefore resumes and does not reset the clock or the particles.
    Play(true);
    state.stopEmitting = stopEmitting;
    state.stopTime = stopTime;
}

// ---- hierarchy --------------------------------------------------------------------------------

ParticleSystem* ParticleSystem::GetRootSystem()
{
    ParticleSystem* root = this;
    // Climbs as long as the direct parent has a particle system too. A parent without one ends the
    // climb: in A > B > C with no system on B, C is its own root.
    for (;;)
    {
        GameObject* go = root->GetGameObjectPtr();
        Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        ParticleSystem* up = parentObject != nullptr ? parentObject->QueryComponent<ParticleSystem>() : nullptr;
        if (up == nullptr)
            return root;
        root = up;
    }
}

void ParticleSystem::SetPlayOnAwake(bool value)
{
    GetRootSystem()->SetPlayOnAwakeDirectChildren(value);
}

void ParticleSystem::SetPlayOnAwakeDirectChildren(bool value)
{
    m_ReadOnlyState->playOnAwake = value;
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        // The walk goes through children that have a system and stops at one without, so it
        // reaches the same tree that GetRootSystem climbs.
        GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (ParticleSystem* system = child != nullptr ? child->QueryComponent<ParticleSystem>() : nullptr)
            system->SetPlayOnAwakeDirectChildren(value);
    }
}

// ---- manager ----------------------------------------------------------------------------------

void ParticleSystem::AddToManager()
{
    if (gParticleSystemManager == nullptr)
        return;
    // A system already listed keeps its place, so calling this again only makes sure of the
    // storage.
    if (m_ManagerIndex < 0)
    {
        m_ManagerIndex = (int32_t)gParticleSystemManager->systems.size();
        gParticleSystemManager->systems.push_back(this);
    }
    // Reserves for the particles expected to be alive at once, held to 50000 and to the system's
    // maximum, so that a running simulation seldom has to move its arrays. A system that needs
    // more still grows later.
    const size_t capacity = LimitParticleCount(std::min<size_t>(CalculateMaxActiveParticles(), 50000));
    m_Particles->array_reserve(RoundUpMultiple(capacity, 64));
}

void ParticleSystem::RemoveFromManager()
{
    if (gParticleSystemManager == nullptr || m_ManagerIndex < 0)
        return;
    dynamic_array<ParticleSystem*>& systems = gParticleSystemManager->systems;
    ParticleSystem* last = systems.back();
    // The last system fills the gap: removing A from A, B, C leaves C, B. A loop over the list
    // must therefore not advance after a removal. When this system is itself the last, the two
    // writes change nothing, and its own index is set to -1 only after them.
    systems[(size_t)m_ManagerIndex] = last;
    last->m_ManagerIndex = m_ManagerIndex;
    systems.resize_uninitialized(systems.size() - 1);
    m_ManagerIndex = -1;
}

// ---- emission ---------------------------------------------------------------------------------

size_t ParticleSystem::LimitParticleCount(size_t n) const
{
    // A negative maximum counts as 0; without the inner test it would become a huge unsigned
    // number and lift the limit.
    return std::min(n, (size_t)std::max(m_Initial->GetMaxNumParticles(), 0));
}

// An upper estimate used to reserve storage. With a life of 2 and a rate of 10, 20 particles come
// from the rate. Bursts of 30 at times 0, 1 and 3 add 60, because at most two of them fall within
// one lifetime. The sum is 80.
unsigned ParticleSystem::CalculateMaxActiveParticles() const
{
    const ParticleSystemEmissionData& data = m_Emission.GetEmissionData();
    // A stored NaN counts as nothing; it would make the count NaN, which no integer holds.
    const float maxLifetime = m_Initial->GetLifeTimeCurve().FindMax();
    const float maxRate = data.rate.FindMax();
    const float L = maxLifetime > 0.0f ? maxLifetime : 0.0f;
    const float R = maxRate > 0.0f ? maxRate : 0.0f;
    const double continuous = std::ceil((double)L * (double)R);
    int64_t best = 0; // four stored counts near the int32 limit add up past it
    const int bursts = data.GetBurstCount();
    for (int i = 0; i < bursts; ++i)
    {
        int64_t sum = 0;
        // Adds the bursts from i on that fall within one lifetime of it. The loop ends at the
        // first one beyond, so the bursts must be in order of time.
        for (int j = i; j < bursts && !(data.burstTime[j] > data.burstTime[i] + L); ++j)
            sum += std::max<int64_t>(data.burstParticleMaxCount[j], 0);
        best = std::max(best, sum);
    }
    // Held to the int32 range before the conversion, which is undefined for a double that the
    // integer cannot hold.
    const double total = std::min(continuous + double(best), (double)0x7FFFFFFF);
    return (unsigned)total;
}

// Makes room for new particles at a position that is a multiple of four. With 10 particles and 5
// more they go to 12 through 16, the storage is resized to 20 and 12 is returned. Slots 10 and 11
// hold nothing until CopyParticlesToUnalignedDst closes the gap.
size_t ParticleSystem::AddNewParticles(size_t count, size_t& outStart, size_t& outCount)
{
    const size_t n = m_Particles->array_size();
    const size_t limited = LimitParticleCount(n + count);
    // Fewer are granted when the maximum is near, and none when the system already holds more than
    // the maximum, which can happen after it is lowered.
    count = limited > n ? std::min(limited - n, count) : 0;
    const size_t aligned = RoundUpMultiple(n, 4);
    m_Particles->array_reserve(RoundUpMultiple(aligned + count, 64));
    m_Particles->array_resize(RoundUpMultiple(aligned + count, 4));
    outStart = std::min(limited, n);
    outCount = count;
    return aligned;
}

void ParticleSystem::CopyParticlesToUnalignedDst(size_t alignedStart, size_t oldCount, size_t count)
{
    if (alignedStart != oldCount)
    {
        const size_t gap = alignedStart - oldCount;
        // Moves as few as possible. With 10 old particles and 5 new ones from 12 on, the gap is 2,
        // so 15 and 16 move to 10 and 11 while 12 to 14 stay, and 15 remain. A single new particle
        // is smaller than the gap and moves from 12 to 10.
        size_t from = count < gap ? alignedStart : oldCount + count;
        const size_t end = std::min(alignedStart + count, m_Particles->array_size());
        // Into the gap from its start: past as many as the gap, the new particles still in place stay.
        for (size_t dst = oldCount; from < end; ++from, ++dst)
            m_Particles->element_assign(dst, from);
    }
    m_Particles->array_resize(oldCount + count);
}

// Returns how many particles the span from t0 to t1 gives. outSpread says how many of them,
// counted from the first, are to be spread over the step. It changes the emission state and makes
// no particles, so the prewarm can call it for its dry run.
unsigned ParticleSystem::EmitFromModules(float t0, float t1, float dt, unsigned& outSpread)
{
    outSpread = 0;
    if (!m_Emission.GetEnabled())
        return 0;
    unsigned amount = 0;
    EmissionModule::Emit(m_State->emissionState, amount, outSpread, m_Emission.GetRandom(), m_Emission.GetEmissionData(),
                         m_State->emitterVelocity, t0, t1, dt, m_ReadOnlyState->lengthInSec);
    return amount;
}

void ParticleSystem::StartParticles(float, float t1, float dt, unsigned count, unsigned spread, float frameOffset)
{
    if (count == 0)
        return;
    const size_t oldCount = m_Particles->array_size();
    size_t start = 0, newCount = 0;
    const size_t aligned = AddNewParticles(count, start, newCount);
    // StartModules lowers newCount by the particles that die within their first step, so the copy
    // below must use the count it leaves.
    if (newCount != 0)
        StartModules(aligned, newCount, dt, t1, spread, frameOffset);
    else
        m_Particles->array_resize(oldCount);
    CopyParticlesToUnalignedDst(aligned, oldCount, newCount);
}

// Notes the emission instead of making particles: UpdateProcedural rebuilds them from these notes.
// The accumulator and the interval are stored as they stand now, because they decide each
// particle's share of this step and the next emission changes them.
void ParticleSystem::StartParticlesProcedural(float, float t1, float dt, unsigned spread, unsigned count, float)
{
    dynamic_array<ParticleSystemEmitReplay>& replays = m_State->emitReplays;
    // The maximum applies to the sum over the noted emissions, and the new one gets what is left
    // of it. Dead particles still count as long as their note is kept.
    size_t total = 0;
    for (const ParticleSystemEmitReplay& replay : replays)
        total += replay.particleCount;
    const size_t limited = LimitParticleCount(count + total);
    if (limited <= total)
        return;
    // Doubles the capacity, so a long run of notes does not move the array at each one.
    if (replays.size() == replays.capacity())
        replays.reserve(std::max<size_t>(replays.capacity() * 2, 1));
    const ParticleSystemEmissionState& emission = m_State->emissionState;
    ParticleSystemEmitReplay replay;
    replay.emissionTime = t1;
    replay.age = 0.0f;
    replay.toEmitAccumulator = emission.m_ToEmitAccumulator;
    replay.emitIntervalTimesStep = emission.m_EmitInterval * dt;
    replay.particleCount = (uint32_t)(limited - total);
    replay.spreadCount = spread;
    replays.push_back(replay);
}

void ParticleSystem::UpdateProcedural()
{
    ParticleSystemParticles& p = *m_Particles;
    ParticleSystemState& state = *m_State;
    const ParticleSystemReadOnlyState& readOnly = *m_ReadOnlyState;
    dynamic_array<ParticleSystemEmitReplay>& replays = state.emitReplays;
    // Gravity is constant over the particles' lives here, which the formula for the position below
    // relies on.
    const Vector3f g = m_Initial->GetGravity(readOnly, state);
    size_t total = 0;
    for (const ParticleSystemEmitReplay& replay : replays)
        total += replay.particleCount;
    // Each call starts from an empty storage and makes the living particles anew, so errors do not
    // add up from step to step.
    p.array_resize(0);
    p.array_reserve(RoundUpMultiple(total, 64));
    // Where each replay's living particles begin, and the end after the last.
    dynamic_array<size_t> first(kMemTempAlloc);
    first.resize_uninitialized(replays.size() + 1);
    for (size_t j = 0; j < replays.size(); ++j)
    {
        // With 3, 0 and 2 living particles from three replays the entries are 0, 3, 3 and 5: a
        // replay owns the slots from its entry to the next one.
        first[j] = p.array_size();
        m_Initial->GenerateProcedural(readOnly, state, p, replays[j]);
    }
    first[replays.size()] = p.array_size();
    const size_t count = p.array_size();
    // Runs once over the particles of every replay together and fills in positions and directions,
    // which the speed below is multiplied into.
    if (m_Shape.GetEnabled())
        m_Shape.Start(state, p, readOnly.useLocalSpace ? Matrix4x4f::identity : state.localToWorld, 0);
    const MinMaxCurve& speed = m_Initial->GetSpeedCurve();
    for (size_t j = 0; j < replays.size(); ++j)
    {
        const ParticleSystemEmitReplay& replay = replays[j];
        // The speed curve is read at the moment of emission, not at the present time, so a
        // particle keeps the speed it was born with.
        const float w = replay.emissionTime / readOnly.lengthInSec;
        for (size_t q = first[j], e = 0; q < first[j + 1]; ++q, ++e)
        {
            const float r = GenerateRandom(p.randomSeed[q] + kParticleSystemStartSpeedRandomOffset);
            const Vector3f v = p.velocity.Get(q) * Evaluate(speed, w, r);
            float u = replay.age;
            // Particles from the rate were born at different moments of their step: the share is
            // added to the replay's age so that each gets its own, as StartModules does when it
            // steps them. The others were born at the end of the step and have just the replay's
            // age.
            if (e < replay.spreadCount)
                u += ((float)e + replay.toEmitAccumulator) * replay.emitIntervalTimesStep;
            // Constant acceleration from birth: with g = -10, v = 4 and u = 0.5 the particle has
            // moved by -1.25 + 2 = 0.75, and its velocity is -1.
            p.position.increment(q, g * (0.5f * u * u) + v * u);
            p.velocity.assign(q, v + g * u);
        }
    }
    // The replays from the first that made no particle on made none since: they are dropped.
    size_t kept = replays.size();
    while (kept > 0 && first[kept - 1] == count)
        --kept;
    replays.resize_uninitialized(kept);
    if (m_Rotation->GetEnabled())
        m_Rotation->UpdateProcedural(state, p, m_Initial->GetRandomizeRotationDirection());
    if (m_Velocity->GetEnabled())
        m_Velocity->UpdateProcedural(readOnly, state, p);
    if (m_Force->GetEnabled())
        m_Force->UpdateProcedural(readOnly, state, p);
}

void ParticleSystem::StartModules(size_t start, size_t& count, float dt, float t, unsigned spread, float frameOffset)
{
    Matrix4x4f matrix;
    // In local space the particles stay in the emitter's frame, so the shape must not place them
    // in the world; the matrix is applied later, for the bounds and the drawing.
    if (m_ReadOnlyState->useLocalSpace)
        matrix.SetIdentity();
    else
        matrix = m_State->localToWorld;
    StartModules(start, count, dt, t, spread, frameOffset, m_State->emissionState, m_State->emitterVelocity, matrix);
}

// Fills the new particles from start on and brings them to the end of the step. The emission
// state, the velocity and the matrix are arguments, so that a sub-emission can start particles
// from another system's values. count comes back smaller when some of them die on the way.
void ParticleSystem::StartModules(size_t start, size_t& count, float dt, float t, unsigned spread, float frameOffset,
                                  const ParticleSystemEmissionState& emission, const Vector3f& emitterVelocity,
                                  const Matrix4x4f& matrix)
{
    ParticleSystemParticles& p = *m_Particles;
    ParticleSystemState& state = *m_State;
    // The modules read the emitter's velocity from the state: a sub-emission gives its parent's.
    const Vector3f savedEmitterVelocity = state.emitterVelocity;
    state.emitterVelocity = emitterVelocity;
    // The initial module sets up the values, the shape then places the particles and directs them,
    // and the start speed multiplies the velocity found there. In another order one of them would
    // overwrite the other's work.
    m_Initial->Start(*m_ReadOnlyState, p, matrix, start, t);
    if (m_Shape.GetEnabled())
        m_Shape.Start(state, p, matrix, start);
    // Start speed.
    const float w = t / m_ReadOnlyState->lengthInSec;
    const size_t end = start + count;
    const MinMaxCurve& speed = m_Initial->GetSpeedCurve();
    if (speed.GetMinMaxState() == kMMCScalar)
    {
        // One speed for all: no per-particle draw is needed to evaluate it.
        const float k = speed.GetScalar();
        for (dynamic_array<float>* axis : {&p.velocity.x, &p.velocity.y, &p.velocity.z})
        {
            float* v = axis->data();
            size_t q = start;
            for (; q + 4 <= end; q += 4)
            {
                // The four products are computed before the first is stored, so the compiler can
                // treat them as one vector operation.
                const float a = v[q] * k, b = v[q + 1] * k, c = v[q + 2] * k, d = v[q + 3] * k;
                v[q] = a;
                v[q + 1] = b;
                v[q + 2] = c;
                v[q + 3] = d;
            }
            for (; q < end; ++q)
                v[q] *= k;
        }
    }
    else
        for (size_t q = start; q < end; ++q)
        {
            // The same draw from the particle's own seed that UpdateProcedural makes, so a
            // particle has the same start speed in both ways of computing it.
            const float r = GenerateRandom(p.randomSeed[q] + kParticleSystemStartSpeedRandomOffset);
            p.velocity.assign(q, p.velocity.Get(q) * Evaluate(speed, w, r));
        }
    if (m_InheritVelocity->GetEnabled())
        m_InheritVelocity->Start(*m_ReadOnlyState, state, p, start, end, t);
    // Each rate particle is brought forward by its share of the step, so that a step's
    // particles do not appear in one clump. The others get no share: the modules see each of them
    // alone with step 0 in one pass over them all (the modules treat particles one by one, in
    // order), which is the same as one pass for each.
    const size_t stepped = std::min((size_t)spread, count);
    // These run before the loop that moves the particles, as that loop already reads the animated
    // velocity and the spin that the modules set.
    if (stepped < count)
        UpdateModulesPreSimulationIncremental(start + stepped, end, 0.0f);
    const bool rotates = UsesRotationalSpeed();
    const bool births = !m_BirthSubEmitters.empty();
    size_t i = 0;
    // Particles with a share of the step need this loop, and with birth emitters the others do
    // too, because each must be offered to its sub-emitters alone. What is left over goes to the
    // array loops below.
    for (; i < count && (i < stepped || births); ++i)
    {
        const size_t q = start + i;
        // The share of the step the particle has already lived. With an accumulator of 0.5 and an
        // interval of 0.2, the third particle (i = 2) gets 2.5 * 0.2 = 0.5, half the step. It is
        // held to the range from 0 to 1, so none starts in the future or before the step.
        const float h = i < stepped ? std::min(std::max(((float)i + emission.m_ToEmitAccumulator) * emission.m_EmitInterval, 0.0f), 1.0f)
                                    : 0.0f;
        const float l = h * dt;
        if (i < stepped)
            UpdateModulesPreSimulationIncremental(q, q + 1, l);
        // Puts the particle back to where the emitter was at its birth: h steps before the end of
        // this step, and frameOffset steps more for those still to follow in this update. Its own
        // movement since then is added by the next line.
        p.position.increment(q, state.emitterVelocity * (-(frameOffset + h) * dt));
        p.position.increment(q, (p.velocity.Get(q) + p.animatedVelocity.Get(q)) * l);
        p.agePercent[q] += l * 100.0f * p.invStartLifetime[q];
        if (rotates)
        {
            p.rotation.z[q] += p.angularVelocity.z[q] * l;
            if (p.uses3DRotation)
            {
                p.rotation.x[q] += p.angularVelocity.x[q] * l;
                p.rotation.y[q] += p.angularVelocity.y[q] * l;
            }
        }
        if (births)
            UpdateBirthSubEmitters(q, q + 1, l);
    }
    if (i < count)
    {
        // The particles without a share of the step and no birth emitters: the same arithmetic
        // with h = 0, as a plain loop over the arrays.
        // One array at a time, four particles a round with the loads first, so that the compiler
        // makes each round one vector operation.
        const float l = 0.0f * dt;
        const Vector3f back = state.emitterVelocity * (-(frameOffset + 0.0f) * dt);
        const auto advance = [start, i, end](float* x, const float* v, const float* a, float offset, float step) {
            size_t q = start + i;
            for (; q + 4 <= end; q += 4)
            {
                float r[4];
                for (int k = 0; k < 4; ++k)
                    r[k] = (x[q + k] + offset) + (v[q + k] + a[q + k]) * step;
                for (int k = 0; k < 4; ++k)
                    x[q + k] = r[k];
            }
            for (; q < end; ++q)
                x[q] = (x[q] + offset) + (v[q] + a[q]) * step;
        };
        advance(p.position.x.data(), p.velocity.x.data(), p.animatedVelocity.x.data(), back.x, l);
        advance(p.position.y.data(), p.velocity.y.data(), p.animatedVelocity.y.data(), back.y, l);
        advance(p.position.z.data(), p.velocity.z.data(), p.animatedVelocity.z.data(), back.z, l);
        float* age = p.agePercent.data();
        const float* inverseLife = p.invStartLifetime.data();
        const float ageStep = l * 100.0f;
        {
            size_t q = start + i;
            for (; q + 4 <= end; q += 4)
            {
                float r[4];
                for (int k = 0; k < 4; ++k)
                    r[k] = age[q + k] + ageStep * inverseLife[q + k];
                for (int k = 0; k < 4; ++k)
                    age[q + k] = r[k];
            }
            for (; q < end; ++q)
                age[q] += ageStep * inverseLife[q];
        }
        const auto turn = [start, i, end, l](dynamic_array<float>& rotation, const dynamic_array<float>& speed) {
            for (size_t q = start + i; q < end; ++q)
                rotation[q] += speed[q] * l;
        };
        if (rotates)
            turn(p.rotation.z, p.angularVelocity.z);
        if (rotates && p.uses3DRotation)
        {
            turn(p.rotation.x, p.angularVelocity.x);
            turn(p.rotation.y, p.angularVelocity.y);
        }
    }
    // New particles rarely die at once: one plain pass tells whether any did.
    const float* ages = p.agePercent.data() + start;
    size_t dead = 0;
    for (size_t q = 0; q < count; ++q)
        dead += ages[q] > 100.0f;
    size_t live = count;
    // Goes from the back, so the particle moved into a gap has already been tested. Its death is
    // recorded first, while its values are still in place.
    for (size_t i = live; dead != 0 && i-- > 0;)
        if (p.agePercent[start + i] > 100.0f)
        {
            RecordDeaths(start + i);
            p.element_assign(start + i, start + live - 1);
            --live;
        }
    count = live;
    // The state belongs to the system again from here on; without this a sub-emission would leave
    // its parent's velocity behind.
    state.emitterVelocity = savedEmitterVelocity;
}

// ---- the step ---------------------------------------------------------------------------------

void ParticleSystem::UpdateLocalToWorldMatrixAndScales(Matrix4x4f& matrix, Vector3f& emitterScale, Vector3f& particleScale)
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    // Without a transform the emitter stands at the origin with no scale, so callers need no
    // special case.
    if (transform == nullptr)
    {
        matrix.SetIdentity();
        emitterScale = particleScale = Vector3f(1.0f, 1.0f, 1.0f);
        return;
    }
    // Take an object with scale 2 under a parent with scale 3. By hierarchy the particles are
    // scaled by 6, by local scale by 2. Otherwise the particles keep their size and the 6 goes to
    // the emitter's scale alone, so only the shape grows.
    switch (m_ReadOnlyState->scalingMode)
    {
        case kScalingModeHierarchy:
        {
            emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
            matrix = transform->GetLocalToWorldMatrix();
            particleScale = Vector3f(Magnitude(matrix.GetAxisX()), Magnitude(matrix.GetAxisY()), Magnitude(matrix.GetAxisZ()));
            break;
        }
        case kScalingModeLocal:
            particleScale = transform->GetLocalScale();
            emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
            matrix = transform->GetLocalToWorldMatrixNoScale();
            matrix.Scale(particleScale);
            break;
        default:
            particleScale = Vector3f(1.0f, 1.0f, 1.0f);
            matrix = transform->GetLocalToWorldMatrixNoScale();
            emitterScale = transform->GetWorldScaleLossy();
            break;
    }
}

void ParticleSystem::RecordDeaths(size_t index)
{
    for (size_t i = 0; i < m_DeathSubEmitters.size(); ++i)
    {
        // A new state for each slot and each death, so that no fraction of a particle is carried
        // from one death to the next.
        ParticleSystemEmissionState none;
        RecordEmit(none, m_DeathSubEmitters[i], 2, (int)i, index, 0.0001f, 0.0001f, 1.0f);
    }
}

// Removes by moving the last particle into the gap, so the order of the particles is not kept.
// Only count is lowered, and the caller must resize the storage once it is done. The deaths are
// recorded first, because the move overwrites the values they are recorded from.
void ParticleSystem::KillParticle(size_t index, size_t& count)
{
    RecordDeaths(index);
    ParticleSystemParticles& p = *m_Particles;
    p.element_assign(index, count - 1);
    // The inside bit goes with its particle, or the last one would enter or exit again.
    if (p.usesTriggerEvents)
        p.triggerEvents.SetBit(index, p.triggerEvents.GetBit(count - 1));
    --count;
}

namespace
{
// The channels are separate arrays, which restrict tells the compiler. Four particles a round,
// each array's four loads, sums and stores side by side, so that the compiler makes every line one
// vector operation (at this optimisation level it vectorizes no loop of unknown length).
size_t IntegrateParticles(size_t from, size_t count, float dt, float ageStep, float* __restrict age,
                          const float* __restrict inv, float* __restrict px, float* __restrict py, float* __restrict pz,
                          const float* __restrict vx, const float* __restrict vy, const float* __restrict vz,
                          const float* __restrict ax, const float* __restrict ay, const float* __restrict az)
{
    size_t dead = 0;
    size_t q = from;
    // The rounds of four and the loop for the rest below must do the same arithmetic, or a
    // particle's path would depend on its place in the storage.
    for (; q + 4 <= count; q += 4)
    {
        float a[4], x[4], y[4], z[4];
        for (int k = 0; k < 4; ++k)
            a[k] = age[q + k] + inv[q + k] * ageStep;
        for (int k = 0; k < 4; ++k)
            x[k] = px[q + k] + (vx[q + k] + ax[q + k]) * dt;
        for (int k = 0; k < 4; ++k)
            y[k] = py[q + k] + (vy[q + k] + ay[q + k]) * dt;
        for (int k = 0; k < 4; ++k)
            z[k] = pz[q + k] + (vz[q + k] + az[q + k]) * dt;
        int gone[4];
        // Written as not at most 100 so that a NaN age counts as dead too; a plain test for more
        // than 100 would keep such a particle for ever. SimulateParticles tests in the same way,
        // so both agree on who is dead.
        for (int k = 0; k < 4; ++k)
            gone[k] = !(a[k] <= 100.0f);
        for (int k = 0; k < 4; ++k)
        {
            age[q + k] = a[k];
            px[q + k] = x[k];
            py[q + k] = y[k];
            pz[q + k] = z[k];
        }
        dead += (size_t)(gone[0] + gone[1] + gone[2] + gone[3]);
    }
    for (; q < count; ++q)
    {
        const float a = age[q] + inv[q] * ageStep;
        age[q] = a;
        px[q] += (vx[q] + ax[q]) * dt;
        py[q] += (vy[q] + ay[q]) * dt;
        pz[q] += (vz[q] + az[q]) * dt;
        dead += !(a <= 100.0f);
    }
    return dead;
}
} // namespace

void ParticleSystem::SimulateParticles(size_t from, float dt)
{
    ParticleSystemParticles& p = *m_Particles;
    size_t count = p.array_size();
    // Ages run from 0 to 100: a step of 0.5 gives 50, and with a lifetime of 2, whose inverse is
    // 0.5, the particle ages by 25.
    const float ageStep = dt * 100.0f;
    const size_t dead = IntegrateParticles(from, count, dt, ageStep, p.agePercent.data(), p.invStartLifetime.data(),
                                           p.position.x.data(), p.position.y.data(), p.position.z.data(), p.velocity.x.data(),
                                           p.velocity.y.data(), p.velocity.z.data(), p.animatedVelocity.x.data(),
                                           p.animatedVelocity.y.data(), p.animatedVelocity.z.data());
    // The last particle moves into a dead one's place and is tested there in turn.
    if (dead != 0)
        for (size_t q = count; q-- > from;)
            if (!(p.agePercent[q] <= 100.0f))
                KillParticle(q, count);
    // From here on count holds the survivors, so the turns below are spent on living particles
    // only.
    p.array_resize(count);
    if (UsesRotationalSpeed())
    {
        for (size_t q = from; q < count; ++q)
            p.rotation.z[q] += p.angularVelocity.z[q] * dt;
        if (p.uses3DRotation)
            for (size_t q = from; q < count; ++q)
            {
                p.rotation.x[q] += p.angularVelocity.x[q] * dt;
                p.rotation.y[q] += p.angularVelocity.y[q] * dt;
            }
    }
}

bool ParticleSystem::UsesRotationalSpeed() const
{
    // The channel comes on with the rotation modules, or with a script's particle that spins.
    return m_Particles->usesRotationalSpeed;
}

// Sets up the channels the enabled modules will write, so that systems without 3D sizes or
// rotations do not carry arrays for them. Runs in each Update1, before the modules, since the
// settings may have changed between frames.
void ParticleSystem::AllocateParticleArrays()
{
    ParticleSystemParticles& p = *m_Particles;
    const ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->GetRenderMode() == kParticleRenderMesh && !p.usesAxisOfRotation)
        p.SetUsesAxisOfRotation();
    const bool rotation3D = (m_Initial->GetEnabled() && m_Initial->GetRotation3D()) ||
                            (m_Rotation->GetEnabled() && m_Rotation->separateAxes) ||
                            (m_RotationBySpeed->GetEnabled() && m_RotationBySpeed->separateAxes);
    if (!rotation3D)
        p.DisableUses3DRotation();
    else if (!p.uses3DRotation)
        p.SetUses3DRotation();
    const bool size3D = (m_Initial->GetEnabled() && m_Initial->GetSize3D()) || (m_Size->GetEnabled() && m_Size->separateAxes) ||
                        (m_SizeBySpeed->GetEnabled() && m_SizeBySpeed->separateAxes);
    if (!size3D)
        p.DisableUses3DSize();
    else if (!p.uses3DSize)
        p.SetUses3DSize();
    if ((m_Rotation->GetEnabled() || m_RotationBySpeed->GetEnabled()) && !p.usesRotationalSpeed)
        p.SetUsesRotationalSpeed();
    // Only the initial mode with a curve reads the birth velocity again at every step.
    const short inheritCurve = m_InheritVelocity->GetCurve().GetMinMaxState();
    if (m_InheritVelocity->GetEnabled() && m_InheritVelocity->GetMode() == 0 &&
        (inheritCurve == kMMCCurve || inheritCurve == kMMCTwoCurves) && !p.usesInitialVelocity)
        p.SetUsesInitialVelocity();
}

void ParticleSystem::AllocateAllStructuresOfArrays()
{
    // For scripts, whose records have fields for these channels. Testing first avoids setting up
    // again a channel that already holds values.
    if (!m_Particles->usesAxisOfRotation)
        m_Particles->SetUsesAxisOfRotation();
    if (m_Particles->numEmitAccumulators < 2)
        m_Particles->SetUsesEmitAccumulator(2);
}

void ParticleSystem::AllocateChannelsFor(const ParticleSystemParticle& particle)
{
    ParticleSystemParticles& p = *m_Particles;
    const Vector3f& r = particle.rotation;
    const Vector3f& spin = particle.angularVelocity;
    // Turns channels on and not off: one particle that needs a channel is enough, and the others
    // may already depend on it. Rotation about z alone and equal sizes need no extra arrays.
    if ((r.x != 0.0f || r.y != 0.0f || spin.x != 0.0f || spin.y != 0.0f) && !p.uses3DRotation)
        p.SetUses3DRotation();
    const Vector3f& size = particle.size;
    if ((size.x != size.y || size.x != size.z) && !p.uses3DSize)
        p.SetUses3DSize();
    if (particle.axisOfRotation != Vector3f(0.0f, 0.0f, 0.0f) && !p.usesAxisOfRotation)
        p.SetUsesAxisOfRotation();
    if (spin != Vector3f(0.0f, 0.0f, 0.0f) && !p.usesRotationalSpeed)
        p.SetUsesRotationalSpeed();
}

// count is the end of the range, not its length: StartModules passes q and q + 1 for a single
// particle. Velocities are set here and the positions follow in SimulateParticles, so a particle
// moves with the velocity of the present step.
void ParticleSystem::UpdateModulesPreSimulationIncremental(size_t from, size_t count, float dt)
{
    ParticleSystemParticles& p = *m_Particles;
    const ParticleSystemReadOnlyState& readOnly = *m_ReadOnlyState;
    const ParticleSystemState& state = *m_State;
    const float randomizeRotation = m_Initial->GetRandomizeRotationDirection();
    if (m_Initial->GetEnabled())
        m_Initial->Update(readOnly, state, p, from, count, dt);
    // The rotation modules set the speed afresh each step; without them it is the particle's own.
    if (UsesRotationalSpeed() && (m_Rotation->GetEnabled() || m_RotationBySpeed->GetEnabled()))
    {
        // The rotation modules add to the speed, so what they gave in the last step has to go
        // first or the spin would grow with each step.
        for (size_t q = from; q < count; ++q)
            p.angularVelocity.z[q] = 0.0f;
        if (p.uses3DRotation)
            for (size_t q = from; q < count; ++q)
                p.angularVelocity.x[q] = p.angularVelocity.y[q] = 0.0f;
    }
    if (m_Rotation->GetEnabled() && p.usesRotationalSpeed)
        m_Rotation->Update(p, randomizeRotation, from, count);
    if (m_Velocity->GetEnabled())
        m_Velocity->Update(readOnly, state, p, from, count);
    if (m_InheritVelocity->GetEnabled())
        m_InheritVelocity->Update(readOnly, state, p, from, count);
    if (m_Force->GetEnabled())
        m_Force->Update(readOnly, state, p, from, count, dt);
    if (m_ExternalForces->GetEnabled())
        m_ExternalForces->Update(readOnly, state, p, from, count, dt);
    // Runs after gravity, velocity and forces so that it limits their joint result; what a module
    // adds after it would escape the limit. The rotation by speed below then sees the limited
    // velocity.
    if (m_ClampVelocity->GetEnabled())
        m_ClampVelocity->Update(readOnly, state, p, from, count, dt);
    if (m_RotationBySpeed->GetEnabled() && p.usesRotationalSpeed)
        m_RotationBySpeed->Update(p, randomizeRotation, from, count);
}

void ParticleSystem::UpdateModulesIncremental(size_t from, float dt)
{
    // One step of the living particles. Births come after the simulation, so a particle that has
    // just died gives off nothing, and the size is read again there because deaths shorten the
    // storage. Collision and trigger come last because they need the new positions.
    UpdateModulesPreSimulationIncremental(from, m_Particles->array_size(), dt);
    SimulateParticles(from, dt);
    if (!m_BirthSubEmitters.empty())
        UpdateBirthSubEmitters(from, m_Particles->array_size(), dt);
    if (m_Collision->GetEnabled())
        UpdateCollision(from, dt);
    if (m_Trigger->GetEnabled())
        UpdateTrigger(from, dt);
}

void ParticleSystem::Update0(float dt)
{
    ParticleSystemState& state = *m_State;
    // Must precede the next line, which overwrites the matrix. The distance between the two
    // positions gives the emitter's velocity in Update1.
    state.previousEmitterPosition = state.localToWorld.GetPosition();
    UpdateLocalToWorldMatrixAndScales(state.localToWorld, state.emitterScale, state.particleScale);
    InvertMatrix4x4_General3D(state.localToWorld.GetPtr(), state.worldToLocal.GetPtr());
    // The zones and planes are copied now, because Update1 may run in a job while the scene's
    // objects are used elsewhere.
    if (m_ExternalForces->GetEnabled())
        CacheWindZones(state);
    if (m_Collision->GetEnabled())
        CacheCollisionPlanes();
    // A frame whose finish was skipped still holds its acquisition.
    if (m_ShapeAcquired)
        m_Shape.ReleaseMeshData();
    m_ShapeAcquired = m_Shape.GetEnabled();
    if (m_ShapeAcquired)
        m_Shape.AcquireMeshData();
    const int slots = SetupSubEmitters();
    if (!m_BirthSubEmitters.empty())
        m_Particles->SetUsesEmitAccumulator((int)std::min<size_t>(m_BirthSubEmitters.size(), 2));
    m_SubEmitterCommands.clear();
    // Reserved here for the most commands this step can give, so that recording in the job need
    // not grow the array. Without sub-emitters nothing is reserved.
    m_SubEmitterCommandCapacity = slots > 0 ? (size_t)CalculateMaximumSubEmitterEmitCount(dt, false, slots) : 0;
    m_SubEmitterCommands.reserve(m_SubEmitterCommandCapacity);
}

void ParticleSystem::CacheWindZones(ParticleSystemState& state)
{
    const WindManager::WindZoneList& zones = WindManager::GetInstance().GetList();
    // Made anew each frame: a zone that was moved, changed or removed shows up in the next update.
    state.windZones.resize_uninitialized(0);
    state.windZones.reserve(zones.size());
    const float a = GetWindTime() * 3.14159265358979f;
    for (const WindZone* zone : zones)
    {
        GameObject* go = zone->GetGameObjectPtr();
        Transform* transform = go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
        if (transform == nullptr)
            continue;
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
        ParticleSystemWindRecord record;
        record.position = matrix.GetPosition();
        record.direction = matrix.GetAxisZ();
        record.mode = zone->GetMode();
        record.radius = zone->GetRadius();
        const float b = a * zone->GetWindPulseFrequency();
        // Three cosines of different speed make the wind swell irregularly about its main
        // strength. With wind time 0 each of them is 1, so a main strength of 2 and a pulse
        // magnitude of 0.5 give 2 * (1 + 3 * 0.333 * 0.5) = 2.999.
        record.strength = zone->GetWindMain() *
                          (1.0f + (std::cos(b) + std::cos(0.375f * b) + std::cos(0.05f * b)) * 0.333f * zone->GetWindPulseMagnitude());
        state.windZones.push_back(record);
    }
}

void ParticleSystem::Update1(float dt, bool fixedTimeStep, bool procedural, int rayBudget)
{
    ParticleSystemState& state = *m_State;
    const ParticleSystemReadOnlyState& readOnly = *m_ReadOnlyState;
    state.rayBudget = rayBudget;
    // The last frame's collision events stay readable until this point, so scripts can still ask
    // for them after the finish.
    m_CollisionEvents.clear();
    AllocateParticleArrays();
    if (state.needsRestart)
    {
        state.previousEmitterPosition = state.localToWorld.GetPosition();
        // A cull time other than 0 means that the system is catching up or going on after being
        // out of sight, and its delay must not be chosen a second time.
        if (state.cullTime == 0.0)
            state.startDelayRemaining = Evaluate(readOnly.startDelay, 0.0f, GenerateRandom(readOnly.randomSeed));
        state.needsRestart = false;
    }
    // Uses dt before the playback speed is applied, since the emitter moves in real time. For a
    // tiny step the last velocity is kept, as the division would blow up small movements.
    if (dt > 0.0001f && state.playing)
        state.emitterVelocity = readOnly.useLocalSpace ? Vector3f(0.0f, 0.0f, 0.0f)
                                                       : (state.localToWorld.GetPosition() - state.previousEmitterPosition) / dt;
    dt *= std::max(readOnly.speed, 0.0f);
    const float step = ParticleSystemSubStepLength(fixedTimeStep, dt);
    // Also true for a NaN step. A step this small would keep the loop in Update1Incremental
    // turning for little gain or without end, so the frame is skipped; a playback speed of 0 or
    // less ends up here as well.
    if (!(step >= 0.00001f))
        return;
    if (state.playing)
    {
        state.accumulatedTime += dt;
        // Emission by distance is worked out once, over the emitter's whole way in this frame, and
        // not in each sub-step, because the position is known only at the frame's two ends.
        if (GetIsDistanceEmitter() && !state.stopEmitting)
        {
            const float t0 = state.time;
            float t1 = state.time + state.accumulatedTime;
            t1 = readOnly.looping ? FloatMod(t1, readOnly.lengthInSec) : std::min(t1, readOnly.lengthInSec);
            unsigned spread = 0;
            const unsigned n = EmitFromModules(t0, t1, dt, spread);
            StartParticles(t0, t1, dt, n, spread, 0.0f);
        }
        Update1Incremental(step, procedural);
        if (procedural && !state.emitReplays.empty())
            UpdateProcedural();
    }
    UpdateBounds();
}

void ParticleSystem::Update1Incremental(float stepLength, bool procedural)
{
    ParticleSystemState& state = *m_State;
    const ParticleSystemReadOnlyState& readOnly = *m_ReadOnlyState;
    // At the very start the pending delay consumes the time to be simulated, so a system that
    // still waits takes no step at all.
    if (state.time == 0.0f)
        ApplyStartDelay(state.startDelayRemaining, state.accumulatedTime);
    const float tStart = state.time;
    while (state.accumulatedTime >= stepLength)
    {
        // Worked out anew on each round, because the step shrinks back to its normal length as the
        // backlog gets smaller.
        const float d = ParticleSystemCatchUpStep(state.accumulatedTime, stepLength, readOnly.lengthInSec);
        const float t0 = state.time;
        state.Tick(readOnly, d);
        // Sub-emissions recorded in earlier steps are played back only in Update2. Their age grows
        // along with the steps, so playback knows how far to bring their particles forward.
        for (SubEmitterEmitCommand& command : m_SubEmitterCommands)
            command.timeAlive += d;
        const float t1 = state.time;
        const float a = state.accumulatedTime;
        // Stands before the emission below: Stop sets stopEmitting, so nothing more is emitted in
        // the step that reaches the end.
        if (!readOnly.looping && t1 >= readOnly.lengthInSec)
            Stop();
        if (procedural)
            for (ParticleSystemEmitReplay& replay : state.emitReplays)
                replay.age += d;
        else
            UpdateModulesIncremental(0, d);
        // New particles come after the living ones were stepped, because StartParticles already
        // moves them by their own share; the other way round they would be moved twice.
        if (!GetIsDistanceEmitter() && !state.stopEmitting)
        {
            float m = d;
            if (tStart == 0.0f)
                ApplyStartDelay(state.startDelayRemaining, m);
            if (m > 0.0f)
            {
                unsigned spread = 0;
                const unsigned n = EmitFromModules(t0, t1, m, spread);
                // How many steps are still to follow this one. With 0.06 to go and a step of 0.02
                // it is 2, and StartModules sets the particles back by the way the emitter covers
                // in those two steps.
                const float frameOffset = std::max(a / d - 1.0f, 0.0f);
                if (procedural)
                    StartParticlesProcedural(t0, t1, m, spread, n, frameOffset);
                else
                    StartParticles(t0, t1, m, n, spread, frameOffset);
            }
        }
        const float before = state.accumulatedTime;
        state.accumulatedTime -= d;
        // Past float precision (a huge stored speed) a step no longer counts the time down and the
        // loop would never end: what is left cannot be stepped and is dropped.
        if (!(state.accumulatedTime < before))
        {
            state.accumulatedTime = 0.0f;
            break;
        }
        // Sphere zones are chosen by the bounds: keep them current while steps follow.
        if (!procedural && m_ExternalForces->GetEnabled() && state.accumulatedTime >= stepLength)
            UpdateBounds();
    }
}

void ParticleSystem::Update2()
{
    // The ID is taken before any handler runs. After one has destroyed the system no member may be
    // read, and looking the ID up is the way to find out.
    const int self = GetInstanceID();
    SendCollisionMessages();
    // A handler may have destroyed this system.
    if (Object::IDToPointer(self) == nullptr)
        return;
    SendTriggerMessages();
    if (Object::IDToPointer(self) == nullptr)
        return;
    m_State->windZones.resize_uninitialized(0);
    m_State->collisionPlanes.resize_uninitialized(0);
    // Needs the sub-emitter slots, so it must come before they are released just below.
    PlaybackSubEmitterCommandBuffer();
    // The slots hold raw pointers: they live only from the frame's preparation to its finish.
    ReleaseSubEmitters();
    m_SubEmitterCommandCapacity = 0;
    if (m_ShapeAcquired)
        m_Shape.ReleaseMeshData();
    m_ShapeAcquired = false;
    // The renderer is told last, when the handlers and the played-back commands can no longer
    // change the particles of this finish.
    if (ParticleSystemRenderer* renderer = GetRenderer())
        renderer->Update(CalculateWorldBounds());
    if (m_State->transformChangedPending)
    {
        m_State->transformChangedPending = false;
        // The scaling mode changed with the last read: whatever follows the transform hears of it.
        if (GameObject* go = GetGameObjectPtr())
            if (Transform* transform = static_cast<Transform*>(go->QueryComponentTransform()))
                transform->SendTransformChanged(8);
    }
}

void ParticleSystem::Update(ParticleSystem& system, float dt, bool fixedTimeStep, bool procedural, int rayBudget)
{
    // The three stages back to back on the calling thread, without jobs or ray budgets shared
    // among systems. The order is fixed: Update1 reads what Update0 cached, and Update2 gives it
    // back.
    system.Update0(dt);
    system.Update1(dt, fixedTimeStep, procedural, rayBudget);
    system.Update2();
}

void ParticleSystem::UpdateFunction(void* userData)
{
    // A job carries a single pointer, so the step and the ray budget travel in members that
    // BeginUpdateAll sets before it schedules. Listed systems are stepped and do not use the
    // closed form.
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    system.Update1(system.m_JobDeltaTime, false, false, system.m_RayBudget);
}

void ParticleSystem::UpdateBounds()
{
    ParticleSystemParticles& p = *m_Particles;
    ParticleSystemState& state = *m_State;
    MinMaxAABB& bounds = state.bounds;
    bounds.Init();
    ParticleSystemRenderer* renderer = GetRenderer();
    const size_t count = p.array_size();
    if (CheckSupportsProcedural())
    {
        // From the settings: where any particle of the system can be over the longest life, so that
        // the box holds while the system is culled and caught up in closed form.
        const float T = m_Initial->GetLifeTimeCurve().FindMax();
        // Particles leave along z, so the start speed spans a line: with a life of 2 and speeds
        // from -1 to 3 it reaches from -2 to 6. The origin is included because they are born
        // there.
        const Vector2f speeds = m_Initial->GetSpeedCurve().FindMinMax();
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, 0.0f));
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, T * speeds.x));
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, T * speeds.y));
        if (m_Shape.GetEnabled())
            m_Shape.CalculateProceduralBounds(bounds, state.emitterScale, Vector2f(T * speeds.x, T * speeds.y));
        const Vector3f fall = m_Initial->GetGravity(*m_ReadOnlyState, state) * (0.5f * T * T);
        // Gravity widens the box only to the side it pulls to: the other side must stay, as young
        // particles have not fallen yet.
        for (int a = 0; a < 3; ++a)
        {
            bounds.m_Max[a] += std::max(fall[a], 0.0f);
            bounds.m_Min[a] += std::min(fall[a], 0.0f);
        }
        for (int k = 0; k < 2; ++k)
        {
            if (!(k == 0 ? m_Velocity->GetEnabled() : m_Force->GetEnabled()))
                continue;
            const MinMaxAABB moved = k == 0 ? m_Velocity->CalculateProceduralBounds(state.worldToLocal, T)
                                            : m_Force->CalculateProceduralBounds(state.worldToLocal, T);
            bounds.m_Max += moved.m_Max;
            bounds.m_Min += moved.m_Min;
        }
    }
    else if (count == 0)
        bounds.m_Min = bounds.m_Max = Vector3f(0.0f, 0.0f, 0.0f);
    else
        for (size_t q = 0; q < count; ++q)
            bounds.Encapsulate(p.position.Get(q));
    float largest = m_Initial->GetSizeCurve().FindMax();
    if (p.uses3DSize)
        largest = std::max(largest, std::max(m_Initial->GetSizeYCurve().FindMax(), m_Initial->GetSizeZCurve().FindMax()));
    largest *= 0.71f;
    // The size modules scale the drawn size by their curves.
    const auto sizeScale = [&p](const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z) {
        float f = x.FindMax();
        if (p.uses3DSize)
            f = std::max(f, std::max(y.FindMax(), z.FindMax()));
        return f;
    };
    if (m_Size->GetEnabled())
        largest *= sizeScale(m_Size->curve, m_Size->y, m_Size->z);
    if (m_SizeBySpeed->GetEnabled())
        largest *= sizeScale(m_SizeBySpeed->curve, m_SizeBySpeed->y, m_SizeBySpeed->z);
    // Takes the larger of the module's size and the largest a script has given, so script
    // particles are not cut off at the edge of the box.
    float grow = std::max(largest, state.maxExternalSize);
    if (renderer != nullptr)
    {
        const ParticleSystemRendererData& data = renderer->GetData();
        if (data.renderMode == kParticleRenderMesh && data.maxMeshExtent != 0.0f)
            grow *= data.maxMeshExtent;
        const Vector3f pivot = renderer->GetPivot();
        // A pivot moves the drawn particle away from its position, so its largest component is
        // added on each side: a reach of 1.42 with a pivot of 0.5 becomes 1.92.
        grow += std::max(std::fabs(pivot.x), std::max(std::fabs(pivot.y), std::fabs(pivot.z)));
    }
    // A NaN from stored settings must not spread into the culling box.
    if (!std::isfinite(bounds.m_Min.x + bounds.m_Min.y + bounds.m_Min.z + bounds.m_Max.x + bounds.m_Max.y + bounds.m_Max.z))
    {
        // Falls back to the positions of the living particles, which do not depend on the settings
        // that gave the NaN.
        bounds.Init();
        for (size_t q = 0; q < count; ++q)
            bounds.Encapsulate(p.position.Get(q));
        if (count == 0)
            bounds.m_Min = bounds.m_Max = Vector3f(0.0f, 0.0f, 0.0f);
    }
    bounds.Expand(grow);
}

AABB ParticleSystem::CalculateWorldBounds() const
{
    // Uses the matrix in the state and not the transform's present one, so callers outside the
    // update refresh the state first or, like TransformChanged, move the box themselves.
    const AABB local(m_State->bounds);
    if (!m_ReadOnlyState->useLocalSpace)
        return local;
    AABB world;
    TransformAABB(local, m_State->localToWorld, world);
    return world;
}

// ---- the frame --------------------------------------------------------------------------------

void ParticleSystem::AssignRayBudgets()
{
    dynamic_array<ParticleSystem*>& systems = gParticleSystemManager->systems;
    dynamic_array<ParticleSystem*> shared(kMemTempAlloc);
    for (ParticleSystem* system : systems)
    {
        const CollisionModule& collision = *system->m_Collision;
        // Low quality casts every fifth frame.
        if (collision.quality != system->m_LastCollisionQuality)
        {
            // The countdown runs 4, 3, 2, 1, 0 and casts at 0, which makes one frame in five. It
            // is set afresh only when the quality changes, so that a steady system keeps its
            // rhythm.
            system->m_RayCastInterval = collision.quality == 2 ? 4 : 0;
            system->m_LastCollisionQuality = collision.quality;
            system->m_RayCastCountdown = system->m_RayCastInterval;
        }
        system->m_RayBudget = 0;
        // A system that is not due, or does not collide in this way, keeps the budget of 0 set
        // above and takes no share from the others.
        if (system->IsActive() && collision.GetEnabled() && collision.type == 1 && system->m_RayCastCountdown == 0)
        {
            if (collision.quality > 0)
                shared.push_back(system);
            else
                system->m_RayBudget = system->GetParticleCount();
        }
        if (system->m_RayCastCountdown == 0)
            system->m_RayCastCountdown = system->m_RayCastInterval;
        else
            --system->m_RayCastCountdown;
    }
    if (shared.empty())
        return;
    int total = gServices != nullptr && gServices->getRaycastBudget != nullptr ? gServices->getRaycastBudget() : 0;
    // The same two passes as in AssignParticleSystemRayBudgets: an equal share first, then the
    // rest in list order. Without a service the total is 0, and the sharing systems cast nothing
    // this frame.
    const int share = std::max(total / (int)shared.size(), 0);
    for (ParticleSystem* system : shared)
    {
        system->m_RayBudget = std::min(system->GetParticleCount(), share);
        total = std::max(total - system->m_RayBudget, 0);
    }
    for (ParticleSystem* system : shared)
    {
        const int extra = std::min(system->GetParticleCount() - system->m_RayBudget, total);
        system->m_RayBudget += extra;
        total -= extra;
    }
}

void ParticleSystem::BeginUpdateAll()
{
    if (gParticleSystemManager == nullptr)
        return;
    // One value for the whole frame, so that every system is prepared and stepped by the same
    // time. With stopped time nothing is touched and the particles stay as they are.
    const float dt = DeltaTime();
    if (dt == 0.0f)
        return;
    ParticleSystemManager& manager = *gParticleSystemManager;
    // The last frame's geometry jobs may still read the storages this update writes.
    SyncRenderJobs();
    dynamic_array<ParticleSystem*>& systems = manager.systems;
    // Removing a system moves the last one into its place, so i advances only past systems that
    // stay.
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem* system = systems[i];
        if (!system->IsActive())
        {
            system->RemoveFromManager();
            continue;
        }
        system->Update0(dt);
        ++i;
    }
    // Set before anything is scheduled and even when the list is empty, so the next sync runs the
    // finish that matches the Update0 calls above.
    manager.jobsPending = true;
    s_JobsToSync = true;
    AssignRayBudgets();
    dynamic_array<Job> collisionJobs(kMemTempAlloc), jobs(kMemTempAlloc);
    for (ParticleSystem* system : systems)
    {
        system->m_JobDeltaTime = dt;
        const Job job = {&ParticleSystem::UpdateFunction, system};
        // Systems that need the collision world go into a set of their own, because they must be
        // done before this function returns.
        if (system->m_Collision->GetEnabled() || system->m_Trigger->GetEnabled())
            collisionJobs.push_back(job);
        else
            jobs.push_back(job);
    }
    // The largest first, while sorting is cheap.
    auto byParticles = [](const Job& a, const Job& b) {
        return static_cast<ParticleSystem*>(a.userData)->GetParticleCount() > static_cast<ParticleSystem*>(b.userData)->GetParticleCount();
    };
    if (collisionJobs.size() <= 64)
        std::stable_sort(collisionJobs.begin(), collisionJobs.end(), byParticles);
    if (jobs.size() <= 64)
        std::stable_sort(jobs.begin(), jobs.end(), byParticles);
    if (!collisionJobs.empty())
        ScheduleDifferentJobsConcurrent(manager.collisionJobFence, collisionJobs.data(), (unsigned)collisionJobs.size(),
                                        kHighJobPriority);
    if (!jobs.empty())
        ScheduleDifferentJobsConcurrent(manager.jobFence, jobs.data(), (unsigned)jobs.size(), kNormalJobPriority);
    // After this no job of this update queries colliders any more, so the frame may go on to
    // change them. The other systems keep running beside it until SyncJobsNow.
    SyncFence(manager.collisionJobFence);
}

// A quick test for callers: false means that neither a finish nor a geometry fence is outstanding.
// It may be true for nothing, which costs one pass through SyncJobsNow.
bool ParticleSystem::s_JobsToSync = false;

void ParticleSystem::SyncRenderJobs()
{
    if (gParticleSystemManager == nullptr || gParticleSystemManager->geometryFence == 0)
        return;
    // The render thread's geometry jobs read (and sort) the particles until their fence is passed.
    if (IsGfxDevice())
        GetGfxDevice().WaitOnCPUFence(gParticleSystemManager->geometryFence);
    // Cleared even without a device, where there is nothing to wait for, so that later calls
    // return at the first test.
    gParticleSystemManager->geometryFence = 0;
}

void ParticleSystem::SyncJobsNow(bool syncRender)
{
    if (gParticleSystemManager == nullptr)
    {
        s_JobsToSync = false;
        return;
    }
    ParticleSystemManager& manager = *gParticleSystemManager;
    if (manager.jobsPending)
    {
        SyncFence(manager.jobFence);
        // Cleared before the first Update2: a handler may call something that syncs again, and it
        // must not enter this finish a second time.
        manager.jobsPending = false;
        // With time stopped since the jobs ran the finish is skipped; nothing of the frame is
        // held past it (the frame keeps no buffers of its own yet).
        if (DeltaTime() == 0.0f)
        {
            s_JobsToSync = manager.geometryFence != 0;
            return;
        }
        // The handlers Update2 calls may take systems off the list (which moves the last one into
        // the gap), and sub-emissions add some: each round walks a copy of the list and finishes
        // every system not yet finished in this pass, until a round finds none.
        static uint32_t s_Pass = 0;
        // A fresh number for each finish: a system counts as done when its m_FinishPass equals it,
        // so no marks have to be reset afterwards.
        const uint32_t pass = ++s_Pass;
        dynamic_array<int> round(kMemTempAlloc);
        for (;;)
        {
            round.resize_uninitialized(0);
            // Holds IDs and not pointers, because a handler may destroy a system that is still
            // waiting in this round. Its ID then finds nothing and is skipped.
            for (ParticleSystem* system : manager.systems)
                if (system->m_FinishPass != pass)
                    round.push_back(system->GetInstanceID());
            if (round.empty())
                break;
            for (const int id : round)
            {
                ParticleSystem* system = static_cast<ParticleSystem*>(Object::IDToPointer(id));
                if (system == nullptr || system->m_FinishPass == pass)
                    continue;
                // Marked before the call, so a system that comes up again while its own handlers
                // run, or is taken off and added back, is not finished twice.
                system->m_FinishPass = pass;
                system->Update2();
            }
        }
    }
    if (syncRender)
        SyncRenderJobs();
    // An Update2 may have scheduled nothing new: the flag says what is left.
    s_JobsToSync = manager.jobsPending || manager.geometryFence != 0;
}

void ParticleSystem::EndUpdateAll()
{
    // Also waits for the geometry jobs, so that the storages can be changed from here on.
    SyncJobs(true);
    if (gParticleSystemManager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& systems = gParticleSystemManager->systems;
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem* system = systems[i];
        // Empty and no longer emitting, so the system is done. One that is empty but may still
        // emit stays, for instance while its start delay runs.
        if (system->GetParticleCount() == 0 && system->m_State->stopEmitting)
        {
            system->m_State->playing = false;
            system->RemoveFromManager();
            continue;
        }
        ++i;
    }
}

void RegisterClass_ParticleSystem()
{
    RegisterInitializeClassCallback(ParticleSystem::GetClassIDStatic(), &ParticleSystem::RegisterClass,
                                    &ParticleSystem::InitializeClass, nullptr, &ParticleSystem::CleanupClass);
}
