// Our stand-in for the TV's gamepad client library: up to three gamepads that the control API
// plugs in and feeds with events. ReadEvent waits for an event at most 20 ms, as the TV's library
// bounds its own wait, so that a reader can always be stopped.
#include "Platform/TvService/GamepadClient.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
const int kStandInDevices = 3;
const int kStandInAxes = 28;

struct AxisRange
{
    int min = -32768, max = 32767, status = 0;
};

struct DeviceState
{
    bool connected = false;
    bool open = false;
    bool readFailing = false;
    int readCalls = 0;
    char name[256] = {};
    AxisRange ranges[kStandInAxes];
    std::deque<GamepadEvent> events;
};

struct LibraryState
{
    std::mutex lock;
    std::condition_variable eventArrived;
    DeviceState devices[kStandInDevices];
    gamepad::CGamepadCallback* callback = nullptr;
    int callbacks = 0;
};

LibraryState& Library()
{
    static LibraryState state;
    return state;
}

bool ValidIndex(int index)
{
    return index >= 0 && index < kStandInDevices;
}

class StandInDevice : public GamepadDevice
{
public:
    explicit StandInDevice(int index) : m_Index(index) {}
    void Reserved0() override {}
    void Reserved1() override {}
    int GetId() override { return 100 + m_Index; }
    int ReadEvent(GamepadEvent* event) override
    {
        LibraryState& library = Library();
        std::unique_lock<std::mutex> guard(library.lock);
        DeviceState& device = library.devices[m_Index];
        ++device.readCalls;
        if (device.readFailing)
            return -1;
        library.eventArrived.wait_for(guard, std::chrono::milliseconds(20),
                                      [&device] { return !device.events.empty() || !device.connected; });
        if (device.events.empty())
            return -1;
        *event = device.events.front();
        device.events.pop_front();
        return 0;
    }
    void Reserved4() override {}
    void Reserved5() override {}
    void Reserved6() override {}
    int GetAxisRange(int axis, int* min, int* max) override
    {
        if (axis < 0 || axis >= kStandInAxes)
            return -1;
        std::lock_guard<std::mutex> guard(Library().lock);
        const AxisRange& range = Library().devices[m_Index].ranges[axis];
        *min = range.min;
        *max = range.max;
        return range.status;
    }

private:
    int m_Index;
};

StandInDevice gDevices[kStandInDevices] = {StandInDevice(0), StandInDevice(1), StandInDevice(2)};

class StandInManager : public GamepadManager
{
public:
    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    int GetDeviceInfo(GamepadDeviceInfo* info, unsigned char* out, int index) override
    {
        std::lock_guard<std::mutex> guard(Library().lock);
        if (!ValidIndex(index) || !Library().devices[index].connected || info == nullptr)
            return -1;
        std::memset(info, 0, sizeof(*info));
        // The device index rides in the reserved part, where OpenDevice finds it again.
        info->reserved[0] = (unsigned char)index;
        std::memcpy(info->name, Library().devices[index].name, sizeof(info->name));
        if (out != nullptr)
            *out = 1;
        return 0;
    }
    void RegisterCallback(gamepad::CGamepadCallback* callback) override
    {
        std::lock_guard<std::mutex> guard(Library().lock);
        Library().callback = callback;
        ++Library().callbacks;
    }
    void UnregisterCallback(gamepad::CGamepadCallback* callback) override
    {
        std::lock_guard<std::mutex> guard(Library().lock);
        if (Library().callback == callback)
        {
            Library().callback = nullptr;
            --Library().callbacks;
        }
    }
    GamepadDevice* OpenDevice(GamepadDeviceInfo* info) override
    {
        if (info == nullptr || !ValidIndex(info->reserved[0]))
            return nullptr;
        std::lock_guard<std::mutex> guard(Library().lock);
        DeviceState& device = Library().devices[info->reserved[0]];
        if (!device.connected)
            return nullptr;
        device.open = true;
        return &gDevices[info->reserved[0]];
    }
    void Reserved7() override {}
    void CloseDevice(int id) override
    {
        const int index = id - 100;
        if (!ValidIndex(index))
            return;
        std::lock_guard<std::mutex> guard(Library().lock);
        Library().devices[index].open = false;
    }
};

