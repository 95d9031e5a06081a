/*
 * Keeps the one list of scene records and drives each record from creation through loading and
 * integration to unloading and deletion. The engine's other subsystems are reached through a table
 * of optional function pointers, so a call whose pointer is missing is skipped or reports failure.
 * Scene events go out through GlobalCallbacks, and handlers registered by the manager's
 * constructor pass them on to script as plain integers. Transforms reach the scene lists through a
 * second function table, installed while the singleton exists. The manager owns its records: the
 * active pointer and the integration stack only borrow them, so code that deletes a record must
 * also drop it from those two.
 */
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"

#include <utility>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"
#include "Runtime/Serialize/CollectPPtrs.h"

namespace
{
const SceneManagerServices* gServices = nullptr;
RuntimeSceneManager* gSceneManager = nullptr;

// Does nothing until a service table with this entry is installed, so scene events raised before
// then never reach script.
void InvokeScript(const char* method, const int* arguments, int count)
{
    if (gServices != nullptr && gServices->invokeSceneManagerMethod != nullptr)
        gServices->invokeSceneManagerMethod(method, arguments, count);
}

bool EqualsIgnoringAsciiCase(const std::string& a, const OstraStr& b)
{
    // Equal sizes are required first, which also keeps the index into b in range below.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    return true;
}

// GlobalCallbacks handlers; the user data is the manager.
void CollectSceneRoots(const void* userData, GarbageCollectorThreadState& state)
{
    const RuntimeSceneManager* manager = static_cast<const RuntimeSceneManager*>(userData);
    // Visits the scenes whatever their loading state, so the managers of a scene that is still
    // loading are marked too.
    for (int i = 0; i < manager->GetSceneCount(); ++i)
        manager->GetSceneAt(i)->MarkLevelGameManagerDependencies(state);
}

void OnSceneLoaded(const void*, int handle, AwakeFromLoadQueue&, int mode)
{
    // The receiver gets a bare integer array, so the order is part of the contract: handle first,
    // then load mode.
    const int arguments[2] = {handle, mode};
    InvokeScript("Internal_SceneLoaded", arguments, 2);
}

void OnSceneUnloaded(const void*, int handle)
{
    InvokeScript("Internal_SceneUnloaded", &handle, 1);
}

void OnActiveSceneChanged(const void*, OstraScene* previous, OstraScene* current)
{
    // A missing scene is passed as handle 0. The first activation after start-up therefore arrives
    // as 0 followed by the new scene's handle.
    const int arguments[2] = {previous != nullptr ? previous->GetHandle() : 0,
                              current != nullptr ? current->GetHandle() : 0};
    InvokeScript("Internal_ActiveSceneChanged", arguments, 2);
}

// The transform reaches the scene list through these.
void TransformRemoveRoot(Transform& root, bool unused)
{
    OstraScene::RemoveRootFromScene(root, unused);
}

OstraScene* TransformActiveScene()
{
    // The null test matters because GetSceneManagerTransformSceneFunctions hands out this table
    // even when no manager exists.
    return gSceneManager != nullptr ? gSceneManager->GetActiveScene() : nullptr;
}

OstraScene* TransformIntegratingScene()
{
    return gSceneManager != nullptr ? gSceneManager->GetIntegratingScene() : nullptr;
}

// Initialised by position, so the entries must follow the member order of TransformSceneFunctions:
// remove root, add root, active scene, integrating scene.
const TransformSceneFunctions kTransformSceneFunctions = {&TransformRemoveRoot, &OstraScene::AddRootToScene,
                                                          &TransformActiveScene, &TransformIntegratingScene};

// The scene unit's lock, made at load time with the unit's other globals.
Mutex gSceneUnitLock;

RegisterRuntimeInitializeAndCleanup gSceneManagerRegistration(&RuntimeSceneManager::StaticInitialize,
                                                              &RuntimeSceneManager::StaticDestroy, 0);
} // namespace

void RuntimeSceneManager::StaticInitialize(void*)
{
    CreateSceneManager();
}

void RuntimeSceneManager::StaticDestroy(void*)
{
    DestroySceneManager();
}

void SetSceneManagerServices(const SceneManagerServices* services)
{
    // Keeps only the pointer, so the table must stay alive for as long as it is installed. Passing
    // null turns the services off again.
    gServices = services;
}

const SceneManagerServices* GetSceneManagerServices()
{
    return gServices;
}

