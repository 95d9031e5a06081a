using System.Collections.Generic;
using OstraEngine;

// On "Demo TextMesh": the demo's screen-overlay canvas, made in code. A dark panel over screen pixels
// x 420-852, y 32-160 (counted from the bottom, as canvases count them: the bottom row's free part,
// between the background the demo's checks sample) and, centred on it, the word "Canvas" in the
// built-in font, laid out by the text generator into its own canvas renderer.
public class DemoCanvas : DavaVurudirov
{
    // The panel in canvas units: the overlay's origin is the screen's centre (640, 360).
    const float kLeft = 420 - 640, kBottom = 32 - 360, kWidth = 432, kHeight = 128;

    static CanvasRenderer AddRenderer(Transform parent, string name)
    {
        GameObject holder = new GameObject(name, typeof(RectTransform));
        holder.transform.SetParent(parent, false);
        return holder.AddComponent<CanvasRenderer>();
    }

    int m_Frames;

    void Update()
    {
        if (++m_Frames == 3)
            Build();
    }

    void Build()
    {
        GameObject root = new GameObject("Demo Canvas", typeof(RectTransform));
        Canvas canvas = root.AddComponent<Canvas>();
        canvas.renderMode = RenderMode.ScreenSpaceOverlay;
        canvas.scaleFactor = 1;

        Mesh panelMesh = new Mesh();
        panelMesh.vertices = new Vector3[] {new Vector3(kLeft, kBottom, 0), new Vector3(kLeft, kBottom + kHeight, 0),
                                            new Vector3(kLeft + kWidth, kBottom + kHeight, 0), new Vector3(kLeft + kWidth, kBottom, 0)};
        panelMesh.triangles = new int[] {0, 1, 2, 2, 3, 0};
        CanvasRenderer panel = AddRenderer(root.transform, "Demo Canvas Panel");
        panel.SetMesh(panelMesh);
        panel.SetMaterial(Canvas.GetDefaultCanvasMaterial(), Texture2D.whiteTexture);
        panel.SetColor(new Color32(32, 32, 32, 255));

        Font font = GetComponent<TextMesh>().font;
        TextGenerationSettings settings = new TextGenerationSettings();
        settings.font = font;
        settings.fontSize = 40;
        settings.color = Color.white;
        settings.lineSpacing = 1;
        settings.scaleFactor = 1;
        settings.textAnchor = TextAnchor.MiddleCenter;
        settings.generationExtents = new Vector2(kWidth, kHeight);
        settings.pivot = new Vector2(0.5f, 0.5f);
        settings.horizontalOverflow = HorizontalWrapMode.Overflow;
        settings.verticalOverflow = VerticalWrapMode.Overflow;
        TextGenerator generator = new TextGenerator();
        generator.Populate("Canvas", settings);
        IList<UIVertex> verts = generator.verts;

        // Four vertices a letter, moved to the panel's centre.
        Vector2 centre = new Vector2(kLeft + kWidth / 2, kBottom + kHeight / 2);
        Vector3[] positions = new Vector3[verts.Count];
        Vector2[] uv = new Vector2[verts.Count];
        Color32[] colors = new Color32[verts.Count];
        int[] triangles = new int[verts.Count / 4 * 6];
        for (int i = 0; i < verts.Count; ++i)
        {
            positions[i] = verts[i].position + new Vector3(centre.x, centre.y, 0);
            uv[i] = verts[i].uv0;
            colors[i] = verts[i].color;
        }
        for (int q = 0; q < verts.Count / 4; ++q)
        {
            triangles[q * 6 + 0] = q * 4 + 0;
            triangles[q * 6 + 1] = q * 4 + 1;
            triangles[q * 6 + 2] = q * 4 + 2;
            triangles[q * 6 + 3] = q * 4 + 2;
            triangles[q * 6 + 4] = q * 4 + 3;
            triangles[q * 6 + 5] = q * 4 + 0;
        }
        Mesh textMesh = new Mesh();
        textMesh.vertices = positions;
        textMesh.uv = uv;
        textMesh.colors32 = colors;
        textMesh.triangles = triangles;
        CanvasRenderer text = AddRenderer(panel.transform, "Demo Canvas Text");
        text.SetMesh(textMesh);
        text.SetMaterial(Canvas.GetDefaultCanvasMaterial(), font.material.mainTexture);
        Debug.Log("DemoCanvas: 'Canvas' laid out, " + verts.Count + " vertices");
    }
}
