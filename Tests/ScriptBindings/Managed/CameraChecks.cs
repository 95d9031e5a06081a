using System;
using OstraEngine;
using OstraEngine.Rendering;

namespace GraphicsChecks
{
    public static class CameraChecks
    {
        static Camera NewCamera(string name, float depth)
        {
            Camera camera = new GameObject(name).AddComponent<Camera>();
            camera.depth = depth;
            return camera;
        }
        static string Names(Camera[] cameras)
        {
            string text = "";
            foreach (Camera camera in cameras)
                text += (text.Length > 0 ? " " : "") + (camera == null ? "null" : camera.name);
            return text;
        }
        static string Row(Matrix4x4 m, int row)
        {
            return m[row, 0].ToString("0.###") + " " + m[row, 1].ToString("0.###") + " " + m[row, 2].ToString("0.###") + " " + m[row, 3].ToString("0.###");
        }

        // Settings read back, the rows with behaviour of their own, and their refusals.
        public static string PropertyRows()
        {
            Report report = new Report();
            Camera camera = NewCamera("Eye", 0);
            camera.fieldOfView = 45;
            camera.nearClipPlane = 0.5f;
            camera.farClipPlane = 200;
            report.Add("fov near far", camera.fieldOfView + " " + camera.nearClipPlane + " " + camera.farClipPlane);
            camera.renderingPath = RenderingPath.Deferred;
            report.Add("path, actual", camera.renderingPath + " " + camera.actualRenderingPath);
            camera.orthographic = true;
            camera.orthographicSize = 3;
            report.Add("orthographic", camera.orthographic + " " + camera.orthographicSize);
            camera.orthographic = false;
            camera.opaqueSortMode = OpaqueSortMode.FrontToBack;
            camera.transparencySortMode = TransparencySortMode.Orthographic;
            report.Add("sort modes", camera.opaqueSortMode + " " + camera.transparencySortMode);
            camera.cullingMask = 0x55;
            camera.eventMask = 0x0F;
            report.Add("masks", camera.cullingMask + " " + camera.eventMask);
            camera.backgroundColor = new Color(0.25f, 0.5f, 0.75f, 1);
            report.Add("background", camera.backgroundColor.g);
            camera.rect = new Rect(0.5f, 0, 0.5f, 1);
            report.Add("rect", camera.rect.x + " " + camera.rect.width);
            camera.clearFlags = CameraClearFlags.Depth;
            report.Add("clearFlags", camera.clearFlags);
            camera.stereoSeparation = 0.1f;
            camera.stereoConvergence = 5;
            camera.stereoMirrorMode = true;
            camera.stereoTargetEye = StereoTargetEyeMask.Left;
            report.Add("stereo", camera.stereoEnabled + " " + camera.stereoSeparation + " " + camera.stereoConvergence + " " + camera.stereoMirrorMode + " " + camera.stereoTargetEye);
            Matrix4x4 eye = Matrix4x4.identity;
            eye.m03 = 7;
            camera.SetStereoViewMatrix(Camera.StereoscopicEye.Right, eye);
            report.Add("right eye view", camera.GetStereoViewMatrix(Camera.StereoscopicEye.Right)[0, 3]);
            report.Try("eye 2 view", () => camera.GetStereoViewMatrix((Camera.StereoscopicEye)2));
            report.Try("eye -1 projection", () => camera.SetStereoProjectionMatrix((Camera.StereoscopicEye)(-1), eye));
            camera.depthTextureMode = DepthTextureMode.Depth;
            camera.clearStencilAfterLightingPass = true;
            report.Add("depth mode, stencil", camera.depthTextureMode + " " + camera.clearStencilAfterLightingPass);
            report.Add("preview layer", Internals.Call(typeof(Camera), null, "get_PreviewCullingLayer"));
            report.Add("filtered", Internals.Call(typeof(Camera), camera, "IsFiltered", new object[] { camera.gameObject }) + " " + Internals.Call(typeof(Camera), camera, "IsFiltered", new object[] { null }));
            float[] distances = camera.layerCullDistances;
            distances[3] = 40;
            camera.layerCullDistances = distances;
            report.Add("layer 3 distance", camera.layerCullDistances[3] + " of " + camera.layerCullDistances.Length);
            report.Try("31 distances", () => camera.layerCullDistances = new float[31]);
            report.Try("null distances", () => camera.layerCullDistances = null);
            report.Try("copy from null", () => camera.CopyFrom(null));
            report.Try("cubemap null", () => report.Add("render to null", camera.RenderToCubemap((Cubemap)null)));
            report.Try("no colour buffers", () => camera.SetTargetBuffers(new RenderBuffer[0], new RenderBuffer()));
            report.Try("nine colour buffers", () => camera.SetTargetBuffers(new RenderBuffer[9], new RenderBuffer()));
            report.Try("destroyed camera", () => { Camera gone = NewCamera("Gone", 0); OstraEngine.Object.DestroyImmediate(gone); float f = gone.fieldOfView; });
            return report.ToString();
        }

