/*
 * Gives the tests an object model with real class IDs and a persistence layer that needs no files.
 * ResourceTest::SetUp registers the classes and then installs one FakePersistence behind both
 * persistence interfaces, so object reads, class queries and reference translation share the
 * m_Stored table. Tests fill that table through Store and read the load order back from m_Reads.
 * TearDown goes the other way: objects are destroyed while their classes and the persistence
 * object still exist, and only then are the globals reset. Bytes is independent of all this and
 * composes expected or input data by hand.
 */
#pragma once
// Shared by the resource-manager tests: concrete stand-ins registered under real class IDs, a
// persistent-manager double whose "files" are plain tables, a log capture and the fixture that
// registers the classes around each test.
#include "Support/LogCapture.h"
#include <gtest/gtest.h>

#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/ClassTable.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/Persistence/Resources/ResourceManager.h"
#include "Runtime/Persistence/Resources/ResourcePersistence.h"
#include "Tests/Support/TestObjectClass.h"

namespace resourcetest
{
// A producible object of class kID whose C++ base is Base (so derived-from tests see a hierarchy).
template<int kID, class Base>
class Probe : public Base
{
public:
    Probe(MemLabelIdentifier label, ObjectCreationMode mode) : Base(label, mode) {}
    // The class name is taken from the class table entry for kID, so the ID must be present in
    // that table.
    OSTRA_TEST_OBJECT_CLASS(Probe, Base, kID, FindClassTableEntry(kID)->name)
};

typedef Probe<21, NamedObject> Material;
typedef Probe<27, NamedObject> Texture;
typedef Probe<28, Texture> Texture2D;
typedef Probe<43, NamedObject> Mesh;
typedef Probe<48, NamedObject> Shader;
typedef Probe<49, NamedObject> TextAsset;
typedef Probe<kClassID_DavaVurudirov, NamedObject> ScriptComponent;
typedef Probe<115, TextAsset> MonoScript;
typedef Probe<128, NamedObject> Font;

// Objects "stored in files": instance ID -> (class, file index, local ID). Reading produces the
// object under its instance ID and records the order of reads.
class FakePersistence : public IPersistentManager, public IResourcePersistence
{
public:
    struct Stored
    {
        int classID;
        int fileIndex;
        int64_t localID;
    };

    // Storing an ID again replaces its entry. The default file index and local ID are the same for
    // each caller, so tests that translate references must pass distinct pairs.
    void Store(int instanceID, int classID, int fileIndex = 0, int64_t localID = 0)
    {
        m_Stored[instanceID] = Stored{classID, fileIndex, localID};
    }

    // An object already in memory is returned without a record, so m_Reads lists only objects
    // produced here. An ID missing from the table gives null, and a failed Produce is not recorded
    // either.
    Object* ReadObject(int instanceID, int) override
    {
        if (Object* loaded = Object::IDToPointer(instanceID))
            return loaded;
        std::map<int, Stored>::const_iterator it = m_Stored.find(instanceID);
        if (it == m_Stored.end())
            return nullptr;
        Object* object = Object::Produce(it->second.classID, instanceID, kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            m_Reads.push_back(instanceID);
        return object;
    }
    bool IsObjectAvailable(int instanceID) override { return m_Stored.count(instanceID) != 0; }
    Object* GetPartiallyLoadedObject(int) override { return nullptr; }
    Object* PreallocateObjectThreaded(int) override { return nullptr; }
    void MakeObjectUnpersistent(int, int) override {}
    // An unknown ID leaves out as the caller set it up.
    void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out) override
    {
        std::map<int, Stored>::const_iterator it = m_Stored.find(instanceID);
        if (it == m_Stored.end())
            return;
        out.localSerializedFileIndex = it->second.fileIndex;
        out.localIdentifierInFile = it->second.localID;
    }
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& out,
                                                     bool) override
    {
        // Starts from 0, the result when nothing matches. The scan does not stop at a match, so if
        // two entries share a pair, the one with the highest instance ID wins.
        out = 0;
        for (const auto& stored : m_Stored)
            if (stored.second.fileIndex == identifier.localSerializedFileIndex &&
                stored.second.localID == identifier.localIdentifierInFile)
                out = stored.first;
    }

