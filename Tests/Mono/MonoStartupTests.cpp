#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <utility>
#include <vector>

#include "Mono/ScriptWorld.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Support/LogCapture.h"

// The runtime's start is once per process and the subject of the "OwnProcess" suites here: each of
// their cases has a process of its own.
namespace
{
std::string CaptureStartup(const std::string& managed, bool& started)
{
    testing::internal::CaptureStdout();
    started = InitializeMonoFromMain({managed}, managed, 0, nullptr, false);
    return testing::internal::GetCapturedStdout();
}

// The thread keys in use (the first 128), each checked by setting it to its own value.
std::vector<pthread_key_t> MonoStartupLiveThreadKeys()
{
    std::vector<pthread_key_t> keys;
    for (pthread_key_t key = 0; key < 128; ++key)
        if (pthread_setspecific(key, pthread_getspecific(key)) == 0)
            keys.push_back(key);
    return keys;
}

TEST(MonoStartupOwnProcess, StartsOnTheManagedFolderInTheRootDomainAndShutsDown)
{
    // Every thread key made before the runtime (the test framework's among them) outlives its
    // clean-up: the armhf runtime's clean-up frees key 0, which it never made.
    pthread_key_t own;
    ASSERT_EQ(0, pthread_key_create(&own, nullptr));
    int ownValue = 7;
    ASSERT_EQ(0, pthread_setspecific(own, &ownValue));
    const std::vector<pthread_key_t> keysBefore = MonoStartupLiveThreadKeys();
    ASSERT_FALSE(keysBefore.empty());

    setenv("MONO_DEBUG", "casts", 1);
    unsetenv("GC_MARKERS");
    MonoTest::RegisterScriptingClasses();
    bool started = false;
    const std::string out = CaptureStartup(MonoTest::ManagedFolder(), started);
    ASSERT_TRUE(started) << out;
    EXPECT_NE(out.find("Mono path[0] = '" + MonoTest::ManagedFolder() + "'\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Mono config path = '" + GetMonoRuntimeSettings().configDir + "'\n"), std::string::npos) << out;
    EXPECT_STREQ("explicit-null-checks", getenv("MONO_DEBUG"));
    // The collector marks with as many threads as the process has processors to run on.
    cpu_set_t usable;
    CPU_ZERO(&usable);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(usable), &usable));
    ASSERT_NE(nullptr, getenv("GC_MARKERS"));
    EXPECT_EQ(CPU_COUNT(&usable), atoi(getenv("GC_MARKERS")));
    EXPECT_STREQ("Ostra Root Domain", mono_domain_get_friendly_name(mono_get_root_domain()));
    EXPECT_TRUE(IsMonoInitialized());
    ASSERT_EQ(1u, MonoPathContainer::GetMonoPaths().size());

    // The engine assembly loads into the root domain, and its internal calls were registered
    // before it: a script reads the host name through one.
    MonoManager* manager = CreateMonoManager();
    manager->SetAssemblyNames({"OstraEngine.dll", "", "Assembly-CSharp.dll"});
    LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_EQ(MonoManager::kReloadOK, manager->ReloadAssembly());
    const std::string reload = testing::internal::GetCapturedStdout();
    EXPECT_NE(reload.find("Loading " + MonoTest::ManagedFolder() + "/OstraEngine.dll into Ostra Child Domain"),
              std::string::npos) << reload;
    EXPECT_NE(reload.find("Loading " + MonoTest::ManagedFolder() + "/User/Assembly-CSharp.dll into Ostra Child Domain"),
              std::string::npos) << reload;
    EXPECT_EQ(0u, log.Count("Unable to find")) << "every required core class is in the engine assembly";
    ScriptingInvocation hostName(MonoTest::GameClass("Game.Calls", "NativeCalls"), "HostName");
    EXPECT_EQ("Ostra", MonoStringToCpp((MonoString*)hostName.Invoke()));

    // Console output of scripts reaches standard output unchanged, percent signs included.
    testing::internal::CaptureStdout();
    ScriptingInvocation print(MonoTest::GameClass("Game.Calls", "NativeCalls"), "Print");
    print.arguments.AddString("100% done %s");
    print.Invoke();
    EXPECT_EQ("100% done %s", testing::internal::GetCapturedStdout());

    DestroyMonoManager();
    CleanupMono();
    EXPECT_FALSE(IsMonoInitialized());
    EXPECT_EQ(nullptr, MonoPathContainer::g_MonoPaths);
    for (pthread_key_t key : keysBefore)
        EXPECT_EQ(0, pthread_setspecific(key, pthread_getspecific(key))) << "thread key " << key << " was freed";
    EXPECT_EQ(&ownValue, pthread_getspecific(own));
    EXPECT_EQ(0, pthread_key_delete(own));
}

