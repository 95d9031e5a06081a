#pragma once
// Test doubles for the player's owner tables whose owners are not in the tree yet (the graphics
// device, the settings and time managers, the scripting runtime), and a capture of console lines.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"

namespace PlayerTest
{
// What happened, in order: slot numbers of the player-loop table, and device events below.
enum
{
    kEventPresent = 100,
    kEventBeginFrame = 101,
    kEventEndFrame = 102,
    kEventClear = 103
};

inline std::vector<int>& Events()
{
    static std::vector<int> events;
    return events;
}

class RecordingDevice : public PlayerGfxDevice
{
public:
    PresentMode presentMode = kPresentAfterDraw;
    bool valid = true;
    bool recoverable = true;
    bool insideFrame = false;
    int presents = 0;
    int destroyed = 0;

    bool IsInsideFrame() const override { return insideFrame; }
    void BeginFrame() override
    {
        insideFrame = true;
        Events().push_back(kEventBeginFrame);
    }
    void EndFrame() override
    {
        insideFrame = false;
        Events().push_back(kEventEndFrame);
    }
    bool IsValidState() override { return valid; }
    bool HandleInvalidState() override
    {
        if (recoverable)
            valid = true;
        return recoverable;
    }
    void Clear(int, const float*, float, int) override { Events().push_back(kEventClear); }
    void PresentFrame() override
    {
        ++presents;
        Events().push_back(kEventPresent);
    }
    PresentMode GetPresentMode() override { return presentMode; }
    void ResetFrameStats() override {}
    void SetInvertProjectionMatrix(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetSRGBWrite(bool) override {}
    void EndGeometryJobFrame() override {}
    void EndAsyncJobFrame() override {}
    bool IsPureThreaded() override { return false; }
    void SwapDynamicVBOBuffers() override {}
    void FinishRendering() override {}
    void InvalidateState() override {}
    int GetRenderer() override { return 0; }
    void* GetNativeGfxDevice() override { return this; }
    bool CaptureScreenshotToFile(const std::string&, int) override { return false; }
};

inline RecordingDevice*& CurrentDevice()
{
    static RecordingDevice* device = nullptr;
    return device;
}

inline PlayerGfxDevice* CreateDevice(int)
{
    return CurrentDevice();
}

inline void DestroyDevice()
{
    if (CurrentDevice() != nullptr)
        ++CurrentDevice()->destroyed;
}

// The managers' answers the tests steer.
struct ManagerState
{
    int fixedStepsPerFrame = 0;
    int fixedStepsLeft = 0;
    float timeScale = 1.0f;
    int vSyncCount = 0;
    int refreshRate = 60;
    bool buildSettings = true;
    bool playerSettings = true;
    bool showSplash = false;
    bool quitRequested = false;
    const char* firstScene = "";
    std::vector<bool> timePauses;
    // The time manager's syncs: how many, and the last one's target frame rate and vertical sync
    // (no container: runs of the whole player count every engine allocation).
    int timeSyncs = 0;
    float syncRate = 0.0f;
    bool syncVSync = false;
    bool inputManager = false;
    float mouse[2] = {0.0f, 0.0f};
};

inline ManagerState& Managers()
{
    static ManagerState state;
    return state;
}

inline PlayerManagerHooks MakeManagerHooks()
{
    PlayerManagerHooks hooks = {};
    hooks.timeUpdate = []() { Managers().fixedStepsLeft = Managers().fixedStepsPerFrame; };
    hooks.stepFixedTime = []() { return Managers().fixedStepsLeft-- > 0; };
    hooks.getTimeScale = []() { return Managers().timeScale; };
    hooks.qualityVSyncCount = []() { return Managers().vSyncCount; };
    hooks.getScreenRefreshRate = []() { return Managers().refreshRate; };
    hooks.buildSettingsExist = []() { return Managers().buildSettings; };
    hooks.playerSettingsExist = []() { return Managers().playerSettings; };
    hooks.showSplashScreen = []() { return Managers().showSplash; };
    hooks.setTimePause = [](bool paused) { Managers().timePauses.push_back(paused); };
    hooks.firstScenePath = []() { return Managers().firstScene; };
    hooks.timeSync = [](float rate, bool vSync) {
        ++Managers().timeSyncs;
        Managers().syncRate = rate;
        Managers().syncVSync = vSync;
    };
    hooks.getMousePosition = [](float& x, float& y) {
        x = Managers().mouse[0];
        y = Managers().mouse[1];
        return Managers().inputManager;
    };
    return hooks;
}

// Console lines (printf_console) while alive.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        Lines().clear();
        SetLogEntryHandler(&Receive);
    }
    ~ConsoleCapture() { SetLogEntryHandler(nullptr); }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    bool Has(const std::string& line) const
    {
        for (const std::string& l : Lines())
            if (l == line)
                return true;
        return false;
    }

private:
    static bool Receive(LogType, const char* format, va_list args)
    {
        char buffer[2048];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        Lines().push_back(buffer);
        return true;
    }
};

// Sets an environment variable for its lifetime (unless already set, when keepExisting) and puts the
// earlier value back: a later case in the process must see the environment it started with.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const char* name, const char* value, bool keepExisting) : m_Name(name)
    {
        const char* before = getenv(name);
        m_HadValue = before != nullptr;
        if (m_HadValue)
            m_Before = before;
        setenv(name, value, keepExisting ? 0 : 1);
    }
    ~ScopedEnvironmentVariable()
    {
        if (m_HadValue)
            setenv(m_Name.c_str(), m_Before.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string m_Name;
    std::string m_Before;
    bool m_HadValue = false;
};
} // namespace PlayerTest
