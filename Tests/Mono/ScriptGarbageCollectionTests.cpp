/*
 * Tests which assets an unused-asset collection unloads when managed code is what refers to them.
 * The fixture starts the script world and installs a delayed call manager with a fixed time
 * source, and its helpers create assets, pass them to script methods and run the collection. Each
 * case records instance IDs first, collects, then looks the IDs up again to see what survived. The
 * cases cover assets held by scripts, assets released between two collections, and a script object
 * that must be notified before it goes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptGarbageCollection.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Support/LogCapture.h"

namespace
{
// Nothing here writes to these times, so every reading is the same and the clock stands still for
// a whole case.
DelayedCallTimes gLivenessTimes = {0.0, 0.0, 0.0, 0};
void LivenessTimes(DelayedCallTimes& times)
{
    times = gLivenessTimes;
}

// Unloading unused assets with the scripting table installed as the player installs it.
class ScriptGarbageCollectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once, and gtest then skips the test body but still
        // runs TearDown.
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
        m_Delayed = OSTRA_NEW(DelayedCallManager, kMemManager)(kMemManager, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(m_Delayed);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Delayed);
        SetDelayedCallTimeSource(&LivenessTimes);
        SetIsWorldPlaying(true);
    }
    void TearDown() override { SetIsWorldPlaying(false); }

    // The asset is handed back with no reference stored to it, so whether it survives a collection
    // depends on what the caller does with it.
    static TextAsset* NewAsset()
    {
        TextAsset* asset =
            static_cast<TextAsset*>(Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->Reset();
        asset->AwakeFromLoad(0);
        return asset;
    }
    // A missing class is recorded as a failure but does not stop the case, so callers assert on
    // the returned pointer before using it.
    DavaVurudirov* AddHolder()
    {
        GameObject& gameObject = CreateGameObject("Holder", "Transform", nullptr);
        MonoClass* klass = MonoTest::GameClass("Game.Liveness", "Holder");
        EXPECT_NE(nullptr, klass);
        std::string error;
        return static_cast<DavaVurudirov*>(
            AddComponent(gameObject, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error));
    }
    // The script method receives the managed wrapper of the argument, so whatever it stores is a
    // managed reference and not a native pointer.
    static void Call(MonoObject* target, const char* method, Object& argument)
    {
        ScriptingInvocation invocation(target, method);
        invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(&argument));
        invocation.logException = true;
        invocation.Invoke();
    }
    static void Unload(bool includeScriptingReferences)
    {
        // The capture swallows what the collection prints. Each capture must be ended before
        // another starts, which the second call does.
        testing::internal::CaptureStdout();
        GarbageCollectSharedAssets(includeScriptingReferences);
        testing::internal::GetCapturedStdout();
    }
    // Takes an ID because a pointer to an unloaded object would dangle, while a lookup by ID just
    // yields null.
    static bool Loaded(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    DelayedCallManager* m_Delayed = nullptr;
};

TEST_F(ScriptGarbageCollectionTest, AssetsHeldOnlyByManagedCodeSurviveAndUnheldOnesAreUnloaded)
{
    EXPECT_EQ(GetScriptGarbageCollectorFunctions(), GetGarbageCollectorScriptingFunctions());
    DavaVurudirov* holder = AddHolder();
    ASSERT_NE(nullptr, holder);
    // Script methods called by name, one asset for each. The order matches that of the held IDs,
    // so an index in one names the failing entry in the other.
    const char* const ways[] = {"HoldInField", "HoldInStruct", "HoldInChain", "HoldInStatic", "HoldInStaticCache",
                                "HoldInCoroutine"};
    std::vector<int> held;
    for (const char* way : ways)
    {
        TextAsset* asset = NewAsset();
        held.push_back(asset->GetInstanceID());
        Call(holder->GetInstance(), way, *asset);
    }
    // The coroutine case means something only if its coroutine is still running when the
    // collection starts.
    ASSERT_EQ(1u, holder->GetActiveCoroutines().size_slow());
    const int unheld = NewAsset()->GetInstanceID();

    Unload(true);
    EXPECT_FALSE(Loaded(unheld));
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_TRUE(Loaded(held[i])) << ways[i];

    // Without scripting references only the serialized fields count, and these are none.
    Unload(false);
    // The same six assets that survived the first pass must now be gone, although the script still
    // holds them.
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_FALSE(Loaded(held[i])) << ways[i];
    // The holder's class statics outlive this case: emptied for the later cases of the process.
    ScriptingInvocation(holder->GetInstance(), "ReleaseAll").Invoke();
}

TEST_F(ScriptGarbageCollectionTest, ReleasedAssetsAreUnloadedOnTheNextCollection)
{
    DavaVurudirov* holder = AddHolder();
    ASSERT_NE(nullptr, holder);
    TextAsset* asset = NewAsset();
    const int id = asset->GetInstanceID();
    Call(holder->GetInstance(), "HoldInStaticCache", *asset);
    Unload(true);
    // Shows that the static cache kept the asset alive, so its loss after the release can be put
    // down to the release.
    ASSERT_TRUE(Loaded(id));
    ScriptingInvocation release(holder->GetInstance(), "ReleaseAll");
    release.Invoke();
    Unload(true);
    EXPECT_FALSE(Loaded(id));
}

TEST_F(ScriptGarbageCollectionTest, AnUnusedScriptableObjectHearsOnDisableBeforeItIsUnloaded)
{
    // Produced directly and not added to a game object, so no component list refers to it.
    DavaVurudirov* notice = static_cast<DavaVurudirov*>(
        Object::Produce(kClassID_DavaVurudirov, 0, kMemBaseObject, kCreateObjectDefault));
    notice->Reset();
    MonoScript* script =
        static_cast<MonoScript*>(Object::Produce(kClassID_MonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    script->InitializeAndRegisterScript(MonoTest::GameClass("Game.Liveness", "UnloadNotice"));
    notice->SetScript(PPtr<MonoScript>(script));
    notice->AwakeFromLoad(0);
    const int id = notice->GetInstanceID();
    // Must exist before the collection, since the message is expected during it. A count of
    // exactly one also catches a repeated notification.
    LogCapture log;
    Unload(true);
    EXPECT_EQ(1u, log.Count("UnloadNotice.OnDisable"));
    EXPECT_FALSE(Loaded(id));
}
} // namespace
