// The crowd's update on a 2 x 2-tile mesh (avoidance type 4) for 25, 100 and 500 agents walking
// across it; and the neighbour gathering of 500 agents through the proximity grid beside a scan of
// every pair.
#include <benchmark/benchmark.h>

#include <cmath>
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
            const float target[3] = {39.0f - pos[0], 0, 39.0f - pos[2]};
            crowd.requestMoveTarget(h, target);
        }
    }
};

void BM_CrowdUpdate(benchmark::State& state)
{
    CrowdWorld world((int)state.range(0));
    for (int i = 0; i < 10; ++i)
        world.crowd.update(1.0f / 30.0f);
    for (auto _ : state)
        world.crowd.update(1.0f / 30.0f);
}
BENCHMARK(BM_CrowdUpdate)->Arg(25)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// 500 agents on a 40 x 40 square, each asking for the others within 4 units.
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

void BM_NeighboursThroughTheGrid(benchmark::State& state)
{
    Points pts;
    dtProximityGrid grid;
    grid.init(500 * 8);
    unsigned short ids[64];
    int found = 0;
    for (auto _ : state)
    {
        grid.resetCellSize(1.6f, 1.6f);
        for (int i = 0; i < 500; ++i)
        {
            const float b[4] = {pts.xz[i * 2] - 0.4f, pts.xz[i * 2 + 1] - 0.4f, pts.xz[i * 2] + 0.4f,
                                pts.xz[i * 2 + 1] + 0.4f};
            grid.addItem((unsigned short)i, b);
        }
        found = 0;
        for (int i = 0; i < 500; ++i)
        {
            const float b[4] = {pts.xz[i * 2] - kRange, pts.xz[i * 2 + 1] - kRange, pts.xz[i * 2] + kRange,
                                pts.xz[i * 2 + 1] + kRange};
            found += grid.queryItems(b, ids, 64);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_NeighboursThroughTheGrid)->Unit(benchmark::kMicrosecond);

void BM_NeighboursAllPairs(benchmark::State& state)
{
    Points pts;
    int found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (int i = 0; i < 500; ++i)
        {
            int n = 0;
            for (int j = 0; j < 500 && n < 64; ++j)
            {
                const float dx = pts.xz[j * 2] - pts.xz[i * 2], dz = pts.xz[j * 2 + 1] - pts.xz[i * 2 + 1];
                if (std::fabs(dx) <= kRange + 0.4f && std::fabs(dz) <= kRange + 0.4f)
                    ++n;
            }
            found += n;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_NeighboursAllPairs)->Unit(benchmark::kMicrosecond);
} // namespace
