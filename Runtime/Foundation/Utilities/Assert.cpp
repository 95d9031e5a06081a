#include "Runtime/Foundation/Utilities/Assert.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/Foundation/Utilities/Log.h"

void OstraAssertionFailed(const char* condition, const char* message, const char* file, int line)
{
    // A stack buffer and stderr first: the broken invariant may be inside the memory manager or
    // the log, and the line must get out before anything that could fail again.
    char text[1024];
    if (message != nullptr && message[0] != '\0')
        snprintf(text, sizeof(text), "Assertion failed: %s (%s)", condition, message);
    else
        snprintf(text, sizeof(text), "Assertion failed: %s", condition);
    fprintf(stderr, "%s [%s:%d]\n", text, file, line);
    fflush(stderr);
    DebugStringToFile(text, 0, file, line, kLogModeAssert);
    abort();
}
