// The LOD export: OstraEngine.LODGroup over the native component and the global LOD group
// manager. Script LOD structs hold a reference (their renderer array), so their fields are read and
// written through the offsets the runtime gives, never fixed ones.
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

using GraphicsBindingSupport::StructElements;
using GraphicsBindingSupport::StructFieldOffset;

namespace
{
typedef ReadOnlyScriptingObjectOfType<LODGroup> LODGroupSelfArg;

// Instance handlers in this group reach their component through here. It asks for a reference, not
// a pointer, so the callers have no null case to handle.
LODGroup& LODGroupOf(MonoObject* self)
{
    return LODGroupSelfArg(self).GetReference();
}

// NaN counts as 0: a level whose height or width is not a number would otherwise reach selection
// as a threshold no distance compares against.
float ClampLODValue(float value)
{
    // Written as a negated comparison because every comparison with NaN is false, so NaN takes
    // this branch together with zero and negative values. For example -0.5 gives 0, 0.25 stays
    // 0.25 and 1.7 gives 1.
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

// Where the fields of the script LOD struct lie; -1 for a field the class lacks.
struct ScriptLODLayout
{
    // Offsets are in bytes from the start of the struct as it lies inside an array element;
    // GetLODs adds them straight to the element address.
    int height;
    int fadeWidth;
    int renderers;

    explicit ScriptLODLayout(MonoClass* lodClass)
        : height(StructFieldOffset(lodClass, "screenRelativeHeight")),
          fadeWidth(StructFieldOffset(lodClass, "fadeTransitionWidth")),
          renderers(StructFieldOffset(lodClass, "renderers"))
    {
    }
    // Offset 0 is valid, since it belongs to the first field of the struct, so the test is for
    // negative values and not for zero.
    bool Complete() const { return height >= 0 && fadeWidth >= 0 && renderers >= 0; }
};

// The vector goes back through the caller's pointer instead of as a return value; the setter below
// takes its vector by pointer too.
void LODGroup_CUSTOM_INTERNAL_get_localReferencePoint(MonoObject* self, Vector3f* value)
{
    *value = LODGroupOf(self).GetLocalReferencePoint();
}
void LODGroup_CUSTOM_INTERNAL_set_localReferencePoint(MonoObject* self, const Vector3f* value)
{
    LODGroupOf(self).SetLocalReferencePoint(*value);
}
float LODGroup_Get_Custom_PropSize(MonoObject* self)
{
    return LODGroupOf(self).GetSize();
}
void LODGroup_Set_Custom_PropSize(MonoObject* self, float value)
{
    LODGroupOf(self).SetSize(value);
}
int LODGroup_Get_Custom_PropLodCount(MonoObject* self)
{
    return LODGroupOf(self).GetLODCount();
}
int LODGroup_Get_Custom_PropFadeMode(MonoObject* self)
{
    return (int)LODGroupOf(self).GetFadeMode();
}
void LODGroup_Set_Custom_PropFadeMode(MonoObject* self, int value)
{
    LODGroupOf(self).SetFadeMode((LODGroup::LODFadeMode)value);
}
bool LODGroup_Get_Custom_PropAnimateCrossFading(MonoObject* self)
{
    return LODGroupOf(self).GetAnimateCrossFading();
}
void LODGroup_Set_Custom_PropAnimateCrossFading(MonoObject* self, bool value)
{
    LODGroupOf(self).SetAnimateCrossFading(value);
}
bool LODGroup_Get_Custom_PropEnabled(MonoObject* self)
{
    return LODGroupOf(self).GetEnabled();
}
void LODGroup_Set_Custom_PropEnabled(MonoObject* self, bool value)
{
    LODGroupOf(self).SetEnabled(value);
}
// Runs the same bounds calculation that SetLODs runs by itself, so script needs this call only
// when something other than the LOD array has changed.
void LODGroup_CUSTOM_RecalculateBounds(MonoObject* self)
{
    CalculateLODGroupBoundingBox(LODGroupOf(self));
}

// Builds a snapshot: a new array of LOD structs, each with a new renderer array of its own. Script
// may edit the result freely; the group changes only when the array is handed back to SetLODs.
MonoArray* LODGroup_CUSTOM_GetLODs(MonoObject* self)
{
    LODGroup& group = LODGroupOf(self);
    MonoClass* lodClass = GetCoreScriptingClasses().lod;
    const ScriptLODLayout layout(lodClass);
    // Checked before anything is allocated or written, because an offset of -1 would place a
    // field's bytes in front of its element.
    if (lodClass == nullptr || !layout.Complete())
        Scripting::RaiseArgumentException("LOD has no screenRelativeHeight, fadeTransitionWidth and renderers fields");
    const int count = group.GetLODCount();
    // LOD is a value type, so the array holds the structs inline and is created with the size of
    // the struct, not the size of a reference.
    MonoArray* result =
        scripting_array_new(lodClass, (size_t)mono_class_value_size(lodClass, nullptr), (size_t)count);
    // The stride is asked of the array that was really created. Element i starts i strides after
    // the first: with a stride of 16, element 2 would start 32 bytes in.
    const size_t elementSize = (size_t)mono_array_element_size(mono_object_get_class((MonoObject*)result));
    for (int i = 0; i < count; ++i)
    {
        const LODGroup::LOD& level = group.GetLOD(i);
        MonoArray* renderers = GraphicsBindingSupport::NewObjectArray(kClassID_Renderer, level.renderers.size());
        for (size_t r = 0; r < level.renderers.size(); ++r)
            Scripting::SetScriptingArrayObjectElementImpl(
                renderers, r, Scripting::ScriptingWrapperFor((Renderer*)level.renderers[r].renderer));
        // Taken after the renderer array's allocation: no address inside the result is held across it.
        char* element = static_cast<char*>(scripting_array_element_ptr(result, (size_t)i, elementSize));
        // The two floats are plain data and can be copied as bytes to an address known only at run
        // time.
        memcpy(element + layout.height, &level.screenRelativeHeight, sizeof(float));
        memcpy(element + layout.fadeWidth, &level.fadeTransitionWidth, sizeof(float));
        // The renderer array is a managed reference, so it is stored through the write barrier. A
        // plain memcpy would hide the new reference from a generational collector, which could
        // then free or move the array unnoticed.
        mono_gc_wbarrier_generic_store(element + layout.renderers, (MonoObject*)renderers);
    }
    return result;
}

// Collects all levels in a local list and hands them to the group only after the last one has
// passed its checks, so a refused array leaves the group as it was.
void LODGroup_CUSTOM_SetLODs(MonoObject* self, MonoArray* lods)
{
    const StructElements elements(lods);
    size_t count = elements.Count();
    // Too many levels are not an error: the first kMaximumLODLevels entries are kept and the rest
    // are ignored after a warning.
    if (count > (size_t)LODGroup::kMaximumLODLevels)
    {
        DebugStringToFile(Format("SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping",
                                 (int)LODGroup::kMaximumLODLevels),
                          0, __FILE__, __LINE__, kLogModeWarning);
        count = LODGroup::kMaximumLODLevels;
    }
    // The offsets are the same for every element, so they are looked up once before the loop.
    const int heightAt = elements.Offset("screenRelativeHeight");
    const int fadeWidthAt = elements.Offset("fadeTransitionWidth");
    const int renderersAt = elements.Offset("renderers");
    std::vector<LODGroup::LOD> levels(count);
    for (size_t i = 0; i < count; ++i)
    {
        LODGroup::LOD& level = levels[i];
        level.screenRelativeHeight = ClampLODValue(elements.Read<float>(i, heightAt));
        // Heights must fall strictly from level to level, and the comparison uses the clamped
        // values. So 0.6, 0.3, 0.3 is refused at the third level, and 1.5 followed by 1.2 is
        // refused as well, because both clamp to 1.
        if (i > 0 && level.screenRelativeHeight >= levels[i - 1].screenRelativeHeight)
        {
            DebugStringToFile("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal "
                              "to a higher detail LOD level.",
                              0, __FILE__, __LINE__, kLogModeError);
            // Leaves with an error in the log and no exception; the levels read so far are
            // discarded with the local list.
            return;
        }
        level.fadeTransitionWidth = ClampLODValue(elements.Read<float>(i, fadeWidthAt));
        MonoArray* renderers = elements.Read<MonoArray*>(i, renderersAt);
        const size_t rendererCount = scripting_array_length_safe(renderers);
        level.renderers.resize(rendererCount);
        // Each renderer is kept as an instance ID inside a PPtr, not as a raw pointer. GetLODs
        // goes the other way and turns each entry back into a script wrapper.
        for (size_t r = 0; r < rendererCount; ++r)
            level.renderers[r].renderer =
                PPtr<Renderer>(Scripting::GetInstanceIDFor(Scripting::GetScriptingArrayObjectElementNoRefImpl(renderers, r)));
    }
    LODGroup& group = LODGroupOf(self);
    group.SetLODArray(levels);
    // Has to follow SetLODArray, so that the box is calculated for the new levels and not for the
    // ones they replace.
    CalculateLODGroupBoundingBox(group);
}

void LODGroup_CUSTOM_ForceLOD(MonoObject* self, int index)
{
    ForceLODLevel(LODGroupOf(self), index);
}
// Takes no self: the duration belongs to the LOD group manager and is one value shared by all
// groups, not a property of a single component.
float LODGroup_Get_Custom_PropCrossFadeAnimationDuration()
{
    return GetLODGroupManager().GetCrossFadeAnimationDuration();
}
void LODGroup_Set_Custom_PropCrossFadeAnimationDuration(float value)
{
    // Also refuses NaN, which compares false.
    if (!(value > 0.0f))
        Scripting::RaiseArgumentException("Duration must be positive.");
    // Reached only with a value above 0, since the raise above does not return; 0 itself is
    // refused along with negative values.
    GetLODGroupManager().SetCrossFadeAnimationDuration(value);
}

const char* const s_LODBindingNames[] = {
    "OstraEngine.LODGroup::INTERNAL_get_localReferencePoint",
    "OstraEngine.LODGroup::INTERNAL_set_localReferencePoint",
    "OstraEngine.LODGroup::get_size",
    "OstraEngine.LODGroup::set_size",
    "OstraEngine.LODGroup::get_lodCount",
    "OstraEngine.LODGroup::get_fadeMode",
    "OstraEngine.LODGroup::set_fadeMode",
    "OstraEngine.LODGroup::get_animateCrossFading",
    "OstraEngine.LODGroup::set_animateCrossFading",
    "OstraEngine.LODGroup::get_enabled",
    "OstraEngine.LODGroup::set_enabled",
    "OstraEngine.LODGroup::RecalculateBounds",
    "OstraEngine.LODGroup::GetLODs",
    "OstraEngine.LODGroup::SetLODs",
    "OstraEngine.LODGroup::ForceLOD",
    "OstraEngine.LODGroup::get_crossFadeAnimationDuration",
    "OstraEngine.LODGroup::set_crossFadeAnimationDuration",
    nullptr,
};
const void* const s_LODBindingFunctions[] = {
    (const void*)&LODGroup_CUSTOM_INTERNAL_get_localReferencePoint,
    (const void*)&LODGroup_CUSTOM_INTERNAL_set_localReferencePoint,
    (const void*)&LODGroup_Get_Custom_PropSize,
    (const void*)&LODGroup_Set_Custom_PropSize,
    (const void*)&LODGroup_Get_Custom_PropLodCount,
    (const void*)&LODGroup_Get_Custom_PropFadeMode,
    (const void*)&LODGroup_Set_Custom_PropFadeMode,
    (const void*)&LODGroup_Get_Custom_PropAnimateCrossFading,
    (const void*)&LODGroup_Set_Custom_PropAnimateCrossFading,
    (const void*)&LODGroup_Get_Custom_PropEnabled,
    (const void*)&LODGroup_Set_Custom_PropEnabled,
    (const void*)&LODGroup_CUSTOM_RecalculateBounds,
    (const void*)&LODGroup_CUSTOM_GetLODs,
    (const void*)&LODGroup_CUSTOM_SetLODs,
    (const void*)&LODGroup_CUSTOM_ForceLOD,
    (const void*)&LODGroup_Get_Custom_PropCrossFadeAnimationDuration,
    (const void*)&LODGroup_Set_Custom_PropCrossFadeAnimationDuration,
};
} // namespace

void RegisterLODInternalCalls()
{
    RegisterBindingTable(s_LODBindingNames, s_LODBindingFunctions);
}
