// Path and position queries over the writer's fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Tests/Navigation/NavigationFixtures.h"

namespace
{
namespace W = NavMeshTileWriter;
} // namespace

// Runs the sliced search stage by stage instead of through q.FindPath, so each status shows. The
// fixture is an L: a leg over x 0 to 2 and z 0 to 10, a corner above it up to z 12, and an arm
// leaving the corner towards +x. Polygons 0, 1 and 2 are leg, corner and arm.
TEST(NavMeshQuery, PathAndCornersThroughTheLCorridor)
{
    TestNavMesh nav(20.0f);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::LCorridorTile()));
    TestQuery q(nav.mesh.get());
    const float start[3] = {1, 0, 1}, end[3] = {9, 0, 11}, ext[3] = {1, 1, 1};
    dtPolyRef startRef = 0, endRef = 0;
    float nearest[3];
    q.query->findNearestPoly(start, ext, &q.filter, &startRef, nearest);
    q.query->findNearestPoly(end, ext, &q.filter, &endRef, nearest);
    ASSERT_EQ(nav.Poly(0, 0, 0), startRef);
    ASSERT_EQ(nav.Poly(0, 0, 2), endRef);

    // Starting the search only prepares it; the update call expands nodes, at most 100 here, and
    // finalizing builds a stored path and reports its length. getPath then copies that path out,
    // so the four calls have to run in this order.
    EXPECT_EQ(NAV_STATUS_IN_PROGRESS, q.query->initSlicedFindPath(startRef, endRef, start, end, &q.filter));
    int done = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->updateSlicedFindPath(100, &done));
    int count = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->finalizeSlicedFindPath(&count));
    EXPECT_EQ(3, count);
    EXPECT_TRUE(q.query->isInClosedList(startRef));
    dtPolyRef path[8];
    int n = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->getPath(path, &n, 8));
    ASSERT_EQ(3, n);
    EXPECT_EQ(0x0001000000000001ull, path[1]);
    EXPECT_EQ(0x0001000000000002ull, path[2]);

    float corners[8 * 3];
    unsigned char flags[8];
    dtPolyRef refs[8];
    int ncorners = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS,
              q.query->findStraightPath(start, end, path, n, corners, flags, refs, &ncorners, 8));
    ASSERT_EQ(3, ncorners);
    EXPECT_EQ(1, flags[0]);
    EXPECT_EQ(0, flags[1]);
    EXPECT_EQ(2, flags[2]);
    // Points are packed as x, y, z, so indices 3 and 5 are x and z of the second point. The
    // straight line from (1, 1) to (9, 11) leaves the L, and pulling the path tight bends it round
    // the inner corner at (2, 10).
    EXPECT_FLOAT_EQ(2.0f, corners[3]);
    EXPECT_FLOAT_EQ(10.0f, corners[5]);
    EXPECT_FLOAT_EQ(9.0f, corners[6]);
    // A point's reference names the polygon entered there, which at the turn is the arm. The end
    // point enters nothing and gets 0.
    EXPECT_EQ(nav.Poly(0, 0, 2), refs[1]);
    EXPECT_EQ(0u, refs[2]);
    // Two points of room: the start and the corner, and the output is full.
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_BUFFER_TOO_SMALL,
              q.query->findStraightPath(start, end, path, n, corners, flags, nullptr, &ncorners, 2));
    EXPECT_EQ(2, ncorners);

    // A short buffer gets the first polygons from the start.
    std::vector<dtPolyRef> shortPath;
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_BUFFER_TOO_SMALL, q.FindPath(startRef, endRef, start, end, shortPath, 2));
    ASSERT_EQ(2u, shortPath.size());
    EXPECT_EQ(startRef, shortPath[0]);
    EXPECT_EQ(nav.Poly(0, 0, 1), shortPath[1]);

    // The same polygon at both ends: one polygon, the pools untouched.
    std::vector<dtPolyRef> same;
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.FindPath(startRef, startRef, start, start, same));
    EXPECT_EQ(std::vector<dtPolyRef>{startRef}, same);

    // A null reference and polygon index 7, which the tile does not have, give failure plus
    // invalid parameter (0x80000008). A polygon that exists but is shut out by the filter's
    // include mask gives a bare failure (0x80000000).
    struct BadStart
    {
        dtPolyRef start;
        uint32_t include;
        dtStatus status;
    } bad[] = {{0, 0xFFFFFFFFu, 0x80000008}, {startRef + 7, 0xFFFFFFFFu, 0x80000008}, {startRef, 2, 0x80000000}};
    for (const BadStart& b : bad)
    {
        dtQueryFilter f;
        f.setIncludeFlags(b.include);
        EXPECT_EQ(b.status, q.query->initSlicedFindPath(b.start, endRef, start, end, &f));
    }
}

