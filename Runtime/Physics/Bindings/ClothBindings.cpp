// The cloth's script calls. Every handler resolves the cloth first (the empty NullReferenceException
// for a null or destroyed one), except the self-collision pair, which has no engine state, and the
// collider-array setters, which refuse a null array first. Getters read the stored settings; the
// two float flags count any value but 0 (NaN too) as on.
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Physics/Bindings/DynamicsBindingHelpers.h"
#include "Runtime/Physics/Bindings/DynamicsBindings.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsModule.h"

using namespace DynamicsBindings;
using Ostra::Cloth;

namespace
{
static_assert(sizeof(Cloth::ClothConstrainCoefficients) == 8, "a script skinning coefficient is 8 bytes");

// A script sphere pair: two object references.
struct ScriptSpherePair
{
    MonoObject* first;
    MonoObject* second;
};

// The engine object of a script object, null for null or destroyed ones.
template<class T>
T* ClothAlive(MonoObject* object)
{
    return object != nullptr ? ReadOnlyScriptingObjectOfType<T>(object).GetPtr() : nullptr;
}

MonoArray* ClothVectorsToManaged(const dynamic_array<Vector3f>& list)
{
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->vector3 == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(core->vector3, sizeof(Vector3f), list.size());
    if (!list.empty())
        std::memcpy(scripting_array_element_ptr(array, 0, sizeof(Vector3f)), list.data(), sizeof(Vector3f) * list.size());
    return array;
}

#define CLOTH_FLOAT(Name, Getter, Setter)                                       \
    float Cloth_Get_Custom_Prop##Name(MonoObject* self)                         \
    {                                                                           \
        return Self<Cloth>(self).Getter();                                      \
    }                                                                           \
    void Cloth_Set_Custom_Prop##Name(MonoObject* self, float value)             \
    {                                                                           \
        Self<Cloth>(self).Setter(value);                                        \
    }
#define CLOTH_BOOL(Name, Getter, Setter)                                        \
    ScriptBool Cloth_Get_Custom_Prop##Name(MonoObject* self)                    \
    {                                                                           \
        return Self<Cloth>(self).Getter() ? 1 : 0;                              \
    }                                                                           \
    void Cloth_Set_Custom_Prop##Name(MonoObject* self, ScriptBool value)        \
    {                                                                           \
        Self<Cloth>(self).Setter(ToBool(value));                                \
    }
#define CLOTH_VECTOR(Name, Getter, Setter)                                                  \
    void Cloth_CUSTOM_INTERNAL_get_##Name(MonoObject* self, Vector3f* value)                \
    {                                                                                       \
        *value = Self<Cloth>(self).Getter();                                                \
    }                                                                                       \
    void Cloth_CUSTOM_INTERNAL_set_##Name(MonoObject* self, const Vector3f* value)          \
    {                                                                                       \
        Self<Cloth>(self).Setter(*value);                                                   \
    }

CLOTH_FLOAT(SleepThreshold, GetSleepThreshold, SetSleepThreshold)
CLOTH_FLOAT(BendingStiffness, GetBendingStiffness, SetBendingStiffness)
CLOTH_FLOAT(StretchingStiffness, GetStretchingStiffness, SetStretchingStiffness)
CLOTH_FLOAT(Damping, GetDamping, SetDamping)
CLOTH_VECTOR(externalAcceleration, GetExternalAcceleration, SetExternalAcceleration)
CLOTH_VECTOR(randomAcceleration, GetRandomAcceleration, SetRandomAcceleration)
CLOTH_BOOL(UseGravity, GetUseGravity, SetUseGravity)
CLOTH_BOOL(Enabled, GetEnabled, SetEnabled)
CLOTH_FLOAT(Friction, GetFriction, SetFriction)
CLOTH_FLOAT(CollisionMassScale, GetCollisionMassScale, SetCollisionMassScale)
CLOTH_BOOL(EnableContinuousCollision, GetUseContinuousCollision, SetUseContinuousCollision)
CLOTH_BOOL(EnableTethers, GetUseTethers, SetUseTethers)
CLOTH_FLOAT(WorldVelocityScale, GetWorldVelocityScale, SetWorldVelocityScale)
CLOTH_FLOAT(WorldAccelerationScale, GetWorldAccelerationScale, SetWorldAccelerationScale)
CLOTH_FLOAT(ClothSolverFrequency, GetSolverFrequency, SetSolverFrequency)

ScriptBool Cloth_Get_Custom_PropSelfCollision(MonoObject*)
{
    return 0;
}
void Cloth_Set_Custom_PropSelfCollision(MonoObject*, ScriptBool)
{
}
MonoArray* Cloth_Get_Custom_PropVertices(MonoObject* self)
{
    return ClothVectorsToManaged(Self<Cloth>(self).GetParticlePositions());
}
MonoArray* Cloth_Get_Custom_PropNormals(MonoObject* self)
{
    return ClothVectorsToManaged(Self<Cloth>(self).GetParticleNormals());
}
float Cloth_Get_Custom_PropUseContinuousCollision(MonoObject* self)
{
    return Self<Cloth>(self).GetUseContinuousCollision() ? 1.0f : 0.0f;
}
void Cloth_Set_Custom_PropUseContinuousCollision(MonoObject* self, float value)
{
    Self<Cloth>(self).SetUseContinuousCollision(value != 0);
}
float Cloth_Get_Custom_PropUseVirtualParticles(MonoObject* self)
{
    return Self<Cloth>(self).GetUseVirtualParticles() ? 1.0f : 0.0f;
}
void Cloth_Set_Custom_PropUseVirtualParticles(MonoObject* self, float value)
{
    Self<Cloth>(self).SetUseVirtualParticles(value != 0);
}
void Cloth_CUSTOM_INTERNAL_CALL_ClearTransformMotion(MonoObject* self)
{
    Self<Cloth>(self).ClearTransformMotion();
}
void Cloth_CUSTOM_SetEnabledFading(MonoObject* self, ScriptBool enabled, float interpolationTime)
{
    Self<Cloth>(self).SetEnabledFading(ToBool(enabled), interpolationTime);
}

MonoArray* Cloth_Get_Custom_PropCoefficients(MonoObject* self)
{
    Cloth& cloth = Self<Cloth>(self);
    MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, "OstraEngine", "ClothSkinningCoefficient");
    if (klass == nullptr)
        return nullptr;
    const dynamic_array<Cloth::ClothConstrainCoefficients>& list = cloth.GetCoefficients();
    MonoArray* array = scripting_array_new(klass, sizeof(Cloth::ClothConstrainCoefficients), list.size());
    if (!list.empty())
        std::memcpy(scripting_array_element_ptr(array, 0, sizeof(Cloth::ClothConstrainCoefficients)), list.data(),
                    sizeof(Cloth::ClothConstrainCoefficients) * list.size());
    return array;
}
void Cloth_Set_Custom_PropCoefficients(MonoObject* self, MonoArray* value)
{
    Cloth& cloth = Self<Cloth>(self);
    const size_t length = value != nullptr ? scripting_array_length_safe(value) : 0;
    if (length != cloth.GetCoefficients().size())
    {
        DebugStringToFile("Number of coefficients must match number of vertices!", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    if (length == 0)
        return;
    // The script elements are copied out first: the cloth reads its own array.
    std::vector<Cloth::ClothConstrainCoefficients> copy(length);
    std::memcpy(copy.data(), scripting_array_element_ptr(value, 0, sizeof(Cloth::ClothConstrainCoefficients)),
                sizeof(Cloth::ClothConstrainCoefficients) * length);
    cloth.SetCoefficients(copy.data());
}

MonoArray* Cloth_Get_Custom_PropCapsuleColliders(MonoObject* self)
{
    Cloth& cloth = Self<Cloth>(self);
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->ClassIDToScriptingClass(CapsuleCollider::GetClassIDStatic()) : nullptr;
    if (klass == nullptr)
        return nullptr;
    // The colliders are resolved before any script object is made (which may run code).
    std::vector<CapsuleCollider*> colliders;
    for (PPtr<CapsuleCollider>& c : cloth.GetCapsuleColliders())
        colliders.push_back(c);
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), colliders.size());
    for (size_t i = 0; i < colliders.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, Scripting::ScriptingWrapperFor(colliders[i]));
    return array;
}
void Cloth_Set_Custom_PropCapsuleColliders(MonoObject* self, MonoArray* value)
{
    if (value == nullptr)
        Scripting::RaiseNullException("capsuleColliders array is null");
    Cloth& cloth = Self<Cloth>(self);
    const size_t length = scripting_array_length_safe(value);
    std::vector<PPtr<CapsuleCollider> > list(length);
    for (size_t i = 0; i < length; ++i)
        list[i] = PPtr<CapsuleCollider>(ClothAlive<CapsuleCollider>(Scripting::GetScriptingArrayObjectElementNoRefImpl(value, i)));
    cloth.GetCapsuleColliders() = list;
    cloth.SetupColliders();
}

