// The crowd's parts over the writer's fixtures: corridor, path queue, local walls, proximity grid and
// velocity sampling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/LocalBoundary.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/ObstacleAvoidance.h"
#include "Runtime/Navigation/ObstacleShapes.h"
#include "Runtime/Navigation/PathCorridor.h"
#include "Runtime/Navigation/PathQueue.h"
#include "Runtime/Navigation/ProximityGrid.h"
#include "Tests/Navigation/NavigationFixtures.h"

namespace
{
namespace W = NavMeshTileWriter;

// Refuses every allocation while alive, so growth failures can be reached.
struct FailingAllocations
{
    // Returns null whatever the argument, which is how an allocation hook reports that it has no
    // memory.
    static void* Fail(int) { return nullptr; }
    FailingAllocations() { dtAllocSetCustom(&Fail, nullptr, &Fail, nullptr, nullptr); }
    // Puts null in the five slots instead of restoring what was set before. Two of these must
    // therefore not be nested, since the end of the inner one would also end the refusals of the
    // outer one.
    ~FailingAllocations() { dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, nullptr); }
};

// Copies the path out, so a test can compare it as a whole vector and the copy outlives later
// changes to the corridor.
std::vector<dtPolyRef> PathOf(const dtPathCorridor& c)
{
    return std::vector<dtPolyRef>(c.getPath(), c.getPath() + c.getPathCount());
}
} // namespace

// The merge functions share one signature, so a table of function pointers drives them. Each works
// in place on a path buffer and returns the new length, and the spare slots behind the capacity
// show whether it wrote too far.
TEST(PathCorridor, MergesKeepTheSharedPolygonAndStayInsideTheCapacity)
{
    // The shortcut row shows the idea: path 1 2 3 4 5 and walk 1 9 4 share 4 as the furthest
    // polygon, so what lies before 4 is replaced by 1 9 and the result is 1 9 4 5. When the shared
    // polygon is the first one walked, as with walk 2 9, there is nothing to put in front of it
    // and the path stays. For a moved end, path 1 2 3 and walk 2 5 6 keep 1 2 and append 5 6.
    struct Case
    {
        const char* name;
        int (*merge)(dtPolyRef*, int, int, const dtPolyRef*, int);
        std::vector<dtPolyRef> path, visited;
        int capacity;
        std::vector<dtPolyRef> expected;
    } cases[] = {
        // Walked from 1 through 7 into 2: the path starts at 2.
        {"start moved", &dtMergeCorridorStartMoved, {1, 2, 3, 4}, {1, 7, 2}, 8, {2, 3, 4}},
        // Walked backwards off the path: the walked polygons lead back to it, newest first.
        {"start moved off", &dtMergeCorridorStartMoved, {1, 2, 3}, {1, 8, 9}, 8, {9, 8, 1, 2, 3}},
        {"start moved capped", &dtMergeCorridorStartMoved, {1, 2, 3}, {1, 8, 9}, 4, {9, 8, 1, 2}},
        {"start moved, nothing shared", &dtMergeCorridorStartMoved, {1, 2}, {5, 6}, 8, {1, 2}},
        {"end moved", &dtMergeCorridorEndMoved, {1, 2, 3}, {2, 5, 6}, 8, {1, 2, 5, 6}},
        {"end moved capped", &dtMergeCorridorEndMoved, {1, 2, 3}, {2, 5, 6}, 3, {1, 2, 5}},
        {"shortcut", &dtMergeCorridorStartShortcut, {1, 2, 3, 4, 5}, {1, 9, 4}, 8, {1, 9, 4, 5}},
        {"shortcut at visited 0", &dtMergeCorridorStartShortcut, {1, 2, 3}, {2, 9}, 8, {1, 2, 3}},
        {"shortcut capped", &dtMergeCorridorStartShortcut, {1, 2, 5}, {1, 8, 9, 5}, 4, {1, 8, 9, 5}},
    };
    for (const Case& c : cases)
    {
        std::vector<dtPolyRef> path = c.path;
        // The buffer is longer than the largest capacity in the table, 8, so each case has slots
        // behind its capacity that must keep the fill value.
        path.resize(16, 0xDEAD);
        // The count passed is the length of the case's own path, not of the padded buffer;
        // otherwise the fill would be merged as if it were polygons.
        const int n = c.merge(path.data(), (int)c.path.size(), c.capacity, c.visited.data(), (int)c.visited.size());
        EXPECT_LE(n, c.capacity) << c.name;
        EXPECT_EQ(c.expected, std::vector<dtPolyRef>(path.begin(), path.begin() + n)) << c.name;
        // Starts at the capacity, not at the returned length: slots between the two may be
        // overwritten, slots from the capacity on may not. With capacity 4 that leaves 12 slots to
        // check.
        for (size_t i = (size_t)c.capacity; i < path.size(); ++i)
            EXPECT_EQ(0xDEADu, path[i]) << c.name << " wrote past the capacity";
    }
}

// One corridor goes through its life in order: empty, filled, moved, invalidated, then stale. Each
// later section first calls reset, because the section before it leaves the position, path or
// state changed.
TEST(PathCorridor, CornersMovesAndStampsThroughTheLCorridor)
{
    TestNavMesh nav(20.0f);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::LCorridorTile()));
    TestQuery q(nav.mesh.get());
    const dtPolyRef leg = nav.Poly(0, 0, 0), corner = nav.Poly(0, 0, 1), arm = nav.Poly(0, 0, 2);
    const dtPolyRef polys[3] = {leg, corner, arm};
    // The end is given at height 3 although the floor there is at 0, so the check on the target's
    // height can tell a projected target from a copied one.
    const float start[3] = {1, 0, 1}, end[3] = {9, 3, 11};

    dtPathCorridor c;
    // The chunk of 2 is smaller than the three polygons set below, so setCorridor has to grow the
    // buffer, from 2 to 4.
    ASSERT_TRUE(c.init(nav.mesh.get(), 2));
    // A reset to polygon 0 still leaves one path entry, the 0 itself, and no state flag set. Code
    // that reads the path must be ready for a null reference there.
    c.reset(0, start);
    EXPECT_EQ(std::vector<dtPolyRef>{0}, PathOf(c));
    EXPECT_EQ(0, c.getState());
    c.reset(leg, start);
    // setCorridor takes the target and the polygons but no position, which is why reset with the
    // start has to come before it.
    EXPECT_TRUE(c.setCorridor(end, q.query.get(), polys, 3, false));
    EXPECT_EQ(4, c.getPathCapacity()); // grown by whole chunks
    EXPECT_EQ(DT_CORRIDOR_VALID, c.getState());
    EXPECT_EQ(0.0f, c.getTarget()[1]); // the last polygon's height

    // Three floats for each corner, with room for the four corners that the calls below allow.
    float corners[4 * 3];
    unsigned char flags[4];
    dtPolyRef refs[4];
    int n = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS, c.findCorners(corners, flags, refs, &n, 4, q.query.get()));
    // The two corners are the inner bend at x 2, z 10 and the end itself, which carries the end
    // flag.
    ASSERT_EQ(2, n); // the start point is where the agent stands
    EXPECT_FLOAT_EQ(2.0f, corners[0]);
    EXPECT_FLOAT_EQ(10.0f, corners[2]);
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[1]);

    // Straight above: nothing moves, not even the height.
    const float above[3] = {1, 5, 1};
    // The point has the agent's own x and z and differs in height alone, 5 against 0, so the walk
    // along the surface has nowhere to go.
    c.movePosition(above, q.query.get(), &q.filter);
    EXPECT_EQ(0.0f, c.getPos()[1]);
    EXPECT_EQ(3, c.getPathCount());
    // Into the corner square: the leg is dropped.
    const float intoCorner[3] = {1, 0, 11};
    c.movePosition(intoCorner, q.query.get(), &q.filter);
    // The first polygon of the path follows the agent. Moving from z 1 to z 11 passes the bend at
    // z 10, so the path shrinks from three polygons to two.
    EXPECT_EQ((std::vector<dtPolyRef>{corner, arm}), PathOf(c));
    EXPECT_FLOAT_EQ(11.0f, c.getPos()[2]);
    // Standing on the inner corner, the first corner is passed already.
    const float atCorner[3] = {2, 0, 10};
    // The position now equals the inner bend found above, x 2 and z 10. That corner has no
    // distance left to it and is skipped, so the end is the single corner returned.
    c.reset(leg, atCorner);
    c.setCorridor(end, q.query.get(), polys, 3, false);
    EXPECT_EQ(NAV_STATUS_SUCCESS, c.findCorners(corners, flags, refs, &n, 4, q.query.get()));
    ASSERT_EQ(1, n);
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[0]);

    // A polygon that no longer resolves: the path goes invalid, the position stays.
    const dtPolyRef gone[1] = {leg + 9};
    c.reset(leg, start);
    // The path is replaced by one reference that names no polygon of the mesh while the position
    // stays at the start. The move below therefore fails on the path, not on where it is asked to
    // go.
    c.setCorridor(start, q.query.get(), gone, 1, false);
    c.movePosition(intoCorner, q.query.get(), &q.filter);
    EXPECT_FALSE(c.isPathValid());
    // The z of the start is 1 and the requested one was 11, so this value shows that the failed
    // move left the position alone.
    EXPECT_FLOAT_EQ(1.0f, c.getPos()[2]);

    // Stamps: fresh after a reset, stale once connections change or when marked.
    c.reset(leg, start);
    EXPECT_FALSE(c.isPathStale());
    EXPECT_TRUE(c.updateTargetPosition(leg, atCorner));
    dtOffMeshConnectionParams params = {};
    memcpy(params.startPos, start, sizeof(start));
    memcpy(params.endPos, atCorner, sizeof(atCorner));
    params.costModifier = -1;
    params.flags = 1;
    // Adding a connection changes the mesh's change stamp. The corridor still holds the older one
    // and so counts as stale, although none of its polygons went away.
    ASSERT_NE(0u, nav.mesh->addOffMeshConnection(&params));
    EXPECT_TRUE(c.isPathStale());
    // The same kind of call succeeded a few lines above. A stale corridor refuses a new target
    // even on a polygon that still exists.
    EXPECT_FALSE(c.updateTargetPosition(leg, start));
    // The staleness came from the mesh here, not from an earlier mark, so clearing it has to bring
    // the corridor up to the current stamp. The mark set afterwards works without any change to
    // the mesh.
    c.SetPathStale(false);
    EXPECT_FALSE(c.isPathStale());
    c.SetPathStale(true);
    EXPECT_TRUE(c.isPathStale());
}

