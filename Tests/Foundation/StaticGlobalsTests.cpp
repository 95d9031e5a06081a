/*
 * Checks globals that other code relies on: the start-up table entries of the singletons, constant
 * tables and vectors, the main thread's id and the lazily built half-float tables. The singleton
 * tests search the registry for the entry whose clean-up function belongs to a given type, then
 * reach that type's RuntimeStatic through the entry's user data. They call the entry's functions
 * directly, which imitates start-up and shut-down for one singleton without disturbing the rest.
 * Some values are read while the program loads, before a test can change them.
 */
#include <gtest/gtest.h>

#include <float.h>
#include <string.h>

#include <map>
#include <set>
#include <string>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/FloatToHalfConverter.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryPool.h"
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Threads/BackgroundJobQueue.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/AdsIdHandler.h"
#include "Runtime/Foundation/Utilities/ApplicationInfo.h"
#include "Runtime/Foundation/Utilities/AssetReference.h"
#include "Runtime/Foundation/Utilities/Base64.h"

namespace
{
typedef RegisterRuntimeInitializeAndCleanup Registry;

// Read before any test runs: nothing converts a half during loading, so the tables are still unbuilt.
const bool gHalfTablesReadyAtLoad = g_FloatToHalf.m_Initialized.load();

// Taking the accessors' addresses links their units (and so their table entries) into this
// executable without creating anything.
void* const kLinkedUnits[] = {reinterpret_cast<void*>(&GetApplicationInfo), reinterpret_cast<void*>(&GetAdsIdHandler),
                              reinterpret_cast<void*>(&AssetReference::GetAssetReferenceStorage),
                              reinterpret_cast<void*>(&ModuleManager::Get),
                              reinterpret_cast<void*>(&GetBackgroundJobQueue)};

// Exposes the exact bit pattern, which a float comparison hides: 0.0f and -0.0f compare equal but
// give 0 and 0x80000000. memcpy avoids reading the float through a pointer of another type.
uint32_t Bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// The table entries whose clean-up destroys a RuntimeStatic<T>; the user data is the descriptor.
template<typename T>
int FindEntries(const Registry::OrderedCallback** found)
{
    // Each T has its own StaticDestroy, so the function's address identifies the type. With no
    // match *found is left alone; with several it ends up at the last one, so callers must check
    // the count first.
    int matches = 0;
    for (int i = 0; i < Registry::GetCallbackCount(); ++i)
    {
        const Registry::OrderedCallback& entry = Registry::GetCallback(i);
        if (entry.cleanup == &RuntimeStatic<T>::StaticDestroy)
        {
            *found = &entry;
            ++matches;
        }
    }
    return matches;
}

// The cast from void* is unchecked, so entry must come from FindEntries with the same T.
template<typename T>
RuntimeStatic<T>& DescriptorOf(const Registry::OrderedCallback& entry)
{
    return *static_cast<RuntimeStatic<T>*>(entry.userData);
}

// One row per singleton. The types differ, so check points at the CheckSingleton instance made for
// the row's type, which lets a single loop handle them all.
struct SingletonCase
{
    const char* unit;
    MemLabelIdentifier label;
    const char* areaName;
    // True when start-up creates the object through the entry's init; false when init is null and
    // first use alone creates it.
    bool createdByRegistry;
    // Checks the one entry of the unit's descriptor; returns false when there is not exactly one.
    bool (*check)(const SingletonCase& c);
};

template<typename T>
bool CheckSingleton(const SingletonCase& c)
{
    const Registry::OrderedCallback* entry = nullptr;
    // Leaves before the entry is dereferenced, since it may still be null. Later mismatches are
    // reported by the expectations and do not change the result.
    if (FindEntries<T>(&entry) != 1)
        return false;
    RuntimeStatic<T>& rs = DescriptorOf<T>(*entry);
    EXPECT_EQ(0, entry->order);
    if (c.createdByRegistry)
        EXPECT_EQ(&RuntimeStatic<T>::StaticInitialize, entry->init);
    else
        EXPECT_EQ(nullptr, entry->init);
    EXPECT_EQ(c.label, rs.GetLabel());
    EXPECT_EQ(16, rs.GetAlignment());
    EXPECT_STREQ(c.areaName, rs.GetAreaName());
    EXPECT_STREQ("", rs.GetObjectName());
    return true;
}
} // namespace

