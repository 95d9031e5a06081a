#pragma once
#include <cstddef>
// Process-wide start-up and clean-up of the core services, run once around the engine's life.
void RuntimeInitialize();
// What the engine left allocated is counted once everything else is cleaned up and before the
// allocators go (after that nothing is left to count), and kept for GetRuntimeCleanupLeakTotal;
// with reportLeaks the leak report prints it.
void RuntimeCleanup(bool reportLeaks = false);
bool IsRuntimeInitialized();
// While the allocators live: prints one line per allocator that still holds memory ("Memory leak
// report: ...", or "no allocation left") and returns the bytes still allocated under the engine's
// labels.
size_t ReportMemoryLeaks();
// Bytes the allocators hold now, without a report.
size_t CountEngineAllocations();
// The bytes the last RuntimeCleanup found still allocated under the engine's labels.
size_t GetRuntimeCleanupLeakTotal();
