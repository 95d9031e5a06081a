/*
 * Keeps the process-wide lookup from bundle names and scene names to loaded bundles, and works out
 * which objects must be preloaded along with an asset. Registering and unloading change the maps
 * under the write lock, while lookups take the read lock and return raw pointers that the maps do
 * not own. A preload request walks from the given IDs through the bundle and its named
 * dependencies, tags each ID it finds with a sort key and returns the sorted list. Pending load
 * operations are held in the same object, so the collection of unused assets can ask what they
 * have preloaded.
 */
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"

#include <string.h>

#include <algorithm>

#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

namespace
{
RuntimeStatic<AssetBundleManager> gAssetBundleManager(kMemManager, 16, "AssetBundle", "AssetBundleManager");
RegisterRuntimeInitializeAndCleanup gAssetBundleManagerRegistration(RuntimeStatic<AssetBundleManager>::StaticInitialize,
                                                                     RuntimeStatic<AssetBundleManager>::StaticDestroy, 1,
                                                                     &gAssetBundleManager);

// Held outside the manager, so it can be installed or read whether or not the manager exists.
AssetBundleLoadAssetOperationPreloadFunction gOperationPreloadFunction = nullptr;

const char kBuildPlayerScenePrefix[] = "BuildPlayer-";

// The answer is a snapshot: the object may be created or destroyed as soon as the lock is
// released. The closure walk uses it only to decide whether to expand an ID.
bool IsObjectInMemory(int instanceID)
{
    LockObjectCreation();
    const bool loaded = Object::IDToPointer(instanceID) != nullptr;
    UnlockObjectCreation();
    return loaded;
}

// One open level of the preload closure: the bundle whose data produced ids, and the next one.
struct ClosureFrame
{
    AssetBundle* bundle;
    // Not owned: points at the caller's list for the first level and at the found bundle's own
    // list for deeper ones, so both must outlive the walk.
    const AssetBundleManager::DependencyNames* dependencyNames;
    dynamic_array<int> ids;
    // Position where this level resumes once the levels opened above it are finished.
    size_t next;
};

// The closure walk, written with an explicit stack: it runs on the loading thread, whose stack
// is small, and a long chain of assets must not exhaust it. The visiting order is that of the
// recursive walk; `order`, when given, receives every newly visited ID in that order.
void CollectClosure(AssetBundleManager& manager, AssetBundle* bundle,
                    const AssetBundleManager::DependencyNames& dependencyNames, const dynamic_array<int>& ids,
                    std::unordered_set<int>& visited, dynamic_array<int>* order)
{
    // Example with nothing in memory: ids {A, B}, A preloads {C} and C preloads {A}. A is visited
    // and opens {C}; C is visited and opens {A}; that A is already known, so both levels close and
    // B follows. The order is A, C, B.
    std::vector<ClosureFrame> stack;
    stack.push_back(ClosureFrame());
    stack.back().bundle = bundle;
    stack.back().dependencyNames = &dependencyNames;
    stack.back().ids.assign(ids.begin(), ids.end());
    stack.back().next = 0;

    while (!stack.empty())
    {
        // This reference is valid only until the push_back at the end of the loop, which may move
        // the frames, so it is fetched anew on each pass.
        ClosureFrame& top = stack.back();
        if (top.next >= top.ids.size())
        {
            stack.pop_back();
            continue;
        }
        // The index advances before a deeper level is opened; otherwise the walk would meet the
        // same ID again on its return.
        const int instanceID = top.ids[top.next++];
        // Stops cycles and repeats, including an asset that lists itself in its own preload data.
        if (!visited.insert(instanceID).second)
            continue;
        if (order != nullptr)
            order->push_back(instanceID);
        // What is loaded already is recorded, not expanded.
        if (IsObjectInMemory(instanceID))
            continue;
        dynamic_array<int> collected;
        AssetBundle* found = manager.CollectPreloadData(instanceID, top.bundle, *top.dependencyNames, collected);
        if (found == nullptr)
            continue;
        ClosureFrame frame;
        frame.bundle = found;
        // From here on names are resolved against the bundle that supplied the data, because its
        // dependencies can differ from those of the bundle the walk started in.
        frame.dependencyNames = &found->m_Dependencies;
        frame.ids.swap(collected);
        frame.next = 0;
        stack.push_back(std::move(frame));
    }
}
} // namespace

