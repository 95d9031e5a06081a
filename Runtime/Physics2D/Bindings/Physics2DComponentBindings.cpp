// The script calls of Rigidbody2D, the colliders, PhysicsMaterial2D and ConstantForce2D. Each resolves
// its component first (a null or destroyed one raises the empty NullReferenceException), except where
// an argument check comes first. Raising skips destructors, so nothing that owns memory is alive
// while a handler may still raise.
#include <cmath>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Physics2D/Bindings/Physics2DBindingSegments.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace Physics2DComponentCalls
{
using namespace Physics2DBindingSupport;

// Stamps out the getter and setter of a value that is passed and returned directly. Prop becomes
// part of both names: OSTRA_2D_PROP(Rigidbody2D, Mass, float, GetMass, SetMass) defines
// Rigidbody2D_Get_Custom_PropMass and Rigidbody2D_Set_Custom_PropMass, the names the call lists
// further down refer to. A pair defined here reaches scripts only once it has its lines in the
// list of its class.
#define OSTRA_2D_PROP(Class, Prop, Type, Getter, Setter)                                                            \
    Type Class##_Get_Custom_Prop##Prop(MonoObject* self) { return Self<Class>(self).Getter(); }                      \
    void Class##_Set_Custom_Prop##Prop(MonoObject* self, Type value) { Self<Class>(self).Setter(value); }
// Script booleans cross as MonoBoolean, an integer type, not as C++ bool. The getter hands out
// exactly 1 or 0 and the setter takes any non-zero value as true, so neither side depends on how
// the other stores true.
#define OSTRA_2D_BOOL_PROP(Class, Prop, Getter, Setter)                                                             \
    MonoBoolean Class##_Get_Custom_Prop##Prop(MonoObject* self) { return Self<Class>(self).Getter() ? 1 : 0; }       \
    void Class##_Set_Custom_Prop##Prop(MonoObject* self, MonoBoolean value) { Self<Class>(self).Setter(value != 0); }
// Structs such as Vector2f cross by pointer: the getter fills storage that the caller provides and
// the setter reads through a const pointer. Both pointers must be valid, and the handler does not
// keep them. If Self raises in the getter, the caller's struct has not been written. Name is the
// script property's own spelling, so position gives Rigidbody2D_CUSTOM_INTERNAL_get_position,
// while Prop in the two macros above starts with a capital.
#define OSTRA_2D_STRUCT_PROP(Class, Name, Type, Getter, Setter)                                                     \
    void Class##_CUSTOM_INTERNAL_get_##Name(MonoObject* self, Type* value) { *value = Self<Class>(self).Getter(); }  \
    void Class##_CUSTOM_INTERNAL_set_##Name(MonoObject* self, const Type* value) { Self<Class>(self).Setter(*value); }

// Rigidbody2D.
OSTRA_2D_STRUCT_PROP(Rigidbody2D, position, Vector2f, GetPosition, SetPosition)
OSTRA_2D_PROP(Rigidbody2D, Rotation, float, GetRotation, SetRotation)
void Rigidbody2D_CUSTOM_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector2f* position)
{
    Self<Rigidbody2D>(self).MovePosition(*position);
}
void Rigidbody2D_CUSTOM_INTERNAL_CALL_MoveRotation(MonoObject* self, float angle)
{
    Self<Rigidbody2D>(self).MoveRotation(angle);
}
OSTRA_2D_STRUCT_PROP(Rigidbody2D, velocity, Vector2f, GetVelocity, SetVelocity)
OSTRA_2D_PROP(Rigidbody2D, AngularVelocity, float, GetAngularVelocity, SetAngularVelocity)
OSTRA_2D_BOOL_PROP(Rigidbody2D, UseAutoMass, GetUseAutoMass, SetUseAutoMass)
OSTRA_2D_PROP(Rigidbody2D, Mass, float, GetMass, SetMass)
OSTRA_2D_STRUCT_PROP(Rigidbody2D, centerOfMass, Vector2f, GetCenterOfMass, SetCenterOfMass)
void Rigidbody2D_CUSTOM_INTERNAL_get_worldCenterOfMass(MonoObject* self, Vector2f* value)
{
    *value = Self<Rigidbody2D>(self).GetWorldCenterOfMass();
}
OSTRA_2D_PROP(Rigidbody2D, Inertia, float, GetInertia, SetInertia)
OSTRA_2D_PROP(Rigidbody2D, Drag, float, GetDrag, SetDrag)
OSTRA_2D_PROP(Rigidbody2D, AngularDrag, float, GetAngularDrag, SetAngularDrag)
OSTRA_2D_PROP(Rigidbody2D, GravityScale, float, GetGravityScale, SetGravityScale)
OSTRA_2D_BOOL_PROP(Rigidbody2D, IsKinematic, GetIsKinematic, SetIsKinematic)
// Both read the rotation bit of the constraints.
bool FrozenRotation(const Rigidbody2D& body)
{
    // Masking keeps the answer independent of the other constraint bits: a body frozen in position
    // only gives false, one frozen in position and rotation gives true.
    return (body.GetConstraints() & Rigidbody2D::kFreezeRotation) != 0;
}
// Reads the same bit as the freezeRotation getter, so the two script properties cannot disagree
// about a body.
MonoBoolean Rigidbody2D_Get_Custom_PropFixedAngle(MonoObject* self)
{
    return FrozenRotation(Self<Rigidbody2D>(self)) ? 1 : 0;
}
// Goes through the same call as the freezeRotation setter, so writing either property has the same
// effect. A change to one pair of handlers has to be made in the other as well.
void Rigidbody2D_Set_Custom_PropFixedAngle(MonoObject* self, MonoBoolean value)
{
    Self<Rigidbody2D>(self).SetFreezeRotation(value != 0);
}
MonoBoolean Rigidbody2D_Get_Custom_PropFreezeRotation(MonoObject* self)
{
    return FrozenRotation(Self<Rigidbody2D>(self)) ? 1 : 0;
}
void Rigidbody2D_Set_Custom_PropFreezeRotation(MonoObject* self, MonoBoolean value)
{
    Self<Rigidbody2D>(self).SetFreezeRotation(value != 0);
}
// The whole constraint set crosses as one int of bits. FrozenRotation tests a bit of the value
// this getter returns, so constraints, fixedAngle and freezeRotation all describe one state.
OSTRA_2D_PROP(Rigidbody2D, Constraints, int, GetConstraints, SetConstraints)
MonoBoolean Rigidbody2D_CUSTOM_IsSleeping(MonoObject* self)
{
    return Self<Rigidbody2D>(self).IsSleeping() ? 1 : 0;
}
// Awake is worked out as the opposite of sleeping and not asked for separately, so for a given
// state of the body exactly one of IsAwake and IsSleeping is true.
MonoBoolean Rigidbody2D_CUSTOM_IsAwake(MonoObject* self)
{
    return Self<Rigidbody2D>(self).IsSleeping() ? 0 : 1;
}
// Sleep and WakeUp are the two values of one call, so both follow whatever rules SetSleeping
// applies.
void Rigidbody2D_CUSTOM_Sleep(MonoObject* self)
{
    Self<Rigidbody2D>(self).SetSleeping(true);
}
void Rigidbody2D_CUSTOM_WakeUp(MonoObject* self)
{
    Self<Rigidbody2D>(self).SetSleeping(false);
}
// The simulated flag is normalised to true or false, but the three settings after it cross as
// plain ints in both directions, and the body's setter receives the number just as the script sent
// it.
OSTRA_2D_BOOL_PROP(Rigidbody2D, Simulated, GetSimulated, SetSimulated)
OSTRA_2D_PROP(Rigidbody2D, Interpolation, int, GetInterpolation, SetInterpolation)
OSTRA_2D_PROP(Rigidbody2D, SleepMode, int, GetSleepMode, SetSleepMode)
OSTRA_2D_PROP(Rigidbody2D, CollisionDetectionMode, int, GetCollisionDetectionMode, SetCollisionDetectionMode)
MonoBoolean Rigidbody2D_CUSTOM_IsTouching(MonoObject* self, MonoObject* collider)
{
    // The body goes through Self, which needs a live object and gives a reference. The collider
    // goes through PtrOf, which gives a pointer, and it is left to IsTouching to judge that
    // pointer.
    return Self<Rigidbody2D>(self).IsTouching(PtrOf<Collider2D>(collider)) ? 1 : 0;
}
MonoBoolean Rigidbody2D_CUSTOM_IsTouchingLayers(MonoObject* self, int layerMask)
{
    return Self<Rigidbody2D>(self).IsTouchingLayers(layerMask) ? 1 : 0;
}
MonoBoolean Rigidbody2D_CUSTOM_INTERNAL_CALL_OverlapPoint(MonoObject* self, const Vector2f* point)
{
    return Self<Rigidbody2D>(self).OverlapPoint(*point) ? 1 : 0;
}
// Results go by way of a native buffer as long as the script array, and that length also caps the
// query. With an array of 4 and 2 hits, the call writes elements 0 and 1, leaves 2 and 3 as they
// were and returns 2. No new array is made, so a script can reuse one array for many casts.
int Rigidbody2D_CUSTOM_INTERNAL_CALL_Cast(MonoObject* self, const Vector2f* direction, MonoArray* results,
                                          float distance)
{
    // Resolved before anything else, so a destroyed body raises even when the array is empty, and
    // before the vector exists, since a raise would skip the vector's destructor and leak its
    // memory.
    const Rigidbody2D& body = Self<Rigidbody2D>(self);
    const size_t capacity = ArrayLength(results);
    // Each of these leaves the cast without a usable result: no room for a hit, no known record
    // layout, or a direction that is NaN or infinite. Zero is then returned without running the
    // query, and the script array is not touched.
    if (capacity == 0 || GetHitLayout() == nullptr || !std::isfinite(direction->x) || !std::isfinite(direction->y))
        return 0;
    // Sized, not just reserved: the query writes through the raw pointer, so all the records must
    // already exist.
    std::vector<QueryHit2D> hits(capacity);
    // The query has to finish before the first script element is written. It does, in whatever
    // order the arguments are evaluated, because hits.data() is only an address and Cast is itself
    // an argument of FillHitArray.
    return FillHitArray(results, hits.data(), body.Cast(*direction, distance, hits.data(), (int)capacity));
}
// The mode crosses as a plain int and reaches the body unchanged, here and in the other force and
// torque calls below.
void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForce(MonoObject* self, const Vector2f* force, int mode)
{
    Self<Rigidbody2D>(self).AddForce(*force, mode);
}
void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddRelativeForce(MonoObject* self, const Vector2f* force, int mode)
{
    Self<Rigidbody2D>(self).AddRelativeForce(*force, mode);
}
// The force and the position have the same type, so swapping them would still compile; their order
// has to match the script declaration.
void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector2f* force,
                                                         const Vector2f* position, int mode)
{
    Self<Rigidbody2D>(self).AddForceAtPosition(*force, *position, mode);
}
void Rigidbody2D_CUSTOM_AddTorque(MonoObject* self, float torque, int mode)
{
    Self<Rigidbody2D>(self).AddTorque(torque, mode);
}
// Defines one handler that takes a vector and gives back a vector, both through pointers to the
// caller's storage. The doubled Rigidbody2D_CUSTOM_INTERNAL_ in the name is intended: the script
// member is itself called INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint, and the handler puts
// the usual Rigidbody2D_CUSTOM_ in front of it. Name also selects the body's method, so it must be
// spelled as in Rigidbody2D.
#define OSTRA_2D_BODY_POINT(Name)                                                                                   \
    void Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_##Name(MonoObject* self, const Vector2f* in,   \
                                                                            Vector2f* out)                           \
    {                                                                                                                \
        *out = Self<Rigidbody2D>(self).Name(*in);                                                                    \
    }
