using System;
using System.Collections.Generic;
using System.Globalization;
using OstraEngine;

// Script classes whose fields the engine serializes.
namespace Game.Fields
{
    public enum Small : byte { A, B, C }
    public enum Mode { Off, On, Auto }
    public enum Narrow : short { X, Y }

    [Serializable]
    public class Stats
    {
        public int hp;
        public float speed;
        public string title;
        public List<int> marks;
        public Stats inner; // a direct self-reference is never serialized
    }

    [Serializable]
    public struct Point { public int x; public int y; }

    public class PlainBase : DavaVurudirov
    {
        public int baseValue;
    }

    public class Carrier : PlainBase
    {
        public bool flag;
        public char letter;
        public sbyte tiny;
        public byte octet;
        public short s16;
        public ushort u16;
        public int count;
        public uint ucount;
        public long big;
        public ulong ubig;
        public float ratio;
        public double precise;
        public string label;
        public Stats stats;
        public Point point;
        public int[] numbers;
        public List<string> names;
        public byte[] raw;
        public Transform target;
        public Transform[] targets;
        public List<Component> parts;
        public Small small;
        public Mode mode;
        public Vector3 position;
        public Color tint;
        public Vector2[] path;
        public List<Stats> squad;
        public Stats[] reserve;
        [SerializeField] private int hidden;
        private int notSaved;
        public static int shared;
        public readonly int fixedValue;
        [NonSerialized] public int skipped;
        public Action callback;

        public void Fill(Transform other)
        {
            baseValue = 99; flag = true; letter = 'Z'; tiny = -5; octet = 200; s16 = -30000; u16 = 60000;
            count = -123456; ucount = 4000000000u; big = -9000000000L; ubig = 18000000000000000000UL;
            ratio = 0.25f; precise = 1.0 / 3.0; label = "h\u00e9llo";
            stats = new Stats { hp = 7, speed = 2.5f, title = "boss", marks = new List<int> { 3, 1, 4 } };
            point = new Point { x = -1, y = 2 };
            numbers = new int[] { 10, 20, 30, 40 };
            names = new List<string> { "a", "", "c" };
            raw = new byte[] { 1, 2, 3 };
            target = other; targets = new Transform[] { other, null, other }; parts = new List<Component> { other };
            small = Small.C;
            position = new Vector3 { x = 1.5f, y = -2, z = 3 }; tint = new Color { r = 0.1f, g = 0.2f, b = 0.3f, a = 1 };
            path = new Vector2[] { new Vector2 { x = 1, y = 2 }, new Vector2 { x = 3, y = 4 } };
            squad = new List<Stats> { new Stats { hp = 11, title = "a", marks = new List<int>() }, new Stats { hp = 12, marks = new List<int> { 5 } } };
            reserve = new Stats[] { new Stats { hp = 13, marks = new List<int>() } }; mode = Mode.Auto; hidden = 42; notSaved = 5; skipped = 6;
        }
        public void Clear()
        {
            baseValue = 0; flag = false; letter = ' '; tiny = 0; octet = 0; s16 = 0; u16 = 0; count = 77; ucount = 0;
            big = 0; ubig = 0; ratio = 0; precise = 0; label = null; stats = null; point = new Point();
            numbers = null; names = null; raw = new byte[7]; target = null; targets = null; parts = null;
            position = new Vector3(); tint = new Color(); path = null; squad = null;
            reserve = new Stats[] { new Stats(), new Stats(), new Stats() }; small = Small.A; mode = Mode.Off;
            hidden = 0; notSaved = 0; skipped = 0;
        }
        static string Join<T>(IEnumerable<T> items)
        {
            if (items == null) return "null";
            var parts = new List<string>();
            foreach (T item in items) parts.Add(Convert.ToString(item, CultureInfo.InvariantCulture));
            return "[" + string.Join(",", parts.ToArray()) + "]";
        }
        static string Refs<T>(T[] items) where T : OstraEngine.Object
        {
            if (items == null) return "null";
            var parts = new List<string>();
            foreach (T item in items) parts.Add(item == null ? "null" : item.GetHashCode().ToString());
            return "[" + string.Join(",", parts.ToArray()) + "]";
        }
        static string Squad(Stats[] items)
        {
            if (items == null) return "null";
            var parts = new List<string>();
            foreach (Stats item in items)
                parts.Add(item == null ? "null" : item.hp + "/" + (item.title ?? "") + "/" + Join(item.marks));
            return "[" + string.Join(";", parts.ToArray()) + "]";
        }
        static string F(float v) { return v.ToString("R", CultureInfo.InvariantCulture); }
        // Which references are really null, not just wrappers of destroyed objects.
        public string RawReferences()
        {
            string s = "target=" + ((object)target == null ? "null" : "wrapper") + " targets=";
            if (targets != null) foreach (Transform t in targets) s += (object)t == null ? "n" : "w";
            s += " parts=";
            if (parts != null) foreach (Component c in parts) s += (object)c == null ? "n" : "w";
            return s;
        }
        public string Describe()
        {
            string s = string.Format(CultureInfo.InvariantCulture,
                "{0} {1} {2} {3} {4} {5} {6} {7} {8} {9} {10} {11} {12:R} {13} ",
                baseValue, flag, (int)letter, tiny, octet, s16, u16, count, ucount, big, ubig, ratio, precise,
                label == null ? "null" : label);
            s += stats == null ? "stats=null " : string.Format(CultureInfo.InvariantCulture, "stats={0},{1},{2},{3} ",
                stats.hp, stats.speed, stats.title, Join(stats.marks));
            s += "point=" + point.x + "," + point.y + " numbers=" + Join(numbers) + " names=" + Join(names) +
                 " raw=" + Join(raw) + " target=" + (target == null ? "null" : target.GetHashCode().ToString()) +
                 " targets=" + Refs(targets) + " parts=" + Refs(parts == null ? null : parts.ToArray()) +
                 " position=" + F(position.x) + "," + F(position.y) + "," + F(position.z) +
                 " tint=" + F(tint.r) + "," + F(tint.g) + "," + F(tint.b) + "," + F(tint.a) +
                 " path=" + (path == null ? "null" : path.Length + ":" + F(path[path.Length - 1].y)) +
                 " squad=" + Squad(squad == null ? null : squad.ToArray()) + " reserve=" + Squad(reserve) +
                 " small=" + small + " mode=" + mode + " hidden=" + hidden + " notSaved=" + notSaved +
                 " skipped=" + skipped;
            return s;
        }
    }

