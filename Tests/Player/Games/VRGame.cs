using OstraEngine;
using OstraEngine.VR;

// Plays in the demo's level with a VR device: DemoMover takes the root's script slot, leaves only
// "Demo Camera" rendering (the region cameras off) and a red cube in front of it, reads and sets the
// device's settings, loads the same device again in its 15th update, none in its 25th and lists
// naming nothing in its 27th, and logs what the calls answer.
public class DemoMover : DavaVurudirov
{
    int updates;

    // Before the device first tracks the camera: a camera at (0, 1, -6) looking along +z over a blue
    // clear, and of the level's renderers only "Demo Cube", red, at (-1, 1, 0).
    void Awake()
    {
        GameObject holder = GameObject.Find("Demo Camera");
        holder.transform.position = new Vector3(0, 1, -6);
        holder.transform.rotation = Quaternion.identity;
        Camera main = holder.GetComponent<Camera>();
        main.clearFlags = CameraClearFlags.SolidColor;
        main.backgroundColor = new Color(0, 0, 1, 1);
        foreach (Renderer renderer in Object.FindObjectsOfType<Renderer>())
            if (renderer.gameObject.name != "Demo Cube")
                renderer.enabled = false;
        GameObject cube = GameObject.Find("Demo Cube");
        cube.transform.position = new Vector3(-1, 1, 0);
        cube.transform.rotation = Quaternion.identity;
        cube.transform.localScale = Vector3.one;
        cube.GetComponent<Renderer>().sharedMaterial.color = new Color(1, 0, 0, 1);
    }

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
        if (updates == 27)
        {
            // Lists that name nothing load nothing.
            VRSettings.LoadDeviceByName((string[])null);
            VRSettings.LoadDeviceByName(new string[0]);
            VRSettings.LoadDeviceByName(new string[] { null, "" });
        }
        if (updates == 28)
            Debug.Log("VRGame: after lists naming nothing loaded '" + VRSettings.loadedDeviceName + "', present " +
                      VRDevice.isPresent);
    }
}
