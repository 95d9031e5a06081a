#include "Runtime/Player/RuntimeInitialize.h"

namespace
{
bool gRuntimeInitialized = false;
}

void RuntimeInitialize()
{
    if (gRuntimeInitialized)
        return;
    gRuntimeInitialized = true;
}

void RuntimeCleanup()
{
    if (!gRuntimeInitialized)
        return;
    gRuntimeInitialized = false;
}

bool IsRuntimeInitialized()
{
    return gRuntimeInitialized;
}
