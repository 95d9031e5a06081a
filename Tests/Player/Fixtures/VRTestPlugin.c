/* A native VR device plug-in: at load it registers the device "testhmd" through the engine's VR
 * interface. The device is always connected, tracks two eyes at (-1, 0, 0) and (1, 0, 0), asks for
 * two texture stages of separate eye textures at the default size and the side-by-side mirror.
 * Every call and event is appended as one word to the file named by OSTRA_VR_TEST_PLUGIN_LOG. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Runtime/VR/VRDefinitions.h"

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

static void Note(const char* format, int a, int b, int c)
{
    const char* path = getenv("OSTRA_VR_TEST_PLUGIN_LOG");
    if (path == NULL)
        return;
    FILE* file = fopen(path, "a");
    if (file == NULL)
        return;
    fprintf(file, format, a, b, c);
    fclose(file);
}

static void OnEvent(int event, uint32_t value)
{
    Note("event:%d:%d ", event, (int)value, 0);
}

static void OnGfxEvent(int event, uint32_t value)
{
    Note("gfx:%d:%d ", event, (int)value, 0);
}

static uint8_t TrackedNode(int index, OstraVRTrackedNode* node)
{
    if (index > 1)
        return 0;
    strcpy(node->name, index == 0 ? "HMD1_LeftEye" : "HMD1_RightEye");
    node->position[0] = index == 0 ? -1.0f : 1.0f;
    node->position[1] = 0.0f;
    node->position[2] = 0.0f;
    node->rotation[0] = node->rotation[1] = node->rotation[2] = 0.0f;
    node->rotation[3] = 1.0f;
    return 1;
}

static uint8_t CreateEyeTexture(int eye, int stage, int format, void* native, int width, int height, int samples, int flag,
                                int reserved, void** deviceTexture)
{
    (void)format;
    (void)native;
    (void)samples;
    (void)flag;
    (void)reserved;
    (void)deviceTexture;
    Note("create:%d:%d:", eye, stage, 0);
    Note("%dx%d ", width, height, 0);
    return 0;
}

static void ReleaseEyeTexture(int eye, int stage)
{
    Note("release:%d:%d ", eye, stage, 0);
}

static uint8_t Initialize(OstraVRDeviceSpecificConfiguration* configuration)
{
    Note("initialize ", 0, 0, 0);
    strcpy(configuration->deviceModel, "Test HMD 1");
    configuration->tracking = 1;
    configuration->perEyeProjection = 1;
    configuration->eyeTextures.layoutFlags = kOstraVRTextureLayoutSeparate;
    configuration->eyeTextures.textureCount = 2;
    configuration->blitMode = kOstraVRBlitBothEyes;
    configuration->eventEntry = &OnEvent;
    configuration->gfxThreadEventEntry = &OnGfxEvent;
    configuration->trackedNodeEntry = &TrackedNode;
    configuration->createEyeTextureEntry = &CreateEyeTexture;
    configuration->releaseEyeTextureEntry = &ReleaseEyeTexture;
    return 1;
}

static uint8_t Connected(void)
{
    return 1;
}

EXPORT void OstraPluginLoad(Interfaces* interfaces)
{
    if (interfaces == NULL || interfaces->GetInterface == NULL)
        return;
    const uint32_t words[4] = {OSTRA_VR_INTERFACE_WORDS};
    Guid guid;
    memcpy(&guid, words, sizeof(guid));
    IOstraVR* vr = (IOstraVR*)interfaces->GetInterface(guid);
    if (vr == NULL)
    {
        Note("load:no-vr ", 0, 0, 0);
        return;
    }
    OstraVRDeviceDefinition definition;
    memset(&definition, 0, sizeof(definition));
    strcpy(definition.deviceName, "testhmd");
    strcpy(definition.displayName, "Test HMD");
    definition.initialize = &Initialize;
    definition.connected = &Connected;
    Note("load ", 0, 0, 0);
    vr->RegisterVRDevice(definition);
}

EXPORT void OstraPluginUnload(void)
{
    Note("unload ", 0, 0, 0);
}
