// The script calls of screen texts, text meshes, fonts and text generators: "OstraEngine.GUIText",
// "OstraEngine.TextMesh", "OstraEngine.Font" and "OstraEngine.TextGenerator".
#include "Runtime/TextRendering/TextRenderingBindings.h"

#include <string.h>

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
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/ScriptingTextGenerator.h"
#include "Runtime/TextRendering/TextMesh.h"

namespace
{
using TextRendering::Font;
using TextRendering::GUIText;
using TextRendering::ScriptingTextGenerator;
using TextRendering::TextMesh;

// The calls below use these wrappers in two ways: GetReference for self, where an object has to be
// there, and GetPtr for an argument, where the pointer is passed on as it is and the receiver
// deals with null.
typedef ReadOnlyScriptingObjectOfType<GUIText> GUITextArg;
typedef ReadOnlyScriptingObjectOfType<TextMesh> TextMeshArg;
typedef ReadOnlyScriptingObjectOfType<Font> FontArg;
typedef ReadOnlyScriptingObjectOfType<Material> MaterialArg;
// Unlike the four wrappers above, this one stands for a plain native pointer kept in an integer
// field of the script object. The field can be written as well as read, which is how Init installs
// a generator and Dispose_cpp removes it.
typedef ScriptingObjectWithIntPtrField<ScriptingTextGenerator> TextGeneratorArg;

// The managed CharacterInfo, by value.
struct ScriptCharacterInfo
{
    // The character code: GetCharacterInfo stores here the UTF-16 unit it was asked about.
    int32_t index;
    Rectf uv;
    Rectf vert;
    // The advance, meaning how far the pen moves on after the character. The width of the glyph's
    // quad is part of vert.
    float width;
    int32_t size;
    int32_t style;
    // A byte rather than a C++ bool, written as 0 or 1 and read as "not zero", so its size does
    // not depend on the compiler's bool.
    uint8_t flipped;
    // Spells out the bytes that alignment would add anyway: the fields end at byte 49 and the
    // record has to be a multiple of 4.
    uint8_t padding[3];
};
// Five 4-byte numbers make 20, the two rectangles of 16 make 52 with them less the flag: 4 + 16 +
// 16 + 4 + 4 + 4 = 48, plus 1 for the flag and 3 of padding. A field added on one side only would
// shift the elements of every array copied with this record.
static_assert(sizeof(ScriptCharacterInfo) == 52, "the record is shared with managed code");

GUIText& GUITextOf(MonoObject* self)
{
    return GUITextArg(self).GetReference();
}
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
    // The clamp has to come before the conversion, because a float outside the range of a byte has
    // no defined result there. For example 0.5 gives 127.5 + 0.5 = 128, 1.7 is held at 1 and gives
    // 255, and -0.2 gives 0.
    return (uint8_t)(std::min(std::max(value, 0.0f), 1.0f) * 255.0f + 0.5f);
}
ColorRGBA32 ToBytes(const ColorRGBAf& c)
{
    return ColorRGBA32(ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a));
}
// The inverse of ToBytes only to within one byte step: a script that sets 0.5 has 128 stored and
// reads back 128 / 255, about 0.502. Scripts should therefore not compare a colour they read with
// the one they set for exact equality.
ColorRGBAf ToFloats(ColorRGBA32 c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

MonoArray* StringArray(const std::vector<core::string>& names)
{
    // The elements are object references, so they are put in one at a time through the scripting
    // layer's setter. The plain structures further down are copied as raw bytes instead. No names
    // give an empty array, not null.
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoObject*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, (MonoObject*)scripting_string_new(names[i].c_str()));
    return array;
}
std::vector<core::string> StringsOf(MonoArray* array)
{
    // Copies the strings out, so the result does not depend on the script array staying alive or
    // unchanged.
    std::vector<core::string> names;
    const size_t count = scripting_array_length_safe(array);
    for (size_t i = 0; i < count; ++i)
        names.push_back(scripting_cpp_string_for(Scripting::GetScriptingArrayStringElementNoRefImpl(array, i)).c_str());
    return names;
}

// The engine assembly's struct of that name when its values are laid out as the engine's (null
// otherwise: a script assembly of another shape never gets bytes written past its elements).
MonoClass* ScriptStruct(const char* name, size_t size)
{
    MonoClass* klass = GraphicsBindingSupport::EngineClass(name);
    // Mono's value size leaves out the object header, so it can be compared directly with sizeof
    // of the native record. Equal sizes do not prove equal field order; a change to a record's
    // fields must be made on both sides.
    if (klass == nullptr || (size_t)mono_class_value_size(klass, nullptr) != size)
        return nullptr;
    return klass;
}

