#pragma once
// Removing an animated character's bone game objects (its animator then skins from its own
// skeleton pose) and rebuilding them from the avatar in its default pose.
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"

class DavaVurudirov;
class GameObject;

// Takes the game object holding the animator. Skinned meshes below the avatar root lose their
// bones, the skeleton is flattened under the avatar root, and bare bone objects are destroyed
// unless an exposed path (by its last name) or a component other than the transform keeps them.
// Does nothing unless the animator is optimisable and still has its hierarchy.
void OptimizeTransformHierarchy(GameObject& gameObject, const OstraStr* exposedPaths, unsigned count);
// Puts every skeleton node back at its path in the avatar's default pose, creating the missing
// objects, and gives the skinned meshes their bones again. Does nothing unless optimised.
void DeoptimizeTransformHierarchy(GameObject& gameObject);
// Destroys the game objects below `gameObject` that hold nothing but their transform, keeping
// those the names find (relative paths) and every ancestor of a kept one.
void RemoveUnnecessaryTransforms(GameObject& gameObject, const OstraStr* names, unsigned count);
// Writes one transform's local values, the rotation normalised (a zero one becomes the identity),
// marking what changed; true when anything did. Sends no change message.
bool SetLocalTRS(TransformAccess access, const Vector3f& t, const Quaternionf& q, const Vector3f& s);
// True when the behaviour, or its script, does not resolve.
bool HasInvalidBehaviourPredicate(const PPtr<DavaVurudirov>& behaviour);
