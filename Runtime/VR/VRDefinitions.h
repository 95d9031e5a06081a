#pragma once
// The records VR device plug-ins exchange with the engine: a device's definition, the configuration
// its initialize entry fills, the eye texture part of it, the tracked node record and the events the
// engine sends. Plug-ins are built against these layouts: on the ARMv7 player every offset is fixed
// (pointers are 4 bytes there); other builds keep the field order with their own pointer size.
// Plain C, so C plug-ins include it too.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum OstraVREyeTextureLayoutFlags
{
    kOstraVRTextureLayoutNone = 0,
    kOstraVRTextureLayoutSeparate = 1,
    kOstraVRTextureLayoutDoubleWide = 2,
    kOstraVRTextureLayoutArray = 4
} OstraVREyeTextureLayoutFlags;

typedef enum OstraVRBlitMode
{
    kOstraVRBlitNone = 0,
    kOstraVRBlitLeftEye = 1,
    kOstraVRBlitRightEye = 2,
    kOstraVRBlitBothEyes = 3
} OstraVRBlitMode;

// Main-thread events, passed to the configuration's event entry.
typedef enum OstraVREventType
{
    kOstraVREventUpdate = 0,
    kOstraVREventFixedUpdate = 1,
    kOstraVREventBeforeRendering = 2,
    kOstraVREventRenderViewportScale = 3,
    kOstraVREventFrameCount = 4,
    kOstraVREventPreCull = 5,
    kOstraVREventAfterRendering = 6,
    kOstraVREventPostPresent = 7,
    kOstraVREventStartRendering = 8,
    kOstraVREventStopRendering = 9,
    kOstraVREventRenderScale = 10,
    kOstraVREventShowDeviceView = 11,
    kOstraVREventRecenter = 12,
    kOstraVREventDestroyed = 13
} OstraVREventType;

// Render-thread events, sent through the graphics device to the graphics-thread event entry.
typedef enum OstraVREventGfxThreadType
{
    kOstraVRGfxEventBeforeRendering = 0,
    kOstraVRGfxEventEndEye = 1,
    kOstraVRGfxEventAfterRendering = 2,
    kOstraVRGfxEventPostPresent = 3,
    kOstraVRGfxEventStartRendering = 4,
    kOstraVRGfxEventStopRendering = 5,
    kOstraVRGfxEventPause = 6,
    kOstraVRGfxEventRenderViewportScale = 7,
    kOstraVRGfxEventFrameCount = 8,
    kOstraVRGfxEventDestroyed = 9
} OstraVREventGfxThreadType;

typedef struct OstraVREyeTextureConfiguration
{
    uint32_t layoutFlags;        // OstraVREyeTextureLayoutFlags
    uint8_t separateTextures;    // render into engine textures even when the layouts match
    uint8_t padding0[3];
    int32_t width;               // one eye; 0: half the screen width
    int32_t height;              // 0: the screen height
    int32_t textureCount;        // device texture stages
    uint8_t upright;             // no inverted projection
    uint8_t padding1[3];
    int32_t colorFormat;         // render texture format
} OstraVREyeTextureConfiguration;

typedef struct OstraVRTrackedNode
{
    char name[64];
    float position[3];
    float rotation[4]; // x, y, z, w
} OstraVRTrackedNode;

struct OstraVRDeviceSpecificConfiguration;
typedef void (*OstraVREventFunc)(int eventType, uint32_t value);
typedef uint8_t (*OstraVRTrackedNodeFunc)(int index, OstraVRTrackedNode* node);
typedef void (*OstraVRRefreshConfigurationFunc)(struct OstraVRDeviceSpecificConfiguration* configuration);
typedef uint8_t (*OstraVRCreateEyeTextureFunc)(int eye, int stage, int format, void* native, int width, int height,
                                               int samples, int flag, int reserved, void** deviceTexture);
typedef void (*OstraVRReleaseEyeTextureFunc)(int eye, int stage);
typedef uint8_t (*OstraVRProjectionFunc)(int eye, float nearPlane, float farPlane, float* matrix16);
typedef uint8_t (*OstraVRBoolFunc)(void);
typedef void (*OstraVRVoidFunc)(void);
typedef void (*OstraVROcclusionMeshFunc)(int eye, const float** vertices, const int** indices, int* indexCount);
typedef void (*OstraVREyeFunc)(int eye);
typedef uint8_t (*OstraVRSetCompositorLayerFunc)(void* texture, const float* position3, const float* scale3);
typedef uint8_t (*OstraVRShouldRestartFunc)(uint8_t connectedBefore);

