using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // Every engine object's managed wrapper; the first field holds the native object's address.
    public class Object
    {
        internal IntPtr m_CachedPtr;
        public override int GetHashCode() { return m_CachedPtr.GetHashCode(); }
        public override bool Equals(object other) { return base.Equals(other); }
    }

    public sealed class GameObject : Object {}

    public class Component : Object
    {
        public extern GameObject gameObject { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Transform transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public bool SendMessage(string methodName) { return Internal_SendMessage(methodName, null); }
        public bool SendMessage(string methodName, object value) { return Internal_SendMessage(methodName, value); }
        public bool SendMessageUpwards(string methodName, object value = null)
        {
            return Internal_SendMessageUpwards(methodName, value);
        }
        public bool BroadcastMessage(string methodName, object value = null)
        {
            return Internal_BroadcastMessage(methodName, value);
        }

        public Component GetComponent(Type type) { return (Component)Internal_GetComponents(type, false, true, true, 0, true, null); }
        public T GetComponent<T>() { return (T)Internal_GetComponents(typeof(T), false, true, true, 0, true, null); }
        public Component GetComponentInChildren(Type type, bool includeInactive = false)
        {
            return (Component)Internal_GetComponents(type, true, true, includeInactive, 0, true, null);
        }
        public T GetComponentInChildren<T>(bool includeInactive = false)
        {
            return (T)Internal_GetComponents(typeof(T), true, true, includeInactive, 0, true, null);
        }
        public T GetComponentInParent<T>() { return (T)Internal_GetComponents(typeof(T), true, true, false, 1, true, null); }
        public Component[] GetComponents(Type type)
        {
            return (Component[])Internal_GetComponents(type, false, false, true, 0, false, null);
        }
        public T[] GetComponents<T>() { return (T[])Internal_GetComponents(typeof(T), false, false, true, 0, true, null); }
        public void GetComponents<T>(System.Collections.Generic.List<T> results)
        {
            Internal_GetComponents(typeof(T), false, false, true, 0, true, results);
        }
        public T[] GetComponentsInChildren<T>(bool includeInactive = false)
        {
            return (T[])Internal_GetComponents(typeof(T), true, false, includeInactive, 0, true, null);
        }
        public T[] GetComponentsInParent<T>(bool includeInactive = false)
        {
            return (T[])Internal_GetComponents(typeof(T), true, false, includeInactive, 1, true, null);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern object Internal_GetComponents(Type type, bool recursive, bool firstOnly, bool includeInactive,
                                             int direction, bool typedArray, object resultList);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_SendMessage(string methodName, object value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_SendMessageUpwards(string methodName, object value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_BroadcastMessage(string methodName, object value);
    }

    public class Transform : Component
    {
        public Vector3 localPosition
        {
            get { Vector3 value; INTERNAL_get_localPosition(out value); return value; }
            set { INTERNAL_set_localPosition(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_localPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_localPosition(ref Vector3 value);
    }

    public class Behaviour : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    public class DavaVurudirov : Behaviour
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Invoke(string methodName, float time);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InvokeRepeating(string methodName, float time, float repeatRate);
        public void CancelInvoke() { Internal_CancelInvokeAll(); }
        public void CancelInvoke(string methodName) { Internal_CancelInvoke(methodName); }
        public bool IsInvoking() { return Internal_IsInvokingAll(); }
        public bool IsInvoking(string methodName) { return Internal_IsInvoking(methodName); }

        public Coroutine StartCoroutine(IEnumerator routine) { return StartCoroutine_Auto(routine); }
        public Coroutine StartCoroutine(string methodName) { return StartCoroutine(methodName, null); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Coroutine StartCoroutine(string methodName, object value);
        public void StopCoroutine(string methodName) { Internal_StopCoroutineByName(methodName); }
        public void StopCoroutine(IEnumerator routine) { Internal_StopCoroutineByEnumerator(routine); }
        public void StopCoroutine(Coroutine routine) { Internal_StopCoroutineByRecord(routine); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAllCoroutines();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_CancelInvokeAll();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_CancelInvoke(string methodName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_IsInvokingAll();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_IsInvoking(string methodName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Coroutine StartCoroutine_Auto(IEnumerator routine);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_StopCoroutineByName(string methodName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_StopCoroutineByEnumerator(IEnumerator routine);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_StopCoroutineByRecord(Coroutine routine);
    }

    public class ScriptableObject : Object {}
    public class StateMachineBehaviour : ScriptableObject {}
    public class Camera : Behaviour
    {
        static void FireOnPreCull(Camera camera) {}
        static void FireOnPreRender(Camera camera) {}
        static void FireOnPostRender(Camera camera) {}
    }
    public class RectTransform : Component
    {
        public delegate void ReapplyDrivenProperties(RectTransform driven);
        public static event ReapplyDrivenProperties reapplyDrivenProperties;
        // Called by the engine when a rect transform wakes or is deactivated.
        static void SendReapplyDrivenProperties(RectTransform driven)
        {
            if (reapplyDrivenProperties != null)
                reapplyDrivenProperties(driven);
        }
    }
    public class RenderTexture : Object {}
    public class Collision {}
    public class Collision2D {}

    public class OstraException : Exception
    {
        public OstraException() {}
        public OstraException(string message) : base(message) {}
    }

    // What the runtime tells scripts about its host.
    public static class OstraRuntime
    {
        public static extern string embeddingHostName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool socketSecurityEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // Run once after the engine assembly is loaded.
    public static class ClassLibraryInitializer
    {
        static void Init() { System.IO.OstraLogWriter.Init(); }
    }
}

namespace System.IO
{
    // Sends the console output of scripts to the engine's log.
    internal class OstraLogWriter : TextWriter
    {
        public override System.Text.Encoding Encoding { get { return System.Text.Encoding.UTF8; } }
        public override void Write(char value) { WriteStringToOstraLog(value.ToString()); }
        public override void Write(string value) { WriteStringToOstraLog(value); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToOstraLog(string message);

        public static void Init() { Console.SetOut(new OstraLogWriter()); }
    }
}
