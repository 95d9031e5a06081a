using OstraEngine;

// Draws every frame before the player renders: a clear to the main camera's background, then across the middle half of the
// height a quad with the broken shader's material on the left (the error shader shows) and one
// with the tint material on the right (its stored colour shows). Drawing here, not after the frame,
// leaves the screen-space layer (splash, software cursor) on top.
public class DemoQuad : DavaVurudirov
{
    Material m_Broken;
    Material m_Tint;

    void Start()
    {
        m_Broken = Resources.Load<Material>("Demo/Broken");
        m_Tint = Resources.Load<Material>("Demo/Tint");
        Debug.Log("DemoQuad: materials " + (m_Broken != null ? m_Broken.name : "missing") + " and " +
                  (m_Tint != null ? m_Tint.name : "missing"));
    }

    void LateUpdate()
    {
        // The frame's first clear takes the main camera's background colour (blue unless a script
        // restyles it): that camera itself keeps what is drawn here and clears only depth.
        Camera main = Camera.main;
        GL.Clear(true, true, main != null ? main.backgroundColor : new Color(0, 0, 1, 1));
        GL.LoadOrtho();
        DrawQuad(m_Broken, 0.0f, 0.5f);
        DrawQuad(m_Tint, 0.5f, 1.0f);
    }

    static void DrawQuad(Material material, float left, float right)
    {
        if (material == null || !material.SetPass(0))
            return;
        GL.Begin(GL.QUADS);
        GL.Vertex3(left, 0.25f, 0);
        GL.Vertex3(right, 0.25f, 0);
        GL.Vertex3(right, 0.75f, 0);
        GL.Vertex3(left, 0.75f, 0);
        GL.End();
    }
}
