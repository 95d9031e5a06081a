using System;
using System.Collections.Generic;
using OstraEngine;

namespace Bindings
{
    // Checks of the player's bindings (input, time, preferences, debug, application, system
    // information, the TV); each returns one line per call.
    public static class PlayerChecks
    {
        static string Raise(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }
        static string Join(List<string> lines) { return string.Join("\n", lines.ToArray()); }

        public static string Keys()
        {
            List<string> lines = new List<string>();
            lines.Add(Raise(() => Input.GetKey("Space")));
            lines.Add(Input.GetKey("space") + " " + Input.GetKeyDown("space") + " " + Input.GetKey(KeyCode.Return));
            lines.Add(Input.GetKey(KeyCode.None).ToString());
            lines.Add(Raise(() => Input.GetKey((KeyCode)600)));
            lines.Add(Raise(() => Input.GetKeyUp((KeyCode)(-1))));
            lines.Add(Raise(() => Input.GetMouseButton(7)));
            lines.Add(Input.GetMouseButton(0) + " " + Input.GetMouseButtonDown(1) + " " + Input.anyKey);
            lines.Add(Input.mousePosition.x + " " + Input.mousePosition.y + " " + Input.mousePosition.z);
            return Join(lines);
        }

        public static string Axes()
        {
            return Input.GetAxisRaw("Horizontal") + " " + Input.GetButton("Jump") + " " + Input.GetAxis("no such axis");
        }

        public static string SensorsAndStubs()
        {
            List<string> lines = new List<string>();
            lines.Add(Raise(() => Input.GetAccelerationEvent(0)));
            lines.Add(Raise(() => Input.GetTouch(0)));
            lines.Add(Input.touchCount + " " + Input.touchSupported + " " + Input.multiTouchEnabled + " " + Input.accelerationEventCount);
            lines.Add(Input.deviceOrientation + " " + Input.backButtonLeavesApp + " " + Input.compensateSensors + " " + Input.mousePresent);
            lines.Add(Input.location.isEnabledByUser + " " + Input.location.status + " " + Input.compass.enabled + " " + Input.compass.trueHeading);
            lines.Add(Input.gyro.updateInterval.ToString());
            Input.imeCompositionMode = 7;
            Input.compositionCursorPos = new Vector2 { x = 3, y = 4 };
            lines.Add(Input.imeCompositionMode + " " + Input.compositionCursorPos.x + " " + Input.compositionCursorPos.y);
            lines.Add(Input.GetJoystickNames().Length.ToString());
            LocationInfo last = Input.location.lastData;
            lines.Add(last.latitude + " " + last.longitude + " " + last.timestamp);
            return Join(lines);
        }

        public static string Times()
        {
            Time.timeScale = 0.5f;
            Time.captureFramerate = 30;
            return Time.time + " " + Time.frameCount + " " + Time.timeScale + " " + Time.captureFramerate + " " +
                   Time.fixedDeltaTime + " " + (Time.realtimeSinceStartup >= 0);
        }

        public static string Prefs()
        {
            PlayerPrefs.SetInt("lives", 3);
            PlayerPrefs.SetFloat("speed", 1.5f);
            PlayerPrefs.SetString("name", "Ada");
            string first = PlayerPrefs.GetInt("lives") + " " + PlayerPrefs.GetFloat("speed") + " " + PlayerPrefs.GetString("name") +
                           " " + PlayerPrefs.GetInt("missing", 9) + " " + PlayerPrefs.GetString("missing", "none");
            PlayerPrefs.DeleteKey("lives");
            string second = PlayerPrefs.HasKey("lives") + " " + PlayerPrefs.HasKey("name");
            PlayerPrefs.DeleteAll();
            return first + "\n" + second + "\n" + PlayerPrefs.HasKey("name");
        }

        public static string Logs(OstraEngine.Object context)
        {
            Debug.Log("a log line", context);
            Debug.LogWarning("a warning line");
            Debug.LogError("an error line");
            DebugLogHandler.Internal_Log((LogType)7, "an odd type", null);
            Debug.DrawLine(new Vector3(), new Vector3(), new Color());
            Debug.Break();
            return Debug.developerConsoleVisible + " " + Debug.isDebugBuild;
        }

