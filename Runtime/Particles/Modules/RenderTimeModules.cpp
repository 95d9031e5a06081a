// The modules evaluated when a system's particles are prepared for drawing: colour and size over
// lifetime and by speed, and the texture sheet position. They write the render-time copies only;
// the stored particles keep their start colour and size.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Particles/Modules/ParticleModuleMath.h"
#include "Runtime/Particles/Modules/StoredModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// Each random choice adds its own constant to the particle's seed, so one seed gives separate
// values that stay the same from frame to frame. The array and single-particle versions of a
// module must share the constant, or they would disagree about a particle. The subtractions from
// 0u wrap modulo 2^32: 0u - 1926462415u is 2368504881.
enum : uint32_t
{
    kColorRandomOffset = 0x591BC05Cu,
    kColorBySpeedRandomOffset = 0x40EB95E4u,
    kSizeRandomOffset = 0u - 1926462415u,
    kSizeBySpeedRandomOffset = 0u - 209354897u,
    kUVStartFrameRandomOffset = 1454627760u,
    kUVFrameRandomOffset = 326370691u,
    kUVRowRandomOffset = 0u - 1353703356u
};

// Here lifetime is the time left, so a startLifetime of 4 with 3 left gives 0.25. A zero
// startLifetime counts as age 0 and avoids the division.
float SingleAge(const ParticleSystemParticle& particle)
{
    return particle.startLifetime != 0.0f ? (particle.startLifetime - particle.lifetime) / particle.startLifetime : 0.0f;
}

// Includes the velocity that is set anew each step, so the by-speed modules see the particle's
// whole motion.
float Speed(const ParticleSystemParticles& p, size_t q)
{
    return Magnitude(p.velocity.Get(q) + p.animatedVelocity.Get(q));
}

// out[q] *= max(poly(ages[q] * 0.01), 0) as Evaluate computes it: both segments evaluated and the
// right one kept, four particles at a time in vector registers (the compiler leaves the selects of
// a plain loop as branches).
typedef float Float4 __attribute__((vector_size(16)));
// Holds the result of a vector comparison: each lane is all ones or all zeros, and the selects
// below pick by lane.
typedef int32_t Int4 __attribute__((vector_size(16)));
void ScaleByAgeCurve(float* out, const float* ages, size_t count, const OptimizedPolynomialCurve& curve)
{
    // The curve has two cubics, highest power first. The first runs on t itself, the second on the
    // time since the split: with a split at 0.5, an age of 75 percent uses the second at x = 0.25.
    const float split = curve.timeValue;
    const float a0 = curve.segments[0][0], b0 = curve.segments[0][1], c0 = curve.segments[0][2], d0 = curve.segments[0][3];
    const float a1 = curve.segments[1][0], b1 = curve.segments[1][1], c1 = curve.segments[1][2], d1 = curve.segments[1][3];
    size_t q = 0;
    for (; q + 4 <= count; q += 4)
    {
        Float4 age, size;
        // Copying through memcpy puts no alignment demand on the arrays, which a cast to Float4
        // pointers would.
        std::memcpy(&age, ages + q, sizeof(age));
        std::memcpy(&size, out + q, sizeof(size));
        const Float4 t = age * 0.01f;
        const Float4 x = t - split;
        const Float4 first = ((a0 * t + b0) * t + c0) * t + d0;
        const Float4 second = ((a1 * x + b1) * x + c1) * x + d1;
        // A time exactly at the split belongs to the first segment. The scalar loop below must
        // make the same choice, or a particle's size would depend on its place in the array.
        const Int4 later = t > split;
        Float4 v = later ? second : first;
        const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
        v = v < zero ? zero : v;
        size *= v;
        std::memcpy(out + q, &size, sizeof(size));
    }
    // Takes the zero to three particles left over: of 10, the loop above does 8 and this one 2.
    for (; q < count; ++q)
    {
        const float t = ages[q] * 0.01f;
        const float x = t - split;
        const float v = t > split ? ((a1 * x + b1) * x + c1) * x + d1 : ((a0 * t + b0) * t + c0) * t + d0;
        out[q] *= v < 0.0f ? 0.0f : v;
    }
}

