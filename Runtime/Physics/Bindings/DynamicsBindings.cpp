#include "Runtime/Physics/Bindings/DynamicsBindings.h"

#include "Runtime/Mono/InternalCalls.h"

namespace
{
// The script classes in the engine assembly's order. The joints come after the body, the mesh
// collider between the sphere and the capsule, the wheel collider between the capsule and the hit
// record, the character controller and the cloth after the material, each in its own place.
DynamicsBindingSegment (*const s_Segments[])() = {
    &PhysicsBindingSegment,
    &ContactPointBindingSegment,
    &RigidbodyBindingSegment,
    &JointBindingSegment,
    &HingeJointBindingSegment,
    &SpringJointBindingSegment,
    &CharacterJointBindingSegment,
    &ConfigurableJointBindingSegment,
    &ConstantForceBindingSegment,
    &ColliderBindingSegment,
    &BoxColliderBindingSegment,
    &SphereColliderBindingSegment,
    &MeshColliderBindingSegment,
    &CapsuleColliderBindingSegment,
    &WheelColliderBindingSegment,
    &RaycastHitBindingSegment,
    &PhysicMaterialBindingSegment,
    &CharacterControllerBindingSegment,
    &ClothBindingSegment,
};
} // namespace

void ExportDynamicsBindings()
{
    for (DynamicsBindingSegment (*segment)() : s_Segments)
    {
        const DynamicsBindingSegment tables = segment();
        RegisterBindingTable(tables.names, tables.functions);
    }
}
