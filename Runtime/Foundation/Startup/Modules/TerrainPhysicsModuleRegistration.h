#pragma once
// The terrain-physics module's place in the module manager's order. Its code sits above both the
// terrain and the 3D physics libraries: the player's start-up hands its callbacks over with
// SetTerrainPhysicsModuleCallbacks before the modules' callbacks run, and the four callbacks
// registered here forward to them.

struct TerrainPhysicsModuleCallbacks
{
    void (*registerClasses)();
    void (*registerInternalCalls)();
    void (*initialize)();
    void (*cleanup)();
};

// Not copied: the table must outlive the module manager's use of it (null removes it).
void SetTerrainPhysicsModuleCallbacks(const TerrainPhysicsModuleCallbacks* callbacks);
