/*
 * Gives new particles their start values, adds gravity at every step, and keeps the module's
 * settings in range. Start fills slots the caller has already made, while GenerateProcedural
 * rebuilds one recorded emission and appends the particles that are still alive. Both draw from
 * the shared m_Random, so the number and order of draws decide which values a particle gets. Both
 * also store a seed per particle, from which later code derives further random values without
 * touching that generator. Neither applies the start speed: they leave the emitter's z direction
 * as velocity. Update then works on a range of those particles, using GetGravity.
 */
#include "Runtime/Particles/Modules/InitialModule.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

const Vector3f kParticleSystemDefaultGravity(0.0f, -9.81f, 0.0f);
const char* const kParticleSystemStrippedPhysicsMessage =
    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for gravity. "
    "Disable stripping in Player Settings to fix this.";

namespace
{
// Set by the first GetGravity call that needs gravity and finds no physics. Two threads may both
// pass the plain load there, but the exchange returns false to just one of them, so one message is
// written.
std::atomic<bool> gGravityMessageGiven(false);

float ClampRange(float value, float lo, float hi)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also returns lo.
    // A NaN lifetime therefore becomes 0.05 in CheckConsistency instead of passing through.
    if (!(value >= lo))
        return lo;
    return value > hi ? hi : value;
}
} // namespace

void ResetParticleSystemGravityMessage()
{
    gGravityMessageGiven = false;
}

InitialModule::InitialModule()
    : ParticleSystemModule(true), m_RandomizeRotationDirection(0.0f), m_GravityModifier(0.0f), m_InheritVelocity(0.0f),
      m_MaxNumParticles(1000), m_Size3D(false), m_Rotation3D(false)
{
    m_Lifetime.SetScalar(5.0f);
    m_Speed.SetScalar(5.0f);
    m_Size.SetScalar(1.0f);
    m_SizeY.SetScalar(1.0f);
    m_SizeZ.SetScalar(1.0f);
    m_RotationX.SetScalar(0.0f);
    m_RotationY.SetScalar(0.0f);
    m_Rotation.SetScalar(0.0f);
}

