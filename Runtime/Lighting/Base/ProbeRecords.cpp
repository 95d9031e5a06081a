/*
 * Gives the probe records their empty state and copies the two per-frame snapshots member by
 * member. The sample records call Invalidate from their constructors, so a new sample and an
 * invalidated one hold the same values.
 */
#include "Runtime/Lighting/Base/ProbeRecords.h"

#include "Runtime/Textures/BuiltinTextures.h"

LightProbeContext::LightProbeContext()
    : realtimeWeight(0.0f),
      data(nullptr),
      bakedCoefficients(nullptr),
      occlusion(nullptr),
      realtimeCoefficients(nullptr),
      probesBaked(0),
      tetrahedraUsable(0)
{
    // The initializer list leaves this member out, so it is cleared here.
    ambientProbe.SetZero();
}

void ReflectionSample::Invalidate()
{
    for (Slot& slot : slots)
    {
        slot.box = AABB();
        slot.texture = TextureID();
        slot.decode = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        slot.position = Vector3f(0.0f, 0.0f, 0.0f);
        slot.boxProjection = 0.0f;
    }
    blend = 0.0f;
}

ReflectionProbesContext::ReflectionProbesContext()
    : boxes(kMemRenderer), cubeInfos(kMemRenderer), planes(kMemRenderer), quads(kMemRenderer)
{
}

void ReflectionProbesContext::CopyFrom(const ReflectionProbesContext& other)
{
    // Boxes and cube infos share an index, as do planes and quads, so each pair has to be copied
    // together.
    boxes = other.boxes;
    cubeInfos = other.cubeInfos;
    planes = other.planes;
    quads = other.quads;
    defaultSample = other.defaultSample;
}

void LightProbeProxyVolumeSample::Invalidate()
{
    texture = builtintex::GetDefaultTexture(kTexDim3D);
    texelSizeX = 1.0f;
    // Infinite extents leave no point outside the box.
    probeBox = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f::infinityVec);
    worldToLocal = Matrix4x4f::identity;
    isLocal = true;
}

LightProbeProxyVolumeContext::LightProbeProxyVolumeContext() : samples(kMemRenderer), enabled(false)
{
}

void LightProbeProxyVolumeContext::CopyFrom(const LightProbeProxyVolumeContext& other)
{
    samples = other.samples;
    enabled = other.enabled;
}
