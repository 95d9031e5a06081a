/*
 * Connects the 3D physics code to the rest of the engine through one IPhysics object and a table
 * of start-up callbacks. InstallPhysicsModule hands over the callbacks; InitializePhysicsModule
 * creates the forwarding object and publishes it, and CleanupPhysicsModule withdraws it before
 * deleting it. Apart from that, a table of script classes is built on first demand, and
 * ConvertContactToMono uses it to turn a native collision record into a script Collision seen from
 * one of its two sides. The table and the forwarding object both hang on file-level pointers that
 * are null while nothing is built.
 */
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsModule.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Modules/PhysicsModuleRegistration.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Physics/Bindings/DynamicsBindings.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
const char* const kEngineAssembly = "OstraEngine.dll";
PhysicsScriptingClasses* gPhysicsScriptingClasses = nullptr;

// The old table is deleted before the new one is built, so a pointer got earlier from
// GetPhysicsScriptingClasses dangles after a refill or a clear. Fetch the table again at each use
// rather than keeping it.
void FillPhysicsScriptingClassTable()
{
    delete gPhysicsScriptingClasses;
    // The empty parentheses zero the table, so an entry that has not been looked up yet reads as
    // null.
    gPhysicsScriptingClasses = new PhysicsScriptingClasses();
    PhysicsScriptingClasses& t = *gPhysicsScriptingClasses;
    t.clothSphereColliderPair = OptionalType(kEngineAssembly, "OstraEngine", "ClothSphereColliderPair");
    t.collision = RequireType(kEngineAssembly, "OstraEngine", "Collision");
    t.contactPoint = OptionalType(kEngineAssembly, "OstraEngine", "ContactPoint");
    t.controllerColliderHit = OptionalType(kEngineAssembly, "OstraEngine", "ControllerColliderHit");
    t.raycastHit = OptionalType(kEngineAssembly, "OstraEngine", "RaycastHit");
}

// The runtime refills only a table that is in use; the next lookup builds a cleared one.
void RefillPhysicsScriptingClassTable()
{
    if (gPhysicsScriptingClasses != nullptr)
        FillPhysicsScriptingClassTable();
}

void ClearPhysicsScriptingClassTable()
{
    delete gPhysicsScriptingClasses;
    gPhysicsScriptingClasses = nullptr;
}

// The 36 bytes of a script contact point.
struct ScriptContactPoint
{
    // The struct is copied as raw bytes into the elements of a script array, so the order and size
    // of its fields must match the script side: 12 + 12 + 4 + 4 + 4 = 36 bytes, with no padding.
    Vector3f point;
    Vector3f normal;
    int32_t thisCollider;
    int32_t otherCollider;
    float separation;
};
static_assert(sizeof(ScriptContactPoint) == 36, "a script contact point is 36 bytes");

// Mono wants the address of the data for a value-type field, but the object pointer itself for a
// reference field. That is why ConvertContactToMono passes &impulse yet plain scriptBody. A field
// name the class lacks is skipped silently.
void SetField(MonoObject* object, MonoClass* klass, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, value);
}

// An ID of 0 stands for no collider in the script contact point.
int InstanceIDOf(const Collider* c)
{
    return c != nullptr ? c->GetInstanceID() : 0;
}