    [Serializable] public class Level1 { public Level2 next; public int v1 = 1; }
    [Serializable] public class Level2 { public Level3 next; public int v2 = 2; }
    [Serializable] public class Level3 { public Level4 next; public int v3 = 3; }
    [Serializable] public class Level4 { public Level5 next; public int v4 = 4; }
    [Serializable] public class Level5 { public Level6 next; public int v5 = 5; }
    [Serializable] public class Level6 { public Level7 next; public int v6 = 6; }
    [Serializable] public class Level7 { public Level8 next; public int v7 = 7; }
    [Serializable] public class Level8 { public Level9 next; public int v8 = 8; }
    [Serializable] public class Level9 { public int v9 = 9; }

    public class DeepHolder : DavaVurudirov
    {
        public Level1 chain;
    }

    public class NarrowHolder : DavaVurudirov
    {
        public Narrow narrow;
        public int after;
        public List<Narrow> narrows;
    }
}

namespace Game.Fields
{
    // Twenty serialized fields, as the transfer benchmark measures them.
    public class TwentyFields : DavaVurudirov
    {
        public int i0 = 1, i1 = 2, i2 = 3, i3 = 4, i4 = 5, i5 = 6, i6 = 7, i7 = 8;
        public float f0 = 0.5f, f1 = 1.5f, f2 = 2.5f, f3 = 3.5f, f4 = 4.5f, f5 = 5.5f, f6 = 6.5f, f7 = 7.5f;
        public bool b0 = true, b1;
        public string s0 = "first", s1 = "second";
    }
}

