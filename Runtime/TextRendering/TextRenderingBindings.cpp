// The script calls of text meshes and fonts: "OstraEngine.TextMesh" and "OstraEngine.Font".
#include "Runtime/TextRendering/TextRenderingBindings.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMesh.h"

namespace
{
using TextRendering::Font;
using TextRendering::TextMesh;

typedef ReadOnlyScriptingObjectOfType<TextMesh> TextMeshArg;
typedef ReadOnlyScriptingObjectOfType<Font> FontArg;
typedef ReadOnlyScriptingObjectOfType<Material> MaterialArg;

// The managed CharacterInfo, by value.
struct ScriptCharacterInfo
{
    int32_t index;
    Rectf uv;
    Rectf vert;
    float width;
    int32_t size;
    int32_t style;
    uint8_t flipped;
    uint8_t padding[3];
};
static_assert(sizeof(ScriptCharacterInfo) == 52, "the record is shared with managed code");

TextMesh& TextMeshOf(MonoObject* self)
{
    return TextMeshArg(self).GetReference();
}
Font& FontOf(MonoObject* self)
{
    return FontArg(self).GetReference();
}

// Clamped to 0..1, times 255, rounded by adding a half and truncating.
uint8_t ColorByte(float value)
{
    return (uint8_t)(std::min(std::max(value, 0.0f), 1.0f) * 255.0f + 0.5f);
}
ColorRGBA32 ToBytes(const ColorRGBAf& c)
{
    return ColorRGBA32(ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a));
}
ColorRGBAf ToFloats(ColorRGBA32 c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

MonoArray* StringArray(const std::vector<core::string>& names)
{
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoObject*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, (MonoObject*)scripting_string_new(names[i].c_str()));
    return array;
}
std::vector<core::string> StringsOf(MonoArray* array)
{
    std::vector<core::string> names;
    const size_t count = scripting_array_length_safe(array);
    for (size_t i = 0; i < count; ++i)
        names.push_back(scripting_cpp_string_for(Scripting::GetScriptingArrayStringElementNoRefImpl(array, i)).c_str());
    return names;
}

// The scripts' Font.textureRebuilt event.
void InvokeScriptTextureRebuilt(Font& font)
{
    CoreScriptingClasses* core = IsMonoRunning() ? GetCoreScriptingClassesPtr() : nullptr;
    if (core == nullptr || core->fontInvokeTextureRebuilt.IsNull())
        return;
    ScriptingInvocation invocation(core->fontInvokeTextureRebuilt);
    invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(&font));
    invocation.Invoke();
}

// ---- TextMesh

MonoString* TextMesh_Get_Custom_PropText(MonoObject* self)
{
    return scripting_string_new(TextMeshOf(self).GetText().c_str());
}
void TextMesh_Set_Custom_PropText(MonoObject* self, MonoString* value)
{
    TextMesh& textMesh = TextMeshOf(self);
    textMesh.SetText(scripting_cpp_string_for(value).c_str());
}
MonoObject* TextMesh_Get_Custom_PropFont(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(TextMeshOf(self).GetFont());
}
void TextMesh_Set_Custom_PropFont(MonoObject* self, MonoObject* value)
{
    TextMesh& textMesh = TextMeshOf(self);
    textMesh.SetFont(PPtr<Font>(FontArg(value).GetPtr()));
}
int TextMesh_Get_Custom_PropFontSize(MonoObject* self) { return TextMeshOf(self).GetFontSize(); }
void TextMesh_Set_Custom_PropFontSize(MonoObject* self, int value) { TextMeshOf(self).SetFontSize(value); }
int TextMesh_Get_Custom_PropFontStyle(MonoObject* self) { return TextMeshOf(self).GetFontStyle(); }
void TextMesh_Set_Custom_PropFontStyle(MonoObject* self, int value) { TextMeshOf(self).SetFontStyle(value); }
float TextMesh_Get_Custom_PropOffsetZ(MonoObject* self) { return TextMeshOf(self).GetOffsetZ(); }
void TextMesh_Set_Custom_PropOffsetZ(MonoObject* self, float value) { TextMeshOf(self).SetOffsetZ(value); }
int TextMesh_Get_Custom_PropAlignment(MonoObject* self) { return TextMeshOf(self).GetAlignment(); }
void TextMesh_Set_Custom_PropAlignment(MonoObject* self, int value) { TextMeshOf(self).SetAlignment(value); }
int TextMesh_Get_Custom_PropAnchor(MonoObject* self) { return TextMeshOf(self).GetAnchor(); }
void TextMesh_Set_Custom_PropAnchor(MonoObject* self, int value) { TextMeshOf(self).SetAnchor(value); }
float TextMesh_Get_Custom_PropCharacterSize(MonoObject* self) { return TextMeshOf(self).GetCharacterSize(); }
void TextMesh_Set_Custom_PropCharacterSize(MonoObject* self, float value) { TextMeshOf(self).SetCharacterSize(value); }
float TextMesh_Get_Custom_PropLineSpacing(MonoObject* self) { return TextMeshOf(self).GetLineSpacing(); }
void TextMesh_Set_Custom_PropLineSpacing(MonoObject* self, float value) { TextMeshOf(self).SetLineSpacing(value); }
float TextMesh_Get_Custom_PropTabSize(MonoObject* self) { return TextMeshOf(self).GetTabSize(); }
void TextMesh_Set_Custom_PropTabSize(MonoObject* self, float value) { TextMeshOf(self).SetTabSize(value); }
MonoBoolean TextMesh_Get_Custom_PropRichText(MonoObject* self) { return TextMeshOf(self).GetRichText() ? 1 : 0; }
void TextMesh_Set_Custom_PropRichText(MonoObject* self, MonoBoolean value) { TextMeshOf(self).SetRichText(value != 0); }
void TextMesh_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = ToFloats(TextMeshOf(self).GetColor());
}
void TextMesh_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    TextMeshOf(self).SetColor(ToBytes(*value));
}

