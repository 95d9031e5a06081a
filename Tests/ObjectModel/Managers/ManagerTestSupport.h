/*
 * Lets manager tests run against in-memory doubles, so that they need no serialized files. SetUp
 * rebuilds the object system and the class table, then installs one fake under both persistence
 * interfaces; TearDown undoes this in a fixed order. The fake maps locations to class IDs and
 * instance IDs, produces objects on request and logs calls, so a test can check what was asked for
 * and in which order. Objects come either from Create or from the fake's ReadObject, and each
 * route keeps its own list for destruction.
 */
#pragma once
// Shared by the manager tests: concrete stand-ins for the settings managers (registered under the
// real class IDs), a fake persistent manager that serves objects by (path, local identifier), and
// a fixture that registers the class table around each test.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/GameManagerPersistence.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Tests/Support/TestObjectClass.h"

// What the fake managers remember of the calls made on them.
struct FakeManagerRecord
{
    virtual ~FakeManagerRecord() {}
    // Holds -100 until AwakeFromLoad runs, then the mode of the latest call only.
    int m_AwakeMode = -100;
    bool m_WasReset = false;
};

// A concrete manager of any class ID, deriving from the real manager base.
template<int kID, class Base>
class FakeManager : public Base, public FakeManagerRecord
{
public:
    FakeManager(MemLabelIdentifier label, ObjectCreationMode mode) : Base(label, mode) {}
    // The class name comes from the class table entry for kID. The lookup result is dereferenced
    // directly, so kID must be an ID that the table contains.
    OSTRA_TEST_OBJECT_CLASS(FakeManager, Base, kID, FindClassTableEntry(kID)->name)
    bool ShouldWriteForBuild() const override { return s_WriteForBuild; }
    // Records the mode without calling Base, so whatever the base does on awakening does not
    // happen to a fake. Reset works the same way.
    void AwakeFromLoad(AwakeFromLoadMode mode) override { m_AwakeMode = mode; }
    void Reset() override { m_WasReset = true; }

    // Each combination of kID and Base has its own flag. It is static and the fixture does not
    // touch it, so a test that changes it must restore it before the next test runs.
    static bool s_WriteForBuild;
};
template<int kID, class Base>
bool FakeManager<kID, Base>::s_WriteForBuild = true;

// The number is the class ID the fake registers under; the second argument makes it a global
// manager.
typedef FakeManager<129, GlobalGameManager> FakePlayerSettings;
typedef FakeManager<13, GlobalGameManager> FakeInputManager;
typedef FakeManager<141, GlobalGameManager> FakeBuildSettings;
typedef FakeManager<30, GlobalGameManager> FakeGraphicsSettings;
typedef FakeManager<47, GlobalGameManager> FakeQualitySettings;
typedef FakeManager<300, GlobalGameManager> FakeRuntimeInitializeOnLoadManager;
typedef FakeManager<5, GlobalGameManager> FakeTimeManager;
// These two derive from the level manager base instead, so they take the per-level paths.
typedef FakeManager<104, LevelGameManager> FakeRenderSettings;
typedef FakeManager<157, LevelGameManager> FakeLightmapSettings;

// Stands in for the persistence library's preload list.
class FakePreloadData : public NamedObject
{
public:
    FakePreloadData(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(FakePreloadData, NamedObject, 150, "PreloadData")
    std::vector<int> m_Preload;
};

// Files are (path, local identifier) -> class ID; reading an object produces it under its ID.
class FakePersistentManager : public IPersistentManager, public IGameManagerPersistence
{
public:
    // Records only the class. The instance ID is handed out separately by
    // GetInstanceIDFromPathAndFileID, and ReadObject needs both entries. Adding the same location
    // twice keeps the later class ID.
    void AddObject(const std::string& path, int64_t localID, int classID) { m_Files[{path, localID}] = classID; }

