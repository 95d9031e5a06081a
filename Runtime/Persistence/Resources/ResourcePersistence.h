#pragma once
// What the resource managers need of the persistent manager beyond IPersistentManager: the
// instance ID reserved for an object of a file (without loading it) and the stored class of an
// object that is not loaded. By default both go to the persistent manager; tests install a double.
#include <stdint.h>

#include <string>

class IResourcePersistence
{
public:
    virtual ~IResourcePersistence() {}
    // 0 when no persistent manager exists.
    virtual int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifierInFile) = 0;
    // -1 when the object is not known to any file.
    virtual int GetSerializedClassID(int instanceID) = 0;
};

// The installed implementation, else the one forwarding to the persistent manager.
IResourcePersistence& GetResourcePersistence();
// Null restores the forwarding implementation.
void SetResourcePersistence(IResourcePersistence* persistence);
// What is installed; null while the forwarding implementation serves.
IResourcePersistence* GetInstalledResourcePersistence();
