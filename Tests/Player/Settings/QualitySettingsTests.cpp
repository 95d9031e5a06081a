#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player/Settings/SettingsTestSupport.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Player/Prefs/PlayerPrefs.h"
#include "Runtime/Player/Screen/ScreenManager.h"

using namespace SettingsTest;

namespace
{
class QualitySettingsTest : public SettingsManagerTest
{
protected:
    void SetUp() override
    {
        SettingsManagerTest::SetUp();
        PlayerPrefs::GetStore() = XmlOptions();
    }
    void TearDown() override
    {
        PlayerPrefs::GetStore() = XmlOptions();
        SettingsManagerTest::TearDown();
    }
};

// A 1280x720 window that counts the video modes it is given.
class ModeCountingScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 1280; }
    int GetHeight() const override { return 720; }
    void SetResolutionImmediate(int, int, bool, int) override { ++modes; }
    static int modes;
};
int ModeCountingScreen::modes = 0;
ScreenManager* MakeModeCountingScreen()
{
    return new ModeCountingScreen();
}

// One "Fastest" level as current level 0.
const char kGoldenOneLevel[] = "00000000 01000000"
                               "07000000 46617374 65737400"
                               "00000000 00000000 00000000 01000000 01000000"
                               "00007041 00000040 abaaaa3e"
                               "8988883d cdcc4c3e efeeee3e"
                               "01000000 01000000 00000000 00000000"
                               "00000000"
                               "00000000 9a99993e 00000000 04000000 02000000 04000000"
                               "00000000";

// Version-4 data: six levels under other names, the mobile default as the level in effect.
struct StoredVersion4
{
    std::vector<QualitySetting> levels;
    int32_t mobile = 1;
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
    }
};

TEST_F(QualitySettingsTest, TheStoredLayoutMatchesGoldenBytesInBothByteOrders)
{
    QualitySettings* settings = Create<QualitySettings>();
    ReadBytes<false>(*settings, FromHex(kGoldenOneLevel));
    ASSERT_EQ(1, settings->GetLevelCount());
    EXPECT_EQ(Compact(kGoldenOneLevel), ToHex(WriteBytes<false>(*settings)));
    const QualitySetting fastest;
    EXPECT_EQ(std::string("Fastest"), settings->GetLevels()[0].name.c_str());
    EXPECT_EQ(fastest.lodBias, settings->GetLevels()[0].lodBias);

    QualitySettings* defaults = Create<QualitySettings>();
    const dynamic_array<uint8_t> big = WriteBytes<true>(*defaults);
    EXPECT_EQ("00000005000000060000000746617374", ToHex(big).substr(0, 32));
    QualitySettings* copy = Create<QualitySettings>();
    ReadBytes<true>(*copy, big);
    ASSERT_EQ(6, copy->GetLevelCount());
    EXPECT_EQ(ToHex(WriteBytes<false>(*defaults)), ToHex(WriteBytes<false>(*copy)));
    EXPECT_EQ(4096, copy->GetLevels()[5].particleRaycastBudget);
    EXPECT_EQ(2.0f, copy->GetLevels()[5].lodBias);
    EXPECT_EQ((std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}),
              copy->GetQualitySettingsNames());

    TypeTree tree;
    GenerateTypeTree(*defaults, tree);
    EXPECT_EQ(5, tree.Root().GetNode()->m_Version);
    TypeTreeIterator current = tree.Root().Children();
    EXPECT_STREQ("m_CurrentQuality", current.Name().c_str());
    EXPECT_EQ(0x800u, current.GetNode()->m_MetaFlag & 0x800u);
    EXPECT_STREQ("m_StrippedMaximumLODLevel", current.Next().Next().Name().c_str());
}

