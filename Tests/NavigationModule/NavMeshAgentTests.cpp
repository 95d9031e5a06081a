// The agent component over the manager's crowd: joining, its messages outside the crowd, a walk to a
// destination counted in frames, and the scale that reaches the crowd.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Navigation/Module/NavMeshCarving.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"
#include "Tests/Support/ObjectStreams.h"
#include "Tests/NavigationModule/NavigationModuleWorld.h"
#include "Tests/Support/LogCapture.h"

using namespace NavigationModuleWorld;
namespace W = NavMeshTileWriter;

namespace
{
// A fixed step makes elapsed time a matter of counting frames, independent of how fast the test
// runs: 30 calls to Update are one second.
float FrameDelta()
{
    return 1.0f / 30.0f;
}
} // namespace

// Tests record the objects they create by instance id and not by pointer, because many of them
// destroy objects before the end. The obstacle tests build on this fixture and share its list and
// clean-up.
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
        // Runs from the newest object to the oldest. An id whose object is already gone gives null
        // and is passed over. What is not a game object, such as mesh data or an obstacle produced
        // on its own, is left for Stop.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                if (object->IsDerivedFrom(GameObject::GetClassIDStatic()))
                    DestroyObjectHighLevel(object);
        // The time source and the bounds function are global hooks, so they are cleared here lest
        // they reach into the next test.
        SetNavMeshDeltaTimeSource(nullptr);
        SetNavMeshLocalBoundsFunction(nullptr);
        Stop(m_Objects);
    }
    NavMeshManager& Manager() { return *GetNavMeshManager(); }
    // Loads one square tile that spans 0 to 10 in x and z. LoadData answers 0 on failure; the
    // assertion then leaves this helper only, and the calling test carries on to its own checks.
    void LoadRoom() { ASSERT_NE(0, Manager().LoadData(NewData(m_Objects, {W::SquareTile(0, 0)}))); }
    // Position and scale are set before the component is added, because the agent tries to join
    // the crowd as it is added and uses the place where the object stands at that moment. Callers
    // check InCrowdSystem themselves, since some of them want an agent that failed to join.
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
    // Capturing starts before the agent is made, because the message about the distance is logged
    // while the component is being added.
    LogCapture log;
    // The room ends at 10, so an agent at (50, 50) finds no mesh nearby.
    NavMeshAgent& agent = NewAgent(Vector3f(50, 0, 50));
    EXPECT_FALSE(agent.InCrowdSystem());
    EXPECT_EQ(1u, LogCapture::Count("Failed to create agent because it is not close enough to the NavMesh"));

    NavMeshPath path;
    NavMeshHit hit;
    // Pairs the name expected in the message with a call that also checks the fallback result,
    // such as false, 0 or infinity. The calls capture locals by reference, so the table must not
    // outlive them.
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
        // The difference is checked, not the total, so that a call which logs twice, or logs under
        // another call's name, is caught at its own entry.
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
    // The agent exists before there is a mesh. It stays outside the crowd until LoadRoom below,
    // which lets it join without any call on the agent itself.
    NavMeshAgent& agent = NewAgent(Vector3f(5, 0, 5));
    EXPECT_FALSE(agent.InCrowdSystem());
    EXPECT_EQ(1u, LogCapture::Count("Failed to create agent because there is no valid NavMesh"));
    // A mesh arriving later lets the agent join.
    LoadRoom();
    EXPECT_TRUE(agent.InCrowdSystem());
    // Cleanup takes away what the agent was placed on, so the component lives on outside the crowd
    // again.
    Manager().Cleanup();
    EXPECT_FALSE(agent.InCrowdSystem());
}

TEST_F(NavMeshAgentTest, AreaCostsInsideTheCrowd)
{
    LoadRoom();
    NavMeshAgent& agent = NewAgent(Vector3f(5, 0, 5));
    ASSERT_TRUE(agent.InCrowdSystem());
    LogCapture log;
    // 31 is the last valid area index and 32 the first one refused, so the two calls pin the limit
    // from both sides.
    agent.SetAreaCost(31, 4);
    EXPECT_EQ(4.0f, agent.GetAreaCost(31));
    EXPECT_EQ(0u, LogCapture::Count("Area index out of bounds"));
    agent.SetAreaCost(32, 4);
    EXPECT_EQ(1u, LogCapture::Count("Area index out of bounds"));
    // The largest unsigned value must be refused as well, and the getter then answers 0. The log
    // count runs on from the refused setter, hence 2.
    EXPECT_EQ(0.0f, agent.GetAreaCost(0xFFFFFFFFu));
    EXPECT_EQ(2u, LogCapture::Count("Area index out of bounds"));
}

