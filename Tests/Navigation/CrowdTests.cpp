// The crowd over the writer's fixtures, frame by frame at a fixed step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Tests/Navigation/NavigationFixtures.h"

namespace
{
namespace W = NavMeshTileWriter;
// Thirty steps make one simulated second, so the loop limits below read as time: 300 frames are
// ten seconds. An agent at the top speed of 3.5 covers about 0.117 units in one step.
const float kStep = 1.0f / 30.0f;

// The radius of 0.5 sets the distances the tests expect: two agents touch when their centres are
// 1.0 apart. Callers change the flags or a field of the returned copy to vary one thing at a time.
dtCrowdAgentParams AgentParams(unsigned char flags = 1 | 2 | 4 | 8)
{
    dtCrowdAgentParams p = {};
    p.radius = 0.5f;
    p.height = 2;
    p.maxAcceleration = 8;
    p.maxSpeed = 3.5f;
    p.stoppingDistance = 0;
    p.areaMask = 0xFFFFFFFFu;
    p.priority = 49;
    p.updateFlags = flags;
    // Picks the avoidance set with index 4, the last one that TestCrowd fills in.
    p.obstacleAvoidanceType = 4;
    return p;
}

// The crowd is given a raw pointer to the mesh that nav owns. Members are destroyed in reverse
// order, so nav must stay declared before crowd for the mesh to outlive it.
struct TestCrowd
{
    TestNavMesh nav;
    dtCrowd crowd;

    TestCrowd(float tileSize, const W::Tile& tile) : nav(tileSize)
    {
        EXPECT_EQ(NAV_STATUS_SUCCESS, nav.Add(tile));
        // Starts with room for four agents, which the slot test exceeds on purpose with a fifth.
        EXPECT_TRUE(crowd.init(4));
        EXPECT_TRUE(crowd.setNavMesh(nav.mesh.get(), nullptr, 1.0f, 2048));
        const unsigned char quality[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        for (int i = 0; i < 4; ++i)
        {
            // Row i goes to set i + 1, so set 0 keeps its values. Working on a copy of the current
            // set changes the three sampling fields and leaves the others as init made them.
            dtObstacleAvoidanceParams p = *crowd.getObstacleAvoidanceParams(i + 1);
            p.adaptiveDivs = quality[i][0];
            p.adaptiveRings = quality[i][1];
            p.adaptiveDepth = quality[i][2];
            crowd.setObstacleAvoidanceParams(i + 1, &p);
        }
    }
    // A refused agent is recorded as a failure with its position but does not end the test, and
    // the handle is returned as addAgent left it.
    dtCrowdHandle Add(float x, float z, const dtCrowdAgentParams& params = AgentParams())
    {
        const float pos[3] = {x, 0, z};
        dtCrowdHandle h = -1;
        EXPECT_TRUE(crowd.addAgent(h, pos, &params)) << x << ", " << z;
        return h;
    }
    // Hands the result back unchecked, because some tests expect the request to be refused.
    bool Request(dtCrowdHandle h, float x, float z)
    {
        const float pos[3] = {x, 0, z};
        return crowd.requestMoveTarget(h, pos);
    }
    // The handle must belong to a live agent, as the pointer is dereferenced unchecked. The
    // reference shows the crowd's own data, so tests copy the values they want to compare across
    // an update.
    const dtCrowdAgent& Agent(dtCrowdHandle h) { return *crowd.getAgent(h); }
};

// Measures on the ground plane only; a difference in height (y) does not count.
float Dist2D(const float* a, const float* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[2] - b[2]) * (a[2] - b[2]));
}
} // namespace

