using System;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // An engine operation that runs in the background; the managed object holds one reference.
    public class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr;
        ~AsyncOperation() { InternalDestroy(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float progress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int priority { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool allowSceneActivation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
    public class AssetBundleCreateRequest : AsyncOperation {}
    public class AssetBundleRequest : AsyncOperation {}
    public class ResourceRequest : AsyncOperation
    {
        internal string m_Path;
        internal Type m_Type;
    }

    public class TextAsset : Object
    {
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public override string ToString() { return text; }
    }
}
