using System;
using System.Threading;
using OstraEngine;

namespace Game.Startup
{
    public static class RuntimeChecks
    {
        // The command line the runtime was given: each argument in brackets, then the count.
        public static string CommandLine()
        {
            string[] arguments = Environment.GetCommandLineArgs();
            string text = "";
            foreach (string argument in arguments)
                text += "[" + argument + "]";
            return text + " " + arguments.Length;
        }

        // An exception nothing catches on a thread of the script's own: the thread ends, the
        // caller goes on.
        public static string ThrowOnWorkerThread()
        {
            Thread worker = new Thread(() => { throw new InvalidOperationException("worker failed"); });
            worker.Start();
            worker.Join();
            return "joined";
        }
    }

    // A script component that tells when it leaves the update managers.
    public class ReloadProbe : DavaVurudirov
    {
        void OnDisable() { Debug.Log("ReloadProbe.OnDisable"); }
    }
}
