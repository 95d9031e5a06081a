/*
 * Derives the archive path of a bundle from its first directory node, tests the bundle against the
 * running build, lists its contents and takes it down again. Unloading rebuilds the paths of the
 * serialized files with the same prefix rule, so a change to that rule must keep matching the
 * paths the files were opened under. The file-level compatibility test compares stored type hashes
 * with those from the callbacks in gBuildHashServices, the one piece of state kept here. The
 * listings append to the caller's vector and do not clear it.
 */
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"

#include <set>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"

namespace
{
// Only the pointer is kept, so the installed table must outlive its use here.
const AssetBundleBuildHashServices* gBuildHashServices = nullptr;

const char kCustomAssetBundlePrefix[] = "CustomAssetBundle";
const char kCABPrefix[] = "CAB";
const char kBuildPlayerPrefix[] = "BuildPlayer";
const char kBundleScenePrefix[] = "BuildPlayer-";


// Case-sensitive. A text shorter than the prefix simply compares unequal, so no length check is
// needed.
bool HasBundleNamePrefix(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

std::string FileNameWithoutExtension(const std::string& path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}

Hash128 HashOfClass(int classID)
{
    // Either the table or this one callback may be absent; both cases give the default hash.
    if (gBuildHashServices == nullptr || gBuildHashServices->getHashOfClass == nullptr)
        return Hash128();
    return gBuildHashServices->getHashOfClass(classID);
}

Hash128 HashOfScript(const Hash128& scriptID)
{
    if (gBuildHashServices == nullptr || gBuildHashServices->getHashOfScript == nullptr)
        return Hash128();
    return gBuildHashServices->getHashOfScript(scriptID);
}

std::string FormatBundleMessage(const char* before, const std::string& bundleName, const char* after)
{
    return std::string(before) + bundleName + after;
}

std::string IncompatibleClassesMessage(const std::string& bundleName)
{
    return FormatBundleMessage("The AssetBundle '", bundleName,
                               "' could not be loaded because it contains run-time classes of incompatible version. "
                               "Rebuild the AssetBundle to fix this error.");
}

// The paths of the serialized files of a mounted archive, as they were opened.
void CollectSerializedFilePaths(const ArchiveStorageReader& archive, std::vector<std::string>& paths)
{
    const std::vector<ArchiveStorageHeader::Node>& nodes = archive.GetDirectoryInfo().nodes;
    if (nodes.empty())
        return;
    // The first node names the mount folder for every node in the archive. With a first node
    // "CAB-1", a serialized node "CAB-1" gives the root path followed by "CAB-1/CAB-1".
    const std::string prefix = GetAbsoluteAssetBundlePrefix(nodes[0].path);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // Nodes without the serialized-file flag hold other data and have no objects to unload. A
        // node whose path fails the check is left out as well.
        if ((nodes[i].flags & ArchiveStorageHeader::kNodeSerializedFile) == 0 ||
            !IsSafeAssetBundleNodePath(nodes[i].path))
            continue;
        paths.push_back(prefix + nodes[i].path);
    }
}
} // namespace

bool IsSafeAssetBundleNodePath(const std::string& path)
{
    // Beyond the archive's own rule: a bundle path also names folders and mount points, so it must
    // not be empty and may hold no NUL or drive-like ':'.
    if (path.empty() || path.find('\0') != std::string::npos || path.find(':') != std::string::npos)
        return false;
    return ArchiveStorageHeader::IsSafeNodePath(path);
}

std::string GetAssetBundlePrefix(const std::string& name)
{
    // The name comes from the archive's bytes; it must not name a place outside the root.
    if (!IsSafeAssetBundleNodePath(name))
        return std::string();
    // These names are used whole, extension included: "CAB-12ab" gives "CAB-12ab/".
    if (HasBundleNamePrefix(name, kCustomAssetBundlePrefix) || HasBundleNamePrefix(name, kCABPrefix))
        return name + "/";
    // Here the extension is dropped, so "BuildPlayer-Level1.sharedAssets" gives
    // "BuildPlayer-Level1/", and names that differ only in extension share one folder.
    if (HasBundleNamePrefix(name, kBuildPlayerPrefix))
        return FileNameWithoutExtension(name) + "/";
    return std::string();
}

std::string GetAbsoluteAssetBundlePrefix(const std::string& name)
{
    // A rejected or unrecognised name adds nothing, which leaves the bare root path.
    return std::string(AssetBundle::kAssetBundleRootPath) + GetAssetBundlePrefix(name);
}

bool IsAssetBundleFilename(const std::string& name)
{
    // The scene prefix includes the dash, so this test is narrower than the one in
    // GetAssetBundlePrefix: "BuildPlayerData" gets a mount folder there but is not a bundle file
    // name here.
    return HasBundleNamePrefix(name, kBundleScenePrefix) || HasBundleNamePrefix(name, kCustomAssetBundlePrefix) ||
           HasBundleNamePrefix(name, kCABPrefix);
}