// Multiplies the sizes of every axis in use by the curve of that axis, never by a negative factor.
// With ages given (the curves run over the particles' ages) a single polynomial takes the loop above.
template<class TimeOf>
void ScaleSizes(const MinMaxCurve* const curves[3], bool separateAxes, bool threeD, uint32_t offset,
                const ParticleSystemParticles& p, float* const sizes[3], TimeOf timeOf, const float* ages = nullptr)
{
    const size_t count = p.array_size();
    // Without 3D sizes only sizes[0] is read or written.
    const int axes = threeD ? 3 : 1;
    for (int a = 0; a < axes; ++a)
    {
        // When the axes are not separate, the first curve scales all of them.
        const MinMaxCurve& curve = *curves[separateAxes ? a : 0];
        float* out = sizes[a];
        if (out == nullptr)
            continue;
        if (curve.GetMinMaxState() == kMMCScalar)
        {
            const float f = std::max(curve.GetScalar(), 0.0f);
            for (size_t q = 0; q < count; ++q)
                out[q] *= f;
            continue;
        }
        // This path never calls timeOf, so a caller may pass ages only if timeOf(q) equals ages[q]
        // * 0.01.
        if (ages != nullptr && curve.IsOptimized() && curve.GetMinMaxState() == kMMCCurve)
        {
            ScaleByAgeCurve(out, ages, count, curve.GetPolyCurves().maxPoly);
            continue;
        }
        const uint32_t* seeds = p.randomSeed.data();
        // The random value depends on the particle and not on the axis, so a pick between two
        // curves uses the same blend on x, y and z.
        EvaluateCurveRange(
            curve, 0, count, timeOf, [seeds, offset](size_t q) { return GenerateRandom(seeds[q] + offset); },
            [out](size_t q, float v) { out[q] *= std::max(v, 0.0f); });
    }
}

// The counterpart of ScaleSizes for one particle. The seed must arrive with the module's offset
// already added, since none is added here.
void ScaleSingle(const MinMaxCurve* const curves[3], bool separateAxes, bool threeD, uint32_t seed, float t, Vector3f& size)
{
    const float r = GenerateRandom(seed);
    const int axes = threeD ? 3 : 1;
    for (int a = 0; a < axes; ++a)
        size[a] *= std::max(Evaluate(*curves[separateAxes ? a : 0], t, r), 0.0f);
}
} // namespace

// Adding 1 to b makes 255 neutral: 200 times 255 gives 200 * 256 >> 8 = 200, while b = 0 gives 0.
// The arguments are not quite interchangeable: 128 and 127 give 64, but 127 and 128 give 63.
ColorRGBA32 MultiplyParticleColor(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return ColorRGBA32((uint8_t)((a.r * (b.r + 1)) >> 8), (uint8_t)((a.g * (b.g + 1)) >> 8), (uint8_t)((a.b * (b.b + 1)) >> 8),
                       (uint8_t)((a.a * (b.a + 1)) >> 8));
}

// The range (2, 6) gives scale 0.25 and offset -0.5, so a speed of 3 maps to 0.25. Equal ends such
// as (3, 3) give infinities, whose sum for a speed of 5 is NaN; InverseLerpFast01 turns that into
// 0.
void CalculateInverseLerpOffsetScale(const Vector2f& range, float& offset, float& scale)
{
    scale = 1.0f / (range.y - range.x);
    offset = -range.x * scale;
}