TEST(Crowd, SlotsGrowByDoublingAndFreedSlotsAreReused)
{
    TestCrowd t(10, W::SquareTile());
    std::vector<dtCrowdHandle> handles;
    for (int i = 0; i < 5; ++i)
        handles.push_back(t.Add(1.0f + i, 1));
    EXPECT_EQ((std::vector<dtCrowdHandle>{0, 1, 2, 3, 4}), handles);
    // The fifth agent did not fit in four slots, so the capacity went from 4 to 8.
    EXPECT_EQ(8, t.crowd.getAgentCapacity());
    // The handle is passed by reference and comes back as -1, so the vector no longer names the
    // freed slot.
    t.crowd.removeAgent(handles[2]);
    EXPECT_EQ(-1, handles[2]);
    // The freed slot 2 is taken first; only the next agent gets the new slot 5.
    EXPECT_EQ(2, t.Add(6, 6));
    EXPECT_EQ(5, t.Add(7, 7));

    const float far[3] = {50, 0, 50};
    // Starts at 7 so that the -1 expected below proves that a failed add overwrites the handle.
    dtCrowdHandle none = 7;
    const dtCrowdAgentParams params = AgentParams();
    EXPECT_FALSE(t.crowd.addAgent(none, far, &params));
    EXPECT_EQ(-1, none);

    dtCrowdHandle o1 = -1, o2 = -1;
    ASSERT_TRUE(t.crowd.AddObstacle(o1));
    ASSERT_TRUE(t.crowd.AddObstacle(o2));
    EXPECT_EQ(DT_CROWD_OBSTACLE_CAPSULE, t.crowd.GetObstacle(o1)->shape);
    t.crowd.RemoveObstacle(o1);
    EXPECT_EQ(-1, o1);
    ASSERT_TRUE(t.crowd.AddObstacle(o1));
    // Obstacles are numbered apart from agents: slot 0 is free again here although an agent still
    // holds agent slot 0.
    EXPECT_EQ(0, o1);
}

TEST(Crowd, MoveRequestsQueueOnePathSearchAtATime)
{
    TestCrowd t(20, W::LCorridorTile());
    const dtCrowdHandle h = t.Add(1, 1);
    EXPECT_EQ(DT_CROWDAGENT_STATE_INVALID, t.Agent(h).state);
    // One iteration per update is too few to finish this search, which keeps the waiting state
    // visible to the checks below.
    t.crowd.setMaxPathIterations(1);
    ASSERT_TRUE(t.Request(h, 9, 11));
    EXPECT_EQ(DT_CROWDAGENT_TARGET_REQUESTING, t.Agent(h).targetState);
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, t.Agent(h).state);
    t.crowd.update(kStep);
    ASSERT_EQ(DT_CROWDAGENT_TARGET_WAITING_FOR_PATH, t.Agent(h).targetState);
    const dtPathQueueRef running = t.crowd.getCurrentPathRequest();
    // A reference of 0 means that no search is running.
    ASSERT_NE(0u, running);
    EXPECT_TRUE(t.Agent(h).flags & DT_CROWD_AGENT_TARGET_REQUESTED);

    // The same polygon again: the search goes on.
    ASSERT_TRUE(t.Request(h, 9.5f, 11.5f));
    EXPECT_EQ(running, t.crowd.getCurrentPathRequest());
    EXPECT_EQ(DT_CROWDAGENT_TARGET_WAITING_FOR_PATH, t.Agent(h).targetState);
    // Another polygon: the search is dropped and the move queued anew.
    ASSERT_TRUE(t.Request(h, 1, 11));
    EXPECT_EQ(0u, t.crowd.getCurrentPathRequest());
    EXPECT_EQ(DT_CROWDAGENT_TARGET_REQUESTING, t.Agent(h).targetState);

    t.crowd.setMaxPathIterations(100);
    t.crowd.update(kStep);
    EXPECT_EQ(DT_CROWDAGENT_TARGET_NONE, t.Agent(h).targetState);
    EXPECT_FALSE(t.Agent(h).flags & DT_CROWD_AGENT_TARGET_REQUESTED);
    // The corridor has two polygons and ends in polygon 1, that of the second target. The dropped
    // search was heading for polygon 2 and would have left another end.
    ASSERT_EQ(2, t.Agent(h).corridor.getPathCount());
    EXPECT_EQ(t.nav.Poly(0, 0, 1), t.Agent(h).corridor.getLastPoly());

    // Far off the mesh: refused, the path stays, the wish is remembered.
    EXPECT_FALSE(t.Request(h, 100, 100));
    EXPECT_EQ(2, t.Agent(h).corridor.getPathCount());
    EXPECT_TRUE(t.Agent(h).flags & DT_CROWD_AGENT_HAS_DESTINATION);
    EXPECT_EQ(100.0f, t.Agent(h).requestedDestination[0]);
    // The wish is kept as a raw position only; with no polygon found for it, the target reference
    // is 0.
    EXPECT_EQ(0u, t.Agent(h).targetRef);

    // Time standing still moves nobody.
    const float before[3] = {t.Agent(h).npos[0], t.Agent(h).npos[1], t.Agent(h).npos[2]};
    t.crowd.update(0);
    EXPECT_EQ(before[0], t.Agent(h).npos[0]);
    EXPECT_EQ(before[2], t.Agent(h).npos[2]);
}

