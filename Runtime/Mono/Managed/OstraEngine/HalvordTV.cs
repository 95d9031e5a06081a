using System;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // The TV's own script API: the remote's modes, the system language and the host service.
    public sealed class HalvordTV
    {
        public enum TouchPadMode { Off = 0, Joystick = 1, Cursor = 2 }
        public enum GestureMode { Off = 0, TouchTracking = 1, Gestures = 2 }
        public enum GamePadMode { Off = 0, Cursor = 1 }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern TouchPadMode GetTouchPadMode();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool SetTouchPadMode(TouchPadMode mode);
        public static extern GestureMode gestureMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool airMouseConnected { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool gestureWorking { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern GamePadMode gamePadMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetSystemLanguage(int language);

        public sealed class OpenAPI
        {
            public static extern int serverType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
            public static extern string timeOnTV { [MethodImpl(MethodImplOptions.InternalCall)] get; }
            public static extern string uid { [MethodImpl(MethodImplOptions.InternalCall)] get; }
            public static extern string dUid { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        }
    }
}
