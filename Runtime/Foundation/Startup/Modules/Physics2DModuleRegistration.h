#pragma once
// The 2D physics module's place in the module manager's order. Its code sits above the sprites and
// the animation library, above this library: the player's start-up hands its callbacks over with
// SetPhysics2DModuleCallbacks before the modules' callbacks run, and the four callbacks registered
// here forward to them.

struct Physics2DModuleCallbacks
{
    void (*registerClasses)();
    void (*registerInternalCalls)();
    void (*initialize)();
    void (*cleanup)();
};

// Not copied: the table must outlive the module manager's use of it (null removes it).
void SetPhysics2DModuleCallbacks(const Physics2DModuleCallbacks* callbacks);
