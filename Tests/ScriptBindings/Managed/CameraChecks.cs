using System;
using OstraEngine;
using OstraEngine.Rendering;

namespace GraphicsChecks
{
    public static class CameraChecks
    {
        static Camera NewCamera(string name)
        {
            return new GameObject(name).AddComponent<Camera>();
        }
        static string Names(Camera[] cameras)
        {
            string text = "";
            foreach (Camera camera in cameras)
                text += (text.Length > 0 ? " " : "") + (camera == null ? "null" : camera.name);
            return "[" + text + "]";
        }
        static string Names(CommandBuffer[] buffers)
        {
            string text = "";
            foreach (CommandBuffer buffer in buffers)
                text += (text.Length > 0 ? " " : "") + buffer.name;
            return "[" + text + "]";
        }
        static bool Near(float a, float b) { return Math.Abs(a - b) < 1e-3f; }

        // Properties read back after setting them; the list and copy refusals.
        public static string PropertyRows(RenderTexture target)
        {
            Report report = new Report();
            Camera camera = NewCamera("Eye");
            camera.fieldOfView = 50;
            camera.nearClipPlane = 0.5f;
            camera.farClipPlane = 200;
            report.Add("fov near far", camera.fieldOfView + " " + camera.nearClipPlane + " " + camera.farClipPlane);
            camera.orthographic = true;
            camera.orthographicSize = 3;
            report.Add("orthographic", camera.orthographic + " " + camera.orthographicSize);
            camera.orthographic = false;
            camera.depth = 2;
            camera.aspect = 1.5f;
            camera.cullingMask = 8;
            camera.eventMask = 4;
            report.Add("depth aspect masks", camera.depth + " " + camera.aspect + " " + camera.cullingMask + " " + camera.eventMask);
            camera.backgroundColor = new Color(0.2f, 0.4f, 0.8f, 1);
            Color background = camera.backgroundColor;
            report.Add("backgroundColor", background.r + " " + background.g + " " + background.b);
            camera.rect = new Rect(0.25f, 0, 0.5f, 1);
            report.Add("rect", camera.rect.x + " " + camera.rect.width);
            camera.clearFlags = CameraClearFlags.SolidColor;
            camera.depthTextureMode = DepthTextureMode.Depth;
            camera.renderingPath = RenderingPath.VertexLit;
            report.Add("clearFlags depthTextureMode renderingPath", camera.clearFlags + " " + camera.depthTextureMode + " " + camera.renderingPath);
            camera.useOcclusionCulling = false;
            camera.layerCullSpherical = true;
            report.Add("occlusion spherical", camera.useOcclusionCulling + " " + camera.layerCullSpherical);
            report.Add("PreviewCullingLayer", camera.PreviewCullingLayer);
            report.Try("layerCullDistances = null", () => camera.layerCullDistances = null);
            report.Try("layerCullDistances of 31", () => camera.layerCullDistances = new float[31]);
            float[] distances = new float[32];
            distances[5] = 40;
            camera.layerCullDistances = distances;
            report.Add("layerCullDistances", camera.layerCullDistances.Length + " " + camera.layerCullDistances[5]);

            // Points survive the trip into the viewport and back (the target texture gives the camera its size).
            camera.targetTexture = target;
            camera.transform.position = new Vector3(0, 0, -10);
            Vector3 world = camera.ViewportToWorldPoint(new Vector3(0.25f, 0.75f, 20));
            Vector3 back = camera.WorldToViewportPoint(world);
            report.Add("viewport round trip", Near(back.x, 0.25f) && Near(back.y, 0.75f) && Near(back.z, 20));
            Ray ray = camera.ViewportPointToRay(new Vector3(0.5f, 0.5f, 0));
            report.Add("centre ray forward", Near(ray.direction.z, 1));

            // The near plane itself as the oblique plane leaves the projection as it is.
            Matrix4x4 oblique = camera.CalculateObliqueMatrix(new Vector4 { x = 0, y = 0, z = -1, w = -camera.nearClipPlane });
            Matrix4x4 projection = camera.projectionMatrix;
            bool same = true;
            for (int i = 0; i < 16; ++i)
                same = same && Math.Abs(oblique[i % 4, i / 4] - projection[i % 4, i / 4]) < 1e-3f;
            report.Add("oblique near plane", same);

            Camera copy = NewCamera("Copy");
            copy.CopyFrom(camera);
            report.Add("copied fov", copy.fieldOfView);
            report.Try("CopyFrom null", () => copy.CopyFrom(null));
            Camera.DestroyImmediate(copy);
            report.Try("fieldOfView of a destroyed camera", () => { float unused = copy.fieldOfView; });
            Camera.DestroyImmediate(camera.gameObject);
            return report.ToString();
        }

        // The manager's lists: on-screen cameras by depth, then the off-screen ones.
        public static string ListRows(RenderTexture target)
        {
            Report report = new Report();
            Camera back = NewCamera("Back");
            back.depth = 1;
            Camera front = NewCamera("Front");
            front.depth = 0;
            Camera offscreen = NewCamera("Offscreen");
            offscreen.targetTexture = target;
            report.Add("allCamerasCount", Camera.allCamerasCount);
            report.Add("allCameras", Names(Camera.allCameras));
            Camera[] five = new Camera[5];
            report.Add("GetAllCameras of 5", Camera.GetAllCameras(five) + " " + Names(five));
            report.Try("GetAllCameras of 2", () => Camera.GetAllCameras(new Camera[2]));
            report.Try("GetAllCameras of null", () => Camera.GetAllCameras(null));
            report.Add("current outside a render", Camera.current == null);
            foreach (Camera camera in new Camera[] {back, front, offscreen})
                Camera.DestroyImmediate(camera.gameObject);
            report.Add("allCamerasCount after", Camera.allCamerasCount);
            return report.ToString();
        }

        // Buffers attached to camera events, listed, counted and removed by identity.
        public static string CommandBufferRows()
        {
            Report report = new Report();
            Camera camera = NewCamera("Events");
            CommandBuffer a = new CommandBuffer();
            a.name = "A";
            CommandBuffer b = new CommandBuffer();
            b.name = "B";
            camera.AddCommandBuffer(CameraEvent.AfterEverything, a);
            camera.AddCommandBuffer(CameraEvent.AfterEverything, b);
            camera.AddCommandBuffer(CameraEvent.AfterEverything, a);
            camera.AddCommandBuffer(CameraEvent.BeforeGBuffer, b);
            report.Add("count", camera.commandBufferCount);
            report.Add("after everything", Names(camera.GetCommandBuffers(CameraEvent.AfterEverything)));
            camera.RemoveCommandBuffer(CameraEvent.AfterEverything, a);
            report.Add("after removing A", Names(camera.GetCommandBuffers(CameraEvent.AfterEverything)));
            report.Try("event 23", () => camera.AddCommandBuffer((CameraEvent)23, a));
            report.Try("event -1", () => camera.GetCommandBuffers((CameraEvent)(-1)));
            report.Try("null buffer", () => camera.AddCommandBuffer(CameraEvent.AfterEverything, null));
            camera.RemoveCommandBuffers(CameraEvent.BeforeGBuffer);
            report.Add("count after one event", camera.commandBufferCount);
            camera.RemoveAllCommandBuffers();
            report.Add("count after all", camera.commandBufferCount);
            a.Release();
            b.Release();
            Camera.DestroyImmediate(camera.gameObject);
            return report.ToString();
        }
    }
}
