// The reflection probe export: OstraEngine.ReflectionProbe's 47 rows. Plain accessors read or write
// one stored field and call nothing else; mode, refresh mode, textures and renders go through the
// probe so that its scheduling and context stay right. Values pass unchecked: the probe corrects
// them where it uses them.
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Lighting/Reflection/CubemapGPUFilters.h"
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Typed views of a managed argument. GetReference is for an object that must exist and raises the
// null-reference exception when it is null or destroyed; GetPtr is for one that may be absent and
// hands on a null pointer.
typedef ReadOnlyScriptingObjectOfType<ReflectionProbe> ProbeArg;
typedef ReadOnlyScriptingObjectOfType<Texture> ProbeTextureArg;
typedef ReadOnlyScriptingObjectOfType<RenderTexture> ProbeRenderTextureArg;

// Every handler with a self argument resolves it here first, so a null or destroyed probe raises
// the exception before any probe method runs. The reference is used within the one call and is not
// kept.
ReflectionProbe& ProbeOf(MonoObject* self)
{
    return ProbeArg(self).GetReference();
}
// The cast resolves the stored reference to a live texture pointer, and the script gets that
// texture's wrapper, or null when the texture is missing.
MonoObject* WrapperOf(PPtr<Texture> texture)
{
    return Scripting::ScriptingWrapperFor(static_cast<Texture*>(texture));
}

// Each use emits one getter and one setter whose names are pasted from the first argument. The
// getter casts to Type, so an enum or a narrower number can be returned as int. The setter passes
// Type on without a cast, so the probe's setter has to accept that type as it stands.
// NearClipPlane with float, for example, gives ReflectionProbe_Get_Custom_PropNearClipPlane, which
// returns (float)GetNearClip().
#define OSTRA_PROBE_VALUE(Name, Type, Getter, Setter)                   \
    Type ReflectionProbe_Get_Custom_Prop##Name(MonoObject* self)        \
    {                                                                   \
        return (Type)ProbeOf(self).Getter();                            \
    }                                                                   \
    void ReflectionProbe_Set_Custom_Prop##Name(MonoObject* self, Type value) \
    {                                                                   \
        ProbeOf(self).Setter(value);                                    \
    }
// The first argument must match the handler names listed in s_ProbeFunctions, while the probe's
// own method names may differ: Intensity reads GetIntensityMultiplier.
OSTRA_PROBE_VALUE(Type, int, GetType, SetType)
OSTRA_PROBE_VALUE(NearClipPlane, float, GetNearClip, SetNearClip)
OSTRA_PROBE_VALUE(FarClipPlane, float, GetFarClip, SetFarClip)
OSTRA_PROBE_VALUE(ShadowDistance, float, GetShadowDistance, SetShadowDistance)
OSTRA_PROBE_VALUE(Resolution, int, GetResolution, SetResolution)
OSTRA_PROBE_VALUE(Intensity, float, GetIntensityMultiplier, SetIntensityMultiplier)
OSTRA_PROBE_VALUE(BlendDistance, float, GetBlendDistance, SetBlendDistance)
OSTRA_PROBE_VALUE(Mode, int, GetMode, SetMode)
OSTRA_PROBE_VALUE(RefreshMode, int, GetRefreshMode, SetRefreshMode)
OSTRA_PROBE_VALUE(TimeSlicingMode, int, GetTimeSlicingMode, SetTimeSlicingMode)
#undef OSTRA_PROBE_VALUE

