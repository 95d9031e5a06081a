using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using OstraEngine;

// Script fields that hold engine classes by value: curves, gradients and rectangle offsets.
namespace Game.Fields
{
    [Serializable]
    public class NativeInner
    {
        public RectOffset pad;
        public int weight;
    }

    public class NativeHolder : DavaVurudirov
    {
        public AnimationCurve curve;
        public Gradient gradient;
        public RectOffset offset;
        public AnimationCurve[] curves;
        public List<RectOffset> offsets;
        public Gradient[] gradients;
        public NativeInner inner;
        public AnimationCurve unset;
        public int after;

        // Objects seen by Remember, to tell updated objects from new ones.
        [NonSerialized] public object[] remembered;

        static string F(float v) { return v.ToString("R", CultureInfo.InvariantCulture); }

        public static string D(AnimationCurve c)
        {
            if (c == null)
                return "null";
            var b = new StringBuilder("curve[");
            foreach (Keyframe k in c.keys)
                b.Append(F(k.time)).Append(':').Append(F(k.value)).Append(':').Append(F(k.inTangent)).Append(':')
                 .Append(F(k.outTangent)).Append(' ');
            return b.Append("] ").Append(c.preWrapMode).Append('/').Append(c.postWrapMode).ToString();
        }
        public static string D(Gradient g)
        {
            if (g == null)
                return "null";
            var b = new StringBuilder("gradient[");
            foreach (GradientColorKey k in g.colorKeys)
                b.Append(F(k.color.r)).Append(',').Append(F(k.color.g)).Append(',').Append(F(k.color.b)).Append('@')
                 .Append(F(k.time)).Append(' ');
            b.Append('|');
            foreach (GradientAlphaKey k in g.alphaKeys)
                b.Append(F(k.alpha)).Append('@').Append(F(k.time)).Append(' ');
            return b.Append(']').ToString();
        }
        public static string D(RectOffset o)
        {
            return o == null ? "null" : String.Format("offset({0},{1},{2},{3})", o.left, o.right, o.top, o.bottom);
        }
        static string All<T>(IList<T> items, Func<T, string> describe)
        {
            if (items == null)
                return "none";
            var parts = new List<string>();
            foreach (T item in items)
                parts.Add(describe(item));
            return "{" + String.Join("; ", parts.ToArray()) + "}";
        }

        public static string DefaultCurve() { return D(new AnimationCurve()); }
        public static string DefaultGradient() { return D(new Gradient()); }

        public static Gradient MakeGradient(float red, float alpha)
        {
            var g = new Gradient();
            g.SetKeys(new GradientColorKey[] { new GradientColorKey(new Color(red, 0, 0, 1), 0),
                                               new GradientColorKey(new Color(0, 0, 1, 1), 0.5f),
                                               new GradientColorKey(new Color(0, 1, 0, 1), 1) },
                      new GradientAlphaKey[] { new GradientAlphaKey(alpha, 0), new GradientAlphaKey(1, 1) });
            return g;
        }

        public void Fill()
        {
            curve = new AnimationCurve(new Keyframe(0, 1, 0.5f, -0.5f), new Keyframe(2, 3, 1.25f, 2.5f));
            curve.preWrapMode = WrapMode.Loop;
            curve.postWrapMode = WrapMode.PingPong;
            gradient = MakeGradient(1, 0.2f);
            offset = new RectOffset(1, -2, 3, 40000);
            curves = new AnimationCurve[] { new AnimationCurve(new Keyframe(5, 6)), null,
                                            new AnimationCurve(new Keyframe(-1, -2), new Keyframe(1, 2), new Keyframe(3, 4)) };
            offsets = new List<RectOffset> { new RectOffset(7, 8, 9, 10), new RectOffset(0, 0, 0, -1) };
            gradients = new Gradient[] { MakeGradient(0.5f, 0.6f) };
            inner = new NativeInner { pad = new RectOffset(11, 12, 13, 14), weight = 15 };
            unset = null;
            after = 77;
        }

        // Other values of the same shape: arrays keep their lengths, so a read reuses them.
        public void Scramble()
        {
            curve.keys = new Keyframe[] { new Keyframe(9, 9) };
            curve.preWrapMode = WrapMode.Once;
            gradient.SetKeys(new GradientColorKey[] { new GradientColorKey(new Color(1, 1, 1, 1), 0) },
                             new GradientAlphaKey[] { new GradientAlphaKey(1, 0) });
            offset.left = 100;
            curves[0].keys = new Keyframe[0];
            offsets[1].bottom = 99;
            gradients[0] = MakeGradient(0, 0);
            inner.pad.top = 0;
            inner.weight = 0;
            after = 0;
        }

