// The player's paths into the game's scripts over the real CLI runtime: host messages queued from a
// host thread reach a C# method in the next frame, and the methods the runtime-initialize-on-load
// manager names run around the first scene's wake-up, in the lists' order.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/ObjectModel/Messages/UserList.h"
#include "Runtime/Player/PlayerHostServices.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerScriptingHooks.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Player/PlayerScriptedEngineStart.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/EngineProcess.h"
#include "Tests/Support/LogCapture.h"

using PlayerTest::ConsoleCapture;

namespace PlayerScriptingTestsSupport
{
// A script class's static trace text.
std::string ScriptTrace(const char* className)
{
    MonoClass* klass = GetMonoManager().GetMonoClassWithAssemblyName(className, "PlayerScripts", "Assembly-CSharp.dll");
    MonoObject* text = ScriptingInvocation(klass, "Trace").Invoke();
    if (text == nullptr)
        return "<null>";
    char* utf8 = mono_string_to_utf8((MonoString*)text);
    const std::string result(utf8);
    mono_free(utf8);
    return result;
}

// The engine's first start-up half in the player's order (the CLI runtime first, then the
// classes and services), on the scripting suite's data folder, with the game assembly loaded.
class PlayerScriptingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TestSupport::ClaimEngineStartAndLeaveItRunning())
            GTEST_SKIP() << "the engine starts once per process; run this case on its own";
        char folder[] = "/tmp/playerscriptsXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        m_App = m_Dir + "/app";
        const PlayerTest::ScriptedEngineStart start = PlayerTest::StartEngineWithGameScripts(m_App, m_Dir + "/storage");
        ASSERT_TRUE(start.runtimeStarted);
        ASSERT_TRUE(start.engineStarted);
        ASSERT_EQ(MonoManager::kReloadOK, start.reload);
        m_Started = true;
    }

    // Each case has a process of its own, which ends with the case: the engine and the runtime are
    // left as they are (the runtime's clean-up is the scripting suite's and the player run's).
    void TearDown() override
    {
        if (!m_Started)
            return;
        const std::string command = "rm -rf '" + m_Dir + "'";
        if (system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_Dir;
    }

    static MonoClass* ScriptClass(const char* name)
    {
        return GetMonoManager().GetMonoClassWithAssemblyName(name, "PlayerScripts", "Assembly-CSharp.dll");
    }

    static std::string Trace(const char* className) { return ScriptTrace(className); }

    bool m_Started = false;
    std::string m_Dir;
    std::string m_App;
};

GameObject& MakeObject(const char* name, GameObject* parent = nullptr)
{
    GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
    if (parent != nullptr)
        static_cast<Transform*>(gameObject.GetTransformPtr())->SetParent(static_cast<Transform*>(parent->GetTransformPtr()));
    return gameObject;
}

// One frame of the player loop, without rendering.
void RunFrame()
{
    PlayerLoop(true, false, nullptr);
}
} // namespace
using namespace PlayerScriptingTestsSupport;

TEST_F(PlayerScriptingTest, AHostMessageFromAHostThreadRunsTheScriptMethodOnceInTheNextFrame)
{
    GameObject& receiver = MakeObject("Obj");
    GameObject& child = MakeObject("Child", &MakeObject("Parent"));
    MakeObject("Silent");
    std::string error;
    for (GameObject* gameObject : {&receiver, &child})
        ASSERT_NE(nullptr, AddComponent(*gameObject, kClassID_DavaVurudirov,
                                        reinterpret_cast<ScriptingClass*>(ScriptClass("HostReceiver")), &error))
            << error;
    SetIsWorldPlaying(true);
    RunFrame();

    std::thread host([]() {
        PlayerSendMessage("Obj", "OnHostMessage", "hi");
        PlayerSendMessage("Parent/Child", "OnHostMessage", "by path");
        PlayerSendMessage("Obj", "OnHostMessage", nullptr);
        PlayerSendMessage("Nobody", "OnHostMessage", "lost");
        PlayerSendMessage("Silent", "OnHostMessage", "unheard");
    });
    host.join();
    EXPECT_EQ("", Trace("HostReceiver")) << "nothing is delivered before the frame";
    {
        ConsoleCapture console;
        RunFrame();
        EXPECT_TRUE(console.Has("SendMessage: object Nobody not found!\n"));
        EXPECT_TRUE(console.Has("SendMessage: object Silent does not have receiver for function OnHostMessage!\n"));
    }
    // In the order of the calls; a null text arrives as the empty string.
    EXPECT_EQ("hi;by path;;", Trace("HostReceiver"));

    // Delivered once: later frames deliver nothing and report nothing again.
    {
        ConsoleCapture console;
        RunFrame();
        RunFrame();
        EXPECT_TRUE(ConsoleCapture::Lines().empty());
    }
    EXPECT_EQ("hi;by path;;", Trace("HostReceiver"));
    EXPECT_EQ(0u, WebScripting::Get().GetQueuedCount());
    SetIsWorldPlaying(false);
}

