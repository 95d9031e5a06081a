// The graphics export's scene-lighting rows: OstraEngine.OcclusionArea, OcclusionPortal and
// RenderSettings after the screen rows; Skybox before the trail rows; LightProbes, LightmapSettings
// and GeometryUtility after the line rows. The static classes reach the active scene's managers; a
// scene without one raises the null-reference exception instead of reading through a null manager.
#include "Runtime/Camera/Occlusion/OcclusionArea.h"
#include "Runtime/Camera/Occlusion/OcclusionPortal.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Probes/LightProbeLookup.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

using namespace GraphicsBindingSupport;

namespace
{
// Fetches the manager afresh on each call and keeps no pointer between calls, so a binding follows
// a change of active scene. The raise leaves the frame, which is why the dereference below it
// needs no else branch and callers can use the reference without a check of their own.
RenderSettings& Settings()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        Scripting::RaiseNullException("The active scene has no render settings");
    return *settings;
}
// Counterpart of Settings() for the lightmap manager, with the same contract: either a usable
// reference comes back or the exception leaves through the caller. Call it before building
// anything in the caller that owns memory, because raising does not run destructors.
LightmapSettings& Lightmaps()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        Scripting::RaiseNullException("The active scene has no lightmap settings");
    return *settings;
}
// The four self helpers resolve the script object through GetReference(), because an instance
// binding cannot work without its native object. Object arguments that may be absent go through
// GetPtr() instead and are handled as pointers.
OcclusionArea& AreaOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<OcclusionArea>(self).GetReference();
}
OcclusionPortal& PortalOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<OcclusionPortal>(self).GetReference();
}
Skybox& SkyboxOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Skybox>(self).GetReference();
}
LightProbes& ProbesOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<LightProbes>(self).GetReference();
}

// ---- OcclusionArea, OcclusionPortal

void OcclusionArea_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = AreaOf(self).GetCenter();
}
// Struct values cross the script boundary by pointer in the INTERNAL_ accessors: a setter reads
// the caller's storage and a getter writes into it. The native struct must therefore keep the same
// memory layout as the script one.
void OcclusionArea_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    AreaOf(self).SetCenter(*value);
}
void OcclusionArea_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = AreaOf(self).GetSize();
}
void OcclusionArea_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    AreaOf(self).SetSize(*value);
}
// Booleans are converted explicitly in both directions: a getter returns exactly 1 or 0.
MonoBoolean OcclusionPortal_Get_Custom_PropOpen(MonoObject* self)
{
    return PortalOf(self).GetIsOpen() ? 1 : 0;
}
// Any nonzero byte counts as true, so a value of 2 opens the portal just as 1 does.
void OcclusionPortal_Set_Custom_PropOpen(MonoObject* self, MonoBoolean value)
{
    PortalOf(self).SetIsOpen(value != 0);
}

// ---- RenderSettings

