// Stored navigation assets, area tables and off-mesh links in every reader mode: a NavMeshData is
// read, loaded into a navigation manager (beside a sound asset of the same bake settings), queried
// over points from its tiles' bounds and the input, triangulated, its tiles' bounds listed, and
// unloaded; a NavMeshAreas is read and asked for its costs and names; an OffMeshLink is read and its
// settings changed and rebuilt over a loaded mesh; a NavMeshSettings is read and its asset handed to
// the scene hooks.
//
// Seeds: run with OSTRA_NAVMESH_DATA_SEEDS=<folder> set and the target writes whole assets and area
// tables (ObjectSeedFiles.h) there and exits.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include <stdio.h>

#include <string>

#include "Support/ObjectStreams.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Navigation/Module/NavMeshAreas.h"
#include "Runtime/Navigation/Module/NavMeshData.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Navigation/Module/NavMeshSettings.h"
#include "Runtime/Navigation/Module/OffMeshLink.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Support/NavMeshTileWriter.h"

namespace
{
namespace W = NavMeshTileWriter;

// The mode byte picks one of four stored classes; the record is read into a new object, put
// through the calls for that class and destroyed. SampleObject is the common source of the seed
// files and of the four type trees, which LLVMFuzzerInitialize has to fill before the first input.
// All work on meshes goes through the one navigation manager, which lives on between inputs, so
// each path unloads what it loaded. An asset must stay alive until the manager has let go of it.
TypeTree g_DataTree;
TypeTree g_AreasTree;
TypeTree g_LinkTree;
TypeTree g_SettingsTree;

// T has to supply GetClassIDStatic, and its class must be registered first. The caller owns the
// object and ends it with DestroySingleObject.
template<class T>
T* New()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Files of the other byte order hold their tiles in that order too.
bool g_OtherOrderTiles = false;

// The tile is taken by value, so setting its byte order here leaves the caller's tile alone. Any
// order already set in it is replaced by the global flag.
void AddTile(NavMeshData& data, W::Tile tile)
{
    tile.otherByteOrder = g_OtherOrderTiles;
    const std::vector<unsigned char> bytes = W::Write(tile);
    data.GetNavMeshTiles().push_back(NavMeshTileData());
    data.GetNavMeshTiles().back().m_MeshData.assign(bytes.data(), bytes.data() + bytes.size());
}

NavMeshData* SampleData(int kind)
{
    NavMeshData* data = New<NavMeshData>();
    data->SetName("Fuzz NavMesh");
    NavMeshParams params;
    params.tileSize = kind == 1 ? 20.0f : 10.0f;
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 0.4f;
    params.cellSize = 0.1f;
    data->SetNavMeshParams(params);
    if (kind == 0)
    {
        AddTile(*data, W::SquareTile(0, 0));
        // An entry with no bytes between two full ones, so that loading also meets an empty tile.
        data->GetNavMeshTiles().push_back(NavMeshTileData());
        AddTile(*data, W::SquareTile(1, 0));
        AutoOffMeshLinkData link;
        // With tiles 10 units wide, x = 5 falls in tile 0 and x = 15 in tile 1, so the link joins
        // the two.
        link.m_Start = Vector3f(5, 0, 5);
        link.m_End = Vector3f(15, 0, 5);
        link.m_Radius = 0.5f;
        link.m_Area = 2;
        link.m_LinkDirection = 1;
        data->GetOffMeshLinks().push_back(link);
    }
    else if (kind == 1)
    {
        AddTile(*data, W::LCorridorTile());
        HeightMeshData mesh;
        const Vector3f vertices[3] = {{0, 0, 0}, {0, 0, 12}, {12, 0, 12}};
        mesh.m_Vertices.assign(vertices, vertices + 3);
        const int indices[3] = {0, 1, 2};
        mesh.m_Indices.assign(indices, indices + 3);
        // The tree is built from the vertices and indices, so both must be filled before this
        // call.
        HeightMeshQuery::BuildBVTree(mesh.m_Vertices, mesh.m_Indices, mesh.m_Nodes, 4);
        // Centre 6 and half-size 6 span 0 to 12 in x and z, just the reach of the triangle above.
        // The half-size of 0.5 gives the flat triangle some height.
        mesh.m_Bounds = AABB(Vector3f(6, 0, 6), Vector3f(6, 0.5f, 6));
        data->GetHeightMeshes().push_back(mesh);
    }
    return data;
}

// The kind numbers follow the names array in WriteSeeds; 0 and 1 fall through to SampleData, being
// two forms of the same class.
Object* SampleObject(int kind)
{
    if (kind == 4)
    {
        NavMeshSettings* settings = New<NavMeshSettings>();
        settings->SetNavMeshData(nullptr);
        return settings;
    }
    if (kind == 3)
    {
        OffMeshLink* link = New<OffMeshLink>();
        link->SetArea(2);
        link->SetCostOverride(2.5f);
        link->SetBiDirectional(false);
        link->SetAutoUpdatePositions(true);
        return link;
    }
    if (kind == 2)
    {
        NavMeshAreas* areas = New<NavMeshAreas>();
        areas->Reset();
        areas->SetArea(5, "Water", 3.5f);
        return areas;
    }
    return SampleData(kind);
}

// One file a class and reader mode (ObjectSeedFiles.h's layout); files of the other byte order hold
// their tiles in that order too, as a baked file of that machine would.
void WriteSeeds(const char* folder)
{
    const char* const names[] = {"two-tiles-and-link", "corridor-with-height-mesh", "areas", "off-mesh-link", "settings"};
    for (int kind = 0; kind < 5; ++kind)
        for (int mode = 0; mode < 4; ++mode)
        {
            // AddTile reads this flag, so it is set only while the sample is built. Clearing it at
            // once keeps later samples in the native order.
            g_OtherOrderTiles = (mode & 1) != 0;
            Object* object = SampleObject(kind);
            g_OtherOrderTiles = false;
            dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*object, (mode & 1) != 0);
            DestroySingleObject(object);
            // Kinds 0 and 1 add no class bit, since the asset is what remains when none is set.
            // Kind 3 in mode 2 gives 10: an off-mesh link for the tolerant reader.
            const uint8_t modeByte = (uint8_t)(mode | (kind == 2 ? 4 : kind == 3 ? 8 : kind == 4 ? 16 : 0));
            const std::string path = std::string(folder) + "/" + names[kind] + ((mode & 2) ? "-tolerant" : "-streamed") +
                                     ((mode & 1) ? "-swapped" : "");
            if (FILE* f = fopen(path.c_str(), "wb"))
            {
                fwrite(&modeByte, 1, 1, f);
                fwrite(bytes.data(), 1, bytes.size(), f);
                fclose(f);
            }
        }
}

