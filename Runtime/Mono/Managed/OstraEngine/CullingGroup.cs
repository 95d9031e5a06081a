using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OstraEngine
{
    // A sphere of a culling group: the same 16 bytes the engine reads (centre, then radius).
    [StructLayout(LayoutKind.Sequential)]
    public struct BoundingSphere
    {
        public Vector3 position;
        public float radius;

        public BoundingSphere(Vector3 pos, float rad) { position = pos; radius = rad; }
        public BoundingSphere(Vector4 packedSphere)
        {
            position = new Vector3(packedSphere.x, packedSphere.y, packedSphere.z);
            radius = packedSphere.w;
        }
    }

    // One sphere's change: bit 7 of a state is the visibility, bits 0-6 the distance band.
    [StructLayout(LayoutKind.Sequential)]
    public struct CullingGroupEvent
    {
        const byte kIsVisibleMask = 1 << 7;
        const byte kDistanceMask = (1 << 7) - 1;

        int m_Index;
        byte m_PrevState;
        byte m_ThisState;

        internal CullingGroupEvent(int index, byte prevState, byte thisState)
        {
            m_Index = index;
            m_PrevState = prevState;
            m_ThisState = thisState;
        }

        public int index { get { return m_Index; } }
        public bool isVisible { get { return (m_ThisState & kIsVisibleMask) != 0; } }
        public bool wasVisible { get { return (m_PrevState & kIsVisibleMask) != 0; } }
        public bool hasBecomeVisible { get { return isVisible && !wasVisible; } }
        public bool hasBecomeInvisible { get { return !isVisible && wasVisible; } }
        public int currentDistance { get { return m_ThisState & kDistanceMask; } }
        public int previousDistance { get { return m_PrevState & kDistanceMask; } }
    }

    // Spheres whose visibility from one camera and distance band from a reference point the engine
    // works out during that camera's culling; changes come back through onStateChanged. The native
    // group holds this object alive until Dispose, which must be called on the main thread. The
    // engine reads the native group from the object's first field, and the runtime places reference
    // fields first: the only instance field is the pointer, the listeners live in a table by group.
    public sealed class CullingGroup : IDisposable
    {
        internal IntPtr m_Ptr;
        static readonly Dictionary<IntPtr, StateChanged> s_Listeners = new Dictionary<IntPtr, StateChanged>();

        public delegate void StateChanged(CullingGroupEvent sphere);

        public CullingGroup() { Init(); }
        ~CullingGroup()
        {
            if (m_Ptr == IntPtr.Zero)
                return;
            Forget(m_Ptr);
            FinalizerFailure();
        }

        public void Dispose()
        {
            Forget(m_Ptr);
            Dispose(this);
            GC.SuppressFinalize(this);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Dispose(CullingGroup self);

        static void Forget(IntPtr group)
        {
            lock (s_Listeners)
                s_Listeners.Remove(group);
        }

        public StateChanged onStateChanged
        {
            get
            {
                StateChanged listener = null;
                lock (s_Listeners)
                    s_Listeners.TryGetValue(m_Ptr, out listener);
                return listener;
            }
            set
            {
                if (m_Ptr == IntPtr.Zero)
                    throw new NullReferenceException("The culling group has been disposed.");
                lock (s_Listeners)
                {
                    if (value == null)
                        s_Listeners.Remove(m_Ptr);
                    else
                        s_Listeners[m_Ptr] = value;
                }
            }
        }
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Camera targetCamera { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetBoundingSpheres(BoundingSphere[] array);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetBoundingSphereCount(int count);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void EraseSwapBack(int index);

        public int QueryIndices(bool visible, int[] result, int firstIndex) { return QueryIndices(visible, 0, 1 << 1, result, firstIndex); }
        public int QueryIndices(int distanceIndex, int[] result, int firstIndex) { return QueryIndices(false, distanceIndex, 1 << 0, result, firstIndex); }
        public int QueryIndices(bool visible, int distanceIndex, int[] result, int firstIndex) { return QueryIndices(visible, distanceIndex, 0, result, firstIndex); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern int QueryIndices(bool visible, int distanceIndex, int options, int[] result, int firstIndex);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsVisible(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetDistance(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetBoundingDistances(float[] distances);

        public void SetDistanceReferencePoint(Vector3 point) { INTERNAL_CALL_SetDistanceReferencePoint(this, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetDistanceReferencePoint(CullingGroup self, ref Vector3 point);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetDistanceReferencePoint(Transform transform);

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void FinalizerFailure();

        // Called by the engine after a camera's culling with the group's events as raw 8-byte records.
        static void SendEvents(CullingGroup group, IntPtr eventsPtr, int count)
        {
            if (group == null || eventsPtr == IntPtr.Zero)
                return;
            StateChanged listener = group.onStateChanged;
            if (listener == null)
                return;
            for (int i = 0; i < count; ++i)
            {
                IntPtr record = new IntPtr(eventsPtr.ToInt64() + 8L * i);
                listener(new CullingGroupEvent(Marshal.ReadInt32(record), Marshal.ReadByte(record, 4),
                                                             Marshal.ReadByte(record, 5)));
            }
        }
    }
}
