// Carving one 256-polygon tile (a 16 x 16 grid) by 1 and by 8 box obstacles, beside a plain loop that
// clips every polygon by the same hull planes and copies the tile's bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Navigation/CarveHull.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshTileData.h"
#include "Runtime/Navigation/TileCarving.h"
#include "Tests/Support/NavMeshTileWriter.h"

namespace
{
namespace W = NavMeshTileWriter;

// Must match the tile written by GridBytes: 16 cells of 1.0 make a side of 16.
const float kTileSize = 16.0f;

std::vector<unsigned char> GridBytes()
{
    return W::Write(W::GridTile(0, 0, 16, 16, 1.0f));
}

std::vector<NavMeshCarveData> Boxes(int count)
{
    std::vector<NavMeshCarveData> boxes;
    for (int i = 0; i < count; ++i)
    {
        NavMeshCarveData c;
        c.shape = 1;
        // Four boxes to a row, a second row from the fifth on. Box 5 has column 1 and row 1, so
        // its centre is x = 2.3 + 3.7 = 6.0 and z = 3.1 + 7.9 = 11.0. The last of eight reaches x
        // = 13.4 + 0.6 = 14.0, so all of them stay inside the 16-unit tile.
        c.center = Vector3f(2.3f + 3.7f * (float)(i % 4), 0.5f, 3.1f + 7.9f * (float)(i / 4));
        c.extents = Vector3f(0.6f, 0.5f, 0.6f);
        c.bounds = MinMaxAABB(c.center - c.extents, c.center + c.extents);
        boxes.push_back(c);
    }
    return boxes;
}

void BM_CarveNavMeshTile(benchmark::State& state)
{
    const std::vector<unsigned char> tile = GridBytes();
    const std::vector<NavMeshCarveData> boxes = Boxes((int)state.range(0));
    for (auto _ : state)
    {
        // The carved tile comes back in a buffer that the caller must release with dtFree. It is
        // freed in every iteration, so the release is part of the time here as it is in the plain
        // loop.
        unsigned char* out = nullptr;
        int size = 0;
        CarveNavMeshTile(&out, &size, tile.data(), (int)tile.size(), (unsigned)boxes.size(), boxes.data(), 2.0f,
                         0.5f, kTileSize);
        benchmark::DoNotOptimize(out);
        dtFree(out);
    }
}
BENCHMARK(BM_CarveNavMeshTile)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_PlainClipAndCopy(benchmark::State& state)
{
    const std::vector<unsigned char> tile = GridBytes();
    const std::vector<NavMeshCarveData> boxes = Boxes((int)state.range(0));
    // The header, vertices and polygons are views into tile's bytes, not copies, so tile must stay
    // alive and unchanged while they are in use.
    const dtTileHeader& h = *reinterpret_cast<const dtTileHeader*>(tile.data());
    const dtTileLayout layout = dtComputeTileLayout(h);
    const float* verts = reinterpret_cast<const float*>(tile.data() + layout.verts);
    const dtPoly* polys = reinterpret_cast<const dtPoly*>(tile.data() + layout.polys);
    // The middle of the tile's bounds is the origin for the clipping. The hulls are built around
    // it and it is subtracted from each vertex below; if only one side were shifted, the planes
    // would cut in the wrong place.
    const Vector3f c((h.bmin[0] + h.bmax[0]) * 0.5f, (h.bmin[1] + h.bmax[1]) * 0.5f, (h.bmin[2] + h.bmax[2]) * 0.5f);
    // The hulls are built before the timed loop with the same 2.0 and 0.5 that the carving call
    // receives, so the plain loop pays for clipping and copying alone.
    std::vector<std::vector<Plane>> hulls(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        BuildBoxCarveHull(hulls[i], boxes[i], c, 2.0f, 0.5f);
    std::vector<Vector3f> points, scratch;
    for (auto _ : state)
    {
        size_t kept = 0;
        // Each hull clips the tile's original polygons rather than the remains of the last hull,
        // so 8 boxes mean 8 x 256 = 2048 clips.
        for (const std::vector<Plane>& planes : hulls)
            for (int p = 0; p < h.polyCount; ++p)
            {
                points.clear();
                for (int k = 0; k < polys[p].vertCount; ++k)
                {
                    // Vertices are stored as three floats in a row, so vertex 5 starts at float
                    // 15.
                    const float* v = verts + polys[p].verts[k] * 3;
                    points.push_back(Vector3f(v[0], v[1], v[2]) - c);
                }
                ClipPolygonToHull(points, planes, scratch);
                // The sum of the surviving points gives the clipping a visible result, which keeps
                // the compiler from dropping it.
                kept += points.size();
            }
        unsigned char* copy = static_cast<unsigned char*>(dtAlloc((int)tile.size()));
        std::memcpy(copy, tile.data(), tile.size());
        benchmark::DoNotOptimize(copy);
        benchmark::DoNotOptimize(kept);
        dtFree(copy);
    }
}
BENCHMARK(BM_PlainClipAndCopy)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
} // namespace
