// The script calls of the static Physics2D class: the world settings, collision ignoring and touching,
// and every ray, cast and overlap query. Queries never raise or log; a null results array counts as
// empty, and a non-finite position, direction or size finds nothing.
#include "Runtime/Physics2D/Bindings/Physics2DBindingSegments.h"

#include <cmath>
#include <vector>

#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Physics2D/Bindings/Physics2DBindingSupport.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace Physics2DWorldCalls
{
using namespace Physics2DBindingSupport;

// True when both components are ordinary numbers. NaN and either infinity fail, so (1, NaN) and
// (infinity, 0) are both rejected. The position, direction and size vectors of the queries below
// pass through this test; lone floats such as a radius or an angle are tested beside it with
// std::isfinite.
bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Makes a getter and setter pair for a plain value that can cross the script boundary by value.
// The ## operator pastes Prop onto the fixed prefix, so VelocityIterations yields
// Physics2D_Get_Custom_PropVelocityIterations and its Set twin. The call table at the end of the
// file spells those full names out, so renaming a Prop here means renaming its two entries there.
// No range check happens at this level: the value goes to the settings setter as the script passed
// it.
#define OSTRA_2D_SETTING(Prop, Type, Getter, Setter)                                                                \
    Type Physics2D_Get_Custom_Prop##Prop() { return GetPhysics2DSettings().Getter(); }                               \
    void Physics2D_Set_Custom_Prop##Prop(Type value) { GetPhysics2DSettings().Setter(value); }
// Booleans get their own form because MonoBoolean is not a C++ bool. Going out, the value is
// normalised to 1 or 0; coming in, every non-zero value counts as true, so a 2 from the script
// side is stored as true.
#define OSTRA_2D_BOOL_SETTING(Prop, Getter, Setter)                                                                 \
    MonoBoolean Physics2D_Get_Custom_Prop##Prop() { return GetPhysics2DSettings().Getter() ? 1 : 0; }                \
    void Physics2D_Set_Custom_Prop##Prop(MonoBoolean value) { GetPhysics2DSettings().Setter(value != 0); }
// Structs travel by pointer instead of by value: the getter writes into storage the caller owns,
// and the setter reads from it during the call. Neither tests the pointer, so it has to be valid.
// Name is pasted in the script's lower-case spelling here, unlike Prop in the two macros above,
// and the INTERNAL_get_ and INTERNAL_set_ entries of the call table follow it.
#define OSTRA_2D_STRUCT_SETTING(Name, Type, Getter, Setter)                                                         \
    void Physics2D_CUSTOM_INTERNAL_get_##Name(Type* value) { *value = GetPhysics2DSettings().Getter(); }             \
    void Physics2D_CUSTOM_INTERNAL_set_##Name(const Type* value) { GetPhysics2DSettings().Setter(*value); }

// Each line below defines two functions, and both need an entry in OSTRA_2D_CALLS before scripts
// can reach them. The third argument of the struct form and the second of the plain form are C++
// types that must agree in size and layout with what the script side declares, since nothing at
// the boundary converts them.
OSTRA_2D_SETTING(VelocityIterations, int, GetVelocityIterations, SetVelocityIterations)
OSTRA_2D_SETTING(PositionIterations, int, GetPositionIterations, SetPositionIterations)
OSTRA_2D_STRUCT_SETTING(gravity, Vector2f, GetGravity, SetGravity)
OSTRA_2D_BOOL_SETTING(QueriesHitTriggers, GetQueriesHitTriggers, SetQueriesHitTriggers)
OSTRA_2D_BOOL_SETTING(QueriesStartInColliders, GetQueriesStartInColliders, SetQueriesStartInColliders)
OSTRA_2D_BOOL_SETTING(ChangeStopsCallbacks, GetChangeStopsCallbacks, SetChangeStopsCallbacks)
OSTRA_2D_SETTING(VelocityThreshold, float, GetVelocityThreshold, SetVelocityThreshold)
OSTRA_2D_SETTING(MaxLinearCorrection, float, GetMaxLinearCorrection, SetMaxLinearCorrection)
OSTRA_2D_SETTING(MaxAngularCorrection, float, GetMaxAngularCorrection, SetMaxAngularCorrection)
OSTRA_2D_SETTING(MaxTranslationSpeed, float, GetMaxTranslationSpeed, SetMaxTranslationSpeed)
OSTRA_2D_SETTING(MaxRotationSpeed, float, GetMaxRotationSpeed, SetMaxRotationSpeed)
OSTRA_2D_SETTING(MinPenetrationForPenalty, float, GetMinPenetrationForPenalty, SetMinPenetrationForPenalty)
OSTRA_2D_SETTING(BaumgarteScale, float, GetBaumgarteScale, SetBaumgarteScale)
OSTRA_2D_SETTING(BaumgarteTOIScale, float, GetBaumgarteTOIScale, SetBaumgarteTOIScale)
OSTRA_2D_SETTING(TimeToSleep, float, GetTimeToSleep, SetTimeToSleep)
OSTRA_2D_SETTING(LinearSleepTolerance, float, GetLinearSleepTolerance, SetLinearSleepTolerance)
OSTRA_2D_SETTING(AngularSleepTolerance, float, GetAngularSleepTolerance, SetAngularSleepTolerance)
OSTRA_2D_BOOL_SETTING(AlwaysShowColliders, GetAlwaysShowColliders, SetAlwaysShowColliders)
OSTRA_2D_BOOL_SETTING(ShowColliderSleep, GetShowColliderSleep, SetShowColliderSleep)
OSTRA_2D_BOOL_SETTING(ShowColliderContacts, GetShowColliderContacts, SetShowColliderContacts)
OSTRA_2D_SETTING(ContactArrowScale, float, GetContactArrowScale, SetContactArrowScale)
OSTRA_2D_STRUCT_SETTING(colliderAwakeColor, ColorRGBAf, GetColliderAwakeColor, SetColliderAwakeColor)
OSTRA_2D_STRUCT_SETTING(colliderAsleepColor, ColorRGBAf, GetColliderAsleepColor, SetColliderAsleepColor)
OSTRA_2D_STRUCT_SETTING(colliderContactColor, ColorRGBAf, GetColliderContactColor, SetColliderContactColor)

#undef OSTRA_2D_SETTING
#undef OSTRA_2D_BOOL_SETTING
#undef OSTRA_2D_STRUCT_SETTING

// Null or destroyed colliders pass on as null: the manager then does nothing or answers false.
void Physics2D_CUSTOM_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, MonoBoolean ignore)
{
    // Without a physics manager the request is dropped and not remembered, so it takes no effect
    // later when a manager exists.
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->IgnoreCollision(PtrOf<Collider2D>(collider1), PtrOf<Collider2D>(collider2), ignore != 0);
}
MonoBoolean Physics2D_CUSTOM_GetIgnoreCollision(MonoObject* collider1, MonoObject* collider2)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    // The null test comes first and && stops there, so the manager is never called through a null
    // pointer. With no manager the answer is false, and the bool result converts to exactly 0 or 1
    // as a MonoBoolean. The touching and layer queries below use the same pattern.
    return manager != nullptr && manager->GetIgnoreCollision(PtrOf<Collider2D>(collider1), PtrOf<Collider2D>(collider2));
}
// The layer numbers are handed to the manager as they came from the script. No range check is made
// here, so whatever handling an index such as -1 or 32 gets is decided by the manager.
void Physics2D_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, MonoBoolean ignore)
{
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->IgnoreLayerCollision(layer1, layer2, ignore != 0);
}
MonoBoolean Physics2D_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr && manager->GetIgnoreLayerCollision(layer1, layer2);
}
void Physics2D_CUSTOM_SetLayerCollisionMask(int layer, int mask)
{
    // Scripts have the mask as a signed int while the manager takes it unsigned. The cast keeps
    // the bit pattern: -1 arrives as 0xFFFFFFFF, which has all 32 bits set, and a mask using bit
    // 31 survives although it is negative as an int.
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->SetLayerCollisionMask(layer, (uint32_t)mask);
}
int Physics2D_CUSTOM_GetLayerCollisionMask(int layer)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    // The reverse cast of the setter, so a mask that was set with bit 31 reads back as the same
    // negative int. With no manager the result is -1, a mask with every bit set, which differs
    // from the other getters here: they answer false, meaning nothing is ignored, and a full mask
    // says the same thing in mask form.
    return manager != nullptr ? (int)manager->GetLayerCollisionMask(layer) : -1;
}
MonoBoolean Physics2D_CUSTOM_IsTouching(MonoObject* collider1, MonoObject* collider2)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr && manager->IsTouching(PtrOf<Collider2D>(collider1), PtrOf<Collider2D>(collider2));
}
MonoBoolean Physics2D_CUSTOM_IsTouchingLayers(MonoObject* collider, int layerMask)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    // The layer mask goes on as a signed int here, without the cast to unsigned that
    // SetLayerCollisionMask makes, so only the manager's own parameter type decides how the bits
    // are read.
    return manager != nullptr && manager->IsTouchingLayers(PtrOf<Collider2D>(collider), layerMask);
}

