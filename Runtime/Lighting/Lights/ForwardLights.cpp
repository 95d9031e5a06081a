/*
 * Picks the lights each object is drawn with in forward rendering and hands them to the shaders.
 * FindForwardLightsForObject splits an object's culled lights into a main light, additive pixel
 * lights, a few vertex lights and spherical harmonics (SH), and appends a ForwardLightsBlock
 * followed by light pointers, additive ones first, to a byte buffer. The setup functions then
 * write positions, colours, matrices and keywords for the base, additive or vertex-lit pass.
 * Lights near a limit carry fade factors, so a change in their ranking doesn't pop. The blocks
 * point into the ActiveLights array, which must stay in place while they are in use.
 */
#include "Runtime/Lighting/Lights/ForwardLights.h"

#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Base/ActiveLight.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Probes/LightProbeLookup.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace
{
enum
{
    // Four because the base pass packs one light into each component of a four-wide vector; the
    // vertex-lit pass has eight separate slots.
    kMaxBaseVertexLights = 4,
    kMaxVertexLitLights = 8
};

// Stores the pointer itself as bytes. The resize may move the storage, so callers keep offsets
// into the buffer, not addresses.
inline void AppendPointer(ForwardLightsBuffer& buffer, const ActiveLight* light)
{
    const size_t at = buffer.size();
    buffer.resize_uninitialized(at + sizeof(light), true);
    memcpy(buffer.data() + at, &light, sizeof(light));
}

inline bool IsAutomatic(int renderMode)
{
    // A stored mode outside the known ones ranks and classifies as automatic.
    return renderMode != kLightRenderModeImportant && renderMode != kLightRenderModeNotImportant;
}

inline Vector4f ColorToVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

// Null without a graphics device; the setup functions then skip the constants but still set
// keywords.
BuiltinShaderParamValues* DeviceValues()
{
    return IsGfxDevice() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
}

// The w component tells the two kinds apart: 0 marks a direction towards the light, hence the
// negation, and 1 marks a position.
Vector4f LightPositionValue(const ActiveLight& light)
{
    const SharedLightData& data = *light.lightData;
    if (data.m_Type == kLightDirectional)
    {
        const Vector3f d = data.GetWorldDirection();
        return Vector4f(-d.x, -d.y, -d.z, 0.0f);
    }
    const Vector3f p = data.GetWorldPosition();
    return Vector4f(p.x, p.y, p.z, 1.0f);
}

// 1 / sqrt of four values: the processor's estimates refined by two Newton-Raphson steps.
inline Vector4f RefinedRsqrt4(const Vector4f& x)
{
#if defined(__SSE__)
    // Each step computes y * (3 - x * y * y) / 2. For x = 4 and an estimate of 0.49, one step
    // gives about 0.4997. An input of 0 doesn't give a usable number, so FlushSHLights ignores the
    // result for tiny distances.
    const __m128 v = _mm_loadu_ps(&x.x);
    __m128 y = _mm_rsqrt_ps(v);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 three = _mm_set1_ps(3.0f);
    y = _mm_mul_ps(_mm_mul_ps(half, y), _mm_sub_ps(three, _mm_mul_ps(v, _mm_mul_ps(y, y))));
    y = _mm_mul_ps(_mm_mul_ps(half, y), _mm_sub_ps(three, _mm_mul_ps(v, _mm_mul_ps(y, y))));
    Vector4f out;
    _mm_storeu_ps(&out.x, y);
    return out;
#elif defined(__ARM_NEON)
    const float32x4_t v = vld1q_f32(&x.x);
    float32x4_t y = vrsqrteq_f32(v);
    // The step intrinsic already returns (3 - a * b) / 2, so no constants are needed here.
    y = vmulq_f32(y, vrsqrtsq_f32(vmulq_f32(v, y), y));
    y = vmulq_f32(y, vrsqrtsq_f32(vmulq_f32(v, y), y));
    Vector4f out;
    vst1q_f32(&out.x, y);
    return out;
#else
    return Vector4f(1.0f / std::sqrt(x.x), 1.0f / std::sqrt(x.y), 1.0f / std::sqrt(x.z), 1.0f / std::sqrt(x.w));
#endif
}

// Local lights bound for one object's SH, folded in four at a time so that their attenuations and
// directions come out of one pass of four-wide estimates.
struct PendingSHLights
{
    // Borrowed pointers; entries from count onwards are uninitialized.
    const SharedLightData* lights[4];
    float weights[4];
    int count;

    PendingSHLights() : count(0) {}
};

// Adds the gathered lights to the SH as directional lights seen from the centre of the bounds,
// then empties the group. An empty group returns early, so an extra flush costs nothing.
void FlushSHLights(const AABB& bounds, PendingSHLights& pending, SphericalHarmonicsL2& sh)
{
    if (pending.count == 0)
        return;
    const Vector3f& centre = bounds.GetCenter();
    const float e = Dot(bounds.GetExtent(), bounds.GetExtent());
    Vector3f v[4];
    // Unused lanes keep the value 1, which gives the four-wide maths ordinary numbers; only the
    // first count results are read.
    Vector4f distSq(1, 1, 1, 1), clampedDistSq(1, 1, 1, 1), rangeSq(1, 1, 1, 1);
    for (int k = 0; k < pending.count; ++k)
    {
        v[k] = pending.lights[k]->GetWorldPosition() - centre;
        distSq[k] = Dot(v[k], v[k]);
        // A light closer than the extent's length is attenuated as if at that length, so one near
        // the centre doesn't overbrighten the whole object.
        clampedDistSq[k] = distSq[k] > e ? distSq[k] : e;
        const float range = pending.lights[k]->GetRange();
        rangeSq[k] = range * range;
    }
    const Vector4f attenuation = LightAttenuateApprox(clampedDistSq, rangeSq);
    const Vector4f inverseLength = RefinedRsqrt4(distSq);
    // With empty bounds e is 0, and the zero used here never counts, since e can't then exceed a
    // squared range.
    const float inverseE = e > 0.0f ? RefinedReciprocal(Vector4f(e, e, e, e)).x : 0.0f;
    Vector3f directions[4];
    ColorRGBAf colors[4];
    for (int k = 0; k < pending.count; ++k)
    {
        float a = attenuation[k];
        // A light inside a large object reaches only part of it.
        if (e > rangeSq[k])
            a *= rangeSq[k] * inverseE;
        // At the centre there is no direction to speak of, and the inverse length can't be used,
        // so a zero vector stands in.
        directions[k] = distSq[k] > 0.00001f ? v[k] * inverseLength[k] : Vector3f(0, 0, 0);
        colors[k] = pending.lights[k]->m_FinalColor * (a * pending.weights[k]);
    }
    sh.AddDirectionalLights(directions, colors, pending.count);
    pending.count = 0;
}

// AddLightToSH, with local lights gathered into the pending group.
inline void QueueLightForSH(const AABB& bounds, const ActiveLight& light, ForwardLightsBlock& block, float weight,
                            PendingSHLights& pending)
{
    // Directional lights have no distance to attenuate, so they gain nothing from the grouping.
    if (light.lightData->m_Type == kLightDirectional)
    {
        AddLightToSH(bounds, light, block, weight);
        return;
    }
    pending.lights[pending.count] = light.lightData;
    pending.weights[pending.count] = weight;
    // Flushing at four keeps count below four on entry, so the writes above stay in bounds. The
    // caller must flush what is left at the end.
    if (++pending.count == 4)
        FlushSHLights(bounds, pending, block.sh);
}

const ZazovoDor::FastPropertyName& LightTexturePropertyName()
{
    static const ZazovoDor::KeptPropertyName name("_LightTexture0");
    return name;
}
} // namespace

