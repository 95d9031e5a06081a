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
