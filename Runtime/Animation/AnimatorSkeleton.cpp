/*
 * Finds the skeleton interface of an animator: the class ID is checked before the cast, and the
 * game object search stops at the first component of that class and casts it the same way.
 */
#include "Runtime/Animation/AnimatorSkeleton.h"

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"

AnimatorSkeleton* GetAnimatorSkeleton(Object* object)
{
    if (object == nullptr || object->GetClassID() != kClassID_Animator)
        return nullptr;
    return dynamic_cast<AnimatorSkeleton*>(object);
}

AnimatorSkeleton* FindAnimatorSkeleton(GameObject& gameObject)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == kClassID_Animator)
            return GetAnimatorSkeleton(gameObject.GetComponentPtrAtIndex(i));
    return nullptr;
}
