// The script calls of the canvas UI: "OstraEngine.Canvas", "OstraEngine.CanvasGroup",
// "OstraEngine.CanvasRenderer" and "OstraEngine.RectTransformUtility".
#include "Runtime/UI/UIBindings.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/TextRendering/UIVertex.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace
{
// The script methods native code calls: built on first request, again after a domain reload.
struct UIScriptingClasses
{
    ScriptingMethodMono sendWillRenderCanvases;
};
// Null means the classes have not been requested yet or have been freed. GetUIScriptingClasses
// allocates the object, FreeUIScriptingClasses deletes it, and callers just borrow the pointer.
UIScriptingClasses* gUIScriptingClasses = nullptr;

// Writes through the global pointer, so the object must already exist. It refills that object in
// place, which means a pointer handed out before a domain reload stays valid afterwards and then
// shows the new method.
void FillUIScriptingClasses()
{
    gUIScriptingClasses->sendWillRenderCanvases =
        RequireMethod("OstraEngine.dll", "OstraEngine", "Canvas", "SendWillRenderCanvases");
}
// Does nothing if no caller has asked for the classes yet. The first request will look the method
// up in whatever domain is current then.
void RefillUIScriptingClasses()
{
    if (gUIScriptingClasses != nullptr)
        FillUIScriptingClasses();
}
void FreeUIScriptingClasses()
{
    delete gUIScriptingClasses;
    // Clearing the pointer lets the next GetUIScriptingClasses call build a new object; without
    // it, that call would return deleted memory.
    gUIScriptingClasses = nullptr;
}
// Returns the cached classes, building them if needed, or null while there are none and Mono is
// not running. Callers must handle null.
const UIScriptingClasses* GetUIScriptingClasses()
{
    if (gUIScriptingClasses != nullptr)
        return gUIScriptingClasses;
    // Nothing is stored on this path, so a request made before Mono starts does not stop a later
    // one from succeeding.
    if (!IsMonoRunning())
        return nullptr;
    // Static, so it outlives FreeUIScriptingClasses: when the classes are freed and built again,
    // the two callbacks are not registered a second time.
    static bool registered = false;
    // The pointer has to be set before the fill, because FillUIScriptingClasses takes no argument
    // and writes through the global.
    gUIScriptingClasses = new UIScriptingClasses();
    FillUIScriptingClasses();
    if (!registered)
    {
        SetupModuleScriptingClasses(&RefillUIScriptingClasses, &FreeUIScriptingClasses);
        registered = true;
    }
    return gUIScriptingClasses;
}

using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;

// These wrappers turn a script object into its native one. The handlers below use GetReference for
// the object a call is made on and GetPtr for objects passed as arguments.
typedef ReadOnlyScriptingObjectOfType<Canvas> CanvasArg;
typedef ReadOnlyScriptingObjectOfType<CanvasGroup> CanvasGroupArg;
typedef ReadOnlyScriptingObjectOfType<CanvasRenderer> CanvasRendererArg;
typedef ReadOnlyScriptingObjectOfType<Camera> CameraArg;
typedef ReadOnlyScriptingObjectOfType<Material> MaterialArg;
typedef ReadOnlyScriptingObjectOfType<Texture> TextureArg;
typedef ReadOnlyScriptingObjectOfType<Mesh> MeshArg;
typedef ReadOnlyScriptingObjectOfType<Transform> TransformArg;
typedef ReadOnlyScriptingObjectOfType<UI::RectTransform> RectTransformArg;

// The instance handlers of Canvas start here, so how self is resolved is decided in one place.
// GroupOf and RendererOf do the same for their types.
Canvas& CanvasOf(MonoObject* self)
{
    return CanvasArg(self).GetReference();
}
CanvasGroup& GroupOf(MonoObject* self)
{
    return CanvasGroupArg(self).GetReference();
}
CanvasRenderer& RendererOf(MonoObject* self)
{
    return CanvasRendererArg(self).GetReference();
}

// ---- script lists --------------------------------------------------------------------------------

// The list's element count, within its backing array.
size_t ListSize(MonoObject* list)
{
    if (list == nullptr)
        return 0;
    MonoClassField* sizeField = mono_class_get_field_from_name(mono_object_get_class(list), "_size");
    if (sizeField == nullptr)
        return 0;
    // mono_field_get_value copies the raw field into this variable, so its type must be as wide as
    // the script's 32-bit int.
    int32_t size = 0;
    mono_field_get_value(list, sizeField, &size);
    const size_t capacity = scripting_array_length_safe(GraphicsBindingSupport::ListBackingArray(list));
    return size < 0 ? 0 : std::min((size_t)size, capacity);
}

// The list's elements in place, when its backing array holds `elementSize`-byte values.
const uint8_t* ListElements(MonoObject* list, size_t elementSize)
{
    MonoArray* items = GraphicsBindingSupport::ListBackingArray(list);
    if (items == nullptr || scripting_array_length_safe(items) == 0)
        return nullptr;
    // The element class comes from the array rather than from the list's type. Only the byte size
    // is compared, so a different value type of the same size passes as well.
    MonoClass* element = mono_class_get_element_class(mono_object_get_class((MonoObject*)items));
    if (element == nullptr || (size_t)mono_class_value_size(element, nullptr) != elementSize)
        return nullptr;
    return static_cast<const uint8_t*>(scripting_array_element_ptr(items, 0, elementSize));
}

// A list the conversions write: its backing-array field and element class, found and checked before
// anything is allocated or written (a script exception skips the destructors of what is pending).
struct ListTarget
{
    MonoObject* list;
    MonoClassField* itemsField;
    MonoClass* element;
};
// Raises a script exception for a null list, a list without a backing array, or elements of the
// wrong size. The code after each raise relies on it not returning. Call this before creating any
// object with a destructor, such as a std::vector.
ListTarget CheckedListOf(MonoObject* list, size_t elementSize)
{
    if (list == nullptr)
        Scripting::RaiseArgumentException("The list cannot be null");
    MonoClassField* itemsField = Scripting::BackingArrayFieldForListOfT(mono_object_get_class(list));
    MonoArray* items = GraphicsBindingSupport::ListBackingArray(list);
    MonoClass* element =
        items != nullptr ? mono_class_get_element_class(mono_object_get_class((MonoObject*)items)) : nullptr;
    // The class is tested for null before its size is asked for. The size is cast to unsigned
    // because the message formats it with %u, which does not fit a 64-bit size_t.
    if (itemsField == nullptr || element == nullptr || (size_t)mono_class_value_size(element, nullptr) != elementSize)
        Scripting::RaiseArgumentException("The list does not hold %u-byte values", (unsigned)elementSize);
    return ListTarget{list, itemsField, element};
}

// Writes the records into a checked list (a bigger backing array of the same element class when it
// is short), sets its size and moves its version on.
template<class T>
void FillListOf(const ListTarget& target, const std::vector<T>& records)
{
    const size_t n = records.size();
    // Fetched again here instead of being kept in ListTarget: if a script passes the same list for
    // two outputs, the second fill must see the array that the first may have put in.
    MonoArray* items = GraphicsBindingSupport::ListBackingArray(target.list);
    if (scripting_array_length_safe(items) < n)
    {
        // The old contents are not carried over, since all n elements are overwritten below.
        items = GraphicsBindingSupport::NewPlainArray(target.element, sizeof(T), n, nullptr);
        // For a field of reference type, mono_field_set_value takes the object pointer itself, not
        // the address of a variable holding it.
        mono_field_set_value(target.list, target.itemsField, items);
    }
    // With no records the array may have no first element to point at and data() may be null, so
    // the copy is skipped and just the size and version change.
    if (n != 0)
        memcpy(scripting_array_element_ptr(items, 0, sizeof(T)), records.data(), sizeof(T) * n);
    // The size is set after the larger array is in place, so it does not exceed the array's length
    // at any point. Elements past n in a kept array are left as they were.
    GraphicsBindingSupport::SetListSize(target.list, (int)n);
    // A script that is enumerating the list notices the change through the version, as it would
    // after an ordinary Add or Clear.
    GraphicsBindingSupport::IncrementListVersion(target.list);
}

// ---- Canvas --------------------------------------------------------------------------------------

int Canvas_Get_Custom_PropRenderMode(MonoObject* self) { return CanvasOf(self).GetRenderMode(); }
// The integer is handed on as it comes; this layer does no range check. The same goes for the
// other plain number setters in these bindings.
void Canvas_Set_Custom_PropRenderMode(MonoObject* self, int value) { CanvasOf(self).SetRenderMode(value); }
// Script booleans cross the boundary as MonoBoolean, so getters return exactly 1 or 0, and setters
// compare with 0 so that any non-zero value counts as true.
MonoBoolean Canvas_Get_Custom_PropIsRootCanvas(MonoObject* self) { return CanvasOf(self).IsRoot() ? 1 : 0; }
MonoObject* Canvas_Get_Custom_PropWorldCamera(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(CanvasOf(self).GetCamera());
}
void Canvas_Set_Custom_PropWorldCamera(MonoObject* self, MonoObject* value)
{
    // Self is resolved in a statement of its own, so it comes before the argument. In a single
    // expression the order of the two was unspecified before C++17. The setters below that take an
    // object or a string follow the same pattern.
    Canvas& canvas = CanvasOf(self);
    canvas.SetCamera(CameraArg(value).GetPtr());
}
// The struct is returned through a pointer supplied by the script side. Self is resolved before
// that pointer is tested, so a bad self is treated the same whether or not there is a place for
// the result.
void Canvas_CUSTOM_INTERNAL_get_pixelRect(MonoObject* self, Rectf* value)
{
    const Rectf rect = CanvasOf(self).GetPixelRect();
    if (value != nullptr)
        *value = rect;
}
float Canvas_Get_Custom_PropScaleFactor(MonoObject* self) { return CanvasOf(self).GetScaleFactor(); }
void Canvas_Set_Custom_PropScaleFactor(MonoObject* self, float value) { CanvasOf(self).SetScaleFactor(value); }
float Canvas_Get_Custom_PropReferencePixelsPerUnit(MonoObject* self) { return CanvasOf(self).GetReferencePixelsPerUnit(); }
void Canvas_Set_Custom_PropReferencePixelsPerUnit(MonoObject* self, float value)
{
    CanvasOf(self).SetReferencePixelsPerUnit(value);
}
MonoBoolean Canvas_Get_Custom_PropOverridePixelPerfect(MonoObject* self)
{
    return CanvasOf(self).GetOverridePixelPerfect() ? 1 : 0;
}
void Canvas_Set_Custom_PropOverridePixelPerfect(MonoObject* self, MonoBoolean value)
{
    CanvasOf(self).SetOverridePixelPerfect(value != 0);
}
MonoBoolean Canvas_Get_Custom_PropPixelPerfect(MonoObject* self) { return CanvasOf(self).GetPixelPerfect() ? 1 : 0; }
void Canvas_Set_Custom_PropPixelPerfect(MonoObject* self, MonoBoolean value)
{
    CanvasOf(self).SetPixelPerfect(value != 0);
}
float Canvas_Get_Custom_PropPlaneDistance(MonoObject* self) { return CanvasOf(self).GetPlaneDistance(); }
void Canvas_Set_Custom_PropPlaneDistance(MonoObject* self, float value) { CanvasOf(self).SetPlaneDistance(value); }
int Canvas_Get_Custom_PropRenderOrder(MonoObject* self)
{
    Canvas& canvas = CanvasOf(self);
    UI::CanvasManager* manager = UI::GetCanvasManager();
    // Without a canvas manager the order reads as 0. Self has already been resolved by then, so
    // that check does not depend on the manager.
    return manager != nullptr ? manager->GetRenderOrder(&canvas) : 0;
}
MonoBoolean Canvas_Get_Custom_PropOverrideSorting(MonoObject* self)
{
    return CanvasOf(self).GetOverrideSorting() ? 1 : 0;
}
void Canvas_Set_Custom_PropOverrideSorting(MonoObject* self, MonoBoolean value)
{
    CanvasOf(self).SetOverrideSorting(value != 0);
}
int Canvas_Get_Custom_PropSortingOrder(MonoObject* self) { return CanvasOf(self).GetSortingOrder(); }
void Canvas_Set_Custom_PropSortingOrder(MonoObject* self, int value) { CanvasOf(self).SetSortingOrder(value); }
int Canvas_Get_Custom_PropTargetDisplay(MonoObject* self) { return CanvasOf(self).GetTargetDisplay(); }
void Canvas_Set_Custom_PropTargetDisplay(MonoObject* self, int value) { CanvasOf(self).SetTargetDisplay(value); }
// An integer on the script side: 0 and 1 are all a script can set.
int Canvas_Get_Custom_PropSortingGridNormalizedSize(MonoObject* self)
{
    const float size = CanvasOf(self).GetSortingBucketNormalizedSize();
    // Converting a float outside the int range, or a NaN, is undefined behaviour in C++, so those
    // values read as 0. The limit is the largest float below 2 to the power 31. The cast drops the
    // fraction: 1.0 reads as 1, while 0.1 reads as 0.
    return std::isfinite(size) && std::fabs(size) < 2147483520.0f ? (int)size : 0;
}
void Canvas_Set_Custom_PropSortingGridNormalizedSize(MonoObject* self, int value)
{
    CanvasOf(self).SetSortingBucketNormalizedSize((float)value);
}
int Canvas_Get_Custom_PropSortingLayerID(MonoObject* self) { return CanvasOf(self).GetSortingLayerID(); }
void Canvas_Set_Custom_PropSortingLayerID(MonoObject* self, int value) { CanvasOf(self).SetSortingLayerID(value); }
int Canvas_Get_Custom_PropCachedSortingLayerValue(MonoObject* self) { return CanvasOf(self).GetCachedSortingLayerValue(); }
MonoString* Canvas_Get_Custom_PropSortingLayerName(MonoObject* self)
{
    // The character pointer is used up within this one statement, so it stays valid even if the
    // name comes back as a temporary.
    return scripting_string_new(CanvasOf(self).GetSortingLayerName().c_str());
}
void Canvas_Set_Custom_PropSortingLayerName(MonoObject* self, MonoString* value)
{
    Canvas& canvas = CanvasOf(self);
    // Copies the script string into an engine string before the call. The converted text lives
    // until the end of the statement, long enough for the copy.
    canvas.SetSortingLayerName(core::string(scripting_cpp_string_for(value).c_str()));
}
MonoObject* Canvas_Get_Custom_PropRootCanvas(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(CanvasOf(self).GetRootCanvas());
}
// A static script method, so there is no self parameter. The function table lists this handler
// twice: GetDefaultCanvasTextMaterial returns the same material as GetDefaultCanvasMaterial.
MonoObject* Canvas_CUSTOM_GetDefaultCanvasMaterial()
{
    return Scripting::ScriptingWrapperFor(UI::GetDefaultUIMaterial());
}
MonoObject* Canvas_CUSTOM_GetETC1SupportedCanvasMaterial()
{
    return Scripting::ScriptingWrapperFor(UI::GetETC1SupportedCanvasMaterial());
}

// ---- CanvasGroup ---------------------------------------------------------------------------------

float CanvasGroup_Get_Custom_PropAlpha(MonoObject* self) { return GroupOf(self).GetAlpha(); }
// The alpha is passed on without clamping at this level.
void CanvasGroup_Set_Custom_PropAlpha(MonoObject* self, float value) { GroupOf(self).SetAlpha(value); }
MonoBoolean CanvasGroup_Get_Custom_PropInteractable(MonoObject* self)
{
    return GroupOf(self).GetInteractable() ? 1 : 0;
}
void CanvasGroup_Set_Custom_PropInteractable(MonoObject* self, MonoBoolean value)
{
    GroupOf(self).SetInteractable(value != 0);
}
MonoBoolean CanvasGroup_Get_Custom_PropBlocksRaycasts(MonoObject* self)
{
    return GroupOf(self).GetBlocksRaycasts() ? 1 : 0;
}
void CanvasGroup_Set_Custom_PropBlocksRaycasts(MonoObject* self, MonoBoolean value)
{
    GroupOf(self).SetBlocksRaycasts(value != 0);
}
MonoBoolean CanvasGroup_Get_Custom_PropIgnoreParentGroups(MonoObject* self)
{
    return GroupOf(self).GetIgnoreParentGroups() ? 1 : 0;
}
void CanvasGroup_Set_Custom_PropIgnoreParentGroups(MonoObject* self, MonoBoolean value)
{
    GroupOf(self).SetIgnoreParentGroups(value != 0);
}

// ---- CanvasRenderer ------------------------------------------------------------------------------

void CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor(MonoObject* self, const ColorRGBAf* color)
{
    CanvasRenderer& renderer = RendererOf(self);
    if (color != nullptr)
        renderer.SetColor(*color);
}
void CanvasRenderer_CUSTOM_INTERNAL_CALL_GetColor(MonoObject* self, ColorRGBAf* color)
{
    const ColorRGBAf value = RendererOf(self).GetColor();
    if (color != nullptr)
        *color = value;
}
// There is no separate alpha here: it is the fourth component of the colour, so SetColor changes
// what this returns.
float CanvasRenderer_CUSTOM_GetAlpha(MonoObject* self) { return RendererOf(self).GetColor().a; }
// Reads the colour, replaces the alpha and writes the whole colour back, so red, green and blue
// survive. Setting 0.25 on (1, 0.5, 0, 1) passes (1, 0.5, 0, 0.25) to SetColor.
void CanvasRenderer_CUSTOM_SetAlpha(MonoObject* self, float alpha)
{
    CanvasRenderer& renderer = RendererOf(self);
    ColorRGBAf color = renderer.GetColor();
    color.a = alpha;
    renderer.SetColor(color);
}
// Always reads as false for a valid object. Self is resolved only so that an invalid one is
// handled as in the other properties.
MonoBoolean CanvasRenderer_Get_Custom_PropIsMask(MonoObject* self)
{
    RendererOf(self);
    return 0;
}
// The value is dropped: after a script sets true, the getter still returns 0.
void CanvasRenderer_Set_Custom_PropIsMask(MonoObject* self, MonoBoolean)
{
    RendererOf(self);
}
// A null rectangle changes nothing and does not turn clipping off; DisableRectClipping is the call
// for that.
void CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping(MonoObject* self, const Rectf* rect)
{
    CanvasRenderer& renderer = RendererOf(self);
    if (rect != nullptr)
        renderer.EnableRectClipping(*rect);
}
void CanvasRenderer_CUSTOM_DisableRectClipping(MonoObject* self) { RendererOf(self).DisableRectClipping(); }
MonoBoolean CanvasRenderer_Get_Custom_PropHasRectClipping(MonoObject* self)
{
    return RendererOf(self).HasRectClipping() ? 1 : 0;
}
MonoBoolean CanvasRenderer_Get_Custom_PropHasPopInstruction(MonoObject* self)
{
    return RendererOf(self).GetHasPopInstruction() ? 1 : 0;
}
void CanvasRenderer_Set_Custom_PropHasPopInstruction(MonoObject* self, MonoBoolean value)
{
    RendererOf(self).SetHasPopInstruction(value != 0);
}
int CanvasRenderer_Get_Custom_PropMaterialCount(MonoObject* self) { return RendererOf(self).GetMaterialCount(); }
void CanvasRenderer_Set_Custom_PropMaterialCount(MonoObject* self, int value)
{
    RendererOf(self).SetMaterialCount(value);
}
// Neither the index nor the material is checked here; both go to the renderer as given.
// SetPopMaterial works the same way on the separate list of pop materials.
void CanvasRenderer_CUSTOM_SetMaterial(MonoObject* self, MonoObject* material, int index)
{
    CanvasRenderer& renderer = RendererOf(self);
    renderer.SetMaterial(MaterialArg(material).GetPtr(), index);
}
MonoObject* CanvasRenderer_CUSTOM_GetMaterial(MonoObject* self, int index)
{
    return Scripting::ScriptingWrapperFor(RendererOf(self).GetMaterial(index));
}
int CanvasRenderer_Get_Custom_PropPopMaterialCount(MonoObject* self) { return RendererOf(self).GetPopMaterialCount(); }
void CanvasRenderer_Set_Custom_PropPopMaterialCount(MonoObject* self, int value)
{
    RendererOf(self).SetPopMaterialCount(value);
}
void CanvasRenderer_CUSTOM_SetPopMaterial(MonoObject* self, MonoObject* material, int index)
{
    CanvasRenderer& renderer = RendererOf(self);
    renderer.SetPopMaterial(MaterialArg(material).GetPtr(), index);
}
MonoObject* CanvasRenderer_CUSTOM_GetPopMaterial(MonoObject* self, int index)
{
    return Scripting::ScriptingWrapperFor(RendererOf(self).GetPopMaterial(index));
}
void CanvasRenderer_CUSTOM_SetTexture(MonoObject* self, MonoObject* texture)
{
    CanvasRenderer& renderer = RendererOf(self);
    renderer.SetTexture(TextureArg(texture).GetPtr());
}
void CanvasRenderer_CUSTOM_SetAlphaTexture(MonoObject* self, MonoObject* texture)
{
    CanvasRenderer& renderer = RendererOf(self);
    renderer.SetAlphaTexture(TextureArg(texture).GetPtr());
}
void CanvasRenderer_CUSTOM_SetMesh(MonoObject* self, MonoObject* mesh)
{
    CanvasRenderer& renderer = RendererOf(self);
    renderer.SetMesh(MeshArg(mesh).GetPtr());
}
void CanvasRenderer_CUSTOM_Clear(MonoObject* self) { RendererOf(self).Clear(); }
int CanvasRenderer_Get_Custom_PropRelativeDepth(MonoObject* self) { return RendererOf(self).GetRelativeDepth(); }
int CanvasRenderer_Get_Custom_PropAbsoluteDepth(MonoObject* self) { return RendererOf(self).GetAbsoluteDepth(); }
MonoBoolean CanvasRenderer_Get_Custom_PropHasMoved(MonoObject* self) { return RendererOf(self).HasMoved() ? 1 : 0; }
MonoBoolean CanvasRenderer_Get_Custom_PropCull(MonoObject* self) { return RendererOf(self).GetShouldCull() ? 1 : 0; }
void CanvasRenderer_Set_Custom_PropCull(MonoObject* self, MonoBoolean value)
{
    RendererOf(self).SetShouldCull(value != 0);
}

// Every list is checked before the first is written or anything is allocated.
void CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal(MonoObject* vertices, MonoObject* positions, MonoObject* colors,
                                                       MonoObject* uv0S, MonoObject* uv1S, MonoObject* normals,
                                                       MonoObject* tangents)
{
    const size_t n = ListSize(vertices);
    const UI::UIVertex* source = reinterpret_cast<const UI::UIVertex*>(ListElements(vertices, sizeof(UI::UIVertex)));
    // Past this test, either n is 0 and the loop does not run, or source points at no fewer than n
    // vertices, because ListSize is capped by the same array.
    if (n != 0 && source == nullptr)
        Scripting::RaiseArgumentException("The vertex list must be a List<UIVertex>");
    const ListTarget positionList = CheckedListOf(positions, sizeof(Vector3f));
    const ListTarget normalList = CheckedListOf(normals, sizeof(Vector3f));
    const ListTarget colorList = CheckedListOf(colors, sizeof(ColorRGBA32));
    const ListTarget uv0List = CheckedListOf(uv0S, sizeof(Vector2f));
    const ListTarget uv1List = CheckedListOf(uv1S, sizeof(Vector2f));
    const ListTarget tangentList = CheckedListOf(tangents, sizeof(Vector4f));
    // The vectors are created after the last check that can raise, because an exception raised
    // while they exist would leak their memory. Keep any new check above this line.
    std::vector<Vector3f> p(n), nor(n);
    std::vector<ColorRGBA32> c(n);
    std::vector<Vector2f> t0(n), t1(n);
    std::vector<Vector4f> tan(n);
    // All attributes are gathered in native memory first, so source is no longer read once the
    // script lists start to change.
    for (size_t i = 0; i < n; ++i)
    {
        p[i] = source[i].position;
        nor[i] = source[i].normal;
        c[i] = source[i].color;
        t0[i] = source[i].uv0;
        t1[i] = source[i].uv1;
        tan[i] = source[i].tangent;
    }
    // If a script passes one list for two outputs of the same element size, the later fill wins: a
    // list given as both uv0S and uv1S ends up holding uv1.
    FillListOf(positionList, p);
    FillListOf(normalList, nor);
    FillListOf(colorList, c);
    FillListOf(uv0List, t0);
    FillListOf(uv1List, t1);
    FillListOf(tangentList, tan);
}

// Writes the trivial index sequence that goes with the split streams: 3 vertices give 0, 1, 2.
// Just the length of the vertex list matters, so its element type is not looked at.
void CanvasRenderer_CUSTOM_SplitIndiciesStreamsInternal(MonoObject* vertices, MonoObject* indices)
{
    const size_t n = ListSize(vertices);
    // Checked before the vector below is allocated, for the same reason as in the vertex split.
    const ListTarget indexList = CheckedListOf(indices, sizeof(int32_t));
    std::vector<int32_t> sequence(n);
    for (size_t i = 0; i < n; ++i)
        sequence[i] = (int32_t)i;
    FillListOf(indexList, sequence);
}

// Every separate list must hold an element for every index: a short list (or a negative index)
// is refused, as is an output list of another kind, before anything is allocated or written.
void CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal(MonoObject* vertices, MonoObject* positions, MonoObject* colors,
                                                       MonoObject* uv0S, MonoObject* uv1S, MonoObject* normals,
                                                       MonoObject* tangents, MonoObject* indices)
{
    const size_t m = ListSize(indices);
    const int32_t* index = reinterpret_cast<const int32_t*>(ListElements(indices, sizeof(int32_t)));
    // One row per attribute list, so that a single loop can check all six. The copy loop further
    // down addresses the rows by number (0 positions, 1 normals, 2 colours, 3 uv0, 4 uv1, 5
    // tangents), so the row order and those numbers must change together.
    struct Source
    {
        MonoObject* list;
        size_t elementSize;
        const char* name;
        const uint8_t* data;
        size_t count;
    } sources[] = {{positions, sizeof(Vector3f), "positions", nullptr, 0}, {normals, sizeof(Vector3f), "normals", nullptr, 0},
                   {colors, sizeof(ColorRGBA32), "colors", nullptr, 0},     {uv0S, sizeof(Vector2f), "uv0S", nullptr, 0},
                   {uv1S, sizeof(Vector2f), "uv1S", nullptr, 0},            {tangents, sizeof(Vector4f), "tangents", nullptr, 0}};
    // An empty index list is allowed and leads to an empty vertex list, though attribute lists
    // that are not empty still have to pass the kind check below.
    if (m != 0 && index == nullptr)
        Scripting::RaiseArgumentException("The index list must be a List<int>");
    for (Source& source : sources)
    {
        // The count is kept next to the pointer because null data is acceptable for an empty list.
        // Such a list is refused by the range check as soon as there is one index.
        source.count = ListSize(source.list);
        source.data = ListElements(source.list, source.elementSize);
        if (source.count != 0 && source.data == nullptr)
            Scripting::RaiseArgumentException("The %s list holds values of another kind", source.name);
    }
    // Tests each index against each of the six lists. With 4 positions, index 3 passes and index 4
    // raises, naming the positions list. When the loops finish with m above 0, all six lists have
    // elements and their data pointers are not null, which the copy loop depends on.
    for (size_t i = 0; i < m; ++i)
        for (const Source& source : sources)
            if (index[i] < 0 || (size_t)index[i] >= source.count)
                Scripting::RaiseArgumentException("Index %d is outside the %s list (%u elements)", (int)index[i],
                                                  source.name, (unsigned)source.count);
    // The last check that can raise, placed before the vector below for the sake of its memory.
    const ListTarget vertexList = CheckedListOf(vertices, sizeof(UI::UIVertex));
    std::vector<UI::UIVertex> out(m);
    for (size_t i = 0; i < m; ++i)
    {
        const size_t k = (size_t)index[i];
        // The sources are byte pointers, so the offset is the index times the element size; index
        // 2 in the positions list starts at 2 * sizeof(Vector3f). The sizes must match those in
        // the sources table, which are the ones that were checked.
        memcpy(&out[i].position, sources[0].data + k * sizeof(Vector3f), sizeof(Vector3f));
        memcpy(&out[i].normal, sources[1].data + k * sizeof(Vector3f), sizeof(Vector3f));
        memcpy(&out[i].color, sources[2].data + k * sizeof(ColorRGBA32), sizeof(ColorRGBA32));
        memcpy(&out[i].uv0, sources[3].data + k * sizeof(Vector2f), sizeof(Vector2f));
        memcpy(&out[i].uv1, sources[4].data + k * sizeof(Vector2f), sizeof(Vector2f));
        memcpy(&out[i].tangent, sources[5].data + k * sizeof(Vector4f), sizeof(Vector4f));
    }
    FillListOf(vertexList, out);
}

// ---- RectTransformUtility (null objects are passed on, no exception) ---------------------------

MonoBoolean RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint(MonoObject* rect,
                                                                                 const Vector2f* point,
                                                                                 MonoObject* camera)
{
    // A null point counts as outside, and the short circuit keeps it from being dereferenced. A
    // null rect or camera goes on to PointInRectangle, where no camera means screen pixels.
    const bool inside =
        point != nullptr && UI::PointInRectangle(*point, RectTransformArg(rect).GetPtr(), CameraArg(camera).GetPtr());
    return inside ? 1 : 0;
}
void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, MonoObject* transform,
                                                              MonoObject* canvas, Vector2f* result)
{
    // With either pointer missing nothing is computed, and a result that was supplied keeps its
    // old contents.
    if (point == nullptr || result == nullptr)
        return;
    *result = UI::PixelAdjustPoint(*point, TransformArg(transform).GetPtr(), CanvasArg(canvas).GetPtr());
}
void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustRect(MonoObject* rect, MonoObject* canvas, Rectf* result)
{
    if (result != nullptr)
        *result = UI::PixelAdjustRect(RectTransformArg(rect).GetPtr(), CanvasArg(canvas).GetPtr());
}

