// Scripts that change the scene while a camera culls: a will-render script draws one-frame
// meshes (the lists grow and move), adds LOD groups (the managers' mask arrays move), disables or
// destroys renderers that are still waiting for their own call, and switches its camera off (the
// camera's own one-frame renderers stay until the camera is done). What the culling record and the
// extraction read afterwards stays the scene's current storage; the sanitized pass reads freed
// memory wherever it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "RendererTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"

using namespace RendererTestSupport;

namespace SceneChangesDuringCullingSupport
{
// LOD selection refreshes a camera's values only when time has moved on.
class SteppingClock : public IUtilityPlayerServices
{
public:
    std::string GetPlayerSettingsString(const char*) override { return std::string(); }
    std::string GetPersistentDataPath() override { return std::string(); }
    std::string GetTemporaryCachePath() override { return std::string(); }
    // Every read moves time on by a second before returning it, so the first read gives 11.0, the
    // next 12.0, and no two culls see the same time.
    double GetTimeSinceStartup() override { return now += 1.0; }
    double now = 10.0;
};

// Holds raw pointers that the tests compare by address. SetUp empties it, and a test with several
// culls must empty it before each one.
std::vector<BaseRenderer*> gTypeListHeard;
void RecordTypeList(BaseRenderer* const* renderers, int count, Camera*, const Matrix4x4f&)
{
    // Copies the array so the test can look at it after the cull has returned. Each call replaces
    // the previous list, so only the last one heard remains.
    gTypeListHeard.assign(renderers, renderers + count);
}

// What the will-render script does on its first call in a cull.
struct WillRenderScript
{
    // Latches the script to one run. Assigning a fresh WillRenderScript arms it again, as the
    // tests with several cases do.
    bool ran = false;
    int drawsPerList = 0;
    // Receives the second draw of each pass. Left null, that draw would go to the scene's list as
    // well, because a null camera is how the first draw gets there.
    Camera* drawCamera = nullptr;
    int lodGroupsToAdd = 0;
    std::vector<Renderer*> toDisable;
    std::vector<Renderer*> toDestroy;
    Camera* cameraToSwitchOff = nullptr;
    // Taken inside the callback, right after the switch-off, because a count read after the cull
    // could not tell when the list was emptied.
    size_t ownRenderersAfterSwitchOff = 0;
    // Destroys at once the game object of the component it runs on, with more components after it.
    bool destroyOwnObject = false;
};
// The message hook is a plain function, so it reaches the running fixture through these three
// pointers, which SetUp aims at the fixture's members. A null gScript turns the hook into a no-op.
WillRenderScript* gScript = nullptr;
std::vector<Object*>* gCreated = nullptr;
std::vector<Object*>* gOwned = nullptr;

// Builds an active game object with a transform and a LOD group and hands the three to the given
// list. The order of the pushes matters: TearDown destroys from the back, so the components go
// before the object that holds them.
LODGroup& MakeGroup(std::vector<Object*>& objects)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName("added group");
    Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    LODGroup* group = static_cast<LODGroup*>(Object::Produce(kClassID_LODGroup, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*go, *transform);
    GameObject::AddComponentInternal(*go, *group);
    transform->Reset();
    transform->AwakeFromLoad(1);
    group->Reset();
    objects.push_back(go);
    objects.push_back(transform);
    objects.push_back(group);
    go->Activate();
    group->AwakeFromLoad(0);
    return *group;
}

// Installed as the recorder's message hook, so it runs in the middle of Camera::Cull, on whichever
// renderer is called first. Each step does nothing when its field keeps the default, so a test
// sets only the fields for the change it wants.
void RunWillRenderScript(NotificationRecorder& recorder, const std::string& message)
{
    WillRenderScript* script = gScript;
    if (script == nullptr || script->ran || message != "OnWillRenderObject")
        return;
    // Set before any change is made, so a will-render message sent as a result of the steps below
    // cannot start the script again.
    script->ran = true;
    if (script->destroyOwnObject)
    {
        GameObject* own = recorder.GetGameObjectPtr();
        // The components can only be listed while the object still exists, so they are taken out
        // of the owned list before the destruction. A pointer left there would dangle for whoever
        // walks that list later.
        for (size_t i = 0; i < own->GetComponentCount(); ++i)
            gOwned->erase(std::remove(gOwned->begin(), gOwned->end(), static_cast<Object*>(&own->GetComponentAtIndex(i))),
                          gOwned->end());
        gOwned->erase(std::remove(gOwned->begin(), gOwned->end(), static_cast<Object*>(own)), gOwned->end());
        // The recorder is one of the components that go here, so nothing after this line may use
        // recorder or own. The later steps work from script alone.
        DestroyObjectHighLevel(own);
    }
    const AABB ahead(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
    // Each pass adds one renderer to the scene's list and one to the camera's. With 40 passes and
    // one renderer already in each, both end at 41, enough growth to move their storage.
    for (int i = 0; i < script->drawsPerList; ++i)
    {
        // No mesh and no material: the entry takes up a place in the list and has bounds to cull,
        // yet adds nothing to the render queue.
        AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, ahead, PPtr<Material>(), 0, kShadowCastingOff, false, 0, nullptr);
        AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, ahead, PPtr<Material>(), 0, kShadowCastingOff, false, 0,
                                    script->drawCamera);
    }
    for (int i = 0; i < script->lodGroupsToAdd; ++i)
        MakeGroup(*gCreated);
    for (Renderer* renderer : script->toDisable)
        renderer->SetEnabled(false);
    for (Renderer* renderer : script->toDestroy)
    {
        // Taken out of the owned list first, so the fixture does not keep a pointer to a destroyed
        // renderer.
        gOwned->erase(std::remove(gOwned->begin(), gOwned->end(), static_cast<Object*>(renderer)), gOwned->end());
        DestroySingleObject(renderer);
    }
    if (Camera* camera = script->cameraToSwitchOff)
    {
        camera->SetEnabled(false);
        // Read while the cull that called this script is still running, which is the moment the
        // list has to survive.
        script->ownRenderersAfterSwitchOff = camera->GetIntermediateRenderers().GetCount();
    }
}
} // namespace SceneChangesDuringCullingSupport
using namespace SceneChangesDuringCullingSupport;

class SceneChangesDuringCullingTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // Suites that run the start-up table's clean-ups take the LOD manager with them.
        m_OwnLODManager = GetLODGroupManagerPtr() == nullptr;
        // A manager that was already there is left alone. The flag remembers which case it was, so
        // TearDown cleans up only what was made here.
        if (m_OwnLODManager)
            InitializeLODGroupManager();
        SetUtilityPlayerServices(&m_Clock);
        gScript = &m_Script;
        gCreated = &m_Created;
        gOwned = &m_Objects;
        NotificationRecorder::s_OnMessage = &RunWillRenderScript;
        gTypeListHeard.clear();
        GlobalCallbacks::Get().rendererCullingOutput[kRendererTypeMesh].Register(&RecordTypeList);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().rendererCullingOutput[kRendererTypeMesh].Unregister(&RecordTypeList);
        // Cleared before anything is destroyed, so a message sent during the clean-up finds no
        // script to run.
        gScript = nullptr;
        // Walks backwards, so each group goes before its transform and its game object. The test
        // that adds 40 groups to its own one has 41 times 3, or 123 entries, taken from index 122
        // down to 0. An empty list skips the loop.
        for (size_t i = m_Created.size(); i-- > 0;)
            DestroySingleObject(m_Created[i]);
        m_Created.clear();
        GetLODGroupManager().DestroyCameraLODData(nullptr);
        // The clock is a member of this fixture, so the global pointer to it must be gone before
        // the fixture is.
        SetUtilityPlayerServices(nullptr);
        RendererTest::TearDown();
        // Comes last because the steps above still use the manager.
        if (m_OwnLODManager)
            CleanupLODGroupManager();
    }

    // Makes an active camera at the origin with no rotation, so renderers placed along positive z
    // are in front of it. Its objects go to m_Objects, the list the script edits through gOwned,
    // and not to m_Created.
    Camera& NewCamera()
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName("culling camera");
        Transform* t = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPositionAndRotation(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
        GameObject::AddComponentInternal(*go, *camera);
        camera->Reset();
        m_Objects.push_back(go);
        m_Objects.push_back(t);
        m_Objects.push_back(camera);
        go->Activate();
        camera->AwakeFromLoad(0);
        return *camera;
    }

    // Makes a renderer that both asks for the will-render call and has something to draw.
    // m_Material must be set first, which is why every test begins by creating it.
    TestRenderer& DrawnRenderer(const char* name, const Vector3f& position)
    {
        TestRenderer& renderer = SceneRenderer(name, position);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(m_Material), 0);
        // As a script component with OnWillRenderObject would ask.
        GetRendererScene().GetRendererNode(renderer.GetSceneHandle()).needsWillRenderCallback = true;
        return renderer;
    }

    SteppingClock m_Clock;
    bool m_OwnLODManager = false;
    WillRenderScript m_Script;
    // Holds the LOD groups and their objects, which TearDown destroys itself, ahead of the base
    // fixture's own clean-up.
    std::vector<Object*> m_Created;
    Material* m_Material = nullptr;
};

