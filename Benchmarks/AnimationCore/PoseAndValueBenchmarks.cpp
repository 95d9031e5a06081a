// The fast trigonometry beside glibc, the skeleton passes beside a naive double-precision loop, the
// value-array blend beside a plain weighted sum over the same bytes, and the motion-output blend
// beside plain accumulation of the same fields.
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/Core/ValueArray.h"

namespace
{
// One iteration covers a million values, so a time in milliseconds reads directly as nanoseconds
// per value: 3 ms is 3 ns each.
const int kTrigValues = 1000000;

// Evenly spaced values with both ends included. Dividing by kTrigValues - 1 makes the last factor
// exactly 1, so a sweep from -1 to 1 ends at 1 and stays in the domain of asin. The indices are
// below 2^24 and so are exact as floats.
std::vector<float> Sweep(float from, float to)
{
    std::vector<float> values(kTrigValues);
    for (int i = 0; i < kTrigValues; ++i)
        values[i] = from + (to - from) * (float)i / (float)(kTrigValues - 1);
    return values;
}

// Runs f over the sweep; the largest error against the double-precision reference is reported.
template<class F, class Exact>
void TrigBenchmark(benchmark::State& state, float from, float to, F f, Exact exact)
{
    // The input is made and the output allocated before the loop, so only the calls of f and the
    // stores are timed.
    const std::vector<float> input = Sweep(from, to);
    std::vector<float> output(kTrigValues);
    for (auto _ : state)
    {
        for (int i = 0; i < kTrigValues; ++i)
            output[i] = f(input[i]);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    // Uses the output of the last iteration, outside the timing. The reference gets the same float
    // input widened to double, so rounding in the sweep does not count as an error of f.
    double worst = 0.0;
    for (int i = 0; i < kTrigValues; ++i)
        worst = std::max(worst, fabs((double)output[i] - exact((double)input[i])));
    state.counters["max_error"] = worst;
}

// -10 to 10 covers a little over three periods, so the reduction of the angle is measured along
// with the approximation.
void BM_FastSin(benchmark::State& state) { TrigBenchmark(state, -10.0f, 10.0f, math::fastSin, [](double x) { return sin(x); }); }
void BM_GlibcSinf(benchmark::State& state) { TrigBenchmark(state, -10.0f, 10.0f, sinf, [](double x) { return sin(x); }); }
void BM_FastAtan2(benchmark::State& state)
{
    // x stays at 1.5, which makes atan2 a function of one argument for the sweep. As x is
    // positive, the angles stay between -pi/2 and pi/2. 1.5 is exact in float, so the reference
    // sees the same x.
    TrigBenchmark(state, -20.0f, 20.0f, [](float y) { return math::fastAtan2(y, 1.5f); }, [](double y) { return atan2(y, 1.5); });
}
void BM_GlibcAtan2f(benchmark::State& state)
{
    TrigBenchmark(state, -20.0f, 20.0f, [](float y) { return atan2f(y, 1.5f); }, [](double y) { return atan2(y, 1.5); });
}
// The sweep covers the whole domain of asin, including both ends, where its slope is steepest.
void BM_FastAsin(benchmark::State& state) { TrigBenchmark(state, -1.0f, 1.0f, math::fastAsin, [](double x) { return asin(x); }); }
void BM_GlibcAsinf(benchmark::State& state) { TrigBenchmark(state, -1.0f, 1.0f, asinf, [](double x) { return asin(x); }); }
BENCHMARK(BM_FastSin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlibcSinf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastAtan2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlibcAtan2f)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastAsin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlibcAsinf)->Unit(benchmark::kMillisecond);

// A branching rig: every node's parent a few nodes back.
struct RigFixture
{
    // Holds the skeleton and the three poses, so the pointers below are valid only as long as the
    // fixture.
    trelim::memory::ChainedAllocator allocator{65536};
    trelim::skeleton::Skeleton* skeleton;
    trelim::skeleton::SkeletonPose* local;
    trelim::skeleton::SkeletonPose* global;
    trelim::skeleton::SkeletonPose* back;
    explicit RigFixture(int nodes)
    {
        using namespace trelim::skeleton;
        skeleton = CreateSkeleton(nodes, 0, allocator);
        // The parent is i - 1, or i - 2 when i is a multiple of 3: node 4 hangs on 3, but node 3
        // hangs on 1, which makes the branches. A parent's index is always below its child's,
        // which the single forward passes of the naive loop rely on. Node 0 is left as created.
        for (int i = 1; i < nodes; ++i)
            skeleton->m_Node[i].m_ParentId = i - 1 - (i % 3 == 0 ? 1 : 0);
        local = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
        global = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
        back = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
        for (int i = 0; i < nodes; ++i)
        {
            local->m_X[i].t = Vector3f(0.1f * (float)(i % 5), 0.2f, -0.05f * (float)(i % 7));
            // The w of 1 keeps the length well away from zero, so Normalize is well defined for
            // every node.
            local->m_X[i].q = Normalize(Quaternionf(0.1f * (float)(i % 3), 0.05f, -0.02f * (float)(i % 4), 1.0f));
            // Odd nodes get a y scale of 1.01, so scale is neither uniform nor the same
            // everywhere. No scale is zero, so the way back to local space can divide by it.
            local->m_X[i].s = Vector3f(1.0f, 1.0f + 0.01f * (float)(i % 2), 1.0f);
        }
    }
};

void BM_SkeletonGlobalAndLocal(benchmark::State& state)
{
    RigFixture rig((int)state.range(0));
    for (auto _ : state)
    {
        // Global first, since the second call turns that result back into a local pose. `local` is
        // only read, and the result goes to `back`, so each iteration starts from the same input.
        trelim::skeleton::SkeletonPoseComputeGlobal(*rig.skeleton, *rig.local, *rig.global);
        trelim::skeleton::SkeletonPoseComputeLocal(*rig.skeleton, *rig.global, *rig.back);
        benchmark::DoNotOptimize(rig.back->m_X.Get());
        benchmark::ClobberMemory();
    }
}

// The same composition and its inverse, written plainly in double precision.
struct NaiveX
{
    // Translation, rotation as x, y, z, w, and scale. Rotate and QMul read the real part from
    // index 3, so the order of q matters.
    double t[3], q[4], s[3];
};

// Computes t = 2 * cross(q.xyz, v) and then v + w * t + cross(q.xyz, t), which holds for unit
// quaternions only. A quarter turn about z, q = (0, 0, 0.7071, 0.7071), with v = (1, 0, 0) gives t
// = (0, 1.4142, 0) and the result (0, 1, 0).
void Rotate(const double q[4], const double v[3], double out[3])
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double tx = 2 * (y * v[2] - z * v[1]), ty = 2 * (z * v[0] - x * v[2]), tz = 2 * (x * v[1] - y * v[0]);
    out[0] = v[0] + w * tx + (y * tz - z * ty);
    out[1] = v[1] + w * ty + (z * tx - x * tz);
    out[2] = v[2] + w * tz + (x * ty - y * tx);
}