MonoClass* RequireScriptStruct(const char* name, size_t size)
{
    // For callers that cannot go on without the class. Raising does not come back here, so the
    // returned class is not null. Call it before creating vectors or strings, whose destructors a
    // raise would skip.
    MonoClass* klass = ScriptStruct(name, size);
    if (klass == nullptr)
        Scripting::RaiseArgumentException("%s is not the engine's %u-byte structure", name, (unsigned)size);
    return klass;
}

// A new script array of the struct holding copies of the first `count` records.
template<class T>
MonoArray* StructArray(MonoClass* klass, const std::vector<T>& records, size_t count)
{
    // The caller's count may come from a separate counter, so it is cut to what the vector holds:
    // a count of 40 with 36 records copies 36 and does not read past the end.
    count = std::min(count, records.size());
    // T must have the size of the script structure, which callers establish first through
    // RequireScriptStruct. With a count of zero the result is an empty array and no source pointer
    // is passed.
    return GraphicsBindingSupport::NewPlainArray(klass, sizeof(T), count, count != 0 ? records.data() : nullptr);
}

// Copies the records into a script List<T> of the struct: its backing array is replaced when it is
// shorter than the records, its count is theirs and its version moves on.
template<class T>
void FillStructList(MonoObject* list, const char* name, const std::vector<T>& records)
{
    // Every check comes before the first write, so a list that is refused keeps its contents,
    // count and version.
    if (list == nullptr)
        Scripting::RaiseArgumentException("The results list cannot be null");
    // The variant that returns null is used here so that a structure of the wrong size and a list
    // of the wrong element type end in the same message, which names the list the script should
    // pass.
    MonoClass* klass = ScriptStruct(name, sizeof(T));
    MonoClass* listClass = mono_object_get_class(list);
    MonoClassField* itemsField = Scripting::BackingArrayFieldForListOfT(listClass);
    MonoArray* items = GraphicsBindingSupport::ListBackingArray(list);
    // The order matters: the null tests come first because the last test looks into the array.
    // That last test compares the classes themselves, which guarantees that an element is
    // sizeof(T) bytes long and that the copy below stays within the array.
    if (klass == nullptr || itemsField == nullptr || items == nullptr ||
        mono_class_get_element_class(mono_object_get_class((MonoObject*)items)) != klass)
        Scripting::RaiseArgumentException("The results list must be a List<%s>", name);
    // A long enough array is kept, so a script that reuses its list causes no allocation. With 8
    // slots and 5 records the first 5 slots are overwritten, slots 5 to 7 keep their old contents,
    // and the count of 5 hides them.
    if (scripting_array_length_safe(items) < records.size())
    {
        // Made without source data, because the copy below fills it just as it fills a reused
        // array. Its length is exactly the number of records, with no spare room for growth.
        items = GraphicsBindingSupport::NewPlainArray(klass, sizeof(T), records.size(), nullptr);
        // For a field of reference type Mono takes the object pointer itself as the value, not the
        // address of a variable holding it as it does for value types.
        mono_field_set_value(list, itemsField, items);
    }
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes,
    // and an empty array has no element 0 to point at. The count and version below are still
    // updated, so the script sees an emptied list.
    if (!records.empty())
        memcpy(scripting_array_element_ptr(items, 0, sizeof(T)), records.data(), sizeof(T) * records.size());
    // Set after the copy, so that the count does not cover slots that have not been filled yet.
    GraphicsBindingSupport::SetListSize(list, (int)records.size());
    // A script that is enumerating the list gets the usual "collection was modified" exception at
    // its next step instead of silently reading a mix of old and new elements.
    GraphicsBindingSupport::IncrementListVersion(list);
}

// The scripts' Font.textureRebuilt event.
void InvokeScriptTextureRebuilt(Font& font)
{
    // Native font code calls this through the pointer installed at the end of this document, which
    // can happen while no script runtime is up. In that case, or when the script side has no such
    // method, the event is dropped quietly.
    CoreScriptingClasses* core = IsMonoRunning() ? GetCoreScriptingClassesPtr() : nullptr;
    if (core == nullptr || core->fontInvokeTextureRebuilt.IsNull())
        return;
    ScriptingInvocation invocation(core->fontInvokeTextureRebuilt);
    // The font travels as its script wrapper, the only argument, so a handler can tell which
    // font's texture was rebuilt.
    invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(&font));
    invocation.Invoke();
}