// The script grows both one-frame lists and adds LOD groups after the cull has started. The test
// then checks that the record points at the lists' present arrays, that its counts are still those
// from the start, and that extraction works on top of it.
TEST_F(SceneChangesDuringCullingTest, OneFrameDrawsAndLODGroupsAddedByAScriptLeaveTheRecordOnTheCurrentStorage)
{
    m_Material = &NewMaterial("drawn");
    Camera& camera = NewCamera();
    TestRenderer& watcher = DrawnRenderer("watcher", Vector3f(0, 0, 10));
    // The watcher belongs to a LOD group, so extraction reads the camera's LOD masks and fades.
    LODGroup& group = MakeGroup(m_Created);
    std::vector<LODGroup::LOD> levels(1);
    levels[0].screenRelativeHeight = 0.0f;
    LODGroup::LODRenderer entry;
    entry.renderer = PPtr<Renderer>(&watcher);
    levels[0].renderers.push_back(entry);
    group.SetLODArray(levels);
    // Guards the set-up: with a zero mask the watcher would belong to no LOD group, and extraction
    // would pass without reading the LOD data this test is about.
    ASSERT_NE(0u, GetRendererScene().GetRendererNode(watcher.GetSceneHandle()).lodIndexMask);

    // One of each one-frame list is there when the camera is culled.
    const AABB ahead(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
    AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, ahead, PPtr<Material>(), 0, kShadowCastingOff, false, 0, nullptr);
    AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, ahead, PPtr<Material>(), 0, kShadowCastingOff, false, 0, &camera);
    // One renderer is already in each list, so 1 + 40 gives the 41 expected below, while the
    // culled count has to stay 1.
    m_Script.drawsPerList = 40;
    m_Script.drawCamera = &camera;
    m_Script.lodGroupsToAdd = 40;

    CullResults results;
    camera.Cull(results, false);
    ASSERT_TRUE(results.isValid);
    ASSERT_TRUE(m_Script.ran);
    const RendererCullData* lists = results.sceneCullParameters.renderers;
    const IntermediateRenderers& sceneList = GetRendererScene().GetIntermediateRenderers();
    const IntermediateRenderers& ownList = camera.GetIntermediateRenderers();
    ASSERT_EQ(41u, sceneList.GetCount());
    ASSERT_EQ(41u, ownList.GetCount());
    // Compares addresses, not contents. A record still pointing at the old array would fail here
    // even if the old memory happened to hold the same values.
    EXPECT_EQ(sceneList.GetSceneNodes().data(), lists[kSceneIntermediateRenderers].nodes);
    EXPECT_EQ(sceneList.GetBoundingBoxes().data(), lists[kSceneIntermediateRenderers].bounds);
    EXPECT_EQ(ownList.GetSceneNodes().data(), lists[kCameraIntermediateRenderers].nodes);
    EXPECT_EQ(ownList.GetBoundingBoxes().data(), lists[kCameraIntermediateRenderers].bounds);
    // What was culled stays what is drawn: the draws made during the cull wait for the next one.
    EXPECT_EQ(1u, lists[kSceneIntermediateRenderers].rendererCount);
    EXPECT_EQ(1, results.sceneCullingOutput.visible[kCameraIntermediateRenderers].size);

    // Extraction reads the nodes, the one-frame lists and the LOD fades after the script ran.
    SharedRendererScene* scene = results.GetOrCreateSharedRendererScene();
    ASSERT_NE(nullptr, scene);
    ASSERT_EQ(1u, scene->queue.GetNodeCount()) << "the watcher (the mesh-less one-frame renderers draw nothing)";
    // The one node left has to be the watcher, which shows that the nodes were read correctly
    // after the lists and masks had moved.
    EXPECT_EQ(&watcher, scene->queue.GetNode(0).renderer);
    camera.ClearIntermediateRenderers(0);
}

