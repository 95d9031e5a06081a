/*
 * Loads a scene in two stages: reading its objects, then activating it on the main thread. Perform
 * loads the preload list, the shared assets file and the level file, and sorts the results into a
 * time-slice queue and an awake queue. IntegrateTimeSliced works off the first and holds
 * activation back by one more call; IntegrateMainThread then activates the scene according to the
 * loading mode and empties both queues. The scene is held by handle and looked up again when
 * needed, because it can go away between these steps.
 */
#include "Runtime/Persistence/Loading/LoadSceneOperation.h"

#include <chrono>
#include <set>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Scenes/OstraScene.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"
#include "Runtime/Persistence/Loading/LoadProgress.h"
#include "Runtime/Persistence/Loading/PreloadData.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

namespace
{
// Reading fills the progress up to this value; IntegrateMainThread sets 1 at its end.
const float kSceneLoadProgressWeight = 0.9f;
// The manager whose AwakeFromLoad the first scene runs once more after its awake sequence.
const int kFirstSceneReawakeManagerSlot = 9;

// Optional player hooks, kept as a bare pointer: the table must outlive its use here. The helpers
// below accept a missing table as well as a missing entry.
const SceneLoadPlayerServices* gPlayerServices = nullptr;

void ResetInput()
{
    if (gPlayerServices != nullptr && gPlayerServices->resetInput != nullptr)
        gPlayerServices->resetInput();
}

// The hook replaces the default unload; a hook that wants both must call UnloadGameSceneDefault
// itself.
void UnloadGameScene()
{
    if (gPlayerServices != nullptr && gPlayerServices->unloadGameScene != nullptr)
        gPlayerServices->unloadGameScene();
    else
        UnloadGameSceneDefault();
}

void CleanupAfterLoad()
{
    if (gPlayerServices != nullptr && gPlayerServices->cleanupAfterLoad != nullptr)
        gPlayerServices->cleanupAfterLoad();
}

void DidFinishLoadingScene()
{
    if (gPlayerServices != nullptr && gPlayerServices->didFinishLoadingScene != nullptr)
        gPlayerServices->didFinishLoadingScene();
}

// The lock covers the lookup only, not the use of the returned object.
Object* FindInMemoryLocked(int instanceID)
{
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    return object;
}

// Every game object in memory, by instance ID: a receiver may destroy others, so each is looked up
// again before its turn.
void SendMessageToEveryGameObject(const MessageIdentifier& message, MessageData& data)
{
    // The ids are a snapshot, so game objects created by a receiver during the loop do not get the
    // message.
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::kClassID, ids);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Object* object = Object::IDToPointer(ids[i]);
        if (object != nullptr && object->IsDerivedFrom(GameObject::kClassID))
            static_cast<GameObject*>(object)->SendMessageAny(message, data);
    }
}
} // namespace

void SetSceneLoadPlayerServices(const SceneLoadPlayerServices* services)
{
    gPlayerServices = services;
}

const SceneLoadPlayerServices* GetSceneLoadPlayerServices()
{
    return gPlayerServices;
}

// Destroys the game objects first and drops the scenes afterwards, because the scene manager's
// call leaves game objects alone. Without scene services the destruction is skipped and only the
// scenes are unloaded.
void UnloadGameSceneDefault()
{
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const SceneManagerServices* services = GetSceneManagerServices();
    if (services != nullptr && services->destroyObjectHighLevel != nullptr)
    {
        dynamic_array<int> ids(kMemTempAlloc);
        Object::FindInstanceIDsOfType(GameObject::kClassID, ids);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            // Destroying one game object destroys its children too.
            Object* object = Object::IDToPointer(ids[i]);
            // Persistent objects stay, and so do those with the hide flag that
            // PlayerLoadSceneFromThread puts on survivors.
            if (object == nullptr || object->IsPersistent() ||
                (object->GetHideFlags() & LoadSceneOperation::kDontUnloadOnSceneChangeHideFlag) != 0)
                continue;
            services->destroyObjectHighLevel(object, true);
        }
    }
    if (RuntimeSceneManager* manager = GetSceneManager())
        manager->UnloadAllScenesWithoutDestroyingGameObjects();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    printf_console("UnloadTime: %f ms\n", ms);
}

