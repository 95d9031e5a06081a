// Managed graphs for the liveness walk: engine objects held by static fields directly, in arrays,
// in structs, at the end of a chain, in a generic list, and by an instance that is walked as a root.
using System.Collections.Generic;
using OstraEngine;

namespace Game.LivenessWalk
{
    public struct Pair
    {
        public Object first;
        public int number;
        public Object second;
    }

    public class Node
    {
        public Node next;
        public Object payload;
    }

    public static class Holder
    {
        static Object s_Single;
        static object[] s_Bag;
        static Pair s_Pair;
        static Node s_Chain;
        static List<Object> s_List;
        static Pair[] s_Pairs;
        static Object[] s_Many;
        const string kConstant = "not a field with storage";

        public static void Hold(Object single, Object inBag, Object pairFirst, Object pairSecond, Object chained,
                                Object listed, Object inPairArray)
        {
            s_Single = single;
            s_Bag = new object[] { 1, "text", inBag, null };
            s_Pair = new Pair { first = pairFirst, number = 7, second = pairSecond };
            s_Chain = new Node { next = new Node { next = new Node { payload = chained } } };
            // A cycle ends the walk all the same.
            s_Chain.next.next.next = s_Chain;
            s_List = new List<Object> { listed };
            s_Pairs = new Pair[] { new Pair(), new Pair { second = inPairArray } };
        }

        public static void HoldMany(Object[] many) { s_Many = many; }

        // A struct both stored in place (a static) and boxed: the walk reads each at its own offsets.
        static object s_BoxedPair;
        public static void HoldBoxed(Object inStaticPair, Object inBoxedPair)
        {
            s_Pair = new Pair { second = inStaticPair };
            s_BoxedPair = new Pair { number = 3, second = inBoxedPair };
        }

        // Allocates and links managed objects, as another thread's script code would meanwhile.
        static Node s_Churn;
        public static int Churn(int count)
        {
            for (int i = 0; i < count; ++i)
                s_Churn = new Node { next = (i % 64) == 0 ? null : s_Churn };
            return count;
        }

        public static void Release()
        {
            s_Single = null;
            s_Bag = null;
            s_Pair = new Pair();
            s_Chain = null;
            s_List = null;
            s_Pairs = null;
            s_Many = null;
            s_BoxedPair = null;
        }
    }

    // Keeps an engine object in a field that is not stored: only its managed object holds it.
    public class Carrier : DavaVurudirov
    {
        [System.NonSerialized] public Object carried;
        public static void Give(Carrier carrier, Object carried) { carrier.carried = carried; }
    }

    public class Keeper
    {
        public Object kept;
        public Pair pair;
        public static Keeper Make(Object kept, Object inPair) { return new Keeper { kept = kept, pair = new Pair { second = inPair } }; }
    }
}
