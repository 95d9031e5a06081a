using System;
using System.Text;
using OstraEngine;
using Random = OstraEngine.Random;
using Object = OstraEngine.Object;

// Static checks of the core bindings, each returning what it saw as one line of text.
namespace Game.Bindings
{
    public static class Checks
    {
        static string Raised(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().FullName + ": " + e.Message; }
        }

        static uint[] State()
        {
            // The state's four words, through the same structure scripts see.
            Random.State s = Random.state;
            string[] parts = s.ToString().Trim('(', ')').Split(',');
            uint[] words = new uint[4];
            for (int i = 0; i < 4; ++i)
                words[i] = uint.Parse(parts[i].Trim());
            return words;
        }

        public static string RandomSeedRule()
        {
            Random.InitState(0);
            string initial = Random.state.ToString();
            int seed = Random.seed;
            Random.Range(0, 100);
            uint[] after = State();
            return initial + " seed " + seed + " after one draw (" + after[0] + ", " + after[1] + ", " + after[2] + ")";
        }

        // The values of each derived draw after InitState(seed), in a fixed order.
        public static string RandomSequence(int seed)
        {
            Random.InitState(seed);
            StringBuilder b = new StringBuilder();
            b.Append(Random.value.ToString("R")).Append(' ');
            b.Append(Random.Range(-3.5f, 7.25f).ToString("R")).Append(' ');
            b.Append(Random.Range(10, 0)).Append(' ');
            b.Append(Random.Range(-5, 1000)).Append(' ');
            Vector3 v = Random.onUnitSphere;
            b.Append(v.x.ToString("R")).Append(',').Append(v.y.ToString("R")).Append(',').Append(v.z.ToString("R")).Append(' ');
            Quaternion q = Random.rotationUniform;
            b.Append(q.w.ToString("R"));
            return b.ToString();
        }

        public static string RandomEdges()
        {
            Random.InitState(7);
            string before = Random.state.ToString();
            int same = Random.Range(5, 5);
            bool unchanged = Random.state.ToString() == before;
            float two = Random.Range(2f, 2f);
            bool advanced = Random.state.ToString() != before;
            bool reversedInRange = true;
            for (int i = 0; i < 2000; ++i)
            {
                int r = Random.Range(10, 0);
                if (r < 1 || r > 10)
                    reversedInRange = false;
            }
            Random.State saved = Random.state;
            float discarded = Random.value;
            Random.state = saved;
            bool restored = Random.state.ToString() == saved.ToString();
            return same + " " + unchanged + " " + two + " " + advanced + " " + reversedInRange + " " + restored;
        }

        public static string Halves()
        {
            return String.Format("{0:X4} {1:X4} {2:X4} {3} {4} {5}", Mathf.FloatToHalf(1f), Mathf.FloatToHalf(65520f),
                                 Mathf.FloatToHalf(-2f), Mathf.HalfToFloat(0x7C00), Mathf.HalfToFloat(0x3C00),
                                 Mathf.HalfToFloat(0x0001) == (float)Math.Pow(2, -24));
        }

        public static string Perlin()
        {
            float[] values = {Mathf.PerlinNoise(0f, 0f), Mathf.PerlinNoise(3f, 7f), Mathf.PerlinNoise(0.5f, 0.5f),
                              Mathf.PerlinNoise(-0.5f, -0.5f), Mathf.PerlinNoise(1.25f, 3.75f), Mathf.PerlinNoise(300.7f, -2.2f)};
            string[] texts = new string[values.Length];
            for (int i = 0; i < values.Length; ++i)
                texts[i] = values[i].ToString("F4", System.Globalization.CultureInfo.InvariantCulture);
            return string.Join(" ", texts);
        }

        public static string PowersAndGamma()
        {
            return Mathf.ClosestPowerOfTwo(6) + " " + Mathf.ClosestPowerOfTwo(5) + " " + Mathf.IsPowerOfTwo(0) + " " +
                   Mathf.NextPowerOfTwo(33) + " " + (Mathf.GammaToLinearSpace(1f) == 1f) + " " +
                   (Mathf.LinearToGammaSpace(2f) == (float)Math.Pow(2.0, 0.45454544f));
        }

        static string Parse(string text)
        {
            Color32 c;
            bool ok = ColorUtility.DoTryParseHtmlColor(text, out c);
            return ok + " " + c.ToString();
        }

        public static string HtmlColors()
        {
            return Parse("#F00") + "|" + Parse("#12345") + "|" + Parse("Red") + "|" + Parse("#F000") + "|" +
                   Parse("#11223344") + "|" + Parse("#GG0000") + "|" + Parse("nocolour");
        }

