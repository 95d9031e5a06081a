// The renderer scene: membership through the renderers' update pass, removals (moved last node,
// static slots, deferral while cameras render), visibility notifications across cameras and
// frames, bounds refresh and the static range built from occlusion data.
#include <gtest/gtest.h>

#include "RendererTestSupport.h"
#include "Runtime/Camera/Culling/CullingParameters.h"

using namespace RendererTestSupport;

namespace RendererSceneTestsSupport
{
class RendererSceneTest : public RendererTest
{
protected:
    RendererScene& Scene() { return GetRendererScene(); }

    // What one camera saw: dynamic-list positions (node index minus the static count).
    void CameraSaw(std::initializer_list<int> staticIndices, std::initializer_list<int> dynamicIndices)
    {
        IndexList lists[kVisibleListCount];
        std::vector<int32_t> storage[2] = {std::vector<int32_t>(staticIndices), std::vector<int32_t>(dynamicIndices)};
        for (int i = 0; i < 2; ++i)
        {
            lists[i].indices = storage[i].data();
            lists[i].size = (int32_t)storage[i].size();
            lists[i].reservedSize = lists[i].size;
        }
        Scene().SceneAfterCullingOutputReady(lists, nullptr);
    }

    std::vector<HeardMessage> Heard(const char* message)
    {
        std::vector<HeardMessage> out;
        for (const HeardMessage& m : HeardMessages())
            if (m.message == message)
                out.push_back(m);
        return out;
    }
};
} // namespace RendererSceneTestsSupport
using namespace RendererSceneTestsSupport;

TEST_F(RendererSceneTest, EnablingJoinsAtTheNextUpdatePassAndDisablingLeavesAtOnce)
{
    TestRenderer& r = NewRenderer("r", Vector3f(3, 0, 0));
    EXPECT_EQ(-1, r.GetSceneHandle());
    EXPECT_TRUE(r.IsInPendingUpdateList());
    Renderer::UpdateAllRenderersInternal(true);
    ASSERT_EQ(0, r.GetSceneHandle());
    EXPECT_FALSE(r.IsInPendingUpdateList());
    // The node carries the world box and the layer.
    EXPECT_EQ(Vector3f(3, 0, 0), Scene().GetRendererAABB(0).GetCenter());
    EXPECT_EQ(static_cast<BaseRenderer*>(&r), Scene().GetRendererNode(0).renderer);

    r.SetEnabled(false);
    EXPECT_EQ(-1, r.GetSceneHandle());
    EXPECT_EQ(0, Scene().GetNodeCount());
    r.SetEnabled(true);
    EXPECT_EQ(-1, r.GetSceneHandle());
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_EQ(0, r.GetSceneHandle());
}

TEST_F(RendererSceneTest, RemovingMovesTheLastNodeIntoTheSlotAndTellsItsRenderer)
{
    TestRenderer& a = SceneRenderer("a", Vector3f(1, 0, 0));
    TestRenderer& b = SceneRenderer("b", Vector3f(2, 0, 0));
    TestRenderer& c = SceneRenderer("c", Vector3f(3, 0, 0));
    ASSERT_EQ(3, Scene().GetNodeCount());

    b.SetEnabled(false);
    EXPECT_EQ(2, Scene().GetNodeCount());
    EXPECT_EQ(1, c.GetSceneHandle());
    EXPECT_EQ(static_cast<BaseRenderer*>(&c), Scene().GetRendererNode(1).renderer);
    EXPECT_EQ(Vector3f(3, 0, 0), Scene().GetRendererAABB(1).GetCenter());

    // The last node leaves without moving anything.
    c.SetEnabled(false);
    EXPECT_EQ(1, Scene().GetNodeCount());
    EXPECT_EQ(0, a.GetSceneHandle());

    LogCapture log;
    EXPECT_EQ(nullptr, Scene().RemoveRenderer(5));
    EXPECT_EQ(nullptr, Scene().RemoveRenderer(-1));
    EXPECT_EQ(2u, log.Count("Invalid SceneHandle"));
    EXPECT_EQ(1, Scene().GetNodeCount());
}

