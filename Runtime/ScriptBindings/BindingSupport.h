#pragma once
// What the graphics binding files share: script arrays of plain values, script lists, the layout
// of script structs that hold references (taken from the runtime, never from fixed numbers), and
// property names that scripts hand in as integers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Meshes/MeshScripting.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingAPI.h"

class Mesh;

namespace GraphicsBindingSupport
{
// The awake mode of objects that scripts create.
enum
{
    kAwakeCreatedFromCode = 4
};

// A property-name index a script obtained earlier: true only for a name the table interned (a
// common name or a built-in one). Anything else (-1 of a null name, a made-up number) is ignored
// by the rows that take names as integers.
bool IsKnownPropertyName(int nameIndex);

// Element 0 of a plain-value array, or null for a null or empty array.
template<class T>
inline T* ArrayData(MonoArray* array)
{
    if (array == nullptr || scripting_array_length(array) == 0)
        return nullptr;
    return static_cast<T*>(scripting_array_element_ptr(array, 0, sizeof(T)));
}
inline size_t ArrayLength(MonoArray* array)
{
    return scripting_array_length_safe(array);
}

// The bytes of one element of an array of plain values, from the array's own class (a script's own
// measure may differ, such as 4 for a bool); 0 when an element is or holds a reference anywhere, as
// raw bytes written over those would be taken for references.
size_t PlainArrayElementSize(MonoArray* array);

// A new array of `count` elements of the class, filled with one block copy of `data` (which may be
// null for zeroed elements).
MonoArray* NewPlainArray(MonoClass* elementClass, size_t elementSize, size_t count, const void* data);
// The common classes of the core library the engine keeps.
MonoClass* Int32Class();
MonoClass* SingleClass();
MonoClass* ByteClass();
MonoClass* StringClass();
// An array of the managed class of the class ID (its wrappers), `count` null elements.
MonoArray* NewObjectArray(int classID, size_t count);

// Script lists and struct fields, as the scripting layer reads and writes them.
using Scripting::IncrementListVersion;
using Scripting::ListBackingArray;
using Scripting::SetListSize;
using Scripting::StructFieldOffset;
// The engine assembly's class of that name (namespace "OstraEngine" unless given).
MonoClass* EngineClass(const char* name, const char* nameSpace = "OstraEngine");

// Script RenderBuffer structs (an instance ID and a surface pointer, laid out by the runtime): one
// behind a by-reference argument (null reads as the empty buffer), one element of an array, and a
// result slot.
// A script keeps its buffer after the render texture is released: the surface reads as null (and
// `stale`, when given, is set) unless the texture named by the instance ID is alive and still owns
// the surface, or, without a texture, the surface is the screen's.
ScriptingRenderBuffer ReadScriptRenderBuffer(const void* data, bool* stale = nullptr);
ScriptingRenderBuffer ReadScriptRenderBufferElement(MonoArray* array, size_t index, bool* stale = nullptr);
RenderSurfaceBase* LiveScriptRenderSurface(int renderTextureInstanceID, RenderSurfaceBase* surface);
void WriteScriptRenderBuffer(void* data, const ScriptingRenderBuffer& buffer);
// The elements of a script struct array and where their fields lie (offsets from the runtime).
class StructElements
{
public:
    explicit StructElements(MonoArray* array);
    size_t Count() const { return m_Count; }
    int Offset(const char* field) const { return StructFieldOffset(m_Class, field); }
    // The value at the field's offset in element `index` (below Count()); a default for a missing field.
    template<class T>
    T Read(size_t index, int offset) const
    {
        T value = T();
        if (offset >= 0)
            memcpy(&value, static_cast<const char*>(scripting_array_element_ptr(m_Array, index, m_ElementSize)) + offset,
                   sizeof(T));
        return value;
    }

private:
    MonoArray* m_Array;
    MonoClass* m_Class = nullptr;
    size_t m_ElementSize = 0;
    size_t m_Count = 0;
};

// The mesh of an instance ID a script struct carries; null for 0, a missing object or another class.
Mesh* MeshForInstanceID(int instanceID);
} // namespace GraphicsBindingSupport
