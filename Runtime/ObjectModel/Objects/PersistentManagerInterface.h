#pragma once
// What the object model needs from the persistent manager. The persistence library implements
// it and installs it at start-up; the object model only calls through this interface, so the
// two libraries never depend on each other in a cycle. With nothing installed, nothing loads.
#include <stdint.h>

class Object;

struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex;
    int64_t localIdentifierInFile;
    LocalSerializedObjectIdentifier() : localSerializedFileIndex(0), localIdentifierInFile(0) {}
};

class IPersistentManager
{
public:
    virtual ~IPersistentManager() {}
    // Loads the object synchronously when its file knows it; null otherwise.
    virtual Object* ReadObject(int instanceID, int typeID) = 0;
    virtual bool IsObjectAvailable(int instanceID) = 0;
    virtual Object* GetPartiallyLoadedObject(int instanceID) = 0;
    virtual Object* PreallocateObjectThreaded(int instanceID) = 0;
    // mode 0: forget the file location only; mode 1: also remove the object from its file.
    virtual void MakeObjectUnpersistent(int instanceID, int mode) = 0;
    virtual void InstanceIDToLocalSerializedObjectIdentifier(int instanceID,
                                                             LocalSerializedObjectIdentifier& out) = 0;
    virtual void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier,
                                                             int& outInstanceID, bool threaded) = 0;
};

IPersistentManager* GetIPersistentManager();
void SetIPersistentManager(IPersistentManager* manager);
