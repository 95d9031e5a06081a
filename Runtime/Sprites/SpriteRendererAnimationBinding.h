#pragma once
// Animation clips switch a sprite renderer's sprite through one custom binding of class 212 (custom
// binding type 23): the object-reference curve "m_Sprite", whose values are sprite instance IDs.
class IAnimationBinding;

enum
{
    kSpriteRendererCustomBindingType = 23
};

// Registers the binding with the animation module; nothing without one.
void InitializeSpriteRendererAnimationBindingInterface();
void CleanupSpriteRendererAnimationBindingInterface();
// The registered binding (null when none).
IAnimationBinding* GetSpriteRendererAnimationBinding();