        public static string Rotations()
        {
            Quaternion q = Quaternion.AngleAxis(90f, Vector3.up);
            Quaternion minus = new Quaternion(-q.x, -q.y, -q.z, -q.w);
            Quaternion l = Quaternion.Lerp(q, minus, 0.5f);
            Quaternion zeroAxis = Quaternion.AngleAxis(90f, Vector3.zero);
            Quaternion look = Quaternion.LookRotation(Vector3.zero);
            Matrix4x4 singular = Matrix4x4.identity;
            singular.m11 = 0f;
            Matrix4x4 inv = Matrix4x4.Inverse(singular);
            return (Mathf.Abs(Quaternion.Dot(l, q)) > 0.9999f) + " " + zeroAxis + " " + look + " " + (inv.m00 == 0f && inv.m33 == 0f);
        }

        public static string Curve()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(2f, 20f), new Keyframe(0f, 0f),
                                                      new Keyframe(1f, float.PositiveInfinity));
            string keys = curve.length + ":" + curve[0].time + "," + curve[1].time;
            string missing = Raised(() => { Keyframe k = curve[5]; });
            string remove = Raised(() => curve.RemoveKey(-1));
            return keys + " " + curve.Evaluate(2f) + " " + missing + " | " + remove;
        }

        public static string Gradients()
        {
            Gradient g = new Gradient();
            g.colorKeys = new GradientColorKey[] { new GradientColorKey(new Color(1, 0, 0), 0f), new GradientColorKey(new Color(0, 0, 1), 1f) };
            g.colorKeys = new GradientColorKey[9];
            Color mid = g.Evaluate(0f);
            return g.colorKeys.Length + " " + mid.r + " " + g.colorKeys[1].color.b;
        }
    }

    // Checks on live engine objects; the test creates the game objects in C# through the bindings.
    public static class ObjectChecks
    {
        // The engine keeps this call to itself.
        static bool Exists(int id)
        {
            var method = typeof(Object).GetMethod("DoesObjectWithInstanceIDExist",
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
            return (bool)method.Invoke(null, new object[] { id });
        }

        static string Raised(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().FullName + ": '" + e.Message + "'"; }
        }

        public static string Hierarchy()
        {
            GameObject root = new GameObject("Root");
            GameObject child = new GameObject("Child");
            child.transform.SetParent(root.transform, false);
            root.transform.position = new Vector3(1, 2, 3);
            child.transform.localPosition = new Vector3(0, 1, 0);
            Transform t = root.transform;
            string outOfBounds = Raised(() => t.GetChild(t.childCount));
            string negative = Raised(() => t.GetChild(-1));
            Vector3 p = child.transform.position;
            bool found = root.transform.Find("Child") == child.transform && t.GetChild(0) == child.transform;
            bool childOf = child.transform.IsChildOf(root.transform) && t.IsChildOf(t) && !t.IsChildOf(child.transform);
            t.DetachChildren();
            return outOfBounds + " | " + negative + " | " + p + " " + found + " " + childOf + " " + t.childCount + " " +
                   child.transform.position + " " + child.name + " " + root.transform.root.name;
        }

        public static string LookAtOwnPosition()
        {
            GameObject go = new GameObject("Looker");
            Quaternion start = Quaternion.Euler(10, 20, 30);
            go.transform.rotation = start;
            go.transform.LookAt(go.transform.position);
            bool unchanged = Quaternion.Dot(go.transform.rotation, start) > 0.99999f;
            go.transform.LookAt(new Vector3(0, 5, 0), Vector3.up);
            Vector3 forward = go.transform.forward;
            return unchanged + " " + forward;
        }

        public static string Destroyed()
        {
            GameObject go = new GameObject("Doomed");
            Transform t = go.transform;
            int id = go.GetInstanceID();
            bool exists = id != 0 && Exists(id) && !Exists(0);
            bool aliveBefore = go != null && (bool)go;
            Object.DestroyImmediate(go);
            bool isNull = go == null && !go && t == null && exists && !Exists(id) &&
                          go.GetInstanceID() == 0;
            string name = Raised(() => { string n = go.name; });
            string transform = Raised(() => { Transform x = go.transform; });
            string move = Raised(() => t.position = Vector3.one);
            string child = Raised(() => t.GetChild(0));
            string destroyAgain = Raised(() => Object.Destroy(go));
            string destroyNull = Raised(() => { Object.DestroyImmediate(null); Object.DontDestroyOnLoad(null); });
            return aliveBefore + " " + isNull + " | " + name + " | " + transform + " | " + move + " | " + child + " | " +
                   destroyAgain + " | " + destroyNull + " | " + go.ToString();
        }

        public static string GameObjects()
        {
            GameObject unnamed = new GameObject();
            GameObject parent = new GameObject("Parent");
            GameObject child = new GameObject("Kid");
            child.transform.parent = parent.transform;
            parent.SetActive(false);
            string active = child.activeSelf + " " + child.activeInHierarchy;
            string primitive = (GameObject.CreatePrimitive((PrimitiveType)6) == null).ToString();
            string undefinedTag = Raised(() => child.CompareTag("NoSuchTag"));
            string nullTag = Raised(() => child.CompareTag(null));
            unnamed.name = "Renamed";
            Component[] components = unnamed.GetComponents(typeof(Component));
            return unnamed.name + " " + components.Length + " " + unnamed.GetComponent<Transform>().name + " " + active + " " +
                   primitive + " | " + undefinedTag + " | " + nullTag + " | " + unnamed.ToString() + " | " +
                   (GameObject.Find("Renamed") == unnamed) + " " + (GameObject.Find("Kid") == null);
        }
    }

    // A script component probing its own coroutine and enabled-state calls.
    public class CoroutineProbe : DavaVurudirov
    {
        static string Raised(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().FullName + ": '" + e.Message + "'"; }
        }

        public string NullRoutines()
        {
            return Raised(() => StartCoroutine((System.Collections.IEnumerator)null)) + " | " +
                   Raised(() => StartCoroutine((string)null, null)) + " | " +
                   Raised(() => StopCoroutine((Coroutine)null)) + " | " +
                   Raised(() => StopCoroutine((System.Collections.IEnumerator)null));
        }

        public string EnabledState()
        {
            string before = enabled + " " + isActiveAndEnabled;
            gameObject.SetActive(false);
            string inactive = enabled + " " + isActiveAndEnabled;
            gameObject.SetActive(true);
            useGUILayout = false;
            return before + " | " + inactive + " | " + useGUILayout;
        }
    }
}

