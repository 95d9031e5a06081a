#include <gtest/gtest.h>

#include "Mono/MonoTestRuntime.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Support/LogCapture.h"

namespace
{
class MonoScriptCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        const int reload = MonoTest::StartWithGameAssembly();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(MonoManager::kReloadOK, reload);
        messages.InitializeMessageIdentifiers();
        ASSERT_GT(messages.GetMessageCount(), 0u);
    }
    MonoScriptCache* Build(const char* nameSpace, const char* name)
    {
        MonoClass* klass = MonoTest::GameClass(nameSpace, name);
        EXPECT_NE(nullptr, klass) << name;
        return CreateMonoScriptCache(klass, nullptr, &messages);
    }
    ScriptingMethodMono MessageSlot(MonoScriptCache* cache, const char* message)
    {
        const int id = messages.MessageNameToID(message);
        EXPECT_GE(id, 0) << message;
        return cache->methods[(size_t)(kFixedScriptMethodCount + id)];
    }
    static std::string MethodName(const ScriptingMethodMono& m)
    {
        return m.IsNull() ? "" : mono_method_get_name(m.method);
    }
    MessageHandler messages;
};

TEST_F(MonoScriptCacheTest, AGoodScriptFillsItsSlots)
{
    LogCapture log;
    MonoScriptCache* cache = Build("", "PlayerScript");
    EXPECT_EQ(kScriptTypeDavaVurudirovDerived, cache->scriptType);
    ASSERT_EQ(kFixedScriptMethodCount + messages.GetMessageCount(), cache->methods.size());
    EXPECT_EQ("Update", MethodName(cache->methods[kUpdate]));
    EXPECT_EQ("LateUpdate", MethodName(cache->methods[kLateUpdate]));
    EXPECT_EQ("Awake", MethodName(cache->methods[kAwake]));
    EXPECT_EQ("Start", MethodName(cache->methods[kStartNoCoroutine]));
    EXPECT_EQ("Start", MethodName(cache->methods[kCoroutineStart]));
    EXPECT_TRUE(cache->methods[kFixedUpdate].IsNull());
    EXPECT_EQ(0u, log.Size());
    cache->Release();

    // A coroutine Start fills only the coroutine slot.
    MonoScriptCache* boss = Build("Game.Enemies", "Boss");
    EXPECT_TRUE(boss->methods[kStartNoCoroutine].IsNull());
    EXPECT_EQ("Start", MethodName(boss->methods[kCoroutineStart]));
    EXPECT_EQ("OnDestroy", MethodName(boss->methods[kOnDestroy]));
    boss->Release();

    // The override of the derived class wins; the base's own method is found too.
    MonoScriptCache* derived = Build("", "DerivedScript");
    ASSERT_FALSE(derived->methods[kUpdate].IsNull());
    EXPECT_STREQ("DerivedScript", mono_class_get_name(mono_method_get_class(derived->methods[kUpdate].method)));
    EXPECT_EQ("FixedUpdate", MethodName(derived->methods[kFixedUpdate]));
    derived->Release();
}

