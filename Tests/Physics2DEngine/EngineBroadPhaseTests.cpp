// The dynamic tree's fat boxes and balance, and the broad phase's pairs.
#include "Runtime/Physics2D/Engine/Collision/b2BroadPhase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace EngineBroadPhaseTestsSupport
{
// The first corner must be the lower one; nothing here swaps them.
b2AABB Box(float x0, float y0, float x1, float y1)
{
    b2AABB box;
    box.lowerBound.Set(x0, y0);
    box.upperBound.Set(x1, y1);
    return box;
}

// Receives pairs from UpdatePairs, which passes the user data of the two proxies, not their
// identifiers.
struct PairRecorder
{
    void AddPair(void* a, void* b)
    {
        const intptr_t x = reinterpret_cast<intptr_t>(a);
        const intptr_t y = reinterpret_cast<intptr_t>(b);
        // The smaller value goes first, so (2, 1) and (1, 2) are recorded as the same pair. A
        // vector keeps repeats, which lets the tests notice a pair delivered twice.
        pairs.push_back(std::make_pair(std::min(x, y), std::max(x, y)));
    }
    std::vector<std::pair<intptr_t, intptr_t>> pairs;
};

// Collects the proxies a query reports. Being a set, it compares with an expected set whatever the
// order of the tree walk.
struct QueryRecorder
{
    bool QueryCallback(int32_t proxyId)
    {
        found.insert(proxyId);
        // Returning false ends the query. With stopAfter at 3, the first two finds answer true and
        // the third false; a negative value lets the query run to its end.
        return stopAfter < 0 || static_cast<int32_t>(found.size()) < stopAfter;
    }
    std::set<int32_t> found;
    int32_t stopAfter = -1;
};

struct RayRecorder
{
    float RayCastCallback(const b2RayCastInput& input, int32_t proxyId)
    {
        visited.push_back(proxyId);
        lastMaxFraction = input.maxFraction;
        return answer;
    }
    std::vector<int32_t> visited;
    // A negative answer leaves the ray at its full length, so the default visits all the leaves it
    // crosses.
    float answer = -1.0f;
    float lastMaxFraction = 0.0f;
};

// Packs a number into the user data pointer. It is compared or turned back into a number, not
// dereferenced.
void* Data(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}
} // namespace EngineBroadPhaseTestsSupport
using namespace EngineBroadPhaseTestsSupport;

TEST(EngineDynamicTree, TheNinthProxyDoublesThePoolAndIdentifiersKeepTheirMeaning)
{
    b2DynamicTree tree;
    EXPECT_EQ(16, tree.GetNodeCapacity());
    std::vector<int32_t> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(tree.CreateProxy(Box(i * 3.0f, 0, i * 3.0f + 1, 1), Data(i + 1)));
    // A binary tree with n leaves has 2n - 1 nodes: 8 proxies take 15 of the 16 nodes, and the
    // ninth needs 17, so the pool doubles to 32.
    EXPECT_EQ(15, tree.GetNodeCount());
    EXPECT_EQ(16, tree.GetNodeCapacity());
    ids.push_back(tree.CreateProxy(Box(30, 0, 31, 1), Data(9)));
    EXPECT_EQ(17, tree.GetNodeCount());
    EXPECT_EQ(32, tree.GetNodeCapacity());
    // Identifiers are indices into the pool, so they must still reach the same user data after the
    // nodes move to larger storage.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Data(i + 1), tree.GetUserData(ids[i]));
    // Boxes are fat by the margin on every side.
    EXPECT_FLOAT_EQ(-0.1f, tree.GetFatAABB(ids[0]).lowerBound.x);
    EXPECT_FLOAT_EQ(1.1f, tree.GetFatAABB(ids[0]).upperBound.y);
    tree.Validate();
}

TEST(EngineDynamicTree, AMoverStaysPutInsideItsFatBoxAndIsPredictedAlongItsDisplacement)
{
    b2DynamicTree tree;
    const int32_t id = tree.CreateProxy(Box(0, 0, 1, 1), nullptr);
    // The fat box runs from -0.1 to 1.1 and still holds a box ending at 1.05, so the tree is left
    // as it was and the move returns false.
    EXPECT_FALSE(tree.MoveProxy(id, Box(0.05f, 0.05f, 1.05f, 1.05f), b2Vec2(0.05f, 0.05f)));
    EXPECT_FLOAT_EQ(-0.1f, tree.GetFatAABB(id).lowerBound.x);

    // The new fat box gets the 0.1 margin plus twice the displacement on the side it moves
    // towards: the upper x is 2 + 0.1 + 2 = 4.1, while the lower x gets just the margin, 0.9.
    EXPECT_TRUE(tree.MoveProxy(id, Box(1, 0, 2, 1), b2Vec2(1, 0)));
    EXPECT_FLOAT_EQ(2.0f + 2.1f, tree.GetFatAABB(id).upperBound.x);
    EXPECT_FLOAT_EQ(1.0f - 0.1f, tree.GetFatAABB(id).lowerBound.x);
    EXPECT_FLOAT_EQ(1.1f, tree.GetFatAABB(id).upperBound.y);

    // A negative displacement stretches the lower side instead: x is -5 - 0.1 - 2 and y is -3 -
    // 0.1 - 4, both -7.1.
    EXPECT_TRUE(tree.MoveProxy(id, Box(-5, -3, -4, -2), b2Vec2(-1, -2)));
    EXPECT_FLOAT_EQ(-5.0f - 0.1f - 2.0f, tree.GetFatAABB(id).lowerBound.x);
    EXPECT_FLOAT_EQ(-3.0f - 0.1f - 4.0f, tree.GetFatAABB(id).lowerBound.y);
    EXPECT_FLOAT_EQ(-4.0f + 0.1f, tree.GetFatAABB(id).upperBound.x);
}

