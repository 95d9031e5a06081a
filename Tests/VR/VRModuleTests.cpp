// The VR module without graphics: which definitions the registry keeps, which device the module
// creates from a list of names, the device's settings and events, the tracked poses, and the eye
// texture sizes and mirror rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/IAudio.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextureManager.h"
#include "Runtime/VR/VRInput.h"
#include "Runtime/VR/VRModule.h"
#include "Support/LogCapture.h"

namespace
{
// The names Enabled reports as the player's list. Tests fill it before registering, because the
// registry drops a definition whose name is not listed.
std::vector<std::string> gEnabled;
// Events sent by a device whose configuration uses RecordEvent, as "event:value" in the order
// sent.
std::vector<std::string> gEvents;
int gWidth = 1280;
int gHeight = 720;

void Enabled(std::vector<std::string>& names)
{
    names = gEnabled;
}
void Screen(int& width, int& height)
{
    width = gWidth;
    height = gHeight;
}
// Only the enabled list and the screen size are supplied; the remaining services are null.
const VRPlayerServices kServices = {&Enabled, &Screen, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr,  nullptr, nullptr, nullptr, nullptr, nullptr};

void RecordEvent(int event, uint32_t value)
{
    gEvents.push_back(std::to_string(event) + ":" + std::to_string(value));
}
// An initialize callback that reports failure, for testing how the module moves on to the next
// name.
uint8_t Fails(OstraVRDeviceSpecificConfiguration*)
{
    return 0;
}
uint8_t Connected()
{
    return 1;
}
// The smallest initialization that succeeds. Its one setting routes device events into gEvents.
uint8_t SendsEvents(OstraVRDeviceSpecificConfiguration* configuration)
{
    configuration->eventEntry = &RecordEvent;
    return 1;
}

OstraVRDeviceDefinition Definition(const char* name, const char* displayName, OstraVRInitializeFunc initialize)
{
    OstraVRDeviceDefinition definition;
    // The zeroing matters twice: unset callbacks stay null, and because strncpy copies at most
    // size - 1 characters, the last byte of each name stays a terminator even when a long name is
    // cut.
    std::memset(&definition, 0, sizeof(definition));
    std::strncpy(definition.deviceName, name, sizeof(definition.deviceName) - 1);
    std::strncpy(definition.displayName, displayName, sizeof(definition.displayName) - 1);
    definition.initialize = initialize;
    definition.connected = &Connected;
    return definition;
}

std::vector<std::string> RegisteredNames()
{
    std::vector<std::string> names;
    // The display name is included because it tells apart two definitions registered under the
    // same device name.
    for (const OstraVRDeviceDefinition& definition : GetRegisteredVRDevices())
        names.push_back(std::string(definition.deviceName) + "/" + definition.displayName);
    return names;
}
} // namespace

class VRModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gEnabled.clear();
        gEvents.clear();
        SetVRPlayerServices(&kServices);
        InitializeVRModule();
        // The registry is emptied after the module is initialized, so a test sees only the
        // definitions it registers itself.
        ClearRegisteredVRDevices();
        ConsoleLineRecorder::Lines().clear();
        SetLogEntryHandler(&ConsoleLineRecorder::Record);
    }
    void TearDown() override
    {
        // The log handler comes off first, so messages from the cleanup are not recorded.
        SetLogEntryHandler(nullptr);
        // The module goes before the registry and the services, which its device may still need
        // while it is being destroyed.
        CleanupVRModule();
        ClearRegisteredVRDevices();
        SetVRPlayerServices(nullptr);
        SetIAudio(nullptr);
    }
    static void Register(const OstraVRDeviceDefinition& definition)
    {
        IOstraVR* vr = GetVRPluginInterface();
        // A fatal failure here returns from this helper only; the calling test goes on.
        ASSERT_NE(nullptr, vr);
        vr->RegisterVRDevice(definition);
    }
    // Valid between InitializeVRModule and CleanupVRModule, that is, within a test body. It
    // dereferences the pointer without a check.
    static VRModule& Module() { return *VRModule::s_Instance; }
};

