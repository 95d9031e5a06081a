using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    public static class Debug
    {
        public static void Log(object message) { Internal_Log(0, message != null ? message.ToString() : "Null", null); }
        public static void Log(object message, Object context)
        {
            Internal_Log(0, message != null ? message.ToString() : "Null", context);
        }
        public static void LogWarning(object message) { Internal_Log(1, message != null ? message.ToString() : "Null", null); }
        public static void LogError(object message) { Internal_Log(2, message != null ? message.ToString() : "Null", null); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Log(int kind, string message, Object context);
    }
    public class StateMachineBehaviour : ScriptableObject {}
    public class Camera : Behaviour
    {
        static void FireOnPreCull(Camera camera) {}
        static void FireOnPreRender(Camera camera) {}
        static void FireOnPostRender(Camera camera) {}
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
