// Light-probe lookups and reflection-probe sampling beside the plain ways of getting the same answer:
// - the walk from last frame's cell (a moving object) over a mesh of about 1,000 cells, beside
//   testing every cell until one holds the point;
// - choosing and blending the two best of 64 reflection probes, beside computing every candidate and
//   sorting them all with std::sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Lighting/Probes/LightProbeLookup.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Tests/Lighting/ProbeMeshGenerator.h"

namespace
{
// Both light-probe benchmarks read this one fixture, so they look up the same 512 points in the
// same mesh. The context points at the mesh member, so the fixture must stay at the address where
// it was built, which the static in WalkFixture ensures.
struct ProbeWalkFixture
{
    ProbeMeshGenerator::Mesh mesh = ProbeMeshGenerator::BuildGrid(5, 5, 5);
    LightProbeContext context;
    std::vector<Vector3f> path;

    ProbeWalkFixture()
    {
        context.data = &mesh.data;
        // An object drifting through the grid and a little beyond it, one step a frame.
        Vector3f p(0.2f, 0.3f, 0.1f);
        // A step adds 0.013 to x, so the 408th step brings it from 0.2 to about 5.504, past the
        // limit, and the point jumps back to the start. The remaining 104 steps repeat the
        // beginning of the path and end near x = 1.55.
        for (int frame = 0; frame < 512; ++frame)
        {
            p += Vector3f(0.013f, 0.011f, 0.012f);
            if (p.x > 5.5f)
                p = Vector3f(0.2f, 0.3f, 0.1f);
            path.push_back(p);
        }
    }
};

ProbeWalkFixture& WalkFixture()
{
    static ProbeWalkFixture fixture;
    return fixture;
}

void BM_ProbeWalkFromLastFramesCell(benchmark::State& state)
{
    ProbeWalkFixture& f = WalkFixture();
    int hint = 0;
    size_t frame = 0;
    LightProbeSamplingCoordinates coordinates;
    for (auto _ : state)
    {
        CalculateLightProbeSamplingCoordinates(f.context, f.path[frame], hint, coordinates);
        // The cell just found is where the next walk starts. The guess is far off only where the
        // path jumps: at its restart in the middle and when the frame index wraps from 511 to 0.
        hint = coordinates.tetrahedronIndex;
        frame = (frame + 1) % f.path.size();
        benchmark::DoNotOptimize(coordinates);
    }
    state.counters["cells"] = (double)f.mesh.data.m_Tetrahedralization.m_Tetrahedra.size();
}
BENCHMARK(BM_ProbeWalkFromLastFramesCell);

// Every cell in turn until the point's weights there are all non-negative.
void BM_ProbeScanOfAllCells(benchmark::State& state)
{
    ProbeWalkFixture& f = WalkFixture();
    const LightProbeData& data = f.mesh.data;
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    size_t frame = 0;
    for (auto _ : state)
    {
        const Vector3f& p = f.path[frame];
        int found = -1;
        Vector4f w;
        for (size_t c = 0; c < cells.size() && found < 0; ++c)
        {
            const Tetrahedron& cell = cells[c];
            float t;
            // A non-negative fourth index means a tetrahedron with four corners. A negative one
            // marks an outer cell, which has three corners and is bounded by the hull rays
            // instead.
            if (cell.indices[3] >= 0)
            {
                // The offset is taken from the fourth corner, so the matrix yields the first three
                // weights and the fourth is what is left of 1. At that corner itself the offset is
                // zero and the weights are 0, 0, 0, 1.
                const Vector3f d = p - data.m_Positions[cell.indices[3]];
                const Matrix3x4f& m = cell.matrix;
                w.x = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
                w.y = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
                w.z = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
                w.w = 1.0f - w.x - w.y - w.z;
            }
            else
            {
                const Vector3f* corners[3] = {&data.m_Positions[cell.indices[0]], &data.m_Positions[cell.indices[1]],
                                              &data.m_Positions[cell.indices[2]]};
                GetBarycentricCoordinatesForOuterCell(corners, data.m_Tetrahedralization.m_HullRays, p, cell, w, t);
            }
            // Zero counts as inside, so a point on a face shared by two cells goes to the one
            // stored first.
            if (w.x >= 0 && w.y >= 0 && w.z >= 0 && w.w >= 0)
                found = (int)c;
        }
        frame = (frame + 1) % f.path.size();
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_ProbeScanOfAllCells);

struct ReflectionFixture
{
    ReflectionProbesContext context;
    std::vector<AABB> renderers;

    ReflectionFixture()
    {
        uint32_t seed = 7;
        // A linear congruential generator on wrapping 32-bit arithmetic. The shift keeps the upper
        // 24 bits, which a float holds exactly, so dividing by 2^24 gives values from 0 up to but
        // not including 1.
        auto next = [&seed] { return (float)((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f; };
        for (int i = 0; i < 64; ++i)
        {
            context.boxes.push_back(AABB(Vector3f(next() * 40, next() * 4, next() * 40),
                                         Vector3f(2 + next() * 8, 2 + next() * 4, 2 + next() * 8)));
            // Importance is 0, 1 or 2, so ties are common among 64 probes and the later sort
            // criteria get used. Every third probe, 22 in all, has box projection on.
            ReflectionProbeCubeInfo info = {TextureID((uint32_t)i + 1), Vector4f(1, 1, 0, 0), context.boxes.back().GetCenter(),
                                            (float)(i % 3 == 0), (int)(next() * 3)};
            context.cubeInfos.push_back(info);
        }
        for (int i = 0; i < 256; ++i)
            renderers.push_back(AABB(Vector3f(next() * 40, next() * 4, next() * 40), Vector3f(1, 1, 1)));
    }
};

ReflectionFixture& ReflectionProbesFixture()
{
    static ReflectionFixture fixture;
    return fixture;
}

void BM_SampleReflectionProbes64(benchmark::State& state)
{
    ReflectionFixture& f = ReflectionProbesFixture();
    ReflectionSample sample;
    size_t r = 0;
    for (auto _ : state)
    {
        SampleReflectionProbes(f.context, f.renderers[r], (unsigned)-1, 0, kReflectionProbesBlendProbes, sample);
        r = (r + 1) % f.renderers.size();
        benchmark::DoNotOptimize(sample);
    }
}
BENCHMARK(BM_SampleReflectionProbes64);

// The same sample made by computing every overlapping candidate and sorting them all.
void BM_SortAllReflectionCandidates64(benchmark::State& state)
{
    ReflectionFixture& f = ReflectionProbesFixture();
    struct Candidate
    {
        int index;
        float volume;
        int importance;
    };
    std::vector<Candidate> candidates;
    // At most 64 probes can overlap and clear() keeps the capacity, so the timed loop does not
    // allocate for this list.
    candidates.reserve(64);
    ReflectionSample sample;
    size_t r = 0;
    for (auto _ : state)
    {
        const AABB& bounds = f.renderers[r];
        const MinMaxAABB box(bounds);
        candidates.clear();
        for (size_t n = 0; n < f.context.boxes.size(); ++n)
        {
            const MinMaxAABB probe(f.context.boxes[n]);
            const Vector3f lo = Max(probe.m_Min, box.m_Min), hi = Min(probe.m_Max, box.m_Max);
            // Boxes that merely touch still pass, because the comparison is strict. Their overlap
            // volume is 0, which the floor of 0.00001 below replaces, so the blend's division by
            // the sum of two volumes cannot be by zero.
            if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
                continue;
            const Vector3f size = hi - lo;
            candidates.push_back(Candidate{(int)n, std::max(size.x * size.y * size.z, 0.00001f), f.context.cubeInfos[n].importance});
        }
        const Vector3f centre = bounds.GetCenter();
        // Higher importance wins outright; the larger overlap decides between equals, and the
        // nearer box centre settles equal overlaps. Squared distances order the same way as
        // distances and need no root.
        std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
            if (a.importance != b.importance)
                return a.importance > b.importance;
            if (a.volume != b.volume)
                return a.volume > b.volume;
            return SqrMagnitude(f.context.boxes[a.index].GetCenter() - centre) <
                   SqrMagnitude(f.context.boxes[b.index].GetCenter() - centre);
        });
        // Both slots and the blend, as the sampling fills them.
        for (int slot = 0; slot < 2; ++slot)
        {
            if ((size_t)slot >= candidates.size())
            {
                sample.slots[slot] = f.context.defaultSample.slots[slot];
                continue;
            }
            const ReflectionProbeCubeInfo& info = f.context.cubeInfos[candidates[slot].index];
            sample.slots[slot].box = f.context.boxes[candidates[slot].index];
            sample.slots[slot].texture = info.texture;
            sample.slots[slot].decode = info.decode;
            sample.slots[slot].position = info.position;
            sample.slots[slot].boxProjection = info.boxProjection;
        }
        const float v = 8.0f;
        if (candidates.size() > 1)
        {
            const Candidate& a = candidates[0];
            const Candidate& b = candidates[1];
            // With equal importance and neither box inside the other, the first slot's share is
            // its part of the summed overlaps: 6 and 2 give 6 / 8 = 0.75.
            sample.blend = a.importance > b.importance ? a.volume / v
                         : a.importance < b.importance ? 1.0f - b.volume / v
                         : IsContainedInAABB(MinMaxAABB(sample.slots[0].box), MinMaxAABB(sample.slots[1].box)) ? a.volume / v
                         : !IsContainedInAABB(MinMaxAABB(sample.slots[1].box), MinMaxAABB(sample.slots[0].box)) ? a.volume / (a.volume + b.volume)
                         : 1.0f - b.volume / v;
        }
        else
            sample.blend = candidates.empty() ? 0.0f : 1.0f;
        // Boxes grow to take in the renderer only after the blend is computed, because the
        // containment tests above must see the probes' own boxes.
        for (ReflectionSample::Slot& slot : sample.slots)
            if (slot.boxProjection > 0.0f)
            {
                slot.box.SlowLossyEncapsulate(bounds.GetMin());
                slot.box.SlowLossyEncapsulate(bounds.GetMax());
            }
        r = (r + 1) % f.renderers.size();
        benchmark::DoNotOptimize(sample);
    }
}
BENCHMARK(BM_SortAllReflectionCandidates64);
} // namespace
