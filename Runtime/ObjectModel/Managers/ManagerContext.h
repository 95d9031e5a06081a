#pragma once
// The table of global and per-scene managers, reached by slot number rather than by search.
// Loading code installs each manager in its slot; the accessors below only read the slot.
#include <stdint.h>

class Object;

struct ManagerContext
{
    enum Slot
    {
        kPlayerSettings = 0,
        kInputManager,
        kTagManager,
        kAudioManager,
        kScriptMapper,
        kMonoManager,
        kGraphicsSettings,
        kTimeManager,
        kDelayedCallManager,
        kPhysicsManager,
        kBuildSettings,
        kQualitySettings,
        kResourceManager,
        kNetworkManager,
        kMasterServerInterface,
        kNavMeshAreas,
        kPhysics2DSettings,
        kOstraAdsSettings,
        kClusterInputManager,
        kRuntimeInitializeOnLoadManager,
        kCloudWebServicesManager,
        kOstraAnalyticsManager,
        kOstraConnectSettings,
        kGlobalManagerCount,
        // Level managers of the current scene follow the global ones.
        kSceneSettings = kGlobalManagerCount,
        kRenderSettings,
        kLightmapSettings,
        kNavMeshSettings,
        kManagerCount
    };

    // Constant-initialised, so managers installed from static initialisers are never wiped.
    constexpr ManagerContext() : m_Managers(), m_ManagerClassIDs()
    {
        for (int i = 0; i < kManagerCount; ++i)
            m_ManagerClassIDs[i] = -1;
    }

    // Resets every class ID to -1, then looks each slot's class name up in the class registry.
    void InitializeClasses();

    // The class name a slot belongs to; null outside the table.
    static const char* GetSlotClassName(int slot);

    Object* m_Managers[kManagerCount];
    int32_t m_ManagerClassIDs[kManagerCount];
};

void ManagerContextInitializeClasses();
const ManagerContext& GetManagerContext();

// A slot outside the table reads as empty and cannot be set.
Object* GetManagerFromContext(int slot);
Object* GetManagerPtrFromContext(int slot);
bool IsManagerContextAvailable(int slot);
void SetManagerPtrInContext(int slot, Object* manager);

// Each manager's own accessor (for example GetDelayedCallManager) wraps its fixed slot above and
// returns the typed manager; it is declared beside that manager's class.