TEST_F(VRModuleTest, TheRegistryKeepsListedNamesOnceTheLaterDefinitionLast)
{
    // The case of these names differs from the registered ones on purpose: matching ignores case
    // both here and in the lookups below.
    gEnabled = {"Stereo", "other", "TestHMD"};
    Register(Definition("testhmd", "first", &SendsEvents));
    Register(Definition("unlisted", "x", &SendsEvents));
    Register(Definition("stereo", "s", &SendsEvents));
    // Replaces "testhmd". The earlier entry is removed and the new one goes to the end, so the
    // list becomes stereo, TESTHMD instead of keeping the old position.
    Register(Definition("TESTHMD", "second", &SendsEvents));
    EXPECT_EQ((std::vector<std::string>{"stereo/s", "TESTHMD/second"}), RegisteredNames());
    struct Case
    {
        const char* name;
        const char* found;
    };
    // An unlisted, empty or null name finds nothing, and a null name must not crash the lookup.
    for (const Case& c : {Case{"stereo", "s"}, Case{"STEREO", "s"}, Case{"testHMD", "second"}, Case{"unlisted", nullptr},
                          Case{"", nullptr}, Case{nullptr, nullptr}})
    {
        const OstraVRDeviceDefinition* definition = GetVRDeviceDefinition(c.name);
        // A null name cannot be streamed as a string, so the failure message substitutes a text
        // for it.
        if (c.found == nullptr)
            EXPECT_EQ(nullptr, definition) << (c.name ? c.name : "(null)");
        else
        {
            ASSERT_NE(nullptr, definition) << c.name;
            EXPECT_STREQ(c.found, definition->displayName);
        }
    }
}

TEST_F(VRModuleTest, TheBuiltInDisplaysAreCreatedByNameWithTheirSettings)
{
    gEnabled = {"stereo", "split"};
    EXPECT_STREQ("stereo", RegisterVRDeviceStereoDisplay());
    EXPECT_STREQ("split", RegisterVRDeviceDebug());
    ASSERT_NE(nullptr, GetVRDeviceDefinition("stereo"));
    EXPECT_STREQ("Stereo Display (non head-mounted)", GetVRDeviceDefinition("stereo")->displayName);
    EXPECT_STREQ("Split Stereo Display (non head-mounted)", GetVRDeviceDefinition("split")->displayName);

    // The second argument asks for initialization right away, and the success message is logged
    // only in that case.
    Module().CreateVRModule({"stereo"}, true);
    ASSERT_NE(nullptr, GetIVRDevice());
    EXPECT_EQ(1u, ConsoleLineRecorder::Count("[VRDevice] Successfully created device stereo.\n"));
    VRDevice* stereo = Module().GetDevice();
    EXPECT_STREQ("stereo", stereo->GetDeviceName());
    EXPECT_EQ(1, stereo->GetConfiguration().perEyeProjection);
    EXPECT_EQ(1, stereo->GetConfiguration().invertEyeOffset);
    EXPECT_TRUE(stereo->GetStereoscopicBackbuffer());
    EXPECT_TRUE(Module().GetDeviceInitialized());

    // "nothing" has no definition and is passed over, so "split" is created. It also replaces the
    // stereo device made above, so the earlier pointer must not be used after this call.
    Module().CreateVRModule({"nothing", "split"}, true);
    ASSERT_NE(nullptr, Module().GetDevice());
    EXPECT_EQ(GetIVRDevice(), Module().GetDevice());
    EXPECT_EQ(1, Module().GetDevice()->GetConfiguration().eyeTextures.textureCount);
    EXPECT_EQ(3, Module().GetDevice()->GetConfiguration().blitMode);
    EXPECT_FALSE(Module().GetDevice()->GetStereoscopicBackbuffer());

    // Made uninitialized (before graphics): no message, initialized later by the first scene's start.
    ConsoleLineRecorder::Lines().clear();
    Module().CreateVRModule({"stereo"}, false);
    ASSERT_NE(nullptr, Module().GetDevice());
    EXPECT_FALSE(Module().GetDeviceInitialized());
    EXPECT_EQ(0u, ConsoleLineRecorder::Count("Successfully created"));
}

TEST_F(VRModuleTest, WithoutAUsableDeviceNoneIsCurrentAndNoDeviceIsInstalled)
{
    std::vector<std::string> names;
    // With an empty player list the module reports the single name "None", which leads to no
    // device at all.
    VRModule::GetEnabledVRDevices(names);
    EXPECT_EQ(std::vector<std::string>{"None"}, names);
    Module().CreateVRModule(names, true);
    EXPECT_EQ(nullptr, GetIVRDevice());

    gEnabled = {"stereo", "None"};
    // The stereo definition exists but its initialization fails, so the module moves on to "None",
    // which has no initialize callback. "None" then becomes the current definition while both
    // device pointers stay null.
    Register(Definition("stereo", "failing", &Fails));
    Register(Definition("None", "None", nullptr));
    Module().CreateVRModule({"stereo", "None"}, true);
    EXPECT_EQ(nullptr, GetIVRDevice());
    EXPECT_EQ(nullptr, Module().GetDevice());
    EXPECT_STREQ("None", Module().GetCurrentDefinition().deviceName);
    EXPECT_EQ(0u, ConsoleLineRecorder::Count("Successfully created"));
}