// Two of the four renderers are taken away while they wait for their call. They must be missing
// from all three results of the cull: the calls made, the list given to the type listeners and the
// render queue.
TEST_F(SceneChangesDuringCullingTest, RenderersDisabledOrDestroyedByAnEarlierScriptAreNotCalledListedOrDrawn)
{
    m_Material = &NewMaterial("drawn");
    Camera& camera = NewCamera();
    std::vector<TestRenderer*> renderers;
    // The size is read before the push, so the four stand at z 10, 12, 14 and 16.
    for (const char* name : {"first", "second", "third", "fourth"})
        renderers.push_back(&DrawnRenderer(name, Vector3f(0, 0, 10 + 2.0f * (float)renderers.size())));

    // The script runs on whichever renderer is called first and takes two of the others away.
    struct Case
    {
        const char* what;
        bool destroy;
    };
    // Both cases share the camera and the list, so each must leave four renderers behind. Disabled
    // ones are switched on again. Destroyed ones are replaced by two new ones, at z 22 and 23
    // because the list then holds 2 and 3 entries.
    for (const Case& c : {Case{"disabled", false}, Case{"destroyed", true}})
    {
        HeardMessages().clear();
        // A fresh script clears ran and the lists of the previous case. Without this the second
        // case would do nothing.
        m_Script = WillRenderScript();
        gTypeListHeard.clear();
        // Visible order is node order: the first renderer is called first.
        std::vector<Renderer*> others;
        for (TestRenderer* r : renderers)
            if (r != renderers[0])
                others.push_back(r);
        // Of the three others, the first two go and the third, others[2], stays. With renderers[0]
        // that leaves the two that every count below expects.
        std::vector<Renderer*> gone(others.begin(), others.begin() + 2);
        (c.destroy ? m_Script.toDestroy : m_Script.toDisable) = gone;
        // Names are copied before the cull, since a destroyed renderer can no longer be asked for
        // its object.
        std::vector<std::string> goneNames;
        for (Renderer* r : gone)
            goneNames.push_back(r->GetGameObjectPtr()->GetName());
        const Renderer* kept = others[2];

        {
            CullResults results;
            camera.Cull(results, false);
            ASSERT_TRUE(m_Script.ran) << c.what;
            std::vector<std::string> called;
            for (const HeardMessage& heard : HeardMessages())
                if (heard.message == "OnWillRenderObject")
                    called.push_back(heard.object);
            for (const std::string& name : goneNames)
                EXPECT_EQ(0, std::count(called.begin(), called.end(), name)) << c.what << ": " << name;
            // Four renderers less the two taken away. This also catches a survivor that was
            // skipped or called twice, which the name check above would miss.
            EXPECT_EQ(2u, called.size()) << c.what;
            EXPECT_EQ(2u, gTypeListHeard.size()) << c.what << ": the type listeners hear the two left";
            // In the destroyed case the pointers in gone no longer lead to an object, so they are
            // only compared and never followed.
            for (BaseRenderer* heard : gTypeListHeard)
                for (Renderer* r : gone)
                    EXPECT_NE(static_cast<BaseRenderer*>(r), heard) << c.what;
            SharedRendererScene* scene = results.GetOrCreateSharedRendererScene();
            ASSERT_NE(nullptr, scene);
            EXPECT_EQ(2u, scene->queue.GetNodeCount()) << c.what;
            for (unsigned n = 0; n < scene->queue.GetNodeCount(); ++n)
            {
                const BaseRenderer* drawn = scene->queue.GetNode(n).renderer;
                EXPECT_TRUE(drawn == renderers[0] || drawn == kept) << c.what;
            }
        }
        // The camera's end applies the deferred removals.
        GetRendererScene().EndCameraRender();
        // During the cull the two removed renderers were only left out of the results. Their nodes
        // have to be gone from the scene by now, leaving 2 of 4.
        EXPECT_EQ(2, GetRendererScene().GetNodeCount()) << c.what;
        if (c.destroy)
            renderers.erase(std::remove_if(renderers.begin(), renderers.end(),
                                           [&](TestRenderer* r) {
                                               // Matches by address, which still works for the
                                               // destroyed renderers. They must leave the list
                                               // before it is refilled, or the next case would use
                                               // them.
                                               return std::find(gone.begin(), gone.end(), static_cast<Renderer*>(r)) != gone.end();
                                           }),
                            renderers.end());
        else
            for (Renderer* r : gone)
                r->SetEnabled(true);
        // Back to four for the next case.
        while (renderers.size() < 4)
            renderers.push_back(&DrawnRenderer("again", Vector3f(0, 0, 20 + (float)renderers.size())));
        Renderer::UpdateAllRenderersInternal(true);
        ASSERT_EQ(4, GetRendererScene().GetNodeCount()) << c.what;
    }
}

