#pragma once
// The engine's allocation hooks for the navigation code: the navigation memory label (73) for
// meshes, queries and pools, the temporary label (1) for scratch blocks, 16-byte aligned. The
// navigation manager installs them for its lifetime, before any navigation object exists, and
// removes them after the last one is gone.

void InstallNavigationAllocationHooks();
// Back to the process allocator: every block allocated under the hooks must be freed before.
void RemoveNavigationAllocationHooks();
