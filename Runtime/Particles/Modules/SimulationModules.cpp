// The modules that run in every simulation step before the integration: rotation over lifetime
// and by speed, velocity, inherit velocity, force, external forces (wind) and limit velocity.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Sphere.h"
#include "Runtime/Particles/Modules/ParticleModuleMath.h"
#include "Runtime/Particles/Modules/StoredModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
// Each constant is added to a particle's seed, which gives every module its own random values,
// repeatable from step to step without being stored. Update and UpdateProcedural of a module share
// one constant so that both pick the same point between two curves. Changing a value changes how
// existing effects play.
enum : uint32_t
{
    kRotationRandomOffset = 0x6AED452Eu,
    kRotationBySpeedRandomOffset = 0xDEC4AEA1u,
    // Unsigned arithmetic wraps, so adding this to a seed is the same as subtracting 520366028.
    kVelocityRandomOffset = 0u - 520366028u,
    kForceRandomOffset = 0x12460F3Bu,
    kClampVelocityRandomOffset = 0x13371337u
};

// v times the particle's rotation sign, by flipping the sign bit: the signs are random, and as a
// branch or a select the compiler's code mispredicted half the particles.
float WithRotationSign(float v, uint32_t seed, float randomizeRotationDirection)
{
    // Depends on the seed and the setting alone, so a particle keeps its sense of rotation for
    // life. At a setting of 0.25, a random value of 0.1 turns it backwards and 0.6 forwards.
    const bool forward = GenerateRandom(seed + kParticleSystemRotationDirectionRandomOffset) > randomizeRotationDirection;
    uint32_t bits;
    // Copying the bytes is the well-defined way to reach a float's bits, where a pointer cast
    // would break the aliasing rules.
    std::memcpy(&bits, &v, sizeof(bits));
    // A particle that turns backwards gets a one in the top bit, the sign of the float: 2.5
    // becomes -2.5. The others get a zero and stay as they are.
    bits ^= (uint32_t)!forward << 31;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}

float Age(const ParticleSystemParticles& p, size_t q)
{
    // The age is stored from 0 to 100, while the curves are read from 0 to 1.
    return p.agePercent[q] * 0.01f;
}

// The module's vectors in the simulation's space: no conversion when both agree, else the
// local-to-world matrix for a world simulation of local values and the world-to-local one for
// the opposite.
bool GetTransformationMatrix(Matrix4x4f& out, bool simulationInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                             const Matrix4x4f& worldToLocal)
{
    // The result tells callers whether to multiply at all. The matrix is still set to the
    // identity, so it is never left without a value.
    if (simulationInWorld == moduleInWorld)
    {
        out.SetIdentity();
        return false;
    }
    out = simulationInWorld ? localToWorld : worldToLocal;
    return true;
}

// Works on the size and puts the sign back afterwards, so both directions share one limit. A v of
// -10 with limit 4 and damp 0.5 gives 7 and returns -7. A damp of 1 cuts straight to the limit,
// and values within the limit pass unchanged.
float DampenOutsideLimit(float v, float limit, float damp)
{
    float a = std::fabs(v);
    if (a > limit)
        a = a * (1.0f - damp) + limit * damp;
    return v < 0.0f ? -a : a;
}
} // namespace

namespace
{
// Adds each used axis' speed at t(q) times the particle's rotation sign: z from "curve", and x and
// y from their own curves when the module has separate axes and the storage keeps 3D rotations.
template<class TimeOf>
void AddAngularSpeeds(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, bool separateAxes, uint32_t randomOffset,
                      ParticleSystemParticles& p, float randomizeRotationDirection, size_t from, size_t to, TimeOf timeOf)
{
    // z comes first so that a loop of one axis covers the plain case. The array of speeds below
    // must keep the same order.
    const MinMaxCurve* curves[3] = {&z, &x, &y};
    float* speeds[3] = {p.angularVelocity.z.data(), p.angularVelocity.x.data(), p.angularVelocity.y.data()};
    const uint32_t* seeds = p.randomSeed.data();
    // The x and y speeds are touched only when the storage keeps 3D rotations, whatever the
    // module's setting says.
    const int axes = separateAxes && p.uses3DRotation ? 3 : 1;
    for (int a = 0; a < axes; ++a)
    {
        float* out = speeds[a];
        // The random value depends on the particle and not on the axis, so all axes of a particle
        // sit at the same place between their two curves.
        EvaluateCurveRange(
            *curves[a], from, to, timeOf, [seeds, randomOffset](size_t q) { return GenerateRandom(seeds[q] + randomOffset); },
            [out, seeds, randomizeRotationDirection](size_t q, float v) {
                out[q] += WithRotationSign(v, seeds[q], randomizeRotationDirection);
            });
    }
}
} // namespace

