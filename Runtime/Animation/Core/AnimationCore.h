#pragma once
// Start-up of the animation core: the CRC-32 table, the muscle curve tables and the avatar
// constant's accepted old field names, set during the animation module's class initialisation
// before any reader runs. Later calls do nothing.
void InitializeAnimationCore();
bool IsAnimationCoreInitialized();