// Names and handlers are matched by position, so a new entry must go into the same place in both
// arrays. The registration call is given no count; the closing nullptr marks the end.
const char* const s_CanvasNames[] = {
    "OstraEngine.Canvas::get_renderMode",
    "OstraEngine.Canvas::set_renderMode",
    "OstraEngine.Canvas::get_isRootCanvas",
    "OstraEngine.Canvas::get_worldCamera",
    "OstraEngine.Canvas::set_worldCamera",
    "OstraEngine.Canvas::INTERNAL_get_pixelRect",
    "OstraEngine.Canvas::get_scaleFactor",
    "OstraEngine.Canvas::set_scaleFactor",
    "OstraEngine.Canvas::get_referencePixelsPerUnit",
    "OstraEngine.Canvas::set_referencePixelsPerUnit",
    "OstraEngine.Canvas::get_overridePixelPerfect",
    "OstraEngine.Canvas::set_overridePixelPerfect",
    "OstraEngine.Canvas::get_pixelPerfect",
    "OstraEngine.Canvas::set_pixelPerfect",
    "OstraEngine.Canvas::get_planeDistance",
    "OstraEngine.Canvas::set_planeDistance",
    "OstraEngine.Canvas::get_renderOrder",
    "OstraEngine.Canvas::get_overrideSorting",
    "OstraEngine.Canvas::set_overrideSorting",
    "OstraEngine.Canvas::get_sortingOrder",
    "OstraEngine.Canvas::set_sortingOrder",
    "OstraEngine.Canvas::get_targetDisplay",
    "OstraEngine.Canvas::set_targetDisplay",
    "OstraEngine.Canvas::get_sortingGridNormalizedSize",
    "OstraEngine.Canvas::set_sortingGridNormalizedSize",
    "OstraEngine.Canvas::get_sortingLayerID",
    "OstraEngine.Canvas::set_sortingLayerID",
    "OstraEngine.Canvas::get_cachedSortingLayerValue",
    "OstraEngine.Canvas::get_sortingLayerName",
    "OstraEngine.Canvas::set_sortingLayerName",
    "OstraEngine.Canvas::get_rootCanvas",
    "OstraEngine.Canvas::GetDefaultCanvasMaterial",
    "OstraEngine.Canvas::GetDefaultCanvasTextMaterial",
    "OstraEngine.Canvas::GetETC1SupportedCanvasMaterial",
    nullptr,
};
// Storing the handlers as untyped pointers removes any compile-time check of their signatures.
// Return type and parameters must agree with the script declaration, with self first for instance
// methods.
const void* const s_CanvasFunctions[] = {
    (const void*)&Canvas_Get_Custom_PropRenderMode,
    (const void*)&Canvas_Set_Custom_PropRenderMode,
    (const void*)&Canvas_Get_Custom_PropIsRootCanvas,
    (const void*)&Canvas_Get_Custom_PropWorldCamera,
    (const void*)&Canvas_Set_Custom_PropWorldCamera,
    (const void*)&Canvas_CUSTOM_INTERNAL_get_pixelRect,
    (const void*)&Canvas_Get_Custom_PropScaleFactor,
    (const void*)&Canvas_Set_Custom_PropScaleFactor,
    (const void*)&Canvas_Get_Custom_PropReferencePixelsPerUnit,
    (const void*)&Canvas_Set_Custom_PropReferencePixelsPerUnit,
    (const void*)&Canvas_Get_Custom_PropOverridePixelPerfect,
    (const void*)&Canvas_Set_Custom_PropOverridePixelPerfect,
    (const void*)&Canvas_Get_Custom_PropPixelPerfect,
    (const void*)&Canvas_Set_Custom_PropPixelPerfect,
    (const void*)&Canvas_Get_Custom_PropPlaneDistance,
    (const void*)&Canvas_Set_Custom_PropPlaneDistance,
    (const void*)&Canvas_Get_Custom_PropRenderOrder,
    (const void*)&Canvas_Get_Custom_PropOverrideSorting,
    (const void*)&Canvas_Set_Custom_PropOverrideSorting,
    (const void*)&Canvas_Get_Custom_PropSortingOrder,
    (const void*)&Canvas_Set_Custom_PropSortingOrder,
    (const void*)&Canvas_Get_Custom_PropTargetDisplay,
    (const void*)&Canvas_Set_Custom_PropTargetDisplay,
    (const void*)&Canvas_Get_Custom_PropSortingGridNormalizedSize,
    (const void*)&Canvas_Set_Custom_PropSortingGridNormalizedSize,
    (const void*)&Canvas_Get_Custom_PropSortingLayerID,
    (const void*)&Canvas_Set_Custom_PropSortingLayerID,
    (const void*)&Canvas_Get_Custom_PropCachedSortingLayerValue,
    (const void*)&Canvas_Get_Custom_PropSortingLayerName,
    (const void*)&Canvas_Set_Custom_PropSortingLayerName,
    (const void*)&Canvas_Get_Custom_PropRootCanvas,
    (const void*)&Canvas_CUSTOM_GetDefaultCanvasMaterial,
    (const void*)&Canvas_CUSTOM_GetDefaultCanvasMaterial,
    (const void*)&Canvas_CUSTOM_GetETC1SupportedCanvasMaterial,
    nullptr,
};
// Both arrays hold pointers of equal size, so equal byte sizes mean equal counts. This catches an
// entry added to just one array, but not two entries in a different order.
static_assert(sizeof(s_CanvasNames) == sizeof(s_CanvasFunctions), "one handler per name");

