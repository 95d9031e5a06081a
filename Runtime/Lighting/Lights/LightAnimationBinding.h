#pragma once
// Thirteen float properties of a light that animation clips can drive. Every write goes through the
// light's own setters (copy on write, clamping, precalculation), so an animated light behaves as one
// a script changes. Installed with the light class when the animation module is present.
#include <cstdint>

#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"

class Light;

class LightPropertyBinding : public IAnimationBinding
{
public:
    enum Attribute
    {
        kColorR = 0,
        kColorG,
        kColorB,
        kColorA,
        kCookieSize,
        kDrawHalo,
        kIntensity,
        kRange,
        kShadowStrength,
        kShadowBias,
        kShadowNormalBias,
        kShadowNearPlane,
        kSpotAngle,
        kAttributeCount
    };
    // The animation module's value-type codes.
    enum
    {
        kFloatValueType = 100002,
        kBoolValueType = 100001,
        kCustomBindingType = 25
    };

    LightPropertyBinding();

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

    // The value type of an attribute, -1 for one that is not a light property.
    int GetClassIDForAttribute(uint32_t attribute) const;
    // The CRC-32 of the property path of each attribute, in table order.
    uint32_t GetAttribute(int index) const { return m_Attributes[index]; }

private:
    int FindAttribute(uint32_t attribute) const;
    static Light* BoundLight(const BoundCurve& bound);

    uint32_t m_Attributes[kAttributeCount];
};

// Registers the binding for the light class when the animation module answers; otherwise nothing.
void InitializeLightAnimationBindingInterface();
void CleanupLightAnimationBindingInterface();
// The installed binding, or null.
LightPropertyBinding* GetLightPropertyBinding();