// Forwards to the components, the mesh cooking, the cloths and the kit's height fields.
class PhysicsModule : public IPhysics
{
public:
    void SetRigidBodyState(Rigidbody& body, const RigidBodyState& state) override
    {
        body.SetPosition(state.position);
        body.SetRotation(state.rotation);
        body.SetVelocity(state.velocity);
        body.SetAngularVelocity(state.angularVelocity);
    }
    void GetRigidBodyState(const Rigidbody& body, RigidBodyState* state) override
    {
        if (state == nullptr)
            return;
        state->position = body.GetPosition();
        state->rotation = body.GetRotation();
        state->velocity = body.GetVelocity();
        state->angularVelocity = body.GetAngularVelocity();
    }
    Vector3f GetRigidBodyVelocity(const Rigidbody& body) override { return body.GetVelocity(); }
    Vector3f GetGravity() const override
    {
        PhysicsManager* m = GetPhysicsManagerPtr();
        // Without a manager callers still get a downward default along Y instead of zero gravity.
        return m != nullptr ? m->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    }
    void CapsuleColliderSetHeight(CapsuleCollider& capsule, float height) override { capsule.SetHeight(height); }
    // The leading :: selects the free function; without it the name would resolve to this member,
    // which would call itself without end.
    MonoObject* ConvertContactToMono(Collision* collision) override { return ::ConvertContactToMono(collision); }
    int GetColliderMaterialInstanceID(Collider& collider) override { return collider.GetMaterial().GetInstanceID(); }
    int GetColliderSharedMeshInstanceID(MeshCollider& collider) override { return collider.GetSharedMesh().GetInstanceID(); }
    void* CreateNxMeshFromOstraMesh(Mesh* mesh, bool convex, const Matrix4x4f& transform, int transformType) override
    {
        return CreatePxMeshFromOstraMesh(mesh, convex, transform, transformType);
    }
    // bytes is a dynamic_array<uint8_t>.
    bool BakeNxMeshStreamFromOstraMesh(Mesh* mesh, bool convex, bool otherByteOrder, void* bytes) override
    {
        if (bytes == nullptr)
            return false;
        dynamic_array<uint8_t>& out = *static_cast<dynamic_array<uint8_t>*>(bytes);
        BakePxMeshStreamFromOstraMesh(mesh, convex, otherByteOrder, out);
        // The bake call's outcome is read from the array: no bytes in it counts as failure.
        return !out.empty();
    }
    // cloth is the renderer's Ostra::Cloth.
    void SetUpSkinnedBuffersOnSkinnedCloth(void* cloth, void* positions, void* normals, void* tangents, unsigned int stride, bool readBack) override
    {
        if (cloth == nullptr)
            return;
        Ostra::Cloth& c = *static_cast<Ostra::Cloth*>(cloth);
        c.SetUpSkinnedBuffers(positions, normals, tangents, stride);
        if (readBack)
            c.ReadBackSkinnedBuffers();
    }
    bool GetClothWorldBounds(void* cloth, Vector3f* centre, Vector3f* extent) override
    {
        const Ostra::Cloth* c = static_cast<const Ostra::Cloth*>(cloth);
        // When this returns false neither output has been written, so the caller must not read
        // centre or extent.
        if (c == nullptr || c->GetClothActor() == nullptr || centre == nullptr || extent == nullptr)
            return false;
        *centre = c->GetBounds().GetCenter();
        *extent = c->GetBounds().GetExtent();
        return true;
    }
    void ReleaseHeightField(void* field) override
    {
        // A void pointer carries no type, so field must have been a PxHeightField pointer when it
        // was converted, as the result of CreateNxHeightField is. The mesh releases below depend
        // on their exact types in the same way.
        if (field != nullptr)
            static_cast<physx::PxHeightField*>(field)->release();
    }
    // desc is a physx::PxHeightFieldDesc; null without the SDK or for a description the kit refuses.
    void* CreateNxHeightField(void* desc) override
    {
        physx::PxPhysics* sdk = GetDynamicsSDK();
        if (desc == nullptr || sdk == nullptr)
            return nullptr;
        return sdk->createHeightField(*static_cast<const physx::PxHeightFieldDesc*>(desc));
    }
    void ReleaseNxTriangleMesh(void* mesh) override
    {
        if (mesh != nullptr)
            static_cast<physx::PxTriangleMesh*>(mesh)->release();
    }
    void ReleaseNxConvexMesh(void* mesh) override
    {
        if (mesh != nullptr)
            static_cast<physx::PxConvexMesh*>(mesh)->release();
    }
    void* CreateNxMeshFromNxStream(bool convex, const uint8_t* data, size_t size) override { return CreatePxMeshFromCookedBytes(convex, data, size); }
};

PhysicsModule* s_PhysicsModule = nullptr;

void ExportPhysicsInternalCalls()
{
    ExportDynamicsBindings();
}
} // namespace

// Returns the existing table, or builds it once Mono is running. Before that the answer is null
// and nothing is remembered, so a later call tries again.
const PhysicsScriptingClasses* GetPhysicsScriptingClasses()
{
    if (gPhysicsScriptingClasses != nullptr)
        return gPhysicsScriptingClasses;
    if (!IsMonoRunning())
        return nullptr;
    FillPhysicsScriptingClassTable();
    // The runtime keeps the pair for good: handing it over again after each clear would list it twice.
    static bool s_Registered = false;
    if (!s_Registered)
        SetupModuleScriptingClasses(&RefillPhysicsScriptingClassTable, &ClearPhysicsScriptingClassTable);
    s_Registered = true;
    return gPhysicsScriptingClasses;
}