const char* const s_CanvasGroupNames[] = {
    "OstraEngine.CanvasGroup::get_alpha",
    "OstraEngine.CanvasGroup::set_alpha",
    "OstraEngine.CanvasGroup::get_interactable",
    "OstraEngine.CanvasGroup::set_interactable",
    "OstraEngine.CanvasGroup::get_blocksRaycasts",
    "OstraEngine.CanvasGroup::set_blocksRaycasts",
    "OstraEngine.CanvasGroup::get_ignoreParentGroups",
    "OstraEngine.CanvasGroup::set_ignoreParentGroups",
    nullptr,
};
// Same order as s_CanvasGroupNames, with each getter directly followed by its setter.
const void* const s_CanvasGroupFunctions[] = {
    (const void*)&CanvasGroup_Get_Custom_PropAlpha,
    (const void*)&CanvasGroup_Set_Custom_PropAlpha,
    (const void*)&CanvasGroup_Get_Custom_PropInteractable,
    (const void*)&CanvasGroup_Set_Custom_PropInteractable,
    (const void*)&CanvasGroup_Get_Custom_PropBlocksRaycasts,
    (const void*)&CanvasGroup_Set_Custom_PropBlocksRaycasts,
    (const void*)&CanvasGroup_Get_Custom_PropIgnoreParentGroups,
    (const void*)&CanvasGroup_Set_Custom_PropIgnoreParentGroups,
    nullptr,
};
static_assert(sizeof(s_CanvasGroupNames) == sizeof(s_CanvasGroupFunctions), "one handler per name");

