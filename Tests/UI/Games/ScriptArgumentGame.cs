using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using OstraEngine;

// Plays in the demo's level: DemoMover's slot hands the canvas, GUI and compute buffer rows
// arguments that are wrong or odd, logs what each did, then quits. Refused vertex-list conversions leave every list as
// it was; booleans whose byte is neither 0 nor 1 (as marshalled or unsafe code may make them) are
// taken as true and read back as 1.
public class DemoMover : DavaVurudirov
{
    [StructLayout(LayoutKind.Explicit)]
    struct BoolBits
    {
        [FieldOffset(0)] public byte bits;
        [FieldOffset(0)] public bool value;
    }

    static bool Odd(byte bits)
    {
        BoolBits b = new BoolBits();
        b.bits = bits;
        return b.value;
    }
    static byte Bits(bool value)
    {
        BoolBits b = new BoolBits();
        b.value = value;
        return b.bits;
    }

    int m_Frame;

    static string Refusal(Action action)
    {
        try
        {
            action();
            return "accepted";
        }
        catch (TargetInvocationException e)
        {
            return "refused: " + e.InnerException.Message;
        }
        catch (ArgumentException e)
        {
            return "refused: " + e.Message;
        }
    }

    static string Counts(params System.Collections.ICollection[] lists)
    {
        string[] counts = new string[lists.Length];
        for (int i = 0; i < lists.Length; ++i)
            counts[i] = lists[i].Count.ToString();
        return string.Join(",", counts);
    }

    static void VertexStreams()
    {
        List<UIVertex> three = new List<UIVertex>();
        for (int i = 0; i < 3; ++i)
        {
            UIVertex v = UIVertex.simpleVert;
            v.position = new Vector3(i, 0, 0);
            three.Add(v);
        }
        // Lists holding two earlier elements each: a refused call leaves them so.
        List<Vector3> positions = new List<Vector3> {Vector3.one, Vector3.one};
        List<Vector3> normals = new List<Vector3> {Vector3.one, Vector3.one};
        List<Color32> colors = new List<Color32> {new Color32(), new Color32()};
        List<Vector2> uv0 = new List<Vector2> {Vector2.one, Vector2.one};
        List<Vector2> uv1 = new List<Vector2> {Vector2.one, Vector2.one};
        List<Vector4> tangents = new List<Vector4> {new Vector4(), new Vector4()};
        List<int> indices = new List<int> {7, 7};
        Debug.Log("Args: split without tangents " +
                  Refusal(() => CanvasRenderer.SplitUIVertexStreams(three, positions, colors, uv0, uv1, normals, null, indices)) +
                  "; counts " + Counts(positions, normals, colors, uv0, uv1, tangents, indices) + ", first position " +
                  positions[0]);

        MethodInfo split = typeof(CanvasRenderer).GetMethod("SplitUIVertexStreamsInternal", BindingFlags.Static | BindingFlags.NonPublic);
        MethodInfo indexSplit = typeof(CanvasRenderer).GetMethod("SplitIndiciesStreamsInternal", BindingFlags.Static | BindingFlags.NonPublic);
        MethodInfo create = typeof(CanvasRenderer).GetMethod("CreateUIVertexStreamInternal", BindingFlags.Static | BindingFlags.NonPublic);
        List<float> floats = new List<float> {1, 2};
        Debug.Log("Args: split into a list of floats " +
                  Refusal(() => split.Invoke(null, new object[] {three, positions, colors, uv0, uv1, normals, floats})) +
                  "; counts " + Counts(positions, normals, colors, uv0, uv1, floats));
        Debug.Log("Args: indices into nothing " + Refusal(() => indexSplit.Invoke(null, new object[] {three, null})));

        List<UIVertex> built = new List<UIVertex>(three);
        List<int> corners = new List<int> {0, 1};
        Debug.Log("Args: build into a list of floats " +
                  Refusal(() => create.Invoke(null, new object[] {floats, positions, colors, uv0, uv1, normals, tangents, corners})) +
                  "; " + floats.Count + " floats");
        Debug.Log("Args: build into nothing " +
                  Refusal(() => CanvasRenderer.CreateUIVertexStream(null, positions, colors, uv0, uv1, normals, tangents, corners)) +
                  "; built " + built.Count);
    }

    struct Flag
    {
        public string name;
        public Action<bool> set;
        public Func<bool> get;
    }