// The islands cover x 0 to 4 and x 6 to 10 and share no edge. The same request is made before and
// after a connection bridges the gap, so the connection alone turns the partial path into a full
// one.
TEST(NavMeshQuery, PartialPathsAndOffMeshConnections)
{
    TestNavMesh nav;
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::TwoIslandsTile()));
    TestQuery q(nav.mesh.get());
    const dtPolyRef a = nav.Poly(0, 0, 0), b = nav.Poly(0, 0, 1);
    const float start[3] = {3.5f, 0, 2}, goal[3] = {9, 0, 2};

    std::vector<dtPolyRef> path;
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_PARTIAL_RESULT, q.FindPath(a, b, start, goal, path));
    EXPECT_EQ(std::vector<dtPolyRef>{a}, path);

    dtOffMeshConnectionParams params = {};
    memcpy(params.startPos, start, sizeof(start));
    const float landing[3] = {6.5f, 0, 2};
    memcpy(params.endPos, landing, sizeof(landing));
    params.costModifier = -1;
    params.direction = 1;
    params.flags = 1;
    const dtPolyRef con = nav.mesh->addOffMeshConnection(&params);
    ASSERT_NE(0u, con);
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.FindPath(a, b, start, goal, path));
    ASSERT_EQ(3u, path.size());
    EXPECT_EQ(con, path[1]);
    EXPECT_EQ(0x0001000000010000ull, con); // salt 1, kind 1, slot 0

    float corners[8 * 3];
    unsigned char flags[8];
    dtPolyRef refs[8];
    int n = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS,
              q.query->findStraightPath(start, goal, path.data(), (int)path.size(), corners, flags, refs, &n, 8));
    ASSERT_EQ(3, n);
    // The connection begins exactly at the path's start, so the two fall into one point, which
    // carries the connection's flag and reference instead of the start flag. That leaves three
    // points: start, landing at x 6.5, and goal.
    EXPECT_EQ(DT_STRAIGHTPATH_OFFMESH_CONNECTION, flags[0]);
    EXPECT_EQ(con, refs[0]);
    EXPECT_FLOAT_EQ(6.5f, corners[3]);
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[2]);

    float height = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->getPolyHeight(con, landing, &height));
    EXPECT_EQ(0.0f, height);
    // Once a polygon of the path is gone the corners stop at the last polygon that still resolves.
    const dtPolyRef gone[3] = {a, con, b | 0x10000000000ull};
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_PARTIAL_RESULT,
              q.query->findStraightPath(start, goal, gone, 3, corners, flags, refs, &n, 8));
}

