// Internal calls of Time and PlayerPrefs: the time manager's values and the preference store.
#include <string>

#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Player/Prefs/PlayerPrefs.h"
#include "Runtime/Player/Scripting/PlayerBindings.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Scripts may read the time before the managers load; they then see zeros.
const TimeManager* BindingTimeManager()
{
    // Returning a const pointer confines the getters to const methods of the manager; the setters
    // below need write access and so call GetTimeManagerPtr themselves.
    return GetTimeManagerPtr();
}
// Shared null handling for the getters below: each passes a pointer to a const member function,
// and T is deduced from that function's return type. A caller therefore needs no default of its
// own.
template<class T>
T TimeValue(T (TimeManager::*getter)() const)
{
    // The pointer is fetched again on each call and not kept, so a script that reads zero before
    // the manager exists gets real values as soon as it does.
    const TimeManager* time = BindingTimeManager();
    // T() value-initialises, which gives 0 for the int getters and 0.0 for the floating-point
    // ones.
    return time != nullptr ? (time->*getter)() : T();
}

float Time_Get_Custom_PropTime()
{
    // The cast fixes the script-side type at float, whatever type the getter returns. A float near
    // 100000 seconds can only step by about 0.008, so the difference of two late readings is
    // coarse; deltaTime is the better source for short spans.
    return (float)TimeValue(&TimeManager::GetCurTime);
}
float Time_Get_Custom_PropTimeSinceLevelLoad()
{
    return (float)TimeValue(&TimeManager::GetTimeSinceLevelLoad);
}
float Time_Get_Custom_PropDeltaTime()
{
    return TimeValue(&TimeManager::GetDeltaTime);
}
float Time_Get_Custom_PropFixedTime()
{
    return (float)TimeValue(&TimeManager::GetFixedTime);
}
float Time_Get_Custom_PropUnscaledTime()
{
    return (float)TimeValue(&TimeManager::GetUnscaledTime);
}
float Time_Get_Custom_PropUnscaledDeltaTime()
{
    return (float)TimeValue(&TimeManager::GetUnscaledDeltaTime);
}
float Time_Get_Custom_PropFixedDeltaTime()
{
    return TimeValue(&TimeManager::GetFixedDeltaTime);
}
void Time_Set_Custom_PropFixedDeltaTime(float value)
{
    // Without a manager the value is dropped silently. It is not remembered for later, so a script
    // that sets it too early must set it again. The other setters below behave the same way.
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetFixedDeltaTime(value);
}
float Time_Get_Custom_PropMaximumDeltaTime()
{
    return TimeValue(&TimeManager::GetMaximumDeltaTime);
}
void Time_Set_Custom_PropMaximumDeltaTime(float value)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetMaximumDeltaTime(value);
}
float Time_Get_Custom_PropSmoothDeltaTime()
{
    return TimeValue(&TimeManager::GetSmoothDeltaTime);
}
float Time_Get_Custom_PropTimeScale()
{
    return TimeValue(&TimeManager::GetTimeScale);
}
void Time_Set_Custom_PropTimeScale(float value)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetTimeScale(value);
}
int Time_Get_Custom_PropFrameCount()
{
    return TimeValue(&TimeManager::GetFrameCount);
}
int Time_Get_Custom_PropRenderedFrameCount()
{
    return TimeValue(&TimeManager::GetRenderFrameCount);
}
float Time_Get_Custom_PropRealtimeSinceStartup()
{
    // Long sessions meet the same float step here as in the time getter: past 65536 seconds
    // neighbouring values lie 1/128 second apart.
    return (float)TimeValue(&TimeManager::GetRealtime);
}
int Time_Get_Custom_PropCaptureFramerate()
{
    return TimeValue(&TimeManager::GetCaptureFrameRate);
}
void Time_Set_Custom_PropCaptureFramerate(int value)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetCaptureFrameRate(value);
}

// Entry i names the function at entry i of s_TimeBindingFunctions: entry 7, for example, is
// set_fixedDeltaTime in both. An addition or removal must be made at the same position in the two
// arrays, and the closing nullptr must stay last.
const char* const s_TimeBindingNames[] = {
    "OstraEngine.Time::get_time",
    "OstraEngine.Time::get_timeSinceLevelLoad",
    "OstraEngine.Time::get_deltaTime",
    "OstraEngine.Time::get_fixedTime",
    "OstraEngine.Time::get_unscaledTime",
    "OstraEngine.Time::get_unscaledDeltaTime",
    "OstraEngine.Time::get_fixedDeltaTime",
    "OstraEngine.Time::set_fixedDeltaTime",
    "OstraEngine.Time::get_maximumDeltaTime",
    "OstraEngine.Time::set_maximumDeltaTime",
    "OstraEngine.Time::get_smoothDeltaTime",
    "OstraEngine.Time::get_timeScale",
    "OstraEngine.Time::set_timeScale",
    "OstraEngine.Time::get_frameCount",
    "OstraEngine.Time::get_renderedFrameCount",
    "OstraEngine.Time::get_realtimeSinceStartup",
    "OstraEngine.Time::get_captureFramerate",
    "OstraEngine.Time::set_captureFramerate",
    nullptr,
};
// The casts to const void* erase the signatures, so the compiler can't notice a function standing
// beside the wrong name or one whose parameters differ from the script declaration. A slip would
// show only when a script makes the call.
const void* const s_TimeBindingFunctions[] = {
    (const void*)&Time_Get_Custom_PropTime,
    (const void*)&Time_Get_Custom_PropTimeSinceLevelLoad,
    (const void*)&Time_Get_Custom_PropDeltaTime,
    (const void*)&Time_Get_Custom_PropFixedTime,
    (const void*)&Time_Get_Custom_PropUnscaledTime,
    (const void*)&Time_Get_Custom_PropUnscaledDeltaTime,
    (const void*)&Time_Get_Custom_PropFixedDeltaTime,
    (const void*)&Time_Set_Custom_PropFixedDeltaTime,
    (const void*)&Time_Get_Custom_PropMaximumDeltaTime,
    (const void*)&Time_Set_Custom_PropMaximumDeltaTime,
    (const void*)&Time_Get_Custom_PropSmoothDeltaTime,
    (const void*)&Time_Get_Custom_PropTimeScale,
    (const void*)&Time_Set_Custom_PropTimeScale,
    (const void*)&Time_Get_Custom_PropFrameCount,
    (const void*)&Time_Get_Custom_PropRenderedFrameCount,
    (const void*)&Time_Get_Custom_PropRealtimeSinceStartup,
    (const void*)&Time_Get_Custom_PropCaptureFramerate,
    (const void*)&Time_Set_Custom_PropCaptureFramerate,
    nullptr,
};

