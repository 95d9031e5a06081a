#pragma once
// The process-wide registry of loaded bundles: by bundle name (so one bundle's objects can be
// completed with data from the bundles it depends on), by scene name (so a scene can be loaded by
// name from a bundle), and the pending asset-load operations (so the garbage collection of shared
// assets keeps what they have loaded). One reader/writer lock guards all of it: the loading
// thread reads while collecting preload data, the main thread registers and unloads.
#include <stdint.h>

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Memory/vector_map.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/ObjectModel/Objects/CommonString.h"

class AssetBundle;
class AssetBundleLoadAssetOperation;

class AssetBundleManager
{
public:

    // One entry of a preload list.
    struct PreloadData
    {
        int32_t instanceID;
        int32_t serializedFileIndex;
        int64_t localIdentifierInFile;
        // -1 for scripts (they load first), 0 for everything else.
        int32_t orderKey;

        PreloadData() : instanceID(0), serializedFileIndex(0), localIdentifierInFile(0), orderKey(0) {}
    };

    // Scripts first, then by file index, then by local identifier (signed 64-bit).
    struct SortPreloadDataByIdentifier
    {
        bool operator()(const PreloadData& a, const PreloadData& b) const
        {
            if (a.orderKey != b.orderKey)
                return a.orderKey < b.orderKey;
            if (a.serializedFileIndex != b.serializedFileIndex)
                return a.serializedFileIndex < b.serializedFileIndex;
            return a.localIdentifierInFile < b.localIdentifierInFile;
        }
    };

    typedef std::vector<ConstantString> DependencyNames;
    typedef dynamic_array<PreloadData> PreloadDataList;

    // Byte-wise on the names' characters.
    struct ConstantStringLess
    {
        bool operator()(const ConstantString& a, const ConstantString& b) const;
    };
    typedef vector_map<ConstantString, AssetBundle*, ConstantStringLess> BundlesByName;
    typedef std::map<std::string, AssetBundle*> ScenesByName;

    AssetBundleManager();
    ~AssetBundleManager();

    // Registry. Registering replaces an earlier bundle of the same name; scene names keep the
    // bundle that registered them first.
    void RegisterAssetBundle(AssetBundle* bundle);
    // Forgets the bundle's name and scene entries that point to it; null does nothing.
    void UnloadAssetBundle(AssetBundle* bundle);
    AssetBundle* FindAssetBundleWithName(const char* name);
    // "archive:/<prefix>/BuildPlayer-<scene>" of the bundle providing the scene, or "".
    OstraStr GetAssetBundleScenePath(const std::string& sceneName);

    void AddAssetBundleLoadAssetOperation(AssetBundleLoadAssetOperation* operation);
    void RemoveAssetBundleLoadAssetOperation(AssetBundleLoadAssetOperation* operation);
    // Appends, ascending and without repeats, what every finished registered operation preloaded.
    void CollectPreloadObjectsFromAssetBundleLoadAssetOperations(dynamic_array<int>& ids);

    // Preload data across bundles.
    static void AddPreloadData(int instanceID, PreloadDataList& list, bool scriptsOnly);
    // The bundle (given one first, then the named dependencies in order) whose preload data for
    // instanceID was appended to out; null when none has any.
    AssetBundle* CollectPreloadData(int instanceID, AssetBundle* bundle, const DependencyNames& dependencyNames,
                                    dynamic_array<int>& out);
    void CollectPreloadDataRecursively(AssetBundle* bundle, const DependencyNames& dependencyNames,
                                       const dynamic_array<int>& ids, std::unordered_set<int>& visited);
    // Replaces ids with the sorted instance IDs of their preload closure.
    void CollectPreloadDataDependencies(AssetBundle* bundle, const DependencyNames& dependencyNames, bool scriptsOnly,
                                        dynamic_array<int>& ids);

    // Inspection.
    size_t GetBundleCount();
    size_t GetSceneCount();
    size_t GetPendingLoadAssetOperationCount();
    // A load-asset operation of this bundle that is not done yet.
    bool HasUnfinishedLoadAssetOperationFor(const AssetBundle* bundle);
    AssetBundle* GetAssetBundleForScene(const std::string& sceneName);

private:
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    AssetBundle* CollectPreloadDataLocked(int instanceID, AssetBundle* bundle, const DependencyNames& dependencyNames,
                                          dynamic_array<int>& out);

    BundlesByName m_BundlesByName;
    // Used as a set.
    std::unordered_map<AssetBundleLoadAssetOperation*, bool> m_LoadAssetOperations;
    ScenesByName m_ScenesByName;
    ReadWriteLock m_Lock;
};

AssetBundleManager& GetAssetBundleManager();
// Null until the bundle manager is created.
AssetBundleManager* GetAssetBundleManagerPtr();
// The manager's scene path, in the form the scene manager's services take.
OstraStr GetAssetBundleScenePath(const std::string& sceneName);

// How the manager reads a pending asset-load operation: whether it is done, and its two preload
// lists appended to out. Installed by the asset-load operation's owner; without it no pending
// operation contributes anything.
typedef bool (*AssetBundleLoadAssetOperationPreloadFunction)(AssetBundleLoadAssetOperation& operation,
                                                              dynamic_array<int>& out);
void SetAssetBundleLoadAssetOperationPreloadFunction(AssetBundleLoadAssetOperationPreloadFunction function);
AssetBundleLoadAssetOperationPreloadFunction GetAssetBundleLoadAssetOperationPreloadFunction();

// What the manager installs in the unused-asset collection while it exists.
typedef void (*CollectPreloadObjectsFunction)(dynamic_array<int>& out);
CollectPreloadObjectsFunction GetAssetBundleManagerCollectPreloadObjectsFunction();
