/*
 * Turns a light's stored parameters into the values that culling and rendering read.
 * CheckConsistency brings the parameters into range, and Precalc then derives the cookie flag,
 * final colour, spot factors, vertex light and area range from them. The vertex light takes its
 * position and direction from the matrices, so UpdateTransform has to come before Precalc. The
 * attenuation functions work on squared distances and ranges, which spares them a square root.
 */
#include "Runtime/Lighting/Base/SharedLightData.h"

#include <math.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
const LightQualityQueries* gLightQualityQueries = nullptr;

// NaN (a damaged file, a script) comes out as the low end.
inline float ClampLightValue(float value, float low, float high)
{
    // The negated test is what catches NaN: with value < low, NaN would fail both comparisons and
    // be returned unchanged.
    return !(value >= low) ? low : (value > high ? high : value);
}

const float kSharedLightTwoPi = 6.2831855f;
} // namespace

void ShadowSettings::Reset()
{
    m_Type = 0;
    m_Resolution = -1;
    m_CustomResolution = -1;
    m_Strength = 1.0f;
    m_Bias = 0.05f;
    m_NormalBias = 0.4f;
    m_NearPlane = 0.2f;
}

// A new record is mostly zero and not yet a usable light; Reset supplies the defaults. The spot
// factors are plain zeros, not derived from the angle 0, whose sine could not be divided by.
SharedLightData::SharedLightData(MemLabelIdentifier label)
    : m_OwnerInstanceID(0)
    , m_Color(0, 0, 0, 0)
    , m_CullingMask(0)
    , m_Type(kLightPoint)
    , m_Intensity(0)
    , m_Range(0)
    , m_AreaSize(0, 0)
    , m_SpotAngle(0)
    , m_CookieSize(0)
    , m_CotanHalfSpotAngle(0)
    , m_InvCosHalfSpotAngle(0)
    , m_RenderMode(kLightRenderModeAuto)
    , m_Lightmapping(kLightmappingAuto)
    , m_HasCookie(false)
    , m_DrawHalo(false)
    , m_BakedIndex(-1)
    , m_FinalColor(0, 0, 0, 0)
    , m_AreaRange(0)
    , m_RenderEvents(kRenderLightEventCount)
    , m_LocalToWorld(Matrix4x4f::identity)
    , m_WorldToLocal(Matrix4x4f::identity)
    , m_Label(label)
{
}

// The base is built afresh, so the holders counted on the source are not carried over to the copy.
// The label comes from the argument, because Release frees the record with it.
SharedLightData::SharedLightData(MemLabelIdentifier label, SharedLightData& source)
    : ThreadSharedObject()
    , m_OwnerInstanceID(source.m_OwnerInstanceID)
    , m_Color(source.m_Color)
    , m_CullingMask(source.m_CullingMask)
    , m_Type(source.m_Type)
    , m_Intensity(source.m_Intensity)
    , m_Range(source.m_Range)
    , m_AreaSize(source.m_AreaSize)
    , m_SpotAngle(source.m_SpotAngle)
    , m_CookieSize(source.m_CookieSize)
    , m_CotanHalfSpotAngle(source.m_CotanHalfSpotAngle)
    , m_InvCosHalfSpotAngle(source.m_InvCosHalfSpotAngle)
    , m_RenderMode(source.m_RenderMode)
    , m_Lightmapping(source.m_Lightmapping)
    , m_HasCookie(source.m_HasCookie)
    , m_DrawHalo(source.m_DrawHalo)
    , m_BakedIndex(source.m_BakedIndex)
    , m_Cookie(source.m_Cookie)
    , m_Shadows(source.m_Shadows)
    , m_VertexLight(source.m_VertexLight)
    , m_FinalColor(source.m_FinalColor)
    , m_AreaRange(source.m_AreaRange)
    , m_RenderEvents(source.m_RenderEvents)
    , m_LocalToWorld(source.m_LocalToWorld)
    , m_WorldToLocal(source.m_WorldToLocal)
    , m_Label(label)
{
}

