// The camera rows run from C# (Tests/ScriptBindings/Managed/CameraChecks.cs) against the native Camera:
// the export's list in its order (rows marked "-" wait for their camera operation), properties, points
// and the oblique projection, the render manager's lists, and command buffers on the camera events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Textures/RenderTexture.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace CameraRowTests
{
class CameraRowTest : public GraphicsBindingTest
{
protected:
    void SetUp() override
    {
        RegisterClass_Camera();
        RegisterClass_GraphicsSettings();
        GraphicsBindingTest::SetUp();
    }
    // A check given a render texture made here (the world has no quality settings for scripts to make one).
    std::string CheckWithTarget(const char* method, int width, int height)
    {
        RenderTexture* target = static_cast<RenderTexture*>(Object::Produce(kClassID_RenderTexture, 0, kMemBaseObject,
                                                                            kCreateObjectDefault));
        target->Reset();
        target->SetWidth(width);
        target->SetHeight(height);
        target->AwakeFromLoad(4);
        void* arguments[1] = {Scripting::ScriptingWrapperFor(target)};
        return Check("CameraChecks", method, arguments, 1);
    }
};

const char* const kCameraMembers[] = {
    "get_fieldOfView", "set_fieldOfView", "get_nearClipPlane", "set_nearClipPlane", "get_farClipPlane",
    "set_farClipPlane", "get_renderingPath", "set_renderingPath", "get_actualRenderingPath", "get_hdr", "set_hdr",
    "-GetHDRWarnings", "get_orthographicSize", "set_orthographicSize", "get_orthographic", "set_orthographic",
    "get_opaqueSortMode", "-set_opaqueSortMode", "get_transparencySortMode", "-set_transparencySortMode",
    "get_depth", "set_depth", "get_aspect", "set_aspect", "get_cullingMask", "set_cullingMask",
    "get_PreviewCullingLayer", "get_eventMask", "set_eventMask", "INTERNAL_get_backgroundColor",
    "INTERNAL_set_backgroundColor", "INTERNAL_get_rect", "INTERNAL_set_rect", "INTERNAL_get_pixelRect",
    "INTERNAL_set_pixelRect", "get_targetTexture", "set_targetTexture", "-SetTargetBuffersImpl",
    "-SetTargetBuffersMRTImpl", "get_pixelWidth", "get_pixelHeight", "INTERNAL_get_cameraToWorldMatrix",
    "INTERNAL_get_worldToCameraMatrix", "INTERNAL_set_worldToCameraMatrix",
    "INTERNAL_CALL_ResetWorldToCameraMatrix", "INTERNAL_get_projectionMatrix", "INTERNAL_set_projectionMatrix",
    "INTERNAL_get_nonJitteredProjectionMatrix", "-INTERNAL_set_nonJitteredProjectionMatrix",
    "INTERNAL_CALL_ResetProjectionMatrix", "INTERNAL_CALL_ResetAspect", "INTERNAL_CALL_ResetFieldOfView",
    "INTERNAL_get_velocity", "get_clearFlags", "set_clearFlags", "-get_stereoEnabled", "get_stereoSeparation",
    "-set_stereoSeparation", "get_stereoConvergence", "-set_stereoConvergence", "get_cameraType", "set_cameraType",
    "get_stereoMirrorMode", "-set_stereoMirrorMode", "get_stereoTargetEye", "-set_stereoTargetEye",
    "-INTERNAL_CALL_GetStereoViewMatrix", "-INTERNAL_CALL_SetStereoViewMatrix", "-ResetStereoViewMatrices",
    "-INTERNAL_CALL_GetStereoProjectionMatrix", "-INTERNAL_CALL_SetStereoProjectionMatrix",
    "-ResetStereoProjectionMatrices", "get_targetDisplay", "set_targetDisplay", "INTERNAL_CALL_WorldToScreenPoint",
    "INTERNAL_CALL_WorldToViewportPoint", "INTERNAL_CALL_ViewportToWorldPoint", "INTERNAL_CALL_ScreenToWorldPoint",
    "INTERNAL_CALL_ScreenToViewportPoint", "INTERNAL_CALL_ViewportToScreenPoint",
    "INTERNAL_CALL_ViewportPointToRay", "INTERNAL_CALL_ScreenPointToRay", "get_main", "get_current",
    "get_allCameras", "get_allCamerasCount", "GetAllCameras", "Render", "RenderWithShader", "SetReplacementShader",
    "INTERNAL_CALL_ResetReplacementShader", "get_useOcclusionCulling", "set_useOcclusionCulling",
    "INTERNAL_get_cullingMatrix", "INTERNAL_set_cullingMatrix", "-INTERNAL_CALL_ResetCullingMatrix",
    "RenderDontRestore", "SetupCurrent", "-Internal_RenderToCubemapRT", "-Internal_RenderToCubemapTexture",
    "get_layerCullDistances", "set_layerCullDistances", "get_layerCullSpherical", "set_layerCullSpherical",
    "CopyFrom", "get_depthTextureMode", "set_depthTextureMode", "-get_clearStencilAfterLightingPass",
    "-set_clearStencilAfterLightingPass", "IsFiltered", "AddCommandBuffer", "RemoveCommandBuffer",
    "RemoveCommandBuffers", "RemoveAllCommandBuffers", "GetCommandBuffers", "get_commandBufferCount",
    "-INTERNAL_CALL_RaycastTry", "-INTERNAL_CALL_RaycastTry2D", "INTERNAL_CALL_CalculateObliqueMatrix",};
} // namespace CameraRowTests

