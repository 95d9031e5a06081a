// The quality-settings and screen rows of the graphics export: the player installs them before the
// runtime starts, and the export registers them right after the GL rows, in their order. (What the
// rows do is shown by the played games of Tests/ScriptBindings.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mono/BindingTestSupport.h"
#include "Mono/MonoTestRuntime.h"
#include "Tests/Player/PlayerScriptRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/PlayerScriptingHooks.h"

namespace QualityScreenBindingTests
{
// Order counts here: the test puts "OstraEngine.QualitySettings::" before each of these 53 names
// and compares them position by position, so a row added to the export must be added at the same
// place in this list.
const char* const kQualityRows[] = {
    "get_names", "GetQualityLevel", "SetQualityLevel", "get_currentLevel", "set_currentLevel", "IncreaseLevel",
    "DecreaseLevel", "get_pixelLightCount", "set_pixelLightCount", "get_shadowProjection", "set_shadowProjection",
    "get_shadowCascades", "set_shadowCascades", "get_shadowDistance", "set_shadowDistance", "get_shadowResolution",
    "set_shadowResolution", "get_shadowNearPlaneOffset", "set_shadowNearPlaneOffset", "get_shadowCascade2Split",
    "set_shadowCascade2Split", "INTERNAL_get_shadowCascade4Split", "INTERNAL_set_shadowCascade4Split",
    "get_masterTextureLimit", "set_masterTextureLimit", "get_anisotropicFiltering", "set_anisotropicFiltering",
    "get_lodBias", "set_lodBias", "get_maximumLODLevel", "set_maximumLODLevel", "get_particleRaycastBudget",
    "set_particleRaycastBudget", "get_softVegetation", "set_softVegetation", "get_realtimeReflectionProbes",
    "set_realtimeReflectionProbes", "get_billboardsFaceCameraPosition", "set_billboardsFaceCameraPosition",
    "get_maxQueuedFrames", "set_maxQueuedFrames", "get_vSyncCount", "set_vSyncCount", "get_antiAliasing",
    "set_antiAliasing", "get_desiredColorSpace", "get_activeColorSpace", "get_blendWeights", "set_blendWeights",
    "get_asyncUploadTimeSlice", "set_asyncUploadTimeSlice", "get_asyncUploadBufferSize", "set_asyncUploadBufferSize",
};
// These follow the last quality row without a gap: in the expected list the quality names take
// indexes 1 to 53, and "OstraEngine.Screen::get_resolutions" stands at 54.
const char* const kScreenRows[] = {
    "get_resolutions", "get_currentResolution", "SetResolution", "get_width", "get_height", "get_dpi", "get_fullScreen",
    "set_fullScreen", "get_autorotateToPortrait", "set_autorotateToPortrait", "get_autorotateToPortraitUpsideDown",
    "set_autorotateToPortraitUpsideDown", "get_autorotateToLandscapeLeft", "set_autorotateToLandscapeLeft",
    "get_autorotateToLandscapeRight", "set_autorotateToLandscapeRight", "get_orientation", "set_orientation",
    "get_sleepTimeout", "set_sleepTimeout",
};

// The body of a case runs only when SetUp ends without a skip or a fatal failure, so it can count
// on a started runtime with its assemblies loaded.
class QualityScreenBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to stay ahead of the start below, so that a process in which the case is skipped
        // does not start the runtime.
        OSTRA_SKIP_OUTSIDE_SCRIPT_RUNTIME_CHILD();
        const PlayerTest::SharedScriptRuntime& runtime = PlayerTest::StartSharedScriptRuntime();
        ASSERT_TRUE(runtime.started);
        ASSERT_EQ(MonoManager::kReloadOK, runtime.reload);
    }
};
} // namespace QualityScreenBindingTests

using namespace QualityScreenBindingTests;

TEST_F(QualityScreenBindingTest, ThePlayersQualityAndScreenRowsFollowTheGLRowsInTheirOrder)
{
    // The last GL row serves as the anchor. Without it the comparison would show the order of the
    // rows after it, but not that they follow the GL rows directly.
    std::vector<std::string> expected = {"OstraEngine.GL::RenderTargetBarrier"};
    for (const char* member : kQualityRows)
        expected.push_back(std::string("OstraEngine.QualitySettings::") + member);
    for (const char* member : kScreenRows)
        expected.push_back(std::string("OstraEngine.Screen::") + member);
    // The lens-flare and projector rows come right after them, then the trail and line rows.
    for (const char* member : {"get_flare", "set_flare", "get_brightness", "set_brightness", "get_fadeSpeed", "set_fadeSpeed",
                               "INTERNAL_get_color", "INTERNAL_set_color"})
        expected.push_back(std::string("OstraEngine.LensFlare::") + member);
    for (const char* member : {"get_nearClipPlane", "set_nearClipPlane", "get_farClipPlane", "set_farClipPlane", "get_fieldOfView",
                               "set_fieldOfView", "get_aspectRatio", "set_aspectRatio", "get_orthographic", "set_orthographic",
                               "get_orthographicSize", "set_orthographicSize", "get_ignoreLayers", "set_ignoreLayers",
                               "get_material", "set_material"})
        expected.push_back(std::string("OstraEngine.Projector::") + member);
    for (const char* member : {"get_time", "set_time", "get_startWidth", "set_startWidth", "get_endWidth", "set_endWidth",
                               "get_autodestruct", "set_autodestruct", "Clear"})
        expected.push_back(std::string("OstraEngine.TrailRenderer::") + member);
    // These names close the list, so "set_useWorldSpace" has to be the very last name the export
    // registers.
    for (const char* member : {"INTERNAL_CALL_SetWidth", "INTERNAL_CALL_SetColors", "INTERNAL_CALL_SetVertexCount",
                               "INTERNAL_CALL_SetPosition", "SetPositions", "get_useWorldSpace", "set_useWorldSpace"})
        expected.push_back(std::string("OstraEngine.LineRenderer::") + member);
    // Asks the graphics export alone, so rows of other exports cannot shift the positions compared
    // below.
    const std::vector<std::string> registered = BindingTest::NamesRegisteredBy(&ExportGraphicsBindings);
    // Fatal on purpose: with fewer names than expected, the iterator arithmetic below would point
    // before the start of the vector.
    ASSERT_GE(registered.size(), expected.size());
    // Only the tail is compared, here the last 114 names; the earlier rows are left open. A row
    // registered after the line renderer's moves this window by one and fails the case until it is
    // listed above.
    EXPECT_EQ(expected, std::vector<std::string>(registered.end() - expected.size(), registered.end()));
    // Starts at 1 because the GL row is only the anchor. A name misspelt both in the list and in
    // the table would pass the comparison above, but no script class would declare it.
    for (size_t i = 1; i < expected.size(); ++i)
        EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(expected[i])) << expected[i];
}
