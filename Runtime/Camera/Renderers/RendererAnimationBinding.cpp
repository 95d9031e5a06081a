/*
 * Lets animation curves read and write a renderer's material references, material properties and
 * receive-shadows flag. For the two material bindings, GenerateBinding packs an attribute path
 * into a 32-bit word, BindValue turns that word into the bound value, and the getters and setters
 * unpack the bound value on each access. Property values are written to the renderer's own sheet
 * and read back from there before the materials are consulted. The binding objects live in
 * file-level pointers, created and registered by the initialise function and deleted by the
 * cleanup function.
 */
#include "Runtime/Camera/Renderers/RendererAnimationBinding.h"

#include <cstring>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/GenericPropertyBinding.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"

namespace
{
// Both prefixes are arrays rather than pointers, because the parsers take their length from
// sizeof, less one for the terminating zero.
const char kMaterialArrayPrefix[] = "m_Materials.Array.data[";
const char kMaterialPropertyPrefix[] = "material.";

enum : uint32_t
{
    kMaterialPropertyKindShift = 30,
    kMaterialPropertyComponentShift = 28,
    kMaterialPropertyNameMask = 0x0FFFFFFFu,
    kKindVector = 0,
    kKindColor = 1,
    kKindFloat = 2
};

// Null until initialisation. The first pointer also serves as the "already registered" test for
// all three, so they must be set and reset together.
RendererAnimationBinding* gMaterialReferenceBinding = nullptr;
RendererMaterialAnimationBinding* gMaterialPropertyBinding = nullptr;
GenericPropertyBinding* gReceiveShadowsBinding = nullptr;

// Gives null when the bound target is not a Renderer, so callers test the result before using it.
Renderer* BoundRenderer(const BoundCurve& bound)
{
    return ObjectCastIfOfClass<Renderer>(bound.targetObject);
}

// The component comes from a two-bit field, so the default case stands for 3, alpha.
float ColorComponent(const ColorRGBAf& color, unsigned component)
{
    switch (component)
    {
        case 0: return color.r;
        case 1: return color.g;
        case 2: return color.b;
        default: return color.a;
    }
}

float VectorComponent(const Vector4f& v, unsigned component)
{
    switch (component)
    {
        case 0: return v.x;
        case 1: return v.y;
        case 2: return v.z;
        default: return v.w;
    }
}
} // namespace

// ---- material references -------------------------------------------------------------------------

bool RendererAnimationBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const
{
    if (!isPPtrCurve || attribute.find(']') == std::string::npos || !BeginsWith(attribute, kMaterialArrayPrefix))
        return false;
    // Parsing starts right after the opening bracket: "m_Materials.Array.data[2]" passes on "2]"
    // and yields attribute 2. A result of -1 is treated as no index.
    const int index = StringToInt(attribute.c_str() + sizeof(kMaterialArrayPrefix) - 1);
    if (index == -1)
        return false;
    binding.attribute = (uint32_t)index;
    return true;
}

// The index is stored without a range check, since the material count may change after binding;
// the getter and setter check it on each access. The result is the class of the referenced object,
// not a value type.
int RendererAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    bound.boundValue = binding.attribute;
    return kAnimationMaterialClassID;
}

// Yields instance ID 0, meaning no object, when the target is no renderer or the index lies
// outside its current material array.
int32_t RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    Renderer* renderer = BoundRenderer(bound);
    const int index = (int)bound.boundValue;
    if (renderer == nullptr || index < 0 || index >= renderer->GetMaterialCount())
        return 0;
    return renderer->GetMaterial(index).GetInstanceID();
}

// Writes to an index outside the material array are dropped; a curve never makes the array grow.
void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const
{
    Renderer* renderer = BoundRenderer(bound);
    const int index = (int)bound.boundValue;
    if (renderer != nullptr && index >= 0 && index < renderer->GetMaterialCount())
        renderer->SetMaterial(PPtr<Material>(instanceID), index);
}

// ---- material properties -------------------------------------------------------------------------

bool RendererMaterialAnimationBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve,
                                                       GenericBinding& binding) const
{
    if (isPPtrCurve || !BeginsWith(attribute, kMaterialPropertyPrefix))
        return false;
    const std::string rest = attribute.substr(sizeof(kMaterialPropertyPrefix) - 1);
    const size_t dot = rest.find('.');
    uint32_t kind = kKindFloat;
    uint32_t component = 0;
    std::string name = rest;
    if (dot != std::string::npos)
    {
        // Exactly one character may follow the first dot. In "_Color.g" the dot is at 6 and the
        // size is 8, which passes; "_Color.rg" or a name with a second dot is rejected.
        if (rest.size() != dot + 2)
            return false;
        static const char kLetters[] = "rgbaxyzw";
        // The length of 8 leaves out the terminating zero, so a zero character in the path cannot
        // match as a ninth letter.
        const char* found = (const char*)memchr(kLetters, rest[dot + 1], 8);
        if (found == nullptr)
            return false;
        // The position in the letter table gives both fields: 'g' is 1, so colour with component
        // 1; 'z' is 6, so vector with component 6 & 3 = 2. The order of the table must therefore
        // stay as it is.
        const uint32_t letter = (uint32_t)(found - kLetters);
        kind = letter < 4 ? kKindColor : kKindVector;
        component = letter & 3u;
        name = rest.substr(0, dot);
    }
    // Interned now, so that binding can find the name by its hash.
    ZazovoDor::FastPropertyName interned;
    interned.Init(name.c_str());
    // For "material._Color.g" the top bits are 1 << 30 and 1 << 28, so the word is 0x50000000 plus
    // the hash of "_Color". A plain float has component 0 and starts from 0x80000000. The mask
    // keeps the hash out of the kind and component bits.
    binding.attribute = (kind << kMaterialPropertyKindShift) | (component << kMaterialPropertyComponentShift) |
                        (ZazovoDor::GenerateFastPropertyName28BitHash(name.c_str()) & kMaterialPropertyNameMask);
    return true;
}

