/*
 * Sets the shader state that differs from object to object: lightmaps, ambient light, LOD fade,
 * light probe volumes and reflections. Each cache first writes a default straight to the device
 * and remembers it, then on later calls writes only when the value has to change. Such a change
 * goes into the batch's properties after a flush, because instances still pending would otherwise
 * be drawn with the new value. Several helpers take an optional property target, where null means
 * the device itself. Functions that write to the device without a batch do not flush, so their
 * callers must have done so.
 */
#include "Runtime/Camera/RenderLoops/PerInstanceSetup.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
// Scale 1 and offset 0: lightmap coordinates pass through unchanged.
const Vector4f kIdentityST(1.0f, 1.0f, 0.0f, 0.0f);

// Returns the size of the fade in x and the same value rounded down to sixteenths in y; the sign
// is dropped. A fade of 0.53 gives 8 steps and y = 0.5. A fade of 1 would give 16 steps, so it is
// held at 15 and y = 0.9375.
Vector4f LODFadeVector(float fade)
{
    const float a = std::fabs(fade);
    float steps = std::floor(a * 16.0f);
    if (steps > 15.0f)
        steps = 15.0f;
    return Vector4f(a, steps * 0.0625f, 0.0f, 0.0f);
}
} // namespace

RenderLoopLightmaps::RenderLoopLightmaps()
    : giWorkflowMode(0), lightmapsMode(0), decode(1.0f, 1.0f, 0.0f, 0.0f), realtimeDecode(1.0f, 1.0f, 0.0f, 0.0f),
      lightmaps(kMemTempJobAlloc)
{
}

// ---- lightmaps ----------------------------------------------------------------------------------

void SetupLightmaps(const Vector4f& decode, const Vector4f& realtimeDecode, ShaderPassContext& context)
{
    static const ZazovoDor::KeptPropertyName decodeName("ostra_Lightmap_HDR");
    static const ZazovoDor::KeptPropertyName realtimeName("ostra_DynamicLightmap_HDR");
    // These go into the pass context, not the batch, so they apply to whatever is drawn with that
    // context.
    context.properties.SetVector(decodeName, decode);
    context.properties.SetVector(realtimeName, realtimeDecode);
}

// Picks the lightmap keywords and textures for one object. The keyword set still holds the
// previous object's choice, so each branch switches the unwanted keywords off as well as the
// wanted one on.
void SetupObjectLightmaps(const RenderLoopLightmaps& lightmaps, const LightmapIndices& indices, ShaderPassContext& context)
{
    ShaderKeywordSet& keywords = context.keywordSet;
    const uint16_t s = indices.staticIndex;
    // Only an object with neither index counts as not lightmapped; one with just a dynamic index
    // still goes through the directional choice below.
    if (IsNoLightmap(s) && indices.dynamicIndex == 0xFFFF)
    {
        keywords.Disable(kKeywordDirLightmapCombined);
        keywords.Disable(kKeywordDirLightmapSeparate);
        keywords.Enable(kKeywordLightmapOff);
        keywords.Disable(kKeywordLightmapOn);
    }
    else
    {
        // Workflow mode 2 rules out directional lightmaps whatever the lightmap mode says.
        // Otherwise mode 1 selects the combined keyword and mode 2 the separate one, and the two
        // are never on together.
        if (lightmaps.giWorkflowMode != 2 && lightmaps.lightmapsMode == 1)
        {
            keywords.Enable(kKeywordDirLightmapCombined);
            keywords.Disable(kKeywordDirLightmapSeparate);
        }
        else if (lightmaps.giWorkflowMode != 2 && lightmaps.lightmapsMode == 2)
        {
            keywords.Enable(kKeywordDirLightmapSeparate);
            keywords.Disable(kKeywordDirLightmapCombined);
        }
        else
        {
            keywords.Disable(kKeywordDirLightmapCombined);
            keywords.Disable(kKeywordDirLightmapSeparate);
        }
        if (!IsNoLightmap(s))
        {
            // An index past the array binds the empty entry and still draws lightmapped.
            RenderLoopLightmaps::Pair pair = {TextureID(), TextureID()};
            if (s < lightmaps.lightmaps.size())
                pair = lightmaps.lightmaps[s];
            keywords.Disable(kKeywordLightmapOff);
            keywords.Enable(kKeywordLightmapOn);
            // The textures go straight to the device, so instances of an earlier object must not
            // be pending in a batch here.
            BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
            ZazovoDor::TexEnv& color = values.GetWritableTexEnvParam(kShaderTexEnvLightmapColor);
            color.m_TextureID = pair.lightmap;
            color.m_TexDim = kTexDim2D;
            ZazovoDor::TexEnv& indirect = values.GetWritableTexEnvParam(kShaderTexEnvLightmapInd);
            indirect.m_TextureID = pair.indirect;
            indirect.m_TexDim = kTexDim2D;
        }
        else
        {
            keywords.Enable(kKeywordLightmapOff);
            keywords.Disable(kKeywordLightmapOn);
        }
    }
    keywords.Enable(kKeywordDynamicLightmapOff);
    keywords.Disable(kKeywordDynamicLightmapOn);
}