// The three forms of each cast: one hit into the caller's record (left as passed on a miss), all
// hits as a new array, and hits into the caller's array.
template<class Query>
void SingleHit(void* hit, const Query& query)
{
    // The query is offered room for exactly one hit, so the count it returns tells a hit (1) from
    // a miss (0). StoreSingleHit gets that count together with the native hit and is what fills
    // the caller's record.
    QueryHit2D found;
    StoreSingleHit(hit, query(&found, 1), found);
}
// Takes a query that appends to a vector, because the number of hits is not known beforehand. The
// query is always run and its result always converted, so callers that must find nothing leave the
// vector empty instead of skipping this function; that way the script still gets whatever array
// the converter makes for a count of 0.
template<class Query>
MonoArray* AllHits(const Query& query)
{
    std::vector<QueryHit2D> hits;
    query(hits);
    return ConvertNativeRaycastHits2DToManaged(hits.data(), (int)hits.size());
}
// Writes at most as many hits as the script's array has room for and returns the number reported
// by FillHitArray. The script array is never resized or replaced; the native vector is a temporary
// that lives for this call only.
template<class Query>
int HitsInto(MonoArray* results, const Query& query)
{
    const size_t capacity = ArrayLength(results);
    // Both tests come before the query, so a null or empty array costs no physics work. The layout
    // test also keeps the query from running when there is no known layout for writing hit records
    // into the script array; the caller then sees 0 hits and an untouched array.
    if (capacity == 0 || GetHitLayout() == nullptr)
        return 0;
    // Hits land in native memory first and reach the script array finished.
    std::vector<QueryHit2D> hits(capacity);
    // The vector already has its full size and the query only writes through the pointer, never
    // growing it, so hits.data() stays the same whichever argument is evaluated first. The query's
    // return value becomes the number of entries to copy; entries of the vector beyond it are
    // default ones and must not be counted.
    return FillHitArray(results, hits.data(), query(hits.data(), (int)capacity));
}

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Linecast(const Vector2f* start, const Vector2f* end, int mask,
                                                       float minDepth, float maxDepth, void* hit)
{
    // Returning before SingleHit leaves the caller's record exactly as it was passed, which is
    // also what a miss does, so a script cannot tell the two apart. The depth limits are not
    // tested and reach the query as given, including infinities.
    if (!Finite(*start) || !Finite(*end))
        return;
    // The lambda captures by reference, which holds because SingleHit runs it before this function
    // returns. It must not be stored for later: start and end point into the caller's memory.
    SingleHit(hit, [&](QueryHit2D* h, int n) {
        return Physics2DQueries::Linecast(*start, *end, mask, minDepth, maxDepth, nullptr, false, h, n);
    });
}
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_LinecastAll(const Vector2f* start, const Vector2f* end, int mask,
                                                      float minDepth, float maxDepth)
{
    // The test result is kept in a flag instead of returning early, since an early return would
    // hand the script a null in place of an array. With a NaN in either point the lambda does
    // nothing and AllHits converts an empty vector.
    const bool finite = Finite(*start) && Finite(*end);
    return AllHits([&](std::vector<QueryHit2D>& hits) {
        if (finite)
            Physics2DQueries::LinecastAll(*start, *end, mask, minDepth, maxDepth, nullptr, false, hits);
    });
}
int Physics2D_CUSTOM_INTERNAL_CALL_LinecastNonAlloc(const Vector2f* start, const Vector2f* end, MonoArray* results,
                                                    int mask, float minDepth, float maxDepth)
{
    // Returns 0 without touching the results array, so entries left from an earlier call stay in
    // it. The returned count, not the contents, tells the script how many entries belong to this
    // call.
    if (!Finite(*start) || !Finite(*end))
        return 0;
    // Uses the same Linecast as the single-hit form, only with n set to the array's length instead
    // of 1. A results array of length 1 therefore asks the query the same question as
    // Internal_Linecast.
    return HitsInto(results, [&](QueryHit2D* h, int n) {
        return Physics2DQueries::Linecast(*start, *end, mask, minDepth, maxDepth, nullptr, false, h, n);
    });
}

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance,
                                                      int mask, float minDepth, float maxDepth, void* hit)
{
    // Only origin and direction are tested. The distance is passed on unchecked, so an infinite
    // distance is not turned away here and reaches the query as it is. A zero direction also
    // counts as finite and is left to the query.
    if (!Finite(*origin) || !Finite(*direction))
        return;
    SingleHit(hit, [&](QueryHit2D* h, int n) {
        return Physics2DQueries::Raycast(*origin, *direction, distance, mask, minDepth, maxDepth, nullptr, false, h, n);
    });
}
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector2f* origin, const Vector2f* direction, float distance,
                                                     int mask, float minDepth, float maxDepth)
{
    // The same flag pattern as LinecastAll: bad input yields an empty hit list, not a null array.
    const bool finite = Finite(*origin) && Finite(*direction);
    return AllHits([&](std::vector<QueryHit2D>& hits) {
        if (finite)
            Physics2DQueries::RaycastAll(*origin, *direction, distance, mask, minDepth, maxDepth, nullptr, false, hits);
    });
}
int Physics2D_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(const Vector2f* origin, const Vector2f* direction,
                                                   MonoArray* results, float distance, int mask, float minDepth,
                                                   float maxDepth)
{
    // The parameter order differs from the other two raycast forms: results comes before distance.
    // The table of calls stores handlers as untyped pointers, so a mismatch with the script
    // declaration would not be caught by the compiler.
    if (!Finite(*origin) || !Finite(*direction))
        return 0;
    return HitsInto(results, [&](QueryHit2D* h, int n) {
        return Physics2DQueries::Raycast(*origin, *direction, distance, mask, minDepth, maxDepth, nullptr, false, h, n);
    });
}

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_CircleCast(const Vector2f* origin, float radius, const Vector2f* direction,
                                                         float distance, int mask, float minDepth, float maxDepth,
                                                         void* hit)
{
    // A radius of NaN or infinity finds nothing, like a bad vector. Zero and negative radii are
    // finite and go on to the query.
    if (!Finite(*origin) || !Finite(*direction) || !std::isfinite(radius))
        return;
    SingleHit(hit, [&](QueryHit2D* h, int n) {
        return Physics2DQueries::CircleCast(*origin, radius, *direction, distance, mask, minDepth, maxDepth, nullptr,
                                            false, h, n);
    });
}
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_CircleCastAll(const Vector2f* origin, float radius, const Vector2f* direction,
                                                        float distance, int mask, float minDepth, float maxDepth)
{
    // The radius has to be part of the flag as well, so that all three circle forms refuse the
    // same input; leaving it out here would let a NaN radius reach the query through this form
    // alone.
    const bool finite = Finite(*origin) && Finite(*direction) && std::isfinite(radius);
    return AllHits([&](std::vector<QueryHit2D>& hits) {
        if (finite)
            Physics2DQueries::CircleCastAll(*origin, radius, *direction, distance, mask, minDepth, maxDepth, nullptr,
                                            hits);
    });
}
int Physics2D_CUSTOM_INTERNAL_CALL_CircleCastNonAlloc(const Vector2f* origin, float radius, const Vector2f* direction,
                                                      MonoArray* results, float distance, int mask, float minDepth,
                                                      float maxDepth)
{
    // Tested before HitsInto, so with bad input neither the array's length nor the hit layout is
    // looked at.
    if (!Finite(*origin) || !Finite(*direction) || !std::isfinite(radius))
        return 0;
    return HitsInto(results, [&](QueryHit2D* h, int n) {
        return Physics2DQueries::CircleCast(*origin, radius, *direction, distance, mask, minDepth, maxDepth, nullptr,
                                            false, h, n);
    });
}

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_BoxCast(const Vector2f* origin, const Vector2f* size, float angle,
                                                      const Vector2f* direction, float distance, int mask,
                                                      float minDepth, float maxDepth, void* hit)
{
    // Four inputs are tested here: two for the box's placement, its size, and the direction of
    // travel. The angle is a lone float and needs std::isfinite of its own, because a NaN angle
    // would spoil the rotated corners even when all the vectors are good.
    if (!Finite(*origin) || !Finite(*size) || !Finite(*direction) || !std::isfinite(angle))
        return;
    SingleHit(hit, [&](QueryHit2D* h, int n) {
        return Physics2DQueries::BoxCast(*origin, *size, angle, *direction, distance, mask, minDepth, maxDepth, nullptr,
                                         false, h, n);
    });
}
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_BoxCastAll(const Vector2f* origin, const Vector2f* size, float angle,
                                                     const Vector2f* direction, float distance, int mask,
                                                     float minDepth, float maxDepth)
{
    // Evaluated once, before the lambda, with the same four conditions as the single form. A
    // change to what counts as valid box input has to be made in all three box casts, since they
    // do not share a helper as the box overlaps do with FiniteBox.
    const bool finite = Finite(*origin) && Finite(*size) && Finite(*direction) && std::isfinite(angle);
    return AllHits([&](std::vector<QueryHit2D>& hits) {
        if (finite)
            Physics2DQueries::BoxCastAll(*origin, *size, angle, *direction, distance, mask, minDepth, maxDepth, nullptr,
                                         false, hits);
    });
}
int Physics2D_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc(const Vector2f* origin, const Vector2f* size, float angle,
                                                   const Vector2f* direction, MonoArray* results, float distance,
                                                   int mask, float minDepth, float maxDepth)
{
    // The size is checked for being finite only; negative or zero extents pass through to the
    // query.
    if (!Finite(*origin) || !Finite(*size) || !Finite(*direction) || !std::isfinite(angle))
        return 0;
    return HitsInto(results, [&](QueryHit2D* h, int n) {
        return Physics2DQueries::BoxCast(*origin, *size, angle, *direction, distance, mask, minDepth, maxDepth, nullptr,
                                         false, h, n);
    });
}

