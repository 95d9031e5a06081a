#pragma once
// The input manager's entries of the player's manager-hook table: the quit-request flag and the
// per-frame work the player loop drives.
struct PlayerManagerHooks;

void FillPlayerInputManagerHooks(PlayerManagerHooks& hooks);