// A true result makes FindForwardLightsForObject start from zero SH instead of the ambient probe.
// Statically lightmapped renderers are excluded.
bool IsUsingLightProbesForRendering(const RenderNodeRendererData& renderer, bool hasProbes, bool probesBaked)
{
    return renderer.lightProbeUsage != kLightProbeUsageOff && hasProbes && probesBaked && !renderer.IsLightmappedStatic();
}

// Fades light i by where its importance lies between its neighbours, in a list sorted from most to
// least important. It reads i - 1 and i + 1, so i must be neither the first nor the last entry.
// With neighbours at 10 and 4 and its own importance at 5, the factor is about 0.17; it reaches 0
// as the next light draws level, so their swap doesn't show.
bool CalculateLightFadeFactor(const CulledLight* lights, int i, float& out)
{
    const float a = lights[i + 1].importance;
    const float c = lights[i - 1].importance;
    const float d = lights[i].importance;
    // Neighbours this far apart give no fade, and out is left unwritten.
    if (c - a >= 1000.0f)
        return false;
    // The small constant avoids a division by zero when all three are equal; the factor is then 0.
    float t = (d - a) / (c - a + 0.001f);
    out = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return true;
}

// Takes the same route as the queued lights, as a group of one, so both attenuate alike. The
// weight lets a light give the SH only part of its energy.
void AddLightToSH(const AABB& nodeBounds, const ActiveLight& light, ForwardLightsBlock& block, float weight)
{
    const SharedLightData& data = *light.lightData;
    if (data.m_Type == kLightDirectional)
    {
        block.sh.AddDirectionalLight(-data.GetWorldDirection(), data.m_FinalColor * weight);
        return;
    }
    PendingSHLights single;
    single.lights[0] = &data;
    single.weights[0] = weight;
    single.count = 1;
    FlushSHLights(nodeBounds, single, block.sh);
}