// Checks all six numbers, z included, because a ray carries 3D vectors and the two-component
// Finite does not accept them. A ray with a good x and y but a NaN depth is refused too.
bool FiniteRay(const Ray& ray)
{
    return std::isfinite(ray.m_Origin.x) && std::isfinite(ray.m_Origin.y) && std::isfinite(ray.m_Origin.z) &&
           std::isfinite(ray.m_Direction.x) && std::isfinite(ray.m_Direction.y) && std::isfinite(ray.m_Direction.z);
}
// The 3D ray's hits, nearest depth first, at most capacity of them.
int RayIntersection(const Ray& ray, float distance, int mask, QueryHit2D* hits, int capacity)
{
    // The query has no form here that stops at a given count, so every hit is collected first and
    // then cut down. Asking for a single hit therefore costs as much as asking for all. A
    // non-finite ray skips the query, leaves the vector empty and makes the count 0.
    std::vector<QueryHit2D> all;
    if (FiniteRay(ray))
        Physics2DQueries::GetRayIntersectionAll(ray.m_Origin, ray.m_Direction, distance, mask, nullptr, all);
    // The smaller of hits found and room available: 7 hits with a capacity of 3 give 3, and 2 hits
    // with a capacity of 5 give 2. The size is cast to int first so that the comparison is between
    // signed values.
    const int count = (int)all.size() < capacity ? (int)all.size() : capacity;
    // Copies from the front, so when hits are cut off it is the ones at the end of the query's
    // order that are lost. For the single form with capacity 1 this means all[0] is the answer,
    // which makes the result depend on the order the query delivers.
    for (int i = 0; i < count; ++i)
        hits[i] = all[(size_t)i];
    return count;
}
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_GetRayIntersection(const Ray* ray, float distance, int mask, void* hit)
{
    // No finite test is needed here because RayIntersection makes it. A bad ray comes back as a
    // count of 0 and is handled by StoreSingleHit as a miss.
    SingleHit(hit, [&](QueryHit2D* h, int n) { return RayIntersection(*ray, distance, mask, h, n); });
}
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(const Ray* ray, float distance, int mask)
{
    return AllHits([&](std::vector<QueryHit2D>& hits) {
        // This form calls the query directly instead of going through RayIntersection, since it
        // has no capacity to cut to, and so it must test the ray itself.
        if (FiniteRay(*ray))
            Physics2DQueries::GetRayIntersectionAll(ray->m_Origin, ray->m_Direction, distance, mask, nullptr, hits);
    });
}
int Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionNonAlloc(const Ray* ray, MonoArray* results, float distance,
                                                              int mask)
{
    // HitsInto passes the array's length as n, which RayIntersection uses as its capacity, so the
    // copy can never run past the native vector. The array and layout tests run first: with an
    // empty array the ray is not even examined.
    return HitsInto(results, [&](QueryHit2D* h, int n) { return RayIntersection(*ray, distance, mask, h, n); });
}

