/*
 * Keeps the list of active emitters, works out how many particles each emits per frame, and places
 * them in or on an ellipsoid or a mesh. UpdateAllParticleSystems walks the list and
 * UpdateParticleSystem runs one emitter: TimedEmit turns rate and time into a count, Emit enlarges
 * the array, and the subclass's SetupParticles fills the new tail, after which animator, collider
 * and renderer follow in that order. Each emitter kind draws from one global generator, so adding,
 * removing or reordering draws changes the particles that follow.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

const char* const kLegacyParticlesReadOutOfBoundsMessage = "Reading out of bounds particles";
const char* const kLegacyParticlesTooManyMessage = "You are assigning more than %d particles";

namespace
{
const float kEmitterTwoPi = 6.28318530717958647692f;

// The active emitters in the order they became active. Emitters leave during their own update,
// so the walk copies the list first.
dynamic_array<ParticleEmitter*>& ActiveEmitters()
{
    static dynamic_array<ParticleEmitter*> emitters(kMemParticles);
    return emitters;
}

// The seeds must agree with those in the reset functions, so that a first run and a run after a
// scene load give the same sequences.
Rand gParticleEmitterRand(5), gEllipsoidEmitterRand(3), gMeshEmitterRand(4), gParticleAnimatorRand(2);

void ResetParticleEmitterRand()
{
    gParticleEmitterRand.SetSeed(5);
}
void ResetEllipsoidEmitterRand()
{
    gEllipsoidEmitterRand.SetSeed(3);
}
void ResetMeshEmitterRand()
{
    gMeshEmitterRand.SetSeed(4);
}

// Without player services or their callback, time stands still: the result is 0 and the frame's
// update does nothing.
float FrameDeltaTime()
{
    const ParticleSystemPlayerServices* services = GetParticleSystemPlayerServices();
    return services != nullptr && services->getDeltaTime != nullptr ? services->getDeltaTime() : 0.0f;
}

// 0.02 s gives 50. Steps too small to divide by give 1, which keeps the inherited velocity finite.
float CalcInvDeltaTime(float dt)
{
    return dt > 1e-5f ? 1.0f / dt : 1.0f;
}

// For energies: negative and NaN become 0, and infinity becomes 1e20, so later sums and powers
// start from a finite number.
float Clamp01e20(float v)
{
    return v < 0.0f || std::isnan(v) ? 0.0f : std::min(v, 1e20f);
}

Vector3f Scaled(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

Vector3f FiniteVectorOrZero(const Vector3f& v)
{
    return Vector3f(std::isfinite(v.x) ? v.x : 0.0f, std::isfinite(v.y) ? v.y : 0.0f, std::isfinite(v.z) ? v.z : 0.0f);
}

// Very short vectors give zero instead of a division by almost nothing. A NaN length fails the
// comparison and gives zero too.
Vector3f SafeNormal(const Vector3f& v)
{
    const float m = Magnitude(v);
    return m > 1e-5f ? v / m : Vector3f(0.0f, 0.0f, 0.0f);
}

// A uniform point inside an ellipsoid of these half-extents.
Vector3f RandomPointInsideEllipsoid(Rand& r, const Vector3f& e)
{
    // A uniform z and a uniform angle give an even spread of directions. The cube root evens out
    // the volume: a draw of 0.125 maps to radius 0.5, because the inner half of the radius holds
    // an eighth of the volume.
    const float z = RangedRandom(r, -1.0f, 1.0f);
    const float angle = RangedRandom(r, 0.0f, kEmitterTwoPi);
    const float s = std::pow(r.GetFloat(), 1.0f / 3.0f);
    const float radius = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vector3f(radius * std::cos(angle) * s * e.x, radius * std::sin(angle) * s * e.y, z * s * e.z);
}

Vector3f RandomBarycentricCoord(Rand& r)
{
    float u = r.GetFloat(), v = r.GetFloat();
    // Points in the far half of the unit square are folded back into the triangle: 0.8 and 0.6
    // become 0.2 and 0.4, leaving 0.4 for the third weight. No weight goes below zero.
    if (u + v > 1.0f)
    {
        u = 1.0f - u;
        v = 1.0f - v;
    }
    return Vector3f(u, v, 1.0f - u - v);
}
} // namespace

Rand& GetParticleEmitterRand()
{
    return gParticleEmitterRand;
}
Rand& GetEllipsoidEmitterRand()
{
    return gEllipsoidEmitterRand;
}
Rand& GetMeshEmitterRand()
{
    return gMeshEmitterRand;
}
Rand& GetParticleAnimatorRand()
{
    return gParticleAnimatorRand;
}
void ResetLegacyParticleGenerators()
{
    gParticleEmitterRand.SetSeed(5);
    gEllipsoidEmitterRand.SetSeed(3);
    gMeshEmitterRand.SetSeed(4);
    gParticleAnimatorRand.SetSeed(2);
}

// ---- the emitter ------------------------------------------------------------------------------------

ParticleEmitter::ParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_MinSize(0.1f), m_MaxSize(0.1f), m_MinEnergy(3.0f), m_MaxEnergy(3.0f), m_MinEmission(50.0f),
      m_MaxEmission(50.0f), m_EmitterVelocityScale(0.05f), m_WorldVelocity(0.0f, 0.0f, 0.0f), m_LocalVelocity(0.0f, 0.0f, 0.0f),
      m_TangentVelocity(0.0f, 0.0f, 0.0f), m_RndVelocity(0.0f, 0.0f, 0.0f), m_UseWorldSpace(true), m_RndRotation(false),
      m_RndAngularVelocity(0.0f), m_AngularVelocity(0.0f), m_OneShot(false), m_EmitterPos(0.0f, 0.0f, 0.0f),
      m_PrevEmitterPos(0.0f, 0.0f, 0.0f), m_Particles(kMemParticles), m_EmissionFrac(0.0f), m_Enabled(true), m_Emit(true),
      m_FirstFrame(true), m_Listed(false)
{
}

ParticleEmitter::~ParticleEmitter()
{
    // The list holds plain pointers, so the emitter must leave it before its memory goes.
    UpdateManagerState(false);
}

void ParticleEmitter::InitializeClass()
{
    GlobalCallbacks::Get().didLoadSceneOnLoadingPath.Register(&ResetParticleEmitterRand);
}
void ParticleEmitter::CleanupClass()
{
    GlobalCallbacks::Get().didLoadSceneOnLoadingPath.Unregister(&ResetParticleEmitterRand);
    ActiveEmitters().clear();
}

size_t ParticleEmitter::GetActiveEmitterCount()
{
    return ActiveEmitters().size();
}

void ParticleEmitter::UpdateAllParticleSystems()
{
    const float dt = FrameDeltaTime();
    // Written as a negation so that a NaN step also returns. Steps under a tenth of a millisecond
    // are skipped.
    if (!(dt >= 1e-4f))
        return;
    // Through instance IDs: an update may destroy other emitters of the list.
    dynamic_array<int> ids(kMemTempAlloc);
    for (ParticleEmitter* emitter : ActiveEmitters())
        ids.push_back(emitter->GetInstanceID());
    // The ID lookup drops emitters destroyed during this walk, and m_Listed drops those that left
    // the list but still exist. Emitters that join meanwhile wait for the next frame.
    for (int id : ids)
        if (ParticleEmitter* emitter = static_cast<ParticleEmitter*>(Object::IDToPointer(id)))
            if (emitter->m_Listed)
                emitter->UpdateParticleSystem(dt);
}

void ParticleEmitter::UpdateManagerState(bool active)
{
    dynamic_array<ParticleEmitter*>& list = ActiveEmitters();
    // Guards both branches: no emitter is pushed twice, and erase is reached only for one that was
    // added.
    if (active == m_Listed)
        return;
    if (active)
        list.push_back(this);
    else
        list.erase(std::find(list.begin(), list.end(), this));
    m_Listed = active;
}

// Starts from the present position, so a move made before waking gives no inherited velocity. A
// one-shot emitter is emptied, because it fires its batch only when it has no particles.
void ParticleEmitter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsActive())
        ResetEmitterPos();
    if (m_OneShot)
        ClearParticles();
    UpdateManagerState(IsActive());
}

void ParticleEmitter::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // After reactivation the animator must see emission switched on again before "emission is off"
    // can count as finished.
    m_PrivateInfo.hadEverEmitOn = false;
    UpdateManagerState(false);
}

Vector3f ParticleEmitter::TransformPosition() const
{
    const GameObject* go = GetGameObjectPtr();
    const Transform* t = go != nullptr ? static_cast<const Transform*>(go->QueryComponentTransform()) : nullptr;
    return t != nullptr ? t->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// With both positions equal, the next emission sees no movement: no streak of particles and no
// inherited speed.
void ParticleEmitter::ResetEmitterPos()
{
    m_EmitterPos = m_UseWorldSpace ? TransformPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_PrevEmitterPos = m_EmitterPos;
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    UpdateManagerState(IsActive());
    // TimedEmit does not follow the transform while emission is off. Without the reset, the whole
    // distance moved in the meantime would count as one frame's travel.
    if (emit)
        ResetEmitterPos();
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.resize_uninitialized(0);
    UpdateManagerState(IsActive());
}

// The steps depend on their order: the info is filled in before the animator reads it, and
// particles are born before the animator step whose time their energy allows for. The renderer
// comes last and sees the final positions.
void ParticleEmitter::UpdateParticleSystem(float dt)
{
    if (!IsActive() || !m_Enabled)
        return;
    m_PrivateInfo.maxEmitterParticleSize = m_MaxSize;
    m_PrivateInfo.maxParticleSize = m_MaxSize;
    m_PrivateInfo.maxEnergy = Clamp01e20(m_MaxEnergy);
    m_PrivateInfo.useWorldSpace = m_UseWorldSpace;
    m_PrivateInfo.isEmitOn = m_Emit;
    if (m_Emit)
        m_PrivateInfo.hadEverEmitOn = true;
    GameObject* go = GetGameObjectPtr();
    ParticleAnimator* animator =
        go != nullptr ? static_cast<ParticleAnimator*>(go->QueryComponentImplementation(kClassID_ParticleAnimator)) : nullptr;
    // A one-shot emitter refills as soon as it is empty. When the animator is ready to destroy the
    // object, emission is held back so that the array stays empty and UpdateAnimator gets to do
    // it.
    if (m_Emit && !(animator != nullptr && m_OneShot && m_Particles.empty() && animator->WillAutoDestructIfNoParticles(m_PrivateInfo)))
        TimedEmit(dt);
    // Taken while the object surely exists; after the collider has run, members may no longer be
    // touched until the ID has been looked up.
    const int id = GetInstanceID();
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_PrivateInfo, dt);
    if (WorldParticleCollider* collider =
            go != nullptr ? static_cast<WorldParticleCollider*>(go->QueryComponentImplementation(kClassID_WorldParticleCollider)) : nullptr)
    {
        collider->UpdateParticleCollider(m_Particles, m_PrivateInfo, dt);
        // Its collision handlers may have destroyed this emitter.
        if (Object::IDToPointer(id) == nullptr)
            return;
    }
    if (ParticleRenderer* renderer =
            go != nullptr ? static_cast<ParticleRenderer*>(go->QueryComponentImplementation(kClassID_ParticleRenderer)) : nullptr)
        renderer->UpdateParticleRenderer();
}

void ParticleEmitter::TimedEmit(float dt)
{
    const float maxEmission = std::isfinite(m_MaxEmission) ? m_MaxEmission : 0.0f;
    const float maxEnergy = std::isfinite(m_MaxEnergy) ? m_MaxEnergy : 0.0f;
    const float limit = (float)kLegacyParticleLimit;
    // The most particles that can be alive at once: 50 per second living 3 s give 150. The stream
    // rounds up, so 1.25 becomes 2, while a one-shot batch rounds to the nearest. A non-finite
    // maximum counts as 0 and emits nothing.
    const unsigned cap = m_OneShot ? (unsigned)(std::max(0.0f, std::min(maxEmission, limit)) + 0.5f)
                                   : (unsigned)(std::max(0.0f, std::min(maxEmission * maxEnergy, limit)) + 0.99999994f);
    // Reserving the full cap at once avoids growing the array again and again while the stream
    // builds up.
    if (m_Particles.capacity() < cap)
        m_Particles.reserve(cap);
    // Drawn on each call, even when nothing will be emitted, so the sequence does not depend on
    // the outcome. A draw of 0 gives the maximum rate.
    const float r = gParticleEmitterRand.GetFloat();
    float rate = (1.0f - r) * maxEmission + r * m_MinEmission;
    // Catches NaN as well as negative rates, before the conversions to unsigned below.
    if (!(rate > 0.0f))
        rate = 0.0f;
    rate = std::min((float)cap, rate);
    unsigned n = 0;
    if (!m_OneShot)
    {
        // A script's step may be negative, NaN or huge: no integer holds those counts.
        const float acc = m_EmissionFrac + rate * dt;
        if (!(acc > 0.0f))
            m_EmissionFrac = 0.0f;
        else if (acc >= (float)kLegacyParticleLimit)
        {
            n = cap;
            m_EmissionFrac = 0.0f;
        }
        else
        {
            // The remainder carries over: 50 per second for 0.03 s plus 0.25 owed makes 1.75, so
            // one particle now and 0.75 kept. Without it, a rate below one particle per frame
            // would never emit.
            n = (unsigned)acc;
            m_EmissionFrac = acc - (float)n;
        }
    }
    else if (m_Particles.empty())
        n = (unsigned)(rate + 0.5f);
    // The array can already exceed the cap, for instance after a script added particles or the
    // settings were lowered. The comparison keeps the unsigned subtraction from wrapping.
    const unsigned room = cap > m_Particles.size() ? cap - (unsigned)m_Particles.size() : 0u;
    n = std::min(n, room);
    // Advances the positions even when n is 0, so that the path between them covers one frame and
    // not the time since the last particle.
    if (m_UseWorldSpace)
    {
        m_PrevEmitterPos = m_EmitterPos;
        m_EmitterPos = TransformPosition();
    }
    else
        m_PrevEmitterPos = m_EmitterPos = Vector3f(0.0f, 0.0f, 0.0f);
    if (n > 0)
        Emit(n, CalcInvDeltaTime(dt));
}

void ParticleEmitter::Emit(unsigned count, float invDeltaTime)
{
    if (count == 0)
        return;
    // Before the first emission the stored position may be out of date, and the jump from there to
    // the transform would throw the first particles far off.
    if (m_FirstFrame)
    {
        ResetEmitterPos();
        m_FirstFrame = false;
    }
    const size_t old = m_Particles.size();
    // Cuts the batch at the limit: 16200 live and 100 requested end at 16250. A full array returns
    // before any random draw is taken.
    const size_t newSize = std::min<size_t>(old + count, kLegacyParticleLimit);
    if (newSize == old)
        return;
    m_Particles.resize_initialized(newSize, LegacyParticle());
    Vector3f offset;
    Matrix3x3f rotation;
    CalcOffsets(offset, rotation, invDeltaTime);
    SetupParticles(m_Particles, offset, rotation, (int)old);
}

void ParticleEmitter::Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy, const ColorRGBA32& color,
                           float rotation, float angularVelocity)
{
    if (m_Particles.size() >= (size_t)kLegacyParticleLimit)
        return;
    LegacyParticle p;
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.rotation = rotation / 360.0f * kEmitterTwoPi;
    p.angularVelocity = angularVelocity / 360.0f * kEmitterTwoPi;
    // A script's particle gets its energy exactly as given, without the allowance for the current
    // frame that InitParticleEnergy adds.
    p.energy = p.startEnergy = energy;
    p.color = color;
    m_Particles.push_back(p);
    // Widens the bounds at once, since the animator recomputes them only in its next step.
    m_PrivateInfo.aabb.Encapsulate(position);
    UpdateManagerState(IsActive());
}

void ParticleEmitter::CalcOffsets(Vector3f& velocityOffset, Matrix3x3f& rotation, float invDeltaTime)
{
    const GameObject* go = GetGameObjectPtr();
    const Transform* t = go != nullptr ? static_cast<const Transform*>(go->QueryComponentTransform()) : nullptr;
    if (m_UseWorldSpace)
    {
        m_EmitterPos = TransformPosition();
        if (t != nullptr)
            QuaternionToMatrix(t->GetRotation(), rotation);
        else
            rotation.SetIdentity();
        // The emitter's own speed is its movement times the inverse step: 0.2 units in 0.02 s is
        // 10 per second, of which the default scale of 0.05 passes on 0.5.
        velocityOffset = rotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                         (m_EmitterPos - m_PrevEmitterPos) * invDeltaTime * m_EmitterVelocityScale;
    }
    else
    {
        // Particles live in the emitter's own space, so offsets need no rotation, the world
        // velocity is turned into that space, and the emitter's movement adds nothing.
        rotation.SetIdentity();
        velocityOffset = m_LocalVelocity + (t != nullptr ? t->InverseTransformDirection(m_WorldVelocity) : m_WorldVelocity);
    }
}

void ParticleEmitter::InitParticleEnergy(Rand& r, LegacyParticle& p, float dt) const
{
    const float f = r.GetFloat();
    // A draw of 0 gives the maximum energy, a draw of 1 the minimum.
    const float e = Clamp01e20((1.0f - f) * m_MaxEnergy + f * m_MinEnergy);
    p.startEnergy = e;
    // The animator subtracts this frame's time before the particle is seen.
    p.energy = e + dt + 0.001f;
}

void ParticleEmitter::InitParticleLook(Rand& r, LegacyParticle& p) const
{
    // The rotation draw is taken only when random rotation is on, so this setting shifts the draws
    // that follow. The spin draw is taken either way.
    p.rotation = m_RndRotation ? RangedRandom(r, 0.0f, kEmitterTwoPi) : 0.0f;
    p.angularVelocity = (m_AngularVelocity + RangedRandom(r, -m_RndAngularVelocity, m_RndAngularVelocity)) / 360.0f * kEmitterTwoPi;
}

bool ParticleEmitter::ReadParticles(SimpleParticle* out, int start, int count) const
{
    // Negative values are turned away first, so the casts are exact and the sum is made in size_t,
    // where two ints cannot overflow. An empty range right at the end passes.
    if (start < 0 || count < 0 || (size_t)start + (size_t)count > m_Particles.size())
    {
        DebugStringToFile(kLegacyParticlesReadOutOfBoundsMessage, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    const float toDegrees = 0.5f / 3.14159265358979f * 360.0f;
    for (int i = 0; i < count; ++i)
    {
        const LegacyParticle& p = m_Particles[(size_t)(start + i)];
        SimpleParticle& s = out[i];
        s.position = p.position;
        s.velocity = p.velocity;
        s.size = p.size;
        s.rotation = p.rotation * toDegrees;
        s.angularVelocity = p.angularVelocity * toDegrees;
        s.energy = p.energy;
        s.startEnergy = p.startEnergy;
        s.color = ColorRGBAf(p.color.r / 255.0f, p.color.g / 255.0f, p.color.b / 255.0f, p.color.a / 255.0f);
    }
    return true;
}

// Replaces the whole array with the script's records, packing those with energy to the front. Too
// many records are logged and cut to the limit; a negative count clears the array.
void ParticleEmitter::WriteParticles(const SimpleParticle* in, int count)
{
    if (count > kLegacyParticleLimit)
    {
        DebugStringToFile(Format(kLegacyParticlesTooManyMessage, (int)kLegacyParticleLimit).c_str(), 0, __FILE__, __LINE__, kLogModeError,
                          GetInstanceID());
        count = kLegacyParticleLimit;
    }
    if (count < 0)
        count = 0;
    m_PrivateInfo.aabb.Init();
    m_Particles.resize_initialized((size_t)count, LegacyParticle());
    size_t kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const SimpleParticle& s = in[i];
        // Points at the next free slot rather than slot i. If records 0 and 2 of three have
        // energy, record 2 overwrites the slot that record 1 used, and the array ends with two
        // entries.
        LegacyParticle& p = m_Particles[kept];
        // Non-finite values would spread into the bounds and every later step: they become 0.
        p.position = FiniteVectorOrZero(s.position);
        m_PrivateInfo.aabb.Encapsulate(p.position);
        p.velocity = FiniteVectorOrZero(s.velocity);
        p.size = std::isfinite(s.size) ? s.size : 0.0f;
        p.rotation = s.rotation / 360.0f * kEmitterTwoPi;
        p.angularVelocity = s.angularVelocity / 360.0f * kEmitterTwoPi;
        p.energy = s.energy;
        // Never below energy, so the animator's colour position does not start beyond the first
        // key.
        p.startEnergy = std::max(s.startEnergy, s.energy);
        p.color = ColorRGBA32(s.color);
        // A record without energy takes no slot (NaN has none either).
        if (s.energy > 0.0f)
            ++kept;
    }
    m_Particles.resize_uninitialized(kept);
}

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Data stored as version 1 takes the conversion below, where a scale of 2 becomes 0.05.
    // Another change of meaning needs a new version number and its own branch.
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_Emit, "m_Emit");
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize");
    transfer.Transfer(m_MaxSize, "maxSize");
    transfer.Transfer(m_MinEnergy, "minEnergy");
    transfer.Transfer(m_MaxEnergy, "maxEnergy");
    transfer.Transfer(m_MinEmission, "minEmission");
    transfer.Transfer(m_MaxEmission, "maxEmission");
    transfer.Transfer(m_WorldVelocity, "worldVelocity");
    transfer.Transfer(m_LocalVelocity, "localVelocity");
    transfer.Transfer(m_RndVelocity, "rndVelocity");
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    // The first stored form kept the scale 40 times larger.
    if (transfer.IsOldVersion(1))
        m_EmitterVelocityScale /= 40.0f;
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity");
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity");
    transfer.Transfer(m_RndRotation, "rndRotation");
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}

// ---- the ellipsoid emitter ----------------------------------------------------------------------------

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Ellipsoid(1.0f, 1.0f, 1.0f), m_MinEmitterRange(0.0f)
{
}

void EllipsoidParticleEmitter::InitializeClass()
{
    GlobalCallbacks::Get().didLoadSceneOnLoadingPath.Register(&ResetEllipsoidEmitterRand);
}
void EllipsoidParticleEmitter::CleanupClass()
{
    GlobalCallbacks::Get().didLoadSceneOnLoadingPath.Unregister(&ResetEllipsoidEmitterRand);
}

// Fills the new tail with particles on or inside the ellipsoid. The draws run in a fixed order per
// particle (energy, path, position, velocity, look, size), and moving one changes all that follow
// it.
void EllipsoidParticleEmitter::SetupParticles(LegacyParticleArray& particles, const Vector3f& V, const Matrix3x3f& R, int first)
{
    Rand& r = gEllipsoidEmitterRand;
    const float dt = FrameDeltaTime();
    for (size_t i = (size_t)first; i < particles.size(); ++i)
    {
        LegacyParticle& p = particles[i];
        InitParticleEnergy(r, p, dt);
        // A random share of one step's travel, plus a random point on the emitter's path, spreads
        // births over the frame; otherwise a fast emitter would leave separate clumps.
        p.position = m_PrevEmitterPos + V * RangedRandom(r, 0.0f, dt);
        p.position += (m_EmitterPos - m_PrevEmitterPos) * r.GetFloat();
        const Vector3f u = RandomUnitVector(r);
        // The cube root spreads points evenly through the volume rather than crowding them at the
        // centre. The range setting applies before the root, so 0.125 means half the radius.
        const Vector3f o = Scaled(u, m_Ellipsoid) * std::pow(RangedRandom(r, m_MinEmitterRange, 1.0f), 0.33333334f);
        p.position += R.MultiplyVector3(o);
        p.velocity = V;
        const Vector3f u2 = RandomUnitVector(r);
        // The same cube root for the random velocity, making its ellipsoid evenly filled.
        const float c = std::pow(r.GetFloat(), 1.0f / 3.0f);
        p.velocity += R.MultiplyVector3(Scaled(u2, m_RndVelocity) * c);
        InitParticleLook(r, p);
        // Level and at right angles to the offset, so x of the tangent velocity swirls particles
        // around the vertical axis. A point straight above or below the centre gives zero here.
        const Vector3f a = SafeNormal(Vector3f(o.z, 0.0f, -o.x));
        const Vector3f b = SafeNormal(Vector3f(o.x, 0.0f, -o.y));
        const Vector3f n = SafeNormal(o);
        p.velocity += R.MultiplyVector3(a * m_TangentVelocity.x);
        p.velocity += R.MultiplyVector3(b * m_TangentVelocity.y);
        // The z component pushes along the offset itself: outward when positive, inward when
        // negative.
        p.velocity += R.MultiplyVector3(n * m_TangentVelocity.z);
        p.color = ColorRGBA32(255, 255, 255, 255);
        p.size = RangedRandom(r, m_MinSize, m_MaxSize);
        m_PrivateInfo.aabb.Encapsulate(p.position);
    }
}

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", (TransferMetaFlags)0x200000);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

// ---- the mesh emitter ---------------------------------------------------------------------------------

MeshParticleEmitter::MeshParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_InterpolateTriangles(false), m_Systematic(false), m_MinNormalVelocity(0.0f), m_MaxNormalVelocity(0.0f),
      m_VertexIndex(0)
{
}

void MeshParticleEmitter::InitializeClass()
{
    GlobalCallbacks::Get().didLoadSceneOnLoadingPath.Register(&ResetMeshEmitterRand);
}
void MeshParticleEmitter::CleanupClass()
{
    GlobalCallbacks::Get().didLoadSceneOnLoadingPath.Unregister(&ResetMeshEmitterRand);
}

void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = m_MaxNormalVelocity = 0.0f;
}

namespace
{
// What one mesh spawn needs: the emitter's frame and the mesh's streams (positions may be null:
// the mesh origin).
struct MeshSpawn
{
    Vector3f velocityOffset;
    Matrix3x3f rotation;
    Vector3f scale;
    float dt;
    // These pointers borrow from vectors local to SetupParticles and are valid only during that
    // call.
    const Vector3f* positions;
    const Vector3f* normals;
    size_t vertexCount;
};

// Everything after the energy: the point scaled into the emitter's frame, the normal kept
// perpendicular to the scaled surface.
void MeshParticleEmitterSetup(MeshParticleEmitter& e, const MeshSpawn& s, const Vector3f& point, const Vector3f* normal,
                              LegacyParticle& p, const Vector3f& prev, const Vector3f& now)
{
    Rand& r = GetMeshEmitterRand();
    // The rotation matrix carries no scale, so the transform's scale is applied first, in the
    // mesh's own axes.
    const Vector3f v = Scaled(point, s.scale);
    Vector3f n(0.0f, 0.0f, 0.0f);
    if (normal != nullptr)
    {
        // Normals take the inverse scale. Stretching x by 2 turns (0.71, 0.71, 0) into (0.35,
        // 0.71, 0), about (0.45, 0.89, 0) after normalising, still perpendicular to the stretched
        // surface. A flattened axis contributes 0 instead of dividing by zero.
        const Vector3f inv(s.scale.x != 0.0f ? normal->x / s.scale.x : 0.0f, s.scale.y != 0.0f ? normal->y / s.scale.y : 0.0f,
                           s.scale.z != 0.0f ? normal->z / s.scale.z : 0.0f);
        n = SafeNormal(s.rotation.MultiplyVector3(inv));
    }
    p.position = prev + s.velocityOffset * RangedRandom(r, 0.0f, s.dt);
    p.position += (now - prev) * r.GetFloat();
    p.position += s.rotation.MultiplyVector3(v);
    // Without normals n is zero and the draw has no effect, but it is still taken, so the sequence
    // is the same for both kinds of mesh.
    p.velocity = s.velocityOffset + n * RangedRandom(r, e.m_MinNormalVelocity, e.m_MaxNormalVelocity);
    p.velocity += s.rotation.MultiplyVector3(RandomPointInsideEllipsoid(r, e.m_RndVelocity));
    e.InitParticleLook(r, p);
    p.color = ColorRGBA32(255, 255, 255, 255);
    p.size = RangedRandom(r, e.m_MinSize, e.m_MaxSize);
}
} // namespace

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

// Copies the streams of the mesh once per batch, then picks a source point for each particle. The
// choices are tried in order: no usable mesh, systematic, triangle interpolation, random vertex.
void MeshParticleEmitter::SetupParticles(LegacyParticleArray& particles, const Vector3f& V, const Matrix3x3f& R, int first)
{
    Rand& r = gMeshEmitterRand;
    const GameObject* go = GetGameObjectPtr();
    const Transform* t = go != nullptr ? static_cast<const Transform*>(go->QueryComponentTransform()) : nullptr;
    MeshSpawn s;
    s.velocityOffset = V;
    s.rotation = R;
    s.scale = t != nullptr ? t->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    s.dt = FrameDeltaTime();
    s.positions = nullptr;
    s.normals = nullptr;
    s.vertexCount = 0;
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    int topology = -1;
    Mesh* mesh = m_Mesh;
    // A mesh lacking any of these leaves positions null, and the particles are then born at the
    // emitter's origin.
    if (mesh != nullptr && mesh->GetSubMeshCount() > 0 && mesh->GetSubMeshBuffer16(0) != nullptr &&
        mesh->GetSubMesh(0).indexCount > 0 && mesh->GetVertexCount() > 0 &&
        (mesh->GetAvailableChannels() & (1u << kShaderChannelVertex)) != 0)
    {
        const size_t n = mesh->GetVertexCount();
        StrideIterator<Vector3f> it = mesh->GetVertexBegin();
        for (size_t v = 0; v < n; ++v, ++it)
            positions.push_back(*it);
        if ((mesh->GetAvailableChannels() & (1u << kShaderChannelNormal)) != 0)
        {
            StrideIterator<Vector3f> nt = mesh->GetNormalBegin();
            for (size_t v = 0; v < n; ++v, ++nt)
                normals.push_back(*nt);
        }
        // Only the first submesh supplies triangles; the vertex modes use all vertices of the
        // mesh.
        const SubMesh& sub = mesh->GetSubMesh(0);
        const uint16_t* buffer = mesh->GetSubMeshBuffer16(0);
        // Indices past the vertices would be read from outside the streams: they name vertex 0.
        for (uint32_t k = 0; k < sub.indexCount; ++k)
            indices.push_back(buffer[k] < n ? buffer[k] : (uint16_t)0);
        // 0 is a triangle list, 1 a strip, 2 anything else. Interpolation finds no triangle for 2.
        topology = sub.topology == kPrimitiveTriangleStrip ? 1 : (sub.topology == kPrimitiveTriangles ? 0 : 2);
        // Taken after the vectors are complete, because growing them could move their storage.
        s.positions = positions.data();
        s.normals = normals.empty() ? nullptr : normals.data();
        s.vertexCount = n;
    }
    for (size_t i = (size_t)first; i < particles.size(); ++i)
    {
        LegacyParticle& p = particles[i];
        if (s.positions == nullptr)
        {
            InitParticleEnergy(r, p, s.dt);
            MeshParticleEmitterSetup(*this, s, Vector3f(0.0f, 0.0f, 0.0f), nullptr, p, m_PrevEmitterPos, m_EmitterPos);
        }
        else if (m_Systematic)
        {
            // The index survives between batches, so a mesh with fewer vertices than before would
            // leave it out of range.
            if (m_VertexIndex < 0 || (size_t)m_VertexIndex >= s.vertexCount)
                m_VertexIndex = 0;
            InitParticleEnergy(r, p, s.dt);
            const size_t v = (size_t)m_VertexIndex;
            MeshParticleEmitterSetup(*this, s, s.positions[v], s.normals != nullptr ? &s.normals[v] : nullptr, p, m_PrevEmitterPos,
                                     m_EmitterPos);
            // Wraps at the end: three vertices give 0, 1, 2, 0.
            m_VertexIndex = (int)((v + 1) % s.vertexCount);
        }
        else if (m_InterpolateTriangles)
        {
            // Corner indices of one triangle: from the list, or a strip triangle without repeated
            // corners. A strip with none (or a list without a whole triangle) spawns nothing: the
            // particle keeps no energy and the animator removes it.
            size_t c0 = 0, c1 = 0, c2 = 0;
            bool found = false;
            const size_t K = indices.size();
            // Only whole triangles count: seven indices make two, and the last index is ignored.
            if (topology == 0 && K / 3 > 0)
            {
                InitParticleEnergy(r, p, s.dt);
                const size_t tri = (size_t)RangedRandom(r, 0, (int)(K / 3));
                c0 = indices[3 * tri], c1 = indices[3 * tri + 1], c2 = indices[3 * tri + 2];
                found = true;
            }
            else if (topology == 1 && K >= 3)
            {
                // Makes sure that at least one strip triangle has three different corners. The
                // endless loop below relies on it to finish.
                bool any = false;
                for (size_t a = 2; a < K && !any; ++a)
                    any = indices[a - 2] != indices[a - 1] && indices[a - 1] != indices[a] && indices[a - 2] != indices[a];
                if (any)
                {
                    InitParticleEnergy(r, p, s.dt);
                    for (;;)
                    {
                        // Starts at a random place and walks forward to the next good triangle;
                        // running off the end draws again. In the strip 0 1 2 2 3 only position 2
                        // is good, so starts at 3 or 4 lead to a new draw.
                        size_t a = (size_t)RangedRandom(r, 2, (int)K);
                        while (a < K && (indices[a - 2] == indices[a - 1] || indices[a - 1] == indices[a] || indices[a - 2] == indices[a]))
                            ++a;
                        if (a < K)
                        {
                            c0 = indices[a - 2], c1 = indices[a - 1], c2 = indices[a];
                            break;
                        }
                    }
                    found = true;
                }
            }
            if (found)
            {
                // The same weights blend position and normal. The blended normal is not of unit
                // length, but the setup normalises it.
                const Vector3f b = RandomBarycentricCoord(r);
                const Vector3f point = s.positions[c0] * b.x + s.positions[c1] * b.y + s.positions[c2] * b.z;
                Vector3f normal;
                if (s.normals != nullptr)
                    normal = s.normals[c0] * b.x + s.normals[c1] * b.y + s.normals[c2] * b.z;
                MeshParticleEmitterSetup(*this, s, point, s.normals != nullptr ? &normal : nullptr, p, m_PrevEmitterPos, m_EmitterPos);
            }
            else
                p = LegacyParticle();
        }
        else
        {
            InitParticleEnergy(r, p, s.dt);
            const size_t v = (size_t)RangedRandom(r, 0, (int)s.vertexCount);
            MeshParticleEmitterSetup(*this, s, s.positions[v], s.normals != nullptr ? &s.normals[v] : nullptr, p, m_PrevEmitterPos,
                                     m_EmitterPos);
        }
        // Newborns widen the bounds here, so they are covered even when no animator recomputes
        // them.
        m_PrivateInfo.aabb.Encapsulate(p.position);
    }
}

