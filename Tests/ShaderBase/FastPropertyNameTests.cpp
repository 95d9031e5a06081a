#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "ShaderBase/ShaderBaseTestSupport.h"

using ZazovoDor::FastPropertyName;

namespace
{
// Registered by this file's static initialisation, before any table exists.
FastPropertyName s_NameFromStaticInit("_NameRegisteredDuringStaticInit");
} // namespace

TEST(FastPropertyNameTest, NameFromStaticInitialisationGetsItsValueOnceTablesExist)
{
    shaderbase_test::EnsurePropertyNameTables();
    EXPECT_NE(-1, s_NameFromStaticInit.index);
    EXPECT_STREQ("_NameRegisteredDuringStaticInit", s_NameFromStaticInit.GetName());
    EXPECT_EQ(s_NameFromStaticInit.index, ZazovoDor::GetFastPropertyIndexByName("_NameRegisteredDuringStaticInit"));
}

TEST(FastPropertyNameTest, CommonNamesInternToDenseStableIndices)
{
    shaderbase_test::EnsurePropertyNameTables();
    FastPropertyName a("_FpnTestFirst");
    FastPropertyName again("_FpnTestFirst");
    FastPropertyName b("_FpnTestSecond");
    EXPECT_FALSE(a.IsBuiltin());
    EXPECT_EQ(a.index, again.index);
    EXPECT_EQ(a.index + 1, b.index);
    EXPECT_STREQ("_FpnTestFirst", a.GetName());
    EXPECT_STREQ("_FpnTestSecond", b.GetName());
}

TEST(FastPropertyNameTest, BuiltinNamesCarryTheirKindAndIndex)
{
    shaderbase_test::EnsurePropertyNameTables();
    struct Case
    {
        const char* name;
        uint32_t value;
        const char* text; // what GetName gives back (aliases give the base name)
    } cases[] = {
        {"_Time", 0x40000000u + 70, "_Time"},
        {"ostra_LightColor", 0x40000000u + 0, "ostra_LightColor0"},
        {"glstate_light2_position", 0x40000000u + 10, "ostra_LightPosition2"},
        {"ostra_StereoEyeIndex", 0x40000000u + 122, "ostra_StereoEyeIndex"},
        {"ostra_MatrixV", 0x80000000u + 1, "ostra_MatrixV"},
        {"_World2Shadow2", 0x80000000u + 8, "ostra_WorldToShadow2"},
        {"white", 0xC0000000u + 0, "white"},
        {"ostra_ProbeVolumeSH", 0xC0000000u + 24, "ostra_ProbeVolumeSH"},
    };
    FastPropertyName before("_FpnBeforeBuiltins");
    for (const Case& c : cases)
    {
        FastPropertyName n(c.name);
        EXPECT_EQ(c.value, (uint32_t)n.index) << c.name;
        EXPECT_TRUE(n.IsBuiltin()) << c.name;
        EXPECT_STREQ(c.text, n.GetName()) << c.name;
    }
    // Built-ins take no common index, and instance matrices are ordinary names.
    FastPropertyName after("_FpnAfterBuiltins");
    EXPECT_EQ(before.index + 1, after.index);
    FastPropertyName mvp("glstate_matrix_mvp");
    EXPECT_FALSE(mvp.IsBuiltin());
    EXPECT_TRUE(FastPropertyName("_Time").IsBuiltinVector());
    EXPECT_TRUE(FastPropertyName("ostra_MatrixV").IsBuiltinMatrix());
    EXPECT_TRUE(FastPropertyName("white").IsBuiltinTexEnv());
}

TEST(FastPropertyNameTest, UninitialisedAndUnknownIndicesReadNoninit)
{
    shaderbase_test::EnsurePropertyNameTables();
    FastPropertyName none;
    EXPECT_EQ(-1, none.index);
    EXPECT_FALSE(none.IsBuiltin());
    EXPECT_STREQ("<noninit>", none.GetName());
    FastPropertyName past;
    past.index = 0x3FFFFFFF;
    EXPECT_STREQ("<noninit>", past.GetName());
    FastPropertyName vectorPast;
    vectorPast.index = 0x40000000 + 123;
    EXPECT_STREQ("<noninit>", vectorPast.GetName());
}