// Turns a managed string into the std::string the preference store takes. A null reference becomes
// an empty string instead of reaching MonoStringToCpp, so the functions below need no null checks
// for keys or values.
std::string PrefsString(MonoString* text)
{
    return text != nullptr ? MonoStringToCpp(text) : std::string();
}
MonoBoolean PlayerPrefs_CUSTOM_TrySetInt(MonoString* key, int value)
{
    // The store's own success flag goes back to the script, so the managed caller can tell a
    // refused write from an accepted one. The float and string variants do likewise.
    return PlayerPrefs::SetInt(PrefsString(key), value) ? 1 : 0;
}
MonoBoolean PlayerPrefs_CUSTOM_TrySetFloat(MonoString* key, float value)
{
    return PlayerPrefs::SetFloat(PrefsString(key), value) ? 1 : 0;
}
MonoBoolean PlayerPrefs_CUSTOM_TrySetSetString(MonoString* key, MonoString* value)
{
    return PlayerPrefs::SetString(PrefsString(key), PrefsString(value)) ? 1 : 0;
}
int PlayerPrefs_CUSTOM_GetInt(MonoString* key, int defaultValue)
{
    return PlayerPrefs::GetInt(PrefsString(key), defaultValue);
}
float PlayerPrefs_CUSTOM_GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(PrefsString(key), defaultValue);
}
MonoString* PlayerPrefs_CUSTOM_GetString(MonoString* key, MonoString* defaultValue)
{
    // A null default reaches the store as an empty string, so the store can't tell that the script
    // passed null. The answer is built as a new managed string.
    return scripting_string_new(PlayerPrefs::GetString(PrefsString(key), PrefsString(defaultValue)));
}
MonoBoolean PlayerPrefs_CUSTOM_HasKey(MonoString* key)
{
    return PlayerPrefs::HasKey(PrefsString(key)) ? 1 : 0;
}
void PlayerPrefs_CUSTOM_DeleteKey(MonoString* key)
{
    PlayerPrefs::DeleteKey(PrefsString(key));
}
void PlayerPrefs_CUSTOM_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}
void PlayerPrefs_CUSTOM_Save()
{
    // The script-side Save is the store's Sync; the set and delete bindings above do not call it
    // themselves.
    PlayerPrefs::Sync();
}

// Paired by position with s_PlayerPrefsBindingFunctions under the same rule as the time tables.
// The doubled "Set" in TrySetSetString is part of the registered name, so correcting the spelling
// here alone would break the match with the script side.
const char* const s_PlayerPrefsBindingNames[] = {
    "OstraEngine.PlayerPrefs::TrySetInt",
    "OstraEngine.PlayerPrefs::TrySetFloat",
    "OstraEngine.PlayerPrefs::TrySetSetString",
    "OstraEngine.PlayerPrefs::GetInt",
    "OstraEngine.PlayerPrefs::GetFloat",
    "OstraEngine.PlayerPrefs::GetString",
    "OstraEngine.PlayerPrefs::HasKey",
    "OstraEngine.PlayerPrefs::DeleteKey",
    "OstraEngine.PlayerPrefs::DeleteAll",
    "OstraEngine.PlayerPrefs::Save",
    nullptr,
};
const void* const s_PlayerPrefsBindingFunctions[] = {
    (const void*)&PlayerPrefs_CUSTOM_TrySetInt,
    (const void*)&PlayerPrefs_CUSTOM_TrySetFloat,
    (const void*)&PlayerPrefs_CUSTOM_TrySetSetString,
    (const void*)&PlayerPrefs_CUSTOM_GetInt,
    (const void*)&PlayerPrefs_CUSTOM_GetFloat,
    (const void*)&PlayerPrefs_CUSTOM_GetString,
    (const void*)&PlayerPrefs_CUSTOM_HasKey,
    (const void*)&PlayerPrefs_CUSTOM_DeleteKey,
    (const void*)&PlayerPrefs_CUSTOM_DeleteAll,
    (const void*)&PlayerPrefs_CUSTOM_Save,
    nullptr,
};
} // namespace

void ExportPlayerTimeBindings()
{
    // Both arrays are constants with static lifetime, so pointers to them or to their strings stay
    // valid after this call returns.
    RegisterBindingTable(s_TimeBindingNames, s_TimeBindingFunctions);
}

void ExportPlayerPrefsBindingsImpl()
{
    RegisterBindingTable(s_PlayerPrefsBindingNames, s_PlayerPrefsBindingFunctions);
}
