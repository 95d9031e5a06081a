// The agent component over the manager's crowd: joining, its messages outside the crowd, a walk to a
// destination counted in frames, and the scale that reaches the crowd.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Tests/NavigationModule/NavigationModuleWorld.h"
#include "Tests/Support/LogCapture.h"

using namespace NavigationModuleWorld;
namespace W = NavMeshTileWriter;

namespace
{
float FrameDelta()
{
    return 1.0f / 30.0f;
}
} // namespace

class NavMeshAgentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Start();
        SetNavMeshDeltaTimeSource(&FrameDelta);
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                if (object->IsDerivedFrom(GameObject::GetClassIDStatic()))
                    DestroyObjectHighLevel(object);
        SetNavMeshDeltaTimeSource(nullptr);
        Stop(m_Objects);
    }
    NavMeshManager& Manager() { return *GetNavMeshManager(); }
    void LoadRoom() { ASSERT_NE(0, Manager().LoadData(NewData(m_Objects, {W::SquareTile(0, 0)}))); }
    NavMeshAgent& NewAgent(const Vector3f& at, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject& go = CreateGameObject("Agent", "Transform", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        Transform& t = *go.QueryComponent<Transform>();
        t.SetPosition(at);
        t.SetLocalScale(scale);
        std::string error;
        AddComponent(go, "NavMeshAgent", &error);
        return *go.QueryComponent<NavMeshAgent>();
    }
    Transform& TransformOf(NavMeshAgent& agent)
    {
        return *agent.GetGameObject()->QueryComponent<Transform>();
    }

    std::vector<int> m_Objects;
};

TEST_F(NavMeshAgentTest, OutsideTheCrowdEachCallNamesItself)
{
    LoadRoom();
    LogCapture log;
    NavMeshAgent& agent = NewAgent(Vector3f(50, 0, 50));
    EXPECT_FALSE(agent.InCrowdSystem());
    EXPECT_EQ(1u, LogCapture::Count("Failed to create agent because it is not close enough to the NavMesh"));

    NavMeshPath path;
    NavMeshHit hit;
    struct Call
    {
        const char* name;
        std::function<void()> run;
    } calls[] = {
        {"GetAreaCost", [&] { EXPECT_EQ(0.0f, agent.GetAreaCost(0)); }},
        {"DistanceToEdge", [&] { EXPECT_FALSE(agent.DistanceToEdge(&hit)); }},
        {"Raycast", [&] { EXPECT_FALSE(agent.Raycast(Vector3f(1, 0, 1), &hit)); }},
        {"CalculatePolygonPath", [&] { EXPECT_FALSE(agent.CalculatePolygonPath(Vector3f(1, 0, 1), &path)); }},
        {"SamplePathPosition", [&] { EXPECT_FALSE(agent.SamplePathPosition(-1, 1, &hit)); }},
        {"SetDestination", [&] { EXPECT_FALSE(agent.SetDestination(Vector3f(1, 0, 1))); }},
        {"GetRemainingDistance",
         [&] { EXPECT_EQ(std::numeric_limits<float>::infinity(), agent.GetRemainingDistance()); }},
        {"ResetPath", [&] { agent.ResetPath(); }},
        {"Stop", [&] { agent.Stop(); }},
        {"Resume", [&] { agent.Resume(); }},
        {"CompleteOffMeshLink", [&] { agent.CompleteOffMeshLink(); }},
        {"SetAreaCost", [&] { agent.SetAreaCost(0, 2); }},
        {"Move", [&] { agent.Move(Vector3f(1, 0, 0)); }},
        {"SetPath", [&] { EXPECT_FALSE(agent.SetPath(&path)); }},
    };
    for (const Call& call : calls)
    {
        const std::string text =
            std::string("\"") + call.name + "\" can only be called on an active agent that has been placed on a NavMesh.";
        const size_t before = LogCapture::Count(text);
        call.run();
        EXPECT_EQ(before + 1, LogCapture::Count(text)) << call.name;
    }
    EXPECT_EQ(std::numeric_limits<float>::infinity(), agent.GetDestination().x);
    EXPECT_EQ(2, agent.GetPathStatus());

    // Warped onto the room, it joins.
    EXPECT_TRUE(agent.Warp(Vector3f(5, 0, 5)));
    EXPECT_TRUE(agent.InCrowdSystem());
}

TEST_F(NavMeshAgentTest, WithoutAMeshThereIsNoAgent)
{
    LogCapture log;
    NavMeshAgent& agent = NewAgent(Vector3f(5, 0, 5));
    EXPECT_FALSE(agent.InCrowdSystem());
    EXPECT_EQ(1u, LogCapture::Count("Failed to create agent because there is no valid NavMesh"));
    // A mesh arriving later lets the agent join.
    LoadRoom();
    EXPECT_TRUE(agent.InCrowdSystem());
    Manager().Cleanup();
    EXPECT_FALSE(agent.InCrowdSystem());
}

