using OstraEngine;

// Reports the registered terrains, the demo terrain's heights over its flat front and its raised back,
// and where a ray down meets its collider, once; and where the ball dropped onto it rests.
public class DemoTerrain : DavaVurudirov
{
    int m_Steps;

    // The ball dropped onto the flat front, at rest by then.
    void FixedUpdate()
    {
        if (++m_Steps != 40)
            return;
        GameObject ball = GameObject.Find("Demo Terrain Ball");
        if (ball != null)
            Debug.Log("DemoTerrain: fixed step 40, ball y " + ball.transform.position.y.ToString("F2"));
    }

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
        TerrainData data = terrain.terrainData;
        Debug.Log("DemoTerrain: " + data.treeInstanceCount + " tree of " + data.treePrototypes.Length + " prototype");
    }
}