bool HasPerInstanceLightmapST(const RenderNode& node)
{
    // One valid index of the two is enough to need a scale and offset.
    if (IsNoLightmap(node.rendererData.lightmapIndex[0]) && IsNoLightmap(node.rendererData.lightmapIndex[1]))
        return false;
    // Static batches carry the scale and offset in their vertices.
    return node.staticBatchIndex == 0;
}

LightmapSTCache::LightmapSTCache(BatchRenderer& batch, RenderLoopStats& stats)
    : m_Batch(batch), m_Stats(stats), m_DefaultsSet(true)
{
    // Puts the identity on the device so that the flag, which starts out true, tells the truth
    // from the first object on.
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.SetVectorParam(kShaderVecLightmapST, kIdentityST);
    values.SetVectorParam(kShaderVecDynamicLightmapST, kIdentityST);
}

// For a lightmapped object A followed by plain objects B and C, A flushes and writes its own
// values, B flushes and restores the identity, and C does nothing.
void LightmapSTCache::Apply(bool perInstance, const RenderNode& node)
{
    if (perInstance)
    {
        // Values of lightmapped objects are not compared with the previous ones, so each such
        // object flushes the batch.
        m_DefaultsSet = false;
        m_Batch.Flush();
        m_Batch.GetProperties().SetVectorParam(kShaderVecLightmapST, GetLightmapST(node, kLightmapTypeStatic));
        m_Batch.GetProperties().SetVectorParam(kShaderVecDynamicLightmapST, GetLightmapST(node, kLightmapTypeDynamic));
        return;
    }
    if (m_DefaultsSet)
        return;
    m_Batch.Flush();
    m_Batch.GetProperties().SetVectorParam(kShaderVecLightmapST, kIdentityST);
    m_Batch.GetProperties().SetVectorParam(kShaderVecDynamicLightmapST, kIdentityST);
    m_DefaultsSet = true;
}

void LightmapSTCache::ApplyLegacyVertexLitMatrix(const RenderNode& node, GfxDevice& device)
{
    // Objects without a scale and offset of their own get the identity, so the matrix never keeps
    // values from an earlier object.
    const Vector4f st = HasPerInstanceLightmapST(node) ? GetLightmapST(node, kLightmapTypeStatic) : kIdentityST;
    Matrix4x4f m;
    m.SetIdentity();
    // Scale on the diagonal and offset in the fourth column, so u becomes u * x + z and v becomes
    // v * y + w. With x = 0.5 and z = 0.25, u = 1 lands at 0.75.
    m.Get(0, 0) = st.x;
    m.Get(1, 1) = st.y;
    m.Get(0, 3) = st.z;
    m.Get(1, 3) = st.w;
    device.GetBuiltinParamValues().SetMatrixParam(kShaderMatLightmapMatrix, m);
}

// ---- SH -----------------------------------------------------------------------------------------

void ApplySHConstants(ApplyBuiltinInstanceProperty* values, const SphericalHarmonicsL2& sh)
{
    // The 27 coefficients are stored channel after channel, nine each, starting at 0, 9 and 18.
    const float* c[3] = {sh.sh, sh.sh + 9, sh.sh + 18};
    Vector4f v[7];
    for (int ch = 0; ch < 3; ++ch)
    {
        // Packs the linear terms as x, y, z with the constant in w. Coefficient 6 belongs to 3z² -
        // 1, so its -1 part is folded into the constant and its 3z² part goes into the next
        // vector. With c0 = 1 and c6 = 0.2, w is 0.8 and the z² factor 0.6, which at z = 1 adds up
        // to 1.4 = 1 + 0.2 * 2.
        v[ch] = Vector4f(c[ch][3], c[ch][1], c[ch][2], c[ch][0] - c[ch][6]);
        v[3 + ch] = Vector4f(c[ch][4], c[ch][5], 3.0f * c[ch][6], c[ch][7]);
    }
    // The ninth coefficient of all three channels shares one vector, which brings the total to
    // seven.
    v[6] = Vector4f(c[0][8], c[1][8], c[2][8], 1.0f);
    for (int i = 0; i < 7; ++i)
    {
        // Relies on the seven parameters being consecutive in the enum, in the order the vectors
        // are built above.
        const BuiltinShaderVectorParam param = (BuiltinShaderVectorParam)(kShaderVecSHAr + i);
        if (values != nullptr)
            values->SetVectorParam(param, v[i]);
        else
            GetGfxDevice().GetBuiltinParamValues().SetVectorParam(param, v[i]);
    }
}