SharedLightData::~SharedLightData()
{
    // A record split off while a frame held it keeps copies of the light's buffers that nobody else
    // removes; the light's own record has had its buffers removed by the light's clean-up already.
    m_RenderEvents.RemoveAllCommandBuffers();
}

void SharedLightData::Reset()
{
    m_Shadows.Reset();
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Type = kLightPoint;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_AreaSize = Vector2f(1, 1);
    m_CookieSize = 10.0f;
    m_SpotAngle = 30.0f;
    m_RenderMode = kLightRenderModeAuto;
    m_Lightmapping = kLightmappingAuto;
    m_HasCookie = false;
    m_DrawHalo = false;
    m_CullingMask = 0xFFFFFFFFu;
    // White at intensity 1 needs no conversion, as 1 stays 1 in linear space. The vertex light is
    // not refreshed here; Precalc does that.
    m_FinalColor = ColorRGBAf(1, 1, 1, 1);
    UpdateSpotAngleValues();
    m_AreaRange = CalculateAreaRange();
}

void SharedLightData::CheckConsistency()
{
    Texture* cookie = m_Cookie;
    if (cookie != nullptr)
    {
        // A cookie of the wrong kind is dropped, not converted. The local pointer is cleared with
        // it, so the square test below does not look at a cookie that is already gone.
        const bool isCube = cookie->IsDerivedFrom(kClassID_Cubemap);
        // Point lights project a cube map; every other kind a 2D texture.
        if ((m_Type == kLightPoint) != isCube)
        {
            m_Cookie = PPtr<Texture>();
            cookie = nullptr;
        }
    }
    if (cookie != nullptr && m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
    {
        DebugStringToFile("Spotlight cookies must be square (width and height must be equal)", 0, __FILE__, __LINE__,
                          kLogModeError, m_OwnerInstanceID);
        m_Cookie = PPtr<Texture>();
    }
    // Types beyond either end go to the nearest valid one, so 7 becomes 3, an area light.
    if (m_Type < kLightSpot)
        m_Type = kLightSpot;
    else if (m_Type > kLightArea)
        m_Type = kLightArea;
    if (m_Lightmapping != kLightmappingRealtimeOnly && m_Lightmapping != kLightmappingBakedOnly &&
        m_Lightmapping != kLightmappingAuto)
        m_Lightmapping = kLightmappingAuto;
    // Written as a negated comparison so that NaN, like a negative value, becomes 0.
    if (!(m_Range >= 0))
        m_Range = 0;
    if (!(m_AreaSize.x >= 0))
        m_AreaSize.x = 0;
    if (!(m_AreaSize.y >= 0))
        m_AreaSize.y = 0;
    if (!(m_CookieSize >= 0))
        m_CookieSize = 0;
    // Keeps the half angle between 0.5 and 89.5 degrees, where neither the sine nor the cosine
    // that UpdateSpotAngleValues divides by is 0.
    m_SpotAngle = ClampLightValue(m_SpotAngle, 1.0f, 179.0f);
    m_Shadows.m_Bias = ClampLightValue(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = ClampLightValue(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    // The lowest near plane is a hundredth of the range, but at most 0.1: range 5 allows 0.05,
    // range 50 allows 0.1. It relies on the range having been repaired above.
    const float nearLow = m_Range * 0.01f < 0.1f ? m_Range * 0.01f : 0.1f;
    m_Shadows.m_NearPlane = ClampLightValue(m_Shadows.m_NearPlane, nearLow, 10.0f);
    m_Shadows.m_Strength = ClampLightValue(m_Shadows.m_Strength, 0.0f, 1.0f);
}

void SharedLightData::Precalc()
{
    // A reference that resolves to null counts as no cookie. CheckConsistency can drop the cookie
    // without touching this flag, so Precalc has to follow it.
    m_HasCookie = (Texture*)m_Cookie != nullptr;
    const float i = m_Intensity;
    // Intensity scales the colour before the conversion, so it acts on the gamma-space value.
    // Alpha is scaled but not converted.
    m_FinalColor = ColorRGBAf(GammaToLinearSpace(i * m_Color.r), GammaToLinearSpace(i * m_Color.g),
                              GammaToLinearSpace(i * m_Color.b), i * m_Color.a);
    UpdateSpotAngleValues();
    CalculateVertexLightData(*this, m_VertexLight);
    m_AreaRange = CalculateAreaRange();
}

void SharedLightData::UpdateSpotAngleValues()
{
    // Half the angle, from degrees to radians: 30 degrees gives h = 0.2618, a cotangent of about
    // 3.73 and an inverse cosine of about 1.035.
    const float h = (m_SpotAngle * 0.5f / 360.0f) * kSharedLightTwoPi;
    m_CotanHalfSpotAngle = cosf(h) / sinf(h);
    m_InvCosHalfSpotAngle = 1.0f / cosf(h);
}

float SharedLightData::CalculateAreaRange() const
{
    // Below an intensity of 0.005 the square root would be of a negative number: no reach at all.
    const float t = m_Intensity / 0.005f - 1.0f;
    // The negated test also sends NaN to 0. With intensity 1 and a 1 x 1 area, t is 199 and the
    // reach about 7.05.
    if (!(t > 0.0f))
        return 0.0f;
    const float extent = m_AreaSize.x > m_AreaSize.y ? m_AreaSize.x : m_AreaSize.y;
    return extent * 0.5f * sqrtf(t);
}

int SharedLightData::GetFinalShadowResolution() const
{
    // Only -1 defers to the quality level; any other stored value is returned unchecked. Without
    // an installed query the result is 0.
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    const LightQualityQueries* queries = gLightQualityQueries;
    return queries != nullptr && queries->shadowResolution != nullptr ? queries->shadowResolution() : 0;
}

void SharedLightData::UpdateTransform(const Transform& transform)
{
    // Leaving the scale out keeps a scaled object from stretching the light's direction. The
    // vertex light holds a position and direction read from this matrix, so it stays out of date
    // until it is calculated again.
    m_LocalToWorld = transform.GetLocalToWorldMatrixNoScale();
    m_WorldToLocal = transform.GetWorldToLocalMatrixNoScale();
}

void SharedLightData::MainThreadCleanup()
{
    m_RenderEvents.RemoveAllCommandBuffers();
}

void CalculateVertexLightData(const SharedLightData& light, GfxVertexLight& out)
{
    out.type = light.m_Type;
    switch (light.m_Type)
    {
    case kLightSpot:
        out.position = Vector4f(light.GetWorldPosition(), 1.0f);
        out.spotDirection = Vector4f(light.GetWorldDirection(), 0.0f);
        out.spotAngle = light.m_SpotAngle;
        out.quadAtten = CalculateLightQuadFac(light.GetRange());
        break;
    case kLightDirectional:
        // The w of 0 marks this as a direction, and a quadratic factor of 0 means no falloff with
        // distance.
        out.position = Vector4f(light.GetWorldDirection(), 0.0f);
        out.spotAngle = -1.0f;
        out.quadAtten = 0.0f;
        out.spotDirection = Vector4f(1, 0, 0, 0);
        break;
    case kLightPoint:
        out.position = Vector4f(light.GetWorldPosition(), 1.0f);
        out.spotAngle = -1.0f;
        out.quadAtten = CalculateLightQuadFac(light.GetRange());
        out.spotDirection = Vector4f(1, 0, 0, 0);
        break;
    // Area lights get only type, colour and range; the other fields of the output keep what they
    // held.
    case kLightArea: break;
    default:
        DebugStringToFile("Unsupported light type", 0, __FILE__, __LINE__, kLogModeError, light.m_OwnerInstanceID);
        break;
    }
    const float i = light.m_Intensity;
    ColorRGBAf color(i * light.m_Color.r, i * light.m_Color.g, i * light.m_Color.b, i * light.m_Color.a);
    // In gamma colour space the scaled colour is passed on as it is.
    if (GetActiveColorSpace() == kLinearColorSpace)
        color = GammaToLinearSpace(color);
    out.color = color;
    out.range = light.GetRange();
}

Vector4f RefinedReciprocal(const Vector4f& x)
{
#if defined(__SSE__)
    const __m128 v = _mm_loadu_ps(&x.x);
    const __m128 estimate = _mm_rcp_ps(v);
    const __m128 two = _mm_set1_ps(2.0f);
    // One Newton-Raphson step, e * (2 - v * e). For v = 4 and an estimate of 0.24 it gives 0.2496,
    // and the second step 0.24999936.
    __m128 refined = _mm_mul_ps(estimate, _mm_sub_ps(two, _mm_mul_ps(v, estimate)));
    refined = _mm_mul_ps(refined, _mm_sub_ps(two, _mm_mul_ps(v, refined)));
    // For v = 0 the estimate is infinite and 0 times infinity makes the refined value NaN, so
    // those lanes take the raw estimate instead.
    const __m128 zero = _mm_cmpeq_ps(v, _mm_setzero_ps());
    const __m128 result = _mm_or_ps(_mm_and_ps(zero, estimate), _mm_andnot_ps(zero, refined));
    Vector4f out;
    _mm_storeu_ps(&out.x, result);
    return out;
#elif defined(__ARM_NEON)
    const float32x4_t v = vld1q_f32(&x.x);
    const float32x4_t estimate = vrecpeq_f32(v);
    // vrecpsq_f32 returns 2 - v * estimate, so this is the same step as in the SSE branch.
    float32x4_t refined = vmulq_f32(estimate, vrecpsq_f32(v, estimate));
    refined = vmulq_f32(refined, vrecpsq_f32(v, refined));
    const uint32x4_t zero = vceqq_f32(v, vdupq_n_f32(0.0f));
    Vector4f out;
    vst1q_f32(&out.x, vbslq_f32(zero, estimate, refined));
    return out;
#else
    Vector4f out;
    // Plain division, so the last bits can differ from the vector branches.
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f / x[i];
    return out;
#endif
}

Vector4f CalculateLightQuadFacSq(const Vector4f& rangeSq)
{
    Vector4f r = RefinedReciprocal(rangeSq);
    return Vector4f(25.0f * r.x, 25.0f * r.y, 25.0f * r.z, 25.0f * r.w);
}

float LightAttenuateNormalized(float d)
{
    // 0.64000005 is the single-precision value one step above 0.64; 0.35999995 is 1 minus it.
    const float kFadeStart = 0.64000005f;
    const float kFadeLength = 0.35999995f;
    const float a = 1.0f / (1.0f + 25.0f * d);
    // Because d is a ratio of squares, 0.64 lies at 80 percent of the range. Up to there the curve
    // is the plain falloff; at d = 0.5 it is 1 / 13.5, about 0.074.
    if (d < kFadeStart)
        return a;
    // Over the last fifth of the range a linear factor takes the curve to exactly 0 at d = 1, so
    // the light has no visible edge. At d = 0.82 the factor is about 0.5. NaN fails both tests and
    // gives 0.
    if (d <= 1.0f)
        return a * (1.0f - (d - kFadeStart) / kFadeLength);
    return 0.0f;
}

Vector4f LightAttenuateApprox(const Vector4f& distSq, const Vector4f& rangeSq)
{
    const Vector4f quad = CalculateLightQuadFacSq(rangeSq);
    // There is no fade at the end here: at the full range the result is 1 / 26, about 0.038, not
    // 0.
    return RefinedReciprocal(Vector4f(1.0f + distSq.x * quad.x, 1.0f + distSq.y * quad.y, 1.0f + distSq.z * quad.z,
                                      1.0f + distSq.w * quad.w));
}

float GetRenderModeSortBias(int renderMode)
{
    // Indexed by LightRenderMode, so the order has to match the enum.
    static const float kRenderModeSortBias[kLightRenderModeCount] = {0.0f, 1000.0f, -1000.0f};
    if (renderMode < 0 || renderMode >= kLightRenderModeCount)
        renderMode = kLightRenderModeAuto;
    return kRenderModeSortBias[renderMode];
}

const LightQualityQueries* GetLightQualityQueries()
{
    return gLightQualityQueries;
}

void SetLightQualityQueries(const LightQualityQueries* queries)
{
    // Only the pointer is kept, so the table must outlive its use; null brings back the fallback
    // resolution of 0.
    gLightQualityQueries = queries;
}
