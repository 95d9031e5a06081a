#pragma once
// Process-wide start-up and clean-up of the core services, run once around the engine's life.
void RuntimeInitialize();
void RuntimeCleanup();
bool IsRuntimeInitialized();
