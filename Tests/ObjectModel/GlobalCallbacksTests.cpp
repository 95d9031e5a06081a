/*
 * Checks the order in which registered callbacks run, what happens when the list changes during a
 * pass, and the limit on its size. The callbacks are plain functions that append their name to the
 * shared g_Calls, so a test compares the recorded sequence with the expected one. Further tests
 * cover arguments, the process-wide GlobalCallbacks and the player loop slots. As the last two are
 * shared, tests that change them put them back.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Calls;

void A() { g_Calls.push_back("A"); }
void B() { g_Calls.push_back("B"); }
void C() { g_Calls.push_back("C"); }
// Expects userData to be a zero-terminated string and records it in place of a fixed name.
void WithData(const void* userData) { g_Calls.push_back(static_cast<const char*>(userData)); }

// Lets a callback reach the array that is invoking it, which the tests of changes during a pass
// need.
CallbackArray* g_Array = nullptr;
void RemoveA()
{
    g_Calls.push_back("RemoveA");
    g_Array->Unregister(A);
}
void AddC()
{
    g_Calls.push_back("AddC");
    g_Array->Register(C);
}

class CallbackArrayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The array is new for each test but the record is global, so it must be emptied here.
        g_Calls.clear();
        g_Array = &m_Array;
    }
    CallbackArray m_Array;
};

TEST_F(CallbackArrayTest, DuplicatesRunTwiceAndUnregisterRemovesFirst)
{
    m_Array.Register(A);
    m_Array.Register(B);
    m_Array.Register(A);
    m_Array.Register(WithData, "data");
    m_Array.Invoke();
    EXPECT_EQ((std::vector<std::string>{"A", "B", "A", "data"}), g_Calls);

    g_Calls.clear();
    // Only the first of the two A entries goes: A, B, A, data becomes B, A, data.
    m_Array.Unregister(A);
    m_Array.Unregister(C); // absent: nothing
    m_Array.Invoke();
    EXPECT_EQ((std::vector<std::string>{"B", "A", "data"}), g_Calls);

    g_Calls.clear();
    m_Array.Unregister(WithData, "data");
    m_Array.Clear();
    m_Array.Invoke();
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(CallbackArrayTest, ChangesDuringInvokeAreSeenInTheSamePass)
{
    // Added during the pass: called in that pass.
    m_Array.Register(AddC);
    m_Array.Invoke();
    // C was appended while AddC ran and still got its turn, so the pass looks at the current
    // length and not at the length it began with.
    EXPECT_EQ((std::vector<std::string>{"AddC", "C"}), g_Calls);

    // Removing an earlier entry moves the rest down, so the entry right after is skipped.
    m_Array.Clear();
    g_Calls.clear();
    m_Array.Register(A);
    m_Array.Register(RemoveA);
    m_Array.Register(B);
    m_Array.Register(C);
    m_Array.Invoke();
    // RemoveA runs at index 1 and deletes index 0. B moves from 2 to 1 and C from 3 to 2, so the
    // pass continues at 2 with C and never calls B.
    EXPECT_EQ((std::vector<std::string>{"A", "RemoveA", "C"}), g_Calls);
}

// Fills the array to kMaxCallback with B as the last entry, then tries one more.
TEST_F(CallbackArrayTest, SixtyFifthRegistrationIsLoggedAndNeverCalled)
{
    for (int i = 0; i < kMaxCallback - 1; ++i)
        m_Array.Register(A);
    m_Array.Register(B);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_Array.Register(C));
    // The expected text contains the line number logged with the entry, so a shift of that logging
    // call changes it and this string has to follow.
    EXPECT_EQ("Callback registration failed. Increase kMaxCallback.\n \n(Filename:  Line: 93)\n\n",
              testing::internal::GetCapturedStdout());
    m_Array.Invoke();
    EXPECT_EQ((size_t)kMaxCallback, g_Calls.size());
    // B being last shows that the refused C did not overwrite the final entry.
    EXPECT_EQ("B", g_Calls.back());
}

int g_Sum = 0;
// The weights reveal the argument order: 1, 2, 3 gives 100 + 20 + 3 = 123, while swapped arguments
// would give another sum.
void AddThree(int a, int b, int c) { g_Sum += a * 100 + b * 10 + c; }
void AddThreeWithData(const void* data, int a, int b, int c) { g_Sum += *static_cast<const int*>(data) + a + b + c; }

TEST(CallbackArrayArguments, ArgumentsReachPlainAndUserDataEntries)
{
    CallbackArray3<int, int, int> array;
    const int bonus = 1000;
    array.Register(AddThree);
    array.Register(AddThreeWithData, &bonus);
    g_Sum = 0;
    array.Invoke(1, 2, 3);
    // The entry with user data adds 1000 + 1 + 2 + 3 = 1006 to the 123 of the plain one.
    EXPECT_EQ(123 + 1006, g_Sum);
}

std::vector<std::string> g_LogMessages;
std::vector<LogType> g_LogTypes;
void OnLog(const char* message, const char* stackTrace, LogType type, bool)
{
    // Joins message and stack trace with a bar, so "warned|" also states that the trace was empty.
    g_LogMessages.push_back(std::string(message) + "|" + stackTrace);
    g_LogTypes.push_back(type);
}

TEST(GlobalCallbacksTest, LogArrayHearsEveryEntry)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    EXPECT_EQ(&callbacks, &GlobalCallbacks::Get());
    callbacks.logMessage.Register(OnLog);
    // Keeps the logged text out of the test output; the captured string itself is discarded.
    testing::internal::CaptureStdout();
    DebugStringToFile("warned", 0, "", 1, kLogModeWarning);
    DebugStringToFile("plain", 0, "", 2, kLogModeLog);
    testing::internal::GetCapturedStdout();
    // Comes before the third entry, whose absence from the record shows that unregistering worked.
    callbacks.logMessage.Unregister(OnLog);
    DebugStringToFile("unheard", 0, "", 3, kLogModeLog);
    EXPECT_EQ((std::vector<std::string>{"warned|", "plain|"}), g_LogMessages);
    EXPECT_EQ((std::vector<LogType>{kLogTypeWarning, kLogTypeLog}), g_LogTypes);
}

// The arrays belong to one shared instance, so a registration left behind by another test in the
// process would show up here.
TEST(GlobalCallbacksTest, ArraysStartEmpty)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    EXPECT_EQ(0u, callbacks.playerQuit.GetNumRegistered());
    EXPECT_EQ(0u, callbacks.beforeInitializeEngineGraphics.GetNumRegistered());
    EXPECT_EQ(0u, callbacks.rendererCullingOutput[7].GetNumRegistered());
    EXPECT_EQ(0u, callbacks.graphicsDeviceEvent.GetNumRegistered());
}

int g_SlotCalls = 0;
void Slot() { ++g_SlotCalls; }

TEST(PlayerLoopCallbacksTest, SlotsStartNullAndCallWhenSet)
{
    for (int i = 0; i < kPlayerLoopCallbackCount; ++i)
        EXPECT_EQ(nullptr, gPlayerLoopCallbacks.slots[i]) << i;
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kInitializationVREarlyUpdate); // unset: nothing
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kInitializationVREarlyUpdate] = Slot;
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kInitializationVREarlyUpdate);
    // Slot must not be reached by these calls. Since -1 lies outside the array, Call has to check
    // its index.
    gPlayerLoopCallbacks.Call(48);
    gPlayerLoopCallbacks.Call(49);
    gPlayerLoopCallbacks.Call(-1);
    EXPECT_EQ(1, g_SlotCalls);
    // The slots are global, so the pointer is taken out again for whatever runs next.
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kInitializationVREarlyUpdate] = nullptr;
}
} // namespace
