// The script calls of Collider, of the box, sphere and capsule colliders and of the hit record's
// texture coordinate. Materials are passed
// by instance ID: a null or destroyed material script object means no material.
#include "Runtime/Physics/Bindings/DynamicsBindingHelpers.h"
#include "Runtime/Physics/Bindings/DynamicsBindings.h"
#include "Runtime/Physics/Bindings/DynamicsQueryBindings.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace DynamicsBindings;

namespace
{
bool Collider_Get_Custom_PropEnabled(MonoObject* self)
{
    return Self<Collider>(self).GetEnabled();
}
void Collider_Set_Custom_PropEnabled(MonoObject* self, ScriptBool value)
{
    Self<Collider>(self).SetEnabled(ToBool(value));
}
MonoObject* Collider_Get_Custom_PropAttachedRigidbody(MonoObject* self)
{
    return WrapperOf(Self<Collider>(self).GetRigidbody());
}
bool Collider_Get_Custom_PropIsTrigger(MonoObject* self)
{
    return Self<Collider>(self).GetIsTrigger();
}
void Collider_Set_Custom_PropIsTrigger(MonoObject* self, ScriptBool value)
{
    Self<Collider>(self).SetIsTrigger(ToBool(value));
}
float Collider_Get_Custom_PropContactOffset(MonoObject* self)
{
    return Self<Collider>(self).GetContactOffset();
}
void Collider_Set_Custom_PropContactOffset(MonoObject* self, float value)
{
    Self<Collider>(self).SetContactOffset(value);
}
// The collider's own material: the first read replaces a shared (or missing) material with a
// private copy, later reads return that copy.
MonoObject* Collider_Get_Custom_PropMaterial(MonoObject* self)
{
    Collider& collider = Self<Collider>(self);
    PhysicMaterial* shared = collider.GetMaterial();
    PhysicMaterial* own = PhysicMaterial::GetInstantiatedMaterial(shared, collider);
    if (own != shared)
        collider.SetMaterial(PPtr<PhysicMaterial>(own));
    return WrapperOf(own);
}
void Collider_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    Self<Collider>(self).SetMaterial(PPtr<PhysicMaterial>(Scripting::GetInstanceIDFor(value)));
}
void Collider_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f* position, Vector3f* point)
{
    float sqrDistance;
    Self<Collider>(self).ClosestPointOnBounds(*position, *point, sqrDistance);
}
MonoObject* Collider_Get_Custom_PropSharedMaterial(MonoObject* self)
{
    PhysicMaterial* material = Self<Collider>(self).GetMaterial();
    return WrapperOf(material);
}
void Collider_Set_Custom_PropSharedMaterial(MonoObject* self, MonoObject* value)
{
    Self<Collider>(self).SetMaterial(PPtr<PhysicMaterial>(Scripting::GetInstanceIDFor(value)));
}
void Collider_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = Self<Collider>(self).GetBounds();
}
// The ray as the script gave it; a hit names the very script object the call was made on.
bool Collider_CUSTOM_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray* ray, ScriptRaycastHit* hit, float maxDistance)
{
    ClearHitCollider(hit);
    Collider& collider = Self<Collider>(self);
    RaycastHit native;
    if (!collider.Raycast(*ray, maxDistance, native))
        return false;
    StoreHit(native, self, hit);
    return true;
}

// The collider is taken as its script object holds it, without a null check.
void RaycastHit_CUSTOM_INTERNAL_CALL_CalculateRaycastTexCoord(Vector2f* texcoord, MonoObject* collider, const Vector2f* barycentric,
                                                              const Vector3f* point, int triangleIndex, int channel)
{
    *texcoord = CalculateRaycastTexcoord(ReadOnlyScriptingObjectOfType<Collider>(collider).GetPtr(), *barycentric, *point, unsigned(triangleIndex),
                                         channel);
}

void BoxCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = Self<BoxCollider>(self).GetCenter();
}
void BoxCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    Self<BoxCollider>(self).SetCenter(*value);
}
void BoxCollider_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = Self<BoxCollider>(self).GetSize();
}
void BoxCollider_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    Self<BoxCollider>(self).SetSize(*value);
}

void SphereCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = Self<SphereCollider>(self).GetCenter();
}
void SphereCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    Self<SphereCollider>(self).SetCenter(*value);
}
float SphereCollider_Get_Custom_PropRadius(MonoObject* self)
{
    return Self<SphereCollider>(self).GetRadius();
}
void SphereCollider_Set_Custom_PropRadius(MonoObject* self, float value)
{
    Self<SphereCollider>(self).SetRadius(value);
}

void CapsuleCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = Self<CapsuleCollider>(self).GetCenter();
}
void CapsuleCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    Self<CapsuleCollider>(self).SetCenter(*value);
}
float CapsuleCollider_Get_Custom_PropRadius(MonoObject* self)
{
    return Self<CapsuleCollider>(self).GetRadius();
}
void CapsuleCollider_Set_Custom_PropRadius(MonoObject* self, float value)
{
    Self<CapsuleCollider>(self).SetRadius(value);
}
float CapsuleCollider_Get_Custom_PropHeight(MonoObject* self)
{
    return Self<CapsuleCollider>(self).GetHeight();
}
void CapsuleCollider_Set_Custom_PropHeight(MonoObject* self, float value)
{
    Self<CapsuleCollider>(self).SetHeight(value);
}
int CapsuleCollider_Get_Custom_PropDirection(MonoObject* self)
{
    return Self<CapsuleCollider>(self).GetDirection();
}
void CapsuleCollider_Set_Custom_PropDirection(MonoObject* self, int value)
{
    Self<CapsuleCollider>(self).SetDirection(value);
}