TEST_F(VRModuleTest, QualityChangesWithoutADeviceDoNothingAndWithOneRecreateTheEyeTextures)
{
    // There is no device yet, so this call has to return without touching one.
    GetVRPluginInterface()->ApplyExpensiveQualitySettings();
    gEnabled = {"stereo"};
    RegisterVRDeviceStereoDisplay();
    Module().CreateVRModule({"stereo"}, true);
    ASSERT_NE(nullptr, Module().GetDevice());
    EXPECT_FALSE(Module().GetDevice()->GetRecreateEyeTexturesPending());
    // The settings change only marks the eye textures for recreation; the work itself is left for
    // later.
    GetVRPluginInterface()->ApplyExpensiveQualitySettings();
    EXPECT_TRUE(Module().GetDevice()->GetRecreateEyeTexturesPending());
}

TEST_F(VRModuleTest, ADeviceStartsAndStopsWithItsEventsAndKeepsItsScalesInRange)
{
    gEnabled = {"hmd"};
    Register(Definition("hmd", "events", &SendsEvents));
    Module().CreateVRModule({"hmd"}, true);
    VRDevice* device = Module().GetDevice();
    ASSERT_NE(nullptr, device);
    device->StartRenderingToDevice();
    EXPECT_TRUE(device->GetActive());
    // Untracked eyes are the usual distance apart.
    EXPECT_FLOAT_EQ(0.064f, device->GetStereoSeparation());
    // Without eye textures the eyes are the screen's size.
    EXPECT_EQ(1280, device->GetEyeTextureWidth());
    EXPECT_EQ(720, device->GetEyeTextureHeight());
    struct Case
    {
        float requested;
        float stored;
    };
    // Finite values are clamped to 0 to 1. NaN and infinity are ignored rather than clamped, so
    // they leave the 0.5 of the case before them, and the order of the cases matters.
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.5f, 0.5f}, Case{NAN, 0.5f}, Case{INFINITY, 0.5f}})
    {
        device->SetRenderViewportScale(c.requested);
        EXPECT_EQ(c.stored, device->GetRenderViewportScale()) << c.requested;
    }
    device->SetRenderScale(NAN);
    EXPECT_EQ(1.0f, device->GetRenderScale());
    // As a float this is the next value above 1, not 1 itself. A difference that small counts as
    // no change and the stored scale stays exactly 1.
    device->SetRenderScale(1.0000001f);
    EXPECT_EQ(1.0f, device->GetRenderScale());
    Rectf rect;
    // There is no eye texture to take a viewport from, so the call reports false.
    EXPECT_FALSE(device->GetViewportForEye(0, rect));
    device->Recenter();
    Module().DestroyVRDevice();
    EXPECT_EQ(nullptr, GetIVRDevice());
    // Without a graphics device the stop sends nothing of its own.
    EXPECT_EQ((std::vector<std::string>{"8:0", "12:0", "13:0"}), gEvents);
}

namespace
{
// A graphics device that may be lost and, when told to, cannot be brought back.
class LosableGfxDevice : public RecordingGfxDevice
{
public:
    bool IsValidState() override { return valid; }
    // Counts the attempt and reports the chosen outcome. It leaves valid alone, so the test
    // decides separately whether the device counts as lost.
    bool HandleInvalidState() override
    {
        ++recoveries;
        return recovers;
    }
    bool valid = true;
    bool recovers = false;
    int recoveries = 0;
};
} // namespace

// Resuming asks a lost device to come back, and says so when it cannot; pausing asks nothing.
TEST_F(VRModuleTest, ResumingOnALostDeviceThatCannotComeBackSaysSo)
{
    LosableGfxDevice* gfx = new LosableGfxDevice();
    // Installed before the module creates its device, so that the VR device runs against this
    // graphics device.
    SetGfxDevice(gfx);
    gEnabled = {"hmd"};
    Register(Definition("hmd", "events", &SendsEvents));
    Module().CreateVRModule({"hmd"}, true);
    VRDevice* device = Module().GetDevice();
    ASSERT_NE(nullptr, device);
    device->StartRenderingToDevice();
    ASSERT_TRUE(device->GetActive());
    const char* const kLine = "Could not recreate VR window because GfxDevice is in an invalid state (device lost)";
    struct Case
    {
        bool valid, recovers, pause;
        int recoveries;
        size_t lines;
    };
    // In order: a valid device needs no recovery; a lost one is left alone when pausing; on
    // resuming, one attempt that works logs nothing, and one attempt that fails logs one line.
    for (const Case& c : {Case{true, false, false, 0, 0}, Case{false, false, true, 0, 0}, Case{false, true, false, 1, 0},
                          Case{false, false, false, 1, 1}})
    {
        SCOPED_TRACE(std::to_string(c.valid) + std::to_string(c.recovers) + std::to_string(c.pause));
        gfx->valid = c.valid;
        gfx->recovers = c.recovers;
        // The counter and the recorded lines start from zero for each case, so the expected
        // numbers are not running totals.
        gfx->recoveries = 0;
        ConsoleLineRecorder::Lines().clear();
        device->SetPause(c.pause);
        EXPECT_EQ(c.recoveries, gfx->recoveries);
        EXPECT_EQ(c.lines, ConsoleLineRecorder::Count(std::string(kLine) + "\n"));
    }
    // The device is made valid again before the VR device is destroyed, so the shutdown does not
    // run on a lost one.
    gfx->valid = true;
    Module().DestroyVRDevice();
    // The order matters: the VR device is already gone, and the global pointer is cleared before
    // the object it points to is deleted.
    SetGfxDevice(nullptr);
    delete gfx;
}

