#pragma once
// Renderer properties that animation clips can animate although they are not plain fields: the
// material references, the shader properties of the materials (written into the renderer's own
// property block, never into the shared material) and the packed receive-shadows flag (the generic
// property binding's "m_ReceiveShadows"). One binding per kind is registered with the animation
// module for the Renderer class.
#include <cstdint>
#include <string>

#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"

enum RendererAnimationBindingType
{
    kRendererMaterialReferenceBinding = 21,
    kRendererMaterialPropertyBinding = 22,
    kRendererFlagPropertyBinding = 26
};

enum
{
    kAnimationValueBool = 100001,
    kAnimationValueFloat = 100002,
    kAnimationMaterialClassID = 21
};

// Material references: "m_Materials.Array.data[<index>]" on object-reference curves.
class RendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
};

// Material properties: "material.<name>" (a float) or "material.<name>.<c>" with c one of
// r, g, b, a (colour) or x, y, z, w (vector), on float curves. The attribute word holds the kind in
// bits 30-31 (2 float, 1 colour, 0 vector), the component in bits 28-29 and the name's 28-bit hash;
// bound, the low 28 bits hold the interned name instead.
class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
};

// Registered by the Renderer class initialisation when the animation module is present.
void InitializeRendererAnimationBindingInterface();
void CleanupRendererAnimationBindingInterface();