// The caller must have grown the arrays already: the range ends at array_size() and nothing here
// resizes, which also keeps the raw pointers below valid. m_Speed is not read, so velocity leaves
// here as a unit direction, or as zero.
void InitialModule::Start(const ParticleSystemReadOnlyState& readOnly, ParticleSystemParticles& particles,
                          const Matrix4x4f& emitterMatrix, size_t fromIndex, float t)
{
    // Curves and gradients are evaluated at the fraction of the system's length that has passed: t
    // = 2.5 with a length of 5 gives 0.5. The length must not be zero.
    const float w = t / readOnly.lengthInSec;
    const Vector3f origin = emitterMatrix.GetPosition();
    Vector3f direction = emitterMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const float length = Magnitude(direction);
    // Dividing by the length takes out any scale in the emitter matrix. A matrix that flattens the
    // z axis gives a zero direction instead of a division by almost nothing.
    direction = length > Vector3f::epsilon ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
    const size_t count = particles.array_size();
    // The generator and the arrays as locals: the colour's byte stores may alias anything reached
    // through a pointer, and would make each of them load and store again every particle. Two
    // passes: the drawn values, then the fixed ones (one pass over all twenty arrays has more
    // pointers than registers).
    Rand random = m_Random;
    float *inverseLife = particles.invStartLifetime.data(), *size = particles.sizeX.data(), *turn = particles.rotation.z.data();
    uint32_t* seeds = particles.randomSeed.data();
    ColorRGBA32* colors = particles.color.data();
    const float randomizeRotation = m_RandomizeRotationDirection;
    // Four stores a round, which the compiler makes one (a plain loop of unknown length stays scalar).
    const auto fill = [fromIndex, count](dynamic_array<float>& array, float value) {
        float* data = array.data();
        size_t q = fromIndex;
        // Testing q + 4 <= count avoids count - 4, which would wrap around for counts below four
        // because size_t is unsigned. From 10 to 16, this loop writes 10 to 13 and the next one 14
        // and 15.
        for (; q + 4 <= count; q += 4)
        {
            data[q] = value;
            data[q + 1] = value;
            data[q + 2] = value;
            data[q + 3] = value;
        }
        for (; q < count; ++q)
            data[q] = value;
    };
    const bool threeD = particles.uses3DSize || particles.uses3DRotation;
    // The short loop writes one size and one rotation axis, so 3D arrays rule it out as much as a
    // varying curve or gradient does.
    const bool constantStart = !threeD && m_Color.minMaxState == kMMGColor && m_Lifetime.GetMinMaxState() == kMMCScalar &&
                               m_Size.GetMinMaxState() == kMMCScalar && m_Rotation.GetMinMaxState() == kMMCScalar;
    if (constantStart)
    {
        // Constant start values (the usual case): the same values for every particle, and the first
        // four draws only advance the generator.
        const ColorRGBA32 colour = m_Color.maxColor;
        // The floor keeps the reciprocal finite: a lifetime of 0 is taken as 0.00001 seconds, an
        // inverse of about 100000.
        const float inverse = 1.0f / std::max(m_Lifetime.GetScalar(), 1e-5f);
        const float startSize = std::max(m_Size.GetScalar(), 0.0f);
        const float startRotation = m_Rotation.GetScalar();
        // The generator's draws form one chain, each waiting on the last; everything else a
        // particle needs is independent of it and fills the time between draws.
        uint32_t colourWord;
        std::memcpy(&colourWord, &colour, sizeof(colourWord));
        for (size_t q = fromIndex; q < count; ++q)
        {
            // These four stand for the colour, size, lifetime and rotation draws of the other
            // branch. Dropping one would change the seeds of this and all later particles,
            // depending on whether the curves are constant.
            random.Get();
            random.Get();
            random.Get();
            random.Get();
            const uint32_t seed = random.Get();
            // The direction comes from a throwaway generator seeded from the particle's own seed,
            // so it costs no draw from the main sequence.
            Rand sign(seed + kParticleSystemRotationDirectionRandomOffset);
            // m_RandomizeRotationDirection is the threshold for turning the other way: at 0.25, a
            // draw of 0.2 gives -1 and a draw of 0.6 gives 1.
            const float s = sign.GetFloat() > randomizeRotation ? 1.0f : -1.0f;
            seeds[q] = seed;
            turn[q] = startRotation * s;
            inverseLife[q] = inverse;
            size[q] = startSize;
            std::memcpy(colors + q, &colourWord, sizeof(colourWord)); // one word store
        }
    }
    else
        for (size_t q = fromIndex; q < count; ++q)
        {
            // The order of the draws is part of the result: colour, size, lifetime, rotation, then
            // seed. GenerateProcedural draws in the same order.
            const uint32_t g = random.Get();
            const float rSize = random.GetFloat();
            const float rLife = random.GetFloat();
            const float rRot = random.GetFloat();
            // The gradient takes a random byte, cut from bits 15 to 22 of the first draw: g =
            // 0x18000 gives 3.
            const ColorRGBA32 colour = Evaluate(m_Color, w, (g >> 15) & 0xFFu);
            const float lifetime = std::max(Evaluate(m_Lifetime, w, rLife), 1e-5f);
            const uint32_t seed = random.Get();
            Rand sign(seed + kParticleSystemRotationDirectionRandomOffset);
            const float s = sign.GetFloat() > randomizeRotation ? 1.0f : -1.0f;
            seeds[q] = seed;
            inverseLife[q] = 1.0f / lifetime;
            size[q] = std::max(Evaluate(m_Size, w, rSize), 0.0f);
            turn[q] = Evaluate(m_Rotation, w, rRot) * s;
            colors[q] = colour;
            // uses3DSize tells whether the y and z arrays are in use, m_Size3D whether they have
            // curves of their own. All axes share rSize, so a random pick between two curves falls
            // at the same point on each axis.
            if (particles.uses3DSize)
            {
                // Without 3D start sizes y and z are the particle's x.
                particles.sizeY[q] = m_Size3D ? std::max(Evaluate(m_SizeY, w, rSize), 0.0f) : size[q];
                particles.sizeZ[q] = m_Size3D ? std::max(Evaluate(m_SizeZ, w, rSize), 0.0f) : size[q];
            }
            if (particles.uses3DRotation)
            {
                // Unlike size, a missing 3D start rotation leaves x and y at zero and does not
                // copy z. The sign s turns all three axes together.
                particles.rotation.x[q] = m_Rotation3D ? Evaluate(m_RotationX, w, rRot) * s : 0.0f;
                particles.rotation.y[q] = m_Rotation3D ? Evaluate(m_RotationY, w, rRot) * s : 0.0f;
            }
        }
    const auto fill3 = [&fill](ParticleSystemVector3Array& array, const Vector3f& value) {
        fill(array.x, value.x);
        fill(array.y, value.y);
        fill(array.z, value.z);
    };
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    // From here on come the values that do not depend on a draw. Optional arrays are touched only
    // when their flag says they are in use.
    fill3(particles.position, origin);
    fill3(particles.velocity, direction);
    fill3(particles.animatedVelocity, zero);
    if (particles.usesInitialVelocity)
        fill3(particles.initialVelocity, zero);
    if (particles.usesRotationalSpeed)
    {
        fill(particles.angularVelocity.z, 0.0f);
        if (particles.uses3DRotation)
        {
            fill(particles.angularVelocity.x, 0.0f);
            fill(particles.angularVelocity.y, 0.0f);
        }
    }
    if (particles.usesAxisOfRotation)
        fill3(particles.axisOfRotation, Vector3f(0.0f, 0.0f, 1.0f));
    for (int k = 0; k < particles.numEmitAccumulators; ++k)
        fill(particles.emitAccumulator[k], 0.0f);
    if (particles.usesTriggerEvents)
        for (size_t q = fromIndex; q < count; ++q)
            particles.triggerEvents.SetBit(q, false);
    fill(particles.agePercent, 0.0f);
    // The local copy has to go back, or the next Start would repeat the same draws and make the
    // same particles.
    m_Random = random;
}