TEST(VRNodeNames, DeprecatedNodeNumbersNameTheEyes)
{
    struct Case
    {
        int node;
        const char* name;
    };
    // Nodes 2 and 3 share the centre eye. Numbers outside 0 to 3, negative ones included, give an
    // empty string and not null, which EXPECT_STREQ tells apart.
    for (const Case& c : {Case{0, "HMD1_LeftEye"}, Case{1, "HMD1_RightEye"}, Case{2, "HMD1_CenterEye"},
                          Case{3, "HMD1_CenterEye"}, Case{7, ""}, Case{-1, ""}, Case{4, ""}})
        EXPECT_STREQ(c.name, VRDevice::VRNodeToTrackedNodeNameDeprecated(c.node)) << c.node;
}

namespace
{
// The poses the fake device reports. A test replaces the list and then calls Update to play the
// next frame.
std::vector<OstraVRTrackedNode> gNodes;
uint8_t ReportNodes(int index, OstraVRTrackedNode* node)
{
    // Returning 0 says that no node has this index and leaves the output untouched.
    if (index < 0 || index >= (int)gNodes.size())
        return 0;
    *node = gNodes[(size_t)index];
    return 1;
}
// Without a rotation the node gets the identity. The four rotation values are stored in the order
// x, y, z, w.
OstraVRTrackedNode Node(const char* name, float x, float y, float z, Quaternionf q = Quaternionf(0, 0, 0, 1))
{
    OstraVRTrackedNode node;
    std::memset(&node, 0, sizeof(node));
    std::strncpy(node.name, name, sizeof(node.name) - 1);
    node.position[0] = x;
    node.position[1] = y;
    node.position[2] = z;
    node.rotation[0] = q.x;
    node.rotation[1] = q.y;
    node.rotation[2] = q.z;
    node.rotation[3] = q.w;
    return node;
}
} // namespace

TEST(VRInputTracking, TheCentreEyeSitsBetweenTheEyesAndUnreportedNodesGo)
{
    OstraVRDeviceSpecificConfiguration configuration;
    std::memset(&configuration, 0, sizeof(configuration));
    configuration.trackedNodeEntry = &ReportNodes;
    VRInput input(configuration);
    const float s = std::sqrt(0.5f);
    // A quarter turn about the y axis: sine and cosine of half the angle, 45 degrees, are both the
    // square root of 0.5.
    const Quaternionf q(0.0f, s, 0.0f, s);
    // q and -q describe the same rotation. Averaging them component by component would cancel to
    // zero, so the centre eye only comes out right if one sign is flipped before blending.
    gNodes = {Node("HMD1_LeftEye", -0.032f, 0, 0, q), Node("HMD1_RightEye", 0.032f, 0, 0, Quaternionf(-q.x, -q.y, -q.z, -q.w)),
              Node("Hand", 1, 2, 3)};
    input.Update();
    const Vector3f centre = input.GetLocalPosition("HMD1_CenterEye", nullptr);
    EXPECT_NEAR(0.0f, centre.x, 1e-6f);
    const Quaternionf rotation = input.GetLocalRotation("HMD1_CenterEye", nullptr);
    EXPECT_NEAR(q.y, rotation.y, 1e-5f);
    EXPECT_NEAR(q.w, rotation.w, 1e-5f);
    std::vector<std::string> names;
    input.GetTrackedNodeNames(names);
    // The centre eye is in the list although the device did not report it; it is worked out from
    // the two eyes.
    EXPECT_EQ((std::vector<std::string>{"HMD1_CenterEye", "HMD1_LeftEye", "HMD1_RightEye", "Hand"}), names);

    // "Hand" is missing from this frame's report, so the update must drop it from the names.
    gNodes = {Node("HMD1_LeftEye", -0.032f, 0, 0), Node("HMD1_RightEye", 0.032f, 0, 0)};
    input.Update();
    // The distance between x = -0.032 and x = 0.032.
    EXPECT_NEAR(0.064f, input.GetEyeSeparation(), 1e-6f);
    names.clear();
    input.GetTrackedNodeNames(names);
    EXPECT_EQ((std::vector<std::string>{"HMD1_CenterEye", "HMD1_LeftEye", "HMD1_RightEye"}), names);

    // A pose that is not a number keeps the last one.
    gNodes = {Node("HMD1_LeftEye", NAN, 0, 0), Node("HMD1_RightEye", 0.032f, INFINITY, 0)};
    input.Update();
    EXPECT_NEAR(0.064f, input.GetEyeSeparation(), 1e-6f);
    EXPECT_EQ(0.0f, input.GetLocalPosition("HMD1_CenterEye", nullptr).y);
}

