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
// Delivers a device event to the subscribed plug-ins; event 0 first records the current renderer.
void PluginsDeliverDeviceEvent(OstraGfxDeviceEventType eventType, OstraGfxRenderer currentRenderer);

// The plug-in loader installs the delivery of render events to the loaded plug-ins.
typedef void (*PluginsRenderMarkerFunc)(int eventId);
void SetPluginsRenderMarkerFunc(PluginsRenderMarkerFunc func);
void PluginsRenderMarker(int eventId);
