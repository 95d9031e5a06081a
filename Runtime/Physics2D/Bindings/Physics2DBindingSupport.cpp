/*
 * Moves data between native query results and script memory for the 2D physics calls. Hit records
 * rest on GetHitLayout, which finds the field offsets by name and keeps them in one static layout;
 * StoreHit writes through those offsets, and the single-hit and array functions all end in it.
 * Engine objects cross as their script wrappers through WrapperOrNull, and point lists are copied
 * whole in either direction. A missing script class or a null array comes out as null, zero or an
 * untouched record.
 */
#include "Runtime/Physics2D/Bindings/Physics2DBindingSupport.h"

#include <string.h>

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DScriptingClasses.h"

namespace Physics2DBindingSupport
{
namespace
{
// A value-type field's offset inside an array element (the boxed offset less the object header).
bool ElementFieldOffset(MonoClass* klass, const char* name, size_t& offset)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    const int header = (int)(2 * sizeof(void*));
    // Mono reports offsets as in a boxed object, after a header of two pointers: 16 bytes on
    // 64-bit, 8 on 32-bit. A boxed offset of 24 becomes 8 inside a 64-bit array element; an offset
    // below the header is refused, as the subtraction would go negative.
    if (field == nullptr || mono_field_get_offset(field) < header)
        return false;
    offset = (size_t)(mono_field_get_offset(field) - header);
    return true;
}

bool ReadLayout(MonoClass* klass, HitLayout& layout)
{
    // Stored before the fields are read, so a class whose layout fails is remembered as well and
    // GetHitLayout does not look it up again on each call.
    layout.klass = klass;
    layout.elementSize = (size_t)mono_class_array_element_size(klass);
    bool known = ElementFieldOffset(klass, "m_Centroid", layout.centroid);
    known = ElementFieldOffset(klass, "m_Point", layout.point) && known;
    known = ElementFieldOffset(klass, "m_Normal", layout.normal) && known;
    known = ElementFieldOffset(klass, "m_Distance", layout.distance) && known;
    known = ElementFieldOffset(klass, "m_Fraction", layout.fraction) && known;
    known = ElementFieldOffset(klass, "m_Collider", layout.collider) && known;
    // The collider slot must lie wholly inside the element: at offset 32 with 8-byte pointers, the
    // element needs at least 40 bytes.
    return known && layout.collider + sizeof(void*) <= layout.elementSize;
}
} // namespace

const HitLayout* GetHitLayout()
{
    const Physics2DScriptingClasses* classes = GetPhysics2DScriptingClasses();
    MonoClass* klass = classes != nullptr ? classes->raycastHit2D : nullptr;
    if (klass == nullptr)
        return nullptr;
    // Read once per class: a reloaded assembly brings a new class, and with it a new reading.
    static HitLayout cached;
    static bool valid = false;
    if (cached.klass != klass)
        valid = ReadLayout(klass, cached);
    return valid ? &cached : nullptr;
}

void StoreHit(const HitLayout& layout, void* element, const QueryHit2D& hit)
{
    char* bytes = static_cast<char*>(element);
    memcpy(bytes + layout.centroid, &hit.centroid, sizeof(Vector2f));
    memcpy(bytes + layout.point, &hit.point, sizeof(Vector2f));
    memcpy(bytes + layout.normal, &hit.normal, sizeof(Vector2f));
    memcpy(bytes + layout.distance, &hit.distance, sizeof(float));
    memcpy(bytes + layout.fraction, &hit.fraction, sizeof(float));
    // The collider is a managed reference, so it cannot be copied like the floats above; the
    // collector has to learn of the store. A hit without a collider stores null.
    mono_gc_wbarrier_generic_store(bytes + layout.collider, WrapperOrNull(hit.collider));
}

void StoreSingleHit(void* scriptHit, int found, const QueryHit2D& hit)
{
    const HitLayout* layout = GetHitLayout();
    // On a miss the script's record keeps what it held.
    if (found == 1 && scriptHit != nullptr && layout != nullptr)
        StoreHit(*layout, scriptHit, hit);
}

