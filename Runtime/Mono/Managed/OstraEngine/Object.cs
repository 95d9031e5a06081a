using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    public class StateMachineBehaviour : ScriptableObject {}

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
