#pragma once
// The asset a game loads from a bundle to learn about all of its bundles: each one's name and
// content hash, which bundles it depends on, and which have variants. Bundles are numbered;
// every query takes a bundle name and answers with names.
#include <set>
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleStoredContainers.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Stored as the sixteen bytes "bytes[0]" to "bytes[15]".
struct AssetBundleHash128
{
    Hash128 hash;

    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
        {
            uint8_t byte = hash.hashData.bytes[i];
            transfer.Transfer(byte, kNames[i]);
            hash.hashData.bytes[i] = byte;
        }
    }
};

class AssetBundleManifest : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundleManifest, NamedObject, kClassID_AssetBundleManifest, false, false)

public:
    typedef StoredOrderVectorSet<int32_t> IndexSet;

    struct AssetBundleInfo
    {
        AssetBundleHash128 AssetBundleHash;
        IndexSet AssetBundleDependencies;

        static const char* GetTypeString() { return "AssetBundleInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(AssetBundleHash, "AssetBundleHash");
            transfer.Transfer(AssetBundleDependencies, "AssetBundleDependencies");
        }
    };

    typedef StoredOrderVectorMap<int32_t, ConstantString> NameMap;
    typedef StoredOrderVectorMap<int32_t, AssetBundleInfo> InfoMap;
    typedef std::vector<OstraStr> NameList;

    AssetBundleManifest(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AssetBundleManifest() override;
    void ThreadedCleanup() {}

    // The index of the bundle called name (ASCII capitals folded, '\' read as '/'), or -1.
    int32_t GetAssetBundleIndex(const OstraStr& name) const;
    // Every stored name, sorted byte-wise.
    void GetAllAssetBundles(NameList& out) const;
    void GetAllAssetBundlesWithVariant(NameList& out) const;
    // The bundle's hash; all zeros, with a warning, for a name the manifest lacks.
    Hash128 GetAssetBundleHash(const OstraStr& name) const;
    void CollectDirectDependencies(const OstraStr& name, NameList& out) const;
    // The whole dependency closure, without the bundle itself, sorted by name.
    void CollectAllDependencies(const OstraStr& name, NameList& out) const;
    void CollectAllDependenciesRecursively(int32_t index, std::set<int32_t>& visited) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_AssetBundleNames, "AssetBundleNames");
        transfer.Transfer(m_AssetBundlesWithVariant, "AssetBundlesWithVariant");
        transfer.Transfer(m_AssetBundleInfos, "AssetBundleInfos");
    }

    // For building a manifest (tests, tools) and inspecting it.
    NameMap& GetAssetBundleNames() { return m_AssetBundleNames; }
    IndexSet& GetAssetBundlesWithVariant() { return m_AssetBundlesWithVariant; }
    InfoMap& GetAssetBundleInfos() { return m_AssetBundleInfos; }

private:
    // The stored name of an index; "" when it has none.
    OstraStr GetNameOfIndex(int32_t index) const;

    NameMap m_AssetBundleNames;
    IndexSet m_AssetBundlesWithVariant;
    InfoMap m_AssetBundleInfos;
};

// Queues the class registration as an initialize-class callback.
void RegisterClass_AssetBundleManifest();
