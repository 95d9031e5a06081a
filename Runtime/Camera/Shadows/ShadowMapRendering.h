#pragma once
// Turns a prepared shadow job into a shadow-map render texture (casters sorted by material and depth,
// per cascade tile, spot view or cube face), and the shadow state the forward loop sets around lit
// passes: the shadow keywords, the cascade values, and whether shadows and soft shadows are on.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

class Camera;
class RenderNodeQueue;
class RenderTexture;
class ShaderPassContext;
class SharedLightData;
struct ShadowCasterData;
struct ShadowCasterPartData;
struct ShadowMapJobHeader;

// Draws the map; the temporary texture it returns goes back to the pool with the caller. Null when
// the pool or the device gives no texture.
RenderTexture* RenderShadowMaps(const ShadowMapJobHeader* header, ShaderPassContext& context);
// Sorts and draws the casters whose visibleCascades has the cascade's bit. Returns the entry count.
int RenderShadowCasters(int cascadeIndex, const ShadowMapJobHeader& header, ShaderPassContext& context,
                        ShadowCasterData* casters, int casterCount, bool dynamicBatching);
// The sort key of one caster part: depth (15 bits), sub-mesh, mesh, static batching, the material's
// shadow-caster hash, two-sided.
uint64_t CalculateShadowCasterSortKey(float depth01, int subMeshIndex, uint32_t meshID, bool staticBatched,
                                      uint32_t shadowCasterHash, bool twoSided);

// The screen-space shadow map of a cascaded directional light, from the built-in screen-space shadow
// shader; without that shader a warning and null. The cascaded map goes back to the pool (kept in
// stereo).
RenderTexture* ComputeScreenSpaceShadowMap(const Camera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                           int shadowType, int shadowProjection, ShaderPassContext& context);
// Forgets the screen-space shadow material (shut-down).
void CleanupScreenSpaceShadows();

void SetCascadedShadowShaderParams(const Matrix4x4f* worldToShadow, int cascadeCount, const float* splitDistances,
                                   const Vector4f* splitSpheres, ShaderPassContext& context);
void SetShadowsKeywords(ShaderPassContext& context, int lightType, int shadowType, int shadowProjection, bool screenSpace,
                        bool softAllowed);
void SetNoShadowsKeywords(ShaderPassContext& context);

bool GetSoftShadowsEnabled(bool hasShadows, bool hasSoftShadows, int quality, float shadowDistance);
// Render textures, depth render targets, cube rendering and some non-power-of-two render textures.
bool CheckPlatformSupportsShadows();
// The build has shadows, the platform supports them and the quality level has them on (and, when
// asked, a shadow distance above 0).
bool ShouldUseShadows(bool requireDistance);