// The player loop's own frames: the delayed start before the first update, a coroutine yielding null
// resumed after the scripts' update from the next frame on, and one waiting for the end of the frame
// resumed after rendering in the same frame.
TEST_F(PlayerScriptingTest, TheLoopRunsScriptCallbacksAndCoroutineResumesInItsOrder)
{
    // The managers the global managers file would bring: time and delayed calls.
    Object* time = Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    static_cast<TimeManager*>(time)->Reset();
    static_cast<TimeManager*>(time)->ResetTime(true);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    Object* delayed =
        Object::Produce(DelayedCallManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
    std::string error;
    ASSERT_NE(nullptr, AddComponent(MakeObject("Looper"), kClassID_DavaVurudirov,
                                    reinterpret_cast<ScriptingClass*>(ScriptClass("LoopOrder")), &error))
        << error;
    SetIsWorldPlaying(true);
    MonoClass* klass = ScriptClass("LoopOrder");
    for (int frame = 0; frame < 3; ++frame)
    {
        ScriptingInvocation(klass, "Mark").Invoke();
        PlayerLoop(true, true, nullptr);
    }
    EXPECT_EQ("Awake;OnEnable;|Start;Update;LateUpdate;EndOfFrame;|Update;null;LateUpdate;EndOfFrame;"
              "|Update;null;LateUpdate;EndOfFrame;",
              Trace("LoopOrder"));
    SetIsWorldPlaying(false);
}

namespace
{
VariantValue Nested(int arrays, const VariantValue& inner)
{
    VariantValue value = inner;
    for (int i = 0; i < arrays; ++i)
        value = VariantValue::Array(&value, 1);
    return value;
}
} // namespace

// Queued values reach the script as boxed numbers, strings (bytes read as UTF-8, a string without
// buffer as the empty string) and object arrays; more than ten nested conversions give null.
// Array elements that convert to null arrive as null elements.
TEST_F(PlayerScriptingTest, AQueuedValueArrivesAsTheScriptObjectOfItsType)
{
    std::string error;
    ASSERT_NE(nullptr, AddComponent(MakeObject("Obj"), kClassID_DavaVurudirov,
                                    reinterpret_cast<ScriptingClass*>(ScriptClass("HostReceiver")), &error))
        << error;
    SetIsWorldPlaying(true);
    const VariantValue mixed[] = {VariantValue::Int(1), VariantValue::String("x"), Nested(1, VariantValue::Int(2))};
    const VariantValue values[] = {
        VariantValue::Int(-7),
        VariantValue::Float(2.5f),
        VariantValue::String("\xC3\xA9t\xC3\xA9 cut", 6), // UTF-8 bytes, cut by the length
        VariantValue::String(nullptr),
        VariantValue(),
        VariantValue::Array(mixed, 3),
        VariantValue::Array(nullptr, 0),
        Nested(9, VariantValue::Int(5)),  // the number is the tenth conversion
        Nested(10, VariantValue::Int(5)), // the eleventh
    };
    std::vector<WebMessage> messages;
    for (const VariantValue& value : values)
    {
        WebMessage message;
        message.objectName = SimpleString("Obj");
        message.methodName = SimpleString("OnValue");
        message.value = value;
        messages.push_back(message);
    }
    WebScripting::Get().AddSendMessages((int)messages.size(), messages.data());
    {
        // A value without a type converts to null, and a null argument calls without one: the
        // method wants a parameter, so the call is refused with its message.
        LogCapture log;
        RunFrame();
        EXPECT_EQ(1u, log.Count("Calling function OnValue with no parameters but the function requires 1."));
    }
    EXPECT_EQ("int:-7;float:2.5;string:\xC3\xA9t\xC3\xA9 ;string:;[int:1,string:x,[int:2]];[];"
              "[[[[[[[[[int:5]]]]]]]]];[[[[[[[[[[null]]]]]]]]]];",
              Trace("HostReceiver"));
    SetIsWorldPlaying(false);
}

namespace
{
// The manager's records as a build writes them: method 0..5 of the game's OnLoad class, 6 of a
// class that is not there, 7 of the engine side; plus index lists that name no record.
RuntimeInitializeOnLoadManager& MakeOnLoadManager()
{
    Object* object = Object::Produce(RuntimeInitializeOnLoadManager::GetClassIDStatic(), 0, kMemBaseObject,
                                     kCreateObjectDefault);
    RuntimeInitializeOnLoadManager& manager = *static_cast<RuntimeInitializeOnLoadManager*>(object);
    manager.Reset();
    typedef RuntimeInitializeOnLoadManager::ClassInfo ClassInfo;
    typedef RuntimeInitializeOnLoadManager::ClassMethodInfo MethodInfo;
    std::vector<ClassInfo> classes(4);
    classes[0].m_ClassName = "OnLoad";
    classes[1].m_ClassName = "Vanished";
    classes[2].m_ClassName = "EngineSide";
    classes[3].m_ClassName = "OnLoad";
    classes[3].m_AssemblyNameIndex = 7; // no such assembly name
    for (ClassInfo& info : classes)
        info.m_NamespaceIndex = 0;
    const char* methods[] = {"First", "Second", "Throws", "After", "WithArgument", "Instance", "Gone", "Engine", "First"};
    const int owners[] = {0, 0, 0, 0, 0, 0, 1, 2, 3};
    std::vector<MethodInfo> infos;
    for (size_t i = 0; i < sizeof(owners) / sizeof(owners[0]); ++i)
    {
        MethodInfo info;
        info.m_ClassIndex = owners[i];
        info.m_MethodName = methods[i];
        infos.push_back(info);
    }
    manager.SetRecords({core::string("Assembly-CSharp.dll")}, {core::string("PlayerScripts")}, classes, infos);
    // The engine's list runs first in each phase, whatever the game's says.
    manager.SetExecutionOrders({7}, {}, {6, 0, 42, -1, 2, 4, 5, 8, 1}, {3});
    manager.AwakeFromLoad(0);
    return manager;
}
} // namespace

namespace
{
// What the marked methods had written when the loader was about to wake the scene's objects.
std::string gTraceBeforeWake = "<not called>";
void RecordTraceBeforeWake(int, AwakeFromLoadQueue&, int)
{
    gTraceBeforeWake = ScriptTrace("OnLoad");
}
} // namespace

TEST_F(PlayerScriptingTest, TheFirstScenesLoadRunsTheMarkedMethodsBeforeAndAfterItsObjectsWake)
{
    RuntimeInitializeOnLoadManager& manager = MakeOnLoadManager();
    SetManagerPtrInContext(ManagerContext::kRuntimeInitializeOnLoadManager, &manager);
    ASSERT_EQ(&manager, GetRuntimeInitializeOnLoadManagerPtr());

    // Scene loads that scripts ask for (single and additive) run nothing.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (int mode : {(int)RuntimeSceneManager::kSingle, (int)RuntimeSceneManager::kAdditive})
    {
        GlobalCallbacks::Get().beforeSceneAwake.Invoke(0, queue, mode);
        GlobalCallbacks::Get().sceneLoaded.Invoke(0, queue, mode);
    }
    EXPECT_EQ("", Trace("OnLoad"));

    // The first scene of the demo game, loaded by the player's own step: the class initialisation
    // of the start-up hooked the manager into the loader.
    std::string error;
    ASSERT_TRUE(TestSupport::WriteDemoGame(m_App, &error)) << error;
    File::SetCurrentDirectory(TestSupport::DemoGameDataFolder(m_App));
    // Registered after the manager's own callback, so it runs just after the "before" phase.
    GlobalCallbacks::Get().beforeSceneAwake.Register(&RecordTraceBeforeWake);
    {
        LogCapture log;
        PlayerLoadFirstScene();
        // The exception is logged and the list goes on; missing classes, missing methods, methods
        // that need arguments or an instance and indexes without a record are skipped quietly.
        EXPECT_EQ(1u, log.Count("on-load failure"));
    }
    GlobalCallbacks::Get().beforeSceneAwake.Unregister(&RecordTraceBeforeWake);
    EXPECT_EQ("Engine;First;Throws;Second;", gTraceBeforeWake);
    EXPECT_EQ("Engine;First;Throws;Second;After;", Trace("OnLoad"));
    EXPECT_NE(nullptr, FindActiveTransformWithPath("Demo Root/Right Arm/Right Hand")) << "the scene loaded";

    // The "after" phase alone, as a second qualifying load would run it.
    manager.ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::kAfterSceneLoad);
    EXPECT_EQ("Engine;First;Throws;Second;After;After;", Trace("OnLoad"));

    // The class's clean-up unhooks it.
    RuntimeInitializeOnLoadManager::CleanupClass();
    const size_t before = GlobalCallbacks::Get().beforeSceneAwake.GetNumRegistered();
    RuntimeInitializeOnLoadManager::InitializeClass();
    EXPECT_EQ(before + 1, GlobalCallbacks::Get().beforeSceneAwake.GetNumRegistered());
    RuntimeInitializeOnLoadManager::CleanupClass();
    EXPECT_EQ(before, GlobalCallbacks::Get().beforeSceneAwake.GetNumRegistered());
    SetManagerPtrInContext(ManagerContext::kRuntimeInitializeOnLoadManager, nullptr);
    DestroySingleObject(&manager);
}


