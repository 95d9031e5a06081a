/*
 * Feeds hand-made argument tables to SetupArgv and checks what the query functions, the batch mode
 * flag and the stack trace settings make of them. The table and these settings are process-wide,
 * so the fixture puts them back after each test, and the checks for defaults depend on that.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/Log.h"

#include <string>
#include <vector>

namespace
{
class ArgvTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Replaces the table that pointed at a test's local array, then restores by hand the flags
        // and log types a test may have changed.
        SetupArgv(0, nullptr);
        SetIsBatchmode(false);
        SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
        // Plain log messages are left out here because their default differs: they get no stack
        // trace, while these types get script-only traces.
        for (int type : {kLogTypeError, kLogTypeAssert, kLogTypeWarning, kLogTypeException, kLogTypeConsole})
            SetStackTraceLogType((LogType)type, kStackTraceLogScriptOnly);
    }
};

TEST_F(ArgvTest, EmptyTableAnswersWithDefaults)
{
    EXPECT_EQ(0, GetArgc());
    EXPECT_FALSE(HasARGV("batchmode"));
    EXPECT_EQ("", GetFirstValueForARGV("anything"));
    EXPECT_TRUE(GetValuesForARGV("anything").empty());
    EXPECT_TRUE(GetAllArguments().empty());
    EXPECT_TRUE(IsHumanControllingUs());
    EXPECT_FALSE(IsRunningUnitTests());
    EXPECT_TRUE(CheckBatchModeErrorString(""));
}

TEST_F(ArgvTest, OptionsMatchWithoutCaseAndSetFlags)
{
    const char* argv[] = {"prog", "-BatchMode", "-runnativetests"};
    SetupArgv(3, argv);
    EXPECT_TRUE(HasARGV("batchmode"));
    EXPECT_TRUE(IsBatchmode());
    EXPECT_TRUE(IsRunningUnitTests());
    EXPECT_FALSE(IsHumanControllingUs());
    // A name has to match as a whole, so a mere prefix of batchmode is not found.
    EXPECT_FALSE(HasARGV("batch"));

    const char* automated[] = {"prog", "-automated"};
    SetupArgv(2, automated);
    // Loading a new table also clears the batch mode that the previous one switched on.
    EXPECT_FALSE(IsBatchmode());
    EXPECT_FALSE(IsHumanControllingUs());
}

TEST_F(ArgvTest, ValuesRunToTheNextOption)
{
    const char* argv[] = {"prog", "-opt", "a", "-", "b", "-x", "c"};
    SetupArgv(7, argv);
    // A lone dash counts as a value, so the list for opt runs on to -x, the next real option.
    EXPECT_EQ((std::vector<std::string>{"a", "-", "b"}), GetValuesForARGV("opt"));
    EXPECT_EQ("c", GetFirstValueForARGV("X"));
    EXPECT_EQ((std::vector<std::string>{"-opt", "a", "-", "b", "-x", "c"}), GetAllArguments());

    const char* twice[] = {"prog", "-opt", "-opt", "z"};
    SetupArgv(4, twice);
    EXPECT_TRUE(GetValuesForARGV("opt").empty()) << "the second occurrence ends the first one's list";

    const char* one[] = {"prog", "x"};
    SetupArgv(2, one);
    EXPECT_EQ((std::vector<std::string>{"x"}), GetAllArguments());

    testing::internal::CaptureStdout();
    PrintARGV();
    // The printed list includes the program name, which GetAllArguments leaves out.
    EXPECT_EQ("prog\nx\n", testing::internal::GetCapturedStdout());
}

TEST_F(ArgvTest, StackTraceOptionIsCaseSensitive)
{
    // It is the value that must match exactly: "full" is ignored and the defaults stay, while the
    // option name is accepted in lower case further down.
    const char* lower[] = {"prog", "-stackTraceLogType", "full"};
    SetupArgv(3, lower);
    EXPECT_EQ(kStackTraceLogScriptOnly, GetStackTraceLogType(kLogTypeError));
    EXPECT_EQ(kStackTraceLogNone, GetStackTraceLogType(kLogTypeLog));

    const char* full[] = {"prog", "-stacktracelogtype", "Full"};
    SetupArgv(3, full);
    for (int i = 0; i < kLogTypeCount; ++i)
        EXPECT_EQ(kStackTraceLogFull, GetStackTraceLogType((LogType)i)) << i;

    const char* none[] = {"prog", "-stackTraceLogType", "None"};
    SetupArgv(3, none);
    EXPECT_EQ(kStackTraceLogNone, GetStackTraceLogType(kLogTypeError));
}

TEST_F(ArgvTest, BatchModeErrorEndsTheProcess)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CheckBatchModeErrorString("bad"));
    EXPECT_EQ("bad\n \n(Filename:  Line: 0)\n\n", testing::internal::GetCapturedStdout());

    // Outside batch mode the call logs and returns false; in batch mode it ends the process with
    // code 1. EXPECT_EXIT runs it in a child process, so the test run itself goes on.
    SetIsBatchmode(true);
    EXPECT_EXIT(CheckBatchModeErrorString("broken"), testing::ExitedWithCode(1),
                "");
}

TEST_F(ArgvTest, RelaunchArgumentsCopyInAndOut)
{
    SetRelaunchApplicationArguments({"-a", "b"});
    std::vector<std::string> copy = GetRelaunchApplicationArguments();
    // Changes the local copy, which must not reach the stored list.
    copy.push_back("c");
    EXPECT_EQ((std::vector<std::string>{"-a", "b"}), GetRelaunchApplicationArguments());
}
} // namespace
