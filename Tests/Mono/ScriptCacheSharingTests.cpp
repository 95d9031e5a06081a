#include <gtest/gtest.h>

#include "Mono/ScriptWorld.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Services/ObjectUtilityServices.h"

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
    DavaVurudirov* AddPlayerScript(const char* gameObjectName)
    {
        GameObject& gameObject = CreateGameObject(gameObjectName, "Transform", nullptr);
        std::string error;
        Ostra::Component* component = AddComponent(gameObject, kClassID_DavaVurudirov,
                                                   reinterpret_cast<ScriptingClass*>(Player()), &error);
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

    DestroyObjectHighLevel(first->GetGameObjectPtr());
    ASSERT_NE(nullptr, Registered());
    EXPECT_EQ(2, Registered()->RefCount());
    DestroyObjectHighLevel(second->GetGameObjectPtr());
    EXPECT_EQ(nullptr, Registered());

    // A later component of the class builds a new cache.
    DavaVurudirov* third = AddPlayerScript("third");
    EXPECT_EQ(third->GetScriptCache(), Registered());
    EXPECT_EQ(2, Registered()->RefCount());
}
} // namespace
