// The light rows run from C# (Tests/ScriptBindings/Managed/LightChecks.cs) against the native Light:
// the export's list in its order, every property read back and seen natively, the argument checks
// and repairs, command buffers on the four light events, the light manager's lists and the
// installed pixel-light count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Mono/InternalCalls.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace LightRowTests
{
// Runs the C# light checks and compares their reports, then looks at the same light natively
// through the wrapper the script side hands back. Besides property values, the cases cover the
// export's registration order, command buffers, the manager's light lists and the shared light
// record that a writer must not change under a holder. The variable here and its two accessors
// stand in for the quality settings' pixel-light count; one case installs them, and the fixture
// takes them out after each case.
int s_PixelLightCount = 0;
int TestPixelLightCount()
{
    return s_PixelLightCount;
}
void SetTestPixelLightCount(int count)
{
    s_PixelLightCount = count;
}

class LightRowTest : public GraphicsBindingTest
{
protected:
    void TearDown() override
    {
        // The installed accessors are process-wide and would outlast the case; left in place, they
        // would make the pixel-light case's first expectation, a count of 0 with nothing
        // installed, depend on test order. They go before the base class ends the case.
        SetPixelLightCountAccess(nullptr, nullptr);
        GraphicsBindingTest::TearDown();
    }
};

// The order matters: the names are compared as a sequence with what the export registers, so a row
// added, removed or moved there needs the same change here.
const char* const kLightMembers[] = {
    "get_type", "set_type", "INTERNAL_get_color", "INTERNAL_set_color", "get_intensity", "set_intensity",
    "get_bounceIntensity", "set_bounceIntensity", "get_shadows", "set_shadows", "get_shadowStrength",
    "set_shadowStrength", "get_shadowResolution", "set_shadowResolution", "get_shadowCustomResolution",
    "set_shadowCustomResolution", "get_shadowBias", "set_shadowBias", "get_shadowNormalBias", "set_shadowNormalBias",
    "get_shadowNearPlane", "set_shadowNearPlane", "get_shadowSoftness", "set_shadowSoftness",
    "get_shadowSoftnessFade", "set_shadowSoftnessFade", "get_range", "set_range", "get_spotAngle", "set_spotAngle",
    "get_cookieSize", "set_cookieSize", "get_cookie", "set_cookie", "get_flare", "set_flare", "get_renderMode",
    "set_renderMode", "get_alreadyLightmapped", "set_alreadyLightmapped", "get_bakedIndex", "set_bakedIndex",
    "get_isBaked", "get_cullingMask", "set_cullingMask", "AddCommandBuffer", "RemoveCommandBuffer",
    "RemoveCommandBuffers", "RemoveAllCommandBuffers", "GetCommandBuffers", "get_commandBufferCount",
    "get_pixelLightCount", "set_pixelLightCount", "GetLights"};
} // namespace LightRowTests

using namespace LightRowTests;

TEST_F(LightRowTest, TheLightExportRegistersItsRowsInOrderAndTheEngineAssemblyDeclaresThem)
{
    std::vector<std::string> expected;
    for (const char* member : kLightMembers)
        expected.push_back(std::string("OstraEngine.Light::") + member);
    // Collects the names the export function registers, in call order, so that the comparison
    // below covers missing, extra and misplaced rows at once.
    const std::vector<std::string> registered = BindingTest::NamesRegisteredBy(&ExportOstraEngineLightBindings);
    EXPECT_EQ(expected, registered);
    for (const std::string& name : registered)
        EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(name)) << name;
}

