#include "Runtime/Player/PlayerPlugins.h"

#include <dlfcn.h>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Mono/MonoExtensions.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/Settings/BuildSettings.h"

namespace
{
struct Plugin
{
    void* handle;
    int openCount; // dlopen calls made for this handle by the runtime
    OstraPluginFunctions functions;
};

struct PluginRegistry
{
    std::mutex pathLock;
    std::map<std::string, std::string> pathNames;
    std::vector<Plugin> plugins;
};

PluginRegistry& Registry()
{
    static PluginRegistry registry;
    return registry;
}


// Takes the device's thread ownership for a plug-in call unless this thread has it already.
class AutoGfxDeviceAcquireThreadOwnership
{
public:
    AutoGfxDeviceAcquireThreadOwnership() : m_Device(GetPlayerGfxDevicePtr()), m_Acquired(false)
    {
        if (m_Device != nullptr && !m_Device->IsRealGfxDeviceThreadOwner())
        {
            m_Device->AcquireThreadOwnership();
            m_Acquired = true;
        }
    }
    ~AutoGfxDeviceAcquireThreadOwnership()
    {
        if (m_Acquired)
            m_Device->ReleaseThreadOwnership();
    }

private:
    PlayerGfxDevice* m_Device;
    bool m_Acquired;
};

Plugin* FindPlugin(void* handle)
{
    for (Plugin& plugin : Registry().plugins)
        if (plugin.handle == handle)
            return &plugin;
    return nullptr;
}

template<class F>
F LookUp(void* handle, const char* name)
{
    return reinterpret_cast<F>(dlsym(handle, name));
}
} // namespace

std::string FindPluginOnLibraryPath(const std::string& fileName)
{
    const char* libraryPath = std::getenv("LD_LIBRARY_PATH");
    if (libraryPath == nullptr)
    {
        printf_console("ERROR: Unable to find plugin on LD_LIBRARY_PATH\n");
        return std::string();
    }
    // Empty entries are skipped: they would name the current folder. A single entry is tested
    // like every other, so that a missing file is not reported as found.
    const std::string value(libraryPath);
    std::string last;
    size_t start = 0;
    while (start <= value.size())
    {
        size_t end = value.find(':', start);
        if (end == std::string::npos)
            end = value.size();
        const std::string entry = value.substr(start, end - start);
        if (!entry.empty())
        {
            last = AppendPathName(entry, fileName);
            if (IsFileCreated(last))
                return last;
        }
        start = end + 1;
    }
    return last;
}

std::string FindPluginExecutable(const char* name)
{
    const std::string fileName =
        AppendPathNameExtension("lib" + GetLastPathNameComponent(std::string(name != nullptr ? name : "")), "so");
    const std::string path = FindPluginOnLibraryPath(fileName);
    if (path.empty())
        return path;
    if (!IsFileCreated(path))
    {
        printf_console("ERROR: File does not exist %s\n", path.c_str());
        return std::string();
    }
    return path;
}

const char* FindAndLoadOstraPlugin(const char* name, void** handleOut)
{
    PluginRegistry& registry = Registry();
    const std::string key(name != nullptr ? name : "");
    const std::string* path;
    {
        std::lock_guard<std::mutex> guard(registry.pathLock);
        std::map<std::string, std::string>::iterator found = registry.pathNames.find(key);
        if (found == registry.pathNames.end())
            found = registry.pathNames.insert(std::make_pair(key, FindPluginExecutable(key.c_str()))).first;
        path = &found->second;
    }
    if (path->empty() || *path == key)
        return path->c_str();

    void* handle = dlopen(path->c_str(), RTLD_NOW);
    if (handle == nullptr)
    {
        const char* error = dlerror();
        DebugStringToFile(Format("Couldn't open %s, error: %s", path->c_str(), error != nullptr ? error : ""), 0,
                          __FILE__, 125, 1);
        return path->c_str();
    }
    OstraPluginFunctions functions;
    functions.setGraphicsDevice = LookUp<void (*)(void*, int, int)>(handle, "OstraSetGraphicsDevice");
    functions.renderEvent = LookUp<void (*)(int)>(handle, "OstraRenderEvent");
    functions.getAudioEffectDefinitions =
        LookUp<int (*)(OstraAudioEffectDefinition***)>(handle, "OstraGetAudioEffectDefinitions");
    functions.pluginLoad = LookUp<void (*)(OstraInterfaces*)>(handle, "OstraPluginLoad");
    functions.pluginUnload = LookUp<void (*)()>(handle, "OstraPluginUnload");
    if (Plugin* known = FindPlugin(handle))
        ++known->openCount;
    RegisterPlugin(handle, functions);
    if (handleOut != nullptr)
        *handleOut = handle;
    return path->c_str();
}