MonoArray* Cloth_Get_Custom_PropSphereColliders(MonoObject* self)
{
    Cloth& cloth = Self<Cloth>(self);
    const PhysicsScriptingClasses* classes = GetPhysicsScriptingClasses();
    MonoClass* klass = classes != nullptr ? static_cast<MonoClass*>(classes->clothSphereColliderPair) : nullptr;
    if (klass == nullptr || scripting_class_array_element_size(klass) != int(sizeof(ScriptSpherePair)))
        return nullptr;
    std::vector<std::pair<SphereCollider*, SphereCollider*> > pairs;
    for (Cloth::SpherePair& p : cloth.GetSphereColliders())
        pairs.push_back(std::make_pair((SphereCollider*)p.first, (SphereCollider*)p.second));
    MonoArray* array = scripting_array_new(klass, sizeof(ScriptSpherePair), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        ScriptSpherePair record;
        record.first = Scripting::ScriptingWrapperFor(pairs[i].first);
        record.second = Scripting::ScriptingWrapperFor(pairs[i].second);
        mono_gc_wbarrier_value_copy(scripting_array_element_ptr(array, i, sizeof(ScriptSpherePair)), &record, 1, klass);
    }
    return array;
}
void Cloth_Set_Custom_PropSphereColliders(MonoObject* self, MonoArray* value)
{
    if (value == nullptr)
        Scripting::RaiseNullException("sphereColliders array is null");
    Cloth& cloth = Self<Cloth>(self);
    const size_t length = scripting_array_length_safe(value);
    std::vector<Cloth::SpherePair> list(length);
    for (size_t i = 0; i < length; ++i)
    {
        ScriptSpherePair record;
        std::memcpy(&record, scripting_array_element_ptr(value, i, sizeof(ScriptSpherePair)), sizeof(record));
        list[i] = Cloth::SpherePair(PPtr<SphereCollider>(ClothAlive<SphereCollider>(record.first)), PPtr<SphereCollider>(ClothAlive<SphereCollider>(record.second)));
    }
    cloth.GetSphereColliders() = list;
    cloth.SetupColliders();
}

