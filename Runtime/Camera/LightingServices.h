#pragma once
// What the cameras, culling and render loops call of the lights, render settings, lightmaps and probes.
// Those sit above this library (Runtime/Lighting uses the cameras' types), so the lighting library
// installs this table at start-up. Without a table a scene culls and renders without lights or probes.
// Each entry says what passes and what comes back; an entry may be null when its owner is absent.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Lighting/Base/ActiveLight.h"
#include "Runtime/Lighting/Base/ForwardLightsBlock.h"
#include "Runtime/Lighting/Base/ProbeRecords.h"

class AABB;
class BaseRenderer;
class Material;
class Texture;
class Light;
class Projector;
class Camera;
struct Matrix4x4f;
class PerThreadPageAllocator;
class RenderNodeQueue;
class ShaderPassContext;
class Transform;
struct ActiveLights;
struct CulledLight;
struct RenderNode;
struct CullResults;
struct TextureRef;
struct IndexList;
struct SceneCullingParameters;
struct ShadowCullData;
struct LightProbeContext;
struct LightProbeProxyVolumeContext;
struct LightProbeSamplingCoordinates;
struct ReflectionProbesContext;
struct Vector3f;
struct RenderLoopLightmaps;
struct ColorRGBAf;
struct SphericalHarmonicsL2;

struct CameraLightingServices
{
    // Entries are appended by the code that calls them; the lighting library fills every one.
    int reserved; // keeps the record non-empty until the first entry lands

    // Render-node extraction: the box against which reflection probes are chosen and the probes the
    // anchor gives (both -1 unless the anchor carries a reflection probe). Null anchor: none.
    void (*findReflectionProbeFromAnchor)(Transform* anchor, const AABB& worldBounds, AABB& outBounds,
                                          int16_t& probe0, int16_t& probe1);
    // The light-probe proxy volume a renderer samples, -1 none.
    int (*getLightProbeProxyVolumeHandle)(const BaseRenderer& renderer);
    // The frame's light-probe context from the lightmap settings and render settings.
    void (*initLightProbeContext)(LightProbeContext& context);
    // Where a position samples the light probes, the lookup starting at startTetrahedron; the cell
    // found is the record's last word.
    void (*calculateLightProbeSamplingCoordinates)(const LightProbeContext& context, const Vector3f& position,
                                                   int startTetrahedron, LightProbeSamplingCoordinates& out);
    // The coordinates of one explicit probe (tree instances sample a given probe).
    void (*calculateExplicitLightProbeCoordinates)(int probeIndex, LightProbeSamplingCoordinates& out);
    // The frame's reflection-probe and proxy-volume snapshots, copied into a camera's shared scene.
    void (*copyReflectionProbesContext)(ReflectionProbesContext& out);
    void (*copyLightProbeProxyVolumeContext)(LightProbeProxyVolumeContext& out);
    // The active scene's skybox material (its render settings'), or null.
    Material* (*getSkyboxMaterial)();

    // The light step of culling, in the order it calls them. The number of registered lights (0:
    // the step stops at once).
    unsigned (*getLightCount)();
    // The lights that can affect the camera, split into directional and local ones; each local light
    // gets a bounding sphere (centre, radius) and a shadow flag (1 when it casts shadows).
    void (*findActiveLights)(dynamic_array<const Light*>& directionalLights, dynamic_array<const Light*>& localLights,
                             dynamic_array<Vector4f>& spheres, dynamic_array<int>& shadowFlags,
                             const ShadowCullData& shadowCullData);
    // Appends the directional lights, the brightest first; sets the main-light flag and the count.
    void (*addDirectionalLights)(const Light* const* lights, unsigned count, ActiveLights& activeLights);
    // Tests the local lights' spheres against the camera: visible indices, off-screen indices with
    // their fades, and per light (two with stereo) its screen rectangle. The lists need room for
    // every light; `done` ends when they are complete.
    void (*cullLocalLights)(JobFence& done, const JobFence& dependsOn, const SceneCullingParameters& params,
                            const dynamic_array<Vector4f>& spheres, const dynamic_array<int>& shadowFlags,
                            IndexList& visible, IndexList& offScreen, dynamic_array<float>& offScreenFades,
                            dynamic_array<LightScreenInfo>& screenInfos, const Light* const* lights,
                            const ShadowCullData& shadowCullData);
    // Appends the on-screen spot and point lights, then the off-screen ones, and sets their counts.
    void (*addActiveLocalLights)(const ShadowCullData& shadowCullData, const Light* const* lights, const Vector4f* spheres,
                                 const IndexList& visible, float* offScreenFades, IndexList& offScreen,
                                 ActiveLights& activeLights, LightScreenInfo* screenInfos);