TEST(FastPropertyNameTest, TwentyEightBitHashIsTheLowBitsOfTheStandardCrc)
{
    EXPECT_EQ(0u, ZazovoDor::GenerateFastPropertyName28BitHash(""));
    EXPECT_EQ(0x052441C2u, ZazovoDor::GenerateFastPropertyName28BitHash("abc"));
    for (const char* name : {"_MainTex", "_Color", "_BumpMap", "x", "a fairly long property name with spaces"})
    {
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(name), (uInt)strlen(name));
        EXPECT_EQ((unsigned)(crc & 0x0FFFFFFFu), ZazovoDor::GenerateFastPropertyName28BitHash(name)) << name;
    }
}

TEST(FastPropertyNameTest, NameFromHashFindsInternedNamesOnly)
{
    shaderbase_test::EnsurePropertyNameTables();
    FastPropertyName color("_FpnHashColor");
    FastPropertyName time("_Time");
    FastPropertyName found;
    found.InitBy28BitHash(ZazovoDor::GenerateFastPropertyName28BitHash("_FpnHashColor"));
    EXPECT_EQ(color.index, found.index);
    found.InitBy28BitHash(ZazovoDor::GenerateFastPropertyName28BitHash("_Time"));
    EXPECT_EQ(time.index, found.index);
    found.InitBy28BitHash(ZazovoDor::GenerateFastPropertyName28BitHash("_FpnNeverInterned"));
    EXPECT_EQ(-1, found.index);
}

// Between two runs the tables are down: a name made then is not queued, or the next start-up would
// write into an object long gone (a temporary on a stack).
TEST(FastPropertyNameTest, ANameMadeBetweenTwoRunsIsNotQueued)
{
    shaderbase_test::EnsurePropertyNameTables();
    ZazovoDor::CommonPropertyNames::StaticCleanup(nullptr);
    {
        FastPropertyName between("_FpnMadeBetweenRuns");
        EXPECT_EQ(-1, between.index);
    }
    EXPECT_EQ(0, ZazovoDor::CommonPropertyNames::GetPendingCount());
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    FastPropertyName after("_FpnMadeBetweenRuns");
    EXPECT_NE(-1, after.index);
    s_NameFromStaticInit.Init("_NameRegisteredDuringStaticInit");
}

TEST(FastPropertyNameTest, RegistrationsBeforeTheTablesAreQueuedBeyondFiveHundred)
{
    shaderbase_test::EnsurePropertyNameTables();
    ZazovoDor::CommonPropertyNames::StaticCleanup(nullptr);
    // As in a process before its first start-up.
    ZazovoDor::CommonPropertyNames::ForgetTablesWereBuilt();
    const int kCount = 700;
    std::vector<FastPropertyName> names(kCount);
    std::vector<std::string> texts;
    for (int i = 0; i < kCount; ++i)
        texts.push_back("_Queued" + std::to_string(i));
    for (int i = 0; i < kCount; ++i)
        names[i].Init(texts[i].c_str());
    // Off the stack, as a static's would be: a local is not queued (see below).
    std::vector<FastPropertyName> builtinHolder(1);
    FastPropertyName& builtin = builtinHolder[0];
    builtin.Init("_Time");
    // Asking for a value by name queues nothing: there is no object to receive it later.
    EXPECT_EQ(-1, ZazovoDor::GetFastPropertyIndexByName("_QueuedByLookup"));
    for (const FastPropertyName& n : names)
        EXPECT_EQ(-1, n.index);
    EXPECT_EQ(-1, builtin.index);
    EXPECT_EQ(kCount + 1, ZazovoDor::CommonPropertyNames::GetPendingCount());

    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    EXPECT_EQ(0, ZazovoDor::CommonPropertyNames::GetPendingCount());
    // Fresh tables: the queued names got indices in the order they were queued.
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(i, names[i].index);
        EXPECT_EQ(texts[i], names[i].GetName());
    }
    EXPECT_EQ(0x40000000 + 70, builtin.index);
    // The tables were rebuilt: names interned earlier in this process must be looked up again.
    s_NameFromStaticInit.Init("_NameRegisteredDuringStaticInit");
}