// Classifies in list order, so the more important lights get the better treatment. The vertex-lit
// pass skips the classification and takes up to the first eight lights.
void FindForwardLightsForObject(ForwardLightsBuffer& buffer, const CulledLight* culledLights, unsigned count,
                                const ActiveLights& activeLights, const RenderNode& node, bool skipOffScreen,
                                const FindForwardLightsParams& params)
{
    const RenderNodeRendererData& renderer = node.rendererData;
    const LightProbeContext& probes = params.lightProbeContext;
    const AABB& bounds = renderer.transformInfo.worldAABB;
    const bool usesProbes = IsUsingLightProbesForRendering(renderer, probes.tetrahedraUsable, probes.probesBaked);
    const uint8_t flags = params.flags;
    const bool lightmapped = (flags & FindForwardLightsParams::kLightmapped) != 0;
    const bool vertexLitPass = (flags & FindForwardLightsParams::kVertexLitPass) != 0;
    const size_t activeCount = activeLights.lights.size();

    // The working list: off-screen lights left out when asked, and entries naming no active light
    // (damaged input) always.
    bool invalid = false;
    // Looks for bad entries first, so the usual case can use the caller's array without a copy.
    for (unsigned i = 0; i < count && !invalid; ++i)
        invalid = culledLights[i].lightIndex < 0 || (size_t)culledLights[i].lightIndex >= activeCount;
    dynamic_array<CulledLight> working(kMemTempAlloc);
    const CulledLight* list = culledLights;
    int n = (int)count;
    if (invalid || (!vertexLitPass && skipOffScreen))
    {
        working.reserve(count);
        for (unsigned i = 0; i < count; ++i)
        {
            const int index = culledLights[i].lightIndex;
            if (index < 0 || (size_t)index >= activeCount)
                continue;
            if (!vertexLitPass && skipOffScreen && activeLights.lights[index].isOffScreen)
                continue;
            working.push_back(culledLights[i]);
        }
        list = working.data();
        n = (int)working.size();
    }

    // Built locally and copied in at the end, because appending pointers may move the buffer while
    // the counts are still changing.
    ForwardLightsBlock header;
    header.mainLight = nullptr;
    header.addLightCount = 0;
    header.vertexLightCount = 0;
    header.lastAddLightFade = 1.0f;
    header.lastVertexLightFade = 1.0f;
    header.mainLightOcclusion = 1.0f;
    const size_t offset = buffer.size();
    buffer.resize_uninitialized(offset + sizeof(ForwardLightsBlock), true);

    // The spare entry gives the cross-fade room to shift the lights up by one before the count is
    // capped.
    const ActiveLight* vertexLights[kMaxVertexLitLights + 1];
    if (vertexLitPass)
    {
        header.sh.SetZero();
        header.vertexLightCount = n < kMaxVertexLitLights ? n : kMaxVertexLitLights;
        for (int i = 0; i < header.vertexLightCount; ++i)
            vertexLights[i] = &activeLights.lights[list[i].lightIndex];
    }
    else
    {
        const ActiveLight* main = nullptr;
        // A layer outside 0 to 31 matches no culling mask; shifting by 32 or more would be
        // undefined.
        const uint32_t layerBit = (uint32_t)node.layer < 32u ? 1u << (uint32_t)node.layer : 0u;
        // A light with a cookie can't be the main light; it goes through the list and can get an
        // additive pass of its own.
        if (activeLights.hasMainLight && activeCount > 0 && (activeLights.lights[0].cullingMask & layerBit) != 0 &&
            !activeLights.lights[0].hasCookie)
            main = &activeLights.lights[0];
        PendingSHLights pendingSH;
        // With probes in use their SH is added at the end and takes the place of the ambient
        // probe.
        if (usesProbes)
            header.sh.SetZero();
        else
            header.sh = probes.ambientProbe;

        if ((flags & FindForwardLightsParams::kNoLightsFromList) == 0)
        {
            int lastAutomaticPixelLight = -1;
            for (int i = 0; i < n; ++i)
            {
                const int index = list[i].lightIndex;
                const ActiveLight& light = activeLights.lights[index];
                // Such a light isn't in the object's lightmap, so it isn't folded into the main
                // light but classified below like the others.
                const bool realtimeOnLightmapped = lightmapped && light.lightmapMode == 0;
                if (main != nullptr)
                {
                    if (index == 0 && !realtimeOnLightmapped)
                        continue;
                }
                else if (light.type == kLightDirectional)
                {
                    // On a lightmapped object an unimportant directional light is dropped.
                    if (light.renderMode == kLightRenderModeNotImportant)
                    {
                        if (!lightmapped)
                            QueueLightForSH(bounds, light, header, 1.0f, pendingSH);
                        continue;
                    }
                    // Without a main light from the active list, the first directional light that
                    // qualifies takes the role, so list order decides.
                    if ((light.renderMode == kLightRenderModeAuto || light.renderMode == kLightRenderModeImportant) &&
                        !realtimeOnLightmapped && !light.hasCookie)
                    {
                        main = &light;
                        continue;
                    }
                }
                // Important lights ignore the limit but still use it up. With a limit of 2 and the
                // order important, automatic, automatic, the first two are drawn per pixel and the
                // third is not.
                bool perPixel = light.renderMode == kLightRenderModeImportant ||
                                (IsAutomatic(light.renderMode) && header.addLightCount < params.pixelLightCount);
                if ((flags & FindForwardLightsParams::kNoAdditiveLights) != 0)
                    perPixel = false;
                if (perPixel)
                {
                    AppendPointer(buffer, &light);
                    ++header.addLightCount;
                    // Remembers the automatic light that exactly fills the limit, as it is the one
                    // that would drop out next. If an important light fills it, nothing is
                    // remembered.
                    if (IsAutomatic(light.renderMode) && header.addLightCount == params.pixelLightCount)
                        lastAutomaticPixelLight = i;
                    continue;
                }
                // Lightmapped objects take no vertex or SH lights from here on.
                if (lightmapped)
                    continue;
                // The first four local lights become vertex lights; later ones, and directional
                // lights, go into the SH.
                if (light.type == kLightDirectional || header.vertexLightCount >= kMaxBaseVertexLights)
                    QueueLightForSH(bounds, light, header, 1.0f, pendingSH);
                else
                    vertexLights[header.vertexLightCount++] = &light;
            }

            // Cross-fade across the pixel-light cut: the last automatic pixel light fades out of its
            // additive pass into the vertex lights (or the SH).
            const int total = header.addLightCount + header.vertexLightCount;
            int last = total - 1;
            bool faded = false;
            // The fade needs a neighbour on both sides, so the first and the last entry of the
            // list are left out.
            if (lastAutomaticPixelLight > 0 && lastAutomaticPixelLight < n - 1)
                faded = CalculateLightFadeFactor(list, lastAutomaticPixelLight, header.lastAddLightFade);
            if (faded && !lightmapped)
            {
                const ActiveLight& fadedLight = activeLights.lights[list[lastAutomaticPixelLight].lightIndex];
                if (fadedLight.type == kLightDirectional)
                    AddLightToSH(bounds, fadedLight, header, 1.0f - header.lastAddLightFade);
                else
                {
                    const ActiveLight* lastAdd;
                    // Vertex pointers aren't written yet, so the buffer still ends with the last
                    // additive pointer. It is copied out as bytes, like it was stored.
                    memcpy(&lastAdd, buffer.data() + buffer.size() - sizeof(lastAdd), sizeof(lastAdd));
                    // Moves from the top down, so no entry is overwritten before it has been
                    // copied.
                    for (int k = header.vertexLightCount; k > 0; --k)
                        vertexLights[k] = vertexLights[k - 1];
                    // Must be slot 0: SetupForwardBaseLights gives that slot the part of the light
                    // that the additive fade leaves out.
                    vertexLights[0] = lastAdd;
                    if (header.vertexLightCount + 1 > kMaxBaseVertexLights)
                    {
                        // The fourth vertex light falls out. With 2 additive and 4 vertex lights,
                        // total is 6 and last moves from 5 to 4, the list position of the light
                        // now in the final slot.
                        header.vertexLightCount = kMaxBaseVertexLights;
                        last = total - 2;
                    }
                    else
                        ++header.vertexLightCount;
                }
            }
            if (header.vertexLightCount > 0)
            {
                header.lastVertexLightFade = 1.0f;
                float t;
                // The fade is read into t first, so a gap too large to fade leaves the factor at
                // 1.
                if (last > 0 && last < n - 1 && CalculateLightFadeFactor(list, last, t))
                    header.lastVertexLightFade = t;
            }
        }
        // Up to three local lights may still be waiting, and they must be in the SH before the
        // header is copied out.
        FlushSHLights(bounds, pendingSH, header.sh);
        header.mainLight = main;

        if (usesProbes && renderer.lightProbeUsage == kLightProbeUsageBlendProbes)
        {
            const int32_t* bakedIndex = main != nullptr ? &main->lightData->m_BakedIndex : nullptr;
            SphericalHarmonicsL2 probeSH;
            if (renderer.useExplicitLightProbe)
            {
                const int probe = GetExplicitLightProbeIndex(node);
                header.mainLightOcclusion = GetNonInterpolatedLightAttenuation(probes, probe, bakedIndex);
                GetNonInterpolatedLightProbe(probes, probe, probeSH);
            }
            else
            {
                InterpolateLightProbeCoefficients(probes, GetLightProbeCoordinates(node), probeSH);
                header.mainLightOcclusion = GetInterpolatedLightAttenuation(probes, GetLightProbeCoordinates(node), bakedIndex);
            }
            // Added rather than assigned, so the lights already folded into the SH are kept.
            header.sh += probeSH;
        }
    }

    // Vertex pointers go in only now, after all additive ones, which gives the two groups a fixed
    // order behind the header.
    for (int i = 0; i < header.vertexLightCount; ++i)
        AppendPointer(buffer, vertexLights[i]);
    // The address is taken afresh from the offset, as the appends may have moved the storage.
    memcpy(buffer.data() + offset, &header, sizeof(header));
}

