/*
 * Inline helpers that reach a component's transform through its game object and test a vector for
 * usable numbers.
 */
#pragma once
// Small helpers the 2D physics components share.
#include <cmath>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace Physics2DHelpers
{
inline Transform* TransformOf(const Ostra::Component& component)
{
    // Null when the component has no game object, so callers test the result.
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
}

inline bool IsFiniteVector(const Vector2f& v)
{
    // One NaN or infinite component is enough to fail.
    return std::isfinite(v.x) && std::isfinite(v.y);
}
} // namespace Physics2DHelpers
