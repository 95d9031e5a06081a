#include "Runtime/Player/Input/TvGamepad.h"

#include <time.h>

#include <cmath>
#include <cstdlib>

#include "Platform/TvService/GamepadClient.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/PlayerMain.h"

const int kGamepadAxisMap[28] = {0, 1, 2, 5, 4, 3, 16, 17, 8, 9, 10, 11, 12, 13, 14, 15, 6, 7, 18, 19,
                                 0, 0, 0, 0, 0, 0, 0, 0};
const int kGamepadButtonMap[20] = {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 8, 9, 6, 7, 14, 15, 16, 17, 18, 19};

class GamepadCallback : public gamepad::CGamepadCallback
{
public:
    explicit GamepadCallback(HTVGamepad* owner) : m_Owner(owner) {}
    void t_OnCallback(int, void*, void*, void*) override { m_Owner->Scan(); }

private:
    HTVGamepad* m_Owner;
};

namespace
{
void* GamepadReaderEntry(void* slot)
{
    static_cast<HTVGamepad::GamepadThread*>(slot)->ThreadUpdate();
    return nullptr;
}

// A reader whose ReadEvent fails at once would otherwise spin a core.
void GamepadReadBackOff()
{
    const timespec pause = {0, 5 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// One device slot

HTVGamepad::GamepadThread::~GamepadThread()
{
    Reset();
}

void HTVGamepad::GamepadThread::Init(GamepadManager* manager, int index)
{
    m_Manager = manager;
    m_Index = index;
    for (int a = 0; a < 28; ++a)
    {
        m_Scale[a] = 1;
        m_Offset[a] = 0;
    }
}

void HTVGamepad::GamepadThread::Scan()
{
    // The reader is stopped before the lock is taken: it may be waiting for the lock itself.
    Reset();
    Mutex::AutoLock lock(m_Mutex);
    m_ButtonDirty = 0;
    m_AxisDirty = 0;
    for (int a = 0; a < 28; ++a)
    {
        m_Scale[a] = 1;
        m_Offset[a] = 0;
    }
    GamepadDeviceInfo info;
    unsigned char flag = 0;
    if (m_Manager == nullptr || m_Manager->GetDeviceInfo(&info, &flag, m_Index) != 0)
        return;
    info.name[sizeof(info.name) - 1] = '\0';
    m_Name = info.name;
    m_Device = m_Manager->OpenDevice(&info);
    if (m_Device == nullptr)
        return; // nothing to read: the slot stays empty until the next scan
    for (int n = 0; n < 28; ++n)
    {
        int min = 0, max = 0;
        if (m_Device->GetAxisRange(n, &min, &max) != 0)
            continue;
        const int a = std::abs(min), b = std::abs(max);
        const int engineAxis = kGamepadAxisMap[n];
        // A range without width keeps the identity calibration rather than dividing by zero.
        if (a + b == 0)
        {
            m_Scale[engineAxis] = 1;
            m_Offset[engineAxis] = 0;
            continue;
        }
        m_Scale[engineAxis] = 2.0f / (float)(a + b);
        m_Offset[engineAxis] = (float)((b - a) / (a + b));
    }
    m_Running.store(true);
    if (pthread_create(&m_Thread, nullptr, &GamepadReaderEntry, this) != 0)
    {
        m_Running.store(false);
        if (m_Manager != nullptr)
            m_Manager->CloseDevice(m_Device->GetId());
        m_Device = nullptr;
    }
}

void HTVGamepad::GamepadThread::Reset()
{
    if (m_Device == nullptr)
        return;
    if (m_Running.exchange(false))
        pthread_join(m_Thread, nullptr);
    if (m_Manager != nullptr)
        m_Manager->CloseDevice(m_Device->GetId());
    m_Device = nullptr;
}

float HTVGamepad::GamepadThread::TransformAxisValue(int deviceAxis, int raw) const
{
    const int engineAxis = kGamepadAxisMap[deviceAxis];
    return m_Offset[engineAxis] + (float)raw * m_Scale[engineAxis];
}

void HTVGamepad::GamepadThread::ThreadUpdate()
{
    while (m_Running.load())
    {
        GamepadEvent event;
        if (m_Device->ReadEvent(&event) != 0)
        {
            GamepadReadBackOff();
            continue;
        }
        if (!m_Running.load())
            break;
        StoreEvent(event.type, event.number, event.value);
    }
}

void HTVGamepad::GamepadThread::StoreEvent(int type, int number, int value)
{
    Mutex::AutoLock lock(m_Mutex);
    if (type == 1)
    {
        if (number < 0 || number >= 20)
            return;
        const int button = kGamepadButtonMap[number];
        m_Buttons[button] = value != 0 ? 1 : 0;
        m_ButtonDirty |= 1u << button;
    }
    else
    {
        if (number < 0 || number >= 28)
            return;
        const int axis = kGamepadAxisMap[number];
        m_Axes[axis] = TransformAxisValue(number, value);
        m_AxisDirty |= 1u << axis;
    }
}

void HTVGamepad::GamepadThread::UpdateMainThread(int base)
{
    InputManager* input = GetInputManagerPtr();
    Mutex::AutoLock lock(m_Mutex);
    const int joystick = base + m_Index;
    for (int b = 0; b < 20; ++b)
    {
        if ((m_ButtonDirty & (1u << b)) == 0 || input == nullptr)
            continue;
        input->SetKeyState(kJoystickButton0 + 20 * joystick + b, m_Buttons[b] != 0);
        input->SetKeyState(kJoystickButton0 + b, m_Buttons[b] != 0);
    }
    m_ButtonDirty = 0;
    for (int a = 0; a < 28; ++a)
    {
        if ((m_AxisDirty & (1u << a)) == 0 || input == nullptr)
            continue;
        input->SetJoystickPosition(joystick, a, m_Axes[a]);
        input->SetJoystickPosition(0, a, m_Axes[a]);
    }
    m_AxisDirty = 0;
}

// ---------------------------------------------------------------------------------------------
// The bridge

HTVGamepad::HTVGamepad()
{
    if (PlayerGamepadCreate() == nullptr)
    {
        printf_console("Error initializing gamepad.\n");
        for (int i = 0; i < 3; ++i)
            m_Threads[i].Init(nullptr, i);
        return;
    }
    m_Manager = static_cast<GamepadManager*>(PlayerGamepadGetManager());
    for (int i = 0; i < 3; ++i)
        m_Threads[i].Init(m_Manager, i);
    if (m_Manager != nullptr)
    {
        m_Callback = new GamepadCallback(this);
        m_Manager->RegisterCallback(m_Callback);
    }
}

HTVGamepad::~HTVGamepad()
{
    if (m_Manager != nullptr)
    {
        m_Manager->UnregisterCallback(m_Callback);
        delete m_Callback;
        m_Callback = nullptr;
    }
    ResetAll();
    PlayerGamepadDestroy();
}

void HTVGamepad::Update(int base)
{
    if (m_ScanRequested.exchange(false))
        for (GamepadThread& slot : m_Threads)
            slot.Scan();
    for (GamepadThread& slot : m_Threads)
        if (slot.IsRunning())
            slot.UpdateMainThread(base);
}

void HTVGamepad::ResetAll()
{
    for (GamepadThread& slot : m_Threads)
        slot.Reset();
}

void HTVGamepad::GetJoystickNames(std::vector<std::string>& names) const
{
    for (const GamepadThread& slot : m_Threads)
        if (slot.IsRunning())
            names.push_back(slot.GetName());
}
