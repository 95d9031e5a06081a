// The scene queries of the Physics class. Casts whose direction is not longer than 1e-5 (or NaN)
// report no hit without querying. Results reach script arrays only through the runtime's stores:
// queries run into native scratch lists first, so no raw collider address ever sits in a script
// array while script objects are being made (which may collect).
#include "Runtime/Physics/Bindings/DynamicsQueryBindings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"

namespace DynamicsBindings
{
namespace
{
// The handlers below share one path: check the direction, find the manager, query into native
// memory, then build script records. The size is checked in two steps: here the script record
// against the engine's at build time, and in HitClass the runtime's element size against the
// script record.
static_assert(sizeof(ScriptRaycastHit) == sizeof(RaycastHit), "a script hit has the engine hit's layout");

// Scripts send the trigger option as a plain int. The cast changes the type alone, so the query
// sees the number that was sent.
QueryTriggerInteraction Qti(int value)
{
    return QueryTriggerInteraction(value);
}

// The unit direction of a cast; false when the direction is too short to give one.
bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    // The length is computed once and used for both the test and the division. A direction of (0,
    // 0, 2) has length 2 and gives (0, 0, 1).
    const float length = Magnitude(direction);
    // Written as a negated "greater than" so that NaN fails too: every comparison with NaN is
    // false, whereas "length <= epsilon" would let it through to the division.
    if (!(length > Vector3f::epsilon))
        return false;
    // Set on success only; after a false return the caller's vector has not been written and must
    // not be used.
    unit = direction / length;
    return true;
}

// The same limit as UnitDirection, without producing a unit vector, for the two sweeps that pass
// the script's direction on unchanged. NaN compares false here and is refused as well.
bool LongEnough(const Vector3f& direction)
{
    return Magnitude(direction) > Vector3f::epsilon;
}

// The script class of hits when its elements have the engine's layout.
MonoClass* HitClass()
{
    // The class table itself may be absent, so it is tested before its raycastHit entry is read.
    const PhysicsScriptingClasses* classes = GetPhysicsScriptingClasses();
    MonoClass* klass = classes != nullptr ? static_cast<MonoClass*>(classes->raycastHit) : nullptr;
    // Elements are addressed with a stride of sizeof(ScriptRaycastHit). If the runtime's element
    // size differed, the second and later records would land at wrong offsets, so a mismatch
    // counts as having no class at all.
    if (klass == nullptr || scripting_class_array_element_size(klass) != int(sizeof(ScriptRaycastHit)))
        return nullptr;
    return klass;
}

// Looks the script class up by the engine's class ID. Without a manager the result is null, and
// CollidersToManaged then returns null instead of an array.
MonoClass* ColliderClass()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->ClassIDToScriptingClass(Collider::GetClassIDStatic()) : nullptr;
}

// Scratch lists reused from call to call (released with the module): the non-allocating forms make
// no list of their own.
std::vector<RaycastHit>& HitScratch()
{
    // Built on first use and shared by every non-allocating cast, so its contents last only until
    // the next such cast.
    static std::vector<RaycastHit> hits;
    return hits;
}
std::vector<Collider*>& ColliderScratch()
{
    // Kept apart from the hit list: the overlap queries return bare collider pointers, not hit
    // records.
    static std::vector<Collider*> colliders;
    return colliders;
}

// A null array counts as length 0, which lets callers handle "no array" and "empty array" with a
// single test.
size_t Capacity(MonoArray* results)
{
    return results != nullptr ? scripting_array_length_safe(results) : 0;
}