// One more of these needs a line here and an entry in OSTRA_2D_RIGIDBODY_CALLS, which spells out
// the full doubled name.
OSTRA_2D_BODY_POINT(GetPoint)
OSTRA_2D_BODY_POINT(GetRelativePoint)
OSTRA_2D_BODY_POINT(GetVector)
OSTRA_2D_BODY_POINT(GetRelativeVector)
OSTRA_2D_BODY_POINT(GetPointVelocity)
OSTRA_2D_BODY_POINT(GetRelativePointVelocity)
#undef OSTRA_2D_BODY_POINT

// Collider2D.
OSTRA_2D_PROP(Collider2D, Density, float, GetDensity, SetDensity)
OSTRA_2D_BOOL_PROP(Collider2D, IsTrigger, GetIsTrigger, SetIsTrigger)
OSTRA_2D_BOOL_PROP(Collider2D, UsedByEffector, GetUsedByEffector, SetUsedByEffector)
OSTRA_2D_STRUCT_PROP(Collider2D, offset, Vector2f, GetOffset, SetOffset)
MonoObject* Collider2D_Get_Custom_PropAttachedRigidbody(MonoObject* self)
{
    // A collider without a body gives scripts null through WrapperOrNull, whereas a missing
    // collider still raises in Self.
    return WrapperOrNull(Self<Collider2D>(self).GetAttachedRigidbody(true));
}
// The shape count, the bounds and the error state have getters only, so scripts cannot assign them
// through this table.
int Collider2D_Get_Custom_PropShapeCount(MonoObject* self)
{
    return Self<Collider2D>(self).GetShapeCount();
}
void Collider2D_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = Self<Collider2D>(self).GetBounds();
}
int Collider2D_Get_Custom_PropErrorState(MonoObject* self)
{
    return Self<Collider2D>(self).GetErrorState();
}
MonoObject* Collider2D_Get_Custom_PropSharedMaterial(MonoObject* self)
{
    // A collider without a material reads as null in scripts. The result is held as a plain
    // pointer first, because that is what WrapperOrNull takes.
    PhysicsMaterial2D* material = Self<Collider2D>(self).GetMaterial();
    return WrapperOrNull(material);
}
void Collider2D_Set_Custom_PropSharedMaterial(MonoObject* self, MonoObject* material)
{
    // Only the collider is resolved. The material is handed over as an instance ID inside a PPtr,
    // a reference that is looked up when it is used, so its native object is not fetched here.
    Self<Collider2D>(self).SetMaterial(PPtr<PhysicsMaterial2D>(Scripting::GetInstanceIDFor(material)));
}
MonoBoolean Collider2D_CUSTOM_IsTouching(MonoObject* self, MonoObject* other)
{
    return Self<Collider2D>(self).IsTouching(PtrOf<Collider2D>(other)) ? 1 : 0;
}
MonoBoolean Collider2D_CUSTOM_IsTouchingLayers(MonoObject* self, int layerMask)
{
    return Self<Collider2D>(self).IsTouchingLayers(layerMask) ? 1 : 0;
}
MonoBoolean Collider2D_CUSTOM_INTERNAL_CALL_OverlapPoint(MonoObject* self, const Vector2f* point)
{
    return Self<Collider2D>(self).OverlapPoint(*point) ? 1 : 0;
}
// Works like the body's Cast, with the same buffer and the same early returns, but adds a layer
// mask and a depth range, which go to the query as given. Nothing is filtered afterwards on the
// way to the script, so the number returned is the number of hits the query reported.
int Collider2D_CUSTOM_INTERNAL_CALL_Raycast(MonoObject* self, const Vector2f* direction, MonoArray* results,
                                            float distance, int layerMask, float minDepth, float maxDepth)
{
    const Collider2D& collider = Self<Collider2D>(self);
    const size_t capacity = ArrayLength(results);
    // This test belongs before the vector: with a capacity of 0 hits.data() may be null, and
    // without a layout FillHitArray would store nothing, so the query would be wasted work.
    if (capacity == 0 || GetHitLayout() == nullptr || !std::isfinite(direction->x) || !std::isfinite(direction->y))
        return 0;
    std::vector<QueryHit2D> hits(capacity);
    return FillHitArray(results, hits.data(),
                        collider.Raycast(*direction, distance, layerMask, minDepth, maxDepth, hits.data(), (int)capacity));
}
// The sibling flag arrives as a MonoBoolean and is compared with 0 on its way in; otherwise this
// is the Raycast pattern without the layer and depth arguments. The three handlers that fill a hit
// array each carry their own copy of the opening checks, so a new condition has to be added to
// each.
int Collider2D_CUSTOM_INTERNAL_CALL_Cast(MonoObject* self, const Vector2f* direction, MonoArray* results, float distance,
                                         MonoBoolean ignoreSiblingColliders)
{
    const Collider2D& collider = Self<Collider2D>(self);
    const size_t capacity = ArrayLength(results);
    // One NaN or infinite component is enough to refuse the direction: (1, NaN) returns 0 hits. A
    // direction of (0, 0) is finite, passes this test and is left to the query.
    if (capacity == 0 || GetHitLayout() == nullptr || !std::isfinite(direction->x) || !std::isfinite(direction->y))
        return 0;
    std::vector<QueryHit2D> hits(capacity);
    return FillHitArray(results, hits.data(),
                        collider.Cast(*direction, distance, ignoreSiblingColliders != 0, hits.data(), (int)capacity));
}