TEST_F(QualitySettingsTest, ConsistencyClampsEveryLevelAndRepairsAnEmptyList)
{
    const struct
    {
        int antiAliasing, expectedAA, cascades, expectedCascades, blendWeights, expectedBlend;
    } cases[] = {{3, 2, 3, 2, 3, 2}, {6, 4, 0, 1, 0, 1}, {16, 8, 9, 4, 9, 4}, {1, 0, 2, 2, 2, 2}, {8, 8, 4, 4, 4, 4}};
    for (const auto& c : cases)
    {
        QualitySettings* settings = Create<QualitySettings>();
        // Write the raw values through the stored layout so CheckConsistency sees them as loaded.
        std::string hex = Compact(kGoldenOneLevel);
        auto put = [&hex](size_t word, int32_t value) {
            char text[9];
            snprintf(text, sizeof(text), "%08x", __builtin_bswap32((uint32_t)value));
            hex.replace(word * 8, 8, text);
        };
        put(9, c.cascades);
        put(16, c.blendWeights);
        put(19, c.antiAliasing);
        ReadBytes<false>(*settings, FromHex(hex));
        settings->CheckConsistency();
        EXPECT_EQ(c.expectedAA, settings->GetCurrent().antiAliasing) << c.antiAliasing;
        EXPECT_EQ(c.expectedCascades, settings->GetCurrent().shadowCascades) << c.cascades;
        EXPECT_EQ(c.expectedBlend, settings->GetCurrent().blendWeights) << c.blendWeights;
    }

    QualitySettings* empty = Create<QualitySettings>();
    ReadBytes<false>(*empty, FromHex("05000000 00000000 00000000"));
    EXPECT_EQ(0, empty->GetLevelCount());
    EXPECT_EQ(std::string("Good"), empty->GetCurrent().name.c_str()) << "readable before the repair";
    empty->CheckConsistency();
    ASSERT_EQ(1, empty->GetLevelCount());
    EXPECT_EQ(std::string("Good"), empty->GetLevels()[0].name.c_str());
    EXPECT_EQ(256, empty->GetLevels()[0].particleRaycastBudget);
    EXPECT_EQ(0, empty->GetCurrentIndex());
}

TEST_F(QualitySettingsTest, TheLevelInEffectComesFromThePreferencesAndIsPersisted)
{
    const struct
    {
        int stored;
        int expected;
    } cases[] = {{9, 2}, {-3, 0}, {1, 1}};
    // A list of three copies of the stored "Fastest" record.
    for (const auto& c : cases)
    {
        QualitySettings* loaded = Create<QualitySettings>();
        std::string three = Compact(kGoldenOneLevel);
        three.replace(8, 8, "03000000");
        const std::string record = Compact(kGoldenOneLevel).substr(16, Compact(kGoldenOneLevel).size() - 24);
        three.insert(three.size() - 8, record + record);
        ReadBytes<false>(*loaded, FromHex(three));
        ASSERT_EQ(3, loaded->GetLevelCount());
        PlayerPrefs::SetInt("OstraGraphicsQuality", c.stored);
        loaded->CheckConsistency();
        loaded->AwakeFromLoad(0);
        EXPECT_EQ(c.expected, loaded->GetCurrentIndex()) << c.stored;
    }

    QualitySettings* defaults = Create<QualitySettings>();
    defaults->SetCurrentIndex(3, false);
    EXPECT_EQ(3, PlayerPrefs::GetInt("OstraGraphicsQuality", -1));
    EXPECT_TRUE(defaults->SetCurrent("Simple", false));
    EXPECT_EQ(2, defaults->GetCurrentIndex());
    EXPECT_FALSE(defaults->SetCurrent("simple", false)) << "names compare exactly";
    EXPECT_EQ(2, PlayerPrefs::GetInt("OstraGraphicsQuality", -1));
    EXPECT_EQ(1, defaults->GetAppliedAnisotropicTextures());
    EXPECT_EQ(0.7f, defaults->GetAppliedLODBias());
}

// The level in effect and every change to its LOD settings reach the global LOD group manager
// that culling reads.
TEST_F(QualitySettingsTest, TheLevelsLODBiasAndMaximumLevelReachTheLODGroupManager)
{
    const bool ownManager = GetLODGroupManagerPtr() == nullptr;
    if (ownManager)
        InitializeLODGroupManager();
    LODGroupManager& lodGroups = *GetLODGroupManagerPtr();
    QualitySettings* settings = Create<QualitySettings>();
    settings->SetCurrentIndex(2, false);
    EXPECT_EQ(0.7f, lodGroups.GetLODBias());
    EXPECT_EQ(0, lodGroups.GetMaximumLODLevel());
    settings->SetLODBias(1.5f);
    settings->SetMaximumLODLevel(2);
    EXPECT_EQ(1.5f, lodGroups.GetLODBias());
    EXPECT_EQ(2, lodGroups.GetMaximumLODLevel());
    settings->SetCurrentIndex(5, false);
    EXPECT_EQ(settings->GetLevels()[5].lodBias, lodGroups.GetLODBias());
    EXPECT_EQ(settings->GetLevels()[5].maximumLODLevel, lodGroups.GetMaximumLODLevel());
    if (ownManager)
        CleanupLODGroupManager();
}