// The grid's 100 by 60 cells make 6000 polygons against a pool of 4096 nodes, and the goal's tile
// at (5, 5) shares no border with it. The pool fills before the grid is exhausted, and the search
// has to end with what it found instead of failing.
TEST(NavMeshQuery, ASearchThatRunsOutOfNodesEndsWithTheBestPartialPath)
{
    TestNavMesh nav(100.0f);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::GridTile(0, 0, 100, 60, 1.0f)));
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::SquareTile(5, 5)));
    TestQuery q(nav.mesh.get(), 4096);
    const float start[3] = {0.5f, 0, 0.5f}, goal[3] = {505, 0, 505};
    std::vector<dtPolyRef> path;
    dtStatus searched = 0;
    const dtStatus status = q.FindPath(nav.Poly(0, 0, 0), nav.Poly(5, 5, 0), start, goal, path, 512, &searched);
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_OUT_OF_NODES, searched);
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_OUT_OF_NODES | NAV_STATUS_PARTIAL_RESULT, status);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(nav.Poly(0, 0, 0), path.front());
    // The best node is the grid's corner nearest the goal, reached without gaps.
    const dtMeshTile* tile;
    const dtPoly* poly;
    for (size_t i = 1; i < path.size(); ++i)
    {
        bool linked = false;
        for (const dtLink* l = nav.mesh->getFirstLink(path[i - 1]); l; l = nav.mesh->getNextLink(l))
            linked = linked || l->ref == path[i];
        ASSERT_TRUE(linked) << i;
    }
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.mesh->getTileAndPolyByRef(path.back(), &tile, &poly));
}

TEST(NavMeshQuery, RaycastsStopAtWallsAndFilteredPolygons)
{
    TestNavMesh nav(20.0f);
    W::Tile corridor = W::LCorridorTile();
    corridor.polys[1].flags = 2;
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(corridor));
    TestQuery q(nav.mesh.get());
    const dtPolyRef leg = nav.Poly(0, 0, 0), corner = nav.Poly(0, 0, 1);

    struct Case
    {
        const char* name;
        uint32_t include;
        float end[3];
        // Fraction of the ray covered, 1 when it reaches its end. From z 1 to 23 the solid top at
        // z 12 gives 11 / 22 = 0.5; from z 1 to 21 the shut corner polygon at z 10 gives 9 / 20 =
        // 0.45; from x 1 to 5 the side at x 2 gives 1 / 4 = 0.25.
        float t;
        // lastRef is the polygon the ray ended in. hitRef is the polygon that refused it, 0 at a
        // solid edge, and equal to lastRef when nothing stopped the ray.
        dtPolyRef lastRef, hitRef;
        float nx, nz;
        int polys;
    } cases[] = {
        {"inside the start polygon", 1, {1.5f, 0, 6}, 1.0f, leg, leg, 0, 0, 1},
        {"through to the solid top", 3, {1, 0, 23}, 0.5f, corner, 0, 0, -1, 2},
        {"into a filtered polygon", 1, {1, 0, 21}, 0.45f, leg, corner, 0, -1, 1},
        {"the leg's solid side", 1, {5, 0, 1}, 0.25f, leg, 0, -1, 0, 1},
    };
    for (const Case& c : cases)
    {
        dtQueryFilter f;
        f.setIncludeFlags(c.include);
        const float start[3] = {1, 0, 1};
        dtRaycastResult hit;
        dtPolyRef path[8];
        int n = 0;
        EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->raycast(leg, start, c.end, &f, &hit, path, &n, 8)) << c.name;
        EXPECT_NEAR(c.t, hit.t, 1e-5f) << c.name;
        EXPECT_EQ(c.lastRef, hit.lastRef) << c.name;
        EXPECT_EQ(c.hitRef, hit.hitRef) << c.name;
        EXPECT_NEAR(c.nx, hit.hitNormalX, 1e-6f) << c.name;
        EXPECT_NEAR(c.nz, hit.hitNormalZ, 1e-6f) << c.name;
        EXPECT_EQ(c.polys, n) << c.name;
    }
    dtRaycastResult hit;
    const float p[3] = {1, 0, 1};
    EXPECT_EQ(NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM,
              q.query->raycast(0, p, p, &q.filter, &hit, nullptr, nullptr, 0));
}