TEST_F(NavMeshAgentTest, AWalkEndsWithinTheStoppingDistanceAtRest)
{
    LoadRoom();
    // The height 0.3 matches the base offset set next, so the simulated point lies on the floor at
    // y = 0.
    NavMeshAgent& agent = NewAgent(Vector3f(1, 0.3f, 1));
    agent.SetBaseOffset(0.3f);
    agent.SetStoppingDistance(0.2f);
    ASSERT_TRUE(agent.InCrowdSystem());
    ASSERT_TRUE(agent.SetDestination(Vector3f(8, 0, 6)));
    int frame = 0;
    // 300 frames are ten seconds of simulated time. Running through all of them without the break
    // means that the agent never came to rest, and the check after the loop then fails.
    for (; frame < 300; ++frame)
    {
        Manager().Update();
        // Being near the goal is not enough: the agent must also have stopped, and the velocity is
        // compared with exactly zero.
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
    // From (1, 1) to (8, 6) the direction is (7, 5) / 8.6, about 0.81 in x, so 0.5 leaves room for
    // a turn near the end.
    EXPECT_GT(forward.x, 0.5f);

    // A script moving the transform moves the simulated agent.
    TransformOf(agent).SetPosition(Vector3f(2, 0.3f, 2));
    // No Update runs between the two lines, so the position must have reached the agent through
    // the transform's own change message.
    EXPECT_NEAR(2.0f, agent.GetGroundPosition().x, 1e-4f);
}

TEST_F(NavMeshAgentTest, AHeadingHeldStillIsWrittenAgainOverASilentTurn)
{
    LoadRoom();
    // A root and a child of a turned parent: each frame the transform gets the agent's heading back,
    // also when the heading did not change and a script turned the transform without a message.
    for (bool child : {false, true})
    {
        NavMeshAgent& agent = NewAgent(Vector3f(5, 0, 5));
        ASSERT_TRUE(agent.InCrowdSystem());
        Transform& t = TransformOf(agent);
        if (child)
        {
            GameObject& parent = CreateGameObject("Parent", "Transform", nullptr);
            m_Objects.push_back(parent.GetInstanceID());
            // 0.6² + 0.8² = 1, so this is a unit quaternion, a turn of about 74 degrees round y.
            // The silent turn below swaps the two figures and gives about 106 degrees.
            parent.QueryComponent<Transform>()->SetRotation(Quaternionf(0, 0.6f, 0, 0.8f));
            ASSERT_TRUE(t.SetParent(parent.QueryComponent<Transform>()));
        }
        for (int frame = 0; frame < 3; ++frame)
            Manager().Update();
        const Quaternionf held = t.GetRotation();
        const Quaternionf silent(0, 0.8f, 0, 0.6f);
        // The variant without notification tells nobody, so the agent cannot learn of this turn
        // and take it over as its own heading.
        t.SetRotationWithoutNotification(silent);
        // Makes sure that the silent turn really changed the transform; otherwise the checks after
        // Update would pass without anything having been written.
        ASSERT_NE(held.y, t.GetRotation().y) << child;
        Manager().Update();
        // Compared for exact equality: an unchanged heading has to come back bit for bit, without
        // drift from one frame to the next.
        EXPECT_EQ(held.y, t.GetRotation().y) << child;
        EXPECT_EQ(held.w, t.GetRotation().w) << child;
    }
}

namespace
{
// What a receiver of the transform-changed message does, for the test below; the link class receives it
// there (none of the module's own classes but the agent does).
std::function<void(Object&)> gOnTransformChanged;
// A message handler is registered once for a whole class as a plain function, so it forwards to a
// std::function that each test can replace. An empty one is skipped, which keeps links quiet
// between the cases.
void OnLinkTransformChanged(Object* receiver, int, MessageData&)
{
    if (gOnTransformChanged)
        gOnTransformChanged(*receiver);
}
} // namespace

TEST_F(NavMeshAgentTest, AReceiverDestroyingAnotherAgentsObjectLeavesTheRestOfTheWriteBackSound)
{
    LoadRoom();
    GameObject::RegisterMessageHandler(OffMeshLink::GetClassIDStatic(), kTransformChanged, &OnLinkTransformChanged,
                                       kMessageParameterInt);
    // Handlers are registered first and the tables initialized afterwards, before any object with
    // a link is created.
    GameObject::InitializeMessageHandlers();
    // Three agents in registry order, each object with a receiver; the first receiver told destroys the
    // object of another agent, one told later or one already told. The rest are told once each.
    struct Case
    {
        int victim;
        std::vector<int> told;
    } cases[] = {{1, {0, 2}}, {2, {0, 1}}, {0, {0, 1, 2}}};
    for (const Case& c : cases)
    {
        std::vector<NavMeshAgent*> agents;
        std::vector<int> objects;
        for (int i = 0; i < 3; ++i)
        {
            // The agents stand at x = 2, 5 and 8. Being 3 apart, with a radius of 0.5, they do not
            // push one another.
            agents.push_back(&NewAgent(Vector3f(2.0f + 3.0f * (float)i, 0, 5)));
            ASSERT_TRUE(agents.back()->InCrowdSystem());
            objects.push_back(agents.back()->GetGameObject()->GetInstanceID());
            std::string error;
            ASSERT_NE(nullptr, AddComponent(*agents.back()->GetGameObject(), "OffMeshLink", &error)) << error;
        }
        std::vector<int> told;
        gOnTransformChanged = [&](Object& receiver) {
            const int go = static_cast<Ostra::Component&>(receiver).GetGameObject()->GetInstanceID();
            // Turns the receiver's object id into its creation index. An id that is not in the
            // list would give 3 and so fail the comparison.
            told.push_back((int)(std::find(objects.begin(), objects.end(), go) - objects.begin()));
            // Only the first message destroys anything; told already holds that entry, so its size
            // is 1 here.
            if (told.size() == 1)
                DestroyObjectHighLevel(Object::IDToPointer(objects[(size_t)c.victim]));
        };
        Manager().Update();
        // The function refers to told, objects and c, which end with this round, so it is cleared
        // before the remaining objects are destroyed.
        gOnTransformChanged = nullptr;
        EXPECT_EQ(c.told, told) << "victim " << c.victim;
        EXPECT_EQ(nullptr, Object::IDToPointer(objects[(size_t)c.victim]));
        // The survivors go before the next case, so that each case starts with its own three
        // agents in registry order.
        for (int i = 0; i < 3; ++i)
            if (Object* go = Object::IDToPointer(objects[(size_t)i]))
                DestroyObjectHighLevel(go);
    }
}

TEST_F(NavMeshAgentTest, EveryTransformIsWrittenBeforeTheFirstMessageAndEachIsToldOnceInRegistryOrder)
{
    LoadRoom();
    GameObject::RegisterMessageHandler(OffMeshLink::GetClassIDStatic(), kTransformChanged, &OnLinkTransformChanged,
                                       kMessageParameterInt);
    GameObject::InitializeMessageHandlers();
    std::vector<NavMeshAgent*> agents;
    std::vector<int> objects;
    for (int i = 0; i < 3; ++i)
    {
        agents.push_back(&NewAgent(Vector3f(2.0f + 3.0f * (float)i, 0, 5)));
        ASSERT_TRUE(agents.back()->InCrowdSystem());
        objects.push_back(agents.back()->GetGameObject()->GetInstanceID());
        std::string error;
        ASSERT_NE(nullptr, AddComponent(*agents.back()->GetGameObject(), "OffMeshLink", &error)) << error;
    }
    // Twice: the second frame goes by the transforms the first one found.
    for (int frame = 0; frame < 2; ++frame)
    {
        // Shifts every transform away from its simulated point without a message, so a transform
        // that has not been written yet can be recognized by an offset of 0.5.
        for (NavMeshAgent* agent : agents)
            TransformOf(*agent).SetPositionWithoutNotification(TransformOf(*agent).GetPosition() + Vector3f(0.5f, 0, 0.5f));
        std::vector<int> told;
        std::vector<Vector3f> seenByTheFirst;
        gOnTransformChanged = [&](Object& receiver) {
            const int go = static_cast<Ostra::Component&>(receiver).GetGameObject()->GetInstanceID();
            told.push_back((int)(std::find(objects.begin(), objects.end(), go) - objects.begin()));
            // The first receiver looks at all three transforms. If writing and telling took turns,
            // agents 1 and 2 would still show the shifted place here.
            if (told.size() == 1)
                for (NavMeshAgent* agent : agents)
                    seenByTheFirst.push_back(TransformOf(*agent).GetPosition());
        };
        Manager().Update();
        gOnTransformChanged = nullptr;
        EXPECT_EQ((std::vector<int>{0, 1, 2}), told) << "frame " << frame;
        // Asserted before the loop because seenByTheFirst stays empty if no message came, and the
        // loop indexes it by agent.
        ASSERT_EQ(agents.size(), seenByTheFirst.size());
        for (size_t i = 0; i < agents.size(); ++i)
        {
            EXPECT_NEAR(agents[i]->GetGroundPosition().x, seenByTheFirst[i].x, 1e-4f) << "frame " << frame << ", agent " << i;
            EXPECT_NEAR(agents[i]->GetGroundPosition().z, seenByTheFirst[i].z, 1e-4f) << "frame " << frame << ", agent " << i;
        }
    }
    for (NavMeshAgent* agent : agents)
        DestroyObjectHighLevel(agent->GetGameObject());
}

TEST_F(NavMeshAgentTest, TheWriteBackFindsEachAgentsTransformAfterTheRegistryOrTheObjectChanged)
{
    LoadRoom();
    // Three agents written back once, then one change; a frame later each agent still in the crowd has its
    // own transform (moved away silently meanwhile) put back on its simulated ground point.
    struct Case
    {
        const char* name;
        std::function<void(std::vector<NavMeshAgent*>&)> change;
    } cases[] = {
        {"the first switched off (the last takes its place)", [](std::vector<NavMeshAgent*>& a) { a[0]->SetEnabled(false); }},
        {"the second switched off and on again (it goes last)",
         [](std::vector<NavMeshAgent*>& a) {
             a[1]->SetEnabled(false);
             // Switching off and on again makes the agent leave the crowd and join at the end, so
             // its place in the registry no longer matches the order of creation.
             a[1]->SetEnabled(true);
         }},
        {"the second's transform given way to a rect transform",
         [](std::vector<NavMeshAgent*>& a) {
             std::string error;
             // Afterwards the object's transform is a different component. TransformOf asks the
             // object each time, so the test itself never holds on to the old one.
             ASSERT_NE(nullptr, AddComponent(*a[1]->GetGameObject(), "RectTransform", &error)) << error;
         }},
        {"the third's transform put under a turned parent",
         [this](std::vector<NavMeshAgent*>& a) {
             GameObject& parent = CreateGameObject("Parent", "Transform", nullptr);
             m_Objects.push_back(parent.GetInstanceID());
             Transform& p = *parent.QueryComponent<Transform>();
             p.SetPosition(Vector3f(1, 0, 1));
             // The parent is both moved and turned, so local and world coordinates differ; a world
             // position stored as a local one would miss the ground point.
             p.SetRotation(Quaternionf(0, 0.6f, 0, 0.8f));
             ASSERT_TRUE(TransformOf(*a[2]).SetParent(&p));
         }},
    };
    for (const Case& c : cases)
    {
        std::vector<NavMeshAgent*> agents;
        for (int i = 0; i < 3; ++i)
        {
            agents.push_back(&NewAgent(Vector3f(2.0f + 3.0f * (float)i, 0, 5)));
            ASSERT_TRUE(agents.back()->InCrowdSystem());
        }
        Manager().Update();
        c.change(agents);
        // Without this shift a write-back that was skipped would go unnoticed, because the
        // transforms would already be in the right place.
        for (NavMeshAgent* agent : agents)
            TransformOf(*agent).SetPositionWithoutNotification(TransformOf(*agent).GetPosition() + Vector3f(0.5f, 0, 0.5f));
        Manager().Update();
        for (size_t i = 0; i < agents.size(); ++i)
        {
            // The agent that was switched off has no simulated point any more and is not written
            // back, so there is nothing to compare.
            if (!agents[i]->InCrowdSystem())
                continue;
            const Vector3f ground = agents[i]->GetGroundPosition();
            const Vector3f at = TransformOf(*agents[i]).GetPosition();
            EXPECT_NEAR(ground.x, at.x, 1e-4f) << c.name << ", agent " << i;
            EXPECT_NEAR(ground.z, at.z, 1e-4f) << c.name << ", agent " << i;
            // Transform and ground point could also agree at a wrong place, for example if the
            // silent shift of 0.5 had been taken over by the agent. The start position rules that
            // out.
            EXPECT_NEAR(2.0f + 3.0f * (float)i, at.x, 0.1f) << c.name << ", agent " << i;
        }
        for (NavMeshAgent* agent : agents)
            DestroyObjectHighLevel(agent->GetGameObject());
    }
}

TEST_F(NavMeshAgentTest, TheCrowdSeesTheScaledSize)
{
    LoadRoom();
    // The radius goes by the larger of |x| and |z| and the height by |y|. With radius 0.5 and
    // height 2, the scale (2, 1, 3) gives 0.5 × 3 = 1.5 and 2 × 1 = 2. A zero scale ends at the
    // floor of 1e-5 and not at 0, and a negative one counts by its size.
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
    // Each entry calls a setter and reads back what was kept, either through the getter or from
    // the parameters in the crowd. Too large a value stops at the upper limit, a radius below zero
    // becomes 1e-5, and a speed that is not a number becomes 0.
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
    // The entries run in order on the same agent, so an earlier setting is still in force when a
    // later one is checked.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        cases[i].set();
        EXPECT_TRUE(cases[i].check()) << i;
    }
}

