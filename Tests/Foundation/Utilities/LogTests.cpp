/*
 * Checks the logging functions from the outside, by comparing the text captured from standard
 * output and the entries handed to registered callbacks. The fixture swaps in its own callback
 * array and remembers the stack trace table, then puts both back and removes handlers, because
 * logger settings are process-wide and would leak into later tests. The callbacks are plain
 * functions that cannot hold state, so they report through namespace globals. SetUp resets only
 * two of those globals; tests that use the others clear them or overwrite them first.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/LogCallbacks.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct ReceivedEntry
{
    std::string message;
    std::string stackTrace;
    LogType type;
};

std::vector<ReceivedEntry> g_Received;
// Atomic because the thread test lets several threads reach CountEntry at once. g_Received has no
// such protection, so RecordEntry belongs in single-threaded tests only.
std::atomic<int> g_ReceivedCount(0);

void RecordEntry(const char* message, const char* stackTrace, LogType type, bool)
{
    // The entry stores std::string copies, so it can be examined after the logger's own buffers
    // are gone. Both pointers must be non-null for that conversion.
    g_Received.push_back(ReceivedEntry{message, stackTrace, type});
}

void CountEntry(const char*, const char*, LogType, bool)
{
    ++g_ReceivedCount;
}

void LogFromInsideCallback(const char*, const char*, LogType, bool)
{
    DebugStringToFile("inner", 0, "", 1, kLogModeLog);
}

class LogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved type by type, since tests change single rows as well as the whole table. The cast
        // relies on the log types being numbered from 0 up to kLogTypeCount - 1.
        for (int i = 0; i < kLogTypeCount; ++i)
            m_SavedTable[i] = GetStackTraceLogType((LogType)i);
        m_SavedCallbacks = GetLogEntryCallbackArray();
        // The logger keeps this pointer, which is why callbacks registered on m_Callbacks later in
        // a test take effect. TearDown must restore the old array before the fixture object, and
        // m_Callbacks with it, is destroyed.
        SetLogEntryCallbackArray(&m_Callbacks);
        g_Received.clear();
        g_ReceivedCount = 0;
    }

    void TearDown() override
    {
        for (int i = 0; i < kLogTypeCount; ++i)
            SetStackTraceLogType((LogType)i, m_SavedTable[i]);
        SetLogEntryCallbackArray(m_SavedCallbacks);
        SetLogEntryHandler(nullptr);
        RegisterLogPreprocessor(nullptr);
        RegisterLogToConsole(nullptr);
        ReleaseLogHandlers();
    }

    // Passes an empty file name, which explains the two spaces in the expected "Filename:  Line:
    // 93". GoogleTest permits one stdout capture at a time, so a test must not call this while its
    // own capture is open.
    static std::string Capture(const char* message, int errorNumber, int mode, int line = 93)
    {
        testing::internal::CaptureStdout();
        DebugStringToFile(message, errorNumber, "", line, mode);
        return testing::internal::GetCapturedStdout();
    }

    LogEntryCallbackArray m_Callbacks;
    LogEntryCallbackArray* m_SavedCallbacks = nullptr;
    StackTraceLogType m_SavedTable[kLogTypeCount];
};

TEST_F(LogTest, ConsoleLineFormsForDefaultTable)
{
    // Three parts make up the long form: the message line, the trace followed by a space, and the
    // location. Here the trace is empty, so its line holds just the space. A nonzero error number
    // is added inside the brackets, while a plain log entry stops after the message.
    EXPECT_EQ("msg\n \n(Filename:  Line: 93)\n\n", Capture("msg", 0, kLogModeError));
    EXPECT_EQ("msg\n \n(Error: 5 Filename:  Line: 93)\n\n", Capture("msg", 5, kLogModeError));
    EXPECT_EQ("msg\n", Capture("msg", 0, kLogModeLog));
    // The wording a full callback array produces (mode 0x11 is handled as an error).
    EXPECT_EQ("a b\n \n(Filename:  Line: 7)\n\n", Capture("a b", 0, 0x11, 7));
}

TEST_F(LogTest, StackTraceSettingsShapeTheLine)
{
    SetStackTraceLogType(kLogTypeWarning, kStackTraceLogNone);
    EXPECT_EQ("w\n \n(Filename:  Line: 93)\n\n", Capture("w", 0, kLogModeWarning)) << "0x200 forces the long form";

    SetStackTraceLogType(kLogTypeError, kStackTraceLogFull);
    EXPECT_EQ("msg\nStacktrace is not supported on this platform. \n(Filename:  Line: 93)\n\n",
              Capture("msg", 0, kLogModeError));
    EXPECT_EQ("msg\n \n(Filename:  Line: 93)\n\n", Capture("msg", 0, kLogModeNoStacktrace | kLogModeError))
        << "0x40000 attaches no trace";

    // With traces off, an error shrinks to the bare message. Adding 0x100 brings the location back
    // but no trace, so the mode bits can override the table's choice of form.
    SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
    EXPECT_EQ("msg\n", Capture("msg", 0, kLogModeError));
    EXPECT_EQ("msg\n \n(Filename:  Line: 93)\n\n", Capture("msg", 0, kLogModeError | 0x100));
}

TEST_F(LogTest, SettingAllTypesIncludesConsoleText)
{
    // This overload takes no log type and changes the whole table. Plain log entries then switch
    // to the long form too, which they don't use by default.
    SetStackTraceLogType(kStackTraceLogFull);
    for (int i = 0; i < kLogTypeCount; ++i)
        EXPECT_EQ(kStackTraceLogFull, GetStackTraceLogType((LogType)i)) << i;
    EXPECT_EQ("m\nStacktrace is not supported on this platform. \n(Filename:  Line: 93)\n\n",
              Capture("m", 0, kLogModeLog));
}

// The combined words pin which bit wins: 0x44 contains the log bit 0x4 yet is an error, and
// 0x20001 contains the error bit 0x1 yet is an exception. In 0x40004 the high bit leaves the type
// at log, and a zero word also counts as log.
TEST_F(LogTest, LogTypeFromModeWord)
{
    const struct
    {
        int mode;
        LogType type;
    } cases[] = {
        {0x1, kLogTypeError},       {0x2, kLogTypeAssert},      {0x4, kLogTypeLog},
        {0x200, kLogTypeWarning},   {0x11, kLogTypeError},      {0x8011, kLogTypeError},
        {0x44, kLogTypeError},      {0x804, kLogTypeError},     {0x40004, kLogTypeLog},
        {0x20104, kLogTypeException}, {0x20001, kLogTypeException}, {0x1000, kLogTypeWarning},
        {0x4000, kLogTypeLog},      {0x200000, kLogTypeAssert}, {0x100000, kLogTypeError},
        {0, kLogTypeLog},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.type, LogModeToLogType(c.mode)) << std::hex << c.mode;
}

namespace
{
std::vector<LogType> g_PrinterTypes;
bool g_HandlerAllows = true;
bool RecordPrinterType(LogType type, const char*, va_list)
{
    // The type stored here is the one chosen for printing, which can differ from the one callbacks
    // get. The return value decides whether the entry is printed.
    g_PrinterTypes.push_back(type);
    return g_HandlerAllows;
}
} // namespace

TEST_F(LogTest, PrinterTypeDiffersFromLogTypeAndHandlerCanRefuse)
{
    g_PrinterTypes.clear();
    g_HandlerAllows = true;
    SetLogEntryHandler(RecordPrinterType);
    m_Callbacks.Register(RecordEntry);
    // The two classifications disagree in both directions. 0x1000 is a warning for callbacks but
    // an error for the printer, while 0x44 is an error by LogModeToLogType and a log for the
    // printer.
    Capture("x", 0, 0x1000);
    Capture("x", 0, 0x4000);
    Capture("x", 0, 0x44);
    ASSERT_EQ(3u, g_PrinterTypes.size());
    EXPECT_EQ(kLogTypeError, g_PrinterTypes[0]);
    EXPECT_EQ(kLogTypeError, g_PrinterTypes[1]);
    EXPECT_EQ(kLogTypeLog, g_PrinterTypes[2]);
    EXPECT_EQ(kLogTypeWarning, g_Received[0].type);

    g_HandlerAllows = false;
    EXPECT_EQ("", Capture("refused", 0, kLogModeError));
    EXPECT_EQ("refused", g_Received.back().message) << "callbacks run before the printer";
}

TEST_F(LogTest, CallbacksReceiveMessageTraceAndType)
{
    m_Callbacks.Register(RecordEntry);
    Capture("first", 0, kLogModeError);
    // Changed between the two entries on purpose: the first is delivered with an empty trace, the
    // second with the fixed text. Callbacks receive that text without the trailing space seen in
    // the printed form.
    SetStackTraceLogType(kLogTypeWarning, kStackTraceLogFull);
    Capture("second", 0, kLogModeWarning);
    ASSERT_EQ(2u, g_Received.size());
    EXPECT_EQ("first", g_Received[0].message);
    EXPECT_EQ("", g_Received[0].stackTrace);
    EXPECT_EQ(kLogTypeError, g_Received[0].type);
    EXPECT_EQ("Stacktrace is not supported on this platform.", g_Received[1].stackTrace);
    EXPECT_EQ(kLogTypeWarning, g_Received[1].type);
}

TEST_F(LogTest, EntryRaisedWhileDeliveringIsDropped)
{
    // Registered ahead of CountEntry so that the nested entry is attempted while "outer" is still
    // being delivered. "inner" is neither printed nor counted, leaving the count at 1. If it were
    // delivered, this callback would trigger itself again without end.
    m_Callbacks.Register(LogFromInsideCallback);
    m_Callbacks.Register(CountEntry);
    EXPECT_EQ("outer\n", Capture("outer", 0, kLogModeLog));
    EXPECT_EQ(1, g_ReceivedCount.load());
    // The flag is cleared again: the next entry is delivered.
    EXPECT_EQ("again\n", Capture("again", 0, kLogModeLog));
}

namespace
{
void Preprocess(const std::string& message, std::string& callbackTrace, std::string& printedTrace, int, std::string& file,
                int* line, int, int)
{
    callbackTrace = "cb:" + message;
    printedTrace = "at Script()";
    file = "Script.cs";
    *line = 12;
}

std::string g_ConsoleText;
int g_ConsoleLine = 0;
void ConsoleCallback(const std::string& text, int, const char*, int line, int, int, int, LogEntryCallback)
{
    g_ConsoleText = text;
    g_ConsoleLine = line;
}
} // namespace

TEST_F(LogTest, ScriptOnlyTraceComesFromPreprocessor)
{
    RegisterLogPreprocessor(Preprocess);
    RegisterLogToConsole(ConsoleCallback);
    m_Callbacks.Register(RecordEntry);
    // The printed trace reaches standard output only. Callbacks get the other one, and the console
    // text is the message, a newline and that same callback trace.
    EXPECT_EQ("boom\nat Script() \n(Filename: Script.cs Line: 12)\n\n", Capture("boom", 0, kLogModeError));
    EXPECT_EQ("cb:boom", g_Received.at(0).stackTrace);
    EXPECT_EQ("boom\ncb:boom", g_ConsoleText);
    EXPECT_EQ(12, g_ConsoleLine);

    UnregisterLogToConsole(nullptr); // not the registered one: stays
    g_ConsoleText.clear();
    // A plain log entry carries no trace under the default table, so the console text ends at the
    // newline even though the preprocessor is still registered.
    Capture("next", 0, kLogModeLog);
    EXPECT_EQ("next\n", g_ConsoleText);
}

namespace
{
std::vector<std::string> g_CleanTexts;
bool CleanHandler(LogType, const char* format, va_list args)
{
    char buffer[256];
    // Formats at once because the argument list is valid only during the call. Text beyond 255
    // characters would be cut to fit the terminator.
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_CleanTexts.push_back(buffer);
    return true;
}
} // namespace

TEST_F(LogTest, CleanHandlersGetTheBareMessage)
{
    g_CleanTexts.clear();
    AddCleanLogEntryHandler(CleanHandler);
    // A second registration is not merged with the first, so "a" and "b" each arrive twice. One
    // removal takes out both, which is why "c" never shows up in the expected list.
    AddCleanLogEntryHandler(CleanHandler);
    Capture("a", 0, kLogModeError);
    Capture("b", 3, kLogModeError);
    RemoveCleanLogEntryHandler(CleanHandler);
    Capture("c", 0, kLogModeError);
    const std::vector<std::string> expected = {"a\n\n", "a\n\n", "b (Error: 3)\n\n", "b (Error: 3)\n\n"};
    EXPECT_EQ(expected, g_CleanTexts);

    FILE* cleaned = tmpfile();
    ASSERT_NE(nullptr, cleaned);
    InitializeCleanedLogFile(cleaned);
    Capture("to file", 0, kLogModeLog);
    // A stream that was just written must be repositioned before it is read. The 9 bytes are the 7
    // of "to file" plus two newlines.
    rewind(cleaned);
    char buffer[64] = {};
    EXPECT_EQ(9u, fread(buffer, 1, sizeof(buffer) - 1, cleaned));
    EXPECT_STREQ("to file\n\n", buffer);
    // Detaches the file before it is closed, so the next entry can't be written to it. The test
    // still owns the FILE and closes it itself.
    ReleaseLogHandlers();
    Capture("after release", 0, kLogModeLog);
    fclose(cleaned);
}

TEST_F(LogTest, RepeatingMessagesShowOncePerState)
{
    m_Callbacks.Register(CountEntry);
    // Before the initialisation table ran there is no set: every call logs. The clean-up puts the
    // process back in that state whatever ran before.
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    LogRepeatingStringWithFlags("early", kLogModeLog, 0);
    LogRepeatingStringWithFlags("early", kLogModeLog, 0);
    EXPECT_EQ(2, g_ReceivedCount.load());

    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ClearRepeatingLogMessageState();
    g_ReceivedCount = 0;
    testing::internal::CaptureStdout();
    LogRepeatingStringWithFlags("same", kLogModeLog, 1);
    LogRepeatingStringWithFlags("same", kLogModeLog, 1);
    EXPECT_EQ("same\n", testing::internal::GetCapturedStdout());
    // The count reaches 3 as follows: the first pair adds 1, the new instance ID adds 1 and the
    // new mode adds 1.
    LogRepeatingStringWithFlags("same", kLogModeLog, 2);
    LogRepeatingStringWithFlags("same", kLogModeWarning, 1);
    EXPECT_EQ(3, g_ReceivedCount.load()) << "another instance ID or mode is another message";

    ClearRepeatingLogMessageState();
    LogRepeatingStringWithFlags("same", kLogModeLog, 1);
    EXPECT_EQ(4, g_ReceivedCount.load());
}

namespace
{
// Refusing the print keeps the thread test's messages out of the test output; callbacks still run
// and count them.
bool Silence(LogType, const char*, va_list)
{
    return false;
}
} // namespace

TEST_F(LogTest, RepeatingMessagesFromManyThreadsEachShowOnce)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ClearRepeatingLogMessageState();
    SetLogEntryHandler(Silence);
    m_Callbacks.Register(CountEntry);
    const int kThreads = 4, kMessages = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kMessages; ++i)
                LogRepeatingStringWithFlags("message " + std::to_string(i), kLogModeLog, 0);
        });
    // Joining first makes the count final and ensures that no thread still uses m_Callbacks when
    // the fixture goes away. Of 4 x 300 = 1200 calls, 300 must get through.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kMessages, g_ReceivedCount.load());
}

TEST(LogLineByLine, SplitsLongLinesAndSkipsLineBreaks)
{
    const std::string line(2500, 'x');
    testing::internal::CaptureStdout();
    // The second argument caps the length of a piece, and -1 selects 1023: 2500 = 1023 + 1023 +
    // 454.
    DebugTextLineByLine(line.c_str(), -1);
    EXPECT_EQ(std::string(1023, 'x') + "\n" + std::string(1023, 'x') + "\n" + std::string(454, 'x') + "\n",
              testing::internal::GetCapturedStdout());

    testing::internal::CaptureStdout();
    DebugTextLineByLine("\r\n\r\nA\r\nB", -1);
    EXPECT_EQ("A\nB\n", testing::internal::GetCapturedStdout());

    testing::internal::CaptureStdout();
    // A line break restarts the cap, so "e" stays alone and is not joined with "fg".
    DebugTextLineByLine("abcde\nfg", 2);
    EXPECT_EQ("ab\ncd\ne\nfg\n", testing::internal::GetCapturedStdout());
}

TEST(LogMisc, FixedMessagesAndConsolePath)
{
    testing::internal::CaptureStdout();
    __msl_assertion_failed("x > 0", "File.cpp", "f", 4);
    DeveloperConsole_OpenConsoleFile();
    printf_console("%d-%s\n", 7, "z");
    EXPECT_EQ("x > 0\n \n(Filename: File.cpp Line: 4)\n\n"
              "Opening Console File is not supported on this platform.\n \n(Filename:  Line: 0)\n\n"
              "7-z\n",
              testing::internal::GetCapturedStdout());

    EXPECT_FALSE(IsConsoleLogPathSet());
    SetConsoleLogPath(std::string("/tmp/console.log"));
    EXPECT_EQ("/tmp/console.log", GetConsoleLogPath());
    // Releasing the handlers also forgets the console path, so a path has to be set again
    // afterwards.
    ReleaseLogHandlers();
    EXPECT_FALSE(IsConsoleLogPathSet());
    EXPECT_EQ("", GetConsoleLogPath());

    setenv("OSTRA_LOG_FILE", "", 1);
    EXPECT_EQ("", GetCustomLogFile());
    setenv("OSTRA_LOG_FILE", "/tmp/a.log", 1);
    EXPECT_EQ("/tmp/a.log", GetCustomLogFile());
    unsetenv("OSTRA_CLEANED_LOG_FILE");
    EXPECT_EQ("", GetCleanedLogFile());
}
} // namespace