// The shape colliders.
OSTRA_2D_PROP(CircleCollider2D, Radius, float, GetRadius, SetRadius)
OSTRA_2D_STRUCT_PROP(BoxCollider2D, size, Vector2f, GetSize, SetSize)

void EdgeCollider2D_CUSTOM_Reset(MonoObject* self)
{
    Self<EdgeCollider2D>(self).Reset();
}
int EdgeCollider2D_Get_Custom_PropPointCount(MonoObject* self)
{
    return (int)Self<EdgeCollider2D>(self).GetPoints().size();
}
int EdgeCollider2D_Get_Custom_PropEdgeCount(MonoObject* self)
{
    // The points form an open chain, so there is one edge fewer than there are points: 4 points
    // give 3 edges and 1 point gives 0. The test keeps an empty list from giving -1.
    const int points = (int)Self<EdgeCollider2D>(self).GetPoints().size();
    return points > 0 ? points - 1 : 0;
}
// Gives the script a copy. Changing an element of the returned array leaves the collider alone
// until the array is assigned back through set_points.
MonoArray* EdgeCollider2D_Get_Custom_PropPoints(MonoObject* self)
{
    const std::vector<Vector2f>& points = Self<EdgeCollider2D>(self).GetPoints();
    return Vector2Array(points.data(), points.size());
}
// ReadVector2Array turns a null array into an empty list, so null and empty are treated alike and
// SetPoints decides whether the list will do. Its refusal is logged as an error and not raised, so
// the script runs on after the assignment.
void EdgeCollider2D_Set_Custom_PropPoints(MonoObject* self, MonoArray* points)
{
    // Resolved while the copy does not exist yet, because a raise would leak it. The points are
    // read into native memory so that SetPoints works on that copy and not on script memory.
    EdgeCollider2D& edge = Self<EdgeCollider2D>(self);
    std::vector<Vector2f> copy;
    ReadVector2Array(points, copy);
    if (!edge.SetPoints(copy.data(), copy.size()))
        DebugStringToFile("Invalid points assigned to 2D edge collider.", 0, __FILE__, __LINE__, kLogModeError, 0);
}

