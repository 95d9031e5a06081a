// The demo's VR check: its build settings enable no device, so the game runs without one.
using OstraEngine;
using OstraEngine.VR;

namespace Demo
{
    public static class DemoVR
    {
        public static void Report()
        {
            Debug.Log("DemoVR: supported " + string.Join(",", VRSettings.supportedDevices) + ", loaded '" +
                      VRSettings.loadedDeviceName + "', enabled " + VRSettings.enabled);
        }
    }
}
