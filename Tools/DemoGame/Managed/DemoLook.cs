using OstraEngine;

// Restyles level0 through the script API once it starts: the main camera's background, the lit
// sphere's colour and the directional light's intensity, read back into the log.
public class DemoLook : DavaVurudirov
{
    void Start()
    {
        Camera main = Camera.main;
        if (main != null)
            main.backgroundColor = new Color(0.2f, 0.4f, 0.8f, 1.0f);
        else
            Debug.Log("DemoLook: no main camera");
        GameObject sphere = GameObject.Find("DemoSphere");
        Renderer renderer = sphere != null ? sphere.GetComponent<Renderer>() : null;
        if (renderer != null)
            renderer.material.color = new Color(1.0f, 0.8f, 0.0f, 1.0f);
        else
            Debug.Log("DemoLook: no renderer on 'DemoSphere'");
        GameObject holder = GameObject.Find("Demo Light");
        Light light = holder != null ? holder.GetComponent<Light>() : null;
        if (light == null)
        {
            Debug.Log("DemoLook: no light on 'Demo Light'");
            return;
        }
        light.intensity = 1.5f;
        Debug.Log("DemoLook: light intensity " +
                  light.intensity.ToString("0.00", System.Globalization.CultureInfo.InvariantCulture));
    }
}