TEST(Crowd, AnAgentArrivesAndStopsDead)
{
    struct Case
    {
        float stopping;
        float tolerance;
    } cases[] = {{0.0f, 0.05f}, {0.5f, 0.5f}};
    // Each case gets a fresh crowd. With no stopping distance the agent must end within 0.05 of
    // the goal; with 0.5 it may stop up to 0.5 short.
    for (const Case& c : cases)
    {
        TestCrowd t(10, W::SquareTile());
        dtCrowdAgentParams params = AgentParams();
        params.stoppingDistance = c.stopping;
        const dtCrowdHandle h = t.Add(1, 1, params);
        ASSERT_TRUE(t.Request(h, 8, 6));
        const float goal[3] = {8, 0, 6};
        int frame = 0;
        // The way is about 8.6 units, or some 74 frames at full speed, so 300 leaves ample room
        // for speeding up and braking. Reaching 300 means that the agent did not come to rest near
        // the goal.
        for (; frame < 300; ++frame)
        {
            t.crowd.update(kStep);
            if (dtVlen(t.Agent(h).vel) == 0 && Dist2D(t.Agent(h).npos, goal) <= c.tolerance)
                break;
        }
        EXPECT_LT(frame, 300) << c.stopping;
        EXPECT_LE(Dist2D(t.Agent(h).npos, goal), c.tolerance) << c.stopping;
        // And it stays.
        for (int i = 0; i < 10; ++i)
            t.crowd.update(kStep);
        EXPECT_LE(Dist2D(t.Agent(h).npos, goal), c.tolerance) << c.stopping;
        EXPECT_LT(dtVlen(t.Agent(h).vel), 1e-3f) << c.stopping;
    }
}

TEST(Crowd, HeadOnAgentsPassWithoutOverlapping)
{
    TestCrowd t(10, W::SquareTile());
    // Both stand on the line z = 5 and want to swap sides, so neither can arrive without leaving
    // the line.
    const dtCrowdHandle a = t.Add(1, 5), b = t.Add(9, 5);
    ASSERT_TRUE(t.Request(a, 9, 5));
    ASSERT_TRUE(t.Request(b, 1, 5));
    // Starts far above the 8 units between the two, so the first frame replaces it.
    float closest = 100;
    bool passed = false;
    for (int frame = 0; frame < 300 && !passed; ++frame)
    {
        t.crowd.update(kStep);
        closest = std::min(closest, Dist2D(t.Agent(a).npos, t.Agent(b).npos));
        passed = t.Agent(a).npos[0] > 8 && t.Agent(b).npos[0] < 2;
    }
    EXPECT_TRUE(passed);
    // Two radii of 0.5 make 1.0; an overlap of 0.05 is tolerated. The distance is sampled after
    // each update, not between them.
    EXPECT_GE(closest, 1.0f - 0.05f);
}

TEST(Crowd, TwoAgentsOnOneSpotPartSidewaysBySlot)
{
    TestCrowd t(10, W::SquareTile());
    // With equal positions there is no direction from one to the other, so only the slots, 0 for a
    // and 1 for b, can decide who goes which way.
    const dtCrowdHandle a = t.Add(5, 5), b = t.Add(5, 5);
    ASSERT_TRUE(t.Request(a, 5, 9));
    ASSERT_TRUE(t.Request(b, 5, 9));
    t.crowd.update(kStep);
    // Heading +z, the higher slot steps to -x and the lower to +x.
    EXPECT_GT(t.Agent(a).npos[0], 5.0f);
    EXPECT_LT(t.Agent(b).npos[0], 5.0f);
}

