/*
 * Plugs the 2D physics module into the engine's start-up through four callbacks handed over in one
 * table. The class callback registers the module's component and asset classes; initialisation
 * creates the manager and publishes it as the 2D physics interface; cleanup withdraws that
 * interface before the manager is destroyed.
 */
#include "Runtime/Physics2D/Physics2DModule.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Modules/Physics2DModuleRegistration.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Physics2D/Joints/JointTypes2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Physics2DBindings.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

void RegisterPhysics2DClasses()
{
    // Collider2D, Joint2D, PhysicsUpdateBehaviour2D and Effector2D each come before the specific
    // classes of their group; a new class belongs after the one it derives from.
    RegisterClass_Physics2DSettings();
    RegisterClass_Rigidbody2D();
    RegisterClass_PhysicsMaterial2D();
    RegisterClass_Collider2D();
    RegisterClass_CircleCollider2D();
    RegisterClass_PolygonCollider2D();
    RegisterClass_BoxCollider2D();
    RegisterClass_EdgeCollider2D();
    RegisterClass_Joint2D();
    RegisterClass_AnchoredJoint2D();
    RegisterClass_DistanceJoint2D();
    RegisterClass_FrictionJoint2D();
    RegisterClass_HingeJoint2D();
    RegisterClass_RelativeJoint2D();
    RegisterClass_SliderJoint2D();
    RegisterClass_SpringJoint2D();
    RegisterClass_TargetJoint2D();
    RegisterClass_FixedJoint2D();
    RegisterClass_WheelJoint2D();
    RegisterClass_PhysicsUpdateBehaviour2D();
    RegisterClass_ConstantForce2D();
    RegisterClass_Effector2D();
    RegisterClass_AreaEffector2D();
    RegisterClass_BuoyancyEffector2D();
    RegisterClass_PointEffector2D();
    RegisterClass_PlatformEffector2D();
    RegisterClass_SurfaceEffector2D();
}

void InitializePhysics2DModule()
{
    // A second call keeps the manager already installed, so pointers to it stay valid.
    if (GetIPhysics2D() != nullptr)
        return;
    SetIPhysics2D(OSTRA_NEW(Physics2DManager, kMemPhysics2D)());
}

void CleanupPhysics2DModule()
{
    Physics2DManager* manager = static_cast<Physics2DManager*>(GetIPhysics2D());
    // Both routes to the manager, the interface and the world state, are cut before the delete, so
    // neither is left naming freed memory.
    SetIPhysics2D(nullptr);
    DetachPhysicsManager2D(manager);
    if (manager != nullptr)
        OSTRA_DELETE(manager, kMemPhysics2D);
}

void InstallPhysics2DModule()
{
    // Static, because its address is handed out and has to stay valid after this function returns.
    static const Physics2DModuleCallbacks callbacks = {&RegisterPhysics2DClasses, &ExportPhysics2DBindings,
                                                       &InitializePhysics2DModule, &CleanupPhysics2DModule};
    SetPhysics2DModuleCallbacks(&callbacks);
}