// Copies the paths and the build index out of the scene, so Perform can run without touching the
// scene object.
LoadSceneOperation::LoadSceneOperation(OstraScene& scene, const std::string& levelPath, int loadingMode,
                                       bool mustCompleteNextFrame)
    : m_SceneHandle(scene.GetHandle()),
      m_SharedAssetsPath(scene.GetSharedAssetsPath().ToStdString()),
      m_BuildIndex(scene.GetBuildIndex()),
      m_LevelPath(levelPath),
      m_AwakeQueue(kMemManager),
      m_LoadingMode(loadingMode),
      m_AllowSceneActivation(true),
      m_Ready(false),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

// A scene still in the loading state belongs to an operation that never activated it, so it is
// removed here. After IntegrateMainThread the handle is 0, the lookup gives null and the scene
// stays.
LoadSceneOperation::~LoadSceneOperation()
{
    OstraScene* scene = GetScene();
    if (scene != nullptr && scene->GetLoadingState() == OstraScene::kLoading)
        GetSceneManager()->RemoveScene(scene);
}

OstraScene* LoadSceneOperation::GetScene() const
{
    if (m_SceneHandle == 0)
        return nullptr;
    RuntimeSceneManager* manager = GetSceneManager();
    return manager != nullptr ? manager->GetScene(m_SceneHandle) : nullptr;
}

// Fills m_PreloadList from the object with file ID 1 of the shared assets file. If that object is
// missing, cannot be read or is not a PreloadData, the list is left as it is and the load goes on
// without it.
void LoadSceneOperation::CollectPreloadData()
{
    PersistentManager& manager = GetPersistentManager();
    ThreadedObjectLoader* loader = GetThreadedObjectLoader();
    const int id = manager.GetInstanceIDFromPathAndFileID(m_SharedAssetsPath, 1);
    if (id == 0)
        return;
    // An instance already in memory is used as it is; the file is read only when there is none.
    Object* object = FindInMemoryLocked(id);
    if (object == nullptr && loader != nullptr)
        object = loader->ReadObjectThreaded(id);
    if (object == nullptr || !object->IsDerivedFrom(PreloadData::kClassID))
        return;
    const PreloadData& data = *static_cast<PreloadData*>(object);
    data.GetInstanceIDArray(m_PreloadList);
    // The names in m_Dependencies are asset bundles: the bundle manager adds what the preload list
    // needs from them and puts scripts first.
    if (AssetBundleManager* bundles = GetAssetBundleManagerPtr())
    {
        AssetBundleManager::DependencyNames names;
        names.reserve(data.m_Dependencies.size());
        for (const core::string& name : data.m_Dependencies)
            names.push_back(ConstantString(name.c_str(), kMemFile));
        bundles->CollectPreloadDataDependencies(nullptr, names, false, m_PreloadList);
    }
}