// Each lazily created singleton of the foundation units has one start-up table entry with its
// descriptor's label, name and way of creation.
TEST(StaticGlobals, FoundationSingletonsAreRegisteredWithTheirLabels)
{
    // Reading the array gives it a use, and through it the units whose table entries are looked
    // for below.
    ASSERT_NE(nullptr, kLinkedUnits[0]);
    const SingletonCase cases[] = {
        {"application info", kMemManager, "", true, &CheckSingleton<ApplicationInfo>},
        {"advertising identifier", kMemManager, "", true, &CheckSingleton<AdsIdHandler>},
        {"asset references", kMemAssetReference, "AssetReferenceStorage", true, &CheckSingleton<AssetReferenceStorage>},
        {"module manager", kMemManager, "", false, &CheckSingleton<ModuleManager>},
        {"background job queue", kMemJobScheduler, "", false, &CheckSingleton<BackgroundJobQueue>},
    };
    EXPECT_EQ(12, (int)kMemManager);
    EXPECT_EQ(42, (int)kMemJobScheduler);
    EXPECT_EQ(126, (int)kMemAssetReference);
    for (const SingletonCase& c : cases)
    {
        SCOPED_TRACE(c.unit);
        EXPECT_TRUE(c.check(c)) << "expected exactly one table entry";
    }

    // MemoryPool brings its own static functions instead of a RuntimeStatic, so its entry is found
    // by its init function.
    int pools = 0;
    for (int i = 0; i < Registry::GetCallbackCount(); ++i)
    {
        const Registry::OrderedCallback& entry = Registry::GetCallback(i);
        if (entry.init == &MemoryPool::StaticInitialize)
        {
            ++pools;
            EXPECT_EQ(&MemoryPool::StaticDestroy, entry.cleanup);
            EXPECT_EQ(0, entry.order);
        }
    }
    EXPECT_EQ(1, pools);
}

// A singleton made on first use exists as soon as it is asked for, before start-up, under its
// descriptor's label; the shut-down entry frees it and the next use makes a fresh one.
TEST(StaticGlobals, FirstUseBeforeStartupCreatesWithTheDescriptorLabel)
{
    const Registry::OrderedCallback* entry = nullptr;
    ASSERT_EQ(1, FindEntries<ModuleManager>(&entry));
    RuntimeStatic<ModuleManager>& rs = DescriptorOf<ModuleManager>(*entry);
    // An earlier test may have left an instance behind, so the entry's clean-up runs first to
    // start from nothing.
    entry->cleanup(entry->userData);
    ASSERT_FALSE(rs.IsInitialized());

    ModuleManager* manager = ModuleManager::Get();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, rs.GetInstancePtr());
    EXPECT_EQ(kMemManager, rs.GetLabel());
    EXPECT_FALSE(manager->IsLoaded());

    entry->cleanup(entry->userData);
    EXPECT_FALSE(rs.IsInitialized());
    EXPECT_NE(nullptr, ModuleManager::Get());
    // The Get above made a third-party-free fresh manager, which is released here so that later
    // tests find none.
    ModuleManager::StaticDestroy();
}

// A registry-created singleton that was already used keeps its instance, and its state, when
// start-up runs its entry.
TEST(StaticGlobals, StartupKeepsASingletonUsedEarlier)
{
    const Registry::OrderedCallback* entry = nullptr;
    ASSERT_EQ(1, FindEntries<AssetReferenceStorage>(&entry));
    RuntimeStatic<AssetReferenceStorage>& rs = DescriptorOf<AssetReferenceStorage>(*entry);
    entry->cleanup(entry->userData);

    AssetReferenceStorage& early = AssetReference::GetAssetReferenceStorage();
    early.AddReference(4242);
    EXPECT_EQ(kMemAssetReference, rs.GetLabel());
    // Start-up now meets an existing instance. Replacing it would lose the reference to 4242, so
    // the address and the count of 1 are both checked.
    entry->init(entry->userData);
    EXPECT_EQ(&early, rs.GetInstancePtr());
    EXPECT_EQ(1, AssetReference::GetAssetReferenceStorage().GetReferenceCount(4242));

    entry->cleanup(entry->userData);
    EXPECT_FALSE(rs.IsInitialized());
    // The accessor creates new storage on this call, which is why the count is 0 and why one more
    // clean-up follows.
    EXPECT_EQ(0, AssetReference::GetAssetReferenceStorage().GetReferenceCount(4242));
    entry->cleanup(entry->userData);
}