// Twelve standing agents exactly 1.25 from a thirteenth all reach it at the same time: it keeps the
// eight of the lowest slots, whatever order the grid hands them over in.
TEST(Crowd, NeighboursReachedAtOneTimeAreKeptBySlot)
{
    TestCrowd t(10, W::SquareTile());
    // Each offset has length 1.25, for example 0.75² + 1² = 1.5625 = 1.25². The order matters: the
    // centre takes slot 0 and these take 1 to 12.
    const float ring[12][2] = {{1.25f, 0}, {0.75f, 1}, {-1, 0.75f},  {0, -1.25f}, {-0.75f, -1}, {1, -0.75f},
                               {0, 1.25f}, {-0.75f, 1}, {-1.25f, 0}, {0.75f, -1}, {1, 0.75f},  {-1, -0.75f}};
    const dtCrowdHandle centre = t.Add(5, 5);
    for (const auto& p : ring)
        t.Add(5 + p[0], 5 + p[1]);
    t.crowd.update(kStep);
    const dtCrowdAgent& ag = t.Agent(centre);
    ASSERT_EQ(8, ag.nneis);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(k + 1, ag.neis[k].idx) << k;
        // The field holds a time here, not a length: the gap of 1.25 - 1.0 = 0.25 between the two
        // rims, divided by the top speed of 3.5, gives about 0.071.
        EXPECT_FLOAT_EQ(0.25f / 3.5f, ag.neis[k].dist) << k;
    }
}

// A neighbour within 2.5 radii pushes the desired velocity sideways; when that makes it longer than the
// desired speed it is scaled by the squared ratio of the two, so it ends shorter than the speed.
TEST(Crowd, SeparationBeyondTheDesiredSpeedScalesByTheSquaredRatio)
{
    TestCrowd t(10, W::SquareTile());
    const dtCrowdHandle a = t.Add(5, 5);
    t.Add(5.6f, 5);
    ASSERT_TRUE(t.Request(a, 5, 9));
    t.crowd.update(kStep);
    const dtCrowdAgent& ag = t.Agent(a);
    ASSERT_GT(ag.desiredSpeed, 3.0f);
    // Raw: (-1.08, 0, s) for the neighbour 0.6 away at D = 1.25; scaled by s^2 / |raw|^2.
    const float d = 0.6f, D = 1.25f, push = 2 * 0.5f * 0.7f * (1 - (d / D) * (d / D)) / d * d;
    const float s = ag.desiredSpeed, raw = std::sqrt(push * push + s * s);
    EXPECT_NEAR(s * s / raw, std::sqrt(ag.dvel[0] * ag.dvel[0] + ag.dvel[2] * ag.dvel[2]), 1e-3f);
    // The neighbour stands on the +x side, so the push must point to -x.
    EXPECT_LT(ag.dvel[0], 0.0f);
}

namespace
{
// Two islands joined by a link of 3 units, from x = 3.5 to x = 6.5 at z = 2. Targets at x = 9 lie
// beyond it, so agents from the left island have to cross.
struct LinkCrowd : TestCrowd
{
    dtPolyRef link;
    LinkCrowd() : TestCrowd(10, W::TwoIslandsTile())
    {
        dtOffMeshConnectionParams params = {};
        const float start[3] = {3.5f, 0, 2}, end[3] = {6.5f, 0, 2};
        memcpy(params.startPos, start, sizeof(start));
        memcpy(params.endPos, end, sizeof(end));
        params.costModifier = -1;
        params.direction = 1;
        params.flags = 1;
        params.radius = 0.5f;
        link = nav.mesh->addOffMeshConnection(&params);
        EXPECT_NE(0u, link);
        // The base constructor attached the mesh before it had the link, so it is attached again
        // once the link is in place.
        crowd.setNavMesh(nav.mesh.get(), nullptr, 1.0f, 2048);
    }
};
} // namespace