    static void Booleans()
    {
        GameObject holder = new GameObject("Argument Canvas", typeof(RectTransform));
        Canvas canvas = holder.AddComponent<Canvas>();
        CanvasGroup group = holder.AddComponent<CanvasGroup>();
        GameObject element = new GameObject("Argument Element");
        element.transform.SetParent(holder.transform, false);
        CanvasRenderer renderer = element.AddComponent<CanvasRenderer>();
        // Only a nested canvas takes override sorting.
        GameObject inner = new GameObject("Argument Nested Canvas", typeof(RectTransform));
        inner.transform.SetParent(holder.transform, false);
        Canvas nested = inner.AddComponent<Canvas>();
        GUIStyle style = new GUIStyle();
        Flag[] flags = {
            new Flag {name = "Canvas.overridePixelPerfect", set = v => canvas.overridePixelPerfect = v, get = () => canvas.overridePixelPerfect},
            new Flag {name = "Canvas.pixelPerfect", set = v => canvas.pixelPerfect = v, get = () => canvas.pixelPerfect},
            new Flag {name = "Canvas.overrideSorting", set = v => nested.overrideSorting = v, get = () => nested.overrideSorting},
            new Flag {name = "CanvasGroup.interactable", set = v => group.interactable = v, get = () => group.interactable},
            new Flag {name = "CanvasGroup.blocksRaycasts", set = v => group.blocksRaycasts = v, get = () => group.blocksRaycasts},
            new Flag {name = "CanvasGroup.ignoreParentGroups", set = v => group.ignoreParentGroups = v, get = () => group.ignoreParentGroups},
            new Flag {name = "CanvasRenderer.hasPopInstruction", set = v => renderer.hasPopInstruction = v, get = () => renderer.hasPopInstruction},
            new Flag {name = "CanvasRenderer.cull", set = v => renderer.cull = v, get = () => renderer.cull},
            new Flag {name = "GUIStyle.wordWrap", set = v => style.wordWrap = v, get = () => style.wordWrap},
            new Flag {name = "GUIStyle.richText", set = v => style.richText = v, get = () => style.richText},
            new Flag {name = "GUIStyle.stretchWidth", set = v => style.stretchWidth = v, get = () => style.stretchWidth},
            new Flag {name = "GUIStyle.stretchHeight", set = v => style.stretchHeight = v, get = () => style.stretchHeight},
        };
        foreach (Flag flag in flags)
        {
            flag.set(false);
            flag.set(Odd(2));
            byte odd = Bits(flag.get());
            flag.set(Odd(0x80));
            byte high = Bits(flag.get());
            flag.set(false);
            Debug.Log("Args: " + flag.name + " reads back " + odd + " and " + high + ", then " + Bits(flag.get()));
        }
        DestroyImmediate(holder);
    }

    // A compute buffer on the real device and arrays of one-byte bools: reads fill the arrays and a
    // collection finds the heap whole; a write from a bool[16] moves its 16 bytes alone, so the
    // buffer's other words keep theirs.
    static void ComputeBytes()
    {
        ComputeBuffer buffer = new ComputeBuffer(64, 4);
        int[] ones = new int[64];
        for (int i = 0; i < ones.Length; ++i)
            ones[i] = 0x01010101;
        buffer.SetData(ones);
        int set = 0, changed = 0;
        for (int round = 0; round < 8; ++round)
        {
            bool[] flags = new bool[64];
            byte[] guard = new byte[256];
            buffer.GetData(flags);
            foreach (bool flag in flags)
                set += flag ? 1 : 0;
            foreach (byte b in guard)
                changed += b != 0 ? 1 : 0;
            GC.Collect();
        }
        buffer.SetData(new bool[16]);
        int[] back = new int[64];
        buffer.GetData(back);
        int kept = 0;
        foreach (int word in back)
            kept += word == 0x01010101 ? 1 : 0;
        buffer.Release();
        GC.Collect();
        Debug.Log("Args: compute flags read " + set + ", guard bytes changed " + changed + ", words kept past a bool[16] " +
                  kept);
    }

    void Start()
    {
        VertexStreams();
        Booleans();
        ComputeBytes();
    }

    void Update()
    {
        if (++m_Frame > 3)
        {
            Debug.Log("Args: quitting");
            Application.Quit();
        }
    }
}