void RotationModule::Update(ParticleSystemParticles& p, float randomizeRotationDirection, size_t from, size_t to) const
{
    const float* age = p.agePercent.data();
    AddAngularSpeeds(x, y, curve, separateAxes, kRotationRandomOffset, p, randomizeRotationDirection, from, to,
                     [age](size_t q) { return age[q] * 0.01f; });
}

namespace
{
// The integrals (or double integrals) of one curve of a closed-form update: its two-segment form
// when it has one, else the general form.
struct IntegratedCurve
{
    // Tells which of the two forms below was filled. The other is left as constructed and must not
    // be evaluated.
    bool optimized;
    MinMaxOptimizedPolyCurves fast;
    MinMaxPolyCurves general;

    // The curve must have a two-segment form when optimizedForm is true. The last argument decides
    // which reader is valid afterwards: Once for a single integration, Twice for a double one.
    IntegratedCurve(const MinMaxCurve& curve, bool optimizedForm, bool twice) : optimized(optimizedForm)
    {
        if (optimized)
        {
            fast = curve.GetPolyCurves();
            twice ? fast.DoubleIntegrate() : fast.Integrate();
        }
        else
        {
            curve.BuildCurves(general);
            twice ? general.DoubleIntegrate() : general.Integrate();
        }
    }
    // Time runs from 0 to 1 over the particle's life, so the result still has to be multiplied by
    // the lifetime, and that of Twice by its square.
    float Once(float t, float r) const { return optimized ? EvaluateIntegrated(fast, t, r) : EvaluateIntegrated(general, t, r); }
    float Twice(float t, float r) const
    {
        return optimized ? EvaluateDoubleIntegrated(fast, t, r) : EvaluateDoubleIntegrated(general, t, r);
    }
};

// One axis without the short form sends all three to the general one, so the axes of a vector are
// evaluated alike.
bool AllOptimized(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return x.IsOptimized() && y.IsOptimized() && z.IsOptimized();
}
} // namespace

// Finds the whole turn since birth from the age instead of adding it up step by step. It adds to
// the rotation, so the particles must hold their start rotation when it is called.
void RotationModule::UpdateProcedural(const ParticleSystemState&, ParticleSystemParticles& p, float randomizeRotationDirection) const
{
    const MinMaxCurve* curves[3] = {&curve, &x, &y};
    float* rotations[3] = {p.rotation.z.data(), p.rotation.x.data(), p.rotation.y.data()};
    const int axes = separateAxes && p.uses3DRotation ? 3 : 1;
    const size_t count = p.array_size();
    for (int a = 0; a < axes; ++a)
    {
        const IntegratedCurve integral(*curves[a], curves[a]->IsOptimized(), false);
        float* out = rotations[a];
        for (size_t q = 0; q < count; ++q)
        {
            const float r = GenerateRandom(p.randomSeed[q] + kRotationRandomOffset);
            // Dividing by the inverse lifetime multiplies by the lifetime. A constant speed of 2
            // at t = 0.5 integrates to 1, and with a lifetime of 4 the turn is 4, the same as 2
            // seconds at speed 2.
            const float turn = integral.Once(Age(p, q), r) / p.invStartLifetime[q];
            out[q] += WithRotationSign(turn, p.randomSeed[q], randomizeRotationDirection);
        }
    }
}

