#pragma once
// The player's table of manager entries (PlayerManagerHooks) filled from the real managers:
// preferences, the screen manager, the time manager and the build, quality and player settings.
// The input manager's entries are its own engineer's: InstallPlayerManagerHooks leaves them empty
// unless the input layer fills them in the same table.
struct PlayerManagerHooks;

// Installs the production table (SetPlayerManagerHooks); called from InstallPlayerServices.
void InstallPlayerManagerHooks();
// Removes the table when it is still the production one.
void UninstallPlayerManagerHooks();
// The production table, for the start-up checks that tell it from another.
const PlayerManagerHooks& GetProductionPlayerManagerHooks();
