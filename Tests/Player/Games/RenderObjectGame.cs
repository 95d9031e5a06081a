using System.Collections.Generic;
using OstraEngine;

// Plays in the demo's level: DemoMover takes the root's script slot and adds five "OnRenderObject"
// receivers to the root, in this order: Painter, Quitter, Killer, Victim, Last. Painter draws a
// red square at the bottom left of "Demo Camera" and a green one at the bottom left of the inset
// ("Demo Side Camera"); Quitter disables itself in its first call; Killer disables Victim (which
// waits later in the same walk) in its first call and enables it again in its fifth. A counter on
// each of the two cameras counts their renders (OnPostRender), and DemoMover renders the inset once
// by itself and once with a replacement shader in its tenth update.
public class DemoMover : DavaVurudirov
{
    public static bool inReplacementRender;
    public static int callsInPlainRender = -1;
    int updates;

    void Start()
    {
        GameObject.Find("Demo Camera").AddComponent<RenderCounter>();
        GameObject inset = GameObject.Find("Demo Side Camera");
        if (inset != null)
            inset.AddComponent<RenderCounter>();
        gameObject.AddComponent<Painter>();
        gameObject.AddComponent<Quitter>();
        gameObject.AddComponent<Killer>();
        gameObject.AddComponent<Victim>();
        gameObject.AddComponent<Last>();
        Debug.Log("RenderObject: receivers added");
    }

    void Update()
    {
        if (++updates != 10)
            return;
        GameObject inset = GameObject.Find("Demo Side Camera");
        Camera camera = inset != null ? inset.GetComponent<Camera>() : null;
        if (camera == null)
            return;
        int before = Painter.calls;
        camera.Render();
        callsInPlainRender = Painter.calls - before;
        inReplacementRender = true;
        camera.RenderWithShader(Shader.Find("Demo/Tint"), "");
        inReplacementRender = false;
        Debug.Log("RenderObject: Render() called the receivers " + callsInPlainRender + " time(s)");
    }
}

public class DemoQuad : DavaVurudirov {}

// Renders of the camera on its game object.
public class RenderCounter : DavaVurudirov
{
    public static Dictionary<string, int> renders = new Dictionary<string, int>();

    void OnPostRender()
    {
        int count;
        renders.TryGetValue(name, out count);
        renders[name] = count + 1;
    }
}

public class Receiver : DavaVurudirov
{
    public static string walk = "";
    public static int walks;
    protected int calls;

    protected virtual void Called() {}

    void OnRenderObject()
    {
        ++calls;
        walk += " " + GetType().Name;
        Called();
    }
}

public class Painter : DavaVurudirov
{
    public static int calls;
    Material tint;
    Dictionary<string, int> perCamera = new Dictionary<string, int>();
    int frames;

    void OnRenderObject()
    {
        // Painter registered first: each walk starts here, so the previous one is complete.
        ++Receiver.walks;
        if (Receiver.walks == 2 || Receiver.walks == 3 || Receiver.walks == 7)
            Debug.Log("RenderObject: walk " + (Receiver.walks - 1) + ":" + Receiver.walk);
        Receiver.walk = " Painter";
        ++calls;
        if (DemoMover.inReplacementRender)
            Debug.Log("RenderObject: called in a replacement render");
        Camera camera = Camera.current;
        if (camera == null)
            return;
        int count;
        perCamera.TryGetValue(camera.name, out count);
        perCamera[camera.name] = count + 1;
        if (camera.name == "Demo Camera")
            Paint(camera, new Color(1, 0, 0, 1));
        else if (camera.name == "Demo Side Camera")
            Paint(camera, new Color(0, 1, 0, 1));
    }

    // The bottom left quarter of the camera's rectangle (the pixel matrix spans it in screen pixels).
    void Paint(Camera camera, Color colour)
    {
        if (tint == null)
            tint = Resources.Load<Material>("Demo/Tint");
        tint.SetColor("_Color", colour);
        tint.SetPass(0);
        Rect r = camera.pixelRect;
        float x = r.x, y = r.y, w = r.width * 0.5f, h = r.height * 0.5f;
        GL.PushMatrix();
        GL.LoadPixelMatrix();
        GL.Begin(GL.QUADS);
        GL.Vertex3(x, y, 0);
        GL.Vertex3(x + w, y, 0);
        GL.Vertex3(x + w, y + h, 0);
        GL.Vertex3(x, y + h, 0);
        GL.End();
        GL.PopMatrix();
    }

    // The host quits the game (after its screenshot); 30 frames come well before.
    void LateUpdate()
    {
        if (++frames != 30)
            return;
        foreach (string camera in new string[] {"Demo Camera", "Demo Side Camera"})
        {
            int renders, called;
            RenderCounter.renders.TryGetValue(camera, out renders);
            perCamera.TryGetValue(camera, out called);
            Debug.Log("RenderObject: " + camera + " once per render " + (renders > 0 && renders == called));
        }
        Debug.Log("RenderObject: Quitter called " + Quitter.count + " time(s)");
    }
}

public class Quitter : Receiver
{
    public static int count;

    protected override void Called()
    {
        count = calls;
        enabled = false;
    }
}

public class Killer : Receiver
{
    protected override void Called()
    {
        if (calls == 1)
            GetComponent<Victim>().enabled = false;
        else if (calls == 5)
            GetComponent<Victim>().enabled = true;
    }
}

public class Victim : Receiver {}

public class Last : Receiver {}
