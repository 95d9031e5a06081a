#pragma once
// The lights one camera uses in one render, as culling leaves them: one record per light with its
// screen rectangles, shadow eligibility and a reference to the light's shared record. The cameras
// hold and copy these records; the lighting library fills them and picks each object's lights from
// them (ForwardLightsBlock.h).
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Shaders/Base/TextureDecodeValues.h"

class SharedLightData;

struct ActiveLight
{
    SharedLightData* lightData; // one reference held
    int32_t shadowedLightIndex; // -1 until the shadow step gives the light an entry
    bool withinShadowRange;     // may cast shadows for this camera
    bool isOnScreen;
    int32_t lightmapMode; // LightmapModeForRender
    uint32_t cullingMask;
    bool intersectsNear; // local lights: the volume reaches the near plane
    bool intersectsFar;  // local lights: the volume reaches the far plane
    AABB boundingBox;
    Rectf screenRect[2]; // per eye, viewport units 0..1; the second all zero without stereo
    bool isStereo;
    bool hasCookie;
    TextureRef cookie;
    int32_t renderMode; // LightRenderMode
    int32_t type;       // LightType
    int32_t lightIndex; // local lights: the light's index in the frame's local-light list
    Vector4f positionRange; // local lights: position and range
    float luminance;        // grey-scale colour times intensity
    bool isOffScreen;       // came through the off-screen list
    float fade;             // 1 on screen; the off-screen fade otherwise

    ActiveLight()
        : lightData(nullptr), shadowedLightIndex(-1), withinShadowRange(false), isOnScreen(false), lightmapMode(0),
          cullingMask(0), intersectsNear(false), intersectsFar(false), isStereo(false), hasCookie(false), renderMode(0),
          type(0), lightIndex(0), positionRange(0, 0, 0, 0), luminance(0), isOffScreen(false), fade(1)
    {
    }
};

// One local light's rectangle for one eye (two consecutive records per light with stereo).
struct LightScreenInfo
{
    Rectf screenRect;
    bool isVisible;

    LightScreenInfo() : isVisible(false) {}
};
