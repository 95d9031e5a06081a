// Internal calls of QualitySettings and Screen: the current quality level's values, the device's
// buffered frames, the colour space, and the screen manager. They sit in the graphics export, which
// registers this table at its place (SetQualityAndScreenBindingTable).
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Player/Scripting/PlayerBindings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

namespace
{
// Scripts may run before the settings load: they then read the default level and change nothing.
const QualitySetting& CurrentQualityLevel()
{
    // Built once, on the first call, and static because the function returns a reference: a plain
    // local would be gone before the caller read the field. The settings pointer is looked up
    // again on each call, so the default stops being used as soon as the settings exist.
    static const QualitySetting kDefault;
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent() : kDefault;
}
// Takes the setter as a member pointer, so one null check serves the properties generated below. T
// must be exactly the setter's parameter type, or the member pointer does not convert. Callers
// therefore name T outright and cast the value to it first.
template<class T>
void SetOnQuality(void (QualitySettings::*setter)(T), T value)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        (quality->*setter)(value);
}
// Shared by the level setters below. The index goes on unchecked, so its range is a matter for
// SetCurrentIndex.
void SetQualityIndex(int index, bool applyExpensive)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetCurrentIndex(index, applyExpensive);
}
int CurrentQualityIndex()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    // Index 0 stands in while there are no settings, so a script cannot tell that case from the
    // first level being current.
    return quality != nullptr ? quality->GetCurrentIndex() : 0;
}

// Generates the getter and setter pair of one property. For example (PixelLightCount,
// pixelLightCount, int, int, SetPixelLightCount) gives
// QualitySettings_Get_Custom_PropPixelLightCount, which reads the field of the current level, and
// QualitySettings_Set_Custom_PropPixelLightCount, which calls the setter on QualitySettings.
// ScriptType is what crosses to the script side and NativeType is what the setter takes. They
// differ for booleans, where the cast to bool turns any nonzero MonoBoolean into true.
#define OSTRA_QUALITY_PROPERTY(Name, Field, ScriptType, NativeType, Setter)                                            \
    ScriptType QualitySettings_Get_Custom_Prop##Name() { return (ScriptType)CurrentQualityLevel().Field; }             \
    void QualitySettings_Set_Custom_Prop##Name(ScriptType value) { SetOnQuality<NativeType>(&QualitySettings::Setter, (NativeType)value); }

