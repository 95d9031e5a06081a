using System;
using System.Globalization;
using OstraEngine;

// A terrain collider made by script beside the demo: an asset of 33 x 33 samples, 4 x 2 x 4, flat at
// the front and raised to half its height at the back, on an object at (100, 0, 100); a ball set down
// on each half, a ray straight down and its texture coordinate, the trigger refusal, and the asset
// taken away again. The root's script logs each check and quits after 100 fixed steps.
public class DemoMover : DavaVurudirov
{
    int m_Steps;
    TerrainCollider m_Collider;
    GameObject m_Front, m_Back;

    static string F(float v) { return v.ToString("F2", CultureInfo.InvariantCulture); }
    static void Log(string text) { Debug.Log("TerrainCollider: " + text); }

    static GameObject Ball(string name, Vector3 position)
    {
        GameObject ball = new GameObject(name);
        ball.transform.position = position;
        ball.AddComponent<SphereCollider>();
        ball.AddComponent<Rigidbody>();
        return ball;
    }

    void Start()
    {
        TerrainData data = new TerrainData();
        data.heightmapResolution = 33;
        data.size = new Vector3(4, 2, 4);
        float[,] heights = new float[33, 33];
        for (int z = 16; z < 33; ++z)
            for (int x = 0; x < 33; ++x)
                heights[z, x] = 0.5f;
        data.SetHeights(0, 0, heights);
        GameObject terrain = new GameObject("Played Terrain");
        terrain.transform.position = new Vector3(100, 0, 100);
        m_Collider = terrain.AddComponent<TerrainCollider>();
        m_Collider.terrainData = data;
        Log("asset set " + (m_Collider.terrainData == data));
        m_Collider.isTrigger = true;
        Log("trigger " + m_Collider.isTrigger);
        m_Front = Ball("Front Ball", new Vector3(101.1f, 0.8f, 100.6f));
        m_Back = Ball("Back Ball", new Vector3(101.1f, 1.8f, 103.4f));
    }

    void FixedUpdate()
    {
        if (++m_Steps != 100)
            return;
        Log("after 100 steps front ball y " + F(m_Front.transform.position.y) + ", back ball y " + F(m_Back.transform.position.y));
        RaycastHit hit;
        bool found = Physics.Raycast(new Vector3(103, 10, 101), Vector3.down, out hit, 100);
        Log("ray hit " + found + " '" + (found ? hit.collider.name : "") + "' a " + (found ? hit.collider.GetType().Name : "") + " at y " +
            F(hit.point.y) + ", texcoord (" + F(hit.textureCoord.x) + ", " + F(hit.textureCoord.y) + ")");
        m_Collider.terrainData = null;
        Log("asset cleared " + (m_Collider.terrainData == null) + ", ray now " + Physics.Raycast(new Vector3(103, 10, 101), Vector3.down, 100));
        TerrainCollider gone = m_Collider;
        DestroyImmediate(m_Collider);
        try
        {
            Debug.Log("TerrainCollider: destroyed " + (gone.terrainData == null));
        }
        catch (Exception e)
        {
            Log("destroyed collider: " + e.GetType().Name);
        }
        Log("quitting");
        Application.Quit();
    }
}
