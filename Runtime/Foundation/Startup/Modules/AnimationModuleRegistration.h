#pragma once
// The animation module's place in the module manager's order. Its code sits above this library:
// the player's start-up hands its callbacks over with SetAnimationModuleCallbacks before the
// modules' callbacks run, and the four callbacks registered here forward to them.

struct AnimationModuleCallbacks
{
    void (*registerClasses)();
    void (*registerInternalCalls)();
    void (*initialize)();
    void (*cleanup)();
};

// Not copied: the table must outlive the module manager's use of it (null removes it).
void SetAnimationModuleCallbacks(const AnimationModuleCallbacks* callbacks);
// The table handed over, or null.
const AnimationModuleCallbacks* GetAnimationModuleCallbacks();
