#pragma once
// Loading assets from a bundle by script type: an asset matches when the class of its script
// wrapper is the requested class or derives from it (a script component's wrapper is its script
// class, known only once the script has loaded).
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAsset.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAssetOperation.h"

class AssetBundle;
class Object;

bool AssetIsOfScriptType(Object& asset, MonoClass* type);
// A type test for the bundle loads; a null type matches every asset.
AssetBundleAssetTypeMatch ScriptTypeAssetMatch(MonoClass* type);

// The wrapper of the first asset under path of the type, or null.
MonoObject* LoadAssetFromAssetBundleWithScriptType(AssetBundle& bundle, const core::string& path, MonoClass* type);
// A script array (element class: the type) of every asset of the type under path; an empty
// path searches the whole bundle.
MonoArray* LoadAllAssetsFromAssetBundleWithScriptType(AssetBundle& bundle, const core::string& path, MonoClass* type);
// The asynchronous load of the asset (with its sub-assets) of the type under path; the creator's
// reference.
AssetBundleLoadAssetOperation* LoadAssetAsyncWithScriptType(AssetBundle& bundle, const core::string& path,
                                                            MonoClass* type, bool withSubAssets);