namespace
{
// Obstacle records as versions 1 and 2 stored them.
struct Version1Obstacle
{
    // Names and order of the fields make up the stored layout: the reader matches an old record by
    // them, so they have to stay as they are even when the real class changes.
    PPtr<GameObject> m_GameObject;
    uint8_t m_Enabled = 1;
    float m_Radius = 0.4f;
    float m_Height = 2.0f;
    float m_MoveThreshold = 0.3f;
    bool m_Carve = true;

    // Gives the name of the real class, so that the record's type tree describes a NavMeshObstacle
    // and not this helper.
    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The one-byte flag is padded before the floats that follow. The same call shapes both the
        // type tree and the bytes, which keeps the two in step.
        transfer.Align();
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
        transfer.Transfer(m_Carve, "m_Carve");
        transfer.Align();
    }
};

// Version 2 stores a shape and a size in place of radius and height, and has no carving fields, so
// the reader has to supply those itself.
struct Version2Obstacle
{
    PPtr<GameObject> m_GameObject;
    uint8_t m_Enabled = 1;
    int32_t m_Shape = 0;
    // Three different figures, so that a mix-up of axes or a missing halving shows in the extents.
    Vector3f m_Size = Vector3f(1, 4, 3);

    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Shape, "m_Shape");
        transfer.Transfer(m_Size, "m_Size");
    }
};

