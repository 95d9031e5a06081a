#pragma once
// Registration of every native method that scripts reach through an internal call.
typedef void (*BindingExportFunction)();

void scripting_add_internal_call(const char* name, const void* function);
// Walks a null-terminated name table and its parallel function table.
void RegisterBindingTable(const char* const* names, const void* const* functions);

// The core binding files in their fixed order, then the modules' internal-call callbacks.
void RegisterAllInternalCalls();
// The core export functions, in registration order.
const BindingExportFunction* GetCoreBindingExports(int* count);

void ExportOstraEngineRuntimeBindings();