TEST_F(MonoScriptCacheTest, BadSignaturesAreDroppedWithTheirErrors)
{
    LogCapture log;
    MonoScriptCache* cache = Build("", "BadScript");
    struct Expected
    {
        const char* text;
        bool dropped;
    };
    const Expected errors[] = {
        {"Script error (BadScript): Update() can not take parameters.", true},
        {"Script error (BadScript): Awake() can not be a coroutine.", true},
        {"Script error (BadScript): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be "
         "ignored.",
         true},
        {"Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored.", true},
        {"Script error: OnCollisionEnter\nThis message parameter has to be of type: \nThe message will be ignored.", true},
        {"Script error: OnTriggerExit\nThe message must have 0 or 1 parameters.\nThe message will be ignored.", true},
        {"OnLevelWasLoaded was found on BadScript\nThis message has been deprecated", false},
    };
    for (const Expected& e : errors)
        EXPECT_EQ(1u, log.Count(e.text)) << e.text;
    EXPECT_EQ(sizeof(errors) / sizeof(errors[0]), log.Size());
    EXPECT_TRUE(cache->methods[kUpdate].IsNull());
    EXPECT_TRUE(cache->methods[kAwake].IsNull());
    EXPECT_TRUE(cache->methods[kRenderImageFilter].IsNull());
    EXPECT_TRUE(MessageSlot(cache, "OnApplicationQuit").IsNull());
    EXPECT_TRUE(MessageSlot(cache, "OnCollisionEnter").IsNull());
    EXPECT_TRUE(MessageSlot(cache, "OnTriggerExit").IsNull());
    // An object parameter takes any message argument; the deprecated message is still used.
    EXPECT_EQ("OnTriggerEnter", MethodName(MessageSlot(cache, "OnTriggerEnter")));
    EXPECT_EQ("OnLevelWasLoaded", MethodName(MessageSlot(cache, "OnLevelWasLoaded")));
    cache->Release();
}

TEST_F(MonoScriptCacheTest, ValidatedCallbacksCheckTheirParameterTypes)
{
    LogCapture log;
    MonoScriptCache* cache = Build("", "FilterScript");
    EXPECT_EQ(1u, log.Count("Script error(FilterScript): OnRenderImage.\nThe function parameters have to be of type: "
                            "RenderTexture and RenderTexture.\nThe function will be ignored."));
    EXPECT_EQ(1u, log.Size());
    EXPECT_TRUE(cache->methods[kRenderImageFilter].IsNull());
    EXPECT_EQ("OnAudioFilterRead", MethodName(cache->methods[kAudioFilterRead]));
    EXPECT_EQ("OnSerializeNetworkView", MethodName(cache->methods[kSerializeNetView]));
    EXPECT_EQ("OnNetworkInstantiate", MethodName(cache->methods[kNetworkInstantiate]));
    cache->Release();
}

TEST_F(MonoScriptCacheTest, KindsOfClassesThatAreNoScripts)
{
    struct Case
    {
        const char* name;
        int kind;
        const char* error;
    };
    const Case cases[] = {
        {"GameSettings", kScriptTypeScriptableObjectDerived, ""},
        {"AbstractScript", kScriptTypeClassIsAbstract,
         "The class named 'AbstractScript' is abstract. The script class can't be abstract!"},
        {"GenericScript`1", kScriptTypeClassIsGeneric,
         "The class named 'GenericScript`1' is generic. Generic DavaVurudirovs are not supported!"},
        {"PlainClass", kScriptTypeNothingDerived,
         "The class named 'PlainClass' is not derived from DavaVurudirov or ScriptableObject!"},
    };
    for (const Case& c : cases)
    {
        MonoScriptCache* cache = Build("", c.name);
        EXPECT_EQ(c.kind, cache->scriptType) << c.name;
        EXPECT_EQ(c.error, FormatScriptTypeError(cache->scriptType, c.name));
        if (c.kind < 0)
            EXPECT_TRUE(cache->methods.empty());
        cache->Release();
    }
    MonoScriptCache* missing = CreateMonoScriptCache(nullptr, nullptr, &messages);
    EXPECT_EQ(kScriptTypeScriptMissing, missing->scriptType);
    EXPECT_EQ("The referenced script on this Behaviour is missing!", FormatScriptTypeError(missing->scriptType, ""));
    EXPECT_EQ("The class named 'Unknown' does not exist!", FormatScriptTypeError(kScriptTypeClassNotFound, ""));
    missing->Release();
}

