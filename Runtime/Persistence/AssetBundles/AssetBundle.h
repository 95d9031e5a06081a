#pragma once
// The object every asset bundle carries to describe itself: the paths it offers, the objects that
// must load together with each asset (its preload lists), its main asset, its own name and the
// names of the bundles it depends on, the class versions it was built with, and whether it holds
// scenes. Loading, registering and unloading bundles happen elsewhere; this class answers the
// lookups made on a loaded bundle.
#include <stdint.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleStoredContainers.h"
#include "Runtime/Serialize/SerializeTraits.h"

class ArchiveStorageReader;

class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, kClassID_AssetBundle, false, false)

public:
    // The virtual root under which mounted bundle archives appear: "archive:/".
    static const char* const kAssetBundleRootPath;

    enum { kHideFlagsOnCreation = 61 };

    struct AssetInfo
    {
        int32_t preloadIndex;
        int32_t preloadSize;
        PPtr<Object> asset;

        AssetInfo() : preloadIndex(0), preloadSize(0) {}
        static const char* GetTypeString() { return "AssetInfo"; }

        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(preloadIndex, "preloadIndex");
            transfer.Transfer(preloadSize, "preloadSize");
            transfer.Transfer(asset, "asset");
        }
    };

    // What the runtime demands of a class's version in a bundle (values stored as 16 bits).
    struct ClassCompatibility
    {
        int16_t version;
        int16_t minimumVersion;
        ClassCompatibility() : version(0), minimumVersion(0) {}
    };
    typedef std::unordered_map<int, ClassCompatibility> ClassCompatibilityRegistry;

    // Keys compare byte by byte; equal keys keep the order they were read in.
    typedef std::multimap<core::string, AssetInfo> AssetMap;
    typedef AssetMap::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;
    typedef std::unordered_map<int, AssetInfo> AssetLookup;
    typedef StoredOrderVectorMap<int32_t, int32_t> ClassVersionMap;

    AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AssetBundle() override;

    // Unused-asset unloading leaves the bundle's own references out of its dependency tracking.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    // Container entries for a path: the exact lower-cased path, else (for a bare file name with
    // extension) the first key whose file name matches, else (without extension) the name map.
    range GetPathRange(const core::string& path) const;
    range GetPathRange(const std::string& path) const { return GetPathRange(core::string(path.c_str(), path.size())); }
    // The first object under path whose class is classID or derives from it, loading on demand.
    Object* GetImpl(int classID, const core::string& path) const;
    // Appends the preload list of an asset of this bundle; false when instanceID is none of them.
    bool GetPreloadData(int instanceID, dynamic_array<int>& out) const;
    range GetAll() const { return range(m_Container.begin(), m_Container.end()); }
    void DebugPrintContents() const;
    // Rebuilds m_NameContainer and m_AssetLookup from m_Container.
    void BuildLookupAndNameContainerFromPathContainer();
    // The version the bundle was built with for classID; 0 when it does not list the class.
    int GetStoredClassVersion(int classID) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    uint32_t m_RuntimeCompatibility;
    AssetInfo m_MainAsset;
    std::vector<PPtr<Object> > m_PreloadTable;
    AssetMap m_Container;
    AssetMap m_NameContainer;
    AssetLookup m_AssetLookup;
    // Shared by reference count; null once unloaded.
    ArchiveStorageReader* m_ArchiveStorage;
    std::string m_BackingPath;
    bool m_BackingPathIsCached;
    ConstantString m_AssetBundleName;
    std::vector<ConstantString> m_Dependencies;
    ClassVersionMap m_ClassVersionMap;
    bool m_IsStreamedSceneAssetBundle;

private:
    template<class TransferFunction>
    void TransferVersion1(TransferFunction& transfer);
};

// The global registry of class versions the runtime can load from bundles. Filled during
// start-up, read without a lock afterwards.
AssetBundle::ClassCompatibilityRegistry& GetGlobalAssetBundleCompatibilityRegistry();
void SetAssetBundleCompatibility(int classID, int version, int minimumVersion);
// {0, 0} for a class that is not registered.
AssetBundle::ClassCompatibility GetAssetBundleCompatibility(int classID);

// Queues the class registration as an initialize-class callback.
void RegisterClass_AssetBundle();