// Writes a record in its old layout and reads it into a present-day obstacle. The type tree is
// generated from the same struct as the bytes, which lets the reader find fields by name and
// convert them.
template<class Stored>
void ReadStored(Stored& stored, NavMeshObstacle& into)
{
    TypeTree tree;
    GenerateTypeTreeForValue(stored, "Base", tree, kNoTransferInstructionFlags);
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    stored.Transfer(write);
    // Completes the cached writer, so that bytes holds the whole record before it is read.
    write.GetCachedWriter().CompleteWriting();
    TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, into);
}
} // namespace

// Adds helpers for obstacles to the agent fixture. Playing is on by default, which is why a cut
// needs both calls of CarvePass, in that order, before it can be seen in the mesh.
class NavMeshObstacleTest : public NavMeshAgentTest
{
protected:
    // One carving pass while playing: cut after the scripts, applied by the next frame's first hook.
    void CarvePass()
    {
        Manager().UpdatePostScript();
        Manager().Update();
    }
    // As with NewAgent, the object is put in its place before the component is added.
    NavMeshObstacle& NewObstacle(const Vector3f& at)
    {
        GameObject& go = CreateGameObject("Obstacle", "Transform", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        go.QueryComponent<Transform>()->SetPosition(at);
        std::string error;
        AddComponent(go, "NavMeshObstacle", &error);
        return *go.QueryComponent<NavMeshObstacle>();
    }
    // Produces an obstacle without a game object, enough to read a record into. Its id is recorded
    // so that Stop can deal with it, since TearDown itself destroys game objects only.
    NavMeshObstacle* NewFree()
    {
        NavMeshObstacle* o = static_cast<NavMeshObstacle*>(
            Object::Produce(NavMeshObstacle::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(o->GetInstanceID());
        return o;
    }
};

TEST_F(NavMeshObstacleTest, OldRecordsSettersAndShapes)
{
    NavMeshObstacle* v1 = NewFree();
    Version1Obstacle stored1;
    ReadStored(stored1, *v1);
    EXPECT_EQ(NavMeshObstacle::kCapsule, v1->GetShape());
    // Radius 0.4 gives the extents in x and z, and height 2 is halved to 1. The centre moves up by
    // the same 1, so the capsule stands on the object's origin as the old record meant it.
    EXPECT_EQ(Vector3f(0.4f, 1.0f, 0.4f), v1->GetExtents());
    EXPECT_EQ(1.0f, v1->GetCenter().y);
    EXPECT_FALSE(v1->GetCarveOnlyStationary());
    EXPECT_TRUE(v1->GetCarving());

    // For the size (1, 4, 3) a capsule keeps x and z and halves the height, with its centre raised
    // by 2. A box halves all three and stays centred. An unknown shape ignores the size and gets
    // the default extents.
    struct V2Case
    {
        int shape;
        Vector3f extents;
        float centerY;
    } v2cases[] = {{0, Vector3f(1, 2, 3), 2.0f}, {1, Vector3f(0.5f, 2, 1.5f), 0.0f}, {7, Vector3f(0.5f, 1, 0.5f), 0.0f}};
    for (const V2Case& c : v2cases)
    {
        NavMeshObstacle* v2 = NewFree();
        Version2Obstacle stored2;
        stored2.m_Shape = c.shape;
        ReadStored(stored2, *v2);
        EXPECT_EQ(c.extents, v2->GetExtents()) << c.shape;
        EXPECT_EQ(c.centerY, v2->GetCenter().y) << c.shape;
        EXPECT_FALSE(v2->GetCarveOnlyStationary()) << c.shape;
        // The unknown shape survives reading and is turned into the capsule, 0, by this call.
        v2->CheckConsistency();
        EXPECT_EQ(c.shape == 1 ? 1 : 0, v2->GetShape()) << c.shape;
    }

    NavMeshObstacle& o = NewObstacle(Vector3f(5, 0, 5));
    o.SetHeight(3);
    EXPECT_EQ(1.5f, o.GetExtents().y);
    // A radius of 0 is raised to the smallest extent, so the capsule never becomes flat.
    o.SetRadius(0);
    EXPECT_EQ(1e-5f, o.GetExtents().x);
    EXPECT_EQ(1e-5f, o.GetExtents().z);
    o.SetExtents(Vector3f(-2, 2, 2) * 0.5f); // the script's size, halved, unclamped
    EXPECT_EQ(Vector3f(-1, 1, 1), o.GetExtents());
    // Replaces the negative extent left by the setter with the fitted size. No bounds function is
    // installed here, so the default half size of 0.5 results.
    o.FitExtents();
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), o.GetExtents());
    LogCapture log;
    o.SetShape(7);
    EXPECT_EQ(1u, LogCapture::Count("Unknown NavMeshObstacle shape"));
}

TEST_F(NavMeshObstacleTest, MovingAndStationaryFollowTheThresholdAndTheRest)
{
    NavMeshObstacle& o = NewObstacle(Vector3f(5, 0, 5));
    Transform& t = *o.GetGameObject()->QueryComponent<Transform>();
    o.UpdateState(); // fresh: snapshot
    EXPECT_EQ(1, o.GetChangeCount());
    EXPECT_FALSE(o.IsMoving());
    t.SetPosition(Vector3f(5.05f, 0, 5));
    o.UpdateState();
    EXPECT_FALSE(o.IsMoving()); // 0.05 is under the threshold
    // A step of at least 0.15 from any earlier place, above the threshold of 0.1.
    t.SetPosition(Vector3f(5.2f, 0, 5));
    o.UpdateState();
    EXPECT_TRUE(o.IsMoving());
    // Still frames at a thirtieth of a second: stationary once more than 0.5 s went by.
    int frames = 0;
    // The limit of 100 frames turns an obstacle that never comes to rest into a failed count and
    // not an endless loop.
    while (o.IsMoving() && frames < 100)
    {
        o.UpdateState();
        ++frames;
    }
    EXPECT_EQ(16, frames); // 15 frames make 0.5 s, which is not more than 0.5 s
    EXPECT_FALSE(o.IsMoving());

    // Turning in place counts as angle² × |scale|² (3) × |world extents|² (0.75) against 0.1²: 3° stays,
    // 20° moves, and a tiny box turns freely.
    struct Turn
    {
        float extent, degrees;
        bool moved;
    } turns[] = {{0.5f, 3.0f, false}, {0.5f, 20.0f, true}, {0.001f, 90.0f, false}};
    // Worked through: 3° is 0.0524 rad, and 0.0524² × 3 × 0.75 = 0.006, below 0.01. 20° is 0.349
    // rad and gives 0.27, above it. With extents of 0.001 even 90° gives about 0.00002.
    for (const Turn& turn : turns)
    {
        t.SetRotation(Quaternionf(0, 0, 0, 1));
        o.SetExtents(Vector3f(turn.extent, turn.extent, turn.extent));
        // Lets the obstacle settle with the new extents and no rotation, so that the turn below is
        // measured from a fresh resting state and not from the previous round.
        o.UpdateState();
        while (o.IsMoving())
            o.UpdateState();
        // A quaternion takes half the angle: degrees × π / 180, divided by 2.
        const float half = turn.degrees * 3.14159265f / 360.0f;
        t.SetRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
        EXPECT_EQ(turn.moved, o.HasMoved(0.1f)) << turn.extent << " " << turn.degrees;
    }
}

TEST_F(NavMeshObstacleTest, AvoidedObstaclesJoinTheCrowdAndAgentsWarnOnce)
{
    LoadRoom();
    NavMeshObstacle& o = NewObstacle(Vector3f(5, 0.5f, 5));
    // An obstacle enters the crowd in the pass after the scripts; handle -1 stands for an obstacle
    // that is not in it.
    Manager().UpdatePostScript();
    ASSERT_EQ(1u, Manager().GetObstacles().size());
    const int handle = Manager().GetObstacles()[0].crowdHandle;
    ASSERT_NE(-1, handle);
    EXPECT_EQ(DT_CROWD_OBSTACLE_BOX, Manager().GetCrowdSystem()->GetObstacle(handle)->shape);
    EXPECT_FLOAT_EQ(5.0f, Manager().GetCrowdSystem()->GetObstacle(handle)->pos[0]);
    // Carving and at rest: out of the crowd (its hole would stand in for it).
    o.SetCarveOnlyStationary(false);
    o.SetCarving(true);
    Manager().UpdatePostScript();
    EXPECT_EQ(-1, Manager().GetObstacles()[0].crowdHandle);

    LogCapture log;
    std::string error;
    // Both components now sit on one object and are active, which is what the warning is about.
    // Capturing began just before, so the count covers this step.
    AddComponent(*o.GetGameObject(), "NavMeshAgent", &error);
    EXPECT_EQ(1u, LogCapture::Count("NavMeshAgent and NavMeshObstacle components are active at the same time. "
                                    "This can lead to errorneous behavior."));
}

TEST_F(NavMeshObstacleTest, AnAgentSteersRoundAnObstacleInItsWay)
{
    LoadRoom();
    // The box stands exactly on the straight line from the agent's start to its destination, so an
    // agent that ignored it would pass through its centre.
    NewObstacle(Vector3f(5, 0.5f, 5)).SetExtents(Vector3f(0.5f, 0.5f, 0.5f));
    NavMeshAgent& agent = NewAgent(Vector3f(1, 0, 5));
    ASSERT_TRUE(agent.SetDestination(Vector3f(9, 0, 5)));
    float closest = 100;
    for (int frame = 0; frame < 200; ++frame)
    {
        Manager().Update();
        Manager().UpdatePostScript();
        const Vector3f at = agent.GetGroundPosition();
        // The larger of the two axis distances grows in squares round (5, 5), like the box itself.
        // An agent walking straight through would bring it down to about 0, and one just touching
        // the box would have 1.
        closest = std::min(closest, std::max(std::fabs(at.x - 5), std::fabs(at.z - 5)));
    }
    // The box's half size 0.5 plus the agent's radius 0.5, less a little for the pushes.
    EXPECT_GT(closest, 0.9f);
    EXPECT_NEAR(9.0f, agent.GetGroundPosition().x, 0.1f);
}

TEST_F(NavMeshObstacleTest, ACarvingObstacleAtRestCutsItsTileAndLeavingRestoresTheStoredBytes)
{
    // Two rooms side by side (tiles (0, 0) and (1, 0)).
    const int layer = Manager().LoadData(NewData(m_Objects, {W::SquareTile(0, 0), W::SquareTile(1, 0)}));
    ASSERT_NE(0, layer);
    const dtNavMesh& mesh = *Manager().GetInternalNavMesh();
    // The data pointers serve as identity: a tile that shows this pointer again uses the asset's
    // own bytes, while a carved tile points to a buffer of its own.
    const unsigned char* storedA = mesh.getTileAt(layer, 0, 0)->data;
    const unsigned char* storedB = mesh.getTileAt(layer, 1, 0)->data;
    // The reach of 0.1 keeps the search from finding the edge of the hole when it is asked about
    // the hole's centre.
    auto onMesh = [&](float x, float z) {
        NavMeshHit hit;
        return Manager().SamplePosition(&hit, Vector3f(x, 0, z), dtQueryFilter(), 0.1f);
    };
    ASSERT_TRUE(onMesh(5, 5));

    NavMeshObstacle& o = NewObstacle(Vector3f(5, 0.5f, 5));
    o.SetShape(NavMeshObstacle::kBox);
    o.SetExtents(Vector3f(0.5f, 0.5f, 0.5f));
    // Without this the obstacle would have to be stationary before it cuts, and the test would
    // need to wait for that.
    o.SetCarveOnlyStationary(false);
    o.SetCarving(true);
    Manager().UpdatePostScript();
    // While the world plays the cut lands with the next frame's first hook.
    EXPECT_EQ(storedA, mesh.getTileAt(layer, 0, 0)->data);
    Manager().Update();
    // Once its hole is in the mesh the obstacle is no longer avoided in the crowd as well.
    EXPECT_EQ(-1, Manager().GetObstacles()[0].crowdHandle);
    EXPECT_NE(storedA, mesh.getTileAt(layer, 0, 0)->data);
    EXPECT_EQ(storedB, mesh.getTileAt(layer, 1, 0)->data);
    EXPECT_FALSE(onMesh(5, 5));
    EXPECT_TRUE(onMesh(1, 1));
    // A path from one side of the hole to the other bends round it.
    NavMeshPath path;
    ASSERT_GT(Manager().CalculatePolygonPath(&path, Vector3f(3, 0, 5), Vector3f(7, 0, 5), dtQueryFilter()), 0);
    EXPECT_EQ(NavMeshPath::kPathComplete, path.GetStatus());
    Vector3f corners[16];
    const int n = Manager().CalculatePathCorners(corners, 16, path);
    // A straight path has two corners, its start and its end, so a third one shows that it bends.
    ASSERT_GT(n, 2);
    float widest = 0;
    for (int i = 0; i < n; ++i)
        widest = std::max(widest, std::fabs(corners[i].z - 5));
    EXPECT_GE(widest, 1.0f);  // round the box grown by the agent radius
    // A second pass without any change must keep this very buffer; carving again would replace it
    // with another.
    const unsigned char* carvedA = mesh.getTileAt(layer, 0, 0)->data;
    CarvePass();
    EXPECT_EQ(carvedA, mesh.getTileAt(layer, 0, 0)->data);  // nothing changed: not carved again

    // Moved into the other room: the first gets the asset's own bytes back, the second is cut.
    o.GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(15, 0.5f, 5));
    CarvePass();
    EXPECT_EQ(storedA, mesh.getTileAt(layer, 0, 0)->data);
    // One pass does both halves of the move: it has to treat the place the obstacle left as
    // changed as well as the place it went to.
    EXPECT_NE(storedB, mesh.getTileAt(layer, 1, 0)->data);
    EXPECT_TRUE(onMesh(5, 5));
    EXPECT_FALSE(onMesh(15, 5));