void RegisterPlugin(void* handle, const OstraPluginFunctions& functions)
{
    PluginRegistry& registry = Registry();
    if (FindPlugin(handle) != nullptr)
        return;
    Plugin plugin;
    plugin.handle = handle;
    plugin.openCount = 1;
    plugin.functions = functions;
    registry.plugins.push_back(plugin);

    PlayerGfxDevice* device = GetPlayerGfxDevicePtr();
    if (functions.pluginLoad != nullptr)
    {
        {
            AutoGfxDeviceAcquireThreadOwnership ownership;
            functions.pluginLoad(&GetOstraInterfaces());
        }
        // The plug-in's own GL calls leave the device's cached state stale.
        if (device != nullptr)
        {
            const int renderer = device->GetRenderer();
            if (renderer == 8 || renderer == 11 || renderer == 17)
                device->InvalidateState();
        }
    }
    if (device != nullptr && functions.setGraphicsDevice != nullptr)
    {
        AutoGfxDeviceAcquireThreadOwnership ownership;
        functions.setGraphicsDevice(device->GetNativeGfxDevice(), device->GetRenderer(), 0);
    }
}

void PluginsSetGraphicsDevice(void* nativeDevice, int renderer, int event)
{
    InvokeDeviceEventCallbacks(event, renderer);
    for (const Plugin& plugin : Registry().plugins)
        if (plugin.functions.setGraphicsDevice != nullptr)
            plugin.functions.setGraphicsDevice(nativeDevice, renderer, event);
}

void PlayerPluginsRenderMarker(int eventId)
{
    if (!IsGfxDevice())
        return;
    // Runs where the real device is driven (the render thread when there is one).
    GfxDevice& device = GetRealGfxDevice();
    for (const Plugin& plugin : Registry().plugins)
    {
        if (plugin.functions.renderEvent == nullptr)
            continue;
        device.BeforePluginRender();
        plugin.functions.renderEvent(eventId);
        device.AfterPluginRender();
    }
}

int PluginsGetCount()
{
    return (int)Registry().plugins.size();
}

int GetAudioEffectDefinitions(unsigned index, OstraAudioEffectDefinition*** definitions)
{
    const std::vector<Plugin>& plugins = Registry().plugins;
    if (index < plugins.size() && plugins[index].functions.getAudioEffectDefinitions != nullptr)
        return plugins[index].functions.getAudioEffectDefinitions(definitions);
    return 0;
}

void PluginsInitializePreloadedPlugins(const std::string* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        FindAndLoadOstraPlugin(names[i].c_str(), nullptr);
        PluginsSetGraphicsDevice(nullptr, 4, 0);
    }
}

void PluginsInitializePreloadedPlugins()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr)
        return;
    std::vector<std::string> names;
    for (const core::string& name : settings->GetPreloadedPlugins())
        names.push_back(std::string(name.data(), name.size()));
    PluginsInitializePreloadedPlugins(names.data(), names.size());
}

const char* FindPluginForScripting(const char* libraryName)
{
    const char* path = FindAndLoadOstraPlugin(libraryName, nullptr);
    return path != nullptr && *path != '\0' ? path : nullptr;
}

void UnloadAllPlugins()
{
    PluginRegistry& registry = Registry();
    for (const Plugin& plugin : registry.plugins)
    {
        if (plugin.functions.pluginUnload != nullptr)
            plugin.functions.pluginUnload();
        for (int i = 0; i < plugin.openCount; ++i)
            dlclose(plugin.handle);
    }
    // Release the storage too: it comes from the engine's memory manager, which goes before exit.
    std::vector<Plugin>().swap(registry.plugins);
    std::lock_guard<std::mutex> guard(registry.pathLock);
    registry.pathNames.clear();
}

int GetOstraGraphicsRenderer()
{
    return GetPluginGraphicsRenderer();
}

namespace
{
void PluginsInitializePreloadedPluginsCallback()
{
    PluginsInitializePreloadedPlugins();
}

// The device, the scripting runtime and the settings reach the registry through these from the
// runtime's start-up on.
void InstallPluginRegistry(void*)
{
    SetPluginsDeviceEventFunc(&PluginsSetGraphicsDevice);
    SetPluginsRenderMarkerFunc(&PlayerPluginsRenderMarker);
    mono_set_find_plugin_callback(&FindPluginForScripting);
    GlobalCallbacks::Get().initializedEngineNoGraphics.Register(&PluginsInitializePreloadedPluginsCallback);
}

void UninstallPluginRegistry(void*)
{
    GlobalCallbacks::Get().initializedEngineNoGraphics.Unregister(&PluginsInitializePreloadedPluginsCallback);
    if (mono_get_find_plugin_callback() == &FindPluginForScripting)
        mono_set_find_plugin_callback(nullptr);
    SetPluginsRenderMarkerFunc(nullptr);
    SetPluginsDeviceEventFunc(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_PluginRegistryInstallation(InstallPluginRegistry, UninstallPluginRegistry, 0);
} // namespace
