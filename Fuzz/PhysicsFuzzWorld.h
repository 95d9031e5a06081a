/*
 * StartWorld registers the classes, initializes them, hands the physics module its clocks and puts
 * a physics manager into the manager context. The order matters: classes are registered before
 * they are initialized, and initialized before the manager is produced. A fuzz target calls it
 * once, before it makes objects of its own.
 */
#pragma once
// The 3D physics world the physics fuzz targets read their objects into: the object model's classes,
// the physics classes and a physics manager stepping at a fixed 0.02 s.
#include "ClassWorld.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"

namespace physicsfuzz
{
inline float FixedDelta()
{
    return 0.02f;
}
inline double Zero()
{
    return 0.0;
}
inline float NoInverse()
{
    return 0.0f;
}
// The clocks are constant, so a step does not depend on real time. The table is handed over by
// address and has static storage, so that address stays valid for the whole run.
inline const PhysicsTimeServices kTimes = {&FixedDelta, &Zero, &Zero, &NoInverse};

inline void StartWorld()
{
    Object::StaticInitialize();
    InitializeBatchDelete();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Behaviour();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_NamedObject();
    RegisterPhysicsClasses();
    RegisterClass_Mesh();
    RegisterClass_Renderer();
    RegisterClass_SkinnedMeshRenderer();
    FuzzSupport::InitializeRegisteredClasses();
    SetIsWorldPlaying(true);
    SetPhysicsTimeServices(&kTimes);
    PhysicsManager* manager = static_cast<PhysicsManager*>(Object::Produce(55, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(0);
}
} // namespace physicsfuzz
