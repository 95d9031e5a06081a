// The exported gamepad forwarders: they load the TV's gamepad client library by name on the first
// create and forward to it. The library is found through the process's library path, which the
// loader reads once at process start, so the cases with the library run in a child process. So does
// the case without it: a library of that name loaded by an earlier case (the input suite's stand-in
// stays mapped once opened) would be found by name.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "Runtime/Player/PlayerMain.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/SuiteProgram.h"

namespace
{
struct ChildRun
{
    int exitCode = -1;
    std::string output;
};

// The child sees the client library on its path when withLibrary, else no library path at all.
ChildRun RunChild(const std::string& test, const std::string& environment, bool withLibrary = true)
{
    const std::string libraryPath =
        withLibrary ? "LD_LIBRARY_PATH='" + std::string(OSTRA_FAKE_GAMEPAD_DIR) + "'" : std::string("-u LD_LIBRARY_PATH");
    const std::string command = "env " + libraryPath + " OSTRA_GAMEPAD_CHILD=1 " + environment + " '" + TestSupport::SuiteProgram() +
                                "' --gtest_filter='" + test + "' 2>&1";
    ChildRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool InChild()
{
    return getenv("OSTRA_GAMEPAD_CHILD") != nullptr;
}
} // namespace

TEST(PlayerGamepad, WithoutTheClientLibraryNothingIsForwarded)
{
    if (InChild())
        GTEST_SKIP();
    const ChildRun run = RunChild("PlayerGamepad.ChildWithoutTheClientLibraryNothingIsForwarded", "", false);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("[  PASSED  ] 1 test.")) << run.output;
}

TEST(PlayerGamepad, ChildWithoutTheClientLibraryNothingIsForwarded)
{
    if (!InChild())
        GTEST_SKIP() << "runs in a child process, where no client library has been loaded";
    PlayerTest::ConsoleCapture console;
    EXPECT_EQ(0, PlayerGamepadDestroy());
    EXPECT_EQ(nullptr, PlayerGamepadGetManager());
    EXPECT_EQ(nullptr, PlayerGamepadCreate());
    ASSERT_FALSE(console.Lines().empty());
    EXPECT_EQ(0u, console.Lines()[0].find("\n\nERROR: Open libVemClientGamepad.so Failed due to the reason : "))
        << console.Lines()[0];
    EXPECT_EQ(nullptr, PlayerGamepadGetManager());
}

TEST(PlayerGamepad, ChildForwardsToTheClientLibrary)
{
    if (!InChild())
        GTEST_SKIP() << "runs in a child process with the client library on its path";
    EXPECT_EQ(nullptr, PlayerGamepadGetManager()) << "nothing before the first create";
    void* manager = PlayerGamepadCreate();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, PlayerGamepadGetManager());
    EXPECT_EQ(41, PlayerGamepadDestroy());
    EXPECT_EQ(42, PlayerGamepadDestroy());
}

TEST(PlayerGamepad, ChildAFailedCreateUnloadsTheLibrary)
{
    if (!InChild())
        GTEST_SKIP() << "runs in a child process with the client library on its path";
    PlayerTest::ConsoleCapture console;
    EXPECT_EQ(nullptr, PlayerGamepadCreate());
    EXPECT_TRUE(console.Has("\n\nERROR: Gamepad_Create().\n\n"));
    EXPECT_EQ(nullptr, PlayerGamepadGetManager()) << "the library counts as not loaded again";
    EXPECT_EQ(0, PlayerGamepadDestroy());
}

TEST(PlayerGamepad, TheClientLibraryIsFoundByName)
{
    if (InChild())
        GTEST_SKIP();
    struct Case
    {
        const char* test;
        const char* environment;
    };
    const Case cases[] = {
        {"PlayerGamepad.ChildForwardsToTheClientLibrary", ""},
        {"PlayerGamepad.ChildAFailedCreateUnloadsTheLibrary", "FAKE_GAMEPAD_CREATE_FAILS=1"},
    };
    for (const Case& c : cases)
    {
        const ChildRun run = RunChild(c.test, c.environment);
        EXPECT_EQ(0, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("[  PASSED  ] 1 test.")) << run.output;
    }
}