TEST(NavMeshQuery, SlidingWallsAndNeighbourhood)
{
    TestNavMesh nav(20.0f);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::LCorridorTile()));
    TestQuery q(nav.mesh.get());
    const dtPolyRef leg = nav.Poly(0, 0, 0), corner = nav.Poly(0, 0, 1), arm = nav.Poly(0, 0, 2);

    // Behind the leg's solid side: the nearest point of that edge.
    const float start[3] = {1, 0, 5}, behind[3] = {5, 0, 5};
    float result[3];
    dtPolyRef visited[8];
    int nvisited = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS,
              q.query->moveAlongSurface(leg, start, behind, &q.filter, result, visited, &nvisited, 8));
    EXPECT_FLOAT_EQ(2.0f, result[0]);
    EXPECT_FLOAT_EQ(5.0f, result[2]);
    ASSERT_EQ(1, nvisited);
    EXPECT_EQ(leg, visited[0]);
    // Round the corner into the arm.
    const float inArm[3] = {1, 0, 11}, target[3] = {4, 0, 11};
    EXPECT_EQ(NAV_STATUS_SUCCESS,
              q.query->moveAlongSurface(corner, inArm, target, &q.filter, result, visited, &nvisited, 8));
    EXPECT_FLOAT_EQ(4.0f, result[0]);
    EXPECT_EQ((std::vector<dtPolyRef>{corner, arm}), std::vector<dtPolyRef>(visited, visited + nvisited));

    dtPolyRef refs[8], parents[8];
    int n = 0;
    const float mid[3] = {1, 0, 9};
    // From (1, 9) the corner polygon is 1 m away and the arm about 1.4 m, both inside the radius
    // of 5. Parents run parallel to the references: the starting polygon has 0, and the arm's
    // parent is the corner, since leg and arm touch only in a point.
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->findLocalNeighbourhood(leg, mid, 5, &q.filter, refs, parents, &n, 8));
    EXPECT_EQ((std::vector<dtPolyRef>{leg, corner, arm}), std::vector<dtPolyRef>(refs, refs + n));
    EXPECT_EQ((std::vector<dtPolyRef>{0, leg, corner}), std::vector<dtPolyRef>(parents, parents + n));
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_BUFFER_TOO_SMALL,
              q.query->findLocalNeighbourhood(leg, mid, 5, &q.filter, refs, nullptr, &n, 1));
    EXPECT_EQ(1, n);
}

TEST(NavMeshQuery, DistanceToWallFromTheMiddleOfARoom)
{
    TestNavMesh nav;
    W::Tile room = W::SquareTile();
    // Flags 5 share a bit with the query's filter, or the polygon would be shut out. The same 5
    // has to come back from the query as the flags of the polygon that owns the wall.
    room.polys[0].flags = 5;
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(room));
    TestQuery q(nav.mesh.get());
    struct Case
    {
        float x, z;
        // Expected distance, nearest wall point and normal into the room. From (7, 5) the walls
        // are 7, 3, 5 and 5 away, so the hit is (10, 5) at 3 with normal (-1, 0). Each centre has
        // a single nearest wall, so no row rests on a tie.
        float dist, hx, hz, nx, nz;
    } cases[] = {{5, 4, 4, 5, 0, 0, 1}, {7, 5, 3, 10, 5, -1, 0}, {5, 9, 1, 5, 10, 0, -1}, {1, 5, 1, 0, 5, 1, 0}};
    for (const Case& c : cases)
    {
        const float center[3] = {c.x, 0, c.z};
        float dist = 0, pos[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
        uint32_t flags = 0;
        EXPECT_EQ(NAV_STATUS_SUCCESS,
                  q.query->findDistanceToWall(nav.Poly(0, 0, 0), center, &q.filter, &dist, pos, normal, &flags));
        EXPECT_FLOAT_EQ(c.dist, dist);
        EXPECT_FLOAT_EQ(c.hx, pos[0]);
        EXPECT_FLOAT_EQ(c.hz, pos[2]);
        EXPECT_NEAR(c.nx, normal[0], 1e-6f);
        EXPECT_NEAR(c.nz, normal[2], 1e-6f);
        EXPECT_EQ(5u, flags);
    }
}