const char* const s_ColliderNames[] = {
    "OstraEngine.Collider::get_enabled",
    "OstraEngine.Collider::set_enabled",
    "OstraEngine.Collider::get_attachedRigidbody",
    "OstraEngine.Collider::get_isTrigger",
    "OstraEngine.Collider::set_isTrigger",
    "OstraEngine.Collider::get_contactOffset",
    "OstraEngine.Collider::set_contactOffset",
    "OstraEngine.Collider::get_material",
    "OstraEngine.Collider::set_material",
    "OstraEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds",
    "OstraEngine.Collider::get_sharedMaterial",
    "OstraEngine.Collider::set_sharedMaterial",
    "OstraEngine.Collider::INTERNAL_get_bounds",
    "OstraEngine.Collider::INTERNAL_CALL_Internal_Raycast",
    nullptr};
const void* const s_ColliderFunctions[] = {
    (const void*)&Collider_Get_Custom_PropEnabled,
    (const void*)&Collider_Set_Custom_PropEnabled,
    (const void*)&Collider_Get_Custom_PropAttachedRigidbody,
    (const void*)&Collider_Get_Custom_PropIsTrigger,
    (const void*)&Collider_Set_Custom_PropIsTrigger,
    (const void*)&Collider_Get_Custom_PropContactOffset,
    (const void*)&Collider_Set_Custom_PropContactOffset,
    (const void*)&Collider_Get_Custom_PropMaterial,
    (const void*)&Collider_Set_Custom_PropMaterial,
    (const void*)&Collider_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds,
    (const void*)&Collider_Get_Custom_PropSharedMaterial,
    (const void*)&Collider_Set_Custom_PropSharedMaterial,
    (const void*)&Collider_CUSTOM_INTERNAL_get_bounds,
    (const void*)&Collider_CUSTOM_INTERNAL_CALL_Internal_Raycast,
    nullptr};

const char* const s_BoxColliderNames[] = {
    "OstraEngine.BoxCollider::INTERNAL_get_center", "OstraEngine.BoxCollider::INTERNAL_set_center",
    "OstraEngine.BoxCollider::INTERNAL_get_size", "OstraEngine.BoxCollider::INTERNAL_set_size", nullptr};
const void* const s_BoxColliderFunctions[] = {
    (const void*)&BoxCollider_CUSTOM_INTERNAL_get_center, (const void*)&BoxCollider_CUSTOM_INTERNAL_set_center,
    (const void*)&BoxCollider_CUSTOM_INTERNAL_get_size, (const void*)&BoxCollider_CUSTOM_INTERNAL_set_size, nullptr};

const char* const s_SphereColliderNames[] = {
    "OstraEngine.SphereCollider::INTERNAL_get_center", "OstraEngine.SphereCollider::INTERNAL_set_center",
    "OstraEngine.SphereCollider::get_radius", "OstraEngine.SphereCollider::set_radius", nullptr};
const void* const s_SphereColliderFunctions[] = {
    (const void*)&SphereCollider_CUSTOM_INTERNAL_get_center, (const void*)&SphereCollider_CUSTOM_INTERNAL_set_center,
    (const void*)&SphereCollider_Get_Custom_PropRadius, (const void*)&SphereCollider_Set_Custom_PropRadius, nullptr};

const char* const s_CapsuleColliderNames[] = {
    "OstraEngine.CapsuleCollider::INTERNAL_get_center", "OstraEngine.CapsuleCollider::INTERNAL_set_center",
    "OstraEngine.CapsuleCollider::get_radius",          "OstraEngine.CapsuleCollider::set_radius",
    "OstraEngine.CapsuleCollider::get_height",          "OstraEngine.CapsuleCollider::set_height",
    "OstraEngine.CapsuleCollider::get_direction",       "OstraEngine.CapsuleCollider::set_direction",
    nullptr};
const void* const s_CapsuleColliderFunctions[] = {
    (const void*)&CapsuleCollider_CUSTOM_INTERNAL_get_center, (const void*)&CapsuleCollider_CUSTOM_INTERNAL_set_center,
    (const void*)&CapsuleCollider_Get_Custom_PropRadius,      (const void*)&CapsuleCollider_Set_Custom_PropRadius,
    (const void*)&CapsuleCollider_Get_Custom_PropHeight,      (const void*)&CapsuleCollider_Set_Custom_PropHeight,
    (const void*)&CapsuleCollider_Get_Custom_PropDirection,   (const void*)&CapsuleCollider_Set_Custom_PropDirection,
    nullptr};

const char* const s_RaycastHitNames[] = {"OstraEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord", nullptr};
const void* const s_RaycastHitFunctions[] = {(const void*)&RaycastHit_CUSTOM_INTERNAL_CALL_CalculateRaycastTexCoord, nullptr};
} // namespace

DynamicsBindingSegment ColliderBindingSegment()
{
    DYNAMICS_SEGMENT(s_ColliderNames, s_ColliderFunctions);
}

DynamicsBindingSegment BoxColliderBindingSegment()
{
    DYNAMICS_SEGMENT(s_BoxColliderNames, s_BoxColliderFunctions);
}

DynamicsBindingSegment SphereColliderBindingSegment()
{
    DYNAMICS_SEGMENT(s_SphereColliderNames, s_SphereColliderFunctions);
}

DynamicsBindingSegment CapsuleColliderBindingSegment()
{
    DYNAMICS_SEGMENT(s_CapsuleColliderNames, s_CapsuleColliderFunctions);
}

DynamicsBindingSegment RaycastHitBindingSegment()
{
    DYNAMICS_SEGMENT(s_RaycastHitNames, s_RaycastHitFunctions);
}
