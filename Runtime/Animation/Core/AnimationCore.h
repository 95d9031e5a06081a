#pragma once
// Start-up of the animation core: the CRC-32 table and the muscle curve tables, built during
// the animation module's class initialisation before any reader runs. Later calls do nothing.
void InitializeAnimationCore();
bool IsAnimationCoreInitialized();