    // Carving off: the stored tile again and the obstacle back in the crowd.
    o.SetCarving(false);
    // Switching carving off also takes effect through a pass: the tile is restored and the
    // obstacle returns to the crowd.
    CarvePass();
    EXPECT_EQ(storedB, mesh.getTileAt(layer, 1, 0)->data);
    EXPECT_NE(-1, Manager().GetObstacles()[0].crowdHandle);
}

TEST_F(NavMeshObstacleTest, AnObstacleOnATileBorderCutsBothAndTheyStillLink)
{
    const int layer = Manager().LoadData(NewData(m_Objects, {W::SquareTile(0, 0), W::SquareTile(1, 0)}));
    ASSERT_NE(0, layer);
    const dtNavMesh& mesh = *Manager().GetInternalNavMesh();
    const unsigned char* stored[2] = {mesh.getTileAt(layer, 0, 0)->data, mesh.getTileAt(layer, 1, 0)->data};
    // Grown by 0.5, the hole covers x 9 to 11 and z 2.5 to 7.5, one unit into either tile.
    NavMeshObstacle& o = NewObstacle(Vector3f(10, 0.5f, 5));
    o.SetShape(NavMeshObstacle::kBox);
    o.SetExtents(Vector3f(0.5f, 0.5f, 2));
    o.SetCarveOnlyStationary(false);
    o.SetCarving(true);
    CarvePass();
    EXPECT_NE(stored[0], mesh.getTileAt(layer, 0, 0)->data);
    EXPECT_NE(stored[1], mesh.getTileAt(layer, 1, 0)->data);
    NavMeshHit hit;
    // x = 10.2 lies in the second tile's part of the hole, so this shows that the neighbour was
    // cut too and not just the tile that holds the first half.
    EXPECT_FALSE(Manager().SamplePosition(&hit, Vector3f(10.2f, 0, 5), dtQueryFilter(), 0.1f));
    // The pieces beside the hole on either side keep their border edges: a path crosses below it.
    NavMeshPath path;
    ASSERT_GT(Manager().CalculatePolygonPath(&path, Vector3f(8, 0, 5), Vector3f(12, 0, 5), dtQueryFilter()), 0);
    EXPECT_EQ(NavMeshPath::kPathComplete, path.GetStatus());
    Vector3f corners[16];
    const int n = Manager().CalculatePathCorners(corners, 16, path);
    ASSERT_GT(n, 2);
    float widest = 0;
    for (int i = 0; i < n; ++i)
        widest = std::max(widest, std::fabs(corners[i].z - 5));
    // The hole reaches 2.5 away from z = 5, so a path that got across the border must have gone at
    // least 2 aside.
    EXPECT_GE(widest, 2.0f);
}

