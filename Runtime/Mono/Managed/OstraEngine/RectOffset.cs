using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OstraEngine
{
    // Offsets of a rectangle's four edges; owns a native record through its first field.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class RectOffset
    {
        internal IntPtr m_Ptr;
        // A style's offsets share the style's record, kept alive by this reference.
        readonly object m_SourceStyle;

        public RectOffset() { Init(); }
        internal RectOffset(object sourceStyle, IntPtr source) { m_SourceStyle = sourceStyle; m_Ptr = source; }
        public RectOffset(int left, int right, int top, int bottom)
        {
            Init();
            this.left = left; this.right = right; this.top = top; this.bottom = bottom;
        }
        ~RectOffset() { if (m_SourceStyle == null) Cleanup(); }

        public override string ToString()
        {
            return String.Format("RectOffset (l:{0} r:{1} t:{2} b:{3})", left, right, top, bottom);
        }

        public Rect Add(Rect rect) { Rect value; INTERNAL_CALL_Add(this, ref rect, out value); return value; }
        public Rect Remove(Rect rect) { Rect value; INTERNAL_CALL_Remove(this, ref rect, out value); return value; }

        public extern int left { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int right { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int top { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int bottom { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int horizontal { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int vertical { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Add(RectOffset self, ref Rect rect, out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Remove(RectOffset self, ref Rect rect, out Rect value);
    }
}