void UnloadAssetBundleFileStreams(const std::vector<std::string>& paths)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < paths.size(); ++i)
        manager->UnloadStream(paths[i], true);
}

// Returns true whenever there is nothing to compare: no manager, no open file at the path, or a
// file with type trees. On success error keeps its old content, unlike in the two tests below,
// which clear it first.
bool TestAssetBundleCompatibility(const std::string& path, const std::string& bundleName, std::string& error)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return true;
    // The lock covers all use of the file pointer and its tables, so each way out from here on
    // must unlock.
    manager->Lock();
    SerializedFile* file = manager->GetSerializedFileInternal(path);
    if (file == nullptr || file->HasTypeTrees())
    {
        // Files with type trees are read tolerantly: any layout is acceptable.
        manager->Unlock();
        return true;
    }

    // From version 17 on types are keyed by their list position and only the objects tell their
    // class; before that the key is the class ID, negative for scripts.
    const bool keyedByPosition = file->GetVersion() >= 17;
    std::map<int, int> classOfType;
    if (keyedByPosition)
    {
        const std::vector<SerializedFile::ObjectEntry>& objects = file->GetObjects();
        // Many objects share a type, and insert keeps the first class seen for each. Objects (type
        // 0, class 4), (type 1, class 1) and (type 0, class 4) give {0: 4, 1: 1}.
        for (size_t i = 0; i < objects.size(); ++i)
            classOfType.insert(std::make_pair((int)objects[i].second.typeID, (int)objects[i].second.classID));
    }

    bool compatible = true;
    bool scriptDiffers = false;
    const std::map<int, SerializedFile::Type>& types = file->GetTypes();
    for (std::map<int, SerializedFile::Type>::const_iterator i = types.begin(); i != types.end(); ++i)
    {
        int classID = i->first;
        if (keyedByPosition)
        {
            std::map<int, int>::const_iterator found = classOfType.find(i->first);
            // No object uses this type, so its class is unknown and there is nothing to check.
            if (found == classOfType.end())
                continue;
            classID = found->second;
        }
        const bool isScript = keyedByPosition ? classID == kClassID_DavaVurudirov : classID < 0;
        // Scripts are looked up by script ID because they share a class ID or have a negative one,
        // which does not identify a class of the build.
        const Hash128 current = isScript ? HashOfScript(i->second.GetScriptID()) : HashOfClass(classID);
        // The first mismatch ends the loop, and its kind alone picks the message. When no hash
        // services are installed, the current hash is zero and only a type stored with a zero hash
        // matches.
        if (current != i->second.GetOldTypeHash())
        {
            compatible = false;
            scriptDiffers = isScript;
            break;
        }
    }
    manager->Unlock();
    if (compatible)
        return true;

    if (scriptDiffers)
        error = FormatBundleMessage("The AssetBundle '", bundleName,
                                    "' could not be loaded because it references scripts that are not compatible "
                                    "with the currently loaded ones. Rebuild the AssetBundle to fix this error.");
    else
        error = IncompatibleClassesMessage(bundleName);
    return false;
}

bool TestAssetBundleCompatibility(AssetBundle& bundle, const std::string& bundleName, std::string& error)
{
    error.clear();
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    error = FormatBundleMessage("The AssetBundle '", bundleName,
                                "' could not be loaded because it is not compatible with this newer version of the "
                                "Ostra runtime. Rebuild the AssetBundle to fix this error.");
    return false;
}

bool TestAssetBundleRuntimeClassCompatibility(AssetBundle& bundle, const std::vector<bool>& classIDs,
                                              const std::string& bundleName, std::string& error)
{
    error.clear();
    const AssetBundle::ClassCompatibilityRegistry& registry = GetGlobalAssetBundleCompatibilityRegistry();
    for (AssetBundle::ClassCompatibilityRegistry::const_iterator i = registry.begin(); i != registry.end(); ++i)
    {
        const int classID = i->first;
        // The vector may be shorter than the highest registered class ID. An ID beyond its end
        // counts as not occurring: with 50 entries, class 142 is skipped.
        if (classID < 0 || (size_t)classID >= classIDs.size() || !classIDs[(size_t)classID])
            continue;
        // The minimum itself is enough: with a minimum of 3, a stored version 3 passes and 2
        // fails.
        if (bundle.GetStoredClassVersion(classID) >= i->second.minimumVersion)
            continue;
        const char* className = Object::ClassIDToString(classID);
        // The null check matters because appending a null pointer to a string is undefined.
        error = IncompatibleClassesMessage(bundleName) + " Incompatible class: " + (className != nullptr ? className : "");
        return false;
    }
    return true;
}

void GetAllAssetNamesFromAssetBundle(AssetBundle& bundle, std::vector<OstraStr>& names)
{
    if (bundle.m_IsStreamedSceneAssetBundle)
        return;
    // Guards back() on an empty vector, and keeps a name the caller already had in the vector from
    // swallowing this bundle's first one.
    bool any = false;
    AssetBundle::range all = bundle.GetAll();
    for (AssetBundle::iterator i = all.first; i != all.second; ++i)
    {
        // Several objects under one path make one name.
        if (any && names.back() == OstraStr(i->first.c_str(), i->first.size()))
            continue;
        names.push_back(OstraStr(i->first.c_str(), i->first.size()));
        any = true;
    }
}

