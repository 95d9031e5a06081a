// Internal calls of Input, Gyroscope, Compass and LocationService: the input manager, the TV's
// input layer and sensors, and the neutral answers for what this TV lacks.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/TouchPhaseEmulation.h"
#include "Runtime/Player/Input/TvInput.h"
#include "Runtime/Player/Input/TvSensors.h"
#include "Runtime/Player/Scripting/OtherPlatformStubs.h"
#include "Runtime/Player/Scripting/PlayerBindings.h"

namespace
{
struct InputVector2
{
    float x, y;
};
struct InputVector3
{
    float x, y, z;
};
struct InputQuaternion
{
    float x, y, z, w;
};
InputVector3 ToInputVector3(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

// Names are formatted into this before raising: a raise unwinds past the handler's destructors.
const size_t kInputBindingTextSize = 512;
const int kFirstMouseButtonKey = 323;
const int kMouseButtonCount = 7;

// The one gyroscope of the air mouse.
int GetGyro()
{
    return 0;
}

InputManager* BindingInputManager()
{
    return GetInputManagerPtr();
}

enum InputKeyQuery
{
    kInputKeyHeld,
    kInputKeyDown,
    kInputKeyUp
};
bool QueryKey(int key, InputKeyQuery query)
{
    InputManager* input = BindingInputManager();
    if (input == nullptr)
        return false;
    switch (query)
    {
        case kInputKeyHeld: return input->GetKey(key);
        case kInputKeyDown: return input->GetKeyDown(key);
        default: return input->GetKeyUp(key);
    }
}
MonoBoolean KeyFromCode(int key, InputKeyQuery query)
{
    if (key == 0)
        return 0;
    if (key < 0 || key >= kKeyCount)
        Scripting::RaiseArgumentException("Invalid KeyCode enum.");
    return QueryKey(key, query) ? 1 : 0;
}
MonoBoolean KeyFromName(MonoString* name, InputKeyQuery query)
{
    char text[kInputBindingTextSize];
    int key = 0;
    {
        const std::string keyName = name != nullptr ? MonoStringToCpp(name) : std::string();
        key = StringToKey(keyName);
        snprintf(text, sizeof(text), "Input Key named: %s is unknown", keyName.c_str());
    }
    if (key == 0)
        Scripting::RaiseArgumentException("%s", text);
    return QueryKey(key, query) ? 1 : 0;
}
MonoBoolean MouseButton(int button, InputKeyQuery query)
{
    if ((unsigned)button >= (unsigned)kMouseButtonCount)
        Scripting::RaiseArgumentException("Invalid mouse button index.");
    InputManager* input = BindingInputManager();
    if (input == nullptr)
        return 0;
    const int key = kFirstMouseButtonKey + button;
    switch (query)
    {
        case kInputKeyHeld: return input->GetKey(key) || input->GetKeyDown(key) ? 1 : 0;
        case kInputKeyDown: return input->GetKeyDown(key) ? 1 : 0;
        default: return input->GetKeyUp(key) ? 1 : 0;
    }
}
std::string InputName(MonoString* name)
{
    return name != nullptr ? MonoStringToCpp(name) : std::string();
}

MonoBoolean Input_CUSTOM_GetKeyInt(int key)
{
    return KeyFromCode(key, kInputKeyHeld);
}
MonoBoolean Input_CUSTOM_GetKeyDownInt(int key)
{
    return KeyFromCode(key, kInputKeyDown);
}
MonoBoolean Input_CUSTOM_GetKeyUpInt(int key)
{
    return KeyFromCode(key, kInputKeyUp);
}
MonoBoolean Input_CUSTOM_GetKeyString(MonoString* name)
{
    return KeyFromName(name, kInputKeyHeld);
}
MonoBoolean Input_CUSTOM_GetKeyDownString(MonoString* name)
{
    return KeyFromName(name, kInputKeyDown);
}
MonoBoolean Input_CUSTOM_GetKeyUpString(MonoString* name)
{
    return KeyFromName(name, kInputKeyUp);
}
MonoBoolean Input_CUSTOM_GetMouseButton(int button)
{
    return MouseButton(button, kInputKeyHeld);
}
MonoBoolean Input_CUSTOM_GetMouseButtonDown(int button)
{
    return MouseButton(button, kInputKeyDown);
}
MonoBoolean Input_CUSTOM_GetMouseButtonUp(int button)
{
    return MouseButton(button, kInputKeyUp);
}
float Input_CUSTOM_GetAxis(MonoString* name)
{
    InputManager* input = BindingInputManager();
    return input != nullptr ? input->GetAxis(InputName(name)) : 0.0f;
}
float Input_CUSTOM_GetAxisRaw(MonoString* name)
{
    InputManager* input = BindingInputManager();
    return input != nullptr ? input->GetAxisRaw(InputName(name)) : 0.0f;
}
MonoBoolean Input_CUSTOM_GetButton(MonoString* name)
{
    InputManager* input = BindingInputManager();
    return input != nullptr && input->GetButton(InputName(name)) ? 1 : 0;
}
MonoBoolean Input_CUSTOM_GetButtonDown(MonoString* name)
{
    InputManager* input = BindingInputManager();
    return input != nullptr && input->GetButtonDown(InputName(name)) ? 1 : 0;
}
MonoBoolean Input_CUSTOM_GetButtonUp(MonoString* name)
{
    InputManager* input = BindingInputManager();
    return input != nullptr && input->GetButtonUp(InputName(name)) ? 1 : 0;
}
MonoBoolean Input_Get_Custom_PropAnyKey()
{
    InputManager* input = BindingInputManager();
    return input != nullptr && input->GetAnyKey() ? 1 : 0;
}
MonoBoolean Input_Get_Custom_PropAnyKeyDown()
{
    InputManager* input = BindingInputManager();
    return input != nullptr && input->GetAnyKeyThisFrame() ? 1 : 0;
}
void Input_CUSTOM_ResetInputAxes()
{
    ResetInput();
}
MonoArray* Input_CUSTOM_GetJoystickNames()
{
    std::vector<std::string> names;
    GetJoystickNames(names);
    std::vector<std::string> virtualNames;
    GetVirtualJoystickNames(virtualNames);
    names.insert(names.end(), virtualNames.begin(), virtualNames.end());
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoObject*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, (MonoObject*)scripting_string_new(names[i]));
    return array;
}

void Input_CUSTOM_INTERNAL_get_mousePosition(InputVector3* value)
{
    InputManager* input = BindingInputManager();
    *value = {input != nullptr ? input->GetMousePosition(0) : 0.0f, input != nullptr ? input->GetMousePosition(1) : 0.0f,
              0.0f};
}
void Input_CUSTOM_INTERNAL_get_mouseScrollDelta(InputVector2* value)
{
    InputManager* input = BindingInputManager();
    *value = {input != nullptr ? input->GetMouseDelta(2) : 0.0f, input != nullptr ? input->GetMouseDelta(3) : 0.0f};
}
MonoBoolean Input_Get_Custom_PropMousePresent()
{
    return GetMousePresent() ? 1 : 0;
}
MonoBoolean Input_Get_Custom_PropSimulateMouseWithTouches()
{
    InputManager* input = BindingInputManager();
    return input != nullptr && input->GetSimulateMouseWithTouches() ? 1 : 0;
}
void Input_Set_Custom_PropSimulateMouseWithTouches(MonoBoolean value)
{
    if (InputManager* input = BindingInputManager())
        input->SetSimulateMouseWithTouches(value != 0);
}
MonoString* Input_Get_Custom_PropInputString()
{
    InputManager* input = BindingInputManager();
    return scripting_string_new(input != nullptr ? input->GetInputString() : std::string());
}
MonoString* Input_Get_Custom_PropCompositionString()
{
    InputManager* input = BindingInputManager();
    return scripting_string_new(input != nullptr ? input->GetCompositionString() : std::string());
}
void Input_CUSTOM_INTERNAL_get_compositionCursorPos(InputVector2* value)
{
    InputManager* input = BindingInputManager();
    *value = {input != nullptr ? input->GetCompositionCursorPos(0) : 0.0f,
              input != nullptr ? input->GetCompositionCursorPos(1) : 0.0f};
}
void Input_CUSTOM_INTERNAL_set_compositionCursorPos(InputVector2* value)
{
    if (InputManager* input = BindingInputManager())
        input->SetCompositionCursorPos(value->x, value->y);
}
MonoBoolean Input_Get_Custom_PropEatKeyPressOnTextFieldFocus()
{
    InputManager* input = BindingInputManager();
    return input != nullptr && input->GetEatKeyPressOnTextFieldFocus() ? 1 : 0;
}
void Input_Set_Custom_PropEatKeyPressOnTextFieldFocus(MonoBoolean value)
{
    if (InputManager* input = BindingInputManager())
        input->SetEatKeyPressOnTextFieldFocus(value != 0);
}
int Input_Get_Custom_PropImeCompositionMode()
{
    InputManager* input = BindingInputManager();
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}
void Input_Set_Custom_PropImeCompositionMode(int mode)
{
    if (InputManager* input = BindingInputManager())
        input->SetIMECompositionMode(mode);
}
MonoBoolean Input_Get_Custom_PropImeIsSelected()
{
    InputManager* input = BindingInputManager();
    return input != nullptr && input->GetIMEIsSelected() ? 1 : 0;
}

int Input_Get_Custom_PropTouchCount()
{
    return GetTouchCount();
}
void Input_CUSTOM_INTERNAL_CALL_GetTouch(int index, Touch* value)
{
    if (index < 0 || index >= GetTouchCount())
        Scripting::RaiseArgumentException("Index out of bounds.");
    Touch touch;
    if (!GetTouch((unsigned)index, touch))
        Scripting::RaiseMonoException("Internal error.");
    memcpy(value, &touch, sizeof(Touch));
}
MonoBoolean Input_Get_Custom_PropTouchSupported()
{
    return IsTouchSupported() ? 1 : 0;
}
MonoBoolean Input_Get_Custom_PropTouchPressureSupported()
{
    return IsTouchPressureSupported() ? 1 : 0;
}
MonoBoolean Input_Get_Custom_PropStylusTouchSupported()
{
    return IsStylusTouchSupported() ? 1 : 0;
}
MonoBoolean Input_Get_Custom_PropMultiTouchEnabled()
{
    return IsMultiTouchEnabled() ? 1 : 0;
}
void Input_Set_Custom_PropMultiTouchEnabled(MonoBoolean value)
{
    SetMultiTouchEnabled(value != 0);
}
void Input_CUSTOM_INTERNAL_get_acceleration(InputVector3* value)
{
    *value = ToInputVector3(GetAcceleration());
}
int Input_Get_Custom_PropAccelerationEventCount()
{
    return GetAccelerationCount();
}
void Input_CUSTOM_INTERNAL_CALL_GetAccelerationEvent(int index, Acceleration* value)
{
    if (index < 0 || index >= GetAccelerationCount())
        Scripting::RaiseArgumentException("Index out of bounds.");
    GetAcceleration((unsigned)index, *value);
}
MonoBoolean Input_Get_Custom_PropCompensateSensors()
{
    return IsCompensatingSensors() ? 1 : 0;
}
void Input_Set_Custom_PropCompensateSensors(MonoBoolean value)
{
    SetCompensatingSensors(value != 0);
}
MonoBoolean Input_Get_Custom_PropIsGyroAvailable()
{
    return IsGyroAvailable() ? 1 : 0;
}
int Input_CUSTOM_mainGyroIndex_Internal()
{
    return GetGyro();
}
int Input_Get_Custom_PropDeviceOrientation()
{
    return GetOrientation();
}
MonoBoolean Input_Get_Custom_PropBackButtonLeavesApp()
{
    return GetBackButtonLeavesApp() ? 1 : 0;
}
void Input_Set_Custom_PropBackButtonLeavesApp(MonoBoolean value)
{
    SetBackButtonLeavesApp(value != 0);
}

void Gyroscope_CUSTOM_INTERNAL_CALL_rotationRate_Internal(int index, InputVector3* value)
{
    *value = ToInputVector3(GetGyroRotationRate(index));
}
void Gyroscope_CUSTOM_INTERNAL_CALL_rotationRateUnbiased_Internal(int index, InputVector3* value)
{
    *value = ToInputVector3(GetGyroRotationRateUnbiased(index));
}
void Gyroscope_CUSTOM_INTERNAL_CALL_gravity_Internal(int index, InputVector3* value)
{
    *value = ToInputVector3(GetGravity(index));
}
void Gyroscope_CUSTOM_INTERNAL_CALL_userAcceleration_Internal(int index, InputVector3* value)
{
    *value = ToInputVector3(GetUserAcceleration(index));
}
void Gyroscope_CUSTOM_INTERNAL_CALL_attitude_Internal(int index, InputQuaternion* value)
{
    const TvQuaternion q = GetAttitude(index);
    *value = {q.x, q.y, q.z, q.w};
}
MonoBoolean Gyroscope_CUSTOM_getEnabled_Internal(int index)
{
    return IsGyroEnabled(index) ? 1 : 0;
}
void Gyroscope_CUSTOM_setEnabled_Internal(int index, MonoBoolean enabled)
{
    SetGyroEnabled(index, enabled != 0);
}
float Gyroscope_CUSTOM_getUpdateInterval_Internal(int index)
{
    return GetGyroUpdateInterval(index);
}
void Gyroscope_CUSTOM_setUpdateInterval_Internal(int index, float seconds)
{
    SetGyroUpdateInterval(index, seconds);
}

MonoBoolean LocationService_Get_Custom_PropIsEnabledByUser(MonoObject*)
{
    return LocationService::IsServiceEnabledByUser() ? 1 : 0;
}
int LocationService_Get_Custom_PropStatus(MonoObject*)
{
    return LocationService::GetLocationStatus();
}
LocationService::LocationInfo LocationService_Get_Custom_PropLastData(MonoObject*)
{
    if (LocationService::GetLocationStatus() != 2)
        printf_console("Location service updates are not enabled. Check LocationService.status before querying last "
                       "location.\n");
    return LocationService::GetLastLocation();
}
void LocationService_CUSTOM_Start(MonoObject*, float desiredAccuracyInMeters, float updateDistanceInMeters)
{
    LocationService::SetDesiredAccuracy(desiredAccuracyInMeters);
    LocationService::SetDistanceFilter(updateDistanceInMeters);
    LocationService::StartUpdatingLocation();
}
void LocationService_CUSTOM_Stop(MonoObject*)
{
    LocationService::StopUpdatingLocation();
}

float Compass_Get_Custom_PropMagneticHeading(MonoObject*)
{
    return LocationService::GetLastHeading().magneticHeading;
}
float Compass_Get_Custom_PropTrueHeading(MonoObject*)
{
    return LocationService::GetLastHeading().trueHeading;
}
float Compass_Get_Custom_PropHeadingAccuracy(MonoObject*)
{
    return LocationService::GetLastHeading().headingAccuracy;
}
void Compass_CUSTOM_INTERNAL_get_rawVector(MonoObject*, InputVector3* value)
{
    *value = ToInputVector3(LocationService::GetLastHeading().raw);
}
double Compass_Get_Custom_PropTimestamp(MonoObject*)
{
    return LocationService::GetLastHeading().timestamp;
}
MonoBoolean Compass_Get_Custom_PropEnabled(MonoObject*)
{
    return LocationService::IsHeadingUpdatesEnabled() ? 1 : 0;
}
void Compass_Set_Custom_PropEnabled(MonoObject*, MonoBoolean enabled)
{
    LocationService::SetHeadingUpdatesEnabled(enabled != 0);
}

const char* const s_InputBindingNames[] = {
    "OstraEngine.Gyroscope::INTERNAL_CALL_rotationRate_Internal",
    "OstraEngine.Gyroscope::INTERNAL_CALL_rotationRateUnbiased_Internal",
    "OstraEngine.Gyroscope::INTERNAL_CALL_gravity_Internal",
    "OstraEngine.Gyroscope::INTERNAL_CALL_userAcceleration_Internal",
    "OstraEngine.Gyroscope::INTERNAL_CALL_attitude_Internal",
    "OstraEngine.Gyroscope::getEnabled_Internal",
    "OstraEngine.Gyroscope::setEnabled_Internal",
    "OstraEngine.Gyroscope::getUpdateInterval_Internal",
    "OstraEngine.Gyroscope::setUpdateInterval_Internal",
    "OstraEngine.LocationService::get_isEnabledByUser",
    "OstraEngine.LocationService::get_status",
    "OstraEngine.LocationService::get_lastData",
    "OstraEngine.LocationService::Start",
    "OstraEngine.LocationService::Stop",
    "OstraEngine.Compass::get_magneticHeading",
    "OstraEngine.Compass::get_trueHeading",
    "OstraEngine.Compass::get_headingAccuracy",
    "OstraEngine.Compass::INTERNAL_get_rawVector",
    "OstraEngine.Compass::get_timestamp",
    "OstraEngine.Compass::get_enabled",
    "OstraEngine.Compass::set_enabled",
    "OstraEngine.Input::GetKeyInt",
    "OstraEngine.Input::GetKeyString",
    "OstraEngine.Input::GetKeyUpInt",
    "OstraEngine.Input::GetKeyUpString",
    "OstraEngine.Input::GetKeyDownInt",
    "OstraEngine.Input::GetKeyDownString",
    "OstraEngine.Input::GetAxis",
    "OstraEngine.Input::GetAxisRaw",
    "OstraEngine.Input::GetButton",
    "OstraEngine.Input::GetButtonDown",
    "OstraEngine.Input::GetButtonUp",
    "OstraEngine.Input::GetMouseButton",
    "OstraEngine.Input::GetMouseButtonDown",
    "OstraEngine.Input::GetMouseButtonUp",
    "OstraEngine.Input::ResetInputAxes",
    "OstraEngine.Input::GetJoystickNames",
    "OstraEngine.Input::get_anyKey",
    "OstraEngine.Input::get_anyKeyDown",
    "OstraEngine.Input::INTERNAL_get_mousePosition",
    "OstraEngine.Input::INTERNAL_get_mouseScrollDelta",
    "OstraEngine.Input::get_mousePresent",
    "OstraEngine.Input::get_simulateMouseWithTouches",
    "OstraEngine.Input::set_simulateMouseWithTouches",
    "OstraEngine.Input::get_inputString",
    "OstraEngine.Input::get_compositionString",
    "OstraEngine.Input::INTERNAL_get_compositionCursorPos",
    "OstraEngine.Input::INTERNAL_set_compositionCursorPos",
    "OstraEngine.Input::get_eatKeyPressOnTextFieldFocus",
    "OstraEngine.Input::set_eatKeyPressOnTextFieldFocus",
    "OstraEngine.Input::get_imeCompositionMode",
    "OstraEngine.Input::set_imeCompositionMode",
    "OstraEngine.Input::get_imeIsSelected",
    "OstraEngine.Input::get_touchCount",
    "OstraEngine.Input::INTERNAL_CALL_GetTouch",
    "OstraEngine.Input::get_touchSupported",
    "OstraEngine.Input::get_touchPressureSupported",
    "OstraEngine.Input::get_stylusTouchSupported",
    "OstraEngine.Input::get_multiTouchEnabled",
    "OstraEngine.Input::set_multiTouchEnabled",
    "OstraEngine.Input::INTERNAL_get_acceleration",
    "OstraEngine.Input::get_accelerationEventCount",
    "OstraEngine.Input::INTERNAL_CALL_GetAccelerationEvent",
    "OstraEngine.Input::get_compensateSensors",
    "OstraEngine.Input::set_compensateSensors",
    "OstraEngine.Input::get_isGyroAvailable",
    "OstraEngine.Input::mainGyroIndex_Internal",
    "OstraEngine.Input::get_deviceOrientation",
    "OstraEngine.Input::get_backButtonLeavesApp",
    "OstraEngine.Input::set_backButtonLeavesApp",
    nullptr,
};
const void* const s_InputBindingFunctions[] = {
    (const void*)&Gyroscope_CUSTOM_INTERNAL_CALL_rotationRate_Internal,
    (const void*)&Gyroscope_CUSTOM_INTERNAL_CALL_rotationRateUnbiased_Internal,
    (const void*)&Gyroscope_CUSTOM_INTERNAL_CALL_gravity_Internal,
    (const void*)&Gyroscope_CUSTOM_INTERNAL_CALL_userAcceleration_Internal,
    (const void*)&Gyroscope_CUSTOM_INTERNAL_CALL_attitude_Internal,
    (const void*)&Gyroscope_CUSTOM_getEnabled_Internal,
    (const void*)&Gyroscope_CUSTOM_setEnabled_Internal,
    (const void*)&Gyroscope_CUSTOM_getUpdateInterval_Internal,
    (const void*)&Gyroscope_CUSTOM_setUpdateInterval_Internal,
    (const void*)&LocationService_Get_Custom_PropIsEnabledByUser,
    (const void*)&LocationService_Get_Custom_PropStatus,
    (const void*)&LocationService_Get_Custom_PropLastData,
    (const void*)&LocationService_CUSTOM_Start,
    (const void*)&LocationService_CUSTOM_Stop,
    (const void*)&Compass_Get_Custom_PropMagneticHeading,
    (const void*)&Compass_Get_Custom_PropTrueHeading,
    (const void*)&Compass_Get_Custom_PropHeadingAccuracy,
    (const void*)&Compass_CUSTOM_INTERNAL_get_rawVector,
    (const void*)&Compass_Get_Custom_PropTimestamp,
    (const void*)&Compass_Get_Custom_PropEnabled,
    (const void*)&Compass_Set_Custom_PropEnabled,
    (const void*)&Input_CUSTOM_GetKeyInt,
    (const void*)&Input_CUSTOM_GetKeyString,
    (const void*)&Input_CUSTOM_GetKeyUpInt,
    (const void*)&Input_CUSTOM_GetKeyUpString,
    (const void*)&Input_CUSTOM_GetKeyDownInt,
    (const void*)&Input_CUSTOM_GetKeyDownString,
    (const void*)&Input_CUSTOM_GetAxis,
    (const void*)&Input_CUSTOM_GetAxisRaw,
    (const void*)&Input_CUSTOM_GetButton,
    (const void*)&Input_CUSTOM_GetButtonDown,
    (const void*)&Input_CUSTOM_GetButtonUp,
    (const void*)&Input_CUSTOM_GetMouseButton,
    (const void*)&Input_CUSTOM_GetMouseButtonDown,
    (const void*)&Input_CUSTOM_GetMouseButtonUp,
    (const void*)&Input_CUSTOM_ResetInputAxes,
    (const void*)&Input_CUSTOM_GetJoystickNames,
    (const void*)&Input_Get_Custom_PropAnyKey,
    (const void*)&Input_Get_Custom_PropAnyKeyDown,
    (const void*)&Input_CUSTOM_INTERNAL_get_mousePosition,
    (const void*)&Input_CUSTOM_INTERNAL_get_mouseScrollDelta,
    (const void*)&Input_Get_Custom_PropMousePresent,
    (const void*)&Input_Get_Custom_PropSimulateMouseWithTouches,
    (const void*)&Input_Set_Custom_PropSimulateMouseWithTouches,
    (const void*)&Input_Get_Custom_PropInputString,
    (const void*)&Input_Get_Custom_PropCompositionString,
    (const void*)&Input_CUSTOM_INTERNAL_get_compositionCursorPos,
    (const void*)&Input_CUSTOM_INTERNAL_set_compositionCursorPos,
    (const void*)&Input_Get_Custom_PropEatKeyPressOnTextFieldFocus,
    (const void*)&Input_Set_Custom_PropEatKeyPressOnTextFieldFocus,
    (const void*)&Input_Get_Custom_PropImeCompositionMode,
    (const void*)&Input_Set_Custom_PropImeCompositionMode,
    (const void*)&Input_Get_Custom_PropImeIsSelected,
    (const void*)&Input_Get_Custom_PropTouchCount,
    (const void*)&Input_CUSTOM_INTERNAL_CALL_GetTouch,
    (const void*)&Input_Get_Custom_PropTouchSupported,
    (const void*)&Input_Get_Custom_PropTouchPressureSupported,
    (const void*)&Input_Get_Custom_PropStylusTouchSupported,
    (const void*)&Input_Get_Custom_PropMultiTouchEnabled,
    (const void*)&Input_Set_Custom_PropMultiTouchEnabled,
    (const void*)&Input_CUSTOM_INTERNAL_get_acceleration,
    (const void*)&Input_Get_Custom_PropAccelerationEventCount,
    (const void*)&Input_CUSTOM_INTERNAL_CALL_GetAccelerationEvent,
    (const void*)&Input_Get_Custom_PropCompensateSensors,
    (const void*)&Input_Set_Custom_PropCompensateSensors,
    (const void*)&Input_Get_Custom_PropIsGyroAvailable,
    (const void*)&Input_CUSTOM_mainGyroIndex_Internal,
    (const void*)&Input_Get_Custom_PropDeviceOrientation,
    (const void*)&Input_Get_Custom_PropBackButtonLeavesApp,
    (const void*)&Input_Set_Custom_PropBackButtonLeavesApp,
    nullptr,
};
} // namespace

void ExportPlayerInputBindings()
{
    RegisterBindingTable(s_InputBindingNames, s_InputBindingFunctions);
}
