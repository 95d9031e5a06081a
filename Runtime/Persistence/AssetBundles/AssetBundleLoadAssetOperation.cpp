/*
 * Loads assets of a bundle through the preload queue. LoadAsset picks candidate entries by their
 * stored class and queues the operation, Perform extends the preload list across dependencies
 * before the base class loads it, and the getters resolve the picked entries and test their real
 * type. A getter called before the operation is done loads everything on the spot. The two ID
 * lists are also read by the manager during garbage collection, so they are exchanged under
 * m_AssetListsMutex.
 */
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAssetOperation.h"

#include <algorithm>

#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

namespace
{
// False means the operation is still running and out was not touched, which differs from a
// finished operation with nothing to report.
bool ReadLoadAssetOperationPreloads(AssetBundleLoadAssetOperation& operation, dynamic_array<int>& out)
{
    if (!operation.IsDone())
        return false;
    operation.AppendPreloadedObjects(out);
    return true;
}

// unique removes only neighbouring duplicates, so the sort has to come first: 7, 3, 7 becomes 3,
// 7. The order of the preload table is lost in the process.
void SortAndUniqueLoadAssetIDs(dynamic_array<int>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.resize_uninitialized((size_t)(std::unique(ids.begin(), ids.end()) - ids.begin()));
}
} // namespace

AssetBundleLoadAssetOperation::AssetBundleLoadAssetOperation(AssetBundle& bundle, const core::string& path,
                                                             const AssetBundleAssetTypeMatch& type)
    : m_BundleInstanceID(bundle.GetInstanceID()), m_Bundle(&bundle), m_AssetPath(path), m_Type(type),
      m_PreloadAssets(kMemManager), m_LoadedAssets(kMemManager)
{
    // Registration comes last, once both lists exist, since the manager can reach them from here
    // on. The destructor takes the operation off again.
    GetAssetBundleManager().AddAssetBundleLoadAssetOperation(this);
}

AssetBundleLoadAssetOperation::~AssetBundleLoadAssetOperation()
{
    // Before anything is released: the garbage collection of shared assets reads both lists.
    if (AssetBundleManager* manager = GetAssetBundleManagerPtr())
        manager->RemoveAssetBundleLoadAssetOperation(this);
}

AssetBundleLoadAssetOperation* AssetBundleLoadAssetOperation::LoadAsset(AssetBundle& bundle, const core::string& path,
                                                                        const AssetBundleAssetTypeMatch& type,
                                                                        bool withSubAssets)
{
    AssetBundleLoadAssetOperation* operation = new AssetBundleLoadAssetOperation(bundle, path, type);
    // The list has to be complete before the operation is queued, because Perform may run from
    // then on. It can be empty although entries matched, when their assets are all in memory; the
    // getters still return those through m_MatchedEntries.
    operation->PreparePreloadAssets(withSubAssets);
    if (operation->m_PreloadAssets.empty())
        operation->SetNoWorkToDo();
    else
        GetPreloadManager().AddToQueue(operation);
    return operation;
}

AssetBundle* AssetBundleLoadAssetOperation::GetBundle() const
{
    // An unloaded bundle's ID no longer names it (or names another object).
    Object* object = Object::IDToPointer(m_BundleInstanceID);
    // Only addresses are compared, so m_Bundle is not dereferenced when the bundle may already be
    // destroyed.
    return object == m_Bundle ? m_Bundle : nullptr;
}

void AssetBundleLoadAssetOperation::PreparePreloadAssets(bool withSubAssets)
{
    // Without a bundle or persistent manager both lists stay empty, and LoadAsset then marks the
    // operation as having no work.
    AssetBundle* bundle = GetBundle();
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    if (bundle == nullptr || persistentManager == nullptr)
        return;
    const AssetBundle::range entries = m_AssetPath.empty() ? bundle->GetAll() : bundle->GetPathRange(m_AssetPath);
    for (AssetBundle::iterator entry = entries.first; entry != entries.second; ++entry)
    {
        const int assetID = entry->second.asset.GetInstanceID();
        // The class comes from the serialized data, so nothing is loaded to decide. An entry for
        // which no class is known (-1) is passed over.
        const int classID = persistentManager->GetSerializedClassID(assetID);
        if (classID == -1)
            continue;
        // A script component shows its script type only once loaded: it is taken now and sorted
        // out by its real type afterwards, and it never ends the scan.
        const bool typeMatched = m_Type.MatchesClass(classID);
        if (!typeMatched && classID != kClassID_DavaVurudirov)
            continue;
        m_MatchedEntries.insert(*entry);
        // The range of an asset already in memory goes to m_LoadedAssets, which is reported to the
        // manager but not handed out for loading. Only the asset itself is checked, not the other
        // objects in its range.
        AppendAssetPreloadRange(*bundle, entry->second, Object::IDToPointer(assetID) != nullptr ? m_LoadedAssets
                                                                                                : m_PreloadAssets);
        if (!withSubAssets && typeMatched)
            break;
    }
    SortAndUniqueLoadAssetIDs(m_PreloadAssets);
}