// Returns the script object of one collider, or null both when nothing is there and when the point
// is not finite. Unlike the casts there is no hit record to fill: the collider itself is the whole
// answer.
MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapPoint(const Vector2f* point, int mask, float minDepth, float maxDepth)
{
    if (!Finite(*point))
        return nullptr;
    return WrapperOrNull(Physics2DQueries::OverlapPoint(*point, mask, minDepth, maxDepth, nullptr));
}
// Shared by the All and NonAlloc forms so that the finite test and the query arguments are written
// once. It only adds to the vector, and leaves it empty for a bad point; both callers then go on
// as if nothing was found.
void OverlapPointColliders(const Vector2f& point, int mask, float minDepth, float maxDepth,
                           std::vector<Collider2D*>& colliders)
{
    if (Finite(point))
        Physics2DQueries::OverlapPointAll(point, mask, minDepth, maxDepth, nullptr, colliders);
}
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointAll(const Vector2f* point, int mask, float minDepth,
                                                          float maxDepth)
{
    std::vector<Collider2D*> colliders;
    OverlapPointColliders(*point, mask, minDepth, maxDepth, colliders);
    // Called even when the vector is empty, so a bad point and a point that hits nothing take the
    // same path and give the script the same result.
    return ColliderArray(colliders);
}
int Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointNonAlloc(const Vector2f* point, MonoArray* results, int mask,
                                                        float minDepth, float maxDepth)
{
    std::vector<Collider2D*> colliders;
    OverlapPointColliders(*point, mask, minDepth, maxDepth, colliders);
    // The query has already run in full by this point, whatever the length of the results array.
    // This differs from HitsInto, which looks at the array first; here a null or empty array
    // changes only what is stored, not how much work is done.
    return FillColliderArray(results, colliders);
}

MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircle(const Vector2f* point, float radius, int mask, float minDepth,
                                                         float maxDepth)
{
    // The single form does its own test because it must return a null object, and does not go
    // through OverlapCircleColliders, which gathers every match.
    if (!Finite(*point) || !std::isfinite(radius))
        return nullptr;
    return WrapperOrNull(Physics2DQueries::OverlapCircle(*point, radius, mask, minDepth, maxDepth, nullptr));
}
// The circle counterpart of OverlapPointColliders, with the radius added to the test. A bad point
// or radius leaves the vector as it came in.
void OverlapCircleColliders(const Vector2f& point, float radius, int mask, float minDepth, float maxDepth,
                            std::vector<Collider2D*>& colliders)
{
    if (Finite(point) && std::isfinite(radius))
        Physics2DQueries::OverlapCircleAll(point, radius, mask, minDepth, maxDepth, nullptr, colliders);
}
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleAll(const Vector2f* point, float radius, int mask,
                                                           float minDepth, float maxDepth)
{
    std::vector<Collider2D*> colliders;
    OverlapCircleColliders(*point, radius, mask, minDepth, maxDepth, colliders);
    return ColliderArray(colliders);
}
int Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleNonAlloc(const Vector2f* point, float radius, MonoArray* results,
                                                         int mask, float minDepth, float maxDepth)
{
    std::vector<Collider2D*> colliders;
    OverlapCircleColliders(*point, radius, mask, minDepth, maxDepth, colliders);
    return FillColliderArray(results, colliders);
}

// The one validity rule for all the box overlaps, and through them for the area overlaps as well,
// since those are turned into boxes and make no test of their own.
bool FiniteBox(const Vector2f& point, const Vector2f& size, float angle)
{
    return Finite(point) && Finite(size) && std::isfinite(angle);
}
MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapBox(const Vector2f* point, const Vector2f* size, float angle,
                                                      int mask, float minDepth, float maxDepth)
{
    if (!FiniteBox(*point, *size, angle))
        return nullptr;
    return WrapperOrNull(Physics2DQueries::OverlapBox(*point, *size, angle, mask, minDepth, maxDepth, nullptr));
}
// Feeds both the array-making and the array-filling form below. As the vector is passed in empty,
// a box that fails FiniteBox ends as a list of no colliders.
void OverlapBoxColliders(const Vector2f& point, const Vector2f& size, float angle, int mask, float minDepth,
                         float maxDepth, std::vector<Collider2D*>& colliders)
{
    if (FiniteBox(point, size, angle))
        Physics2DQueries::OverlapBoxAll(point, size, angle, mask, minDepth, maxDepth, nullptr, colliders);
}
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapBoxAll(const Vector2f* point, const Vector2f* size, float angle,
                                                        int mask, float minDepth, float maxDepth)
{
    std::vector<Collider2D*> colliders;
    OverlapBoxColliders(*point, *size, angle, mask, minDepth, maxDepth, colliders);
    return ColliderArray(colliders);
}
int Physics2D_CUSTOM_INTERNAL_CALL_OverlapBoxNonAlloc(const Vector2f* point, const Vector2f* size, float angle,
                                                      MonoArray* results, int mask, float minDepth, float maxDepth)
{
    std::vector<Collider2D*> colliders;
    OverlapBoxColliders(*point, *size, angle, mask, minDepth, maxDepth, colliders);
    return FillColliderArray(results, colliders);
}

