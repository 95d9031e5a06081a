#pragma once
// What the 2D physics script calls share: resolving components, the script hit records and the
// arrays handed back to scripts. Hits are always queried into native memory first; script memory
// only ever receives finished records, their collider through the runtime's barriered store, so the
// collector never sees a raw engine address in a managed slot.
#include <stddef.h>

#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Physics2D/Physics2DQueries.h"

class Collider2D;

namespace Physics2DBindingSupport
{
template<class T>
T& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<T>(self).GetReference();
}

template<class T>
T* PtrOf(MonoObject* object)
{
    return ReadOnlyScriptingObjectOfType<T>(object).GetPtr();
}

// The script hit record's class and where its fields sit, read from the class itself (the element
// size differs between 32- and 64-bit runtimes). Null class: the optional record is missing.
struct HitLayout
{
    MonoClass* klass = nullptr;
    size_t elementSize = 0;
    size_t centroid = 0, point = 0, normal = 0, distance = 0, fraction = 0, collider = 0;
};
const HitLayout* GetHitLayout();

// Writes one finished record (collider as its script object) into script memory.
void StoreHit(const HitLayout& layout, void* element, const QueryHit2D& hit);
// A record of the script's out argument: only the collider word is converted when the query hit.
void StoreSingleHit(void* scriptHit, int found, const QueryHit2D& hit);

size_t ArrayLength(MonoArray* array);
// n hits into the script array's first n elements; returns n.
int FillHitArray(MonoArray* results, const QueryHit2D* hits, int count);

MonoArray* CreateEmptyStructArray(MonoClass* klass);
// A new script hit array; null without the script class.
MonoArray* ConvertNativeRaycastHits2DToManaged(const QueryHit2D* hits, int count);
// A new Collider2D array with the colliders' script objects, in order.
MonoArray* ColliderArray(const std::vector<Collider2D*>& colliders);
// The first min(found, length) colliders into the script array; returns that number.
int FillColliderArray(MonoArray* results, const std::vector<Collider2D*>& colliders);
MonoObject* WrapperOrNull(Object* object);

MonoArray* Vector2Array(const Vector2f* points, size_t count);
// The script array's points (none for a null array).
void ReadVector2Array(MonoArray* array, std::vector<Vector2f>& points);
} // namespace Physics2DBindingSupport

// The registration table of one script class: names and handlers side by side, closed by null.
struct Physics2DBindingSegment
{
    const char* const* names;
    const void* const* functions;
};
