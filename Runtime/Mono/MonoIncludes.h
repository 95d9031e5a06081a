#pragma once
// The embedding interface of the CLI runtime, in one place.
// The object model names the runtime's object type `struct MonoObject` without seeing the runtime's
// headers; this makes the runtime's own struct that very type, so both views agree.
#define _MonoObject MonoObject
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/tokentype.h>
#include <mono/utils/mono-logger.h>

// Exported by the runtime library but missing from its public headers.
extern "C" {
void mono_set_defaults(int verboseLevel, uint32_t optimizations);
uint32_t mono_parse_default_optimizations(const char* text);
}