void GetAllScenePathsFromAssetBundle(AssetBundle& bundle, std::vector<OstraStr>& paths)
{
    if (!bundle.m_IsStreamedSceneAssetBundle)
        return;
    AssetBundle::range all = bundle.GetAll();
    // One path is added per entry, without merging, so this list runs parallel to the one from
    // GetAllSceneNamesFromAssetBundle.
    for (AssetBundle::iterator i = all.first; i != all.second; ++i)
        paths.push_back(OstraStr(i->first.c_str(), i->first.size()));
}

void GetAllSceneNamesFromAssetBundle(AssetBundle& bundle, std::vector<OstraStr>& names)
{
    if (!bundle.m_IsStreamedSceneAssetBundle)
        return;
    AssetBundle::range all = bundle.GetAll();
    for (AssetBundle::iterator i = all.first; i != all.second; ++i)
    {
        // "Assets/Levels/Intro.scene" becomes "Intro". Scenes in different folders can therefore
        // yield the same name.
        const std::string name = FileNameWithoutExtension(std::string(i->first.c_str(), i->first.size()));
        names.push_back(OstraStr(name.c_str(), name.size()));
    }
}

void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    // A load-asset request still queued reads this bundle's tables on the loading thread: the
    // queue finishes first, so the bundle never goes from under it.
    if (Thread::CurrentThreadIsMainThread() && GetAssetBundleManager().HasUnfinishedLoadAssetOperationFor(&bundle))
        if (PreloadManager* preload = GetPreloadManagerPtr())
            preload->WaitForAllAsyncOperationsToComplete();
    // Comes before the archive check, so the bundle is unregistered even when its archive is
    // already gone.
    GetAssetBundleManager().UnloadAssetBundle(&bundle);
    if (bundle.m_ArchiveStorage == nullptr)
    {
        DebugStringToFile("Resource file has already been unloaded.", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }

    // The bundle object goes away half-way through: keep what is needed afterwards.
    ArchiveStorageReader* archive = bundle.m_ArchiveStorage;
    // With the member cleared, another unload of the same bundle stops at the check above and does
    // not release the archive twice.
    bundle.m_ArchiveStorage = nullptr;
    // These are copies, not references, because the bundle's members are gone by the time the
    // backing file is handled.
    const std::string backingPath = bundle.m_BackingPath;
    const bool backingPathIsCached = bundle.m_BackingPathIsCached;
    const int bundleInstanceID = bundle.GetInstanceID();

    std::vector<std::string> paths;
    // The paths come from the archive's directory, so they are gathered while the archive is still
    // held.
    CollectSerializedFilePaths(*archive, paths);

    PersistentManager* manager = GetPersistentManagerPtr();
    for (size_t i = 0; i < paths.size() && manager != nullptr; ++i)
    {
        if (unloadAllLoadedObjects)
        {
            std::set<int> loaded;
            // The IDs are collected into a separate set first, so deleting objects does not
            // disturb the iteration.
            manager->GetLoadedInstanceIDsAtPath(paths[i], loaded);
            LockObjectCreation();
            for (std::set<int>::const_iterator id = loaded.begin(); id != loaded.end(); ++id)
            {
                // The bundle object itself is destroyed below, once its files are detached.
                if (*id == bundleInstanceID)
                    continue;
                delete_object_internal(Object::IDToPointer(*id));
            }
            UnlockObjectCreation();
        }
        // Runs in both modes. Without unloadAllLoadedObjects the loaded objects live on, but no
        // longer belong to this path.
        manager->RemoveObjectsFromPath(paths[i]);
    }

    // From here on the bundle reference must not be used; only the local copies remain valid.
    DestroyWithoutLoadingButDontDestroyFromFile(bundleInstanceID);
    // The file streams are unloaded while the archive they lie in is still mounted; only then is
    // it removed from the file system and released.
    UnloadAssetBundleFileStreams(paths);

    if (AssetBundleFileSystem* fileSystem = GetAssetBundleFileSystem())
        fileSystem->RemoveArchive(archive);
    archive->Release();

    // An empty path means there is no backing file to deal with. A cached file stays on disk and
    // the caching manager is told it is no longer in use; any other backing file is deleted.
    if (!backingPath.empty())
    {
        if (backingPathIsCached)
            GetCachingManager().DidUnloadAssetBundle(backingPath);
        else
            DeleteFileOrDirectory(backingPath);
    }
}

void SetAssetBundleBuildHashServices(const AssetBundleBuildHashServices* services)
{
    gBuildHashServices = services;
}

const AssetBundleBuildHashServices* GetAssetBundleBuildHashServices()
{
    return gBuildHashServices;
}
