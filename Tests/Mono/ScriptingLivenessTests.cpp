// The liveness walk over the managed heap: which engine-object wrappers the static fields of the
// game's classes reach (directly, through arrays, structs, chains with a cycle, generic lists),
// which a root object reaches, reports in batches of 64, and the asset collection's use of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Mono/MonoTestRuntime.h"
#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLiveness.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/ScriptGarbageCollection.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"

namespace ScriptingLivenessTestsSupport
{
struct LivenessRecord
{
    std::vector<int> batchSizes;
    std::set<MonoObject*> objects;
};

void RecordLiveness(MonoObject** objects, int count, void* userData)
{
    LivenessRecord& record = *static_cast<LivenessRecord*>(userData);
    record.batchSizes.push_back(count);
    for (int i = 0; i < count; ++i)
        record.objects.insert(objects[i]);
}

class ScriptingLivenessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartWithGameAssemblyQuietly());
        InstallScriptingRuntimeServices();
        m_Filter = GetMonoManager().GetBuiltinMonoClass("Object", false);
        ASSERT_NE(nullptr, m_Filter);
    }

    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    // An engine object (a text asset) and its managed wrapper.
    MonoObject* NewWrapper()
    {
        Object* asset = Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(asset);
        return Scripting::ScriptingWrapperFor(asset);
    }

    LivenessRecord FromStatics(MonoClass* filter)
    {
        LivenessRecord record;
        ScriptingLivenessState* state = scripting_liveness_calculation_begin(filter, 4, &RecordLiveness, &record);
        scripting_liveness_calculation_from_statics(state);
        scripting_liveness_calculation_end(state);
        return record;
    }

    static MonoClass* Class(const char* name) { return MonoTest::GameClass("Game.LivenessWalk", name); }

    MonoClass* m_Filter = nullptr;
    std::vector<Object*> m_Objects;
};
} // namespace
using namespace ScriptingLivenessTestsSupport;

TEST_F(ScriptingLivenessTest, StaticsReachWrappersThroughArraysStructsChainsAndLists)
{
    std::vector<MonoObject*> held;
    for (int i = 0; i < 7; ++i)
        held.push_back(NewWrapper());
    MonoObject* unreferenced = NewWrapper();
    ScriptingInvocation hold(Class("Holder"), "Hold");
    for (MonoObject* wrapper : held)
        hold.arguments.AddObject(wrapper);
    hold.Invoke();

    const LivenessRecord record = FromStatics(m_Filter);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(1u, record.objects.count(held[i])) << "held object " << i;
    EXPECT_EQ(0u, record.objects.count(unreferenced));
    // Only objects of the filter class: the chain's nodes, the boxed number and the string are
    // walked, not reported.
    for (MonoObject* object : record.objects)
        EXPECT_TRUE(mono_class_is_subclass_of(mono_object_get_class(object), m_Filter, false));

    // Without a filter the containers are reported too.
    const LivenessRecord everything = FromStatics(nullptr);
    EXPECT_GT(everything.objects.size(), record.objects.size());
    for (MonoObject* wrapper : held)
        EXPECT_EQ(1u, everything.objects.count(wrapper));

    ScriptingInvocation(Class("Holder"), "Release").Invoke();
    for (MonoObject* wrapper : held)
        EXPECT_EQ(0u, FromStatics(m_Filter).objects.count(wrapper)) << "released";
}

