// Interim console logger; the full logging path replaces this file.
#include "Runtime/Foundation/Utilities/Log.h"
#include <cstdio>

void printf_consolev(LogType, const char* format, va_list args)
{
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

extern "C" void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(kLogTypeConsole, format, args);
    va_end(args);
}

void DebugStringToFile(const char* message, int, const char* file, int line, int mode, int, int, LogEntryCallback)
{
    if (mode & (kLogModeError | kLogModeAssert | kLogModeWarning))
        printf_console("%s \n(Filename: %s Line: %i)\n\n", message, file, line);
    else
        printf_console("%s\n", message);
}

void DebugStringToFile(const std::string& message, int errorNumber, const char* file, int line, int mode,
                       int instanceID, int identifier, LogEntryCallback callback)
{
    DebugStringToFile(message.c_str(), errorNumber, file, line, mode, instanceID, identifier, callback);
}
