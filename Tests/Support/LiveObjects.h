#pragma once
// Tear-down helpers that leave no object behind before the class tables go. Every object is
// looked up by instance ID at the moment it is destroyed, never through a pointer gathered
// earlier: destroying one object may free others (components with their game object, a
// hierarchy handed to the batch-delete thread).
#include <vector>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/Object.h"

namespace TestSupport
{
// Instance IDs of the live objects of a class (and its subclasses).
inline std::vector<int> LiveInstanceIDs(int classID)
{
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(classID, objects);
    std::vector<int> ids;
    for (size_t i = 0; i < objects.size(); ++i)
        ids.push_back(objects[i]->GetInstanceID());
    return ids;
}

inline void DeleteAllLiveObjects()
{
    std::vector<int> loaded;
    Object::ms_IDToPointer->for_each([&](int id, Object*) { loaded.push_back(id); });
    for (int id : loaded)
        if (Object* o = Object::IDToPointer(id))
            delete_object_internal(o);
}
} // namespace TestSupport
