#pragma once
// The free functions every bundle load uses: naming a bundle's archive under "archive:/", the
// three compatibility tests, the listings of a bundle's asset names and scenes, and unloading a
// bundle with its archive.
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

class AssetBundle;

// The mount name of an archive whose first directory node has the path `name`:
// name + "/" for "CustomAssetBundle..." and "CAB..." names, the file name without extension + "/"
// for "BuildPlayer..." names, otherwise "". Node paths come from downloaded bytes: a name that
// could leave the root (".." components, a leading '/' or '\', a NUL) gives "".
std::string GetAssetBundlePrefix(const std::string& name);
// "archive:/" + GetAssetBundlePrefix(name).
std::string GetAbsoluteAssetBundlePrefix(const std::string& name);
bool IsAssetBundleFilename(const std::string& name);
// True when `path` may be joined under "archive:/": relative, no ".." component, no NUL.
bool IsSafeAssetBundleNodePath(const std::string& path);
void UnloadAssetBundleFileStreams(const std::vector<std::string>& paths);

// Compatibility tests; each fills error on failure.
// The serialized file at path (already open in the persistent manager) against the type hashes of
// the current build.
bool TestAssetBundleCompatibility(const std::string& path, const std::string& bundleName, std::string& error);
// The bundle was built for this runtime.
bool TestAssetBundleCompatibility(AssetBundle& bundle, const std::string& bundleName, std::string& error);
// Every registered class that occurs in classIDs (indexed by class ID) meets its minimum version.
bool TestAssetBundleRuntimeClassCompatibility(AssetBundle& bundle, const std::vector<bool>& classIDs,
                                              const std::string& bundleName, std::string& error);

// Listings.
void GetAllAssetNamesFromAssetBundle(AssetBundle& bundle, std::vector<OstraStr>& names);
void GetAllScenePathsFromAssetBundle(AssetBundle& bundle, std::vector<OstraStr>& paths);
void GetAllSceneNamesFromAssetBundle(AssetBundle& bundle, std::vector<OstraStr>& names);

// Unregisters the bundle, then (when it still has its archive) destroys or detaches the objects
// of its serialized files, destroys the bundle object, unloads the files, removes and releases
// the archive and gives back or deletes its backing file.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects);

// The type hashes the current build recorded; installed by the build settings. Without them every
// hash is zero.
struct AssetBundleBuildHashServices
{
    Hash128 (*getHashOfClass)(int classID);
    Hash128 (*getHashOfScript)(const Hash128& scriptID);
};
void SetAssetBundleBuildHashServices(const AssetBundleBuildHashServices* services);
const AssetBundleBuildHashServices* GetAssetBundleBuildHashServices();
