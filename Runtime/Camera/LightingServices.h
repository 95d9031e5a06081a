#pragma once
// What the cameras, culling and render loops call of the lights, render settings, lightmaps and probes.
// Those sit above this library (Runtime/Lighting uses the cameras' types), so the lighting library
// installs this table at start-up. Without a table a scene culls and renders without lights or probes.
// Each entry says what passes and what comes back; an entry may be null when its owner is absent.
#include <cstdint>

class AABB;
class BaseRenderer;
class Material;
class Transform;
struct LightProbeContext;
struct LightProbeProxyVolumeContext;
struct LightProbeSamplingCoordinates;
struct ReflectionProbesContext;
struct Vector3f;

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
};

// The installed table, or null before start-up installs one (and after clean-up).
const CameraLightingServices* GetCameraLightingServices();
void SetCameraLightingServices(const CameraLightingServices* services);
