#include "Runtime/Networking/ONET/ONETLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"

namespace ONET
{
namespace
{
void Emit(int mode, const char* format, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    // The receive warnings end in a line feed of their own; the console adds one.
    size_t length = strlen(text);
    while (length > 0 && text[length - 1] == '\n')
        text[--length] = '\0';
    DebugStringToFile(text, 0, __FILE__, __LINE__, mode);
}
} // namespace

void LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit(kLogModeError, format, args);
    va_end(args);
}

void LogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit(kLogModeWarning, format, args);
    va_end(args);
}
} // namespace ONET