// Builds the matrix from world space to the light's texture space, scaled so that the range
// becomes 1. Returns false and leaves out untouched for a directional light without a cookie or an
// unknown type. A zero range or size gives a scale of 0 instead of a division by zero.
bool CalculateLightMatrix(const ActiveLight& light, Matrix4x4f& out)
{
    const SharedLightData& data = *light.lightData;
    const float range = data.GetRange();
    const float inverseRange = range != 0.0f ? 1.0f / range : 0.0f;
    Matrix4x4f scale;
    switch (data.m_Type)
    {
    case kLightSpot:
    {
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        Matrix4x4f projection = Matrix4x4f::identity;
        projection.Get(3, 0) = 0.0f;
        projection.Get(3, 1) = 0.0f;
        // Sets w to 2 * z * tan(half angle). For a 90 degree cone w is 2z and the edge lies at x =
        // z, so x / w runs from -0.5 to 0.5 across the cone.
        projection.Get(3, 2) = data.m_CotanHalfSpotAngle != 0.0f ? 2.0f / data.m_CotanHalfSpotAngle : 0.0f;
        projection.Get(3, 3) = 0.0f;
        out = projection * scale * data.m_WorldToLocal;
        return true;
    }
    case kLightPoint:
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        out = scale * data.m_WorldToLocal;
        return true;
    case kLightDirectional:
    {
        if (!light.hasCookie)
            return false;
        const float inverseSize = data.m_CookieSize != 0.0f ? 1.0f / data.m_CookieSize : 0.0f;
        scale.SetScale(Vector3f(inverseSize, inverseSize, 0.0f));
        Matrix4x4f translate;
        // Centres the cookie on the light: with a size of 10, local x from -5 to 5 maps to 0 to 1.
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        out = translate * scale * data.m_WorldToLocal;
        return true;
    }
    default: return false;
    }
}