// Reads in a fixed order: preload list, shared assets, level. The objects are only queued here;
// activation is left to IntegrateMainThread.
void LoadSceneOperation::Perform()
{
    PersistentManager* manager = GetPersistentManagerPtr();
    ThreadedObjectLoader* loader = GetThreadedObjectLoader();
    if (manager == nullptr || loader == nullptr)
    {
        // Nothing can be read without both services, so the operation goes on to integration with
        // empty queues.
        SetProgress(kSceneLoadProgressWeight);
        return;
    }

    if (!m_SharedAssetsPath.empty())
        CollectPreloadData();

    const std::string error = manager->GetLoadErrorMessageFromPath(m_LevelPath);
    // The error is only logged; the preload list and the shared assets are still loaded.
    if (!error.empty())
        DebugStringToFile(error, 0, __FILE__, __LINE__, kLogModeError, 0);

    // The level's objects, game managers of the whole game left out; the awake list holds
    // positions in the scene list of the objects awakened in the activation frame.
    dynamic_array<int64_t> sceneFileIDs(kMemTempAlloc);
    dynamic_array<size_t> awakeList(kMemTempAlloc);
    {
        // Suppose file IDs 10, 11, 12 and 13, where 11 is a global manager and only 12 of the
        // others cannot be time-sliced. Then sceneFileIDs becomes 10, 12, 13 and awakeList holds
        // the single position 1.
        dynamic_array<int64_t> fileIDs(kMemTempAlloc);
        dynamic_array<int> classIDs(kMemTempAlloc);
        manager->Lock();
        manager->GetAllFileIDsAndClassIDsFromPath(m_LevelPath, fileIDs, classIDs);
        // The two arrays are read in parallel, so the shorter one sets the limit.
        const size_t count = fileIDs.size() < classIDs.size() ? fileIDs.size() : classIDs.size();
        sceneFileIDs.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            if (IsDerivedFromImpl::IsDerivedFrom(classIDs[i], GlobalGameManager::kClassID))
                continue;
            // The position is taken before the push below, so it names the entry about to be
            // added. Swapping the two steps would shift the whole awake list by one.
            if (!IsTimeslicableSceneAsset(classIDs[i]))
                awakeList.push_back(sceneFileIDs.size());
            sceneFileIDs.push_back(fileIDs[i]);
        }
        manager->Unlock();
    }

    // The total includes the level's objects, which is why their file IDs are listed before
    // anything is loaded.
    LoadProgress progress(&GetProgressStorage(), kSceneLoadProgressWeight,
                          (float)(m_PreloadList.size() + sceneFileIDs.size()));
    progress.AddCallback(AddToTimeSliceAwakeFromLoadQueueProgressCallback, &m_TimeSliceQueue);

    loader->LoadObjectsThreaded(m_PreloadList.data(), m_PreloadList.size(), progress);
    {
        // The swap hands the list's memory to a local that frees it at the end of this block,
        // since the operation itself may live much longer.
        dynamic_array<int> freed(kMemManager);
        m_PreloadList.swap(freed);
    }

    if (!m_SharedAssetsPath.empty())
        loader->LoadFileCompletelyThreaded(m_SharedAssetsPath, nullptr, nullptr, -1, false, progress);
    loader->ExtractTimeSliceAwakeFromLoadQueue(m_TimeSliceQueue);

    // Held for the whole level: a main-thread read that needs a file waits for the level.
    manager->Lock();
    dynamic_array<int> sceneInstanceIDs(kMemTempAlloc);
    // Runs parallel to sceneFileIDs. An entry that is still 0 after the load stands for an object
    // without an instance, and the awake list below skips it.
    sceneInstanceIDs.resize_initialized(sceneFileIDs.size(), 0);
    // A level that could not be opened has no objects; it is not opened a second time.
    if (!sceneFileIDs.empty())
        loader->LoadFileCompletelyThreaded(m_LevelPath, sceneFileIDs.data(), sceneInstanceIDs.data(),
                                           (int)sceneFileIDs.size(), true, progress);

    // Turns positions into instance IDs. In the example above, position 1 picks the instance
    // created for file ID 12.
    dynamic_array<int> awakeIDs(kMemTempAlloc);
    awakeIDs.reserve(awakeList.size());
    for (size_t i = 0; i < awakeList.size(); ++i)
        if (sceneInstanceIDs[awakeList[i]] != 0)
            awakeIDs.push_back(sceneInstanceIDs[awakeList[i]]);
    // The objects in awakeIDs go to m_AwakeQueue and wait there for the activation frame; the
    // time-slice queue is extracted a second time to take in what the level load added.
    loader->ExtractAwakeFromLoadQueue(awakeIDs.data(), awakeIDs.size(), m_AwakeQueue);
    loader->ExtractTimeSliceAwakeFromLoadQueue(m_TimeSliceQueue);

    // Files of asset bundles stay open: their archive still backs them.
    if (!manager->HasMemoryOrCachedSerializedFile(m_LevelPath))
        manager->UnloadStream(m_LevelPath, true);
    if (!m_SharedAssetsPath.empty() && !manager->HasMemoryOrCachedSerializedFile(m_SharedAssetsPath))
        manager->UnloadStream(m_SharedAssetsPath, true);
    manager->Unlock();

    SetProgress(kSceneLoadProgressWeight);
}

