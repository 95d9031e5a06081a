#pragma once
// The TV's gamepad client library ("libVemClientGamepad.so") as the runtime reaches it: three C
// exports and the virtual tables of its manager, its devices and its connection callback. The
// runtime calls the entries by position, so the placeholders in between must stay where they are.
// On this machine our stand-in library (GamepadClientStandIn.cpp) provides them.
#include <pthread.h>

#define GAMEPAD_CLIENT_EXPORT __attribute__((visibility("default")))

// The device-information record GetDeviceInfo fills: the device name, NUL-terminated, at 256.
struct GamepadDeviceInfo
{
    unsigned char reserved[256];
    char name[256];
};

// One event read by ReadEvent.
struct GamepadEvent
{
    int unused;
    int type; // 1 = button, anything else = axis
    int number;
    int value; // button: non-zero = pressed; axis: the raw integer
};

class OCICallback
{
public:
    OCICallback() { pthread_mutex_init(&m_Mutex, nullptr); }
    virtual ~OCICallback() { pthread_mutex_destroy(&m_Mutex); }
    virtual void t_OnCallback(int event, void* a, void* b, void* c) = 0;

protected:
    pthread_mutex_t m_Mutex;
};

namespace gamepad
{
class CGamepadCallback : public OCICallback
{
};
} // namespace gamepad

class GamepadDevice
{
public:
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual int GetId() = 0;                                   // third entry
    virtual int ReadEvent(GamepadEvent* event) = 0;            // fourth; 0 = an event was read
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    virtual void Reserved6() = 0;
    virtual int GetAxisRange(int axis, int* min, int* max) = 0; // eighth; 0 = success

protected:
    ~GamepadDevice() {}
};

class GamepadManager
{
public:
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual int GetDeviceInfo(GamepadDeviceInfo* info, unsigned char* out, int index) = 0; // fourth; 0 = success
    virtual void RegisterCallback(gamepad::CGamepadCallback* callback) = 0;                // fifth
    virtual void UnregisterCallback(gamepad::CGamepadCallback* callback) = 0;              // sixth
    virtual GamepadDevice* OpenDevice(GamepadDeviceInfo* info) = 0;                         // seventh
    virtual void Reserved7() = 0;
    virtual void CloseDevice(int id) = 0;                                                   // ninth

protected:
    ~GamepadManager() {}
};

// The stand-in's control API: what the viewer does with gamepads, for hosts and tests.
extern "C" {
// Plugs a gamepad in at a device index (0 to 2) and reports the change through the callback
// from a library thread. Axis ranges: every axis gets [axisMin, axisMax].
GAMEPAD_CLIENT_EXPORT void GamepadStandIn_Connect(int index, const char* name, int axisMin, int axisMax);
GAMEPAD_CLIENT_EXPORT void GamepadStandIn_Disconnect(int index);
// One axis's range and whether reading it succeeds.
GAMEPAD_CLIENT_EXPORT void GamepadStandIn_SetAxisRange(int index, int axis, int min, int max, int status);
// Queues an event for the device's ReadEvent; 0 when no device is plugged in there.
GAMEPAD_CLIENT_EXPORT int GamepadStandIn_PushEvent(int index, int type, int number, int value);
// While set, ReadEvent fails at once without waiting.
GAMEPAD_CLIENT_EXPORT void GamepadStandIn_SetReadFailing(int index, int failing);
GAMEPAD_CLIENT_EXPORT int GamepadStandIn_GetReadCalls(int index);
GAMEPAD_CLIENT_EXPORT int GamepadStandIn_GetOpenDevices();
GAMEPAD_CLIENT_EXPORT int GamepadStandIn_GetCallbackCount(); // registered callbacks
GAMEPAD_CLIENT_EXPORT void GamepadStandIn_Reset();
}
