/*
 * Feeds proc-style text through the systeminfo parsers, then checks the live getters, the language
 * tables and the writable folders. The getters read state held outside the tests: values set
 * through HTVSystemInfo and TvService_SetIdentity stay until changed, so each test ends its
 * changes with another set or a reset. The checks on the running machine ask only for plausible
 * answers, such as a count above zero.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Platform/TvService/TvServiceControl.h"
#include "Runtime/Player/Input/TvSystemInfo.h"
#include "Tests/Player/PlayerTestDoubles.h"

TEST(TvSystemInfo, KeyValueLinesAndTheProcReaders)
{
    std::istringstream text("processor\t: 0\nmodel name\t: Test CPU  \nno colon here\nempty:\n"
                            "processor\t: 1\n  spaced key :  v \nmodel name: second\n");
    // Seven lines give five entries. Repeated keys are not merged, since the text has only four
    // distinct ones, and the line without a colon yields none.
    const systeminfo::KeyValueLines lines = systeminfo::ParseKeyValueLines(text);
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ("Test CPU", systeminfo::FindKeyValue(lines, "model name")) << "the first match";
    EXPECT_EQ("v", systeminfo::FindKeyValue(lines, "spaced key"));
    EXPECT_EQ("", systeminfo::FindKeyValue(lines, "empty"));
    std::istringstream cpuinfo("processor : 0\nprocessor : 1\nprocessor : 2\nBogoMIPS : 1.0\n");
    EXPECT_EQ(3, systeminfo::CountProcessorsInCpuInfo(cpuinfo));
    std::istringstream status("Name:\tx\nVmSize:\t  204800 kB\n");
    // The kB figure is divided by 1024: 204800 / 1024 = 200. A status text without VmSize gives 0
    // instead of failing.
    EXPECT_EQ(200, systeminfo::VirtualMemoryMBFromStatus(status));
    std::istringstream noStatus("Name:\tx\n");
    EXPECT_EQ(0, systeminfo::VirtualMemoryMBFromStatus(noStatus));

    // This machine's own answers.
    EXPECT_GT(systeminfo::GetProcessorCount(), 0);
    EXPECT_GT(systeminfo::GetPhysicalMemoryMB(), 0);
    EXPECT_GT(systeminfo::GetUsedVirtualMemoryMB(), 0);
    EXPECT_FALSE(systeminfo::GetOperatingSystem().empty());
    EXPECT_EQ(28, systeminfo::GetRuntimePlatform());
    EXPECT_EQ("HalvordTVPlayer", systeminfo::GetRuntimePlatformString());
    // The edges matter here: 0 and 27 get the generic name with their number, 28 is the player
    // itself, and 29 and negative values are Unknown.
    const struct { int platform; const char* name; } platformNames[] = {
        {28, "HalvordTVPlayer"}, {1, "StandalonePlayer1"}, {13, "StandalonePlayer13"}, {5, "WebPlayer5"},
        {0, "Platform0"}, {27, "Platform27"}, {29, "Unknown"}, {99, "Unknown"}, {-1, "Unknown"},
    };
    for (const auto& entry : platformNames)
        EXPECT_EQ(entry.name, systeminfo::GetRuntimePlatformString(entry.platform)) << entry.platform;
    EXPECT_TRUE(systeminfo::IsPlatformStandalone(13));
    EXPECT_FALSE(systeminfo::IsPlatformStandalone(28));
    EXPECT_TRUE(systeminfo::IsPlatformWebPlayer(5));
    TvService_SetIdentity(nullptr, nullptr, "duid-77", 0);
    EXPECT_EQ("duid-77", systeminfo::GetDeviceUniqueIdentifier());
    TvService_Reset();
}

TEST(TvSystemInfo, LanguagesAndTheirCodes)
{
    EXPECT_EQ(10, systeminfo::GetSystemLanguage());
    PlayerTest::ConsoleCapture console;
    HTVSystemInfo::SetSystemLanguage(42);
    EXPECT_EQ(42, systeminfo::GetSystemLanguage());
    // One past 42, the last value accepted above: the call logs an error and leaves the stored
    // language alone.
    HTVSystemInfo::SetSystemLanguage(43);
    EXPECT_TRUE(console.Has("ERROR: Selected language was not found.\n"));
    EXPECT_EQ(42, systeminfo::GetSystemLanguage());
    // Back to the value the first check expects, so the test can run again in the same process.
    HTVSystemInfo::SetSystemLanguage(10);

    // Region suffixes are ignored for en-GB and de_AT, with either separator, but the script part
    // of a zh code picks its own language. Unknown and empty codes give 42.
    const struct
    {
        const char* code;
        int language;
    } kCases[] = {{"af", 0},     {"en-GB", 10}, {"ru", 30},        {"sr", 31},      {"hr", 42},
                  {"sk", 32},    {"vi", 39},    {"zh-hant-TW", 41}, {"zh-hans", 40}, {"zh-CN", 6},
                  {"xx", 42},    {"", 42},      {"de_AT", 15}};
    for (const auto& c : kCases)
        EXPECT_EQ(c.language, systeminfo::ISOToSystemLanguage(c.code)) << c.code;
    EXPECT_EQ("en", systeminfo::GetSystemLanguageCulture(10));
    EXPECT_EQ("SerboCroatian", systeminfo::GetSystemLanguageString(31));
    // 40 is a value the code table returns for zh-hans, yet it has no name string.
    EXPECT_EQ("", systeminfo::GetSystemLanguageString(40));
    EXPECT_EQ("", systeminfo::GetSystemLanguageCulture(-1));
}

TEST(TvSystemInfo, TheWritableFoldersLieUnderTheStoragePath)
{
    HTVSystemInfo::SetPersistentDataPath("/store");
    EXPECT_EQ("/store/_persist", systeminfo::GetPersistentDataPath().substr(0, 15));
    // A find result of 0 means the cache path begins with the persistent path.
    EXPECT_EQ(0u, systeminfo::GetTemporaryCachePath().find(systeminfo::GetPersistentDataPath()));
    EXPECT_EQ("temp", systeminfo::GetTemporaryCachePath().substr(systeminfo::GetTemporaryCachePath().size() - 4));
    HTVSystemInfo::SetPersistentDataPath("");
}