TEST_F(ScriptingLivenessTest, ARootReachesWhatItsFieldsHoldAndReportsComeInBatchesOf64)
{
    MonoObject* kept = NewWrapper();
    MonoObject* inPair = NewWrapper();
    ScriptingInvocation make(Class("Keeper"), "Make");
    make.arguments.AddObject(kept);
    make.arguments.AddObject(inPair);
    MonoObject* keeper = make.Invoke();
    ASSERT_NE(nullptr, keeper);

    LivenessRecord record;
    ScriptingLivenessState* state = scripting_liveness_calculation_begin(m_Filter, 1, &RecordLiveness, &record);
    scripting_liveness_calculation_from_root(keeper, state);
    EXPECT_EQ((std::set<MonoObject*>{kept, inPair}), record.objects);
    // A second walk of the same calculation reports only what it newly found.
    record = LivenessRecord();
    scripting_liveness_calculation_from_root(keeper, state);
    EXPECT_TRUE(record.objects.empty());
    scripting_liveness_calculation_end(state);

    // 130 wrappers in a static array: batches of 64, 64 and 2 (alone in the process). What the
    // statics of scripts that ran before held already comes on top, in the same batches.
    const size_t before = FromStatics(m_Filter).objects.size();
    std::vector<MonoObject*> many;
    for (int i = 0; i < 130; ++i)
        many.push_back(NewWrapper());
    MonoArray* array = Scripting::CreateScriptingArrayFromScriptingObjects(many.data(), (int)many.size(), m_Filter);
    ScriptingInvocation holdMany(Class("Holder"), "HoldMany");
    holdMany.arguments.AddArray(array);
    holdMany.Invoke();
    const LivenessRecord batches = FromStatics(m_Filter);
    std::vector<int> expectedBatches;
    for (size_t left = before + 130; left > 0; left -= std::min<size_t>(left, 64))
        expectedBatches.push_back((int)std::min<size_t>(left, 64));
    EXPECT_EQ(expectedBatches, batches.batchSizes);
    EXPECT_EQ(before + 130u, batches.objects.size());
    for (MonoObject* wrapper : many)
        EXPECT_EQ(1u, batches.objects.count(wrapper));
    ScriptingInvocation(Class("Holder"), "Release").Invoke();
}

// The asset collection keeps an engine object that only a script's static field holds, and one that
// only a script component's managed object holds, and unloads one that nothing holds.
TEST_F(ScriptingLivenessTest, TheAssetCollectionKeepsWhatScriptStaticsAndScriptObjectsHold)
{
    InitializeBatchDelete();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    InstallScriptComponentServices();
    // Assets earlier cases of the process left unused go first, so that the count below is this
    // case's own; the collection sees the scripts' references as it will below.
    testing::internal::CaptureStdout();
    GarbageCollectSharedAssets(true);
    testing::internal::GetCapturedStdout();
    std::vector<MonoObject*> wrappers;
    for (int i = 0; i < 7; ++i)
        wrappers.push_back(NewWrapper());
    MonoObject* carried = NewWrapper();
    NewWrapper();
    std::vector<int> ids;
    for (Object* object : m_Objects)
        ids.push_back(object->GetInstanceID());
    ScriptingInvocation hold(Class("Holder"), "Hold");
    for (MonoObject* wrapper : wrappers)
        hold.arguments.AddObject(wrapper);
    hold.Invoke();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    InstallScriptComponentServices();
    ASSERT_EQ(GetScriptGarbageCollectorFunctions(), GetGarbageCollectorScriptingFunctions())
        << "installed with the script components' services";
    GameObject& holder = CreateGameObject("Holder", "Transform", nullptr);
    std::string error;
    Ostra::Component* carrier =
        AddComponent(holder, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(Class("Carrier")), &error);
    ASSERT_NE(nullptr, carrier) << error;
    ScriptingInvocation give(Class("Carrier"), "Give");
    give.arguments.AddObject(static_cast<DavaVurudirov*>(carrier)->GetInstance());
    give.arguments.AddObject(carried);
    give.Invoke();

    testing::internal::CaptureStdout();
    GarbageCollectSharedAssets(true);
    const std::string summary = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, summary.find("Unloading 1 unused Assets")) << summary;
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NE(nullptr, Object::IDToPointer(ids[i])) << "held object " << i;
    EXPECT_NE(nullptr, Object::IDToPointer(ids[7])) << "carried by the component's managed object";
    EXPECT_EQ(nullptr, Object::IDToPointer(ids[8]));
    m_Objects.pop_back();
    DestroyObjectHighLevel(&holder, true);

    ScriptingInvocation(Class("Holder"), "Release").Invoke();
    UninstallScriptComponentServices();
    EXPECT_EQ(nullptr, GetGarbageCollectorScriptingFunctions());
    CleanupBatchDelete();
}