MonoBoolean RenderSettings_Get_Custom_PropFog()
{
    return Settings().GetUseFog() ? 1 : 0;
}
void RenderSettings_Set_Custom_PropFog(MonoBoolean value)
{
    Settings().SetUseFog(value != 0);
}
// The mode crosses as a plain integer and reaches the settings object unchanged, so the numbering
// seen by scripts has to agree with the one the renderer uses.
int RenderSettings_Get_Custom_PropFogMode()
{
    return Settings().GetFogMode();
}
void RenderSettings_Set_Custom_PropFogMode(int value)
{
    Settings().SetFogMode(value);
}
void RenderSettings_CUSTOM_INTERNAL_get_fogColor(ColorRGBAf* value)
{
    *value = Settings().GetFogColor();
}
void RenderSettings_CUSTOM_INTERNAL_set_fogColor(const ColorRGBAf* value)
{
    Settings().SetFogColor(*value);
}
float RenderSettings_Get_Custom_PropFogDensity()
{
    return Settings().GetFogDensity();
}
void RenderSettings_Set_Custom_PropFogDensity(float value)
{
    Settings().SetFogDensity(value);
}
// The script's fog start and end distances are the native linear fog range. Density is a separate
// value with its own accessors, and setting one does not touch the other here.
float RenderSettings_Get_Custom_PropFogStartDistance()
{
    return Settings().GetLinearFogStart();
}
void RenderSettings_Set_Custom_PropFogStartDistance(float value)
{
    Settings().SetLinearFogStart(value);
}
float RenderSettings_Get_Custom_PropFogEndDistance()
{
    return Settings().GetLinearFogEnd();
}
void RenderSettings_Set_Custom_PropFogEndDistance(float value)
{
    Settings().SetLinearFogEnd(value);
}
int RenderSettings_Get_Custom_PropAmbientMode()
{
    return Settings().GetAmbientMode();
}
void RenderSettings_Set_Custom_PropAmbientMode(int value)
{
    Settings().SetAmbientMode(value);
}
void RenderSettings_CUSTOM_INTERNAL_get_ambientSkyColor(ColorRGBAf* value)
{
    *value = Settings().GetAmbientSkyColor();
}
// Also registered as the setter of ambientLight, so a script writing that older property changes
// the sky colour alone and leaves the equator and ground colours as they were. A change made here
// affects both script properties.
void RenderSettings_CUSTOM_INTERNAL_set_ambientSkyColor(const ColorRGBAf* value)
{
    Settings().SetAmbientSkyColor(*value);
}
void RenderSettings_CUSTOM_INTERNAL_get_ambientEquatorColor(ColorRGBAf* value)
{
    *value = Settings().GetAmbientEquatorColor();
}
void RenderSettings_CUSTOM_INTERNAL_set_ambientEquatorColor(const ColorRGBAf* value)
{
    Settings().SetAmbientEquatorColor(*value);
}
void RenderSettings_CUSTOM_INTERNAL_get_ambientGroundColor(ColorRGBAf* value)
{
    *value = Settings().GetAmbientGroundColor();
}
void RenderSettings_CUSTOM_INTERNAL_set_ambientGroundColor(const ColorRGBAf* value)
{
    Settings().SetAmbientGroundColor(*value);
}
float RenderSettings_Get_Custom_PropAmbientIntensity()
{
    return Settings().GetAmbientIntensity();
}
void RenderSettings_Set_Custom_PropAmbientIntensity(float value)
{
    Settings().SetAmbientIntensity(value);
}
// The whole set of coefficients is copied out through the pointer, so a script that edits its copy
// changes nothing in the scene until it assigns the probe back.
void RenderSettings_CUSTOM_INTERNAL_get_ambientProbe(SphericalHarmonicsL2* value)
{
    *value = Settings().GetAmbientProbe();
}
void RenderSettings_CUSTOM_INTERNAL_set_ambientProbe(const SphericalHarmonicsL2* value)
{
    Settings().SetAmbientProbe(*value);
}
float RenderSettings_Get_Custom_PropReflectionIntensity()
{
    return Settings().GetReflectionIntensity();
}
void RenderSettings_Set_Custom_PropReflectionIntensity(float value)
{
    Settings().SetReflectionIntensity(value);
}
int RenderSettings_Get_Custom_PropReflectionBounces()
{
    return Settings().GetReflectionBounces();
}
void RenderSettings_Set_Custom_PropReflectionBounces(int value)
{
    Settings().SetReflectionBounces(value);
}
float RenderSettings_Get_Custom_PropHaloStrength()
{
    return Settings().GetHaloStrength();
}
void RenderSettings_Set_Custom_PropHaloStrength(float value)
{
    Settings().SetHaloStrength(value);
}
float RenderSettings_Get_Custom_PropFlareStrength()
{
    return Settings().GetFlareStrength();
}
void RenderSettings_Set_Custom_PropFlareStrength(float value)
{
    Settings().SetFlareStrength(value);
}
float RenderSettings_Get_Custom_PropFlareFadeSpeed()
{
    return Settings().GetFlareFadeSpeed();
}
void RenderSettings_Set_Custom_PropFlareFadeSpeed(float value)
{
    Settings().SetFlareFadeSpeed(value);
}
// Hands the stored PPtr to the wrapper lookup instead of resolving it to a Material here.
MonoObject* RenderSettings_Get_Custom_PropSkybox()
{
    return Scripting::ScriptingWrapperFor(Settings().GetSkyboxMaterialPPtr());
}
// The material is optional: a null or destroyed script object gives a null pointer from GetPtr(),
// and that null is passed on as the new skybox material.
void RenderSettings_Set_Custom_PropSkybox(MonoObject* value)
{
    Settings().SetSkyboxMaterial(ReadOnlyScriptingObjectOfType<Material>(value).GetPtr());
}
int RenderSettings_Get_Custom_PropDefaultReflectionMode()
{
    return Settings().GetDefaultReflectionMode();
}
void RenderSettings_Set_Custom_PropDefaultReflectionMode(int value)
{
    Settings().SetDefaultReflectionMode(value);
}
int RenderSettings_Get_Custom_PropDefaultReflectionResolution()
{
    return Settings().GetDefaultReflectionResolution();
}
void RenderSettings_Set_Custom_PropDefaultReflectionResolution(int value)
{
    Settings().SetDefaultReflectionResolution(value);
}
MonoObject* RenderSettings_Get_Custom_PropCustomReflection()
{
    return Scripting::ScriptingWrapperFor(Settings().GetCustomReflection());
}
// Follows the skybox setter's handling of null, but accepts a Cubemap: the reference is resolved
// as that type before it is stored.
void RenderSettings_Set_Custom_PropCustomReflection(MonoObject* value)
{
    Settings().SetCustomReflection(ReadOnlyScriptingObjectOfType<Cubemap>(value).GetPtr());
}
// The manager is looked up once, so both steps act on the same object and a missing one raises
// before anything is reset.
void RenderSettings_CUSTOM_Reset()
{
    RenderSettings& settings = Settings();
    settings.Reset();
    // Runs after Reset() so that it works from the values the reset left behind; in the opposite
    // order it would act on the old settings.
    settings.AwakeFromLoad(0);
}
// Uses the raw pointer instead of Settings(), so this query does not itself raise when the scene
// has no render settings; the null pointer goes on to the wrapper lookup.
MonoObject* RenderSettings_CUSTOM_GetRenderSettings()
{
    return Scripting::ScriptingWrapperFor(GetRenderSettingsPtr());
}

