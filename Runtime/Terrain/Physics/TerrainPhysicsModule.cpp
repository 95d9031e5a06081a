/*
 * Plugs the terrain collider into the engine as a module. InstallTerrainPhysicsModule hands over
 * four callbacks; the set-up one creates the single ITerrainPhysics object and publishes it, and
 * the clean-up one withdraws and deletes it.
 */
#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Modules/TerrainPhysicsModuleRegistration.h"
#include "Runtime/Foundation/Startup/TerrainPhysicsInterface.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
class TerrainPhysicsModule : public ITerrainPhysics
{
public:
    void AttachTerrainCollider(GameObject& gameObject, TerrainData* data) override
    {
        TerrainCollider* collider = static_cast<TerrainCollider*>(AddComponent(gameObject, "TerrainCollider", nullptr));
        // Without an asset the component is still added, with its asset left unset.
        if (collider != nullptr && data != nullptr)
            collider->SetTerrainData(PPtr<TerrainData>(data));
    }
};

TerrainPhysicsModule* s_TerrainPhysicsModule = nullptr;
} // namespace

void RegisterTerrainPhysicsClasses()
{
    RegisterClass_TerrainCollider();
}

void SetupTerrainPhysicsModule()
{
    // A second set-up keeps the object already published.
    if (s_TerrainPhysicsModule != nullptr)
        return;
    s_TerrainPhysicsModule = OSTRA_NEW(TerrainPhysicsModule, kMemPhysics)();
    SetITerrainPhysics(s_TerrainPhysicsModule);
}

void CleanupTerrainPhysicsModule()
{
    // Withdrawn before the delete, so that the interface does not point at a dead object in
    // between.
    SetITerrainPhysics(nullptr);
    if (s_TerrainPhysicsModule != nullptr)
        OSTRA_DELETE(s_TerrainPhysicsModule, kMemPhysics);
    s_TerrainPhysicsModule = nullptr;
}

void InstallTerrainPhysicsModule()
{
    // Static because its address is handed over and has to outlive this call.
    static const TerrainPhysicsModuleCallbacks callbacks = {&RegisterTerrainPhysicsClasses, &ExportTerrainPhysicsBindings,
                                                            &SetupTerrainPhysicsModule, &CleanupTerrainPhysicsModule};
    SetTerrainPhysicsModuleCallbacks(&callbacks);
}
