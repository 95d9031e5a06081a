// The light export: OstraEngine.Light over the Light component and its shared record. Getters read
// the record as it is; every setter that writes it gives the light a private copy first (through
// the Light setter it calls or through GetWritableLightData), so a frame still holding the old
// record never sees a half-made change.
#include <cmath>
#include <vector>

#include "Runtime/Camera/Base/RenderEventsContext.h"
#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Textures/Texture.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<Light> LightArg;
typedef ReadOnlyScriptingObjectOfType<Texture> LightTextureArg;
typedef ReadOnlyScriptingObjectOfType<Object> LightObjectArg;
// Command buffers are reached through a pointer field in the script object, not as engine objects
// with an instance ID. That is why GetCommandBuffers can fill a new script object with SetPtr.
typedef ScriptingObjectWithIntPtrField<RenderingCommandBuffer> LightCommandBufferArg;

// What the shadow softness rows answer; the values have no effect any more.
const float kShadowSoftness = 4.0f;
// Both softness getters return these constants for whichever light is asked, and the matching
// setters ignore their argument.
const float kShadowSoftnessFade = 1.0f;

// Both stay null until SetPixelLightCountAccess supplies them. Until then the pixel light count
// reads 0 and writes to it are dropped.
int (*s_GetPixelLightCount)() = nullptr;
void (*s_SetPixelLightCount)(int) = nullptr;

Light& LightOf(MonoObject* self)
{
    return LightArg(self).GetReference();
}
// For reading only. The record may be shared with a frame in flight, so nothing may be changed
// through a cast of this reference.
const SharedLightData& LightDataOf(MonoObject* self)
{
    return LightOf(self).GetLightData();
}
// Ask for this at the moment of writing. A reference taken earlier through LightDataOf may still
// name the old record once the light has its private copy, and would not show the new value.
SharedLightData& WritableLightDataOf(MonoObject* self)
{
    return LightOf(self).GetWritableLightData();
}

// The lists of events that do not exist are always empty natively, so an out-of-range event would
// silently lose the buffer or report none: it is refused before anything changes.
void CheckLightEvent(int event)
{
    // The count itself is already out of range, which is why the message names the count minus one
    // as the last event.
    if (event < 0 || event >= kRenderLightEventCount)
        Scripting::RaiseArgumentException("Invalid light event %d: a light has events 0 to %d", event,
                                          kRenderLightEventCount - 1);
}