        // Two on-screen cameras (depths 1 and 0), then one with a target texture.
        public static string CameraLists()
        {
            Report report = new Report();
            NewCamera("Second", 1);
            NewCamera("First", 0);
            Camera offscreen = NewCamera("Offscreen", -5);
            offscreen.targetTexture = new RenderTexture(16, 16, 0, RenderTextureFormat.ARGB32, RenderTextureReadWrite.Linear);
            report.Add("count", Camera.allCamerasCount);
            report.Add("all", Names(Camera.allCameras));
            Camera[] five = new Camera[5];
            report.Add("filled", Camera.GetAllCameras(five));
            report.Add("five", Names(five));
            report.Try("two", () => Camera.GetAllCameras(new Camera[2]));
            report.Try("null", () => Camera.GetAllCameras(null));
            report.Add("main", Camera.main == null ? "none" : Camera.main.name);
            report.Add("current", Camera.current == null ? "none" : Camera.current.name);
            return report.ToString();
        }

        // The third row follows the plane; the others stay.
        public static string ObliqueMatrix()
        {
            Camera camera = NewCamera("Oblique", 0);
            camera.aspect = 1;
            Matrix4x4 p = camera.projectionMatrix;
            Matrix4x4 o = camera.CalculateObliqueMatrix(new Vector4 { x = 0, y = 0, z = -1, w = 2 });
            string text = "";
            for (int row = 0; row < 4; ++row)
                text += "row " + row + ": " + Row(p, row) + " -> " + Row(o, row) + "\n";
            return text.TrimEnd('\n');
        }

        // Ray casts with distance, direction and module checks; the mask the module sees.
        public static string MouseRays()
        {
            Report report = new Report();
            Camera camera = NewCamera("Mouse", 0);
            camera.cullingMask = 0x07;
            camera.eventMask = 0x0D;
            Ray ray = new Ray(new Vector3(0, 0, 0), new Vector3(0, 0, 1));
            Type type = typeof(Camera);
            report.Add("3D hit", Internals.Call(type, camera, "RaycastTry", ray, 10f, 0, QueryTriggerInteraction.UseGlobal));
            report.Add("distance 0", Internals.Call(type, camera, "RaycastTry", ray, 0f, -1, QueryTriggerInteraction.UseGlobal));
            Ray zero = new Ray();
            report.Add("zero direction", Internals.Call(type, camera, "RaycastTry", zero, 10f, -1, QueryTriggerInteraction.UseGlobal));
            report.Add("2D without the module", Internals.Call(type, camera, "RaycastTry2D", ray, 10f, -1));
            return report.ToString();
        }

        // Buffers kept per camera event.
        public static string CommandBufferRows()
        {
            Report report = new Report();
            Camera camera = NewCamera("Buffers", 0);
            CommandBuffer a = new CommandBuffer(); a.name = "a";
            CommandBuffer b = new CommandBuffer(); b.name = "b";
            camera.AddCommandBuffer(CameraEvent.AfterSkybox, a);
            camera.AddCommandBuffer(CameraEvent.AfterSkybox, b);
            camera.AddCommandBuffer(CameraEvent.AfterEverything, a);
            report.Add("count", camera.commandBufferCount);
            report.Add("after skybox", camera.GetCommandBuffers(CameraEvent.AfterSkybox).Length);
            camera.RemoveCommandBuffer(CameraEvent.AfterSkybox, a);
            report.Add("after removing a", camera.GetCommandBuffers(CameraEvent.AfterSkybox)[0].name);
            report.Try("event 23", () => camera.AddCommandBuffer((CameraEvent)23, a));
            camera.RemoveCommandBuffers(CameraEvent.AfterEverything);
            report.Add("after clearing one event", camera.commandBufferCount);
            camera.RemoveAllCommandBuffers();
            report.Add("after removing all", camera.commandBufferCount);
            return report.ToString();
        }
    }
}
