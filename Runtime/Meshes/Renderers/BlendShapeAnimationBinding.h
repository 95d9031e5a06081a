#pragma once
// Animation curves reach a skinned renderer's blend-shape weights by channel name through this
// binding, registered with the animation module (class 137, custom binding type 20) when the module
// exists.
#include <string>

#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"

extern const char* const kBlendShapePrefix;
extern const char* const kBlendShapeSerializedPropertyPath;

class BlendshapePropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve& bound, int32_t value) const override;
    int32_t GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const override;
};

enum
{
    kBlendShapeCustomBindingType = 20,
    kBoundFloatValueType = 100002
};

void InitializeBlendShapeAnimationBindingInterface();
void CleanupBlendShapeAnimationBindingInterface();
// The registered instance; null without the animation module.
const BlendshapePropertyBinding* GetBlendShapeAnimationBinding();
