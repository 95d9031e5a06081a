/*
 * Supports the graphics bindings where native code meets script memory: it measures, creates and
 * fills managed arrays, reads script structs by field offsets asked from the runtime, and turns
 * script strings into property indices. Render buffers take the longest path: the cached layout
 * gives the two field offsets, the fields are copied out, and the surface pointer is kept only if
 * its owner still has it. That pointer is compared but never dereferenced here, since a script may
 * hold it after the surface is gone. The layout cache is static state, refreshed when the engine's
 * RenderBuffer class changes.
 */
#include "Runtime/ScriptBindings/BindingSupport.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Textures/RenderTexture.h"

namespace GraphicsBindingSupport
{
bool IsKnownPropertyName(int nameIndex)
{
    // The index of a null name is turned away before it is used for a lookup.
    if (nameIndex == -1)
        return false;
    // The index is put into a name object directly, without interning anything, and the text it
    // resolves to is tested: "<noninit>" marks an index that has no name.
    ZazovoDor::FastPropertyName name;
    name.index = nameIndex;
    return strcmp(name.GetName(), "<noninit>") != 0;
}

namespace
{
// Whether a value of the class holds a reference in any field, nested values included; a nesting
// too deep to follow counts as one.
bool ValueHoldsReferences(MonoClass* valueClass, int nesting)
{
    // The outermost class is level 0, so levels 0 to 16 are inspected. Answering true is the
    // cautious side: the array is refused rather than overwritten as raw bytes.
    if (nesting > 16)
        return true;
    const uint32_t kStaticField = 0x10;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(valueClass, &iterator))
    {
        // Static fields take no room in an array element, so a static reference does not matter
        // here.
        if ((mono_field_get_flags(field) & kStaticField) != 0)
            continue;
        MonoType* type = mono_field_get_type(field);
        // A field whose type cannot be found counts as a reference, for the same caution.
        if (type == nullptr || mono_type_is_reference(type) || mono_type_is_byref(type))
            return true;
        const int kind = mono_type_get_type(type);
        // A generic struct reports its own kind, not VALUETYPE, so both kinds are followed.
        // Generic classes have already returned above as references.
        if (kind == MONO_TYPE_VALUETYPE || kind == MONO_TYPE_GENERICINST)
        {
            MonoClass* fieldClass = mono_class_from_mono_type(type);
            if (fieldClass == nullptr)
                return true;
            // An enum is a plain integer underneath and needs no descent.
            if (!mono_class_is_enum(fieldClass) && ValueHoldsReferences(fieldClass, nesting + 1))
                return true;
        }
    }
    return false;
}
} // namespace

size_t PlainArrayElementSize(MonoArray* array)
{
    if (array == nullptr)
        return 0;
    MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(array));
    // The null tests run along the chain, so a missing array class ends in the same 0 as an
    // element that is a reference type.
    MonoClass* element = arrayClass != nullptr ? mono_class_get_element_class(arrayClass) : nullptr;
    if (element == nullptr || !mono_class_is_valuetype(element))
        return 0;
    // Passing the value-type test is not enough: a struct with a string field passes it and is
    // refused here.
    if (!mono_class_is_enum(element) && ValueHoldsReferences(element, 0))
        return 0;
    const int size = mono_array_element_size(arrayClass);
    return size > 0 ? (size_t)size : 0;
}

// The caller vouches for the sizes: elementSize must be the element size of the class, and data
// must hold count elements. The elements must be free of references, as memcpy tells the garbage
// collector nothing.
MonoArray* NewPlainArray(MonoClass* elementClass, size_t elementSize, size_t count, const void* data)
{
    MonoArray* array = scripting_array_new(elementClass, elementSize, count);
    if (array != nullptr && count != 0 && data != nullptr)
        memcpy(scripting_array_element_ptr(array, 0, elementSize), data, elementSize * count);
    return array;
}

// This getter and the three after it ask the manager on each call and keep no copy.
MonoClass* Int32Class()
{
    return GetMonoManager().GetCommonClasses().int32;
}
MonoClass* SingleClass()
{
    return GetMonoManager().GetCommonClasses().floatSingle;
}
MonoClass* ByteClass()
{
    return GetMonoManager().GetCommonClasses().byteClass;
}
MonoClass* StringClass()
{
    return GetMonoManager().GetCommonClasses().string;
}

MonoArray* NewObjectArray(int classID, size_t count)
{
    // A class ID without a managed class falls back to System.Object, so the array can still hold
    // any wrapper.
    MonoClass* klass = GetMonoManager().ClassIDToScriptingClass(classID);
    return scripting_array_new(klass != nullptr ? klass : GetMonoManager().GetCommonClasses().systemObject,
                               sizeof(MonoObject*), count);
}

MonoClass* EngineClass(const char* name, const char* nameSpace)
{
    MonoImage* image = GetScriptingEngineImage();
    // Null when there is no engine image; callers have to allow for that.
    return image != nullptr ? mono_class_from_name(image, nameSpace, name) : nullptr;
}

namespace
{
// Where the two fields lie inside a script RenderBuffer. An offset of -1 means unknown, and
// readers and writers test for it before touching memory.
struct RenderBufferLayout
{
    MonoClass* klass = nullptr;
    int instanceID = -1;
    int surface = -1;
    int size = 0;
};
// Looked up again whenever the engine assembly's class changes (a domain reload).
const RenderBufferLayout& ScriptRenderBufferLayout()
{
    static RenderBufferLayout layout;
    MonoClass* klass = EngineClass("RenderBuffer");
    // The class pointer is the cache key. Before the engine class is first found both sides are
    // null, so the defaults stay and the readers return empty buffers.
    if (klass != layout.klass)
    {
        layout.klass = klass;
        layout.instanceID = StructFieldOffset(klass, "m_RenderTextureInstanceID");
        layout.surface = StructFieldOffset(klass, "m_BufferPtr");
        layout.size = klass != nullptr ? mono_class_value_size(klass, nullptr) : 0;
    }
    return layout;
}
} // namespace