TEST_F(NavMeshAgentTest, AreaCostsInsideTheCrowd)
{
    LoadRoom();
    NavMeshAgent& agent = NewAgent(Vector3f(5, 0, 5));
    ASSERT_TRUE(agent.InCrowdSystem());
    LogCapture log;
    agent.SetAreaCost(31, 4);
    EXPECT_EQ(4.0f, agent.GetAreaCost(31));
    EXPECT_EQ(0u, LogCapture::Count("Area index out of bounds"));
    agent.SetAreaCost(32, 4);
    EXPECT_EQ(1u, LogCapture::Count("Area index out of bounds"));
    EXPECT_EQ(0.0f, agent.GetAreaCost(0xFFFFFFFFu));
    EXPECT_EQ(2u, LogCapture::Count("Area index out of bounds"));
}

TEST_F(NavMeshAgentTest, AWalkEndsWithinTheStoppingDistanceAtRest)
{
    LoadRoom();
    NavMeshAgent& agent = NewAgent(Vector3f(1, 0.3f, 1));
    agent.SetBaseOffset(0.3f);
    agent.SetStoppingDistance(0.2f);
    ASSERT_TRUE(agent.InCrowdSystem());
    ASSERT_TRUE(agent.SetDestination(Vector3f(8, 0, 6)));
    int frame = 0;
    for (; frame < 300; ++frame)
    {
        Manager().Update();
        if (!agent.PathPending() && agent.GetRemainingDistance() <= 0.2f && agent.GetVelocity() == Vector3f(0, 0, 0))
            break;
    }
    EXPECT_LT(frame, 300);
    const Vector3f ground = agent.GetGroundPosition();
    EXPECT_LE(std::hypot(ground.x - 8, ground.z - 6), 0.2f + 1e-3f);
    // The transform stands the base offset above the simulated ground point.
    const Vector3f at = TransformOf(agent).GetPosition();
    EXPECT_NEAR(ground.x, at.x, 1e-4f);
    EXPECT_NEAR(ground.y + 0.3f, at.y, 1e-4f);
    // Facing the way it went (+x and +z).
    const Vector3f forward = TransformOf(agent).TransformDirection(Vector3f(0, 0, 1));
    EXPECT_GT(forward.x, 0.5f);

    // A script moving the transform moves the simulated agent.
    TransformOf(agent).SetPosition(Vector3f(2, 0.3f, 2));
    EXPECT_NEAR(2.0f, agent.GetGroundPosition().x, 1e-4f);
}

TEST_F(NavMeshAgentTest, TheCrowdSeesTheScaledSize)
{
    LoadRoom();
    struct Case
    {
        Vector3f scale;
        float radius, height;
    } cases[] = {{Vector3f(2, 1, 3), 1.5f, 2.0f}, {Vector3f(0, 0, 0), 1e-5f, 1e-5f}, {Vector3f(-1, 2, 1), 0.5f, 4.0f}};
    for (const Case& c : cases)
    {
        NavMeshAgent& agent = NewAgent(Vector3f(5, 0, 5), c.scale);
        ASSERT_TRUE(agent.InCrowdSystem());
        EXPECT_FLOAT_EQ(c.radius, agent.GetInternalAgent()->params.radius) << c.scale.x;
        EXPECT_FLOAT_EQ(c.height, agent.GetInternalAgent()->params.height) << c.scale.x;
    }
}

TEST_F(NavMeshAgentTest, StoredSettingsClampOnLoad)
{
    LoadRoom();
    NavMeshAgent& agent = NewAgent(Vector3f(5, 0, 5));
    struct Case
    {
        std::function<void()> set;
        std::function<bool()> check;
    } cases[] = {
        {[&] { agent.SetAvoidancePriority(120); }, [&] { return agent.GetAvoidancePriority() == 99; }},
        {[&] { agent.SetAvoidancePriority(-3); }, [&] { return agent.GetInternalAgent()->params.priority == 99; }},
        {[&] { agent.SetSpeed(NAN); }, [&] { return agent.GetSpeed() == 0; }},
        {[&] { agent.SetSpeed(1e20f); }, [&] { return agent.GetSpeed() == 1e15f; }},
        {[&] { agent.SetRadius(-1); }, [&] { return agent.GetRadius() == 1e-5f; }},
        {[&] { agent.SetObstacleAvoidanceType(9); }, [&] { return agent.GetObstacleAvoidanceType() == 4; }},
        {[&] { agent.SetObstacleAvoidanceType(0); },
         [&] { return (agent.GetInternalAgent()->params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE) == 0; }},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        cases[i].set();
        EXPECT_TRUE(cases[i].check()) << i;
    }
}