void SetSHConstants(ApplyBuiltinInstanceProperty& values, const SphericalHarmonicsL2& sh)
{
    ApplySHConstants(&values, sh);
}

void SetSHConstants(BatchRenderer& batch, const SphericalHarmonicsL2& sh)
{
    // Pending instances were set up with the old coefficients and have to be drawn first.
    batch.Flush();
    SetSHConstants(batch.GetProperties(), sh);
}

SHConstantCache::SHConstantCache(BatchRenderer& batch, RenderLoopStats& stats) : m_Batch(batch), m_Stats(stats)
{
    m_ZeroSH.SetZero();
    m_Current.SetZero();
    // The device and the remembered value both start at zero, so an object with zero coefficients
    // causes no write.
    ApplySHConstants(nullptr, m_ZeroSH);
}

void SHConstantCache::Apply(const SphericalHarmonicsL2& sh)
{
    // Bit patterns, so that -0 and NaN changes are not lost.
    if (std::memcmp(sh.sh, m_Current.sh, sizeof(sh.sh)) == 0)
        return;
    m_Current = sh;
    SetSHConstants(m_Batch, sh);
}

void ApplySH(SHConstantCache& cache, const LightProbeContext& context, const RenderNode& node, bool useProbes)
{
    if (!useProbes)
    {
        // Without probes the object gets the scene-wide ambient probe; the cache makes repeats of
        // it cost just a comparison.
        cache.Apply(context.ambientProbe);
        return;
    }
    // The probe lookups live with the lights, above this library.
    SphericalHarmonicsL2 sh;
    // This is what the object gets when the services or the needed callback are missing: zero
    // light, not the ambient probe.
    sh.SetZero();
    const CameraLightingServices* services = GetCameraLightingServices();
    if (services != nullptr)
    {
        if (node.rendererData.useExplicitLightProbe)
        {
            // An explicit probe's coordinates hold its index in the cell field.
            if (services->getNonInterpolatedLightProbe != nullptr)
                services->getNonInterpolatedLightProbe(context, GetLightProbeCoordinates(node).tetrahedronIndex, sh);
        }
        else if (services->interpolateLightProbeCoefficients != nullptr)
            services->interpolateLightProbeCoefficients(context, GetLightProbeCoordinates(node), sh);
    }
    cache.Apply(sh);
}

// ---- LOD fade -----------------------------------------------------------------------------------

float SignOrZero(const float& value)
{
    // A NaN fails both comparisons and counts as 0, which means no fade.
    if (value > 0.0f)
        return 1.0f;
    if (value < 0.0f)
        return -1.0f;
    return 0.0f;
}

// Mode -1 selects percentage, 1 selects crossfade, and anything else leaves both off. Both are
// cleared first because the set still carries the previous object's keyword.
void SetupLODFadeKeyword(ShaderPassContext& context, int mode)
{
    context.keywordSet.Disable(kKeywordLODFadePercentage);
    context.keywordSet.Disable(kKeywordLODFadeCrossfade);
    if (mode == -1)
        context.keywordSet.Enable(kKeywordLODFadePercentage);
    else if (mode == 1)
        context.keywordSet.Enable(kKeywordLODFadeCrossfade);
}

// Writes to the device without a flush, so draw pending instances first, as the motion-vector
// chunks do.
void SetupLODFade(GfxDevice& device, ShaderPassContext& context, float fade)
{
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecLODFade, LODFadeVector(fade));
    // The sign of the fade selects the keyword and its size becomes the value. A fade of -0.3
    // turns on percentage with the vector (0.3, 0.25).
    SetupLODFadeKeyword(context, (int)SignOrZero(fade));
}

