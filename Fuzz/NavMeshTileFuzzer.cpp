// Navigation tiles of any bytes, in either byte order: both swaps, then the mesh's own check when the
// tile is added, then on an accepted tile every query over points taken from the tile's bounds and
// the input, and its removal; then the tile cut by a box from the input and the cut tile added and
// queried in turn.
//
// Seeds: run with OSTRA_NAVMESH_TILE_SEEDS=<folder> set and the target writes whole tiles of the test
// writer there (native and other byte order) and exits.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshTileData.h"
#include "Runtime/Navigation/TileCarving.h"
#include "Tests/Support/NavMeshTileWriter.h"

namespace
{
namespace W = NavMeshTileWriter;

void WriteSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        W::Tile tile;
    };
    W::Tile ramp = W::SquareTile();
    ramp.verts[2].y = 0.5f;
    ramp.verts[3].y = 0.5f;
    W::Tile noTree = W::LCorridorTile();
    noTree.tree = false;
    W::Tile detail = W::SquareTile();
    detail.polys[0].detailVerts = {{5, 0.25f, 5}, {10, 0.1f, 5}};
    detail.polys[0].detailTris = {{0, 1, 4, 1}, {1, 2, 4, 1}, {2, 5, 4, 1}, {5, 3, 4, 1}, {3, 0, 4, 1}};
    // A tile at the edge of the int range has neighbours' cells beyond it (found by mutation).
    W::Tile edge = W::SquareTile();
    edge.x = 2147483647;
    edge.y = -2147483647 - 1;
    Seed seeds[] = {{"edge-of-grid", edge},{"empty", W::EmptyTile()},          {"square", W::SquareTile()},
                    {"l-corridor", W::LCorridorTile()}, {"islands", W::TwoIslandsTile()},
                    {"grid", W::GridTile(0, 0, 6, 4, 2.5f)}, {"ramp", ramp},
                    {"no-tree", noTree},               {"detail", detail}};
    for (Seed& s : seeds)
        for (const bool other : {false, true})
        {
            s.tile.otherByteOrder = other;
            const std::vector<unsigned char> bytes = W::Write(s.tile);
            const std::string path = std::string(folder) + "/" + s.name + (other ? "-swapped" : "");
            FILE* f = fopen(path.c_str(), "wb");
            if (!f)
                continue;
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
}

float Pick(const float* bmin, const float* bmax, int axis, uint8_t byte)
{
    const float lo = bmin[axis], hi = bmax[axis];
    // Up to a quarter of the tile beyond either side.
    return lo + (hi - lo) * (byte / 170.0f - 0.25f);
}