void RotationBySpeedModule::Update(ParticleSystemParticles& p, float randomizeRotationDirection, size_t from, size_t to) const
{
    float offset, scale;
    // Turns the speed range into an offset and a scale once, so the loop needs no division per
    // particle to find its place on the curve.
    CalculateInverseLerpOffsetScale(range, offset, scale);
    // The speed counts the animated velocity as well, so what other modules have added before this
    // call changes the result.
    AddAngularSpeeds(x, y, curve, separateAxes, kRotationBySpeedRandomOffset, p, randomizeRotationDirection, from, to,
                     [&](size_t q) { return InverseLerpFast01(offset, scale, Magnitude(p.velocity.Get(q) + p.animatedVelocity.Get(q))); });
}

void VelocityModule::Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state, ParticleSystemParticles& p,
                            size_t from, size_t to) const
{
    Matrix4x4f m;
    const bool convert = GetTransformationMatrix(m, !readOnly.useLocalSpace, inWorldSpace, state.localToWorld, state.worldToLocal);
    // Three plain numbers give every particle the same vector, so it is converted once and no
    // random values are needed.
    const bool constant = x.GetMinMaxState() == kMMCScalar && y.GetMinMaxState() == kMMCScalar && z.GetMinMaxState() == kMMCScalar;
    if (constant)
    {
        Vector3f v(x.GetScalar(), y.GetScalar(), z.GetScalar());
        if (convert)
            v = m.MultiplyVector3(v);
        float* ax = p.animatedVelocity.x.data();
        float* ay = p.animatedVelocity.y.data();
        float* az = p.animatedVelocity.z.data();
        for (size_t q = from; q < to; ++q)
        {
            ax[q] += v.x;
            ay[q] += v.y;
            az[q] += v.z;
        }
        return;
    }
    for (size_t q = from; q < to; ++q)
    {
        Vector3f v;
        {
            Vector3f r;
            // One seed gives three values, so each axis has its own place between its two curves.
            GenerateRandom3(r, p.randomSeed[q] + kVelocityRandomOffset);
            const float t = Age(p, q);
            v = Vector3f(Evaluate(x, t, r.x), Evaluate(y, t, r.y), Evaluate(z, t, r.z));
        }
        if (convert)
            v = m.MultiplyVector3(v);
        // Goes into the animated velocity and leaves the particle's own velocity alone. The speed
        // and limit modules add the two together when they need the whole motion.
        p.animatedVelocity.increment(q, v);
    }
}

// Computes the state at the current age directly, without steps. Positions must hold the start
// position beforehand, since the whole way moved since birth is added.
void VelocityModule::UpdateProcedural(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                                      ParticleSystemParticles& p) const
{
    Matrix4x4f m;
    const bool convert = GetTransformationMatrix(m, !readOnly.useLocalSpace, inWorldSpace, state.localToWorld, state.worldToLocal);
    const bool optimized = AllOptimized(x, y, z);
    const IntegratedCurve ix(x, optimized, false), iy(y, optimized, false), iz(z, optimized, false);
    const size_t count = p.array_size();
    for (size_t q = 0; q < count; ++q)
    {
        Vector3f r;
        GenerateRandom3(r, p.randomSeed[q] + kVelocityRandomOffset);
        const float t = Age(p, q);
        const float life = 1.0f / p.invStartLifetime[q];
        // Integrals over the normalized age become distances once multiplied by the lifetime in
        // seconds. A constant 3 at t = 0.5 with a lifetime of 2 gives 1.5 * 2 = 3, one second at
        // speed 3.
        Vector3f moved(ix.Once(t, r.x) * life, iy.Once(t, r.y) * life, iz.Once(t, r.z) * life);
        Vector3f v(Evaluate(x, t, r.x), Evaluate(y, t, r.y), Evaluate(z, t, r.z));
        if (convert)
        {
            moved = m.MultiplyVector3(moved);
            v = m.MultiplyVector3(v);
        }
        p.position.increment(q, moved);
        // The way moved is already in the position. The present velocity is stored as well for
        // code that reads a particle's speed.
        p.animatedVelocity.increment(q, v);
    }
}