// A user list notifies the other side of every entry, nodes and linked lists alike, from the last
// entry to the first; the message reaches the scripts of the target objects.
TEST_F(PlayerScriptingTest, AUserListSendsItsMessageToEveryUsersTargetFromTheLastEntryToTheFirst)
{
    std::string error;
    auto addScript = [&](const char* objectName, const char* className) {
        Ostra::Component* component = AddComponent(MakeObject(objectName), kClassID_DavaVurudirov,
                                                   reinterpret_cast<ScriptingClass*>(ScriptClass(className)), &error);
        EXPECT_NE(nullptr, component) << error;
        return component;
    };
    Ostra::Component* a = addScript("Watcher A", "WatcherA");
    Ostra::Component* b = addScript("Watcher B", "WatcherB");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // The engine's graphics half builds the message tables; this fixture stops before it.
    GameObject::InitializeMessageHandlers();
    SetIsWorldPlaying(true);

    UserList list(nullptr);
    list.SendMessage(kBecameVisible);
    EXPECT_EQ("", ScriptTrace("Watchers")) << "an empty list sends nothing";

    UserListNode first(a), second(b), untargeted(nullptr);
    UserList linked(a);
    list.AddUser(first);
    list.AddUser(untargeted);
    list.AddUser(second);
    list.AddUser(linked);
    list.SendMessage(kBecameVisible);
    // linked (A), second (B), the node without a target (nothing), first (A).
    EXPECT_EQ("A;B;A;", ScriptTrace("Watchers"));

    // An unlinked node hears no more (the last entry took its place); the link between lists works
    // both ways: linked reaches its lists' targets, of which only the owner (B) has one.
    UserList owner(b);
    owner.AddUser(linked);
    first.Clear();
    list.SendMessage(kBecameVisible);
    EXPECT_EQ("A;B;A;B;A;", ScriptTrace("Watchers"));
    linked.SendMessage(kBecameVisible);
    EXPECT_EQ("A;B;A;B;A;B;", ScriptTrace("Watchers"));
    SetIsWorldPlaying(false);
    // The engine outlives the case in a whole-suite run: its objects go with it, not with the process.
    list.Clear();
    linked.Clear();
    owner.Clear();
    DestroyObjectHighLevel(a->GetGameObjectPtr(), false);
    DestroyObjectHighLevel(b->GetGameObjectPtr(), false);
}

// Outgoing external calls are buffered back to back and fetched (cut to the caller's buffer, always
// terminated) all at once.
TEST(WebScriptingExternalCalls, AFetchTakesWhatFitsAndEmptiesTheBuffer)
{
    WebScripting& web = WebScripting::Get();
    web.ClearExternalCalls();
    web.ExternalCall("abc");
    web.ExternalCall("def");
    EXPECT_EQ(6, web.ExternalCallsLength());
    char buffer[8] = "zzzzzzz";
    web.FetchExternalCalls(0, buffer);
    web.FetchExternalCalls(4, nullptr);
    EXPECT_EQ(6, web.ExternalCallsLength()) << "no buffer, nothing fetched";
    web.FetchExternalCalls(4, buffer);
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ(0, web.ExternalCallsLength()) << "the rest is dropped with the fetch";
    web.ExternalCall("xy");
    web.FetchExternalCalls(web.ExternalCallsLength() + 1, buffer);
    EXPECT_STREQ("xy", buffer);
    WebScripting::Destroy();
}
