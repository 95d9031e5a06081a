#pragma once
// The built-in shader values that belong to one drawn object: lightmap keywords and textures, the
// lightmap scale-offset, the SH ambient, the LOD cross-fade, the probe proxy volume and the two
// reflection probes. The caches remember what was last set and write only on change; a change first
// draws the pending batch, then records the value per instance so that the next draw carries it.
#include <cstdint>

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Lighting/Base/ProbeRecords.h"
#include "Runtime/Shaders/Base/GfxHandles.h"

class GfxDevice;
class ShaderPassContext;
struct RenderNode;

// The built-in slots these values go to that the parameter enums do not name.
enum
{
    kShaderVecSHAg = 64,
    kShaderVecSHAb = 65,
    kShaderVecSHBr = 66,
    kShaderVecSHBg = 67,
    kShaderVecSHBb = 68,
    kShaderVecSpecCube0_BoxMax = 109,
    kShaderVecSpecCube0_BoxMin = 110,
    kShaderVecSpecCube0_ProbePosition = 111,
    kShaderVecSpecCube1_BoxMax = 113,
    kShaderVecSpecCube1_BoxMin = 114,
    kShaderVecSpecCube1_ProbePosition = 115,
    kShaderTexEnvLightmapColor = 10, // "ostra_Lightmap"
    kShaderTexEnvLightmapInd = 11,   // "ostra_LightmapInd"
    kShaderTexEnvSpecCube0 = 19,
    kShaderTexEnvSpecCube1 = 20
};

// The active lightmaps as one render draws them (the lighting library fills it).
struct RenderLoopLightmaps
{
    struct Pair
    {
        TextureID lightmap;
        TextureID indirect;
    };
    int32_t giWorkflowMode; // 2: legacy, no directional keyword
    int32_t lightmapsMode;  // 1 combined directional, 2 separate directional
    Vector4f decode;
    Vector4f realtimeDecode;
    dynamic_array<Pair> lightmaps;

    RenderLoopLightmaps();
};

// The lightmap indices of a node: static and dynamic; 0xFFFE and 0xFFFF mean none.
struct LightmapIndices
{
    uint16_t staticIndex;
    uint16_t dynamicIndex;
};

inline bool IsNoLightmap(uint16_t index)
{
    return index == 0xFFFE || index == 0xFFFF;
}

void SetupLightmaps(const Vector4f& decode, const Vector4f& realtimeDecode, ShaderPassContext& context);
void SetupObjectLightmaps(const RenderLoopLightmaps& lightmaps, const LightmapIndices& indices, ShaderPassContext& context);
bool HasPerInstanceLightmapST(const RenderNode& node);

class LightmapSTCache
{
public:
    LightmapSTCache(BatchRenderer& batch, RenderLoopStats& stats);
    void Apply(const RenderNode& node) { Apply(HasPerInstanceLightmapST(node), node); }
    // perInstance: HasPerInstanceLightmapST(node), found before; the node is read only when it is true.
    void Apply(bool perInstance, const RenderNode& node);
    static void ApplyLegacyVertexLitMatrix(const RenderNode& node, GfxDevice& device);

private:
    BatchRenderer& m_Batch;
    RenderLoopStats& m_Stats;
    bool m_DefaultsSet;
};

// Writes the seven SH vectors into the device's values (values null) or as per-instance values.
void ApplySHConstants(ApplyBuiltinInstanceProperty* values, const SphericalHarmonicsL2& sh);
void SetSHConstants(ApplyBuiltinInstanceProperty& values, const SphericalHarmonicsL2& sh);
void SetSHConstants(BatchRenderer& batch, const SphericalHarmonicsL2& sh);

class SHConstantCache
{
public:
    SHConstantCache(BatchRenderer& batch, RenderLoopStats& stats);
    void Apply(const SphericalHarmonicsL2& sh);
    const SphericalHarmonicsL2& GetZeroSH() const { return m_ZeroSH; }

private:
    SphericalHarmonicsL2 m_ZeroSH;
    SphericalHarmonicsL2 m_Current;
    BatchRenderer& m_Batch;
    RenderLoopStats& m_Stats;
};

// The node's SH: with useProbes its probe SH (of its one probe when it is bound to one, else
// interpolated at its coordinates), without them the context's ambient SH; then the cache's Apply.
void ApplySH(SHConstantCache& cache, const LightProbeContext& context, const RenderNode& node, bool useProbes);

float SignOrZero(const float& value);
void SetupLODFadeKeyword(ShaderPassContext& context, int mode);
void SetupLODFade(GfxDevice& device, ShaderPassContext& context, float fade);

class LODFadeCache
{
public:
    explicit LODFadeCache(BatchRenderer& batch);
    void ApplyValueOnly(float fade);

private:
    BatchRenderer& m_Batch;
    float m_Current;
};

void SetLightProbeProxyVolumes(BatchRenderer& batch, const LightProbeProxyVolumeSample& sample, bool enabled);

class LightProbeProxyVolumeCache
{
public:
    LightProbeProxyVolumeCache(BatchRenderer& batch, RenderLoopStats& stats);
    // Sets the sample when the handle differs from the last one set.
    void Apply(int16_t handle, const LightProbeProxyVolumeSample& sample, bool enabled);

private:
    int16_t m_CurrentHandle;
    BatchRenderer& m_Batch;
    RenderLoopStats& m_Stats;
};

void ApplyReflectionProbeVectorParams(ApplyBuiltinInstanceProperty* values, const ReflectionSample& sample);
void SetReflections(BatchRenderer& batch, const ReflectionSample& sample);

class ReflectionProbeCache
{
public:
    ReflectionProbeCache(BatchRenderer& batch, RenderLoopStats& stats);
    // Sets the sample when it differs byte for byte from the last one.
    void Apply(const ReflectionSample& sample);

private:
    ReflectionSample m_Current;
    RenderLoopStats& m_Stats;
    BatchRenderer& m_Batch;
};

void GetLightProbeProxyVolumeSample(const LightProbeProxyVolumeContext& context, int16_t handle,
                                    LightProbeProxyVolumeSample& out);
