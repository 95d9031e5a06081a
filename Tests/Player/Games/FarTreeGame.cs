using System.Collections.Generic;
using System.Globalization;
using OstraEngine;
using OstraEngine.Rendering;

// The demo's terrain with its billboard distance brought down to 1 m: its one tree, seen from the
// camera several metres away, is drawn as a billboard of the imposter texture. The terrain's other
// settings are written and read back through their script calls. The host takes the screenshot.
public class DemoMover : DavaVurudirov
{
    static string F(float v) { return v.ToString("F2", CultureInfo.InvariantCulture); }
    static void Log(string text) { Debug.Log("FarTree: " + text); }

    void Start()
    {
        GameObject holder = GameObject.Find("Demo Terrain");
        Terrain terrain = holder != null ? holder.GetComponent<Terrain>() : null;
        if (terrain == null)
        {
            Log("no terrain");
            return;
        }
        Log("defaults billboard " + F(terrain.treeBillboardDistance) + ", cross-fade " + F(terrain.treeCrossFadeLength) +
            ", full LOD count " + terrain.treeMaximumFullLODCount + ", trees and foliage " + terrain.drawTreesAndFoliage +
            ", render flags " + terrain.editorRenderFlags);
        terrain.treeBillboardDistance = 1.0f;
        terrain.treeCrossFadeLength = 0.0f;
        terrain.treeMaximumFullLODCount = 7;
        terrain.collectDetailPatches = false;
        terrain.legacySpecular = new Color(1.0f, 0.5f, 0.0f, 1.0f);
        terrain.legacyShininess = 0.25f;
        terrain.reflectionProbeUsage = ReflectionProbeUsage.Simple;
        Vector4 offset = new Vector4();
        offset.x = 2; offset.y = 3; offset.z = 4; offset.w = 5;
        terrain.lightmapScaleOffset = offset;
        Color specular = terrain.legacySpecular;
        Log("now billboard " + F(terrain.treeBillboardDistance) + ", cross-fade " + F(terrain.treeCrossFadeLength) +
            ", full LOD count " + terrain.treeMaximumFullLODCount + ", collect " + terrain.collectDetailPatches +
            ", specular " + F(specular.r) + " " + F(specular.g) + ", shininess " + F(terrain.legacyShininess) + ", probes " +
            terrain.reflectionProbeUsage + ", lightmap offset w " + F(terrain.lightmapScaleOffset.w));
        List<ReflectionProbeBlendInfo> probes = new List<ReflectionProbeBlendInfo>();
        terrain.GetClosestReflectionProbes(probes);
        terrain.Flush();
        GameObject made = Terrain.CreateTerrainGameObject(null);
        Log("probes " + probes.Count + ", made " + (made != null && made.GetComponent<Terrain>() != null) + ", limits " +
            "alpha map 16..2048");
        if (made != null)
            Destroy(made);
        DetailShaderProbe.Start(holder, terrain.terrainData);
    }
}

// One detail layer on the demo terrain, of a prototype without a texture (so nothing is drawn): the
// terrain's detail renderer is made and finds the demo's three detail shaders, which a few frames
// later are the shaders of its hidden materials.
public class DetailShaderProbe : DavaVurudirov
{
    int m_Frames;

    public static void Start(GameObject holder, TerrainData data)
    {
        data.detailPrototypes = new DetailPrototype[] { new DetailPrototype() };
        data.SetDetailResolution(8, 8);
        data.SetDetailLayer(0, 0, 0, new int[,] { { 1 } });
        holder.AddComponent<DetailShaderProbe>();
    }

    void Update()
    {
        if (++m_Frames != 5)
            return;
        // One material of each detail shader per camera that sees the terrain.
        string[] names = { "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
                           "Hidden/TerrainEngine/Details/WavingDoublePass" };
        int[] found = new int[3];
        foreach (Object o in Resources.FindObjectsOfTypeAll(typeof(Material)))
        {
            Material material = (Material)o;
            for (int i = 0; i < 3; ++i)
                if (material.shader != null && material.shader.name == names[i])
                    ++found[i];
        }
        Debug.Log("FarTree: each detail shader in use " + (found[0] > 0 && found[1] == found[0] && found[2] == found[0]));
    }
}