TEST_F(MonoScriptCacheTest, InstancesOfOneClassShareOneCache)
{
    MonoClass* klass = MonoTest::GameClass("", "PlayerScript");
    MonoScriptCache* first = FindOrCreateMonoScriptCache(klass, nullptr, &messages);
    first->Retain(); // the first component; the cache is now registered
    EXPECT_EQ(2, first->RefCount());
    MonoScriptCache* second = FindOrCreateMonoScriptCache(klass, nullptr, &messages);
    EXPECT_EQ(first, second);
    second->Retain();
    EXPECT_EQ(3, first->RefCount());
    second->Release();
    EXPECT_EQ(first, GetRegisteredMonoScriptCache(GenerateMonoScriptCacheHash(klass)));
    first->Release(); // the last component goes: the registry lets go too
    EXPECT_EQ(nullptr, GetRegisteredMonoScriptCache(GenerateMonoScriptCacheHash(klass)));
}

uint32_t CollidingHash(const char*)
{
    return 7;
}

TEST_F(MonoScriptCacheTest, TheByNameCacheNeverHandsOutAnotherMethodOnAHashCollision)
{
    MonoClass* klass = MonoTest::GameClass("", "PlayerScript");
    for (bool colliding : {false, true})
    {
        LazyScriptCache::SetNameHashFunction(colliding ? &CollidingHash : nullptr);
        const ScriptingMethodMono update = Scripting::FindMethodCached(klass, "Update");
        EXPECT_EQ("Update", MethodName(update));
        EXPECT_EQ("LateUpdate", MethodName(Scripting::FindMethodCached(klass, "LateUpdate")));
        EXPECT_TRUE(Scripting::FindMethodCached(klass, "NoSuchMethod").IsNull());
        EXPECT_EQ(update, Scripting::FindMethodCached(klass, "Update"));
        EXPECT_EQ(3u, LazyScriptCache::GetCachedCount()) << "misses are cached too";
    }
    LazyScriptCache::SetNameHashFunction(nullptr);
    // An assembly reload empties it.
    Scripting::FindMethodCached(klass, "Update");
    GlobalCallbacks::Get().didReloadMonoDomain.Invoke();
    EXPECT_EQ(0u, LazyScriptCache::GetCachedCount());
}

TEST_F(MonoScriptCacheTest, OverridesAreFoundBelowTheBaseOnly)
{
    MonoClass* derived = MonoTest::GameClass("", "DerivedScript");
    MonoClass* base = MonoTest::GameClass("", "BaseScript");
    const ScriptingMethodMono update = Scripting::GetOverrideMethodOnly("Update", derived, base);
    ASSERT_FALSE(update.IsNull());
    EXPECT_EQ(derived, mono_method_get_class(update.method));
    EXPECT_TRUE(Scripting::GetOverrideMethodOnly("FixedUpdate", derived, base).IsNull()) << "only the base has it";
    EXPECT_EQ(derived, Scripting::GetFirstNonGenericParentClass(derived, base));
}

TEST_F(MonoScriptCacheTest, MethodSearchFollowsTheFilter)
{
    MonoClass* child = MonoTest::GameClass("", "SearchableChild");
    struct Case
    {
        int filter;
        const char* declaringClass; // "" for none
        int parameters;
    };
    const Case cases[] = {
        {0, "SearchableChild", 1},  // the child's own static one comes first
        {1, "Searchable", 1},       // instance only: the parent's
        {2, "SearchableChild", 1},  // static only
        {6, "Searchable", 0},       // static without parameters: the parent's
        {9, "", 0},                 // instance only, own class only: none
    };
    for (const Case& c : cases)
    {
        ScriptingMethodMono m = Scripting::GetMethodWithSearchOptions(child, "Find", c.filter);
        if (!*c.declaringClass)
        {
            EXPECT_TRUE(m.IsNull()) << c.filter;
            continue;
        }
        ASSERT_FALSE(m.IsNull()) << c.filter;
        EXPECT_STREQ(c.declaringClass, mono_class_get_name(mono_method_get_class(m.method))) << c.filter;
        EXPECT_EQ(c.parameters, scripting_method_get_argument_count(m)) << c.filter;
    }
}
} // namespace
