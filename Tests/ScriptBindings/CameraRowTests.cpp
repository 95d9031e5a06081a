// The camera rows run from C# (Tests/ScriptBindings/Managed/CameraChecks.cs) against the native
// Camera: the export's list in its order, settings read back, the rows with behaviour of their own
// and their refusals, the render manager's camera lists, the oblique projection, the mouse-event ray
// casts as the physics module sees them, and command buffers on camera events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/InternalCalls.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace CameraRowTests
{
// A physics module that hits nothing and remembers what it was asked.
class RecordingRaycast : public IRaycast
{
public:
    // The interface method is const, so what it records goes into mutable fields. Returning false
    // sends the caller down its no-hit path and leaves the RaycastHit unwritten. The unnamed int
    // is ignored, so a change in that argument would not show up here.
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, int, RaycastHit&) const override
    {
        ++calls;
        lastMask = layerMask;
        lastDirectionLength = Magnitude(ray.m_Direction);
        lastDistance = maxDistance;
        return false;
    }
    mutable int calls = 0;
    // Starts at -1 so that a recorded mask of 0 can be told apart from a cast that never arrived.
    mutable int lastMask = -1;
    mutable float lastDirectionLength = 0.0f;
    mutable float lastDistance = 0.0f;
};

class CameraRowTest : public GraphicsBindingTest
{
protected:
    void TearDown() override
    {
        // The module set by the mouse-ray test is a local of the test body, already destroyed when
        // TearDown runs. The pointer is dropped before the base teardown so that nothing run there
        // can cast through it.
        SetRaycastInterface(nullptr);
        GraphicsBindingTest::TearDown();
    }
};

// Compared as a sequence, so a new row belongs at the position where the export registers it, not
// simply at the end. The entries are bare member names; the test puts the class prefix in front.
const char* const kCameraMembers[] = {
    "get_fieldOfView", "set_fieldOfView", "get_nearClipPlane", "set_nearClipPlane", "get_farClipPlane",
    "set_farClipPlane", "get_renderingPath", "set_renderingPath", "get_actualRenderingPath", "get_hdr", "set_hdr",
    "GetHDRWarnings", "get_orthographicSize", "set_orthographicSize", "get_orthographic", "set_orthographic",
    "get_opaqueSortMode", "set_opaqueSortMode", "get_transparencySortMode", "set_transparencySortMode", "get_depth",
    "set_depth", "get_aspect", "set_aspect", "get_cullingMask", "set_cullingMask", "get_PreviewCullingLayer",
    "get_eventMask", "set_eventMask", "INTERNAL_get_backgroundColor", "INTERNAL_set_backgroundColor",
    "INTERNAL_get_rect", "INTERNAL_set_rect", "INTERNAL_get_pixelRect", "INTERNAL_set_pixelRect",
    "get_targetTexture", "set_targetTexture", "SetTargetBuffersImpl", "SetTargetBuffersMRTImpl", "get_pixelWidth",
    "get_pixelHeight", "INTERNAL_get_cameraToWorldMatrix", "INTERNAL_get_worldToCameraMatrix",
    "INTERNAL_set_worldToCameraMatrix", "INTERNAL_CALL_ResetWorldToCameraMatrix", "INTERNAL_get_projectionMatrix",
    "INTERNAL_set_projectionMatrix", "INTERNAL_get_nonJitteredProjectionMatrix",
    "INTERNAL_set_nonJitteredProjectionMatrix", "INTERNAL_CALL_ResetProjectionMatrix", "INTERNAL_CALL_ResetAspect",
    "INTERNAL_CALL_ResetFieldOfView", "INTERNAL_get_velocity", "get_clearFlags", "set_clearFlags",
    "get_stereoEnabled", "get_stereoSeparation", "set_stereoSeparation", "get_stereoConvergence",
    "set_stereoConvergence", "get_cameraType", "set_cameraType", "get_stereoMirrorMode", "set_stereoMirrorMode",
    "get_stereoTargetEye", "set_stereoTargetEye", "INTERNAL_CALL_GetStereoViewMatrix",
    "INTERNAL_CALL_SetStereoViewMatrix", "ResetStereoViewMatrices", "INTERNAL_CALL_GetStereoProjectionMatrix",
    "INTERNAL_CALL_SetStereoProjectionMatrix", "ResetStereoProjectionMatrices", "get_targetDisplay",
    "set_targetDisplay", "INTERNAL_CALL_WorldToScreenPoint", "INTERNAL_CALL_WorldToViewportPoint",
    "INTERNAL_CALL_ViewportToWorldPoint", "INTERNAL_CALL_ScreenToWorldPoint", "INTERNAL_CALL_ScreenToViewportPoint",
    "INTERNAL_CALL_ViewportToScreenPoint", "INTERNAL_CALL_ViewportPointToRay", "INTERNAL_CALL_ScreenPointToRay",
    "get_main", "get_current", "get_allCameras", "get_allCamerasCount", "GetAllCameras", "Render",
    "RenderWithShader", "SetReplacementShader", "INTERNAL_CALL_ResetReplacementShader", "get_useOcclusionCulling",
    "set_useOcclusionCulling", "INTERNAL_get_cullingMatrix", "INTERNAL_set_cullingMatrix",
    "INTERNAL_CALL_ResetCullingMatrix", "RenderDontRestore", "SetupCurrent", "Internal_RenderToCubemapRT",
    "Internal_RenderToCubemapTexture", "get_layerCullDistances", "set_layerCullDistances", "get_layerCullSpherical",
    "set_layerCullSpherical", "CopyFrom", "get_depthTextureMode", "set_depthTextureMode",
    "get_clearStencilAfterLightingPass", "set_clearStencilAfterLightingPass", "IsFiltered", "AddCommandBuffer",
    "RemoveCommandBuffer", "RemoveCommandBuffers", "RemoveAllCommandBuffers", "GetCommandBuffers",
    "get_commandBufferCount", "INTERNAL_CALL_RaycastTry", "INTERNAL_CALL_RaycastTry2D",
    "INTERNAL_CALL_CalculateObliqueMatrix"};
} // namespace CameraRowTests