int Light_Get_Custom_PropType(MonoObject* self)
{
    return LightDataOf(self).m_Type;
}
void Light_Set_Custom_PropType(MonoObject* self, int value)
{
    LightOf(self).SetType(value);
}
// The color is written through the caller's pointer instead of being returned; the setter receives
// its color by pointer as well.
void Light_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = LightDataOf(self).m_Color;
}
void Light_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    LightOf(self).SetColor(*value);
}
float Light_Get_Custom_PropIntensity(MonoObject* self)
{
    return LightDataOf(self).m_Intensity;
}
void Light_Set_Custom_PropIntensity(MonoObject* self, float value)
{
    LightOf(self).SetIntensity(value);
}
// Bounce intensity is asked of the Light itself, while the plain intensity above is read directly
// from the shared record.
float Light_Get_Custom_PropBounceIntensity(MonoObject* self)
{
    return LightOf(self).GetBounceIntensity();
}
void Light_Set_Custom_PropBounceIntensity(MonoObject* self, float value)
{
    LightOf(self).SetBounceIntensity(value);
}
int Light_Get_Custom_PropShadows(MonoObject* self)
{
    return LightDataOf(self).m_Shadows.m_Type;
}
void Light_Set_Custom_PropShadows(MonoObject* self, int value)
{
    // The cast folds two tests into one: a negative value becomes a huge unsigned number, so -1
    // turns into 4294967295 and fails like 3 does. Only 0, 1 and 2 pass, and a refused value
    // leaves the light untouched.
    if ((unsigned)value > 2u)
        Scripting::RaiseArgumentException("Invalid value for shadows");
    LightOf(self).SetShadowType(value);
}
float Light_Get_Custom_PropShadowStrength(MonoObject* self)
{
    return LightDataOf(self).m_Shadows.m_Strength;
}
// The warning is written in a scope of its own: unwrapping may raise, which skips destructors.
void WarnShadowStrengthClamped(MonoObject* self, float value)
{
    // Uses the pointer form and not LightOf, so that a missing light leads to a message with ID 0
    // instead of an exception while the formatted text is alive. The setter's own unwrapping comes
    // afterwards.
    Light* light = LightArg(self).GetPtr();
    DebugStringToFile(Format("Shadow strength %f was clamped to 0..1 range.", value), 0, __FILE__, __LINE__,
                      kLogModeWarning, light != nullptr ? light->GetInstanceID() : 0);
}
// An out-of-range strength is not refused: it is reported and then stored clamped, unlike the
// shadow type and resolution, which raise.
void Light_Set_Custom_PropShadowStrength(MonoObject* self, float value)
{
    // NaN has to be singled out, because it fails both comparisons and would otherwise come
    // through unchanged. It becomes full strength: NaN gives 1, -0.5 gives 0, 1.5 gives 1 and 0.4
    // stays 0.4.
    const float clamped = std::isnan(value) ? 1.0f : (value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value));
    if (std::isnan(value) || clamped != value)
        WarnShadowStrengthClamped(self, value);
    WritableLightDataOf(self).m_Shadows.m_Strength = clamped;
}
int Light_Get_Custom_PropShadowResolution(MonoObject* self)
{
    return LightDataOf(self).m_Shadows.m_Resolution;
}
void Light_Set_Custom_PropShadowResolution(MonoObject* self, int value)
{
    // The accepted range is -1 to 3. Since -1 is legal here, the unsigned comparison used for the
    // shadow type would not work.
    if (value < -1 || value > 3)
        Scripting::RaiseArgumentException("Invalid value for shadowResolution");
    WritableLightDataOf(self).m_Shadows.m_Resolution = value;
}
int Light_Get_Custom_PropShadowCustomResolution(MonoObject* self)
{
    return LightDataOf(self).m_Shadows.m_CustomResolution;
}
void Light_Set_Custom_PropShadowCustomResolution(MonoObject* self, int value)
{
    // Stored as given. The check in the shadowResolution setter does not apply to this separate
    // field.
    WritableLightDataOf(self).m_Shadows.m_CustomResolution = value;
}
float Light_Get_Custom_PropShadowBias(MonoObject* self)
{
    return LightDataOf(self).m_Shadows.m_Bias;
}
void Light_Set_Custom_PropShadowBias(MonoObject* self, float value)
{
    // Goes straight into the private copy. Unlike range, spot angle and cookie size, the bias,
    // normal bias and near plane setters call neither CheckConsistency nor Precalc after the
    // write.
    WritableLightDataOf(self).m_Shadows.m_Bias = value;
}
float Light_Get_Custom_PropShadowNormalBias(MonoObject* self)
{
    return LightDataOf(self).m_Shadows.m_NormalBias;
}
void Light_Set_Custom_PropShadowNormalBias(MonoObject* self, float value)
{
    WritableLightDataOf(self).m_Shadows.m_NormalBias = value;
}
float Light_Get_Custom_PropShadowNearPlane(MonoObject* self)
{
    return LightDataOf(self).m_Shadows.m_NearPlane;
}
void Light_Set_Custom_PropShadowNearPlane(MonoObject* self, float value)
{
    WritableLightDataOf(self).m_Shadows.m_NearPlane = value;
}
float Light_Get_Custom_PropShadowSoftness(MonoObject*)
{
    return kShadowSoftness;
}
// Empty on purpose of keeping the script property assignable: neither the light nor the value is
// looked at, so the call changes nothing and the getter goes on returning its constant.
void Light_Set_Custom_PropShadowSoftness(MonoObject*, float)
{
}
float Light_Get_Custom_PropShadowSoftnessFade(MonoObject*)
{
    return kShadowSoftnessFade;
}
void Light_Set_Custom_PropShadowSoftnessFade(MonoObject*, float)
{
}
float Light_Get_Custom_PropRange(MonoObject* self)
{
    // Read through the record's accessor, while the setter writes the m_Range field directly.
    return LightDataOf(self).GetRange();
}
void Light_Set_Custom_PropRange(MonoObject* self, float value)
{
    Light& light = LightOf(self);
    // The comparison is false for NaN as well as for negative values, so both are stored as 0: -3
    // gives 0, and 12.5 stays 12.5.
    light.GetWritableLightData().m_Range = value > 0.0f ? value : 0.0f;
    // Has to come after the write, so that what the light calculates in advance is based on the
    // new range.
    light.Precalc();
}
float Light_Get_Custom_PropSpotAngle(MonoObject* self)
{
    return LightDataOf(self).m_SpotAngle;
}
void Light_Set_Custom_PropSpotAngle(MonoObject* self, float value)
{
    Light& light = LightOf(self);
    light.GetWritableLightData().m_SpotAngle = value;
    // The angle is written unchecked, so CheckConsistency has to run before Precalc; in the other
    // order Precalc would work from a value not yet checked. The cookie size setter keeps the same
    // order.
    light.CheckConsistency();
    light.Precalc();
}
float Light_Get_Custom_PropCookieSize(MonoObject* self)
{
    return LightDataOf(self).m_CookieSize;
}
void Light_Set_Custom_PropCookieSize(MonoObject* self, float value)
{
    Light& light = LightOf(self);
    light.GetWritableLightData().m_CookieSize = value;
    light.CheckConsistency();
    light.Precalc();
}
MonoObject* Light_Get_Custom_PropCookie(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(LightOf(self).GetCookie());
}
void Light_Set_Custom_PropCookie(MonoObject* self, MonoObject* value)
{
    Light& light = LightOf(self);
    // The pointer form lets a null texture through to SetCookie, so script can assign null to the
    // cookie.
    light.SetCookie(LightTextureArg(value).GetPtr());
}
MonoObject* Light_Get_Custom_PropFlare(MonoObject* self)
{
    // The light refers to its flare by instance ID. ID 0 means no flare, and the lookup is then
    // skipped and a null object is wrapped.
    const int flareID = LightOf(self).GetFlare().GetInstanceID();
    Object* flare = flareID != 0 ? static_cast<Object*>(PPtr<Object>(flareID)) : nullptr;
    return Scripting::ScriptingWrapperFor(flare);
}
void Light_Set_Custom_PropFlare(MonoObject* self, MonoObject* value)
{
    Light& light = LightOf(self);
    // The flare is handled as a plain Object, because only its instance ID is needed here.
    // Assigning null stores ID 0, which the getter reads back as no flare.
    Object* flare = LightObjectArg(value).GetPtr();
    light.SetFlare(FlareRef(flare != nullptr ? flare->GetInstanceID() : 0));
}
int Light_Get_Custom_PropRenderMode(MonoObject* self)
{
    return LightDataOf(self).m_RenderMode;
}
void Light_Set_Custom_PropRenderMode(MonoObject* self, int value)
{
    // Same single comparison as in the shadows setter: 0 to 2 pass, and negative values fail
    // because they turn into large unsigned numbers.
    if ((unsigned)value > 2u)
        Scripting::RaiseArgumentException("Invalid value for renderMode");
    WritableLightDataOf(self).m_RenderMode = value;
}
MonoBoolean Light_Get_Custom_PropAlreadyLightmapped(MonoObject* self)
{
    return LightDataOf(self).m_BakedIndex >= 0 ? 1 : 0;
}
void Light_Set_Custom_PropAlreadyLightmapped(MonoObject* self, MonoBoolean value)
{
    LightOf(self).SetBakedIndex(value != 0 ? -1 : -2);
}
int Light_Get_Custom_PropBakedIndex(MonoObject* self)
{
    return LightDataOf(self).m_BakedIndex;
}
void Light_Set_Custom_PropBakedIndex(MonoObject* self, int value)
{
    LightOf(self).SetBakedIndex(value);
}
MonoBoolean Light_Get_Custom_PropIsBaked(MonoObject* self)
{
    return LightDataOf(self).m_BakedIndex >= 0 ? 1 : 0;
}
int Light_Get_Custom_PropCullingMask(MonoObject* self)
{
    // Script has the mask as a signed int and the record as unsigned bits. The casts in both
    // directions keep the bit pattern: -1 from script sets all 32 bits and reads back as -1.
    return (int)LightDataOf(self).m_CullingMask;
}
void Light_Set_Custom_PropCullingMask(MonoObject* self, int value)
{
    WritableLightDataOf(self).m_CullingMask = (uint32_t)value;
}

