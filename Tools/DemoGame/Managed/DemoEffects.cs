using OstraEngine;

// On "Demo Projector": a projector made by code keeps its shape's limits.
public class DemoEffects : DavaVurudirov
{
    void Start()
    {
        GameObject holder = new GameObject("Demo Effects Projector");
        Projector projector = holder.AddComponent<Projector>();
        projector.orthographic = false;
        projector.nearClipPlane = 0f;
        Debug.Log("DemoEffects: projector near " + projector.nearClipPlane.ToString("0.00"));
    }
}
