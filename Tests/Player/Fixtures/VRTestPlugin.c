/* A native VR device plug-in: at load it registers the device "testhmd" through the engine's VR
 * interface. The device is always connected, tracks two eyes at (-1, 0, 0) and (1, 0, 0) (or at
 * minus and plus OSTRA_VR_TEST_PLUGIN_EYE_X), asks for two texture stages of separate eye textures
 * at the default size and the side-by-side mirror.
 * Every call and event is appended as one word to the file named by OSTRA_VR_TEST_PLUGIN_LOG. After
 * the device's second frame has rendered, each eye's middle and a texel near its top edge are read
 * back from the mirror on the screen and written as "pixels:EYE:R,G,B:R,G,B". */
#include <dlfcn.h>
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

typedef void (*GetIntegerv)(unsigned pname, int* data);
typedef void (*ReadPixels)(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);
typedef unsigned (*GetError)(void);

static uint32_t gGfxFrame;

/* Reads two texels of each eye from the desktop mirror, which holds the frame's eye textures side
 * by side on the 1280 x 720 screen, without touching the engine's GL state: the engine's GL library
 * is the one opened here, so its current context answers. */
static void NoteEyeTexels(void)
{
    void* library = dlopen("libGLESv2.so", RTLD_NOW | RTLD_NOLOAD);
    if (library == NULL)
        library = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (library == NULL)
    {
        Note("pixels:no-gl ", 0, 0, 0);
        return;
    }
    GetIntegerv getIntegerv = (GetIntegerv)dlsym(library, "glGetIntegerv");
    ReadPixels readPixels = (ReadPixels)dlsym(library, "glReadPixels");
    GetError getError = (GetError)dlsym(library, "glGetError");
    if (getIntegerv != NULL && readPixels != NULL && getError != NULL)
    {
        int readFramebuffer = -1, packBuffer = -1;
        getIntegerv(0x8CAA /* GL_READ_FRAMEBUFFER_BINDING */, &readFramebuffer);
        getIntegerv(0x88ED /* GL_PIXEL_PACK_BUFFER_BINDING */, &packBuffer);
        for (int eye = 0; eye < 2; ++eye)
        {
            unsigned char middle[4] = {0, 0, 0, 0}, top[4] = {0, 0, 0, 0};
            if (readFramebuffer != 0 || packBuffer != 0)
            {
                Note("pixels:%d:not-the-screen ", eye, 0, 0);
                continue;
            }
            readPixels(360 + 640 * eye, 400, 1, 1, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, middle);
            readPixels(320 + 640 * eye, 716, 1, 1, 0x1908, 0x1401, top);
            if (getError() != 0)
                Note("pixels:%d:gl-error ", eye, 0, 0);
            else
            {
                Note("pixels:%d:%d,", eye, middle[0], 0);
                Note("%d,%d:", middle[1], middle[2], 0);
                Note("%d,%d,%d ", top[0], top[1], top[2]);
            }
        }
    }
    dlclose(library);
}

static void OnGfxEvent(int event, uint32_t value)
{
    Note("gfx:%d:%d ", event, (int)value, 0);
    if (event == 0)
        gGfxFrame = value;
    else if (event == 2 && gGfxFrame == 1)
        NoteEyeTexels();
}

static float EyeX(void)
{
    const char* text = getenv("OSTRA_VR_TEST_PLUGIN_EYE_X");
    return text != NULL ? (float)atof(text) : 1.0f;
}

static uint8_t TrackedNode(int index, OstraVRTrackedNode* node)
{
    if (index > 1)
        return 0;
    strcpy(node->name, index == 0 ? "HMD1_LeftEye" : "HMD1_RightEye");
    node->position[0] = index == 0 ? -EyeX() : EyeX();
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
