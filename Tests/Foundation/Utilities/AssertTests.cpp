#include <gtest/gtest.h>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/Assert.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"

namespace
{
// Outlives its last release, so a release too many reaches a live count.
class Kept : public RefCounted
{
protected:
    void DestroyWhenUnreferenced() override {}
};
}

TEST(AssertDeathTest, AFailedCheckLogsTheConditionAndTheMessageAndStops)
{
    EXPECT_DEATH(OstraAssertionFailed("count > 0", "a reason", "File.cpp", 12),
                 "Assertion failed: count > 0 \\(a reason\\) \\[File.cpp:12\\]");
    EXPECT_DEATH(OstraAssertionFailed("ready", nullptr, "Other.cpp", 3), "Assertion failed: ready \\[Other.cpp:3\\]");
}

// On in debug and sanitizer builds, off (and not evaluating its condition) in release builds.
TEST(AssertDeathTest, ChecksRunOnlyWhereTheyAreEnabled)
{
    int evaluated = 0;
    OSTRA_ASSERT(++evaluated > 0);
    OSTRA_ASSERT_MSG(++evaluated > 0, "never fails");
#if OSTRA_ASSERTIONS_ENABLED
    EXPECT_EQ(2, evaluated);
    EXPECT_DEATH(OSTRA_ASSERT(evaluated == 0), "Assertion failed: evaluated == 0");
    // An over-release is a programming error the count catches.
    EXPECT_DEATH(
        {
            static Kept object;
            object.Release();
            object.Release();
        },
        "released more often than retained");
    EXPECT_DEATH(
        {
            Mutex mutex;
            mutex.Unlock();
        },
        "mutex unlocked by a thread that does not hold it");
#else
    EXPECT_EQ(0, evaluated);
    OSTRA_ASSERT(evaluated == 1); // would fail; compiled out
#endif
}
