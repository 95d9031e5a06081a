#pragma once
// The 3D physics module's place in the module manager's order. Its code sits above the mesh
// renderers and the animation library: the player's start-up hands its callbacks over with
// SetPhysicsModuleCallbacks before the modules' callbacks run, and the four callbacks registered
// here forward to them.

struct PhysicsModuleCallbacks
{
    void (*registerClasses)();
    void (*registerInternalCalls)();
    void (*initialize)();
    void (*cleanup)();
};

// Not copied: the table must outlive the module manager's use of it (null removes it).
void SetPhysicsModuleCallbacks(const PhysicsModuleCallbacks* callbacks);
