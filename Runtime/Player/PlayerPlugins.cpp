#include "Runtime/Player/PlayerPlugins.h"

#include <dlfcn.h>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"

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

int gOstraGraphicsRenderer = 0;
GetOstraInterfacesFunction gGetOstraInterfaces = nullptr;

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
    functions.pluginLoad = LookUp<void (*)(IOstraInterfaces*)>(handle, "OstraPluginLoad");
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
            functions.pluginLoad(gGetOstraInterfaces != nullptr ? gGetOstraInterfaces() : nullptr);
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
    if (event == 0)
        gOstraGraphicsRenderer = renderer;
    GlobalCallbacks::Get().graphicsDeviceEvent.Invoke(event);
    for (const Plugin& plugin : Registry().plugins)
        if (plugin.functions.setGraphicsDevice != nullptr)
            plugin.functions.setGraphicsDevice(nativeDevice, renderer, event);
}

void PlayerPluginsRenderMarker(int eventId)
{
    if (GetPlayerGfxDevicePtr() == nullptr)
        return;
    // The device's before/after plug-in render brackets join with the graphics device layer.
    for (const Plugin& plugin : Registry().plugins)
        if (plugin.functions.renderEvent != nullptr)
            plugin.functions.renderEvent(eventId);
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
    return gOstraGraphicsRenderer;
}

void SetOstraInterfacesFunction(GetOstraInterfacesFunction function)
{
    gGetOstraInterfaces = function;
}