TEST_F(LightRowTest, PropertiesReachTheNativeLightWithTheirChecksAndRepairs)
{
    // The capture has to exist before the check runs, because the clamp warnings examined at the
    // end are logged during it.
    BindingTest::ModeLogCapture log;
    // Two kinds of handling show here. Enum values out of range throw and change nothing, so
    // shadows is still Soft after 3 and -1; numbers are clamped instead, such as intensity 9 to 8
    // and spot angle 200 to 179. NaN ends at a definite value too, but not the same one in each
    // row: 1 for shadow strength, 0 for range.
    EXPECT_EQ("type: Point\n"
              "color: 0.25 0.5 0.75 1\n"
              "intensity: 1.5\n"
              "intensity 9: 8\n"
              "bounceIntensity: 2.5\n"
              "shadows = 3: ArgumentException 'Invalid value for shadows'\n"
              "shadows = -1: ArgumentException 'Invalid value for shadows'\n"
              "shadows: Soft\n"
              "shadowStrength 0.25: 0.25\n"
              "shadowStrength 1.5: 1\n"
              "shadowStrength -3: 0\n"
              "shadowStrength NaN: 1\n"
              "shadowResolution -1: -1\n"
              "shadowResolution = -2: ArgumentException 'Invalid value for shadowResolution'\n"
              "shadowResolution = 4: ArgumentException 'Invalid value for shadowResolution'\n"
              "shadowResolution: VeryHigh\n"
              "renderMode = 3: ArgumentException 'Invalid value for renderMode'\n"
              "renderMode: ForceVertex\n"
              "unchecked shadow values: -7 20 -1 0.5\n"
              "softness and fade: 4 1\n"
              "range 12: 12\n"
              "range -5: 0\n"
              "range NaN: 0\n"
              "spotAngle 0: 1\n"
              "spotAngle 200: 179\n"
              "cookieSize -2: 0\n"
              "bakedIndex 3: True True\n"
              "alreadyLightmapped false: -2 False\n"
              "alreadyLightmapped true: -1\n"
              "cullingMask: 8\n"
              "cookie back: True\n"
              "cookie cleared: True\n"
              "flare: null\n"
              "intensity of a destroyed light: NullReferenceException ''\n"
              "range = 1 on a destroyed light: NullReferenceException ''",
              Check("LightChecks", "PropertyRows"));

    // The script side keeps the light it worked on, so the wrapper leads to the native object
    // whose final state is read below.
    MonoObject* wrapper = BindingTest::RunObjectCheck("GraphicsChecks", "LightChecks", "LastLight");
    Light* light = static_cast<Light*>(Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    ASSERT_NE(nullptr, light);
    const SharedLightData& data = light->GetLightData();
    EXPECT_EQ(kLightPoint, data.m_Type);
    // The native fields hold what the last write of each property left, so this is the clamped 8,
    // not the 1.5 set earlier.
    EXPECT_FLOAT_EQ(8.0f, data.m_Intensity);
    EXPECT_FLOAT_EQ(0.5f, data.m_Color.g);
    EXPECT_EQ(2, data.m_Shadows.m_Type);
    EXPECT_FLOAT_EQ(1.0f, data.m_Shadows.m_Strength);
    EXPECT_EQ(3, data.m_Shadows.m_Resolution);
    // Stored unchecked by its row, then repaired by the consistency check the spot-angle rows run.
    EXPECT_FLOAT_EQ(10.0f, data.m_Shadows.m_Bias);
    EXPECT_EQ(2, data.m_RenderMode);
    EXPECT_FLOAT_EQ(10.0f, data.m_Range);
    EXPECT_FLOAT_EQ(179.0f, data.m_SpotAngle);
    // A mask of 8 is 1 << 3, which selects layer 3 alone.
    EXPECT_EQ(8u, data.m_CullingMask);
    // Setting alreadyLightmapped to true was the last write to the index in the report, and it
    // leaves -1; false leaves -2.
    EXPECT_EQ(-1, data.m_BakedIndex);
    EXPECT_FLOAT_EQ(2.5f, light->GetBounceIntensity());

    // The clamp warns with the value as given, pointing at the light; an in-range value is quiet.
    const BindingTest::LoggedEntry* warning = log.Find("Shadow strength 1.500000 was clamped to 0..1 range.");
    // Stops the case here if the warning was not logged, since the next lines dereference the
    // entry.
    ASSERT_NE(nullptr, warning);
    EXPECT_EQ(kLogModeWarning, warning->mode);
    EXPECT_EQ(light->GetInstanceID(), warning->instanceID);
    // The two other clamped values, -3 and NaN, warn once each, while 0.25 is within the range and
    // must not warn at all.
    ExpectLogged(log, {{"Shadow strength -3.000000 was clamped", 1}, {"nan was clamped to 0..1 range.", 1},
                       {"Shadow strength 0.250000", 0}});
}

TEST_F(LightRowTest, CommandBuffersStayOnTheirEventAndOutOfRangeEventsAreRefused)
{
    // The refusals share this prefix, and each expected line adds the rejected number, so the
    // message must name the event that was passed.
    const char* const kEventRefusal = "ArgumentException 'Invalid light event ";
    const std::string report = Check("LightChecks", "CommandBufferRows");
    // Events run from 0 to 3, so 4 and -1 are the nearest values outside, and the count of 3 is
    // unchanged after the refusals. A buffer the script has released stays listed under its event,
    // so the light holds on to it by itself. In the other direction, a buffer removed from the
    // light can still be used by the script.
    EXPECT_EQ(std::string("count: 3\n") +
                  "AddCommandBuffer(4): " + kEventRefusal + "4: a light has events 0 to 3'\n" +
                  "AddCommandBuffer(-1): " + kEventRefusal + "-1: a light has events 0 to 3'\n" +
                  "RemoveCommandBuffer(9): " + kEventRefusal + "9: a light has events 0 to 3'\n" +
                  "RemoveCommandBuffers(4): " + kEventRefusal + "4: a light has events 0 to 3'\n" +
                  "GetCommandBuffers(7): " + kEventRefusal + "7: a light has events 0 to 3'\n" +
                  "AddCommandBuffer(null): NullReferenceException 'GetRef'\n"
                  "count after refusals: 3\n"
                  "BeforeShadowMap: []\n"
                  "AfterShadowMap: [shadows mask]\n"
                  "name of a released buffer: NullReferenceException 'GetRef'\n"
                  "attaching a released buffer: NullReferenceException 'GetRef'\n"
                  "kept by the light: [shadows]\n"
                  "still kept: [shadows]\n"
                  "after removing mask: 2 [shadows]\n"
                  "after clearing one event: 2\n"
                  "after removing all: 0\n"
                  "mask still usable: mask",
              report);
}

TEST_F(LightRowTest, GetLightsFollowsTheManagersOrderByTypeAndLayer)
{
    // Layers 32 and -1 lie outside the 32 bits of a mask and give an empty list, not an error.
    // Disabling and re-enabling Find1 puts it at the end, so Find1 Find3 becomes Find3 Find1: the
    // order is that of joining the manager's list.
    EXPECT_EQ("point, layer 3: Find1 Find3\n"
              "point, layer 0: Find1 Find2\n"
              "spot, layer 3: Find4\n"
              "point, layer 32: 0\n"
              "point, layer -1: 0\n"
              "after re-enabling Find1: Find3 Find1",
              Check("LightChecks", "GetLightsRows"));
}

// A frame in flight holds the light's record: every writing row gives the light a record of its own
// and leaves the held one exactly as it was.
TEST_F(LightRowTest, WritingRowsLeaveARecordAFrameStillHoldsAsItWas)
{
    // Turns a record into text so that two records can be compared field by field. A writing row
    // added to the loop below needs its field in here, or the check that the light's record
    // changed would fail for it.
    const auto describe = [](const SharedLightData& d) {
        return Format("%d %g %d %d %g %g %g %g %g %g %g %d %u %d", d.m_Type, d.m_Intensity, d.m_Shadows.m_Type,
                      d.m_Shadows.m_Resolution, d.m_Shadows.m_Strength, d.m_Shadows.m_Bias, d.m_Shadows.m_NormalBias,
                      d.m_Shadows.m_NearPlane, d.m_Range, d.m_SpotAngle, d.m_CookieSize, d.m_RenderMode,
                      d.m_CullingMask, d.m_RenderEvents.GetCommandBufferCount()) +
               Format(" %d", d.m_Shadows.m_CustomResolution);
    };
    ASSERT_EQ("ok", Check("LightChecks", "NewLastLight"));
    MonoObject* wrapper = BindingTest::RunObjectCheck("GraphicsChecks", "LightChecks", "LastLight");
    Light* light = static_cast<Light*>(Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    ASSERT_NE(nullptr, light);
    // The rows run on one light and their changes add up, so each pass compares with the state
    // just before it, not with a new light.
    for (int row = 0; row <= 14; ++row)
    {
        // The extra reference plays the part of the frame: while it is held, a writer has to move
        // the light to a record of its own.
        SharedLightData* held = light->AcquireLightData();
        const std::string before = describe(*held);
        // An int argument is passed by address, so the script method reads the current row.
        void* arguments[] = {&row};
        EXPECT_EQ("ok", Check("LightChecks", "ChangeLastLight", arguments, 1)) << row;
        // Three checks belong together: the light now has another record, the held one still reads
        // as before, and the light's new one differs. Without the last, a row that copied the
        // record but wrote nothing would pass.
        EXPECT_NE(held, &light->GetLightData()) << row;
        EXPECT_EQ(before, describe(*held)) << row;
        EXPECT_NE(before, describe(light->GetLightData())) << row;
        // Gives back the reference taken at the top of the pass, after the last read of the held
        // record. The checks above are EXPECTs, so a failure still gets here; an ASSERT would
        // return with the reference outstanding.
        held->Release();
    }
}

TEST_F(LightRowTest, PixelLightCountGoesThroughTheInstalledQualityAccess)
{
    // With no accessors installed the count reads 0, and setting 3 is ignored without an error.
    EXPECT_EQ("before: 0\nafter setting 3: 0", Check("LightChecks", "PixelLightCountRows"));
    // Starting from 2, a value that neither the uninstalled path nor the script's write produces,
    // shows that the first read comes through the getter.
    s_PixelLightCount = 2;
    SetPixelLightCountAccess(&TestPixelLightCount, &SetTestPixelLightCount);
    EXPECT_EQ("before: 2\nafter setting 3: 3", Check("LightChecks", "PixelLightCountRows"));
    // The script's 3 has reached the native variable, so the setter was called and the value was
    // not merely remembered on the script side.
    EXPECT_EQ(3, s_PixelLightCount);
}