void AssetBundleLoadAssetOperation::CollectFullPreloadDataDependencies(dynamic_array<int>& out)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    // The bundle's own tables are read under the manager's lock; a bundle unloaded meanwhile adds
    // nothing beyond the lists themselves.
    AssetBundle* bundle = m_Bundle;
    static const AssetBundleManager::DependencyNames kNoDependencies;
    const AssetBundleManager::DependencyNames& dependencies = bundle != nullptr ? bundle->m_Dependencies : kNoDependencies;
    // Worked on copies: the manager's lock is never taken while the lists' lock is held (the
    // manager reads the lists under its own lock).
    dynamic_array<int> preload(kMemTempAlloc);
    dynamic_array<int> loaded(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_AssetListsMutex);
        preload.assign(m_PreloadAssets.begin(), m_PreloadAssets.end());
        loaded.assign(m_LoadedAssets.begin(), m_LoadedAssets.end());
    }
    // Both lists are extended, so that the dependencies of assets that were already loaded are
    // reported as in use too.
    manager.CollectPreloadDataDependencies(bundle, dependencies, false, preload);
    manager.CollectPreloadDataDependencies(bundle, dependencies, false, loaded);
    {
        // Both lists are replaced under one lock, so a reader sees either the two old ones or the
        // two extended ones, never a mix.
        Mutex::AutoLock lock(m_AssetListsMutex);
        m_PreloadAssets.assign(preload.begin(), preload.end());
        m_LoadedAssets.assign(loaded.begin(), loaded.end());
    }
    // Replaces the contents of out, and with the IDs to load only.
    out.assign(preload.begin(), preload.end());
}

void AssetBundleLoadAssetOperation::Perform()
{
    // m_PreloadList must be filled before the base class runs, as that is the list it works from.
    CollectFullPreloadDataDependencies(m_PreloadList);
    LoadOperation::Perform();
}

// Loads on the calling thread and does not mark the operation done, so each early getter call
// comes through here again. With the bundle gone it does nothing.
void AssetBundleLoadAssetOperation::ForceLoadAssets()
{
    if (GetBundle() == nullptr)
        return;
    dynamic_array<int> ids(kMemTempAlloc);
    CollectFullPreloadDataDependencies(ids);
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != 0)
            ResolveInstanceIDToObject(ids[i]);
}

void AssetBundleLoadAssetOperation::GetLoadedAssets(std::vector<Object*>& out, bool onlyFirst)
{
    out.clear();
    if (!IsDone())
        ForceLoadAssets();
    // An unloaded bundle gives an empty result even when the operation had finished loading.
    if (GetBundle() == nullptr)
        return;
    for (const auto& entry : m_MatchedEntries)
    {
        const int assetID = entry.second.asset.GetInstanceID();
        Object* asset = assetID != 0 ? ResolveInstanceIDToObject(assetID) : nullptr;
        // Here the script components that were taken on their stored class alone are tested by
        // their real type, so fewer assets may come out than were matched.
        if (asset == nullptr || !m_Type.Matches(*asset))
            continue;
        out.push_back(asset);
        if (onlyFirst)
            return;
    }
}

Object* AssetBundleLoadAssetOperation::GetLoadedAsset()
{
    std::vector<Object*> assets;
    GetLoadedAssets(assets, true);
    return assets.empty() ? nullptr : assets[0];
}

void AssetBundleLoadAssetOperation::GetAllLoadedAssets(std::vector<Object*>& out)
{
    GetLoadedAssets(out, false);
}

// Appends to out without removing duplicates, so an ID present in both lists appears twice. The
// manager calls in while holding its own lock, so nothing under this mutex may call back into the
// manager.
void AssetBundleLoadAssetOperation::AppendPreloadedObjects(dynamic_array<int>& out) const
{
    Mutex::AutoLock lock(m_AssetListsMutex);
    out.insert(out.end(), m_PreloadAssets.begin(), m_PreloadAssets.end());
    out.insert(out.end(), m_LoadedAssets.begin(), m_LoadedAssets.end());
}

// Returns the same function that the installer below registers, without registering it.
AssetBundleLoadAssetOperationPreloadFunction GetProductionAssetBundleLoadAssetOperationPreloadFunction()
{
    return &ReadLoadAssetOperationPreloads;
}

void InstallAssetBundleLoadAssetOperationPreloadFunction()
{
    SetAssetBundleLoadAssetOperationPreloadFunction(&ReadLoadAssetOperationPreloads);
}
