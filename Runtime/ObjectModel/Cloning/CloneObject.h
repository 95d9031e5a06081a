#pragma once
// Copying objects at run time. A game object, or a component on one, is copied together with its
// whole game object, every child and all their components (the island); anything else is copied
// alone. Data goes through the binary serializer, references into the island are pointed at the
// copies, references out of it are kept, and the copies are awakened together.
#include <functional>
#include <utility>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/stl_allocator.h"
#include "Runtime/Foundation/Memory/vector_map.h"

class Object;
class Transform;

// Source instance ID -> instance ID of its copy, sorted by source ID.
typedef vector_map<int, int, std::less<int>, stl_allocator<std::pair<int, int>, kMemTempAlloc, 4> > CloneRemapTable;

// Copy with no parent; renamed "<name> (Clone)" and awake. Null when nothing could be copied.
Object* CloneObject(Object& source);
// Copy placed under parent; with worldPositionStays it keeps the source's world pose.
Object* CloneObject(Object& source, Transform& parent, bool worldPositionStays);
// Copy at a world position and rotation, without or with a parent; awake.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
Object* InstantiateObject(Object& source, Transform& parent, const Vector3f& position, const Quaternionf& rotation);
// The shared step of the two above: the copies are not awakened; the caller must call
// AwakeAndActivateClonedObjects with the same table afterwards.
Object* InstantiateObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
                          CloneRemapTable& remap);

// Produces the empty copies (registered, not awake) under the object-creation lock and fills remap.
void CollectAndProduceClonedIsland(Object& source, Transform* parent, CloneRemapTable& remap);
// Clears the copies' hide flags and awakes them in the awake queue's order (awake mode 4).
void AwakeAndActivateClonedObjects(const CloneRemapTable& remap);

// The scripting runtime gives a copied script component (class 114) its source's script before
// its fields are read; unset, script components are copied like any other component.
typedef void (*CloneScriptingDataFunction)(Object& source, Object& copy);
void SetCloneScriptingDataFunction(CloneScriptingDataFunction function);
CloneScriptingDataFunction GetCloneScriptingDataFunction();
