using System;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // Console text of the engine's own managed code.
    internal static class OstraLogWriter
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void WriteStringToOstraLog(string message);
    }

    // There is no global event queue: its address is always zero.
    public static class OstraEventQueueSystem
    {
        public static IntPtr GetGlobalEventQueue()
        {
            IntPtr queue;
            INTERNAL_CALL_GetGlobalEventQueue(out queue);
            return queue;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetGlobalEventQueue(out IntPtr value);
    }
}

namespace OstraEngine.Networking
{
    // The web-request classes exist for their names only: this runtime has no web-request
    // feature, so their objects never hold a native part and destroying one does nothing.
    public class UploadHandler : IDisposable
    {
        internal IntPtr m_Ptr;
        internal UploadHandler() {}
        ~UploadHandler() { InternalDestroy(); }
        public void Dispose() { InternalDestroy(); GC.SuppressFinalize(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
    }

    public class DownloadHandler : IDisposable
    {
        internal IntPtr m_Ptr;
        internal DownloadHandler() {}
        ~DownloadHandler() { InternalDestroy(); }
        public void Dispose() { InternalDestroy(); GC.SuppressFinalize(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
    }

    public sealed class OstraWebRequest : IDisposable
    {
        internal IntPtr m_Ptr;
        internal OstraWebRequest() {}
        ~OstraWebRequest() { InternalDestroy(); }
        public void Dispose() { InternalDestroy(); GC.SuppressFinalize(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
    }
}
