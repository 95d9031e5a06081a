#pragma once
// Registration of every native method that scripts reach through an internal call.
#include <cstddef>

#include "Runtime/Mono/MonoIncludes.h"

typedef void (*BindingExportFunction)();

void scripting_add_internal_call(const char* name, const void* function);
// How many registrations scripting_add_internal_call has made in this process (re-registrations
// included).
size_t GetInternalCallRegistrationCount();
// Walks a null-terminated name table and its parallel function table.
void RegisterBindingTable(const char* const* names, const void* const* functions);

// The core binding files in their fixed order, then the modules' internal-call callbacks.
void RegisterAllInternalCalls();
// The core export functions, in registration order.
const BindingExportFunction* GetCoreBindingExports(int* count);

void ExportOstraEngineRuntimeBindings();
// Logging for scripts until the Debug bindings take it over.
void ExportDavaVurudirovBindings();

class GameObject;
// The game-object constructor binding: a game object with exactly one Transform, named
// "New Game Object" when no name is given.
GameObject& MonoCreateGameObject(const char* name);
// The add-component bindings: the new component's wrapper, or null with the reason logged.
MonoObject* MonoAddComponent(GameObject& gameObject, const char* className);
MonoObject* MonoAddComponentWithType(GameObject& gameObject, MonoObject* systemType);