// ---- Skybox

MonoObject* Skybox_Get_Custom_PropMaterial(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(SkyboxOf(self).GetMaterial());
}
// Two different rules apply in one call: the component itself must resolve to a reference, while
// the material is passed as a pointer and may be null.
void Skybox_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    SkyboxOf(self).SetMaterial(ReadOnlyScriptingObjectOfType<Material>(value).GetPtr());
}

// ---- LightProbes

void LightProbes_CUSTOM_INTERNAL_CALL_GetInterpolatedProbe(const Vector3f* position, MonoObject* renderer,
                                                           SphericalHarmonicsL2* probe)
{
    // The script method is static, so there is no probe object to read from: the context is filled
    // by the lighting services and then shared by the search and the interpolation below.
    LightProbeContext context;
    LightingInitLightProbeContext(context);
    // -1 means that no starting tetrahedron is known. It stays that way when the script passes no
    // renderer or one that has been destroyed, so the renderer only helps the search and is not
    // required.
    int hint = -1;
    // Starts the search from the tetrahedron last recorded for this renderer. The hint is a local
    // copy, and nothing found here is written back to the renderer's data.
    if (Renderer* native = ReadOnlyScriptingObjectOfType<Renderer>(renderer).GetPtr())
        hint = native->GetRendererData().lastLightProbeTetIndex;
    LightProbeSamplingCoordinates coordinates;
    // Must come before the interpolation, which reads the coordinates written here. Both calls
    // need the same context, since the coordinates only have meaning for the probe set they were
    // computed from.
    CalculateLightProbeSamplingCoordinates(context, *position, hint, coordinates);
    InterpolateLightProbeCoefficientsOrGetAmbientProbe(context, coordinates, *probe);
}
// Builds a script array from the native positions as one plain block of elements, so
// sizeof(Vector3f) has to equal the size of the script Vector3. Probes without positions give an
// array of length zero.
MonoArray* LightProbes_Get_Custom_PropPositions(MonoObject* self)
{
    const dynamic_array<Vector3f>& positions = ProbesOf(self).GetData().m_Positions;
    return NewPlainArray(EngineClass("Vector3"), sizeof(Vector3f), positions.size(), positions.data());
}
// The element class lives in the OstraEngine.Rendering namespace, so the lookup names it
// explicitly, unlike the Vector3 lookup above. The order of the coefficients is the native probe
// order, which is also what the setter expects back.
MonoArray* LightProbes_Get_Custom_PropBakedProbes(MonoObject* self)
{
    const dynamic_array<SphericalHarmonicsL2>& coefficients = ProbesOf(self).GetBakedCoefficients();
    return NewPlainArray(EngineClass("SphericalHarmonicsL2", "OstraEngine.Rendering"), sizeof(SphericalHarmonicsL2),
                         coefficients.size(), coefficients.data());
}
// Replaces the coefficients of the existing probes; it cannot add or remove probes. With 8 probes,
// an array of 7 or 9 elements raises and leaves the old coefficients in place.
void LightProbes_Set_Custom_PropBakedProbes(MonoObject* self, MonoArray* value)
{
    LightProbes& probes = ProbesOf(self);
    const size_t count = ArrayLength(value);
    // The native count is cast to size_t so that both sides compare as unsigned values. Passing
    // this test also means the count fits the int that SetBakedCoefficients() takes, because it
    // equals one.
    if (count != (size_t)probes.GetData().GetNumProbes())
        Scripting::RaiseArgumentException("Coefficients array must have the same amount of elements as the probe count.");
    probes.SetBakedCoefficients(ArrayData<SphericalHarmonicsL2>(value), (int)count);
}
int LightProbes_Get_Custom_PropCount(MonoObject* self)
{
    return ProbesOf(self).GetData().GetNumProbes();
}
// Counts the entries of the tetrahedralization, not the probes, so it generally differs from the
// count property.
int LightProbes_Get_Custom_PropCellCount(MonoObject* self)
{
    return (int)ProbesOf(self).GetData().m_Tetrahedralization.m_Tetrahedra.size();
}