float InverseLerpFast01(float offset, float scale, float value)
{
    const float t = offset + value * scale;
    // NaN (an unusable range) maps to the start.
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

float RepeatFloat(float value, float length)
{
    // floor rounds towards minus infinity, so negative values wrap upwards: with length 1, -0.25
    // gives 0.75 and 2.25 gives 0.25.
    return value - std::floor(value / length) * length;
}

// Multiplies into what the array already holds, so the caller must have put the start colours
// there first.
void ColorModule::Update(const ParticleSystemParticles& p, ColorRGBA32* colours) const
{
    const size_t count = p.array_size();
    for (size_t q = 0; q < count; ++q)
    {
        const float t = p.agePercent[q] * 0.01f;
        // A single gradient leaves nothing to choose at random, so the byte is not generated for
        // it.
        const unsigned k = gradient.minMaxState == kMMGGradient ? 0u : GenerateRandomByte(p.randomSeed[q] + kColorRandomOffset);
        colours[q] = MultiplyParticleColor(colours[q], Evaluate(gradient, t, k));
    }
}

void ColorModule::UpdateSingle(const ParticleSystemParticle& particle, ColorRGBA32& colour) const
{
    colour = MultiplyParticleColor(colour, Evaluate(gradient, SingleAge(particle), GenerateRandomByte(particle.randomSeed + kColorRandomOffset)));
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& p, ColorRGBA32* colours) const
{
    float offset, scale;
    // The mapping is the same for all particles, so its division is done once, outside the loop.
    CalculateInverseLerpOffsetScale(range, offset, scale);
    const size_t count = p.array_size();
    for (size_t q = 0; q < count; ++q)
    {
        const float t = InverseLerpFast01(offset, scale, Speed(p, q));
        const unsigned k = gradient.minMaxState == kMMGGradient ? 0u : GenerateRandomByte(p.randomSeed[q] + kColorBySpeedRandomOffset);
        colours[q] = MultiplyParticleColor(colours[q], Evaluate(gradient, t, k));
    }
}

void ColorBySpeedModule::UpdateSingle(const ParticleSystemParticle& particle, ColorRGBA32& colour) const
{
    float offset, scale;
    CalculateInverseLerpOffsetScale(range, offset, scale);
    const float t = InverseLerpFast01(offset, scale, Magnitude(particle.velocity + particle.animatedVelocity));
    colour = MultiplyParticleColor(colour, Evaluate(gradient, t, GenerateRandomByte(particle.randomSeed + kColorBySpeedRandomOffset)));
}

void SizeModule::Update(const ParticleSystemParticles& p, float* const sizes[3], bool threeD) const
{
    const MinMaxCurve* const curves[3] = {&curve, &y, &z};
    const float* age = p.agePercent.data();
    // The ages go in twice: as a function for the general evaluation and as an array for the
    // vector loop.
    ScaleSizes(curves, separateAxes, threeD, kSizeRandomOffset, p, sizes, [age](size_t q) { return age[q] * 0.01f; }, age);
}

void SizeModule::UpdateSingle(const ParticleSystemParticle& particle, bool threeD, Vector3f& size) const
{
    const MinMaxCurve* const curves[3] = {&curve, &y, &z};
    ScaleSingle(curves, separateAxes, threeD, particle.randomSeed + kSizeRandomOffset, SingleAge(particle), size);
}

void SizeBySpeedModule::Update(const ParticleSystemParticles& p, float* const sizes[3], bool threeD) const
{
    float offset, scale;
    CalculateInverseLerpOffsetScale(range, offset, scale);
    const MinMaxCurve* const curves[3] = {&curve, &y, &z};
    // No ages are passed, since this curve runs over speed; the vector loop would evaluate it over
    // age instead.
    ScaleSizes(curves, separateAxes, threeD, kSizeBySpeedRandomOffset, p, sizes,
               [&](size_t q) { return InverseLerpFast01(offset, scale, Speed(p, q)); });
}

void SizeBySpeedModule::UpdateSingle(const ParticleSystemParticle& particle, bool threeD, Vector3f& size) const
{
    float offset, scale;
    CalculateInverseLerpOffsetScale(range, offset, scale);
    const MinMaxCurve* const curves[3] = {&curve, &y, &z};
    const float t = InverseLerpFast01(offset, scale, Magnitude(particle.velocity + particle.animatedVelocity));
    ScaleSingle(curves, separateAxes, threeD, particle.randomSeed + kSizeBySpeedRandomOffset, t, size);
}

void UVModule::Update(const ParticleSystemParticles& p, float* frames) const
{
    // Other animation types leave frames as the caller filled it.
    if (animationType != 0 && animationType != 1)
        return;
    const size_t count = p.array_size();
    // Settings changed since the last consistency check must not divide by zero or index past the
    // sheet.
    const float tx = (float)std::max(tilesX, (int32_t)1);
    const float ty = (float)std::max(tilesY, (int32_t)1);
    // The height of one row as a share of the sheet, which comes to 1 / ty.
    const float h = (1.0f / (tx * ty)) * tx;
    for (size_t q = 0; q < count; ++q)
    {
        const uint32_t seed = p.randomSeed[q];
        const float t = p.agePercent[q] * 0.01f;
        const float s = Evaluate(startFrame, 0.0f, GenerateRandom(seed + kUVStartFrameRandomOffset));
        const float f = Evaluate(frameOverTime, t, GenerateRandom(seed + kUVFrameRandomOffset));
        // Only the fraction is kept, so the animation starts over after each cycle: start 0.5, 3
        // cycles and f = 0.25 give 1.25, which wraps to 0.25.
        float l = RepeatFloat(s + cycles * f, 1.0f);
        // Rounding can make the wrap return exactly 1, as for a tiny negative input, and an
        // unusable input gives NaN. Both restart at the first frame, which keeps the position
        // below 1.
        if (!(l >= 0.0f && l < 1.0f))
            l = 0.0f;
        if (animationType == 0)
        {
            frames[q] = l;
            continue;
        }
        float row = randomRow ? std::floor(GenerateRandom(seed + kUVRowRandomOffset) * ty) : std::floor((float)rowIndex * h * ty);
        // Holds a stored row index outside the sheet, or a random value of exactly 1, to an
        // existing row.
        row = std::min(std::max(row, 0.0f), ty - 1.0f);
        // The position runs through one row's share of the sheet: with 4 rows, row 2 and l = 0.5
        // give 0.5 + 0.125 = 0.625.
        frames[q] = row * h + h * l;
    }
}
