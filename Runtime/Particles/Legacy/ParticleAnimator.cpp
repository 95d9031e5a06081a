/*
 * Ages, recolours and moves an emitter's particles in place, drops the spent ones, and recomputes
 * their bounds. UpdateAnimator is the entry point: it decides on self-destruction when the array
 * is empty, otherwise resets the bounds and runs UpdateParticles. That turns the per-second
 * settings into per-step values and picks one of eight loop instances, which works on a local copy
 * of the shared generator that is stored back afterwards.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

const char* const kLegacyColorAnimationLengthMessage = " Array needs to contain exactly 5 Colors for colorAnimation.";

namespace
{
void ResetParticleAnimatorRand()
{
    GetParticleAnimatorRand().SetSeed(2);
}

// Blends two colours by w/256 in two lanes: red and blue, then green and alpha.
ColorRGBA32 BlendColors(ColorRGBA32 a, ColorRGBA32 b, uint32_t w)
{
    const uint32_t ua = (uint32_t)a.r | (uint32_t)a.g << 8 | (uint32_t)a.b << 16 | (uint32_t)a.a << 24;
    const uint32_t ub = (uint32_t)b.r | (uint32_t)b.g << 8 | (uint32_t)b.b << 16 | (uint32_t)b.a << 24;
    // Each lane keeps eight free bits above its byte. A negative difference borrows from the
    // neighbouring lane, but adding A back settles it, because a * (256 - w) + b * w stays under
    // 65536 per lane. Red from 10 to 20 with w = 128 gives 10 + 5 = 15.
    const uint32_t A = ua & 0x00FF00FFu, B = ub & 0x00FF00FFu;
    const uint32_t redBlue = (A + (((B - A) * w) >> 8)) & 0x00FF00FFu;
    const uint32_t A2 = (ua >> 8) & 0x00FF00FFu, B2 = (ub >> 8) & 0x00FF00FFu;
    // Green and alpha already sit eight bits up, so the product is added without the shift and the
    // mask cuts off the fraction.
    const uint32_t greenAlpha = ((ua & 0xFF00FF00u) + (B2 - A2) * w) & 0xFF00FF00u;
    const uint32_t c = redBlue | greenAlpha;
    return ColorRGBA32((uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16), (uint8_t)(c >> 24));
}
} // namespace

ParticleAnimator::ParticleAnimator(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_WorldRotationAxis(0.0f, 0.0f, 0.0f), m_LocalRotationAxis(0.0f, 0.0f, 0.0f), m_RndForce(0.0f, 0.0f, 0.0f),
      m_Force(0.0f, 0.0f, 0.0f), m_Damping(1.0f), m_SizeGrow(0.0f), m_Autodestruct(0), m_DoesAnimateColor(true), m_StopSimulation(false)
{
    // White throughout; only the alpha changes, fading in to the middle key and out again.
    const uint8_t alpha[5] = {10, 180, 255, 180, 10};
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] = ColorRGBA32(255, 255, 255, alpha[i]);
}

void ParticleAnimator::InitializeClass()
{
    GlobalCallbacks::Get().didLoadSceneOnLoadingPath.Register(&ResetParticleAnimatorRand);
}
void ParticleAnimator::CleanupClass()
{
    GlobalCallbacks::Get().didLoadSceneOnLoadingPath.Unregister(&ResetParticleAnimatorRand);
}

bool ParticleAnimator::WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const
{
    // State 2 is enough by itself, since particles existed and are gone. State 1 also needs
    // emission to have been on and now be off, or an emitter that has yet to start would be
    // destroyed.
    if (m_Autodestruct == 0 || !IsWorldPlaying())
        return false;
    if (m_Autodestruct == 2)
        return true;
    return info.hadEverEmitOn && !info.isEmitOn;
}

void ParticleAnimator::UpdateAnimator(LegacyParticleArray& particles, PrivateParticleInfo& info, float dt)
{
    // Emission ran before this call, so an empty array means that nothing was born this frame
    // either.
    if (particles.empty())
    {
        if (WillAutoDestructIfNoParticles(info))
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
        return;
    }
    // Remembers that particles have existed; the next time the array is empty, the object goes.
    if (m_Autodestruct == 1)
        m_Autodestruct = 2;
    // Nothing ages or moves while stopped, so the previous bounds are left standing.
    if (m_StopSimulation)
        return;
    // The loop only widens the bounds it is given; without the reset they would keep covering
    // places the particles have left.
    info.aabb.Init();
    UpdateParticles(particles, info, dt);
    // Upper bound on the size at the end of the longest life: size 0.1, growth 1 and energy 3 give
    // 0.1 * 2^3 = 0.8. Shrinking particles are largest at birth.
    info.maxParticleSize = m_SizeGrow >= 0.0f ? info.maxEmitterParticleSize * std::pow(m_SizeGrow + 1.0f, info.maxEnergy)
                                              : info.maxEmitterParticleSize;
}

namespace
{
// What the particle loop reads and writes, as locals (the shared generator too, stored back after
// the loop): through the members, the info and the global the compiler must assume each particle
// store may change them.
struct AnimatorStep
{
    // All per step: axis, f and rf are already multiplied by dt, and damp and grow are powers of
    // it.
    Vector3f axis, f, rf;
    float dt, damp, grow;
    ColorRGBA32 keys[5];
    Rand r;
    float minX, minY, minZ, maxX, maxY, maxZ;
};

// One instance with colour keys and one without, so that the loop without tests nothing per particle;
// and without random force or turn (the usual case) their zeros are constants of the instance: the
// same arithmetic, but the registers the loop ran short of are free.
template<bool AnimateColor, bool RandomForce, bool Turn>
size_t AnimateParticles(LegacyParticle* data, size_t count, AnimatorStep& step)
{
    AnimatorStep m = step;
    const Vector3f rf = RandomForce ? m.rf : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f axis = Turn ? m.axis : Vector3f(0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < count;)
    {
        LegacyParticle& p = data[i];
        p.energy -= m.dt;
        // NaN energy counts as spent: such a particle would never leave otherwise.
        if (!(p.energy > 0.0f))
        {
            // The last particle fills the hole and i stays put, so the moved one is aged next.
            // Removal is cheap this way, but the order of particles is not kept.
            p = data[count - 1];
            --count;
            continue;
        }
        if (AnimateColor)
        {
            // Remaining life on a scale from 4 down to 0. With startEnergy 4 and energy 3.5 the
            // ratio is 3.5: k = 3, w = 128, halfway between the two youngest keys.
            float ratio = p.startEnergy > 0.0f ? 4.0f * p.energy / p.startEnergy : 0.0f;
            // A newborn has slightly more energy than startEnergy, so the ratio can pass 4;
            // staying below it keeps k + 1 within the five keys.
            ratio = std::min(std::max(ratio, 0.0f), 4.0f - 1e-5f);
            const int k = (int)ratio;
            const uint32_t w = (uint32_t)((ratio - (float)k) * 255.0f + 0.5f);
            p.color = BlendColors(m.keys[k], m.keys[k + 1], w);
        }
        // Component by component (as vectors the compiler packed and unpacked pairs every particle):
        // damp, force, random force, the turn about the axis, move, grow, bounds, spin.
        float rx = 0.0f, ry = 0.0f, rz = 0.0f;
        // Both branches take three draws, so switching the random force on or off leaves the
        // sequence for later particles unchanged.
        if (RandomForce)
        {
            rx = RangedRandom(m.r, -rf.x, rf.x);
            ry = RangedRandom(m.r, -rf.y, rf.y);
            rz = RangedRandom(m.r, -rf.z, rf.z);
        }
        else
        {
            // A draw in [0, 1] over a range of +0 gives +0: the draws are only taken.
            m.r.Get();
            m.r.Get();
            m.r.Get();
        }
        const float dx = p.velocity.x * m.damp + m.f.x + rx;
        const float dy = p.velocity.y * m.damp + m.f.y + ry;
        const float dz = p.velocity.z * m.damp + m.f.z + rz;
        // Adds axis x velocity. All three lines must read the old dx, dy, dz; feeding vx into the
        // next line would bend the turn.
        const float vx = dx + (axis.y * dz - axis.z * dy);
        const float vy = dy + (axis.z * dx - axis.x * dz);
        const float vz = dz + (axis.x * dy - axis.y * dx);
        p.velocity.x = vx;
        p.velocity.y = vy;
        p.velocity.z = vz;
        const float px = p.position.x + vx * m.dt, py = p.position.y + vy * m.dt, pz = p.position.z + vz * m.dt;
        p.position.x = px;
        p.position.y = py;
        p.position.z = pz;
        p.size *= m.grow;
        m.minX = m.minX < px ? m.minX : px;
        m.minY = m.minY < py ? m.minY : py;
        m.minZ = m.minZ < pz ? m.minZ : pz;
        m.maxX = m.maxX > px ? m.maxX : px;
        m.maxY = m.maxY > py ? m.maxY : py;
        m.maxZ = m.maxZ > pz ? m.maxZ : pz;
        p.rotation += p.angularVelocity * m.dt;
        ++i;
    }
    step = m;
    // Entries from this index on are leftovers, which the caller cuts off.
    return count;
}
} // namespace

void ParticleAnimator::UpdateParticles(LegacyParticleArray& particles, PrivateParticleInfo& info, float dt) const
{
    const GameObject* go = GetGameObjectPtr();
    const Transform* t = go != nullptr ? static_cast<const Transform*>(go->QueryComponentTransform()) : nullptr;
    Vector3f axis;
    // The two axes are summed in the space the particles live in, so one of them has to be rotated
    // by the transform. Without a transform both are taken as they are.
    if (info.useWorldSpace)
        axis = m_WorldRotationAxis + (t != nullptr ? t->TransformDirection(m_LocalRotationAxis) : m_LocalRotationAxis);
    else
        axis = m_LocalRotationAxis + (t != nullptr ? t->InverseTransformDirection(m_WorldRotationAxis) : m_WorldRotationAxis);
    axis *= dt;
    // Powers make the effect independent of the frame rate: damping 0.25 over two steps of 0.5 s
    // gives 0.5 * 0.5 = 0.25, the same as one step of 1 s.
    const float damp = std::pow(m_Damping, dt);
    const float grow = std::pow(m_SizeGrow + 1.0f, dt);
    const Vector3f f = m_Force * dt;
    const Vector3f rf = m_RndForce * dt;
    AnimatorStep step;
    step.axis = axis;
    step.f = f;
    step.rf = rf;
    step.dt = dt;
    step.damp = damp;
    step.grow = grow;
    // Reversed because the loop indexes by remaining life: key 0 is the end, key 4 the birth.
    for (int k = 0; k < 5; ++k)
        step.keys[k] = m_ColorAnimation[4 - k];
    Rand& shared = GetParticleAnimatorRand();
    step.r = shared;
    const Vector3f startMin = info.aabb.GetMin(), startMax = info.aabb.GetMax();
    step.minX = startMin.x;
    step.minY = startMin.y;
    step.minZ = startMin.z;
    step.maxX = startMax.x;
    step.maxY = startMax.y;
    step.maxZ = startMax.z;
    using Animate = size_t (*)(LegacyParticle*, size_t, AnimatorStep&);
    static const Animate kInstances[8] = {AnimateParticles<false, false, false>, AnimateParticles<false, false, true>,
                                          AnimateParticles<false, true, false>,  AnimateParticles<false, true, true>,
                                          AnimateParticles<true, false, false>,  AnimateParticles<true, false, true>,
                                          AnimateParticles<true, true, false>,   AnimateParticles<true, true, true>};
    // Only a positive zero has the constant's arithmetic (a negative one turns the signs of zeros).
    const auto zeros = [](const Vector3f& v) {
        const Vector3f zero(0.0f, 0.0f, 0.0f);
        return std::memcmp(&v, &zero, sizeof(v)) == 0;
    };
    const bool randomForce = !zeros(rf);
    const bool turn = !zeros(axis);
    // The bits must match the order of the table: colour and random force without a turn give 4 +
    // 2 = 6, the <true, true, false> instance.
    const int which = (m_DoesAnimateColor ? 4 : 0) | (randomForce ? 2 : 0) | (turn ? 1 : 0);
    const size_t count = kInstances[which](particles.data(), particles.size(), step);
    shared = step.r;
    info.aabb = MinMaxAABB(Vector3f(step.minX, step.minY, step.minZ), Vector3f(step.maxX, step.maxY, step.maxZ));
    particles.resize_uninitialized(count);
}

// Here and in SetColorAnimation the caller's array must hold five colours; no length is passed or
// checked.
void ParticleAnimator::GetColorAnimation(ColorRGBAf* out) const
{
    for (int i = 0; i < 5; ++i)
    {
        const ColorRGBA32& c = m_ColorAnimation[i];
        out[i] = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf* in)
{
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] = ColorRGBA32(in[i]);
}

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    static const char* const kKeys[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]", "colorAnimation[3]",
                                         "colorAnimation[4]"};
    for (int i = 0; i < 5; ++i)
        transfer.Transfer(m_ColorAnimation[i], kKeys[i]);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow");
    transfer.Transfer(m_RndForce, "rndForce");
    transfer.Transfer(m_Force, "force");
    const float damping = m_Damping;
    transfer.Transfer(m_Damping, "damping");
    // Written as it was, kept within 0..1 (NaN keeps nothing: 0).
    if (transfer.IsWriting())
        m_Damping = damping;
    m_Damping = m_Damping > 0.0f ? std::min(m_Damping, 1.0f) : 0.0f;
    transfer.Transfer(m_StopSimulation, "stopSimulation");
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    // Reading "on" over a component that has already met particles keeps its 2; only a component
    // that was off starts again at 1.
    if (transfer.IsReading())
        m_Autodestruct = autodestruct ? (m_Autodestruct != 0 ? m_Autodestruct : 1) : 0;
}