RuntimeSceneManager* GetSceneManager()
{
    return gSceneManager;
}

void CreateSceneManager()
{
    // A repeated call keeps the existing manager and its scenes.
    if (gSceneManager != nullptr)
        return;
    gSceneManager = OSTRA_NEW(RuntimeSceneManager, kMemSceneManager)();
    SetTransformSceneFunctions(&kTransformSceneFunctions);
}

void DestroySceneManager()
{
    if (gSceneManager == nullptr)
        return;
    // Teardown runs in the reverse order of creation. The transform functions go first, and the
    // global is cleared before the delete, so code that runs while the scenes are being deleted
    // gets null from GetSceneManager instead of a half-destroyed manager.
    SetTransformSceneFunctions(nullptr);
    RuntimeSceneManager* manager = gSceneManager;
    gSceneManager = nullptr;
    OSTRA_DELETE(manager, kMemSceneManager);
}

// ---------------------------------------------------------------------------------------------

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemSceneManager), m_ActiveScene(nullptr), m_IntegrationStack(kMemSceneManager),
      m_DontDestroyOnLoad(kMemSceneManager)
{
    // Each pair of function and user data registered here must be unregistered with the same pair
    // in the destructor.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.collectAssetRoots.Register(&CollectSceneRoots, this);
    callbacks.sceneLoaded.Register(&OnSceneLoaded, this);
    callbacks.sceneUnloaded.Register(&OnSceneUnloaded, this);
    callbacks.activeSceneChanged.Register(&OnActiveSceneChanged, this);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    // The callbacks carry this manager as user data; none may outlive it.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.collectAssetRoots.Unregister(&CollectSceneRoots, this);
    callbacks.sceneLoaded.Unregister(&OnSceneLoaded, this);
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloaded, this);
    callbacks.activeSceneChanged.Unregister(&OnActiveSceneChanged, this);
    m_ActiveScene = nullptr;
    m_IntegrationStack.clear();
    // Deletes the records in any loading state. The game objects of the roots are not destroyed
    // here; the record's destructor only unlinks the roots.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        OSTRA_DELETE(m_Scenes[i], kMemSceneManager);
    m_Scenes.clear();
}

// Compares addresses and never dereferences the argument, so callers can use it to test a null
// pointer or one whose record is already gone. Such a pointer gives -1.
int RuntimeSceneManager::IndexOf(const OstraScene* scene) const
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i] == scene)
            return (int)i;
    return -1;
}

OstraScene* RuntimeSceneManager::GetSceneAt(int index) const
{
    // The sign is tested before the cast; -1 turned into size_t would otherwise become a huge
    // index.
    return index >= 0 && (size_t)index < m_Scenes.size() ? m_Scenes[index] : nullptr;
}

// Creating and loading ------------------------------------------------------------------------

OstraScene* RuntimeSceneManager::CreateScene()
{
    // The scene starts with empty paths and build index -1, so FindSceneByBuildIndex(-1) can
    // return it.
    OstraScene* scene = OSTRA_NEW(OstraScene, kMemSceneManager)(Object::AllocateNextLowestInstanceID(), OstraStr(),
                                                                OstraStr(), OstraGUID(), -1);
    m_Scenes.push_back(scene);
    // The managers are made before the state becomes kLoaded, because a loaded scene may be
    // activated and activation registers them with the manager context.
    scene->CreateLevelGameManagers();
    scene->SetLoadingState(OstraScene::kLoaded);
    return scene;
}