TEST_F(NavMeshObstacleTest, ACarvingPassCutsOnlyTilesUnderAChangeAndItsBytesIgnoreSlotOrder)
{
    const int layer = Manager().LoadData(NewData(m_Objects, {W::SquareTile(0, 0), W::SquareTile(1, 0)}));
    ASSERT_NE(0, layer);
    // Loading marks the new layer for carving, so obstacles that were there before the mesh get
    // their chance to cut it.
    EXPECT_EQ(1u, Manager().GetCarvingSystem()->GetDirtyLayers().count(layer));
    const dtNavMesh& mesh = *Manager().GetInternalNavMesh();
    const unsigned char* storedA = mesh.getTileAt(layer, 0, 0)->data;
    const unsigned char* storedB = mesh.getTileAt(layer, 1, 0)->data;
    NavMeshObstacle& a = NewObstacle(Vector3f(4, 0.5f, 5));
    NavMeshObstacle& b = NewObstacle(Vector3f(6, 0.5f, 3));
    // Different extents make the two obstacles distinguishable, so the order in which they are cut
    // could show in the bytes. Both holes stay inside the first tile.
    b.SetExtents(Vector3f(0.3f, 0.5f, 0.8f));

    // Added and removed before a pass: only an empty box is left behind, which meets no tile.
    {
        // A carving system of the test's own, separate from the manager's, lets the test run the
        // stages one at a time.
        NavMeshCarving carving(Manager());
        int handle = -1;
        carving.AddObstacle(a, handle);
        EXPECT_EQ(0, handle);
        carving.RemoveObstacle(handle);
        EXPECT_EQ(-1, handle);
        carving.PrepareCarving();
        EXPECT_TRUE(carving.GetCarveEntries().empty());
        EXPECT_TRUE(carving.GetDirtyBounds().empty());
    }

    // Both obstacles stand on the first tile only; whichever slots they hold, its bytes are the same.
    auto carvedWith = [&](NavMeshObstacle& first, NavMeshObstacle& second) {
        // A new system for each call starts with empty slots, so the first argument takes the
        // first slot and the second the next.
        NavMeshCarving carving(Manager());
        int handles[2] = {-1, -1};
        carving.AddObstacle(first, handles[0]);
        carving.AddObstacle(second, handles[1]);
        carving.PrepareCarving();
        // One entry stands for one tile to cut: two obstacles over the same tile share it, and the
        // second tile gets none.
        EXPECT_EQ(1u, carving.GetCarveEntries().size());
        carving.Carve();
        // Prepare collects the tiles, Carve works out the new bytes, and this step puts them into
        // the mesh and empties the list.
        carving.ApplyCarveResults();
        EXPECT_TRUE(carving.GetCarveEntries().empty());
        EXPECT_EQ(storedB, mesh.getTileAt(layer, 1, 0)->data);
        const dtMeshTile* tile = mesh.getTileAt(layer, 0, 0);
        EXPECT_NE(storedA, tile->data);
        // Returns a copy, because the next pass replaces the tile's buffer.
        return std::vector<unsigned char>(tile->data, tile->data + tile->dataSize);
    };
    const std::vector<unsigned char> ab = carvedWith(a, b);
    // The second run begins while the tile still holds the first run's cut, so equal bytes also
    // show that a pass does not depend on what an earlier one left in the mesh.
    EXPECT_EQ(ab, carvedWith(b, a));

    // Outside play the manager's pass is applied at once.
    SetIsWorldPlaying(false);
    // Puts the asset's bytes back, so that the check below can only pass through a new cut by the
    // manager. Just a has carving switched on for it.
    Manager().RestoreTileAt(layer, 0, 0);
    a.SetCarveOnlyStationary(false);
    a.SetCarving(true);
    // No Update follows, unlike in CarvePass: the cut must be in the mesh as soon as this returns.
    Manager().UpdatePostScript();
    EXPECT_NE(storedA, mesh.getTileAt(layer, 0, 0)->data);
    EXPECT_EQ(storedB, mesh.getTileAt(layer, 1, 0)->data);
    EXPECT_TRUE(Manager().GetCarvingSystem()->GetDirtyLayers().empty());
}