TEST(PathCorridor, AnOffMeshCornerComesLastAndIsCrossed)
{
    TestNavMesh nav;
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::TwoIslandsTile()));
    TestQuery q(nav.mesh.get());
    const dtPolyRef a = nav.Poly(0, 0, 0), b = nav.Poly(0, 0, 1);
    // The start is both the agent's position and the near end of the link. That makes the link a
    // corner at distance zero, the case in which an ordinary corner would be skipped.
    const float start[3] = {3.5f, 0, 2}, landing[3] = {6.5f, 0, 2}, goal[3] = {9, 0, 2};
    dtOffMeshConnectionParams params = {};
    memcpy(params.startPos, start, sizeof(start));
    memcpy(params.endPos, landing, sizeof(landing));
    params.costModifier = -1;
    params.direction = 1;
    params.flags = 1;
    const dtPolyRef con = nav.mesh->addOffMeshConnection(&params);
    ASSERT_NE(0u, con);
    // The link's own reference stands in the path like a polygon, between the two islands that it
    // joins.
    const dtPolyRef polys[3] = {a, con, b};

    dtPathCorridor c;
    ASSERT_TRUE(c.init(nav.mesh.get(), 32));
    c.reset(a, start);
    c.setCorridor(goal, q.query.get(), polys, 3, false);
    float corners[4 * 3];
    unsigned char flags[4];
    dtPolyRef refs[4];
    int n = 0;
    c.findCorners(corners, flags, refs, &n, 4, q.query.get());
    ASSERT_EQ(1, n); // the link's start right at the agent is kept, and nothing after it
    EXPECT_EQ(DT_STRAIGHTPATH_OFFMESH_CONNECTION, flags[0]);
    EXPECT_EQ(con, refs[0]);

    float s[3], e[3];
    // A reference that is not in the path is refused, and the refusal must leave the corridor as
    // it was, because the next call crosses the real link from the same state.
    EXPECT_FALSE(c.moveOverOffmeshConnection(con + 1, s, e, q.query.get()));
    ASSERT_TRUE(c.moveOverOffmeshConnection(con, s, e, q.query.get()));
    // After the crossing the position is already at the landing point, x 6.5, yet the link stays
    // first in the path. Only the island left behind is dropped.
    EXPECT_EQ((std::vector<dtPolyRef>{con, b}), PathOf(c));
    EXPECT_FLOAT_EQ(3.5f, s[0]);
    EXPECT_FLOAT_EQ(6.5f, e[0]);
    EXPECT_FLOAT_EQ(6.5f, c.getPos()[0]);
}

// A failed growth is not a total loss: setCorridor returns false, but the corridor keeps the
// leading polygons that fit and says so in its state.
TEST(PathCorridor, ACorridorThatCannotGrowKeepsWhatFitsAsPartial)
{
    TestNavMesh nav(20.0f);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::LCorridorTile()));
    TestQuery q(nav.mesh.get());
    const dtPolyRef polys[3] = {nav.Poly(0, 0, 0), nav.Poly(0, 0, 1), nav.Poly(0, 0, 2)};
    const float end[3] = {9, 0, 11};
    dtPathCorridor c;
    ASSERT_TRUE(c.init(nav.mesh.get(), 2));
    {
        // The refusal lasts for this block alone. The mesh, the query and the corridor's first
        // buffer are made before it and released after it, so just the growth inside setCorridor
        // meets it.
        FailingAllocations failing;
        EXPECT_FALSE(c.setCorridor(end, q.query.get(), polys, 3, false));
    }
    EXPECT_EQ(2, c.getPathCapacity());
    EXPECT_EQ((std::vector<dtPolyRef>{polys[0], polys[1]}), PathOf(c));
    // Both flags are set together: the two polygons kept can be followed, but they do not reach
    // the target. Callers have to test for the partial flag, as the valid flag does not rule it
    // out.
    EXPECT_EQ(DT_CORRIDOR_VALID | DT_CORRIDOR_PARTIAL, c.getState());
}

// Takes one queue through its life: a request is accepted, worked on by update, fetched once or
// left to expire, and only then is there room for the next. The ids are checked along the way, as
// 0 is kept for a refusal.
TEST(PathQueue, OneRequestAtATimeWithIdsThatSkipZero)
{
    TestNavMesh nav(20.0f);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::LCorridorTile()));
    dtQueryFilter filter;
    const dtPolyRef leg = nav.Poly(0, 0, 0), arm = nav.Poly(0, 0, 2);
    const float start[3] = {1, 0, 1}, end[3] = {9, 0, 11};
    dtPathQueue queue;
    ASSERT_TRUE(queue.init(2, 64, nav.mesh.get()));

    // Ids start at 1. The refused request that follows uses up no id, which is why the next
    // accepted one gets 2 and not 3.
    EXPECT_EQ(1u, queue.request(leg, arm, start, end, &filter));
    EXPECT_EQ(0u, queue.request(leg, arm, start, end, &filter)); // one is held
    int used = 0;
    // The first argument limits the search steps of this call, and the steps really taken come
    // back in the second. A budget of 100 is enough to finish this three-polygon search in one
    // call.
    queue.update(100, &used);
    EXPECT_GT(used, 0);
    EXPECT_EQ(NAV_STATUS_SUCCESS, queue.getRequestStatus(1));
    EXPECT_EQ(3, queue.getRequestPathSize(1)); // the buffer grew past its chunk of 2
    EXPECT_EQ(NAV_STATUS_FAILURE, queue.getRequestStatus(2));
    dtPolyRef path[8];
    int n = 0;
    float endPos[3];
    // Starts at a value the mesh's stamp is compared against below, so a call that forgot to write
    // the stamp would show up.
    int32_t stamp = -1;
    EXPECT_EQ(NAV_STATUS_SUCCESS, queue.getPathResult(1, path, &n, endPos, &stamp, nullptr, 8));
    ASSERT_EQ(3, n);
    EXPECT_EQ(arm, path[2]);
    EXPECT_EQ(nav.mesh->getChangeStamp(), stamp);
    EXPECT_FLOAT_EQ(11.0f, endPos[2]);
    // Fetching a result gives it up: the same id fails from then on, and the queue has room for a
    // new request.
    EXPECT_EQ(NAV_STATUS_FAILURE, queue.getPathResult(1, path, &n, endPos, &stamp, nullptr, 8));

    // A result nobody fetches: gone on the third update after it finished.
    EXPECT_EQ(2u, queue.request(leg, arm, start, end, &filter));
    // This update finishes the search. The two in the loop leave the result in place, and the one
    // after the loop removes it, so a caller has to fetch within two updates.
    queue.update(100, &used);
    for (int i = 0; i < 2; ++i)
    {
        queue.update(100, &used);
        EXPECT_EQ(NAV_STATUS_SUCCESS, queue.getRequestStatus(2)) << i;
    }
    queue.update(100, &used);
    EXPECT_EQ(NAV_STATUS_FAILURE, queue.getRequestStatus(2));
    EXPECT_EQ(3u, queue.request(leg, arm, start, end, &filter));
    // Clearing drops the request that was just accepted and has not been worked on. Without it the
    // queue would be full and the next request would return 0.
    queue.clear();

    // The counter is set to the largest 32-bit value, so the next step wraps to 0. Since 0 means
    // refused, the queue must go on to 1.
    queue.setNextRequestId(0xFFFFFFFFu);
    EXPECT_EQ(0xFFFFFFFFu, queue.request(leg, arm, start, end, &filter));
    queue.clear();
    EXPECT_EQ(1u, queue.request(leg, arm, start, end, &filter));
}