// Draws straight from m_Random, so emissions replayed from the same generator state and in the
// same order give the same particles.
void InitialModule::GenerateProcedural(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                                       ParticleSystemParticles& particles, const ParticleSystemEmitReplay& replay)
{
    // In local space the particles are relative to the emitter, so the identity puts them at the
    // origin, heading along (0, 0, 1).
    const Matrix4x4f& matrix = readOnly.useLocalSpace ? Matrix4x4f::identity : state.localToWorld;
    const Vector3f origin = matrix.GetPosition();
    const Vector3f direction = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const float w = replay.emissionTime / readOnly.lengthInSec;
    const float randomizeRotation = m_RandomizeRotationDirection;
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    size_t q = particles.array_size();
    // Makes room for the case where all of them live; q moves on only past living ones and the
    // last resize cuts the rest. With 10 held, 5 replayed and 2 dead, the size goes to 15 and ends
    // at 13.
    particles.array_resize(q + replay.particleCount);
    for (uint32_t i = 0; i < replay.particleCount; ++i)
    {
        const uint32_t g = m_Random.Get();
        const float rSize = m_Random.GetFloat();
        const float rLife = m_Random.GetFloat();
        const float rRot = m_Random.GetFloat();
        // The floor is 0 here, not the 1e-5 of Start: with an age of zero or more, a zero lifetime
        // leaves nothing remaining and is skipped before the divisions below.
        const float lifetime = std::max(Evaluate(m_Lifetime, w, rLife), 0.0f);
        float age = replay.age;
        // The first spreadCount particles were emitted at intervals and so differ in age; the
        // others share replay.age. With age 1, accumulator 0.5 and interval 0.1, particle 0 is
        // 1.05 old and particle 1 is 1.15.
        if (i < replay.spreadCount)
            age += ((float)i + replay.toEmitAccumulator) * replay.emitIntervalTimesStep;
        const float remaining = lifetime - age;
        // Dead by now: never made, though its draws are spent all the same.
        if (!(remaining > 0.0f))
            continue;
        const uint32_t seed = m_Random.Get();
        Rand sign(seed + kParticleSystemRotationDirectionRandomOffset);
        const float s = sign.GetFloat() > randomizeRotation ? 1.0f : -1.0f;
        particles.randomSeed[q] = seed;
        particles.position.assign(q, origin);
        particles.velocity.assign(q, direction);
        particles.animatedVelocity.assign(q, zero);
        // Age is kept in percent of the lifetime: a lifetime of 4 with 3 remaining gives 25.
        particles.agePercent[q] = (1.0f - remaining / lifetime) * 100.0f;
        particles.invStartLifetime[q] = 1.0f / lifetime;
        const float size = std::max(Evaluate(m_Size, w, rSize), 0.0f);
        particles.sizeX[q] = size;
        if (particles.uses3DSize)
        {
            particles.sizeY[q] = m_Size3D ? std::max(Evaluate(m_SizeY, w, rSize), 0.0f) : size;
            particles.sizeZ[q] = m_Size3D ? std::max(Evaluate(m_SizeZ, w, rSize), 0.0f) : size;
        }
        particles.rotation.z[q] = Evaluate(m_Rotation, w, rRot) * s;
        if (particles.uses3DRotation)
        {
            particles.rotation.x[q] = m_Rotation3D ? Evaluate(m_RotationX, w, rRot) * s : 0.0f;
            particles.rotation.y[q] = m_Rotation3D ? Evaluate(m_RotationY, w, rRot) * s : 0.0f;
        }
        if (particles.usesRotationalSpeed)
        {
            particles.angularVelocity.z[q] = 0.0f;
            if (particles.uses3DRotation)
            {
                particles.angularVelocity.x[q] = 0.0f;
                particles.angularVelocity.y[q] = 0.0f;
            }
        }
        if (particles.usesInitialVelocity)
            particles.initialVelocity.assign(q, state.emitterVelocity);
        particles.color[q] = Evaluate(m_Color, w, (g >> 15) & 0xFFu);
        if (particles.usesAxisOfRotation)
            particles.axisOfRotation.assign(q, Vector3f(0.0f, 0.0f, 1.0f));
        for (int k = 0; k < particles.numEmitAccumulators; ++k)
            particles.emitAccumulator[k][q] = 0.0f;
        if (particles.usesTriggerEvents)
            particles.triggerEvents.SetBit(q, false);
        ++q;
    }
    particles.array_resize(q);
}