        // Arrays of other lengths than the stored ones.
        public void Resize()
        {
            curves = new AnimationCurve[] { new AnimationCurve(), new AnimationCurve() };
            offsets.Add(new RectOffset());
        }

        public void Clear()
        {
            curve = null; gradient = null; offset = null; curves = null; offsets = null; gradients = null;
            inner = null; unset = null; after = 0;
        }

        public string Describe()
        {
            return String.Join("\n", new string[] {
                "curve=" + D(curve), "gradient=" + D(gradient), "offset=" + D(offset),
                "curves=" + All(curves, D), "offsets=" + All(offsets, D), "gradients=" + All(gradients, D),
                "inner=" + (inner == null ? "null" : D(inner.pad) + " " + inner.weight),
                "unset=" + D(unset), "after=" + after });
        }

        object[] Current()
        {
            return new object[] { curve, gradient, offset, curves, offsets, curves == null ? null : curves[0],
                                  offsets == null || offsets.Count == 0 ? null : offsets[0], inner == null ? null : inner.pad };
        }
        public void Remember() { remembered = Current(); }
        // One letter per remembered object: S the same object is still there, N another one.
        public string Identity()
        {
            object[] now = Current();
            var b = new StringBuilder();
            for (int i = 0; i < now.Length; ++i)
                b.Append(ReferenceEquals(now[i], remembered[i]) ? 'S' : 'N');
            return b.ToString();
        }

        public string ToJson() { return JsonUtility.ToJson(this); }
        public void FromJson(string text) { JsonUtility.FromJsonOverwrite(text, this); }

        // The curve wrapper as a script sees it after its native record was lost.
        public string UseCurve()
        {
            try { return curve.length.ToString(); }
            catch (NullReferenceException e) { return "NullReferenceException " + e.Message; }
        }
    }

    // Arrays of native elements for the tolerant reader's cases.
    public class ArrayHolder : DavaVurudirov
    {
        public int single;
        public int[] numbers;
        public Vector3[] points;
        public List<string> words;
        public RectOffset[] pads;
        public float[] ratios;

        public void Fill()
        {
            single = 5;
            numbers = new int[] { 1, 2, 3 };
            points = new Vector3[] { new Vector3(1, 2, 3), new Vector3(4, 5, 6) };
            words = new List<string> { "a", "b" };
            pads = new RectOffset[] { new RectOffset(1, 2, 3, 4) };
            ratios = new float[] { 0.5f, 1.5f };
        }
        public void Scramble()
        {
            numbers = new int[] { 7, 8, 9 };
            points = new Vector3[] { new Vector3(9, 9, 9), new Vector3(8, 8, 8) };
            words = new List<string> { "x", "y" };
            pads[0] = new RectOffset(9, 9, 9, 9);
            ratios = new float[] { 9 };
        }
        public string Describe()
        {
            var b = new StringBuilder("single=" + single + " numbers=");
            if (numbers == null) b.Append("null"); else b.Append(String.Join(",", Array.ConvertAll(numbers, n => n.ToString())));
            b.Append(" points=");
            if (points == null) b.Append("null"); else foreach (Vector3 p in points) b.Append(String.Format("({0},{1},{2})", p.x, p.y, p.z));
            b.Append(" words=").Append(words == null ? "null" : String.Join(",", words.ToArray()));
            b.Append(" pads=");
            if (pads == null) b.Append("null"); else foreach (RectOffset o in pads) b.Append(NativeHolder.D(o));
            b.Append(" ratios=");
            if (ratios == null) b.Append("null"); else b.Append(String.Join(",", Array.ConvertAll(ratios, r => r.ToString(CultureInfo.InvariantCulture))));
            return b.ToString();
        }
    }

    public static class RectOffsetCases
    {
        public static string Run()
        {
            var o = new RectOffset();
            var parts = new List<string>();
            parts.Add(NativeHolder.D(o));
            o.left = 1; o.right = 2; o.top = 3; o.bottom = 4;
            parts.Add(NativeHolder.D(o) + " h" + o.horizontal + " v" + o.vertical);
            Rect grown = o.Add(new Rect(10, 20, 30, 40));
            Rect shrunk = o.Remove(new Rect(10, 20, 30, 40));
            parts.Add(String.Format("add {0} {1} {2} {3}", grown.x, grown.y, grown.width, grown.height));
            parts.Add(String.Format("remove {0} {1} {2} {3}", shrunk.x, shrunk.y, shrunk.width, shrunk.height));
            parts.Add(NativeHolder.D(new RectOffset(-1, -2, -3, -4)));
            return String.Join(" | ", parts.ToArray());
        }
    }
}