namespace
{
// The box of three per-axis ranges, scaled; in world space carried through the matrix's rotation
// and scale.
MinMaxAABB RangeBox(const Vector2f& rx, const Vector2f& ry, const Vector2f& rz, float scale, bool transform, const Matrix4x4f& matrix)
{
    // Each range holds its minimum in x and its maximum in y, so the first corner collects the
    // minima of the three axes and the second the maxima.
    MinMaxAABB box(Vector3f(rx.x, ry.x, rz.x) * scale, Vector3f(rx.y, ry.y, rz.y) * scale);
    if (!transform)
        return box;
    Matrix4x4f turn = matrix;
    // The box holds distances and not places. With the translation left in, it would be shifted by
    // the matrix's position.
    turn.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    MinMaxAABB out;
    TransformAABBSlow(AABB(box), turn, out);
    return out;
}
} // namespace

MinMaxAABB VelocityModule::CalculateProceduralBounds(const Matrix4x4f& matrix, float time) const
{
    // The integrated ranges are for a normalized life, so the time stretches them to real
    // distances: a constant 2 over 5 seconds reaches 10.
    return RangeBox(x.FindMinMaxIntegrated(), y.FindMinMaxIntegrated(), z.FindMinMaxIntegrated(), time, inWorldSpace, matrix);
}

void InheritVelocityModule::Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                                   ParticleSystemParticles& p, size_t from, size_t to) const
{
    // Particles in local space already move along with the emitter, so there is nothing left to
    // inherit.
    if (readOnly.useLocalSpace)
        return;
    const short curveMode = m_Curve.GetMinMaxState();
    // Mode 1 follows the emitter's velocity of the present step. Other modes use the velocity that
    // Start stored at birth, which exists only when the storage keeps initial velocities.
    const bool current = m_Mode == 1;
    // Initial-mode constants were added once at birth.
    if (!current && (curveMode == kMMCScalar || curveMode == kMMCTwoConstants || !p.usesInitialVelocity))
        return;
    for (size_t q = from; q < to; ++q)
    {
        const Vector3f source = current ? state.emitterVelocity : p.initialVelocity.Get(q);
        const float k = curveMode == kMMCScalar
                            ? m_Curve.GetScalar()
                            : Evaluate(m_Curve, Age(p, q), GenerateRandom(p.randomSeed[q] + kParticleSystemInheritVelocityRandomOffset));
        p.animatedVelocity.increment(q, source * k);
    }
}

// Splits the work with Update. Constants are added to the velocity here once, while curves only
// store the emitter's velocity for Update to scale by age. Both methods must sort the curve modes
// alike, or the inherited part would be counted twice or lost.
void InheritVelocityModule::Start(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                                  ParticleSystemParticles& p, size_t from, size_t to, float t) const
{
    if (readOnly.useLocalSpace || m_Mode == 1)
        return;
    const short curveMode = m_Curve.GetMinMaxState();
    // The place within the system's own duration and not the particle's age: 2 seconds into a
    // length of 5 gives 0.4.
    const float w = t / readOnly.lengthInSec;
    for (size_t q = from; q < to; ++q)
    {
        // A constant of 0.5 with the emitter moving at (4, 0, 0) adds (2, 0, 0) to the new
        // particle for good.
        if (curveMode == kMMCScalar || curveMode == kMMCTwoConstants)
            p.velocity.increment(q, state.emitterVelocity *
                                        Evaluate(m_Curve, w, GenerateRandom(p.randomSeed[q] + kParticleSystemInheritVelocityRandomOffset)));
        else if (p.usesInitialVelocity)
            p.initialVelocity.assign(q, state.emitterVelocity);
    }
}

