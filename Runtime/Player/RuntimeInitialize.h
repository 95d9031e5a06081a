#pragma once
#include <cstddef>
// Process-wide start-up and clean-up of the core services, run once around the engine's life.
void RuntimeInitialize();
// With reportLeaks, the leak report runs once everything else is cleaned up and before the
// allocators go (after that nothing is left to count); its total is kept for
// GetRuntimeCleanupLeakTotal.
void RuntimeCleanup(bool reportLeaks = false);
bool IsRuntimeInitialized();
// While the allocators live: prints one line per allocator that still holds memory ("Memory leak
// report: ...", or "no allocation left") and returns the bytes still allocated under the engine's
// labels.
size_t ReportMemoryLeaks();
// The total of the last RuntimeCleanup's leak report; 0 when none ran.
size_t GetRuntimeCleanupLeakTotal();
