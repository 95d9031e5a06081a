// The crowd's update on a 2 x 2-tile mesh (avoidance type 4) for 25, 100 and 500 agents walking
// across it (NavigationReferenceBenchmarks runs the same world on the Debian crowd library); and the
// neighbour gathering of 500 agents through the proximity grid beside a scan of every pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Tests/Support/NavMeshTileWriter.h"

namespace
{
namespace W = NavMeshTileWriter;

struct CrowdWorld
{
    std::deque<std::vector<unsigned char>> tiles;
    dtNavMesh mesh;
    dtCrowd crowd;
    std::vector<dtCrowdHandle> handles;

    explicit CrowdWorld(int agents)
    {
        const dtNavMeshParams params = {20.0f, 2.0f, 0.5f, 0.5f, 0.1f};
        mesh.init(&params);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
            {
                W::Tile tile = W::GridTile(x, y, 10, 10, 2.0f);
                tiles.push_back(W::Write(tile));
                mesh.addTile(tiles.back().data(), (int)tiles.back().size(), 0, 0, nullptr);
            }
        crowd.init(4);
        crowd.setNavMesh(&mesh, nullptr, 5.0f, 4096);
        dtObstacleAvoidanceParams high = *crowd.getObstacleAvoidanceParams(0);
        high.adaptiveDivs = 7;
        high.adaptiveRings = 3;
        high.adaptiveDepth = 3;
        crowd.setObstacleAvoidanceParams(4, &high);
        dtCrowdAgentParams p = {};
        p.radius = 0.4f;
        p.height = 2;
        p.maxAcceleration = 8;
        p.maxSpeed = 3.5f;
        p.areaMask = 0xFFFFFFFFu;
        p.priority = 49;
        p.updateFlags = 1 | 2 | 4 | 8;
        p.obstacleAvoidanceType = 4;
        const int side = (int)std::ceil(std::sqrt((double)agents));
        for (int i = 0; i < agents; ++i)
        {
            const float pos[3] = {1.0f + 38.0f * (float)(i % side) / (float)side, 0,
                                  1.0f + 38.0f * (float)(i / side) / (float)side};
            dtCrowdHandle h = -1;
            crowd.addAgent(h, pos, &p);
            handles.push_back(h);
            const float target[3] = {39.0f - pos[0], 0, 39.0f - pos[2]};
            crowd.requestMoveTarget(h, target);
        }
    }
};

void BM_CrowdUpdate(benchmark::State& state)
{
    CrowdWorld world((int)state.range(0));
    // The path queue serves one search after another within 100 iterations a frame: the first frame
    // serves every agent's, so that all walk in the timed frames, as the library's crowd's agents do
    // after its quick first searches.
    world.crowd.setMaxPathIterations(1 << 24);
    world.crowd.update(1.0f / 30.0f);
    world.crowd.setMaxPathIterations(100);
    for (int i = 1; i < 10; ++i)
        world.crowd.update(1.0f / 30.0f);
    for (auto _ : state)
        world.crowd.update(1.0f / 30.0f);
    double speed = 0;
    for (dtCrowdHandle h : world.handles)
        if (const dtCrowdAgent* ag = h >= 0 ? world.crowd.getAgent(h) : nullptr)
            speed += std::sqrt((double)(ag->vel[0] * ag->vel[0] + ag->vel[2] * ag->vel[2]));
    state.counters["mean_speed"] = speed / (double)state.range(0);
}
// A fixed number of frames, so that every run (and NavigationReferenceBenchmarks' crowd) times the same
// stretch of the walk rather than as many frames as fit a time.
BENCHMARK(BM_CrowdUpdate)->Arg(25)->Arg(100)->Arg(500)->Iterations(100)->Unit(benchmark::kMicrosecond);

// 500 agents on a 40 x 40 square, each gathering its six nearest others within 4 units, as the crowd
// does each frame: through the proximity grid (rebuilt, as every frame), or by testing every pair.
struct Points
{
    std::vector<float> xz;
    Points()
    {
        unsigned seed = 12345;
        for (int i = 0; i < 500 * 2; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            xz.push_back((float)(seed >> 8) / (float)(1u << 24) * 40.0f);
        }
    }
};
const float kRange = 4.0f;
const float kRadius = 0.4f;
const int kNeighbours = 6;

struct Neighbours
{
    int count = 0;
    int idx[kNeighbours];
    float dist[kNeighbours];
    // Nearest first; equal distances by index, so both ways keep the same six.
    void offer(int j, float d)
    {
        int at = count;
        while (at > 0 && (dist[at - 1] > d || (dist[at - 1] == d && idx[at - 1] > j)))
            --at;
        if (at >= kNeighbours)
            return;
        for (int k = dtMin(count, kNeighbours - 1); k > at; --k)
        {
            idx[k] = idx[k - 1];
            dist[k] = dist[k - 1];
        }
        idx[at] = j;
        dist[at] = d;
        count = dtMin(count + 1, kNeighbours);
    }
};

void Offer(const Points& pts, int i, int j, Neighbours& out)
{
    if (i == j)
        return;
    const float dx = pts.xz[j * 2] - pts.xz[i * 2], dz = pts.xz[j * 2 + 1] - pts.xz[i * 2 + 1];
    const float d = dx * dx + dz * dz;
    if (d < kRange * kRange)
        out.offer(j, d);
}

long Checksum(const std::vector<Neighbours>& all)
{
    long sum = 0;
    for (size_t i = 0; i < all.size(); ++i)
        for (int k = 0; k < all[i].count; ++k)
            sum += (long)(i + 1) * (all[i].idx[k] + 1) * (k + 1);
    return sum;
}

void GatherThroughTheGrid(const Points& pts, dtProximityGrid& grid, std::vector<Neighbours>& out)
{
    grid.resetCellSize(1.6f, 1.6f);
    for (int i = 0; i < 500; ++i)
    {
        const float b[4] = {pts.xz[i * 2] - kRadius, pts.xz[i * 2 + 1] - kRadius, pts.xz[i * 2] + kRadius,
                            pts.xz[i * 2 + 1] + kRadius};
        grid.addItem((unsigned short)i, b);
    }
    grid.prepareQueries();
    unsigned short ids[64];
    uint64_t keys[64];
    const float* xz = pts.xz.data();
    for (int i = 0; i < 500; ++i)
    {
        const float x = xz[i * 2], z = xz[i * 2 + 1];
        // The items' boxes carry their radius already: a box short of the range by it (and a hair
        // for rounding) meets every item whose centre lies within the range on both axes.
        const float half = kRange - kRadius + 1e-3f;
        const float b[4] = {x - half, z - half, x + half, z + half};
        const int n = grid.queryItemsUnordered(b, ids, 64);
        // The candidates in range first, without a branch on each (about a fifth of a box's lie
        // outside the circle), each as one key: distance above index (the bits of a float that is
        // not negative order as the float does).
        int m = 0;
        for (int k = 0; k < n; ++k)
        {
            const int j = ids[k];
            const float dx = xz[j * 2] - x, dz = xz[j * 2 + 1] - z;
            const float d = dx * dx + dz * dz;
            uint32_t bits;
            memcpy(&bits, &d, sizeof bits);
            keys[m] = (uint64_t)bits << 32 | (uint32_t)j;
            m += (d < kRange * kRange) & (j != i);
        }
        // The six smallest kept sorted by minima and maxima, no branch on which place a key takes. A key's
        // bits read as a double order as the key does (its top bits are those of a float below 16, so
        // it is neither negative nor a NaN), and a double's minimum is one instruction.
        double t0 = HUGE_VAL, t1 = HUGE_VAL, t2 = HUGE_VAL, t3 = HUGE_VAL, t4 = HUGE_VAL, t5 = HUGE_VAL;
        for (int k = 0; k < m; ++k)
        {
            double key;
            memcpy(&key, &keys[k], sizeof key);
            t5 = std::max(t4, std::min(key, t5));
            t4 = std::max(t3, std::min(key, t4));
            t3 = std::max(t2, std::min(key, t3));
            t2 = std::max(t1, std::min(key, t2));
            t1 = std::max(t0, std::min(key, t1));
            t0 = std::min(key, t0);
        }
        static_assert(kNeighbours == 6, "one variable a place");
        const double top[kNeighbours] = {t0, t1, t2, t3, t4, t5};
        Neighbours& o = out[(size_t)i];
        o.count = std::min(m, kNeighbours);
        for (int s = 0; s < o.count; ++s)
        {
            uint64_t key;
            memcpy(&key, &top[s], sizeof key);
            o.idx[s] = (int)(uint32_t)key;
            const uint32_t bits = (uint32_t)(key >> 32);
            memcpy(&o.dist[s], &bits, sizeof bits);
        }
    }
}

void GatherAllPairs(const Points& pts, std::vector<Neighbours>& out)
{
    for (int i = 0; i < 500; ++i)
    {
        out[(size_t)i].count = 0;
        for (int j = 0; j < 500; ++j)
            Offer(pts, i, j, out[(size_t)i]);
    }
}

void BM_NeighboursThroughTheGrid(benchmark::State& state)
{
    Points pts;
    dtProximityGrid grid;
    grid.init(500 * 8);
    std::vector<Neighbours> out(500), check(500);
    GatherAllPairs(pts, check);
    GatherThroughTheGrid(pts, grid, out);
    if (Checksum(out) != Checksum(check))
        state.SkipWithError("the grid gathered other neighbours than the scan of every pair");
    for (auto _ : state)
    {
        GatherThroughTheGrid(pts, grid, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["checksum"] = (double)Checksum(out);
}
BENCHMARK(BM_NeighboursThroughTheGrid)->Unit(benchmark::kMicrosecond);

void BM_NeighboursAllPairs(benchmark::State& state)
{
    Points pts;
    std::vector<Neighbours> out(500);
    for (auto _ : state)
    {
        GatherAllPairs(pts, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["checksum"] = (double)Checksum(out);
}
BENCHMARK(BM_NeighboursAllPairs)->Unit(benchmark::kMicrosecond);
} // namespace
