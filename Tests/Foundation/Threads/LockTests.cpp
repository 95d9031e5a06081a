/*
 * Checks the semaphore, the recursive mutex and the read-write lock, both for what they let
 * through and for what they hold back. Blocking is shown by starting a thread, giving it time to
 * arrive at the lock, and confirming that a flag it sets afterwards is still clear. The contention
 * tests keep plain variables under the lock and compare them with exact totals, so a gap in the
 * exclusion appears as a wrong sum or a counted overlap. Failure paths of the semaphore are read
 * from the captured console log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/PlatformSemaphore.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Foundation/Threads/ThreadTestSupport.h"

using testing::HasSubstr;

TEST(PlatformSemaphore, CountsSignalsAndWakesAnotherThread)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal();
    semaphore.WaitForSignal(); // two posts, two waits: neither blocks

    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        semaphore.WaitForSignal();
        woke = true;
    });
    // Gives the waiter time to block. A slow machine cannot make the next check fail, since a
    // thread that has not arrived has not woken either.
    Thread::Sleep(0.02);
    EXPECT_FALSE(woke.load());
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(woke.load());
    semaphore.Destroy();
}

namespace
{
    // Starts the semaphore at the system's largest count, so that the next post overflows.
    class FullSemaphore : public PlatformSemaphore
    {
    public:
        // Sets up the native semaphore directly in place of Create, so the created flag has to be
        // set by hand for the object to count as live.
        FullSemaphore()
        {
            sem_init(&m_Semaphore, 0, SEM_VALUE_MAX);
            m_Created = true;
        }
    };
}

TEST(PlatformSemaphore, FailuresLogTheActionAndTheSystemText)
{
    ScopedConsoleCapture capture;
    FullSemaphore full;
    // The count is already at its limit, so this post fails with EOVERFLOW and is logged.
    full.Signal();
    full.Destroy();

    PlatformSemaphore never; // never created: nothing valid to wait on or post to
    never.WaitForSignal();
    never.Signal();
    never.Destroy(); // nothing to destroy, nothing logged

    std::string log = capture.Take();
    // The expected text is built with strerror, so it follows the wording of the system the test
    // runs on.
    EXPECT_THAT(log, HasSubstr(std::string("Failed to post to a semaphore (") + strerror(EOVERFLOW) + ")"));
    EXPECT_THAT(log, HasSubstr(std::string("Failed to wait on a semaphore (") + strerror(EINVAL) + ")"));
    EXPECT_THAT(log, HasSubstr(std::string("Failed to post to a semaphore (") + strerror(EINVAL) + ")"));
    EXPECT_THAT(log, testing::Not(HasSubstr("destroy")));
}

namespace
{
    std::atomic<int> gSignalsCaught{0};
    // Runs inside a signal handler, so it does no more than raise an atomic counter.
    void CountSignal(int)
    {
        gSignalsCaught++;
    }
}

TEST(PlatformSemaphore, WaitResumesAfterAnInterruptingSignal)
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = CountSignal; // no SA_RESTART: the wait returns EINTR
    sigaction(SIGUSR1, &action, nullptr);

    PlatformSemaphore semaphore;
    semaphore.Create();
    std::atomic<bool> woke{false};
    // Set just before the wait, so it shows that the thread is running but not that it is blocked
    // yet; the short sleep after WaitUntil covers that gap.
    std::atomic<bool> waiting{false};
    std::thread waiter([&] {
        waiting = true;
        semaphore.WaitForSignal();
        woke = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return waiting.load(); }));
    Thread::Sleep(0.01);
    // Starts before the signal is sent, so a message logged for the interruption would be caught
    // by the empty-log check below.
    ScopedConsoleCapture capture;
    // Aimed at the waiting thread; a signal sent to the whole process could be handled by another
    // one.
    pthread_kill(waiter.native_handle(), SIGUSR1);
    ASSERT_TRUE(WaitUntil([] { return gSignalsCaught.load() == 1; }));
    Thread::Sleep(0.02);
    EXPECT_FALSE(woke.load()); // the interrupted wait went on waiting
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ("", capture.Take());
    semaphore.Destroy();
    // Signal handling is shared by the whole process, so the default is put back for later tests.
    signal(SIGUSR1, SIG_DFL);
}

TEST(Mutex, RecursiveLockIsHeldUntilTheLastUnlock)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    EXPECT_FALSE(mutex.IsLocked()); // the owner sees its own recursive mutex as free
    // Asks from a fresh thread, because only a thread that does not own the mutex sees it as
    // locked. Two locks need two unlocks, so the answer stays true after the first.
    auto lockedElsewhere = [&] {
        bool result = false;
        std::thread other([&] { result = mutex.IsLocked(); });
        other.join();
        return result;
    };
    EXPECT_TRUE(lockedElsewhere());
    mutex.Unlock();
    EXPECT_TRUE(lockedElsewhere());
    mutex.Unlock();
    EXPECT_FALSE(lockedElsewhere());

    bool acquired = false;
    std::thread other([&] {
        // The unlock is done on this same thread, since the mutex belongs to whoever took it.
        acquired = mutex.TryLock();
        if (acquired)
            mutex.Unlock();
    });
    other.join();
    EXPECT_TRUE(acquired);
}

// Threads that take the mutex, nested, and sometimes only try it, never overlap inside it; a
// waiter that went to sleep is woken by the release; and each thread's nested takes stay its own.
TEST(Mutex, ExcludesOtherThreadsUnderContentionWithNestedTakes)
{
    Mutex mutex;
    enum { kThreads = 6, kRounds = 20000 };
    // Plain variables on purpose: only the mutex protects them, so a failure to exclude can show
    // up as a lost increment.
    int inside = 0;
    long total = 0;
    std::atomic<int> overlaps(0), tried(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                // One round in seven only tries the mutex, shifted by the thread number so that
                // threads do so in different rounds. A failed try skips the round and adds nothing
                // to the total.
                const bool viaTry = (round + t) % 7 == 0;
                if (viaTry)
                {
                    if (!mutex.TryLock())
                        continue;
                    ++tried;
                }
                else
                    mutex.Lock();
                // Anything but 1 means that another thread is between this point and the
                // decrement.
                if (++inside != 1)
                    ++overlaps;
                // Takes the mutex a second time and outlives the explicit Unlock below. That call
                // brings the depth from 2 to 1, and this guard gives up the last level at the end
                // of the round.
                Mutex::AutoLock nested(mutex);
                ++total;
                if (round % 1000 == 0) // long enough to send the others to sleep
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                --inside;
                mutex.Unlock();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, overlaps.load());
    EXPECT_EQ(0, inside);
    // Counts the rounds that used the blocking Lock by repeating the same test. Those all succeed,
    // so adding the successful tries must give the total exactly.
    long locked = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < kRounds; ++round)
            locked += (round + t) % 7 != 0;
    EXPECT_EQ(locked + tried.load(), total) << "no increment lost";
    EXPECT_GT(tried.load(), 0);
    EXPECT_FALSE(mutex.IsLocked());
}

TEST(ReadWriteLock, ReadersShareAndAWriterWaitsForAllOfThem)
{
    ReadWriteLock lock;
    std::atomic<int> readersIn{0};
    std::atomic<bool> releaseReaders{false};
    std::atomic<bool> writerIn{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i)
        readers.emplace_back([&] {
            ReadWriteLock::AutoReadLock guard(lock);
            readersIn++;
            while (!releaseReaders.load())
                Thread::Sleep(0.0005);
            // Lowered while the read lock is still held, so a writer that gets in must find 0.
            readersIn--;
        });
    // Neither reader leaves before the flag is set, so a count of 2 is possible only if both hold
    // the lock at once.
    ASSERT_TRUE(WaitUntil([&] { return readersIn.load() == 2; })); // both proceed together

    std::thread writer([&] {
        ReadWriteLock::AutoWriteLock guard(lock);
        writerIn = true;
        EXPECT_EQ(0, readersIn.load());
    });
    // The writer is counted as soon as it queues, before it gets in, which lets the test know it
    // is waiting behind the two readers.
    ASSERT_TRUE(WaitUntil([&] { return lock.GetState().writers == 1; }));
    Thread::Sleep(0.02);
    EXPECT_FALSE(writerIn.load());

    // A reader arriving while the writer waits queues behind it.
    std::atomic<bool> lateReaderIn{false};
    std::thread lateReader([&] {
        ReadWriteLock::AutoReadLock guard(lock);
        // Holds only if the writer went first, although the lock was in read mode when this reader
        // arrived.
        EXPECT_TRUE(writerIn.load());
        lateReaderIn = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return lock.GetState().waitingReaders == 1; }));
    EXPECT_FALSE(lateReaderIn.load());

    releaseReaders = true;
    for (std::thread& reader : readers)
        reader.join();
    writer.join();
    lateReader.join();
    EXPECT_TRUE(writerIn.load());
    EXPECT_TRUE(lateReaderIn.load());
    // Every count must be back at zero, or a later user of the lock could wait for someone who has
    // left.
    ReadWriteLock::State state = lock.GetState();
    EXPECT_EQ(0, state.activeReaders);
    EXPECT_EQ(0, state.waitingReaders);
    EXPECT_EQ(0, state.writers);
}

TEST(ReadWriteLock, ExclusionUnderContention)
{
    ReadWriteLock lock;
    // Writers keep the two halves equal; a reader that sees them differ, or sees a writer
    // inside, has found a hole in the exclusion.
    long first = 0, second = 0;
    // Raised after the lock is taken and lowered before it is released, so these counts never
    // include a thread that is outside the lock.
    std::atomic<int> writersInside{0}, readersInside{0};
    std::atomic<int> violations{0};
    std::atomic<long> reads{0};
    const int kWriters = 3, kReaders = 5;
#if defined(OSTRA_SANITIZER_BUILD)
    const int kRounds = 4000;
#else
    const int kRounds = 20000;
#endif

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                lock.WriteLock();
                // fetch_add returns the earlier value, so anything but 0 means a second writer was
                // already inside.
                if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0)
                    violations++;
                // Two separate steps on plain variables: a reader let in between them would see
                // the halves differ.
                first++;
                second++;
                writersInside--;
                lock.WriteUnlock();
            }
        });
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                ReadWriteLock::AutoReadLock guard(lock);
                readersInside++;
                if (writersInside.load() != 0 || first != second)
                    violations++;
                reads++;
                readersInside--;
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(0, violations.load());
    // Three writers at 20000 rounds give 60000, or 12000 in a sanitizer build; a smaller number
    // means that two writers overlapped and an increment was lost.
    EXPECT_EQ((long)kWriters * kRounds, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ((long)kReaders * kRounds, reads.load());
    ReadWriteLock::State state = lock.GetState();
    EXPECT_EQ(0, state.activeReaders);
    EXPECT_EQ(0, state.waitingReaders);
    EXPECT_EQ(0, state.writers);
}
