#pragma once
// The array of log-entry callbacks that the logger tells about every entry. The array itself is
// owned by the global callbacks of the object model, which hands it to the logger when it is built.
#include "Runtime/Foundation/Utilities/CallbackArray.h"
#include "Runtime/Foundation/Utilities/Log.h"

// (message, stack trace, log type, called on the main thread)
typedef CallbackArray4<const char*, const char*, LogType, bool> LogEntryCallbackArray;

// Null detaches the array.
void SetLogEntryCallbackArray(LogEntryCallbackArray* callbacks);
LogEntryCallbackArray* GetLogEntryCallbackArray();
