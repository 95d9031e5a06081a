#pragma once
// The single path of every diagnostic: errors, assertions, warnings, log messages and script
// exceptions go through DebugStringToFile; plain console text goes through printf_console.
#include <cstdarg>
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

// Mode-word bits passed by call sites.
enum LogMode
{
    kLogModeError = 1,
    kLogModeAssert = 2,
    kLogModeLog = 4,
    kLogModeWarning = 0x200
};

struct CppLogEntry;
typedef void (*LogEntryCallback)(const CppLogEntry&);

void DebugStringToFile(const char* message, int errorNumber, const char* file, int line, int mode,
                       int instanceID = 0, int identifier = 0, LogEntryCallback logEntryCallback = nullptr);
void DebugStringToFile(const std::string& message, int errorNumber, const char* file, int line, int mode,
                       int instanceID = 0, int identifier = 0, LogEntryCallback logEntryCallback = nullptr);

extern "C" void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printf_consolev(LogType type, const char* format, va_list args);