TEST_F(NavMeshObstacleTest, AWalkingAgentGoesRoundAHoleCutUnderWay)
{
    LoadRoom();
    NavMeshAgent& agent = NewAgent(Vector3f(1, 0, 5));
    ASSERT_TRUE(agent.SetDestination(Vector3f(9, 0, 5)));
    // Five frames set the agent in motion along a path computed on the uncut tile.
    for (int frame = 0; frame < 5; ++frame)
    {
        Manager().Update();
        Manager().UpdatePostScript();
    }
    // The tile the agent walks on is replaced while its path runs through it.
    NavMeshObstacle& o = NewObstacle(Vector3f(5, 0.5f, 5));
    o.SetExtents(Vector3f(0.5f, 0.5f, 0.5f));
    o.SetCarveOnlyStationary(false);
    o.SetCarving(true);
    float closest = 100;
    for (int frame = 0; frame < 300; ++frame)
    {
        Manager().Update();
        Manager().UpdatePostScript();
        const Vector3f at = agent.GetGroundPosition();
        closest = std::min(closest, std::max(std::fabs(at.x - 5), std::fabs(at.z - 5)));
    }
    // With handle -1 the crowd does not steer round the obstacle, so the distance checked next is
    // owed to the new path round the hole.
    EXPECT_EQ(-1, Manager().GetObstacles()[0].crowdHandle);  // cut, not avoided
    EXPECT_GT(closest, 0.9f);
    EXPECT_NEAR(9.0f, agent.GetGroundPosition().x, 0.1f);
    // The agent must also be back on the line z = 5, having ended the detour and not stopped
    // beside the hole.
    EXPECT_NEAR(5.0f, agent.GetGroundPosition().z, 0.1f);
}

