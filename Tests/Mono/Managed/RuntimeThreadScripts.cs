using System.Threading;

namespace Game.RuntimeThreads
{
    // Objects whose finalizers run on the runtime's finalizer thread: one kind throws, the other counts.
    public class ThrowsWhenFinalized
    {
        ~ThrowsWhenFinalized() { throw new System.InvalidOperationException("thrown by a finalizer"); }
        public static void Make(int count)
        {
            for (int i = 0; i < count; ++i)
                new ThrowsWhenFinalized();
        }
    }

    public class CountsWhenFinalized
    {
        static int s_Finalized;
        ~CountsWhenFinalized() { Interlocked.Increment(ref s_Finalized); }
        public static void Make(int count)
        {
            for (int i = 0; i < count; ++i)
                new CountsWhenFinalized();
        }
        public static int Finalized() { return Thread.VolatileRead(ref s_Finalized); }
    }

    // A class whose first instance field comes after a static one and has a name of its own.
    public class FirstFieldLayout
    {
        public static int s_Before;
        public System.IntPtr address;
        public int later;
    }

    // An address field declared first with a reference beside it: the runtime lays the reference
    // out first. The derived class adds a reference of its own after the base's fields.
    public class AddressBesideReference
    {
        internal System.IntPtr m_Ptr;
        internal object m_Other;
    }

    public class DerivedFromAddressBesideReference : AddressBesideReference
    {
        internal string m_Name;
    }

    public class NoInstanceField
    {
        public static int s_Only;
        public const int kConstant = 3;
    }
}