MonoBoolean ReflectionProbe_Get_Custom_PropHdr(MonoObject* self)
{
    // Booleans cross the boundary as a MonoBoolean number, so the result is written out as exactly
    // 1 or 0.
    return ProbeOf(self).GetHDR() ? 1 : 0;
}
void ReflectionProbe_Set_Custom_PropHdr(MonoObject* self, MonoBoolean value)
{
    // Any non-zero value counts as true, not just 1.
    ProbeOf(self).SetHDR(value != 0);
}
// Structs do not travel by value in these rows. The caller supplies the storage and the handler
// writes the whole struct through the pointer, which is why the INTERNAL_ getters return void.
void ReflectionProbe_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* result)
{
    *result = ProbeOf(self).GetBoxSize();
}
void ReflectionProbe_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    // The struct is read through the caller's pointer during the call, and all three components
    // are set together.
    ProbeOf(self).SetBoxSize(*value);
}
// What scripts call the center is the probe's box offset, and the setter below writes the same
// value.
void ReflectionProbe_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* result)
{
    *result = ProbeOf(self).GetBoxOffset();
}
void ReflectionProbe_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    ProbeOf(self).SetBoxOffset(*value);
}
int ReflectionProbe_Get_Custom_PropCullingMask(MonoObject* self)
{
    // The mask is a bit set that scripts see as a signed int, so a mask with the top bit set reads
    // as a negative number.
    return (int)ProbeOf(self).GetCullingMask();
}
void ReflectionProbe_Set_Custom_PropCullingMask(MonoObject* self, int value)
{
    // The cast keeps all 32 bits: -1 from a script becomes 0xFFFFFFFF, which is every layer bit
    // set.
    ProbeOf(self).SetCullingMask((uint32_t)value);
}
int ReflectionProbe_Get_Custom_PropClearFlags(MonoObject* self)
{
    return (int)ProbeOf(self).GetClearFlags();
}
void ReflectionProbe_Set_Custom_PropClearFlags(MonoObject* self, int value)
{
    // The same bit-preserving cast as for the culling mask. A value that is no known clear flag is
    // not rejected here.
    ProbeOf(self).SetClearFlags((uint32_t)value);
}
void ReflectionProbe_CUSTOM_INTERNAL_get_backgroundColor(MonoObject* self, ColorRGBAf* result)
{
    *result = ProbeOf(self).GetBackgroundColor();
}
void ReflectionProbe_CUSTOM_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf* value)
{
    ProbeOf(self).SetBackgroundColor(*value);
}
MonoBoolean ReflectionProbe_Get_Custom_PropBoxProjection(MonoObject* self)
{
    return ProbeOf(self).GetBoxProjection() ? 1 : 0;
}
void ReflectionProbe_Set_Custom_PropBoxProjection(MonoObject* self, MonoBoolean value)
{
    ProbeOf(self).SetBoxProjection(value != 0);
}
// The box is asked from the probe on each call. There is no matching setter row, so scripts change
// it through the size and center rows instead.
void ReflectionProbe_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* result)
{
    *result = ProbeOf(self).GetGlobalAABB();
}
int ReflectionProbe_Get_Custom_PropImportance(MonoObject* self)
{
    return ProbeOf(self).GetImportance();
}
// Only the low 16 bits are kept, as a signed 16-bit value.
void ReflectionProbe_Set_Custom_PropImportance(MonoObject* self, int value)
{
    // The mask drops the high bits and the signed cast then wraps: 65537 becomes 1, 40000 (0x9C40)
    // becomes -25536, and -1 stays -1. Values from -32768 to 32767 pass unchanged.
    ProbeOf(self).SetImportance((int16_t)(uint16_t)(value & 0xFFFF));
}
MonoObject* ReflectionProbe_Get_Custom_PropBakedTexture(MonoObject* self)
{
    return WrapperOf(ProbeOf(self).GetBakedTexture());
}
void ReflectionProbe_Set_Custom_PropBakedTexture(MonoObject* self, MonoObject* texture)
{
    ReflectionProbe& probe = ProbeOf(self);
    // The texture is handed over as a reference built from its instance ID, so its native object
    // is not looked up here.
    probe.SetBakedTexture(PPtr<Texture>(Scripting::GetInstanceIDFor(texture)));
}
MonoObject* ReflectionProbe_Get_Custom_PropCustomBakedTexture(MonoObject* self)
{
    // The custom texture is a second reference beside the baked one; reading or writing this
    // property goes to its own accessors and does not touch the baked texture's.
    return WrapperOf(ProbeOf(self).GetCustomBakedTexture());
}
void ReflectionProbe_Set_Custom_PropCustomBakedTexture(MonoObject* self, MonoObject* texture)
{
    ReflectionProbe& probe = ProbeOf(self);
    probe.SetCustomBakedTexture(PPtr<Texture>(Scripting::GetInstanceIDFor(texture)));
}
MonoObject* ReflectionProbe_Get_Custom_PropTexture(MonoObject* self)
{
    // The result goes straight to the wrapper call, without the WrapperOf helper that the two
    // stored references need. This property has a getter row only.
    return Scripting::ScriptingWrapperFor(ProbeOf(self).GetTexture());
}
int ReflectionProbe_CUSTOM_RenderProbe(MonoObject* self, MonoObject* targetTexture)
{
    ReflectionProbe& probe = ProbeOf(self);
    // The slicing mode is taken from the probe at the moment of the call, so a script has to set
    // timeSlicingMode before it asks for the render. The returned number is the ID to pass to
    // IsFinishedRendering.
    return probe.ScheduleRender(probe.GetTimeSlicingMode(), PPtr<RenderTexture>(Scripting::GetInstanceIDFor(targetTexture)), false);
}
MonoBoolean ReflectionProbe_CUSTOM_IsFinishedRendering(MonoObject* self, int renderID)
{
    // The ID is passed through unchecked; the probe decides what an unknown one means.
    return ProbeOf(self).IsFinishedRendering(renderID) ? 1 : 0;
}
// A missing target (the blend reads its size and mips) answers false inside the blend.
MonoBoolean ReflectionProbe_CUSTOM_BlendCubemap(MonoObject* source, MonoObject* destination, float blend, MonoObject* target)
{
    // This call is static, so there is no probe to resolve. Each argument is tested for null
    // before its view is made and then read with GetPtr, so a missing texture reaches the blend as
    // a null pointer instead of raising an exception.
    Texture* a = source != nullptr ? ProbeTextureArg(source).GetPtr() : nullptr;
    Texture* b = destination != nullptr ? ProbeTextureArg(destination).GetPtr() : nullptr;
    RenderTexture* into = target != nullptr ? ProbeRenderTextureArg(target).GetPtr() : nullptr;
    // The blend factor is not clamped here, and a false answer is the only sign of failure the
    // script gets.
    return CubemapGPUBlend(a, b, blend, into) ? 1 : 0;
}
// Both limits belong to static properties, so their handlers take no self. They only report the
// numbers: set_resolution above does not apply them.
int ReflectionProbe_Get_Custom_PropMinBakedCubemapResolution()
{
    return 16;
}
int ReflectionProbe_Get_Custom_PropMaxBakedCubemapResolution()
{
    return 2048;
}

