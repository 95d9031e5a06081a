// The probe proxy volume export: OstraEngine.LightProbeProxyVolume's 23 rows. Setters write the
// stored field as given (the clamps apply where the resolution is computed) and mark the volume for
// a new blend only when the value changes.
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Lighting/Probes/LightProbeProxyVolume.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

namespace
{
// Connects the managed volume properties to the native component. A call arrives with the managed
// object, VolumeOf resolves it to the native volume, and the handler reads or writes one setting
// on it. The setters share one order of steps: compare with the stored value, return if equal,
// otherwise store and call SetDirty, so a script that assigns the same value every frame asks for
// no new blend. Two parallel arrays pair managed names with handlers by position, and
// RegisterLightProbeProxyVolumeInternalCalls must hand them over before scripts use these rows.
typedef ReadOnlyScriptingObjectOfType<LightProbeProxyVolume> VolumeArg;

// The rows that take a self all reach their volume through here, the grid rows by way of
// GridResolution and SetGridResolution. The VolumeArg is a temporary that is gone on return, so
// callers hold a reference to the volume and not to the wrapper.
LightProbeProxyVolume& VolumeOf(MonoObject* self)
{
    return VolumeArg(self).GetReference();
}

// Struct results leave through a pointer, so the caller has to supply storage for an AABB. This
// box has no setter row; scripts change it only indirectly, through settings such as size and
// origin.
void LightProbeProxyVolume_CUSTOM_INTERNAL_get_boundsGlobal(MonoObject* self, AABB* result)
{
    *result = VolumeOf(self).GetWorldBox();
}
void LightProbeProxyVolume_CUSTOM_INTERNAL_get_sizeCustom(MonoObject* self, Vector3f* result)
{
    *result = VolumeOf(self).GetBoundingBoxSize();
}
void LightProbeProxyVolume_CUSTOM_INTERNAL_set_sizeCustom(MonoObject* self, const Vector3f* value)
{
    LightProbeProxyVolume& volume = VolumeOf(self);
    if (volume.GetBoundingBoxSize() == *value)
        return;
    volume.SetBoundingBoxSize(*value);
    volume.SetDirty();
}
void LightProbeProxyVolume_CUSTOM_INTERNAL_get_originCustom(MonoObject* self, Vector3f* result)
{
    *result = VolumeOf(self).GetBoundingBoxOrigin();
}
// Size and origin are separate rows, so a script that changes both marks the volume twice.
void LightProbeProxyVolume_CUSTOM_INTERNAL_set_originCustom(MonoObject* self, const Vector3f* value)
{
    LightProbeProxyVolume& volume = VolumeOf(self);
    if (volume.GetBoundingBoxOrigin() == *value)
        return;
    volume.SetBoundingBoxOrigin(*value);
    volume.SetDirty();
}

// Expands to a getter and a setter for one mode, which crosses to managed code as a plain int.
// Name is pasted into both function names: RefreshMode defines
// LightProbeProxyVolume_Get_Custom_PropRefreshMode and its Set twin. s_VolumeFunctions refers to
// those names, so changing a Name argument means changing the table too.
#define OSTRA_VOLUME_INT(Name, Getter, Setter)                             \
    int LightProbeProxyVolume_Get_Custom_Prop##Name(MonoObject* self)      \
    {                                                                      \
        return VolumeOf(self).Getter();                                    \
    }                                                                      \
    void LightProbeProxyVolume_Set_Custom_Prop##Name(MonoObject* self, int value) \
    {                                                                      \
        LightProbeProxyVolume& volume = VolumeOf(self);                    \
        if (volume.Getter() == value)                                      \
            return;                                                        \
        volume.Setter(value);                                              \
        volume.SetDirty();                                                 \
    }
OSTRA_VOLUME_INT(BoundingBoxMode, GetBoundingBoxMode, SetBoundingBoxMode)
OSTRA_VOLUME_INT(ResolutionMode, GetResolutionMode, SetResolutionMode)
OSTRA_VOLUME_INT(ProbePositionMode, GetProbePositionMode, SetProbePositionMode)
OSTRA_VOLUME_INT(RefreshMode, GetRefreshMode, SetRefreshMode)
#undef OSTRA_VOLUME_INT

float LightProbeProxyVolume_Get_Custom_PropProbeDensity(MonoObject* self)
{
    return VolumeOf(self).GetResolutionProbesPerUnit();
}
// The comparison is exact, so the smallest change in density counts as new. NaN equals nothing,
// itself included, so assigning it passes the test below on every call.
void LightProbeProxyVolume_Set_Custom_PropProbeDensity(MonoObject* self, float value)
{
    LightProbeProxyVolume& volume = VolumeOf(self);
    if (volume.GetResolutionProbesPerUnit() == value)
        return;
    volume.SetResolutionProbesPerUnit(value);
    volume.SetDirty();
}

// The six wrappers below fix axis to 0 for X, 1 for Y and 2 for Z, so it needs no range test here.
int GridResolution(MonoObject* self, int axis)
{
    return (int)VolumeOf(self).GetCustomResolution(axis);
}
void SetGridResolution(MonoObject* self, int axis, int value)
{
    LightProbeProxyVolume& volume = VolumeOf(self);
    // Comparing as int lets a negative value match what was stored from it: -1 is passed on as
    // unsigned 4294967295, which casts back to -1, so a second write of -1 returns here.
    if ((int)volume.GetCustomResolution(axis) == value)
        return;
    volume.SetCustomResolution(axis, (unsigned)value);
    volume.SetDirty();
}
int LightProbeProxyVolume_Get_Custom_PropGridResolutionX(MonoObject* self)
{
    return GridResolution(self, 0);
}
void LightProbeProxyVolume_Set_Custom_PropGridResolutionX(MonoObject* self, int value)
{
    SetGridResolution(self, 0, value);
}
int LightProbeProxyVolume_Get_Custom_PropGridResolutionY(MonoObject* self)
{
    return GridResolution(self, 1);
}
void LightProbeProxyVolume_Set_Custom_PropGridResolutionY(MonoObject* self, int value)
{
    SetGridResolution(self, 1, value);
}
int LightProbeProxyVolume_Get_Custom_PropGridResolutionZ(MonoObject* self)
{
    return GridResolution(self, 2);
}
void LightProbeProxyVolume_Set_Custom_PropGridResolutionZ(MonoObject* self, int value)
{
    SetGridResolution(self, 2, value);
}
// Marks the volume although no setting has changed, which lets a script ask for a new blend
// itself.
void LightProbeProxyVolume_CUSTOM_Update(MonoObject* self)
{
    VolumeOf(self).SetDirty();
}
// Takes no self because the managed property is static, so it can be asked before any volume
// exists.
MonoBoolean LightProbeProxyVolume_Get_Custom_PropIsFeatureSupported()
{
    return LightProbeProxyVolume::HasHardwareSupport() ? 1 : 0;
}

// Entry i is served by entry i of s_VolumeFunctions: index 5, get_boundingBoxMode, pairs with
// LightProbeProxyVolume_Get_Custom_PropBoundingBoxMode. The strings must match the managed class
// and method names exactly.
const char* const s_VolumeNames[] = {
    "OstraEngine.LightProbeProxyVolume::INTERNAL_get_boundsGlobal",
    "OstraEngine.LightProbeProxyVolume::INTERNAL_get_sizeCustom",
    "OstraEngine.LightProbeProxyVolume::INTERNAL_set_sizeCustom",
    "OstraEngine.LightProbeProxyVolume::INTERNAL_get_originCustom",
    "OstraEngine.LightProbeProxyVolume::INTERNAL_set_originCustom",
    "OstraEngine.LightProbeProxyVolume::get_boundingBoxMode",
    "OstraEngine.LightProbeProxyVolume::set_boundingBoxMode",
    "OstraEngine.LightProbeProxyVolume::get_resolutionMode",
    "OstraEngine.LightProbeProxyVolume::set_resolutionMode",
    "OstraEngine.LightProbeProxyVolume::get_probePositionMode",
    "OstraEngine.LightProbeProxyVolume::set_probePositionMode",
    "OstraEngine.LightProbeProxyVolume::get_refreshMode",
    "OstraEngine.LightProbeProxyVolume::set_refreshMode",
    "OstraEngine.LightProbeProxyVolume::get_probeDensity",
    "OstraEngine.LightProbeProxyVolume::set_probeDensity",
    "OstraEngine.LightProbeProxyVolume::get_gridResolutionX",
    "OstraEngine.LightProbeProxyVolume::set_gridResolutionX",
    "OstraEngine.LightProbeProxyVolume::get_gridResolutionY",
    "OstraEngine.LightProbeProxyVolume::set_gridResolutionY",
    "OstraEngine.LightProbeProxyVolume::get_gridResolutionZ",
    "OstraEngine.LightProbeProxyVolume::set_gridResolutionZ",
    "OstraEngine.LightProbeProxyVolume::Update",
    "OstraEngine.LightProbeProxyVolume::get_isFeatureSupported",
    nullptr,
};
// The casts drop each handler's signature, so the compiler can't notice a handler in the wrong row
// or one whose parameters differ from the managed declaration.
const void* const s_VolumeFunctions[] = {
    (const void*)&LightProbeProxyVolume_CUSTOM_INTERNAL_get_boundsGlobal,
    (const void*)&LightProbeProxyVolume_CUSTOM_INTERNAL_get_sizeCustom,
    (const void*)&LightProbeProxyVolume_CUSTOM_INTERNAL_set_sizeCustom,
    (const void*)&LightProbeProxyVolume_CUSTOM_INTERNAL_get_originCustom,
    (const void*)&LightProbeProxyVolume_CUSTOM_INTERNAL_set_originCustom,
    (const void*)&LightProbeProxyVolume_Get_Custom_PropBoundingBoxMode,
    (const void*)&LightProbeProxyVolume_Set_Custom_PropBoundingBoxMode,
    (const void*)&LightProbeProxyVolume_Get_Custom_PropResolutionMode,
    (const void*)&LightProbeProxyVolume_Set_Custom_PropResolutionMode,
    (const void*)&LightProbeProxyVolume_Get_Custom_PropProbePositionMode,
    (const void*)&LightProbeProxyVolume_Set_Custom_PropProbePositionMode,
    (const void*)&LightProbeProxyVolume_Get_Custom_PropRefreshMode,
    (const void*)&LightProbeProxyVolume_Set_Custom_PropRefreshMode,
    (const void*)&LightProbeProxyVolume_Get_Custom_PropProbeDensity,
    (const void*)&LightProbeProxyVolume_Set_Custom_PropProbeDensity,
    (const void*)&LightProbeProxyVolume_Get_Custom_PropGridResolutionX,
    (const void*)&LightProbeProxyVolume_Set_Custom_PropGridResolutionX,
    (const void*)&LightProbeProxyVolume_Get_Custom_PropGridResolutionY,
    (const void*)&LightProbeProxyVolume_Set_Custom_PropGridResolutionY,
    (const void*)&LightProbeProxyVolume_Get_Custom_PropGridResolutionZ,
    (const void*)&LightProbeProxyVolume_Set_Custom_PropGridResolutionZ,
    (const void*)&LightProbeProxyVolume_CUSTOM_Update,
    (const void*)&LightProbeProxyVolume_Get_Custom_PropIsFeatureSupported,
    nullptr,
};
// Both arrays hold pointers, so equal byte sizes mean equal entry counts. A swapped pair still
// passes, since only the lengths are compared.
static_assert(sizeof(s_VolumeNames) == sizeof(s_VolumeFunctions), "one handler per name");
// The extra 1 is the closing nullptr. A new row goes into both arrays and raises the 23.
static_assert(sizeof(s_VolumeNames) / sizeof(s_VolumeNames[0]) == 23 + 1, "the export's 23 rows");
} // namespace

void RegisterLightProbeProxyVolumeInternalCalls()
{
    // No count is passed, so the closing nullptr is what marks the end of the tables.
    RegisterBindingTable(s_VolumeNames, s_VolumeFunctions);
}