using namespace CameraRowTests;

TEST_F(CameraRowTest, TheCameraExportRegistersItsRowsInOrderAndTheEngineAssemblyDeclaresThem)
{
    std::vector<std::string> expected;
    for (const char* member : kCameraMembers)
        expected.push_back(std::string("OstraEngine.Camera::") + member);
    // Comparing whole vectors catches a missing, extra, repeated or reordered row in one check.
    const std::vector<std::string> registered = BindingTest::NamesRegisteredBy(&ExportOstraEngineCameraBindings);
    EXPECT_EQ(expected, registered);
    // This walks the registered names rather than the expected ones, so a row missing from the
    // list above is still looked up in the managed assembly. EXPECT keeps the loop going, and the
    // streamed name tells which row failed.
    for (const std::string& name : registered)
        EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(name)) << name;
}

TEST_F(CameraRowTest, SettingsReadBackAndTheRowsOfTheirOwnRefuseWhatTheyCannotTake)
{
    // The capture has to exist before the script runs, because several refusals below show up only
    // as log messages.
    BindingTest::ModeLogCapture log;
    // The script returns one report that is compared as a whole, exception texts included, so any
    // change of wording or line order on either side fails here. A line ending in "ok" means the
    // call came back without an exception; it does not mean the value was accepted.
    EXPECT_EQ("fov near far: 45 0.5 200\n"
              // Deferred falls back to forward: this platform has no deferred paths.
              "path, actual: Deferred Forward\n"
              "orthographic: True 3\n"
              "sort modes: FrontToBack Orthographic\n"
              "masks: 85 15\n"
              "background: 0.5\n"
              "rect: 0.5 0.5\n"
              "clearFlags: Depth\n"
              "stereo: False 0.1 5 True Left\n"
              "right eye view: 7\n"
              "eye 2 view: ArgumentException 'Invalid stereoscopic eye 2: a camera has eyes 0 and 1'\n"
              "eye -1 projection: ArgumentException 'Invalid stereoscopic eye -1: a camera has eyes 0 and 1'\n"
              "depth mode, stencil: Depth True\n"
              "preview layer: 31\n"
              "filtered: True True\n"
              "layer 3 distance: 40 of 32\n"
              "31 distances: OstraException ' Array needs to contain exactly 32 floats for layerCullDistances.'\n"
              "null distances: NullReferenceException 'distances'\n"
              "copy from null: ok\n"
              "render to null: False\n"
              "cubemap null: ok\n"
              "no colour buffers: ok\n"
              "nine colour buffers: ok\n"
              "destroyed camera: NullReferenceException ''",
              Check("CameraChecks", "PropertyRows"));
    // Each pair is a message and how often it must appear. The colour buffer message is expected
    // twice, once for the empty list and once for the list of nine.
    ExpectLogged(log, {{"Camera to copy from must not be null", 1},
                       {"Cubemap must not be null", 1},
                       {"Invalid color buffer count for SetTargetBuffers", 2}});
}

TEST_F(CameraRowTest, CameraListsGoOnScreenByDepthThenOffScreenAndRefuseShortArrays)
{
    // The array lengths cover the three cases around a count of 3: five slots leave the last two
    // null, two slots raise an exception instead of filling part of the array, and a null array
    // raises its own exception.
    EXPECT_EQ("count: 3\n"
              "all: First Second Offscreen\n"
              "filled: 3\n"
              "five: First Second Offscreen null null\n"
              "two: ArgumentException 'Passed in array to fill with cameras is to small to hold the number of cameras. "
              "Use Camera.allCamerasCount to get the needed size.'\n"
              "null: NullReferenceException 'cameras'\n"
              "main: none\n"
              "current: none",
              Check("CameraChecks", "CameraLists"));
}

