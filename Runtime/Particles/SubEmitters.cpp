// Sub-emitters: systems that a parent's particles emit at their birth (continuously) and death,
// recorded as commands during the parent's step and played back into the sub-systems after it.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
enum { kMaxSubEmitterCommands = 1024 };
enum { kMaxSubEmitterEstimateSteps = 1 << 16 };

// The resolving references of one kind, at most two, compacted in field order; the system itself
// is never its own sub-emitter (it would feed on its own particles).
int ResolveSubEmitters(const PPtr<ParticleSystem>& a, const PPtr<ParticleSystem>& b, const ParticleSystem* self,
                       ParticleSystem* out[2])
{
    int n = 0;
    for (const PPtr<ParticleSystem>* ref : {&a, &b})
    {
        ParticleSystem* system = *ref;
        if (system != nullptr && system != self)
            out[n++] = system;
    }
    return n;
}

// The random count of a collision or death emission: the first burst's range.
unsigned BurstCount(ParticleSystem& emitter)
{
    const ParticleSystemEmissionData& data = emitter.GetEmissionModule().GetEmissionData();
    if (data.GetBurstCount() == 0)
        return 0;
    const int lo = data.burstParticleCount[0], hi = data.burstParticleMaxCount[0];
    Rand& random = emitter.GetEmissionModule().GetRandom();
    int n = lo;
    if (lo < hi)
        n = lo + (int)(random.Get() % (uint32_t)(hi - lo));
    else if (hi < lo)
        n = lo - (int)(random.Get() % (uint32_t)(lo - hi));
    return n > 0 ? (unsigned)n : 0u;
}
} // namespace

int SubModule::GetSubEmitterPtrsBirth(ParticleSystem* out[2], const ParticleSystem* self) const
{
    return ResolveSubEmitters(subEmitterBirth, subEmitterBirth1, self, out);
}

int SubModule::GetSubEmitterPtrsCollision(ParticleSystem* out[2], const ParticleSystem* self) const
{
    return ResolveSubEmitters(subEmitterCollision, subEmitterCollision1, self, out);
}

int SubModule::GetSubEmitterPtrsDeath(ParticleSystem* out[2], const ParticleSystem* self) const
{
    return ResolveSubEmitters(subEmitterDeath, subEmitterDeath1, self, out);
}

int SubModule::GetSubEmitterPtrs(ParticleSystem* out[6], const ParticleSystem* self) const
{
    for (int i = 0; i < 6; ++i)
        out[i] = nullptr;
    int n = GetSubEmitterPtrsBirth(out, self);
    n += GetSubEmitterPtrsCollision(out + n, self);
    n += GetSubEmitterPtrsDeath(out + n, self);
    return n;
}

void SubModule::RemoveDuplicatePtrs(ParticleSystem* systems[6])
{
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6 && systems[i] != nullptr; ++j)
            if (systems[j] == systems[i])
                systems[i] = nullptr;
}

float ParticleSystem::CalculateSubEmitterMaximumLifeTime(float lifetime, int depth)
{
    // Sub-emitters may name each other in a ring; a few levels bound the walk.
    if (depth >= kMaxSubEmitterLifeTimeDepth)
        return 0.0f;
    float best = 0.0f;
    ParticleSystem* emitters[3][2];
    const int counts[3] = {m_Sub->GetSubEmitterPtrsBirth(emitters[0], this), m_Sub->GetSubEmitterPtrsCollision(emitters[1], this),
                           m_Sub->GetSubEmitterPtrsDeath(emitters[2], this)};
    for (int kind = 0; kind < 3; ++kind)
        for (int i = 0; i < counts[kind]; ++i)
        {
            ParticleSystem& emitter = *emitters[kind][i];
            const float candidate = lifetime + emitter.GetInitialModule().GetLifeTimeCurve().FindMax();
            best = std::max(best, std::max(candidate, emitter.CalculateSubEmitterMaximumLifeTime(candidate, depth + 1)));
        }
    return best;
}

