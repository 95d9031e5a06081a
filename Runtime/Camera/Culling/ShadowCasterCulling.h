#pragma once
// Which renderers can throw a shadow into the camera's view, per shadow-casting light. A convex caster
// volume is built from the camera frustum and the light (the frustum planes a shadow ray cannot cross
// back through, plus planes through the frustum's silhouette edges seen from the light); every
// renderer list is tested against it, and only renderers that cast shadows, sit on the camera's and
// the light's layers, lie within their layer's shadow cull distance and, when asked, are not
// lightmapped are kept. The light step of scene culling calls the two entry points.
#include <cstdint>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Shadows/ShadowMapTypes.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Vector4.h"

class AABB;
struct ActiveLight;
struct CullResults;
struct SceneNode;
struct ShadowCullData;
struct ShadowedLight;

enum
{
    kMaxShadowCasterPlanes = 10,
    kMinShadowCastersPerJob = 4096
};

struct ShadowCasterCull
{
    Plane planes[kMaxShadowCasterPlanes];
    int32_t planeCount;

    ShadowCasterCull() : planeCount(0) {}
};

// The caster volume of a frustum (planes left, right, bottom, top, near, far; inside positive) for a
// light: lightVector is the direction a directional light shines along, or a local light's position.
// The frustum's edges are found through clipToWorld; on a perspective camera their end points are
// scaled from the camera by nearFraction (near side) and farFraction (far side). skipPlanes (six
// flags, may be null) leaves planes out of the volume.
void CalculateShadowCasterCull(bool isOrthographic, const Plane* planes, const Matrix4x4f& clipToWorld,
                               const Vector3f& cameraPos, float nearFraction, float farFraction, int lightType,
                               const Vector3f& lightVector, ShadowCasterCull& out, const bool* skipPlanes);

// Gives the shadowed light its output lists and turns `params` (a copy of the camera's) into the
// light's caster test.
void PrepareParametersCullShadowCasters(const ActiveLight& light, const ShadowCullData& data, SceneCullingParameters& params,
                                        ShadowedLight& shadowedLight);

// Appends the indices in [begin, end) whose box is not outside any of the parameters' planes.
void CullShadowCastersWithoutUmbra(IndexList& list, const SceneCullingParameters& params, const AABB* bounds, int begin,
                                   int end);

// What the per-light filters read.
struct ShadowCasterCullContext
{
    const ShadowCullData* data;
    bool excludeLightmapped;
    uint32_t layerMask; // the camera's mask AND the light's
    const ActiveLight* light;
    Vector4f lightSphere; // point lights: the light's bounding sphere
};

// The shadow-caster test of one node: casts shadows, not lightmapped when excluded, on the layers,
// within its layer's shadow cull distance.
bool IsShadowCaster(const SceneNode& node, const AABB& bounds, const ShadowCasterCullContext& context);
// Filters in place, keeping the order.
void CullDirectionalShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullContext& context);
void CullPointShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullContext& context);
void CullSpotShadows(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullContext& context);

// The light step's shadowed-light entries: each active light in [begin, end) that is on screen,
// within shadow range and has a shadow type gets a new entry (its index recorded in the light);
// every other light in the range records -1. Returns how many were added.
int AddShadowedLights(CullResults& results, int begin, int end);
// The casters of the first `count` shadowed lights, which are directional (nothing on the vertex-lit
// path).
void CullDirectionalShadowCasters(int shadowedLightCount, const SceneCullingParameters& params, CullResults& results);
// The casters of the spot and point shadowed lights in [first, end).
void CullLocalLightShadowCasters(int first, int end, bool excludeLightmapped, CullResults& results);
// With occlusion: the camera's visible lists 1 to 4 laid end to end, with their boxes' corners.
void GenerateCombinedDynamicVisibleList(CullResults& results);

// Tests split the range jobs finer than the production minimum; 0 restores it.
void SetShadowCasterJobRangeSizeForTests(int size);

// Sets each caster's visibleCascades: with one cascade and close fit nothing changes; stable fit drops
// cascades whose sphere the caster's projected centre cannot reach; several cascades drop those whose
// caster volume the caster's box lies outside of.
void CullDirectionalCascades(ShadowCasterData* casters, int casterCount, const ShadowCascadeInfo* cascades,
                             int cascadeCount, const Matrix4x4f& lightMatrix, const Vector3f& lightDirection,
                             const ShadowCullData& data, int shadowProjection);

class Camera;
// The shadow fade values of a light: x = 1 - strength; with fadeEnd > 0, y = far clip / range,
// z = 1 / (0.2 range), w = -(fadeEnd - 0.2 range) z; else y = infinity, z = 0, w = 1.
void CalculateLightShadowFade(const Camera& camera, float strength, float range, float fadeEnd, Vector4f& out);
// The shadow sphere's centre and whether it is used (w 1), with the distance and radius it gives.
void CalculateLightShadowCenterAndType(const Camera& camera, Vector4f& centerAndType, float& distance, float& radius);
