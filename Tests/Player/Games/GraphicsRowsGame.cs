using System.Collections;
using OstraEngine;

// Plays in the demo's level: DemoMover takes the root's script slot and does nothing, DemoQuad
// takes the demo quad's slot and drives the material and GL rows through their refusals once,
// then draws through them every frame.
public class DemoMover : DavaVurudirov {}

public class DemoQuad : DavaVurudirov
{
    void Start()
    {
        StartCoroutine(AtEndOfFrame());
    }

    static void TryBegin(int mode)
    {
        try
        {
            GL.Begin(mode);
            GL.End();
            Debug.Log("Rows: GL.Begin(" + mode + ") began");
        }
        catch (OstraException e)
        {
            Debug.Log("Rows: GL.Begin(" + mode + ") threw " + e.Message);
        }
    }

    IEnumerator AtEndOfFrame()
    {
        Material tint = Resources.Load<Material>("Demo/Tint");
        Material broken = Resources.Load<Material>("Demo/Broken");
        yield return new WaitForEndOfFrame();
        foreach (int pass in new int[] {-1, 1, 0})
            Debug.Log("Rows: SetPass(" + pass + ") " + tint.SetPass(pass));
        foreach (int mode in new int[] {GL.TRIANGLES, GL.TRIANGLE_STRIP, GL.QUADS, GL.LINES, 0, 2, 3, 6, 8})
            TryBegin(mode);
        Debug.Log("Rows: broken SetPass(0) " + broken.SetPass(0));
        for (int frame = 0; frame < 30; ++frame)
        {
            yield return new WaitForEndOfFrame();
            // Batches keep drawing with the last pass set up (the broken material's default form).
            GL.Clear(false, true, new Color(0, 0, 1, 1));
            GL.LoadOrtho();
            GL.Begin(GL.TRIANGLES);
            GL.Vertex3(0, 0, 0);
            GL.Vertex3(1, 0, 0);
            GL.Vertex3(0, 1, 0);
            GL.End();
        }
        Debug.Log("Rows: 30 frames drawn");
        // The game ends itself once its rows ran: a slow machine still sees every step.
        Application.Quit();
    }
}