// ---- LightmapSettings

// The script LightmapData's two texture references, where the runtime placed them.
struct LightmapDataLayout
{
    // The class the two field handles were looked up from, which serves as the cache key. Null
    // until the first successful class lookup.
    MonoClass* klass = nullptr;
    // Field handles are valid only together with klass and are refreshed with it; null means that
    // the field was not found.
    MonoClassField* lightmap = nullptr;
    MonoClassField* indirect = nullptr;
};
// Resolves the script class and its two texture fields, caching the handles in a static that the
// lightmaps getter and setter share. A caller that gets the reference back can rely on klass and
// both fields being non-null. It can raise, so call it before creating local objects that own
// memory.
const LightmapDataLayout& ScriptLightmapData()
{
    static LightmapDataLayout layout;
    MonoClass* klass = EngineClass("LightmapData");
    // The class is looked up on every call and the fields only when the class pointer has changed.
    // Handles from a previously loaded class would otherwise be used on objects of the new one.
    if (klass != layout.klass)
    {
        layout.klass = klass;
        // A class that cannot be found clears both handles, so stale ones from an earlier class do
        // not pass the check below.
        layout.lightmap = klass != nullptr ? scripting_class_get_field_from_name(klass, "m_Lightmap") : nullptr;
        layout.indirect = klass != nullptr ? scripting_class_get_field_from_name(klass, "m_IndirectLightmap") : nullptr;
    }
    // Stands outside the refresh block on purpose of the cache: a failed lookup is stored too, and
    // later calls skip the block, yet they still have to raise. It also covers a first call with
    // no class, where null equals the initial klass.
    if (layout.lightmap == nullptr || layout.indirect == nullptr)
        Scripting::RaiseMonoException("The engine assembly has no LightmapData class with two lightmap fields");
    return layout;
}
// For a field of reference type, Mono writes the object pointer into the address it is given,
// hence the pointer to a local. The result is null when the script left the field unset.
MonoObject* ReadReference(MonoObject* object, MonoClassField* field)
{
    MonoObject* value = nullptr;
    mono_field_get_value(object, field, &value);
    return value;
}
// 0 for null and destroyed textures.
int TextureInstanceID(MonoObject* texture)
{
    // Goes through GetPtr() because an unset texture is a legal value in a lightmap entry and must
    // not stop the assignment.
    Texture2D* native = ReadOnlyScriptingObjectOfType<Texture2D>(texture).GetPtr();
    return native != nullptr ? native->GetInstanceID() : 0;
}