void ParticleSystem::InitSubEmitterData(ParticleSystemSubEmitterData& data, ParticleSystem& emitter)
{
    data.emission = emitter.GetEmissionModule().GetEmissionData();
    data.emitter = &emitter;
    data.emitterID = emitter.GetInstanceID();
    const ParticleSystemReadOnlyState& readOnly = emitter.GetReadOnlyState();
    data.startLifetime = emitter.GetStartLifeTime();
    data.startDelay = Evaluate(readOnly.startDelay, 0.0f, GenerateRandom(readOnly.randomSeed));
    data.duration = readOnly.looping ? FLT_MAX : readOnly.lengthInSec;
    ParticleSystemState& state = emitter.GetState();
    state.stopEmitting = true;
    state.invalidateProcedural = true;
    state.isSubEmitter = true;
    data.acquiredShape = emitter.GetShapeModule().GetEnabled();
    if (data.acquiredShape)
        emitter.GetShapeModule().AcquireMeshData();
}

void ParticleSystem::ReleaseSubEmitters()
{
    for (std::vector<ParticleSystemSubEmitterData>* records : {&m_BirthSubEmitters, &m_CollisionSubEmitters, &m_DeathSubEmitters})
    {
        for (ParticleSystemSubEmitterData& data : *records)
            if (data.acquiredShape && Object::IDToPointer(data.emitterID) == data.emitter)
                data.emitter->GetShapeModule().ReleaseMeshData();
        records->clear();
    }
}

int ParticleSystem::SetupSubEmitters()
{
    ReleaseSubEmitters();
    if (!m_Sub->GetEnabled())
        return 0;
    ParticleSystem* systems[2];
    const struct
    {
        int (SubModule::*get)(ParticleSystem*[2], const ParticleSystem*) const;
        std::vector<ParticleSystemSubEmitterData>* records;
    } kinds[] = {{&SubModule::GetSubEmitterPtrsBirth, &m_BirthSubEmitters},
                 {&SubModule::GetSubEmitterPtrsCollision, &m_CollisionSubEmitters},
                 {&SubModule::GetSubEmitterPtrsDeath, &m_DeathSubEmitters}};
    int total = 0;
    for (const auto& kind : kinds)
    {
        const int n = (m_Sub->*kind.get)(systems, this);
        kind.records->resize((size_t)n);
        for (int i = 0; i < n; ++i)
            InitSubEmitterData((*kind.records)[(size_t)i], *systems[i]);
        total += n;
    }
    return total;
}

int ParticleSystem::CalculateMaximumSubEmitterEmitCount(float dt, bool fixedTimeStep, int slots)
{
    const ParticleSystemReadOnlyState& readOnly = *m_ReadOnlyState;
    const float step = ParticleSystemSubStepLength(fixedTimeStep, dt) * readOnly.speed;
    if (!(step >= 0.0001f) || slots <= 0)
        return 0;
    // A scratch emission: the system's own accumulator and generator are put back afterwards.
    const ParticleSystemEmissionState savedState = m_State->emissionState;
    const Rand savedRandom = m_Emission.GetRandom();
    size_t n = m_Particles->array_size();
    size_t sum = 0;
    float remaining = dt, t0 = m_State->time;
    const float duration = readOnly.lengthInSec;
    // Counted in whole steps: past float precision (a long Simulate) taking a step off no longer
    // changes what remains. Once the buffer is full nothing more is learnt, and a system that emits
    // nothing over many steps is taken to emit nothing in the rest of the frame.
    const double steps = std::floor((double)dt / (double)step);
    const uint32_t limit = (uint32_t)std::min(steps, (double)kMaxSubEmitterEstimateSteps);
    for (uint32_t k = 1; k <= limit; ++k)
    {
        remaining = (float)((double)dt - (double)k * (double)step);
        float t1 = t0 + (dt - remaining);
        float length = step;
        if (readOnly.looping)
            t1 = std::fmod(t1, duration);
        else
        {
            t1 = std::min(t1, duration);
            length = t1 - t0;
        }
        unsigned spread = 0;
        n += EmitFromModules(t0, t1, length, spread);
        sum += n;
        if ((size_t)slots * sum >= kMaxSubEmitterCommands)
            break;
        t0 = t1;
    }
    m_State->emissionState = savedState;
    m_Emission.GetRandom() = savedRandom;
    return (int)std::min((size_t)slots * (sum + n + 5), (size_t)kMaxSubEmitterCommands);
}

