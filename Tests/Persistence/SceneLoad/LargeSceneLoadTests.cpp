// A level of a thousand game objects (a hundred roots with nine children each), every one with a
// transform and a component that refers to its root: read on the loading thread, integrated on
// the main thread, checked object by object.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Persistence/SceneLoad/SceneLoadTestSupport.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Tests/Support/LinkedLevelWriter.h"
#include "Tests/Support/SerializedFileWriter.h"

using namespace SceneLoadTesting;

// The extra component: its index in the level and a reference to its root game object. Its awake
// records whether every game object and transform of the level was awoken before it.
class LinkComponent : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(LinkComponent, Ostra::Component, 311, false, false)
public:
    LinkComponent(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The component's Transfer template lives in its .cpp: reach it through its redirect.
        Super::VirtualRedirectTransfer(transfer);
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_Root, "m_Root");
    }
    void AwakeFromLoad(AwakeFromLoadMode) override
    {
        Transform* t = static_cast<Transform*>(GetGameObjectPtr()->QueryComponentTransform());
        if (s_GameObjectsAwoken < s_ExpectedGameObjects || t == nullptr || t->GetHierarchyInternal() == nullptr)
            ++s_AwokenTooEarly;
        Awakened().push_back(GetInstanceID());
    }
    static std::vector<int>& Awakened()
    {
        static std::vector<int> ids;
        return ids;
    }

    int32_t m_Index = -1;
    PPtr<GameObject> m_Root;

    static int s_GameObjectsAwoken;      // level game objects awoken so far
    static int s_GameObjectsAfterTransform; // ... whose transform was already awoken
    static int s_ExpectedGameObjects;
    static int s_AwokenTooEarly;
};
int LinkComponent::s_GameObjectsAwoken = 0;
int LinkComponent::s_GameObjectsAfterTransform = 0;
int LinkComponent::s_ExpectedGameObjects = 0;
int LinkComponent::s_AwokenTooEarly = 0;
IMPLEMENT_OBJECT_SERIALIZE(LinkComponent)

namespace
{
using TestSupport::LinkedLevelName;

void CountGameObjectAwake(GameObject* go)
{
    if (strncmp(go->GetName(), "go", 2) != 0)
        return;
    ++LinkComponent::s_GameObjectsAwoken;
    Transform* t = static_cast<Transform*>(go->QueryComponentTransform());
    if (t != nullptr && t->GetHierarchyInternal() != nullptr)
        ++LinkComponent::s_GameObjectsAfterTransform;
}
} // namespace

class LargeSceneLoadTest : public SceneLoadTest
{
protected:
    static constexpr int kRoots = 100;
    static constexpr int kChildren = 9;
    static constexpr int kObjects = kRoots * (kChildren + 1);

    void RegisterTestClasses() override { LinkComponent::RegisterClass(); }
    void SetUp() override
    {
        SceneLoadTest::SetUp();
        LinkComponent::Awakened().clear();
        LinkComponent::s_GameObjectsAwoken = 0;
        LinkComponent::s_GameObjectsAfterTransform = 0;
        LinkComponent::s_ExpectedGameObjects = kObjects;
        LinkComponent::s_AwokenTooEarly = 0;
        GameObject::RegisterSetGONameCallback(&CountGameObjectAwake);
    }
    void TearDown() override
    {
        GameObject::RegisterSetGONameCallback(nullptr);
        SceneLoadTest::TearDown();
    }

