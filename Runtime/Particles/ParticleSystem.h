#pragma once
// The component that emits and simulates particles: its stored settings (the read-only state and
// 18 modules), its runtime state and its particle storage; playback (play, stop, pause, clear,
// simulate, emit) and the per-frame pipeline of all playing systems (a main-thread preparation,
// one update job per system, a main-thread finish).
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Particles/Modules/EmissionModule.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/Modules/StoredModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

class ParticleSystemParticlesTempData;
class ParticleSystemRenderer;
class Transform;
struct ParticleSystemNonIncrementalModules;

// What the particle pipeline reads of the player's managers, which sit above this library: the
// player installs the table at start-up. Without it time stands still (no update runs).
struct ParticleSystemPlayerServices
{
    float (*getDeltaTime)();      // this frame's scaled delta time
    float (*getFixedDeltaTime)(); // the fixed step
    double (*getCurTime)();       // the current game time
    int (*getRaycastBudget)();    // the current quality level's "particleRaycastBudget"
};
const ParticleSystemPlayerServices* GetParticleSystemPlayerServices();
void SetParticleSystemPlayerServices(const ParticleSystemPlayerServices* services);

// The seed of the manager's automatic seeds at class initialisation: the wall clock's seconds,
// unless a test gives its own source.
typedef uint32_t (*ParticleSystemClockSeed)();
void SetParticleSystemClockSeed(ParticleSystemClockSeed source);

// One sub-emitter slot of a frame: the sub-system's emission settings and, for birth slots, its
// start delay, duration (the largest float when it loops) and start lifetime.
struct ParticleSystemSubEmitterData
{
    ParticleSystemEmissionData emission;
    float startLifetime;
    float startDelay;
    float duration;
    ParticleSystem* emitter;
    int32_t emitterID; // checked before use: a frame whose finish was skipped keeps its slots
    bool acquiredShape; // the emitter's mesh shape data is held for this frame's playback
};

// An emission recorded during a step, played into the sub-system after it.
struct SubEmitterEmitCommand
{
    ParticleSystemEmissionState emissionState;
    Vector3f position; // world space
    Vector3f velocity; // world space
    int32_t kind;      // 0 birth, 1 collision, 2 death
    int32_t slot;      // 0 or 1
    uint32_t count;
    uint32_t spread;
    float deltaTime;
    float time;      // the parent's time
    float timeAlive; // grows with the parent's later steps in the same frame
};

// One accepted collision, in world space.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity; // before the bounce
    int32_t colliderInstanceID;
    int32_t secondInstanceID; // the body the messages go to
};

// A script's emit request: the template particle and which of its values override the initial
// module's (the position, velocity and apply-shape flags are the system's own).
struct ParticleSystemEmitParams
{
    ParticleSystemParticle particle;
    bool positionSet;
    bool velocitySet;
    bool axisOfRotationSet;
    bool rotationSet;
    bool angularVelocitySet;
    bool sizeSet;
    bool colorSet;
    bool randomSeedSet;
    bool lifetimeSet;
    bool applyShapeToPosition;
};
static_assert(sizeof(ParticleSystemEmitParams) == 132, "the emit request scripts pass is 132 bytes");

// An event as scripts receive it.
struct ParticleCollisionEventRecord
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
};
static_assert(sizeof(ParticleCollisionEventRecord) == 40, "the event record scripts read is 40 bytes");

extern const char* const kParticleSystemPrewarmPrecisionMessage;
extern const char* const kParticleSystemWrongTriggerTypeMessage;

class ParticleSystem : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(ParticleSystem, Ostra::Component, kClassID_ParticleSystem, false, true)