TEST_F(CameraRowTest, TheObliqueMatrixReplacesOnlyTheThirdRow)
{
    // Perspective, fov 60, aspect 1, near 0.3, far 1000: P = diag(cot, cot) with row 2 (a, b) and
    // row 3 (0, 0, -1, 0), a = -(f + n) / (f - n), b = -2fn / (f - n). For C = (0, 0, -1, 2):
    // q = P^-1 (0, 0, 1, 1) = (0, 0, -1, (1 + a) / b), s = 2 / (C . q), row 2 = C s - row 3.
    const double n = 0.3, f = 1000.0, cot = 1.0 / std::tan(30.0 * 3.14159265358979 / 180.0);
    // With these planes a is about -1.0006 and b about -0.6002, which the report shows as -1.001
    // and -0.6.
    const double a = -(f + n) / (f - n), b = -2.0 * f * n / (f - n);
    // The quotient (1 + a) / b reduces to 1 / f, here 0.001.
    const double qz = -1.0, qw = (1.0 + a) / b;
    // The divisor is C . q = 1 + 2 * 0.001 = 1.002, so s is about 1.996. Row 2 then becomes (0, 0,
    // 1 - s, 2s), printed as -0.996 and 3.992, while the other three rows must come back
    // unchanged.
    const double s = 2.0 / (-1.0 * qz + 2.0 * qw);
    const std::string expected =
        Format("row 0: %.3f 0 0 0 -> %.3f 0 0 0\n", cot, cot) + Format("row 1: 0 %.3f 0 0 -> 0 %.3f 0 0\n", cot, cot) +
        Format("row 2: 0 0 %.3f %.3f -> 0 0 %.3f %.3f\n", a, b, -s + 1.0, 2.0 * s) + "row 3: 0 0 -1 0 -> 0 0 -1 0";
    // The report trims trailing zeros ("0.###").
    auto trim = [](std::string text) {
        std::string out;
        // Copies the text token by token and keeps the separators, so the spaces and line breaks
        // still match the report. After the last token i moves past the end and the loop stops.
        for (size_t i = 0; i < text.size();)
        {
            size_t end = text.find_first_of(" \n", i);
            if (end == std::string::npos)
                end = text.size();
            std::string token = text.substr(i, end - i);
            // Tokens without a point are left alone; otherwise a plain "0" would be stripped to
            // nothing.
            if (token.find('.') != std::string::npos)
            {
                while (!token.empty() && token.back() == '0')
                    token.pop_back();
                // The point goes only after the zeros behind it are gone: "1.000" becomes "1." and
                // then "1", while "-0.600" stops at "-0.6".
                if (!token.empty() && token.back() == '.')
                    token.pop_back();
                // A small negative value rounds to "-0.000" and would end as "-0", so the sign is
                // dropped.
                if (token == "-0")
                    token = "0";
            }
            out += token;
            if (end < text.size())
                out += text[end];
            i = end + 1;
        }
        return out;
    };
    EXPECT_EQ(trim(expected), Check("CameraChecks", "ObliqueMatrix"));
}

TEST_F(CameraRowTest, MouseRaysAskThePhysicsModuleWithTheCamerasEventLayersOnly)
{
    // Without a module nothing is cast.
    EXPECT_EQ("3D hit: null\ndistance 0: null\nzero direction: null\n2D without the module: null",
              Check("CameraChecks", "MouseRays"));

    // The same script runs again with a module in place. Since the recorder reports no hit, the
    // text is identical to the first run, and only the recorded values show what reached the
    // module.
    RecordingRaycast raycast;
    SetRaycastInterface(&raycast);
    EXPECT_EQ("3D hit: null\ndistance 0: null\nzero direction: null\n2D without the module: null",
              Check("CameraChecks", "MouseRays"));
    // Only the first cast reaches the module: culling 0x07 & event 0x0D, without the ignore layer 2,
    // whatever layer mask the script passed (0 here).
    EXPECT_EQ(1, raycast.calls);
    // 0x07 & 0x0D is 0x05, layers 0 and 2; taking out layer 2 (0x04) leaves 0x01.
    EXPECT_EQ(0x01, raycast.lastMask);
    // The module must receive a unit direction, so that the distance of 10 checked next is a
    // length along the ray.
    EXPECT_FLOAT_EQ(1.0f, raycast.lastDirectionLength);
    EXPECT_FLOAT_EQ(10.0f, raycast.lastDistance);
}

TEST_F(CameraRowTest, CommandBuffersStayOnTheirCameraEvent)
{
    // Event 23 is the first value past the valid range and must raise an exception. The counts go
    // down from 3 to 0 as buffers are removed singly, by event and then all together.
    EXPECT_EQ("count: 3\n"
              "after skybox: 2\n"
              "after removing a: b\n"
              "event 23: ArgumentException 'Invalid camera event 23: a camera has events 0 to 22'\n"
              "after clearing one event: 1\n"
              "after removing all: 0",
              Check("CameraChecks", "CommandBufferRows"));
}
