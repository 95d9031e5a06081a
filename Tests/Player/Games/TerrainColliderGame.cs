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
        TerrainTrees.Check(terrain, data);
        TerrainDetails.Check(terrain, data);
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

// The asset's kinds of trees and details and its placed trees, edited by script on a terrain
// component of the same object: each change read back and each refusal caught.
static class TerrainTrees
{
    static string F(float v) { return v.ToString("F2", CultureInfo.InvariantCulture); }
    static void Log(string text) { Debug.Log("TerrainTrees: " + text); }

    static TreeInstance Place(float x, float z)
    {
        TreeInstance tree = new TreeInstance();
        tree.position = new Vector3(x, 0, z);
        tree.widthScale = 1;
        tree.heightScale = 1;
        tree.color = new Color32(255, 255, 255, 255);
        tree.lightmapColor = new Color32(255, 255, 255, 255);
        return tree;
    }

    static string Heights(TerrainData data)
    {
        string text = "";
        foreach (TreeInstance tree in data.treeInstances)
            text += " " + tree.prototypeIndex + "@" + F(tree.position.y);
        return text;
    }

    public static void Check(GameObject owner, TerrainData data)
    {
        Terrain terrain = owner.AddComponent<Terrain>();
        terrain.terrainData = data;
        GameObject prefab = GameObject.CreatePrimitive(PrimitiveType.Cube);
        prefab.name = "Played Tree Kind";
        prefab.transform.position = new Vector3(0, -50, 0);
        prefab.SetActive(false);
        Tree component = prefab.AddComponent<Tree>();
        component.data = ScriptableObject.CreateInstance<ScriptableObject>();
        Log("wind on the tree component " + component.hasSpeedTreeWind + ", data " + (component.data == null));

        TreePrototype first = new TreePrototype();
        first.prefab = prefab;
        first.bendFactor = 0.5f;
        TreePrototype second = new TreePrototype();
        second.prefab = prefab;
        second.bendFactor = 2.0f;
        data.treePrototypes = new TreePrototype[] { first, second };
        TreePrototype[] kinds = data.treePrototypes;
        Log("kinds " + kinds.Length + ": '" + kinds[0].prefab.name + "' bend " + F(kinds[0].bendFactor) + ", bend " + F(kinds[1].bendFactor));
        try
        {
            data.treePrototypes = new TreePrototype[] { first, null };
        }
        catch (NullReferenceException e)
        {
            Log("null kind: " + e.Message + ", kinds still " + data.treePrototypes.Length);
        }

        // Seated on the surface: flat front (0), raised back (half the height).
        terrain.AddTreeInstance(Place(0.25f, 0.25f));
        TreeInstance back = Place(0.5f, 0.75f);
        back.prototypeIndex = 1;
        terrain.AddTreeInstance(back);
        TreeInstance bad = Place(0.5f, 0.5f);
        bad.prototypeIndex = 7;
        terrain.AddTreeInstance(bad);
        Log("added" + Heights(data));

        TreeInstance moved = data.GetTreeInstance(0);
        moved.prototypeIndex = 1;
        try
        {
            data.SetTreeInstance(0, moved);
        }
        catch (ArgumentException e)
        {
            Log("replacing: " + e.Message);
        }
        TreeInstance taller = data.GetTreeInstance(0);
        taller.heightScale = 3;
        data.SetTreeInstance(0, taller);
        Log("tree 0 height scale " + F(data.GetTreeInstance(0).heightScale));
        try
        {
            data.SetTreeInstance(-1, taller);
        }
        catch (IndexOutOfRangeException e)
        {
            Log("index -1: " + e.GetType().Name + ", trees still " + data.treeInstanceCount);
        }

        TreeInstance[] all = data.treeInstances;
        TreeInstance[] more = new TreeInstance[all.Length + 2];
        all.CopyTo(more, 0);
        more[all.Length] = Place(1.5f, 0.5f);
        more[all.Length + 1] = Place(0.5f, 0.5f);
        more[all.Length + 1].prototypeIndex = 5;
        data.treeInstances = more;
        Log("set" + Heights(data) + ", x of the third " + F(data.GetTreeInstance(2).position.x));
        try
        {
            data.treeInstances = null;
        }
        catch (NullReferenceException)
        {
            Log("null trees refused, still " + data.treeInstanceCount);
        }

        Log("removed of kind 0 near the front " + terrain.RemoveTrees(new Vector2(0.25f, 0.25f), 0.1f, 0) + ", of kind 1 far away " +
            data.RemoveTrees(new Vector2(0.0f, 0.0f), 0.1f, 1) + ", of any kind at the back " +
            data.RemoveTrees(new Vector2(0.5f, 0.75f), 0.1f, -1) + ", left" + Heights(data));

        DetailPrototype grass = new DetailPrototype();
        grass.minWidth = 0.25f;
        grass.healthyColor = new Color(0, 1, 0, 1);
        grass.renderMode = DetailRenderMode.VertexLit;
        data.detailPrototypes = new DetailPrototype[] { grass, new DetailPrototype() };
        DetailPrototype[] details = data.detailPrototypes;
        Log("details " + details.Length + ": min width " + F(details[0].minWidth) + ", green " + F(details[0].healthyColor.g) +
            ", red " + F(details[0].healthyColor.r) + ", " + details[0].renderMode + ", then " + details[1].renderMode + " max height " +
            F(details[1].maxHeight));
        try
        {
            data.detailPrototypes = new DetailPrototype[] { grass, null };
        }
        catch (NullReferenceException e)
        {
            Log("null detail: " + e.Message + ", details still " + data.detailPrototypes.Length);
        }
        data.detailPrototypes = null;
        data.RefreshPrototypes();
        Log("details after null " + data.detailPrototypes.Length + ", kinds " + data.treePrototypes.Length);

        // Texture layers: an alpha map per four, the first all on layer 0.
        SplatPrototype rock = new SplatPrototype();
        rock.tileSize = new Vector2(2, 3);
        rock.metallic = 0.25f;
        SplatPrototype[] five = new SplatPrototype[] { rock, new SplatPrototype(), new SplatPrototype(), new SplatPrototype(), new SplatPrototype() };
        data.splatPrototypes = five;
        SplatPrototype[] layers = data.splatPrototypes;
        float[,,] weights = data.GetAlphamaps(3, 4, 1, 1);
        Log("layers " + data.alphamapLayers + " in " + data.alphamapTextureCount + " alpha maps '" + data.GetAlphamapTexture(1).name + "', tile " +
            F(layers[0].tileSize.x) + " x " + F(layers[0].tileSize.y) + ", metallic " + F(layers[0].metallic) + ", second tile " +
            F(layers[1].tileSize.x) + ", weights " + F(weights[0, 0, 0]) + " " + F(weights[0, 0, 1]) + " " + F(weights[0, 0, 4]));
        try
        {
            data.splatPrototypes = new SplatPrototype[] { rock, null };
        }
        catch (NullReferenceException e)
        {
            Log("null layer: " + e.Message + ", layers still " + data.alphamapLayers);
        }
        data.splatPrototypes = new SplatPrototype[] { rock };
        Log("one layer in " + data.alphamapTextureCount + " alpha map");
        data.splatPrototypes = null;
        Log("no layers: " + data.alphamapLayers + " in " + data.alphamapTextureCount + " alpha maps");
    }
}