// A data folder whose engine assembly is absent or damaged: start-up reports failure, no crash.
enum class EngineAssemblyDamage { Missing, Garbage, Truncated, Empty };

std::string EngineAssemblyDamageName(const testing::TestParamInfo<EngineAssemblyDamage>& info)
{
    static const char* const kNames[] = {"Missing", "Garbage", "Truncated", "Empty"};
    return kNames[(int)info.param];
}

class MonoStartupFailureOwnProcess : public testing::TestWithParam<EngineAssemblyDamage>
{
};

TEST_P(MonoStartupFailureOwnProcess, FailsCleanly)
{
    const std::string folder = GetUniqueTempPath("/tmp/ostra-mono-startup-") + "/Managed";
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    std::ifstream good(MonoTest::ManagedFolder() + "/OstraEngine.dll", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1024u);
    std::string written;
    switch (GetParam())
    {
        case EngineAssemblyDamage::Missing: break;
        case EngineAssemblyDamage::Garbage: written = std::string(4096, 'x'); break;
        case EngineAssemblyDamage::Truncated: written = bytes.substr(0, bytes.size() / 2); break;
        case EngineAssemblyDamage::Empty: break;
    }
    if (GetParam() != EngineAssemblyDamage::Missing) // Empty writes a file of no bytes
        std::ofstream(folder + "/OstraEngine.dll", std::ios::binary) << written;

    bool started = true;
    const std::string out = CaptureStartup(folder, started);
    EXPECT_FALSE(started) << out;
    EXPECT_NE(out.find("OstraEngine.dll"), std::string::npos) << out;
    EXPECT_TRUE(IsMonoInitialized());
    CleanupMono();
    EXPECT_FALSE(IsMonoInitialized());
    DeleteFileOrDirectoryIfExists(folder + "/..", true);
}

INSTANTIATE_TEST_SUITE_P(EngineAssembly, MonoStartupFailureOwnProcess,
                         testing::Values(EngineAssemblyDamage::Missing, EngineAssemblyDamage::Garbage,
                                         EngineAssemblyDamage::Truncated, EngineAssemblyDamage::Empty),
                         EngineAssemblyDamageName);

TEST(MonoStartupOwnProcess, MissingCoreLibraryRefusesToStartInsteadOfAborting)
{
    const std::string saved = GetMonoRuntimeSettings().frameworkRoot;
    GetMonoRuntimeSettings().frameworkRoot = "/nonexistent-framework";
    bool started = true;
    const std::string out = CaptureStartup(MonoTest::ManagedFolder(), started);
    GetMonoRuntimeSettings().frameworkRoot = saved;
    EXPECT_FALSE(started);
    EXPECT_NE(out.find("mscorlib.dll"), std::string::npos) << out;
}

TEST(MonoStartupOwnProcess, SeveralPathsAreSearchedInOrder)
{
    const std::string extra = GetUniqueTempPath("/tmp/ostra-mono-paths-");
    ASSERT_TRUE(CreateDirectoryRecursive(extra));
    bool started = false;
    testing::internal::CaptureStdout();
    started = InitializeMonoFromMain({MonoTest::ManagedFolder(), extra, MonoTest::ManagedFolder() + "/User"},
                                     MonoTest::ManagedFolder(), 1, nullptr, false);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started) << out;
    EXPECT_NE(out.find("Mono path[1] = '" + extra + "'"), std::string::npos);
    EXPECT_NE(out.find("Mono path[2] = '" + MonoTest::ManagedFolder() + "/User'"), std::string::npos);
    // The game assembly lies only in the third folder.
    EXPECT_NE(nullptr, mono_load_assembly_from_any_monopath("Assembly-CSharp.dll"));
    EXPECT_EQ(nullptr, mono_load_assembly_from_any_monopath("Nowhere.dll"));
    EXPECT_NE(nullptr, mono_ostra_find_method("Assembly-CSharp.dll", "Game.Calls", "Calculator", "Add"));
    EXPECT_EQ(nullptr, mono_ostra_find_method("Assembly-CSharp.dll", "Game.Calls", "Missing", "Add"));
    // A second start in the process is refused instead of aborting inside the runtime.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(InitializeMonoFromMain({MonoTest::ManagedFolder()}, MonoTest::ManagedFolder(), 0, nullptr, false));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("only be started once"));
    DeleteFileOrDirectoryIfExists(extra, true);
}

// The command line the runtime hands to scripts: a missing vector becomes one empty argument,
// the count is kept but never reaches past what the vector holds.
struct CommandLineCase
{
    const char* name;
    int argc;
    std::vector<const char*> argv; // empty: no vector
    const char* seenByScripts;
};

void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class MonoStartupCommandLineOwnProcess : public testing::TestWithParam<CommandLineCase>
{
};

