/*
 * Runs compiled game scripts inside a small scene world and checks their life cycle, coroutines,
 * invokes, messages, component queries, animation binding and download waits. Most cases add a
 * script to a game object, step the world with Frame() and compare the order of the logged lines.
 * Time is a hand-driven clock that the delayed-call manager reads, so waits depend on the frames
 * run and not on real time; downloads are the exception, as they finish on their own thread. The
 * log, the managers and the clock are shared by the process, so the fixture sets them up and
 * clears the scene around each case.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include <string>
#include <vector>

#include "Mono/ScriptWorld.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/AsyncOperation.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Services/ObjectUtilityServices.h"
#include "Runtime/Networking/WWW.h"
#include "Support/LogCapture.h"

namespace
{
// The world's clock. Frame() moves it by hand and the delayed-call manager reads it through
// ScriptWorldTimes, so a case decides exactly how much time passes.
DelayedCallTimes gScriptWorldTimes = {0.0, 0.0, 0.0, 0};
void ScriptWorldTimes(DelayedCallTimes& times)
{
    times = gScriptWorldTimes;
}

// A scene world with the runtime, the game assembly, the behaviour managers and the delayed-call
// manager; Frame() runs the passes of one player-loop frame in the loop's order.
class ScriptComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assembly load ends the set-up here; gtest then skips the test body but still
        // runs TearDown.
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
        // Operations find the object waiting on them through these, as in the player.
        SetUtilityObjectServices(&GetObjectModelUtilityObjectServices());
        m_Delayed = OSTRA_NEW(DelayedCallManager, kMemManager)(kMemManager, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(m_Delayed);
        // The id is kept beside the pointer so that TearDown can ask whether the manager still
        // exists without touching its memory.
        m_DelayedID = m_Delayed->GetInstanceID();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Delayed);
        // The clock returns to zero for each case; otherwise expected frame counts and times would
        // depend on the cases that ran earlier.
        gScriptWorldTimes = DelayedCallTimes{0.0, 0.0, 0.0, 0};
        SetDelayedCallTimeSource(&ScriptWorldTimes);
        SetIsWorldPlaying(true);
    }
    // The cases share one process: the game objects of this one must not run in the next one's
    // frames, nor its delayed calls wait in a manager the next one does not use.
    void TearDown() override
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(GameObject::GetClassIDStatic(), found);
        // Destroying one game object can take others with it, so ids are gathered first and each
        // is looked up again before use; a null result means the object is already gone.
        std::vector<int> ids;
        for (Object* object : found)
            ids.push_back(object->GetInstanceID());
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
        // The scripts were destroyed while the manager was still in place. Now the context lets go
        // of it before it is deleted, so that no lookup can return freed memory.
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
        if (Object::IDToPointer(m_DelayedID) == m_Delayed)
            DestroySingleObject(m_Delayed);
        SetIsWorldPlaying(false);
    }

    // Adds a script of the game assembly to a new game object; null with the refusal logged.
    DavaVurudirov* AddScript(const char* nameSpace, const char* name, GameObject* gameObject = nullptr)
    {
        // Without a game object of its own the script gets one named after the class, which is why
        // some expected messages name an object 'Stepper'.
        if (gameObject == nullptr)
            gameObject = &NewGameObject(name);
        MonoClass* klass = MonoTest::GameClass(nameSpace, name);
        EXPECT_NE(nullptr, klass) << name;
        std::string error;
        // On an active game object Awake and OnEnable have already run when this returns. A case
        // that wants those lines must open its log capture earlier, and one that does not must
        // clear the log afterwards.
        Ostra::Component* component =
            AddComponent(*gameObject, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error);
        EXPECT_NE(nullptr, component) << error;
        return static_cast<DavaVurudirov*>(component);
    }
    GameObject& NewGameObject(const char* name) { return CreateGameObject(name, "Transform", nullptr); }
    // Registers a MonoScript for a class of the game assembly, which lookups by short name and
    // required components depend on. The caller destroys the result, since TearDown collects game
    // objects and nothing else.
    static MonoScript* RegisterRuntimeScript(const char* nameSpace, const char* name)
    {
        MonoScript* script =
            static_cast<MonoScript*>(Object::Produce(kClassID_MonoScript, 0, kMemBaseObject, kCreateObjectDefault));
        script->InitializeAndRegisterScript(MonoTest::GameClass(nameSpace, name));
        return script;
    }

    // Runs one pass of the delayed-call manager for the calls that belong to the given mask.
    static void Pass(int mask)
    {
        GetDelayedCallManager().Update(mask);
    }
    // One frame of the player loop: start-up pass, a fixed step, update, late update, rendering
    // and the end-of-frame pass.
    static void Frame(double seconds = 0.02)
    {
        // The clock moves before the first pass, so all callbacks of a frame see the same time.
        // Fixed time grows by the same amount, yet the fixed step runs once whatever the length:
        // Frame(0.1) still gives a single FixedUpdate.
        gScriptWorldTimes.frameCount += 1;
        gScriptWorldTimes.frameTime += seconds;
        gScriptWorldTimes.fixedTime += seconds;
        gScriptWorldTimes.activeTime = gScriptWorldTimes.frameTime;
        // Pending Start calls run here, ahead of the fixed step, so that a script has started
        // before its first FixedUpdate as well as before its first Update.
        Pass(DelayedCallManager::kRunStartupFrame);
        GetFixedBehaviourManager().Update();
        Pass(DelayedCallManager::kRunFixedFrameRate);
        GetBehaviourManager().Update();
        Pass(DelayedCallManager::kRunDynamicFrameRate);
        GetLateBehaviourManager().Update();
        // The dynamic pass runs a second time after late update. A coroutine that yields null
        // still advances one step per frame, because its next step belongs to the following frame.
        Pass(DelayedCallManager::kRunDynamicFrameRate);
        // The two markers are written to the same log as the script lines, so the expected lists
        // can show on which side of rendering a callback ran.
        DebugStringToFile("-- rendered", 0, "", 0, kLogModeLog, 0);
        Pass(DelayedCallManager::kEndOfFrame);
        DebugStringToFile("-- frame end", 0, "", 0, kLogModeLog, 0);
    }
    // The script lines and frame markers logged so far.
    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (std::string m : LogCapture::Messages())
        {
            // One trailing newline is dropped, so that lines compare equal to the plain text in
            // the expectations.
            if (!m.empty() && m.back() == '\n')
                m.pop_back();
            // Script lines are recognised by their shape: one line, no colon, and a dot before the
            // first space. "Stepper.step 1" passes with its dot at 7 and its space at 12.
            // "Lifecycle.Awake" passes too, since a missing space gives npos, which is larger than
            // any position. Errors such as "Script error (WithParameters): ..." fail on the colon.
            const size_t dot = m.find('.');
            const bool scriptLine = dot != std::string::npos && dot < m.find(' ') && m.find('\n') == std::string::npos &&
                                    m.find(':') == std::string::npos;
            if (scriptLine || m.compare(0, 3, "-- ") == 0)
                lines.push_back(m);
        }
        return lines;
    }
    // Calls a method of the script's managed instance by name. The arguments are managed objects,
    // so a plain value has to be boxed first, with BoxInt or BoxFloat, and text goes through Str.
    static MonoObject* CallScript(DavaVurudirov& script, const char* method, std::vector<MonoObject*> args = {})
    {
        ScriptingInvocation invocation(script.GetInstance(), method);
        for (MonoObject* a : args)
            invocation.arguments.AddObject(a);
        return invocation.Invoke();
    }
    static MonoObject* Str(const char* text) { return (MonoObject*)MonoStringNew(text); }
    static MonoObject* BoxInt(int value) { return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value); }
    static MonoObject* BoxFloat(float value)
    {
        return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
    }

    // Belongs to the fixture: made in SetUp and destroyed in TearDown, while the manager context
    // just points to it.
    DelayedCallManager* m_Delayed = nullptr;
    int m_DelayedID = 0;
};

// Expectations wrap Lines_t{...} in extra parentheses because the preprocessor does not treat
// braces as grouping and would split the list at its commas into several macro arguments.
typedef std::vector<std::string> Lines_t;

TEST_F(ScriptComponentTest, AnEnabledScriptWakesEnablesStartsAndUpdatesEveryFrame)
{
    // The capture is opened ahead of AddScript, since Awake and OnEnable run inside that call and
    // would be missed otherwise.
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Life", "Lifecycle");
    ASSERT_NE(nullptr, script);
    EXPECT_EQ((Lines_t{"Lifecycle.Awake", "Lifecycle.OnEnable"}), Lines());
    EXPECT_TRUE(script->DidAwake());
    // Start is queued rather than called when the script is added; the start-up pass of the next
    // frame runs it.
    EXPECT_FALSE(script->DidStart());
    EXPECT_EQ("Lifecycle", script->GetScriptClassName());
    EXPECT_EQ("Game.Life.Lifecycle", script->GetScriptFullClassName());
    EXPECT_EQ("id:" + std::to_string(script->GetInstanceID()) + ", script:Lifecycle", script->GetDebugDescription());
    EXPECT_STREQ("Lifecycle", script->GetName()) << "a component's name is its game object's";

    Frame();
    Frame();
    EXPECT_EQ((Lines_t{"Lifecycle.Awake", "Lifecycle.OnEnable", "Lifecycle.Start", "Lifecycle.Update", "-- rendered",
                       "-- frame end", "Lifecycle.Update", "-- rendered", "-- frame end"}),
              Lines());

    // Disable and enable again: OnDisable and OnEnable each time, never a second Awake or Start.
    log.Messages().clear();
    // OnDisable runs inside this call and not in the next frame, so its line stands before the
    // first "-- rendered".
    script->SetEnabled(false);
    Frame();
    script->SetEnabled(true);
    Frame();
    EXPECT_EQ((Lines_t{"Lifecycle.OnDisable", "-- rendered", "-- frame end", "Lifecycle.OnEnable", "Lifecycle.Update",
                       "-- rendered", "-- frame end"}),
              Lines());

    log.Messages().clear();
    // An enabled script gets OnDisable before OnDestroy. The frame afterwards shows that no
    // manager still calls it; the script pointer must not be used from here on.
    DestroyObjectHighLevel(script->GetGameObjectPtr());
    Frame();
    EXPECT_EQ((Lines_t{"Lifecycle.OnDisable", "Lifecycle.OnDestroy", "-- rendered", "-- frame end"}), Lines());
}

TEST_F(ScriptComponentTest, ADisabledScriptOnlyWakesAndAnInactiveObjectGetsNothingUntilActivated)
{
    LogCapture log;
    GameObject& gameObject = NewGameObject("Holder");
    DavaVurudirov* script = AddScript("Game.Life", "Lifecycle", &gameObject);
    // Drops the first script's Awake and OnEnable but leaves its Start pending, which then appears
    // in the frame below.
    log.Messages().clear();
    // A second, disabled script: its game object is already active, so it is woken by its load.
    GameObject& other = NewGameObject("Disabled");
    // Deactivated before the script is added, so that adding it does not wake it.
    other.Deactivate(kNormalDeactivate);
    DavaVurudirov* disabled = AddScript("Game.Life", "Lifecycle", &other);
    EXPECT_TRUE(Lines().empty()) << "an inactive game object's script gets nothing";
    // Switched off while its object is inactive, so the activation that follows runs Awake alone,
    // with no OnEnable and no Start.
    disabled->SetEnabled(false);
    ActivateGameObject(other, "Disabled");
    Frame();
    // The scripts share a class, so their lines look alike. Awake comes from the disabled one as
    // its object is activated; Start and Update come from the first one, whose Start was still
    // queued.
    EXPECT_EQ((Lines_t{"Lifecycle.Awake", "Lifecycle.Start", "Lifecycle.Update", "-- rendered", "-- frame end"}),
              Lines());
    EXPECT_TRUE(disabled->DidAwake());
    EXPECT_FALSE(disabled->DidStart());
    EXPECT_TRUE(script->DidStart());
}

TEST_F(ScriptComponentTest, AThrowingAwakeIsLoggedWithItsStackAndDisablesOnlyThatScript)
{
    LogCapture log;
    DavaVurudirov* thrower = AddScript("Game.Life", "ThrowingAwake");
    DavaVurudirov* fine = AddScript("Game.Life", "Lifecycle");
    ASSERT_NE(nullptr, thrower);
    // The failure is handled inside AddScript: the component is still returned, but already
    // disabled.
    EXPECT_FALSE(thrower->GetEnabled());
    bool sawTrace = false;
    // The exception and its stack are logged as one message. It is found by its beginning, and
    // both stack frames are then looked for in it: Fail, which throws, and Awake, which called it.
    for (const std::string& m : log.Messages())
        if (m.find("InvalidOperationException: awake failed") == 0)
            sawTrace = m.find("Game.Life.ThrowingAwake:Fail ()") != std::string::npos &&
                       m.find("Game.Life.ThrowingAwake:Awake ()") != std::string::npos;
    EXPECT_TRUE(sawTrace);

    Frame();
    Frame();
    const Lines_t lines = Lines();
    // Disabled at once: OnDisable (it did wake), no OnEnable, no Start, no Update.
    EXPECT_EQ((Lines_t{"ThrowingAwake.Awake", "ThrowingAwake.OnDisable", "Lifecycle.Awake", "Lifecycle.OnEnable",
                       "Lifecycle.Start", "Lifecycle.Update", "-- rendered", "-- frame end", "Lifecycle.Update",
                       "-- rendered", "-- frame end"}),
              lines);
    EXPECT_TRUE(fine->DidStart());
    EXPECT_FALSE(thrower->DidStart());
}

TEST_F(ScriptComponentTest, StartRunsBeforeTheFirstUpdateOfAnyKindAndMainBeforeStart)
{
    LogCapture log;
    AddScript("Game.Life", "FixedOnly");
    AddScript("Game.Life", "MainThenStart");
    // Start can itself be a coroutine. "MainThenStart.Start resumed" comes in the second frame,
    // after the fixed step, because the wait ends in a dynamic pass and not in the start-up pass.
    Frame();
    Frame();
    // Both start in the frame's first delayed-call pass, before its fixed step.
    EXPECT_EQ((Lines_t{"FixedOnly.Start", "MainThenStart.Main", "MainThenStart.Start", "FixedOnly.FixedUpdate",
                       "-- rendered", "-- frame end", "FixedOnly.FixedUpdate", "MainThenStart.Start resumed",
                       "-- rendered", "-- frame end"}),
              Lines());
}

TEST_F(ScriptComponentTest, OnEnableThatDisablesSkipsTheRestAndCancelsStart)
{
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Life", "DisablesItself");
    // The three callbacks were nested inside AddScript: OnEnable switched the script off, which
    // called OnDisable at once. This frame shows that the Start call did not stay queued and that
    // no Update is made.
    Frame();
    EXPECT_EQ((Lines_t{"DisablesItself.Awake", "DisablesItself.OnEnable", "DisablesItself.OnDisable", "-- rendered",
                       "-- frame end"}),
              Lines());
    EXPECT_FALSE(script->GetEnabled());
    EXPECT_FALSE(script->DidStart());
}

TEST_F(ScriptComponentTest, AScriptableObjectMadeByCodeIsResetThenWoken)
{
    MonoObject* type = scripting_class_get_object(MonoTest::GameClass("Game.Life", "MadeByCode"));
    struct Case
    {
        bool playing;
        Lines_t lines;
    };
    // The script's own Reset runs only outside play, as its defaults are applied.
    const Case cases[] = {
        {false, {"MadeByCode.Reset", "MadeByCode.Awake", "MadeByCode.OnEnable"}},
        {true, {"MadeByCode.Awake", "MadeByCode.OnEnable"}},
    };
    for (const Case& c : cases)
    {
        // A capture for each case keeps the lines of the first object out of the comparison for
        // the second.
        LogCapture log;
        SetIsWorldPlaying(c.playing);
        MonoObject* made = Scripting::CreateScriptableObjectWithType(type, true);
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(c.lines, Lines()) << c.playing;
        // The managed wrapper leads back to the native component that carries the script, which is
        // where the Awake state can be read.
        DavaVurudirov* component = static_cast<DavaVurudirov*>(Scripting::GetCachedPtrFromScriptingWrapper(made));
        ASSERT_NE(nullptr, component);
        EXPECT_TRUE(component->IsScriptableObject());
        EXPECT_TRUE(component->DidAwake());
    }
}

TEST_F(ScriptComponentTest, AScriptThatCannotBeInstantiatedIsReportedAndNeverRuns)
{
    struct Case
    {
        const char* name; // null: no class at all
        const char* warning;
    };
    // The `1 in the generic name is the .NET metadata suffix for one type parameter; the lookup
    // needs the name in that form.
    const Case cases[] = {
        {"AbstractScript", "The class named 'Game.Life.AbstractScript' is abstract. The script class can't be abstract!"},
        {"GenericScript`1", "The class named 'Game.Life.GenericScript`1' is generic. Generic DavaVurudirovs are not "
                            "supported!"},
        {nullptr, "The referenced script on this Behaviour (Game Object 'Holder') is missing!"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        GameObject& gameObject = NewGameObject("Holder");
        std::string error;
        DavaVurudirov* script = static_cast<DavaVurudirov*>(AddComponent(gameObject, kClassID_DavaVurudirov, nullptr, &error));
        ASSERT_NE(nullptr, script) << error;
        log.Messages().clear(); // added without a class: that is reported once already
        // The class is judged here and not when the component is added: an abstract, generic or
        // missing class gives one warning, and the component stays on its object without a managed
        // instance.
        script->SetClass(c.name != nullptr ? MonoTest::GameClass("Game.Life", c.name) : nullptr);
        EXPECT_EQ(1u, log.Count(c.warning)) << c.warning;
        EXPECT_EQ(nullptr, script->GetInstance());
        Frame();
        EXPECT_EQ(0u, log.Count("Script.Update")) << "no instance: no callback";
        DestroyObjectHighLevel(&gameObject);
    }
    // Destroying a component again while its destruction runs is refused.
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Life", "Lifecycle");
    // The first call runs OnDestroy and marks the destruction as under way. The second finds that
    // mark, logs the refusal and does not reach OnDestroy again, so each count below is one.
    script->WillDestroyComponent();
    script->WillDestroyComponent();
    EXPECT_EQ(1u, log.Count("DestroyImmediate should not be called on the same game object when destroying a "
                            "DavaVurudirov"));
    EXPECT_EQ(1u, log.Count("Lifecycle.OnDestroy"));
}

TEST_F(ScriptComponentTest, CallbacksWithParametersAreRefusedWhenTheScriptIsBound)
{
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Life", "WithParameters");
    EXPECT_EQ(1u, log.Count("Script error (WithParameters): Update() can not take parameters."));
    EXPECT_EQ(1u, log.Count("Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message "
                            "will be ignored."));
    // A refused callback leaves its method slot empty, as if the script did not define it. The
    // frame that follows must cope with a live script that has no Update.
    EXPECT_TRUE(script->GetMethod(kUpdate).IsNull());
    Frame(); // nothing to call, nothing fails
}

// Coroutines --------------------------------------------------------------------------------------

TEST_F(ScriptComponentTest, ACoroutineYieldingNullResumesOncePerFrameFromTheNextFrame)
{
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Coroutines", "Stepper");
    // The first step runs inside StartCoroutine, so "step 0" is logged before any frame. The
    // coroutine is listed as active from its first yield on.
    Coroutine* coroutine = script->StartCoroutine("EveryFrame", nullptr);
    ASSERT_NE(nullptr, coroutine);
    EXPECT_EQ(1u, script->GetActiveCoroutines().size_slow());
    // Frames one to three give step 1, step 2 and done. The fourth shows that a finished coroutine
    // is not resumed again.
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ((Lines_t{"Stepper.step 0", "Stepper.step 1", "-- rendered", "-- frame end", "Stepper.step 2",
                       "-- rendered", "-- frame end", "Stepper.done", "-- rendered", "-- frame end", "-- rendered",
                       "-- frame end"}),
              Lines());
    EXPECT_TRUE(script->GetActiveCoroutines().empty());
}

TEST_F(ScriptComponentTest, YieldKindsResumeInTheirPasses)
{
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Coroutines", "Stepper");
    // The end of the frame: after rendering, in the same frame.
    gScriptWorldTimes.frameCount = 1;
    GetBehaviourManager().Update();
    ASSERT_NE(nullptr, script->StartCoroutine("EndOfFrame", nullptr));
    DebugStringToFile("-- rendered", 0, "", 0, kLogModeLog, 0);
    Pass(DelayedCallManager::kEndOfFrame);
    EXPECT_EQ((Lines_t{"Stepper.before", "-- rendered", "Stepper.after"}), Lines());

    // Half a second: the first frame whose time reached it.
    log.Messages().clear();
    ASSERT_NE(nullptr, script->StartCoroutine("Seconds", nullptr));
    int frames = 0;
    // Time still stands at zero when the wait starts, so steps of 0.1 s reach 0.5 s in the fifth
    // frame. The limit of 100 frames keeps a wait that does not end from hanging the test.
    while (log.Count("Stepper.seconds") == 0 && frames < 100)
    {
        Frame(0.1);
        ++frames;
    }
    EXPECT_EQ(5, frames);

    // A coroutine that ends in its first step is not kept.
    EXPECT_EQ(nullptr, script->StartCoroutine("Instant", nullptr));
    EXPECT_TRUE(script->GetActiveCoroutines().empty());
}

TEST_F(ScriptComponentTest, WaitingForAnotherCoroutineResumesInItsPassAndASecondWaiterIsRefused)
{
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Coroutines", "Stepper");
    // The script starts one long coroutine and two that wait for it. A coroutine has room for a
    // single waiter, so the second is turned away with an error and does not resume when the long
    // one ends.
    CallScript(*script, "StartWaiters");
    EXPECT_EQ(1u, log.Count("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                            "can wait for another coroutine!"));
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(1u, log.Count("Stepper.waited first"));
    EXPECT_EQ(0u, log.Count("Stepper.waited second"));
    const Lines_t lines = Lines();
    // Just the two neighbouring lines are compared, so the check does not depend on how many
    // frames the long coroutine takes.
    const auto done = std::find(lines.begin(), lines.end(), "Stepper.long done");
    ASSERT_NE(lines.end(), done);
    EXPECT_EQ("Stepper.waited first", *(done + 1)) << "the waiter resumes in the same pass";

    // A parent yielding a started child, and one yielding a bare enumerator.
    log.Messages().clear();
    script->StartCoroutine("Parent", nullptr);
    script->StartCoroutine("NestedEnumerator", nullptr);
    Frame();
    // In both forms the child's end stands directly before its parent's end, and everything is
    // over before rendering. Waiting for a child therefore does not cost the parent an additional
    // frame.
    EXPECT_EQ((Lines_t{"Stepper.parent start", "Stepper.child end", "Stepper.parent end", "Stepper.child end",
                       "Stepper.nested end", "-- rendered", "-- frame end"}),
              Lines());
    EXPECT_TRUE(script->GetActiveCoroutines().empty());
}

TEST_F(ScriptComponentTest, StoppingAndDeactivatingEndCoroutinesButDisablingDoesNot)
{
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Coroutines", "Stepper");
    script->StartCoroutine("Counted", BoxInt(10));
    script->StartCoroutine("EveryFrame", nullptr);
    EXPECT_EQ(2u, script->GetActiveCoroutines().size_slow());
    // Stopping by name ends the coroutine started under that name and leaves the other, so the
    // count goes from two to one.
    script->StopCoroutine("Counted");
    EXPECT_EQ(1u, script->GetActiveCoroutines().size_slow());

    script->SetEnabled(false);
    log.Messages().clear();
    Frame();
    EXPECT_EQ(1u, log.Count("Stepper.step 1")) << "a disabled script's coroutines run on";

    script->GetGameObjectPtr()->Deactivate(kNormalDeactivate);
    EXPECT_TRUE(script->GetActiveCoroutines().empty());
    log.Messages().clear();
    // Two frames would have brought step 2 and done if the coroutine had survived the
    // deactivation.
    Frame();
    Frame();
    EXPECT_EQ(0u, log.Count("Stepper.")) << "deactivation ends them";

    // Starting on an inactive object is refused.
    EXPECT_EQ(nullptr, script->StartCoroutine("EveryFrame", nullptr));
    EXPECT_EQ(1u, log.Count("Coroutine 'EveryFrame' couldn't be started because the the game object 'Stepper' is "
                            "inactive!"));
}

TEST_F(ScriptComponentTest, FinalizedCoroutineWrappersAreFreedOnTheMainThread)
{
    DavaVurudirov* script = AddScript("Game.Coroutines", "Stepper");
    ScriptingInvocation many(script->GetInstance(), "StartMany");
    many.arguments.AddInt(200);
    many.Invoke();
    // One frame after the start the coroutines still hold their records; the frames let them run
    // out, so that the records depend on the managed wrappers alone.
    Frame();
    Frame(); // every one of them has finished; only their wrappers keep the records
    EXPECT_TRUE(script->GetActiveCoroutines().empty());
    // Collect is called on the class and not on an instance, as it is a static method.
    ScriptingInvocation(MonoTest::GameClass("Game.Coroutines", "Stepper"), "Collect").Invoke();
    // The collector is conservative: some, not necessarily most, wrappers are finalized (how many
    // stay reachable through stale words depends on what the process ran before: 21 of 200 seen).
    EXPECT_GT(GetFinalizedCoroutineCount(), 0u);
    // Finalizers run on the collector's thread, so they merely queue the records. Starting a
    // coroutine on the main thread empties that queue, which takes the count back to zero.
    script->StartCoroutine("EveryFrame", nullptr);
    EXPECT_EQ(0u, GetFinalizedCoroutineCount());
}

// An operation whose completion is in the test's hands: it counts as finished when the test sets
// done, and its waiter is woken when the test calls InvokeCoroutine().
class ScriptTestOperation : public AsyncOperation
{
public:
    bool done = false;
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
};

TEST_F(ScriptComponentTest, ACoroutineYieldingAnOperationResumesWhenItCompletes)
{
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Coroutines", "Stepper");
    ScriptTestOperation* operation = new ScriptTestOperation();
    MonoClass* wrapperClass = GetCoreScriptingClasses().asyncOperation;
    // mono_object_new does not run a constructor, so the wrapper starts with an empty m_Ptr. The
    // field is filled below; mono_field_set_value takes the address of the value, hence
    // &operation.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), wrapperClass);
    // The handle keeps the collector from taking the wrapper, which is needed over several frames.
    const uint32_t keep = scripting_gchandle_new(wrapper);
    mono_field_set_value(wrapper, mono_class_get_field_from_name(wrapperClass, "m_Ptr"), &operation);

    ASSERT_NE(nullptr, script->StartCoroutine("WaitOperation", wrapper));
    // A second coroutine yielding the same operation is refused and goes on next frame.
    script->StartCoroutine("WaitOperation", wrapper);
    EXPECT_EQ(1u, log.Count("This asynchronous operation is already being yielded from another coroutine. An "
                            "asynchronous operation can only be yielded once."));
    Frame();
    // This line belongs to the second coroutine. Its refused yield became a wait of one frame,
    // while the first is still tied to the operation.
    EXPECT_EQ(1u, log.Count("Stepper.operation done"));
    Frame();
    EXPECT_EQ(1u, log.Count("Stepper.operation done")) << "the first one waits for the operation";
    operation->done = true;
    // The waiter is resumed from this call and not by a frame: the count rises from one to two
    // with no Frame() in between. The callback is cleared as well, so the operation can be yielded
    // again below.
    operation->InvokeCoroutine();
    EXPECT_EQ(2u, log.Count("Stepper.operation done"));
    EXPECT_TRUE(script->GetActiveCoroutines().empty());
    EXPECT_FALSE(operation->HasCoroutineCallback());
    // An operation already done resumes next frame.
    script->StartCoroutine("WaitOperation", wrapper);
    EXPECT_EQ(2u, log.Count("Stepper.operation done"));
    Frame();
    EXPECT_EQ(3u, log.Count("Stepper.operation done"));
    // Released here: the wrapper lets go of it first, so that its finalizer cannot reach it later.
    ScriptTestOperation* none = nullptr;
    mono_field_set_value(wrapper, mono_class_get_field_from_name(wrapperClass, "m_Ptr"), &none);
    // Freed after m_Ptr was emptied; from here on the collector may finalize the wrapper at any
    // moment.
    scripting_gchandle_free(keep);
    operation->Release();
}

TEST_F(ScriptComponentTest, ACoroutineErrorIsLoggedAndEndsIt)
{
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Coroutines", "Stepper");
    // An unknown method name is reported and gives null, without an exception reaching the caller.
    EXPECT_EQ(nullptr, script->StartCoroutine("Missing", nullptr));
    EXPECT_EQ(1u, log.Count("Coroutine 'Missing' couldn't be started!"));
    // The result is not null because the coroutine yields once before it throws; the exception
    // comes up while the next frame resumes it. The second frame below checks that it is not
    // resumed after the error.
    ASSERT_NE(nullptr, script->StartCoroutine("Throws", nullptr));
    Frame();
    EXPECT_EQ(1u, log.Count("InvalidOperationException: step failed"));
    EXPECT_TRUE(script->GetActiveCoroutines().empty());
    Frame();
}

// Invokes --------------------------------------------------------------------------------------------

TEST_F(ScriptComponentTest, InvokeRepeatRatesAreCheckedAndRepeatingCallsCatchUp)
{
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Invokes", "Invoker");
    struct Case
    {
        float rate;
        const char* result;
    };
    // The limit itself is refused: a rate has to be above 0.00001, not equal to it, and a negative
    // rate fails the same comparison. The script method answers with text, either the refusal or
    // "scheduled".
    const Case cases[] = {
        {0.000001f, "Invoke repeat rate has to be larger than 0.00001F)"},
        {0.00001f, "Invoke repeat rate has to be larger than 0.00001F)"},
        {-1.0f, "Invoke repeat rate has to be larger than 0.00001F)"},
        {0.01f, "scheduled"},
    };
    for (const Case& c : cases)
    {
        ScriptingInvocation repeat(script->GetInstance(), "Repeat");
        repeat.arguments.AddString("Tick");
        repeat.arguments.AddFloat(0.0f);
        repeat.arguments.AddFloat(c.rate);
        EXPECT_EQ(c.result, MonoStringToCpp((MonoString*)repeat.Invoke())) << c.rate;
    }
    EXPECT_TRUE(IsInvoking(*script, "Tick"));

    // One 0.1 s frame: the 0.01 s repetition runs as often as it fell behind.
    log.Messages().clear();
    // 0.1 s at a rate of 0.01 s makes ten calls, and the first one, due at once, can add another.
    // The range of 10 to 12 leaves room for rounding in the summed times.
    Frame(0.1);
    EXPECT_GE(log.Count("Invoker.Tick"), 10u);
    EXPECT_LE(log.Count("Invoker.Tick"), 12u);

    // A single invoke, a cancel by name that leaves other names, and a disabled script still called.
    ScriptingInvocation later(script->GetInstance(), "Later");
    later.arguments.AddString("Once");
    // A delay of zero still waits for a pass, which is why IsInvoking reports "Once" as pending a
    // few lines below.
    later.arguments.AddFloat(0.0f);
    later.Invoke();
    CallScript(*script, "Cancel", {Str("Tick")});
    EXPECT_FALSE(IsInvoking(*script, "Tick"));
    EXPECT_TRUE(IsInvoking(*script, "Once"));
    script->SetEnabled(false);
    log.Messages().clear();
    Frame();
    Frame();
    EXPECT_EQ(1u, log.Count("Invoker.Once"));
    EXPECT_EQ(0u, log.Count("Invoker.Tick"));
    // Without a name the question covers all invokes of the script: the single one has run and the
    // repeating one was cancelled.
    EXPECT_FALSE(IsInvoking(*script));
}

// Messages -------------------------------------------------------------------------------------------

TEST_F(ScriptComponentTest, SendMessageReachesEveryScriptInOrderWithTheArgumentConverted)
{
    LogCapture log;
    GameObject& gameObject = NewGameObject("Target");
    DavaVurudirov* a = AddScript("Game.Messages", "ReceiverA", &gameObject);
    AddScript("Game.Messages", "ReceiverB", &gameObject);
    // Messages sent by name also reach disabled scripts, so ReceiverA is expected to answer in
    // each case that it has a method for.
    a->SetEnabled(false);
    log.Messages().clear();

    struct Case
    {
        const char* name;
        MonoObject* argument;
        bool received;
        Lines_t lines;
    };
    // Each receiver gets the argument converted to its own parameter type. The float 2.75 arrives
    // whole at A, while B takes an integer and sees 2, with the fraction cut off. The lines follow
    // the order in which the components were added.
    const Case cases[] = {
        {"Hit", BoxInt(3), true, {"A.Hit 3", "B.Hit 3"}},
        {"Hit", BoxFloat(2.75f), true, {"A.Hit 2.75", "B.Hit 2"}},
        {"Ping", nullptr, true, {"A.Ping", "B.Ping"}},
        {"Wide", BoxInt(5), true, {"A.Wide 5"}}, // no direct match: the runtime's own binder widens it
        {"Nobody", nullptr, false, {}},
    };
    for (const Case& c : cases)
    {
        log.Messages().clear();
        // The result tells whether some script on the object had a method of that name; "Nobody"
        // gives false and logs no script line.
        EXPECT_EQ(c.received, Scripting::SendScriptingMessage(gameObject, c.name, c.argument)) << c.name;
        EXPECT_EQ(c.lines, Lines()) << c.name;
    }

    // Parameter count mismatches are reported as two lines: the failed call, then the counts.
    log.Messages().clear();
    // Still true: a method of that name was found, even though the call failed on its parameter
    // count.
    EXPECT_TRUE(Scripting::SendScriptingMessage(gameObject, "Pair", BoxInt(1)));
    EXPECT_EQ(1u, log.Count("Failed to call function Pair of class ReceiverA\nCalling function Pair with 1 parameter "
                            "but the function requires 2."));

    // A message method that returns an enumerator runs as a coroutine of that script.
    log.Messages().clear();
    Scripting::SendScriptingMessage(gameObject, "Later", nullptr);
    // The coroutine is listed on the receiving script, so that script's own stop and deactivation
    // rules apply to it.
    EXPECT_EQ(1u, a->GetActiveCoroutines().size_slow());
    Frame();
    EXPECT_EQ(1u, log.Count("A.Later resumed"));

    gameObject.Deactivate(kNormalDeactivate);
    // An inactive object receives nothing, so the result is false although both scripts define
    // Ping.
    EXPECT_FALSE(Scripting::SendScriptingMessage(gameObject, "Ping", nullptr));
}

TEST_F(ScriptComponentTest, UpwardsAndBroadcastWalkTheHierarchy)
{
    LogCapture log;
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewGameObject("Child");
    GameObject& grandchild = NewGameObject("Grandchild");
    // Builds Root, Child and Grandchild as a chain, with the sender in the middle, so that the two
    // directions reach different receivers.
    static_cast<Transform*>(child.QueryComponentTransform())
        ->SetParent(static_cast<Transform*>(root.QueryComponentTransform()));
    static_cast<Transform*>(grandchild.QueryComponentTransform())
        ->SetParent(static_cast<Transform*>(child.QueryComponentTransform()));
    AddScript("Game.Messages", "ReceiverA", &root);
    AddScript("Game.Messages", "ReceiverB", &grandchild);
    DavaVurudirov* sender = AddScript("Game.Messages", "Sender", &child);
    log.Messages().clear();

    // From the middle, upwards reaches A on the root but not B below, and the broadcast that
    // follows does the opposite.
    CallScript(*sender, "Upwards", {Str("Ping")});
    EXPECT_EQ((Lines_t{"A.Ping"}), Lines());
    log.Messages().clear();
    CallScript(*sender, "Broadcast", {Str("Ping")});
    EXPECT_EQ((Lines_t{"B.Ping"}), Lines());
    log.Messages().clear();
    EXPECT_TRUE(Scripting::BroadcastScriptingMessage(root, "Ping", nullptr));
    // A broadcast handles an object before its children, so A on the root comes before B two
    // levels down.
    EXPECT_EQ((Lines_t{"A.Ping", "B.Ping"}), Lines());
}

TEST_F(ScriptComponentTest, EngineMessagesReachScriptsByTheirOptions)
{
    LogCapture log;
    GameObject& gameObject = NewGameObject("Seen");
    DavaVurudirov* a = AddScript("Game.Messages", "ReceiverA", &gameObject);
    DavaVurudirov* b = AddScript("Game.Messages", "ReceiverB", &gameObject);
    // The mask is worked out from the engine callbacks that each script class defines, so two
    // scripts on one object can differ. Enter and exit share one bit, while stay has a bit of its
    // own.
    EXPECT_EQ(kHasCollisionEnterExit | kHasOnWillRenderObject, a->CalculateSupportedMessages());
    EXPECT_EQ(kHasCollisionStay | kHasOnTriggerStay, b->CalculateSupportedMessages());

    a->SetEnabled(false);
    log.Messages().clear();
    gameObject.SendMessage(kBecameVisible);
    // This message is held back from disabled scripts, unlike the one before it. The same call
    // after SetEnabled(true) gets through.
    gameObject.SendMessage(kOnWillRenderObject);
    EXPECT_EQ((Lines_t{"A.OnBecameVisible"}), Lines()) << "disabled: only messages without the disabled option";
    a->SetEnabled(true);
    log.Messages().clear();
    gameObject.SendMessage(kOnWillRenderObject);
    EXPECT_EQ((Lines_t{"A.OnWillRenderObject"}), Lines());
}

TEST_F(ScriptComponentTest, EngineMessagesPassTheirArgumentByItsParameterKind)
{
    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Messages", "EngineArguments");
    GameObject& gameObject = *script->GetGameObjectPtr();
    EXPECT_EQ(1u, log.Count("OnLevelWasLoaded was found on EngineArguments\nThis message has been deprecated and will "
                            "be removed in a later version of Ostra.\nAdd a delegate to SceneManager.sceneLoaded "
                            "instead to get notifications after scene loading has completed"));
    GameObject& other = NewGameObject("Debris");
    struct Case
    {
        const MessageIdentifier* message;
        MessageData data;
        const char* line;
    };
    // Sized up front and filled entry by entry, because the setters of MessageData store a value
    // together with its parameter kind.
    std::vector<Case> cases(6);
    cases[0].message = &kPlayerPause;
    cases[0].data.SetBool(true);
    cases[0].line = "Args.Pause True";
    cases[1].message = &kJointBreak;
    cases[1].data.SetFloat(2.5f);
    cases[1].line = "Args.Break 2.5";
    cases[2].message = &kLevelWasLoaded;
    cases[2].data.SetInt(3);
    cases[2].line = "Args.Level 3";
    cases[3].message = &kControllerColliderHit;
    // A managed object is passed without a setter, so the kind and the pointer are written
    // separately. Both are needed, as the kind tells the receiver which member holds the value.
    cases[3].data.type = kMessageParameterScriptObject;
    cases[3].data.scriptParameter = Str("wall");
    cases[3].line = "Args.Hit wall";
    // A managed object the parameter cannot take: refused with the error, the method is not called.
    cases[4].message = &kControllerColliderHit;
    cases[4].data.type = kMessageParameterScriptObject;
    cases[4].data.scriptParameter = BoxInt(7);
    cases[4].line = "OnControllerColliderHit couldn't be called because the expected parameter String doesn't match "
                    "Int32.";
    // An engine object travels as its wrapper.
    cases[5].message = &kParticleCollisionEvent;
    // The class ID goes along with the pointer, which by itself does not say what kind of engine
    // object it leads to.
    cases[5].data.SetPointer(&other, kClassID_GameObject);
    cases[5].line = "Args.Particles Debris";
    for (Case& c : cases)
    {
        log.Messages().clear();
        gameObject.SendMessageAny(*c.message, c.data);
        EXPECT_EQ(1u, log.Count(c.line)) << c.line;
    }
    EXPECT_EQ(0u, log.Count("Args.Hit 7"));
}

TEST_F(ScriptComponentTest, ComponentQueriesMatchByEngineClassScriptClassAndInterface)
{
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewGameObject("Child");
    GameObject& hidden = NewGameObject("Hidden");
    GameObject& below = NewGameObject("Below");
    const auto parent = [](GameObject& c, GameObject& p) {
        static_cast<Transform*>(c.QueryComponentTransform())->SetParent(static_cast<Transform*>(p.QueryComponentTransform()));
    };
    // Root has the children Child and Hidden, and Below sits under Hidden. Deactivating Hidden
    // later therefore takes Below out of the active hierarchy too, without a change to Below
    // itself.
    parent(child, root);
    parent(hidden, root);
    parent(below, hidden);
    DavaVurudirov* asker = AddScript("Game.Queries", "Asker", &root);
    AddScript("Game.Queries", "Marked", &root);
    AddScript("Game.Queries", "MarkedChild", &root);
    AddScript("Game.Queries", "Other", &root);
    AddScript("Game.Queries", "Marked", &child);
    DavaVurudirov* childAsker = AddScript("Game.Queries", "Asker", &child);
    AddScript("Game.Queries", "Marked", &hidden);
    AddScript("Game.Queries", "Marked", &below);
    hidden.Deactivate(kNormalDeactivate);

    // The default of -1 passes no argument, 0 and 1 go as booleans, and larger numbers go as
    // integers. An integer argument of 1 cannot be sent this way, which is why the small list
    // below has an invocation of its own.
    const auto call = [](DavaVurudirov& script, const char* method, int argument = -1) {
        ScriptingInvocation invocation(script.GetInstance(), method);
        if (argument == 0 || argument == 1)
            invocation.arguments.AddBoolean(argument == 1);
        else if (argument > 1)
            invocation.arguments.AddInt(argument);
        return MonoStringToCpp((MonoString*)invocation.Invoke());
    };
    // Own answers with four result lists separated by bars. The last one names all five components
    // of Root in the order they were added.
    EXPECT_EQ("Marked,MarkedChild|Marked,MarkedChild|Transform|Transform,Asker,Marked,MarkedChild,Other",
              call(*asker, "Own"));
    EXPECT_EQ("Marked", call(*asker, "First"));
    // Down: an inactive child and its subtree only with includeInactive.
    EXPECT_EQ("Marked,MarkedChild,Marked", call(*asker, "Children", 0));
    // The first three names are those of the active hierarchy, two from Root and one from Child.
    // The other two come from Hidden and Below.
    EXPECT_EQ("Marked,MarkedChild,Marked,Marked,Marked", call(*asker, "Children", 1));
    // Child has no Other itself; the one found sits on Root, so the search goes on above the
    // asking object.
    EXPECT_EQ("Other", call(*childAsker, "Parents"));
    EXPECT_EQ("Other", call(*childAsker, "Parent"));
    // A list with room keeps its array; a smaller one gets a new array.
    EXPECT_EQ("2:kept:Marked,MarkedChild", call(*asker, "FillList", 4));
    ScriptingInvocation small(asker->GetInstance(), "FillList");
    small.arguments.AddInt(1);
    EXPECT_EQ("2:replaced:Marked,MarkedChild", MonoStringToCpp((MonoString*)small.Invoke()));
    EXPECT_EQ("Type cannot be null.", call(*asker, "NullType"));
}

TEST_F(ScriptComponentTest, AComponentIsFoundByEngineClassNameScriptNameOrFullClassName)
{
    GameObject& gameObject = NewGameObject("Named");
    DavaVurudirov* asker = AddScript("Game.Queries", "Asker", &gameObject);
    // The derived script is added ahead of its base class, so the lookup of "Marked" shows that
    // the first match in component order wins over an exact match.
    AddScript("Game.Queries", "MarkedChild", &gameObject);
    AddScript("Game.Queries", "Marked", &gameObject);
    // A short script name is known through the runtime script of that name.
    MonoScript* marked = RegisterRuntimeScript("Game.Queries", "Marked");
    struct Case
    {
        const char* name;
        const char* found;
    };
    const Case cases[] = {
        {"Transform", "Transform"},
        {"Component", "Transform"},          // an engine class or one derived from it
        {"DavaVurudirov", "Asker"},          // the engine class of every script
        {"Marked", "MarkedChild"},           // the first instance of the class or a derived one
        {"Game.Queries.MarkedChild", "MarkedChild"}, // a full class name of a script on the object
        {"Game.Queries.Other", "null"},
        {"MarkedChild", "null"},             // neither a runtime script nor a full class name
        {"GameObject", "null"},              // an engine class, but no component
        {"", "null"},
    };
    for (const Case& c : cases)
    {
        ScriptingInvocation byName(asker->GetInstance(), "ByName");
        byName.arguments.AddString(c.name);
        EXPECT_EQ(c.found, MonoStringToCpp((MonoString*)byName.Invoke())) << c.name;
    }
    // TearDown does not collect scripts, and one left registered would still answer to its short
    // name in later cases.
    DestroyObjectHighLevel(marked);
}

TEST_F(ScriptComponentTest, RequiredComponentsAreAddedAndASingleComponentScriptRefusesASecond)
{
    // A required script is added through its runtime script, as the loaded assemblies provide them.
    MonoScript* needed = RegisterRuntimeScript("Game.Requirements", "Needed");
    MonoScript* alsoNeeded = RegisterRuntimeScript("Game.Requirements", "AlsoNeeded");
    GameObject& gameObject = NewGameObject("Holder");
    DavaVurudirov* needs = AddScript("Game.Requirements", "NeedsMore", &gameObject);
    ASSERT_NE(nullptr, needs);
    std::vector<std::string> names;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Ostra::Component* component = gameObject.GetComponentPtrAtIndex(i);
        // Scripts share a single engine class ID, so they are listed by script class name and
        // other components by engine class name.
        names.push_back(component->GetClassID() == kClassID_DavaVurudirov
                            ? static_cast<DavaVurudirov*>(component)->GetScriptClassName()
                            : std::string(Object::ClassIDToString(component->GetClassID())));
    }
    // Its own requirement first, then its base class's; the transform is there already.
    EXPECT_EQ((std::vector<std::string>{"Transform", "AlsoNeeded", "Needed", "NeedsMore"}), names);
    MonoArray* required = DavaVurudirov::RequiredComponentsOf(*needs);
    ASSERT_NE(nullptr, required);
    // Three types are required while just two scripts were added: the transform counts here as
    // well, although the object already had one.
    EXPECT_EQ(3u, mono_array_length(required));
    // A class without requirements gives null and not an empty array, so a caller has to test for
    // null before reading the length.
    EXPECT_EQ(nullptr, DavaVurudirov::RequiredComponentsOf(MonoTest::GameClass("Game.Requirements", "Needed")));

    struct Case
    {
        const char* first;
        const char* second;
        const char* error;
    };
    // The limit declared for Single works in both directions along the inheritance chain. When the
    // derived script is there first, the message also names the base class that sets the limit.
    // The last case has no limit, so a second copy is accepted and the error stays empty.
    const Case cases[] = {
        {"Single", "SingleDerived",
         "Can't add 'SingleDerived' to Single because a 'Single' is already added to the game object!"},
        {"SingleDerived", "Single",
         "Can't add 'Single' to SingleDerived because a 'SingleDerived' is already added to the game object!\nA "
         "GameObject can only contain one 'Single' component."},
        {"Needed", "Needed", ""},
    };
    for (const Case& c : cases)
    {
        DavaVurudirov* first = AddScript("Game.Requirements", c.first);
        ASSERT_NE(nullptr, first);
        std::string error;
        Ostra::Component* second =
            AddComponent(*first->GetGameObjectPtr(), kClassID_DavaVurudirov,
                         reinterpret_cast<ScriptingClass*>(MonoTest::GameClass("Game.Requirements", c.second)), &error);
        EXPECT_EQ(c.error, error) << c.first << " + " << c.second;
        // The error text and the component must agree: a component comes back exactly when no
        // error was written.
        EXPECT_EQ(error.empty(), second != nullptr);
    }
    DestroyObjectHighLevel(needed);
    DestroyObjectHighLevel(alsoNeeded);
}

TEST_F(ScriptComponentTest, ReferencesInScriptFieldsBecomeWrappersOnEitherThread)
{
    DavaVurudirov* script = AddScript("Game.Life", "Lifecycle");
    GameObject* gameObject = script->GetGameObjectPtr();
    const int loaded = gameObject->GetInstanceID();
    // An offset far from the ids in use gives one with no loaded object behind it.
    const int unknown = loaded + 100000;
    struct Case
    {
        int instanceID;
        uint32_t flags;
        MonoObject* expected;
    };
    // Results are compared by pointer, so a reference has to give the wrapper that already belongs
    // to the object and not a new one of equal content. An id of 0 is the null reference.
    const Case cases[] = {
        {loaded, 0, Scripting::ScriptingWrapperFor(gameObject)},
        {loaded, kTransferThreadedSerialization, Scripting::ScriptingWrapperFor(gameObject)},
        {script->GetInstanceID(), kTransferThreadedSerialization | kTransferReadWriteFromSerializedFile,
         script->GetInstance()},
        {0, 0, nullptr},
        {0, kTransferThreadedSerialization, nullptr},
        // Not loaded and no file to preallocate it from.
        {unknown, kTransferThreadedSerialization, nullptr},
        {unknown, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, TransferPPtrToMonoObjectUnChecked(c.instanceID, c.flags)) << c.instanceID << " " << c.flags;
        // With no class and no field passed, the checked variant must agree with the unchecked
        // one.
        EXPECT_EQ(c.expected, TransferPPtrToMonoObject(c.instanceID, nullptr, nullptr, c.flags));
    }
}

// The animation module is not part of this player's tree: a recording stand-in takes the registration.
class RecordingAnimation : public IAnimation
{
public:
    void RegisterIAnimationBinding(int classID, int customBindingType, IAnimationBinding* binding) override
    {
        registeredClassID = classID;
        registeredType = customBindingType;
        registered = binding;
    }
    // The starting values of -1 and null show that no registration has arrived yet.
    int registeredClassID = -1;
    int registeredType = -1;
    IAnimationBinding* registered = nullptr;
};

TEST_F(ScriptComponentTest, AnimationCurvesOnTheEnabledFlagEnableAndDisableTheScript)
{
    // Starts from a state without a binding, whatever the world's start-up has registered.
    CleanupDavaVurudirovAnimationBindingInterface();
    InitializeDavaVurudirovAnimationBindingInterface();
    EXPECT_EQ(nullptr, GetDavaVurudirovAnimationBinding()) << "no binding without an animation module";
    RecordingAnimation animation;
    // The module has to be set before the initialisation, which registers the binding with
    // whatever module it finds at that moment.
    SetIAnimation(&animation);
    InitializeDavaVurudirovAnimationBindingInterface();
    // Taken back at once, since animation is a local object and the global pointer must not
    // outlive it. The binding stays until the clean-up at the end.
    SetIAnimation(nullptr);
    const IAnimationBinding* binding = GetDavaVurudirovAnimationBinding();
    ASSERT_NE(nullptr, binding);
    EXPECT_EQ(binding, animation.registered);
    EXPECT_EQ(kClassID_DavaVurudirov, animation.registeredClassID);
    EXPECT_EQ(24, animation.registeredType);

    struct BindCase
    {
        const char* attribute;
        bool isPPtrCurve;
        bool bound;
    };
    // The attribute has to match in full and in case, and the curve has to hold numbers: an
    // object-reference curve on "m_Enabled" is refused.
    const BindCase bindCases[] = {
        {"m_Enabled", false, true}, {"m_enabled", false, false}, {"m_Enabled", true, false},
        {"m_EnabledX", false, false}, {"", false, false},
    };
    for (const BindCase& c : bindCases)
    {
        GenericBinding generic;
        EXPECT_EQ(c.bound, binding->GenerateBinding(c.attribute, c.isPPtrCurve, generic)) << c.attribute;
    }

    LogCapture log;
    DavaVurudirov* script = AddScript("Game.Life", "Lifecycle");
    BoundCurve bound;
    EXPECT_EQ(100001, binding->BindValue(*script, GenericBinding(), bound));
    // The setters and getters below reach the script through this pointer, so it is filled in
    // before the first value is written.
    bound.targetObject = script;
    struct ValueCase
    {
        float value;
        bool enabled;
    };
    // The flag follows the size of the value and not its sign: 0.5 and -0.5 enable, while 0.0005
    // and -0.0009 are close enough to zero to disable.
    const ValueCase valueCases[] = {{0.0005f, false}, {0.5f, true}, {0.0f, false}, {-0.5f, true}, {-0.0009f, false}};
    for (const ValueCase& c : valueCases)
    {
        binding->SetFloatValue(bound, c.value);
        EXPECT_EQ(c.enabled, script->GetEnabled()) << c.value;
        // Reading gives the flag as exactly 1 or 0 and not the value written: after -0.5 it
        // returns 1.
        EXPECT_EQ(c.enabled ? 1.0f : 0.0f, binding->GetFloatValue(bound)) << c.value;
    }
    // Each change went through the managers: OnDisable and OnEnable ran on every transition.
    EXPECT_EQ(3u, log.Count("Lifecycle.OnDisable"));
    // The script begins enabled and the values take it off, on, off, on and off again. That makes
    // three disables and two enables; the third OnEnable is the one from AddScript.
    EXPECT_EQ(3u, log.Count("Lifecycle.OnEnable"));
    EXPECT_EQ(0, binding->GetPPtrValue(bound));
    CleanupDavaVurudirovAnimationBindingInterface();
    EXPECT_EQ(nullptr, GetDavaVurudirovAnimationBinding());
}

TEST_F(ScriptComponentTest, RectTransformsAskScriptsToReapplyDrivenProperties)
{
    MonoClass* probe = MonoTest::GameClass("Game.Layout", "ReapplyProbe");
    ASSERT_NE(nullptr, probe);
    // Listen and Count are static methods of the probe: the first subscribes to the event, the
    // second returns how often it has arrived.
    ScriptingInvocation(probe, "Listen").Invoke();
    const auto count = [&] { return ScriptingInvocation(probe, "Count").Invoke<int>(); };
    GameObject& gameObject = CreateGameObject("Panel", "RectTransform", nullptr);
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(gameObject.QueryComponentTransform());
    ASSERT_NE(nullptr, rect);
    // The count is compared with this starting value, so calls made while the panel was being
    // created do not matter.
    const int before = count();
    rect->SendReapplyDrivenProperties();
    EXPECT_EQ(before + 1, count());
    UninstallScriptComponentServices();
    rect->SendReapplyDrivenProperties();
    EXPECT_EQ(before + 1, count()) << "without the scripting hook nothing is called";
}

TEST_F(ScriptComponentTest, AnUpdateMovesItsTransform)
{
    DavaVurudirov* mover = AddScript("Game.Demo", "Mover");
    Transform* transform = static_cast<Transform*>(mover->GetGameObjectPtr()->QueryComponentTransform());
    Frame();
    Frame();
    Frame();
    // Three updates give x = 3, one unit for each. A movement scaled by the frame time of 0.02 s
    // would come to far less.
    EXPECT_FLOAT_EQ(3.0f, transform->GetLocalPosition().x);
}
// A download from a real file through the download thread; the coroutine resumes in the first
// frame after it is done, and a wrapper whose request is gone ends the coroutine.
TEST_F(ScriptComponentTest, ACoroutineYieldingADownloadResumesWhenItIsDone)
{
    LogCapture log;
    // mkstemp writes the chosen name over the X characters, so the path must be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/ostra-download-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The temporary stream is flushed and closed at the end of this statement, so the content is
    // complete before the download opens the file.
    std::ofstream(path) << "downloaded bytes";
    WWW* download = WWW::Create((std::string("file://") + path).c_str(), nullptr, 0,
                                std::map<std::string, std::string>(), false, false, Hash128(), 0);
    MonoClass* wrapperClass = GetCoreScriptingClasses().www;
    ASSERT_NE(nullptr, wrapperClass);
    MonoObject* wrapper = mono_object_new(mono_domain_get(), wrapperClass);
    const uint32_t keep = scripting_gchandle_new(wrapper);
    mono_field_set_value(wrapper, mono_class_get_field_from_name(wrapperClass, "m_Ptr"), &download);

    DavaVurudirov* script = AddScript("Game.Downloads", "DownloadWaiter");
    ASSERT_NE(nullptr, script->StartCoroutine("WaitDownload", wrapper));
    EXPECT_EQ(1u, log.Count("DownloadWaiter.before"));
    // The download runs in real time, so the hand-driven clock cannot hurry it. 500 rounds with a
    // sleep of 10 ms allow about five seconds before the checks below fail.
    for (int i = 0; i < 500 && log.Count("DownloadWaiter.after") == 0; ++i)
    {
        // The download can finish during the frame. The check for an early resume therefore
        // applies just when it was unfinished both before and after that frame.
        const bool doneBefore = download->IsDone();
        Frame();
        // Not before the download is done.
        if (!doneBefore && !download->IsDone())
        {
            EXPECT_EQ(0u, log.Count("DownloadWaiter.after"));
        }
        usleep(10000);
    }
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(1u, log.Count("DownloadWaiter.after"));
    EXPECT_TRUE(script->GetActiveCoroutines().empty());

    // The request is gone: nothing to wait for, the coroutine ends.
    WWW* gone = nullptr;
    mono_field_set_value(wrapper, mono_class_get_field_from_name(wrapperClass, "m_Ptr"), &gone);
    script->StartCoroutine("WaitDownload", wrapper);
    Frame();
    Frame();
    // The coroutine still runs up to its yield, so "before" is logged a second time, while "after"
    // stays at one.
    EXPECT_EQ(2u, log.Count("DownloadWaiter.before"));
    EXPECT_EQ(1u, log.Count("DownloadWaiter.after"));
    EXPECT_TRUE(script->GetActiveCoroutines().empty());

    // Stopped by name while it waits for a download: the completion finds the coroutine ownerless.
    WWW* again = WWW::Create((std::string("file://") + path).c_str(), nullptr, 0,
                             std::map<std::string, std::string>(), false, false, Hash128(), 0);
    mono_field_set_value(wrapper, mono_class_get_field_from_name(wrapperClass, "m_Ptr"), &again);
    script->StartCoroutine("WaitDownload", wrapper);
    // Stopping by name removes the coroutine from the active list but leaves the wait on the
    // download in place. When the download completes, the continuation finds no owner, logs the
    // failure and runs no script code.
    script->StopCoroutine("WaitDownload");
    EXPECT_TRUE(script->GetActiveCoroutines().empty());
    for (int i = 0; i < 500 && log.Count("Coroutine continue failure") == 0; ++i)
    {
        Frame();
        usleep(10000);
    }
    EXPECT_EQ(1u, log.Count("Coroutine continue failure"));
    EXPECT_EQ(1u, log.Count("DownloadWaiter.after"));
    WWW::Destroy(again, false);

    // Stopping every coroutine cancels a pending download wait.
    WWW* slow = WWW::Create("http://127.0.0.1:9/never", nullptr, 0, std::map<std::string, std::string>(), false,
                            false, Hash128(), 0);
    mono_field_set_value(wrapper, mono_class_get_field_from_name(wrapperClass, "m_Ptr"), &slow);
    script->StartCoroutine("WaitDownload", wrapper);
    script->StopAllCoroutines();
    EXPECT_TRUE(script->GetActiveCoroutines().empty());
    // Gives a wait that had survived the stop the chance to resume; the count of "after" must stay
    // at one.
    Frame();
    EXPECT_EQ(1u, log.Count("DownloadWaiter.after"));

    // The request is destroyed here: the wrapper lets go of it first, or its finalizer (on the
    // collector's thread, later in the process) would destroy it a second time.
    WWW* none = nullptr;
    mono_field_set_value(wrapper, mono_class_get_field_from_name(wrapperClass, "m_Ptr"), &none);
    scripting_gchandle_free(keep);
    WWW::Destroy(slow, true);
    WWW::Destroy(download, false);
    // Removed last, because two of the downloads read this file.
    unlink(path);
}

} // namespace