TEST_F(QualitySettingsTest, OnlyChangesOfAntiAliasingOrVerticalSyncReapplyTheScreen)
{
    ReleaseScreenManager();
    SetScreenManagerFactory(&MakeModeCountingScreen);
    InitScreenManager();
    ASSERT_NE(nullptr, GetScreenManagerPtr());
    ScreenManager& screen = GetScreenManager();
    // Whether a new video mode was asked for since the last frame, as the player loop applies it.
    auto modeRequested = [&screen]() {
        const int before = ModeCountingScreen::modes;
        return screen.SetRequestedResolution() && ModeCountingScreen::modes == before + 1;
    };

    QualitySettings* settings = Create<QualitySettings>();
    settings->SetCurrentIndex(4, true);
    modeRequested();
    const int before = settings->GetExpensiveApplyCount();
    settings->SetAntiAliasing(2);
    EXPECT_EQ(before, settings->GetExpensiveApplyCount()) << "the value already in effect";
    EXPECT_FALSE(modeRequested());
    settings->SetAntiAliasing(3);
    EXPECT_EQ(before + 1, settings->GetExpensiveApplyCount());
    EXPECT_TRUE(modeRequested()) << "the new multisampling needs a new video mode";
    EXPECT_EQ(2, settings->GetCurrent().antiAliasing) << "validated";
    settings->SetLODBias(1.25f);
    settings->SetLODBias(1.25f);
    EXPECT_EQ(1.25f, settings->GetAppliedLODBias());
    EXPECT_EQ(before + 1, settings->GetExpensiveApplyCount());
    EXPECT_FALSE(modeRequested());
    // Fantastic differs from Beautiful only in budgets, lights, cascades, distance and bias.
    settings->SetCurrentIndex(5, true);
    EXPECT_EQ(before + 1, settings->GetExpensiveApplyCount());
    EXPECT_FALSE(modeRequested());
    settings->SetCurrentIndex(1, true);
    EXPECT_EQ(before + 2, settings->GetExpensiveApplyCount());
    EXPECT_TRUE(modeRequested());
    settings->SetVSyncCount(settings->GetCurrent().vSyncCount == 2 ? 1 : 2);
    EXPECT_TRUE(modeRequested()) << "a new swap interval too";
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);

    const struct
    {
        int value, timeSlice, bufferSize;
    } cases[] = {{0, 1, 2}, {100, 33, 100}, {1000, 33, 512}, {7, 7, 7}};
    for (const auto& c : cases)
    {
        settings->SetAsyncUploadTimeSlice(c.value);
        settings->SetAsyncUploadBufferSize(c.value);
        EXPECT_EQ(c.timeSlice, settings->GetCurrent().asyncUploadTimeSlice) << c.value;
        EXPECT_EQ(c.bufferSize, settings->GetCurrent().asyncUploadBufferSize) << c.value;
    }
    settings->SetShadowCascades(3);
    EXPECT_EQ(2, settings->GetCurrent().shadowCascades);
    settings->SetShadowDistance(-5);
    EXPECT_EQ(0.0f, settings->GetShadowDistanceForRendering());
}

TEST_F(QualitySettingsTest, Version4DataRenamesSixLevelsAndTakesTheMobileDefault)
{
    StoredVersion4 stored;
    for (int i = 0; i < 6; ++i)
    {
        QualitySetting level = QualitySettings::GetDefaultLevel(i);
        level.name = core::string("custom");
        stored.levels.push_back(level);
    }
    QualitySettings* settings = Create<QualitySettings>();
    ReadTolerantly(*settings, stored);
    EXPECT_EQ(1, settings->GetCurrentIndex());
    EXPECT_EQ((std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}),
              settings->GetQualitySettingsNames());

    stored.levels.resize(2);
    QualitySettings* two = Create<QualitySettings>();
    ReadTolerantly(*two, stored);
    EXPECT_EQ((std::vector<std::string>{"custom", "custom"}), two->GetQualitySettingsNames());
}
} // namespace
