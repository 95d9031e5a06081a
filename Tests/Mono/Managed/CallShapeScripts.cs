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
}