MonoArray* QualitySettings_Get_Custom_PropNames()
{
    // Stays empty without settings, so the script then gets an array created with length 0 rather
    // than a null reference.
    std::vector<std::string> names;
    if (QualitySettings* quality = GetQualitySettingsPtr())
        names = quality->GetQualitySettingsNames();
    // The elements are string references, hence the element size of one pointer. The array is
    // created at its full length first and then filled slot by slot.
    MonoArray* array = scripting_array_new(GetMonoManager().GetCommonClasses().string, sizeof(MonoString*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        Scripting::SetScriptingArrayStringElementImpl(array, i, scripting_string_new(names[i]));
    return array;
}
int QualitySettings_CUSTOM_GetQualityLevel()
{
    return CurrentQualityIndex();
}
void QualitySettings_CUSTOM_SetQualityLevel(int index, MonoBoolean applyExpensiveChanges)
{
    // A script boolean arrives as a MonoBoolean number; comparing with 0 makes a proper bool of
    // it.
    SetQualityIndex(index, applyExpensiveChanges != 0);
}
int QualitySettings_Get_Custom_PropCurrentLevel()
{
    // The currentLevel property and GetQualityLevel give the same index; they are two script names
    // for one value.
    return CurrentQualityIndex();
}
void QualitySettings_Set_Custom_PropCurrentLevel(int index)
{
    // A property setter has no room for the second argument of SetQualityLevel, so assigning
    // currentLevel always asks for the expensive changes as well.
    SetQualityIndex(index, true);
}
void QualitySettings_CUSTOM_IncreaseLevel(MonoBoolean applyExpensiveChanges)
{
    // Works out the new index from the current one: from level 2 it asks for 3. There is no upper
    // limit here, so on the last level the index asked for is one past the end and SetCurrentIndex
    // decides what becomes of it. Without settings the sum is 0 + 1, and SetQualityIndex then
    // drops it.
    SetQualityIndex(CurrentQualityIndex() + 1, applyExpensiveChanges != 0);
}
void QualitySettings_CUSTOM_DecreaseLevel(MonoBoolean applyExpensiveChanges)
{
    // The mirror of IncreaseLevel: from level 2 it asks for 1, and from level 0 it passes -1 on to
    // SetCurrentIndex.
    SetQualityIndex(CurrentQualityIndex() - 1, applyExpensiveChanges != 0);
}
// The first argument must match the name used in the function table at the end, because both
// macros paste it into the same function names. The second is the field of QualitySetting that is
// read, and the last is the member of QualitySettings that writes.
OSTRA_QUALITY_PROPERTY(PixelLightCount, pixelLightCount, int, int, SetPixelLightCount)
OSTRA_QUALITY_PROPERTY(ShadowProjection, shadowProjection, int, int, SetShadowProjection)
OSTRA_QUALITY_PROPERTY(ShadowCascades, shadowCascades, int, int, SetShadowCascades)
OSTRA_QUALITY_PROPERTY(ShadowDistance, shadowDistance, float, float, SetShadowDistance)
OSTRA_QUALITY_PROPERTY(ShadowResolution, shadowResolution, int, int, SetShadowResolution)
OSTRA_QUALITY_PROPERTY(ShadowNearPlaneOffset, shadowNearPlaneOffset, float, float, SetShadowNearPlaneOffset)
OSTRA_QUALITY_PROPERTY(ShadowCascade2Split, shadowCascade2Split, float, float, SetShadowCascade2Split)
void QualitySettings_CUSTOM_INTERNAL_get_shadowCascade4Split(Vector3f* result)
{
    // QualityVector3 and Vector3f are separate types, so the components are copied one by one.
    // Without settings they come from the default level.
    const QualityVector3& split = CurrentQualityLevel().shadowCascade4Split;
    *result = Vector3f(split.x, split.y, split.z);
}
// Reads the vector through the caller's pointer, and only when there are settings to change.
void QualitySettings_CUSTOM_INTERNAL_set_shadowCascade4Split(const Vector3f* value)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetShadowCascade4Split(*value);
}
// Script name, field and setter do not always share a name: masterTextureLimit reads
// textureQuality, and anisotropicFiltering reads anisotropicTextures. Go by the macro arguments
// when tracing a value.
OSTRA_QUALITY_PROPERTY(MasterTextureLimit, textureQuality, int, int, SetMasterTextureLimit)
OSTRA_QUALITY_PROPERTY(AnisotropicFiltering, anisotropicTextures, int, int, SetAnisotropicTextures)
OSTRA_QUALITY_PROPERTY(LodBias, lodBias, float, float, SetLODBias)
OSTRA_QUALITY_PROPERTY(MaximumLODLevel, maximumLODLevel, int, int, SetMaximumLODLevel)
OSTRA_QUALITY_PROPERTY(ParticleRaycastBudget, particleRaycastBudget, int, int, SetParticleRaycastBudget)
OSTRA_QUALITY_PROPERTY(SoftVegetation, softVegetation, MonoBoolean, bool, SetSoftVegetation)
OSTRA_QUALITY_PROPERTY(RealtimeReflectionProbes, realtimeReflectionProbes, MonoBoolean, bool, SetRealtimeReflectionProbes)
OSTRA_QUALITY_PROPERTY(BillboardsFaceCameraPosition, billboardsFaceCameraPosition, MonoBoolean, bool,
                       SetBillboardsFaceCameraPosition)
int QualitySettings_Get_Custom_PropMaxQueuedFrames()
{
    // Comes from the graphics device and not from the quality level, so changing the level index
    // here does not by itself write this value. There is no null fallback as there is for the
    // settings.
    return GetGfxDevice().GetMaxBufferedFrames();
}
void QualitySettings_Set_Custom_PropMaxQueuedFrames(int frames)
{
    // Limits the request before the device sees it: any negative number becomes -1, and anything
    // above 10 becomes 10. So -5 gives -1, 0 stays 0, 3 stays 3 and 25 gives 10. A script that
    // reads the property back may therefore see another number than it wrote.
    GetGfxDevice().SetMaxBufferedFrames(frames < 0 ? -1 : (frames > 10 ? 10 : frames));
}
// From here the values belong to the current quality level again, with the default level as the
// fallback.
OSTRA_QUALITY_PROPERTY(VSyncCount, vSyncCount, int, int, SetVSyncCount)
OSTRA_QUALITY_PROPERTY(AntiAliasing, antiAliasing, int, int, SetAntiAliasing)
int QualitySettings_Get_Custom_PropDesiredColorSpace()
{
    PlayerSettings* player = GetPlayerSettingsPtr();
    // The colour space as it is set in the player settings, which may differ from the active one
    // below. Both read 0 without player settings, and neither has a setter row in the tables.
    return player != nullptr ? player->GetDesiredColorSpace() : 0;
}
int QualitySettings_Get_Custom_PropActiveColorSpace()
{
    PlayerSettings* player = GetPlayerSettingsPtr();
    // The validated value, so a script that has to know which space is in use should read this one
    // and not the desired one.
    return player != nullptr ? player->GetValidatedColorSpace() : 0;
}
// The macro is undefined after these last uses; a new quality property has to be added above the
// #undef.
OSTRA_QUALITY_PROPERTY(BlendWeights, blendWeights, int, int, SetBlendWeights)
OSTRA_QUALITY_PROPERTY(AsyncUploadTimeSlice, asyncUploadTimeSlice, int, int, SetAsyncUploadTimeSlice)
OSTRA_QUALITY_PROPERTY(AsyncUploadBufferSize, asyncUploadBufferSize, int, int, SetAsyncUploadBufferSize)
#undef OSTRA_QUALITY_PROPERTY

// ---- OstraEngine.Screen: without a screen manager scripts read zeros and change nothing.

MonoArray* Screen_Get_Custom_PropResolutions()
{
    // Stays empty without a screen manager, and the script then gets an array created with length
    // 0.
    std::vector<Resolution> resolutions;
    if (ScreenManager* screen = GetScreenManagerPtr())
        resolutions = screen->GetResolutions(0, false);
    // The elements are Resolution values stored in the array itself, not references, so the
    // element size is that of the native struct.
    MonoArray* array = scripting_array_new(GetCoreScriptingClasses().resolution, sizeof(Resolution), resolutions.size());
    // An empty list must skip the copy: there is no element 0 to take the address of, and data()
    // of an empty vector may be null. Otherwise the whole block is copied at once, which needs the
    // native Resolution to have the same layout as the script struct. A field added to one has to
    // be added to the other.
    if (!resolutions.empty())
        memcpy(scripting_array_element_ptr(array, 0, sizeof(Resolution)), resolutions.data(),
               resolutions.size() * sizeof(Resolution));
    return array;
}
Resolution Screen_Get_Custom_PropCurrentResolution()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // The struct is returned by value, so a script gets a snapshot that does not follow later
    // changes.
    return screen != nullptr ? screen->GetCurrentResolution() : Resolution{0, 0, 0};
}
void Screen_CUSTOM_SetResolution(int width, int height, MonoBoolean fullScreen, int preferredRefreshRate)
{
    // Passed on as a request with the numbers as given; width, height and refresh rate are not
    // checked here.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(width, height, fullScreen != 0, preferredRefreshRate);
}
int Screen_Get_Custom_PropWidth()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Width and height can be 0 while there is no screen manager, so a script that divides by them
    // has to allow for that.
    return screen != nullptr ? screen->GetWidth() : 0;
}
int Screen_Get_Custom_PropHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}
float Screen_Get_Custom_PropDpi()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // A DPI of 0 is what a script reads when there is no screen manager to ask.
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}
MonoBoolean Screen_Get_Custom_PropFullScreen()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // The conditional covers the whole && expression, so a missing manager and a windowed screen
    // both read 0.
    return screen != nullptr && screen->IsFullScreen() ? 1 : 0;
}
// A request equal to the pending one (or to the present state) is not made again.
void Screen_Set_Custom_PropFullScreen(MonoBoolean fullScreen)
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Compares with the requested state, not with IsFullScreen, which the getter reports. Suppose
    // the screen is windowed and a switch to full screen is pending: setting true again does
    // nothing, while setting false is passed on and can take the pending request back. A test
    // against IsFullScreen would get both cases wrong.
    if (screen != nullptr && screen->GetFullScreenAsRequested() != (fullScreen != 0))
        screen->RequestSetFullscreen(fullScreen != 0);
}
// Shared by the four autorotate getters. The bit is a mask from ScreenManager, not an index.
MonoBoolean ScreenOrientationEnabled(unsigned bit)
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Masking leaves the bit's own value, for example 8 for a mask of 8, so the result is reduced
    // to 0 or 1 before it goes back as a script boolean.
    return screen != nullptr && (screen->GetEnabledOrientations() & bit) != 0 ? 1 : 0;
}
// Counterpart of ScreenOrientationEnabled for the four autorotate setters. It names one
// orientation bit per call, so the callers need not read and merge the mask themselves.
void SetScreenOrientationEnabled(unsigned bit, MonoBoolean enabled)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetIsOrientationEnabled(bit, enabled != 0);
}
MonoBoolean Screen_Get_Custom_PropAutorotateToPortrait()
{
    return ScreenOrientationEnabled(ScreenManager::kAutorotateToPortrait);
}
void Screen_Set_Custom_PropAutorotateToPortrait(MonoBoolean enabled)
{
    SetScreenOrientationEnabled(ScreenManager::kAutorotateToPortrait, enabled);
}
MonoBoolean Screen_Get_Custom_PropAutorotateToPortraitUpsideDown()
{
    return ScreenOrientationEnabled(ScreenManager::kAutorotateToPortraitUpsideDown);
}
void Screen_Set_Custom_PropAutorotateToPortraitUpsideDown(MonoBoolean enabled)
{
    SetScreenOrientationEnabled(ScreenManager::kAutorotateToPortraitUpsideDown, enabled);
}
MonoBoolean Screen_Get_Custom_PropAutorotateToLandscapeLeft()
{
    return ScreenOrientationEnabled(ScreenManager::kAutorotateToLandscapeLeft);
}
void Screen_Set_Custom_PropAutorotateToLandscapeLeft(MonoBoolean enabled)
{
    SetScreenOrientationEnabled(ScreenManager::kAutorotateToLandscapeLeft, enabled);
}
MonoBoolean Screen_Get_Custom_PropAutorotateToLandscapeRight()
{
    return ScreenOrientationEnabled(ScreenManager::kAutorotateToLandscapeRight);
}
void Screen_Set_Custom_PropAutorotateToLandscapeRight(MonoBoolean enabled)
{
    SetScreenOrientationEnabled(ScreenManager::kAutorotateToLandscapeRight, enabled);
}
int Screen_Get_Custom_PropOrientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // The orientation crosses as a plain int, and 0 is the answer without a screen manager.
    return screen != nullptr ? screen->GetScreenOrientation() : 0;
}
void Screen_Set_Custom_PropOrientation(int orientation)
{
    // The number from the script is handed on unchecked as a request, so reading the property
    // straight afterwards need not give the same value.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestOrientation(orientation);
}
int Screen_Get_Custom_PropSleepTimeout()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetScreenTimeout() : 0;
}
void Screen_Set_Custom_PropSleepTimeout(int timeout)
{
    // The timeout is passed on as it comes, negative values included.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetScreenTimeout(timeout);
}