TEST(PathQueue, ASearchMarkedStaleWhileRunningHandsOutStampZero)
{
    TestNavMesh nav(20.0f);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::LCorridorTile()));
    dtQueryFilter filter;
    const float start[3] = {1, 0, 1}, end[3] = {9, 0, 11};
    dtPathQueue queue;
    ASSERT_TRUE(queue.init(32, 64, nav.mesh.get()));
    const dtPathQueueRef id = queue.request(nav.Poly(0, 0, 0), nav.Poly(0, 0, 2), start, end, &filter, true);
    int used = 0;
    // A budget of a single step leaves the search unfinished. The mark below has to arrive while
    // the search is running, and the assertion that follows makes sure that it is.
    queue.update(1, &used);
    ASSERT_TRUE(dtStatusInProgress(queue.getRequestStatus(id)));
    // The mark does not stop the search: it still succeeds and hands out its path, but with stamp
    // 0 in place of the mesh's change stamp.
    queue.setStaleInProgress(id);
    queue.update(100, &used);
    ASSERT_TRUE(dtStatusSucceed(queue.getRequestStatus(id)));
    dtPolyRef path[8];
    int n = 0;
    int32_t stamp = -1;
    dtPathQueryInfo* info = nullptr;
    // The end position is passed as null, so that output has to be optional, and the search's
    // nodes are handed over through the info pointer.
    EXPECT_EQ(NAV_STATUS_SUCCESS, queue.getPathResult(id, path, &n, nullptr, &stamp, &info, 8));
    EXPECT_EQ(0, stamp);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(nav.Poly(0, 0, 0), info->startRef);
    ASSERT_GT(info->nodeCount, 0);
    int roots = 0;
    for (int i = 0; i < info->nodeCount; ++i)
    {
        // A parent is an index into this same node array, with -1 for a node that has none, so
        // anything outside -1 to nodeCount - 1 would point out of the array.
        EXPECT_GE(info->nodes[i].parent, -1);
        EXPECT_LT(info->nodes[i].parent, info->nodeCount);
        roots += info->nodes[i].parent == -1;
    }
    EXPECT_GE(roots, 1);
    // The info belongs to the caller once it has been fetched, so it is freed here and not by the
    // queue.
    dtFreePathQueryInfo(info);
}

TEST(LocalBoundary, KeepsTheEightNearestWallsInOrder)
{
    dtLocalBoundary b;
    // FLT_MAX as the centre marks a boundary that has not been computed for any position. The same
    // value must come back when the boundary is updated with a null polygon at the end of the
    // test.
    EXPECT_EQ(FLT_MAX, b.getCenter()[0]);
    // The tag goes into the segment's first coordinate, so segments at equal distances can still
    // be told apart when the order is checked.
    auto offer = [&](float d, float tag) {
        const float seg[6] = {tag, 0, 0, 0, 0, 0};
        b.addSegment(d, seg);
    };
    // Eight distances in mixed order fill the list and leave it sorted as 1 to 8. From here on,
    // each insertion has to push out the last entry.
    const float first[] = {5, 3, 8, 1, 7, 2, 6, 4};
    for (float d : first)
        offer(d, d);
    offer(9, 9);     // farther than the eighth: dropped
    // This leaves -1, 1, 2, 3, 4, 5, 6, 7, the 8 having gone. The 7 tagged 70 is no nearer than
    // the last entry and is dropped. The 3 tagged 30 goes in before the old 3 and pushes out the
    // 7.
    offer(0.5f, -1); // nearest: the farthest goes
    offer(7, 70);    // a tie with the last stored one stays behind it... but the list is full
    offer(3, 30);    // a tie in the middle goes in front
    std::vector<float> tags;
    for (int i = 0; i < b.getSegmentCount(); ++i)
    {
        tags.push_back(b.getSegment(i)[0]);
        if (i)
        {
            EXPECT_LE(b.getSegmentDistance(i - 1), b.getSegmentDistance(i));
        }
    }
    EXPECT_EQ((std::vector<float>{-1, 1, 2, 30, 3, 4, 5, 6}), tags);

    TestNavMesh nav;
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::SquareTile()));
    TestQuery q(nav.mesh.get());
    const float pos[3] = {1, 0, 1.5f};
    // The update starts the list over: the eight segments offered by hand are gone, and just the
    // polygon walls near the position remain.
    b.update(nav.Poly(0, 0, 0), pos, 3.0f, q.query.get(), &q.filter);
    ASSERT_EQ(2, b.getSegmentCount()); // the x = 0 and z = 0 sides; the far ones are out of range
    // Distances are stored squared. The agent at x 1, z 1.5 is 1 from the side x = 0 and 1.5 from
    // the side z = 0, which gives 1 and 2.25.
    EXPECT_FLOAT_EQ(1.0f, b.getSegmentDistance(0));
    EXPECT_FLOAT_EQ(2.25f, b.getSegmentDistance(1));
    // A segment is six floats, the start point followed by the end point. Index 0 and index 3 are
    // the two x values, so both being 0 identifies the side x = 0.
    EXPECT_EQ(0.0f, b.getSegment(0)[0]);
    EXPECT_EQ(0.0f, b.getSegment(0)[3]);
    EXPECT_EQ(1.0f, b.getCenter()[0]);
    // The mesh's walls face the agent inside: the avoidance keeps all of them.
    dtObstacleAvoidanceQuery avoid;
    avoid.reset(pos, 0.5f, 2);
    // The avoidance query drops walls that the agent stands behind. Both being kept shows that the
    // boundary hands out its segments in the direction which that query expects.
    for (int i = 0; i < b.getSegmentCount(); ++i)
        avoid.addBoundarySegment(b.getSegment(i), b.getSegment(i) + 3);
    EXPECT_EQ(2, avoid.getWallCount());
    b.update(0, pos, 3.0f, q.query.get(), &q.filter);
    EXPECT_EQ(0, b.getSegmentCount());
    EXPECT_EQ(FLT_MAX, b.getCenter()[2]);
}

TEST(ProximityGrid, NearestCellsFirstAndEachItemOnce)
{
    dtProximityGrid grid;
    ASSERT_TRUE(grid.init(16));
    // With cells of size 1, the cell of a coordinate is its floor, so the boxes below can be read
    // as cells directly.
    grid.resetCellSize(1, 1);
    const float none[4] = {0, 0, 5, 5};
    unsigned short ids[8];
    EXPECT_EQ(0, grid.queryItems(none, ids, 8));

    // A box is min x, min z, max x, max z. This one spans cells 0, 1 and 2 of row 0, so the item
    // is stored three times and a query over all three must still report it once.
    const float wide[4] = {0.2f, 0.2f, 2.5f, 0.8f};
    grid.addItem(1, wide);
    const float box[4] = {0, 0, 3, 1};
    ASSERT_EQ(1, grid.queryItems(box, ids, 8));
    EXPECT_EQ(1, ids[0]);
    EXPECT_EQ(1, grid.getItemCountAt(2, 0));

    grid.clear();
    const float left[4] = {0.5f, 0.5f, 0.5f, 0.5f}, right[4] = {2.5f, 0.5f, 2.5f, 0.5f},
                middle[4] = {1.5f, 0.5f, 1.5f, 0.5f};
    grid.addItem(10, left);
    grid.addItem(11, right);
    grid.addItem(12, middle);
    // The box covers cells 0 to 2, so the search starts at the middle cell 1 and first steps
    // towards +x. That gives 12, then 11, then 10, whatever the order of adding. With room for one
    // id, the middle item is the one returned.
    const float row[4] = {0, 0, 2.9f, 0.9f};
    ASSERT_EQ(3, grid.queryItems(row, ids, 8));
    EXPECT_EQ((std::vector<unsigned short>{12, 11, 10}), std::vector<unsigned short>(ids, ids + 3));
    EXPECT_EQ(1, grid.queryItems(row, ids, 1));
    EXPECT_EQ(12, ids[0]);
    const float outside[4] = {50, 50, 51, 51};
    EXPECT_EQ(0, grid.queryItems(outside, ids, 8));
}