// The asset's detail layers edited by script: the grid's resolution, a block of counts across two
// patches written and read back clamped, the layers a rectangle holds, the refusals of blocks out of
// the grid and of unknown layers, and the waving grass and density settings.
static class TerrainDetails
{
    static string F(float v) { return v.ToString("F2", CultureInfo.InvariantCulture); }
    static void Log(string text) { Debug.Log("TerrainDetails: " + text); }

    static string Layers(TerrainData data, int x, int y, int width, int height)
    {
        string text = "";
        foreach (int layer in data.GetSupportedLayers(x, y, width, height))
            text += " " + layer;
        return "[" + text + " ]";
    }

    public static void Check(GameObject owner, TerrainData data)
    {
        Log("new: " + data.detailResolution + " cells of " + data.detailResolutionPerPatch + " a patch");
        data.detailPrototypes = new DetailPrototype[] { new DetailPrototype(), new DetailPrototype() };
        data.SetDetailResolution(32, 8);
        Log("resolution " + data.detailResolution + " (" + data.detailWidth + " x " + data.detailHeight + "), " +
            data.detailResolutionPerPatch + " a patch");
        // Columns 6 to 8 cross from the first patch into the second.
        data.SetDetailLayer(6, 7, 1, new int[,] { { 300, -5, 7 }, { 1, 0, 2 } });
        int[,] back = data.GetDetailLayer(6, 7, 3, 2, 1);
        Log("block " + back[0, 0] + " " + back[0, 1] + " " + back[0, 2] + " / " + back[1, 0] + " " + back[1, 1] + " " + back[1, 2] +
            ", layers " + Layers(data, 0, 0, 32, 32) + " there, " + Layers(data, 16, 16, 8, 8) + " far away");
        try
        {
            data.GetDetailLayer(31, 0, 2, 1, 1);
        }
        catch (ArgumentException e)
        {
            Log("past the grid: " + e.Message);
        }
        try
        {
            data.SetDetailLayer(0, 0, 1, new int[3, 1]);
            data.SetDetailLayer(-1, 0, 1, new int[1, 1]);
        }
        catch (ArgumentException e)
        {
            Log("before the grid: " + e.Message);
        }
        data.SetDetailLayer(0, 0, 5, new int[1, 1] { { 3 } });
        data.SetDetailLayer(6, 7, 1, new int[2, 3]);
        Log("emptied, layers " + Layers(data, 0, 0, 32, 32));
        data.SetDetailResolution(16, 4);
        Log("resolution " + data.detailResolution + ", " + data.detailResolutionPerPatch + " a patch");

        data.wavingGrassStrength = 0.25f;
        data.wavingGrassTint = new Color(0.5f, 0.25f, 1, 1);
        Terrain terrain = owner.GetComponent<Terrain>();
        terrain.detailObjectDensity = 2;
        float high = terrain.detailObjectDensity;
        terrain.detailObjectDensity = -1;
        Log("waving " + F(data.wavingGrassStrength) + ", tint green " + F(data.wavingGrassTint.g) + ", density " + F(high) + " then " +
            F(terrain.detailObjectDensity));
        data.detailPrototypes = null;
    }
}
