#pragma once
// While objects of one file are written, their references name objects of that same file: this
// stands in for the persistent manager and turns the instance IDs it knows into (file 0, path ID).
// Objects of other files are named through `external` (file index in the written file, path ID).
#include <cstdint>
#include <map>

#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"

namespace TestSupport
{
class SameFileReferences : public IPersistentManager
{
public:
    std::map<int, int64_t> pathIDs;
    std::map<int, LocalSerializedObjectIdentifier> external;

    Object* ReadObject(int, int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    Object* GetPartiallyLoadedObject(int) override { return nullptr; }
    Object* PreallocateObjectThreaded(int) override { return nullptr; }
    void MakeObjectUnpersistent(int, int) override {}
    void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out) override
    {
        out = LocalSerializedObjectIdentifier();
        std::map<int, int64_t>::const_iterator it = pathIDs.find(instanceID);
        if (it != pathIDs.end())
            out.localIdentifierInFile = it->second;
        std::map<int, LocalSerializedObjectIdentifier>::const_iterator other = external.find(instanceID);
        if (other != external.end())
            out = other->second;
    }
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier&, int& outInstanceID,
                                                     bool) override
    {
        outInstanceID = 0;
    }
};
} // namespace TestSupport