namespace
{
bool FirstWordIsMarked(MonoObject* object)
{
    return (*reinterpret_cast<const uintptr_t*>(object) & 1u) != 0;
}
} // namespace

// A struct value lies at different offsets in place and boxed; every object the walk marked is
// unmarked when the world runs again, between the walks of one calculation and after its end.
TEST_F(ScriptingLivenessTest, StructsInPlaceAndBoxedAreReadAtTheirOwnOffsetsAndNoMarkOutlivesAWalk)
{
    MonoObject* inStatic = NewWrapper();
    MonoObject* inBoxed = NewWrapper();
    MonoObject* kept = NewWrapper();
    ScriptingInvocation hold(Class("Holder"), "HoldBoxed");
    hold.arguments.AddObject(inStatic);
    hold.arguments.AddObject(inBoxed);
    hold.Invoke();
    ScriptingInvocation make(Class("Keeper"), "Make");
    make.arguments.AddObject(kept);
    make.arguments.AddObject(nullptr);
    MonoObject* keeper = make.Invoke();
    ASSERT_NE(nullptr, keeper);

    LivenessRecord record;
    ScriptingLivenessState* state = scripting_liveness_calculation_begin(nullptr, 1, &RecordLiveness, &record);
    scripting_liveness_calculation_from_statics(state);
    EXPECT_EQ(1u, record.objects.count(inStatic));
    EXPECT_EQ(1u, record.objects.count(inBoxed));
    for (MonoObject* object : record.objects)
        ASSERT_FALSE(FirstWordIsMarked(object)) << "marked between walks";
    // Script code runs between the walks of a calculation, on the objects the first one found.
    ScriptingInvocation churn(Class("Holder"), "Churn");
    churn.arguments.AddInt(64);
    EXPECT_EQ(64, churn.Invoke<int>());
    scripting_liveness_calculation_from_root(keeper, state);
    EXPECT_EQ(1u, record.objects.count(kept));
    scripting_liveness_calculation_end(state);
    for (MonoObject* object : record.objects)
        EXPECT_FALSE(FirstWordIsMarked(object));
    // The runtime reads the classes of the objects again.
    EXPECT_EQ(mono_object_get_class(kept), mono_object_get_class(inBoxed));
    EXPECT_TRUE(mono_class_is_subclass_of(mono_object_get_class(inStatic), m_Filter, false));
    ScriptingInvocation(Class("Holder"), "Release").Invoke();
}

// Another thread runs script code that allocates the whole time: each walk stops it and lets it go
// again, and no walk waits forever or reads a half-made object.
TEST_F(ScriptingLivenessTest, WalksStopAndRestartAThreadThatKeepsAllocating)
{
    std::vector<MonoObject*> held;
    for (int i = 0; i < 7; ++i)
        held.push_back(NewWrapper());
    ScriptingInvocation hold(Class("Holder"), "Hold");
    for (MonoObject* wrapper : held)
        hold.arguments.AddObject(wrapper);
    hold.Invoke();

    std::atomic<bool> stop(false);
    std::atomic<int> rounds(0);
    std::thread churner([&] {
        ScopedThreadAttach attach(mono_get_root_domain());
        ASSERT_TRUE(attach.IsAttached());
        while (!stop)
        {
            ScriptingInvocation churn(Class("Holder"), "Churn");
            churn.arguments.AddInt(500);
            churn.Invoke();
            ++rounds;
        }
    });
    while (rounds == 0)
        std::this_thread::yield();
    for (int i = 0; i < 40; ++i)
    {
        const LivenessRecord record = FromStatics(m_Filter);
        for (MonoObject* wrapper : held)
            ASSERT_EQ(1u, record.objects.count(wrapper)) << "walk " << i;
    }
    const int before = rounds;
    while (rounds < before + 2)
        std::this_thread::yield();
    stop = true;
    churner.join();
    ScriptingInvocation(Class("Holder"), "Release").Invoke();
}