void RuntimeSceneManager::PrepareNewBootstrapScene()
{
    // CreateScene leaves the active scene alone, so it is switched here. The new scene is already
    // kLoaded, which SetActiveScene demands.
    SetActiveScene(*CreateScene());
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const OstraStr& path, const OstraStr& levelPath,
                                                        const OstraStr& sharedAssetsPath, const OstraGUID& guid,
                                                        int buildIndex, int mode, bool mustCompleteNextFrame,
                                                        OstraScene*& scene)
{
    scene = OSTRA_NEW(OstraScene, kMemSceneManager)(Object::AllocateNextLowestInstanceID(), path, sharedAssetsPath,
                                                    guid, buildIndex);
    // The record is listed before an operation exists. When the result is null the scene is still
    // in the list and still handed back through the reference parameter, and it stays there until
    // it is removed.
    m_Scenes.push_back(scene);
    return LoadSceneAsyncInto(*scene, levelPath, mode, mustCompleteNextFrame);
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsyncInto(OstraScene& scene, const OstraStr& levelPath, int mode,
                                                            bool mustCompleteNextFrame)
{
    if (gServices == nullptr || gServices->createLoadSceneOperation == nullptr)
        return nullptr;
    LoadSceneOperation* operation = gServices->createLoadSceneOperation(scene, levelPath, mode, mustCompleteNextFrame);
    if (operation == nullptr)
        return nullptr;
    // Set before the operation is queued, so the scene already reads as loading when the queue
    // first sees it. On the two early returns above, the scene keeps the state it had.
    scene.SetLoadingState(OstraScene::kLoading);
    if (gServices->addLoadSceneOperationToQueue != nullptr)
        gServices->addLoadSceneOperationToQueue(operation);
    // Single mode (0) and mode 3 also ask for an unload of unused assets, requested after the load
    // has been queued. Other modes, such as additive (1), skip this.
    if ((mode == 0 || mode == 3) && gServices->createUnloadUnusedAssetsOperation != nullptr)
    {
        PreloadManagerOperation* unload = gServices->createUnloadUnusedAssetsOperation();
        if (unload != nullptr && gServices->releaseOperation != nullptr)
            gServices->releaseOperation(unload);
    }
    return operation;
}

OstraScene* RuntimeSceneManager::LoadScene(const OstraStr& path, const OstraStr& levelPath,
                                           const OstraStr& sharedAssetsPath, const OstraGUID& guid, int buildIndex,
                                           int mode)
{
    OstraScene* scene = nullptr;
    LoadSceneOperation* operation = LoadSceneAsync(path, levelPath, sharedAssetsPath, guid, buildIndex, mode, true, scene);
    // Waits for every pending operation, not just this one, so other queued loads finish here as
    // well. The operation is released only after the wait, and the scene is returned even when no
    // operation could be made.
    if (gServices != nullptr && gServices->waitForAllAsyncOperationsToComplete != nullptr)
        gServices->waitForAllAsyncOperationsToComplete();
    if (operation != nullptr && gServices->releaseLoadSceneOperation != nullptr)
        gServices->releaseLoadSceneOperation(operation);
    return scene;
}

// Integration and activation ------------------------------------------------------------------

void RuntimeSceneManager::BeginIntegrateMainThread(OstraScene* scene)
{
    // A null scene is pushed like any other, so that each begin still pairs with one end. While it
    // is on top, GetIntegratingScene returns null.
    m_IntegrationStack.push_back(scene);
}

void RuntimeSceneManager::EndIntegrateMainThread()
{
    if (m_IntegrationStack.empty())
        return;
    OstraScene* scene = m_IntegrationStack.back();
    m_IntegrationStack.pop_back();
    if (scene == nullptr)
        return;
    // The state must change before the activation below, since SetActiveScene refuses a scene that
    // is not loaded. Only the first scene to finish becomes active this way; a later one leaves
    // the current active scene in place.
    scene->SetLoadingState(OstraScene::kLoaded);
    if (m_ActiveScene == nullptr)
        SetActiveScene(*scene);
}

OstraScene* RuntimeSceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    // Covers the time before any scene is active: objects created during the first integration
    // then get the scene being integrated.
    return GetIntegratingScene();
}

bool RuntimeSceneManager::SetActiveScene(OstraScene& scene)
{
    // False means nothing changed and no event was sent, either because the scene is not loaded or
    // because it is active already.
    if (!scene.IsLoaded() || m_ActiveScene == &scene)
        return false;
    OstraScene* previous = m_ActiveScene;
    // The pointer is switched before the callback, so a handler that asks for the active scene
    // gets the new one. The scene's managers are registered by then too.
    m_ActiveScene = &scene;
    scene.RegisterLevelGameManagersWithManagerContext();
    GlobalCallbacks::Get().activeSceneChanged.Invoke(previous, &scene);
    return true;
}

// Lookups ---------------------------------------------------------------------------------------

OstraScene* RuntimeSceneManager::GetScene(int handle) const
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetHandle() == handle)
            return m_Scenes[i];
    return nullptr;
}

int RuntimeSceneManager::GetLoadedSceneCount() const
{
    int count = 0;
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->IsLoaded())
            ++count;
    return count;
}

// Appends to the output without clearing it, and includes scenes that are still loading. With one
// scene loaded and one loading it adds two entries, while GetLoadedSceneCount returns 1.
void RuntimeSceneManager::GetLoadedScenes(SceneArray& out) const
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetLoadingState() != OstraScene::kNotLoaded)
            out.push_back(m_Scenes[i]);
}

