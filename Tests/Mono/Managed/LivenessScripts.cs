using System;
using System.Collections;
using System.Collections.Generic;
using OstraEngine;

// Scripts that keep engine objects only where serialization never looks.
namespace Game.Liveness
{
    public struct Slot { public int n; public OstraEngine.Object held; }

    class Node { public Node next; public object payload; }

    public class Holder : DavaVurudirov
    {
        [NonSerialized] public TextAsset byField;
        private List<Slot> slots = new List<Slot>();
        private Node chain;
        public static TextAsset byStatic;
        static Dictionary<string, object> s_Cache = new Dictionary<string, object>();

        public void HoldInField(TextAsset asset) { byField = asset; }
        public void HoldInStruct(TextAsset asset) { slots.Add(new Slot { n = 1, held = asset }); }
        public void HoldInChain(TextAsset asset)
        {
            // A cycle on the way: the walk visits each object once.
            chain = new Node { next = new Node { payload = new object[] { 1, "x", asset } } };
            chain.next.next = chain;
        }
        public static void HoldInStatic(TextAsset asset) { byStatic = asset; }
        public static void HoldInStaticCache(TextAsset asset) { s_Cache["asset"] = asset; }
        public void HoldInCoroutine(TextAsset asset) { StartCoroutine(Keep(asset)); }
        IEnumerator Keep(TextAsset asset)
        {
            yield return null;
            Debug.Log("kept " + (asset != null));
        }
        public void ReleaseAll()
        {
            byField = null; slots.Clear(); chain = null; byStatic = null; s_Cache.Clear(); StopAllCoroutines();
        }
    }

    public class UnloadNotice : ScriptableObject
    {
        void OnDisable() { Debug.Log("UnloadNotice.OnDisable"); }
    }
}
