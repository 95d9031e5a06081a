#pragma once
// The gamepad bridge: opens up to three gamepads of the TV's gamepad client library, reads each
// on a thread of its own and hands the collected button and axis changes to the input manager
// once per frame on the main thread, as joystick buttons and axes. Connection changes reported by
// the library only request a rescan, which runs on the main thread at the next update.
#include <atomic>
#include <pthread.h>
#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"

class GamepadManager;
class GamepadDevice;
class GamepadCallback;

// Engine axis for each device axis, engine button for each device button.
extern const int kGamepadAxisMap[28];
extern const int kGamepadButtonMap[20];

class HTVGamepad
{
public:
    class GamepadThread
    {
    public:
        GamepadThread() {}
        virtual ~GamepadThread();
        void Init(GamepadManager* manager, int index);
        // Closes what is open, then opens and calibrates the device of this index, if any.
        void Scan();
        void Reset();
        void UpdateMainThread(int base);
        bool IsRunning() const { return m_Running.load(); }
        const std::string& GetName() const { return m_Name; }
        float TransformAxisValue(int deviceAxis, int raw) const;
        // The reader thread's work; public for the thread entry.
        void ThreadUpdate();

    private:
        void StoreEvent(int type, int number, int value);

        GamepadDevice* m_Device = nullptr;
        GamepadManager* m_Manager = nullptr;
        int m_Index = 0;
        unsigned char m_Buttons[20] = {};
        uint32_t m_ButtonDirty = 0;
        float m_Axes[28] = {};
        uint32_t m_AxisDirty = 0;
        std::string m_Name;
        float m_Scale[28];
        float m_Offset[28];
        Mutex m_Mutex;
        pthread_t m_Thread = pthread_t();
        std::atomic<bool> m_Running{false};
    };

    HTVGamepad();
    virtual ~HTVGamepad();

    void Update(int base);
    // From the library's thread (through the callback): rescan at the next update.
    void Scan() { m_ScanRequested.store(true); }
    void ResetAll();
    void GetJoystickNames(std::vector<std::string>& names) const;
    bool HasManager() const { return m_Manager != nullptr; }

private:
    GamepadManager* m_Manager = nullptr;
    GamepadCallback* m_Callback = nullptr;
    std::atomic<bool> m_ScanRequested{true};
    GamepadThread m_Threads[3];
};
