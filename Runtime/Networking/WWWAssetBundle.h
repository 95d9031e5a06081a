#pragma once
// The asset bundle a finished download gives: through its web stream, or through the cached
// download's own owner.
class AssetBundle;
class WWW;

// The bundle of a finished download, or null. Waits for a download that may block.
AssetBundle* ExtractAssetBundle(WWW& www);
// How a cached download (type 2) gives its bundle; installed by the cached download's owner.
// Without it such a download yields null.
void SetCachedDownloadAssetBundleFunction(AssetBundle* (*function)(WWW& www));
typedef AssetBundle* (*CachedDownloadAssetBundleFunction)(WWW& www);
CachedDownloadAssetBundleFunction GetCachedDownloadAssetBundleFunction();