// A node's view matrix takes its position to the origin and what lies ahead of it (along its turned
// +z) to the view's -z; its right (turned +x) stays +x. Nodes are found by name whatever order the
// device reports them in from frame to frame.
TEST(VRInputTracking, ANodesViewLooksFromItsPoseAlongItsForward)
{
    struct Pose
    {
        Vector3f position;
        Vector3f axis;
        float degrees;
    };
    const Pose poses[] = {{Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
                          {Vector3f(1, 2, 3), Vector3f(0, 1, 0), 90.0f},
                          {Vector3f(-0.5f, 1.5f, 4), Vector3f(1, 0, 0), -30.0f},
                          {Vector3f(2, -1, 0.25f), Normalize(Vector3f(1, 1, 0)), 135.0f}};
    for (const Pose& pose : poses)
    {
        SCOPED_TRACE(pose.degrees);
        const Quaternionf q = AxisAngleToQuaternion(pose.axis, pose.degrees * 3.14159265f / 180.0f);
        gNodes = {Node("Hand", 5, 5, 5), Node("HMD1_LeftEye", -0.032f, 0, 0),
                  Node("Head", pose.position.x, pose.position.y, pose.position.z, q)};
        OstraVRDeviceSpecificConfiguration configuration;
        std::memset(&configuration, 0, sizeof(configuration));
        configuration.trackedNodeEntry = &ReportNodes;
        // A new input for each pose, so nothing tracked in the previous round can make a check
        // pass.
        VRInput input(configuration);
        input.Update();
        // Moves "Head" from index 2 to index 0 between two updates. If the input tied names to the
        // indices of the first frame, the lookup below would return the pose of "Hand".
        std::swap(gNodes[0], gNodes[2]);
        input.Update();
        const Matrix4x4f view = input.GetWorldToCameraMatrix("Head", nullptr);
        const Vector3f origin = view.MultiplyPoint3(pose.position);
        // Two units along the node's own forward must land at z = -2 in view space, whatever the
        // pose.
        const Vector3f ahead = view.MultiplyPoint3(pose.position + RotateVectorByQuat(q, Vector3f(0, 0, 2)));
        const Vector3f right = view.MultiplyPoint3(pose.position + RotateVectorByQuat(q, Vector3f(1, 0, 0)));
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(0.0f, origin[axis], 1e-5f) << axis;
            EXPECT_NEAR(axis == 2 ? -2.0f : 0.0f, ahead[axis], 1e-5f) << axis;
            EXPECT_NEAR(axis == 0 ? 1.0f : 0.0f, right[axis], 1e-5f) << axis;
        }
        // Together with the next check this fixes the w part of the matrix: points are moved and
        // turned but not projected.
        EXPECT_EQ(0.0f, view.Get(3, 0));
        EXPECT_EQ(1.0f, view.Get(3, 3));
    }
}

TEST(VRInputTracking, WithoutATrackedNodeEntryTheEyeNodesStay)
{
    OstraVRDeviceSpecificConfiguration configuration;
    std::memset(&configuration, 0, sizeof(configuration));
    VRInput input(configuration);
    // Several updates show that the rule about dropping unreported nodes does not remove the eye
    // nodes when the device has no entry to report through.
    for (int frame = 0; frame < 3; ++frame)
        input.Update();
    std::vector<std::string> names;
    input.GetTrackedNodeNames(names);
    EXPECT_EQ((std::vector<std::string>{"HMD1_CenterEye", "HMD1_LeftEye", "HMD1_RightEye"}), names);
    // Both eyes are still at the origin, so the distance between them is 0.
    EXPECT_EQ(0.0f, input.GetEyeSeparation());
    const Matrix4x4f view = input.GetWorldToCameraMatrix("HMD1_LeftEye", nullptr);
    // An untouched pose still gives a view matrix that flips z, since a camera looks along -z
    // while nodes face +z.
    EXPECT_EQ(-1.0f, view.Get(2, 2));
    EXPECT_EQ(1.0f, view.Get(0, 0));
}

