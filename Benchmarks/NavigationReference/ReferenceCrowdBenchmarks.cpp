// The Debian crowd library (librecast-dev) on the world of BM_CrowdUpdate in NavigationBenchmarks: four
// 20 x 20 tiles of 10 x 10 square cells (2 units), the same agents walking to the mirrored corner,
// avoidance setting 4 with the same numbers, stepped at 30 frames a second, the same fixed number of
// frames timed after ten. This file includes only that library's headers: its classes carry the names
// of ours, so it is built and linked on its own.
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const int kCols = 10, kRows = 10;
const float kCell = 2.0f, kTileSize = kCols * kCell;
const float kQuant = 0.1f; // vertex quantum of the tile data

// One tile's polygon mesh in the builder's form: quads of the grid, neighbours inside the tile by index,
// the tile's outer edges marked as portals to the next tile (0x8000 | side: 0 -x, 1 +z, 2 +x, 3 -z).
unsigned char* BuildTile(int tx, int ty, int* size)
{
    std::vector<unsigned short> verts, polys;
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kCols; ++c)
        {
            verts.push_back((unsigned short)std::lround(c * kCell / kQuant));
            verts.push_back((unsigned short)std::lround(1.0f / kQuant)); // y = 0 over a floor of -1
            verts.push_back((unsigned short)std::lround(r * kCell / kQuant));
        }
    auto v = [](int c, int r) { return (unsigned short)(r * (kCols + 1) + c); };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
        {
            const unsigned short p[8] = {
                v(c, r), v(c, r + 1), v(c + 1, r + 1), v(c + 1, r),
                c > 0 ? (unsigned short)(r * kCols + c - 1) : (unsigned short)(0x8000 | 0),
                r + 1 < kRows ? (unsigned short)((r + 1) * kCols + c) : (unsigned short)(0x8000 | 1),
                c + 1 < kCols ? (unsigned short)(r * kCols + c + 1) : (unsigned short)(0x8000 | 2),
                r > 0 ? (unsigned short)((r - 1) * kCols + c) : (unsigned short)(0x8000 | 3)};
            polys.insert(polys.end(), p, p + 8);
        }
    std::vector<unsigned short> flags((size_t)(kCols * kRows), 1);
    std::vector<unsigned char> areas((size_t)(kCols * kRows), 0);
    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof(params));
    params.verts = verts.data();
    params.vertCount = (int)verts.size() / 3;
    params.polys = polys.data();
    params.polyFlags = flags.data();
    params.polyAreas = areas.data();
    params.polyCount = kCols * kRows;
    params.nvp = 4;
    params.tileX = tx;
    params.tileY = ty;
    params.bmin[0] = tx * kTileSize;
    params.bmin[1] = -1.0f;
    params.bmin[2] = ty * kTileSize;
    params.bmax[0] = (tx + 1) * kTileSize;
    params.bmax[1] = 1.0f;
    params.bmax[2] = (ty + 1) * kTileSize;
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 0.5f;
    params.cs = kQuant;
    params.ch = kQuant;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&params, &data, size))
        return nullptr;
    return data;
}

struct ReferenceWorld
{
    dtNavMesh* mesh = dtAllocNavMesh();
    dtCrowd* crowd = dtAllocCrowd();
    bool ok = true;