void ForceModule::Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state, ParticleSystemParticles& p,
                         size_t from, size_t to, float dt)
{
    Matrix4x4f m;
    const bool convert = GetTransformationMatrix(m, !readOnly.useLocalSpace, inWorldSpace, state.localToWorld, state.worldToLocal);
    const bool constant = x.GetMinMaxState() == kMMCScalar && y.GetMinMaxState() == kMMCScalar && z.GetMinMaxState() == kMMCScalar;
    for (size_t q = from; q < to; ++q)
    {
        const float t = Age(p, q);
        Vector3f f;
        // Fresh values come from the module's own generator in each step, so the outcome depends
        // on the number of steps and the order of particles. This draw changes m_Random, which is
        // why the method is not const.
        if (randomizePerFrame)
        {
            const float rx = m_Random.GetFloat();
            const float ry = m_Random.GetFloat();
            const float rz = m_Random.GetFloat();
            f = Vector3f(Evaluate(x, t, rx), Evaluate(y, t, ry), Evaluate(z, t, rz));
        }
        else if (constant)
            f = Vector3f(x.GetScalar(), y.GetScalar(), z.GetScalar());
        else
        {
            // Drawn from the seed, so the particle keeps the same values in every step and
            // UpdateProcedural arrives at the same ones.
            Vector3f r;
            GenerateRandom3(r, p.randomSeed[q] + kForceRandomOffset);
            f = Vector3f(Evaluate(x, t, r.x), Evaluate(y, t, r.y), Evaluate(z, t, r.z));
        }
        if (convert)
            f = m.MultiplyVector3(f);
        // The gain stays in the particle's own velocity and builds up over the steps: a force of
        // 10 with a dt of 0.02 adds 0.2 each time.
        p.velocity.increment(q, f * dt);
    }
}

void ForceModule::UpdateProcedural(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                                   ParticleSystemParticles& p) const
{
    Matrix4x4f m;
    const bool convert = GetTransformationMatrix(m, !readOnly.useLocalSpace, inWorldSpace, state.localToWorld, state.worldToLocal);
    const bool optimized = AllOptimized(x, y, z);
    // The double integral of the force gives the way moved and the single one the speed gained, so
    // each axis needs both forms.
    const IntegratedCurve px(x, optimized, true), py(y, optimized, true), pz(z, optimized, true);
    const IntegratedCurve vx(x, optimized, false), vy(y, optimized, false), vz(z, optimized, false);
    const size_t count = p.array_size();
    for (size_t q = 0; q < count; ++q)
    {
        Vector3f r;
        GenerateRandom3(r, p.randomSeed[q] + kForceRandomOffset);
        const float t = Age(p, q);
        const float life = 1.0f / p.invStartLifetime[q];
        // Integrating twice over the normalized age calls for the lifetime squared. A constant
        // force of 2 at t = 0.5 gives 0.25, and with a lifetime of 4 that is 0.25 * 16 = 4, equal
        // to half of 2 times 2 seconds squared.
        Vector3f moved = Vector3f(px.Twice(t, r.x), py.Twice(t, r.y), pz.Twice(t, r.z)) * (life * life);
        Vector3f gained = Vector3f(vx.Once(t, r.x), vy.Once(t, r.y), vz.Once(t, r.z)) * life;
        if (convert)
        {
            moved = m.MultiplyVector3(moved);
            gained = m.MultiplyVector3(gained);
        }
        p.position.increment(q, moved);
        p.velocity.increment(q, gained);
    }
}

MinMaxAABB ForceModule::CalculateProceduralBounds(const Matrix4x4f& matrix, float maxLifetime) const
{
    // Distance under a force grows with the square of time, so the normalized ranges are scaled by
    // the lifetime squared.
    return RangeBox(x.FindMinMaxDoubleIntegrated(), y.FindMinMaxDoubleIntegrated(), z.FindMinMaxDoubleIntegrated(),
                    maxLifetime * maxLifetime, inWorldSpace, matrix);
}

