using System;
using OstraEngine;
using OstraEngine.Rendering;

// Plays in the demo's level: DemoMover takes the root's script slot and does nothing; DemoQuad takes
// the quad's slot and every frame runs a command buffer before the player renders. The buffer clears
// a render texture to green and draws the tint material's square in its middle, copies it into a
// second render texture (the blit's source is the target bound then), blits with the yellow copy of
// the tint material onto the screen, then binds the screen again and draws the square on the
// left. A second buffer names a temporary it never got, every frame. A camera of the game's renders
// into a render texture, clearing it to red, and a third buffer attached to its last event clears
// that texture to cyan after the camera's own clear.
public class DemoMover : DavaVurudirov {}

public class DemoQuad : DavaVurudirov
{
    Material m_Tint;
    Material m_Yellow;
    Mesh m_Middle;
    Mesh m_Left;
    RenderTexture m_Target;
    RenderTexture m_Copy;
    CommandBuffer m_Buffer;
    CommandBuffer m_Missing;
    CommandBuffer m_Event;
    RenderTexture m_CameraTarget;
    Camera m_EventCamera;
    int m_Frames;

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

    static Mesh Square(float x0, float y0, float x1, float y1)
    {
        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[] {new Vector3(x0, y0, 0), new Vector3(x1, y0, 0), new Vector3(x1, y1, 0), new Vector3(x0, y1, 0)};
        // Both windings, so the square shows whichever faces the device culls.
        mesh.triangles = new int[] {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        return mesh;
    }

    static string Hex(Color c)
    {
        return ((int)(c.r * 255 + 0.5f)).ToString("X2") + ((int)(c.g * 255 + 0.5f)).ToString("X2") +
               ((int)(c.b * 255 + 0.5f)).ToString("X2");
    }

    void Start()
    {
        m_Tint = Resources.Load<Material>("Demo/Tint");
        m_Yellow = new Material(m_Tint);
        m_Yellow.color = new Color(1, 0.8f, 0, 1);
        m_Middle = Square(0.25f, 0.25f, 0.75f, 0.75f);
        m_Left = Square(0.05f, 0.3f, 0.45f, 0.7f);
        m_Target = new RenderTexture(64, 64, 24);
        m_Copy = new RenderTexture(64, 64, 0);

        m_Buffer = new CommandBuffer();
        m_Buffer.name = "Game buffer";
        m_Buffer.SetRenderTarget(m_Target);
        m_Buffer.ClearRenderTarget(true, true, new Color(0, 1, 0, 1));
        m_Buffer.DrawMesh(m_Middle, Matrix4x4.identity, m_Tint, 0, 0);
        // A plain copy from the target bound when it runs, the render texture above.
        m_Buffer.Blit(BuiltinRenderTextureType.CurrentActive, m_Copy);
        m_Buffer.Blit(m_Target, BuiltinRenderTextureType.CameraTarget, m_Yellow, 0);
        m_Buffer.SetRenderTarget(BuiltinRenderTextureType.CameraTarget);
        m_Buffer.DrawMesh(m_Left, Matrix4x4.identity, m_Tint, 0, 0);
        Debug.Log("Rows: buffer bytes " + m_Buffer.sizeInBytes);

        m_Missing = new CommandBuffer();
        m_Missing.name = "Missing buffer";
        m_Missing.SetRenderTarget("_NeverGotInTheGame");
        m_Missing.DrawMesh(m_Middle, Matrix4x4.identity, m_Tint, 0, 7);

        m_CameraTarget = new RenderTexture(32, 32, 24);
        m_Event = new CommandBuffer();
        m_Event.name = "Event buffer";
        m_Event.ClearRenderTarget(false, true, new Color(0, 1, 1, 1));
        // Off-screen cameras render before the on-screen ones, so the last camera of a frame (the one a
        // buffer run afterwards calls the camera target) is still the demo's, drawing to the screen.
        Camera eventCamera = m_EventCamera = new GameObject("Event Camera").AddComponent<Camera>();
        eventCamera.clearFlags = CameraClearFlags.SolidColor;
        eventCamera.backgroundColor = new Color(1, 0, 0, 1);
        eventCamera.targetTexture = m_CameraTarget;
        eventCamera.AddCommandBuffer(CameraEvent.AfterEverything, m_Event);
        Debug.Log("Rows: event camera buffers " + eventCamera.commandBufferCount);

        Row("ExecuteCommandBuffer of null", () => Graphics.ExecuteCommandBuffer(null));
        CommandBuffer released = new CommandBuffer();
        released.Release();
        Row("ExecuteCommandBuffer of a released buffer", () => Graphics.ExecuteCommandBuffer(released));
    }

    void LateUpdate()
    {
        GL.Clear(true, true, new Color(0, 0, 1, 1));
        GL.LoadOrtho();
        Graphics.ExecuteCommandBuffer(m_Buffer);
        Graphics.ExecuteCommandBuffer(m_Missing);
        if (++m_Frames == 2)
        {
            // A script's own render of the camera runs its event too: the target is cyan again after it.
            m_EventCamera.backgroundColor = new Color(0, 0, 1, 1);
            Row("Render of the event camera", () => m_EventCamera.Render());
            m_EventCamera.backgroundColor = new Color(1, 0, 0, 1);
        }
        if (m_Frames == 3)
        {
            Debug.Log("Rows: screen bound after the run " + (RenderTexture.active == null));
            RenderTexture.active = m_Target;
            Texture2D read = new Texture2D(64, 64, TextureFormat.RGB24, false);
            read.ReadPixels(new Rect(0, 0, 64, 64), 0, 0, false);
            RenderTexture.active = null;
            Debug.Log("Rows: target middle " + Hex(read.GetPixel(32, 32)) + ", corner " + Hex(read.GetPixel(3, 60)));
            RenderTexture.active = m_Copy;
            read.ReadPixels(new Rect(0, 0, 64, 64), 0, 0, false);
            RenderTexture.active = null;
            Debug.Log("Rows: copy middle " + Hex(read.GetPixel(32, 32)) + ", corner " + Hex(read.GetPixel(3, 60)));
            RenderTexture.active = m_CameraTarget;
            Texture2D camera = new Texture2D(32, 32, TextureFormat.RGB24, false);
            camera.ReadPixels(new Rect(0, 0, 32, 32), 0, 0, false);
            RenderTexture.active = null;
            Debug.Log("Rows: event camera target after its event " + Hex(camera.GetPixel(30, 30)));
        }
    }
}