void RuntimeSceneManager::GetScenes(const dynamic_array<int>& handles, SceneArray& out) const
{
    // Unknown handles are skipped and repeated handles add the scene again, so positions in the
    // output need not match positions in the input.
    for (size_t i = 0; i < handles.size(); ++i)
        if (OstraScene* scene = GetScene(handles[i]))
            out.push_back(scene);
}

OstraScene* RuntimeSceneManager::FindSceneByPath(const OstraStr& path) const
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetPath() == path)
            return m_Scenes[i];
    return nullptr;
}

OstraScene* RuntimeSceneManager::FindSceneByBuildIndex(int buildIndex) const
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetBuildIndex() == buildIndex)
            return m_Scenes[i];
    return nullptr;
}

OstraScene* RuntimeSceneManager::FindSceneByName(const OstraStr& query) const
{
    // A query without a directory part is matched against the last component of the scene's name,
    // any other against the whole name. For a scene named "Maps/Level1", both "level1" and
    // "maps/level1" match, but "other/level1" does not.
    const bool leafOnly = GetLastPathNameComponent(query.data(), query.size()).size() == query.size();
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        const OstraStr& name = m_Scenes[i]->GetName();
        if (leafOnly ? EqualsIgnoringAsciiCase(GetLastPathNameComponent(name.data(), name.size()), query)
                     : EqualsIgnoringAsciiCase(name.ToStdString(), query))
            return m_Scenes[i];
    }
    return nullptr;
}

bool RuntimeSceneManager::IsLevelManagerOwnedByScene(const GameManager* manager) const
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->HasLevelGameManager(manager))
            return true;
    return false;
}

// Unloading -------------------------------------------------------------------------------------