void ExternalForcesModule::Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                                  ParticleSystemParticles& p, size_t from, size_t to, float dt) const
{
    Matrix4x4f m;
    // The zones are turned into the simulation's space once each, which saves converting every
    // particle.
    if (readOnly.useLocalSpace)
        m = state.worldToLocal;
    else
        m.SetIdentity();
    const AABB bounds(state.bounds);
    for (const ParticleSystemWindRecord& zone : state.windZones)
    {
        const Vector3f position = m.MultiplyPoint3(zone.position);
        const Vector3f direction = m.MultiplyVector3(zone.direction);
        const float s = zone.strength * multiplier * dt;
        if (zone.mode == 1)
        {
            // One test against the system's bounds spares the whole particle loop for zones that
            // do not touch it.
            if (!IntersectAABBSphere(bounds, Sphere(position, zone.radius)))
                continue;
            for (size_t q = from; q < to; ++q)
            {
                const Vector3f d = position - p.position.Get(q);
                const float l = Magnitude(d);
                // A particle at the zone's centre has no direction, and dividing by its distance
                // would give NaN. Written as a negation, the test also skips a distance that is
                // already NaN.
                if (!(l > Vector3f::epsilon))
                    continue;
                // A zone of radius 0 reaches nothing.
                const float k = zone.radius > 0.0f ? std::min(l / zone.radius, 1.0f) : 1.0f;
                // The strength falls off with the square of the distance: halfway to the rim k is
                // 0.5 and 0.75 of it is left, and from the rim outwards it is zero.
                p.velocity.increment(q, d / l * (s * (1.0f - k * k)));
            }
        }
        else if (zone.mode == 0)
        {
            // This kind of zone has no reach to test, so every particle in the range gets the same
            // push.
            for (size_t q = from; q < to; ++q)
                p.velocity.increment(q, direction * s);
        }
    }
}

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                                 ParticleSystemParticles& p, size_t from, size_t to, float dt) const
{
    // Makes the damping independent of the step length, with dampen as the share removed in 1/30
    // of a second. A dampen of 0.2 gives 0.2 for a dt of 1/30 and 1 - 0.8 * 0.8 = 0.36 for a dt
    // twice as long, the same as two short steps.
    const float damp = 1.0f - std::pow(1.0f - dampen, dt * 30.0f);
    if (separateAxis)
    {
        Matrix4x4f toModule;
        const bool convert = GetTransformationMatrix(toModule, !readOnly.useLocalSpace, inWorldSpace, state.localToWorld, state.worldToLocal);
        const Matrix4x4f back =
            !convert ? Matrix4x4f::identity : (!readOnly.useLocalSpace ? state.worldToLocal : state.localToWorld);
        for (size_t q = from; q < to; ++q)
        {
            // A new generator from the same seed in each step, so a particle's three limits do not
            // jump between steps. The draws must stay in the order x, y, z to keep them so.
            Rand r(p.randomSeed[q] + kClampVelocityRandomOffset);
            const float rx = r.GetFloat(), ry = r.GetFloat(), rz = r.GetFloat();
            const float t = Age(p, q);
            Vector3f v = p.velocity.Get(q) + p.animatedVelocity.Get(q);
            if (convert)
                v = toModule.MultiplyVector3(v);
            v.x = DampenOutsideLimit(v.x, Evaluate(x, t, rx), damp);
            v.y = DampenOutsideLimit(v.y, Evaluate(y, t, ry), damp);
            v.z = DampenOutsideLimit(v.z, Evaluate(z, t, rz), damp);
            v -= p.animatedVelocity.Get(q);
            if (convert)
                v = back.MultiplyVector3(v);
            p.velocity.assign(q, v);
        }
        return;
    }
    for (size_t q = from; q < to; ++q)
    {
        // The limit applies to the whole motion, including what other modules put into the
        // animated velocity earlier in the step.
        const Vector3f v = p.velocity.Get(q) + p.animatedVelocity.Get(q);
        const float s = Magnitude(v);
        // A particle at rest gets a zero direction, which avoids dividing by its zero speed.
        const Vector3f direction = s > Vector3f::epsilon ? v / s : Vector3f(0.0f, 0.0f, 0.0f);
        const float limit = Evaluate(magnitude, Age(p, q), GenerateRandom(p.randomSeed[q] + kClampVelocityRandomOffset));
        // Only the particle's own velocity is stored, so the animated part is taken off again and
        // the sum of both meets the damped speed. With 6 of its own and 4 animated along one axis,
        // a limit of 8 and a damp of 1, the total drops from 10 to 8 and 4 is stored.
        p.velocity.assign(q, direction * DampenOutsideLimit(s, limit, damp) - p.animatedVelocity.Get(q));
    }
}