StandInManager gManager;
int gCreated = 0;

// Connection changes reach the client from a thread of the library, as on the TV.
void NotifyConnectionChange()
{
    std::thread([] {
        gamepad::CGamepadCallback* callback;
        {
            std::lock_guard<std::mutex> guard(Library().lock);
            callback = Library().callback;
        }
        if (callback != nullptr)
            callback->t_OnCallback(1, nullptr, nullptr, nullptr);
    }).join();
}
} // namespace

extern "C" {
GAMEPAD_CLIENT_EXPORT void* Gamepad_Create()
{
    ++gCreated;
    return &gManager;
}

GAMEPAD_CLIENT_EXPORT int Gamepad_Destroy()
{
    if (gCreated > 0)
        --gCreated;
    return 0;
}

GAMEPAD_CLIENT_EXPORT void* Gamepad_GetManager()
{
    return gCreated > 0 ? &gManager : nullptr;
}

void GamepadStandIn_Connect(int index, const char* name, int axisMin, int axisMax)
{
    if (!ValidIndex(index))
        return;
    {
        std::lock_guard<std::mutex> guard(Library().lock);
        DeviceState& device = Library().devices[index];
        device.connected = true;
        std::strncpy(device.name, name != nullptr ? name : "", sizeof(device.name) - 1);
        for (AxisRange& range : device.ranges)
        {
            range.min = axisMin;
            range.max = axisMax;
            range.status = 0;
        }
    }
    NotifyConnectionChange();
}

void GamepadStandIn_Disconnect(int index)
{
    if (!ValidIndex(index))
        return;
    {
        std::lock_guard<std::mutex> guard(Library().lock);
        Library().devices[index].connected = false;
        Library().devices[index].events.clear();
    }
    Library().eventArrived.notify_all();
    NotifyConnectionChange();
}

void GamepadStandIn_SetAxisRange(int index, int axis, int min, int max, int status)
{
    if (!ValidIndex(index) || axis < 0 || axis >= kStandInAxes)
        return;
    std::lock_guard<std::mutex> guard(Library().lock);
    AxisRange& range = Library().devices[index].ranges[axis];
    range.min = min;
    range.max = max;
    range.status = status;
}

int GamepadStandIn_PushEvent(int index, int type, int number, int value)
{
    if (!ValidIndex(index))
        return 0;
    {
        std::lock_guard<std::mutex> guard(Library().lock);
        DeviceState& device = Library().devices[index];
        if (!device.connected)
            return 0;
        GamepadEvent event = {0, type, number, value};
        device.events.push_back(event);
    }
    Library().eventArrived.notify_all();
    return 1;
}

void GamepadStandIn_SetReadFailing(int index, int failing)
{
    if (!ValidIndex(index))
        return;
    std::lock_guard<std::mutex> guard(Library().lock);
    Library().devices[index].readFailing = failing != 0;
}

int GamepadStandIn_GetReadCalls(int index)
{
    if (!ValidIndex(index))
        return 0;
    std::lock_guard<std::mutex> guard(Library().lock);
    return Library().devices[index].readCalls;
}

int GamepadStandIn_GetOpenDevices()
{
    std::lock_guard<std::mutex> guard(Library().lock);
    int open = 0;
    for (const DeviceState& device : Library().devices)
        open += device.open ? 1 : 0;
    return open;
}

int GamepadStandIn_GetCallbackCount()
{
    std::lock_guard<std::mutex> guard(Library().lock);
    return Library().callbacks;
}

void GamepadStandIn_Reset()
{
    {
        std::lock_guard<std::mutex> guard(Library().lock);
        for (DeviceState& device : Library().devices)
            device = DeviceState();
    }
    Library().eventArrived.notify_all();
}
}