TEST_F(RendererSceneTest, RemovalsWhileRenderingApplyAtTheEndHigherHandleFirst)
{
    TestRenderer* r[4] = {&SceneRenderer("r0"), &SceneRenderer("r1"), &SceneRenderer("r2"), &SceneRenderer("r3")};
    TestRenderer& late = NewRenderer("late");

    LogCapture log;
    Scene().SetPreventAddRemoveRenderer(true);
    r[1]->SetEnabled(false);
    r[3]->SetEnabled(false);
    // Nodes stay in place while cameras render, but culling treats them as gone.
    EXPECT_EQ(4, Scene().GetNodeCount());
    EXPECT_TRUE(Scene().GetRendererNode(1).disable);
    EXPECT_TRUE(Scene().GetRendererNode(3).disable);
    EXPECT_FALSE(Scene().GetRendererNode(2).disable);
    // Adding is refused, naming the game object.
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_EQ(-1, late.GetSceneHandle());
    EXPECT_EQ(1u, log.Count("Enabling or adding a Renderer during rendering; this is not allowed. Renderer 'late' "
                            "will not be added."));
    Scene().SetPreventAddRemoveRenderer(false);

    Scene().EndCameraRender();
    ASSERT_EQ(2, Scene().GetNodeCount());
    EXPECT_EQ(static_cast<BaseRenderer*>(r[0]), Scene().GetRendererNode(0).renderer);
    EXPECT_EQ(static_cast<BaseRenderer*>(r[2]), Scene().GetRendererNode(1).renderer);
    EXPECT_EQ(1, r[2]->GetSceneHandle());
    EXPECT_EQ(0u, log.Count("Invalid SceneHandle"));
    // The refused renderer stays out until it is queued again.
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_EQ(-1, late.GetSceneHandle());
    late.SetEnabled(false);
    late.SetEnabled(true);
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_EQ(2, late.GetSceneHandle());
}

// A removal after the script walk but before the camera's render ends (OnPostRender,
// OnRenderObject) waits as well: moving the last node, itself waiting and its renderer possibly
// destroyed, would tell that renderer and leave the waiting handle naming another node.
TEST_F(RendererSceneTest, RemovalsAfterTheWalkWaitWhileEarlierOnesDo)
{
    TestRenderer* r[4] = {&SceneRenderer("r0"), &SceneRenderer("r1"), &SceneRenderer("r2"), &SceneRenderer("r3")};
    Scene().SetPreventAddRemoveRenderer(true);
    r[3]->SetEnabled(false);
    Scene().SetPreventAddRemoveRenderer(false);
    // The last node still waits; taking r1 away now would move it into slot 1.
    r[1]->SetEnabled(false);
    EXPECT_EQ(4, Scene().GetNodeCount());
    EXPECT_TRUE(Scene().GetRendererNode(1).disable);
    EXPECT_TRUE(Scene().GetRendererNode(3).disable);
    EXPECT_EQ(-1, r[3]->GetSceneHandle()) << "a waiting renderer hears of no new slot";
    Scene().EndCameraRender();
    ASSERT_EQ(2, Scene().GetNodeCount());
    EXPECT_EQ(static_cast<BaseRenderer*>(r[0]), Scene().GetRendererNode(0).renderer);
    EXPECT_EQ(static_cast<BaseRenderer*>(r[2]), Scene().GetRendererNode(1).renderer);
    EXPECT_EQ(1, r[2]->GetSceneHandle());
    EXPECT_EQ(-1, r[1]->GetSceneHandle());
    EXPECT_EQ(-1, r[3]->GetSceneHandle());
    // With nothing waiting a removal is at once again.
    r[0]->SetEnabled(false);
    EXPECT_EQ(1, Scene().GetNodeCount());
    EXPECT_EQ(0, r[2]->GetSceneHandle());
}

