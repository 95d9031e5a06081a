using System;
using System.Collections;
using System.Reflection;
using OstraEngine;

// Plays in the demo's level: DemoMover takes the root's script slot and does nothing; DemoQuad takes
// the quad's slot, runs the Graphics and GL rows once, and every frame draws with them before the
// player renders: a blue clear, the tint material's quad on the left (GL.Begin(7) after SetPass(0))
// and a green script texture near the bottom (Graphics.DrawTexture in a pixel matrix). DemoLook takes
// the full-screen camera's slot and, after that camera renders, draws a world-space mesh with a yellow
// copy of the tint on the right (Graphics.DrawMeshNow during the camera's render).
public class DemoMover : DavaVurudirov {}

public class DemoLook : DavaVurudirov
{
    Mesh m_InView;
    bool m_Reported;

    void OnPostRender()
    {
        Camera camera = GetComponent<Camera>();
        if (camera == null || DemoQuad.Yellow == null || DemoQuad.Quad == null)
            return;
        if (m_InView == null)
        {
            // The quad's x and y are the viewport place it should show at: its corners go into the
            // world two units in front of the camera.
            Vector3[] corners = DemoQuad.Quad.vertices;
            for (int i = 0; i < corners.Length; ++i)
                corners[i] = camera.ViewportToWorldPoint(new Vector3(corners[i].x, corners[i].y, 2));
            m_InView = new Mesh();
            m_InView.vertices = corners;
            m_InView.triangles = DemoQuad.Quad.triangles;
        }
        // A view far off to the side: only the camera's own view puts the mesh where the camera sees it.
        Matrix4x4 away = Matrix4x4.identity;
        away.m03 = 100;
        GL.PushMatrix();
        GL.modelview = away;
        if (DemoQuad.Yellow.SetPass(0))
            Graphics.DrawMeshNow(m_InView, Matrix4x4.identity);
        if (!m_Reported)
        {
            m_Reported = true;
            Debug.Log("Rows: DrawMeshNow in OnPostRender gives back the script's view " + (GL.modelview.m03 == 100));
        }
        GL.PopMatrix();
    }
}

public class DemoQuad : DavaVurudirov
{
    public static Material Yellow;
    public static Mesh Quad;
    Material m_Tint;
    Material m_Yellow;
    Mesh m_Quad;
    Texture2D m_Green;
    bool m_Reported;

    static void Row(string label, Action action)
    {
        try
        {
            action();
            Debug.Log("Rows: " + label + ": ok");
        }
        catch (Exception e)
        {
            Debug.Log("Rows: " + label + ": " + e.GetType().Name + " '" + e.Message + "'");
        }
    }

