#pragma once
// The table of loaded dynamic libraries. This platform loads no library through it (native
// plug-ins have their own manager), so every request answers with what the table holds: nothing.
#include <string>

void* LoadDynamicLibrary(const std::string& path);
void* GetLoadedLibrary(const std::string& path);
void* LookupSymbol(void* handle, const char* name);
void* LoadAndLookupSymbol(const std::string& path, const char* name);
// Pairs of (symbol name, address of a function-pointer variable), ended by a null name. False at
// the first symbol that is not found.
bool LoadAndLookupSymbols(const char* path, ...);
void UnloadDynamicLibrary(void* handle);
void UnloadDynamicLibrary(const std::string& path);
std::string GetPathWithPlatformSpecificDllExtension(const std::string& path);