// Covers path 0 only. In a polygon with several paths, scripts reach the others through GetPath.
MonoArray* PolygonCollider2D_Get_Custom_PropPoints(MonoObject* self)
{
    Polygon2D& poly = Self<PolygonCollider2D>(self).GetPoly();
    // A polygon without paths has no path 0 to ask for, so scripts get an empty array.
    if (poly.GetPathCount() == 0)
        return Vector2Array(nullptr, 0);
    const Polygon2D::Path& path = poly.GetPath(0);
    return Vector2Array(path.data(), path.size());
}
void PolygonCollider2D_Set_Custom_PropPoints(MonoObject* self, MonoArray* points)
{
    PolygonCollider2D& collider = Self<PolygonCollider2D>(self);
    std::vector<Vector2f> copy;
    ReadVector2Array(points, copy);
    const Vector2f none(0.0f, 0.0f);
    // For an empty list copy.data() may be null. The address of a dummy vector is passed in its
    // place, so SetPoints gets a valid pointer, and the count of 0 says that there is nothing to
    // read.
    collider.GetPoly().SetPoints(copy.empty() ? &none : copy.data(), (unsigned)copy.size());
    // GetPoly hands out the polygon itself, so the edit above goes past the collider. RefreshPoly
    // has to follow to let the collider take up the new outline; the path setters below end the
    // same way.
    collider.RefreshPoly();
}
int PolygonCollider2D_Get_Custom_PropPathCount(MonoObject* self)
{
    return Self<PolygonCollider2D>(self).GetPoly().GetPathCount();
}
// Beyond these a script's count only exhausts memory: no shape is built from so many paths or sides.
const int kMaxPathCount = 100000;
// The error text in CreatePrimitive spells this number out, so the two must change together. The
// path limit is formatted into its message from the constant.
const int kMaxPrimitiveSides = 100000;

