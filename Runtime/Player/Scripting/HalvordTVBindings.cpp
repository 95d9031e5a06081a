// Internal calls of HalvordTV and HalvordTV.OpenAPI: the remote's modes, the system language and
// the host service's identity, each forwarded to the TV layer without checks of its own.
#include "Platform/TvService/KavikService.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Player/Input/TvInput.h"
#include "Runtime/Player/Input/TvSystemInfo.h"
#include "Runtime/Player/Scripting/PlayerBindings.h"

namespace
{
// The service writes NUL-terminated texts within this many bytes.
const int kHostServiceTextCapacity = 256;

typedef void (KavikOpenAPI::IKVOpenAPI::*HostServiceTextQuery)(char*, int);
MonoString* HostServiceText(HostServiceTextQuery query)
{
    char text[kHostServiceTextCapacity] = {};
    if (KavikOpenAPI::IKVOpenAPI* service = KavikOpenAPI::IKVOpenAPI::GetInstance())
        (service->*query)(text, (int)sizeof(text));
    text[sizeof(text) - 1] = '\0';
    return scripting_string_new(text);
}

int HalvordTV_CUSTOM_GetTouchPadMode()
{
    return HTVInput::GetTouchPadMode();
}
MonoBoolean HalvordTV_CUSTOM_SetTouchPadMode(int mode)
{
    return HTVInput::SetTouchPadMode(mode) ? 1 : 0;
}
int HalvordTV_Get_Custom_PropGestureMode()
{
    return HTVInput::GetGestureMode();
}
void HalvordTV_Set_Custom_PropGestureMode(int mode)
{
    HTVInput::SetGestureMode(mode);
}
MonoBoolean HalvordTV_Get_Custom_PropAirMouseConnected()
{
    return HTVInput::GetAirMouseConnected() ? 1 : 0;
}
MonoBoolean HalvordTV_Get_Custom_PropGestureWorking()
{
    return HTVInput::GetGestureWorking() ? 1 : 0;
}
int HalvordTV_Get_Custom_PropGamePadMode()
{
    return HTVInput::GetGamePadMode();
}
void HalvordTV_Set_Custom_PropGamePadMode(int mode)
{
    HTVInput::SetGamePadMode(mode);
}
void HalvordTV_CUSTOM_SetSystemLanguage(int language)
{
    HTVSystemInfo::SetSystemLanguage(language);
}
int HalvordTV_OpenAPI_Get_Custom_PropServerType()
{
    KavikOpenAPI::IKVOpenAPI* service = KavikOpenAPI::IKVOpenAPI::GetInstance();
    return service != nullptr ? service->GetServerType() : 0;
}
MonoString* HalvordTV_OpenAPI_Get_Custom_PropTimeOnTV()
{
    return HostServiceText(&KavikOpenAPI::IKVOpenAPI::GetTimeOnTV);
}
MonoString* HalvordTV_OpenAPI_Get_Custom_PropUid()
{
    return HostServiceText(&KavikOpenAPI::IKVOpenAPI::GetUid);
}
MonoString* HalvordTV_OpenAPI_Get_Custom_PropDUid()
{
    return HostServiceText(&KavikOpenAPI::IKVOpenAPI::GetDUid);
}

const char* const s_HalvordTVBindingNames[] = {
    "OstraEngine.HalvordTV::GetTouchPadMode",
    "OstraEngine.HalvordTV::SetTouchPadMode",
    "OstraEngine.HalvordTV::get_gestureMode",
    "OstraEngine.HalvordTV::set_gestureMode",
    "OstraEngine.HalvordTV::get_airMouseConnected",
    "OstraEngine.HalvordTV::get_gestureWorking",
    "OstraEngine.HalvordTV::get_gamePadMode",
    "OstraEngine.HalvordTV::set_gamePadMode",
    "OstraEngine.HalvordTV::SetSystemLanguage",
    "OstraEngine.HalvordTV/OpenAPI::get_serverType",
    "OstraEngine.HalvordTV/OpenAPI::get_timeOnTV",
    "OstraEngine.HalvordTV/OpenAPI::get_uid",
    "OstraEngine.HalvordTV/OpenAPI::get_dUid",
    nullptr,
};
const void* const s_HalvordTVBindingFunctions[] = {
    (const void*)&HalvordTV_CUSTOM_GetTouchPadMode,
    (const void*)&HalvordTV_CUSTOM_SetTouchPadMode,
    (const void*)&HalvordTV_Get_Custom_PropGestureMode,
    (const void*)&HalvordTV_Set_Custom_PropGestureMode,
    (const void*)&HalvordTV_Get_Custom_PropAirMouseConnected,
    (const void*)&HalvordTV_Get_Custom_PropGestureWorking,
    (const void*)&HalvordTV_Get_Custom_PropGamePadMode,
    (const void*)&HalvordTV_Set_Custom_PropGamePadMode,
    (const void*)&HalvordTV_CUSTOM_SetSystemLanguage,
    (const void*)&HalvordTV_OpenAPI_Get_Custom_PropServerType,
    (const void*)&HalvordTV_OpenAPI_Get_Custom_PropTimeOnTV,
    (const void*)&HalvordTV_OpenAPI_Get_Custom_PropUid,
    (const void*)&HalvordTV_OpenAPI_Get_Custom_PropDUid,
    nullptr,
};
} // namespace

void ExportPlayerHalvordTVBindings()
{
    RegisterBindingTable(s_HalvordTVBindingNames, s_HalvordTVBindingFunctions);
}
