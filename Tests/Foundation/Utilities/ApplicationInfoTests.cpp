/*
 * Runs application info, asset references and asynchronous operations against small fakes. The
 * fakes reach the code under test through pointers set with SetUtilityPlayerServices and
 * SetUtilityObjectServices, so they must be installed before the calls that need them and unset
 * before they go out of scope. Asset references share one storage between tests, which is why the
 * tests bring its counts back to zero. Operations are reference counted, and they report
 * destruction and callbacks through counters that the fixture owns.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/ApplicationInfo.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/AssetReference.h"
#include "Runtime/Foundation/Utilities/AsyncOperation.h"

namespace
{
class FakeSettings : public IUtilityPlayerServices
{
public:
    std::map<std::string, std::string> settings;
    // Indexing the map adds an empty entry for a key the test did not set, so an unknown setting
    // reads as an empty string instead of failing.
    std::string GetPlayerSettingsString(const char* key) override { return settings[key]; }
    std::string GetPersistentDataPath() override { return std::string(); }
    std::string GetTemporaryCachePath() override { return std::string(); }
    double GetTimeSinceStartup() override { return 0; }
};
}

TEST(UtilApplicationInfo, FollowsPlayerSettingsAndFixedAnswers)
{
    ApplicationInfo& info = GetApplicationInfo();
    EXPECT_STREQ("", info.GetBundleIdentifier().c_str()); // no settings loaded yet
    FakeSettings fake;
    fake.settings["bundleIdentifier"] = "com.example.game";
    fake.settings["bundleVersion"] = "1.2.3";
    SetUtilityPlayerServices(&fake);
    EXPECT_STREQ("com.example.game", info.GetBundleIdentifier().c_str());
    EXPECT_STREQ("1.2.3", info.GetVersion().c_str());
    // The map changes after the fake is installed, and the next GetVersion must already return
    // 1.2.4, so a value cached at the first read would fail here.
    fake.settings["bundleVersion"] = "1.2.4";
    EXPECT_STREQ("1.2.4", info.GetVersion().c_str());
    EXPECT_TRUE(info.GetInstallerName().empty());
    EXPECT_EQ(0, info.GetInstallMode());
    EXPECT_EQ(0, info.GetSandboxType());
    // The installed pointer refers to a local object, so it has to be cleared before this test
    // returns.
    SetUtilityPlayerServices(nullptr);
}

namespace
{
AssetReferenceStorage& Storage() { return AssetReference::GetAssetReferenceStorage(); }

// The user pointer must be the address of a vector of int32_t, because the cast cannot check it.
void Collect(int32_t id, void* user) { static_cast<std::vector<int32_t>*>(user)->push_back(id); }
}

TEST(UtilAssetReference, HandlesCountPerAsset)
{
    {
        AssetReference a(1234);
        {
            AssetReference b(a);
            EXPECT_EQ(2, Storage().GetReferenceCount(1234));
        }
        EXPECT_EQ(1, Storage().GetReferenceCount(1234)); // still rooted
        AssetReference none;
        AssetReference zero(0);
        // Neither the default reference nor the one for ID 0 takes an entry in the storage, so
        // 1234 is still the single asset counted.
        EXPECT_EQ(1u, Storage().GetReferencedCount());

        AssetReference same(1234);
        same = a; // same ID: no count changes
        EXPECT_EQ(2, Storage().GetReferenceCount(1234));
        same = same;
        EXPECT_EQ(2, Storage().GetReferenceCount(1234));

        AssetReference other(-12);
        other = a; // releases -12, adds 1234
        EXPECT_EQ(0, Storage().GetReferenceCount(-12));
        // The three holders are now a, same and other.
        EXPECT_EQ(3, Storage().GetReferenceCount(1234));
        other = none;
        EXPECT_EQ(2, Storage().GetReferenceCount(1234));
        EXPECT_EQ(0, other.GetInstanceID());
    }
    EXPECT_EQ(0, Storage().GetReferenceCount(1234));
    EXPECT_EQ(0u, Storage().GetReferencedCount());
}

TEST(UtilAssetReference, StorageGrowsShrinksAndVisitsEveryRoot)
{
    std::vector<AssetReference*> refs;
    for (int32_t i = 1; i <= 500; ++i)
        refs.push_back(new AssetReference(i * 2));
    EXPECT_EQ(500u, Storage().GetReferencedCount());
    // 500 entries need more than 1000 buckets to stay below half full, and 1024 is the next power
    // of two.
    EXPECT_GE(Storage().GetBucketCount(), 1024u); // below half full
    std::vector<int32_t> roots;
    Storage().ForEachReferencedID(Collect, &roots);
    EXPECT_EQ(500u, std::set<int32_t>(roots.begin(), roots.end()).size());

    // Deletes 497 references and keeps the last three, made with i = 498 to 500, so IDs 996, 998
    // and 1000 stay rooted.
    for (size_t i = 0; i < refs.size() - 3; ++i)
        delete refs[i];
    // Drops the pointers that were just deleted, so the final loop frees the three survivors and
    // nothing twice.
    refs.erase(refs.begin(), refs.end() - 3);
    AssetReference extra(7); // the next insertion may shrink the table
    EXPECT_LE(Storage().GetBucketCount(), 64u);
    for (int32_t id : {996, 998, 1000, 7})
        EXPECT_EQ(1, Storage().GetReferenceCount(id)) << id;
    roots.clear();
    Storage().ForEachReferencedID(Collect, &roots);
    // Counts the raw list rather than a set, so an ID visited twice after the shrink would fail
    // too.
    EXPECT_EQ(4u, roots.size());
    for (AssetReference* r : refs)
        delete r;
}

namespace ApplicationInfoTestsSupport
{
// Stand-in object model: instance IDs of live objects.
class FakeObjects : public IUtilityObjectServices
{
public:
    std::map<int, Object*> live;
    int GetInstanceID(Object* object) override
    {
        // The map is keyed by ID, so finding the ID of an object means searching the values; an
        // object that is no longer listed gives 0.
        for (auto& kv : live)
            if (kv.second == object)
                return kv.first;
        return 0;
    }
    Object* InstanceIDToObject(int id) override
    {
        auto it = live.find(id);
        return it == live.end() ? nullptr : it->second;
    }
};

// Counts its own destruction in an int owned by the fixture. The destructor is protected, so a
// test has to create the operation with new and end it through Release, not with delete.
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(int* destroyed) : m_Destroyed(destroyed) {}
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }

protected:
    ~TestOperation() override { ++*m_Destroyed; }

private:
    int* m_Destroyed;
};

struct Calls
{
    int resumed = 0;
    int cleaned = 0;
    Object* lastObject = nullptr;
};

AsyncCallObjectState Resume(Object* o, void* user)
{
    Calls* c = static_cast<Calls*>(user);
    ++c->resumed;
    c->lastObject = o;
    return kAsyncCallStateDone;
}

AsyncCallObjectState Clean(void* user)
{
    ++static_cast<Calls*>(user)->cleaned;
    return kAsyncCallStateDone;
}

class UtilAsyncOperation : public testing::Test
{
protected:
    void SetUp() override
    {
        // The address of an int serves as an opaque object handle with ID 10. The tests compare it
        // and pass it on but do not read through it, since no real Object lives there.
        m_Objects.live[10] = reinterpret_cast<Object*>(&m_Dummy);
        SetUtilityObjectServices(&m_Objects);
    }
    void TearDown() override { SetUtilityObjectServices(nullptr); }
    Object* Waiting() { return reinterpret_cast<Object*>(&m_Dummy); }

    FakeObjects m_Objects;
    int m_Dummy = 0;
    int m_Destroyed = 0;
    Calls m_Calls;
};
}
using namespace ApplicationInfoTestsSupport;

TEST_F(UtilAsyncOperation, BaseDefaultsAndReferenceCount)
{
    TestOperation* op = new TestOperation(&m_Destroyed);
    EXPECT_EQ(0, op->GetPriority());
    op->SetPriority(5);
    // The base class ignores both setters: the priority stays 0 and scene activation stays true.
    EXPECT_EQ(0, op->GetPriority());
    EXPECT_TRUE(op->GetAllowSceneActivation());
    op->SetAllowSceneActivation(false);
    EXPECT_TRUE(op->GetAllowSceneActivation());
    EXPECT_EQ(1, op->GetRefCount());
    // The count goes from 1 to 2 and back to 1, so the operation survives; the next Release takes
    // it to 0 and destroys it.
    op->Retain();
    op->Release();
    EXPECT_EQ(0, m_Destroyed);
    op->Release();
    EXPECT_EQ(1, m_Destroyed);
}

TEST_F(UtilAsyncOperation, InvokeCoroutineResumesOnceThenCleansUp)
{
    TestOperation* op = new TestOperation(&m_Destroyed);
    op->InvokeCoroutine(); // nothing set: nothing happens
    op->SetCoroutineCallback(Resume, Waiting(), &m_Calls, Clean);
    op->InvokeCoroutine();
    EXPECT_EQ(1, m_Calls.resumed);
    EXPECT_EQ(Waiting(), m_Calls.lastObject);
    EXPECT_EQ(1, m_Calls.cleaned);
    EXPECT_FALSE(op->HasCoroutineCallback());
    op->InvokeCoroutine(); // a second completion does nothing
    EXPECT_EQ(1, m_Calls.resumed);
    EXPECT_EQ(1, m_Calls.cleaned);
    op->Release();
}

TEST_F(UtilAsyncOperation, DestroyedWaiterIsSkippedButCleanedUp)
{
    TestOperation* op = new TestOperation(&m_Destroyed);
    op->SetCoroutineCallback(Resume, Waiting(), &m_Calls, Clean);
    // With the map empty, ID 10 no longer leads to an object. InvokeCoroutine must then skip
    // Resume but still run Clean, or the data behind the user pointer would not be released.
    m_Objects.live.clear(); // the waiting object is destroyed
    op->InvokeCoroutine();
    EXPECT_EQ(0, m_Calls.resumed);
    EXPECT_EQ(1, m_Calls.cleaned);
    EXPECT_FALSE(op->HasCoroutineCallback());

    // Abandoning: clean-up without resuming; detaching with nulls leaves nothing to run.
    op->SetCoroutineCallback(Resume, Waiting(), &m_Calls, Clean);
    op->CleanupCoroutine();
    EXPECT_EQ(2, m_Calls.cleaned);
    // Attached without a clean-up function and then detached, so both counters must keep their
    // values through the two calls that follow.
    op->SetCoroutineCallback(Resume, Waiting(), &m_Calls, nullptr);
    op->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    op->InvokeCoroutine();
    op->CleanupCoroutine();
    EXPECT_EQ(0, m_Calls.resumed);
    EXPECT_EQ(2, m_Calls.cleaned);
    op->Release();
}
