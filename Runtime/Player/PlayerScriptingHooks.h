#pragma once
#include "Runtime/Player/PlayerSubsystemHooks.h"

// The production scripting hooks of the player (the embedded Mono runtime).
const PlayerScriptingHooks& GetMonoPlayerScriptingHooks();
// Installs them when no other hooks (a test's stand-in) are installed; the player's entry calls it
// before its start-up steps, since the runtime starts before the engine's services are installed.
void InstallMonoPlayerScriptingHooksUnlessSet();
