// The navigation manager's queries beside the same bare query calls on the same mesh, loading a
// 64-tile asset beside adding its tiles to a mesh in a loop, and the frame's refresh of 1000 still
// links beside a plain loop of their moved tests. All over tiles of the test writer.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Navigation/Module/NavMeshAgent.h"
#include "Runtime/Navigation/Module/NavMeshAreas.h"
#include "Runtime/Navigation/Module/NavMeshCarving.h"
#include "Runtime/Navigation/Module/NavMeshData.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Navigation/Module/NavMeshObstacle.h"
#include "Runtime/Navigation/Module/NavMeshSettings.h"
#include "Runtime/Navigation/Module/OffMeshLink.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Tests/Support/NavMeshTileWriter.h"

namespace
{
namespace W = NavMeshTileWriter;

// The settings shared by all assets here; only the tile size differs between callers.
NavMeshParams Params(float tileSize)
{
    NavMeshParams p;
    p.tileSize = tileSize;
    p.walkableHeight = 2.0f;
    p.walkableRadius = 0.5f;
    p.walkableClimb = 0.5f;
    p.cellSize = 0.1f;
    return p;
}

// Builds an asset from the tiles. The object belongs to the caller: the loading benchmarks destroy
// theirs at the end, while the world's grid is kept.
NavMeshData* NewData(const std::vector<W::Tile>& tiles, float tileSize)
{
    NavMeshData* data =
        static_cast<NavMeshData*>(Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    data->SetNavMeshParams(Params(tileSize));
    for (const W::Tile& tile : tiles)
    {
        const std::vector<unsigned char> bytes = W::Write(tile);
        // The tile is added empty and then filled in place. The written bytes live only for this
        // round of the loop, so they have to be copied into the asset.
        data->GetNavMeshTiles().push_back(NavMeshTileData());
        data->GetNavMeshTiles().back().m_MeshData.assign(bytes.data(), bytes.data() + bytes.size());
    }
    return data;
}

// The classes and the manager, once; the 100 x 60 grid of 1 m cells loaded as the one layer.
struct World
{
    NavMeshData* grid;
    std::vector<Vector3f> points;

    // The order matters: the object system starts first, the classes are registered before
    // InitializeAllClasses, and the message identifiers exist before the handlers are set up. The
    // asset can be produced only after all that.
    World()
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
        RegisterClass_NavMeshObstacle();
        RegisterClass_NavMeshAgent();
        Object::InitializeAllClasses();
        // Skipped when identifiers are already registered, so that they are not set up a second
        // time in the same process.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        InitializeBatchDelete();
        grid = NewData({W::GridTile(0, 0, 100, 60, 1.0f)}, 100.0f);
        GetNavMeshManager()->LoadData(grid);
        // Spreads 1000 points over the grid, 0.6 above the ground and off the cell edges. Point
        // 123 has x = 23 + 0.3 and z = 861 % 60 + 0.7 = 21.7. As 7 and 60 share no factor, the
        // points visit all 60 rows.
        for (int i = 0; i < 1000; ++i)
            points.push_back(Vector3f((float)(i % 100) + 0.3f, 0.6f, (float)((i * 7) % 60) + 0.7f));
    }
};

World& TheWorld()
{
    // Built by whichever benchmark asks first and then shared, so a benchmark that changes the
    // manager or its mesh must undo the change.
    static World world;
    return world;
}

void BM_ManagerSamplePosition1000(benchmark::State& state)
{
    World& w = TheWorld();
    NavMeshManager& manager = *GetNavMeshManager();
    const dtQueryFilter filter;
    for (auto _ : state)
        for (const Vector3f& p : w.points)
        {
            NavMeshHit hit;
            benchmark::DoNotOptimize(manager.SamplePosition(&hit, p, filter, 1.0f));
        }
}
BENCHMARK(BM_ManagerSamplePosition1000);

void BM_BareFindNearestPoly1000(benchmark::State& state)
{
    World& w = TheWorld();
    // The manager's own query object, so both benchmarks search the same loaded mesh; the extents
    // of 1.0 correspond to the distance given to SamplePosition.
    const dtNavMeshQuery& query = *GetNavMeshManager()->GetInternalNavMeshQuery();
    const dtQueryFilter filter;
    const float extents[3] = {1.0f, 1.0f, 1.0f};
    for (auto _ : state)
        for (const Vector3f& p : w.points)
        {
            dtPolyRef ref = 0;
            float nearest[3];
            // Passing the address of x hands over all three coordinates, which relies on Vector3f
            // storing x, y and z next to each other as floats.
            query.findNearestPoly(&p.x, extents, &filter, &ref, nearest);
            benchmark::DoNotOptimize(ref);
        }
}
BENCHMARK(BM_BareFindNearestPoly1000);

void BM_ManagerCalculatePolygonPath(benchmark::State& state)
{
    // Called for its effect alone: without it no classes would be registered and no grid loaded
    // when this benchmark runs by itself.
    TheWorld();
    NavMeshManager& manager = *GetNavMeshManager();
    const dtQueryFilter filter;
    NavMeshPath path;
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.CalculatePolygonPath(&path, Vector3f(0.5f, 0, 0.5f), Vector3f(99.5f, 0, 59.5f), filter));
}
BENCHMARK(BM_ManagerCalculatePolygonPath);