// Compares characters rather than addresses, so a key built just for a lookup matches an equal
// name stored by a bundle.
bool AssetBundleManager::ConstantStringLess::operator()(const ConstantString& a, const ConstantString& b) const
{
    return strcmp(a.c_str(), b.c_str()) < 0;
}

namespace
{
// Appends nothing while there is no manager, so it can be called before creation.
void CollectPendingAssetLoadObjects(dynamic_array<int>& out)
{
    if (AssetBundleManager* manager = gAssetBundleManager.GetInstancePtr())
        manager->CollectPreloadObjectsFromAssetBundleLoadAssetOperations(out);
}
} // namespace

// While the manager exists, the collection of shared assets keeps what pending loads preloaded.
AssetBundleManager::AssetBundleManager()
{
    SetCollectPreloadObjectsFunction(&CollectPendingAssetLoadObjects);
}

AssetBundleManager::~AssetBundleManager()
{
    SetCollectPreloadObjectsFunction(nullptr);
}

void AssetBundleManager::RegisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    // Scene names are gathered before the lock is taken, which keeps the exclusive section down to
    // the map updates.
    std::vector<OstraStr> sceneNames;
    GetAllSceneNamesFromAssetBundle(*bundle, sceneNames);

    std::vector<std::string> duplicates;
    {
        ReadWriteLock::AutoWriteLock lock(m_Lock);
        // The map stores a bare pointer, so the bundle must be passed to UnloadAssetBundle before
        // it is destroyed. A bundle without a name gets no entry here, but its scenes are still
        // registered.
        if (!bundle->m_AssetBundleName.empty())
            m_BundlesByName[bundle->m_AssetBundleName] = bundle;
        for (size_t i = 0; i < sceneNames.size(); ++i)
        {
            const std::string name(sceneNames[i].c_str(), sceneNames[i].size());
            // insert leaves an existing entry untouched, so the first bundle goes on providing the
            // scene and the name is only noted for the warning.
            if (!m_ScenesByName.insert(ScenesByName::value_type(name, bundle)).second)
                duplicates.push_back(name);
        }
    }
    // Logged outside the lock: log callbacks may call back into the manager.
    for (size_t i = 0; i < duplicates.size(); ++i)
    {
        std::string message = "Level '" + duplicates[i] + "' is already registered with another AssetBundle";
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning);
    }
}

// The keys to erase are read from the bundle again, so it must still be intact and carry the name
// it was registered under.
void AssetBundleManager::UnloadAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<OstraStr> sceneNames;
    GetAllSceneNamesFromAssetBundle(*bundle, sceneNames);

    ReadWriteLock::AutoWriteLock lock(m_Lock);
    // A newer bundle of the same name keeps its entry.
    if (!bundle->m_AssetBundleName.empty())
    {
        // If A and then B register as "x", the entry points to B; unloading A finds B there and
        // leaves it alone.
        BundlesByName::iterator found = m_BundlesByName.find(bundle->m_AssetBundleName);
        if (found != m_BundlesByName.end() && found->second == bundle)
            m_BundlesByName.erase(found);
    }
    for (size_t i = 0; i < sceneNames.size(); ++i)
    {
        ScenesByName::iterator found = m_ScenesByName.find(std::string(sceneNames[i].c_str(), sceneNames[i].size()));
        // The same ownership test for scenes: a bundle whose scene was refused as a duplicate must
        // not remove the entry of the bundle that holds it.
        if (found != m_ScenesByName.end() && found->second == bundle)
            m_ScenesByName.erase(found);
    }
}

// A null name is looked up as "", which finds nothing because empty names are not registered. The
// lock covers the search only; keeping the returned bundle alive is up to the caller.
AssetBundle* AssetBundleManager::FindAssetBundleWithName(const char* name)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    BundlesByName::const_iterator found = m_BundlesByName.find(ConstantString(name != nullptr ? name : "", kMemString));
    return found != m_BundlesByName.end() ? found->second : nullptr;
}