// Gives two entries, the getter's name and then the setter's, by joining adjacent string literals.
// OSTRA_QUALITY_PROPERTY_ROWS("lodBias") becomes the names ending in get_lodBias and set_lodBias.
// The macro below gives two functions in the same order, so the pair stays aligned as long as both
// lists use their macro at the same place.
#define OSTRA_QUALITY_PROPERTY_ROWS(name) "OstraEngine.QualitySettings::get_" name, "OstraEngine.QualitySettings::set_" name
#define OSTRA_QUALITY_PROPERTY_FUNCTIONS(Name)                                                                        \
    (const void*)&QualitySettings_Get_Custom_Prop##Name, (const void*)&QualitySettings_Set_Custom_Prop##Name

// Script names of the internal calls, paired by position with the function table below: entry i
// here is served by entry i there. Add, move or remove a row in both lists together. Calls with
// only a getter, such as the colour spaces and the screen size, are written out singly. The
// closing nullptr marks the end, since the table is handed over without a count.
const char* const s_QualityScreenBindingNames[] = {
    "OstraEngine.QualitySettings::get_names",
    "OstraEngine.QualitySettings::GetQualityLevel",
    "OstraEngine.QualitySettings::SetQualityLevel",
    OSTRA_QUALITY_PROPERTY_ROWS("currentLevel"),
    "OstraEngine.QualitySettings::IncreaseLevel",
    "OstraEngine.QualitySettings::DecreaseLevel",
    OSTRA_QUALITY_PROPERTY_ROWS("pixelLightCount"),
    OSTRA_QUALITY_PROPERTY_ROWS("shadowProjection"),
    OSTRA_QUALITY_PROPERTY_ROWS("shadowCascades"),
    OSTRA_QUALITY_PROPERTY_ROWS("shadowDistance"),
    OSTRA_QUALITY_PROPERTY_ROWS("shadowResolution"),
    OSTRA_QUALITY_PROPERTY_ROWS("shadowNearPlaneOffset"),
    OSTRA_QUALITY_PROPERTY_ROWS("shadowCascade2Split"),
    "OstraEngine.QualitySettings::INTERNAL_get_shadowCascade4Split",
    "OstraEngine.QualitySettings::INTERNAL_set_shadowCascade4Split",
    OSTRA_QUALITY_PROPERTY_ROWS("masterTextureLimit"),
    OSTRA_QUALITY_PROPERTY_ROWS("anisotropicFiltering"),
    OSTRA_QUALITY_PROPERTY_ROWS("lodBias"),
    OSTRA_QUALITY_PROPERTY_ROWS("maximumLODLevel"),
    OSTRA_QUALITY_PROPERTY_ROWS("particleRaycastBudget"),
    OSTRA_QUALITY_PROPERTY_ROWS("softVegetation"),
    OSTRA_QUALITY_PROPERTY_ROWS("realtimeReflectionProbes"),
    OSTRA_QUALITY_PROPERTY_ROWS("billboardsFaceCameraPosition"),
    OSTRA_QUALITY_PROPERTY_ROWS("maxQueuedFrames"),
    OSTRA_QUALITY_PROPERTY_ROWS("vSyncCount"),
    OSTRA_QUALITY_PROPERTY_ROWS("antiAliasing"),
    "OstraEngine.QualitySettings::get_desiredColorSpace",
    "OstraEngine.QualitySettings::get_activeColorSpace",
    OSTRA_QUALITY_PROPERTY_ROWS("blendWeights"),
    OSTRA_QUALITY_PROPERTY_ROWS("asyncUploadTimeSlice"),
    OSTRA_QUALITY_PROPERTY_ROWS("asyncUploadBufferSize"),
    "OstraEngine.Screen::get_resolutions",
    "OstraEngine.Screen::get_currentResolution",
    "OstraEngine.Screen::SetResolution",
    "OstraEngine.Screen::get_width",
    "OstraEngine.Screen::get_height",
    "OstraEngine.Screen::get_dpi",
    "OstraEngine.Screen::get_fullScreen",
    "OstraEngine.Screen::set_fullScreen",
    "OstraEngine.Screen::get_autorotateToPortrait",
    "OstraEngine.Screen::set_autorotateToPortrait",
    "OstraEngine.Screen::get_autorotateToPortraitUpsideDown",
    "OstraEngine.Screen::set_autorotateToPortraitUpsideDown",
    "OstraEngine.Screen::get_autorotateToLandscapeLeft",
    "OstraEngine.Screen::set_autorotateToLandscapeLeft",
    "OstraEngine.Screen::get_autorotateToLandscapeRight",
    "OstraEngine.Screen::set_autorotateToLandscapeRight",
    "OstraEngine.Screen::get_orientation",
    "OstraEngine.Screen::set_orientation",
    "OstraEngine.Screen::get_sleepTimeout",
    "OstraEngine.Screen::set_sleepTimeout",
    nullptr,
};
// The handlers, in the order of the names above. The casts to const void* drop the signatures, so
// the compiler cannot tell whether a handler fits its script declaration; parameter and return
// types have to be kept in step by hand.
const void* const s_QualityScreenBindingFunctions[] = {
    (const void*)&QualitySettings_Get_Custom_PropNames,
    (const void*)&QualitySettings_CUSTOM_GetQualityLevel,
    (const void*)&QualitySettings_CUSTOM_SetQualityLevel,
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(CurrentLevel),
    (const void*)&QualitySettings_CUSTOM_IncreaseLevel,
    (const void*)&QualitySettings_CUSTOM_DecreaseLevel,
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(PixelLightCount),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(ShadowProjection),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(ShadowCascades),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(ShadowDistance),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(ShadowResolution),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(ShadowNearPlaneOffset),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(ShadowCascade2Split),
    (const void*)&QualitySettings_CUSTOM_INTERNAL_get_shadowCascade4Split,
    (const void*)&QualitySettings_CUSTOM_INTERNAL_set_shadowCascade4Split,
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(MasterTextureLimit),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(AnisotropicFiltering),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(LodBias),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(MaximumLODLevel),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(ParticleRaycastBudget),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(SoftVegetation),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(RealtimeReflectionProbes),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(BillboardsFaceCameraPosition),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(MaxQueuedFrames),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(VSyncCount),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(AntiAliasing),
    (const void*)&QualitySettings_Get_Custom_PropDesiredColorSpace,
    (const void*)&QualitySettings_Get_Custom_PropActiveColorSpace,
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(BlendWeights),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(AsyncUploadTimeSlice),
    OSTRA_QUALITY_PROPERTY_FUNCTIONS(AsyncUploadBufferSize),
    (const void*)&Screen_Get_Custom_PropResolutions,
    (const void*)&Screen_Get_Custom_PropCurrentResolution,
    (const void*)&Screen_CUSTOM_SetResolution,
    (const void*)&Screen_Get_Custom_PropWidth,
    (const void*)&Screen_Get_Custom_PropHeight,
    (const void*)&Screen_Get_Custom_PropDpi,
    (const void*)&Screen_Get_Custom_PropFullScreen,
    (const void*)&Screen_Set_Custom_PropFullScreen,
    (const void*)&Screen_Get_Custom_PropAutorotateToPortrait,
    (const void*)&Screen_Set_Custom_PropAutorotateToPortrait,
    (const void*)&Screen_Get_Custom_PropAutorotateToPortraitUpsideDown,
    (const void*)&Screen_Set_Custom_PropAutorotateToPortraitUpsideDown,
    (const void*)&Screen_Get_Custom_PropAutorotateToLandscapeLeft,
    (const void*)&Screen_Set_Custom_PropAutorotateToLandscapeLeft,
    (const void*)&Screen_Get_Custom_PropAutorotateToLandscapeRight,
    (const void*)&Screen_Set_Custom_PropAutorotateToLandscapeRight,
    (const void*)&Screen_Get_Custom_PropOrientation,
    (const void*)&Screen_Set_Custom_PropOrientation,
    (const void*)&Screen_Get_Custom_PropSleepTimeout,
    (const void*)&Screen_Set_Custom_PropSleepTimeout,
    nullptr,
};
// Both arrays hold pointers of one size, so equal sizes mean equal numbers of entries, and a row
// added to only one list stops the build. Order is not covered: two handlers swapped within the
// list still pass.
static_assert(sizeof(s_QualityScreenBindingNames) == sizeof(s_QualityScreenBindingFunctions), "one handler per name");
#undef OSTRA_QUALITY_PROPERTY_ROWS
#undef OSTRA_QUALITY_PROPERTY_FUNCTIONS
} // namespace

void InstallQualityAndScreenBindings()
{
    // Only stores the table with the graphics bindings; nothing is registered at this point. Both
    // arrays have static storage, so the pointers stay valid for as long as the program runs.
    SetQualityAndScreenBindingTable(s_QualityScreenBindingNames, s_QualityScreenBindingFunctions);
}
