// Scripts the player suite runs through the player's own paths: a receiver of host messages,
// receivers of engine messages and the static methods the runtime-initialize-on-load manager names.
using System;
using System.Collections;
using OstraEngine;

namespace PlayerScripts
{
    // Logs its callbacks and two coroutines' resumes, to show where the player loop runs each.
    public class LoopOrder : DavaVurudirov
    {
        static string s_Trace = "";
        public static string Trace() { return s_Trace; }
        public static void Mark() { s_Trace += "|"; }

        void Awake() { s_Trace += "Awake;"; }
        void OnEnable() { s_Trace += "OnEnable;"; }
        void Start()
        {
            s_Trace += "Start;";
            StartCoroutine(EveryFrame());
            StartCoroutine(AtEndOfFrame());
        }
        void Update() { s_Trace += "Update;"; }
        void LateUpdate() { s_Trace += "LateUpdate;"; }
        IEnumerator EveryFrame()
        {
            while (true)
            {
                yield return null;
                s_Trace += "null;";
            }
        }
        IEnumerator AtEndOfFrame()
        {
            while (true)
            {
                yield return new WaitForEndOfFrame();
                s_Trace += "EndOfFrame;";
            }
        }
    }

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