OstraStr AssetBundleManager::GetAssetBundleScenePath(const std::string& sceneName)
{
    // Copied out under the lock so that the path can be put together after the lock is released,
    // without touching the bundle or its archive again.
    std::string firstNodePath;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        ScenesByName::const_iterator found = m_ScenesByName.find(sceneName);
        if (found == m_ScenesByName.end())
            return OstraStr();
        ArchiveStorageReader* archive = found->second->m_ArchiveStorage;
        // The first node supplies the archive's prefix, so an archive with no nodes yields an
        // empty path, just like an unknown scene.
        if (archive == nullptr || archive->GetDirectoryInfo().nodes.empty())
            return OstraStr();
        firstNodePath = archive->GetDirectoryInfo().nodes[0].path;
    }
    const std::string path =
        AppendPathName(GetAbsoluteAssetBundlePrefix(firstNodePath), std::string(kBuildPlayerScenePrefix) + sceneName);
    return OstraStr(path.c_str(), path.size());
}

void AssetBundleManager::AddAssetBundleLoadAssetOperation(AssetBundleLoadAssetOperation* operation)
{
    if (operation == nullptr)
        return;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    // Only the key matters, so adding an operation twice leaves one entry. The pointer is
    // dereferenced by later queries, so the operation must be removed before it is destroyed.
    m_LoadAssetOperations[operation] = true;
}

void AssetBundleManager::RemoveAssetBundleLoadAssetOperation(AssetBundleLoadAssetOperation* operation)
{
    if (operation == nullptr)
        return;
    // The write lock waits for running queries, so none of them is still using the operation under
    // the lock when this returns.
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_LoadAssetOperations.erase(operation);
}

void AssetBundleManager::CollectPreloadObjectsFromAssetBundleLoadAssetOperations(dynamic_array<int>& ids)
{
    dynamic_array<int> collected;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        if (m_LoadAssetOperations.empty() || gOperationPreloadFunction == nullptr)
            return;
        for (std::unordered_map<AssetBundleLoadAssetOperation*, bool>::const_iterator i = m_LoadAssetOperations.begin();
             i != m_LoadAssetOperations.end(); ++i)
        {
            // A separate list for each operation, so that whatever the function wrote before
            // returning false is dropped.
            dynamic_array<int> lists;
            // Runs with the read lock held, so the installed function must not add or remove
            // operations or register bundles, which need the write lock.
            if (gOperationPreloadFunction(*i->first, lists))
                collected.insert(collected.end(), lists.begin(), lists.end());
        }
    }
    // unique removes only neighbouring repeats, hence the sort: {7, 3, 7} becomes {3, 7}. What ids
    // held before the call is neither sorted nor compared.
    std::sort(collected.begin(), collected.end());
    int* last = std::unique(collected.begin(), collected.end());
    ids.insert(ids.end(), collected.begin(), last);
}

