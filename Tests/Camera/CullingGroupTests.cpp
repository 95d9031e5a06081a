// Culling groups: distance bands from a reference point, visibility against a camera's planes, the
// events a group records, refused input, and out-of-range reads from scripts.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Support/LogCapture.h"

namespace CullingGroupTestsSupport
{
enum { kTargetCamera = 7, kOtherCamera = 8 };

// Culling input of a camera that sees the box -100..100 on every axis.
inline SceneCullingParameters BoxView()
{
    SceneCullingParameters params;
    const Plane planes[6] = {Plane(1, 0, 0, 100), Plane(-1, 0, 0, 100), Plane(0, 1, 0, 100),
                             Plane(0, -1, 0, 100), Plane(0, 0, 1, 100), Plane(0, 0, -1, 100)};
    SetCullingPlanes(params, planes, 6);
    return params;
}

// A group of test-owned spheres in its own manager, so that the process-wide one stays untouched.
struct GroupFixture
{
    explicit GroupFixture(const std::vector<Vector4f>& s, int target = kTargetCamera) : spheres(s)
    {
        // A new group joins the process-wide manager when an earlier case left one; a group keeps
        // one manager index, so it leaves that one before it joins this.
        group.SetEnabled(false);
        group.SetTargetCamera(target);
        group.SetBoundingSphereStorage(spheres.data(), (uint32_t)spheres.size(), 0);
        manager.AddCullingGroup(&group);
    }
    ~GroupFixture() { manager.RemoveCullingGroup(&group); }

    void Cull(int camera = kTargetCamera)
    {
        const SceneCullingParameters params = BoxView();
        CullingOutput output;
        manager.CullAndSendEvents(params, camera, output, JobFence());
    }

    std::vector<Vector4f> spheres;
    CullingGroup group;
    CullingGroupManager manager;
};
} // namespace CullingGroupTestsSupport
using namespace CullingGroupTestsSupport;

TEST(CullingGroupTest, DistancesTenAndTwentyGiveBandsAndHideBeyondTheLastDistance)
{
    GroupFixture f({Vector4f(25, 0, 0, 0), Vector4f(15, 0, 0, 0), Vector4f(5, 0, 0, 0), Vector4f(0, 0, 500, 0),
                    Vector4f(0, 22, 0, 10)});
    const float distances[] = {10.0f, 20.0f};
    f.group.SetBoundingDistances(distances, 2);
    EXPECT_EQ(3, f.group.GetUpdateType(kTargetCamera));
    EXPECT_EQ(2, f.group.GetUpdateType(kOtherCamera));
    f.Cull();

    struct Expect
    {
        int band;
        bool visible;
        uint8_t sent;
    };
    // The sphere at 25 is in view but past the last distance: band 2, reported as not visible. The
    // band compares the squared distance less the squared radius: 22 * 22 - 10 * 10 is below 20 * 20.
    const Expect expect[] = {{2, false, 0x02}, {1, true, 0x81}, {0, true, 0x80}, {2, false, 0x02}, {1, true, 0x81}};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expect[i].band, f.group.GetDistance(i)) << i;
        EXPECT_EQ(expect[i].visible, f.group.IsVisible(i)) << i;
        EXPECT_EQ(expect[i].sent, f.group.GetSentStates()[i]) << i;
    }
    uint32_t found[5];
    EXPECT_EQ(2, f.group.QueryIndices(true, 1, 0, found, 0, 5));
    EXPECT_EQ(1u, found[0]);
    EXPECT_EQ(4u, found[1]);
    EXPECT_EQ(2, f.group.QueryIndices(false, 0, CullingGroup::kQueryIgnoreDistance, nullptr, 0, 0));

    // Nothing changed, so the next frame records no event.
    f.Cull();
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    f.group.CollectEvents(false, events);
    EXPECT_TRUE(events.empty());

    // An infinite last distance keeps its band visible.
    const float open[] = {10.0f, 20.0f, std::numeric_limits<float>::infinity()};
    f.group.SetBoundingDistances(open, 3);
    EXPECT_TRUE(f.group.IsLastDistanceInfinite());
    f.Cull();
    EXPECT_EQ(2, f.group.GetDistance(0));
    EXPECT_TRUE(f.group.IsVisible(0));
    EXPECT_FALSE(f.group.IsVisible(3)) << "out of view";
}