namespace
{
// The grid's queries as first described: entries in a list in the order they were added, a one-cell box
// answered from that cell alone, any other box by the whole square spiral with each id reported once.
struct LiteralGrid
{
    // One entry stands for one item in one cell, so an item over six cells takes six entries out
    // of the pool.
    struct Entry
    {
        unsigned short id;
        int x, z;
    };
    float inv;
    int pool;
    std::vector<Entry> entries;
    // Starts inside out, with the minimum above the maximum. The first add replaces all four
    // values, and a query on an empty grid finds x0 > x1 and returns nothing.
    int bounds[4] = {65535, 65535, -65535, -65535};

    void add(unsigned short id, const float* b)
    {
        const int x0 = dtProximityGrid::CellOf(b[0], inv), z0 = dtProximityGrid::CellOf(b[1], inv);
        const int x1 = dtProximityGrid::CellOf(b[2], inv), z1 = dtProximityGrid::CellOf(b[3], inv);
        // The bounds grow by the whole box before the pool is checked, so cells dropped for lack
        // of room still count. The bounds cut the query box and so decide where the spiral starts,
        // which makes this part of the expected order.
        bounds[0] = std::min(bounds[0], x0);
        bounds[1] = std::min(bounds[1], z0);
        bounds[2] = std::max(bounds[2], x1);
        bounds[3] = std::max(bounds[3], z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
            {
                // Once the pool is full, the rest of the box is lost. Cells are stored row by row
                // with x running fastest, so that order settles which cells of the last item
                // survive.
                if ((int)entries.size() >= pool)
                    return;
                entries.push_back({id, x, z});
            }
    }
    std::vector<unsigned short> query(const float* b, int maxIds) const
    {
        const int x0 = std::max(dtProximityGrid::CellOf(b[0], inv), bounds[0]);
        const int z0 = std::max(dtProximityGrid::CellOf(b[1], inv), bounds[1]);
        const int x1 = std::min(dtProximityGrid::CellOf(b[2], inv), bounds[2]);
        const int z1 = std::min(dtProximityGrid::CellOf(b[3], inv), bounds[3]);
        std::vector<unsigned short> out;
        if (x0 > x1 || z0 > z1)
            return out;
        // Walks the entries from the newest to the oldest, so within one cell the item added last
        // is reported first. The limit on ids is tested before each entry, which also ends the
        // later cells at once.
        auto cell = [&](int x, int z, bool once) {
            for (size_t i = entries.size(); i-- > 0 && (int)out.size() < maxIds;)
                if (entries[i].x == x && entries[i].z == z &&
                    !(once && std::find(out.begin(), out.end(), entries[i].id) != out.end()))
                    out.push_back(entries[i].id);
        };
        // A box that comes down to one cell skips the check for repeated ids. An id added twice to
        // that cell is reported twice, unlike in a larger box.
        if (x0 == x1 && z0 == z1)
        {
            cell(x0, z0, false);
            return out;
        }
        // The side is made odd so that the square has a centre cell and reaches both ends. For
        // cells 0 to 3 the width 4 becomes 5, the centre is 1 and the square covers -1 to 3; the
        // cell at -1 is skipped by the box test below.
        const int side = std::max((x1 - x0 + 1) | 1, (z1 - z0 + 1) | 1);
        const int cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
        int ox = 0, oz = 0, dx = 0, dz = -1;
        for (int s = 0; s < side * side; ++s)
        {
            if (cx + ox >= x0 && cx + ox <= x1 && cz + oz >= z0 && cz + oz <= z1)
                cell(cx + ox, cz + oz, true);
            // These are the corners of the spiral. From the centre it goes to (1,0), (1,1), (0,1),
            // (-1,1), (-1,0), (-1,-1), (0,-1), (1,-1) and (2,-1), where the next ring starts. The
            // last condition is off by one on purpose, since each ring ends one step further out
            // in x.
            if (ox == oz || (ox < 0 && ox == -oz) || (ox > 0 && ox == 1 - oz))
            {
                // A quarter turn takes (dx, dz) to (-dz, dx). The old dx has to be saved because
                // it is overwritten before dz needs it.
                const int t = dx;
                dx = -dz;
                dz = t;
            }
            ox += dx;
            oz += dz;
        }
        return out;
    }
};
} // namespace

// Feeds the same items to the real grid and to the plain model and demands the same ids in the
// same order, once before and once after prepareQueries.
TEST(ProximityGrid, PreparedOrNotQueriesAnswerAsTheSpiralOverTheAddedItems)
{
    struct Case
    {
        const char* name;
        float cell, spread, itemSize, boxSize;
        int items, pool, distinctIds;
    } cases[] = {
        {"a crowd", 1.6f, 40, 0.8f, 10, 300, 2400, 300},
        {"wide obstacles", 1, 20, 6, 12, 40, 4000, 40},
        {"negative side", 1, 30, 2, 9, 120, 2000, 120},
        {"a pool that fills", 1, 10, 3, 8, 60, 100, 60},
        {"ids added twice", 1, 10, 2, 8, 80, 2000, 20},
        {"points only", 0.5f, 8, 0, 4, 100, 2000, 100},
    };
    // A fixed seed and a hand-written generator give the same boxes on each run. The unsigned
    // product wraps by definition, and the upper 24 bits, which a float holds exactly, give a
    // fraction from 0 to just under 1.
    unsigned seed = 7;
    auto next = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / (float)(1u << 24);
    };
    for (const Case& c : cases)
    {
        dtProximityGrid grid;
        ASSERT_TRUE(grid.init(c.pool));
        grid.resetCellSize(c.cell, c.cell);
        LiteralGrid literal = {1.0f / c.cell, c.pool, {}};
        // The range is chosen by the first letter of the case's name: the name starting with n
        // also gets negative coordinates. Renaming a case can therefore change its data.
        const float low = c.name[0] == 'n' ? -c.spread : 0;
        for (int i = 0; i < c.items; ++i)
        {
            // The order of the draws is part of the data. Adding, removing or swapping one changes
            // the items and boxes that follow it.
            const float x = next(low, c.spread), z = next(low, c.spread);
            const float b[4] = {x, z, x + next(0, c.itemSize), z + next(0, c.itemSize)};
            // Ids repeat when there are fewer of them than items: with 80 items and 20 ids each id
            // is added four times, at unrelated places.
            grid.addItem((unsigned short)(i % c.distinctIds), b);
            literal.add((unsigned short)(i % c.distinctIds), b);
        }
        for (int prepared = 0; prepared < 2; ++prepared)
        {
            if (prepared)
                grid.prepareQueries();
            for (int q = 0; q < 60; ++q)
            {
                // Boxes start up to 2 outside the range of the items on either side, so some have
                // to be cut at the bounds and some may miss everything.
                const float x = next(low - 2, c.spread + 2), z = next(low - 2, c.spread + 2);
                const float b[4] = {x, z, x + next(0, c.boxSize), z + next(0, c.boxSize)};
                // Every third query has room for just 4 ids. It checks that a cut-off answer holds
                // the first ids of the spiral and not merely some 4 of them.
                const int maxIds = q % 3 == 0 ? 4 : 64;
                unsigned short ids[64];
                const int n = grid.queryItems(b, ids, maxIds);
                ASSERT_EQ(literal.query(b, maxIds), std::vector<unsigned short>(ids, ids + n))
                    << c.name << (prepared ? " prepared" : " chains") << " query " << q;
            }
        }
    }
}

