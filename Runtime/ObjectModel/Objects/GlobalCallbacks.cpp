#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

// Constant-initialised, so a slot written by another file's static initialiser is never wiped.
PlayerLoopCallbacks gPlayerLoopCallbacks;

GlobalCallbacks::GlobalCallbacks()
{
    SetLogEntryCallbackArray(&logMessage);
}

GlobalCallbacks::~GlobalCallbacks()
{
    if (GetLogEntryCallbackArray() == &logMessage)
        SetLogEntryCallbackArray(nullptr);
}

GlobalCallbacks& GlobalCallbacks::Get()
{
    static GlobalCallbacks instance;
    return instance;
}

namespace
{
// Builds the instance during static initialisation, so the logger knows its callbacks early.
GlobalCallbacks& s_GlobalCallbacksAtLoad = GlobalCallbacks::Get();
} // namespace