TEST(CullingGroupTest, AnotherCameraUpdatesBandsClearsVisibilityAndSendsNothing)
{
    GroupFixture f({Vector4f(15, 0, 0, 0), Vector4f(5, 0, 0, 0)});
    const float distances[] = {10.0f, 20.0f};
    f.group.SetBoundingDistances(distances, 2);
    f.Cull();
    ASSERT_TRUE(f.group.IsVisible(0));
    f.spheres[1] = Vector4f(12, 0, 0, 0);
    f.Cull(kOtherCamera);
    EXPECT_EQ(0x01, f.group.GetCurrentStates()[0]);
    EXPECT_EQ(0x01, f.group.GetCurrentStates()[1]);
    EXPECT_EQ(0x81, f.group.GetSentStates()[0]) << "events wait for the target camera";
    EXPECT_EQ(0x80, f.group.GetSentStates()[1]);
    EXPECT_EQ(1, f.group.GetDistance(1));

    // The target camera's culling sends both changes.
    f.spheres[0] = Vector4f(15, 0, 500, 0);
    f.Cull();
    EXPECT_EQ(0x81, f.group.GetSentStates()[1]);
    EXPECT_EQ(0x02, f.group.GetSentStates()[0]) << "hidden, band 2";
}

TEST(CullingGroupTest, EventsCarryTheSentAndTheNewStateVisibleOnesFirst)
{
    GroupFixture f({Vector4f(0, 0, 0, 1), Vector4f(0, 0, 0, 1), Vector4f(0, 0, 0, 1), Vector4f(0, 0, 0, 1)});
    uint8_t* states = f.group.GetCurrentStates();
    states[0] = 0x01;
    states[1] = 0x80;
    states[3] = 0x82;
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    f.group.CollectEvents(true, events);
    f.group.CollectEvents(false, events);
    ASSERT_EQ(3u, events.size());
    const int order[] = {1, 3, 0};
    const uint8_t now[] = {0x80, 0x82, 0x01};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(order[i], events[i].index) << i;
        EXPECT_EQ(0, events[i].prevState) << i;
        EXPECT_EQ(now[i], events[i].thisState) << i;
    }
    // An erased index takes the last sphere's states: no event for the move.
    f.group.EraseSwapBack(0);
    EXPECT_EQ(3u, f.group.GetBoundingSphereCount());
    EXPECT_EQ(0x82, f.group.GetSentStates()[0]);
    events.clear();
    f.group.CollectEvents(false, events);
    EXPECT_TRUE(events.empty());
}

TEST(CullingGroupTest, RefusedInputIsReportedAndChangesNothing)
{
    GroupFixture f({Vector4f(5, 0, 0, 0), Vector4f(15, 0, 0, 0), Vector4f(25, 0, 0, 0)});
    const float two[] = {10.0f, 20.0f};
    f.group.SetBoundingDistances(two, 2);
    std::vector<float> many(128);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = (float)i;
    const float unsorted[] = {10.0f, 30.0f, 20.0f};
    struct Case
    {
        const char* text;
        void (*act)(CullingGroup&, const float*);
        const float* data;
    };
    const Case cases[] = {
        {"Bounding sphere count must be less or equal to the bounding sphere array.",
         [](CullingGroup& g, const float*) { g.SetBoundingSphereCount(4); }, nullptr},
        {"CullingGroup index is out of bounds", [](CullingGroup& g, const float*) { g.EraseSwapBack(3); }, nullptr},
        {"CullingGroup only supports a maximum of 127 bounding distances.",
         [](CullingGroup& g, const float* d) { g.SetBoundingDistances(d, 128); }, many.data()},
        {"CullingGroup bounding distances must be sorted in ascending order.",
         [](CullingGroup& g, const float* d) { g.SetBoundingDistances(d, 3); }, unsorted},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.act(f.group, c.data);
        EXPECT_EQ(1u, log.Count(c.text)) << c.text;
        EXPECT_EQ(3u, f.group.GetBoundingSphereCount()) << c.text;
        EXPECT_EQ(2, f.group.GetBoundingDistanceCount()) << c.text;
    }
    // 127 distances are accepted; a lower count keeps the first states.
    f.group.SetBoundingDistances(many.data(), 127);
    EXPECT_EQ(127, f.group.GetBoundingDistanceCount());
    f.group.SetBoundingDistances(two, 2);
    f.Cull();
    f.group.SetBoundingSphereCount(2);
    EXPECT_EQ(1, f.group.GetDistance(1));
    EXPECT_TRUE(f.group.IsVisible(1));
}