// Stores the first n hits of the scratch list into the script array, each with its collider's
// script object.
int StoreHits(MonoArray* results, const std::vector<RaycastHit>& hits, int n)
{
    MonoClass* klass = HitClass();
    if (klass == nullptr || results == nullptr)
        return 0;
    // Limits the count to the list, to the array and to zero from below. With n = 5, a list of 8
    // and an array of 3, three hits are stored; a negative n stores none.
    n = std::max(0, std::min(n, int(std::min(hits.size(), Capacity(results)))));
    for (int i = 0; i < n; ++i)
    {
        // Each record is completed on the stack and then copied into the array in one step.
        ScriptRaycastHit record;
        // The script object is made before the element's address is taken on the next line, so no
        // pointer into the array is held while an allocation may run the collector.
        StoreHit(hits[size_t(i)], Scripting::ScriptingWrapperFor(hits[size_t(i)].collider), &record);
        // The copy is given the class so that the collector learns of the reference inside the
        // struct; a plain memory copy would not tell it.
        mono_gc_wbarrier_value_copy(scripting_array_element_ptr(results, size_t(i), sizeof(ScriptRaycastHit)), &record, 1, klass);
    }
    // The number actually stored. Elements from this index on keep what the script had in them.
    return n;
}

// The collider counterpart of StoreHits. The elements are plain references, so the runtime's
// element store replaces the struct copy and no hit class is needed.
int StoreColliders(MonoArray* results, const std::vector<Collider*>& colliders, int n)
{
    if (results == nullptr)
        return 0;
    // Same limits as for hits: never past the list or the array, and never below zero.
    n = std::max(0, std::min(n, int(std::min(colliders.size(), Capacity(results)))));
    for (int i = 0; i < n; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(results, size_t(i), Scripting::ScriptingWrapperFor(colliders[size_t(i)]));
    return n;
}

// A new script array of colliders; the list is copied first, as making script objects may run
// code that queries again.
MonoArray* CollidersToManaged(const std::vector<Collider*>& found)
{
    MonoClass* klass = ColliderClass();
    if (klass == nullptr)
        return nullptr;
    std::vector<Collider*> colliders(found);
    // Sized to the exact number found, so an empty list gives an array of length 0, not null.
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), colliders.size());
    for (size_t i = 0; i < colliders.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, Scripting::ScriptingWrapperFor(colliders[i]));
    return array;
}

// Copies the list for the same reason as the collider version: the pointer handed to the
// conversion has to stay valid while script objects are made.
MonoArray* HitsToManaged(const std::vector<RaycastHit>& hits)
{
    const std::vector<RaycastHit> copy(hits);
    return ConvertNativeRaycastHitsToManaged(copy.data(), copy.size());
}

// Grows the list but never shrinks it. Calls with capacities 4, 16 and 4 leave 16 elements, so
// entries beyond the query's count may be left from earlier calls, and the returned count decides
// what is read.
std::vector<RaycastHit>& HitScratchOf(size_t capacity)
{
    std::vector<RaycastHit>& hits = HitScratch();
    if (hits.size() < capacity)
        hits.resize(capacity);
    return hits;
}

std::vector<Collider*>& ColliderScratchOf(size_t capacity)
{
    std::vector<Collider*>& colliders = ColliderScratch();
    // Uses resize, not reserve, because the query writes through data() and those elements must
    // exist.
    if (colliders.size() < capacity)
        colliders.resize(capacity);
    return colliders;
}

// Ends a single-hit cast: on a hit the record gets the collider's script object.
bool FinishSingleHit(bool found, const RaycastHit& native, ScriptRaycastHit* hit)
{
    // On a miss the script's record is not touched here; its collider was already cleared by the
    // handler.
    if (!found)
        return false;
    StoreHit(native, Scripting::ScriptingWrapperFor(native.collider), hit);
    return true;
}
} // namespace

MonoArray* ConvertNativeRaycastHitsToManaged(const RaycastHit* hits, size_t count)
{
    // Without a usable hit class the result is null, which differs from the zero-length array that
    // means "nothing hit".
    MonoClass* klass = HitClass();
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(klass, sizeof(ScriptRaycastHit), count);
    for (size_t i = 0; i < count; ++i)
    {
        ScriptRaycastHit record;
        // Same order as in StoreHits: script object first, element address afterwards.
        StoreHit(hits[i], Scripting::ScriptingWrapperFor(hits[i].collider), &record);
        mono_gc_wbarrier_value_copy(scripting_array_element_ptr(array, i, sizeof(ScriptRaycastHit)), &record, 1, klass);
    }
    return array;
}

