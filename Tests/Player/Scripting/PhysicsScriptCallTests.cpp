// The 3D physics calls as the player's start registers them: each class's members once, in their
// order, the classes one after the other in the engine assembly's order, and every one declared by
// the engine assembly as an internal call.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Mono/BindingTestSupport.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Tests/Player/PlayerScriptRuntime.h"

namespace
{
// Holds the expected list of physics script calls and compares it with what the player's start
// really registered. Each table row is joined to full names in table order, while the calls of the
// same classes are filtered out of the start's registration list; the two sequences must be equal
// and the filtered calls must sit side by side. A second case compares native record sizes with
// those of the managed types, since such records are copied as raw memory. Both cases use one
// shared script runtime and run only in the child process meant for it.
struct PhysicsClassCalls
{
    // The name without its namespace; the code that builds full names puts "OstraEngine." in
    // front.
    const char* className;
    // Bare member names in registration order. Order counts, because the flattened list is
    // compared element by element.
    std::vector<const char*> members;
};

// Row order is part of the expectation, as is the order inside a row. Adding, removing or moving a
// registration means making the same change here, or the comparison fails.
const PhysicsClassCalls kPhysicsCalls[] = {
    {"Physics",
     {"INTERNAL_get_gravity", "INTERNAL_set_gravity", "get_minPenetrationForPenalty",
      "set_minPenetrationForPenalty", "get_defaultContactOffset", "set_defaultContactOffset",
      "get_bounceThreshold", "set_bounceThreshold", "get_sleepVelocity", "set_sleepVelocity",
      "get_sleepAngularVelocity", "set_sleepAngularVelocity", "get_maxAngularVelocity", "set_maxAngularVelocity",
      "get_defaultSolverIterations", "set_defaultSolverIterations", "get_defaultSolverVelocityIterations",
      "set_defaultSolverVelocityIterations", "get_sleepThreshold", "set_sleepThreshold", "get_queriesHitTriggers",
      "set_queriesHitTriggers",
      "INTERNAL_CALL_RaycastAll", "INTERNAL_CALL_RaycastNonAlloc", "INTERNAL_CALL_OverlapSphere", "INTERNAL_CALL_OverlapSphereNonAlloc", "INTERNAL_CALL_OverlapCapsule", "INTERNAL_CALL_OverlapCapsuleNonAlloc", "INTERNAL_CALL_CapsuleCastAll", "INTERNAL_CALL_CapsuleCastNonAlloc", "INTERNAL_CALL_CheckSphere", "INTERNAL_CALL_CheckCapsule", "INTERNAL_CALL_CheckBox", "INTERNAL_CALL_OverlapBox", "INTERNAL_CALL_OverlapBoxNonAlloc", "INTERNAL_CALL_BoxCastAll", "INTERNAL_CALL_BoxCastNonAlloc", "INTERNAL_CALL_Internal_BoxCast",
      "get_penetrationPenaltyForce", "set_penetrationPenaltyForce", "IgnoreCollision",
      "IgnoreLayerCollision", "GetIgnoreLayerCollision", "INTERNAL_CALL_Internal_Raycast",
      "INTERNAL_CALL_Internal_CapsuleCast", "INTERNAL_CALL_Internal_RaycastTest"}},
    {"ContactPoint",
     {"ColliderFromInstanceId"}},
    {"Rigidbody",
     {"INTERNAL_get_velocity", "INTERNAL_set_velocity", "INTERNAL_get_angularVelocity",
      "INTERNAL_set_angularVelocity", "get_drag", "set_drag", "get_angularDrag", "set_angularDrag", "get_mass",
      "set_mass", "INTERNAL_CALL_SetDensity", "get_useGravity", "set_useGravity", "get_maxDepenetrationVelocity",
      "set_maxDepenetrationVelocity", "get_isKinematic", "set_isKinematic", "get_freezeRotation",
      "set_freezeRotation", "get_constraints", "set_constraints", "get_collisionDetectionMode",
      "set_collisionDetectionMode", "INTERNAL_CALL_AddForce", "INTERNAL_CALL_AddRelativeForce",
      "INTERNAL_CALL_AddTorque", "INTERNAL_CALL_AddRelativeTorque", "INTERNAL_CALL_AddForceAtPosition",
      "INTERNAL_CALL_AddExplosionForce", "INTERNAL_CALL_ClosestPointOnBounds",
      "INTERNAL_CALL_GetRelativePointVelocity", "INTERNAL_CALL_GetPointVelocity", "INTERNAL_get_centerOfMass",
      "INTERNAL_set_centerOfMass", "INTERNAL_get_worldCenterOfMass", "INTERNAL_get_inertiaTensorRotation",
      "INTERNAL_set_inertiaTensorRotation", "INTERNAL_get_inertiaTensor", "INTERNAL_set_inertiaTensor",
      "get_detectCollisions", "set_detectCollisions", "get_useConeFriction", "set_useConeFriction",
      "INTERNAL_get_position", "INTERNAL_set_position", "INTERNAL_get_rotation", "INTERNAL_set_rotation",
      "INTERNAL_CALL_MovePosition", "INTERNAL_CALL_MoveRotation", "get_interpolation", "set_interpolation",
      "INTERNAL_CALL_Sleep", "INTERNAL_CALL_IsSleeping", "INTERNAL_CALL_WakeUp", "INTERNAL_CALL_ResetCenterOfMass",
      "INTERNAL_CALL_ResetInertiaTensor", "get_solverIterations", "set_solverIterations",
      "get_solverVelocityIterations", "set_solverVelocityIterations", "get_sleepVelocity", "set_sleepVelocity",
      "get_sleepAngularVelocity", "set_sleepAngularVelocity", "get_sleepThreshold", "set_sleepThreshold",
      "get_maxAngularVelocity", "set_maxAngularVelocity", "INTERNAL_CALL_SweepTest", "INTERNAL_CALL_SweepTestAll"}},
    {"Joint",
     {"get_connectedBody", "set_connectedBody", "INTERNAL_get_axis", "INTERNAL_set_axis", "INTERNAL_get_anchor",
      "INTERNAL_set_anchor", "INTERNAL_get_connectedAnchor", "INTERNAL_set_connectedAnchor",
      "get_autoConfigureConnectedAnchor", "set_autoConfigureConnectedAnchor", "get_breakForce", "set_breakForce",
      "get_breakTorque", "set_breakTorque", "get_enableCollision", "set_enableCollision", "get_enablePreprocessing",
      "set_enablePreprocessing"}},
    {"HingeJoint",
     {"INTERNAL_get_motor", "INTERNAL_set_motor", "INTERNAL_get_limits", "INTERNAL_set_limits", "INTERNAL_get_spring",
      "INTERNAL_set_spring", "get_useMotor", "set_useMotor", "get_useLimits", "set_useLimits", "get_useSpring",
      "set_useSpring", "get_velocity", "get_angle"}},
    {"SpringJoint",
     {"get_spring", "set_spring", "get_damper", "set_damper", "get_minDistance", "set_minDistance", "get_maxDistance",
      "set_maxDistance", "get_tolerance", "set_tolerance"}},
    {"CharacterJoint",
     {"INTERNAL_get_swingAxis", "INTERNAL_set_swingAxis", "INTERNAL_get_twistLimitSpring",
      "INTERNAL_set_twistLimitSpring", "INTERNAL_get_swingLimitSpring", "INTERNAL_set_swingLimitSpring",
      "INTERNAL_get_lowTwistLimit", "INTERNAL_set_lowTwistLimit", "INTERNAL_get_highTwistLimit",
      "INTERNAL_set_highTwistLimit", "INTERNAL_get_swing1Limit", "INTERNAL_set_swing1Limit", "INTERNAL_get_swing2Limit",
      "INTERNAL_set_swing2Limit", "get_enableProjection", "set_enableProjection", "get_projectionDistance",
      "set_projectionDistance", "get_projectionAngle", "set_projectionAngle"}},
    {"ConfigurableJoint",
     {"INTERNAL_get_secondaryAxis", "INTERNAL_set_secondaryAxis", "get_xMotion", "set_xMotion", "get_yMotion",
      "set_yMotion", "get_zMotion", "set_zMotion", "get_angularXMotion", "set_angularXMotion", "get_angularYMotion",
      "set_angularYMotion", "get_angularZMotion", "set_angularZMotion", "INTERNAL_get_linearLimitSpring",
      "INTERNAL_set_linearLimitSpring", "INTERNAL_get_angularXLimitSpring", "INTERNAL_set_angularXLimitSpring",
      "INTERNAL_get_angularYZLimitSpring", "INTERNAL_set_angularYZLimitSpring", "INTERNAL_get_linearLimit",
      "INTERNAL_set_linearLimit", "INTERNAL_get_lowAngularXLimit", "INTERNAL_set_lowAngularXLimit",
      "INTERNAL_get_highAngularXLimit", "INTERNAL_set_highAngularXLimit", "INTERNAL_get_angularYLimit",
      "INTERNAL_set_angularYLimit", "INTERNAL_get_angularZLimit", "INTERNAL_set_angularZLimit",
      "INTERNAL_get_targetPosition", "INTERNAL_set_targetPosition", "INTERNAL_get_targetVelocity",
      "INTERNAL_set_targetVelocity", "INTERNAL_get_xDrive", "INTERNAL_set_xDrive", "INTERNAL_get_yDrive",
      "INTERNAL_set_yDrive", "INTERNAL_get_zDrive", "INTERNAL_set_zDrive", "INTERNAL_get_targetRotation",
      "INTERNAL_set_targetRotation", "INTERNAL_get_targetAngularVelocity", "INTERNAL_set_targetAngularVelocity",
      "get_rotationDriveMode", "set_rotationDriveMode", "INTERNAL_get_angularXDrive", "INTERNAL_set_angularXDrive",
      "INTERNAL_get_angularYZDrive", "INTERNAL_set_angularYZDrive", "INTERNAL_get_slerpDrive", "INTERNAL_set_slerpDrive",
      "get_projectionMode", "set_projectionMode", "get_projectionDistance", "set_projectionDistance",
      "get_projectionAngle", "set_projectionAngle", "get_configuredInWorldSpace", "set_configuredInWorldSpace",
      "get_swapBodies", "set_swapBodies"}},
    {"ConstantForce",
     {"INTERNAL_get_force", "INTERNAL_set_force", "INTERNAL_get_relativeForce", "INTERNAL_set_relativeForce",
      "INTERNAL_get_torque", "INTERNAL_set_torque", "INTERNAL_get_relativeTorque", "INTERNAL_set_relativeTorque"}},
    {"Collider",
     {"get_enabled", "set_enabled", "get_attachedRigidbody", "get_isTrigger", "set_isTrigger", "get_contactOffset",
      "set_contactOffset", "get_material", "set_material", "INTERNAL_CALL_ClosestPointOnBounds",
      "get_sharedMaterial", "set_sharedMaterial", "INTERNAL_get_bounds", "INTERNAL_CALL_Internal_Raycast"}},
    {"BoxCollider",
     {"INTERNAL_get_center", "INTERNAL_set_center", "INTERNAL_get_size", "INTERNAL_set_size"}},
    {"SphereCollider",
     {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius"}},
    {"MeshCollider",
     {"get_sharedMesh", "set_sharedMesh", "get_convex", "set_convex"}},
    {"CapsuleCollider",
     {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius", "get_height", "set_height",
      "get_direction", "set_direction"}},
    {"WheelCollider",
     {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius", "get_suspensionDistance",
      "set_suspensionDistance", "INTERNAL_get_suspensionSpring", "INTERNAL_set_suspensionSpring",
      "get_forceAppPointDistance", "set_forceAppPointDistance", "get_mass", "set_mass", "get_wheelDampingRate",
      "set_wheelDampingRate", "INTERNAL_get_forwardFriction", "INTERNAL_set_forwardFriction",
      "INTERNAL_get_sidewaysFriction", "INTERNAL_set_sidewaysFriction", "get_motorTorque", "set_motorTorque",
      "get_brakeTorque", "set_brakeTorque", "get_steerAngle", "set_steerAngle", "get_isGrounded",
      "ConfigureVehicleSubsteps", "get_sprungMass", "GetGroundHit", "GetWorldPose", "get_rpm"}},
    {"RaycastHit",
     {"INTERNAL_CALL_CalculateRaycastTexCoord"}},
    {"PhysicMaterial",
     {"Internal_CreateDynamicsMaterial", "get_dynamicFriction", "set_dynamicFriction", "get_staticFriction",
      "set_staticFriction", "get_bounciness", "set_bounciness", "get_dynamicFriction2", "set_dynamicFriction2",
      "get_staticFriction2", "set_staticFriction2", "get_frictionCombine", "set_frictionCombine",
      "get_bounceCombine", "set_bounceCombine"}},
    {"CharacterController",
     {"INTERNAL_CALL_SimpleMove", "INTERNAL_CALL_Move", "get_isGrounded", "INTERNAL_get_velocity", "get_collisionFlags",
      "get_radius", "set_radius", "get_height", "set_height", "INTERNAL_get_center", "INTERNAL_set_center",
      "get_slopeLimit", "set_slopeLimit", "get_stepOffset", "set_stepOffset", "get_skinWidth", "set_skinWidth",
      "get_detectCollisions", "set_detectCollisions", "get_enableOverlapRecovery", "set_enableOverlapRecovery"}},
    {"Cloth",
     {"get_sleepThreshold", "set_sleepThreshold", "get_bendingStiffness", "set_bendingStiffness",
      "get_stretchingStiffness", "set_stretchingStiffness", "get_damping", "set_damping",
      "INTERNAL_get_externalAcceleration", "INTERNAL_set_externalAcceleration", "INTERNAL_get_randomAcceleration",
      "INTERNAL_set_randomAcceleration", "get_useGravity", "set_useGravity", "get_selfCollision", "set_selfCollision",
      "get_enabled", "set_enabled", "get_vertices", "get_normals", "get_friction", "set_friction",
      "get_collisionMassScale", "set_collisionMassScale", "get_useContinuousCollision", "set_useContinuousCollision",
      "get_enableContinuousCollision", "set_enableContinuousCollision", "get_useVirtualParticles",
      "set_useVirtualParticles", "INTERNAL_CALL_ClearTransformMotion", "get_enableTethers", "set_enableTethers",
      "get_coefficients", "set_coefficients", "get_worldVelocityScale", "set_worldVelocityScale",
      "get_worldAccelerationScale", "set_worldAccelerationScale", "SetEnabledFading", "get_clothSolverFrequency",
      "set_clothSolverFrequency", "get_capsuleColliders", "set_capsuleColliders", "get_sphereColliders",
      "set_sphereColliders"}},
};

// Matches on the class alone, not the member. A call that a listed class registers but the table
// lacks is therefore still collected, and makes the comparison fail instead of passing unnoticed.
bool IsPhysicsCall(const std::string& name)
{
    for (const PhysicsClassCalls& c : kPhysicsCalls)
    {
        // The closing "::" makes the class name match whole: "OstraEngine.Collider::" accepts
        // "OstraEngine.Collider::get_enabled" but not a name that starts with
        // "OstraEngine.Collider2D::".
        const std::string prefix = std::string("OstraEngine.") + c.className + "::";
        // A name shorter than the prefix is no problem: compare uses the characters there are and
        // reports a difference.
        if (name.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}
} // namespace

TEST(PhysicsScriptCalls, RegisterOnceInTheirClassOrderAndAreDeclared)
{
    // Must come first, since starting the script runtime is meant for the child process alone.
    OSTRA_SKIP_OUTSIDE_SCRIPT_RUNTIME_CHILD();
    const PlayerTest::SharedScriptRuntime& runtime = PlayerTest::StartSharedScriptRuntime();
    // Nothing below means anything without a started runtime and a successful assembly load, so
    // both checks end the case on failure.
    ASSERT_TRUE(runtime.started);
    ASSERT_EQ(MonoManager::kReloadOK, runtime.reload);

    // The table flattened to full names, from "OstraEngine.Physics::INTERNAL_get_gravity" to
    // "OstraEngine.Cloth::set_sphereColliders". The class has to be part of the name because
    // members repeat between classes: get_radius, for one, belongs to several colliders.
    std::vector<std::string> expected;
    for (const PhysicsClassCalls& c : kPhysicsCalls)
        for (const char* member : c.members)
            expected.push_back(std::string("OstraEngine.") + c.className + "::" + member);
    // The physics calls form one run of the start's registrations.
    const std::vector<std::string>& registered = runtime.namesRegisteredByTheStart;
    // Collects the matches in the order they were registered. Duplicates are kept, so a call
    // registered twice makes this list longer than the expected one.
    std::vector<std::string> run;
    // The start value for first lies past every index, so the first match always replaces it
    // through std::min; last simply takes the index of each later match.
    size_t first = registered.size(), last = 0;
    for (size_t i = 0; i < registered.size(); ++i)
        if (IsPhysicsCall(registered[i]))
        {
            run.push_back(registered[i]);
            first = std::min(first, i);
            last = i;
        }
    // Comparing whole vectors checks presence, order and single registration at once.
    EXPECT_EQ(expected, run);
    // Guards the subtraction below: with no match, first would be the list's size and last 0, and
    // the unsigned difference would wrap around.
    ASSERT_FALSE(run.empty());
    // Matches at 10, 11 and 12 give 3 and 12 - 10 + 1 = 3. With a foreign call at 11 and matches
    // at 10, 12 and 13, the count is still 3 but the span is 4.
    EXPECT_EQ(run.size(), last - first + 1) << "another export's calls sit between the physics calls";
    // Walks the expected names, not the registered ones, so a call missing from the start is still
    // checked for its declaration.
    for (const std::string& name : expected)
        EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(name)) << name;
}

// The records handlers copy word by word have the engine's sizes; the hit records hold a pointer
// where the engine's hold the collider, so their sizes follow the machine's pointers.
TEST(PhysicsScriptCalls, RecordsHaveTheEngineLayouts)
{
    // Each case needs this guard of its own, as either one may be run alone.
    OSTRA_SKIP_OUTSIDE_SCRIPT_RUNTIME_CHILD();
    // Returns the runtime shared by the cases, so this one doesn't depend on the registration case
    // having run before it.
    const PlayerTest::SharedScriptRuntime& runtime = PlayerTest::StartSharedScriptRuntime();
    ASSERT_TRUE(runtime.started);
    // Pairs a managed type with the size of its native counterpart. If one side gains or loses a
    // field, copying would read or write past the shorter record or shift the values after it.
    const struct
    {
        const char* typeName;
        // The last two rows have no native struct and spell out their contents: two floats make 8
        // bytes, and two pointers make 16 bytes on a 64-bit machine or 8 on a 32-bit one.
        size_t size;
    } records[] = {
        {"OstraEngine.RaycastHit", sizeof(RaycastHit)},
        {"OstraEngine.WheelHit", sizeof(WheelHit)},
        {"OstraEngine.WheelFrictionCurve", sizeof(WheelFrictionCurve)},
        {"OstraEngine.JointMotor", sizeof(Ostra::JointMotor)},
        {"OstraEngine.JointLimits", sizeof(Ostra::JointLimits)},
        {"OstraEngine.JointSpring", sizeof(Ostra::JointSpring)},
        {"OstraEngine.SoftJointLimit", sizeof(Ostra::SoftJointLimit)},
        {"OstraEngine.SoftJointLimitSpring", sizeof(Ostra::SoftJointLimitSpring)},
        {"OstraEngine.JointDrive", sizeof(Ostra::JointDrive)},
        {"OstraEngine.ClothSkinningCoefficient", 2 * sizeof(float)},
        {"OstraEngine.ClothSphereColliderPair", 2 * sizeof(void*)},
    };
    for (const auto& record : records)
    {
        MonoClass* klass = BindingTest::EngineClassNamed(record.typeName);
        // The size query below needs a real class, so a missing type ends the case here and the
        // name in the message tells which.
        ASSERT_NE(nullptr, klass) << record.typeName;
        // This is the size of the value without the object header, which is what sizeof has to be
        // compared with. The null means the alignment isn't wanted, and the cast avoids comparing
        // a signed number with an unsigned one.
        EXPECT_EQ(record.size, size_t(mono_class_value_size(klass, nullptr))) << record.typeName;
    }
    // The hit message's record is filled by field name.
    MonoClass* hit = BindingTest::EngineClassNamed("OstraEngine.ControllerColliderHit");
    // The field lookups below need a class to search, so they are not attempted without one.
    ASSERT_NE(nullptr, hit);
    // Names are what matters for this record, not offsets or size: a renamed field would come back
    // as null. The loop only expects, so one run reports every missing field.
    for (const char* field : {"m_Controller", "m_Collider", "m_Point", "m_Normal", "m_MoveDirection", "m_MoveLength", "m_Push"})
        EXPECT_NE(nullptr, mono_class_get_field_from_name(hit, field)) << field;
}