void SetupLightShaderKeyword(const ActiveLight& light, ShaderPassContext& context)
{
    ShaderKeywordSet& keywords = context.keywordSet;
    // Clears the whole group first, so at most one light keyword is on afterwards. The loop needs
    // these keywords to be numbered without foreign ones between them.
    for (int k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
        keywords.Disable(k);
    switch (light.type)
    {
    case kLightSpot: keywords.Enable(kKeywordSpot); break;
    case kLightDirectional: keywords.Enable(light.hasCookie ? kKeywordDirectionalCookie : kKeywordDirectional); break;
    case kLightPoint: keywords.Enable(light.hasCookie ? kKeywordPointCookie : kKeywordPoint); break;
    default: break;
    }
}

void SetupLightShaderProperties(const ActiveLight& light, float factor, ShaderPassContext& context,
                                const TextureRef* cookie, const TextureRef* spotCookie,
                                const TextureRef* attenuationTexture)
{
    if (BuiltinShaderParamValues* values = DeviceValues())
        values->SetVectorParam(kShaderVecLightColor0Forward,
                               ColorToVector(light.lightData->m_VertexLight.color * factor));
    // Spot lights have one keyword with or without a cookie, so they get the default spot texture
    // when they have none. If no texture is chosen, the property keeps its earlier value.
    const TextureRef* texture = nullptr;
    switch (light.type)
    {
    case kLightSpot: texture = light.hasCookie ? cookie : spotCookie; break;
    case kLightPoint: texture = light.hasCookie ? cookie : attenuationTexture; break;
    case kLightDirectional: texture = light.hasCookie ? cookie : nullptr; break;
    default: break;
    }
    if (texture != nullptr)
        context.properties.SetTextureFromTextureRef(LightTexturePropertyName(), texture);
}

void SetupForwardAddLight(const ActiveLight& light, float factor, ShaderPassContext& context, const TextureRef* cookie,
                          const TextureRef* spotCookie, const TextureRef* attenuationTexture)
{
    if (BuiltinShaderParamValues* values = DeviceValues())
    {
        values->SetVectorParam(kShaderVecWorldSpaceLightPos0, LightPositionValue(light));
        // For a directional light without a cookie the matrix keeps its previous value; that case
        // selects a keyword of its own and binds no texture.
        CalculateLightMatrix(light, values->GetWritableMatrixParam(kShaderMatLightMatrix));
    }
    SetupLightShaderKeyword(light, context);
    SetupLightShaderProperties(light, factor, context, cookie, spotCookie, attenuationTexture);
}

void SetupForwardBaseLights(const ForwardLightsBlock& block, ShaderPassContext& context, const TextureRef* spotCookie,
                            const TextureRef* attenuationTexture)
{
    BuiltinShaderParamValues* values = DeviceValues();
    // Capped again because a block from the vertex-lit pass can hold up to eight.
    const int count = block.vertexLightCount < kMaxBaseVertexLights ? block.vertexLightCount : kMaxBaseVertexLights;
    const ActiveLight* const* vertexLights = block.GetVertexLights();
    Vector4f colors[kMaxBaseVertexLights];
    float x[kMaxBaseVertexLights], y[kMaxBaseVertexLights], z[kMaxBaseVertexLights], atten[kMaxBaseVertexLights];
    for (int j = 0; j < kMaxBaseVertexLights; ++j)
    {
        if (j >= count)
        {
            // Empty slots get black and a neutral attenuation, since all four are uploaded
            // together.
            colors[j] = Vector4f(0, 0, 0, 0);
            x[j] = y[j] = z[j] = 0.0f;
            atten[j] = 1.0f;
            continue;
        }
        const SharedLightData& data = *vertexLights[j]->lightData;
        float f = 1.0f;
        // A lastAddLightFade of 0.25 gives slot 0 a weight of 0.75. If that slot is also the last
        // one, this weight wins over the vertex fade.
        if (j == 0 && block.lastAddLightFade != 1.0f)
            f = 1.0f - block.lastAddLightFade;
        else if (j == count - 1)
            f = block.lastVertexLightFade;
        colors[j] = ColorToVector(data.m_VertexLight.color * f);
        const Vector3f p = data.GetWorldPosition();
        x[j] = p.x;
        y[j] = p.y;
        z[j] = p.z;
        atten[j] = CalculateLightQuadFac(data.GetRange());
    }
    if (count > 0)
    {
        if (values != nullptr)
        {
            // Positions are stored by axis, all x, then y, then z, one component per light.
            values->SetVectorParam(kShaderVec4LightPosX0, Vector4f(x[0], x[1], x[2], x[3]));
            values->SetVectorParam(kShaderVec4LightPosX0 + 1, Vector4f(y[0], y[1], y[2], y[3]));
            values->SetVectorParam(kShaderVec4LightPosX0 + 2, Vector4f(z[0], z[1], z[2], z[3]));
            values->SetVectorParam(kShaderVec4LightAtten0, Vector4f(atten[0], atten[1], atten[2], atten[3]));
            for (int j = 0; j < kMaxBaseVertexLights; ++j)
                values->SetVectorParam(kShaderVecLightColor0 + j, colors[j]);
        }
        context.keywordSet.Enable(kKeywordVertexLightOn);
    }
    else
        context.keywordSet.Disable(kKeywordVertexLightOn);

    if (block.mainLight == nullptr)
    {
        if (values != nullptr)
        {
            // Without a main light the values of the object drawn before would otherwise stay in
            // place.
            values->SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(0, 0, 0, 0));
            values->SetVectorParam(kShaderVecLightColor0Forward, Vector4f(0, 0, 0, 0));
        }
        return;
    }
    const ActiveLight& main = *block.mainLight;
    if (values != nullptr)
    {
        const Vector3f d = main.lightData->GetWorldDirection();
        values->SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(-d.x, -d.y, -d.z, 0.0f));
        CalculateLightMatrix(main, values->GetWritableMatrixParam(kShaderMatLightMatrix));
    }
    SetupLightShaderKeyword(main, context);
    // The occlusion from the probes dims the main light by scaling its colour.
    SetupLightShaderProperties(main, block.mainLightOcclusion, context, &main.cookie, spotCookie, attenuationTexture);
}

