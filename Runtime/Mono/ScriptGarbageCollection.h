#pragma once
// The unused-asset collector's scripting table: engine objects reachable from script components'
// managed objects and coroutines and from the static fields of loaded script classes stay loaded,
// and script objects hear "OnDisable" before they are unloaded. The player's start-up installs it.
struct GarbageCollectorScriptingFunctions;

const GarbageCollectorScriptingFunctions* GetScriptGarbageCollectorFunctions();
void InstallScriptGarbageCollectorFunctions();