const char* const s_ClothNames[] = {
    "OstraEngine.Cloth::get_sleepThreshold",
    "OstraEngine.Cloth::set_sleepThreshold",
    "OstraEngine.Cloth::get_bendingStiffness",
    "OstraEngine.Cloth::set_bendingStiffness",
    "OstraEngine.Cloth::get_stretchingStiffness",
    "OstraEngine.Cloth::set_stretchingStiffness",
    "OstraEngine.Cloth::get_damping",
    "OstraEngine.Cloth::set_damping",
    "OstraEngine.Cloth::INTERNAL_get_externalAcceleration",
    "OstraEngine.Cloth::INTERNAL_set_externalAcceleration",
    "OstraEngine.Cloth::INTERNAL_get_randomAcceleration",
    "OstraEngine.Cloth::INTERNAL_set_randomAcceleration",
    "OstraEngine.Cloth::get_useGravity",
    "OstraEngine.Cloth::set_useGravity",
    "OstraEngine.Cloth::get_selfCollision",
    "OstraEngine.Cloth::set_selfCollision",
    "OstraEngine.Cloth::get_enabled",
    "OstraEngine.Cloth::set_enabled",
    "OstraEngine.Cloth::get_vertices",
    "OstraEngine.Cloth::get_normals",
    "OstraEngine.Cloth::get_friction",
    "OstraEngine.Cloth::set_friction",
    "OstraEngine.Cloth::get_collisionMassScale",
    "OstraEngine.Cloth::set_collisionMassScale",
    "OstraEngine.Cloth::get_useContinuousCollision",
    "OstraEngine.Cloth::set_useContinuousCollision",
    "OstraEngine.Cloth::get_enableContinuousCollision",
    "OstraEngine.Cloth::set_enableContinuousCollision",
    "OstraEngine.Cloth::get_useVirtualParticles",
    "OstraEngine.Cloth::set_useVirtualParticles",
    "OstraEngine.Cloth::INTERNAL_CALL_ClearTransformMotion",
    "OstraEngine.Cloth::get_enableTethers",
    "OstraEngine.Cloth::set_enableTethers",
    "OstraEngine.Cloth::get_coefficients",
    "OstraEngine.Cloth::set_coefficients",
    "OstraEngine.Cloth::get_worldVelocityScale",
    "OstraEngine.Cloth::set_worldVelocityScale",
    "OstraEngine.Cloth::get_worldAccelerationScale",
    "OstraEngine.Cloth::set_worldAccelerationScale",
    "OstraEngine.Cloth::SetEnabledFading",
    "OstraEngine.Cloth::get_clothSolverFrequency",
    "OstraEngine.Cloth::set_clothSolverFrequency",
    "OstraEngine.Cloth::get_capsuleColliders",
    "OstraEngine.Cloth::set_capsuleColliders",
    "OstraEngine.Cloth::get_sphereColliders",
    "OstraEngine.Cloth::set_sphereColliders",
    nullptr};
