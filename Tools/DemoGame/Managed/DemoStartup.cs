// The demo game's own scripts ("Assembly-CSharp.dll"): methods the runtime-initialize-on-load
// manager of its "globalgamemanagers" names, run around the first scene's wake-up.
using OstraEngine;

namespace Demo
{
    public static class DemoStartup
    {
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void BeforeFirstScene() { Debug.Log("Demo: before the first scene's objects wake"); }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.AfterSceneLoad)]
        static void AfterFirstScene()
        {
            Debug.Log("Demo: after the first scene's objects woke");
            DemoVR.Report();
        }
    }
}
