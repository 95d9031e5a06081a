#pragma once
// Loading assets from a bundle through the preload manager: the matching entries are chosen on
// the main thread by their stored class, their preload ranges (extended across the bundles the
// bundle depends on) are read on the loading thread, and the assets are handed out by their real
// type once loaded. Reading the result early loads everything at once on the calling thread.
#include <map>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAsset.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"
#include "Runtime/Persistence/Loading/LoadOperation.h"

class AssetBundleLoadAssetOperation : public LoadOperation
{
public:
    // A new operation (the creator's reference); queued, or done at once when every object it
    // needs is in memory already. An empty path means every entry.
    static AssetBundleLoadAssetOperation* LoadAsset(AssetBundle& bundle, const core::string& path,
                                                    const AssetBundleAssetTypeMatch& type, bool withSubAssets);

    // The first loaded asset of the type, or null; all of them.
    Object* GetLoadedAsset();
    void GetAllLoadedAssets(std::vector<Object*>& out);

    void Perform() override;
    // Loads what the operation needs at once on the calling thread (the main thread).
    void ForceLoadAssets();
    // The full dependency closure of both preload lists (loading thread or main thread).
    void CollectFullPreloadDataDependencies(dynamic_array<int>& out);

    // Whether the operation reads this bundle's tables (until it is done).
    bool ReadsBundle(const AssetBundle* bundle) const { return m_Bundle == bundle; }

    // What the unused-asset collection keeps for a done operation: both preload lists.
    void AppendPreloadedObjects(dynamic_array<int>& out) const;

protected:
    ~AssetBundleLoadAssetOperation() override;

private:
    AssetBundleLoadAssetOperation(AssetBundle& bundle, const core::string& path, const AssetBundleAssetTypeMatch& type);
    void PreparePreloadAssets(bool withSubAssets);
    void GetLoadedAssets(std::vector<Object*>& out, bool onlyFirst);
    AssetBundle* GetBundle() const;

    // The bundle by instance ID: it may be unloaded while the operation lives.
    int m_BundleInstanceID;
    AssetBundle* m_Bundle;
    core::string m_AssetPath;
    AssetBundleAssetTypeMatch m_Type;
    std::multimap<core::string, AssetBundle::AssetInfo> m_MatchedEntries;
    // The loading thread's Perform and a main-thread forced load both rewrite the two lists.
    mutable Mutex m_AssetListsMutex;
    dynamic_array<int> m_PreloadAssets;
    dynamic_array<int> m_LoadedAssets;
};

// The manager's view of pending operations; installed from the player's start-up.
void InstallAssetBundleLoadAssetOperationPreloadFunction();
AssetBundleLoadAssetOperationPreloadFunction GetProductionAssetBundleLoadAssetOperationPreloadFunction();