// Returns false while the base class still has slices to do. The first call that finds them done
// after Perform sets m_Ready and also returns false; the next one returns true. Even an empty
// queue therefore takes two calls.
bool LoadSceneOperation::IntegrateTimeSliced(int milliseconds)
{
    if (!LoadOperation::IntegrateTimeSliced(milliseconds))
        return false;
    if (m_Ready)
        return true;
    // Still performing: the preload manager does not integrate before status 1.
    if (GetStatus() != kPerformed)
        return true;
    // Activate no earlier than the frame after both the read and the time slices are done.
    m_Ready = true;
    return false;
}

// Activates the scene between the scene manager's begin and end calls. The scene may be null here,
// if it was removed while its objects were being read.
void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager* sceneManager = GetSceneManager();
    OstraScene* scene = GetScene();
    if (sceneManager != nullptr)
        sceneManager->BeginIntegrateMainThread(scene);
    LoadOperation::IntegrateMainThread();

    // Stays false when no activation step takes over the awake queue, which sends the queue to the
    // fallback below.
    bool consumed = false;
    if (scene != nullptr)
    {
        consumed = true;
        switch (m_LoadingMode)
        {
            case RuntimeSceneManager::kSingle:
                PlayerLoadSceneFromThread(*scene, true);
                break;
            case RuntimeSceneManager::kAdditive:
                PostLoadSceneAdditive(*scene);
                break;
            case RuntimeSceneManager::kFirstScene:
                CompleteLoadFirstScene(*scene);
                break;
            default:
                consumed = false;
                break;
        }
    }
    // Objects read for a scene that went away, or for a mode without activation steps, are in
    // no table yet: register and awaken them rather than lose them when the queue is cleared.
    if (!consumed && !m_AwakeQueue.IsEmpty())
    {
        m_AwakeQueue.RegisterObjectInstanceIDs();
        m_AwakeQueue.PersistentManagerAwakeFromLoad();
    }

    if (sceneManager != nullptr)
        sceneManager->EndIntegrateMainThread();
    // From here on GetScene returns null, so the destructor no longer removes the scene.
    m_SceneHandle = 0;
    CleanupMemory();
    SetProgress(1.0f);
}

// The caller must have registered the awake queue's instance IDs first. The level's game managers
// are extracted before anything awakens, and the two callbacks enclose the awakening, so listeners
// of beforeSceneAwake see the objects before their AwakeFromLoad.
void LoadSceneOperation::CompleteAwakeSequence(OstraScene& scene)
{
    scene.ExtractLevelGameManagers(m_AwakeQueue);
    // An additive scene leaves the managers already in the manager context in place.
    if (m_LoadingMode != RuntimeSceneManager::kAdditive)
        scene.RegisterLevelGameManagersWithManagerContext();
    // Read up front: code run during the awakening may remove the scene, and sceneLoaded then
    // still has a plain number to pass on.
    const int handle = scene.GetHandle();
    GlobalCallbacks::Get().beforeSceneAwake.Invoke(handle, m_AwakeQueue, m_LoadingMode);
    m_AwakeQueue.PersistentManagerAwakeFromLoad();
    GlobalCallbacks::Get().sceneLoaded.Invoke(handle, m_AwakeQueue, m_LoadingMode);
}

// Used when the new scene replaces the old ones. The additive path does without the input reset
// and the cleanup.
void LoadSceneOperation::CompletePreloadManagerLoadScene(OstraScene& scene)
{
    ResetInput();
    m_AwakeQueue.RegisterObjectInstanceIDs();
    CompleteAwakeSequence(scene);
    CleanupAfterLoad();
}