// Each call builds a new array with new LightmapData objects. Changing an element therefore does
// not alter the scene; the script has to assign the array back through the setter.
MonoArray* LightmapSettings_Get_Custom_PropLightmaps()
{
    const dynamic_array<LightmapData>& lightmaps = Lightmaps().GetLightmaps();
    const LightmapDataLayout& layout = ScriptLightmapData();
    // LightmapData is a script class, so the array holds references and its element size is that
    // of a pointer, not of the native LightmapData struct.
    MonoArray* result = scripting_array_new(layout.klass, sizeof(MonoObject*), lightmaps.size());
    for (size_t i = 0; i < lightmaps.size(); ++i)
    {
        MonoObject* element = scripting_object_new(layout.klass);
        // For a reference field, mono_field_set_value takes the object pointer itself, not the
        // address of a variable holding it, which is the reverse of the read in ReadReference().
        mono_field_set_value(element, layout.lightmap, Scripting::ScriptingWrapperFor(lightmaps[i].m_Lightmap));
        mono_field_set_value(element, layout.indirect, Scripting::ScriptingWrapperFor(lightmaps[i].m_IndirectLightmap));
        Scripting::SetScriptingArrayObjectElementImpl(result, i, element);
    }
    return result;
}
// Validates the whole array first, then translates it into a native list and applies that list in
// one call. With two elements of which the second is null, it raises "Element 1 is null" and the
// scene keeps its old lightmaps.
void LightmapSettings_Set_Custom_PropLightmaps(MonoArray* value)
{
    // Fetched first, so a scene without lightmap settings raises before the array is examined.
    LightmapSettings& settings = Lightmaps();
    // A null array counts as length zero, so assigning null has the same effect as assigning an
    // empty array: the scene's list becomes empty.
    const size_t count = ArrayLength(value);
    // Raising leaves this frame without running destructors: a null element is found before the
    // list holds any memory, and nothing is applied.
    for (size_t i = 0; i < count; ++i)
        if (*Scripting::GetScriptingArrayObjectElementImpl(value, i) == nullptr)
            Scripting::RaiseNullException("Element %d is null", (int)i);
    // This lookup can raise, so it has to stay above the list declaration as well. It is skipped
    // for an empty array, which needs no field handles; the pointer is then null, but the loop
    // that uses it does not run.
    const LightmapDataLayout* layout = count > 0 ? &ScriptLightmapData() : nullptr;
    dynamic_array<LightmapData> lightmaps;
    // All entries exist with initialized values before the loop, which then assigns by index
    // without growing the list.
    lightmaps.resize_initialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The helper returns the address of the array slot, so it is dereferenced to get the
        // element. The first loop has already established that it is not null.
        MonoObject* element = *Scripting::GetScriptingArrayObjectElementImpl(value, i);
        // The texture is stored by instance ID instead of by pointer. A missing or destroyed
        // texture becomes ID 0, a null PPtr, so one entry may have a lightmap without an indirect
        // one.
        lightmaps[i].m_Lightmap = PPtr<Texture2D>(TextureInstanceID(ReadReference(element, layout->lightmap)));
        lightmaps[i].m_IndirectLightmap = PPtr<Texture2D>(TextureInstanceID(ReadReference(element, layout->indirect)));
    }
    settings.SetLightmaps(lightmaps);
}
// The legacy mode is a constant kept for scripts that still read it. It does not consult the
// manager, so it works without lightmap settings in the scene.
int LightmapSettings_Get_Custom_PropLightmapsModeLegacy()
{
    return 0;
}
// Accepts and ignores the value; the mode in effect is changed only through the lightmapsMode
// property below.
void LightmapSettings_Set_Custom_PropLightmapsModeLegacy(int)
{
}
int LightmapSettings_Get_Custom_PropLightmapsMode()
{
    return Lightmaps().GetLightmapsMode();
}
void LightmapSettings_Set_Custom_PropLightmapsMode(int value)
{
    // The unsigned cast checks both ends with one comparison: -1 turns into 4294967295 and is
    // refused, while 0 up to and including kSeparateDirectionalLightmapsMode passes. The test
    // precedes the manager lookup, so a bad value raises the argument exception even in a scene
    // without lightmap settings.
    if ((unsigned)value > (unsigned)kSeparateDirectionalLightmapsMode)
        Scripting::RaiseArgumentException("Invalid value for lightmaps mode");
    Lightmaps().SetLightmapsMode(value);
}
MonoObject* LightmapSettings_Get_Custom_PropLightProbes()
{
    return Scripting::ScriptingWrapperFor(Lightmaps().GetLightProbes());
}
// Null is passed through as a null pointer, which lets a script detach the probes from the scene.
void LightmapSettings_Set_Custom_PropLightProbes(MonoObject* value)
{
    Lightmaps().SetLightProbes(ReadOnlyScriptingObjectOfType<LightProbes>(value).GetPtr());
}
// Mirrors the render settings reset: one lookup, then the reset, then the load step on the values
// it produced.
void LightmapSettings_CUSTOM_Reset()
{
    LightmapSettings& settings = Lightmaps();
    settings.Reset();
    settings.AwakeFromLoad(0);
}

