#include <gtest/gtest.h>

#include <thread>

#include "Mono/MonoTestRuntime.h"
#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLiveness.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Support/LogCapture.h"

// The collector's entry for a thread (null when it has none); its lock must be held.
extern "C" void* GC_lookup_thread(pthread_t id) __attribute__((weak));

namespace
{
class ScriptingThreadsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartWithGameAssemblyQuietly());
    }
    static int CallEmpty()
    {
        ScriptingInvocation call(MonoTest::GameClass("Game.Calls", "Calculator"), "Empty");
        return call.Invoke<int>();
    }
};

// Code on the main thread may attach through the table too (a shared helper does not know where it
// runs); the last detach must leave the runtime's own main thread attached.
TEST_F(ScriptingThreadsTest, TheMainThreadStaysAttachedAfterItsLastDetach)
{
    const uintptr_t id = AttachScriptingThread(mono_get_root_domain());
    ASSERT_NE(0u, id);
    EXPECT_TRUE(DetachScriptingThread(id));
    EXPECT_FALSE(DetachScriptingThread(id)) << "its slot is free again";
    EXPECT_TRUE(IsCurrentThreadAttachedToScripting());
    EXPECT_NE(nullptr, scripting_thread_current());
    EXPECT_EQ(7, CallEmpty());
    {
        ScopedThreadAttach scoped(mono_get_root_domain());
        EXPECT_TRUE(scoped.IsAttached());
    }
    EXPECT_EQ(7, CallEmpty());
}

// Asking an unattached thread for its managed thread would abort in the runtime; the layer answers
// null instead, and a thread with no domain to attach to is not attached.
TEST_F(ScriptingThreadsTest, AnUnattachedThreadIsAnsweredWithoutAborting)
{
    // Looked up here: a class lookup on a thread the runtime does not know is the runtime's abort.
    auto empty = scripting_class_get_method_from_name(MonoTest::GameClass("Game.Calls", "Calculator"), "Empty", 0);
    std::thread worker([empty] {
        LogCapture log;
        EXPECT_EQ(nullptr, scripting_thread_current());
        EXPECT_FALSE(CheckCurrentThreadAttachedToScripting());
        EXPECT_EQ(1u, log.Count("Thread is not attached to scripting runtime"));
        EXPECT_EQ(0u, AttachScriptingThread(nullptr));
        EXPECT_FALSE(IsCurrentThreadAttachedToScripting());
        EXPECT_FALSE(DetachScriptingThread(0));
        MonoException* exception = nullptr;
        EXPECT_EQ(nullptr, scripting_method_invoke_no_args(empty, nullptr, &exception));

        ScopedThreadAttach attach(mono_get_root_domain());
        ASSERT_TRUE(attach.IsAttached());
        EXPECT_NE(nullptr, scripting_thread_current());
        EXPECT_EQ(7, CallEmpty());
    });
    worker.join();
}

TEST_F(ScriptingThreadsTest, TheComponentBeingTransferredIsKeptPerThread)
{
    InstallScriptComponentServices();
    DavaVurudirov* mine = reinterpret_cast<DavaVurudirov*>(0x1000);
    ThreadAndSerializationSafeCheckSetDavaVurudirovBeingTransferred(mine);
    std::thread other([] {
        EXPECT_EQ(nullptr, ThreadAndSerializationSafeCheckGetDavaVurudirovBeingTransferred());
        ThreadAndSerializationSafeCheckSetDavaVurudirovBeingTransferred(reinterpret_cast<DavaVurudirov*>(0x2000));
    });
    other.join();
    EXPECT_EQ(mine, ThreadAndSerializationSafeCheckGetDavaVurudirovBeingTransferred());
    {
        // The awake hooks run with the slot cleared, and it comes back afterwards.
        ScopedDisableSerializationSafeCheck disable;
        EXPECT_EQ(nullptr, ThreadAndSerializationSafeCheckGetDavaVurudirovBeingTransferred());
    }
    EXPECT_EQ(mine, ThreadAndSerializationSafeCheckGetDavaVurudirovBeingTransferred());
    EXPECT_TRUE(ThreadAndSerializationSafeCheckIsRecursiveTransferAllowed());
    ThreadAndSerializationSafeCheckSetDavaVurudirovBeingTransferred(nullptr);
    UninstallScriptComponentServices();
}
} // namespace

