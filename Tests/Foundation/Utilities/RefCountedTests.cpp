#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Utilities/RefCounted.h"

namespace
{
// Counts how often it is destroyed and remembers what the threads wrote before letting go.
class Counted : public RefCounted
{
public:
    static inline std::atomic<int> s_Destroyed{0};
    static inline std::atomic<int> s_SumSeenAtDestruction{-1};

    explicit Counted(int threads) : m_Slots(threads, 0) {}
    void Write(int thread, int value) { m_Slots[thread] = value; }

protected:
    ~Counted() override
    {
        int sum = 0;
        for (int v : m_Slots)
            sum += v;
        s_SumSeenAtDestruction = sum;
        ++s_Destroyed;
    }

private:
    std::vector<int> m_Slots; // plain ints: the release order must publish them
};

// Frees itself its own way instead of a plain delete.
class SelfFreeing : public RefCounted
{
public:
    static inline int s_Freed = 0;
    static SelfFreeing* Create() { return new (::operator new(sizeof(SelfFreeing))) SelfFreeing(); }

protected:
    void DestroyWhenUnreferenced() override
    {
        this->~SelfFreeing();
        ::operator delete(this);
        ++s_Freed;
    }
};
}

TEST(RefCounted, ThreadsRetainAndReleaseConcurrentlyAndTheLastReleaseDestroysOnce)
{
    const int kThreads = 8;
    const int kRounds = 20000;
    Counted::s_Destroyed = 0;
    Counted* object = new Counted(kThreads);
    // One reference per thread, handed over before it starts; the creator's goes first.
    for (int i = 0; i < kThreads; ++i)
        object->Retain();
    EXPECT_FALSE(object->Release());

    std::atomic<int> lastReleases{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([object, t, &lastReleases] {
            for (int r = 0; r < kRounds; ++r)
            {
                object->Retain();
                object->Release();
            }
            object->Write(t, t + 1);
            if (object->Release())
                ++lastReleases;
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(1, lastReleases.load());
    EXPECT_EQ(1, Counted::s_Destroyed.load());
    EXPECT_EQ(kThreads * (kThreads + 1) / 2, Counted::s_SumSeenAtDestruction.load());
}

TEST(RefCounted, RefHandlesRetainReleaseAndHandOver)
{
    Counted::s_Destroyed = 0;
    Counted* raw = new Counted(1);
    {
        Ref<Counted> a = Ref<Counted>::Adopt(raw); // takes the creator's reference
        EXPECT_EQ(1, raw->GetRefCount());
        Ref<Counted> b = a;
        EXPECT_EQ(2, raw->GetRefCount());
        Ref<Counted> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(2, raw->GetRefCount());
        c = c; // self-assignment keeps the reference
        c.Reset(raw); // so does resetting to the same object
        EXPECT_EQ(2, raw->GetRefCount());
        Ref<RefCounted> base = c; // a handle of the base holds the same object
        EXPECT_EQ(3, raw->GetRefCount());
        a = nullptr;
        c.Reset();
        EXPECT_EQ(1, raw->GetRefCount());
        EXPECT_EQ(0, Counted::s_Destroyed.load());

        Ref<RefCounted> moved;
        moved = std::move(base);
        EXPECT_EQ(1, raw->GetRefCount());
        RefCounted* detached = moved.Detach();
        EXPECT_EQ(raw, detached);
        EXPECT_EQ(0, Counted::s_Destroyed.load()); // detaching does not release
        Ref<RefCounted> again(detached); // a new reference of its own
        EXPECT_EQ(2, raw->GetRefCount());
        detached->Release();
    }
    EXPECT_EQ(1, Counted::s_Destroyed.load());
}

TEST(RefCounted, LastReleaseGoesThroughTheClassesOwnDestruction)
{
    SelfFreeing::s_Freed = 0;
    SelfFreeing* object = SelfFreeing::Create();
    {
        Ref<SelfFreeing> held(object);
        EXPECT_FALSE(object->Release());
        EXPECT_EQ(0, SelfFreeing::s_Freed);
    }
    EXPECT_EQ(1, SelfFreeing::s_Freed);
}
