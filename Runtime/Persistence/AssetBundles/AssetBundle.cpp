/*
 * Reads and writes a bundle's description and answers path, preload and class version queries from
 * it. Transfer fills m_Container and then rebuilds m_NameContainer and m_AssetLookup, on which
 * GetPathRange and GetPreloadData rely. Code that changes m_Container in another way has to call
 * the rebuild itself. The class compatibility registry is separate global state, shared by all
 * bundles and reached through the free functions at the end.
 */
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"

#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/StoredBool.h"

namespace
{
// Constant-initialised, so a use from another unit's load-time code finds it ready; created at
// load time, destroyed by the runtime clean-up (a later use creates it again).
RuntimeStatic<AssetBundle::ClassCompatibilityRegistry> gCompatibilityRegistry(kMemPermanent);
struct CreateCompatibilityRegistryAtLoad
{
    CreateCompatibilityRegistryAtLoad() { gCompatibilityRegistry.EnsureInitialized(); }
} gCreateCompatibilityRegistryAtLoad;
RegisterRuntimeInitializeAndCleanup gCompatibilityRegistryCleanup(
    nullptr, RuntimeStatic<AssetBundle::ClassCompatibilityRegistry>::StaticDestroy, 0, &gCompatibilityRegistry);

// Overload resolution picks the non-template version below for SafeBinaryRead, which can report a
// field absent from the data. Other transfers, writing ones included, get true.
template<class TransferFunction>
bool DidReadLastField(TransferFunction&)
{
    return true;
}
bool DidReadLastField(SafeBinaryRead& transfer)
{
    return transfer.DidReadLastProperty();
}

// Changes only A to Z and backslashes, whatever the locale, so "Assets\UI\Icon.PNG" becomes
// "assets/ui/icon.png" while bytes of non-ASCII characters stay as they are.
void ToLowerAsciiWithForwardSlashes(core::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text.c_str()[i];
        if (c >= 'A' && c <= 'Z')
            text[i] = (char)(c - 'A' + 'a');
    }
    for (size_t i = 0; i < text.size(); ++i)
        if (text.c_str()[i] == '\\')
            text[i] = '/';
}

std::string ToStdString(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}
} // namespace

const char* const AssetBundle::kAssetBundleRootPath = ::kAssetBundleRootPath;

// A bundle object made in memory starts with compatibility 1; reading stored data resets it to 0
// first, so that only the data can set it again.
AssetBundle::AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_RuntimeCompatibility(1), m_ArchiveStorage(nullptr), m_BackingPathIsCached(false),
      m_IsStreamedSceneAssetBundle(false)
{
    SetHideFlags(kHideFlagsOnCreation);
}

AssetBundle::~AssetBundle()
{
}

// The old layout goes into locals first, so a field absent from the data leaves the current member
// untouched. The converted entries have index 0 and size 0, for which GetPreloadData succeeds but
// appends nothing.
template<class TransferFunction>
void AssetBundle::TransferVersion1(TransferFunction& transfer)
{
    // Version 1 stored bare references: each becomes an asset with an empty preload range.
    std::multimap<core::string, PPtr<Object> > container;
    transfer.Transfer(container, "m_Container");
    if (DidReadLastField(transfer))
    {
        m_Container.clear();
        for (std::multimap<core::string, PPtr<Object> >::iterator i = container.begin(); i != container.end(); ++i)
        {
            AssetInfo info;
            info.asset = i->second;
            m_Container.insert(AssetMap::value_type(i->first, info));
        }
    }
    PPtr<Object> mainAsset;
    transfer.Transfer(mainAsset, "m_MainAsset");
    if (DidReadLastField(transfer))
    {
        m_MainAsset = AssetInfo();
        m_MainAsset.asset = mainAsset;
    }
}

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Data without the field must read as "not built for this runtime".
    if (transfer.IsReading())
        m_RuntimeCompatibility = 0;

    // The early return skips the later fields: m_RuntimeCompatibility stays 0, and the preload
    // table, class versions, bundle name and dependencies keep the values they had. Version 2 data
    // has no branch of its own and is read like version 3.
    if (transfer.IsOldVersion(1))
    {
        TransferVersion1(transfer);
        BuildLookupAndNameContainerFromPathContainer();
        return;
    }

    // The order of these calls is the stored layout for transfers that do not match fields by
    // name, so moving or inserting one makes existing data unreadable to them.
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_ClassVersionMap, "m_ClassVersionMap");
    transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    // A whole byte is transferred instead of the bool itself, so that a stored value such as 2
    // reads as true rather than putting an invalid pattern into a bool.
    StoredBool streamedScenes = {(uint8_t)(m_IsStreamedSceneAssetBundle ? 1 : 0)};
    transfer.Transfer(streamedScenes, "m_IsStreamedSceneAssetBundle");
    if (transfer.IsReading() && DidReadLastField(transfer))
        m_IsStreamedSceneAssetBundle = streamedScenes.value != 0;
    transfer.Align();

    // References may have new instance IDs and the container new entries.
    BuildLookupAndNameContainerFromPathContainer();
}

IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

