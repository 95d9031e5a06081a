/*
 * Tests PlayerSettings from its stored bytes to the answers the player gets from it.
 * DefaultPlayerSettingsLayout lists the default record piece by piece as hex text; tests join the
 * pieces, patch some by name, read the result and check the getters or the bytes written back. An
 * older struct goes through the name-matching reader to exercise renamed fields and
 * CheckConsistency. Other cases drive the setters, the resolution check, the context slot and the
 * cursor manager. Log policies, graphics capabilities and cursors outlive a test, so the fixture
 * or the test itself puts them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Player/Settings/SettingsTestSupport.h"
#include "Runtime/ObjectModel/Cursors/Cursors.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Tests/Support/LogCapture.h"

using namespace SettingsTest;

namespace
{
// The default player settings as stored, field by field (little-endian). Each entry holds the
// field's bytes and any alignment after it.
typedef std::vector<std::pair<std::string, std::string> > PlayerSettingsLayout;

// The order of the entries is the stored order, and moving one changes the expected bytes. The
// names serve for lookup by LayoutField and do not reach the output.
PlayerSettingsLayout DefaultPlayerSettingsLayout()
{
    // An empty reference takes 12 bytes, a four-byte number and an eight-byte one, both zero.
    const std::string noReference = "00000000 0000000000000000";
    // Words are little-endian, so 00040000 is 1024 and c0030000 is 960. A string has its length
    // first: the bundle identifier's 17000000 means 23 characters, and one zero byte fills the
    // last word. The stack-trace list starts with its count of 6. Where several switches share an
    // entry, padding comes only after the last of the run: 8, 7 and 15 switches make 30 bytes, and
    // two zeros complete 32.
    return {
        {"productGUID", "00000000 00000000 00000000 00000000"},
        {"AndroidProfiler", "00 000000"},
        {"defaultScreenOrientation", "04000000"},
        {"targetDevice", "02000000"},
        {"useOnDemandResources", "00 000000"},
        {"accelerometerFrequency", "3c000000"},
        {"companyName", "00000000"},
        {"productName", "00000000"},
        {"defaultCursor", noReference},
        {"cursorHotspot", "00000000 00000000"},
        {"m_SplashScreenStyle", "00000000"},
        {"m_ShowOstraSplashScreen", "01 000000"},
        {"m_VirtualRealitySplashScreen", noReference},
        {"defaultScreenWidth", "00040000"},
        {"defaultScreenHeight", "00030000"},
        {"defaultScreenWidthWeb", "c0030000"},
        {"defaultScreenHeightWeb", "58020000"},
        {"m_RenderingPath", "01000000"},
        {"m_MobileRenderingPath", "01000000"},
        {"m_ActiveColorSpace", "00000000"},
        {"m_MTRendering, m_MobileMTRendering", "01 00 0000"},
        {"m_StackTraceTypes", "06000000 01000000 01000000 01000000 01000000 01000000 01000000"},
        {"ios/android/tizenShowActivityIndicatorOnLoading", "ffffffff ffffffff ffffffff"},
        {"iosAppInBackgroundBehavior", "00000000"},
        {"displayResolutionDialog", "01000000"},
        // iosAllowHTTPDownload, the four auto-rotations, useOSAutorotation, use32BitDisplayBuffer,
        // disableDepthAndStencilBuffers (already aligned).
        {"iosAllowHTTPDownload..disableDepthAndStencilBuffers", "01 01010101 01 01 00"},
        // defaultIsFullScreen, defaultIsNativeResolution, runInBackground, captureSingleScreen,
        // "Override IPod Music", muteOtherAudioSources, "Prepare IOS For Recording".
        {"defaultIsFullScreen..Prepare IOS For Recording", "01 01 00 00 00 00 00"},
        // submitAnalytics, usePlayerLog, then eleven switches off, allowFullscreenSwitch, align.
        {"submitAnalytics..allowFullscreenSwitch", "01 01 0000000000 0000000000 00 00 01 0000"},
        {"macFullscreenMode", "02000000"},
        {"d3d9FullscreenMode", "01000000"},
        {"d3d11FullscreenMode", "01000000"},
        {"xboxSpeechDB", "00000000"},
        {"xboxEnableHeadOrientation", "00 000000"},
        {"xboxEnableGuest", "00 000000"},
        {"xboxEnablePIXSampling", "00 000000"},
        {"n3ds..ignoreAlphaClear", "00 01 00 00 00 000000"},
        {"xboxOneResolution", "00000000"},
        {"xboxOneMonoLoggingLevel", "00000000"},
        {"xboxOneLoggingLevel", "01000000"},
        {"ps3SplashScreen", noReference},
        {"videoMemoryForVertexBuffers", "00000000"},
        {"psp2PowerMode", "00000000"},
        {"psp2AcquireBGM", "01 000000"},
        {"wiiUTVResolution", "00000000"},
        {"wiiUGamePadMSAA", "01000000"},
        {"wiiUSupports..wiiUAllowScreenCapture", "00 00 00 00 00 01 0000"},
        {"wiiUControllerCount", "00000000"},
        {"m_SupportedAspectRatios", "01 01 01 01 01 000000"},
        {"bundleIdentifier", "17000000 636f6d2e 436f6d70 616e792e 50726f64 7563744e 616d6500"},
        {"bundleVersion", "03000000 312e3000"},
        {"preloadedAssets", "00000000"},
        {"metroEnableIndependentInputSource, xboxOneDisableKinectGpuReservation", "00 00 0000"},
        {"singlePassStereoRendering, protectGraphicsMemory", "00 00 0000"},
        {"cloudProjectId", "00000000"},
        {"projectName", "00000000"},
        {"organizationId", "00000000"},
        {"cloudEnabled", "00"},
    };
}

// Compact removes the spaces that only serve the reader, leaving text that can be compared with
// ToHex output.
std::string JoinLayout(const PlayerSettingsLayout& layout)
{
    std::string hex;
    for (const auto& field : layout)
        hex += Compact(field.second);
    return hex;
}

// Returns a reference into the given layout, so assigning to the result patches that entry in
// place. The name must match the whole entry, including the combined ones such as "m_MTRendering,
// m_MobileMTRendering".
std::string& LayoutField(PlayerSettingsLayout& layout, const std::string& name)
{
    for (auto& field : layout)
        if (field.first == name)
            return field.second;
    // An unknown name fails the test without ending it. A reference must still be returned, so the
    // first entry is used, which requires a layout that is not empty.
    ADD_FAILURE() << "no field " << name;
    return layout.front().second;
}

// An older stored layout: renamed fields, a few values and most fields absent.
struct StoredOldPlayerSettings
{
    // The values differ from the current defaults, so a field that was not carried over shows up:
    // analytics is on by default, the web width is 960 and runInBackground is off.
    bool enableHWStatistics = false;
    core::string iPhoneBundleIdentifier = core::string("org.example.old");
    int32_t defaultWebScreenWidth = 640;
    // Out of range on purpose, to be brought down to 3 by CheckConsistency.
    int32_t m_RenderingPath = 7;
    // Eight entries where the current list has six. The 7 at position five is not a known policy,
    // and the last two are expected to be cut off.
    std::vector<int32_t> m_StackTraceTypes = {2, 2, 2, 2, 0, 7, 0, 0};
    int32_t macFullscreenMode = 0;
    bool runInBackground = true;
    static const char* GetTypeString() { return "PlayerSettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The old names are written here, and the test expects enableHWStatistics to arrive in the
        // analytics switch and the other two renamed fields in their current counterparts.
        transfer.Transfer(enableHWStatistics, "enableHWStatistics");
        // A bool takes one byte, so padding is needed before the string that follows it.
        transfer.Align();
        transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
        transfer.Transfer(m_RenderingPath, "m_RenderingPath");
        transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
        transfer.Transfer(macFullscreenMode, "macFullscreenMode");
        transfer.Transfer(runInBackground, "runInBackground");
        transfer.Align();
    }
};

class PlayerSettingsTest : public SettingsManagerTest
{
protected:
    // The tests change the log system's stack-trace policy and the graphics capabilities, which
    // are not part of the settings object. Both are put back before the base class cleans up, or
    // later tests would start from the changed state.
    void TearDown() override
    {
        SetStackTraceLogType(kStackTraceLogScriptOnly);
        GetGraphicsCaps().hasSRGBReadWrite = false;
        SettingsManagerTest::TearDown();
    }
};

TEST_F(PlayerSettingsTest, TheStoredLayoutMatchesGoldenBytesInBothByteOrders)
{
    PlayerSettings* defaults = Create<PlayerSettings>();
    const std::string golden = JoinLayout(DefaultPlayerSettingsLayout());
    EXPECT_EQ(golden, ToHex(WriteBytes<false>(*defaults)));

    // Values land in their own fields: change a few in the stored bytes and read them back.
    PlayerSettingsLayout layout = DefaultPlayerSettingsLayout();
    LayoutField(layout, "productName") = "04000000 44656d6f"; // "Demo"
    // In little-endian this is 0x500, or 1280.
    LayoutField(layout, "defaultScreenWidth") = "00050000";
    // The two threading switches are set opposite to each other, so the checks below can tell
    // which of them a getter follows.
    LayoutField(layout, "m_MTRendering, m_MobileMTRendering") = "00 01 0000";
    // Turns on the third, fifth and seventh switch: runInBackground, the iPod override and the
    // recording preparation. The ones between them stay off, so a shift by one byte would be
    // noticed.
    LayoutField(layout, "defaultIsFullScreen..Prepare IOS For Recording") = "01 01 01 00 01 00 01";
    LayoutField(layout, "macFullscreenMode") = "00000000";
    // 4:3, 16:10 and the rest on, 5:4 and 16:9 off, then three bytes of padding.
    LayoutField(layout, "m_SupportedAspectRatios") = "01 00 01 00 01 000000";
    // Three characters and one byte of padding, the same length as the default "1.0".
    LayoutField(layout, "bundleVersion") = "03000000 322e3100";
    LayoutField(layout, "cloudEnabled") = "01";
    PlayerSettings* read = Create<PlayerSettings>();
    ReadBytes<false>(*read, FromHex(JoinLayout(layout)));
    EXPECT_EQ(std::string("Demo"), read->GetProductName().c_str());
    EXPECT_EQ(1280, read->defaultScreenWidth);
    EXPECT_FALSE(read->m_MTRendering);
    // The runtime getter is true although m_MTRendering is false, so it follows the mobile switch.
    EXPECT_TRUE(read->GetMTRenderingRuntime());
    EXPECT_TRUE(read->runInBackground);
    EXPECT_TRUE(read->overrideIPodMusic);
    EXPECT_TRUE(read->prepareIOSForRecording);
    EXPECT_FALSE(read->muteOtherAudioSources);
    EXPECT_EQ(1, read->GetMacFullscreenMode()) << "a stored 0 reads as 1";
    EXPECT_FALSE(read->GetAspectRatios().ratio5x4);
    EXPECT_FALSE(read->GetAspectRatios().ratio16x9);
    EXPECT_TRUE(read->GetAspectRatios().others);
    EXPECT_EQ(std::string("2.1"), read->GetBundleVersion().c_str());
    EXPECT_TRUE(read->cloudEnabled);

    // Big-endian: words swap, bytes stay, and the round trip gives the same settings.
    const dynamic_array<uint8_t> big = WriteBytes<true>(*read);
    // The first 28 bytes: sixteen for the GUID, the profiler switch with its padding, then
    // orientation 4 and target device 2 as big-endian words.
    EXPECT_EQ("00000000000000000000000000000000" "00000000" "00000004" "00000002", ToHex(big).substr(0, 56));
    PlayerSettings* copy = Create<PlayerSettings>();
    ReadBytes<true>(*copy, big);
    // Both objects are written in little-endian, so any difference comes from the big-endian write
    // and read between them.
    EXPECT_EQ(ToHex(WriteBytes<false>(*read)), ToHex(WriteBytes<false>(*copy)));
}

// The golden bytes cannot show a wrong field name, nor two neighbours of equal size and value that
// have changed places. The tree carries names, types and alignment marks, so those are checked
// here.
TEST_F(PlayerSettingsTest, TheTypeTreeNamesEveryFieldInOrderWithItsMarks)
{
    PlayerSettings* settings = Create<PlayerSettings>();
    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    EXPECT_EQ(8, tree.Root().GetNode()->m_Version);
    EXPECT_STREQ("PlayerSettings", tree.Root().Type().c_str());
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        names.push_back(it.Name().c_str());
    // The indices below are used without a bounds check, so a wrong count has to end the test
    // here.
    ASSERT_EQ(98u, names.size());
    // Positions count single fields, not the entries of the hex layout, where one entry may cover
    // several. A field added in the middle shifts the later positions, in the loops further down
    // too.
    const struct
    {
        size_t index;
        const char* name;
    } expected[] = {{0, "productGUID"},        {9, "cursorHotspot"},           {21, "m_MobileMTRendering"},
                    {38, "runInBackground"},   {40, "Override IPod Music"},    {42, "Prepare IOS For Recording"},
                    {86, "m_SupportedAspectRatios"}, {87, "bundleIdentifier"}, {89, "preloadedAssets"},
                    {93, "protectGraphicsMemory"},   {97, "cloudEnabled"}};
    for (const auto& e : expected)
        EXPECT_EQ(e.name, names[e.index]) << e.index;

    TypeTreeIterator hotspot = tree.Root().Children();
    // The iterator only moves to the next field, so position 9 takes nine steps from the first
    // one.
    for (int i = 0; i < 9; ++i)
        hotspot = hotspot.Next();
    EXPECT_STREQ("Vector2f", hotspot.Type().c_str());
    EXPECT_NE(0, hotspot.GetNode()->m_MetaFlag & (1 << 21));
    TypeTreeIterator cursor = tree.Root().Children();
    for (int i = 0; i < 8; ++i)
        cursor = cursor.Next();
    EXPECT_STREQ("PPtr<Texture2D>", cursor.Type().c_str());
    TypeTreeIterator ratios = tree.Root().Children();
    for (int i = 0; i < 86; ++i)
        ratios = ratios.Next();
    std::vector<std::string> ratioNames;
    for (TypeTreeIterator it = ratios.Children(); !it.IsNull(); it = it.Next())
        ratioNames.push_back(it.Name().c_str());
    // The names of the five ratios in the tree are not those of the C++ members, such as ratio5x4,
    // so they are spelled out here.
    EXPECT_EQ((std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}), ratioNames);
    // Five one-byte switches need three bytes of padding. The mark sits on the record and is
    // absent from the string after it.
    EXPECT_NE(0, ratios.GetNode()->m_MetaFlag & kAlignAfterField) << "aligned after the record";
    EXPECT_EQ(0, ratios.Next().GetNode()->m_MetaFlag & kAlignAfterField) << "bundleIdentifier";
    // Three fields after the cursor, at position 11. The mark agrees with the golden bytes, where
    // this switch is followed by three zeros.
    EXPECT_NE(0, cursor.Next().Next().Next().GetNode()->m_MetaFlag & kAlignAfterField) << "m_ShowOstraSplashScreen";
}

TEST_F(PlayerSettingsTest, OlderDataLoadsTolerantlyThroughRenamedFieldsAndIsRepaired)
{
    // Called ahead of the read that expects values under old names to reach the current fields.
    PlayerSettings::InitializeClass();
    StoredOldPlayerSettings stored;
    PlayerSettings* settings = Create<PlayerSettings>();
    ReadTolerantly(*settings, stored);
    // The values are checked after this repair step: the path 7 becomes 3 and the list of eight is
    // cut to six. The unknown policy 7 stays in the list and is dealt with when it is applied.
    settings->CheckConsistency();
    EXPECT_FALSE(settings->GetSubmitAnalytics()) << "filled from enableHWStatistics";
    EXPECT_EQ(std::string("org.example.old"), settings->GetBundleIdentifier().c_str());
    EXPECT_EQ(640, settings->defaultScreenWidthWeb);
    EXPECT_EQ(3, settings->m_RenderingPath);
    EXPECT_EQ(1, settings->GetMacFullscreenMode());
    EXPECT_TRUE(settings->runInBackground);
    EXPECT_EQ((std::vector<int32_t>{2, 2, 2, 2, 0, 7}), settings->GetStackTraceTypes());
    // Fields absent from the stored tree keep their defaults.
    EXPECT_EQ(1024, settings->defaultScreenWidth);
    EXPECT_EQ(std::string("1.0"), settings->GetBundleVersion().c_str());
    EXPECT_TRUE(settings->m_ShowOstraSplashScreen);

    // Loading applies the stack-trace policy to the log system.
    settings->AwakeFromLoad(0);
    // A stored 2 becomes the full trace and a stored 0 no trace.
    EXPECT_EQ(kStackTraceLogFull, GetStackTraceLogType(kLogTypeError));
    EXPECT_EQ(kStackTraceLogNone, GetStackTraceLogType(kLogTypeException));
    // Sets the console to something else first, so that the policy found after the second load was
    // put there by that load and was not left over from earlier.
    SetStackTraceLogType(kLogTypeConsole, kStackTraceLogNone);
    settings->AwakeFromLoad(0);
    EXPECT_EQ(kStackTraceLogScriptOnly, GetStackTraceLogType(kLogTypeConsole)) << "an unknown stored policy";
    // The setter changes the stored list and the log system together; no further AwakeFromLoad is
    // needed.
    settings->SetStackTraceType(kLogTypeWarning, kStackTraceLogNone);
    EXPECT_EQ(kStackTraceLogNone, GetStackTraceLogType(kLogTypeWarning));
    EXPECT_EQ(0, settings->GetStackTraceType(kLogTypeWarning));
}

TEST_F(PlayerSettingsTest, ConsistencyClampsThePathAndColourSpaceAndSizesTheStackTraceList)
{
    // A path is limited to 0 to 3 and a colour space to 0 or 1, so 7 gives 3 and -2 gives 0. The
    // trace list always ends with six entries: a short one is filled up with 1, the default, and a
    // long one loses its tail, here the two zeros.
    const struct
    {
        int renderingPath, expectedPath, colorSpace, expectedSpace;
        std::vector<int32_t> traces, expectedTraces;
    } cases[] = {
        {7, 3, 5, 1, {0, 0, 0, 0}, {0, 0, 0, 0, 1, 1}},
        {-2, 0, -1, 0, {2, 2, 2, 2, 2, 2, 0, 0}, {2, 2, 2, 2, 2, 2}},
        {2, 2, 1, 1, {}, {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        PlayerSettings* settings = Create<PlayerSettings>();
        settings->m_RenderingPath = c.renderingPath;
        settings->m_ActiveColorSpace = c.colorSpace;
        // Well outside the range on purpose. The runtime getter must return it unchanged, which
        // also shows that this getter reads the mobile path.
        settings->m_MobileRenderingPath = 9;
        settings->m_StackTraceTypes = c.traces;
        settings->CheckConsistency();
        EXPECT_EQ(c.expectedPath, settings->m_RenderingPath) << c.renderingPath;
        EXPECT_EQ(c.expectedSpace, settings->GetDesiredColorSpace()) << c.colorSpace;
        EXPECT_EQ(c.expectedTraces, settings->GetStackTraceTypes());
        EXPECT_EQ(9, settings->GetRenderingPathRuntime()) << "the runtime's path is not clamped";
    }

    // The wish for colour space 1 is honoured only when the graphics capabilities report sRGB
    // reading and writing; otherwise the validated value falls back to 0. The wish itself needs no
    // second call when the capability changes.
    PlayerSettings* linear = Create<PlayerSettings>();
    linear->SetDesiredColorSpace(1);
    GetGraphicsCaps().hasSRGBReadWrite = false;
    EXPECT_EQ(0, linear->GetValidatedColorSpace());
    GetGraphicsCaps().hasSRGBReadWrite = true;
    EXPECT_EQ(1, linear->GetValidatedColorSpace());
}

TEST_F(PlayerSettingsTest, AspectRatioSwitchesDecideWhichResolutionsAreSupported)
{
    // A size that fits a named ratio is decided by that ratio's own switch, so 1280 by 720 is
    // refused although "Others" is on. A size that fits none, such as 1000 by 300, is decided by
    // "Others".
    const struct
    {
        bool ratio16x9, others;
        int width, height;
        bool expected;
    } cases[] = {
        {false, true, 1280, 720, false}, // 16:9 matched and switched off
        {true, false, 1920, 1080, true},
        {true, false, 1000, 300, false}, // no named ratio: the "Others" switch
        {true, true, 1000, 300, true},
        {true, false, 0, 720, false},    // a zero size matches nothing
        {true, true, 0, 720, true},
        {false, true, 1024, 768, true},  // 4:3 still on
    };
    for (const auto& c : cases)
    {
        PlayerSettings* settings = Create<PlayerSettings>();
        // The five switches are on by default and two are set here, so 4:3, 5:4 and 16:10 stay on
        // in each case.
        settings->GetAspectRatios().ratio16x9 = c.ratio16x9;
        settings->GetAspectRatios().others = c.others;
        EXPECT_EQ(c.expected, settings->DoesSupportResolution(c.width, c.height)) << c.width << "x" << c.height;
    }
}

TEST_F(PlayerSettingsTest, OrientationAndFullscreenSettersReportBadValuesAndRepairTheirState)
{
    PlayerSettings* settings = Create<PlayerSettings>();
    LogCapture log;
    // Orientations run from 0 to 3, so 4 is one past the end: it is answered with false and
    // logged.
    EXPECT_FALSE(settings->GetAutoRotationAllowed(4));
    EXPECT_EQ(1u, log.Count("orientation out of range"));
    settings->SetAutoRotationAllowed(-1, false);
    EXPECT_EQ(1u, log.Count("orientation out of range, ignoring"));

    // Switching off 0, 1 and 2 leaves another orientation on. At 3 none would be left, so
    // portrait, number 0, comes back on and one message is logged.
    for (int orientation = 0; orientation < 4; ++orientation)
    {
        settings->SetAutoRotationAllowed(orientation, false);
        // Number 0 is exempt from this check because the setter may turn it on again; its final
        // state is checked after the loop.
        EXPECT_FALSE(settings->GetAutoRotationAllowed(orientation) && orientation != 0) << orientation;
    }
    // The last one switched off with auto-rotation as default turns portrait back on.
    EXPECT_EQ(1u, log.Count("all orientations are disabled for auto-rotation. Enabling Portrait"));
    EXPECT_TRUE(settings->GetAutoRotationAllowed(0));
    EXPECT_FALSE(settings->GetAutoRotationAllowed(3));

    // Mode 0 is replaced with 1 and reported, the same result as reading a stored 0. Mode 3 is
    // kept as given.
    settings->SetMacFullscreenMode(0);
    EXPECT_EQ(1, settings->GetMacFullscreenMode());
    EXPECT_EQ(1u, log.Count("MacFullscreenMode.CaptureDisplay is deprecated"));
    settings->SetMacFullscreenMode(3);
    EXPECT_EQ(3, settings->GetMacFullscreenMode());
}

TEST_F(PlayerSettingsTest, TheManagerInSlotZeroAnswersTheUtilityStrings)
{
    // Has to come before the slot is filled: with no manager the lookup must still return an empty
    // string.
    EXPECT_EQ(nullptr, GetPlayerSettingsPtr());
    EXPECT_EQ("", GetPlayerSettingsStringByName("bundleIdentifier")) << "empty before the settings load";
    PlayerSettings* settings = Create<PlayerSettings>();
    settings->bundleVersion = core::string("3.2.1");
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    EXPECT_EQ(settings, GetPlayerSettingsPtr());
    EXPECT_EQ("com.Company.ProductName", GetPlayerSettingsStringByName("bundleIdentifier"));
    EXPECT_EQ("3.2.1", GetPlayerSettingsStringByName("bundleVersion"));
    // An unknown name and a null name both give an empty string, the same answer as with no
    // settings at all.
    EXPECT_EQ("", GetPlayerSettingsStringByName("noSuchField"));
    EXPECT_EQ("", GetPlayerSettingsStringByName(nullptr));
}
} // namespace

namespace
{
// The texture class is not in the tree: one object stands for the cursor's texture.
Object* gPlayerSettingsCursorObject = nullptr;
// Recognises just the one registered object and gives null for others. The cast only relabels the
// address, so the result may be compared but not used as a real texture.
Texture2D* PlayerSettingsObjectAsTexture(Object* object)
{
    return object != nullptr && object == gPlayerSettingsCursorObject ? reinterpret_cast<Texture2D*>(object) : nullptr;
}
Object* PlayerSettingsTextureAsObject(Texture2D* texture)
{
    return reinterpret_cast<Object*>(texture);
}

TEST_F(PlayerSettingsTest, TheDefaultCursorReachesTheCursorManagerWithItsHotspot)
{
    // Zero-initialised, so the functions not assigned below are null; the test supplies just the
    // two conversions between objects and textures.
    Cursors::CursorDeviceFunctions device = {};
    device.objectAsTexture = &PlayerSettingsObjectAsTexture;
    device.textureAsObject = &PlayerSettingsTextureAsObject;
    Cursors::SetCursorDeviceFunctions(&device);

    PlayerSettings* settings = Create<PlayerSettings>();
    settings->InitDefaultCursors();
    // Checked before a cursor is assigned, so the pointer found later must come from the second
    // initialisation.
    EXPECT_EQ(nullptr, Cursors::GetSoftwareCursor()) << "no cursor texture: the cursors stay unset";

    // Any object with an instance ID will do, since the cursor is stored as an ID and then passed
    // through the conversion above. A TimeManager is simply at hand.
    gPlayerSettingsCursorObject = Create<TimeManager>();
    settings->defaultCursor = PlayerSettingsTextureRef(gPlayerSettingsCursorObject->GetInstanceID());
    settings->cursorHotspot.x = 3;
    settings->cursorHotspot.y = 4;
    // PostInitializeClass is static and takes no settings, so the object must be in the slot
    // before the call.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    PlayerSettings::PostInitializeClass();
    EXPECT_EQ(reinterpret_cast<Texture2D*>(gPlayerSettingsCursorObject), Cursors::GetSoftwareCursor());
    EXPECT_EQ(3.0f, Cursors::GetCursorHotspot().x);
    EXPECT_EQ(4.0f, Cursors::GetCursorHotspot().y);

    // The cursors are cleaned up while the function table is still set. The table is a local
    // variable, so it is unset before the test returns.
    Cursors::CleanupCursors();
    Cursors::SetCursorDeviceFunctions(nullptr);
    gPlayerSettingsCursorObject = nullptr;
}
} // namespace