namespace
{
// The local box the fitting tests hand out, as the renderers would; an empty one stands for none.
AABB gFittingBox;
bool gFittingHasBox = false;
// Stands in for the bounds function. Without a box it returns false and leaves out untouched, so
// the caller must not read it in that case.
bool FittingBox(GameObject&, AABB* out)
{
    if (gFittingHasBox)
        *out = gFittingBox;
    return gFittingHasBox;
}
} // namespace

TEST_F(NavMeshObstacleTest, ResetFitsAgentsAndObstaclesToTheObjectsLocalBox)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For the agent the figures follow the box's upper corner, centre plus extent: (0.4, 0.9, 0.5)
    // in the "a box" case gives radius 0.5, the larger of x and z, offset 0.9 and height 1.8. The
    // obstacle takes centre and extents rounded to thousandths, as 0.2506 to 0.251, and a capsule
    // uses the larger of x and z for both. A value that is not a number falls back to the
    // defaults.
    struct Case
    {
        const char* name;
        bool installed, hasBox;
        Vector3f center, extent;
        // The agent's radius, height and base offset.
        float radius, height, offset;
        // The box obstacle's centre and extents, the capsule's extents.
        Vector3f boxCenter, boxExtents, capsuleExtents;
    } cases[] = {
        {"no function", false, true, Vector3f(0, 1, 0), Vector3f(2, 2, 2), 0.5f, 2.0f, 0.0f, Vector3f(0, 0, 0),
         Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 1, 0.5f)},
        {"no box", true, false, Vector3f(0, 1, 0), Vector3f(2, 2, 2), 0.5f, 2.0f, 0.0f, Vector3f(0, 0, 0),
         Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 1, 0.5f)},
        {"a box", true, true, Vector3f(0.1f, 0.5f, -0.2f), Vector3f(0.3f, 0.4f, 0.7f), 0.5f, 1.8f, 0.9f,
         Vector3f(0.1f, 0.5f, -0.2f), Vector3f(0.3f, 0.4f, 0.7f), Vector3f(0.7f, 0.4f, 0.7f)},
        {"noisy", true, true, Vector3f(0.00049f, 1.0004f, 0), Vector3f(0.2506f, 1, 0.1f), 0.25109f, 4.0008f,
         2.0004f, Vector3f(0, 1, 0), Vector3f(0.251f, 1, 0.1f), Vector3f(0.251f, 1, 0.251f)},
        {"not a number", true, true, Vector3f(0, nan, 0), Vector3f(1, 1, 1), 0.5f, 2.0f, 0.0f, Vector3f(0, 0, 0),
         Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 1, 0.5f)},
    };
    for (const Case& c : cases)
    {
        SetNavMeshLocalBoundsFunction(c.installed ? &FittingBox : nullptr);
        gFittingBox = AABB(c.center, c.extent);
        gFittingHasBox = c.hasBox;
        NavMeshAgent& agent = NewAgent(Vector3f(50, 0, 50));
        // These three values differ from every expected result, so a field that SmartReset left
        // alone would be noticed.
        agent.SetRadius(3);
        agent.SetHeight(7);
        agent.SetBaseOffset(-1);
        agent.SmartReset();
        EXPECT_NEAR(c.radius, agent.GetRadius(), 1e-6f) << c.name;
        EXPECT_NEAR(c.height, agent.GetHeight(), 1e-6f) << c.name;
        EXPECT_NEAR(c.offset, agent.GetBaseOffset(), 1e-6f) << c.name;

        NavMeshObstacle& box = NewObstacle(Vector3f(50, 0, 50));
        box.SetShape(NavMeshObstacle::kBox);
        // The centre is moved off so that the reset has to bring it back, also in the cases that
        // end with the defaults.
        box.SetCenter(Vector3f(9, 9, 9));
        box.SmartReset();
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(c.boxCenter[k], box.GetCenter()[k], 1e-6f) << c.name << " " << k;
            EXPECT_NEAR(c.boxExtents[k], box.GetExtents()[k], 1e-6f) << c.name << " " << k;
        }
        // Changing the shape fits the extents anew and does not convert the box's: without a box
        // to fit, the y extent goes from 0.5 for the box to 1 for the capsule.
        box.SetShape(NavMeshObstacle::kCapsule);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c.capsuleExtents[k], box.GetExtents()[k], 1e-6f) << c.name << " " << k;
    }
    SetNavMeshLocalBoundsFunction(nullptr);
}