// ---- GeometryUtility

// Six planes are written: a shorter (or null) array is refused instead of written past its end.
void GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* matrix)
{
    // Checked before any plane is written, so a refused array keeps its contents. A longer array
    // is accepted, and only its first six elements are meant to be filled.
    if (ArrayLength(planes) < 6)
        Scripting::RaiseArgumentException("planes must hold six planes");
    ExtractProjectionPlanes(*matrix, ArrayData<Plane>(planes));
}
MonoBoolean GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB* bounds)
{
    // The array's own length is the plane count, so a script may test against any number of planes
    // and is not tied to the six that extraction produces.
    return TestPlanesAABB(ArrayData<Plane>(planes), (int)ArrayLength(planes), *bounds) ? 1 : 0;
}

// Paired by index with s_SceneSettingsFunctions: the name in a given position is bound to the
// function in the same position. Insert, move or remove rows in both tables together. The closing
// nullptr marks the end of the list and must stay last.
const char* const s_SceneSettingsNames[] = {
    "OstraEngine.OcclusionArea::INTERNAL_get_center",
    "OstraEngine.OcclusionArea::INTERNAL_set_center",
    "OstraEngine.OcclusionArea::INTERNAL_get_size",
    "OstraEngine.OcclusionArea::INTERNAL_set_size",
    "OstraEngine.OcclusionPortal::get_open",
    "OstraEngine.OcclusionPortal::set_open",
    "OstraEngine.RenderSettings::get_fog",
    "OstraEngine.RenderSettings::set_fog",
    "OstraEngine.RenderSettings::get_fogMode",
    "OstraEngine.RenderSettings::set_fogMode",
    "OstraEngine.RenderSettings::INTERNAL_get_fogColor",
    "OstraEngine.RenderSettings::INTERNAL_set_fogColor",
    "OstraEngine.RenderSettings::get_fogDensity",
    "OstraEngine.RenderSettings::set_fogDensity",
    "OstraEngine.RenderSettings::get_fogStartDistance",
    "OstraEngine.RenderSettings::set_fogStartDistance",
    "OstraEngine.RenderSettings::get_fogEndDistance",
    "OstraEngine.RenderSettings::set_fogEndDistance",
    "OstraEngine.RenderSettings::get_ambientMode",
    "OstraEngine.RenderSettings::set_ambientMode",
    "OstraEngine.RenderSettings::INTERNAL_get_ambientSkyColor",
    "OstraEngine.RenderSettings::INTERNAL_set_ambientSkyColor",
    "OstraEngine.RenderSettings::INTERNAL_get_ambientEquatorColor",
    "OstraEngine.RenderSettings::INTERNAL_set_ambientEquatorColor",
    "OstraEngine.RenderSettings::INTERNAL_get_ambientGroundColor",
    "OstraEngine.RenderSettings::INTERNAL_set_ambientGroundColor",
    "OstraEngine.RenderSettings::INTERNAL_get_ambientLight",
    "OstraEngine.RenderSettings::INTERNAL_set_ambientLight",
    "OstraEngine.RenderSettings::get_ambientIntensity",
    "OstraEngine.RenderSettings::set_ambientIntensity",
    "OstraEngine.RenderSettings::INTERNAL_get_ambientProbe",
    "OstraEngine.RenderSettings::INTERNAL_set_ambientProbe",
    "OstraEngine.RenderSettings::get_reflectionIntensity",
    "OstraEngine.RenderSettings::set_reflectionIntensity",
    "OstraEngine.RenderSettings::get_reflectionBounces",
    "OstraEngine.RenderSettings::set_reflectionBounces",
    "OstraEngine.RenderSettings::get_haloStrength",
    "OstraEngine.RenderSettings::set_haloStrength",
    "OstraEngine.RenderSettings::get_flareStrength",
    "OstraEngine.RenderSettings::set_flareStrength",
    "OstraEngine.RenderSettings::get_flareFadeSpeed",
    "OstraEngine.RenderSettings::set_flareFadeSpeed",
    "OstraEngine.RenderSettings::get_skybox",
    "OstraEngine.RenderSettings::set_skybox",
    "OstraEngine.RenderSettings::get_defaultReflectionMode",
    "OstraEngine.RenderSettings::set_defaultReflectionMode",
    "OstraEngine.RenderSettings::get_defaultReflectionResolution",
    "OstraEngine.RenderSettings::set_defaultReflectionResolution",
    "OstraEngine.RenderSettings::get_customReflection",
    "OstraEngine.RenderSettings::set_customReflection",
    "OstraEngine.RenderSettings::Reset",
    "OstraEngine.RenderSettings::GetRenderSettings",
    nullptr};
