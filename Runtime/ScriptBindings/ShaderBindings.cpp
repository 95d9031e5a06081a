// OstraEngine.Shader, OstraEngine.Material and OstraEngine.ShaderVariantCollection: shaders by name,
// global keywords and properties, material values and keywords, passes for immediate drawing and
// variant collections.
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Compute/ComputeBuffer.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/Programs/ShaderVariantCollection.h"
#include "Runtime/Textures/Texture.h"

using BindingsInternal::ToUTF8;
using GraphicsBindingSupport::ArrayData;
using GraphicsBindingSupport::ArrayLength;
using GraphicsBindingSupport::IsKnownPropertyName;

namespace
{
// A property name here is nothing more than an index into the table of registered names. Scripts
// hold that index as a plain integer, so most rows take an int and wrap it again instead of
// looking up text.
typedef ShaderPropertySheet::FastPropertyName PropertyName;
// These wrappers turn a managed object into its native one. The rows use GetReference where they
// go on to use the object directly, and GetPtr where they test the result for null or hand the
// pointer on, so swapping one for the other changes how a missing object is treated.
typedef ReadOnlyScriptingObjectOfType<Shader> ShaderArg;
typedef ReadOnlyScriptingObjectOfType<Material> MaterialArg;
typedef ReadOnlyScriptingObjectOfType<Texture> TextureArg;
typedef ReadOnlyScriptingObjectOfType<ShaderVariantCollection> VariantCollectionArg;
typedef ScriptingObjectWithIntPtrField<ComputeBuffer> ComputeBufferArg;

// Replaced only by SetSoftVegetationQuery and read each time a script sets up a pass that asks for
// soft vegetation. Null is a valid state and must be tested before the call.
bool (*s_SoftVegetationQuery)() = nullptr;

// Wraps an index without a lookup or a check. The rows test the index with IsKnownPropertyName
// before the name reaches a property sheet or a material, and a new row has to do the same.
PropertyName ShaderPropertyName(int index)
{
    PropertyName name;
    name.index = index;
    return name;
}

// A null string comes back as a name with index -1, not as an error, so callers test the index of
// the result before they use it.
PropertyName ShaderPropertyNameOfString(MonoString* text)
{
    ICallString name(text);
    return ShaderPropertyName(ScriptingStringToProperty(name));
}

// When there is no native buffer the answer is a default-constructed ID. The callers still write
// that ID to the property, so passing no buffer replaces the old binding instead of leaving it in
// place.
ComputeBufferID ShaderComputeBufferID(MonoObject* buffer)
{
    ComputeBuffer* native = ComputeBufferArg(buffer).GetPtr();
    return native != nullptr ? native->GetBufferID() : ComputeBufferID();
}

// This is the sheet inside the shared pass context, the same context Material.SetPass hands to the
// material. It is returned by reference, so a global written through it is there for the next pass
// a script sets up, without a separate commit.
ShaderPropertySheet& GlobalProperties()
{
    return g_SharedPassContext->properties;
}

void SetSheetTexture(ShaderPropertySheet& sheet, PropertyName name, Texture* texture)
{
    // No texture is passed on as a null info, since there is nothing for GetMaterialTextureInfo to
    // read. The property is still written, so a script can clear a texture this way.
    if (texture == nullptr)
    {
        sheet.SetTexture(name, nullptr);
        return;
    }
    // The info lives on this stack frame and the sheet gets its address, so the pointer is good
    // only for the length of the call.
    ShaderTextureInfo info;
    GetMaterialTextureInfo(*texture, info);
    sheet.SetTexture(name, &info);
}

// A keyword index of a UTF-8 name from a script (registering it when new).
int KeywordOfScriptName(MonoString* name)
{
    // The temporary string lives until the end of the full expression, so the character pointer
    // stays valid while Create runs. Splitting this into a stored pointer and a later call would
    // leave the pointer dangling.
    return keywords::Create(ToUTF8(name).c_str());
}

// The array rows of materials refuse a missing or empty array before anything else.
void CheckMaterialArrayArgument(MonoArray* values)
{
    // Null and empty are told apart for the script: null raises the argument-null exception with
    // the parameter's name, while an array of length 0 raises a plain argument exception. The
    // callers read the array's data after this check and rely on it having at least one element.
    if (values == nullptr)
        Scripting::RaiseArgumentNullException("values");
    if (ArrayLength(values) == 0)
        Scripting::RaiseArgumentException("Zero-sized array is not allowed.");
}

// Copies the managed strings into native UTF-8 strings, in the same order and with duplicates
// kept. The list owns its text, so it does not depend on the managed array after this returns.
std::vector<std::string> ScriptStringList(MonoArray* names)
{
    std::vector<std::string> list(ArrayLength(names));
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = ToUTF8(Scripting::GetScriptingArrayStringElementNoRefImpl(names, i));
    return list;
}

MonoArray* NewScriptStringArray(const std::vector<std::string>& names)
{
    // The elements are references to string objects, so the element size is that of a pointer and
    // not of any text. Each slot is then filled with a newly made managed string.
    MonoArray* array = scripting_array_new(GraphicsBindingSupport::StringClass(), sizeof(MonoString*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        Scripting::SetScriptingArrayStringElementImpl(array, i, scripting_string_new(names[i]));
    return array;
}

// A pass that asks for soft vegetation is skipped while the quality level has it off.
bool ShouldRenderScriptPass(int passIndex, const Material& material)
{
    // Decides only whether the quality level hides the pass. Where the question cannot be
    // answered, because there is no shader, no parsed form, no subshader or no such pass, the
    // answer is true and the outcome is left to the caller's own pass setup.
    Shader* shader = material.GetShader();
    ZazovoDor::IntShader* form = shader != nullptr ? shader->GetShader() : nullptr;
    // Has to come before GetActiveSubShader, which needs a form with at least one subshader to
    // pick from.
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return true;
    const ZazovoDor::SubShader& subShader = form->GetActiveSubShader();
    // Only the upper bound is tested here, so passIndex must not be negative. SetPass has already
    // turned such values away when it calls this.
    if (passIndex >= subShader.GetValidPassCount())
        return true;
    const ZazovoDor::Pass* pass = subShader.GetPass(passIndex);
    const bool wantsSoftVegetation = pass != nullptr && (pass->GetOptions() & ZazovoDor::kPassOptionSoftVegetation) != 0;
    // Read left to right, the query runs only for a pass that carries the option and only when one
    // is installed. A pass without the option gives true; with the option and no query, true; with
    // the option and a query that answers false, false, and the pass is skipped.
    return !wantsSoftVegetation || s_SoftVegetationQuery == nullptr || s_SoftVegetationQuery();
}

// ---- OstraEngine.Shader

MonoObject* Shader_CUSTOM_Find(MonoString* name)
{
    // A script may ask before the mapper exists. It then gets null, the same as a managed null
    // reference, and no lookup is tried.
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (mapper == nullptr)
        return nullptr;
    const std::string text = ToUTF8(name);
    return Scripting::ScriptingWrapperFor(mapper->FindShader(core::string(text.c_str())));
}
MonoObject* Shader_CUSTOM_FindBuiltin(MonoString* name)
{
    // Tested before the manager is fetched, so a call made before the built-in resources are set
    // up answers null and does not touch the manager.
    if (!BuiltinResourceManager::AreResourcesInitialized())
        return nullptr;
    // Kept in a local because the same characters are used twice, first to ask whether the name
    // exists and then to fetch the shader.
    const std::string text = ToUTF8(name);
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    // Unknown names answer null without the manager's error.
    if (resources.GetResourceInstanceID(kClassID_Shader, text.c_str()) == 0)
        return nullptr;
    return Scripting::ScriptingWrapperFor(resources.GetResource(kClassID_Shader, text.c_str()));
}
MonoBoolean Shader_Get_Custom_PropIsSupported(MonoObject* self)
{
    return ShaderArg(self).GetReference().IsSupported() ? 1 : 0;
}
// Global keywords live in the shared pass context and act on passes set up afterwards. They are
// separate from the keywords enabled on a single material, which the Material rows pass to the
// material itself.
void Shader_CUSTOM_EnableKeyword(MonoString* name)
{
    g_SharedPassContext->keywordSet.Enable(KeywordOfScriptName(name));
}
void Shader_CUSTOM_DisableKeyword(MonoString* name)
{
    g_SharedPassContext->keywordSet.Disable(KeywordOfScriptName(name));
}
MonoBoolean Shader_CUSTOM_IsKeywordEnabled(MonoString* name)
{
    // Asking goes through the same registering lookup as enabling, so a query for a name that was
    // never used adds that name to the keyword table as a side effect.
    return g_SharedPassContext->keywordSet.IsEnabled(KeywordOfScriptName(name)) ? 1 : 0;
}
int Shader_Get_Custom_PropGlobalShaderHardwareTier()
{
    // The returned device is dropped, so this call matters only for what it does before the tier
    // is read from the capabilities. Keep it ahead of the next line.
    GetGfxDevice();
    return GetGraphicsCaps().activeTier;
}
void Shader_Set_Custom_PropGlobalShaderHardwareTier(int tier)
{
    // The tier is written through the device but read back from the capabilities, so the getter
    // reports a change only once the device has stored it there.
    GetGfxDevice().SetShaderHardwareTier((GfxShaderHardwareTier)tier);
}
int Shader_Get_Custom_PropMaximumLOD(MonoObject* self)
{
    return ShaderArg(self).GetReference().GetMaximumShaderLOD();
}
void Shader_Set_Custom_PropMaximumLOD(MonoObject* self, int lod)
{
    ShaderArg(self).GetReference().SetMaximumShaderLOD(lod);
}
int Shader_Get_Custom_PropGlobalMaximumLOD()
{
    return Shader::GetGlobalMaximumShaderLOD();
}
void Shader_Set_Custom_PropGlobalMaximumLOD(int lod)
{
    Shader::SetGlobalMaximumShaderLOD(lod);
}
// A shader always has a parsed form or the default one.
const ZazovoDor::IntShader* ParsedFormOf(const Shader& shader)
{
    const ZazovoDor::IntShader* form = shader.GetShader();
    // Both callers still test the result for null and answer 0 in that case, so a new caller
    // should not dereference it unchecked either.
    return form != nullptr ? form : Shader::GetDefaultZazovoDorShader();
}
int Shader_Get_Custom_PropRenderQueue(MonoObject* self)
{
    const ZazovoDor::IntShader* form = ParsedFormOf(ShaderArg(self).GetReference());
    return form != nullptr ? form->GetRenderQueue() : 0;
}
int Shader_Get_Custom_PropDisableBatching(MonoObject* self)
{
    const ZazovoDor::IntShader* form = ParsedFormOf(ShaderArg(self).GetReference());
    // Scripts receive the native enumeration as its number, so its values have to keep matching
    // what the managed side expects.
    return form != nullptr ? (int)form->GetDisableBatching() : 0;
}
// A global colour is stored as a vector, with r, g, b and a becoming x, y, z and w; (1, 0.5, 0, 1)
// is passed on with those same numbers and no conversion here. An unknown property index is
// ignored without a message, as in the other global setters.
void Shader_CUSTOM_INTERNAL_CALL_SetGlobalColor(int nameID, const ColorRGBAf* color)
{
    if (IsKnownPropertyName(nameID))
        GlobalProperties().SetVector(ShaderPropertyName(nameID), Vector4f(color->r, color->g, color->b, color->a));
}
void Shader_CUSTOM_SetGlobalFloat(int nameID, float value)
{
    if (IsKnownPropertyName(nameID))
        GlobalProperties().SetFloat(ShaderPropertyName(nameID), value);
}
void Shader_CUSTOM_SetGlobalTexture(int nameID, MonoObject* texture)
{
    if (IsKnownPropertyName(nameID))
        SetSheetTexture(GlobalProperties(), ShaderPropertyName(nameID), TextureArg(texture).GetPtr());
}
void Shader_CUSTOM_INTERNAL_CALL_SetGlobalMatrix(int nameID, const Matrix4x4f* matrix)
{
    if (IsKnownPropertyName(nameID))
        GlobalProperties().SetMatrix(ShaderPropertyName(nameID), *matrix);
}
// Shared by the three global array rows. The type says how the sheet reads the data, and the
// element size serves both to address the managed array and to describe one entry: three floats
// give a pointer to element 0, size 4 and count 3.
void SetGlobalArray(int nameID, MonoArray* values, ShaderPropertySheet::PropertyType type, unsigned elementSize)
{
    if (!IsKnownPropertyName(nameID))
        return;
    // The address of element 0 is taken only when that element exists. The pointer leads into the
    // managed array itself, since no copy is made here.
    const void* data = values != nullptr && ArrayLength(values) != 0
                           ? scripting_array_element_ptr(values, 0, elementSize)
                           : nullptr;
    // An empty array is not refused, unlike in the material rows: the property is still written,
    // with null data and a count of 0.
    GlobalProperties().SetArrayProperty(ShaderPropertyName(nameID), type, data, elementSize,
                                        (unsigned)ArrayLength(values));
}
void Shader_CUSTOM_SetGlobalFloatArrayInternal(int nameID, MonoArray* values)
{
    SetGlobalArray(nameID, values, ShaderPropertySheet::kShaderPropFloat, sizeof(float));
}
void Shader_CUSTOM_SetGlobalVectorArrayInternal(int nameID, MonoArray* values)
{
    // The type and the element size must agree, because the data travels as an untyped pointer and
    // nothing further down in this code would notice a mismatch.
    SetGlobalArray(nameID, values, ShaderPropertySheet::kShaderPropVector, sizeof(Vector4f));
}
void Shader_CUSTOM_SetGlobalMatrixArrayInternal(int nameID, MonoArray* values)
{
    SetGlobalArray(nameID, values, ShaderPropertySheet::kShaderPropMatrix, sizeof(Matrix4x4f));
}
// Fixed-function texture generation does not exist on this platform.
void Shader_CUSTOM_SetGlobalTexGenMode(MonoString*, int) {}
// The empty body still needs its row in both tables, so that a script calling the method finds a
// handler and the call simply has no effect.
void Shader_CUSTOM_SetGlobalTextureMatrixName(MonoString*, MonoString*) {}
// Takes the property as text where the global setters above take an index, so the name is resolved
// on every call. The material's buffer row takes an index instead.
void Shader_CUSTOM_SetGlobalBuffer(MonoString* name, MonoObject* buffer)
{
    const PropertyName property = ShaderPropertyNameOfString(name);
    if (IsKnownPropertyName(property.index))
        GlobalProperties().SetComputeBuffer(property, ShaderComputeBufferID(buffer));
}
// Gives scripts the index that the rows with a nameID parameter accept. A script can look a name
// up once, keep the number and skip the string conversion on later calls. A null name gives -1.
int Shader_CUSTOM_PropertyToID(MonoString* name)
{
    ICallString text(name);
    return ScriptingStringToProperty(text);
}
void Shader_CUSTOM_WarmupAllShaders()
{
    WarmupAllShaders();
}

// ---- OstraEngine.Material

MonoObject* Material_Get_Custom_PropShader(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(MaterialArg(self).GetReference().GetShader());
}
void Material_Set_Custom_PropShader(MonoObject* self, MonoObject* shader)
{
    // The shader is passed as a pointer, so a missing one reaches the material as null and
    // SetShader decides what that means.
    MaterialArg(self).GetReference().SetShader(ShaderArg(shader).GetPtr());
}
void Material_CUSTOM_INTERNAL_CALL_SetColor(MonoObject* self, int nameID, const ColorRGBAf* color)
{
    // The material is resolved before the name is tested, here and in the other material rows with
    // a nameID, so how a bad receiver is handled does not depend on which property was asked for.
    Material& material = MaterialArg(self).GetReference();
    if (IsKnownPropertyName(nameID))
        material.SetColor(ShaderPropertyName(nameID), *color);
}
// The result goes out through a pointer, so it must be written on every path. Unknown names get a
// neutral value: zero in all four channels here, null for a texture, 0 for a float, the identity
// for a matrix, and scale 1 with offset 0 for texture placement.
void Material_CUSTOM_INTERNAL_CALL_GetColor(MonoObject* self, int nameID, ColorRGBAf* color)
{
    Material& material = MaterialArg(self).GetReference();
    *color = IsKnownPropertyName(nameID) ? material.GetColor(ShaderPropertyName(nameID)) : ColorRGBAf(0, 0, 0, 0);
}
void Material_CUSTOM_SetTexture(MonoObject* self, int nameID, MonoObject* texture)
{
    Material& material = MaterialArg(self).GetReference();
    if (IsKnownPropertyName(nameID))
        material.SetTexture(ShaderPropertyName(nameID), TextureArg(texture).GetPtr());
}
MonoObject* Material_CUSTOM_GetTexture(MonoObject* self, int nameID)
{
    Material& material = MaterialArg(self).GetReference();
    if (!IsKnownPropertyName(nameID))
        return nullptr;
    return Scripting::ScriptingWrapperFor(material.GetTexture(ShaderPropertyName(nameID)));
}
// The four numbers are scale x, scale y, offset x and offset y. The fallback (1, 1, 0, 0)
// therefore leaves texture coordinates as they are.
void Material_CUSTOM_Internal_GetTextureScaleAndOffset(MonoObject* self, MonoString* name, Vector4f* output)
{
    Material& material = MaterialArg(self).GetReference();
    const PropertyName property = ShaderPropertyNameOfString(name);
    *output = IsKnownPropertyName(property.index) ? material.GetTextureScaleAndOffset(property) : Vector4f(1, 1, 0, 0);
}
// Changes one half of the placement and keeps the other. With a current value of (2, 2, 0.5, 0),
// setting the offset to (0.25, 0) reads scale (2, 2), replaces only the translation and stores (2,
// 2, 0.25, 0); setting the scale would keep the offset (0.5, 0).
void SetTexturePlacement(MonoObject* self, MonoString* name, const Vector2f* value, bool offset)
{
    Material& material = MaterialArg(self).GetReference();
    const PropertyName property = ShaderPropertyNameOfString(name);
    if (!IsKnownPropertyName(property.index))
        return;
    // Has to be read first because the material's setter takes scale and offset together. Without
    // it, setting one would overwrite the other.
    const Vector4f current = material.GetTextureScaleAndOffset(property);
    Vector2f scale(current.x, current.y);
    Vector2f translation(current.z, current.w);
    if (offset)
        translation = *value;
    else
        scale = *value;
    material.SetTextureScaleAndOffset(property, scale, translation);
}
void Material_CUSTOM_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* name, const Vector2f* offset)
{
    SetTexturePlacement(self, name, offset, true);
}
void Material_CUSTOM_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* name, const Vector2f* scale)
{
    SetTexturePlacement(self, name, scale, false);
}
void Material_CUSTOM_INTERNAL_CALL_SetMatrix(MonoObject* self, int nameID, const Matrix4x4f* matrix)
{
    Material& material = MaterialArg(self).GetReference();
    if (IsKnownPropertyName(nameID))
        material.SetMatrix(ShaderPropertyName(nameID), *matrix);
}
void Material_CUSTOM_INTERNAL_CALL_GetMatrix(MonoObject* self, int nameID, Matrix4x4f* matrix)
{
    Material& material = MaterialArg(self).GetReference();
    if (IsKnownPropertyName(nameID))
        *matrix = material.GetMatrix(ShaderPropertyName(nameID));
    else
        matrix->SetIdentity();
}
void Material_CUSTOM_SetFloat(MonoObject* self, int nameID, float value)
{
    Material& material = MaterialArg(self).GetReference();
    if (IsKnownPropertyName(nameID))
        material.SetFloat(ShaderPropertyName(nameID), value);
}
float Material_CUSTOM_GetFloat(MonoObject* self, int nameID)
{
    Material& material = MaterialArg(self).GetReference();
    return IsKnownPropertyName(nameID) ? material.GetFloat(ShaderPropertyName(nameID)) : 0.0f;
}
void Material_CUSTOM_SetFloatArray(MonoObject* self, int nameID, MonoArray* values)
{
    Material& material = MaterialArg(self).GetReference();
    // Runs before the name test, so a null or empty array raises even when the property is unknown
    // and nothing would have been stored. The other material array rows keep the same order.
    CheckMaterialArrayArgument(values);
    if (IsKnownPropertyName(nameID))
        material.SetFloatArray(ShaderPropertyName(nameID), ArrayData<float>(values), (unsigned)ArrayLength(values));
}
void Material_CUSTOM_SetVectorArray(MonoObject* self, int nameID, MonoArray* values)
{
    Material& material = MaterialArg(self).GetReference();
    CheckMaterialArrayArgument(values);
    if (IsKnownPropertyName(nameID))
        material.SetVectorArray(ShaderPropertyName(nameID), ArrayData<Vector4f>(values), (unsigned)ArrayLength(values));
}
// Colours have a row of their own, so the material is told that the elements are colours and not
// plain vectors. The global arrays have no such variant and offer only floats, vectors and
// matrices.
void Material_CUSTOM_SetColorArray(MonoObject* self, int nameID, MonoArray* values)
{
    Material& material = MaterialArg(self).GetReference();
    CheckMaterialArrayArgument(values);
    if (IsKnownPropertyName(nameID))
        material.SetColorArray(ShaderPropertyName(nameID), ArrayData<ColorRGBAf>(values), (unsigned)ArrayLength(values));
}
void Material_CUSTOM_SetMatrixArray(MonoObject* self, int nameID, MonoArray* values)
{
    Material& material = MaterialArg(self).GetReference();
    CheckMaterialArrayArgument(values);
    if (IsKnownPropertyName(nameID))
        material.SetMatrixArray(ShaderPropertyName(nameID), ArrayData<Matrix4x4f>(values), (unsigned)ArrayLength(values));
}
void Material_CUSTOM_SetBufferImpl(MonoObject* self, int nameID, MonoObject* buffer)
{
    Material& material = MaterialArg(self).GetReference();
    if (IsKnownPropertyName(nameID))
        material.SetComputeBuffer(ShaderPropertyName(nameID), ShaderComputeBufferID(buffer));
}
MonoBoolean Material_CUSTOM_HasProperty(MonoObject* self, int nameID)
{
    Material& material = MaterialArg(self).GetReference();
    // The conditional operator binds more loosely than the logical and, so the whole test picks 1
    // or 0. The material is asked only when the index is known.
    return IsKnownPropertyName(nameID) && material.HasProperty(ShaderPropertyName(nameID)) ? 1 : 0;
}
MonoString* Material_CUSTOM_GetTag(MonoObject* self, MonoString* tag, MonoBoolean searchFallbacks, MonoString* defaultValue)
{
    Material& material = MaterialArg(self).GetReference();
    // The script's flag and the native one have opposite senses: searchFallbacks 1 passes false
    // and 0 passes true. Dropping the comparison would silently invert the search.
    return scripting_string_new(material.GetTag(ToUTF8(tag), searchFallbacks == 0, ToUTF8(defaultValue)));
}
void Material_CUSTOM_SetOverrideTag(MonoObject* self, MonoString* tag, MonoString* value)
{
    Material& material = MaterialArg(self).GetReference();
    material.SetOverrideTag(ToUTF8(tag), ToUTF8(value));
}
void Material_CUSTOM_Lerp(MonoObject* self, MonoObject* start, MonoObject* end, float t)
{
    Material& material = MaterialArg(self).GetReference();
    Material& from = MaterialArg(start).GetReference();
    Material& to = MaterialArg(end).GetReference();
    // Clamps the weight to the range 0 to 1, so the result never goes past either end: -0.5
    // becomes 0, 1.5 becomes 1 and 0.3 stays as it is.
    const float amount = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // The two end materials are only read, through const references to their sheets and without a
    // copy. The receiver alone is asked for its writable sheet.
    const ShaderPropertySheet& fromSheet = from.GetProperties();
    const ShaderPropertySheet& toSheet = to.GetProperties();
    material.GetWritableProperties().LerpProperties(fromSheet, toSheet, amount);
    // The blend writes into the sheet directly and so goes round the material's own setters. The
    // hashes have to be brought up to date afterwards, or they would still describe the values
    // from before the blend.
    material.UpdateHashes();
}
int Material_Get_Custom_PropPassCount(MonoObject* self)
{
    return MaterialArg(self).GetReference().GetPassCount();
}
// Returns 1 only when the pass was set up and gave channels for drawing. An index out of range or
// a pass skipped for soft vegetation returns 0 before the record is touched, so the record of the
// last pass then stays as it was.
MonoBoolean Material_CUSTOM_SetPass(MonoObject* self, int pass)
{
    Material& material = MaterialArg(self).GetReference();
    const int passCount = material.GetPassCount();
    // Valid indices run from 0 to passCount - 1. With two passes, 0 and 1 go on, while 2 and -1
    // are reported as errors tied to this material's instance ID.
    if (pass < 0 || pass >= passCount)
    {
        DebugStringToFile(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                                 pass, material.GetName(), passCount),
                          0, __FILE__, __LINE__, kLogModeError, material.GetInstanceID());
        return 0;
    }
    // Comes after the range test, which its helper depends on. This skip is silent, because a pass
    // hidden by the quality level is not a mistake in the script.
    if (!ShouldRenderScriptPass(pass, material))
        return 0;
    ScriptingCurrentPass& current = GetScriptingCurrentPass();
    Shader* shader = material.GetShader();
    current.shader = shader;
    const ZazovoDor::IntShader* form = shader != nullptr ? shader->GetShader() : nullptr;
    // The serial and the channels have to describe the same parsed form, since ChannelsIfValid
    // compares this number with the shader's current one before it gives the channels out. Without
    // a form the serial is 0.
    current.formSerial = form != nullptr ? form->GetSerial() : 0;
    // The result is stored even when it is null. A failed setup therefore clears the channels of
    // the earlier pass, and later immediate drawing cannot pick those up by mistake.
    current.channels = material.SetPassSlow(pass, *g_SharedPassContext, 0, true);
    return current.channels != nullptr ? 1 : 0;
}
int Material_Get_Custom_PropRenderQueue(MonoObject* self)
{
    return MaterialArg(self).GetReference().GetActualRenderQueue();
}
// Sets the material's custom queue, while the getter answers the actual one. The two work on
// different values inside the material, so do not assume that they are a plain field pair.
void Material_Set_Custom_PropRenderQueue(MonoObject* self, int queue)
{
    MaterialArg(self).GetReference().SetCustomRenderQueue(queue);
}
// The common last step of the three constructors. The managed object is tied to its native
// material first, and only then are the property drawers applied. The material must not be null,
// as it is used without a test.
void ConnectNewMaterial(MonoObject* self, Material* material)
{
    Scripting::ConnectScriptingWrapperToObject(self, material);
    material->ApplyMaterialPropertyDrawers();
}
// The source text is ignored and an error is logged, but the script still gets a working material
// behind its object. Returning early would leave the managed object without a native one.
void Material_CUSTOM_Internal_CreateWithString(MonoObject* self, MonoString*)
{
    DebugStringToFile("Trying to create a material from string - this is no longer supported.", 0, __FILE__, __LINE__,
                      kLogModeError);
    Shader* shader = Shader::GetDefault();
    Material* material;
    if (shader != nullptr)
        material = Material::CreateMaterial(*shader, 0, true);
    else
    {
        // Before graphics start there is no default shader: an empty material.
        material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
        // An object made by Produce is set up by hand here: Reset gives it its default state, and
        // AwakeFromLoad then runs on that state. The order matters, and the other branch does not
        // need these steps because it gets its material from CreateMaterial.
        material->Reset();
        material->AwakeFromLoad(GraphicsBindingSupport::kAwakeCreatedFromCode);
    }
    ConnectNewMaterial(self, material);
}
void Material_CUSTOM_Internal_CreateWithShader(MonoObject* self, MonoObject* shader)
{
    // The source is resolved before anything is created, so a new material is made only once there
    // is a shader to build it from.
    Shader& source = ShaderArg(shader).GetReference();
    ConnectNewMaterial(self, Material::CreateMaterial(source, 0, true));
}
void Material_CUSTOM_Internal_CreateWithMaterial(MonoObject* self, MonoObject* source)
{
    Material& original = MaterialArg(source).GetReference();
    // The argument's type selects the overload that starts from an existing material, not from a
    // shader.
    ConnectNewMaterial(self, Material::CreateMaterial(original, 0, true));
}
void Material_CUSTOM_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* other)
{
    Material& material = MaterialArg(self).GetReference();
    // Taken as a pointer so that a missing source can be reported in the log against the receiving
    // material. That material is then left unchanged.
    Material* source = MaterialArg(other).GetPtr();
    if (source == nullptr)
    {
        DebugStringToFile("Trying to copy properties from null material.", 0, __FILE__, __LINE__, kLogModeError,
                          material.GetInstanceID());
        return;
    }
    material.CopyPropertiesFromMaterial(*source);
}
void Material_CUSTOM_EnableKeyword(MonoObject* self, MonoString* keyword)
{
    MaterialArg(self).GetReference().EnableKeyword(ToUTF8(keyword));
}
void Material_CUSTOM_DisableKeyword(MonoObject* self, MonoString* keyword)
{
    MaterialArg(self).GetReference().DisableKeyword(ToUTF8(keyword));
}
MonoBoolean Material_CUSTOM_IsKeywordEnabled(MonoObject* self, MonoString* keyword)
{
    Material& material = MaterialArg(self).GetReference();
    return material.IsKeywordEnabled(ToUTF8(keyword).c_str()) ? 1 : 0;
}
// Builds a new array on each call. A script that edits the returned array changes only its own
// copy and has to assign it back through the setter for the material to see it.
MonoArray* Material_Get_Custom_PropShaderKeywords(MonoObject* self)
{
    Material& material = MaterialArg(self).GetReference();
    std::vector<std::string> names;
    material.GetShaderKeywordNames(names);
    return NewScriptStringArray(names);
}
void Material_Set_Custom_PropShaderKeywords(MonoObject* self, MonoArray* names)
{
    Material& material = MaterialArg(self).GetReference();
    material.SetShaderKeywordNames(ScriptStringList(names));
}
int Material_Get_Custom_PropGlobalIlluminationFlags(MonoObject* self)
{
    return (int)MaterialArg(self).GetReference().GetGlobalIlluminationFlags();
}
void Material_Set_Custom_PropGlobalIlluminationFlags(MonoObject* self, int flags)
{
    MaterialArg(self).GetReference().SetGlobalIlluminationFlags((MaterialGlobalIlluminationFlags)flags);
}

