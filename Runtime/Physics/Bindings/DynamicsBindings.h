#pragma once
// The 3D physics script calls. Each script class keeps its own name and handler tables; the export
// registers them class by class in the engine assembly's class order.

// A class's null-terminated script names and the parallel handler addresses.
struct DynamicsBindingSegment
{
    const char* const* names;
    const void* const* functions;
};

// Registers every class's calls once (the physics module's internal-call callback).
void ExportDynamicsBindings();

namespace DynamicsBindings
{
// Frees the queries' scratch lists (the module's clean-up).
void ReleaseQueryScratch();
} // namespace DynamicsBindings

// The classes' tables, in registration order.
DynamicsBindingSegment PhysicsBindingSegment();
DynamicsBindingSegment ContactPointBindingSegment();
DynamicsBindingSegment RigidbodyBindingSegment();
DynamicsBindingSegment JointBindingSegment();
DynamicsBindingSegment HingeJointBindingSegment();
DynamicsBindingSegment SpringJointBindingSegment();
DynamicsBindingSegment CharacterJointBindingSegment();
DynamicsBindingSegment ConfigurableJointBindingSegment();
DynamicsBindingSegment ConstantForceBindingSegment();
DynamicsBindingSegment ColliderBindingSegment();
DynamicsBindingSegment BoxColliderBindingSegment();
DynamicsBindingSegment SphereColliderBindingSegment();
DynamicsBindingSegment MeshColliderBindingSegment();
DynamicsBindingSegment CapsuleColliderBindingSegment();
DynamicsBindingSegment WheelColliderBindingSegment();
DynamicsBindingSegment RaycastHitBindingSegment();
DynamicsBindingSegment PhysicMaterialBindingSegment();
DynamicsBindingSegment CharacterControllerBindingSegment();
DynamicsBindingSegment ClothBindingSegment();