// Row i here is served by entry i of s_ProbeFunctions, so a row must be added, moved or removed in
// both tables at once. Each string is the full managed name, namespace and class before the double
// colon, and has to match the script side's declaration exactly.
const char* const s_ProbeNames[] = {
    "OstraEngine.ReflectionProbe::get_type",
    "OstraEngine.ReflectionProbe::set_type",
    "OstraEngine.ReflectionProbe::get_hdr",
    "OstraEngine.ReflectionProbe::set_hdr",
    "OstraEngine.ReflectionProbe::INTERNAL_get_size",
    "OstraEngine.ReflectionProbe::INTERNAL_set_size",
    "OstraEngine.ReflectionProbe::INTERNAL_get_center",
    "OstraEngine.ReflectionProbe::INTERNAL_set_center",
    "OstraEngine.ReflectionProbe::get_nearClipPlane",
    "OstraEngine.ReflectionProbe::set_nearClipPlane",
    "OstraEngine.ReflectionProbe::get_farClipPlane",
    "OstraEngine.ReflectionProbe::set_farClipPlane",
    "OstraEngine.ReflectionProbe::get_shadowDistance",
    "OstraEngine.ReflectionProbe::set_shadowDistance",
    "OstraEngine.ReflectionProbe::get_resolution",
    "OstraEngine.ReflectionProbe::set_resolution",
    "OstraEngine.ReflectionProbe::get_cullingMask",
    "OstraEngine.ReflectionProbe::set_cullingMask",
    "OstraEngine.ReflectionProbe::get_clearFlags",
    "OstraEngine.ReflectionProbe::set_clearFlags",
    "OstraEngine.ReflectionProbe::INTERNAL_get_backgroundColor",
    "OstraEngine.ReflectionProbe::INTERNAL_set_backgroundColor",
    "OstraEngine.ReflectionProbe::get_intensity",
    "OstraEngine.ReflectionProbe::set_intensity",
    "OstraEngine.ReflectionProbe::get_blendDistance",
    "OstraEngine.ReflectionProbe::set_blendDistance",
    "OstraEngine.ReflectionProbe::get_boxProjection",
    "OstraEngine.ReflectionProbe::set_boxProjection",
    "OstraEngine.ReflectionProbe::INTERNAL_get_bounds",
    "OstraEngine.ReflectionProbe::get_mode",
    "OstraEngine.ReflectionProbe::set_mode",
    "OstraEngine.ReflectionProbe::get_importance",
    "OstraEngine.ReflectionProbe::set_importance",
    "OstraEngine.ReflectionProbe::get_refreshMode",
    "OstraEngine.ReflectionProbe::set_refreshMode",
    "OstraEngine.ReflectionProbe::get_timeSlicingMode",
    "OstraEngine.ReflectionProbe::set_timeSlicingMode",
    "OstraEngine.ReflectionProbe::get_bakedTexture",
    "OstraEngine.ReflectionProbe::set_bakedTexture",
    "OstraEngine.ReflectionProbe::get_customBakedTexture",
    "OstraEngine.ReflectionProbe::set_customBakedTexture",
    "OstraEngine.ReflectionProbe::get_texture",
    "OstraEngine.ReflectionProbe::RenderProbe",
    "OstraEngine.ReflectionProbe::IsFinishedRendering",
    "OstraEngine.ReflectionProbe::BlendCubemap",
    "OstraEngine.ReflectionProbe::get_minBakedCubemapResolution",
    "OstraEngine.ReflectionProbe::get_maxBakedCubemapResolution",
    nullptr,
};
// The casts to const void* erase the signatures, so the compiler cannot tell when two entries are
// swapped. A handler in the wrong place would be called with another method's arguments, so keep
// the order identical to the names.
const void* const s_ProbeFunctions[] = {
    (const void*)&ReflectionProbe_Get_Custom_PropType,
    (const void*)&ReflectionProbe_Set_Custom_PropType,
    (const void*)&ReflectionProbe_Get_Custom_PropHdr,
    (const void*)&ReflectionProbe_Set_Custom_PropHdr,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_get_size,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_set_size,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_get_center,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_set_center,
    (const void*)&ReflectionProbe_Get_Custom_PropNearClipPlane,
    (const void*)&ReflectionProbe_Set_Custom_PropNearClipPlane,
    (const void*)&ReflectionProbe_Get_Custom_PropFarClipPlane,
    (const void*)&ReflectionProbe_Set_Custom_PropFarClipPlane,
    (const void*)&ReflectionProbe_Get_Custom_PropShadowDistance,
    (const void*)&ReflectionProbe_Set_Custom_PropShadowDistance,
    (const void*)&ReflectionProbe_Get_Custom_PropResolution,
    (const void*)&ReflectionProbe_Set_Custom_PropResolution,
    (const void*)&ReflectionProbe_Get_Custom_PropCullingMask,
    (const void*)&ReflectionProbe_Set_Custom_PropCullingMask,
    (const void*)&ReflectionProbe_Get_Custom_PropClearFlags,
    (const void*)&ReflectionProbe_Set_Custom_PropClearFlags,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_get_backgroundColor,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_set_backgroundColor,
    (const void*)&ReflectionProbe_Get_Custom_PropIntensity,
    (const void*)&ReflectionProbe_Set_Custom_PropIntensity,
    (const void*)&ReflectionProbe_Get_Custom_PropBlendDistance,
    (const void*)&ReflectionProbe_Set_Custom_PropBlendDistance,
    (const void*)&ReflectionProbe_Get_Custom_PropBoxProjection,
    (const void*)&ReflectionProbe_Set_Custom_PropBoxProjection,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_get_bounds,
    (const void*)&ReflectionProbe_Get_Custom_PropMode,
    (const void*)&ReflectionProbe_Set_Custom_PropMode,
    (const void*)&ReflectionProbe_Get_Custom_PropImportance,
    (const void*)&ReflectionProbe_Set_Custom_PropImportance,
    (const void*)&ReflectionProbe_Get_Custom_PropRefreshMode,
    (const void*)&ReflectionProbe_Set_Custom_PropRefreshMode,
    (const void*)&ReflectionProbe_Get_Custom_PropTimeSlicingMode,
    (const void*)&ReflectionProbe_Set_Custom_PropTimeSlicingMode,
    (const void*)&ReflectionProbe_Get_Custom_PropBakedTexture,
    (const void*)&ReflectionProbe_Set_Custom_PropBakedTexture,
    (const void*)&ReflectionProbe_Get_Custom_PropCustomBakedTexture,
    (const void*)&ReflectionProbe_Set_Custom_PropCustomBakedTexture,
    (const void*)&ReflectionProbe_Get_Custom_PropTexture,
    (const void*)&ReflectionProbe_CUSTOM_RenderProbe,
    (const void*)&ReflectionProbe_CUSTOM_IsFinishedRendering,
    (const void*)&ReflectionProbe_CUSTOM_BlendCubemap,
    (const void*)&ReflectionProbe_Get_Custom_PropMinBakedCubemapResolution,
    (const void*)&ReflectionProbe_Get_Custom_PropMaxBakedCubemapResolution,
    nullptr,
};
// Both tables hold pointers of one size, so equal byte sizes mean equal lengths. This catches a
// row added to one table only, not a wrong order.
static_assert(sizeof(s_ProbeNames) == sizeof(s_ProbeFunctions), "one handler per name");
// The extra one is the closing nullptr. Adding a binding means raising the 47 as well.
static_assert(sizeof(s_ProbeNames) / sizeof(s_ProbeNames[0]) == 47 + 1, "the export's 47 rows");
} // namespace

// The one function here visible outside the file; everything else sits in the unnamed namespace
// and is reached through the tables.
void RegisterReflectionProbeInternalCalls()
{
    // No count is passed, so the closing nullptr in each table is what marks the end of the rows.
    RegisterBindingTable(s_ProbeNames, s_ProbeFunctions);
}