// The hook destroys the game object whose components are being sent the message at that moment.
// The send has to stop there, and the cull has to go on to the remaining renderers.
TEST_F(SceneChangesDuringCullingTest, AScriptThatDestroysItsOwnObjectFromTheWillRenderCallEndsThatObjectsSend)
{
    m_Material = &NewMaterial("drawn");
    Camera& camera = NewCamera();
    for (const char* name : {"first", "second", "third"})
        DrawnRenderer(name, Vector3f(0, 0, 10));
    HeardMessages().clear();
    m_Script = WillRenderScript();
    // The script runs on the first call, so it is the object named first that goes.
    m_Script.destroyOwnObject = true;
    {
        CullResults results;
        camera.Cull(results, false);
        ASSERT_TRUE(m_Script.ran);
        std::vector<std::string> called;
        for (const HeardMessage& heard : HeardMessages())
            if (heard.message == "OnWillRenderObject")
                called.push_back(heard.object);
        // Each renderer called once; the first one's object went and nothing of it was drawn.
        EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), called);
        SharedRendererScene* scene = results.GetOrCreateSharedRendererScene();
        ASSERT_NE(nullptr, scene);
        // Three renderers less the destroyed one. The first was called, so it is in the list
        // above, but it must not reach the queue.
        EXPECT_EQ(2u, scene->queue.GetNodeCount());
    }
    GetRendererScene().EndCameraRender();
    EXPECT_EQ(2, GetRendererScene().GetNodeCount());
}

// Covers both sides of the rule: a switch-off during a cull leaves the camera's one-frame list in
// place, and one outside a cull empties it at once.
TEST_F(SceneChangesDuringCullingTest, ACameraSwitchedOffByAScriptKeepsItsOneFrameRenderersUntilItIsDone)
{
    m_Material = &NewMaterial("drawn");
    Camera& camera = NewCamera();
    DrawnRenderer("watcher", Vector3f(0, 0, 10));
    const AABB ahead(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
    for (int i = 0; i < 3; ++i)
        AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, ahead, PPtr<Material>(), 0, kShadowCastingOff, false, 0, &camera);
    m_Script.cameraToSwitchOff = &camera;
    {
        CullResults results;
        camera.Cull(results, false);
        ASSERT_TRUE(m_Script.ran);
        // The three renderers added above are all still there just after the switch-off, and the
        // visible count on the next line shows that the cull kept them too.
        EXPECT_EQ(3u, m_Script.ownRenderersAfterSwitchOff) << "the cull still reads them";
        EXPECT_EQ(3, results.sceneCullingOutput.visible[kCameraIntermediateRenderers].size);
        ASSERT_NE(nullptr, results.GetOrCreateSharedRendererScene());
    }
    // Outside a cull or render, leaving the manager takes them at once.
    camera.SetEnabled(true);
    // Puts at least one renderer in the list, so the zero checked below proves that switching off
    // removed something.
    AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, ahead, PPtr<Material>(), 0, kShadowCastingOff, false, 0, &camera);
    camera.SetEnabled(false);
    EXPECT_EQ(0u, camera.GetIntermediateRenderers().GetCount());
}
