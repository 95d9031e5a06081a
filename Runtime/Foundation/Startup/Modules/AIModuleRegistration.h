#pragma once
// The navigation module's place in the module manager's order. Its code sits above this library:
// the player's start-up hands its callbacks over with SetAIModuleCallbacks before the modules'
// callbacks run, and the four callbacks registered here forward to them.

struct AIModuleCallbacks
{
    void (*registerClasses)();
    void (*registerInternalCalls)();
    void (*initialize)();
    void (*cleanup)();
};

// Not copied: the table must outlive the module manager's use of it (null removes it).
void SetAIModuleCallbacks(const AIModuleCallbacks* callbacks);