TEST(EngineDynamicTree, QueriesAndRayCastsFindWhatABruteForceScanFindsThroughChurn)
{
    // A fixed seed repeats the same generator sequence on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::uniform_real_distribution<float> size(0.1f, 4.0f);

    b2DynamicTree tree;
    // ids and tight run in parallel: tight[k] is the exact box last given to proxy ids[k], and
    // both must change together.
    std::vector<int32_t> ids;
    std::vector<b2AABB> tight;
    auto randomBox = [&]() {
        const float x = coordinate(random), y = coordinate(random);
        return Box(x, y, x + size(random), y + size(random));
    };
    for (int i = 0; i < 300; ++i)
    {
        tight.push_back(randomBox());
        ids.push_back(tree.CreateProxy(tight.back(), Data(i)));
    }
    for (int round = 0; round < 600; ++round)
    {
        const size_t k = random() % ids.size();
        // Every fifth round replaces a proxy, 120 times in all, and the other 480 rounds move one,
        // so freed nodes are reused between moves.
        if (round % 5 == 0)
        {
            tree.DestroyProxy(ids[k]);
            tight[k] = randomBox();
            ids[k] = tree.CreateProxy(tight[k], Data(static_cast<intptr_t>(k)));
        }
        else
        {
            const b2AABB next = randomBox();
            // Centre to centre, so the prediction stretches the fat box along the real jump, which
            // can be far longer than the box.
            const b2Vec2 displacement = next.GetCenter() - tight[k].GetCenter();
            tree.MoveProxy(ids[k], next, displacement);
            tight[k] = next;
        }
    }
    tree.Validate();
    // Rotations keep the tree shallow: 300 leaves fit in far fewer levels than a list would need.
    EXPECT_LT(tree.GetHeight(), 20);

    for (int q = 0; q < 50; ++q)
    {
        const b2AABB query = randomBox();
        QueryRecorder recorder;
        tree.Query(&recorder, query);
        std::set<int32_t> expected;
        // The expected set uses fat boxes because those are what the tree tests, so the match must
        // be exact in both directions.
        for (size_t i = 0; i < ids.size(); ++i)
            if (b2TestOverlap(tree.GetFatAABB(ids[i]), query))
                expected.insert(ids[i]);
        EXPECT_EQ(expected, recorder.found);
        // The second scan uses the exact boxes: a fat box must contain its exact one, or a real
        // overlap could be missed.
        for (size_t i = 0; i < ids.size(); ++i)
        {
            if (b2TestOverlap(tight[i], query))
            {
                EXPECT_TRUE(recorder.found.count(ids[i])) << "a tight box the query overlaps is missing";
            }
        }
    }

    // A horizontal ray visits every leaf whose fat box it crosses.
    b2RayCastInput input;
    // Exact boxes lie between x -50 and 54, so a ray from -60 to 60 spans them all and the check
    // below needs only the y range.
    input.p1.Set(-60.0f, 3.0f);
    input.p2.Set(60.0f, 3.0f);
    input.maxFraction = 1.0f;
    RayRecorder ray;
    tree.RayCast(&ray, input);
    std::set<int32_t> crossed;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const b2AABB& fat = tree.GetFatAABB(ids[i]);
        if (fat.lowerBound.y <= 3.0f && fat.upperBound.y >= 3.0f)
            crossed.insert(ids[i]);
    }
    EXPECT_EQ(crossed, std::set<int32_t>(ray.visited.begin(), ray.visited.end()));

    // A positive answer clips the ray; zero ends it.
    RayRecorder clipped;
    clipped.answer = 0.0f;
    tree.RayCast(&clipped, input);
    // The ray stops at the first leaf it reports, so there is one visit, or none if no fat box
    // crosses y 3.
    EXPECT_EQ(crossed.empty() ? 0u : 1u, clipped.visited.size());

    // The bottom-up rebuild keeps every leaf.
    tree.RebuildBottomUp();
    tree.Validate();
    QueryRecorder all;
    // The query covers the whole range of the random boxes, so a leaf lost in the rebuild would
    // lower the count.
    tree.Query(&all, Box(-100, -100, 100, 100));
    EXPECT_EQ(ids.size(), all.found.size());
}

