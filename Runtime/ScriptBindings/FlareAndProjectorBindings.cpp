// The graphics export's lens-flare and projector rows: OstraEngine.LensFlare and OstraEngine.Projector.
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Lighting/Flares/Flare.h"
#include "Runtime/Lighting/Projectors/Projector.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Materials/Material.h"

namespace
{
LensFlare& FlareOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<LensFlare>(self).GetReference();
}
Projector& ProjectorOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Projector>(self).GetReference();
}

MonoObject* LensFlare_Get_Custom_PropFlare(MonoObject* self)
{
    Flare* flare = FlareOf(self).GetFlare();
    return Scripting::ScriptingWrapperFor(flare);
}
void LensFlare_Set_Custom_PropFlare(MonoObject* self, MonoObject* value)
{
    LensFlare& lensFlare = FlareOf(self);
    lensFlare.SetFlare(ReadOnlyScriptingObjectOfType<Flare>(value).GetPtr());
}
float LensFlare_Get_Custom_PropBrightness(MonoObject* self)
{
    return FlareOf(self).GetBrightness();
}
void LensFlare_Set_Custom_PropBrightness(MonoObject* self, float value)
{
    FlareOf(self).SetBrightness(value);
}
float LensFlare_Get_Custom_PropFadeSpeed(MonoObject* self)
{
    return FlareOf(self).GetFadeSpeed();
}
void LensFlare_Set_Custom_PropFadeSpeed(MonoObject* self, float value)
{
    FlareOf(self).SetFadeSpeed(value);
}
void LensFlare_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = FlareOf(self).GetColor();
}
void LensFlare_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    FlareOf(self).SetColor(*value);
}

// The shape setters write the field, then apply the projector's own limits.
#define OSTRA_PROJECTOR_FLOAT_ROW(Name)                                       \
    float Projector_Get_Custom_Prop##Name(MonoObject* self)                   \
    {                                                                         \
        return ProjectorOf(self).Get##Name();                                 \
    }                                                                         \
    void Projector_Set_Custom_Prop##Name(MonoObject* self, float value)       \
    {                                                                         \
        Projector& projector = ProjectorOf(self);                             \
        projector.Set##Name(value);                                           \
        projector.CheckConsistency();                                         \
    }
OSTRA_PROJECTOR_FLOAT_ROW(NearClipPlane)
OSTRA_PROJECTOR_FLOAT_ROW(FarClipPlane)
OSTRA_PROJECTOR_FLOAT_ROW(FieldOfView)
OSTRA_PROJECTOR_FLOAT_ROW(AspectRatio)
OSTRA_PROJECTOR_FLOAT_ROW(OrthographicSize)
#undef OSTRA_PROJECTOR_FLOAT_ROW

MonoBoolean Projector_Get_Custom_PropOrthographic(MonoObject* self)
{
    return ProjectorOf(self).GetOrthographic() ? 1 : 0;
}
void Projector_Set_Custom_PropOrthographic(MonoObject* self, MonoBoolean value)
{
    Projector& projector = ProjectorOf(self);
    projector.SetOrthographic(value != 0);
    projector.CheckConsistency();
}
int Projector_Get_Custom_PropIgnoreLayers(MonoObject* self)
{
    return (int)ProjectorOf(self).GetIgnoreLayers();
}
void Projector_Set_Custom_PropIgnoreLayers(MonoObject* self, int value)
{
    ProjectorOf(self).SetIgnoreLayers((uint32_t)value);
}
MonoObject* Projector_Get_Custom_PropMaterial(MonoObject* self)
{
    Material* material = ProjectorOf(self).GetMaterial();
    return Scripting::ScriptingWrapperFor(material);
}
void Projector_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    Projector& projector = ProjectorOf(self);
    Material* material = ReadOnlyScriptingObjectOfType<Material>(value).GetPtr();
    projector.SetMaterial(PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0));
}

const char* const s_FlareAndProjectorBindingNames[] = {
    "OstraEngine.LensFlare::get_flare",
    "OstraEngine.LensFlare::set_flare",
    "OstraEngine.LensFlare::get_brightness",
    "OstraEngine.LensFlare::set_brightness",
    "OstraEngine.LensFlare::get_fadeSpeed",
    "OstraEngine.LensFlare::set_fadeSpeed",
    "OstraEngine.LensFlare::INTERNAL_get_color",
    "OstraEngine.LensFlare::INTERNAL_set_color",
    "OstraEngine.Projector::get_nearClipPlane",
    "OstraEngine.Projector::set_nearClipPlane",
    "OstraEngine.Projector::get_farClipPlane",
    "OstraEngine.Projector::set_farClipPlane",
    "OstraEngine.Projector::get_fieldOfView",
    "OstraEngine.Projector::set_fieldOfView",
    "OstraEngine.Projector::get_aspectRatio",
    "OstraEngine.Projector::set_aspectRatio",
    "OstraEngine.Projector::get_orthographic",
    "OstraEngine.Projector::set_orthographic",
    "OstraEngine.Projector::get_orthographicSize",
    "OstraEngine.Projector::set_orthographicSize",
    "OstraEngine.Projector::get_ignoreLayers",
    "OstraEngine.Projector::set_ignoreLayers",
    "OstraEngine.Projector::get_material",
    "OstraEngine.Projector::set_material",
    nullptr};

const void* const s_FlareAndProjectorBindingFunctions[] = {
    (const void*)&LensFlare_Get_Custom_PropFlare,
    (const void*)&LensFlare_Set_Custom_PropFlare,
    (const void*)&LensFlare_Get_Custom_PropBrightness,
    (const void*)&LensFlare_Set_Custom_PropBrightness,
    (const void*)&LensFlare_Get_Custom_PropFadeSpeed,
    (const void*)&LensFlare_Set_Custom_PropFadeSpeed,
    (const void*)&LensFlare_CUSTOM_INTERNAL_get_color,
    (const void*)&LensFlare_CUSTOM_INTERNAL_set_color,
    (const void*)&Projector_Get_Custom_PropNearClipPlane,
    (const void*)&Projector_Set_Custom_PropNearClipPlane,
    (const void*)&Projector_Get_Custom_PropFarClipPlane,
    (const void*)&Projector_Set_Custom_PropFarClipPlane,
    (const void*)&Projector_Get_Custom_PropFieldOfView,
    (const void*)&Projector_Set_Custom_PropFieldOfView,
    (const void*)&Projector_Get_Custom_PropAspectRatio,
    (const void*)&Projector_Set_Custom_PropAspectRatio,
    (const void*)&Projector_Get_Custom_PropOrthographic,
    (const void*)&Projector_Set_Custom_PropOrthographic,
    (const void*)&Projector_Get_Custom_PropOrthographicSize,
    (const void*)&Projector_Set_Custom_PropOrthographicSize,
    (const void*)&Projector_Get_Custom_PropIgnoreLayers,
    (const void*)&Projector_Set_Custom_PropIgnoreLayers,
    (const void*)&Projector_Get_Custom_PropMaterial,
    (const void*)&Projector_Set_Custom_PropMaterial,
    nullptr};
} // namespace

void RegisterFlareAndProjectorInternalCalls()
{
    RegisterBindingTable(s_FlareAndProjectorBindingNames, s_FlareAndProjectorBindingFunctions);
}