// A null cookie means the thread already ran as managed code does.
namespace
{
bool RunsAsManagedCode()
{
    void* cookie = EnterScriptingRunningState();
    if (cookie)
        LeaveScriptingRunningState(cookie);
    return cookie == nullptr;
}

// In the runtime's "blocking" state a thread that waits on one of the runtime's contended locks (a
// class lookup while another thread loads classes) aborts the process: the main thread and every
// attached thread leave that state for as long as they are attached.
TEST_F(ScriptingThreadsTest, AttachedThreadsRunAsManagedCodeDoes)
{
    EXPECT_TRUE(RunsAsManagedCode()) << "main thread";
    std::thread worker([] {
        {
            ScopedThreadAttach attach(mono_get_root_domain());
            ASSERT_TRUE(attach.IsAttached());
            EXPECT_TRUE(RunsAsManagedCode()) << "attached thread";
            ScopedThreadAttach again(mono_get_root_domain());
            EXPECT_TRUE(RunsAsManagedCode());
        }
        EXPECT_FALSE(IsCurrentThreadAttachedToScripting());
        // Attached and detached again, on the same thread.
        ScopedThreadAttach later(mono_get_root_domain());
        EXPECT_TRUE(RunsAsManagedCode());
        EXPECT_EQ(7, CallEmpty());
    });
    worker.join();
    EXPECT_TRUE(RunsAsManagedCode());
}
// The collector stops the world by signalling every thread in its table and waiting for each one's
// acknowledgement: an ended thread left there (as the runtime's ARM build leaves attached threads)
// makes the next collection wait for good. Threads that attached through either path, and one
// that attached, detached and attached again, leave the table when they end.
TEST_F(ScriptingThreadsTest, AnEndedAttachedThreadLeavesTheCollectorsThreadTable)
{
    if (&GC_lookup_thread == nullptr)
        GTEST_SKIP() << "the collector has no thread table";
    const struct
    {
        const char* name;
        void (*attachAndDetach)();
    } cases[] = {
        {"slot", [] { ScopedThreadAttach attach(mono_get_root_domain()); }},
        {"twice",
         [] {
             { ScopedThreadAttach attach(mono_get_root_domain()); }
             ScopedThreadAttach again(mono_get_root_domain());
             EXPECT_EQ(7, CallEmpty());
         }},
        {"api", [] { scripting_thread_detach(scripting_thread_attach(mono_get_root_domain())); }},
    };
    for (const auto& c : cases)
    {
        pthread_t id{};
        bool registeredWhileAttached = false;
        std::thread worker([&] {
            id = pthread_self();
            c.attachAndDetach();
            LockScriptingCollector();
            registeredWhileAttached = GC_lookup_thread(id) != nullptr;
            UnlockScriptingCollector();
        });
        worker.join();
        LockScriptingCollector();
        const bool left = GC_lookup_thread(id) == nullptr;
        UnlockScriptingCollector();
        EXPECT_TRUE(registeredWhileAttached) << c.name;
        EXPECT_TRUE(left) << c.name;
    }
    // A collection stops every thread in the table: it ends.
    mono_gc_collect(mono_gc_max_generation());
}

// A thread that stays attached until it ends (the audio mixer's) gives its slot back as it ends:
// twice as many such threads as there are slots each find one.
TEST_F(ScriptingThreadsTest, AThreadEndingAttachedGivesItsSlotBack)
{
    for (int i = 0; i < 2 * kMaxAttachedScriptingThreads; ++i)
    {
        bool attached = false;
        int called = 0;
        std::thread worker([&] {
            attached = AttachScriptingThread(mono_get_root_domain()) != 0;
            if (attached)
                called = CallEmpty();
        });
        worker.join();
        EXPECT_TRUE(attached) << "thread " << i;
        EXPECT_EQ(7, called) << "thread " << i;
    }
    mono_gc_collect(mono_gc_max_generation());
}
} // namespace