void BM_BareSlicedPath(benchmark::State& state)
{
    TheWorld();
    dtNavMeshQuery& query = *GetNavMeshManager()->GetInternalNavMeshQuery();
    const dtQueryFilter filter;
    const float extents[3] = {0.5f, 2.0f, 0.5f};
    const float from[3] = {0.5f, 0, 0.5f}, to[3] = {99.5f, 0, 59.5f};
    std::vector<dtPolyRef> path(256);
    for (auto _ : state)
    {
        dtPolyRef start = 0, end = 0;
        float a[3], b[3];
        // Both end points are first snapped to the mesh. The search needs the polygons as well as
        // the snapped positions, so these two queries belong to the cost of a path.
        query.findNearestPoly(to, extents, &filter, &end, b);
        query.findNearestPoly(from, extents, &filter, &start, a);
        query.initSlicedFindPath(start, end, a, b, &filter);
        // One slice with a large iteration limit takes the place of a loop over slices.
        query.updateSlicedFindPath(65535, nullptr);
        int count = 0;
        // Finalizing writes the path's length to count; getPath then takes count along with the
        // capacity of 256, so the order cannot be swapped.
        query.finalizeSlicedFindPath(&count);
        query.getPath(path.data(), &count, (int)path.size());
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_BareSlicedPath);

std::vector<W::Tile> SixtyFourTiles()
{
    std::vector<W::Tile> tiles;
    // Each tile is 4 cells of 2.5 wide, which gives the tile size of 10 that the callers pass to
    // NewData. The 64 tiles cover 80 x 80 units with 1024 cells.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tiles.push_back(W::GridTile(x, y, 4, 4, 2.5f));
    return tiles;
}

// Loading a second asset of the same settings as a layer of its own, and unloading it.
void BM_ManagerLoad64TileAsset(benchmark::State& state)
{
    TheWorld();
    NavMeshData* data = NewData(SixtyFourTiles(), 10.0f);
    // Replaces the tile size of 10 with the 100 of the grid that is already loaded, so that both
    // assets carry equal settings. The tiles' own bytes are not changed.
    data->SetNavMeshParams(Params(100.0f));
    NavMeshManager& manager = *GetNavMeshManager();
    for (auto _ : state)
    {
        const int layer = manager.LoadData(data);
        benchmark::DoNotOptimize(layer);
        // The layer is removed with the clock stopped. Without the unload, each iteration would
        // load onto a mesh that already holds the earlier copies.
        state.PauseTiming();
        manager.UnloadData(layer);
        state.ResumeTiming();
    }
    DestroySingleObject(data);
}
BENCHMARK(BM_ManagerLoad64TileAsset);

void BM_AddTile64InALoop(benchmark::State& state)
{
    TheWorld();
    NavMeshData* data = NewData(SixtyFourTiles(), 10.0f);
    // This is the mesh the manager itself uses, with the world's grid in it, so tiles left behind
    // would affect the other benchmarks.
    dtNavMesh& mesh = *GetNavMeshManager()->GetInternalNavMesh();
    // One slot for each of the 8 x 8 tiles; the loop below writes by a running index without a
    // check, so a change to SixtyFourTiles must be followed here.
    std::vector<dtTileRef> refs(64);
    for (auto _ : state)
    {
        int i = 0;
        for (const NavMeshTileData& tile : data->GetNavMeshTiles())
            mesh.addTile(tile.m_MeshData.data(), (int)tile.m_MeshData.size(), 0, 99, &refs[(size_t)i++]);
        state.PauseTiming();
        // Takes the tiles out again, untimed, so that each iteration starts from the same mesh. It
        // also has to happen before data is destroyed, since the mesh was given pointers into its
        // tiles.
        for (dtTileRef ref : refs)
            mesh.removeTile(ref, nullptr, nullptr);
        state.ResumeTiming();
    }
    DestroySingleObject(data);
}
BENCHMARK(BM_AddTile64InALoop);

// 1000 links with auto-update on, between transforms that do not move.
struct Links
{
    std::vector<OffMeshLink*> links;
    std::vector<Transform*> starts, ends;
    std::vector<Vector3f> recordedStarts, recordedEnds;

    Links()
    {
        // The classes must be registered before the first game object is created.
        TheWorld();
        SetIsWorldPlaying(true);
        for (int i = 0; i < 1000; ++i)
        {
            Transform* start = CreateGameObject("Start", "Transform", nullptr).QueryComponent<Transform>();
            Transform* end = CreateGameObject("End", "Transform", nullptr).QueryComponent<Transform>();
            // Starts lie in the first row of cells and ends in the last, on the same x: link 250
            // runs from (50.5, 0, 0.5) to (50.5, 0, 59.5). Ten links share each x.
            start->SetPosition(Vector3f((float)(i % 100) + 0.5f, 0, 0.5f));
            end->SetPosition(Vector3f((float)(i % 100) + 0.5f, 0, 59.5f));
            OffMeshLink* link = CreateGameObject("Link", "Transform", "OffMeshLink", nullptr).QueryComponent<OffMeshLink>();
            link->SetStartTransform(start);
            link->SetEndTransform(end);
            link->SetAutoUpdatePositions(true);
            // Brings the link up to date with its transforms now, so that the timed refresh finds
            // nothing that has moved.
            link->UpdatePositions();
            links.push_back(link);
            starts.push_back(start);
            ends.push_back(end);
            // The recorded positions are what the plain loop compares against. They are read back
            // from the transforms, so the distance is zero as long as nobody moves them.
            recordedStarts.push_back(start->GetPosition());
            recordedEnds.push_back(end->GetPosition());
        }
    }
};

Links& TheLinks()
{
    static Links links;
    return links;
}

void BM_UpdateOffMeshLinks1000(benchmark::State& state)
{
    TheLinks();
    NavMeshManager& manager = *GetNavMeshManager();
    for (auto _ : state)
        manager.UpdateOffMeshLinks();
}
BENCHMARK(BM_UpdateOffMeshLinks1000);

void BM_PlainMovedTests1000(benchmark::State& state)
{
    Links& l = TheLinks();
    // Distances are compared squared, which saves the square root: a move of 0.4 gives 0.16 and
    // stays under 0.25, one of 0.6 gives 0.36 and counts.
    const float limit = 0.5f * 0.5f;
    for (auto _ : state)
    {
        int moved = 0;
        // The second test runs only when the first is false. Since nothing moves, both run for all
        // 1000 links, which is the most work this loop can have.
        for (size_t i = 0; i < l.starts.size(); ++i)
            moved += SqrMagnitude(l.starts[i]->GetPosition() - l.recordedStarts[i]) > limit ||
                     SqrMagnitude(l.ends[i]->GetPosition() - l.recordedEnds[i]) > limit;
        benchmark::DoNotOptimize(moved);
    }
}
BENCHMARK(BM_PlainMovedTests1000);

// A carving pass over 100 obstacles that did not change since the last one (one change-count compare
// each) beside a loop of 100 integer compares.
struct StillObstacles
{
    // The manager is needed to construct this member, before the constructor's body runs. That is
    // why the initializer uses the comma operator: TheWorld() is evaluated first and
    // GetNavMeshManager() after it.
    NavMeshCarving carving;
    std::vector<NavMeshObstacle*> obstacles;
    std::vector<int> handles, versions, seen;

    StillObstacles() : carving((TheWorld(), *GetNavMeshManager()))
    {
        for (int i = 0; i < 100; ++i)
        {
            GameObject& go = CreateGameObject("Obstacle", "Transform", "NavMeshObstacle", nullptr);
            // Ten columns 9 apart and ten rows 5 apart. Obstacle 37 stands at x = 7 * 9 + 4 = 67
            // and z = 3 * 5 + 3 = 18; the last reaches (85, 48), still over the 100 x 60 grid.
            go.QueryComponent<Transform>()->SetPosition(Vector3f((float)(i % 10) * 9 + 4, 0.5f, (float)(i / 10) * 5 + 3));
            obstacles.push_back(go.QueryComponent<NavMeshObstacle>());
            handles.push_back(-1);
            carving.AddObstacle(*obstacles.back(), handles.back());
            versions.push_back(obstacles.back()->GetChangeCount());
            // seen copies the version just stored, so the plain loop compares equal numbers and
            // finds no change.
            seen.push_back(versions.back());
        }
        // The first pass collects and carves them all.
        carving.PrepareCarving();
        // Carving works on what the preparation collected, and the results can be applied only
        // after it. Running all three here keeps this first, costly pass out of the timing.
        carving.Carve();
        carving.ApplyCarveResults();
    }
};

StillObstacles& TheStillObstacles()
{
    static StillObstacles still;
    return still;
}

void BM_PrepareCarving100Still(benchmark::State& state)
{
    NavMeshCarving& carving = TheStillObstacles().carving;
    for (auto _ : state)
    {
        carving.PrepareCarving();
        // Reading the size of the entries makes the outcome of the pass visible to the compiler.
        benchmark::DoNotOptimize(carving.GetCarveEntries().size());
    }
}
BENCHMARK(BM_PrepareCarving100Still);

void BM_PlainIntegerCompares100(benchmark::State& state)
{
    StillObstacles& still = TheStillObstacles();
    for (auto _ : state)
    {
        int changed = 0;
        // The null test stands in for reaching the obstacle; each comparison adds 0 or 1, so
        // changed ends at 0 here.
        for (size_t i = 0; i < still.versions.size(); ++i)
            changed += still.obstacles[i] != nullptr && still.versions[i] != still.seen[i];
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_PlainIntegerCompares100);

// The write-back of 500 agents standing on the grid (positions, and headings unless switched off, from the
// crowd, then one transform-changed message each) beside SetPosition of the same 500 transforms.
struct StandingAgents
{
    std::vector<NavMeshAgent*> agents;
    std::vector<Vector3f> places;

    StandingAgents()
    {
        TheWorld();
        SetIsWorldPlaying(true);
        for (int i = 0; i < 500; ++i)
        {
            // 25 agents to a row, 4 apart, and 20 rows 3 apart. Agent 137 is in column 12 and row
            // 5, so it stands at x = 50 and z = 16.5. The last is at (98, 58.5), so all of them
            // stand on the grid.
            const Vector3f at((float)(i % 25) * 4 + 2, 0, (float)(i / 25) * 3 + 1.5f);
            GameObject& go = CreateGameObject("Agent", "Transform", "NavMeshAgent", nullptr);
            go.QueryComponent<Transform>()->SetPosition(at);
            agents.push_back(go.QueryComponent<NavMeshAgent>());
            places.push_back(at);
        }
        SetIsWorldPlaying(false);
    }
};

StandingAgents& TheStandingAgents()
{
    static StandingAgents standing;
    return standing;
}

void BM_AgentWriteBack500(benchmark::State& state)
{
    StandingAgents& standing = TheStandingAgents();
    int inCrowd = 0;
    // InCrowdSystem adds 1 for an agent that joined. With even one missing, the write-back would
    // handle fewer than 500 agents and the comparison with the plain loop would not hold, so the
    // benchmark stops before it changes any setting.
    for (NavMeshAgent* agent : standing.agents)
        inCrowd += agent->InCrowdSystem();
    if (inCrowd != (int)standing.agents.size())
    {
        state.SkipWithError("not every agent joined the crowd");
        return;
    }
    // Argument 0: positions only, as the plain loop writes; 1: the headings too (the default).
    for (NavMeshAgent* agent : standing.agents)
        agent->SetUpdateRotation(state.range(0) != 0);
    for (auto _ : state)
        GetNavMeshManager()->WriteBackAgentTransforms(1.0f / 30.0f);
    // The agents are shared between the runs for both arguments and with the plain benchmark, so
    // the default is put back rather than left to whichever argument came last.
    for (NavMeshAgent* agent : standing.agents)
        agent->SetUpdateRotation(true);
}
BENCHMARK(BM_AgentWriteBack500)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlainSetPosition500(benchmark::State& state)
{
    StandingAgents& standing = TheStandingAgents();
    std::vector<Transform*> transforms;
    for (NavMeshAgent* agent : standing.agents)
        transforms.push_back(agent->GetGameObject()->QueryComponent<Transform>());
    // The agents' transforms with their own handler off, as the write-back delivers its messages;
    // every other round a centimetre off, since a transform set to where it is announces nothing.
    MessageHandler* handler = GameObject::GetMessageHandlerPtr();
    // This switch applies to the whole agent class and not just to these 500, so it has to be
    // turned on again after the loop.
    handler->SetMessageEnabled(NavMeshAgent::GetClassIDStatic(), kTransformChanged.messageID, false);
    float shift = 0;
    for (auto _ : state)
    {
        // Alternates between 0.01 and 0, starting with 0.01, so each round moves every transform
        // relative to the round before.
        shift = shift == 0 ? 0.01f : 0;
        for (size_t i = 0; i < transforms.size(); ++i)
            transforms[i]->SetPosition(standing.places[i] + Vector3f(shift, 0, 0));
    }
    handler->SetMessageEnabled(NavMeshAgent::GetClassIDStatic(), kTransformChanged.messageID, true);
    // An odd number of rounds leaves the transforms shifted by 0.01, so they are put back in
    // place. The agents' handler is on again by now, hence the variant that sends no message.
    for (size_t i = 0; i < transforms.size(); ++i)
        transforms[i]->SetPositionWithoutNotification(standing.places[i]);
}
BENCHMARK(BM_PlainSetPosition500)->Unit(benchmark::kMicrosecond);
} // namespace
