// The first script calls of the 2D components: a collider's trigger flag and offset, a box's size, a
// rigid body's velocity, kinematic flag, moves and sleep, and the layer matrix. A null or destroyed
// object raises the empty NullReferenceException.
#include "Runtime/Physics2D/Physics2DBindings.h"

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
template<class T>
T& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<T>(self).GetReference();
}

bool Collider2D_Get_Custom_PropIsTrigger(MonoObject* self)
{
    return Self<Collider2D>(self).GetIsTrigger();
}
void Collider2D_Set_Custom_PropIsTrigger(MonoObject* self, bool value)
{
    Self<Collider2D>(self).SetIsTrigger(value);
}
void Collider2D_CUSTOM_INTERNAL_get_offset(MonoObject* self, Vector2f* value)
{
    *value = Self<Collider2D>(self).GetOffset();
}
void Collider2D_CUSTOM_INTERNAL_set_offset(MonoObject* self, const Vector2f* value)
{
    Self<Collider2D>(self).SetOffset(*value);
}
int Collider2D_Get_Custom_PropShapeCount(MonoObject* self)
{
    return Self<Collider2D>(self).GetShapeCount();
}
void BoxCollider2D_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector2f* value)
{
    *value = Self<BoxCollider2D>(self).GetSize();
}
void BoxCollider2D_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector2f* value)
{
    Self<BoxCollider2D>(self).SetSize(*value);
}
void Rigidbody2D_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector2f* value)
{
    *value = Self<Rigidbody2D>(self).GetVelocity();
}
void Rigidbody2D_CUSTOM_INTERNAL_set_velocity(MonoObject* self, const Vector2f* value)
{
    Self<Rigidbody2D>(self).SetVelocity(*value);
}
void Rigidbody2D_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector2f* value)
{
    *value = Self<Rigidbody2D>(self).GetPosition();
}
bool Rigidbody2D_Get_Custom_PropIsKinematic(MonoObject* self)
{
    return Self<Rigidbody2D>(self).GetIsKinematic();
}
void Rigidbody2D_Set_Custom_PropIsKinematic(MonoObject* self, bool value)
{
    Self<Rigidbody2D>(self).SetIsKinematic(value);
}
float Rigidbody2D_Get_Custom_PropGravityScale(MonoObject* self)
{
    return Self<Rigidbody2D>(self).GetGravityScale();
}
void Rigidbody2D_Set_Custom_PropGravityScale(MonoObject* self, float value)
{
    Self<Rigidbody2D>(self).SetGravityScale(value);
}
void Rigidbody2D_CUSTOM_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector2f* position)
{
    Self<Rigidbody2D>(self).MovePosition(*position);
}
bool Rigidbody2D_CUSTOM_IsSleeping(MonoObject* self)
{
    return Self<Rigidbody2D>(self).IsSleeping();
}
void Physics2D_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->IgnoreLayerCollision(layer1, layer2, ignore);
}
bool Physics2D_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr && manager->GetIgnoreLayerCollision(layer1, layer2);
}

const char* const s_Physics2DNames[] = {
    "OstraEngine.Collider2D::get_isTrigger",
    "OstraEngine.Collider2D::set_isTrigger",
    "OstraEngine.Collider2D::INTERNAL_get_offset",
    "OstraEngine.Collider2D::INTERNAL_set_offset",
    "OstraEngine.Collider2D::get_shapeCount",
    "OstraEngine.BoxCollider2D::INTERNAL_get_size",
    "OstraEngine.BoxCollider2D::INTERNAL_set_size",
    "OstraEngine.Rigidbody2D::INTERNAL_get_velocity",
    "OstraEngine.Rigidbody2D::INTERNAL_set_velocity",
    "OstraEngine.Rigidbody2D::INTERNAL_get_position",
    "OstraEngine.Rigidbody2D::get_isKinematic",
    "OstraEngine.Rigidbody2D::set_isKinematic",
    "OstraEngine.Rigidbody2D::get_gravityScale",
    "OstraEngine.Rigidbody2D::set_gravityScale",
    "OstraEngine.Rigidbody2D::INTERNAL_CALL_MovePosition",
    "OstraEngine.Rigidbody2D::IsSleeping",
    "OstraEngine.Physics2D::IgnoreLayerCollision",
    "OstraEngine.Physics2D::GetIgnoreLayerCollision",
    nullptr};
const void* const s_Physics2DFunctions[] = {
    (const void*)&Collider2D_Get_Custom_PropIsTrigger,
    (const void*)&Collider2D_Set_Custom_PropIsTrigger,
    (const void*)&Collider2D_CUSTOM_INTERNAL_get_offset,
    (const void*)&Collider2D_CUSTOM_INTERNAL_set_offset,
    (const void*)&Collider2D_Get_Custom_PropShapeCount,
    (const void*)&BoxCollider2D_CUSTOM_INTERNAL_get_size,
    (const void*)&BoxCollider2D_CUSTOM_INTERNAL_set_size,
    (const void*)&Rigidbody2D_CUSTOM_INTERNAL_get_velocity,
    (const void*)&Rigidbody2D_CUSTOM_INTERNAL_set_velocity,
    (const void*)&Rigidbody2D_CUSTOM_INTERNAL_get_position,
    (const void*)&Rigidbody2D_Get_Custom_PropIsKinematic,
    (const void*)&Rigidbody2D_Set_Custom_PropIsKinematic,
    (const void*)&Rigidbody2D_Get_Custom_PropGravityScale,
    (const void*)&Rigidbody2D_Set_Custom_PropGravityScale,
    (const void*)&Rigidbody2D_CUSTOM_INTERNAL_CALL_MovePosition,
    (const void*)&Rigidbody2D_CUSTOM_IsSleeping,
    (const void*)&Physics2D_CUSTOM_IgnoreLayerCollision,
    (const void*)&Physics2D_CUSTOM_GetIgnoreLayerCollision,
    nullptr};
static_assert(sizeof(s_Physics2DNames) == sizeof(s_Physics2DFunctions), "one handler per name");
} // namespace

void ExportPhysics2DBindings()
{
    RegisterBindingTable(s_Physics2DNames, s_Physics2DFunctions);
}
