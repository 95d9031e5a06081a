using OstraEngine;

// Reports the registered terrains and the demo terrain's heights over its flat front and its raised
// back, once.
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
        TerrainData data = terrain.terrainData;
        Debug.Log("DemoTerrain: " + data.treeInstanceCount + " tree of " + data.treePrototypes.Length + " prototype");
    }
}
