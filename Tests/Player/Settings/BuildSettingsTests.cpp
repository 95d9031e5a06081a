/*
 * Tests how BuildSettings is stored, loaded and queried. Small helpers spell out stored bytes as
 * hex text in either byte order, and StoredBuildSettings joins them in field order into one
 * complete record. The tests turn that text into bytes, read it into a fresh manager, and compare
 * its getters or the bytes it writes back with values from the same helpers. Further tests feed in
 * cut, oversized and older data, look scenes up by name, and put a loaded manager in its context
 * slot so that the service tables can read it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player/Settings/SettingsTestSupport.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/Loading/SceneManagerLoadingServices.h"
#include "Tests/Support/LogCapture.h"

using namespace SettingsTest;

namespace
{
// The digits are printed from the highest down, so the value is byte-swapped first for
// little-endian: 2 gives 02000000, or 00000002 for big-endian. The buffer holds eight digits and
// the terminator.
std::string Word(uint32_t value, bool bigEndian)
{
    char text[9];
    const uint32_t v = bigEndian ? value : __builtin_bswap32(value);
    snprintf(text, sizeof(text), "%08x", v);
    return text;
}

// A string is stored as its byte count, its bytes, then zeros up to a multiple of four. In
// little-endian "2.0.1" becomes 05000000 322e302e 31000000: the count stays 5 and leaves out the
// padding. An empty string is the count alone.
std::string Str(const std::string& text, bool bigEndian)
{
    std::string hex = Word((uint32_t)text.size(), bigEndian);
    char byte[3];
    for (char c : text)
    {
        // Without the unsigned cast a byte of 0x80 or above would be sign-extended where char is
        // signed, and the two digits kept would be ff.
        snprintf(byte, sizeof(byte), "%02x", (unsigned char)c);
        hex += byte;
    }
    for (size_t n = text.size(); n % 4 != 0; ++n)
        hex += "00";
    return hex;
}

// Sixteen consecutive byte values, so Hash(0x10) runs from 10, 11, 12 up to 1f. There is no
// byte-order argument because the record holds hashes the same way round in both.
std::string Hash(int first)
{
    std::string hex;
    char byte[3];
    for (int i = 0; i < 16; ++i)
    {
        snprintf(byte, sizeof(byte), "%02x", (first + i) & 0xff);
        hex += byte;
    }
    return hex;
}

std::vector<std::string> Strings(const std::vector<const char*>& texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

// Every field, with values other than the defaults: two scenes, one plug-in, one VR device,
// shadows off, soft shadows on, local-light shadows and batching off, debug build on, mouse events
// off, cluster rendering on, version "2.0.1", classes 1 and 114, one script, APIs 11 and 8.
std::string StoredBuildSettings(bool big, const std::vector<std::string>& scenes = {"Assets/Menu.ext",
                                                                                     "Assets/Levels/Menu.ext"})
{
    std::string hex = Word((uint32_t)scenes.size(), big);
    for (const std::string& scene : scenes)
        hex += Str(scene, big);
    hex += Word(1, big) + Str("Native", big);
    hex += Word(1, big) + Str("None", big);
    // Fourteen one-byte switches: six reserved, three for shadows, one more reserved, then
    // batching, debug build, mouse events and cluster rendering. Two zero bytes bring them to 16,
    // so the next string starts on a word.
    hex += "000000000000" "00" "01" "00" "00" "00" "01" "00" "01" "0000";
    hex += Str("2.0.1", big) + Str("", big);
    // A class entry is a numeric ID and its hash. A script entry, on the next line, is two hashes:
    // the one searched for, then the one returned.
    hex += Word(2, big) + Word(1, big) + Hash(0x10) + Word(114, big) + Hash(0x40);
    hex += Word(1, big) + Hash(0x80) + Hash(0xa0);
    hex += Word(2, big) + Word(11, big) + Word(8, big);
    return hex;
}

// Built from the same hex text as the stored bytes, so an expected hash cannot drift away from the
// golden data.
Hash128 HashValue(int first)
{
    return StringToHash128(Hash(first));
}

class BuildSettingsTest : public SettingsManagerTest
{
protected:
    // Counts, paths and hashes are tested elsewhere straight after reading, but name lookups are
    // tested only once AwakeFromLoad has run, so keep that call here.
    BuildSettings& Load(const std::vector<std::string>& scenes)
    {
        BuildSettings* settings = Create<BuildSettings>();
        ReadBytes<false>(*settings, FromHex(StoredBuildSettings(false, scenes)));
        settings->AwakeFromLoad(0);
        return *settings;
    }
};

// A stored layout whose scene list was renamed and whose graphics APIs are missing.
struct StoredOldBuildSettings
{
    std::vector<core::string> scenes;
    std::vector<core::string> plugins;
    core::string version;
    static const char* GetTypeString() { return "BuildSettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The current field is called scenes. A reader that matches by name finds no such field in
        // this layout, so the path stored here is dropped.
        transfer.Transfer(scenes, "levels");
        transfer.Transfer(plugins, "preloadedPlugins");
        transfer.Transfer(version, "m_Version");
    }
};

TEST_F(BuildSettingsTest, DefaultsAndEveryFieldMatchGoldenBytesInBothByteOrders)
{
    BuildSettings* defaults = Create<BuildSettings>();
    // Three empty lists, the switches, version "1.6.0" (length 5 and three bytes of padding), then
    // an empty string and three more empty lists.
    EXPECT_EQ(Compact("00000000 00000000 00000000"
                      "00000000 00000101 01000101 01000000"
                      "05000000 312e362e 30000000 00000000"
                      "00000000 00000000 00000000"),
              ToHex(WriteBytes<false>(*defaults)));

    for (bool big : {false, true})
    {
        const std::string golden = Compact(StoredBuildSettings(big));
        BuildSettings* settings = Create<BuildSettings>();
        if (big)
            ReadBytes<true>(*settings, FromHex(golden));
        else
            ReadBytes<false>(*settings, FromHex(golden));
        // Compares with the text the object was read from, so a skipped or misplaced field shows
        // up as a difference in the bytes, even where no getter below covers it.
        EXPECT_EQ(golden, big ? ToHex(WriteBytes<true>(*settings)) : ToHex(WriteBytes<false>(*settings))) << big;

        ASSERT_EQ(2, settings->GetSceneCount()) << big;
        EXPECT_EQ("Assets/Levels/Menu.ext", settings->GetScenePath(1));
        ASSERT_EQ(1u, settings->GetPreloadedPlugins().size());
        EXPECT_EQ(std::string("Native"), settings->GetPreloadedPlugins()[0].c_str());
        EXPECT_EQ(std::string("None"), settings->GetEnabledVRDevices()[0].c_str());
        EXPECT_FALSE(settings->hasShadows);
        EXPECT_TRUE(settings->hasSoftShadows);
        EXPECT_FALSE(settings->hasLocalLightShadows);
        EXPECT_FALSE(settings->enableDynamicBatching);
        EXPECT_TRUE(settings->isDebugBuild);
        EXPECT_FALSE(settings->usesOnMouseEvents);
        EXPECT_TRUE(settings->hasClusterRendering);
        EXPECT_EQ(std::string("2.0.1"), settings->GetVersion().c_str());
        EXPECT_EQ(HashValue(0x40), settings->GetHashOfClass(114));
        EXPECT_EQ(HashValue(0x10), settings->GetHashOfClass(1));
        EXPECT_EQ(Hash128(), settings->GetHashOfClass(2)) << "absent classes give the zero hash";
        EXPECT_EQ(HashValue(0xa0), settings->GetHashOfScript(HashValue(0x80)));
        EXPECT_EQ(Hash128(), settings->GetHashOfScript(HashValue(0x81)));
        EXPECT_EQ((std::vector<int32_t>{11, 8}), settings->GetGraphicsAPIs());
    }
}

TEST_F(BuildSettingsTest, TruncatedDataAndHugeCountsLeaveAUsableManager)
{
    const dynamic_array<uint8_t> golden = FromHex(StoredBuildSettings(false));
    // The record is 204 bytes long, which gives 41 cuts from 0 to 200. Because 5 is not a multiple
    // of the four-byte word, the cuts fall inside words and strings as well as between fields.
    for (size_t length = 0; length < golden.size(); length += 5)
    {
        dynamic_array<uint8_t> cut(kMemTempAlloc);
        cut.assign(golden.begin(), golden.begin() + length);
        BuildSettings* settings = Create<BuildSettings>();
        ReadBytes<false>(*settings, cut);
        settings->AwakeFromLoad(0);
        EXPECT_LE(settings->GetSceneCount(), 2) << length;
        EXPECT_EQ(-1, settings->GetSceneIndex("Nothing")) << length;
    }
    // The largest signed count, two that are negative when taken as signed, and a plain 1000. Only
    // 16 bytes follow the count, while 1000 strings need 4000 for their lengths alone. The one
    // complete string present is not kept either.
    for (uint32_t count : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 1000u})
    {
        BuildSettings* settings = Create<BuildSettings>();
        ReadBytes<false>(*settings, FromHex(Word(count, false) + Str("Assets/A.ext", false)));
        settings->AwakeFromLoad(0);
        EXPECT_EQ(0, settings->GetSceneCount()) << count;
    }
}

TEST_F(BuildSettingsTest, TheTolerantReaderSkipsRenamedAndMissingFields)
{
    StoredOldBuildSettings stored;
    stored.scenes = {core::string("Assets/A.ext")};
    stored.plugins = {core::string("Native")};
    stored.version = core::string("0.9");
    BuildSettings* settings = Create<BuildSettings>();
    ReadTolerantly(*settings, stored);
    EXPECT_EQ(0, settings->GetSceneCount());
    ASSERT_EQ(1u, settings->GetPreloadedPlugins().size());
    EXPECT_EQ(std::string("0.9"), settings->GetVersion().c_str());
    EXPECT_TRUE(settings->hasShadows);
    EXPECT_TRUE(settings->GetGraphicsAPIs().empty());

    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    // The version of the type as a whole, held on the root node; it has nothing to do with the
    // stored field that is also called m_Version.
    EXPECT_EQ(2, tree.Root().GetNode()->m_Version);
    EXPECT_STREQ("BuildSettings", tree.Root().Type().c_str());
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name().c_str());
    EXPECT_EQ(Strings({"scenes", "preloadedPlugins", "enabledVRDevices", "m_Reserved0", "m_Reserved1", "m_Reserved2",
                       "m_Reserved3", "m_Reserved4", "m_Reserved5", "hasShadows", "hasSoftShadows",
                       "hasLocalLightShadows", "m_Reserved6", "enableDynamicBatching", "isDebugBuild",
                       "usesOnMouseEvents", "hasClusterRendering", "m_Version", "m_AuthToken", "runtimeClassHashes",
                       "scriptHashes", "m_GraphicsAPIs"}),
              names);
}

TEST_F(BuildSettingsTest, ScenesAreFoundByNameOrByPathWithoutTheFirstFolder)
{
    BuildSettings& settings = Load({"Assets/Menu.ext", "Assets/Levels/Menu.ext", "Loose.ext", "Assets/Scenes/Intro.ext"});
    // Case is ignored, and either the bare file name or the path after the first folder matches.
    // The first folder and the extension must be left out, so "Assets/Menu" and "Menu.ext" fail.
    // "menu" fits scenes 0 and 1 and the lower index wins; the empty name gives 2, the one path
    // here without a folder.
    const struct
    {
        const char* name;
        int index;
    } cases[] = {{"menu", 0},       {"Levels/Menu", 1}, {"levels/MENU", 1}, {"Assets/Menu", -1}, {"Menu.ext", -1},
                 {"", 2},           {"Loose", 2},       {"Intro", 3},       {"Scenes/Intro", 3}, {"Nothing", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.index, settings.GetSceneIndex(c.name)) << c.name;

    // The result is built from the scene's index and not from its stored path: "intro" is found at
    // index 3 and gives "level3". Indices outside 0 to 3 give an empty string.
    EXPECT_EQ("level2", settings.GetScenePathName(2));
    EXPECT_EQ("level3", settings.GetScenePathName("intro"));
    EXPECT_EQ("", settings.GetScenePathName(4));
    EXPECT_EQ("", settings.GetScenePathName(-1));
    EXPECT_EQ("Intro", settings.GetSceneName(3));
    EXPECT_EQ("", settings.GetSceneName(4));

    LogCapture log;
    EXPECT_EQ(-1, settings.GetSceneIndexChecked("Missing"));
    EXPECT_EQ(1u, log.Count("Level Missing couldn't be found because it has not been added to the build settings.\n"
                            "To add a level to the build settings use the menu File->Build Settings..."));
    EXPECT_EQ(0, settings.GetSceneIndexChecked("Menu"));
    // The total is still one, so the successful lookup of "Menu" logged nothing.
    EXPECT_EQ(1u, log.Size());
}

TEST_F(BuildSettingsTest, TheSceneManagerAndAssetBundleServicesReadTheManagerInSlot10)
{
    const SceneManagerServices* services = GetPlayerSceneManagerServices();
    const SceneManagerServices* persistence = GetProductionSceneManagerServices();
    EXPECT_EQ(persistence->createLoadSceneOperation, services->createLoadSceneOperation);
    EXPECT_EQ(persistence->destroyObjectHighLevel, services->destroyObjectHighLevel);
    const AssetBundleBuildHashServices* hashes = GetBuildSettingsHashServices();
    // These answers depend on the slot being empty, so they are checked before a manager is put
    // there: no scenes, no index and a zero hash.
    EXPECT_EQ(0, services->getBuildSceneCount());
    EXPECT_EQ(-1, services->getBuildSceneIndex(OstraStr("Menu")));
    EXPECT_EQ(Hash128(), hashes->getHashOfClass(1));

    BuildSettings& settings = Load({"Assets/A.ext", "Assets/B.ext", "Assets/C.ext", "Assets/D.ext", "Assets/E.ext"});
    // The service functions take no manager argument; they find it through this slot, so the same
    // table now answers from the five loaded scenes.
    SetManagerPtrInContext(ManagerContext::kBuildSettings, &settings);
    EXPECT_EQ(&settings, GetBuildSettingsPtr());
    EXPECT_EQ(5, services->getBuildSceneCount());
    EXPECT_EQ(3, services->getBuildSceneIndex(OstraStr("d")));
    EXPECT_EQ(std::string("Assets/E.ext"), services->getBuildScenePath(4).c_str());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ("level" + std::to_string(i), std::string(services->getBuildLevelFileName(i).c_str()));
    EXPECT_EQ(std::string(""), services->getBuildLevelFileName(5).c_str());
    EXPECT_EQ(HashValue(0x10), hashes->getHashOfClass(1));
    EXPECT_EQ(HashValue(0xa0), hashes->getHashOfScript(HashValue(0x80)));
}
} // namespace
