// Script playables through the director's script calls: handles given to new script objects, the
// handle checks' exceptions, and the callbacks a player's stages run on a script node.
#include <gtest/gtest.h>

#include <string>

#include "Mono/ScriptWorld.h"
#include "Runtime/Director/DirectorBindings.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

namespace
{
// Gives the player a constructor without arguments, so tests can create one directly; it changes
// no behaviour.
class ScriptTestPlayer : public DirectorPlayer
{
public:
    ScriptTestPlayer() : DirectorPlayer(kMemBaseObject, kCreateObjectDefault) {}
};

// Every frame advances by a quarter of a second. Multiples of 0.25 are exact in binary, so the
// logged times can be compared as text.
void QuarterSecondFrames(DirectorFrameTimes& times)
{
    times = DirectorFrameTimes{0.25f, 0.25, 0.02f, 2.0f};
}

// Puts a director manager with a fixed clock on top of the script world and reaches the managed
// scenarios by method name.
class DirectorScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
        // The player installs these; the suite's runtime registers them here.
        ExportDirectorPlayerBindingsImpl();
        ExportPlayableStructsBindingsImpl();
        SetDirectorTimeSource(&QuarterSecondFrames);
        CreateDirectorManager();
        // Looked up after every start of the script world, because a MonoClass pointer belongs to
        // the assembly image loaded at that time.
        m_Scenarios = MonoTest::GameClass("Game.Director", "DirectorScenarios");
        ASSERT_NE(nullptr, m_Scenarios);
    }
    void TearDown() override
    {
        // The manager is destroyed while its time source is still installed; only then is the
        // source taken away.
        DestroyDirectorManager();
        SetDirectorTimeSource(nullptr);
    }
    MonoObject* Call(const char* method)
    {
        ScriptingInvocation invocation(m_Scenarios, method);
        // The exception is logged and also collected below, so an unexpected one fails the test by
        // method name and leaves its text in the log.
        invocation.logException = true;
        MonoException* exception = nullptr;
        MonoObject* result = invocation.Invoke(&exception);
        EXPECT_EQ(nullptr, exception) << method;
        return result;
    }
    std::string CallString(const char* method) { return MonoStringToCpp((MonoString*)Call(method)); }
    // The node behind the script's recording playable; Null when the script gave none.
    HPlayable MakeRecordingNode()
    {
        HPlayable handle = HPlayable::Null;
        MonoObject* recording = Call("MakeRecording");
        if (recording == nullptr)
            return handle;
        // The handle field is looked up from the parent of the recording's own class.
        // mono_field_get_value copies the raw bytes of the field, so HPlayable must have the same
        // layout as the managed handle. When the field is not found, the handle stays Null.
        MonoClass* base = scripting_class_get_parent(scripting_object_get_class(recording));
        if (MonoClassField* field = mono_class_get_field_from_name(base, "handle"))
            mono_field_get_value(recording, field, &handle);
        return handle;
    }

    MonoClass* m_Scenarios = nullptr;
};

TEST_F(DirectorScriptTest, HandleChecksRaiseTheirExceptionsAndStaleHandlesStayStale)
{
    // A Null handle and one whose node was destroyed get different messages. As arguments they
    // differ in type too: ArgumentException for Null, InvalidOperationException for a destroyed
    // one. Reading the weight of a missing port raises nothing and gives 0.
    const std::string expected =
        "constructed with handle 1\n"
        "input -1 null True\n"
        "weight of a missing port 0\n"
        "null: InvalidOperationException: This playable is invalid. To create a valid playable, please use the "
        "Create method for your playable type\n"
        "connect Null source: ArgumentException: The playable passed as an argument is invalid. To create a valid "
        "playable, please use the appropriate Create method\n"
        "destroyed valid False: InvalidOperationException: This playable is invalid. It may have been deleted.\n"
        "destroyed as argument: InvalidOperationException: The playable passed as an argument is invalid. It may "
        "have been deleted.\n"
        "cast: InvalidCastException: Invalid cast between unrelated Playable types\n"
        "type RecordingPlayable\n";
    EXPECT_EQ(expected, CallString("HandleChecks"));
    // Every node the scenario destroyed goes at the next stage.
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
    EXPECT_EQ(0u, GetDirectorManager().GetLivePlayableCount());
}

TEST_F(DirectorScriptTest, AStaleHandleMarksNothingOnTheNodeThatTookItsHandleNode)
{
    Playable* first = OSTRA_NEW(Playable, kMemDirector)(kGenericPlayerType);
    // Copied by value while the node is alive, so it keeps pointing at the handle node after the
    // playable is gone.
    HPlayable stale = first->Handle();
    first->ScheduleForDestruction();
    // Scheduling only marks the playable; this stage removes it and frees its handle node for
    // reuse.
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
    Playable* second = OSTRA_NEW(Playable, kMemDirector)(kGenericPlayerType);
    // This is the precondition of the test: both handles now share one node pointer, so the
    // pointer alone cannot tell the old handle from the new one.
    ASSERT_EQ(stale.node, second->Handle().node); // the freed handle node is the next one handed out
    MonoClass* playables = GetMonoManager().GetMonoClassWithAssemblyName("Playables", "OstraEngine.Experimental.Director",
                                                                        "OstraEngine.dll");
    ASSERT_NE(nullptr, playables);
    ScriptingInvocation invocation(playables, "SetPlayableDeleteOnDisconnect");
    // Passed by address, so the struct has to stay alive until Invoke returns.
    invocation.arguments.AddStruct(&stale);
    invocation.arguments.AddBoolean(true);
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
    // The stale handle is ignored without an exception, and the flag of the new owner must stay
    // untouched.
    EXPECT_EQ(nullptr, exception);
    EXPECT_FALSE(second->GetDeleteOnDisconnect());
    second->ScheduleForDestruction();
}

