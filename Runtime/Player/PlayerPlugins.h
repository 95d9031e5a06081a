#pragma once
// Native plug-ins: shared libraries found by name on the library path, with optional entry points
// for loading, unloading, graphics-device events, render events and audio effects.
#include <string>

struct OstraAudioEffectDefinition;
struct IOstraInterfaces;

struct OstraPluginFunctions
{
    void (*setGraphicsDevice)(void* device, int renderer, int event); // "OstraSetGraphicsDevice"
    void (*renderEvent)(int eventId);                                 // "OstraRenderEvent"
    int (*getAudioEffectDefinitions)(OstraAudioEffectDefinition*** definitions); // "OstraGetAudioEffectDefinitions"
    void (*pluginLoad)(IOstraInterfaces* interfaces);                 // "OstraPluginLoad"
    void (*pluginUnload)();                                           // "OstraPluginUnload"
};

std::string FindPluginOnLibraryPath(const std::string& fileName);
std::string FindPluginExecutable(const char* name);
// The resolved path of the plug-in (owned by the path map, valid until UnloadAllPlugins); loads
// and registers the library when the path names a real file.
const char* FindAndLoadOstraPlugin(const char* name, void** handleOut);
void RegisterPlugin(void* handle, const OstraPluginFunctions& functions);
void PluginsSetGraphicsDevice(void* nativeDevice, int renderer, int event);
void PlayerPluginsRenderMarker(int eventId);
int PluginsGetCount();
int GetAudioEffectDefinitions(unsigned index, OstraAudioEffectDefinition*** definitions);
// Preloads each named plug-in, in order (the build settings' list).
void PluginsInitializePreloadedPlugins(const std::string* names, size_t count);
// Unloads every plug-in, closing each library as many times as the runtime opened it.
void UnloadAllPlugins();
int GetOstraGraphicsRenderer();

// The engine interface registry handed to OstraPluginLoad; the graphics device layer provides it.
typedef IOstraInterfaces* (*GetOstraInterfacesFunction)();
void SetOstraInterfacesFunction(GetOstraInterfacesFunction function);
