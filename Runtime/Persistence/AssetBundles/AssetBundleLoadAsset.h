#pragma once
// Taking objects out of a loaded bundle on the main thread: its main asset, the first asset under
// a path whose type matches, or every matching asset (with its sub-assets). An asset's scripts
// load before it (so its script type exists when it is created), then the rest of its preload
// range, extended across the bundles it depends on.
//
// The type test is the caller's: the bindings ask for a script type, which this library does not
// know; null matches every asset.
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"

class Object;

struct AssetBundleAssetTypeMatch
{
    // Whether the loaded asset is of the requested type (or derived from it).
    bool (*matches)(Object& asset, const void* type);
    const void* type;
    // Whether objects of the stored class can be of the type before they are loaded (the
    // asynchronous load decides what to load by it); null: every class can.
    bool (*matchesClass)(int classID, const void* type);

    bool Matches(Object& asset) const { return matches == nullptr || matches(asset, type); }
    bool MatchesClass(int classID) const { return matchesClass == nullptr || matchesClass(classID, type); }
};

// Appends the instance IDs of an asset's range of the preload table, cut to the table.
void AppendAssetPreloadRange(const AssetBundle& bundle, const AssetBundle::AssetInfo& info, dynamic_array<int>& ids);
// Loads one asset's preload range (only its scripts with scriptsOnly). A range reaching past the
// bundle's preload table (a damaged bundle) is cut at its end.
void LoadAssetPreloadRange(AssetBundle& bundle, const AssetBundle::AssetInfo& info, bool scriptsOnly);

// Appends the matching assets of the entries in order; stops after the first with onlyFirst.
void LoadAssetsFromAssetBundle(AssetBundle& bundle, AssetBundle::range entries, const AssetBundleAssetTypeMatch& type,
                               bool onlyFirst, std::vector<Object*>& out);
// The first matching asset under path, or null.
Object* LoadNamedObjectFromAssetBundle(AssetBundle& bundle, const core::string& path,
                                       const AssetBundleAssetTypeMatch& type);
// Every matching asset under path; an empty path searches the whole bundle.
void LoadAssetWithSubAssetFromAssetBundle(AssetBundle& bundle, const core::string& path,
                                          const AssetBundleAssetTypeMatch& type, std::vector<Object*>& out);

// Appends the main asset's preload range (no cross-bundle extension) and gives its instance ID;
// 0 when the bundle has no main asset and an empty main range.
int PrepareMainAssetPreloadList(AssetBundle& bundle, dynamic_array<int>& out);
// The main asset (loaded with its preload range), or null.
Object* LoadMainObjectFromAssetBundle(AssetBundle& bundle);
