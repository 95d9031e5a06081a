#pragma once
// The two records every particle system owns besides its modules and particles: the stored main
// settings the simulation only reads, and the runtime state the update reads and writes.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

// Base of every module: its stored form begins with "enabled" and an alignment.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool on) : enabled(on) {}
    virtual ~ParticleSystemModule() {}
    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

protected:
    bool enabled;
};

enum ParticleSystemScalingMode
{
    kScalingModeHierarchy = 0,
    kScalingModeLocal = 1,
    kScalingModeShapeOnly = 2
};

struct ParticleSystemReadOnlyState
{
    ParticleSystemReadOnlyState();

    MinMaxCurve startDelay;
    float lengthInSec;
    float speed;
    uint32_t randomSeed;
    bool autoRandomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    bool useLocalSpace; // stored as "moveWithTransform"
    int32_t scalingMode;

    void CheckConsistency();

    // Inline in the particle system's own stored form (no record of its own).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ParticleSystemEmissionState
{
    float m_EmitInterval = 0.0f;
    float m_ToEmitAccumulator = 0.0f;
    void Clear() { m_EmitInterval = m_ToEmitAccumulator = 0.0f; }
};

// One emission recorded by the closed-form simulation instead of the particles it made: they are
// made again from it, at their ages, when the simulation ends.
struct ParticleSystemEmitReplay
{
    float emissionTime;
    float age;
    float toEmitAccumulator;
    float emitIntervalTimesStep;
    uint32_t particleCount;
    uint32_t spreadCount;
};

// One wind zone as the external forces module sees it during a step.
struct ParticleSystemWindRecord
{
    Vector3f position;  // the zone's translation
    Vector3f direction; // its z axis, not normalised (a scaled zone blows harder)
    int32_t mode;       // 0 directional, 1 sphere
    float radius;
    float strength; // with the pulse at the wind time
};

// A collision plane of this frame in the particles' simulation space.
struct ParticleSystemCollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t instanceID; // the plane's transform
};

struct ParticleSystemState
{
    ParticleSystemState();

    float accumulatedTime;
    float startDelayRemaining;
    bool playing;
    bool stopped;
    bool stopEmitting;
    int32_t rayBudget;
    int32_t nextRayWindowIndex;
    bool isSubEmitter;
    bool supportsProcedural;
    bool invalidateProcedural;
    bool transformChangedPending;
    bool culled;
    bool needsRestart;
    double cullTime;
    double stopTime;
    int32_t loopCount;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f previousEmitterPosition;
    Vector3f emitterVelocity;
    Vector3f emitterScale;
    Vector3f particleScale;
    MinMaxAABB bounds;
    float maxExternalSize;
    float time;
    // The wind zones of this frame's step, filled before the step while the external forces
    // module is on and emptied after it.
    dynamic_array<ParticleSystemWindRecord> windZones{kMemParticles};
    // The collision module's planes of this frame, likewise.
    dynamic_array<ParticleSystemCollisionPlane> collisionPlanes{kMemParticles};
    ParticleSystemEmissionState emissionState;
    dynamic_array<ParticleSystemEmitReplay> emitReplays{kMemParticles};

    // Advances the playback position: once past the duration of a loop it wraps by one duration
    // only; without looping it stops at the duration.
    void Tick(const ParticleSystemReadOnlyState& readOnly, float dt);
};

template<class TransferFunction>
void ParticleSystemReadOnlyState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(lengthInSec, "lengthInSec");
    if (transfer.IsOldVersion(1))
    {
        float delay = startDelay.GetScalar();
        transfer.Transfer(delay, "startDelay");
        startDelay.SetScalar(delay);
    }
    else
        transfer.Transfer(startDelay, "startDelay");
    transfer.Transfer(speed, "speed");
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(useLocalSpace, "moveWithTransform");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    transfer.Align();
    if (transfer.IsOldVersion(1))
        scalingMode = kScalingModeShapeOnly;
    else
        transfer.Transfer(scalingMode, "scalingMode");
    int32_t seed = (int32_t)randomSeed;
    transfer.Transfer(seed, "randomSeed");
    randomSeed = (uint32_t)seed;
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(3))
        autoRandomSeed = seed == 0;
}