// The unordered query promises the same set of ids, in any order, as long as they fit. When they
// do not fit it must return exactly what the ordered query would, because then the order decides
// who is left out.
TEST(ProximityGrid, UnorderedQueriesAnswerTheSpiralsIdsOrTheSpiralItselfWhenTheyOverflow)
{
    struct Case
    {
        const char* name;
        // The largest maxIds in the table is 64, the size of the ids buffer in the loop below. A
        // case that asks for more needs a larger buffer.
        float cell, low, spread, itemSize, boxSize;
        int items, pool, distinctIds, maxIds;
    } cases[] = {
        {"a crowd", 1.6f, 0, 40, 0.8f, 8, 300, 2400, 300, 64},
        {"a crowd, few asked", 1.6f, 0, 40, 0.8f, 8, 300, 2400, 300, 6},
        {"wide and narrow items", 1, 0, 20, 7, 6, 60, 4000, 60, 64},
        {"negative side", 1, -30, 30, 2, 9, 120, 2000, 120, 64},
        {"a pool that fills", 1, 0, 10, 3, 8, 60, 100, 60, 64},
        {"ids added twice", 1, 0, 10, 2, 8, 80, 2000, 20, 64},
        {"points only", 0.5f, 0, 8, 0, 4, 100, 2000, 100, 64},
    };
    unsigned seed = 11;
    auto next = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / (float)(1u << 24);
    };
    for (const Case& c : cases)
    {
        dtProximityGrid grid;
        ASSERT_TRUE(grid.init(c.pool));
        grid.resetCellSize(c.cell, c.cell);
        LiteralGrid literal = {1.0f / c.cell, c.pool, {}};
        for (int i = 0; i < c.items; ++i)
        {
            const float x = next(c.low, c.spread), z = next(c.low, c.spread);
            const float b[4] = {x, z, x + next(0, c.itemSize), z + next(0, c.itemSize)};
            grid.addItem((unsigned short)(i % c.distinctIds), b);
            literal.add((unsigned short)(i % c.distinctIds), b);
        }
        for (int prepared = 0; prepared < 2; ++prepared)
        {
            if (prepared)
                grid.prepareQueries();
            for (int q = 0; q < 80; ++q)
            {
                const float x = next(c.low - 2, c.spread + 2), z = next(c.low - 2, c.spread + 2);
                const float b[4] = {x, z, x + next(0, c.boxSize), z + next(0, c.boxSize)};
                unsigned short ids[64];
                const int n = grid.queryItemsUnordered(b, ids, c.maxIds);
                // The limit of 65535 lies above every pool in the table, so the model gives the
                // complete answer here and its size tells whether the grid had to cut.
                std::vector<unsigned short> got(ids, ids + n), want = literal.query(b, 65535);
                if ((int)want.size() > c.maxIds)
                {
                    EXPECT_EQ(literal.query(b, c.maxIds), got) << c.name << " query " << q;
                    continue;
                }
                // Both sides are sorted but repeated ids are kept, so the number of times an id is
                // reported has to match too, as it matters for boxes of a single cell.
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
                EXPECT_EQ(want, got) << c.name << (prepared ? " prepared" : " chains") << " query " << q;
            }
        }
    }
}

TEST(ProximityGrid, EveryQueryOfAThreadSeesItsItemsAfresh)
{
    // A thread's queries mark what they wrote with a stamp of their own, and the stamps wrap round:
    // eight items are asked for once, then one other many times, then the eight again, from the last,
    // so that between an item's two queries lie one stamp period or a few less. An item marked long
    // ago must never count as written, nor an item never marked.
    dtProximityGrid grid;
    ASSERT_TRUE(grid.init(16));
    grid.resetCellSize(1, 1);
    // The box runs from the middle of one cell to the middle of the next in x, so it covers two
    // cells and takes the path that has to filter repeated ids. The items stand in even cells, so
    // the second cell is empty.
    auto boxOf = [](int cellX, int cellZ) {
        return std::vector<float>{(float)cellX + 0.5f, (float)cellZ + 0.5f, (float)cellX + 1.5f, (float)cellZ + 0.5f};
    };
    for (int j = 0; j < 8; ++j)
    {
        const float at[4] = {2.0f * (float)j + 0.5f, 0.5f, 2.0f * (float)j + 0.5f, 0.5f};
        grid.addItem((unsigned short)j, at);
    }
    const float other[4] = {0.5f, 5.5f, 0.5f, 5.5f}, far[4] = {20.5f, 3.5f, 20.5f, 3.5f};
    grid.addItem(9, other);
    // Item 7 stands in cell 14 and its box reaches to 15. Without an item further out the bounds
    // would end at 14 and cut that box down to one cell.
    grid.addItem(10, far); // so that no box is cut down to one cell
    unsigned short ids[8];
    for (int prepared = 0; prepared < 2; ++prepared)
    {
        if (prepared)
            grid.prepareQueries();
        // The first item's two queries lie 65535 or 65536 queries apart.
        for (int others : {65520, 65521})
        {
            // Errors are added up and checked once for each round, since a check in each of more
            // than 65000 queries would flood the log. The id is read only when the count is right.
            int wrong = 0;
            for (int j = 0; j < 8; ++j)
                wrong += grid.queryItems(boxOf(2 * j, 0).data(), ids, 8) != 1 || ids[0] != j;
            for (int q = 0; q < others; ++q)
                wrong += grid.queryItems(boxOf(0, 5).data(), ids, 8) != 1 || ids[0] != 9;
            // Going backwards gives each item a different gap. Item j is asked for again after
            // others + 15 - 2j queries, so 65520 covers the odd gaps from 65535 down to 65521, and
            // 65521 the even gaps from 65536 down to 65522.
            for (int j = 8; j-- > 0;)
                wrong += grid.queryItems(boxOf(2 * j, 0).data(), ids, 8) != 1 || ids[0] != j;
            EXPECT_EQ(0, wrong) << (prepared ? "prepared " : "chains ") << others;
        }
    }
}

TEST(ProximityGrid, PositionsOutOfRangeSaturateOrStayOut)
{
    struct Case
    {
        float v, inv;
        // A negative half rounds down to cell -1, not to 0. Values too large end at 32767 on
        // either side, and anything that is not a number goes to -32767, which includes 0 times
        // infinity in the last row.
        int cell;
    } cells[] = {{2.5f, 1, 2}, {-0.5f, 1, -1}, {3, 0.5f, 1}, {1e30f, 1, 32767}, {-1e30f, 1, -32767},
                 {INFINITY, 1, 32767}, {-INFINITY, 1, -32767}, {NAN, 1, -32767}, {1, INFINITY, 32767}, {0, INFINITY, -32767}};
    for (const Case& c : cells)
        EXPECT_EQ(c.cell, dtProximityGrid::CellOf(c.v, c.inv)) << c.v << " * " << c.inv;

    dtProximityGrid grid;
    ASSERT_TRUE(grid.init(8));
    unsigned short ids[8];
    const float nan[4] = {NAN, 0, NAN, 0}, inf[4] = {0, 0, INFINITY, 1};
    // One box has no usable position and the other reaches to infinity in x. Both are refused when
    // added, so even the box over the whole range finds neither.
    grid.addItem(1, nan);
    grid.addItem(2, inf);
    const float all[4] = {-1e30f, -1e30f, 1e30f, 1e30f};
    EXPECT_EQ(0, grid.queryItems(all, ids, 8)); // not stored
    EXPECT_EQ(0, grid.queryItems(nan, ids, 8));

    // One item near the origin, one far out: a box over both walks the items, not the cells between.
    const float nearBox[4] = {0.5f, 0.5f, 0.5f, 0.5f}, farBox[4] = {1e9f, 1e9f, 1e9f, 1e9f};
    grid.addItem(3, nearBox);
    grid.addItem(4, farBox);
    // The far item sits in the last cell, 32767, on both axes. Cut to the two items, the box still
    // covers 32768 by 32768 cells, about a billion, which is why the walk goes over the items
    // instead.
    ASSERT_EQ(2, grid.queryItems(all, ids, 8));
    EXPECT_EQ(1, grid.queryItems(farBox, ids, 8));
    EXPECT_EQ(4, ids[0]);

    // A full pool drops the remaining cells silently.
    dtProximityGrid small;
    // There is room for two entries. Item 7 needs cells 0, 1 and 2 and loses the last one, and
    // item 8 then finds no room at all, so the query near the origin returns just 7. These cells
    // rely on the cell size that init leaves in place.
    ASSERT_TRUE(small.init(2));
    const float three[4] = {0.5f, 0.5f, 2.5f, 0.5f};
    small.addItem(7, three);
    small.addItem(8, nearBox);
    EXPECT_EQ(1, small.getItemCountAt(1, 0));
    EXPECT_EQ(0, small.getItemCountAt(2, 0));
    EXPECT_EQ(1, small.queryItems(nearBox, ids, 8));
    EXPECT_EQ(7, ids[0]);
}