TEST_P(MonoStartupCommandLineOwnProcess, ReachesScriptsAsGiven)
{
    const CommandLineCase& c = GetParam();
    MonoTest::RegisterScriptingClasses();
    std::vector<const char*> argv = c.argv;
    testing::internal::CaptureStdout();
    const bool started = InitializeMonoFromMain({MonoTest::ManagedFolder()}, MonoTest::ManagedFolder(), c.argc,
                                                argv.empty() ? nullptr : argv.data(), false);
    MonoManager* manager = started ? CreateMonoManager() : nullptr;
    if (manager)
        manager->SetAssemblyNames({"OstraEngine.dll", "", "Assembly-CSharp.dll"});
    const int reload = manager ? manager->ReloadAssembly() : -1;
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(MonoManager::kReloadOK, reload) << out;
    ScriptingInvocation commandLine(MonoTest::GameClass("Game.Startup", "RuntimeChecks"), "CommandLine");
    EXPECT_EQ(c.seenByScripts, MonoStringToCpp((MonoString*)commandLine.Invoke()));
}

INSTANTIATE_TEST_SUITE_P(Arguments, MonoStartupCommandLineOwnProcess,
                         testing::Values(CommandLineCase{"NoVectorOne", 1, {}, "[] 1"},
                                         CommandLineCase{"NoVectorNone", 0, {}, " 0"},
                                         CommandLineCase{"NoVectorThree", 3, {}, "[] 1"},
                                         CommandLineCase{"Vector", 2, {"/app/game", "two words"},
                                                         "[/app/game][two words] 2"}),
                         [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

// Every internal call is in place before the first script assembly loads, and none comes later.
std::vector<std::pair<std::string, int>> s_LoadedAssemblies;
void RecordAssemblyLoad(MonoAssembly* assembly, void*)
{
    s_LoadedAssemblies.emplace_back(mono_image_get_name(mono_assembly_get_image(assembly)),
                                    GetRegisteredInternalCallCount());
}

TEST(MonoStartupOwnProcess, EveryInternalCallIsRegisteredBeforeAnyScriptAssemblyLoads)
{
    MonoTest::RegisterScriptingClasses();
    mono_install_assembly_load_hook(&RecordAssemblyLoad, nullptr);
    EXPECT_EQ(0, GetRegisteredInternalCallCount());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(InitializeMonoFromMain({MonoTest::ManagedFolder()}, MonoTest::ManagedFolder(), 0, nullptr, false));
    const int registered = GetRegisteredInternalCallCount();
    for (const auto& loaded : s_LoadedAssemblies)
        EXPECT_NE("OstraEngine", loaded.first) << "start-up loads no script assembly";
    MonoManager* manager = CreateMonoManager();
    manager->SetAssemblyNames({"OstraEngine.dll", "", "Assembly-CSharp.dll"});
    ASSERT_EQ(MonoManager::kReloadOK, manager->ReloadAssembly());
    testing::internal::GetCapturedStdout();
    EXPECT_GT(registered, 100);
    int scriptAssemblies = 0;
    for (const auto& loaded : s_LoadedAssemblies)
        if (loaded.first == "OstraEngine" || loaded.first == "Assembly-CSharp")
        {
            ++scriptAssemblies;
            EXPECT_EQ(registered, loaded.second) << loaded.first;
        }
    EXPECT_EQ(2, scriptAssemblies);
    EXPECT_EQ(registered, GetRegisteredInternalCallCount()) << "nothing registers after start-up";
}

// An exception that escapes a script's own thread ends that thread only; the engine goes on. A
// process of its own: after such a thread ended, a native thread attaching later (on the thread's
// reused stack) crashes inside the collector, so the later cases of a shared process would fail.
TEST(MonoScriptThreadsOwnProcess, AnExceptionNothingCatchesOnAScriptThreadEndsOnlyThatThread)
{
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::SharedGameAssembly());
    testing::internal::CaptureStderr();
    ScriptingInvocation worker(MonoTest::GameClass("Game.Startup", "RuntimeChecks"), "ThrowOnWorkerThread");
    MonoObject* result = worker.Invoke();
    const std::string reported = testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, result);
    EXPECT_EQ("joined", MonoStringToCpp((MonoString*)result));
    // Under the legacy policy the escaped exception reaches neither the hook nor the process's end.
    EXPECT_EQ(std::string::npos, reported.find("FATAL")) << reported;
    ScriptingInvocation add(MonoTest::GameClass("Game.Calls", "Calculator"), "Add");
    add.arguments.AddInt(2);
    add.arguments.AddInt(3);
    MonoObject* sum = add.Invoke();
    ASSERT_NE(nullptr, sum);
    EXPECT_EQ(5, *(int*)mono_object_unbox(sum));
}
} // namespace
