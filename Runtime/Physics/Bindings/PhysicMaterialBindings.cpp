// The physic material's script calls: its constructor's engine object, the frictions, the
// bounciness and the combine modes (script numbering). The second frictions have no engine state:
// they read 0 and ignore writes without looking at the material.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Physics/Bindings/DynamicsBindingHelpers.h"
#include "Runtime/Physics/Bindings/DynamicsBindings.h"
#include "Runtime/Physics/PhysicMaterial.h"

using namespace DynamicsBindings;

namespace
{
// The script constructor hands over its new object, which has no engine object yet.
void PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial(MonoObject* self, MonoString* name)
{
    // Object::Produce hands back a plain Object pointer and static_cast does no runtime check, so
    // the type number passed here has to be the one that yields a PhysicMaterial. Changing either
    // the number or the cast means changing both.
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(134, 0, kMemPhysics, kCreateObjectDefault));
    // When nothing was produced, the handler leaves before reading the name or touching the
    // wrapper, so the script object simply stays without an engine object.
    if (material == nullptr)
        return;
    // The reset runs before the name is set, so whatever state it writes cannot overwrite the name
    // the script asked for.
    SmartResetObject(*material);
    // The local string owns the UTF-8 bytes. It has to outlive the SetName call below, because
    // c_str() only points into it.
    const std::string text = ICallString(name).AsUTF8();
    material->SetName(text.c_str());
    // Linking comes last, so the script object is never tied to a material that has not yet been
    // reset and named. From here on, the property handlers below can resolve self to this
    // material.
    Scripting::ConnectScriptingWrapperToObject(self, material);
}
// Self turns the script object into a reference to its material and does not return when there is
// none, so neither this handler nor the others built on it test for null.
float PhysicMaterial_Get_Custom_PropDynamicFriction(MonoObject* self)
{
    return Self<PhysicMaterial>(self).GetDynamicFriction();
}
void PhysicMaterial_Set_Custom_PropDynamicFriction(MonoObject* self, float value)
{
    Self<PhysicMaterial>(self).SetDynamicFriction(value);
}
float PhysicMaterial_Get_Custom_PropStaticFriction(MonoObject* self)
{
    return Self<PhysicMaterial>(self).GetStaticFriction();
}
void PhysicMaterial_Set_Custom_PropStaticFriction(MonoObject* self, float value)
{
    Self<PhysicMaterial>(self).SetStaticFriction(value);
}
float PhysicMaterial_Get_Custom_PropBounciness(MonoObject* self)
{
    return Self<PhysicMaterial>(self).GetBounciness();
}
void PhysicMaterial_Set_Custom_PropBounciness(MonoObject* self, float value)
{
    Self<PhysicMaterial>(self).SetBounciness(value);
}
// Unlike the handlers above, this one never calls Self: a null or destroyed material reads 0 here
// instead of raising an exception. Adding a Self call would change what scripts see.
float PhysicMaterial_Get_Custom_PropDynamicFriction2(MonoObject*)
{
    return 0.0f;
}
void PhysicMaterial_Set_Custom_PropDynamicFriction2(MonoObject*, float)
{
}
float PhysicMaterial_Get_Custom_PropStaticFriction2(MonoObject*)
{
    return 0.0f;
}
void PhysicMaterial_Set_Custom_PropStaticFriction2(MonoObject*, float)
{
}
// The combine mode travels as a plain int in both directions, with no translation in this layer,
// so the numbers the material takes and returns are the ones the script sees.
int PhysicMaterial_Get_Custom_PropFrictionCombine(MonoObject* self)
{
    return Self<PhysicMaterial>(self).GetFrictionCombine();
}
void PhysicMaterial_Set_Custom_PropFrictionCombine(MonoObject* self, int value)
{
    Self<PhysicMaterial>(self).SetFrictionCombine(value);
}
int PhysicMaterial_Get_Custom_PropBounceCombine(MonoObject* self)
{
    return Self<PhysicMaterial>(self).GetBounceCombine();
}
void PhysicMaterial_Set_Custom_PropBounceCombine(MonoObject* self, int value)
{
    Self<PhysicMaterial>(self).SetBounceCombine(value);
}

// Names and functions are paired by position: entry 7 here, get_dynamicFriction2, belongs to entry
// 7 of the function table. Insert, remove or move a line in both tables together.
const char* const s_PhysicMaterialNames[] = {
    "OstraEngine.PhysicMaterial::Internal_CreateDynamicsMaterial",
    "OstraEngine.PhysicMaterial::get_dynamicFriction",
    "OstraEngine.PhysicMaterial::set_dynamicFriction",
    "OstraEngine.PhysicMaterial::get_staticFriction",
    "OstraEngine.PhysicMaterial::set_staticFriction",
    "OstraEngine.PhysicMaterial::get_bounciness",
    "OstraEngine.PhysicMaterial::set_bounciness",
    "OstraEngine.PhysicMaterial::get_dynamicFriction2",
    "OstraEngine.PhysicMaterial::set_dynamicFriction2",
    "OstraEngine.PhysicMaterial::get_staticFriction2",
    "OstraEngine.PhysicMaterial::set_staticFriction2",
    "OstraEngine.PhysicMaterial::get_frictionCombine",
    "OstraEngine.PhysicMaterial::set_frictionCombine",
    "OstraEngine.PhysicMaterial::get_bounceCombine",
    "OstraEngine.PhysicMaterial::set_bounceCombine",
    nullptr};
// The casts to const void* drop the signatures, so the compiler cannot notice a swapped pair or a
// wrong parameter list. Both tables hold 15 entries and end with a null at index 15.
const void* const s_PhysicMaterialFunctions[] = {
    (const void*)&PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial,
    (const void*)&PhysicMaterial_Get_Custom_PropDynamicFriction,
    (const void*)&PhysicMaterial_Set_Custom_PropDynamicFriction,
    (const void*)&PhysicMaterial_Get_Custom_PropStaticFriction,
    (const void*)&PhysicMaterial_Set_Custom_PropStaticFriction,
    (const void*)&PhysicMaterial_Get_Custom_PropBounciness,
    (const void*)&PhysicMaterial_Set_Custom_PropBounciness,
    (const void*)&PhysicMaterial_Get_Custom_PropDynamicFriction2,
    (const void*)&PhysicMaterial_Set_Custom_PropDynamicFriction2,
    (const void*)&PhysicMaterial_Get_Custom_PropStaticFriction2,
    (const void*)&PhysicMaterial_Set_Custom_PropStaticFriction2,
    (const void*)&PhysicMaterial_Get_Custom_PropFrictionCombine,
    (const void*)&PhysicMaterial_Set_Custom_PropFrictionCombine,
    (const void*)&PhysicMaterial_Get_Custom_PropBounceCombine,
    (const void*)&PhysicMaterial_Set_Custom_PropBounceCombine,
    nullptr};
} // namespace

DynamicsBindingSegment PhysicMaterialBindingSegment()
{
    // The macro supplies the return value, as the function has no other statement. Its names
    // argument must come first and its functions argument second.
    DYNAMICS_SEGMENT(s_PhysicMaterialNames, s_PhysicMaterialFunctions);
}