void ParticleSystem::RecordEmit(ParticleSystemEmissionState& emission, ParticleSystemSubEmitterData& data, int kind, int slot,
                                size_t index, float t, float dt, float duration)
{
    if (Object::IDToPointer(data.emitterID) != data.emitter)
        return;
    const ParticleSystemParticles& p = *m_Particles;
    Vector3f position = p.position.Get(index);
    Vector3f velocity = p.velocity.Get(index) + p.animatedVelocity.Get(index);
    if (m_ReadOnlyState->useLocalSpace)
    {
        position = m_State->localToWorld.MultiplyPoint3(position);
        velocity = m_State->localToWorld.MultiplyVector3(velocity);
    }
    SubEmitterEmitCommand command;
    command.emissionState = ParticleSystemEmissionState();
    command.position = position;
    command.velocity = velocity;
    command.kind = kind;
    command.slot = slot;
    command.spread = 0;
    command.deltaTime = dt;
    command.time = t;
    command.timeAlive = 0.0f;
    if (kind == 0)
    {
        unsigned total = 0, spread = 0;
        EmissionModule::Emit(emission, total, spread, data.emitter->GetEmissionModule().GetRandom(), data.emission, velocity,
                             std::max(t - dt, 0.0f), t, dt, duration);
        command.emissionState = emission;
        command.count = total;
        command.spread = spread;
    }
    else
    {
        // Only what the emitter's first burst asks for; the rate plays no part.
        command.count = BurstCount(*data.emitter);
        command.emissionState = emission;
    }
    if (command.count == 0 || m_SubEmitterCommands.size() >= m_SubEmitterCommandCapacity)
        return;
    m_SubEmitterCommands.push_back(command);
}

void ParticleSystem::UpdateBirthSubEmitters(size_t from, size_t to, float dt)
{
    ParticleSystemParticles& p = *m_Particles;
    for (size_t i = 0; i < m_BirthSubEmitters.size() && i < (size_t)p.numEmitAccumulators; ++i)
    {
        ParticleSystemSubEmitterData& data = m_BirthSubEmitters[i];
        for (size_t q = from; q < to; ++q)
        {
            const float t = p.agePercent[q] * 0.01f / p.invStartLifetime[q] - data.startDelay;
            if (!(t >= 0.0f && t < data.duration))
                continue;
            ParticleSystemEmissionState emission;
            emission.m_ToEmitAccumulator = p.emitAccumulator[i][q];
            emission.m_EmitInterval = 0.0f;
            RecordEmit(emission, data, 0, (int)i, q, t, dt, data.duration);
            p.emitAccumulator[i][q] = emission.m_ToEmitAccumulator;
        }
    }
}

