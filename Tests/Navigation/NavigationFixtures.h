#pragma once
// A navigation mesh over tiles of the test writer; the mesh keeps pointers into the bytes, so the
// fixture owns them for the mesh's lifetime.
#include <deque>
#include <memory>
#include <vector>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Tests/Support/NavMeshTileWriter.h"

struct TestNavMesh
{
    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh;
    std::deque<std::vector<unsigned char>> tiles;

    explicit TestNavMesh(float tileSize = 10.0f) : mesh(dtAllocNavMesh(), &dtFreeNavMesh)
    {
        dtNavMeshParams params = {tileSize, 2.0f, 0.5f, 0.5f, 0.1f};
        mesh->init(&params);
    }

    dtStatus Add(const std::vector<unsigned char>& bytes, int layer = 0, dtTileRef* ref = nullptr)
    {
        tiles.push_back(bytes);
        return mesh->addTile(tiles.back().data(), (int)tiles.back().size(), 0, layer, ref);
    }
    dtStatus Add(const NavMeshTileWriter::Tile& tile, int layer = 0, dtTileRef* ref = nullptr)
    {
        return Add(NavMeshTileWriter::Write(tile), layer, ref);
    }
    // The reference of polygon i of the tile at (x, y) on the layer.
    dtPolyRef Poly(int x, int y, int i, int layer = 0) const
    {
        return mesh->getPolyRefBase(mesh->getTileAt(layer, x, y)) | (dtPolyRef)i;
    }
};

struct TestQuery
{
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query;
    dtQueryFilter filter;

    TestQuery(const dtNavMesh* mesh, int maxNodes = 2048) : query(dtAllocNavMeshQuery(mesh, maxNodes), &dtFreeNavMeshQuery)
    {
    }

    // The whole sliced search in one run; the status of the finalize, and the path.
    dtStatus FindPath(dtPolyRef start, dtPolyRef end, const float* startPos, const float* endPos,
                      std::vector<dtPolyRef>& path, int maxPath = 256, dtStatus* searchStatus = nullptr)
    {
        dtStatus s = query->initSlicedFindPath(start, end, startPos, endPos, &filter);
        while (dtStatusInProgress(s))
        {
            int done = 0;
            s = query->updateSlicedFindPath(64, &done);
        }
        if (searchStatus)
            *searchStatus = s;
        int count = 0;
        const dtStatus fin = query->finalizeSlicedFindPath(&count);
        path.assign((size_t)(count > maxPath ? count : maxPath), 0);
        int written = 0;
        const dtStatus got = query->getPath(path.data(), &written, maxPath);
        path.resize((size_t)written);
        return dtStatusFailed(fin) ? fin : got;
    }
};