namespace
{
// Starts from the default parameters and changes the three search settings alone. They are
// narrowed to unsigned char, so the arguments must stay within 0 to 255.
dtObstacleAvoidanceParams Quality(int divs, int rings, int depth)
{
    dtObstacleAvoidanceParams p = dtDefaultObstacleAvoidanceParams();
    p.adaptiveDivs = (unsigned char)divs;
    p.adaptiveRings = (unsigned char)rings;
    p.adaptiveDepth = (unsigned char)depth;
    return p;
}
} // namespace

TEST(ObstacleAvoidance, SamplesPerQualityAndTheTrivialCases)
{
    struct Case
    {
        // Each round prices the centre and divs x rings points around it, so the count is (divs x
        // rings + 1) x depth: 5 x 2 + 1 = 11, and (7 x 3 + 1) x 3 = 66.
        int divs, rings, depth, samples;
    } qualities[] = {{5, 2, 1, 11}, {5, 2, 2, 22}, {7, 2, 3, 45}, {7, 3, 3, 66}};
    const float pos[3] = {0, 0, 0}, vel[3] = {0.5f, 0, 0}, dvel[3] = {0.5f, 0, 0}, far[3] = {20, 0, 20},
                still[3] = {0, 0, 0};
    dtObstacleAvoidanceQuery q;
    for (const Case& c : qualities)
    {
        q.reset(pos, 0.5f, 2);
        // The circle is too far off to matter but has to be there: with nothing around, the query
        // returns the desired velocity without taking any samples.
        q.addCircle(far, 0.5f, 0.5f, still, still);
        const dtObstacleAvoidanceParams params = Quality(c.divs, c.rings, c.depth);
        float nvel[3];
        EXPECT_EQ(c.samples, q.sampleVelocityAdaptive(vel, dvel, 0.5f, 2, 2, nvel, 2.5f, &params))
            << c.divs << " " << c.rings << " " << c.depth;
    }

    const dtObstacleAvoidanceParams params = Quality(7, 3, 3);
    float nvel[3];
    // Nothing around: the desired velocity exactly, even beyond the maximum speed.
    const float fast[3] = {5, 0, 1};
    q.reset(pos, 0.5f, 2);
    EXPECT_EQ(0, q.sampleVelocityAdaptive(vel, fast, 0.5f, 2, 2, nvel, 2.5f, &params));
    EXPECT_EQ(5.0f, nvel[0]);
    EXPECT_EQ(1.0f, nvel[2]);
    // Standing still wanting nothing: nothing.
    q.addCircle(far, 0.5f, 0.5f, still, still);
    // The circle forces real sampling this time, so the zero below is the cheapest candidate and
    // not a shortcut.
    EXPECT_GT(q.sampleVelocityAdaptive(still, still, 0.5f, 2, 2, nvel, 2.5f, &params), 0);
    EXPECT_EQ(0.0f, nvel[0]);
    EXPECT_EQ(0.0f, nvel[2]);
    // No speed at all: zero without sampling.
    EXPECT_EQ(0, q.sampleVelocityAdaptive(vel, dvel, 0.5f, 2, 0, nvel, 2.5f, &params));
    EXPECT_EQ(0.0f, nvel[0]);

    // One circle is held already, so 111 are offered in total. Those beyond the limit are ignored
    // and do not replace earlier ones.
    for (int i = 0; i < 110; ++i)
        q.addCircle(far, 0.5f, 1, still, still);
    EXPECT_EQ(dtObstacleAvoidanceQuery::kMaxCircles, q.getCircleCount());
    EXPECT_FLOAT_EQ(1.0f, q.getCircle(0).rad); // its radius plus the agent's
}

TEST(ObstacleAvoidance, WallsBehindAreDroppedAndATouchedWallMaxesTheImpactTerm)
{
    struct WallCase
    {
        // The order of the two ends decides which side is the front: swapping them, as the first
        // two rows do, turns a kept wall into a dropped one.
        float p[3], q[3];
        bool added;
        bool touch;
    } walls[] = {
        {{1, 0, -1}, {-1, 0, -1}, true, false},      // the agent on its front side
        {{-1, 0, -1}, {1, 0, -1}, false, false},     // behind it
        {{1, 0, 0.02f}, {-1, 0, 0.02f}, true, true}, // touched
        {{-1, 0, 0.02f}, {1, 0, 0.02f}, true, true}, // touched from behind still counts
    };
    const float pos[3] = {0, 0, 0};
    dtObstacleAvoidanceQuery q;
    for (const WallCase& w : walls)
    {
        q.reset(pos, 0.5f, 2);
        q.addBoundarySegment(w.p, w.q);
        ASSERT_EQ(w.added ? 1 : 0, q.getWallCount()) << w.p[0] << " " << w.p[2];
        // A dropped wall leaves the list empty, so there is no wall 0 to look at.
        if (w.added)
        {
            EXPECT_EQ(w.touch ? 1 : 0, q.getWall(0).touch);
        }
    }

    // The wall 0.02 ahead along +z, running from -x to +x: moving into it costs weight x 10.
    const dtObstacleAvoidanceParams params = Quality(7, 3, 3);
    const float wp[3] = {-1, 0, 0.02f}, wq[3] = {1, 0, 0.02f};
    q.reset(pos, 0.5f, 2);
    q.addBoundarySegment(wp, wq);
    // sampleVelocityAdaptive is not called in this part, so prepare has to be called by hand
    // before processSample is used.
    q.prepare(pos, pos, 0.5f, 2, 1, 2, &params);
    const float origin[2] = {0, 0};
    const float into[2] = {0, 1}, away[2] = {0, -1};
    // The velocity priced is also the current and the desired one, so no other term adds to the
    // price. A touched wall means impact at time 0, which gives weight / (0.1 + 0), ten times the
    // weight.
    EXPECT_FLOAT_EQ(params.weightToi * 10, q.processSample(into, origin, into, into, 0.5f));
    // Moving away there is no impact within the horizon, so the time counts as the full horizon, 1
    // after scaling, and the price is weight / (0.1 + 1).
    EXPECT_FLOAT_EQ(params.weightToi / 1.1f, q.processSample(away, origin, away, away, 0.5f));
    // An untouched wall ahead counts twice as near.
    const float fp[3] = {-1, 0, 1}, fq[3] = {1, 0, 1};
    q.reset(pos, 0.5f, 2);
    q.addBoundarySegment(fp, fq);
    q.prepare(pos, pos, 0.5f, 2, 1, 4, &params);
    // At speed 1 the wall at distance 1 is reached after 1. That is doubled to 2 and divided by
    // the horizon 4, giving 0.5, so the price is weight / 0.6.
    EXPECT_FLOAT_EQ(params.weightToi / (0.1f + 2.0f / 4.0f), q.processSample(into, origin, into, into, 0.5f));
}

TEST(ObstacleAvoidance, HeadOnAgentsEachTurnToTheirOwnRight)
{
    // Each agent is solved on its own, with the other as a moving circle; the one query object can
    // serve both because reset empties it in between.
    const dtObstacleAvoidanceParams params = Quality(7, 3, 3);
    const float a[3] = {0, 0, 0}, b[3] = {1.5f, 0, 0}, va[3] = {1, 0, 0}, vb[3] = {-1, 0, 0};
    dtObstacleAvoidanceQuery q;
    float na[3], nb[3];
    q.reset(a, 0.5f, 2);
    q.addCircle(b, 0.5f, 0.5f, vb, vb);
    q.sampleVelocityAdaptive(va, va, 0.5f, 2, 1, na, 2.5f, &params);
    q.reset(b, 0.5f, 2);
    q.addCircle(a, 0.5f, 0.5f, va, va);
    q.sampleVelocityAdaptive(vb, vb, 0.5f, 2, 1, nb, 2.5f, &params);
    // The right of an agent heading towards +x is -z, and of one heading towards -x it is +z. The
    // opposite signs mean that the two step to different sides and pass each other.
    EXPECT_LT(na[2], -0.05f);
    EXPECT_GT(nb[2], 0.05f);
    // The maximum speed is 1, so the squared length may exceed 1 by no more than a small rounding
    // margin.
    EXPECT_LT(na[0] * na[0] + na[2] * na[2], 1.0f + 0.01f);
    EXPECT_GT(na[0], 0.0f); // still heading on, not stopping
}

