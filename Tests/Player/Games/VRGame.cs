using OstraEngine;
using OstraEngine.VR;

// Plays in the demo's level with a VR device: DemoMover takes the root's script slot, leaves only
// "Demo Camera" rendering (the region cameras off), reads and sets the device's settings, loads the
// same device again in its 15th update and none in its 25th, and logs what the calls answer.
public class DemoMover : DavaVurudirov
{
    int updates;

    void Start()
    {
        foreach (Camera camera in Camera.allCameras)
            if (camera.name != "Demo Camera")
                camera.enabled = false;
        Debug.Log("VRGame: only the main camera renders");
        Debug.Log("VRGame: loaded '" + VRSettings.loadedDeviceName + "', enabled " + VRSettings.enabled + ", supported " +
                  string.Join(",", VRSettings.supportedDevices) + ", model '" + VRDevice.model + "'");
    }

    static string Format(Quaternion q)
    {
        return "(" + q.x + ", " + q.y + ", " + q.z + ", " + q.w + ")";
    }

    void Update()
    {
        ++updates;
        if (updates == 10)
        {
            Debug.Log("VRGame: 10 updates");
            VRSettings.renderScale = 0.5f;
            Debug.Log("VRGame: render scale " + VRSettings.renderScale + ", eyes " + VRSettings.eyeTextureWidth + "x" +
                      VRSettings.eyeTextureHeight);
            VRSettings.renderScale = 1.0f;
            Debug.Log("VRGame: render scale back " + VRSettings.renderScale);
            Vector3 right = InputTracking.GetLocalPosition(VRNode.RightEye);
            Debug.Log("VRGame: right eye at " + right.x + ", centre " + Format(InputTracking.GetLocalRotation(VRNode.CenterEye)));
        }
        if (updates == 11)
            Debug.Log("VRGame: eyes after the change " + VRSettings.eyeTextureWidth + "x" + VRSettings.eyeTextureHeight);
        if (updates == 15)
            VRSettings.LoadDeviceByName(new string[] { "TestHMD" });
        if (updates == 25)
            VRSettings.LoadDeviceByName(new string[] { "None" });
        if (updates == 26)
            Debug.Log("VRGame: after None loaded '" + VRSettings.loadedDeviceName + "', present " + VRDevice.isPresent +
                      ", rotation " + Format(InputTracking.GetLocalRotation(VRNode.Head)));
    }
}