void Light_CUSTOM_AddCommandBuffer(MonoObject* self, int event, MonoObject* buffer)
{
    // The light, the buffer and the event are all checked before the writable record is requested,
    // so a refused call does not even cause the private copy to be made. RemoveCommandBuffer
    // follows the same order.
    Light& light = LightOf(self);
    RenderingCommandBuffer& native = LightCommandBufferArg(buffer).GetReference();
    CheckLightEvent(event);
    light.GetWritableLightData().m_RenderEvents.AddCommandBuffer(event, &native);
}
void Light_CUSTOM_RemoveCommandBuffer(MonoObject* self, int event, MonoObject* buffer)
{
    Light& light = LightOf(self);
    RenderingCommandBuffer& native = LightCommandBufferArg(buffer).GetReference();
    CheckLightEvent(event);
    light.GetWritableLightData().m_RenderEvents.RemoveCommandBuffer(event, &native);
}
void Light_CUSTOM_RemoveCommandBuffers(MonoObject* self, int event)
{
    Light& light = LightOf(self);
    CheckLightEvent(event);
    light.GetWritableLightData().m_RenderEvents.RemoveCommandBuffers(event);
}
void Light_CUSTOM_RemoveAllCommandBuffers(MonoObject* self)
{
    // Takes no event, so there is nothing to check; the per-event version above needs
    // CheckLightEvent first.
    WritableLightDataOf(self).m_RenderEvents.RemoveAllCommandBuffers();
}
// Each element is a new script object of its own that holds one more reference to the buffer; its
// release drops that reference only.
MonoArray* Light_CUSTOM_GetCommandBuffers(MonoObject* self, int event)
{
    const SharedLightData& data = LightDataOf(self);
    CheckLightEvent(event);
    // This is a reference into the light's record, not a copy of the list. The loop below reads
    // its size and entries directly, so nothing in it may change the light's buffers.
    const RenderEventsContext::CommandBufferList& buffers = data.m_RenderEvents.GetCommandBuffers(event);
    MonoClass* bufferClass = GetCoreScriptingClasses().commandBuffer;
    // Tested before the first allocation, since both the array and its elements are created from
    // this class.
    if (bufferClass == nullptr)
        Scripting::RaiseMonoException("The engine assembly has no command buffer class");
    MonoArray* result = scripting_array_new(bufferClass, sizeof(MonoObject*), buffers.size());
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        MonoObject* element = scripting_object_new(bufferClass);
        // The reference is taken before the pointer is placed in the script object. Without it,
        // releasing that object would drop a reference that belongs to the light's own list.
        buffers[i]->AddRef();
        LightCommandBufferArg(element).SetPtr(buffers[i]);
        Scripting::SetScriptingArrayObjectElementImpl(result, i, element);
    }
    return result;
}
int Light_Get_Custom_PropCommandBufferCount(MonoObject* self)
{
    return LightDataOf(self).m_RenderEvents.GetCommandBufferCount();
}
int Light_Get_Custom_PropPixelLightCount()
{
    // Each accessor is tested separately, so a supplied getter works even when no setter was
    // given, and the other way round.
    return s_GetPixelLightCount != nullptr ? s_GetPixelLightCount() : 0;
}
void Light_Set_Custom_PropPixelLightCount(int value)
{
    if (s_SetPixelLightCount != nullptr)
        s_SetPixelLightCount(value);
}
MonoArray* Light_CUSTOM_GetLights(int type, int layer)
{
    // Without a light manager the result is an empty array, not null, so script can loop over it
    // without a test.
    LightManager* manager = GetLightManagerPtr();
    // The list is held by value, so it stays the same while the array and the wrappers are
    // created, and the array's length keeps matching the loop.
    const std::vector<Light*> lights = manager != nullptr ? manager->GetLights(type, layer) : std::vector<Light*>();
    MonoArray* result = GraphicsBindingSupport::NewObjectArray(Light::GetClassIDStatic(), lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(result, i, Scripting::ScriptingWrapperFor(lights[i]));
    return result;
}

// Rows are matched with the handler table by position. A new property needs its name and its
// handler at the same place in both tables, before the closing nullptr.
const char* const s_LightBindingNames[] = {
    "OstraEngine.Light::get_type",
    "OstraEngine.Light::set_type",
    "OstraEngine.Light::INTERNAL_get_color",
    "OstraEngine.Light::INTERNAL_set_color",
    "OstraEngine.Light::get_intensity",
    "OstraEngine.Light::set_intensity",
    "OstraEngine.Light::get_bounceIntensity",
    "OstraEngine.Light::set_bounceIntensity",
    "OstraEngine.Light::get_shadows",
    "OstraEngine.Light::set_shadows",
    "OstraEngine.Light::get_shadowStrength",
    "OstraEngine.Light::set_shadowStrength",
    "OstraEngine.Light::get_shadowResolution",
    "OstraEngine.Light::set_shadowResolution",
    "OstraEngine.Light::get_shadowCustomResolution",
    "OstraEngine.Light::set_shadowCustomResolution",
    "OstraEngine.Light::get_shadowBias",
    "OstraEngine.Light::set_shadowBias",
    "OstraEngine.Light::get_shadowNormalBias",
    "OstraEngine.Light::set_shadowNormalBias",
    "OstraEngine.Light::get_shadowNearPlane",
    "OstraEngine.Light::set_shadowNearPlane",
    "OstraEngine.Light::get_shadowSoftness",
    "OstraEngine.Light::set_shadowSoftness",
    "OstraEngine.Light::get_shadowSoftnessFade",
    "OstraEngine.Light::set_shadowSoftnessFade",
    "OstraEngine.Light::get_range",
    "OstraEngine.Light::set_range",
    "OstraEngine.Light::get_spotAngle",
    "OstraEngine.Light::set_spotAngle",
    "OstraEngine.Light::get_cookieSize",
    "OstraEngine.Light::set_cookieSize",
    "OstraEngine.Light::get_cookie",
    "OstraEngine.Light::set_cookie",
    "OstraEngine.Light::get_flare",
    "OstraEngine.Light::set_flare",
    "OstraEngine.Light::get_renderMode",
    "OstraEngine.Light::set_renderMode",
    "OstraEngine.Light::get_alreadyLightmapped",
    "OstraEngine.Light::set_alreadyLightmapped",
    "OstraEngine.Light::get_bakedIndex",
    "OstraEngine.Light::set_bakedIndex",
    "OstraEngine.Light::get_isBaked",
    "OstraEngine.Light::get_cullingMask",
    "OstraEngine.Light::set_cullingMask",
    "OstraEngine.Light::AddCommandBuffer",
    "OstraEngine.Light::RemoveCommandBuffer",
    "OstraEngine.Light::RemoveCommandBuffers",
    "OstraEngine.Light::RemoveAllCommandBuffers",
    "OstraEngine.Light::GetCommandBuffers",
    "OstraEngine.Light::get_commandBufferCount",
    "OstraEngine.Light::get_pixelLightCount",
    "OstraEngine.Light::set_pixelLightCount",
    "OstraEngine.Light::GetLights",
    nullptr,
};
// The casts to const void* remove the signatures, so the compiler cannot tell whether a handler
// fits its name. Return type and parameters must be compared by hand with the script declaration.
const void* const s_LightBindingFunctions[] = {
    (const void*)&Light_Get_Custom_PropType,
    (const void*)&Light_Set_Custom_PropType,
    (const void*)&Light_CUSTOM_INTERNAL_get_color,
    (const void*)&Light_CUSTOM_INTERNAL_set_color,
    (const void*)&Light_Get_Custom_PropIntensity,
    (const void*)&Light_Set_Custom_PropIntensity,
    (const void*)&Light_Get_Custom_PropBounceIntensity,
    (const void*)&Light_Set_Custom_PropBounceIntensity,
    (const void*)&Light_Get_Custom_PropShadows,
    (const void*)&Light_Set_Custom_PropShadows,
    (const void*)&Light_Get_Custom_PropShadowStrength,
    (const void*)&Light_Set_Custom_PropShadowStrength,
    (const void*)&Light_Get_Custom_PropShadowResolution,
    (const void*)&Light_Set_Custom_PropShadowResolution,
    (const void*)&Light_Get_Custom_PropShadowCustomResolution,
    (const void*)&Light_Set_Custom_PropShadowCustomResolution,
    (const void*)&Light_Get_Custom_PropShadowBias,
    (const void*)&Light_Set_Custom_PropShadowBias,
    (const void*)&Light_Get_Custom_PropShadowNormalBias,
    (const void*)&Light_Set_Custom_PropShadowNormalBias,
    (const void*)&Light_Get_Custom_PropShadowNearPlane,
    (const void*)&Light_Set_Custom_PropShadowNearPlane,
    (const void*)&Light_Get_Custom_PropShadowSoftness,
    (const void*)&Light_Set_Custom_PropShadowSoftness,
    (const void*)&Light_Get_Custom_PropShadowSoftnessFade,
    (const void*)&Light_Set_Custom_PropShadowSoftnessFade,
    (const void*)&Light_Get_Custom_PropRange,
    (const void*)&Light_Set_Custom_PropRange,
    (const void*)&Light_Get_Custom_PropSpotAngle,
    (const void*)&Light_Set_Custom_PropSpotAngle,
    (const void*)&Light_Get_Custom_PropCookieSize,
    (const void*)&Light_Set_Custom_PropCookieSize,
    (const void*)&Light_Get_Custom_PropCookie,
    (const void*)&Light_Set_Custom_PropCookie,
    (const void*)&Light_Get_Custom_PropFlare,
    (const void*)&Light_Set_Custom_PropFlare,
    (const void*)&Light_Get_Custom_PropRenderMode,
    (const void*)&Light_Set_Custom_PropRenderMode,
    (const void*)&Light_Get_Custom_PropAlreadyLightmapped,
    (const void*)&Light_Set_Custom_PropAlreadyLightmapped,
    (const void*)&Light_Get_Custom_PropBakedIndex,
    (const void*)&Light_Set_Custom_PropBakedIndex,
    (const void*)&Light_Get_Custom_PropIsBaked,
    (const void*)&Light_Get_Custom_PropCullingMask,
    (const void*)&Light_Set_Custom_PropCullingMask,
    (const void*)&Light_CUSTOM_AddCommandBuffer,
    (const void*)&Light_CUSTOM_RemoveCommandBuffer,
    (const void*)&Light_CUSTOM_RemoveCommandBuffers,
    (const void*)&Light_CUSTOM_RemoveAllCommandBuffers,
    (const void*)&Light_CUSTOM_GetCommandBuffers,
    (const void*)&Light_Get_Custom_PropCommandBufferCount,
    (const void*)&Light_Get_Custom_PropPixelLightCount,
    (const void*)&Light_Set_Custom_PropPixelLightCount,
    (const void*)&Light_CUSTOM_GetLights,
    nullptr,
};
// Compares lengths only: a row missing on one side stops the build, while two swapped rows would
// compile and bind each name to the other's handler.
static_assert(sizeof(s_LightBindingNames) == sizeof(s_LightBindingFunctions), "one handler per name");
} // namespace

// Lets the owner of the pixel light count plug in its accessors, so these bindings need not know
// where the number is kept. A later call replaces the pair, and passing null brings back the
// reading of 0 and the dropped writes.
void SetPixelLightCountAccess(int (*get)(), void (*set)(int))
{
    s_GetPixelLightCount = get;
    s_SetPixelLightCount = set;
}

// Registers the names and handlers only. The pixel light count accessors are supplied separately,
// and the two calls do not depend on each other's order, because the handlers look at the pointers
// each time they run.
void RegisterLightInternalCalls()
{
    RegisterBindingTable(s_LightBindingNames, s_LightBindingFunctions);
}