void ReleaseQueryScratch()
{
    // Swapping with an empty temporary gives the memory back, which clear() need not do. The lists
    // stay usable: a later query grows them again from zero.
    std::vector<RaycastHit>().swap(HitScratch());
    std::vector<Collider*>().swap(ColliderScratch());
}

// Passing a null pointer is fine because a count of 0 never enters the conversion loop. The result
// is still null if the hit class is unavailable.
MonoArray* EmptyRaycastHitArray()
{
    return ConvertNativeRaycastHitsToManaged(nullptr, 0);
}

// The collider comes in as a ready script object, so this function allocates nothing and can be
// used on stack records and caller records alike.
void StoreHit(const RaycastHit& hit, MonoObject* collider, ScriptRaycastHit* out)
{
    out->point = hit.point;
    out->normal = hit.normal;
    out->triangleIndex = hit.triangleIndex;
    out->distance = hit.distance;
    out->barycentric = hit.barycentric;
    // The target may be inside a heap object, so the reference is stored through the barrier; the
    // plain numbers above need none.
    mono_gc_wbarrier_generic_store(&out->collider, collider);
}

// Resets the reference alone; point, normal, distance and the rest keep their earlier values.
void ClearHitCollider(ScriptRaycastHit* out)
{
    mono_gc_wbarrier_generic_store(&out->collider, nullptr);
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, ScriptRaycastHit* hit, float maxDistance,
                                                   int layerMask, int qti)
{
    // Done before any check, so each early return leaves a null collider and not one from a
    // previous cast.
    ClearHitCollider(hit);
    Vector3f unit;
    PhysicsManager* m = GetPhysicsManagerPtr();
    if (!UnitDirection(*direction, unit) || m == nullptr)
        return false;
    RaycastHit native;
    // The hit is bound by reference and the cast's result by value, so the cast has finished
    // writing the record before FinishSingleHit reads it.
    return FinishSingleHit(m->Raycast(Ray(*origin, unit), maxDistance, native, layerMask, Qti(qti)), native, hit);
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float maxDistance, int layerMask,
                                                       int qti)
{
    Vector3f unit;
    PhysicsManager* m = GetPhysicsManagerPtr();
    if (!UnitDirection(*direction, unit) || m == nullptr)
        return false;
    // Needs no hit record, so no script object is made for the answer.
    return m->RaycastTest(Ray(*origin, unit), maxDistance, layerMask, Qti(qti));
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float maxDistance, int layerMask, int qti)
{
    Vector3f unit;
    PhysicsManager* m = GetPhysicsManagerPtr();
    // A refused direction or a missing manager gives the script an empty array, so it can loop
    // over the result without a special case.
    if (!UnitDirection(*direction, unit) || m == nullptr)
        return EmptyRaycastHitArray();
    return HitsToManaged(m->RaycastAll(Ray(*origin, unit), maxDistance, layerMask, Qti(qti)));
}

