#pragma once
// The probe records that render nodes, the shared renderer scene and the render loops carry: where a
// renderer samples the light probes, the per-frame snapshot of the light probes and of the reflection
// probes, the reflection sample a renderer is drawn with, and the light-probe proxy-volume samples.
// Filling and sampling them belongs to the lighting library above the cameras; these are plain
// records with the few operations that need nothing of it.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Shaders/Base/GfxHandles.h"

// The baked probe positions and their tetrahedralization, and one probe's baked occlusion; both are
// defined with the light-probe asset in the lighting library.
struct LightProbeData;
struct LightProbeOcclusion;

// Where one lookup found a point: the weights of the cell's corners, the outer-cell ray parameter
// (not set for inner cells) and the cell, -1 when there is none. The cell is the record's last word:
// the caller keeps it as the next lookup's starting hint.
struct LightProbeSamplingCoordinates
{
    Vector4f weights;
    float t;
    int32_t tetrahedronIndex;

    LightProbeSamplingCoordinates() : weights(0.0f, 0.0f, 0.0f, 0.0f), t(0.0f), tetrahedronIndex(-1) {}
};

// What one render (or one proxy-volume update) reads of the light probes; it points into the active
// light-probe asset and must not outlive a change of it. Copied freely, e.g. into blend jobs.
struct LightProbeContext
{
    SphericalHarmonicsL2 ambientProbe;
    float realtimeWeight;
    const LightProbeData* data;
    const dynamic_array<SphericalHarmonicsL2>* bakedCoefficients;
    const dynamic_array<LightProbeOcclusion, 4>* occlusion; // the record's alignment, spelled out: it is incomplete here
    const dynamic_array<SphericalHarmonicsL2>* realtimeCoefficients;
    uint32_t probesBaked : 1;
    uint32_t tetrahedraUsable : 1;

    // No probes: a zero ambient probe, weight 0, every pointer null.
    LightProbeContext();
};

// How a renderer uses the reflection probes.
enum ReflectionProbeUsage
{
    kReflectionProbesOff = 0,
    kReflectionProbesBlendProbes = 1,
    kReflectionProbesBlendProbesAndSkybox = 2,
    kReflectionProbesSimple = 3
};

// One cube probe as the renderers sample it; same index as its box in the context.
struct ReflectionProbeCubeInfo
{
    TextureID texture;
    Vector4f decode;
    Vector3f position;
    float boxProjection; // 1 or 0
    int32_t importance;
};

// A card probe's plane: the game object's world position and world Z axis.
struct PlaneWithOrigin
{
    Vector3f origin;
    Vector3f normal;
};

// A card probe's quad: world X and Y axes over the world scale, and its texture.
struct TexturedQuad
{
    Vector3f right;
    Vector3f up;
    TextureID texture;
    Vector4f decode;
};

// The two probes a renderer is drawn with and the weight of the first (the second weighs 1 - blend).
struct ReflectionSample
{
    struct Slot
    {
        AABB box;
        TextureID texture;
        Vector4f decode;
        Vector3f position;
        float boxProjection;
    };

    Slot slots[2];
    float blend;

    ReflectionSample() { Invalidate(); }
    // Zeroes both slots and the blend.
    void Invalidate();
};

// The per-frame snapshot of the active reflection probes: boxes and cube infos of the cube probes,
// planes and quads of the card probes (index for index), and the sample of the default reflection.
struct ReflectionProbesContext
{
    dynamic_array<AABB> boxes;
    dynamic_array<ReflectionProbeCubeInfo> cubeInfos;
    dynamic_array<PlaneWithOrigin> planes;
    dynamic_array<TexturedQuad> quads;
    ReflectionSample defaultSample;

    ReflectionProbesContext();
    // Copies all five members.
    void CopyFrom(const ReflectionProbesContext& other);
};

// One proxy volume as the render loop binds it: its 3D texture of coefficients, the texture's texel
// width, the box the probes cover, the world-to-volume matrix and whether the box is in volume space.
struct LightProbeProxyVolumeSample
{
    TextureID texture;
    float texelSizeX;
    AABB probeBox;
    Matrix4x4f worldToLocal;
    bool isLocal;

    LightProbeProxyVolumeSample() { Invalidate(); }
    // The default 3D texture, texel width 1, centre 0 with infinite extents, identity, local.
    void Invalidate();
};

// The frame's proxy-volume samples, indexed by each volume's sample slot, and whether volumes take
// part at all (baked probes and device support). Filling it reads the lightmap settings and lives
// with the volume manager above.
struct LightProbeProxyVolumeContext
{
    dynamic_array<LightProbeProxyVolumeSample> samples;
    bool enabled;

    LightProbeProxyVolumeContext();
    void CopyFrom(const LightProbeProxyVolumeContext& other);
};