TEST_F(RendererSceneTest, BecameVisibleOncePerVisibilityStartAndInvisibleAtTheNextFrame)
{
    SceneRenderer("a");
    SceneRenderer("b");
    // Frame 1: two cameras see a, one of them also b.
    CameraSaw({}, {0});
    CameraSaw({}, {0, 1});
    EXPECT_EQ((std::vector<HeardMessage>{{"a", "OnBecameVisible"}, {"b", "OnBecameVisible"}}), HeardMessages());
    HeardMessages().clear();
    // Frame 2: only a is seen; b hears of it once, before the cameras render.
    Scene().NotifyInvisible();
    EXPECT_TRUE(HeardMessages().empty());
    CameraSaw({}, {0});
    EXPECT_TRUE(HeardMessages().empty());
    Scene().NotifyInvisible();
    EXPECT_EQ((std::vector<HeardMessage>{{"b", "OnBecameInvisible"}}), HeardMessages());
    HeardMessages().clear();
    // Frame 3: nobody is seen.
    Scene().NotifyInvisible();
    EXPECT_EQ((std::vector<HeardMessage>{{"a", "OnBecameInvisible"}}), HeardMessages());
    HeardMessages().clear();
    Scene().NotifyInvisible();
    EXPECT_TRUE(HeardMessages().empty());
}

TEST_F(RendererSceneTest, DisablingAVisibleRendererSendsBecameInvisibleOnce)
{
    TestRenderer& r = SceneRenderer("r");
    CameraSaw({}, {0});
    ASSERT_TRUE(r.IsVisibleInScene());
    HeardMessages().clear();
    r.SetEnabled(false);
    EXPECT_FALSE(r.IsVisibleInScene());
    EXPECT_EQ((std::vector<HeardMessage>{{"r", "OnBecameInvisible"}}), HeardMessages());
    // An invisible renderer leaves silently.
    r.SetEnabled(true);
    Renderer::UpdateAllRenderersInternal(true);
    HeardMessages().clear();
    r.SetEnabled(false);
    EXPECT_TRUE(HeardMessages().empty());
}

TEST_F(RendererSceneTest, ScriptsDisablingRenderersFromTheirInvisibleMessageDoNotDisturbTheWalk)
{
    TestRenderer* r[3] = {&SceneRenderer("r0"), &SceneRenderer("r1"), &SceneRenderer("r2")};
    CameraSaw({}, {0, 1, 2});
    Scene().NotifyInvisible();
    HeardMessages().clear();
    static TestRenderer* s_Renderers[3];
    for (int i = 0; i < 3; ++i)
        s_Renderers[i] = r[i];
    // r0's script disables r0 and r2 while the walk is at r0.
    NotificationRecorder::s_OnMessage = [](NotificationRecorder& recorder, const std::string& message) {
        if (message == "OnBecameInvisible" && std::string(recorder.GetName()) == "r0")
        {
            s_Renderers[0]->SetEnabled(false);
            s_Renderers[2]->SetEnabled(false);
        }
    };
    Scene().NotifyInvisible();
    NotificationRecorder::s_OnMessage = nullptr;
    // Each hears of it once (r2 when it was disabled); the removals are applied after the walk.
    std::vector<std::string> names;
    for (const HeardMessage& m : Heard("OnBecameInvisible"))
        names.push_back(m.object);
    EXPECT_EQ((std::vector<std::string>{"r0", "r2", "r1"}), names);
    ASSERT_EQ(1, Scene().GetNodeCount());
    EXPECT_EQ(0, r[1]->GetSceneHandle());
}