void Exercise(dtNavMesh& mesh, const dtMeshTile* tile, dtTileRef tileRef, const uint8_t* data, size_t size)
{
    const dtTileHeader* h = tile->header;
    float bmin[3], bmax[3];
    memcpy(bmin, h->bmin, sizeof(bmin));
    memcpy(bmax, h->bmax, sizeof(bmax));
    // Points from the input's last bytes (a fixed pattern for short inputs).
    uint8_t b[8] = {40, 80, 200, 160, 10, 250, 128, 90};
    for (size_t i = 0; i < 8 && i < size; ++i)
        b[i] = data[size - 1 - i];
    float a[3] = {Pick(bmin, bmax, 0, b[0]), Pick(bmin, bmax, 1, b[1]), Pick(bmin, bmax, 2, b[2])};
    float z[3] = {Pick(bmin, bmax, 0, b[3]), Pick(bmin, bmax, 1, b[4]), Pick(bmin, bmax, 2, b[5])};
    const float ext[3] = {(bmax[0] - bmin[0]) * 0.5f + 1, (bmax[1] - bmin[1]) + 2, (bmax[2] - bmin[2]) * 0.5f + 1};

    dtNavMeshQuery* query = dtAllocNavMeshQuery(&mesh, 512);
    if (!query)
        return;
    dtQueryFilter filter;
    filter.setIncludeFlags(b[6] & 1 ? 0xFFFFFFFFu : (uint32_t)b[7] | 1u);
    dtPolyRef startRef = 0, endRef = 0;
    float startPt[3], endPt[3];
    query->findNearestPoly(a, ext, &filter, &startRef, startPt);
    query->findNearestPoly(z, ext, &filter, &endRef, endPt);
    dtPolyRef polys[64];
    int npolys = 0;
    query->queryPolygons(a, ext, &filter, polys, &npolys, 64);

    if (startRef && endRef)
    {
        dtStatus s = query->initSlicedFindPath(startRef, endRef, startPt, endPt, &filter);
        for (int step = 0; step < 64 && dtStatusInProgress(s); ++step)
        {
            int done = 0;
            s = query->updateSlicedFindPath(16, &done);
        }
        int count = 0;
        query->finalizeSlicedFindPath(&count);
        dtPolyRef path[128];
        int n = 0;
        query->getPath(path, &n, 128);
        float straight[32 * 3];
        unsigned char flags[32];
        dtPolyRef refs[32];
        int ns = 0;
        if (n > 0)
            query->findStraightPath(startPt, endPt, path, n, straight, flags, refs, &ns, 32);
    }
    if (startRef)
    {
        dtRaycastResult hit;
        dtPolyRef path[32];
        int n = 0;
        query->raycast(startRef, startPt, z, &filter, &hit, path, &n, 32);
        float result[3];
        dtPolyRef visited[16];
        query->moveAlongSurface(startRef, startPt, z, &filter, result, visited, &n, 16);
        float dist, pos[3], normal[3];
        uint32_t hitFlags;
        query->findDistanceToWall(startRef, startPt, &filter, &dist, pos, normal, &hitFlags);
        dtPolyRef near[16], parents[16];
        query->findLocalNeighbourhood(startRef, startPt, (b[7] + 1) * 0.05f, &filter, near, parents, &n, 16);
        float segs[24 * 6];
        dtPolyRef segRefs[24];
        query->getPolyWallSegments(startRef, &filter, segs, segRefs, &n, 24);
        query->getPolyWallSegments(startRef, &filter, segs, nullptr, &n, 24);
        float height;
        query->getPolyHeight(startRef, z, &height);
        query->closestPointOnPolyBoundary(startRef, z, pos);
    }
    dtFreeNavMeshQuery(query);
    mesh.removeTile(tileRef, nullptr, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("OSTRA_NAVMESH_TILE_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    // The mesh reads the block in place: a 4-byte aligned copy, as the assets hold their tiles.
    std::vector<uint32_t> storage((size + 3) / 4 + 1);
    unsigned char* bytes = (unsigned char*)storage.data();
    memcpy(bytes, data, size);
    const int dataSize = (int)size;
    if (dtNavMeshDataSwapEndian(bytes, dataSize))
    {
        // A native tile: now out to the other order (body first) and back (header first).
        dtNavMeshHeaderSwapEndian(bytes, dataSize);
        dtNavMeshHeaderSwapEndian(bytes, dataSize);
        dtNavMeshDataSwapEndian(bytes, dataSize);
    }
    else if (dtNavMeshHeaderSwapEndian(bytes, dataSize))
        dtNavMeshDataSwapEndian(bytes, dataSize);
    dtNavMesh mesh;
    const dtNavMeshParams params = {10.0f, 2.0f, 0.5f, 0.5f, 0.1f};
    if (dtStatusFailed(mesh.init(&params)))
        return 0;
    dtTileRef ref = 0;
    for (int layer = 0; layer < 2; ++layer)
    {
        if (dtStatusFailed(mesh.addTile(bytes, dataSize, 0, layer, &ref)))
            return 0;
    }
    // Two layers of the same tile; a connection across the tile, then the queries on layer 1.
    dtOffMeshConnectionParams con = {};
    const dtMeshTile* tile = mesh.getTileByRef(ref);
    memcpy(con.startPos, tile->header->bmin, sizeof(con.startPos));
    memcpy(con.endPos, tile->header->bmax, sizeof(con.endPos));
    con.direction = 1;
    con.flags = 1;
    con.costModifier = 2;
    const dtPolyRef conRef = mesh.addOffMeshConnection(&con);
    Exercise(mesh, mesh.getTileByRef(ref), ref, data, size);
    mesh.removeOffMeshConnection(conRef);

    // A box (or capsule) somewhere over the tile, sized and placed by the input's first bytes.
    const dtTileHeader* h = (const dtTileHeader*)bytes;
    NavMeshCarveData carve;
    const uint8_t* c = data + (size > 80 ? 72 : 0);
    carve.shape = c[0] & 1;
    carve.center = Vector3f(Pick(h->bmin, h->bmax, 0, c[1]), Pick(h->bmin, h->bmax, 1, c[2]), Pick(h->bmin, h->bmax, 2, c[3]));
    carve.extents = Vector3f(0.1f + c[4] / 32.0f, 0.1f + c[5] / 64.0f, 0.1f + c[6] / 32.0f);
    carve.bounds = MinMaxAABB(carve.center - carve.extents * 1.5f, carve.center + carve.extents * 1.5f);
    unsigned char* cut = nullptr;
    int cutSize = 0;
    CarveNavMeshTile(&cut, &cutSize, bytes, dataSize, 1, &carve, 2.0f, 0.5f, 10.0f);
    dtTileRef cutRef = 0;
    if (cut != nullptr && dtStatusFailed(mesh.addTile(cut, cutSize, DT_TILE_FREE_DATA, 2, &cutRef)))
    {
        fprintf(stderr, "a carved tile failed the mesh's checks\n");
        abort();
    }
    else if (cut != nullptr)
        Exercise(mesh, mesh.getTileByRef(cutRef), cutRef, data, size);

    // Up to eight obstacles of any floats and shapes 0 to 3, read from the tile's own bytes (its
    // vertices give places over it) at an offset the input picks.
    const size_t record = 1 + 13 * sizeof(float);
    const unsigned wanted = size > record ? 1 + (c[7] & 7) : 0;
    NavMeshCarveData many[8];
    unsigned count = 0;
    for (; count < wanted; ++count)
    {
        const uint8_t* r = data + (72 + 4 * (size_t)(c[7] >> 3) + count * record) % (size - record);
        float f[13];
        memcpy(f, r + 1, sizeof(f));
        NavMeshCarveData& o = many[count];
        o.shape = r[0] & 3;
        o.center = Vector3f(f[0], f[1], f[2]);
        o.extents = Vector3f(f[3], f[4], f[5]);
        o.xAxis = Vector3f(f[6], f[7], 0);
        o.yAxis = Vector3f(f[8], f[9], 0);
        o.zAxis = Vector3f(f[10], 0, f[11]);
        o.bounds = MinMaxAABB(o.center - o.extents * f[12], o.center + o.extents * f[12]);
    }
    cut = nullptr;
    cutSize = 0;
    CarveNavMeshTile(&cut, &cutSize, bytes, dataSize, count, many, 2.0f, 0.5f, 10.0f);
    if (cut != nullptr && dtStatusFailed(mesh.addTile(cut, cutSize, DT_TILE_FREE_DATA, 3, &cutRef)))
    {
        fprintf(stderr, "a tile carved by many obstacles failed the mesh's checks\n");
        abort();
    }
    return 0;
}
