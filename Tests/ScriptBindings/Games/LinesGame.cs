using System;
using System.Collections.Generic;
using OstraEngine;

// Plays in the demo's level: DemoMover's slot drives the stored "Demo Line" and "Demo Trail" (whose
// own demo scripts this game does not have): the line's refusals, then three points red to blue
// across its camera's region; the trail is moved right a pixel a frame. Two trails made by code
// destroy their objects once they die out: one that moved (and so held two points) goes, one that
// never moved stays. The game quits once the first is gone and the host's screenshot is taken.
// The demo's billboard asset builds its render and preview meshes and a camera's properties.
// The demo's projector gives its material back by reference, a projector made by code keeps its
// shape's limits, and the demo's lens flare is dimmed to half its brightness (its disc shrinks).
public class DemoMover : DavaVurudirov
{
    LineRenderer m_Line;
    TrailRenderer m_Trail;
    GameObject m_Doomed;
    GameObject m_Kept;
    int m_Frame;
    bool m_Reported;

    static TrailRenderer MakeTrail(string name, out GameObject holder)
    {
        holder = new GameObject(name);
        TrailRenderer trail = holder.AddComponent<TrailRenderer>();
        trail.time = 0.2f;
        trail.autodestruct = true;
        return trail;
    }

    void Start()
    {
        m_Line = GameObject.Find("Demo Line").GetComponent<LineRenderer>();
        Debug.Log("Lines: stored line in world space " + m_Line.useWorldSpace);
        try
        {
            m_Line.SetPositions(null);
            Debug.Log("Lines: SetPositions(null) was accepted");
        }
        catch (ArgumentException e)
        {
            Debug.Log("Lines: SetPositions(null) refused: " + e.Message);
        }
        m_Line.SetVertexCount(-5);
        m_Line.SetVertexCount(3);
        m_Line.SetPosition(3, new Vector3(0, 0, 0));
        m_Line.SetPositions(new Vector3[] {new Vector3(299f, 0.2f, 0f), new Vector3(300f, 0.2f, 0f), new Vector3(301f, 0.2f, 0f)});
        m_Line.SetColors(new Color(1, 0, 0, 1), new Color(0, 0, 1, 1));
        m_Line.SetWidth(0.2f, 0.2f);
        m_Line.useWorldSpace = true;

        m_Trail = GameObject.Find("Demo Trail").GetComponent<TrailRenderer>();
        Debug.Log("Lines: stored trail time " + m_Trail.time + ", widths " + m_Trail.startWidth + " " + m_Trail.endWidth +
                  ", autodestruct " + m_Trail.autodestruct);
        m_Trail.startWidth = 0.2f;
        m_Trail.endWidth = 0.2f;

        MakeTrail("Doomed Trail", out m_Doomed);
        MakeTrail("Kept Trail", out m_Kept).Clear();
        BillboardRows();
        EffectRows();
    }

    static void EffectRows()
    {
        Projector projector = GameObject.Find("Demo Projector").GetComponent<Projector>();
        Material tint = projector.material;
        Debug.Log("Effects: stored projector orthographic " + projector.orthographic + ", material '" + tint.name + "'");
        projector.material = null;
        bool cleared = projector.material == null;
        projector.material = tint;
        Debug.Log("Effects: material cleared " + cleared + ", given back " + (projector.material == tint));

        Projector made = new GameObject("Effects Projector").AddComponent<Projector>();
        made.orthographic = true;
        made.nearClipPlane = 3f;
        made.farClipPlane = 3f;
        made.fieldOfView = 0f;
        made.aspectRatio = -1e-9f;
        made.ignoreLayers = 256;
        Debug.Log("Effects: orthographic far " + made.farClipPlane.ToString("0.00") + ", field of view above 0 " +
                  (made.fieldOfView > 0f) + ", aspect below 0 " + (made.aspectRatio < 0f) + ", ignore layers " + made.ignoreLayers);

        LensFlare flare = GameObject.Find("Demo Flare").GetComponent<LensFlare>();
        Debug.Log("Effects: flare '" + flare.flare.name + "' brightness " + flare.brightness + ", fade speed " + flare.fadeSpeed);
        flare.brightness = 0.5f;
        // The full-screen camera clears to a flat colour the flare adds onto.
        Camera.main.clearFlags = CameraClearFlags.SolidColor;
        Camera.main.backgroundColor = new Color(0.2f, 0.4f, 0.8f, 1f);
    }

    static string V(Vector3 v) { return "(" + v.x + ", " + v.y + ", " + v.z + ")"; }

    static void BillboardRows()
    {
        BillboardRenderer renderer = GameObject.Find("Demo Billboard").GetComponent<BillboardRenderer>();
        BillboardAsset asset = renderer.billboard;
        Debug.Log("Billboards: '" + asset.name + "' of material '" + asset.material.name + "', " + asset.imageCount + " image, " +
                  asset.vertexCount + " vertices, " + asset.indexCount + " indices");
        float width = asset.width, height = asset.height, bottom = asset.bottom;
        asset.width = 2;
        asset.bottom = 1;
        asset.height = 4;

        Mesh render = new Mesh();
        asset.MakeRenderMesh(render, 1, 2, 3);
        List<Vector4> scales = new List<Vector4>();
        render.GetUVs(1, scales);
        Debug.Log("Billboards: render mesh of " + render.vertexCount + " vertices at " + V(render.vertices[3]) + ", uv1 (" +
                  scales[3].x + ", " + scales[3].y + ", " + scales[3].z + ", " + scales[3].w + "), " + render.triangles.Length + " indices");

        // The shape's corners (0, 0) and (1, 1) on both sides of the preview.
        Mesh preview = new Mesh();
        asset.MakePreviewMesh(preview);
        Vector3[] at = preview.vertices;
        int[] triangles = preview.triangles;
        Debug.Log("Billboards: preview mesh of " + at.Length + " vertices and " + triangles.Length + " indices, " + V(at[0]) + " " +
                  V(at[3]) + " " + V(at[7]) + ", back triangle " + triangles[6] + " " + triangles[7] + " " + triangles[8] +
                  ", normals " + V(preview.normals[0]) + " " + V(preview.normals[4]));

        MaterialPropertyBlock block = new MaterialPropertyBlock();
        asset.MakeMaterialProperties(block, Camera.main);
        Vector4 size = block.GetVector("ostra_BillboardSize");
        Debug.Log("Billboards: properties size (" + size.x + ", " + size.y + ", " + size.z + "), info x " +
                  block.GetVector("ostra_BillboardInfo").x);
        try
        {
            asset.MakeMaterialProperties(block, null);
        }
        catch (NullReferenceException)
        {
            Debug.Log("Billboards: no camera refused");
        }
        asset.width = width;
        asset.height = height;
        asset.bottom = bottom;
        renderer.billboard = null;
        renderer.billboard = asset;
        Debug.Log("Billboards: asset given back " + (renderer.billboard == asset));
    }

    void Update()
    {
        ++m_Frame;
        m_Trail.transform.position = m_Trail.transform.position + new Vector3(0.01f, 0, 0);
        if (m_Frame <= 5)
            m_Doomed.transform.position = m_Doomed.transform.position + new Vector3(1, 0, 0);
        if (!m_Reported && m_Doomed == null)
        {
            m_Reported = true;
            Debug.Log("Lines: the trail that moved went with its object after frame 5; the one that never moved is " +
                      (m_Kept == null ? "gone" : "kept"));
        }
        if (m_Reported && m_Frame > 50)
        {
            Debug.Log("Lines: quitting");
            Application.Quit();
        }
    }
}
