/*
 * Lets animation curves read and write light properties through a 32-bit hash of the property
 * path. GenerateBinding hashes a path, BindValue copies that hash into the bound curve, and
 * GetFloatValue and SetFloatValue look it up again for the curve's target. The lookup turns the
 * hash into an Attribute index, which picks the field and whatever must be refreshed after a
 * write. One global instance serves all lights and holds only the hash table, so the light itself
 * comes from the curve on each call.
 */
#include "Runtime/Lighting/Lights/LightAnimationBinding.h"

#include <cstring>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Lighting/Lights/Light.h"

namespace
{
// The order must match the Attribute enum, because the position in this table is the index the
// switches use. An enumerator added without a path would leave a null entry here, which strlen in
// the constructor cannot take.
const char* const kLightAnimatedPaths[LightPropertyBinding::kAttributeCount] = {
    "m_Color.r",           "m_Color.g",           "m_Color.b",       "m_Color.a", "m_CookieSize",
    "m_DrawHalo",          "m_Intensity",         "m_Range",         "m_Shadows.m_Strength",
    "m_Shadows.m_Bias",    "m_Shadows.m_NormalBias", "m_Shadows.m_NearPlane", "m_SpotAngle"};

// The length excludes the terminator. The table and GenerateBinding both hash through this
// function, so their values stay comparable.
uint32_t LightPathCRC(const char* path, size_t length)
{
    return CRCDone(CRCFeed(CRCBegin(), path, length));
}

LightPropertyBinding* gLightPropertyBinding = nullptr;
} // namespace

LightPropertyBinding::LightPropertyBinding()
{
    for (int i = 0; i < kAttributeCount; ++i)
        m_Attributes[i] = LightPathCRC(kLightAnimatedPaths[i], strlen(kLightAnimatedPaths[i]));
}

// A linear search that returns the first match, or -1 for a hash that is not in the table.
int LightPropertyBinding::FindAttribute(uint32_t attribute) const
{
    for (int i = 0; i < kAttributeCount; ++i)
        if (m_Attributes[i] == attribute)
            return i;
    return -1;
}

int LightPropertyBinding::GetClassIDForAttribute(uint32_t attribute) const
{
    const int index = FindAttribute(attribute);
    if (index < 0)
        return -1;
    return index == kDrawHalo ? kBoolValueType : kFloatValueType;
}

// The hash is stored in the binding even when the result is false, so callers must go by the
// return value.
bool LightPropertyBinding::GenerateBinding(const std::string& attribute, bool, GenericBinding& binding) const
{
    binding.attribute = LightPathCRC(attribute.data(), attribute.size());
    return FindAttribute(binding.attribute) >= 0;
}

int LightPropertyBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    // Every property here is a plain value, so an object-reference curve is refused before the
    // bound curve is touched.
    if (binding.isPPtrCurve)
        return -1;
    bound.boundValue = binding.attribute;
    return GetClassIDForAttribute(binding.attribute);
}

Light* LightPropertyBinding::BoundLight(const BoundCurve& bound)
{
    Object* target = bound.targetObject;
    // The class check is what makes the downcast valid; a missing target or another class gives
    // null, which reads as 0 and ignores writes.
    return target != nullptr && target->IsDerivedFrom(kClassID_Light) ? static_cast<Light*>(target) : nullptr;
}

float LightPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const Light* light = BoundLight(bound);
    if (light == nullptr)
        return 0.0f;
    const SharedLightData& d = light->GetLightData();
    switch (FindAttribute(bound.boundValue))
    {
    case kColorR: return d.m_Color.r;
    case kColorG: return d.m_Color.g;
    case kColorB: return d.m_Color.b;
    case kColorA: return d.m_Color.a;
    case kCookieSize: return d.m_CookieSize;
    case kDrawHalo: return d.m_DrawHalo ? 1.0f : 0.0f;
    case kIntensity: return d.m_Intensity;
    case kRange: return d.GetRange();
    case kShadowStrength: return d.m_Shadows.m_Strength;
    case kShadowBias: return d.m_Shadows.m_Bias;
    case kShadowNormalBias: return d.m_Shadows.m_NormalBias;
    case kShadowNearPlane: return d.m_Shadows.m_NearPlane;
    case kSpotAngle: return d.m_SpotAngle;
    default: return 0.0f;
    }
}

void LightPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Light* light = BoundLight(bound);
    if (light == nullptr)
        return;
    const int index = FindAttribute(bound.boundValue);
    switch (index)
    {
    case kColorR:
    case kColorG:
    case kColorB:
    case kColorA:
    {
        ColorRGBAf color = light->GetColor();
        // Relies on the four colour enumerators being consecutive in r, g, b, a order: kColorB
        // gives 2 - 0 = 2, the blue channel. The other three keep their current values.
        color[index - kColorR] = value;
        light->SetColor(color);
        break;
    }
    case kCookieSize:
    case kSpotAngle:
    {
        SharedLightData& d = light->GetWritableLightData();
        (index == kCookieSize ? d.m_CookieSize : d.m_SpotAngle) = value;
        // The consistency check comes before Precalc so that derived values are computed from the
        // fields as the check leaves them.
        light->CheckConsistency();
        light->Precalc();
        break;
    }
    case kDrawHalo:
        // Any non-zero curve value switches the halo on, so an interpolated 0.25 counts as true.
        light->GetWritableLightData().m_DrawHalo = value != 0.0f;
        light->SetupHalo();
        break;
    case kIntensity: light->SetIntensity(value); break;
    case kRange:
        // Negative values become 0, and so does NaN, since it fails the comparison. Precalc must
        // follow because derived values depend on the range.
        light->GetWritableLightData().m_Range = value > 0.0f ? value : 0.0f;
        light->Precalc();
        break;
    case kShadowStrength: light->GetWritableLightData().m_Shadows.m_Strength = value; break;
    case kShadowBias: light->GetWritableLightData().m_Shadows.m_Bias = value; break;
    case kShadowNormalBias: light->GetWritableLightData().m_Shadows.m_NormalBias = value; break;
    case kShadowNearPlane: light->GetWritableLightData().m_Shadows.m_NearPlane = value; break;
    default: break;
    }
}

void InitializeLightAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // A repeated call keeps the binding already installed, so it is registered once.
    if (animation == nullptr || gLightPropertyBinding != nullptr)
        return;
    gLightPropertyBinding = OSTRA_NEW(LightPropertyBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(kClassID_Light, LightPropertyBinding::kCustomBindingType, gLightPropertyBinding);
}

void CleanupLightAnimationBindingInterface()
{
    OSTRA_DELETE(gLightPropertyBinding, kMemAnimation);
    // Resetting the pointer lets a later initialization install a new binding and makes the getter
    // return null until then.
    gLightPropertyBinding = nullptr;
}

LightPropertyBinding* GetLightPropertyBinding()
{
    return gLightPropertyBinding;
}