void ParticleSystem::PlaybackSubEmitterCommandBuffer()
{
    if (m_SubEmitterCommands.empty())
        return;
    // The emitters as they are now: a slot changed since the recording is skipped by index.
    ParticleSystem* emitters[3][2] = {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
    int counts[3] = {0, 0, 0};
    counts[0] = m_Sub->GetSubEmitterPtrsBirth(emitters[0], this);
    counts[1] = m_Sub->GetSubEmitterPtrsCollision(emitters[1], this);
    counts[2] = m_Sub->GetSubEmitterPtrsDeath(emitters[2], this);
    // Emitting may run other code that records again: play a copy.
    dynamic_array<SubEmitterEmitCommand> commands(kMemTempAlloc);
    commands.swap(m_SubEmitterCommands);
    for (const SubEmitterEmitCommand& command : commands)
    {
        if (command.kind < 0 || command.kind > 2 || command.slot < 0 || command.slot >= counts[command.kind])
            continue;
        if (ParticleSystem* emitter = emitters[command.kind][command.slot])
            emitter->EmitSubEmitterCommand(command);
    }
    m_SubEmitterCommands.clear();
}

void ParticleSystem::EmitSubEmitterCommand(const SubEmitterEmitCommand& command)
{
    if (command.count == 0)
        return;
    ParticleSystemState& state = *m_State;
    const float speed = Magnitude(command.velocity);
    const Vector3f direction = speed > Vector3f::epsilon ? command.velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    const float h = std::fabs(direction.z);
    const Vector3f up = Vector3f(0.0f, 0.0f, 1.0f) * (1.0f - h) + Vector3f(0.0f, 1.0f, 0.0f) * h;
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (!LookRotationToQuaternion(direction, up, &rotation))
        rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix4x4f matrix;
    matrix.SetTR(command.position, rotation);
    Vector3f velocity = command.velocity;
    if (m_ReadOnlyState->useLocalSpace)
    {
        matrix = state.worldToLocal * matrix;
        velocity = state.worldToLocal.MultiplyVector3(velocity);
    }
    float time = command.time;
    if (m_ReadOnlyState->looping && m_ReadOnlyState->lengthInSec > 0.0f)
        time = std::fmod(time, m_ReadOnlyState->lengthInSec);
    const bool wasEmpty = m_Particles->array_size() == 0;
    const size_t oldCount = m_Particles->array_size();
    size_t start = 0, newCount = 0;
    const size_t aligned = AddNewParticles(command.count, start, newCount);
    if (newCount == 0)
    {
        m_Particles->array_resize(oldCount);
        return;
    }
    const ParticleSystemPlayerServices* services = GetParticleSystemPlayerServices();
    const float fixedDt = services != nullptr ? services->getFixedDeltaTime() : 0.0f;
    // New particles that die at birth or in their catch-up emit this system's own sub-emitters.
    // Outside its frame (before its preparation, or after its finish) nothing holds those records:
    // they are made for this emission, and what they record is played back at its end.
    static int s_Depth = 0;
    const bool ownFrame = m_SubEmitterCommandCapacity != 0;
    const bool ownRecords = !ownFrame && m_Sub->GetEnabled() && s_Depth < kMaxSubEmitterLifeTimeDepth;
    if (ownRecords)
    {
        const int slots = SetupSubEmitters();
        if (!m_BirthSubEmitters.empty())
            m_Particles->SetUsesEmitAccumulator((int)std::min<size_t>(m_BirthSubEmitters.size(), 2));
        const double steps = fixedDt > 0.0001f ? std::min(std::floor((double)command.timeAlive / fixedDt), 1024.0) : 0.0;
        m_SubEmitterCommands.clear();
        m_SubEmitterCommandCapacity =
            (size_t)std::min((double)slots * ((double)newCount * (steps + 1.0) + 5.0), (double)kMaxSubEmitterCommands);
        m_SubEmitterCommands.reserve(m_SubEmitterCommandCapacity);
    }
    StartModules(aligned, newCount, command.deltaTime, time, command.spread, 0.0f, command.emissionState, velocity, matrix);
    if (wasEmpty)
    {
        KeepUpdating();
        state.stopEmitting = true;
    }
    if (fixedDt > 0.0001f && command.timeAlive >= fixedDt)
    {
        // The catch-up steps see the new particles alone: a slot that rounds the block up to four
        // dying in them would be counted as one of them.
        m_Particles->array_resize(aligned + newCount);
        float alive = command.timeAlive;
        // The new particles catch up with the time since they were recorded.
        while (alive >= fixedDt && newCount != 0)
        {
            const size_t before = m_Particles->array_size();
            UpdateModulesIncremental(aligned, fixedDt);
            newCount -= std::min(newCount, before - m_Particles->array_size());
            alive -= fixedDt;
        }
    }
    CopyParticlesToUnalignedDst(aligned, oldCount, newCount);
    if (ownRecords)
    {
        ++s_Depth;
        PlaybackSubEmitterCommandBuffer();
        --s_Depth;
        ReleaseSubEmitters();
        m_SubEmitterCommandCapacity = 0;
    }
}
