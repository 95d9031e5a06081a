// Native plug-ins: the search on the library path, loading and registering once, plug-ins without
// entry points, and unloading that closes each library as often as the runtime opened it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Player/PlayerPlugins.h"
#include "Tests/Player/PlayerTestDoubles.h"

namespace PlayerPluginTestsSupport
{
class PlayerPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The search asks the virtual file system whether a candidate exists.
        FileSystem::Start();
        // An empty registry: a lookup an earlier case cached (a script assembly's imports are
        // looked up when it loads) would stand for this case's folders.
        UnloadAllPlugins();
        char folder[] = "/tmp/playerpluginsXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        m_First = m_Dir + "/first";
        m_Second = m_Dir + "/second";
        ASSERT_EQ(0, mkdir(m_First.c_str(), 0755));
        ASSERT_EQ(0, mkdir(m_Second.c_str(), 0755));
        const char* previous = getenv("LD_LIBRARY_PATH");
        m_HadPath = previous != nullptr;
        if (m_HadPath)
            m_PreviousPath = previous;
    }

    void TearDown() override
    {
        UnloadAllPlugins();
        if (m_HadPath)
            setenv("LD_LIBRARY_PATH", m_PreviousPath.c_str(), 1);
        else
            unsetenv("LD_LIBRARY_PATH");
        const std::string command = "rm -rf '" + m_Dir + "'";
        EXPECT_EQ(0, system(command.c_str()));
        FileSystem::Shutdown();
    }

    static void Copy(const std::string& from, const std::string& to)
    {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary);
        out << in.rdbuf();
        ASSERT_TRUE(out.good()) << to;
    }

    std::string m_Dir, m_First, m_Second, m_PreviousPath;
    bool m_HadPath = false;
};
} // namespace
using namespace PlayerPluginTestsSupport;

TEST_F(PlayerPluginTest, SearchWalksTheLibraryPathAndSkipsEmptyEntries)
{
    Copy(OSTRA_TEST_PLUGIN, m_Second + "/libostratestplugin.so");
    // A copy in the current folder must never be found through an empty entry.
    const std::string cwdCopy = m_Dir + "/libostratestplugin.so";
    Copy(OSTRA_TEST_PLUGIN, cwdCopy);
    char previousCwd[4096];
    ASSERT_NE(nullptr, getcwd(previousCwd, sizeof(previousCwd)));
    ASSERT_EQ(0, chdir(m_Dir.c_str()));

    struct Case
    {
        std::string path;
        std::string expected;
        bool reportsMissing;
    };
    const std::string found = m_Second + "/libostratestplugin.so";
    const Case cases[] = {
        {m_First + ":" + m_Second, found, false},
        {":" + m_First + "::" + m_Second + ":", found, false},
        {m_Second, found, false},
        {m_First, "", true},             // one entry without the file: not taken on trust
        {"::", "", false},               // only empty entries: no candidate at all
        {m_First + ":" + m_First, "", true},
    };
    for (const Case& c : cases)
    {
        PlayerTest::ConsoleCapture console;
        setenv("LD_LIBRARY_PATH", c.path.c_str(), 1);
        EXPECT_EQ(c.expected, FindPluginExecutable("ostratestplugin")) << c.path;
        EXPECT_EQ(c.reportsMissing, console.Has("ERROR: File does not exist " + m_First + "/libostratestplugin.so\n"))
            << c.path;
    }
    {
        PlayerTest::ConsoleCapture console;
        unsetenv("LD_LIBRARY_PATH");
        EXPECT_EQ("", FindPluginExecutable("ostratestplugin"));
        EXPECT_TRUE(console.Has("ERROR: Unable to find plugin on LD_LIBRARY_PATH\n"));
    }
    // The name is cut to its last path component.
    setenv("LD_LIBRARY_PATH", m_Second.c_str(), 1);
    EXPECT_EQ(found, FindPluginExecutable("Assets/Plugins/ostratestplugin"));
    ASSERT_EQ(0, chdir(previousCwd));
}

TEST_F(PlayerPluginTest, APluginLoadsOnceAndUnloadsAsOftenAsItWasOpened)
{
    const std::string path = m_Second + "/libostratestplugin.so";
    Copy(OSTRA_TEST_PLUGIN, path);
    setenv("LD_LIBRARY_PATH", (m_First + ":" + m_Second).c_str(), 1);

    void* handle = nullptr;
    EXPECT_EQ(path, FindAndLoadOstraPlugin("ostratestplugin", &handle));
    ASSERT_NE(nullptr, handle);
    void* again = nullptr;
    EXPECT_EQ(path, FindAndLoadOstraPlugin("ostratestplugin", &again));
    EXPECT_EQ(path, FindAndLoadOstraPlugin("Plugins/ostratestplugin", nullptr));
    EXPECT_EQ(handle, again);
    EXPECT_EQ(1, PluginsGetCount());
    typedef int (*Counter)();
    Counter loads = reinterpret_cast<Counter>(dlsym(handle, "TestPluginLoadCount"));
    ASSERT_NE(nullptr, loads);
    EXPECT_EQ(1, loads()) << "the load entry runs once, however often the plug-in is asked for";

    // A reference of our own outlives the runtime's: the runtime closes only what it opened.
    void* ours = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_EQ(handle, ours);
    UnloadAllPlugins();
    EXPECT_EQ(0, PluginsGetCount());
    void* stillLoaded = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, stillLoaded) << "closed more often than opened";
    Counter unloads = reinterpret_cast<Counter>(dlsym(stillLoaded, "TestPluginUnloadCount"));
    ASSERT_NE(nullptr, unloads);
    EXPECT_EQ(1, unloads());
    dlclose(stillLoaded);
    dlclose(ours);
    EXPECT_EQ(nullptr, dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) << "left open";
}

TEST_F(PlayerPluginTest, APluginWithoutEntryPointsIsStillLoadedAndRegistered)
{
    Copy(OSTRA_TEST_BARE_PLUGIN, m_First + "/libostrabareplugin.so");
    setenv("LD_LIBRARY_PATH", m_First.c_str(), 1);
    void* handle = nullptr;
    EXPECT_EQ(m_First + "/libostrabareplugin.so", FindAndLoadOstraPlugin("ostrabareplugin", &handle));
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(1, PluginsGetCount());
    typedef int (*Answer)();
    Answer answer = reinterpret_cast<Answer>(dlsym(handle, "BarePluginAnswer"));
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    EXPECT_EQ(0, GetAudioEffectDefinitions(0, nullptr));

    // A name that resolves to nothing loads nothing.
    EXPECT_STREQ("", FindAndLoadOstraPlugin("nosuchplugin", nullptr));
    EXPECT_EQ(1, PluginsGetCount());
}
