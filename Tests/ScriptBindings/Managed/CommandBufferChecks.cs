using System;
using OstraEngine;
using OstraEngine.Rendering;

namespace GraphicsChecks
{
    public static class CommandBufferChecks
    {
        // The buffer the last check recorded into, for the native side to walk.
        static CommandBuffer s_Buffer;
        public static CommandBuffer LastBuffer() { return s_Buffer; }
        static Mesh s_Mesh;
        public static Mesh LastMesh() { return s_Mesh; }

        // The renderer is drawn once and then destroyed.
        public static string RecordingRows(Renderer renderer)
        {
            Report report = new Report();
            CommandBuffer buffer = new CommandBuffer();
            s_Buffer = buffer;
            report.Add("new", "'" + buffer.name + "' " + buffer.sizeInBytes);
            buffer.name = "Outline pass";
            report.Add("name", buffer.name);
            int temp = Shader.PropertyToID("_OutlineTemp");
            foreach (int depth in new int[] {0, 16, 17, 24})
                buffer.GetTemporaryRT(temp, 64, 32, depth, FilterMode.Bilinear, RenderTextureFormat.ARGBHalf, RenderTextureReadWrite.Linear, 2);
            RenderTargetIdentifier[] three = {new RenderTargetIdentifier(temp), BuiltinRenderTextureType.CurrentActive, temp};
            buffer.SetRenderTarget(three, BuiltinRenderTextureType.CameraTarget);
            buffer.SetRenderTarget(new RenderTargetIdentifier[9], temp);
            buffer.SetRenderTarget(new RenderTargetIdentifier[0], temp);
            buffer.SetRenderTarget((RenderTargetIdentifier[])null, temp);
            buffer.Blit((Texture)null, temp);
            buffer.ClearRenderTarget(true, false, new Color(0, 0, 0, 1), 0.5f);
            buffer.SetGlobalColor("_OutlineTint", new Color(0.5f, 0.25f, 1, 0.75f));
            buffer.SetGlobalFloatArray("_OutlineWeights", new float[] {1, 2, 3});
            buffer.SetGlobalFloatArray("_OutlineWeights", null);
            buffer.SetGlobalFloat(987654321, 1);
            buffer.SetGlobalFloat(-1, 1);
            Mesh mesh = new Mesh();
            s_Mesh = mesh;
            buffer.DrawMesh(mesh, Matrix4x4.identity, null, 0, -1, new MaterialPropertyBlock());
            report.Try("DrawMesh(null)", () => buffer.DrawMesh(null, Matrix4x4.identity, null));
            Mesh gone = new Mesh();
            OstraEngine.Object.DestroyImmediate(gone);
            report.Try("DrawMesh(destroyed)", () => buffer.DrawMesh(gone, Matrix4x4.identity, null));
            buffer.DrawRenderer(renderer, null, 1, 2);
            report.Try("DrawRenderer(null)", () => buffer.DrawRenderer(null, null));
            OstraEngine.Object.DestroyImmediate(renderer);
            report.Try("DrawRenderer(a destroyed renderer)", () => buffer.DrawRenderer(renderer, null));
            report.Try("DrawProceduralIndirect(null)", () => buffer.DrawProceduralIndirect(Matrix4x4.identity, null, 0, MeshTopology.Triangles, null, 0, null));
            buffer.ReleaseTemporaryRT(temp);
            report.Add("recorded something", buffer.sizeInBytes > 0);
            return report.ToString();
        }

        // A released buffer is null to every row, and releasing it twice is harmless.
        public static string ReleaseRows()
        {
            Report report = new Report();
            CommandBuffer buffer = new CommandBuffer();
            buffer.SetGlobalFloat("_OutlineWidth", 2);
            int before = buffer.sizeInBytes;
            buffer.Clear();
            report.Add("cleared", before > 0 && buffer.sizeInBytes == 0);
            buffer.Dispose();
            report.Try("sizeInBytes after Dispose", () => { int size = buffer.sizeInBytes; });
            report.Try("SetGlobalFloat after Dispose", () => buffer.SetGlobalFloat("_OutlineWidth", 1));
            report.Try("Dispose again", () => buffer.Dispose());
            return report.ToString();
        }
    }
}