AssetBundle::range AssetBundle::GetPathRange(const core::string& path) const
{
    // The search uses a normalised copy, but stored keys are compared as they are, so a key with
    // capitals or backslashes in m_Container is not found by this lookup.
    core::string key(path);
    ToLowerAsciiWithForwardSlashes(key);

    range found = m_Container.equal_range(key);
    // A path with folders gets no fallback. With the key "assets/ui/icon.png",
    // "Assets/UI/Icon.png" matches here, "ui/icon.png" returns an empty range, "icon.png" goes on
    // to the file name scan and "icon" to the name map.
    if (found.first != found.second || key.find('/') != core::string::npos)
        return found;

    const std::string name = ToStdString(key);
    if (!GetPathNameExtension(name).empty())
    {
        // A file name with extension but without folders: the first entry with that file name.
        for (iterator i = m_Container.begin(); i != m_Container.end(); ++i)
        {
            // Asking again with the full key returns all entries stored under that path, not just
            // the one the scan hit. A file with the same name in another folder is left out.
            if (GetLastPathNameComponent(i->first.c_str(), i->first.size()) == name)
                return m_Container.equal_range(i->first);
        }
        return found;
    }
    // One name can cover several paths: "a/icon.png" and "b/icon.mat" both appear under "icon".
    // This range belongs to m_NameContainer, so its iterators must not be compared with those of
    // GetAll, and a rebuild invalidates them.
    return m_NameContainer.equal_range(key);
}

Object* AssetBundle::GetImpl(int classID, const core::string& path) const
{
    range found = GetPathRange(path);
    for (iterator i = found.first; i != found.second; ++i)
    {
        // The conversion can load the object, so entries of another class that precede the match
        // are loaded as well. The asset's preload list is not consulted.
        Object* object = i->second.asset;
        if (object != nullptr && object->IsDerivedFrom(classID))
            return object;
    }
    return nullptr;
}

bool AssetBundle::GetPreloadData(int instanceID, dynamic_array<int>& out) const
{
    AssetLookup::const_iterator found = m_AssetLookup.find(instanceID);
    if (found == m_AssetLookup.end())
        return false;

    // The range comes from the file: only the part that lies inside the table is used.
    const int64_t tableSize = (int64_t)m_PreloadTable.size();
    // 64-bit arithmetic keeps a large index plus size from overflowing. With a table of 10, index
    // 8 and size 5 give entries 8 and 9; index -2 and size 5 give entries 0 to 2. A negative size
    // leaves end below begin, so the loop adds nothing, yet the result is still true.
    int64_t begin = found->second.preloadIndex;
    int64_t end = begin + (int64_t)found->second.preloadSize;
    if (begin < 0)
        begin = 0;
    if (end > tableSize)
        end = tableSize;
    for (int64_t i = begin; i < end; ++i)
        out.push_back(m_PreloadTable[(size_t)i].GetInstanceID());
    return true;
}

void AssetBundle::DebugPrintContents() const
{
    for (iterator i = m_Container.begin(); i != m_Container.end(); ++i)
        printf_console("- %s\n", i->first.c_str());
}

void AssetBundle::BuildLookupAndNameContainerFromPathContainer()
{
    m_NameContainer.clear();
    m_AssetLookup.clear();
    for (iterator i = m_Container.begin(); i != m_Container.end(); ++i)
    {
        // The key is the bare file name, "icon" for "assets/ui/icon.png". Both maps hold copies of
        // the AssetInfo, so a later edit of an entry in m_Container does not reach them.
        const std::string name = DeletePathNameExtension(GetLastPathNameComponent(i->first.c_str(), i->first.size()));
        m_NameContainer.insert(AssetMap::value_type(core::string(name.c_str(), name.size()), i->second));
        // The first entry naming an asset wins.
        m_AssetLookup.insert(AssetLookup::value_type(i->second.asset.GetInstanceID(), i->second));
    }
}

int AssetBundle::GetStoredClassVersion(int classID) const
{
    // lower_bound gives the first class not below classID, hence the equality test: with classes 1
    // and 21 listed, asking for 4 lands on 21 and must return 0.
    ClassVersionMap::const_iterator found = m_ClassVersionMap.lower_bound(classID);
    if (found == m_ClassVersionMap.end() || found->first != classID)
        return 0;
    return found->second;
}

AssetBundle::ClassCompatibilityRegistry& GetGlobalAssetBundleCompatibilityRegistry()
{
    return *gCompatibilityRegistry;
}

// Registering a class again replaces its entry. Both numbers are cut to 16 bits, so 40000 would be
// stored as -25536.
void SetAssetBundleCompatibility(int classID, int version, int minimumVersion)
{
    AssetBundle::ClassCompatibility entry;
    entry.version = (int16_t)version;
    entry.minimumVersion = (int16_t)minimumVersion;
    GetGlobalAssetBundleCompatibilityRegistry()[classID] = entry;
}

AssetBundle::ClassCompatibility GetAssetBundleCompatibility(int classID)
{
    AssetBundle::ClassCompatibilityRegistry& registry = GetGlobalAssetBundleCompatibilityRegistry();
    // find is used rather than the index operator, which would insert an entry for an unknown
    // class and so modify a registry that is read without a lock.
    AssetBundle::ClassCompatibilityRegistry::const_iterator found = registry.find(classID);
    return found != registry.end() ? found->second : AssetBundle::ClassCompatibility();
}

void RegisterClass_AssetBundle()
{
    RegisterInitializeClassCallback(AssetBundle::GetClassIDStatic(), &AssetBundle::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