// ---- GUIText: the setters store the field; the next draw lays the text out anew.

MonoString* GUIText_Get_Custom_PropText(MonoObject* self)
{
    // Makes a new script string on each read; scripts that poll the property produce garbage by
    // doing so.
    return scripting_string_new(GUITextOf(self).m_Text.c_str());
}
void GUIText_Set_Custom_PropText(MonoObject* self, MonoString* value)
{
    // Self is looked up before the string is converted. Raising skips destructors, so no temporary
    // string should be alive if that lookup raises.
    GUIText& text = GUITextOf(self);
    text.m_Text = scripting_cpp_string_for(value).c_str();
}
// The element's own instance of its material, which becomes its material.
MonoObject* GUIText_Get_Custom_PropMaterial(MonoObject* self)
{
    // Reading this property changes the element. The starting material is looked for in three
    // places, in order: the element's own, the built-in text material, then the font's. An
    // instance of it is then made for this element, so that a script changing the result does not
    // change a material shared with others.
    GUIText& text = GUITextOf(self);
    Material* material = text.GetMaterial();
    // The built-in resources are asked only once they are initialized; before that the search goes
    // straight on to the font's material.
    if (material == nullptr && BuiltinResourceManager::AreResourcesInitialized())
        material = GetBuiltinResourceManager().GetResource<Material>("Font.mat");
    // Without a built-in text material the font's stands in: a default surface material would
    // draw the glyph texture as an opaque block.
    Font* font = nullptr;
    // The call fills in both variables, but only the material is used here. When it fails too
    // there is nothing to make an instance of, and the script gets null without an exception.
    if (material == nullptr && !text.GetFontAndMaterial(font, material))
        return nullptr;
    Material* instance = Material::GetInstantiatedMaterial(material, text, false);
    // On a second read the element already holds its instance. If the call above hands the same
    // one back, the assignment is skipped and the element is left as it was.
    if (instance != nullptr && instance != text.GetMaterial())
        text.SetMaterial(PPtr<Material>(instance));
    return Scripting::ScriptingWrapperFor(instance);
}
void GUIText_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    GUIText& text = GUITextOf(self);
    // Stores the given material itself and makes no instance; that happens when the property is
    // next read. If the pointer is null the element has no material of its own and the getter's
    // fallbacks apply again.
    text.SetMaterial(PPtr<Material>(MaterialArg(value).GetPtr()));
}
void GUIText_CUSTOM_Internal_GetPixelOffset(MonoObject* self, Vector2f* value)
{
    *value = GUITextOf(self).m_PixelOffset;
}
void GUIText_CUSTOM_INTERNAL_CALL_Internal_SetPixelOffset(MonoObject* self, const Vector2f* value)
{
    // Structures cross the border to script code by pointer, in both directions, so the value is
    // copied here and the pointer is not kept.
    GUITextOf(self).m_PixelOffset = *value;
}
MonoObject* GUIText_Get_Custom_PropFont(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(GUITextOf(self).GetFont());
}
void GUIText_Set_Custom_PropFont(MonoObject* self, MonoObject* value)
{
    GUIText& text = GUITextOf(self);
    text.SetFont(PPtr<Font>(FontArg(value).GetPtr()));
}
int GUIText_Get_Custom_PropAlignment(MonoObject* self) { return GUITextOf(self).m_Alignment; }
// The script's value is narrowed to 16 bits, and so is the anchor below. The enumeration values
// fit easily, but a larger number keeps only its low half: 65537 is stored as 1.
void GUIText_Set_Custom_PropAlignment(MonoObject* self, int value) { GUITextOf(self).m_Alignment = (int16_t)value; }
int GUIText_Get_Custom_PropAnchor(MonoObject* self) { return GUITextOf(self).m_Anchor; }
void GUIText_Set_Custom_PropAnchor(MonoObject* self, int value) { GUITextOf(self).m_Anchor = (int16_t)value; }
float GUIText_Get_Custom_PropLineSpacing(MonoObject* self) { return GUITextOf(self).m_LineSpacing; }
void GUIText_Set_Custom_PropLineSpacing(MonoObject* self, float value) { GUITextOf(self).m_LineSpacing = value; }
float GUIText_Get_Custom_PropTabSize(MonoObject* self) { return GUITextOf(self).m_TabSize; }
void GUIText_Set_Custom_PropTabSize(MonoObject* self, float value) { GUITextOf(self).m_TabSize = value; }
int GUIText_Get_Custom_PropFontSize(MonoObject* self) { return GUITextOf(self).m_FontSize; }
void GUIText_Set_Custom_PropFontSize(MonoObject* self, int value) { GUITextOf(self).m_FontSize = value; }
int GUIText_Get_Custom_PropFontStyle(MonoObject* self) { return GUITextOf(self).m_FontStyle; }
void GUIText_Set_Custom_PropFontStyle(MonoObject* self, int value) { GUITextOf(self).m_FontStyle = value; }
MonoBoolean GUIText_Get_Custom_PropRichText(MonoObject* self) { return GUITextOf(self).m_RichText ? 1 : 0; }
// Another non-zero byte than 1 counts as true too, and the getter gives back 1 for it.
void GUIText_Set_Custom_PropRichText(MonoObject* self, MonoBoolean value) { GUITextOf(self).m_RichText = value != 0; }
void GUIText_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = ToFloats(GUITextOf(self).m_Color);
}
void GUIText_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    // Stored with 8 bits per channel, so values above 1 are cut to 1 here and cannot be recovered
    // by the getter.
    GUITextOf(self).m_Color = ToBytes(*value);
}

