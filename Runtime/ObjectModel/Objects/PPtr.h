#pragma once
// PPtr<T>: a reference to another engine object by instance ID. It never dangles: resolution looks
// the ID up and, for objects that live in files, loads the target on demand.
// ImmediatePtr<T>: the same reference held as a plain pointer, filled when it is read.
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

enum
{
    kTransferReadWriteFromSerializedFile = 0x1,
    kTransferThreadedSerialization = 0x800000
};

// The ID map first, then the file (positive IDs only).
inline Object* ResolveInstanceIDToObject(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr)
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

// A reference answers only with an object of its class: a damaged file can name an object of
// another class, which read through the wrong type would corrupt memory. Such a target reads as null.
inline bool ObjectIsOfClass(const Object& object, int classID)
{
    const int objectClassID = object.GetClassID();
    if (IsDerivedFromImpl::gTable != nullptr && IsDerivedFromImpl::IsDerivedFrom(objectClassID, classID))
        return true;
    // Classes the derivation table does not cover yet (registered after it was built): the base chain.
    for (const RTTI* r = Object::ClassIDToRTTI(objectClassID); r != nullptr; r = r->base)
        if (r->classID == classID)
            return true;
    return false;
}
template<class T>
inline T* ObjectCastIfOfClass(Object* object)
{
    if (object == nullptr || !ObjectIsOfClass(*object, T::GetClassIDStatic()))
        return nullptr;
    return static_cast<T*>(object);
}
template<>
inline Object* ObjectCastIfOfClass<Object>(Object* object)
{
    return object;
}

inline void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out)
{
    out = LocalSerializedObjectIdentifier();
    if (GetIPersistentManager() != nullptr)
        GetIPersistentManager()->InstanceIDToLocalSerializedObjectIdentifier(instanceID, out);
}

inline void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier,
                                                        int& outInstanceID, bool threaded = false)
{
    outInstanceID = 0;
    if (GetIPersistentManager() != nullptr)
        GetIPersistentManager()->LocalSerializedObjectIdentifierToInstanceID(identifier, outInstanceID, threaded);
}

// The stored pair of one reference: (file index, local ID) inside a serialized file, otherwise
// (instance ID, 0).
template<class TransferFunction>
inline int TransferObjectReference(TransferFunction& transfer, int instanceID, bool* outThreaded)
{
    const bool fileData = (transfer.GetFlags() & kTransferReadWriteFromSerializedFile) != 0;
    int32_t fileID = 0;
    int64_t pathID = 0;
    if (transfer.IsWriting())
    {
        if (fileData)
        {
            LocalSerializedObjectIdentifier local;
            InstanceIDToLocalSerializedObjectIdentifier(instanceID, local);
            fileID = local.localSerializedFileIndex;
            pathID = local.localIdentifierInFile;
        }
        else
            fileID = instanceID;
    }
    // The pair is the reference's own bookkeeping, not a field users edit.
    transfer.Transfer(fileID, "m_FileID", kInternalField);
    transfer.Transfer(pathID, "m_PathID", kInternalField);
    *outThreaded = false;
    if (!transfer.IsReading())
        return instanceID;
    if (!fileData)
        return fileID;
    LocalSerializedObjectIdentifier local;
    local.localSerializedFileIndex = fileID;
    local.localIdentifierInFile = pathID;
    *outThreaded = (transfer.GetFlags() & kTransferThreadedSerialization) != 0;
    int resolved = 0;
    LocalSerializedObjectIdentifierToInstanceID(local, resolved, *outThreaded);
    return resolved;
}

template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    operator T*() const
    {
        if (m_InstanceID == 0)
            return nullptr;
        return ObjectCastIfOfClass<T>(ResolveInstanceIDToObject(m_InstanceID));
    }
    T* operator->() const { return ObjectCastIfOfClass<T>(ResolveInstanceIDToObject(m_InstanceID)); }
    T& operator*() const { return *ObjectCastIfOfClass<T>(ResolveInstanceIDToObject(m_InstanceID)); }

    bool IsNull() const { return m_InstanceID == 0; }
    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

    // "PPtr<" + class name + ">", the type name of the reference in type trees. Kept in the
    // function's own storage, not on the heap: it outlives the memory manager's leak report.
    static const char* GetTypeString()
    {
        struct Name
        {
            char text[128];
            Name() { snprintf(text, sizeof(text), "PPtr<%s>", T::GetClassStringStatic()); }
        };
        static const Name name;
        return name.text;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        bool threaded;
        m_InstanceID = TransferObjectReference(transfer, m_InstanceID, &threaded);
    }

private:
    int m_InstanceID;
};

template<class T>
class ImmediatePtr
{
public:
    ImmediatePtr() : m_Target(nullptr) {}
    ImmediatePtr(T* target) : m_Target(target) {}

    operator T*() const { return m_Target; }
    T* operator->() const { return m_Target; }
    T& operator*() const { return *m_Target; }
    int GetInstanceID() const { return m_Target != nullptr ? m_Target->GetInstanceID() : 0; }

    void AssignObjectFromInstanceID(int instanceID, bool threaded)
    {
        m_Target = ObjectCastIfOfClass<T>(PreallocateObjectFromPersistentManager(instanceID, threaded));
    }

    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        bool threaded;
        int id = TransferObjectReference(transfer, GetInstanceID(), &threaded);
        if (transfer.IsReading())
            AssignObjectFromInstanceID(id, threaded);
    }

private:
    T* m_Target;
};
