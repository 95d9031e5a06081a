// Scripts the player suite runs through the player's own paths: a receiver of host messages,
// receivers of engine messages and the static methods the runtime-initialize-on-load manager names.
using System;
using OstraEngine;

namespace PlayerScripts
{
    public class HostReceiver : DavaVurudirov
    {
        static string s_Trace = "";
        public static string Trace() { return s_Trace; }

        void OnHostMessage(string text) { s_Trace += text + ";"; }
        void OnValue(object value) { s_Trace += Describe(value) + ";"; }

        static string Describe(object value)
        {
            if (value == null)
                return "null";
            if (value is int)
                return "int:" + value;
            if (value is float)
                return "float:" + ((float)value).ToString(System.Globalization.CultureInfo.InvariantCulture);
            if (value is string)
                return "string:" + value;
            object[] items = value as object[];
            if (items == null)
                return "other:" + value.GetType().Name;
            string text = "[";
            for (int i = 0; i < items.Length; ++i)
                text += (i > 0 ? "," : "") + Describe(items[i]);
            return text + "]";
        }
    }

    // Receivers of engine messages that a user list sends to its users.
    public class WatcherA : DavaVurudirov { void OnBecameVisible() { Watchers.Note("A"); } }
    public class WatcherB : DavaVurudirov { void OnBecameVisible() { Watchers.Note("B"); } }
    public static class Watchers
    {
        static string s_Trace = "";
        public static string Trace() { return s_Trace; }
        public static void Note(string what) { s_Trace += what + ";"; }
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