bool RuntimeSceneManager::UnloadScene(OstraScene* scene)
{
    // Checked before the pointer is used, so null or an already removed scene returns false.
    if (IndexOf(scene) < 0)
        return false;
    // An unloaded scene counts as success, which lets UnloadAndRemoveScene go on to delete its
    // record. A loading scene is refused, because its load operation was given a reference to the
    // record.
    if (scene->GetLoadingState() == OstraScene::kNotLoaded)
        return true;
    if (scene->GetLoadingState() == OstraScene::kLoading)
        return false;
    // The scene is known to be loaded here, so a count of 1 means it is the only one.
    if (GetLoadedSceneCount() == 1)
    {
        DebugStringToFile(Format("Unloading the last scene %s(build index: %d), is not supported. Please use "
                                 "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                                 scene->GetPath().c_str(), scene->GetBuildIndex()),
                          0, "", __LINE__, kLogModeWarning);
        return false;
    }
    if (scene == m_ActiveScene)
    {
        // At least two scenes are loaded at this point, so the search finds another. Switching
        // first puts the replacement's managers into the manager context before this scene's
        // managers are unloaded below.
        for (size_t i = 0; i < m_Scenes.size(); ++i)
            if (m_Scenes[i] != scene && m_Scenes[i]->IsLoaded())
            {
                SetActiveScene(*m_Scenes[i]);
                break;
            }
    }
    scene->UnloadSceneObjects();
    // Sent after the objects are gone but while the record is still listed and marked loaded, so a
    // handler can still look the scene up by its handle.
    GlobalCallbacks::Get().sceneUnloaded.Invoke(scene->GetHandle());
    scene->UnloadLevelGameManagers();
    scene->SetLoadingState(OstraScene::kNotLoaded);
    return true;
}

bool RuntimeSceneManager::RemoveScene(OstraScene* scene)
{
    int index = IndexOf(scene);
    if (index < 0)
        return false;
    // Nothing may keep pointing at the record once it is gone.
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    // Walks backwards so that erasing an entry does not shift those still to be visited. The same
    // scene may be on the stack more than once.
    for (size_t i = m_IntegrationStack.size(); i-- > 0;)
        if (m_IntegrationStack[i] == scene)
            m_IntegrationStack.erase(m_IntegrationStack.begin() + i);
    m_Scenes.erase(m_Scenes.begin() + index);
    OSTRA_DELETE(scene, kMemSceneManager);
    return true;
}

bool RuntimeSceneManager::UnloadAndRemoveScene(OstraScene* scene)
{
    // A refused unload leaves the record listed. Once the call returns true, the pointer must no
    // longer be used.
    if (!UnloadScene(scene))
        return false;
    return RemoveScene(scene);
}

void RuntimeSceneManager::MergeScenes(OstraScene& source, OstraScene& destination)
{
    // Merging a scene into itself would splice its list into itself and then unload it.
    if (&source == &destination)
        return;
    TransformListNode& from = source.GetRootListInternal();
    if (from.IsInList())
    {
        // The owners are updated before the splice, while the walk still ends at the source's own
        // head.
        for (TransformListNode* n = from.next; n != &from; n = n->next)
            n->owner->SetSceneInternal(&destination);
        TransformListNode& to = destination.GetRootListInternal();
        TransformListNode* first = from.next;
        TransformListNode* last = from.previous;
        // Appends the whole chain in constant time. With destination A, B and source C, D: C links
        // back to B, B forward to C, D forward to the destination head, and the head back to D,
        // giving A, B, C, D.
        first->previous = to.previous;
        to.previous->next = first;
        last->next = &to;
        to.previous = last;
        // The source head points at itself again, meaning an empty list. Without this, the unload
        // below would reach the moved roots and destroy their game objects.
        from.previous = from.next = &from;
    }
    UnloadAndRemoveScene(&source);
}

void RuntimeSceneManager::UnloadAllScenesWithoutDestroyingGameObjects()
{
    // A separate pass, so that handlers run while every record still exists; the deletions start
    // only afterwards.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->IsLoaded())
            GlobalCallbacks::Get().sceneUnloaded.Invoke(m_Scenes[i]->GetHandle());

    SceneArray kept(kMemSceneManager);
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        OstraScene* scene = m_Scenes[i];
        if (scene->GetLoadingState() == OstraScene::kLoading)
        {
            // A loading scene keeps its record, because the load operation was given a reference
            // to it.
            kept.push_back(scene);
            continue;
        }
        if (scene->IsLoaded())
        {
            // Only the managers are unloaded and the roots unlinked. The game objects stay alive
            // and belong to no scene list afterwards.
            scene->UnloadLevelGameManagers();
            scene->ClearRoots();
        }
        for (size_t s = m_IntegrationStack.size(); s-- > 0;)
            if (m_IntegrationStack[s] == scene)
                m_IntegrationStack.erase(m_IntegrationStack.begin() + s);
        OSTRA_DELETE(scene, kMemSceneManager);
    }
    // The surviving loading scenes become the list. The old array, now full of deleted pointers,
    // is freed with the local without being read. The active pointer is cleared without an
    // activeSceneChanged event.
    m_Scenes.swap(kept);
    m_ActiveScene = nullptr;
}

// Objects that survive loads --------------------------------------------------------------------