typedef struct OstraVRDeviceSpecificConfiguration
{
    char deviceModel[64];
    float fieldOfView;
    float aspect;
    uint8_t reserved0[16];
    float deviceViewRect[4]; // x, y, width, height
    float refreshRate;
    OstraVREyeTextureConfiguration eyeTextures;
    int32_t blitMode;        // OstraVRBlitMode
    uint8_t disableVSync;
    uint8_t padding0[3];
    int32_t gpuSyncMode;     // 0 none, 1 wait after rendering, 2 fence after present
    uint8_t reserved1[4];
    uint8_t perEyeProjection;
    uint8_t invertEyeOffset;
    uint8_t tracking;
    uint8_t overrideFieldOfView;
    uint8_t overrideAspect;
    uint8_t overrideStereoSeparation;
    uint8_t reserved2;
    uint8_t customDeviceView;
    float gpuTimeLastFrame;
    void* nativePtr;
    OstraVREventFunc eventEntry;
    OstraVREventFunc gfxThreadEventEntry;
    OstraVRTrackedNodeFunc trackedNodeEntry;
    OstraVRRefreshConfigurationFunc refreshConfigurationEntry;
    OstraVRCreateEyeTextureFunc createEyeTextureEntry;
    OstraVRReleaseEyeTextureFunc releaseEyeTextureEntry;
    OstraVRProjectionFunc projectionEntry;
    OstraVRBoolFunc lostFocusEntry;
    OstraVRBoolFunc shouldQuitEntry;
    OstraVRVoidFunc focusLostEntry;
    OstraVROcclusionMeshFunc occlusionMeshEntry;
    OstraVREyeFunc beforeOcclusionMeshEntry;
    OstraVRSetCompositorLayerFunc setCompositorLayerEntry;
    OstraVRVoidFunc resetCompositorLayerEntry;
    OstraVRShouldRestartFunc shouldRestartEntry;
} OstraVRDeviceSpecificConfiguration;

typedef uint8_t (*OstraVRInitializeFunc)(OstraVRDeviceSpecificConfiguration* configuration);
typedef int (*OstraVRIntFunc)(void);
typedef const uint8_t* (*OstraVRAudioDeviceFunc)(void); // 16 bytes or null

typedef struct OstraVRDeviceDefinition
{
    char deviceName[64];
    char displayName[64];
    uint8_t reserved[132];
    uint8_t flag;
    uint8_t disableBackBufferMSAA;
    uint8_t stereoscopicBackBuffer;
    uint8_t padding;
    OstraVRInitializeFunc initialize;
    OstraVRBoolFunc connected;
    OstraVRIntFunc adapter;
    OstraVRAudioDeviceFunc audioOutput;
    OstraVRAudioDeviceFunc audioInput;
} OstraVRDeviceDefinition;

// The VR plug-in interface, found in the plug-in interface registry under kOstraVRInterfaceGUID.
typedef struct IOstraVR
{
    void (*RegisterVRDevice)(OstraVRDeviceDefinition definition);
    void (*ApplyExpensiveQualitySettings)(void);
} IOstraVR;

#ifdef __cplusplus
} // extern "C"

static_assert(offsetof(OstraVREyeTextureConfiguration, colorFormat) == 24 && sizeof(OstraVREyeTextureConfiguration) == 28,
              "eye texture configuration layout");
static_assert(sizeof(OstraVRTrackedNode) == 92, "tracked node layout");
static_assert(offsetof(OstraVRDeviceSpecificConfiguration, eyeTextures) == 108 &&
                  offsetof(OstraVRDeviceSpecificConfiguration, blitMode) == 136 &&
                  offsetof(OstraVRDeviceSpecificConfiguration, perEyeProjection) == 152 &&
                  offsetof(OstraVRDeviceSpecificConfiguration, gpuTimeLastFrame) == 160,
              "configuration layout before its pointers");
static_assert(offsetof(OstraVRDeviceDefinition, flag) == 260 && offsetof(OstraVRDeviceDefinition, initialize) == 264,
              "definition layout before its pointers");
#if defined(__arm__) && !defined(__aarch64__)
static_assert(sizeof(void*) == 4, "the ARMv7 player has 4-byte pointers");
static_assert(offsetof(OstraVRDeviceSpecificConfiguration, nativePtr) == 164 &&
                  offsetof(OstraVRDeviceSpecificConfiguration, eventEntry) == 168 &&
                  offsetof(OstraVRDeviceSpecificConfiguration, projectionEntry) == 192 &&
                  offsetof(OstraVRDeviceSpecificConfiguration, shouldRestartEntry) == 224 &&
                  sizeof(OstraVRDeviceSpecificConfiguration) == 228,
              "configuration layout of the ARMv7 player");
static_assert(offsetof(OstraVRDeviceDefinition, audioInput) == 280 && sizeof(OstraVRDeviceDefinition) == 284,
              "definition layout of the ARMv7 player");
#endif
#endif // __cplusplus

// The interface identifier: the words 0x22F14E65, 0x3C1FEEFF, 0x19682DF3, 0x80CCBA4F in memory order.
#define OSTRA_VR_INTERFACE_WORDS 0x22F14E65u, 0x3C1FEEFFu, 0x19682DF3u, 0x80CCBA4Fu
