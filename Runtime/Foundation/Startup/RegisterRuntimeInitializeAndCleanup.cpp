#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"

#include <stdlib.h>

namespace
{
// Zero-initialised before any dynamic initialiser runs, so registrations from other files'
// static objects are safe whatever the order of those files.
RegisterRuntimeInitializeAndCleanup::OrderedCallback gCallbacks[RegisterRuntimeInitializeAndCleanup::kMaxCallbacks];
int gCallbackCount = 0;

// Insertion sort: stable, allocation-free, and the table holds at most a few hundred entries.
void SortCallbacks()
{
    for (int i = 1; i < gCallbackCount; ++i)
    {
        RegisterRuntimeInitializeAndCleanup::OrderedCallback entry = gCallbacks[i];
        int j = i;
        while (j > 0 && entry < gCallbacks[j - 1])
        {
            gCallbacks[j] = gCallbacks[j - 1];
            --j;
        }
        gCallbacks[j] = entry;
    }
}
} // namespace

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(CallbackFunction init,
                                                                         CallbackFunction cleanup, int order,
                                                                         void* userData)
{
    Register(init, cleanup, order, userData);
}

void RegisterRuntimeInitializeAndCleanup::Register(CallbackFunction init, CallbackFunction cleanup, int order,
                                                   void* userData)
{
    if (gCallbackCount >= kMaxCallbacks)
        exit(-1);
    OrderedCallback& entry = gCallbacks[gCallbackCount++];
    entry.order = order;
    entry.userData = userData;
    entry.init = init;
    entry.cleanup = cleanup;
    entry.done = false;
}

void RegisterRuntimeInitializeAndCleanup::ExecuteInitializations()
{
    SortCallbacks();
    // An initialisation may register further entries; they wait for the next call.
    int count = gCallbackCount;
    for (int i = 0; i < count; ++i)
    {
        OrderedCallback& entry = gCallbacks[i];
        if (entry.init != nullptr && !entry.done)
        {
            entry.done = true;
            entry.init(entry.userData);
        }
    }
}

void RegisterRuntimeInitializeAndCleanup::ExecuteCleanup()
{
    for (int i = gCallbackCount - 1; i >= 0; --i)
    {
        if (gCallbacks[i].cleanup != nullptr)
            gCallbacks[i].cleanup(gCallbacks[i].userData);
        // What was cleaned up is set up again by the next start-up of the runtime in this process;
        // otherwise that start-up would run on destroyed statics.
        gCallbacks[i].done = false;
    }
}

int RegisterRuntimeInitializeAndCleanup::GetCallbackCount()
{
    return gCallbackCount;
}

const RegisterRuntimeInitializeAndCleanup::OrderedCallback& RegisterRuntimeInitializeAndCleanup::GetCallback(int index)
{
    return gCallbacks[index];
}
