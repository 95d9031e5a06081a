#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
typedef RegisterRuntimeInitializeAndCleanup Registry;

// Entries stay in the process-wide table after a test, so their user data must stay valid too:
// each test keeps its recorder in static storage and only looks at its own entries.
struct Recorder
{
    std::vector<std::string> events;
};

struct Tag
{
    Recorder* recorder;
    const char* name;
};

void RecordInit(void* data)
{
    Tag* tag = static_cast<Tag*>(data);
    tag->recorder->events.push_back(std::string("init ") + tag->name);
}

void RecordCleanup(void* data)
{
    Tag* tag = static_cast<Tag*>(data);
    tag->recorder->events.push_back(std::string("cleanup ") + tag->name);
}

// Registers its own entry and then one more, which must wait for the next run. Its entry stays in
// the table and runs again after every later clean-up: the late entry is registered only once, so
// that the table other cases look at stays sorted and bounded.
Tag gLateTag;
bool gLateRegistered = false;
void RegisterLateEntry(void* data)
{
    RecordInit(data);
    if (gLateRegistered)
        return;
    gLateRegistered = true;
    Registry::Register(RecordInit, RecordCleanup, -1, &gLateTag);
}

void Nothing(void*)
{
}
} // namespace

TEST(RuntimeInitializeRegistry, RunsInAscendingOrderAndCleansUpInReverse)
{
    static Recorder recorder;
    static Tag tags[] = {{&recorder, "one"}, {&recorder, "minus one"}, {&recorder, "zero"},
                         {&recorder, "zero b"}, {&recorder, "minus one b"}};
    Registry::Register(RecordInit, RecordCleanup, 1, &tags[0]);
    Registry::Register(RecordInit, RecordCleanup, -1, &tags[1]);
    Registry::Register(RecordInit, RecordCleanup, 0, &tags[2]);
    Registry::Register(RecordInit, RecordCleanup, 0, &tags[3]);
    Registry::Register(RecordInit, RecordCleanup, -1, &tags[4]);

    Registry::ExecuteInitializations();
    // Entries of equal order keep their registration order.
    const std::vector<std::string> initOrder = {"init minus one", "init minus one b", "init zero", "init zero b",
                                                "init one"};
    EXPECT_EQ(initOrder, recorder.events);

    // The table keeps the sorted order: order values never decrease.
    for (int i = 1; i < Registry::GetCallbackCount(); ++i)
        EXPECT_LE(Registry::GetCallback(i - 1).order, Registry::GetCallback(i).order);

    recorder.events.clear();
    Registry::ExecuteCleanup();
    const std::vector<std::string> cleanupOrder = {"cleanup one", "cleanup zero b", "cleanup zero",
                                                   "cleanup minus one b", "cleanup minus one"};
    EXPECT_EQ(cleanupOrder, recorder.events);
}

TEST(RuntimeInitializeRegistry, EachInitialisationRunsOnceAndLateEntriesRunNextTime)
{
    static Recorder recorder;
    static Tag first = {&recorder, "first"};
    static Tag noInit = {&recorder, "no init"};
    gLateTag = {&recorder, "late"};
    int before = Registry::GetCallbackCount();
    Registry::Register(RegisterLateEntry, RecordCleanup, 0, &first);
    Registry::Register(nullptr, RecordCleanup, 0, &noInit);
    Registry::Register(nullptr, nullptr, 0, nullptr);

    Registry::ExecuteInitializations();
    EXPECT_EQ(std::vector<std::string>{"init first"}, recorder.events);
    EXPECT_EQ(before + 4, Registry::GetCallbackCount());

    Registry::ExecuteInitializations();
    EXPECT_EQ((std::vector<std::string>{"init first", "init late"}), recorder.events);
    Registry::ExecuteInitializations();
    EXPECT_EQ(2u, recorder.events.size());

    // A clean-up runs whether or not its entry had an initialisation; null functions are skipped.
    recorder.events.clear();
    Registry::ExecuteCleanup();
    EXPECT_EQ((std::vector<std::string>{"cleanup no init", "cleanup first", "cleanup late"}), recorder.events);
    EXPECT_EQ(before + 4, Registry::GetCallbackCount());
}

TEST(RuntimeInitializeRegistry, AStartUpAfterACleanUpRunsTheInitialisationsAgain)
{
    static Recorder recorder;
    static Tag tag = {&recorder, "again"};
    Registry::Register(RecordInit, RecordCleanup, 0, &tag);

    Registry::ExecuteInitializations();
    Registry::ExecuteCleanup();
    Registry::ExecuteInitializations();
    Registry::ExecuteInitializations();
    EXPECT_EQ((std::vector<std::string>{"init again", "cleanup again", "init again"}), recorder.events);
    Registry::ExecuteCleanup();
}

TEST(RuntimeInitializeRegistryDeathTest, FourHundredFitAndTheNextEndsTheProcess)
{
    // Exactly the table's capacity is accepted.
    EXPECT_EXIT(
        {
            while (Registry::GetCallbackCount() < Registry::kMaxCallbacks)
                Registry::Register(Nothing, Nothing, 0, nullptr);
            _exit(Registry::GetCallbackCount() == 400 ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");

    // One more ends the process at once with status -1.
    EXPECT_EXIT(
        {
            while (Registry::GetCallbackCount() < Registry::kMaxCallbacks)
                Registry::Register(Nothing, Nothing, 0, nullptr);
            Registry::Register(Nothing, Nothing, 0, nullptr);
            _exit(3);
        },
        testing::ExitedWithCode(255), "");
}