// ---- OstraEngine.ShaderVariantCollection

// The nested variant's check has nothing to check: null is "no complaint".
MonoString* ShaderVariantCollection_ShaderVariant_CUSTOM_Internal_CheckVariant(MonoObject*, int, MonoArray*)
{
    return nullptr;
}
void ShaderVariantCollection_CUSTOM_Internal_Create(MonoObject* self)
{
    ShaderVariantCollection* collection = static_cast<ShaderVariantCollection*>(
        Object::Produce(ShaderVariantCollection::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    collection->Reset();
    // The wrapper is connected between Reset and AwakeFromLoad, so the collection already has its
    // managed object when it wakes up.
    Scripting::ConnectScriptingWrapperToObject(self, collection);
    collection->AwakeFromLoad(GraphicsBindingSupport::kAwakeCreatedFromCode);
}
// Counts the entries in the collection's list of shaders. The variant count below is a separate
// number, because one shader can have several variants.
int ShaderVariantCollection_Get_Custom_PropShaderCount(MonoObject* self)
{
    return (int)VariantCollectionArg(self).GetReference().GetShaders().size();
}
int ShaderVariantCollection_Get_Custom_PropVariantCount(MonoObject* self)
{
    return VariantCollectionArg(self).GetReference().GetVariantCount();
}
// A variant is identified by shader, pass type and keyword set. The managed names are copied to a
// string list and turned into a set, and the remove and contains rows build their key in exactly
// the same way; a change to the conversion in one row must be made in all three, or they would
// stop finding what was added.
MonoBoolean ShaderVariantCollection_CUSTOM_AddInternal(MonoObject* self, MonoObject* shader, int passType, MonoArray* keywords)
{
    ShaderVariantCollection& collection = VariantCollectionArg(self).GetReference();
    return collection.AddVariant(ShaderArg(shader).GetPtr(), passType, ScriptKeywordsToKeywordSet(ScriptStringList(keywords)))
               ? 1
               : 0;
}
MonoBoolean ShaderVariantCollection_CUSTOM_RemoveInternal(MonoObject* self, MonoObject* shader, int passType,
                                                          MonoArray* keywords)
{
    ShaderVariantCollection& collection = VariantCollectionArg(self).GetReference();
    return collection.RemoveVariant(ShaderArg(shader).GetPtr(), passType,
                                    ScriptKeywordsToKeywordSet(ScriptStringList(keywords)))
               ? 1
               : 0;
}
MonoBoolean ShaderVariantCollection_CUSTOM_ContainsInternal(MonoObject* self, MonoObject* shader, int passType,
                                                            MonoArray* keywords)
{
    ShaderVariantCollection& collection = VariantCollectionArg(self).GetReference();
    return collection.ContainsVariant(ShaderArg(shader).GetPtr(), passType,
                                      ScriptKeywordsToKeywordSet(ScriptStringList(keywords)))
               ? 1
               : 0;
}
void ShaderVariantCollection_CUSTOM_Clear(MonoObject* self)
{
    VariantCollectionArg(self).GetReference().ClearVariants();
}
MonoBoolean ShaderVariantCollection_Get_Custom_PropIsWarmedUp(MonoObject* self)
{
    return VariantCollectionArg(self).GetReference().IsWarmedUp() ? 1 : 0;
}
void ShaderVariantCollection_CUSTOM_WarmUp(MonoObject* self)
{
    VariantCollectionArg(self).GetReference().WarmupShaders();
}

// Each entry is the managed class and method, with a slash before a nested type. An entry belongs
// to the handler at the same position in the table below, and the null at the end closes the list,
// so a new row goes into both tables at the same place and before the null.
const char* const s_ShaderBindingNames[] = {
    "OstraEngine.Shader::Find",
    "OstraEngine.Shader::FindBuiltin",
    "OstraEngine.Shader::get_isSupported",
    "OstraEngine.Shader::EnableKeyword",
    "OstraEngine.Shader::DisableKeyword",
    "OstraEngine.Shader::IsKeywordEnabled",
    "OstraEngine.Shader::get_globalShaderHardwareTier",
    "OstraEngine.Shader::set_globalShaderHardwareTier",
    "OstraEngine.Shader::get_maximumLOD",
    "OstraEngine.Shader::set_maximumLOD",
    "OstraEngine.Shader::get_globalMaximumLOD",
    "OstraEngine.Shader::set_globalMaximumLOD",
    "OstraEngine.Shader::get_renderQueue",
    "OstraEngine.Shader::get_disableBatching",
    "OstraEngine.Shader::INTERNAL_CALL_SetGlobalColor",
    "OstraEngine.Shader::SetGlobalFloat",
    "OstraEngine.Shader::SetGlobalTexture",
    "OstraEngine.Shader::INTERNAL_CALL_SetGlobalMatrix",
    "OstraEngine.Shader::SetGlobalFloatArrayInternal",
    "OstraEngine.Shader::SetGlobalVectorArrayInternal",
    "OstraEngine.Shader::SetGlobalMatrixArrayInternal",
    "OstraEngine.Shader::SetGlobalTexGenMode",
    "OstraEngine.Shader::SetGlobalTextureMatrixName",
    "OstraEngine.Shader::SetGlobalBuffer",
    "OstraEngine.Shader::PropertyToID",
    "OstraEngine.Shader::WarmupAllShaders",
    "OstraEngine.Material::get_shader",
    "OstraEngine.Material::set_shader",
    "OstraEngine.Material::INTERNAL_CALL_SetColor",
    "OstraEngine.Material::INTERNAL_CALL_GetColor",
    "OstraEngine.Material::SetTexture",
    "OstraEngine.Material::GetTexture",
    "OstraEngine.Material::Internal_GetTextureScaleAndOffset",
    "OstraEngine.Material::INTERNAL_CALL_SetTextureOffset",
    "OstraEngine.Material::INTERNAL_CALL_SetTextureScale",
    "OstraEngine.Material::INTERNAL_CALL_SetMatrix",
    "OstraEngine.Material::INTERNAL_CALL_GetMatrix",
    "OstraEngine.Material::SetFloat",
    "OstraEngine.Material::GetFloat",
    "OstraEngine.Material::SetFloatArray",
    "OstraEngine.Material::SetVectorArray",
    "OstraEngine.Material::SetColorArray",
    "OstraEngine.Material::SetMatrixArray",
    "OstraEngine.Material::SetBufferImpl",
    "OstraEngine.Material::HasProperty",
    "OstraEngine.Material::GetTag",
    "OstraEngine.Material::SetOverrideTag",
    "OstraEngine.Material::Lerp",
    "OstraEngine.Material::get_passCount",
    "OstraEngine.Material::SetPass",
    "OstraEngine.Material::get_renderQueue",
    "OstraEngine.Material::set_renderQueue",
    "OstraEngine.Material::Internal_CreateWithString",
    "OstraEngine.Material::Internal_CreateWithShader",
    "OstraEngine.Material::Internal_CreateWithMaterial",
    "OstraEngine.Material::CopyPropertiesFromMaterial",
    "OstraEngine.Material::EnableKeyword",
    "OstraEngine.Material::DisableKeyword",
    "OstraEngine.Material::IsKeywordEnabled",
    "OstraEngine.Material::get_shaderKeywords",
    "OstraEngine.Material::set_shaderKeywords",
    "OstraEngine.Material::get_globalIlluminationFlags",
    "OstraEngine.Material::set_globalIlluminationFlags",
    "OstraEngine.ShaderVariantCollection/ShaderVariant::Internal_CheckVariant",
    "OstraEngine.ShaderVariantCollection::Internal_Create",
    "OstraEngine.ShaderVariantCollection::get_shaderCount",
    "OstraEngine.ShaderVariantCollection::get_variantCount",
    "OstraEngine.ShaderVariantCollection::AddInternal",
    "OstraEngine.ShaderVariantCollection::RemoveInternal",
    "OstraEngine.ShaderVariantCollection::ContainsInternal",
    "OstraEngine.ShaderVariantCollection::Clear",
    "OstraEngine.ShaderVariantCollection::get_isWarmedUp",
    "OstraEngine.ShaderVariantCollection::WarmUp",
    nullptr,
};
// The cast to an untyped pointer drops the signature, so the compiler cannot compare a handler
// with its managed declaration. Parameter order, parameter types and return type have to be kept
// in step by hand.
const void* const s_ShaderBindingFunctions[] = {
    (const void*)&Shader_CUSTOM_Find,
    (const void*)&Shader_CUSTOM_FindBuiltin,
    (const void*)&Shader_Get_Custom_PropIsSupported,
    (const void*)&Shader_CUSTOM_EnableKeyword,
    (const void*)&Shader_CUSTOM_DisableKeyword,
    (const void*)&Shader_CUSTOM_IsKeywordEnabled,
    (const void*)&Shader_Get_Custom_PropGlobalShaderHardwareTier,
    (const void*)&Shader_Set_Custom_PropGlobalShaderHardwareTier,
    (const void*)&Shader_Get_Custom_PropMaximumLOD,
    (const void*)&Shader_Set_Custom_PropMaximumLOD,
    (const void*)&Shader_Get_Custom_PropGlobalMaximumLOD,
    (const void*)&Shader_Set_Custom_PropGlobalMaximumLOD,
    (const void*)&Shader_Get_Custom_PropRenderQueue,
    (const void*)&Shader_Get_Custom_PropDisableBatching,
    (const void*)&Shader_CUSTOM_INTERNAL_CALL_SetGlobalColor,
    (const void*)&Shader_CUSTOM_SetGlobalFloat,
    (const void*)&Shader_CUSTOM_SetGlobalTexture,
    (const void*)&Shader_CUSTOM_INTERNAL_CALL_SetGlobalMatrix,
    (const void*)&Shader_CUSTOM_SetGlobalFloatArrayInternal,
    (const void*)&Shader_CUSTOM_SetGlobalVectorArrayInternal,
    (const void*)&Shader_CUSTOM_SetGlobalMatrixArrayInternal,
    (const void*)&Shader_CUSTOM_SetGlobalTexGenMode,
    (const void*)&Shader_CUSTOM_SetGlobalTextureMatrixName,
    (const void*)&Shader_CUSTOM_SetGlobalBuffer,
    (const void*)&Shader_CUSTOM_PropertyToID,
    (const void*)&Shader_CUSTOM_WarmupAllShaders,
    (const void*)&Material_Get_Custom_PropShader,
    (const void*)&Material_Set_Custom_PropShader,
    (const void*)&Material_CUSTOM_INTERNAL_CALL_SetColor,
    (const void*)&Material_CUSTOM_INTERNAL_CALL_GetColor,
    (const void*)&Material_CUSTOM_SetTexture,
    (const void*)&Material_CUSTOM_GetTexture,
    (const void*)&Material_CUSTOM_Internal_GetTextureScaleAndOffset,
    (const void*)&Material_CUSTOM_INTERNAL_CALL_SetTextureOffset,
    (const void*)&Material_CUSTOM_INTERNAL_CALL_SetTextureScale,
    (const void*)&Material_CUSTOM_INTERNAL_CALL_SetMatrix,
    (const void*)&Material_CUSTOM_INTERNAL_CALL_GetMatrix,
    (const void*)&Material_CUSTOM_SetFloat,
    (const void*)&Material_CUSTOM_GetFloat,
    (const void*)&Material_CUSTOM_SetFloatArray,
    (const void*)&Material_CUSTOM_SetVectorArray,
    (const void*)&Material_CUSTOM_SetColorArray,
    (const void*)&Material_CUSTOM_SetMatrixArray,
    (const void*)&Material_CUSTOM_SetBufferImpl,
    (const void*)&Material_CUSTOM_HasProperty,
    (const void*)&Material_CUSTOM_GetTag,
    (const void*)&Material_CUSTOM_SetOverrideTag,
    (const void*)&Material_CUSTOM_Lerp,
    (const void*)&Material_Get_Custom_PropPassCount,
    (const void*)&Material_CUSTOM_SetPass,
    (const void*)&Material_Get_Custom_PropRenderQueue,
    (const void*)&Material_Set_Custom_PropRenderQueue,
    (const void*)&Material_CUSTOM_Internal_CreateWithString,
    (const void*)&Material_CUSTOM_Internal_CreateWithShader,
    (const void*)&Material_CUSTOM_Internal_CreateWithMaterial,
    (const void*)&Material_CUSTOM_CopyPropertiesFromMaterial,
    (const void*)&Material_CUSTOM_EnableKeyword,
    (const void*)&Material_CUSTOM_DisableKeyword,
    (const void*)&Material_CUSTOM_IsKeywordEnabled,
    (const void*)&Material_Get_Custom_PropShaderKeywords,
    (const void*)&Material_Set_Custom_PropShaderKeywords,
    (const void*)&Material_Get_Custom_PropGlobalIlluminationFlags,
    (const void*)&Material_Set_Custom_PropGlobalIlluminationFlags,
    (const void*)&ShaderVariantCollection_ShaderVariant_CUSTOM_Internal_CheckVariant,
    (const void*)&ShaderVariantCollection_CUSTOM_Internal_Create,
    (const void*)&ShaderVariantCollection_Get_Custom_PropShaderCount,
    (const void*)&ShaderVariantCollection_Get_Custom_PropVariantCount,
    (const void*)&ShaderVariantCollection_CUSTOM_AddInternal,
    (const void*)&ShaderVariantCollection_CUSTOM_RemoveInternal,
    (const void*)&ShaderVariantCollection_CUSTOM_ContainsInternal,
    (const void*)&ShaderVariantCollection_CUSTOM_Clear,
    (const void*)&ShaderVariantCollection_Get_Custom_PropIsWarmedUp,
    (const void*)&ShaderVariantCollection_CUSTOM_WarmUp,
    nullptr,
};
// Both arrays hold pointers of one size, so equal byte sizes mean equal entry counts. The order is
// not covered: two swapped rows still compile and would send a call to the wrong handler.
static_assert(sizeof(s_ShaderBindingNames) == sizeof(s_ShaderBindingFunctions), "one handler per name");
} // namespace

// Compared by serial, not by address: an unloaded shader that loads again, or a new parse, can reuse
// the old object's and form's addresses while the channels point into freed passes.
const ChannelAssigns* ScriptingCurrentPass::ChannelsIfValid()
{
    // Resolves the stored reference to a live shader on every call, which is why a raw pointer is
    // not kept. A shader that is gone comes back as null and leads to the clearing below.
    Shader* current = shader;
    const ZazovoDor::IntShader* form = current != nullptr ? current->GetShader() : nullptr;
    // If the serial was 7 at SetPass and a new parse made it 8, the channels are dropped here. The
    // clearing is stored, so later calls keep answering null until a script sets up a pass again.
    if (channels != nullptr && (form == nullptr || form->GetSerial() != formSerial))
        channels = nullptr;
    return channels;
}

ScriptingCurrentPass& GetScriptingCurrentPass()
{
    // One record for the whole process, created on the first call. It is handed out by mutable
    // reference, so what SetPass writes is what every other user of this function sees.
    static ScriptingCurrentPass current;
    return current;
}

// Passing null goes back to drawing these passes unconditionally. The answer is not cached, so a
// change of quality level takes effect at the next pass a script sets up.
void SetSoftVegetationQuery(bool (*query)())
{
    s_SoftVegetationQuery = query;
}

// The handlers have internal linkage, so these tables are the way the rest of the program reaches
// them. The call goes through the slot filled in below.
void RegisterShaderInternalCalls()
{
    RegisterBindingTable(s_ShaderBindingNames, s_ShaderBindingFunctions);
}

// Puts only function pointers in place; no name is registered until the core table runs a slot.
// Register functions declared in the header but absent here, such as those for renderers, trails
// and lines or the skybox, have no slot of their own, as the header counts them among the rows of
// the graphics export.
void InstallGraphicsScriptBindings()
{
    // Each slot constant must be paired with its own function, because all these functions have
    // the same type and a mix-up would compile.
    InstallBindingExport(kInstalledExportGraphics, &RegisterGraphicsInternalCalls);
    InstallBindingExport(kInstalledExportMesh, &RegisterMeshInternalCalls);
    InstallBindingExport(kInstalledExportTexture, &RegisterTextureInternalCalls);
    InstallBindingExport(kInstalledExportShader, &RegisterShaderInternalCalls);
    InstallBindingExport(kInstalledExportLight, &RegisterLightInternalCalls);
    InstallBindingExport(kInstalledExportCommandBuffer, &RegisterCommandBufferInternalCalls);
    InstallBindingExport(kInstalledExportCamera, &RegisterCameraInternalCalls);
    InstallBindingExport(kInstalledExportCullingGroup, &RegisterCullingGroupInternalCalls);
    InstallBindingExport(kInstalledExportLOD, &RegisterLODInternalCalls);
    InstallBindingExport(kInstalledExportSprites, &RegisterSpriteInternalCalls);
    InstallBindingExport(kInstalledExportGUIElement, &RegisterGUIElementInternalCalls);
    InstallBindingExport(kInstalledExportBillboardRenderer, &RegisterBillboardInternalCalls);
    InstallBindingExport(kInstalledExportLightProbe, &RegisterLightProbeGroupInternalCalls);
    InstallBindingExport(kInstalledExportSphericalHarmonicsL2, &RegisterSphericalHarmonicsInternalCalls);
    InstallBindingExport(kInstalledExportSortingLayer, &RegisterSortingLayerInternalCalls);
    InstallBindingExport(kInstalledExportRenderingClasses, &RegisterGraphicsSettingsInternalCalls);
    InstallBindingExport(kInstalledExportGizmo, &RegisterGizmoInternalCalls);
    InstallBindingExport(kInstalledExportSubstanceUtility, &RegisterSubstanceUtilityInternalCalls);
    InstallBindingExport(kInstalledExportWindZone, &RegisterWindZoneInternalCalls);
    InstallBindingExport(kInstalledExportComputeShader, &RegisterComputeShaderInternalCalls);
    InstallBindingExport(kInstalledExportLightProbeProxyVolume, &RegisterLightProbeProxyVolumeInternalCalls);
    InstallBindingExport(kInstalledExportReflectionProbe, &RegisterReflectionProbeInternalCalls);
    // Realtime GI fills two slots, this one and the debug visualisation's below, although the
    // header places both functions in one source.
    InstallBindingExport(kInstalledExportDynamicGI, &RegisterDynamicGIInternalCalls);
    InstallBindingExport(kInstalledExportGIDebugVisualisation, &RegisterGIDebugVisualisationInternalCalls);
}
