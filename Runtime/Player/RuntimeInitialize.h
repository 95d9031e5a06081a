#pragma once
#include <cstddef>
// Process-wide start-up and clean-up of the core services, run once around the engine's life.
void RuntimeInitialize();
void RuntimeCleanup();
bool IsRuntimeInitialized();
// After RuntimeCleanup: prints one line per allocator that still holds memory ("Memory leak
// report: ...") and returns the bytes still allocated under the engine's labels.
size_t ReportMemoryLeaks();
