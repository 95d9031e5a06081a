#pragma once
// The fixture of the in-process graphics binding tests (the world of GraphicsBindingWorld.h), calls
// of the suite's C# checks, and the logged messages a check must leave. The world starts once per
// process (the runtime cannot start twice); each case gets a device of its own and leaves no object.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Mono/BindingTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "ScriptBindings/GraphicsBindingWorld.h"

namespace GraphicsBindingTestSupport
{
using GraphicsBindingWorld::NewTestRenderer;

// The classes the rows of every case reach, registered once, before the world's one start
// initializes the classes.
inline void RegisterWorldClasses()
{
    static const bool registered = [] {
        RegisterClass_Camera();
        RegisterClass_GraphicsSettings();
        RegisterClass_Light();
        LightManager::InitializeClass();
        RegisterClass_MeshRenderer();
        RegisterClass_SkinnedMeshRenderer();
        RegisterClass_LODGroup();
        if (GetLODGroupManagerPtr() == nullptr)
            InitializeLODGroupManager();
        return true;
    }();
    (void)registered;
}

// Over a recording device, or a device of the case's own that records as it does.
template<class Device>
class GraphicsBindingTestOn : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterWorldClasses();
        testing::internal::CaptureStdout();
        const bool started = GraphicsBindingWorld::Start(m_Device);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started);
    }
    void TearDown() override { GraphicsBindingWorld::Finish(); }

    // A static method of the suite's game assembly that reports what it saw.
    static std::string Check(const char* className, const char* method, void** arguments = nullptr, int count = 0)
    {
        return BindingTest::RunCheck("GraphicsChecks", className, method, arguments, count);
    }

    Device m_Device;
};
typedef GraphicsBindingTestOn<RecordingGfxDevice> GraphicsBindingTest;

// Each message logged exactly as often as given.
inline void ExpectLogged(const BindingTest::ModeLogCapture& log, const std::vector<std::pair<const char*, size_t>>& messages)
{
    for (const std::pair<const char*, size_t>& message : messages)
        EXPECT_EQ(message.second, log.Count(message.first)) << message.first;
}
} // namespace GraphicsBindingTestSupport