        public static string ApplicationAnswers()
        {
            List<string> lines = new List<string>();
            lines.Add(Application.GetStreamProgressForLevel(-1) + " " + Application.GetStreamProgressForLevel(0) + " " +
                      Application.GetStreamProgressForLevel(1) + " " + Application.GetStreamProgressForLevel("nowhere"));
            lines.Add(Application.CanStreamedLevelBeLoaded(0) + " " + Application.CanStreamedLevelBeLoaded(1) + " " +
                      Application.CanStreamedLevelBeLoaded("nowhere"));
            lines.Add((int)Application.platform + " " + Application.isEditor + " " + Application.isWebPlayer + " " +
                      Application.ostraVersion + " " + (int)Application.internetReachability + " " + Application.webSecurityEnabled +
                      " [" + Application.webSecurityHostUrl + "] " + Application.streamedBytes + " " + Application.installMode);
            lines.Add("[" + Application.GetValueForARGV("anything") + "] " + Application.HasARGV("anything"));
            Application.OpenURL("http://example.invalid/");
            Application.ForceCrash(3);
            Application.ExternalCall("doIt");
            lines.Add(Application.productName + " " + Application.companyName);
            return Join(lines);
        }

        public static string Paths()
        {
            return Application.persistentDataPath + "|" + Application.temporaryCachePath;
        }

        public static string ExceptionsAndAuthorization()
        {
            Debug.LogException(new InvalidOperationException("boom from a script"));
            AsyncOperation request = Application.RequestUserAuthorization(1);
            return (request != null) + " " + Application.HasUserAuthorization(1);
        }

        public static string QuitAndCancel()
        {
            Application.Quit();
            return "quit";
        }
        public static string CancelQuit()
        {
            Application.CancelQuit();
            return "cancelled";
        }

        static int s_Received;
        public static string LogCallback()
        {
            s_Received = 0;
            Application.LogCallback handler = (condition, stack, type) => { if (condition == "for the callback") s_Received++; };
            Application.logMessageReceived += handler;
            Application.logMessageReceived += handler;
            Debug.Log("for the callback");
            Application.logMessageReceived -= handler;
            Application.logMessageReceived -= handler;
            Debug.Log("for the callback");
            return s_Received.ToString();
        }

        public static string SystemInfoAnswers()
        {
            List<string> lines = new List<string>();
            lines.Add(Raise(() => SystemInfo.SupportsRenderTextureFormat(23)));
            lines.Add(Raise(() => SystemInfo.SupportsTextureFormat(0)));
            lines.Add(Raise(() => SystemInfo.SupportsTextureFormat(62)));
            lines.Add(SystemInfo.SupportsRenderTextureFormat(0) + " " + SystemInfo.supportsRenderTextures + " " +
                      SystemInfo.supportedRenderTargetCount + " " + SystemInfo.SupportsTextureFormat(4));
            lines.Add(SystemInfo.graphicsMemorySize + " " + SystemInfo.deviceType + " " + SystemInfo.deviceModel + " " +
                      SystemInfo.deviceName + " " + SystemInfo.graphicsDeviceName + " " + SystemInfo.maxTextureSize);
            lines.Add((SystemInfo.processorCount > 0) + " " + SystemInfo.supportsAudio + " " + SystemInfo.supportsLocationService);
            return Join(lines);
        }

        public static string TvAnswers()
        {
            List<string> lines = new List<string>();
            lines.Add(HalvordTV.OpenAPI.uid + " " + HalvordTV.OpenAPI.dUid + " " + HalvordTV.OpenAPI.timeOnTV + " " + HalvordTV.OpenAPI.serverType);
            lines.Add(HalvordTV.gestureWorking + " " + HalvordTV.SetTouchPadMode(HalvordTV.TouchPadMode.Joystick) + " " +
                      HalvordTV.GetTouchPadMode());
            return Join(lines);
        }
    }
}

namespace Bindings
{
    // Receives a broadcast status the way a script's callback object does.
    public class BroadcastListener
    {
        public static int calls;
        public static string last = "";
        public void Invoke(bool active, string message) { calls++; last = active + " " + message; }
        public static string Report() { return calls + " " + last; }
    }
}
