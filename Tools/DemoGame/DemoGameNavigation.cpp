/*
 * Builds a one-tile navigation mesh and the level settings that refer to it, in two callbacks
 * joined by a file-level pointer. The shared-asset callback makes the mesh and stores its address;
 * the level callback reads that address, so it fails unless the asset callback has run first. It
 * then puts the script that uses the mesh on the camera object.
 */
#include "Tools/DemoGame/DemoGameNavigation.h"

#include <cstdio>

#include "Runtime/Navigation/Module/NavMeshData.h"
#include "Runtime/Navigation/Module/NavMeshSettings.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/NavMeshTileWriter.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
// Written into sharedassets0 before the level, which names it.
NavMeshData* s_DemoNavMesh = nullptr;

std::vector<unsigned char> DemoTileBytes()
{
    namespace W = NavMeshTileWriter;
    W::Tile tile;
    // Counted in tiles of the tileSize 4 set in AddDemoNavMeshAsset: x -2 spans -8..-4 and y 0
    // spans z 0..4, the range the vertices fill, so these values must change together.
    tile.x = -2;
    tile.y = 0;
    // The floor's east side carries the strip's corner, so that the two share the edge z 0..1.2.
    tile.verts = {{-8, 0, 0}, {-8, 0, 4}, {-6, 0, 4}, {-6, 0, 1.2f}, {-6, 0, 0}, {-4, 0, 1.2f}, {-4, 0, 0}};
    W::Polygon floor;
    floor.verts = {0, 1, 2, 3, 4};
    W::Polygon strip;
    // Vertices 4 and 3 are the floor's last two in reverse order, so both polygons use the same
    // edge while winding the same way.
    strip.verts = {4, 3, 5, 6};
    tile.polys = {floor, strip};
    W::FitBounds(tile);
    return W::Write(tile);
}

bool AddDemoNavMeshAsset(std::vector<Object*>& assets)
{
    NavMeshData* data =
        static_cast<NavMeshData*>(Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (data == nullptr)
        return false;
    data->SetName("Demo NavMesh");
    NavMeshParams params;
    params.tileSize = 4.0f;
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.25f;
    params.walkableClimb = 0.4f;
    params.cellSize = 0.1f;
    data->SetNavMeshParams(params);
    const std::vector<unsigned char> bytes = DemoTileBytes();
    // The tile is appended empty and then filled in place through back().
    data->GetNavMeshTiles().push_back(NavMeshTileData());
    data->GetNavMeshTiles().back().m_MeshData.assign(bytes.data(), bytes.data() + bytes.size());
    s_DemoNavMesh = data;
    assets.push_back(data);
    return true;
}

bool AddDemoNavMeshSettings(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    // Still null if the shared-asset callback has not run or could not produce the mesh.
    if (s_DemoNavMesh == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: level0's navigation settings need the demo's navigation mesh\n");
        return false;
    }
    NavMeshSettings* settings = static_cast<NavMeshSettings*>(
        Object::Produce(NavMeshSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (settings == nullptr)
        return false;
    settings->Reset();
    settings->SetNavMeshData(s_DemoNavMesh);
    extra.push_back(settings);
    return AddDemoScriptBehaviour(gameObjects, "Demo Camera", "DemoNavMesh", extra);
}
} // namespace

void AddDemoNavigationWriters()
{
    TestSupport::AddDemoSharedAssetWriter(&AddDemoNavMeshAsset);
    TestSupport::AddDemoLevelWriter(&AddDemoNavMeshSettings);
}
