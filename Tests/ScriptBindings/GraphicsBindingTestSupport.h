#pragma once
// The fixture of the in-process graphics binding tests (the world of GraphicsBindingWorld.h), calls
// of the suite's C# checks, and the logged messages a check must leave. CTest runs every case in a
// process of its own (the runtime starts once per process).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Mono/BindingTestSupport.h"
#include "ScriptBindings/GraphicsBindingWorld.h"

namespace GraphicsBindingTestSupport
{
using GraphicsBindingWorld::NewTestRenderer;

class GraphicsBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        const bool started = GraphicsBindingWorld::Start(m_Device);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started);
    }

    // A static method of the suite's game assembly that reports what it saw.
    static std::string Check(const char* className, const char* method, void** arguments = nullptr, int count = 0)
    {
        return BindingTest::RunCheck("GraphicsChecks", className, method, arguments, count);
    }

    RecordingGfxDevice m_Device;
};

// Each message logged exactly as often as given.
inline void ExpectLogged(const BindingTest::ModeLogCapture& log, const std::vector<std::pair<const char*, size_t>>& messages)
{
    for (const std::pair<const char*, size_t>& message : messages)
        EXPECT_EQ(message.second, log.Count(message.first)) << message.first;
}
} // namespace GraphicsBindingTestSupport
