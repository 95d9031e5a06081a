#pragma once
// The single path of every diagnostic: errors, assertions, warnings, log messages and script
// exceptions go through DebugStringToFile; plain console text goes through printf_console.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeConsole = 5, // plain console text; never derived from a mode word
    kLogTypeCount = 6
};

enum StackTraceLogType
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2
};

// Mode-word bits passed by call sites.
enum LogMode
{
    kLogModeError = 1,
    kLogModeAssert = 2,
    kLogModeLog = 4,
    kLogModeForceLongForm = 0x100,
    kLogModeWarning = 0x200,
    kLogModeException = 0x20000,
    kLogModeNoStacktrace = 0x40000
};

struct CppLogEntry;
typedef void (*LogEntryCallback)(const CppLogEntry&);

// One log entry on its way to the console. Null stack-trace fields mean "none".
struct DebugStringToFileData
{
    const char* message;
    const char* callbackStackTrace;
    const char* printedStackTrace;
    int errorNumber;
    const char* file;
    int line;
    int mode;
    int instanceID;
    int identifier;
    LogEntryCallback logEntryCallback;

    DebugStringToFileData()
        : message(""), callbackStackTrace(""), printedStackTrace(""), errorNumber(0), file(""), line(0), mode(0),
          instanceID(0), identifier(0), logEntryCallback(nullptr)
    {
    }
};

void DebugStringToFile(const char* message, int errorNumber, const char* file, int line, int mode,
                       int instanceID = 0, int identifier = 0, LogEntryCallback logEntryCallback = nullptr);
void DebugStringToFile(const std::string& message, int errorNumber, const char* file, int line, int mode,
                       int instanceID = 0, int identifier = 0, LogEntryCallback logEntryCallback = nullptr);
// Attaches the stack traces the entry's log type asks for, then delivers it.
void DebugStringToFile(const DebugStringToFileData& data);
// Delivers an entry whose stack traces are final (log callbacks, console line, console callback).
void DebugStringToFilePostprocessedStacktrace(const DebugStringToFileData& data);

LogType LogModeToLogType(int mode);

void SetStackTraceLogType(LogType type, StackTraceLogType stackTraceType);
void SetStackTraceLogType(StackTraceLogType stackTraceType); // all six types
StackTraceLogType GetStackTraceLogType(LogType type);

extern "C" void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
extern "C" void printf_console_log(const char* format, va_list args);
void printf_consolev(LogType type, const char* format, va_list args);

// Logs a message once per distinct (message, mode, instance ID) until the state is cleared.
void LogRepeatingStringWithFlags(const std::string& message, int mode, int instanceID = 0);
void ClearRepeatingLogMessageState();

// Prints a long text line by line, cutting lines longer than maxLength (-1 means 1023).
void DebugTextLineByLine(const char* text, int maxLength = -1);

extern "C" void __msl_assertion_failed(const char* condition, const char* file, const char* function, int line);

template<typename T>
inline int GetObjectInstanceID(const T* object)
{
    return object ? object->GetInstanceID() : 0;
}

// Registration points through which a host console could take part.
typedef bool (*LogEntryHandler)(LogType type, const char* format, va_list args);
typedef void (*LogPreprocessor)(const std::string& message, std::string& callbackStackTrace,
                                std::string& printedStackTrace, int errorNumber, std::string& file, int* line,
                                int mode, int instanceID);
typedef void (*LogToConsoleFunc)(const std::string& text, int errorNumber, const char* file, int line, int mode,
                                 int instanceID, int identifier, LogEntryCallback logEntryCallback);
typedef void (*RemoveImportErrorFromConsoleFunc)(int identifier);
typedef void (*ShowErrorWithModeFunc)(int mode);

void SetLogEntryHandler(LogEntryHandler handler);
void AddCleanLogEntryHandler(LogEntryHandler handler);
void RemoveCleanLogEntryHandler(LogEntryHandler handler);
void CleanLogHandler(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void InitializeCleanedLogFile(FILE* file);
void ReleaseLogHandlers();

void RegisterLogPreprocessor(LogPreprocessor preprocessor);
void RegisterLogToConsole(LogToConsoleFunc function);
void UnregisterLogToConsole(LogToConsoleFunc function);
void RegisterRemoveImportErrorFromConsole(RemoveImportErrorFromConsoleFunc function);
void RemoveErrorWithIdentifierFromConsole(int identifier);
void RegisterShowErrorWithMode(ShowErrorWithModeFunc function);
void ShowErrorWithMode(int mode);

void SetConsoleLogPath(const char* path);
void SetConsoleLogPath(const std::string& path);
std::string GetConsoleLogPath();
void ClearConsoleLogPath();
bool IsConsoleLogPathSet();
void DeveloperConsole_OpenConsoleFile();

FILE* OpenConsole();
std::string GetStringFromEnv(const char* name);
std::string GetCustomLogFile();
std::string GetCleanedLogFile();
void ResetStdout();
void print_realstdout(const char* text, size_t length);
void DumpCallstackConsole(const char* prefix, const char* file, int line);