// ---- TextMesh

MonoString* TextMesh_Get_Custom_PropText(MonoObject* self)
{
    // The screen text above mostly has its fields written directly. Here the calls go through the
    // object's own accessors, so what a change brings with it is decided in TextMesh; new
    // properties should follow the same route.
    return scripting_string_new(TextMeshOf(self).GetText().c_str());
}
void TextMesh_Set_Custom_PropText(MonoObject* self, MonoString* value)
{
    // As with the screen text, the object is looked up before a temporary string exists.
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
    // Filled by the font code through the reference, then copied into a script array that belongs
    // to the caller.
    std::vector<core::string> names;
    Font::GetOSFontNames(names);
    return StringArray(names);
}
void Font_CUSTOM_Internal_CreateFont(MonoObject* self, MonoString* name)
{
    // Self is a script object that has no native font yet, so it is not looked up with FontOf. The
    // steps run in order: make the object, give it an instance ID, bring it to its default state,
    // name it. Connecting comes last, so script code only gets to see a font that has been through
    // the others.
    Font* font = static_cast<Font*>(ProduceObjectOfType<Font>(kMemFont, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(font);
    font->SmartReset();
    font->SetName(scripting_cpp_string_for(name).c_str());
    Scripting::ConnectScriptingWrapperToObject(self, font);
}
void Font_CUSTOM_Internal_CreateDynamicFont(MonoObject* self, MonoArray* names, int size)
{
    Font* font = Font::CreateDynamicFont(StringsOf(names), size);
    // If no font could be made, the script object is left unconnected and no exception is raised
    // from here.
    if (font != nullptr)
        Scripting::ConnectScriptingWrapperToObject(self, font);
}
MonoObject* Font_Get_Custom_PropMaterial(MonoObject* self)
{
    // Hands out the font's own material, with no instance made as GUIText's getter does. A script
    // that changes it changes it for whatever else draws with this font's default material.
    return Scripting::ScriptingWrapperFor((Material*)FontOf(self).m_DefaultMaterial);
}
void Font_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    FontOf(self).m_DefaultMaterial = PPtr<Material>(MaterialArg(value).GetPtr());
}
MonoBoolean Font_CUSTOM_HasCharacter(MonoObject* self, uint16_t c)
{
    // Asks about the font, not about its texture: a character can be there and still not be
    // rendered, which is what GetCharacterInfo tests. The argument is one UTF-16 unit, so a
    // character that needs a surrogate pair cannot be asked about in one call.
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
    // Converted to UTF-16, the form the font code takes. When there is no text buffer the length
    // passed on is 0, so the null pointer is not read.
    UTF16String text((UtilScriptingObjectPtr)characters);
    font.CacheFontForText(text.text, text.text != nullptr ? text.length : 0, size, 1.0f, (unsigned)style, nullptr);
}
MonoBoolean Font_CUSTOM_GetCharacterInfo(MonoObject* self, uint16_t c, ScriptCharacterInfo* info, int size, int style)
{
    Font& font = FontOf(self);
    // Only looks the character up and does not render it: a script has to request it at the same
    // size and style first. On failure the script's record is left untouched, so its contents mean
    // something only when the call returns true.
    if (!font.HasCharacterInTexture(c, size, (unsigned)style, 1.0f))
        return 0;
    info->index = c;
    info->size = size;
    info->style = style;
    // A local bool is needed because the font code writes a C++ bool by reference while the shared
    // record has a byte. The two rectangles have the same type on both sides and are written in
    // place.
    bool flipped = false;
    font.GetCharacterRenderInfo(c, size, (unsigned)style, 1.0f, info->vert, info->uv, flipped);
    info->flipped = flipped ? 1 : 0;
    // The advance is a separate query, made with the same size, style and 1.0f as the lookup above
    // so that the two describe the same rendered character.
    info->width = font.GetCharacterAdvance(c, size, (unsigned)style, 1.0f);
    return 1;
}
MonoArray* Font_Get_Custom_PropCharacterInfo(MonoObject* self)
{
    // Checked before anything is allocated: raising skips destructors.
    MonoClass* klass = RequireScriptStruct("CharacterInfo", sizeof(ScriptCharacterInfo));
    const std::vector<TextRendering::CharacterInfo>& records = FontOf(self).m_CharacterRects;
    // The vector sets its new elements to zero, so the padding bytes, which no line below writes,
    // do not carry leftover memory into script code.
    std::vector<ScriptCharacterInfo> infos(records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        const TextRendering::CharacterInfo& record = records[i];
        ScriptCharacterInfo& info = infos[i];
        // Index and style are unsigned in the font and signed in the script record. The casts keep
        // the bits, and the setter below casts them back, so reading the table and assigning it
        // again does not alter them.
        info.index = (int32_t)record.index;
        info.uv = record.uv;
        info.vert = record.vert;
        // The native name is advance and the script name is width; the setter makes the same
        // exchange in reverse.
        info.width = record.advance;
        info.size = record.size;
        info.style = (int32_t)record.style;
        info.flipped = record.flipped ? 1 : 0;
    }
    return StructArray(klass, infos, infos.size());
}
void Font_Set_Custom_PropCharacterInfo(MonoObject* self, MonoArray* value)
{
    Font& font = FontOf(self);
    const size_t count = scripting_array_length_safe(value);
    // An empty array skips the test, since there are no elements to read, and simply empties the
    // table. Otherwise the elements must be exactly the engine's structure: a null from
    // ScriptStruct matches no element class and ends in the exception too. The test stands before
    // the vector is made, because raising would skip its destructor.
    if (count != 0 && mono_class_get_element_class(mono_object_get_class((MonoObject*)value)) !=
                          ScriptStruct("CharacterInfo", sizeof(ScriptCharacterInfo)))
        Scripting::RaiseArgumentException("The character table must be an array of CharacterInfo");
    std::vector<TextRendering::CharacterInfo> records(count);
    for (size_t i = 0; i < count; ++i)
    {
        ScriptCharacterInfo info;
        // The element is taken out as 52 raw bytes into a local record. The fields are then moved
        // one by one, because the font's own record has another form, with a bool and unsigned
        // numbers.
        memcpy(&info, scripting_array_element_ptr(value, i, sizeof(info)), sizeof(info));
        TextRendering::CharacterInfo& record = records[i];
        record.index = (uint32_t)info.index;
        record.uv = info.uv;
        record.vert = info.vert;
        record.advance = info.width;
        record.size = info.size;
        record.style = (uint32_t)info.style;
        record.flipped = info.flipped != 0;
    }
    // The font gets the finished table in a single call, after the last element has been
    // converted, so it does not pass through a half-filled state.
    font.SetCharacterRects(records);
}
MonoBoolean Font_Get_Custom_PropDynamic(MonoObject* self) { return FontOf(self).IsDynamic() ? 1 : 0; }
// The cast cuts the fraction off instead of rounding, here and for the line height: 14.7 reads as
// 14.
int Font_Get_Custom_PropAscent(MonoObject* self) { return (int)FontOf(self).m_Ascent; }
// The font's line spacing under its script name. It is not the lineSpacing property of the text
// components, which is a float kept on each component.
int Font_Get_Custom_PropLineHeight(MonoObject* self) { return (int)FontOf(self).m_LineSpacing; }
int Font_Get_Custom_PropFontSize(MonoObject* self) { return FontOf(self).m_FontSize; }

// ---- TextGenerator

ScriptingTextGenerator& GeneratorOf(MonoObject* self)
{
    // Works only between Init, which fills the field, and Dispose_cpp, which clears it. The
    // reference must not be used after the generator is freed, and Populate is the one call here
    // that can free the generator it is working on.
    return TextGeneratorArg(self).GetReference();
}
void FreeGenerator(ScriptingTextGenerator* generator)
{
    // The memory label must be the one used by the allocation in Init. Both ways of ending a
    // generator, at once and after a populate, come through here.
    OSTRA_DELETE(generator, kMemFont);
}

void TextGenerator_CUSTOM_Init(MonoObject* self)
{
    TextGeneratorArg field(self);
    // A second Init keeps the existing generator. Replacing it would leak the old one and lose its
    // results.
    if (field.GetPtr() == nullptr)
        field.SetPtr(OSTRA_NEW(ScriptingTextGenerator, kMemFont)());
}
void TextGenerator_CUSTOM_Dispose_cpp(MonoObject* self)
{
    TextGeneratorArg field(self);
    ScriptingTextGenerator* generator = field.GetPtr();
    // Cleared first, so a second call (the finalizer after an explicit dispose) frees nothing.
    field.SetPtr(nullptr);
    if (generator == nullptr)
        return;
    // A dispose can arrive while this generator is still in the middle of a populate further up
    // the call stack. Freeing it now would pull the object away from under that code, so it is
    // only marked, and Populate frees it on the way out. The script object has already let go of
    // it, so that call is the last one able to do so.
    if (generator->IsPopulating())
        generator->m_DisposeWhenDone = true;
    else
        FreeGenerator(generator);
}
MonoBoolean TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp(
    MonoObject* self, MonoString* text, MonoObject* font, const ColorRGBAf* color, int fontSize, float scaleFactor,
    float lineSpacing, int style, MonoBoolean richText, MonoBoolean bestFit, int minSize, int maxSize,
    int verticalOverflow, int horizontalOverflow, MonoBoolean updateBounds, int anchor, float extentsX, float extentsY,
    float pivotX, float pivotY, MonoBoolean generateOutOfBounds, MonoBoolean alignByGeometry)
{
    // Copies the script's loose arguments into one settings record, runs the layout and tells the
    // script whether the result can be used. The reference is taken once at the start and kept,
    // because a dispose during the layout clears the field it came from.
    ScriptingTextGenerator& generator = GeneratorOf(self);
    TextRendering::TextGenerationSettings settings;
    // Without a colour the text is opaque white.
    settings.color = color != nullptr ? ToBytes(*color) : ColorRGBA32(255, 255, 255, 255);
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = style;
    settings.richText = richText != 0;
    settings.bestFit = bestFit != 0;
    settings.minSize = minSize;
    settings.maxSize = maxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds != 0;
    settings.anchor = anchor;
    // Width and height arrive as two floats, like the pivot's parts, and are joined here.
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.generateOutOfBounds = generateOutOfBounds != 0;
    settings.alignByGeometry = alignByGeometry != 0;
    // Kept in a named variable, so the character pointer handed to the layout stays valid for the
    // whole call.
    const std::string utf8 = BindingsInternal::ToUTF8(text);
    generator.GetStringRenderInfo(utf8.c_str(), FontArg(font).GetPtr(), settings);
    // Read before the possible free below, because the generator may no longer exist when the
    // result is returned.
    const bool valid = generator.IsValid();
    // The other half of the deferred dispose. If populates of this generator are nested, the inner
    // one still finds it populating and leaves it alone, and the outermost call frees it. From
    // there on the reference is dead and only the saved result is used.
    if (generator.m_DisposeWhenDone && !generator.IsPopulating())
        FreeGenerator(&generator);
    return valid ? 1 : 0;
}
void TextGenerator_CUSTOM_INTERNAL_get_rectExtents(MonoObject* self, Rectf* value)
{
    // The generator keeps only a size, so the rectangle always starts at the origin: extents of
    // 200 by 50 read as (0, 0, 200, 50).
    const Vector2f& extents = GeneratorOf(self).GetRectExtents();
    *value = Rectf(0.0f, 0.0f, extents.x, extents.y);
}
int TextGenerator_Get_Custom_PropVertexCount(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorOf(self);
    // A generator without a valid result reports zero, here and in the two counts below, so
    // scripts do not size their buffers by an outdated layout.
    return generator.IsValid() ? generator.GetVertexCount() : 0;
}
int TextGenerator_Get_Custom_PropCharacterCount(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorOf(self);
    return generator.IsValid() ? (int)generator.GetCharacters().size() : 0;
}
int TextGenerator_Get_Custom_PropLineCount(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorOf(self);
    return generator.IsValid() ? (int)generator.GetLines().size() : 0;
}
MonoArray* TextGenerator_CUSTOM_GetVerticesArray(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorOf(self);
    // The class is settled before the array is made. A mismatch raises here, where no local object
    // is waiting for its destructor.
    MonoClass* klass = RequireScriptStruct("UIVertex", sizeof(UI::UIVertex));
    // The count is the generator's vertex count, the same number the vertexCount property reports,
    // and not the length of the vector; StructArray cuts it if the vector is shorter.
    return StructArray(klass, generator.GetVertices(), generator.IsValid() ? (size_t)generator.GetVertexCount() : 0);
}
MonoArray* TextGenerator_CUSTOM_GetCharactersArray(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorOf(self);
    MonoClass* klass = RequireScriptStruct("UICharInfo", sizeof(TextRendering::CharInfo));
    // Characters and lines have no separate counter, so the length of the vector is used. An
    // invalid result gives an empty array instead of null.
    return StructArray(klass, generator.GetCharacters(), generator.IsValid() ? generator.GetCharacters().size() : 0);
}
MonoArray* TextGenerator_CUSTOM_GetLinesArray(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorOf(self);
    MonoClass* klass = RequireScriptStruct("UILineInfo", sizeof(TextRendering::LineInfo));
    return StructArray(klass, generator.GetLines(), generator.IsValid() ? generator.GetLines().size() : 0);
}
void TextGenerator_CUSTOM_GetVerticesInternal(MonoObject* self, MonoObject* list)
{
    // Fills the script's own list, where GetVerticesArray makes a new array on each call. The name
    // given must be the script structure that mirrors the vector's element type, since it decides
    // which class the list is checked against.
    FillStructList(list, "UIVertex", GeneratorOf(self).GetVertices());
}
void TextGenerator_CUSTOM_GetCharactersInternal(MonoObject* self, MonoObject* list)
{
    FillStructList(list, "UICharInfo", GeneratorOf(self).GetCharacters());
}
void TextGenerator_CUSTOM_GetLinesInternal(MonoObject* self, MonoObject* list)
{
    FillStructList(list, "UILineInfo", GeneratorOf(self).GetLines());
}
int TextGenerator_Get_Custom_PropFontSizeUsedForBestFit(MonoObject* self)
{
    return GeneratorOf(self).GetFontSizeUsedForBestFit();
}

// Names and functions are matched by position alone, so an entry must be added, moved or removed
// in both tables at the same place. The closing null marks the end, as no count is passed along at
// registration.
const char* const s_TextRenderingBindingNames[] = {
    "OstraEngine.GUIText::get_text",
    "OstraEngine.GUIText::set_text",
    "OstraEngine.GUIText::get_material",
    "OstraEngine.GUIText::set_material",
    "OstraEngine.GUIText::Internal_GetPixelOffset",
    "OstraEngine.GUIText::INTERNAL_CALL_Internal_SetPixelOffset",
    "OstraEngine.GUIText::get_font",
    "OstraEngine.GUIText::set_font",
    "OstraEngine.GUIText::get_alignment",
    "OstraEngine.GUIText::set_alignment",
    "OstraEngine.GUIText::get_anchor",
    "OstraEngine.GUIText::set_anchor",
    "OstraEngine.GUIText::get_lineSpacing",
    "OstraEngine.GUIText::set_lineSpacing",
    "OstraEngine.GUIText::get_tabSize",
    "OstraEngine.GUIText::set_tabSize",
    "OstraEngine.GUIText::get_fontSize",
    "OstraEngine.GUIText::set_fontSize",
    "OstraEngine.GUIText::get_fontStyle",
    "OstraEngine.GUIText::set_fontStyle",
    "OstraEngine.GUIText::get_richText",
    "OstraEngine.GUIText::set_richText",
    "OstraEngine.GUIText::INTERNAL_get_color",
    "OstraEngine.GUIText::INTERNAL_set_color",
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
    "OstraEngine.Font::get_characterInfo",
    "OstraEngine.Font::set_characterInfo",
    "OstraEngine.Font::get_dynamic",
    "OstraEngine.Font::get_ascent",
    "OstraEngine.Font::get_lineHeight",
    "OstraEngine.Font::get_fontSize",
    "OstraEngine.TextGenerator::Init",
    "OstraEngine.TextGenerator::Dispose_cpp",
    "OstraEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
    "OstraEngine.TextGenerator::INTERNAL_get_rectExtents",
    "OstraEngine.TextGenerator::get_vertexCount",
    "OstraEngine.TextGenerator::get_characterCount",
    "OstraEngine.TextGenerator::get_lineCount",
    "OstraEngine.TextGenerator::GetVerticesArray",
    "OstraEngine.TextGenerator::GetCharactersArray",
    "OstraEngine.TextGenerator::GetLinesArray",
    "OstraEngine.TextGenerator::GetVerticesInternal",
    "OstraEngine.TextGenerator::GetCharactersInternal",
    "OstraEngine.TextGenerator::GetLinesInternal",
    "OstraEngine.TextGenerator::get_fontSizeUsedForBestFit",
    nullptr,
};

// The cast to an untyped pointer drops the signature, so the compiler cannot tell whether a
// function fits its script declaration. Parameter types and order have to be kept in step with the
// script side by hand.
const void* const s_TextRenderingBindingFunctions[] = {
    (const void*)&GUIText_Get_Custom_PropText,
    (const void*)&GUIText_Set_Custom_PropText,
    (const void*)&GUIText_Get_Custom_PropMaterial,
    (const void*)&GUIText_Set_Custom_PropMaterial,
    (const void*)&GUIText_CUSTOM_Internal_GetPixelOffset,
    (const void*)&GUIText_CUSTOM_INTERNAL_CALL_Internal_SetPixelOffset,
    (const void*)&GUIText_Get_Custom_PropFont,
    (const void*)&GUIText_Set_Custom_PropFont,
    (const void*)&GUIText_Get_Custom_PropAlignment,
    (const void*)&GUIText_Set_Custom_PropAlignment,
    (const void*)&GUIText_Get_Custom_PropAnchor,
    (const void*)&GUIText_Set_Custom_PropAnchor,
    (const void*)&GUIText_Get_Custom_PropLineSpacing,
    (const void*)&GUIText_Set_Custom_PropLineSpacing,
    (const void*)&GUIText_Get_Custom_PropTabSize,
    (const void*)&GUIText_Set_Custom_PropTabSize,
    (const void*)&GUIText_Get_Custom_PropFontSize,
    (const void*)&GUIText_Set_Custom_PropFontSize,
    (const void*)&GUIText_Get_Custom_PropFontStyle,
    (const void*)&GUIText_Set_Custom_PropFontStyle,
    (const void*)&GUIText_Get_Custom_PropRichText,
    (const void*)&GUIText_Set_Custom_PropRichText,
    (const void*)&GUIText_CUSTOM_INTERNAL_get_color,
    (const void*)&GUIText_CUSTOM_INTERNAL_set_color,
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
    (const void*)&Font_Get_Custom_PropCharacterInfo,
    (const void*)&Font_Set_Custom_PropCharacterInfo,
    (const void*)&Font_Get_Custom_PropDynamic,
    (const void*)&Font_Get_Custom_PropAscent,
    (const void*)&Font_Get_Custom_PropLineHeight,
    (const void*)&Font_Get_Custom_PropFontSize,
    (const void*)&TextGenerator_CUSTOM_Init,
    (const void*)&TextGenerator_CUSTOM_Dispose_cpp,
    (const void*)&TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp,
    (const void*)&TextGenerator_CUSTOM_INTERNAL_get_rectExtents,
    (const void*)&TextGenerator_Get_Custom_PropVertexCount,
    (const void*)&TextGenerator_Get_Custom_PropCharacterCount,
    (const void*)&TextGenerator_Get_Custom_PropLineCount,
    (const void*)&TextGenerator_CUSTOM_GetVerticesArray,
    (const void*)&TextGenerator_CUSTOM_GetCharactersArray,
    (const void*)&TextGenerator_CUSTOM_GetLinesArray,
    (const void*)&TextGenerator_CUSTOM_GetVerticesInternal,
    (const void*)&TextGenerator_CUSTOM_GetCharactersInternal,
    (const void*)&TextGenerator_CUSTOM_GetLinesInternal,
    (const void*)&TextGenerator_Get_Custom_PropFontSizeUsedForBestFit,
    nullptr,
};
// Both tables hold pointers, so equal sizes mean equal numbers of entries. This catches a
// forgotten line but not a wrong order: with get_font and set_font swapped in one table the build
// still succeeds and the calls go to the wrong functions.
static_assert(sizeof(s_TextRenderingBindingNames) == sizeof(s_TextRenderingBindingFunctions), "one handler per name");
} // namespace

void ExportTextRenderingBindings()
{
    RegisterBindingTable(s_TextRenderingBindingNames, s_TextRenderingBindingFunctions);
    // The font code reaches the script event only through this pointer, so it needs no knowledge
    // of the script runtime itself.
    Font::SetTextureRebuiltInvoker(&InvokeScriptTextureRebuilt);
}