namespace
{
// The adaptive search by hand, every candidate priced in full: the query may stop pricing a candidate
// once it cannot beat the best so far, which must never change the pick.
void PickByFullPrices(dtObstacleAvoidanceQuery& q, const float* vel, const float* dvel, float vmax,
                      const dtObstacleAvoidanceParams& p, float* out)
{
    // The result is compared with exact equality, so the arithmetic has to stay in float and keep
    // its order. A mathematically equal rewrite can change the last bit and fail the test.
    const float pi = 3.14159265f;
    const float pos[2] = {0, 0}, vel2[2] = {vel[0], vel[2]}, dvel2[2] = {dvel[0], dvel[2]};
    // The first point of the pattern is the centre itself, followed by the rings from the
    // outermost inwards. With three rings the radii are 1, 2/3 and 1/3.
    std::vector<float> pat = {0, 0};
    const int nd = p.adaptiveDivs, nr = p.adaptiveRings;
    const float da = 2 * pi / (float)nd, dir = atan2f(dvel2[1], dvel2[0]);
    for (int j = 0; j < nr; ++j)
    {
        const float r = (float)(nr - j) / (float)nr;
        // The pattern is turned so that its first point lies along the desired velocity. Odd rings
        // are turned by half a step more, so their points fall between those of their neighbours.
        float a = dir + ((j & 1) ? 0.5f : 0.0f) * da;
        for (int i = 0; i < nd; ++i, a += da)
        {
            pat.push_back(cosf(a) * r);
            pat.push_back(sinf(a) * r);
        }
    }
    float cr = vmax * (1.0f - p.velBias);
    // The centre is the biased desired velocity plus 4 percent of it to the right. For a desired
    // velocity of 1.8 along +z this shifts x by 0.072, which tips otherwise even choices to one
    // side.
    float center[2] = {p.velBias * dvel2[0] + 0.04f * dvel2[1], p.velBias * dvel2[1] - 0.04f * dvel2[0]};
    for (int k = 0; k < p.adaptiveDepth; ++k)
    {
        // The best price starts over in each round, so a later round picks among its own
        // candidates. The previous best is still among them, as the centre of the new pattern.
        float least = FLT_MAX, best[2] = {0, 0};
        for (size_t i = 0; i < pat.size() / 2; ++i)
        {
            float c[2] = {center[0] + pat[i * 2] * cr, center[1] + pat[i * 2 + 1] * cr};
            // The very first candidate is the desired velocity itself in place of the shifted
            // centre, and it is priced without the speed limit that the other candidates have to
            // pass.
            if (k == 0 && i == 0)
            {
                c[0] = dvel2[0];
                c[1] = dvel2[1];
            }
            else if (c[0] * c[0] + c[1] * c[1] > (vmax + 0.001f) * (vmax + 0.001f))
                continue;
            const float price = q.processSample(c, pos, vel2, dvel2, 0.5f);
            // On equal prices the earlier candidate stays, so the order of the pattern is part of
            // the result.
            if (price < least)
            {
                least = price;
                best[0] = c[0];
                best[1] = c[1];
            }
        }
        center[0] = best[0];
        center[1] = best[1];
        // Each round searches around the last pick with half the radius, refining it without
        // widening the search.
        cr *= 0.5f;
    }
    out[0] = center[0];
    out[1] = center[1];
}
} // namespace

TEST(ObstacleAvoidance, ACrowdedPickIsTheOneEveryCandidatePricedInFullGives)
{
    struct Other
    {
        // Position and velocity in the ground plane, followed by the weight that is handed to
        // addCircle.
        float x, z, vx, vz, weight;
    };
    struct Case
    {
        std::vector<Other> others;
        bool wall;
        float weightToi;
    } cases[] = {
        {{{0, 1.2f, 0, -1, 0.5f}, {0.9f, 0.9f, -0.5f, 0, 1}, {-0.8f, 1.1f, 0.4f, -0.3f, 0.5f}}, false, 2},
        {{{0.3f, 0.6f, 0, 0, 1}, {-0.4f, 0.7f, 0, 0, 1}, {1.5f, 0, -1, 0, 0}, {0, -1, 0, 1, 0.5f}}, false, 2},
        {{{0, 1.2f, 0, -1, 0.5f}, {1.1f, 1.5f, -1, -1, 1}}, true, 2},
        {{{0.2f, 0.9f, 0.1f, -0.8f, 0.5f}, {-0.7f, 0.4f, 0.6f, 0, 1}}, false, 0},
        {{{0.2f, 0.9f, 0.1f, -0.8f, 0.5f}, {-0.7f, 0.4f, 0.6f, 0, 1}, {0.6f, 0.3f, 0, 0, 1}}, true, 6},
    };
    const float pos[3] = {0, 0, 0}, vel[3] = {0.2f, 0, 1.3f}, dvel[3] = {0, 0, 1.8f};
    for (const dtObstacleAvoidanceParams& quality : {Quality(7, 3, 3), Quality(5, 2, 2), Quality(6, 1, 1)})
    {
        for (size_t n = 0; n < sizeof(cases) / sizeof(cases[0]); ++n)
        {
            dtObstacleAvoidanceParams params = quality;
            // The weight of the impact time is 0 in one case, which takes that term out of the
            // price and leaves the others to decide.
            params.weightToi = cases[n].weightToi;
            dtObstacleAvoidanceQuery q;
            q.reset(pos, 0.5f, 2);
            for (const Other& o : cases[n].others)
            {
                const float at[3] = {o.x, 0, o.z}, v[3] = {o.vx, 0, o.vz};
                q.addCircle(at, 0.5f, o.weight, v, v);
            }
            if (cases[n].wall)
            {
                const float wp[3] = {1, 0, 0.8f}, wq[3] = {-1, 0, 0.8f};
                // The ends are passed from -x to +x so that the agent at the origin is in front of
                // the wall. The other way round it would be dropped, and the assertion below would
                // stop the test.
                q.addBoundarySegment(wq, wp);
                ASSERT_EQ(1, q.getWallCount());
            }
            float picked[3], expected[2];
            // Has to run before the search by hand, which calls processSample without prepare and
            // relies on the state this call leaves behind. A count above 0 also shows that no
            // shortcut was taken.
            ASSERT_GT(q.sampleVelocityAdaptive(vel, dvel, 0.5f, 2, 2, picked, 2.5f, &params), 0);
            PickByFullPrices(q, vel, dvel, 2, params, expected);
            EXPECT_EQ(expected[0], picked[0]) << n << " " << (int)quality.adaptiveRings;
            EXPECT_EQ(expected[1], picked[2]) << n << " " << (int)quality.adaptiveRings;
        }
    }
}

TEST(ObstacleShapes, CapsuleAndBoxExtentsInTheWorld)
{
    const float up[3] = {0, 1, 0}, alongX[3] = {1, 0, 0}, none[3] = {0, 0, 0};
    struct Case
    {
        const char* name;
        float extents[3];
        const float* yAxis;
        // The radius is the larger of the x and z extents, and the half length is what remains of
        // y, never below 0. Extents 0.5, 2, 0.3 give 0.5 and 1.5, while the flat 1, 0.5, 1 gives a
        // ball of radius 1 that stands taller than its y extent.
        float radius, half;
        float world[3];
    } capsules[] = {
        {"upright", {0.5f, 2, 0.3f}, up, 0.5f, 1.5f, {0.5f, 2, 0.5f}},
        {"lying along x", {0.5f, 2, 0.3f}, alongX, 0.5f, 1.5f, {2, 0.5f, 0.5f}},
        {"a ball", {1, 0.5f, 1}, up, 1, 0, {1, 1, 1}},
    };
    for (const Case& c : capsules)
    {
        float r = 0, h = 0, world[3];
        FitCapsuleToExtents(&r, &h, c.extents);
        EXPECT_EQ(c.radius, r) << c.name;
        EXPECT_EQ(c.half, h) << c.name;
        // The other two axes are passed as zero vectors: a capsule is round, so its y axis alone
        // fixes the result. Along that axis the extent is half length plus radius, 1.5 + 0.5 = 2.
        CalcCapsuleWorldExtents(world, c.extents, none, c.yAxis, none);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(c.world[k], world[k]) << c.name << " " << k;
    }
    // A box turned a quarter about y: its x and z extents swap.
    const float x[3] = {0, 0, -1}, z[3] = {1, 0, 0}, extents[3] = {2, 0.5f, 1};
    float world[3];
    // Each world extent adds up the sizes of the axes' shares in it. World x gets its 1 from the
    // box's z axis, and world z gets its 2 from the box's x axis.
    CalcBoxWorldExtents(world, extents, x, up, z);
    EXPECT_EQ(1, world[0]);
    EXPECT_EQ(0.5f, world[1]);
    EXPECT_EQ(2, world[2]);
}

