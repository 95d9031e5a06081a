#pragma once
// Interfaces that native plug-ins look up and register by 128-bit GUID, and the graphics interface
// through which they learn the renderer and subscribe to device events.
#include <cstdint>

struct OstraInterfaceGUID
{
    uint64_t high;
    uint64_t low;
    OstraInterfaceGUID(uint64_t h = 0, uint64_t l = 0) : high(h), low(l) {}
    static bool LessThan(const OstraInterfaceGUID& a, const OstraInterfaceGUID& b)
    {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
    bool operator<(const OstraInterfaceGUID& o) const { return LessThan(*this, o); }
    bool operator==(const OstraInterfaceGUID& o) const { return high == o.high && low == o.low; }
};

struct IOstraInterface
{
};

typedef int OstraGfxDeviceEventType; // 0 initialise, 1 shut down, ...
typedef int OstraGfxRenderer;
typedef void (*IOstraGraphicsDeviceEventCallback)(OstraGfxDeviceEventType eventType);

struct OstraInterfaces
{
    IOstraInterface* (*GetInterface)(OstraInterfaceGUID guid);
    void (*RegisterInterface)(OstraInterfaceGUID guid, IOstraInterface* ptr);
};

struct IOstraGraphics : IOstraInterface
{
    OstraGfxRenderer (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(IOstraGraphicsDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(IOstraGraphicsDeviceEventCallback callback);
};

const OstraInterfaceGUID kOstraGraphicsInterfaceGUID(0x7CBA0A9CA4DDB544ULL, 0x8C5AD4926EB17B11ULL);

OstraInterfaces& GetOstraInterfaces();
// Creates the registry and registers the graphics interface; the runtime start-up runs it once.
void InitializePluginInterfaces();
void CleanupPluginInterfaces();

void RegisterDeviceEventCallbackImpl(IOstraGraphicsDeviceEventCallback callback);
void UnregisterDeviceEventCallbackImpl(IOstraGraphicsDeviceEventCallback callback);
// The renderer the graphics interface reports (set by every device-initialisation event).
OstraGfxRenderer GetPluginGraphicsRenderer();
// Runs the callbacks plug-ins subscribed through the graphics interface; event 0 first records
// the renderer. The plug-in registry calls it for every device event it receives.
void InvokeDeviceEventCallbacks(OstraGfxDeviceEventType eventType, OstraGfxRenderer renderer);

// The device's one call for each of its events. It goes to the plug-in registry the player
// installs (which runs the subscribed callbacks and every loaded plug-in); without a registry
// only the subscribed callbacks run.
void PluginsDeliverDeviceEvent(OstraGfxDeviceEventType eventType, OstraGfxRenderer currentRenderer,
                               void* nativeDevice = nullptr);
typedef void (*PluginsDeviceEventFunc)(void* nativeDevice, int renderer, int eventType);
void SetPluginsDeviceEventFunc(PluginsDeviceEventFunc func);

// The plug-in registry installs the delivery of render events to the loaded plug-ins.
typedef void (*PluginsRenderMarkerFunc)(int eventId);
void SetPluginsRenderMarkerFunc(PluginsRenderMarkerFunc func);
void PluginsRenderMarker(int eventId);