// Replaces the loaded scenes with this one: mark survivors, unload, unmark, then awaken. The
// unload must come before the new objects are registered and awakened, or it would meet them among
// the game objects to destroy.
void LoadSceneOperation::PlayerLoadSceneFromThread(OstraScene& scene, bool sendLevelLoaded)
{
    // The scene is found again by this handle after the unload, so the reference passed in is not
    // relied on past that point.
    const int handle = scene.GetHandle();
    RuntimeSceneManager& sceneManager = *GetSceneManager();

    // Survivors carry hide flag 4 through the unload; objects that carried it before keep it.
    std::set<int> survivors;
    sceneManager.CollectDontDestroyOnLoadObjects(survivors);
    dynamic_array<int> marked(kMemTempAlloc);
    for (std::set<int>::const_iterator it = survivors.begin(); it != survivors.end(); ++it)
    {
        Object* object = Object::IDToPointer(*it);
        if (object == nullptr || (object->GetHideFlags() & kDontUnloadOnSceneChangeHideFlag) != 0)
            continue;
        // Only objects flagged here are noted. If A has no flag and B already has it, marked holds
        // A alone, and B keeps its flag when the loop below clears A's.
        marked.push_back(*it);
        object->SetHideFlags(object->GetHideFlags() | kDontUnloadOnSceneChangeHideFlag);
    }

    UnloadGameScene();

    // Looked up by ID again, since a marked object may still have been destroyed during the
    // unload.
    for (size_t i = 0; i < marked.size(); ++i)
        if (Object* object = Object::IDToPointer(marked[i]))
            object->SetHideFlags(object->GetHideFlags() & ~kDontUnloadOnSceneChangeHideFlag);

    // The unload keeps scenes that are still loading, this one among them.
    OstraScene* loading = sceneManager.GetScene(handle);
    if (loading == nullptr)
        return;
    CompletePreloadManagerLoadScene(*loading);

    if (sendLevelLoaded)
    {
        MessageData data;
        data.SetInt(m_BuildIndex, kMessageParameterInt);
        // Sent after the awake sequence, so the new scene's objects are registered and awake when
        // it arrives; surviving objects get it too.
        SendMessageToEveryGameObject(kLevelWasLoaded, data);
    }
    GlobalCallbacks::Get().didLoadSceneOnLoadingPath.Invoke();
    DidFinishLoadingScene();
}

// Works like a single load, but without the level-loaded message.
void LoadSceneOperation::CompleteLoadFirstScene(OstraScene& scene)
{
    const int handle = scene.GetHandle();
    PlayerLoadSceneFromThread(scene, false);
    // Checked by handle because the call above returns nothing and may have ended early or lost
    // the scene; the manager is then not awakened again.
    if (GetSceneManager()->GetScene(handle) == nullptr)
        return;
    if (Object* manager = GetGameManagerIfExists(kFirstSceneReawakeManagerSlot))
        manager->AwakeFromLoad(0);
}

// Nothing is unloaded and no level-loaded message is sent: the new objects join those already
// there.
void LoadSceneOperation::PostLoadSceneAdditive(OstraScene& scene)
{
    m_AwakeQueue.RegisterObjectInstanceIDs();
    CompleteAwakeSequence(scene);
}

// Drops whatever both queues still hold, so it must not run before the awake sequence has used
// them.
void LoadSceneOperation::CleanupMemory()
{
    m_AwakeQueue.Clear();
    m_TimeSliceQueue.DeleteBuffers();
}

// Creates the operation without queueing it. The caller passes it to AddLoadSceneOperationToQueue
// and gives its reference back with ReleaseLoadSceneOperation; both accept null.
LoadSceneOperation* CreateLoadSceneOperation(OstraScene& scene, const OstraStr& levelPath, int mode,
                                             bool mustCompleteNextFrame)
{
    return new LoadSceneOperation(scene, levelPath.ToStdString(), mode, mustCompleteNextFrame);
}

void AddLoadSceneOperationToQueue(LoadSceneOperation* operation)
{
    if (operation != nullptr)
        GetPreloadManager().AddToQueue(operation);
}

void ReleaseLoadSceneOperation(LoadSceneOperation* operation)
{
    if (operation != nullptr)
        operation->Release();
}

// Unlike CreateLoadSceneOperation, this returns an operation that is already queued. The caller
// only has to give back its reference through ReleasePreloadManagerOperation.
PreloadManagerOperation* CreateUnloadUnusedAssetsOperationForSceneLoad()
{
    return CreateUnloadUnusedAssetsOperation(false);
}

void ReleasePreloadManagerOperation(PreloadManagerOperation* operation)
{
    if (operation != nullptr)
        operation->Release();
}

void WaitForAllPreloadOperationsToComplete()
{
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
}