    Object* ReadObject(int instanceID, int) override
    {
        // An object that already exists is returned as it is, so reading twice neither produces a
        // second one nor lists it twice in m_Produced.
        if (Object* loaded = Object::IDToPointer(instanceID))
            return loaded;
        // m_IDs is keyed by location, so finding the location of an ID takes a linear search. For
        // example, if ("a", 1) was given ID 2 and added with class 129, reading 2 produces a class
        // 129 object under ID 2.
        for (const auto& location : m_IDs)
        {
            if (location.second != instanceID)
                continue;
            auto file = m_Files.find(location.first);
            // A location can have an ID without ever having been added; reading it then fails like
            // a missing object.
            if (file == m_Files.end())
                return nullptr;
            Object* object = Object::Produce(file->second, instanceID, kMemBaseObject, kCreateObjectDefault);
            if (object != nullptr)
                m_Produced.push_back(instanceID);
            return object;
        }
        return nullptr;
    }
    bool IsObjectAvailable(int) override { return false; }
    Object* GetPartiallyLoadedObject(int) override { return nullptr; }
    Object* PreallocateObjectThreaded(int) override { return nullptr; }
    void MakeObjectUnpersistent(int, int) override {}
    // References inside "the file itself" use the identifiers recorded under the empty path.
    void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out) override
    {
        // Without a match, out is left untouched, so the caller has to initialise it. ID 0 never
        // matches.
        for (const auto& location : m_IDs)
            if (location.first.first.empty() && location.second == instanceID && instanceID != 0)
            {
                out.localSerializedFileIndex = 0;
                out.localIdentifierInFile = location.first.second;
            }
    }
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& out,
                                                     bool) override
    {
        // Looks up but never allocates: an unknown identifier, or a file index other than 0, gives
        // 0.
        auto it = m_IDs.find({std::string(), identifier.localIdentifierInFile});
        out = identifier.localSerializedFileIndex == 0 && it != m_IDs.end() ? it->second : 0;
    }

    int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localID) override
    {
        // Logged before the lookup, so repeated requests for one location appear each time.
        m_Asked.push_back({path, localID});
        auto it = m_IDs.find({path, localID});
        if (it != m_IDs.end())
            return it->second;
        // New IDs run 2, 4, 6 and so on. The counter is raised before use, so 0 is never handed
        // out and can keep meaning no object.
        m_NextID += 2;
        m_IDs[{path, localID}] = m_NextID;
        return m_NextID;
    }
    void LoadObjectsThreaded(int* instanceIDs, int count) override
    {
        // Copies the batch and loads nothing; each call adds one entry, even when count is 0.
        m_ThreadedLoads.push_back(std::vector<int>(instanceIDs, instanceIDs + count));
    }
    int LoadFileCompletely(const std::string& path) override
    {
        m_CompletelyLoaded.push_back(path);
        return m_LoadFileResult;
    }
    void GetPreloadDataInstanceIDs(Object& preloadData, dynamic_array<int>& out) override
    {
        // The cast is unchecked, so the argument must be a FakePreloadData.
        const std::vector<int>& ids = static_cast<FakePreloadData&>(preloadData).m_Preload;
        out.clear();
        for (int id : ids)
            out.push_back(id);
    }

    // The local identifiers asked for in one file, in order.
    std::vector<int64_t> AskedIn(const std::string& path) const
    {
        std::vector<int64_t> ids;
        for (const auto& asked : m_Asked)
            if (asked.first == path)
                ids.push_back(asked.second);
        return ids;
    }

    void DestroyProduced()
    {
        // Goes through IDs, not stored pointers. Clearing the list afterwards makes a second call
        // do nothing.
        for (int id : m_Produced)
            DestroySingleObject(Object::IDToPointer(id));
        m_Produced.clear();
    }

    std::map<std::pair<std::string, int64_t>, int> m_Files;
    std::map<std::pair<std::string, int64_t>, int> m_IDs;
    std::vector<std::pair<std::string, int64_t>> m_Asked;
    std::vector<int> m_Produced;
    std::vector<std::vector<int>> m_ThreadedLoads;
    std::vector<std::string> m_CompletelyLoaded;
    int m_LoadFileResult = 0;
    int m_NextID = 0;
};

// Registers the manager bases and the stand-ins above, then the rest of the class table, and
// initialises the manager context; undoes all of it afterwards.
class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Persistence = FakePersistentManager();
        Object::StaticInitialize();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_LevelGameManager();
        RegisterFake<FakePlayerSettings>();
        RegisterFake<FakeInputManager>();
        RegisterFake<FakeBuildSettings>();
        RegisterFake<FakeGraphicsSettings>();
        RegisterFake<FakeQualitySettings>();
        RegisterFake<FakeRuntimeInitializeOnLoadManager>();
        RegisterFake<FakeTimeManager>();
        RegisterFake<FakeRenderSettings>();
        RegisterFake<FakeLightmapSettings>();
        RegisterFake<FakePreloadData>();
        // Runs before the rest of the table is filled in, so a suite can put its real class in
        // place first.
        RegisterExtraClasses();
        RegisterWholeClassTableForTests();
        ManagerContextInitializeClasses();
        SetIPersistentManager(&m_Persistence);
        SetIGameManagerPersistence(&m_Persistence);
    }
    void TearDown() override
    {
        // Objects go first, while their classes are still registered. The slots are cleared next
        // because they may point at objects just destroyed, and the interface pointers because
        // m_Persistence dies with the fixture.
        m_Persistence.DestroyProduced();
        for (Object* object : m_Created)
            DestroySingleObject(object);
        m_Created.clear();
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        SetIPersistentManager(nullptr);
        SetIGameManagerPersistence(nullptr);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        ManagerContextInitializeClasses();
    }
    // For suites that add classes of their own.
    virtual void RegisterExtraClasses() {}

    template<class T>
    static void RegisterFake()
    {
        RegisterInitializeClassCallback(T::GetClassIDStatic(), &T::RegisterClass, nullptr, nullptr, nullptr);
    }

    template<class T>
    T* Create()
    {
        // The cast relies on T being the class registered under its ID. Neither Reset nor
        // AwakeFromLoad is called here. The fixture owns the result, so a test must not destroy
        // it.
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Created.push_back(object);
        return object;
    }

    FakePersistentManager m_Persistence;
    std::vector<Object*> m_Created;
};
