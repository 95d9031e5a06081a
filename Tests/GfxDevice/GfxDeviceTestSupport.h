#pragma once
// Shared pieces of the device suites: console capture, the property-name tables, and a recording
// device installed as the current device for one test.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"


namespace gfxtest
{
// Console text (printf_console) as it is printed.
struct ConsoleCapture
{
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool Handler(LogType, const char* format, va_list args)
    {
        char text[1024];
        vsnprintf(text, sizeof(text), format, args);
        Lines().push_back(text);
        return false;
    }
    ConsoleCapture()
    {
        Lines().clear();
        SetLogEntryHandler(&Handler);
    }
    ~ConsoleCapture() { SetLogEntryHandler(nullptr); }
    bool Contains(const std::string& part) const
    {
        for (const std::string& l : Lines())
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// Every call: a case before this one may have run the runtime's clean-up, which drops the tables
// (setting them up is a no-op while they stand).
inline void EnsurePropertyNames()
{
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
}

// The start-up the threading-mode cases share: realFactory's device behind the default client
// device, on four processors; each case then forces its mode and starts the device.
inline void InstallThreadedDeviceStartup(GfxRealDeviceFactory realFactory)
{
    SetGfxRealDeviceFactory(realFactory);
    SetGfxClientDeviceFactory(GetDefaultGfxClientDeviceFactory());
    GfxDeviceStartupInputs inputs;
    inputs.processorCount = 4;
    inputs.humanControlling = true;
    SetGfxDeviceStartupInputs(inputs);
}
// Destroys the device and puts the start-up choices back.
inline void ResetThreadedDeviceStartup()
{
    DestroyGfxDevice();
    SetGfxRealDeviceFactory(nullptr);
    g_ForcedGfxThreadingMode = 3;
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    SetGfxDeviceStartupInputs(GetDefaultGfxDeviceStartupInputs());
}

// A recording device as the current device, with capability flags restored afterwards.
class RecordingDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePropertyNames();
        m_SavedCaps = GetGraphicsCaps();
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Rebuilds the device so that flags read at construction take effect.
    void RecreateDevice(GfxBufferMode mode = 2, uint32_t vbBytes = 1048576, uint32_t ibBytes = 65536)
    {
        SetGfxDevice(nullptr);
        delete m_Device;
        m_Device = new RecordingGfxDevice(mode, vbBytes, ibBytes);
        SetGfxDevice(m_Device);
    }

    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
};
} // namespace gfxtest