// Returns the acceleration in the space the particles are simulated in, with the modifier already
// applied.
Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state) const
{
    // Leaving early skips the physics lookup, and keeps systems that use no gravity from causing
    // the message.
    if (m_GravityModifier == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f gravity = kParticleSystemDefaultGravity;
    if (IPhysics* physics = GetIPhysics())
        gravity = physics->GetGravity();
    // A plain load first: each step of every system with gravity passes here.
    else if (!gGravityMessageGiven.load(std::memory_order_relaxed) && !gGravityMessageGiven.exchange(true))
        DebugStringToFile(kParticleSystemStrippedPhysicsMessage, 0, __FILE__, __LINE__, kLogModeWarning);
    gravity *= m_GravityModifier;
    // Physics gives gravity in world space, but local-space velocities turn with the emitter, so
    // the vector has to be turned into that space before it is added.
    if (readOnly.useLocalSpace)
        gravity = state.worldToLocal.MultiplyVector3(gravity);
    return gravity;
}

// Has to run before anything that adds to animatedVelocity in the same step, because the second
// loop wipes what is there.
void InitialModule::Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                           ParticleSystemParticles& particles, size_t from, size_t to, float dt) const
{
    const Vector3f step = GetGravity(readOnly, state) * dt;
    // Compares squared lengths, so changes in velocity below about 0.0001 are skipped. Gravity
    // 9.81 with modifier 0.001 and dt 0.01 gives 0.0000981 and is not added; dt 0.02 is.
    if (SqrMagnitude(step) > 9.999999e-9f)
        for (size_t q = from; q < to; ++q)
            particles.velocity.increment(q, step);
    for (size_t q = from; q < to; ++q)
        particles.animatedVelocity.assign(q, Vector3f(0.0f, 0.0f, 0.0f));
}

void InitialModule::CheckConsistency()
{
    // A stored lifetime of 0 becomes 0.05. Start keeps its own, much lower floor because it also
    // evaluates curves that vary over time.
    m_Lifetime.SetScalar(ClampRange(m_Lifetime.GetScalar(), 0.05f, 100000.0f));
    m_Speed.SetScalar(ClampRange(m_Speed.GetScalar(), -100000.0f, 100000.0f));
    m_Size.SetScalar(ClampRange(m_Size.GetScalar(), 0.0f, 100000.0f));
    m_SizeY.SetScalar(ClampRange(m_SizeY.GetScalar(), 0.0f, 100000.0f));
    m_SizeZ.SetScalar(ClampRange(m_SizeZ.GetScalar(), 0.0f, 100000.0f));
    m_GravityModifier = ClampRange(m_GravityModifier, -100000.0f, 100000.0f);
    // Passing the field through its own setter applies the capacity limits in one place: -5
    // becomes 0 and 2000000 becomes 1000000.
    SetMaxNumParticles(m_MaxNumParticles);
    m_RandomizeRotationDirection = ClampRange(m_RandomizeRotationDirection, 0.0f, 1.0f);
}