TEST_F(RendererSceneTest, MovedBoundsAreRecomputedBeforeCulling)
{
    TestRenderer& a = SceneRenderer("a");
    TestRenderer& b = SceneRenderer("b");
    a.SetLocalBounds(AABB(Vector3f(0, 2, 0), Vector3f(1, 1, 1)));
    b.GetTransform().SetPosition(Vector3f(0, 0, 5));
    EXPECT_EQ(2u, Scene().GetDirtyRendererBounds().size());
    EXPECT_TRUE(Scene().GetRendererNode(0).dirtyAABB);
    // Removing a moves b (still dirty) into slot 0: its new handle is queued too.
    a.SetEnabled(false);
    Scene().RecalculateDirtyBounds();
    EXPECT_TRUE(Scene().GetDirtyRendererBounds().empty());
    EXPECT_FALSE(Scene().GetRendererNode(0).dirtyAABB);
    EXPECT_EQ(Vector3f(0, 0, 5), Scene().GetRendererAABB(0).GetCenter());
}

TEST_F(RendererSceneTest, TheStaticRangeHasOneNodePerOcclusionObjectAtItsOwnIndex)
{
    TestRenderer& a = SceneRenderer("a", Vector3f(1, 0, 0));
    TestRenderer& b = SceneRenderer("b", Vector3f(2, 0, 0));
    TestRenderer& c = SceneRenderer("c", Vector3f(3, 0, 0));
    TestRenderer& outside = NewRenderer("outside");
    outside.SetEnabled(false); // never enters the scene
    // The baked renderer array: c, a destroyed object, outside, b, a.
    dynamic_array<int> pvsObjects;
    for (int id : {c.GetInstanceID(), 999999, outside.GetInstanceID(), b.GetInstanceID(), a.GetInstanceID()})
        pvsObjects.push_back(id);
    // Objects name entries 4 (a), 0 (c), 1 (gone), 7 (past the end), 4 again (a, already placed) and 2.
    dynamic_array<int> userIDs;
    for (int id : {4, 0, 1, 7, 4, 2})
        userIDs.push_back(id);
    Scene().BuildStaticRange(userIDs, pvsObjects);

    ASSERT_EQ(6, Scene().GetStaticObjectCount());
    ASSERT_EQ(7, Scene().GetNodeCount()); // 2 renderers in the static range, 4 placeholders, b dynamic
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i, Scene().GetRendererNode(i).pvsHandle) << i;
    EXPECT_EQ(0, a.GetSceneHandle());
    EXPECT_EQ(1, c.GetSceneHandle());
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(nullptr, Scene().GetRendererNode(i).renderer) << i;
    EXPECT_EQ(6, b.GetSceneHandle());
    EXPECT_EQ(1, Scene().GetDynamicObjectCount());
    EXPECT_EQ(static_cast<BaseRenderer*>(&b), Scene().GetDynamicSceneNodes()[0].renderer);
    EXPECT_EQ(Vector3f(3, 0, 0), Scene().GetStaticBoundingBoxes()[1].GetCenter());

    // A static node's removal keeps its slot; coming back puts it in the dynamic range.
    c.SetEnabled(false);
    EXPECT_EQ(7, Scene().GetNodeCount());
    EXPECT_EQ(nullptr, Scene().GetRendererNode(1).renderer);
    EXPECT_EQ(1, Scene().GetRendererNode(1).pvsHandle);
    c.SetEnabled(true);
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_EQ(7, c.GetSceneHandle());

    // Dropping the occlusion data makes every node dynamic and removes the placeholders.
    Scene().CleanupPVSAndRequestRebuild();
    EXPECT_TRUE(Scene().IsStaticPVSRebuildRequested());
    EXPECT_EQ(0, Scene().GetStaticObjectCount());
    ASSERT_EQ(3, Scene().GetNodeCount());
    for (TestRenderer* r : {&a, &b, &c})
    {
        ASSERT_GE(r->GetSceneHandle(), 0);
        EXPECT_EQ(static_cast<BaseRenderer*>(r), Scene().GetRendererNode(r->GetSceneHandle()).renderer);
        EXPECT_EQ(-1, Scene().GetRendererNode(r->GetSceneHandle()).pvsHandle);
    }
    // The next camera rebuilds; a scene without occlusion data keeps a static count of 0.
    Scene().BeginCameraRender();
    EXPECT_FALSE(Scene().IsStaticPVSRebuildRequested());
    EXPECT_EQ(0, Scene().GetStaticObjectCount());
}

