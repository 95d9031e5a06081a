#pragma once
// Loads one scene: the loading thread reads the scene's preload assets, its shared-assets file and
// its level file; the main thread integrates the heavy assets a few per frame and then, in one
// frame, replaces the loaded scenes (single mode) or adds to them (additive mode), awakens the
// level's objects and announces the loaded level.
#include <stdint.h>

#include <atomic>
#include <string>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/Loading/LoadOperation.h"

class OstraScene;

// What a finished scene load asks of the player. Entries may be null; a null unloadGameScene
// falls back to UnloadGameSceneDefault.
struct SceneLoadPlayerServices
{
    void (*resetInput)();
    void (*unloadGameScene)();
    void (*cleanupAfterLoad)();
    void (*didFinishLoadingScene)(); // the time manager's notification
};

// The pointer is kept, not copied; null removes every service.
void SetSceneLoadPlayerServices(const SceneLoadPlayerServices* services);
const SceneLoadPlayerServices* GetSceneLoadPlayerServices();

// Destroys (through the scene manager's high-level destruction service) every game object that is
// neither persistent nor carries hide flag 4, then unloads every scene without destroying objects.
void UnloadGameSceneDefault();

class LoadSceneOperation : public LoadOperation
{
public:
    enum { kDontUnloadOnSceneChangeHideFlag = 4 };

    // The scene is referred to by its handle, so a scene removed meanwhile is never touched.
    LoadSceneOperation(OstraScene& scene, const std::string& levelPath, int loadingMode, bool mustCompleteNextFrame);

    void Perform() override;
    bool IntegrateTimeSliced(int milliseconds) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow); }

    // The scene while the load is not integrated, else null.
    OstraScene* GetScene() const;
    int GetSceneHandle() const { return m_SceneHandle; }
    const std::string& GetLevelPath() const { return m_LevelPath; }
    int GetLoadingMode() const { return m_LoadingMode; }
    bool IsReady() const { return m_Ready; }
    AwakeFromLoadQueue& GetAwakeQueue() { return m_AwakeQueue; }

protected:
    // Removes the scene when the load was abandoned before integration.
    ~LoadSceneOperation() override;

private:
    void CollectPreloadData();
    void PlayerLoadSceneFromThread(OstraScene& scene, bool sendLevelLoaded);
    void CompleteLoadFirstScene(OstraScene& scene);
    void PostLoadSceneAdditive(OstraScene& scene);
    void CompletePreloadManagerLoadScene(OstraScene& scene);
    void CompleteAwakeSequence(OstraScene& scene);
    void CleanupMemory();

    int32_t m_SceneHandle; // 0 once integrated
    // Copied from the scene at construction: the loading thread never reads the scene record.
    std::string m_SharedAssetsPath;
    int32_t m_BuildIndex;
    std::string m_LevelPath;
    AwakeFromLoadQueue m_AwakeQueue;
    int32_t m_LoadingMode;
    std::atomic<bool> m_AllowSceneActivation;
    bool m_Ready;
    bool m_MustCompleteNextFrame;
};

// Entries for the scene manager's service table (SceneManagerServices).
LoadSceneOperation* CreateLoadSceneOperation(OstraScene& scene, const OstraStr& levelPath, int mode,
                                             bool mustCompleteNextFrame);
void AddLoadSceneOperationToQueue(LoadSceneOperation* operation);
void ReleaseLoadSceneOperation(LoadSceneOperation* operation);
// The unload of unused assets a single-mode load queues behind itself.
PreloadManagerOperation* CreateUnloadUnusedAssetsOperationForSceneLoad();
void ReleasePreloadManagerOperation(PreloadManagerOperation* operation);
void WaitForAllPreloadOperationsToComplete();
