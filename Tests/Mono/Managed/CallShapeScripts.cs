using System.Runtime.CompilerServices;
using OstraEngine;

namespace Game.Calls
{
    // Calls of one shape across the boundary, for measuring: an engine internal call beside an
    // internal call that does nothing, and an empty method for the engine to call.
    public static class CallShapes
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool EmptyInternal(int value);

        public static int CallEngineInternal(int count)
        {
            int hits = 0;
            for (int i = 0; i < count; ++i)
                if (Mathf.IsPowerOfTwo(i))
                    ++hits;
            return hits;
        }
        public static int CallEmptyInternal(int count)
        {
            int hits = 0;
            for (int i = 0; i < count; ++i)
                if (EmptyInternal(i))
                    ++hits;
            return hits;
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void Nothing() {}
    }

    // Receives engine objects from the engine, and fails on request.
    public static class Receiver
    {
        public static string lastType = "";
        public static void Take(Object received)
        {
            if (received == null)
                throw new System.ArgumentNullException("received");
            lastType = received.GetType().Name;
        }
    }

    public struct Pair { public int a; public int b; }
    public static class MixedArguments
    {
        public static long Mixed(System.IntPtr p, System.DayOfWeek day, Pair pair)
        {
            return (long)p + (int)day * 1000 + pair.a * 10 + pair.b;
        }
    }

    public class ThrowingConstructor
    {
        public int before = 1;
        public ThrowingConstructor() { throw new System.InvalidOperationException("refused in the constructor"); }
    }
}