int Physics_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(const Vector3f* origin, const Vector3f* direction, MonoArray* results, float maxDistance,
                                                 int layerMask, int qti)
{
    Vector3f unit;
    PhysicsManager* m = GetPhysicsManagerPtr();
    const size_t capacity = Capacity(results);
    // The hit class is checked before the query runs, since without it nothing could be stored.
    if (!UnitDirection(*direction, unit) || m == nullptr || capacity == 0 || HitClass() == nullptr)
        return 0;
    std::vector<RaycastHit>& hits = HitScratchOf(capacity);
    // The list has at least capacity elements at this point, so the limit passed to the query
    // matches memory that exists.
    const int n = m->RaycastNonAlloc(Ray(*origin, unit), hits.data(), int(capacity), maxDistance, layerMask, Qti(qti));
    return StoreHits(results, hits, n);
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2, float radius, const Vector3f* direction,
                                                       ScriptRaycastHit* hit, float maxDistance, int layerMask, int qti)
{
    ClearHitCollider(hit);
    Vector3f unit;
    PhysicsManager* m = GetPhysicsManagerPtr();
    if (!UnitDirection(*direction, unit) || m == nullptr)
        return false;
    RaycastHit native;
    // The unit vector goes to the sweep, so maxDistance is measured in world units whatever length
    // the script's direction had.
    return FinishSingleHit(m->CapsuleCast(*point1, *point2, radius, unit, maxDistance, native, layerMask, Qti(qti)), native, hit);
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_CapsuleCastAll(const Vector3f* point1, const Vector3f* point2, float radius, const Vector3f* direction,
                                                       float maxDistance, int layerMask, int qti)
{
    Vector3f unit;
    PhysicsManager* m = GetPhysicsManagerPtr();
    if (!UnitDirection(*direction, unit) || m == nullptr)
        return EmptyRaycastHitArray();
    return HitsToManaged(m->CapsuleCastAll(*point1, *point2, radius, unit, maxDistance, layerMask, Qti(qti)));
}

// The direction goes to the query as the script gave it.
int Physics_CUSTOM_INTERNAL_CALL_CapsuleCastNonAlloc(const Vector3f* point1, const Vector3f* point2, float radius, const Vector3f* direction,
                                                     MonoArray* results, float maxDistance, int layerMask, int qti)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    const size_t capacity = Capacity(results);
    // Makes the same four checks as RaycastNonAlloc, but with LongEnough, because no unit vector
    // is needed.
    if (!LongEnough(*direction) || m == nullptr || capacity == 0 || HitClass() == nullptr)
        return 0;
    std::vector<RaycastHit>& hits = HitScratchOf(capacity);
    const int n = m->CapsuleCastNonAlloc(*point1, *point2, radius, *direction, hits.data(), int(capacity), maxDistance, layerMask, Qti(qti));
    return StoreHits(results, hits, n);
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_BoxCast(const Vector3f* center, const Vector3f* halfExtents, const Quaternionf* orientation,
                                                   const Vector3f* direction, ScriptRaycastHit* hit, float maxDistance, int layerMask, int qti)
{
    ClearHitCollider(hit);
    Vector3f unit;
    PhysicsManager* m = GetPhysicsManagerPtr();
    if (!UnitDirection(*direction, unit) || m == nullptr)
        return false;
    RaycastHit native;
    // The engine call takes the direction before the orientation, while this handler receives them
    // the other way round. The parameter order of each box handler follows its script declaration
    // and differs among the three.
    return FinishSingleHit(m->BoxCast(*center, *halfExtents, unit, *orientation, maxDistance, native, layerMask, Qti(qti)), native, hit);
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_BoxCastAll(const Vector3f* center, const Vector3f* halfExtents, const Vector3f* direction,
                                                   const Quaternionf* orientation, float maxDistance, int layerMask, int qti)
{
    Vector3f unit;
    PhysicsManager* m = GetPhysicsManagerPtr();
    if (!UnitDirection(*direction, unit) || m == nullptr)
        return EmptyRaycastHitArray();
    // Here the script side already sends the direction first, unlike in the single-hit form.
    return HitsToManaged(m->BoxCastAll(*center, *halfExtents, unit, *orientation, maxDistance, layerMask, Qti(qti)));
}

int Physics_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc(const Vector3f* center, const Vector3f* halfExtents, const Vector3f* direction, MonoArray* results,
                                                 const Quaternionf* orientation, float maxDistance, int layerMask, int qti)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    const size_t capacity = Capacity(results);
    if (!LongEnough(*direction) || m == nullptr || capacity == 0 || HitClass() == nullptr)
        return 0;
    std::vector<RaycastHit>& hits = HitScratchOf(capacity);
    // The orientation follows the buffer and its capacity in this call, so its position differs
    // from both other box sweeps.
    const int n = m->BoxCastNonAlloc(*center, *halfExtents, *direction, hits.data(), int(capacity), *orientation, maxDistance, layerMask, Qti(qti));
    return StoreHits(results, hits, n);
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapSphere(const Vector3f* position, float radius, int layerMask, int qti)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    // Without a manager an empty list takes the query's place, and the script gets a zero-length
    // array.
    return CollidersToManaged(m != nullptr ? m->OverlapSphere(*position, radius, layerMask, Qti(qti)) : std::vector<Collider*>());
}

int Physics_CUSTOM_INTERNAL_CALL_OverlapSphereNonAlloc(const Vector3f* position, float radius, MonoArray* results, int layerMask, int qti)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    const size_t capacity = Capacity(results);
    if (m == nullptr || capacity == 0)
        return 0;
    std::vector<Collider*>& colliders = ColliderScratchOf(capacity);
    // The query runs while the arguments are being evaluated, so the list is filled before
    // StoreColliders reads it through its reference.
    return StoreColliders(results, colliders, m->OverlapSphereNonAlloc(*position, radius, colliders.data(), int(capacity), layerMask, Qti(qti)));
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapCapsule(const Vector3f* point0, const Vector3f* point1, float radius, int layerMask, int qti)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    return CollidersToManaged(m != nullptr ? m->OverlapCapsule(*point0, *point1, radius, layerMask, Qti(qti)) : std::vector<Collider*>());
}

