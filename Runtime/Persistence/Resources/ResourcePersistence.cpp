/*
 * Sends the resource managers' persistence queries to the object in gInstalled when there is one,
 * otherwise to a forwarder that passes them to the persistent manager.
 */
#include "Runtime/Persistence/Resources/ResourcePersistence.h"

#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

namespace
{
class PersistentManagerForwarder : public IResourcePersistence
{
public:
    int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifierInFile) override
    {
        // Looked up on each call, so the forwarder can serve before the manager exists.
        PersistentManager* manager = GetPersistentManagerPtr();
        return manager != nullptr ? manager->GetInstanceIDFromPathAndFileID(path, localIdentifierInFile) : 0;
    }
    int GetSerializedClassID(int instanceID) override
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        return manager != nullptr ? manager->GetSerializedClassID(instanceID) : -1;
    }
};

PersistentManagerForwarder gForwarder;
// Not owned: nothing here deletes it, so the installer must keep it alive until it is replaced.
IResourcePersistence* gInstalled = nullptr;
} // namespace

IResourcePersistence& GetResourcePersistence()
{
    return gInstalled != nullptr ? *gInstalled : gForwarder;
}

void SetResourcePersistence(IResourcePersistence* persistence)
{
    gInstalled = persistence;
}

IResourcePersistence* GetInstalledResourcePersistence()
{
    return gInstalled;
}
