#pragma once
// The occlusion module's place in the module manager's order. Its code sits above the cameras, above
// this library: the player's start-up hands its callbacks over with SetUmbraModuleCallbacks before
// the modules' callbacks run, and the four callbacks registered here forward to them.

struct UmbraModuleCallbacks
{
    void (*registerClasses)();
    void (*registerInternalCalls)();
    void (*initialize)();
    void (*cleanup)();
};

// Not copied: the table must outlive the module manager's use of it (null removes it).
void SetUmbraModuleCallbacks(const UmbraModuleCallbacks* callbacks);
