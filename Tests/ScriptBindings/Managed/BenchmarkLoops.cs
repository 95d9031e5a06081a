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
            byte[] source = new byte[texture.width * texture.height * 4];
            for (int i = 0; i < count / 1000; ++i)
            {
                byte[] copy = new byte[source.Length];
                Array.Copy(source, copy, source.Length);
            }
        }
    }
}