TEST(Crowd, TheSecondAgentAtALinkWaitsUntilTheFirstHasCrossed)
{
    LinkCrowd t;
    const dtCrowdHandle a = t.Add(1, 2), b = t.Add(3.0f, 3.2f);
    ASSERT_TRUE(t.Request(a, 9, 2));
    bool sawWait = false;
    bool bRequested = false;
    bool waited = false;
    for (int frame = 0; frame < 400; ++frame)
    {
        t.crowd.update(kStep);
        // The second agent stands near the link's start and gets its target only when the first is
        // on the link. This fixes who is first without relying on walking times.
        if (!bRequested && t.Agent(a).state == DT_CROWDAGENT_STATE_OFFMESH)
        {
            ASSERT_TRUE(t.Request(b, 9, 3));
            bRequested = true;
        }
        const bool waiting = t.Agent(b).state == DT_CROWDAGENT_STATE_WAITING_OFFMESH;
        // Speed is checked from the second waiting frame in a row, since an agent may still carry
        // a desired speed in the frame in which it begins to wait.
        if (waiting && waited)
        {
            // Waiting since the frame before: it stands.
            EXPECT_EQ(0.0f, t.Agent(b).desiredSpeed) << frame;
            sawWait = true;
        }
        waited = waiting;
        if (t.Agent(b).state == DT_CROWDAGENT_STATE_OFFMESH)
        {
            EXPECT_NE(DT_CROWDAGENT_STATE_OFFMESH, t.Agent(a).state) << frame;
        }
        if (t.Agent(a).npos[0] > 8.5f && t.Agent(b).npos[0] > 8.5f)
            break;
    }
    // Without this the test could pass with the standing check skipped on each frame.
    EXPECT_TRUE(sawWait);
    EXPECT_GT(t.Agent(a).npos[0], 8.5f);
    EXPECT_GT(t.Agent(b).npos[0], 8.5f);
}

TEST(Crowd, WithoutAutoTraverseAnAgentStaysOnTheLinkUntilCompleted)
{
    LinkCrowd t;
    // Leaves out flag 2, so the agent enters the link but is not carried across.
    const dtCrowdHandle a = t.Add(1, 2, AgentParams(1 | 4 | 8));
    ASSERT_TRUE(t.Request(a, 9, 2));
    int frame = 0;
    for (; frame < 200 && t.Agent(a).state != DT_CROWDAGENT_STATE_OFFMESH; ++frame)
        t.crowd.update(kStep);
    ASSERT_EQ(DT_CROWDAGENT_STATE_OFFMESH, t.Agent(a).state);
    const float held[3] = {t.Agent(a).npos[0], t.Agent(a).npos[1], t.Agent(a).npos[2]};
    // Two simulated seconds pass, and the agent must keep its exact position, its path and its
    // hold on the link.
    for (int i = 0; i < 60; ++i)
        t.crowd.update(kStep);
    EXPECT_EQ(DT_CROWDAGENT_STATE_OFFMESH, t.Agent(a).state);
    EXPECT_EQ(held[0], t.Agent(a).npos[0]);
    EXPECT_TRUE(t.crowd.hasPath(a));
    EXPECT_TRUE(t.crowd.IsRefOccupied(t.link));

    // Takes effect at once, with no update in between: the agent is at the far end, walks again
    // and gives the link free.
    t.crowd.completeOffMeshLink(a, true);
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, t.Agent(a).state);
    EXPECT_FLOAT_EQ(6.5f, t.Agent(a).npos[0]);
    EXPECT_FALSE(t.crowd.IsRefOccupied(t.link));
    for (int i = 0; i < 200 && Dist2D(t.Agent(a).npos, t.Agent(a).corridor.getTarget()) > 0.05f; ++i)
        t.crowd.update(kStep);
    EXPECT_NEAR(9.0f, t.Agent(a).npos[0], 0.05f);
    // Not on a link: nothing happens.
    const float x = t.Agent(a).npos[0];
    t.crowd.completeOffMeshLink(a, true);
    EXPECT_EQ(x, t.Agent(a).npos[0]);
}

