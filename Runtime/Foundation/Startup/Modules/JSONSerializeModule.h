#pragma once
// The JSONSerialize module's place in the module manager's order. Its code (the JSON utility and
// its script calls) lives in the scripting runtime, above this library, which hands its callbacks
// over with SetJSONSerializeModuleCallbacks before the modules' callbacks run.

struct JSONSerializeModuleCallbacks
{
    void (*registerInternalCalls)();
    void (*initialize)();
    void (*cleanup)();
};

// Not copied: the table must outlive the module manager's use of it (null removes it).
void SetJSONSerializeModuleCallbacks(const JSONSerializeModuleCallbacks* callbacks);
