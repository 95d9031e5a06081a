/*
 * Exercises how a Mono class becomes a script cache, meaning a script kind plus a table of method
 * slots, and how such caches are shared, counted and dropped. The fixture starts the test runtime
 * and numbers the engine's messages first, because the message slots are addressed by those
 * numbers. The cases then build caches for prepared game classes and compare slots, kinds and the
 * exact error texts taken from a log capture. Others cover the by-name method cache, the method
 * search and parameter checks, and the process-wide registry, whose reference keeps a shared cache
 * alive until its last user or the domain goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Mono/MonoTestRuntime.h"
#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Support/LogCapture.h"
#include "Support/TestObjectClass.h"

namespace
{
// gtest makes a fresh fixture object for each test, so `messages` starts empty and is numbered
// anew in SetUp, while the Mono runtime, the registry and the by-name cache are shared by the
// whole process. A case that changes shared state therefore has to put it back before it ends.
class MonoScriptCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no case looks up classes in a
        // runtime that did not load.
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartWithGameAssemblyQuietly());
        messages.InitializeMessageIdentifiers();
        ASSERT_GT(messages.GetMessageCount(), 0u);
    }
    // Builds a cache directly, without looking in the registry. The caller gets a reference and
    // must give it back with Release.
    MonoScriptCache* Build(const char* nameSpace, const char* name)
    {
        MonoClass* klass = MonoTest::GameClass(nameSpace, name);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and so fit
        // only void functions. A class that is not found still reaches the builder, which takes
        // null and answers with the missing-script kind.
        EXPECT_NE(nullptr, klass) << name;
        return CreateMonoScriptCache(klass, nullptr, &messages);
    }
    // Message slots follow the fixed callbacks in the same vector, so a message's index is its
    // number plus the fixed count. With 29 fixed callbacks, message 0 sits at index 29 and message
    // 70 at 99, the last of 100. The cache must have been built with this fixture's handler, or
    // the numbers need not match.
    ScriptingMethodMono MessageSlot(MonoScriptCache* cache, const char* message)
    {
        const int id = messages.MessageNameToID(message);
        EXPECT_GE(id, 0) << message;
        return cache->methods[(size_t)(kFixedScriptMethodCount + id)];
    }
    // Gives an empty string for a null slot, so that a comparison with an expected name fails with
    // a readable text instead of handing a null method to Mono.
    static std::string MethodName(const ScriptingMethodMono& m)
    {
        return m.IsNull() ? "" : mono_method_get_name(m.method);
    }
    MessageHandler messages;
};

TEST_F(MonoScriptCacheTest, AGoodScriptFillsItsSlots)
{
    // The capture has to exist before the cache is built, because signature errors are logged
    // during the build and not when a slot is read.
    LogCapture log;
    MonoScriptCache* cache = Build("", "PlayerScript");
    EXPECT_EQ(kScriptTypeDavaVurudirovDerived, cache->scriptType);
    ASSERT_EQ(kFixedScriptMethodCount + messages.GetMessageCount(), cache->methods.size());
    EXPECT_EQ(100u, cache->methods.size()) << "29 callbacks and the engine's 71 numbered messages";
    EXPECT_EQ("Update", MethodName(cache->methods[kUpdate]));
    EXPECT_EQ("LateUpdate", MethodName(cache->methods[kLateUpdate]));
    EXPECT_EQ("Awake", MethodName(cache->methods[kAwake]));
    // A Start that is no coroutine goes into both Start slots.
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
    // Fatal, because the next check hands the raw method pointer to Mono.
    ASSERT_FALSE(derived->methods[kUpdate].IsNull());
    EXPECT_STREQ("DerivedScript", mono_class_get_name(mono_method_get_class(derived->methods[kUpdate].method)));
    EXPECT_EQ("FixedUpdate", MethodName(derived->methods[kFixedUpdate]));
    derived->Release();
}

// BadScript gathers one method for each way a signature can be refused. A refused method leaves
// its slot null but does not spoil the cache: the remaining methods are still filled in and the
// cache is released as usual.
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
    // Each text must occur exactly once, and the total must equal the number of rows, here 7.
    // Together the two checks also catch an error that is logged twice or one that no row expects,
    // so a new bad method in the script needs its own row.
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

// Here OnRenderImage has the right number of parameters but the wrong types, whereas the BadScript
// case fails on the number. The two errors differ in form as well: the type error has no blank
// between "Script error" and the bracket, the count error has one, and the texts are compared
// literally.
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

// A class that can't be used as a script still yields a cache object, never a null pointer. The
// reason is kept as a negative kind, which FormatScriptTypeError turns into the text for the user.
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
        // Negative kinds are the errors, and their slot table is left empty. Code that indexes
        // `methods` must check the kind first, since even the fixed slots do not exist there.
        if (c.kind < 0)
        {
            EXPECT_TRUE(cache->methods.empty());
        }
        cache->Release();
    }
    // A null class is valid input and stands for a script reference that no longer resolves. The
    // result must be released like any other cache.
    MonoScriptCache* missing = CreateMonoScriptCache(nullptr, nullptr, &messages);
    EXPECT_EQ(kScriptTypeScriptMissing, missing->scriptType);
    EXPECT_EQ("The referenced script on this Behaviour is missing!", FormatScriptTypeError(missing->scriptType, ""));
    EXPECT_EQ("The class named 'Unknown' does not exist!", FormatScriptTypeError(kScriptTypeClassNotFound, ""));
    // The kinds the script assets give, and kinds without a text.
    EXPECT_EQ("The class named 'IThing' is an interface. The script can't be an interface!",
              FormatScriptTypeError(kScriptTypeClassIsInterface, "IThing"));
    EXPECT_EQ("The class named 'Later' is not yet initialized!", FormatScriptTypeError(kScriptTypeNotInitialized, "Later"));
    for (int kind : {0, 1, 2, -8})
        EXPECT_EQ("", FormatScriptTypeError(kind, "PlayerScript")) << kind;
    // Covers both edges of the valid range: 0 to 2 are usable scripts, -1 lies just below and 3
    // just above.
    for (int kind : {-7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3})
        EXPECT_EQ(kind >= 0 && kind <= 2, IsValidScriptType(kind)) << kind;
    missing->Release();
}

// Traces the count of a shared cache. The registry holds one reference, so a single component
// makes 2 and two components make 3. Releasing one component goes from 3 to 2 and keeps the cache
// registered. Releasing the other leaves just the registry's own reference, which is then dropped
// too, and the lookup by hash finds nothing.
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
    // Only the lookup result is compared here. `first` must not be dereferenced any more, as the
    // cache ended with the release above.
    EXPECT_EQ(nullptr, GetRegisteredMonoScriptCache(GenerateMonoScriptCacheHash(klass)));
}

// Sends every name to the same value, so that lookups can be told apart only by comparing the
// names themselves.
uint32_t CollidingHash(const char*)
{
    return 7;
}

TEST_F(MonoScriptCacheTest, TheByNameCacheNeverHandsOutAnotherMethodOnAHashCollision)
{
    MonoClass* klass = MonoTest::GameClass("", "PlayerScript");
    // The first round uses the default hash, the second the constant one, and both must give the
    // same answers. A cache that trusted the hash alone would return Update for LateUpdate in the
    // second round.
    for (bool colliding : {false, true})
    {
        LazyScriptCache::SetNameHashFunction(colliding ? &CollidingHash : nullptr);
        const ScriptingMethodMono update = Scripting::FindMethodCached(klass, "Update");
        EXPECT_EQ("Update", MethodName(update));
        EXPECT_EQ("LateUpdate", MethodName(Scripting::FindMethodCached(klass, "LateUpdate")));
        EXPECT_TRUE(Scripting::FindMethodCached(klass, "NoSuchMethod").IsNull());
        EXPECT_EQ(update, Scripting::FindMethodCached(klass, "Update"));
        // Four lookups with three different names: Update is asked for twice but takes one entry,
        // and the failed NoSuchMethod takes one as well. The count is 3 in the second round too,
        // so entries of the first must not be carried over.
        EXPECT_EQ(3u, LazyScriptCache::GetCachedCount()) << "misses are cached too";
    }
    // The hash function is shared by the process. Null brings back the default, so that later
    // cases do not run with the colliding one.
    LazyScriptCache::SetNameHashFunction(nullptr);
    // An assembly reload empties it.
    Scripting::FindMethodCached(klass, "Update");
    GlobalCallbacks::Get().didReloadMonoDomain.Invoke();
    EXPECT_EQ(0u, LazyScriptCache::GetCachedCount());
}

// The search takes in the derived class and stops before the base. Update is overridden in
// DerivedScript and is found; FixedUpdate is declared in BaseScript alone and counts as not
// overridden. GetFirstNonGenericParentClass begins with the class itself, so a derived class that
// is not generic is its own answer.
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

// The filter is a set of bits: 1 instance only, 2 static only, 4 without parameters, 8 own class
// only. So 6 is 2 + 4 and 9 is 1 + 8. The search goes from the child up to its parent and takes
// the first method that passes. With 6, the child's static Find is skipped for its one parameter
// and the parent's static one without parameters is taken. With 9, the child has no instance Find
// and the parent may not be asked.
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
            // Nothing more can be checked for this row, because the lines below ask Mono about the
            // method and need one that is not null.
            continue;
        }
        ASSERT_FALSE(m.IsNull()) << c.filter;
        EXPECT_STREQ(c.declaringClass, mono_class_get_name(mono_method_get_class(m.method))) << c.filter;
        EXPECT_EQ(c.parameters, scripting_method_get_argument_count(m)) << c.filter;
    }
}
} // namespace

namespace
{
// The physics classes under their engine IDs and names, as the physics module registers them.
class CacheTestCollider : public Ostra::Component
{
public:
    CacheTestCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(CacheTestCollider, Ostra::Component, 56, "Collider")
};
// Derives from the test collider, so it gives the message checks a class that is narrower than
// what the trigger message carries.
class CacheTestBoxCollider : public CacheTestCollider
{
public:
    CacheTestBoxCollider(MemLabelIdentifier label, ObjectCreationMode mode) : CacheTestCollider(label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(CacheTestBoxCollider, CacheTestCollider, 65, "BoxCollider")
};
// A component that is no collider, a sibling of the collider class and not one of its bases. It
// shows that a shared base is not enough for a parameter to be accepted.
class CacheTestRigidbody : public Ostra::Component
{
public:
    CacheTestRigidbody(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(CacheTestRigidbody, Ostra::Component, 54, "Rigidbody")
};

// Registers the three classes once per process; the collider's entry stands for all of them, so a
// second call does nothing. The order matters: the collider comes before the box collider that
// names it as its base, and the derivation lookup is initialized last, when all three are known.
void RegisterCacheTestPhysicsClasses()
{
    if (Object::ClassIDToRTTI(CacheTestCollider::GetClassIDStatic()) != nullptr)
        return;
    CacheTestCollider::RegisterClass();
    RegisterClassWithBase<CacheTestBoxCollider, CacheTestCollider>();
    CacheTestRigidbody::RegisterClass();
    IsDerivedFromImpl::Init();
}

// A parameter is accepted when its type is the carried class or one of its bases. OnTriggerEnter
// carries a Collider, so Component and Collider pass, while BoxCollider is too narrow and
// Rigidbody unrelated. A method without parameters passes too, as it just ignores the argument.
TEST_F(MonoScriptCacheTest, AMessageParameterMustTakeWhatTheMessageCarries)
{
    RegisterCacheTestPhysicsClasses();
    struct Case
    {
        const char* script;
        const char* message;
        const char* error; // "" when the method is accepted
    };
    const char* const kNotCollider =
        "Script error: OnTriggerEnter\nThis message parameter has to be of type: Collider\nThe message will be ignored.";
    const Case cases[] = {
        {"TriggerAsComponent", "OnTriggerEnter", ""},    // the carried collider is a component
        {"TriggerAsCollider", "OnTriggerEnter", ""},     // exactly the carried class
        {"TriggerWithoutParameter", "OnTriggerEnter", ""},
        {"TriggerAsBoxCollider", "OnTriggerEnter", kNotCollider}, // not every collider is a box
        {"TriggerAsRigidbody", "OnTriggerEnter", kNotCollider},
        {"CollisionAsCollision", "OnCollisionEnter", ""},
        {"CollisionAsObject", "OnCollisionEnter", ""},
        {"CollisionAsCollision2D", "OnCollisionEnter",
         "Script error: OnCollisionEnter\nThis message parameter has to be of type: \nThe message will be ignored."},
        {"Collision2DAsCollision2D", "OnCollisionEnter2D", ""},
        {"ConnectedAsPlayer", "OnPlayerConnected", ""}, // the message's script type
        {"ConnectedAsString", "OnPlayerConnected",
         "Script error: OnPlayerConnected\nThis message parameter has to be of type: NetworkPlayer\nThe message will be "
         "ignored."},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row, so that the total of 0 or 1 errors belongs to this script
        // alone.
        LogCapture log;
        MonoScriptCache* cache = Build("Game.Messages", c.script);
        const bool accepted = !*c.error;
        // The slot and the log must agree: an accepted method is stored without an error, and a
        // refused one leaves the slot null and logs exactly one.
        EXPECT_EQ(accepted ? c.message : "", MethodName(MessageSlot(cache, c.message))) << c.script;
        EXPECT_EQ(accepted ? 0u : 1u, log.Size()) << c.script;
        if (!accepted)
        {
            EXPECT_EQ(1u, log.Count(c.error)) << c.script;
        }
        cache->Release();
    }
}

TEST_F(MonoScriptCacheTest, BaseScriptMethodsAreFoundAndTheMostDerivedWins)
{
    MonoClass* derivedClass = MonoTest::GameClass("Game.Messages", "DerivedWithMessages");
    MonoScriptCache* cache = CreateMonoScriptCache(derivedClass, nullptr, &messages);
    // Compares the declaring class instead of the method name, because base and derived class have
    // methods of the same name and the name alone would not show which one was stored.
    auto declaringClass = [](const ScriptingMethodMono& m) {
        return m.IsNull() ? std::string() : std::string(mono_class_get_name(mono_method_get_class(m.method)));
    };
    EXPECT_EQ("BaseWithMessages", declaringClass(cache->methods[kOnDestroy]));
    EXPECT_EQ("DerivedWithMessages", declaringClass(cache->methods[kOnEnable]));
    EXPECT_EQ("DerivedWithMessages", declaringClass(MessageSlot(cache, "OnApplicationQuit"))) << "hidden by new";
    EXPECT_TRUE(cache->methods[kOnDisable].IsNull()) << "static methods are no callbacks";
    cache->Release();
}

// Kept at namespace level because RegisterMonoRPC takes a plain function, which has no object to
// write its findings to.
std::vector<std::string> gRemoteMethodNames;
void RecordRemoteMethod(const char* name)
{
    gRemoteMethodNames.push_back(name);
}

// A validation callback decides what goes into its slot: it returns the method to keep it or a
// null method to leave the slot empty. It logs nothing itself, since Check2MethodParameters
// already writes the error when the types do not fit. Here the method must take an Object and an
// Int32, in that order.
ScriptingMethodMono CheckStateCallback(const ScriptingMethodMono& method, MonoClass* klass, Object* owner)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    return Check2MethodParameters(method, klass, core.object, mono_get_int32_class(), owner) ? method
                                                                                          : ScriptingMethodMono();
}

TEST_F(MonoScriptCacheTest, AnimatorSlotsFlagsAndRemoteMethods)
{
    // Both numbers lie in the fixed range, before the message slots, so these methods are found by
    // the registered names and not by a message number.
    const int kStateEnter = 22, kStateExit = 23;
    RegisterValidateMethodCallback(kStateEnter, &CheckStateCallback, "OnStateEnter");
    RegisterValidateMethodCallback(kStateExit, &CheckStateCallback, "OnStateExit");
    LogCapture log;
    MonoScriptCache* animator = Build("Game.Messages", "AnimatorBehaviour");
    EXPECT_EQ(kScriptTypeScriptableObjectDerived, animator->scriptType);
    EXPECT_TRUE(animator->isStateMachine);
    EXPECT_FALSE(animator->isSharedBetweenAnimators);
    EXPECT_EQ("OnStateEnter", MethodName(animator->methods[kStateEnter]));
    EXPECT_TRUE(animator->methods[kStateExit].IsNull());
    EXPECT_EQ(1u, log.Count("Script error(AnimatorBehaviour): OnStateExit.\nThe function parameters have to be of "
                            "type: Object and Int32.\nThe function will be ignored."));
    EXPECT_EQ(1u, log.Size());
    animator->Release();
    // The validation callbacks outlive this test's caches, so both slots are cleared again;
    // otherwise caches built by later cases would still look for the two state methods.
    RegisterValidateMethodCallback(kStateEnter, nullptr, nullptr);
    RegisterValidateMethodCallback(kStateExit, nullptr, nullptr);

    MonoScriptCache* shared = Build("Game.Messages", "SharedAnimatorBehaviour");
    EXPECT_TRUE(shared->isStateMachine);
    EXPECT_TRUE(shared->isSharedBetweenAnimators);
    shared->Release();
    MonoScriptCache* plain = Build("", "PlayerScript");
    EXPECT_FALSE(plain->isStateMachine);
    plain->Release();

    // Every remote method of the class and its parents is announced, nothing else.
    RegisterMonoRPC(&RecordRemoteMethod);
    MonoScriptCache* remote = Build("Game.Messages", "RemoteCallsChild");
    // Taken out straight after the build, so that caches built later add no more names to the
    // list.
    RegisterMonoRPC(nullptr);
    // Sorted because the order in which the methods are announced is not part of what is checked.
    std::sort(gRemoteMethodNames.begin(), gRemoteMethodNames.end());
    EXPECT_EQ((std::vector<std::string>{"Duck", "Fire", "Jump"}), gRemoteMethodNames);
    remote->Release();
}

// Calls the check for each number of parameters directly, with a null owner. The number must match
// exactly before the types matter: Add takes two Int32, so it passes the check for two and fails
// those for three and four. Greet takes a String and an Int32, so asking for Int32 twice fails on
// the types.
TEST_F(MonoScriptCacheTest, ParameterChecksOfEachArity)
{
    MonoClass* calculator = MonoTest::GameClass("Game.Calls", "Calculator");
    MonoClass* int32 = mono_get_int32_class();
    MonoClass* string = mono_get_string_class();
    MonoClass* component = GetCoreScriptingClasses().component;
    MonoClass* collider = MonoTest::GameClass("Game.Physics", "Collider");
    MonoClass* rigidbody = MonoTest::GameClass("Game.Physics", "Rigidbody");
    MonoClass* asComponent = MonoTest::GameClass("Game.Messages", "TriggerAsComponent");
    ASSERT_NE(nullptr, component);
    const ScriptingMethodMono add = Scripting::GetMethod(calculator, "Add");
    const ScriptingMethodMono greet = Scripting::GetMethod(calculator, "Greet");
    const ScriptingMethodMono type = Scripting::GetMethod(calculator, "Type");
    const ScriptingMethodMono trigger = Scripting::GetMethod(asComponent, "OnTriggerEnter");
    struct Case
    {
        // Already computed when the table is initialized, which is why the log capture is created
        // before the table and the loop only compares.
        bool result;
        bool expected;
        const char* error; // "" for none
    };
    LogCapture log;
    const Case cases[] = {
        {Check2MethodParameters(add, calculator, int32, int32, nullptr), true, ""},
        {Check2MethodParameters(greet, calculator, string, int32, nullptr), true, ""},
        {Check2MethodParameters(greet, calculator, int32, int32, nullptr), false,
         "Script error(Calculator): Greet.\nThe function parameters have to be of type: Int32 and Int32.\nThe function "
         "will be ignored."},
        {Check1MethodParameters(type, calculator, string, nullptr), true, ""}, // an object parameter takes anything
        {Check1MethodParameters(trigger, asComponent, collider, nullptr), true, ""}, // a collider is a component
        {Check1MethodParameters(trigger, asComponent, rigidbody, nullptr), true, ""},
        {Check3MethodParameters(add, calculator, int32, int32, int32, nullptr), false,
         "Script error (Calculator): Add.\nThe function must have exactly 3 parameters.\nThe function will be ignored."},
        {Check4MethodParameters(add, calculator, int32, int32, int32, int32, nullptr), false,
         "The function must have exactly 4 parameters."},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        EXPECT_EQ(cases[i].expected, cases[i].result) << i;
        if (*cases[i].error)
        {
            EXPECT_EQ(1u, log.Count(cases[i].error)) << i;
        }
    }
    // One error for each of the three failing rows and none for the five that pass. The last check
    // comes after this count, so whatever it logs can't change the total.
    EXPECT_EQ(3u, log.Size());
    // A component parameter does not take an unrelated class.
    EXPECT_FALSE(Check1MethodParameters(trigger, asComponent, int32, nullptr));
}

// The registry cases count every cache of the process: caches that scripts of earlier cases still
// hold through wrappers the conservative collector has not yet finalized would be counted too.
using MonoScriptCacheRegistryOwnProcess = MonoScriptCacheTest;

// Naming the alias as the suite gives these cases a suite name of their own over the same fixture,
// so a test filter can pick them out and run them in a separate process.
TEST_F(MonoScriptCacheRegistryOwnProcess, TheRegistryHoldsOneCachePerClassUntilItsLastUserGoes)
{
    MonoClass* player = MonoTest::GameClass("", "PlayerScript");
    MonoClass* boss = MonoTest::GameClass("Game.Enemies", "Boss");
    MonoScriptCache* a = FindOrCreateMonoScriptCache(player, nullptr, &messages);
    a->Retain();
    MonoScriptCache* b = FindOrCreateMonoScriptCache(boss, nullptr, &messages);
    b->Retain();
    EXPECT_NE(a, b);
    dynamic_array<MonoScriptCache*> all(kMemTempAlloc);
    GetAllMonoScriptCaches(all);
    ASSERT_EQ(2u, all.size());
    // Either order is accepted, because the registry promises none.
    EXPECT_TRUE((all[0] == a && all[1] == b) || (all[0] == b && all[1] == a));

    // A second cache built for a registered class is not registered over it, and goes alone.
    MonoScriptCache* extra = CreateMonoScriptCache(player, nullptr, &messages);
    // The first cache stays registered for the class. The registry takes no reference to `extra`,
    // so the single Release below ends it without touching `a`.
    RegisterScriptCache(extra);
    EXPECT_EQ(a, GetMonoScriptCache(GenerateMonoScriptCacheHash(player)));
    extra->Release();

    a->Release();
    EXPECT_EQ(nullptr, GetMonoScriptCache(GenerateMonoScriptCacheHash(player)));
    EXPECT_EQ(b, GetMonoScriptCache(GenerateMonoScriptCacheHash(boss)));
    b->Release();
    // The array still holds the two pointers to caches that are gone now. Clearing it makes sure
    // that the count comes from the second query alone.
    all.clear();
    GetAllMonoScriptCaches(all);
    EXPECT_EQ(0u, all.size());
}

TEST_F(MonoScriptCacheRegistryOwnProcess, TheRegistryLetsGoOfItsCachesWithTheDomain)
{
    MonoClass* player = MonoTest::GameClass("", "PlayerScript");
    MonoScriptCache* cache = FindOrCreateMonoScriptCache(player, nullptr, &messages);
    // Without this reference the unload would drop the last one, and reading the count afterwards
    // would touch a destroyed cache. With it the count goes from 2 to 1 when the registry lets go.
    cache->Retain(); // a component's reference
    ASSERT_EQ(cache, GetMonoScriptCache(GenerateMonoScriptCacheHash(player)));
    GlobalCallbacks::Get().unloadDomain.Invoke();
    EXPECT_EQ(nullptr, GetMonoScriptCache(GenerateMonoScriptCacheHash(player)));
    // The component still holds it; its release is the last.
    EXPECT_EQ(1, cache->RefCount());
    cache->Release();
    dynamic_array<MonoScriptCache*> all(kMemTempAlloc);
    GetAllMonoScriptCaches(all);
    EXPECT_EQ(0u, all.size());
}

// Eight holders and the registry make a count of 9. The threads' releases bring it down to the
// registry's single reference, and just one of them may then unregister and end the cache. The 20
// rounds give the threads many chances to overlap, and each round builds a new cache because the
// one before left the registry empty.
TEST_F(MonoScriptCacheTest, ReleasesFromSeveralThreadsEndTheCacheOnce)
{
    MonoClass* player = MonoTest::GameClass("", "PlayerScript");
    const int kHolders = 8;
    for (int round = 0; round < 20; ++round)
    {
        MonoScriptCache* cache = FindOrCreateMonoScriptCache(player, nullptr, &messages);
        for (int i = 0; i < kHolders; ++i)
            cache->Retain();
        // A fatal failure returns from the test, so it is placed before any thread is started.
        // Leaving with a thread not yet joined would terminate the process.
        ASSERT_EQ(kHolders + 1, cache->RefCount());
        std::vector<std::thread> holders;
        for (int i = 0; i < kHolders; ++i)
            holders.emplace_back([cache] { cache->Release(); });
        // All releases must be finished before the registry is asked, otherwise the cache could
        // rightly still be found.
        for (std::thread& t : holders)
            t.join();
        ASSERT_EQ(nullptr, GetMonoScriptCache(GenerateMonoScriptCacheHash(player))) << round;
    }
}

TEST_F(MonoScriptCacheTest, TheByNameCacheRegistersItsClearCallbacksAgainWhenTakenOut)
{
    MonoClass* klass = MonoTest::GameClass("", "PlayerScript");
    // This lookup makes sure the clear callbacks are registered, so that there is something to
    // take out below.
    Scripting::FindMethodCached(klass, "Update");
    GlobalCallbacks::Get().didReloadMonoDomain.Unregister(&LazyScriptCache::ClearCache);
    GlobalCallbacks::Get().unloadDomain.Unregister(&LazyScriptCache::ClearCache);
    // Called by hand, because neither callback would empty the cache any more.
    LazyScriptCache::ClearCache();
    // The next use registers the clear callbacks again: a later reload still empties the cache.
    Scripting::FindMethodCached(klass, "Update");
    // Exactly one entry shows that the clearing by hand worked. The unload below must then bring
    // the count to 0, which it can do only if the lookup registered the callback again.
    EXPECT_EQ(1u, LazyScriptCache::GetCachedCount());
    GlobalCallbacks::Get().unloadDomain.Invoke();
    EXPECT_EQ(0u, LazyScriptCache::GetCachedCount());
}
} // namespace