TEST_F(DirectorScriptTest, AScriptNodeHearsPrepareAtBindThenPrepareAndProcessEveryFrameAndOnDestroy)
{
    const HPlayable handle = MakeRecordingNode();
    ASSERT_TRUE(handle.IsValid());
    Playable* node = handle.node->target;
    // A node with a script must not be handed to worker threads, since its callbacks run managed
    // code.
    EXPECT_FALSE(node->IsMultithreadable());

    ScriptTestPlayer* player = OSTRA_NEW(ScriptTestPlayer, kMemBaseObject)();
    // Binding alone already prepares the graph once, at frame 0 and time 0, before any loop stage
    // has run.
    player->Play(node, nullptr);
    // One pass of the inner loop is one frame, with its stages in player loop order. Time advances
    // first, so the first frame is prepared at 0.25 and not at 0.
    for (int frame = 0; frame < 2; ++frame)
        for (int slot : {PlayerLoopCallbacks::kEarlyUpdateDirectorAdvanceTime, PlayerLoopCallbacks::kUpdateDirectorStage2,
                         PlayerLoopCallbacks::kPreLateUpdateDirectorStage3})
            gPlayerLoopCallbacks.Call(slot);
    // The player is cleaned up and deleted before the node is scheduled; the node is not owned by
    // the player and outlives it.
    player->MainThreadCleanup();
    delete_object_internal(player);
    node->ScheduleForDestruction();
    // The scheduled node goes at this stage, which is where OnDestroy reaches the script and the
    // handle turns invalid.
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
    EXPECT_FALSE(handle.IsValid());
    // One prepare at bind, then a prepare and a process for each of the two frames at 0.25 and
    // 0.5, and OnDestroy exactly once at the end. The text is compared whole, so an extra or
    // misplaced callback fails too.
    EXPECT_EQ("PrepareFrame 0 0 1;PrepareFrame 1 0.25 2;ProcessFrame 1;PrepareFrame 2 0.5 2;ProcessFrame 2;OnDestroy;",
              CallString("Log"));
}

// A script node below native nodes with nothing of their own to prepare is prepared every frame:
// the frame's preparation may keep its walk below the root only where no node has a script.
TEST_F(DirectorScriptTest, AScriptNodeBelowNativeNodesIsPreparedEveryFrame)
{
    const HPlayable handle = MakeRecordingNode();
    ASSERT_TRUE(handle.IsValid());
    Playable* script = handle.node->target;
    Playable* root = OSTRA_NEW(Playable, kMemDirector)(kGenericPlayerType);
    Playable* between = OSTRA_NEW(Playable, kMemDirector)(kGenericPlayerType);
    // The source comes first: the script feeds the node between, which feeds the root. The script
    // is thus two levels below the node being played.
    ASSERT_TRUE(Playable::Connect(script, between, -1, -1));
    ASSERT_TRUE(Playable::Connect(between, root, -1, -1));

    ScriptTestPlayer* player = OSTRA_NEW(ScriptTestPlayer, kMemBaseObject)();
    player->Play(root, nullptr);
    // Stage 3 is left out because only preparation is of interest. Four frames follow the one at
    // bind, so the last is prepared at 4 * 0.25 = 1.
    for (int frame = 0; frame < 4; ++frame)
        for (int slot : {PlayerLoopCallbacks::kEarlyUpdateDirectorAdvanceTime, PlayerLoopCallbacks::kUpdateDirectorStage2})
            gPlayerLoopCallbacks.Call(slot);
    player->MainThreadCleanup();
    delete_object_internal(player);
    const std::string log = CallString("Log");
    // Each entry is searched for on its own, so other callbacks in the log do not matter and a
    // failure names the frame that was skipped.
    for (const char* prepared : {"PrepareFrame 0 0 1;", "PrepareFrame 1 0.25 2;", "PrepareFrame 2 0.5 2;",
                                 "PrepareFrame 3 0.75 2;", "PrepareFrame 4 1 2;"})
        EXPECT_NE(std::string::npos, log.find(prepared)) << prepared << " in " << log;
    // Only the root is scheduled, yet the script's handle must turn invalid as well: destruction
    // follows the connections down to the inputs.
    root->ScheduleForDestruction();
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateDirectorStage2);
    EXPECT_FALSE(handle.IsValid());
}
} // namespace
