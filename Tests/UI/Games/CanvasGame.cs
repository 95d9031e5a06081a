using System;
using System.Collections.Generic;
using OstraEngine;

// Plays in the demo's level: DemoMover's slot builds canvases from script. Two screen overlays
// (order 5 made first, red, over order 1, green), two camera-mode canvases of one camera whose
// sorting order, not their distance, decides which draws on top (and a farther transparent mesh of a
// higher sorting order over both), and a world-space canvas seen by two cameras. It also logs the
// vertex-list conversions and a few settings, then quits.
public class DemoMover : DavaVurudirov
{
    int m_Frame;
    Canvas m_Doomed;
    int m_RebuildCalls;

    static Mesh Quad(float x0, float y0, float x1, float y1)
    {
        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[] {new Vector3(x0, y0, 0), new Vector3(x0, y1, 0), new Vector3(x1, y1, 0), new Vector3(x1, y0, 0)};
        mesh.triangles = new int[] {0, 1, 2, 2, 3, 0};
        return mesh;
    }

    static Canvas MakeCanvas(string name, int layer)
    {
        GameObject holder = new GameObject(name, typeof(RectTransform));
        holder.layer = layer;
        return holder.AddComponent<Canvas>();
    }

    static CanvasRenderer AddElement(Canvas canvas, Mesh mesh, Color color)
    {
        GameObject element = new GameObject(canvas.name + " element");
        element.layer = canvas.gameObject.layer;
        element.transform.SetParent(canvas.transform, false);
        CanvasRenderer renderer = element.AddComponent<CanvasRenderer>();
        renderer.SetMesh(mesh);
        renderer.SetMaterial(Canvas.GetDefaultCanvasMaterial(), Texture2D.whiteTexture);
        renderer.SetColor(color);
        return renderer;
    }

    static Camera MakeCamera(string name, Rect rect, int layer, Vector3 position)
    {
        GameObject holder = new GameObject(name);
        holder.transform.position = position;
        Camera camera = holder.AddComponent<Camera>();
        camera.rect = rect;
        camera.clearFlags = CameraClearFlags.SolidColor;
        camera.backgroundColor = new Color(0, 0, 0, 1);
        camera.cullingMask = 1 << layer;
        camera.depth = 50;
        camera.fieldOfView = 60;
        return camera;
    }