TEST(Crowd, JobSplits)
{
    struct Split
    {
        int agents;
        std::vector<int> sizes;
    } writeBacks[] = {{9, {9}},
                      {10, {5, 5}},
                      {25, {8, 8, 9}},
                      {200, {12, 12, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13}}};
    for (const Split& s : writeBacks)
    {
        const int jobs = CalculateWriteBackJobCount(s.agents);
        // The vector is sized by the returned job count, so a wrong count fails the comparison as
        // well as a wrong split.
        std::vector<int> sizes((size_t)jobs);
        // What does not divide evenly goes to the last jobs, one agent each: 25 over 3 gives 8, 8,
        // 9, and 200 over 16 gives eight jobs of 12, then eight of 13.
        PrepareJobSizes(s.agents, jobs, sizes.data());
        EXPECT_EQ(s.sizes, sizes) << s.agents;
    }
    struct Phase
    {
        int workers, agents, jobs;
    } phases[] = {{0, 40, 1}, {3, 40, 1}, {15, 40, 1}, {0, 200, 1}, {3, 200, 4}, {15, 5000, 16}, {1, 1000, 8}};
    for (const Phase& p : phases)
        EXPECT_EQ(p.jobs, CalculateNumberOfJobs(p.workers, p.agents)) << p.workers << " " << p.agents;
    int sizes[2];
    PrepareJobSizes(103, 2, sizes);
    EXPECT_EQ(51, sizes[0]);
    EXPECT_EQ(52, sizes[1]);
}

TEST(Crowd, BrokenPositionsFindNoNeighboursAndBreakNothing)
{
    TestCrowd t(10, W::SquareTile());
    // At 0.5 apart the two would be neighbours if both positions were valid, so the zero counts
    // below come from the broken values.
    const dtCrowdHandle a = t.Add(5, 5), b = t.Add(5.5f, 5);
    const float nan[3] = {NAN, 0, NAN}, inf[3] = {INFINITY, 0, -INFINITY};
    t.crowd.updateAgentPosition(b, nan);
    t.crowd.updateAgentVelocity(a, inf);
    EXPECT_FALSE(t.crowd.requestMoveTarget(a, nan));
    for (int i = 0; i < 5; ++i)
        t.crowd.update(kStep);
    EXPECT_EQ(0, t.Agent(a).nneis);
    EXPECT_EQ(0, t.Agent(b).nneis);
}

TEST(Crowd, APathFoundWhileTheAgentMovedStillStartsWhereItStands)
{
    TestCrowd t(20, W::LCorridorTile());
    const dtCrowdHandle h = t.Add(1, 9);
    t.crowd.setMaxPathIterations(1);
    ASSERT_TRUE(t.Request(h, 9, 11));
    t.crowd.update(kStep);
    ASSERT_EQ(DT_CROWDAGENT_TARGET_WAITING_FOR_PATH, t.Agent(h).targetState);
    // Pushed into the corner square while the search runs: the corridor grows from its start.
    const float pushed[3] = {1, 0, 11};
    // The running search began in the polygon the agent has now left, so its result must be joined
    // to the corridor as it is when the search ends.
    t.crowd.moveAgent(h, pushed);
    ASSERT_EQ(2, t.Agent(h).corridor.getPathCount());
    t.crowd.setMaxPathIterations(100);
    t.crowd.update(kStep);
    ASSERT_EQ(DT_CROWDAGENT_TARGET_NONE, t.Agent(h).targetState);
    const dtPathCorridor& c = t.Agent(h).corridor;
    ASSERT_GE(c.getPathCount(), 2);
    // The path starts in polygon 1, where the agent was pushed to, not in the one it was added in.
    EXPECT_EQ(t.nav.Poly(0, 0, 1), c.getFirstPoly());
    EXPECT_EQ(t.nav.Poly(0, 0, 2), c.getLastPoly());
    // The reference still points into the live agent, so the target is read afresh each frame. The
    // remaining 8 units take about 70 frames at full speed, well within 200.
    for (int i = 0; i < 200 && Dist2D(t.Agent(h).npos, c.getTarget()) > 0.05f; ++i)
        t.crowd.update(kStep);
    EXPECT_NEAR(9.0f, t.Agent(h).npos[0], 0.05f);
}
