using System;
using System.Collections.Generic;
using System.Globalization;
using OstraEngine;
using Game.Fields;

// Script objects that go through JsonUtility, and the cases the engine tests run in the runtime.
namespace Game.Json
{
    public class AB { public int a = 1; public float b = 0.5f; }
    public class Tenth { public float f = 0.1f; public double d = 3; public float nan = float.NaN; }
    public abstract class AbstractShape { public int sides; }
    public struct Pair { public int left; public bool right; }

    [Serializable]
    public class Leaf { public int n = 4; public string s = "leaf"; }

    public class Holder
    {
        public Leaf leaf;
        public Transform target;
        public bool[] flags;
        public int[] numbers;
        public List<Leaf> leaves;
    }

    // About 1 MB of JSON text, for the benchmarks.
    public class JsonBig
    {
        public List<Leaf> leaves = new List<Leaf>();
        public float[] samples = new float[40000];
        public string title = "big";
        public JsonBig()
        {
            for (int i = 0; i < 16000; ++i)
                leaves.Add(new Leaf { n = i, s = "leaf" + i });
            for (int i = 0; i < samples.Length; ++i)
                samples[i] = i * 0.37f;
        }
    }

    public class Counting : ISerializationCallbackReceiver
    {
        public int value;
        public int before, after;
        public int valueSeenAfter = -1;
        public void OnBeforeSerialize() { ++before; }
        public void OnAfterDeserialize() { ++after; valueSeenAfter = value; }
    }

    public class JsonProbe : DavaVurudirov
    {
        public int score = 3;
    }

    public static class JsonCases
    {
        static string Caught(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }
        static string F(double v) { return v.ToString("R", CultureInfo.InvariantCulture); }

