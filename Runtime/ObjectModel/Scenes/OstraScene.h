#pragma once
// One loaded level: its root transforms and its four level game managers. The record is plain
// data owned by the scene manager; the roots are linked through a node inside each Transform, so
// joining and leaving a scene never allocates.
#include <stddef.h>
#include <stdint.h>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

class AwakeFromLoadQueue;
class GameManager;
class LevelGameManager;
struct GarbageCollectorThreadState;

class OstraScene
{
public:
    enum LoadingState
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2
    };

    enum
    {
        kFirstLevelManagerSlot = ManagerContext::kSceneSettings,
        kLevelManagerCount = ManagerContext::kManagerCount - ManagerContext::kSceneSettings
    };

    OstraScene(int handle, const OstraStr& path, const OstraStr& sharedAssetsPath, const OstraGUID& guid,
               int buildIndex);
    // Unlinks any roots still listed, so no transform keeps a pointer to a destroyed record.
    ~OstraScene();

    int GetHandle() const { return m_Handle; }
    const OstraStr& GetPath() const { return m_Path; }
    const OstraStr& GetName() const { return m_Name; }
    const OstraStr& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const OstraGUID& GetGUID() const { return m_GUID; }
    int GetBuildIndex() const { return m_BuildIndex; }
    LoadingState GetLoadingState() const { return m_LoadingState; }
    bool IsLoaded() const { return m_LoadingState == kLoaded; }

    // The name becomes the path's last component without its extension.
    void SetPathAndGUID(const OstraStr& path, const OstraGUID& guid);
    void SetName(const OstraStr& name) { m_Name = name; }
    void SetLoadingState(LoadingState state) { m_LoadingState = state; }

    // Roots, first to last.
    bool IsEmpty() const { return !m_Roots.IsInList(); }
    size_t GetRootCount() const;
    Transform* GetFirstRoot() const { return m_Roots.IsInList() ? m_Roots.next->owner : nullptr; }
    void GetRoots(dynamic_array<Transform*>& out) const;
    TransformListNode& GetRootListInternal() { return m_Roots; }

    // A transform already listed in some scene stays where it is (scene pointer included).
    static void AddRootToScene(OstraScene& scene, Transform& root);
    // Clears the scene pointer even when the transform is not listed; the flag has no effect.
    static void RemoveRootFromScene(Transform& root, bool unused);
    void ClearRoots();
    // Destroys the game object of each root until none is left.
    void UnloadSceneObjects();

    // Level managers, by manager-context slot (23 to 26).
    LevelGameManager* GetLevelGameManager(int slot) const;
    int GetLevelGameManagerInstanceID(int slot) const;
    bool HasLevelGameManager(const GameManager* manager) const;
    void RegisterLevelGameManagersWithManagerContext() const;
    // Takes the managers of a loaded file from the queue's game-manager group.
    void ExtractLevelGameManagers(AwakeFromLoadQueue& loaded);
    // The same from a plain list of loaded managers, in load order.
    void ExtractLevelGameManagers(Object* const* loadedManagers, size_t count);
    void CreateLevelGameManagers() { ExtractLevelGameManagers(nullptr, 0); }
    void UnloadLevelGameManagers();
    void MarkLevelGameManagerDependencies(GarbageCollectorThreadState& state) const;

private:
    OstraScene(const OstraScene&) = delete;
    OstraScene& operator=(const OstraScene&) = delete;

    int32_t m_Handle;
    OstraStr m_Path;
    OstraStr m_Name;
    OstraStr m_SharedAssetsPath;
    OstraGUID m_GUID;
    int32_t m_BuildIndex;
    LoadingState m_LoadingState;
    PPtr<LevelGameManager> m_LevelGameManagers[kLevelManagerCount];
    TransformListNode m_Roots; // list head; its owner is null
};
