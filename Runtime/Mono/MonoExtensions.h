#pragma once
// What the engine needs from the CLI runtime beyond its public embedding interface, built on top of
// that interface: class and method queries, a per-class user-data word, the embedding host name,
// the socket-security flag, plug-in name mapping and the runtime-side log writer.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Runtime/Mono/MonoIncludes.h"

extern "C" {
bool mono_ostra_class_is_interface(MonoClass* klass);
bool mono_ostra_class_is_abstract(MonoClass* klass);
bool ostra_mono_method_is_generic(MonoMethod* method);
bool ostra_mono_method_is_inflated(MonoMethod* method);
bool mono_ostra_class_is_generic(MonoClass* klass);
bool mono_ostra_class_is_inflated(MonoClass* klass);

// Type definitions of the image from row 2 on whose name equals the name ignoring case. Stores
// matches while the array has room; returns the number found and lowers *capacity to it when
// fewer were found.
int mono_ostra_get_all_classes_with_name_case(MonoImage* image, const char* name, MonoClass** classes,
                                              int* capacity);

// The class user-data word lives in a side table, since the runtime's class structure has no
// room for it; it is 0 for a class never set and is cleared on every assembly reload.
uint32_t mono_class_get_userdata(MonoClass* klass);
void mono_class_set_userdata(MonoClass* klass, uint32_t word);
void mono_class_clear_all_userdata();

void mono_ostra_set_embeddinghostname(const char* name);
void mono_ostra_release_embeddinghostname();
MonoString* mono_ostra_get_embeddinghostname();
const char* mono_ostra_get_embeddinghostname_utf8();
bool mono_ostra_socket_security_enabled_get();
void mono_ostra_socket_security_enabled_set(bool enabled);

// Maps a native library name to the path to load, or null when there is no such plug-in.
typedef const char* (*MonoFindPluginCallback)(const char* libraryName);
void mono_set_find_plugin_callback(MonoFindPluginCallback callback);
MonoFindPluginCallback mono_get_find_plugin_callback();

void mono_ostra_write_to_ostra_log(MonoString* message);
void ostra_mono_exit(int status);

// The runtime's print and print-error text goes to this function (null: back to standard output
// and standard error). The engine installs none.
typedef int (*OstraMonoVprintfFunction)(const char* format, va_list args);
void mono_ostra_set_vprintf_func(OstraMonoVprintfFunction function);

// Clears the cached application context of the calling thread's managed thread; nothing on a
// thread the engine has not attached.
void mono_ostra_thread_clear_domain_fields();
}

// Runs the plug-in callback on every native library the image's code names (except "__Internal")
// and maps each found one to its path, so that the runtime loads the engine's plug-in file. Names
// the callback does not know stay with the runtime's own search.
void MapPluginLibrariesOfImage(MonoImage* image);

// The engine's plug-in search: "lib" + name + ".so" in each folder of LD_LIBRARY_PATH, in order.
// Returns the path of the first that exists, or null.
const char* FindOstraPluginPath(const char* libraryName);

// Registers the runtime-side internal calls ("System.IO.OstraLogWriter::WriteStringToOstraLog").
void RegisterRuntimeExtensionInternalCalls();