TEST(VREyeTextureSizes, DoubleWideWidthsAndMirrorRectangles)
{
    struct Wide
    {
        int eye;
        int width;
    };
    // Each eye is rounded up to a multiple of 128 and then doubled. 1024 is a multiple already and
    // gives 2048, while 1025 becomes 1152 and gives 2304; 1 becomes 128 and gives 256.
    for (const Wide& c : {Wide{1000, 2048}, Wide{1024, 2048}, Wide{1025, 2304}, Wide{640, 1280}, Wide{1, 256}})
        EXPECT_EQ(c.width, VREyeTextureManager::DoubleWideWidth(c.eye)) << c.eye;

    struct Blit
    {
        Vector2f screen;
        Vector2f texture;
        float s;
        Vector2f scale;
        Vector2f offset;
    };
    // The first screen is twice as wide for its height as the texture, so half the texture's
    // height is shown and (1 - 0.5) / 2 = 0.25 centres it. The second case does the same across
    // the width. In the third the shapes match and only the 0.5 scale applies, from the corner.
    // Zero sizes give the whole texture instead of a division by zero.
    for (const Blit& c : {Blit{{1280, 720}, {640, 720}, 1.0f, {1.0f, 0.5f}, {0.0f, 0.25f}},
                          Blit{{640, 720}, {1280, 720}, 1.0f, {0.5f, 1.0f}, {0.25f, 0.0f}},
                          Blit{{640, 720}, {640, 720}, 0.5f, {0.5f, 0.5f}, {0.0f, 0.0f}},
                          Blit{{0, 0}, {0, 0}, 1.0f, {1.0f, 1.0f}, {0.0f, 0.0f}}})
    {
        Vector2f scale, offset;
        VREyeTextureManager::CalculateVRBlitTextureCoordinates(Rectf(0, 0, 1, 1), c.s, c.screen, c.texture, scale, offset);
        EXPECT_FLOAT_EQ(c.scale.x, scale.x);
        EXPECT_FLOAT_EQ(c.scale.y, scale.y);
        EXPECT_FLOAT_EQ(c.offset.x, offset.x);
        EXPECT_FLOAT_EQ(c.offset.y, offset.y);
    }
}

TEST_F(VRModuleTest, TheStartUpOptionPutsItsDevicesFirstAndEmptyPiecesNameNothing)
{
    gEnabled = {"stereo"};
    RegisterVRDeviceStereoDisplay();
    // The arguments are global to the process, so they are saved here and put back after the loop.
    const int savedCount = GetArgc();
    const char** const saved = GetArgv();
    struct Case
    {
        std::vector<const char*> arguments;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{"player", "-vrmode", "split,,stereo"}, {"split", "", "stereo", "stereo"}},
        {{"player", "-vrmode"}, {"stereo"}},
        {{"player", "-vrmode", ""}, {"stereo"}},
        {{"player"}, {"stereo"}},
    };
    for (const Case& c : cases)
    {
        // Passes a pointer into the case's own vector. The cases array lives until the end of the
        // test, and the saved arguments are restored before that.
        SetupArgv((int)c.arguments.size(), const_cast<const char**>(c.arguments.data()));
        std::vector<std::string> names;
        VRModule::GetEnabledVRDevices(names);
        EXPECT_EQ(c.names, names) << c.arguments.size();
        // Names without a definition are passed over: the stereo display is made.
        Module().CreateVRModule(names, true);
        ASSERT_NE(nullptr, Module().GetDevice());
        EXPECT_STREQ("stereo", Module().GetDevice()->GetDeviceName());
    }
    SetupArgv(savedCount, saved);
}

namespace
{
// Switches read by the callbacks below on each call, so a test can change the device's state
// between two steps without restarting it.
bool gFocusLost = false;
bool gConnected = true;
bool gQuit = false;
bool gBackground = false;
// Pauses, resumes, quits and lost-focus frames go into one list, which lets a test check their
// order relative to each other.
std::vector<std::string> gPlayerCalls;

uint8_t FocusLost()
{
    return gFocusLost ? 1 : 0;
}
uint8_t ShouldQuit()
{
    return gQuit ? 1 : 0;
}
void FocusLostFrame()
{
    gPlayerCalls.push_back("focus lost frame");
}
uint8_t SometimesConnected()
{
    return gConnected ? 1 : 0;
}
uint8_t WithFocus(OstraVRDeviceSpecificConfiguration* configuration)
{
    // Registers both focus callbacks: lostFocusEntry is asked whether focus is lost, and
    // focusLostEntry is told about a frame spent without it.
    configuration->eventEntry = &RecordEvent;
    configuration->lostFocusEntry = &FocusLost;
    configuration->focusLostEntry = &FocusLostFrame;
    configuration->shouldQuitEntry = &ShouldQuit;
    return 1;
}
void PlayerPause(bool pause)
{
    gPlayerCalls.push_back(pause ? "pause" : "resume");
}
void PlayerQuit()
{
    gPlayerCalls.push_back("quit");
}
bool Background()
{
    return gBackground;
}
const VRPlayerServices kFocusServices = {&Enabled,    &Screen,   nullptr,     nullptr, nullptr, nullptr, nullptr,
                                         &Background, &PlayerPause, &PlayerQuit, nullptr, nullptr, nullptr};
} // namespace

