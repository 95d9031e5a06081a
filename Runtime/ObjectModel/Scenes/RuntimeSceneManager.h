#pragma once
// The process-wide list of scenes and the active one: creating, loading (the manager's side of
// it), integrating, activating, merging and unloading scenes, the game objects that survive
// single-mode loads, and the lookups the script API needs. Main thread only; no lock.
#include <stdint.h>

#include <set>
#include <string>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/ObjectModel/Scenes/OstraScene.h"

class LoadSceneOperation;

// The level files of one scene of the build (or of a loaded asset bundle).
struct SceneBuildInfo
{
    OstraStr scenePath;
    OstraStr levelPath;
    OstraStr sharedAssetsPath;
    int32_t buildIndex;

    SceneBuildInfo() : buildIndex(-1) {}
};

class RuntimeSceneManager
{
public:
    enum LoadingMode
    {
        kSingle = 0,
        kAdditive = 1,
        kFirstScene = 2
        // Further values pass through to the load operation.
    };

    // Pointers: element alignment must follow the pointer size on 64-bit targets.
    typedef dynamic_array<OstraScene*> SceneArray;

    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    virtual OstraScene* GetScene(int handle) const;
    virtual void MergeScenes(OstraScene& source, OstraScene& destination);

    // Creating and loading.
    OstraScene* CreateScene();
    void PrepareNewBootstrapScene();
    LoadSceneOperation* LoadSceneAsync(const OstraStr& path, const OstraStr& levelPath, const OstraStr& sharedAssetsPath,
                                       const OstraGUID& guid, int buildIndex, int mode, bool mustCompleteNextFrame,
                                       OstraScene*& scene);
    // Null when no loading service is installed (the scene then stays Loading until removed).
    LoadSceneOperation* LoadSceneAsyncInto(OstraScene& scene, const OstraStr& levelPath, int mode,
                                           bool mustCompleteNextFrame);
    OstraScene* LoadScene(const OstraStr& path, const OstraStr& levelPath, const OstraStr& sharedAssetsPath,
                          const OstraGUID& guid, int buildIndex, int mode);

    // Integration of a load on the main thread; the load operation brackets its work with these.
    void BeginIntegrateMainThread(OstraScene* scene);
    void EndIntegrateMainThread();
    OstraScene* GetIntegratingScene() const { return m_IntegrationStack.empty() ? nullptr : m_IntegrationStack.back(); }

    // The active scene, else the innermost integrating scene, else null.
    OstraScene* GetActiveScene() const;
    bool SetActiveScene(OstraScene& scene);

    // Lookups: the first scene in list order that matches, or null.
    int GetSceneCount() const { return (int)m_Scenes.size(); }
    OstraScene* GetSceneAt(int index) const;
    int GetLoadedSceneCount() const;
    void GetLoadedScenes(SceneArray& out) const;
    void GetScenes(const dynamic_array<int>& handles, SceneArray& out) const;
    OstraScene* FindSceneByPath(const OstraStr& path) const;
    OstraScene* FindSceneByBuildIndex(int buildIndex) const;
    OstraScene* FindSceneByName(const OstraStr& name) const;
    bool IsLevelManagerOwnedByScene(const GameManager* manager) const;

    // Unloading.
    bool UnloadScene(OstraScene* scene);
    bool RemoveScene(OstraScene* scene);
    bool UnloadAndRemoveScene(OstraScene* scene);
    void UnloadAllScenesWithoutDestroyingGameObjects();

    // Objects that survive single-mode loads.
    bool DontDestroyOnLoad(Object& object);
    void CollectDontDestroyOnLoadObjects(std::set<int>& instanceIDs);
    const dynamic_array<PPtr<GameObject> >& GetDontDestroyOnLoadObjects() const { return m_DontDestroyOnLoad; }
    void ClearDontDestroyOnLoadObjects() { m_DontDestroyOnLoad.clear(); }

    // Build info.
    static bool GetSceneBuildInfo(const OstraStr& nameOrPath, int buildIndex, SceneBuildInfo& info);
    static bool GetHasLateBoundSceneFromAssetBundle(const std::string& name);

    // The runtime initialisation table's entry (order 0): creates the singleton, and deletes it.
    static void StaticInitialize(void* unused);
    static void StaticDestroy(void* unused);

private:
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    int IndexOf(const OstraScene* scene) const;

    SceneArray m_Scenes;
    OstraScene* m_ActiveScene;
    SceneArray m_IntegrationStack;
    dynamic_array<PPtr<GameObject> > m_DontDestroyOnLoad;
};

// The singleton, created and destroyed by the runtime initialisation table (order 0).
RuntimeSceneManager* GetSceneManager();
void CreateSceneManager();
void DestroySceneManager();

struct TransformSceneFunctions;
// The scene list functions the scene manager installs in the transform while it exists.
const TransformSceneFunctions* GetSceneManagerTransformSceneFunctions();