TEST(ObstacleShapes, HullsAreClockwiseWithoutCollinearPoints)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2f> points;
        // Points in a row leave just their two ends, but a single point gives an empty hull and
        // not a hull of one.
        size_t size;
    } cases[] = {
        {"square with inner and edge points",
         {{1, 1}, {-1, -1}, {0, 0}, {1, -1}, {0, 1}, {-1, 1}, {1, 0}},
         4},
        {"three in a row", {{0, 0}, {2, 0}, {1, 0}}, 2},
        {"one point", {{3, 3}}, 0},
        {"none", {}, 0},
    };
    for (Case& c : cases)
    {
        std::vector<Vector2f> hull;
        CalculateConvexHull(hull, c.points);
        ASSERT_EQ(c.size, hull.size()) << c.name;
        // The size is tested in the loop condition because a hull of two points has no turn to
        // check.
        for (size_t i = 0; hull.size() >= 3 && i < hull.size(); ++i)
        {
            const Vector2f& a = hull[i];
            const Vector2f& b = hull[(i + 1) % hull.size()];
            const Vector2f& p = hull[(i + 2) % hull.size()];
            // Strictly above 0 rules out both a turn the wrong way and three points in a row. For
            // (0,0), (0,1), (1,1) the value is 1 x 1 - 0 x 1 = 1, a clockwise turn.
            EXPECT_GT((b.y - a.y) * (p.x - a.x) - (b.x - a.x) * (p.y - a.y), 0) << c.name << " turn " << i;
        }
    }
}

TEST(ObstacleShapes, ClippedCapsulesBetweenTwoHeights)
{
    const float up[3] = {0, 1, 0}, alongX[3] = {1, 0, 0};
    const float pos[3] = {0, 1, 0}, extents[3] = {0.5f, 1, 0.5f};
    const float flat[3] = {0, 0, 0}, longExtents[3] = {0.5f, 1.5f, 0.5f};
    struct Case
    {
        const char* name;
        const float* pos;
        const float* extents;
        const float* axis;
        float ymin, ymax;
        // The kind says what the slice between the two heights leaves: 0 for nothing, 1 for a
        // circle, 2 for a segment with a radius. In the second row the lower cap's centre is at
        // height 0.5, 0.3 above the slice, so the radius is the root of 0.25 - 0.09, which is 0.4.
        int kind;
        float radius;
        float seg[4];
    } cases[] = {
        {"upright, whole", pos, extents, up, 0, 2, 2, 0.5f, {0, 0, 0, 0}},
        {"upright, above the slice within its radius: a circle", pos, extents, up, 0, 0.2f, 1, 0.4f, {0, 0, 0, 0}},
        {"upright, far above", pos, extents, up, -3, -1, 0, 0.5f, {0, 0, 0, 0}},
        // Lying flat exactly one radius below the slice: its height span is zero, so the far point is the
        // segment's start rather than 0 / 0.
        {"lying, one radius below", flat, longExtents, alongX, 0.5f, 2, 2, 0, {1, 0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        float seg[4] = {9, 9, 9, 9}, r = -1;
        const int kind = CalculateClippedCapsule(seg, &r, c.pos, c.extents, c.axis, c.ymin, c.ymax);
        ASSERT_EQ(c.kind, kind) << c.name;
        // With nothing left of the capsule the outputs have no meaning, so the radius and segment
        // in that row are not compared.
        if (kind == 0)
            continue;
        EXPECT_NEAR(c.radius, r, 1e-6f) << c.name;
        // A circle has one centre, so just the first x and z pair is compared for it.
        for (int k = 0; k < (kind == 1 ? 2 : 4); ++k)
            EXPECT_NEAR(c.seg[k], seg[k], 1e-6f) << c.name << " " << k;
    }
}

TEST(ObstacleShapes, CylindersAgainstHullsCapsulesAndBoxes)
{
    struct Line
    {
        Vector2f p, a, b;
        // The distance is to the segment, not to the endless line: (4,0) is 2 from the end at
        // (2,0). In the last row both ends are equal, and the result is the plain distance to that
        // point.
        float distance;
    } lines[] = {{{1, 1}, {0, 0}, {2, 0}, 1}, {{4, 0}, {0, 0}, {2, 0}, 2}, {{3, 4}, {0, 0}, {0, 0}, 5}};
    for (const Line& l : lines)
        EXPECT_FLOAT_EQ(l.distance, DistancePointLine(l.p, l.a, l.b)) << l.p.x << ", " << l.p.y;

    std::vector<Vector2f> square = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, hull;
    // Passing the corners through the hull function puts them into its clockwise order, whatever
    // order they are listed in.
    CalculateConvexHull(hull, square);
    struct Circle
    {
        Vector2f c;
        float radius;
        bool overlaps;
        // Outside the hull the depth is the radius minus the distance to the nearest edge: at x
        // 1.3 that is 0.5 - 0.3 = 0.2. A miss has to write 0, which the starting value of -1 makes
        // visible.
        float depth;
    } circles[] = {
        {{0, 0.5f}, 0.5f, true, 1.0f}, // inside: to the edge of its wedge plus the radius
        {{1.3f, 0}, 0.5f, true, 0.2f},
        {{2, 0}, 0.5f, false, 0},
    };
    for (const Circle& c : circles)
    {
        float depth = -1;
        EXPECT_EQ(c.overlaps, CircleHullOverlap(&depth, hull, c.c, c.radius)) << c.c.x;
        EXPECT_NEAR(c.depth, depth, 1e-5f) << c.c.x;
    }

    // An upright capsule and a box of the same footprint size, an agent's cylinder beside them.
    const float pos[3] = {0, 1, 0}, extents[3] = {0.5f, 1, 0.5f}, up[3] = {0, 1, 0};
    float corners[24];
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i pick the side: 1 for x, 4 for height, 2 for z. Corner 5, for example, is
        // (1, 2, -1).
        corners[i * 3] = (i & 1) ? 1.0f : -1.0f;
        corners[i * 3 + 1] = (i & 4) ? 2.0f : 0.0f;
        corners[i * 3 + 2] = (i & 2) ? 1.0f : -1.0f;
    }
    struct Cylinder
    {
        float x, ymin, ymax;
        bool capsule, box;
        // At x 0.8 the capsule overlaps by 0.5 + 0.5 - 0.8 = 0.2 and the box, whose half width is
        // 1, by 1 + 0.5 - 0.8 = 0.7. At 1.2 the capsule is out of reach and the box still overlaps
        // by 0.3.
        float capsuleDepth, boxDepth;
    } cylinders[] = {
        {0.8f, 0.5f, 1.5f, true, true, 0.2f, 0.7f},
        {1.2f, 0.5f, 1.5f, false, true, 0, 0.3f},
        {0.8f, -3, -2, false, false, 0, 0}, // below both
    };
    for (const Cylinder& c : cylinders)
    {
        const float at[3] = {c.x, 0, 0};
        float depth = -1;
        EXPECT_EQ(c.capsule, AlignedCylinderOverlapsOrientedCapsule(&depth, pos, extents, up, at, 0.5f, c.ymin, c.ymax))
            << c.x;
        EXPECT_NEAR(c.capsuleDepth, depth, 1e-5f) << c.x;
        // Set back to -1 so that the box call has to write its own depth and cannot pass on the
        // capsule's result.
        depth = -1;
        EXPECT_EQ(c.box, AlignedCylinderOverlapsOrientedBox(&depth, corners, at, 0.5f, c.ymin, c.ymax)) << c.x;
        EXPECT_NEAR(c.boxDepth, depth, 1e-5f) << c.x;
    }
}
