/* A native VR device plug-in: at load it registers the device "testhmd" through the engine's VR
 * interface. The device is always connected, tracks two eyes at (-1, 0, 0) and (1, 0, 0) (or at
 * minus and plus OSTRA_VR_TEST_PLUGIN_EYE_X), asks for two texture stages of separate eye textures
 * at the default size and the side-by-side mirror.
 * Every call and event is appended as one word to the file named by OSTRA_VR_TEST_PLUGIN_LOG. After
 * the device's second frame has rendered, each eye's middle and a texel near its top edge are read
 * back from the mirror on the screen and written as "pixels:EYE:R,G,B:R,G,B".
 * With OSTRA_VR_TEST_PLUGIN_DEVICE_TEXTURES set, the create entry hands back a GL texture of the
 * plug-in's own for every eye texture; the release entry then notes whether that texture is still
 * alive and its middle texel, "release:EYE:STAGE:alive:R,G,B" (or ":gone"), and deletes it. */
#include <dlfcn.h>
#include <stdint.h>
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

typedef void (*GenNames)(int count, unsigned* names);
typedef void (*DeleteNames)(int count, const unsigned* names);
typedef void (*BindName)(unsigned target, unsigned name);
typedef void (*TexStorage2D)(unsigned target, int levels, unsigned format, int width, int height);
typedef unsigned char (*IsTexture)(unsigned name);
typedef void (*FramebufferTexture2D)(unsigned target, unsigned attachment, unsigned textarget, unsigned texture, int level);

/* The plug-in's own eye textures, by stage and eye, with their sizes. */
static unsigned gTextures[4][2];
static int gTextureWidth[4][2], gTextureHeight[4][2];

static void* EngineGL(void)
{
    void* library = dlopen("libGLESv2.so", RTLD_NOW | RTLD_NOLOAD);
    return library != NULL ? library : dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_NOLOAD);
}

/* A texture of the plug-in's own, made with the engine's context current and the engine's binding
 * put back. */
static unsigned MakeTexture(int width, int height)
{
    void* library = EngineGL();
    if (library == NULL)
        return 0;
    GenNames genTextures = (GenNames)dlsym(library, "glGenTextures");
    BindName bindTexture = (BindName)dlsym(library, "glBindTexture");
    TexStorage2D texStorage = (TexStorage2D)dlsym(library, "glTexStorage2D");
    GetIntegerv getIntegerv = (GetIntegerv)dlsym(library, "glGetIntegerv");
    unsigned texture = 0;
    if (genTextures != NULL && bindTexture != NULL && texStorage != NULL && getIntegerv != NULL)
    {
        int bound = 0;
        getIntegerv(0x8069 /* GL_TEXTURE_BINDING_2D */, &bound);
        genTextures(1, &texture);
        bindTexture(0x0DE1 /* GL_TEXTURE_2D */, texture);
        texStorage(0x0DE1, 1, 0x8058 /* GL_RGBA8 */, width, height);
        bindTexture(0x0DE1, (unsigned)bound);
    }
    dlclose(library);
    return texture;
}

/* Notes whether the texture still lives and its middle texel, then deletes it. */
static void NoteAndDeleteTexture(int eye, int stage)
{
    const unsigned texture = gTextures[stage][eye];
    gTextures[stage][eye] = 0;
    void* library = EngineGL();
    if (library == NULL)
        return;
    IsTexture isTexture = (IsTexture)dlsym(library, "glIsTexture");
    GenNames genFramebuffers = (GenNames)dlsym(library, "glGenFramebuffers");
    DeleteNames deleteFramebuffers = (DeleteNames)dlsym(library, "glDeleteFramebuffers");
    DeleteNames deleteTextures = (DeleteNames)dlsym(library, "glDeleteTextures");
    BindName bindFramebuffer = (BindName)dlsym(library, "glBindFramebuffer");
    FramebufferTexture2D attach = (FramebufferTexture2D)dlsym(library, "glFramebufferTexture2D");
    GetIntegerv getIntegerv = (GetIntegerv)dlsym(library, "glGetIntegerv");
    ReadPixels readPixels = (ReadPixels)dlsym(library, "glReadPixels");
    if (isTexture == NULL || genFramebuffers == NULL || deleteFramebuffers == NULL || deleteTextures == NULL ||
        bindFramebuffer == NULL || attach == NULL || getIntegerv == NULL || readPixels == NULL)
    {
        Note("release:%d:%d:no-gl ", eye, stage, 0);
        dlclose(library);
        return;
    }
    if (!isTexture(texture))
    {
        Note("release:%d:%d:gone ", eye, stage, 0);
        dlclose(library);
        return;
    }
    unsigned char texel[4] = {0, 0, 0, 0};
    int readFramebuffer = 0, packBuffer = 0;
    getIntegerv(0x8CAA /* GL_READ_FRAMEBUFFER_BINDING */, &readFramebuffer);
    getIntegerv(0x88ED /* GL_PIXEL_PACK_BUFFER_BINDING */, &packBuffer);
    if (packBuffer == 0)
    {
        unsigned framebuffer = 0;
        genFramebuffers(1, &framebuffer);
        bindFramebuffer(0x8CA8 /* GL_READ_FRAMEBUFFER */, framebuffer);
        attach(0x8CA8, 0x8CE0 /* GL_COLOR_ATTACHMENT0 */, 0x0DE1, texture, 0);
        readPixels(gTextureWidth[stage][eye] / 2, gTextureHeight[stage][eye] / 2, 1, 1, 0x1908 /* GL_RGBA */,
                   0x1401 /* GL_UNSIGNED_BYTE */, texel);
        bindFramebuffer(0x8CA8, (unsigned)readFramebuffer);
        deleteFramebuffers(1, &framebuffer);
    }
    deleteTextures(1, &texture);
    Note("release:%d:%d:alive:", eye, stage, 0);
    Note("%d,%d,%d ", texel[0], texel[1], texel[2]);
    dlclose(library);
}

static uint8_t CreateEyeTexture(int eye, int stage, int format, void* native, int width, int height, int samples, int flag,
                                int reserved, void** deviceTexture)
{
    (void)format;
    (void)samples;
    (void)flag;
    (void)reserved;
    Note("create:%d:%d:", eye, stage, 0);
    Note("%dx%d ", width, height, 0);
    if (getenv("OSTRA_VR_TEST_PLUGIN_DEVICE_TEXTURES") == NULL || native == NULL || deviceTexture == NULL || eye < 0 ||
        eye > 1 || stage < 0 || stage > 3)
        return 0;
    const unsigned texture = MakeTexture(width, height);
    if (texture == 0)
        return 0;
    gTextures[stage][eye] = texture;
    gTextureWidth[stage][eye] = width;
    gTextureHeight[stage][eye] = height;
    *deviceTexture = (void*)(uintptr_t)texture;
    return 1;
}

static void ReleaseEyeTexture(int eye, int stage)
{
    if (eye >= 0 && eye < 2 && stage >= 0 && stage < 4 && gTextures[stage][eye] != 0)
        NoteAndDeleteTexture(eye, stage);
    else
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
