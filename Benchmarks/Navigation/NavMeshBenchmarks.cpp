// The sliced search beside a plain std::priority_queue search over the same links, costs, node
// positions and heuristic; the nearest-polygon query over the tile's tree beside a scan of every
// polygon. Both on the test writer's 100 x 60 grid of 1 m cells.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <queue>
#include <unordered_map>
#include <vector>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Tests/Support/NavMeshTileWriter.h"

namespace
{
// One tile of 6000 cells with its mesh and query, shared by the benchmarks. The tile is handed to
// the mesh by pointer; bytes is declared before mesh and so is destroyed after it, an order to
// keep when adding members.
struct Grid
{
    std::vector<unsigned char> bytes;
    dtNavMesh mesh;
    dtNavMeshQuery query;
    dtQueryFilter filter;
    dtPolyRef base = 0;

    Grid() : bytes(NavMeshTileWriter::Write(NavMeshTileWriter::GridTile(0, 0, 100, 60, 1.0f)))
    {
        // The tile size of 100 equals the grid's 100 columns of 1.0.
        const dtNavMeshParams params = {100.0f, 2.0f, 0.5f, 0.5f, 0.1f};
        mesh.init(&params);
        dtTileRef ref = 0;
        mesh.addTile(bytes.data(), (int)bytes.size(), 0, 0, &ref);
        base = ref;
        // The node limit lies far above the 6000 cells, so a search across the whole grid does not
        // run out of nodes.
        query.initPools(&mesh, 65535);
    }
    // Cells are numbered row by row: Cell(99, 59) is 59 * 100 + 99 = 5999, the last one. The OR
    // works because base is the tile's reference with a polygon index of 0, so c must stay below
    // 100 and r below 60.
    dtPolyRef Cell(int c, int r) const { return base | (dtPolyRef)(r * 100 + c); }
};

Grid& TheGrid()
{
    static Grid grid;
    return grid;
}

const float kStart[3] = {0.5f, 0, 0.5f};
const float kEnd[3] = {99.5f, 0, 59.5f};

void BM_SlicedAStarAcrossTheGrid(benchmark::State& state)
{
    Grid& g = TheGrid();
    const dtPolyRef start = g.Cell(0, 0), end = g.Cell(99, 59);
    int pathLength = 0;
    for (auto _ : state)
    {
        dtStatus s = g.query.initSlicedFindPath(start, end, kStart, kEnd, &g.filter);
        // Runs slices of up to 1000 iterations until the status is no longer in progress, so a
        // failed search ends the loop as well as a finished one.
        while (dtStatusInProgress(s))
        {
            int done = 0;
            s = g.query.updateSlicedFindPath(1000, &done);
        }
        // Finalizing has to come before getPath, which reads the finished path. With steps from
        // edge to edge the shortest route visits 99 + 59 + 1 = 159 polygons, well within the 512
        // slots.
        g.query.finalizeSlicedFindPath(&pathLength);
        dtPolyRef path[512];
        g.query.getPath(path, &pathLength, 512);
        benchmark::DoNotOptimize(path);
    }
    state.counters["polygons"] = pathLength;
}
BENCHMARK(BM_SlicedAStarAcrossTheGrid)->Unit(benchmark::kMicrosecond);

// The same search with a heap of (total, node) pairs that skips stale entries.
void BM_PlainAStarAcrossTheGrid(benchmark::State& state)
{
    Grid& g = TheGrid();
    const dtPolyRef start = g.Cell(0, 0), end = g.Cell(99, 59);
    struct Node
    {
        float pos[3];
        float cost, total;
        int parent;
        bool closed;
        dtPolyRef ref;
    };
    // Kept outside the timed loop and cleared in each iteration, so the storage of the vector is
    // reused instead of allocated again.
    std::vector<Node> nodes;
    std::unordered_map<dtPolyRef, int> index;
    int pathLength = 0;
    for (auto _ : state)
    {
        nodes.clear();
        index.clear();
        typedef std::pair<float, int> Entry;
        // std::greater turns the queue into a min-heap: the lowest total comes out first, and
        // equal totals come out by the lower node index.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        float closest[3];
        g.query.closestPointOnPoly(start, kEnd, closest);
        // The start has no parent, marked by -1, which is also what ends the walk back along the
        // path.
        nodes.push_back(Node{{kStart[0], kStart[1], kStart[2]}, 0, dtVdist(closest, kEnd) * 0.999f, -1, false, start});
        index[start] = 0;
        open.push(Entry(nodes[0].total, 0));
        int last = 0;
        while (!open.empty())
        {
            const Entry top = open.top();
            open.pop();
            const int c = top.second;
            // Entries are not updated in the heap; an improved node is pushed a second time. If a
            // node enters at 12.0 and later at 10.5, the 10.5 entry comes out first and closes it,
            // and the 12.0 entry is dropped here because the node is closed and its total differs.
            if (nodes[(size_t)c].closed || top.first != nodes[(size_t)c].total)
                continue;
            nodes[(size_t)c].closed = true;
            if (nodes[(size_t)c].ref == end)
            {
                last = c;
                break;
            }
            const dtPolyRef cur = nodes[(size_t)c].ref;
            // The polygon this node was reached from is skipped among the links, so the search
            // does not step straight back; 0 stands for no parent.
            const dtPolyRef par = nodes[(size_t)c].parent >= 0 ? nodes[(size_t)nodes[(size_t)c].parent].ref : 0;
            const float mult = g.filter.getAreaCost(g.mesh.getPolyArea(cur));
            for (const dtLink* l = g.mesh.getFirstLink(cur); l; l = g.mesh.getNextLink(l))
            {
                const dtPolyRef n = l->ref;
                if (!n || n == par || !g.filter.passFilter(g.mesh.getPolyFlags(n)))
                    continue;
                auto found = index.find(n);
                int j;
                if (found == index.end())
                {
                    float left[3], right[3];
                    if (dtStatusFailed(g.query.getPortalPoints(cur, n, left, right)))
                        continue;
                    Node fresh = {};
                    float lr[3], cl[3];
                    dtVsub(lr, right, left);
                    dtVsub(cl, nodes[(size_t)c].pos, left);
                    const float lenSqr = dtVdot(lr, lr);
                    // The node is placed where the current position projects onto the shared edge,
                    // kept between 5% and 95% of its length: a projection at 1.3 becomes 0.95. An
                    // edge no longer than 0.01 (0.0001 squared) would make the division
                    // unreliable, so its left end is used. The place is set when the polygon is
                    // first seen and stays when a better parent is found later.
                    if (lenSqr > 0.0001f)
                        dtVmad(fresh.pos, left, lr, dtClamp(dtVdot(cl, lr) / lenSqr, 0.05f, 0.95f));
                    else
                        dtVcopy(fresh.pos, left);
                    fresh.ref = n;
                    // The largest float lets the first real total pass the comparison below, so a
                    // fresh node is always pushed.
                    fresh.total = FLT_MAX;
                    fresh.parent = -1;
                    j = (int)nodes.size();
                    nodes.push_back(fresh);
                    index[n] = j;
                }
                else
                    j = found->second;
                // Taken after the push_back above, which may move the vector's storage; a
                // reference held from before it could dangle. The current node is reached by index
                // for the same reason.
                Node& nn = nodes[(size_t)j];
                float cost = nodes[(size_t)c].cost + dtVdist(nodes[(size_t)c].pos, nn.pos) * mult;
                float h = 0;
                // For the goal polygon the last leg from the edge to the end point is a real cost,
                // so it is added to cost and the estimate stays 0.
                if (n == end)
                    cost += dtVdist(nn.pos, kEnd) * g.filter.getAreaCost(g.mesh.getPolyArea(n));
                else
                {
                    float pt[3];
                    g.query.closestPointOnPolyBoundary(n, kEnd, pt);
                    h = dtVdist(pt, kEnd) * 0.999f;
                }
                const float total = cost + h;
                // An equal total is refused too, so two routes of the same cost do not keep
                // replacing each other.
                if (total >= nn.total)
                    continue;
                nn.cost = cost;
                nn.total = total;
                nn.parent = c;
                // A closed node that becomes cheaper is opened again; without this its new heap
                // entry would be thrown away as stale.
                nn.closed = false;
                open.push(Entry(total, j));
            }
        }
        // Counts the polygons from the last node back to the start, both included. Had the goal
        // not been reached, last would still be 0 and the count 1.
        pathLength = 0;
        for (int k = last; k >= 0; k = nodes[(size_t)k].parent)
            ++pathLength;
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["polygons"] = pathLength;
}
BENCHMARK(BM_PlainAStarAcrossTheGrid)->Unit(benchmark::kMicrosecond);

// 1,000 points over the grid, each with a 1 m box.
std::vector<float> Probes()
{
    std::vector<float> p;
    // A fixed seed gives both nearest-polygon benchmarks the same points. The unsigned arithmetic
    // wraps by definition, and the shift drops the low 8 bits, which vary least in such a
    // generator. A remainder of 1234 gives x = 12.34, so x stays below 100 and z below 60, on the
    // grid.
    unsigned seed = 12345;
    for (int i = 0; i < 1000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float x = (seed >> 8) % 10000 / 100.0f;
        seed = seed * 1664525u + 1013904223u;
        const float z = (seed >> 8) % 6000 / 100.0f;
        p.insert(p.end(), {x, 0.3f, z});
    }
    return p;
}

void BM_FindNearestPolyWithTheTree(benchmark::State& state)
{
    Grid& g = TheGrid();
    const std::vector<float> probes = Probes();
    const float ext[3] = {1, 1, 1};
    for (auto _ : state)
        for (size_t i = 0; i < probes.size(); i += 3)
        {
            float pt[3];
            benchmark::DoNotOptimize(g.mesh.findNearestPoly(&probes[i], ext, pt));
        }
}
BENCHMARK(BM_FindNearestPolyWithTheTree)->Unit(benchmark::kMicrosecond);

void BM_FindNearestPolyScanningEveryPolygon(benchmark::State& state)
{
    Grid& g = TheGrid();
    const std::vector<float> probes = Probes();
    const dtMeshTile* tile = g.mesh.getTileByRef(g.base);
    for (auto _ : state)
        for (size_t i = 0; i < probes.size(); i += 3)
        {
            float best = FLT_MAX;
            dtPolyRef nearest = 0;
            for (int k = 0; k < tile->header->polyCount; ++k)
            {
                float pt[3];
                g.mesh.closestPointOnPolyInTile(tile, &tile->polys[k], &probes[i], pt);
                const float d = dtVdistSqr(&probes[i], pt);
                // The strict comparison keeps the polygon with the lower index when two are
                // equally near, as for a point on a shared edge.
                if (d < best)
                {
                    best = d;
                    nearest = g.base | (dtPolyRef)k;
                }
            }
            benchmark::DoNotOptimize(nearest);
        }
}
BENCHMARK(BM_FindNearestPolyScanningEveryPolygon)->Unit(benchmark::kMicrosecond);
} // namespace