public:
    ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    // The transform moved (mask as the transform sends it): a play-on-awake change of the hierarchy
    // is pushed down from the root, and the renderer's bounds follow a local system's move.
    void TransformChanged(int mask);
    // A process-wide counter for seeds; nothing of the particle systems draws from it.
    static uint32_t GetGlobalRandomSeed();
    static void ResetGlobalRandomSeed();
    void Deactivate(DeactivateOperation operation) override;

    // Playback.
    void Play(bool prewarmNow = true);
    void Stop();
    void Pause();
    // Bit 0 recomputes the bounds.
    void Clear(int flags = 1);
    void Simulate(float t, bool restart, bool fixedTimeStep);
    void AutoPrewarm();
    void Emit(int count);
    bool IsAlive() const;
    bool IsPlaying() const { return m_State->playing; }
    bool IsStopped() const { return !m_State->playing && m_State->stopped; }
    bool IsPaused() const { return !m_State->playing && !m_State->stopped; }
    void KeepUpdating();

    // Visibility, forwarded by the renderer.
    void RendererBecameVisible();
    void RendererBecameInvisible();
    void Cull();
    float CalculateRequiredCatchupTime(float t) const;

    // Hierarchy.
    ParticleSystem* GetRootSystem();
    void SetPlayOnAwake(bool value);
    void SetPlayOnAwakeDirectChildren(bool value);
    bool GetPlayOnAwake() const { return m_ReadOnlyState->playOnAwake; }

    // Settings.
    uint32_t GetRandomSeed() const { return m_ReadOnlyState->randomSeed; }
    // Also turns automatic seeds off, so that the seed outlives the next fresh play.
    void SetRandomSeed(uint32_t seed);
    bool GetAutoRandomSeed() const { return m_ReadOnlyState->autoRandomSeed; }
    void SetAutoRandomSeed(bool value) { m_ReadOnlyState->autoRandomSeed = value; }
    bool GetLoop() const { return m_ReadOnlyState->looping; }
    void SetLoop(bool value) { m_ReadOnlyState->looping = value; }
    float GetLengthInSec() const { return m_ReadOnlyState->lengthInSec; }
    float GetSecPosition() const { return m_State->time; }
    void SetSecPosition(float t) { m_State->time = t; }
    float GetStartDelay() const { return m_ReadOnlyState->startDelay.GetScalar(); }
    void SetStartDelay(float value) { m_ReadOnlyState->startDelay.SetScalar(value); }
    float GetEmissionRate() const { return m_Emission.GetEmissionData().rate.GetScalar(); }
    void SetEmissionRate(float value);
    float GetStartLifeTime() const { return m_Initial->GetLifeTimeCurve().GetScalar(); }
    void SetStartLifeTime(float value);
    float GetStartSpeed() const { return m_Initial->GetSpeedCurve().GetScalar(); }
    void SetStartSpeed(float value);
    float GetStartSize() const { return m_Initial->GetSizeCurve().GetScalar(); }
    void SetStartSize(float value) { m_Initial->GetSizeCurve().SetScalar(value); }
    float GetGravityModifier() const { return m_Initial->GetGravityModifier(); }
    void SetGravityModifier(float value);
    int GetMaxNumParticles() const { return m_Initial->GetMaxNumParticles(); }
    void SetMaxNumParticles(int value) { m_Initial->SetMaxNumParticles(value); }
    bool GetIsDistanceEmitter() const { return m_Emission.GetEmissionData().IsDistanceEmitter(); }
    int GetParticleCount() const { return (int)m_Particles->array_size(); }

    bool GetEnableEmission() const { return m_Emission.GetEnabled(); }
    void SetEnableEmission(bool value);
    float GetPlaybackSpeed() const { return m_ReadOnlyState->speed; }
    void SetPlaybackSpeed(float value) { m_ReadOnlyState->speed = value; }
    int GetScalingMode() const { return m_ReadOnlyState->scalingMode; }
    void SetScalingMode(int value) { m_ReadOnlyState->scalingMode = value; }
    // 0 world, 1 local (stored as "moveWithTransform").
    // 0 local, 1 world.
    int GetSimulationSpace() const { return m_ReadOnlyState->useLocalSpace ? 0 : 1; }
    void SetSimulationSpace(int value) { m_ReadOnlyState->useLocalSpace = value == 0; }
    ColorRGBAf GetStartColor() const;
    void SetStartColor(const ColorRGBAf& value);
    float GetStartRotation() const { return m_Initial->GetRotationCurve().GetScalar(); }
    void SetStartRotation(float value) { m_Initial->GetRotationCurve().SetScalar(value); }
    Vector3f GetStartRotation3D() const;
    void SetStartRotation3D(const Vector3f& value);

    // External particles. Written records are made safe first: non-finite values become 0, a
    // remaining lifetime never exceeds the start lifetime, and the storage never holds more than
    // the maximum particle count. Trigger write-backs go to the particles the list names.
    void SetParticlesExternal(const ParticleSystemParticle* buffer, int count);
    void GetParticlesExternal(ParticleSystemParticle* buffer, int count);
    void EmitParticleExternal(const ParticleSystemParticle& particle);
    void EmitParticlesExternal(const ParticleSystemEmitParams& params, int count);
    void SetTriggerParticlesExternal(int type, const ParticleSystemParticle* buffer, int offset, int count);
    // The trigger list of a type (0 inside, 1 outside, 2 enter, 3 exit): empty unless that action
    // reports to scripts.
    int GetSafeTriggerParticlesSize(int type) const;
    int GetTriggerParticlesExternal(int type, ParticleSystemParticle* buffer, int count) const;
    int GetSafeCollisionEventSize() const { return (int)m_CollisionEvents.size(); }
    // The events of the body whose game object has the instance ID, at most count of them.
    int GetCollisionEventsExternal(int gameObjectID, ParticleCollisionEventRecord* buffer, int count) const;

    // Parts the update and tests read.
    ParticleSystemReadOnlyState& GetReadOnlyState() { return *m_ReadOnlyState; }
    ParticleSystemState& GetState() { return *m_State; }
    ParticleSystemParticles& GetParticles() { return *m_Particles; }
    InitialModule& GetInitialModule() { return *m_Initial; }
    EmissionModule& GetEmissionModule() { return m_Emission; }
    ShapeModule& GetShapeModule() { return m_Shape; }
    InheritVelocityModule& GetInheritVelocityModule() { return *m_InheritVelocity; }
    CollisionModule& GetCollisionModule() { return *m_Collision; }
    TriggerModule& GetTriggerModule() { return *m_Trigger; }
    SizeModule& GetSizeModule() { return *m_Size; }
    RotationModule& GetRotationModule() { return *m_Rotation; }
    ColorModule& GetColorModule() { return *m_Color; }
    UVModule& GetUVModule() { return *m_UV; }
    VelocityModule& GetVelocityModule() { return *m_Velocity; }
    ForceModule& GetForceModule() { return *m_Force; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForces; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocity; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeed; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeed; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeed; }
    SubModule& GetSubModule() { return *m_Sub; }
    int GetManagerIndex() const { return m_ManagerIndex; }

    // Per-particle emission (the particle limit, the aligned start, the move into place).
    size_t LimitParticleCount(size_t n) const;
    size_t AddNewParticles(size_t count, size_t& outStart, size_t& outCount);
    void CopyParticlesToUnalignedDst(size_t alignedStart, size_t oldCount, size_t count);
    unsigned EmitFromModules(float t0, float t1, float dt, unsigned& outSpread);
    void StartParticles(float t0, float t1, float dt, unsigned count, unsigned spread, float frameOffset);
    // The closed-form simulation's emission: records what StartParticles would make (within the
    // particle limit, counting every recorded particle) as a replay.
    void StartParticlesProcedural(float t0, float t1, float dt, unsigned spread, unsigned count, float frameOffset);
    // Makes every particle again from the replays at its age, in closed form.
    void UpdateProcedural();
    unsigned CalculateMaxActiveParticles() const;
    // The integration of one step over the particles from `from` on, and the death of those past
    // their lifetime.
    void SimulateParticles(size_t from, float dt);

    // Sub-emitters: the frame's slots, the command buffer's capacity, recording and playback.
    int SetupSubEmitters();
    int CalculateMaximumSubEmitterEmitCount(float dt, bool fixedTimeStep, int slots);
    // The longest a particle's line of sub-emitted particles lives: the lifetime plus the
    // sub-emitters' largest start lifetimes, down the sub-emitters' own sub-emitters.
    enum { kMaxSubEmitterLifeTimeDepth = 5 };
    float CalculateSubEmitterMaximumLifeTime(float lifetime, int depth);
    void RecordEmit(ParticleSystemEmissionState& emission, ParticleSystemSubEmitterData& data, int kind, int slot, size_t index,
                    float t, float dt, float duration);
    void UpdateBirthSubEmitters(size_t from, size_t to, float dt);
    void PlaybackSubEmitterCommandBuffer();
    void EmitSubEmitterCommand(const SubEmitterEmitCommand& command);
    const dynamic_array<SubEmitterEmitCommand>& GetSubEmitterCommands() const { return m_SubEmitterCommands; }

    // Plane collisions: the frame's planes, the step's response, the messages after the frame.
    void CacheCollisionPlanes();
    void UpdateCollision(size_t from, float dt);
    // World collisions' candidates of [from, count) from cast rays and the plane cache.
    bool FindWorldCandidates(size_t from, float dt, struct ParticleColliderCandidate* info);
    void SendCollisionMessages();
    const dynamic_array<ParticleCollisionEvent>& GetCollisionEvents() const { return m_CollisionEvents; }
    // Triggers: the step's tests and actions, the message after the frame.
    void UpdateTrigger(size_t from, float dt);
    void SendTriggerMessages();
    bool DetermineSupportsProcedural() const;
    bool CheckSupportsProcedural() const;
    bool ComputePrewarmStartParameters(float& outDuration, float t);

    // Rendering: the matrices a geometry job starts from, the modules it reads, the values they give.
    void GetRenderMatrices(Matrix4x4f& localToWorld, Vector3f& particleScale);
    ParticleSystemNonIncrementalModules GetNonIncrementalModules() const;
    // Colours and sizes of the particles; the colour, size and sheet modules' own bodies are not
    // here yet, so a particle keeps its start values and the sheet shows its first frame.
    static void UpdateModulesNonIncremental(const ParticleSystemNonIncrementalModules& modules,
                                            const ParticleSystemParticles& particles, ParticleSystemParticlesTempData& values);
    // The CPU fence of this frame's geometry jobs: the next update waits on it before it touches
    // the storages the jobs read.
    static void OnGeometryJobsScheduled(uint32_t fence);
    // The last holder of a storage (the system or a job that outlived it) frees it and the modules
    // the jobs read.
    static void DeleteOrphanedRenderData(const ParticleSystemNonIncrementalModules& modules, ParticleSystemParticles* particles,
                                         MemLabelIdentifier label);

    // The pipeline.
    static void BeginUpdateAll();
    static void EndUpdateAll();
    // Completes the frame's update jobs (and with syncRender waits for the geometry jobs). Script
    // writes call it every time: with nothing pending it is one test of a flag.
    static void SyncJobs(bool syncRender)
    {
        if (s_JobsToSync)
            SyncJobsNow(syncRender);
    }
    static void SyncJobsNow(bool syncRender);
    // Waits for the renderer's geometry jobs of the particles, when any were scheduled.
    static void SyncRenderJobs();
    // Set with every job list or geometry fence; cleared by SyncJobsNow once neither is left.
    static bool s_JobsToSync;
    static void Update(ParticleSystem& system, float dt, bool fixedTimeStep, bool procedural, int rayBudget);
    static void AssignRayBudgets();
    void AddToManager();
    void RemoveFromManager();
    // The system's own module generators and those of its sub-emitter systems (one level deep).
    void ResetSeeds();
    void ResetOwnSeeds();
    void UpdateBounds();
    AABB CalculateWorldBounds() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static void UpdateFunction(void* system);
    void Update0(float dt);
    void Update1(float dt, bool fixedTimeStep, bool procedural, int rayBudget);
    void Update1Incremental(float stepLength, bool procedural);
    void Update2();
    void UpdateModulesIncremental(size_t from, float dt);
    void UpdateModulesPreSimulationIncremental(size_t from, size_t to, float dt);
    bool UsesRotationalSpeed() const;
    // The storage's optional channels the settings ask for: the axis for mesh particles, 3D rotation
    // and 3D size (switched off again when nothing asks for them; the arrays stay).
    void AllocateParticleArrays();
    // Every channel a script's record can carry.
    void AllocateAllStructuresOfArrays();
    // The channels a script's particle needs to keep what it holds.
    void AllocateChannelsFor(const ParticleSystemParticle& particle);
    // The active wind zones, as the external forces module reads them during the step.
    static void CacheWindZones(ParticleSystemState& state);
    void StartModules(size_t start, size_t& count, float dt, float t, unsigned spread, float frameOffset);
    void StartModules(size_t start, size_t& count, float dt, float t, unsigned spread, float frameOffset,
                      const ParticleSystemEmissionState& emission, const Vector3f& emitterVelocity, const Matrix4x4f& matrix);
    static void InitSubEmitterData(ParticleSystemSubEmitterData& data, ParticleSystem& emitter);
    // Gives back what the frame's sub-emitter slots hold and empties them.
    void ReleaseSubEmitters();
    void UpdateLocalToWorldMatrixAndScales(Matrix4x4f& matrix, Vector3f& emitterScale, Vector3f& particleScale);
    void KillParticle(size_t index, size_t& count);
    // The death sub-emitters' commands for a dying particle.
    void RecordDeaths(size_t index);
    ParticleSystemRenderer* GetRenderer() const;

    ParticleSystemParticles* m_Particles;
    ParticleSystemReadOnlyState* m_ReadOnlyState;
    ParticleSystemState* m_State;
    InitialModule* m_Initial;
    ShapeModule m_Shape;
    EmissionModule m_Emission;
    SizeModule* m_Size;
    RotationModule* m_Rotation;
    ColorModule* m_Color;
    UVModule* m_UV;
    VelocityModule* m_Velocity;
    InheritVelocityModule* m_InheritVelocity;
    ForceModule* m_Force;
    ExternalForcesModule* m_ExternalForces;
    ClampVelocityModule* m_ClampVelocity;
    SizeBySpeedModule* m_SizeBySpeed;
    RotationBySpeedModule* m_RotationBySpeed;
    ColorBySpeedModule* m_ColorBySpeed;
    CollisionModule* m_Collision;
    TriggerModule* m_Trigger;
    SubModule* m_Sub;
    // The records hold curves: a container that constructs its elements.
    std::vector<ParticleSystemSubEmitterData> m_BirthSubEmitters;
    std::vector<ParticleSystemSubEmitterData> m_CollisionSubEmitters;
    std::vector<ParticleSystemSubEmitterData> m_DeathSubEmitters;
    dynamic_array<SubEmitterEmitCommand> m_SubEmitterCommands{kMemParticles};
    size_t m_SubEmitterCommandCapacity = 0;
    bool m_ShapeAcquired = false;
    // The finish pass (SyncJobsNow) that last ran this system's Update2.
    uint32_t m_FinishPass = 0;
    dynamic_array<ParticleCollisionEvent> m_CollisionEvents{kMemParticles};
    float m_JobDeltaTime;
    int32_t m_LastCollisionQuality;
    int32_t m_RayCastInterval;
    int32_t m_RayCastCountdown;
    int32_t m_RayBudget;
    int32_t m_ManagerIndex;
};

// One catch-up step: after culling, a seek or a long frame, steps of 1 s while more than 10 s are
// accumulated and of 0.2 s while more than 5, each at most the duration.
float ParticleSystemCatchUpStep(float accumulated, float stepLength, float duration);
// Equal steps of at most 0.03 s (or the fixed step).
float ParticleSystemSubStepLength(bool fixedTimeStep, float dt);

// The world-collision ray shares of one frame: systems of quality 0 cast one ray per particle;
// the others share the budget in list order, with what the first pass left handed out in order.
struct ParticleSystemRayRequest
{
    int quality;
    int particleCount;
    int budget; // out
};
void AssignParticleSystemRayBudgets(ParticleSystemRayRequest* requests, int count, int totalBudget);

// The systems the manager updates, in list order.
const dynamic_array<ParticleSystem*>* GetParticleSystemList();
// Reseeds the manager's generator of automatic seeds.
void ReseedParticleSystemManager(uint32_t seed);

void RegisterClass_ParticleSystem();
