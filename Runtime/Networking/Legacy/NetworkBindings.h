#pragma once
#include <cstddef>

// The scripts' Network class: registered after the resources' calls, through the installed slot.
void ExportLegacyNetworkingBindings();
// Puts ExportLegacyNetworkingBindings in its slot; the player calls it before the runtime starts.
void InstallLegacyNetworkingBindings();
// The handler of a view, view ID, script BitStream or network object call kept in NetworkScripts.cpp,
// by its script name; null for any other name.
const void* FindNetworkScriptHandler(const char* scriptName);
// The (script class, method name) answers script RPCs keep; a domain reload or unload empties them.
size_t GetScriptRPCMethodCacheCount();
