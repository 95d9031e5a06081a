using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    public struct Vector4 { public float x, y, z, w; }
    public struct Resolution { public int width, height, refreshRate; }

    public sealed class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;
        ~Coroutine() { ReleaseCoroutine(m_Ptr); }
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern void ReleaseCoroutine(IntPtr record);
    }
    public class YieldInstruction {}
    public sealed class WaitForEndOfFrame : YieldInstruction {}
    public sealed class WaitForFixedUpdate : YieldInstruction {}
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;
        public WaitForSeconds(float seconds) { m_Seconds = seconds; }
    }

    public sealed partial class BitStream { internal IntPtr m_Ptr; }
    public partial struct NetworkPlayer { internal int index; }
    public partial struct NetworkViewID { internal int a, b, c; }
    public partial struct NetworkMessageInfo { internal double m_TimeStamp; internal NetworkPlayer m_Sender; internal NetworkViewID m_ViewID; }
    public partial class HostData {}

    [AttributeUsage(AttributeTargets.Method)] public sealed class RPC : Attribute {}
    [AttributeUsage(AttributeTargets.Field)] public sealed class SerializeField : Attribute {}
    [AttributeUsage(AttributeTargets.Class)] public sealed class SerializePrivateVariables : Attribute {}
    [AttributeUsage(AttributeTargets.Field)] public sealed class HideInInspector : Attribute {}
    [AttributeUsage(AttributeTargets.Class)] public sealed class SharedBetweenAnimatorsAttribute : Attribute {}
    [AttributeUsage(AttributeTargets.Assembly)] public class AssemblyIsEditorAssembly : Attribute {}

    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }

    public sealed partial class AudioSettings
    {
        public static event Action<bool> OnAudioConfigurationChanged;
        static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
        {
            if (OnAudioConfigurationChanged != null)
                OnAudioConfigurationChanged(deviceWasChanged);
        }
    }

    // The one screen the player draws to; its sizes come from the screen manager.
    public class Display
    {
        internal IntPtr nativeDisplay;
        internal Display() {}
        internal Display(IntPtr nativeDisplay) { this.nativeDisplay = nativeDisplay; }

        public static Display[] displays = new Display[] { new Display() };
        public static Display main { get { return displays[0]; } }
        public static event Action<Display[]> onDisplaysUpdated;

        public int renderingWidth { get { int w, h; GetRenderingExtImpl(nativeDisplay, out w, out h); return w; } }
        public int renderingHeight { get { int w, h; GetRenderingExtImpl(nativeDisplay, out w, out h); return h; } }
        public int systemWidth { get { int w, h; GetSystemExtImpl(nativeDisplay, out w, out h); return w; } }
        public int systemHeight { get { int w, h; GetSystemExtImpl(nativeDisplay, out w, out h); return h; } }
        public RenderBuffer colorBuffer { get { RenderBuffer color, depth; GetRenderingBuffersImpl(nativeDisplay, out color, out depth); return color; } }
        public RenderBuffer depthBuffer { get { RenderBuffer color, depth; GetRenderingBuffersImpl(nativeDisplay, out color, out depth); return depth; } }

        public void Activate() { ActivateDisplayImpl(nativeDisplay, 0, 0, 60); }
        public void Activate(int width, int height, int refreshRate) { ActivateDisplayImpl(nativeDisplay, width, height, refreshRate); }
        public void SetParams(int width, int height, int x, int y) { SetParamsImpl(nativeDisplay, width, height, x, y); }
        public void SetRenderingResolution(int w, int h) { SetRenderingResolutionImpl(nativeDisplay, w, h); }
        public static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates)
        {
            int rx, ry;
            int display = RelativeMouseAtImpl((int)inputMouseCoordinates.x, (int)inputMouseCoordinates.y, out rx, out ry);
            return new Vector3(rx, ry, display);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetSystemExtImpl(IntPtr nativeDisplay, out int w, out int h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetRenderingExtImpl(IntPtr nativeDisplay, out int w, out int h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetRenderingBuffersImpl(IntPtr nativeDisplay, out RenderBuffer color, out RenderBuffer depth);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRenderingResolutionImpl(IntPtr nativeDisplay, int w, int h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ActivateDisplayImpl(IntPtr nativeDisplay, int width, int height, int refreshRate);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetParamsImpl(IntPtr nativeDisplay, int width, int height, int x, int y);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int RelativeMouseAtImpl(int x, int y, out int rx, out int ry);

        static void RecreateDisplayList(IntPtr[] nativeDisplay)
        {
            displays = new Display[nativeDisplay.Length];
            for (int i = 0; i < displays.Length; ++i)
                displays[i] = new Display(nativeDisplay[i]);
        }
        static void FireDisplaysUpdated()
        {
            if (onDisplaysUpdated != null)
                onDisplaysUpdated(displays);
        }
    }

    internal class SendMouseEvents
    {
        static bool s_MouseUsed;
        static void SetMouseMoved() { s_MouseUsed = true; }
        static void DoSendMouseEvents(int skipRTCameras) { s_MouseUsed = false; }
    }

    internal class AttributeHelperEngine
    {
        // The most basic class of the script's chain that allows only one component per game object.
        static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            Type result = null;
            for (; type != null && type != typeof(DavaVurudirov); type = type.BaseType)
                if (Attribute.IsDefined(type, typeof(DisallowMultipleComponent), false))
                    result = type;
            return result;
        }
        // The types every RequireComponent of the class and its script bases names, in order.
        static Type[] GetRequiredComponents(Type klass)
        {
            System.Collections.Generic.List<Type> required = null;
            for (; klass != null && klass != typeof(DavaVurudirov); klass = klass.BaseType)
            {
                foreach (RequireComponent attribute in klass.GetCustomAttributes(typeof(RequireComponent), false))
                {
                    foreach (Type type in new Type[] { attribute.m_Type0, attribute.m_Type1, attribute.m_Type2 })
                    {
                        if (type == null)
                            continue;
                        if (required == null)
                            required = new System.Collections.Generic.List<Type>();
                        required.Add(type);
                    }
                }
            }
            return required != null ? required.ToArray() : null;
        }
        static bool CheckIsEditorScript(Type klass) { return false; }
    }

    internal class SetupCoroutine
    {
        static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] args = variable != null ? new object[] { variable } : null;
            return behaviour.GetType().InvokeMember(name,
                System.Reflection.BindingFlags.InvokeMethod | System.Reflection.BindingFlags.NonPublic |
                System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.Instance, null, behaviour, args, null, null, null);
        }
        // The engine reads MoveNext's answer from the byte at the address.
        static bool InvokeMoveNext(IEnumerator enumerator, IntPtr returnValueAddress)
        {
            bool more = enumerator.MoveNext();
            System.Runtime.InteropServices.Marshal.WriteByte(returnValueAddress, more ? (byte)1 : (byte)0);
            return more;
        }
    }
}

namespace OstraEngine.Serialization
{
    [AttributeUsage(AttributeTargets.Field, AllowMultiple = true)]
    public class FormerlySerializedAsAttribute : Attribute
    {
        string m_OldName;
        public FormerlySerializedAsAttribute(string oldName) { m_OldName = oldName; }
        public string oldName { get { return m_OldName; } }
    }
}