        public static string Run(string name, OstraEngine.Object engineObject, DavaVurudirov probe)
        {
            switch (name)
            {
                case "compact": return JsonUtility.ToJson(new AB());
                case "pretty": return JsonUtility.ToJson(new AB(), true);
                case "floats": return JsonUtility.ToJson(new Tenth());
                case "null": return "[" + JsonUtility.ToJson(null) + "]" + (JsonUtility.FromJson("", null) == null) +
                                    (JsonUtility.FromJson(null, typeof(AB)) == null);
                case "array root": return Caught(() => JsonUtility.FromJson("[1,2]", typeof(AB)));
                case "open brace": return Caught(() => JsonUtility.FromJson("{", typeof(AB)));
                case "trailing": return Caught(() => JsonUtility.FromJson("{} x", typeof(AB)));
                case "spaces": return Caught(() => JsonUtility.FromJson("   ", typeof(AB)));
                case "overwrite bad": return Caught(() => JsonUtility.FromJsonOverwrite("{\"a\":", new AB()));
                case "null type": return Caught(() => JsonUtility.FromJson("{}", null));
                case "null target": return Caught(() => JsonUtility.FromJsonOverwrite("{}", null));
                case "engine to": return Caught(() => JsonUtility.ToJson(engineObject));
                case "engine overwrite": return Caught(() => JsonUtility.FromJsonOverwrite("{}", engineObject));
                case "behaviour type": return Caught(() => JsonUtility.FromJson("{}", typeof(JsonProbe)));
                case "abstract type": return Caught(() => JsonUtility.FromJson("{}", typeof(AbstractShape)));
                case "odd types":
                    return Caught(() => JsonUtility.FromJson("{}", typeof(List<>))) + "|" +
                           Caught(() => JsonUtility.FromJson("{}", typeof(int[]))) + "|" +
                           Caught(() => JsonUtility.FromJson("{}", typeof(string))) + "|" +
                           Caught(() => JsonUtility.FromJson("{}", typeof(IDisposable))) + "|" +
                           (JsonUtility.FromJson<int>("{\"x\":1}") == 0) + "|" +
                           JsonUtility.FromJson<List<int>>("{\"_size\":3}").Count;
                case "behaviour": 
                {
                    string before = JsonUtility.ToJson(probe);
                    JsonUtility.FromJsonOverwrite("{\"score\":11}", probe);
                    return before + " " + JsonUtility.ToJson(probe);
                }
                case "overwrite":
                {
                    AB ab = new AB { a = 2, b = 4 };
                    JsonUtility.FromJsonOverwrite("{}", ab);
                    string first = ab.a + "," + F(ab.b);
                    JsonUtility.FromJsonOverwrite("{\"b\":-1.5,\"c\":9}", ab);
                    return first + " " + ab.a + "," + F(ab.b);
                }
                case "new":
                {
                    AB ab = JsonUtility.FromJson<AB>("{\"a\":-7}");
                    Tenth t = JsonUtility.FromJson<Tenth>(JsonUtility.ToJson(new Tenth { nan = float.NaN, d = -0.0 }));
                    Pair p = JsonUtility.FromJson<Pair>("{\"left\":5,\"right\":true}");
                    return ab.a + "," + F(ab.b) + " " + float.IsNaN(t.nan) + "," + F(t.d) + " " + p.left + "," + p.right +
                           " " + JsonUtility.ToJson(p);
                }
                case "nested":
                {
                    Holder h = new Holder { target = (Transform)engineObject };
                    string text = JsonUtility.ToJson(h);
                    string made = h.leaf != null ? "made" : "null";
                    Holder back = JsonUtility.FromJson<Holder>(text);
                    string resolved = back.target == engineObject ? "same" : "other";
                    JsonUtility.FromJsonOverwrite("{\"target\":{}}", back);
                    string cleared = back.target == null ? "cleared" : "kept";
                    back.target = (Transform)engineObject;
                    JsonUtility.FromJsonOverwrite("{\"leaf\":{\"n\":8}}", back);
                    return text + " " + made + " " + resolved + " " + cleared + " " +
                           (back.target == engineObject ? "kept" : "lost") + " " + back.leaf.n + back.leaf.s;
                }
                case "arrays":
                {
                    Holder h = JsonUtility.FromJson<Holder>(
                        "{\"flags\":[true,false,1],\"numbers\":[4,\"5\",6.5],\"leaves\":[{\"n\":1},{}]}");
                    string first = string.Join(",", Array.ConvertAll(h.flags, x => x.ToString())) + " " +
                                   string.Join(",", Array.ConvertAll(h.numbers, x => x.ToString())) + " " +
                                   h.leaves.Count + ":" + h.leaves[0].n + h.leaves[0].s + "," + h.leaves[1].n;
                    JsonUtility.FromJsonOverwrite("{\"numbers\":3,\"flags\":null}", h);
                    return first + " " + h.numbers.Length + " " + h.flags.Length + " " + JsonUtility.ToJson(h);
                }
                case "callbacks":
                {
                    Counting c = new Counting { value = 5 };
                    string text = JsonUtility.ToJson(c);
                    JsonUtility.FromJsonOverwrite("{\"value\":9}", c);
                    Counting made = JsonUtility.FromJson<Counting>("{\"value\":2}");
                    return text + " " + c.before + c.after + c.valueSeenAfter + " " + made.after + made.valueSeenAfter;
                }
                case "renamed": return JsonUtility.FromJson<AB>("{\"oldA\":9}").a + "," + JsonUtility.FromJson<AB>("{\"oldA\":9,\"a\":4}").a;
            }
            return "unknown case " + name;
        }

        // Every field kind of the binary round trips, through ToJson and FromJsonOverwrite.
        public static string RoundTrip(Carrier carrier, Transform other)
        {
            carrier.Fill(other);
            string filled = carrier.Describe();
            string json = JsonUtility.ToJson(carrier);
            carrier.Clear();
            JsonUtility.FromJsonOverwrite(json, carrier);
            string again = JsonUtility.ToJson(carrier, true);
            carrier.Clear();
            JsonUtility.FromJsonOverwrite(again, carrier);
            return filled + "\n" + carrier.Describe() + "\n" + (JsonUtility.ToJson(carrier) == json) + "\n" + json;
        }
    }
}