void ExerciseData(NavMeshData& data, const uint8_t* input, size_t size)
{
    NavMeshManager* manager = GetNavMeshManager();
    NavMeshData* beside = SampleData(0);
    // A sound layer first (its settings bind the later one), then the read asset under two scenes.
    manager->LoadNavMeshData(1, beside);
    manager->LoadNavMeshData(2, &data);
    manager->LoadNavMeshData(3, &data);
    dtQueryFilter filter;
    std::vector<Vector3f> points;
    // The size check keeps the copy inside the tile's bytes, and memcpy avoids relying on their
    // alignment. Shorter tiles, the empty one included, add no points.
    for (const NavMeshTileData& tile : data.GetNavMeshTiles())
        if (tile.m_MeshData.size() >= sizeof(dtTileHeader))
        {
            dtTileHeader header;
            std::memcpy(&header, tile.m_MeshData.data(), sizeof(header));
            points.push_back(Vector3f(header.bmin[0], header.bmin[1], header.bmin[2]));
            points.push_back(Vector3f(header.bmax[0], header.bmax[1], header.bmax[2]));
        }
    // Input points are added only while the list holds fewer than 12. Two full tiles give four
    // points, which leaves room for eight more, or 96 bytes of input. The tiles' own points aren't
    // limited.
    for (size_t i = 0; i + 12 <= size && points.size() < 12; i += 12)
    {
        float xyz[3];
        std::memcpy(xyz, input + i, sizeof(xyz));
        points.push_back(Vector3f(xyz[0], xyz[1], xyz[2]));
    }
    // One fixed point means the list is never empty, so the modulo below can't divide by zero and
    // at least one round of queries runs.
    points.push_back(Vector3f(5, 0, 5));
    NavMeshPath path;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Vector3f& a = points[i];
        // The last point is paired with the first. With a single point both ends are the same
        // place.
        const Vector3f& b = points[(i + 1) % points.size()];
        NavMeshHit hit;
        manager->SamplePosition(&hit, a, filter, 2.0f);
        manager->Raycast(&hit, a, b, filter);
        manager->DistanceToEdge(&hit, a, filter);
        manager->CalculatePolygonPath(&path, a, b, filter);
        // The 16 passed below must match this array's length.
        Vector3f corners[16];
        manager->CalculatePathCorners(corners, 16, path);
    }
    NavMeshManager::Triangulation triangulation;
    manager->Triangulate(triangulation);
    // The locations are gathered into a list of their own first, so removing and restoring tiles
    // doesn't disturb the loop.
    dynamic_array<TileLocation> bounds(kMemTempAlloc);
    manager->GetSourceTileDataBounds(bounds);
    for (const TileLocation& location : bounds)
    {
        // Each tile is put back before the next is taken out, so at most one is absent through
        // this loop at a time.
        manager->RemoveTileAt(location.layer, location.x, location.y);
        manager->RestoreTileAt(location.layer, location.x, location.y);
    }
    // All three layers go before either asset is destroyed: the companion just below, the read one
    // by the caller after this returns.
    manager->UnloadNavMeshData(2);
    manager->UnloadNavMeshData(3);
    manager->UnloadNavMeshData(1);
    DestroySingleObject(beside);
}