const char* const s_CanvasRendererNames[] = {
    "OstraEngine.CanvasRenderer::INTERNAL_CALL_SetColor",
    "OstraEngine.CanvasRenderer::INTERNAL_CALL_GetColor",
    "OstraEngine.CanvasRenderer::GetAlpha",
    "OstraEngine.CanvasRenderer::SetAlpha",
    "OstraEngine.CanvasRenderer::get_isMask",
    "OstraEngine.CanvasRenderer::set_isMask",
    "OstraEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping",
    "OstraEngine.CanvasRenderer::DisableRectClipping",
    "OstraEngine.CanvasRenderer::get_hasRectClipping",
    "OstraEngine.CanvasRenderer::get_hasPopInstruction",
    "OstraEngine.CanvasRenderer::set_hasPopInstruction",
    "OstraEngine.CanvasRenderer::get_materialCount",
    "OstraEngine.CanvasRenderer::set_materialCount",
    "OstraEngine.CanvasRenderer::SetMaterial",
    "OstraEngine.CanvasRenderer::GetMaterial",
    "OstraEngine.CanvasRenderer::get_popMaterialCount",
    "OstraEngine.CanvasRenderer::set_popMaterialCount",
    "OstraEngine.CanvasRenderer::SetPopMaterial",
    "OstraEngine.CanvasRenderer::GetPopMaterial",
    "OstraEngine.CanvasRenderer::SetTexture",
    "OstraEngine.CanvasRenderer::SetAlphaTexture",
    "OstraEngine.CanvasRenderer::SetMesh",
    "OstraEngine.CanvasRenderer::Clear",
    "OstraEngine.CanvasRenderer::get_relativeDepth",
    "OstraEngine.CanvasRenderer::get_absoluteDepth",
    "OstraEngine.CanvasRenderer::get_hasMoved",
    "OstraEngine.CanvasRenderer::get_cull",
    "OstraEngine.CanvasRenderer::set_cull",
    "OstraEngine.CanvasRenderer::SplitUIVertexStreamsInternal",
    "OstraEngine.CanvasRenderer::SplitIndiciesStreamsInternal",
    "OstraEngine.CanvasRenderer::CreateUIVertexStreamInternal",
    nullptr,
};
// Same order as s_CanvasRendererNames. Swapping two handlers with the same signature, such as
// SetTexture and SetAlphaTexture, would still compile and pass the assertion below.
const void* const s_CanvasRendererFunctions[] = {
    (const void*)&CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor,
    (const void*)&CanvasRenderer_CUSTOM_INTERNAL_CALL_GetColor,
    (const void*)&CanvasRenderer_CUSTOM_GetAlpha,
    (const void*)&CanvasRenderer_CUSTOM_SetAlpha,
    (const void*)&CanvasRenderer_Get_Custom_PropIsMask,
    (const void*)&CanvasRenderer_Set_Custom_PropIsMask,
    (const void*)&CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping,
    (const void*)&CanvasRenderer_CUSTOM_DisableRectClipping,
    (const void*)&CanvasRenderer_Get_Custom_PropHasRectClipping,
    (const void*)&CanvasRenderer_Get_Custom_PropHasPopInstruction,
    (const void*)&CanvasRenderer_Set_Custom_PropHasPopInstruction,
    (const void*)&CanvasRenderer_Get_Custom_PropMaterialCount,
    (const void*)&CanvasRenderer_Set_Custom_PropMaterialCount,
    (const void*)&CanvasRenderer_CUSTOM_SetMaterial,
    (const void*)&CanvasRenderer_CUSTOM_GetMaterial,
    (const void*)&CanvasRenderer_Get_Custom_PropPopMaterialCount,
    (const void*)&CanvasRenderer_Set_Custom_PropPopMaterialCount,
    (const void*)&CanvasRenderer_CUSTOM_SetPopMaterial,
    (const void*)&CanvasRenderer_CUSTOM_GetPopMaterial,
    (const void*)&CanvasRenderer_CUSTOM_SetTexture,
    (const void*)&CanvasRenderer_CUSTOM_SetAlphaTexture,
    (const void*)&CanvasRenderer_CUSTOM_SetMesh,
    (const void*)&CanvasRenderer_CUSTOM_Clear,
    (const void*)&CanvasRenderer_Get_Custom_PropRelativeDepth,
    (const void*)&CanvasRenderer_Get_Custom_PropAbsoluteDepth,
    (const void*)&CanvasRenderer_Get_Custom_PropHasMoved,
    (const void*)&CanvasRenderer_Get_Custom_PropCull,
    (const void*)&CanvasRenderer_Set_Custom_PropCull,
    (const void*)&CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal,
    (const void*)&CanvasRenderer_CUSTOM_SplitIndiciesStreamsInternal,
    (const void*)&CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal,
    nullptr,
};
static_assert(sizeof(s_CanvasRendererNames) == sizeof(s_CanvasRendererFunctions), "one handler per name");

