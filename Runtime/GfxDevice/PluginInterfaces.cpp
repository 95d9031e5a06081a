/*
 * Keeps the process-wide registry in which native plug-ins find interfaces by GUID, and passes
 * device and render events on. Initialisation creates the map, fills the two function tables and
 * registers the graphics interface; cleanup deletes the map. A device event goes to an installed
 * hook or, without one, straight to the subscribed callbacks, and the renderer that plug-ins can
 * query changes as those callbacks are run.
 */
#include "Runtime/GfxDevice/PluginInterfaces.h"

#include <map>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

namespace
{
typedef std::map<OstraInterfaceGUID, IOstraInterface*> InterfaceMap;
// Null before initialisation and after cleanup, which the functions below use as their test. The
// map holds plain pointers, so deleting it does not delete the registered interfaces.
InterfaceMap* s_Registry = nullptr;
OstraInterfaces s_Interfaces = {nullptr, nullptr};
IOstraGraphics s_Graphics;
OstraGfxRenderer s_OstraGraphicsRenderer = 0;
PluginsRenderMarkerFunc s_RenderMarker = nullptr;
PluginsDeviceEventFunc s_DeviceEvent = nullptr;

IOstraInterface* GetInterfaceImpl(OstraInterfaceGUID guid)
{
    if (s_Registry == nullptr)
        return nullptr;
    InterfaceMap::const_iterator it = s_Registry->find(guid);
    return it == s_Registry->end() ? nullptr : it->second;
}

// A registration made while there is no registry is dropped without a report.
void RegisterInterfaceImpl(OstraInterfaceGUID guid, IOstraInterface* ptr)
{
    if (s_Registry)
        s_Registry->insert(std::make_pair(guid, ptr)); // the first registration stays
}

OstraGfxRenderer GetRendererImpl() { return s_OstraGraphicsRenderer; }

// Adapts the event-only plug-in callback to the array's int argument.
CallbackArray1<int>& DeviceEventArray() { return GlobalCallbacks::Get().graphicsDeviceEvent; }
} // namespace

OstraInterfaces& GetOstraInterfaces()
{
    if (s_Registry == nullptr)
        InitializePluginInterfaces();
    return s_Interfaces;
}

void InitializePluginInterfaces()
{
    // GetOstraInterfaces may have come here before the start-up entry does; a second map would
    // lose what was registered in between.
    if (s_Registry != nullptr)
        return;
    s_Registry = OSTRA_NEW(InterfaceMap, kMemPermanent)();
    s_Interfaces.GetInterface = GetInterfaceImpl;
    s_Interfaces.RegisterInterface = RegisterInterfaceImpl;
    s_Graphics.GetRenderer = GetRendererImpl;
    s_Graphics.RegisterDeviceEventCallback = RegisterDeviceEventCallbackImpl;
    s_Graphics.UnregisterDeviceEventCallback = UnregisterDeviceEventCallbackImpl;
    // Must follow the creation of the map, since RegisterInterfaceImpl ignores calls without one.
    RegisterInterfaceImpl(kOstraGraphicsInterfaceGUID, &s_Graphics);
}

namespace
{
void StaticInitializeRegistry(void*) { InitializePluginInterfaces(); }
void StaticCleanupRegistry(void*) { CleanupPluginInterfaces(); }
// Early, so that every later start-up entry and plug-in finds the registry.
RegisterRuntimeInitializeAndCleanup s_PluginInterfacesRegistration(StaticInitializeRegistry, StaticCleanupRegistry, -1);
} // namespace

void CleanupPluginInterfaces()
{
    if (s_Registry)
    {
        OSTRA_DELETE(s_Registry, kMemPermanent);
        s_Registry = nullptr;
    }
    // A later start-up in this process has no device until its own initialisation event: a plug-in
    // loaded before that must not be told the last run's renderer.
    s_OstraGraphicsRenderer = 0;
}

void RegisterDeviceEventCallbackImpl(IOstraGraphicsDeviceEventCallback callback)
{
    CallbackArray1<int>& array = DeviceEventArray();
    if (array.GetNumRegistered() >= kMaxCallback)
    {
        DebugStringToFile("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    array.Register((CallbackArray1<int>::FunctionType)callback);
}

void UnregisterDeviceEventCallbackImpl(IOstraGraphicsDeviceEventCallback callback)
{
    DeviceEventArray().Unregister((CallbackArray1<int>::FunctionType)callback);
}

OstraGfxRenderer GetPluginGraphicsRenderer() { return s_OstraGraphicsRenderer; }

void InvokeDeviceEventCallbacks(OstraGfxDeviceEventType eventType, OstraGfxRenderer renderer)
{
    // Recorded before the callbacks run, so one that asks for the renderer during event 0 sees the
    // new value. With renderer 2, event 0 stores 2, and the callbacks of event 1 still read 2
    // before it becomes 0.
    if (eventType == 0)
        s_OstraGraphicsRenderer = renderer;
    DeviceEventArray().Invoke(eventType);
    // After the shut-down event (whose callbacks may still ask) there is no device to report.
    if (eventType == 1)
        s_OstraGraphicsRenderer = 0;
}

void PluginsDeliverDeviceEvent(OstraGfxDeviceEventType eventType, OstraGfxRenderer currentRenderer, void* nativeDevice)
{
    // The hook replaces the direct path, so the renderer is then recorded only if the hook leads
    // to InvokeDeviceEventCallbacks. It takes renderer before event type, the reverse of this
    // function; both are ints, so a swap would still compile.
    if (s_DeviceEvent)
        s_DeviceEvent(nativeDevice, currentRenderer, eventType);
    else
        InvokeDeviceEventCallbacks(eventType, currentRenderer);
}

void SetPluginsDeviceEventFunc(PluginsDeviceEventFunc func) { s_DeviceEvent = func; }

void SetPluginsRenderMarkerFunc(PluginsRenderMarkerFunc func) { s_RenderMarker = func; }

void PluginsRenderMarker(int eventId)
{
    // Without a hook the event id is dropped.
    if (s_RenderMarker)
        s_RenderMarker(eventId);
}