// Removals deferred while cameras walk (the off-screen ones have no camera end of their own) name
// nodes by handle: dropping or rebuilding the static range moves nodes, so the removals go first.
TEST_F(RendererSceneTest, RemovalsStillDeferredGoBeforeTheStaticRangeMovesTheNodes)
{
    TestRenderer& a = SceneRenderer("a", Vector3f(1, 0, 0));
    TestRenderer& b = SceneRenderer("b", Vector3f(2, 0, 0));
    TestRenderer& c = SceneRenderer("c", Vector3f(3, 0, 0));
    TestRenderer& d = SceneRenderer("d", Vector3f(4, 0, 0));
    dynamic_array<int> pvsObjects;
    for (int id : {a.GetInstanceID(), 999999})
        pvsObjects.push_back(id);
    dynamic_array<int> userIDs;
    for (int id : {0, 1})
        userIDs.push_back(id);
    Scene().BuildStaticRange(userIDs, pvsObjects);
    ASSERT_EQ(5, Scene().GetNodeCount());
    ASSERT_EQ(4, b.GetSceneHandle()) << "the placeholder took b's slot";

    LogCapture log;
    Scene().SetPreventAddRemoveRenderer(true);
    b.SetEnabled(false);
    Scene().SetPreventAddRemoveRenderer(false);
    Scene().CleanupUmbra();
    Scene().EndCameraRender();
    EXPECT_EQ(0u, log.Count("Invalid SceneHandle"));
    ASSERT_EQ(3, Scene().GetNodeCount());
    for (TestRenderer* r : {&a, &c, &d})
    {
        ASSERT_GE(r->GetSceneHandle(), 0);
        EXPECT_EQ(static_cast<BaseRenderer*>(r), Scene().GetRendererNode(r->GetSceneHandle()).renderer);
        EXPECT_FALSE(Scene().GetRendererNode(r->GetSceneHandle()).disable);
    }
    for (int i = 0; i < Scene().GetNodeCount(); ++i)
        EXPECT_NE(static_cast<BaseRenderer*>(&b), Scene().GetRendererNode(i).renderer) << i;
}

TEST_F(RendererSceneTest, StaticVisibilityMarksTheStaticSlotAndDynamicTheOffsetOne)
{
    TestRenderer& a = SceneRenderer("a");
    TestRenderer& b = SceneRenderer("b");
    dynamic_array<int> pvsObjects;
    pvsObjects.push_back(b.GetInstanceID());
    dynamic_array<int> userIDs;
    userIDs.push_back(0);
    Scene().BuildStaticRange(userIDs, pvsObjects);
    ASSERT_EQ(0, b.GetSceneHandle());
    ASSERT_EQ(1, a.GetSceneHandle());
    CameraSaw({0}, {});
    EXPECT_EQ((std::vector<HeardMessage>{{"b", "OnBecameVisible"}}), HeardMessages());
    HeardMessages().clear();
    CameraSaw({}, {0});
    EXPECT_EQ((std::vector<HeardMessage>{{"a", "OnBecameVisible"}}), HeardMessages());
}

TEST_F(RendererSceneTest, ARendererQueuedAgainDuringThePassWaitsForTheNextFullPass)
{
    TestRenderer& a = NewRenderer("a");
    TestRenderer& b = NewRenderer("b");
    // b was queued last, so it sits at the front and runs first; a queues it again.
    a.requeueOnUpdate = &b;
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_EQ(1, a.updateCount);
    EXPECT_EQ(1, b.updateCount);
    EXPECT_TRUE(b.IsInPendingUpdateList());
    // A camera's partial pass leaves it for the next full pass.
    Renderer::UpdateAllRenderersInternal(false);
    EXPECT_EQ(1, b.updateCount);
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_EQ(2, b.updateCount);
    EXPECT_FALSE(b.IsInPendingUpdateList());
}