const void* const s_ClothFunctions[] = {
    (const void*)&Cloth_Get_Custom_PropSleepThreshold,
    (const void*)&Cloth_Set_Custom_PropSleepThreshold,
    (const void*)&Cloth_Get_Custom_PropBendingStiffness,
    (const void*)&Cloth_Set_Custom_PropBendingStiffness,
    (const void*)&Cloth_Get_Custom_PropStretchingStiffness,
    (const void*)&Cloth_Set_Custom_PropStretchingStiffness,
    (const void*)&Cloth_Get_Custom_PropDamping,
    (const void*)&Cloth_Set_Custom_PropDamping,
    (const void*)&Cloth_CUSTOM_INTERNAL_get_externalAcceleration,
    (const void*)&Cloth_CUSTOM_INTERNAL_set_externalAcceleration,
    (const void*)&Cloth_CUSTOM_INTERNAL_get_randomAcceleration,
    (const void*)&Cloth_CUSTOM_INTERNAL_set_randomAcceleration,
    (const void*)&Cloth_Get_Custom_PropUseGravity,
    (const void*)&Cloth_Set_Custom_PropUseGravity,
    (const void*)&Cloth_Get_Custom_PropSelfCollision,
    (const void*)&Cloth_Set_Custom_PropSelfCollision,
    (const void*)&Cloth_Get_Custom_PropEnabled,
    (const void*)&Cloth_Set_Custom_PropEnabled,
    (const void*)&Cloth_Get_Custom_PropVertices,
    (const void*)&Cloth_Get_Custom_PropNormals,
    (const void*)&Cloth_Get_Custom_PropFriction,
    (const void*)&Cloth_Set_Custom_PropFriction,
    (const void*)&Cloth_Get_Custom_PropCollisionMassScale,
    (const void*)&Cloth_Set_Custom_PropCollisionMassScale,
    (const void*)&Cloth_Get_Custom_PropUseContinuousCollision,
    (const void*)&Cloth_Set_Custom_PropUseContinuousCollision,
    (const void*)&Cloth_Get_Custom_PropEnableContinuousCollision,
    (const void*)&Cloth_Set_Custom_PropEnableContinuousCollision,
    (const void*)&Cloth_Get_Custom_PropUseVirtualParticles,
    (const void*)&Cloth_Set_Custom_PropUseVirtualParticles,
    (const void*)&Cloth_CUSTOM_INTERNAL_CALL_ClearTransformMotion,
    (const void*)&Cloth_Get_Custom_PropEnableTethers,
    (const void*)&Cloth_Set_Custom_PropEnableTethers,
    (const void*)&Cloth_Get_Custom_PropCoefficients,
    (const void*)&Cloth_Set_Custom_PropCoefficients,
    (const void*)&Cloth_Get_Custom_PropWorldVelocityScale,
    (const void*)&Cloth_Set_Custom_PropWorldVelocityScale,
    (const void*)&Cloth_Get_Custom_PropWorldAccelerationScale,
    (const void*)&Cloth_Set_Custom_PropWorldAccelerationScale,
    (const void*)&Cloth_CUSTOM_SetEnabledFading,
    (const void*)&Cloth_Get_Custom_PropClothSolverFrequency,
    (const void*)&Cloth_Set_Custom_PropClothSolverFrequency,
    (const void*)&Cloth_Get_Custom_PropCapsuleColliders,
    (const void*)&Cloth_Set_Custom_PropCapsuleColliders,
    (const void*)&Cloth_Get_Custom_PropSphereColliders,
    (const void*)&Cloth_Set_Custom_PropSphereColliders,
    nullptr};
} // namespace

DynamicsBindingSegment ClothBindingSegment()
{
    DYNAMICS_SEGMENT(s_ClothNames, s_ClothFunctions);
}
