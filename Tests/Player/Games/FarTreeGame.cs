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
    }
}
