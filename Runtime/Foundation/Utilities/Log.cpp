/*
 * Carries log entries from the raising code to the registered receivers. DebugStringToFile fills
 * in the stack traces, then DebugStringToFilePostprocessedStacktrace delivers the entry to the
 * callback array, the clean-log handlers, the console printer and the log-to-console function, in
 * that order. Plain console text skips these steps and goes straight to printf_consolev, where the
 * log-entry handler may suppress it. Receivers are kept in file-level pointers, and a null one is
 * skipped. Repeating messages pass through a locked set first, so that each is shown once until
 * the set is cleared.
 */
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Threads/ThreadSpecificValue.h"
#include "Runtime/Foundation/Utilities/LogCallbacks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <list>
#include <set>
#include <unistd.h>

namespace
{
// Indexed by LogType; the console-text entry is the last one.
int s_StackTraceLogTypes[kLogTypeCount] = {kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
                                           kStackTraceLogScriptOnly, kStackTraceLogNone,
                                           kStackTraceLogScriptOnly, kStackTraceLogScriptOnly};

const char kStacktraceNotSupported[] = "Stacktrace is not supported on this platform.";

// Set while this thread delivers an entry, so an entry raised from inside is dropped.
ThreadSpecificValue<int> s_InsideLogger;

LogEntryCallbackArray* s_LogEntryCallbacks = nullptr;

// This pointer and the receivers below are read without a lock, so set them while no other thread
// is logging.
LogEntryHandler s_LogEntryHandler = nullptr;
std::list<LogEntryHandler>* s_CleanLogHandlers = nullptr;
LogPreprocessor s_LogPreprocessor = nullptr;
LogToConsoleFunc s_LogToConsole = nullptr;
RemoveImportErrorFromConsoleFunc s_RemoveImportError = nullptr;
ShowErrorWithModeFunc s_ShowErrorWithMode = nullptr;
// An owned heap copy; null means that no path is set, which is not the same as an empty path.
char* s_ConsoleLogPath = nullptr;
// Set on first use by whichever thread prints first (the loading thread may race the main one).
std::atomic<FILE*> s_ConsoleFile(nullptr);
FILE* s_CleanedLogFile = nullptr;
// Descriptor of the real standard output while stdout is redirected; -1 when there is none.
int s_SavedStdout = -1;
fpos_t s_SavedStdoutPosition;

// Type handed to the console printer; only the log-entry handler sees it.
LogType PrinterTypeFromMode(int mode)
{
    // A mode can carry several bits, and the first matching test wins. The order differs from
    // LogModeToLogType: mode 0x202 is a warning here but an assert there, and mode 0 is an error
    // here but a plain log there.
    if (mode & 0x404)
        return kLogTypeLog;
    if (mode & 0x280)
        return kLogTypeWarning;
    if (mode & 0x200002)
        return kLogTypeAssert;
    return kLogTypeError;
}

// Flushes after each entry, so the text has left the process's buffer if the program dies right
// after. CleanLogHandler ignores the returned value.
bool DefaultCleanLogHandlerv(LogType, const char* format, va_list args)
{
    if (s_CleanedLogFile)
    {
        std::vfprintf(s_CleanedLogFile, format, args);
        std::fflush(s_CleanedLogFile);
    }
    return true;
}

// The format attribute lets the compiler check the arguments against the format string; 2 and 3
// are the positions of the format and of the first argument.
void PrintConsole(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintConsole(LogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(type, format, args);
    va_end(args);
}
} // namespace

void SetLogEntryCallbackArray(LogEntryCallbackArray* callbacks)
{
    s_LogEntryCallbacks = callbacks;
}

LogEntryCallbackArray* GetLogEntryCallbackArray()
{
    return s_LogEntryCallbacks;
}

// The tests run in order of precedence, so a mode with both an exception bit and a warning bit is
// an exception. A mode that matches no mask is a plain log.
LogType LogModeToLogType(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void SetStackTraceLogType(LogType type, StackTraceLogType stackTraceType)
{
    // The unsigned comparison rejects negative values along with those past the end.
    if ((unsigned)type < (unsigned)kLogTypeCount)
        s_StackTraceLogTypes[type] = stackTraceType;
}

void SetStackTraceLogType(StackTraceLogType stackTraceType)
{
    for (int i = 0; i < kLogTypeCount; ++i)
        s_StackTraceLogTypes[i] = stackTraceType;
}

StackTraceLogType GetStackTraceLogType(LogType type)
{
    if ((unsigned)type >= (unsigned)kLogTypeCount)
        return kStackTraceLogNone;
    return (StackTraceLogType)s_StackTraceLogTypes[type];
}

// ---------------------------------------------------------------------------------------------
// Console printer

FILE* OpenConsole()
{
    FILE* console = s_ConsoleFile.load(std::memory_order_acquire);
    if (console == nullptr)
    {
        FILE* expected = nullptr;
        // If another thread stored the file first, the exchange fails and puts the stored pointer
        // into expected, so both threads end up with the same file.
        console = s_ConsoleFile.compare_exchange_strong(expected, stdout, std::memory_order_acq_rel) ? stdout : expected;
    }
    return console;
}

void printf_consolev(LogType type, const char* format, va_list args)
{
    if (s_LogEntryHandler)
    {
        // Reading a va_list uses it up. The handler gets its own copy so that the print below can
        // still start at the first argument.
        va_list copy;
        va_copy(copy, args);
        const bool print = s_LogEntryHandler(type, format, copy);
        va_end(copy);
        // A handler that returns false has taken over the text, and nothing is printed.
        if (!print)
            return;
    }
    FILE* console = OpenConsole();
    if (!console)
        return;
    va_list copy;
    va_copy(copy, args);
    std::vfprintf(stdout, format, copy);
    va_end(copy);
    std::fflush(console);
}

extern "C" void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(kLogTypeConsole, format, args);
    va_end(args);
}

extern "C" void printf_console_log(const char* format, va_list args)
{
    printf_consolev(kLogTypeLog, format, args);
}

// ---------------------------------------------------------------------------------------------
// Entries

void DebugStringToFile(const char* message, int errorNumber, const char* file, int line, int mode, int instanceID,
                       int identifier, LogEntryCallback logEntryCallback)
{
    DebugStringToFileData data;
    data.message = message ? message : "";
    data.errorNumber = errorNumber;
    data.file = file ? file : "";
    data.line = line;
    data.mode = mode;
    data.instanceID = instanceID;
    data.identifier = identifier;
    data.logEntryCallback = logEntryCallback;
    DebugStringToFile(data);
}

void DebugStringToFile(const std::string& message, int errorNumber, const char* file, int line, int mode,
                       int instanceID, int identifier, LogEntryCallback logEntryCallback)
{
    DebugStringToFile(message.c_str(), errorNumber, file, line, mode, instanceID, identifier, logEntryCallback);
}

// Works on a copy, as the preprocessor may change the line and the file name. The stack trace
// setting of the entry's type decides whether the preprocessor runs, a fixed notice is used or the
// traces stay empty.
void DebugStringToFile(const DebugStringToFileData& data)
{
    DebugStringToFileData copy = data;
    std::string printedStackTrace;
    std::string callbackStackTrace;
    // Declared outside the switch because copy.file and the trace pointers refer to these strings
    // until delivery has finished.
    std::string fileName;

    const LogType type = LogModeToLogType(data.mode);
    if (!(data.mode & kLogModeNoStacktrace))
    {
        switch (s_StackTraceLogTypes[type])
        {
            case kStackTraceLogScriptOnly:
                if (s_LogPreprocessor)
                {
                    fileName = copy.file ? copy.file : "";
                    const std::string message = copy.message ? copy.message : "";
                    s_LogPreprocessor(message, callbackStackTrace, printedStackTrace, copy.errorNumber, fileName,
                                      &copy.line, copy.mode, copy.instanceID);
                    copy.file = fileName.c_str();
                }
                break;
            case kStackTraceLogFull:
                printedStackTrace = kStacktraceNotSupported;
                callbackStackTrace = kStacktraceNotSupported;
                break;
            default:
                break;
        }
    }
    // Both pointers are non-null from here on, even for empty traces, so the delivery step appends
    // a line break after the message in any case.
    copy.printedStackTrace = printedStackTrace.c_str();
    copy.callbackStackTrace = callbackStackTrace.c_str();
    DebugStringToFilePostprocessedStacktrace(copy);
}

void DebugStringToFilePostprocessedStacktrace(const DebugStringToFileData& data)
{
    const LogType type = LogModeToLogType(data.mode);
    // The flag is per thread. An entry raised by a receiver during delivery would otherwise come
    // back here without end; entries from other threads are not affected.
    if ((int)s_InsideLogger == 1)
        return;
    s_InsideLogger = 1;

    const char* message = data.message ? data.message : "";
    const char* file = data.file ? data.file : "";
    const char* callbackStackTrace = data.callbackStackTrace ? data.callbackStackTrace : "";

    // Callbacks get the callback trace and the console printer the printed trace, so the two can
    // show different text for one entry.
    if (LogEntryCallbackArray* callbacks = s_LogEntryCallbacks)
    {
        const bool isMainThread = Thread::CurrentThreadIsMainThread();
        callbacks->Invoke(message, callbackStackTrace, type, isMainThread);
    }

    std::string printed = message;
    if (data.printedStackTrace)
    {
        printed += '\n';
        printed += data.printedStackTrace;
    }
    std::string consoleText = message;
    if (data.callbackStackTrace)
    {
        consoleText += '\n';
        consoleText += data.callbackStackTrace;
    }

    if (data.errorNumber != 0)
        CleanLogHandler(type, "%s (Error: %d)\n\n", message, data.errorNumber);
    else
        CleanLogHandler(type, "%s\n\n", message);

    const LogType printerType = PrinterTypeFromMode(data.mode);
    // An entry whose type has stack traces turned off is printed as the bare message, without file
    // and line, unless the mode has one of the 0x300 bits.
    if (s_StackTraceLogTypes[type] != kStackTraceLogNone || (data.mode & 0x300))
    {
        // "Hi" with a null trace prints as "Hi (Filename: a.cpp Line: 3)" on one line. With an
        // empty trace the text is already "Hi" plus a line break, so the location moves to a line
        // of its own and a blank line follows.
        const bool multiLine = printed.find('\n') != std::string::npos;
        // The longest text, "Error: -2147483648 ", has 19 characters and fits with its terminator.
        char errorText[32] = "";
        if (data.errorNumber != 0)
            std::snprintf(errorText, sizeof(errorText), "Error: %i ", data.errorNumber);
        PrintConsole(printerType, "%s %s(%sFilename: %s Line: %i)%s", printed.c_str(), multiLine ? "\n" : "",
                     errorText, file, data.line, multiLine ? "\n\n" : "\n");
    }
    else
    {
        PrintConsole(printerType, "%s\n", message);
    }

    if (s_LogToConsole)
        s_LogToConsole(consoleText, data.errorNumber, file, data.line, data.mode, data.instanceID, data.identifier,
                       data.logEntryCallback);

    // Has to be reached on every path after the flag was set; a return added in between would
    // silence this thread's later entries.
    s_InsideLogger = 0;
}

// Logs the failed condition as an assert entry and then returns to the caller; nothing here stops
// the program.
extern "C" void __msl_assertion_failed(const char* condition, const char* file, const char*, int line)
{
    DebugStringToFile(condition, 0, file, line, kLogModeAssert, 0, 0, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Repeating messages

namespace
{
struct RepeatingLogMessage
{
    std::string message;
    int mode;
    int instanceID;

    // All three fields take part, so the same text from two instances, or with two modes, counts
    // as two messages. The strings are compared only when both numbers agree.
    bool operator<(const RepeatingLogMessage& other) const
    {
        if (instanceID != other.instanceID)
            return instanceID < other.instanceID;
        if (mode != other.mode)
            return mode < other.mode;
        return message < other.message;
    }
};
} // namespace

namespace
{
// Shown repeating messages. The set is used from the render thread as well as the main thread,
// so every access, creation and destruction included, holds the lock.
typedef std::set<RepeatingLogMessage> RepeatingLogMessageSet;
RuntimeStatic<RepeatingLogMessageSet> s_RepeatingMessages(kMemUtility, 16, "LogMessages");
// Kept apart from the set, so that it can be held while the set itself is created or destroyed.
Mutex s_RepeatingMessagesLock;

// True when the message was not shown yet (and is now recorded), or when there is no set.
bool RepeatingMessagesInsertIfNew(const RepeatingLogMessage& entry)
{
    Mutex::AutoLock lock(s_RepeatingMessagesLock);
    RepeatingLogMessageSet* set = s_RepeatingMessages.GetInstancePtr();
    if (!set)
        return true;
    // A single insert both tests and records, so of two threads with the same message just one
    // gets true.
    return set->insert(entry).second;
}

void RepeatingMessagesClear()
{
    Mutex::AutoLock lock(s_RepeatingMessagesLock);
    if (RepeatingLogMessageSet* set = s_RepeatingMessages.GetInstancePtr())
        set->clear();
}

void CreateRepeatingLogMessageSet(void* self)
{
    Mutex::AutoLock lock(s_RepeatingMessagesLock);
    RuntimeStatic<RepeatingLogMessageSet>::StaticInitialize(self);
}

void DestroyRepeatingLogMessageSet(void* self)
{
    Mutex::AutoLock lock(s_RepeatingMessagesLock);
    RuntimeStatic<RepeatingLogMessageSet>::StaticDestroy(self);
}

// Created by the initialisation table, destroyed by its clean-up.
RegisterRuntimeInitializeAndCleanup s_LogMessagesRegistration(CreateRepeatingLogMessageSet,
                                                              DestroyRepeatingLogMessageSet, 0,
                                                              &s_RepeatingMessages);
} // namespace

void LogRepeatingStringWithFlags(const std::string& message, int mode, int instanceID)
{
    // The lock is already released when the entry is delivered, so a receiver may itself use the
    // repeating messages without blocking on it.
    if (!RepeatingMessagesInsertIfNew(RepeatingLogMessage{message, mode, instanceID}))
        return;
    DebugStringToFile(message.c_str(), 0, "", 0, mode, instanceID, 0, nullptr);
}

// After this, each message can be shown once more.
void ClearRepeatingLogMessageState()
{
    RepeatingMessagesClear();
}

// ---------------------------------------------------------------------------------------------
// Long texts

void DebugTextLineByLine(const char* text, int maxLength)
{
    if (!text)
        return;
    // -1 selects the default of 1023 characters. Zero and other negative lengths become 1, because
    // a piece of length 0 would never move the loop forward.
    const size_t maxPiece = maxLength == -1 ? 1023 : (maxLength > 0 ? (size_t)maxLength : 1);
    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    std::string piece;
    while (*p)
    {
        // With a limit of 4, "abcdef", two line breaks and "gh" print as "abcd", "ef" and "gh".
        // Runs of line breaks are skipped together, so blank lines disappear.
        const size_t lineLength = std::strcspn(p, "\r\n");
        const size_t pieceLength = lineLength > maxPiece ? maxPiece : lineLength;
        piece.assign(p, pieceLength);
        printf_console("%s\n", piece.c_str());
        p += pieceLength;
        if (pieceLength == lineLength)
        {
            while (*p == '\r' || *p == '\n')
                ++p;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Registration points

void SetLogEntryHandler(LogEntryHandler handler)
{
    s_LogEntryHandler = handler;
}

void AddCleanLogEntryHandler(LogEntryHandler handler)
{
    // The list is made on first use and freed by ReleaseLogHandlers; a handler added after that
    // starts a new list.
    if (!s_CleanLogHandlers)
        s_CleanLogHandlers = new std::list<LogEntryHandler>();
    s_CleanLogHandlers->push_back(handler);
}

void RemoveCleanLogEntryHandler(LogEntryHandler handler)
{
    // Removes every occurrence of the handler, even if it was added several times. A handler must
    // not remove itself while CleanLogHandler is calling it, as the loop there still stands on its
    // list node.
    if (s_CleanLogHandlers)
        s_CleanLogHandlers->remove(handler);
}

void CleanLogHandler(LogType type, const char* format, ...)
{
    if (!s_CleanLogHandlers)
        return;
    va_list args;
    va_start(args, format);
    for (LogEntryHandler handler : *s_CleanLogHandlers)
    {
        // Each handler gets a fresh copy of the arguments, since the one before may have read them
        // to the end. The results are ignored, so a handler cannot keep an entry from the next
        // one.
        va_list copy;
        va_copy(copy, args);
        handler(type, format, copy);
        va_end(copy);
    }
    va_end(args);
}

// Meant to be called once: each call adds the handler again, and a second one would write every
// entry twice. The file is borrowed and is not closed by ReleaseLogHandlers.
void InitializeCleanedLogFile(FILE* file)
{
    s_CleanedLogFile = file;
    AddCleanLogEntryHandler(DefaultCleanLogHandlerv);
}

// Frees the handler list and the console log path; the other registered functions stay in place.
void ReleaseLogHandlers()
{
    delete s_CleanLogHandlers;
    s_CleanLogHandlers = nullptr;
    ClearConsoleLogPath();
}

void RegisterLogPreprocessor(LogPreprocessor preprocessor)
{
    s_LogPreprocessor = preprocessor;
}

void RegisterLogToConsole(LogToConsoleFunc function)
{
    s_LogToConsole = function;
}

void UnregisterLogToConsole(LogToConsoleFunc function)
{
    // Clears the slot only if it still holds this function, so a late unregister cannot remove a
    // successor.
    if (s_LogToConsole == function)
        s_LogToConsole = nullptr;
}

void RegisterRemoveImportErrorFromConsole(RemoveImportErrorFromConsoleFunc function)
{
    s_RemoveImportError = function;
}

void RemoveErrorWithIdentifierFromConsole(int identifier)
{
    if (s_RemoveImportError)
        s_RemoveImportError(identifier);
}

void RegisterShowErrorWithMode(ShowErrorWithModeFunc function)
{
    s_ShowErrorWithMode = function;
}

void ShowErrorWithMode(int mode)
{
    if (s_ShowErrorWithMode)
        s_ShowErrorWithMode(mode);
}

// Keeps its own copy, so the caller's text may go away. Null leaves the path unset, while an empty
// text counts as set.
void SetConsoleLogPath(const char* path)
{
    ClearConsoleLogPath();
    if (!path)
        return;
    const size_t length = std::strlen(path);
    s_ConsoleLogPath = new char[length + 1];
    std::memcpy(s_ConsoleLogPath, path, length + 1);
}

void SetConsoleLogPath(const std::string& path)
{
    SetConsoleLogPath(path.c_str());
}

std::string GetConsoleLogPath()
{
    // An unset path and an empty one look the same here; IsConsoleLogPathSet tells them apart.
    return s_ConsoleLogPath ? std::string(s_ConsoleLogPath) : std::string();
}

void ClearConsoleLogPath()
{
    delete[] s_ConsoleLogPath;
    // Resetting the pointer makes a second call harmless and marks the path as unset.
    s_ConsoleLogPath = nullptr;
}

bool IsConsoleLogPathSet()
{
    return s_ConsoleLogPath != nullptr;
}

void DeveloperConsole_OpenConsoleFile()
{
    const std::string path = GetConsoleLogPath();
    (void)path;
    DebugStringToFile("Opening Console File is not supported on this platform.", 0, "", 0, kLogModeError);
}

// A null name, a missing variable and an empty one all give an empty string.
std::string GetStringFromEnv(const char* name)
{
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value || !*value)
        return std::string();
    return std::string(value);
}

std::string GetCustomLogFile()
{
    return GetStringFromEnv("OSTRA_LOG_FILE");
}

std::string GetCleanedLogFile()
{
    return GetStringFromEnv("OSTRA_CLEANED_LOG_FILE");
}

void ResetStdout()
{
    if (s_SavedStdout == -1)
        return;
    // Text still in the buffer belongs to the redirected output, so it has to be flushed before
    // dup2 switches the descriptor back.
    std::fflush(stdout);
    dup2(s_SavedStdout, fileno(stdout));
    close(s_SavedStdout);
    std::clearerr(stdout);
    std::fsetpos(stdout, &s_SavedStdoutPosition);
    // Marks the redirection as undone, so a second call returns at once instead of using a closed
    // descriptor.
    s_SavedStdout = -1;
}

// With a saved descriptor the text goes straight to it, past the stdio buffer and the redirection.
// Otherwise it goes through stdout and is flushed at once.
void print_realstdout(const char* text, size_t length)
{
    if (!text)
        return;
    if (s_SavedStdout != -1)
    {
        ssize_t written = write(s_SavedStdout, text, length);
        (void)written;
        return;
    }
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

void DumpCallstackConsole(const char*, const char*, int)
{
}
