/* A native plug-in that writes down everything the engine hands it: the interfaces table at load,
 * the renderer its graphics interface reports, device events through its own entry and through
 * the callback it subscribes, render events, and the unload. The record is one line of
 * space-separated words, read back with RecordingPluginLog (and appended to the file named by
 * OSTRA_RECORDING_PLUGIN_LOG at unload, for runs in another process). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct
{
    uint64_t high;
    uint64_t low;
} Guid;

typedef struct
{
    void* (*GetInterface)(Guid guid);
    void (*RegisterInterface)(Guid guid, void* ptr);
} Interfaces;

typedef void (*DeviceEventCallback)(int eventType);

typedef struct
{
    int (*GetRenderer)(void);
    void (*RegisterDeviceEventCallback)(DeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(DeviceEventCallback callback);
} Graphics;

static char gLog[8192];
static Graphics* gGraphics = NULL;
static int gRenderEvents = 0;

static void Note(const char* format, int a, int b)
{
    size_t used = strlen(gLog);
    if (used + 64 < sizeof(gLog))
        snprintf(gLog + used, sizeof(gLog) - used, format, a, b);
}

static void OnDeviceEvent(int eventType)
{
    Note("callback:%d:%d ", eventType, gGraphics != NULL ? gGraphics->GetRenderer() : -1);
}

EXPORT void OstraPluginLoad(Interfaces* interfaces)
{
    if (interfaces == NULL || interfaces->GetInterface == NULL)
    {
        Note("load:no-interfaces ", 0, 0);
        return;
    }
    const Guid graphicsGuid = {0x7CBA0A9CA4DDB544ULL, 0x8C5AD4926EB17B11ULL};
    gGraphics = (Graphics*)interfaces->GetInterface(graphicsGuid);
    if (gGraphics == NULL)
    {
        Note("load:no-graphics ", 0, 0);
        return;
    }
    Note("load:%d ", gGraphics->GetRenderer(), 0);
    gGraphics->RegisterDeviceEventCallback(&OnDeviceEvent);
}

EXPORT void OstraSetGraphicsDevice(void* device, int renderer, int eventType)
{
    (void)device;
    Note("device:%d:%d ", eventType, renderer);
}

EXPORT void OstraRenderEvent(int eventId)
{
    ++gRenderEvents;
    Note("render:%d ", eventId, 0);
}

EXPORT void OstraPluginUnload(void)
{
    if (gGraphics != NULL)
        gGraphics->UnregisterDeviceEventCallback(&OnDeviceEvent);
    gGraphics = NULL;
    Note("unload ", 0, 0);
    const char* path = getenv("OSTRA_RECORDING_PLUGIN_LOG");
    if (path != NULL)
    {
        FILE* file = fopen(path, "a");
        if (file != NULL)
        {
            fputs(gLog, file);
            fputc('\n', file);
            fclose(file);
        }
    }
}

EXPORT const char* RecordingPluginLog(void)
{
    return gLog;
}

EXPORT int RecordingPluginRenderEvents(void)
{
    return gRenderEvents;
}

/* What scripts call through a native import. */
EXPORT int RecordingPluginAdd(int a, int b)
{
    Note("add:%d:%d ", a, b);
    return a + b;
}
