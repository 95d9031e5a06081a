#include "ShaderTestSupport.h"

namespace
{
// The player's start-up table runs once per test process, as Game_Main runs it.
class EngineStartup : public ::testing::Environment
{
public:
    void SetUp() override { RegisterRuntimeInitializeAndCleanup::ExecuteInitializations(); }
    void TearDown() override { RegisterRuntimeInitializeAndCleanup::ExecuteCleanup(); }
};
::testing::Environment* const s_EngineStartup = ::testing::AddGlobalTestEnvironment(new EngineStartup());
} // namespace