// The handlers are stored as untyped pointers, so the compiler does not compare their signatures
// with the script declarations. Parameter types and order have to be kept in step by hand.
const void* const s_SceneSettingsFunctions[] = {
    (const void*)&OcclusionArea_CUSTOM_INTERNAL_get_center,
    (const void*)&OcclusionArea_CUSTOM_INTERNAL_set_center,
    (const void*)&OcclusionArea_CUSTOM_INTERNAL_get_size,
    (const void*)&OcclusionArea_CUSTOM_INTERNAL_set_size,
    (const void*)&OcclusionPortal_Get_Custom_PropOpen,
    (const void*)&OcclusionPortal_Set_Custom_PropOpen,
    (const void*)&RenderSettings_Get_Custom_PropFog,
    (const void*)&RenderSettings_Set_Custom_PropFog,
    (const void*)&RenderSettings_Get_Custom_PropFogMode,
    (const void*)&RenderSettings_Set_Custom_PropFogMode,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_fogColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_fogColor,
    (const void*)&RenderSettings_Get_Custom_PropFogDensity,
    (const void*)&RenderSettings_Set_Custom_PropFogDensity,
    (const void*)&RenderSettings_Get_Custom_PropFogStartDistance,
    (const void*)&RenderSettings_Set_Custom_PropFogStartDistance,
    (const void*)&RenderSettings_Get_Custom_PropFogEndDistance,
    (const void*)&RenderSettings_Set_Custom_PropFogEndDistance,
    (const void*)&RenderSettings_Get_Custom_PropAmbientMode,
    (const void*)&RenderSettings_Set_Custom_PropAmbientMode,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_ambientSkyColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_ambientSkyColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_ambientEquatorColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_ambientEquatorColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_ambientGroundColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_ambientGroundColor,
    // The old single ambient colour is the sky colour.
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_ambientSkyColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_ambientSkyColor,
    (const void*)&RenderSettings_Get_Custom_PropAmbientIntensity,
    (const void*)&RenderSettings_Set_Custom_PropAmbientIntensity,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_ambientProbe,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_ambientProbe,
    (const void*)&RenderSettings_Get_Custom_PropReflectionIntensity,
    (const void*)&RenderSettings_Set_Custom_PropReflectionIntensity,
    (const void*)&RenderSettings_Get_Custom_PropReflectionBounces,
    (const void*)&RenderSettings_Set_Custom_PropReflectionBounces,
    (const void*)&RenderSettings_Get_Custom_PropHaloStrength,
    (const void*)&RenderSettings_Set_Custom_PropHaloStrength,
    (const void*)&RenderSettings_Get_Custom_PropFlareStrength,
    (const void*)&RenderSettings_Set_Custom_PropFlareStrength,
    (const void*)&RenderSettings_Get_Custom_PropFlareFadeSpeed,
    (const void*)&RenderSettings_Set_Custom_PropFlareFadeSpeed,
    (const void*)&RenderSettings_Get_Custom_PropSkybox,
    (const void*)&RenderSettings_Set_Custom_PropSkybox,
    (const void*)&RenderSettings_Get_Custom_PropDefaultReflectionMode,
    (const void*)&RenderSettings_Set_Custom_PropDefaultReflectionMode,
    (const void*)&RenderSettings_Get_Custom_PropDefaultReflectionResolution,
    (const void*)&RenderSettings_Set_Custom_PropDefaultReflectionResolution,
    (const void*)&RenderSettings_Get_Custom_PropCustomReflection,
    (const void*)&RenderSettings_Set_Custom_PropCustomReflection,
    (const void*)&RenderSettings_CUSTOM_Reset,
    (const void*)&RenderSettings_CUSTOM_GetRenderSettings,
    nullptr};
