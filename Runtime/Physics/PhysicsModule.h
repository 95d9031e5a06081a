#pragma once
// The 3D physics module: its classes, and the IPhysics object installed between the module's
// initialisation and clean-up.

// Hands the module's callbacks to the module's place in the module order; the player's start-up
// calls it before the modules' callbacks run.
void InstallPhysicsModule();
void InitializePhysicsModule();
void CleanupPhysicsModule();
void RegisterPhysicsClasses();

struct Collision;
struct MonoObject;
// The script Collision of a record, from the side it is being delivered to; null without the
// scripting runtime or the engine assembly's class.
MonoObject* ConvertContactToMono(Collision* collision);

// The script classes the module creates objects of, looked up once and refilled with the
// runtime's own tables.
struct PhysicsScriptingClasses
{
    void* clothSphereColliderPair;
    void* collision;
    void* contactPoint;
    void* controllerColliderHit;
    void* raycastHit;
};
const PhysicsScriptingClasses* GetPhysicsScriptingClasses();