void AssetBundleManager::AddPreloadData(int instanceID, PreloadDataList& list, bool scriptsOnly)
{
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    // Without a persistent manager the class is -1, so a scripts-only request drops the ID and a
    // full request files it as a non-script.
    const int classID = persistentManager != nullptr ? persistentManager->GetSerializedClassID(instanceID) : -1;
    if (scriptsOnly && classID != kClassID_MonoScript)
        return;
    PreloadData entry;
    entry.instanceID = instanceID;
    entry.orderKey = classID == kClassID_MonoScript ? -1 : 0;
    SerializedObjectIdentifier identifier;
    // When no location is found, file index and local identifier stay 0, which places the entry by
    // those zeros within its script or non-script group.
    if (persistentManager != nullptr && persistentManager->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
    {
        entry.serializedFileIndex = identifier.serializedFileIndex;
        entry.localIdentifierInFile = identifier.localIdentifierInFile;
    }
    list.push_back(entry);
}

// The caller must hold m_Lock, for reading at least. The search stops at the first bundle that has
// data and does not merge several. Names that are not registered are skipped, and only the names
// given are tried, not the dependencies of those bundles.
AssetBundle* AssetBundleManager::CollectPreloadDataLocked(int instanceID, AssetBundle* bundle,
                                                          const DependencyNames& dependencyNames,
                                                          dynamic_array<int>& out)
{
    if (bundle != nullptr && bundle->GetPreloadData(instanceID, out))
        return bundle;
    for (size_t i = 0; i < dependencyNames.size(); ++i)
    {
        BundlesByName::const_iterator found = m_BundlesByName.find(dependencyNames[i]);
        if (found != m_BundlesByName.end() && found->second->GetPreloadData(instanceID, out))
            return found->second;
    }
    return nullptr;
}

AssetBundle* AssetBundleManager::CollectPreloadData(int instanceID, AssetBundle* bundle,
                                                    const DependencyNames& dependencyNames, dynamic_array<int>& out)
{
    // The closure walk comes through here once per expanded ID, so the lock is free between steps
    // and is not held while object creation is locked. Bundles may be registered in between, but
    // those the walk has reached must stay loaded.
    ReadWriteLock::AutoReadLock lock(m_Lock);
    return CollectPreloadDataLocked(instanceID, bundle, dependencyNames, out);
}

void AssetBundleManager::CollectPreloadDataRecursively(AssetBundle* bundle, const DependencyNames& dependencyNames,
                                                       const dynamic_array<int>& ids, std::unordered_set<int>& visited)
{
    // IDs already in visited are neither expanded nor reported again, so one set can be carried
    // through several calls to gather their union.
    CollectClosure(*this, bundle, dependencyNames, ids, visited, nullptr);
}

void AssetBundleManager::CollectPreloadDataDependencies(AssetBundle* bundle, const DependencyNames& dependencyNames,
                                                        bool scriptsOnly, dynamic_array<int>& ids)
{
    if (ids.empty())
        return;
    PreloadDataList entries;
    // With no dependencies the list is taken as it stands: nothing is expanded and repeats are
    // kept. The other branch adds the closure and holds each ID once.
    if (dependencyNames.empty())
    {
        for (size_t i = 0; i < ids.size(); ++i)
            AddPreloadData(ids[i], entries, scriptsOnly);
    }
    else
    {
        std::unordered_set<int> visited;
        dynamic_array<int> closure;
        CollectClosure(*this, bundle, dependencyNames, ids, visited, &closure);
        for (size_t i = 0; i < closure.size(); ++i)
            AddPreloadData(closure[i], entries, scriptsOnly);
    }
    // Entries without a file location compare equal: they keep their collection order.
    std::stable_sort(entries.begin(), entries.end(), SortPreloadDataByIdentifier());
    // The result can be shorter than the input, even empty, when only scripts were asked for.
    ids.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        ids.push_back(entries[i].instanceID);
}

size_t AssetBundleManager::GetBundleCount()
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    // Counts distinct names, so unnamed bundles and those replaced under the same name are not
    // included.
    return m_BundlesByName.size();
}

size_t AssetBundleManager::GetSceneCount()
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    return m_ScenesByName.size();
}

size_t AssetBundleManager::GetPendingLoadAssetOperationCount()
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    return m_LoadAssetOperations.size();
}

bool AssetBundleManager::HasUnfinishedLoadAssetOperationFor(const AssetBundle* bundle)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    // A finished operation may still be registered, so being in the map is not enough and IsDone
    // is asked as well. Both calls run under the read lock.
    for (std::unordered_map<AssetBundleLoadAssetOperation*, bool>::const_iterator i = m_LoadAssetOperations.begin();
         i != m_LoadAssetOperations.end(); ++i)
        if (i->first->ReadsBundle(bundle) && !i->first->IsDone())
            return true;
    return false;
}

AssetBundle* AssetBundleManager::GetAssetBundleForScene(const std::string& sceneName)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    ScenesByName::const_iterator found = m_ScenesByName.find(sceneName);
    return found != m_ScenesByName.end() ? found->second : nullptr;
}

AssetBundleManager& GetAssetBundleManager()
{
    // Requires the manager to exist; code that may run before creation or after cleanup should use
    // GetAssetBundleManagerPtr and test for null.
    return *gAssetBundleManager;
}

AssetBundleManager* GetAssetBundleManagerPtr()
{
    return gAssetBundleManager.GetInstancePtr();
}

OstraStr GetAssetBundleScenePath(const std::string& sceneName)
{
    return GetAssetBundleManager().GetAssetBundleScenePath(sceneName);
}

void SetAssetBundleLoadAssetOperationPreloadFunction(AssetBundleLoadAssetOperationPreloadFunction function)
{
    // Passing null turns the contribution of pending operations off again.
    gOperationPreloadFunction = function;
}

AssetBundleLoadAssetOperationPreloadFunction GetAssetBundleLoadAssetOperationPreloadFunction()
{
    return gOperationPreloadFunction;
}

CollectPreloadObjectsFunction GetAssetBundleManagerCollectPreloadObjectsFunction()
{
    // The function is local to this source file, so this accessor is how other code gets the same
    // pointer the constructor installs.
    return &CollectPendingAssetLoadObjects;
}