// The whole-calculation variants for managed code hand back an array of the filter class, capped at
// 1,000 objects.
TEST_F(ScriptingLivenessTest, TheManagedVariantsReturnAtMostAThousandObjectsOfTheFilterClass)
{
    // What the statics of scripts that ran before hold may be among the thousand.
    const LivenessRecord heldBefore = FromStatics(m_Filter);
    std::vector<MonoObject*> many;
    for (int i = 0; i < 1100; ++i)
        many.push_back(NewWrapper());
    MonoArray* array = Scripting::CreateScriptingArrayFromScriptingObjects(many.data(), (int)many.size(), m_Filter);
    ScriptingInvocation holdMany(Class("Holder"), "HoldMany");
    holdMany.arguments.AddArray(array);
    holdMany.Invoke();

    const uint32_t type = mono_gchandle_new(mono_class_get_object(m_Filter), false);
    const uint32_t fromStatics = mono_ostra_liveness_calculation_from_statics_managed(type);
    MonoArray* found = (MonoArray*)mono_gchandle_get_target(fromStatics);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(1000u, mono_array_length(found));
    EXPECT_EQ(m_Filter, mono_class_get_element_class(mono_object_get_class((MonoObject*)found)));
    std::set<MonoObject*> expected(many.begin(), many.end());
    expected.insert(heldBefore.objects.begin(), heldBefore.objects.end());
    for (uintptr_t i = 0; i < mono_array_length(found); ++i)
        EXPECT_EQ(1u, expected.count(mono_array_get(found, MonoObject*, i)));

    // From a root with no filter: an array of System.Object.
    const uint32_t root = mono_gchandle_new((MonoObject*)array, false);
    const uint32_t fromRoot = mono_ostra_liveness_calculation_from_root_managed(root, 0);
    MonoArray* reached = (MonoArray*)mono_gchandle_get_target(fromRoot);
    ASSERT_NE(nullptr, reached);
    EXPECT_EQ(1000u, mono_array_length(reached));
    EXPECT_EQ(mono_get_object_class(), mono_class_get_element_class(mono_object_get_class((MonoObject*)reached)));
    for (uint32_t handle : {type, fromStatics, root, fromRoot})
        mono_gchandle_free(handle);
    ScriptingInvocation(Class("Holder"), "Release").Invoke();
}

// The collector's own entry that runs a function under its allocation lock (whatever kind of lock
// the runtime's build has).
extern "C" void* GC_call_with_alloc_lock(void* (*fn)(void*), void* data);

namespace
{
void* MarkRan(void* flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true);
    return nullptr;
}

void CountForever(std::atomic<bool>* stop, std::atomic<long>* counter)
{
    ScopedThreadAttach attach(mono_get_root_domain());
    while (!*stop)
        ++*counter;
}
} // namespace

// Stopping the world from outside holds every thread the collector knows until it is restarted.
TEST_F(ScriptingLivenessTest, TheWorldStoppedFromOutsideHoldsAttachedThreadsUntilRestarted)
{
    std::atomic<bool> stop(false);
    std::atomic<long> counter(0);
    std::thread counting(&CountForever, &stop, &counter);
    while (counter < 1000)
        std::this_thread::yield();
    void* cookie = EnterScriptingRunningState();
    GC_stop_world_external();
    const long held = counter;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long stillHeld = counter;
    GC_start_world_external();
    if (cookie)
        LeaveScriptingRunningState(cookie);
    EXPECT_EQ(held, stillHeld) << "the attached thread ran while the world was stopped";
    while (counter < stillHeld + 1000)
        std::this_thread::yield();
    stop = true;
    counting.join();
}

// The stop holds the collector's allocation lock as well: a thread the collector does not know (so
// not stopped) that takes the lock waits until the world runs again.
TEST_F(ScriptingLivenessTest, TheWorldStoppedFromOutsideHoldsTheCollectorsLock)
{
    std::atomic<bool> ran(false), started(false);
    void* cookie = EnterScriptingRunningState();
    GC_stop_world_external();
    std::thread locking([&] {
        started = true;
        GC_call_with_alloc_lock(&MarkRan, &ran);
    });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool ranWhileStopped = ran;
    GC_start_world_external();
    if (cookie)
        LeaveScriptingRunningState(cookie);
    locking.join();
    EXPECT_FALSE(ranWhileStopped) << "the collector's lock was free while the world was stopped";
    EXPECT_TRUE(ran);
}