// Writes the vertex lights in view space, so the view matrix must already be set on the device.
void SetupVertexLightShaderParams(int count, const GfxVertexLight* lights, ShaderPassContext& context)
{
    count = count < 0 ? 0 : (count > kMaxVertexLitLights ? kMaxVertexLitLights : count);
    BuiltinShaderParamValues* values = DeviceValues();
    bool sawPositional = false;
    bool sawSpot = false;
    if (values != nullptr)
    {
        const Matrix4x4f view = values->GetMatrixParam(kShaderMatView);
        for (int i = 0; i < count; ++i)
        {
            const GfxVertexLight& light = lights[i];
            values->SetVectorParam(kShaderVecLightColor0 + i, ColorToVector(light.color));
            const Vector3f p(light.position.x, light.position.y, light.position.z);
            if (light.type == kLightDirectional)
            {
                // For a directional light the position field holds its direction, so it is only
                // rotated and then negated to point towards the light.
                const Vector3f d = view.MultiplyVector3(p);
                values->SetVectorParam(kShaderVecLightPosition0 + i, Vector4f(-d.x, -d.y, -d.z, 0.0f));
            }
            else
            {
                const Vector3f v = view.MultiplyPoint3(p);
                values->SetVectorParam(kShaderVecLightPosition0 + i, Vector4f(v.x, v.y, v.z, 1.0f));
                sawPositional = true;
            }
            const float rangeSq = light.range * light.range;
            if (light.spotAngle > 0.0f)
            {
                const float a = light.spotAngle * 3.14159265358979f / 180.0f;
                const Vector3f s = view.MultiplyVector3(
                    Vector3f(light.spotDirection.x, light.spotDirection.y, light.spotDirection.z));
                values->SetVectorParam(kShaderVecSpotDirection0 + i, Vector4f(-s.x, -s.y, -s.z, 0.0f));
                // The falloff runs from a quarter of the cone angle to half of it. At 60 degrees
                // cosHalf is 0.866, cos(15) is 0.966 and the scale is about 10.
                const float cosHalf = std::cos(a * 0.5f);
                const float difference = std::cos(a * 0.25f) - cosHalf;
                values->SetVectorParam(kShaderVecLightAtten0 + i,
                                       Vector4f(cosHalf, difference != 0.0f ? 1.0f / difference : 1.0f,
                                                light.quadAtten, rangeSq));
                sawSpot = true;
            }
            else
            {
                values->SetVectorParam(kShaderVecSpotDirection0 + i, Vector4f(0, 0, 1, 0));
                // A cosine limit of -1 lies below no direction's cosine, so the light isn't cut to
                // a cone.
                values->SetVectorParam(kShaderVecLightAtten0 + i, Vector4f(-1, 1, light.quadAtten, rangeSq));
            }
        }
        for (int i = count; i < kMaxVertexLitLights; ++i)
        {
            // Clears the slots left over from an earlier call with more lights.
            values->SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
            values->SetVectorParam(kShaderVecLightPosition0 + i, Vector4f(0, 0, 1, 0));
        }
        values->SetVectorParam(kShaderVecVertexLightParams, Vector4f((float)count, 0, 1, 0));
    }
    ShaderKeywordSet& keywords = context.keywordSet;
    for (int k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
        keywords.Disable(k);
    // One spot light is enough to choose the spot variant, then any local light the point one;
    // directional lights alone leave all of them off. Without a device both flags stay false.
    if (sawSpot)
        keywords.Enable(kKeywordSpot);
    else if (sawPositional)
        keywords.Enable(kKeywordPoint);
}

void SetupVertexLights(int count, const ActiveLight* const* lights, ShaderPassContext& context)
{
    const int n = count < 0 ? 0 : (count > kMaxVertexLitLights ? kMaxVertexLitLights : count);
    GfxVertexLight records[kMaxVertexLitLights];
    for (int i = 0; i < n; ++i)
    {
        // Works on a copy, so the fade doesn't build up in the shared light data from call to
        // call.
        records[i] = lights[i]->lightData->m_VertexLight;
        records[i].color.r *= lights[i]->fade;
        records[i].color.g *= lights[i]->fade;
        records[i].color.b *= lights[i]->fade;
        records[i].color.a = 1.0f;
    }
    SetupVertexLightShaderParams(n, records, context);
}

// Takes lights directly instead of active lights: it also sets the ambient colour, skips null
// entries without using up a slot and applies no fade.
void SetupVertexLights(const std::vector<Light*>& lights, ShaderPassContext& context)
{
    if (BuiltinShaderParamValues* values = DeviceValues())
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        values->SetVectorParam(kShaderVecLightModelAmbient,
                               settings != nullptr ? ColorToVector(settings->GetFFAmbientDeviceColor()) : Vector4f(0, 0, 0, 0));
    }
    GfxVertexLight records[kMaxVertexLitLights];
    int n = 0;
    for (size_t i = 0; i < lights.size() && n < kMaxVertexLitLights; ++i)
        if (lights[i] != nullptr)
            records[n++] = lights[i]->GetLightData().m_VertexLight;
    SetupVertexLightShaderParams(n, records, context);
}

// The rectangle is given in fractions of the viewport: x 0.25 and width 0.5 in a viewport 800 wide
// become 200 and 400. In stereo, rects needs an entry for each eye.
void SetLightScissorRect(const Rectf* rects, bool isStereo, const Rectf& viewport, bool viewportIsOrigin,
                         GfxDevice& device)
{
    const int eye = isStereo && device.GetStereoActiveEye() == 1 ? 1 : 0;
    Rectf rect = rects[eye];
    rect.x *= viewport.width;
    rect.width *= viewport.width;
    rect.y *= viewport.height;
    rect.height *= viewport.height;
    if (!viewportIsOrigin)
    {
        rect.x += viewport.x;
        rect.y += viewport.y;
    }
    device.SetScissorRect(RectfToRectInt(rect));
}

// Puts back the scissor state the caller saved before SetLightScissorRect, including the case
// where it was off.
void ClearScissorRect(bool wasEnabled, const RectInt& previousRect, GfxDevice& device)
{
    if (wasEnabled)
        device.SetScissorRect(previousRect);
    else
        device.DisableScissor();
}
