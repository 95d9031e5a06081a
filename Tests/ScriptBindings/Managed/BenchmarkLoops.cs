using System;
using OstraEngine;

namespace GraphicsChecks
{
    // The loops the script-binding benchmarks time (Benchmarks/ScriptBindings): `count` calls each.
    public static class BenchmarkLoops
    {
        public static void EmptyCalls(Mesh mesh, int count)
        {
            for (int i = 0; i < count; ++i)
                mesh.Optimize();
        }
        // Public, so that the reads count for something the compiler cannot see unused.
        public static int EnabledSeen;
        public static void EnabledReads(Renderer renderer, int count)
        {
            int seen = 0;
            for (int i = 0; i < count; ++i)
                if (renderer.enabled)
                    ++seen;
            EnabledSeen = seen;
        }
        public static void SetFloats(Material material, int count)
        {
            int amount = Shader.PropertyToID("_Amount");
            for (int i = 0; i < count; ++i)
                material.SetFloat(amount, i);
        }
        // 256 x 256 pixels are large calls: a thousandth of the count.
        public static void GetPixels32s(Texture2D texture, int count)
        {
            for (int i = 0; i < count / 1000; ++i)
                texture.GetPixels32();
        }
        public static void ArrayCopies(Texture2D texture, int count)
        {
            CopyBytes(texture.width * texture.height * 4, count / 1000);
        }
        static void CopyBytes(int length, int copies)
        {
            byte[] source = new byte[length];
            for (int i = 0; i < copies; ++i)
            {
                byte[] copy = new byte[source.Length];
                Array.Copy(source, copy, source.Length);
            }
        }
        public static float FogSeen;
        public static void FogDensityReads(Mesh unused, int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += RenderSettings.fogDensity;
            FogSeen = sum;
        }
        // 32 x 32 x 32 pixels are large calls too: a thousandth of the count.
        public static void VolumeGetPixels32s(Texture3D volume, int count)
        {
            for (int i = 0; i < count / 1000; ++i)
                volume.GetPixels32();
        }
        public static void VolumeArrayCopies(Texture3D volume, int count)
        {
            CopyBytes(volume.width * volume.height * volume.depth * 4, count / 1000);
        }
    }
}
