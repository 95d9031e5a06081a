#pragma once
// The ONET module's place in the module manager's order. Its code sits above the scripting runtime,
// above this library: the player's start-up hands its callbacks over with SetONETModuleCallbacks
// before the modules' callbacks run, and the four callbacks registered here forward to them.

struct ONETModuleCallbacks
{
    void (*registerClasses)();
    void (*registerInternalCalls)();
    void (*initialize)();
    void (*cleanup)();
};

// Not copied: the table must outlive the module manager's use of it (null removes it).
void SetONETModuleCallbacks(const ONETModuleCallbacks* callbacks);