namespace Game.Fields
{
    [Serializable]
    public struct Tagged { public int id; public string tag; public Vector2 at; }

    // The engine's other value structs, and arrays and lists of script structs.
    public class Shapes : DavaVurudirov
    {
        public Matrix4x4 matrix;
        public Bounds bounds;
        public Color32 tint32;
        public LayerMask mask;
        public Matrix4x4[] matrices;
        public List<Color32> palette;
        public Bounds[] boxes;
        public LayerMask[] masks;
        public Tagged[] tags;
        public List<Point> points;
        public int after;

        public void Fill()
        {
            // Element (row r, column c) holds 100 + 4r + c: stored row by row it reads 100, 101, ...
            matrix = new Matrix4x4 { m00 = 100, m01 = 101, m02 = 102, m03 = 103, m10 = 104, m11 = 105, m12 = 106, m13 = 107,
                                     m20 = 108, m21 = 109, m22 = 110, m23 = 111, m30 = 112, m31 = 113, m32 = 114, m33 = 115 };
            bounds = new Bounds { center = new Vector3 { x = 1, y = 2, z = 3 }, extents = new Vector3 { x = 0.5f, y = 0.25f, z = 4 } };
            tint32 = new Color32 { r = 1, g = 2, b = 3, a = 4 };
            mask = new LayerMask { value = 0x11223344 };
            matrices = new Matrix4x4[] { new Matrix4x4 { m33 = 1 }, matrix };
            palette = new List<Color32> { new Color32 { r = 9, g = 8, b = 7, a = 6 }, tint32, new Color32() };
            boxes = new Bounds[] { bounds };
            masks = new LayerMask[] { new LayerMask { value = -1 }, new LayerMask { value = 5 } };
            tags = new Tagged[] { new Tagged { id = 1, tag = "one", at = new Vector2 { x = 1, y = -1 } },
                                  new Tagged { id = 2, tag = null }, new Tagged { id = 3, tag = "three" } };
            points = new List<Point> { new Point { x = 7, y = 8 } };
            after = 1234;
        }
        public void Clear()
        {
            matrix = new Matrix4x4(); bounds = new Bounds(); tint32 = new Color32(); mask = new LayerMask();
            matrices = null; palette = null; boxes = new Bounds[3]; masks = null;
            tags = new Tagged[] { new Tagged { id = 9, tag = "old" } }; points = null; after = 0;
        }
        static string F(float v) { return v.ToString("R", CultureInfo.InvariantCulture); }
        static string M(Matrix4x4 m)
        {
            return F(m.m00) + "," + F(m.m01) + "," + F(m.m10) + "," + F(m.m23) + "," + F(m.m32) + "," + F(m.m33);
        }
        static string B(Bounds b)
        {
            return F(b.center.x) + "," + F(b.center.y) + "," + F(b.center.z) + "/" + F(b.extents.x) + "," +
                   F(b.extents.y) + "," + F(b.extents.z);
        }
        static string C(Color32 c) { return c.r + "." + c.g + "." + c.b + "." + c.a; }
        public string Describe()
        {
            string s = "matrix=" + M(matrix) + " bounds=" + B(bounds) + " tint32=" + C(tint32) + " mask=" + mask.value;
            s += " matrices=" + (matrices == null ? "null" : matrices.Length + ":" + M(matrices[0]) + ";" + M(matrices[matrices.Length - 1]));
            s += " palette=";
            if (palette == null) s += "null"; else foreach (Color32 c in palette) s += C(c) + ";";
            s += " boxes=";
            if (boxes == null) s += "null"; else foreach (Bounds b in boxes) s += B(b) + ";";
            s += " masks=";
            if (masks == null) s += "null"; else foreach (LayerMask m in masks) s += m.value + ";";
            s += " tags=";
            if (tags == null) s += "null"; else foreach (Tagged t in tags) s += t.id + "/" + (t.tag ?? "null") + "/" + F(t.at.y) + ";";
            s += " points=";
            if (points == null) s += "null"; else foreach (Point p in points) s += p.x + "," + p.y + ";";
            return s + " after=" + after;
        }
    }
}
