// The player's paths into the game's scripts over the real CLI runtime: host messages queued from a
// host thread reach a C# method in the next frame, and the methods the runtime-initialize-on-load
// manager names run around the first scene's wake-up, in the lists' order.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/Player/PlayerHostServices.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerScriptingHooks.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/EngineProcess.h"
#include "Tests/Support/LogCapture.h"

using PlayerTest::ConsoleCapture;

namespace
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
        if (!TestSupport::ClaimEngineStart())
            GTEST_SKIP() << "the engine starts once per process; run this case on its own";
        char folder[] = "/tmp/playerscriptsXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        m_App = m_Dir + "/app";
        PlayerBeginRun();
        PlayerSetApplicationPaths(m_App.c_str(), (m_Dir + "/storage").c_str());
        PlayerInitPersistentManager(m_App.c_str());
        const std::string managed = std::string(OSTRA_MONO_TEST_DATA) + "/Managed";
        testing::internal::CaptureStdout();
        const bool started = InitializeMonoFromMain(std::vector<std::string>{managed}, managed, 0, nullptr, false);
        const bool engine = started && InitializeEngineNoGraphics();
        MonoManager* scripts = engine ? CreateMonoManager() : nullptr;
        if (scripts != nullptr)
            scripts->SetAssemblyNames({"OstraEngine.dll", "", "Assembly-CSharp-firstpass.dll", "Assembly-CSharp.dll"});
        const int reload = scripts != nullptr ? scripts->ReloadAssembly() : -1;
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started);
        ASSERT_TRUE(engine);
        ASSERT_EQ(MonoManager::kReloadOK, reload);
        m_Started = true;
    }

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

