#pragma once
// The forward loop's lights per object: which active lights light an object in its base pass (the
// main directional light, up to four vertex lights, the SH term), which get an additive pass, and
// the eight of a vertex-lit pass; then, at draw time, the device's built-in light values, the
// light keywords and "_LightTexture0" for each of those passes.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Lighting/Base/ForwardLightsBlock.h"

class AABB;
class GfxDevice;
class Light;
class ShaderPassContext;
struct ActiveLight;
struct ActiveLights;
struct CulledLight;
struct GfxVertexLight;
struct Matrix4x4f;
struct RenderNode;
struct RenderNodeRendererData;
struct TextureRef;

// Whether an object samples the light probes: it asks for them, the scene has probe cells and baked
// probes, and it has no lightmap.
bool IsUsingLightProbesForRendering(const RenderNodeRendererData& renderer, bool hasProbes, bool probesBaked);

// Appends the object's block at the end of the buffer. The culled lights come sorted by importance,
// highest first; with skipOffScreen (and not a vertex-lit pass) the lights that came through the
// off-screen groups are left out.
void FindForwardLightsForObject(ForwardLightsBuffer& buffer, const CulledLight* culledLights, unsigned count,
                                const ActiveLights& activeLights, const RenderNode& node, bool skipOffScreen,
                                const FindForwardLightsParams& params);

// The cross-fade at the pixel-light cut: with importances a after, c before and d at entry i,
// (d - a) / (c - a + 0.001) clamped to 0..1. False (out untouched) when the neighbours differ by
// 1000 or more (they have different render modes). The caller keeps 0 < i < count - 1.
bool CalculateLightFadeFactor(const CulledLight* lights, int i, float& out);
// Folds a light into the block's SH as a directional light, local lights attenuated at the bounds.
void AddLightToSH(const AABB& nodeBounds, const ActiveLight& light, ForwardLightsBlock& block, float weight);

// The base pass: the four vertex lights, the main light (or none) and their keywords. The texture
// references may be null.
void SetupForwardBaseLights(const ForwardLightsBlock& block, ShaderPassContext& context, const TextureRef* spotCookie,
                            const TextureRef* attenuationTexture);
// One additive pass; the loop passes the block's last-additive fade for its last additive light.
void SetupForwardAddLight(const ActiveLight& light, float factor, ShaderPassContext& context, const TextureRef* cookie,
                          const TextureRef* spotCookie, const TextureRef* attenuationTexture);
// "_LightColor0" and "_LightTexture0" of a light.
void SetupLightShaderProperties(const ActiveLight& light, float factor, ShaderPassContext& context,
                                const TextureRef* cookie, const TextureRef* spotCookie,
                                const TextureRef* attenuationTexture);
void SetupLightShaderKeyword(const ActiveLight& light, ShaderPassContext& context);
// The light's cookie or attenuation space; false (out untouched) for a directional light without a
// cookie and for an area light.
bool CalculateLightMatrix(const ActiveLight& light, Matrix4x4f& out);

// The eight-light arrays of vertex-lit passes in view space, from the device's view matrix.
void SetupVertexLightShaderParams(int count, const GfxVertexLight* lights, ShaderPassContext& context);
// A vertex-lit pass's lights from a block (the records' fades scale their colours).
void SetupVertexLights(int count, const ActiveLight* const* lights, ShaderPassContext& context);
// The lights scripts give, with the render settings' fixed-function ambient.
void SetupVertexLights(const std::vector<Light*>& lights, ShaderPassContext& context);

// The device scissor around a local light's screen rectangle (the current eye's with stereo).
void SetLightScissorRect(const Rectf* rects, bool isStereo, const Rectf& viewport, bool viewportIsOrigin,
                         GfxDevice& device);
void ClearScissorRect(bool wasEnabled, const RectInt& previousRect, GfxDevice& device);