TEST(CullingGroupTest, ReadsPastTheCountGiveFalseAndZero)
{
    // Sphere 2 leaves visible band-1 states behind when the count drops below it.
    GroupFixture f({Vector4f(5, 0, 0, 0), Vector4f(5, 0, 0, 0), Vector4f(15, 0, 0, 0)});
    const float distances[] = {10.0f, 20.0f};
    f.group.SetBoundingDistances(distances, 2);
    f.Cull();
    ASSERT_TRUE(f.group.IsVisible(2));
    ASSERT_EQ(1, f.group.GetDistance(2));
    f.group.SetBoundingSphereCount(2);
    for (uint32_t index : {2u, 3u, 1000000u, 0xFFFFFFFFu})
    {
        EXPECT_FALSE(f.group.IsVisible(index)) << index;
        EXPECT_EQ(0, f.group.GetDistance(index)) << index;
    }
    EXPECT_TRUE(f.group.IsVisible(1));
}

TEST(CullingGroupTest, TwoToSixteenJobsGiveTheOneJobResult)
{
    // Two groups of uneven size, so that ranges cross a group's end.
    std::vector<Vector4f> a, b;
    for (int i = 0; i < 1500; ++i)
        a.push_back(Vector4f((float)(i % 97) * 3.0f - 140.0f, (float)(i % 13), (float)(i % 7) * 40.0f, (float)(i % 5)));
    for (int i = 0; i < 700; ++i)
        b.push_back(Vector4f((float)(i % 31) * 9.0f - 130.0f, 0.0f, (float)(i % 11) * 30.0f - 150.0f, 1.0f));
    const float distances[] = {20.0f, 60.0f, 120.0f};

    auto run = [&](unsigned jobs, std::vector<uint8_t>& states) {
        SetCullingJobCountOverride(jobs);
        CullingGroupManager manager;
        CullingGroup first, second;
        for (CullingGroup* g : {&first, &second})
        {
            g->SetEnabled(false); // out of the process-wide manager, as in GroupFixture
            g->SetTargetCamera(kTargetCamera);
            g->SetBoundingDistances(distances, 3);
            manager.AddCullingGroup(g);
        }
        first.SetBoundingSphereStorage(a.data(), (uint32_t)a.size(), 0);
        second.SetBoundingSphereStorage(b.data(), (uint32_t)b.size(), 0);
        const SceneCullingParameters params = BoxView();
        CullingOutput output;
        manager.CullAndSendEvents(params, kTargetCamera, output, JobFence());
        states.assign(first.GetCurrentStates(), first.GetCurrentStates() + a.size());
        states.insert(states.end(), second.GetCurrentStates(), second.GetCurrentStates() + b.size());
        manager.RemoveCullingGroup(&first);
        manager.RemoveCullingGroup(&second);
    };
    std::vector<uint8_t> one;
    run(1, one);
    size_t visible = 0;
    for (uint8_t s : one)
        visible += (s & 0x80) != 0 ? 1 : 0;
    EXPECT_GT(visible, 0u);
    EXPECT_LT(visible, one.size());
    for (unsigned jobs = 2; jobs <= 16; ++jobs)
    {
        std::vector<uint8_t> many;
        run(jobs, many);
        EXPECT_EQ(one, many) << jobs << " jobs";
    }
    SetCullingJobCountOverride(0);
}
