using System;
using System.Collections.Generic;
using OstraEngine;

// Collections of serializable script objects: which element objects a transfer keeps or makes.
namespace Game.Fields
{
    [Serializable]
    public class Member
    {
        public int id = 1;
        public Transform where;
        [NonSerialized] public int mark;
    }

    public class Crowd : DavaVurudirov
    {
        public List<Member> members;
        public Member[] spares;
        public int after = 5;
        public Member leader;

        public void Fill()
        {
            members = new List<Member>(8) { new Member { id = 21 }, new Member { id = 22 } };
            spares = new Member[] { new Member { id = 31 } };
            after = 6;
        }
        // Holes the transfers have to fill.
        public void MakeHoles()
        {
            members = new List<Member>(8) { null, new Member { id = 22 } };
            spares = new Member[] { null };
        }
        public void SetNull() { members = null; spares = null; leader = null; }
        public string Leader() { return leader == null ? "null" : leader.id.ToString(); }
        public void MarkElements()
        {
            foreach (Member m in members) if (m != null) m.mark = 9;
            foreach (Member m in spares) if (m != null) m.mark = 9;
        }
        public void MakeThree()
        {
            members = new List<Member>();
            for (int i = 0; i < 3; ++i) members.Add(new Member { id = 40 + i, mark = 9 });
            spares = new Member[] { new Member { mark = 9 }, new Member { mark = 9 } };
        }
        static string Show(IList<Member> items)
        {
            if (items == null) return "null";
            var parts = new List<string>();
            foreach (Member m in items) parts.Add(m == null ? "null" : m.id + "/" + m.mark);
            return "[" + string.Join(",", parts.ToArray()) + "]";
        }
        public string Describe()
        {
            return "members=" + Show(members) + " capacity=" + (members == null ? -1 : members.Capacity) +
                   " spares=" + Show(spares) + " after=" + after;
        }
    }
}

namespace Game.Fields
{
    // Fields whose stored bytes the tests spell out; the value structs not covered elsewhere first.
    public class Layout : DavaVurudirov
    {
        public Rect area;
        public Quaternion spin;
        public Vector4 corner;
        public bool flag;
        public byte[] bytes;
        public string text;
        public int[] ints;
        public short small;

        public void Fill()
        {
            area = new Rect(1, 2, 3, 4);
            spin = new Quaternion { x = 5, y = 6, z = 7, w = 8 };
            corner = new Vector4 { x = 9, y = 10, z = 11, w = 12 };
            flag = true; bytes = new byte[] { 1, 2, 3 }; text = "abc"; ints = new int[] { 1, 2 }; small = -2;
        }
        public string Describe()
        {
            return area.x + "," + area.height + " " + spin.x + "," + spin.w + " " + corner.y + "," + corner.w + " " +
                   flag + " " + (bytes == null ? "null" : string.Join(",", Array.ConvertAll(bytes, b => b.ToString()))) +
                   " " + (text ?? "null") + " " +
                   (ints == null ? "null" : string.Join(",", Array.ConvertAll(ints, i => i.ToString()))) + " " + small;
        }
    }
}

namespace Game.Fields
{
    [Serializable]
    public struct HookedPoint : ISerializationCallbackReceiver
    {
        public int x;
        [NonSerialized] public int before;
        [NonSerialized] public int after;
        public void OnBeforeSerialize() { ++before; }
        public void OnAfterDeserialize() { ++after; }
    }

    // Counts the serialization callbacks each pass makes, its own and those of structs it holds.
    public class Hooked : DavaVurudirov, ISerializationCallbackReceiver
    {
        public Transform where;
        public int value = 3;
        public HookedPoint point;
        public HookedPoint[] points = new HookedPoint[2];
        [NonSerialized] public int before;
        [NonSerialized] public int after;

        public void OnBeforeSerialize() { ++before; }
        public void OnAfterDeserialize() { ++after; }
        public void ResetCounts()
        {
            before = 0; after = 0; point.before = 0; point.after = 0;
            for (int i = 0; i < points.Length; ++i) { points[i].before = 0; points[i].after = 0; }
        }
        public string Counts()
        {
            string s = before + "/" + after + " point " + point.before + "/" + point.after + " points";
            foreach (HookedPoint p in points) s += " " + p.before + "/" + p.after;
            return s;
        }
    }
}
