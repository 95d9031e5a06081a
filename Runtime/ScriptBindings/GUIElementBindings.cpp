// The legacy screen GUI's script calls: OstraEngine.GUIElement, OstraEngine.GUITexture and
// OstraEngine.GUILayer over the GUI elements and the cameras' GUI layers.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/RectOffset.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Sprites/GUI/GUIElement.h"
#include "Runtime/Sprites/GUI/GUILayer.h"
#include "Runtime/Sprites/GUI/GUITexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
typedef ScriptingObjectWithIntPtrField<RectOffset> RectOffsetArg;

GUIElement& ElementOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<GUIElement>(self).GetReference();
}
GUITexture& TextureElementOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<GUITexture>(self).GetReference();
}
GUILayer& LayerOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<GUILayer>(self).GetReference();
}

// The camera's pixel rectangle; without a (live) camera the whole screen.
Rectf CameraOrWindowRect(MonoObject* camera)
{
    if (Camera* live = ReadOnlyScriptingObjectOfType<Camera>(camera).GetPtr())
        return live->GetCameraRect(true);
    const Rectf screen = GetCameraScreenRect();
    return Rectf(0.0f, 0.0f, screen.width, screen.height);
}

MonoBoolean GUIElement_CUSTOM_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* screenPosition, MonoObject* camera)
{
    GUIElement& element = ElementOf(self);
    return element.HitTest(Vector2f(screenPosition->x, screenPosition->y), CameraOrWindowRect(camera)) ? 1 : 0;
}
void GUIElement_CUSTOM_INTERNAL_CALL_GetScreenRect(MonoObject* self, MonoObject* camera, Rectf* value)
{
    GUIElement& element = ElementOf(self);
    *value = element.GetScreenRect(CameraOrWindowRect(camera));
}

void GUITexture_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = TextureElementOf(self).GetColor();
}
void GUITexture_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    TextureElementOf(self).SetColor(*value);
}
MonoObject* GUITexture_Get_Custom_PropTexture(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(TextureElementOf(self).GetTexture());
}
void GUITexture_Set_Custom_PropTexture(MonoObject* self, MonoObject* value)
{
    GUITexture& element = TextureElementOf(self);
    element.SetTexture(ReadOnlyScriptingObjectOfType<Texture>(value).GetPtr());
}
void GUITexture_CUSTOM_INTERNAL_get_pixelInset(MonoObject* self, Rectf* value)
{
    *value = TextureElementOf(self).m_PixelInset;
}
void GUITexture_CUSTOM_INTERNAL_set_pixelInset(MonoObject* self, const Rectf* value)
{
    TextureElementOf(self).m_PixelInset = *value;
}
// A new script RectOffset holding a copy: changing it leaves the element alone.
MonoObject* GUITexture_Get_Custom_PropBorder(MonoObject* self)
{
    GUITexture& element = TextureElementOf(self);
    MonoClass* klass = GetCoreScriptingClasses().rectOffset;
    if (klass == nullptr)
        Scripting::RaiseNullException("GetRef");
    MonoObject* object = scripting_object_new(klass);
    RectOffset* border = OSTRA_NEW(RectOffset, kMemDefault)();
    border->left = element.m_LeftBorder;
    border->right = element.m_RightBorder;
    border->top = element.m_TopBorder;
    border->bottom = element.m_BottomBorder;
    RectOffsetArg(object).SetPtr(border);
    return object;
}
void GUITexture_Set_Custom_PropBorder(MonoObject* self, MonoObject* value)
{
    GUITexture& element = TextureElementOf(self);
    if (value == nullptr)
        Scripting::RaiseNullException("GetRef");
    const RectOffset& border = RectOffsetArg(value).GetReference();
    element.m_LeftBorder = border.left;
    element.m_RightBorder = border.right;
    element.m_TopBorder = border.top;
    element.m_BottomBorder = border.bottom;
}

MonoObject* GUILayer_CUSTOM_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* screenPosition)
{
    GUILayer& layer = LayerOf(self);
    return Scripting::ScriptingWrapperFor(layer.HitTest(Vector2f(screenPosition->x, screenPosition->y)));
}

const char* const s_GUIElementBindingNames[] = {
    "OstraEngine.GUIElement::INTERNAL_CALL_HitTest",
    "OstraEngine.GUIElement::INTERNAL_CALL_GetScreenRect",
    "OstraEngine.GUITexture::INTERNAL_get_color",
    "OstraEngine.GUITexture::INTERNAL_set_color",
    "OstraEngine.GUITexture::get_texture",
    "OstraEngine.GUITexture::set_texture",
    "OstraEngine.GUITexture::INTERNAL_get_pixelInset",
    "OstraEngine.GUITexture::INTERNAL_set_pixelInset",
    "OstraEngine.GUITexture::get_border",
    "OstraEngine.GUITexture::set_border",
    "OstraEngine.GUILayer::INTERNAL_CALL_HitTest",
    nullptr,
};
const void* const s_GUIElementBindingFunctions[] = {
    (const void*)&GUIElement_CUSTOM_INTERNAL_CALL_HitTest,
    (const void*)&GUIElement_CUSTOM_INTERNAL_CALL_GetScreenRect,
    (const void*)&GUITexture_CUSTOM_INTERNAL_get_color,
    (const void*)&GUITexture_CUSTOM_INTERNAL_set_color,
    (const void*)&GUITexture_Get_Custom_PropTexture,
    (const void*)&GUITexture_Set_Custom_PropTexture,
    (const void*)&GUITexture_CUSTOM_INTERNAL_get_pixelInset,
    (const void*)&GUITexture_CUSTOM_INTERNAL_set_pixelInset,
    (const void*)&GUITexture_Get_Custom_PropBorder,
    (const void*)&GUITexture_Set_Custom_PropBorder,
    (const void*)&GUILayer_CUSTOM_INTERNAL_CALL_HitTest,
    nullptr,
};
static_assert(sizeof(s_GUIElementBindingNames) == sizeof(s_GUIElementBindingFunctions), "one handler per name");
} // namespace

void RegisterGUIElementInternalCalls()
{
    RegisterBindingTable(s_GUIElementBindingNames, s_GUIElementBindingFunctions);
}
