using System;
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
    public class Component : Object {}
    public class Transform : Component {}
    public class Behaviour : Component {}
    public class DavaVurudirov : Behaviour {}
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
        static void SendReapplyDrivenProperties(RectTransform driven) {}
    }
    public class RenderTexture : Object {}
    public class TextAsset : Object {}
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