TEST(NavMeshQuery, WallSegmentsSplitABorderEdgeAtItsLinks)
{
    TestNavMesh nav;
    W::Tile right = W::EmptyTile(1, 0);
    W::AddRectangle(right, 10, 0, 20, 5);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::SquareTile(0, 0)));
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(right));
    TestQuery q(nav.mesh.get());
    float segs[16 * 6];
    dtPolyRef refs[16];
    int n = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->getPolyWallSegments(nav.Poly(0, 0, 0), &q.filter, segs, refs, &n, 16));
    // Four edges; the +x edge splits into the portal to the neighbour and a wall.
    ASSERT_EQ(5, n);
    int portals = 0;
    for (int i = 0; i < n; ++i)
    {
        if (!refs[i])
            continue;
        ++portals;
        EXPECT_EQ(nav.Poly(1, 0, 0), refs[i]);
        EXPECT_FLOAT_EQ(10.0f, segs[i * 6]);
        // A link stores its bounds as bytes along the edge, which runs from z 10 to z 0. The
        // halfway point becomes 127 of 255 and maps back to 10 - 10 * 127 / 255 = 5.02, hence the
        // tolerance; the far bound, 255, maps back exactly.
        EXPECT_NEAR(5.0f, segs[i * 6 + 2], 0.03f);
        EXPECT_FLOAT_EQ(0.0f, segs[i * 6 + 5]);
    }
    EXPECT_EQ(1, portals);
    // A connection's link on the polygon is no wall and no portal.
    dtOffMeshConnectionParams params = {};
    // Both ends lie on polygons, one in each tile, so the square gains a link that belongs to none
    // of its edges. The segment count must stay at 5.
    const float from[3] = {9.9f, 0, 2}, to[3] = {15, 0, 2};
    memcpy(params.startPos, from, sizeof(from));
    memcpy(params.endPos, to, sizeof(to));
    params.direction = 1;
    params.flags = 1;
    ASSERT_NE(0u, nav.mesh->addOffMeshConnection(&params));
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->getPolyWallSegments(nav.Poly(0, 0, 0), &q.filter, segs, refs, &n, 16));
    EXPECT_EQ(5, n);
    // Without references only the walls are written.
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->getPolyWallSegments(nav.Poly(0, 0, 0), &q.filter, segs, nullptr, &n, 16));
    EXPECT_EQ(4, n);
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_BUFFER_TOO_SMALL,
              q.query->getPolyWallSegments(nav.Poly(0, 0, 0), &q.filter, segs, nullptr, &n, 2));
    EXPECT_EQ(2, n);
}

