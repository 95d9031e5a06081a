/*
 * Exercises the global keyword registry behind `keywords` and the ShaderKeywordSet bit sets that
 * its indices address. The fixture rebuilds the registry for its tests, so they begin with the 29
 * built-in names, and a new name takes the next index from 29 up. From there the tests turn names
 * into indices, strings into sets and sets back into sorted strings, fill the registry to its
 * limit of 256, and register from several threads. Registry and log-once state are shared by the
 * whole process, so both are reset before anything is counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Support/LogCapture.h"

namespace ShaderKeywordsTestsSupport
{
class ShaderKeywordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops whatever registry is still standing first, because the counts and indices expected
        // below hold only for a fresh one.
        keywords::Cleanup();
        keywords::Initialize();
        ClearRepeatingLogMessageState();
    }
    void TearDown() override { keywords::Cleanup(); }
};

// Goes through c_str() so that results compare and print as plain std::string values.
std::string ToString(const ShaderKeywordSet& set)
{
    OstraStr text;
    keywords::KeywordSetToString(set, text);
    return std::string(text.c_str());
}
} // namespace
using namespace ShaderKeywordsTestsSupport;

TEST_F(ShaderKeywordsTest, BuiltinKeywordsHaveTheirFixedIndices)
{
    // Position in this list is the expected index: "SPOT" is 0 and "ETC1_EXTERNAL_ALPHA" is 28.
    // Reordering entries changes what is tested.
    const char* const expected[kBuiltinKeywordCount] = {
        "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_DEPTH", "SHADOWS_SCREEN",
        "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_OFF",
        "LIGHTMAP_ON", "DIRLIGHTMAP_COMBINED", "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_OFF", "DYNAMICLIGHTMAP_ON",
        "FOG_LINEAR", "FOG_EXP", "FOG_EXP2", "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "OSTRA_HDR_ON",
        "LOD_FADE_PERCENTAGE", "LOD_FADE_CROSSFADE", "INSTANCING_ON", "OSTRA_SINGLE_PASS_STEREO",
        "ETC1_EXTERNAL_ALPHA"};
    EXPECT_EQ(29, keywords::GetTotalKeywordCount());
    for (int i = 0; i < kBuiltinKeywordCount; ++i)
    {
        EXPECT_EQ(i, keywords::Create(expected[i])) << expected[i];
        EXPECT_STREQ(expected[i], keywords::GetKeywordName(i));
    }
    // The first free index is 29. Repeating the name returns that index again and the total grows
    // by one, not two.
    EXPECT_EQ(29, keywords::Create("MY_FIRST_KEYWORD"));
    EXPECT_EQ(29, keywords::Create("MY_FIRST_KEYWORD"));
    EXPECT_EQ(30, keywords::GetTotalKeywordCount());
    // An index outside the registry, on either side, yields an empty string rather than null.
    EXPECT_STREQ("", keywords::GetKeywordName(300));
    EXPECT_STREQ("", keywords::GetKeywordName(-1));
}

TEST_F(ShaderKeywordsTest, StringFormIsSortedAndParsingAcceptsAnyOrderAndSpacing)
{
    // `canonical` is sorted by name, not by index: SPOT has index 0 and FOG_LINEAR 17, yet
    // FOG_LINEAR is printed first.
    struct Case
    {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"  ZED_KEY  ALPHA_KEY  ", "ALPHA_KEY ZED_KEY"},
        {"ALPHA_KEY ZED_KEY", "ALPHA_KEY ZED_KEY"},
        {"FOG_LINEAR SPOT", "FOG_LINEAR SPOT"},
        {"SPOT   FOG_LINEAR", "FOG_LINEAR SPOT"},
        {"", ""},
        {"    ", ""},
        {"TAB\tINSIDE", "TAB\tINSIDE"}, // only the space separates
    };
    for (const Case& c : cases)
    {
        ShaderKeywordSet set;
        set.Enable(200); // parsing clears the set first
        keywords::StringToKeywordSet(OstraStr(c.text), set);
        EXPECT_EQ(c.canonical, ToString(set)) << "'" << c.text << "'";
        // This set starts empty, so a leftover bit 200 in `set` would make the comparison fail.
        ShaderKeywordSet reparsed;
        keywords::StringToKeywordSet(OstraStr(c.canonical), reparsed);
        EXPECT_TRUE(set == reparsed) << c.text;
    }
    ShaderKeywordSet two;
    keywords::StringToKeywordSet(OstraStr("  ZED_KEY  ALPHA_KEY  "), two);
    EXPECT_EQ(2, two.CountEnabled());
    EXPECT_TRUE(two.IsEnabled(keywords::Create("ZED_KEY")));
    EXPECT_TRUE(two.IsEnabled(keywords::Create("ALPHA_KEY")));
}

TEST_F(ShaderKeywordsTest, LongStringsParseThroughHeapScratch)
{
    std::string text;
    std::vector<std::string> names;
    for (int i = 0; i < 120; ++i)
    {
        // Starting at 1000 keeps each number four digits long, so string order equals numeric
        // order and `names` needs no sort. With the 29 built-ins, 120 names also stay below the
        // limit of 256.
        names.push_back("A_RATHER_LONG_KEYWORD_NAME_NUMBER_" + std::to_string(1000 + i));
        text += names.back() + "  ";
    }
    // Each entry is 38 characters and two spaces, 4800 in all; the test stops here if the input
    // ever shrinks to 1984 or less.
    ASSERT_GT(text.size(), 1984u);
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(OstraStr(text.c_str()), set);
    EXPECT_EQ(120, set.CountEnabled());
    std::string joined;
    for (const std::string& n : names) // already in ascending order
        joined += (joined.empty() ? "" : " ") + n;
    EXPECT_EQ(joined, ToString(set));
}

TEST_F(ShaderKeywordsTest, NameListsJoinSortedWithoutEmptyGaps)
{
    OstraStr out;
    keywords::KeywordNamesToString(std::vector<std::string>{"B", "", "A"}, out);
    EXPECT_STREQ("A B", out.c_str());
    // Upper case sorts before lower case, and the call replaces the text left in `out` by the
    // previous one.
    keywords::KeywordNamesToString(std::vector<OstraStr>{OstraStr("b"), OstraStr("B"), OstraStr("AB")}, out);
    EXPECT_STREQ("AB B b", out.c_str());
    keywords::KeywordNamesToString(std::vector<std::string>{}, out);
    EXPECT_STREQ("", out.c_str());
    // Joining registers nothing.
    EXPECT_EQ(29, keywords::GetTotalKeywordCount());

    ShaderKeywordSet set;
    set.Enable(kKeywordSpot);
    set.Enable(kKeywordFogExp2);
    set.Enable(kKeywordDirectional);
    std::vector<std::string> names;
    keywords::KeywordSetToKeywordNames(set, names);
    EXPECT_EQ((std::vector<std::string>{"DIRECTIONAL", "FOG_EXP2", "SPOT"}), names);
    EXPECT_EQ("", ToString(ShaderKeywordSet()));
}

TEST_F(ShaderKeywordsTest, TheTwoHundredFiftySeventhNameSharesTheLastBitAndLogsOnce)
{
    // The log-once state lives in the runtime start-up table's statics.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ClearRepeatingLogMessageState();
    LogCapture log;
    // Registers FILL_029 to FILL_255. Zero padding makes their string order match their index
    // order, which the list checks below depend on. Using up the last index logs nothing.
    for (int i = keywords::GetTotalKeywordCount(); i < kMaxShaderKeywords; ++i)
    {
        char name[32];
        snprintf(name, sizeof(name), "FILL_%03d", i);
        EXPECT_EQ(i, keywords::Create(name));
    }
    EXPECT_EQ(256, keywords::GetTotalKeywordCount());
    EXPECT_EQ(0u, log.Size());

    // A full registry answers with 255, the index already owned by FILL_255, and adds no entry.
    // The repeat returns the same index without a second message.
    EXPECT_EQ(255, keywords::Create("ONE_TOO_MANY"));
    EXPECT_EQ(255, keywords::Create("ONE_TOO_MANY"));
    EXPECT_EQ(256, keywords::GetTotalKeywordCount());
    ASSERT_EQ(1u, log.Count("Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored."));
    // The message is limited to once per name, so a different name still gets its own.
    EXPECT_EQ(255, keywords::Create("ANOTHER_ONE"));
    EXPECT_EQ(1u, log.Count("keyword ANOTHER_ONE will be ignored"));

    // The registered names follow in strcmp order, each behind one space.
    std::string message;
    for (const std::string& m : LogCapture::Messages())
        if (m.find("ONE_TOO_MANY") != std::string::npos)
            message = m;
    const std::string marker = "Keywords used in project now:";
    size_t at = message.find(marker);
    ASSERT_NE(std::string::npos, at);
    std::string list = message.substr(at + marker.size());
    // The leading space anchors each search at the start of a name. The trailing space after
    // DIRECTIONAL keeps it from matching DIRECTIONAL_COOKIE.
    size_t firstFill = list.find(" FILL_029");
    size_t lastFill = list.find(" FILL_255");
    size_t directional = list.find(" DIRECTIONAL ");
    size_t spot = list.find(" SPOT ");
    size_t emission = list.find(" _EMISSION");
    // npos is the largest size_t, so a missing FILL_029 would otherwise satisfy the next
    // comparison.
    EXPECT_NE(std::string::npos, firstFill);
    EXPECT_LT(directional, firstFill);  // 'D' < 'F'
    EXPECT_LT(lastFill, spot);          // 'F' < 'S'
    EXPECT_LT(spot, emission);          // 'S' < '_'
    EXPECT_EQ(' ', list[0]);
}

TEST(ShaderKeywordSetTest, BitsAreWordsOfThirtyTwo)
{
    ShaderKeywordSet set;
    EXPECT_TRUE(set.IsEmpty());
    // Index i sits in word i / 32 at bit i % 32: 100 = 3 * 32 + 4 gives bit 4 of word 3, and 255
    // gives bit 31 of word 7.
    for (int i : {0, 31, 32, 100, 255})
        set.Enable(i);
    EXPECT_EQ(0x80000001u, set.GetWord(0));
    EXPECT_EQ(1u, set.GetWord(1));
    EXPECT_EQ(1u << 4, set.GetWord(3));
    EXPECT_EQ(0x80000000u, set.GetWord(7));
    ShaderKeywordSet other;
    other.Enable(5);
    other.Union(set);
    EXPECT_EQ(6, other.CountEnabled());
    other.Disable(5);
    EXPECT_TRUE(other == set);
}

TEST_F(ShaderKeywordsTest, RegistryStartsOnDemandAndThreadsRegisterSafely)
{
    // With the registry torn down, the name lookup itself has to bring it back, complete with the
    // built-ins.
    keywords::Cleanup();
    EXPECT_STREQ("SPOT", keywords::GetKeywordName(0));
    EXPECT_EQ(29, keywords::GetTotalKeywordCount());

    const int kThreads = 4, kNames = 50;
    std::vector<std::vector<int>> indices(kThreads, std::vector<int>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &indices] {
            for (int i = 0; i < kNames; ++i)
                indices[t][i] = keywords::Create(("THREADED_KEYWORD_" + std::to_string(i)).c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    // Four threads race for the same 50 names, and a total of 79 shows that each was registered
    // once. Which name gets which index depends on timing, so the checks compare rows and map
    // indices back to names.
    EXPECT_EQ(29 + kNames, keywords::GetTotalKeywordCount());
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(indices[0], indices[t]);
    for (int i = 0; i < kNames; ++i)
        EXPECT_EQ("THREADED_KEYWORD_" + std::to_string(i), keywords::GetKeywordName(indices[0][i]));
}