TEST_F(VRModuleTest, ALostFocusPausesThePlayerUntilItIsBackAndTheGameCannotResumeMeanwhile)
{
    // Replaces the table installed by SetUp, so that the pause, quit and background callbacks can
    // be observed.
    SetVRPlayerServices(&kFocusServices);
    gFocusLost = false;
    gQuit = false;
    gBackground = false;
    gPlayerCalls.clear();
    gEnabled = {"hmd"};
    Register(Definition("hmd", "focus", &WithFocus));
    Module().CreateVRModule({"hmd"}, true);
    VRDevice* device = Module().GetDevice();
    ASSERT_NE(nullptr, device);
    device->StartRenderingToDevice();
    ASSERT_TRUE(device->GetOverrideApplicationPause());

    Module().EarlyUpdate();
    EXPECT_TRUE(gPlayerCalls.empty());
    gFocusLost = true;
    Module().EarlyUpdate();
    // The pause was already requested by EarlyUpdate. This step sends another lost-focus frame but
    // no second "pause".
    Module().QuitOrFocusStep(); // a paused frame
    EXPECT_EQ((std::vector<std::string>{"pause", "focus lost frame", "focus lost frame"}), gPlayerCalls);
    EXPECT_TRUE(device->GetDidPauseApplication());
    // While focus is lost a resume is turned down, but a pause is still allowed.
    EXPECT_FALSE(device->CanSetPlayerPauseValue(false));
    EXPECT_TRUE(device->CanSetPlayerPauseValue(true));
    gFocusLost = false;
    // The answer changes before any step has run, so the device's focus is asked for at the moment
    // of the call and not remembered from the last step.
    EXPECT_TRUE(device->CanSetPlayerPauseValue(false));
    // The module paused the player itself, so it also resumes it and clears the record of having
    // done so.
    Module().QuitOrFocusStep();
    EXPECT_EQ("resume", gPlayerCalls.back());
    EXPECT_FALSE(device->GetDidPauseApplication());

    // Running in the background, a lost focus only stops the stereo rendering.
    gPlayerCalls.clear();
    gBackground = true;
    gFocusLost = true;
    Module().EarlyUpdate();
    EXPECT_FALSE(device->GetStereoRenderingEnabled());
    gFocusLost = false;
    Module().EarlyUpdate();
    EXPECT_TRUE(device->GetStereoRenderingEnabled());
    // In the background neither a pause nor a lost-focus frame is sent, and regaining focus sends
    // no resume.
    EXPECT_TRUE(gPlayerCalls.empty());

    // The device asks to quit: the player is asked once per step, the focus is left alone.
    gQuit = true;
    Module().EarlyUpdate();
    EXPECT_EQ(std::vector<std::string>{"quit"}, gPlayerCalls);
}

namespace
{
uint8_t Reconnecting(OstraVRDeviceSpecificConfiguration* configuration)
{
    configuration->eventEntry = &RecordEvent;
    // Gives the device a model name, so that the check for an empty name after the disconnect
    // means something.
    std::strcpy(configuration->deviceModel, "model");
    return 1;
}
} // namespace

TEST_F(VRModuleTest, ADisconnectedDeviceStopsAndIsLoadedAgainWhenItComesBack)
{
    gConnected = true;
    gEnabled = {"hmd"};
    OstraVRDeviceDefinition definition = Definition("hmd", "reconnecting", &Reconnecting);
    // Replaces the callback that reports a permanent connection, and has to happen before the
    // definition is registered.
    definition.connected = &SometimesConnected;
    Register(definition);
    Module().CreateVRModule({"hmd"}, true);
    VRDevice* first = Module().GetDevice();
    ASSERT_NE(nullptr, first);
    first->StartRenderingToDevice();
    ASSERT_TRUE(first->GetActive());

    gConnected = false;
    // Starting the device may have sent events. They are cleared so that the list shows only what
    // happens from the disconnect on.
    gEvents.clear();
    Module().EarlyUpdate();
    // Without a graphics device the stop sends nothing of its own; from now on the frame hooks do nothing.
    first->Update();
    first->BeforeRendering();
    first->FixedUpdate();
    first->AfterRendering();
    first->PostPresent();
    EXPECT_TRUE(gEvents.empty());
    EXPECT_FALSE(first->GetActive());
    EXPECT_FALSE(first->GetEnabled());
    EXPECT_TRUE(first->GetReconnectPending());
    EXPECT_STREQ("", first->GetDeviceModel());
    // The disconnected device object is kept, because it is the one that watches for the
    // connection to come back.
    EXPECT_EQ(first, Module().GetDevice());

    // Back: the next step asks for a reload of the same device, honoured once a real graphics device
    // exists (none here, so the request waits).
    gConnected = true;
    Module().EarlyUpdate();
    EXPECT_FALSE(first->GetReconnectPending());
    EXPECT_TRUE(Module().GetReloadRequested());
    // A second step neither drops the request nor acts on it, and the device is still the same
    // object.
    Module().EarlyUpdate();
    EXPECT_TRUE(Module().GetReloadRequested());
    EXPECT_EQ(first, Module().GetDevice());
}