namespace Game.Bindings
{
    public class Settings : ScriptableObject
    {
        public int level = 3;
    }

    public static class FindChecks
    {
        static bool Holds(Object[] found, Object wanted)
        {
            foreach (Object o in found)
                if (o == wanted)
                    return true;
            return false;
        }

        public static string ByType()
        {
            GameObject shown = new GameObject("Shown");
            GameObject hidden = new GameObject("Hidden");
            hidden.SetActive(false);
            Object[] scene = Object.FindObjectsOfType(typeof(GameObject));
            Object[] all = Object.FindObjectsOfTypeIncludingAssets(typeof(GameObject));
            Transform[] typed = Object.FindObjectsOfType<Transform>();
            Object[] notEngine = Object.FindObjectsOfType(typeof(string));
            return Holds(scene, shown) + " " + Holds(scene, hidden) + " " + Holds(all, hidden) + " " +
                   Holds(typed, shown.transform) + " " + (scene.GetType() == typeof(GameObject[])) + " " + (notEngine == null);
        }
    }

    public static class ScriptableChecks
    {
        public static string Create()
        {
            Settings made = ScriptableObject.CreateInstance<Settings>();
            Settings constructed = new Settings();
            made.SetDirty();
            ScriptableObject missing = ScriptableObject.CreateInstance("NoSuchScript");
            return (made != null) + " " + made.level + " " + (constructed != null) + " " + (made.GetInstanceID() != 0) + " " +
                   (missing == null) + " " + made.GetType().Name;
        }
    }

    public static class HierarchyChecks
    {
        public static string Capacity()
        {
            GameObject root = new GameObject("Holder");
            for (int i = 0; i < 4; ++i)
                new GameObject("Item" + i).transform.SetParent(root.transform);
            int count = root.transform.hierarchyCount;
            root.transform.hierarchyCapacity = 1;
            return count + " " + root.transform.hierarchyCapacity;
        }

        public static string RectWidth(RectTransform rt) { return rt.rect.width.ToString("R"); }

        public static string NudgeAnchoredPosition(RectTransform rt, float dx)
        {
            Vector2 p = rt.anchoredPosition;
            rt.anchoredPosition = new Vector2(p.x + dx, p.y);
            return rt.anchoredPosition.x.ToString("R");
        }

        // The script side of the transform benchmark: one get and one set per step.
        public static void MovePosition(Transform t, int steps)
        {
            Vector3 step = new Vector3(0.001f, 0f, 0f);
            for (int i = 0; i < steps; ++i)
                t.position = t.position + step;
        }
    }
}