    void Start()
    {
        m_Tint = Resources.Load<Material>("Demo/Tint");
        m_Yellow = new Material(m_Tint);
        m_Yellow.color = new Color(1, 0.8f, 0, 1);
        m_Quad = new Mesh();
        m_Quad.vertices = new Vector3[] {new Vector3(0.55f, 0.3f, 0), new Vector3(0.95f, 0.3f, 0), new Vector3(0.95f, 0.7f, 0),
                                         new Vector3(0.55f, 0.7f, 0)};
        // Both windings, so the quad shows whichever faces the device culls.
        m_Quad.triangles = new int[] {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        m_Green = new Texture2D(2, 2, TextureFormat.RGBA32, false);
        m_Green.SetPixels32(new Color32[] {new Color32(0, 255, 0, 255), new Color32(0, 255, 0, 255), new Color32(0, 255, 0, 255),
                                           new Color32(0, 255, 0, 255)});
        m_Green.Apply(false);
        Yellow = m_Yellow;
        Quad = m_Quad;

        Row("DrawMeshNow before any SetPass", () => Graphics.DrawMeshNow(m_Quad, Matrix4x4.identity));
        Row("GL.Begin(2)", () => GL.Begin(2));
        for (int i = 0; i < 16; ++i)
            GL.PushMatrix();
        for (int i = 0; i < 16; ++i)
            GL.PopMatrix();
        Matrix4x4 projection = Matrix4x4.identity;
        projection.m11 = 3;
        projection.m23 = 5;
        Matrix4x4 gpu = GL.GetGPUProjectionMatrix(projection, true);
        bool unchanged = true;
        for (int i = 0; i < 16; ++i)
            unchanged = unchanged && gpu[i % 4, i / 4] == projection[i % 4, i / 4];
        Debug.Log("Rows: GPU projection unchanged " + unchanged);
        GL.invertCulling = true;
        Debug.Log("Rows: invertCulling " + GL.invertCulling);
        GL.invertCulling = false;
        Row("MultiTexCoord on unit 9", () => GL.MultiTexCoord2(9, 1, 1));

        RenderBuffer empty = new RenderBuffer();
        Debug.Log("Rows: empty buffer pointer " + (empty.GetNativeRenderBufferPtr() == IntPtr.Zero));
        RenderBuffer screenColor = Graphics.activeColorBuffer;
        RenderBuffer screenDepth = Graphics.activeDepthBuffer;
        RenderTexture target = new RenderTexture(64, 64, 24);
        Row("SetRenderTarget with no colour buffer", () => Graphics.SetRenderTarget(new RenderBuffer[0], screenDepth));
        Row("SetRenderTarget with an empty depth buffer", () => Graphics.SetRenderTarget(screenColor, empty));
        Row("screen colour, texture depth", () => Graphics.SetRenderTarget(screenColor, target.depthBuffer));
        Row("texture colour, screen depth", () => Graphics.SetRenderTarget(target.colorBuffer, screenDepth));
        Row("mixed colour buffers", () => Graphics.SetRenderTarget(new RenderBuffer[] {target.colorBuffer, screenColor}, target.depthBuffer));
        Graphics.SetRenderTarget(target);
        Debug.Log("Rows: active after SetRenderTarget(rt) " + (RenderTexture.active == target));
        Graphics.SetRenderTarget((RenderTexture)null);
        Debug.Log("Rows: active after SetRenderTarget(null) " + (RenderTexture.active == null));
        // An empty buffer takes no action and reads 0; a texture's colour action holds until the next
        // render-target change takes it.
        Debug.Log("Rows: empty buffer actions " + BufferAction(empty, "loadAction", 2) + " " + BufferAction(empty, "storeAction", 1));
        string held = BufferAction(target.colorBuffer, "loadAction", 2);
        Graphics.SetRenderTarget(target.colorBuffer, target.depthBuffer);
        Debug.Log("Rows: colour load action " + held + ", after SetRenderTarget " + BufferAction(target.colorBuffer, "loadAction", -1));
        Graphics.SetRenderTarget((RenderTexture)null);
        Row("random-write target 99", () => Graphics.SetRandomWriteTarget(99, target));
        Row("random-write null buffer", () => Graphics.SetRandomWriteTarget(0, (ComputeBuffer)null, false));
        Graphics.ClearRandomWriteTargets();
        Row("DrawProceduralIndirect without a buffer", () => Graphics.DrawProceduralIndirect(MeshTopology.Triangles, null, 0));

        RenderTexture copy = new RenderTexture(4, 4, 0);
        Graphics.Blit(m_Green, copy);
        Debug.Log("Rows: blit of the green texture " + CentrePixel(copy));
        Graphics.Blit(m_Green, copy, m_Yellow, 0);
        Debug.Log("Rows: blit through the yellow material " + CentrePixel(copy));
        Row("Blit without a material", () => Graphics.Blit(m_Green, copy, null, 0));
        Row("BlitMultiTap without a material", () => Graphics.BlitMultiTap(m_Green, copy, null, new Vector2(0, 0)));
        Row("BlitMultiTap without offsets", () => Graphics.BlitMultiTap(m_Green, copy, m_Yellow, null));
        Row("BlitMultiTap with no offset", () => Graphics.BlitMultiTap(m_Green, copy, m_Yellow));
        Row("SetupVertexLights of null lights", () => Graphics.SetupVertexLights(new Light[] {null, null}));
        Row("SetupVertexLights(null)", () => Graphics.SetupVertexLights(null));
        Row("ClearWithSkybox without a camera", () => GL.ClearWithSkybox(true, null));
        RenderTexture.active = null;
        Matrix4x4 view = Matrix4x4.identity;
        view.m03 = 7;
        GL.modelview = view;
        GL.LoadPixelMatrix();
        Debug.Log("Rows: LoadPixelMatrix before any camera keeps the view " + (GL.modelview.m03 == 7));
        GL.LoadIdentity();

        Debug.Log("Rows: SetPass(0) " + m_Tint.SetPass(0));
        Row("DrawMeshNow of null", () => Graphics.DrawMeshNow(null, Matrix4x4.identity));
        Material doomed = new Material(m_Tint);
        OstraEngine.Object.DestroyImmediate(doomed);
        Row("SetPass of a destroyed material", () => doomed.SetPass(0));
        PassOfAnUnloadedShader();
    }

    // A pass counts only while its shader lives: once the tint shader is unloaded (it loads again when
    // next used, a new parse) GL.Begin and DrawMeshNow draw nothing until the next SetPass.
    void PassOfAnUnloadedShader()
    {
        Mesh cover = new Mesh();
        cover.vertices = new Vector3[] {new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 1, 0), new Vector3(0, 1, 0)};
        cover.triangles = new int[] {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        RenderTexture probe = new RenderTexture(4, 4, 0);
        for (int round = 0; round < 2; ++round)
        {
            bool set = m_Tint.SetPass(0);
            if (round == 1)
                Resources.UnloadAsset(Shader.Find("Demo/Tint"));
            RenderTexture.active = probe;
            GL.Clear(true, true, new Color(0, 0, 1, 1));
            GL.PushMatrix();
            GL.LoadOrtho();
            GLQuad(0, 0, 1, 1);
            string quad = CentrePixel(probe);
            RenderTexture.active = probe;
            GL.Clear(true, true, new Color(0, 0, 1, 1));
            Graphics.DrawMeshNow(cover, Matrix4x4.identity);
            string mesh = CentrePixel(probe);
            GL.PopMatrix();
            Debug.Log("Rows: " + (round == 0 ? "while the pass lives" : "after its shader was unloaded") + " SetPass " + set +
                      ", GL quad " + quad + ", mesh " + mesh);
        }
        OstraEngine.Object.DestroyImmediate(probe);
        OstraEngine.Object.DestroyImmediate(cover);
    }

    // An immediate-mode quad (GL.Begin(7)) from (left, bottom) to (right, top) at depth 0.
    static void GLQuad(float left, float bottom, float right, float top)
    {
        GL.Begin(GL.QUADS);
        GL.Vertex3(left, bottom, 0);
        GL.Vertex3(right, bottom, 0);
        GL.Vertex3(right, top, 0);
        GL.Vertex3(left, top, 0);
        GL.End();
    }

    // Sets the buffer's (internal) action property unless the value is negative, then reads it back.
    static string BufferAction(RenderBuffer buffer, string name, int value)
    {
        PropertyInfo property = typeof(RenderBuffer).GetProperty(name, BindingFlags.Instance | BindingFlags.NonPublic);
        object boxed = buffer;
        if (value >= 0)
            property.SetValue(boxed, Enum.ToObject(property.PropertyType, value), null);
        return Convert.ToInt32(property.GetValue(boxed, null)).ToString();
    }

    // The read-back colour in the middle of a render texture, as 0-255 components.
    static string CentrePixel(RenderTexture texture)
    {
        RenderTexture.active = texture;
        Texture2D read = new Texture2D(texture.width, texture.height, TextureFormat.RGB24, false);
        read.ReadPixels(new Rect(0, 0, texture.width, texture.height), 0, 0);
        Color32 c = read.GetPixels32()[texture.width * (texture.height / 2) + texture.width / 2];
        RenderTexture.active = null;
        OstraEngine.Object.DestroyImmediate(read);
        return c.r + " " + c.g + " " + c.b;
    }

    void LateUpdate()
    {
        GL.Clear(true, true, new Color(0, 0, 1, 1));
        GL.LoadOrtho();
        if (m_Tint.SetPass(0))
            GLQuad(0.05f, 0.3f, 0.45f, 0.7f);
        GL.PushMatrix();
        GL.LoadPixelMatrix(0, Screen.width, Screen.height, 0);
        Graphics.DrawTexture(new Rect(Screen.width * 0.4f, Screen.height * 0.8f, Screen.width * 0.2f, Screen.height * 0.1f),
                             m_Green, null);
        GL.PopMatrix();
        if (!m_Reported)
        {
            m_Reported = true;
            Debug.Log("Rows: drawn at " + Screen.width + "x" + Screen.height);
        }
    }
}
