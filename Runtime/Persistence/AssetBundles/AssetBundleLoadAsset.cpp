/*
 * Loads assets synchronously by turning a slice of the preload table into instance IDs, letting
 * the bundle manager extend the list across dependencies, and resolving the IDs one after another.
 * The path-based functions get a container range from the bundle and share
 * LoadAssetsFromAssetBundle; the main asset takes its own route. Objects resolved for preloading
 * are not returned, as only the loading matters.
 */
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAsset.h"

#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"

void AppendAssetPreloadRange(const AssetBundle& bundle, const AssetBundle::AssetInfo& info, dynamic_array<int>& ids)
{
    const size_t tableSize = bundle.m_PreloadTable.size();
    // The sign test must precede the cast, which would turn -1 into a huge index. A negative start
    // drops the whole range here, whereas AssetBundle::GetPreloadData moves it up to 0.
    if (info.preloadIndex < 0 || info.preloadSize <= 0 || (size_t)info.preloadIndex >= tableSize)
        return;
    size_t end = (size_t)info.preloadIndex + (size_t)info.preloadSize;
    if (end > tableSize)
        end = tableSize;
    for (size_t i = (size_t)info.preloadIndex; i < end; ++i)
        ids.push_back(bundle.m_PreloadTable[i].GetInstanceID());
}

namespace
{
// Results are ignored, so an ID that does not resolve does not stop the ones after it. An ID of 0
// is a null reference.
void DereferenceAssetsInOrder(const dynamic_array<int>& ids)
{
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != 0)
            ResolveInstanceIDToObject(ids[i]);
}
} // namespace

void LoadAssetPreloadRange(AssetBundle& bundle, const AssetBundle::AssetInfo& info, bool scriptsOnly)
{
    dynamic_array<int> ids;
    AppendAssetPreloadRange(bundle, info, ids);
    // ids goes in holding the asset's full range and comes back as the list to load; the
    // scriptsOnly choice is applied in this call and nowhere else.
    GetAssetBundleManager().CollectPreloadDataDependencies(&bundle, bundle.m_Dependencies, scriptsOnly, ids);
    DereferenceAssetsInOrder(ids);
}

void LoadAssetsFromAssetBundle(AssetBundle& bundle, AssetBundle::range entries, const AssetBundleAssetTypeMatch& type,
                               bool onlyFirst, std::vector<Object*>& out)
{
    for (AssetBundle::iterator entry = entries.first; entry != entries.second; ++entry)
    {
        // Scripts first: the asset's script type exists only once they are loaded.
        LoadAssetPreloadRange(bundle, entry->second, true);
        const int assetID = entry->second.asset.GetInstanceID();
        Object* asset = assetID != 0 ? ResolveInstanceIDToObject(assetID) : nullptr;
        if (asset == nullptr || !type.Matches(*asset))
            continue;
        // The type test needs the real object, so a rejected asset has already been loaded by now,
        // but the rest of its preload range is loaded only for a match.
        LoadAssetPreloadRange(bundle, entry->second, false);
        out.push_back(asset);
        if (onlyFirst)
            return;
    }
}

Object* LoadNamedObjectFromAssetBundle(AssetBundle& bundle, const core::string& path,
                                       const AssetBundleAssetTypeMatch& type)
{
    std::vector<Object*> found;
    LoadAssetsFromAssetBundle(bundle, bundle.GetPathRange(path), type, true, found);
    return found.empty() ? nullptr : found[0];
}

void LoadAssetWithSubAssetFromAssetBundle(AssetBundle& bundle, const core::string& path,
                                          const AssetBundleAssetTypeMatch& type, std::vector<Object*>& out)
{
    LoadAssetsFromAssetBundle(bundle, path.empty() ? bundle.GetAll() : bundle.GetPathRange(path), type, false, out);
}

int PrepareMainAssetPreloadList(AssetBundle& bundle, dynamic_array<int>& out)
{
    // A result of 0 does not mean out is unchanged: a null main asset with a non-empty range still
    // has its IDs appended.
    const int mainID = bundle.m_MainAsset.asset.GetInstanceID();
    if (mainID == 0 && bundle.m_MainAsset.preloadSize == 0)
        return 0;
    AppendAssetPreloadRange(bundle, bundle.m_MainAsset, out);
    return mainID;
}

Object* LoadMainObjectFromAssetBundle(AssetBundle& bundle)
{
    const int mainID = bundle.m_MainAsset.asset.GetInstanceID();
    // IDToPointer only looks for an object already in memory; when it finds one, the preload range
    // is not gone through again.
    if (mainID != 0)
        if (Object* loaded = Object::IDToPointer(mainID))
            return loaded;
    // This script pass goes through the manager and its dependency handling, while the list built
    // below comes from this bundle's table alone.
    LoadAssetPreloadRange(bundle, bundle.m_MainAsset, true);
    dynamic_array<int> ids;
    if (PrepareMainAssetPreloadList(bundle, ids) == 0)
        return nullptr;
    DereferenceAssetsInOrder(ids);
    return mainID != 0 ? ResolveInstanceIDToObject(mainID) : nullptr;
}