    std::string WriteLevel(const std::string& name)
    {
        TestSupport::SerializedFileWriter writer(17, false, false);
        TestSupport::AddLinkedLevel(writer, kRoots, kChildren, LinkComponent::kClassID);
        const std::string path = P(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    // The level's game objects in memory by index, checked against the stored hierarchy.
    void ExpectLevelIntact(const std::vector<int>& links)
    {
        ASSERT_EQ((size_t)kObjects, links.size());
        std::vector<GameObject*> byIndex(kObjects, nullptr);
        for (int id : links)
        {
            LinkComponent* link = dynamic_cast<LinkComponent*>(Object::IDToPointer(id));
            ASSERT_NE(nullptr, link);
            ASSERT_TRUE(link->m_Index >= 0 && link->m_Index < kObjects);
            ASSERT_EQ(nullptr, byIndex[link->m_Index]) << "index " << link->m_Index << " twice";
            byIndex[link->m_Index] = link->GetGameObjectPtr();
        }
        for (int n = 0; n < kObjects; ++n)
        {
            SCOPED_TRACE(n);
            GameObject* go = byIndex[n];
            ASSERT_NE(nullptr, go);
            EXPECT_STREQ(LinkedLevelName(n).c_str(), go->GetName());
            EXPECT_FALSE(go->IsPersistent());
            ASSERT_EQ(2u, go->GetComponentCount());
            Transform* t = static_cast<Transform*>(go->QueryComponentTransform());
            ASSERT_NE(nullptr, t);
            EXPECT_EQ(go, t->GetGameObjectPtr());
            EXPECT_FLOAT_EQ((float)n, t->GetLocalPosition().x);
            LinkComponent* link = static_cast<LinkComponent*>(go->GetComponentPtrAtIndex(1));
            const int root = n - n % (kChildren + 1);
            EXPECT_EQ(byIndex[root]->GetInstanceID(), link->m_Root.GetInstanceID());
            if (n == root)
            {
                EXPECT_EQ(nullptr, t->GetParent());
                ASSERT_EQ((size_t)kChildren, t->GetChildrenCount());
                for (int c = 0; c < kChildren; ++c)
                    EXPECT_EQ(byIndex[n + 1 + c], t->GetChild(c).GetGameObjectPtr());
            }
            else
            {
                ASSERT_NE(nullptr, t->GetParent());
                EXPECT_EQ(byIndex[root], t->GetParent()->GetGameObjectPtr());
                EXPECT_EQ(0u, t->GetChildrenCount());
            }
        }
    }
};

// Single mode: the thousand objects arrive whole with their links, the survivor stays, the old
// scene goes, and the awake follows the queues: game objects, then transforms, then components.
TEST_F(LargeSceneLoadTest, SingleModeLoadsEveryObjectWithItsLinksAndKeepsSurvivors)
{
    OstraScene* old = m_Scenes->CreateScene();
    m_Scenes->SetActiveScene(*old);
    const int doomed = Make("doomed").GetInstanceID();
    GameObject& survivor = Make("survivor");
    ASSERT_TRUE(m_Scenes->DontDestroyOnLoad(survivor));
    const int survivorID = survivor.GetInstanceID();

    const std::string level = WriteLevel("large");
    pmtest::Log log;
    OstraScene* scene = nullptr;
    LoadSceneOperation* operation = LoadAsync(level, 2, RuntimeSceneManager::kSingle, scene);
    ASSERT_NE(nullptr, operation);
    ASSERT_TRUE(PumpUntilDone(*operation));
    operation->Release();
    EXPECT_EQ(0u, log.Count()) << (log.Count() ? pmtest::Log::Messages()[0] : std::string());

    EXPECT_EQ(nullptr, Object::IDToPointer(doomed));
    ASSERT_NE(nullptr, Object::IDToPointer(survivorID));
    EXPECT_EQ(std::vector<int>{2}, ListenerOf(survivorID)->m_Received);
    EXPECT_EQ(1, m_Scenes->GetSceneCount());
    ASSERT_TRUE(scene->IsLoaded());
    EXPECT_EQ((size_t)kRoots, scene->GetRootCount());

    ExpectLevelIntact(LinkComponent::Awakened());
    EXPECT_EQ(kObjects, LinkComponent::s_GameObjectsAwoken);
    EXPECT_EQ(0, LinkComponent::s_GameObjectsAfterTransform) << "game objects awake before transforms";
    EXPECT_EQ(0, LinkComponent::s_AwokenTooEarly) << "components awake after game objects and transforms";
    std::vector<int> sorted = LinkComponent::Awakened();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, LinkComponent::Awakened()) << "components awake in instance-ID order";
}

// A second copy of the level loaded additively is a second, separate set of a thousand objects;
// the first stays intact.
TEST_F(LargeSceneLoadTest, AdditiveLoadAddsASecondSeparateCopy)
{
    const std::string level = WriteLevel("large");
    OstraScene* first = nullptr;
    OstraScene* second = nullptr;
    LoadSceneOperation* a = LoadAsync(level, 2, RuntimeSceneManager::kSingle, first);
    ASSERT_TRUE(PumpUntilDone(*a));
    a->Release();
    const std::vector<int> firstLinks = LinkComponent::Awakened();
    LinkComponent::Awakened().clear();
    LinkComponent::s_GameObjectsAwoken = 0;
    LinkComponent::s_GameObjectsAfterTransform = 0;

    LoadSceneOperation* b = LoadAsync(level, 2, RuntimeSceneManager::kAdditive, second);
    ASSERT_TRUE(PumpUntilDone(*b));
    b->Release();
    const std::vector<int> secondLinks = LinkComponent::Awakened();

    EXPECT_EQ(2, m_Scenes->GetSceneCount());
    EXPECT_EQ(first, m_Scenes->GetActiveScene());
    EXPECT_EQ((size_t)kRoots, first->GetRootCount());
    EXPECT_EQ((size_t)kRoots, second->GetRootCount());
    ExpectLevelIntact(firstLinks);
    ExpectLevelIntact(secondLinks);
    std::set<int> all(firstLinks.begin(), firstLinks.end());
    all.insert(secondLinks.begin(), secondLinks.end());
    EXPECT_EQ((size_t)(2 * kObjects), all.size());
    EXPECT_EQ(0, LinkComponent::s_AwokenTooEarly);
}
