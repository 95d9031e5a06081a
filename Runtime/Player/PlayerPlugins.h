#pragma once
// Native plug-ins: shared libraries found by name on the library path, with optional entry points
// for loading, unloading, graphics-device events, render events and audio effects.
#include <cstddef>
#include <string>

struct OstraAudioEffectDefinition;
struct OstraInterfaces;

struct OstraPluginFunctions
{
    void (*setGraphicsDevice)(void* device, int renderer, int event); // "OstraSetGraphicsDevice"
    void (*renderEvent)(int eventId);                                 // "OstraRenderEvent"
    int (*getAudioEffectDefinitions)(OstraAudioEffectDefinition*** definitions); // "OstraGetAudioEffectDefinitions"
    void (*pluginLoad)(OstraInterfaces* interfaces);                  // "OstraPluginLoad"
    void (*pluginUnload)();                                           // "OstraPluginUnload"
};

std::string FindPluginOnLibraryPath(const std::string& fileName);
std::string FindPluginExecutable(const char* name);
// The resolved path of the plug-in (owned by the path map, valid until UnloadAllPlugins); loads
// and registers the library when the path names a real file.
const char* FindAndLoadOstraPlugin(const char* name, void** handleOut);
void RegisterPlugin(void* handle, const OstraPluginFunctions& functions);
// Every graphics-device event: the callbacks subscribed through the graphics interface, then each
// plug-in's device entry, in load order. The device reaches it through PluginsDeliverDeviceEvent.
void PluginsSetGraphicsDevice(void* nativeDevice, int renderer, int event);
// A script's plug-in event: each plug-in's render entry between the real device's plug-in
// render brackets. The device reaches it through PluginsRenderMarker.
void PlayerPluginsRenderMarker(int eventId);
int PluginsGetCount();
int GetAudioEffectDefinitions(unsigned index, OstraAudioEffectDefinition*** definitions);
// Preloads each named plug-in, in order.
void PluginsInitializePreloadedPlugins(const std::string* names, size_t count);
// The build settings' preloaded plug-ins; runs once the settings are loaded.
void PluginsInitializePreloadedPlugins();
// What the scripting runtime's native-import lookup uses: the plug-in's path, loading and
// registering it on the way; null when no plug-in of that name is found.
const char* FindPluginForScripting(const char* libraryName);
// Unloads every plug-in, closing each library as many times as the runtime opened it.
void UnloadAllPlugins();
int GetOstraGraphicsRenderer();