namespace
{
// The audio module as the device sees it: which output and microphone it was handed.
class RecordingAudio : public IAudio
{
public:
    std::vector<std::string> calls;
    bool refuseOutput = false;
    void SetListenerPause(bool) override {}
    void SetApplicationPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void PauseVideoTextures() override {}
    void SuspendVideoTextures() override {}
    void ResumeVideoTextures() override {}
    AudioClip* CreateAudioClipFromWWW(WWW&, bool, bool, int) override { return nullptr; }
    bool IsFormatSupportedByPlatform(const char*) override { return false; }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(DavaVurudirov*) override { return nullptr; }
    void DeleteAudioCustomFilter(AudioCustomFilter*) override {}
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter*) override { return nullptr; }
    void SetBypassOnDSP(FMOD::DSP*, bool) override {}
    void AudioManagerAwakeFromLoad(int) override {}
    // The first byte of the ID stands for the whole of it, so an ID beginning with 5 is logged as
    // "output 5". A refused call is logged as well.
    bool SetActiveOutputDriver(void* guid) override
    {
        calls.push_back(guid == nullptr ? "output default" : "output " + std::to_string(((uint8_t*)guid)[0]));
        return !refuseOutput;
    }
    void SetDefaultMicrophoneDriver(void* guid) override
    {
        calls.push_back(guid == nullptr ? "microphone default" : "microphone " + std::to_string(((uint8_t*)guid)[0]));
    }
    int GetNumDevices() override { return 1; }
    bool IsAudioDisabled() override { return false; }
};

uint8_t gOutputId[16] = {1};
uint8_t gInputId[16] = {2};
const uint8_t* AudioOutput()
{
    return gOutputId;
}
const uint8_t* AudioInput()
{
    return gInputId;
}
} // namespace

TEST_F(VRModuleTest, TheDevicesAudioDevicesAreAppliedAgainWhenTheyChangeAndTheDefaultComesBackAtTheEnd)
{
    RecordingAudio audio;
    SetIAudio(&audio);
    // The IDs are globals that this test changes, so they are set again at its start.
    gOutputId[0] = 1;
    gInputId[0] = 2;
    gEnabled = {"hmd"};
    OstraVRDeviceDefinition definition = Definition("hmd", "audio", &SendsEvents);
    definition.audioOutput = &AudioOutput;
    definition.audioInput = &AudioInput;
    Register(definition);
    Module().CreateVRModule({"hmd"}, true);
    VRDevice* device = Module().GetDevice();
    ASSERT_NE(nullptr, device);
    device->StartRenderingToDevice();
    EXPECT_EQ((std::vector<std::string>{"output 1", "microphone 2"}), audio.calls);
    EXPECT_FALSE(device->HasAudioConfigurationChanged());
    // Nothing has changed since the start, so this update must not apply the devices again.
    device->Update();
    EXPECT_EQ(2u, audio.calls.size());
    // The callback returns the same array as before, so the change can be noticed only by
    // comparing the bytes with a stored copy, not the pointers.
    gOutputId[0] = 5;
    EXPECT_TRUE(device->HasAudioConfigurationChanged());
    device->Update();
    // One changed ID applies both devices again, which is why "microphone 2" appears a second
    // time.
    EXPECT_EQ((std::vector<std::string>{"output 1", "microphone 2", "output 5", "microphone 2"}), audio.calls);
    // A refused output is warned about and not taken as applied.
    {
        LogCapture log;
        audio.refuseOutput = true;
        gOutputId[0] = 6;
        device->Update();
        EXPECT_EQ(1u, log.Count("VR: Error setting active audio output driver.  Falling back to default."));
        // The refused ID still counts as a change, so it stays due to be applied again.
        EXPECT_TRUE(device->HasAudioConfigurationChanged());
        // From here the output is accepted again, before the shutdown switches back to the
        // default.
        audio.refuseOutput = false;
    }
    // Destroyed here rather than in TearDown, because the recorder is a local object and the
    // shutdown still calls it.
    Module().DestroyVRDevice();
    EXPECT_EQ("output default", audio.calls.back());
    // TearDown would clear this pointer only after the local recorder is gone, and its module
    // cleanup comes even earlier.
    SetIAudio(nullptr);
}