// Accepts 0 to 100000 inclusive. Both checks come before the collider is resolved, so a bad count
// on a destroyed collider raises the argument error and not the NullReferenceException.
void PolygonCollider2D_Set_Custom_PropPathCount(MonoObject* self, int count)
{
    // Raising leaves the handler at once, so no return is needed after it and the code below runs
    // only with a count that has passed.
    if (count < 0)
        Scripting::RaiseArgumentException("Path count %d is invalid; it cannot be negative.", count);
    if (count > kMaxPathCount)
        Scripting::RaiseArgumentException("Path count %d is invalid; it cannot be above %d.", count, kMaxPathCount);
    PolygonCollider2D& collider = Self<PolygonCollider2D>(self);
    collider.GetPoly().SetPathCount(count);
    collider.RefreshPoly();
}
int PolygonCollider2D_CUSTOM_GetTotalPointCount(MonoObject* self)
{
    return (int)Self<PolygonCollider2D>(self).GetPoly().GetTotalPointCount();
}
// Hands out a copy of one path. Here the collider is resolved before the index is judged, since
// the upper bound is its path count; on a destroyed collider the missing object is therefore
// reported first, whatever the index.
MonoArray* PolygonCollider2D_CUSTOM_GetPath(MonoObject* self, int index)
{
    Polygon2D& poly = Self<PolygonCollider2D>(self).GetPoly();
    // With 2 paths, 0 and 1 are valid and 2 is the first index refused. Both checks have to stand
    // before GetPath, which then gets an index known to be in range.
    if (index >= poly.GetPathCount())
        Scripting::RaiseArgumentException("Path %d does not exist.", index);
    if (index < 0)
        Scripting::RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    const Polygon2D::Path& path = poly.GetPath(index);
    return Vector2Array(path.data(), path.size());
}
// Replaces one path. A null or empty script array leaves the native path empty, and that empty
// path is set like any other.
void PolygonCollider2D_CUSTOM_SetPath(MonoObject* self, int index, MonoArray* points)
{
    if (index < 0)
        Scripting::RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    // Resolved before the copy is made: a raise would leave the copy behind.
    PolygonCollider2D& collider = Self<PolygonCollider2D>(self);
    Polygon2D::Path path;
    const size_t count = ArrayLength(points);
    if (count > 0)
    {
        // Script Vector2 elements lie side by side in the layout of Vector2f, so the address of
        // element 0 serves as an iterator over the whole array and first + count is its end. An
        // empty array has no element 0, hence the test above. The address is used at once and not
        // kept.
        const Vector2f* first = static_cast<const Vector2f*>(scripting_array_element_ptr(points, 0, sizeof(Vector2f)));
        path.assign(first, first + count);
    }
    collider.GetPoly().SetPath(index, path);
    collider.RefreshPoly();
}
// Bad arguments are logged as errors and the call returns with the collider unchanged; none of
// them raises. The checks come before Self, so with bad arguments even a destroyed collider leads
// to a log line and not to an exception.
void PolygonCollider2D_CUSTOM_INTERNAL_CALL_CreatePrimitive(MonoObject* self, int sides, const Vector2f* scale,
                                                            const Vector2f* offset)
{
    if (sides <= 2)
    {
        DebugStringToFile("Cannot create a 2D polygon primitive collider with less than two sides.", 0, __FILE__,
                          __LINE__, kLogModeError, 0);
        return;
    }
    // 100000 sides are still accepted, 100001 are not. Testing here means that an excessive count
    // is turned away before any points are built.
    if (sides > kMaxPrimitiveSides)
    {
        DebugStringToFile("Cannot create a 2D polygon primitive collider with more than 100000 sides.", 0, __FILE__,
                          __LINE__, kLogModeError, 0);
        return;
    }
    // Written as a negated greater-than so that NaN is caught too: NaN > 0 is false, so the scale
    // is refused, whereas a test with <= 0 would let NaN through. Both axes must pass, so (2, 0)
    // is refused.
    if (!(scale->x > 0.0f) || !(scale->y > 0.0f))
    {
        DebugStringToFile("Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.",
                          0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    Self<PolygonCollider2D>(self).CreatePrimitive(sides, *scale, *offset, true);
}

// PhysicsMaterial2D: the script object under construction is connected, never resolved.
void PhysicsMaterial2D_CUSTOM_Internal_Create(MonoObject* self, MonoString* name)
{
    // Produced without an ID, the object gets its instance ID here.
    Object* object = Object::Produce(PhysicsMaterial2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    // Without a native object there is nothing to reset, name or connect, and the script object
    // stays unconnected.
    if (object == nullptr)
        return;
    // The reset comes before the name, so it cannot act on the name that the script has chosen.
    SmartResetObject(*object);
    // The temporaries behind c_str() live until the end of this statement, which covers the call
    // to SetName; the pointer must not be kept for later use.
    object->SetName(ICallString(name).AsUTF8().c_str());
    // Connected last, when the material has been reset and named. The property handlers below find
    // the native material through this link, as they go through Self.
    Scripting::ConnectScriptingWrapperToObject(self, object);
}
OSTRA_2D_PROP(PhysicsMaterial2D, Bounciness, float, GetBounciness, SetBounciness)
OSTRA_2D_PROP(PhysicsMaterial2D, Friction, float, GetFriction, SetFriction)

OSTRA_2D_STRUCT_PROP(ConstantForce2D, force, Vector2f, GetForce, SetForce)
OSTRA_2D_STRUCT_PROP(ConstantForce2D, relativeForce, Vector2f, GetRelativeForce, SetRelativeForce)
OSTRA_2D_PROP(ConstantForce2D, Torque, float, GetTorque, SetTorque)

#undef OSTRA_2D_PROP
#undef OSTRA_2D_BOOL_PROP
#undef OSTRA_2D_STRUCT_PROP

#define OSTRA_2D_RIGIDBODY_CALLS(X)                                                                                 \
    X("INTERNAL_get_position", Rigidbody2D_CUSTOM_INTERNAL_get_position)                                            \
    X("INTERNAL_set_position", Rigidbody2D_CUSTOM_INTERNAL_set_position)                                            \
    X("get_rotation", Rigidbody2D_Get_Custom_PropRotation)                                                          \
    X("set_rotation", Rigidbody2D_Set_Custom_PropRotation)                                                          \
    X("INTERNAL_CALL_MovePosition", Rigidbody2D_CUSTOM_INTERNAL_CALL_MovePosition)                                  \
    X("INTERNAL_CALL_MoveRotation", Rigidbody2D_CUSTOM_INTERNAL_CALL_MoveRotation)                                  \
    X("INTERNAL_get_velocity", Rigidbody2D_CUSTOM_INTERNAL_get_velocity)                                            \
    X("INTERNAL_set_velocity", Rigidbody2D_CUSTOM_INTERNAL_set_velocity)                                            \
    X("get_angularVelocity", Rigidbody2D_Get_Custom_PropAngularVelocity)                                            \
    X("set_angularVelocity", Rigidbody2D_Set_Custom_PropAngularVelocity)                                            \
    X("get_useAutoMass", Rigidbody2D_Get_Custom_PropUseAutoMass)                                                    \
    X("set_useAutoMass", Rigidbody2D_Set_Custom_PropUseAutoMass)                                                    \
    X("get_mass", Rigidbody2D_Get_Custom_PropMass)                                                                  \
    X("set_mass", Rigidbody2D_Set_Custom_PropMass)                                                                  \
    X("INTERNAL_get_centerOfMass", Rigidbody2D_CUSTOM_INTERNAL_get_centerOfMass)                                    \
    X("INTERNAL_set_centerOfMass", Rigidbody2D_CUSTOM_INTERNAL_set_centerOfMass)                                    \
    X("INTERNAL_get_worldCenterOfMass", Rigidbody2D_CUSTOM_INTERNAL_get_worldCenterOfMass)                          \
    X("get_inertia", Rigidbody2D_Get_Custom_PropInertia)                                                            \
    X("set_inertia", Rigidbody2D_Set_Custom_PropInertia)                                                            \
    X("get_drag", Rigidbody2D_Get_Custom_PropDrag)                                                                  \
    X("set_drag", Rigidbody2D_Set_Custom_PropDrag)                                                                  \
    X("get_angularDrag", Rigidbody2D_Get_Custom_PropAngularDrag)                                                    \
    X("set_angularDrag", Rigidbody2D_Set_Custom_PropAngularDrag)                                                    \
    X("get_gravityScale", Rigidbody2D_Get_Custom_PropGravityScale)                                                  \
    X("set_gravityScale", Rigidbody2D_Set_Custom_PropGravityScale)                                                  \
    X("get_isKinematic", Rigidbody2D_Get_Custom_PropIsKinematic)                                                    \
    X("set_isKinematic", Rigidbody2D_Set_Custom_PropIsKinematic)                                                    \
    X("get_fixedAngle", Rigidbody2D_Get_Custom_PropFixedAngle)                                                      \
    X("set_fixedAngle", Rigidbody2D_Set_Custom_PropFixedAngle)                                                      \
    X("get_freezeRotation", Rigidbody2D_Get_Custom_PropFreezeRotation)                                              \
    X("set_freezeRotation", Rigidbody2D_Set_Custom_PropFreezeRotation)                                              \
    X("get_constraints", Rigidbody2D_Get_Custom_PropConstraints)                                                    \
    X("set_constraints", Rigidbody2D_Set_Custom_PropConstraints)                                                    \
    X("IsSleeping", Rigidbody2D_CUSTOM_IsSleeping)                                                                  \
    X("IsAwake", Rigidbody2D_CUSTOM_IsAwake)                                                                        \
    X("Sleep", Rigidbody2D_CUSTOM_Sleep)                                                                            \
    X("WakeUp", Rigidbody2D_CUSTOM_WakeUp)                                                                          \
    X("get_simulated", Rigidbody2D_Get_Custom_PropSimulated)                                                        \
    X("set_simulated", Rigidbody2D_Set_Custom_PropSimulated)                                                        \
    X("get_interpolation", Rigidbody2D_Get_Custom_PropInterpolation)                                                \
    X("set_interpolation", Rigidbody2D_Set_Custom_PropInterpolation)                                                \
    X("get_sleepMode", Rigidbody2D_Get_Custom_PropSleepMode)                                                        \
    X("set_sleepMode", Rigidbody2D_Set_Custom_PropSleepMode)                                                        \
    X("get_collisionDetectionMode", Rigidbody2D_Get_Custom_PropCollisionDetectionMode)                              \
    X("set_collisionDetectionMode", Rigidbody2D_Set_Custom_PropCollisionDetectionMode)                              \
    X("IsTouching", Rigidbody2D_CUSTOM_IsTouching)                                                                  \
    X("IsTouchingLayers", Rigidbody2D_CUSTOM_IsTouchingLayers)                                                      \
    X("INTERNAL_CALL_OverlapPoint", Rigidbody2D_CUSTOM_INTERNAL_CALL_OverlapPoint)                                  \
    X("INTERNAL_CALL_Cast", Rigidbody2D_CUSTOM_INTERNAL_CALL_Cast)                                                  \
    X("INTERNAL_CALL_AddForce", Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForce)                                          \
    X("INTERNAL_CALL_AddRelativeForce", Rigidbody2D_CUSTOM_INTERNAL_CALL_AddRelativeForce)                          \
    X("INTERNAL_CALL_AddForceAtPosition", Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForceAtPosition)                      \
    X("AddTorque", Rigidbody2D_CUSTOM_AddTorque)                                                                    \
    X("INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint",                                                         \
      Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint)                                        \
    X("INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint",                                                 \
      Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint)                                \
    X("INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector",                                                        \
      Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector)                                       \
    X("INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector",                                                \
      Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector)                               \
    X("INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity",                                                 \
      Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity)                                \
    X("INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity",                                         \
      Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity)

#define OSTRA_2D_COLLIDER_CALLS(X)                                                                                  \
    X("get_density", Collider2D_Get_Custom_PropDensity)                                                             \
    X("set_density", Collider2D_Set_Custom_PropDensity)                                                             \
    X("get_isTrigger", Collider2D_Get_Custom_PropIsTrigger)                                                         \
    X("set_isTrigger", Collider2D_Set_Custom_PropIsTrigger)                                                         \
    X("get_usedByEffector", Collider2D_Get_Custom_PropUsedByEffector)                                               \
    X("set_usedByEffector", Collider2D_Set_Custom_PropUsedByEffector)                                               \
    X("INTERNAL_get_offset", Collider2D_CUSTOM_INTERNAL_get_offset)                                                 \
    X("INTERNAL_set_offset", Collider2D_CUSTOM_INTERNAL_set_offset)                                                 \
    X("get_attachedRigidbody", Collider2D_Get_Custom_PropAttachedRigidbody)                                         \
    X("get_shapeCount", Collider2D_Get_Custom_PropShapeCount)                                                       \
    X("INTERNAL_get_bounds", Collider2D_CUSTOM_INTERNAL_get_bounds)                                                 \
    X("get_errorState", Collider2D_Get_Custom_PropErrorState)                                                       \
    X("get_sharedMaterial", Collider2D_Get_Custom_PropSharedMaterial)                                               \
    X("set_sharedMaterial", Collider2D_Set_Custom_PropSharedMaterial)                                               \
    X("IsTouching", Collider2D_CUSTOM_IsTouching)                                                                   \
    X("IsTouchingLayers", Collider2D_CUSTOM_IsTouchingLayers)                                                       \
    X("INTERNAL_CALL_OverlapPoint", Collider2D_CUSTOM_INTERNAL_CALL_OverlapPoint)                                   \
    X("INTERNAL_CALL_Raycast", Collider2D_CUSTOM_INTERNAL_CALL_Raycast)                                             \
    X("INTERNAL_CALL_Cast", Collider2D_CUSTOM_INTERNAL_CALL_Cast)

#define OSTRA_2D_CIRCLE_CALLS(X)                                                                                    \
    X("get_radius", CircleCollider2D_Get_Custom_PropRadius)                                                         \
    X("set_radius", CircleCollider2D_Set_Custom_PropRadius)

#define OSTRA_2D_BOX_CALLS(X)                                                                                       \
    X("INTERNAL_get_size", BoxCollider2D_CUSTOM_INTERNAL_get_size)                                                  \
    X("INTERNAL_set_size", BoxCollider2D_CUSTOM_INTERNAL_set_size)

#define OSTRA_2D_EDGE_CALLS(X)                                                                                      \
    X("Reset", EdgeCollider2D_CUSTOM_Reset)                                                                         \
    X("get_pointCount", EdgeCollider2D_Get_Custom_PropPointCount)                                                   \
    X("get_edgeCount", EdgeCollider2D_Get_Custom_PropEdgeCount)                                                     \
    X("get_points", EdgeCollider2D_Get_Custom_PropPoints)                                                           \
    X("set_points", EdgeCollider2D_Set_Custom_PropPoints)

#define OSTRA_2D_POLYGON_CALLS(X)                                                                                   \
    X("get_points", PolygonCollider2D_Get_Custom_PropPoints)                                                        \
    X("set_points", PolygonCollider2D_Set_Custom_PropPoints)                                                        \
    X("get_pathCount", PolygonCollider2D_Get_Custom_PropPathCount)                                                  \
    X("set_pathCount", PolygonCollider2D_Set_Custom_PropPathCount)                                                  \
    X("GetTotalPointCount", PolygonCollider2D_CUSTOM_GetTotalPointCount)                                            \
    X("GetPath", PolygonCollider2D_CUSTOM_GetPath)                                                                  \
    X("SetPath", PolygonCollider2D_CUSTOM_SetPath)                                                                  \
    X("INTERNAL_CALL_CreatePrimitive", PolygonCollider2D_CUSTOM_INTERNAL_CALL_CreatePrimitive)

#define OSTRA_2D_MATERIAL_CALLS(X)                                                                                  \
    X("Internal_Create", PhysicsMaterial2D_CUSTOM_Internal_Create)                                                  \
    X("get_bounciness", PhysicsMaterial2D_Get_Custom_PropBounciness)                                                \
    X("set_bounciness", PhysicsMaterial2D_Set_Custom_PropBounciness)                                                \
    X("get_friction", PhysicsMaterial2D_Get_Custom_PropFriction)                                                    \
    X("set_friction", PhysicsMaterial2D_Set_Custom_PropFriction)

#define OSTRA_2D_CONSTANT_FORCE_CALLS(X)                                                                            \
    X("INTERNAL_get_force", ConstantForce2D_CUSTOM_INTERNAL_get_force)                                              \
    X("INTERNAL_set_force", ConstantForce2D_CUSTOM_INTERNAL_set_force)                                              \
    X("INTERNAL_get_relativeForce", ConstantForce2D_CUSTOM_INTERNAL_get_relativeForce)                              \
    X("INTERNAL_set_relativeForce", ConstantForce2D_CUSTOM_INTERNAL_set_relativeForce)                              \
    X("get_torque", ConstantForce2D_Get_Custom_PropTorque)                                                          \
    X("set_torque", ConstantForce2D_Set_Custom_PropTorque)

#define OSTRA_2D_HANDLER(member, handler) (const void*)&handler,
#define OSTRA_2D_SEGMENT(Class, Calls)                                                                              \
    namespace Class##Table                                                                                           \
    {                                                                                                                \
    const char* const names[] = {Calls(OSTRA_2D_NAME_##Class) nullptr};                                             \
    const void* const functions[] = {Calls(OSTRA_2D_HANDLER) nullptr};                                              \
    static_assert(sizeof(names) == sizeof(functions), "one handler per name");                                       \
    }

#define OSTRA_2D_NAME_Rigidbody2D(member, handler) "OstraEngine.Rigidbody2D::" member,
#define OSTRA_2D_NAME_Collider2D(member, handler) "OstraEngine.Collider2D::" member,
#define OSTRA_2D_NAME_CircleCollider2D(member, handler) "OstraEngine.CircleCollider2D::" member,
#define OSTRA_2D_NAME_BoxCollider2D(member, handler) "OstraEngine.BoxCollider2D::" member,
#define OSTRA_2D_NAME_EdgeCollider2D(member, handler) "OstraEngine.EdgeCollider2D::" member,
#define OSTRA_2D_NAME_PolygonCollider2D(member, handler) "OstraEngine.PolygonCollider2D::" member,
#define OSTRA_2D_NAME_PhysicsMaterial2D(member, handler) "OstraEngine.PhysicsMaterial2D::" member,
#define OSTRA_2D_NAME_ConstantForce2D(member, handler) "OstraEngine.ConstantForce2D::" member,

OSTRA_2D_SEGMENT(Rigidbody2D, OSTRA_2D_RIGIDBODY_CALLS)
OSTRA_2D_SEGMENT(Collider2D, OSTRA_2D_COLLIDER_CALLS)
OSTRA_2D_SEGMENT(CircleCollider2D, OSTRA_2D_CIRCLE_CALLS)
OSTRA_2D_SEGMENT(BoxCollider2D, OSTRA_2D_BOX_CALLS)
OSTRA_2D_SEGMENT(EdgeCollider2D, OSTRA_2D_EDGE_CALLS)
OSTRA_2D_SEGMENT(PolygonCollider2D, OSTRA_2D_POLYGON_CALLS)
OSTRA_2D_SEGMENT(PhysicsMaterial2D, OSTRA_2D_MATERIAL_CALLS)
OSTRA_2D_SEGMENT(ConstantForce2D, OSTRA_2D_CONSTANT_FORCE_CALLS)
} // namespace Physics2DComponentCalls

// Gives out a class's two arrays. They are constants with static storage, so the returned pointers
// stay valid for the whole run and nobody frees them. Both arrays are expanded from the same call
// list, which keeps entry i of names paired with entry i of functions; for CircleCollider2D that
// is get_radius at 0, set_radius at 1 and the closing null at 2. The getters sit outside
// Physics2DComponentCalls to match their declarations at global scope.
#define OSTRA_2D_SEGMENT_GETTER(Class)                                                                              \
    Physics2DBindingSegment Get##Class##Bindings()                                                                   \
    {                                                                                                                \
        return {Physics2DComponentCalls::Class##Table::names, Physics2DComponentCalls::Class##Table::functions};     \
    }
// Each argument must be a class with an OSTRA_2D_SEGMENT line above, since the macro pastes it
// into the table's namespace: Rigidbody2D reads from Rigidbody2DTable and defines
// GetRigidbody2DBindings. A new handler of a listed class needs no change here; one X line in its
// call list puts it into both arrays.
OSTRA_2D_SEGMENT_GETTER(Rigidbody2D)
OSTRA_2D_SEGMENT_GETTER(Collider2D)
OSTRA_2D_SEGMENT_GETTER(CircleCollider2D)
OSTRA_2D_SEGMENT_GETTER(BoxCollider2D)
OSTRA_2D_SEGMENT_GETTER(EdgeCollider2D)
OSTRA_2D_SEGMENT_GETTER(PolygonCollider2D)
OSTRA_2D_SEGMENT_GETTER(PhysicsMaterial2D)
OSTRA_2D_SEGMENT_GETTER(ConstantForce2D)
#undef OSTRA_2D_SEGMENT_GETTER
#undef OSTRA_2D_SEGMENT
#undef OSTRA_2D_HANDLER
#undef OSTRA_2D_NAME_Rigidbody2D
#undef OSTRA_2D_NAME_Collider2D
#undef OSTRA_2D_NAME_CircleCollider2D
#undef OSTRA_2D_NAME_BoxCollider2D
#undef OSTRA_2D_NAME_EdgeCollider2D
#undef OSTRA_2D_NAME_PolygonCollider2D
#undef OSTRA_2D_NAME_PhysicsMaterial2D
#undef OSTRA_2D_NAME_ConstantForce2D
#undef OSTRA_2D_RIGIDBODY_CALLS
#undef OSTRA_2D_COLLIDER_CALLS
#undef OSTRA_2D_CIRCLE_CALLS
#undef OSTRA_2D_BOX_CALLS
#undef OSTRA_2D_EDGE_CALLS
#undef OSTRA_2D_POLYGON_CALLS
#undef OSTRA_2D_MATERIAL_CALLS
#undef OSTRA_2D_CONSTANT_FORCE_CALLS
