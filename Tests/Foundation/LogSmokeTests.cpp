#include <gtest/gtest.h>
#include "Runtime/Foundation/Utilities/Log.h"

TEST(LogSmoke, PlainMessagePrintsTextAndNewline)
{
    testing::internal::CaptureStdout();
    DebugStringToFile("msg", 0, "", 93, kLogModeLog);
    EXPECT_EQ("msg\n", testing::internal::GetCapturedStdout());
}
