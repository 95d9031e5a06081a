using OstraEngine;

// Reports the registered terrains, the demo terrain's heights over its flat front and its raised back,
// and where a ray down meets its collider, once.
public class DemoTerrain : DavaVurudirov
{
    void Start()
    {
        Terrain terrain = GetComponent<Terrain>();
        Vector3 origin = terrain.GetPosition();
        float front = terrain.SampleHeight(origin + new Vector3(1.2f, 0.0f, 0.6f));
        float back = terrain.SampleHeight(origin + new Vector3(1.2f, 0.0f, 2.4f));
        Debug.Log("DemoTerrain: " + Terrain.activeTerrains.Length + " active, SampleHeight " + front.ToString("F2") +
                  " front, " + back.ToString("F2") + " back");
        // Straight down onto the flat front, from just above it.
        RaycastHit hit;
        if (Physics.Raycast(new Vector3(5.0f, 0.0f, 0.6f), Vector3.down, out hit, 2.0f))
            Debug.Log("DemoTerrain: ray hit at y " + hit.point.y.ToString("F2") + ", texcoord (" + hit.textureCoord.x.ToString("F2") + ", " +
                      hit.textureCoord.y.ToString("F2") + ")");
        else
            Debug.Log("DemoTerrain: ray missed");
    }
}