size_t ArrayLength(MonoArray* array)
{
    return array != nullptr ? scripting_array_length(array) : 0;
}

int FillHitArray(MonoArray* results, const QueryHit2D* hits, int count)
{
    const HitLayout* layout = GetHitLayout();
    if (results == nullptr || layout == nullptr || count <= 0)
        return 0;
    const size_t length = ArrayLength(results);
    // Compared as size_t, which needs the positive count tested above: 5 hits into 3 elements
    // store 3, while 2 hits store 2 and leave the third element alone.
    const int stored = (size_t)count < length ? count : (int)length;
    for (int i = 0; i < stored; ++i)
        StoreHit(*layout, scripting_array_element_ptr(results, (size_t)i, layout->elementSize), hits[i]);
    return stored;
}

MonoArray* CreateEmptyStructArray(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    return scripting_array_new(klass, (size_t)mono_class_array_element_size(klass), 0);
}

MonoArray* ConvertNativeRaycastHits2DToManaged(const QueryHit2D* hits, int count)
{
    const HitLayout* layout = GetHitLayout();
    if (layout == nullptr)
        return nullptr;
    if (count <= 0)
        return CreateEmptyStructArray(layout->klass);
    MonoArray* array = scripting_array_new(layout->klass, layout->elementSize, (size_t)count);
    if (array != nullptr)
        FillHitArray(array, hits, count);
    return array;
}

MonoObject* WrapperOrNull(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

MonoArray* ColliderArray(const std::vector<Collider2D*>& colliders)
{
    MonoClass* klass = Scripting::ScriptingWrapperClassForClassID(Collider2D::GetClassIDStatic());
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(klass, sizeof(void*), colliders.size());
    for (size_t i = 0; array != nullptr && i < colliders.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, WrapperOrNull(colliders[i]));
    return array;
}

int FillColliderArray(MonoArray* results, const std::vector<Collider2D*>& colliders)
{
    const size_t length = ArrayLength(results);
    if (length == 0)
        return 0;
    // Script arrays are covariant: a BoxCollider2D[] may arrive as a Collider2D[]. The store does
    // not check types, so a collider that does not fit the element class is left out.
    MonoClass* elementClass = mono_class_get_element_class(mono_object_get_class((MonoObject*)results));
    // With a plain Collider2D[] every wrapper fits, so the type test per element is skipped.
    const bool anyCollider = elementClass == Scripting::ScriptingWrapperClassForClassID(Collider2D::GetClassIDStatic());
    size_t stored = 0;
    for (size_t i = 0; i < colliders.size() && stored < length; ++i)
    {
        MonoObject* wrapper = WrapperOrNull(colliders[i]);
        if (!anyCollider && wrapper != nullptr && mono_object_isinst(wrapper, elementClass) == nullptr)
            continue;
        // Only a store moves the index on, so skipped colliders leave no gaps: box, circle, box
        // into a BoxCollider2D[2] fills both elements.
        Scripting::SetScriptingArrayObjectElementImpl(results, stored++, wrapper);
    }
    return (int)stored;
}

MonoArray* Vector2Array(const Vector2f* points, size_t count)
{
    MonoClass* klass = GetCoreScriptingClasses().vector2;
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(klass, sizeof(Vector2f), count);
    // The elements are plain floats without references, so a block copy needs no barrier. The
    // count test keeps memcpy away from a null points pointer, which callers may pass with a count
    // of zero.
    if (array != nullptr && count > 0)
        memcpy(scripting_array_element_ptr(array, 0, sizeof(Vector2f)), points, count * sizeof(Vector2f));
    return array;
}

void ReadVector2Array(MonoArray* array, std::vector<Vector2f>& points)
{
    const size_t count = ArrayLength(array);
    points.resize(count);
    if (count > 0)
        memcpy(points.data(), scripting_array_element_ptr(array, 0, sizeof(Vector2f)), count * sizeof(Vector2f));
}
} // namespace Physics2DBindingSupport
