/*
 * Fills one table of function pointers through which the scene manager reaches persistence, and
 * hands out its address. The table is built by the first request, and later requests return the
 * same const object. Two small adapters put a null check before the real call; the other entries
 * point straight at the functions they name.
 */
#include "Runtime/Persistence/Loading/SceneManagerLoadingServices.h"

#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"
#include "Runtime/Persistence/Loading/LoadSceneOperation.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

namespace
{
// Answers false while no persistent manager exists, so the scene manager may ask at that time too.
bool HasMemoryOrCachedSerializedFile(const std::string& path)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->HasMemoryOrCachedSerializedFile(path);
}

void DestroyObjectForScene(Object* object, bool forceDestroy)
{
    if (object != nullptr)
        DestroyObjectHighLevel(object, forceDestroy);
}

SceneManagerServices MakeProductionServices()
{
    // Value-initialisation makes each entry that is not assigned below a null pointer instead of
    // an indeterminate one.
    SceneManagerServices services = {};
    services.createLoadSceneOperation = &CreateLoadSceneOperation;
    services.addLoadSceneOperationToQueue = &AddLoadSceneOperationToQueue;
    services.releaseLoadSceneOperation = &ReleaseLoadSceneOperation;
    services.createUnloadUnusedAssetsOperation = &CreateUnloadUnusedAssetsOperationForSceneLoad;
    services.releaseOperation = &ReleasePreloadManagerOperation;
    services.waitForAllAsyncOperationsToComplete = &WaitForAllPreloadOperationsToComplete;
    services.getAssetBundleScenePath = &GetAssetBundleScenePath;
    services.hasMemoryOrCachedSerializedFile = &HasMemoryOrCachedSerializedFile;
    services.destroyObjectHighLevel = &DestroyObjectForScene;
    // getBuildSceneCount, getBuildSceneIndex, getBuildScenePath, getBuildLevelFileName: the build
    // settings; invokeSceneManagerMethod: the scripting runtime.
    return services;
}

} // namespace

const SceneManagerServices* GetProductionSceneManagerServices()
{
    // Built on first use, so that tables other units copy during their static initialisation
    // are complete.
    static const SceneManagerServices services = MakeProductionServices();
    return &services;
}