using namespace CameraRowTests;

TEST_F(CameraRowTest, TheCameraExportRegistersItsRowsInOrderAndTheEngineAssemblyDeclaresThem)
{
    std::vector<std::string> expected;
    for (const char* member : kCameraMembers)
        if (member[0] != '-')
            expected.push_back(std::string("OstraEngine.Camera::") + member);
    const std::vector<std::string> registered = BindingTest::NamesRegisteredBy(&ExportOstraEngineCameraBindings);
    EXPECT_EQ(expected, registered);
    for (const std::string& name : registered)
        EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(name)) << name;
    for (const char* member : kCameraMembers)
    {
        if (member[0] == '-')
        {
            EXPECT_FALSE(BindingTest::IsDeclaredInternalCall(std::string("OstraEngine.Camera::") + (member + 1))) << member;
        }
    }
}

TEST_F(CameraRowTest, PropertiesPointsAndTheObliqueProjectionReachTheNativeCamera)
{
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("fov near far: 50 0.5 200\n"
              "orthographic: True 3\n"
              "depth aspect masks: 2 1.5 8 4\n"
              "backgroundColor: 0.2 0.4 0.8\n"
              "rect: 0.25 0.5\n"
              "clearFlags depthTextureMode renderingPath: SolidColor Depth VertexLit\n"
              "occlusion spherical: False True\n"
              "PreviewCullingLayer: 31\n"
              "layerCullDistances = null: NullReferenceException 'layerCullDistances'\n"
              "layerCullDistances of 31: OstraException ' Array needs to contain exactly 32 floats for layerCullDistances.'\n"
              "layerCullDistances: 32 40\n"
              "viewport round trip: True\n"
              "centre ray forward: True\n"
              "oblique near plane: True\n"
              "copied fov: 50\n"
              "CopyFrom null: ok\n"
              "fieldOfView of a destroyed camera: NullReferenceException ''",
              CheckWithTarget("PropertyRows", 64, 32));
    ExpectLogged(log, {{"Camera to copy from must not be null", 1}});
}

TEST_F(CameraRowTest, TheCameraListsFollowTheRenderManagerAndRefuseShortArrays)
{
    EXPECT_EQ("allCamerasCount: 3\n"
              "allCameras: [Front Back Offscreen]\n"
              "GetAllCameras of 5: 3 [Front Back Offscreen null null]\n"
              "GetAllCameras of 2: ArgumentException 'Passed in array to fill with cameras is to small to hold the number "
              "of cameras. Use Camera.allCamerasCount to get the needed size.'\n"
              "GetAllCameras of null: NullReferenceException 'cameras'\n"
              "current outside a render: True\n"
              "allCamerasCount after: 0",
              CheckWithTarget("ListRows", 16, 16));
}

TEST_F(CameraRowTest, CommandBuffersStayOnTheirEventAndOutOfRangeEventsAreRefused)
{
    EXPECT_EQ("count: 4\n"
              "after everything: [A B A]\n"
              "after removing A: [B]\n"
              "event 23: ArgumentException 'Invalid camera event 23: a camera has events 0 to 22'\n"
              "event -1: ArgumentException 'Invalid camera event -1: a camera has events 0 to 22'\n"
              "null buffer: NullReferenceException 'GetRef'\n"
              "count after one event: 1\n"
              "count after all: 0",
              Check("CameraChecks", "CommandBufferRows"));
}
