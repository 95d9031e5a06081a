using System;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // The round trip to a host, measured in the background with the system's ping command. Its
    // first field holds the native record, of which the object owns one reference.
    public sealed class Ping
    {
        internal IntPtr m_Ptr;

        // The address is an IP address or a host name; anything else ends at once, unmeasured.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Ping(string address);
        ~Ping() { DestroyPing(); }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DestroyPing();
        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Whole milliseconds; -1 until known and when the ping failed.
        public extern int time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string ip { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