int Physics_CUSTOM_INTERNAL_CALL_OverlapCapsuleNonAlloc(const Vector3f* point0, const Vector3f* point1, float radius, MonoArray* results,
                                                        int layerMask, int qti)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    const size_t capacity = Capacity(results);
    // Overlaps have no direction to refuse, so a missing manager or an array without room are the
    // only early exits.
    if (m == nullptr || capacity == 0)
        return 0;
    std::vector<Collider*>& colliders = ColliderScratchOf(capacity);
    return StoreColliders(results, colliders,
                          m->OverlapCapsuleNonAlloc(*point0, *point1, radius, colliders.data(), int(capacity), layerMask, Qti(qti)));
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapBox(const Vector3f* center, const Vector3f* halfExtents, const Quaternionf* orientation,
                                                   int layerMask, int qti)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    // The list is turned into script objects only after the query has returned.
    return CollidersToManaged(m != nullptr ? m->OverlapBox(*center, *halfExtents, *orientation, layerMask, Qti(qti)) : std::vector<Collider*>());
}

int Physics_CUSTOM_INTERNAL_CALL_OverlapBoxNonAlloc(const Vector3f* center, const Vector3f* halfExtents, MonoArray* results,
                                                    const Quaternionf* orientation, int layerMask, int qti)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    const size_t capacity = Capacity(results);
    if (m == nullptr || capacity == 0)
        return 0;
    std::vector<Collider*>& colliders = ColliderScratchOf(capacity);
    // A script array of 3 lets the query report at most 3 colliders, and the returned number tells
    // the script how many elements to read.
    return StoreColliders(results, colliders,
                          m->OverlapBoxNonAlloc(*center, *halfExtents, *orientation, colliders.data(), int(capacity), layerMask, Qti(qti)));
}

bool Physics_CUSTOM_INTERNAL_CALL_CheckSphere(const Vector3f* position, float radius, int layerMask, int qti)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    // The null test comes first and short-circuits, so a missing manager reads as "nothing there".
    return m != nullptr && m->SphereTest(*position, radius, layerMask, Qti(qti));
}

bool Physics_CUSTOM_INTERNAL_CALL_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius, int layerMask, int qti)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    return m != nullptr && m->CapsuleTest(*start, *end, radius, layerMask, Qti(qti));
}

bool Physics_CUSTOM_INTERNAL_CALL_CheckBox(const Vector3f* center, const Vector3f* halfExtents, const Quaternionf* orientation, int layerMask,
                                           int qti)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    // The answer is a bare bool, so neither the scratch lists nor any script object is involved.
    return m != nullptr && m->BoxTest(*center, *halfExtents, *orientation, layerMask, Qti(qti));
}
} // namespace DynamicsBindings