void ExerciseAreas(NavMeshAreas& areas)
{
    for (unsigned i = 0; i < 33; ++i)
        areas.GetAreaCost(i);
    // Each name the table reports is looked up again. The results aren't compared; the aim is only
    // to run the lookup on whatever was read.
    for (const core::string& name : areas.GetAreaNames())
        areas.GetAreaFromName(name);
    // A fixed name, so one lookup happens even when the table lists none.
    areas.GetAreaFromName("Default");
}

// A link without a game object: its settings and rebuilds must leave the manager as it was.
void ExerciseLink(OffMeshLink& link)
{
    NavMeshManager* manager = GetNavMeshManager();
    NavMeshData* data = SampleData(0);
    manager->LoadData(data);
    link.UpdatePositions();
    link.UpdateMovedPositions();
    // Each setter gets a value other than the stored one, so it isn't handed what it already has:
    // area 2 becomes 3, the activated flag flips and a cost of 2.5 becomes 3.5.
    link.SetArea(link.GetArea() + 1);
    link.SetActivated(!link.GetActivated());
    link.SetCostOverride(link.GetCostOverride() + 1.0f);
    link.GetOccupied();
    link.OnNavMeshCleanup();
    // The manager is emptied before the asset it loaded is destroyed.
    manager->Cleanup();
    DestroySingleObject(data);
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Behaviour();
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_LevelGameManager();
    RegisterClass_NavMeshAreas();
    RegisterClass_NavMeshData();
    RegisterClass_NavMeshSettings();
    RegisterClass_OffMeshLink();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    if (const char* folder = getenv("OSTRA_NAVMESH_DATA_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    // Kind 0 stands for both asset samples, as kind 1 is the same class and shares g_DataTree.
    Object* data = SampleObject(0);
    GenerateTypeTree(*data, g_DataTree, kNoTransferInstructionFlags);
    DestroySingleObject(data);
    Object* areas = SampleObject(2);
    GenerateTypeTree(*areas, g_AreasTree, kNoTransferInstructionFlags);
    DestroySingleObject(areas);
    Object* link = SampleObject(3);
    GenerateTypeTree(*link, g_LinkTree, kNoTransferInstructionFlags);
    DestroySingleObject(link);
    Object* settings = SampleObject(4);
    GenerateTypeTree(*settings, g_SettingsTree, kNoTransferInstructionFlags);
    DestroySingleObject(settings);
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    const TestSupport::ReaderKind kind =
        (TestSupport::ReaderKind)(((mode & 2) ? 2 : 0) + ((mode & 1) ? 1 : 0));
    // The class bits are tested from 16 downwards and the first one set wins, so mode 28 is read
    // as settings. The asset path needs bits 2, 3 and 4 all clear.
    if (mode & 16)
    {
        // A scene's settings: whatever their reference reads as, the scene hooks load and unload it.
        NavMeshSettings* settings = New<NavMeshSettings>();
        TestSupport::ReadObject(kind, bytes, g_SettingsTree, *settings);
        settings->ShouldWriteForBuild();
        // The load and unload use an ID of their own, apart from the 1 to 3 of ExerciseData, and
        // finish before the settings object goes.
        GetNavMeshManager()->LoadNavMeshData(5, (NavMeshData*)settings->GetNavMeshData());
        GetNavMeshManager()->UnloadNavMeshData(5);
        DestroySingleObject(settings);
        return 0;
    }
    if (mode & 8)
    {
        OffMeshLink* link = New<OffMeshLink>();
        TestSupport::ReadObject(kind, bytes, g_LinkTree, *link);
        ExerciseLink(*link);
        DestroySingleObject(link);
        return 0;
    }
    if (mode & 4)
    {
        NavMeshAreas* areas = New<NavMeshAreas>();
        TestSupport::ReadObject(kind, bytes, g_AreasTree, *areas);
        ExerciseAreas(*areas);
        DestroySingleObject(areas);
        return 0;
    }
    NavMeshData* asset = New<NavMeshData>();
    TestSupport::ReadObject(kind, bytes, g_DataTree, *asset);
    // The bytes that filled the asset also supply query points, so one change to the input can
    // alter both. ExerciseData has unloaded the asset by the time it is destroyed here.
    ExerciseData(*asset, data + 1, size - 1);
    DestroySingleObject(asset);
    return 0;
}