// The product a * b, which rotates by b first and then by a. `out` must be a different array from
// a and b, because out[0] is written before a[0] and b[0] are read for the last time.
void QMul(const double a[4], const double b[4], double out[4])
{
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] + a[1] * b[3] + a[2] * b[0] - a[0] * b[2];
    out[2] = a[3] * b[2] + a[2] * b[3] + a[0] * b[1] - a[1] * b[0];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

void BM_NaiveDoubleGlobalAndLocal(benchmark::State& state)
{
    RigFixture rig((int)state.range(0));
    const int n = (int)state.range(0);
    std::vector<NaiveX> local(n), global(n), back(n);
    std::vector<int> parent(n);
    for (int i = 0; i < n; ++i)
    {
        // The fixture's floats are widened here, before the loop, so the conversion is not timed
        // and both benchmarks work on the same rig.
        const math::trsX& x = rig.local->m_X[i];
        local[i] = NaiveX{{x.t.x, x.t.y, x.t.z}, {x.q.x, x.q.y, x.q.z, x.q.w}, {x.s.x, x.s.y, x.s.z}};
        parent[i] = rig.skeleton->m_Node[i].m_ParentId;
    }
    for (auto _ : state)
    {
        // The root has no parent to compose with, so its global transform is its local one. The
        // loops start at 1 and never use parent[0].
        global[0] = local[0];
        for (int i = 1; i < n; ++i)
        {
            // Already final in this pass, because the parent's index is below i.
            const NaiveX& p = global[parent[i]];
            const NaiveX& c = local[i];
            NaiveX& g = global[i];
            // The order is scale, rotate, translate: the parent's scale acts on the child's offset
            // before the parent's rotation turns it.
            const double scaled[3] = {p.s[0] * c.t[0], p.s[1] * c.t[1], p.s[2] * c.t[2]};
            Rotate(p.q, scaled, g.t);
            for (int k = 0; k < 3; ++k)
            {
                g.t[k] += p.t[k];
                // Scales are multiplied axis by axis, without regard to the child's rotation. That
                // is why the way back needs just a division per axis.
                g.s[k] = p.s[k] * c.s[k];
            }
            QMul(p.q, c.q, g.q);
        }
        for (int i = 1; i < n; ++i)
        {
            const NaiveX& p = global[parent[i]];
            const NaiveX& g = global[i];
            NaiveX& l = back[i];
            // For a unit quaternion the conjugate is the inverse, so negating x, y and z is
            // enough.
            const double inverse[4] = {-p.q[0], -p.q[1], -p.q[2], p.q[3]};
            // Undoes the composition in reverse order: take off the parent's translation, turn
            // back, then divide by its scale.
            const double d[3] = {g.t[0] - p.t[0], g.t[1] - p.t[1], g.t[2] - p.t[2]};
            Rotate(inverse, d, l.t);
            for (int k = 0; k < 3; ++k)
            {
                // A parent scale of nearly zero cannot be undone, so the factor becomes 1 and no
                // infinity arises. Otherwise it is the reciprocal: a scale of 0.5 gives 2.
                const double r = fabs(p.s[k]) < 1e-9 ? 1.0 : 1.0 / p.s[k];
                l.t[k] *= r;
                l.s[k] = g.s[k] * r;
            }
            QMul(inverse, g.q, l.q);
        }
        back[0] = global[0];
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
}
// Both benchmarks get the same node counts, 60 and 200, which they read through state.range(0), so
// their rows can be compared pair by pair.
BENCHMARK(BM_SkeletonGlobalAndLocal)->Arg(60)->Arg(200);
BENCHMARK(BM_NaiveDoubleGlobalAndLocal)->Arg(60)->Arg(200);

// 1,000 floats, 200 positions and 200 quaternions blended from 8 inputs.
struct BlendFixture
{
    // Owns the constant, the arrays, the masks and the weights, so all the pointers below end with
    // the fixture.
    trelim::memory::ChainedAllocator allocator{1 << 20};
    trelim::ValueArrayConstant* constant;
    trelim::ValueArray* out;
    trelim::ValueArray* inputs[8];
    trelim::ValueArrayMask* outMask;
    trelim::ValueArrayMask* all;
    trelim::ValueArrayWeight* weight;
    BlendFixture()
    {
        std::vector<uint32_t> types;
        // The values are laid out by type, 1,400 in total. The loops below index each typed array
        // from 0, so their bounds have to match these counts.
        types.insert(types.end(), 1000, trelim::kValueFloat);
        types.insert(types.end(), 200, trelim::kValuePosition);
        types.insert(types.end(), 200, trelim::kValueQuaternion);
        constant = trelim::CreateValueArrayConstant(types.data(), (uint32_t)types.size(), allocator);
        out = trelim::CreateValueArray(constant, allocator);
        for (int k = 0; k < 8; ++k)
        {
            inputs[k] = trelim::CreateValueArray(constant, allocator);
            // Neighbouring inputs differ by 0.01 in each float. At equal weights the blend gives
            // 0.01 * (i + 3.5), the mean of the eight.
            for (uint32_t i = 0; i < 1000; ++i)
                inputs[k]->m_FloatValues[i] = 0.01f * (float)(i + k);
            for (uint32_t i = 0; i < 200; ++i)
            {
                inputs[k]->m_PositionValues[i] = Vector3f(0.1f * (float)k, 0.2f, (float)i);
                inputs[k]->m_QuaternionValues[i] = Normalize(Quaternionf(0.1f * (float)k, 0.05f, 0.01f * (float)(i % 7), 1.0f));
            }
        }
        // Left unset here, since ValueArrayBlendBegin receives it in each iteration. `all` is set
        // once and passed with every input, so no value is masked out.
        outMask = trelim::CreateValueArrayMask(constant, allocator);
        all = trelim::CreateValueArrayMask(constant, allocator);
        trelim::SetValueMask(all, true);
        weight = trelim::CreateValueArrayWeight(constant, allocator);
    }
};

void BM_ValueArrayBlend8(benchmark::State& state)
{
    BlendFixture f;
    for (auto _ : state)
    {
        // The output mask and the weights are gathered afresh in each iteration. If the weights
        // were not set back to 0, those of earlier iterations would still be in them.
        trelim::ValueArrayBlendBegin(*f.outMask);
        trelim::SetValueWeight(f.weight, 0.0f);
        // Eight inputs at 0.125 bring each weight to exactly 1.
        for (int k = 0; k < 8; ++k)
            trelim::ValueArrayBlendNode(*f.out, *f.weight, *f.outMask, *f.inputs[k], *f.all, 0.125f);
        // Has to come after the last node, as it takes the mask and the weights that those calls
        // have gathered.
        trelim::ValueArrayBlendEnd(*f.out, *f.outMask, *f.weight, nullptr);
        benchmark::DoNotOptimize(f.out->m_FloatValues.Get());
        benchmark::ClobberMemory();
    }
}

// y += w * x over the same number of floats (1,000 + 200 x 4 + 200 x 4) from 8 inputs.
void BM_PlainWeightedSum8(benchmark::State& state)
{
    // 2,600 floats for each input. A position counts as four floats here, though it has three
    // components.
    const size_t count = 1000 + 200 * 4 + 200 * 4;
    // Each input has a vector of its own, as each ValueArray of the blend is a separate object.
    std::vector<std::vector<float> > inputs(8, std::vector<float>(count));
    for (int k = 0; k < 8; ++k)
        for (size_t i = 0; i < count; ++i)
            inputs[k][i] = 0.001f * (float)(i + (size_t)k);
    std::vector<float> out(count);
    for (auto _ : state)
    {
        // Clearing the output belongs to the timed work, as the start of the blend does in the
        // other benchmark.
        std::fill(out.begin(), out.end(), 0.0f);
        for (int k = 0; k < 8; ++k)
        {
            const float* x = inputs[k].data();
            for (size_t i = 0; i < count; ++i)
                out[i] += 0.125f * x[i];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
// Eight outputs blended with every group active, as a humanoid mixer of eight clips does.
std::vector<trelim::animation::MotionOutput> MotionInputs()
{
    std::vector<trelim::animation::MotionOutput> inputs(8);
    for (int k = 0; k < 8; ++k)
    {
        trelim::animation::MotionOutput& m = inputs[k];
        m.m_LinearVelocity = Vector3f(0.1f * k, 1.0f, 0.5f);
        m.m_AngularVelocity = Vector3f(0.0f, 0.2f * k, 0.0f);
        // The half angle of a turn about y, alternating in sign: input 2 gets 0.1 and input 3 gets
        // -0.15.
        const float half = 0.05f * (float)k * (k % 2 == 0 ? 1.0f : -1.0f);
        // All seven transforms of an input get the same value, which lets the plain version fill
        // its seven from m_MotionX alone.
        for (math::trsX* x : {&m.m_MotionX, &m.m_MotionStartX, &m.m_MotionStopX, &m.m_PrevRootX, &m.m_PrevLeftFootX,
                              &m.m_PrevRightFootX, &m.m_TargetX})
        {
            x->t = Vector3f(0.1f * k, 0.0f, 1.0f);
            // Input 3 is negated in w alone, giving y = -0.149 and w = -0.989. That puts it in the
            // opposite hemisphere from the sum of the inputs before it, so the sign handling of
            // the blend is exercised.
            x->q = Quaternionf(0.0f, sinf(half), 0.0f, cosf(half) * (k == 3 ? -1.0f : 1.0f));
        }
        m.m_GravityWeight = 1.0f;
        m.m_FeetPivotWeight = 0.5f;
        // The one foot speed that is set. The others keep the values that MotionOutput is
        // constructed with.
        m.m_LeftFootSpeedT = 0.1f * k;
    }
    return inputs;
}

void BM_MotionOutputBlendNode8(benchmark::State& state)
{
    std::vector<trelim::animation::MotionOutput> inputs = MotionInputs();
    trelim::bitset<66u> mask;
    // Every bit is set, so the mask excludes no group from the blend.
    for (uint32_t bit = 0; bit < trelim::bitset<66u>::kBitCount; ++bit)
        mask.set(bit);
    trelim::animation::MotionOutput out;
    for (auto _ : state)
    {
        // `out` is reused, so it has to be begun anew in each iteration before the eight nodes are
        // added.
        trelim::animation::MotionOutputBlendBegin(&out, true, true);
        for (trelim::animation::MotionOutput& in : inputs)
            trelim::animation::MotionOutputBlendNode(&out, &in, 0.125f, true, true, mask);
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
}

// The same fields as plain floats: two velocities, seven transforms (translation and a quaternion
// taken in the sum's hemisphere), two weights, four foot speeds kept at their largest.
void BM_PlainMotionAccumulation8(benchmark::State& state)
{
    // 6 + 21 + 28 + 2 + 4 = 61 floats. With only floats inside, the whole sum can be cleared by
    // memset, whose zero bytes are 0.0f.
    struct Flat
    {
        float v[6];
        float t[7][3];
        float q[7][4];
        float weights[2];
        float speeds[4];
    };
    std::vector<trelim::animation::MotionOutput> source = MotionInputs();
    std::vector<Flat> inputs(8);
    for (int k = 0; k < 8; ++k)
    {
        Flat& f = inputs[k];
        const trelim::animation::MotionOutput& m = source[k];
        for (int c = 0; c < 3; ++c)
        {
            f.v[c] = m.m_LinearVelocity[c];
            f.v[3 + c] = m.m_AngularVelocity[c];
        }
        for (int x = 0; x < 7; ++x)
        {
            // Reads m_MotionX for every x, which loses nothing because MotionInputs gives all
            // seven transforms the same value.
            for (int c = 0; c < 3; ++c)
                f.t[x][c] = m.m_MotionX.t[c];
            for (int c = 0; c < 4; ++c)
                f.q[x][c] = m.m_MotionX.q[c];
        }
        f.weights[0] = m.m_GravityWeight;
        f.weights[1] = m.m_FeetPivotWeight;
        // The left foot's speed stands in for all four, so each slot has a changing value to
        // compare.
        for (int c = 0; c < 4; ++c)
            f.speeds[c] = m.m_LeftFootSpeedT;
    }
    Flat out;
    for (auto _ : state)
    {
        // Starts the quaternion sums at zero as well, so the first input's dot product is 0 and
        // its weight stays positive.
        memset(&out, 0, sizeof(out));
        for (const Flat& in : inputs)
        {
            const float w = 0.125f;
            for (int c = 0; c < 6; ++c)
                out.v[c] += w * in.v[c];
            for (int x = 0; x < 7; ++x)
            {
                for (int c = 0; c < 3; ++c)
                    out.t[x][c] += w * in.t[x][c];
                // Taken against the running sum, not against the first input. Only the sign is
                // used, so the sum does not have to be normalized.
                float dot = 0.0f;
                for (int c = 0; c < 4; ++c)
                    dot += out.q[x][c] * in.q[x][c];
                // q and -q are the same rotation, but added with opposite signs they would cancel.
                // At input 3 the dot product is negative, so it is added with -0.125 and
                // strengthens the sum.
                const float signedWeight = dot < 0.0f ? -w : w;
                for (int c = 0; c < 4; ++c)
                    out.q[x][c] += signedWeight * in.q[x][c];
            }
            for (int c = 0; c < 2; ++c)
                out.weights[c] += w * in.weights[c];
            // Speeds are not weighted: the largest one wins, here 0.1 * 7 = 0.7 from the last
            // input. As the sum starts at 0, a negative speed would leave 0.
            for (int c = 0; c < 4; ++c)
                out.speeds[c] = fmaxf(out.speeds[c], in.speeds[c]);
        }
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
}
// Each blend is registered next to its plain counterpart, so the two rows stand together in the
// output.
BENCHMARK(BM_ValueArrayBlend8);
BENCHMARK(BM_PlainWeightedSum8);
BENCHMARK(BM_MotionOutputBlendNode8);
BENCHMARK(BM_PlainMotionAccumulation8);
} // namespace