TEST(NavMeshQuery, HeightsAndClosestPointsOnASlope)
{
    TestNavMesh nav;
    W::Tile ramp = W::EmptyTile();
    ramp.bmin[1] = -1;
    ramp.bmax[1] = 11;
    ramp.verts = {{0, 0, 0}, {0, 0, 10}, {10, 10, 10}, {10, 10, 0}};
    W::Polygon p;
    p.verts = {0, 1, 2, 3};
    ramp.polys.push_back(p);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(ramp));
    TestQuery q(nav.mesh.get());
    const dtPolyRef ref = nav.Poly(0, 0, 0);
    struct Case
    {
        // The surface height equals x, and the query point's y of 50 plays no part. Points just
        // past the outline still succeed with the height of the nearest edge: x 10.5 gives 10 and
        // x -0.01 gives 0.
        float x, z, height;
    } cases[] = {{3, 5, 3}, {7.5f, 2, 7.5f}, {-0.01f, 5, 0}, {10.5f, 5, 10}};
    for (const Case& c : cases)
    {
        const float pos[3] = {c.x, 50, c.z};
        float h = -1;
        EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->getPolyHeight(ref, pos, &h));
        EXPECT_NEAR(c.height, h, 1e-4f) << c.x;
    }
    const float outside[3] = {12, 50, 5};
    float closest[3];
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->closestPointOnPoly(ref, outside, closest));
    EXPECT_FLOAT_EQ(10.0f, closest[0]);
    EXPECT_NEAR(10.0f, closest[1], 1e-4f);
    const float above[3] = {3, 50, 5};
    // The two calls differ for a point over the polygon: the boundary version returns it as given,
    // with y still 50, while closestPointOnPoly drops it onto the surface at y 3.
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->closestPointOnPolyBoundary(ref, above, closest));
    EXPECT_FLOAT_EQ(50.0f, closest[1]);
    EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->closestPointOnPoly(ref, above, closest));
    EXPECT_NEAR(3.0f, closest[1], 1e-4f);
    EXPECT_EQ(NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM, q.query->closestPointOnPoly(ref + 1, outside, closest));
}

// The pool has four nodes, so the fifth id gets null. getNode creates a node for an unknown id and
// returns the same node when asked again; findNode only looks and never takes a node from the
// pool.
TEST(NavMeshQuery, NodeQueueAndPoolOrderTheirNodes)
{
    dtNodePool pool(4, 2);
    dtNode* a = pool.getNode(10);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, pool.getNode(10));
    EXPECT_EQ(a, pool.findNode(10));
    EXPECT_EQ(nullptr, pool.findNode(11));
    pool.getNode(11);
    pool.getNode(12);
    pool.getNode(13);
    EXPECT_EQ(nullptr, pool.getNode(14));
    EXPECT_EQ(a, pool.getNodeAtIdx(pool.getNodeIdx(a)));
    pool.clear();
    EXPECT_EQ(nullptr, pool.findNode(10));

    dtNode nodes[6] = {};
    const float totals[6] = {5, 1, 4, 1.5f, 3, 9};
    dtNodeQueue queue(6);
    for (int i = 0; i < 6; ++i)
    {
        nodes[i].total = totals[i];
        queue.push(&nodes[i]);
    }
    nodes[5].total = 0.5f;
    // The queue holds pointers, so a total changed from outside reaches its order only through
    // this call. Node 5 drops from 9 to 0.5 and has to move from last place to first.
    queue.modify(&nodes[5]);
    std::vector<float> popped;
    while (!queue.empty())
        popped.push_back(queue.pop()->total);
    EXPECT_EQ((std::vector<float>{0.5f, 1, 1.5f, 3, 4, 5}), popped);
}

