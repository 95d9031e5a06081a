#pragma once
// What the scene manager needs from subsystems that sit above the object model (loading, build
// settings, asset bundles, scripting, game-object destruction). Each owner installs its part at
// start-up; every entry may be null, which means the service is absent.
#include <string>

#include "Runtime/Foundation/Memory/OstraStr.h"

class Object;
class OstraScene;
class LoadSceneOperation;
class PreloadManagerOperation;

struct SceneManagerServices
{
    // Loading. The load operation is created with its creator's reference, not yet queued.
    LoadSceneOperation* (*createLoadSceneOperation)(OstraScene& scene, const OstraStr& levelPath, int mode,
                                                    bool mustCompleteNextFrame);
    void (*addLoadSceneOperationToQueue)(LoadSceneOperation* operation);
    void (*releaseLoadSceneOperation)(LoadSceneOperation* operation);
    // Queued already; returned with the creator's reference.
    PreloadManagerOperation* (*createUnloadUnusedAssetsOperation)();
    void (*releaseOperation)(PreloadManagerOperation* operation);
    void (*waitForAllAsyncOperationsToComplete)();

    // Build settings: the listed scenes. getSceneIndex is -1 when no listed scene matches.
    int (*getBuildSceneCount)();
    int (*getBuildSceneIndex)(const OstraStr& name);
    OstraStr (*getBuildScenePath)(int index);
    OstraStr (*getBuildLevelFileName)(int index);

    // Asset bundles: the scene path a loaded bundle gives a name (empty for none), and whether the
    // persistent manager holds that file in memory or in its cache.
    OstraStr (*getAssetBundleScenePath)(const std::string& name);
    bool (*hasMemoryOrCachedSerializedFile)(const std::string& path);

    // Scripting: calls a static method of the script class "SceneManager" with int arguments.
    void (*invokeSceneManagerMethod)(const char* methodName, const int* arguments, int argumentCount);

    // The destruction scripts use (game-object utilities).
    void (*destroyObjectHighLevel)(Object* object, bool forceDestroy);
};

// The pointer is kept, not copied; null removes every service.
void SetSceneManagerServices(const SceneManagerServices* services);
const SceneManagerServices* GetSceneManagerServices();
