/*
 * Checks that script components of one managed class share a single reference-counted cache, and
 * that a faulty callback signature is reported for the class instead of for each component. The
 * cases add components through the engine, then find the registry's entry by the hash of the class
 * and compare pointers and counts with it. The counts are absolute, so they hold only while no
 * other component of the class is alive in the process.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Mono/ScriptWorld.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Services/ObjectUtilityServices.h"
#include "Support/LogCapture.h"

namespace
{
class ScriptCacheSharingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
        SetUtilityObjectServices(&GetObjectModelUtilityObjectServices());
    }
    // The cases share one process: components left alive would hold the class's cache into the
    // next case's counts.
    void TearDown() override
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(GameObject::GetClassIDStatic(), found);
        std::vector<int> ids;
        for (Object* object : found)
            ids.push_back(object->GetInstanceID());
        // Each id is resolved again just before the destruction, so an object that went away with
        // an earlier one is skipped instead of being reached through a stale pointer.
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
    }
    DavaVurudirov* AddPlayerScript(const char* gameObjectName, MonoClass* klass = Player())
    {
        GameObject& gameObject = CreateGameObject(gameObjectName, "Transform", nullptr);
        std::string error;
        Ostra::Component* component =
            AddComponent(gameObject, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error);
        EXPECT_NE(nullptr, component) << error;
        return static_cast<DavaVurudirov*>(component);
    }
    static MonoClass* Player() { return MonoTest::GameClass("", "PlayerScript"); }
    static MonoScriptCache* Registered() { return GetMonoScriptCache(GenerateMonoScriptCacheHash(Player())); }
};

TEST_F(ScriptCacheSharingTest, ComponentsOfOneClassShareOneCacheThatGoesWithTheLast)
{
    DavaVurudirov* first = AddPlayerScript("first");
    DavaVurudirov* second = AddPlayerScript("second");
    ASSERT_NE(nullptr, first->GetScriptCache());
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    EXPECT_EQ(first->GetScriptCache(), Registered());
    EXPECT_EQ(3, Registered()->RefCount()) << "the registry and two components";
    EXPECT_EQ(100u, Registered()->methods.size()) << "the player's message handler numbers 71 messages";

    DestroyObjectHighLevel(first->GetGameObjectPtr());
    ASSERT_NE(nullptr, Registered());
    EXPECT_EQ(2, Registered()->RefCount());
    DestroyObjectHighLevel(second->GetGameObjectPtr());
    // With the second component gone nothing but the registry's own reference would remain; the
    // entry is dropped at that point, so the lookup gives null.
    EXPECT_EQ(nullptr, Registered());

    // A later component of the class builds a new cache.
    DavaVurudirov* third = AddPlayerScript("third");
    EXPECT_EQ(third->GetScriptCache(), Registered());
    // The registry and the one component: 1 + 1.
    EXPECT_EQ(2, Registered()->RefCount());
}

TEST_F(ScriptCacheSharingTest, ABadSignatureIsReportedOnceForAllComponentsOfTheClass)
{
    MonoClass* bad = MonoTest::GameClass("", "BadScript");
    // Opened before the first component is added, because both reports come while the class is
    // being bound.
    LogCapture log;
    DavaVurudirov* first = AddPlayerScript("first", bad);
    DavaVurudirov* second = AddPlayerScript("second", bad);
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    EXPECT_EQ(1u, log.Count("Script error (BadScript): Update() can not take parameters."));
    EXPECT_EQ(1u, log.Count("Script error: OnApplicationQuit\nThe message may not have any parameters."));
}
} // namespace