    void Start()
    {
        // Overlays: pixels (40, 40)-(140, 90) red on top of (100, 40)-(200, 90) green.
        Canvas top = MakeCanvas("Top Overlay", 0);
        top.renderMode = RenderMode.ScreenSpaceOverlay;
        top.sortingOrder = 5;
        Canvas below = MakeCanvas("Lower Overlay", 0);
        below.renderMode = RenderMode.ScreenSpaceOverlay;
        below.sortingOrder = 1;
        AddElement(top, Quad(-600, -320, -500, -270), new Color(1, 0, 0, 1));
        AddElement(below, Quad(-540, -320, -440, -270), new Color(0, 1, 0, 1));
        Debug.Log("Canvas: overlay render orders " + top.renderOrder + " " + below.renderOrder);

        // A canvas that a script destroys while the canvases are about to rebuild, in the third frame:
        // pixels (650, 155)-(690, 175), inside the canvas camera's cleared region.
        m_Doomed = MakeCanvas("Doomed Canvas", 0);
        m_Doomed.renderMode = RenderMode.ScreenSpaceOverlay;
        AddElement(m_Doomed, Quad(10, -205, 50, -185), new Color(1, 0, 1, 1));
        Canvas.willRenderCanvases += OnWillRenderCanvases;

        // One camera over pixels (640, 0)-(960, 180): the near canvas (plane 50, order 1, green) draws
        // before the far one (plane 80, order 2, blue).
        Camera screenCamera = MakeCamera("Canvas Camera", new Rect(0.5f, 0, 0.25f, 0.25f), 30, new Vector3(-1000, 0, 0));
        Canvas near = MakeCanvas("Near Canvas", 30);
        near.worldCamera = screenCamera;
        near.renderMode = RenderMode.ScreenSpaceCamera;
        near.planeDistance = 50;
        near.sortingOrder = 1;
        Canvas far = MakeCanvas("Far Canvas", 30);
        far.worldCamera = screenCamera;
        far.renderMode = RenderMode.ScreenSpaceCamera;
        far.planeDistance = 80;
        far.sortingOrder = 2;
        AddElement(near, Quad(-100, -60, 20, 60), new Color(0, 1, 0, 1));
        AddElement(far, Quad(-20, -60, 100, 60), new Color(0, 0, 1, 1));
        // A transparent mesh of that camera behind both canvases, over pixels (790, 80)-(830, 100):
        // its sorting order 3 puts it after both canvases' renderers in the camera's transparent queue.
        GameObject behind = new GameObject("Behind Canvases");
        behind.layer = 30;
        float pixel = 2 * 90 * (float)Math.Tan(Math.PI / 6) / 180;
        Mesh strip = Quad(-1000 - 10 * pixel, -10 * pixel, -1000 + 30 * pixel, 10 * pixel);
        strip.colors = new Color[] {new Color(1, 0.5f, 0, 1), new Color(1, 0.5f, 0, 1), new Color(1, 0.5f, 0, 1), new Color(1, 0.5f, 0, 1)};
        behind.transform.position = new Vector3(0, 0, 90);
        behind.AddComponent<MeshFilter>().mesh = strip;
        MeshRenderer stripRenderer = behind.AddComponent<MeshRenderer>();
        Material stripMaterial = new Material(Canvas.GetDefaultCanvasMaterial());
        stripMaterial.mainTexture = Texture2D.whiteTexture;
        stripRenderer.sharedMaterial = stripMaterial;
        stripRenderer.sortingOrder = 3;

        // A world-space canvas 10 units in front of two cameras over pixels (960, 0)-(1120, 180) and
        // (1120, 0)-(1280, 180).
        MakeCamera("World Camera A", new Rect(0.75f, 0, 0.125f, 0.25f), 29, new Vector3(1000, 0, 0));
        MakeCamera("World Camera B", new Rect(0.875f, 0, 0.125f, 0.25f), 29, new Vector3(1000, 0, 0));
        Canvas world = MakeCanvas("World Canvas", 29);
        world.renderMode = RenderMode.WorldSpace;
        world.transform.position = new Vector3(1000, 0, 10);
        AddElement(world, Quad(-1, -1, 1, 1), new Color(1, 1, 0, 1));

        Debug.Log("Canvas: grid size " + world.sortingGridNormalizedSize);
        world.sortingGridNormalizedSize = 1;
        Debug.Log("Canvas: grid size after 1: " + world.sortingGridNormalizedSize);
        CanvasRenderer probe = AddElement(world, Quad(0, 0, 0, 0), new Color(1, 1, 1, 0));
        Debug.Log("Canvas: material past the list " + (probe.GetMaterial(5) == null ? "null" : "set"));

        List<UIVertex> six = new List<UIVertex>();
        for (int i = 0; i < 6; ++i)
            six.Add(UIVertex.simpleVert);
        List<int> indices = new List<int>();
        List<Vector3> positions = new List<Vector3>(), normals = new List<Vector3>();
        List<Color32> colors = new List<Color32>();
        List<Vector2> uv0 = new List<Vector2>(), uv1 = new List<Vector2>();
        List<Vector4> tangents = new List<Vector4>();
        CanvasRenderer.SplitUIVertexStreams(six, positions, colors, uv0, uv1, normals, tangents, indices);
        Debug.Log("Canvas: split indices " + string.Join(",", indices.ConvertAll(i => i.ToString()).ToArray()) + ", " + positions.Count +
                  " positions");
        positions.RemoveRange(4, 2);
        normals.RemoveRange(4, 2);
        colors.RemoveRange(4, 2);
        uv0.RemoveRange(4, 2);
        uv1.RemoveRange(4, 2);
        tangents.RemoveRange(4, 2);
        List<UIVertex> built = new List<UIVertex>();
        CanvasRenderer.CreateUIVertexStream(built, positions, colors, uv0, uv1, normals, tangents, new List<int> {0, 1, 2, 2, 3, 0});
        Debug.Log("Canvas: built " + built.Count + " vertices from 4");
        try
        {
            CanvasRenderer.CreateUIVertexStream(built, positions, colors, uv0, uv1, normals, tangents, new List<int> {0, 4});
            Debug.Log("Canvas: an index past the lists was accepted");
        }
        catch (ArgumentException e)
        {
            Debug.Log("Canvas: refused: " + e.Message + "; still " + built.Count + " vertices");
        }
        try
        {
            CanvasRenderer missing = null;
            missing.SetAlpha(1);
        }
        catch (NullReferenceException)
        {
            Debug.Log("Canvas: a null renderer raised");
        }
    }

    void OnWillRenderCanvases()
    {
        if (++m_RebuildCalls == 3 && m_Doomed != null)
        {
            DestroyImmediate(m_Doomed.gameObject);
            Debug.Log("Canvas: destroyed a canvas as the canvases rebuild");
        }
    }

    void Update()
    {
        if (++m_Frame > 60)
        {
            Debug.Log("Canvas: quitting");
            Application.Quit();
        }
    }
}