// Constant tables whose exact bits other code and stored data depend on.
TEST(StaticGlobals, ConstantTablesHoldTheirExactValues)
{
    // Compared as bits, so a difference in the last place fails. Paired values differ only in the
    // sign bit: 0xBEA6C6BC is the negative of 0x3EA6C6BC.
    const uint32_t shBits[9] = {0x3E906EBA, 0xBEA6C6BC, 0x3EA6C6BC, 0xBEA6C6BC, 0x3E8BD8A0,
                                0xBE8BD8A0, 0x3DA17B01, 0xBE8BD8A0, 0x3E0BD8A0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(shBits[i], Bits(SphericalHarmonicsL2::kNormalizationConstants[i])) << "coefficient " << i;

    const float signs[12][4] = {{1, 1, 1, 1},  {-1, 1, -1, 1}, {1, 1, 1, 1},  {1, 1, -1, -1},
                                {1, -1, 1, 1}, {-1, 1, 1, 1},  {1, 1, 1, 1},  {-1, 1, 1, -1},
                                {1, -1, 1, 1}, {1, 1, -1, 1},  {1, -1, 1, 1}, {1, 1, 1, -1}};
    // Stops the test if the count differs, because the loop below would otherwise index the table
    // by a wrong number of rows.
    ASSERT_EQ(12, (int)math::kQuaternionSignVectorCount);
    for (int v = 0; v < 12; ++v)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(signs[v][k], math::kQuaternionSignTable[v][k]) << "vector " << v << " lane " << k;

    // Sextets 0..63 in order encode to the alphabet itself.
    unsigned char bytes[48];
    // Packs four 6-bit values into three bytes. Group 0 holds 0, 1, 2, 3 and becomes 0x00, 0x10,
    // 0x83, which encodes to "ABCD".
    for (int group = 0; group < 16; ++group)
    {
        const unsigned a = 4 * group, b = a + 1, c = a + 2, d = a + 3;
        bytes[3 * group] = (unsigned char)((a << 2) | (b >> 4));
        bytes[3 * group + 1] = (unsigned char)(((b & 15) << 4) | (c >> 2));
        bytes[3 * group + 2] = (unsigned char)(((c & 3) << 6) | d);
    }
    // 48 bytes are 16 full groups of three, so the result has 64 characters and no padding.
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", base64_encode(bytes, 48));
}

TEST(StaticGlobals, VectorAndMatrixConstants)
{
    EXPECT_EQ(0x7F800000u, Bits(Vector2f::infinity));
    EXPECT_EQ(0x7F800000u, Bits(Vector3f::infinity));
    // Greater than every finite float, the largest and the smallest denormal included.
    const float finite[] = {FLT_MAX, -FLT_MAX, 0.0f, -0.0f, 1.4e-45f, 1e30f};
    for (float f : finite)
    {
        EXPECT_GT(Vector3f::infinity, f) << f;
        EXPECT_GT(Vector2f::infinity, f) << f;
    }
    // The neighbour of infinity towards zero is FLT_MAX, the tightest case there is.
    EXPECT_GT(Vector3f::infinity, std::nextafter(Vector3f::infinity, 0.0f));

    const struct
    {
        const char* name;
        Vector3f actual, expected;
    } vectors3[] = {
        {"zero", Vector3f::zero, Vector3f(0, 0, 0)},
        {"one", Vector3f::one, Vector3f(1, 1, 1)},
        {"xAxis", Vector3f::xAxis, Vector3f(1, 0, 0)},
        {"yAxis", Vector3f::yAxis, Vector3f(0, 1, 0)},
        {"zAxis", Vector3f::zAxis, Vector3f(0, 0, 1)},
        {"infinityVec", Vector3f::infinityVec, Vector3f(Vector3f::infinity, Vector3f::infinity, Vector3f::infinity)},
        {"AABB centre", AABB::zero.GetCenter(), Vector3f(0, 0, 0)},
        {"AABB extent", AABB::zero.GetExtent(), Vector3f(0, 0, 0)},
    };
    for (const auto& v : vectors3)
        EXPECT_EQ(v.expected, v.actual) << v.name;
    const struct
    {
        const char* name;
        Vector2f actual, expected;
    } vectors2[] = {
        {"zero", Vector2f::zero, Vector2f(0, 0)},
        {"one", Vector2f::one, Vector2f(1, 1)},
        {"xAxis", Vector2f::xAxis, Vector2f(1, 0)},
        {"yAxis", Vector2f::yAxis, Vector2f(0, 1)},
        {"infinityVec", Vector2f::infinityVec, Vector2f(Vector2f::infinity, Vector2f::infinity)},
    };
    for (const auto& v : vectors2)
        EXPECT_EQ(v.expected, v.actual) << v.name;

    // In a flat array of nine, the diagonal sits at 0, 4 and 8, the multiples of 4; the 4x4 loop
    // below uses multiples of 5 for 0, 5, 10 and 15.
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(i % 4 == 0 ? 1.0f : 0.0f, Matrix3x3f::identity[i]) << i;
        // Comparing bits also rejects a negative zero.
        EXPECT_EQ(0u, Bits(Matrix3x3f::zero[i])) << i;
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, Matrix4x4f::identity.GetPtr()[i]) << i;
}

// The loading thread is the main thread; the half tables are built on the first conversion.
TEST(StaticGlobals, MainThreadAndLazyHalfTables)
{
    EXPECT_TRUE(Thread::EqualsCurrentThreadID(Thread::mainThreadId));
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());

    // Uses the value saved during loading, because by now another test may have converted a half
    // and built the tables.
    EXPECT_FALSE(gHalfTablesReadyAtLoad);
    // In half precision 1.0 has sign 0, a biased exponent of 15 and an empty mantissa: 15 << 10 is
    // 0x3C00.
    EXPECT_EQ(0x3C00, FloatToHalf(1.0f));
    EXPECT_EQ(1, g_FloatToHalf.m_Initialized.load());
}
