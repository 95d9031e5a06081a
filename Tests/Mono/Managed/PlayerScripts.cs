// Scripts the player suite runs through the player's own paths: a receiver of host messages and
// the static methods the runtime-initialize-on-load manager names.
using System;
using OstraEngine;

namespace PlayerScripts
{
    public class HostReceiver : DavaVurudirov
    {
        static string s_Trace = "";
        public static string Trace() { return s_Trace; }

        void OnHostMessage(string text) { s_Trace += text + ";"; }
    }

    public class OnLoad
    {
        static string s_Trace = "";
        public static string Trace() { return s_Trace; }
        public static void Record(string what) { s_Trace += what + ";"; }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void First() { Record("First"); }
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void Second() { Record("Second"); }
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void Throws() { Record("Throws"); throw new InvalidOperationException("on-load failure"); }
        [RuntimeInitializeOnLoadMethod]
        static void After() { Record("After"); }
        static void WithArgument(int value) { Record("WithArgument"); }
        void Instance() { Record("Instance"); }
    }

    public static class EngineSide
    {
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void Engine() { OnLoad.Record("Engine"); }
    }
}