// Both tables hold pointers, so equal sizes mean equal lengths, terminator included. The check
// catches a row added to one table only; two rows swapped in one table still compile, so the order
// needs care.
static_assert(sizeof(s_SceneSettingsNames) == sizeof(s_SceneSettingsFunctions), "one handler per name");

// Kept as a table of its own so that it can be registered at a different point from the other
// scene-lighting rows.
const char* const s_SkyboxNames[] = {"OstraEngine.Skybox::get_material", "OstraEngine.Skybox::set_material", nullptr};
const void* const s_SkyboxFunctions[] = {(const void*)&Skybox_Get_Custom_PropMaterial,
                                         (const void*)&Skybox_Set_Custom_PropMaterial, nullptr};
static_assert(sizeof(s_SkyboxNames) == sizeof(s_SkyboxFunctions), "one handler per name");

// Covers three script classes in one table, paired by index with s_BakedLightingFunctions under
// the same rules as the scene settings tables.
const char* const s_BakedLightingNames[] = {
    "OstraEngine.LightProbes::INTERNAL_CALL_GetInterpolatedProbe",
    "OstraEngine.LightProbes::get_positions",
    "OstraEngine.LightProbes::get_bakedProbes",
    "OstraEngine.LightProbes::set_bakedProbes",
    "OstraEngine.LightProbes::get_count",
    "OstraEngine.LightProbes::get_cellCount",
    "OstraEngine.LightmapSettings::get_lightmaps",
    "OstraEngine.LightmapSettings::set_lightmaps",
    "OstraEngine.LightmapSettings::get_lightmapsModeLegacy",
    "OstraEngine.LightmapSettings::set_lightmapsModeLegacy",
    "OstraEngine.LightmapSettings::get_lightmapsMode",
    "OstraEngine.LightmapSettings::set_lightmapsMode",
    "OstraEngine.LightmapSettings::get_lightProbes",
    "OstraEngine.LightmapSettings::set_lightProbes",
    "OstraEngine.LightmapSettings::Reset",
    "OstraEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes",
    "OstraEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB",
    nullptr};
// The two legacy mode handlers keep their rows although they hold no state, because scripts that
// use the old property still need a function bound to each name.
const void* const s_BakedLightingFunctions[] = {
    (const void*)&LightProbes_CUSTOM_INTERNAL_CALL_GetInterpolatedProbe,
    (const void*)&LightProbes_Get_Custom_PropPositions,
    (const void*)&LightProbes_Get_Custom_PropBakedProbes,
    (const void*)&LightProbes_Set_Custom_PropBakedProbes,
    (const void*)&LightProbes_Get_Custom_PropCount,
    (const void*)&LightProbes_Get_Custom_PropCellCount,
    (const void*)&LightmapSettings_Get_Custom_PropLightmaps,
    (const void*)&LightmapSettings_Set_Custom_PropLightmaps,
    (const void*)&LightmapSettings_Get_Custom_PropLightmapsModeLegacy,
    (const void*)&LightmapSettings_Set_Custom_PropLightmapsModeLegacy,
    (const void*)&LightmapSettings_Get_Custom_PropLightmapsMode,
    (const void*)&LightmapSettings_Set_Custom_PropLightmapsMode,
    (const void*)&LightmapSettings_Get_Custom_PropLightProbes,
    (const void*)&LightmapSettings_Set_Custom_PropLightProbes,
    (const void*)&LightmapSettings_CUSTOM_Reset,
    (const void*)&GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes,
    (const void*)&GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB,
    nullptr};
static_assert(sizeof(s_BakedLightingNames) == sizeof(s_BakedLightingFunctions), "one handler per name");
} // namespace

// Registration is split into three entry points so that the caller can place each group among the
// other graphics rows. The tables are static, so their name strings and pointers stay valid after
// the call returns.
void RegisterSceneSettingsInternalCalls()
{
    RegisterBindingTable(s_SceneSettingsNames, s_SceneSettingsFunctions);
}
void RegisterSkyboxInternalCalls()
{
    RegisterBindingTable(s_SkyboxNames, s_SkyboxFunctions);
}
// Separate from the scene settings entry point because these rows come later in the export;
// merging the two would change the row order.
void RegisterBakedLightingInternalCalls()
{
    RegisterBindingTable(s_BakedLightingNames, s_BakedLightingFunctions);
}