bool RuntimeSceneManager::DontDestroyOnLoad(Object& object)
{
    // Accepts a game object or one of its components. Any other object, or a component attached to
    // nothing, leaves this null and ends in the warning below.
    GameObject* gameObject = nullptr;
    if (object.IsDerivedFrom(GameObject::kClassID))
        gameObject = static_cast<GameObject*>(&object);
    else if (object.IsDerivedFrom(Ostra::Component::kClassID))
        gameObject = static_cast<Ostra::Component&>(object).GetGameObjectPtr();

    Transform* transform = nullptr;
    if (gameObject != nullptr)
    {
        Ostra::Component* component = gameObject->QueryComponentTransform();
        if (component != nullptr && component->IsDerivedFrom(Transform::kClassID))
            transform = static_cast<Transform*>(component);
    }
    // A game object without a transform passes, since it cannot have a parent.
    if (gameObject == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
    {
        DebugStringToFile("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", 0, "",
                          __LINE__, kLogModeWarning, object.GetInstanceID());
        return false;
    }
    // Stored as an instance ID reference, so an object destroyed later simply fails to resolve and
    // is dropped by CollectDontDestroyOnLoadObjects. Repeated calls add repeated entries.
    m_DontDestroyOnLoad.push_back(PPtr<GameObject>(gameObject));
    // Off the scene's root list, the object is no longer found by UnloadSceneObjects, and that is
    // what lets it outlive the scene.
    if (transform != nullptr)
        OstraScene::RemoveRootFromScene(*transform, false);
    return true;
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(std::set<int>& instanceIDs)
{
    instanceIDs.clear();
    size_t i = 0;
    while (i < m_DontDestroyOnLoad.size())
    {
        Object* gameObject = Object::IDToPointer(m_DontDestroyOnLoad[i].GetInstanceID());
        if (gameObject != nullptr)
        {
            CollectPPtrs(*gameObject, instanceIDs);
            ++i;
            continue;
        }
        // Fills the gap with the last entry and leaves the index where it is, so the moved entry
        // is tested next. For A, dead, C the list becomes A, C and C is checked at index 1. The
        // order of the list is therefore not kept.
        m_DontDestroyOnLoad[i] = m_DontDestroyOnLoad.back();
        m_DontDestroyOnLoad.pop_back();
    }
}

// Build info ------------------------------------------------------------------------------------

bool RuntimeSceneManager::GetHasLateBoundSceneFromAssetBundle(const std::string& name)
{
    if (gServices == nullptr || gServices->getAssetBundleScenePath == nullptr ||
        gServices->hasMemoryOrCachedSerializedFile == nullptr)
        return false;
    OstraStr path = gServices->getAssetBundleScenePath(name);
    return !path.empty() && gServices->hasMemoryOrCachedSerializedFile(path.ToStdString());
}

bool RuntimeSceneManager::GetSceneBuildInfo(const OstraStr& nameOrPath, int buildIndex, SceneBuildInfo& info)
{
    // Clears results from an earlier use of the same record, so a failed lookup returns no old
    // paths.
    info.scenePath.clear();
    info.levelPath.clear();
    info.sharedAssetsPath.clear();
    info.buildIndex = -1;

    const bool haveBuildList = gServices != nullptr && gServices->getBuildSceneCount != nullptr &&
                               gServices->getBuildScenePath != nullptr && gServices->getBuildLevelFileName != nullptr;
    // Without a complete build list the count is 0, so every explicit index fails the range test
    // below.
    const int sceneCount = haveBuildList ? gServices->getBuildSceneCount() : 0;

    // Index -1 means look up by name or path. Loaded asset bundles are tried before the build
    // list, so a bundle scene wins over a build scene of the same name.
    if (buildIndex == -1)
    {
        if (GetHasLateBoundSceneFromAssetBundle(nameOrPath.ToStdString()))
        {
            // The service pointer needs no second test, because the check above succeeds only when
            // it is set.
            OstraStr path = gServices->getAssetBundleScenePath(nameOrPath.ToStdString());
            info.scenePath = path;
            info.levelPath = path;
            // A bundle scene uses one path for both scene and level, and the shared assets path
            // adds a suffix: "maps/a" gives "maps/a.sharedAssets". The build index stays -1.
            info.sharedAssetsPath = path;
            info.sharedAssetsPath += ".sharedAssets";
            return true;
        }
        info.buildIndex = haveBuildList && gServices->getBuildSceneIndex != nullptr
                              ? gServices->getBuildSceneIndex(nameOrPath)
                              : -1;
        // A name that is not found gives an index outside the list, so both paths stay empty and
        // the error below is logged.
        if (info.buildIndex >= 0 && info.buildIndex < sceneCount)
        {
            info.scenePath = gServices->getBuildScenePath(info.buildIndex);
            info.levelPath = gServices->getBuildLevelFileName(info.buildIndex);
        }
    }
    else
    {
        // Stored before the range test, so a failed call still reports the index that was asked
        // for. This failure returns without a log message.
        info.buildIndex = buildIndex;
        // Compared as unsigned, so every other negative index is out of range too.
        if ((unsigned)buildIndex >= (unsigned)sceneCount)
            return false;
        info.scenePath = gServices->getBuildScenePath(buildIndex);
        info.levelPath = gServices->getBuildLevelFileName(buildIndex);
    }

    if (info.scenePath.empty() && info.levelPath.empty())
    {
        DebugStringToFile(Format("Scene '%s' (%d) couldn't be loaded because it has not been added to the build "
                                 "settings or the AssetBundle has not been loaded.\nTo add a scene to the build "
                                 "settings use the menu File->Build Settings...",
                                 nameOrPath.c_str(), buildIndex),
                          0, "", __LINE__, kLogModeError);
        return false;
    }
    // Only an index inside the build list gets this far, so the name is well formed: index 2 gives
    // "sharedassets2.assets".
    info.sharedAssetsPath = Format("sharedassets%d.assets", info.buildIndex);
    return true;
}

const TransformSceneFunctions* GetSceneManagerTransformSceneFunctions()
{
    return &kTransformSceneFunctions;
}