const char* const s_RectTransformUtilityNames[] = {
    "OstraEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
    "OstraEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
    "OstraEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect",
    nullptr,
};
// These handlers belong to static script methods, so their first parameter is a real argument and
// not self.
const void* const s_RectTransformUtilityFunctions[] = {
    (const void*)&RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint,
    (const void*)&RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint,
    (const void*)&RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustRect,
    nullptr,
};
static_assert(sizeof(s_RectTransformUtilityNames) == sizeof(s_RectTransformUtilityFunctions), "one handler per name");
} // namespace

// Calls the static script method Canvas.SendWillRenderCanvases. It quietly does nothing while no
// script classes can be had or when the method was not found. The first successful call also
// builds the class cache and registers its reload callbacks.
void SendWillRenderCanvases()
{
    const UIScriptingClasses* classes = GetUIScriptingClasses();
    // The order matters: the method can be tested only once the classes are known to exist.
    if (classes == nullptr || classes->sendWillRenderCanvases.IsNull())
        return;
    ScriptingInvocation invocation(classes->sendWillRenderCanvases);
    invocation.Invoke();
}

void ExportCanvasGroupBindings()
{
    RegisterBindingTable(s_CanvasGroupNames, s_CanvasGroupFunctions);
}

void ExportCanvasRendererBindings()
{
    RegisterBindingTable(s_CanvasRendererNames, s_CanvasRendererFunctions);
}

void ExportUICanvasBindings()
{
    RegisterBindingTable(s_CanvasNames, s_CanvasFunctions);
}

void ExportRectTransformUtilBindings()
{
    RegisterBindingTable(s_RectTransformUtilityNames, s_RectTransformUtilityFunctions);
}

// Registers the four tables; none of them relies on another. This has to happen before a script
// first calls one of these methods, since Mono resolves an internal call by its registered name.
void ExportUIBindings()
{
    ExportCanvasGroupBindings();
    ExportCanvasRendererBindings();
    ExportUICanvasBindings();
    ExportRectTransformUtilBindings();
}
