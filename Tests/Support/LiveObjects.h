#pragma once
// Frees every object still registered in the instance-ID map, for tear-downs that must leave no
// object behind before the class tables go.
#include <vector>

#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/Object.h"

namespace TestSupport
{
inline void DeleteAllLiveObjects()
{
    std::vector<Object*> loaded;
    Object::ms_IDToPointer->for_each([&](int, Object* o) { loaded.push_back(o); });
    for (Object* o : loaded)
        delete_object_internal(o);
}
} // namespace TestSupport
