/*
 * Ties the navigation manager to the life of the engine and its scenes. Class initialisation makes
 * the manager and then hooks three global callbacks: before a scene awakes its mesh asset is
 * loaded, after it unloads the asset is released, and during asset collection the loaded assets
 * are marked as in use. Class cleanup undoes this in reverse.
 */
#include "Runtime/Navigation/Module/NavMeshSettings.h"

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"

IMPLEMENT_MANAGER_SERIALIZE(NavMeshSettings)

namespace
{
void ReportFull(bool registered)
{
    // The callback lists have a fixed capacity, so a refused registration is logged instead of
    // passing unnoticed.
    if (!registered)
        DebugStringToFile("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, __LINE__, kLogModeError);
}

NavMeshSettings* AsSettings(Object* object)
{
    // The type check comes before the cast because the callers pass objects of any class, or null.
    return object != nullptr && object->IsDerivedFrom(NavMeshSettings::GetClassIDStatic())
               ? static_cast<NavMeshSettings*>(object)
               : nullptr;
}

// Load modes in which the loader leaves the scene's level managers out of the manager context.
bool ManagersStayInQueue(int mode)
{
    return mode == 1 || mode == 5;
}
} // namespace

NavMeshSettings::NavMeshSettings(MemLabelIdentifier label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

NavMeshSettings::~NavMeshSettings() {}

bool NavMeshSettings::ShouldWriteForBuild() const
{
    // Settings without a mesh asset have nothing to contribute to a build, so they are left out.
    return (NavMeshData*)m_NavMeshData != nullptr;
}

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshData, "m_NavMeshData");
}

void NavMeshSettings::OnBeforeSceneAwake(int scene, AwakeFromLoadQueue& queue, int mode)
{
    NavMeshSettings* settings = nullptr;
    // In these modes the context does not hold this scene's settings, so they are searched for
    // among the objects waiting to awake.
    if (ManagersStayInQueue(mode))
    {
        // Both loops stop at the first match. An item without a direct object pointer is resolved
        // through its reference, and AsSettings gives null for every other kind of object, so the
        // search goes on.
        for (int q = 0; q < AwakeFromLoadQueue::kMaxQueues && settings == nullptr; ++q)
            for (const AwakeFromLoadQueue::Item& item : queue.GetQueue(q))
                if ((settings = AsSettings(item.object != nullptr ? item.object : (Object*)item.reference)) != nullptr)
                    break;
    }
    else
        settings = GetNavMeshSettingsPtr();
    NavMeshManager* manager = GetNavMeshManager();
    // A scene may come without settings; then no mesh is loaded for it.
    if (settings == nullptr || manager == nullptr)
        return;
    manager->LoadNavMeshData(scene, (NavMeshData*)settings->m_NavMeshData);
}

void NavMeshSettings::OnSceneUnloaded(int scene)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UnloadNavMeshData(scene);
}

void NavMeshSettings::OnCollectAssetRoots(GarbageCollectorThreadState& state)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    // The manager's layers hold plain pointers that the collector cannot follow. Marking each
    // asset as a root keeps it alive while its layer is loaded, even if no object refers to it.
    for (int i = 0; i < manager->GetLoadedLayerCount(); ++i)
        MarkInstanceIDAsRoot(manager->GetNavMeshDataInstanceID(i), state);
}

void NavMeshSettings::InitializeClass()
{
    // The manager is made before the callbacks are hooked, so they find it from their first call.
    InitializeNavMeshManager();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    ReportFull(callbacks.beforeSceneAwake.Register(&NavMeshSettings::OnBeforeSceneAwake));
    ReportFull(callbacks.sceneUnloaded.Register(&NavMeshSettings::OnSceneUnloaded));
    ReportFull(callbacks.collectAssetRoots.Register(&NavMeshSettings::OnCollectAssetRoots));
}

void NavMeshSettings::CleanupClass()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // The callbacks go before the manager does, so no scene event arrives while it is being torn
    // down.
    callbacks.beforeSceneAwake.Unregister(&NavMeshSettings::OnBeforeSceneAwake);
    callbacks.sceneUnloaded.Unregister(&NavMeshSettings::OnSceneUnloaded);
    callbacks.collectAssetRoots.Unregister(&NavMeshSettings::OnCollectAssetRoots);
    CleanupNavMeshManager();
}

NavMeshSettings* GetNavMeshSettingsPtr()
{
    // The context slot holds a general object; the result is null when it is empty or of another
    // class.
    return AsSettings(GetManagerPtrFromContext(ManagerContext::kNavMeshSettings));
}

void RegisterClass_NavMeshSettings()
{
    // Passes a cleanup function as well, since the manager made in InitializeClass has to be
    // destroyed again.
    RegisterInitializeClassCallback(NavMeshSettings::GetClassIDStatic(), &NavMeshSettings::RegisterClass,
                                    &NavMeshSettings::InitializeClass, nullptr, &NavMeshSettings::CleanupClass);
}
