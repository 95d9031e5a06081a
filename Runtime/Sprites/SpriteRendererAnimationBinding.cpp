/*
 * Lets animation read and switch a sprite renderer's sprite through one stateless binding object
 * shared by all curves. Initialize creates it and registers it with the animation module;
 * GenerateBinding and BindValue decide which curves and targets are accepted, and the PPtr
 * accessors carry the instance IDs. Cleanup has to run before another Initialize makes a new
 * binding.
 */
#include "Runtime/Sprites/SpriteRendererAnimationBinding.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Sprites/SpriteRenderer.h"

namespace
{
SpriteRenderer* AsSpriteRenderer(Object* object)
{
    // The class check has to come before the cast, because static_cast verifies nothing at run
    // time.
    if (object == nullptr || !object->IsDerivedFrom(kClassID_SpriteRenderer))
        return nullptr;
    return static_cast<SpriteRenderer*>(object);
}

class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    // The binding animates no floats.
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int32_t value) const override
    {
        if (SpriteRenderer* renderer = AsSpriteRenderer(bound.targetObject))
            renderer->SetSprite(PPtr<Sprite>(value));
    }
    // Gives instance ID 0 when the target is null or of another class.
    int32_t GetPPtrValue(const BoundCurve& bound) const override
    {
        SpriteRenderer* renderer = AsSpriteRenderer(bound.targetObject);
        return renderer != nullptr ? renderer->GetSprite().GetInstanceID() : 0;
    }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override
    {
        // A float curve named "m_Sprite" is refused too: both the name and the curve kind must
        // match.
        if (!isPPtrCurve || attribute != "m_Sprite")
            return false;
        binding.attribute = 0;
        return true;
    }
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve&) const override
    {
        // The curve's values name sprites.
        if (AsSpriteRenderer(&target) == nullptr || !binding.isPPtrCurve)
            return -1;
        // Success is reported as the class of the curve's values, refusal as -1.
        return kClassID_Sprite;
    }
};

SpriteRendererAnimationBinding* gBinding = nullptr;
} // namespace

void InitializeSpriteRendererAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // A repeated call keeps the binding already registered.
    if (animation == nullptr || gBinding != nullptr)
        return;
    gBinding = OSTRA_NEW(SpriteRendererAnimationBinding, kMemSprites)();
    animation->RegisterIAnimationBinding(kClassID_SpriteRenderer, kSpriteRendererCustomBindingType, gBinding);
}

void CleanupSpriteRendererAnimationBindingInterface()
{
    if (gBinding == nullptr)
        return;
    // The module must not keep answering through a freed binding.
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterIAnimationBinding(kClassID_SpriteRenderer, kSpriteRendererCustomBindingType, nullptr);
    OSTRA_DELETE(gBinding, kMemSprites);
    // Null again, so a second cleanup does nothing and a later initialize can register anew.
    gBinding = nullptr;
}

IAnimationBinding* GetSpriteRendererAnimationBinding()
{
    return gBinding;
}
