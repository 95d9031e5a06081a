// The constant force's four vectors: read and written as stored; the component applies them in
// its next fixed step.
#include "Runtime/Physics/Bindings/DynamicsBindingHelpers.h"
#include "Runtime/Physics/Bindings/DynamicsBindings.h"
#include "Runtime/Physics/ConstantForce.h"

using namespace DynamicsBindings;

namespace
{
// Pairs script call names with native handlers that work directly on the component's fields; a
// write calls no setter, so nothing else runs with it. Each handler first resolves the script
// object through Self, which raises the script exception for a null or destroyed one before the
// field is touched. Two parallel tables then carry the pairs, through the segment function at the
// end, to the registration loop.
void ConstantForce_CUSTOM_INTERNAL_get_force(MonoObject* self, Vector3f* value)
{
    *value = Self<ConstantForce>(self).m_Force;
}
void ConstantForce_CUSTOM_INTERNAL_set_force(MonoObject* self, const Vector3f* value)
{
    Self<ConstantForce>(self).m_Force = *value;
}
void ConstantForce_CUSTOM_INTERNAL_get_relativeForce(MonoObject* self, Vector3f* value)
{
    *value = Self<ConstantForce>(self).m_RelativeForce;
}
void ConstantForce_CUSTOM_INTERNAL_set_relativeForce(MonoObject* self, const Vector3f* value)
{
    Self<ConstantForce>(self).m_RelativeForce = *value;
}
void ConstantForce_CUSTOM_INTERNAL_get_torque(MonoObject* self, Vector3f* value)
{
    *value = Self<ConstantForce>(self).m_Torque;
}
void ConstantForce_CUSTOM_INTERNAL_set_torque(MonoObject* self, const Vector3f* value)
{
    Self<ConstantForce>(self).m_Torque = *value;
}
void ConstantForce_CUSTOM_INTERNAL_get_relativeTorque(MonoObject* self, Vector3f* value)
{
    *value = Self<ConstantForce>(self).m_RelativeTorque;
}
void ConstantForce_CUSTOM_INTERNAL_set_relativeTorque(MonoObject* self, const Vector3f* value)
{
    Self<ConstantForce>(self).m_RelativeTorque = *value;
}

// Entry i here is served by entry i of the function table below, so a new call goes into both at
// the same position.
const char* const s_ConstantForceNames[] = {
    "OstraEngine.ConstantForce::INTERNAL_get_force",
    "OstraEngine.ConstantForce::INTERNAL_set_force",
    "OstraEngine.ConstantForce::INTERNAL_get_relativeForce",
    "OstraEngine.ConstantForce::INTERNAL_set_relativeForce",
    "OstraEngine.ConstantForce::INTERNAL_get_torque",
    "OstraEngine.ConstantForce::INTERNAL_set_torque",
    "OstraEngine.ConstantForce::INTERNAL_get_relativeTorque",
    "OstraEngine.ConstantForce::INTERNAL_set_relativeTorque",
    nullptr};
const void* const s_ConstantForceFunctions[] = {
    (const void*)&ConstantForce_CUSTOM_INTERNAL_get_force,
    (const void*)&ConstantForce_CUSTOM_INTERNAL_set_force,
    (const void*)&ConstantForce_CUSTOM_INTERNAL_get_relativeForce,
    (const void*)&ConstantForce_CUSTOM_INTERNAL_set_relativeForce,
    (const void*)&ConstantForce_CUSTOM_INTERNAL_get_torque,
    (const void*)&ConstantForce_CUSTOM_INTERNAL_set_torque,
    (const void*)&ConstantForce_CUSTOM_INTERNAL_get_relativeTorque,
    (const void*)&ConstantForce_CUSTOM_INTERNAL_set_relativeTorque,
    nullptr};
} // namespace

DynamicsBindingSegment ConstantForceBindingSegment()
{
    // The macro holds the return statement as well as the length check. Both tables have 9
    // entries, the closing nullptr included; the check compares lengths, not order.
    DYNAMICS_SEGMENT(s_ConstantForceNames, s_ConstantForceFunctions);
}