// The box between two corners, unrotated.
Vector2f AreaCentre(const Vector2f& a, const Vector2f& b)
{
    // The midpoint of the two corners, the same whichever is passed first. Corners (1, 5) and (4,
    // 1) give ((1 + 4) * 0.5, (5 + 1) * 0.5) = (2.5, 3). The sum is formed before halving, so two
    // coordinates near the top of the float range can overflow to infinity; the box form then
    // finds nothing.
    return Vector2f((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}
Vector2f AreaSize(const Vector2f& a, const Vector2f& b)
{
    // The absolute difference lets the corners come in any order: (1, 5) and (4, 1) give (3, 4),
    // and so do the same corners swapped. Two equal corners give a size of (0, 0), which is finite
    // and still reaches the query.
    return Vector2f(std::fabs(a.x - b.x), std::fabs(a.y - b.y));
}
MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapArea(const Vector2f* pointA, const Vector2f* pointB, int mask,
                                                       float minDepth, float maxDepth)
{
    // The corners need no finite test. A NaN or infinity in either one carries through the sum and
    // the difference: infinity with 1 gives an infinite centre, infinity with minus infinity gives
    // a NaN centre, and FiniteBox refuses both.
    const Vector2f centre = AreaCentre(*pointA, *pointB), size = AreaSize(*pointA, *pointB);
    // Centre and size are locals handed over by address, which is enough because the box form
    // reads them during the call and returns a collider, not anything pointing at them. The angle
    // of 0 keeps the box aligned with the axes.
    return Physics2D_CUSTOM_INTERNAL_CALL_OverlapBox(&centre, &size, 0.0f, mask, minDepth, maxDepth);
}
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaAll(const Vector2f* pointA, const Vector2f* pointB, int mask,
                                                         float minDepth, float maxDepth)
{
    const Vector2f centre = AreaCentre(*pointA, *pointB), size = AreaSize(*pointA, *pointB);
    // Going through the box handler instead of the query itself gives areas the same array for bad
    // or empty input as boxes get.
    return Physics2D_CUSTOM_INTERNAL_CALL_OverlapBoxAll(&centre, &size, 0.0f, mask, minDepth, maxDepth);
}
int Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaNonAlloc(const Vector2f* pointA, const Vector2f* pointB,
                                                       MonoArray* results, int mask, float minDepth, float maxDepth)
{
    const Vector2f centre = AreaCentre(*pointA, *pointB), size = AreaSize(*pointA, *pointB);
    // The results array moves behind the angle here, following the parameter order of the box
    // form, whereas in this function's own signature it comes right after the corners.
    return Physics2D_CUSTOM_INTERNAL_CALL_OverlapBoxNonAlloc(&centre, &size, 0.0f, results, mask, minDepth, maxDepth);
}

// The single list of script member and native handler pairs. X is a macro supplied by the user of
// the list, so the same entries can be expanded once as names and once as addresses. A new call
// needs one line here; every line but the last must end in a backslash, and the entries carry no
// commas between them because the X macros add their own.
#define OSTRA_2D_CALLS(X)                                                                                           \
    X("get_velocityIterations", Physics2D_Get_Custom_PropVelocityIterations)                                        \
    X("set_velocityIterations", Physics2D_Set_Custom_PropVelocityIterations)                                        \
    X("get_positionIterations", Physics2D_Get_Custom_PropPositionIterations)                                        \
    X("set_positionIterations", Physics2D_Set_Custom_PropPositionIterations)                                        \
    X("INTERNAL_get_gravity", Physics2D_CUSTOM_INTERNAL_get_gravity)                                                \
    X("INTERNAL_set_gravity", Physics2D_CUSTOM_INTERNAL_set_gravity)                                                \
    X("get_queriesHitTriggers", Physics2D_Get_Custom_PropQueriesHitTriggers)                                        \
    X("set_queriesHitTriggers", Physics2D_Set_Custom_PropQueriesHitTriggers)                                        \
    X("get_queriesStartInColliders", Physics2D_Get_Custom_PropQueriesStartInColliders)                              \
    X("set_queriesStartInColliders", Physics2D_Set_Custom_PropQueriesStartInColliders)                              \
    X("get_changeStopsCallbacks", Physics2D_Get_Custom_PropChangeStopsCallbacks)                                    \
    X("set_changeStopsCallbacks", Physics2D_Set_Custom_PropChangeStopsCallbacks)                                    \
    X("get_velocityThreshold", Physics2D_Get_Custom_PropVelocityThreshold)                                          \
    X("set_velocityThreshold", Physics2D_Set_Custom_PropVelocityThreshold)                                          \
    X("get_maxLinearCorrection", Physics2D_Get_Custom_PropMaxLinearCorrection)                                      \
    X("set_maxLinearCorrection", Physics2D_Set_Custom_PropMaxLinearCorrection)                                      \
    X("get_maxAngularCorrection", Physics2D_Get_Custom_PropMaxAngularCorrection)                                    \
    X("set_maxAngularCorrection", Physics2D_Set_Custom_PropMaxAngularCorrection)                                    \
    X("get_maxTranslationSpeed", Physics2D_Get_Custom_PropMaxTranslationSpeed)                                      \
    X("set_maxTranslationSpeed", Physics2D_Set_Custom_PropMaxTranslationSpeed)                                      \
    X("get_maxRotationSpeed", Physics2D_Get_Custom_PropMaxRotationSpeed)                                            \
    X("set_maxRotationSpeed", Physics2D_Set_Custom_PropMaxRotationSpeed)                                            \
    X("get_minPenetrationForPenalty", Physics2D_Get_Custom_PropMinPenetrationForPenalty)                            \
    X("set_minPenetrationForPenalty", Physics2D_Set_Custom_PropMinPenetrationForPenalty)                            \
    X("get_baumgarteScale", Physics2D_Get_Custom_PropBaumgarteScale)                                                \
    X("set_baumgarteScale", Physics2D_Set_Custom_PropBaumgarteScale)                                                \
    X("get_baumgarteTOIScale", Physics2D_Get_Custom_PropBaumgarteTOIScale)                                          \
    X("set_baumgarteTOIScale", Physics2D_Set_Custom_PropBaumgarteTOIScale)                                          \
    X("get_timeToSleep", Physics2D_Get_Custom_PropTimeToSleep)                                                      \
    X("set_timeToSleep", Physics2D_Set_Custom_PropTimeToSleep)                                                      \
    X("get_linearSleepTolerance", Physics2D_Get_Custom_PropLinearSleepTolerance)                                    \
    X("set_linearSleepTolerance", Physics2D_Set_Custom_PropLinearSleepTolerance)                                    \
    X("get_angularSleepTolerance", Physics2D_Get_Custom_PropAngularSleepTolerance)                                  \
    X("set_angularSleepTolerance", Physics2D_Set_Custom_PropAngularSleepTolerance)                                  \
    X("get_alwaysShowColliders", Physics2D_Get_Custom_PropAlwaysShowColliders)                                      \
    X("set_alwaysShowColliders", Physics2D_Set_Custom_PropAlwaysShowColliders)                                      \
    X("get_showColliderSleep", Physics2D_Get_Custom_PropShowColliderSleep)                                          \
    X("set_showColliderSleep", Physics2D_Set_Custom_PropShowColliderSleep)                                          \
    X("get_showColliderContacts", Physics2D_Get_Custom_PropShowColliderContacts)                                    \
    X("set_showColliderContacts", Physics2D_Set_Custom_PropShowColliderContacts)                                    \
    X("get_contactArrowScale", Physics2D_Get_Custom_PropContactArrowScale)                                          \
    X("set_contactArrowScale", Physics2D_Set_Custom_PropContactArrowScale)                                          \
    X("INTERNAL_get_colliderAwakeColor", Physics2D_CUSTOM_INTERNAL_get_colliderAwakeColor)                          \
    X("INTERNAL_set_colliderAwakeColor", Physics2D_CUSTOM_INTERNAL_set_colliderAwakeColor)                          \
    X("INTERNAL_get_colliderAsleepColor", Physics2D_CUSTOM_INTERNAL_get_colliderAsleepColor)                        \
    X("INTERNAL_set_colliderAsleepColor", Physics2D_CUSTOM_INTERNAL_set_colliderAsleepColor)                        \
    X("INTERNAL_get_colliderContactColor", Physics2D_CUSTOM_INTERNAL_get_colliderContactColor)                      \
    X("INTERNAL_set_colliderContactColor", Physics2D_CUSTOM_INTERNAL_set_colliderContactColor)                      \
    X("IgnoreCollision", Physics2D_CUSTOM_IgnoreCollision)                                                          \
    X("GetIgnoreCollision", Physics2D_CUSTOM_GetIgnoreCollision)                                                    \
    X("IgnoreLayerCollision", Physics2D_CUSTOM_IgnoreLayerCollision)                                                \
    X("GetIgnoreLayerCollision", Physics2D_CUSTOM_GetIgnoreLayerCollision)                                          \
    X("SetLayerCollisionMask", Physics2D_CUSTOM_SetLayerCollisionMask)                                              \
    X("GetLayerCollisionMask", Physics2D_CUSTOM_GetLayerCollisionMask)                                              \
    X("IsTouching", Physics2D_CUSTOM_IsTouching)                                                                    \
    X("IsTouchingLayers", Physics2D_CUSTOM_IsTouchingLayers)                                                        \
    X("INTERNAL_CALL_Internal_Linecast", Physics2D_CUSTOM_INTERNAL_CALL_Internal_Linecast)                          \
    X("INTERNAL_CALL_LinecastAll", Physics2D_CUSTOM_INTERNAL_CALL_LinecastAll)                                      \
    X("INTERNAL_CALL_LinecastNonAlloc", Physics2D_CUSTOM_INTERNAL_CALL_LinecastNonAlloc)                            \
    X("INTERNAL_CALL_Internal_Raycast", Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast)                            \
    X("INTERNAL_CALL_RaycastAll", Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll)                                        \
    X("INTERNAL_CALL_RaycastNonAlloc", Physics2D_CUSTOM_INTERNAL_CALL_RaycastNonAlloc)                              \
    X("INTERNAL_CALL_Internal_CircleCast", Physics2D_CUSTOM_INTERNAL_CALL_Internal_CircleCast)                      \
    X("INTERNAL_CALL_CircleCastAll", Physics2D_CUSTOM_INTERNAL_CALL_CircleCastAll)                                  \
    X("INTERNAL_CALL_CircleCastNonAlloc", Physics2D_CUSTOM_INTERNAL_CALL_CircleCastNonAlloc)                        \
    X("INTERNAL_CALL_Internal_BoxCast", Physics2D_CUSTOM_INTERNAL_CALL_Internal_BoxCast)                            \
    X("INTERNAL_CALL_BoxCastAll", Physics2D_CUSTOM_INTERNAL_CALL_BoxCastAll)                                        \
    X("INTERNAL_CALL_BoxCastNonAlloc", Physics2D_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc)                              \
    X("INTERNAL_CALL_Internal_GetRayIntersection", Physics2D_CUSTOM_INTERNAL_CALL_Internal_GetRayIntersection)      \
    X("INTERNAL_CALL_GetRayIntersectionAll", Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll)                  \
    X("INTERNAL_CALL_GetRayIntersectionNonAlloc", Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionNonAlloc)        \
    X("INTERNAL_CALL_OverlapPoint", Physics2D_CUSTOM_INTERNAL_CALL_OverlapPoint)                                    \
    X("INTERNAL_CALL_OverlapPointAll", Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointAll)                              \
    X("INTERNAL_CALL_OverlapPointNonAlloc", Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointNonAlloc)                    \
    X("INTERNAL_CALL_OverlapCircle", Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircle)                                  \
    X("INTERNAL_CALL_OverlapCircleAll", Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleAll)                            \
    X("INTERNAL_CALL_OverlapCircleNonAlloc", Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleNonAlloc)                  \
    X("INTERNAL_CALL_OverlapBox", Physics2D_CUSTOM_INTERNAL_CALL_OverlapBox)                                        \
    X("INTERNAL_CALL_OverlapBoxAll", Physics2D_CUSTOM_INTERNAL_CALL_OverlapBoxAll)                                  \
    X("INTERNAL_CALL_OverlapBoxNonAlloc", Physics2D_CUSTOM_INTERNAL_CALL_OverlapBoxNonAlloc)                        \
    X("INTERNAL_CALL_OverlapArea", Physics2D_CUSTOM_INTERNAL_CALL_OverlapArea)                                      \
    X("INTERNAL_CALL_OverlapAreaAll", Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaAll)                                \
    X("INTERNAL_CALL_OverlapAreaNonAlloc", Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaNonAlloc)

// Adjacent string literals are joined at compile time, so "IsTouching" becomes
// "OstraEngine.Physics2D::IsTouching". Part of the script's class name is therefore written only
// here, and the member strings in the list must be bare names. The handler argument is unused in
// this expansion.
#define OSTRA_2D_NAME(member, handler) "OstraEngine.Physics2D::" member,
// The cast removes the function's type so that handlers of different signatures fit in one array.
// From here on the compiler cannot check a handler against its script declaration, so parameters
// and return types have to be kept in step by hand. A handler name that does not exist still fails
// to compile.
#define OSTRA_2D_HANDLER(member, handler) (const void*)&handler,
// Each expanded entry ends in a comma, and the nullptr after the last one closes the array as an
// end marker. Being const at namespace scope, the array is private to this source file and is
// reached from outside through GetPhysics2DWorldBindings.
const char* const s_Names[] = {OSTRA_2D_CALLS(OSTRA_2D_NAME) nullptr};
// Built from the same list in the same order, so entry i here is the handler for name i above.
// That pairing by index is the only link between the two arrays; sorting or filtering one alone
// would bind script calls to the wrong functions.
const void* const s_Functions[] = {OSTRA_2D_CALLS(OSTRA_2D_HANDLER) nullptr};
// Compares sizes in bytes, which amounts to comparing entry counts where both kinds of pointer
// have the same size. It guards against one array being edited apart from the list; it cannot
// notice a name paired with the wrong handler.
static_assert(sizeof(s_Names) == sizeof(s_Functions), "one handler per name");
#undef OSTRA_2D_NAME
#undef OSTRA_2D_HANDLER
#undef OSTRA_2D_CALLS
} // namespace Physics2DWorldCalls

// The only way out of this file for the tables. Both arrays have static storage, so the pointers
// stay valid for as long as the program runs and the receiver has nothing to free. The segment
// carries no length: the nullptr at the end of each array marks where it stops.
Physics2DBindingSegment GetPhysics2DWorldBindings()
{
    return {Physics2DWorldCalls::s_Names, Physics2DWorldCalls::s_Functions};
}
