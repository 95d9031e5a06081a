using System;

namespace Game.Plugins
{
    // A native import of the recording plug-in the player suite builds.
    public static class RecordingPluginCalls
    {
        [System.Runtime.InteropServices.DllImport("ostrarecordingplugin", EntryPoint = "RecordingPluginAdd")]
        static extern int PluginAdd(int a, int b);
        public static int Add(int a, int b) { return PluginAdd(a, b); }
    }
}