    // IDs are handed out 2, 4, 6, ... per (path, local ID); the class stored there comes from m_FileClasses.
    int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localID) override
    {
        // Each call is recorded, including repeats that are answered from m_IDs.
        m_Asked.push_back(std::make_pair(path, localID));
        std::pair<std::string, int64_t> key(path, localID);
        std::map<std::pair<std::string, int64_t>, int>::const_iterator it = m_IDs.find(key);
        if (it != m_IDs.end())
            return it->second;
        // Computed before the insert below, so the first new key gets 2 * (0 + 1) = 2 and the
        // second gets 4. A repeated key keeps its first ID.
        const int id = 2 * (int)(m_IDs.size() + 1);
        m_IDs[key] = id;
        // The class is looked up by local ID alone, whatever the path. Without a class the ID is
        // still handed out, but it is not stored and so cannot be read.
        std::map<int64_t, int>::const_iterator stored = m_FileClasses.find(localID);
        if (stored != m_FileClasses.end())
            Store(id, stored->second, 0, localID);
        return id;
    }
    int GetSerializedClassID(int instanceID) override
    {
        // Counts queries for unknown IDs too; those are answered with -1.
        ++m_ClassQueries;
        std::map<int, Stored>::const_iterator it = m_Stored.find(instanceID);
        return it != m_Stored.end() ? it->second.classID : -1;
    }

    // Destroys what ReadObject produced, skipping IDs whose object is already gone, and empties
    // the record so that a later read starts a new list.
    void DestroyRead()
    {
        for (int id : m_Reads)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        m_Reads.clear();
    }

    std::map<int, Stored> m_Stored;
    std::map<int64_t, int> m_FileClasses; // local ID in the built-in file -> class
    std::map<std::pair<std::string, int64_t>, int> m_IDs;
    std::vector<std::pair<std::string, int64_t> > m_Asked;
    std::vector<int> m_Reads;
    int m_ClassQueries = 0;
};

template<class T>
void RegisterForTest()
{
    RegisterInitializeClassCallback(T::GetClassIDStatic(), &T::RegisterClass, nullptr, nullptr, nullptr);
}

// The manager bases, the resource manager and the stand-ins above.
inline void RegisterResourceTestClasses()
{
    // The object model must be started before classes are registered, and registration must be
    // finished before InitializeAllClasses runs over them.
    Object::StaticInitialize();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_ResourceManager();
    RegisterForTest<Material>();
    RegisterForTest<Texture>();
    RegisterForTest<Texture2D>();
    RegisterForTest<Mesh>();
    RegisterForTest<Shader>();
    RegisterForTest<TextAsset>();
    RegisterForTest<ScriptComponent>();
    RegisterForTest<MonoScript>();
    RegisterForTest<Font>();
    Object::InitializeAllClasses();
}

// The streamed layout spelled out by hand, in either byte order.
struct Bytes
{
    // Has no default, so it must be set before the first write.
    bool big;
    std::vector<uint8_t> data;
    void U32(uint32_t v)
    {
        // The value 3 becomes 03 00 00 00 in little-endian order and 00 00 00 03 in big-endian
        // order.
        for (int i = 0; i < 4; ++i)
            data.push_back((uint8_t)(v >> (big ? 24 - 8 * i : 8 * i)));
    }
    void U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            data.push_back((uint8_t)(v >> (big ? 56 - 8 * i : 8 * i)));
    }
    // Length, characters, then zero bytes up to a multiple of four counted from the start of data.
    // "sounds/beep" written at offset 4 ends at 4 + 4 + 11 = 19 and gets one zero byte. The length
    // leaves out the padding.
    void Str(const std::string& s)
    {
        U32((uint32_t)s.size());
        data.insert(data.end(), s.begin(), s.end());
        while (data.size() % 4 != 0)
            data.push_back(0);
    }
    // Twelve bytes: a 32-bit file index followed by a 64-bit local ID, with no padding between
    // them.
    void Ref(int32_t fileID, int64_t pathID)
    {
        U32((uint32_t)fileID);
        U64((uint64_t)pathID);
    }
};

class ResourceTest : public ::testing::Test

{
protected:
    void SetUp() override
    {
        RegisterResourceTestClasses();
        SetIPersistentManager(&m_Persistence);
        SetResourcePersistence(&m_Persistence);
    }
    void TearDown() override
    {
        // Destroys the objects that were read, then those from Create, while the class tables are
        // still in place. A test must not destroy an object it got from Create, because this loop
        // does so by pointer.
        m_Persistence.DestroyRead();
        for (Object* object : m_Created)
            DestroySingleObject(object);
        m_Created.clear();
        SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
        SetIPersistentManager(nullptr);
        SetResourcePersistence(nullptr);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    // instanceID 0 lets the object model choose one.
    template<class T>
    T* Create(int instanceID = 0)
    {
        T* object =
            static_cast<T*>(Object::Produce(T::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
        m_Created.push_back(object);
        return object;
    }

    FakePersistence m_Persistence;
    std::vector<Object*> m_Created;
};
} // namespace resourcetest