    explicit ReferenceWorld(int agents)
    {
        dtNavMeshParams np;
        std::memset(&np, 0, sizeof(np));
        np.tileWidth = np.tileHeight = kTileSize;
        np.maxTiles = 4;
        np.maxPolys = 128;
        ok = dtStatusSucceed(mesh->init(&np));
        for (int y = 0; y < 2 && ok; ++y)
            for (int x = 0; x < 2 && ok; ++x)
            {
                int size = 0;
                unsigned char* data = BuildTile(x, y, &size);
                ok = data != nullptr && dtStatusSucceed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr));
            }
        // The agent box of our crowd: twice and one and a half times a search scale of 5.
        ok = ok && crowd->init(agents, 5.0f, mesh);
        if (!ok)
            return;
        dtObstacleAvoidanceParams high;
        std::memset(&high, 0, sizeof(high));
        high.velBias = 0.7f;
        high.weightDesVel = 0.2f;
        high.weightCurVel = 0.1f;
        high.weightSide = 0.0f;
        high.weightToi = 2.0f;
        high.horizTime = 2.0f; // our crowd's prediction time
        high.gridSize = 33;
        high.adaptiveDivs = 7;
        high.adaptiveRings = 3;
        high.adaptiveDepth = 3;
        crowd->setObstacleAvoidanceParams(4, &high);
        dtCrowdAgentParams p;
        std::memset(&p, 0, sizeof(p));
        p.radius = 0.4f;
        p.height = 2;
        p.maxAcceleration = 8;
        p.maxSpeed = 3.5f;
        p.collisionQueryRange = p.radius + p.maxSpeed * 2.0f; // our neighbour range
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 1.4f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                        DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        p.obstacleAvoidanceType = 4;
        const int side = (int)std::ceil(std::sqrt((double)agents));
        const dtNavMeshQuery* query = crowd->getNavMeshQuery();
        for (int i = 0; i < agents && ok; ++i)
        {
            const float pos[3] = {1.0f + 38.0f * (float)(i % side) / (float)side, 0,
                                  1.0f + 38.0f * (float)(i / side) / (float)side};
            const int idx = crowd->addAgent(pos, &p);
            const float target[3] = {39.0f - pos[0], 0, 39.0f - pos[2]};
            dtPolyRef ref = 0;
            float nearest[3];
            query->findNearestPoly(target, crowd->getQueryHalfExtents(), crowd->getFilter(0), &ref, nearest);
            ok = idx >= 0 && ref != 0 && crowd->requestMoveTarget(idx, ref, nearest);
        }
    }
    ~ReferenceWorld()
    {
        dtFreeCrowd(crowd);
        dtFreeNavMesh(mesh);
    }
    // Whether the mesh links its four tiles: a path from one corner to the other is whole.
    bool Crosses() const
    {
        dtNavMeshQuery* q = dtAllocNavMeshQuery();
        bool whole = false;
        if (dtStatusSucceed(q->init(mesh, 2048)))
        {
            dtQueryFilter filter;
            const float ext[3] = {1, 1, 1}, a[3] = {1, 0, 1}, b[3] = {39, 0, 39};
            dtPolyRef ra = 0, rb = 0;
            q->findNearestPoly(a, ext, &filter, &ra, nullptr);
            q->findNearestPoly(b, ext, &filter, &rb, nullptr);
            dtPolyRef path[256];
            int n = 0;
            const dtStatus s = q->findPath(ra, rb, a, b, &filter, path, &n, 256);
            whole = dtStatusSucceed(s) && !(s & DT_PARTIAL_RESULT) && n > 0 && path[n - 1] == rb;
        }
        dtFreeNavMeshQuery(q);
        return whole;
    }
};

// The frames timed, as in BM_CrowdUpdate: a fixed count, so both crowds are timed over the same walk.
const int kFrames = 100;

void BM_ReferenceCrowdUpdate(benchmark::State& state)
{
    ReferenceWorld world((int)state.range(0));
    if (!world.ok || !world.Crosses())
    {
        state.SkipWithError("the reference mesh or crowd could not be set up");
        return;
    }
    for (int i = 0; i < 10; ++i)
        world.crowd->update(1.0f / 30.0f, nullptr);
    int walking = 0;
    for (int i = 0; i < world.crowd->getAgentCount(); ++i)
        if (const dtCrowdAgent* ag = world.crowd->getAgent(i))
            walking += ag->active && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
    state.counters["with_path"] = walking;
    for (auto _ : state)
        world.crowd->update(1.0f / 30.0f, nullptr);
    // How far the agents got: both crowds should have walked about as far in the same frames.
    double moved = 0;
    for (int i = 0; i < world.crowd->getAgentCount(); ++i)
        if (const dtCrowdAgent* ag = world.crowd->getAgent(i))
            moved += std::sqrt((double)(ag->vel[0] * ag->vel[0] + ag->vel[2] * ag->vel[2]));
    state.counters["mean_speed"] = moved / (double)world.crowd->getAgentCount();
}
BENCHMARK(BM_ReferenceCrowdUpdate)->Arg(25)->Arg(100)->Arg(500)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