// With perspective 1 the receiver is side 1 and side 0 is the other party; with another value it
// is the reverse. The vectors follow: a stored relative velocity of (0, -3, 0) reaches side 1
// unchanged and side 0 as (0, 3, 0), whereas the contact normals are negated for side 1.
MonoObject* ConvertContactToMono(Collision* c)
{
    // A null record skips the class lookup and takes the same early return as a missing table.
    const PhysicsScriptingClasses* classes = c != nullptr ? GetPhysicsScriptingClasses() : nullptr;
    if (classes == nullptr || classes->collision == nullptr)
        return nullptr;
    MonoClass* collisionClass = static_cast<MonoClass*>(classes->collision);
    MonoDomain* domain = mono_domain_get();
    const bool second = c->perspective == 1;
    Rigidbody* body = second ? c->rigidbody0 : c->rigidbody1;
    Collider* collider = second ? c->collider0 : c->collider1;
    MonoObject* scriptBody = Scripting::ScriptingWrapperFor(body);
    MonoObject* scriptCollider = Scripting::ScriptingWrapperFor(collider);
    Vector3f relative = second ? c->relativeVelocity : -c->relativeVelocity;
    Vector3f impulse = c->impulse;
    // Stays null when the contact point class was not found; a record without contacts yields an
    // empty array instead.
    MonoArray* contacts = nullptr;
    if (classes->contactPoint != nullptr)
    {
        contacts = mono_array_new(domain, static_cast<MonoClass*>(classes->contactPoint), uintptr_t(c->contacts.size()));
        for (size_t i = 0; i < c->contacts.size(); ++i)
        {
            const ContactPoint& p = c->contacts[i];
            ScriptContactPoint s;
            s.point = p.point;
            s.normal = second ? -p.normal : p.normal;
            s.thisCollider = InstanceIDOf(second ? p.otherCollider : p.thisCollider);
            s.otherCollider = InstanceIDOf(second ? p.thisCollider : p.otherCollider);
            s.separation = p.separation;
            // A plain copy is enough because the element holds numbers and instance IDs. An object
            // reference in it would need the garbage collector's write barrier.
            std::memcpy(mono_array_addr_with_size(contacts, int(sizeof(ScriptContactPoint)), uintptr_t(i)), &s, sizeof(s));
        }
    }
    // Mono zeroes the new object but runs no constructor, so a field that SetField does not find
    // keeps its zero value.
    MonoObject* result = mono_object_new(domain, collisionClass);
    SetField(result, collisionClass, "m_Impulse", &impulse);
    SetField(result, collisionClass, "m_RelativeVelocity", &relative);
    SetField(result, collisionClass, "m_Rigidbody", scriptBody);
    SetField(result, collisionClass, "m_Collider", scriptCollider);
    SetField(result, collisionClass, "m_Contacts", contacts);
    return result;
}

void RegisterPhysicsClasses()
{
    RegisterClass_Rigidbody();
    RegisterClass_PhysicsManager();
    RegisterClass_Collider();
    RegisterClass_BoxCollider();
    RegisterClass_ConstantForce();
    RegisterClass_PhysicMaterial();
    RegisterClass_SphereCollider();
    RegisterClass_CapsuleCollider();
    RegisterClass_MeshCollider();
    RegisterClass_CharacterController();
    RegisterClass_WheelCollider();
    RegisterClass_Joint();
    RegisterClass_HingeJoint();
    RegisterClass_FixedJoint();
    RegisterClass_SpringJoint();
    RegisterClass_CharacterJoint();
    RegisterClass_ConfigurableJoint();
    RegisterClass_Cloth();
}

void InitializePhysicsModule()
{
    // A repeated call keeps the existing object, so it neither leaks one nor replaces the pointer
    // already published.
    if (s_PhysicsModule != nullptr)
        return;
    s_PhysicsModule = OSTRA_NEW(PhysicsModule, kMemPhysics)();
    SetIPhysics(s_PhysicsModule);
}

void CleanupPhysicsModule()
{
    DynamicsBindings::ReleaseQueryScratch();
    // The interface is withdrawn first, so it does not point at freed memory once the object is
    // deleted.
    SetIPhysics(nullptr);
    if (s_PhysicsModule != nullptr)
        OSTRA_DELETE(s_PhysicsModule, kMemPhysics);
    // Null makes a second clean-up skip the delete and lets InitializePhysicsModule build a fresh
    // object later.
    s_PhysicsModule = nullptr;
}

void InstallPhysicsModule()
{
    // Static because its address is handed over and must outlive this call. The entries are
    // matched by position and share one signature, so the compiler would not notice two of them
    // swapped.
    static const PhysicsModuleCallbacks callbacks = {&RegisterPhysicsClasses, &ExportPhysicsInternalCalls, &InitializePhysicsModule,
                                                     &CleanupPhysicsModule};
    SetPhysicsModuleCallbacks(&callbacks);
}