RenderSurfaceBase* LiveScriptRenderSurface(int renderTextureInstanceID, RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    // ID 0 stands for the screen, so the surface must be one of the device's two back buffers;
    // without a device there is nothing to compare it with.
    if (renderTextureInstanceID == 0)
    {
        if (!IsGfxDevice())
            return nullptr;
        GfxDevice& device = GetGfxDevice();
        return surface == device.GetBackBufferColorSurface().object || surface == device.GetBackBufferDepthSurface().object
                   ? surface
                   : nullptr;
    }
    // The owner is looked up by ID and its class checked, so the ID of another kind of object
    // gives null.
    const RenderTexture* texture = ObjectCastIfOfClass<RenderTexture>(Object::IDToPointer(renderTextureInstanceID));
    if (texture == nullptr)
        return nullptr;
    // A released and recreated texture has the same ID but may have other surfaces, so a live
    // texture alone is not enough.
    return surface == texture->GetColorSurfaceHandle().object || surface == texture->GetDepthSurfaceHandle().object ||
                   surface == texture->GetResolveSurfaceHandle().object
               ? surface
               : nullptr;
}

ScriptingRenderBuffer ReadScriptRenderBuffer(const void* data, bool* stale)
{
    ScriptingRenderBuffer buffer;
    const RenderBufferLayout& layout = ScriptRenderBufferLayout();
    if (data == nullptr || layout.instanceID < 0 || layout.surface < 0)
        return buffer;
    const char* bytes = static_cast<const char*>(data);
    // memcpy is used because the offsets come from the runtime and the bytes are not a native
    // struct.
    memcpy(&buffer.m_RenderTextureInstanceID, bytes + layout.instanceID, sizeof(int32_t));
    memcpy(&buffer.m_BufferPtr, bytes + layout.surface, sizeof(void*));
    RenderSurfaceBase* live = LiveScriptRenderSurface(buffer.m_RenderTextureInstanceID, buffer.m_BufferPtr);
    // The flag is only ever set, never cleared, so one flag can gather several reads; the caller
    // must start it at false. A buffer whose pointer was null from the start is not stale.
    if (live != buffer.m_BufferPtr && stale != nullptr)
        *stale = true;
    buffer.m_BufferPtr = live;
    return buffer;
}

ScriptingRenderBuffer ReadScriptRenderBufferElement(MonoArray* array, size_t index, bool* stale)
{
    const RenderBufferLayout& layout = ScriptRenderBufferLayout();
    if (array == nullptr || index >= scripting_array_length(array) || layout.size <= 0)
        return ScriptingRenderBuffer();
    // The stride comes from the array's own class, so elements are found even if the struct has
    // fields beyond the two read here.
    const int elementSize = mono_array_element_size(mono_object_get_class((MonoObject*)array));
    return ReadScriptRenderBuffer(scripting_array_element_ptr(array, index, (size_t)elementSize), stale);
}

void WriteScriptRenderBuffer(void* data, const ScriptingRenderBuffer& buffer)
{
    const RenderBufferLayout& layout = ScriptRenderBufferLayout();
    if (data == nullptr || layout.instanceID < 0 || layout.surface < 0)
        return;
    // Only the two known fields are written; other bytes of the struct stay as they were.
    char* bytes = static_cast<char*>(data);
    memcpy(bytes + layout.instanceID, &buffer.m_RenderTextureInstanceID, sizeof(int32_t));
    memcpy(bytes + layout.surface, &buffer.m_BufferPtr, sizeof(void*));
}
// A null array leaves Count() at 0, so a loop over the elements does nothing.
StructElements::StructElements(MonoArray* array) : m_Array(array)
{
    if (array == nullptr)
        return;
    MonoClass* arrayClass = mono_object_get_class((MonoObject*)array);
    m_Class = mono_class_get_element_class(arrayClass);
    m_ElementSize = (size_t)mono_array_element_size(arrayClass);
    m_Count = scripting_array_length(array);
}

Mesh* MeshForInstanceID(int instanceID)
{
    return instanceID != 0 ? (Mesh*)PPtr<Mesh>(instanceID) : nullptr;
}
} // namespace GraphicsBindingSupport

int ScriptingStringToProperty(ICallString& name)
{
    // -1 is the index that IsKnownPropertyName rejects.
    if (name.IsNull())
        return -1;
    const int kShortPropertyName = 255;
    const int length = name.Length();
    // Room for 255 characters and the NUL, which keeps usual names off the heap. A name of 256
    // characters, or one with a character outside ASCII, takes the UTF-8 path below.
    char shortName[kShortPropertyName + 1];
    if (length <= kShortPropertyName && FastTestAndConvertUtf16ToAscii(shortName, name.GetRawCharBuffer(), length))
    {
        // The conversion is given only the characters, so the end is set here: "_MainTex" has
        // length 8 and gets its NUL at index 8.
        shortName[length] = '\0';
        return ZazovoDor::FastPropertyName(shortName).index;
    }
    char* text = mono_string_to_utf8(name.GetScriptingString());
    // The index is taken before the text is freed. The text was allocated by Mono and has to go
    // back through mono_free.
    const int index = ZazovoDor::FastPropertyName(text != nullptr ? text : "").index;
    mono_free(text);
    return index;
}