// Swaps the hash for the index of the interned name, so that later reads and writes need no lookup
// by hash. Returns -1 when the hash leads to no valid name.
int RendererMaterialAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    ZazovoDor::FastPropertyName name;
    name.InitBy28BitHash(binding.attribute & kMaterialPropertyNameMask);
    if (!name.IsValid())
        return -1;
    // The top four bits, kind and component, are carried over unchanged; only the low 28 bits
    // change their meaning.
    bound.boundValue = (binding.attribute & ~kMaterialPropertyNameMask) | ((uint32_t)name.index & kMaterialPropertyNameMask);
    return kAnimationValueFloat;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer* renderer = BoundRenderer(bound);
    if (renderer == nullptr)
        return;
    ZazovoDor::FastPropertyName name;
    name.index = (int32_t)(bound.boundValue & kMaterialPropertyNameMask);
    const uint32_t kind = bound.boundValue >> kMaterialPropertyKindShift;
    const int component = (int)((bound.boundValue >> kMaterialPropertyComponentShift) & 3u);
    ShaderPropertySheet* sheet = renderer->GetCustomPropertiesRememberToUpdateHash();
    // Colours and vectors take the same path, as both are stored as four components and only one
    // of them is written per curve.
    if (kind == kKindFloat)
        sheet->SetFloat(name, value);
    else
        sheet->SetVectorIndexed(name, component, value, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // Must follow each write: the sheet was handed out on the condition that its hash is
    // recomputed afterwards.
    sheet->ComputeHash();
}

// Looks first in the renderer's own sheet, where SetFloatValue writes, so an animated value reads
// back before the material's. Failing that, the first material that has the property supplies it,
// and 0 is returned when none does.
float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    Renderer* renderer = BoundRenderer(bound);
    if (renderer == nullptr)
        return 0.0f;
    ZazovoDor::FastPropertyName name;
    name.index = (int32_t)(bound.boundValue & kMaterialPropertyNameMask);
    const uint32_t kind = bound.boundValue >> kMaterialPropertyKindShift;
    const unsigned component = (bound.boundValue >> kMaterialPropertyComponentShift) & 3u;
    if (const ShaderPropertySheet* sheet = renderer->GetCustomProperties())
    {
        if (kind == kKindFloat)
        {
            const int index = sheet->FindPropertyIndex(name, ShaderPropertySheet::kShaderPropFloat);
            if (index >= 0)
                return sheet->GetFloatValueInsRGBSpace(index);
        }
        else
        {
            const int index = sheet->FindVectorPropertyIndex(name);
            if (index >= 0)
                return VectorComponent(sheet->GetVectorValueInsRGBSpace(index), component);
        }
    }
    // Array order decides: with two materials that both have the property, the one at the lower
    // index wins. Empty slots are passed over.
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Material* material = renderer->GetMaterial(i);
        if (material == nullptr || !material->HasProperty(name))
            continue;
        return kind == kKindFloat ? material->GetFloat(name) : ColorComponent(material->GetColor(name), component);
    }
    return 0.0f;
}

// ---- receive shadows -----------------------------------------------------------------------------

// The receive-shadows flag is a boolean property of the generic binding.
static float GetReceiveShadows(void* target)
{
    Renderer* renderer = ObjectCastIfOfClass<Renderer>(static_cast<Object*>(target));
    return renderer != nullptr && renderer->GetRendererData().receiveShadows ? 1.0f : 0.0f;
}

static void SetReceiveShadows(void* target, float value)
{
    // The curve delivers a float, so values within 0.001 of zero count as off: 0.0005 clears the
    // flag, while 0.5 and -1 set it.
    if (Renderer* renderer = ObjectCastIfOfClass<Renderer>(static_cast<Object*>(target)))
        renderer->SetReceiveShadows(value > 0.001f || value < -0.001f);
}

// ---- registration --------------------------------------------------------------------------------

void InitializeRendererAnimationBindingInterface()
{
    // Without the animation module nothing is allocated, and a second call returns before it could
    // replace the registered bindings.
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || gMaterialReferenceBinding != nullptr)
        return;
    gMaterialReferenceBinding = OSTRA_NEW(RendererAnimationBinding, kMemAnimation)();
    gMaterialPropertyBinding = OSTRA_NEW(RendererMaterialAnimationBinding, kMemAnimation)();
    gReceiveShadowsBinding = OSTRA_NEW(GenericPropertyBinding, kMemAnimation)();
    gReceiveShadowsBinding->Register("m_ReceiveShadows", kAnimationValueBool, &GetReceiveShadows, &SetReceiveShadows);
    animation->RegisterIAnimationBinding(kClassID_Renderer, kRendererMaterialReferenceBinding, gMaterialReferenceBinding);
    animation->RegisterIAnimationBinding(kClassID_Renderer, kRendererMaterialPropertyBinding, gMaterialPropertyBinding);
    animation->RegisterIAnimationBinding(kClassID_Renderer, kRendererFlagPropertyBinding, gReceiveShadowsBinding);
}

void CleanupRendererAnimationBindingInterface()
{
    OSTRA_DELETE(gMaterialReferenceBinding, kMemAnimation);
    OSTRA_DELETE(gMaterialPropertyBinding, kMemAnimation);
    OSTRA_DELETE(gReceiveShadowsBinding, kMemAnimation);
    // Resetting the pointers lets a later initialisation create and register the bindings again.
    gMaterialReferenceBinding = nullptr;
    gMaterialPropertyBinding = nullptr;
    gReceiveShadowsBinding = nullptr;
}