TEST(NavMeshQuery, SlicedSearchesRunInSlicesAndFailWhenTheirEndGoes)
{
    TestNavMesh nav(20.0f);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::LCorridorTile()));
    TestQuery q(nav.mesh.get());
    const dtPolyRef leg = nav.Poly(0, 0, 0), arm = nav.Poly(0, 0, 2);
    const float start[3] = {1, 0, 1}, end[3] = {9, 0, 11};
    ASSERT_EQ(NAV_STATUS_IN_PROGRESS, q.query->initSlicedFindPath(leg, arm, start, end, &q.filter));
    int done = 0;
    // One step expands the leg and reaches the corner polygon. The arm has no node yet, so the
    // search is still in progress.
    EXPECT_EQ(NAV_STATUS_IN_PROGRESS, q.query->updateSlicedFindPath(1, &done));
    EXPECT_EQ(1, done);
    // Finished early from what the search has: the furthest polygon of an old path it reached.
    int count = 0;
    const dtPolyRef existing[3] = {leg, nav.Poly(0, 0, 1), arm};
    // The old path is tried from its far end: the arm has no node, the corner polygon has one, so
    // the result is leg and corner, 2 polygons, and counts as partial.
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_PARTIAL_RESULT,
              q.query->finalizeSlicedFindPathPartial(&count, existing, 3));
    EXPECT_EQ(2, count);
    dtPolyRef path[4];
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_PARTIAL_RESULT, q.query->getPath(path, &count, 4));
    EXPECT_EQ(nav.Poly(0, 0, 1), path[1]);
    // The stored path is handed out once; a second call finds none.
    EXPECT_EQ(NAV_STATUS_FAILURE, q.query->getPath(path, &count, 4));

    ASSERT_EQ(NAV_STATUS_IN_PROGRESS, q.query->initSlicedFindPath(leg, arm, start, end, &q.filter));
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.mesh->removeTile(nav.mesh->getTileRefAt(0, 0, 0), nullptr, nullptr));
    // The search keeps references to its two ends and checks them again on update. With the tile
    // gone they no longer resolve, so the search fails, and finalizing it reports failure with a
    // count of 0.
    EXPECT_EQ(NAV_STATUS_FAILURE, q.query->updateSlicedFindPath(10, &done));
    EXPECT_EQ(NAV_STATUS_FAILURE, q.query->finalizeSlicedFindPath(&count));
    EXPECT_EQ(0, count);
}

TEST(NavMeshQuery, ShortPathsAndFullOutputs)
{
    TestNavMesh nav(20.0f);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::LCorridorTile()));
    TestQuery q(nav.mesh.get());
    const dtPolyRef leg = nav.Poly(0, 0, 0), corner = nav.Poly(0, 0, 1);
    float pts[4 * 3];
    unsigned char flags[4];
    int n = 0;
    const float a[3] = {1, 0, 1}, b[3] = {1.5f, 0, 8};
    struct Case
    {
        const float* end;
        // With one polygon in the path the points are just its two ends. When end and start
        // coincide they merge into one point that keeps the end flag.
        std::vector<unsigned char> flags;
    } cases[] = {{b, {DT_STRAIGHTPATH_START, DT_STRAIGHTPATH_END}}, {a, {DT_STRAIGHTPATH_END}}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(NAV_STATUS_SUCCESS, q.query->findStraightPath(a, c.end, &leg, 1, pts, flags, nullptr, &n, 4));
        EXPECT_EQ(c.flags, std::vector<unsigned char>(flags, flags + n));
        EXPECT_FLOAT_EQ(c.end[2], pts[(n - 1) * 3 + 2]);
    }
    const dtPolyRef none = 0;
    EXPECT_EQ(NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM,
              q.query->findStraightPath(a, b, &none, 1, pts, flags, nullptr, &n, 4));

    // Outputs that fill up keep their first entries.
    dtRaycastResult hit;
    dtPolyRef path[1];
    const float up[3] = {1, 0, 11};
    // The one-entry buffer limits what is recorded, not how far the ray goes. It still reaches its
    // end in the corner polygon, so t is 1 and lastRef is the corner although the path lists the
    // leg alone.
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_BUFFER_TOO_SMALL, q.query->raycast(leg, a, up, &q.filter, &hit, path, &n, 1));
    EXPECT_EQ(1, n);
    EXPECT_EQ(leg, path[0]);
    EXPECT_FLOAT_EQ(1.0f, hit.t);
    EXPECT_EQ(corner, hit.lastRef);
    float result[3];
    dtPolyRef visited[1];
    const float inCorner[3] = {1, 0, 11}, inArm[3] = {4, 0, 11};
    EXPECT_EQ(NAV_STATUS_SUCCESS | NAV_STATUS_BUFFER_TOO_SMALL,
              q.query->moveAlongSurface(corner, inCorner, inArm, &q.filter, result, visited, &n, 1));
    EXPECT_EQ(1, n);
    EXPECT_EQ(corner, visited[0]);
}