// Before the first start-up a name on the caller's stack is not queued: the replay would write
// into whatever frame lives there by then (a later case's locks and locals).
TEST(FastPropertyNameTest, ALocalNameMadeBeforeTheFirstStartUpIsNotQueued)
{
    shaderbase_test::EnsurePropertyNameTables();
    ZazovoDor::CommonPropertyNames::StaticCleanup(nullptr);
    ZazovoDor::CommonPropertyNames::ForgetTablesWereBuilt();
    {
        FastPropertyName local("_FpnLocalBeforeFirstStartUp");
        EXPECT_EQ(-1, local.index);
    }
    // Made on another thread's stack as well.
    std::thread([] { FastPropertyName other("_FpnOtherThreadBeforeFirstStartUp"); }).join();
    EXPECT_EQ(0, ZazovoDor::CommonPropertyNames::GetPendingCount());
    std::vector<FastPropertyName> kept(1);
    kept[0].Init("_FpnHeldBeforeFirstStartUp");
    EXPECT_EQ(1, ZazovoDor::CommonPropertyNames::GetPendingCount());
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    EXPECT_STREQ("_FpnHeldBeforeFirstStartUp", kept[0].GetName());
    s_NameFromStaticInit.Init("_NameRegisteredDuringStaticInit");
}

// The engine keeps some names in statics; the tables are rebuilt by every start-up of the runtime
// in the process, and a kept name follows each rebuild (a plain one keeps its old index).
TEST(FastPropertyNameTest, KeptNamesAreInternedAgainByEveryRebuildOfTheTables)
{
    shaderbase_test::EnsurePropertyNameTables();
    ZazovoDor::KeptPropertyName kept("_FpnKeptAcrossRebuilds");
    EXPECT_EQ(kept.index, ZazovoDor::GetFastPropertyIndexByName("_FpnKeptAcrossRebuilds"));
    {
        // Gone before the rebuild: the rebuild must not write into it.
        ZazovoDor::KeptPropertyName shortLived("_FpnKeptShortLived");
        EXPECT_NE(-1, shortLived.index);
    }
    ZazovoDor::CommonPropertyNames::StaticCleanup(nullptr);
    EXPECT_EQ(-1, kept.index);
    EXPECT_STREQ("<noninit>", kept.GetName());
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    // A different history after the rebuild.
    FastPropertyName other("_FpnInternedFirstAfterTheRebuild");
    EXPECT_STREQ("_FpnKeptAcrossRebuilds", kept.GetName());
    EXPECT_EQ(kept.index, ZazovoDor::GetFastPropertyIndexByName("_FpnKeptAcrossRebuilds"));
    s_NameFromStaticInit.Init("_NameRegisteredDuringStaticInit");
}

TEST(FastPropertyNameTest, StoredAsItsTextAndInternedAgainOnReading)
{
    shaderbase_test::EnsurePropertyNameTables();
    FastPropertyName written("_FpnStoredName");
    dynamic_array<unsigned char> data(kMemTempAlloc);
    {
        MemoryCacheWriter sink(data);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(written, "value");
        ASSERT_TRUE(write.GetCachedWriter().CompleteWriting());
    }
    // A 32-bit length and the text, padded to four bytes: never the index.
    ASSERT_EQ(4u + 16u, data.size());
    EXPECT_EQ(0, memcmp(data.data() + 4, "_FpnStoredName", 14));

    // Another process would have other indices: rebuild the tables with a different history.
    ZazovoDor::CommonPropertyNames::StaticCleanup(nullptr);
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    FastPropertyName first("_FpnSomethingElseFirst");
    FastPropertyName read;
    MemoryCacheReader source(data);
    StreamedBinaryRead<false> reader;
    reader.Init(kNoTransferInstructionFlags).InitRead(source, 0, data.size());
    reader.Transfer(read, "value");
    EXPECT_STREQ("_FpnStoredName", read.GetName());
    EXPECT_EQ(first.index + 1, read.index);
    s_NameFromStaticInit.Init("_NameRegisteredDuringStaticInit");
}

TEST(FastPropertyNameTest, ThreadsInterningAtOnceGetOneIndexPerName)
{
    shaderbase_test::EnsurePropertyNameTables();
    const int kThreads = 4, kNames = 400;
    std::vector<std::vector<FastPropertyName>> results(kThreads, std::vector<FastPropertyName>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &results] {
            // Every thread interns the same shared names and some of its own, interleaved.
            for (int i = 0; i < kNames; ++i)
            {
                std::string text = (i % 2) ? "_FpnShared" + std::to_string(i) : "_FpnOwn" + std::to_string(t) + "_" + std::to_string(i);
                results[t][i].Init(text.c_str());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        for (int i = 0; i < kNames; ++i)
        {
            std::string text = (i % 2) ? "_FpnShared" + std::to_string(i) : "_FpnOwn" + std::to_string(t) + "_" + std::to_string(i);
            ASSERT_EQ(text, results[t][i].GetName());
            if (i % 2)
            {
                EXPECT_EQ(results[0][i].index, results[t][i].index);
            }
        }
    }
}
