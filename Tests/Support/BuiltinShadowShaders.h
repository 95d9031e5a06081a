#pragma once
// Our built-in screen-space shadow shader, as the graphics settings name it ("m_ScreenSpaceShadows"):
// "Hidden/Internal-ScreenSpaceShadows". Over a full-screen quad whose normals are the view rays to the
// far plane, each pixel's world position is rebuilt from "_CameraDepthTexture" and the camera's
// "ostra_CameraToWorld" (the device's view is the quad's identity by then); pixels where nothing was
// drawn, or beyond the last cascade, are lit at once; the cascade whose split range holds its depth
// maps it into the shadow map, or, with "SHADOWS_SPLIT_SPHERES" (stable fit), the first of
// "ostra_ShadowSplitSpheres" that holds its world position; the result is the light's attenuation (1
// lit, _LightShadowData.x shadowed) in every channel. Sub-shader 0 takes one sample; sub-shader 1,
// tagged "ShadowmapFilter" = "PCF_5x5", averages 5 x 5 samples. The "gles " programs compare a plain
// depth texture; the "gles3 " programs sample the map with comparison.
#include "Tests/Support/ShaderAssetWriter.h"

namespace TestSupport
{
extern const char* const kBuiltinScreenSpaceShadowsShaderSource;

// The stored form, its programs in blob order (hard ES 2, hard ES 3, PCF ES 2, PCF ES 3, then the same
// four choosing by split spheres).
StoredShader MakeBuiltinScreenSpaceShadowsShader();
} // namespace TestSupport

namespace TestSupport
{
// The demo game keeps it in "globalgamemanagers" at this local identifier.
enum
{
    kDemoScreenSpaceShadowsShaderPathID = 1103
};
// Makes the stand-in the graphics settings name while they are written (its instance ID, 0 when
// none could be made), maps it to the identifier above and adds the writer that stores our shader.
int AddDemoBuiltinScreenSpaceShadowsShader();
void DestroyDemoBuiltinScreenSpaceShadowsShaderStandIn();
} // namespace TestSupport