LODFadeCache::LODFadeCache(BatchRenderer& batch) : m_Batch(batch), m_Current(0.0f)
{
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(kShaderVecLODFade, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

// Updates the fade vector but not the keywords, so when the sign changes the caller has to set the
// keyword itself.
void LODFadeCache::ApplyValueOnly(float fade)
{
    const float signCurrent = SignOrZero(m_Current);
    if (SignOrZero(fade) == signCurrent)
    {
        if (signCurrent == 0.0f)
            return;
        // Negative fades act as continuous values, so only a difference up to one millionth is
        // ignored.
        if (signCurrent < 0.0f && std::fabs(m_Current - fade) <= 1e-6f)
            return;
        // Positive fades count as equal within the same sixteenth: after 0.51, a fade of 0.55 is
        // skipped (both step 8) and 0.57 is written (step 9). This lets objects with nearly equal
        // fades stay in one batch.
        if (signCurrent > 0.0f && std::floor(m_Current * 16.0f) == std::floor(fade * 16.0f))
            return;
    }
    if (m_Batch.HasPendingInstances())
        m_Batch.Flush();
    m_Batch.GetProperties().SetVectorParam(kShaderVecLODFade, LODFadeVector(fade));
    // Stored only when written, so later fades are compared with the value in use and small
    // changes cannot add up unnoticed.
    m_Current = fade;
}

// ---- proxy volumes ------------------------------------------------------------------------------

namespace
{
// Writes the whole block of volume parameters to the batch's properties, or to the device when
// values is null. Both paths must set the same five parameters, or the defaults would not cover
// what a batch overrides.
void WriteProxyVolume(ApplyBuiltinInstanceProperty* values, const LightProbeProxyVolumeSample& sample, bool enabled)
{
    BuiltinShaderParamValues& device = GetGfxDevice().GetBuiltinParamValues();
    const Vector3f& centre = sample.probeBox.GetCenter();
    const Vector3f& extent = sample.probeBox.GetExtent();
    const Vector3f min = centre - extent;
    Vector4f sizeInv(1.0f, 1.0f, 1.0f, 0.0f);
    const float squared = extent.x * extent.x + extent.y * extent.y + extent.z * extent.z;
    // The extent is half a side, so 0.5 / extent is one over the full side: an extent of 2 gives
    // 0.25, which maps the 4 units from the minimum corner to 0 to 1. A disabled volume or a box
    // of practically no size keeps the ones.
    if (enabled && squared > Vector3f::epsilon * Vector3f::epsilon)
        sizeInv = Vector4f(0.5f / extent.x, 0.5f / extent.y, 0.5f / extent.z, 0.0f);
    const Vector4f params(enabled ? 1.0f : 0.0f, sample.isLocal ? 1.0f : 0.0f, sample.texelSizeX, 0.0f);
    const Vector4f minVector(min.x, min.y, min.z, 0.0f);
    if (values != nullptr)
    {
        values->SetVectorParam(kShaderVecProbeVolumeMin, minVector);
        values->SetVectorParam(kShaderVecProbeVolumeSizeInv, sizeInv);
        values->SetMatrixParam(kShaderMatProbeVolumeWorldToObject, sample.worldToLocal);
        values->SetVectorParam(kShaderVecProbeVolumeParams, params);
        values->SetTexEnv(kShaderTexEnvProbeVolumeSH, kTexDim3D, sample.texture);
        return;
    }
    device.SetVectorParam(kShaderVecProbeVolumeMin, minVector);
    device.SetVectorParam(kShaderVecProbeVolumeSizeInv, sizeInv);
    device.SetMatrixParam(kShaderMatProbeVolumeWorldToObject, sample.worldToLocal);
    device.SetVectorParam(kShaderVecProbeVolumeParams, params);
    ZazovoDor::TexEnv& env = device.GetWritableTexEnvParam(kShaderTexEnvProbeVolumeSH);
    env.m_TextureID = sample.texture;
    env.m_TexDim = kTexDim3D;
}
} // namespace

void SetLightProbeProxyVolumes(BatchRenderer& batch, const LightProbeProxyVolumeSample& sample, bool enabled)
{
    if (batch.HasPendingInstances())
        batch.Flush();
    WriteProxyVolume(&batch.GetProperties(), sample, enabled);
}

LightProbeProxyVolumeCache::LightProbeProxyVolumeCache(BatchRenderer& batch, RenderLoopStats& stats)
    : m_CurrentHandle(-1), m_Batch(batch), m_Stats(stats)
{
    // Handle -1 and a disabled volume on the device belong together, so objects without a volume
    // cost nothing until a real handle has been applied.
    LightProbeProxyVolumeSample invalid;
    invalid.Invalidate();
    WriteProxyVolume(nullptr, invalid, false);
}

void LightProbeProxyVolumeCache::Apply(int16_t handle, const LightProbeProxyVolumeSample& sample, bool enabled)
{
    // Compares only the handle. The sample behind a handle must therefore stay the same while this
    // cache is in use, as a changed one would not be noticed.
    if (handle == m_CurrentHandle)
        return;
    m_CurrentHandle = handle;
    SetLightProbeProxyVolumes(m_Batch, sample, enabled);
}

void GetLightProbeProxyVolumeSample(const LightProbeProxyVolumeContext& context, int16_t handle,
                                    LightProbeProxyVolumeSample& out)
{
    // A handle out of range leaves the output as it was, so the caller has to fill it with a
    // sensible default beforehand.
    if (handle < 0 || (size_t)handle >= context.samples.size())
        return;
    out = context.samples[handle];
}

// ---- reflection probes --------------------------------------------------------------------------

namespace
{
// Binds the cube maps of both slots each time, so a texture from an earlier object never stays
// behind in the second slot.
void WriteReflectionTextures(ApplyBuiltinInstanceProperty* values, const ReflectionSample& sample)
{
    for (int i = 0; i < 2; ++i)
    {
        const BuiltinShaderTexEnvParam param = (BuiltinShaderTexEnvParam)(i == 0 ? kShaderTexEnvSpecCube0 : kShaderTexEnvSpecCube1);
        if (values != nullptr)
            values->SetTexEnv(param, kTexDimCUBE, sample.slots[i].texture);
        else
        {
            ZazovoDor::TexEnv& env = GetGfxDevice().GetBuiltinParamValues().GetWritableTexEnvParam(param);
            env.m_TextureID = sample.slots[i].texture;
            env.m_TexDim = kTexDimCUBE;
        }
    }
}
} // namespace

void ApplyReflectionProbeVectorParams(ApplyBuiltinInstanceProperty* values, const ReflectionSample& sample)
{
    // Each probe takes four consecutive parameters from its base: decode values, box maximum, box
    // minimum and position. The enum has to keep that order.
    static const int kBase[2] = {kShaderVecSpecCube0_HDR, kShaderVecSpecCube1_HDR};
    for (int i = 0; i < 2; ++i)
    {
        const ReflectionSample::Slot& slot = sample.slots[i];
        const Vector3f max = slot.box.GetCenter() + slot.box.GetExtent();
        const Vector3f min = slot.box.GetCenter() - slot.box.GetExtent();
        // Spare w components carry extra values: the blend factor sits in the first probe's
        // minimum, and the box projection setting in each probe's position. A box centred at (0,
        // 1, 0) with extent (5, 2, 5) gives the maximum (5, 3, 5) and the minimum (-5, -1, -5).
        const Vector4f v[4] = {slot.decode, Vector4f(max.x, max.y, max.z, 1.0f),
                               Vector4f(min.x, min.y, min.z, i == 0 ? sample.blend : 1.0f),
                               Vector4f(slot.position.x, slot.position.y, slot.position.z, slot.boxProjection)};
        for (int k = 0; k < 4; ++k)
        {
            const BuiltinShaderVectorParam param = (BuiltinShaderVectorParam)(kBase[i] + k);
            if (values != nullptr)
                values->SetVectorParam(param, v[k]);
            else
                GetGfxDevice().GetBuiltinParamValues().SetVectorParam(param, v[k]);
        }
    }
}

void SetReflections(BatchRenderer& batch, const ReflectionSample& sample)
{
    // One flush covers both the vectors and the textures, since nothing is drawn between the two
    // writes.
    batch.Flush();
    ApplyReflectionProbeVectorParams(&batch.GetProperties(), sample);
    WriteReflectionTextures(&batch.GetProperties(), sample);
}

ReflectionProbeCache::ReflectionProbeCache(BatchRenderer& batch, RenderLoopStats& stats) : m_Stats(stats), m_Batch(batch)
{
    // Writes the default sample to the device, so the remembered sample and the shader state agree
    // before the first object.
    ApplyReflectionProbeVectorParams(nullptr, m_Current);
    WriteReflectionTextures(nullptr, m_Current);
}

void ReflectionProbeCache::Apply(const ReflectionSample& sample)
{
    // Compares the raw bytes of the whole sample, so equal bytes mean equal settings. A difference
    // that does not matter, such as 0 against -0, costs one extra flush at worst.
    if (std::memcmp(&sample, &m_Current, sizeof(ReflectionSample)) == 0)
        return;
    m_Current = sample;
    SetReflections(m_Batch, sample);
}
