using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OstraEngine.Experimental.Director
{
    public enum PlayState { Paused = 0, Playing = 1 }

    public enum DirectorUpdateMode { DSPClock = 0, GameTime = 1, UnscaledGameTime = 2, Manual = 3 }

    // What the "PrepareFrame" and "ProcessFrame" callbacks receive; the engine writes it field by field.
    [StructLayout(LayoutKind.Explicit, Size = 32)]
    public struct FrameData
    {
        [FieldOffset(0)] internal int m_FrameID;
        [FieldOffset(8)] internal double m_Time;
        [FieldOffset(16)] internal double m_LastTime;
        [FieldOffset(24)] internal float m_TimeScale;

        public int frameId { get { return m_FrameID; } }
        public double time { get { return m_Time; } }
        public double lastTime { get { return m_LastTime; } }
        public double deltaTime { get { return m_Time - m_LastTime; } }
        public float timeScale { get { return m_TimeScale; } }
    }

    // A handle on a node of a playable graph: valid until the node is destroyed.
    public struct Playable
    {
        internal IntPtr m_Handle;
        internal int m_Version;

        public static Playable Null { get { return new Playable(); } }

        public bool IsValid() { return INTERNAL_CALL_IsValidInternal(ref this); }

        // A node backed by a new script object of the class (its constructor runs after the handle is set).
        public static T Create<T>() where T : ScriptPlayable { return (T)InternalCreate(typeof(T)); }

        public bool canChangeInputs { get { return INTERNAL_CALL_CanChangeInputsInternal(ref this); } }
        public bool canSetWeights { get { return INTERNAL_CALL_CanSetWeightsInternal(ref this); } }
        public bool canDestroy { get { return INTERNAL_CALL_CanDestroyInternal(ref this); } }
        public PlayState state
        {
            get { return INTERNAL_CALL_GetPlayStateInternal(ref this); }
            set { INTERNAL_CALL_SetPlayStateInternal(ref this, value); }
        }
        public double time
        {
            get { return INTERNAL_CALL_GetTimeInternal(ref this); }
            set { INTERNAL_CALL_SetTimeInternal(ref this, value); }
        }
        public double duration
        {
            get { return INTERNAL_CALL_GetDurationInternal(ref this); }
            set { INTERNAL_CALL_SetDurationInternal(ref this, value); }
        }
        public int inputCount { get { return INTERNAL_CALL_GetInputCountInternal(ref this); } }
        public int outputCount { get { return INTERNAL_CALL_GetOutputCountInternal(ref this); } }

        public Playable GetInput(int inputPort)
        {
            Playable input;
            INTERNAL_CALL_GetInputInternal(ref this, inputPort, out input);
            return input;
        }
        public Playable GetOutput(int outputPort)
        {
            Playable output;
            INTERNAL_CALL_GetOutputInternal(ref this, outputPort, out output);
            return output;
        }
        public void SetInputWeight(int inputIndex, float weight) { INTERNAL_CALL_SetInputWeightFromIndexInternal(ref this, inputIndex, weight); }
        public void SetInputWeight(Playable input, float weight) { INTERNAL_CALL_SetInputWeightInternal(ref this, ref input, weight); }
        public float GetInputWeight(int inputIndex) { return INTERNAL_CALL_GetInputWeightInternal(ref this, inputIndex); }
        public void Destroy() { Playables.InternalDestroy(ref this); }

        public static bool Connect(Playable source, Playable target, int sourceOutputPort = -1, int targetInputPort = -1)
        {
            return Playables.ConnectInternal(ref source, ref target, sourceOutputPort, targetInputPort);
        }
        public static void Disconnect(Playable target, int inputPort) { Playables.DisconnectInternal(ref target, inputPort); }

        public T CastTo<T>() where T : class { return (T)Playables.CastToInternal(typeof(T), m_Handle, m_Version); }
        public Type GetTypeOf() { return Playables.GetTypeOfInternal(m_Handle, m_Version); }

        public static bool operator ==(Playable x, Playable y) { return x.m_Handle == y.m_Handle && x.m_Version == y.m_Version; }
        public static bool operator !=(Playable x, Playable y) { return !(x == y); }
        public override bool Equals(object p) { return p is Playable && this == (Playable)p; }
        public override int GetHashCode() { return m_Handle.GetHashCode() ^ m_Version; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_IsValidInternal(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern object InternalCreate(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_CanChangeInputsInternal(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_CanSetWeightsInternal(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_CanDestroyInternal(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern PlayState INTERNAL_CALL_GetPlayStateInternal(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetPlayStateInternal(ref Playable playable, PlayState value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern double INTERNAL_CALL_GetTimeInternal(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTimeInternal(ref Playable playable, double value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern double INTERNAL_CALL_GetDurationInternal(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetDurationInternal(ref Playable playable, double value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetInputCountInternal(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetOutputCountInternal(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetInputInternal(ref Playable playable, int port, out Playable value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetOutputInternal(ref Playable playable, int port, out Playable value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetInputWeightFromIndexInternal(ref Playable playable, int index, float weight);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetInputWeightInternal(ref Playable playable, ref Playable input, float weight);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetInputWeightInternal(ref Playable playable, int index);
    }

    // The base of script playables. A subclass may declare any of "PrepareFrame(FrameData)",
    // "ProcessFrame(FrameData, object)", "OnSetTime(float)", "OnSetPlayState(PlayState)" and "OnDestroy()";
    // the director calls those it declares.
    public class ScriptPlayable
    {
        internal Playable handle;

        internal void SetHandle(int version, IntPtr node)
        {
            handle.m_Handle = node;
            handle.m_Version = version;
        }

        public Playable playable { get { return handle; } }
        public bool IsValid() { return handle.IsValid(); }
        public void Destroy() { handle.Destroy(); }
        public static implicit operator Playable(ScriptPlayable p) { return p != null ? p.handle : Playable.Null; }
    }

    // A native node that only mixes its inputs by weight.
    public struct GenericMixerPlayable
    {
        internal Playable handle;

        public static GenericMixerPlayable Create()
        {
            GenericMixerPlayable mixer = new GenericMixerPlayable();
            InternalCreate(out mixer.handle);
            return mixer;
        }
        public Playable playable { get { return handle; } }
        public void Destroy() { handle.Destroy(); }
        public static implicit operator Playable(GenericMixerPlayable p) { return p.handle; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalCreate(out Playable playable);
    }

    public static class Playables
    {
        internal static void InternalDestroy(ref Playable playable) { INTERNAL_CALL_InternalDestroy(ref playable); }
        internal static bool ConnectInternal(ref Playable source, ref Playable target, int sourceOutputPort, int targetInputPort)
        {
            return INTERNAL_CALL_ConnectInternal(ref source, ref target, sourceOutputPort, targetInputPort);
        }
        internal static void DisconnectInternal(ref Playable target, int inputPort) { INTERNAL_CALL_DisconnectInternal(ref target, inputPort); }
        // A node that goes with its output when it is disconnected from it.
        public static void SetPlayableDeleteOnDisconnect(Playable playable, bool value) { INTERNAL_CALL_SetPlayableDeleteOnDisconnect(ref playable, value); }

        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern object CastToInternal(Type castType, IntPtr handle, int version);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Type GetTypeOfInternal(IntPtr handle, int version);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InternalDestroy(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_ConnectInternal(ref Playable source, ref Playable target, int sourceOutputPort, int targetInputPort);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DisconnectInternal(ref Playable target, int inputPort);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetPlayableDeleteOnDisconnect(ref Playable playable, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void BeginIgnoreAllocationTracker();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void EndIgnoreAllocationTracker();
    }

    // The component that plays a graph. Abstract in the engine: concrete players derive from it.
    public class DirectorPlayer : Behaviour
    {
        public void Play(Playable playable) { INTERNAL_CALL_PlayStructInternal(this, ref playable); }
        public void Play(ScriptPlayable playable) { Play((Playable)playable); }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Stop();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTime(double time);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern double GetTime();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTimeUpdateMode(DirectorUpdateMode mode);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern DirectorUpdateMode GetTimeUpdateMode();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_PlayStructInternal(DirectorPlayer self, ref Playable playable);
    }
}