    // The forward loop. Per object: appends its block of lights (the culled lights sorted by
    // importance, highest first).
    void (*findForwardLightsForObject)(ForwardLightsBuffer& buffer, const CulledLight* culledLights, unsigned count,
                                       const ActiveLights& activeLights, const RenderNode& node, bool skipOffScreen,
                                       const FindForwardLightsParams& params);
    // The textures the passes fall back on: the render settings' default spot cookie and the built-in
    // attenuation texture (texture ID 0 where there is none).
    void (*getForwardLightTextures)(TextureRef& spotCookie, TextureRef& attenuation);
    // Per pass: the base pass's lights, one additive light, a vertex-lit pass's lights.
    void (*setupForwardBaseLights)(const ForwardLightsBlock& block, ShaderPassContext& context,
                                   const TextureRef* spotCookie, const TextureRef* attenuation);
    void (*setupForwardAddLight)(const ActiveLight& light, float factor, ShaderPassContext& context,
                                 const TextureRef* cookie, const TextureRef* spotCookie, const TextureRef* attenuation);
    void (*setupVertexLights)(int count, const ActiveLight* const* lights, ShaderPassContext& context);

    // The frame's update of the light-probe proxy volumes (boxes, grids, blends), before the renderers
    // update.
    void (*updateLightProbeProxyVolumes)();
    // The reflection-probe manager's frame: scheduled refreshes, the context, the time-sliced jobs.
    void (*updateReflectionProbes)();
    // Before the forward objects: the render settings' ambient into the device's values.
    void (*setupAmbient)();
    // The active lightmaps as one forward run draws them (modes, decode vectors, texture pairs).
    void (*getLightmapsForRendering)(RenderLoopLightmaps& out);

    // Skybox drawing. The render settings' sun: false without one; else the direction its transform
    // gives (0, 0, -1) and its final colour (colour times intensity).
    bool (*getSkyboxSun)(Vector3f& direction, ColorRGBAf& color);
    // One face of a six-sided skybox material (its pass `face`), or every pass over the sphere.
    void (*renderSkyboxSingleFace)(Material* material, int face);
    void (*renderSkyboxAllFaces)(Material* material);

    // Light volumes and lighting layers: the render settings' default spot cookie (null without
    // one), and the culling masks of every registered light, in the light manager's order.
    Texture* (*getDefaultSpotCookie)();
    void (*getLightCullingMasks)(dynamic_array<uint32_t>& masks);

    // Per render node: the two reflection probes and their blend for the node's box, chosen from the
    // shared scene's copy of the context. An anchor index the context does not hold names no probe;
    // no probe at all gives the context's default sample.
    void (*sampleReflectionProbes)(const ReflectionProbesContext& context, const AABB& bounds, unsigned anchorIndex,
                                   int anchorImportance, ReflectionProbeUsage usage, ReflectionSample& out);

    // Per render node, its probe SH: the probes' coefficients interpolated at its coordinates, or
    // those of the one probe it is bound to (zero without probe data).
    void (*interpolateLightProbeCoefficients)(const LightProbeContext& context,
                                              const LightProbeSamplingCoordinates& coordinates, SphericalHarmonicsL2& sh);
    void (*getNonInterpolatedLightProbe)(const LightProbeContext& context, int probeIndex, SphericalHarmonicsL2& sh);

    // Render-queue extraction, after the renderer nodes: a projector listed under `queue` writes its
    // node for the current camera at nodeIndex (the array has room); false when it makes none.
    bool (*prepareProjectorRenderNode)(int queue, unsigned nodeIndex, Projector* projector, RenderNodeQueue& nodes,
                                       PerThreadPageAllocator& allocator);
    // After a camera's image layers: its halos, then (when its game object has an enabled flare layer)
    // its lens flares.
    void (*renderHalos)(const CullResults* results, ShaderPassContext& context, const Matrix4x4f& worldToCamera);
    void (*renderLensFlares)(Camera& camera, const Matrix4x4f& worldToCamera);
};

// The installed table, or null before start-up installs one (and after clean-up).
const CameraLightingServices* GetCameraLightingServices();
void SetCameraLightingServices(const CameraLightingServices* services);
