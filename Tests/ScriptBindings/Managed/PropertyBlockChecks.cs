using System;
using OstraEngine;

namespace GraphicsChecks
{
    public static class PropertyBlockChecks
    {
        public static string ValueRows()
        {
            Report report = new Report();
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            report.Add("new block isEmpty", block.isEmpty);
            block.SetFloat("_Amount", 2.5f);
            report.Add("_Amount", block.GetFloat("_Amount"));
            report.Add("isEmpty after a float", block.isEmpty);
            report.Add("never set float", block.GetFloat("_NeverSet"));
            Matrix4x4 matrix = block.GetMatrix("_NeverSet");
            report.Add("never set matrix is the identity", Matrices.Same(matrix, Matrix4x4.identity));
            Vector4 vector = block.GetVector("_NeverSet");
            report.Add("never set vector", vector.x + " " + vector.y + " " + vector.z + " " + vector.w);
            block.SetColor("_Tint", new Color(0.5f, 0.5f, 0.5f, 0.5f));
            Vector4 tint = block.GetVector("_Tint");
            report.Add("grey in linear space", tint.x.ToString("0.###") + " " + tint.w);
            block.SetFloat(987654321, 7);
            block.SetFloat(-1, 7);
            report.Add("unknown names", block.GetFloat(987654321) + " " + block.GetFloat(-1));
            report.Try("SetTexture(null)", () => block.SetTexture("_MainTex", null));
            Texture2D texture = new Texture2D(2, 2);
            block.SetTexture("_MainTex", texture);
            report.Add("texture back", block.GetTexture("_MainTex") == texture);
            block.Clear();
            report.Add("isEmpty after Clear", block.isEmpty);
            return report.ToString();
        }

        public static string ArrayRows()
        {
            Report report = new Report();
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            report.Try("empty float array", () => block.SetFloatArray("_Values", new float[0]));
            report.Try("null float array", () => block.SetFloatArray("_Values", null));
            report.Add("isEmpty after refused arrays", block.isEmpty);
            float[] many = new float[2000];
            for (int i = 0; i < many.Length; ++i)
                many[i] = i;
            block.SetFloatArray("_Values", many);
            float[] few = new float[10];
            for (int i = 0; i < few.Length; ++i)
                few[i] = 100 + i;
            block.SetFloatArray("_Values", few);
            block.SetVectorArray("_Vectors", new Vector4[4]);
            block.SetVectorArray("_Vectors", new Vector4[8]);
            report.Add("arrays set", block.isEmpty ? "no" : "yes");
            return report.ToString();
        }

        // A released block is null to every row, and releasing it again is harmless.
        public static string ReleaseRows()
        {
            Report report = new Report();
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetFloat("_Amount", 1);
            block.Dispose();
            report.Try("SetFloat after Dispose", () => block.SetFloat("_Amount", 2));
            report.Try("isEmpty after Dispose", () => { bool empty = block.isEmpty; });
            report.Try("Dispose again", () => block.Dispose());
            return report.ToString();
        }
    }
}
