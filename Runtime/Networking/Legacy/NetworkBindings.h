#pragma once
#include <cstddef>

// The scripts' Network class: registered after the resources' calls, through the installed slot.
void ExportLegacyNetworkingBindings();
// Puts ExportLegacyNetworkingBindings in its slot; the player calls it before the runtime starts.
void InstallLegacyNetworkingBindings();
// The view, view ID and script BitStream calls (NetworkScripts.cpp), exported with the rest.
void ExportNetworkViewBindings();
// The (script class, method name) answers script RPCs keep; a domain reload or unload empties them.
size_t GetScriptRPCMethodCacheCount();