// ---- Font

MonoArray* Font_CUSTOM_GetOSInstalledFontNames()
{
    std::vector<core::string> names;
    Font::GetOSFontNames(names);
    return StringArray(names);
}
void Font_CUSTOM_Internal_CreateFont(MonoObject* self, MonoString* name)
{
    Font* font = static_cast<Font*>(ProduceObjectOfType<Font>(kMemFont, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(font);
    font->SmartReset();
    font->SetName(scripting_cpp_string_for(name).c_str());
    Scripting::ConnectScriptingWrapperToObject(self, font);
}
void Font_CUSTOM_Internal_CreateDynamicFont(MonoObject* self, MonoArray* names, int size)
{
    Font* font = Font::CreateDynamicFont(StringsOf(names), size);
    if (font != nullptr)
        Scripting::ConnectScriptingWrapperToObject(self, font);
}
MonoObject* Font_Get_Custom_PropMaterial(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor((Material*)FontOf(self).m_DefaultMaterial);
}
void Font_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    FontOf(self).m_DefaultMaterial = PPtr<Material>(MaterialArg(value).GetPtr());
}
MonoBoolean Font_CUSTOM_HasCharacter(MonoObject* self, uint16_t c)
{
    return FontOf(self).HasCharacter(c, 0, 0) ? 1 : 0;
}
MonoArray* Font_Get_Custom_PropFontNames(MonoObject* self)
{
    return StringArray(FontOf(self).m_FontNames);
}
void Font_Set_Custom_PropFontNames(MonoObject* self, MonoArray* value)
{
    FontOf(self).SetFontNames(StringsOf(value));
}
void Font_CUSTOM_RequestCharactersInTexture(MonoObject* self, MonoString* characters, int size, int style)
{
    Font& font = FontOf(self);
    UTF16String text((UtilScriptingObjectPtr)characters);
    font.CacheFontForText(text.text, text.text != nullptr ? text.length : 0, size, 1.0f, (unsigned)style, nullptr);
}
MonoBoolean Font_CUSTOM_GetCharacterInfo(MonoObject* self, uint16_t c, ScriptCharacterInfo* info, int size, int style)
{
    Font& font = FontOf(self);
    if (!font.HasCharacterInTexture(c, size, (unsigned)style, 1.0f))
        return 0;
    info->index = c;
    info->size = size;
    info->style = style;
    bool flipped = false;
    font.GetCharacterRenderInfo(c, size, (unsigned)style, 1.0f, info->vert, info->uv, flipped);
    info->flipped = flipped ? 1 : 0;
    info->width = font.GetCharacterAdvance(c, size, (unsigned)style, 1.0f);
    return 1;
}
MonoBoolean Font_Get_Custom_PropDynamic(MonoObject* self) { return FontOf(self).IsDynamic() ? 1 : 0; }
int Font_Get_Custom_PropAscent(MonoObject* self) { return (int)FontOf(self).m_Ascent; }
int Font_Get_Custom_PropLineHeight(MonoObject* self) { return (int)FontOf(self).m_LineSpacing; }
int Font_Get_Custom_PropFontSize(MonoObject* self) { return FontOf(self).m_FontSize; }

const char* const s_TextRenderingBindingNames[] = {
    "OstraEngine.TextMesh::get_text",
    "OstraEngine.TextMesh::set_text",
    "OstraEngine.TextMesh::get_font",
    "OstraEngine.TextMesh::set_font",
    "OstraEngine.TextMesh::get_fontSize",
    "OstraEngine.TextMesh::set_fontSize",
    "OstraEngine.TextMesh::get_fontStyle",
    "OstraEngine.TextMesh::set_fontStyle",
    "OstraEngine.TextMesh::get_offsetZ",
    "OstraEngine.TextMesh::set_offsetZ",
    "OstraEngine.TextMesh::get_alignment",
    "OstraEngine.TextMesh::set_alignment",
    "OstraEngine.TextMesh::get_anchor",
    "OstraEngine.TextMesh::set_anchor",
    "OstraEngine.TextMesh::get_characterSize",
    "OstraEngine.TextMesh::set_characterSize",
    "OstraEngine.TextMesh::get_lineSpacing",
    "OstraEngine.TextMesh::set_lineSpacing",
    "OstraEngine.TextMesh::get_tabSize",
    "OstraEngine.TextMesh::set_tabSize",
    "OstraEngine.TextMesh::get_richText",
    "OstraEngine.TextMesh::set_richText",
    "OstraEngine.TextMesh::INTERNAL_get_color",
    "OstraEngine.TextMesh::INTERNAL_set_color",
    "OstraEngine.Font::GetOSInstalledFontNames",
    "OstraEngine.Font::Internal_CreateFont",
    "OstraEngine.Font::Internal_CreateDynamicFont",
    "OstraEngine.Font::get_material",
    "OstraEngine.Font::set_material",
    "OstraEngine.Font::HasCharacter",
    "OstraEngine.Font::get_fontNames",
    "OstraEngine.Font::set_fontNames",
    "OstraEngine.Font::RequestCharactersInTexture",
    "OstraEngine.Font::GetCharacterInfo",
    "OstraEngine.Font::get_dynamic",
    "OstraEngine.Font::get_ascent",
    "OstraEngine.Font::get_lineHeight",
    "OstraEngine.Font::get_fontSize",
    nullptr,
};

const void* const s_TextRenderingBindingFunctions[] = {
    (const void*)&TextMesh_Get_Custom_PropText,
    (const void*)&TextMesh_Set_Custom_PropText,
    (const void*)&TextMesh_Get_Custom_PropFont,
    (const void*)&TextMesh_Set_Custom_PropFont,
    (const void*)&TextMesh_Get_Custom_PropFontSize,
    (const void*)&TextMesh_Set_Custom_PropFontSize,
    (const void*)&TextMesh_Get_Custom_PropFontStyle,
    (const void*)&TextMesh_Set_Custom_PropFontStyle,
    (const void*)&TextMesh_Get_Custom_PropOffsetZ,
    (const void*)&TextMesh_Set_Custom_PropOffsetZ,
    (const void*)&TextMesh_Get_Custom_PropAlignment,
    (const void*)&TextMesh_Set_Custom_PropAlignment,
    (const void*)&TextMesh_Get_Custom_PropAnchor,
    (const void*)&TextMesh_Set_Custom_PropAnchor,
    (const void*)&TextMesh_Get_Custom_PropCharacterSize,
    (const void*)&TextMesh_Set_Custom_PropCharacterSize,
    (const void*)&TextMesh_Get_Custom_PropLineSpacing,
    (const void*)&TextMesh_Set_Custom_PropLineSpacing,
    (const void*)&TextMesh_Get_Custom_PropTabSize,
    (const void*)&TextMesh_Set_Custom_PropTabSize,
    (const void*)&TextMesh_Get_Custom_PropRichText,
    (const void*)&TextMesh_Set_Custom_PropRichText,
    (const void*)&TextMesh_CUSTOM_INTERNAL_get_color,
    (const void*)&TextMesh_CUSTOM_INTERNAL_set_color,
    (const void*)&Font_CUSTOM_GetOSInstalledFontNames,
    (const void*)&Font_CUSTOM_Internal_CreateFont,
    (const void*)&Font_CUSTOM_Internal_CreateDynamicFont,
    (const void*)&Font_Get_Custom_PropMaterial,
    (const void*)&Font_Set_Custom_PropMaterial,
    (const void*)&Font_CUSTOM_HasCharacter,
    (const void*)&Font_Get_Custom_PropFontNames,
    (const void*)&Font_Set_Custom_PropFontNames,
    (const void*)&Font_CUSTOM_RequestCharactersInTexture,
    (const void*)&Font_CUSTOM_GetCharacterInfo,
    (const void*)&Font_Get_Custom_PropDynamic,
    (const void*)&Font_Get_Custom_PropAscent,
    (const void*)&Font_Get_Custom_PropLineHeight,
    (const void*)&Font_Get_Custom_PropFontSize,
    nullptr,
};
static_assert(sizeof(s_TextRenderingBindingNames) == sizeof(s_TextRenderingBindingFunctions), "one handler per name");
} // namespace

void ExportTextRenderingBindings()
{
    RegisterBindingTable(s_TextRenderingBindingNames, s_TextRenderingBindingFunctions);
    Font::SetTextureRebuiltInvoker(&InvokeScriptTextureRebuilt);
}