// All ten boxes coincide, so without the early stop the query would report ten.
TEST(EngineDynamicTree, AQueryEndsWhenItsCallbackSaysSo)
{
    b2DynamicTree tree;
    for (int i = 0; i < 10; ++i)
        tree.CreateProxy(Box(0, 0, 1, 1), Data(i));
    QueryRecorder recorder;
    recorder.stopAfter = 3;
    tree.Query(&recorder, Box(0, 0, 1, 1));
    EXPECT_EQ(3u, recorder.found.size());
}

TEST(EngineBroadPhase, EachNewPairReachesTheContactManagerOnce)
{
    b2BroadPhase broadPhase;
    // Creating a proxy also buffers it as moved, so the first UpdatePairs finds pairs without any
    // move.
    const int32_t a = broadPhase.CreateProxy(Box(0, 0, 1, 1), Data(1));
    const int32_t b = broadPhase.CreateProxy(Box(0.5f, 0.5f, 1.5f, 1.5f), Data(2));
    const int32_t c = broadPhase.CreateProxy(Box(10, 10, 11, 11), Data(3));
    const int32_t d = broadPhase.CreateProxy(Box(11.1f, 10, 12, 11), Data(4));
    EXPECT_EQ(4, broadPhase.GetProxyCount());

    PairRecorder first;
    broadPhase.UpdatePairs(&first);
    // The third and fourth boxes are 0.1 apart, but their fat boxes reach 11.1 and 11.0 and
    // overlap. The broad phase therefore reports pairs whose exact boxes do not touch.
    const std::vector<std::pair<intptr_t, intptr_t>> expected = {{1, 2}, {3, 4}};
    EXPECT_EQ(expected, first.pairs);
    // UpdatePairs empties the move buffer, which is why the next call finds nothing.
    EXPECT_EQ(0, broadPhase.GetMoveCount());

    // Nothing moved: no pairs.
    PairRecorder quiet;
    broadPhase.UpdatePairs(&quiet);
    EXPECT_TRUE(quiet.pairs.empty());

    // A move inside the fat box is not buffered.
    broadPhase.MoveProxy(a, Box(0.01f, 0, 1.01f, 1), b2Vec2(0.01f, 0));
    EXPECT_EQ(0, broadPhase.GetMoveCount());

    // Both of a pair touched: found twice, handed on once.
    broadPhase.TouchProxy(a);
    broadPhase.TouchProxy(b);
    PairRecorder twice;
    broadPhase.UpdatePairs(&twice);
    EXPECT_EQ((std::vector<std::pair<intptr_t, intptr_t>>{{1, 2}}), twice.pairs);

    // A proxy destroyed after it was buffered is skipped.
    broadPhase.TouchProxy(c);
    // Destroying a proxy also takes it out of the move buffer; otherwise the update would look up
    // a freed node.
    broadPhase.DestroyProxy(c);
    PairRecorder afterDestroy;
    broadPhase.UpdatePairs(&afterDestroy);
    EXPECT_TRUE(afterDestroy.pairs.empty());
    EXPECT_EQ(3, broadPhase.GetProxyCount());

    EXPECT_TRUE(broadPhase.TestOverlap(a, b));
    // Boxes that only touch at an edge overlap.
    EXPECT_TRUE(b2TestOverlap(Box(0, 0, 1, 1), Box(1, 0, 2, 1)));
    EXPECT_FALSE(b2TestOverlap(Box(0, 0, 1, 1), Box(1.0001f, 0, 2, 1)));
    EXPECT_FALSE(broadPhase.TestOverlap(a, d));
}

TEST(EngineBroadPhase, ManyMoversGrowTheBuffersAndFindEveryOverlap)
{
    b2BroadPhase broadPhase;
    std::vector<int32_t> ids;
    // A row of 100 unit boxes 0.5 apart: each overlaps its neighbours.
    for (int i = 0; i < 100; ++i)
        ids.push_back(broadPhase.CreateProxy(Box(i * 0.5f, 0, i * 0.5f + 1, 1), Data(i)));
    PairRecorder recorder;
    broadPhase.UpdatePairs(&recorder);
    // Comparing the sizes of the list and the set shows that no pair was delivered twice. Fat box
    // i ends at 0.5i + 1.1; box i + 2 begins at 0.5i + 0.9 and overlaps it, but box i + 3 begins
    // at 0.5i + 1.4 and does not.
    std::set<std::pair<intptr_t, intptr_t>> pairs(recorder.pairs.begin(), recorder.pairs.end());
    EXPECT_EQ(recorder.pairs.size(), pairs.size());
    for (intptr_t i = 0; i + 1 < 100; ++i)
        EXPECT_TRUE(pairs.count(std::make_pair(i, i + 1))) << i;
    // Fat boxes 1.2 wide reach two and a bit neighbours on each side.
    for (const auto& pair : pairs)
        EXPECT_LE(pair.second - pair.first, 2);
}
