/*
 * Connects animation curves to the blend-shape weights of skinned mesh renderers. A curve's
 * attribute text is first reduced to a checksum of the channel name, BindValue then looks that
 * checksum up in the target's mesh, and the resulting channel index is stored in the BoundCurve,
 * from which the weight accessors work. Two further methods translate between attribute text and
 * serialized property paths. A single global instance is created and registered by the initialize
 * function and unregistered and deleted by the cleanup function.
 */
#include "Runtime/Meshes/Renderers/BlendShapeAnimationBinding.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

const char* const kBlendShapePrefix = "blendShape.";
const char* const kBlendShapeSerializedPropertyPath = "m_BlendShapeWeights.Array.data[";

namespace
{
BlendshapePropertyBinding* gBlendshapePropertyBinding = nullptr;

// The curve's first field holds the channel index.
int BoundIndex(const BoundCurve& bound)
{
    return (int)(int32_t)bound.boundValue;
}

SkinnedMeshRenderer* AsSkinnedRenderer(Object* object)
{
    // The class check has to come before the static_cast, since a binding may be handed an object
    // of another type; callers treat null as nothing to animate.
    if (object == nullptr || !object->IsDerivedFrom(kClassID_SkinnedMeshRenderer))
        return nullptr;
    return static_cast<SkinnedMeshRenderer*>(object);
}
} // namespace

float BlendshapePropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    // The index stored at bind time is used without another look-up by name, so a curve bound
    // before the renderer's mesh changed keeps the old index until it is bound again.
    SkinnedMeshRenderer* renderer = AsSkinnedRenderer(bound.targetObject);
    return renderer != nullptr ? renderer->GetBlendShapeWeight(BoundIndex(bound)) : 0.0f;
}

void BlendshapePropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    if (SkinnedMeshRenderer* renderer = AsSkinnedRenderer(bound.targetObject))
        renderer->SetBlendShapeWeight(BoundIndex(bound), value);
}

// Weights are floats, so GenerateBinding refuses object reference curves, and this pair of
// accessors does nothing and returns 0.
void BlendshapePropertyBinding::SetPPtrValue(const BoundCurve&, int32_t) const {}

int32_t BlendshapePropertyBinding::GetPPtrValue(const BoundCurve&) const
{
    return 0;
}

bool BlendshapePropertyBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const
{
    const size_t prefix = strlen(kBlendShapePrefix);
    if (isPPtrCurve || attribute.compare(0, prefix, kBlendShapePrefix) != 0 || attribute.size() < prefix)
        return false;
    // Only the part after the prefix is hashed: "blendShape.smile" gives the checksum of "smile".
    // BindValue compares against this value, so the channel data must use the same checksum of the
    // bare name.
    const std::string name = attribute.substr(prefix);
    binding.attribute = CRCDone(CRCFeed(CRCBegin(), name.data(), name.size()));
    return true;
}

int BlendshapePropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    SkinnedMeshRenderer* renderer = AsSkinnedRenderer(&target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr)
        return -1;
    // A missing renderer, mesh or channel gives -1 and leaves the bound curve untouched; success
    // gives the value type of the curve instead.
    const int index = GetChannelIndex(mesh->GetBlendShapeData(), binding.attribute);
    if (index < 0)
        return -1;
    bound.boundValue = (uint32_t)index;
    return kBoundFloatValueType;
}

std::string BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const
{
    const size_t prefix = strlen(kBlendShapeSerializedPropertyPath);
    if (path == nullptr || strncmp(path, kBlendShapeSerializedPropertyPath, prefix) != 0)
        return std::string();
    // For "m_BlendShapeWeights.Array.data[3]" the text parsed here is "3]", closing bracket
    // included.
    const int index = StringToInt(path + prefix);
    SkinnedMeshRenderer* renderer = AsSkinnedRenderer(&target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    // The serialized weight array is addressed by position, so the mesh is needed to turn that
    // position into a name. An index at or beyond the channel count gives an empty string.
    if (mesh == nullptr || index >= (int)mesh->GetBlendShapeData().channels.size())
        return std::string();
    const char* name = GetChannelName(mesh->GetBlendShapeData(), index);
    return std::string(kBlendShapePrefix) + (name != nullptr ? name : "");
}

std::string BlendshapePropertyBinding::CurveAttributeToSerializedPath(const BoundCurve& bound) const
{
    // Needs a curve that BindValue has filled in; index 3 gives
    // "m_BlendShapeWeights.Array.data[3]".
    return std::string(kBlendShapeSerializedPropertyPath) + Format("%d", BoundIndex(bound)) + "]";
}

void InitializeBlendShapeAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // A second call keeps the existing instance, and without the animation module nothing is
    // created, so the getter below returns null.
    if (animation == nullptr || gBlendshapePropertyBinding != nullptr)
        return;
    gBlendshapePropertyBinding = OSTRA_NEW(BlendshapePropertyBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(kClassID_SkinnedMeshRenderer, kBlendShapeCustomBindingType, gBlendshapePropertyBinding);
}

void CleanupBlendShapeAnimationBindingInterface()
{
    // The module must not keep answering through a freed binding.
    if (gBlendshapePropertyBinding != nullptr)
        if (IAnimation* animation = GetIAnimation())
            animation->RegisterIAnimationBinding(kClassID_SkinnedMeshRenderer, kBlendShapeCustomBindingType, nullptr);
    OSTRA_DELETE(gBlendshapePropertyBinding, kMemAnimation);
    // Clearing the pointer lets a later initialize call create and register a new instance.
    gBlendshapePropertyBinding = nullptr;
}

const BlendshapePropertyBinding* GetBlendShapeAnimationBinding()
{
    return gBlendshapePropertyBinding;
}
