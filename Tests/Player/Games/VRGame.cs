using OstraEngine;

// Plays in the demo's level with a VR device: DemoMover takes the root's script slot, leaves only
// "Demo Camera" rendering (the region cameras off) and logs how many frames it has seen.
public class DemoMover : DavaVurudirov
{
    int updates;

    void Start()
    {
        foreach (Camera camera in Camera.allCameras)
            if (camera.name != "Demo Camera")
                camera.enabled = false;
        Debug.Log("VRGame: only the main camera renders");
    }

    void Update()
    {
        if (++updates == 10)
            Debug.Log("VRGame: 10 updates");
    }
}
