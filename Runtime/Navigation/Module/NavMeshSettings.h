#pragma once
// The per-scene manager (slot 26) naming the scene's baked navigation asset. Its class
// initialisation makes the navigation manager and ties it to the scenes' life cycle.
#include "Runtime/Navigation/Module/NavMeshData.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class AwakeFromLoadQueue;
struct GarbageCollectorThreadState;

class NavMeshSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager, 196, false, false)

public:
    NavMeshSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NavMeshSettings() override;

    static void InitializeClass();
    static void CleanupClass();

    bool ShouldWriteForBuild() const override;
    const PPtr<NavMeshData>& GetNavMeshData() const { return m_NavMeshData; }
    void SetNavMeshData(NavMeshData* data) { m_NavMeshData = data; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The three scene hooks (public for the tests that drive scenes by hand).
    static void OnBeforeSceneAwake(int scene, AwakeFromLoadQueue& queue, int mode);
    static void OnSceneUnloaded(int scene);
    static void OnCollectAssetRoots(GarbageCollectorThreadState& state);

private:
    PPtr<NavMeshData> m_NavMeshData;
};

NavMeshSettings* GetNavMeshSettingsPtr();

void RegisterClass_NavMeshSettings();
