#pragma once
// What a curve's binding record says about itself: transform binding types and their curve counts,
// muscle and object-reference bindings, and the attribute bindings compare by (both rotation forms
// of a transform are one value). Shared by the animation set's union of clip bindings, the binding
// constants and the clip builders.
#include <stdint.h>

#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"

namespace OstraEngine
{
namespace Animation
{
enum
{
    kClassGameObject = 1,
    kClassTransform = 4,
    kClassAnimator = 95,
    kClassScriptComponent = 114,
    kClassRectTransform = 224
};

// The attribute of a binding on a transform.
enum TransformBindingType : uint32_t
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4 // customType is 10 plus the rotation order
};

enum
{
    kEulerCustomTypeBase = 10,
    kMuscleBindingCustomType = 8
};

// Curves a transform binding of that type takes; 1 for any other value.
inline int GetCurveCountForBindingType(uint32_t type)
{
    switch (type)
    {
    case kBindTransformPosition:
    case kBindTransformScale:
    case kBindTransformEuler:
        return 3;
    case kBindTransformRotation:
        return 4;
    default:
        return 1;
    }
}

inline bool IsTransformType(int classID)
{
    return classID == kClassTransform || classID == kClassRectTransform;
}
inline bool IsMuscleBinding(const GenericBinding& binding)
{
    return binding.classID == kClassAnimator && binding.customType == kMuscleBindingCustomType;
}
inline bool IsPPtrAnimation(const GenericBinding& binding)
{
    return binding.isPPtrCurve;
}
// Only transform curves may be found constant across clips and left unwritten.
inline bool DoesBindingSupportConstantCurveOptimization(const GenericBinding& binding)
{
    return binding.classID == kClassTransform;
}
inline bool IsRotationAttribute(uint32_t attribute)
{
    return attribute == kBindTransformRotation || attribute == kBindTransformEuler;
}
// Sorting, hashing and de-duplication see a quaternion and an Euler rotation as one attribute.
inline uint32_t AttributeForComparison(const GenericBinding& binding)
{
    return IsRotationAttribute(binding.attribute) ? (uint32_t)kBindTransformRotation : binding.attribute;
}
// The curves one binding of a clip covers.
inline int GetCurveCount(const GenericBinding& binding)
{
    return binding.classID == kClassTransform ? GetCurveCountForBindingType(binding.attribute) : 1;
}

inline void CreateTransformBinding(const std::string& path, int type, GenericBinding& out)
{
    out = GenericBinding();
    out.path = trelim::HashKeyString(path.c_str());
    out.attribute = (uint32_t)type;
    out.classID = kClassTransform;
}

// The stored record and the runtime one carry the same fields; the script goes by instance ID.
inline GenericBinding ToGenericBinding(const StoredGenericBinding& stored)
{
    GenericBinding binding;
    binding.path = stored.path;
    binding.attribute = stored.attribute;
    binding.classID = stored.classID;
    binding.customType = stored.customType;
    binding.isPPtrCurve = stored.isPPtrCurve != 0;
    binding.scriptInstanceID = stored.script.GetInstanceID();
    return binding;
}
inline StoredGenericBinding ToStoredGenericBinding(const GenericBinding& binding)
{
    StoredGenericBinding stored;
    stored.path = binding.path;
    stored.attribute = binding.attribute;
    stored.script = PPtr<Object>(binding.scriptInstanceID);
    stored.classID = (uint16_t)binding.classID;
    stored.customType = binding.customType;
    stored.isPPtrCurve = binding.isPPtrCurve ? 1 : 0;
    return stored;
}
} // namespace Animation
} // namespace OstraEngine
